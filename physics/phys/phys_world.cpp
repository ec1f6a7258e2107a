// Physics set-up: the settings, the sizes of the library's world, the one
// arena every physics pool draws from, the world built in it and the
// contact responses of the engine's body materials.
#include "physics/phys/phys_world_local.h"

#include <float.h>

#include "core/core.h"
#include "physics/phys/phys_geom_local.h"

// Sets up the physics side of the engine on the first Phys_Init and restarts its clock on each
// later one. The first call registers the settings, then sizes, allocates and builds the library's
// world inside a single arena. One set of limits feeds both the memory plan and the creation
// calls, so the space reserved matches the space taken. The remaining functions hand out the
// arena, the scratch block and the pool table, or fill the library's friction and bounce table.
// Everything here is file-level state with no teardown, so the world lives until the program ends.
int physTime;
int physPrevTime;
int physStepTime;
float physFraction = 1.0f;

// These pointers are null until the first Phys_Init has run RegisterSettings, so code that reads a
// setting has to run after it.
const Dvar *phys_gravity;
const Dvar *phys_bulletUpBias;
const Dvar *phys_bulletSpinScale;
const Dvar *phys_msecstep;
const Dvar *phys_drawcontacts;
const Dvar *phys_drawCollisionWorld;
const Dvar *phys_drawCollisionObj;
const Dvar *phys_drawAwake;
const Dvar *phys_drawDebugInfo;
const Dvar *phys_drawNitrousVehicle;
const Dvar *phys_terrain_collision;
const Dvar *phys_interBodyCollision;
const Dvar *phys_entityCollision;
const Dvar *phys_vehicleFriction;
const Dvar *phys_ragdoll_self_collision;
const Dvar *phys_ragdoll_joint_damp_scale;
const Dvar *phys_frictionScale;
const Dvar *phys_dragLinear;
const Dvar *phys_dragAngular;
const Dvar *phys_userRigidBodies;
const Dvar *phys_waterDragLinear;
const Dvar *phys_waterDragAngular;
const Dvar *phys_maxFloatTime;
const Dvar *phys_floatTimeVariance;
const Dvar *phys_buoyancyRippleFrequency;
const Dvar *phys_buoyancyRippleVariance;
const Dvar *phys_buoyancyFastComputation;
const Dvar *debug_trace;

namespace
{
bool phys_initialized;
// A null block means the arena has not been set up; BuildWorld and Phys_GetArena both test that
// field.
VT_Arena phys_arena;
void *phys_scratch;

// The engine's pools in the arena plan, in the order of PhysPoolIndex.
// Records carved 16-aligned take a multiple of 16 bytes.
constexpr uint32_t Padded16(uint32_t bytes)
{
    // Rounds up to the next multiple of 16 so that records laid end to end all stay 16-aligned.
    // For example 40 becomes 55, and clearing the low four bits gives 48; 48 becomes 63 and comes
    // back as 48.
    return (bytes + 15u) & ~15u;
}

// Each row is record size, alignment and record count. The rows are matched to pools by position
// alone, so a new pool needs its row at the same place as its PhysPoolIndex value. The last row
// shares PHYS_WORLD_MAX_OBJECTS with the library's body limit, which gives every object record
// room for a body.
const PhysArenaPool phys_enginePools[PHYS_POOL_COUNT] = {
    {Padded16(PhysPooledGeomBytes<gjk_aabb_t>()), 16, 1024},
    {Padded16(PhysPooledGeomBytes<gjk_brush_t>()), 16, 1024},
    {Padded16(PhysPooledGeomBytes<gjk_partition_t>()), 16, 1024},
    {Padded16(PhysPooledGeomBytes<gjk_double_sphere_t>()), 16, 1024},
    {Padded16(PhysPooledGeomBytes<gjk_cylinder_t>()), 16, 1024},
    {Padded16(PhysPooledGeomBytes<gjk_geom_list_t>()), 16, 1024},
    {PHYS_SPARE_RECORD_BYTES, 4, 12},
    {PHYS_VEHICLE_RECORD_BYTES, 16, 20},
    {PHYS_ENTITY_BODY_RECORD_BYTES, 4, 128},
    {PHYS_OBJECT_RECORD_BYTES, 16, PHYS_WORLD_MAX_OBJECTS},
};

// Stands for "no practical limit" in the float ranges below.
const float kFloatMax = FLT_MAX;

void RegisterSettings()
{
    // Gravity is signed and its range is open both ways, so the default of -800 can be turned
    // round as well as scaled.
    phys_gravity =
        Dvar_RegisterFloat("phys_gravity", -800.0f, -kFloatMax, kFloatMax, 0, "Physics gravity in units/sec^2.");
    phys_bulletUpBias =
        Dvar_RegisterFloat("phys_bulletUpBias", 0.5f, 0.0f, 2.0f, 0, "Up Bias for the direction of the bullet impact.");
    phys_bulletSpinScale =
        Dvar_RegisterFloat("phys_bulletSpinScale", 3.0f, 0.01f, 100.0f, 0,
                           "Scale of the effective offset from the center of mass for the bullet impacts.");
    phys_msecstep =
        Dvar_RegisterInt("phys_msecstep", 0, 0, 1000, 0, "Physics simulation update increment in milliseconds");
    phys_drawcontacts = Dvar_RegisterBool("phys_drawcontacts", false, 0, "Debug draw contact points");
    phys_drawCollisionWorld =
        Dvar_RegisterBool("phys_drawCollisionWorld", false, 0, "Debug draw collision brushes and terrain triangles");
    phys_drawCollisionObj =
        Dvar_RegisterBool("phys_drawCollisionObj", false, 0, "Debug draw collision geometry for each physics object");
    phys_drawAwake =
        Dvar_RegisterBool("phys_drawAwake", false, 0, "Debug draw a box indicating which bodies are disabled");
    phys_drawDebugInfo = Dvar_RegisterBool("phys_drawDebugInfo", false, 0, "Print info about the physics objects");
    phys_drawNitrousVehicle =
        Dvar_RegisterBool("phys_drawNitrousVehicle", false, 0, "Print info about the nitrous vehicles");
    phys_terrain_collision =
        Dvar_RegisterBool("phys_terrain_collision", true, 0, "Disable to turn off all collision with the world");
    phys_interBodyCollision =
        Dvar_RegisterBool("phys_interBodyCollision", true, 0, "Disable to turn off all inter-body collisions");
    phys_entityCollision = Dvar_RegisterBool("phys_entityCollision", true, 0, "Enable to turn on entity collision.");
    phys_vehicleFriction = Dvar_RegisterFloat("phys_vehicleFriction", 0.1f, 0.0f, 2.0f, 0,
                                              "Default vehicle friction with the world and other ents.");
    phys_ragdoll_self_collision =
        Dvar_RegisterBool("phys_ragdoll_self_collision", true, 0, "Enables self collision for ragdolls.");
    phys_ragdoll_joint_damp_scale = Dvar_RegisterFloat("phys_ragdoll_joint_damp_scale", 0.04f, 0.0f, kFloatMax, 0,
                                                       "Sets the phys joint damp for ragdolls.");
    phys_frictionScale = Dvar_RegisterFloat("phys_frictionScale", 1.0f, 0.0f, kFloatMax, 0,
                                            "Scales the amount of physics friction globally.");
    phys_dragLinear =
        Dvar_RegisterFloat("phys_dragLinear", 0.03f, 0.0f, kFloatMax, 0, "The amount of linear drag, applied globally");
    phys_dragAngular = Dvar_RegisterFloat("phys_dragAngular", 0.5f, 0.0f, kFloatMax, 0,
                                          "The amount of angular drag, applied globally");
    phys_userRigidBodies = Dvar_RegisterBool("phys_userRigidBodies", true, 0, "Enables user rigid bodies.");
    // The two water drags are zero or negative, the opposite sign to phys_dragLinear and
    // phys_dragAngular, whose ranges start at zero. A value copied from one kind to the other
    // falls outside its range.
    phys_waterDragLinear = Dvar_RegisterFloat("phys_waterDragLinear", -1.0f, -kFloatMax, 0.0f, 0,
                                              "The amount of linear drag for buoyant objects");
    phys_waterDragAngular = Dvar_RegisterFloat("phys_waterDragAngular", -2.0f, -kFloatMax, 0.0f, 0,
                                               "The amount of angular drag for buoyant objects");
    phys_maxFloatTime =
        Dvar_RegisterInt("phys_maxFloatTime", 180000, 0, 2147483647, 0, "Maximum time objects can float (in ms)");
    phys_floatTimeVariance = Dvar_RegisterInt("phys_floatTimeVariance", 30000, 0, 2147483647, 0,
                                              "Variance in time (in ms) objects will float for");
    phys_buoyancyRippleFrequency = Dvar_RegisterInt("phys_buoyancyRippleFrequency", 3000, 0, 2147483647, 0,
                                                    "How often (in ms) floating objects will play the ripple fx");
    phys_buoyancyRippleVariance = Dvar_RegisterInt("phys_buoyancyRippleVariance", 2000, 0, 2147483647, 0,
                                                   "How late (in ms) the ripple fx can be played");
    phys_buoyancyFastComputation =
        Dvar_RegisterBool("phys_buoyancyFastComputation", false, 0, "Simplify the buoyancy calculations");
    debug_trace = Dvar_RegisterInt("debug_trace", 0, 0, 2147483647, 0, "Does a trace and draws the hit point");
    // The ragdolls' own setting, which the world query reads before they may exist.
    phys_ragdollEnable = Dvar_FindVar("ragdoll_enable");
    // A setting that is already registered is used as it stands, with whatever value it holds; it
    // is registered here only when the lookup finds nothing.
    if (!phys_ragdollEnable)
        phys_ragdollEnable = Dvar_RegisterBool("ragdoll_enable", true, 0, "Turn on ragdoll death animations");
}


void BuildWorld()
{
    VT_WorldDesc worldDesc;
    VT_CollisionDesc collisionDesc;
    // The same two descriptions go to the plan and to the create calls below. Changing a limit
    // between those uses would make the library ask for more or less than was reserved.
    Phys_GetWorldLimits(&worldDesc, &collisionDesc);
    if (!phys_arena.block)
    {
        // The plan is dropped once summed: the arena is planned once.
        VT_MemRequestList plan;
        Phys_BuildArenaPlan(&plan, &worldDesc, &collisionDesc);
        Phys_InitArena(&phys_arena, &plan);
    }
    // Every engine pool draws from the shared arena, so this has to be done before the first
    // record is requested from any of them.
    for (int i = 0; i < PHYS_POOL_COUNT; ++i)
        phys_pools[i].arena = &phys_arena;
    VT_CreateCollision(&collisionDesc, &phys_arena);
    VT_CreateWorld(&worldDesc, &phys_arena);
    // The scratch block is one allocation held for the life of the world and handed out through
    // Phys_GetScratch, so no step has to allocate it again.
    phys_scratch = Phys_CarveScratch(&phys_arena);

    VT_SetCollideCallback(Phys_CollisionCallback);
    VT_SetMaxSubStep(PHYS_MAX_SUB_STEP_SECONDS);
    VT_SetVelocityIterations(PHYS_VELOCITY_ITERATIONS);
    VT_ProfileCallbacks hooks = {Phys_ProfileBegin, Phys_ProfileEndHook, nullptr};
    VT_SetProfileCallbacks(&hooks);
    Phys_InitWorldQuery();
    Phys_InitSurfacePairs();
}
}   // namespace

const PhysArenaPool *Phys_GetEnginePools()
{
    // Returns the table itself and no count; the valid indices are 0 to PHYS_POOL_COUNT - 1.
    return phys_enginePools;
}

void Phys_GetWorldLimits(VT_WorldDesc *world, VT_CollisionDesc *collision)
{
    // The library's initialiser runs before the assignments, since it would otherwise overwrite
    // them. Fields not named below keep what it put there.
    VT_InitWorldDesc(world);
    // Bodies, single proxies and sweep objects share this constant with the object pool, so all
    // four grow together when it is raised.
    world->maxBodies = PHYS_WORLD_MAX_OBJECTS;
    world->maxKinematicBodies = 20;
    world->frameArenaBytes = 811008;
    world->maxPointConstraints = 36;
    world->maxHingeConstraints = 32;
    world->maxDistanceConstraints = 32;
    world->maxJointConstraints = 176;
    world->maxWheelConstraints = 120;
    world->maxActuatorConstraints = 176;
    world->maxAngularConstraints = 0;
    world->maxContactPairs = 2304;
    world->maxVehicleWorldConstraints = 20;
    world->maxVehicleFrameConstraints = 20;

    VT_InitCollisionDesc(collision);
    collision->maxGjkCaches = 2048;
    collision->maxSingleProxies = PHYS_WORLD_MAX_OBJECTS;
    collision->maxCompoundProxies = 36;
    collision->maxForcedPairs = 528;
    collision->maxSapObjects = PHYS_WORLD_MAX_OBJECTS;
    collision->maxSapPairs = 2048;
}

void Phys_BuildArenaPlan(VT_MemRequestList *plan, const VT_WorldDesc *world, const VT_CollisionDesc *collision)
{
    // Starting from zero lets a list be passed in uninitialised or used again.
    plan->count = 0;
    for (const PhysArenaPool &pool : phys_enginePools)
        VT_AddMemRequest(plan, pool.recordBytes, pool.alignment, pool.count, true);
    VT_GetCollisionMemoryRequirements(collision, plan);
    VT_GetWorldMemoryRequirements(world, plan);
    // BuildWorld carves this block with the same size and alignment, through Phys_CarveScratch. If
    // either changes in one place it must change in the other, or the reservation no longer covers
    // it.
    VT_AddMemRequest(plan, PHYS_SCRATCH_BYTES, 16, 1, false);
}

void *Phys_CarveScratch(VT_Arena *arena)
{
    void *scratch = LinearArena_Alloc(arena, PHYS_SCRATCH_BYTES, 16);
    if (!scratch)
        Com_Error(ERR_FATAL, ERR_LITERAL_MARKER "Phys_Init: out of memory: no room for the %d-byte scratch block",
                  (int)PHYS_SCRATCH_BYTES);
    return scratch;
}

VT_Arena *Phys_GetArena()
{
    // Gives null rather than a pointer to an empty arena, so callers can use the result as a test
    // for whether the world's memory exists.
    return phys_arena.block ? &phys_arena : nullptr;
}

void *Phys_GetScratch()
{
    return phys_scratch;
}

float Phys_SurfaceGripFactor(int surfaceType)
{
    // These are the same three factors that Phys_InitSurfacePairs uses as friction. The two
    // switches are separate, so a change to one does not reach the other. Any surface type not
    // listed, including one out of range, gets full grip.
    switch (surfaceType)
    {
    case 12:   // ice
        return 0.4f;
    case 14:   // mud
        return 0.7f;
    case 19:   // snow
        return 0.5f;
    default:
        return 1.0f;
    }
}

void Phys_InitSurfacePairs()
{
    // The three pairings of the engine's own materials come first: A with A has friction 0.4, and
    // any pairing that involves B has 0.5.
    VT_SetPairResponse(PHYS_BODY_MATERIAL_A, PHYS_BODY_MATERIAL_A, 0.4f, 0.1f, 0, 1);
    VT_SetPairResponse(PHYS_BODY_MATERIAL_B, PHYS_BODY_MATERIAL_A, 0.5f, 0.1f, 0, 1);
    VT_SetPairResponse(PHYS_BODY_MATERIAL_B, PHYS_BODY_MATERIAL_B, 0.5f, 0.1f, 0, 1);
    // Surface types are 0 to 30 and the body materials are 31 and 32, so this loop cannot
    // overwrite the pairs set above.
    for (int m = 0; m < PHYS_SURFACE_TYPE_COUNT; ++m)
    {
        float friction = 1.0f;
        float bounce = 1.0f;
        switch (m)
        {
        case 12:   // ice
            friction = 0.4f;
            bounce = 1.0f;
            break;
        case 14:   // mud
            friction = 0.7f;
            bounce = 0.1f;
            break;
        case 19:   // snow
            friction = 0.5f;
            bounce = 0.2f;
            break;
        default:
            break;
        }
        // Both body materials get the same response to a surface. For type 14, A and B each get
        // friction 0.7 and bounce 0.1; an unlisted type gets 1 for both.
        VT_SetPairResponse(PHYS_BODY_MATERIAL_A, m, friction, bounce, 1, 0);
        VT_SetPairResponse(PHYS_BODY_MATERIAL_B, m, friction, bounce, 1, 0);
    }
}

void Phys_Init()
{
    // Objects that survive a level change keep their bodies; only the clock
    // starts again, and the new level's sound aliases need a new table.
    physPrevTime = 0;
    physTime = 0;
    physStepTime = 0;
    // Stays above the early return because it is needed on every call, not just the first.
    Phys_InitImpactSounds();
    // Nothing clears this flag, so the settings and the world are set up once per run. Repeating
    // BuildWorld would create the library's world a second time in the same arena.
    if (phys_initialized)
        return;
    phys_initialized = true;
    // Settings come before the world because set-up steps inside BuildWorld, such as the world
    // query, may depend on them.
    RegisterSettings();
    Phys_RegisterImpactDvars();
    BuildWorld();
}
