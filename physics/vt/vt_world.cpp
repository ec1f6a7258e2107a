// The library's one current world: creation in the host's arena, its
// settings, the live counts of its pools and their clearing.
#include "physics/vt/vt_local.h"

#include <string.h>

namespace
{
// Cuts a block of fixed size out of the world's arena. On failure the frame arena is reset to its
// empty value, so it holds no stale pointers.
bool CarveFrameArena(VT_FrameArena *frame, VT_Arena *arena, uint32_t bytes)
{
    char *start = (char *)LinearArena_Alloc(arena, bytes, 1);
    if (!start)
    {
        *frame = VT_FrameArena{};
        return false;
    }
    // The end is one past the last byte. With current and mark both at the start, the frame arena
    // begins empty.
    frame->start = start;
    frame->end = start + bytes;
    frame->current = start;
    frame->mark = start;
    return true;
}

VT_World *World()
{
    return vt_lib.world;
}

// The pointer to member lets one function serve every pool. Without a world the count is 0.
int LiveCount(VT_Pool VT_World::*pool)
{
    return vt_lib.world ? (vt_lib.world->*pool).liveCount : 0;
}

// The pool and the kind must belong together. Both have the same types for every pool, so the
// compiler does not catch a mismatch.
void ClearPool(VT_Pool VT_World::*pool, VT_PoolKindIndex kind)
{
    if (vt_lib.world)
        VT_PoolSpliceLive(&(vt_lib.world->*pool), &vt_poolKinds[kind]);
}

// The constraint counts the current world was sized with. The arena is
// shared by every pool, so a pool that carved on past its own count would
// take the room another pool was promised: each count is that pool's limit.
uint32_t vt_constraintLimits[VT_POOL_KIND_COUNT];

void SetConstraintLimits(const VT_WorldDesc *desc)
{
    // Clearing first leaves 0 for the kinds not set below, such as bodies and contact pairs, and
    // makes a null desc mean that no constraint may be created. The counts are copied, so desc
    // need not outlive the call.
    memset(vt_constraintLimits, 0, sizeof(vt_constraintLimits));
    if (!desc)
        return;
    vt_constraintLimits[VT_KIND_POINT] = desc->maxPointConstraints;
    vt_constraintLimits[VT_KIND_HINGE] = desc->maxHingeConstraints;
    vt_constraintLimits[VT_KIND_DISTANCE] = desc->maxDistanceConstraints;
    vt_constraintLimits[VT_KIND_JOINT] = desc->maxJointConstraints;
    vt_constraintLimits[VT_KIND_WHEEL] = desc->maxWheelConstraints;
    vt_constraintLimits[VT_KIND_VEHICLE_WORLD] = desc->maxVehicleWorldConstraints;
    vt_constraintLimits[VT_KIND_VEHICLE_FRAME] = desc->maxVehicleFrameConstraints;
    vt_constraintLimits[VT_KIND_ACTUATOR] = desc->maxActuatorConstraints;
    vt_constraintLimits[VT_KIND_ANGULAR] = desc->maxAngularConstraints;
}

// Shared by all the constraint creators. It returns null without a world, at the kind's limit, or
// when the pool has no record to give; otherwise the record comes back with its two bodies filled
// in.
template <typename T> T *CreateConstraint(VT_Pool VT_World::*pool, VT_PoolKindIndex kind, VT_Body *a, VT_Body *b)
{
    if (!vt_lib.world)
        return nullptr;
    // With a limit of 2, live counts 0 and 1 pass and 2 is refused. A limit of 0 refuses the first
    // request. Destroying a constraint makes room again only as far as it lowers the live count.
    if ((vt_lib.world->*pool).liveCount < 0 || (uint32_t)(vt_lib.world->*pool).liveCount >= vt_constraintLimits[kind])
        return nullptr;
    T *c = (T *)VT_PoolAlloc(&(vt_lib.world->*pool), &vt_poolKinds[kind]);
    if (c)
    {
        // Writes the bodies through the start of the record, so every T used here must begin with
        // its two body pointers, A's first. Moving them within a constraint type would break this
        // without a compile error.
        VT_Body **bodies = (VT_Body **)c;
        bodies[0] = a;
        bodies[1] = b;
    }
    return c;
}

// Does nothing for a null record or without a world. The kind must be the one the record was
// created with, because it selects the pool's description.
void DestroyConstraint(VT_Pool VT_World::*pool, VT_PoolKindIndex kind, void *c)
{
    if (vt_lib.world && c)
        VT_PoolFree(&(vt_lib.world->*pool), &vt_poolKinds[kind], c);
}
} // namespace

// Builds the world in the caller's arena and returns 0, or -1 if the arena runs out. The
// current-world pointer is set as the last step, so a failed call never makes a half-built world
// current.
int VT_CreateWorld(const VT_WorldDesc *desc, VT_Arena *arena)
{
    VT_World *world = (VT_World *)LinearArena_Alloc(arena, sizeof(VT_World), 16);
    // Without room for the world or its frame arenas there is no world: the
    // host sized its arena wrongly.
    if (!world)
        return -1;
    // Everything not set below starts from this zero fill, including the collide callback and the
    // island buffer. It therefore has to come before the world body and the pools are set up.
    memset(world, 0, sizeof(*world));
    // About 0.0513 seconds.
    world->maxSubStep = 1.0f / 19.5f;
    world->velocityIterations = VT_DEFAULT_VELOCITY_ITERATIONS;
    // Sixteen sweeps of the position pass: its sweeps carry on the velocity
    // pass's work under the position corrections, and for contact faces
    // they end in the warm-start slots. A stack of ten boxes needs about
    // 9 + 17 sweeps a step to stand (with 4 it crept by several units in
    // 30 seconds); islands that settle end their passes after a sweep or two.
    world->positionIterations = VT_DEFAULT_POSITION_ITERATIONS;
    world->solverContexts = VT_DEFAULT_STEP_CONTEXTS;
    VT_InitWorldBody(&world->worldBody);
    VT_Pool *pools[] = {&world->kinematicBodies,        &world->bodies,
                        &world->contactPairs,           &world->pointConstraints,
                        &world->hingeConstraints,       &world->distanceConstraints,
                        &world->jointConstraints,       &world->wheelConstraints,
                        &world->vehicleWorldConstraints, &world->vehicleFrameConstraints,
                        &world->actuatorConstraints,    &world->angularConstraints};
    // Every pool is bound to the same arena, which is why the constraint limits are needed.
    for (VT_Pool *pool : pools)
        VT_PoolBind(pool, arena);
    // Two separate blocks of frameArenaBytes each, so the host must allow for twice that figure.
    // If the first does not fit, the second is not tried.
    if (!CarveFrameArena(&world->frameArenaA, arena, desc->frameArenaBytes) ||
        !CarveFrameArena(&world->frameArenaB, arena, desc->frameArenaBytes))
        return -1;
    // Set only once nothing can fail any more, so limits and current world change together.
    SetConstraintLimits(desc);
    vt_lib.world = world;
    return 0;
}

// Gives up the pools in the reverse of the order in which they were bound: constraints first, then
// contact pairs, then the bodies they refer to. The arena's memory is not handed back here; it
// stays with the host. Without a world the call does nothing.
void VT_DestroyWorld()
{
    VT_World *world = vt_lib.world;
    if (!world)
        return;
    VT_PoolAbandon(&world->angularConstraints, &vt_poolKinds[VT_KIND_ANGULAR]);
    VT_PoolAbandon(&world->actuatorConstraints, &vt_poolKinds[VT_KIND_ACTUATOR]);
    VT_PoolAbandon(&world->vehicleFrameConstraints, &vt_poolKinds[VT_KIND_VEHICLE_FRAME]);
    VT_PoolAbandon(&world->vehicleWorldConstraints, &vt_poolKinds[VT_KIND_VEHICLE_WORLD]);
    VT_PoolAbandon(&world->wheelConstraints, &vt_poolKinds[VT_KIND_WHEEL]);
    VT_PoolAbandon(&world->jointConstraints, &vt_poolKinds[VT_KIND_JOINT]);
    VT_PoolAbandon(&world->distanceConstraints, &vt_poolKinds[VT_KIND_DISTANCE]);
    VT_PoolAbandon(&world->hingeConstraints, &vt_poolKinds[VT_KIND_HINGE]);
    VT_PoolAbandon(&world->pointConstraints, &vt_poolKinds[VT_KIND_POINT]);
    // Pairs leave the tree while their records are still on the pool's live list. Unlinking
    // touches only the tree node, so the pool's next link is still good afterwards.
    for (VT_ContactPair *pair = (VT_ContactPair *)world->contactPairs.liveHead; pair;
         pair = (VT_ContactPair *)pair->poolLinks.next)
        VT_RemovePairFromTree(pair);
    VT_PoolAbandon(&world->contactPairs, &vt_poolKinds[VT_KIND_CONTACT_PAIR]);
    VT_PoolAbandon(&world->bodies, &vt_poolKinds[VT_KIND_BODY]);
    VT_PoolAbandon(&world->kinematicBodies, &vt_poolKinds[VT_KIND_KINEMATIC_BODY]);
    // With all limits at zero, no count from this world carries over to the next.
    SetConstraintLimits(nullptr);
    // Comes last because unlinking the pairs above looks the world up through this pointer.
    vt_lib.world = nullptr;
}

// Null before a world is created and after it is destroyed.
VT_World *VT_GetWorld()
{
    return vt_lib.world;
}

// Stored as given, with no range check. Without a world the value is dropped, so settings have to
// follow VT_CreateWorld, which also puts the defaults back.
void VT_SetMaxSubStep(float seconds)
{
    if (World())
        World()->maxSubStep = seconds;
}

// Returns 0 when there is no world.
float VT_GetMaxSubStep()
{
    return World() ? World()->maxSubStep : 0.0f;
}

void VT_SetVelocityIterations(int n)
{
    if (World())
        World()->velocityIterations = n;
}

// The output is written in either case, with 0 when there is no world.
void VT_GetVelocityIterations(int *out)
{
    *out = World() ? World()->velocityIterations : 0;
}

// Replaces the default of VT_CreateWorld; the number is not clamped.
void VT_SetPositionIterations(int n)
{
    if (World())
        World()->positionIterations = n;
}

void VT_GetPositionIterations(int *out)
{
    *out = World() ? World()->positionIterations : 0;
}

// Clamps to the range from 1 to VT_SOLVER_CONTEXT_COUNT, so 0 and -3 both become 1.
void VT_SetSolverContexts(int n)
{
    if (!World())
        return;
    if (n < 1)
        n = 1;
    if (n > VT_SOLVER_CONTEXT_COUNT)
        n = VT_SOLVER_CONTEXT_COUNT;
    World()->solverContexts = n;
}

// Reports what VT_StepContextCount makes of the world instead of returning the stored field
// directly. Without a world it is 0.
int VT_GetSolverContexts()
{
    return World() ? VT_StepContextCount(World()) : 0;
}

// Replaces the earlier callback; the world holds one at a time.
void VT_SetCollideCallback(void (*callback)())
{
    if (World())
        World()->collideCallback = callback;
}

// Only the pointer and capacity are kept, not a copy of the array, so the buffer must stay alive
// until it is replaced or cleared.
void VT_SetIslandBuffer(void **buffer, int capacity)
{
    if (!World())
        return;
    World()->islandBuffer = buffer;
    World()->islandCapacity = capacity;
}

// Detaches the buffer; call it before freeing the memory that was handed over.
void VT_ClearIslandBuffer()
{
    VT_SetIslandBuffer(nullptr, 0);
}

// The count functions read the pool's running live count, so they cost the same however many
// records exist, and they give 0 without a world.
int VT_GetKinematicBodyCount() { return LiveCount(&VT_World::kinematicBodies); }
int VT_GetBodyCount() { return LiveCount(&VT_World::bodies); }
int VT_GetPointConstraintCount() { return LiveCount(&VT_World::pointConstraints); }
int VT_GetHingeConstraintCount() { return LiveCount(&VT_World::hingeConstraints); }
int VT_GetDistanceConstraintCount() { return LiveCount(&VT_World::distanceConstraints); }
int VT_GetJointConstraintCount() { return LiveCount(&VT_World::jointConstraints); }
int VT_GetWheelConstraintCount() { return LiveCount(&VT_World::wheelConstraints); }
int VT_GetActuatorConstraintCount() { return LiveCount(&VT_World::actuatorConstraints); }
int VT_GetAngularConstraintCount() { return LiveCount(&VT_World::angularConstraints); }
int VT_GetContactPairCount() { return LiveCount(&VT_World::contactPairs); }
int VT_GetVehicleWorldConstraintCount() { return LiveCount(&VT_World::vehicleWorldConstraints); }
int VT_GetVehicleFrameConstraintCount() { return LiveCount(&VT_World::vehicleFrameConstraints); }

// Each clearing function empties one pool of the current world and leaves the others alone.
// Pointers to the cleared constraints must not be used afterwards.
void VT_ClearPointConstraints() { ClearPool(&VT_World::pointConstraints, VT_KIND_POINT); }
void VT_ClearHingeConstraints() { ClearPool(&VT_World::hingeConstraints, VT_KIND_HINGE); }
void VT_ClearDistanceConstraints() { ClearPool(&VT_World::distanceConstraints, VT_KIND_DISTANCE); }
void VT_ClearJointConstraints() { ClearPool(&VT_World::jointConstraints, VT_KIND_JOINT); }
void VT_ClearWheelConstraints() { ClearPool(&VT_World::wheelConstraints, VT_KIND_WHEEL); }
void VT_ClearActuatorConstraints() { ClearPool(&VT_World::actuatorConstraints, VT_KIND_ACTUATOR); }
void VT_ClearAngularConstraints() { ClearPool(&VT_World::angularConstraints, VT_KIND_ANGULAR); }
void VT_ClearVehicleWorldConstraints() { ClearPool(&VT_World::vehicleWorldConstraints, VT_KIND_VEHICLE_WORLD); }
void VT_ClearVehicleFrameConstraints() { ClearPool(&VT_World::vehicleFrameConstraints, VT_KIND_VEHICLE_FRAME); }

// The creators fill in only the two bodies; anchors, axes and limits need the kind's own set-up.
// The unnamed last argument is ignored. Null means no world, a limit reached or no record
// available.
VT_PointConstraint *VT_CreatePointConstraint(VT_Body *a, VT_Body *b, int)
{
    return CreateConstraint<VT_PointConstraint>(&VT_World::pointConstraints, VT_KIND_POINT, a, b);
}
VT_HingeConstraint *VT_CreateHingeConstraint(VT_Body *a, VT_Body *b, int)
{
    return CreateConstraint<VT_HingeConstraint>(&VT_World::hingeConstraints, VT_KIND_HINGE, a, b);
}
VT_DistanceConstraint *VT_CreateDistanceConstraint(VT_Body *a, VT_Body *b, int)
{
    return CreateConstraint<VT_DistanceConstraint>(&VT_World::distanceConstraints, VT_KIND_DISTANCE, a, b);
}
VT_JointConstraint *VT_CreateJointConstraint(VT_Body *a, VT_Body *b, int)
{
    return CreateConstraint<VT_JointConstraint>(&VT_World::jointConstraints, VT_KIND_JOINT, a, b);
}
VT_WheelConstraint *VT_CreateWheelConstraint(VT_Body *a, VT_Body *b, int)
{
    return CreateConstraint<VT_WheelConstraint>(&VT_World::wheelConstraints, VT_KIND_WHEEL, a, b);
}
VT_ActuatorConstraint *VT_CreateActuatorConstraint(VT_Body *a, VT_Body *b, int)
{
    return CreateConstraint<VT_ActuatorConstraint>(&VT_World::actuatorConstraints, VT_KIND_ACTUATOR, a, b);
}
VT_AngularConstraint *VT_CreateAngularConstraint(VT_Body *a, VT_Body *b, int)
{
    return CreateConstraint<VT_AngularConstraint>(&VT_World::angularConstraints, VT_KIND_ANGULAR, a, b);
}
VT_VehicleWorldConstraint *VT_CreateVehicleWorldConstraint(VT_Body *a, VT_Body *b, int)
{
    return CreateConstraint<VT_VehicleWorldConstraint>(&VT_World::vehicleWorldConstraints, VT_KIND_VEHICLE_WORLD, a,
                                                       b);
}
VT_VehicleFrameConstraint *VT_CreateVehicleFrameConstraint(VT_Body *a, VT_Body *b, int)
{
    return CreateConstraint<VT_VehicleFrameConstraint>(&VT_World::vehicleFrameConstraints, VT_KIND_VEHICLE_FRAME, a,
                                                       b);
}

// The destroy functions return a record to the pool its creator took it from, which is why each
// names the same pool and kind as that creator. A null constraint is accepted.
void VT_DestroyPointConstraint(VT_PointConstraint *c) { DestroyConstraint(&VT_World::pointConstraints, VT_KIND_POINT, c); }
void VT_DestroyHingeConstraint(VT_HingeConstraint *c) { DestroyConstraint(&VT_World::hingeConstraints, VT_KIND_HINGE, c); }
void VT_DestroyDistanceConstraint(VT_DistanceConstraint *c)
{
    DestroyConstraint(&VT_World::distanceConstraints, VT_KIND_DISTANCE, c);
}
void VT_DestroyJointConstraint(VT_JointConstraint *c) { DestroyConstraint(&VT_World::jointConstraints, VT_KIND_JOINT, c); }
void VT_DestroyWheelConstraint(VT_WheelConstraint *c) { DestroyConstraint(&VT_World::wheelConstraints, VT_KIND_WHEEL, c); }
void VT_DestroyActuatorConstraint(VT_ActuatorConstraint *c)
{
    DestroyConstraint(&VT_World::actuatorConstraints, VT_KIND_ACTUATOR, c);
}
void VT_DestroyAngularConstraint(VT_AngularConstraint *c)
{
    DestroyConstraint(&VT_World::angularConstraints, VT_KIND_ANGULAR, c);
}
void VT_DestroyVehicleWorldConstraint(VT_VehicleWorldConstraint *c)
{
    DestroyConstraint(&VT_World::vehicleWorldConstraints, VT_KIND_VEHICLE_WORLD, c);
}
void VT_DestroyVehicleFrameConstraint(VT_VehicleFrameConstraint *c)
{
    DestroyConstraint(&VT_World::vehicleFrameConstraints, VT_KIND_VEHICLE_FRAME, c);
}
