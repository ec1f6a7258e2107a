// The global records that the modules prepare before main runs: nothing in
// the test program initialises them, so what is checked here is the state the
// modules' own start-up gave them.
#include <gtest/gtest.h>

#include <stddef.h>
#include <string.h>

#include <windows.h>

#include "ai/ai.h"
#include "clientgame/clientgame.h"
#include "collision/collision.h"
#include "effects/effects.h"
#include "game/game.h"
#include "online/nkPlatform/nkPlatformRandom.h"
#include "party/party.h"
#include "physics/physics.h"
#include "renderer/renderer.h"
#include "sound/sound.h"
#include "vehicles/vehicles.h"

namespace
{
// Serves both the start-up check and the Curve_Init check, so the two ways into the empty state
// must give the same values. The index is the failure label and also the curveIndex the record has
// to hold.
void ExpectEmptyCurve(const ScriptCurve &curve, int index)
{
    SCOPED_TRACE(index);
    static const CurveNode emptyNode = {};
    EXPECT_EQ(CURVE_DEFAULT_SPEED, curve.speed);
    EXPECT_EQ(0, curve.nodeCount);
    EXPECT_EQ(ENTITYNUM_NONE, curve.notifyEntNum);
    EXPECT_EQ(ENTITYNUM_NONE, curve.cameraEntNum);
    EXPECT_FALSE(curve.notifyLevel);
    EXPECT_FALSE(curve.inUse);
    EXPECT_FALSE(curve.drawDebug);
    EXPECT_FALSE(curve.useDebugColor);
    EXPECT_TRUE(curve.stopped);
    EXPECT_EQ(0, curve.curveType);
    EXPECT_EQ(0.0f, curve.totalLength);
    EXPECT_EQ(0.0f, curve.clientPosition);
    EXPECT_EQ(0.0f, curve.serverPosition);
    EXPECT_EQ(index, curve.curveIndex);
    // Bad nodes are counted and checked once, so a damaged curve gives one failure and not one per
    // node. The memcmp on pos and tangent wants zero bytes; even -0.0f would count as dirty.
    int dirtyNodes = 0;
    for (const CurveNode &node : curve.nodes)
    {
        if (memcmp(&node.pos, &emptyNode.pos, sizeof(node.pos)) || memcmp(&node.tangent, &emptyNode.tangent, sizeof(node.tangent))
            || node.segmentLength != 0.0f || node.distance != 0.0f || node.passed)
            ++dirtyNodes;
    }
    EXPECT_EQ(0, dirtyNodes);
}

TEST(StaticInit, ScriptCurvesStartEmptyWithSpeed12)
{
    for (int i = 0; i < SCRIPT_CURVE_COUNT; ++i)
        ExpectEmptyCurve(g_scriptCurves[i], i);
}

TEST(StaticInit, CurveInitReturnsAUsedCurveToThePool)
{
    // The curve array is global, so the record is put back at the end for tests that run later in
    // the same process.
    ScriptCurve saved = g_scriptCurves[5];
    // The fill gives fields a value other than the expected one, so a field that Curve_Init leaves
    // alone shows up.
    memset(&g_scriptCurves[5], 0x5A, sizeof(ScriptCurve));
    g_scriptCurves[5].inUse = true;
    g_scriptCurves[5].stopped = false;
    Curve_Init(5);
    ExpectEmptyCurve(g_scriptCurves[5], 5);
    g_scriptCurves[5] = saved;
}

TEST(StaticInit, ScriptCamerasAndDestructiblesStartFree)
{
    for (const ScriptCamera &camera : g_scriptCameras)
        EXPECT_EQ(ENTITYNUM_NONE, camera.entityNum);

    const DestructiblePool *pools[] = {&g_serverDestructibles, &g_clientDestructibles};
    for (const DestructiblePool *pool : pools)
    {
        EXPECT_EQ(0, pool->inUseCount);
        int notFree = 0;
        int dirty = 0;
        for (const Destructible &record : pool->records)
        {
            if (record.entityNum != ENTITYNUM_NONE)
                ++notFree;
            // The whole record is compared, with entityNum as its one field set after the zero
            // fill. A wrong entityNum raises both counters; dirty alone points to some other
            // field.
            Destructible expected;
            memset(&expected, 0, sizeof(expected));
            expected.entityNum = ENTITYNUM_NONE;
            if (memcmp(&record, &expected, sizeof(record)))
                ++dirty;
        }
        EXPECT_EQ(0, notFree);
        EXPECT_EQ(0, dirty);
    }
}

TEST(StaticInit, GeometryVisitorsStartWithEmptyBounds)
{
    // The visitors sit inside records of different types, so one loop can reach them only through
    // a first address and a byte distance.
    struct VisitorSet
    {
        const char *owner;
        const colgeom_visitor_inlined_t<200> *first;
        int count;
        size_t stride;
    };
    const VisitorSet sets[] = {
        {"game", &g_geomVisitors[0], G_GEOM_VISITOR_COUNT, sizeof(g_geomVisitors[0])},
        {"actors", &g_actors[0].physics.geomVisitor, AI_MAX_ACTORS, sizeof(Actor)},
        {"vehicles", &g_vehicles[0].collision.geomVisitor, VEH_MAX_VEHICLES, sizeof(Vehicle)},
    };
    for (const VisitorSet &set : sets)
    {
        SCOPED_TRACE(set.owner);
        for (int i = 0; i < set.count; ++i)
        {
            // The step is taken on a char pointer because stride counts bytes: actor 2's visitor
            // lies 2 * sizeof(Actor) bytes past actor 0's.
            const colgeom_visitor_inlined_t<200> *visitor =
                (const colgeom_visitor_inlined_t<200> *)((const char *)set.first + i * set.stride);
            for (int axis = 0; axis < 3; ++axis)
            {
                // Empty bounds are inside out, with mins above maxs. Growing them by a point at 5
                // with min and max then gives 5 for both, with no special case for the first
                // point.
                EXPECT_EQ(1e38f, visitor->mins[axis]) << i;
                EXPECT_EQ(-1e38f, visitor->maxs[axis]) << i;
            }
            EXPECT_EQ(0, visitor->count) << i;
            EXPECT_EQ(0, visitor->contentsMask) << i;
            EXPECT_EQ(nullptr, visitor->entries[0].brush) << i;
        }
    }
}

// The defaults of the vehicle parameter block, field by field from its
// table; every other word is zero.
NitrousParams KnownVehicleDefaults()
{
    NitrousParams known;
    // Clearing the block first also zeroes any padding, which matters because the callers compare
    // it with memcmp.
    memset(&known, 0, sizeof(known));
    // These values are copied over the start of the block in one piece, so their order has to
    // follow the member order of NitrousParams.
    const float leading[] = {1100.0f, 300.0f, 0.8f,   0.6f,  5.0f,  15.0f, 20.0f,  1.0f,  10.0f, 23.0f, 2.5f,   2.3f,
                             2.3f,    0.0f,   1.0f,   10.0f, 100.0f, 50.0f, 0.25f, 150.0f, 1.0f,  10.0f, 100.0f, 10000.0f};
    // Adding or removing a float member ahead of tractionType stops the build here. Swapping two
    // members does not, so the table must be kept in step by hand.
    static_assert(sizeof(leading) == offsetof(NitrousParams, tractionType), "the 24 leading floats");
    memcpy(&known, leading, sizeof(leading));
    known.tractionType = 2;   // all wheels
    known.massCenterOffset[2] = 20.0f;
    return known;
}

TEST(StaticInit, VehiclePhysicsTablesHoldTheResetDefaults)
{
    const NitrousParams known = KnownVehicleDefaults();
    EXPECT_EQ(0, memcmp(&known, &veh_defaultPhysicsParams, sizeof(known)));
    for (int i = 0; i < VEH_MAX_INFOS; ++i)
        EXPECT_EQ(0, memcmp(&known, &veh_infoTable.infos[i].nitrous, sizeof(known))) << i;

    // The reset of a record writes the same values over whatever it held.
    NitrousParams reset;
    // A non-zero fill is needed: over a zeroed record, a word that the reset forgot to clear would
    // still compare equal.
    memset(&reset, 0xCD, sizeof(reset));
    VEH_InitPhysicsParams(&reset);
    EXPECT_EQ(0, memcmp(&known, &reset, sizeof(known)));
    // The byte comparison knows only positions. These checks tie the first and last leading
    // floats, and the literal 2, to their member and enumeration names.
    EXPECT_EQ(1100.0f, reset.maxSpeed);
    EXPECT_EQ(10000.0f, reset.tireDampHand);
    EXPECT_EQ(VEH_TRACTION_ALL, reset.tractionType);
}

TEST(StaticInit, PartyRecordsAndFlameEmittersStartIdle)
{
    for (int i = 0; i < PARTY_INSTANCE_COUNT; ++i)
    {
        EXPECT_FALSE(Party_IsActive(i));
        EXPECT_FALSE(Party_IsInGame(i));
        EXPECT_FALSE(Party_IsHost(i));
    }
    for (int set = 0; set < FLAME_SET_COUNT; ++set)
    {
        for (const FlameEmitter &emitter : flame_emitters[set])
        {
            EXPECT_EQ(0, emitter.firing);
            EXPECT_EQ(0, emitter.inUse);
            EXPECT_EQ(0, emitter.isServer);
        }
    }
}

TEST(StaticInit, PhysicsPoolsStartEmptyAndReleaseSplicesLiveOntoFree)
{
    for (const PhysPool &pool : phys_pools)
    {
        EXPECT_EQ(nullptr, pool.freeHead);
        EXPECT_EQ(nullptr, pool.liveHead);
        EXPECT_EQ(0, pool.liveCount);
    }

    // Two live records and one free one in the object pool; an empty pool
    // beside it stays empty.
    PhysPoolLinks live[2] = {};
    PhysPoolLinks spare = {};
    // live[1].next stays null, which makes live[1] the tail that the free list has to be joined
    // to.
    live[0].next = &live[1];
    live[1].prev = &live[0];
    PhysPool &objects = phys_pools[PHYS_POOL_OBJECT];
    objects.liveHead = &live[0];
    objects.liveCount = 2;
    objects.freeHead = &spare;

    Phys_ReleaseObjectPools();
    EXPECT_EQ(nullptr, objects.liveHead);
    EXPECT_EQ(0, objects.liveCount);
    // The released records go in front of the one already free: live[0], live[1], spare, null.
    ASSERT_EQ(&live[0], objects.freeHead);
    EXPECT_EQ(&live[1], live[0].next);
    EXPECT_EQ(&spare, live[1].next);
    EXPECT_EQ(nullptr, spare.next);
    EXPECT_EQ(nullptr, phys_pools[PHYS_POOL_GEOM_BOX].freeHead);

    // The records above are locals of this test, so the pool must drop its pointers to them before
    // the test returns.
    Phys_InitObjectPools();
    EXPECT_EQ(nullptr, objects.freeHead);
}

TEST(StaticInit, ComputedConstants)
{
    EXPECT_EQ(127, r_byteHalfRange);
    EXPECT_EQ(1.0f / 127.0f, r_invByteHalfRange);

    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    EXPECT_GT(cg_hudCounterTicksPerMsec, 0.0f);
    // The counter's frequency is fixed while the system runs, so asking again gives the same
    // figure. At 10,000,000 ticks a second the result is 10,000 per millisecond.
    EXPECT_FLOAT_EQ((float)((double)frequency.QuadPart / 1000.0), cg_hudCounterTicksPerMsec);

    ASSERT_NE(nullptr, snd_aliasPlatformName);
    EXPECT_STREQ("pc", snd_aliasPlatformName);
}

TEST(StaticInit, OnlineRandomSourceHoldsAProvider)
{
    ASSERT_TRUE(nkPlatformRandom::isAvailable());
    // Both buffers start as zeros, so a provider that reports success without writing leaves them
    // equal and fails the last check.
    unsigned char first[32] = {};
    unsigned char second[32] = {};
    EXPECT_TRUE(nkPlatformRandom::getBytes(first, sizeof(first)));
    EXPECT_TRUE(nkPlatformRandom::getBytes(second, sizeof(second)));
    // Two draws of 256 bits are equal with negligible chance.
    EXPECT_NE(0, memcmp(first, second, sizeof(first)));
}
} // namespace
