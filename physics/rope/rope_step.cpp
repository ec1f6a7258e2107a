// Stepping the ropes: culling, Verlet integration under gravity and wind,
// collision with the world, pushes by the player and entities, relaxation
// of links, anchors and contact planes, settling and sleep; and the kicks
// of explosions and bullets.
#include "physics/rope/rope_local.h"

#include <math.h>
#include <stdlib.h>

#include "clientgame/clientgame.h"
#include "collision/collision.h"
#include "core/core.h"
#include "renderer/renderer.h"

namespace
{
// Advances the live ropes that are awake and not culled by one fixed step when the time moves on,
// and kicks those that explosions or bullets reach. A point's velocity is its pos less its prev,
// so whatever moves one of the two also changes its speed. A step integrates, refreshes the
// bounds, tests for sleep, gathers contact planes and pushes, then relaxes links, anchors and
// planes together. The planes in rope_glob and the geometry in rope_worldVisitor are scratch space
// for one rope at a time, so ropes must be stepped one after another.
constexpr float ROPE_GRAVITY = 800.0f;
constexpr float ROPE_CULL_DISTANCE_SQ = 64000000.0f;   // 8000 units
constexpr float ROPE_BEHIND_PLANE = -100.0f;
constexpr float ROPE_SETTLED_MOVE_SQ = 0.0625f;   // 0.25 units
constexpr int ROPE_RELAX_PASSES = 6;
constexpr float ROPE_BULLET_RADIUS = 5.0f;

// The world around the rope being stepped; one query per rope and step.
colgeom_visitor_inlined_t<200> rope_worldVisitor;

// A Verlet kick: the point keeps its velocity and gains delta.
void Kick(RopePoint *p, const Vec3 &delta)
{
    // With pos 10, prev 9 and delta 2, pos becomes 13 and prev 10, so the speed per step rises
    // from 1 to 3. The point moves at once, so a second kick in the same step carries it on again.
    Vec3 old = p->pos;
    p->pos = Vec3Add(Vec3Sub(Vec3Scale(p->pos, 2.0f), p->prev), delta);
    p->prev = old;
}

float SegmentDistanceSq(const Vec3 &point, const Vec3 &a, const Vec3 &b)
{
    Vec3 ab = Vec3Sub(b, a);
    float lengthSq = Vec3LengthSq(ab);
    // A segment of no length takes t = 0 and measures to a, which avoids a division by zero.
    float t = lengthSq > 0.0f ? Vec3Dot(Vec3Sub(point, a), ab) / lengthSq : 0.0f;
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    return Vec3DistanceSq(point, Vec3Mad(a, t, ab));
}

// Both ends far behind one plane of the view.
bool BehindView(const Vec3 &first, const Vec3 &last)
{
    const RFrustumPlane *planes = nullptr;
    int count = R_GetRopeFrustumPlanes(&planes);
    // Both ends must be behind the same plane: ends outside two different planes may still have
    // rope in view between them. With no planes nothing is culled here.
    for (int i = 0; i < count; ++i)
        if (Vec3Dot(planes[i].normal, first) + planes[i].dist < ROPE_BEHIND_PLANE &&
            Vec3Dot(planes[i].normal, last) + planes[i].dist < ROPE_BEHIND_PLANE)
            return true;
    return false;
}

void Integrate(int index, float dt)
{
    Rope *rope = &rope_glob.ropes[index];
    const Vec3 &wind = CG_GetRopeView()->wind[index % CG_ROPE_WIND_VECTORS];
    // The random factors, 0 to 1 in steps of 0.01, are drawn once per rope and step, so all points
    // of the rope feel the same gust.
    float fx = (float)(rand() % 101) * 0.01f;
    float fy = (float)(rand() % 101) * 0.01f;
    float dt2 = dt * dt;
    Vec3 accel = {dt2 * rope->forceScale * fx * wind.x, dt2 * rope->forceScale * fy * wind.y, dt2 * -ROPE_GRAVITY};
    for (int i = 0; i < rope->pointCount; ++i)
    {
        RopePoint &p = rope->points[i];
        // The share of speed lost in this step. The flag comes from the last CollideWorld run, as
        // this step's run is still to come. With pos 10 and prev 9, 0.8 moves the point to 10.2
        // and 0.01 to 10.99, before acceleration.
        float k = (p.flags & ROPE_POINT_TOUCHED) ? 0.8f : 0.01f;
        Vec3 old = p.pos;
        p.pos = Vec3Add(Vec3Sub(Vec3Scale(p.pos, 2.0f - k), Vec3Scale(p.prev, 1.0f - k)), accel);
        p.prev = old;
    }
}

// Places an anchored point at the frame's origin plus the offset turned by
// its axis; the point does not move on its own there.
void HoldAt(Rope *rope, RopePoint *p, const Axis3 &axis, const Vec3 &origin, const Vec3 &offset)
{
    p->pos = Vec3Add(origin, MatrixTransformVector(offset, axis));
    p->prev = p->pos;
    // Restarting the count here keeps a rope held by an entity from building up the settled steps
    // that sleep needs, so it goes on following its holder. A world anchor does not come through
    // here and lets its rope sleep.
    rope->settledCount = 0;
}

// Two different points make a link; the same point twice makes an anchor, whose kind says what
// holds it. Constraints that name points past the rope's end are skipped.
void SolveConstraint(Rope *rope, const RopeConstraint &c)
{
    if (c.pointA >= rope->pointCount || c.pointB >= rope->pointCount)
        return;
    RopePoint *a = &rope->points[c.pointA];
    if (c.pointA != c.pointB)
    {
        RopePoint *b = &rope->points[c.pointB];
        Vec3 d = Vec3Sub(b->pos, a->pos);
        float length = sqrtf(Vec3LengthSq(d));   // the relaxation's innermost loop: no call
        if (!(length > 0.0f))
            return;   // no direction to restore the length along
        Vec3 u = Vec3Scale(d, 1.0f / length);
        // Restores the rest length in one go and keeps the midpoint. With rest length 10, a at 0
        // and b at 14, h is 12, so a goes to 2 and b to 12. As prev stays, the correction also
        // becomes speed.
        float h = (rope->segmentLength + length) * 0.5f;
        Vec3 oldA = a->pos;
        a->pos = Vec3Mad(b->pos, -h, u);
        b->pos = Vec3Mad(oldA, h, u);
        return;
    }
    switch (c.kind)
    {
    case ROPE_ANCHOR_WORLD:
        a->pos = c.point;
        a->prev = c.point;
        break;
    case ROPE_ANCHOR_DYNENT:
    {
        const DynEntPose *pose = DynEnt_GetPose((DynEntId)c.id);
        if (!pose)
            break;
        Axis3 axis;
        UnitQuatToAxis(pose->rotation, axis);
        HoldAt(rope, a, axis, pose->origin, c.point);
        break;
    }
    case ROPE_ANCHOR_ENTITY:
    {
        const centity *ent = CG_GetEntity(0, c.id);
        if (!ent)
            break;
        Axis3 axis;
        Vec3 origin;
        // A tag holds the point relative to that part of the model; tag zero uses the entity's own
        // origin and angles.
        if (c.tag)
        {
            if (!CG_GetDObjTagMatrix(Com_GetClientDObj(0, c.id), 0, (uint16_t)c.tag, c.id, &axis, &origin))
                break;   // the point keeps its last place this pass
        }
        else
        {
            AnglesToAxis(ent->angles, axis);
            origin = ent->origin;
        }
        HoldAt(rope, a, axis, origin, c.point);
        break;
    }
    default:
        break;
    }
}

void SolveCollisionPlane(Rope *rope, const RopeCollisionPlane &plane)
{
    RopePoint &p = rope->points[plane.pointIndex];
    float depth = Vec3Dot(plane.normal, Vec3Sub(p.pos, plane.point));
    if (depth <= 0.0f)
        p.pos = Vec3Mad(p.pos, -depth, plane.normal);
    // A prev left behind the surface would read as speed out of it in the next step and make the
    // point bounce.
    float prevDepth = Vec3Dot(plane.normal, Vec3Sub(p.prev, plane.point));
    if (prevDepth < 0.0f)
        p.prev = Vec3Mad(p.prev, -prevDepth, plane.normal);
}

// Planes come after links and anchors, so within a pass the contacts have the last word. Changing
// direction between passes carries corrections along the rope from both ends.
void SolveConstraints(int index, bool backward)
{
    Rope *rope = &rope_glob.ropes[index];
    int count = rope->constraintCount;
    for (int i = 0; i < count; ++i)
        SolveConstraint(rope, rope->constraints[backward ? count - 1 - i : i]);
    int planes = rope_glob.planeCount;
    for (int i = 0; i < planes; ++i)
        SolveCollisionPlane(rope, rope_glob.planes[backward ? planes - 1 - i : i]);
}

// The first hit of the segment against the listed world, or false.
bool TraceWorld(const Vec3 &start, const Vec3 &end, TraceResult *trace)
{
    CM_ClearTraceResult(trace);
    int hitIndex = -1;
    CM_RayTraceBrushList(trace, start, end, rope_worldVisitor.entries, rope_worldVisitor.count, &hitIndex);
    return trace->fraction < 1.0f;
}

// Finds the points that ran into the world and records one plane for each. It leaves pos alone:
// SolveCollisionPlane moves it during the relaxation, which follows.
void CollideWorld(int index)
{
    Rope *rope = &rope_glob.ropes[index];
    const Vec3 grow = {50, 50, 50};
    CM_EmptyInlineVisitor(&rope_worldVisitor, &rope_worldVisitor.count);
    CM_VisitBoxGeometry(Vec3Sub(rope->mins, grow), Vec3Add(rope->maxs, grow), ROPE_WORLD_CONTENTS, &rope_worldVisitor);
    // Once the plane list is full, the remaining points keep their flag and free position from
    // before.
    for (int i = 0; i < rope->pointCount && rope_glob.planeCount < ROPE_MAX_PLANES; ++i)
    {
        RopePoint &p = rope->points[i];
        p.flags &= ~ROPE_POINT_TOUCHED;
        // Measured from the last clear position, not from prev, so that movement caused by the
        // previous step's relaxation is tested too.
        Vec3 move = Vec3Sub(p.pos, p.free);
        if (Vec3LengthSq(move) < 0.001f * 0.001f)
            continue;   // the free position stays the last one known clear
        TraceResult trace;
        if (!TraceWorld(p.free, p.pos, &trace))
        {
            p.free = p.pos;
            continue;
        }
        Vec3 normal = trace.normal;
        if (Vec3LengthSq(normal) < 0.5f)
            continue;   // a start inside the world gives no surface to keep to
        // Stop short of the surface, then slide the rest of the motion along it.
        Vec3 hit = Vec3Mad(p.free, trace.fraction * 0.99f, move);
        Vec3 rest = Vec3Sub(p.pos, hit);
        // Removes the part along the normal: with normal (0, 0, 1), a rest of (3, 0, -2) becomes
        // (3, 0, 0).
        rest = Vec3Mad(rest, -Vec3Dot(rest, normal), normal);
        Vec3 slideEnd = Vec3Add(hit, rest);
        TraceResult slide;
        if (TraceWorld(hit, slideEnd, &slide))
            slideEnd = Vec3Mad(hit, slide.fraction * 0.99f, rest);
        Vec3 lifted = Vec3Mad(slideEnd, 0.01f, normal);
        TraceResult lift;
        // The next trace should start a little off the surface, unless something blocks even that
        // small lift.
        p.free = TraceWorld(slideEnd, lifted, &lift) ? slideEnd : lifted;
        RopeCollisionPlane &plane = rope_glob.planes[rope_glob.planeCount++];
        plane.point = lifted;
        plane.normal = normal;
        plane.pointIndex = i;
        p.flags |= ROPE_POINT_TOUCHED;
    }
}

void PushAwayFrom(Rope *rope, const Vec3 &from)
{
    for (int i = 0; i < rope->pointCount; ++i)
    {
        RopePoint &p = rope->points[i];
        if (!(p.pos.z > from.z + 10.0f && p.pos.z < from.z + 60.0f))
            continue;
        float dx = p.pos.x - from.x, dy = p.pos.y - from.y;
        float r = sqrtf(dx * dx + dy * dy);
        if (!(r < 20.0f) || r <= 0.0f)
            continue;
        // Multiplied by dx and dy, this gives a kick of 5 * (1 - r / 20) units: 2.5 at a distance
        // of 10, fading to nothing at 20. A point exactly on the axis has no direction and was
        // skipped above.
        float push = (1.0f - 0.05f * r) * 5.0f / r;
        Kick(&p, Vec3{dx * push, dy * push, 0.0f});
    }
}

void PushByEntities(int index)
{
    Rope *rope = &rope_glob.ropes[index];
    const CgRopeView *view = CG_GetRopeView();
    if (view->hasLocalPlayer)
        PushAwayFrom(rope, view->localPlayerPosition);
    int list[ROPE_ENTITY_QUERY_MAX];
    CgEntityQuery query = {&rope->mins.x, &rope->maxs.x, ROPE_ENTITY_CONTENTS, list, ROPE_ENTITY_QUERY_MAX, 0};
    int count = CG_QueryEntityTree(0, &query);
    // The count is also held to the list's size, so a larger total from the query cannot read past
    // the array.
    for (int i = 0; i < count && i < ROPE_ENTITY_QUERY_MAX; ++i)
    {
        const centity *ent = CG_GetEntity(0, list[i]);
        if (ent)
            PushAwayFrom(rope, ent->origin);
    }
}

void Wake(Rope *rope)
{
    rope->flags &= ~ROPE_ASLEEP;
    // Without this a rope woken late in its count could fall asleep again on its first settled
    // step.
    rope->settledCount = 0;
}

// Where the ray from start along the unit direction first meets the sphere;
// false when it misses or meets it only beyond maxDistance.
bool RayHitsSphere(const Vec3 &start, const Vec3 &dir, float maxDistance, const Vec3 &centre, float radius)
{
    Vec3 m = Vec3Sub(start, centre);
    float b = Vec3Dot(m, dir);
    float c = Vec3LengthSq(m) - radius * radius;
    if (c > 0.0f && b > 0.0f)
        return false;
    float disc = b * b - c;
    if (disc < 0.0f)
        return false;
    // The nearer root for a unit direction. A start 20 before the centre of a sphere of radius 5
    // gives b = -20, c = 375, disc = 25 and t = 15. A start inside gives a negative t, which
    // counts as a hit at distance 0.
    float t = -b - sqrtf(disc);
    return (t < 0.0f ? 0.0f : t) < maxDistance;
}

// A bullet hit that leaves no hits: the rope lets go of a world anchor,
// its first point's when it has one, else its last point's.
void BreakRope(int index)
{
    Rope *rope = &rope_glob.ropes[index];
    G_FreeRopeConstraint(index);
    for (int end = 0; end < 2; ++end)
    {
        int point = end == 0 ? 0 : rope->pointCount - 1;
        for (int c = 0; c < rope->constraintCount; ++c)
        {
            const RopeConstraint &con = rope->constraints[c];
            // Equal points mark an anchor, so links ending at this point are passed over, as are
            // anchors to entities.
            if (con.pointA == point && con.pointB == point && con.kind == ROPE_ANCHOR_WORLD)
            {
                Rope_RemoveAnchorAt(point, index);
                return;
            }
        }
    }
}
}   // namespace

void Rope_UpdateBounds(Rope *rope)
{
    if (rope->pointCount < 1)
        return;
    rope->mins = rope->points[0].pos;
    rope->maxs = rope->points[0].pos;
    for (int i = 1; i < rope->pointCount; ++i)
        for (int k = 0; k < 3; ++k)
        {
            float v = rope->points[i].pos[k];
            if (v < rope->mins[k])
                rope->mins[k] = v;
            if (v > rope->maxs[k])
                rope->maxs[k] = v;
        }
}

// A forced step runs even for a sleeping or culled rope, but skips world collision and pushes; it
// still integrates and relaxes. It leaves the culled mark as it was.
void Rope_Step(int index, float dt, bool forced)
{
    Rope *rope = Rope_Get(index);
    if (!rope || rope->pointCount < 1)
        return;
    if (!forced)
    {
        if (rope->flags & ROPE_ASLEEP)
            return;
        const CgRopeView *view = CG_GetRopeView();
        if (!view->hasLocalPlayer)
        {
            rope->culled = 1;
            return;
        }
        const Vec3 &first = rope->points[0].pos;
        const Vec3 &last = rope->points[rope->pointCount - 1].pos;
        if (SegmentDistanceSq(view->localPlayerPosition, first, last) >= ROPE_CULL_DISTANCE_SQ ||
            BehindView(first, last))
        {
            rope->culled = 1;
            return;
        }
        rope->culled = 0;
    }
    // The list must be emptied even when no collision follows, or the relaxation would apply
    // another rope's planes to this one.
    rope_glob.planeCount = 0;
    Integrate(index, dt);

    // The collision box and the entity query below read these bounds, so they must follow the
    // integration.
    Rope_UpdateBounds(rope);
    bool settled = true;
    // At this point prev is the position before Integrate, so the distance is this step's own
    // motion. One point that moves more than the limit keeps the whole rope awake.
    for (int i = 0; i < rope->pointCount && settled; ++i)
        settled = Vec3DistanceSq(rope->points[i].pos, rope->points[i].prev) <= ROPE_SETTLED_MOVE_SQ;
    if (settled)
    {
        if (++rope->settledCount > ROPE_SLEEP_STEPS && (rope->flags & ROPE_SAMPLES_FULL))
            rope->flags |= ROPE_ASLEEP;
    }
    else
        rope->settledCount = 0;

    if (!forced)
    {
        if (rope->flags & ROPE_COLLIDE_WORLD)
            CollideWorld(index);
        PushByEntities(index);
    }
    for (int pass = 0; pass < ROPE_RELAX_PASSES; ++pass)
        SolveConstraints(index, (pass & 1) == 0);
    ++rope->stepCount;
}

void Rope_UpdateAll(int time)
{
    // A second call with the same time does nothing, so several callers in one frame still give
    // one step.
    if (time <= rope_glob.lastUpdateTime)
        return;
    // One fixed step a frame, however long the frame: the ropes stay stable
    // at any frame rate.
    for (int i = 0; i < rope_glob.ropeCount; ++i)
        if (rope_glob.ropes[i].live)
            Rope_Step(i, ROPE_STEP_SECONDS, false);
    rope_glob.lastUpdateTime = time;
}

int Rope_LastUpdateTime()
{
    return rope_glob.lastUpdateTime;
}

void Rope_ExplosionImpulse(int index, const Vec3 &origin, float innerRadius, float outerRadius, int maxDamage,
                           int minDamage)
{
    Rope *rope = Rope_Get(index);
    if (!rope || rope->culled)
        return;
    Wake(rope);
    float outerSq = outerRadius * outerRadius;
    // Negative, to match dist - outerRadius below. If the radii leave no falloff zone, zero avoids
    // the division, and the points in reach take the inner branch.
    float fall = outerSq > innerRadius * innerRadius ? 1.0f / (innerRadius - outerRadius) : 0.0f;
    for (int i = 0; i < rope->pointCount; ++i)
    {
        RopePoint &p = rope->points[i];
        Vec3 away = Vec3Sub(p.pos, origin);
        float distSq = Vec3LengthSq(away);
        if (!(distSq < outerSq))
            continue;
        float dist = sqrtf(distSq);
        if (!(dist > 0.0f))
            continue;   // no direction to push along
        float scale = dist <= innerRadius ? rope->forceScale : (dist - outerRadius) * rope->forceScale * fall;
        // With radii 100 and 300, a distance of 200 and forceScale 1, scale is 0.5; damages 100
        // and 20 then give 8 * 0.5 + 2 = 6. forceScale weighs only the part above the minimum.
        float force = ((float)maxDamage * 0.1f - (float)minDamage * 0.1f) * scale + (float)minDamage * 0.1f;
        Kick(&p, Vec3Scale(away, force / dist));
    }
}

void Rope_ExplosionImpulseAll(const Vec3 &origin, float innerRadius, float outerRadius, int maxDamage, int minDamage)
{
    for (int i = 0; i < rope_glob.ropeCount; ++i)
        if (rope_glob.ropes[i].live)
            Rope_ExplosionImpulse(i, origin, innerRadius, outerRadius, maxDamage, minDamage);
}

void Rope_TraceHit(const Vec3 &start, const Vec3 &end)
{
    Vec3 dir = Vec3Sub(end, start);
    float length = Vec3Length(dir);
    if (!(length >= 0.01f))
        return;
    dir = Vec3Scale(dir, 1.0f / length);
    Vec3 mins, maxs;
    for (int k = 0; k < 3; ++k)
    {
        mins[k] = (start[k] < end[k] ? start[k] : end[k]) - ROPE_BULLET_RADIUS;
        maxs[k] = (start[k] < end[k] ? end[k] : start[k]) + ROPE_BULLET_RADIUS;
    }
    for (int index = 0; index < rope_glob.ropeCount; ++index)
    {
        Rope *rope = &rope_glob.ropes[index];
        // Two samples are the least that keep segments above zero for the division below.
        if (!rope->live || rope->pointCount < 2 || rope->sampleCount < 2)
            continue;
        if (rope->mins.x > maxs.x || rope->maxs.x < mins.x || rope->mins.y > maxs.y || rope->maxs.y < mins.y ||
            rope->mins.z > maxs.z || rope->maxs.z < mins.z)
            continue;
        // The curve drawn last: the buffer filled before the one filled next.
        const Vec3 *samples = rope->samples[rope->sampleIndex ^ 1];
        int segments = rope->sampleCount - 1;
        for (int j = 0; j < rope->sampleCount; ++j)
        {
            if (!RayHitsSphere(start, dir, length, samples[j], ROPE_BULLET_RADIUS))
                continue;
            Wake(rope);
            // Maps the sample to the nearest rope point, halves rounding up: with 9 samples and 5
            // points, sample 3 gives (12 + 4) / 8 = 2, and sample 8 gives the last point, 4.
            int point = (j * (rope->pointCount - 1) + segments / 2) / segments;
            Kick(&rope->points[point], Vec3Scale(dir, rope->forceScale * 20.0f));
            // Only the hit that brings the count from 1 to 0 breaks the rope; one that starts at
            // zero never breaks this way.
            if (rope->hitsLeft > 0 && --rope->hitsLeft == 0)
                BreakRope(index);
            // One bullet counts once per rope, at the first sample in rope order that it meets,
            // but it goes on to the other ropes.
            break;
        }
    }
}
