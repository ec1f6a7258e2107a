// The per-frame update of a player and its end of frame.
#include "game/weapon/g_combat.h"
#include "game/g_local.h"

#include <math.h>
#include <string.h>

#include "ai/ai.h"
#include "animation/animation.h"
#include "core/core.h"
#include "game/g_configstrings.h"
#include "game/g_debug_draw.h"
#include "game/g_dvars.h"
#include "game/g_frame.h"
#include "game/g_init_seams.h"
#include "game/g_sentient.h"
#include "game/g_taglink.h"
#include "game/g_use.h"
#include "gameshared/gameshared.h"
#include "server/server.h"

namespace
{
enum
{
    ENTITY_HANDLER_LIVING_PLAYER = 18,
    ENTITY_HANDLER_SPAWNED_PLAYER = 19,
    ENTITY_HANDLER_DEAD_PLAYER = 20,
    CONTENTS_PLAYER_BODY = 0x2000000,
    OTHERFLAG_FOLLOWING = 0x2,
    OTHERFLAG_PLAYING = 0x4,
    OTHERFLAG_SPECTATING = 0x8,
    OTHERFLAG_FREE_FLYING = 0x10,
    SPECTATE_NO_FREE_FLY = 0x20,
    // A set bit closes the team of that number, as MayShow tests it, so 0x7 means that teams 0, 1
    // and 2 are all closed.
    SPECTATE_ALL_TEAMS = 0x7,
    CURSOR_HINT_FOLLOWING = 6,
    DAMAGE_FEEDBACK_MSEC = 500,
    LOOK_AT_START_MSEC = 500,
    CRUSH_DAMAGE = 500,
    SCRIPT_MOVER_LOOP_TOGGLE = 0x10000,
};

// Kept squared so that G_CheckPhysicsCrush can compare squared speeds without a square root: 88
// units a second gives 7744.
constexpr float CRUSH_SPEED_SQUARED = 88.0f * 88.0f;
constexpr float CRUSH_LOOKAHEAD_SECONDS = 0.15f;

// The test on pm_type relies on the order of the PM_ values: PM_DEAD and whatever comes after it
// leave the player without contents.
void SetClientContents(GameEntity *ent)
{
    const GameClient *client = ent->client;
    if (client->noclip || client->ufo || client->ps.pm_type >= PM_DEAD)
        ent->contents = 0;
    else
        ent->contents = CONTENTS_PLAYER_BODY;
}

// A followed player may be shown while his server slot is active, his
// state can be had and his team is not closed to this spectator.
bool MayShow(const GameClient *client, int followed, PlayerState *out)
{
    // The number indexes g_clients below, and -1 is the value for following nobody, so the range
    // has to be tested first.
    if (followed < 0 || followed >= MAX_GAME_CLIENTS)
        return false;
    // out may already be written when the team test below refuses, so callers use it only after a
    // true result.
    if (SV_GetClientState(followed) != SV_CS_ACTIVE || !G_GetClientPlayerState(followed, out))
        return false;
    // Team 2 tests bit 4. A team outside 0 to 31 cannot be shifted into the mask and counts as
    // open.
    const int team = g_clients[followed].clientState.team;
    return team < 0 || team >= 32 || !(client->spectatePermissions & (1 << team));
}

// The whole player state is replaced, clientNum included. G_RunClient later compares that number
// with the entity's own to notice a client who has left spectating but still carries someone
// else's state.
void ShowFollowed(GameEntity *ent, const PlayerState &followed)
{
    GameClient *client = ent->client;
    // Read before the copy overwrites it: the spectating flags come from the viewer, not from the
    // player he watches.
    const int otherFlags = client->ps.otherFlags;
    client->ps = followed;
    HudElem_CopyForClient(client, client->followClient, HUDELEM_UPDATE_CURRENT);
    // Own flags of 0x1c (playing, spectating, free flying) become 0x1a here. With a
    // spectatorClient set they end as 0x2, otherwise as 0x1a, or as 0xa when free flight is
    // forbidden.
    client->ps.otherFlags = (otherFlags & ~OTHERFLAG_PLAYING) | OTHERFLAG_FOLLOWING;
    if (client->spectatorClient >= 0)
        client->ps.otherFlags &= ~(OTHERFLAG_SPECTATING | OTHERFLAG_FREE_FLYING);
    else
    {
        client->ps.otherFlags |= OTHERFLAG_SPECTATING;
        if (client->spectatePermissions & SPECTATE_NO_FREE_FLY)
            client->ps.otherFlags &= ~OTHERFLAG_FREE_FLYING;
        else
            client->ps.otherFlags |= OTHERFLAG_FREE_FLYING;
    }
}

// A name of at most size - 1 characters; true when it differs from what was kept.
bool KeepName(char *kept, int size, const char *name)
{
    char fresh[CLIENTINFO_MODEL_SIZE];
    // The limit respects both buffers and leaves room for the closing zero. A null name is handled
    // by the loop and gives an empty string.
    const int limit = size < (int)sizeof(fresh) ? size - 1 : (int)sizeof(fresh) - 1;
    int length = 0;
    for (; name && name[length] && length < limit; ++length)
        fresh[length] = name[length];
    fresh[length] = 0;
    // The shortened copy is compared, not the name passed in; otherwise a name too long for the
    // buffer would count as changed on each call.
    if (!strcmp(kept, fresh))
        return false;
    memcpy(kept, fresh, (size_t)length + 1);
    return true;
}

// The registered name of a model slot; empty for none.
const char *ModelNameOf(int modelIndex, char *buffer, int size)
{
    // Emptied first, so slot 0 or a slot out of range gives an empty name. The pointer returned is
    // the caller's buffer and lives only as long as that does.
    buffer[0] = 0;
    if (modelIndex > 0 && modelIndex < MAX_MODELS)
        SV_GetConfigstring(CS_MODELS + modelIndex, buffer, size);
    return buffer;
}

// A linear search over the entities in use; the result is null when none of them owns the actor,
// which the caller has to handle.
GameEntity *EntityOfActor(const Actor *actor)
{
    for (int i = 0; i < level.num_entities; ++i)
    {
        if (g_entities[i].inUse && g_entities[i].actor == actor)
            return &g_entities[i];
    }
    return nullptr;
}
}   // namespace

// Settings that hold in every session state come first, then the early exits for clients without a
// body of their own in play, then the work on the body. Each way out clears latchedButtons, so a
// press is not carried into the next frame.
void G_RunClient(GameEntity *ent)
{
    GameClient *client = ent->client;
    PlayerState &ps = client->ps;
    // Provisional: the choice between the living and the dead handler waits until the health has
    // been settled at the end of the frame.
    ent->handler = ENTITY_HANDLER_SPAWNED_PLAYER;
    ps.deltaTime = 0;
    ps.gravity = (int)gdvar.g_gravity->current.value;
    ps.moveSpeedScaleMultiplier = client->moveSpeedScale;
    // Worked out afresh each frame from both causes, so the player is released only once neither
    // of them holds.
    if (client->freezeControls || client->linkFrozen)
        ps.pm_flags |= PMF_FROZEN;
    else
        ps.pm_flags &= ~PMF_FROZEN;

    if (client->connected != CLIENT_CONNECTED)
    {
        client->latchedButtons = 0;
        return;
    }
    if (client->sessionState == SESSION_INTERMISSION)
    {
        G_ClientIntermissionFrame(ent);
        client->latchedButtons = 0;
        return;
    }
    if (client->sessionState == SESSION_SPECTATOR)
    {
        G_SpectatorClientEndFrame(ent);
        // The hint is written after the spectator frame because ShowFollowed replaces the whole
        // player state, and because followClient may change in there.
        client->ps.cursorHint = CURSOR_HINT_FOLLOWING;
        client->ps.cursorHintString = -1;
        client->ps.cursorHintEntIndex = client->followClient;
        client->latchedButtons = 0;
        return;
    }
    // Still showing someone else: back into the own body where the view is.
    if (ps.clientNum != ent->s.number)
    {
        // Copied out first, so the spawn does not take its arguments from the state it is about to
        // work on. Only the yaw is kept: view angles of (20, 90, 5) give (0, 90, 0).
        const float origin[3] = {ps.origin[0], ps.origin[1], ps.origin[2]};
        const float angles[3] = {0.0f, ps.viewangles[1], 0.0f};
        ClientSpawn(ent, origin, angles);
        client->latchedButtons = 0;
        return;
    }

    // Undoes what the intermission and spectator frames do to the entity: they hide it, drop its
    // hitboxes and contents and stop it taking damage.
    ent->svFlags = (uint16_t)((ent->svFlags & ~SVF_NOCLIENT) | SVF_HITBOXES);
    ent->takedamage = 1;
    ps.otherFlags = (ps.otherFlags & ~(OTHERFLAG_SPECTATING | OTHERFLAG_FREE_FLYING)) | OTHERFLAG_PLAYING;
    ps.viewmodelIndex = client->viewModel;
    SetClientContents(ent);
    if ((ps.eFlags & EF_TURRET_ACTIVE) && ps.viewlocked_entNum >= 0 && ps.viewlocked_entNum < MAX_GENTITIES)
        G_PlayerTurretThink(ent, &g_entities[ps.viewlocked_entNum]);

    if (!client->noclip && !client->ufo)
    {
        if (ent->tagInfo)
        {
            // While linked, the entity leads and the player state follows: the origin is copied
            // only after the tag update has had its chance to move the entity.
            ps.pm_type = ps.stats[PS_STAT_HEALTH] <= 0 ? PM_DEAD_LINKED : PM_NORMAL_LINKED;
            G_UpdateTagLinkedPlayer(ent);
            ps.origin[0] = ent->currentOrigin.x;
            ps.origin[1] = ent->currentOrigin.y;
            ps.origin[2] = ent->currentOrigin.z;
        }
        else
        {
            // A rotation remembered from an earlier link must not be applied to the next one. The
            // two linked movement types go back to their plain forms; other types are left as they
            // are.
            client->linkTagRotationValid = 0;
            if (ps.pm_type == PM_NORMAL_LINKED)
                ps.pm_type = PM_NORMAL;
            else if (ps.pm_type == PM_DEAD_LINKED)
                ps.pm_type = PM_DEAD;
        }
        G_CopyLinkedEntityAngles(&ps, client->groundRefEnt);
    }

    if (ent->sentient)
        Sentient_UpdateTrackedNode(ent->sentient);
    // Nothing is looked at until a command has been run for the player and the level is more than
    // 500 ms old.
    if (ps.commandTime && level.time > LOOK_AT_START_MSEC)
    {
        G_UpdatePlayerLookAt(ent);
        G_UpdateCursorHints(ent);
    }
    G_DamageFeedback(ent);
    // The entity holds the true health and the player state only a copy of it, renewed here before
    // the entity state is built.
    ps.stats[PS_STAT_HEALTH] = ent->health;
    ps.loopSound = ent->s.loopSound;
    G_UpdatePlayerEntityState(ent, ps.commandTime);
    ent->handler = ent->health <= 0 ? ENTITY_HANDLER_DEAD_PLAYER : ENTITY_HANDLER_LIVING_PLAYER;

    // This has to come before the model work below: its result tells whether a model, attachment
    // or tag name changed, and only then is the DObj updated.
    const int namesChanged = G_UpdateClientInfo(ent);
    ClientInfo *ci = BG_GetServerClientInfo(ent->s.number);
    if (ci)
    {
        ci->lerpMoveDir = (float)ent->s.lerp.u.player.movementDir;
        ci->lerpLean = ent->s.lerp.u.player.leanf;
        ci->playerAngles = {ps.viewangles[0], ps.viewangles[1], ps.viewangles[2]};
        if (namesChanged)
            G_DObjUpdate(ent);
        // The DObj is looked up after G_DObjUpdate, so a pointer from before the update is not
        // used.
        BG_UpdatePlayerDObj(Com_GetServerDObj(ent->s.number), &ent->s, ci, (uint32_t)ent->attachIgnoreCollision);
        BG_RunPlayerAnimation(ci, level.frameTime, &ent->s);
    }
    client->latchedButtons = 0;
}

// Hides and freezes the player for the intermission. The entity fields set here are set back by
// G_RunClient once the client is in play again.
void G_ClientIntermissionFrame(GameEntity *ent)
{
    GameClient *client = ent->client;
    ent->svFlags = (uint16_t)((ent->svFlags & ~SVF_HITBOXES) | SVF_NOCLIENT);
    ent->takedamage = 0;
    ent->contents = 0;
    client->ps.otherFlags &= ~(OTHERFLAG_PLAYING | OTHERFLAG_SPECTATING | OTHERFLAG_FREE_FLYING);
    client->ps.eFlags &= ~EF_FIRING;
    client->ps.pm_type = PM_FROZEN;
    client->ps.viewmodelIndex = 0;
    ent->s.eType = ET_INVISIBLE;
}

// There are three outcomes, tried in order: the client named by spectatorClient, the one in
// followClient, and no one at all. The entity itself stays hidden and untouchable in each of them.
void G_SpectatorClientEndFrame(GameEntity *ent)
{
    GameClient *client = ent->client;
    ent->svFlags = (uint16_t)((ent->svFlags & ~SVF_HITBOXES) | SVF_NOCLIENT);
    ent->takedamage = 0;
    ent->contents = 0;
    client->ps.otherFlags &= ~OTHERFLAG_PLAYING;
    ent->s.eType = ET_INVISIBLE;
    client->ps.viewmodelIndex = 0;
    client->commandAngle1 = 0.0f;
    client->commandAngle2 = 0.0f;

    PlayerState followed;
    if (client->spectatorClient >= 0)
    {
        client->followClient = client->spectatorClient;
        if (client->archiveTime < 0)
            client->archiveTime = 0;
        // Stepping back through the archive a frame at a time would ask the
        // same question at every step, as the followed state shown is the
        // client's present one: one refusal gives up at once with the archive
        // time run down to 0, however far back a script set it.
        if (MayShow(client, client->followClient, &followed))
        {
            ShowFollowed(ent, followed);
            return;
        }
        client->archiveTime = 0;
        // With both numbers cleared, the same call goes on below as for a spectator who follows
        // nobody, so a refusal does not cost a frame.
        client->spectatorClient = -1;
        client->followClient = -1;
    }
    const bool freeFlyForbidden = (client->spectatePermissions & SPECTATE_NO_FREE_FLY) != 0;
    // A spectator without free flight needs someone to watch. The command may set followClient,
    // which is why the next test reads it again.
    if (client->followClient < 0 && freeFlyForbidden)
        Cmd_FollowCycle_f(ent, 1);
    // Permission is asked anew each frame, so a followed player who leaves, or whose team is
    // closed, drops through to StopFollowing.
    if (client->followClient >= 0 && MayShow(client, client->followClient, &followed))
    {
        ShowFollowed(ent, followed);
        return;
    }
    StopFollowing(ent);
    client->ps.otherFlags &= ~OTHERFLAG_FREE_FLYING;
    // The mask ignores the other permission bits: 0x27 counts as all teams closed, while 0x3 does
    // not, as team 2 is still open.
    if ((client->spectatePermissions & SPECTATE_ALL_TEAMS) == SPECTATE_ALL_TEAMS)
        client->ps.otherFlags &= ~OTHERFLAG_SPECTATING;
    else
        client->ps.otherFlags |= OTHERFLAG_SPECTATING;
}

// Runs the held command when clients are synchronous, puts a linked player on his parent's tag,
// and only then tests for crushing, so that the test uses the final position of the frame.
void ClientEndFrame(GameEntity *ent)
{
    GameClient *client = ent->client;
    if (gdvar.g_synchronousClients && gdvar.g_synchronousClients->current.enabled)
    {
        // Stamped with the level time so that the command runs up to the present frame, whatever
        // time the client gave it.
        client->cmd.serverTime = level.time;
        ClientRunUsercmd(ent, &client->cmd);
    }
    if (!client->noclip)
    {
        PlayerState &ps = client->ps;
        if (ent->tagInfo)
        {
            ps.pm_type = client->sessionState == SESSION_DEAD ? PM_DEAD_LINKED : PM_NORMAL_LINKED;
            Matrix43 tag;
            G_GetTagLinkMatrix(ent, &tag);
            Matrix43 local;
            // The stored offset goes into rows 0 to 2 (axes) and row 3 (origin). Multiplied by the
            // tag it yields the world placement: an offset of (10, 0, 0) on an unrotated tag at
            // (100, 0, 0) gives (110, 0, 0). The order matters, as the offset is expressed in the
            // tag's space.
            for (int i = 0; i < 3; ++i)
                local[i] = ent->tagInfo->axis[i];
            local[3] = ent->tagInfo->origin;
            Matrix43 world;
            MatrixMultiply43(local, tag, world);
            Axis3 axis;
            for (int i = 0; i < 3; ++i)
                axis[i] = world[i];
            Vec3 angles;
            AxisToAngles(axis, angles);
            G_SetOrigin(ent, &world[3].x);
            G_SetAngle(ent, &angles.x);
            // Set after G_SetOrigin and G_SetAngle, so these values stand whatever those calls put
            // in the trajectories. With zero deltas no old velocity carries the player off the
            // tag.
            ent->s.lerp.pos.trType = TR_INTERPOLATE;
            ent->s.lerp.apos.trType = TR_INTERPOLATE;
            for (int i = 0; i < 3; ++i)
            {
                ent->s.lerp.pos.trDelta[i] = 0.0f;
                ent->s.lerp.apos.trDelta[i] = 0.0f;
            }
            // Linked again after the move, so that world queries find the player where he now is.
            SV_LinkEntity(ent);
            ps.origin[0] = ent->currentOrigin.x;
            ps.origin[1] = ent->currentOrigin.y;
            ps.origin[2] = ent->currentOrigin.z;
            GameEntity *parent = ent->tagInfo->parent;
            // The exclusive or flips one bit at each end of frame while the player is linked: a
            // loopSound of 5 becomes 0x10005, then 5 again. The low bits are untouched.
            if (parent && parent->s.eType == ET_SCRIPTMOVER && parent->s.index == 0)
                parent->s.loopSound ^= SCRIPT_MOVER_LOOP_TOGGLE;
        }
        else if (ps.pm_type == PM_NORMAL_LINKED)
            ps.pm_type = PM_NORMAL;
        else if (ps.pm_type == PM_DEAD_LINKED)
            ps.pm_type = PM_DEAD;
    }
    G_CheckPhysicsCrush(ent);
}

// Actors take the same impacts from fast physics objects as players.
void G_CheckHitByObject(GameEntity *ent)
{
    G_CheckPhysicsCrush(ent);
}

// Works from coarse to fine: a wide box gathers candidates, the speed test drops slow ones, and a
// trace against the object's predicted place decides. Each object that passes deals its own
// damage.
void G_CheckPhysicsCrush(GameEntity *ent)
{
    const Vec3 &origin = ent->currentOrigin;
    // The box reaches 55 units sideways while the player's trace box reaches 25, so an object
    // still outside him but about to arrive is among the candidates.
    const float boxMins[3] = {origin.x - 55.0f, origin.y - 55.0f, origin.z};
    const float boxMaxs[3] = {origin.x + 55.0f, origin.y + 55.0f, origin.z + 70.0f};
    int list[MAX_GENTITIES];
    // The limit equals the size of list, so the query cannot write past its end.
    AreaParms parms = {boxMins, boxMaxs, list, 0, MAX_GENTITIES, 0x1};
    CM_AreaEntities(1, &parms);
    for (int i = 0; i < parms.count; ++i)
    {
        GameEntity *other = &g_entities[list[i]];
        if (other == ent || !other->inUse)
            continue;
        Vec3 velocity;
        // A failed velocity query skips the entity before velocity is read. A speed of exactly 88
        // is still spared.
        if (!G_GetPhysicsObjectVelocity(other, &velocity) ||
            velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z <= CRUSH_SPEED_SQUARED)
            continue;
        // Where the object will be shortly: a player already inside is crushed.
        const Vec3 ahead = {other->currentOrigin.x + CRUSH_LOOKAHEAD_SECONDS * velocity.x,
                            other->currentOrigin.y + CRUSH_LOOKAHEAD_SECONDS * velocity.y,
                            other->currentOrigin.z + CRUSH_LOOKAHEAD_SECONDS * velocity.z};
        TraceResult trace;
        CM_ClearTraceResult(&trace);
        const Vec3 mins = {-25, -25, 0};
        const Vec3 maxs = {25, 25, 70};
        // The sweep is short because only startsolid is read: what counts is whether the player's
        // box overlaps the object at the start, not how far it gets.
        const Vec3 end = {origin.x + 1.0f, origin.y + 1.0f, origin.z + 1.0f};
        CM_TransformedBoxTrace(&trace, origin, end, mins, maxs, SV_ClipHandleForEntity(other), -1, ahead,
                               other->currentAngles);
        if (!trace.startsolid)
            continue;
        // Points from the object to the victim, using the object's present position and not the
        // predicted one. It is not normalised.
        const float dir[3] = {origin.x - other->currentOrigin.x, origin.y - other->currentOrigin.y,
                              origin.z - other->currentOrigin.z};
        G_Damage(ent, other, other, dir, &other->currentOrigin.x, CRUSH_DAMAGE, 0, MOD_HIT_BY_OBJECT, -1, 0, 0, 0);
        if (!ent->client)
        {
            ent->s.lerp.pos.trType = TR_XY_LINEAR_ALT;
            ent->s.lerp.apos.trType = TR_XY_LINEAR_ALT;
        }
    }
}

// Turns the damage gathered in damageBlood into one event in the player state and then empties it,
// so several hits in a frame show as a single one.
void G_DamageFeedback(GameEntity *ent)
{
    GameClient *client = ent->client;
    PlayerState &ps = client->ps;
    if (ps.pm_type >= PM_DEAD)
        return;
    if (bgdvar.player_debugHealth && bgdvar.player_debugHealth->current.enabled && client->debugHealth &&
        level.time < client->debugHealthUntil)
    {
        float eye[3];
        G_GetPlayerViewOrigin(&ps, eye);
        Vec3 forward;
        AngleVectors(Vec3{ps.viewangles[0], ps.viewangles[1], ps.viewangles[2]}, &forward, nullptr, nullptr);
        const Vec3 centre = {eye[0] + 30.0f * forward.x, eye[1] + 30.0f * forward.y, eye[2] + 30.0f * forward.z};
        // The circle stands 30 units before this player's eye and is turned to face the first
        // client's eye, so it is seen as a full circle from there.
        float firstEye[3];
        G_GetPlayerViewOrigin(&g_clients[0].ps, firstEye);
        Vec3 normal = {centre.x - firstEye[0], centre.y - firstEye[1], centre.z - firstEye[2]};
        Vec3Normalize(normal);
        const float colour[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        G_DebugCircle(centre, normal, 10.0f, colour, 1, 1);
    }
    // The stamp below is set 20 ms early, so the count is cleared once more than 480 ms have
    // passed since the damage was shown.
    if (level.time - client->damageFeedbackTime > DAMAGE_FEEDBACK_MSEC)
        ps.damageCount = 0;
    // Testing maxHealth also keeps the division below from dividing by zero.
    if (client->damageBlood <= 0 || client->maxHealth <= 0)
        return;
    // The damage as a percentage of full health: 30 points of 150 give 20. Heavy hits stop at 127.
    int count = client->damageBlood * 100 / client->maxHealth;
    if (count > 127)
        count = 127;
    ps.aimSpreadScale += (float)count;
    if (ps.aimSpreadScale > 255.0f)
        ps.aimSpreadScale = 255.0f;
    if (client->damageFromWorld)
    {
        // 255 in both fields marks a hit that has no direction. The flag is used up here, so the
        // next hit has to set it again.
        ps.damageYaw = 255;
        ps.damagePitch = 255;
        client->damageFromWorld = 0;
    }
    else
    {
        Vec3 angles;
        Vec3ToAngles(client->damageFrom, angles);
        // Degrees become 256ths of a turn: 90 degrees gives 64.
        ps.damagePitch = (int)(angles.x * (256.0f / 360.0f));
        ps.damageYaw = (int)(angles.y * (256.0f / 360.0f));
    }
    // A counter rather than a flag, so a second hit of the same strength and direction still shows
    // as a change.
    ps.damageEvent++;
    client->damageFeedbackTime = level.time - 20;
    ps.damageCount = count;
    client->damageBlood = 0;
}

void G_UpdatePlayerEntityState(GameEntity *ent, int commandTime)
{
    PlayerState &ps = ent->client->ps;
    Trajectory &pos = ent->s.lerp.pos;
    for (int i = 0; i < 3; ++i)
        pos.trDelta[i] = ps.velocity[i];
    pos.trTime = commandTime;
    // With TR_LINEAR_STOP the position runs on along the velocity for one game frame at most and
    // then holds.
    pos.trDuration = GAME_FRAME_MSEC;
    BG_PlayerStateToEntityState(&ps, &ent->s, true);
    // Set after the conversion, so this type stands whatever the conversion writes there.
    pos.trType = TR_LINEAR_STOP;
}

// Brings the client state and the animation side's client info in line with the entity, and
// returns 1 if a name differs from the one kept. The client state is filled even when there is no
// client info.
int G_UpdateClientInfo(GameEntity *ent)
{
    GameClient *client = ent->client;
    ClientState &cs = client->clientState;
    ClientInfo *ci = BG_GetServerClientInfo(ent->s.number);
    bool changed = false;
    cs.modelindex = ent->model;
    if (ci)
    {
        char name[CLIENTINFO_MODEL_SIZE];
        // The bitwise form is deliberate for the updates in this method: KeepName also stores the
        // name, so it must run even when changed is already true.
        changed |= KeepName(ci->model, CLIENTINFO_MODEL_SIZE, ModelNameOf(ent->model, name, sizeof(name)));
        // Holds the team of the previous call, so the two differ only in the call that first sees
        // a new team.
        ci->oldTeam = ci->team;
        ci->team = cs.team;
    }
    for (int i = 0; i < CLIENTINFO_ATTACHMENTS; ++i)
    {
        const int model = ent->attachModelNames[i];
        // An unused slot gets an empty string and not a null pointer, as the first character is
        // read below.
        const char *tagName = model && ent->attachTagNames[i] ? Scr_StringFromId(ent->attachTagNames[i], 0) : "";
        cs.attachModelIndex[i] = model;
        cs.attachTagIndex[i] = model && tagName[0] ? G_TagIndex(tagName) : 0;
        if (ci)
        {
            char name[CLIENTINFO_MODEL_SIZE];
            changed |= KeepName(ci->attachModelNames[i], CLIENTINFO_MODEL_SIZE, ModelNameOf(model, name, sizeof(name)));
            changed |= KeepName(ci->attachTagNames[i], CLIENTINFO_MODEL_SIZE, model ? tagName : "");
        }
    }
    cs.attachedTagIndex = 0;
    // No parent is the default; only a living linked player reports one. A dead one keeps these
    // values.
    cs.attachedEntNum = ENTITYNUM_NONE;
    if (client->ps.pm_type == PM_NORMAL_LINKED)
    {
        if (ent->tagInfo && ent->tagInfo->parent)
        {
            cs.attachedEntNum = ent->tagInfo->parent->s.number;
            cs.attachedTagIndex = ent->tagInfo->name ? G_TagIndex(Scr_StringFromId(ent->tagInfo->name, 0)) : 0;
        }
        else
            Com_PrintWarning(CON_CHANNEL_DONT_FILTER, "G_UpdateClientInfo(): Entity attached, but no tag info\n");
    }
    return changed ? 1 : 0;
}

void G_PlayerController(GameEntity *ent, const uint32_t *partBits)
{
    ClientInfo *ci = BG_GetServerClientInfo(ent->s.number);
    if (!ci)
        return;
    BG_UpdatePlayerControllers(&ent->s, ci, GAME_FRAME_MSEC);
    DObj *obj = Com_GetServerDObj(ent->s.number);
    if (!obj)
        return;
    // The order must match the controllers array of the client info, since the same index picks
    // the bone and its angles.
    static const char *const kBones[] = {"back_low", "back_mid", "back_up", "neck", "head", "pelvis"};
    for (int i = 0; i < (int)(sizeof(kBones) / sizeof(kBones[0])); ++i)
    {
        const ScrStringId name = Scr_FindString(kBones[i], 0);
        uint8_t bone = DOBJ_BONE_UNKNOWN;
        // A name that is not found, or a bone this model lacks, is passed over without affecting
        // the others.
        if (name && DObjGetBoneIndex(obj, name, &bone))
            DObjSetControlBoneAngles(bone, obj, partBits, ci->controllers[i]);
    }
}

// Only slot 0 is looked at: the result is 0 when it is connecting or connected and -1 otherwise,
// whoever else is in the game.
int G_FirstConnectedClient()
{
    return g_clients[0].connected == CLIENT_CONNECTING || g_clients[0].connected == CLIENT_CONNECTED ? 0 : -1;
}

// Starts a blend into prone, or changes the pace of one already running without a jump in the
// pose. Asking again with the same time changes nothing.
void Actor_BeginProneBlend(Actor *actor, int blendTime)
{
    ActorProne *prone = &actor->prone;
    if (BG_ActorIsProne(prone, level.time))
    {
        if (prone->transitionDuration != blendTime)
        {
            // Carry on from where the running blend is, at the new pace.
            const float fraction = BG_ActorGetProneFraction(prone, level.time);
            // At time 1000, half down and with a new time of 400, the start becomes 800: 200 of
            // 400 ms have passed, which is again one half.
            if (fraction < 1.0f)
                prone->transitionStart = level.time - (int)((float)blendTime * fraction);
            prone->transitionDuration = blendTime;
        }
        return;
    }
    prone->active = 1;
    prone->transitionStart = level.time;
    prone->transitionDuration = blendTime;
    actor->physics.prone = 1;
    // The ground test needs the entity's number and place. Without an entity the actor is marked
    // as unable to lie there.
    GameEntity *ent = EntityOfActor(actor);
    actor->proneok = ent ? BG_CheckProne(ent->s.number, ent->currentOrigin, ent->currentAngles.y,
                                         &prone->groundPitch1, &prone->groundPitch2, true)
                         : 0;
}

void Actor_EndProneBlend(Actor *actor, int blendTime)
{
    ActorProne *prone = &actor->prone;
    // A negative duration marks a blend-out, so an actor already getting up at this pace is left
    // alone; restarting him would hold him back.
    if (!BG_ActorIsProne(prone, level.time) || prone->transitionDuration == -blendTime)
        return;
    // A blend-out runs its fraction down from 1: start it where the body is
    // now, so that a fully prone actor takes the whole time to get up.
    const float fraction = BG_ActorGetProneFraction(prone, level.time);
    // At time 1000 with a fraction of 0.25 and a time of 400, the start becomes 700: 300 ms are
    // spent and the last quarter remains.
    prone->transitionStart = level.time - (int)((float)blendTime * (1.0f - fraction));
    prone->transitionDuration = -blendTime;
}
