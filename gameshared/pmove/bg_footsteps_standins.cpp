// Stand-in until the player animation records exist: scripted animations are recorded, and the legs animation
// number is its move type.
#include "gameshared/animscript/bg_animscript.h"
#include "gameshared/pmove/bg_footsteps_standins.h"

BgFootstepsStandin bgFootstepsStandin = {0, -1, 0};

void BG_SetPlayerScriptedAnim(int clientNum, int scriptedAnim)
{
    ++bgFootstepsStandin.scriptedAnimCalls;
    bgFootstepsStandin.lastScriptedClient = clientNum;
    bgFootstepsStandin.lastScriptedAnim = scriptedAnim;
}

int BG_GetLegsMoveType(const PlayerState *ps)
{
    const int moveType = ps->legsAnim & ~0x200;
    return moveType > 0 && moveType < ANIM_MT_COUNT ? moveType : 0;
}
