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

// The keyword table of the animation-script condition "playerAnimType": a
// name and its keyword hash per player animation type, ended by the first
// entry without a name. The script's parser reads it; the weapon files'
// loader fills it.
struct AnimScriptKeyword
{
    const char *name;
    int hash;
};
enum
{
    ANIM_PLAYER_ANIM_TYPE_KEYWORDS = 64 + 1,   // every player animation type and the end
};
extern AnimScriptKeyword animPlayerAnimTypeKeywords[ANIM_PLAYER_ANIM_TYPE_KEYWORDS];
