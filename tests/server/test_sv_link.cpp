// Linking game entities into the server world: the packed solid size, the
// snapped angles, the absolute bounds by kind of entity, the visibility
// clusters (with a box over more leaves than the first list holds), and
// when an entity ends up linked but out of the sectors.
#include "tests/collision/cm_world_support.h"

#include <math.h>
#include <string.h>

#include <utility>
#include <vector>

#include "tests/support/test_random.h"

using namespace cmtest;

namespace
{
class ServerLinkTest : public WorldTest
{
protected:
    GameEntity &Ent(int n, Vec3 mins, Vec3 maxs, Vec3 origin = {0, 0, 0}, int contents = 1)
    {
        GameEntity &e = entities[n];
        e.mins = mins;
        e.maxs = maxs;
        e.currentOrigin = origin;
        e.contents = contents;
        return e;
    }
};

TEST_F(ServerLinkTest, SolidPacking)
{
    Load(SizedWorld(-1024, -1024, 1024, 1024));
    struct Case
    {
        Vec3 mins, maxs;
        int contents;
        uint8_t bmodel;
        int solid;
    } cases[] = {
        {{-15, -15, 0}, {15, 15, 72}, 1, 0, 15 | 1 << 8 | 104 << 16},
        {{-15, -15, -20}, {15.9f, 15, 10}, 0x2000000, 0, 15 | 21 << 8 | 42 << 16},
        {{-1, -1, 300}, {0.5f, 1, 400}, 0x4000, 0, 1 | 1 << 8 | 255 << 16},      // clamped up to 1 and down to 255
        {{-400, -1, -600}, {400, 1, -40}, 0x8000, 0, 255 | 255 << 8 | 1 << 16},
        {{-15, -15, 0}, {15, 15, 72}, 2, 0, 0},                                  // no packing bit
        {{-15, -15, 0}, {15, 15, 72}, 0, 1, 0xFFFFFF},
    };
    for (const Case &c : cases)
    {
        GameEntity &e = Ent(10, c.mins, c.maxs, {0, 0, 0}, c.contents);
        e.bmodel = c.bmodel;
        e.s.index = 1;
        SV_LinkEntity(&e);
        EXPECT_EQ(e.s.solid, c.solid) << c.contents;
    }
}

TEST_F(ServerLinkTest, SnapAngles)
{
    Vec3 angles = {89.9995f, 89.99f, -179.9996f};
    SV_SnapAngles(angles);
    EXPECT_EQ(angles.x, 90.0f);
    EXPECT_EQ(angles.y, 89.99f);
    EXPECT_EQ(angles.z, -180.0f);
    // The snap takes the library's rounding to the bit: halves, the last
    // float below a half, signed zeros, the end of the fractions, very large
    // angles, infinities and NaN.
    const float cases[] = {0.0f,        -0.0f,      0.49999997f, 0.5f,        -0.5f,       1.5f,
                           -2.5f,       2.4999998f, 1e-9f,       -1e-9f,      -0.0009f,    359.9995f,
                           -359.9995f,  8388607.5f, 8388608.0f,  -8388609.0f, 1e30f,       -1e30f,
                           INFINITY,    -INFINITY,  NAN,         16777215.0f, 4194303.75f, -4194303.5f};
    for (float v : cases)
    {
        float r = roundf(v + 9.3132257e-10f);
        const float expected = (r - v) * (r - v) < 1.0000001e-6f ? r : v;
        Vec3 snapped = {v, -v, v};
        SV_SnapAngles(snapped);
        uint32_t got, want;
        memcpy(&got, &snapped.x, 4);
        memcpy(&want, &expected, 4);
        EXPECT_EQ(got, want) << v;
    }
}

// A link whose box stays where the leaf walk would go the same way takes its
// clusters again without the walk: along a seeded drive over rows of leaves
// split by axial planes and by planes turned off the axes, with the box
// growing and shrinking and corners landing on the planes, every link names
// what a first link of the same box names.
TEST_F(ServerLinkTest, ClustersKeptOverADriveMatchAFreshLink)
{
    for (bool turned : {false, true})
    {
        SCOPED_TRACE(turned ? "turned planes" : "axial planes");
        const int leaves = 24;
        const float step = 16.0f;
        std::vector<int> clusters((size_t)leaves);
        for (int k = 0; k < leaves; ++k)
            clusters[(size_t)k] = k % 7 == 3 ? -1 : k;
        mapwriter::World world = LeafRowWorld(clusters, step);
        if (turned)
        {
            // Splits down the row (the walk passes the ones before it) so
            // nearly the x axis that their normals read 1 there, one leaning
            // off it, one along the negative axis.
            const struct
            {
                int node;
                float normal[3];
            } turns[] = {{6, {1.0f, -2e-4f, 0.0f}},
                         {10, {1.0f, 2e-4f, 0.0f}},
                         {14, {1.0f, -2e-4f, 0.0f}},
                         {18, {0.96f, 0.28f, 0.0f}},
                         {20, {-1.0f, 0.0f, 0.0f}}};
            for (const auto &t : turns)
            {
                mapwriter::PlaneRec &plane = world.planes[world.nodes[(size_t)t.node].plane];
                memcpy(plane.normal, t.normal, sizeof(plane.normal));
                if (t.normal[0] < 0.0f)
                    plane.dist = -plane.dist;
            }
        }
        Load(world);
        testrandom::Random rng(turned ? 91 : 19);
        const Vec3 sizes[] = {{4, 4, 4}, {10, 3, 5}, {0.5f, 0.5f, 0.5f}, {40, 8, 2}};
        Vec3 origin = {100, 40, 0}, half = sizes[0];
        int kept = 0;
        for (int drive = 0; drive < 3000; ++drive)
        {
            const uint32_t pick = rng.Below(16);
            if (pick == 0)
                half = sizes[rng.Below(4)];
            if (pick == 1)
                origin.x = (float)rng.Below((uint32_t)(leaves * step)) - 20.0f;   // a jump
            else
            {
                origin.x += ((float)rng.Below(9) - 4.0f) * 0.5f;   // corners on the planes now and then
                origin.y += ((float)rng.Below(5) - 2.0f) * 0.25f;
            }
            GameEntity &driven = Ent(40, Vec3Scale(half, -1.0f), half, origin);
            driven.sentient = (Sentient *)&driven;
            const int before = Link(40)->numClusters;
            SV_LinkEntity(&driven);
            kept += Link(40)->numClusters == before;
            GameEntity &fresh = Ent(41, driven.mins, driven.maxs, origin);
            fresh.sentient = (Sentient *)&fresh;
            SV_UnlinkEntity(&fresh);
            SV_LinkEntity(&fresh);
            const SvEntity &a = *Link(40), &b = *Link(41);
            ASSERT_EQ(std::vector<int>(a.clusters, a.clusters + a.numClusters),
                      std::vector<int>(b.clusters, b.clusters + b.numClusters))
                << "drive step " << drive << " at " << origin.x << " " << origin.y;
            ASSERT_EQ(a.lastCluster, b.lastCluster) << drive;
            ASSERT_EQ(driven.linked, fresh.linked) << drive;
        }
        EXPECT_GT(kept, 0);
    }
    // A map loaded again (another one at the same place, or none) is walked
    // afresh.
    GameEntity &e = Ent(40, {-4, -4, -4}, {4, 4, 4}, {24, 0, 0});
    e.sentient = (Sentient *)&e;
    for (int cluster : {1, 5})
    {
        Load(LeafRowWorld(cluster == 1 ? std::vector<int>{0, 1, 2} : std::vector<int>{5, 5, 5}, 16.0f));
        SV_LinkEntity(&e);
        ASSERT_EQ(Link(40)->numClusters, 1);
        EXPECT_EQ(Link(40)->clusters[0], cluster);
    }
    // Another map loaded where this one lay: the same tables, another file.
    cm_clipMap.leafs[1].cluster = 9;
    cm_clipMap.checksum ^= 1u;
    SV_LinkEntity(&e);
    EXPECT_EQ(Link(40)->clusters[0], 9);
    cm_clipMap.numNodes = 0;
    SV_LinkEntity(&e);
    EXPECT_EQ(e.linked, 0);
}

TEST_F(ServerLinkTest, AbsoluteBoundsByKind)
{
    Load(SizedWorld(-1024, -1024, 1024, 1024));
    int sentientMark = 0;
    struct Case
    {
        const char *what;
        uint8_t bmodel;
        bool sentient;
        Vec3 angles;
        Vec3 absmin, absmax;
    } cases[] = {
        // Box (-3, -4, 0)..(3, 4, 12) at (100, 200, 300): radius 13 (3-4-12),
        // 2-D radius 5; every result widened by one.
        {"plain entity", 0, false, {0, 0, 0}, {86, 186, 286}, {114, 214, 314}},
        {"plain entity turned", 0, false, {30, 60, 0}, {86, 186, 286}, {114, 214, 314}},
        {"sentient", 0, true, {0, 90, 0}, {96, 195, 299}, {104, 205, 313}},
        {"brush model at rest", 1, false, {0, 0, 0}, {86, 186, 286}, {114, 214, 314}},
        {"brush model at rest with a sentient", 1, true, {0, 0, 0}, {96, 195, 299}, {104, 205, 313}},
        {"brush model in yaw", 1, false, {0, 45, 0}, {94, 194, 299}, {106, 206, 313}},
        {"brush model in roll", 1, false, {0, 0, 10}, {86, 186, 286}, {114, 214, 314}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        GameEntity &e = Ent(12, {-3, -4, 0}, {3, 4, 12}, {100, 200, 300});
        e.bmodel = c.bmodel;
        e.s.index = 1;
        e.sentient = c.sentient ? (Sentient *)&sentientMark : nullptr;
        e.currentAngles = c.angles;
        SV_LinkEntity(&e);
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_FLOAT_EQ(e.absmin[axis], c.absmin[axis]) << axis;
            EXPECT_FLOAT_EQ(e.absmax[axis], c.absmax[axis]) << axis;
        }
        EXPECT_EQ(Link(12)->linkMins.x, e.absmin.x);
    }
}

// One entity relinked while its box changes under it (each corner alone,
// by a long way and by one float step where the radius shows it, a sign of
// zero, a point), moved and turned between links: every link's bounds are
// the radius of the box it has now, as a first link of that box gives them.
TEST_F(ServerLinkTest, BoundsFollowABoxThatChangesBetweenLinks)
{
    Load(SizedWorld(-2048, -2048, 2048, 2048));
    const Vec3 mins = {-3, -4, 0}, maxs = {3, 4, 12};
    std::vector<std::pair<Vec3, Vec3>> boxes = {{mins, maxs}, {mins, maxs}};
    for (int corner = 0; corner < 6; ++corner)
    {
        Vec3 lo = mins, hi = maxs;
        if (corner < 3)
            lo[corner] = -50.0f;
        else
            hi[corner - 3] = 50.0f;
        boxes.push_back({lo, hi});
        boxes.push_back({mins, maxs});
    }
    // Along x alone a step of either corner away from the middle moves the
    // radius by a step, and the bounds with it.
    const Vec3 lo = {-1000, 0, 0}, hi = {1000, 0, 0};
    boxes.push_back({lo, hi});
    boxes.push_back({lo, {nextafterf(1000.0f, 2000.0f), 0, 0}});
    boxes.push_back({lo, hi});
    boxes.push_back({{nextafterf(-1000.0f, -2000.0f), 0, 0}, hi});
    boxes.push_back({mins, maxs});
    boxes.push_back({{-3, -4, -0.0f}, maxs});   // the same radius from other bits
    boxes.push_back({{0, 0, 0}, {0, 0, 0}});     // a point
    boxes.push_back({mins, maxs});
    float last = -1.0f;
    int changed = 0;
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        SCOPED_TRACE(i);
        const Vec3 origin = {(float)i, 20, 30};
        GameEntity &e = Ent(12, boxes[i].first, boxes[i].second, origin);
        e.currentAngles = Vec3{0, 15.0f * (float)i, 0};
        SV_LinkEntity(&e);
        const float r = sqrtf(RadiusSquaredFromBounds(boxes[i].first, boxes[i].second));
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_EQ(e.absmin[axis], origin[axis] - r - 1.0f) << axis;
            EXPECT_EQ(e.absmax[axis], origin[axis] + r + 1.0f) << axis;
        }
        changed += r != last;
        last = r;
        // A rolled brush model takes the same radius.
        GameEntity &b = Ent(13, boxes[i].first, boxes[i].second, origin);
        b.bmodel = 1;
        b.s.index = 1;
        b.currentAngles = Vec3{0, 0, 10};
        SV_LinkEntity(&b);
        EXPECT_EQ(b.absmax.x, origin.x + r + 1.0f);
    }
    // Every box but the repeats and the signed zero moved the radius.
    EXPECT_EQ(changed, (int)boxes.size() - 2);
}

TEST_F(ServerLinkTest, ClustersInWalkOrderWithTheLastOneWhenFull)
{
    // Leaves 0..39 carry clusters 0..39 except every fifth (-1); 40..199 none.
    std::vector<int> clusters(200, -1);
    for (int k = 0; k < 40; ++k)
        clusters[(size_t)k] = k % 5 == 4 ? -1 : k;
    Load(LeafRowWorld(clusters, 10));
    struct Case
    {
        float xmin, xmax;
        std::vector<int> expected;
        int lastCluster;
    } cases[] = {
        {1, 38, {3, 2, 1, 0}, 0},                                 // leaves 0..3 after widening
        {51, 78, {7, 6, 5}, 0},
        {0, 398, {38, 37, 36, 35, 33, 32, 31, 30, 28, 27, 26, 25, 23, 22, 21, 20}, 0},
        // Over 200 leaves: the first list of 128 holds only leaves without
        // clusters; the entity must still be seen in the clusters it covers.
        {0, 1990, {38, 37, 36, 35, 33, 32, 31, 30, 28, 27, 26, 25, 23, 22, 21, 20}, 0},
        {1501, 1990, {}, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.xmax);
        GameEntity &e = Ent(20, {c.xmin, -1, -1}, {c.xmax, 1, 1});
        e.sentient = (Sentient *)&e;
        SV_LinkEntity(&e);
        SvEntity *link = Link(20);
        std::vector<int> got(link->clusters, link->clusters + link->numClusters);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(link->lastCluster, c.lastCluster);
        EXPECT_EQ(e.linked, 1);
    }
    // A full list names the cluster of the last leaf with one the walk met.
    GameEntity &e = Ent(21, {101, -1, -1}, {398, 1, 1});
    e.sentient = (Sentient *)&e;
    SV_LinkEntity(&e);
    EXPECT_EQ(Link(21)->numClusters, 16);
    EXPECT_EQ(Link(21)->lastCluster, 10);
    // Flagged entities record none but are linked all the same.
    for (uint16_t flags : {0x01, 0x08, 0x10})
    {
        e.svFlags = flags;
        SV_LinkEntity(&e);
        EXPECT_EQ(Link(21)->numClusters, 0);
        EXPECT_EQ(e.linked, 1);
        EXPECT_NE(Link(21)->sector, 0);
    }
}

TEST_F(ServerLinkTest, LinkedButNotInTheSectors)
{
    Load(SizedWorld(-1024, -1024, 1024, 1024));
    // No contents: linked, so that the game knows its bounds are current,
    // but never in the sectors.
    GameEntity &e = Ent(30, {-8, -8, 0}, {8, 8, 8}, {0, 0, 0}, 1);
    SV_LinkEntity(&e);
    ASSERT_NE(Link(30)->sector, 0);
    e.contents = 0;
    SV_LinkEntity(&e);
    EXPECT_EQ(e.linked, 1);
    EXPECT_EQ(Link(30)->sector, 0);
    // A world without a tree: no leaf is touched. The entity leaves the
    // sectors and is no longer taken for linked.
    e.contents = 1;
    SV_LinkEntity(&e);
    ASSERT_NE(Link(30)->sector, 0);
    cm_clipMap.numNodes = 0;
    SV_LinkEntity(&e);
    EXPECT_EQ(Link(30)->sector, 0);
    EXPECT_EQ(e.linked, 0);
    // Unlinking clears the flag too.
    e.linked = 1;
    SV_UnlinkEntity(&e);
    EXPECT_EQ(e.linked, 0);
}

// Vehicles are filed apart, by their record and type at the link: another
// vehicle's push query passes over them, and finds everything else.
TEST_F(ServerLinkTest, VehiclesAreFiledApart)
{
    Load(SizedWorld(-1024, -1024, 1024, 1024));
    // Only whether there is a record counts; it is never read.
    alignas(8) static uint8_t storage[16];
    Vehicle *const record = reinterpret_cast<Vehicle *>(storage);
    struct Case
    {
        Vehicle *vehicle;
        int eType;
        bool filedApart;
    } cases[] = {
        {record, ET_VEHICLE, true},
        {record, ET_VEHICLE_CORPSE, true},
        {record, ET_PLAYER, false},
        {nullptr, ET_VEHICLE, false},
        {nullptr, ET_GENERAL, false},
    };
    for (const Case &c : cases)
    {
        GameEntity &e = Ent(10, {-20, -20, 0}, {20, 20, 40}, {100, 100, 0});
        e.vehicle = c.vehicle;
        e.s.eType = c.eType;
        SV_LinkEntity(&e);
        Vec3 mins = {0, 0, -50}, maxs = {200, 200, 50};
        int list[4];
        AreaParms parms = {&mins.x, &maxs.x, list, 0, 4, -1};
        CM_AreaEntitiesWithout(1, &parms, CM_LINK_VEHICLE);
        EXPECT_EQ(parms.count, c.filedApart ? 0 : 1) << c.eType;
        parms.count = 0;
        CM_AreaEntities(1, &parms);
        EXPECT_EQ(parms.count, 1) << c.eType;
        e.vehicle = nullptr;
        e.s.eType = ET_GENERAL;
    }
}

TEST_F(ServerLinkTest, BadEntitiesAreRefused)
{
    Load(SizedWorld(-1024, -1024, 1024, 1024));
    GameEntity bad = {};
    bad.s.number = 1024;
    Raised raised = RaiseOf([&] { SV_LinkEntity(&bad); });
    EXPECT_EQ(raised.code, 1);
    EXPECT_EQ(raised.message, "\x15SV_SvEntityForGentity: bad gEnt 1024");
    raised = RaiseOf([&] { SV_UnlinkEntity(nullptr); });
    EXPECT_EQ(raised.code, 1);
}
} // namespace
