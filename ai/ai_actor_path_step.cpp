// The step probe: whether an actor's hull can walk from one point to
// another, stepping up ledges of the step height, passing actors that walk
// their own paths, and failing on steep ground, players and walls; and the
// lookahead's use of it.
#include "ai/ai_actor_path_local.h"

#include "ai/ai_actor_local.h"
#include "game/g_local.h"
#include "server/server.h"

namespace
{
const Vec3 HULL_MINS = {-15.0f, -15.0f, 0.0f};
const Vec3 HULL_MAXS = {15.0f, 15.0f, 72.0f};
const Vec3 DODGE_MINS = {-15.0f, -15.0f, 18.0f};
const float PROBE_DROP = 72.0f;
const float PROBE_MIN_ADVANCE = 15.0f;
const float PROBE_HEIGHT_RANGE = 72.0f;
const float WALKABLE_NORMAL_Z = 0.7f;
const int PROBE_MAX_STEPS = 64;   // each step up gains 15 units or fails; a cap against bad geometry
const int DODGE_CONTENTS = 0x2820011;

void Trace(TraceResult *tr, const Vec3 &from, const Vec3 &to, int ignoreEntity, int mask)
{
    TraceIgnoreParams ignore;
    SV_InitTraceIgnore(&ignore, ignoreEntity);
    SV_Trace(tr, from, HULL_MINS, HULL_MAXS, to, &ignore, mask, 0, nullptr, 0);
}

Vec3 Lerp(const Vec3 &a, const Vec3 &b, float t)
{
    return Vec3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// Traces down from p; false when the hull rests on ground too steep to
// stand on. ground receives the height reached.
bool GroundBelow(const Vec3 &p, int ignoreEntity, int mask, float *ground)
{
    TraceResult tr;
    const Vec3 down = {p.x, p.y, p.z - PROBE_DROP};
    Trace(&tr, p, down, ignoreEntity, mask);
    if (tr.fraction == 0.0f && tr.normal.z < WALKABLE_NORMAL_Z)
        return false;
    *ground = p.z - PROBE_DROP * tr.fraction;
    return true;
}

// What a hit on an entity means: 1 pass it, 0 fail, -1 not a sentient.
int PassSentient(int hitNum, int ignoreEntity)
{
    if (hitNum < 0 || hitNum >= ENTITYNUM_WORLD)
        return -1;
    const GameEntity *hit = &g_entities[hitNum];
    if (!hit->sentient)
        return -1;
    if (hit->client || !hit->actor)
        return 0;
    const Actor *actor = hit->actor;
    if (actor->animMode == AI_ANIM_CODE && actor->movemode != AI_MOVE_STOP)
        return 1;
    const Actor *queuedBehind = ignoreEntity >= 0 && ignoreEntity < ENTITYNUM_WORLD ? g_entities[ignoreEntity].actor
                                                                                     : nullptr;
    return queuedBehind && actor->blockedBy == queuedBehind ? 1 : 0;
}
} // namespace

bool Path_CanStepTo(const Vec3 &from, const Vec3 &to, Vec3 *endPos, int ignoreEntity, int contentsMask,
                    float stepHeight, bool allowStartSolid)
{
    int mask = contentsMask;
    int ignore = ignoreEntity;
    Vec3 at = from;
    for (int steps = 0; steps < PROBE_MAX_STEPS; ++steps)
    {
        TraceResult tr;
        const Vec3 target = {to.x, to.y, at.z};
        Trace(&tr, at, target, ignore, mask);
        if (tr.startsolid && !allowStartSolid)
            return false;
        if (tr.fraction >= 1.0f && !tr.startsolid)
        {
            float ground = 0.0f;
            if (!GroundBelow(target, ignoreEntity, mask, &ground))
                return false;
            const float height = ground + stepHeight;
            if (fabsf(height - to.z) > PROBE_HEIGHT_RANGE)
                return false;
            if (endPos)
                *endPos = Vec3{to.x, to.y, height};
            return true;
        }
        const Vec3 reached = Lerp(at, target, tr.fraction);
        const int hitNum = tr.hitType == CM_TRACE_HIT_ENTITY ? (int)tr.hitId : -1;
        const int pass = PassSentient(hitNum, ignoreEntity);
        if (pass == 0)
            return false;
        if (pass == 1)
        {
            // Actors walking their paths make way: trace on through them.
            mask &= ~ACTOR_CONTENTS;
            ignore = hitNum;
            continue;
        }
        if (Dist2D(reached, at) < PROBE_MIN_ADVANCE)
            return false;
        float ground = 0.0f;
        if (!GroundBelow(reached, ignore, mask, &ground))
            return false;
        at = Vec3{reached.x, reached.y, ground + stepHeight};
    }
    return false;
}

bool Path_CanStepToLookahead(const ActorPath *path, const Vec3 &from, const Vec3 &to)
{
    int mask = PATH_STEP_CONTENTS;
    if (path->dodgePointCount != 0 && path->dodgeEntity != ACTOR_NONE_ENTNUM && path->dodgeEntity >= 0 &&
        path->dodgeEntity < ENTITYNUM_WORLD)
    {
        if (g_entities[path->dodgeEntity].actor)
        {
            if (SV_SightTraceToEntity(from, to, DODGE_MINS, HULL_MAXS, path->dodgeEntity, ACTOR_CONTENTS))
                return false;
        }
        else
            mask = DODGE_CONTENTS;
    }
    return Path_CanStepTo(from, to, nullptr, ACTOR_NONE_ENTNUM, mask, PATH_STEP_HEIGHT, true);
}
