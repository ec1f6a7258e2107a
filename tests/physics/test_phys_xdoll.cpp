// Jointed model bodies: bodies from the bones a model's constraints name,
// joints that come and go with the piece's health and their timeouts, the
// kinematic anchor on an animated tag, hinge limits, the record limits and
// the skeleton output; and the joint builders running out of their pools.
// The file-system helpers bring the system headers first.
#include "tests/physics/phys_file_test_support.h"

#include <math.h>

#include <string>
#include <vector>

#include "clientgame/clientgame.h"
#include "core/com_dobj.h"
#include "physics/phys/phys_world_local.h"
#include "renderer/material/r_material_local.h"
#include "tests/animation/model_test_support.h"

using namespace physfiletest;

namespace
{
const Axis3 kIdentity = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
constexpr int kEntity = 5;
constexpr int kFrameMsec = 50;

// Twelve outward triangles of a cube of the given half size on bone 0.
mw::Surface Cube(float h)
{
    mw::Surface surf;
    surf.partBits[0] = 0x80000000u;
    surf.verts = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}};
    surf.indices = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                    1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
    return surf;
}

// Every surface of the test models gets this material; a body reads its
// surface type, so it must be a real record.
Material g_modelMaterial;
Material *ModelMaterial(const char *, int)
{
    return &g_modelMaterial;
}

pw::Constraint Row(const char *type, const char *bone1, const char *bone2, int minHealth = 0, int maxHealth = 100)
{
    pw::Constraint row;
    row.type = type;
    row.bone1Name = bone1;
    row.bone2Name = bone2;
    row.minHealth = minHealth;
    row.maxHealth = maxHealth;
    return row;
}

class XDollTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tree.Start();
        modeltest::g_files.clear();
        Com_InitHunkMemoryOfSize(16 << 20);
        if (!Scr_IsStringTableOpen(SCRIPTINSTANCE_SERVER))
            Scr_InitStrings(SCRIPTINSTANCE_SERVER);
        XModel_SetFileHooks(modeltest::ReadFile, modeltest::FreeFile);
        g_modelMaterial = Material{};
        XModel_SetMaterialHook(ModelMaterial);
        Phys_Init();
        Com_InitDObjs();
        CG_ResetPhysEntities();
        CG_ResetXDollStandIn();
        pw::Preset preset;
        preset.mass = 10;
        tree.Write("physic/door", pw::WritePresetFile(preset));
        boxPreset.mass = 1.0f;
    }

    // A 4-unit box of mass 1 at the origin given, unrotated.
    PhysObj *Box(const Vec3 &origin)
    {
        const float half[3] = {2, 2, 2}, centre[3] = {0, 0, 0};
        return Phys_ObjCreate(0, Vec3{}, &boxPreset, origin, kIdentity, Phys_CreateBoxGeom(half, centre, 0, 0, 0), -1);
    }

    void TearDown() override
    {
        for (int h = 1; h <= XDOLL_MAX_RECORDS; ++h)
        {
            if (XDoll_Get(h)->refCount > 0)
                XDoll_Free(XDoll_Get(h));
        }
        for (int e : entities)
            Com_ClientDObjFree(e);
        CG_ResetPhysEntities();
        CG_ResetXDollStandIn();
        XModel_SetFileHooks(nullptr, nullptr);
        XModel_SetMaterialHook(nullptr);
        Hunk_ShutdownMemory();
        Com_ReleaseHunkMemory();
        tree.Stop();
    }

    // A model of a root, the given children (spacing units apart up z) and
    // the constraints file; loaded and given to an entity at origin.
    XModel *Place(const std::vector<std::string> &children, const pw::Constraints &constraints,
                  const Vec3 &origin = {0.0f, 0.0f, 100.0f}, int entity = kEntity, float spacing = 10.0f)
    {
        tree.Write("physconstraints/door", pw::WriteConstraintsFile(constraints));
        mw::PartsFile parts;
        parts.rootCount = 1;
        parts.bones = {modeltest::Root("tag_origin")};
        for (size_t i = 0; i < children.size(); ++i)
            parts.bones.push_back(modeltest::Child(children[i].c_str(), 0, {0, 0, spacing * (i + 1)}));
        mw::ModelFile model = modeltest::SimpleModel("door", parts);
        model.physPreset = "door";
        model.physConstraints = "door";
        mw::SurfsFile surfs;
        surfs.surfs = {Cube(4.0f)};
        modeltest::AddModel("door", model, parts, surfs);
        XModel *loaded = XModelLoad("door", modeltest::Alloc, modeltest::Alloc);
        EXPECT_FALSE(XModelBad(loaded)) << fstest::g_console;
        Spawn(loaded, origin, entity);
        return loaded;
    }

    void Spawn(XModel *model, const Vec3 &origin, int entity)
    {
        XModel *models[1] = {model};
        Com_ClientDObjCreate(entity, models, 1, nullptr, 0);
        entities.push_back(entity);
        centity *ent = CG_GetEntity(0, entity);
        ent->origin = origin;
        ent->angles = Vec3{};
        CG_SetEntityAnchorState(0, entity, 1, CG_ENTITY_FLAG_ANCHOR_FOLLOWS);
    }

    static void Frame(int msec = kFrameMsec)
    {
        XDoll_UpdateAll(msec);
        Phys_RunToTime(physTime + msec);
    }

    // Where the object is (its shape's frame), not its centre of mass.
    static Vec3 Origin(const PhysObj *obj)
    {
        Axis3 axis;
        Vec3 origin;
        Phys_ObjGetTransform(obj, axis, origin);
        return origin;
    }

    PhysTree tree;
    std::vector<int> entities;
    PhysPreset boxPreset = {};   // the boxes' mass is set in SetUp
};

// A door hinged on "parent" of a model with "body_animate_jnt" hangs from
// a kinematic anchor on that tag and goes where the entity carries it; its
// body collides with neither level geometry nor entities.
TEST_F(XDollTest, PieceOnParentHangsFromTheAnimatedAnchor)
{
    pw::Constraints file;
    file.groups[0] = Row("point", "j_door", "parent");
    Place({"j_door", "body_animate_jnt"}, file, {0.0f, 0.0f, 100.0f}, kEntity, 80.0f);
    int handle = XDoll_Create(0, kEntity, 0, 3, "Door", 50);
    ASSERT_NE(0, handle) << TakeConsole();
    XDoll *xdoll = XDoll_Get(handle);
    ASSERT_EQ(1, xdoll->bodyCount);
    PhysObj *door = xdoll->bodies[0].obj;
    ASSERT_NE(nullptr, door) << TakeConsole();
    ASSERT_NE(nullptr, xdoll->anchor);
    EXPECT_TRUE(xdoll->anchor->body->flags & VT_BODY_KINEMATIC);
    EXPECT_EQ(0u, door->proxy->groupBits & 0x3u);
    EXPECT_NEAR(180.0f, Origin(door)[2], 1e-3f);
    EXPECT_NEAR(260.0f, Origin(xdoll->anchor)[2], 1e-3f);

    XDoll_UpdateJoints(handle, 50);
    const VT_PointConstraint *joint = (const VT_PointConstraint *)xdoll->joints[0].joint;
    ASSERT_NE(nullptr, joint);
    EXPECT_EQ(door->body, joint->header.bodyA);
    EXPECT_EQ(xdoll->anchor->body, joint->header.bodyB);

    // One second: the entity moves 40 units along x while gravity pulls.
    centity *ent = CG_GetEntity(0, kEntity);
    for (int f = 0; f < 20; ++f)
    {
        ent->origin.x += 2.0f;
        Frame();
    }
    Frame();
    EXPECT_NEAR(40.0f, Origin(xdoll->anchor)[0], 1e-3f);
    EXPECT_NEAR(40.0f, Origin(door)[0], 2.0f);
    EXPECT_NEAR(180.0f, Origin(door)[2], 2.0f);
    EXPECT_NEAR(Origin(door)[0], xdoll->poses[0].origin.x, 2.0f);

    // The entity goes away: so does the anchored record.
    CG_SetEntityAnchorState(0, kEntity, 0, 0);
    XDoll_UpdateAll(kFrameMsec);
    EXPECT_EQ(0, xdoll->refCount);
    EXPECT_EQ(nullptr, xdoll->anchor);
}

// A body without the model's collision map is a box of the model's bounds
// with the surface type of the model's first material: here concrete (5),
// the first of a layered material's two layers.
TEST_F(XDollTest, ABoxBodyTakesTheSurfaceTypeOfTheModelsFirstMaterial)
{
    g_modelMaterial.layerSurfaceTypes = 5u | (19u << 5) | (2u << MATERIAL_LAYER_COUNT_SHIFT);
    pw::Constraints file;
    file.groups[0] = Row("point", "j_door", "parent");
    Place({"j_door", "body_animate_jnt"}, file, {0.0f, 0.0f, 100.0f}, kEntity, 80.0f);
    const int handle = XDoll_Create(0, kEntity, 0, 3, "Door", 50);
    ASSERT_NE(0, handle) << TakeConsole();
    const PhysObj *door = XDoll_Get(handle)->bodies[0].obj;
    ASSERT_NE(nullptr, door) << TakeConsole();
    ASSERT_NE(nullptr, door->geom);
    EXPECT_EQ(5, door->geom->surface_type);
}

// The level's end frees every record in use, shared or anchored, with its
// bodies and joints, so nothing of the old level is read again.
TEST_F(XDollTest, TheLevelsEndFreesEveryRecord)
{
    pw::Constraints file;
    file.groups[0] = Row("point", "j_door", "parent");
    Place({"j_door", "body_animate_jnt"}, file, {0.0f, 0.0f, 100.0f}, kEntity, 80.0f);
    const int bodiesBefore = VT_GetBodyCount(), kinematicBefore = VT_GetKinematicBodyCount();
    int anchored = XDoll_Create(0, kEntity, 0, 3, "door", 50);
    ASSERT_NE(0, anchored) << TakeConsole();
    ASSERT_EQ(anchored, XDoll_Create(0, kEntity, 0, 3, "door", 50));
    int other = XDoll_Create(0, kEntity, 0, 4, "door", 50);
    ASSERT_NE(0, other);
    XDoll_UpdateJoints(anchored, 50);
    ASSERT_NE(nullptr, XDoll_Get(anchored)->joints[0].joint);
    EXPECT_EQ(2, XDoll_Get(anchored)->refCount);
    EXPECT_LT(bodiesBefore, VT_GetBodyCount());

    DynEntCl_Shutdown(0);
    for (int h : {anchored, other})
    {
        const XDoll *xdoll = XDoll_Get(h);
        EXPECT_EQ(0, xdoll->refCount) << h;
        EXPECT_EQ(nullptr, xdoll->anchor) << h;
        EXPECT_EQ(nullptr, xdoll->bodies[0].obj) << h;
    }
    EXPECT_EQ(bodiesBefore, VT_GetBodyCount());
    EXPECT_EQ(kinematicBefore, VT_GetKinematicBodyCount());
    XDoll_UpdateAll(kFrameMsec);
    EXPECT_EQ(1, XDoll_Create(0, kEntity, 0, 3, "door", 50)) << "the first record is free again";
}

// One half-open window, minHealth < health <= maxHealth, both makes and
// frees a joint, so repeated updates at maxHealth keep it.
TEST_F(XDollTest, JointsComeAndGoWithTheHealthWindow)
{
    pw::Constraints file;
    file.groups[0] = Row("point", "j_door", "parent");
    Place({"j_door"}, file);
    EXPECT_EQ(0, XDoll_Create(0, kEntity, 0, 0, "door", 0));
    EXPECT_EQ(0, XDoll_Create(0, kEntity, 0, 0, "door", 101));
    int handle = XDoll_Create(0, kEntity, 0, 0, "door", 100);
    ASSERT_NE(0, handle);
    XDoll *xdoll = XDoll_Get(handle);
    ASSERT_NE(nullptr, xdoll->bodies[0].obj);
    EXPECT_EQ(nullptr, xdoll->anchor);
    const XDollJoint &joint = xdoll->joints[0];

    const struct
    {
        int health;
        bool held;
    } steps[] = {{50, true},  {0, false},   {50, true},  {100, true}, {100, true},
                 {100, true}, {101, false}, {100, true}, {1, true},   {-5, false}};
    int n = 0;
    for (const auto &step : steps)
    {
        void *before = joint.joint;
        XDoll_UpdateJoints(handle, step.health);
        EXPECT_EQ(step.held, joint.joint != nullptr) << "step " << n << " health " << step.health;
        if (before && step.held)
        {
            EXPECT_EQ(before, joint.joint) << "step " << n;
        }
        if (step.held)
        {
            EXPECT_EQ(VT_GetWorldBody(), ((const VT_PointConstraint *)joint.joint)->header.bodyB);
        }
        XDoll_UpdateAll(300);
        ++n;
    }
    // Made again: its age starts over.
    XDoll_UpdateJoints(handle, 50);
    EXPECT_EQ(0, joint.elapsed);
}

// A joint with a 2 s timeout is freed once it has existed for more than
// 2000 ms and is never made again, whatever the health.
TEST_F(XDollTest, TimeoutFreesAJointForGood)
{
    pw::Constraints file;
    file.groups[0] = Row("point", "j_door", "parent");
    file.groups[0].timeout = 2;
    file.groups[1] = Row("hinge", "j_door", "parent");
    Place({"j_door"}, file);
    int handle = XDoll_Create(0, kEntity, 0, 0, "door", 50);
    ASSERT_NE(0, handle);
    XDoll *xdoll = XDoll_Get(handle);
    XDoll_UpdateJoints(handle, 50);
    ASSERT_NE(nullptr, xdoll->joints[0].joint);
    ASSERT_NE(nullptr, xdoll->joints[1].joint);
    XDoll_UpdateAll(1000);
    XDoll_UpdateAll(1000);
    EXPECT_EQ(2000, xdoll->joints[0].elapsed);
    EXPECT_NE(nullptr, xdoll->joints[0].joint);
    XDoll_UpdateAll(1);
    EXPECT_EQ(nullptr, xdoll->joints[0].joint);
    EXPECT_EQ(2001, xdoll->joints[0].elapsed);
    EXPECT_NE(nullptr, xdoll->joints[1].joint);
    for (int health : {50, 0, 50, 100})
    {
        XDoll_UpdateJoints(handle, health);
        EXPECT_EQ(nullptr, xdoll->joints[0].joint) << health;
    }
}

// "c1_min_angle" -45 and "c1_max_angle" 45 limit the hinge to -0.785 and
// 0.785 radians about its axis.
TEST_F(XDollTest, HingeLimitsAreConvertedToRadians)
{
    EXPECT_NEAR(0.785398f, 45.0f * XDOLL_DEGREES_TO_RADIANS, 1e-6f);
    pw::Constraints file;
    file.groups[0] = Row("hinge", "j_door", "parent");
    file.groups[0].minAngle = -45.0f;
    file.groups[0].maxAngle = 45.0f;
    file.groups[0].damp = 0.25f;
    Place({"j_door"}, file);
    int handle = XDoll_Create(0, kEntity, 0, 0, "door", 50);
    ASSERT_NE(0, handle);
    XDoll_UpdateJoints(handle, 50);
    const VT_HingeConstraint *hinge = (const VT_HingeConstraint *)XDoll_Get(handle)->joints[0].joint;
    ASSERT_NE(nullptr, hinge);
    EXPECT_FLOAT_EQ(0.25f, hinge->friction);
    // The reference of B (the world) turned to each limit, about B's axis.
    const PhysObj *door = XDoll_Get(handle)->bodies[0].obj;
    float reference[3], axis[3];
    for (int i = 0; i < 3; ++i)
    {
        reference[i] = door->geomOffset[1][0] * door->body->transform[0][i] +
                       door->geomOffset[1][1] * door->body->transform[1][i] +
                       door->geomOffset[1][2] * door->body->transform[2][i];
        axis[i] = hinge->axisB[i];
    }
    auto signedAngle = [&](const float *dir)
    {
        float cross[3] = {reference[1] * dir[2] - reference[2] * dir[1], reference[2] * dir[0] - reference[0] * dir[2],
                          reference[0] * dir[1] - reference[1] * dir[0]};
        float sine = cross[0] * axis[0] + cross[1] * axis[1] + cross[2] * axis[2];
        float cosine = reference[0] * dir[0] + reference[1] * dir[1] + reference[2] * dir[2];
        return atan2f(sine, cosine);
    };
    EXPECT_NEAR(-0.785f, signedAngle(hinge->lowerDirB), 1e-3f);
    EXPECT_NEAR(0.785f, signedAngle(hinge->upperDirB), 1e-3f);
}

// A constraint set (as a zone gives it) naming 18 bones keeps the first 16
// as bodies and warns; the rows of the bones left out make no joint.
TEST_F(XDollTest, SeventeenthBoneGetsNoBody)
{
    std::vector<std::string> bones;
    for (int i = 0; i < 18; ++i)
        bones.push_back("b" + std::to_string(i));
    pw::Constraints file;
    file.groups[0] = Row("point", "b0", "parent");
    XModel *model = Place(bones, file);
    static PhysConstraints wide;
    memset(&wide, 0, sizeof(wide));
    wide.name = "wide";
    wide.count = 9;
    for (int i = 0; i < 9; ++i)
    {
        wide.data[i].type = PHYS_CONSTRAINT_POINT;
        wide.data[i].bone1Name = bones[2 * i].c_str();
        wide.data[i].bone2Name = bones[2 * i + 1].c_str();
        wide.data[i].maxHealth = 100;
    }
    model->physConstraints = &wide;
    TakeConsole();
    int handle = XDoll_Create(0, kEntity, 0, 0, "door", 50);
    ASSERT_NE(0, handle);
    XDoll *xdoll = XDoll_Get(handle);
    EXPECT_EQ(16, xdoll->bodyCount);
    EXPECT_EQ(nullptr, xdoll->anchor);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_STREQ(bones[i].c_str(), Scr_StringFromId(xdoll->bodies[i].boneNameId, SCRIPTINSTANCE_SERVER));
        EXPECT_NE(nullptr, xdoll->bodies[i].obj) << i;
    }
    EXPECT_NE(std::string::npos, TakeConsole().find("XDoll: constraints 'wide' name more than 16 bones; 2 left out\n"));
    XDoll_UpdateJoints(handle, 50);
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(nullptr, xdoll->joints[i].joint) << i;
    EXPECT_EQ(nullptr, xdoll->joints[8].joint);
}

// Sixteen records at most; the same piece of the same entity shares one.
TEST_F(XDollTest, SixteenRecordsAndOneSharedPerPiece)
{
    pw::Constraints file;
    file.groups[0] = Row("point", "j_door", "parent");
    Place({"j_door"}, file);
    int first = XDoll_Create(0, kEntity, 0, 0, "door", 50);
    ASSERT_EQ(1, first);
    EXPECT_EQ(first, XDoll_Create(0, kEntity, 0, 0, "door", 50));
    EXPECT_EQ(2, XDoll_Get(first)->refCount);
    for (int piece = 1; piece < XDOLL_MAX_RECORDS; ++piece)
        EXPECT_EQ(piece + 1, XDoll_Create(0, kEntity, 0, piece, "door", 50));
    EXPECT_EQ(0, XDoll_Create(0, kEntity, 0, XDOLL_MAX_RECORDS, "door", 50));
    XDoll_Free(XDoll_Get(3));
    EXPECT_EQ(3, XDoll_Create(0, kEntity, 0, 99, "door", 50));
}

// An impulse reaches every body as a force a thousandth its size.
TEST_F(XDollTest, ImpulsesReachEveryBodyScaled)
{
    pw::Constraints file;
    file.groups[0] = Row("point", "j_door", "j_lid");
    Place({"j_door", "j_lid"}, file);
    int handle = XDoll_Create(0, kEntity, 0, 0, "door", 50);
    ASSERT_NE(0, handle);
    XDoll *xdoll = XDoll_Get(handle);
    ASSERT_EQ(2, xdoll->bodyCount);
    XDoll_ApplyImpulse(handle, Vec3{0.0f, 0.0f, 2000.0f}, Vec3{0.0f, 0.0f, 110.0f});
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_NE(nullptr, xdoll->bodies[i].obj);
        EXPECT_NEAR(2.0f, xdoll->bodies[i].obj->body->force[2], 1e-4f) << i;
    }
}

// The bodies' poses go into the skeleton less the world origin base; a
// wanted bone already set this frame is left alone.
TEST_F(XDollTest, PosesAreWrittenIntoTheSkeleton)
{
    pw::Constraints file;
    file.groups[0] = Row("point", "j_door", "parent");
    Place({"j_door"}, file);
    int handle = XDoll_Create(0, kEntity, 0, 0, "door", 50);
    ASSERT_NE(0, handle);
    XDoll_UpdateAll(kFrameMsec);
    DObj *obj = Com_GetClientDObj(0, kEntity);
    ASSERT_NE(nullptr, obj);
    ASSERT_EQ(2, obj->numBones);
    BoneMatrix mats[2] = {};
    obj->skel.mat = mats;
    CG_SetWorldOriginBase(0, Vec3{0.0f, 0.0f, 64.0f});
    uint32_t wanted[DOBJ_PART_WORDS] = {0xC0000000u};
    XDoll_SetSkeleton(handle, 0, wanted);
    EXPECT_NEAR(46.0f, mats[1].trans.z, 1e-3f);
    EXPECT_NEAR(2.0f, mats[1].transWeight, 1e-3f);
    EXPECT_NEAR(1.0f, fabsf(mats[1].quat.w), 1e-3f);
    EXPECT_TRUE(obj->skel.partBits[DOBJ_SKEL_CALC][0] & 0x40000000u);
    EXPECT_FALSE(obj->skel.partBits[DOBJ_SKEL_CALC][0] & 0x80000000u);   // the root is never written
    mats[1].trans.z = -1.0f;
    XDoll_SetSkeleton(handle, 0, wanted);
    EXPECT_EQ(-1.0f, mats[1].trans.z);
    // Without a mask of wanted bones every bone is written, none marked.
    XDoll_SetSkeleton(handle, 0, nullptr);
    EXPECT_NEAR(46.0f, mats[1].trans.z, 1e-3f);
    obj->skel.mat = nullptr;
}

// Running out of ragdoll joints names the size the joint pool was planned
// with. The pool is emptied by taking its free records and its arena away.
TEST_F(XDollTest, OutOfHingeJointsPrintsThePoolSize)
{
    PhysObj *a = Box(Vec3{0, 0, 0}), *b = Box(Vec3{0, 0, 10});
    ASSERT_TRUE(a && b);
    const Vec3 axis = {0, 0, 1};
    VT_JointConstraint *joint = Phys_CreateHingeJoint(a, b, Vec3{0, 0, 5}, axis, 0.5f, -1.0f, 1.0f);
    ASSERT_NE(nullptr, joint);
    EXPECT_EQ(a->body, joint->header.bodyA);
    VT_DestroyJointConstraint(joint);

    VT_WorldDesc world;
    VT_CollisionDesc collision;
    Phys_GetWorldLimits(&world, &collision);
    VT_Pool *pool = &VT_GetWorld()->jointConstraints;
    const VT_Pool saved = *pool;
    pool->freeHead = nullptr;
    pool->arena = nullptr;
    TakeConsole();
    joint = Phys_CreateHingeJoint(a, b, Vec3{0, 0, 5}, axis, 0.5f, -1.0f, 1.0f);
    const Vec3 axes[3] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    const float mins[3] = {-1, -1, -1}, maxs[3] = {1, 1, 1};
    VT_JointConstraint *swivel = Phys_CreateSwivelJoint(a, b, Vec3{0, 0, 5}, 3, axes, mins, maxs);
    *pool = saved;
    EXPECT_EQ(nullptr, joint);
    EXPECT_EQ(nullptr, swivel);
    const std::string console = TakeConsole();
    const std::string expected =
        "Physics: Out of hinge joints (" + std::to_string(world.maxJointConstraints) + " max)\n";
    EXPECT_EQ(expected + expected, console);
    Phys_ObjDestroy(0, a);
    Phys_ObjDestroy(0, b);
}

// The planned count of a constraint pool is its limit: the one past it is
// refused with the builder's message, though the arena still has room.
TEST_F(XDollTest, PointConstraintsStopAtThePlannedCount)
{
    PhysObj *a = Box(Vec3{0, 0, 0}), *b = Box(Vec3{0, 0, 10});
    ASSERT_TRUE(a && b);
    VT_WorldDesc world;
    VT_CollisionDesc collision;
    Phys_GetWorldLimits(&world, &collision);
    const float pivot[3] = {0, 0, 5};
    std::vector<VT_PointConstraint *> made;
    while (VT_GetPointConstraintCount() < (int)world.maxPointConstraints)
    {
        made.push_back(Phys_CreatePointConstraint(b->body, a->body, pivot));
        ASSERT_NE(nullptr, made.back()) << made.size();
    }
    TakeConsole();
    EXPECT_EQ(nullptr, Phys_CreatePointConstraint(b->body, a->body, pivot));
    EXPECT_EQ("Physics: Out of point constraints\n", TakeConsole());
    EXPECT_EQ((int)world.maxPointConstraints, VT_GetPointConstraintCount());
    for (VT_PointConstraint *point : made)
        VT_DestroyPointConstraint(point);
    EXPECT_NE(nullptr, made[0] = Phys_CreatePointConstraint(b->body, a->body, pivot)) << "a freed record comes back";
    VT_DestroyPointConstraint(made[0]);
    Phys_ObjDestroy(0, a);
    Phys_ObjDestroy(0, b);
}
}   // namespace
