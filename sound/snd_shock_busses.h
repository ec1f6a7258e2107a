// The sound busses as the shell-shock settings see them: how many there are
// and the name of each. Included through sound/sound.h.
#pragma once

enum
{
    SND_MAX_BUSSES = 64,
    SND_BUS_NAME_MAX = 64,   // with the terminating zero
};

// The number of busses (0 on a dedicated server or before the bus table is
// read) and the name of one of them; a bus outside the count has no name.
int SND_GetBusCount();
const char *SND_GetBusName(int bus);

// Stand-in until the sound globals are read: the busses are the names a test sets.
// Replaces the bus list; names past SND_MAX_BUSSES are left out and each name
// is cut to SND_BUS_NAME_MAX - 1 characters.
void SND_SetStandInBusNames(const char *const *names, int count);
