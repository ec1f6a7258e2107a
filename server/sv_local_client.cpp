// The loopback player on the server's side: local client 0 connects over the
// loopback queues after each map spawn and sends its moves like any client;
// until the level scripts place players, this file spawns it at the level's
// spawn point once the point has settled and it is in the game, and in
// developer mode reports its origin (and its vehicle's) once each second of
// level time, the animation on its legs and each change of the cursor hint it
// is offered.
#include "server/sv_local.h"

#include <math.h>
#include <string.h>

#include "gameshared/gameshared.h"
#include "server/sv_client_local.h"
#include "server/sv_local_client.h"
#include "vehicles/vehicles.h"

namespace
{
const Dvar *sv_localCommandFile;
SvLocalClientFeed sv_feed;
// The cursor hint last printed.
struct
{
    int hint, string, entnum;
} sv_lastHint;

void SV_PrintPlayerOrigin(int levelTime)
{
    const int second = levelTime / 1000;
    if (second == sv_feed.lastOriginSecond)
        return;
    sv_feed.lastOriginSecond = second;
    const GameEntity *ent = SV_GentityNum(0);
    if (!ent->client)
        return;
    const PlayerState &ps = ent->client->ps;
    Com_DevPrintf(CON_CHANNEL_SERVER, "player 0 origin %.1f %.1f %.1f\n", ps.origin[0], ps.origin[1], ps.origin[2]);
    // A seated rider's view is locked on his vehicle: where it is.
    if (ps.viewlocked_entNum >= 0 && ps.viewlocked_entNum < MAX_GENTITIES)
    {
        const GameEntity *vehicle = SV_GentityNum(ps.viewlocked_entNum);
        if (vehicle->inUse && vehicle->s.eType == ET_VEHICLE)
            Com_DevPrintf(CON_CHANNEL_SERVER, "player 0 vehicle %d origin %.1f %.1f %.1f\n", ps.viewlocked_entNum,
                          vehicle->currentOrigin.x, vehicle->currentOrigin.y, vehicle->currentOrigin.z);
        // A physics vehicle: its wheels on the ground and how upright it rides.
        const int wheels = VEH_PhysicsWheelsOnGround(vehicle->vehicle);
        if (wheels >= 0)
        {
            const float pitch = vehicle->currentAngles.x * 0.017453293f;
            const float roll = vehicle->currentAngles.z * 0.017453293f;
            Com_DevPrintf(CON_CHANNEL_SERVER, "player 0 vehicle %d wheelsOnGround %d up z %.2f\n", ps.viewlocked_entNum,
                          wheels, cosf(pitch) * cosf(roll));
        }
    }
    // What the player animation script plays on the legs, and for which
    // move type.
    const PlayerAnimScriptData *anims = G_GetServerAnimScriptData();
    const int legs = ps.legsAnim & ~ANIM_TOGGLEBIT;
    if (legs <= 0 || legs >= anims->numAnimations)
        return;
    Com_DevPrintf(CON_CHANNEL_SERVER, "player 0 legs %s, move type %d\n", anims->animations[legs].name,
                  BG_GetMoveTypeConditionOf(&anims->clientinfo[0]));
}
// The hint the HUD would show the player, each time it changes: its type,
// its text (the hint-string config string) and the entity it names.
void SV_PrintPlayerCursorHint()
{
    const GameEntity *ent = SV_GentityNum(0);
    if (!ent->client)
        return;
    const PlayerState &ps = ent->client->ps;
    // Without a hint the string and entity say nothing.
    const int string = ps.cursorHint ? ps.cursorHintString : -1;
    const int entnum = ps.cursorHint ? ps.cursorHintEntIndex : ENTITYNUM_NONE;
    if (ps.cursorHint == sv_lastHint.hint && string == sv_lastHint.string && entnum == sv_lastHint.entnum)
        return;
    sv_lastHint = {ps.cursorHint, string, entnum};
    if (!ps.cursorHint)
    {
        Com_DevPrintf(CON_CHANNEL_SERVER, "player 0 cursor hint none\n");
        return;
    }
    char text[256] = "";
    if (string >= 0 && string < TRIGGER_MAX_HINT_STRINGS)
        SV_GetConfigstring(CS_HINT_STRINGS + string, text, sizeof(text));
    Com_DevPrintf(CON_CHANNEL_SERVER, "player 0 cursor hint %d \"%s\" on entity %d\n", ps.cursorHint, text, entnum);
}
}   // namespace

// Stand-in until the level scripts place the player with its "spawn" method
// (choosing the point is theirs): the first spawn point settled on the floor.
bool SV_FindGroundedSpawnPoint(Vec3 *origin, Vec3 *angles)
{
    for (int i = 0; i < G_GetLevelEntityCount(); ++i)
    {
        const GameEntity *ent = &g_entities[i];
        // A player entity has no class name until it spawns.
        if (!ent->inUse || ent->client || !ent->classname || ent->classname != scr_const.info_player_deathmatch)
            continue;
        if (ent->nextthink)
            return false;
        *origin = ent->currentOrigin;
        *angles = ent->currentAngles;
        return true;
    }
    return false;
}

// Stand-in until the level scripts place the player with its "spawn" method:
// the player leaves the spectators that a connect makes it one of, then spawns.
void SV_SpawnLocalPlayer(GameEntity *ent, const float *origin, const float *angles)
{
    if (ent->client)
        ent->client->sessionState = SESSION_PLAYING;
    ClientSpawn(ent, origin, angles);
}

void SV_RegisterLocalClientDvars()
{
    sv_localCommandFile = Dvar_RegisterString("sv_localCommandFile", "", 0,
                                              "The command file that moves the loopback client, from the game folder");
}

const SvLocalClientFeed *SV_GetLocalClientFeed()
{
    return &sv_feed;
}

void SV_ResetLocalClientFeed()
{
    memset(&sv_feed, 0, sizeof(sv_feed));
    sv_feed.lastOriginSecond = -1;
    sv_lastHint = {0, -1, ENTITYNUM_NONE};
}

int SV_GetLocalPlayerSpawnTime()
{
    return sv_feed.spawned ? sv_feed.spawnTime : -1;
}

// Tests: slot 0 connected and begun in-process, as a game test's player.
void SV_ConnectLocalClient()
{
    SV_ResetLocalClientFeed();
    ServerClient *cl = SV_ClientSlot(0);
    if (!cl)
        return;
    SV_OccupySlot(cl, true, nullptr, "\\name\\Player");
    const char *refusal = SV_ClientGame()->connect(0, 0);
    if (refusal)
    {
        Com_PrintWarning(CON_CHANNEL_SERVER, "the local client was refused: %s\n", refusal);
        SV_FreeClientSlot(0);
        return;
    }
    SV_ClientGame()->begin(0);
    cl->state = SV_CS_ACTIVE;
    cl->gentity = SV_GetGameEntityCount() > 0 ? SV_GentityNum(0) : nullptr;
    cl->lastPacketTime = SV_GetServerTime();
}

void SV_RunLocalClientCommands()
{
    ServerClient *cl = SV_ClientSlot(0);
    if (!cl || cl->state != SV_CS_ACTIVE || !SV_IsLoopbackClient(cl))
        return;
    const SvClientGameCalls *game = SV_ClientGame();
    const int levelTime = SV_GetServerTime();
    if (!sv_feed.spawned)
    {
        Vec3 origin, angles;
        if (!game->findSpawnPoint(&origin, &angles))
            return;
        Com_DevPrintf(CON_CHANNEL_SERVER, "player 0 spawns at %.1f %.1f %.1f yaw %.1f\n", origin.x, origin.y, origin.z,
                      angles.y);
        game->spawn(SV_GentityNum(0), &origin.x, &angles.x);
        sv_feed.spawned = true;
        sv_feed.spawnTime = levelTime;
    }
    SV_PrintPlayerOrigin(levelTime);
    SV_PrintPlayerCursorHint();
}
