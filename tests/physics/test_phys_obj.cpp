// Physics objects: sharing by owner, proxies, poses, forces, surface presets,
// running out of bodies and records, and the kind lists.
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "physics/phys/phys_obj_local.h"
#include "physics/phys/phys_world_local.h"
#include "tests/support/test_console.h"
#include "tests/support/test_cycle_counts.h"

namespace
{
// Exercises physics objects through their create, destroy, pose, force and step calls, then looks
// behind the results at the reference counts, pool live counts, body count and kind lists. Those
// are globals that outlast a test, so many checks compare against a count taken beforehand, and
// whatever a test bends has to be put back. Objects mostly come from the fixture's Make, which
// records them so that TearDown can drop the references still held. The tests without the fixture
// cover surface presets and the matrix helpers, which need no object. The closing test repeats
// create, step and destroy, and compares the counts round by round.
const Axis3 kIdentity = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};

class PhysObjTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The dvars are set up once for the process, while Phys_Init runs before each test of the
        // fixture.
        if (!Dvar_IsInitialized())
            Dvar_Init();
        Phys_Init();
        // Tests search the captured text with find, so a message left by an earlier test could
        // satisfy a later one.
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }

    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        // Each destroy drops one reference, so an object shared by two creations takes two calls.
        // The object's own kind is passed because a mismatched kind prints a warning.
        for (PhysObj *obj : made)
        {
            while (obj->refCount > 0)
                Phys_ObjDestroy(obj->kind, obj);
        }
        // The interpolation test changes both of these globals. Putting them back keeps later
        // tests on the current pose instead of a blend.
        Dvar_SetInt(phys_msecstep, 0, DVAR_SOURCE_INTERNAL);
        physFraction = 1.0f;
    }

    // The box is centred away from its own origin on purpose: with an object at (10, 20, 30) the
    // body must be at (11, 22, 33), so a mix-up of the two positions shows.
    phys_gjk_geom *Box(float half = 4.0f)
    {
        const float h[3] = {half, half, half};
        const float c[3] = {1.0f, 2.0f, 3.0f};
        return Phys_CreateBoxGeom(h, c, 0, 0, 0);
    }

    // Creates an object with a fixed preset and hands the shape over with it: the shape goes back
    // to its pool when an existing object is shared or the creation fails. The result may be null,
    // and then nothing is recorded.
    PhysObj *Make(int kind, int ownerId, phys_gjk_geom *geom = nullptr, const Vec3 &origin = {10.0f, 20.0f, 30.0f})
    {
        // Fields not set here are zero. The mass of 2 returns in later expectations, in the saved
        // state and in the drag force.
        PhysPreset preset = {};
        preset.mass = 2.0f;
        preset.friction = 0.5f;
        preset.bounce = 0.25f;
        PhysObj *obj = Phys_ObjCreate(kind, Vec3{}, &preset, origin, kIdentity, geom ? geom : Box(), ownerId);
        // A shared object comes back from two calls in a row, so comparing with the last entry is
        // enough to record it once.
        if (obj && (made.empty() || made.back() != obj))
            made.push_back(obj);
        return obj;
    }

    // Compares addresses only and never reads through obj, so it can also be asked about an object
    // that has just been destroyed.
    static bool InLiveList(const PhysObj *obj)
    {
        for (PhysPoolLinks *l = phys_pools[PHYS_POOL_OBJECT].liveHead; l; l = l->next)
        {
            if (l == &obj->poolLinks)
                return true;
        }
        return false;
    }

    // Objects TearDown still has to release. A test that destroys one itself takes it out again
    // with clear or pop_back.
    std::vector<PhysObj *> made;
};

TEST_F(PhysObjTest, OneOwnerSharesOneObjectAndMinusOneNeverShares)
{
    // Taken before the first Make, which builds a box for every call, even when the owner's
    // existing object is returned.
    int boxesBefore = phys_pools[PHYS_POOL_GEOM_BOX].liveCount;
    PhysObj *a = Make(0, 77);
    PhysObj *b = Make(0, 77);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(2, a->refCount);
    // The second shape went back to its pool.
    EXPECT_EQ(boxesBefore + 1, phys_pools[PHYS_POOL_GEOM_BOX].liveCount);

    int bodies = VT_GetBodyCount();
    // The count goes from 2 to 1, so the body and the record must both survive this call. Only the
    // second destroy frees them, along with the remaining box.
    Phys_ObjDestroy(0, a);
    EXPECT_EQ(bodies, VT_GetBodyCount());
    EXPECT_TRUE(InLiveList(a));
    Phys_ObjDestroy(0, a);
    EXPECT_EQ(bodies - 1, VT_GetBodyCount());
    EXPECT_FALSE(InLiveList(a));
    EXPECT_EQ(boxesBefore, phys_pools[PHYS_POOL_GEOM_BOX].liveCount);
    // Both references are gone, and TearDown must not touch the pointer again.
    made.clear();

    PhysObj *c = Make(0, -1);
    PhysObj *d = Make(0, -1);
    EXPECT_NE(c, d);
    EXPECT_EQ(1, c->refCount);
    EXPECT_EQ(1, d->refCount);
}

TEST_F(PhysObjTest, KinematicOwnerMinusOneNeverShares)
{
    PhysObj *a = Phys_ObjCreateKinematic(Vec3{0.0f, 0.0f, 0.0f}, -1);
    ASSERT_NE(nullptr, a);
    made.push_back(a);
    // A general object without an owner is no kinematic object's to share.
    PhysObj *general = Make(0, -1);
    PhysObj *b = Phys_ObjCreateKinematic(Vec3{0.0f, 0.0f, 0.0f}, -1);
    ASSERT_NE(nullptr, b);
    made.push_back(b);
    EXPECT_NE(a, b);
    EXPECT_NE(general, b);
    EXPECT_EQ(1, a->refCount);
    EXPECT_TRUE(b->body->flags & VT_BODY_KINEMATIC);
    // Kinematic objects do not collide with level geometry.
    EXPECT_EQ(6u, b->proxy->groupBits);

    // With a real owner the second creation returns the same object with two references. It is
    // recorded once, and TearDown's loop drops both.
    PhysObj *owned = Phys_ObjCreateKinematic(Vec3{}, 5);
    made.push_back(owned);
    EXPECT_EQ(owned, Phys_ObjCreateKinematic(Vec3{}, 5));
    EXPECT_EQ(2, owned->refCount);
}

TEST_F(PhysObjTest, ListOfOnePieceIsOneSingleProxyAndMorePiecesACompound)
{
    // A list with a single piece gets no compound around it: the proxy points at the piece itself,
    // not at the list.
    phys_gjk_geom *one = Phys_CreateGeomList(0, 0, 0);
    Phys_AddToGeomList(one, Box());
    PhysObj *single = Make(0, -1, one);
    ASSERT_NE(nullptr, single);
    EXPECT_TRUE(single->proxy->flags & VT_PROXY_SINGLE);
    EXPECT_EQ(static_cast<gjk_geom_list_t *>(one)->first, single->proxy->shape);
    // 7 is binary 111. A kinematic object's proxy has 6, binary 110, so the two differ in the
    // lowest bit.
    EXPECT_EQ(7u, single->proxy->groupBits);
    EXPECT_EQ(PHYS_BODY_MATERIAL_A, single->proxy->surfaceType);

    phys_gjk_geom *three = Phys_CreateGeomList(0, 0, 0);
    for (int i = 0; i < 3; ++i)
        Phys_AddToGeomList(three, Box());
    PhysObj *multi = Make(0, -1, three);
    ASSERT_NE(nullptr, multi);
    EXPECT_FALSE(multi->proxy->flags & VT_PROXY_SINGLE);
    // The cast holds only because the single flag was found clear just above.
    VT_CompoundProxy *compound = (VT_CompoundProxy *)multi->proxy;
    EXPECT_EQ(3, compound->partCount);
    EXPECT_EQ(7u, compound->groupBits);
    for (VT_Proxy *part = compound->parts; part; part = part->next)
        EXPECT_TRUE(part->flags & PHYS_PROXY_COMPOUND_PART);
}

TEST_F(PhysObjTest, BodySitsAtTheGeometryCentreAndTheObjectAtItsOrigin)
{
    PhysObj *obj = Make(0, -1);
    ASSERT_NE(nullptr, obj);
    // The box is centred at (1, 2, 3) in its own frame.
    EXPECT_FLOAT_EQ(11.0f, obj->body->transform[3][0]);
    EXPECT_FLOAT_EQ(22.0f, obj->body->transform[3][1]);
    EXPECT_FLOAT_EQ(33.0f, obj->body->transform[3][2]);
    Axis3 axis;
    Vec3 origin;
    // The object's origin is the body's position less the geometry's centre: 11 - 1 = 10 along x
    // and 33 - 3 = 30 along z.
    Phys_ObjGetTransform(obj, axis, origin);
    EXPECT_FLOAT_EQ(10.0f, origin.x);
    EXPECT_FLOAT_EQ(30.0f, origin.z);
    EXPECT_FLOAT_EQ(-800.0f, obj->body->gravityReference[2]);
    EXPECT_FLOAT_EQ(16.0f, obj->body->maxSpeed);
    EXPECT_EQ(-1, obj->floatStartTime);
    EXPECT_EQ(720, obj->floatForce);

    PhysCreateDesc saved;
    // The saved state holds the object's origin, 10, and not the body's 11.
    Phys_ObjSaveState(&saved, obj);
    EXPECT_FLOAT_EQ(10.0f, saved.origin.x);
    EXPECT_FLOAT_EQ(2.0f, saved.mass);
}

TEST_F(PhysObjTest, InterpolationTakesTheShortWayAndNoStepReturnsTheCurrentPose)
{
    PhysObj *obj = Make(0, -1);
    ASSERT_NE(nullptr, obj);
    // Before the step turned -140 degrees about up, now 170: the short way
    // between them is 50 degrees, through -165, not 310 through 15.
    const float toRadians = 3.14159265f / 180.0f;
    // A quaternion holds half the turn, so -140 degrees is written with -70 and 170 degrees with
    // 85.
    Quat before = {0.0f, 0.0f, sinf(-70.0f * toRadians), cosf(-70.0f * toRadians)};
    Quat now = {0.0f, 0.0f, sinf(85.0f * toRadians), cosf(85.0f * toRadians)};
    Phys_ObjSetPose(now, obj, Vec3{100.0f, 0.0f, 0.0f});
    // The previous pose is written straight into the object, so the test needs no step to get two
    // poses that differ.
    UnitQuatToAxis(before, obj->prevAxis);
    obj->prevOrigin = Vec3{0.0f, 0.0f, 0.0f};
    Axis3 nowAxis;
    Vec3 nowOrigin;
    Phys_ObjGetTransform(obj, nowAxis, nowOrigin);
    Quat p, c;
    AxisToQuat(obj->prevAxis, p);
    AxisToQuat(nowAxis, c);
    // The two steps' quaternions as the conversion gives them lie on opposite
    // sides: the case where the current one must be negated.
    ASSERT_LT(p.x * c.x + p.y * c.y + p.z * c.z + p.w * c.w, 0.0f);

    Dvar_SetInt(phys_msecstep, 16, DVAR_SOURCE_INTERNAL);
    // Halfway from x 0 to x 100 is 50. Halfway along the short turn from -140 to -190, which is
    // 170, is -165 degrees, or -82.5 as a half angle.
    physFraction = 0.5f;
    Vec3 origin;
    Quat q;
    Phys_ObjGetInterpolatedState(obj, origin, q);
    EXPECT_NEAR(50.0f, origin.x, 1e-3f);
    Quat expected = {0.0f, 0.0f, sinf(-82.5f * toRadians), cosf(-82.5f * toRadians)};
    // A quaternion and its negative are the same rotation, so only the size of the dot product
    // counts.
    float along = fabsf(q.x * expected.x + q.y * expected.y + q.z * expected.z + q.w * expected.w);
    EXPECT_NEAR(1.0f, along, 1e-4f);

    // The fraction is still 0.5 here. With a step length of zero it must be ignored, and the
    // comparisons below are exact because nothing is blended.
    Dvar_SetInt(phys_msecstep, 0, DVAR_SOURCE_INTERNAL);
    Phys_ObjGetInterpolatedState(obj, origin, q);
    Axis3 axis;
    Vec3 current;
    Phys_ObjGetTransform(obj, axis, current);
    Quat exact;
    AxisToQuat(axis, exact);
    EXPECT_EQ(current.x, origin.x);
    EXPECT_EQ(current.y, origin.y);
    EXPECT_EQ(current.z, origin.z);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(exact[i], q[i]);
}

TEST_F(PhysObjTest, BulletPushesAlongTheUpBiasedDirection)
{
    PhysObj *obj = Make(0, -1);
    ASSERT_NE(nullptr, obj);
    // Clears what the creation may have left in the force, so that the values below come from the
    // hit alone.
    for (int i = 0; i < 3; ++i)
        obj->body->force[i] = 0.0f;
    // Hit at the body's centre: no spin, the force is the direction alone.
    Vec3 centre = {obj->body->transform[3][0], obj->body->transform[3][1], obj->body->transform[3][2]};
    // The expected force is (1, 0, 0.5) scaled to unit length: 1 / sqrt(1.25) = 0.894 and 0.5 /
    // sqrt(1.25) = 0.447.
    Phys_ObjBulletImpact(obj, Vec3{1.0f, 0.0f, 0.0f}, centre, 1000.0f, 1.0f);
    EXPECT_NEAR(0.894f, obj->body->force[0], 1e-3f);
    EXPECT_NEAR(0.0f, obj->body->force[1], 1e-6f);
    EXPECT_NEAR(0.447f, obj->body->force[2], 1e-3f);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(0.0f, obj->body->torque[i], 1e-5f);

    // The y force was still zero after the hit, so 1000 along y giving 1 shows the impulse scaled
    // by a thousandth.
    Phys_ObjApplyImpulse(Vec3{0.0f, 1000.0f, 0.0f}, centre, obj);
    EXPECT_NEAR(1.0f, obj->body->force[1], 1e-5f);
}

TEST_F(PhysObjTest, PreStepKeepsThePoseAndDragsEveryListedObject)
{
    // Two objects of different kinds, 0 and 2, show that the pre-step goes through more than the
    // first list.
    PhysObj *general = Make(0, -1);
    PhysObj *bone = Make(2, -1);
    ASSERT_NE(nullptr, general);
    ASSERT_NE(nullptr, bone);
    for (PhysObj *obj : {general, bone})
    {
        for (int i = 0; i < 3; ++i)
            obj->body->force[i] = obj->body->torque[i] = 0.0f;
        obj->body->linearVelocity[0] = 100.0f;
        obj->body->transform[3][0] += 5.0f;   // moved since its creation
    }
    float impactTimer = general->impactTimer;
    // A step longer than a tenth of a second drags as long as a tenth.
    Phys_PreStepAll(0.5f);
    for (PhysObj *obj : {general, bone})
    {
        // The body was created at x 11 and moved to 16. Less the box's centre of 1, the saved
        // origin is 15.
        EXPECT_FLOAT_EQ(15.0f, obj->prevOrigin.x);
        // Mass 2 times 0.03 times the capped 0.1 second is 0.006, so a speed of 100 gives a force
        // of -0.6. Uncapped, half a second would give -3.
        EXPECT_NEAR(100.0f * -(2.0f * 0.03f * 0.1f), obj->body->force[0], 1e-5f);
    }
    EXPECT_FLOAT_EQ(impactTimer + 0.1f, general->impactTimer);

    // Angular drag: the spin capped at 8 for the drag alone, through the
    // principal moments.
    general->body->angularVelocity[2] = 20.0f;
    general->body->torque[2] = 0.0f;
    // Called for one object with a step below the cap, so the time of 0.01 enters the expected
    // torque unchanged.
    Phys_ObjPreStep(general, 0.01f);
    // Dividing by the inverse inertia gives the moment. The spin of 20 enters as 8, against its
    // direction.
    EXPECT_NEAR(-8.0f / general->body->invInertia[2] * 0.5f * 0.01f, general->body->torque[2], 1e-4f);

    // The world's step runs the same work over the lists first.
    general->body->transform[3][0] += 5.0f;
    // The pose is saved before the bodies move: the origin goes from 15 to 20 through the shift
    // above, and the velocity of 100 adds nothing to it.
    Phys_Step(0.016f);
    EXPECT_FLOAT_EQ(20.0f, general->prevOrigin.x);

    PhysObj *kinematic = Phys_ObjCreateKinematic(Vec3{1.0f, 2.0f, 3.0f}, -1);
    ASSERT_NE(nullptr, kinematic);
    made.push_back(kinematic);
    bool listed = false;
    // Kinematic objects are kept in a table of slots, so every slot is looked at, here and after
    // the destroy.
    for (PhysObj *slot : physKinematicObjects)
        listed = listed || slot == kinematic;
    EXPECT_TRUE(listed);
    // The position goes into the transform the body follows, raised by 45: z 9 becomes 54.
    Phys_ObjSetPosition(kinematic, Vec3{7.0f, 8.0f, 9.0f});
    EXPECT_FLOAT_EQ(7.0f, kinematic->body->kinematic.followedTransform[3][0]);
    EXPECT_FLOAT_EQ(9.0f + 45.0f, kinematic->body->kinematic.followedTransform[3][2]);
    Phys_ObjDestroy(0, kinematic);
    // The object is already destroyed, and TearDown must not find it in the list.
    made.pop_back();
    for (PhysObj *slot : physKinematicObjects)
        EXPECT_NE(kinematic, slot);
}

TEST(PhysSurfaceParamsTest, MassFloatAndGravityBySurface)
{
    struct Case
    {
        int type;
        Vec3 extents;
        // The preset's mass is in thousandths of the limits named beside the rows: the least mass
        // of 1 reads 0.001, the greatest of 1000 reads 1.0.
        float mass;
        int canFloat;
        float gravityScale;
    } cases[] = {
        {21, {10.0f, 10.0f, 10.0f}, 0.015f, 1, 1.0f},   // wood
        {0, {0.1f, 0.2f, 0.3f}, 0.001f, 0, 1.0f},       // at least 1
        {1, {900.0f, 900.0f, 900.0f}, 1.0f, 0, 1.0f},   // at most 1000
        {8, {10.0f, 10.0f, 10.0f}, 0.03f, 0, 0.3f},     // foliage
        {27, {100.0f, 0.0f, 0.0f}, 0.015f, 1, 1.0f},    // fruit
        {16, {10.0f, 10.0f, 10.0f}, 0.009f, 0, 1.0f},   // plaster
    };
    for (const Case &c : cases)
    {
        PhysPreset preset = {};
        // Set beforehand to show that the call fills in its own fields without wiping the whole
        // preset.
        preset.name = "kept";
        // The return value and the preset's field must agree. The type streamed after a check
        // names the row that failed.
        EXPECT_EQ(c.canFloat, Phys_InitSurfaceParams(&preset, c.type, c.extents)) << c.type;
        EXPECT_NEAR(c.mass, preset.mass, 1e-6f) << c.type;
        EXPECT_EQ(c.canFloat, preset.canFloat) << c.type;
        EXPECT_FLOAT_EQ(c.gravityScale, preset.gravityScale) << c.type;
        EXPECT_FLOAT_EQ(0.25f, preset.bounce);
        EXPECT_FLOAT_EQ(1.0f, preset.friction);
        EXPECT_STREQ("kept", preset.name);
    }
}

TEST_F(PhysObjTest, FullLibraryAndFullPoolWarnAndFreeTheShape)
{
    // The library's pools and the engine's take their records from one arena
    // that gives nothing back: filling the library from the whole of it would
    // leave the engine's pools nothing for the rest of the process. The
    // library is filled from its free records alone, the arena's end held
    // where it stands; an object made and destroyed first leaves a record of
    // each kind free for the calls below.
    Phys_ObjDestroy(0, Make(0, -1));
    VT_Arena *arena = (VT_Arena *)phys_pools[PHYS_POOL_OBJECT].arena;
    ASSERT_NE(nullptr, arena);
    char *const arenaEnd = arena->region.end;
    // With the end pulled down to the current position the arena has no room left, so the loop
    // below stops once the free records run out.
    arena->region.end = arena->region.current;
    std::vector<VT_Body *> bodies;
    while (VT_Body *body = VT_CreateBody())
        bodies.push_back(body);
    int boxes = phys_pools[PHYS_POOL_GEOM_BOX].liveCount;
    // The box Make builds uses the record freed by the first object. It must be handed back when
    // no body can be had, which the unchanged count shows.
    EXPECT_EQ(nullptr, Make(0, -1));
    EXPECT_EQ(boxes, phys_pools[PHYS_POOL_GEOM_BOX].liveCount);
    EXPECT_NE(std::string::npos, testconsole::g_console.find("Maximum number of physics bodies exceeded\n"));
    for (VT_Body *body : bodies)
        VT_DestroyBody(body);

    // Kinematic bodies are created through their own call, so they are used up separately.
    std::vector<VT_KinematicBody *> kinematics;
    while (VT_KinematicBody *body = VT_CreateKinematicBody())
        kinematics.push_back(body);
    testconsole::g_console.clear();
    EXPECT_EQ(nullptr, Phys_ObjCreateKinematic(Vec3{}, -1));
    // This text has a space before its line break, unlike the general object's message, so the two
    // searches are not interchangeable.
    EXPECT_NE(std::string::npos, testconsole::g_console.find("Maximum number of physics bodies exceeded \n"));
    for (VT_KinematicBody *body : kinematics)
        VT_DestroyKinematicBody(body);
    // Later tests draw on the same arena and could not grow a pool if its end stayed down.
    arena->region.end = arenaEnd;

    // The pool with no free record and an arena without room.
    PhysPool *pool = &phys_pools[PHYS_POOL_OBJECT];
    PhysPoolLinks *savedFree = pool->freeHead;
    void *savedArena = pool->arena;
    alignas(16) static char none[16];
    // Start, end and current position all meet, so this arena has no byte to give.
    VT_Arena full = {};
    full.region.start = none;
    full.region.end = none;
    full.region.current = none;
    pool->freeHead = nullptr;
    pool->arena = &full;
    testconsole::g_console.clear();
    // Creation has to undo everything when the record is refused: neither the body count nor the
    // box count may rise.
    int bodyCount = VT_GetBodyCount();
    EXPECT_EQ(nullptr, PhysObjPool_Alloc());
    EXPECT_EQ(nullptr, Make(0, -1));
    pool->freeHead = savedFree;
    pool->arena = savedArena;
    EXPECT_NE(std::string::npos, testconsole::g_console.find("Maximum number of Phys User Data exceeded\n"));
    EXPECT_EQ(bodyCount, VT_GetBodyCount());
    EXPECT_EQ(boxes, phys_pools[PHYS_POOL_GEOM_BOX].liveCount);
}

TEST_F(PhysObjTest, DestroyUnderTheWrongKindStillUnlinksTheObject)
{
    int general = physObjLists[0].count;
    PhysObj *piece = Make(1, -1);
    ASSERT_NE(nullptr, piece);
    EXPECT_EQ(1, physObjLists[1].count);
    EXPECT_EQ(piece, physObjLists[1].tail);
    // The object was made as kind 1. It must leave list 1, with head and tail cleared, while the
    // count of list 0 stays as it was.
    Phys_ObjDestroy(0, piece);
    made.clear();
    EXPECT_NE(std::string::npos, testconsole::g_console.find("destroyed as kind 0"));
    EXPECT_EQ(0, physObjLists[1].count);
    EXPECT_EQ(nullptr, physObjLists[1].head);
    EXPECT_EQ(nullptr, physObjLists[1].tail);
    EXPECT_EQ(general, physObjLists[0].count);
    // A step walks the lists: nothing freed is visited.
    Phys_PreStepAll(0.016f);
}

// A box whose bounds update looks at the object lists: creation runs it
// while the new object is being built.
PhysObj *g_seenHalfMade;
// Apart from update_local_bounds the operations are stubs that give zeros, fixed unit bounds or no
// hit, enough for an object to be created around the shape.
struct WatchingShape : gjk_base_t
{
    PHYS_GEOM_OPERATIONS
};
void WatchingShape::support(const float *, float *out) const
{
    out[0] = out[1] = out[2] = out[3] = 0.0f;
}
void WatchingShape::center(float *out) const
{
    out[0] = out[1] = out[2] = out[3] = 0.0f;
}
void WatchingShape::gather_contact_points(VT_FeatureSet *) const {}
float WatchingShape::get_margin() const
{
    return 0.0f;
}
void WatchingShape::set_margin(float) {}
void WatchingShape::get_world_bounds(const float (*)[4], float *mins, float *maxs)
{
    for (int i = 0; i < 3; ++i)
    {
        mins[i] = -1.0f;
        maxs[i] = 1.0f;
    }
}
bool WatchingShape::raycast(const float *, const float *, float, float *, float *) const
{
    return false;
}
void WatchingShape::update_world_bounds(const Matrix44 &) {}
// Sets plain unit bounds, then searches the lists for an object that is not finished. Finding one
// leaves its address in g_seenHalfMade, which the test expects to stay null.
void WatchingShape::update_local_bounds()
{
    for (int i = 0; i < 3; ++i)
    {
        local_mins[i] = -1.0f;
        local_maxs[i] = 1.0f;
    }
    // Only list 0 is walked, because the test creates its object as kind 0.
    for (PhysObj *obj = physObjLists[0].head; obj; obj = obj->nextInKind)
    {
        // A listed object must hold a reference and have a body that points back to it.
        if (obj->refCount < 1 || !obj->body || obj->body->hostObject != obj)
            g_seenHalfMade = obj;
    }
    for (PhysPoolLinks *l = phys_pools[PHYS_POOL_OBJECT].liveHead; l; l = l->next)
    {
        // The pool's links sit inside the object, so the object's address is that of the links
        // less their offset.
        PhysObj *obj = (PhysObj *)((char *)l - offsetof(PhysObj, poolLinks));
        if (obj->refCount < 1)
            g_seenHalfMade = obj;
    }
}
PhysGeomType WatchingShape::get_type() const
{
    return PHYS_GEOM_AABB;
}

TEST_F(PhysObjTest, NewObjectIsWholeBeforeItIsListed)
{
    // Static because the object refers to the shape until TearDown destroys it, which happens
    // after the test's body has returned.
    static WatchingShape shape;
    shape.is_temporary = 1;   // never handed back to a pool
    g_seenHalfMade = nullptr;
    PhysObj *obj = Make(0, -1, &shape);
    ASSERT_NE(nullptr, obj);
    // Null means no bounds update during the creation met an unfinished object. The two checks
    // below show that the object is listed once creation is over.
    EXPECT_EQ(nullptr, g_seenHalfMade);
    EXPECT_EQ(obj, physObjLists[0].tail);
    EXPECT_TRUE(InLiveList(obj));
}
}   // namespace

namespace
{
TEST(PhysMat44Test, RigidInverseUndoesTheTransformAndAxisAngleMatchesTheRotationVector)
{
    // A unit axis: 0.36 + 0.64 = 1. Multiplied by the angle it gives a rotation vector whose
    // length is the angle.
    const float axis[3] = {0.0f, 0.6f, 0.8f};
    const float angle = 0.7f;
    VT_Transform m, fromVector;
    PhysMat44_FromAxisCosSin(axis, cosf(angle), sinf(angle), m);
    const float rotationVector[3] = {axis[0] * angle, axis[1] * angle, axis[2] * angle};
    PhysMat44_FromRotationVector(rotationVector, 10.0f, fromVector);
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(fromVector[i][j], m[i][j], 1e-5f) << i << j;
    }
    EXPECT_EQ(1.0f, m[3][3]);
    // The translation is in the last row. It is set after the rotations are compared, so that the
    // inverse has both to undo.
    m[3][0] = 5.0f;
    m[3][1] = -7.0f;
    m[3][2] = 2.0f;

    VT_Transform inverse, product;
    PhysMat44_Identity(inverse);
    PhysMat44_InverseRigid(m, inverse);
    PhysMat44_Multiply(inverse, m, product);
    // All four rows are checked, so a translation left over in the last one would fail as well.
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(i == j ? 1.0f : 0.0f, product[i][j], 1e-5f) << i << j;
    }

    // A point taken into m's frame and back.
    const float local[3] = {1.0f, 2.0f, 3.0f};
    float world[3], back[3];
    // Worked out by hand: each coordinate scales one row of the matrix, and the last row is added
    // as the translation.
    for (int j = 0; j < 3; ++j)
        world[j] = local[0] * m[0][j] + local[1] * m[1][j] + local[2] * m[2][j] + m[3][j];
    PhysMat44_InvTransformPoint(m, world, back);
    for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(local[j], back[j], 1e-4f);

    // a times transpose(a) is the identity, also written over its input.
    PhysMat44_MultiplyRotationTransposed(m, m, m);
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(i == j ? 1.0f : 0.0f, m[i][j], 1e-5f) << i << j;
    }
    // 9 + 16 + 144 = 169, whose root is exactly 13.
    const float v[3] = {3.0f, 4.0f, 12.0f};
    EXPECT_DOUBLE_EQ(13.0, PhysVec3_Length(v));
    EXPECT_DOUBLE_EQ(169.0, PhysVec3_Dot(v, v));
}
// Crates made, stepped and gone, over and over (a level's debris for hours):
// each round gives back its pool records, bodies and heap.
TEST_F(PhysObjTest, ObjectsMadeSteppedAndDestroyedLeaveNothingBehind)
{
    int pools[PHYS_POOL_COUNT] = {};
    // Negative until the first round has ended, which marks that there are no counts to compare
    // with yet.
    int bodies = -1;
    const std::string growth = testcycle::GrowthOver(
        [&]() -> std::string
        {
            PhysObj *shared = Make(0, 41);
            PhysObj *again = Make(0, 41);
            // A smaller box 30 units along x from the shared object, made last so that the shared
            // pair is recorded once.
            PhysObj *alone = Make(0, -1, Box(2.0f), Vec3{40.0f, 0.0f, 30.0f});
            if (!shared || shared != again || !alone)
                return "not made";
            Phys_RunToTime(physTime + 50);
            // The shared object holds two references, one for each Make.
            while (shared->refCount > 0)
                Phys_ObjDestroy(0, shared);
            Phys_ObjDestroy(0, alone);
            made.clear();
            // Steps the world once more with the objects gone, so the counts are read after a run
            // without them.
            Phys_RunToTime(physTime + 50);
            std::string grew;
            for (int i = 0; i < PHYS_POOL_COUNT; ++i)
            {
                // Each round is compared with the one before it, and any change of a live count is
                // reported, a fall as well as a rise.
                if (bodies >= 0 && phys_pools[i].liveCount != pools[i])
                    grew += "pool " + std::to_string(i) + " " + std::to_string(pools[i]) + " -> " +
                            std::to_string(phys_pools[i].liveCount) + "; ";
                pools[i] = phys_pools[i].liveCount;
            }
            if (bodies >= 0 && VT_GetBodyCount() != bodies)
                grew += "bodies " + std::to_string(bodies) + " -> " + std::to_string(VT_GetBodyCount());
            bodies = VT_GetBodyCount();
            return grew;
        });
    // An empty text means no round reported a change. Otherwise the failure shows which pool or
    // body count moved, and from what to what.
    EXPECT_EQ("", growth);
}
}   // namespace
