// The keyword table of the animation-script condition "playerAnimType": a
// name and its keyword hash per player animation type, ended by the first
// entry without a name. The script's parser reads it; the weapon files'
// loader fills it.
#pragma once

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
