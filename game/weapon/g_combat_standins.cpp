// Stand-in: destructibles and the death animation answer for damage until built.
#include "game/weapon/g_combat_standins.h"

#include <string.h>

#include "ai/ai.h"
#include "core/core.h"
#include "game/scr/g_scr_core.h"

CombatStandinState g_combatStandins = {-1, 0, 0};

void G_ResetCombatStandins()
{
    memset(&g_combatStandins, 0, sizeof(g_combatStandins));
    g_combatStandins.destructibleLeft = -1;
}

int G_IgnorePlayerRadiusDamage()
{
    return g_combatStandins.ignorePlayerRadiusDamage;
}

int G_PickPlayerDeathAnim(GameEntity *)
{
    if (g_combatStandins.deathAnimEntries <= 0)
        return -1;
    return G_CRandom() % g_combatStandins.deathAnimEntries;
}

