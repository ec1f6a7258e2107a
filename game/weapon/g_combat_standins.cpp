// What damage asks of the level's settings and of the player animation script.
#include "game/weapon/g_combat_standins.h"

#include <string.h>

#include "ai/ai.h"
#include "core/core.h"
#include "game/scr/g_scr_core.h"
#include "game/g_init_seams.h"
#include "gameshared/gameshared.h"

CombatStandinState g_combatStandins = {0};

void G_ResetCombatStandins()
{
    memset(&g_combatStandins, 0, sizeof(g_combatStandins));
}

int G_IgnorePlayerRadiusDamage()
{
    return g_combatStandins.ignorePlayerRadiusDamage;
}

// The player animation script's death event plays on the dead player (its
// pick among the event's entries is the script's random draw); the result
// is the animation's duration, -1 without a matching entry. A death outside
// the frame and the client think (a client's "kill" command) reads the
// server's script as they do.
int G_PickPlayerDeathAnim(GameEntity *player)
{
    if (!player->client)
        return -1;
    PlayerAnimScriptData *const outer = globalScriptData;
    BG_SetServerAnimScriptData(true);
    const int result = BG_AnimScriptEvent(&player->client->ps, ANIM_ET_DEATH, false, true);
    globalScriptData = outer;
    return result;
}

