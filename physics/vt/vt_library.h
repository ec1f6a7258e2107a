// The rigid-body library (names VT_): its records and operations. It knows
// nothing of the engine: the host gives it callbacks, one memory block sized
// by the library's own requests, and drives one world in it. This is the
// library's public header, the one a host includes: it brings the public
// headers of the library's parts, its locks and the shape interface the
// host's shapes implement first, and at its end the collision module, the
// broad phase, the distance search, contacts and the pair responses.
//
// Conventions: times in seconds, angles in radians; transforms are four rows
// of four floats (three rotation rows and the translation row, applied to row
// vectors: p times R plus T), the fourth word of each row unused.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "physics/vt/vt_lock.h"
#include "physics/vt/vt_shape.h"

// ---------------------------------------------------------------------------
// Host callbacks and memory

struct VT_FileBuffer
{
    void *data;
    int size;
    int extra;
};
static_assert(sizeof(VT_FileBuffer) == 12, "VT_FileBuffer layout");

// Any entry may be null: the library then uses its own behaviour.
struct VT_Callbacks
{
    bool (*fileLoad)(const char *name, VT_FileBuffer *out, int alignment, int flags);
    void (*fileRelease)(VT_FileBuffer *buffer);
    int (*messageSink)(const char *text);
    void (*warning)(const char *text);
    void (*error)(const char *text);
    void *(*allocate)(int size, int alignment, int flags);
    void *(*reallocate)(void *block, int size, int alignment, int flags);
    void (*free)(void *block);
};
static_assert(sizeof(VT_Callbacks) == 32, "VT_Callbacks layout");

enum
{
    VT_ALLOC_QUIET = 2, // no message when the allocation fails
    VT_VERSION = 0x10400,
    VT_SCRATCH_BYTES = 16384,
};

struct VT_ProfileCallbacks
{
    void (*zoneBegin)(int zone);
    void (*zoneEnd)(int zone);
    void (*counter)(int kind, int value);
};

void VT_SetCallbacks(const VT_Callbacks *callbacks);
const VT_Callbacks *VT_GetCallbacks();
bool VT_Print(const char *text);
int VT_Printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
void VT_SetDataPath(const char *path);
void *VT_MemAlloc(int size, int alignment, int flags);
void *VT_MemRealloc(void *block, int size, int alignment, int flags);
void VT_MemFree(void *block);
int VT_GetAllocationCount();
bool VT_LoadFile(const char *name, VT_FileBuffer *out, int alignment, int flags);
void VT_FreeFileBuffer(VT_FileBuffer *buffer);
void *VT_AcquireScratch();
int VT_ReleaseScratch();
uint64_t VT_GetTicks();
int VT_GetVersion();
uint32_t VT_GetFreePhysicalMemory();
void VT_ResetStatistics();
void VT_SetProfileCallbacks(const VT_ProfileCallbacks *hooks);
// The zone hooks of VT_SetProfileCallbacks, for host code that runs inside
// the library's zones (its queries and callbacks) and marks zones of its own.
void VT_ProfileBegin(int zone);
void VT_ProfileEnd(int zone);
bool VT_InCollision();

// ---------------------------------------------------------------------------
// Jobs

// A job as the library hands it to the host: a module {function, name, data,
// size} copied into a callback job record whose fifteenth word points to the
// descriptor that runs it. The host queues a copy of the record and runs it
// on any thread with descriptor->run(record).
struct VT_JobModule
{
    void (*function)(void *data);
    const char *name;
    void *data;
    int dataSize;
};

struct VT_JobDescriptor
{
    void (*run)(void *record);
};

struct VT_JobRecord
{
    VT_JobModule module;
    int spare[10];
    const VT_JobDescriptor *descriptor;
    int spare2[2];
};
static_assert(sizeof(VT_JobRecord) == 68, "VT_JobRecord fills a callback job record");
static_assert(offsetof(VT_JobRecord, descriptor) == 14 * 4, "the descriptor is the record's fifteenth word");

// The host's job threads: the library spreads a phase's work over as many
// jobs as there are threads to run them (the waiting one and the running
// workers), queues them and waits. Any entry may be null: a job then runs at
// once on the thread that queues it, waiting does nothing, and no worker is
// counted.
struct VT_JobCallbacks
{
    void (*queue)(const VT_JobRecord *record);   // queues a copy of the record
    void (*wait)();                              // returns once every queued job has run
    int (*runningWorkers)();                     // worker threads that take jobs now
};

// Null restores the library's own behaviour.
void VT_SetJobCallbacks(const VT_JobCallbacks *callbacks);
const VT_JobCallbacks *VT_GetJobCallbacks();

// Records carved with 16-byte alignment are padded to a multiple of it, so
// that a pool filled to its count takes exactly its request's bytes.

// Vectors with a spare fourth word, as the records hold them.
// The unit vector along v; a zero (or not finite) vector has no direction
// and gives zero rather than spreading infinities into whatever is built
// from it. Inline: the contact set-up and the manifolds take one for every
// point, and the call cost more than the few products.
inline void VT_Vec3Normalize(float *out, const float *v)
{
    float lengthSq = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (!(lengthSq > 1.0e-30f) || !__builtin_isfinite(lengthSq))
    {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    float scale = 1.0f / __builtin_sqrtf(lengthSq);
    out[0] = v[0] * scale;
    out[1] = v[1] * scale;
    out[2] = v[2] * scale;
}
void VT_Vec3Perpendicular(float *out, const float *v);

// ---------------------------------------------------------------------------
// Sizing, the arena and pools

struct VT_MemRequest
{
    uint32_t size;
    uint32_t alignment;
    uint32_t count;
    uint8_t isArray;
};
static_assert(sizeof(VT_MemRequest) == 16, "VT_MemRequest layout");

enum
{
    VT_MAX_MEM_REQUESTS = 64,
};

struct VT_MemRequestList
{
    VT_MemRequest requests[VT_MAX_MEM_REQUESTS];
    int count;
};
static_assert(sizeof(VT_MemRequestList) == 1028, "VT_MemRequestList layout");

// Appends one request; false (nothing appended) when the list is full.
bool VT_AddMemRequest(VT_MemRequestList *list, uint32_t size, uint32_t alignment, uint32_t count, bool isArray);

struct VT_BumpRegion
{
    char *start;
    char *end;
    char *volatile current;
};

struct VT_Arena
{
    uint32_t totalSize;
    uint32_t largestAlignment;
    void *block;
    VT_BumpRegion region;
};
static_assert(sizeof(VT_Arena) == 24, "VT_Arena layout");

// Lock-free carve: null when the element would pass the end.
void *LinearArena_Alloc(VT_Arena *arena, uint32_t size, uint32_t alignment);

struct VT_PoolLinks
{
    void *prev;
    void *next;
};

struct VT_Pool
{
    void *freeHead;
    void *liveHead;
    int liveCount;
    VT_Arena *arena;
};
static_assert(sizeof(VT_Pool) == 16, "VT_Pool layout");

struct VT_WorldDesc
{
    uint32_t maxBodies;
    uint32_t maxKinematicBodies;
    uint32_t frameArenaBytes;
    uint32_t maxPointConstraints;
    uint32_t maxHingeConstraints;
    uint32_t maxDistanceConstraints;
    uint32_t maxJointConstraints;
    uint32_t maxWheelConstraints;
    uint32_t maxActuatorConstraints;
    uint32_t maxAngularConstraints;
    uint32_t maxContactPairs;
    uint32_t maxVehicleWorldConstraints;
    uint32_t maxVehicleFrameConstraints;
};
static_assert(sizeof(VT_WorldDesc) == 52, "VT_WorldDesc layout");

void VT_InitWorldDesc(VT_WorldDesc *desc);
void VT_GetWorldMemoryRequirements(const VT_WorldDesc *desc, VT_MemRequestList *list);

// ---------------------------------------------------------------------------
// Bodies

typedef float VT_Transform[4][4];

enum VT_BodyFlags : uint32_t
{
    VT_BODY_AT_REST = 0x04,
    VT_BODY_ASLEEP = 0x08,
    VT_BODY_WORLD = 0x10,
    VT_BODY_KINEMATIC = 0x20,
    VT_BODY_MOVED = 0x40,
    VT_BODY_KEEP_AWAKE = 0x80,
};

enum
{
    VT_CONSTRAINT_KIND_COUNT = 10,
};

struct VT_SolverBody;

struct alignas(16) VT_Body
{
    float otherPosition[4];
    float displacement[4];
    float motionFraction;
    VT_Transform transform;
    VT_Transform predictedTransform;
    float invInertia[4];
    float gravityReference[4];
    float linearVelocity[4];
    float angularVelocity[4];
    float startLinearVelocity[4];
    float startAngularVelocity[4];
    float force[4];
    float torque[4];
    float invMass;
    float maxSpeed;
    float maxIslandStep;
    uint32_t flags;
    int integrationCount;
    VT_SolverBody *solverRecord;
    int constraintCount;
    int rowCount;
    int sleepRowThreshold;
    float restTime;
    float energy;
    void *hostObject;
    void *islandLists[VT_CONSTRAINT_KIND_COUNT];
    VT_Body *islandHead;
    VT_Body *islandTail;
    VT_Body *islandNext;
    int islandBodyCount;
    int islandPasses;
    float islandStep;
    VT_Body *nextIsland;
    // Dynamic bodies: the body pool's links. A kinematic body keeps its
    // followed transform here instead.
    union
    {
        VT_PoolLinks poolLinks;
        struct
        {
            const float (*followedTransform)[4];
            int spare;
        } kinematic;
    };
};
static_assert(sizeof(VT_Body) == 416, "VT_Body layout");

struct alignas(16) VT_KinematicBody
{
    VT_Body body;
    VT_Transform ownTransform;
    VT_PoolLinks poolLinks;
};
static_assert(sizeof(VT_KinematicBody) == 496, "VT_KinematicBody layout");

VT_Body *VT_CreateBody();
int VT_InitBody(VT_Body *body, float mass, const float *inertia, const VT_Transform transform,
                const float *linearVelocity, const float *angularVelocity, int sleepRowThreshold);
VT_KinematicBody *VT_CreateKinematicBody();
void VT_InitKinematicBody(VT_KinematicBody *body, const VT_Transform hostTransform);
void VT_SetKinematicTransform(VT_KinematicBody *body, const VT_Transform transform);
VT_Body *VT_DestroyBody(VT_Body *body);
void VT_DestroyKinematicBody(VT_KinematicBody *body);
void VT_DetachBody(VT_Body *body);
void VT_FreeKinematicLinksOf(VT_Body *body);
void VT_FreeKinematicLinks();
void VT_ClearAll();
void VT_ClearContactPairs();
void VT_FreeUnusedKinematicBodies();
VT_KinematicBody *VT_FindKinematicBody(const VT_Transform hostTransform);
void VT_CountBodyConstraints();
VT_Body *VT_GetWorldBody();

// Masses and inertias handed in are raised to these floors, so no inverse
// is infinite and nothing that a host hands in puts a NaN into a body.
constexpr float VT_MIN_MASS = 1.0e-6f;
constexpr float VT_MIN_INERTIA = 1.0e-9f;

void VT_SetMass(VT_Body *body, float mass);
void VT_SetInertia(VT_Body *body, const float *inertia);
void VT_SphereMassProperties(float radius, float *inertia, float *volume);
void VT_BoxMassProperties(const float *size, float *inertia, float *volume);
void VT_ApplyForceAtPoint(VT_Body *body, const float *force, const float *point, float torqueScale);
void VT_GetGravityReference(const VT_Body *body, float *out);
void VT_GroupCentreOfMass(VT_Body *const *bodies, int count, float *centre, float *momentum, float *totalMass);
void VT_ThrowGroupAt(VT_Body *const *bodies, int count, const float *target, float *squaredDistance);
void VT_PointsBoundingSphere(const float *points, int count, float *radius, float *centre);
void VT_PointsBounds(const float *points, int count, float *mins, float *maxs);
void VT_VelocityFromTransforms(const VT_Transform from, const VT_Transform to, float dt, float *linear,
                               float *angular);
void VT_PointVelocityFromTransforms(const VT_Transform from, const VT_Transform to, const float *localPoint, float dt,
                                    float *linear, float *angular);
void VT_MatrixToQuaternion(const VT_Transform rotation, float *quat);
void VT_PredictBody(VT_Body *body, float dt);
void VT_PredictKinematicBody(VT_Body *body, float dt);

// Rotation helpers shared by prediction, integration and constraint set-up.
void PhysMat44_FromRotationVector(const float *rotationVector, float angleCap, VT_Transform out);
// The turn of an angular velocity over a step of h seconds: identity when
// the angular velocity is below 0.00001 rad/s, else about its axis by its
// speed times h (capped). The threshold is on the velocity, not on the turn,
// so that a slow turn is made in small steps and not dropped while the
// point velocities it gives are (a step's turn of a body turning at 0.0005
// rad/s is below 0.00001 rad at 60 Hz).
void PhysMat44_FromAngularStep(const float *angularVelocity, float h, float angleCap, VT_Transform out);
void PhysMat44_MultiplyRotation(const VT_Transform a, const VT_Transform b, VT_Transform out);
// The rigid transform that applies b and then a (a point p goes to
// (p Rb + Tb) Ra + Ta); out may be either input.
void PhysMat44_Multiply(const VT_Transform a, const VT_Transform b, VT_Transform out);
// The rotation that takes one direction onto another (identity when they
// are almost parallel or opposite).
void PhysMat44_FromTwoVectors(const float *from, const float *to, VT_Transform out);

// Three-component vector products (the fourth word of a stored vector is
// left alone).
inline float VT_Dot3(const float *a, const float *b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline void VT_Cross3(const float *a, const float *b, float *out)
{
    float x = a[1] * b[2] - a[2] * b[1];
    float y = a[2] * b[0] - a[0] * b[2];
    float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// v + w x r: the velocity of a point at offset r of a body moving with v, w.
inline void VT_PointVelocity(const float *v, const float *w, const float *r, float *out)
{
    float c[3];
    VT_Cross3(w, r, c);
    out[0] = v[0] + c[0];
    out[1] = v[1] + c[1];
    out[2] = v[2] + c[2];
}

// A body-local direction turned into the world by a pose's rotation rows.
inline void VT_RotateVector(const VT_Transform t, const float *v, float *out)
{
    float x = v[0] * t[0][0] + v[1] * t[1][0] + v[2] * t[2][0];
    float y = v[0] * t[0][1] + v[1] * t[1][1] + v[2] * t[2][1];
    float z = v[0] * t[0][2] + v[1] * t[1][2] + v[2] * t[2][2];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// ---------------------------------------------------------------------------
// Constraints

// A row's warm-start slot: the frame it was written in and the accumulated
// impulse divided by the sub-step length.
struct VT_ImpulseSlot
{
    int frame;
    float impulse;
};
static_assert(sizeof(VT_ImpulseSlot) == 8, "VT_ImpulseSlot layout");

struct VT_ConstraintHeader
{
    VT_Body *bodyA;
    VT_Body *bodyB;
    void *islandNext;
    int spare;
};

struct alignas(16) VT_PointConstraint
{
    VT_ConstraintHeader header;
    float anchorA[4];
    float anchorB[4];
    VT_ImpulseSlot caches[3];
    float impulseSquared;
    float stiffness;
    float damping;
    uint8_t soft;
    VT_PoolLinks poolLinks;
};
static_assert(sizeof(VT_PointConstraint) == 96, "VT_PointConstraint layout");

enum VT_HingeFlags : uint32_t
{
    VT_HINGE_AT_LOWER = 0x01,
    VT_HINGE_AT_UPPER = 0x02,
    VT_HINGE_LIMITS_OFF = 0x04,
    VT_HINGE_NEAREST_LIMIT = 0x08,
    VT_HINGE_NO_POINT_ROWS = 0x10,
};

struct alignas(16) VT_HingeConstraint
{
    VT_ConstraintHeader header;
    float anchorA[4];
    float anchorB[4];
    float axisA[4];
    float axisB[4];
    float perpA[4];
    float perpA2[4];
    float referenceA[4];
    float lowerDirB[4];
    float upperDirB[4];
    float friction;
    uint32_t flags;
    VT_ImpulseSlot caches[8];
    VT_PoolLinks poolLinks;
};
static_assert(sizeof(VT_HingeConstraint) == 240, "VT_HingeConstraint layout");

struct alignas(16) VT_DistanceConstraint
{
    VT_ConstraintHeader header;
    float anchorA[4];
    float anchorB[4];
    float minLength;
    float maxLength;
    float targetMaxLength;
    float maxLengthRate;
    float tautDamping;
    uint32_t flags;
    VT_ImpulseSlot caches[3];
    VT_PoolLinks poolLinks;
};
static_assert(sizeof(VT_DistanceConstraint) == 112, "VT_DistanceConstraint layout");

struct VT_JointCone
{
    float axis[4];
    float cosAngle;
    float sinAngle;
    float innerCos;
};

struct alignas(16) VT_JointConstraint
{
    VT_ConstraintHeader header;
    float anchorA[4];
    float anchorB[4];
    uint32_t flags;
    VT_ImpulseSlot caches[10];
    float axisA[4];
    float axisB[4];
    float perpA[4];
    float perpA2[4];
    float referenceA[4];
    float lowerDirB[4];
    float upperDirB[4];
    VT_JointCone cones[2];
    int coneCount;
    float damping;
    VT_PoolLinks poolLinks;
};
static_assert(sizeof(VT_JointConstraint) == 320, "VT_JointConstraint layout");

struct alignas(16) VT_WheelConstraint
{
    VT_ConstraintHeader header;
    float contactPoint[4];
    float contactNormal[4];
    float anchor[4];
    float suspensionAxis[4];
    float axle[4];
    float p[8];
    float scale1;
    float scale2;
    float driveSpeed;
    float driveTorque;
    float brakeTorque;
    float spin;
    float groundSpeed;
    float spinAngle;
    float extension;
    float lastSpringImpulse;
    int mode;
    uint32_t flags;
    VT_ImpulseSlot caches[4];
    void *springRow;
    void *sidewaysRow;
    void *forwardRow;
    int spare;
    VT_PoolLinks poolLinks;
};
static_assert(sizeof(VT_WheelConstraint) == 240, "VT_WheelConstraint layout");

struct alignas(16) VT_ActuatorConstraint
{
    VT_ConstraintHeader header;
    VT_Transform currentFrame;
    VT_Transform targetFrame;
    float targetAngularVelocity[3];
    float strength;
    float scale;
    int enabled;
    VT_ImpulseSlot caches[3];
    VT_PoolLinks poolLinks;
};
static_assert(sizeof(VT_ActuatorConstraint) == 208, "VT_ActuatorConstraint layout");

struct alignas(16) VT_AngularConstraint
{
    VT_ConstraintHeader header;
    float directionA[4];
    float axisA[4];
    float vectorB[4];
    float secondVector[4];
    float time;
    float angle;
    uint8_t enabled;
    VT_ImpulseSlot caches[1];
    VT_PoolLinks poolLinks;
};
static_assert(sizeof(VT_AngularConstraint) == 112, "VT_AngularConstraint layout");

// Its header has no spare word.
struct VT_VehicleWorldConstraint
{
    VT_Body *bodyA;
    VT_Body *bodyB;
    void *islandNext;
    VT_ImpulseSlot caches[4];
    uint8_t flag1;
    uint8_t flag2;
    float limit1;
    float limit2;
    VT_PoolLinks poolLinks;
};
static_assert(sizeof(VT_VehicleWorldConstraint) == 64, "VT_VehicleWorldConstraint layout");

struct alignas(16) VT_VehicleFrameConstraint
{
    VT_ConstraintHeader header;
    VT_Transform frame;
    VT_ImpulseSlot caches[4];
    float cleared[3];
    VT_Body *kinematicBody;
    VT_PoolLinks poolLinks;
};
static_assert(sizeof(VT_VehicleFrameConstraint) == 144, "VT_VehicleFrameConstraint layout");

// A node of the library's height-balanced trees keyed by two words.
struct VT_TreeNode
{
    VT_TreeNode *left;
    VT_TreeNode *right;
    int balance;
    uint32_t key[2];
};

struct VT_ContactPair;

// One contact manifold, carved from frame arena A: this header, then the
// points on A and on B (pointCount vectors of four floats each) and one
// warm-start record of three impulse slots per point.
struct VT_Manifold
{
    float normal[4];
    float friction;
    float restitution;
    float maxBounceSpeed;
    uint32_t flags;
    int pointCount;
    VT_Manifold *next;
    void *partnerProxy;
    float timeOfImpact;
    void *candidate;
    VT_ContactPair *pair;
};
static_assert(sizeof(VT_Manifold) == 56, "VT_Manifold layout");

// A manifold's point arrays and warm-start records follow its header.
inline const float (*VT_ManifoldPointsA(const VT_Manifold *m))[4]
{
    return (const float(*)[4])(m + 1);
}
inline const float (*VT_ManifoldPointsB(const VT_Manifold *m))[4]
{
    return VT_ManifoldPointsA(m) + m->pointCount;
}
inline VT_ImpulseSlot *VT_ManifoldCaches(VT_Manifold *m)
{
    return (VT_ImpulseSlot *)(VT_ManifoldPointsB(m) + m->pointCount);
}

struct VT_ContactPair
{
    VT_Body *bodyA;
    VT_Body *bodyB;
    VT_ContactPair *islandNext;
    VT_Manifold *currentManifolds;
    VT_Manifold *previousManifolds;
    int kind;
    VT_TreeNode tree;
    VT_PoolLinks poolLinks;
};
static_assert(sizeof(VT_ContactPair) == 52, "VT_ContactPair layout");

VT_PointConstraint *VT_CreatePointConstraint(VT_Body *bodyA, VT_Body *bodyB, int flags);
VT_HingeConstraint *VT_CreateHingeConstraint(VT_Body *bodyA, VT_Body *bodyB, int flags);
VT_DistanceConstraint *VT_CreateDistanceConstraint(VT_Body *bodyA, VT_Body *bodyB, int flags);
VT_JointConstraint *VT_CreateJointConstraint(VT_Body *bodyA, VT_Body *bodyB, int flags);
VT_WheelConstraint *VT_CreateWheelConstraint(VT_Body *bodyA, VT_Body *bodyB, int flags);
VT_ActuatorConstraint *VT_CreateActuatorConstraint(VT_Body *bodyA, VT_Body *bodyB, int flags);
VT_AngularConstraint *VT_CreateAngularConstraint(VT_Body *bodyA, VT_Body *bodyB, int flags);
VT_VehicleWorldConstraint *VT_CreateVehicleWorldConstraint(VT_Body *bodyA, VT_Body *bodyB, int flags);
VT_VehicleFrameConstraint *VT_CreateVehicleFrameConstraint(VT_Body *bodyA, VT_Body *bodyB, int flags);
void VT_DestroyPointConstraint(VT_PointConstraint *c);
void VT_DestroyHingeConstraint(VT_HingeConstraint *c);
void VT_DestroyDistanceConstraint(VT_DistanceConstraint *c);
void VT_DestroyJointConstraint(VT_JointConstraint *c);
void VT_DestroyWheelConstraint(VT_WheelConstraint *c);
void VT_DestroyActuatorConstraint(VT_ActuatorConstraint *c);
void VT_DestroyAngularConstraint(VT_AngularConstraint *c);
void VT_DestroyVehicleWorldConstraint(VT_VehicleWorldConstraint *c);
void VT_DestroyVehicleFrameConstraint(VT_VehicleFrameConstraint *c);

void VT_PointSetAnchors(VT_PointConstraint *c, const float *anchorA, const float *anchorB);
void VT_HingeSetup(VT_HingeConstraint *c, const float *anchorA, const float *anchorB, const float *axisA,
                   const float *axisB, const float *referenceA, const float *referenceB, float lowerAngle,
                   float upperAngle, float friction);
void VT_DistanceSetup(VT_DistanceConstraint *c, const float *anchorA, const float *anchorB, float minLength,
                      float maxLength);
void VT_ActuatorSetup(VT_ActuatorConstraint *c, float strength, const VT_Transform frame);
void VT_JointSetAnchors(VT_JointConstraint *c, const float *anchorA, const float *anchorB);
void VT_JointSetAxes(VT_JointConstraint *c, const float *axisA, const float *referenceA);
void VT_JointSetHinge(VT_JointConstraint *c, const float *axisA, const float *axisB, const float *referenceA,
                      const float *referenceB, float lowerAngle, float upperAngle);
void VT_JointSetSwing(VT_JointConstraint *c, const float *axisA, const float *axisB, const float *referenceA,
                      const float *referenceB, float lowerAngle, float upperAngle);
void VT_JointSetTwistLimits(VT_JointConstraint *c, const float *referenceB, float lowerAngle, float upperAngle);
// Fills the next cone entry; false (nothing stored) when both are taken.
bool VT_JointAddCone(VT_JointConstraint *c, const float *axis, float angle);
void VT_JointSetConeAngle(VT_JointCone *cone, float angle);
void VT_JointSetDamping(VT_JointConstraint *c, float damping);
float VT_JointSnapTogether(VT_JointConstraint *c);
void VT_WheelSetup(VT_WheelConstraint *c, const float *anchor, const float *suspensionAxis, const float *axle,
                   const float *p);
void VT_WheelSetDrive(VT_WheelConstraint *c, float speed, float torque);
void VT_WheelGetDrive(const VT_WheelConstraint *c, float *speed, float *torque);
void VT_WheelSetBrake(VT_WheelConstraint *c, float torque);
void VT_WheelGetRay(const VT_WheelConstraint *c, const VT_Transform bodyTransform, float *start, float *end);
void VT_WheelSetContact(VT_WheelConstraint *c, VT_Body *groundBody, const float *point, const float *normal);
void VT_WheelClearContact(VT_WheelConstraint *c);

// ---------------------------------------------------------------------------
// Narrow phase: candidate pairs, GJK queries and contact features

// Where the gathered contact features go: a bump region whose current
// position is the write cursor.
struct VT_ScratchArena
{
    char *start;
    char *end;
    char *current;
};

// One gathered feature point (in the scratch). Offset from the reference
// point, later its flattened position; measure = the squared sine of the
// angle between the offset and the gather direction (2 at the reference
// point), later the 2-D x; the squared distance, later the 2-D y.
struct VT_FeaturePoint
{
    float offset[3];
    float spare;
    float measure;
    float distanceSq;
    uint32_t contact[2];
};
static_assert(sizeof(VT_FeaturePoint) == 32, "VT_FeaturePoint layout");

// The features of one shape of a pair, in that shape's frame. The gather
// direction points into the shape, away from the other one.
struct VT_FeatureSet
{
    float planeNormal[4];
    float referencePoint[4];
    float gatherDirection[4];
    float distanceTolerance;
    float angleTolerance;
    int pointsAtReference;
    VT_ScratchArena *scratch;
    VT_FeaturePoint *firstPoint;
    int pointCount;
    VT_FeaturePoint **pointList;
    VT_FeaturePoint **outline;
    int outlineCount;
};

// The per-pair cache of the distance search, kept between sub-steps.
enum VT_GjkCacheFlags : uint32_t
{
    VT_GJK_CACHE_USED = 0x01,
    VT_GJK_CACHE_REVERSED = 0x02, // stored for the owners in the reverse of the key's order
    VT_GJK_CACHE_DIRECTION = 0x04,
    VT_GJK_CACHE_SIMPLEX = 0x08,
};

struct VT_GjkCache
{
    float direction[4];   // world
    float pointsA[4][4];  // A's shape frame
    float pointsB[4][4];  // B's shape frame
    int pointCount;
    uint32_t flags;       // VT_GjkCacheFlags; the other bits are the store's
    VT_TreeNode tree;     // the store's tree of caches, keyed by the two owners
    VT_PoolLinks poolLinks;
};

// A broad-phase proxy: a shape that moves with a body. The library's own
// body proxies and the host's proxies share this record; the host uses the
// last words as per-query and cache links, the library as pool links.
struct VT_Proxy
{
    float mins[3];
    float maxs[3];
    uint32_t flags;
    VT_Proxy *next;
    VT_Proxy *groupLink;
    void *sapObject;
    uint32_t groupBits;
    VT_Body *body;
    const float (*bodyTransform)[4];
    const float (*worldTransform)[4];
    const float (*localTransform)[4];
    VT_Shape *shape;
    uint32_t owner;
    int surfaceType;
    int zero;
    uint32_t callbackOwner;
    void *activationCallback;
    union
    {
        struct
        {
            VT_Proxy *queryNext[6];
            VT_Proxy *cacheLeft;
            VT_Proxy *cacheRight;
            int cacheBalance;
        } host;
        VT_PoolLinks poolLinks;
    };
};
static_assert(sizeof(VT_Proxy) == 120, "VT_Proxy layout");

// One candidate pair of proxies for the narrow phase.
struct VT_Candidate
{
    VT_Candidate *next;
    VT_Proxy *proxyA;
    VT_Proxy *proxyB;
    VT_GjkCache *cache;
};
static_assert(sizeof(VT_Candidate) == 16, "VT_Candidate layout");

struct VT_CandidateBucket
{
    VT_Candidate *head;
    VT_Candidate *tail;
};

// Candidates are dealt to the buckets in turn so that the collision jobs
// get about equal shares.
struct VT_CandidateBatches
{
    VT_CandidateBucket buckets[6];
    int nextBucket;
    int bucketCount;
};
static_assert(sizeof(VT_CandidateBatches) == 56, "VT_CandidateBatches layout");

// The distance search's working state (one per job or query).
struct VT_GjkSolver;

VT_ContactPair *VT_GetContactPair(VT_Body *bodyA, VT_Body *bodyB);
VT_ContactPair *VT_FindContactPair(VT_Body *a, VT_Body *b);
void VT_FreeContactPair(VT_ContactPair *pair);

// ---------------------------------------------------------------------------
// Solver rows (one island sub-step on one solver context)
//
// A row's relative velocity is d . ((v1 + w1 x r1) - (v2 + w2 x r2)); an
// impulse lambda adds lambda d / m1 to body 1 and the opposite to body 2.
// Body 1 always has a solver body; body 2 without one is external (infinite
// mass, its point velocity fixed for the sub-step).

struct VT_SolverBody
{
    VT_SolverBody *next;
    float invInertiaWorld[3][4];
    float dv[4];
    float dw[4];
    float invMass;
    VT_Body *body;
};

enum VT_RowFlags : uint32_t
{
    VT_ROW_FRICTION_BOUNDS = 0x01,
    VT_ROW_CLAMPED = 0x02,
    VT_ROW_CONE_SCALED = 0x04,
};

struct VT_LinearRow
{
    VT_LinearRow *next;
    float n[4];
    float r1[4];
    float r2[4]; // or the world point when body 2 is external
    float w1[4];
    float w2[4]; // or body 2's point velocity when it is external
    float lower;
    float upper;
    float lambda;
    float target;
    float bias;
    float softness;
    float K;
    float mu;
    uint32_t flags;
    VT_LinearRow *normalRow;
    VT_SolverBody *body1;
    VT_SolverBody *body2;
    VT_ImpulseSlot *slot;
};

struct VT_AngularRow
{
    VT_AngularRow *next;
    float a[4];
    float u1[4];
    float u2[4];
    float i1a[4];
    float i2a[4]; // or body 2's angular velocity when it is external
    float lower;
    float upper;
    float lambda;
    float target;
    float bias;
    float softness;
    float K;
    VT_SolverBody *body1;
    VT_SolverBody *body2;
    VT_ImpulseSlot *slot;
};

struct VT_PointBlock
{
    VT_PointBlock *next;
    float r1[4];
    float r2[4];
    float w[6][4]; // body 1 x, body 2 x (or the point velocity), body 1 y, body 2 y, body 1 z, body 2 z
    float P[4];
    float target[4];
    float bias[4];
    float invK[3][4];
    float diagK[4];
    float softness;
    VT_SolverBody *body1;
    VT_SolverBody *body2;
    VT_ImpulseSlot *slots; // x, y, z
};

struct VT_FrictionRowSet
{
    VT_FrictionRowSet *next;
    VT_LinearRow normal;
    VT_LinearRow *friction1;
    VT_LinearRow *friction2;
};

struct VT_PatchPoint
{
    float r1[4];
    float r2[4];
    float t[4];
    float i1n[4];
    float i2n[4]; // or body 2's point velocity when it is external
    float i1t[4];
    float i2t[4];
    float lambdaN;
    float lambdaT;
    float targetN;
    float targetT;
    float biasN;
    float Kn;
    float Kt;
    float Knt;
    VT_ImpulseSlot *slots;   // normal, then the friction impulse across the contact (two slots)
    float invKn;             // 1/Kn and 1/Kt: a sweep multiplies, as two divisions
    float invKt;             // cost as much as the rest of a point's solve
};

struct VT_ContactPatch
{
    VT_ContactPatch *next;
    float n[4];
    float mu;
    VT_SolverBody *body1;
    VT_SolverBody *body2;
    VT_PatchPoint *points;
    int count;
};

template <typename Row> struct VT_RowList
{
    Row *head;
    Row *tail;
};

struct VT_SolverContext
{
    int frameBase;
    int nextFrameBase;
    int velocityIterations;
    int positionIterations;
    VT_Body *islandList;
    int readFrame;
    int writeFrame;
    int firstSweepBudget;
    int secondSweepBudget;
    float firstThreshold;
    float secondThreshold;
    float subStepLength;
    char *arenaStart;
    char *arenaEnd;
    char *arenaCursor;
    char *arenaMark;
    VT_SolverBody *solverBodyHead;
    VT_SolverBody *solverBodyTail;
    int load;
    VT_RowList<VT_LinearRow> linearRows;
    VT_RowList<VT_PointBlock> pointBlocks;
    VT_RowList<VT_AngularRow> angularRows;
    VT_RowList<VT_FrictionRowSet> frictionSets;
    VT_RowList<VT_ContactPatch> contactPatches;
};
static_assert(sizeof(VT_SolverContext) == 116, "VT_SolverContext layout");

// Carves from the context's arena with 16-byte alignment; null when full.
void *VT_ContextAlloc(VT_SolverContext *context, uint32_t size);
// Empties the row and solver-body lists and rewinds the arena to its mark.
void VT_ResetContextRows(VT_SolverContext *context);
VT_SolverBody *VT_AddSolverBody(VT_SolverContext *context, VT_Body *body);
// Forgets the solver bodies of the context's bodies (their solverRecord).
void VT_ReleaseSolverBodies(VT_SolverContext *context);

void VT_SetupLinearRow(VT_LinearRow *row, VT_Body *bodyA, const float *pA, VT_Body *bodyB, const float *pB,
                       const float *n, VT_ImpulseSlot *slot, const float *lever);
void VT_SetupAngularRow(VT_AngularRow *row, VT_Body *bodyA, const float *uA, VT_Body *bodyB, const float *uB,
                        const float *axis, VT_ImpulseSlot *slot);
void VT_SetupPointBlock(VT_PointBlock *block, VT_Body *bodyA, const float *pA, VT_Body *bodyB, const float *pB,
                        VT_ImpulseSlot *slots, float h, bool soft, float stiffness, float damping);
float VT_LinearRowPositionError(const VT_LinearRow *row);
float VT_LinearRowVelocityError(const VT_LinearRow *row);
void VT_LinearRowResponse(const VT_LinearRow *row, float *out);
float VT_LinearRowTrialImpulse(VT_LinearRow *row);

// Row adders: carve, append at the tail of the kind's list, set up. Null
// when the context's arena is full or the two bodies are both external.
VT_LinearRow *VT_AddLinearRow(VT_SolverContext *context);
VT_AngularRow *VT_AddAngularRow(VT_SolverContext *context, VT_Body *bodyA, const float *vectorA, VT_Body *bodyB,
                                const float *vectorB, const float *axis, VT_ImpulseSlot *slot);
VT_PointBlock *VT_AddPointRows(VT_SolverContext *context, VT_Body *bodyA, const float *worldAnchorA, VT_Body *bodyB,
                               const float *worldAnchorB, VT_ImpulseSlot *slots, float dt, bool soft, float stiffness,
                               float damping);
VT_FrictionRowSet *VT_AddFrictionRowSet(VT_SolverContext *context);
VT_ContactPatch *VT_AddContactPatch(VT_SolverContext *context, int pointCount);
// One point of a patch whose normal is set: offsets, tangent, the inverse
// inertia products and the effective masses of the normal and the tangent.
void VT_SetupPatchPoint(VT_ContactPatch *patch, VT_PatchPoint *point, VT_Body *bodyA, const float *pA,
                        VT_Body *bodyB, const float *pB, const float *tangent, VT_ImpulseSlot *slots);
// Limit rows: b = -error / max(dt, 1/240), a closing b cut to 0.3 of itself
// and to -maxApproach; b >= 0 is the target (a gap may close in the step),
// otherwise the position bias.
void VT_SetLimitBias(VT_AngularRow *row, float dt, float maxApproach);
void VT_SetLimitBiasLinear(VT_LinearRow *row, float dt, float maxApproach);
void VT_SetLimitBiasOffset(VT_LinearRow *row, float dt, float offset, float maxApproach);
// Two locked angular rows about perp1 and perp2 keeping axisA on axisB.
bool VT_AddAxisAlignRows(VT_SolverContext *context, VT_Body *bodyA, const float *axisA, VT_Body *bodyB,
                         const float *axisB, const float *perp1, const float *perp2, VT_ImpulseSlot *caches, float dt);

// Sweeps every row of the context until no row's velocity changed by more
// than threshold (a squared speed) in a sweep, at most sweeps times and at
// least once (none when the threshold is 0 or less); returns the sweeps made.
int VT_IterateRows(VT_SolverContext *context, int sweeps, float threshold);
void VT_SolveRows(VT_SolverContext *context);

void VT_IntegrateVelocity(VT_Body *body, float h);
void VT_IntegratePosition(VT_Body *body, float h);
void VT_AdvanceCopy(VT_Body *copy, float h);
void VT_UpdateRest(VT_Body *body, float h);

// ---------------------------------------------------------------------------
// The world

struct VT_FrameArena
{
    char *start;
    char *end;
    char *current;
    char *mark;
};

enum VT_WorldFlags : uint32_t
{
    VT_WORLD_IN_COLLISION = 0x01,
};

enum
{
    VT_SOLVER_CONTEXT_COUNT = 6,
};

struct alignas(16) VT_World
{
    uint32_t flags;
    float subStepLength;
    int stepCounter;
    void (*collideCallback)();
    float maxSubStep;
    int velocityIterations;
    int positionIterations;
    VT_Body worldBody;
    int solverContexts; // contexts (solver jobs) a sub-step uses, 1 to VT_SOLVER_CONTEXT_COUNT
    VT_TreeNode *pairTreeRoot;
    VT_Pool kinematicBodies;
    VT_Pool bodies;
    VT_Pool contactPairs;
    VT_FrameArena frameArenaA;
    VT_FrameArena frameArenaB;
    VT_Pool pointConstraints;
    VT_Pool hingeConstraints;
    VT_Pool distanceConstraints;
    VT_Pool jointConstraints;
    VT_Pool wheelConstraints;
    VT_Pool vehicleWorldConstraints;
    VT_Pool vehicleFrameConstraints;
    VT_Pool actuatorConstraints;
    VT_Pool angularConstraints;
    void **islandBuffer;
    int islandCapacity;
    VT_SolverContext contexts[VT_SOLVER_CONTEXT_COUNT];
};
static_assert(sizeof(VT_World) == 1392, "VT_World layout");

int VT_CreateWorld(const VT_WorldDesc *desc, VT_Arena *arena);
// One host frame: equal sub-steps no longer than the world's maxSubStep.
void VT_StepWorld(float dt);
void VT_DestroyWorld();
VT_World *VT_GetWorld();
void VT_SetMaxSubStep(float seconds);
float VT_GetMaxSubStep();
// A world's sweep budgets until the host sets its own: the velocity pass
// and the position pass of every island sub-step.
enum
{
    VT_DEFAULT_VELOCITY_ITERATIONS = 8,
    VT_DEFAULT_POSITION_ITERATIONS = 16,
};
void VT_SetVelocityIterations(int n);
void VT_GetVelocityIterations(int *out);
void VT_SetPositionIterations(int n);
void VT_GetPositionIterations(int *out);
// How many solver contexts, and so jobs, a sub-step spreads its islands over:
// three by default, clamped to 1 .. VT_SOLVER_CONTEXT_COUNT. Each context
// solves in an equal slice of the island buffer, which must hold the
// largest island's records.
void VT_SetSolverContexts(int n);
int VT_GetSolverContexts();
void VT_SetCollideCallback(void (*callback)());
void VT_SetIslandBuffer(void **buffer, int capacity);
void VT_ClearIslandBuffer();

int VT_GetKinematicBodyCount();
int VT_GetBodyCount();
int VT_GetPointConstraintCount();
int VT_GetHingeConstraintCount();
int VT_GetDistanceConstraintCount();
int VT_GetJointConstraintCount();
int VT_GetWheelConstraintCount();
int VT_GetActuatorConstraintCount();
int VT_GetAngularConstraintCount();
int VT_GetContactPairCount();
int VT_GetVehicleWorldConstraintCount();
int VT_GetVehicleFrameConstraintCount();

void VT_ClearPointConstraints();
void VT_ClearHingeConstraints();
void VT_ClearDistanceConstraints();
void VT_ClearJointConstraints();
void VT_ClearWheelConstraints();
void VT_ClearActuatorConstraints();
void VT_ClearAngularConstraints();
void VT_ClearVehicleWorldConstraints();
void VT_ClearVehicleFrameConstraints();

// The host's rule for one block holding a request list: each request's
// running total rounded up to its alignment, the block aligned to the
// largest. Allocates the block (only while the arena has none).
void Phys_InitArena(VT_Arena *arena, const VT_MemRequestList *list);

// The public headers of the library's parts.
#include "physics/vt/vt_collision.h"
#include "physics/vt/vt_broadphase.h"
#include "physics/vt/vt_gjk.h"
#include "physics/vt/vt_contact.h"
#include "physics/vt/vt_boxbox.h"
#include "physics/vt/vt_pair_response.h"
