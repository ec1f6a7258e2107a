// The player animation on the client: swinging angles, bone-controller
// targets and rates, the two animation layers as the tree is asked to play
// them, and the display object's rebuild.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "animation/animation.h"
#include "core/core.h"
#include "gameshared/bg_dvars.h"
#include "gameshared/bg_player_anim.h"
#include "tests/support/anim_script_fixture.h"
#include "tests/support/test_errors.h"
#include "tests/support/weapon_table.h"

namespace
{
// What the layers asked of the tree, in order.
struct TreeCall
{
    // One of "goal", "rate", "time" or "clear"; it decides what value means and whether blend and
    // restart carry anything.
    std::string op;
    unsigned anim;
    float value;   // goal weight, rate or time
    float blend;   // seconds
    bool restart;
};
// The operations are plain function pointers made from lambdas without captures, so what they
// record and what they answer has to be global. SetUp resets these three.
std::vector<TreeCall> g_treeCalls;
// The answer for any animation asked about; false makes them all look finished.
bool g_playing = true;
// Length in seconds given for any animation.
float g_length = 0.0f;

// Replaces the animation tree with one that plays nothing: setters append a record, getters give
// fixed answers. The tests can then check what the layers asked for without a real tree.
BgPlayerAnimTreeOps RecordingTree()
{
    BgPlayerAnimTreeOps ops = {};
    ops.isPlaying = [](const XAnimTree *, unsigned) { return g_playing; };
    ops.setGoalWeight = [](DObj *, unsigned anim, float goal, float blend, float, bool restart)
    {
        g_treeCalls.push_back({"goal", anim, goal, blend, restart});
        return 0;
    };
    ops.setRate = [](DObj *, unsigned anim, float rate, float) {
        g_treeCalls.push_back({"rate", anim, rate, 0, false});
    };
    ops.setTime = [](XAnimTree *, unsigned anim, float time) { g_treeCalls.push_back({"time", anim, time, 0, false}); };
    // Time and synchronization are constants, so a test that depends on them needs its own
    // operation here.
    ops.getTime = [](const XAnimTree *, unsigned) { return 0.75f; };
    ops.synchronized = [](const XAnimTree *, unsigned, unsigned) { return false; };
    ops.length = [](const XAnimTree *, unsigned) { return g_length; };
    ops.clear = [](XAnimTree *) { g_treeCalls.push_back({"clear", 0, 0, 0, false}); };
    return ops;
}

// What the display-object update asked of the record's callbacks.
struct DObjCalls
{
    int created = 0;
    int freed = 0;
    // The models of the latest build alone, since each creation replaces the list.
    std::vector<DObjModel> models;
};
DObjCalls g_dobj;
// Made-up, distinct addresses. They are good for comparing and must not be dereferenced.
XModel *const kBody = (XModel *)0x100;
XModel *const kHead = (XModel *)0x200;
XModel *const kGun = (XModel *)0x300;

class AnimClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The angle code reads its tolerances from the settings, so they have to be registered
        // before a test runs.
        BG_RegisterDvars();
        weapontest::ResetTestWeaponTable();
        script = &animfixture::Install();
        PlayerAnimScriptData &d = script->data;
        // The swing steps are computed from this frame time; the worked numbers in the tests use
        // its 50 ms.
        d.frametime = 50;
        d.time = 1000;
        // Something other than null, so that the layers find an object to play on.
        d.callbacks.getDObj = [](int) { return (DObj *)&g_fakeObj; };
        d.callbacks.findModel = [](const char *name) -> void * { return !strcmp(name, "body") ? kBody : kHead; };
        d.callbacks.createDObj = [](void *models, int count, XAnimTree *, int)
        {
            ++g_dobj.created;
            const DObjModel *list = (const DObjModel *)models;
            // The list is copied, because the array belongs to the caller and need not outlive the
            // call.
            g_dobj.models.assign(list, list + count);
        };
        d.callbacks.freeDObj = [](int) { ++g_dobj.freed; };
        d.callbacks.weaponModels = [](int weapon, int, void *models)
        {
            // Weapon 0 adds no model. This is how a hidden weapon shows up as a shorter list.
            if (!weapon)
                return 0;
            ((DObjModel *)models)[0] = DObjModel{kGun, 0, 0};
            return 1;
        };
        g_treeCalls.clear();
        g_playing = true;
        g_length = 0.0f;
        g_dobj = DObjCalls{};
        bgPlayerAnimTree = RecordingTree();
        ci = ClientInfo{};
        // Points at the fixture's own tree. A test that assigns a fresh ClientInfo loses it and
        // must set it again before it plays an animation.
        ci.pXAnimTree = &tree;
        es = EntityState{};
    }
    void TearDown() override
    {
        // The operations are global, so the real ones go back for the tests that follow.
        bgPlayerAnimTree = bgPlayerAnimTreeDefault;
        globalScriptData = nullptr;
    }
    PlayerAnimEntry &Anim(int i) { return script->data.animations[i]; }
    // Runs one 50 ms frame with these animation numbers. It does not move the script's time; tests
    // that need time to pass set it first.
    void Frame(int legs, int torso)
    {
        es.un2.anim.legsAnim = legs;
        es.un2.anim.torsoAnim = torso;
        BG_RunPlayerAnimation(&ci, 50, &es);
    }
    // Searches from the newest call back and gives null if there is none. The result points into
    // the vector, so it is not valid after another frame has added calls.
    const TreeCall *LastCall(const char *op, unsigned anim) const
    {
        for (auto it = g_treeCalls.rbegin(); it != g_treeCalls.rend(); ++it)
        {
            if (it->op == op && it->anim == anim)
                return &*it;
        }
        return nullptr;
    }

    // Static, because the callback that returns its address cannot capture the fixture.
    static inline char g_fakeObj[104];
    animfixture::Script *script = nullptr;
    XAnimTree tree = {};
    ClientInfo ci;
    EntityState es;
};

TEST_F(AnimClientTest, SwingAnglesStartLandAndClamp)
{
    // A swing starts when the angle is off by more than swingTol and then goes on until it lands.
    // The step is frame time x scale x speed, and the scale grows with the distance: 20 degrees
    // off gives 1, so 350 moves 50 x 1 x 0.2 = 10 and reaches 0 on its way to 10.
    struct Case
    {
        // The clamp limits how far the angle may trail: for 170 with a clamp of 90 it is pulled up
        // to 170 - 90 = 80, however slow the swing is.
        float dest, swingTol, clampTol, speed, angle;
        int swinging;
        float expectAngle;
        int expectSwinging;
    } const cases[] = {
        {15, 20, 90, 0.2f, 10, 0, 10, 0},      // within the tolerance: nothing moves
        {40, 20, 90, 0.2f, 0, 0, 20, 1},       // off by 40: scale 2, 50 ms x 2 x 0.2
        {5, 0, 90, 0.2f, 0, 1, 5, 0},          // scale at least 0.5: 5 degrees lands
        {-40, 20, 90, 0.2f, 0, 0, 340, 1},     // the other way, wrapped
        {170, 0, 90, 0.001f, 0, 1, 80, 1},     // trails by more than the clamp
        {-170, 0, 90, 0.001f, 0, 1, 280, 1},   // on the other side
        {10, 0, 90, 0.2f, 350, 1, 0, 1},       // across 360
    };
    for (const Case &c : cases)
    {
        // Both are updated in place, so each case works on copies.
        float angle = c.angle;
        int swinging = c.swinging;
        BG_SwingAngles(c.dest, c.swingTol, c.clampTol, c.speed, &angle, &swinging);
        EXPECT_NEAR(c.expectAngle, angle, 1e-3f) << c.dest << " from " << c.angle;
        EXPECT_EQ(c.expectSwinging, swinging) << c.dest << " from " << c.angle;
    }
}

TEST_F(AnimClientTest, TheTorsoFollowsTheViewAndTheLegsTheMovement)
{
    // Running (not idle) toward 30 degrees left of a view at 100.
    ci.clientConditions[ANIM_COND_MOVETYPE] = 1ull << ANIM_MT_RUN;
    ci.playerAngles = {20.0f, 100.0f, 0.0f};
    // The movement direction is relative to the view, so the legs aim at 100 + 30 = 130.
    ci.lerpMoveDir = 30.0f;
    // The torso already faces the view and should stay there, while the legs start 10 degrees
    // short of their target.
    ci.torso.yawAngle = 100.0f;
    ci.legs.yawAngle = 120.0f;
    BG_PlayerAngles(&es, &ci);
    EXPECT_NEAR(100.0f, ci.torso.yawAngle, 1e-3f);
    EXPECT_NEAR(125.0f, ci.legs.yawAngle, 1e-3f) << "10 off: scale 0.5 x 50 ms x 0.2";
    EXPECT_EQ(1, ci.legs.yawing);
    // Pitch: toward twice the view.
    EXPECT_NEAR(15.0f, ci.torso.pitchAngle, 1e-3f) << "40 off: scale 2 x 50 ms x 0.15";
    // Prone: the legs take the view's yaw at once.
    es.lerp.eFlags = EF_PRONE;
    BG_PlayerAngles(&es, &ci);
    EXPECT_NEAR(100.0f, ci.legs.yawAngle, 1e-3f);
    // Mounted: legs and torso take the view's yaw; the torso does not pitch.
    es.lerp.eFlags = EF_TURRET_DUCK;
    // 90 degrees off, far more than one swing step could cover, so the check shows that the torso
    // is set and not swung.
    ci.torso.yawAngle = 10.0f;
    ci.torso.pitchAngle = 0.0f;
    BG_PlayerAngles(&es, &ci);
    EXPECT_NEAR(100.0f, ci.torso.yawAngle, 1e-3f);
    EXPECT_NEAR(100.0f, ci.legs.yawAngle, 1e-3f);
    EXPECT_NEAR(0.0f, ci.torso.pitchAngle, 1e-3f);
    // Climbing: both face the movement.
    es.lerp.eFlags = 0;
    ci.clientConditions[ANIM_COND_MOVETYPE] = 1ull << ANIM_MT_CLIMBUP;
    BG_PlayerAngles(&es, &ci);
    // View 100 plus movement 30. The torso stood at 100 and the legs too, so both jump there
    // within one frame.
    EXPECT_NEAR(130.0f, ci.torso.yawAngle, 1e-3f);
    EXPECT_NEAR(130.0f, ci.legs.yawAngle, 1e-3f);
    // Idle legs stay within the leg yaw tolerance.
    ci = ClientInfo{};
    // 15 degrees off is not enough to start a swing while idle, so the feet stay planted as the
    // view turns a little.
    ci.clientConditions[ANIM_COND_MOVETYPE] = 1ull << ANIM_MT_IDLE;
    ci.playerAngles = {0.0f, 15.0f, 0.0f};
    BG_PlayerAngles(&es, &ci);
    EXPECT_EQ(0, ci.legs.yawing);
    EXPECT_NEAR(0.0f, ci.legs.yawAngle, 1e-3f);
}

struct TargetCase
{
    const char *name;
    int eFlags;
    float torsoPitch, lean, fTorso, fWaist;
    // In controller order: low, mid and upper back first, then neck and head, with the legs and
    // the translation as the last two.
    Vec3 expected[CLIENTINFO_CONTROLLERS];
};

TEST_F(AnimClientTest, ControllerTargetsTurnTheBodyTowardTheView)
{
    // View (10, 30, 0); torso yaw 20, legs yaw 10. Default blends: low
    // (0.2, 0.4, 0.5), mid (0.3, 0.4, 0.5), up (0.5, 0.2, -0.6), neck
    // (0.3, 0.3, 0), head 0; lean shift right 2.5, rotate right 1.25.
    const float c = cosf(10.0f * COM_DEG2RAD);
    // 10 degrees is torso yaw 20 less legs yaw 10. A prone body is shifted by this turn: (1 - cos)
    // x -24 = -0.36 and -sin x 12 = -2.08.
    const float s = sinf(10.0f * COM_DEG2RAD);
    // The lean is eased to 0.5 x 1.5 = 0.75 before it is used, which gives a roll of about 43.4.
    // The low back takes 0.5 of that, 21.7, and the upper back -0.6, so it bends the other way.
    const float roll = 0.75f * 46.25f * 1.25f;   // lean 0.5 x (2 - 0.5)
    // Standing, the low back pitches 0.2 x 4 = 0.8 and turns 0.4 x 10 = 4. The neck takes 0.3 of
    // the pitch still missing to the view, 0.3 x (10 - 4) = 1.8, and the legs turn by 10 - 30 =
    // -20. Looking down while prone, the missing pitch is 10 + 2 = 12, so the neck gets 3.6.
    const TargetCase cases[] = {
        {"standing",
         0,
         4,
         0,
         0,
         0,
         {{0.8f, 4, 0}, {1.2f, 4, 0}, {2, 2, 0}, {1.8f, 3, 0}, {0, 0, 0}, {0, 0, 0}, {0, -20, 0}, {0, 0, 0}}},
        {"leaning right",
         0,
         4,
         0.5f,
         0,
         0,
         {{0.8f, 4, 0.5f * roll},
          {1.2f, 4, 0.5f * roll},
          {2, 2, -0.6f * roll},
          {1.8f, 3, 0},
          {0, 0, 0},
          {0, 0, 0},
          {0, -20, 0.75f * 3.7500002f},
          {0, -1.875f, 0}}},
        {"prone",
         EF_PRONE,
         8,
         0,
         0,
         0,
         {{0, 0, 0},
          {0, 1, 0},
          {4, 8, 0},
          {1.8f, 3, 0},
          {0, 0, 0},
          {0, 0, 0},
          {0, -20, 0},
          {(1 - c) * -24, -s * 12, 0}}},
        {"prone looking down",
         EF_PRONE,
         -8,
         0,
         5,
         2,
         {{3, 0, 0},
          {0, 1, 0},
          {-2, 8, 0},
          {3.6f, 3, 0},
          {0, 0, 0},
          {-3, 0, 0},
          {5, -20, 0},
          {(1 - c) * -24, -s * 12, 0}}},
    };
    for (const TargetCase &t : cases)
    {
        // All inputs are written anew for each case, so no case depends on the one before.
        ci.playerAngles = {10.0f, 30.0f, 0.0f};
        ci.torso.pitchAngle = t.torsoPitch;
        ci.torso.yawAngle = 20.0f;
        ci.legs.yawAngle = 10.0f;
        ci.lerpLean = t.lean;
        es.lerp.eFlags = t.eFlags;
        es.un2.anim.fTorsoPitch = t.fTorso;
        es.un2.anim.fWaistPitch = t.fWaist;
        Vec3 targets[CLIENTINFO_CONTROLLERS];
        BG_GetPlayerControllerTargets(&es, &ci, targets);
        for (int i = 0; i < CLIENTINFO_CONTROLLERS; ++i)
        {
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(t.expected[i][k], targets[i][k], 1e-3f) << t.name << " controller " << i << "." << k;
        }
    }
    // Mounted, in a vehicle or swimming: nothing turns.
    ci.lerpLean = 0.5f;
    for (int flags : {(int)EF_TURRET_PRONE, (int)EF_VEHICLE_ACTIVE, 0})
    {
        es.lerp.eFlags = flags;
        // The entry with flags 0 is the swimming case; for the two flags the move type is left
        // empty, so the flag alone must do it.
        ci.clientConditions[ANIM_COND_MOVETYPE] = flags ? 0 : 1ull << ANIM_MT_SWIM;
        // Left uninitialized on purpose of the check: the function has to write the zeros itself
        // and may not just return early.
        Vec3 targets[CLIENTINFO_CONTROLLERS];
        BG_GetPlayerControllerTargets(&es, &ci, targets);
        for (int i = 0; i < CLIENTINFO_CONTROLLERS; ++i)
        {
            EXPECT_EQ(0.0f, targets[i].x);
            EXPECT_EQ(0.0f, targets[i].y);
            EXPECT_EQ(0.0f, targets[i].z);
        }
    }
}

TEST_F(AnimClientTest, ControllersTurnAtMostPointThreeSixDegreesAMillisecond)
{
    // The same pose as the standing targets above, with a lean. The controllers start at 0 in a
    // fresh ClientInfo.
    ci.playerAngles = {10.0f, 30.0f, 0.0f};
    ci.torso.pitchAngle = 4.0f;
    ci.torso.yawAngle = 20.0f;
    ci.legs.yawAngle = 10.0f;
    ci.lerpLean = 0.5f;   // translation target (0, -1.875, 0)
    // 5 ms allow 5 x 0.36 = 1.8 degrees per axis and 5 x 0.1 = 0.5 units of translation.
    BG_UpdatePlayerControllers(&es, &ci, 5);
    EXPECT_NEAR(0.8f, ci.controllers[PLAYER_CONTROLLER_BACK_LOW].x, 1e-4f) << "closer than 1.8: lands";
    EXPECT_NEAR(1.8f, ci.controllers[PLAYER_CONTROLLER_BACK_LOW].y, 1e-4f) << "4 away: 1.8 of it";
    EXPECT_NEAR(-1.8f, ci.controllers[PLAYER_CONTROLLER_LEGS].y, 1e-4f);
    EXPECT_NEAR(-0.5f, ci.controllers[PLAYER_CONTROLLER_TRANSLATION].y, 1e-4f) << "0.1 units a millisecond";
    // 50 ms allow 18 degrees. The legs have 18.2 to go and stop 0.2 short of -20, while the low
    // back has 2.2 left and lands.
    BG_UpdatePlayerControllers(&es, &ci, 50);
    EXPECT_NEAR(4.0f, ci.controllers[PLAYER_CONTROLLER_BACK_LOW].y, 1e-4f);
    EXPECT_NEAR(-19.8f, ci.controllers[PLAYER_CONTROLLER_LEGS].y, 1e-4f) << "18 more of 18.2";
    EXPECT_NEAR(-1.875f, ci.controllers[PLAYER_CONTROLLER_TRANSLATION].y, 1e-4f);
}

TEST_F(AnimClientTest, SpeedScaleClamps)
{
    // The upper limit falls as the animation's own speed rises: 3 at 10, 2.5 at 85, 2 at 200. A
    // scale below the limit passes unchanged, and 0.1 is the floor. Climbing allows up to 4 and
    // lets a tiny scale such as 0.005 become 0, so a climber can hang still. A script event
    // ignores the scale and plays at 1.
    struct Case
    {
        float scale;
        float moveSpeed;
        int flags;
        float expected;
    } const cases[] = {
        {0.05f, 100, 0, 0.1f},
        {0.005f, 100, ANIMFL_CLIMBING, 0.0f},
        {0.05f, 100, ANIMFL_CLIMBING, 0.1f},
        {5, 100, ANIMFL_CLIMBING, 4.0f},
        {5, 200, 0, 2.0f},
        {5, 10, 0, 3.0f},
        {5, 85, 0, 2.5f},
        {2.2f, 85, 0, 2.2f},
        {1.5f, 200, 0, 1.5f},
        {0.05f, 100, ANIMFL_SCRIPTEVENT, 1.0f},
    };
    for (const Case &c : cases)
    {
        PlayerAnimEntry entry{};
        entry.moveSpeed = c.moveSpeed;
        entry.flags = c.flags;
        EXPECT_NEAR(c.expected, BG_ClampAnimSpeedScale(c.scale, &entry), 1e-5f) << c.scale << " " << c.moveSpeed;
    }
}

TEST_F(AnimClientTest, AStanceChangeOfTheLegsBlendsAtLeast400Ms)
{
    // The fixture keeps the animation of a move type at the index of that number, so the move
    // types serve as animation numbers here.
    Frame(ANIM_MT_IDLE, 0);
    EXPECT_EQ(0, ci.legs.blendTimeLeft) << "the first legs animation does not blend";
    ASSERT_NE(nullptr, LastCall("goal", ANIM_MT_IDLE));
    EXPECT_EQ(1.0f, LastCall("goal", ANIM_MT_IDLE)->value);
    script->data.time = 1200;
    Frame(ANIM_MT_IDLECR | ANIM_TOGGLEBIT, 0);
    // The end of the transition is stored as a time: 1200 + 400.
    EXPECT_EQ(1600, ci.stanceTransitionTime);
    EXPECT_EQ(400, ci.legs.blendTimeLeft);
    ASSERT_NE(nullptr, LastCall("goal", ANIM_MT_IDLECR));
    EXPECT_NEAR(0.4f, LastCall("goal", ANIM_MT_IDLECR)->blend, 1e-5f);
    // Within the transition the next change blends the time left.
    script->data.time = 1300;
    Frame(ANIM_MT_WALKCR, 0);
    // 1600 - 1300: the new animation joins the transition already running and ends with it.
    EXPECT_EQ(300, ci.legs.blendTimeLeft);
    EXPECT_EQ(1600, ci.stanceTransitionTime) << "crouched to crouched is no stance change";
    // Later, without a blend time of its own, a still animation blends 170 ms.
    script->data.time = 3000;
    // 3000 is past the end of the transition at 1600, so nothing of it is left to blend.
    Frame(ANIM_MT_IDLECR, 0);
    EXPECT_EQ(170, ci.legs.blendTimeLeft);
    // An animation's own blend time has no minimum.
    Anim(ANIM_MT_WALKCR).blendTime = 60;
    Frame(ANIM_MT_WALKCR | ANIM_TOGGLEBIT, 0);
    EXPECT_EQ(60, ci.legs.blendTimeLeft);
    // Crouched to standing is a stance change again.
    Frame(ANIM_MT_IDLE, 0);
    // 3000 + 400. The stance change overrides the short blend that was just in use.
    EXPECT_EQ(3400, ci.stanceTransitionTime);
    EXPECT_EQ(400, ci.legs.blendTimeLeft);
}

TEST_F(AnimClientTest, ALoopingMoveStartsAtThePlayersPhaseAndPlaysAtItsSpeed)
{
    PlayerAnimEntry &walk = Anim(ANIM_MT_WALK);
    walk.moveSpeed = 100.0f;
    walk.flags |= ANIMFL_LOOPING;
    // The client number shifts the phase, so that players who walk together are not in step.
    ci.clientNum = 1;
    script->data.time = 250;
    // 250 / 1000 + 1 x 0.36 = 0.61.
    Frame(ANIM_MT_WALK, 0);
    ASSERT_NE(nullptr, LastCall("time", ANIM_MT_WALK));
    EXPECT_NEAR(0.61f, LastCall("time", ANIM_MT_WALK)->value, 1e-5f) << "250 of 1000 ms and 0.36 a client";
    ASSERT_NE(nullptr, LastCall("rate", ANIM_MT_WALK));
    EXPECT_EQ(1.0f, LastCall("rate", ANIM_MT_WALK)->value) << "the first sample";
    // 100 ms later 5 units further: 50 units a second of 100.
    script->data.time = 350;
    // 3 and 4 make a distance of 5. With the 40 of height counted as well, the rate would come out
    // far higher than 0.5.
    es.lerp.pos.trBase[0] = 3.0f;
    es.lerp.pos.trBase[1] = 4.0f;
    es.lerp.pos.trBase[2] = 40.0f;   // height does not count for walking
    Frame(ANIM_MT_WALK, 0);
    EXPECT_NEAR(0.5f, LastCall("rate", ANIM_MT_WALK)->value, 1e-5f);
    // A leaf of the tree loops over 200 ms and its own length.
    ci = ClientInfo{};
    // The fresh record drops the earlier position and the client number, so the phase has no
    // client share this time.
    ci.pXAnimTree = &tree;
    // 200 ms + 800 ms gives a loop of 1000 ms.
    g_length = 0.8f;
    script->data.time = 1500;
    Frame(ANIM_MT_WALK, 0);
    EXPECT_NEAR(0.5f, LastCall("time", ANIM_MT_WALK)->value, 1e-5f) << "1500 % 1000 of 1000 ms";
}

TEST_F(AnimClientTest, TheTorsoLayerIsWeightedOverTheLegs)
{
    PlayerAnimScriptData &d = script->data;
    // The two layer nodes are looked up by name, so they are added at the end of the table, where
    // they do not disturb the numbers of the animations.
    const int torsoNode = d.numAnimations++;
    const int legsNode = d.numAnimations++;
    strcpy(d.animations[torsoNode].name, "torso");
    strcpy(d.animations[legsNode].name, "legs");
    Frame(ANIM_MT_IDLE, 50);
    ASSERT_NE(nullptr, LastCall("goal", (unsigned)torsoNode));
    EXPECT_EQ(1.0f, LastCall("goal", (unsigned)torsoNode)->value);
    // The legs keep a hundredth of the weight under the torso; they are not switched off.
    EXPECT_NEAR(0.01f, LastCall("goal", (unsigned)legsNode)->value, 1e-6f);
    // The torso animation ran out: the frame empties and the layer goes.
    g_playing = false;
    ci.leftHandGun = 1;
    // The finished torso is replaced by animation 0 with a blend of 150 ms. The left-hand gun goes
    // with it, and since that changes the models the display object is marked for a rebuild.
    Frame(0, 0);
    EXPECT_EQ(0, ci.torso.animationNumber);
    EXPECT_EQ(150, ci.torso.blendTimeLeft);
    EXPECT_EQ(0, ci.leftHandGun);
    EXPECT_EQ(1, ci.dobjDirty);
    g_playing = true;
    // The toggle bit makes this a new torso start, so the following empty frame has a layer to
    // take down.
    Frame(0, 50 | ANIM_TOGGLEBIT);
    Frame(0, 0);
    EXPECT_EQ(0.0f, LastCall("goal", (unsigned)torsoNode)->value);
    EXPECT_EQ(1.0f, LastCall("goal", (unsigned)legsNode)->value);
}

TEST_F(AnimClientTest, BadAnimationsAreDropErrors)
{
    Anim(ANIM_MT_IDLE).flags |= ANIMFL_DEATH;
    // A code of -1 means that nothing was raised.
    testerrors::Raised raised = testerrors::RaiseOf([&] { Frame(ANIM_MT_IDLE, 0); });
    EXPECT_EQ(-1, raised.code) << "a death animation that ends plays";
    ASSERT_NE(nullptr, LastCall("goal", ANIM_MT_IDLE));
    // A death seen for the first time is played without a restart.
    EXPECT_FALSE(LastCall("goal", ANIM_MT_IDLE)->restart);
    es.lerp.eFlags = 0x10;
    Frame(ANIM_MT_IDLE | ANIM_TOGGLEBIT, 0);
    EXPECT_TRUE(LastCall("goal", ANIM_MT_IDLE)->restart) << "restarted on the entity's flag";

    Anim(ANIM_MT_WALK).flags |= ANIMFL_DEATH | ANIMFL_LOOPING;
    strcpy(Anim(ANIM_MT_WALK).name, "pb_death_loop");
    raised = testerrors::RaiseOf([&] { Frame(ANIM_MT_WALK, 0); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ("death animation 'pb_death_loop' is looping", raised.message);

    ci = ClientInfo{};
    // The torso number is checked by the layer itself, whose message gives the index, 70 + 3 = 73,
    // and then the table size.
    raised = testerrors::RaiseOf([&] { Frame(0, animfixture::ANIM_COUNT + 3); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ("Player animation index out of range (73): 70", raised.message);
    // The legs' animation is read for the conditions first.
    raised = testerrors::RaiseOf([&] { Frame(animfixture::ANIM_COUNT, 0); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ("BG_GetAnimationForIndex: index out of bounds", raised.message);
}

TEST_F(AnimClientTest, TheDisplayObjectIsRebuiltOnlyWhenItChanged)
{
    ci.infoValid = 1;
    strcpy(ci.model, "body");
    // The first attachment slot stays empty, so the head also shows that empty slots are skipped.
    strcpy(ci.attachModelNames[1], "head");
    strcpy(ci.attachTagNames[1], "j_head");
    ci.dobjDirty = 1;
    es.number = 3;
    es.weapon = 5;
    es.weaponModel = 2;
    // There is no object yet, so one is created and nothing is freed. The mask has one bit per
    // attachment slot: 0x2 is slot 1.
    BG_UpdatePlayerDObj(nullptr, &es, &ci, 0x2);
    EXPECT_EQ(1, g_dobj.created);
    EXPECT_EQ(0, g_dobj.freed);
    // Stops the test before the list is indexed if a model is absent. The order is body, weapon,
    // attachments.
    ASSERT_EQ(3u, g_dobj.models.size());
    EXPECT_EQ(kBody, g_dobj.models[0].model);
    EXPECT_EQ(kGun, g_dobj.models[1].model);
    EXPECT_EQ(kHead, g_dobj.models[2].model);
    EXPECT_EQ(1, g_dobj.models[2].ignoreCollision) << "the second attachment's bit";
    EXPECT_EQ(0, ci.dobjDirty);
    // What was built is remembered, and the next update compares the entity's weapon and weapon
    // model with it.
    EXPECT_EQ(5, ci.dobjWeapon);
    EXPECT_EQ(2, ci.dobjWeaponModel);

    DObj *obj = (DObj *)g_fakeObj;
    BG_UpdatePlayerDObj(obj, &es, &ci, 0x2);
    EXPECT_EQ(1, g_dobj.created) << "unchanged: kept";
    // The dirty mark is clear here, so the changed weapon model alone must cause the rebuild. The
    // old object is freed for it.
    es.weaponModel = 1;
    BG_UpdatePlayerDObj(obj, &es, &ci, 0x2);
    EXPECT_EQ(2, g_dobj.created);
    EXPECT_EQ(1, g_dobj.freed);
    ci.dobjDirty = 1;
    BG_UpdatePlayerDObj(obj, &es, &ci, 0x2);
    EXPECT_EQ(3, g_dobj.created);
    // On a turret the weapon is not shown.
    es.lerp.eFlags = EF_TURRET_DUCK;
    // The weapon to show becomes 0, which differs from the remembered 5 and so forces a rebuild
    // without the dirty mark.
    BG_UpdatePlayerDObj(obj, &es, &ci, 0);
    EXPECT_EQ(4, g_dobj.created);
    EXPECT_EQ(0, ci.dobjWeapon);
    EXPECT_EQ(2u, g_dobj.models.size());

    // Without a model the tree is cleared and the object freed.
    ci.model[0] = 0;
    const int freed = g_dobj.freed;
    // The object is freed and not replaced, so the creation count stays at 4. Clearing the tree is
    // the last thing asked of it.
    BG_UpdatePlayerDObj(obj, &es, &ci, 0);
    EXPECT_EQ(freed + 1, g_dobj.freed);
    EXPECT_EQ(4, g_dobj.created);
    ASSERT_FALSE(g_treeCalls.empty());
    EXPECT_EQ("clear", g_treeCalls.back().op);
}
}   // namespace
