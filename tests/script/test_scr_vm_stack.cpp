// Script text that runs the value stack past its 2048 slots: the compiler's
// limit on each function does not bound a chain of calls that each leave
// values pending. A notify whose arguments go past the stack and a waiter
// whose saved stack grows past it with a notify's arguments end their
// thread with "script value stack overflow"; neither instance's interpreter
// record outside the value stack is written, later code runs and the level
// ends with everything given back.
#include "tests/script/scr_vm_test_support.h"

#include <string.h>

#include <vector>

namespace
{
using scrvm::g_inst;
using scrvm::g_log;

const int kPending = 50;   // values each call of the chain leaves pending
const int kChain = 24;     // calls in the chain: about 1250 slots
const int kArgs = 1200;    // arguments of the notify at the end of it

std::string Repeat(const char *item, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += std::string(i ? ", " : "") + item;
    return out;
}

// name(n, v) calls itself n deep, each call under kPending values of v, and
// ends in end(v).
std::string Chain(const char *name, const char *end)
{
    std::string params;
    for (int i = 0; i <= kPending; ++i)
        params += std::string(i ? ", " : "") + "p" + std::to_string(i);
    return std::string(name) + "(n, v) { if (n > 0) return hold_" + name + "(" + name + "(n - 1, v), " +
           Repeat("v", kPending) + "); return " + end + "(v); }\n" + "hold_" + name + "(" + params +
           ") { return p0; }\n";
}

const uint8_t kGuard = 0xA5;

// Fills what lies outside the running instance's value stack in the two
// interpreter records with a pattern (the other instance's record whole,
// the running one's fields after its stack), and checks it afterwards.
class StackGuard
{
public:
    StackGuard()
    {
        ScrVm &other = scr_vm[1 - g_inst];
        saved.assign(reinterpret_cast<uint8_t *>(&other), reinterpret_cast<uint8_t *>(&other + 1));
        memset(&other, kGuard, sizeof(other));
        savedRunTime = scr_vm[g_inst].runTime;
        memset(&scr_vm[g_inst].runTime, kGuard, sizeof(scr_vm[g_inst].runTime));
    }
    ~StackGuard()
    {
        memcpy(&scr_vm[1 - g_inst], saved.data(), saved.size());
        scr_vm[g_inst].runTime = savedRunTime;
    }
    ::testing::AssertionResult Intact() const
    {
        const uint8_t *other = reinterpret_cast<const uint8_t *>(&scr_vm[1 - g_inst]);
        for (size_t i = 0; i < sizeof(ScrVm); ++i)
        {
            if (other[i] != kGuard)
                return ::testing::AssertionFailure() << "other instance's record written at byte " << i;
        }
        const uint8_t *tail = reinterpret_cast<const uint8_t *>(&scr_vm[g_inst].runTime);
        for (size_t i = 0; i < sizeof(scr_vm[g_inst].runTime); ++i)
        {
            if (tail[i] != kGuard)
                return ::testing::AssertionFailure() << "running instance's record written after its stack";
        }
        return ::testing::AssertionSuccess();
    }

private:
    std::vector<uint8_t> saved;
    unsigned savedRunTime;
};

class StackTest : public scrvm::VmTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        g_inst = GetParam();
        VmTest::SetUp();
    }
    void TearDown() override
    {
        VmTest::TearDown();
        g_inst = SCRIPTINSTANCE_SERVER;
    }
    // A script frame without the timing that writes the record's tail.
    void Step(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            g_log += "-- frame\n";
            Scr_RunWaitingThreads(g_inst);
            Scr_FreeEntityList(g_inst);
            Scr_SetScriptTime(g_inst, Scr_GetScriptTime(g_inst) + 1);
        }
    }
};

// A notify at the end of the chain: its arguments are pushed past the
// stack before the notify runs. The thread ends there, with the whole
// chain's values released; the waiter stays asleep until a later notify.
TEST_P(StackTest, NotifyAtTheEndOfAChain)
{
    const std::string deep = "deep(v) { level notify(\"x\", " + Repeat("v", kArgs) + "); print(\"deep goes on\"); }\n";
    const std::string main = "main() { thread watcher(); r = chain(" + std::to_string(kChain) +
                             ", spawnstruct()); print(\"main goes on\", r); }\n";
    ASSERT_TRUE(Load(Chain("chain", "deep") + deep + main +
                         "watcher() { level waittill(\"x\", a); print(\"watcher woke\", a); }\n"
                         "after() { print(\"after\"); level notify(\"x\", 5); }\n",
                     {"main", "after"}, true));
    {
        StackGuard guard;
        Run("main");
        EXPECT_TRUE(guard.Intact());
    }
    Run("after");
    Step(1);
    EXPECT_EQ("ERR script value stack overflow\nafter\n-- frame\nwatcher woke 5\n", scrvm::Summarize(g_log));
}

// A waiter at the end of the chain woken with many arguments: they are
// appended to its saved stack, which no longer fits the value stack. It
// ends when it would resume; the notifier and later threads go on.
TEST_P(StackTest, WaiterResumedWithManyArguments)
{
    const std::string main = "main() { thread waiter(); thread other(); waittillframeend; level notify(\"go\", " +
                             Repeat("7", kArgs) + "); print(\"notified\"); }\n";
    const std::string waiter =
        "waiter() { r = chain(" + std::to_string(kChain) + ", spawnstruct()); print(\"waiter never\", r); }\n";
    ASSERT_TRUE(Load(Chain("chain", "deep") + main + waiter +
                         "deep(v) { level waittill(\"go\", a); print(\"waiter woke\", a); }\n"
                         "other() { level waittill(\"go\", a, b); print(\"other woke\", a, b); "
                         "waittillframeend; print(\"other later\"); }\n",
                     {"main"}, true));
    {
        StackGuard guard;
        Run("main");
        Step(2);
        EXPECT_TRUE(guard.Intact());
    }
    EXPECT_EQ("-- frame\nnotified\nother woke 7 7\nERR script value stack overflow\nother later\n-- frame\n",
              scrvm::Summarize(g_log));
}

// The loop guard ends a thread at the end of the chain: every function's
// values waiting on its call go with it.
unsigned RunningClock()
{
    return scrvm::g_clock += 100;
}

TEST_P(StackTest, KilledChainGivesBackItsValues)
{
    ASSERT_TRUE(Load(Chain("chain", "spin") + "spin(v) { for (;;) { w = v; } }\n"
                                              "main() { r = chain(3, spawnstruct()); print(\"never\", r); }\n",
                     {"main"}));
    Scr_SetLoopClock(RunningClock);
    Run("main");
    EXPECT_EQ(0u, g_log.find("script runtime error: potential infinite loop in script - killing thread.\n"));
    EXPECT_EQ(std::string::npos, g_log.find("never"));
}

std::string InstanceName(const ::testing::TestParamInfo<int> &param)
{
    return param.param == SCRIPTINSTANCE_SERVER ? "server" : "client";
}

INSTANTIATE_TEST_SUITE_P(Instances, StackTest, ::testing::Values(SCRIPTINSTANCE_SERVER, SCRIPTINSTANCE_CLIENT),
                         InstanceName);
} // namespace
