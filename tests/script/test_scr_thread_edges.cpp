// Threads at the edges of waits, kills and notifies: what a level script
// sees when a wait is just below zero, or a thread that another one kills
// is the last one due at the time being run.
#include "tests/script/scr_vm_test_support.h"

namespace
{
using scrvm::g_log;
using scrvm::VmTest;

struct EdgeCase
{
    const char *name;
    const char *source;
    int frames;
    const char *expected;   // the log, each runtime error cut to "ERR <message>"
};

const EdgeCase kEdgeCases[] = {
    // Any float below 0 is refused, however small: it never becomes the
    // one-tick wait that a small positive float gives; the thread goes on
    // at once.
    {"small negative waits",
     "main() { thread w(-0.01, \"a\"); thread w(-0.4, \"b\"); thread w(0.01, \"c\"); }\n"
     "w(t, n) { wait t; print(\"waited\", n); }\n",
     2,
     "ERR negative wait is not allowed\nwaited a\nERR negative wait is not allowed\nwaited b\n"
     "-- frame 0\n-- frame 1\nwaited c\n"},
    // The thread killed by the first one due now is the last one left at
    // that time: a thread woken afterwards, during the same run, still runs
    // in it.
    {"kill the last thread due now, then wake another",
     "main() { thread b(); thread c(); thread a(); }\n"
     "b() { level endon(\"kill\"); wait 0.05; print(\"b never\"); }\n"
     "c() { level waittill(\"go\"); print(\"c woke\"); }\n"
     "a() { wait 0.05; level notify(\"kill\"); level notify(\"go\"); print(\"a done\"); }\n",
     3, "-- frame 0\n-- frame 1\na done\nc woke\n-- frame 2\n"},
};

class ThreadEdgeTest : public VmTest, public ::testing::WithParamInterface<EdgeCase>
{
};

TEST_P(ThreadEdgeTest, RunsAsScripted)
{
    const EdgeCase &c = GetParam();
    ASSERT_TRUE(Load(c.source, {"main"}, true));
    Run("main");
    Frames(c.frames);
    EXPECT_EQ(c.expected, scrvm::Summarize(g_log));
}

INSTANTIATE_TEST_SUITE_P(Edges, ThreadEdgeTest, ::testing::ValuesIn(kEdgeCases), ScrTest_CaseName());
} // namespace
