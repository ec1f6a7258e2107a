// The rigid-body library's frame: messages, memory wrappers, files, the
// scratch block, sizing by the host's rule, the lock-free arena and pools.
#include <gtest/gtest.h>

#include <stdio.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

#include "tests/vt/vt_test_world.h"

namespace
{
using vttest::Messages;
using vttest::WorldTest;

// Installed as the allocate callback, so an allocation fails however much memory the machine has.
void *FailAlloc(int, int, int)
{
    return nullptr;
}

TEST(VtFrameTest, MessagesAllocationFailureAndQuietFlag)
{
    // Copied by value, so the VT_SetCallbacks calls below cannot alter what the last line puts
    // back.
    VT_Callbacks saved = *VT_GetCallbacks();
    VT_Callbacks none = {};
    VT_SetCallbacks(&none);
    EXPECT_TRUE(VT_Print("dropped"));
    EXPECT_EQ(0, VT_Printf("%d", 5));

    vttest::UseTestCallbacks();
    EXPECT_FALSE(VT_Print("hello"));
    EXPECT_EQ(1, VT_Printf("n=%d", 7));
    // The two entries are hello and n=7, so nothing printed while the callbacks were null is kept
    // and delivered later.
    ASSERT_EQ(2u, Messages().size());
    EXPECT_EQ("n=7", Messages()[1]);

    // Starting from the test callbacks keeps the message recorder in place; with allocate alone
    // replaced, the failure text can still be read.
    VT_Callbacks failing = *VT_GetCallbacks();
    failing.allocate = FailAlloc;
    VT_SetCallbacks(&failing);
    Messages().clear();
    // The count may already be above zero here, so the checks below compare differences from this
    // value.
    int before = VT_GetAllocationCount();
    EXPECT_EQ(nullptr, VT_MemAlloc(100, 16, 0));
    EXPECT_EQ(nullptr, VT_MemAlloc(100, 16, VT_ALLOC_QUIET));
    EXPECT_EQ(nullptr, VT_MemAlloc(0, 16, 0));
    // Failed requests are counted too: the plain, the quiet and the zero-byte one add 3. Just the
    // first leaves a message, since the quiet flag suppresses the second and a request for 0 bytes
    // is not reported as a failure.
    EXPECT_EQ(before + 3, VT_GetAllocationCount());
    ASSERT_EQ(1u, Messages().size());
    EXPECT_EQ("Memory allocation failed. 100 bytes, 16 align", Messages()[0]);

    // Without an allocate callback the runtime's aligned allocator serves.
    vttest::UseTestCallbacks();
    void *block = VT_MemAlloc(1000, 64, 0);
    ASSERT_NE(nullptr, block);
    // A 64-byte boundary has its low six bits clear, which is what the mask 63 picks out.
    EXPECT_EQ(0u, (uintptr_t)block & 63);
    VT_MemFree(block);
    // Allocating and freeing the block has no net effect on the count, and the three failures stay
    // in it.
    EXPECT_EQ(before + 3, VT_GetAllocationCount());
    VT_SetCallbacks(&saved);
}

TEST(VtFrameTest, ScratchIsSharedUntilTheLastRelease)
{
    VT_Callbacks saved = *VT_GetCallbacks();
    vttest::UseTestCallbacks();
    void *a = VT_AcquireScratch();
    void *b = VT_AcquireScratch();
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(0u, (uintptr_t)a & 15);
    // The return value is the number of holders left. Two acquires give 1 here and 0 at the next
    // release; a further release stays at 0 instead of going to -1, which would upset the next
    // acquire.
    EXPECT_EQ(1, VT_ReleaseScratch());
    memset(a, 0x5a, VT_SCRATCH_BYTES); // still held: the whole block is usable
    EXPECT_EQ(0, VT_ReleaseScratch());
    EXPECT_EQ(0, VT_ReleaseScratch()); // nothing held: nothing freed twice
    VT_SetCallbacks(&saved);
}

TEST(VtFrameTest, VersionTicksAndFreeMemoryAreReal)
{
    EXPECT_EQ(0x10400, VT_GetVersion());
    uint64_t first = VT_GetTicks();
    Sleep(2);
    uint64_t second = VT_GetTicks();
    EXPECT_GT(second, first);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    // Sleep can return slightly early, so just one of the two milliseconds is demanded. With a
    // frequency of 10,000,000 the bound is 10,000 ticks; a clock counting milliseconds would
    // advance by about 2 and fail.
    EXPECT_GE(second - first, (uint64_t)frequency.QuadPart / 1000);

    MEMORYSTATUS status;
    status.dwLength = sizeof(status);
    GlobalMemoryStatus(&status);
    // Free memory changes from moment to moment, so it is held between bounds and not compared
    // with an exact value.
    uint32_t free = VT_GetFreePhysicalMemory();
    EXPECT_GT(free, 0u);
    EXPECT_LT(free, (uint32_t)status.dwTotalPhys);
}

TEST(VtFrameTest, LoadFileWithoutCallbackUsesTheDataPath)
{
    VT_Callbacks saved = *VT_GetCallbacks();
    vttest::UseTestCallbacks();
    // CreateDirectoryA makes one level per call, hence the outer directory first. The results are
    // not checked because the directories may be left from an interrupted run; if they cannot be
    // used, the fopen below fails the test.
    CreateDirectoryA("vtdata", nullptr);
    CreateDirectoryA("vtdata\\sub", nullptr);
    FILE *f = fopen("vtdata\\sub\\body.bin", "wb");
    ASSERT_NE(nullptr, f);
    fwrite("0123456789", 1, 10, f);
    fclose(f);

    VT_SetDataPath("vtdata/");
    VT_FileBuffer buffer = {};
    ASSERT_TRUE(VT_LoadFile("sub/body.bin", &buffer, 16, 0));
    EXPECT_EQ(10, buffer.size);
    EXPECT_EQ(0, memcmp(buffer.data, "0123456789", 10));
    // Freeing also resets data and size, so the same buffer can be handed to the next load.
    VT_FreeFileBuffer(&buffer);
    EXPECT_EQ(nullptr, buffer.data);
    EXPECT_EQ(0, buffer.size);
    // A name that already begins with the data path is not prefixed twice.
    ASSERT_TRUE(VT_LoadFile("vtdata/sub/body.bin", &buffer, 16, 0));
    VT_FreeFileBuffer(&buffer);
    EXPECT_FALSE(VT_LoadFile("sub/missing.bin", &buffer, 16, 0));
    VT_SetDataPath("");
    // RemoveDirectoryA refuses a directory that is not empty, so the file goes first, then the
    // inner directory, then the outer.
    DeleteFileA("vtdata\\sub\\body.bin");
    RemoveDirectoryA("vtdata\\sub");
    RemoveDirectoryA("vtdata");
    VT_SetCallbacks(&saved);
}

TEST(VtSizingTest, FifteenWorldRequestsInOrderAndTheHostRule)
{
    VT_WorldDesc desc;
    vttest::EngineCounts(&desc);
    VT_MemRequestList list = {};
    // Three bytes with alignment 1 leave the running offset at 3, so the first world request has
    // to be rounded up to 16. Starting from an empty list would not exercise that padding.
    VT_AddMemRequest(&list, 3, 1, 1, false); // a host request before them
    VT_GetWorldMemoryRequirements(&desc, &list);
    ASSERT_EQ(16, list.count);
    struct Expected
    {
        uint32_t size, alignment, count;
        bool isArray;
    } expected[15] = {
        {sizeof(VT_World), 16, 1, false},
        {sizeof(VT_KinematicBody), 16, 20, true},
        {sizeof(VT_Body), 16, 468, true},
        {sizeof(VT_ContactPair), 4, 2304, true},
        {811008, 1, 1, false},
        {811008, 1, 1, false},
        {sizeof(VT_PointConstraint), 16, 36, true},
        {sizeof(VT_HingeConstraint), 16, 32, true},
        {sizeof(VT_DistanceConstraint), 16, 32, true},
        {sizeof(VT_JointConstraint), 16, 176, true},
        {sizeof(VT_WheelConstraint), 16, 120, true},
        {sizeof(VT_VehicleWorldConstraint), 4, 20, true},
        {sizeof(VT_VehicleFrameConstraint), 16, 20, true},
        {sizeof(VT_ActuatorConstraint), 16, 176, true},
        {sizeof(VT_AngularConstraint), 16, 0, true},
    };
    uint64_t total = 0;
    for (int i = 0; i < 16; ++i)
    {
        const VT_MemRequest &r = list.requests[i];
        if (i > 0)
        {
            // Request 0 is the host's own, so the world's requests are shifted by one against the
            // table.
            const Expected &e = expected[i - 1];
            EXPECT_EQ(e.size, r.size) << i;
            EXPECT_EQ(e.alignment, r.alignment) << i;
            EXPECT_EQ(e.count, r.count) << i;
            EXPECT_EQ(e.isArray, r.isArray != 0) << i;
        }
        // The offset is rounded up to the alignment, then the bytes are added: (3 + 15) / 16 * 16
        // = 16 for the world after the host's 3 bytes. The cast makes the product 64 bits wide
        // before it can overflow. A request with count 0, like the last row, adds no elements but
        // can still add padding.
        total = (total + r.alignment - 1) / r.alignment * r.alignment + (uint64_t)r.size * r.count;
    }
    VT_Callbacks saved = *VT_GetCallbacks();
    vttest::UseTestCallbacks();
    VT_Arena arena = {};
    Phys_InitArena(&arena, &list);
    ASSERT_NE(nullptr, arena.block);
    EXPECT_EQ(total, arena.totalSize);
    EXPECT_EQ(16u, arena.largestAlignment);
    // The offsets were summed from zero, so they are aligned in memory only if the block itself
    // starts on the largest alignment.
    EXPECT_EQ(0u, (uintptr_t)arena.block & 15);
    EXPECT_EQ((char *)arena.block + total, arena.region.end);
    // Remembered because a second initialisation that replaced the pointer would leave the first
    // block with nobody to free it.
    void *block = arena.block;
    Phys_InitArena(&arena, &list); // only while there is no block
    EXPECT_EQ(block, arena.block);
    VT_MemFree(block);

    // A full list refuses more requests instead of writing past it.
    VT_MemRequestList full = {};
    for (int i = 0; i < VT_MAX_MEM_REQUESTS; ++i)
        EXPECT_TRUE(VT_AddMemRequest(&full, 4, 4, 1, true));
    EXPECT_FALSE(VT_AddMemRequest(&full, 4, 4, 1, true));
    EXPECT_EQ(VT_MAX_MEM_REQUESTS, full.count);
    VT_SetCallbacks(&saved);
}

// With the engine's counts, every pool reaches its count in the summed
// arena, and the arena is then used up.
TEST_F(WorldTest, EveryPoolReachesItsCountInTheSummedArena)
{
    // Constraints first, then bodies, pairs and kinematic bodies.
    VT_Body *world = VT_GetWorldBody();
    // Kept so that the contact pairs can be spread over real bodies.
    std::vector<VT_Body *> bodies;
    // The world body serves as both ends of each constraint, so no body is taken from the pool
    // before the body loop.
    for (uint32_t i = 0; i < desc.maxPointConstraints; ++i)
        ASSERT_NE(nullptr, VT_CreatePointConstraint(world, world, 0));
    for (uint32_t i = 0; i < desc.maxHingeConstraints; ++i)
        ASSERT_NE(nullptr, VT_CreateHingeConstraint(world, world, 0));
    for (uint32_t i = 0; i < desc.maxDistanceConstraints; ++i)
        ASSERT_NE(nullptr, VT_CreateDistanceConstraint(world, world, 0));
    for (uint32_t i = 0; i < desc.maxJointConstraints; ++i)
        ASSERT_NE(nullptr, VT_CreateJointConstraint(world, world, 0));
    for (uint32_t i = 0; i < desc.maxWheelConstraints; ++i)
        ASSERT_NE(nullptr, VT_CreateWheelConstraint(world, world, 0));
    for (uint32_t i = 0; i < desc.maxVehicleWorldConstraints; ++i)
        ASSERT_NE(nullptr, VT_CreateVehicleWorldConstraint(world, world, 0));
    for (uint32_t i = 0; i < desc.maxVehicleFrameConstraints; ++i)
        ASSERT_NE(nullptr, VT_CreateVehicleFrameConstraint(world, world, 0));
    for (uint32_t i = 0; i < desc.maxActuatorConstraints; ++i)
        ASSERT_NE(nullptr, VT_CreateActuatorConstraint(world, world, 0));
    for (uint32_t i = 0; i < desc.maxBodies; ++i)
    {
        bodies.push_back(VT_CreateBody());
        ASSERT_NE(nullptr, bodies.back()) << i;
    }
    // The second body is a made-up address used purely as a key and must not be dereferenced. It
    // differs for each i, so each call makes a new pair: i = 0 gives body 0 with 0x1000, and i =
    // 468 gives body 0 again but with 0x2d40.
    for (uint32_t i = 0; i < desc.maxContactPairs; ++i)
        ASSERT_NE(nullptr, VT_GetContactPair(bodies[i % 468], (VT_Body *)(uintptr_t)(0x1000 + 16 * i))) << i;
    for (uint32_t i = 0; i < desc.maxKinematicBodies; ++i)
        ASSERT_NE(nullptr, VT_CreateKinematicBody()) << i;
    EXPECT_EQ(nullptr, VT_CreateKinematicBody());
    EXPECT_EQ(nullptr, VT_CreatePointConstraint(world, world, 0));
    // The world body is not in this count; it is a member of VT_World and takes no record from the
    // pool.
    EXPECT_EQ(468, VT_GetBodyCount());
    EXPECT_EQ(2304, VT_GetContactPairCount());
    EXPECT_EQ(176, VT_GetActuatorConstraintCount());
    EXPECT_EQ(20, VT_GetVehicleFrameConstraintCount());
}

// Each constraint pool stops at its own count, though the shared arena has
// room left, and hands freed records out again.
TEST_F(WorldTest, ConstraintPoolsStopAtTheirCountAndReuseFreedRecords)
{
    VT_WorldDesc fewConstraints;
    VT_InitWorldDesc(&fewConstraints);
    fewConstraints.maxBodies = 10;
    fewConstraints.maxHingeConstraints = 1;
    fewConstraints.maxJointConstraints = 3;
    fewConstraints.frameArenaBytes = 64;
    MakeWorld(fewConstraints);
    VT_Body *world = VT_GetWorldBody();
    VT_HingeConstraint *hinge = VT_CreateHingeConstraint(world, world, 0);
    ASSERT_NE(nullptr, hinge);
    EXPECT_EQ(world, hinge->header.bodyA);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(-1, hinge->caches[i].frame);
    // Taken after the first hinge was carved. An unmoved pointer later shows that a refusal
    // consumed nothing and that a reused record came from the pool, not from fresh arena space.
    char *before = arena.region.current;
    EXPECT_EQ(nullptr, VT_CreateHingeConstraint(world, world, 0)) << "the count is the limit";
    EXPECT_EQ(nullptr, VT_CreatePointConstraint(world, world, 0)) << "a count of 0 allows none";
    EXPECT_EQ(before, arena.region.current);
    EXPECT_EQ(1, VT_GetHingeConstraintCount());
    EXPECT_EQ(0, VT_GetPointConstraintCount());

    // Freed, then allocated again: the same record.
    VT_DestroyHingeConstraint(hinge);
    EXPECT_EQ(0, VT_GetHingeConstraintCount());
    EXPECT_EQ(hinge, VT_CreateHingeConstraint(world, world, 0));
    // Destroying null is accepted, so callers need no check of their own.
    VT_DestroyHingeConstraint(nullptr);

    // Cleared pools hand their records out again before carving.
    VT_ClearHingeConstraints();
    EXPECT_EQ(0, VT_GetHingeConstraintCount());
    EXPECT_EQ(hinge, VT_CreateHingeConstraint(world, world, 0));
    EXPECT_EQ(before, arena.region.current);

    // Fill the joint pool to its count; nothing is changed by a refusal.
    int made = 0;
    // The bound of 10 ends the loop even if the pool fails to stop at 3.
    while (made < 10 && VT_CreateJointConstraint(world, world, 0))
        ++made;
    EXPECT_EQ(3, made);
    EXPECT_EQ(made, VT_GetJointConstraintCount());
    char *full = arena.region.current;
    EXPECT_EQ(nullptr, VT_CreateJointConstraint(world, world, 0));
    EXPECT_EQ(full, arena.region.current);
    EXPECT_EQ(made, VT_GetJointConstraintCount());
}

// Freed records are reused, so values from the previous owner would show through unless creation
// writes the defaults. Each kind is therefore dirtied, destroyed and created again. Zeroing alone
// is not enough, as the limits start at 100 and the cache frames at -1.
TEST_F(WorldTest, KindResetsOnAllocation)
{
    VT_Body *w = VT_GetWorldBody();
    VT_PointConstraint *point = VT_CreatePointConstraint(w, w, 0);
    point->stiffness = 5.0f;
    point->soft = 1;
    point->caches[1].frame = 7;
    VT_JointConstraint *joint = VT_CreateJointConstraint(w, w, 0);
    joint->flags = 0x4c;
    joint->coneCount = 2;
    VT_VehicleWorldConstraint *vehicle = VT_CreateVehicleWorldConstraint(w, w, 0);
    EXPECT_EQ(100.0f, vehicle->limit1);
    EXPECT_EQ(100.0f, vehicle->limit2);
    vehicle->flag1 = 1;
    vehicle->limit1 = 3.0f;
    VT_DestroyPointConstraint(point);
    VT_DestroyJointConstraint(joint);
    VT_DestroyVehicleWorldConstraint(vehicle);
    point = VT_CreatePointConstraint(w, w, 0);
    joint = VT_CreateJointConstraint(w, w, 0);
    vehicle = VT_CreateVehicleWorldConstraint(w, w, 0);
    EXPECT_EQ(0.0f, point->stiffness);
    EXPECT_EQ(0, point->soft);
    EXPECT_EQ(-1, point->caches[1].frame);
    EXPECT_EQ(0u, joint->flags);
    EXPECT_EQ(0, joint->coneCount);
    EXPECT_EQ(0, vehicle->flag1);
    EXPECT_EQ(100.0f, vehicle->limit1);
}

TEST_F(WorldTest, DefaultsSettingsAndDestroy)
{
    VT_World *world = VT_GetWorld();
    ASSERT_NE(nullptr, world);
    EXPECT_FLOAT_EQ(0.051282052f, VT_GetMaxSubStep());
    int n = 0;
    VT_GetVelocityIterations(&n);
    EXPECT_EQ(8, n);
    VT_GetPositionIterations(&n);
    EXPECT_EQ(16, n);
    EXPECT_EQ(VT_BODY_WORLD, world->worldBody.flags);
    // An inverse mass of 0 means no impulse can change the world body's velocity.
    EXPECT_EQ(0.0f, world->worldBody.invMass);
    EXPECT_EQ(1.0f, world->worldBody.transform[1][1]);
    EXPECT_EQ((uint32_t)(world->frameArenaA.end - world->frameArenaA.start), desc.frameArenaBytes);
    // The two frame arenas lie back to back; end is one past the last byte, so it equals the
    // other's start.
    EXPECT_EQ(world->frameArenaA.end, world->frameArenaB.start);
    VT_SetMaxSubStep(1.0f);
    VT_SetVelocityIterations(12);
    EXPECT_EQ(1.0f, VT_GetMaxSubStep());
    VT_GetVelocityIterations(&n);
    EXPECT_EQ(12, n);

    VT_Body *body = MakeBody();
    // A live body and pair give the destroy something to clear; on an unused world the zero count
    // and null tree root would prove nothing.
    VT_GetContactPair(body, VT_GetWorldBody());
    // The old pointer is still read below, so destroying the world must clear its pools and forget
    // it without releasing the memory it lies in.
    VT_DestroyWorld();
    EXPECT_EQ(nullptr, VT_GetWorld());
    EXPECT_EQ(nullptr, VT_CreateBody());
    EXPECT_EQ(0, VT_GetBodyCount());
    EXPECT_EQ(nullptr, world->bodies.freeHead);
    EXPECT_EQ(nullptr, world->bodies.arena);
    EXPECT_EQ(nullptr, world->pairTreeRoot);
}

// Each thread records its ranges in its own vector, so the arena is the one thing they contend for
// and the test needs no lock. The ranges are merged after the joins.
TEST(VtArenaTest, EightThreadsNeverCarveOverlappingRanges)
{
    const uint32_t bytes = 1 << 20;
    std::vector<char> storage(bytes + 64);
    VT_Arena arena = {};
    // Rounds up to a 64-byte boundary: storage at 0x1010 gives 0x1040, skipping 48 bytes. At most
    // 63 are skipped, which the 64 spare bytes cover.
    arena.region.start = (char *)(((uintptr_t)storage.data() + 63) & ~(uintptr_t)63);
    arena.region.current = arena.region.start;
    arena.region.end = arena.region.start + bytes;
    std::vector<std::pair<uintptr_t, uintptr_t>> ranges[8];
    std::atomic<int> go{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        // t is captured by value because the loop changes it while threads run. The references
        // stay valid since the threads are joined before the locals go.
        threads.emplace_back([&, t] {
            // The threads spin until all eight exist; otherwise the first could empty the arena
            // before the last one starts.
            while (!go.load())
                ;
            uint32_t seed = 12345u + t;
            for (;;)
            {
                seed = seed * 1664525u + 1013904223u;
                // The top byte gives sizes 1 to 256, and the bits from 8 up give alignments 1, 2,
                // 4, 8 or 16. A seed of 0x80000300 asks for 129 bytes aligned to 2.
                uint32_t size = 1 + (seed >> 24);
                uint32_t alignment = 1u << ((seed >> 8) % 5);
                char *p = (char *)LinearArena_Alloc(&arena, size, alignment);
                if (!p)
                    break;
                EXPECT_EQ(0u, (uintptr_t)p % alignment);
                ranges[t].emplace_back((uintptr_t)p, (uintptr_t)p + size);
            }
        });
    }
    go = 1;
    for (std::thread &thread : threads)
        thread.join();
    std::vector<std::pair<uintptr_t, uintptr_t>> all;
    for (auto &r : ranges)
        all.insert(all.end(), r.begin(), r.end());
    // Also guards front and back below against an empty list. A range costs at most 256 bytes plus
    // 15 of padding, so a megabyte yields well over 3,000 and fewer than 1,000 would mean early
    // refusals.
    ASSERT_GT(all.size(), 1000u);
    std::sort(all.begin(), all.end());
    EXPECT_GE(all.front().first, (uintptr_t)arena.region.start);
    EXPECT_LE(all.back().second, (uintptr_t)arena.region.end);
    // Sorted by start, comparing neighbours is enough to rule out an overlap between any two. Ends
    // are exclusive, so touching is allowed: [0,5) then [5,9) passes, [0,5) then [4,9) fails.
    for (size_t i = 1; i < all.size(); ++i)
        ASSERT_LE(all[i - 1].second, all[i].first) << i;
    // An element larger than what is left never wraps past the end.
    EXPECT_EQ(nullptr, LinearArena_Alloc(&arena, 0xfffffff0u, 16));
}
} // namespace
