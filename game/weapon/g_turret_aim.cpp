// Turret aim: where a point or a sentient can be aimed from the flash, the
// rates that converge the gun on a new target, tracking within those rates,
// the firing state, the converging offset that walks the aim in from beside
// a new target, and the automatic turret's choice of target.
#include "game/weapon/g_turret.h"

#include <math.h>
#include <stdint.h>

#include "core/com_math.h"
#include "game/g_local.h"
#include "game/g_sentient.h"
#include "game/g_trace.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
const float kConvergeNear = 33.0f;   // units beside the target when the convergence ends
const float kConvergeWalk = 30.0f;   // units the aim walks in over the convergence
// The aim starts 63 units beside the target and closes to 33. When the time is up it goes straight
// to the target instead of covering the rest.
const float kConvergeStart = kConvergeNear + kConvergeWalk;
const float kStateSettleDegrees = 5.0f;
const float kDefaultTurnRate = 200.0f;   // degrees per second without the weapon's turn speeds
// At 0.05 seconds a step this is 18 degrees of pitch per call.
const float kMountingPitchRate = 360.0f;
const float kFeetRaise = 2.0f;
const float kMinSmokeVisibility = 0.2f;

// Both ends are inclusive. As arcMin is never above 0 and arcMax never below it, the rest angle 0
// is always inside.
bool InArc(const TurretInfo *turret, int axis, float angle)
{
    return angle >= turret->arcMin[axis] && angle <= turret->arcMax[axis];
}

// The gun angles from the flash to the point, relative to the turret.
void AnglesToPoint(const GameEntity *ent, const Vec3 &flash, const Vec3 &point, float *angles)
{
    Vec3 dir = Vec3Sub(point, flash);
    Vec3 world;
    Vec3ToAngles(dir, world);
    // Normalizing keeps the arc tests right across the wrap: a world yaw of 170 on a turret at
    // -170 differs by 340, which becomes -20.
    angles[0] = AngleNormalize180(world.x - ent->currentAngles.x);
    angles[1] = AngleNormalize180(world.y - ent->currentAngles.y);
}

bool FlashPosition(GameEntity *ent, Vec3 *flash)
{
    return G_DObjGetWorldTagPos(ent, scr_const.tag_flash, flash) != 0;
}

Vec3 Centre(const GameEntity *ent)
{
    return Vec3Scale(Vec3Add(ent->absmin, ent->absmax), 0.5f);
}

// Whether the target lies within the cone that the friendly player in slot
// 0 covers as seen from the muzzle.
bool InFriendlyPlayerCone(const GameEntity *ent, const Vec3 &muzzle, const GameEntity *target)
{
    const GameEntity *player = &g_entities[0];
    // The cone exists only for a player in use, with a client and a sentient, on the turret's own
    // team; otherwise no target is excluded.
    if (!player->inUse || !player->client || !player->sentient || player->sentient->team != ent->turret->team)
        return false;
    const Vec3 centre = Centre(player);
    Vec3 toPlayer = Vec3Sub(centre, muzzle);
    const float d = Vec3Normalize(toPlayer);
    // With the player at the muzzle there is no direction to measure from, so every target counts
    // as covered. This also keeps the division by d below from a zero.
    if (d < 0.00001f)
        return true;
    Vec3 toTarget = Vec3Sub(Centre(target), muzzle);
    Vec3Normalize(toTarget);
    const float heights = (player->maxs.z - player->mins.z) + (target->maxs.z - target->mins.z);
    const float scale = turretDvars.turretPlayerAvoidScale ? turretDvars.turretPlayerAvoidScale->current.value : 1.0f;
    // The cone widens as the player nears the gun. With both heights at 72 and a scale of 1, a
    // player 72 units away gives atan(1), 45 degrees to each side; at 720 units it is about 5.7.
    // Only the angle counts, so a target nearer than the player is excluded as well.
    const float halfAngle = atanf(heights * 0.5f / d * scale);
    // Rounding can push the dot product of two unit vectors just past 1, where acosf gives NaN and
    // the comparison would come out false.
    const float dot = fminf(fmaxf(Vec3Dot(toPlayer, toTarget), -1.0f), 1.0f);
    return acosf(dot) <= halfAngle;
}

// Makes the entity the current target, restarting the convergence when it
// is a new one.
void TakeTarget(GameEntity *ent, GameEntity *target)
{
    TurretInfo *turret = ent->turret;
    // Aiming again at the same entity must not touch acquireTime, or the convergence would restart
    // with each think and never finish.
    if (EntHandle_GetEnt(&turret->currentTarget) == target)
        return;
    EntHandle_SetEnt(&turret->currentTarget, target);
    turret->flags &= ~(uint32_t)TURRET_CONVERGE_OFFSET_SET;
    turret->acquireTime = level.time;
}

int OpposingTeam(int team)
{
    if (team == SENTIENT_TEAM_AXIS)
        return SENTIENT_TEAM_ALLIES;
    if (team == SENTIENT_TEAM_ALLIES)
        return SENTIENT_TEAM_AXIS;
    // A turret of neither side looks for sentients of the free team.
    return SENTIENT_TEAM_FREE;
}

// The side the converging aim starts on: across the line from "tag_aim" to
// the target, towards where the gun points now.
Vec3 ConvergeSide(GameEntity *ent, const Vec3 &aimPoint)
{
    Vec3 tagAim = ent->currentOrigin;
    Vec3 forward;
    const int bone = SV_DObjGetBoneIndex(ent, scr_const.tag_aim);
    if (bone >= 0)
    {
        Matrix43 m;
        G_DObjGetWorldBoneMatrix(ent, bone, &m);
        tagAim = m.row[3];
        forward = m.row[0];
    }
    else
    {
        AngleVectors(ent->currentAngles, &forward, nullptr, nullptr);
    }
    // The line is flattened so that the side vector is horizontal whatever the height difference.
    Vec3 line = Vec3Sub(aimPoint, tagAim);
    line.z = 0.0f;
    Vec3Normalize(line);
    // This is the line turned 90 degrees to the left. For a line along (1, 0) it is (0, 1); a gun
    // pointing at yaw -30 has a negative dot product with it, so the side flips to (0, -1) and the
    // aim comes in from where the gun already is.
    Vec3 side = {-line.y, line.x, 0.0f};
    if (Vec3Dot(side, forward) < 0.0f)
        side = Vec3Negate(side);
    return side;
}
}   // namespace

void Turret_SetState(GameEntity *ent, int state)
{
    TurretInfo *turret = ent->turret;
    const bool wasIdle = turret->state == TURRET_STATE_IDLE;
    turret->state = state;
    // Scripts are notified only when the turret enters or leaves idle; going from converging to on
    // target is silent. The new state is stored first.
    if (wasIdle != (state == TURRET_STATE_IDLE))
        Scr_Notify(ent, scr_const.turretstatechange, 0);
}

// When the point lies outside the arcs the result is false, yet angles and flash are already
// filled in. Without a flash position the angles stay unwritten.
bool Turret_GetFlashForPoint(const Vec3 &point, GameEntity *turret, float *angles, Vec3 *flash)
{
    if (!FlashPosition(turret, flash))
        return false;
    AnglesToPoint(turret, *flash, point, angles);
    return InArc(turret->turret, 0, angles[0]) && InArc(turret->turret, 1, angles[1]);
}

bool Turret_GetFlashForSentient(GameEntity *turret, Sentient *sentient, Vec3 *flash, Vec3 *aimPoint, float *angles)
{
    if (!FlashPosition(turret, flash))
        return false;
    Vec3 eye;
    Sentient_GetEyePosition(sentient, &eye);
    float eyeAngles[2];
    AnglesToPoint(turret, *flash, eye, eyeAngles);
    // Yaw is decided by the eye alone. The feet matter only for pitch.
    if (!InArc(turret->turret, 1, eyeAngles[1]))
        return false;
    Vec3 feet = sentient->ent->currentOrigin;
    feet.z += kFeetRaise;
    float feetAngles[2];
    AnglesToPoint(turret, *flash, feet, feetAngles);
    // Until the turret is on target the feet are tried first, and from then on the eye, so the aim
    // rises once the convergence is over. The other point is the fallback when the first is
    // outside the pitch arc.
    const bool eyeFirst = turret->turret->state == TURRET_STATE_ON_TARGET;
    const Vec3 *points[2] = {eyeFirst ? &eye : &feet, eyeFirst ? &feet : &eye};
    const float *pointAngles[2] = {eyeFirst ? eyeAngles : feetAngles, eyeFirst ? feetAngles : eyeAngles};
    for (int i = 0; i < 2; ++i)
    {
        if (InArc(turret->turret, 0, pointAngles[i][0]))
        {
            *aimPoint = *points[i];
            angles[0] = pointAngles[i][0];
            angles[1] = pointAngles[i][1];
            return true;
        }
    }
    // Both beyond the same limit: out of reach; on either side of the arc: level.
    const bool eyeAbove = eyeAngles[0] < turret->turret->arcMin[0];
    // Up is negative pitch. With an arc of -20 to 20, an eye at -25 and feet at 30 lie on opposite
    // sides, so the gun aims at the body at flash height. An eye at -25 and feet at -22 are both
    // above, and the result is false.
    const bool feetAbove = feetAngles[0] < turret->turret->arcMin[0];
    if (eyeAbove == feetAbove)
        return false;
    *aimPoint = Vec3{eye.x, eye.y, flash->z};
    AnglesToPoint(turret, *flash, *aimPoint, angles);
    return true;
}

bool Turret_SightBlocked(const Vec3 &from, const Vec3 &to, int ignore1, int ignore2)
{
    int hit = 0;
    SV_SightTrace(&hit, from, to, ignore1, ignore2, TURRET_SIGHT_MASK);
    if (hit)
        return true;
    // Effects that hide the view are asked about only when the trace is clear; less than 0.2
    // visibility counts as blocked.
    return FX_GetBlockerVisibility(from, to) < kMinSmokeVisibility;
}

// A target taken at 1000 with a time of 2000 has 1500 ms left at level time 1500; the result turns
// negative once the time is over. The sum is made in 64 bits and clamped, so a very large
// convergence time cannot overflow.
int Turret_ConvergenceLeft(const TurretInfo *turret, int convergenceTime)
{
    const int64_t left = (int64_t)turret->acquireTime + convergenceTime - level.time;
    return left > INT32_MAX ? INT32_MAX : left < INT32_MIN ? INT32_MIN : (int)left;
}

void Turret_ConvergenceRates(GameEntity *ent, const float *wanted, float *rates)
{
    const TurretInfo *turret = ent->turret;
    const float *gun = Turret_GunAngles(ent);
    int dt = ent->nextthink - level.time;
    if (dt <= 0)
        dt = TURRET_THINK_MS;
    for (int axis = 0; axis < 2; ++axis)
    {
        // First the rate that closes the whole gap in one think, then scaled down to spread it
        // over the time left. A gap of 10 degrees with dt 50 gives 200 per second; with 500 ms
        // remaining that becomes 20, or 1 degree for this think. Gap and time shrink together, so
        // the gun arrives as the time ends.
        rates[axis] = fabsf(AngleNormalize180(gun[axis] - wanted[axis])) * 1000.0f / (float)dt;
        const int remaining = Turret_ConvergenceLeft(turret, turret->convergenceTime[axis]);
        if (remaining > 0 && dt < remaining)
            rates[axis] *= (float)dt / (float)remaining;
    }
}

// Moves pitch and yaw one step and returns true when both reached the wanted angles. It does not
// check the arcs, so wanted must already lie within them.
bool Turret_TrackAngles(GameEntity *ent, const float *wanted, bool useTurnSpeeds)
{
    TurretInfo *turret = ent->turret;
    float *gun = Turret_GunAngles(ent);
    float rates[2];
    if (useTurnSpeeds)
    {
        Turret_ConvergenceRates(ent, wanted, rates);
        const WeaponDef *weapDef = BG_GetWeaponDef(ent->s.weapon);
        // The weapon's limits override the convergence rate: a slow convergence is sped up to the
        // minimum and a fast one held to the maximum.
        rates[0] = fminf(fmaxf(rates[0], weapDef->minVertTurnSpeed), weapDef->maxVertTurnSpeed);
        rates[1] = fminf(fmaxf(rates[1], weapDef->minHorTurnSpeed), weapDef->maxHorTurnSpeed);
    }
    else
    {
        rates[0] = rates[1] = kDefaultTurnRate;
    }
    if ((turret->flags & TURRET_USER_PITCH_LIMITED) && (turret->flags & TURRET_USER_MOUNTING))
        rates[0] = kMountingPitchRate;
    bool arrived = true;
    for (int axis = 0; axis < 2; ++axis)
    {
        // The step assumes a 50 ms think, whatever the real gap between calls; the default 200
        // degrees per second gives 10.
        const float step = rates[axis] * 0.05f;
        float delta = AngleNormalize180(wanted[axis] - gun[axis]);
        if (delta > step)
        {
            delta = step;
            arrived = false;
        }
        else if (delta < -step)
        {
            delta = -step;
            arrived = false;
        }
        gun[axis] += delta;
    }
    if (turret->flags & TURRET_USER_PITCH_LIMITED)
    {
        const bool lower = (turret->flags & TURRET_USER_PITCH_LOWER) != 0;
        const bool past = lower ? gun[0] < turret->userPitchLimit : gun[0] > turret->userPitchLimit;
        // The third gun angle holds what exceeds the gunner's limit: with an upper limit of 10 and
        // the gun at 14 it is 4. Once the pitch is back within the limit the mounting flag goes,
        // and with it the fast pitch rate.
        if (past)
            gun[2] = gun[0] - turret->userPitchLimit;
        else
            turret->flags &= ~(uint32_t)TURRET_USER_MOUNTING;
    }
    return arrived;
}

// Advances idle to converging to on target. It stores the point even when firing is not allowed,
// since the target search and the suppression read it later.
void Turret_UpdateFireState(GameEntity *ent, const Vec3 &point, bool mayFire, const float *wanted)
{
    TurretInfo *turret = ent->turret;
    if (!mayFire)
    {
        Turret_SetState(ent, TURRET_STATE_IDLE);
    }
    else
    {
        const int since = level.time - turret->acquireTime;
        const float *gun = Turret_GunAngles(ent);
        // Idle ends after 250 ms on the target, or sooner if both axes are within 5 degrees of the
        // wanted angles.
        if (turret->state == TURRET_STATE_IDLE &&
            (since >= TURRET_STATE_SETTLE_MS || (fabsf(AngleNormalize180(gun[0] - wanted[0])) < kStateSettleDegrees &&
                                                 fabsf(AngleNormalize180(gun[1] - wanted[1])) < kStateSettleDegrees)))
            Turret_SetState(ent, TURRET_STATE_CONVERGING);
        // Not an else branch: a target held long enough can go from idle through converging to on
        // target in a single call.
        if (turret->state == TURRET_STATE_CONVERGING && since >= turret->convergenceTime[1])
            Turret_SetState(ent, TURRET_STATE_ON_TARGET);
    }
    turret->flags |= TURRET_HAS_TARGET;
    turret->targetPos = point;
}

void Turret_ReturnToRest(GameEntity *ent, bool manned)
{
    Turret_SetState(ent, TURRET_STATE_IDLE);
    const float rest[2] = {manned ? 0.0f : ent->turret->dropPitch, 0.0f};
    Turret_TrackAngles(ent, rest, false);
}

// Forgets the target without moving the gun; turning it back is the part of Turret_ReturnToRest.
void Turret_ClearTarget(GameEntity *ent)
{
    TurretInfo *turret = ent->turret;
    EntHandle_SetEnt(&turret->currentTarget, nullptr);
    turret->flags &= ~(uint32_t)(TURRET_CONVERGE_OFFSET_SET | TURRET_HAS_TARGET);
    Turret_SetState(ent, TURRET_STATE_IDLE);
}

// Only computes the angles and updates the firing state. The caller turns the gun with
// Turret_TrackAngles. On failure the firing state stays as it was and only TURRET_HAS_TARGET is
// cleared.
bool Turret_AimAtPoint(GameEntity *ent, const Vec3 &point, bool mayFire, float *angles)
{
    Vec3 flash;
    if (!Turret_GetFlashForPoint(point, ent, angles, &flash))
    {
        ent->turret->flags &= ~(uint32_t)TURRET_HAS_TARGET;
        return false;
    }
    Turret_UpdateFireState(ent, point, mayFire, angles);
    return true;
}

bool Turret_AimAtEntity(GameEntity *ent, GameEntity *target, bool mayFire)
{
    // Must come before the tracking, whose convergence rates are measured from the acquireTime set
    // here.
    TakeTarget(ent, target);
    float angles[2];
    if (!Turret_AimAtPoint(ent, target->currentOrigin, mayFire, angles))
        return false;
    Turret_TrackAngles(ent, angles, true);
    return true;
}

// Returns true as soon as the sentient itself can be aimed at, even if no point beside it can;
// angles then keep the direct aim. False means out of reach, though the sentient has still become
// the current target.
bool Turret_AimAtSentient(Sentient *sentient, GameEntity *ent, bool mayFire, int convergenceTime, float *angles)
{
    TurretInfo *turret = ent->turret;
    TakeTarget(ent, sentient->ent);
    Vec3 flash, aim;
    if (!Turret_GetFlashForSentient(ent, sentient, &flash, &aim, angles))
        return false;
    const int remaining = Turret_ConvergenceLeft(turret, convergenceTime);
    if (remaining <= 0)
    {
        Turret_UpdateFireState(ent, aim, mayFire, angles);
        return true;
    }
    if (!(turret->flags & TURRET_CONVERGE_OFFSET_SET))
    {
        turret->flags |= TURRET_CONVERGE_OFFSET_SET;
        const Vec3 side = ConvergeSide(ent, aim);
        Vec3 start = Vec3Mad(aim, kConvergeStart, side);
        // The start point is first tried at the height of the target's origin, then at the height
        // of the aim point.
        start.z = sentient->ent->currentOrigin.z;
        float startAngles[2];
        if (Turret_AimAtPoint(ent, start, mayFire, startAngles))
        {
            // Taken from start to aim and including any drop in height, so the aim walks in
            // diagonally from beside the feet.
            turret->missOffset = Vec3Sub(start, aim);
            Vec3Normalize(turret->missOffset);
        }
        else if (Turret_AimAtPoint(ent, start = Vec3Mad(aim, kConvergeStart, side), mayFire, startAngles))
        {
            turret->missOffset = side;
        }
        else
        {
            // A zero offset makes the later points of this convergence fall on the target itself,
            // so the walk has no effect.
            turret->missOffset = Vec3{0.0f, 0.0f, 0.0f};
            return true;
        }
        angles[0] = startAngles[0];
        angles[1] = startAngles[1];
        return true;
    }
    // With a convergence time of 2000 and 1500 left, f is 0.75 and the aim is 33 + 22.5 = 55.5
    // units beside the target.
    const float f = convergenceTime > 0 ? (float)remaining / (float)convergenceTime : 0.0f;
    const Vec3 point = Vec3Mad(aim, kConvergeNear + kConvergeWalk * f, turret->missOffset);
    float pointAngles[2];
    if (Turret_AimAtPoint(ent, point, mayFire, pointAngles))
    {
        angles[0] = pointAngles[0];
        angles[1] = pointAngles[1];
    }
    return true;
}

bool Turret_IsValidTarget(GameEntity *ent, GameEntity *target)
{
    const TurretInfo *turret = ent->turret;
    if (target->client && (target->client->ps.eFlags & EF_VEHICLE_ACTIVE))
        return false;
    if (Vec3DistanceSq(ent->currentOrigin, target->currentOrigin) >= turret->maxRangeSquared)
        return false;
    Vec3 flash, point;
    float angles[2];
    if (target->sentient)
    {
        Vec3 aim;
        if (!Turret_GetFlashForSentient(ent, target->sentient, &flash, &aim, angles))
            return false;
        // The arc test may have settled on the feet or a level point, but the sight test always
        // runs to the eye.
        Sentient_GetEyePosition(target->sentient, &point);
    }
    else
    {
        point = target->currentOrigin;
        if (!Turret_GetFlashForPoint(point, ent, angles, &flash))
            return false;
    }
    if (Turret_SightBlocked(flash, point, ent->s.number, target->s.number))
        return false;
    return !InFriendlyPlayerCone(ent, flash, target);
}

// Looks at no more than one new sentient per call and resumes after it next time, so a full search
// is spread over several thinks.
Sentient *Turret_FindTarget(GameEntity *ent)
{
    TurretInfo *turret = ent->turret;
    Sentient *best = nullptr;
    GameEntity *current = EntHandle_GetEnt(&turret->currentTarget);
    if ((turret->flags & TURRET_HAS_TARGET) && current && current->sentient)
    {
        // For the first 4000 ms the target is kept with no further test; afterwards it must pass
        // the range, arc and sight tests each time.
        if (level.time - turret->acquireTime < TURRET_TARGET_KEEP_MS)
            return current->sentient;
        if (!current->sentient->ignoreme && Turret_IsValidTarget(ent, current))
            best = current->sentient;
    }
    const int team = OpposingTeam(turret->team);
    int next = -1;
    for (int i = turret->targetSearchIndex + 1; i < SENTIENT_POOL_SIZE; ++i)
    {
        const Sentient &s = g_sentients[i];
        if (s.inUse && s.ent && s.team == team)
        {
            next = i;
            break;
        }
    }
    // Reaching the end stores -1, so the next call begins at the first sentient. With opposing
    // sentients at 3 and 7, successive searches look at 3, 7, none, then 3 again.
    turret->targetSearchIndex = next;
    if (next < 0)
        return best;
    Sentient *candidate = &g_sentients[next];
    if (candidate == best || candidate->ignoreme || !Turret_IsValidTarget(ent, candidate->ent))
        return best;
    // The candidate must be strictly nearer to replace a current target that is still valid; at
    // equal distance the current one stays.
    if (best && Vec3DistanceSq(ent->currentOrigin, candidate->ent->currentOrigin) >=
                    Vec3DistanceSq(ent->currentOrigin, best->ent->currentOrigin))
        return best;
    return candidate;
}
