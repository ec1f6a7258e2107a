// Deploying a mountable weapon: the edge in front of the mount point, the
// floor there, the stance the height gives, the turret spawned and taken by
// the player; and the player's yaw view limits on a deployed turret fitted
// to the room behind the gun. "cg_debugMounting" draws the probes of both.
#include "game/weapon/g_turret.h"

#include <math.h>

#include <initializer_list>

#include "animation/animation.h"

#include "core/com_math.h"
#include "game/g_debug_draw.h"
#include "game/g_frame.h"
#include "game/g_local.h"
#include "game/g_trace.h"
#include "gameshared/gameshared.h"
#include "game/spawn/g_spawn.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const float kReachExtra = 13.0f;
const float kEdgeForward = 8.0f;   // the gun's offset beyond the edge
const float kNoEdgeOffset = 4.0f;
const float kProbeHalf = 12.0f;
const float kEdgeProbeRaise = 18.0f;
const float kMaxRise = 33.0f;
const float kMaxLower = 7.0f;
const int kEdgeLineMask = 0x280E833;

const Vec3 kZero = {0.0f, 0.0f, 0.0f};

// A fraction of 0, a trace blocked at its very start, counts as a miss just like one that ran its
// full length.
bool Hit(const TraceResult &trace)
{
    return trace.fraction > 0.0f && trace.fraction < 1.0f;
}

// "cg_debugMounting" levels: 1 draws the deploy's probes, 2 also the fitting of a deployed gun's view limits.
enum
{
    DEBUG_DEPLOY = 1,
    DEBUG_FIT = 2,
};
const int kDebugFrames = 1000 / GAME_FRAME_MSEC;
const float kHitColour[4] = {0.0f, 1.0f, 0.0f, 1.0f};
const float kMissColour[4] = {1.0f, 0.0f, 0.0f, 1.0f};
const float kCrossHalf = 2.0f;

// Each probe, drawn for a second while "cg_debugMounting" is at its level:
// its line to where it stopped, a cross there and, for a swept box, the box;
// green where it hit, red where it did not.
void DrawProbe(const TraceResult &trace, const Vec3 &start, const Vec3 &mins, const Vec3 &maxs, const Vec3 &end,
               int debugLevel)
{
    const Dvar *debug = bgdvar.cg_debugMounting;
    if (!debug || debug->current.integer < debugLevel)
        return;
    // The colour goes by the fraction alone, so a probe blocked at its start is drawn green
    // although Hit rejects it.
    const float *colour = trace.fraction < 1.0f ? kHitColour : kMissColour;
    const Vec3 stop = Vec3Add(start, Vec3Scale(Vec3Sub(end, start), trace.fraction));
    G_DebugLineWithDuration(start, stop, colour, 0, kDebugFrames);
    for (int axis = 0; axis < 3; ++axis)
    {
        Vec3 a = stop, b = stop;
        a[axis] -= kCrossHalf;
        b[axis] += kCrossHalf;
        G_DebugLineWithDuration(a, b, colour, 0, kDebugFrames);
    }
    if (mins.x != maxs.x || mins.y != maxs.y || mins.z != maxs.z)
        G_DebugBox(stop, mins, maxs, 0.0f, colour, 0, kDebugFrames);
}

void Trace(TraceResult *trace, const Vec3 &start, const Vec3 &mins, const Vec3 &maxs, const Vec3 &end, int pass,
           int mask, int debugLevel = DEBUG_DEPLOY)
{
    G_TraceCapsule(trace, start, mins, maxs, end, pass, mask);
    DrawProbe(*trace, start, mins, maxs, end, debugLevel);
}

float Horizontal(const Vec3 &a, const Vec3 &b)
{
    return sqrtf((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// Where the deployed gun stands: the edge in front of the mount point, the
// forward offset from the obstacle's thickness, the floor found there.
Vec3 DeployPosition(GameEntity *player, const Vec3 &mount, const Vec3 &d)
{
    const int pass = player->s.number;
    // The probe line runs this far to each side of the mount point. A player 20 units away gives a
    // reach of 33 and a line of 66.
    const float reach = Horizontal(player->currentOrigin, mount) + kReachExtra;
    Vec3 back = Vec3Mad(mount, -reach, d);
    Vec3 front = Vec3Mad(mount, reach, d);
    const Vec3 thinMins = {-0.1f, -0.1f, 0.0f};
    const Vec3 thinMaxs = {0.1f, 0.1f, 24.0f};

    TraceResult trace;
    Trace(&trace, back, kZero, kZero, front, pass, kEdgeLineMask);
    const bool lineEdge = Hit(trace);
    int capsuleMask = 0;
    if (!lineEdge)
    {
        // Lowered by 12, the 24 high capsule spans from 12 below to 12 above the mount point and
        // can catch edges the thin line passes over or under.
        back.z -= kProbeHalf;
        front.z -= kProbeHalf;
        for (int mask : {1, 64})
        {
            Trace(&trace, back, thinMins, thinMaxs, front, pass, mask);
            if (Hit(trace))
            {
                // The mask that hit is kept because the trace from the far side must look for the
                // same kind of obstacle.
                capsuleMask = mask;
                break;
            }
        }
    }

    Vec3 edge;
    float offset = kEdgeForward;
    if (!lineEdge && !capsuleMask)
    {
        // Without an edge the gun goes 4 units past the mount point, and the full 8 are still
        // added if a floor is found.
        edge = Vec3Mad(mount, kNoEdgeOffset, d);
    }
    else
    {
        edge = Vec3Mad(back, trace.fraction * Vec3Distance(front, back), d);
        edge.z = mount.z;
        TraceResult backTrace;
        Vec3 backStart = front;
        if (lineEdge)
        {
            Trace(&backTrace, front, kZero, kZero, back, pass, kEdgeLineMask);
            if (!Hit(backTrace))
            {
                // The far end may lie inside the obstacle, which Hit rejects, so the trace is
                // tried again from 8 units farther out.
                backStart = Vec3Mad(mount, reach + kEdgeForward, d);
                Trace(&backTrace, backStart, kZero, kZero, back, pass, kEdgeLineMask);
            }
        }
        else
        {
            Trace(&backTrace, front, thinMins, thinMaxs, back, pass, capsuleMask);
        }
        if (Hit(backTrace))
        {
            // The fraction runs from the far end, so it is turned round to measure from back: 0.25
            // of a 66 unit line puts the far face 49.5 units from back.
            const Vec3 far = Vec3Mad(back, (1.0f - backTrace.fraction) * Vec3Distance(backStart, back), d);
            const float thickness = Horizontal(edge, far);
            // An obstacle 8 or more thick keeps the full offset. At 4.5 it is 8 * (1 - 3.5 / 7) =
            // 4, and at 1 or less it is 0, so the gun is not pushed beyond a thin wall.
            if (thickness < kEdgeForward)
                offset = kEdgeForward * (1.0f - fminf(1.0f, (kEdgeForward - thickness) / 7.0f));
        }
    }
    edge.z = mount.z;

    // The floor under the edge, from 12 above to 12 below it.
    Vec3 top = {edge.x, edge.y, edge.z + kProbeHalf};
    const Vec3 bottom = {edge.x, edge.y, edge.z - kProbeHalf};
    bool found = false;
    float height = edge.z;
    if (lineEdge)
    {
        // The line probe alone starts 30 above the edge instead of 12; top is lowered again
        // afterwards because the wider probes use it too.
        top.z += kEdgeProbeRaise;
        Trace(&trace, top, kZero, kZero, bottom, pass, kEdgeLineMask);
        if (Hit(trace))
        {
            found = true;
            height = top.z + (bottom.z - top.z) * trace.fraction;
        }
        top.z -= kEdgeProbeRaise;
    }
    if (!found)
    {
        Trace(&trace, top, Vec3{-4, -4, 0}, Vec3{4, 4, 8}, bottom, pass, 65);
        if (Hit(trace))
        {
            found = true;
            height = top.z + (bottom.z - top.z) * trace.fraction;
        }
    }
    // Only a floor found by the line or the small box allows the forward offset. The wide box
    // below supplies a height but leaves the gun at the edge.
    Vec3 pos = found ? Vec3Mad(edge, offset, d) : edge;
    if (!found)
    {
        Trace(&trace, top, Vec3{-12, -12, 0}, Vec3{12, 12, 24}, bottom, pass, 65);
        if (Hit(trace))
            height = top.z + (bottom.z - top.z) * trace.fraction;
    }
    // A gun more than 33 above the player's origin is lowered by the excess, but by 7 at most: 36
    // becomes 33, while 45 becomes 38.
    const float excess = height - player->currentOrigin.z;
    if (excess > kMaxRise)
        height -= fminf(excess - kMaxRise, kMaxLower);
    pos.z = height;
    return pos;
}

// The end's yaw limit shortened to what the player can stand behind: by a
// blocked sweep to its standing point, then by thirds while no ground lies
// there.
float FitEnd(GameEntity *player, GameEntity *turret, float end, const Vec3 &start, float r, const Vec3 &mins,
             const Vec3 &maxs, int mask)
{
    const int pass = player->s.number;
    auto standing = [&](float e)
    {
        // The player stands opposite to where the gun points, hence the 180 degrees; an e of 0 is
        // straight behind the turret at distance r.
        const float b = (e + turret->currentAngles.y + 180.0f) * COM_DEG2RAD;
        return Vec3{turret->currentOrigin.x + cosf(b) * r, turret->currentOrigin.y + sinf(b) * r, start.z};
    };
    TraceResult trace;
    Trace(&trace, start, mins, maxs, standing(end), pass, mask, DEBUG_FIT);
    // The yaw limit shrinks in proportion to the sweep: a limit of 45 blocked halfway becomes
    // 22.5.
    if (trace.fraction < 1.0f)
        end *= trace.fraction;
    // The sign is opposite to the limit's, so adding the step moves either end towards 0. From 45
    // the limits tried are 45, 30 and 15, then it is 0.
    const float step = -end / 3.0f;
    const float height = player->currentOrigin.z;
    for (int guard = 0; end != 0.0f && guard < 4; ++guard)
    {
        const Vec3 p = standing(end);
        // Looks for ground from 4 above to 4 below the player's present height, so a ledge or drop
        // at the standing point does not count.
        Trace(&trace, Vec3{p.x, p.y, height + 4.0f}, Vec3{-0.25f, -0.25f, 0.0f}, Vec3{0.25f, 0.25f, 8.0f},
              Vec3{p.x, p.y, height - 4.0f}, pass, mask, DEBUG_FIT);
        if (trace.fraction < 1.0f)
            break;
        const float next = end + step;
        // A step that lands on 0 or crosses it through rounding ends at exactly 0, which stops the
        // loop.
        end = (next > 0.0f) != (end > 0.0f) || next == 0.0f ? 0.0f : next;
    }
    return end;
}
}   // namespace

void G_DeployMountableWeapon(GameEntity *player)
{
    GameClient *client = player->client;
    if (!client)
        return;
    PlayerState &ps = client->ps;
    const WeaponDef *weapDef = BG_GetWeaponDef(ps.weapon);
    if ((ps.eFlags & EF_TURRET_ACTIVE) || client->lastStand || ps.groundEntityNum == ENTITYNUM_NONE ||
        ps.velocity[2] < 0.0f || !weapDef->mountableWeapon)
        return;
    const Vec3 mount = {ps.mountPos[0], ps.mountPos[1], ps.mountPos[2]};
    const float yaw = ps.mountYaw * COM_DEG2RAD;
    const Vec3 d = {cosf(yaw), sinf(yaw), 0.0f};
    const Vec3 pos = DeployPosition(player, mount, d);

    // The height of the gun above the player's origin picks both weapon and stance: above 32
    // standing, above 15 crouched, otherwise prone. A height of 20 gives the crouched one.
    const float h = pos.z - player->currentOrigin.z;
    const char *weaponInfo = h > 32.0f   ? weapDef->standMountedWeapdef
                             : h > 15.0f ? weapDef->crouchMountedWeapdef
                                         : weapDef->proneMountedWeapdef;
    // Left before G_Spawn, so a weapon with no mounted form for this height leaves no entity
    // behind.
    if (!weaponInfo || !weaponInfo[0])
        return;
    GameEntity *turret = G_Spawn();
    Scr_ReplaceString(kInst, scr_const.deployed_turret, &turret->classname);
    turret->currentOrigin = pos;
    turret->currentAngles = Vec3{0.0f, ps.mountYaw, 0.0f};
    if (weapDef->mountedModel)
        G_SetModel(turret, weapDef->mountedModel->name);
    G_SpawnTurret(turret, weaponInfo);
    // Written after G_SpawnTurret because the turret record is reached through the entity it sets
    // up. A standing height leaves the stance as the spawn set it.
    if (h <= 32.0f)
        turret->turret->stance = h > 15.0f ? 1 : 2;
    for (int i = 0; i < 3; ++i)
        turret->s.lerp.apos.trBase[i] = turret->currentAngles[i];
    G_TurretUse(turret, player, player);
}

void G_FitDeployedTurretArcs(GameEntity *player, GameEntity *turret)
{
    TurretInfo *info = turret->turret;
    PlayerState &ps = player->client->ps;
    // The standing points lie on a circle 24 units wider than the player's present distance from
    // the gun.
    const float r = Horizontal(turret->currentOrigin, player->currentOrigin) + 24.0f;
    Vec3 u = Vec3Sub(player->currentOrigin, turret->currentOrigin);
    u.z = 0.0f;
    Vec3Normalize(u);
    Vec3 start = Vec3Mad(turret->currentOrigin, r, u);
    start.z = player->currentOrigin.z + 4.0f;
    // The box is 5 units wider on each side than the player, which leaves some room beside him at
    // the limits.
    const Vec3 mins = {player->mins.x - 5.0f, player->mins.y - 5.0f, player->mins.z};
    const Vec3 maxs = {player->maxs.x + 5.0f, player->maxs.y + 5.0f, player->maxs.z};
    const int mask = player->clipmask & ~(0x4000 | 0x8000 | 0x2000000);
    const float right = FitEnd(player, turret, info->arcMin[1], start, r, mins, maxs, mask);
    const float left = FitEnd(player, turret, info->arcMax[1], start, r, mins, maxs, mask);
    // When neither end was shortened the player's view limits are left as they are.
    if (right == info->arcMin[1] && left == info->arcMax[1])
        return;
    // The clamp is a centre and a half width. With right at -30 and left at 45 the range becomes
    // 37.5 and the base moves by 7.5. The turret's own arcs are not changed.
    ps.viewAngleClampRange[1] = AngleNormalize180((left - right) * 0.5f);
    ps.viewAngleClampBase[1] += (left + right) * 0.5f;
}
