// Ragdoll records and states: a death from waiting for the display object
// to resting on the floor, the records running out, shared handles, the
// limit on simulating ragdolls, a short definition, the wait that times out,
// pausing, and a definition change while simulating.
#include "tests/ragdoll/ragdoll_sim_support.h"

#include <math.h>

using namespace ragdolltest;

namespace
{
const uint32_t kAllBones[DOBJ_PART_WORDS] = {~0u, ~0u, ~0u, ~0u};

int ObjectCount()
{
    return Phys_ObjCount(PHYS_OBJ_KIND_RAGDOLL);
}
}   // namespace

// The character dies on the floor: it waits for its display object, captures
// two frames, builds fourteen capsules and thirteen joints, falls, comes to
// rest and keeps its last pose once its bodies are gone. The skeleton shows
// the bodies while they simulate.
TEST_F(RagdollSimTest, ACharacterFallsOnTheFloorAndFinishesAtRest)
{
    LoadLevel();
    Dvar_SetInt(ragdoll_max_life, 60000, DVAR_SOURCE_INTERNAL);
    Spawn(Vec3{0.0f, 0.0f, 20.0f}, kCharacter + 1);   // brings the bone names
    int handle = Ragdoll_Create(kCharacter);
    ASSERT_NE(0, handle) << testconsole::g_console;
    RagdollBody *r = Ragdoll_Get(handle);
    EXPECT_EQ(RAGDOLL_STATE_WAITING, r->state);
    Frame();
    EXPECT_EQ(RAGDOLL_STATE_WAITING, r->state);

    Spawn(Vec3{0.0f, 0.0f, 20.0f});
    Frame();
    EXPECT_EQ(RAGDOLL_STATE_CAPTURING, r->state);
    Frame();
    ASSERT_EQ(RAGDOLL_STATE_SIMULATING, r->state) << testconsole::g_console;
    EXPECT_EQ(14, ObjectCount());
    EXPECT_EQ(13, JointCount(r));
    EXPECT_EQ(kFrameMsec, r->poseDeltaTime);
    ASSERT_NE(nullptr, r->compound);
    EXPECT_EQ(14, r->compound->partCount);
    EXPECT_NEAR(30.0f, r->poses[r->curPose][0].origin.z, 1e-3f);

    BoneMatrix mats[DOBJ_MAX_PARTS] = {};
    DObj *obj = Com_GetClientDObj(0, kCharacter);
    obj->skel.mat = mats;
    Ragdoll_SetSkeleton(true, handle, obj, kAllBones);
    int root = r->bones[0].dobjBone1;
    EXPECT_NEAR(r->poses[r->curPose][0].origin.z, mats[root].trans.z, 1e-4f);
    EXPECT_NEAR(2.0f, mats[root].transWeight, 1e-3f);
    obj->skel.mat = nullptr;

    int frames = FramesWhile(r, RAGDOLL_STATE_SIMULATING, 400);
    ASSERT_EQ(RAGDOLL_STATE_DONE, r->state) << "still simulating after " << frames << " frames";
    EXPECT_EQ(0, ObjectCount());
    EXPECT_EQ(nullptr, r->compound);
    Vec3 rest;
    ASSERT_TRUE(Ragdoll_GetRootOrigin(handle, &rest));
    EXPECT_GT(rest.z, 0.0f);
    EXPECT_LT(rest.z, 16.0f);
    EXPECT_TRUE(isfinite(rest.x) && fabsf(rest.x) < 100.0f);

    Ragdoll_Release(handle);
    EXPECT_EQ(0, r->refCount);
    EXPECT_EQ(RAGDOLL_STATE_IDLE, r->state);
}

// Thirty-two records: the next handle is refused with the message; the same
// handle twice shares one record, and the first release only counts down.
TEST_F(RagdollSimTest, RecordsRunOutAfterThirtyTwoAndHandlesShareARecord)
{
    Spawn(Vec3{}, 1);
    for (int h = 100; h < 100 + RAGDOLL_RECORD_COUNT; ++h)
        ASSERT_NE(0, Ragdoll_Create(h)) << h;
    testconsole::g_console.clear();
    EXPECT_EQ(0, Ragdoll_Create(500));
    EXPECT_EQ("Ragdoll allocation failed, out of ragdoll bodies (obj 500)\n", testconsole::g_console);

    int shared = Ragdoll_Create(100);
    EXPECT_EQ(2, Ragdoll_Get(shared)->refCount);
    Ragdoll_Release(shared);
    EXPECT_EQ(1, Ragdoll_Get(shared)->refCount);
    EXPECT_EQ(RAGDOLL_STATE_WAITING, Ragdoll_Get(shared)->state);
    Ragdoll_Release(shared);
    EXPECT_EQ(0, Ragdoll_Get(shared)->refCount);
    EXPECT_NE(0, Ragdoll_Create(500));
}

// A display object that never comes: the warning after the fifth frame of
// waiting, state 0, the record still held.
TEST_F(RagdollSimTest, WaitingWithoutADisplayObjectTimesOutAfterFiveFrames)
{
    Spawn(Vec3{}, 1);
    int handle = Ragdoll_Create(kCharacter);
    ASSERT_NE(0, handle);
    RagdollBody *r = Ragdoll_Get(handle);
    testconsole::g_console.clear();
    for (int f = 0; f < 4; ++f)
        Frame();
    EXPECT_EQ(RAGDOLL_STATE_WAITING, r->state);
    EXPECT_EQ("", testconsole::g_console);
    Frame();
    EXPECT_EQ(RAGDOLL_STATE_IDLE, r->state);
    EXPECT_NE(std::string::npos,
              testconsole::g_console.find("Ragdoll activation timed out waiting for dobj 0x0\n"))
        << testconsole::g_console;
    EXPECT_EQ(1, r->refCount);
}

// The limit counts the other ragdolls: with room for one, the one simulates,
// and a second is refused while it does.
TEST_F(RagdollSimTest, TheSimulatingLimitCountsTheOthers)
{
    LoadLevel();
    Dvar_SetInt(ragdoll_max_simulating, 1, DVAR_SOURCE_INTERNAL);
    RagdollBody *r = Simulating(Vec3{0.0f, 0.0f, 20.0f});
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(1, Ragdoll_CountActive());
    Spawn(Vec3{200.0f, 0.0f, 20.0f}, kCharacter + 1);
    EXPECT_EQ(0, Ragdoll_Create(kCharacter + 1));
}

// A definition of two bones is checked on those two, not on a third that
// does not exist; its second bone has no second end.
TEST_F(RagdollSimTest, AShortDefinitionChecksOnlyItsOwnBones)
{
    LoadLevel();
    ASSERT_EQ("", RunAll("ragdoll_clear 1\n"
                         "ragdoll_bone 1 j_mainroot j_spinelower 6 0 12000 0.6 -1 0 cap 1\n"
                         "ragdoll_bone 1 j_spinelower none 6 0 10000 0.6 0 0 cap 1\n"
                         "ragdoll_joint 1 1 hinge\n"));
    RagdollBody *r = Simulating(Vec3{0.0f, 0.0f, 20.0f});
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(2, ObjectCount());
    EXPECT_EQ(1, JointCount(r));
    // The hinge without limits was given +-90 degrees about z.
    EXPECT_EQ(1, ragdollDefs[1].joints[0].limitCount);
    EXPECT_NEAR(1.5707964f, ragdollDefs[1].joints[0].maxAngle[0], 1e-6f);

    // A hit location without a bone pushes nothing, not the bone without a
    // second end either.
    for (int i = 0; i < 2; ++i)
        memset(r->bones[i].obj->body->force, 0, sizeof(r->bones[i].obj->body->force));
    Ragdoll_QueuePush(Ragdoll_HandleOf(r), Vec3{0.0f, 0.0f, 1.0f}, 99);
    Ragdoll_UpdateAll(kFrameMsec);
    EXPECT_EQ(0, r->pushCount);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(0.0f, r->bones[i].obj->body->force[2]) << "bone " << i;
}

// A swivel's swing takes the definition's second limit axis, negated, as its
// reference, also when the joint has a single limit: the builder reads what
// the definition holds (empty unless set), not whatever its memory held.
TEST_F(RagdollSimTest, ASwivelWithOneLimitTakesItsSecondAxisFromTheDefinition)
{
    LoadLevel();
    ASSERT_EQ("", RunAll("ragdoll_clear 1\n"
                         "ragdoll_bone 1 j_mainroot j_spinelower 6 0 12000 0.6 -1 0 cap 1\n"
                         "ragdoll_bone 1 j_spinelower j_spineupper 6 0 10000 0.6 0 0 cap 1\n"
                         "ragdoll_joint 1 1 swivel\n"
                         "ragdoll_limit 1 0 x 0 -30 30\n"));
    ragdollDefs[1].joints[0].limitAxis[1] = Vec3{0.0f, 1.0f, 0.0f};
    RagdollBody *r = Simulating(Vec3{0.0f, 0.0f, 20.0f});
    ASSERT_NE(nullptr, r);
    const VT_JointConstraint *joint = r->joints[0].joint;
    ASSERT_NE(nullptr, joint);
    const float *ref = joint->referenceA;
    EXPECT_NEAR(1.0f, ref[0] * ref[0] + ref[1] * ref[1] + ref[2] * ref[2], 1e-4f)
        << ref[0] << " " << ref[1] << " " << ref[2];
    // The reference is the second axis, not the first (x of the bone).
    Axis3 axis;
    Vec3 origin;
    Phys_ObjGetTransform(r->bones[1].obj, axis, origin);
    float worldRef[3];
    for (int j = 0; j < 3; ++j)
        worldRef[j] = ref[0] * joint->header.bodyA->transform[0][j] + ref[1] * joint->header.bodyA->transform[1][j] +
                      ref[2] * joint->header.bodyA->transform[2][j];
    for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(-axis[1][j], worldRef[j], 1e-3f) << j;
}

// Paused, nothing changes state or time; a definition change while
// simulating sends the ragdoll back to waiting without its old bodies, and it
// builds again from the new definition: the frames it spent simulating do not
// count towards the wait for the display object.
TEST_F(RagdollSimTest, PausingHoldsAndADefinitionChangeRebuilds)
{
    LoadLevel();
    RagdollBody *r = Simulating(Vec3{0.0f, 0.0f, 20.0f});
    ASSERT_NE(nullptr, r);
    int time = r->stateTime;
    Dvar_SetInt(Dvar_FindVar("cl_paused"), 1, DVAR_SOURCE_INTERNAL);
    Ragdoll_UpdateAll(kFrameMsec);
    EXPECT_EQ(time, r->stateTime);
    Dvar_SetInt(Dvar_FindVar("cl_paused"), 0, DVAR_SOURCE_INTERNAL);
    // Long enough in simulation that the frames counted there would exceed
    // the wait for the display object.
    for (int f = 0; f < 6; ++f)
        Frame();
    ASSERT_EQ(RAGDOLL_STATE_SIMULATING, r->state);

    // Back to waiting, which finds the bones at once and starts capturing.
    testconsole::g_console.clear();
    ASSERT_EQ("", Run("ragdoll_selfpair 1 0 1"));
    EXPECT_EQ(RAGDOLL_STATE_CAPTURING, r->state) << testconsole::g_console;
    EXPECT_EQ(std::string::npos, testconsole::g_console.find("timed out")) << testconsole::g_console;
    EXPECT_EQ(0, ObjectCount());
    EXPECT_EQ(nullptr, r->compound);
    Frame();
    Frame();
    EXPECT_EQ(RAGDOLL_STATE_SIMULATING, r->state);
    EXPECT_EQ(14, ObjectCount());
}
