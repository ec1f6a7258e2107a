// Path checks around cover: whether leaving cover toward a point keeps to the
// path, whether a moving actor is heading into cover, and the corner notify
// that tells the animation script to round the cover's edge.
#include "ai/ai_cover.h"

#include <math.h>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_team_move_local.h"
#include "game/game.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
// A floor, not the radius itself: Actor_CheckCoverExitPosWithPath widens it when the wanted
// position is farther off.
const float kExitMinRadiusSq = 16384.0f;   // 128 units
const float kCornerScanRange = 500.0f;
const float kCornerTraceHeight = 18.0f;

float Dot2(float ax, float ay, float bx, float by) { return ax * bx + ay * by; }

float DistSq2(const Vec3 &a, const Vec3 &b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// A zero-size trace, raised at both ends by the same height and skipping the actor's own entity. A
// trace that starts in solid counts as blocked whatever its fraction.
bool TraceClear(Actor *actor, const Vec3 &from, const Vec3 &to)
{
    const Vec3 start = {from.x, from.y, from.z + kCornerTraceHeight};
    const Vec3 end = {to.x, to.y, to.z + kCornerTraceHeight};
    const Vec3 zero = {0.0f, 0.0f, 0.0f};
    TraceIgnoreParams ignore;
    SV_InitTraceIgnore(&ignore, actor->ent->s.number);
    TraceResult trace{};
    SV_Trace(&trace, start, zero, zero, end, &ignore, actor->physics.clipMask, 0, nullptr, 0);
    return trace.fraction >= 1.0f && !trace.startsolid;
}

void NotifyCorner(Actor *actor, const Vec3 &from, const Vec3 &to)
{
    float dx = to.x - from.x, dy = to.y - from.y;
    const float len = sqrtf(dx * dx + dy * dy);
    // Two points with the same x and y send a zero vector instead of dividing by zero.
    if (len > 0.0f)
    {
        dx /= len;
        dy /= len;
    }
    const int inst = SCRIPTINSTANCE_SERVER;
    // The direction has to be pushed before the notify, which takes it as its one argument.
    Scr_AddVector(inst, dx, dy, 0.0f);
    Scr_NotifyEntity(inst, actor->ent->s.number, 0, scr_const.corner_approach, 1);
}
}   // namespace

// Points are stored goal first, so the walk runs from high indices to low. It fails when both
// points looked at lie behind the wanted direction, or when the first does and is also outside the
// radius.
bool Actor_CheckCoverExitPosWithPath(Actor *actor, const Vec3 &position)
{
    const ActorPath &path = actor->path;
    if (path.pointCount <= 0 || !actor->ent)
        return false;
    const Vec3 &origin = actor->ent->currentOrigin;
    const float rSq = fmaxf(kExitMinRadiusSq, DistSq2(origin, position));
    const float wantX = position.x - origin.x, wantY = position.y - origin.y;
    const int count = path.pointCount > (int)ACTOR_PATH_POINTS ? (int)ACTOR_PATH_POINTS : path.pointCount;
    // At most two points are tested, none past the lookahead: 6 points with lookahead 0 test 4 and
    // 3, with lookahead 4 only 4, with lookahead 5 none, which passes.
    const int lowest = path.lookaheadIndex > count - 3 ? path.lookaheadIndex : count - 3;
    int away = 0;
    bool first = true;
    for (int i = count - 2; i >= lowest && i >= 0; --i)
    {
        const Vec3 &p = path.points[i].position;
        if (Dot2(p.x - origin.x, p.y - origin.y, wantX, wantY) < 0.0f && ++away == 2)
            return false;
        if (DistSq2(p, origin) > rSq)
            return !first || away == 0;
        first = false;
    }
    return true;
}

bool Actor_IsHeadingToCover(Actor *actor)
{
    if (actor->requestarrivalnotify)
        return false;
    const ActorPath &path = actor->path;
    if (path.pointCount <= 0)
        return false;
    // With a lookahead above index 0 the claimed node isn't consulted, so true doesn't prove there
    // is one.
    if (path.lookaheadIndex > 0)
        return true;
    const PathNode *node = actor->sentient ? actor->sentient->node : nullptr;
    // The path must end exactly on the node; the floats are compared without tolerance.
    return node && ((1 << node->type) & AI_COVER_NODE_TYPE_MASK) && path.pathgoalpos.x == node->origin.x &&
           path.pathgoalpos.y == node->origin.y && path.pathgoalpos.z == node->origin.z;
}

void Actor_CheckCornerApproach(Actor *actor)
{
    const PathNode *node = actor->sentient ? actor->sentient->node : nullptr;
    const ActorPath &path = actor->path;
    if (!node || !actor->ent)
        return;
    // From the corner the actor is on toward the goal end of the path.
    Vec3 start;
    int next;
    if (path.pointCount > 0)
    {
        const int count = path.pointCount > (int)ACTOR_PATH_POINTS ? (int)ACTOR_PATH_POINTS : path.pointCount;
        start = path.points[count - 1].position;
        next = count - 2;
    }
    else
    {
        start = node->origin;
        next = -1;
    }
    if (next < 0)
        return;
    Vec3 previous = start;
    for (int i = next; i >= 0; --i)
    {
        const Vec3 &corner = path.points[i].position;
        // The range is measured from the start, not along the path, and never stops the first
        // corner.
        if (i != next && DistSq2(corner, start) > kCornerScanRange * kCornerScanRange)
            return;
        // Corners behind the node's facing are not traced, yet still become the previous point.
        const bool inFront =
            Dot2(node->forward[0], node->forward[1], corner.x - start.x, corner.y - start.y) >= 0.0f;
        if (inFront && !TraceClear(actor, start, corner))
        {
            // With 4 points, if point 2 is clear and point 1 blocked, the direction sent runs from
            // 2 to 1. A blocked first corner ends the scan silently.
            if (i != next)
                NotifyCorner(actor, previous, corner);
            return;
        }
        previous = corner;
    }
}

// A moving actor that heads for cover looks for the corner it will round.
void Actor_CheckArrival(Actor *actor)
{
    if (Actor_IsHeadingToCover(actor))
        Actor_CheckCornerApproach(actor);
}
