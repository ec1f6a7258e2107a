// The engine's physics world: set-up, the arena plan, the surface pairs, the
// clock, the step and its collision callback, the profiling hooks.
#include <gtest/gtest.h>

#include <float.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "core/com_main.h"
#include "core/core.h"
#include "physics/phys/phys_world_local.h"
#include "tests/support/test_dvars.h"
#include "tests/support/test_errors.h"

namespace
{
using testdvars::ExpectSetting;
using testdvars::SettingCase;
using testerrors::Raised;
using testerrors::RaiseOf;

// What the step and the callback did, in order.
std::vector<std::string> &Log()
{
    // The list is built on the first call and then lives as long as the program, so SetUp has to
    // clear it or one test would see the entries of the test before it.
    static std::vector<std::string> log;
    return log;
}

// Holds the seconds handed to the vehicles' pre-step, so its size tells how many steps a call to
// Phys_RunToTime took and its values how long they were.
std::vector<float> &StepLengths()
{
    static std::vector<float> lengths;
    return lengths;
}

// The arguments of the latest RecordCollide call. SetUp does not clear them, so they mean
// something only after a step or a collision callback in the same test.
void *collideScratch;
uint32_t collideSize;

// Takes the place of the collision pass through phys_collidePass. It notes its arguments and
// collides nothing, so a step in these tests produces no contacts of its own.
int RecordCollide(void *scratch, uint32_t size)
{
    collideScratch = scratch;
    collideSize = size;
    Log().push_back("collide");
    return 0;
}

// The world's island buffer and capacity as seen from inside a step. They have to be sampled
// there, because the world's pointer is null again once the step has returned.
void **stepIslandBuffer;
int stepIslandCapacity;

// Runs first in a step, so it is the hook that samples the state holding only while a step is
// under way.
void RecordPreStep(float seconds)
{
    stepIslandBuffer = VT_GetWorld()->islandBuffer;
    stepIslandCapacity = VT_GetWorld()->islandCapacity;
    StepLengths().push_back(seconds);
    Log().push_back("pre");
}

void RecordPostStep()
{
    Log().push_back("post");
}

void RecordWheels()
{
    Log().push_back("wheels");
}

// Puts recording functions in place of the vehicle hooks and the collision pass, so a test can
// read the order of a step from Log(). The physics world itself is shared by all the tests and is
// not torn down; a test that changes global state must set it again or leave it to TearDown.
class PhysWorldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings outlive a single test, so they are set up only if no earlier test has done
        // it.
        if (!Dvar_IsInitialized())
            Dvar_Init();
        Phys_Init();
        Log().clear();
        StepLengths().clear();
        // The members are filled by position: pre-step, post-step, wheels. This is not the order
        // of the calls, in which the wheels come before the post-step.
        vehicle = {RecordPreStep, RecordPostStep, RecordWheels};
        Phys_SetVehicleHooks(&vehicle);
        // The real pass must be saved before it is overwritten. TearDown puts it back, and one
        // test checks that it is VT_Collide.
        savedCollide = phys_collidePass;
        phys_collidePass = RecordCollide;
    }

    void TearDown() override
    {
        phys_collidePass = savedCollide;
        // The hooks were given as the address of a fixture member, so they are taken away before
        // the fixture is destroyed.
        Phys_SetVehicleHooks(nullptr);
        // ClockTable leaves a fixed increment of 16 ms behind. Back at 0, later tests run with the
        // variable step they count on.
        Dvar_SetInt(phys_msecstep, 0, DVAR_SOURCE_INTERNAL);
    }

    PhysVehicleHooks vehicle = {};
    PhysCollidePassFn savedCollide = nullptr;
};

TEST_F(PhysWorldTest, SecondInitOnlyResetsTheClock)
{
    VT_Arena *arena = Phys_GetArena();
    ASSERT_NE(nullptr, arena);
    void *block = arena->block;
    void *scratch = Phys_GetScratch();
    VT_World *world = VT_GetWorld();
    // If the second Phys_Init registered further settings, this count would grow.
    int settings = Dvar_GetCount();
    // Three values other than zero, so that the reset below can be told from a clock that was zero
    // all along.
    physTime = 5000;
    physPrevTime = 4990;
    physStepTime = 7;

    Phys_Init();
    EXPECT_EQ(settings, Dvar_GetCount());
    EXPECT_EQ(block, Phys_GetArena()->block);
    EXPECT_EQ(scratch, Phys_GetScratch());
    EXPECT_EQ(world, VT_GetWorld());
    EXPECT_EQ(0, physTime);
    EXPECT_EQ(0, physPrevTime);
    EXPECT_EQ(0, physStepTime);
}

TEST_F(PhysWorldTest, SettingsHaveTheirDefaultsRangesAndTexts)
{
    const int kMax = 2147483647;
    // Each row gives the name, type, default, lower and upper bound and description. The on/off
    // settings have no range, so both their bounds are 0.
    const SettingCase cases[] = {
        {"phys_gravity", DVAR_TYPE_FLOAT, -800.0f, -FLT_MAX, FLT_MAX, "Physics gravity in units/sec^2."},
        {"phys_bulletUpBias", DVAR_TYPE_FLOAT, 0.5f, 0.0f, 2.0f, "Up Bias for the direction of the bullet impact."},
        {"phys_bulletSpinScale", DVAR_TYPE_FLOAT, 3.0f, 0.01f, 100.0f,
         "Scale of the effective offset from the center of mass for the bullet impacts."},
        {"phys_msecstep", DVAR_TYPE_INT, 0, 0, 1000, "Physics simulation update increment in milliseconds"},
        {"phys_drawcontacts", DVAR_TYPE_BOOL, 0, 0, 0, "Debug draw contact points"},
        {"phys_drawCollisionWorld", DVAR_TYPE_BOOL, 0, 0, 0, "Debug draw collision brushes and terrain triangles"},
        {"phys_drawCollisionObj", DVAR_TYPE_BOOL, 0, 0, 0, "Debug draw collision geometry for each physics object"},
        {"phys_drawAwake", DVAR_TYPE_BOOL, 0, 0, 0, "Debug draw a box indicating which bodies are disabled"},
        {"phys_drawDebugInfo", DVAR_TYPE_BOOL, 0, 0, 0, "Print info about the physics objects"},
        {"phys_drawNitrousVehicle", DVAR_TYPE_BOOL, 0, 0, 0, "Print info about the nitrous vehicles"},
        {"phys_terrain_collision", DVAR_TYPE_BOOL, 1, 0, 0, "Disable to turn off all collision with the world"},
        {"phys_interBodyCollision", DVAR_TYPE_BOOL, 1, 0, 0, "Disable to turn off all inter-body collisions"},
        {"phys_entityCollision", DVAR_TYPE_BOOL, 1, 0, 0, "Enable to turn on entity collision."},
        {"phys_vehicleFriction", DVAR_TYPE_FLOAT, 0.1f, 0.0f, 2.0f,
         "Default vehicle friction with the world and other ents."},
        {"phys_ragdoll_self_collision", DVAR_TYPE_BOOL, 1, 0, 0, "Enables self collision for ragdolls."},
        {"phys_ragdoll_joint_damp_scale", DVAR_TYPE_FLOAT, 0.04f, 0.0f, FLT_MAX,
         "Sets the phys joint damp for ragdolls."},
        {"phys_frictionScale", DVAR_TYPE_FLOAT, 1.0f, 0.0f, FLT_MAX, "Scales the amount of physics friction globally."},
        {"phys_dragLinear", DVAR_TYPE_FLOAT, 0.03f, 0.0f, FLT_MAX, "The amount of linear drag, applied globally"},
        {"phys_dragAngular", DVAR_TYPE_FLOAT, 0.5f, 0.0f, FLT_MAX, "The amount of angular drag, applied globally"},
        {"phys_userRigidBodies", DVAR_TYPE_BOOL, 1, 0, 0, "Enables user rigid bodies."},
        {"phys_waterDragLinear", DVAR_TYPE_FLOAT, -1.0f, -FLT_MAX, 0.0f,
         "The amount of linear drag for buoyant objects"},
        {"phys_waterDragAngular", DVAR_TYPE_FLOAT, -2.0f, -FLT_MAX, 0.0f,
         "The amount of angular drag for buoyant objects"},
        {"phys_maxFloatTime", DVAR_TYPE_INT, 180000, 0, kMax, "Maximum time objects can float (in ms)"},
        {"phys_floatTimeVariance", DVAR_TYPE_INT, 30000, 0, kMax, "Variance in time (in ms) objects will float for"},
        {"phys_buoyancyRippleFrequency", DVAR_TYPE_INT, 3000, 0, kMax,
         "How often (in ms) floating objects will play the ripple fx"},
        {"phys_buoyancyRippleVariance", DVAR_TYPE_INT, 2000, 0, kMax, "How late (in ms) the ripple fx can be played"},
        {"phys_buoyancyFastComputation", DVAR_TYPE_BOOL, 0, 0, 0, "Simplify the buoyancy calculations"},
        {"debug_trace", DVAR_TYPE_INT, 0, 0, kMax, "Does a trace and draws the hit point"},
    };
    for (const SettingCase &c : cases)
        ExpectSetting(c);
    // The engine's global pointers must be the very records found by name, or a change made by
    // name would not reach the code that reads the pointers.
    EXPECT_EQ(Dvar_FindVar("phys_msecstep"), phys_msecstep);
    EXPECT_EQ(Dvar_FindVar("debug_trace"), debug_trace);
}

TEST_F(PhysWorldTest, ArenaPlanIsTheEnginePoolsThenTheLibraryThenTheScratch)
{
    VT_WorldDesc world;
    VT_CollisionDesc collision;
    Phys_GetWorldLimits(&world, &collision);
    EXPECT_EQ(468u, world.maxBodies);
    EXPECT_EQ(811008u, world.frameArenaBytes);
    EXPECT_EQ(2304u, world.maxContactPairs);
    EXPECT_EQ(176u, world.maxJointConstraints);
    EXPECT_EQ(2048u, collision.maxGjkCaches);
    EXPECT_EQ(36u, collision.maxCompoundProxies);
    EXPECT_EQ(528u, collision.maxForcedPairs);
    EXPECT_EQ(2048u, collision.maxSapPairs);

    VT_MemRequestList plan;
    Phys_BuildArenaPlan(&plan, &world, &collision);
    // Both library calls below append to this one list, so it must start empty. They must also run
    // in this order, collision before world, because the entries are compared with the plan index
    // by index.
    VT_MemRequestList library = {};
    VT_GetCollisionMemoryRequirements(&collision, &library);
    VT_GetWorldMemoryRequirements(&world, &library);
    // One request for each engine pool, then the library's, then a single one for the scratch
    // block. An assertion, since the loops below index the plan by these counts.
    ASSERT_EQ(PHYS_POOL_COUNT + library.count + 1, plan.count);

    const uint32_t alignments[PHYS_POOL_COUNT] = {16, 16, 16, 16, 16, 16, 4, 16, 4, 16};
    const uint32_t counts[PHYS_POOL_COUNT] = {1024, 1024, 1024, 1024, 1024, 1024, 12, 20, 128, 468};
    for (int i = 0; i < PHYS_POOL_COUNT; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(alignments[i], plan.requests[i].alignment);
        EXPECT_EQ(counts[i], plan.requests[i].count);
        EXPECT_EQ(1, plan.requests[i].isArray);
        // A pool filled to its count takes exactly its request.
        EXPECT_EQ(0u, plan.requests[i].size % plan.requests[i].alignment);
    }
    for (int i = 0; i < library.count; ++i)
    {
        const VT_MemRequest &r = plan.requests[PHYS_POOL_COUNT + i];
        EXPECT_EQ(library.requests[i].size, r.size);
        EXPECT_EQ(library.requests[i].alignment, r.alignment);
        EXPECT_EQ(library.requests[i].count, r.count);
    }
    // The scratch comes last and is one block, not an array. Its size is a multiple of its
    // alignment: 1924608 = 16 * 120288.
    const VT_MemRequest &scratch = plan.requests[plan.count - 1];
    EXPECT_EQ(1924608u, scratch.size);
    EXPECT_EQ(16u, scratch.alignment);
    EXPECT_EQ(1u, scratch.count);
    EXPECT_EQ(0, scratch.isArray);

    // The world's arena holds the whole plan, and the scratch block lies in it.
    VT_Arena *arena = Phys_GetArena();
    ASSERT_NE(nullptr, arena);
    printf("physics arena plan: %u bytes of the %u-byte library hunk\n", arena->totalSize, 7340032u);
    // 7340032 bytes are 7 * 1024 * 1024, the size of the hunk that must hold the pools, the
    // library's requests and the scratch together.
    EXPECT_LE(arena->totalSize, 7340032u);
    EXPECT_EQ(16u, arena->largestAlignment);
    char *block = (char *)Phys_GetScratch();
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0u, (uintptr_t)block % 16);
    EXPECT_GE(block, (char *)arena->block);
    // Checks the end of the block as well as its start: a block that began inside the arena could
    // still run past it.
    EXPECT_LE(block + PHYS_SCRATCH_BYTES, arena->region.end);
    for (int i = 0; i < PHYS_POOL_COUNT; ++i)
        EXPECT_EQ(arena, phys_pools[i].arena);
}

// The plan is allocated from the library's own hunk, as the game gives it.
TEST(PhysArenaHunkTest, PlanFitsTheLibraryHunk)
{
    // A copy by value, so the callbacks can be put back at the end whatever the set-up below does
    // to them.
    VT_Callbacks saved = *VT_GetCallbacks();
    Com_InitPhysicsLibraryMemory();
    VT_WorldDesc world;
    VT_CollisionDesc collision;
    Phys_GetWorldLimits(&world, &collision);
    VT_MemRequestList plan;
    Phys_BuildArenaPlan(&plan, &world, &collision);
    // A local arena, so the one that Phys_GetArena returns is not the one initialised here.
    VT_Arena arena = {};
    Phys_InitArena(&arena, &plan);
    EXPECT_NE(nullptr, arena.block);
    EXPECT_NE(nullptr, Phys_CarveScratch(&arena));
    // The library's own small scratch still finds room behind it (the
    // hunk gives nothing back).
    EXPECT_NE(nullptr, VT_MemAlloc(VT_SCRATCH_BYTES, 16, 0));
    VT_SetCallbacks(&saved);
}

TEST(PhysScratchTest, NoRoomForTheScratchIsFatalAndNamesTheSize)
{
    // No room at all, some room, and one byte too little, which pins the exact limit.
    const uint32_t sizes[] = {0, 4096, PHYS_SCRATCH_BYTES - 1};
    for (uint32_t size : sizes)
    {
        SCOPED_TRACE(size);
        // The 16 extra bytes make even the size 0 a real allocation. They lie beyond region.end,
        // so the arena does not count them as room.
        char *memory = (char *)_aligned_malloc(size + 16, 16);
        VT_Arena arena = {};
        arena.block = memory;
        arena.totalSize = size;
        arena.region.start = memory;
        arena.region.current = memory;
        arena.region.end = memory + size;
        // Starts as a known address. The error leaves the lambda before the assignment, so finding
        // the same address afterwards shows that no block was returned.
        void *scratch = memory;
        Raised raised = RaiseOf([&] { scratch = Phys_CarveScratch(&arena); });
        EXPECT_EQ(ERR_FATAL, raised.code);
        EXPECT_NE(std::string::npos, raised.message.find("1924608")) << raised.message;
        EXPECT_EQ(memory, scratch);
        _aligned_free(memory);
    }
    // Room once the current position is rounded up to 16: the block is taken.
    char *memory = (char *)_aligned_malloc(PHYS_SCRATCH_BYTES + 32, 16);
    VT_Arena arena = {};
    arena.block = memory;
    arena.region.start = memory;
    // One byte past a 16-byte boundary, so the start rounds up to memory + 16. The region ends at
    // memory + 16 + PHYS_SCRATCH_BYTES, so the block fits with no byte to spare.
    arena.region.current = memory + 1;
    arena.region.end = memory + 16 + PHYS_SCRATCH_BYTES;
    EXPECT_EQ(memory + 16, Phys_CarveScratch(&arena));
    _aligned_free(memory);
}

TEST_F(PhysWorldTest, OneSubStepOfEightVelocityIterationsPerStep)
{
    // A sub-step may last up to 1 second, ten times the 0.1 second step taken below, so that step
    // is not divided. A second sub-step would show as another "collide" in the log.
    EXPECT_FLOAT_EQ(1.0f, VT_GetMaxSubStep());
    int iterations = 0;
    VT_GetVelocityIterations(&iterations);
    EXPECT_EQ(8, iterations);
    // The longest step runs as one sub-step: one collision pass.
    Phys_Step(0.1f);
    EXPECT_EQ((std::vector<std::string>{"pre", "collide", "wheels", "post"}), Log());
}

// A pair of surface indices and the response expected for it. The two indices may come in either
// order.
struct PairCase
{
    int a;
    int b;
    float friction;
    float bounce;
    int value;
    int flag;
};

TEST_F(PhysWorldTest, SurfacePairTable)
{
    const PairCase cases[] = {
        {31, 31, 0.4f, 0.1f, 0, 1}, {32, 31, 0.5f, 0.1f, 0, 1}, {31, 32, 0.5f, 0.1f, 0, 1}, {32, 32, 0.5f, 0.1f, 0, 1},
        {31, 12, 0.4f, 1.0f, 1, 0}, {32, 12, 0.4f, 1.0f, 1, 0}, {31, 14, 0.7f, 0.1f, 1, 0}, {32, 14, 0.7f, 0.1f, 1, 0},
        {31, 19, 0.5f, 0.2f, 1, 0}, {32, 19, 0.5f, 0.2f, 1, 0}, {31, 0, 1.0f, 1.0f, 1, 0},  {32, 13, 1.0f, 1.0f, 1, 0},
        {31, 30, 1.0f, 1.0f, 1, 0}, {32, 30, 1.0f, 1.0f, 1, 0}, {20, 31, 1.0f, 1.0f, 1, 0},
    };
    // The table's first entry is the pair (0, 0).
    const VT_PairResponse *table = VT_GetPairResponse(0, 0);
    // The address of entry (0, 0) is the base for the indexing below, so the test cannot go on
    // without it.
    ASSERT_NE(nullptr, table);
    for (const PairCase &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a << "," << c.b);
        // The table is triangular and stores a pair once, with the larger index choosing the row.
        // For (31, 12) the entry is 31 * 32 / 2 + 12 = 508, and (12, 31) gives the same one.
        int hi = c.a > c.b ? c.a : c.b;
        int lo = c.a > c.b ? c.b : c.a;
        const VT_PairResponse *entry = &table[hi * (hi + 1) / 2 + lo];
        // Compares addresses, not contents, so it also proves the index formula and that the order
        // of the pair does not matter.
        EXPECT_EQ(entry, VT_GetPairResponse(c.a, c.b));
        EXPECT_FLOAT_EQ(c.friction, entry->friction);
        EXPECT_FLOAT_EQ(c.bounce, entry->bounce);
        EXPECT_EQ(c.value, entry->value);
        EXPECT_EQ(c.flag, entry->flag);
    }
    // Pairs of two surface types are not the engine's.
    const VT_PairResponse *world = VT_GetPairResponse(12, 5);
    ASSERT_NE(nullptr, world);
    EXPECT_EQ(0.0f, world->friction);
    // An index outside the table on either side gives null, so a caller with an unchecked surface
    // index has to test the result.
    EXPECT_EQ(nullptr, VT_GetPairResponse(35, 0));
    EXPECT_EQ(nullptr, VT_GetPairResponse(-1, 3));
    // The factors equal the friction these surfaces have against 31 or 32 in the table above.
    // Surface 13 has no special row and gets the general 1.0.
    EXPECT_FLOAT_EQ(0.4f, Phys_SurfaceGripFactor(12));
    EXPECT_FLOAT_EQ(0.7f, Phys_SurfaceGripFactor(14));
    EXPECT_FLOAT_EQ(0.5f, Phys_SurfaceGripFactor(19));
    EXPECT_FLOAT_EQ(1.0f, Phys_SurfaceGripFactor(13));
}

// One call of Phys_RunToTime: the increment and clock before it, the time asked for, then the
// steps, clock and fraction expected after it.
struct ClockCase
{
    const char *what;
    int msecstep;
    int physTime;
    int physPrevTime;
    int time;
    std::vector<float> steps;   // seconds of each step taken
    int afterTime;
    int afterPrevTime;
    float fraction;
};

TEST_F(PhysWorldTest, ClockTable)
{
    // With increment 0 the clock jumps to the time asked for, while the step is held between 1 and
    // 100 ms: 250 ms gives 0.1 s and going back gives 0.001 s. With 16 the clock advances in whole
    // increments until it reaches the time, in one step: 40 ms becomes 3 * 16 = 48, and the
    // fraction is (1040 - 1000) / 48. For 500 ms the clock moves 512 but the step stays at 0.1 s.
    // A fixed clock already at or past the time takes no step, and the fraction does not fall
    // below 0.
    const ClockCase cases[] = {
        {"variable, 250 ms frame", 0, 1000, 990, 1250, {0.1f}, 1250, 1000, 1.0f},
        {"variable, 16 ms frame", 0, 1000, 990, 1016, {0.016f}, 1016, 1000, 1.0f},
        {"variable, equal time", 0, 1000, 990, 1000, {}, 1000, 1000, 1.0f},
        {"variable, time back 1 ms", 0, 1000, 990, 999, {0.001f}, 999, 1000, 1.0f},
        {"variable, time back far", 0, 1000, 990, 400, {0.001f}, 400, 1000, 1.0f},
        {"fixed 16, 40 ms behind", 16, 1000, 990, 1040, {0.048f}, 1048, 1000, 40.0f / 48.0f},
        {"fixed 16, equal time", 16, 1048, 1000, 1048, {}, 1048, 1000, 1.0f},
        {"fixed 16, ahead of the client", 16, 1048, 1000, 1040, {}, 1048, 1000, 40.0f / 48.0f},
        {"fixed 16, far behind", 16, 1000, 990, 1500, {0.1f}, 1512, 1000, 500.0f / 512.0f},
        {"fixed 16, time back", 16, 1048, 1000, 900, {}, 1048, 1000, 0.0f},
    };
    for (const ClockCase &c : cases)
    {
        SCOPED_TRACE(c.what);
        Dvar_SetInt(phys_msecstep, c.msecstep, DVAR_SOURCE_INTERNAL);
        physTime = c.physTime;
        physPrevTime = c.physPrevTime;
        // No row expects -1, so a call that failed to write the fraction would be noticed, also in
        // the rows without a step.
        physFraction = -1.0f;
        StepLengths().clear();
        Phys_RunToTime(c.time);
        // Must stop the test on a mismatch, because the loop below reads StepLengths() by the
        // row's count.
        ASSERT_EQ(c.steps.size(), StepLengths().size());
        for (size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_FLOAT_EQ(c.steps[i], StepLengths()[i]);
        EXPECT_EQ(c.afterTime, physTime);
        EXPECT_EQ(c.afterPrevTime, physPrevTime);
        EXPECT_FLOAT_EQ(c.fraction, physFraction);
    }
}

TEST_F(PhysWorldTest, FramesOf250MsEachStepATenthOfASecond)
{
    // Each frame is 250 ms after the last, so the clock covers 1000 ms while the bodies are moved
    // by only 4 * 0.1 = 0.4 seconds. The time beyond the cap is dropped, not made up in a later
    // frame.
    physTime = 0;
    for (int frame = 1; frame <= 4; ++frame)
        Phys_RunToTime(frame * 250);
    EXPECT_EQ((std::vector<float>{0.1f, 0.1f, 0.1f, 0.1f}), StepLengths());
    EXPECT_EQ(1000, physTime);
    // The previous time is the clock before the latest step, which is the end of the third frame:
    // 3 * 250.
    EXPECT_EQ(750, physPrevTime);
    EXPECT_FLOAT_EQ(1.0f, physFraction);
}

// The wheels trace after the collision pass, inside the world step, between
// the vehicles' pre- and post-steps.
TEST_F(PhysWorldTest, CallbackRunsTheCollisionPassBeforeTheWheelTraces)
{
    // SetUp saved this before it put the recorder in, so it is the pass the engine runs by
    // default.
    EXPECT_EQ((PhysCollidePassFn)VT_Collide, savedCollide);
    Phys_Step(0.05f);
    EXPECT_EQ((std::vector<std::string>{"pre", "collide", "wheels", "post"}), Log());
    EXPECT_EQ(Phys_GetScratch(), collideScratch);
    EXPECT_EQ(1924608u, collideSize);
    // The scratch block is the island buffer for the step only.
    EXPECT_EQ(Phys_GetScratch(), (void *)stepIslandBuffer);
    EXPECT_EQ(1924608, stepIslandCapacity);
    // Outside a step the world holds no island buffer, which leaves the scratch block free for
    // other use.
    EXPECT_EQ(nullptr, VT_GetWorld()->islandBuffer);

    Log().clear();
    // Called directly, the callback runs only its own two parts; the pre- and post-steps belong to
    // Phys_Step.
    Phys_CollisionCallback();
    EXPECT_EQ((std::vector<std::string>{"collide", "wheels"}), Log());
}

TEST_F(PhysWorldTest, StepAgesThePairCache)
{
    // The recording pass never looks this pair up, so nothing renews the entry during the two
    // steps below.
    VT_GjkCache *kept = VT_PairCacheGet(1, 2, VT_PAIR_CACHE_CREATE);
    ASSERT_NE(nullptr, kept);
    int before = VT_GetPairCacheCount();
    Phys_Step(0.016f);   // marks the new cache old
    Phys_Step(0.016f);   // drops it: no step used it
    EXPECT_EQ(before - 1, VT_GetPairCacheCount());
    // Without the create flag this is a plain lookup. With it, the call would make a new entry and
    // could not show that the old one is gone.
    EXPECT_EQ(nullptr, VT_PairCacheGet(1, 2, 0));
}

TEST_F(PhysWorldTest, ProfilingHooks)
{
    // The counters add up over the whole run, so the test compares against a copy taken beforehand
    // and not against fixed values.
    PhysProfileSection before = phys_profile.sections[5];
    Phys_ProfileBegin(5);
    uint64_t spent = Phys_ProfileEnd(5);
    EXPECT_EQ(before.calls + 1, phys_profile.sections[5].calls);
    EXPECT_EQ(before.ticks + spent, phys_profile.sections[5].ticks);

    // Out of range: nothing happens, here or in the records beside them.
    PhysProfileSection all[PHYS_PROFILE_SECTION_COUNT];
    // Copies of the sections and of the clock records, so that a stray write by index -1 or 35
    // would show up as a difference. Index 34, used further down, is still valid.
    memcpy(all, phys_profile.sections, sizeof(all));
    PhysProfileSection clock = phys_profile.clock;
    uint64_t counters[PHYS_CLOCK_EXTRA_COUNTERS];
    memcpy(counters, phys_profile.clockCounters, sizeof(counters));
    Phys_ProfileBegin(35);
    Phys_ProfileBegin(-1);
    EXPECT_EQ(0u, Phys_ProfileEnd(35));
    EXPECT_EQ(0u, Phys_ProfileEnd(-1));
    EXPECT_EQ(0, memcmp(all, phys_profile.sections, sizeof(all)));
    EXPECT_EQ(0, memcmp(&clock, &phys_profile.clock, sizeof(clock)));
    EXPECT_EQ(0, memcmp(counters, phys_profile.clockCounters, sizeof(counters)));

    // The library reaches them, and every step profiles its pre-step.
    uint64_t calls = phys_profile.sections[34].calls;
    // Goes through the library's own entry points, and the count rises in the engine's record,
    // which shows that the two are connected.
    VT_ProfileBegin(34);
    VT_ProfileEnd(34);
    EXPECT_EQ(calls + 1, phys_profile.sections[34].calls);
    uint64_t steps = phys_profile.sections[0].calls;
    uint64_t clockCalls = phys_profile.clock.calls;
    // The increment is 0 here, so a time 16 ms ahead takes exactly one step; an equal time would
    // take none and leave section 0 unchanged.
    Phys_RunToTime(physTime + 16);
    EXPECT_EQ(steps + 1, phys_profile.sections[0].calls);
    EXPECT_EQ(clockCalls + 1, phys_profile.clock.calls);
}
}   // namespace
