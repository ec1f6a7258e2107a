// Physics objects: the engine's handle on one simulated thing, tying a
// library body to its collision shape, its proxy, its owner and material,
// with the pose of the last step kept for drawing. Shared by owner id and
// reference counted. Included through physics/physics.h.
#pragma once

#include <stddef.h>

#include "core/core.h"
#include "physics/phys/phys_geom.h"
#include "physics/physics.h"
#include "physics/phys/phys_preset.h"
#include "physics/vt/vt_library.h"

enum PhysObjKind
{
    PHYS_OBJ_KIND_GENERAL = 0,   // entities, vehicles, kinematic objects
    PHYS_OBJ_KIND_PIECES = 1,    // effect pieces and jointed model bodies
    PHYS_OBJ_KIND_RAGDOLL = 2,   // ragdoll bones
    PHYS_OBJ_KIND_COUNT = 3,
};

enum
{
    PHYS_MAX_KINEMATIC_OBJECTS = 16,
    PHYS_MAX_COLLISION_PIECES = 16,
    PHYS_OBJ_GROUP_BITS = 7,   // world geometry, entities and kinematic bodies, dynamic entities
    PHYS_OBJ_GROUP_WORLD = 0x1,
    PHYS_PROXY_RECOMPUTE_WORLD = 0x40,
    PHYS_PROXY_COMPOUND_PART = 0x100,
    PHYS_PROXY_COMPOUND_FLAGS = 2,
};

struct alignas(16) PhysObj
{
    VT_Body *body;
    void *vehicle;
    phys_gjk_geom *geom;
    PhysObj *nextInKind;
    VT_Transform geomOffset;
    VT_Transform geomWorld;
    VT_Proxy *proxy;
    Vec3 prevOrigin;
    Axis3 prevAxis;
    int presetKind;
    float friction;
    float bounce;
    int ownerId;
    int refCount;
    int waterState;
    int floatForce;
    int floatStartTime;
    int nextRippleTime;
    float impactTimer;
    float priorityTimer;
    int impactFlags;
    float mass;
    int kind;   // the list the object is in
    PhysPoolLinks poolLinks;
};
static_assert(sizeof(PhysObj) == 272, "PhysObj layout");
static_assert(offsetof(PhysObj, geomOffset) == 16, "PhysObj layout");
static_assert(offsetof(PhysObj, proxy) == 144, "PhysObj layout");
static_assert(offsetof(PhysObj, poolLinks) == 252, "PhysObj layout");

struct PhysCreateDesc
{
    Vec3 origin;
    Axis3 axis;
    Vec3 velocity;
    Vec3 angularVelocity;
    float mass;
    float friction;
    float bounce;
    int time;
    int presetKind;
    int ownerId;
    int floatForce;
    int waterState;
};
static_assert(sizeof(PhysCreateDesc) == 104, "PhysCreateDesc layout");

struct PhysObjList
{
    PhysObj *head;
    PhysObj *tail;
    int count;
};

extern PhysObjList physObjLists[PHYS_OBJ_KIND_COUNT];
extern PhysObj *physKinematicObjects[PHYS_MAX_KINEMATIC_OBJECTS];

// Creation. The shape handed in passes to the object, or is freed when the
// object is shared or cannot be made. Null when the library has no body or
// the pool no record left.
PhysObj *Phys_ObjCreate(int kind, const Vec3 &velocity, const PhysPreset *preset, const Vec3 &origin, const Axis3 &axis,
                        phys_gjk_geom *geom, int ownerId);
PhysObj *Phys_ObjCreateFromDesc(const PhysCreateDesc *desc, int kind, phys_gjk_geom *geom);
PhysObj *Phys_ObjCreateKinematic(const Vec3 &origin, int ownerId);
// Drops one reference; the last one frees the body, the shape and the proxy.
void Phys_ObjDestroy(int kind, PhysObj *obj);

// The object's collision proxies (one per piece of a shape list, grouped in
// a compound unless there is one piece) in the broad phase.
void Phys_ObjAddCollision(PhysObj *obj);
// A compound proxy with no parts yet, and a body proxy taken off the proxy
// list into it; the compound's group bits gather its parts'.
VT_CompoundProxy *Phys_CreateCompoundProxy();
void Phys_AddCompoundPart(VT_CompoundProxy *compound, VT_Proxy *part);
void Phys_ObjRemoveCollision(PhysObj *obj);

// Forces for the next step.
void Phys_ObjApplyImpulse(const Vec3 &impulse, const Vec3 &point, PhysObj *obj);
void Phys_ObjBulletImpact(PhysObj *obj, const Vec3 &direction, const Vec3 &hitPoint, float force, float scale);

// Poses: the one to draw, the current one, the one before the last step.
void Phys_ObjGetInterpolatedState(const PhysObj *obj, Vec3 &origin, Quat &rotation);
void Phys_ObjGetTransform(const PhysObj *obj, Axis3 &axis, Vec3 &origin);
void Phys_ObjGetPrevState(const PhysObj *obj, Vec3 &origin, Axis3 &axis);
void Phys_ObjSetPose(const Quat &rotation, PhysObj *obj, const Vec3 &origin);
void Phys_ObjSetPosition(PhysObj *obj, const Vec3 &origin);
void Phys_ObjSaveState(PhysCreateDesc *desc, const PhysObj *obj);

// Before each step: previous pose, drag, timers.
void Phys_ObjPreStep(PhysObj *obj, float seconds);
void Phys_PreStepAll(float seconds);
int Phys_ObjCount(int kind);

// A preset for an object without a preset file, from its surface type and
// size; returns its canFloat.
int Phys_InitSurfaceParams(PhysPreset *preset, int surfaceType, const Vec3 &extents);

// The object pool: a recycled record or one carved from the arena (null when
// it is full), cleared but for its links and put at the head of the live list.
PhysObj *PhysObjPool_Alloc();
void PhysObjPool_Free(PhysObj *obj);

// Vector and rigid-transform helpers; outputs may be inputs.
void PhysVec3_Scale(float *v, float s);
double PhysVec3_Length(const float *v);
double PhysVec3_Dot(const float *a, const float *b);
// Rotation parts: a times the transpose of b (rows dotted with rows).
void PhysMat44_MultiplyRotationTransposed(const VT_Transform a, const VT_Transform b, VT_Transform out);
void PhysMat44_Identity(VT_Transform out);
void PhysMat44_CopyAffine(const VT_Transform in, VT_Transform out);
void PhysMat44_Transpose(const VT_Transform in, VT_Transform out);
void PhysMat44_InverseRigid(const VT_Transform in, VT_Transform out);
// (point - translation) in the rows' frame.
void PhysMat44_InvTransformPoint(const VT_Transform m, const float *point, float *out);
// Rotation about a unit axis; translation 0, last column (0, 0, 0, 1).
void PhysMat44_FromAxisCosSin(const float *axis, float c, float s, VT_Transform out);
