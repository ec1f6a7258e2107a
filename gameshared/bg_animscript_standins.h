// Stand-in until the player animation script is read: what tests set and observe of it.
#pragma once

#include "gameshared/bg_animscript.h"

struct BgAnimScriptStandin
{
    int duration;                          // every answer's duration, ms
    int moveTypeCalls[ANIM_MT_COUNT];      // plays asked per move type
    int eventCalls[ANIM_ET_COUNT];         // plays asked per event
    int conditionUpdates;
    bool refusedMoveTypes[ANIM_MT_COUNT];  // move types that cannot play
};
extern BgAnimScriptStandin bgAnimScriptStandin;
