// The physics vehicle model: a vehicle whose definition is a physics vehicle
// is a rigid body of the physics world carried on up to six wheel
// constraints. Its record, pool, controller, driver input, damage hooks and
// the client's prediction. Included through vehicles/vehicles.h.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "gameshared/bg_records.h"
#include "physics/physics.h"

struct GameEntity;
struct DObj;
struct EntityState;
struct VehicleInfo;
struct XModel;
struct Vehicle;

enum
{
    NITROUS_WHEEL_COUNT = 6,
    NITROUS_MAX_RECORDS = 20,   // the physics arena's vehicle pool

    // flags
    NITROUS_FLAG_NO_BODY = 0x1,
    NITROUS_FLAG_BODY_CREATED = 0x2,
    NITROUS_FLAG_DEBUG = 0x8,
    NITROUS_FLAG_TANK = 0x10,
    NITROUS_FLAG_STEPPED = 0x40,

    // controlFlags
    NITROUS_CONTROL_HAND_BRAKE = 0x1,
    NITROUS_CONTROL_BRAKE = 0x2,
    NITROUS_CONTROL_FORWARD = 0x4,
    NITROUS_CONTROL_REVERSE = 0x8,
    NITROUS_CONTROL_COAST = 0x10,

    // role flags of the wheel constraints (bit 1 is the library's "on the ground")
    NITROUS_WHEEL_ON_GROUND = 0x1,
    NITROUS_WHEEL_LIBRARY_STATE = 0x4,
    NITROUS_WHEEL_STEERS = 0x8,
    NITROUS_WHEEL_DRIVEN = 0x10,
    NITROUS_WHEEL_HAND_BRAKE = 0x20,
    NITROUS_WHEEL_BRAKED = 0x40,

    // driver buttons of a wheeled vehicle
    NITROUS_BUTTON_THROTTLE = 0x80000,
    NITROUS_BUTTON_REVERSE = 0x100000,
    NITROUS_BUTTON_HAND_BRAKE = 0x200000,
};

// The base pose of one wheel bone: a 3x3 rotation (rows padded to four) and
// the translation in row 3; a missing bone leaves the translation at 0.
struct NitrousWheelPose
{
    float m[4][4];
};

struct alignas(16) NitrousVehicle
{
    int changeMarks[4];
    NitrousWheelPose wheelPose[NITROUS_WHEEL_COUNT];
    int wheelDamage[NITROUS_WHEEL_COUNT];
    const NitrousParams *params;
    float throttle;   // -1 reverse .. 1 forward
    float brake;      // 0 or 1
    float handBrake;  // 0 or 1
    float steer;      // -1 .. 1
    float forwardSpeed;
    float handBrakeSkidTime;
    GameEntity *owner;   // null on the client
    int entityNumber;
    const VehicleInfo *info;
    PhysObj *body;
    XModel *model;
    Vec3 spawnOrigin;
    Vec3 spawnAngles;
    VT_VehicleWorldConstraint *upright;
    int flags;
    VT_Transform savedTransform;
    UserCmd lastCmd;
    int cmdLocalClient;
    uint8_t hasCmd;
    float engineLoad;
    int wheelsOnGround;
    float tireFrictionSide;
    float tireFrictionFwd;
    float stuckTime;
    int renderTime;
    Vec3 renderOriginOffset;
    Vec3 renderAnglesOffset;
    float speedScale;
    int ownerId;
    int refCount;
    VT_WheelConstraint *wheel[NITROUS_WHEEL_COUNT];
    float maxSpeed;
    float engineForce;
    float handBrakeDamping;
    float brakeDamping;
    float coastDamping;
    float wheelRadius;
    float steerAngle;
    float steerAngleMax;
    float steerSpeed;
    float frontAxleX;
    float frontAxleY;
    float frontAxleZ;
    float wheelbase;
    int controlFlags;
    NitrousVehicle *prev;
    NitrousVehicle *next;
};
static_assert(offsetof(NitrousVehicle, wheelPose) == 16, "NitrousVehicle layout");
static_assert(offsetof(NitrousVehicle, params) == 424, "NitrousVehicle layout");
static_assert(offsetof(NitrousVehicle, savedTransform) == 504, "NitrousVehicle layout");
static_assert(offsetof(NitrousVehicle, lastCmd) == 568, "NitrousVehicle layout");
static_assert(offsetof(NitrousVehicle, wheel) == 692, "NitrousVehicle layout");
static_assert(offsetof(NitrousVehicle, next) == 776, "NitrousVehicle layout");
static_assert(sizeof(NitrousVehicle) == 784, "NitrousVehicle layout");
static_assert(sizeof(NitrousVehicle) <= PHYS_VEHICLE_RECORD_BYTES, "a record fits the physics arena's reservation");

// What the client's set-up reads of a client entity of entity type 13.
struct NitrousClientEntity
{
    int number;
    Vec3 origin;
    Vec3 angles;
    const DObj *obj;
};

// The active list (head first) and its count.
NitrousVehicle *NitrousVeh_ActiveHead();
int NitrousVeh_ActiveCount();

// The live record of a shared owner id with its count raised, else a fresh
// record at the head of the active list (count 1); null when the pool is
// spent. Callers hold critical section 20 (the server also 21).
NitrousVehicle *NitrousVeh_Acquire(int ownerId);
// Off the active list onto the free list; destroy the body first.
void NitrousVeh_Free(NitrousVehicle *veh);
void NitrousVeh_Reset(NitrousVehicle *veh);
// params null: the built-in block.
void NitrousVeh_InitServer(NitrousVehicle *veh, GameEntity *ent, const NitrousParams *params);
void NitrousVeh_InitClient(NitrousVehicle *veh, const NitrousClientEntity *cent, int localClient, const NitrousParams *params);
// keep: the body's transform is not saved and the wheels and upright are left alone.
void NitrousVeh_DestroyBody(NitrousVehicle *veh, int keep);
void NitrousVeh_EnsureBody(NitrousVehicle *veh);
void NitrousVeh_CreateBody(NitrousVehicle *veh);
// (Re)builds mass properties, wheels and the derived drive values.
void NitrousVeh_ApplyParams(const NitrousParams *params, NitrousVehicle *veh, int makeWheels);
// After the definitions were read again: every live record, without new wheels.
void NitrousVeh_ReloadAll();

// The driver's command of one vehicle (the movement callback).
void NitrousVeh_ServerSetUserCmd(int localClient, int vehicleEntityNumber, const UserCmd *cmd);
void NitrousVeh_ClientSetUserCmd(int localClient, int vehicleEntityNumber, const UserCmd *cmd);

// One physics step of the controller.
void NitrousVeh_Step(NitrousVehicle *veh, float dt);
void NitrousVeh_DebugDraw(NitrousVehicle *veh);
// What the physics step runs for the vehicles, inside critical section 21:
// every record's controller from the head, then (after the world step) the
// debug drawing; the wheels' ground traces once a sub-step.
void NitrousVeh_StepAll(float dt);
void NitrousVeh_DebugDrawAll();
void NitrousVeh_TraceAllWheels();

// Client prediction.
void NitrousVeh_GetRenderPose(NitrousVehicle *veh, Vec3 *origin, Vec3 *angles, int timeMs);
void NitrousVeh_ClientReconcile(NitrousVehicle *veh, const EntityState *state);

// Damage.
void NitrousVeh_DamageImpulse(NitrousVehicle *veh, int meansOfDeath, const Vec3 &direction, const Vec3 &hitPoint,
                              int damage);
void NitrousVeh_TreadDestroyed(NitrousVehicle *veh, const char *pieceName);
void NitrousVeh_SetWheelDamage(NitrousVehicle *veh, int state, uint16_t jointName);
void NitrousVeh_ClientBulletImpulse(NitrousVehicle *veh, const Vec3 &hitPoint, const Vec3 &impulse);

// The game's side: the think makes the record and reads the pose; the
// vehicle free drops it; pain and death pass their impulse.
void VEH_CreatePhysicsVehicle(GameEntity *ent);
// Forgets which entity numbers were warned of a full record pool: a new
// level or a loaded game warns again.
void VEH_ForgetPhysicsVehicleWarnings();
// Reads the body's pose into the vehicle and the entity; false without a body.
bool VEH_ReadPhysicsPose(GameEntity *ent);
void VEH_FreePhysicsVehicle(Vehicle *veh);
void VEH_PhysicsDamageImpulse(GameEntity *ent, int meansOfDeath, const Vec3 &direction, const Vec3 &hitPoint,
                              int damage);

// The water view of a record for the physics' buoyancy (a PhysVehicleWaterFn).
bool NitrousVeh_GetWater(const void *record, PhysVehicleWater *out);

// Whether the vehicle is a physics vehicle with its record ("launchvehicle" acts on those).
bool VEH_HasPhysicsState(const Vehicle *vehicle);
// The wheels of a physics vehicle that touched the ground at its last step;
// -1 for a vehicle without a physics record.
int VEH_PhysicsWheelsOnGround(const Vehicle *vehicle);

void Vec3_DivideScalar(float *v, float divisor);
