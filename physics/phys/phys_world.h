// The engine's one physics world: set-up and settings, the memory arena every
// physics pool shares, the physics clock with its fixed or variable step, the
// step itself with the library's per-sub-step collision callback, and the
// library's profiling hooks. Included through physics/physics.h.
#pragma once

#include <stdint.h>

#include "physics/vt/vt_library.h"

struct Dvar;

enum
{
    PHYS_SCRATCH_BYTES = 1924608,   // island buffer of a step, work area of a collision pass
    PHYS_PROFILE_SECTION_COUNT = 35,
    PHYS_CLOCK_EXTRA_COUNTERS = 10,
    PHYS_MAX_STEP_MSEC = 100,
    PHYS_VELOCITY_ITERATIONS = 8,
    PHYS_SURFACE_TYPE_COUNT = 31,   // surface types 0 to 30
    PHYS_BODY_MATERIAL_A = 31,      // the two materials of the engine's own bodies
    PHYS_BODY_MATERIAL_B = 32,
    PHYS_WORLD_MAX_OBJECTS = 468,
};

constexpr float PHYS_MAX_STEP_SECONDS = 0.1f;
constexpr float PHYS_MAX_SUB_STEP_SECONDS = 1.0f;

// The physics clock, in milliseconds: the time the world has been simulated
// up to, the same before the last step, and where the client time lies
// between the two (1 when nothing is interpolated).
extern int physTime;
extern int physPrevTime;
extern int physStepTime;   // the clock's third word: reset with the clock, read by no step
extern float physFraction;

// One profiled section: the tick it was entered at, the ticks spent in it
// and how often it was entered.
struct PhysProfileSection
{
    uint64_t start;
    uint64_t ticks;
    uint64_t calls;
};

// The library's sections, then the clock's own record and its extra
// counters.
struct PhysProfile
{
    PhysProfileSection sections[PHYS_PROFILE_SECTION_COUNT];
    PhysProfileSection clock;
    uint64_t clockCounters[PHYS_CLOCK_EXTRA_COUNTERS];
};

extern PhysProfile phys_profile;

// The physics settings, in the order they are registered.
extern const Dvar *phys_gravity;
extern const Dvar *phys_bulletUpBias;
extern const Dvar *phys_bulletSpinScale;
extern const Dvar *phys_msecstep;
extern const Dvar *phys_drawcontacts;
extern const Dvar *phys_drawCollisionWorld;
extern const Dvar *phys_drawCollisionObj;
extern const Dvar *phys_drawAwake;
extern const Dvar *phys_drawDebugInfo;
extern const Dvar *phys_drawNitrousVehicle;
extern const Dvar *phys_terrain_collision;
extern const Dvar *phys_interBodyCollision;
extern const Dvar *phys_entityCollision;
extern const Dvar *phys_vehicleFriction;
extern const Dvar *phys_ragdoll_self_collision;
extern const Dvar *phys_ragdoll_joint_damp_scale;
extern const Dvar *phys_frictionScale;
extern const Dvar *phys_dragLinear;
extern const Dvar *phys_dragAngular;
extern const Dvar *phys_userRigidBodies;
extern const Dvar *phys_waterDragLinear;
extern const Dvar *phys_waterDragAngular;
extern const Dvar *phys_maxFloatTime;
extern const Dvar *phys_floatTimeVariance;
extern const Dvar *phys_buoyancyRippleFrequency;
extern const Dvar *phys_buoyancyRippleVariance;
extern const Dvar *phys_buoyancyFastComputation;
extern const Dvar *debug_trace;

// Every call resets the clock; the first also registers the settings and
// builds the world in its arena.
void Phys_Init();

// The counts the library's world and collision module are sized by.
void Phys_GetWorldLimits(VT_WorldDesc *world, VT_CollisionDesc *collision);
// The engine's ten pools, then the library's requests, then the scratch
// block.
void Phys_BuildArenaPlan(VT_MemRequestList *plan, const VT_WorldDesc *world, const VT_CollisionDesc *collision);
// The scratch block carved from the arena, 16-aligned. No room for it is the
// fatal out-of-memory error: a step without it cannot run.
void *Phys_CarveScratch(VT_Arena *arena);
// The arena and scratch block of the world (null before the first
// Phys_Init).
VT_Arena *Phys_GetArena();
void *Phys_GetScratch();

// Friction and bounce of the engine's two body materials against each other
// and against every surface type.
void Phys_InitSurfacePairs();
// The grip factor of a surface type under a wheel.
float Phys_SurfaceGripFactor(int surfaceType);

// Advances the world to the client time (milliseconds).
void Phys_RunToTime(int time);
void Phys_Step(float seconds);
void Phys_CollisionCallback();
// Resets the clock's profile record and its extra counters, once per run.
void Phys_ResetClockProfileOnce();
void Phys_TraceAllWheels();

// The library's profiling hooks, sections 0 to 34; other values do nothing.
// The end hook returns the ticks spent since the section was entered.
void Phys_ProfileBegin(int section);
uint64_t Phys_ProfileEnd(int section);

// What the water lift reads of the vehicle record tied to a physics object
// (PhysObj::vehicle): its buoyancy box in the vehicle's frame and, when the
// vehicle drives afloat, its water drive.
struct PhysVehicleWaterDef
{
    float maxSpeed;
    float waterPropulsion;   // forward force at full throttle
    float waterTurning;      // turning force at full throttle
    float frontDistance;     // reference distances along the body
    float rearDistance;
};
struct PhysVehicleWater
{
    const PhysVehicleWaterDef *def;   // null: no drive afloat
    float speed;
    float throttle;
    float steering;
    float buoyancyMins[3];
    float buoyancyMaxs[3];
};
// The vehicle's water view of a record tied to an object; false when the
// vehicle has no buoyancy box (it floats by its shape like any object).
typedef bool (*PhysVehicleWaterFn)(const void *record, PhysVehicleWater *out);
// The vehicles' own unless a test puts another in.
extern PhysVehicleWaterFn phys_vehicleWater;
