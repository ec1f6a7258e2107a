// Lag rewind: the other players put back where the shooter's client saw them
// for the length of one hit test.
#pragma once

#include <stdint.h>

#include "core/core.h"

enum
{
    ANTILAG_CLIENTS = 4,          // the game's client slots
    ANTILAG_MAX_REWIND_MSEC = 400,   // older shots are tested against the present
};

// Kept on the caller's stack between the rewind and its restore.
struct AntilagRecord
{
    Vec3 savedOrigins[ANTILAG_CLIENTS];   // each moved client's origin before the rewind
    uint8_t moved[ANTILAG_CLIENTS];       // 1 when that client's entity was moved
};
static_assert(sizeof(AntilagRecord) == 52, "AntilagRecord layout");

// Moves the playing clients' entities to where they stood at the server time
// (nothing when "g_antilag" is off, the time is more than 400 ms old or
// within one server frame). Every rewind is followed by exactly one restore
// with the same record, right after the hit test.
void G_AntiLagRewindClientPositions(int serverTime, AntilagRecord *record);
void G_AntiLagRestoreClientPositions(const AntilagRecord *record);
