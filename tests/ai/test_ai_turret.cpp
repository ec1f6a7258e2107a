// Actors using turrets: the animation list's children by index, mounting
// with its notify, the shoot order from enemy hits (through pain and back),
// a gunner's blend between two height children (no "tag_aim" needed) and its
// settling on a gun that rides a parent or its walk to a gun on the floor,
// the relink to that parent on leaving, an obstruction narrowing the arc,
// and the errors of an animation without children.
// The gun model is written by the model writer ("tag_weapon" 40 up,
// "tag_aim" 40 up with "tag_flash" ahead of it); the gunner's animation is
// the shared test layout (3 heights of 5 yaws, written by the animation
// writer); floors and walls by the map writer.
#include "tests/game/g_turret_test_support.h"

#include <math.h>

#include "ai/ai_actor_local.h"
#include "ai/ai_phys_local.h"
#include "ai/ai_state_seams.h"
#include "ai/ai_turret.h"
#include "game/g_sentient.h"
#include "tests/support/test_cycle_counts.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_script_memory.h"

using namespace gdobjtest;

namespace
{
using namespace turretanimtest;
using turrettest::MG;

enum
{
    GUNNER = 20,
    PARENT = 101,
    ENEMY = 210,
    FRIEND = 211,
};

class ActorTurretTest : public turrettest::GunTest
{
protected:
    void SetUp() override
    {
        DObjEntityTest::SetUp();
        SetUpGun("gunner_h");
        memset(g_sentients, 0, sizeof(g_sentients));
        Sentient_InitPool();
        memset((void *)g_actors, 0, sizeof(Actor));
        level.time = 5000;
        level.previousTime = 4950;
        tree = XAnimCreateTree(list.anims, modeltest::Alloc);
        Actor_SetSlotAnimTree(0, tree);
    }
    void TearDown() override
    {
        Actor_SetSlotAnimTree(0, nullptr);
        memset(g_sentients, 0, sizeof(g_sentients));
        memset((void *)g_actors, 0, sizeof(Actor));
        TearDownGun();
        DObjEntityTest::TearDown();
    }

    static Sentient *Join(int n, int team, const Vec3 &at)
    {
        GameEntity &ent = g_entities[n];
        ent.inUse = 1;
        ent.currentOrigin = at;
        Sentient *s = &g_sentients[n - 200 + 1];
        s->inUse = 1;
        s->team = team;
        s->ent = &ent;
        ent.sentient = s;
        return s;
    }
    // The allied gunner in the turret state, standing at the point, given the turret.
    Actor *Gunner(GameEntity &turret, const Vec3 &at)
    {
        GameEntity &ent = g_entities[GUNNER];
        ent.inUse = 1;
        ent.s.eType = ET_ACTOR;
        ent.currentOrigin = at;
        actor = &g_actors[0];
        actor->inUse = 1;
        actor->ent = &ent;
        ent.actor = actor;
        Sentient &self = g_sentients[0];
        self.inUse = 1;
        self.team = SENTIENT_TEAM_ALLIES;
        self.ent = &ent;
        ent.sentient = &self;
        actor->sentient = &self;
        actor->stateStack[0] = AIS_TURRET;
        actor->turret = &turret;
        actor->turretAnim = TURRET_ANIM;
        actor->turretAnimSet = 1;
        actor->stateStartTime = level.time;
        ent.model = (uint16_t)G_ModelIndex("crate");
        G_DObjUpdate(&ent);
        return actor;
    }
    // The gunner's body, standing on the floor, for its walk to the gun.
    static void Body(Actor *gunner)
    {
        GameEntity *ent = gunner->ent;
        ent->mins = Vec3{-15, -15, 0};
        ent->maxs = Vec3{15, 15, 72};
        ent->contents = ACTOR_CONTENTS;
        ent->s.groundEntityNum = ACTOR_WORLD_ENTNUM;
        gunner->animMode = AI_ANIM_CODE;
        Actor_InitPhysics(gunner, ent);
        gunner->physics.gravity = 800.0f;
        gunner->physics.groundEntNum = ACTOR_WORLD_ENTNUM;
        Path_Init(&gunner->path);
    }
    static float FlatDistance(const Vec3 &a, const Vec3 &b) { return hypotf(a.x - b.x, a.y - b.y); }
    static void Hit(Actor *gunner, int attacker)
    {
        const Vec3 zero = {0, 0, 0};
        Actor_Turret_Pain(gunner, &g_entities[attacker], 10, zero, 0, zero, 0);
    }
    static float Weight(XAnimTree *t, unsigned anim) { return XAnim_Info(XAnimFindInfo(t, anim, 0))->goalWeight; }
    // The gunner mounted at its place behind the gun, which rides a parent (no walk).
    Actor *MountRiding(GameEntity &turret)
    {
        GameEntity &parent = Modelled(PARENT, "crate", {0, 0, 0});
        EXPECT_TRUE(G_EntLinkTo(&turret, &parent, 0));
        Actor *gunner = Gunner(turret, {kBack, 0, 0});
        EXPECT_TRUE(Actor_Turret_Start(gunner, AIS_EXPOSED));
        return gunner;
    }

    XAnimTree *tree = nullptr;
    Actor *actor = nullptr;
};

TEST_F(ActorTurretTest, TheListGivesAnEntrysChildrenByIndex)
{
    EXPECT_EQ((unsigned)HEIGHTS, XAnimGetNumChildren(list.anims, TURRET_ANIM));
    EXPECT_EQ(3u, XAnimGetChildAt(list.anims, TURRET_ANIM, 1));
    EXPECT_EQ((unsigned)YAWS, XAnimGetNumChildren(list.anims, 4));
    EXPECT_EQ(15u + 4, XAnimGetChildAt(list.anims, 4, 4));
    // Past the last child, an animation, and an index past the list: none.
    EXPECT_EQ(0u, XAnimGetChildAt(list.anims, TURRET_ANIM, HEIGHTS));
    EXPECT_EQ(0u, XAnimGetNumChildren(list.anims, 5));
    EXPECT_EQ(0u, XAnimGetChildAt(list.anims, 5, 0));
    EXPECT_EQ(0u, XAnimGetNumChildren(list.anims, 1000));
}

TEST_F(ActorTurretTest, MountingOwnsTheGunAndEnemyHitsGiveThenEndTheOrder)
{
    GameEntity &turret = Turret();
    Actor *gunner = Gunner(turret, {-30, 0, 0});
    Join(ENEMY, SENTIENT_TEAM_AXIS, {500, 0, 0});
    Join(FRIEND, SENTIENT_TEAM_ALLIES, {-100, 0, 0});
    EXPECT_TRUE(Turret_CanActorUse(&turret, gunner));
    ASSERT_TRUE(Actor_Turret_Start(gunner, AIS_EXPOSED));
    EXPECT_TRUE(Actor_IsUsingTurret(gunner));
    EXPECT_EQ(1, turret.active);
    EXPECT_EQ(&turret, g_entities[GUNNER].tagInfo ? g_entities[GUNNER].tagInfo->parent : nullptr);
    EXPECT_TRUE(turret.turret->flags & TURRET_USER_MOUNTING);
    // Another actor may not take a manned gun; a second start fails and changes nothing.
    EXPECT_FALSE(Actor_Turret_Start(gunner, AIS_EXPOSED));

    // A friend's hit is nothing; the first enemy hit turns the gun on him.
    Hit(gunner, FRIEND);
    EXPECT_FALSE(turret.turret->flags & TURRET_SHOOT_USER_TARGET);
    Hit(gunner, ENEMY);
    EXPECT_TRUE(turret.turret->flags & TURRET_SHOOT_USER_TARGET);
    EXPECT_EQ(g_entities[ENEMY].sentient, Sentient_FromHandle(&turret.turret->userTarget));
    // Back from pain the order stands; a fresh mount clears it.
    Actor_Turret_Suspend(gunner, AIS_PAIN);
    EXPECT_EQ(0, turret.active);
    ASSERT_TRUE(Actor_Turret_Start(gunner, AIS_PAIN));
    EXPECT_TRUE(turret.turret->flags & TURRET_SHOOT_USER_TARGET);
    // The second enemy hit takes the gunner off; the gun is free again.
    Hit(gunner, ENEMY);
    EXPECT_FALSE(Actor_IsUsingTurret(gunner));
    EXPECT_EQ(nullptr, gunner->turret);
    EXPECT_EQ(0, turret.active);
    EXPECT_EQ(nullptr, g_entities[GUNNER].tagInfo);
    gunner->turret = &turret;
    ASSERT_TRUE(Actor_Turret_Start(gunner, AIS_EXPOSED));
    EXPECT_FALSE(turret.turret->flags & TURRET_SHOOT_USER_TARGET);
}

// Through the state machine, as the turret run plays it: the first enemy hit
// gives the gun its order and puts the gunner in pain, off the gun until the
// pain ends; back on the gun the order stands, and the next enemy hit takes
// the gunner off for good.
TEST_F(ActorTurretTest, AGunnerInPainComesBackWithItsOrderAndTheNextHitTakesItOff)
{
    GameEntity &turret = Turret();
    Actor *gunner = Gunner(turret, {-30, 0, 0});
    Join(ENEMY, SENTIENT_TEAM_AXIS, {500, 0, 0});
    gunner->allowpain = 1;
    ASSERT_TRUE(Actor_Turret_Start(gunner, AIS_EXPOSED));
    Actor_Pain(gunner->ent, &g_entities[ENEMY], 30, nullptr, 0, nullptr, 0, 0);
    Actor_ApplyTransitions(gunner);
    EXPECT_EQ(AIS_PAIN, Actor_GetCurrentState(gunner));
    EXPECT_FALSE(Actor_IsUsingTurret(gunner)) << "off the gun while in pain";
    EXPECT_EQ(&turret, gunner->turret);
    EXPECT_TRUE(turret.turret->flags & TURRET_SHOOT_USER_TARGET);

    Actor_PopState(gunner);
    Actor_ApplyTransitions(gunner);
    EXPECT_EQ(AIS_TURRET, Actor_GetCurrentState(gunner));
    EXPECT_TRUE(Actor_IsUsingTurret(gunner)) << "back on the gun";
    EXPECT_TRUE(turret.turret->flags & TURRET_SHOOT_USER_TARGET);
    EXPECT_EQ(g_entities[ENEMY].sentient, Sentient_FromHandle(&turret.turret->userTarget));

    Actor_Pain(gunner->ent, &g_entities[ENEMY], 30, nullptr, 0, nullptr, 0, 0);
    EXPECT_FALSE(Actor_IsUsingTurret(gunner));
    EXPECT_EQ(nullptr, gunner->turret);
    EXPECT_EQ(0, turret.active);
}

TEST_F(ActorTurretTest, OnARidingGunTheGunnerBlendsTwoHeightsAndSettlesThreeUnitsAFrame)
{
    // The gun on a parent (no walk): the gunner mounts 10 units behind its place.
    GameEntity &parent = Modelled(PARENT, "crate", {0, 0, 0});
    GameEntity &turret = Turret("mg_noaim");
    ASSERT_TRUE(G_EntLinkTo(&turret, &parent, 0));
    Actor *gunner = Gunner(turret, {-40, 0, 0});
    ASSERT_TRUE(Actor_Turret_Start(gunner, AIS_EXPOSED));

    // Link height 0 under a gun at 40: between the heights -35 and -50, w = 10 / 15.
    const std::vector<float> distances = {3, 3, 3, 1, 0, 0};
    for (size_t frame = 0; frame < distances.size(); ++frame)
    {
        ASSERT_EQ(ACTOR_THINK_DONE, Actor_Turret_Behavior(gunner)) << testconsole::g_console;
        const Vec3 &at = g_entities[GUNNER].currentOrigin;
        EXPECT_NEAR(distances[frame], Vec3Distance(at, Vec3{kBack, 0, 0}), 1e-3f) << frame;
        EXPECT_LE(at.x, kBack + 1e-3f) << "toward where it stood, frame " << frame;
    }
    EXPECT_NEAR(2.0f / 3.0f, Weight(tree, 3), 1e-4f);
    EXPECT_NEAR(1.0f / 3.0f, Weight(tree, 4), 1e-4f);
    EXPECT_EQ(0.0f, Weight(tree, 2));
    // Gun yaw 0 sits between the middle yaw children 2 and 3.
    EXPECT_NEAR(0.5f, Weight(tree, 5 + YAWS + 2), 1e-4f);
    EXPECT_NEAR(0.5f, Weight(tree, 5 + YAWS + 3), 1e-4f);
    EXPECT_FALSE(turret.turret->flags & TURRET_USER_PITCH_LIMITED);
    EXPECT_EQ(std::string::npos, testconsole::g_console.find("tag_aim"));

    // Leaving hands the gunner to the gun's parent.
    Actor_StopUsingTurret(gunner);
    ASSERT_NE(nullptr, g_entities[GUNNER].tagInfo);
    EXPECT_EQ(&parent, g_entities[GUNNER].tagInfo->parent);
}

// Angles settle 27 degrees a frame; a full step, an offset of exactly 27
// included, leaves the angle within [0, 360).
TEST_F(ActorTurretTest, AFullSettleStepOfTheAnglesKeepsThemWithinAFullTurn)
{
    GameEntity &parent = Modelled(PARENT, "crate", {0, 0, 0});
    GameEntity &turret = Turret("mg_noaim");
    ASSERT_TRUE(G_EntLinkTo(&turret, &parent, 0));
    turret.currentAngles = Vec3{0, 10, 0};
    Actor *gunner = Gunner(turret, {kBack, 0, 0});
    ASSERT_TRUE(Actor_Turret_Start(gunner, AIS_EXPOSED));
    TurretInfo *info = turret.turret;
    info->flags |= TURRET_USER_SETTLE_INIT;
    ASSERT_EQ(ACTOR_THINK_DONE, Actor_Turret_Behavior(gunner));
    const float seatYaw = g_entities[GUNNER].currentAngles.y;
    for (const float offset : {-28.0f, -27.0f})
    {
        SCOPED_TRACE(offset);
        info->userSettleAngles = Vec3{0, offset, 0};
        ASSERT_EQ(ACTOR_THINK_DONE, Actor_Turret_Behavior(gunner));
        EXPECT_NEAR(AI_Normalize360(seatYaw - 27.0f), g_entities[GUNNER].currentAngles.y, 1e-3f);
        EXPECT_NEAR(offset + 27.0f, info->userSettleAngles.y, 1e-4f);
    }
    Actor_StopUsingTurret(gunner);
}

TEST_F(ActorTurretTest, WhatAGunnerKeepsOfItsLastFrameFollowsTheGunsYawItsHeightAndItsLook)
{
    GameEntity &turret = Turret("mg_noaim");
    Actor *gunner = MountRiding(turret);
    ASSERT_TRUE(Actor_IsUsingTurret(gunner));
    auto frame = [&](bool newSkeleton = true) {
        if (newSkeleton)
            G_StartSkeletonFrame();
        ASSERT_EQ(ACTOR_THINK_DONE, Actor_Turret_Behavior(gunner)) << testconsole::g_console;
    };
    auto expectLook = [&](const char *when) {
        Vec3 forward, right, up;
        AngleVectors(Vec3{gunner->lookPitch, gunner->lookYaw, 0.0f}, &forward, &right, &up);
        EXPECT_TRUE(Vec3Compare(forward, gunner->lookforward)) << when;
        EXPECT_TRUE(Vec3Compare(right, gunner->lookright)) << when;
        EXPECT_TRUE(Vec3Compare(up, gunner->lookup)) << when;
    };
    for (int i = 0; i < 6; ++i)
        frame();
    const float lookYaw = gunner->lookYaw;

    // Restored look vectors with unchanged angles are written again.
    gunner->lookforward = gunner->lookright = gunner->lookup = Vec3{0, 0, 0};
    frame();
    expectLook("restored");

    // The link 5 lower: w = 5 / 15 between the heights -35 and -50.
    g_entities[GUNNER].tagInfo->origin.z = -5.0f;
    frame();
    EXPECT_NEAR(1.0f / 3.0f, Weight(tree, 3), 1e-4f);
    EXPECT_NEAR(2.0f / 3.0f, Weight(tree, 4), 1e-4f);

    // The gun turned 10 degrees (its pose this skeleton frame): yaw children 3
    // and 4 of each height, and the gunner turns with it.
    const int weaponBone = SV_DObjGetBoneIndex(&turret, scr_const.tag_weapon);
    ASSERT_GE(weaponBone, 0);
    Com_GetServerDObj(turret.s.number)->skel.mat[weaponBone].quat = {0.0f, 0.0f, 0.08715574f, 0.9961947f};
    frame(false);
    for (const unsigned height : {1u, 2u})
    {
        EXPECT_EQ(0.0f, Weight(tree, 5 + YAWS * height + 2)) << height;
        EXPECT_NEAR(0.5f, Weight(tree, 5 + YAWS * height + 3), 1e-4f) << height;
        EXPECT_NEAR(0.5f, Weight(tree, 5 + YAWS * height + 4), 1e-4f) << height;
    }
    EXPECT_GT(fabsf(AngleDelta(gunner->lookYaw, lookYaw)), 5.0f);
    expectLook("turned");
}

// What scripts do to the gunner's tree between frames is seen: a weight set
// and an animation restarted are put back to the blend the next frame, and a
// frame over a tree that already plays it (times advanced by the server
// frame) writes nothing to it.
TEST_F(ActorTurretTest, AScriptsChangeToTheTreeBetweenFramesIsPutBack)
{
    GameEntity &turret = Turret("mg_noaim");
    Actor *gunner = MountRiding(turret);
    ASSERT_TRUE(Actor_IsUsingTurret(gunner));
    DObj *obj = Com_GetServerDObj(GUNNER);
    ASSERT_NE(nullptr, obj);
    auto frame = [&] {
        G_StartSkeletonFrame();
        ASSERT_EQ(ACTOR_THINK_DONE, Actor_Turret_Behavior(gunner)) << testconsole::g_console;
    };
    // Between the heights -35 and -50 at w = 2 / 3; gun yaw 0 between yaws 2 and 3.
    const unsigned yaw2 = 5 + YAWS * 1 + 2, yaw3 = yaw2 + 1;
    auto expectBlend = [&](const char *when) {
        EXPECT_NEAR(2.0f / 3.0f, XAnimGetWeight(tree, 3), 1e-4f) << when;
        EXPECT_NEAR(0.5f, XAnimGetWeight(tree, yaw2), 1e-4f) << when;
        EXPECT_NEAR(0.5f, XAnimGetWeight(tree, yaw3), 1e-4f) << when;
    };
    for (int i = 0; i < 3; ++i)
        frame();
    expectBlend("settled");

    // The server frame moves only times: the next frame leaves the tree as it is.
    XAnimUpdateServerFrame(obj, false);
    const uint64_t generation = XAnimGetTreeGeneration(tree);
    frame();
    EXPECT_EQ(generation, XAnimGetTreeGeneration(tree)) << "a tree that plays the blend is not written";

    XAnimSetGoalWeight(obj, yaw2, 0.2f, 0.0f, 1.0f, 0, 0, false);
    XAnimSetGoalWeight(obj, 3, 0.1f, 0.0f, 1.0f, 0, 0, false);
    frame();
    expectBlend("after a weight set");

    XAnimUpdateServerFrame(obj, false);
    XAnimSetGoalWeight(obj, yaw3, 0.5f, 0.2f, 1.0f, 0, 0, true);
    EXPECT_LT(XAnimGetWeight(tree, yaw3), 0.5f) << "the restart starts a fresh copy";
    frame();
    expectBlend("after a restart");
    frame();
    expectBlend("the frame after");
}

// The gun's object built again in its place with another model between
// frames: its "tag_weapon" (another bone, 5 higher) is found again, and the
// blend follows the new height.
TEST_F(ActorTurretTest, AGunsObjectBuiltAgainWithAnotherModelIsReadAfresh)
{
    gdobjtest::AddModel("mg_high", {modeltest::Root("tag_origin"), modeltest::Child("tag_butt", 0, {-20, 0, 40}),
                                    modeltest::Child("tag_weapon", 0, {0, 0, 45})});
    GameEntity &turret = Turret("mg_noaim");
    Actor *gunner = MountRiding(turret);
    ASSERT_TRUE(Actor_IsUsingTurret(gunner));
    for (int i = 0; i < 3; ++i)
    {
        G_StartSkeletonFrame();
        ASSERT_EQ(ACTOR_THINK_DONE, Actor_Turret_Behavior(gunner)) << testconsole::g_console;
    }
    EXPECT_NEAR(2.0f / 3.0f, Weight(tree, 3), 1e-4f);

    // Built again in its place, as an asset reload does: the same object.
    DObj *gun = Com_GetServerDObj(turret.s.number);
    ASSERT_NE(nullptr, gun);
    XAnimTree *gunTree = gun->tree;
    const uint16_t entnum = gun->entnum;
    DObjFree(gun);
    XModel *high = G_GetModel(G_ModelIndex("mg_high"));
    DObjCreate(gun, gunTree, &high, 1, entnum);
    G_StartSkeletonFrame();
    ASSERT_EQ(ACTOR_THINK_DONE, Actor_Turret_Behavior(gunner)) << testconsole::g_console;
    // The link 45 under the gun: w = 5 / 15 between the heights -35 and -50.
    EXPECT_NEAR(1.0f / 3.0f, Weight(tree, 3), 1e-4f);
    EXPECT_NEAR(2.0f / 3.0f, Weight(tree, 4), 1e-4f);
}

TEST_F(ActorTurretTest, BeyondTheHeightsTheGunNeedsTagAim)
{
    // The gunner 70 below the gun: no height child reaches it.
    GameEntity &parent = Modelled(PARENT, "crate", {0, 0, 0});
    GameEntity &turret = Turret("mg_noaim");
    ASSERT_TRUE(G_EntLinkTo(&turret, &parent, 0));
    Actor *gunner = Gunner(turret, {-30, 0, -30});
    ASSERT_TRUE(Actor_Turret_Start(gunner, AIS_EXPOSED));
    EXPECT_EQ(ACTOR_THINK_AGAIN, Actor_Turret_Behavior(gunner));
    EXPECT_NE(std::string::npos,
              testconsole::g_console.find("WARNING: aborting turret behavior since 'tag_aim' does not exist"))
        << testconsole::g_console;
    EXPECT_FALSE(Actor_IsUsingTurret(gunner));
}

TEST_F(ActorTurretTest, AnAnimationWithoutChildrenEndsTheLevel)
{
    GameEntity &turret = Turret();
    Actor *gunner = Gunner(turret, {-30, 0, 0});
    ASSERT_TRUE(Actor_Turret_Start(gunner, AIS_EXPOSED));
    gunner->turretAnim = CHILDLESS;
    const testerrors::Raised raised = testerrors::RaiseOf([&] { Actor_Turret_Behavior(gunner); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_NE(std::string::npos, raised.message.find("has no children")) << raised.message;
}
TEST_F(ActorTurretTest, TheThinkKeepsAGunnerWithinItsGoalOrOnAGunThatIgnoresGoals)
{
    struct Case
    {
        const char *what;
        bool ignoreGoals;
        float goalX;
        bool stays;
    };
    const Case cases[] = {
        {"the goal holds the gun", false, 0.0f, true},
        {"the gun lies beyond the goal's radius plus 92", false, 200.0f, false},
        {"flag 0x2000 keeps the gunner whatever its goal", true, 200.0f, true},
    };
    GameEntity &parent = Modelled(PARENT, "crate", {0, 0, 0});
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        GameEntity &turret = Turret();
        ASSERT_TRUE(G_EntLinkTo(&turret, &parent, 0));
        Actor *gunner = Gunner(turret, {-30, 0, 0});
        ASSERT_TRUE(Actor_Turret_Start(gunner, AIS_EXPOSED));
        if (c.ignoreGoals)
            turret.turret->flags |= TURRET_IGNORE_GOALS;
        gunner->keepclaimednode = 1;   // the goal stays as given
        gunner->codeGoal.pos = {c.goalX, 0, 0};
        gunner->codeGoal.radius = 64;
        gunner->codeGoal.height = 80;
        AnimScript *script = &g_scr_data.humanAnimScripts.turret[MG];
        script->func = 1;
        gunner->animScriptEntry = script;   // already running: nothing starts
        const int result = Actor_Turret_Think(gunner);
        EXPECT_EQ(c.stays ? ACTOR_THINK_DONE : ACTOR_THINK_AGAIN, result);
        EXPECT_EQ(c.stays, Actor_IsUsingTurret(gunner));
        if (c.stays)
        {
            EXPECT_STREQ("auto_turret_idle", gunner->subStateName);
        }
        Actor_StopUsingTurret(gunner);
        G_FreeTurret(&turret);
        G_EntUnlink(&turret);
        script->func = 0;
    }
}

TEST_F(ActorTurretTest, AGunWithoutATurretScriptEndsTheLevelWithItsMessage)
{
    GameEntity &turret = Turret();
    Actor *gunner = Gunner(turret, {-30, 0, 0});
    ASSERT_TRUE(Actor_Turret_Start(gunner, AIS_EXPOSED));
    turret.turret->flags |= TURRET_IGNORE_GOALS;
    gunner->keepclaimednode = 1;
    const testerrors::Raised raised = testerrors::RaiseOf([&] { Actor_Turret_Think(gunner); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_NE(std::string::npos,
              raised.message.find("no script specified for weapon in fo 'mg_test' being used by AI"))
        << raised.message;
}

// A gun on the floor (no parent): the gunner walks to its place. Mounting 10
// units behind it, it is 3 units from its place for three frames, then 1,
// then there.
TEST_F(ActorTurretTest, OnTheFloorTheGunnerWalksToItsPlaceThreeUnitsAFrame)
{
    Floor(0);
    GameEntity &turret = Turret("mg_noaim");
    Actor *gunner = Gunner(turret, {-40, 0, 0.125f});
    Body(gunner);
    ASSERT_TRUE(Actor_Turret_Start(gunner, AIS_EXPOSED));
    const std::vector<float> distances = {3, 3, 3, 1, 0, 0};
    for (size_t frame = 0; frame < distances.size(); ++frame)
    {
        ASSERT_EQ(ACTOR_THINK_DONE, Actor_Turret_Behavior(gunner)) << testconsole::g_console;
        const Vec3 &at = g_entities[GUNNER].currentOrigin;
        EXPECT_NEAR(distances[frame], FlatDistance(at, Vec3{kBack, 0, 0}), 0.01f) << frame;
        EXPECT_LE(at.x, kBack + 0.01f) << "toward where it stood, frame " << frame;
        EXPECT_NEAR(0.0f, at.y, 0.01f);
    }
    EXPECT_TRUE(Actor_IsUsingTurret(gunner));
    EXPECT_EQ(std::string::npos, testconsole::g_console.find("WARNING")) << testconsole::g_console;
}

// A settled gunner kept from its place by a wall: a second after it took
// the state, each frame narrows the gun's arc on the gun's side by a degree
// with a warning, until the arc would pass 0 and the gunner goes.
TEST_F(ActorTurretTest, AnObstructionNarrowsTheArcADegreeAFrameThenTheGunnerGoes)
{
    struct Case
    {
        const char *what;
        float gunYaw;
        float leftArc;      // the gun's arcMax yaw as the wall is met
        int sinceStateMs;   // since the gunner took the state
        std::vector<float> arcs;   // the arc on the gun's side after each frame
        const char *warning;       // "" for none
        bool goes;
    };
    const Case cases[] = {
        {"gun yaw 0: the left arc", 0, 45, 1000, {44, 43}, "WARNING: capping leftarc of turret at (0.00, 0.00, 0.00) to 43.00",
         false},
        {"gun yaw below 0: the right arc", -10, 45, 1000, {44, 43},
         "WARNING: capping rightarc of turret at (0.00, 0.00, 0.00) to 43.00", false},
        {"within a second of the state: nothing", 0, 45, 999, {45, 45}, "", false},
        {"an arc that would pass 0: the gunner goes", 0, 0.5f, 1000, {0},
         "with turret angles (0.00, 0.00) detaching from turret due to obstruction", true},
    };
    Floor(0, true);
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        testconsole::g_console.clear();
        memset(g_turrets, 0, sizeof(g_turrets));
        GameEntity &turret = Turret("mg_noaim");
        Actor *gunner = Gunner(turret, {-50, 0, 0.125f});
        Body(gunner);
        ASSERT_TRUE(Actor_Turret_Start(gunner, AIS_EXPOSED));
        // Settled where it stands: no offsets left to walk off.
        TurretInfo *info = turret.turret;
        info->flags |= TURRET_USER_SETTLE_INIT;
        info->arcMax[1] = c.leftArc;
        Turret_GunAngles(&turret)[1] = c.gunYaw;
        gunner->stateStartTime = level.time - c.sinceStateMs;
        for (size_t frame = 0; frame < c.arcs.size(); ++frame)
        {
            const int result = Actor_Turret_Behavior(gunner);
            const bool last = frame + 1 == c.arcs.size();
            EXPECT_EQ(c.goes && last ? ACTOR_THINK_AGAIN : ACTOR_THINK_DONE, result) << frame;
            const float arc = c.gunYaw < 0 ? -info->arcMin[1] : info->arcMax[1];
            EXPECT_FLOAT_EQ(c.arcs[frame], arc) << frame;
        }
        if (c.warning[0])
        {
            EXPECT_NE(std::string::npos, testconsole::g_console.find(c.warning)) << testconsole::g_console;
        }
        else
        {
            EXPECT_EQ(std::string::npos, testconsole::g_console.find("WARNING")) << testconsole::g_console;
        }
        EXPECT_EQ(!c.goes, Actor_IsUsingTurret(gunner));
        EXPECT_LT(g_entities[GUNNER].currentOrigin.x, -43.0f) << "held by the wall";
        Actor_StopUsingTurret(gunner);
        G_FreeTurret(&turret);
    }
}

// A player of the gunner's own side in the way of its walk to the gun
// drives it off at once, with no warning; while the level's scripts are
// down the gunner leaves without telling them.
TEST_F(ActorTurretTest, APlayerInTheWayTakesTheGunnerOffAtOnce)
{
    Floor(0);
    GameEntity &turret = Turret("mg_noaim");
    Actor *gunner = Gunner(turret, {-50, 0, 0.125f});
    Body(gunner);
    SV_LinkEntity(gunner->ent);
    Join(FRIEND, SENTIENT_TEAM_ALLIES, {-10, 0, 0.125f});
    GameEntity &player = g_entities[FRIEND];
    player.client = &g_clients[0];
    player.mins = Vec3{-15, -15, 0};
    player.maxs = Vec3{15, 15, 72};
    player.contents = 0x2000000;
    SV_LinkEntity(&player);
    ASSERT_TRUE(Actor_Turret_Start(gunner, AIS_EXPOSED));
    TurretInfo *info = turret.turret;
    info->flags |= TURRET_USER_SETTLE_INIT;
    gunner->stateStartTime = level.time - 1000;
    ASSERT_FALSE(Scr_IsActive());
    EXPECT_EQ(ACTOR_THINK_AGAIN, Actor_Turret_Behavior(gunner)) << testconsole::g_console;
    EXPECT_EQ(FRIEND, gunner->physics.hitEntity);
    EXPECT_FALSE(Actor_IsUsingTurret(gunner));
    EXPECT_EQ(std::string::npos, testconsole::g_console.find("WARNING")) << testconsole::g_console;
    SV_UnlinkEntity(&player);
    player = GameEntity{};
    G_FreeTurret(&turret);
}

// A gunner put on a riding gun, thinking there a few frames, then taken off,
// deleted on it, killed on it, or left on a gun that is deleted under it.
// Besides the heap, what the cycle takes comes back: the turret records,
// the actors and sentients, the entity handles' records and the script
// memory the tag links lie in.
TEST_F(ActorTurretTest, GunnersPutOnAndTakenOffTheGunLeaveNothingBehind)
{
    enum End
    {
        TAKEN_OFF,
        GUNNER_DELETED,
        GUNNER_KILLED,
        GUN_DELETED,
    };
    const struct
    {
        const char *name;
        End end;
    } cycles[] = {
        {"taken off the gun", TAKEN_OFF},
        {"the gunner deleted on the gun", GUNNER_DELETED},
        {"the gunner killed on the gun", GUNNER_KILLED},
        {"the gun deleted under the gunner", GUN_DELETED},
    };
    AnimScript *script = &g_scr_data.humanAnimScripts.turret[MG];
    auto pools = []
    {
        int turrets = 0, actors = 0, sentients = 0, links = 0;
        for (const TurretInfo &t : g_turrets)
            turrets += t.inUse ? 1 : 0;
        for (const Actor &a : g_actors)
            actors += a.inUse ? 1 : 0;
        for (int i = 0; i < SENTIENT_POOL_SIZE; ++i)
            sentients += g_sentients[i].inUse ? 1 : 0;
        for (const GameEntity &e : g_entities)
            links += e.tagInfo ? 1 : 0;
        return "turrets " + std::to_string(turrets) + " actors " + std::to_string(actors) + " sentients " +
               std::to_string(sentients) + " tag links " + std::to_string(links) + " handle records " +
               std::to_string(EntHandle_FreeCount()) + " script memory " +
               std::to_string(testcycle::ScriptMemoryUsed(SCRIPTINSTANCE_SERVER));
    };
    GameEntity &parent = Modelled(PARENT, "crate", {0, 0, 0});
    for (const auto &c : cycles)
    {
        SCOPED_TRACE(c.name);
        std::string before;
        int round = 0;
        const std::string growth = testcycle::GrowthOver(
            [&]() -> std::string
            {
                // The first round's names (the models', the freed class) stay: pools are counted after it.
                if (round++ == 1)
                    before = pools();
                // The fixture's own slots are taken again, not spawned: a
                // freed entity's number and the free list are put back.
                g_entities[turrettest::TURRET].s.number = turrettest::TURRET;
                g_entities[GUNNER].s.number = GUNNER;
                level.firstFreeEnt = level.lastFreeEnt = nullptr;
                GameEntity &turret = Turret();
                if (!turret.turret || !G_EntLinkTo(&turret, &parent, 0))
                    return "no gun";
                // As a spawn does: the record starts clear.
                memset((void *)&g_actors[0], 0, sizeof(Actor));
                Actor *gunner = Gunner(turret, {kBack, 0, 0});
                GameEntity *ent = gunner->ent;
                if (!Actor_Turret_Start(gunner, AIS_EXPOSED))
                    return "not mounted";
                turret.turret->flags |= TURRET_IGNORE_GOALS;
                gunner->keepclaimednode = 1;
                script->func = 1;
                gunner->animScriptEntry = script;   // already running: nothing starts
                for (int i = 0; i < 3; ++i)
                {
                    if (Actor_Turret_Think(gunner) != ACTOR_THINK_DONE || !Actor_IsUsingTurret(gunner))
                        return "off the gun";
                    level.time += 50;
                }
                switch (c.end)
                {
                case TAKEN_OFF:
                    Actor_StopUsingTurret(gunner);
                    break;
                case GUNNER_DELETED:
                    break;
                case GUNNER_KILLED:
                    Actor_Turret_Finish(gunner, AIS_DEATH);
                    break;
                case GUN_DELETED:
                    G_FreeEntity(&turret);
                    if (Actor_IsUsingTurret(gunner) || ent->tagInfo)
                        return "still on the deleted gun";
                    break;
                }
                G_FreeEntity(ent);
                if (turret.inUse)
                {
                    if (turret.active || EntHandle_GetEnt(&turret.ownerNum))
                        return "the gun kept its gunner";
                    G_FreeEntity(&turret);
                }
                return "";
            });
        EXPECT_EQ("", growth);
        EXPECT_EQ(before, pools());
    }
    script->func = 0;
}
}   // namespace
