// What damage asks of the vehicles and the destructibles, until
// their own code answers.
#pragma once

#include "game/g_local.h"

int G_IgnorePlayerRadiusDamage();   // the level's value set by script
// The death animation's result for the player, or -1 when the death event
// has no entries.
int G_PickPlayerDeathAnim(GameEntity *player);

// What the stand-ins were asked, for the tests.
struct CombatStandinState
{
    int destructibleLeft;       // -1: G_DestructibleDamage passes the damage on
    int ignorePlayerRadiusDamage;
    int deathAnimEntries;       // entries of the death event
};
extern CombatStandinState g_combatStandins;
void G_ResetCombatStandins();
