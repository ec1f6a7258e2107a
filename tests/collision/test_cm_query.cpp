// Point, sight and ray queries: blocker numbers and hints, the first surface
// of a kind, rays and radius-5 spheres through a caller's list, and the
// leaves a sphere crosses.
#include "tests/collision/cm_trace_worlds.h"

using namespace cmtest;

namespace
{
// Checks the collision queries that answer with less than a full trace, or that take their
// geometry from a caller instead of the world's tree. The tests share one world, loaded by the
// fixture before each of them: the common room plus one terrain patch, so that brushes and
// triangles can be told apart by number, surface flags and facing. Expected values come from the
// distances in that layout. Sight queries number a brush from 1, keeping 0 for a clear line, while
// the ray query reports a brush by its plain index.
const int SOLID = 1;
const Vec3 kPoint = {0, 0, 0};

// The room with a ground patch at height 20 over x 600..700, y 0..100,
// away from the floor.
mw::WorldLayout QueryLayout()
{
    mw::WorldLayout layout = RoomLayout();
    layout.materials.push_back({"ground", 0x100, 1});
    // The patch names its material by index, which is the last one because the ground was pushed
    // just before.
    layout.patches.push_back(FlatPatch(600, 0, 20, (uint16_t)(layout.materials.size() - 1)));
    return layout;
}

class QueryTest : public TraceTest
{
protected:
    void SetUp() override
    {
        TraceTest::SetUp();
        Load(QueryLayout());
    }
    // The patch's tree, as a caller's list holds it: the leaf tree.
    const CollisionAabbTree *PatchTree() const { return &cm_clipMap.aabbTrees[1]; }
};

TEST_F(QueryTest, SightAnswersAndHints)
{
    // A sight trace answers with the brush index plus 1, hence the added 1 on both names.
    const int block = BRUSH_BLOCK + 1, ramp = BRUSH_RAMP + 1, numBrushes = cm_clipMap.numBrushes;
    // The line crosses the ramp and the block.
    const Vec3 a = {-250, 0, 50}, b = {250, 0, 50};
    int walked = CM_BoxSightTrace(0, a, b, kPoint, kPoint, 0, SOLID);
    // Either brush is a right answer, since the order of the walk decides which is met first; the
    // hint checks below are built from the one it gave.
    ASSERT_TRUE(walked == block || walked == ramp) << walked;
    int other = walked == block ? ramp : block;
    EXPECT_EQ(CM_BoxSightTrace(other, a, b, kPoint, kPoint, 0, SOLID), other);   // taken without the walk
    // None of these hints names a brush that blocks this line: no hint, two brushes that do not
    // stop it, a number past the brushes and a negative one. The answer must then be the same as
    // that of the unhinted walk.
    for (int hint : {0, BRUSH_FLOOR + 1, BRUSH_WATER + 1, numBrushes + 1, -1})
        EXPECT_EQ(CM_BoxSightTrace(hint, a, b, kPoint, kPoint, 0, SOLID), walked) << hint;

    EXPECT_EQ(CM_BoxSightTrace(0, V(130, 0, 32), V(130, 0, 300), kPoint, kPoint, 0, SOLID), block);   // from inside
    EXPECT_EQ(CM_BoxSightTrace(0, V(0, 0, 200), V(50, 50, 200), kPoint, kPoint, 0, SOLID), 0);
    // A box clears the block's top only above its reach.
    const Vec3 mins = {-8, -8, -8}, maxs = {8, 8, 8};
    // The box reaches 8 below its centre, so at 71 its underside is at 63 and meets the block,
    // while at 72.5 it is at 64.5 and passes over.
    EXPECT_EQ(CM_BoxSightTrace(0, V(50, 0, 71), V(250, 0, 71), mins, maxs, 0, SOLID), block);
    EXPECT_EQ(CM_BoxSightTrace(0, V(50, 0, 72.5f), V(250, 0, 72.5f), mins, maxs, 0, SOLID), 0);
    // Terrain alone blocks with a number past the brushes.
    int terrain = CM_BoxSightTrace(0, V(650, 50, 50), V(650, 50, 10), kPoint, kPoint, 0, SOLID);
    EXPECT_EQ(terrain, numBrushes + 1 + 0);
    EXPECT_EQ(CM_PointSightTrace(0, V(650, 50, 50), V(650, 50, 10), SOLID, nullptr, 0), terrain);
    // An inline model, placed and turned.
    EXPECT_EQ(CM_TransformedBoxSightTrace(V(500, -100, 50), V(500, 100, 50), kPoint, kPoint, 1, SOLID,
                                          V(500, 0, 0), V(0, 90, 0)),
              numBrushes);   // the door is the last brush
    // A caller's list: the first blocker in list order answers.
    TraceGeometryEntry list[2];
    list[0].isBrush = 0;
    list[0].tree = PatchTree();
    list[1].isBrush = 1;
    list[1].brush = &cm_clipMap.brushes[BRUSH_BLOCK];
    // The patch comes first in the list but lies far from this line, so the entry after it
    // answers.
    EXPECT_EQ(CM_PointSightTrace(0, V(50, 0, 32), V(250, 0, 32), SOLID, list, 2), block);
    EXPECT_EQ(CM_PointSightTrace(0, V(650, 50, 50), V(650, 50, 10), SOLID, list, 2), numBrushes + 1);
    // The line ends at z 30, 10 short of the patch, and neither entry blocks it.
    EXPECT_EQ(CM_PointSightTrace(0, V(650, 50, 50), V(650, 50, 30), SOLID, list, 2), 0);
}

TEST_F(QueryTest, PointTraceForSurface)
{
    Vec3 point = {0, 0, 0};
    float fraction = -1;
    EXPECT_TRUE(CM_PointTraceForSurface(V(0, 0, 10), V(0, 0, -10), SOLID, 0x10, &point, &fraction));
    // The ray starts 10 above the floor and stops 0.125 short of it, so it covers 9.875 of its 20
    // units and ends at z 0.125.
    EXPECT_NEAR(fraction, 9.875f / 20, 1e-6f);
    EXPECT_NEAR(point.z, 0.125f, 1e-5f);
    fraction = -1;
    // The ray hits the same floor, but the floor lacks the flag asked for, so the answer is false.
    EXPECT_FALSE(CM_PointTraceForSurface(V(0, 0, 10), V(0, 0, -10), SOLID, 0x20, &point, &fraction));
    EXPECT_NEAR(fraction, 9.875f / 20, 1e-6f);   // reported all the same
    EXPECT_FALSE(CM_PointTraceForSurface(V(0, 0, 100), V(0, 0, 50), SOLID, 0x10, &point, &fraction));
    EXPECT_EQ(fraction, 1.0f);
    // The fraction may be left out with a null pointer. On terrain the point lies on the surface
    // itself at z 20, without the 0.125 gap kept before a brush.
    EXPECT_TRUE(CM_PointTraceForSurface(V(650, 50, 50), V(650, 50, 10), SOLID, 0x100, &point, nullptr));
    EXPECT_NEAR(point.z, 20.0f, 1e-4f);
}

TEST_F(QueryTest, RaysThroughAList)
{
    TraceGeometryEntry list[2];
    list[0].isBrush = 1;
    list[0].brush = &cm_clipMap.brushes[BRUSH_BLOCK];
    list[1].isBrush = 0;
    list[1].tree = PatchTree();
    // Starts at a value that is no right answer here, so the -1 expected after a miss must have
    // been written by the call.
    int index = 7;
    TraceResult r = Fresh();
    CM_RayTraceBrushList(&r, V(0, 200, 32), V(200, 200, 32), list, 2, &index);
    EXPECT_EQ(r.fraction, 1.0f);
    EXPECT_EQ(r.hitType, 0);
    EXPECT_EQ(r.hitId, 0);
    EXPECT_EQ(index, -1);

    r = Fresh();
    CM_RayTraceBrushList(&r, V(50, 0, 32), V(250, 0, 32), list, 2, &index);
    // The block's face is at x 100, 50 from the start: 49.875 / 200 = 0.249375.
    EXPECT_NEAR(r.fraction, (50 - 0.125f) / 200, 1e-6f);
    EXPECT_EQ(index, BRUSH_BLOCK);
    EXPECT_EQ(r.hitType, CM_TRACE_HIT_ENTITY);
    EXPECT_EQ(r.hitId, CM_ENTITYNUM_WORLD);
    EXPECT_EQ(r.normal.x, -1.0f);
    EXPECT_EQ(r.surfaceFlags, 0x10);

    r = Fresh();
    CM_RayTraceBrushList(&r, V(620, 30, 30), V(620, 30, 10), list, 2, &index);
    EXPECT_NEAR(r.fraction, 0.5f, 1e-6f);
    // Triangles are numbered on from the brushes, counting from 0, so numBrushes + 1 is triangle
    // 1.
    EXPECT_EQ(index, cm_clipMap.numBrushes + 1);   // the second triangle of the patch
    EXPECT_NEAR(r.normal.z, 1.0f, 1e-6f);
    EXPECT_EQ(r.surfaceFlags, 0x100);
    // From below, the triangles face away.
    r = Fresh();
    CM_RayTraceBrushList(&r, V(620, 30, 10), V(620, 30, 30), list, 2, &index);
    EXPECT_EQ(index, -1);

    EXPECT_TRUE(CM_SegmentHitsGeometryList(V(50, 0, 32), V(250, 0, 32), list, 2));
    EXPECT_TRUE(CM_SegmentHitsGeometryList(V(620, 30, 10), V(620, 30, 30), list, 2));   // two-sided
    // The segment ends at z 21, 1 above the patch.
    EXPECT_FALSE(CM_SegmentHitsGeometryList(V(620, 30, 30), V(620, 30, 21), list, 2));
    EXPECT_FALSE(CM_SegmentHitsGeometryList(V(0, 200, 32), V(200, 200, 32), list, 2));
}

TEST_F(QueryTest, SphereSweeps)
{
    const CollisionBrush *block = &cm_clipMap.brushes[BRUSH_BLOCK];
    Vec3 normal = {9, 9, 9};
    int flags = 0;
    // The fraction works both ways: on entry it is the furthest contact still of interest, on a
    // contact it becomes the place of that contact. It must therefore be set again before each
    // sweep.
    float f = 1.0f;
    // The sweeps take a start and a delta, not an end point. This one starts inside the block,
    // which gives fraction 0 and a zero normal in place of the 9s.
    EXPECT_TRUE(CM_SweepSphereThroughBrush(V(130, 0, 32), V(0, 0, 100), &f, 5.0f, block, &normal, &flags));
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(normal.x, 0.0f);
    EXPECT_EQ(normal.y, 0.0f);
    EXPECT_EQ(normal.z, 0.0f);
    f = 1.0f;
    EXPECT_TRUE(CM_SweepSphereThroughBrush(V(50, 0, 32), V(100, 0, 0), &f, 5.0f, block, &normal, &flags));
    // The sphere's surface arrives 5 before its centre: 50 - 5 - 0.125 = 44.875 of 100 units.
    EXPECT_NEAR(f, (50 - 5 - 0.125f) / 100, 1e-6f);
    EXPECT_EQ(normal.x, -1.0f);
    EXPECT_EQ(flags, 0x10);
    // Contact would come at 0.44875, beyond this limit, so the sweep reports none and leaves the
    // limit as it was.
    f = 0.2f;   // the limit on entry
    EXPECT_FALSE(CM_SweepSphereThroughBrush(V(50, 0, 32), V(100, 0, 0), &f, 5.0f, block, &normal, &flags));
    EXPECT_EQ(f, 0.2f);

    struct Case
    {
        const char *name;
        Vec3 start, delta;
        bool contact;
        float fraction;
    };
    // The patch is at z 20 with an edge at x 700, and the radius is 5. Straight down from z 30,
    // contact comes with the centre at 25, so 5 / 10 = 0.5. At x 703 the centre is 3 past the edge
    // and touches it when 4 above, since 3, 4 and 5 make a right triangle: at z 24, after 6 of 20
    // units, 0.3. At x 710 the edge is 10 away, out of reach.
    const Case cases[] = {
        {"10 in front, inside the outline, straight at it", V(650, 50, 30), V(0, 0, -10), true, 0.5f},
        {"3 in front already reaches it", V(650, 50, 23), V(0, 0, -10), true, 0.0f},
        {"10 behind never touches", V(650, 50, 10), V(0, 0, -10), false, 1.0f},
        {"moving away from the front", V(650, 50, 30), V(0, 0, 10), false, 1.0f},
        {"past the outline, meeting the edge", V(703, 50, 30), V(0, 0, -20), true, 0.3f},
        {"too far past the outline", V(710, 50, 30), V(0, 0, -20), false, 1.0f},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        f = 1.0f;
        normal = V(0, 0, 0);
        flags = 0;
        EXPECT_EQ(CM_SweepSphereThroughPartition(c.start, c.delta, &f, PatchTree(), &normal, &flags), c.contact);
        EXPECT_NEAR(f, c.fraction, 1e-5f);
        if (c.contact)
        {
            EXPECT_EQ(flags, 0x100);
            // The edge contact too reports the triangle's own normal, not the direction from the
            // edge to the centre.
            EXPECT_NEAR(normal.z, 1.0f, 1e-6f);
        }
    }
}

TEST_F(QueryTest, LeavesAlongASphere)
{
    int leaves[64];
    // The list starts with a count of 0, room for 64 entries and the array to fill.
    SphereLeafList list = {0, 64, leaves};
    const Vec3 a = {-300, 0, 32}, b = {300, 0, 32};
    CM_SphereTraceLeafnums(a, b, 8.0f, 0, &list);
    ASSERT_GT(list.count, 1);
    auto has = [&](int leaf) {
        for (int i = 0; i < list.count; ++i)
            if (leaves[i] == leaf)
                return true;
        return false;
    };
    EXPECT_TRUE(has(CM_PointLeafnum(a)));
    EXPECT_TRUE(has(CM_PointLeafnum(b)));
    EXPECT_TRUE(has(CM_PointLeafnum(V(0, 7.5f, 32))));   // within the radius of the path
    int full = list.count;
    // With room for one leaf the count must stop at 1, although the same path crosses more.
    SphereLeafList one = {0, 1, leaves};
    CM_SphereTraceLeafnums(a, b, 8.0f, 0, &one);
    EXPECT_EQ(one.count, 1);
    EXPECT_LT(one.count, full);
}
} // namespace
