// Joints between physics objects, and jointed model bodies: the client-side
// physical form of a breakable piece of a model, whose named bones become
// bodies joined by the model's constraints while the piece's health lies in
// each constraint's window. Included through physics/physics.h.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/core.h"
#include "physics/phys/phys_preset.h"
#include "physics/vt/vt_library.h"

struct PhysObj;

enum
{
    XDOLL_MAX_RECORDS = 16,
    XDOLL_MAX_BODIES = 16,
    XDOLL_MAX_JOINTS = PHYS_MAX_CONSTRAINTS,
    XDOLL_ROOT_BONE = 0,
    XDOLL_NO_BONE = 0xFF,
};

// Degrees to radians as the constraint files' angle limits are converted.
constexpr float XDOLL_DEGREES_TO_RADIANS = 0.017453292f;

struct XDollBody
{
    uint8_t boneIndex;     // in the display object
    uint16_t boneNameId;   // lower-case script string
    PhysObj *obj;          // null when the body could not be made
};
static_assert(sizeof(XDollBody) == 8, "XDollBody layout");

struct XDollPose
{
    Vec3 origin;
    float spare;
    Quat rotation;
};
static_assert(sizeof(XDollPose) == 32, "XDollPose layout");

struct XDollJoint
{
    int type;      // the constraint's PhysConstraintType
    int elapsed;   // milliseconds the joint has existed; kept when it is freed
    void *joint;   // library constraint, or null
};
static_assert(sizeof(XDollJoint) == 12, "XDollJoint layout");

struct XDoll
{
    int refCount;   // 0: free
    int entityNum;
    int localClient;
    int modelIndex;
    int pieceIndex;
    uint16_t nameId;   // the piece's name in lower case, or 0
    const PhysConstraints *constraints;
    int bodyCount;
    XDollBody bodies[XDOLL_MAX_BODIES];
    XDollPose poses[XDOLL_MAX_BODIES];
    XDollJoint joints[XDOLL_MAX_JOINTS];   // one per constraint, in order
    PhysObj *anchor;                       // kinematic, following anchorTagId, or null
    uint16_t anchorTagId;                  // "body_animate_jnt"
};
static_assert(sizeof(XDoll) == 872, "XDoll layout");
static_assert(offsetof(XDoll, constraints) == 24 && offsetof(XDoll, bodies) == 32 && offsetof(XDoll, poses) == 160 &&
                  offsetof(XDoll, joints) == 672 && offsetof(XDoll, anchor) == 864,
              "XDoll layout");

// Ragdoll joints: one library joint constraint, pivot and axes given in the
// world. Null (after the physics channel's warning) when the pool is empty.
VT_JointConstraint *Phys_CreateHingeJoint(PhysObj *objA, PhysObj *objB, const Vec3 &pivot, const Vec3 &axis,
                                          float damping, float minAngle, float maxAngle);
// count (1 to 3) limit axes: a swing about the first, clamped to 1.2 radians
// either way, and a cone for each further one.
VT_JointConstraint *Phys_CreateSwivelJoint(PhysObj *objA, PhysObj *objB, const Vec3 &pivot, int count, const Vec3 *axes,
                                           const float *mins, const float *maxs);

// Constraints of jointed model bodies; points and axes are in A's frame.
// Null (after the physics channel's warning) when the pool is empty.
VT_PointConstraint *Phys_CreatePointConstraint(VT_Body *bodyB, VT_Body *bodyA, const float *pivot);
VT_HingeConstraint *Phys_CreateHingeConstraint(VT_Body *bodyB, VT_Body *bodyA, const float *pivot, const float *axis,
                                               const float *reference, float friction, float minAngle, float maxAngle);
VT_ActuatorConstraint *Phys_CreateActuatorConstraint(VT_Body *bodyA, VT_Body *bodyB, float power);

// Records are addressed by index + 1; 0 is none.
int XDoll_Create(int localClient, int entityNum, int modelIndex, int pieceIndex, const char *name, int health);
void XDoll_UpdateJoints(int handle, int health);
void XDoll_ApplyImpulse(int handle, const Vec3 &impulse, const Vec3 &point);
void XDoll_Free(XDoll *xdoll);
// Every record in use, whatever its count: the level's client physics is
// going away, and with it the entities the pieces belong to.
void XDoll_FreeAll();
// Once a frame: poses read back, joints aged, anchors moved to their tags.
void XDoll_UpdateAll(int msec);
// Writes the bodies' poses into the display object's skeleton.
void XDoll_SetSkeleton(int handle, int localClient, const uint32_t *wantedBones);

// The record of a handle, or null for 0 or a handle out of range.
XDoll *XDoll_Get(int handle);
// A joint is held while minHealth < health <= maxHealth.
bool XDoll_HealthInWindow(const PhysConstraint *constraint, int health);
