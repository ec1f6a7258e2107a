// The rope pool: creating, anchoring, cutting and freeing ropes, the map's
// ropes made from its rope constraints, and the release of a rope's joint.
#include "physics/rope/rope_local.h"

#include <string.h>

#include "clientgame/clientgame.h"
#include "collision/collision.h"
#include "core/core.h"

// Holds all ropes in one fixed array, where the caller picks the index. Rope_Create lays out the
// points and the links between neighbours, and Rope_AddConstraint then appends anchors behind the
// links. Ropes anchored to entities are also kept in a short list, which Rope_DetachEntity
// searches. Map ropes are made right after the pool is emptied and take the lowest indexes, which
// is how G_FreeRopeConstraint tells them from command ropes.
RopeGlob rope_glob;

namespace
{
// Does nothing for a rope that is not listed.
void LeaveEntityList(int index)
{
    RopeGlob &g = rope_glob;
    for (int i = 0; i < g.entityRopeCount; ++i)
        if (g.entityRopes[i] == index)
        {
            // The last entry fills the gap, so the order is not kept: removing 3 from {3, 7, 9}
            // leaves {9, 7}.
            g.entityRopes[i] = g.entityRopes[--g.entityRopeCount];
            return;
        }
}

bool OnEntityList(int index)
{
    for (int i = 0; i < rope_glob.entityRopeCount; ++i)
        if (rope_glob.entityRopes[i] == index)
            return true;
    return false;
}

// Removes constraint c by moving the last one into its place. The entity
// anchor index is looked up again afterwards, so that it never names a
// constraint that moved or went, whichever of the two anchors was removed.
void RemoveConstraint(int index, int c)
{
    Rope *rope = &rope_glob.ropes[index];
    // The callers pass anchors only. These lie behind the links, so the swap never disturbs a
    // link.
    rope->constraints[c] = rope->constraints[--rope->constraintCount];
    rope->entityAnchor = -1;
    for (int i = 0; i < rope->constraintCount; ++i)
        if (rope->constraints[i].kind == ROPE_ANCHOR_ENTITY)
        {
            rope->entityAnchor = i;
            break;
        }
    if (rope->entityAnchor < 0)
        LeaveEntityList(index);
}

// One point per 25 units of length, 4 to 25.
int PointCountFor(float length)
{
    // 0.04 is 1/25: a length of 250 gives 10 points, 60 gives 2.4 and is raised to 4, 1000 gives
    // 40 and is cut to 25. Both limits are tested before the cast, which is undefined for a float
    // too large for an int.
    float points = length * 0.04f;
    if (!(points >= (float)ROPE_MIN_POINTS))   // also a length that is no number
        return ROPE_MIN_POINTS;
    if (points >= (float)ROPE_MAX_POINTS)
        return ROPE_MAX_POINTS;
    return (int)points;
}

// The lists hold pointers to the map's count and array, so both levels are tested; no constraints
// means no map ropes.
int CountMapRopes(const DynEntLists &l)
{
    if (!l.constraintCount || !l.constraints || !*l.constraints)
        return 0;
    int ropes = 0;
    for (int i = 0; i < *l.constraintCount; ++i)
        if ((*l.constraints)[i].kind == MAP_CONSTRAINT_ROPE)
            ++ropes;
    return ropes;
}

// Anchors a map rope's point by one end of its constraint; an end that holds
// nothing (a script entity the gamestate did not resolve) anchors nothing.
void AnchorByEnd(int index, int pointIndex, const MapConstraintEnd &end, const Vec3 &point)
{
    switch (end.attachKind)
    {
    case MAP_CONSTRAINT_ATTACH_SCRIPT_ENTITY:
        if (end.id >= 0)
            Rope_AddConstraint(point, ROPE_ANCHOR_ENTITY, index, pointIndex, end.id, 0);
        break;
    case MAP_CONSTRAINT_ATTACH_DYNENT:
        // The id is range-checked before it is narrowed to DynEntId, and an entity without a pose
        // anchors nothing.
        if (end.id >= 0 && end.id < DYNENT_ID_NONE && DynEnt_GetPose((DynEntId)end.id))
            Rope_AddConstraint(point, ROPE_ANCHOR_DYNENT, index, pointIndex, end.id, 0);
        break;
    default:
        Rope_AddConstraint(point, ROPE_ANCHOR_WORLD, index, pointIndex, 0, 0);
        break;
    }
}
}   // namespace

// Also returns ropes that are not live; callers that care test live.
Rope *Rope_Get(int index)
{
    return index >= 0 && index < ROPE_COUNT ? &rope_glob.ropes[index] : nullptr;
}

// Does not check the index; Rope_Create does that before calling.
void Rope_Init(int index, const Vec3 &start, const Vec3 &end, float length, float tension, float width,
               float forceScale, int mapRope)
{
    // A new rope of the index does not keep the old one's body hanging.
    Rope_FreeEntityJoint(index);
    // Also takes the index off the entity list, where the previous rope may have put it.
    Rope_Free(index);
    Rope *rope = &rope_glob.ropes[index];
    rope->pointCount = PointCountFor(length);
    rope->start = start;
    rope->end = end;
    rope->width = width;
    rope->length = length;
    rope->tension = tension;
    rope->forceScale = forceScale;
    rope->mapRope = mapRope;
    rope->material = CG_GetRopeView()->ropeMaterial;
    rope->live = 1;
    rope->culled = 0;
    rope->hasJoint = 0;
    rope->entityAnchor = -1;
    rope->flags = 0;
    rope->hitsLeft = 0;
    rope->stepCount = 0;
    rope->settledCount = 0;
    // Keeps Rope_Draw from showing the previous rope's curve before a new one is sampled.
    rope->sampleCount = 0;

    Vec3 dir = Vec3Sub(end, start);
    float dirLength = Vec3Length(dir);
    // Ends that coincide give no direction, so the rope is laid straight down instead of dividing
    // by almost 0.
    if (dirLength < 0.001f)
        dir = Vec3{0, 0, -1};
    else
        dir = Vec3Scale(dir, 1.0f / dirLength);
    // Tension scales the rest length: 250 at 0.9 over 10 points gives 225 / 9 = 25 per link. There
    // are at least 4 points, so the divisor is never 0.
    rope->segmentLength = length * tension / (float)(rope->pointCount - 1);
    for (int i = 0; i < rope->pointCount; ++i)
    {
        RopePoint &p = rope->points[i];
        // Spaced by link length, not by the distance to the end, so the last point need not lie on
        // it.
        p.pos = Vec3Mad(start, rope->segmentLength * (float)i, dir);
        // Equal positions mean no starting speed in a Verlet step.
        p.prev = p.pos;
        p.free = p.pos;
        p.flags = 0;
    }
    // At most 24 links for 25 points, which leaves 6 of the 30 slots for anchors.
    for (int i = 0; i + 1 < rope->pointCount; ++i)
    {
        RopeConstraint &c = rope->constraints[i];
        c.point = Vec3{0, 0, 0};
        c.kind = ROPE_LINK;
        c.id = 0;
        c.tag = 0;
        c.pointA = (uint8_t)i;
        c.pointB = (uint8_t)(i + 1);
    }
    rope->constraintCount = rope->pointCount - 1;
    Rope_UpdateBounds(rope);
}

bool Rope_Create(int index, const Vec3 &start, const Vec3 &end, float length, float tension, float width,
                 float forceScale, int mapRope)
{
    if (index < 0 || index >= ROPE_COUNT)
    {
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: Ran out of ropes. Max is %d\n", ROPE_COUNT);
        return false;
    }
    // Only ever raised here, so there may be unused ropes below it; loops up to it must test live.
    if (index >= rope_glob.ropeCount)
        rope_glob.ropeCount = index + 1;
    rope_glob.ropes[index].sampleIndex = 0;
    Rope_Init(index, start, end, length, tension, width, forceScale, mapRope);
    return true;
}

// Using the same point for both ends is what marks an anchor, and Rope_RemoveAnchorAt looks for
// exactly that.
bool Rope_AddConstraint(const Vec3 &point, int kind, int index, int pointIndex, int id, int tag)
{
    Rope *rope = Rope_Get(index);
    if (!rope || !rope->live || rope->constraintCount >= ROPE_MAX_CONSTRAINTS || pointIndex < 0 ||
        pointIndex >= rope->pointCount)
        return false;
    int slot = rope->constraintCount++;
    RopeConstraint &c = rope->constraints[slot];
    c.point = point;
    c.kind = kind;
    c.id = id;
    c.tag = tag;
    c.pointA = (uint8_t)pointIndex;
    c.pointB = (uint8_t)pointIndex;
    if (kind == ROPE_ANCHOR_ENTITY)
    {
        // With several entity anchors, the one added last is remembered.
        rope->entityAnchor = slot;
        // A rope is listed once, however many entity anchors it has.
        if (rope_glob.entityRopeCount < ROPE_ENTITY_LIST_MAX && !OnEntityList(index))
            rope_glob.entityRopes[rope_glob.entityRopeCount++] = index;
    }
    return true;
}

// Leaves the physics joint alone; Rope_Init and Rope_FreeAll release it just before calling this.
void Rope_Free(int index)
{
    Rope *rope = Rope_Get(index);
    if (!rope)
        return;
    rope->pointCount = 0;
    rope->constraintCount = 0;
    rope->entityAnchor = -1;
    rope->live = 0;
    LeaveEntityList(index);
}

void Rope_FreeAll()
{
    // Command ropes end here too: a rope left live past the count would be
    // neither stepped nor drawn, only counted again by the next level.
    for (int i = 0; i < ROPE_COUNT; ++i)
    {
        Rope_FreeEntityJoint(i);
        Rope_Free(i);
    }
    rope_glob.ropeCount = 0;
    rope_glob.entityRopeCount = 0;
    rope_glob.lastUpdateTime = 0;
}

// Removes one anchor per call, so a point held twice stays held by the other. Links never match,
// as their two points differ.
void Rope_RemoveAnchorAt(int pointIndex, int index)
{
    Rope *rope = Rope_Get(index);
    if (!rope)
        return;
    for (int c = 0; c < rope->constraintCount; ++c)
    {
        const RopeConstraint &con = rope->constraints[c];
        if (con.pointA == pointIndex && con.pointB == pointIndex)
        {
            RemoveConstraint(index, c);
            return;
        }
    }
}

void Rope_RemoveEntityAnchor(int index)
{
    Rope *rope = Rope_Get(index);
    if (!rope || !rope->live || rope->mapRope)
        return;
    for (int c = 0; c < rope->constraintCount; ++c)
        if (rope->constraints[c].kind == ROPE_ANCHOR_ENTITY)
        {
            RemoveConstraint(index, c);
            break;
        }
    rope->entityAnchor = -1;
    LeaveEntityList(index);
}

void Rope_Cut(int index, float fraction)
{
    Rope *rope = Rope_Get(index);
    if (!rope || !rope->live || rope->pointCount < 1)
        return;
    if (fraction < 0.01f)
        Rope_RemoveAnchorAt(0, index);
    else if (fraction > 0.99f)
        Rope_RemoveAnchorAt(rope->pointCount - 1, index);
}

void Rope_DetachEntity(int entityNumber)
{
    for (int i = 0; i < rope_glob.entityRopeCount; ++i)
    {
        int index = rope_glob.entityRopes[i];
        Rope *rope = Rope_Get(index);
        if (!rope || rope->entityAnchor < 0 || rope->entityAnchor >= rope->constraintCount)
            continue;
        if (rope->constraints[rope->entityAnchor].id != entityNumber)
            continue;
        RemoveConstraint(index, rope->entityAnchor);
        // Stops here, as the removal may have reordered the list being walked.
        return;
    }
}

void DynEntCl_CreateMapRopes()
{
    if (Dvar_GetBool("r_reflectionProbeGenerate"))
        return;
    // Empties the pool first, so that map ropes can be numbered from 0 without gaps.
    Rope_FreeAll();
    DynEntLists l = DynEnt_Lists();
    if (!l.constraintCount || !l.constraints || !*l.constraints)
        return;
    int ropeIndex = 0;
    for (int i = 0; i < *l.constraintCount; ++i)
    {
        MapConstraint *c = &(*l.constraints)[i];
        if (c->kind != MAP_CONSTRAINT_ROPE)
            continue;
        // A width or force scale of 0 or less in the map data means the default.
        float width = c->minAngleOrWidth > 0.0f ? c->minAngleOrWidth : 1.8f;
        float forceScale = c->forceScale > 0.0f ? c->forceScale : 1.0f;
        // Fails only when the pool is used up, so later constraints would fail too.
        if (!Rope_Create(ropeIndex, c->point1, c->point2, c->length, 0.9f, width, forceScale, 1))
            break;
        Rope *rope = &rope_glob.ropes[ropeIndex];
        AnchorByEnd(ropeIndex, 0, c->ends[0], c->point1);
        // A second end on the world at the same point as the first is not anchored, which leaves
        // the rope hanging free from its start.
        if (c->ends[1].attachKind != MAP_CONSTRAINT_ATTACH_WORLD || !Vec3Compare(c->point1, c->point2))
            AnchorByEnd(ropeIndex, rope->pointCount - 1, c->ends[1], c->point2);
        if (c->material)
            rope->material = c->material;
        // Set before settling, so that the steps below already run with it.
        if (c->flags & 0x1)
            rope->flags |= ROPE_COLLIDE_WORLD;
        // 200 steps of 0.017 s are 3.4 s of simulated time, run at once so that the rope starts
        // out at rest.
        for (int step = 0; step < ROPE_SETTLE_STEPS; ++step)
            Rope_Step(ropeIndex, ROPE_STEP_SECONDS, true);
        // Ties the constraint to its rope, so that G_FreeRopeConstraint can find the joint by rope
        // index.
        c->ropeIndex = ropeIndex++;
    }
}

void G_FreeRopeConstraint(int ropeIndex)
{
    Rope_FreeEntityJoint(ropeIndex);
    DynEntLists l = DynEnt_Lists();
    // Map ropes take the indexes from 0 on; every later index is a rope of
    // the server's commands, whose joint the ragdolls hold.
    if (ropeIndex >= 0 && ropeIndex < CountMapRopes(l))
    {
        // A rope count above 0 has already shown that the list pointers can be followed.
        for (int i = 0; i < *l.constraintCount; ++i)
        {
            MapConstraint *c = &(*l.constraints)[i];
            if (c->kind != MAP_CONSTRAINT_ROPE || c->ropeIndex != ropeIndex || !c->joint)
                continue;
            VT_DestroyDistanceConstraint((VT_DistanceConstraint *)c->joint);
            // Cleared so that a second call does not destroy the joint again.
            c->joint = nullptr;
            return;
        }
        // A map rope without a joint ends here and never reaches the ragdolls.
        return;
    }
    // The link number is the rope index plus 1: with 3 map ropes, index 5 releases link 6.
    Ragdoll_FreeRopeJoint(ropeIndex + 1);
}
