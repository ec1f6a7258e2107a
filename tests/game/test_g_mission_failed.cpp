// The mission-failed sequence: the six commands for every client once, the
// restart time, nothing while the level already reloads, and a death quote
// that cannot end its command early or add commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "game/g_local.h"
#include "server/sv_scr_game_commands.h"
#include "tests/support/test_sv_ring.h"

namespace
{
// Gives each test a level that is not reloading, no restart deadline and a freshly opened command
// capture. Dvars belong to the process and outlive a test, so they are registered when absent and
// otherwise just set back to their starting values.
class MissionFailedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Dvar_IsInitialized())
            Dvar_Init();
        if (!Dvar_FindVar("g_reloading"))
            Dvar_RegisterInt("g_reloading", 0, 0, 4, 0x40, "True if the game is reloading");
        if (!Dvar_FindVar("g_deathDelay"))
            Dvar_RegisterInt("g_deathDelay", 4000, 0, 0x7fffffff, 0x1, "Delay a level restart on death");
        // G_MissionFailed sets this flag to 1 and sends nothing while it is set, so it has to be 0
        // before a call that should produce commands.
        Dvar_SetIntByName("g_reloading", 0);
        testsvring::Listen();
        level.continueDeadline = 0;
    }
    void TearDown() override
    {
        testsvring::Unlisten();
        level.continueDeadline = 0;
        Dvar_SetIntByName("g_reloading", 0);
    }
    // The quote dvar is made by the menus; once made it stays for the process.
    static void SetQuote(const char *text)
    {
        if (!Dvar_FindVar("ui_deadquote"))
            Dvar_RegisterString("ui_deadquote", "", 0, "Death quote");
        Dvar_SetStringByName("ui_deadquote", text);
    }
    // Returns the captured texts in sending order, checking on the way that each went to client
    // -1, which addresses all clients, as a reliable command. Reading does not empty the capture;
    // calling Listen again does.
    static std::vector<std::string> Sent()
    {
        std::vector<std::string> sent;
        for (int i = 0; i < testsvring::Count(); ++i)
        {
            const testsvring::Queued *c = testsvring::Get(i);
            EXPECT_EQ(-1, c->clientNum);
            EXPECT_EQ(1, c->type) << "reliable";
            sent.push_back(c->text);
        }
        return sent;
    }
};

TEST_F(MissionFailedTest, TheDeathScreenCommandsGoOutOnceAndTheRestartIsSet)
{
    Dvar_SetIntByName("g_deathDelay", 2500);
    // The deadline depends on the clock during the call, so it is bracketed by readings on both
    // sides: the delay of 2500 plus a fixed 1000 gives the 3500 below.
    const int before = Sys_Milliseconds();
    G_MissionFailed();
    const int after = Sys_Milliseconds();
    std::vector<std::string> expected = {
        "q 0 2500", "A 0 0 0 0", "X 2500 1.000000 0.100000", "4 0 0", "0 0",
    };
    const bool quoteMade = Dvar_FindVar("ui_deadquote") != nullptr;   // by an earlier test of this process
    if (quoteMade)
        expected.push_back(std::string("Y 1 ") + Dvar_GetString("ui_deadquote") + " ");
    EXPECT_EQ(expected, Sent()) << "no quote without \"ui_deadquote\"";
    EXPECT_EQ(1, Dvar_GetInt("g_reloading"));
    EXPECT_GE(level.continueDeadline, before + 3500);
    EXPECT_LE(level.continueDeadline, after + 3500);

    // The flag is still 1 from the first call. With the capture emptied and the deadline zeroed, a
    // stray command or a newly set restart time would show.
    testsvring::Listen();
    level.continueDeadline = 0;
    G_MissionFailed();
    EXPECT_TRUE(Sent().empty()) << "a second death while reloading";
    EXPECT_EQ(0, level.continueDeadline);

    Dvar_SetIntByName("g_reloading", 0);
    SetQuote("@QUOTE_17");
    G_MissionFailed();
    const std::vector<std::string> sent = Sent();
    ASSERT_EQ(6u, sent.size());
    EXPECT_EQ("Y 1 @QUOTE_17 ", sent[5]);
}

TEST_F(MissionFailedTest, AQuoteLosesTheBytesThatWouldEndOrAddCommands)
{
    // The expected text is "Y 1 ", the filtered quote and a closing space. In the control bytes
    // row the octal codes 1, 37 and 177 are all dropped, which leaves "ab".
    const struct
    {
        const char *name;
        const char *quote;
        const char *sent;
    } cases[] = {
        {"a quote mark", "he said \"go\"", "Y 1 he said go "},
        {"a backslash", "a\\b", "Y 1 ab "},
        {"a new line", "first\nquit", "Y 1 firstquit "},
        {"a carriage return", "x\ry", "Y 1 xy "},
        {"a semicolon stays", "a; b", "Y 1 a; b "},
        {"control bytes", "a\001\037\177b", "Y 1 ab "},
        {"colour codes stay", "^1red", "Y 1 ^1red "},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        SetQuote(c.quote);
        // The previous row left the flag at 1, so without this reset the next call would send
        // nothing. Listen then drops that row's commands, so index 5 is this row's quote.
        Dvar_SetIntByName("g_reloading", 0);
        testsvring::Listen();
        G_MissionFailed();
        const std::vector<std::string> sent = Sent();
        ASSERT_EQ(6u, sent.size());
        EXPECT_EQ(c.sent, sent[5]);
    }
}
}   // namespace
