// Stand-in until the player animation records exist: a settable scripted prone pose per client.
#include "gameshared/pmove/bg_stance_standins.h"

bool bgScriptedPronePose[BG_STANCE_STANDIN_CLIENTS];

bool BG_HasScriptedPronePose(int clientNum)
{
    return clientNum >= 0 && clientNum < BG_STANCE_STANDIN_CLIENTS && bgScriptedPronePose[clientNum];
}
