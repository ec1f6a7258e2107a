// Bouncing and coming to rest: the reflection with the surface's bounce
// factors, the rest rule, the angles a grenade lands or rests at, and the
// players warned of a grenade lying near them.
#include "game/weapon/g_missile_local.h"

#include <math.h>

#include "game/g_fields.h"
#include "game/weapon/g_combat.h"
#include "server/server.h"

namespace
{
const float kRadToDeg = 57.2957795f;

// The moment of impact lies between the two frame times: with previousTime 1000, time 1050 and
// fraction 0.5 it is 1025, the cast dropping any part of a millisecond. The velocity is taken
// there and not at the end of the frame.
Vec3 VelocityAtHit(const Trajectory &pos, float fraction, int *hitTime)
{
    *hitTime = level.previousTime + (int)((float)(level.time - level.previousTime) * fraction);
    float v[3];
    BG_EvaluateTrajectoryDelta(&pos, *hitTime, v);
    return {v[0], v[1], v[2]};
}

float Dot(const Vec3 &a, const Vec3 &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float Wrap180(float a)
{
    return AngleNormalize180(a);
}

// The reflection and the rest rule shared by the flight and the prediction.
// Writes the scaled reflected velocity; true when the missile comes to rest.
bool Reflect(const WeaponDef *weapDef, bool bounceFlag, bool restingCandidate, const TraceResult &trace, const Vec3 &v,
             Vec3 *out)
{
    const Vec3 n = trace.normal;
    // Mirrors the velocity in the surface plane: v (100, 0, -100) on a floor with normal (0, 0, 1)
    // has d = -100 and leaves as (100, 0, 100).
    const float d = Dot(v, n);
    Vec3 r = {v.x - 2.0f * d * n.x, v.y - 2.0f * d * n.y, v.z - 2.0f * d * n.z};
    if (!bounceFlag)
    {
        *out = r;
        return false;
    }
    const float speed = Vec3Length(v);
    // A speed above zero keeps the division below defined, and d <= 0, moving into the surface,
    // keeps -d / speed between 0 and 1.
    if (speed > 0 && d <= 0)
    {
        // The map's surface flags can name a type past the weapon's tables;
        // such a surface bounces as the default one.
        int surf = MissileSurfaceType(trace);
        if (surf >= (int)(sizeof(weapDef->parallelBounce) / sizeof(weapDef->parallelBounce[0])))
            surf = 0;
        const float p = weapDef->parallelBounce[surf];
        const float q = weapDef->perpendicularBounce[surf];
        // Blends by the angle of impact: a grazing hit uses the parallel factor, a head-on one the
        // perpendicular. With p 0.8, q 0.2 and a 45 degree hit, f = 0.8 - 0.6 * 0.707, about 0.38.
        const float f = p + (q - p) * (-d / speed);
        r = {r.x * f, r.y * f, r.z * f};
    }
    *out = r;
    if (!restingCandidate)
        return false;
    if (weapDef->stickiness == STICK_ALL)
        return true;
    // A normal z above 0.7 means a slope of up to about 45 degrees. Ground-sticking weapons stop
    // there at any speed, others only once the scaled speed is below 20.
    return n.z > 0.7f && (weapDef->stickiness == STICK_GROUND || weapDef->stickiness == STICK_GROUND_KEEP_YAW ||
                          Vec3Length(r) < 20.0f);
}

bool IsRestingCandidate(const TraceResult &trace)
{
    const int hitNum = G_MissileHitEntityNum(trace);
    // Grenades never come to rest on one another.
    return !(hitNum < ENTITYNUM_WORLD && g_entities[hitNum].s.eType == ET_MISSILE);
}

// Lays the missile along the surface but keeps its heading: the forward vector loses its part
// along the normal, which gives pitch and yaw, and the roll then tilts the up vector toward the
// normal.
void GroundAngles(const GameEntity *ent, const Vec3 &n, Vec3 *angles)
{
    Vec3 f;
    AngleVectors(ent->currentAngles, &f, nullptr, nullptr);
    const float fn = Dot(f, n);
    const Vec3 proj = {f.x - fn * n.x, f.y - fn * n.y, f.z - fn * n.z};
    Vec3ToAngles(proj, *angles);
    Vec3 right, up;
    AngleVectors(*angles, nullptr, &right, &up);
    angles->z = atan2f(Dot(n, right), Dot(n, up)) * kRadToDeg;
}

void GroundAnglesKeepYaw(const GameEntity *ent, const Vec3 &n, Vec3 *angles)
{
    *angles = ent->currentAngles;
    angles->x = PitchForYawOnNormal(n, angles->y);
    // The roll must be zero before AngleVectors, since the new roll is measured from the unrolled
    // right and up vectors.
    angles->z = 0;
    Vec3 right, up;
    AngleVectors(*angles, nullptr, &right, &up);
    angles->z = atan2f(Dot(n, right), Dot(n, up)) * kRadToDeg;
}

// The angles of a grenade landing (rest mode) or bouncing off the surface.
void LandAngles(GameEntity *ent, Vec3 *angles, const TraceResult &trace, bool restMode, int hitTime)
{
    Trajectory &apos = ent->s.lerp.apos;
    BG_EvaluateTrajectory(&apos, hitTime, &angles->x);
    const Vec3 n = trace.normal;
    if (n.z > 0.1f)
    {
        const float slope = PitchForYawOnNormal(n, angles->y);
        const float delta = Wrap180(slope - angles->x);
        const float d = fabsf(delta);
        if (!restMode)
        {
            apos.trTime = hitTime;
            apos.trBase[0] = angles->x;
            apos.trBase[1] = angles->y;
            apos.trBase[2] = angles->z;
            // A draw of 0.5 leaves the spin as it was, 0.85 + 0.15 = 1. The spin also reverses if
            // the pitch was within 80 degrees of the slope.
            const float factor = 0.85f + 0.3f * MissileRandomUnit();
            apos.trDelta[0] *= factor;
            if (d < 80.0f)
                apos.trDelta[0] = -apos.trDelta[0];
        }
        angles->x = Wrap180(angles->x);
        // A bounce 45 or more degrees off the slope does not snap to it: below 80 it moves a
        // quarter of the way, so pitch 0 on slope 60 becomes 15; from 80 on the pitch stays.
        if (!restMode && d >= 45.0f)
        {
            if (d < 80.0f)
                angles->x += delta * 0.25f;
            angles->x = AngleNormalize360(angles->x);
            return;
        }
        float pitch = slope;
        if (fabsf(angles->x) > 90.0f)
            pitch += 180.0f;   // a grenade lying upside down stays so
        angles->x = AngleNormalize360(pitch);
        return;
    }
    if (!restMode)
    {
        const int extra = (G_RandomDraw() * 128 >> 15) - 63;
        apos.trDelta[0] = AngleNormalize360(apos.trDelta[0] + (float)extra);
    }
}

void WarnPlayers(GameEntity *grenade)
{
    const WeaponDef *weapDef = MissileWeapon(grenade);
    const float r2 = weapDef->explosionRadius * weapDef->explosionRadius;
    for (int i = 0; i < MAX_GAME_CLIENTS; ++i)
    {
        GameEntity *player = &g_entities[i];
        if (!player->inUse || !player->client)
            continue;
        if (G_EntityDistanceSquared(player, &grenade->currentOrigin.x) >= r2)
            continue;
        Scr_AddString(SCRIPTINSTANCE_SERVER, weapDef->internalName);
        GameEntity *parent = EntHandle_GetEnt(&grenade->parent);
        // The notify below announces three arguments, so a thrower who is gone still needs his
        // place filled.
        if (parent)
            Scr_AddEntity(parent);
        else
            Scr_AddUndefined(SCRIPTINSTANCE_SERVER);
        Scr_AddEntity(grenade);
        Scr_Notify(player, scr_const.grenade_danger, 3);
    }
}
}   // namespace

// Turns a hit into either rest or a new leg of flight. Returns true when the missile rests, or
// when a bounce outside water changes the velocity by more than 100, so true alone does not mean
// that it stopped.
bool G_BounceMissile(GameEntity *ent, const TraceResult &trace)
{
    const WeaponDef *weapDef = MissileWeapon(ent);
    MissileState *m = G_MissileState(ent);
    Trajectory &pos = ent->s.lerp.pos;
    const bool inWater = (SV_PointContents(ent->currentOrigin, CONTENTS_WATER_ONLY) & CONTENTS_WATER_ONLY) != 0;
    int hitTime;
    const Vec3 v = VelocityAtHit(pos, trace.fraction, &hitTime);
    const Vec3 n = trace.normal;
    const bool candidate = IsRestingCandidate(trace);
    const int hitNum = G_MissileHitEntityNum(trace);
    // Done before the rest rule is decided, so a missile that bounces on has a ground entity too,
    // until G_RunMissile clears it in free flight.
    if (candidate && (weapDef->stickiness == STICK_ALL || n.z > 0.7f))
    {
        ent->s.groundEntityNum = hitNum;
        if (hitNum < MAX_GENTITIES)
            g_entities[hitNum].flags |= FL_SUPPORTS_LINKTO;
    }
    const bool bounceFlag = (ent->s.lerp.eFlags & MISSILE_EF_BOUNCE) != 0;
    Vec3 r;
    const bool rests = Reflect(weapDef, bounceFlag, candidate, trace, v, &r);
    pos.trDelta[0] = r.x;
    pos.trDelta[1] = r.y;
    pos.trDelta[2] = r.z;
    if (rests)
    {
        G_SetOrigin(ent, &ent->currentOrigin.x);
        Vec3 angles;
        if (weapDef->stickiness == STICK_GROUND_KEEP_YAW)
            GroundAnglesKeepYaw(ent, n, &angles);
        else if (weapDef->stickiness == STICK_GROUND)
            GroundAngles(ent, n, &angles);
        else
            LandAngles(ent, &angles, trace, true, hitTime);
        G_SetAngle(ent, &angles.x);
        // G_RunMissile later probes against this normal for the support, and G_ExplodeMissile uses
        // it to find the surface a sticking missile is on.
        m->restNormal = n;
        if (!weapDef->timedDetonation)
            ent->nextthink = 0;
        WarnPlayers(ent);
        return true;
    }
    ent->currentOrigin.x += 0.1f * n.x;
    ent->currentOrigin.y += 0.1f * n.y;
    // Only a downward push is kept: a ceiling normal of -1 lowers the missile by 0.1, a floor
    // normal adds nothing to its height.
    ent->currentOrigin.z += fminf(0.1f * n.z, 0.0f);
    pos.trBase[0] = ent->currentOrigin.x;
    pos.trBase[1] = ent->currentOrigin.y;
    pos.trBase[2] = ent->currentOrigin.z;
    pos.trTime = level.time;
    Vec3 angles;
    LandAngles(ent, &angles, trace, false, hitTime);
    Trajectory &apos = ent->s.lerp.apos;
    apos.trBase[0] = angles.x;
    apos.trBase[1] = angles.y;
    apos.trBase[2] = angles.z;
    apos.trTime = level.time;
    if (hitNum < ENTITYNUM_WORLD && (g_entities[hitNum].contents & CONTENTS_BODIES))
    {
        m->predictLand = {0, 0, 0};
        Actor_GrenadeBounced(ent);
    }
    const Vec3 dv = {r.x - v.x, r.y - v.y, r.z - v.z};
    return !inWater && Vec3Length(dv) > 100.0f;
}

// Applies the reflection of the real flight to the trajectory passed in. False means the path ends
// here, stationary at end; true means a new leg starts at restartTime. The velocity is read at
// hitTime before any field of pos is overwritten.
bool G_PredictBounce(GameEntity *ent, Trajectory *pos, const TraceResult &trace, const Vec3 &end, int hitTime,
                     int restartTime)
{
    const WeaponDef *weapDef = MissileWeapon(ent);
    float vv[3];
    BG_EvaluateTrajectoryDelta(pos, hitTime, vv);
    const Vec3 v = {vv[0], vv[1], vv[2]};
    Vec3 r;
    const bool rests = Reflect(weapDef, true, IsRestingCandidate(trace), trace, v, &r);
    const Vec3 n = trace.normal;
    if (rests)
    {
        pos->trType = TR_STATIONARY;
        pos->trTime = restartTime;
        pos->trBase[0] = end.x;
        pos->trBase[1] = end.y;
        pos->trBase[2] = end.z;
        pos->trDelta[0] = pos->trDelta[1] = pos->trDelta[2] = 0;
        return false;
    }
    pos->trBase[0] = end.x + 0.1f * n.x;
    pos->trBase[1] = end.y + 0.1f * n.y;
    pos->trBase[2] = end.z + fminf(0.1f * n.z, 0.0f);
    pos->trTime = restartTime;
    pos->trDelta[0] = r.x;
    pos->trDelta[1] = r.y;
    pos->trDelta[2] = r.z;
    return true;
}
