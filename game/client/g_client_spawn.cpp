// The client spawn: a player placed at a point with a fresh record.
#include "game/g_local.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "core/core.h"
#include "game/g_taglink.h"
#include "server/server.h"

namespace
{
enum
{
    PLAYER_CLIPMASK = 0x281C011,
    PLAYER_CONTENTS = 0x2000000,
    PLAYER_HANDLER = 19,
    PLAYER_FLAGS = 0x800,
    PLAYER_SVFLAGS = 0x1,
    EFLAGS_KEPT_AT_SPAWN = 0x2,
    SPAWN_PM_FLAGS = 0x400,   // set on every spawn
    SPAWN_VIEW_HEIGHT = 60,
    SPAWN_COMMAND_LEAD = 100,   // ms the first command time lies before the level time
};

// What a respawn keeps of the record: sessionState through psOffsetTime,
// antilagTime, the respawn counter and the player state's entity flag 0x2.
const size_t kKeptFirst = offsetof(GameClient, sessionState);
const size_t kKeptSize = offsetof(GameClient, psOffsetTime) + sizeof(int) - kKeptFirst;

void ClearRecordKeepingSurvivors(GameClient *client)
{
    uint8_t kept[kKeptSize];
    memcpy(kept, reinterpret_cast<uint8_t *>(client) + kKeptFirst, kKeptSize);
    const int antilagTime = client->antilagTime;
    const int spawnCount = client->ps.stats[PS_STAT_SPAWN_COUNT];
    const int keptEFlags = client->ps.eFlags & EFLAGS_KEPT_AT_SPAWN;

    // The handles are released, not just zeroed: a zeroed handle would leave
    // its link record taken and listed under the entity it named.
    EntHandle_SetEnt(&client->lookAtEnt, nullptr);
    EntHandle_SetEnt(&client->useHoldEnt, nullptr);
    memset(client, 0, sizeof(*client));

    memcpy(reinterpret_cast<uint8_t *>(client) + kKeptFirst, kept, kKeptSize);
    client->antilagTime = antilagTime;
    client->ps.stats[PS_STAT_SPAWN_COUNT] = spawnCount + 1;
    client->ps.eFlags = keptEFlags;
    client->followClient = -1;
}
}   // namespace

void G_ClientLeaveTurret(GameEntity *ent)
{
    const PlayerState &ps = ent->client->ps;
    if (!(ps.eFlags & EF_TURRET_ACTIVE))
        return;
    const int turret = ps.viewlocked_entNum;
    // A spectator's state is a copy of the followed player's, his gun with
    // it: only the gun's own user gets off it.
    if (turret >= 0 && turret < ENTITYNUM_WORLD && g_entities[turret].inUse &&
        EntHandle_GetEnt(&g_entities[turret].ownerNum) == ent)
        G_ClientStopUsingTurret(&g_entities[turret]);
}

void ClientSpawn(GameEntity *ent, const float *origin, const float *angles)
{
    GameClient *client = ent->client;
    const int clientNum = ent->s.number;

    G_ClientLeaveTurret(ent);
    G_EntUnlink(ent);
    SV_UnlinkEntity(ent);
    ent->s.groundEntityNum = ENTITYNUM_NONE;

    Scr_ReplaceString(SCRIPTINSTANCE_SERVER, scr_const.player, &ent->classname);
    ent->svFlags |= PLAYER_SVFLAGS;
    ent->clipmask = PLAYER_CLIPMASK;
    ent->active = 0;
    if (client->noclip || client->ufo || client->sessionState == SESSION_DEAD)
        ent->contents = 0;
    else
        ent->contents = PLAYER_CONTENTS;
    ent->handler = PLAYER_HANDLER;
    ent->flags = PLAYER_FLAGS;
    ent->mins = Vec3Make(-15.0f, -15.0f, 0.0f);
    ent->maxs = Vec3Make(15.0f, 15.0f, 70.0f);

    ClearRecordKeepingSurvivors(client);
    PlayerState &ps = client->ps;

    const int maxHealth = gdvar.g_player_maxhealth ? gdvar.g_player_maxhealth->current.integer : 100;
    client->maxHealth = maxHealth;
    ps.stats[PS_STAT_HEALTH] = maxHealth;
    ps.stats[PS_STAT_MAX_HEALTH] = maxHealth;
    ent->health = maxHealth;
    ent->maxhealth = maxHealth;

    client->clientState.attachedEntNum = ENTITYNUM_NONE;
    ps.viewlocked_entNum = ENTITYNUM_NONE;
    client->groundRefEnt = ENTITYNUM_NONE;
    client->clientState.clientIndex = clientNum;
    ps.clientNum = clientNum;
    SV_GetUsercmd(clientNum, &client->cmd);

    ps.viewHeightTarget = SPAWN_VIEW_HEIGHT;
    ps.viewHeightCurrent = (float)SPAWN_VIEW_HEIGHT;
    ps.viewHeightLerpTime = 0;
    ps.dofNearBlur = 6.0f;
    ps.dofFarBlur = 1.8f;
    ps.spreadOverride = 0;
    ps.spreadOverrideState = 0;
    ps.throwBackGrenadeTimeLeft = 0;
    ps.throwBackGrenadeOwner = ENTITYNUM_NONE;

    G_SetOrigin(ent, origin);
    for (int i = 0; i < 3; ++i)
        ps.origin[i] = origin[i];
    ps.pm_flags |= SPAWN_PM_FLAGS;
    G_SetClientViewAngles(ent, angles);

    client->buttons = client->cmd.buttons;
    client->inactivityTime = G_InactivityDeadline();
    client->justSpawned = 1;
    client->spawnTime = level.time;
    client->cmd.serverTime = level.time;
    ps.commandTime = level.time - SPAWN_COMMAND_LEAD;
    if (ent->sentient)
        ent->sentient->team = SENTIENT_TEAM_ALLIES;
    client->clientState.team = SENTIENT_TEAM_ALLIES;

    level.clientSpawning = 1;
    G_RunClient(ent);
    ClientRunUsercmd(ent, &client->cmd);
    level.clientSpawning = 0;
    BG_PlayerStateToEntityState(&ps, &ent->s, true);
}

int G_InactivityDeadline()
{
    const int inactivity = gdvar.g_inactivity ? gdvar.g_inactivity->current.integer : 0;
    const int64_t deadline = (int64_t)level.time + (int64_t)inactivity * 1000;
    return deadline > INT32_MAX ? INT32_MAX : (int)deadline;
}
