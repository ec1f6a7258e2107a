// The keyword table of player animation types that the weapon loader fills
// and the script's parser reads.
#include "gameshared/bg_animscript.h"
#include "gameshared/bg_animscript_standins.h"

AnimScriptKeyword animPlayerAnimTypeKeywords[ANIM_PLAYER_ANIM_TYPE_KEYWORDS];

// Stand-in until the script loader keeps the vehicles of "#ADD_VEHICLE": no vehicle name is known.
int BG_GetVehicleIndexForScriptString(ScrStringId)
{
    return -1;
}

// Stand-in until the script loader exists: the record stays without animations, so nothing plays.
void BG_LoadPlayerAnimScript(const char *) {}
