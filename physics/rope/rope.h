// Ropes: client-side visual cords of up to 25 points, integrated with
// Verlet steps under gravity and the client's wind, relaxed towards their
// link lengths, held by anchors on the world, dynamic entities or entity
// tags, pushed by the player, entities, bullets and explosions, and drawn as
// a sampled curve. Included through physics/physics.h.
#pragma once

#include <stdint.h>

#include "core/core.h"

struct Material;
struct PhysObj;
struct VT_DistanceConstraint;

enum
{
    ROPE_COUNT = 75,
    ROPE_MAX_POINTS = 25,
    ROPE_MIN_POINTS = 4,
    ROPE_MAX_CONSTRAINTS = 30,
    ROPE_SAMPLES = 50,
    ROPE_MAX_SEGMENTS = 49,   // a drawn curve has at most this many segments (one sample more)
    ROPE_ENTITY_LIST_MAX = 10,
    ROPE_MAX_PLANES = 150,
    ROPE_MAX_DRAWN = 96,       // ropes drawn in one frame
    ROPE_SETTLE_STEPS = 200,   // forced steps a map rope settles with
    ROPE_SLEEP_STEPS = 30,     // settled steps before sleeping
    ROPE_WIND_VECTORS = 16,
    ROPE_WORLD_CONTENTS = 0x811,
    ROPE_ENTITY_CONTENTS = 0x200C000,
    ROPE_ENTITY_QUERY_MAX = 16,
};

// Point flags.
enum
{
    ROPE_POINT_TOUCHED = 0x1,   // touched the world in the last collision pass
};

// Rope flags.
enum
{
    ROPE_COLLIDE_WORLD = 0x1,
    ROPE_ASLEEP = 0x2,
    ROPE_SAMPLES_FULL = 0x4,   // both sample buffers hold a curve
};

enum RopeConstraintKind
{
    ROPE_LINK = 0,
    ROPE_ANCHOR_WORLD = 1,
    ROPE_ANCHOR_DYNENT = 2,
    ROPE_ANCHOR_ENTITY = 3,
};

struct RopePoint
{
    Vec3 pos;
    Vec3 prev;   // one step ago
    Vec3 free;   // last position known to be clear of the world
    int flags;
};

struct RopeConstraint
{
    Vec3 point;   // a world point (world anchor) or a local offset (dynamic-entity and entity anchors)
    int kind;     // RopeConstraintKind
    int id;       // DynEntId of a dynamic-entity anchor, client entity number of an entity anchor
    int tag;      // script string of an entity anchor's tag; 0 for the entity's origin
    uint8_t pointA;
    uint8_t pointB;   // equal to pointA for an anchor
};

struct Rope
{
    RopePoint points[ROPE_MAX_POINTS];
    RopeConstraint constraints[ROPE_MAX_CONSTRAINTS];   // the links first, then the anchors
    Vec3 samples[2][ROPE_SAMPLES];
    int sampleIndex;   // the buffer filled next
    Vec3 mins, maxs;
    Vec3 start, end;
    int pointCount;
    int constraintCount;
    int live;
    int culled;
    int hasJoint;
    int entityAnchor;   // index of the entity anchor, -1 when none
    int flags;
    Material *material;
    float segmentLength;
    float length;
    float width;
    float tension;
    float forceScale;
    int hitsLeft;   // 0: bullets never break it
    int stepCount;
    int settledCount;
    int mapRope;
    int sampleCount;   // samples of the newest curve (segments + 1); 0 before the first
    VT_DistanceConstraint *joint;   // what hasJoint stands for on a command rope; null otherwise
};

// The rope of an index of the pool, or null.
Rope *Rope_Get(int index);
// Creates rope index; false (with a warning) for an index outside the pool.
bool Rope_Create(int index, const Vec3 &start, const Vec3 &end, float length, float tension, float width,
                 float forceScale, int mapRope);
// Appends an anchor of the kind at the point; false when the rope is full.
bool Rope_AddConstraint(const Vec3 &point, int kind, int index, int pointIndex, int id, int tag);
void Rope_Free(int index);
void Rope_FreeAll();
// Below 0.01 removes the first point's anchor, above 0.99 the last point's.
void Rope_Cut(int index, float fraction);
// Removes the entity anchor of the first listed rope hanging from the entity.
void Rope_DetachEntity(int entityNumber);
void Rope_RemoveAnchorAt(int pointIndex, int index);
// Only for a live rope that is not a map rope.
void Rope_RemoveEntityAnchor(int index);

// One step of 0.017 s for every live rope when time is later than the last.
void Rope_UpdateAll(int time);
// The client time of the last update that stepped the ropes; 0 after Rope_FreeAll.
int Rope_LastUpdateTime();
void Rope_DrawAll(int localClientNum);
void Rope_ExplosionImpulseAll(const Vec3 &origin, float innerRadius, float outerRadius, int maxDamage, int minDamage);
// A bullet from start to end kicks, and may break, the ropes it passes.
void Rope_TraceHit(const Vec3 &start, const Vec3 &end);

// The ropes of the map's rope constraints, settled.
void DynEntCl_CreateMapRopes();
// Releases the physics joint bound to a rope.
void G_FreeRopeConstraint(int ropeIndex);
// Hangs the body of an entity's physics object from the rope's start by a
// distance joint of the rope's length, anchored at the rope's end; false (no
// joint) without a body or a free joint.
bool Rope_MakeEntityJoint(int index, PhysObj *obj);
// Releases that joint; nothing when the rope holds none.
void Rope_FreeEntityJoint(int index);

// Every ragdoll holding a joint on rope link linkId lets it go; the calls
// are counted, with the last link named, until the record is reset.
void Ragdoll_FreeRopeJoint(int linkId);
int Ragdoll_FreedRopeJointCount();
int Ragdoll_LastFreedRopeJoint();   // -1 before any
void Ragdoll_ResetRopeJointRecord();
