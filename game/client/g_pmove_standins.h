// Stand-in until the weapon firing exists: the calls the server's movement callbacks make of them, recorded.
#pragma once

#include <stdint.h>

struct GameEntity;
struct PlayerState;

// Fires the player's weapon from the player state (the anti-lag time).
void G_CalcClientWeaponFire(GameEntity *player);

// What the stand-ins were asked, and what they answer.
struct GamePmoveStandins
{
    int fireCalcs;
    int lastFirePlayer;   // entity number
};
extern GamePmoveStandins g_pmoveStandins;
void G_ResetPmoveStandins();
