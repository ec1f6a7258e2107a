// The client's dynamic entities each frame: props pushed into physics fall,
// sleep and stay where they lie; destruction plays its effect and throws
// pieces, which retire; burning pops props into physics and goes out; moves
// under 0.01 are not relinked; joints break past their break health.
#include "tests/dynent/dynent_test_support.h"

#include "clientgame/clientgame.h"
#include "tests/support/test_cycle_counts.h"
#include "tools/physwriter/physwriter.h"

using namespace dynenttest;

namespace
{

// Nothing reads these two as effects. Their addresses, cast to effect pointers, identify what was
// played: the tests compare a recorded pointer with one of them.
const int g_burst = 0;
const int g_fire = 0;

class UpdateTest : public DynEntTest
{
protected:
    // Every test starts with an empty world, clean effect records and client time 0. The preset
    // file is written before the model that names it is added, and tests that count effects or
    // links rely on the resets.
    void SetUp() override
    {
        DynEntTest::SetUp();
        Phys_Init();
        pw::Preset wood;
        wood.mass = 100;
        tree.Write("physic/wood", pw::WritePresetFile(wood));
        AddModel("crate", 8, 0, "wood");
        CG_ResetImpactSeam();
        CG_ResetDynEntView();
        FX_ResetImpactRecord();
        FX_ResetDynEntEffects();
        FX_AddDynEntEffect("fx/burst", (EffectDef *)&g_burst);
        FX_AddDynEntEffect("destructibles/fx_dest_fire_trail_sm", (EffectDef *)&g_fire);
        time = 0;
    }
    // The props are shut down while the effects still exist, because the shutdown puts out fires
    // that are still burning; the effects are cleared after that.
    void TearDown() override
    {
        DynEntCl_Shutdown(0);
        FX_ResetDynEntEffects();
        DynEntTest::TearDown();
    }
    // Loading is followed by DynEntCl_InitEntities, which resets the client's props and links each
    // one. Presets, pieces and effects named in the entities must be in place before this call.
    void LoadLevel(const std::string &entities)
    {
        cmtest::Raised raised = Load(entities);
        ASSERT_EQ(raised.code, -1) << raised.message;
        DynEntCl_InitEntities();
    }
    // One client frame at 60 Hz.
    void Frame()
    {
        // Three frames add 17 + 17 + 16 = 50 msec, so sixty frames make exactly one second in
        // whole milliseconds.
        static const int kMsec[3] = {17, 17, 16};
        time += kMsec[frame++ % 3];
        CG_GetImpactView()->time = time;
        DynEntCl_Update(0);
    }
    static DynEntDef &Def(int i) { return Lists().defs[DYNENT_LIST_MODEL][i]; }
    static DynEntPose &Pose(int i) { return Lists().poses[DYNENT_LIST_MODEL][i]; }
    static DynEntClient &Client(int i) { return Lists().clients[DYNENT_LIST_MODEL][i]; }
    // Collision records are kept by tree. The client's trees share the numbers of the lists, while
    // the server's have their own DYNENT_TREE_SERVER_ numbers.
    static DynEntColl &Coll(int i) { return Lists().colls[DYNENT_LIST_MODEL][i]; }
    // Pushes a prop into physics from its current pose. The result is null when the prop has no
    // preset, so tests check it before use.
    static PhysObj *Wake(int i) { return DynEntCl_CreatePhysObj(&Def(i), &Client(i), &Pose(i)); }
    int time = 0;
    int frame = 0;
};

TEST_F(UpdateTest, APropWithoutAnyPresetStaysStatic)
{
    // The test level's props name no preset and this file system has no default one.
    physfiletest::TakeConsole();
    cmtest::Raised raised = LoadTestLevel();
    ASSERT_EQ(raised.code, -1) << raised.message;
    DynEntCl_InitEntities();
    ASSERT_EQ(Def(0).physPreset, nullptr);
    EXPECT_EQ(Wake(0), nullptr);
    EXPECT_NE(physfiletest::TakeConsole().find("Unable to create physics object"), std::string::npos);
    // Burning a second time at health below -50 would pop the prop into physics at once. Both
    // calls are made to show that this path, too, ends without an object when there is no preset.
    DynEntCl_SetBurning(DYNENT_LIST_MODEL, 0, true);
    Client(0).health = -51;
    DynEntCl_SetBurning(DYNENT_LIST_MODEL, 0, true);
    EXPECT_EQ(Client(0).physObj, nullptr);
    EXPECT_EQ(Phys_ObjCount(PHYS_OBJ_KIND_GENERAL), 0);
}

TEST_F(UpdateTest, APushedCrateFallsSleepsAndStaysWhereItLies)
{
    pw::Preset fallback;
    fallback.mass = 50;
    fallback.friction = 1;
    fallback.bounce = 0.2f;
    // Props that name no preset fall back to this file. It has to be written before the level is
    // loaded, since the definition's preset is set by then.
    tree.Write("physic/default", pw::WritePresetFile(fallback));
    cmtest::Raised raised = LoadTestLevel();
    ASSERT_EQ(raised.code, -1) << raised.message;
    DynEntCl_InitEntities();
    // The crate is found by its origin because its place in the list is not known beforehand; -1
    // means it was not found.
    int crate = -1;
    for (int i = 0; i < Lists().counts[DYNENT_COUNT_MAP_MODELS]; ++i)
        if (Def(i).origin.x == 128 && Def(i).origin.y == -320)
            crate = i;
    ASSERT_GE(crate, 0);
    PhysObj *obj = Wake(crate);
    ASSERT_NE(obj, nullptr);
    // A bullet from below and to the side lifts it and throws it along y.
    Phys_ObjBulletImpact(obj, Vec3{0, 1, 1}, Vec3{128, -320, 8}, 360000.0f * obj->mass, 1.0f);
    int frames = 0;
    float highest = 0;
    // The object pointer turns null when the prop falls asleep. 900 frames are 15 seconds of
    // client time, a limit that turns a prop that never rests into a failure, not a hang.
    while (Client(crate).physObj && frames < 900)
    {
        Frame();
        ++frames;
        highest = Pose(crate).origin.z > highest ? Pose(crate).origin.z : highest;
    }
    ASSERT_EQ(Client(crate).physObj, nullptr) << "still awake after " << frames << " frames at " << Pose(crate).origin.x
                                              << " " << Pose(crate).origin.y << " " << Pose(crate).origin.z;
    Vec3 rest = Pose(crate).origin;
    Vec3 mins, maxs;
    // The bounds are worked out from the turned pose, so the floor check holds whichever side the
    // crate landed on.
    DynEnt_GetAbsBounds(&Def(crate), Pose(crate).rotation, rest, &mins, &maxs);
    EXPECT_NEAR(mins.z, 0.0f, 1.0f) << "lying on the floor";
    EXPECT_GT(highest, 8.0f) << "thrown up";
    EXPECT_GT(rest.y, -318.0f) << "pushed along y";
    EXPECT_EQ(Phys_ObjCount(PHYS_OBJ_KIND_GENERAL), 0) << "the sleeping crate gave its object back";

    // Linked at the place it came to rest, in the sectors and the world.
    EXPECT_TRUE(Client(crate).flags & DYNENT_CL_LINKED);
    const RDynEntUnlinkLog *log = R_GetDynEntUnlinkLog();
    EXPECT_EQ(log->lastLinkList, DYNENT_LIST_MODEL);
    EXPECT_EQ(log->lastLinkIndex, crate);
    // The tolerance follows from the relink rule: the last moves before sleep may be too small to
    // relink, so the stored bounds can trail the final pose by up to 0.01.
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(Coll(crate).absMins[k], mins[k], 0.011f) << k;
        EXPECT_NEAR(Coll(crate).absMaxs[k], maxs[k], 0.011f) << k;
        EXPECT_NEAR(log->lastLinkMins[k], mins[k], 0.011f) << k;
        EXPECT_NEAR(log->lastLinkMaxs[k], maxs[k], 0.011f) << k;
    }
    EXPECT_EQ(Client(crate).flags & DYNENT_CL_ACTIVE, DYNENT_CL_ACTIVE);
    // Half a second more. The comparison below is exact, as no physics object is left to write the
    // pose.
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_EQ(Pose(crate).origin.x, rest.x);
    EXPECT_EQ(Pose(crate).origin.z, rest.z);
}

TEST_F(UpdateTest, ASinkBelowTheWorldKeepsTheLastPose)
{
    LoadLevel(DestructCrate("-32 -32 40"));
    PhysObj *obj = Wake(0);
    ASSERT_NE(obj, nullptr);
    // One ordinary frame first, so that the pose kept below is one the update itself has written.
    Frame();
    Vec3 seen = Pose(0).origin;
    Quat turn = Pose(0).rotation;
    int links = R_GetDynEntUnlinkLog()->links;
    // Moves the object far down without touching the prop's pose. The next update has to drop the
    // object and must not copy this height.
    Phys_ObjSetPose(turn, obj, Vec3{seen.x, seen.y, -10020.0f});
    DynEntCl_Update(0);
    EXPECT_EQ(Client(0).physObj, nullptr);
    EXPECT_EQ(Pose(0).origin.z, seen.z);
    EXPECT_EQ(R_GetDynEntUnlinkLog()->links, links) << "not relinked down there";
    EXPECT_TRUE(Client(0).flags & DYNENT_CL_LINKED) << "still drawn and hit where it was last seen";
}

TEST_F(UpdateTest, OnlyMovesPastAHundredthAreRelinked)
{
    struct Case
    {
        const char *name;
        float dz;
        float yaw;
        bool relinked;
    } cases[] = {
        {"a pure rotation", 0.0f, 30.0f, false},
        {"a move of 0.01", 0.01f, 0.0f, false},
        {"a move of 0.0101", 0.0101f, 0.0f, true},
    };
    LoadLevel(DestructCrate("0 -32 0"));
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // The object from the previous case is used again while it is awake.
        PhysObj *obj = Client(0).physObj ? Client(0).physObj : Wake(0);
        ASSERT_NE(obj, nullptr);
        Axis3 axis;
        AnglesToAxis(Vec3{0, c.yaw, 0}, axis);
        Quat rotation;
        AxisToQuat(axis, rotation);
        Phys_ObjSetPose(rotation, obj, Vec3{0, -32, 0});
        Vec3 at;
        Quat unused;
        Phys_ObjGetInterpolatedState(obj, at, unused);
        // The prop's pose is set dz below the place physics reports, so the update sees a move of
        // just that length. Reading the reported place first keeps rounding in the physics
        // transform out of the measurement.
        Pose(0).origin = Vec3{at.x, at.y, at.z - c.dz};
        // Back to the starting rotation, so that the new one can come only from the update.
        Pose(0).rotation = Def(0).rotation;
        int links = R_GetDynEntUnlinkLog()->links;
        DynEntCl_Update(0);   // the client time has not moved: no step
        ASSERT_EQ(Client(0).physObj, obj);
        // The limit itself does not count as a move: 0.01 leaves the link as it is and 0.0101
        // renews it.
        EXPECT_EQ(R_GetDynEntUnlinkLog()->links, links + (c.relinked ? 1 : 0));
        // For a yaw of 30 degrees z is sin(15) = 0.2588. The signs are dropped because a
        // quaternion and its negative are the same rotation.
        EXPECT_NEAR(fabsf(Pose(0).rotation.z), fabsf(rotation.z), 1e-5f) << "the rotation is always taken";
    }
}

TEST_F(UpdateTest, AResetLinksEveryPropIntoTheWorld)
{
    LoadLevel(DestructCrate("40 -40 0") + DestructCrate("20 40 0") + Entity("dyn_brushmodel", {{"model", "*1"}, {"origin", "0 0 0"}}));
    const RDynEntUnlinkLog *log = R_GetDynEntUnlinkLog();
    // One link for each of the three props. The model list is gone through first, so the brush
    // prop is the last one logged.
    EXPECT_EQ(log->links, 3);
    EXPECT_EQ(log->lastLinkList, DYNENT_LIST_BRUSH);
    Vec3 mins, maxs;
    EXPECT_TRUE(R_GetInlineModelWorldBounds(1, &mins, &maxs));
}

TEST_F(UpdateTest, ABrushPropStoresItsWorldBoundsInTheInlineModel)
{
    LoadLevel(Entity("dyn_brushmodel", {{"model", "*1"}, {"origin", "0 0 0"}, {"physPreset", "wood"}}));
    DynEntPose &pose = Lists().poses[DYNENT_LIST_BRUSH][0];
    // Changing the pose alone moves nothing in the world; the link call carries it into the inline
    // model and the collision record.
    pose.origin = Vec3{10, 0, 0};
    DynEntCl_LinkBrush(0);
    Vec3 local0, local1, world0, world1;
    CM_ModelBounds(1, &local0.x, &local1.x);
    ASSERT_TRUE(R_GetInlineModelWorldBounds(1, &world0, &world1));
    EXPECT_FLOAT_EQ(world0.x, local0.x + 10);
    EXPECT_FLOAT_EQ(world1.x, local1.x + 10);
    EXPECT_FLOAT_EQ(world0.z, local0.z);
    // The radius comes from the local bounds and is measured from the prop's origin to the
    // farthest corner, so moving the prop does not change it.
    EXPECT_FLOAT_EQ(pose.radius, sqrtf(RadiusSquaredFromBounds(local0, local1)));
    EXPECT_EQ(R_GetDynEntUnlinkLog()->lastLinkList, DYNENT_LIST_BRUSH);
    EXPECT_FLOAT_EQ(Lists().colls[DYNENT_LIST_BRUSH][0].absMins.x, world0.x);

    // Moved by physics, the update relinks it the same way.
    DynEntDef &def = Lists().defs[DYNENT_LIST_BRUSH][0];
    DynEntClient &client = Lists().clients[DYNENT_LIST_BRUSH][0];
    PhysObj *obj = DynEntCl_CreatePhysObj(&def, &client, &pose);
    ASSERT_NE(obj, nullptr);
    // Only y differs from the linked pose. A move of 20 is far past the relink limit, so a single
    // update must renew both sets of bounds.
    Phys_ObjSetPose(pose.rotation, obj, Vec3{10, 20, 0});
    DynEntCl_Update(0);
    ASSERT_TRUE(R_GetInlineModelWorldBounds(1, &world0, &world1));
    EXPECT_NEAR(world0.y, local0.y + 20, 0.01f);
    EXPECT_NEAR(Lists().colls[DYNENT_LIST_BRUSH][0].absMaxs.y, local1.y + 20, 0.01f);
}

TEST_F(UpdateTest, APointJointOfBreakHealth30HoldsAt30DamageAndBreaksAt31)
{
    // Gives a crate the targetname by which the constraint's target and target2 keys find it.
    auto named = [](const char *origin, const char *name) { return DestructCrate(origin, {{"targetname", name}}); };
    LoadLevel(
        named("-40 -40 0", "a") + named("24 -40 0", "b") +
        Entity("dyn_pointconstraint", {{"origin", "-8 -40 8"}, {"target", "a"}, {"target2", "b"}, {"health", "30"}}));
    ASSERT_EQ(*Lists().constraintCount, 1);
    // Waking one end is enough for the joint to be made, which the check after the next line
    // confirms.
    ASSERT_NE(Wake(0), nullptr);
    MapConstraint &joint = (*Lists().constraints)[0];
    ASSERT_NE(joint.joint, nullptr);
    const Vec3 hit = {-40, -40, 8}, dir = {0, 1, 0};
    // Damage adds up over hits: 30 equals the joint's break health and holds, and 1 more takes it
    // past. A frame runs after each hit before the joint is looked at.
    DynEntCl_Damage(DYNENT_LIST_MODEL, 0, 0, hit, dir, 30);
    Frame();
    ASSERT_NE(Client(0).physObj, nullptr);
    EXPECT_NE(joint.joint, nullptr) << "30 damage holds";
    DynEntCl_Damage(DYNENT_LIST_MODEL, 0, 0, hit, dir, 1);
    Frame();
    EXPECT_EQ(joint.joint, nullptr) << "31 damage breaks";
    // 100 - 30 - 1 = 69: the crate pays for the same hits but is far from used up.
    EXPECT_EQ(Client(0).health, 69);
    EXPECT_TRUE(Client(0).flags & DYNENT_CL_ACTIVE) << "not destroyed";
}

TEST_F(UpdateTest, OnlyTheFirstActiveClientOrTheSnapshotsPlayerActs)
{
    struct Case
    {
        // In the rows with 0x2 or 0x4 set, an entity number equal to clientNum is enough,
        // whichever client is the first active one. Otherwise the answer depends on localClient
        // being firstActive, as the last two rows show with 0 and 1; 0x1 does not open the first
        // way.
        int flags, clientNum, firstActive, entityNumber, localClient;
        bool expected;
    } cases[] = {
        {0, -1, 0, DYNENT_NO_ENTITY, 0, true},
        {0, -1, 1, DYNENT_NO_ENTITY, 0, false},
        {0x2, 5, 1, 5, 0, true},
        {0x4, 5, 1, 5, 0, true},
        {0x1, 5, 1, 5, 0, false},
        {0x2, 5, 1, 6, 0, false},
        {0x2, 5, 1, 6, 1, true},
    };
    for (const Case &c : cases)
    {
        *CG_GetDynEntView() = CgDynEntView{c.flags, c.clientNum, c.firstActive};
        EXPECT_EQ(DynEntCl_IsFirstActiveClient(c.entityNumber, c.localClient), c.expected)
            << c.flags << " " << c.clientNum << " " << c.firstActive << " " << c.entityNumber;
    }
    CG_ResetDynEntView();
}

TEST_F(UpdateTest, AnImpulseMovesACrateOfAGeneratedPreset)
{
    // Impulses are taken in thousandths, like masses: mass x 30000 is a change of 30 units a second.
    AddModel("plain", 8, 0);
    LoadLevel(Entity("dyn_model", {{"model", "xmodel/plain"}, {"origin", "40 -40 100"}, {"spawnflags", "16"}}));
    ASSERT_NE(Def(0).physPreset, nullptr);
    ASSERT_GT(Def(0).physPreset->mass, 0.0f) << "the generated preset is filled from the surface";
    PhysObj *obj = Wake(0);
    ASSERT_NE(obj, nullptr);
    EXPECT_FLOAT_EQ(obj->mass, Def(0).physPreset->mass);
    Vec3 centre = {obj->body->transform[3][0], obj->body->transform[3][1], obj->body->transform[3][2]};
    // Applied at the centre of the body, the impulse changes the speed without setting off a spin.
    Phys_ObjApplyImpulse(Vec3{obj->mass * 30000.0f, 0, 0}, centre, obj);
    // The crate starts 100 units up, so it meets nothing within this frame. The margin of 3 below
    // leaves room for what the step itself does to the speed.
    Frame();
    EXPECT_NEAR(obj->body->linearVelocity[0], 30.0f, 3.0f);
}

TEST_F(UpdateTest, APropThatFloatsForeverNeverRunsOutOfFloatTime)
{
    LoadLevel(DestructCrate("40 -40 40", {{"spawnflags", "32"}}) + DestructCrate("20 40 40"));
    ASSERT_TRUE(Def(0).flags & DYNENT_DEF_FLOATS_FOREVER);
    PhysObj *floater = Wake(0), *other = Wake(1);
    ASSERT_NE(floater, nullptr);
    ASSERT_NE(other, nullptr);
    // Taken before any frame, since the ordinary prop has to keep the value it got when it was
    // woken.
    int before = other->floatStartTime;
    Frame();
    Frame();
    // The start time is moved along to the current client time, so the time spent floating stays
    // at zero however long the prop floats.
    EXPECT_EQ(floater->floatStartTime, time);
    EXPECT_EQ(other->floatStartTime, before);
}

TEST_F(UpdateTest, NothingRunsButForTheFirstActiveClient)
{
    LoadLevel(DestructCrate("40 -40 40"));
    ASSERT_NE(Wake(0), nullptr);
    // Makes local client 1 the active one, so calls made for client 0 must change nothing: not the
    // ropes, the physics clock or a prop's health.
    CG_GetDynEntView()->firstActiveLocalClient = 1;
    Rope_FreeAll();
    int ropes = Rope_LastUpdateTime();
    CG_GetImpactView()->time = 50;
    DynEntCl_Update(0);
    EXPECT_EQ(Rope_LastUpdateTime(), ropes);
    EXPECT_EQ(physTime, 0) << "the world did not step";
    DynEntCl_Damage(DYNENT_LIST_MODEL, 0, 0, Vec3{}, Vec3{}, 500);
    EXPECT_EQ(Client(0).health, 100);
    // The same client time as before, now for the active client. This proves that the client
    // number held things back, not the clock.
    DynEntCl_Update(1);
    EXPECT_EQ(Rope_LastUpdateTime(), 50) << "the ropes stepped to the client time";
    EXPECT_GE(physTime, 50);
    CG_ResetDynEntView();
}

// Destruction and pieces.
class PiecesTest : public UpdateTest
{
protected:
    // Two small models: "piece" has the wood preset and can be thrown, "bare" has none and is
    // refused with a warning.
    void SetUp() override
    {
        UpdateTest::SetUp();
        AddModel("piece", 4, 0, "wood");
        AddModel("bare", 4, 0);
    }
    // Writes a pieces file with count copies of one model, at heights 0, 1, 2 and 3 in turn. It
    // must be called before the level that names it is loaded.
    static void Pieces(const std::string &name, const std::string &model, int count)
    {
        modelw::PiecesFile pieces;
        for (int i = 0; i < count; ++i)
            pieces.pieces.push_back({model, {0, 0, (float)(i % 4)}});
        cmtest::g_modelFiles["xmodelpieces/" + name] = modelw::WritePieces(pieces);
    }
    static std::string Breakable(const std::string &origin, const std::string &pieces)
    {
        return DestructCrate(origin, {{"health", "50"}, {"destroyEfx", "fx/burst"}, {"destroyPieces", pieces}});
    }
    // Counts a message in the console output and empties the console by doing so. A second call
    // sees only what was printed in between, so one stretch of output cannot be searched for two
    // messages.
    static int Warnings(const std::string &text)
    {
        std::string console = physfiletest::TakeConsole();
        int n = 0;
        for (size_t at = console.find(text); at != std::string::npos; at = console.find(text, at + 1))
            ++n;
        return n;
    }
};

TEST_F(PiecesTest, ADestructPropAtZeroHealthPlaysItsEffectAndThrowsItsPieces)
{
    Pieces("crate_pieces", "piece", 2);
    LoadLevel(Breakable("-32 -32 0", "crate_pieces"));
    ASSERT_NE(Wake(0), nullptr);
    const Vec3 hit = {-32, -32, 8}, dir = {1, 0, 0};
    // Leaves 1 of the 50 health, the last value at which nothing may happen yet.
    DynEntCl_Damage(DYNENT_LIST_MODEL, 0, 0, hit, dir, 49);
    EXPECT_EQ(FX_GetImpactRecord()->count, 0) << "1 health left";
    EXPECT_EQ(DynEntPieces_Count(), 0);
    // The count before the last hit, so that the destruction has to account for exactly one
    // removal from the renderer's cells.
    int cellUnlinks = R_GetDynEntUnlinkLog()->cellUnlinks;
    DynEntCl_Damage(DYNENT_LIST_MODEL, 0, 0, hit, dir, 1);
    EXPECT_EQ(Client(0).flags & (DYNENT_CL_ACTIVE | DYNENT_CL_SOLID), 0);
    EXPECT_EQ(Client(0).physObj, nullptr);
    EXPECT_FALSE(Client(0).flags & DYNENT_CL_LINKED);
    EXPECT_EQ(R_GetDynEntUnlinkLog()->cellUnlinks, cellUnlinks + 1);
    ASSERT_EQ(FX_GetImpactRecord()->count, 1);
    EXPECT_EQ(FX_GetImpactRecord()->calls[0].effect, (const EffectDef *)&g_burst);
    EXPECT_FLOAT_EQ(FX_GetImpactRecord()->calls[0].origin.x, -32.0f);
    ASSERT_EQ(DynEntPieces_Count(), 2);
    EXPECT_EQ(Phys_ObjCount(PHYS_OBJ_KIND_GENERAL), 2) << "the prop's object went, the pieces' came";
    // Each piece's geometry carries its own number from a range set aside for pieces, and pieces
    // thrown together get consecutive ones.
    uint32_t firstData = DynEntPieces_GetPhysObj(0)->geom->user_data;
    EXPECT_GE(firstData, (uint32_t)DYNENT_PIECES_USER_DATA_BASE);
    EXPECT_EQ(DynEntPieces_GetPhysObj(1)->geom->user_data, firstData + 1);

    DynEntPieces_AddToScene();
    const RDynEntUnlinkLog *log = R_GetDynEntUnlinkLog();
    // Two scene models for two pieces: the destroyed crate itself is not among them.
    ASSERT_EQ(log->sceneModels, 2);
    EXPECT_STREQ(log->scene[0].model->name, "piece");
    EXPECT_EQ(log->scene[0].scale, 1.0f);

    // The wreck hit again throws nothing more.
    DynEntCl_Damage(DYNENT_LIST_MODEL, 0, 0, hit, dir, 10);
    EXPECT_EQ(FX_GetImpactRecord()->count, 1);
    EXPECT_EQ(DynEntPieces_Count(), 2);
}

TEST_F(PiecesTest, ADestroyEventTakesThePropOutWhateverItsHealth)
{
    Pieces("crate_pieces", "piece", 1);
    LoadLevel(Breakable("-32 -32 40", "crate_pieces"));
    PhysObj *obj = Wake(0);
    ASSERT_NE(obj, nullptr);
    // No damage was done before, so the prop still has its full 50 health when the event arrives.
    DynEntCl_DestroyEvent(0, 0, DYNENT_LIST_MODEL, Vec3{-32, -32, 48}, Vec3{0, 0, -1});
    EXPECT_EQ(Client(0).flags & DYNENT_CL_SOLID, 0);
    EXPECT_EQ(Client(0).physObj, obj) << "the event leaves the physics object";
    EXPECT_FALSE(Client(0).flags & DYNENT_CL_LINKED);
    EXPECT_EQ(FX_GetImpactRecord()->count, 1);
    EXPECT_EQ(DynEntPieces_Count(), 1);
    int links = R_GetDynEntUnlinkLog()->links;
    // The prop falls from height 40 during these frames, moving far past the relink limit. Being
    // destroyed has to outweigh the move, or the wreck would be drawn and hit again.
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_FALSE(Client(0).flags & DYNENT_CL_LINKED) << "falling does not link it back";
    EXPECT_EQ(R_GetDynEntUnlinkLog()->links, links);
    // A repeated event must not throw the pieces a second time.
    DynEntCl_DestroyEvent(0, 0, DYNENT_LIST_MODEL, Vec3{-32, -32, 48}, Vec3{0, 0, -1});
    EXPECT_EQ(DynEntPieces_Count(), 1) << "once";
}

TEST_F(PiecesTest, APieceStartsAtItsOffsetWithTheSettingsVelocities)
{
    pw::Preset lively;
    // Unlike the wood preset, this one sets an upward speed and a force scale, so each shows up as
    // its own number in the checks below.
    lively.mass = 10;
    lively.piecesUpwardVelocity = 50;
    lively.bulletForceScale = 2;
    tree.Write("physic/lively", pw::WritePresetFile(lively));
    AddModel("lively", 4, 0, "lively");
    modelw::PiecesFile pieces;
    // The offset of 8 along x is in the prop's own axes. With a yaw of 90 degrees it points along
    // +y, so the piece starts at y = -32 + 8 = -24 and x stays -32.
    pieces.pieces = {{"lively", {8, 0, 0}}};
    cmtest::g_modelFiles["xmodelpieces/lively_pieces"] = modelw::WritePieces(pieces);
    LoadLevel(DestructCrate("-32 -32 0", {{"health", "1"}, {"angles", "0 90 0"}, {"destroyPieces", "lively_pieces"}}));
    const Dvar *velocity = Dvar_FindVar("dynEntPieces_velocity");
    const Dvar *angular = Dvar_FindVar("dynEntPieces_angularVelocity");
    Dvar_SetVec3(velocity, 10, 0, 0);
    // Given as pitch, yaw and roll. They land on the body's y, z and x axes, so 1, 2, 3 is read
    // back as 3, 1, 2.
    Dvar_SetVec3(angular, 1, 2, 3);
    DynEntCl_Damage(DYNENT_LIST_MODEL, 0, 0, Vec3{-32, -32, 8}, Vec3{1, 0, 0}, 1);
    // Settings outlive a test, so they go back to zero straight after the hit and before the first
    // check that could return early.
    Dvar_SetVec3(velocity, 0, 0, 0);
    Dvar_SetVec3(angular, 0, 0, 0);
    ASSERT_EQ(DynEntPieces_Count(), 1);
    PhysObj *obj = DynEntPieces_GetPhysObj(0);
    Axis3 axis;
    Vec3 at;
    Phys_ObjGetTransform(obj, axis, at);
    EXPECT_NEAR(at.x, -32.0f, 0.01f) << "the offset turned by the prop's yaw";
    EXPECT_NEAR(at.y, -24.0f, 0.01f);
    // No frame has run since the hit, so the velocities are the starting ones and the push still
    // stands in the body's force.
    const VT_Body *body = obj->body;
    EXPECT_FLOAT_EQ(body->linearVelocity[0], 10.0f);
    EXPECT_FLOAT_EQ(body->linearVelocity[2], 50.0f);
    EXPECT_FLOAT_EQ(body->angularVelocity[0], 3.0f) << "roll turns about x";
    EXPECT_FLOAT_EQ(body->angularVelocity[1], 1.0f) << "pitch about y";
    EXPECT_FLOAT_EQ(body->angularVelocity[2], 2.0f) << "yaw about z";
    // The push: the setting's force times the preset's scale, in thousandths.
    float f =
        sqrtf(body->force[0] * body->force[0] + body->force[1] * body->force[1] + body->force[2] * body->force[2]);
    // 1000 * 2 * 0.001 = 2 in length; the direction is checked separately by its x part, since the
    // hit came along +x.
    EXPECT_NEAR(f, 1000.0f * 2.0f * 0.001f, 1e-3f);
    EXPECT_GT(body->force[0], 0.0f);
}

TEST_F(PiecesTest, PiecesWithoutAPresetWarnOncePerPieceAndThrowNothing)
{
    Pieces("bare_pieces", "bare", 3);
    LoadLevel(Breakable("-32 -32 0", "bare_pieces"));
    // Throws away what loading printed, so that only the warnings of the destruction are counted.
    physfiletest::TakeConsole();
    DynEntCl_Damage(DYNENT_LIST_MODEL, 0, 0, Vec3{-32, -32, 8}, Vec3{1, 0, 0}, 50);
    EXPECT_EQ(Warnings("Failed to spawn pieces model 'bare'.  It is missing physics preset.\n"), 3);
    EXPECT_EQ(DynEntPieces_Count(), 0);
    EXPECT_EQ(Phys_ObjCount(PHYS_OBJ_KIND_GENERAL), 0);
}

TEST_F(PiecesTest, TheOldestPiecesRetireAndAllRetireAtReset)
{
    // One piece more than the limit, to overflow it within a single destruction.
    Pieces("many", "piece", DYNENT_MAX_PIECES + 1);
    Pieces("one", "piece", 1);
    LoadLevel(Breakable("-32 -32 0", "many") + Breakable("32 -32 0", "one"));
    // Finds which list entry has the large set by its piece count, because the list order need not
    // follow the map. If entry 0 has one piece, the large set belongs to entry 1.
    int first = Def(0).destroyPieces->numpieces == 1 ? 1 : 0;
    physfiletest::TakeConsole();
    DynEntCl_Damage(DYNENT_LIST_MODEL, 0, (uint16_t)first, Vec3{-32, -32, 8}, Vec3{1, 0, 0}, 50);
    EXPECT_EQ(DynEntPieces_Count(), DYNENT_MAX_PIECES);
    std::string full = "Failed to spawn pieces model 'piece'.  Too many pieces.\n";
    EXPECT_EQ(Warnings(full), 1) << "a destruction does not retire its own pieces";
    EXPECT_EQ(Phys_ObjCount(PHYS_OBJ_KIND_GENERAL), DYNENT_MAX_PIECES);
    // The piece that becomes the oldest once the first one is gone.
    PhysObj *second = DynEntPieces_GetPhysObj(1);

    // This later destruction may retire pieces of an earlier one, so its single piece finds a
    // place without a warning and the total stays at the limit.
    DynEntCl_Damage(DYNENT_LIST_MODEL, 0, (uint16_t)(1 - first), Vec3{32, -32, 8}, Vec3{1, 0, 0}, 50);
    EXPECT_EQ(Warnings("Failed to spawn pieces model"), 0);
    EXPECT_EQ(DynEntPieces_Count(), DYNENT_MAX_PIECES);
    // The pieces move down one place when the oldest goes, so the former second is now at 0.
    EXPECT_EQ(DynEntPieces_GetPhysObj(0), second) << "the oldest made room";
    EXPECT_EQ(Phys_ObjCount(PHYS_OBJ_KIND_GENERAL), DYNENT_MAX_PIECES);

    DynEntCl_InitEntities();
    EXPECT_EQ(DynEntPieces_Count(), 0);
    EXPECT_EQ(Phys_ObjCount(PHYS_OBJ_KIND_GENERAL), 0);
    // The reset also restored the crate that was destroyed before, so it can be broken again; this
    // leaves a live piece for the shutdown to clear.
    DynEntCl_Damage(DYNENT_LIST_MODEL, 0, (uint16_t)(1 - first), Vec3{32, -32, 8}, Vec3{1, 0, 0}, 50);
    EXPECT_EQ(DynEntPieces_Count(), 1);
    DynEntCl_Shutdown(0);
    EXPECT_EQ(DynEntPieces_Count(), 0);
    EXPECT_EQ(Phys_ObjCount(PHYS_OBJ_KIND_GENERAL), 0);
}

// Burning.
class BurnTest : public UpdateTest
{
protected:
    // Lays the crates out in rows of eight, 16 units apart, starting at -56, -56. Crate 9, for
    // example, stands at x = -40, y = -40.
    void LoadCrates(int count)
    {
        std::string entities;
        for (int i = 0; i < count; ++i)
            entities += DestructCrate(std::to_string(-56 + (i % 8) * 16) + " " + std::to_string(-56 + (i / 8) * 16) + " 0");
        LoadLevel(entities);
        ASSERT_EQ(Lists().counts[DYNENT_COUNT_MAP_MODELS], count);
    }
    // The model-list index of the prop at the load's i-th place.
    static uint16_t At(int i)
    {
        Vec3 o = {(float)(-56 + (i % 8) * 16), (float)(-56 + (i / 8) * 16), 0};
        DynEntLists l = Lists();
        for (uint16_t k = 0; k < l.counts[DYNENT_COUNT_MAP_MODELS]; ++k)
            if (l.defs[DYNENT_LIST_MODEL][k].origin.x == o.x && l.defs[DYNENT_LIST_MODEL][k].origin.y == o.y)
                return k;
        return 0xFFFF;
    }
    static void Burn(uint16_t index) { DynEntCl_SetBurning(DYNENT_LIST_MODEL, index, true); }
    static bool Burning(uint16_t index) { return (Client(index).flags & DYNENT_CL_BURNING) != 0; }
    // Makes the fires older and lets the burning update look at them once. Physics and client time
    // stay put, so tests can jump across long spans; ages add up over calls.
    static void Age(int msec)
    {
        FX_AdvanceDynEntEffects(msec);
        DynEntCl_UpdateBurning(0);
    }
};

TEST_F(BurnTest, IdZeroPopsIntoPhysicsBetween2001And2499Msec)
{
    struct Case
    {
        // Each prop has a window in which its fire pops it into physics. For id 0 it opens after
        // 2000 and closes before 2500, and a single update that lands outside it does nothing.
        int age;
        bool pops;
    } cases[] = {{2000, false}, {2001, true}, {2499, true}, {2500, false}};
    LoadCrates(1);
    ASSERT_EQ(DynEnt_MakeId(DYNENT_LIST_MODEL, 0), 0);
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.age);
        // Puts out the last case's fire and gives back its physics object, so that each age is
        // counted from a new fire.
        DynEntCl_InitEntities();
        Burn(0);
        ASSERT_TRUE(Burning(0));
        Age(c.age);
        EXPECT_EQ(Client(0).physObj != nullptr, c.pops);
        EXPECT_EQ(Client(0).burnTime, c.age);
    }
    // One already in physics is left alone.
    DynEntCl_InitEntities();
    // Woken before it burns: the update inside the window must keep this object and not make a
    // second one.
    PhysObj *obj = Wake(0);
    Burn(0);
    Age(2001);
    EXPECT_EQ(Client(0).physObj, obj);
    EXPECT_EQ(Phys_ObjCount(PHYS_OBJ_KIND_GENERAL), 1);
}

TEST_F(BurnTest, OfFiveFiresOneGoesOutPastFiveSecondsAndFourBurnToTwenty)
{
    LoadCrates(5);
    for (int i = 0; i < 5; ++i)
        Burn(At(i));
    ASSERT_EQ(DynEntCl_BurningCount(), 5);
    // At exactly 5000 nothing goes out; the next millisecond is the first past the limit. With
    // four left the rule stops applying, and those go on to the longer limit.
    Age(5000);
    EXPECT_EQ(DynEntCl_BurningCount(), 5);
    Age(1);
    EXPECT_EQ(DynEntCl_BurningCount(), 4);
    EXPECT_FALSE(Burning(At(0))) << "the first entry found past 5 s";
    EXPECT_EQ(FX_LiveDynEntEffectCount(), 4);
    // The fires are 5001 old, so 14999 more bring them to exactly 20000, the last age at which
    // they still burn.
    Age(20000 - 5001);
    EXPECT_EQ(DynEntCl_BurningCount(), 4);
    Age(1);
    EXPECT_EQ(DynEntCl_BurningCount(), 0);
    EXPECT_EQ(FX_LiveDynEntEffectCount(), 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(Burning(At(i))) << i;
    EXPECT_EQ(Client(At(1)).burnTime, 20001);
}

TEST_F(BurnTest, ASingleFireBurnsTwentySeconds)
{
    LoadCrates(1);
    Burn(0);
    Age(20000);
    EXPECT_TRUE(Burning(0));
    Age(1);
    EXPECT_FALSE(Burning(0));
    EXPECT_EQ(DynEntCl_BurningCount(), 0);
}

TEST_F(BurnTest, ASeventeenthFireReplacesTheFirst)
{
    LoadCrates(17);
    // Fills all sixteen places in a known order, so the first fire lit is the one that has to make
    // room.
    for (int i = 0; i < 16; ++i)
        Burn(At(i));
    ASSERT_EQ(DynEntCl_BurningCount(), 16);
    Burn(At(16));
    EXPECT_EQ(DynEntCl_BurningCount(), 16);
    EXPECT_FALSE(Burning(At(0)));
    EXPECT_TRUE(Burning(At(16)));
    EXPECT_EQ(FX_LiveDynEntEffectCount(), 16);
    // Handles count up from 1 in the order the effects were played. The record can still be asked
    // for after the fire is out and then says that it is not live.
    EXPECT_FALSE(FX_GetDynEntEffectInfo(1)->live) << "the first fire was put out";
}

TEST_F(BurnTest, FiresEndPutOutOrFailToStart)
{
    LoadCrates(2);
    Burn(At(0));
    EXPECT_EQ(FX_GetDynEntEffectInfo(1)->effect, (const EffectDef *)&g_fire);
    // Ends the effect behind the prop's back. The prop still counts as burning until an update
    // looks at the handle, which is why Age(0) follows.
    FX_EndDynEntEffect(1);
    Age(0);
    EXPECT_FALSE(Burning(At(0))) << "an effect that ended";
    EXPECT_EQ(DynEntCl_BurningCount(), 0);

    Burn(At(1));
    DynEntCl_SetBurning(DYNENT_LIST_MODEL, At(1), false);
    EXPECT_FALSE(Burning(At(1)));
    EXPECT_EQ(FX_LiveDynEntEffectCount(), 0);

    // From here on effects refuse to play. A prop must not keep its burning flag or a place in the
    // list without a fire to show for it.
    FX_SetDynEntEffectsFail(true);
    Burn(At(1));
    EXPECT_FALSE(Burning(At(1))) << "a fire that cannot be played";
    EXPECT_EQ(DynEntCl_BurningCount(), 0);
}

TEST_F(BurnTest, WaterPutsAFireOutAndKeepsOneFromStarting)
{
    LoadCrates(2);
    PhysObj *wet = Wake(At(0));
    ASSERT_NE(wet, nullptr);
    Burn(At(0));
    ASSERT_TRUE(Burning(At(0)));
    // The water state is set by hand on the physics object, so no water is needed in the level;
    // the update reads it and puts out the fire.
    wet->waterState = 1;
    DynEntCl_Update(0);
    EXPECT_FALSE(Burning(At(0))) << "in water";
    Burn(At(0));
    EXPECT_FALSE(Burning(At(0))) << "does not catch in water";
    EXPECT_EQ(FX_LiveDynEntEffectCount(), 0);
}

TEST_F(BurnTest, AFreedExtraPropsFireGoesOut)
{
    LoadCrates(1);
    // Passing no preset is enough here because the model names one. The id that comes back is used
    // below as an index into the model list.
    DynEntId id = DynEntCl_Spawn(Def(0).rotation, Def(0).model, Vec3{20, 20, 0}, Vec3{}, Vec3{}, 0, nullptr);
    ASSERT_NE(id, DYNENT_ID_NONE);
    Burn(id);
    ASSERT_TRUE(Burning(id));
    // Freeing the prop has to stop its fire as well, or the burning list would keep an entry for a
    // prop that is gone.
    DynEntCl_FreeSpawned(id);
    EXPECT_EQ(DynEntCl_BurningCount(), 0);
    EXPECT_EQ(FX_LiveDynEntEffectCount(), 0);
}

// Levels reset their props for hours: the records of each level's fires go
// with it, so the next level's first fire has the first handle again.
TEST_F(BurnTest, TheRecordsOfALevelsFiresGoWithItsReset)
{
    LoadCrates(2);
    for (int level = 0; level < 3; ++level)
    {
        SCOPED_TRACE(level);
        Burn(At(0));
        Burn(At(1));
        // Two fires use handles 1 and 2, so a record at 3 could only be left over from an earlier
        // round.
        ASSERT_NE(FX_GetDynEntEffectInfo(2), nullptr);
        EXPECT_EQ(FX_GetDynEntEffectInfo(3), nullptr) << "a record of the last level's fires";
        DynEntCl_InitEntities();
    }
    Burn(At(0));
    DynEntCl_Shutdown(0);
    EXPECT_EQ(FX_GetDynEntEffectInfo(1), nullptr);
}

TEST_F(BurnTest, AResetPutsEveryFireOut)
{
    LoadCrates(2);
    Burn(At(0));
    Burn(At(1));
    DynEntCl_InitEntities();
    EXPECT_EQ(DynEntCl_BurningCount(), 0);
    EXPECT_EQ(FX_LiveDynEntEffectCount(), 0);
    // 2001 is inside the window of prop 0. A list entry that survived the reset would push that
    // prop into physics here.
    Age(2001);
    EXPECT_EQ(Phys_ObjCount(PHYS_OBJ_KIND_GENERAL), 0) << "no fire of the last level pops a prop";
    Burn(At(1));
    DynEntCl_Shutdown(0);
    EXPECT_EQ(DynEntCl_BurningCount(), 0);
}

TEST_F(BurnTest, ABurningWreckDoesNotPopAndADamagedBurnerDoes)
{
    LoadCrates(2);
    Burn(At(0));
    // Lighting a prop that already burns starts no second fire, but with health below -50 the call
    // frees it into physics at once, without waiting for its window.
    Client(At(0)).health = -51;
    Burn(At(0));
    EXPECT_NE(Client(At(0)).physObj, nullptr) << "burning again below -50 health pops it free";

    Burn(At(1));
    DynEntCl_DestroyEvent(0, At(1), DYNENT_LIST_MODEL, Vec3{}, Vec3{});
    EXPECT_FALSE(Burning(At(1))) << "a destroyed prop's fire goes out";
    // A destroyed prop can still be set alight; what it may not do is gain a physics object.
    Burn(At(1));
    // Ages the fire to the first millisecond of this prop's own window: id * 54321 % 5000 is its
    // delay on top of 2001. An id of 1 gives 4321 + 2001 = 6322. A prop that is not a wreck would
    // pop here.
    Age((int)(DynEnt_MakeId(DYNENT_LIST_MODEL, At(1)) * 54321 % 5000) + 2001);
    EXPECT_TRUE(Burning(At(1)));
    EXPECT_EQ(Client(At(1)).physObj, nullptr) << "a wreck does not pop into physics";
}

// A prop catches fire and the fire ends, again and again through one level:
// burnt out, put out, or ended by its effect. The effects' records of fires
// that are out and whose handles nobody holds must not pile up until the
// level's end. Enough rounds for the records' blocks to fill.
TEST_F(BurnTest, FiresThatComeAndGoInALevelLeaveNothingBehind)
{
    const struct
    {
        const char *name;
        // Ends the one fire that is burning, each entry by a different route. After it the prop,
        // the burning list and the effects must all agree that nothing burns.
        void (*out)();
    } cycles[] = {
        {"burnt out", [] { Age(20001); }},
        {"put out", [] { DynEntCl_SetBurning(DYNENT_LIST_MODEL, 0, false); }},
        {"its effect ended",
         []
         {
             // Walks the handles from 1 up to the first without a record and ends whichever effect
             // is live, because the handle in use may differ from round to round.
             for (EffectHandle h = 1; const FxDynEntEffectInfo *info = FX_GetDynEntEffectInfo(h); ++h)
             {
                 if (info->live)
                     FX_EndDynEntEffect(h);
             }
             Age(0);
         }},
    };
    LoadCrates(1);
    for (const auto &c : cycles)
    {
        SCOPED_TRACE(c.name);
        // The cycle returns an empty string when it went well and a reason when it did not; the
        // test passes if the result of all the rounds is empty too.
        const std::string growth = testcycle::GrowthOver(
            [&c]() -> std::string
            {
                Burn(0);
                if (!Burning(0) || FX_LiveDynEntEffectCount() != 1)
                    return "no fire";
                // Lets the fire age a little but stay short of 2001, so the prop stays out of
                // physics. Burning out then jumps straight to 20101, past the whole window, and no
                // physics object is made in any of the cycles.
                Age(100);
                c.out();
                if (Burning(0) || DynEntCl_BurningCount() || FX_LiveDynEntEffectCount())
                    return "still burning";
                return "";
            },
            3, 100);
        EXPECT_EQ("", growth);
    }
}
}   // namespace
