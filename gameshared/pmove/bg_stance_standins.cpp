// Stand-in: the player's animation record keeps no mark of a scripted prone pose, so the mark is settable per
// client (by tests) and false in the game.
#include "gameshared/pmove/bg_stance_standins.h"

bool bgScriptedPronePose[BG_STANCE_STANDIN_CLIENTS];

bool BG_HasScriptedPronePose(int clientNum)
{
    return clientNum >= 0 && clientNum < BG_STANCE_STANDIN_CLIENTS && bgScriptedPronePose[clientNum];
}
