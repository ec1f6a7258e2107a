// The alias-list lookup the physics impact sounds use: a list by name, or
// none when it does not exist (never the default alias). Included through
// sound/sound.h.
#pragma once

struct SoundAliasList;

enum
{
    SND_PHYS_ALIAS_MAX = 64,
    SND_PHYS_ALIAS_NAME_MAX = 64,
    SND_PHYS_LOOKUP_LOG_MAX = 256,
};

// The list of that name from the asset database with fast files and from
// the loose alias table without; null when there is none.
SoundAliasList *SND_FindAliasListNoDefault(const char *name);
// The name a list was found by.
const char *SND_AliasListName(const SoundAliasList *list);
// The added list of that name compared without case, not logged as a lookup;
// null when there is none.
SoundAliasList *SND_FindAddedAliasList(const char *name);

// Stand-in until the sound system loads alias tables: the lists that exist are the names a test adds.
void SND_ClearPhysAliases();
// False (nothing added) when the table is full or the name is too long.
bool SND_AddPhysAlias(const char *name);
// The names looked up since the last clear, in order (the first
// SND_PHYS_LOOKUP_LOG_MAX of them; the count goes on).
int SND_GetPhysAliasLookupCount();
const char *SND_GetPhysAliasLookup(int index);
