// The keyword table of player animation types that the weapon loader fills
// and the script's parser reads.
#include "gameshared/animscript/bg_animscript.h"
#include "gameshared/animscript/bg_animscript_standins.h"

AnimScriptKeyword animPlayerAnimTypeKeywords[ANIM_PLAYER_ANIM_TYPE_KEYWORDS];
