// Area sectors on generated worlds: when sectors are made and where their
// planes go, what a relink touches, freeing on unlink with the contents
// unions shrinking, and the order and limit of the box query; the segment
// tests the walks share.
#include "tests/collision/cm_world_support.h"

#include "animation/animation.h"

using namespace cmtest;

namespace
{
const unsigned DOOR = 1, EMPTY_MODEL = 2, BOX = 16383;

class AreaSectorTest : public WorldTest
{
protected:
    void LinkBox(int n, Vec3 mins, Vec3 maxs, unsigned handle = DOOR, int contents = 1)
    {
        entities[n].contents = contents;
        entities[n].absmin = mins;
        entities[n].absmax = maxs;
        CM_LinkEntity(handle, Link(n), &mins.x, &maxs.x);
    }
    std::vector<int> EntitiesIn(int sector)
    {
        std::vector<int> out;
        for (int at = Sector(sector).firstEntity; at; at = Link(at - 1)->nextInSector)
            out.push_back(at - 1);
        return out;
    }
    std::vector<int> Query(Vec3 mins, Vec3 maxs, int mask = -1, int maxCount = 1024)
    {
        std::vector<int> list((size_t)maxCount + 1, -7);
        AreaParms parms = {&mins.x, &maxs.x, list.data(), 0, maxCount, mask};
        CM_AreaEntities(1, &parms);
        EXPECT_EQ(list[(size_t)parms.count], -7);
        list.resize((size_t)parms.count);
        return list;
    }
    int FreeCount()
    {
        int n = 0;
        // Bounded, so that a list that runs in a circle fails instead of hanging.
        for (int at = CM_GetAreaWorld()->freeHead; at && n <= CM_AREA_SECTOR_COUNT; at = Sector(at).parentOrNextFree)
            ++n;
        return n;
    }
};

TEST_F(AreaSectorTest, ResetMakesOnlyTheRootSplitOnTheLongerSide)
{
    struct Case
    {
        float xmin, ymin, xmax, ymax;
        int axis;
        float dist;
    } cases[] = {
        {-300, -250, 300, 250, 0, 0},
        {0, 0, 500, 500, 1, 250},   // a square splits on y
        {-100, 40, 100, 1000, 1, 520},
    };
    for (const Case &c : cases)
    {
        Load(SizedWorld(c.xmin, c.ymin, c.xmax, c.ymax));
        const AreaWorld *world = CM_GetAreaWorld();
        EXPECT_EQ(world->mins[0], c.xmin);
        EXPECT_EQ(world->maxs[1], c.ymax);
        EXPECT_EQ(Sector(1).splitAxis, c.axis);
        EXPECT_EQ(Sector(1).splitDist, c.dist);
        EXPECT_EQ(world->freeHead, 2);
        EXPECT_EQ(FreeCount(), 1022);
        EXPECT_EQ(Sector(1023).parentOrNextFree, 0);
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
        Com_FreeBsp();
    }
}

TEST_F(AreaSectorTest, SmallWorldsNeverSplit)
{
    // 600 by 500: the halves are 300 by 500; 1024 by 400: the halves' longer
    // side is exactly 512, which is not split either.
    for (Vec3 size : {Vec3{600, 500, 0}, Vec3{1024, 400, 0}})
    {
        SV_ClearWorld();
        Load(SizedWorld(-size.x / 2, -size.y / 2, size.x / 2, size.y / 2));
        LinkBox(4, {10, -20, 0}, {40, 20, 10});
        LinkBox(5, {-40, -20, 0}, {-10, 20, 10});
        LinkBox(6, {-100, -100, 0}, {-50, -50, 10});
        EXPECT_EQ(Sector(1).children[0], 0);
        EXPECT_EQ(Sector(1).children[1], 0);
        EXPECT_EQ(EntitiesIn(1), (std::vector<int>{4, 5, 6}));
        EXPECT_EQ(FreeCount(), 1022);
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
        Com_FreeBsp();
    }
}

TEST_F(AreaSectorTest, SplitsMoveEntitiesOneLevelIntoChildrenWithTheirOwnPlanes)
{
    Load(SizedWorld(-2048, -512, 2048, 512));
    // Wholly above the root's plane x = 0: a child for x 0..2048 whose own
    // plane is its middle, and the entity moves into it.
    LinkBox(7, {100, -10, 0}, {200, 10, 10});
    uint16_t above = Sector(1).children[0];
    ASSERT_NE(above, 0);
    EXPECT_EQ(Sector(above).splitAxis, 0);
    EXPECT_EQ(Sector(above).splitDist, 1024);
    EXPECT_EQ(Sector(above).parentOrNextFree, 1);
    EXPECT_EQ(Link(7)->sector, above);
    EXPECT_TRUE(EntitiesIn(1).empty());
    // The child is not split again until something is linked into it.
    EXPECT_EQ(Sector(above).children[1], 0);
    LinkBox(3, {-300, -10, 0}, {-200, 10, 10});
    uint16_t below = Sector(1).children[1];
    ASSERT_NE(below, 0);
    EXPECT_EQ(Sector(below).splitDist, -1024);
    EXPECT_EQ(Link(3)->sector, below);
    // A straddling entity stays in the root.
    LinkBox(5, {-10, -10, 0}, {10, 10, 10});
    EXPECT_EQ(Link(5)->sector, 1);
    // Linked into the above child, the next one goes below its plane at 1024
    // and entity 7 (x 100..200) moves with it into a grandchild.
    LinkBox(9, {1500, -10, 0}, {1600, 10, 10});
    uint16_t far = Sector(above).children[0];
    uint16_t near = Sector(above).children[1];
    ASSERT_NE(far, 0);
    ASSERT_NE(near, 0);
    EXPECT_EQ(Link(9)->sector, far);
    EXPECT_EQ(Link(7)->sector, near);
    // The grandchildren's regions are 1024 by 1024: split on y at 0.
    EXPECT_EQ(Sector(near).splitAxis, 1);
    EXPECT_EQ(Sector(near).splitDist, 0);
}

TEST_F(AreaSectorTest, EntityListsStayInEntityOrder)
{
    // The root's child x 0..1024 splits at 512; its halves are 512 long and
    // are never made, so everything below 512 stays in it.
    Load(SizedWorld(-1024, -256, 1024, 256));
    LinkBox(8, {300, -10, 0}, {400, 10, 10});
    uint16_t above = Sector(1).children[0];
    ASSERT_NE(above, 0);
    EXPECT_EQ(Sector(above).splitDist, 512);
    LinkBox(2, {100, -10, 0}, {200, 10, 10});
    LinkBox(6, {150, -10, 0}, {250, 10, 10});
    LinkBox(0, {450, -10, 0}, {600, 10, 10});
    EXPECT_EQ(EntitiesIn(above), (std::vector<int>{0, 2, 6, 8}));
    EXPECT_EQ(Sector(above).children[1], 0);
    CM_UnlinkEntity(Link(2));
    EXPECT_EQ(EntitiesIn(above), (std::vector<int>{0, 6, 8}));
    EXPECT_EQ(Sector(1).entityContents, 1u);
}

// The walks go by the server's link records: once the server clears them,
// a sector's old list ends at its first entity, for the walks as for a link.
TEST_F(AreaSectorTest, WalksFollowTheLinkRecordsTheServerClears)
{
    Load(SizedWorld(-1024, -256, 1024, 256));
    LinkBox(8, {300, -10, 0}, {400, 10, 10});
    LinkBox(2, {100, -10, 0}, {200, 10, 10});
    LinkBox(6, {150, -10, 0}, {250, 10, 10});
    const uint16_t above = Sector(1).children[0];
    ASSERT_EQ(EntitiesIn(above), (std::vector<int>{2, 6, 8}));
    SV_ClearWorld();
    EXPECT_EQ(Query({-1024, -256, -100}, {1024, 256, 100}), (std::vector<int>{2}));
    LinkBox(4, {120, -10, 0}, {220, 10, 10});
    EXPECT_EQ(EntitiesIn(above), (std::vector<int>{2, 4}));
    EXPECT_EQ(Query({-1024, -256, -100}, {1024, 256, 100}), (std::vector<int>{2, 4}));
}

TEST_F(AreaSectorTest, RelinkTouchesOnlyBoundsUnlessContentsLoseBits)
{
    Load(SizedWorld(-2048, -512, 2048, 512));
    LinkBox(4, {-10, -10, 0}, {10, 10, 10}, BOX, 0x10);
    EXPECT_EQ(Link(4)->linkContents, -1);
    LinkBox(6, {-20, -10, 0}, {20, 10, 10}, DOOR, 0x20);
    EXPECT_EQ(Sector(1).entityContents, 0xFFFFFFFFu);
    // Same handle, new bounds that still straddle: stays where it is.
    LinkBox(4, {-30, -10, 0}, {30, 10, 10}, BOX, 0x10);
    EXPECT_EQ(Link(4)->linkMins.x, -30);
    EXPECT_EQ(EntitiesIn(1), (std::vector<int>{4, 6}));
    // The door's contents (1) lack bits of the box's: unlinked and linked
    // again, and the root's union is worked out afresh.
    LinkBox(4, {-30, -10, 0}, {30, 10, 10}, DOOR, 0x10);
    EXPECT_EQ(Link(4)->linkContents, 1);
    EXPECT_EQ(Sector(1).entityContents, 0x31u);
    EXPECT_EQ(EntitiesIn(1), (std::vector<int>{4, 6}));
    // A clip model without contents takes it out of the tree.
    LinkBox(4, {-30, -10, 0}, {30, 10, 10}, EMPTY_MODEL, 0x10);
    EXPECT_EQ(Link(4)->sector, 0);
    EXPECT_EQ(EntitiesIn(1), (std::vector<int>{6}));
    EXPECT_EQ(Sector(1).entityContents, 0x21u);
}

TEST_F(AreaSectorTest, UnlinkFreesEmptiedSectorsUpToTheRoot)
{
    Load(SizedWorld(-2048, -512, 2048, 512));
    LinkBox(7, {100, -10, 0}, {200, 10, 10}, DOOR, 0x40);
    LinkBox(9, {1500, -10, 0}, {1600, 10, 10}, DOOR, 0x80);
    uint16_t above = Sector(1).children[0];
    uint16_t far = Sector(above).children[0], near = Sector(above).children[1];
    EXPECT_EQ(FreeCount(), 1019);
    EXPECT_EQ(Sector(1).entityContents, 0xC1u);
    // Removing 9 frees its sector only; the parent keeps a child.
    CM_UnlinkEntity(Link(9));
    EXPECT_EQ(Sector(above).children[0], 0);
    EXPECT_EQ(CM_GetAreaWorld()->freeHead, far);
    EXPECT_EQ(Sector(1).entityContents, 0x41u);
    EXPECT_EQ(Sector(above).entityContents, 0x41u);
    // Removing 7 frees its sector and the emptied parent; the root stays.
    CM_UnlinkEntity(Link(7));
    EXPECT_EQ(Link(7)->sector, 0);
    EXPECT_EQ(Sector(1).children[0], 0);
    EXPECT_EQ(Sector(1).entityContents, 0u);
    EXPECT_EQ(Sector(near).entityContents, 0u);
    EXPECT_EQ(FreeCount(), 1022);
    // Unlinking again does nothing.
    CM_UnlinkEntity(Link(7));
    EXPECT_EQ(FreeCount(), 1022);
}

TEST_F(AreaSectorTest, ResetForgetsOldLinks)
{
    Load(SizedWorld(-2048, -512, 2048, 512));
    LinkBox(7, {100, -10, 0}, {200, 10, 10});
    ASSERT_EQ(Link(7)->sector, 2);
    CM_LinkWorld();
    EXPECT_EQ(Link(7)->sector, 0);
    // Sector 2 now serves another entity on the other side.
    LinkBox(9, {-300, -10, 0}, {-200, 10, 10});
    ASSERT_EQ(Link(9)->sector, 2);
    CM_UnlinkEntity(Link(7));
    // Stale links naming a sector that does not hold them free nothing: not
    // the one in use, and not a free one, which would join the free list
    // twice.
    for (uint16_t stale : {2, 5})
    {
        Link(7)->sector = stale;
        CM_UnlinkEntity(Link(7));
    }
    EXPECT_EQ(Link(7)->sector, 0);
    EXPECT_EQ(EntitiesIn(2), (std::vector<int>{9}));
    EXPECT_EQ(Sector(1).children[1], 2);
    EXPECT_EQ(FreeCount(), 1021);
    EXPECT_EQ(Query({-2048, -512, -100}, {2048, 512, 100}), (std::vector<int>{9}));
}

TEST_F(AreaSectorTest, AreaEntitiesOrderBoundsAndMasks)
{
    Load(SizedWorld(-2048, -512, 2048, 512));
    LinkBox(9, {100, -10, 0}, {200, 10, 10});
    LinkBox(3, {300, -10, 0}, {400, 10, 10});     // joins 9 in the above child
    LinkBox(1, {-400, -10, 0}, {-300, 10, 10});
    LinkBox(8, {-10, -10, 0}, {10, 10, 10});      // root
    LinkBox(5, {-20, -10, 0}, {20, 10, 10}, DOOR, 2);
    // Root first, then the child above the plane, then the one below.
    EXPECT_EQ(Query({-2048, -512, -100}, {2048, 512, 100}), (std::vector<int>{5, 8, 3, 9, 1}));
    EXPECT_EQ(Query({-2048, -512, -100}, {2048, 512, 100}, 2), (std::vector<int>{5}));
    // Bounds that only touch the query box count.
    EXPECT_EQ(Query({200, 10, 10}, {250, 50, 50}), (std::vector<int>{9}));
    // A point on the root's plane stops in the root.
    EXPECT_EQ(Query({0, 0, 5}, {0, 0, 5}), (std::vector<int>{5, 8}));
    // The current absolute bounds decide, not the link bounds.
    entities[9].absmin = {1000, 0, 0};
    entities[9].absmax = {1001, 1, 1};
    EXPECT_EQ(Query({100, -10, 0}, {200, 10, 10}), (std::vector<int>{}));
    // Full: the rest is dropped.
    EXPECT_EQ(Query({-2048, -512, -100}, {2048, 512, 100}, -1, 3), (std::vector<int>{5, 8, 3}));
}

// Links of one kind left out of the box query: against the whole query with
// that kind struck out, over seeded links, moves, kind changes and unlinks
// that split and free sectors as they go, with queries of every size.
TEST_F(AreaSectorTest, AreaEntitiesWithoutAKindIsTheWholeListWithoutIt)
{
    Load(SizedWorld(-4096, -4096, 4096, 4096));
    uint32_t seed = 91;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    auto coord = [&next](float span) { return (float)(next() % 2048) / 2048.0f * span - span * 0.5f; };
    const int kEntities = 120;
    CmLinkKind kinds[kEntities] = {};
    bool linked[kEntities] = {};
    int checkedVehicles = 0, checkedOthers = 0;
    for (int round = 0; round < 400; ++round)
    {
        for (int op = 0; op < 8; ++op)
        {
            const int n = 1 + (int)(next() % (kEntities - 1));
            if (next() % 5 == 0)
            {
                CM_UnlinkEntity(Link(n));
                linked[n] = false;
                continue;
            }
            const float size = 8.0f + (float)(next() % 600);
            Vec3 mins = {coord(7800), coord(7800), coord(200)};
            Vec3 maxs = Vec3Add(mins, Vec3{size, size * 0.5f, 60});
            entities[n].contents = 1 << (next() % 3);
            entities[n].absmin = mins;
            entities[n].absmax = maxs;
            kinds[n] = next() % 3 ? CM_LINK_VEHICLE : CM_LINK_PLAIN;
            CM_LinkEntityOfKind(DOOR, Link(n), &mins.x, &maxs.x, kinds[n]);
            linked[n] = true;
        }
        for (int q = 0; q < 4; ++q)
        {
            const float size = (float)(next() % 4096);
            Vec3 mins = {coord(8192), coord(8192), coord(400)};
            Vec3 maxs = Vec3Add(mins, Vec3{size, size, size});
            const int mask = q == 3 ? 2 : -1;
            std::vector<int> expected;
            for (int n : Query(mins, maxs, mask))
            {
                ASSERT_TRUE(linked[n]) << n;
                if (kinds[n] != CM_LINK_VEHICLE)
                    expected.push_back(n);
                (kinds[n] == CM_LINK_VEHICLE ? checkedVehicles : checkedOthers) += 1;
            }
            std::vector<int> list(1024, -7);
            AreaParms parms = {&mins.x, &maxs.x, list.data(), 0, 1024, mask};
            CM_AreaEntitiesWithout(1, &parms, CM_LINK_VEHICLE);
            list.resize((size_t)parms.count);
            ASSERT_EQ(list, expected) << "round " << round << " query " << q;
        }
    }
    // Both kinds were met often enough for the comparison to mean something.
    EXPECT_GT(checkedVehicles, 2000);
    EXPECT_GT(checkedOthers, 1000);
}

// A sector of vehicles alone is passed over; one plain link among them, or
// a vehicle linked again as plain, is found; and the plain query and a link
// without a kind are as before.
TEST_F(AreaSectorTest, AreaEntitiesWithoutVehiclesFollowsEachLinksLastKind)
{
    Load(SizedWorld(-2048, -512, 2048, 512));
    auto without = [](Vec3 mins, Vec3 maxs) {
        std::vector<int> list(16, -7);
        AreaParms parms = {&mins.x, &maxs.x, list.data(), 0, 16, -1};
        CM_AreaEntitiesWithout(1, &parms, CM_LINK_VEHICLE);
        list.resize((size_t)parms.count);
        return list;
    };
    const Vec3 all[2] = {{-2048, -512, -100}, {2048, 512, 100}};
    for (int n : {4, 6, 8})
    {
        entities[n].contents = 1;
        entities[n].absmin = {100.0f + n, -10, 0};
        entities[n].absmax = {200.0f + n, 10, 10};
        CM_LinkEntityOfKind(DOOR, Link(n), &entities[n].absmin.x, &entities[n].absmax.x, CM_LINK_VEHICLE);
    }
    EXPECT_EQ(without(all[0], all[1]), (std::vector<int>{}));
    EXPECT_EQ(Query(all[0], all[1]), (std::vector<int>{4, 6, 8}));
    LinkBox(5, {150, -10, 0}, {160, 10, 10});   // plain, among them
    EXPECT_EQ(without(all[0], all[1]), (std::vector<int>{5}));
    LinkBox(6, {106, -10, 0}, {206, 10, 10});   // linked again without a kind
    EXPECT_EQ(without(all[0], all[1]), (std::vector<int>{5, 6}));
    CM_UnlinkEntity(Link(5));
    CM_UnlinkEntity(Link(6));
    EXPECT_EQ(without(all[0], all[1]), (std::vector<int>{}));
    EXPECT_EQ(Query(all[0], all[1]), (std::vector<int>{4, 8}));
}

TEST_F(AreaSectorTest, StaticModelsLinkInIndexOrderAndOnlyGrowContents)
{
    Load(SizedWorld(-1024, -256, 1024, 256));
    XModel solid = {}, clip = {}, none = {};
    solid.contents = 1;
    clip.contents = 0x10000;
    StaticModel models[4] = {};
    models[0].xmodel = &solid;
    models[0].absmin = {-600, -10, 0};
    models[0].absmax = {-500, 10, 10};
    models[1].xmodel = &none;                      // no contents: not linked
    models[1].absmin = {-600, -10, 0};
    models[1].absmax = {-500, 10, 10};
    models[2].xmodel = &clip;
    models[2].absmin = {-10, -10, 0};
    models[2].absmax = {10, 10, 10};
    models[3].xmodel = &solid;
    models[3].absmin = {-900, -10, 0};
    models[3].absmax = {-800, 10, 10};
    models[3].writable = 0xABCD0000u;
    cm_clipMap.staticModelList = models;
    cm_clipMap.numStaticModels = 4;
    CM_LinkAllStaticModels();
    EXPECT_EQ(Sector(1).staticModelContents, 0x10001u);
    EXPECT_EQ(Sector(1).firstStaticModel, 3);
    uint16_t below = Sector(1).children[1];
    ASSERT_NE(below, 0);
    EXPECT_EQ(Sector(below).firstStaticModel, 1);
    EXPECT_EQ(models[0].writable & 0xffff, 4u);
    EXPECT_EQ(models[3].writable, 0xABCD0000u);   // the list's end; the upper half is kept
    EXPECT_EQ(Sector(below).staticModelContents, 1u);
    // An entity linked and unlinked there leaves the static models' sector.
    LinkBox(4, {-700, -10, 0}, {-650, 10, 10});
    CM_UnlinkEntity(Link(4));
    EXPECT_EQ(Sector(1).children[1], below);
    EXPECT_EQ(Sector(below).staticModelContents, 1u);
    cm_clipMap.staticModelList = nullptr;
    cm_clipMap.numStaticModels = 0;
}
TEST(SegmentTest, ClipSegmentToBoxNarrowsEntryAndExit)
{
    TraceSegment seg = {{0, 0, 0}, {10, 0, 0}, {0, 0, 0}};
    CM_CalcTraceInvDelta(&seg);
    struct Case
    {
        float boxMin, boxMax, exitIn;
        int misses;
        float enter, exit;
    } cases[] = {
        {2, 4, 1, 0, 0.2f, 0.4f},
        {-4, 4, 1, 0, 0, 0.4f},       // the start inside
        {12, 14, 1, 1, 0, 0},         // beyond the end
        {-6, -2, 1, 1, 0, 0},         // behind the start
        {4, 6, 0.3f, 1, 0, 0},        // beyond the exit already held
    };
    for (const Case &c : cases)
    {
        float enter = 0, exit = c.exitIn;
        int misses = CM_ClipSegmentToBox({c.boxMin, -1, -1}, {c.boxMax, 1, 1}, &seg, &enter, &exit);
        EXPECT_EQ(misses, c.misses) << c.boxMin;
        if (!misses)
        {
            EXPECT_FLOAT_EQ(enter, c.enter);
            EXPECT_FLOAT_EQ(exit, c.exit);
        }
    }
}

TEST(SegmentTest, PointOutsideSegmentRadius)
{
    struct Case
    {
        Vec3 end, point;
        float radius, limit;
        bool outside;
    } cases[] = {
        {{10, 0, 0}, {5, 3, 0}, 3, 1, true},       // exactly the radius away
        {{10, 0, 0}, {5, 3, 0}, 3.1f, 1, false},
        {{10, 0, 0}, {5, 3, 0}, 4, 0.2f, true},    // nearest point held at the limit
        {{10, 0, 0}, {-2, 0, 0}, 2.5f, 1, false},  // behind the start
        {{0, 0, 0}, {0, 2, 0}, 1, 1, true},        // no length
    };
    for (const Case &c : cases)
        EXPECT_EQ(CM_PointOutsideSegmentRadius({0, 0, 0}, c.end, c.point, c.radius, c.limit), c.outside)
            << c.radius;
}
} // namespace
