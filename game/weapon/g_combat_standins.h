// What damage asks of the level's settings and of the player animation
// script.
#pragma once

#include "game/g_local.h"

int G_IgnorePlayerRadiusDamage();   // the level's value set by script
// Plays the player animation script's death event on the dead player: the
// animation's duration, or -1 when the event has no entry for him.
int G_PickPlayerDeathAnim(GameEntity *player);

// The level's settings as the damage code sees them, for the tests.
struct CombatStandinState
{
    int ignorePlayerRadiusDamage;
};
extern CombatStandinState g_combatStandins;
void G_ResetCombatStandins();
