// Every builtin function and method a level script can call, called through
// the compiled script on the running test level with argument lists drawn
// from a table of hostile values (none, too many, undefined, every type,
// the ends of the int range, huge and tiny floats, NaN and the infinities,
// empty, long and odd-byte strings, removed entities), on every kind of
// receiver: each call comes back with a result or a script error, and after
// each builtin the level still runs a frame and its scripts. The builtins
// whose job is to end the level are left out (scrsweep::kLeftOut names them
// with the reason). The checked build traps undefined behaviour on the way.
#include <gtest/gtest.h>

#include "tests/support/scr_builtin_sweep.h"

#include <stdlib.h>

#include <string>

namespace
{
// The run's seed; SCR_SWEEP_SEED draws other argument lists by hand (the
// suite keeps this one).
unsigned Seed()
{
    const char *text = getenv("SCR_SWEEP_SEED");
    return text ? (unsigned)strtoul(text, nullptr, 0) : 20270104u;
}

class BuiltinSweepTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static bool started = StartOnce();
        ASSERT_TRUE(started) << s_startFailure;
    }
    static bool StartOnce() { return scrsweep::StartLevel("builtin_sweep", &s_startFailure); }
    // A level that did not start fails every test, not only the suite's set-up.
    void SetUp() override { ASSERT_EQ("", s_startFailure); }
    static std::string s_startFailure;
};
std::string BuiltinSweepTest::s_startFailure;

// The receivers a method meets with every argument list; the others get no
// arguments and too many.
bool FullReceiver(int r)
{
    return r >= 1 && r <= 11 && r != 8 && r != 9;
}

TEST_F(BuiltinSweepTest, EveryBuiltinMeetsHostileArgumentsWithAResultOrAScriptError)
{
    const std::vector<scrsweep::Builtin> &builtins = scrsweep::Builtins();
    ASSERT_GT(builtins.size(), 800u);
    long calls = 0;
    std::string faults;
    int returnedOn[scrsweep::kReceiverKindCount] = {};
    for (size_t b = 0; b < builtins.size(); ++b)
    {
        const scrsweep::Builtin &builtin = builtins[b];
        std::string fault;
        const int receivers = builtin.method ? scrsweep::kReceiverKindCount : 1;
        for (int r = 0; r < receivers; ++r)
        {
            testrandom::Random rng = testrandom::Stream(Seed(), builtin.name, r);
            const bool full = !builtin.method || FullReceiver(r);
            for (const scrsweep::ArgList &list : scrsweep::ArgLists(rng, full))
            {
                const std::string failure = scrsweep::Call((int)b, r, list.n, list.kinds);
                if (!failure.empty() && fault.empty())
                    fault = scrsweep::Describe((int)b, r, list.n, list.kinds) + ": " + failure;
                if (builtin.method && scrsweep::Returned())
                    ++returnedOn[r];
                ++calls;
            }
        }
        const std::string health = scrsweep::CheckLevel((int)b + 1);
        if (!health.empty() && fault.empty())
            fault = std::string(builtin.name) + ": " + health;
        if (!fault.empty())
            faults += fault + "\n";
        // A level that no longer runs tells nothing of the builtins after.
        ASSERT_TRUE(health.empty() || scrsweep::RestartLevel().empty()) << faults;
    }
    EXPECT_EQ("", faults);
    // Every kind of entity was there to be called on: a sweep whose receivers
    // went missing would pass while calling nothing.
    for (int r = 0; r < scrsweep::kReceiverKindCount; ++r)
    {
        printf("%s: %d method calls came back\n", scrsweep::kReceiverKinds[r], returnedOn[r]);
        if (FullReceiver(r))
        {
            EXPECT_GT(returnedOn[r], 0) << scrsweep::kReceiverKinds[r];
        }
    }
    printf("builtin sweep: %zu builtins, %ld calls, %d script errors\n", builtins.size(), calls,
           scrsweep::ErrorCount());
}

// A table row that names no builtin would leave nothing out and hide the
// rename of one that ends the level.
TEST_F(BuiltinSweepTest, EveryBuiltinLeftOutExists)
{
    for (const scrsweep::LeftOut &row : scrsweep::kLeftOut)
    {
        const char *name = row.name;
        EXPECT_NE(nullptr, Scr_GetFunction(&name, nullptr)) << row.name;
    }
}
}   // namespace
