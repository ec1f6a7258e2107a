// The vehicle record: one of the pool of 64 that vehicle entities own, and
// the path records inside it. Included by vehicles/vehicles.h.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/core.h"
#include "game/game.h"
#include "vehicles/veh_nodes.h"

enum
{
    VEH_ENTNUM_NONE = 1023,
    VEH_WHEEL_COUNT = 6,     // front left, front right, back left, back right, middle left, middle right
    VEH_SEAT_COUNT = 9,      // 0 driver, 1 to 4 gunners, 5 to 8 passengers
    VEH_FLASH_TAG_COUNT = 5,
    VEH_ENTRY_POINT_COUNT = 3,
    VEH_THINK_INTERVAL = 50,   // ms

    // Vehicle flags.
    VEH_FLAG_DRIVER = 0x1,
    VEH_FLAG_SCRIPTED_AIR = 0x2,
    VEH_FLAG_MATERIAL_SPEED = 0x4,
    VEH_FLAG_MANTLE = 0x8,
    VEH_FLAG_TURRET_LOCKED = 0x10,
    VEH_FLAG_NO_PLAYER_DAMAGE = 0x20,
    VEH_FLAG_GAS_FIRING = 0x40,
    VEH_FLAG_FOLLOW_PATH = 0x80,

    // The entity of a vehicle.
    VEH_CONTENTS = 0x12080,
    VEH_CONTENTS_USABLE = 0x212080,
    VEH_CONTENTS_COLLMAP = 0x800000,
    VEH_CONTENTS_COLLMAP_USABLE = 0xa00000,
    VEH_CLIPMASK = 0x810211,
    VEH_EFLAG = 0x20000,
    VEH_ENT_FLAG = 0x100,
    VEH_SPAWNFLAG_USABLE = 0x1,
    VEH_HANDLER_INIT = 9,
    VEH_HANDLER_THINK = 10,
    VEH_HANDLER_FREED = 11,
};

// The wheels' tag names in wheel order.
extern const char *const veh_wheelTags[VEH_WHEEL_COUNT];
// The three entry points' tags: each the first, else the second.
extern const char *const veh_entryPointTags[VEH_ENTRY_POINT_COUNT][2];

struct VehicleTurret
{
    int32_t fireCooldown;   // ms
    float barrelLength;     // "tag_barrel" to "tag_flash"
    int32_t flags;          // 0x1 the barrel's line to the flash is blocked
    int32_t aimState;       // 2 rotating, 1 stopped this frame, 0 idle
    float rotScale;
};

struct VehicleJitter
{
    int32_t periodMin;
    int32_t periodMax;
    int32_t nextChange;
    Vec3 amplitude;
    float step;
    Vec3 offset;
    Vec3 smoothedOffset;
};

struct VehicleGunner
{
    int32_t fireCooldown;
    int32_t alternateFlash;
    int32_t flags;   // 0x2 a second flash tag, 0x4 the flashes alternate, 0x8 firing disabled
    float heat;
    int32_t overheated;
    int32_t aimState;
};

struct VehicleGunnerTarget
{
    int32_t hasTarget;
    int32_t entNum;   // 1023 none
    Vec3 position;
    Vec3 offset;
};

struct VehicleJolt
{
    float pitch;
    float roll;
    float timeLeft;   // s
    float phase;      // degrees
    float speedLimit;
    float accelLimit;
};

struct VehicleBarrelRoll
{
    int32_t active;
    float amount;
    float duration;
    float elapsed;
};

// The bone indices of the model's tags, -1 where it lacks one.
struct VehicleBones
{
    int32_t player, detach, popout, body, turret, turretBase, barrel;
    int32_t flash[VEH_FLASH_TAG_COUNT];   // "tag_flash", "tag_flash_11", "tag_flash_2", "tag_flash_22", "tag_flash_3"
    int32_t gunnerTurret[VEH_GUNNER_COUNT];
    int32_t gunnerBarrel[VEH_GUNNER_COUNT];
    int32_t gunnerFlash[VEH_GUNNER_COUNT];
    int32_t gunnerFlash2[VEH_GUNNER_COUNT];
    int32_t wheel[VEH_WHEEL_COUNT];
    int32_t seat[VEH_SEAT_COUNT];
    int32_t entryPoint[VEH_ENTRY_POINT_COUNT];
};
static_assert(sizeof(VehicleBones) == 46 * 4, "VehicleBones layout");

// The wheel traces' caches and the world geometry gathered around the vehicle.
struct VehicleCollision
{
    float wheelTraceFloats[VEH_WHEEL_COUNT];   // the largest float after spawn
    int32_t cachedBrush[VEH_WHEEL_COUNT];      // -1 after spawn
    int32_t cachedSurfaceFlags[VEH_WHEEL_COUNT];
    float cachedPlane[VEH_WHEEL_COUNT][4];
    int32_t reserved;
    colgeom_visitor_inlined_t<200> geomVisitor;
};

struct Vehicle
{
    VehiclePathPos pathPos;
    Vec3 origin, prevOrigin, angles, prevAngles;
    float maxPitchRate, yawSpeed, maxRollRate, yawAccel, yawDecel;
    Vec3 mins, maxs;
    Vec3 velocity, localVelocity, angularVelocity;
    Vec3 accel;
    float maxPitch, maxRoll;
    float wheelFallSpeed[VEH_WHEEL_COUNT];
    float wheelHeight[VEH_WHEEL_COUNT];
    int32_t wheelSurface[VEH_WHEEL_COUNT];
    float tiltState[6];
    float curveLength;
    int32_t curveIndex;   // -1 none
    float curveTime, curvePos, curveLead;
    int32_t entNum;       // 1023: the record is free
    int16_t infoIndex;
    int32_t flags;
    int32_t team;         // 0 none, 1 axis, 2 allies
    int32_t airState;     // 0 none, 1 to a goal, 2 hovering, 3 on a curve, 4 flying straight on
    int32_t waitNode;
    float waitSpeed;
    VehicleTurret turret;
    VehicleJitter jitter;
    float hoverRadius, hoverSpeed, hoverAccel;
    Vec3 hoverOffset;
    int32_t hoverSettled;
    VehicleGunner gunner[VEH_GUNNER_COUNT];
    uint16_t targetNames[2];
    int32_t speedMode;
    float goalSpeed, accelRate, decelRate, pathStep, speed, maxSpeedOverride, airResistance, turningAbility;
    int32_t turretHasTarget, targetYawSet, goalYawSet, stopAtGoal, slowingToGoal;
    int32_t turretTargetEnt;
    EntHandle targetEnt;
    Vec3 turretTargetPos, turretTargetOffset;
    float targetYaw;
    Vec3 goalPos;
    float goalYaw, lastGoalYaw, yawOvershoot;
    int32_t yawOvershootDamped;
    VehicleBarrelRoll barrelRoll;
    VehicleGunnerTarget gunnerTarget[VEH_GUNNER_COUNT];
    float nearGoalDist;
    VehicleJolt jolt;
    VehicleBones bones;
    int32_t turretTargetBlocked;
    int32_t occupant[VEH_SEAT_COUNT];   // 1023 empty
    float forcedMaterialSpeed;
    uint8_t spare[328];   // unused; keeps the blocks below where saved games have them
    void *physVehicle;
    VehicleCollision collision;
};
// Offsets saved games address (the record holds a visitor with a vtable, so
// offsetof is conditionally supported; the compilers we build with give it).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(Vehicle, entNum) == 456, "Vehicle layout");
static_assert(offsetof(Vehicle, physVehicle) == 1532, "Vehicle layout");
static_assert(offsetof(Vehicle, collision.wheelTraceFloats) == 1536, "Vehicle layout");
static_assert(offsetof(Vehicle, collision.cachedBrush) == 1560, "Vehicle layout");
static_assert(sizeof(Vehicle) == 3424, "Vehicle layout");
#pragma GCC diagnostic pop
