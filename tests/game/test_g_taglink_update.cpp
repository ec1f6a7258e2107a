// Linked entities following their tag: the tag matrix through a parent's
// bones, offsets and their round trip, placement by mode, unlinking in
// place, the linked slide and step moves against brushes, and linked
// players' views and positions.
#include "tests/game/g_dobj_test_support.h"

#include <vector>

#include "gameshared/pmove/bg_pmove.h"
#include "tools/mapwriter/mapwriter.h"

using namespace gdobjtest;
namespace mapw = mapwriter;

namespace
{
enum
{
    // The numbers double as indices into the entity pool and, for PLAYER, into g_clients, so they
    // must stay distinct from one another.
    PARENT = 40,
    CHILD = 41,
    PLAYER = 1,
    MASK_SOLID = 1,
};
// The box is 8 units wide and 8 high with its origin at the middle of its underside. Half the
// width, 4, explains the expected stops below: a wall face at x 20 halts the origin at x 16.
const Vec3 kMins = {-4, -4, 0};
const Vec3 kMaxs = {4, 4, 8};

// Both trace hooks count their calls here. FakeTrace also uses the count to choose its answer, so
// a test has to set it back to 0 before each move it fakes.
int g_traces;
TraceResult g_fakeTrace;
int g_fakeBlockedTraces;           // the fake reports g_fakeTrace this many times, then an open move
std::vector<Vec3> g_fakeNormals;   // when given, the normal of each blocked trace in turn

// Passes the move on to the real server trace after counting it, so a test can check how many
// traces a move took without changing what they hit.
void CountingTrace(TraceResult *result, const Vec3 &start, const Vec3 &mins, const Vec3 &maxs, const Vec3 &end,
                   int passEntityNum, int contentMask)
{
    ++g_traces;
    TraceIgnoreParams ignore;
    SV_InitTraceIgnore(&ignore, passEntityNum);
    CM_ClearTraceResult(result);
    SV_Trace(result, start, mins, maxs, end, &ignore, contentMask, 0, nullptr, 0);
}

// Ignores the move's positions and box, so its answers depend on the number of calls alone. A test
// using it checks how velocity is bent rather than where the box really fits.
void FakeTrace(TraceResult *result, const Vec3 &, const Vec3 &, const Vec3 &, const Vec3 &, int, int)
{
    ++g_traces;
    CM_ClearTraceResult(result);
    // The count has already gone up, so the first trace is number 1: with g_fakeBlockedTraces at
    // 2, traces 1 and 2 are blocked and trace 3 is open.
    if (g_traces <= g_fakeBlockedTraces)
        *result = g_fakeTrace;
    // Comes after the copy so that it replaces the normal of g_fakeTrace. It isn't tied to the
    // blocked count, so a longer list would give normals to open moves too.
    if (g_traces <= (int)g_fakeNormals.size())
        result->normal = g_fakeNormals[(size_t)g_traces - 1];
}

// Without extra sides the brush is the plain box from the first corner to the second. Extra sides
// cut that box down, which is how the slopes and the groove are made.
mapw::BrushDesc Solid(float x0, float y0, float z0, float x1, float y1, float z1,
                      std::vector<mapw::SideDesc> sides = {})
{
    mapw::BrushDesc brush;
    brush.material = 0;
    const float mins[3] = {x0, y0, z0}, maxs[3] = {x1, y1, z1};
    memcpy(brush.mins, mins, sizeof(mins));
    memcpy(brush.maxs, maxs, sizeof(maxs));
    brush.sides = std::move(sides);
    return brush;
}

// The plane holds the points where nx * x + nz * z equals dist, so it runs level along y. The
// normal has to be of unit length for dist to be a real distance.
mapw::SideDesc Slope(float nx, float nz, float dist)
{
    return mapw::SideDesc{{nx, 0, nz}, dist, 0};
}

class TagLinkUpdateTest : public DObjEntityTest
{
protected:
    // Restoring the counting hook here undoes a FakeTrace left by an earlier test. g_fakeTrace
    // itself isn't reset, so a test that fakes traces clears it first.
    void SetUp() override
    {
        DObjEntityTest::SetUp();
        g_traces = 0;
        g_fakeBlockedTraces = 0;
        g_fakeNormals.clear();
        g_frameHooks.trace = CountingTrace;
    }
    // Builds and loads a whole new world, so a test may call it again to change the surroundings.
    // One material is defined, at index 0, which is the index Solid gives its brushes.
    void LoadBrushes(std::vector<mapw::BrushDesc> brushes)
    {
        mapw::WorldDesc desc;
        desc.materials = {{"floor", 0x100, 0x1}};
        desc.brushes = std::move(brushes);
        Load(mapw::BuildWorld(desc));
    }
    // A V-shaped groove along y: two walls at 60 degrees meeting at x 0, z 0.
    static std::vector<mapw::BrushDesc> Groove()
    {
        // Both planes have dist 0 and so pass through the y axis. On the left the solid part lies
        // under 0.866x + 0.5z = 0, which rises to z 173 at x -100; the right side mirrors it.
        return {Solid(-200, -200, -200, 0, 200, 200, {Slope(0.8660254f, 0.5f, 0)}),
                Solid(0, -200, -200, 200, 200, 200, {Slope(-0.8660254f, 0.5f, 0)})};
    }
    // The velocity is the distance covered by one call, with no frame time in it: 10 along x moves
    // an unblocked box 10 units. The result is true when something got in the way.
    bool Slide(Vec3 *origin, Vec3 *velocity)
    {
        return G_SlideMoveLinked(origin, velocity, kMins, kMaxs, ENTITYNUM_NONE, MASK_SOLID);
    }
    void StepSlide(Vec3 *origin, Vec3 *velocity)
    {
        G_StepSlideMoveLinked(origin, velocity, kMins, kMaxs, ENTITYNUM_NONE, MASK_SOLID);
    }
};

TEST_F(TagLinkUpdateTest, ALinkedEntityFollowsItsTagAndStaysWhereItIsWhenUnlinked)
{
    LoadBrushes({Solid(-1024, -1024, -16, 1024, 1024, 0)});
    GameEntity &parent = Modelled(PARENT, "turret", {100, 0, 0});
    GameEntity &child = Ent(CHILD);
    child.inUse = 1;
    // The offset is given in the tag's own axes and the angles are added to the tag's rotation, so
    // neither is in world directions.
    ASSERT_EQ(G_EntLinkToWithOffset(&child, &parent, Tag("tag_barrel"), {2, 0, 1}, {0, 10, 0}), 1);
    EXPECT_EQ(child.tagInfo->index, 2);

    // The barrel is at (0, 10, 20) facing +y in the model.
    G_UpdateTagLinkedEntity(&child);
    // The barrel's forward is the model's +y, so the offset (2, 0, 1) becomes (0, 2, 1). Added to
    // the barrel at (0, 10, 20) and the parent at x 100 it gives (100, 12, 21). The yaw is 90 +
    // 10.
    EXPECT_TRUE(Near(child.currentOrigin, {100, 12, 21})) << child.currentOrigin.x << " " << child.currentOrigin.y;
    EXPECT_NEAR(child.currentAngles.y, 100, 1e-3f);
    EXPECT_EQ(child.s.lerp.pos.trType, TR_INTERPOLATE);
    EXPECT_EQ(child.s.lerp.apos.trType, TR_INTERPOLATE);
    // The network state has to carry the same position as currentOrigin, or clients would draw the
    // entity somewhere else than the server has it.
    EXPECT_TRUE(Near(Vec3{child.s.lerp.pos.trBase[0], child.s.lerp.pos.trBase[1], child.s.lerp.pos.trBase[2]},
                     child.currentOrigin));
    EXPECT_EQ(child.linked, 1);

    // The parent turns a quarter and moves; the child follows next frame.
    parent.currentOrigin = {0, 50, 5};
    parent.currentAngles = {0, 90, 0};
    G_StartSkeletonFrame();
    G_UpdateTagLinkedEntity(&child);
    // The place in the model, (0, 12, 21), turned by 90 degrees is (-12, 0, 21), and the parent's
    // (0, 50, 5) is added to it. The yaw is 90 + 90 + 10, compared in the 0 to 360 range.
    EXPECT_TRUE(Near(child.currentOrigin, {-12, 50, 26})) << child.currentOrigin.x << " " << child.currentOrigin.y;
    EXPECT_NEAR(AngleNormalize360(child.currentAngles.y), 190, 1e-3f);

    // Taken before the unlink and compared without tolerance afterwards: unlinking has to leave
    // the placement exactly as the last update made it.
    const Vec3 origin = child.currentOrigin, angles = child.currentAngles;
    G_EntUnlink(&child);
    EXPECT_EQ(child.tagInfo, nullptr);
    EXPECT_TRUE(Vec3Compare(child.currentOrigin, origin));
    EXPECT_TRUE(Vec3Compare(child.currentAngles, angles));
    // No tag drives the entity any more, so its trajectories stop interpolating and rest on the
    // present origin and angles.
    EXPECT_EQ(child.s.lerp.pos.trType, TR_STATIONARY);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(child.s.lerp.pos.trBase[i], origin[i]);
        EXPECT_EQ(child.s.lerp.apos.trBase[i], angles[i]);
    }
}

TEST_F(TagLinkUpdateTest, TheOffsetOfThePresentPlacementPutsTheEntityBack)
{
    GameEntity &parent = Modelled(PARENT, "turret", {30, -20, 4}, {0, 35, 0});
    GameEntity &child = Ent(CHILD);
    for (const bool onlyRotation : {false, true})
    {
        // The origin and angles are unrelated to the tag, so a wrong inverse of the tag matrix
        // can't pass by chance.
        const Vec3 origin = {7.5f, 3.25f, 60}, angles = {20, 250, -15};
        child.currentOrigin = origin;
        child.currentAngles = angles;
        ASSERT_EQ(G_EntLinkTo(&child, &parent, Tag("tag_barrel")), 1);
        // A marker value. The rotation-only call must leave it alone, while the full call must
        // replace it with the offset worked out from the child's place.
        child.tagInfo->origin = {1, 1, 1};
        G_CalcTagLinkOffset(&child, onlyRotation);
        EXPECT_EQ(onlyRotation, Vec3Compare(child.tagInfo->origin, Vec3{1, 1, 1}));
        G_UpdateTagLinkedEntity(&child);
        // Compared as axes because one rotation can be written with different angles, such as a
        // yaw of 250 or -110.
        Axis3 want, got;
        AnglesToAxis(angles, want);
        AnglesToAxis(child.currentAngles, got);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(Near(got[i], want[i])) << onlyRotation << " row " << i;
        // After the rotation-only call the entity is placed by the marker offset, so it isn't
        // expected back at its old origin.
        if (!onlyRotation)
        {
            EXPECT_TRUE(Near(child.currentOrigin, origin)) << child.currentOrigin.x << " " << child.currentOrigin.z;
        }
        G_EntUnlink(&child);
    }
}

// The offset kept from the last call is worked out again when anything it
// comes from changes: checked against an entity outside the pool, which
// keeps nothing.
TEST_F(TagLinkUpdateTest, AKeptLinkOffsetIsWorkedOutAgainWhenWhatItComesFromChanges)
{
    GameEntity &parent = Modelled(PARENT, "turret", {30, -20, 4}, {0, 35, 0});
    GameEntity &child = Ent(CHILD);
    GameEntity fresh = {};
    BoneMatrix unused = {};
    // The barrel's pose this skeleton frame (posed by the first offset); at the origin no bone counts.
    auto bone = [&](ScrStringId tag) -> BoneMatrix & {
        // Refers to the matrix in the parent's skeleton itself, so a case that writes to it
        // changes what the next offset is worked out from. Index 2 is the barrel, as the first
        // test checks.
        return tag ? Com_GetServerDObj(PARENT)->skel.mat[2] : unused;
    };
    const struct
    {
        const char *what;
        // The cases are run in order and not undone in between, so each starts from the changes
        // before it. The first changes nothing and so gives the kept offset a chance to be used as
        // it is.
        void (*change)(GameEntity &parent, GameEntity &child, BoneMatrix &bone);
    } cases[] = {
        {"nothing", [](GameEntity &, GameEntity &, BoneMatrix &) {}},
        {"parent angles", [](GameEntity &p, GameEntity &, BoneMatrix &) { p.currentAngles = {10, 80, 5}; }},
        {"parent origin", [](GameEntity &p, GameEntity &, BoneMatrix &) { p.currentOrigin = {-7, 3, 9}; }},
        {"child angles", [](GameEntity &, GameEntity &c, BoneMatrix &) { c.currentAngles = {-15, 120, 30}; }},
        {"child origin", [](GameEntity &, GameEntity &c, BoneMatrix &) { c.currentOrigin = {11, 12, 13}; }},
        {"tag pose", [](GameEntity &, GameEntity &, BoneMatrix &b) { b.quat = {0.0f, 0.0f, 0.38268343f, 0.9238795f}; }},
        {"tag moved", [](GameEntity &, GameEntity &, BoneMatrix &b) { b.trans = {5, 6, 7}; }},
    };
    // With tag 0 the bone cases write to the unused matrix, and the offset has to come out the
    // same as before them.
    for (const ScrStringId tag : {Tag("tag_barrel"), ScrStringId(0)})
    {
        for (const bool onlyRotation : {false, true})
        {
            ASSERT_EQ(G_EntLinkTo(&child, &parent, tag), 1);
            ASSERT_EQ(G_EntLinkTo(&fresh, &parent, tag), 1);
            child.currentOrigin = {7.5f, 3.25f, 60};
            child.currentAngles = {20, 250, -15};
            // Fills in the kept offset before any case runs; without it the first case would have
            // nothing to reuse.
            G_CalcTagLinkOffset(&child, onlyRotation);
            for (const auto &c : cases)
            {
                c.change(parent, child, bone(tag));
                // The comparison entity gets the same placement and the same link origin. The
                // latter matters in the rotation-only runs, where the call leaves the link origin
                // as it finds it.
                fresh.currentOrigin = child.currentOrigin;
                fresh.currentAngles = child.currentAngles;
                fresh.tagInfo->origin = child.tagInfo->origin;
                G_CalcTagLinkOffset(&child, onlyRotation);
                G_CalcTagLinkOffset(&fresh, onlyRotation);
                // Compared byte by byte: a kept offset must be the very result a new calculation
                // gives, not merely one close to it.
                EXPECT_EQ(0, memcmp(&child.tagInfo->axis, &fresh.tagInfo->axis, sizeof(Axis3)))
                    << c.what << " tag " << tag << " rotation " << onlyRotation;
                EXPECT_TRUE(Vec3Compare(child.tagInfo->origin, fresh.tagInfo->origin))
                    << c.what << " tag " << tag << " rotation " << onlyRotation;
            }
            G_EntUnlink(&fresh);
            G_EntUnlink(&child);
            // The parent is put back for the next combination, and the new skeleton frame has the
            // model posed again after its bone was written to directly.
            parent.currentOrigin = {30, -20, 4};
            parent.currentAngles = {0, 35, 0};
            G_StartSkeletonFrame();
        }
    }
}

TEST_F(TagLinkUpdateTest, PlacementModesTakeOriginAnglesOrTheYawAlone)
{
    GameEntity &parent = Modelled(PARENT, "crate", {0, 0, 0}, {0, 0, 0});
    GameEntity &child = Ent(CHILD);
    const struct
    {
        int mode;
        // The angles expected after placement. The link gives (30, 200, 10) and the child starts
        // with (5, 7, 6), so every component shows its source: mode 0 takes the link's three, mode
        // 1 its yaw, mode 2 none.
        Vec3 angles;
    } cases[] = {{0, {30, 200, 10}}, {1, {5, 200, 6}}, {2, {5, 7, 6}}};
    for (const auto &c : cases)
    {
        ASSERT_EQ(G_EntLinkToWithOffset(&child, &parent, Tag("tag_lid"), {3, 0, 0}, {30, 200, 10}), 1);
        child.currentOrigin = {0, 0, 0};
        child.currentAngles = {5, 7, 6};
        G_PlaceLinkedEntity(&child, c.mode);
        // The origin comes from the link in every mode: the lid is 10 up in an unturned parent at
        // the origin, and the offset adds 3 along x.
        EXPECT_TRUE(Near(child.currentOrigin, {3, 0, 10})) << c.mode;
        Axis3 want, got;
        AnglesToAxis(c.angles, want);
        AnglesToAxis(child.currentAngles, got);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(Near(got[i], want[i])) << "mode " << c.mode << " row " << i;
        // The axes would match for a yaw of -160 as well, so the number itself is checked here.
        if (c.mode == 1)
        {
            EXPECT_NEAR(child.currentAngles.y, 200, 1e-3f);   // brought into [0, 360)
        }
        G_EntUnlink(&child);
    }
}

TEST_F(TagLinkUpdateTest, AnOpenSlideTakesOneTraceAndFiveBlockedOnesStopIt)
{
    LoadBrushes({Solid(-1024, -1024, -16, 1024, 1024, 0)});
    Vec3 origin = {0, 0, 100}, velocity = {10, 20, 5};
    EXPECT_FALSE(Slide(&origin, &velocity));
    EXPECT_EQ(g_traces, 1);
    EXPECT_TRUE(Near(origin, {10, 20, 105}));
    EXPECT_TRUE(Near(velocity, {10, 20, 5}));

    // Every trace blocked half way on the same floor: nudged off it four
    // times, stopped at the fifth.
    g_frameHooks.trace = FakeTrace;
    CM_ClearTraceResult(&g_fakeTrace);
    g_fakeTrace.fraction = 0.5f;
    g_fakeTrace.normal = {0, 0, 1};
    // Far more than the move will ever ask for, so it is the move's own limit that ends it and not
    // the fake running out of hits.
    g_fakeBlockedTraces = 100;
    g_traces = 0;
    origin = {0, 0, 100};
    velocity = {16, 0, -4};
    EXPECT_TRUE(Slide(&origin, &velocity));
    EXPECT_EQ(g_traces, 5);
    EXPECT_TRUE(Near(velocity, {0, 0, 0}));

    // Clipped once with the overbounce (4 * 1.001 back), nudged off the same
    // plane the second time, then free.
    g_fakeBlockedTraces = 2;
    g_traces = 0;
    origin = {0, 0, 100};
    velocity = {16, 0, -4};
    EXPECT_TRUE(Slide(&origin, &velocity));
    EXPECT_EQ(g_traces, 3);
    EXPECT_NEAR(velocity.x, 16, 1e-4f);
    // Clipping turns -4 into -4 + 4 * 1.001 = 0.004, and the nudge along the plane's normal (0, 0,
    // 1) adds 1. The run after this has a single hit and therefore keeps 0.004.
    EXPECT_NEAR(velocity.z, 1.004f, 1e-4f);
    g_fakeBlockedTraces = 1;
    g_traces = 0;
    velocity = {16, 0, -4};
    EXPECT_TRUE(Slide(&origin, &velocity));
    EXPECT_NEAR(velocity.z, 0.004f, 1e-4f);

    // A start in solid drops the vertical speed and goes nowhere.
    g_fakeTrace.startsolid = 1;
    g_fakeTrace.fraction = 0;
    g_fakeBlockedTraces = 100;
    g_traces = 0;
    origin = {0, 0, 100};
    velocity = {16, 3, -4};
    EXPECT_TRUE(Slide(&origin, &velocity));
    EXPECT_EQ(g_traces, 1);
    EXPECT_TRUE(Near(velocity, {16, 3, 0}));
    EXPECT_TRUE(Near(origin, {0, 0, 100}));
}

TEST_F(TagLinkUpdateTest, TwoPlanesLeaveTheirCreaseAndAThirdStops)
{
    LoadBrushes(Groove());
    // Into the groove: the box (rounded below, as traces are capsules) ends
    // between both walls, moving along it.
    Vec3 origin = {0, 0, 40}, velocity = {0, 30, -100};
    EXPECT_TRUE(Slide(&origin, &velocity));
    EXPECT_NEAR(velocity.x, 0, 0.05f);
    EXPECT_NEAR(velocity.z, 0, 0.05f);
    EXPECT_NEAR(velocity.y, 30, 0.5f);
    EXPECT_NEAR(origin.x, 0, 0.1f);
    // The lower sphere's centre is 4 above the origin. At x 0 its distance to either wall is half
    // its height, so it touches both with the centre at z 8, which puts the origin at z 4.
    EXPECT_NEAR(origin.z, 4.0f, 0.3f);   // the bottom sphere of radius 4 touches both walls
    // Falling from 40 to 4 takes about 0.36 of the move, which by itself carries the box about
    // 10.8 along y; the slide along the crease then adds to that.
    EXPECT_GT(origin.y, 10);

    // An end wall across the groove is the third plane.
    std::vector<mapw::BrushDesc> closed = Groove();
    closed.push_back(Solid(-200, 20, -200, 200, 100, 200));
    LoadBrushes(closed);
    origin = {0, 0, 40};
    velocity = {0, 60, -100};
    g_traces = 0;
    EXPECT_TRUE(Slide(&origin, &velocity));
    EXPECT_TRUE(Near(velocity, {0, 0, 0}, 0.05f)) << velocity.x << " " << velocity.y << " " << velocity.z;
    // The end wall's face is at y 20 and the box reaches 4 ahead of its origin.
    EXPECT_LE(origin.y, 16.0f);

    // One groove wall, the end wall, the other groove wall: the crease of
    // the groove runs into the end wall, and the move stops there at once.
    g_frameHooks.trace = FakeTrace;
    CM_ClearTraceResult(&g_fakeTrace);
    g_fakeTrace.fraction = 0.5f;
    g_fakeBlockedTraces = 3;
    // The end wall comes second, so the third hit is the first at which both groove walls are
    // known. Their crease runs along y, straight at the end wall.
    g_fakeNormals = {{0.8660254f, 0, 0.5f}, {0, -1, 0}, {-0.8660254f, 0, 0.5f}};
    g_traces = 0;
    velocity = {0, 30, -100};
    EXPECT_TRUE(Slide(&origin, &velocity));
    EXPECT_EQ(g_traces, 3);
    EXPECT_TRUE(Near(velocity, {0, 0, 0}));
}

TEST_F(TagLinkUpdateTest, TheStepMoveClimbsEighteenUnitsAtMost)
{
    const struct
    {
        float stepHeight;
        // The step's face is at x 20. A climbed step lets the box finish its 40 units on top,
        // while one of 24 stops it at x 16, still at floor height.
        Vec3 end;
    } cases[] = {{16, {40, 0, 16}}, {18, {40, 0, 18}}, {24, {16, 0, 0.125f}}};
    for (const auto &c : cases)
    {
        LoadBrushes({Solid(-1024, -1024, -16, 1024, 1024, 0), Solid(20, -100, 0, 200, 100, c.stepHeight)});
        Vec3 origin = {0, 0, 0.125f}, velocity = {40, 0, 0};
        StepSlide(&origin, &velocity);
        EXPECT_TRUE(Near(origin, c.end, 0.2f)) << c.stepHeight << ": " << origin.x << " " << origin.z;
    }
}

TEST_F(TagLinkUpdateTest, TheStepMoveNeedsWalkableGroundBelowTheStart)
{
    // A wall 60 high ahead of a box floating at 50; below the box nothing
    // within 18 units, a slope too steep to stand on, or a walkable one.
    const struct
    {
        // Without ground the two slope numbers aren't used. A normal z of 0.5 is a 60-degree
        // slope, and 0.866 is one of 30 degrees.
        bool ground;
        float nx, nz;
        bool climbs;
    } cases[] = {{false, 0, 0, false}, {true, 0.8660254f, 0.5f, false}, {true, 0.5f, 0.8660254f, true}};
    for (const auto &c : cases)
    {
        std::vector<mapw::BrushDesc> brushes = {Solid(20, -100, -100, 200, 100, 60)};
        // The distance 40 * nz makes either slope pass through z 40 at x 0, which is 10 below the
        // box and so within the 18 units searched. Steepness is then what tells the two cases
        // apart.
        if (c.ground)
            brushes.push_back(Solid(-100, -100, -100, 20, 100, 100, {Slope(c.nx, c.nz, 40 * c.nz)}));
        LoadBrushes(brushes);
        Vec3 origin = {0, 0, 50}, velocity = {40, 0, 0};
        StepSlide(&origin, &velocity);
        // The wall's top is 10 above the start, low enough to step on, so whether the box climbs
        // is decided by the ground below it.
        if (c.climbs)
            EXPECT_TRUE(Near(origin, {40, 0, 60}, 0.2f)) << c.nz << ": " << origin.x << " " << origin.z;
        else
            EXPECT_TRUE(Near(origin, {16, 0, 50}, 0.2f)) << c.nz << ": " << origin.x << " " << origin.z;
    }
}

class LinkedPlayerTest : public TagLinkUpdateTest
{
protected:
    void SetUp() override
    {
        TagLinkUpdateTest::SetUp();
        LoadBrushes({Solid(-1024, -1024, -16, 1024, 1024, 0)});
        player.inUse = 1;
        player.client = &g_clients[PLAYER];
        player.mins = kMins;
        player.maxs = kMaxs;
        player.clipmask = MASK_SOLID;
        ps().pm_type = PM_NORMAL;
    }
    PlayerState &ps() { return g_clients[PLAYER].ps; }
    Vec3 View() { return {ps().viewangles[0], ps().viewangles[1], ps().viewangles[2]}; }
    // Bound while the fixture is being constructed, before SetUp runs. Its fields are filled in
    // SetUp, after the base class has done its own set-up.
    GameEntity &player = Ent(PLAYER);
};

TEST_F(LinkedPlayerTest, ALockedViewFollowsTheTagAndThePlayerIsMovedToIt)
{
    GameEntity &parent = Modelled(PARENT, "turret", {0, 0, 100}, {0, 30, 0});
    ASSERT_EQ(G_EntLinkTo(&player, &parent, Tag("tag_pivot")), 1);
    player.tagInfo->origin = {0, 0, 0};
    // Starts well away from the pivot, so the 120 expected below (the parent's 100 plus the
    // pivot's 20) shows that the player was really moved.
    ps().origin[2] = 200;
    G_UpdateTagLinkedPlayer(&player);   // a free view first
    // In spite of its name, this is the flag under which the view is held to the tag; with it
    // cleared, further down, the view is free.
    ps().pm_flags |= PMF_LINKED_FREE_LOOK;
    G_UpdateTagLinkedPlayer(&player);
    // The pivot's forward turned a quarter more than the parent.
    EXPECT_NEAR(AngleNormalize360(ps().viewangles[1]), 120, 0.01f);
    EXPECT_NEAR(ps().viewangles[0], 0, 0.01f);
    EXPECT_NEAR(ps().origin[2], 120, 0.01f);

    parent.currentAngles = {10, 60, 0};
    G_StartSkeletonFrame();
    G_UpdateTagLinkedPlayer(&player);
    Axis3 view;
    AnglesToAxis(View(), view);
    Matrix43 tagMat;
    G_GetTagLinkMatrix(&player, &tagMat);
    // The parent is now pitched as well as turned, so the view is compared with the tag's axes one
    // by one instead of by yaw alone.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Near(view[i], tagMat.row[i], 1e-3f)) << "row " << i;

    // Set free, the view turns from where the locked view left it.
    ps().pm_flags &= ~PMF_LINKED_FREE_LOOK;
    // The parent doesn't move between this and the next update, so the freed view must not turn. A
    // tag rotation remembered from before the lock would make it jump here.
    const float yaw = ps().viewangles[1];
    G_StartSkeletonFrame();
    G_UpdateTagLinkedPlayer(&player);
    EXPECT_NEAR(AngleDelta(ps().viewangles[1], yaw), 0, 0.01f);
}

TEST_F(LinkedPlayerTest, AFreeViewTurnsWithTheTag)
{
    GameEntity &parent = Modelled(PARENT, "crate", {0, 0, 100}, {0, 40, 0});
    g_clients[PLAYER].linkArcs[0] = -30;
    g_clients[PLAYER].linkArcs[1] = 30;
    g_clients[PLAYER].linkArcs[2] = -60;
    g_clients[PLAYER].linkArcs[3] = 20;
    ASSERT_EQ(G_EntLinkTo(&player, &parent, Tag("tag_lid")), 1);
    const float start[3] = {12, 70, 0};
    G_SetClientViewAngles(&player, start);
    ps().origin[2] = 1;
    G_UpdateTagLinkedPlayer(&player);   // the first frame only learns the tag's rotation
    EXPECT_NEAR(ps().viewangles[1], 70, 0.01f);
    EXPECT_EQ(g_clients[PLAYER].linkTagRotationValid, 1);
    // The yaw arcs run from -60 to 20: half of that span is 40, and its middle is 20 - 40 = -20
    // from the tag's yaw. The base below adds the tag's 40.
    EXPECT_FLOAT_EQ(ps().viewAngleClampRange[1], 40);
    EXPECT_NEAR(ps().viewAngleClampBase[1], 20, 0.01f);   // 40 + 20 - 40

    parent.currentAngles = {0, 65, 0};
    G_StartSkeletonFrame();
    G_UpdateTagLinkedPlayer(&player);
    EXPECT_NEAR(ps().viewangles[0], 12, 0.01f);
    // The tag went from yaw 40 to 65, so the view gets the same 25 degrees on top of its 70. The
    // base of the clamp moves along with it, to 65 - 20 = 45.
    EXPECT_NEAR(AngleNormalize360(ps().viewangles[1]), 95, 0.01f);
    EXPECT_NEAR(ps().viewAngleClampBase[1], 45, 0.01f);
    EXPECT_FLOAT_EQ(ps().viewAngleClampRange[0], 30);
    EXPECT_NEAR(ps().origin[2], 110, 0.01f);

    // The link asks for a level view: the tag's roll stays out of it.
    g_clients[PLAYER].linkLevelView = 1;
    parent.currentAngles = {0, 65, 20};
    G_StartSkeletonFrame();
    G_UpdateTagLinkedPlayer(&player);
    EXPECT_NEAR(ps().viewangles[2], 0, 0.01f);
    g_clients[PLAYER].linkLevelView = 0;
    // The view turns by the change in the tag since the last update, so the roll has to change
    // again, from 20 to 40, before any of it can show.
    parent.currentAngles = {0, 65, 40};
    G_StartSkeletonFrame();
    G_UpdateTagLinkedPlayer(&player);
    EXPECT_GT(fabsf(AngleNormalize180(ps().viewangles[2])), 5);
}
}   // namespace
