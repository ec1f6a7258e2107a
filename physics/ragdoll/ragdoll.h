// Ragdolls: the records of dying characters' physical bodies, their state
// machine from waiting for the display object to resting in the last pose,
// the capsule bodies and joints built from the display object's bones, and
// what the client game asks of them. Included through physics/physics.h.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/core.h"
#include "physics/ragdoll/ragdoll_def.h"

struct DObj;
struct PhysObj;
struct VT_CompoundProxy;
struct VT_ForcedPair;
struct VT_DistanceConstraint;
struct VT_JointConstraint;

enum RagdollState
{
    RAGDOLL_STATE_IDLE = 0,
    RAGDOLL_STATE_WAITING = 1,    // for the display object's bones
    RAGDOLL_STATE_CAPTURING = 2,  // the animated pose, two frames
    RAGDOLL_STATE_BUILDING = 3,
    RAGDOLL_STATE_SIMULATING = 4,
    RAGDOLL_STATE_DONE = 5,       // the last pose kept
    RAGDOLL_STATE_INERT = 6,
    RAGDOLL_STATE_COUNT = 7,
};

enum
{
    RAGDOLL_POSE_COUNT = RAGDOLL_MAX_BONES + RAGDOLL_MAX_LERP_BONES,
    RAGDOLL_MAX_PUSHES = 2,
    RAGDOLL_NO_BONE = 255,
    RAGDOLL_FLAG_FLOATING = 0x2,
    RAGDOLL_WAIT_FRAMES = 3,           // frames without the bones before giving up
    RAGDOLL_CLIENT_ENTITY_LIMIT = 1024,
    RAGDOLL_CLIENT_SECOND_LIMIT = 2048,
};

struct RagdollBone
{
    int parent;
    uint8_t dobjBone1;   // RAGDOLL_NO_BONE when not in the display object
    uint8_t dobjBone2;
    PhysObj *obj;
    float length;
    Vec3 capsuleCentre;
};

struct RagdollLerpSlot
{
    int bone;
    uint8_t dobjBone;
};

struct RagdollJointSlot
{
    VT_JointConstraint *joint;
    int spare;
};

struct RagdollPose
{
    Vec3 origin;
    float spare;
    Quat rotation;
};

struct RagdollBasePose
{
    Quat rotation;
    Vec3 origin;
};

struct RagdollBody
{
    int refCount;   // 0: free
    int defIndex;
    int dobjHandle;
    DObj *dobj;     // cached; null: looked up by handle
    void *entity;
    Vec3 rootOffset;
    int localClient;
    int state;
    int stateTime;
    int stateFrames;
    int poseDeltaTime;
    int restTime;
    int boneCount;
    RagdollBone bones[RAGDOLL_MAX_BONES];
    int lerpCount;
    RagdollLerpSlot lerps[RAGDOLL_MAX_LERP_BONES];
    int jointCount;
    RagdollJointSlot joints[RAGDOLL_MAX_JOINTS];
    int curPose;
    RagdollPose poses[2][RAGDOLL_POSE_COUNT];
    RagdollBasePose basePoses[RAGDOLL_MAX_LERP_BONES];
    int flags;
    int pushCount;
    int pushHitLocation[RAGDOLL_MAX_PUSHES];
    Vec3 push[RAGDOLL_MAX_PUSHES];
    VT_CompoundProxy *compound;
    VT_ForcedPair *forcedPairs;
    int ropeLink;
    VT_DistanceConstraint *ropeJoint;
};

// Records: handle = index + 1; 0 is none.
RagdollBody *Ragdoll_Get(int handle);
int Ragdoll_HandleOf(const RagdollBody *r);
int Ragdoll_CountActive();

int Ragdoll_Create(int dobjHandle);
// The owner's release: the last one returns the record to state 0 and frees it.
void Ragdoll_Release(int handle);
void Ragdoll_UpdateAll(int msec);
bool Ragdoll_SetState(RagdollBody *r, int state);
bool Ragdoll_HasBones(RagdollBody *r);

RagdollBody *Ragdoll_QueuePush(int handle, const Vec3 &vector, int hitLocation);
void Ragdoll_Explosion(const Vec3 &origin, bool flat, const Vec3 &direction, float scale, float innerRadius,
                       float outerRadius);
// Writes the bodies' poses into the skeleton of the owner's display object
// when the owner's ragdoll flag is set and its ragdoll has been built.
void Ragdoll_SetSkeleton(bool ownerRagdoll, int handle, DObj *dobj, const uint32_t *wantedBones);
bool Ragdoll_GetRootOrigin(int handle, Vec3 *origin);
PhysObj *Ragdoll_GetBoneObject(int dobjHandle, uint16_t boneNameId);
bool Ragdoll_RebindBones(int handle);
// The rope code's release of a rope's joint (Ragdoll_FreeRopeJoint): every
// ragdoll whose rope link is linkId + 1 lets its distance joint go.
void Ragdoll_ReleaseRopeJoints(int linkId);

// The display object and the entity of a record (cached or looked up).
DObj *Ragdoll_GetDObj(const RagdollBody *r);
bool Ragdoll_GetEntityPose(const RagdollBody *r, Vec3 *origin, Vec3 *angles);

// Bodies, joints and simulation.
void Ragdoll_CapturePose(RagdollBody *r, RagdollPose *buffer);
bool Ragdoll_BuildPhysics(RagdollBody *r);
void Ragdoll_FreePhysics(RagdollBody *r);
void Ragdoll_SetBodyPoses(const RagdollPose *buffer, RagdollBody *r);
void Ragdoll_SetStartVelocities(RagdollBody *r);
bool Ragdoll_ValidatePose(RagdollBody *r);
void Ragdoll_ReadPoses(RagdollBody *r, RagdollPose *buffer);
void Ragdoll_UpdateJointDamping(RagdollBody *r);
void Ragdoll_ApplyPushes(RagdollBody *r);
bool Ragdoll_IsFinished(RagdollBody *r, int msec);
// The start velocity of two poses dt milliseconds apart: scaled to 600 when
// faster, and rising at most 50.
Vec3 Ragdoll_StartLinearVelocity(const Vec3 &from, const Vec3 &to, int dt);
// A bone's explosion weight at distance d.
float Ragdoll_ExplosionWeight(float d, float innerRadius, float outerRadius);
// The rotation turned half a turn about its own third axis when flip is set.
Quat Ragdoll_FlipRotation(const Quat &q, bool flip);

// The bone a hit location pushes (a script string of an existing lower-case
// name), 0 for a location without one.
uint16_t DynEnt_BoneForHitLocation(int hitLocation);
