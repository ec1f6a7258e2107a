// Script curves driven by level scripts: the travelling positions, the node
// notifies to entities, the camera and the level callback, and the builtins'
// errors.
#include "tests/game/scr/g_scr_builtin_test_support.h"

#include <math.h>

#include <algorithm>
#include <vector>

#include "game/scr/g_scr_handlers.h"

namespace
{
using gscrtest::Row;

// clang-format off
const Row kCurveBuiltins[] = {
    {"getcurve", GScr_GetCurve}, {"freecurve", GScr_FreeCurve}, {"addnodetocurve", GScr_AddNodeToCurve},
    {"buildcurve", GScr_BuildCurve}, {"setcurvesmooth", GScr_SetCurveSmooth},
    {"setcurverounded", GScr_SetCurveRounded}, {"setcurvebspline", GScr_SetCurveBSpline},
    {"drawcurve", GScr_DrawCurve}, {"stopcurve", GScr_StopCurve}, {"startcurve", GScr_StartCurve},
    {"resetcurve", GScr_ResetCurve}, {"setcurvenotifyent", GScr_SetCurveNotifyEnt},
    {"setcurvecameraent", GScr_SetCurveCameraEnt}, {"setcurvespeed", GScr_SetCurveSpeed},
    {"getcurvecurpos", GScr_GetCurveCurPos}, {"getcurveserverpos", GScr_GetCurveServerPos},
    {"spawnstruct", scrvm::Bi_SpawnStruct},
};
// clang-format on

ScrBuiltinFunc CurveLookup(const char **name, int *developer)
{
    // The curve table is searched first, so a name that is also in the shared table resolves to
    // the function listed here. On a hit *developer is left as the caller set it.
    for (const Row &r : kCurveBuiltins)
        if (!strcmp(*name, r.name))
            return r.func;
    // Names outside the curve table that the scripts use, such as getent and freeent, come from
    // the shared support table, which also receives the developer pointer.
    return gscrtest::Lookup(name, developer);
}

// Waiters that log each curve event an entity receives, as "<who> <event> <curve> [<node>]".
const char kWatchers[] = "watch(who)\n"
                         "{\n"
                         "    self thread watchone(who, \"curve_start\");\n"
                         "    self thread watchone(who, \"curve_end\");\n"
                         "    self thread watchnodes(who);\n"
                         "}\n"
                         "watchone(who, event)\n"
                         "{\n"
                         "    for (;;)\n"
                         "    {\n"
                         "        self waittill(event, c);\n"
                         "        log(who, event, c);\n"
                         "    }\n"
                         "}\n"
                         "watchnodes(who)\n"
                         "{\n"
                         "    for (;;)\n"
                         "    {\n"
                         "        self waittill(\"curve_nodehit\", c, k);\n"
                         "        log(who, \"curve_nodehit\", c, k);\n"
                         "    }\n"
                         "}\n";

// Runs real curve builtins from script text against the global curve pool. A typical test loads
// its script with LoadLevel, puts watchers on entities with Watch, runs the script's setup through
// Call, and then steps time with ServerFrame. Both Call and ServerFrame empty the shared log
// before they run, so each returned string covers that one step only.
class CurveScriptTest : public gscrtest::GScrTest
{
protected:
    void SetUp() override
    {
        GScrTest::SetUp();
        EntHandle_Init();
        // The pool is global. Emptying it makes the first getcurve of every test return 0, which
        // the expected logs and the direct reads of g_scriptCurves[0] depend on.
        Curve_InitAll();
        // Handle 0 means that there is no level callback, so a test that wants one has to set it
        // itself.
        Curve_SetNotifyHandle(0);
        functionLookup = CurveLookup;
    }
    void TearDown() override
    {
        // Curves can hold entity handles and the notify handle refers to a loaded script function,
        // so both are dropped while the base fixture is still standing.
        Curve_InitAll();
        Curve_SetNotifyHandle(0);
        GScrTest::TearDown();
    }

    // Loads the watchers and the given functions (each named in names).
    bool LoadLevel(const std::string &text, std::vector<const char *> names)
    {
        // The list is taken by value, so adding the watcher's name does not change the caller's
        // list. Watch looks the function up by this name later.
        names.push_back("watch");
        if (!Load(kWatchers + text, names, true))
            return false;
        ScrClassRecord &rec = scr_varPub[scrvm::g_inst].classes[SCR_CLASS_ENTITY];
        // An id of 0 means the entity class has no array yet. One is allocated only in that case,
        // so an existing array is never replaced and lost.
        if (!rec.entArrayId)
            rec.entArrayId = (uint16_t)Scr_AllocArray(scrvm::g_inst);
        return true;
    }

    // Starts the watchers on entity n, naming them who.
    void Watch(int n, const char *who)
    {
        // The name goes on the script stack before the call, and the 1 passed to
        // Scr_ExecEntityThread is the count of pushed arguments. The three waiters run in threads
        // of their own, so they live on after the starting thread is released. A waiter hears only
        // what is sent after it began to wait, so call this before the frame whose events matter.
        Scr_AddString(scrvm::g_inst, who);
        Scr_FreeThread(Scr_ExecEntityThread(scrvm::g_inst, n, scrvm::HandleOf("watch"), 1, 0), scrvm::g_inst);
    }

    // Advances every curve by one 50 ms game frame, then the scripts, and
    // gives the lines logged in sorted order (waiters wake in no set order).
    std::string ServerFrame()
    {
        scrvm::g_log.clear();
        // Curves move before the scripts run, so waiters woken by this frame's notifies log in
        // this same frame. With the two steps swapped, their lines would turn up one frame late.
        Curve_AdvanceAll(0.05f);
        Scr_RunFrame(scrvm::g_inst);
        std::vector<std::string> lines;
        // Cuts the log after each newline and keeps the newline in the piece, so the sorted pieces
        // can be joined again as they are.
        size_t start = 0;
        for (size_t end; (end = scrvm::g_log.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(scrvm::g_log.substr(start, end + 1 - start));
        // Sorting fixes the order for the comparisons: "ent curve_nodehit 0 0" comes before "ent
        // curve_start 0", although the event order is the other way round. A test that cares about
        // the order of events must read g_log itself.
        std::sort(lines.begin(), lines.end());
        std::string sorted;
        for (const std::string &line : lines)
            sorted += line;
        return sorted;
    }

    // Runs one loaded function by name and returns what it logged, which is an empty string when
    // it logs nothing.
    std::string Call(const char *function)
    {
        scrvm::g_log.clear();
        Run(function);
        return scrvm::Summarize(scrvm::g_log);
    }
};

TEST_F(CurveScriptTest, TwoNodesAtSpeed12NotifyStartAndFirstNodeThenEndAfterAboutEightSeconds)
{
    ASSERT_TRUE(LoadLevel("setup()\n{\n"
                          "    c = getcurve();\n"
                          "    addnodetocurve(c, (0, 0, 0));\n"
                          "    addnodetocurve(c, (100, 0, 0));\n"
                          "    buildcurve(c);\n"
                          "    setcurvenotifyent(c, getent(5));\n"
                          "    startcurve(c);\n"
                          "    level.c = c;\n"
                          "}\n"
                          "pos() { log(getcurveserverpos(level.c)); }\n",
                          {"setup", "pos"}));
    Watch(5, "ent");
    // Starting the curve logs nothing by itself. The start and the first node are reported by the
    // first frame that advances it.
    EXPECT_EQ("", Call("setup"));
    EXPECT_EQ("ent curve_nodehit 0 0\nent curve_start 0\n", ServerFrame());
    // Four more frames make five in all, and 5 * 0.6 gives the x of 3 that is checked next.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ("", ServerFrame());
    EXPECT_EQ("(3, 0, 0)\n", Call("pos"));

    // Counting goes on from the five frames already run, so that frames * 0.05 is the time since
    // the start.
    int frames = 5;
    std::string heard;
    // The limit of 400 frames is 20 seconds of game time, far beyond the expected end, so a curve
    // that never ends fails the checks below instead of looping forever.
    while (heard.empty() && frames < 400)
    {
        heard = ServerFrame();
        ++frames;
    }
    EXPECT_EQ("ent curve_end 0\nent curve_nodehit 0 1\n", heard);
    // The end can only be noticed on a frame boundary. 100 / 0.6 is 166.7, so about 167 frames or
    // 8.35 s are needed against an exact 8.33 s, and the tolerance is a little more than one
    // frame.
    EXPECT_NEAR(100.0 / 12.0, frames * 0.05, 0.06);
    // The position stops at the last node, although 167 steps of 0.6 would come to 100.2.
    EXPECT_EQ("(100, 0, 0)\n", Call("pos"));
    EXPECT_EQ("", ServerFrame()) << "each node is notified once";
}

TEST_F(CurveScriptTest, ClientPositionMovesWithTheClientFrameAndStopsWithTheCurve)
{
    ASSERT_TRUE(LoadLevel("setup()\n{\n"
                          "    c = getcurve();\n"
                          "    addnodetocurve(c, (0, 0, 0));\n"
                          "    addnodetocurve(c, (0, 100, 0));\n"
                          "    setcurvespeed(c, 20);\n"
                          "    buildcurve(c);\n"
                          "    startcurve(c);\n"
                          "    level.c = c;\n"
                          "}\n"
                          "pos() { log(getcurvecurpos(level.c), getcurveserverpos(level.c)); }\n"
                          "stop() { stopcurve(level.c); }\n"
                          "reset() { resetcurve(level.c); }\n",
                          {"setup", "pos", "stop", "reset"}));
    Call("setup");
    // Two client steps of 0.1 s at speed 20 move the client position 2 units each, to y = 4. The
    // server position has its own counter and stays at 0, because only the client side was
    // advanced.
    Curve_AdvanceClient(0.1f);
    Curve_AdvanceClient(0.1f);
    EXPECT_EQ("(0, 4, 0) (0, 0, 0)\n", Call("pos"));
    Call("stop");
    // A stopped curve ignores both the client and the server step, yet keeps the place it had
    // reached.
    Curve_AdvanceClient(0.1f);
    Curve_AdvanceAll(0.1f);
    EXPECT_EQ("(0, 4, 0) (0, 0, 0)\n", Call("pos"));
    // Unlike stopping, resetting takes the client position back to the first node.
    Call("reset");
    EXPECT_EQ("(0, 0, 0) (0, 0, 0)\n", Call("pos"));
}

TEST_F(CurveScriptTest, TimedCurveAdvancesByTheFrameTimeAndStaysTimedWhenMadeSmooth)
{
    // The third argument of addnodetocurve is a time in seconds for the stretch that leads to that
    // node, not a time since the start.
    ASSERT_TRUE(LoadLevel("setup()\n{\n"
                          "    c = getcurve();\n"
                          "    addnodetocurve(c, (0, 0, 0), 0);\n"
                          "    addnodetocurve(c, (100, 0, 0), 1);\n"
                          "    addnodetocurve(c, (100, 300, 0), 3);\n"
                          "    setcurvesmooth(c);\n"
                          "    setcurverounded(c);\n"
                          "    buildcurve(c);\n"
                          "    setcurvenotifyent(c, getent(5));\n"
                          "    startcurve(c);\n"
                          "}\n",
                          {"setup"}));
    Watch(5, "ent");
    Call("setup");
    // A reference into the pool, so the fields read below show the curve's state after each later
    // frame.
    const ScriptCurve &c = g_scriptCurves[0];
    EXPECT_EQ(CURVE_TYPE_TIMED, c.curveType);
    // For a timed curve totalLength is in seconds: 0 + 1 + 3 = 4. The later smooth and rounded
    // calls must leave both the type and this unit alone.
    EXPECT_FLOAT_EQ(4.0f, c.totalLength);
    std::string log;
    for (int i = 0; i < 10; ++i)
        log += ServerFrame();
    // Ten frames of 0.05 s give 0.5, so the position also counts seconds here and no speed is
    // applied to it.
    EXPECT_NEAR(0.5f, c.serverPosition, 1e-4f);
    EXPECT_EQ("ent curve_nodehit 0 0\nent curve_start 0\n", log);
    // Plain assignment keeps only the last of these ten frames, the twentieth overall. The second
    // node therefore has to be reported in exactly that frame, at 20 * 0.05 = 1 s.
    for (int i = 0; i < 10; ++i)
        log = ServerFrame();
    EXPECT_EQ("ent curve_nodehit 0 1\n", log) << "the second node is reached after 1 s";
    // Arc length of a timed curve is measured along it: at least the chords.
    EXPECT_GE(Curve_GetArcLength(0), 399.0f);
    // The chords are 100 and 300 units long, so the curve measures about 400 or more. The lower
    // bound leaves one unit for measuring in steps, and the upper one catches a curve that swings
    // far out.
    EXPECT_LT(Curve_GetArcLength(0), 500.0f);
}

TEST_F(CurveScriptTest, CameraEntityGetsTheSameNotifiesAsTheNotifyEntity)
{
    ASSERT_TRUE(LoadLevel("setup()\n{\n"
                          "    c = getcurve();\n"
                          "    addnodetocurve(c, (0, 0, 0));\n"
                          "    addnodetocurve(c, (1, 0, 0));\n"
                          "    setcurvenotifyent(c, getent(5));\n"
                          "    setcurvecameraent(c, getent(6));\n"
                          "    setcurvespeed(c, 100);\n"
                          "    startcurve(c);\n"
                          "}\n",
                          {"setup"}));
    // Both entities get the same watchers under different names, so the log shows which of the two
    // heard each event.
    Watch(5, "ent");
    Watch(6, "cam");
    Call("setup");
    EXPECT_EQ("cam curve_nodehit 0 0\ncam curve_start 0\nent curve_nodehit 0 0\nent curve_start 0\n", ServerFrame());
    // One frame at speed 100 covers 5 units, more than the whole one-unit curve. Even so, the
    // start with node 0 and the end with node 1 are reported in two separate frames.
    EXPECT_EQ("cam curve_end 0\ncam curve_nodehit 0 1\nent curve_end 0\nent curve_nodehit 0 1\n", ServerFrame());
}

TEST_F(CurveScriptTest, StructSendsTheNotifiesToTheLevelCallbackOnTheWorld)
{
    ASSERT_TRUE(LoadLevel("setup()\n{\n"
                          "    c = getcurve();\n"
                          "    addnodetocurve(c, (0, 0, 0));\n"
                          "    addnodetocurve(c, (1, 0, 0));\n"
                          "    setcurvenotifyent(c, spawnstruct());\n"
                          "    setcurvecameraent(c, getent(6));\n"
                          "    setcurvespeed(c, 100);\n"
                          "    startcurve(c);\n"
                          "}\n"
                          "callback(event, c, k)\n"
                          "{\n"
                          "    log(\"callback\", self == getent(1022), event, c, k);\n"
                          "}\n",
                          {"setup", "callback"}));
    Watch(6, "cam");
    Call("setup");
    // A struct has no entity number, so the number stays at none and the level flag alone records
    // where the notifies go.
    EXPECT_FALSE(g_scriptCurves[0].notifyEntNum != ENTITYNUM_NONE);
    EXPECT_TRUE(g_scriptCurves[0].notifyLevel);
    // Without the callback only the camera hears.
    EXPECT_EQ("cam curve_nodehit 0 0\ncam curve_start 0\n", ServerFrame());
    // Rewinding makes the curve report its start and first node a second time. The stopped flag is
    // then cleared directly, in place of a startcurve call from script.
    Curve_Reset(0);
    g_scriptCurves[0].stopped = false;
    Curve_SetNotifyHandle((int)scrvm::HandleOf("callback"));
    // The callback runs at once, in the order of the events; the camera's waiters wake with the scripts.
    scrvm::g_log.clear();
    // The scripts are not run after this step on purpose: whatever is in the log now can only come
    // from the callback. The start event carries no node, so its k logs as undefined, and the
    // first 1 shows that self is entity 1022.
    Curve_AdvanceAll(0.05f);
    EXPECT_EQ("callback 1 curve_start 0 undefined\ncallback 1 curve_nodehit 0 0\n", scrvm::g_log);
    scrvm::g_log.clear();
    Scr_RunFrame(scrvm::g_inst);
    // The log is read unsorted here, and waiters wake in no set order, so each line is looked for
    // on its own instead of comparing the whole text.
    EXPECT_NE(std::string::npos, scrvm::g_log.find("cam curve_start 0\n")) << scrvm::g_log;
    EXPECT_NE(std::string::npos, scrvm::g_log.find("cam curve_nodehit 0 0\n")) << scrvm::g_log;
}

TEST_F(CurveScriptTest, FreedNotifyEntityIsNotNotifiedNorIsTheNextInItsSlot)
{
    ASSERT_TRUE(LoadLevel("setup()\n{\n"
                          "    c = getcurve();\n"
                          "    addnodetocurve(c, (0, 0, 0));\n"
                          "    addnodetocurve(c, (1, 0, 0));\n"
                          "    setcurvenotifyent(c, getent(5));\n"
                          "    setcurvecameraent(c, getent(6));\n"
                          "    startcurve(c);\n"
                          "}\n"
                          "free() { freeent(5); freeent(6); }\n",
                          {"setup", "free"}));
    // The entities are marked as in use before the script hands them to the curve and then frees
    // them.
    g_entities[5].inUse = 1;
    g_entities[6].inUse = 1;
    Call("setup");
    Call("free");
    // The slots are taken again by new entities, which watch for curve events.
    for (int n : {5, 6})
    {
        // Number and in-use flag are filled in by hand to make the slot look occupied again. A
        // curve that remembered only the entity number would now find a live entity under it.
        g_entities[n].s.number = n;
        g_entities[n].inUse = 1;
    }
    Watch(5, "new");
    Watch(6, "newcam");
    // The curve is running, so this frame would log a start and a first node if either old
    // reference still led to the slot's new owner.
    EXPECT_EQ("", ServerFrame());
    // The getters give null for an entity that was freed after it was set, even though its slot is
    // in use again.
    EXPECT_EQ(nullptr, Curve_GetNotifyEnt(0));
    EXPECT_EQ(nullptr, Curve_GetCameraEnt(0));
}

TEST_F(CurveScriptTest, FreeCurveLetsGoOfItsEntities)
{
    ASSERT_TRUE(LoadLevel("setup()\n{\n"
                          "    c = getcurve();\n"
                          "    setcurvenotifyent(c, getent(5));\n"
                          "    setcurvecameraent(c, getent(6));\n"
                          "    freecurve(c);\n"
                          "    log(getcurve());\n"
                          "}\n",
                          {"setup"}));
    // Counted after loading, so the difference covers only what setup takes. The curve holds
    // handles for its two entities, and freeing it has to give them back.
    const int freeHandles = EntHandle_FreeCount();
    // The freed slot is the first free one again, so the second getcurve returns 0. The checks
    // below therefore look at a reused curve, which must not inherit the old entities.
    EXPECT_EQ("0\n", Call("setup"));
    EXPECT_EQ(freeHandles, EntHandle_FreeCount());
    EXPECT_EQ(ENTITYNUM_NONE, g_scriptCurves[0].notifyEntNum);
    EXPECT_EQ(nullptr, Curve_GetNotifyEnt(0));
}

TEST_F(CurveScriptTest, NotifyTargetThatIsNeitherEntityNorStructChangesNothing)
{
    RunBodyWith("c = getcurve();\nsetcurvenotifyent(c, getent(5));\nsetcurvenotifyent(c, 7);\n"
                "setcurvenotifyent(c, \"level\");",
                CurveLookup);
    // Entity 5 was set first, and neither the integer nor the string may clear or replace it.
    EXPECT_EQ(5, g_scriptCurves[0].notifyEntNum);
    EXPECT_FALSE(g_scriptCurves[0].notifyLevel);
    EXPECT_EQ(&g_entities[5], Curve_GetNotifyEnt(0));
}

TEST_F(CurveScriptTest, The33rdGetCurveIsMinusOne)
{
    // Starting from -2 keeps an assignment that never happened apart from a failed getcurve.
    // Indexes run from 0 to 31, so the 32nd call gives 31, and a full pool gives -1 without a
    // script error.
    EXPECT_EQ(
        "31\n-1\n",
        RunBodyWith("c = -2;\nfor (i = 0; i < 32; i++)\n    c = getcurve();\nlog(c);\nlog(getcurve());", CurveLookup));
    for (const ScriptCurve &c : g_scriptCurves)
        EXPECT_TRUE(c.inUse);
}

TEST_F(CurveScriptTest, CurveIndexOutsideThePoolIsAnErrorOfEveryBuiltin)
{
    // "@" stands for the curve index.
    const char *calls[] = {
        "freecurve(@);",
        "addnodetocurve(@, (0, 0, 0));",
        "buildcurve(@);",
        "setcurvesmooth(@);",
        "setcurverounded(@);",
        "setcurvebspline(@);",
        "drawcurve(@);",
        "stopcurve(@);",
        "startcurve(@);",
        "resetcurve(@);",
        "setcurvenotifyent(@, getent(5));",
        "setcurvecameraent(@, getent(5));",
        "setcurvespeed(@, 5);",
        "getcurvecurpos(@);",
        "getcurveserverpos(@);",
    };
    for (const char *call : calls)
    {
        // -1 and 32 lie directly outside the valid range on either side, and 100000 lies far
        // beyond it.
        for (int index : {-1, 32, 100000})
        {
            std::string body = call;
            body.replace(body.find('@'), 1, std::to_string(index));
            const std::string log = RunBodyWith(body, CurveLookup);
            // No curve is allocated in these scripts, and the message is the same for every
            // builtin: the index is checked and reported ahead of anything else that could be
            // wrong with the call.
            EXPECT_EQ("ERR curve index " + std::to_string(index) + " is not between 0 and 31\n", log) << body;
        }
    }
}

TEST_F(CurveScriptTest, A101stNodeAndABSplineWithoutNodesAreErrors)
{
    EXPECT_EQ("ERR curve 0 already has 100 nodes\n",
              RunBodyWith("c = getcurve();\nfor (i = 0; i < 100; i++)\n    addnodetocurve(c, (i, 0, 0));\n"
                          "addnodetocurve(c, (0, 0, 0));",
                          CurveLookup));
    // The refused node leaves the count at 100.
    EXPECT_EQ(100, g_scriptCurves[0].nodeCount);
    // Emptying the pool makes the next getcurve return 0 again, the index that the expected
    // message names. A b-spline is padded with copies of its last node, so without any node there
    // is nothing to copy.
    Curve_InitAll();
    EXPECT_EQ("ERR curve 0 has no nodes to build a b-spline from\n",
              RunBodyWith("c = getcurve();\nsetcurvebspline(c);\nbuildcurve(c);", CurveLookup));
}

// Nodes far enough out for a chord's square to overflow, and timed segments
// short enough for a tangent's slope to, gave NaN positions: they are
// refused, the curve keeps the nodes it had, and the curves that are left,
// smooth or timed, evaluate to finite points everywhere.
TEST_F(CurveScriptTest, NodesAndTimesThatWouldOverflowAreRefusedAndEveryPositionStaysFinite)
{
    // This text goes in front of every case. e is 1e9, the largest coordinate allowed, and big *
    // big is 1e40, which is beyond the range of a 32-bit float and becomes inf.
    const std::string far = "big = 100000000000000000000.0; e = 1000000000;";
    struct Case
    {
        const char *nodes;
        const char *error;   // "" none
        int kept;
    };
    // The first two cases sit exactly on the limits and must pass: coordinates of plus and minus
    // 1e9, and times of 0, 0.001 and 1e9. The others each step over one limit, and kept counts the
    // nodes added before the refused call.
    const Case cases[] = {
        {"addnodetocurve(c, (0 - e, 0, 0)); addnodetocurve(c, (e, 5, 0)); addnodetocurve(c, (0, e, 0 - e));", "", 3},
        {"addnodetocurve(c, (0, 0, 0), 1); addnodetocurve(c, (e, 0, 0), 0.001); addnodetocurve(c, (0 - e, e, 0), 0);"
         "addnodetocurve(c, (0, 0, e), 1000000000);",
         "", 4},
        {"addnodetocurve(c, (0, 0, 0)); addnodetocurve(c, (10000000000000000000.0, 0, 0));",
         "ERR curve 0 node 1: position (1e+19 0 0) is not within 1e+09 of the origin\n", 1},
        {"addnodetocurve(c, (0, 0 - 10000000000000000000.0, 0));",
         "ERR curve 0 node 0: position (0 -1e+19 0) is not within 1e+09 of the origin\n", 0},
        {"addnodetocurve(c, (0, 0, 0)); addnodetocurve(c, (0, 0, big * big));",
         "ERR curve 0 node 1: position (0 0 inf) is not within 1e+09 of the origin\n", 1},
        {"addnodetocurve(c, (0, 0, 0), 1); addnodetocurve(c, (e, 0, 0), 0.0001);",
         "ERR curve 0 node 1: time 0.0001 is neither 0 nor between 0.001 and 1e+09 seconds\n", 1},
        {"addnodetocurve(c, (0, 0, 0), 0 - 1);",
         "ERR curve 0 node 0: time -1 is neither 0 nor between 0.001 and 1e+09 seconds\n", 0},
        {"addnodetocurve(c, (0, 0, 0), 1); addnodetocurve(c, (1, 0, 0), big * big);",
         "ERR curve 0 node 1: time inf is neither 0 nor between 0.001 and 1e+09 seconds\n", 1},
        {"addnodetocurve(c, (0, 0, 0)); addnodetocurve(c, (1, 0, 0)); setcurvespeed(c, big * big);",
         "ERR curve 0: speed inf is not a finite number\n", 2},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.nodes);
        // Each case needs its curve to be number 0, because the messages contain the index.
        Curve_InitAll();
        EXPECT_EQ(c.error,
                  RunBodyWith(far + "c = getcurve();" + c.nodes + "setcurvesmooth(c); buildcurve(c);", CurveLookup));
        EXPECT_EQ(c.kept, g_scriptCurves[0].nodeCount);
        // 65 samples include both ends, 0 and 1. Cases that keep no node at all are sampled as
        // well, so an empty curve must also give a finite point.
        for (int step = 0; step <= 64; ++step)
        {
            const Vec3 p = Curve_EvaluateAtFraction(0, (float)step / 64.0f);
            ASSERT_TRUE(isfinite(p.x) && isfinite(p.y) && isfinite(p.z)) << step;
        }
        // Advancing has to cope with the same extreme lengths and times, and with a curve that has
        // no nodes.
        Curve_AdvanceServer(0, 0.05f);
        ASSERT_TRUE(isfinite(g_scriptCurves[0].serverPosition));
    }
}

TEST_F(CurveScriptTest, DrawCurveTakesNothingAnIntOrAColour)
{
    // The last call on each curve decides. Curve 0 gets a colour, curve 1 is switched on and then
    // off by the 0, and curve 2 goes from a colour to a plain non-zero integer.
    RunBodyWith("c = getcurve();\ndrawcurve(c, (0.5, 0.25, 1));\nd = getcurve();\ndrawcurve(d);\ndrawcurve(d, 0);\n"
                "e = getcurve();\ndrawcurve(e, (1, 1, 1));\ndrawcurve(e, 7);",
                CurveLookup);
    EXPECT_TRUE(g_scriptCurves[0].drawDebug);
    EXPECT_TRUE(g_scriptCurves[0].useDebugColor);
    EXPECT_FLOAT_EQ(0.25f, g_scriptCurves[0].debugColor[1]);
    // A script colour has only three components, so the fourth is filled in as 1.
    EXPECT_FLOAT_EQ(1.0f, g_scriptCurves[0].debugColor[3]);
    EXPECT_FALSE(g_scriptCurves[1].drawDebug);
    EXPECT_TRUE(g_scriptCurves[2].drawDebug);
    // The integer form turns drawing on and also drops the colour set by the call before it.
    EXPECT_FALSE(g_scriptCurves[2].useDebugColor);
}
}   // namespace
