// The crosshair pass of each frame: the entity under the player's crosshair
// fires look-at triggers, is named on the HUD, and flags friendlies and
// enemies in range for the weapon; friendly actors give up the path nodes
// that stand in the player's steady line of sight.
#include "game/g_local.h"

#include <math.h>

#include "ai/ai.h"
#include "collision/collision.h"
#include "core/core.h"
#include "game/weapon/g_bullet_local.h"
#include "game/g_debug_draw.h"
#include "game/weapon/g_combat_standins.h"
#include "game/g_dvars.h"
#include "game/g_entity_pool.h"
#include "game/g_frame.h"
#include "game/g_sentient.h"
#include "game/g_trace.h"
#include "game/trigger/g_trigger.h"
#include "game/g_use.h"
#include "game/g_use_standins.h"
#include "gameshared/gameshared.h"
#include "vehicles/vehicles.h"

namespace
{
// Works out what a player is aiming at and leaves the result in his client record: the look-at
// handle plus three weapFlags bits. G_UpdatePlayerLookAt drives it, clearing the old result,
// settling eye and direction, then tracing once for both the path-node clearing and the entity
// tests. The handle is filled by the first taker, so a look-at trigger keeps it over whatever
// stands behind. G_PlayerLOSStable keeps its reference position, direction and time in the client
// between calls, which limits how often G_ClearPlayerLOSNodes runs.
enum
{
    CROSSHAIR_CONTENTS = 0x280E803,
    CROSSHAIR_SENTIENT_CONTENTS = 0x2004000,
    SURF_NO_CROSSHAIR = 0x10,
    EF_NO_CROSSHAIR = 0x20,
    EF_USING_MOUNT = 0x4300,   // on a turret or in a vehicle
    WEAPFLAG_LOS_EVENT = 0x2,
    COLLECTIBLE_DOWNED_TARGETS = 0x40,
    AI_EVENT_LINE_OF_SIGHT = 14,
    LOS_NODES_MAX = 64,
};

const float kCrosshairRange = 15000.0f;
const float kMinVisibility = 0.0001f;
const float kLOSCosine = 0.9848f;   // 10 degrees
const float kLOSHeight = 80.0f;

float DvarFloat(const char *name, float fallback)
{
    const Dvar *dvar = Dvar_FindVar(name);
    return dvar ? dvar->current.value : fallback;
}

int DvarInt(const char *name, int fallback)
{
    const Dvar *dvar = Dvar_FindVar(name);
    return dvar ? dvar->current.integer : fallback;
}

// An entity without a sentient counts as SENTIENT_TEAM_FREE, so callers can compare teams or build
// a team mask without a null test.
int TeamOf(const GameEntity *ent)
{
    return ent->sentient ? ent->sentient->team : SENTIENT_TEAM_FREE;
}

// Keeps an entity already held, such as a look-at trigger set earlier in the same pass.
void SetLookAtIfEmpty(GameClient *client, GameEntity *target)
{
    if (!EntHandle_GetEnt(&client->lookAtEnt))
        EntHandle_SetEnt(&client->lookAtEnt, target);
}

bool IsDowned(const GameEntity *ent)
{
    return ent->client && (ent->client->ps.pm_type == PM_LASTSTAND || ent->client->ps.pm_type == PM_LASTSTAND_LINKED);
}

// The weapon whose crosshair this is: the turret's or vehicle's while using
// one, else the player's own.
int CrosshairWeapon(const GameEntity *ent)
{
    const PlayerState &ps = ent->client->ps;
    // The entity number is range-checked because it indexes g_entities. A mount that yields no
    // weapon above 0 falls through to the vehicle test and then to the player's own weapon.
    if ((ps.eFlags & EF_USING_MOUNT) && ps.viewlocked_entNum >= 0 && ps.viewlocked_entNum < MAX_GENTITIES)
    {
        const int weapon = G_GetTurretWeapon(&g_entities[ps.viewlocked_entNum]);
        if (weapon > 0)
            return weapon;
    }
    if (ps.eFlags & EF_VEHICLE_ACTIVE)
    {
        const int weapon = VEH_GetWeapon(VEH_GetPlayerVehicle(ent));
        if (weapon > 0)
            return weapon;
    }
    return BG_GetPlayerWeaponIndex(&ps);
}

void SentientUnderCrosshair(GameEntity *ent, GameEntity *hit, const TraceResult &trace, float d, const WeaponDef *def)
{
    GameClient *client = ent->client;
    PlayerState &ps = client->ps;
    if ((trace.surfaceFlags & SURF_NO_CROSSHAIR) || (hit->s.lerp.eFlags & EF_NO_CROSSHAIR) ||
        (hit->actor && !Actor_ActivatesCrosshair(hit->actor)))
        return;
    // The collectible bit is read from client 0, whoever is looking. With it set, a downed player
    // counts as a target, and the return keeps him out of the friendly branch below.
    if ((g_clients[0].ps.collectibles & COLLECTIBLE_DOWNED_TARGETS) && IsDowned(hit))
    {
        if (d < def->enemyCrosshairRange)
        {
            SetLookAtIfEmpty(client, hit);
            ps.weapFlags |= WEAPFLAG_TARGET_IN_RANGE;
        }
        return;
    }
    if (!hit->sentient)
        return;
    // Only the opposing team is an enemy; a sentient of any other team takes the friendly branch.
    const bool enemy = hit->sentient->team == Sentient_EnemyTeam(TeamOf(ent));
    if (!enemy)
    {
        if (d < gdvar.g_friendlyNameDist->current.value)
            SetLookAtIfEmpty(client, hit);
        if (d < gdvar.g_friendlyfireDist->current.value)
        {
            ps.weapFlags |= WEAPFLAG_FRIENDLY_IN_FIRE;
            // Set only along with the friendly-fire flag, and only for actors that do not step
            // aside for the player: those told not to avoid him or lacking the avoid flag.
            if (hit->actor &&
                (Actor_GetDontAvoidPlayer(hit->actor) || !(Actor_GetFlags(hit->actor) & ACTOR_FLAG_AVOID_PLAYER)))
                ps.weapFlags |= WEAPFLAG_FRIENDLY_REACTS;
        }
    }
    else if (d < def->enemyCrosshairRange)
    {
        SetLookAtIfEmpty(client, hit);
        ps.weapFlags |= WEAPFLAG_TARGET_IN_RANGE;
    }
}

// Horizontal distance of a point from the line through start along the
// horizontal unit direction.
float DistanceFromLine(const Vec3 &point, const Vec3 &start, const Vec2 &dir)
{
    const float dx = point.x - start.x;
    const float dy = point.y - start.y;
    // The size of the 2D cross product, which is a distance only because dir has length 1. With
    // dir (1, 0) and an offset of (30, 12) it gives |30 * 0 - 12 * 1| = 12.
    return fabsf(dx * dir.y - dy * dir.x);
}
}   // namespace

// Returns null for a miss, the world or a hit hidden by effects, but the trace is filled in every
// case, so callers may still use its fraction.
GameEntity *G_TraceCrosshair(int passEntity, TraceResult *trace, const Vec3 &eye, int mask,
                             const unsigned char *priorityMap, const Vec3 &direction)
{
    const Vec3 end = Vec3Mad(eye, kCrosshairRange, direction);
    G_LocationalTrace(trace, eye, end, passEntity, mask, priorityMap);
    if (trace->hitType != CM_TRACE_HIT_ENTITY || trace->hitId >= ENTITYNUM_WORLD)
        return nullptr;
    // Visibility is measured only as far as the hit, so effects behind the entity do not hide it.
    const Vec3 hitPoint = Vec3Lerp(eye, end, trace->fraction);
    if (FX_GetBlockerVisibility(eye, hitPoint) < kMinVisibility)
        return nullptr;
    return &g_entities[trace->hitId];
}

// Returns true once each time the player has kept his position and heading for
// ai_playerLOSMinTime. Leaving the tolerance restarts the wait from the new pose; a true result
// restarts it too, so a player who holds still gets the next one a full interval later.
bool G_PlayerLOSStable(const Vec3 &direction, GameEntity *ent)
{
    GameClient *client = ent->client;
    Vec2 dir{direction.x, direction.y};
    const float length = sqrtf(dir.x * dir.x + dir.y * dir.y);
    // Looking straight up or down leaves dir at zero. Its dot product is then 0, below the cosine
    // limit, so such a view is never stable.
    if (length > 0.0f)
    {
        dir.x /= length;
        dir.y /= length;
    }
    const Vec2 pos{client->ps.origin[0], client->ps.origin[1]};
    const float halfWidth = DvarFloat("ai_playerLOSHalfWidth", 15.0f);
    const float dx = pos.x - client->losLastPosition.x;
    const float dy = pos.y - client->losLastPosition.y;
    if (dx * dx + dy * dy <= halfWidth * halfWidth && Vec2Dot(dir, client->losLastDirection) >= kLOSCosine)
    {
        // The reference moves a quarter of the way to the current pose, so slow drift is followed:
        // from x 100 with the player at 108 it becomes 102. losLastTime is left alone, since the
        // wait is still running.
        client->losLastPosition.x += (pos.x - client->losLastPosition.x) * 0.25f;
        client->losLastPosition.y += (pos.y - client->losLastPosition.y) * 0.25f;
        client->losLastDirection.x += (dir.x - client->losLastDirection.x) * 0.25f;
        client->losLastDirection.y += (dir.y - client->losLastDirection.y) * 0.25f;
        if (level.time - client->losLastTime < DvarInt("ai_playerLOSMinTime", 1500))
            return false;
        client->losLastTime = level.time;
        return true;
    }
    client->losLastPosition = pos;
    client->losLastDirection = dir;
    client->losLastTime = level.time;
    return false;
}

// Searches a circle around the middle of the sight line, then keeps the nodes within halfWidth of
// that line. A level view with range 150 searches radius 75 around a point 75 ahead; a steeper
// view shortens the circle.
void G_ClearPlayerLOSNodes(const GameEntity *ent, const Vec3 &eye, const Vec3 &direction, float range)
{
    const Vec3 end = Vec3Mad(eye, range, direction);
    const Vec3 middle = Vec3Scale(Vec3Add(eye, end), 0.5f);
    const float hx = end.x - eye.x;
    const float hy = end.y - eye.y;
    const float horizontal = sqrtf(hx * hx + hy * hy);
    // A vertical view has no horizontal direction, and dividing by this length would fail.
    if (horizontal <= 0.0f)
        return;
    const Vec2 dir{hx / horizontal, hy / horizontal};
    const float halfWidth = DvarFloat("ai_playerLOSHalfWidth", 15.0f);
    PathNodeCandidate nodes[LOS_NODES_MAX];
    const int count =
        Path_NodesInRadius(middle, nodes, LOS_NODES_MAX, PATH_ALL_NODE_TYPES, horizontal * 0.5f, kLOSHeight);
    const int team = TeamOf(ent);
    const bool debug = Dvar_GetBool("ai_debugPlayerLOS");
    if (debug)
    {
        static const float kOrange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
        const float yaw = atan2f(direction.y, direction.x) * (180.0f / 3.14159265f);
        G_DebugBox(middle, {-0.5f * range, -halfWidth, -20.0f}, {0.5f * range, halfWidth, 20.0f}, yaw, kOrange, 0,
                   DvarInt("ai_playerLOSMinTime", 1500) / GAME_FRAME_MSEC);
    }
    for (int i = 0; i < count; ++i)
    {
        const Vec3 at = nodes[i].node->origin;
        if (DistanceFromLine(at, eye, dir) > halfWidth)
            continue;
        if (debug)
        {
            static const float kMarked[4] = {1.0f, 1.0f, 0.0f, 1.0f};
            G_DebugLineWithDuration(at, Vec3{at.x, at.y, at.z + 40.0f}, kMarked, 0,
                                    DvarInt("ai_playerLOSMinTime", 1500) / GAME_FRAME_MSEC);
        }
        // The mask limits the walk to the player's own team.
        for (Sentient *s = Sentient_FirstSentient(1 << team); s; s = Sentient_NextSentient(s, 1 << team))
        {
            if (s->node != nodes[i].node || !s->ent || !s->ent->actor)
                continue;
            Actor *actor = s->ent->actor;
            // Actors already at their node, in a scripted animation or with a node use count below
            // 2 keep their claim.
            if (Actor_IsAtClaimedNode(actor) || Actor_IsAnimScripted(s->ent) || Actor_GetNodeUseCount(actor) < 2)
                continue;
            Path_RelinquishNode(s, 5000);
        }
    }
}

// The entity must have a client, as it is used untested.
void G_UpdatePlayerLookAt(GameEntity *ent)
{
    GameClient *client = ent->client;
    PlayerState &ps = client->ps;
    EntHandle_SetEnt(&client->lookAtEnt, nullptr);
    // What the crosshair shows is found again every frame.
    ps.weapFlags &= ~(WEAPFLAG_FRIENDLY_IN_FIRE | WEAPFLAG_TARGET_IN_RANGE | WEAPFLAG_FRIENDLY_REACTS);
    Vec3 eye, forward, right, up;
    G_GetPlayerViewOrigin(&ps, &eye.x);
    BG_GetPlayerViewDirection(&ps, &forward, &right, &up);
    const WeaponDef *def = BG_GetWeaponDef(CrosshairWeapon(ent));
    const uint8_t *priorities = Bullet_HitLocationPriorities(def);
    // A gunner looks along his gun's bone; without it he sees his vehicle.
    if (GameEntity *vehicle = VEH_GetPlayerVehicle(ent))
    {
        // Must come before the trace, because VEH_GetGunnerBone replaces eye and forward for seats
        // 1 to 4. If it fails, the pass ends here with the weapon flags still cleared.
        const int seat = VEH_GetPlayerSeat(vehicle, ent);
        if (seat >= 1 && seat <= 4 && !VEH_GetGunnerBone(vehicle, seat, &eye, &forward))
        {
            EntHandle_SetEnt(&client->lookAtEnt, vehicle);
            return;
        }
    }

    TraceResult trace;
    GameEntity *hit =
        G_TraceCrosshair(ent->s.number, &trace, eye, CROSSHAIR_CONTENTS | TRIGGER_CONTENTS_LOOKAT, priorities, forward);
    const float losRange = DvarFloat("ai_playerLOSRange", 150.0f);
    if (G_PlayerLOSStable(forward, ent))
    {
        // Nodes beyond the hit are left alone: a fraction of 0.005 is 75 units, which replaces the
        // default 150. This reads the first trace, before the one below can overwrite it.
        const float hitDistance = trace.fraction * kCrosshairRange;
        G_ClearPlayerLOSNodes(ent, eye, forward, hitDistance < losRange ? hitDistance : losRange);
    }
    if (ps.weapFlags & WEAPFLAG_LOS_EVENT)
    {
        const Vec3 end = Vec3Mad(eye, losRange, forward);
        Actor_BroadcastLineEvent(ent, AI_EVENT_LINE_OF_SIGHT, 1 << TeamOf(ent), &eye.x, &end.x);
    }
    // The trigger is recorded and notified, then the trace is repeated without the look-at
    // contents to find what lies behind it. The test for a set classname comes first so that an
    // unset one cannot match.
    if (hit && hit->classname && hit->classname == scr_const.trigger_lookat)
    {
        EntHandle_SetEnt(&client->lookAtEnt, hit);
        Trigger_QueueNotify(hit, ent);
        hit = G_TraceCrosshair(ent->s.number, &trace, eye, CROSSHAIR_CONTENTS, priorities, forward);
    }
    if (!hit)
        return;
    // Measured to the entity's origin, not to the point hit.
    const float d = sqrtf(Vec3DistanceSq(eye, hit->currentOrigin));
    if (hit->contents & CROSSHAIR_SENTIENT_CONTENTS)
    {
        SentientUnderCrosshair(ent, hit, trace, d, def);
        return;
    }
    // With a look-at trigger held, vehicles and named entities are skipped altogether, flags
    // included; sentients were handled above.
    if (EntHandle_GetEnt(&client->lookAtEnt))
        return;
    if (hit->s.eType == ET_VEHICLE)
    {
        if (d < gdvar.g_friendlyNameDist->current.value)
            EntHandle_SetEnt(&client->lookAtEnt, hit);
        // Vehicles affect the weapon flags only while the player is in one himself, and both
        // outcomes use the weapon's enemy range.
        if (d < def->enemyCrosshairRange && VEH_GetPlayerVehicle(ent))
            ps.weapFlags |= VEH_GetTeam(hit) == Sentient_EnemyTeam(TeamOf(ent)) ? WEAPFLAG_TARGET_IN_RANGE
                                                                                : WEAPFLAG_FRIENDLY_IN_FIRE;
        return;
    }
    if (!hit->lookAtName)
        return;
    // The two distances are separate dvars: a named mover in fire range blocks
    // the weapon even when names show only nearer than that.
    if (d < gdvar.g_friendlyNameDist->current.value)
        EntHandle_SetEnt(&client->lookAtEnt, hit);
    if (hit->s.eType == ET_SCRIPTMOVER && d < gdvar.g_friendlyfireDist->current.value)
        ps.weapFlags |= WEAPFLAG_FRIENDLY_IN_FIRE;
}
