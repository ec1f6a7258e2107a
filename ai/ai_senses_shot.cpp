// Clear shots and the body-box sight test, and the eye points that turrets
// and aiming decide.
#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_senses.h"
#include "game/game.h"
#include "game/g_sentient.h"
#include "game/g_taglink.h"
#include "server/server.h"

namespace
{
// Multiplies a squared distance, so it is itself a square: 0.828 * 0.828. An eye 1000 units away
// is tested against the fog limit as if it stood 828 away.
const float kBodyBoxFogScale = 0.685584f;   // the body box counts as nearer than its origin for the fog
const float kBodyHalfWidth = 15.0f;
const float kBodyHeight = 72.0f;
// Fractions of the body box, most telling first: the centre line, then the
// top corners, then the bottom ones.
const float kBodySamples[11][3] = {{0.5f, 0.5f, 0.8f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.2f}, {0, 0, 1},
                                   {0, 1, 1},          {1, 1, 1},          {1, 0, 1},          {1, 0, 0},
                                   {1, 1, 0},          {0, 1, 0},          {0, 0, 0}};

float DistSq(const Vec3 &a, const Vec3 &b)
{
    const Vec3 d = Vec3Sub(a, b);
    return d.x * d.x + d.y * d.y + d.z * d.z;
}
}   // namespace

bool Actor_IsShotClear(const Vec3 &muzzle, const Vec3 &target, Actor *actor)
{
    if (DistSq(muzzle, target) > G_FogSightLimitSq())
        return false;
    TraceResult tr;
    TraceIgnoreParams ignore;
    SV_InitTraceIgnore(&ignore, actor->ent ? actor->ent->s.number : ENTITYNUM_NONE);
    const Vec3 zero = {0.0f, 0.0f, 0.0f};
    SV_Trace(&tr, muzzle, zero, zero, target, &ignore, AI_SHOT_MASK, 0, nullptr, 0);
    if (tr.fraction == 1.0f)
        return true;
    // A hit on anything but an entity becomes ENTITYNUM_NONE. The range check that follows must
    // come before g_entities is indexed, and it makes the world block the shot.
    const int hit = tr.hitType == CM_TRACE_HIT_ENTITY ? (int)tr.hitId : (int)ENTITYNUM_NONE;
    if (hit < 0 || hit >= ENTITYNUM_WORLD)
        return false;
    const GameEntity *ent = &g_entities[hit];
    // Tested before the teams, so the enemy counts as a clear shot even when its entity has no
    // sentient.
    if (ent == Actor_GetEnemyEntity(actor))
        return true;
    // Someone else in the way is acceptable only as a sentient of another team; a teammate or a
    // plain object blocks the shot.
    return ent->sentient && actor->sentient && ent->sentient->team != actor->sentient->team;
}

bool Actor_CanShootEnemy(Actor *actor)
{
    GameEntity *enemy = Actor_GetEnemyEntity(actor);
    if (!enemy)
        return false;
    Vec3 target;
    Actor_GetEnemyEyePos(actor, &target);
    Vec3 flash;
    if (!Actor_GetFlashTag(actor, &flash, nullptr))
        return false;
    return Actor_IsShotClear(flash, target, actor);
}

bool Actor_PointSeesBodyBox(const Vec3 &eye, const Vec3 &origin, int passEnt1, int passEnt2)
{
    if (DistSq(eye, origin) * kBodyBoxFogScale > G_FogSightLimitSq())
        return false;
    // Carries a nonzero result, meaning this sample is blocked, into the next sample's trace.
    int hint = 0;
    for (const float *s : kBodySamples)
    {
        // The box is aligned to the world axes, whatever way the body faces. Fractions 0, 0.5 and
        // 1 give -15, 0 and +15 sideways, so the first sample lies 57.6 above the origin.
        const Vec3 p = {origin.x - kBodyHalfWidth + 2.0f * kBodyHalfWidth * s[0],
                        origin.y - kBodyHalfWidth + 2.0f * kBodyHalfWidth * s[1], origin.z + kBodyHeight * s[2]};
        hint = CM_PointSightTrace(hint, p, eye, AI_BODY_BOX_MASK, nullptr, 0);
        if (hint)
            continue;
        // Entities are walked only once the world trace is clear; the first sample that passes
        // both ends the search.
        const PointSightWalk walk = {p, eye, {passEnt1, passEnt2}, AI_BODY_BOX_MASK, 0};
        if (!SV_SightTraceEntitiesInSectors(&walk, 1, p, eye))
            return true;
    }
    return false;
}
