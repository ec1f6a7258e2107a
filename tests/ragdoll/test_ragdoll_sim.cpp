// Ragdoll simulation: start speeds from the two captured frames and their
// limits, explosion weights and an explosion waking a finished ragdoll,
// floating in water, and the bullet pushes of one frame.
#include "tests/ragdoll/ragdoll_sim_support.h"

#include "physics/phys/phys_world_local.h"

#include <math.h>

#include "tests/support/test_cycle_counts.h"

using namespace ragdolltest;

namespace
{
float Length(const float *v)
{
    return sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}
}   // namespace

TEST(RagdollStartSpeed, FastStartsAreCappedAndRisingOnesLimited)
{
    struct Case
    {
        Vec3 moved;   // in 50 ms
        Vec3 expected;
    } cases[] = {
        {{40.0f, 0.0f, 0.0f}, {600.0f, 0.0f, 0.0f}},        // 800 scaled to 600
        {{0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 50.0f}},          // 100 up: at most 50
        {{0.0f, 0.0f, -20.0f}, {0.0f, 0.0f, -400.0f}},      // falling: kept
        {{10.0f, 0.0f, 10.0f}, {200.0f, 0.0f, 50.0f}},
        {{24.0f, 0.0f, 32.0f}, {360.0f, 0.0f, 50.0f}},      // 1000 scaled, then z limited
    };
    for (const Case &c : cases)
    {
        Vec3 v = Ragdoll_StartLinearVelocity(Vec3{1.0f, 2.0f, 3.0f},
                                             Vec3{1.0f + c.moved.x, 2.0f + c.moved.y, 3.0f + c.moved.z}, 50);
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(c.expected[j], v[j], 1e-3f) << c.moved.x << " " << c.moved.z << " axis " << j;
    }
    Vec3 none = Ragdoll_StartLinearVelocity(Vec3{}, Vec3{10.0f, 0.0f, 0.0f}, 0);
    EXPECT_EQ(0.0f, none.x);
}

TEST(RagdollExplosionWeight, FullInsideTheInnerRadiusThenFallingToTheOuter)
{
    EXPECT_FLOAT_EQ(0.625f, Ragdoll_ExplosionWeight(200.0f, 100.0f, 300.0f));
    EXPECT_FLOAT_EQ(1.0f, Ragdoll_ExplosionWeight(50.0f, 100.0f, 300.0f));
    EXPECT_FLOAT_EQ(1.0f, Ragdoll_ExplosionWeight(100.0f, 100.0f, 300.0f));
    EXPECT_NEAR(0.0f, Ragdoll_ExplosionWeight(300.0f, 100.0f, 300.0f), 1e-6f);
}

// The character is carried 40 units between the two captured frames: its
// bodies start at 600 along x.
TEST_F(RagdollSimTest, BodiesStartWithTheCappedSpeedOfTheLastFrames)
{
    LoadLevel();
    Spawn(Vec3{0.0f, 0.0f, 20.0f});
    int handle = Ragdoll_Create(kCharacter);
    ASSERT_NE(0, handle);
    RagdollBody *r = Ragdoll_Get(handle);
    Frame();
    CG_GetEntity(0, kCharacter)->origin.x += 40.0f;
    Ragdoll_UpdateAll(kFrameMsec);
    ASSERT_EQ(RAGDOLL_STATE_SIMULATING, r->state) << testconsole::g_console;
    for (int i = 0; i < r->boneCount; ++i)
    {
        const float *v = r->bones[i].obj->body->linearVelocity;
        EXPECT_NEAR(600.0f, v[0], 0.5f) << "bone " << i;
        EXPECT_NEAR(0.0f, v[2], 0.5f) << "bone " << i;
        EXPECT_NEAR(0.0f, Length(r->bones[i].obj->body->angularVelocity), 1e-2f) << "bone " << i;
    }
}

// A finished ragdoll in reach is woken and pushed away and up; its life
// starts again. One out of reach stays finished, and one simulating 8 seconds
// into its life starts again at 0.
TEST_F(RagdollSimTest, AnExplosionWakesAFinishedRagdollAndRestartsItsLife)
{
    LoadLevel();
    Dvar_SetInt(ragdoll_max_life, 100, DVAR_SOURCE_INTERNAL);
    RagdollBody *r = Simulating(Vec3{0.0f, 0.0f, 20.0f});
    ASSERT_NE(nullptr, r);
    FramesWhile(r, RAGDOLL_STATE_SIMULATING, 10);
    ASSERT_EQ(RAGDOLL_STATE_DONE, r->state);
    Vec3 root = r->poses[r->curPose][0].origin;

    Ragdoll_Explosion(Vec3{root.x + 400.0f, root.y, root.z}, false, Vec3{}, 1.0f, 100.0f, 300.0f);
    EXPECT_EQ(RAGDOLL_STATE_DONE, r->state);
    // Out of reach in three dimensions, in reach on the ground plane.
    Ragdoll_Explosion(Vec3{root.x - 100.0f, root.y, root.z + 1000.0f}, true, Vec3{}, 1.0f, 100.0f, 300.0f);
    EXPECT_EQ(RAGDOLL_STATE_SIMULATING, r->state);
    EXPECT_EQ(0, r->stateTime);
    for (int i = 0; i < r->boneCount; ++i)
        EXPECT_EQ(0.0f, Length(r->bones[i].obj->body->force)) << "bone " << i;

    r->stateTime = 8000;
    Ragdoll_Explosion(Vec3{root.x - 100.0f, root.y, root.z}, false, Vec3{}, 1.0f, 100.0f, 300.0f);
    EXPECT_EQ(0, r->stateTime);
    for (int i = 0; i < r->boneCount; ++i)
    {
        const float *force = r->bones[i].obj->body->force;
        EXPECT_GT(force[0], 0.0f) << "bone " << i;
        EXPECT_GT(force[2], 0.0f) << "bone " << i;
    }
}

// Afloat, a ragdoll neither rests nor runs out of life, and its joints ease
// to a hundredth of their damping.
TEST_F(RagdollSimTest, AFloatingRagdollNeverFinishesAndItsJointsGoSlack)
{
    LoadLevel(true);
    Dvar_SetInt(ragdoll_max_life, 500, DVAR_SOURCE_INTERNAL);
    RagdollBody *r = Simulating(Vec3{0.0f, 0.0f, 0.0f});
    ASSERT_NE(nullptr, r);
    FramesWhile(r, RAGDOLL_STATE_SIMULATING, 60);
    ASSERT_EQ(RAGDOLL_STATE_SIMULATING, r->state);
    EXPECT_TRUE(r->flags & RAGDOLL_FLAG_FLOATING);
    const RagdollJointDef &elbow = ragdollDefs[1].joints[4];
    ASSERT_EQ(RAGDOLL_JOINT_HINGE, elbow.type);
    ASSERT_NE(nullptr, r->joints[4].joint);
    EXPECT_NEAR(elbow.friction[0] * 0.01f * phys_ragdoll_joint_damp_scale->current.value,
                r->joints[4].joint->damping, 1e-7f);
    Vec3 root;
    ASSERT_TRUE(Ragdoll_GetRootOrigin(Ragdoll_HandleOf(r), &root));
    EXPECT_GT(root.z, -40.0f) << "afloat, not on the bottom";
}

// Two pushes a frame: the third is dropped. A push without a hit location is
// shared by every bone; one at the head pushes the bone that ends there.
TEST_F(RagdollSimTest, TwoPushesAFrameAndTheHitLocationsBone)
{
    LoadLevel();
    RagdollBody *r = Simulating(Vec3{0.0f, 0.0f, 20.0f});
    ASSERT_NE(nullptr, r);
    int handle = Ragdoll_HandleOf(r);
    for (int i = 0; i < r->boneCount; ++i)
        memset(r->bones[i].obj->body->force, 0, sizeof(r->bones[i].obj->body->force));
    Ragdoll_QueuePush(handle, Vec3{0.0f, 1.0f, 0.0f}, 0);
    Ragdoll_QueuePush(handle, Vec3{0.0f, 0.0f, 0.0f}, 2);
    Ragdoll_QueuePush(handle, Vec3{0.0f, 0.0f, 1000.0f}, 0);
    EXPECT_EQ(2, r->pushCount);
    const float share = ragdoll_bullet_force->current.value / 14.0f;
    EXPECT_NEAR(share, r->push[0].y, 1e-3f);
    EXPECT_EQ(2, r->pushHitLocation[1]);

    Ragdoll_UpdateAll(kFrameMsec);
    EXPECT_EQ(0, r->pushCount);
    for (int i = 0; i < r->boneCount; ++i)
    {
        const float *force = r->bones[i].obj->body->force;
        EXPECT_NEAR(share * 0.001f, force[1], 1e-5f) << "bone " << i;
        EXPECT_NEAR(0.0f, force[2], 1e-5f) << "the third push was dropped; bone " << i;
    }

    for (int i = 0; i < r->boneCount; ++i)
        memset(r->bones[i].obj->body->force, 0, sizeof(r->bones[i].obj->body->force));
    Ragdoll_QueuePush(handle, Vec3{0.0f, 0.0f, 2.0f}, 2);
    Ragdoll_UpdateAll(kFrameMsec);
    for (int i = 0; i < r->boneCount; ++i)
    {
        const float expected = i == 3 ? 2.0f * ragdoll_bullet_force->current.value * 0.001f : 0.0f;
        EXPECT_NEAR(expected, r->bones[i].obj->body->force[2], 1e-4f) << "bone " << i;
    }
}

// Rest finishes a ragdoll once more than three quarters of its bodies have
// rested for more than 250 ms; a frame with fewer starts the count again.
TEST_F(RagdollSimTest, MoreThanThreeQuartersAtRestForMoreThanAQuarterSecondFinishes)
{
    LoadLevel();
    Dvar_SetInt(ragdoll_max_life, 60000, DVAR_SOURCE_INTERNAL);
    RagdollBody *r = Simulating(Vec3{0.0f, 0.0f, 20.0f});
    ASSERT_NE(nullptr, r);
    auto restFirst = [r](int count)
    {
        for (int i = 0; i < r->boneCount; ++i)
        {
            VT_Body *body = r->bones[i].obj->body;
            body->linearVelocity[2] = 0.0f;
            if (i < count)
                body->flags |= VT_BODY_AT_REST;
            else
                body->flags &= ~(uint32_t)VT_BODY_AT_REST;
        }
    };
    r->restTime = 0;
    restFirst(10);   // 10 of 14 is not over three quarters
    for (int f = 0; f < 5; ++f)
        EXPECT_FALSE(Ragdoll_IsFinished(r, 100));
    EXPECT_EQ(0, r->restTime);
    restFirst(11);
    EXPECT_FALSE(Ragdoll_IsFinished(r, 100));
    EXPECT_FALSE(Ragdoll_IsFinished(r, 100));
    EXPECT_EQ(200, r->restTime);
    restFirst(10);
    EXPECT_FALSE(Ragdoll_IsFinished(r, 100));
    EXPECT_EQ(0, r->restTime);
    restFirst(14);
    EXPECT_FALSE(Ragdoll_IsFinished(r, 125));
    EXPECT_FALSE(Ragdoll_IsFinished(r, 125));
    EXPECT_TRUE(Ragdoll_IsFinished(r, 1));
}

// Building a ragdoll's bodies beside 60 or more general objects resets the
// physics clock's profile record, once per run, as a busy collision pass does.
TEST_F(RagdollSimTest, BuildingBesideSixtyObjectsResetsTheClockProfileOnce)
{
    LoadLevel();
    Spawn(Vec3{0.0f, 0.0f, 20.0f});
    int handle = Ragdoll_Create(kCharacter);
    ASSERT_NE(0, handle);
    RagdollBody *r = Ragdoll_Get(handle);
    PhysPreset preset = {};
    preset.mass = 1.0f;
    const Axis3 identity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    std::vector<PhysObj *> crowd;
    auto growTo = [&](int count)
    {
        while ((int)crowd.size() < count)
        {
            const float half[3] = {2, 2, 2}, centre[3] = {0, 0, 0};
            Vec3 at = {200.0f + 8.0f * (float)crowd.size(), 0, 100};
            PhysObj *obj = Phys_ObjCreate(PHYS_OBJ_KIND_GENERAL, Vec3{}, &preset, at, identity,
                                          Phys_CreateBoxGeom(half, centre, 0, 0, 0), -1);
            ASSERT_NE(nullptr, obj);
            crowd.push_back(obj);
        }
    };
    auto markClock = []
    {
        phys_profile.clock.calls = 77;
        phys_profile.clockCounters[3] = 5;
    };
    auto build = [&]
    {
        ASSERT_TRUE(Ragdoll_BuildPhysics(r));
        Ragdoll_FreePhysics(r);
    };
    Phys_RearmClockProfileReset();
    growTo(59);
    markClock();
    build();
    EXPECT_EQ(77u, phys_profile.clock.calls) << "59 objects are not a crowd";
    growTo(60);
    build();
    EXPECT_EQ(0u, phys_profile.clock.calls);
    EXPECT_EQ(0u, phys_profile.clockCounters[3]);
    markClock();
    build();
    Phys_CollisionCallback();
    EXPECT_EQ(77u, phys_profile.clock.calls) << "the reset runs once per run";
    EXPECT_EQ(5u, phys_profile.clockCounters[3]);
    for (PhysObj *obj : crowd)
        Phys_ObjDestroy(PHYS_OBJ_KIND_GENERAL, obj);
    Phys_RearmClockProfileReset();
}

// The ends of the ranges the bone command takes still make bodies that stay
// finite: every bone as thin, as wide, as slippery or as buoyant as it may
// be, or the lightest beside the heaviest, falls to the floor (or into the
// pool) and keeps finite poses and speeds while it simulates, for up to
// three seconds.
TEST_F(RagdollSimTest, BonesAtTheEndsOfTheirRangesStayFinite)
{
    struct Variant
    {
        const char *name;
        bool pool;
        void (*set)(RagdollBoneDef &bone, int index);
    } variants[] = {
        {"thinnest", false, [](RagdollBoneDef &b, int) { b.radius = 0.25f; }},
        {"widest", false, [](RagdollBoneDef &b, int) { b.radius = 256.0f; }},
        {"lightest beside heaviest", false, [](RagdollBoneDef &b, int i) { b.mass = i % 2 ? 1000.0f : 1e-6f; }},
        {"infinite friction", false, [](RagdollBoneDef &b, int) { b.friction = PHYS_MAX_FRICTION; }},
        {"floating", true, [](RagdollBoneDef &b, int) { b.buoyancy = 10.0f; }},
        {"sinking", true, [](RagdollBoneDef &b, int) { b.buoyancy = -10.0f; }},
    };
    const RagdollDef humanDef = ragdollDefs[1];
    Dvar_SetInt(ragdoll_max_life, 60000, DVAR_SOURCE_INTERNAL);
    int entity = kCharacter;
    for (const Variant &v : variants)
    {
        SCOPED_TRACE(v.name);
        ragdollDefs[1] = humanDef;
        for (int i = 0; i < ragdollDefs[1].boneCount; ++i)
            v.set(ragdollDefs[1].bones[i], i);
        Com_FreeBsp();
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
        LoadLevel(v.pool);
        RagdollBody *r = Simulating(Vec3{0.0f, 0.0f, 20.0f}, entity++);
        ASSERT_NE(nullptr, r);
        // Every frame while it simulates (a sinking or resting one finishes
        // early and lets its bodies go).
        for (int f = 0; f < 60 && r->state == RAGDOLL_STATE_SIMULATING; ++f)
        {
            Frame();
            if (r->state != RAGDOLL_STATE_SIMULATING)
                break;
            for (int i = 0; i < r->boneCount; ++i)
            {
                if (!r->bones[i].obj)
                    continue;
                const VT_Body *body = r->bones[i].obj->body;
                for (int k = 0; k < 3; ++k)
                {
                    ASSERT_TRUE(isfinite(body->transform[3][k]) && fabsf(body->transform[3][k]) < 1e6f)
                        << "bone " << i << " at " << body->transform[3][k] << " in frame " << f;
                    ASSERT_TRUE(isfinite(body->linearVelocity[k]) && fabsf(body->linearVelocity[k]) < 1e6f)
                        << "bone " << i << " moving at " << body->linearVelocity[k] << " in frame " << f;
                    ASSERT_TRUE(isfinite(body->angularVelocity[k])) << "bone " << i << " in frame " << f;
                }
            }
        }
        for (int h = 1; h <= RAGDOLL_RECORD_COUNT; ++h)
            while (Ragdoll_Get(h)->refCount > 0)
                Ragdoll_Release(h);
    }
}

// A character falls as a ragdoll and its owner lets it go, again and again:
// released while it builds, while it simulates, once it has come to rest, or
// with its display object freed first (the body's end as a client entity
// that leaves the snapshot). The physics bodies and joints, the records and
// the heap come back to where they were.
TEST_F(RagdollSimTest, RagdollsMadeAndLetGoLeaveNothingBehind)
{
    const struct
    {
        const char *name;
        int frames;   // frames after the create
        int state;    // the state it is let go in
        bool objectFirst;
    } cycles[] = {
        {"let go while it builds", 1, -1, false},
        {"let go while it simulates", 4, RAGDOLL_STATE_SIMULATING, false},
        {"let go at rest", 60, RAGDOLL_STATE_DONE, false},
        {"its display object freed first", 4, RAGDOLL_STATE_SIMULATING, true},
    };
    LoadLevel();
    Dvar_SetInt(ragdoll_max_life, 1000, DVAR_SOURCE_INTERNAL);
    entities.reserve(64);   // the fixture's list of what it spawned is the test's heap, not the cycle's
    auto pools = []
    {
        return "ragdolls " + std::to_string(Ragdoll_CountActive()) + " bodies " + std::to_string(VT_GetBodyCount()) +
               " joints " + std::to_string(VT_GetJointConstraintCount()) + " points " +
               std::to_string(VT_GetPointConstraintCount()) + " hinges " +
               std::to_string(VT_GetHingeConstraintCount()) + " objects " +
               std::to_string(Phys_ObjCount(PHYS_OBJ_KIND_RAGDOLL));
    };
    const std::string before = pools();
    for (const auto &c : cycles)
    {
        SCOPED_TRACE(c.name);
        const std::string growth = testcycle::GrowthOver(
            [&]() -> std::string
            {
                Spawn(Vec3{0.0f, 0.0f, 20.0f});
                const int handle = Ragdoll_Create(kCharacter);
                if (!handle)
                    return "no ragdoll";
                RagdollBody *r = Ragdoll_Get(handle);
                for (int i = 0; i < c.frames; ++i)
                    Frame();
                if (c.state >= 0 && r->state != c.state)
                    return "in state " + std::to_string(r->state);
                if (c.objectFirst)
                {
                    Com_ClientDObjFree(kCharacter);
                    Frame();
                }
                Ragdoll_Release(handle);
                Com_ClientDObjFree(kCharacter);
                Frame();
                return pools() == before ? "" : "left " + pools();
            },
            2, 6);
        EXPECT_EQ("", growth);
    }
}
