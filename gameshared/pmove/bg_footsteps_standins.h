// Stand-in until the player animation records exist: the two questions the legs code asks of them.
#pragma once

#include "gameshared/bg_records.h"

// Hands a scripted animation to the player's animation record.
void BG_SetPlayerScriptedAnim(int clientNum, int scriptedAnim);
// The move type of the legs animation the player state shows; 0 when unknown.
int BG_GetLegsMoveType(const PlayerState *ps);

// What tests observe of the stand-in.
struct BgFootstepsStandin
{
    int scriptedAnimCalls;
    int lastScriptedClient;
    int lastScriptedAnim;
};
extern BgFootstepsStandin bgFootstepsStandin;
