// Actor grenade throws: the start point, the friends' check, the bounce
// correction of a clear aim, the named solvers, the arc check and the throw
// checks that the script methods and the grenade reactions run.
#include "ai/ai_grenade.h"

#include <math.h>
#include <string.h>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "game/game.h"
#include "game/g_sentient.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const float kG = AI_GRENADE_GRAVITY;
const float kAimMiss = 0.1f;           // horizontal miss allowed at the aim, per axis
const float kNearAimSq = 16.0f;        // an arc stopped within 4 units of the aim counts
const float kNearAimFloorSq = 900.0f;  // within 30 on a surface facing up (normal z above 0.5)
const float kFloorNormalZ = 0.5f;
const float kBounceIncidence = 0.9397f;
const float kFriendDanger = 1.1f;
const char kMethodError[] =
    "checkGrenadeThrow: method must be 'min energy', 'min time', or 'max time' - value passed in was %s";

float Length2D(const Vec3 &v)
{
    return sqrtf(v.x * v.x + v.y * v.y);
}

// A uniform draw in [-1, 1) of the game's shared generator.
float RandomSigned()
{
    return (float)G_RandomDraw() / 16384.0f - 1.0f;
}

int EntityNumber(const Actor *actor)
{
    return actor->ent ? actor->ent->s.number : ENTITYNUM_NONE;
}

int EnemyTeamOf(const Actor *actor)
{
    return actor->sentient ? Actor_GetEnemyTeam(actor->sentient->team) : 0;
}

// The velocity that reaches d (from the start) in time t under the fall.
Vec3 VelocityForTime(const Vec3 &d, float t)
{
    return Vec3{d.x / t, d.y / t, d.z / t + kG * t * 0.5f};
}

// The position of the flight at time t (double: the arc check compares
// landing points to a tenth of a unit over long throws).
Vec3 FlightAt(const Vec3 &start, const Vec3 &v, double t)
{
    return Vec3{(float)(start.x + v.x * t), (float)(start.y + v.y * t),
                (float)(start.z + v.z * t - 0.5 * kG * t * t)};
}

// The box swept along a segment of duration dt: its top covers the sag of
// the parabola below the chord.
void SegmentBox(double dt, Vec3 *mins, Vec3 *maxs)
{
    *mins = Vec3{-1, -1, -1};
    *maxs = Vec3{1, 1, (float)(1.0 + kG * dt * dt / 8.0)};
}

bool SegmentClear(const Actor *actor, const Vec3 &from, const Vec3 &to, double dt)
{
    Vec3 mins, maxs;
    SegmentBox(dt, &mins, &maxs);
    int hitNum = 0;
    SV_SightTraceHitNum(from, to, mins, maxs, &hitNum, EntityNumber(actor), AI_GRENADE_ARC_MASK);
    return hitNum == 0;
}

bool IsEnemyEntity(const Actor *actor, int entnum)
{
    if (entnum < 0 || entnum >= MAX_GENTITIES)
        return false;
    const Sentient *sentient = g_entities[entnum].sentient;
    const int enemyTeam = EnemyTeamOf(actor);
    return sentient && enemyTeam && sentient->team == enemyTeam;
}

// Step 6 of the throw check: the named method's solver; -1 for no such name.
int SolveByName(Actor *actor, const char *method, const Vec3 &start, const Vec3 &aim, Vec3 *velocity)
{
    if (!strcmp(method, "min energy"))
        return Actor_SolveGrenadeThrowMinEnergy(actor, start, aim, velocity);
    if (!strcmp(method, "min time"))
        return Actor_SolveGrenadeThrowFixedSpeed(actor, start, aim, false, velocity);
    if (!strcmp(method, "max time"))
        return Actor_SolveGrenadeThrowFixedSpeed(actor, start, aim, true, velocity);
    if (!strcmp(method, "infinite energy"))
        return Actor_SolveGrenadeThrowInfiniteEnergy(actor, start, aim, velocity);
    return -1;
}
}   // namespace

Vec3 Actor_GetGrenadeThrowStart(const Actor *actor, const Vec3 &base, const Vec3 &offset)
{
    Axis3 axis;
    AnglesToAxis(actor->ent->currentAngles, axis);
    Vec3 start = Vec3Mad(base, offset.x, axis[0]);
    start = Vec3Mad(start, offset.y, axis[1]);
    return Vec3Mad(start, offset.z, axis[2]);
}

bool Actor_GrenadeTargetClearOfFriends(const Actor *actor, int weapon, const Vec3 &target)
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    const float r = kFriendDanger * (float)def->explosionRadius;
    const int enemyTeam = EnemyTeamOf(actor);
    const int mask = enemyTeam ? ~(1 << enemyTeam) : SENTIENT_ALL_TEAMS;
    for (Sentient *s = Sentient_FirstSentient(mask); s; s = Sentient_NextSentient(s, mask))
    {
        if (s->ent && Vec3DistanceSq(s->ent->currentOrigin, target) <= r * r)
            return false;
    }
    return true;
}

Vec3 Actor_GetGrenadeBounceAim(int weapon, const Vec3 &aim, const Vec3 &start)
{
    TraceResult trace;
    G_MissileTrace(&trace, Vec3{aim.x, aim.y, aim.z + 1}, Vec3{aim.x, aim.y, aim.z - 1}, ENTITYNUM_NONE,
                   AI_GRENADE_AIM_MASK);
    int surface = trace.fraction < 1.0f ? (trace.surfaceFlags >> 20) & 0x1f : 0;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // The map's surface flags can name a type past the weapon's tables; such
    // a surface rolls the grenade on as the default one.
    if (surface >= (int)(sizeof(def->parallelBounce) / sizeof(def->parallelBounce[0])))
        surface = 0;
    const float p = def->parallelBounce[surface];
    const float q = def->perpendicularBounce[surface];
    const float f = p + (q - p) * kBounceIncidence;
    return Vec3Mad(start, 1.0f - f, Vec3Sub(aim, start));
}

bool Actor_SolveGrenadeThrowFixedSpeed(Actor *actor, const Vec3 &start, const Vec3 &aim, bool latest,
                                       Vec3 *velocity)
{
    const Vec3 d = Vec3Sub(aim, start);
    const float lenSq = Vec3LengthSq(d);
    if (lenSq < 1.0f)
        return false;
    const double k = AI_GRENADE_MAX_SPEED_SQ - (double)kG * d.z;
    const double disc = k * k - (double)kG * kG * lenSq;
    if (disc < 0)
        return false;
    const double root = sqrt(disc);
    const double t = sqrt(2.0 * (latest ? k + root : k - root)) / kG;
    if (!(t > 0))
        return false;
    *velocity = VelocityForTime(d, (float)t);
    return Actor_CheckGrenadeArc(actor, start, *velocity, aim);
}

bool Actor_SolveGrenadeThrowInfiniteEnergy(Actor *actor, const Vec3 &start, const Vec3 &aim, Vec3 *velocity)
{
    const Vec3 d = Vec3Sub(aim, start);
    const float len = sqrtf(Vec3LengthSq(d));
    // A throw to its own start has no flight time to divide by.
    if (!(len > 0))
        return false;
    const float t = sqrtf(2.0f * len / kG);
    *velocity = VelocityForTime(d, t);
    return Actor_CheckGrenadeArc(actor, start, *velocity, aim);
}

bool Actor_SolveGrenadeThrowMinEnergy(Actor *actor, const Vec3 &start, const Vec3 &aim, Vec3 *velocity)
{
    // The slowest throw has speed² = g x (dz + |d|).
    const Vec3 d = Vec3Sub(aim, start);
    if ((d.z + sqrtf(Vec3LengthSq(d))) * kG > AI_GRENADE_MAX_SPEED_SQ)
        return false;
    return Actor_SolveGrenadeThrowInfiniteEnergy(actor, start, aim, velocity);
}

bool Actor_CheckGrenadeArc(Actor *actor, const Vec3 &start, const Vec3 &v, const Vec3 &aim)
{
    // b: the time to the apex; c: half the time from the apex (or the start)
    // down to the aim's height.
    const double g = kG;
    const double drop = (double)start.z - aim.z;
    double b, c;
    if (v.z > 0)
    {
        b = v.z / g;
        const double e = 2.0 * drop / g + b * b;
        if (!(e > 0))
            return false;
        c = sqrt(e) / 2.0;
    }
    else
    {
        b = 0;
        const double e = 2.0 * g * drop + (double)v.z * v.z;
        if (!(e > 0))
            return false;
        c = (sqrt(e) + v.z) / g / 2.0;
    }
    const double total = b + 2.0 * c;
    // Written so that a velocity that is not a number refuses.
    if (!(fabs(v.x * total + start.x - aim.x) <= kAimMiss) || !(fabs(v.y * total + start.y - aim.y) <= kAimMiss))
        return false;
    Vec3 from = start;
    if (b > 0)
    {
        const Vec3 quarter = FlightAt(start, v, b / 2);
        const Vec3 apex = FlightAt(start, v, b);
        if (!SegmentClear(actor, start, quarter, b / 2) || !SegmentClear(actor, quarter, apex, b / 2))
            return false;
        from = apex;
    }
    const Vec3 last = FlightAt(start, v, b + c);
    if (!SegmentClear(actor, from, last, c))
        return false;

    Vec3 mins, maxs;
    SegmentBox(c, &mins, &maxs);
    TraceResult trace;
    G_TraceCapsule(&trace, last, mins, maxs, aim, EntityNumber(actor), AI_GRENADE_ARC_MASK);
    if (trace.fraction >= 1.0f)
        return true;
    const int hit = CM_TraceGetHitEntityNum(&trace);
    if (hit == ENTITYNUM_WORLD)
    {
        const Vec3 point = Vec3Lerp(last, aim, trace.fraction);
        const float distSq = Vec3DistanceSq(point, aim);
        return distSq < kNearAimSq || (distSq < kNearAimFloorSq && trace.normal.z > kFloorNormalZ);
    }
    return IsEnemyEntity(actor, hit);
}

bool Actor_CheckGrenadeThrow(Actor *actor, const Vec3 &base, const Vec3 &handOffset, const Vec3 &target,
                             const char *method, float scatter, bool allowWhileReacting, Vec3 *start,
                             Vec3 *velocity)
{
    if (!allowWhileReacting && EntHandle_GetEnt(&actor->grenade))
        return false;
    if (!Actor_GrenadeTargetClearOfFriends(actor, actor->grenadeweapon, target))
        return false;
    Vec3 aim = target;
    if (scatter != 0)
    {
        aim.x = target.x + scatter * RandomSigned();
        aim.y = target.y + scatter * RandomSigned();
    }
    *start = Actor_GetGrenadeThrowStart(actor, base, handOffset);
    TraceResult trace;
    G_MissileTrace(&trace, *start, aim, ENTITYNUM_NONE, AI_GRENADE_AIM_MASK);
    Vec3 hint;
    if (trace.fraction >= 1.0f)
    {
        aim = Actor_GetGrenadeBounceAim(actor->grenadeweapon, aim, *start);
    }
    else if (Actor_GetGrenadeHintCount() > 0 && Actor_FindGrenadeHint(*start, target, &hint))
    {
        const float ux = 15.0f * RandomSigned();
        const float uy = 15.0f * RandomSigned();
        const float uz = 15.0f * RandomSigned();
        aim = Vec3{hint.x + ux, hint.y + uy, hint.z + uz};
    }
    if (Vec3Compare(aim, *start))
        return false;
    const int solved = SolveByName(actor, method, *start, aim, velocity);
    if (solved < 0)
    {
        Scr_Errorf(kInst, false, kMethodError, method);
        return false;
    }
    return solved != 0;
}

bool Actor_CheckGrenadeThrowAtEnemy(Actor *actor, const Vec3 &base, const Vec3 &handOffset, ScrStringId method,
                                    float scatter, Vec3 *start, Vec3 *velocity)
{
    Sentient *enemy = Actor_GetEnemySentient(actor);
    if (!enemy || !enemy->ent || EntHandle_GetEnt(&actor->grenade))
        return false;
    Vec3 lead;
    Sentient_GetVelocity(enemy, &lead);
    actor->throwTarget = Vec3Add(enemy->ent->currentOrigin, lead);
    actor->throwFromHand = 1;
    Scr_ReplaceString(kInst, method, &actor->throwMethod);
    return Actor_CheckGrenadeThrow(actor, base, handOffset, actor->throwTarget, Scr_StringFromId(method, kInst),
                                   scatter, false, start, velocity);
}

bool Actor_GrenadeLaunchElevations(float dist, float dz, float speed, float *low, float *high)
{
    // tan θ = (s² ∓ sqrt(s⁴ - g (g x² + 2 dz s²))) / (g x)
    const double g = kG, x = dist, s2 = (double)speed * speed;
    if (!(x > 0) || !(s2 > 0))
        return false;
    const double disc = s2 * s2 - g * (g * x * x + 2.0 * dz * s2);
    if (disc < 0)
        return false;
    const double root = sqrt(disc);
    *low = (float)atan((s2 - root) / (g * x));
    *high = (float)atan((s2 + root) / (g * x));
    return true;
}

bool Actor_SolveGrenadeLaunch(Actor *actor, const Vec3 &base, const Vec3 *offset, const Vec3 &target, float speed,
                              Vec3 *start, Vec3 *velocity)
{
    *start = offset ? Actor_GetGrenadeThrowStart(actor, base, *offset) : base;
    const Vec3 d = Vec3Sub(target, *start);
    const float dist = Length2D(d);
    if (!(dist > 0))
        return false;
    float angles[2];
    if (!Actor_GrenadeLaunchElevations(dist, d.z, speed, &angles[0], &angles[1]))
        return false;
    // The flatter arc first: it is in the air for less time.
    for (int i = 0; i < 2; ++i)
    {
        if (i == 1 && angles[1] == angles[0])
            break;
        const float horizontal = cosf(angles[i]) * speed / dist;
        *velocity = Vec3{d.x * horizontal, d.y * horizontal, sinf(angles[i]) * speed};
        if (Actor_CheckGrenadeArc(actor, *start, *velocity, target))
            return true;
    }
    return false;
}
