// Threads that change what a notify or the frame's drain is walking: a woken
// thread that notifies again, ends the thread that sent the notify or the
// next one due, or frees the object it waited on; end-ons that fire between
// waiters; threads resumed from inside a built-in. Every level ends with
// each object and child given back.
#include "tests/script/scr_vm_test_support.h"

namespace
{
using scrvm::g_log;
using scrvm::VmTest;

struct ReentryCase
{
    const char *name;
    const char *source;
    int frames;
    const char *expected;   // the log, each runtime error cut to "ERR <message>"
};

// pokerun(): game code notifies level "poke" and resumes the threads due now
// at once, from inside the built-in.
void Bi_PokeRun()
{
    const int inst = scrvm::g_inst;
    const ScrStringId name = Scr_InternString("poke", inst, 0);
    Scr_NotifyLevel(inst, name, 0);
    Scr_ReleaseString(name, inst);
    Scr_RunWaitingThreads(inst);
    g_log += "poke back\n";
}

// runnow(): resumes the threads due now from inside the built-in.
void Bi_RunNow()
{
    Scr_RunWaitingThreads(scrvm::g_inst);
    g_log += "runnow back\n";
}

ScrBuiltinFunc ReentryFunctions(const char **name, int *type)
{
    if (std::string(*name) == "pokerun")
        return Bi_PokeRun;
    if (std::string(*name) == "runnow")
        return Bi_RunNow;
    return scrvm::Functions(name, type);
}

const ReentryCase kCases[] = {
    // Both wake; the one woken first notifies again and wakes the other,
    // which waits again, in the same frame.
    {"a woken waiter notifies the same name again",
     "main() { thread a(); thread b(); wait 0.05; level notify(\"x\"); print(\"sent\"); }\n"
     "a() { level waittill(\"x\"); print(\"a\"); level notify(\"x\"); }\n"
     "b() { level waittill(\"x\"); print(\"b\"); level waittill(\"x\"); print(\"b again\"); }\n",
     3, "-- frame 0\n-- frame 1\nsent\nb\na\nb again\n-- frame 2\n"},
    // A notify from game code inside a built-in ends the thread that called
    // the built-in.
    {"a game notify ends its caller", "main() { level endon(\"k\"); notifylevel(\"k\"); print(\"main never\"); }\n", 1,
     "-- frame 0\n"},
    // A thread that game code starts inside a built-in ends the function
    // that called the built-in: its caller resumes with undefined.
    {"a started thread ends the function that started it",
     "main() { r = f(); print(\"main got\", r); }\n"
     "f() { level endon(\"k\"); spawn(\"child\"); print(\"f never\"); return 1; }\n"
     "child() { level notify(\"k\"); print(\"child goes on\"); wait 0.05; print(\"child late\"); }\n",
     2, "child goes on\nmain got undefined\n-- frame 0\n-- frame 1\nchild late\n"},
    // A thread resumed inside a built-in ends the thread running the
    // built-in: the built-in comes back, the thread goes no further.
    {"a thread resumed inside a built-in ends its caller",
     "main() { level endon(\"die\"); thread w(); pokerun(); print(\"main never\"); }\n"
     "w() { level waittill(\"poke\"); print(\"w woke\"); level notify(\"die\"); print(\"w goes on\"); }\n",
     1, "w woke\nw goes on\npoke back\n-- frame 0\n"},
    // The first thread due ends another one due now and waits again at the
    // same time; a later one drains the rest from inside a built-in.
    {"the drain's threads end the others due",
     "main() { thread a(); thread b(); thread c(); }\n"
     "a() { level endon(\"die\"); wait 0.05; print(\"a never\"); }\n"
     "b() { wait 0.05; print(\"b\"); runnow(); print(\"b after\"); }\n"
     "c() { wait 0.05; print(\"c\"); level notify(\"die\"); wait 0; print(\"c again\"); }\n",
     2, "-- frame 0\n-- frame 1\nc\nc again\nb\nrunnow back\nb after\n"},
    // An end-on older than its own thread's waiter fires first: the waiter
    // goes with the function, the newer waiter still wakes.
    {"an end-on fires before its own thread's waiter",
     "main() { thread t(); thread u(); wait 0.05; level notify(\"x\"); print(\"sent\"); }\n"
     "t() { r = f(); print(\"t got\", r); }\n"
     "f() { level endon(\"x\"); level waittill(\"x\"); print(\"f never\"); }\n"
     "u() { level waittill(\"x\"); print(\"u\"); }\n",
     2, "-- frame 0\n-- frame 1\nsent\nu\nt got undefined\n"},
    // A woken thread ends another woken one before that one waits again.
    {"a woken thread ends another woken one",
     "main() { s = spawnstruct(); s thread a(); s thread b(); wait 0.05; s notify(\"x\"); print(\"sent\"); }\n"
     "a() { self waittill(\"x\"); print(\"a\"); self notify(\"y\"); }\n"
     "b() { self endon(\"y\"); self waittill(\"x\"); print(\"b\"); wait 0.05; print(\"b never\"); }\n",
     3, "-- frame 0\n-- frame 1\nsent\nb\na\n-- frame 2\n"},
    // A woken thread frees the object that the others woke from.
    {"a woken thread frees the object",
     "main() { s = spawnstruct(); thread w(s, 1); thread w(s, 2); thread k(s); wait 0.05; s notify(\"x\");\n"
     "  print(\"sent\"); }\n"
     "w(s, n) { s waittill(\"x\"); print(\"w\", n); }\n"
     "k(s) { s waittill(\"x\"); print(\"k\"); cancel(s); }\n",
     2, "-- frame 0\n-- frame 1\nsent\nk\nw 2\nw 1\n"},
    // A waittillmatch that cannot compare its value with the notify's stays
    // asleep, and its comparison is made (and reported) once, however many
    // newer waiters wake or end-ons fire after it.
    {"an unmatched waittillmatch is compared once",
     "main() { thread m(); thread k(); thread w(1); thread w(2); wait 0.05; level notify(\"m\", \"s\");\n"
     "  print(\"sent\"); wait 0.05; level notify(\"m\", (1,2,3)); }\n"
     "m() { level waittillmatch(\"m\", (1,2,3)); print(\"m\"); }\n"
     "k() { level endon(\"m\"); level waittill(\"never\"); }\n"
     "w(n) { level waittill(\"m\"); print(\"w\", n); }\n",
     3,
     "-- frame 0\n-- frame 1\nERR pair '(1, 2, 3)' and 's' has unmatching types 'vector' and 'string'\nsent\n"
     "w 2\nw 1\n-- frame 2\nm\n"},
};

class ReentryTest : public VmTest, public ::testing::WithParamInterface<ReentryCase>
{
};

TEST_P(ReentryTest, RunsAsScripted)
{
    functionLookup = ReentryFunctions;
    const ReentryCase &c = GetParam();
    ASSERT_TRUE(Load(c.source, {"main", "child"}, true));
    Run("main");
    Frames(c.frames);
    EXPECT_EQ(c.expected, scrvm::Summarize(g_log));
    EndLevel();
}

INSTANTIATE_TEST_SUITE_P(Walks, ReentryTest, ::testing::ValuesIn(kCases), ScrTest_CaseName());
}   // namespace
