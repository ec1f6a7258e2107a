// The dynamic entities' collision sectors: where links land, what unlinking
// gives back, box queries against a plain scan, and traces against props of
// a loaded level.
#include "tests/dynent/dynent_test_support.h"

#include <algorithm>
#include <random>

using namespace dynenttest;

namespace
{
// A client model list of the test's own in place of the level's.
class SectorTest : public ::testing::Test
{
protected:
    enum
    {
        COUNT = 600
    };
    void SetUp() override
    {
        DynEntLists l = DynEnt_Lists();
        saved = {l.defs[0], l.clients[0], l.colls[0], l.poses[0]};
        defs.assign(COUNT, DynEntDef());
        clients.assign(COUNT, DynEntClient());
        colls.assign(COUNT, DynEntColl());
        poses.assign(COUNT, DynEntPose());
        for (int i = 0; i < COUNT; ++i)
        {
            defs[i].contents = 1;
            clients[i].flags = DYNENT_CL_ACTIVE | DYNENT_CL_SOLID;
        }
        l.defs[0] = defs.data();
        l.clients[0] = clients.data();
        l.colls[0] = colls.data();
        l.poses[0] = poses.data();
        // x is the longer axis: the root splits x at 0.
        DynEnt_InitCollWorld(DYNENT_TREE_CLIENT_MODEL, {-4096, -1024, -512}, {4096, 1024, 512});
        world = DynEnt_GetCollWorld(DYNENT_TREE_CLIENT_MODEL);
    }
    void TearDown() override
    {
        DynEntLists l = DynEnt_Lists();
        l.defs[0] = saved.defs;
        l.clients[0] = saved.clients;
        l.colls[0] = saved.colls;
        l.poses[0] = saved.poses;
    }
    void Link(uint16_t index, float x0, float x1, float y0 = 10, float y1 = 20)
    {
        DynEnt_LinkEntity(DYNENT_TREE_CLIENT_MODEL, index, {x0, y0, 0}, {x1, y1, 10});
    }
    std::vector<uint16_t> Query(Vec3 mins, Vec3 maxs, int mask = -1, int capacity = COUNT)
    {
        std::vector<uint16_t> out(capacity);
        DynEntSectorQuery q = {mins, maxs, mask, out.data(), capacity, 0};
        out.resize(DynEnt_SectorBoxQuery(DYNENT_LIST_MODEL, &q));
        std::sort(out.begin(), out.end());
        return out;
    }
    bool IsUnder(uint16_t s, uint16_t ancestor) const
    {
        for (; s; s = world->sectors[s].parent)
            if (s == ancestor)
                return true;
        return false;
    }
    int FreeCount() const
    {
        int n = 0;
        for (uint16_t s = world->freeHead; s && n < DYNENT_SECTOR_COUNT; s = world->sectors[s].parent)
            ++n;
        return n;
    }
    struct
    {
        DynEntDef *defs;
        DynEntClient *clients;
        DynEntColl *colls;
        DynEntPose *poses;
    } saved;
    std::vector<DynEntDef> defs;
    std::vector<DynEntClient> clients;
    std::vector<DynEntColl> colls;
    std::vector<DynEntPose> poses;
    DynEntCollWorld *world = nullptr;
};

TEST_F(SectorTest, APropTouchingASplitStaysInTheParent)
{
    EXPECT_EQ(world->sectors[1].axis, 0);
    EXPECT_EQ(world->sectors[1].dist, 0.0f);
    Link(0, 0, 10);       // touches the root's split
    Link(1, 100, 200);    // wholly above it
    Link(2, -30, -20);    // wholly below it
    EXPECT_EQ(colls[0].sector, 1);
    ASSERT_NE(colls[1].sector, 1);
    ASSERT_NE(colls[2].sector, 1);
    EXPECT_EQ(world->sectors[1].children[0], colls[1].sector);
    EXPECT_EQ(world->sectors[1].children[1], colls[2].sector);
    EXPECT_TRUE(clients[0].flags & DYNENT_CL_LINKED);
    // With both children there, props touching the split from either side still stay.
    Link(4, 0, 5);
    Link(5, -5, 0);
    EXPECT_EQ(colls[4].sector, 1);
    EXPECT_EQ(colls[5].sector, 1);
    // The upper child's region is 4096 by 2048: it splits x at 2048.
    uint16_t upper = colls[1].sector;
    EXPECT_EQ(world->sectors[upper].parent, 1);
    EXPECT_EQ(world->sectors[upper].axis, 0);
    EXPECT_EQ(world->sectors[upper].dist, 2048.0f);
    // A prop touching the child's split stays in the child.
    Link(3, 2048, 2100);
    EXPECT_EQ(colls[3].sector, upper);
    // Moving a prop across the split takes it to the other side.
    Link(1, -300, -200);
    EXPECT_TRUE(IsUnder(colls[1].sector, world->sectors[1].children[1]));
    EXPECT_EQ(colls[1].absMins.x, -300.0f);
}

// Regions stop splitting at 512 units: a half exactly 512 across gets no
// sector of its own, one a unit wider does.
TEST_F(SectorTest, RegionsOf512UnitsAreNotSplit)
{
    // The root splits x at 512; its upper half is 512 by 512.
    DynEnt_InitCollWorld(DYNENT_TREE_CLIENT_MODEL, {0, 0, -512}, {1024, 512, 512});
    ASSERT_EQ(world->sectors[1].dist, 512.0f);
    Link(0, 600, 610);
    EXPECT_EQ(colls[0].sector, 1);
    EXPECT_EQ(world->sectors[1].children[0], 0);
    EXPECT_EQ(FreeCount(), DYNENT_SECTOR_COUNT - 2);
    // A 1026 by 513 world: the upper half, 513 by 513, splits y at its middle.
    DynEnt_InitCollWorld(DYNENT_TREE_CLIENT_MODEL, {0, 0, -512}, {1026, 513, 512});
    Link(1, 600, 610);
    uint16_t child = world->sectors[1].children[0];
    ASSERT_NE(child, 0);
    EXPECT_EQ(world->sectors[child].axis, 1);
    EXPECT_EQ(world->sectors[child].dist, 256.5f);
    EXPECT_TRUE(IsUnder(colls[1].sector, child));
}

TEST_F(SectorTest, UnlinkingGivesEmptiedSectorsBack)
{
    EXPECT_EQ(FreeCount(), DYNENT_SECTOR_COUNT - 2);
    // Small props far in one corner go down a chain of sectors.
    for (uint16_t i = 0; i < 8; ++i)
        Link(i, 3000 + i, 3001 + i, 900, 901);
    uint16_t deepest = colls[7].sector;
    int depth = 0;
    for (uint16_t s = deepest; s != 1; s = world->sectors[s].parent)
        ++depth;
    EXPECT_GE(depth, 3);
    EXPECT_LT(FreeCount(), DYNENT_SECTOR_COUNT - 2);
    Link(100, -10, 10);
    defs[100].contents = 4;
    Link(100, -10, 10);
    EXPECT_EQ(world->sectors[1].contents, 5);
    for (uint16_t i = 0; i < 8; ++i)
        DynEnt_UnlinkEntity(DYNENT_TREE_CLIENT_MODEL, i);
    EXPECT_EQ(colls[7].sector, 0);
    EXPECT_FALSE(clients[7].flags & DYNENT_CL_LINKED);
    EXPECT_EQ(FreeCount(), DYNENT_SECTOR_COUNT - 2);
    EXPECT_EQ(world->sectors[1].children[0], 0);
    EXPECT_EQ(world->sectors[deepest].contents, 0);
    // The root keeps only what is still linked into it.
    EXPECT_EQ(world->sectors[1].contents, 4);
    DynEnt_UnlinkEntity(DYNENT_TREE_CLIENT_MODEL, 100);
    EXPECT_EQ(world->sectors[1].contents, 0);
    DynEnt_UnlinkEntity(DYNENT_TREE_CLIENT_MODEL, 100);   // a second unlink does nothing
    EXPECT_EQ(FreeCount(), DYNENT_SECTOR_COUNT - 2);
}

TEST_F(SectorTest, BoxQueriesTouchAndStopAtTheSplit)
{
    Link(0, 0, 10);
    Link(1, 100, 200);
    Link(2, -30, -20);
    Link(3, 1, 2);   // pushed into the upper child by the next link
    Link(4, 300, 400);
    // A box whose max is the split does not reach into the upper child.
    EXPECT_EQ(Query({-100, 0, 0}, {0, 30, 10}), (std::vector<uint16_t>{0, 2}));
    // A box whose min is the split reaches only the upper side.
    EXPECT_EQ(Query({0, 0, 0}, {150, 30, 10}), (std::vector<uint16_t>{0, 1, 3}));
    // Touching counts.
    EXPECT_EQ(Query({200, 20, 10}, {250, 30, 20}), (std::vector<uint16_t>{1}));
    // The mask, the client flags and the capacity.
    defs[1].contents = 8;
    Link(1, 100, 201);
    EXPECT_EQ(Query({-500, -500, -500}, {500, 500, 500}, 8), (std::vector<uint16_t>{1}));
    clients[4].flags = DYNENT_CL_ACTIVE;
    EXPECT_EQ(Query({-500, -500, -500}, {500, 500, 500}, 1), (std::vector<uint16_t>{0, 2, 3}));
    EXPECT_EQ(Query({-500, -500, -500}, {500, 500, 500}, -1, 2).size(), 2u);
}

TEST_F(SectorTest, BoxQueriesFindWhatAScanFinds)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(-4096, 4096), y(-1024, 1024), z(-512, 512), size(0, 300);
    const int props = 400;
    for (int i = 0; i < props; ++i)
        defs[i].contents = 1 << (i % 3);
    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < props; ++i)
        {
            if (round == 2 && i % 4 == 0)
            {
                DynEnt_UnlinkEntity(DYNENT_TREE_CLIENT_MODEL, (uint16_t)i);
                continue;
            }
            Vec3 lo = {x(rng), y(rng), z(rng)};
            float s = i % 10 == 0 ? 4 * size(rng) : size(rng);
            DynEnt_LinkEntity(DYNENT_TREE_CLIENT_MODEL, (uint16_t)i, lo, {lo.x + s, lo.y + s, lo.z + s});
        }
        for (int q = 0; q < 200; ++q)
        {
            Vec3 lo = {x(rng), y(rng), z(rng)};
            float s = 4 * size(rng);
            Vec3 hi = {lo.x + s, lo.y + s, lo.z + s};
            int mask = q % 4 == 0 ? -1 : 1 << (q % 3);
            std::vector<uint16_t> scan;
            for (int i = 0; i < props; ++i)
            {
                const DynEntColl &c = colls[i];
                if (!c.sector || !(defs[i].contents & mask))
                    continue;
                if (c.absMins.x <= hi.x && c.absMaxs.x >= lo.x && c.absMins.y <= hi.y && c.absMaxs.y >= lo.y &&
                    c.absMins.z <= hi.z && c.absMaxs.z >= lo.z)
                    scan.push_back((uint16_t)i);
            }
            ASSERT_EQ(Query(lo, hi, mask), scan) << "round " << round << " query " << q;
        }
    }
}

TEST_F(SectorTest, RaysFindTheNearestHitAScanFinds)
{
    // Every prop is one upward triangle over x, y >= 0, x + y <= 256 at its origin.
    XModelCollTri tri = {{0, 0, 1, 0}, {1 / 256.0f, 0, 0, 0}, {0, 1 / 256.0f, 0, 0}};
    XModelCollSurf surf;
    memset(&surf, 0, sizeof(surf));
    surf.tris = &tri;
    surf.numTris = 1;
    surf.mins = {0, 0, -1};
    surf.maxs = {256, 256, 1};
    surf.contents = 1;
    XModel model;
    memset(&model, 0, sizeof(model));
    model.collSurfs = &surf;
    model.numCollSurfs = 1;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> x(-4000, 4000), y(-1000, 1000), z(-200, 200), step(-2000, 2000);
    const int props = 500;
    for (int i = 0; i < props; ++i)
    {
        defs[i].model = &model;
        Vec3 o = {x(rng), y(rng), z(rng)};
        poses[i] = {{0, 0, 0, 1}, o, 363};
        DynEnt_LinkEntity(DYNENT_TREE_CLIENT_MODEL, (uint16_t)i, {o.x, o.y, o.z - 1}, {o.x + 256, o.y + 256, o.z + 1});
    }
    int hits = 0;
    for (int q = 0; q < 300; ++q)
    {
        Vec3 from = {x(rng), y(rng), 300}, to = {from.x + step(rng), from.y + step(rng) / 2, -300};
        float nearest = 1;
        int id = -1;
        for (int i = 0; i < props; ++i)
        {
            XModelTraceResult hit = {};
            hit.fraction = nearest;
            XModelTraceLine(Vec3Sub(from, poses[i].origin), Vec3Sub(to, poses[i].origin), &model, &hit, 1);
            if (hit.fraction < nearest)
                nearest = hit.fraction, id = i;
        }
        DynEntTrace trace = DynEnt_MakeTrace(from, to, 1, true);
        TraceResult result;
        CM_ClearTraceResult(&result);
        DynEntCl_Trace(&trace, &result);
        ASSERT_EQ(result.fraction, nearest) << "ray " << q;
        if (id >= 0)
        {
            ASSERT_EQ(result.hitId, id) << "ray " << q;
        }
        hits += id >= 0;
    }
    EXPECT_GT(hits, 100);
}

std::string Prop(const std::string &model, const std::string &origin)
{
    return Entity(model[0] == '*' ? "dyn_brushmodel" : "dyn_model", {{"model", model}, {"origin", origin}});
}

TEST_F(DynEntTest, OnlyRaysHitModelPropsAndBrushPropsStopEveryTrace)
{
    AddModel("crate");
    cmtest::Raised raised = Load(Prop("crate", "1000 0 0") + Prop("*1", "-1000 0 0"));
    ASSERT_EQ(raised.code, -1) << raised.message;
    raised = cmtest::RaiseOf([] { DynEntCl_InitEntities(); });
    ASSERT_EQ(raised.code, -1) << raised.message;
    DynEntLists l = Lists();
    ASSERT_TRUE(l.clients[DYNENT_LIST_MODEL][0].flags & DYNENT_CL_LINKED) << "the reset links the props";
    ASSERT_TRUE(l.clients[DYNENT_LIST_BRUSH][0].flags & DYNENT_CL_LINKED);
    DynEnt_ClearCollWorld(DYNENT_TREE_SERVER_MODEL);
    DynEnt_ClearCollWorld(DYNENT_TREE_SERVER_BRUSH);
    DynEntSv_LinkEntity(DYNENT_LIST_MODEL, 0);
    DynEntSv_LinkEntity(DYNENT_LIST_BRUSH, 0);
    EXPECT_TRUE(l.servers[DYNENT_LIST_BRUSH][0].flags & DYNENT_SV_LINKED);

    Vec3 bmins, bmaxs;
    CM_ModelBounds(1, &bmins.x, &bmaxs.x);
    Vec3 brushCenter = {-1000 + (bmins.x + bmaxs.x) / 2, (bmins.y + bmaxs.y) / 2, (bmins.z + bmaxs.z) / 2};
    Vec3 across = {0, bmaxs.y - bmins.y + 100, 0};
    struct Case
    {
        Vec3 from, to;
        bool ray;
        int kind;
        uint16_t id;
    } cases[] = {
        // Down onto the crate's collision triangle (z = 0 in its frame).
        {{1000.1f, 0.1f, 100}, {1000.1f, 0.1f, -100}, true, CM_TRACE_HIT_DYNENT_MODEL, 0},
        {{1000.1f, 0.1f, 100}, {1000.1f, 0.1f, -100}, false, CM_TRACE_HIT_NONE, 0},
        {Vec3Sub(brushCenter, across), Vec3Add(brushCenter, across), true, CM_TRACE_HIT_DYNENT_BRUSH, 0},
        {Vec3Sub(brushCenter, across), Vec3Add(brushCenter, across), false, CM_TRACE_HIT_DYNENT_BRUSH, 0},
        {{0, -200, 16}, {0, 200, 16}, true, CM_TRACE_HIT_NONE, 0},
    };
    for (const Case &c : cases)
        for (int side = 0; side < 2; ++side)
        {
            SCOPED_TRACE(testing::Message() << "ray " << c.ray << " kind " << c.kind << " server " << side);
            DynEntTrace trace = DynEnt_MakeTrace(c.from, c.to, -1, c.ray);
            TraceResult result;
            CM_ClearTraceResult(&result);
            if (side)
                DynEntSv_Trace(&trace, &result);
            else
                DynEntCl_Trace(&trace, &result);
            EXPECT_EQ(result.hitType, c.kind);
            if (c.kind == CM_TRACE_HIT_NONE)
            {
                EXPECT_EQ(result.fraction, 1.0f);
                continue;
            }
            EXPECT_LT(result.fraction, 0.5f);
            EXPECT_EQ(result.hitId, c.id);
            Vec3 dir = Vec3Sub(c.to, c.from);
            Vec3Normalize(dir);
            EXPECT_LT(Vec3Dot(result.normal, dir), -0.9f) << "the face toward the start";
        }
}
}   // namespace
