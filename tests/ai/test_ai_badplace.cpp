// Bad places: which points and links each shape covers, the slots' life
// (names, durations, reuse, the fire queue), the warnings they send, and
// that every mark laid is taken back exactly once.
#include <gtest/gtest.h>

#include <float.h>
#include <string.h>

#include <string>
#include <vector>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_badplace_local.h"
#include "core/dvar.h"
#include "game/g_local.h"
#include "game/g_sentient.h"
#include "server/server.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/game/g_world_entities_support.h"
#include "tests/script/scr_test_support.h"
#include "tests/support/test_console.h"

namespace
{
// Level time at the start of each test. End times are checked against it: a flame laid now ends at
// 10250 and a fire circle at 17000.
const int kNow = 10000;
// Team masks have one bit per team, as the functions that lay a bad place take them. The link
// counters are indexed by the plain team number instead, so Count() and Marked() get
// SENTIENT_TEAM_AXIS and not kAxis.
const int kAxis = 1 << SENTIENT_TEAM_AXIS;
const int kAllies = 1 << SENTIENT_TEAM_ALLIES;
const int kSvfCylinder = 0x20;   // a vertical cylinder of radius maxs.x to the contact test

BadPlaceArc Arc(const Vec3 &origin, float radius, float halfHeight, float angle0, float angle1)
{
    return BadPlaceArc{origin, radius, halfHeight, angle0, angle1};
}

// Runs the bad place code against the real global entity, actor, sentient and path arrays. They
// outlive a test, so both SetUp and TearDown clear them. The helpers build a small node graph,
// then read the per-team counters on its links to see what a bad place marked.
class BadPlaceTest : public ScrDataTest
{
protected:
    void SetUp() override
    {
        ScrDataTest::SetUp();
        memset(g_entities, 0, sizeof(g_entities));
        memset(static_cast<void *>(g_actors), 0, sizeof(g_actors));
        memset(g_sentients, 0, sizeof(g_sentients));
        gworldtest::InstallEntityPools();
        EntHandle_Init();
        // Begin and Finish with no node between them give an empty graph. Tests that only ask
        // about points run on it; those that look at links build their own graph over it.
        path_test::Begin();
        path_test::Finish();
        level.time = kNow;
        Bool("ai_enableBadPlaces", true);
        Bool("ai_showBadPlaces", false);
        // The explicit set after the registration fixes the distance at 256, whatever value the
        // dvar held before.
        Dvar_SetFloatDirect(Dvar_RegisterFloat("ai_eventDistBadPlace", 256, 0, FLT_MAX, DVAR_CHEAT_PROTECTED, ""), 256);
        Badplace_Forget();
        Actor_SetEventWatcher(nullptr);
        s_events.clear();
    }
    void TearDown() override
    {
        Actor_SetEventWatcher(nullptr);
        Badplace_Forget();
        memset(static_cast<void *>(g_actors), 0, sizeof(g_actors));
        memset(g_sentients, 0, sizeof(g_sentients));
        memset(g_entities, 0, sizeof(g_entities));
        level.time = 0;
        // Undone here as well as in the test that sets it, because TearDown also runs when a test
        // stops half way.
        Sys_SetConsoleCapture(nullptr);
        ScrDataTest::TearDown();
    }
    static void Bool(const char *name, bool value)
    {
        const Dvar *d = Dvar_FindVar(name);
        if (!d)
            d = Dvar_RegisterBool(name, value, 0, "test");
        Dvar_SetBool(d, value);
    }

    // A w x h grid 100 apart, index y * w + x, linked both ways to its neighbours.
    static void Grid(int w, int h, float z = 0.0f)
    {
        // Begin drops the graph of an earlier call, so a test can call Grid again after
        // Badplace_Forget() to count marks on fresh links. With w = 4, node 6 is x = 2, y = 1 and
        // stands at (200, 100).
        path_test::Begin();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                path_test::AddNode(NODE_PATHNODE, Vec3{x * 100.0f, y * 100.0f, z});
        // Links are added once every node exists, since they name nodes by index. Each node links
        // only to its +x and +y neighbour; LinkBoth supplies the way back, so no pair is linked
        // twice. There are no diagonals.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const int i = y * w + x;
                if (x + 1 < w)
                    path_test::LinkBoth(i, i + 1);
                if (y + 1 < h)
                    path_test::LinkBoth(i, i + w);
            }
        path_test::Finish();
    }
    // Links are directed: LinkOf(1, 2) and LinkOf(2, 1) are separate objects with their own
    // counters. Null when the two nodes aren't neighbours.
    static PathLink *LinkOf(int from, int to)
    {
        PathNode *n = &g_path.nodes[from];
        for (int i = 0; i < n->totalLinkCount; ++i)
            if (n->links[i].target == to)
                return &n->links[i];
        return nullptr;
    }
    // The pair must be linked, as LinkOf's result is used unchecked. The value is how many bad
    // places mark the link for that team, not just whether one does.
    static int Count(int from, int to, int team) { return LinkOf(from, to)->badPlaceCount[team]; }
    // The links (from, to) marked for the team.
    static std::vector<std::pair<int, int>> Marked(int team)
    {
        // Pairs come out by ascending source node, then in the node's link order. Tests compare
        // whole vectors, so their expected lists must be in that order too.
        std::vector<std::pair<int, int>> out;
        for (uint32_t n = 0; n < g_path.nodeCount; ++n)
            for (int i = 0; i < g_path.nodes[n].totalLinkCount; ++i)
                if (g_path.nodes[n].links[i].badPlaceCount[team])
                    out.push_back({(int)n, g_path.nodes[n].links[i].target});
        return out;
    }
    // Adds up every team counter of every link, so one link marked for two teams counts as 2. Zero
    // means that no mark is left anywhere, which makes this the check for a complete removal.
    static int MarkSum()
    {
        int sum = 0;
        for (uint32_t i = 0; i < g_pathLevel.totalLinkCount; ++i)
            for (int t = 0; t < 4; ++t)
                sum += g_pathLevel.links[i].badPlaceCount[t];
        return sum;
    }
    // Frames: the think early, the update late.
    static void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // The clock moves first, so a bad place that ends at this very time is flagged by the
            // think and removed by the update of the same frame. A frame is 50 ms.
            level.time += 50;
            Badplace_Think();
            Badplace_Update();
        }
    }

    // Builds actor n with entity and sentient 10 + n, tied together both ways as the actor code
    // follows them. The box is 15 to each side and 72 high. Tests that later move the soldier
    // write only currentOrigin, so the box stays behind.
    static Actor *Soldier(int n, int team, const Vec3 &origin, float awareness)
    {
        Sentient *s = &g_sentients[10 + n];
        GameEntity *ent = &g_entities[10 + n];
        ent->inUse = 1;
        ent->currentOrigin = origin;
        ent->absmin = {origin.x - 15, origin.y - 15, origin.z};
        ent->absmax = {origin.x + 15, origin.y + 15, origin.z + 72};
        ent->sentient = s;
        s->ent = ent;
        s->team = team;
        s->inUse = 1;
        Actor *a = &g_actors[n];
        a->inUse = 1;
        a->ent = ent;
        a->sentient = s;
        a->badplaceawareness = awareness;
        ent->actor = a;
        return a;
    }
    // Use a number clear of the soldiers' entities, which start at 10. Height is given as half, so
    // the volume reaches halfHeight above and below its origin. A test moves it by writing
    // currentOrigin.
    static GameEntity *Volume(int num, const Vec3 &origin, float radius, float halfHeight)
    {
        GameEntity *ent = &g_entities[num];
        ent->s.number = num;
        ent->inUse = 1;
        ent->svFlags = kSvfCylinder;
        ent->currentOrigin = origin;
        ent->mins = {-radius, -radius, -halfHeight};
        ent->maxs = {radius, radius, halfHeight};
        return ent;
    }

    // Static because the watcher is a plain function pointer and carries no object. SetUp empties
    // the list, so events of an earlier test don't show up.
    static std::vector<int> s_events;
    static void Watch(GameEntity *, int kind, int, const float *, const float *) { s_events.push_back(kind); }
};
std::vector<int> BadPlaceTest::s_events;

TEST_F(BadPlaceTest, PointsLieInArcsByDistanceHeightAndYaw)
{
    // An arc runs from a0 up to a1 and may pass 0: 300 to 60 is the 120 degrees around +x. The
    // radius is 200 with 15 of slack, so 214 is inside and 216 outside. The half-height of 40 has
    // no slack, so -41 is already out.
    struct Case
    {
        float a0, a1;
        Vec3 point;
        bool inside;
        const char *why;
    } cases[] = {
        {300, 60, {100 * 0.98480775f, 100 * 0.17364818f, 0}, true, "yaw 10 in the arc across 0"},
        {300, 60, {-100, 0, 0}, false, "yaw 180 outside it"},
        {0, 360, {100, 0, 0}, true, "a full circle holds due east"},
        {0, 360, {0, -100, 0}, true, "and every other way"},
        {0, 90, {100, 0, 0}, false, "an arc from 0 excludes yaw exactly 0"},
        {0, 90, {100, 100, 0}, true, "yaw 45"},
        {0, 90, {0, 0, 0}, false, "the centre counts as yaw 0"},
        {0, 360, {214, 0, 0}, true, "15 beyond the radius: an actor's half width"},
        {0, 360, {216, 0, 0}, false, "16 beyond"},
        {0, 360, {0, 0, 40}, true, "at the half-height"},
        {0, 360, {0, 0, -41}, false, "below it"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.why);
        // Each case must stand alone: the point test asks about any bad place, so an arc left from
        // the case before could answer for this one.
        Badplace_Forget();
        BadPlaceArc arc = Arc({0, 0, 0}, 200, 40, c.a0, c.a1);
        Badplace_AddCylinder(&arc, 0, 1000, kAxis);
        EXPECT_EQ(c.inside, Badplace_PointInAny(c.point));
    }
    Badplace_Forget();
    EXPECT_FALSE(Badplace_PointInAny({0, 0, 0}));
    // With nothing laid the largest radius is -1, which no real bad place can have.
    EXPECT_EQ(-1.0f, Badplace_MaxRadius());
}

TEST_F(BadPlaceTest, AwarenessZeroPassesTheGateOnceIn32768DrawsWhileThePointIsAlwaysFound)
{
    BadPlaceArc arc = Arc({0, 0, 0}, 200, 40, 0, 360);
    Badplace_AddCylinder(&arc, 0, 1000, kAxis);
    // An ally in a bad place laid for the axis only. The draws below still let him through now and
    // then, so his team plays no part in this test.
    Actor *unaware = Soldier(0, SENTIENT_TEAM_ALLIES, {10, 0, 0}, 0.0f);
    G_SetRandomSeed(12345);
    int passed = 0, found = 0;
    for (int i = 0; i < 32768; ++i)
    {
        // Works out the generator's next value ahead of the call. Its top 15 bits run from 0 to
        // 32767, and at awareness 0 only a draw of 0 passes. The prediction holds only while
        // Actor_IsInBadPlace draws exactly one number per call; a second draw would put every
        // later prediction out of step.
        const uint32_t next = G_GetRandomSeed() * 214013u + 2531011u;
        const bool in = Actor_IsInBadPlace(unaware);
        EXPECT_EQ((next >> 17) == 0, in) << "draw " << i;
        passed += in;
        found += Badplace_PointInAny(unaware->ent->currentOrigin);
    }
    // One pass is expected on average; the bound of 8 leaves room for the chosen seed.
    EXPECT_LE(passed, 8) << "about one draw in 32768 passes";
    EXPECT_EQ(32768, found) << "the point test draws nothing and ignores teams";
    // From this seed the generator goes to 5, and 5 >> 17 is 0. The seed below goes to 131072,
    // which is 2 to the 17th, so the shift gives 1: the smallest draw that fails.
    G_SetRandomSeed(1106308330u);   // the next draw's r >> 17 is 0
    EXPECT_TRUE(Actor_IsInBadPlace(unaware));
    G_SetRandomSeed(68875841u);     // and here 1
    EXPECT_FALSE(Actor_IsInBadPlace(unaware));

    Actor *aware = Soldier(1, SENTIENT_TEAM_AXIS, {10, 0, 0}, 1.0f);
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(Actor_IsInBadPlace(aware));
    // 400 from the centre is past the 215 that the radius and slack reach, so full awareness makes
    // no difference.
    aware->ent->currentOrigin = {400, 0, 0};
    EXPECT_FALSE(Actor_IsInBadPlace(aware));
}

TEST_F(BadPlaceTest, ACylinderMarksTheLinksCrossingItForItsTeamsAndItsRemovalClearsThem)
{
    Grid(5, 1);   // x = 0, 100, 200, 300, 400
    BadPlaceArc arc = Arc({200, 0, 0}, 40, 50, 0, 360);
    Badplace_AddCylinder(&arc, 0, 1000, kAxis | kAllies);
    // Only links that lead no farther from the centre than they start.
    // Links out of it lead away and stay open, so that those inside can leave.
    std::vector<std::pair<int, int>> expected = {{1, 2}, {3, 2}};
    // 1 -> 2 goes from 100 away to the centre itself. 0 -> 1 also leads nearer, but ends 100 from
    // the centre and never touches the circle of radius 40, so it stays open.
    EXPECT_EQ(expected, Marked(SENTIENT_TEAM_AXIS));
    EXPECT_EQ(expected, Marked(SENTIENT_TEAM_ALLIES));
    EXPECT_TRUE(Marked(SENTIENT_TEAM_NEUTRAL).empty());
    EXPECT_TRUE(Path_IsLinkInBadPlace(1, 2, SENTIENT_TEAM_AXIS));

    // Laid too high, or switched off, nothing is marked.
    Badplace_Forget();
    Grid(5, 1);
    // Spans heights 150 to 250, well above the nodes at 0.
    BadPlaceArc high = Arc({200, 0, 200}, 40, 50, 0, 360);
    Badplace_AddCylinder(&high, 0, 1000, kAxis);
    EXPECT_EQ(0, MarkSum());
    Bool("ai_enableBadPlaces", false);
    Badplace_AddCylinder(&arc, 0, 1000, kAxis);
    Badplace_QueueFire(&arc);
    Frames(1);
    // The one still counted is the high cylinder, laid before the switch went off. The frame in
    // between would have laid the fire circle had the queue taken it.
    EXPECT_EQ(1, Badplace_LiveCount()) << "existing ones stay, new ones are refused";
    EXPECT_EQ(0, MarkSum());
    Bool("ai_enableBadPlaces", true);

    // Expiry: flagged when its time is up, unmarked at the next update.
    Badplace_Forget();
    Grid(5, 1);
    // Laid at 10050, as a frame has passed since SetUp, so it ends at 10150. The first frame
    // reaches 10100 and the marks stay; the next two pass the end and clear them. The sum is 2 for
    // two links and one team.
    Badplace_AddCylinder(&arc, 0, 100, kAxis);
    EXPECT_EQ(2, MarkSum());
    Frames(1);
    EXPECT_EQ(2, MarkSum());
    Frames(2);
    EXPECT_EQ(0, MarkSum());
    EXPECT_EQ(0, Badplace_LiveCount());
}

TEST_F(BadPlaceTest, ArcsMarkOnlyLinksOnTheirSideAndAFullCircleHasNoAngleTest)
{
    // A 4 x 4 grid, 100 apart; the bad place sits between nodes 5, 6, 9 and
    // 10. Four links come in from the four sides.
    const std::pair<int, int> fromWest{4, 5}, fromEast{7, 6}, fromNorth{13, 9}, fromNorthEast{11, 10};
    // Seen from the centre (150, 150), 7 -> 6 runs from yaw 342 to 315 and lies in the arc 315 to
    // 45, while 13 -> 9 runs from 108 to 135 and doesn't. 11 -> 10 runs from 18 to 45, the quarter
    // that the arc 90 to 360 leaves out.
    struct Case
    {
        float a0, a1;
        bool west, east, north, northEast;
    } cases[] = {
        {0, 360, true, true, true, true},
        {315, 45, false, true, false, true},    // facing +x
        {45, 135, false, false, true, true},    // facing +y
        {90, 360, true, true, true, false},     // 270 degrees, all but the +x +y quarter
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.a0) + " " + std::to_string(c.a1));
        Badplace_Forget();
        Grid(4, 4);
        BadPlaceArc arc = Arc({150, 150, 0}, 80, 50, c.a0, c.a1);
        Badplace_AddCylinder(&arc, 0, 1000, kAxis);
        // Comparing with exactly 1 also catches a link that one bad place marks twice.
        EXPECT_EQ(c.west, Count(fromWest.first, fromWest.second, SENTIENT_TEAM_AXIS) == 1);
        EXPECT_EQ(c.east, Count(fromEast.first, fromEast.second, SENTIENT_TEAM_AXIS) == 1);
        EXPECT_EQ(c.north, Count(fromNorth.first, fromNorth.second, SENTIENT_TEAM_AXIS) == 1);
        EXPECT_EQ(c.northEast, Count(fromNorthEast.first, fromNorthEast.second, SENTIENT_TEAM_AXIS) == 1);
        EXPECT_EQ(0, Count(5, 4, SENTIENT_TEAM_AXIS)) << "leading out is never marked";
    }
}

TEST_F(BadPlaceTest, ABrushMarksTheLinksIntoItAndNotThoseInsideOrAfterItMoved)
{
    Grid(5, 1);
    // Reaches from x = 90 to 210. The links that enter it are 0 -> 1 and 3 -> 2; their opposites
    // lead out and stay open.
    GameEntity *volume = Volume(100, {150, 0, 0}, 60, 50);   // holds nodes 1 and 2
    Badplace_AddBrush(volume, 0, 1000, kAxis);
    std::vector<std::pair<int, int>> expected = {{0, 1}, {3, 2}};
    EXPECT_EQ(expected, Marked(SENTIENT_TEAM_AXIS)) << "1 -> 2 and 2 -> 1 lie inside";
    // The brush keeps the radius of a circle around its box, the distance to a corner: sqrt(60 *
    // 60 + 60 * 60), about 84.9. Height isn't part of it.
    EXPECT_FLOAT_EQ(sqrtf(60 * 60 * 2), Badplace_Get(0)->parms.brush.radius);
    EXPECT_TRUE(Badplace_PointInAny({150, 0, 10}));
    EXPECT_TRUE(Actor_IsInBadPlace(Soldier(0, SENTIENT_TEAM_AXIS, {200, 0, 0}, 1.0f)));

    // Moved before its removal: exactly the links it marked are cleared.
    volume->currentOrigin = {350, 0, 0};
    // Removal has to go by the links marked at the laying. Worked out again at x = 350, the brush
    // would hold nodes 3 and 4 and clear 2 -> 3, leaving 0 -> 1 and 3 -> 2 marked for good. It
    // takes effect at once, without an update.
    Badplace_RemoveForEntity(volume);
    EXPECT_EQ(0, MarkSum());
    EXPECT_EQ(0, Badplace_LiveCount());

    // Freed with its entity.
    volume->currentOrigin = {150, 0, 0};
    Badplace_AddBrush(volume, 0, 1000, kAxis);
    EXPECT_EQ(2, MarkSum());
    G_FreeEntity(volume);
    EXPECT_EQ(0, MarkSum());
    EXPECT_EQ(0, Badplace_LiveCount());
}

TEST_F(BadPlaceTest, AFlameArcFloodsTenLinkStepsFromItsStartNode)
{
    // A line of 16 nodes 30 apart along +x; the flame faces +x from node 0.
    path_test::Begin();
    for (int i = 0; i < 16; ++i)
        path_test::AddNode(NODE_PATHNODE, Vec3{i * 30.0f, 0, 0});
    for (int i = 0; i + 1 < 16; ++i)
        path_test::LinkBoth(i, i + 1);
    path_test::Finish();
    BadPlaceArc arc = Arc({0, 0, 10}, 480, 40, 340, 20);   // 10 up: the centre lies in node 0's box
    const Vec3 c = Badplace_ArcCentroid(arc);
    // The centroid of a circle sector lies 2/3 * R * sin(a) / a from its centre, with a half the
    // opening angle in radians. For R = 480 and a = 20 degrees that is about 313.5, between nodes
    // 10 and 11. A link counts as leading in or out by its distance to this point, not to the
    // flame's origin.
    EXPECT_NEAR(480 * sinf(20 * COM_DEG2RAD) * (240 / 3.14159265f) / 40, c.x, 1e-2f);

    // The same arc laid as a cylinder gives the reference list. The flame should mark the same
    // links, less those its flood doesn't reach.
    Badplace_AddCylinder(&arc, 0, 1000, kAxis);
    const std::vector<std::pair<int, int>> cylinder = Marked(SENTIENT_TEAM_AXIS);
    EXPECT_EQ(0, Count(12, 13, SENTIENT_TEAM_AXIS)) << "leads away from the centroid";
    EXPECT_EQ(1, Count(14, 13, SENTIENT_TEAM_AXIS)) << "the cylinder's scan reaches node 14";
    Badplace_Forget();
    // Same nodes, but the counters must be back at zero here, as the loop below expects exactly 1
    // on each link the flame marks.
    path_test::Finish();

    Badplace_AddFlame(&arc);
    const BadPlace &flame = *Badplace_Get(0);
    EXPECT_EQ(BADPLACE_FLAME, flame.shape);
    EXPECT_EQ(kNow + 250, flame.endTime);
    EXPECT_EQ(BADPLACE_ALL_TEAMS, flame.teamMask);
    EXPECT_EQ(10, flame.floodDepth);
    // Levels 0 to 10 are nodes 0 to 10: the links of nodes 11 on stay unmarked.
    for (const auto &link : cylinder)
        EXPECT_EQ(link.first <= 10 ? 1 : 0, Count(link.first, link.second, SENTIENT_TEAM_AXIS))
            << link.first << " -> " << link.second;
    EXPECT_EQ(1, Count(0, 1, SENTIENT_TEAM_ALLIES));
    EXPECT_EQ(1, Count(0, 1, SENTIENT_TEAM_NEUTRAL));
}

TEST_F(BadPlaceTest, NamedBadPlacesLastUntilDeletedAndANewOneOfTheNameReplacesItAfterOneFrame)
{
    Grid(5, 1);
    // The test holds its own reference to the name and gives it back at the end, after the last
    // bad place using it is gone.
    const ScrStringId name = Scr_InternString("ambush", SCRIPTINSTANCE_SERVER, 1);
    BadPlaceArc arc = Arc({200, 0, 0}, 40, 50, 0, 360);
    // A duration of 0 with a name means no end time; the 1000 frames below, 50 seconds, don't
    // remove it.
    Badplace_AddCylinder(&arc, name, 0, kAxis);
    EXPECT_EQ(BADPLACE_FOREVER, Badplace_Get(0)->endTime);
    Frames(1000);
    EXPECT_EQ(1, Badplace_LiveCount());

    BadPlaceArc moved = Arc({100, 0, 0}, 40, 50, 0, 360);
    Badplace_AddCylinder(&moved, name, 0, kAxis);
    EXPECT_EQ(2, Badplace_LiveCount()) << "both stand until the update";
    // Two links for each circle: 1 -> 2 and 3 -> 2 around x = 200, 0 -> 1 and 2 -> 1 around x =
    // 100.
    EXPECT_EQ(4, MarkSum());
    Badplace_Update();
    EXPECT_EQ(1, Badplace_LiveCount());
    // The new one keeps slot 1 when slot 0 empties; slots don't move up.
    EXPECT_EQ(100.0f, Badplace_Get(1)->parms.arc.origin.x);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 1}, {2, 1}}), Marked(SENTIENT_TEAM_AXIS));

    // Deleting only flags the bad place. It still counts as live, with its marks in place, until
    // the next update.
    Badplace_Delete(name);
    EXPECT_EQ(1, Badplace_LiveCount());
    Badplace_Update();
    EXPECT_EQ(0, Badplace_LiveCount());
    EXPECT_EQ(0, MarkSum());
    Scr_ReleaseString(name, SCRIPTINSTANCE_SERVER);
}

TEST_F(BadPlaceTest, ShortDurationsWarnAndEventsGoOutEvery250Ms)
{
    testconsole::g_console.clear();
    Sys_SetConsoleCapture(testconsole::CaptureConsole);
    BadPlaceArc arc = Arc({0, 0, 0}, 100, 50, 0, 360);
    // One millisecond short of the ping time. Both numbers print as 0.25 because 0.249 is rounded
    // to two places; at 250 below there is no warning.
    Badplace_AddCylinder(&arc, 0, 249, kAxis);
    EXPECT_NE(std::string::npos, testconsole::g_console.find("WARNING: A badplace was created with duration [0.25 "
                                                             "second], which is less than the ping time [0.25 "
                                                             "second]\n"))
        << testconsole::g_console;
    Badplace_Forget();
    testconsole::g_console.clear();
    Badplace_AddCylinder(&arc, 0, 250, kAxis);
    EXPECT_EQ(std::string::npos, testconsole::g_console.find("WARNING"));
    Sys_SetConsoleCapture(nullptr);

    Badplace_Forget();
    Badplace_AddCylinder(&arc, 0, 5000, kAxis);
    Badplace_AddFlame(&arc);
    Badplace_QueueFire(&arc);
    Badplace_AddBrush(Volume(100, {0, 0, 0}, 30, 30), 0, 5000, kAllies);
    Badplace_Update();   // lays the fire circle
    // Set only after everything is laid, so the list holds just what the thinks below send.
    Actor_SetEventWatcher(Watch);
    Actor *soldier = Soldier(0, SENTIENT_TEAM_AXIS, {10, 0, 0}, 1.0f);
    for (int t = 50; t <= 500; t += 50)
    {
        level.time = kNow + t;
        Badplace_Think();
    }
    // At 250 and 500 each; the flame has ended by then.
    EXPECT_EQ((std::vector<int>{AI_EV_BADPLACE_ARC, AI_EV_BADPLACE_VOLUME, AI_EV_REALLY_BADPLACE_ARC,
                                AI_EV_BADPLACE_ARC, AI_EV_BADPLACE_VOLUME, AI_EV_REALLY_BADPLACE_ARC}),
              s_events);
    EXPECT_NE(AI_FLEE_NONE, soldier->badPlaceFlee);
}

TEST_F(BadPlaceTest, FireCirclesQueueUpTo256AndLayAtTheUpdate)
{
    Grid(5, 1);
    BadPlaceArc arc = Arc({200, 0, 0}, 96, 36, 0, 360);
    for (int i = 0; i < 300; ++i)
        Badplace_QueueFire(&arc);
    // 300 were queued, so 44 are lost. Queued circles take no slot and mark nothing before the
    // update.
    EXPECT_EQ(256, g_badPlaces.queueCount) << "a full queue drops the rest";
    EXPECT_EQ(0, Badplace_LiveCount());
    Badplace_Update();
    EXPECT_EQ(0, g_badPlaces.queueCount);
    EXPECT_EQ(256, Badplace_LiveCount());
    EXPECT_EQ(BADPLACE_FIRE, Badplace_Get(0)->shape);
    EXPECT_EQ(kNow + 7000, Badplace_Get(255)->endTime);
    // All 256 circles mark 1 -> 2, one more than the counter can show.
    EXPECT_EQ(255, Count(1, 2, SENTIENT_TEAM_AXIS)) << "the counters stop at 255";
}

// A bad place as long as a script may lay, or one laid late in the level,
// lasts: its end time, the level time plus the duration, would wrap to a
// time long gone and the next frame would take it away.
TEST_F(BadPlaceTest, ALongOrALateBadPlaceOutlivesTheNextFrames)
{
    // In the first case 600000 + 2147483000 is 2148083000, beyond the 2147483647 an int can hold;
    // wrapped, it would be negative and look long past. The second sum is 2148000000, with the
    // start time itself close to the limit.
    const struct
    {
        int start;
        int durationMs;
    } cases[] = {
        {600000, 2147483000},    // the longest a script may give, ten minutes in
        {2147000000, 1000000},   // a quarter of an hour, 24.8 days in
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.durationMs << " from " << c.start);
        Badplace_Forget();
        level.time = c.start;
        BadPlaceArc arc = Arc({0, 0, 0}, 200, 40, 0, 360);
        Badplace_AddCylinder(&arc, 0, c.durationMs, kAxis);
        Frames(3);
        EXPECT_EQ(1, Badplace_LiveCount());
        EXPECT_TRUE(Badplace_PointInAny({0, 0, 0}));
    }
    Badplace_Forget();
}

TEST_F(BadPlaceTest, WithEverySlotInUseTheSoonestFireIsReusedAndEveryCounterEndsAtZero)
{
    Grid(6, 6);
    // Fill the slots: cylinders, and fire circles with different end times.
    for (int i = 0; i < BADPLACE_MAX; ++i)
    {
        // The centres walk over the 36 nodes of the grid row by row and start again, so bad places
        // pile up on the same links.
        BadPlaceArc arc = Arc({(float)(i % 6) * 100, (float)(i / 6 % 6) * 100, 0}, 60, 50, 0, 360);
        if (i % 3)
            Badplace_AddCylinder(&arc, 0, 100000 + i, i % 2 ? kAxis : kAllies);
        else
        {
            // Each fire starts i ms later than kNow, so the ends differ: 17000 for slot 0, 17003
            // for slot 3. The cylinders last 100000 ms or more, so nothing expires during the
            // filling.
            level.time = kNow + i;
            Badplace_QueueFire(&arc);
            Badplace_Update();
        }
    }
    level.time = kNow + 1000;
    ASSERT_EQ(BADPLACE_MAX, Badplace_LiveCount());
    const int before = MarkSum();
    BadPlaceArc extra = Arc({250, 250, 0}, 200, 50, 0, 360);
    Badplace_AddCylinder(&extra, 0, 1000, kAxis);
    EXPECT_EQ(BADPLACE_CYLINDER, Badplace_Get(0)->shape) << "slot 0 held the fire that ends first";
    EXPECT_EQ(250.0f, Badplace_Get(0)->parms.arc.origin.x);
    // The new circle of radius 200 crosses more links than the reused fire of radius 60 did, so
    // the sum grows even though that fire's marks are gone.
    EXPECT_GT(MarkSum(), before);

    // Churn: flames, brushes that move, names replaced, expiry; then all gone.
    const ScrStringId name = Scr_InternString("churn", SCRIPTINSTANCE_SERVER, 1);
    GameEntity *volume = Volume(100, {100, 100, 0}, 120, 50);
    // Covers ten seconds, from 11000 to 21000, so the fires begin to expire on the way. The arcs
    // turn 7 degrees a frame and pass 0 as well: frame 46 gives 322 to 2.
    for (int frame = 0; frame < 200; ++frame)
    {
        BadPlaceArc flame = Arc({(float)(frame % 6) * 100, 200, 10}, 300, 40, (float)(frame * 7 % 360),
                                (float)((frame * 7 + 40) % 360));
        Badplace_AddFlame(&flame);
        BadPlaceArc named = Arc({(float)(frame % 5) * 100, 300, 0}, 90, 50, 90, 270);
        Badplace_AddCylinder(&named, name, 0, kAllies);
        if (frame % 20 == 0)
            Badplace_AddBrush(volume, 0, 300, kAxis);
        // Moves the volume while its bad place stands, so the later expiry finds it somewhere
        // other than where its marks were laid.
        volume->currentOrigin.x = (float)(frame % 6) * 100;
        Frames(1);
    }
    Badplace_Delete(name);
    G_FreeEntity(volume);
    // Jumps past the end of the longest cylinder, so that the frames after it expire whatever is
    // left.
    level.time += 200000;
    Frames(3);
    EXPECT_EQ(0, Badplace_LiveCount());
    EXPECT_EQ(0, MarkSum()) << "every mark laid was taken back once";
    Scr_ReleaseString(name, SCRIPTINSTANCE_SERVER);
}
// A saved game's load lets go of the node objects and of every bad place,
// queued fire among them.
TEST_F(BadPlaceTest, ReleasingTheNodeObjectsForALoadClearsTheBadPlaces)
{
    Grid(5, 1);
    BadPlaceArc arc = Arc({200, 0, 0}, 40, 50, 0, 360);
    Badplace_AddCylinder(&arc, 0, 1000, kAxis | kAllies);
    Badplace_QueueFire(&arc);
    // Only the cylinder counts; the fire circle is still waiting in the queue.
    ASSERT_EQ(1, Badplace_LiveCount());
    Path_ReleaseNodeScriptObjects();
    EXPECT_EQ(0, Badplace_LiveCount());
    // An update lays queued fire, so a frame is needed to show that the queue was emptied along
    // with the slots.
    Frames(1);
    EXPECT_EQ(0, Badplace_LiveCount()) << "no queued fire left to lay";
}
}   // namespace
