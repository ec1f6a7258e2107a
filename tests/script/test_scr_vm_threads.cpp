// Threads on a stepped game frame: golden execution-order logs for waits,
// waittillframeend, notifies with arguments, waittillmatch, end-ons, child
// threads, threads started by game code, and waiters of a freed object.
// Each level must end with every object and child given back.
#include "tests/script/scr_vm_test_support.h"
#include "tests/support/test_console.h"

namespace
{
using scrvm::g_log;
using scrvm::VmTest;

struct ThreadCase
{
    const char *name;
    const char *source;
    int frames;
    const char *expected;
};

const ThreadCase kThreadCases[] = {
    // Threads of one time run newest first; waittillframeend runs after
    // all of them; 0.1 seconds is two server ticks.
    {"waits and frame end",
     "main() { thread a(); thread b(); print(\"main done\"); }\n"
     "a() { print(\"a0\"); wait 0.05; print(\"a1\"); wait 0.1; print(\"a2\"); }\n"
     "b() { print(\"b0\"); wait 0.05; print(\"b1\"); waittillframeend; print(\"b2\"); }\n",
     4,
     "a0\nb0\nmain done\n-- frame 0\n-- frame 1\nb1\na1\nb2\n-- frame 2\n-- frame 3\na2\n"},
    // A notify wakes its waiters oldest first; they run newest first, before
    // the older entries of the time; surplus arguments are dropped, missing
    // ones are undefined; waittillmatch compares its values; an end-on kills
    // a waiting thread before it runs.
    {"notify, waittill, waittillmatch, endon",
     "main() { thread w1(); thread w2(); thread m(); thread d(); thread e(); wait 0.05;\n"
     "  level notify(\"go\", 1, 2, 3); level notify(\"m\", \"no\"); level notify(\"m\", \"yes\", 5);\n"
     "  level notify(\"stop\"); level notify(\"die\"); print(\"main end\"); }\n"
     "w1() { level waittill(\"go\", a, b); print(\"w1\", a, b); }\n"
     "w2() { level waittill(\"go\", a, b, c, d); print(\"w2\", a, b, c, d); }\n"
     "m() { level waittillmatch(\"m\", \"yes\"); print(\"matched\"); }\n"
     "d() { level endon(\"die\"); level waittill(\"never\"); print(\"d never\"); }\n"
     "e() { level endon(\"stop\"); for (;;) { print(\"e tick\"); wait 0.05; } }\n",
     3,
     "e tick\n-- frame 0\n-- frame 1\nmain end\nmatched\nw2 1 2 3 undefined\nw1 1 2\n-- frame 2\n"},
    // A waittillmatch with fewer arguments than match values stays asleep.
    {"waittillmatch needs every value",
     "main() { thread m(); wait 0.05; level notify(\"m\", 1); level notify(\"m\", 1, 2); }\n"
     "m() { level waittillmatch(\"m\", 1, 2); print(\"matched\"); }\n",
     2, "-- frame 0\n-- frame 1\nmatched\n"},
    // An end-on fired by the thread itself ends the functions back to the
    // registering one; its caller gets undefined and goes on.
    {"self notify ends back to the end-on",
     "main() { r = f(); print(\"main got\", r); }\n"
     "f() { level endon(\"x\"); r = g(); print(\"f after g\", r); return 1; }\n"
     "g() { level notify(\"x\"); print(\"g goes on\"); return 2; }\n",
     1, "main got undefined\n-- frame 0\n"},
    // Game code runs the thread it starts to its first wait.
    {"thread from game code",
     "main() { print(\"before\"); spawn(\"child\", 7); print(\"after\"); }\n"
     "child(x) { print(\"child\", x); wait 0.05; print(\"child resumed\", x); }\n",
     2, "before\nchild 7\nafter\n-- frame 0\n-- frame 1\nchild resumed 7\n"},
    // A wait of 0 runs again in the same drain; a notify from game code
    // carries its argument.
    {"wait 0 and game notify",
     "main() { thread w(); wait 0; print(\"again\"); notifylevel(\"go\", 4); wait 0.05; print(\"late\"); }\n"
     "w() { level waittill(\"go\", v); print(\"got\", v); }\n",
     2, "-- frame 0\nagain\ngot 4\n-- frame 1\nlate\n"},
    // Waiters of an object that goes away: a thread whose outermost
    // function waits ends; one whose called function has end-ons stays
    // frozen there until one fires, then its caller resumes with undefined.
    {"freed object freezes end-on owners",
     "main() { s = spawnstruct(); thread t1(s); thread t2(s); wait 0.05; cancel(s); print(\"cancelled\");\n"
     "  wait 0.05; level notify(\"end2\"); print(\"notified\"); }\n"
     "t1(s) { s waittill(\"never\"); print(\"t1 never\"); }\n"
     "t2(s) { r = inner(s); print(\"t2 resumed with\", r); }\n"
     "inner(s) { level endon(\"end2\"); s waittill(\"never\"); print(\"inner never\"); }\n",
     3, "-- frame 0\n-- frame 1\ncancelled\n-- frame 2\nnotified\nt2 resumed with undefined\n"},
    // An end-on of a called function fires while the thread waits inside
    // it: that function ends and its caller resumes now with undefined.
    {"end-on of a waiting called function",
     "main() { thread t(); wait 0.05; level notify(\"k\"); print(\"notified\"); }\n"
     "t() { r = inner(); print(\"t resumed\", r); }\n"
     "inner() { level endon(\"k\"); wait 1; print(\"inner never\"); }\n",
     3, "-- frame 0\n-- frame 1\nnotified\nt resumed undefined\n-- frame 2\n"},
    // A frozen thread killed at a function outside the frozen one: both end
    // and the thread resumes in their caller.
    {"frozen thread killed further out",
     "main() { s = spawnstruct(); thread t(s); wait 0.05; cancel(s); wait 0.05; level notify(\"outer\"); }\n"
     "t(s) { r = mid(s); print(\"t got\", r); }\n"
     "mid(s) { level endon(\"outer\"); r = inner(s); print(\"mid never\", r); }\n"
     "inner(s) { level endon(\"inner\"); s waittill(\"never\"); }\n",
     3, "-- frame 0\n-- frame 1\n-- frame 2\nt got undefined\n"},
    // A waittillmatch that does not match stays asleep without holding up
    // the newer waiters behind it: a plain waiter and a matching one wake.
    {"unmatched waittillmatch passed over",
     "main() { thread m1(); thread w(); thread m2(); wait 0.05; level notify(\"m\", 2); print(\"notified\");\n"
     "  wait 0.05; level notify(\"m\", 1); }\n"
     "m1() { level waittillmatch(\"m\", 1); print(\"m1\"); }\n"
     "w() { level waittill(\"m\", v); print(\"w\", v); }\n"
     "m2() { level waittillmatch(\"m\", 2); print(\"m2\"); }\n",
     3, "-- frame 0\n-- frame 1\nnotified\nm2\nw 2\n-- frame 2\nm1\n"},
    // A thread resumed inside a called function gets back every local of
    // both functions, each in its place.
    {"locals of every frame back after a wait",
     "main() { thread t(); }\n"
     "t() { a = 1; b = 2; r = inner(3); print(\"t\", a, b, r); }\n"
     "inner(x) { c = x * 2; d = x + 1; wait 0.05; print(\"inner\", x, c, d); return c + d; }\n",
     2, "-- frame 0\n-- frame 1\ninner 3 6 4\nt 1 2 10\n"},
    // A thread call in an expression: the child runs at once, its locals
    // and the caller's stay apart, and a wait inside gives undefined.
    {"child threads keep their locals",
     "main() { a = 1; b = thread c(10); print(\"main\", a, b); wait 0.1; print(\"main late\", a); }\n"
     "c(x) { a = x + 1; print(\"c\", a); wait 0.05; print(\"c late\", a); }\n",
     3, "c 11\nmain 1 undefined\n-- frame 0\n-- frame 1\nc late 11\n-- frame 2\nmain late 1\n"},
};

class ThreadTest : public VmTest, public ::testing::WithParamInterface<ThreadCase>
{
};

TEST_P(ThreadTest, RunsInOrder)
{
    const ThreadCase &c = GetParam();
    ASSERT_TRUE(Load(c.source, {"main", "child"}));
    Run("main");
    Frames(c.frames);
    EXPECT_EQ(c.expected, g_log);
}

INSTANTIATE_TEST_SUITE_P(Golden, ThreadTest, ::testing::ValuesIn(kThreadCases), ScrTest_CaseName());

// Game code starts a thread on an entity and notifies it; an entity without
// a script object gets no notify.
TEST_F(VmTest, EntityThreadsAndNotifies)
{
    ASSERT_TRUE(Load("main() { entthread(4, \"onent\"); notifyent(9, \"hit\"); notifyent(4, \"hit\"); }\n"
                     "onent() { self name(); self waittill(\"hit\"); self name(); }\n",
                     {"main", "onent"}));
    Run("main");
    Frames(1);
    EXPECT_EQ("entity 4 class 0 args 0\n-- frame 0\nentity 4 class 0 args 0\n", g_log);
}

// Threads still waiting when the level ends go with it.
TEST_F(VmTest, LevelEndEndsWaitingThreads)
{
    ASSERT_TRUE(Load("main() { thread a(); thread b(); thread c(); }\n"
                     "a() { level endon(\"x\"); wait 10; }\n"
                     "b() { s = spawnstruct(); s.v = []; s waittill(\"n\"); }\n"
                     "c() { r = d(); } d() { level endon(\"y\"); self waittill(\"z\"); }\n",
                     {"main"}));
    Run("main");
    Frames(2);
    EndLevel();
}

// The wait conversions: a float that is not exactly 0 never gives 0 ticks,
// and the longest wait is one tick short of the time's range.
TEST_F(VmTest, WaitLengths)
{
    ASSERT_TRUE(Load("main() { thread w(0.01, \"a\"); thread w(838860.7, \"b\"); thread w(838860.75, \"c\");\n"
                     "  thread w(-1, \"d\"); thread w(\"s\", \"e\"); thread w(nan(), \"f\"); }\n"
                     "w(t, n) { wait t; print(\"waited\", n); }\n",
                     {"main"}, true));
    Run("main");
    EXPECT_NE(std::string::npos, g_log.find("wait is too long: "));
    EXPECT_NE(std::string::npos, g_log.find("negative wait is not allowed: "));
    EXPECT_NE(std::string::npos, g_log.find("type string is not a float: "));
    // A failed wait does not suspend: the thread goes on at once.
    EXPECT_NE(std::string::npos, g_log.find("waited c\n"));
    EXPECT_NE(std::string::npos, g_log.find("waited d\n"));
    EXPECT_NE(std::string::npos, g_log.find("waited e\n"));
    // A NaN wait is refused as negative too (after -1's refusal).
    EXPECT_NE(std::string::npos, g_log.find("negative wait is not allowed: ",
                                            g_log.find("negative wait is not allowed: ") + 1));
    EXPECT_NE(std::string::npos, g_log.find("waited f\n"));
    g_log.clear();
    Frames(2);
    EXPECT_EQ("-- frame 0\n-- frame 1\nwaited a\n", g_log);
    // 838860.7 seconds: 16,777,214 ticks from time 0.
    scr_varPub[scrvm::g_inst].time = 16777214;
    g_log.clear();
    Frames(1);
    EXPECT_EQ("-- frame 16777214\nwaited b\n", g_log);
}
} // namespace

namespace
{
// The thread dump groups waiting threads by where they wait, with the
// variables their functions hold.
TEST_F(VmTest, ThreadDumpGroupsByPosition)
{
    ASSERT_TRUE(Load("main() { for (i = 0; i < 3; i++) thread w(); thread v(); }\n"
                     "w() { level waittill(\"a\"); }\n"
                     "v() { x = []; x[0] = 1; y = 2; level endon(\"b\"); u(); }\n"
                     "u() { wait 1; }\n",
                     {"main"}));
    Run("main");
    testconsole::g_console.clear();
    Sys_SetConsoleCapture(testconsole::CaptureConsole);
    Scr_DumpScriptThreads(scrvm::g_inst);
    Sys_SetConsoleCapture(nullptr);
    // w: its local object alone; v: u's and v's local objects (x with its
    // one-element array, y) and v's end-on entry; the positions are where u
    // waits and where v goes on after calling u.
    EXPECT_EQ("********************************\n"
              "count: 3, var usage: 3, endon usage: 0\n"
              "@ 47\n"
              "count: 1, var usage: 6, endon usage: 2\n"
              "@ 82\n"
              "called from:\n"
              "@ 76\n"
              "********************************\n"
              "var usage: 9, endon usage: 2\n"
              "\n"
              "********************************\n",
              testconsole::g_console);
}
} // namespace

namespace
{
int FreeUnitsBelow(const MemoryNode *nodes, unsigned node)
{
    return node ? 1 + FreeUnitsBelow(nodes, nodes[node].link[MT_LEFT]) + FreeUnitsBelow(nodes, nodes[node].link[MT_RIGHT])
                : 0;
}

// Free units of the arena, over every size class.
int FreeArenaUnits(int inst)
{
    const MemoryTree *tree = MT_GetTree(inst);
    int units = 0;
    for (int k = 0; k < MT_SIZE_CLASS_COUNT; ++k)
        units += FreeUnitsBelow(tree->nodes, tree->heads[k]) << k;
    return units;
}

// Saved stacks that grow and shrink across size classes between waits, a
// resumed thread that starts another before it waits again, and threads that
// end after a resume: every value comes back, and every saved stack goes
// back to the memory tree by the end of the level.
TEST_F(VmTest, SavedStacksChangeSizeAndGoBack)
{
    ASSERT_TRUE(Load("main() { for (i = 0; i < 3; i++) thread grow(i); thread spawner(); }\n"
                     "grow(n) { a = n; wait 0.05; b = deep(n, 6); print(\"grow\", n, a, b); wait 0.05;\n"
                     "  print(\"end\", n); }\n"
                     "deep(n, d) { if (d == 0) { wait 0.05; return n; } return deep(n, d - 1) + 1; }\n"
                     "spawner() { wait 0.05; thread late(\"s\"); print(\"spawned\"); }\n"
                     "late(s) { x = 1; y = 2; wait 0.05; print(\"late\", s, x, y); wait 0.05; }\n",
                     {"main"}));
    const int freeBefore = FreeArenaUnits(scrvm::g_inst);
    Run("main");
    Frames(5);
    EXPECT_EQ("-- frame 0\n-- frame 1\nspawned\n-- frame 2\ngrow 0 0 6\ngrow 1 1 7\ngrow 2 2 8\nlate s 1 2\n"
              "-- frame 3\nend 2\nend 1\nend 0\n-- frame 4\n",
              g_log);
    EndLevel();
    EXPECT_EQ(freeBefore, FreeArenaUnits(scrvm::g_inst)) << "saved stacks lost";
}
} // namespace

// A built-in that notifies, resumes the woken threads at once when asked (as
// game code does when an old script's handlers must finish before a new one
// starts), and only then reads its arguments:
// pokeandread(resume, int, float, string, vector) returns int x 10.
namespace
{
void Bi_PokeAndRead()
{
    const int inst = scrvm::g_inst;
    const ScrStringId name = Scr_InternString("poke", inst, 0);
    Scr_NotifyLevel(inst, name, 0);
    Scr_ReleaseString(name, inst);
    if (Scr_GetInt(inst, 0))
        Scr_RunWaitingThreads(inst);
    const int i = Scr_GetInt(inst, 1);
    const float f = Scr_GetFloat(inst, 2);
    const std::string s = Scr_GetString(inst, 3);
    float v[3];
    Scr_GetVector(inst, 4, v);
    char line[128];
    snprintf(line, sizeof(line), "read %d %g %s (%g %g %g) of %u\n", i, f, s.c_str(), v[0], v[1], v[2],
             Scr_GetNumParam(inst));
    g_log += line;
    Scr_AddInt(inst, i * 10);
}

ScrBuiltinFunc PokeFunctions(const char **name, int *type)
{
    if (std::string(*name) == "pokeandread")
        return Bi_PokeAndRead;
    return scrvm::Functions(name, type);
}

// The source holds main; the waiters follow in the test.
const ThreadCase kPokeCases[] = {
    // From a thread that game code started: the woken thread runs inside
    // the built-in, calls built-ins of its own and waits again; the end-on
    // thread is killed.
    {"resumed inside a started thread",
     "main() { thread w(); thread k(); x = \"keep\"; r = pokeandread(1, 4, 2.5, \"s\", (1,2,3)); print(x, r); }\n", 2,
     "woken 3 z\nread 4 2.5 s (1 2 3) of 5\nkeep 40\n-- frame 0\n-- frame 1\nw again\n"},
    // From a thread resumed by the frame: the woken thread joins the time
    // being drained and runs inside the built-in.
    {"resumed inside a resumed thread",
     "main() { thread w(); thread k(); wait 0.05; x = \"keep\"; r = pokeandread(1, 4, 2.5, \"s\", (1,2,3));\n"
     "  print(x, r); }\n",
     3, "-- frame 0\n-- frame 1\nwoken 3 z\nread 4 2.5 s (1 2 3) of 5\nkeep 40\n-- frame 2\nw again\n"},
    // Without the resume the woken thread runs in the frame.
    {"woken for the frame",
     "main() { thread w(); thread k(); x = \"keep\"; r = pokeandread(0, 4, 2.5, \"s\", (1,2,3)); print(x, r); }\n", 2,
     "read 4 2.5 s (1 2 3) of 5\nkeep 40\n-- frame 0\nwoken 3 z\n-- frame 1\nw again\n"},
};

class PokeTest : public VmTest, public ::testing::WithParamInterface<ThreadCase>
{
};

TEST_P(PokeTest, ABuiltinReadsItsArgumentsAfterItsNotify)
{
    functionLookup = PokeFunctions;
    const std::string text = std::string(GetParam().source) +
                             "w() { level waittill(\"poke\"); print(\"woken\", getint(3), \"z\"); wait 0.05;\n"
                             "  print(\"w again\"); }\n"
                             "k() { level endon(\"poke\"); level waittill(\"forever\"); print(\"k never\"); }\n";
    ASSERT_TRUE(Load(text, {"main"}));
    Run("main");
    Frames(GetParam().frames);
    EXPECT_EQ(GetParam().expected, g_log);
    const ScrVm &vm = scr_vm[scrvm::g_inst];
    EXPECT_EQ(&vm.stack[0], vm.top) << "values left on the stack";
    EXPECT_EQ(&vm.stack[0], vm.argTop);
    EXPECT_EQ(0, vm.frameCount);
    EXPECT_EQ(0u, vm.pushedCount);
}

INSTANTIATE_TEST_SUITE_P(Golden, PokeTest, ::testing::ValuesIn(kPokeCases), ScrTest_CaseName());
} // namespace
