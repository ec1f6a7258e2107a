// Physics-simulated entities: the launch, the body made on the first step
// and shared with a second launch, the pose the entity follows, the body's
// end at rest or below the world, failures, and the locks held around the
// physics library.
#include "tests/game/g_dobj_test_support.h"   // first: it brings the system headers

#include <gtest/gtest.h>

#include <thread>

#include "core/sys_thread_local.h"
#include "game/mover/g_movers.h"
#include "game/g_phys_object.h"
#include "game/g_phys_object_local.h"
#include "physics/physics.h"

namespace
{
using gdobjtest::Near;

// Runs tests against the real physics library. A launch just prepares the entity; the body appears
// when G_RunPhysicsObject first steps it, so tests launch, step and then look at the body.
class PhysObjectTest : public gdobjtest::DObjEntityTest
{
protected:
    void SetUp() override
    {
        DObjEntityTest::SetUp();
        StartPhysics();
        G_ResetPhysObjectCalls();
        // Bodies are counted relative to this number, taken once physics is running, so NewBodies
        // does not depend on what already existed.
        bodiesBefore = Phys_ObjCount(PHYS_OBJ_KIND_GENERAL);
        level.time = 1000;
    }
    void TearDown() override
    {
        // The real physics calls come back first, so the bodies are not destroyed through a test's
        // replacements. The bodies then go before the base fixture takes down the entities that
        // refer to them.
        G_ResetPhysObjectCalls();
        for (GameEntity &ent : g_entities)
            G_EntDestroyPhysicsObject(&ent);
        DObjEntityTest::TearDown();
    }

    static PhysObj *Body(const GameEntity &ent)
    {
        // The id is the body's address kept in a signed 32-bit field. Going through uint32_t stops
        // an address with its top bit set from being sign-extended in a 64-bit pointer. An id of 0
        // gives null; the failure id -1 does not.
        return reinterpret_cast<PhysObj *>(static_cast<uintptr_t>(static_cast<uint32_t>(ent.physObjId)));
    }
    int NewBodies() const { return Phys_ObjCount(PHYS_OBJ_KIND_GENERAL) - bodiesBefore; }

    // A crate standing at the origin given, thrown with the contact point and force.
    GameEntity &Launched(const Vec3 &origin, const Vec3 &point = {0, 0, 0}, const Vec3 &force = {0, 0, 0})
    {
        // Position and angles are set before the launch because it starts from the entity's
        // current pose; the first test reads both back from the trajectory bases.
        GameEntity &ent = Modelled(20, "crate", origin, {0, 30, 0});
        G_SetOrigin(&ent, &origin.x);
        const float angles[3] = {0, 30, 0};
        G_SetAngle(&ent, angles);
        ScriptMover_SetupPhysicsLaunch(&ent, point, force);
        return ent;
    }

    int bodiesBefore = 0;
};

// While an entity is under physics, pos.trDuration counts the launches after the first. Here it
// goes 0, 1 with the second launch, 0 when the step makes the body, and 1 again with a launch on
// the living body.
TEST_F(PhysObjectTest, TwoQuickLaunchesGiveOneBodyAndTheSecondOnlyCounts)
{
    GameEntity &ent = Launched({100, 200, 300});
    const Trajectory &pos = ent.s.lerp.pos;
    const Trajectory &apos = ent.s.lerp.apos;
    EXPECT_EQ(TR_PHYSICS, pos.trType);
    EXPECT_EQ(TR_PHYSICS, apos.trType);
    EXPECT_EQ(0, pos.trDuration);
    EXPECT_EQ(1000, pos.trTime);
    EXPECT_TRUE(Near({pos.trBase[0], pos.trBase[1], pos.trBase[2]}, {100, 200, 300}));
    EXPECT_NEAR(30.0f, apos.trBase[1], 1e-3f);

    // The second launch comes before any physics step: still no body.
    ScriptMover_SetupPhysicsLaunch(&ent, {1, 2, 3}, {0, 0, 5});
    EXPECT_EQ(1, pos.trDuration);
    EXPECT_EQ(0, ent.physObjId);

    G_RunPhysicsObject(&ent);
    ASSERT_NE(0, ent.physObjId);
    ASSERT_NE(-1, ent.physObjId);
    PhysObj *body = Body(ent);
    EXPECT_EQ(1, body->refCount);
    EXPECT_EQ(ent.s.number, body->ownerId);
    EXPECT_EQ(0, pos.trDuration) << "the made body resets the count";
    EXPECT_EQ(1, NewBodies());

    // A launch while simulated keeps the body.
    ScriptMover_SetupPhysicsLaunch(&ent, {0, 0, 0}, {0, 0, 1000});
    EXPECT_EQ(1, pos.trDuration);
    G_RunPhysicsObject(&ent);
    EXPECT_EQ(body, Body(ent));
    EXPECT_EQ(1, body->refCount);
    EXPECT_EQ(1, NewBodies());
    // The count stays at 1 because this step found a body already made; the reset to 0 belongs to
    // making one.
    EXPECT_EQ(1, pos.trDuration);
}

TEST_F(PhysObjectTest, TheLaunchForceIsTheOnlyPushBeyondGravity)
{
    struct Case
    {
        Vec3 force;
        bool pushed;
    };
    const Case cases[] = {{{0, 0, 0}, false}, {{0, 0, 5000}, true}, {{3000, 0, 0}, true}};
    for (const Case &c : cases)
    {
        GameEntity &ent = Launched({0, 0, 100}, {4, 0, 104}, c.force);
        G_RunPhysicsObject(&ent);
        ASSERT_NE(nullptr, Body(ent));
        const VT_Body *body = Body(ent)->body;
        // Force and velocity are summed as absolute values, so opposite signs cannot cancel and a
        // push is seen whether it is still pending or already turned into motion.
        float push = 0.0f, twist = 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            push += fabsf(body->force[i]) + fabsf(body->linearVelocity[i]);
            twist += fabsf(body->torque[i]) + fabsf(body->angularVelocity[i]);
        }
        if (c.pushed)
            EXPECT_GT(push, 0.0f) << c.force.x << " " << c.force.z;
        else
        {
            EXPECT_EQ(0.0f, push);
            EXPECT_EQ(0.0f, twist);
        }
        // The body must go before the next case, since a launch on a living body is merely counted
        // and its force would not reach a new one.
        G_EntDestroyPhysicsObject(&ent);
        EXPECT_EQ(0, NewBodies());
    }
}

TEST_F(PhysObjectTest, ABodyTheEntityAlreadyOwnsIsSharedWithoutASecondPush)
{
    GameEntity &ent = Launched({0, 0, 100}, {4, 0, 104}, {0, 0, 5000});
    PhysPreset preset = {};
    preset.mass = 1.0f;
    const Axis3 identity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // The entity's physObjId is still 0 here; the owner number passed last is what ties this body
    // to it. The step then adds a second reference instead of making another body.
    PhysObj *owned = Phys_ObjCreate(PHYS_OBJ_KIND_GENERAL, Vec3{}, &preset, {0, 0, 100}, identity,
                                    Phys_GetServerEntityGeom(&ent), ent.s.number);
    ASSERT_NE(nullptr, owned);
    G_RunPhysicsObject(&ent);
    EXPECT_EQ(owned, Body(ent));
    EXPECT_EQ(2, owned->refCount);
    EXPECT_EQ(0.0f, owned->body->force[2]) << "only a new body takes the launch";
    // Gives up the reference taken by this test; the entity's own is released in TearDown.
    Phys_ObjDestroy(PHYS_OBJ_KIND_GENERAL, owned);
}

TEST_F(PhysObjectTest, TheEntityFollowsTheBodysPose)
{
    GameEntity &ent = Launched({0, 0, 0});
    G_RunPhysicsObject(&ent);
    ASSERT_NE(nullptr, Body(ent));
    const float h = 0.70710678f;
    const float c = 0.92387953f, sn = 0.38268343f;   // an eighth of a turn
    // Components are x, y, z, w. The first three are quarter turns about z, y and x, since h is
    // both the sine and cosine of 45 degrees. The last turns 45 degrees about the slanted unit
    // axis (0.6, 0.8, 0), so more than one angle is involved.
    const Quat cases[] = {{0, 0, h, h}, {0, h, 0, h}, {h, 0, 0, h}, {0, 0, 0, 1}, {sn * 0.6f, sn * 0.8f, 0, c}};
    for (const Quat &q : cases)
    {
        Phys_ObjSetPose(q, Body(ent), {10, 20, 30});
        G_UpdatePhysicsObjectPose(&ent);
        EXPECT_TRUE(Near({10, 20, 30}, ent.currentOrigin, 1e-2f));
        // Axes are compared rather than angles because different angle triples can describe one
        // orientation, as with the quarter turn about y, where yaw and roll act about the same
        // line.
        Axis3 got, want;
        AnglesToAxis(ent.currentAngles, got);
        UnitQuatToAxis(q, want);
        for (int r = 0; r < 3; ++r)
            EXPECT_TRUE(Near(want[r], got[r], 1e-3f)) << "row " << r << " of " << q.x << " " << q.y << " " << q.z;
    }
    // A quarter turn about up faces the entity along +y.
    Phys_ObjSetPose({0, 0, h, h}, Body(ent), {0, 0, 0});
    G_UpdatePhysicsObjectPose(&ent);
    EXPECT_NEAR(90.0f, ent.currentAngles.y, 1e-2f);
    EXPECT_NEAR(0.0f, ent.currentAngles.x, 1e-2f);
}

TEST_F(PhysObjectTest, ABodyAtRestOrBelowTheWorldGoesAndTheEntityStaysThere)
{
    for (bool fallen : {false, true})
    {
        GameEntity &ent = Launched({0, 0, 100});
        // Starts with no ground, so the ENTITYNUM_WORLD checked at the end must have been written
        // by the step that drops the body.
        ent.s.groundEntityNum = ENTITYNUM_NONE;
        G_RunPhysicsObject(&ent);
        PhysObj *body = Body(ent);
        ASSERT_NE(nullptr, body);
        G_RunPhysicsObject(&ent);
        ASSERT_EQ(body, Body(ent)) << "awake and in the world: it goes on";
        if (fallen)
            Phys_ObjSetPose({0, 0, 0, 1}, body, {5, 6, -10001});
        else
        {
            Phys_ObjSetPose({0, 0, 0, 1}, body, {5, 6, 7});
            body->body->flags |= VT_BODY_ASLEEP;
        }
        // This step has to take over the final pose before the body goes: the entity ends at (5,
        // 6, 7) or (5, 6, -10001), not at its launch height of 100.
        G_RunPhysicsObject(&ent);
        EXPECT_EQ(0, ent.physObjId);
        EXPECT_EQ(0, NewBodies());
        const Vec3 where = {5, 6, fallen ? -10001.0f : 7.0f};
        EXPECT_TRUE(Near(where, ent.currentOrigin, 1e-2f));
        const Trajectory &pos = ent.s.lerp.pos;
        EXPECT_EQ(TR_STATIONARY, pos.trType);
        EXPECT_EQ(TR_STATIONARY, ent.s.lerp.apos.trType);
        EXPECT_TRUE(Near(where, {pos.trBase[0], pos.trBase[1], pos.trBase[2]}, 1e-2f));
        EXPECT_EQ(ENTITYNUM_WORLD, ent.s.groundEntityNum);
    }
}

TEST_F(PhysObjectTest, TheModelsPresetWinsOverItsSurface)
{
    GameEntity &plain = Launched({0, 0, 0});
    G_RunPhysicsObject(&plain);
    ASSERT_NE(nullptr, Body(plain));
    // Without a preset the mass follows the model's size and its surface.
    PhysPreset surface = {};
    const XModel *model = G_GetModel(plain.model);
    // The expected values come from the same surface setup, fed with the model's box size, maxs
    // minus mins.
    Phys_InitSurfaceParams(&surface, 13, Vec3Sub(model->maxs, model->mins));
    EXPECT_FLOAT_EQ(surface.mass, Body(plain)->mass);
    EXPECT_FLOAT_EQ(surface.friction, Body(plain)->friction);
    G_EntDestroyPhysicsObject(&plain);

    static PhysPreset preset = {};
    preset.mass = 7.0f;
    preset.friction = 0.3f;
    preset.bounce = 0.6f;
    GameEntity &ent = Launched({0, 0, 0});
    // The preset hangs on the model, not the entity, and is looked up when the body is made, so
    // setting it after the launch is early enough. It is taken off right after the step to keep it
    // from other users of the model; the body retains its values.
    G_GetModel(ent.model)->physPreset = &preset;
    G_RunPhysicsObject(&ent);
    G_GetModel(ent.model)->physPreset = nullptr;
    ASSERT_NE(nullptr, Body(ent));
    EXPECT_FLOAT_EQ(7.0f, Body(ent)->mass);
    EXPECT_FLOAT_EQ(0.3f, Body(ent)->friction);
    EXPECT_FLOAT_EQ(0.6f, Body(ent)->bounce);
}

TEST_F(PhysObjectTest, AnEntityWithoutAModelWarnsAndStops)
{
    GameEntity &ent = g_entities[30];
    ent.inUse = 1;
    ent.classname = Scr_InternString("script_model", SCRIPTINSTANCE_SERVER, 0);
    ScriptMover_SetupPhysicsLaunch(&ent, {0, 0, 0}, {0, 0, 0});
    testconsole::g_console.clear();
    G_RunPhysicsObject(&ent);
    // -1 marks a body that could not be made, as opposed to 0 for none yet.
    EXPECT_EQ(-1, ent.physObjId);
    EXPECT_NE(std::string::npos,
              testconsole::g_console.find("Failed to create physics object for 'script_model'.  No physics preset.\n"))
        << testconsole::g_console;
    EXPECT_EQ(TR_STATIONARY, ent.s.lerp.pos.trType);
    EXPECT_EQ(TR_STATIONARY, ent.s.lerp.apos.trType);
    EXPECT_EQ(0, NewBodies());
    // The test interned this name itself, so it releases it and zeroes the field, leaving no
    // released string on the entity.
    Scr_ReleaseString(ent.classname, SCRIPTINSTANCE_SERVER);
    ent.classname = 0;
}

// Stands in for a creation that fails. The creator takes ownership of the geometry even then, so
// it must be freed here or it would leak.
PhysObj *NoBody(int, const Vec3 &, const PhysPreset *, const Vec3 &, const Axis3 &, phys_gjk_geom *geom, int)
{
    Phys_FreeGeom(geom);
    return nullptr;
}

TEST_F(PhysObjectTest, ABodyThePhysicsCannotMakeIsAWarningNamingTheModel)
{
    g_physObjectCalls.create = NoBody;
    GameEntity &ent = Launched({0, 0, 0});
    testconsole::g_console.clear();
    G_RunPhysicsObject(&ent);
    EXPECT_EQ(-1, ent.physObjId);
    EXPECT_NE(std::string::npos, testconsole::g_console.find("Failed to create physics object for 'crate'.\n"))
        << testconsole::g_console;
    EXPECT_EQ(TR_STATIONARY, ent.s.lerp.pos.trType);
}

// Whether another thread could take the section at this moment.
bool HeldHere(int section)
{
    bool taken = false;
    // The attempt runs on another thread because a thread may re-enter a section it already holds,
    // which would make a held one look free. The join makes the result ready to read.
    std::thread other([&] {
        taken = Sys_TryEnterCriticalSection(section);
        if (taken)
            Sys_LeaveCriticalSection(section);
    });
    other.join();
    return !taken;
}

std::vector<std::string> g_heldLog;

void Note(const char *call)
{
    // Writes the call's name, then 20 if the create section is held and 21 if the link section is,
    // with a dash for a free one: "destroy 20 -" means create held, link free.
    g_heldLog.push_back(std::string(call) + (HeldHere(CRITSECT_PHYSICS_CREATE) ? " 20" : " -") +
                        (HeldHere(CRITSECT_PHYSICS_LINK) ? " 21" : " -"));
}

PhysObj *WatchedCreate(int kind, const Vec3 &v, const PhysPreset *p, const Vec3 &o, const Axis3 &a, phys_gjk_geom *g,
                       int owner)
{
    Note("create");
    return Phys_ObjCreate(kind, v, p, o, a, g, owner);
}

void WatchedDestroy(int kind, PhysObj *obj)
{
    Note("destroy");
    Phys_ObjDestroy(kind, obj);
}

void WatchedPose(const PhysObj *obj, Vec3 &origin, Quat &rotation)
{
    Note("pose");
    Phys_ObjGetInterpolatedState(obj, origin, rotation);
}

TEST_F(PhysObjectTest, TheBodyIsMadeDestroyedAndReadUnderThePhysicsLocks)
{
    g_physObjectCalls = {WatchedCreate, WatchedDestroy, WatchedPose};
    g_heldLog.clear();
    GameEntity &ent = Launched({0, 0, 0});
    G_RunPhysicsObject(&ent);
    ASSERT_NE(nullptr, Body(ent));
    Body(ent)->body->flags |= VT_BODY_ASLEEP;
    G_RunPhysicsObject(&ent);
    GameEntity &freed = Launched({0, 0, 0});
    G_RunPhysicsObject(&freed);
    G_EntDestroyPhysicsObject(&freed);
    // The first step makes the body and reads its pose; the second reads the pose of the sleeping
    // body and destroys it. The second launch is stepped once and destroyed directly. Creation
    // needs both sections, reading just the link one and destruction just the create one.
    const std::vector<std::string> expected = {"create 20 21", "pose - 21", "pose - 21", "destroy 20 -",
                                               "create 20 21", "pose - 21", "destroy 20 -"};
    EXPECT_EQ(expected, g_heldLog);
    EXPECT_FALSE(HeldHere(CRITSECT_PHYSICS_CREATE));
    EXPECT_FALSE(HeldHere(CRITSECT_PHYSICS_LINK));
}
}   // namespace
