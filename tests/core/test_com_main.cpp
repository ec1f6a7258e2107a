// Start-up's command-line handling and the frame's time rules.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "core/core.h"
#include "tests/support/test_engine_clock.h"

namespace
{
class ComMainTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!Dvar_IsInitialized())
            Dvar_Init();
        Com_InitDvars();
        Set("fixedtime", "0");
        Set("timescale", "1");
        Set("com_timescale", "1");
        Set("com_maxFrameTime", "100");
        Set("sv_running", "0");
        Set("com_maxfps", "85");
        SetDedicated(0);
        com_timescaleValue = 1.0f;
    }

    static void Set(const char *name, const char *value)
    {
        Dvar_SetFromStringByName(name, value, DVAR_SOURCE_INTERNAL);
    }

    static void SetDedicated(int value)
    {
        Dvar *d = const_cast<Dvar *>(dedicated);
        d->current.integer = value;
        d->latched.integer = value;
    }
};

TEST(ComCommandLine, SplitsAtPlusAndNewlineIntoAtMost32Lines)
{
    char line[1024] = "first +set a 1\n+quit";
    Com_ParseCommandLine(line);
    // Each separator starts a line, so a newline followed by '+' leaves an
    // empty one between them.
    ASSERT_EQ(com_numConsoleLines, 4);
    EXPECT_STREQ(com_consoleLines[0], "first ");
    EXPECT_STREQ(com_consoleLines[1], "set a 1");
    EXPECT_STREQ(com_consoleLines[2], "");
    EXPECT_STREQ(com_consoleLines[3], "quit");

    std::string many;
    for (int i = 0; i < 40; ++i)
        many += "+c" + std::to_string(i);
    char buffer[1024];
    strcpy(buffer, many.c_str());
    Com_ParseCommandLine(buffer);
    ASSERT_EQ(com_numConsoleLines, 32);
    // The 33rd separator and everything after it stay in line 31.
    EXPECT_STREQ(com_consoleLines[31], "c30+c31+c32+c33+c34+c35+c36+c37+c38+c39");
}

TEST(ComCommandLine, AllowdupeNeedsABlankOrTheEndAfterIt)
{
    struct Case
    {
        const char *cmdline;
        bool allowed;
    } cases[] = {
        {"allowdupe +quit", true}, {"AllowDupe\t+x", true}, {"allowdupe", true},
        {"allowdupex +quit", false}, {"+allowdupe", false}, {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Sys_CommandLineAllowsDuplicate(c.cmdline), c.allowed) << c.cmdline;
}

// The Win-level texts of "localization.txt" are written on one line: their
// escapes are the line breaks and tabs the boxes show.
TEST(ComLocalizationText, EscapesBecomeTheCharactersTheyStandFor)
{
    {
        FILE *f = fopen("localization.txt", "wb");
        ASSERT_NE(nullptr, f);
        fputs("english\n"
              "T_BODY \"First line.\\n\\nThird line.\"\n"
              "T_TAB \"a\\tb\"\n"
              "T_SLASHES \"C:\\\\games\\vrn and \\\"quotes\\\"\"\n",
              f);
        fclose(f);
    }
    EXPECT_EQ(0, Sys_InitLanguage());
    EXPECT_STREQ("First line.\n\nThird line.", Sys_LocalizeWinText("T_BODY"));
    EXPECT_STREQ("a\tb", Sys_LocalizeWinText("T_TAB"));
    // Other backslashes stay, a doubled one is one, as is one before a quote.
    EXPECT_STREQ("C:\\games\\vrn and \"quotes\"", Sys_LocalizeWinText("T_SLASHES"));
    // A key without a text is shown as it is.
    EXPECT_STREQ("T_MISSING", Sys_LocalizeWinText("T_MISSING"));
    Sys_ClearLocalizationText();
    remove("localization.txt");
}

TEST(ComCommandLine, WorkerThreadDefaultFollowsProcessorCount)
{
    struct Case
    {
        int processors;
        int workers;
    } cases[] = {{1, 2}, {3, 2}, {4, 2}, {5, 3}, {6, 4}, {8, 6}, {12, 6}};
    for (const Case &c : cases)
        EXPECT_EQ(Com_DefaultWorkerThreadCount(c.processors), c.workers) << c.processors;
}

TEST_F(ComMainTest, SetLinesRunAgainAndWinOverConfigurationValues)
{
    char line[1024] = "+set com_maxfps 30 +seta vrn_test_archived 7 +quit";
    Com_ParseCommandLine(line);
    Com_StartupVariable(nullptr);
    EXPECT_EQ(com_maxfps->current.integer, 30);
    // A configuration file sets it later ...
    Cmd_ExecuteString(0, 0, "seta com_maxfps 60");
    EXPECT_EQ(com_maxfps->current.integer, 60);
    // ... and the command line's set lines run again afterwards.
    Com_StartupVariable(nullptr);
    EXPECT_EQ(com_maxfps->current.integer, 30);
    const Dvar *archived = Dvar_FindVar("vrn_test_archived");
    ASSERT_NE(archived, nullptr);
    EXPECT_TRUE(archived->flags & DVAR_ARCHIVE);
}

TEST_F(ComMainTest, StartupVariableWithAMatchRunsOnlyThatDvarsLines)
{
    char line[1024] = "+set vrn_a 1 +set vrn_b 2";
    Com_ParseCommandLine(line);
    Com_StartupVariable("vrn_b");
    EXPECT_EQ(Dvar_FindVar("vrn_a"), nullptr);
    EXPECT_STREQ(Dvar_GetString("vrn_b"), "2");
}

TEST_F(ComMainTest, SafeModeLineIsBlankedAndNeverRunsAsACommand)
{
    char line[1024] = "+set x 1 +DVAR_RESTART +quit";
    Com_ParseCommandLine(line);
    EXPECT_TRUE(Com_SafeMode());
    EXPECT_STREQ(com_consoleLines[2], "");
    char plain[1024] = "+set x 1 +quit";
    Com_ParseCommandLine(plain);
    EXPECT_FALSE(Com_SafeMode());
}

TEST_F(ComMainTest, MinimumFrameTimeFromMaxFps)
{
    struct Case
    {
        const char *maxfps;
        int dedicatedValue;
        int minMsec;
    } cases[] = {{"0", 0, 1}, {"1000", 0, 1}, {"85", 0, 11}, {"30", 0, 33}, {"85", 1, 1}};
    for (const Case &c : cases)
    {
        Set("com_maxfps", c.maxfps);
        SetDedicated(c.dedicatedValue);
        EXPECT_EQ(Com_MinFrameTime(), c.minMsec) << c.maxfps << " dedicated " << c.dedicatedValue;
    }
}

TEST_F(ComMainTest, FrameTimeScalingAndClamps)
{
    struct Case
    {
        const char *fixed;
        const char *scale;
        const char *running;
        int dedicatedValue;
        int realMsec;
        int gameMsec;
        float ratio;
    } cases[] = {
        {"0", "1", "0", 0, 16, 16, 1.0f},
        {"50", "0.5", "0", 0, 10, 50, 5.0f},    // fixedtime ignores timescale
        {"0", "0.5", "0", 0, 33, 17, 17.0f / 33.0f}, // 16.5 rounds up
        {"0", "0.01", "0", 0, 10, 1, 0.1f},     // below 1 becomes 1
        {"0", "1", "1", 0, 400, 100, 1.0f},     // server running: com_maxFrameTime
        {"0", "1", "0", 0, 400, 400, 1.0f},     // no server: 5000
        {"0", "1", "0", 0, 7000, 5000, 1.0f},
        {"0", "1", "0", 1, 600, 600, 1.0f},     // dedicated: hitch warning, kept
        {"0", "1", "1", 1, 6000, 5000, 1.0f},
        {"0", "1", "0", 0, 0, 1, 1.0f},
    };
    for (const Case &c : cases)
    {
        Set("fixedtime", c.fixed);
        Set("timescale", c.scale);
        Set("sv_running", c.running);
        SetDedicated(c.dedicatedValue);
        EXPECT_EQ(Com_ModifyMsec(c.realMsec), c.gameMsec) << c.fixed << " " << c.scale << " " << c.realMsec;
        EXPECT_NEAR(com_timeScaleRatio, c.ratio, 1e-4f) << c.fixed << " " << c.scale << " " << c.realMsec;
    }
}

// Both scales at their top turn a long stall into more milliseconds than an
// int holds: the frame still takes the longest frame allowed, not the
// shortest.
TEST_F(ComMainTest, FrameScaledPastTheIntRangeTakesTheClamp)
{
    Set("timescale", "1000");
    Set("com_timescale", "1000");
    EXPECT_EQ(Com_ModifyMsec(3000), 5000);
    Set("sv_running", "1");
    EXPECT_EQ(Com_ModifyMsec(3000), 100);
}

TEST_F(ComMainTest, TimeScaleValueIsAThirdFactor)
{
    com_timescaleValue = 2.0f;
    Set("com_timescale", "1.5");
    EXPECT_EQ(Com_ModifyMsec(10), 30);
}

// Code warnings last a while on the engine clock, which turns negative after
// 24.8 days of running and wraps after 49.7: a warning is lit from its
// raising for its duration only, and one never raised is never lit.
TEST_F(ComMainTest, CodeWarningsLastTheirDurationWhereverTheClockReads)
{
    testclock::EngineClock clock;
    Set("com_statmon", "1");
    const unsigned starts[] = {1000u, 0x7FFFFFFFu - 1000, 0x80000010u, 0u - 1000};
    for (unsigned start : starts)
    {
        SCOPED_TRACE(start);
        Com_ClearCodeWarnings();
        clock = start;
        EXPECT_FALSE(Com_IsCodeWarningActive(2)) << "never raised";
        Com_SetCodeWarning(3000, 2, "code_warning_test");
        for (unsigned later : {0u, 1500u, 2999u})
        {
            clock = start + later;
            EXPECT_TRUE(Com_IsCodeWarningActive(2)) << later;
            EXPECT_FALSE(Com_IsCodeWarningActive(3)) << later;
        }
        clock = start + 3000;
        EXPECT_FALSE(Com_IsCodeWarningActive(2)) << "at its end";
        // More than half a wrap on, the expiry reads as ahead of the clock
        // again: a warning seen to run out, by a look or by the frame's
        // update, stays out.
        clock = start + 3000 + 0x80000000u + 1000;
        EXPECT_FALSE(Com_IsCodeWarningActive(2)) << "looked at when it ran out";
        clock = start;
        Com_SetCodeWarning(3000, 2, "code_warning_test");
        clock = start + 3000;
        Com_UpdateCodeWarnings();
        clock = start + 3000 + 0x80000000u + 1000;
        EXPECT_FALSE(Com_IsCodeWarningActive(2)) << "run out in a frame's update";
    }
    Com_ClearCodeWarnings();
    Set("com_statmon", "0");
}

TEST(ComTimingRecord, AveragesRanksAndStopsSamplingAfter180Frames)
{
    ProfileTimingRecord record = {};
    record.sampling = 1;
    const uint64_t totals[] = {5, 50, 7, 90, 3, 60, 20};
    for (uint64_t t : totals)
    {
        record.frameTotal = t;
        record.calls = 4;
        Com_UpdateTimingRecord(&record);
        EXPECT_EQ(record.frameTotal, 0u);
        EXPECT_EQ(record.calls, 0u);
    }
    // Slots 1..5 hold the five largest totals in ascending order.
    EXPECT_EQ(record.rank[1], 7u);
    EXPECT_EQ(record.rank[2], 20u);
    EXPECT_EQ(record.rank[3], 50u);
    EXPECT_EQ(record.rank[4], 60u);
    EXPECT_EQ(record.rank[5], 90u);
    EXPECT_EQ(record.sum, 235u);
    EXPECT_EQ(record.samples, 7u);
    for (int i = 0; i < 200; ++i)
    {
        record.frameTotal = 10;
        Com_UpdateTimingRecord(&record);
    }
    EXPECT_EQ(record.samples, 180u);
    EXPECT_EQ(record.sampling, 0);
}

TEST(ComTimingRecord, AverageIsNineTenthsOldPlusOneTenthNew)
{
    ProfileTimingRecord record = {};
    record.average = 100;
    record.frameTotal = 200;
    Com_UpdateTimingRecord(&record);
    EXPECT_EQ(record.average, 110u);
}
} // namespace
