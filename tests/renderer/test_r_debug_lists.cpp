// The frame's debug draw lists: their limits (a polygon is dropped whole, a
// box loses its last edges, texts are cut), plume ageing, the per-frame copy
// of the client's strings and lines under one limit, the swap and a failed
// first allocation.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "client/client.h"
#include "core/core.h"
#include "renderer/backend/r_debug_local.h"
#include "renderer/r_backend_local.h"
#include "tests/support/test_console.h"

namespace
{
// The tests fill a frame's debug lists and check counts, contents and console warnings at the
// limits. Polygons, lines, boxes and strings go straight into the current frame's DebugGlobals,
// while plumes and the client's and server's strings and lines are kept elsewhere and copied into
// it. The fixture sets up the render commands and holds that frame's record in list, which stops
// being the current one after R_SwapFrameData. The plume list, the allocator and the console
// capture are shared beyond one test, so TearDown resets them before the render commands shut
// down.
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float kOrigin[3] = {0.0f, 0.0f, 0.0f};

// Fails for every size, as if memory had run out.
void *FailingAlloc(int)
{
    return nullptr;
}

class DebugListsTest : public ::testing::Test
{
protected:
    // Dvars come before the render commands. The capture is installed last, so g_console holds
    // only what the test itself causes.
    void SetUp() override
    {
        if (!Dvar_IsInitialized())
            Dvar_Init();
        R_InitRenderCommands();
        list = R_GetFrameDebugGlobals();
        ASSERT_NE(nullptr, list);
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }

    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        // Null brings back the working allocator. The plume list is emptied as well, because tests
        // point it at arrays on their own stack, which are gone by now.
        R_SetDebugAllocator(nullptr);
        *R_GetDebugPlumeList() = DebugPlumeList{};
        R_ShutdownRenderCommands();
    }

    // count vertices whose x is their number.
    struct Verts
    {
        // y and z stay 0, so x alone tells which source vertex ended up in a slot.
        explicit Verts(int count) : coords((size_t)count * 3, 0.0f)
        {
            for (int i = 0; i < count; ++i)
                coords[(size_t)i * 3] = (float)i;
        }
        // The pointer steps by whole vertices, so data() + i starts at the vertex whose x is i. It
        // is valid only while this object lives.
        const float (*data() const)[3] { return (const float(*)[3])coords.data(); }
        std::vector<float> coords;
    };

    DebugGlobals *list = nullptr;
};

TEST_F(DebugListsTest, APolygonIsDroppedWholeWhenItsRecordOrItsVerticesDoNotFit)
{
    Verts verts(R_DEBUG_VERT_LIMIT + 1);
    // 512 polygons of one vertex leave vertices over, yet the 513th is dropped.
    for (int i = 0; i < R_DEBUG_POLY_LIMIT + 1; ++i)
        R_AddDebugPolygon(list, 1, verts.data() + i);
    ASSERT_EQ(R_DEBUG_POLY_LIMIT, list->polyCount);
    EXPECT_EQ(R_DEBUG_POLY_LIMIT, list->vertCount);
    const DebugPoly &last = list->polys[R_DEBUG_POLY_LIMIT - 1];
    // Polygon i was given vertex i alone, so the last one kept starts at slot 511 and its x is
    // 511. The caller passes no colour; every polygon here gets the fixed one checked below.
    EXPECT_EQ(R_DEBUG_POLY_LIMIT - 1, last.firstVert);
    EXPECT_EQ(1, last.vertCount);
    EXPECT_EQ(0.0f, last.colour[0]);
    EXPECT_EQ(1.0f, last.colour[1]);
    EXPECT_EQ(1.0f, last.colour[2]);
    EXPECT_EQ(0.25f, last.colour[3]);
    EXPECT_EQ((float)(R_DEBUG_POLY_LIMIT - 1), list->verts[R_DEBUG_POLY_LIMIT - 1][0]);

    // A polygon whose last vertex would be the 4097th is dropped; one that
    // ends on the 4096th fits.
    list->polyCount = 0;
    // Only the counts go back to 0. The arrays stay allocated and are written again from the
    // start.
    list->vertCount = 0;
    // 3996 vertices go in. Another 101 would make 4097 and are refused without touching either
    // count; 100 make exactly 4096.
    R_AddDebugPolygon(list, R_DEBUG_VERT_LIMIT - 100, verts.data());
    R_AddDebugPolygon(list, 101, verts.data());
    EXPECT_EQ(1, list->polyCount);
    EXPECT_EQ(R_DEBUG_VERT_LIMIT - 100, list->vertCount);
    // Starting one vertex later gives the second polygon x values 1 to 100, so slot 3996 must hold
    // 1 and slot 4095 must hold 100.
    R_AddDebugPolygon(list, 100, verts.data() + 1);
    EXPECT_EQ(2, list->polyCount);
    EXPECT_EQ(R_DEBUG_VERT_LIMIT, list->vertCount);
    EXPECT_EQ(R_DEBUG_VERT_LIMIT - 100, list->polys[1].firstVert);
    EXPECT_EQ(1.0f, list->verts[R_DEBUG_VERT_LIMIT - 100][0]);
    EXPECT_EQ(100.0f, list->verts[R_DEBUG_VERT_LIMIT - 1][0]);

    // A negative count or missing vertices add nothing.
    list->polyCount = 0;
    list->vertCount = 0;
    // Each call has one bad argument and one good one, so both conditions are tested on their own.
    R_AddDebugPolygon(list, -5, verts.data());
    R_AddDebugPolygon(list, 3, nullptr);
    EXPECT_EQ(0, list->polyCount);
    EXPECT_EQ(0, list->vertCount);
}

TEST_F(DebugListsTest, ABoxAddsItsTwelveEdgesAndLosesTheLastOnesWhenTheLinesRunOut)
{
    const float mins[3] = {-1.0f, -2.0f, -3.0f};
    const float maxs[3] = {4.0f, 5.0f, 6.0f};
    // Edges as the pairs of corners they join: x, y, z taken from maxs where the
    // corner's bit 0, 1, 2 is set.
    const int edges[12][2] = {{0, 1}, {0, 2}, {0, 4}, {1, 3}, {1, 5}, {2, 3},
                              {2, 6}, {3, 7}, {4, 5}, {4, 6}, {5, 7}, {6, 7}};
    // Corner 5 is binary 101: x and z from maxs, y from mins, which is (4, -2, 6). Edge {1, 5}
    // changes bit 2 only and so runs along z.
    auto corner = [&](int i, int axis) { return (i >> axis) & 1 ? maxs[axis] : mins[axis]; };

    R_AddDebugBox(mins, maxs, kWhite);
    ASSERT_EQ(12, list->lineCount);
    for (int e = 0; e < 12; ++e)
    {
        const DebugLine &line = list->lines[e];
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_EQ(corner(edges[e][0], axis), line.start[axis]) << "edge " << e;
            EXPECT_EQ(corner(edges[e][1], axis), line.end[axis]) << "edge " << e;
        }
        EXPECT_EQ(0, line.flags);
        EXPECT_EQ(1.0f, line.colour[3]);
    }

    // Five free lines take the table's first five edges.
    list->lineCount = R_DEBUG_LINE_LIMIT - 5;
    R_AddDebugBox(mins, maxs, kWhite);
    ASSERT_EQ(R_DEBUG_LINE_LIMIT, list->lineCount);
    for (int e = 0; e < 5; ++e)
    {
        // The edges must go in table order: {0, 1} lands in the first free line and {1, 5} in the
        // last, and the other seven are lost.
        const DebugLine &line = list->lines[R_DEBUG_LINE_LIMIT - 5 + e];
        EXPECT_EQ(corner(edges[e][0], 0), line.start[0]) << "edge " << e;
        EXPECT_EQ(corner(edges[e][1], 2), line.end[2]) << "edge " << e;
    }
    // With no line free, a single line is dropped as well and the count does not pass the limit.
    R_AddDebugLine(list, mins, maxs, kWhite);
    EXPECT_EQ(R_DEBUG_LINE_LIMIT, list->lineCount);
}

TEST_F(DebugListsTest, AStringKeepsItsFirst95CharactersAndAFullListDropsMore)
{
    std::string text(200, 'a');
    // Index 94 is the last character kept and 95 the first one cut, so the kept text must end in
    // 'z'. A cut one place early would end in 'a', one place late in 'y'.
    text[94] = 'z';
    text[95] = 'y';
    const float colour[4] = {0.5f, 0.25f, 1.0f, 0.75f};
    const float origin[3] = {1.0f, 2.0f, 3.0f};
    R_AddDebugString(list, origin, colour, 0.5f, text.c_str());
    // A null text still takes an entry, with an empty string in it.
    R_AddDebugString(list, origin, colour, 1.0f, nullptr);
    ASSERT_EQ(2, list->stringCount);
    const DebugString &kept = list->strings[0];
    EXPECT_EQ(std::string(text, 0, 95), std::string(kept.text));
    EXPECT_EQ('z', kept.text[94]);
    EXPECT_EQ(3.0f, kept.origin[2]);
    EXPECT_EQ(0.75f, kept.colour[3]);
    EXPECT_EQ(0.5f, kept.scale);
    EXPECT_STREQ("", list->strings[1].text);

    list->stringCount = R_DEBUG_STRING_LIMIT;
    R_AddDebugString(list, origin, colour, 1.0f, "over");
    EXPECT_EQ(R_DEBUG_STRING_LIMIT, list->stringCount);
}

TEST_F(DebugListsTest, AgeingRemovesPlumesNotYetStartedOrOverAndTheFrameGetsTheRest)
{
    // value, start, duration; the scene time is 1000.
    struct Case
    {
        int value;
        int start;
        int duration;
        bool kept;
    };
    // A plume is kept while its age, the scene time less its start, lies between 0 and its
    // duration, both ends included. Plume 4 is 1000 - 399 = 601 ms old against 600 and goes; plume
    // 3 is exactly 600 and stays.
    const Case cases[] = {
        {1, 1001, 500, false},   // starts in the future
        {2, 1000, 0, true},      // age 0
        {3, 400, 600, true},     // age equals the duration
        {4, 399, 600, false},    // one ms over
        {5, 900, 500, true},
        {6, 2000, 10, false},    // the last one, future too
    };
    DebugPlume plumes[8] = {};
    for (int i = 0; i < 6; ++i)
    {
        plumes[i].value = cases[i].value;
        plumes[i].startTime = cases[i].start;
        plumes[i].duration = cases[i].duration;
    }
    // The list refers to the test's own array, so removals happen inside plumes and their order
    // can be read there.
    DebugPlumeList *source = R_GetDebugPlumeList();
    *source = DebugPlumeList{plumes, 6, 8};
    R_SetDebugSceneTime(1000);

    R_CopyDebugPlumes(list);
    // Each removed plume takes the last one in its place: 6 (removed again),
    // then 5 into slot 0; 4 is removed with nothing left behind it.
    ASSERT_EQ(3, source->count);
    // The slot has to be looked at again after a move: stepping on at once would leave plume 6
    // here, though it has not started.
    EXPECT_EQ(5, plumes[0].value);
    EXPECT_EQ(2, plumes[1].value);
    EXPECT_EQ(3, plumes[2].value);
    ASSERT_EQ(3, list->plumeCount);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(plumes[i].value, list->plumes[i].value);
    // Checks the same result by value, whatever order the removals left.
    for (const Case &c : cases)
    {
        bool found = false;
        for (int i = 0; i < list->plumeCount; ++i)
            found = found || list->plumes[i].value == c.value;
        EXPECT_EQ(c.kept, found) << "plume " << c.value;
    }

    // Later, everything is over and the frame's copy empties.
    R_SetDebugSceneTime(5000);
    R_CopyDebugPlumes(list);
    EXPECT_EQ(0, source->count);
    EXPECT_EQ(0, list->plumeCount);
}

TEST_F(DebugListsTest, TheCopiesTakeTheClientsFirstThenTheServersAtMostTheLimitInAll)
{
    std::vector<DebugString> clientStrings(10);
    std::vector<DebugString> serverStrings(10);
    std::vector<DebugLine> clientLines(10);
    std::vector<DebugLine> serverLines(10);
    // Each entry carries its number, with 100 added for the server's, so a copied entry tells
    // which array and place it came from. Strings use scale for this and lines use flags.
    for (int i = 0; i < 10; ++i)
    {
        clientStrings[(size_t)i].scale = (float)i;
        serverStrings[(size_t)i].scale = (float)(100 + i);
        clientLines[(size_t)i].flags = i;
        serverLines[(size_t)i].flags = 100 + i;
    }
    struct Case
    {
        int limit;
        int clientCount;
        int serverCount;
        int fromClient;
        int fromServer;
    };
    // The client takes up to the limit, and the server gets what is left: with limit 8 and counts
    // 3 and 6, that is 3 and 5. The row with limit 16 must come after those with 8, because it
    // tests a copy that already exists and has to grow.
    const Case cases[] = {
        {8, 3, 4, 3, 4},    // room for all
        {8, 3, 5, 3, 5},    // exactly the limit
        {8, 3, 6, 3, 5},    // the server's last one dropped
        {8, 10, 2, 8, 0},   // the client alone fills it
        {8, 0, 10, 0, 8},
        {8, -3, 2, 0, 2},   // a negative count is nothing
        {16, 10, 10, 10, 6}, // a larger limit later grows the copy
        {0, 4, 4, 0, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit << " client " << c.clientCount << " server "
                                        << c.serverCount);
        testconsole::g_console.clear();
        R_CopyDebugStrings(c.limit, clientStrings.data(), c.clientCount, serverStrings.data(), c.serverCount);
        R_CopyDebugLines(c.limit, clientLines.data(), c.clientCount, serverLines.data(), c.serverCount);
        ASSERT_EQ(c.fromClient + c.fromServer, list->clientStringCount);
        ASSERT_EQ(c.fromClient + c.fromServer, list->clientLineCount);
        for (int i = 0; i < c.fromClient + c.fromServer; ++i)
        {
            // With 3 from the client, entry 4 is the server's second: 100 + 4 - 3 = 101.
            float scale = i < c.fromClient ? (float)i : (float)(100 + i - c.fromClient);
            EXPECT_EQ(scale, list->clientStrings[i].scale) << i;
            EXPECT_EQ((int)scale, list->clientLines[i].flags) << i;
        }
        // A negative client count adds nothing to the sum. Counts 3 and 5 make exactly 8, which is
        // not over the limit and must not warn.
        bool over = (c.clientCount > 0 ? c.clientCount : 0) + c.serverCount > c.limit;
        // The warning comes once when dropping starts, not every frame after.
        EXPECT_EQ(over, testconsole::g_console.find("debug strings over the limit") != std::string::npos)
            << testconsole::g_console;
        EXPECT_EQ(over, testconsole::g_console.find("debug lines over the limit") != std::string::npos);
        // An empty copy clears last frame's entries. It also ends the dropping, which lets the
        // next row warn again: the rows {8, 3, 6} and {8, 10, 2} follow each other and both expect
        // a warning.
        R_CopyDebugStrings(c.limit, nullptr, 0, nullptr, 0);
        R_CopyDebugLines(c.limit, nullptr, 0, nullptr, 0);
        EXPECT_EQ(0, list->clientStringCount);
        EXPECT_EQ(0, list->clientLineCount);
    }

    testconsole::g_console.clear();
    // Three strings against a limit of 2, twice with no empty copy between: the first call warns
    // and the second must stay silent.
    R_CopyDebugStrings(2, clientStrings.data(), 3, nullptr, 0);
    R_CopyDebugStrings(2, clientStrings.data(), 3, nullptr, 0);
    size_t first = testconsole::g_console.find("over the limit");
    ASSERT_NE(std::string::npos, first);
    EXPECT_EQ(std::string::npos, testconsole::g_console.find("over the limit", first + 1));
}

TEST_F(DebugListsTest, AFailedFirstAllocationWarnsWithTheListsNameAndDropsThePrimitive)
{
    // Installed before anything is added, because an array is allocated only when its list is
    // first used; a list that already had its array would not ask for memory.
    R_SetDebugAllocator(FailingAlloc);
    Verts verts(3);
    DebugLine line = {};
    DebugString text = {};
    DebugPlume plume = {};
    // Start 0, scene time 0 and duration 100 give an age of 0, so the plume survives the ageing
    // and the copy really needs its array.
    plume.duration = 100;
    *R_GetDebugPlumeList() = DebugPlumeList{&plume, 1, 1};
    R_SetDebugSceneTime(0);

    struct Case
    {
        const char *name;
        // One signature serves all the lists: each lambda captures nothing, so it converts to this
        // pointer type, and it uses only the arguments its list needs.
        void (*add)(DebugGlobals *, const float (*)[3], const DebugLine *, const DebugString *);
        // A pointer to member, so that the loop can read the right count of any list through
        // list->*c.count.
        int DebugGlobals::*count;
    };
    // The names must match the warning exactly. Some carry their own parentheses, so with the pair
    // added by the search the polygons' message reads "((debugGlobalsEntry->polys))".
    const Case cases[] = {
        {"(debugGlobalsEntry->polys)",
         [](DebugGlobals *l, const float (*v)[3], const DebugLine *, const DebugString *) {
             R_AddDebugPolygon(l, 3, v);
         },
         &DebugGlobals::polyCount},
        {"R_AddDebugLine",
         [](DebugGlobals *l, const float (*)[3], const DebugLine *, const DebugString *) {
             R_AddDebugLine(l, kOrigin, kOrigin, kWhite);
         },
         &DebugGlobals::lineCount},
        {"R_AddDebugString",
         [](DebugGlobals *l, const float (*)[3], const DebugLine *, const DebugString *) {
             R_AddDebugString(l, kOrigin, kWhite, 1.0f, "x");
         },
         &DebugGlobals::stringCount},
        {"(debugGlobalsEntry->plumes)",
         [](DebugGlobals *l, const float (*)[3], const DebugLine *, const DebugString *) { R_CopyDebugPlumes(l); },
         &DebugGlobals::plumeCount},
        {"R_CopyDebugStrings",
         [](DebugGlobals *, const float (*)[3], const DebugLine *, const DebugString *s) {
             R_CopyDebugStrings(4, s, 1, nullptr, 0);
         },
         &DebugGlobals::clientStringCount},
        {"R_CopyDebugLines",
         [](DebugGlobals *, const float (*)[3], const DebugLine *ln, const DebugString *) {
             R_CopyDebugLines(4, ln, 1, nullptr, 0);
         },
         &DebugGlobals::clientLineCount},
    };
    for (const Case &c : cases)
    {
        testconsole::g_console.clear();
        c.add(list, verts.data(), &line, &text);
        EXPECT_NE(std::string::npos,
                  testconsole::g_console.find(std::string("Out of debug memory for (") + c.name + ")\n"))
            << c.name << ": " << testconsole::g_console;
        EXPECT_EQ(0, list->*c.count) << c.name;
    }

    // With the polygons' array had, the vertices' failure is named and the
    // polygon still dropped.
    R_SetDebugAllocator(nullptr);
    // A string that goes in shows that one failed allocation does not put a list out of use for
    // good.
    R_AddDebugString(list, kOrigin, kWhite, 1.0f, "fine");
    EXPECT_EQ(1, list->stringCount);
    // The polygons' array is supplied by hand, which leaves the vertices' allocation as the only
    // one that can fail.
    list->polys = (DebugPoly *)Z_VirtualAlloc(R_DEBUG_POLY_LIMIT * (int)sizeof(DebugPoly));
    R_SetDebugAllocator(FailingAlloc);
    testconsole::g_console.clear();
    R_AddDebugPolygon(list, 3, verts.data());
    EXPECT_NE(std::string::npos, testconsole::g_console.find("Out of debug memory for ((debugGlobalsEntry->verts))"));
    EXPECT_EQ(0, list->polyCount);
    EXPECT_EQ(0, list->vertCount);
}

TEST_F(DebugListsTest, TheSwapRestartsTheFramesOwnCountsAndShutdownFreesTheArrays)
{
    Verts verts(3);
    R_AddDebugPolygon(list, 3, verts.data());
    R_AddDebugLine(list, kOrigin, kOrigin, kWhite);
    R_AddDebugString(list, kOrigin, kWhite, 1.0f, "a");
    // Two records take turns: one swap makes the other current, and a second swap must bring this
    // one back.
    DebugGlobals *first = list;
    R_SwapFrameData();
    DebugGlobals *second = R_GetFrameDebugGlobals();
    ASSERT_NE(first, second);
    R_AddDebugLine(second, kOrigin, kOrigin, kWhite);
    R_SwapFrameData();
    ASSERT_EQ(first, R_GetFrameDebugGlobals());
    EXPECT_EQ(0, first->vertCount);
    EXPECT_EQ(0, first->lineCount);
    EXPECT_EQ(0, first->stringCount);
    // The back end restarts the polygons once it has drawn them.
    EXPECT_EQ(1, first->polyCount);
    // A frame keeps its counts when it is swapped out; they restart only when it becomes current
    // again. That leaves the frame just finished readable.
    EXPECT_EQ(1, second->lineCount);
    // The swap resets counts but keeps the arrays, so they need no new allocation each frame.
    EXPECT_NE(nullptr, first->lines);

    R_ShutdownDebug(first);
    EXPECT_EQ(nullptr, first->verts);
    EXPECT_EQ(nullptr, first->polys);
    EXPECT_EQ(nullptr, first->strings);
    EXPECT_EQ(nullptr, first->lines);
    // After the shutdown, the next line added allocates its array afresh. The fixture's own
    // shutdown then runs on this record again.
    R_AddDebugLine(first, kOrigin, kOrigin, kWhite);
    EXPECT_EQ(1, first->lineCount);
    EXPECT_NE(nullptr, first->lines);
}

// The client hands its own and the server's debug lines to each frame (its
// own first) for as many frames as their lifetime, one more than the duration.
TEST_F(DebugListsTest, DebugGeometryTheClientHandsItsAndTheServersLinesForTheirLifetime)
{
    CL_ResetDebugLineStandIn(true, false, CL_DEBUG_LINE_POOL_CAPACITY);
    CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
    const float magenta[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    CL_AddDebugLineToPool(CL_GetServerDebugLinePool(), magenta, {1, 2, 3}, {4, 5, 6}, 1, 1);
    CL_AddDebugLineToPool(CL_GetClientDebugLinePool(), kWhite, {7, 8, 9}, {0, 0, 0}, 0, 0);
    // The client's line has duration 0 and is handed over once, the server's has 1 and is handed
    // over twice. That gives 2 lines, then 1, then none.
    const int expected[3] = {2, 1, 0};
    for (int frame = 0; frame < 3; ++frame)
    {
        // Expiry runs before the submit in each frame, so a line of duration 0 must survive its
        // first expiry to be seen at all.
        CL_ExpireDebugLines();
        CL_SubmitDebugPrimitives();
        ASSERT_EQ(expected[frame], list->clientLineCount) << frame;
    }
    // Only the client's pool needs emptying by call here; the server's ran out in the loop above.
    CL_ResetDebugLineStandIn(true, false, CL_DEBUG_LINE_POOL_CAPACITY);
    CL_AddDebugLineToPool(CL_GetServerDebugLinePool(), magenta, {1, 2, 3}, {4, 5, 6}, 1, 1);
    CL_AddDebugLineToPool(CL_GetClientDebugLinePool(), kWhite, {7, 8, 9}, {0, 0, 0}, 0, 0);
    CL_SubmitDebugPrimitives();
    ASSERT_EQ(2, list->clientLineCount);
    // The server's line was added first, yet the client's comes first in the frame: the order
    // follows the pool, not the time of adding.
    const DebugLine &client = list->clientLines[0];
    const DebugLine &server = list->clientLines[1];
    EXPECT_EQ(7.0f, client.start[0]);
    EXPECT_EQ(0, client.flags);
    EXPECT_EQ(3.0f, server.start[2]);
    EXPECT_EQ(6.0f, server.end[2]);
    EXPECT_EQ(0.0f, server.colour[1]);
    EXPECT_EQ(1, server.flags);
    // TearDown does not touch these pools, so the test empties them itself for those that follow.
    CL_ResetDebugLineStandIn(true, false, CL_DEBUG_LINE_POOL_CAPACITY);
    CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
}
} // namespace

namespace
{
TEST_F(DebugListsTest, TheFrameEndHandsOverTheClientsListsAndCopiesThePlumes)
{
    // A string left in the frame on purpose: without it, the zero checked after the call would
    // prove nothing.
    DebugString stale = {};
    R_CopyDebugStrings(4, &stale, 1, nullptr, 0);
    ASSERT_EQ(1, list->clientStringCount);
    DebugPlume plume = {};
    plume.value = 7;
    plume.startTime = 10;
    plume.duration = 100;
    *R_GetDebugPlumeList() = DebugPlumeList{&plume, 1, 1};
    // The plume is 50 - 10 = 40 ms old out of 100, so the frame end keeps it and copies it.
    R_SetDebugSceneTime(50);

    // The flag is global, so its old value goes back straight after the call, before any ASSERT
    // can leave the test early.
    bool wasInitialized = r_dx.rendererInitialized;
    r_dx.rendererInitialized = true;
    R_FinishFrameCommands();
    r_dx.rendererInitialized = wasInitialized;

    // The client keeps none of its own yet, so last frame's copy is gone.
    EXPECT_EQ(0, list->clientStringCount);
    EXPECT_EQ(0, list->clientLineCount);
    ASSERT_EQ(1, list->plumeCount);
    EXPECT_EQ(7, list->plumes[0].value);
}
// The server's debug strings reach each frame for their lifetime; an entry
// that runs out gives its place to the pool's last, and a shutdown empties
// the pools.
TEST_F(DebugListsTest, DebugGeometryTheServersStringsLiveTheirDurationAndARunOutOneGivesItsPlaceToTheLast)
{
    CL_ResetServerDebugStringStandIn(true, CL_DEBUG_STRING_POOL_CAPACITY);
    ClDebugStringPool *pool = CL_GetServerDebugStringPool();
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    // The last argument is the duration. With 0, 1 and 2 the strings are handed over one, two and
    // three times, so the submits below see 3, then 2, then 1.
    ASSERT_TRUE(CL_AddDebugStringToPool(pool, {1, 2, 3}, red, 0.5f, "once", 0));
    ASSERT_TRUE(CL_AddDebugStringToPool(pool, {4, 5, 6}, kWhite, 1.0f, "twice", 1));
    ASSERT_TRUE(CL_AddDebugStringToPool(pool, {7, 8, 9}, kWhite, 1.0f, "thrice", 2));
    // The first expiry removes nothing; even "once" is still handed to one frame.
    CL_ExpireDebugStrings();
    CL_SubmitDebugPrimitives();
    ASSERT_EQ(3, list->clientStringCount);
    EXPECT_STREQ("once", list->clientStrings[0].text);
    EXPECT_EQ(3.0f, list->clientStrings[0].origin[2]);
    EXPECT_EQ(0.0f, list->clientStrings[0].colour[1]);
    EXPECT_EQ(0.5f, list->clientStrings[0].scale);
    // "once" ran out: the last entry takes its place.
    CL_ExpireDebugStrings();
    ASSERT_EQ(2, pool->count);
    // "thrice" moved from index 2 to 0 while "twice" kept its place, so the order of adding does
    // not survive a removal.
    EXPECT_STREQ("thrice", pool->strings[0].text);
    EXPECT_STREQ("twice", pool->strings[1].text);
    CL_SubmitDebugPrimitives();
    EXPECT_EQ(2, list->clientStringCount);
    // Now "twice" runs out. It is the last entry itself, so nothing has to move.
    CL_ExpireDebugStrings();
    CL_SubmitDebugPrimitives();
    ASSERT_EQ(1, list->clientStringCount);
    EXPECT_STREQ("thrice", list->clientStrings[0].text);
    CL_ExpireDebugStrings();
    EXPECT_EQ(0, pool->count);
    // Its duration of 100 means that only the shutdown can be what empties the pool here.
    ASSERT_TRUE(CL_AddDebugStringToPool(pool, {0, 0, 0}, kWhite, 1.0f, "kept", 100));
    CL_ShutdownDebugData();
    EXPECT_EQ(0, pool->count);
    // The pool is set up again after the shutdown, so that later tests find it empty and ready to
    // use.
    CL_ResetServerDebugStringStandIn(true, CL_DEBUG_STRING_POOL_CAPACITY);
}
} // namespace
