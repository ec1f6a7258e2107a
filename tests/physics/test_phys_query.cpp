// The collision world's query over generated maps: one proxy per brush and
// pass shared by every query, what each query flag offers, client entities
// and their temporary bodies, the destructible queue, the contact material,
// a body resting on a map's brush, and queries out of step memory or many
// at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <thread>
#include <vector>

#include "animation/animation.h"
#include "clientgame/clientgame.h"
#include "core/com_dobj.h"
#include "game/game.h"
#include "physics/phys/phys_query_local.h"
#include "script/script.h"
#include "tests/collision/cm_trace_worlds.h"

namespace
{
using namespace cmtest;

const Axis3 kIdentityAxis = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};

// The query's proxies carry the engine's shapes.
const phys_gjk_geom *Geom(const VT_Proxy *p)
{
    // The cast is unchecked, so it holds only for proxies whose shape derives from phys_gjk_geom,
    // as the query's own do.
    return static_cast<const phys_gjk_geom *>(p->shape);
}

// The pass's caches of host proxies (the collision module exists).
VT_Proxy *&ProxyCache()
{
    // Returned by reference, so a test can read the tree's root and also reset it; SetUp asserts
    // that the getter's pointer is not null before a test body gets here.
    return *VT_GetHostProxyCache();
}

VT_CompoundProxy *&CompoundCache()
{
    return *VT_GetHostCompoundCache();
}

// The model numbers count from one in the order QueryLayout pushes its models, so swapping the two
// pushes would swap the door and the pair in the tests.
enum
{
    MODEL_DOOR = 1,   // one brush
    MODEL_PAIR = 2,   // two brushes
    ENT_TYPE_MOVER = 6,
};

// A floor, a block standing on it, a row of eight small boxes, terrain
// patches of surface type 7 beyond two of the floor's corners, a door and a
// model of two boxes.
mw::WorldLayout QueryLayout()
{
    mw::WorldLayout layout;
    // The second value holds the surface type from bit 20 up, which is how the terrain test comes
    // to read 7 from its proxy. Patches name material 1, the boxes material 0.
    layout.materials = {{"floor", 0x10, 1}, {"ground", 7u << 20, 1}};
    // Each patch is 100 units wide: the second spans 600 to 700 in x and y, clear of the floor's
    // edge at 512, so a box over terrain meets no brush.
    layout.patches.push_back(FlatPatch(-800, -800, -40, 1));
    layout.patches.push_back(FlatPatch(600, 600, -40, 1));
    layout.brushes.push_back(Box(-512, -512, -16, 512, 512, 0, 0));
    layout.brushes.push_back(Box(100, -32, 0, 164, 32, 64, 0));
    // Box i starts at x -300 + 16i and is 8 wide, so the last one ends at -180. The gaps of 8
    // exceed the proxies' margins of 0.51 on both sides, so neighbours do not overlap.
    for (int i = 0; i < 8; ++i)
        layout.brushes.push_back(Box(-300.0f + 16.0f * i, 200, 0, -292.0f + 16.0f * i, 208, 8, 0));
    // The door is centred on the origin in x and y with its foot at z 0, so a small box about the
    // origin meets the door and the floor together.
    layout.models.push_back({Box(-8, -64, 0, 8, 64, 96, 0)});
    layout.models.push_back({Box(200, 0, 0, 216, 16, 16, 0), Box(220, 0, 0, 236, 16, 16, 0)});
    layout.leafBrushes = 1;
    return layout;
}

std::vector<VT_Proxy *> Singles(const VT_QueryResult &r)
{
    // Walks the list through the result's own slot, since the links live in the shared proxies and
    // not in the result. Read a result before another query uses the same slot, as that query may
    // relink these proxies. The limit of 10000 turns a looped list into a failed count rather than
    // a hang.
    std::vector<VT_Proxy *> out;
    for (VT_Proxy *p = r.singles; p && out.size() < 10000; p = p->host.queryNext[r.slot])
        out.push_back(p);
    return out;
}

std::vector<VT_CompoundProxy *> Compounds(const VT_QueryResult &r)
{
    std::vector<VT_CompoundProxy *> out;
    // The links are typed as plain proxies, so each step casts back to the compound type.
    for (VT_CompoundProxy *c = r.compounds; c && out.size() < 10000; c = (VT_CompoundProxy *)c->host.queryNext[r.slot])
        out.push_back(c);
    return out;
}

// Counts the nodes of either cache's tree. As a pass adds a node for each proxy it builds, the
// count tells sharing from rebuilding: two queries over one brush leave 1, not 2.
template <typename Node> int TreeSize(const Node *n)
{
    return n ? 1 + TreeSize(n->host.cacheLeft) + TreeSize(n->host.cacheRight) : 0;
}

// Gives each test the generated map, reset entity state and an open collision pass over a 1 MiB
// arena. Tests that need empty caches again, or a smaller arena, call NewPass themselves.
class PhysQueryTest : public TraceTest
{
protected:
    void SetUp() override
    {
        TraceTest::SetUp();
        Phys_Init();
        ASSERT_NE(nullptr, VT_GetHostProxyCache());
        CG_ResetPhysEntities();
        Phys_ResetEntityQuery();
        Load(QueryLayout());
        // Sized before NewPass, which hands the buffer's address to the arena. Resizing the vector
        // while a pass is open would leave the arena pointing at freed memory.
        scratch.assign(1 << 20, 0);
        NewPass();
    }

    void TearDown() override
    {
        // Runs also when a test has closed its pass itself, as the stepping tests do, so ending a
        // pass that is not open has to be harmless.
        VT_EndCandidates();
        ClearCaches();
        Phys_ResetEntityQuery();
        CG_ResetPhysEntities();
        // Tests switch these two dvars off; restoring them here rather than in the test body
        // covers a test that leaves early on a failed assertion.
        Dvar_SetBool(phys_entityCollision, true);
        Dvar_SetBool(phys_ragdollEnable, true);
        TraceTest::TearDown();
    }

    // Drops the roots only and frees no node: the proxies belong to the pass's arena, so a root
    // kept past its pass would lead into memory the next pass reuses.
    static void ClearCaches()
    {
        ProxyCache() = nullptr;
        CompoundCache() = nullptr;
    }

    // A collision pass: empty caches and a fresh step arena of the given size.
    void NewPass(uint32_t bytes = 0)
    {
        VT_EndCandidates();
        ClearCaches();
        // Zero bytes stands for the whole scratch buffer. Another size must not exceed the buffer,
        // because nothing here checks it.
        VT_BeginCandidates(scratch.data(), bytes ? bytes : (uint32_t)scratch.size());
    }

    // Runs one query into a zeroed result. The slot picks which of a proxy's links the result is
    // chained through, so two results can be held side by side only if their slots differ.
    VT_QueryResult Query(float x0, float y0, float z0, float x1, float y1, float z1, uint32_t flags, int slot = 0)
    {
        float mins[3] = {x0, y0, z0}, maxs[3] = {x1, y1, z1};
        VT_QueryResult r = {};
        r.slot = slot;
        phys_standardQuery.query(mins, maxs, flags, &r);
        return r;
    }

    // The door (inline model 1) standing at the origin, or another model.
    centity *Entity(int number, int model = MODEL_DOOR, int trType = 0)
    {
        // The entity comes from the client's own table and keeps what earlier code left in it: the
        // fields not set here, such as origin, destructible or ownPhysics, are up to the caller.
        centity *ent = CG_GetEntity(0, number);
        ent->eType = ENT_TYPE_MOVER;
        // The marker makes inlineModel count; a test that wants the display object's model instead
        // sets modelMarker back to 0.
        ent->modelMarker = CG_INLINE_MODEL_MARKER;
        ent->inlineModel = (uint16_t)model;
        ent->contents = 1;
        // These bounds, not the model's box, decide whether a query's box reaches the entity. The
        // pair model stands at y 0 to 16, yet a query over y 195 to 210 is expected to offer it.
        // They also let a test move the origin without touching the bounds.
        ent->absmin = V(-600, -600, -100);
        ent->absmax = V(600, 600, 200);
        ent->poseTrType = trType;
        ent->linked = 1;
        return ent;
    }

    std::vector<char> scratch;
};

TEST_F(PhysQueryTest, TwoQueriesOverOneBrushShareItsProxyThroughTheirOwnSlots)
{
    // Two bodies' boxes over the block, asked about from two pair jobs.
    VT_QueryResult a = Query(110, -10, 10, 120, 0, 20, VT_GROUP_WORLD, 0);
    VT_QueryResult b = Query(140, 0, 30, 150, 10, 40, VT_GROUP_WORLD, 1);
    // Both boxes lie inside the block and start at z 10 or higher, above the floor's widened top
    // at 0.51, so the block is the one answer.
    ASSERT_EQ(1, a.singleCount);
    ASSERT_EQ(1, b.singleCount);
    VT_Proxy *block = a.singles;
    EXPECT_EQ(block, b.singles);
    // One node after two queries: the second found the proxy the first had built.
    EXPECT_EQ(1, TreeSize(ProxyCache()));
    // A null link in each slot means the block ends both one-entry lists independently.
    EXPECT_EQ(nullptr, block->host.queryNext[0]);
    EXPECT_EQ(nullptr, block->host.queryNext[1]);

    // A third query meeting the floor and the block links both in its slot
    // without disturbing the first two results.
    VT_QueryResult c = Query(90, -10, -5, 110, 0, 5, VT_GROUP_WORLD, 2);
    // The order of the list is not promised, so the block is searched for rather than expected at
    // an index.
    std::vector<VT_Proxy *> got = Singles(c);
    ASSERT_EQ(2u, got.size());
    EXPECT_NE(got.end(), std::find(got.begin(), got.end(), block));
    EXPECT_EQ(2, TreeSize(ProxyCache()));
    EXPECT_EQ(nullptr, block->host.queryNext[0]);

    // The block's proxy: the world body, identity transforms, a brush shape
    // over the map's corners, and bounds widened by 0.51.
    EXPECT_EQ(VT_GetWorldBody(), block->body);
    EXPECT_EQ(PHYS_QUERY_PROXY, block->flags);
    EXPECT_EQ(nullptr, block->activationCallback);
    // The caches are ordered by callbackOwner, so for a plain brush the owner doubles as the
    // lookup key.
    EXPECT_EQ(block->owner, block->callbackOwner);
    ASSERT_NE(nullptr, block->shape);
    // Owners are addresses cut to 32 bits, hence the cast through uintptr_t before narrowing.
    // Compare them in that form and never turn one back into a pointer where pointers are wider.
    EXPECT_EQ(block->owner, (uint32_t)(uintptr_t)Geom(block)->source_brush);
    EXPECT_TRUE(Geom(block)->is_temporary);
    EXPECT_EQ(block, Phys_FindProxy(block->owner));
    EXPECT_NEAR(100.0f - 0.51f, block->mins[0], 1e-3f);
    EXPECT_NEAR(64.0f + 0.51f, block->maxs[2], 1e-3f);
}

TEST_F(PhysQueryTest, TerrainIsOneProxyPerPartitionOverTheMapsVertices)
{
    // Two boxes near opposite corners of the second patch, both straddling its plane at z -40.
    // Getting one proxy for both shows that the partition, not the triangle, is the unit.
    VT_QueryResult a = Query(620, 620, -45, 630, 630, -35, VT_GROUP_WORLD, 0);
    VT_QueryResult b = Query(680, 680, -45, 690, 690, -35, VT_GROUP_WORLD, 1);
    ASSERT_EQ(1, a.singleCount);
    ASSERT_EQ(1, b.singleCount);
    EXPECT_EQ(a.singles, b.singles);
    VT_Proxy *p = a.singles;
    ASSERT_NE(nullptr, p->shape);
    ASSERT_EQ(PHYS_GEOM_PARTITION, Geom(p)->get_type());
    const gjk_partition_t *shape = static_cast<const gjk_partition_t *>(p->shape);
    ASSERT_NE(nullptr, shape->partition);
    EXPECT_EQ((uint32_t)(uintptr_t)shape->partition, p->callbackOwner);
    EXPECT_EQ(shape->partition->nuinds, shape->index_count);
    // The shape points into the map's index and vertex arrays instead of copying them, so it is
    // usable only while that map stays loaded.
    EXPECT_EQ(cm_clipMap.uinds + shape->partition->fuind, shape->indices);
    EXPECT_EQ(cm_clipMap.verts, shape->vertices);
    EXPECT_EQ(7, p->surfaceType);
    EXPECT_EQ((uint32_t)VT_GROUP_WORLD, p->groupBits);
    EXPECT_NEAR(-40.0f - 0.51f, p->mins[2], 1e-3f);
    EXPECT_NEAR(700.0f + 0.51f, p->maxs[0], 1e-3f);
}

TEST_F(PhysQueryTest, EachFlagOffersItsOwnKindOfGeometry)
{
    Entity(5);   // the door, in every box below
    struct Case
    {
        const char *name;
        uint32_t flags;
        bool entityCollision;
        int singles;
        uint32_t groupBits;
    };
    // Each row lists what is asked for and what should come back. In the last row the door is
    // linked and in reach, but the dvar outranks the flags and just the floor is left.
    const Case cases[] = {
        {"world only", VT_GROUP_WORLD, true, 1, VT_GROUP_WORLD},
        {"entities only", VT_GROUP_ENTITIES, true, 1, VT_GROUP_ENTITIES},
        {"world and entities", VT_GROUP_WORLD | VT_GROUP_ENTITIES, true, 2, VT_GROUP_WORLD | VT_GROUP_ENTITIES},
        {"entity collision off", 0x7, false, 1, VT_GROUP_WORLD},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Empty caches for each row, so no proxy built under the previous row's flags or dvar can
        // be handed out again.
        NewPass();
        Dvar_SetBool(phys_entityCollision, c.entityCollision);
        VT_QueryResult r = Query(-4, -4, -4, 4, 4, 4, c.flags);   // the floor and the door's foot
        EXPECT_EQ(c.singles, r.singleCount);
        EXPECT_EQ(0, r.compoundCount);
        // The result's bits are the union of what was offered, not a copy of the request: asking
        // with 0x7 while entities are off returns the world bit alone.
        EXPECT_EQ(c.groupBits, r.groupBits);
        for (VT_Proxy *p : Singles(r))
            EXPECT_NE(0u, p->groupBits & c.groupBits);
        if (!(c.flags & VT_GROUP_ENTITIES) || !c.entityCollision)
        {
            for (VT_Proxy *p : Singles(r))
                EXPECT_EQ((uint32_t)VT_GROUP_WORLD, p->groupBits);
        }
    }
}

TEST_F(PhysQueryTest, DestructibleCarriesItsCallbackOnlyForActivatingQueries)
{
    centity *door = Entity(7);
    door->destructible = 1;
    centity *pair = Entity(8, MODEL_PAIR);
    pair->destructible = 1;
    // The two masks differ only in bit 0x8, so a difference between the rounds comes from that
    // bit.
    for (uint32_t flags : {0x2u, 0xAu})
    {
        SCOPED_TRACE(flags);
        NewPass();
        bool activating = (flags & VT_GROUP_ACTIVATING) != 0;
        VT_QueryResult r = Query(-600, -600, 1, 600, 600, 50, flags);
        // The door's single brush arrives as a single proxy and the pair's two brushes as one
        // compound, so one query covers both kinds.
        ASSERT_EQ(1, r.singleCount);
        ASSERT_EQ(1, r.compoundCount);
        VT_Proxy *single = r.singles;
        EXPECT_EQ(activating ? PHYS_QUERY_PROXY_CALLBACK : PHYS_QUERY_PROXY, single->flags);
        EXPECT_EQ(activating ? (void *)&phys_destructibleActivation : nullptr, single->activationCallback);
        // For an entity the callback's owner is the entity and not its brush; this is the value
        // the activation callback is later called with.
        EXPECT_EQ((uint32_t)(uintptr_t)door, single->callbackOwner);
        EXPECT_EQ((uint32_t)VT_GROUP_ENTITIES, single->groupBits);

        VT_CompoundProxy *c = r.compounds;
        // VT_AsProxy views a compound through the fields it shares with a plain proxy, here the
        // flags and below the bounds.
        EXPECT_EQ(activating ? PHYS_QUERY_COMPOUND_CALLBACK : PHYS_QUERY_COMPOUND, VT_AsProxy(c)->flags);
        EXPECT_EQ(activating ? (void *)&phys_destructibleActivation : nullptr, c->activationCallback);
        EXPECT_EQ((uint32_t)(uintptr_t)pair, c->callbackOwner);
        ASSERT_EQ(2, c->partCount);
        // The parts chain through next, apart from the query slots. They keep the same plain flags
        // in both rounds, because the callback sits on the compound alone.
        for (VT_Proxy *p = c->parts; p; p = p->next)
        {
            EXPECT_EQ((uint32_t)(VT_PROXY_SINGLE | VT_PROXY_PART), p->flags);
            EXPECT_EQ((uint32_t)VT_GROUP_ENTITIES, p->groupBits);
        }
        // The compound's box is the union of its two boxes (x 200 to 236).
        EXPECT_NEAR(200.0f - 0.51f, VT_AsProxy(c)->mins[0], 1e-3f);
        EXPECT_NEAR(236.0f + 0.51f, VT_AsProxy(c)->maxs[0], 1e-3f);
    }
}

TEST_F(PhysQueryTest, ModelEntityCollidesThroughItsDisplayObjectsFirstModel)
{
    // The arena outlives a test, so it is set up only if nothing in this process has done so yet.
    if (!mt_arenaBase[0])
        MT_InitArena(0);   // display objects keep their model lists there
    Com_InitDObjs();
    static PhysCollmapGeom boxes[12];
    for (int i = 0; i < 12; ++i)
    {
        boxes[i] = PhysCollmapGeom{};
        boxes[i].type = PHYS_COLLMAP_BOX;
        boxes[i].axis[0].x = boxes[i].axis[1].y = boxes[i].axis[2].z = 1.0f;
        boxes[i].origin = V(10.0f * i, 0, 0);
        boxes[i].halfLengths = V(2, 2, 2);
    }
    // The three maps share one array and differ only in how many of its boxes they count: 3, 1 or
    // 12.
    static PhysCollmap three = {3, boxes, {}}, one = {1, boxes, {}}, twelve = {12, boxes, {}};
    static XModel model;
    static XAnimTree tree;
    XModel *models[1] = {&model};
    centity *ent = Entity(40);
    // Without the marker the entity stops using an inline model and goes through its display
    // object.
    ent->modelMarker = 0;
    ent->origin = V(0, 0, 30);

    struct Case
    {
        const char *name;
        PhysCollmap *physMap, *plainMap;
        bool displayObject;
        int singles, parts;
    };
    // In the first row both maps are set and three parts come back, so the physics map wins over
    // the plain one. A plain map of one box is offered as a single, while one of twelve gives
    // nothing at all.
    const Case cases[] = {
        {"physics map of three", &three, &one, true, 0, 3},
        {"plain map of one", nullptr, &one, true, 1, 0},
        {"plain map of twelve", nullptr, &twelve, true, 0, 0},
        {"no collision map", nullptr, nullptr, true, 0, 0},
        {"no display object", &three, nullptr, false, 0, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        NewPass();
        // Clears the previous row's display object; otherwise the last row, which makes none,
        // would still find one.
        Com_InitDObjs();
        model = XModel{};
        model.physCollmap = c.physMap;
        model.collmap = c.plainMap;
        if (c.displayObject)
        {
            ASSERT_NE(nullptr, Com_ClientDObjCreate(ent->number, models, 1, &tree, 0));
        }
        // The box spans z 20 to 40 around the entity at 30, whose first box reaches from 28 to 32.
        VT_QueryResult r = Query(-4, -4, 20, 4, 4, 40, VT_GROUP_ENTITIES);
        EXPECT_EQ(c.singles, r.singleCount);
        EXPECT_EQ(c.parts ? 1 : 0, r.compoundCount);
        if (c.parts && r.compounds)
        {
            EXPECT_EQ(c.parts, r.compounds->partCount);
            // The boxes stand where the entity does.
            EXPECT_NEAR(28.0f - 0.51f, VT_AsProxy(r.compounds)->mins[2], 1e-3f);
        }
        if (c.singles && r.singles)
        {
            EXPECT_EQ(PHYS_GEOM_AABB, Geom(r.singles)->get_type());
        }
    }
    // The objects were made from the local models array, so the table is emptied before that array
    // goes away.
    Com_InitDObjs();
}

// A server entity collides with its inline model when it is a
// "script_brushmodel", else with its server display object's first model;
// its shapes are pooled and carry the entity.
TEST_F(PhysQueryTest, ServerEntityCollidesWithItsBrushModelOrItsDisplayObjectsFirstModel)
{
    if (!mt_arenaBase[0])
        MT_InitArena(0);   // display objects keep their model lists there
    // The string table may already be open from an earlier test, and the class names below need
    // it.
    if (!Scr_IsStringTableOpen(SCRIPTINSTANCE_SERVER))
        Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    Com_InitDObjs();
    static PhysCollmapGeom box = {};
    box.type = PHYS_COLLMAP_BOX;
    box.axis[0].x = box.axis[1].y = box.axis[2].z = 1.0f;
    box.halfLengths = V(2, 2, 2);
    static PhysCollmap boxMap = {1, &box, {}};
    static XModel model;
    model = XModel{};
    model.physCollmap = &boxMap;
    static XAnimTree tree;
    XModel *models[1] = {&model};
    uint16_t brushModel = Scr_InternString("script_brushmodel", SCRIPTINSTANCE_SERVER, 1);
    uint16_t origin = Scr_InternString("script_origin", SCRIPTINSTANCE_SERVER, 1);

    struct Case
    {
        const char *name;
        uint16_t classname;
        bool displayObject;
        PhysGeomType type;   // 0: no shape
        uint32_t userDataOffset;   // a model's parts count from the owner plus one
    };
    // The first row also has a display object, yet expects the two-brush list, so the class name
    // decides. The other rows have the same inline index and must ignore it: a box shape means the
    // model was used, and no display object means no shape.
    const Case cases[] = {
        {"brush model", brushModel, true, PHYS_GEOM_LIST, 0},
        {"model", origin, true, PHYS_GEOM_AABB, 1},
        {"no class name", 0, true, PHYS_GEOM_AABB, 1},
        {"model without a display object", origin, false, (PhysGeomType)0, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        Com_InitDObjs();
        GameEntity ent = {};
        ent.s.number = 77;
        ent.s.index = MODEL_PAIR;
        // The class name is stored by entity number and not in ent, so it outlives this local; the
        // test resets number 77 at its end.
        G_SetEntityClassName(ent.s.number, c.classname);
        if (c.displayObject)
        {
            ASSERT_NE(nullptr, Com_ServerDObjCreate(ent.s.number, models, 1, &tree));
        }
        phys_gjk_geom *geom = Phys_GetServerEntityGeom(&ent);
        if (!c.type)
        {
            EXPECT_EQ(nullptr, geom);
            continue;
        }
        ASSERT_NE(nullptr, geom);
        EXPECT_EQ(c.type, geom->get_type());
        // For an entity at address A the brush model's shape carries A and the model's first part
        // A + 1.
        EXPECT_EQ((uint32_t)(uintptr_t)&ent + c.userDataOffset, geom->user_data);
        // The caller owns the shape it is given and hands it back, else each row would keep one
        // pool entry.
        Phys_FreeGeom(geom);
    }
    G_SetEntityClassName(77, 0);
    Com_InitDObjs();
}

TEST_F(PhysQueryTest, KinematicObjectsAreEachOfferedOnceToQueriesThatDoNotActivate)
{
    // Their capsules all carry the same value; each still gets its own proxy.
    PhysObj *a = Phys_ObjCreateKinematic(Vec3{0.0f, 0.0f, 0.0f}, 901);
    PhysObj *b = Phys_ObjCreateKinematic(Vec3{40.0f, 0.0f, 0.0f}, 902);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    // The second round repeats the query without a new pass, so it must be served from the filled
    // caches and still list each object once.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        VT_QueryResult r = Query(-100, -100, 20, 100, 100, 60, VT_GROUP_ENTITIES);
        std::vector<VT_Proxy *> got = Singles(r);
        ASSERT_EQ(2u, got.size());
        // A set makes a duplicate visible: one body offered twice would leave a single entry and
        // fail the comparison below.
        std::set<VT_Body *> bodies;
        for (VT_Proxy *p : got)
        {
            bodies.insert(p->body);
            EXPECT_EQ((uint32_t)VT_GROUP_ENTITIES, p->groupBits);
            EXPECT_EQ(PHYS_QUERY_PROXY, p->flags);
            EXPECT_EQ(p->body == a->body ? a->geom : b->geom, p->shape);
        }
        EXPECT_EQ((std::set<VT_Body *>{a->body, b->body}), bodies);
        EXPECT_EQ((uint32_t)VT_GROUP_ENTITIES, r.groupBits);
    }
    EXPECT_EQ(2, TreeSize(ProxyCache()));
    EXPECT_EQ(0, Query(-100, -100, 20, 100, 100, 60, VT_GROUP_ENTITIES | VT_GROUP_ACTIVATING).singleCount);
    // A query for the world alone gets no kinematic body.
    VT_QueryResult world = Query(-100, -100, 20, 100, 100, 60, VT_GROUP_WORLD);
    // The box reaches x 100 and the block's widened side begins at 99.49, so the world may well
    // answer. The check is therefore on the groups and not on an empty result.
    for (VT_Proxy *p : Singles(world))
        EXPECT_EQ((uint32_t)VT_GROUP_WORLD, p->groupBits);
    EXPECT_EQ(0u, world.groupBits & ~(uint32_t)VT_GROUP_WORLD);
    Phys_ObjDestroy(0, a);
    Phys_ObjDestroy(0, b);
}

TEST_F(PhysQueryTest, EntitiesInRagdollOrPhysicsMotionOrSimulatingThemselvesAreNotOffered)
{
    struct Case
    {
        const char *name;
        int poseTrType, currentTrType, ownPhysics, eType;
        bool ragdolls;
        int singles;
    };
    // Motion type 8 rules an entity out whether it stands in the pose or in the current state. The
    // ragdoll types do so only while ragdolls are enabled: type 12 with the dvar off is still
    // offered.
    const Case cases[] = {
        {"still", 0, 0, 0, ENT_TYPE_MOVER, true, 1},
        {"pose in physics motion", 8, 0, 0, ENT_TYPE_MOVER, true, 0},
        {"state in physics motion", 0, 8, 0, ENT_TYPE_MOVER, true, 0},
        {"ragdoll motion", 11, 0, 0, ENT_TYPE_MOVER, true, 0},
        {"ragdoll motion, ragdolls off", 0, 12, 0, ENT_TYPE_MOVER, false, 1},
        {"own physics", 0, 0, 1, ENT_TYPE_MOVER, true, 0},
        {"another type", 0, 0, 0, 1, true, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        NewPass();
        Phys_ResetEntityQuery();
        centity *ent = Entity(9);
        ent->poseTrType = c.poseTrType;
        // Entity() does not reset this field or ownPhysics, so each row writes both; a value left
        // from the row before would otherwise hide the entity.
        ent->currentTrType = c.currentTrType;
        ent->ownPhysics = c.ownPhysics;
        ent->eType = c.eType;
        Dvar_SetBool(phys_ragdollEnable, c.ragdolls);
        EXPECT_EQ(c.singles, Query(-4, -4, 10, 4, 4, 20, VT_GROUP_ENTITIES).singleCount);
    }
}

TEST_F(PhysQueryTest, MovingEntityRidesAKinematicBodyForTwoFramesAfterItsLastQuery)
{
    centity *still = Entity(3);
    // A motion type of 1 is enough to have the entity carried by a temporary body instead of
    // standing in the world body.
    centity *moving = Entity(4, MODEL_PAIR, 1);
    moving->origin = V(0, 0, 5);
    VT_QueryResult r = Query(-600, -600, 1, 600, 600, 50, VT_GROUP_ENTITIES);
    ASSERT_EQ(1, r.singleCount);
    ASSERT_EQ(1, r.compoundCount);
    // The still door is placed in the world by its own transform.
    EXPECT_EQ(VT_GetWorldBody(), r.singles->body);
    EXPECT_FLOAT_EQ(0.0f, r.singles->worldTransform[3][2]);
    PhysEntityBody *node = Phys_GetEntityBodies();
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(moving, node->entity);
    EXPECT_EQ(nullptr, node->next);
    // The proxy refers to the body embedded in the node's kinematic body, so the node has to live
    // as long as proxies made from it are in use.
    EXPECT_EQ(&node->body->body, r.compounds->parts->body);
    EXPECT_FLOAT_EQ(5.0f, node->body->body.transform[3][2]);
    (void)still;

    // Frames f+1 and f+2 keep the body following the entity; f+3 frees it.
    int kinematicBefore = VT_GetKinematicBodyCount();
    // Three updates with no query between them. The entity rises by one unit each time, so a body
    // that is kept but not updated would fail too: it must read 6, then 7.
    for (int frame = 1; frame <= 3; ++frame)
    {
        SCOPED_TRACE(frame);
        moving->origin = V(0, 0, 5.0f + frame);
        Phys_UpdateEntityBodies();
        if (frame < 3)
        {
            ASSERT_EQ(node, Phys_GetEntityBodies());
            EXPECT_FLOAT_EQ(5.0f + frame, node->body->ownTransform[3][2]);
        }
        else
        {
            EXPECT_EQ(nullptr, Phys_GetEntityBodies());
            // The count falls by one, which shows that the body itself was released and not merely
            // unlinked from the list.
            EXPECT_EQ(kinematicBefore - 1, VT_GetKinematicBodyCount());
        }
    }

    // A query in between starts the three frames again.
    NewPass();
    Query(-600, -600, 1, 600, 600, 50, VT_GROUP_ENTITIES);
    Phys_UpdateEntityBodies();
    Phys_UpdateEntityBodies();
    NewPass();
    // Two updates have gone by since the last query. If this query did not restart the count, the
    // next update would be the third and free the body; instead it lasts two more and goes on the
    // third.
    Query(-600, -600, 1, 600, 600, 50, VT_GROUP_ENTITIES);
    Phys_UpdateEntityBodies();
    Phys_UpdateEntityBodies();
    EXPECT_NE(nullptr, Phys_GetEntityBodies());
    Phys_UpdateEntityBodies();
    EXPECT_EQ(nullptr, Phys_GetEntityBodies());
}

TEST_F(PhysQueryTest, MovingEntityWithoutABodyLeftIsOfferedStillWhereItStands)
{
    // The entities past the 128 temporary bodies stand still.
    const int count = PHYS_ENTITY_BODY_COUNT + 12;
    int kinematicBefore = VT_GetKinematicBodyCount();
    int offeredStill = 0;
    for (int i = 0; i < count; ++i)
    {
        centity *ent = Entity(100 + i, MODEL_DOOR, 1);
        ent->origin = V(0, 0, (float)i);
        VT_QueryResult r = {};
        // Asks about one entity directly, without a box or the entity tree, so each call concerns
        // just this entity and its own zeroed result.
        Phys_QueryClientEntity(ent, &r, VT_GROUP_ENTITIES);
        ASSERT_EQ(1, r.singleCount);
        VT_Proxy *p = r.singles;
        if (p->body == VT_GetWorldBody())
        {
            ++offeredStill;
            // These comparisons are of addresses. A still proxy points at its own localTransform,
            // while one riding a body points at the body's transform and so sees the body move
            // without being rebuilt.
            EXPECT_EQ(p->worldTransform, p->localTransform);
            EXPECT_FLOAT_EQ((float)i, p->worldTransform[3][2]);
        }
        else
        {
            EXPECT_EQ(p->body->transform, p->worldTransform);
        }
    }
    int made = VT_GetKinematicBodyCount() - kinematicBefore;
    EXPECT_EQ(PHYS_ENTITY_BODY_COUNT, made);
    // With 140 entities and 128 bodies, 12 are left to be offered still; none is dropped.
    EXPECT_EQ(count - made, offeredStill);
    // Only the entities with a body hold a node.
    EXPECT_EQ(made, phys_pools[PHYS_POOL_KINEMATIC_BODY].liveCount);
    int listed = 0;
    for (PhysEntityBody *node = Phys_GetEntityBodies(); node; node = node->next)
        ++listed;
    EXPECT_EQ(made, listed);
}

TEST_F(PhysQueryTest, RemovingAMiddleBodyKeepsItsNeighbours)
{
    centity *ents[3];
    for (int i = 0; i < 3; ++i)
        ents[i] = Entity(20 + i, MODEL_DOOR, 1);
    // Querying them one at a time fixes the order in which the bodies are made, and so the order
    // of the list.
    for (int i = 0; i < 3; ++i)
    {
        // Only this one is in the entity tree.
        for (int j = 0; j < 3; ++j)
            ents[j]->linked = j == i;
        Query(-4, -4, 10, 4, 4, 20, VT_GROUP_ENTITIES);
    }
    // Newest first: 22, 21, 20.
    ASSERT_EQ(ents[2], Phys_GetEntityBodies()->entity);
    // The middle of the list is the case where both neighbours must be joined: 22, 21, 20 becomes
    // 22, 20.
    Phys_RemoveEntityBody(ents[1]);
    PhysEntityBody *head = Phys_GetEntityBodies();
    ASSERT_NE(nullptr, head);
    EXPECT_EQ(ents[2], head->entity);
    ASSERT_NE(nullptr, head->next);
    EXPECT_EQ(ents[0], head->next->entity);
    EXPECT_EQ(nullptr, head->next->next);
    EXPECT_EQ(2, phys_pools[PHYS_POOL_KINEMATIC_BODY].liveCount);
    // An entity without a body, and the head.
    Phys_RemoveEntityBody(ents[1]);
    // The call before this had nothing to remove and must leave the list as it was. Removing 22
    // then has to move the head on to 20.
    Phys_RemoveEntityBody(ents[2]);
    ASSERT_NE(nullptr, Phys_GetEntityBodies());
    EXPECT_EQ(ents[0], Phys_GetEntityBodies()->entity);
    EXPECT_EQ(nullptr, Phys_GetEntityBodies()->next);
}

TEST_F(PhysQueryTest, ElevenActivationsInAFrameDamageTenAndLeaveTheLockFree)
{
    // Each entity's destructible: a body of 1000 that takes bullets at half.
    DestructiblePiece body = {};
    body.maxHealth = 1000;
    body.bulletDamageScale = 0.5f;
    body.states[0].model = (XModel *)(void *)&body;   // only ever compared
    DestructibleDef def = {"crate", nullptr, 1, &body, 0};
    Destructible *records[11];
    for (int i = 0; i < 11; ++i)
    {
        centity *ent = Entity(30 + i);
        ent->origin = V((float)i, 2, 3);
        ent->destructible = 1;
        records[i] = CG_AllocDestructible(30 + i, 0);
        records[i]->def = &def;
        records[i]->pieceHealth[0] = 1000;
        // Calls the callback directly, with the entity's address cut to 32 bits just as a proxy's
        // callbackOwner holds it. An activation is only queued here; the damage comes when the
        // queue is processed.
        phys_destructibleActivation.activate(nullptr, (uint32_t)(uintptr_t)ent);
    }
    // The queue stops at its limit of ten, so the eleventh activation is dropped and not kept for
    // later.
    EXPECT_EQ(PHYS_MAX_DESTRUCTIBLE_ACTIVATIONS, Phys_GetDestructibleQueueCount());
    CgDestructibleView *view = CG_GetDestructibleView();
    view->traceCount = 0;
    view->traceHitModel = 0;   // the trace hits nothing: the body is hit
    Phys_ProcessDestructibleActivations();
    // Damage 100 of means 10 (a bullet's scale) at the origin, straight up.
    EXPECT_EQ(10, view->traceCount);
    // The view holds the last trace, that of the tenth entity at x 9, so the queue was worked
    // through in order. With z at 3 the trace runs from -2 to 8.
    EXPECT_FLOAT_EQ(9.0f, view->traceStart.x);
    EXPECT_FLOAT_EQ(3.0f - 5.0f, view->traceStart.z);
    EXPECT_FLOAT_EQ(3.0f + 5.0f, view->traceEnd.z);
    // 100 points at the bullet scale of 0.5 take 50 off 1000, leaving 950. The eleventh body was
    // never queued and keeps its 1000.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(i < 10 ? 950 : 1000, records[i]->pieceHealth[0]) << i;
    for (Destructible *record : records)
        CG_FreeDestructible(record);
    EXPECT_EQ(0, Phys_GetDestructibleQueueCount());

    // Another thread can take the queue's lock at once.
    auto takeLock = []
    {
        Sys_EnterCriticalSection(CRITSECT_DESTRUCTIBLE);
        Sys_LeaveCriticalSection(CRITSECT_DESTRUCTIBLE);
    };
    // It takes another thread to show this: a lock that its holder may enter again would let the
    // main thread in even if it had never been released.
    std::future<void> other = std::async(std::launch::async, takeLock);
    ASSERT_EQ(std::future_status::ready, other.wait_for(std::chrono::seconds(10)));
    // The next frame's activations are queued again.
    phys_destructibleActivation.activate(nullptr, (uint32_t)(uintptr_t)CG_GetEntity(0, 30));
    // Exactly one entry: processing emptied the queue, and reaching the limit in one frame does
    // not block the next.
    EXPECT_EQ(1, Phys_GetDestructibleQueueCount());
}

TEST_F(PhysQueryTest, ContactMaterialAveragesObjectsAndUsesThePairTableAgainstTheWorld)
{
    Dvar_SetFloat(phys_vehicleFriction, 0.3f, DVAR_SOURCE_INTERNAL);
    PhysObj objA = {}, objB = {};
    objA.friction = 0.8f;
    objA.bounce = 0.5f;
    objB.friction = 0.4f;
    objB.bounce = 0.1f;
    VT_Body bodyA = {}, bodyB = {};
    // The material code gets from a proxy to friction, bounce and vehicle through its body's
    // hostObject.
    bodyA.hostObject = &objA;
    bodyB.hostObject = &objB;
    VT_Proxy proxyA = {}, proxyB = {}, world = {};
    proxyA.body = &bodyA;
    proxyA.surfaceType = PHYS_BODY_MATERIAL_A;
    proxyB.body = &bodyB;
    proxyB.surfaceType = PHYS_BODY_MATERIAL_A;
    world.body = VT_GetWorldBody();
    world.surfaceType = 12;   // ice: friction 0.4, bounce 1 against the body material
    int vehicleRecord = 0;

    struct Case
    {
        const char *name;
        VT_Proxy *b;
        bool vehicle;
        float friction, bounce;
        uint32_t flags;
    };
    // Two objects average: (0.8 + 0.4) / 2 = 0.6 and (0.5 + 0.1) / 2 = 0.3. Against the world the
    // object's values are multiplied by the table's: 0.8 * 0.4 = 0.32 and 0.5 * 1 = 0.5. A vehicle
    // takes the dvar's 0.3 as friction, keeps its own bounce of 0.5 whatever it meets, and adds
    // bit 0x1 to the flags.
    const Case cases[] = {
        {"two objects", &proxyB, false, 0.6f, 0.3f, 0x20},
        {"object and world", &world, false, 0.8f * 0.4f, 0.5f, 0x20},
        {"vehicle and object", &proxyB, true, 0.3f, 0.5f, 0x21},
        {"vehicle and world", &world, true, 0.3f, 0.5f, 0x21},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Only whether the pointer is null matters in this test, so the address of an int stands
        // for a vehicle.
        objA.vehicle = c.vehicle ? &vehicleRecord : nullptr;
        VT_Candidate candidate = {nullptr, &proxyA, c.b, nullptr};
        VT_Manifold m = {};
        Phys_GetContactMaterial(&m, &candidate);
        EXPECT_NEAR(c.friction, m.friction, 1e-6f);
        EXPECT_NEAR(c.bounce, m.restitution, 1e-6f);
        EXPECT_FLOAT_EQ(3400.0f, m.maxBounceSpeed);
        EXPECT_EQ(c.flags, m.flags);
        // The partner is the candidate's second proxy, so the order of the two proxies in the
        // candidate matters.
        EXPECT_EQ((void *)c.b, m.partnerProxy);
    }
}

TEST_F(PhysQueryTest, BodyDroppedOnAMapBrushRestsOnIt)
{
    const float half[3] = {8.0f, 8.0f, 8.0f}, centre[3] = {};
    PhysPreset preset = {};
    preset.mass = 1.0f;
    preset.friction = 1.0f;
    preset.bounce = 0.0f;
    // Over the block, whose top is at 64.
    PhysObj *obj = Phys_ObjCreate(0, Vec3{}, &preset, Vec3{132.0f, 0.0f, 100.0f}, kIdentityAxis,
                                  Phys_CreateBoxGeom(half, centre, 0, 0, 0), -1);
    ASSERT_NE(nullptr, obj);
    // Closes the pass that SetUp opened before the world is stepped.
    VT_EndCandidates();
    // Times are counted from the current physics time, which need not be zero when the test
    // starts.
    int start = physTime;
    for (int t = 50; t <= 3000; t += 50)
        Phys_RunToTime(start + t);
    Axis3 axis;
    Vec3 origin;
    Phys_ObjGetTransform(obj, axis, origin);
    // The box's half height of 8 on the block's top at 64 puts its centre at 72. It starts with
    // its underside at 92, so it falls 28 units and has three seconds to settle.
    EXPECT_NEAR(72.0f, origin.z, 1.5f);
    EXPECT_NEAR(132.0f, origin.x, 1.0f);
    EXPECT_LT(fabsf(obj->body->linearVelocity[2]), 5.0f);
    Phys_ObjDestroy(0, obj);
}

// A kinematic object's own proxy asks the query for entities and meets the
// query's proxy of the same object: no contact comes of it (a body paired
// with itself once made a pair whose manifold list looped, and the step
// never returned).
TEST_F(PhysQueryTest, AKinematicObjectMakesNoContactWithItselfOrAnotherOne)
{
    PhysObj *a = Phys_ObjCreateKinematic(Vec3{0.0f, 0.0f, 400.0f}, -1);
    // Both objects hang at z 400, far above the block's top at 64, so a contact pair could only
    // come from the two of them.
    PhysObj *b = Phys_ObjCreateKinematic(Vec3{10.0f, 0.0f, 400.0f}, -1);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    VT_EndCandidates();
    int start = physTime;
    for (int t = 16; t <= 160; t += 16)
    {
        Phys_RunToTime(start + t);
        // Checked after each of the ten steps and not just at the end, so a pair that appears for
        // one step and goes again is caught too.
        ASSERT_EQ(0, VT_GetWorld()->contactPairs.liveCount) << "at " << t << " ms";
    }
    Phys_ObjDestroy(0, a);
    Phys_ObjDestroy(0, b);
}

TEST_F(PhysQueryTest, QueryOutOfStepMemoryOffersFewerProxiesAndWritesThroughNoNull)
{
    Entity(11, MODEL_PAIR);
    // The row of eight boxes and the pair model, with room for a few records
    // past the candidate batches.
    for (uint32_t bytes : {64u, 400u, 900u, 2000u, 6000u})
    {
        SCOPED_TRACE(bytes);
        // Everything in the pass comes from this small arena, so the sizes in the loop make it run
        // out at different points of the query.
        NewPass(bytes);
        // The box starts at z 1, above the floor's widened top at 0.51, so at most the eight boxes
        // and the pair model can answer.
        VT_QueryResult r = Query(-310, 195, 1, 240, 210, 12, VT_GROUP_WORLD | VT_GROUP_ENTITIES);
        std::vector<VT_Proxy *> singles = Singles(r);
        // A proxy that was counted but not linked, or linked but not counted, would show up here.
        EXPECT_EQ((size_t)r.singleCount, singles.size());
        EXPECT_LE(r.singleCount, 8);
        // The cache holds just what was offered: a proxy that ran out of memory while being built
        // must not stay behind for a later query to find.
        EXPECT_EQ(r.singleCount, TreeSize(ProxyCache()));
        for (VT_Proxy *p : singles)
        {
            ASSERT_NE(nullptr, p->shape);
            EXPECT_EQ((uint32_t)VT_GROUP_WORLD, p->groupBits);
        }
        EXPECT_EQ((size_t)r.compoundCount, Compounds(r).size());
        // A compound is offered with both parts or not at all; half a model would leave a hole in
        // the entity.
        for (VT_CompoundProxy *c : Compounds(r))
            EXPECT_EQ(2, c->partCount);
    }
    // With room for everything, everything is offered.
    NewPass();
    VT_QueryResult r = Query(-310, 195, 1, 240, 210, 12, VT_GROUP_WORLD | VT_GROUP_ENTITIES);
    EXPECT_EQ(8, r.singleCount);
    EXPECT_EQ(1, r.compoundCount);
}

TEST_F(PhysQueryTest, QueriesAtOnceBuildOneProxyPerBrushAndEntityAndOneTemporaryBody)
{
    // The main thread's trace slot, the two workers', a third and the sound
    // thread's: each thread walks the map with its own stamps.
    const int traceSlots[] = {0, 1, 2, 3, CM_SOUND_TRACE_SLOT};
    // Must match the number of trace slots above. The thread's index is also its query slot, so
    // each proxy needs a link for slots 0 to 4.
    const int threads = 5;
    Entity(60);
    Entity(61, MODEL_PAIR, 1);
    // A race shows only now and then, so the whole contest is run twenty times from empty caches.
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        NewPass();
        std::atomic<int> ready{0};
        // Sized up front and written by index: each thread touches its own element only, so the
        // results need no lock.
        std::vector<std::vector<VT_Proxy *>> got(threads);
        std::vector<std::vector<VT_CompoundProxy *>> gotCompounds(threads);
        auto work = [&](int t)
        {
            CM_SetTraceThreadSlot(traceSlots[t]);
            // Each thread reports in and spins until all five have, so the queries start as close
            // together as possible and compete to build the same proxies.
            ++ready;
            while (ready.load() < threads)
                std::this_thread::yield();
            VT_QueryResult r = Query(-310, 195, 1, 240, 210, 12, VT_GROUP_WORLD | VT_GROUP_ENTITIES, t);
            got[t] = Singles(r);
            gotCompounds[t] = Compounds(r);
        };
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back(work, t);
        for (std::thread &w : workers)
            w.join();
        // Eight boxes and the still door as singles, the moving pair as the
        // one compound, riding the one temporary body made for it.
        ASSERT_EQ(9u, got[0].size());
        std::set<VT_Proxy *> first(got[0].begin(), got[0].end());
        for (int t = 1; t < threads; ++t)
        {
            // Compared as sets, because the order in which a thread links the proxies may differ
            // while the proxies themselves must be the same.
            EXPECT_EQ(first, std::set<VT_Proxy *>(got[t].begin(), got[t].end()));
            ASSERT_EQ(1u, gotCompounds[t].size());
            EXPECT_EQ(gotCompounds[0][0], gotCompounds[t][0]);
        }
        EXPECT_EQ(9, TreeSize(ProxyCache()));
        EXPECT_EQ(1, TreeSize(CompoundCache()));
        ASSERT_NE(nullptr, Phys_GetEntityBodies());
        EXPECT_EQ(nullptr, Phys_GetEntityBodies()->next);
        EXPECT_EQ(&Phys_GetEntityBodies()->body->body, gotCompounds[0][0]->parts->body);
        // Releases the temporary body, so the threads of the next round compete to make it again
        // instead of finding it ready.
        Phys_ResetEntityQuery();
    }
}

TEST_F(PhysQueryTest, ADormantPropTouchedByABodyIsOfferedWithItsCallback)
{
    // One brush prop (the door) in a brush list of the test's own.
    DynEntLists l = DynEnt_Lists();
    // Saved because the entries set below point at locals of this test; they must be put back
    // before it returns.
    DynEntDef *savedDef = l.defs[DYNENT_LIST_BRUSH];
    DynEntPose *savedPose = l.poses[DYNENT_LIST_BRUSH];
    DynEntClient *savedClient = l.clients[DYNENT_LIST_BRUSH];
    DynEntColl *savedColl = l.colls[DYNENT_LIST_BRUSH];
    uint16_t savedCount = l.counts[DYNENT_COUNT_BRUSHES];
    DynEntDef def = {};
    def.type = DYNENT_TYPE_CLUTTER;
    def.rotation = {0, 0, 0, 1};
    def.origin = V(0, 0, 0);
    def.brushModel = MODEL_DOOR;
    def.contents = 1;
    DynEntPose pose = {def.rotation, def.origin, 50};
    DynEntClient client = {};
    client.flags = DYNENT_CL_ACTIVE | DYNENT_CL_SOLID;
    DynEntColl coll = {};
    l.defs[DYNENT_LIST_BRUSH] = &def;
    l.poses[DYNENT_LIST_BRUSH] = &pose;
    l.clients[DYNENT_LIST_BRUSH] = &client;
    l.colls[DYNENT_LIST_BRUSH] = &coll;
    l.counts[DYNENT_COUNT_BRUSHES] = 1;
    // The tree is set up after the lists are swapped and before the prop is linked, so it starts
    // without links to the props of the saved list.
    DynEnt_InitCollWorld(DYNENT_TREE_CLIENT_BRUSH, V(-8192, -8192, -8192), V(8192, 8192, 8192));
    DynEntCl_LinkBrush(0);
    EXPECT_TRUE(client.flags & DYNENT_CL_LINKED);

    VT_QueryResult r = Query(-600, -600, 1, 600, 600, 50, 0x4 | VT_GROUP_ACTIVATING);
    // The prop may arrive as a single or as a compound, so both lists are searched for the
    // definition's address, which the callback's owner holds.
    bool offered = false;
    for (VT_Proxy *p : Singles(r))
        if (p->callbackOwner == (uint32_t)(uintptr_t)&def)
            offered = p->activationCallback == (void *)&phys_dynamicEntActivation;
    for (VT_CompoundProxy *c : Compounds(r))
        if (c->callbackOwner == (uint32_t)(uintptr_t)&def)
            offered = c->activationCallback == (void *)&phys_dynamicEntActivation;
    EXPECT_TRUE(offered);
    // A box away from it offers nothing of it.
    NewPass();
    r = Query(2000, 2000, 1, 2100, 2100, 50, 0x4 | VT_GROUP_ACTIVATING);
    EXPECT_EQ(0, r.singleCount + r.compoundCount);

    // Empties the tree of its link to the local prop before the saved lists return; otherwise it
    // would go on naming a prop by an index into another list.
    DynEnt_InitCollWorld(DYNENT_TREE_CLIENT_BRUSH, V(-8192, -8192, -8192), V(8192, 8192, 8192));
    l.defs[DYNENT_LIST_BRUSH] = savedDef;
    l.poses[DYNENT_LIST_BRUSH] = savedPose;
    l.clients[DYNENT_LIST_BRUSH] = savedClient;
    l.colls[DYNENT_LIST_BRUSH] = savedColl;
    l.counts[DYNENT_COUNT_BRUSHES] = savedCount;
}

// The caches' trees stay height-balanced and ordered whatever order the
// owners come in; equal keys are all kept.
TEST(PhysTreeTest, InsertKeepsTheTreeBalancedAndOrdered)
{
    struct Check
    {
        // Returns the subtree's height and clears ok when a rule is broken. The range lo to hi is
        // inclusive and narrows to the parent's key on the way down, which catches a node that
        // fits its parent but not a higher ancestor.
        static int Height(const VT_Proxy *n, bool *ok, uint32_t lo, uint32_t hi)
        {
            if (!n)
                return 0;
            if (n->callbackOwner < lo || n->callbackOwner > hi)
                *ok = false;
            // Rotations may bring an equal key above an earlier one.
            int l = Height(n->host.cacheLeft, ok, lo, n->callbackOwner);
            int r = Height(n->host.cacheRight, ok, n->callbackOwner, hi);
            // The stored balance is the right height minus the left, and must agree with the
            // measured heights as well as stay within -1 to 1.
            if (r - l != n->host.cacheBalance || r - l > 1 || l - r > 1)
                *ok = false;
            return 1 + (l > r ? l : r);
        }
    };
    // The tree links these elements by address, so the vector is given its full size here and
    // never grows.
    std::vector<VT_Proxy> nodes(600);
    const char *orders[] = {"rising", "falling", "zigzag", "with duplicates"};
    for (int order = 0; order < 4; ++order)
    {
        SCOPED_TRACE(orders[order]);
        VT_Proxy *root = nullptr;
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            // Clears the links and balance left from the previous order, which would otherwise
            // join the new tree to the old one.
            nodes[i] = VT_Proxy{};
            uint32_t k = (uint32_t)i;
            // Falling gives 1000, 999 and so on; zigzag gives 0, 4999, 2, 4997, closing in from
            // both ends so that single rotations do not suffice. The last order has only 97
            // different keys for 600 nodes, so each comes six or seven times.
            if (order == 1)
                k = 1000u - k;
            else if (order == 2)
                k = (k & 1) ? 5000u - k : k;
            else if (order == 3)
                k = (k * 7919u) % 97u;
            nodes[i].callbackOwner = k;
            // Insertion must report success for a repeated key too, as the kinematic objects'
            // capsules share one value and still need a proxy each.
            ASSERT_TRUE(PhysTree_Insert(&root, &nodes[i]));
        }
        bool ok = true;
        int height = Check::Height(root, &ok, 0, 0xFFFFFFFFu);
        EXPECT_TRUE(ok);
        EXPECT_LE(height, 14);   // 1.44 log2(600) and some
        // Equal keys count as separate nodes, so all 600 must be reachable in the order with
        // duplicates as well.
        EXPECT_EQ(600, TreeSize(root));
    }
}
}   // namespace
