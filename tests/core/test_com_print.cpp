// The printer's routing to the system console and the log file, its colour
// and prefix rules, the log file's banner and modes, and Info_Print.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#include <string>
#include <thread>

#include "core/core.h"
#include "tests/support/test_console.h"
#include "client/client.h"   // the console registers the print channels
#include "tests/support/test_files.h"

namespace
{
using testconsole::CaptureConsole;
using testconsole::g_console;

// The log is a text-mode file: read it back the same way, so its line ends
// compare as '\n'.
using testfiles::ReadTextFile;

void WriteFileText(const char *name, const char *text)
{
    ASSERT_TRUE(testfiles::WriteWholeFile(name, text));
}

class PrintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _putenv("VARNHOLD_UNATTENDED=1");
        // Test processes run side by side in one folder: each keeps its
        // "console.log" in a folder of its own.
        snprintf(folder, sizeof(folder), "printtest.%lu", (unsigned long)GetCurrentProcessId());
        CreateDirectoryA(folder, nullptr);
        ASSERT_TRUE(SetCurrentDirectoryA(folder));
        // The file system starts over this folder as its base and home path
        // and needs its start-up marker; the log is written in its game
        // folder "main", which becomes the working folder of the test.
        CreateDirectoryA("main", nullptr);
        WriteFileText("main\\fileSysCheck.cfg", "// start-up marker\n");
        char base[MAX_PATH];
        GetCurrentDirectoryA(sizeof(base), base);
        FS_Shutdown();
        Dvar_SetFromStringByName("fs_basepath", base, DVAR_SOURCE_INTERNAL);
        Dvar_SetFromStringByName("fs_homepath", base, DVAR_SOURCE_INTERNAL);
        Dvar_SetFromStringByName("fs_game", "", DVAR_SOURCE_INTERNAL);
        FS_InitFilesystem();
        ASSERT_TRUE(SetCurrentDirectoryA("main"));
        Con_InitChannels();
        logfile = Dvar_RegisterInt("logfile", 0, 0, 2, 0, "Write to log file");
        logAppend = Dvar_RegisterBool("log_append", false, DVAR_ARCHIVE, "Open log file in append mode");
        filterOutput = Dvar_RegisterBool("com_filter_output", false, 0, "Use console filters for filtering output.");
        developerDvar = Dvar_RegisterInt("developer", 0, 0, 2, 0, "Enable development options");
        Dvar_SetInt(logfile, 0, DVAR_SOURCE_INTERNAL);
        Dvar_SetBool(logAppend, false);
        Dvar_SetBool(filterOutput, false);
        Dvar_SetInt(developerDvar, 0, DVAR_SOURCE_INTERNAL);
        StartNewLog();
        Sys_SetConsoleCapture(CaptureConsole);
        OpenLog();
    }

    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        Dvar_SetInt(logfile, 0, DVAR_SOURCE_INTERNAL);
        Com_CloseLogFile();
        remove("console.log");
        remove("fileSysCheck.cfg");
        SetCurrentDirectoryA("..");
        RemoveDirectoryA("main");
        SetCurrentDirectoryA("..");
        RemoveDirectoryA(folder);
    }

    // A fresh "console.log" with logging on; it opens with the next logged
    // print.
    void StartNewLog()
    {
        Dvar_SetInt(logfile, 0, DVAR_SOURCE_INTERNAL);
        Com_CloseLogFile();
        remove("console.log");
        Dvar_SetInt(logfile, 1, DVAR_SOURCE_INTERNAL);
    }

    // Opens the log now, so its banner (which the consoles show as well) does
    // not mix with a test's text.
    void OpenLog()
    {
        Com_Printf(CON_CHANNEL_LOGFILE_ONLY, "%s", "");
        g_console.clear();
    }

    // The log's text after the banner, without the dvar system's own
    // "dvar set" lines (the log is closed to read it).
    std::string LogBody()
    {
        Com_CloseLogFile();
        std::string log = ReadTextFile("console.log");
        size_t bannerEnd = log.find("logfile opened on ");
        if (bannerEnd != std::string::npos)
        {
            bannerEnd = log.find("\n\n", bannerEnd);
            if (bannerEnd != std::string::npos)
                log = log.substr(bannerEnd + 2);
        }
        std::string body;
        size_t pos = 0;
        while (pos < log.size())
        {
            size_t end = log.find('\n', pos);
            end = end == std::string::npos ? log.size() : end + 1;
            std::string line = log.substr(pos, end - pos);
            if (line.rfind("      dvar set ", 0) != 0)
                body += line;
            pos = end;
        }
        return body;
    }

    char folder[64] = {};
    const Dvar *logfile = nullptr;
    const Dvar *logAppend = nullptr;
    const Dvar *filterOutput = nullptr;
    const Dvar *developerDvar = nullptr;
};

TEST_F(PrintTest, ChannelsReachTheLogAndTheSystemConsoleByTheirRules)
{
    struct Case
    {
        int channel;
        const char *text;
        bool inLog;
        bool inConsole;
    };
    const Case cases[] = {
        {CON_CHANNEL_LOGFILE_ONLY, "only in the log\n", true, false},
        {CON_CHANNEL_CONSOLE_ONLY, "only on screen\n", false, true},
        {CON_CHANNEL_SYSTEM, "everywhere\n", true, true},
        {CON_CHANNEL_DONT_FILTER, "channel zero\n", true, true},
    };
    for (const Case &c : cases)
        Com_Printf(c.channel, "%s", c.text);

    std::string log = LogBody();
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(log.find(c.text) != std::string::npos, c.inLog);
        EXPECT_EQ(g_console.find(c.text) != std::string::npos, c.inConsole);
    }
}

TEST_F(PrintTest, LogBeginsWithTheBanner)
{
    Com_Printf(CON_CHANNEL_LOGFILE_ONLY, "first line\n");
    Com_CloseLogFile();
    std::string log = ReadTextFile("console.log");
    const std::string buildLine =
        "Build " + std::to_string(VRN_BUILD_NUMBER) + " " VRN_BUILD_MACHINE " " VRN_CHANGE_NUMBER " CL(";
    EXPECT_EQ(log.rfind(buildLine, 0), 0u) << log;
    size_t opened = log.find(")\nlogfile opened on ");
    ASSERT_NE(opened, std::string::npos) << log;
    // asctime's text ends with its own line break, so the banner ends in two.
    size_t bannerEnd = log.find("\n\n", opened);
    ASSERT_NE(bannerEnd, std::string::npos);
    EXPECT_EQ(log.substr(bannerEnd + 2), "first line\n");
}

TEST_F(PrintTest, LeadingColourCodeIsDroppedOutsideTheInGameConsole)
{
    struct Case
    {
        const char *text;
        const char *shown;
    };
    const Case cases[] = {
        {"^2green text\n", "green text\n"},
        {"^xodd code\n", "odd code\n"},
        {"mid^1colour\n", "mid^1colour\n"},
        {"^", "^"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.text);
        g_console.clear();
        Com_Printf(CON_CHANNEL_SYSTEM, "%s", c.text);
        EXPECT_EQ(g_console, c.shown);
    }
    std::string log = LogBody();
    EXPECT_EQ(log, "green text\nodd code\nmid^1colour\n^");
}

TEST_F(PrintTest, ErrorAndWarningPrefixes)
{
    struct Case
    {
        bool error;
        const char *format;
        const char *shown;
    };
    const Case cases[] = {
        {true, "disk on fire %d\n", "Error: disk on fire 3\n"},
        {true, "ERROR: %d things\n", "ERROR: 3 things\n"},
        {true, "a terror %d\n", "a terror 3\n"},
        {true, "Error %d\n", "Error 3\n"},
        {false, "careful %d\n", "careful 3\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.format);
        g_console.clear();
        int errorsBefore = Com_GetErrorCount();
        // The prefix rule looks at the format itself, so the formats are the
        // table's data here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        if (c.error)
            Com_PrintError(CON_CHANNEL_SYSTEM, c.format, 3);
        else
            Com_PrintWarning(CON_CHANNEL_SYSTEM, c.format, 3);
#pragma GCC diagnostic pop
        // The colour code ("^1" or "^3") is the one dropped outside the
        // in-game console, so what is left shows the prefix rule.
        EXPECT_EQ(g_console, c.shown);
        EXPECT_EQ(Com_GetErrorCount(), errorsBefore + (c.error ? 1 : 0));
    }
}

// Errors are printed by the Database thread too: the count of error prints
// loses none of two threads printing at once.
TEST_F(PrintTest, ErrorPrintsOfTwoThreadsAtOnceAreAllCounted)
{
    constexpr int kPrints = 200000;
    const int errorsBefore = Com_GetErrorCount();
    auto printErrors = []
    {
        for (int i = 0; i < kPrints; ++i)
            Com_PrintError(CON_CHANNEL_LOGFILE_ONLY, "counted %d\n", i);
    };
    std::thread first(printErrors);
    std::thread second(printErrors);
    first.join();
    second.join();
    EXPECT_EQ(errorsBefore + 2 * kPrints, Com_GetErrorCount());
}

TEST_F(PrintTest, FilteredOutputShowsOnlyKnownVisibleChannels)
{
    Dvar_SetBool(filterOutput, true);
    Com_Printf(40, "unknown channel\n");
    Com_Printf(CON_CHANNEL_SYSTEM, "known channel\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "channel zero\n");
    EXPECT_EQ(g_console, "known channel\nchannel zero\n");

    // Before the console registers its channels none is known.
    Con_ClearChannels();
    g_console.clear();
    Com_Printf(CON_CHANNEL_SYSTEM, "no channels yet\n");
    EXPECT_EQ(g_console, "");
    Con_InitChannels();

    // The log does not filter.
    std::string log = LogBody();
    EXPECT_NE(log.find("unknown channel\n"), std::string::npos);
    EXPECT_NE(log.find("no channels yet\n"), std::string::npos);

    Dvar_SetBool(filterOutput, false);
    g_console.clear();
    Com_Printf(40, "unfiltered\n");
    EXPECT_EQ(g_console, "unfiltered\n");
}

TEST_F(PrintTest, LogAppendKeepsThePreviousRunOtherwiseTruncates)
{
    StartNewLog();
    WriteFileText("console.log", "previous run\n");
    Com_Printf(CON_CHANNEL_LOGFILE_ONLY, "new run\n");
    Com_CloseLogFile();
    std::string log = ReadTextFile("console.log");
    EXPECT_EQ(log.find("previous run"), std::string::npos);
    EXPECT_EQ(log.rfind("Build ", 0), 0u);

    Dvar_SetBool(logAppend, true);
    StartNewLog();
    WriteFileText("console.log", "previous run\n");
    Com_Printf(CON_CHANNEL_LOGFILE_ONLY, "new run\n");
    Com_CloseLogFile();
    log = ReadTextFile("console.log");
    EXPECT_EQ(log.rfind("previous run\nBuild ", 0), 0u) << log;
    EXPECT_NE(log.find("new run\n"), std::string::npos);
}

TEST_F(PrintTest, LogfileZeroStopsWritingAndReopensLazily)
{
    Dvar_SetInt(logfile, 0, DVAR_SOURCE_INTERNAL);
    Com_CloseLogFile();
    remove("console.log");
    Com_Printf(CON_CHANNEL_SYSTEM, "not logged\n");
    FILE *never = fopen("console.log", "rb");
    EXPECT_EQ(never, nullptr) << "no log file before anything was logged";
    if (never)
        fclose(never);

    Dvar_SetInt(logfile, 2, DVAR_SOURCE_INTERNAL);
    Com_Printf(CON_CHANNEL_SYSTEM, "flushed at once\n");
    // Mode 2 flushes every write: the text is in the file while it is open.
    std::string open = ReadTextFile("console.log");
    EXPECT_NE(open.find("flushed at once\n"), std::string::npos);
    EXPECT_EQ(open.find("not logged"), std::string::npos);

    Dvar_SetInt(logfile, 0, DVAR_SOURCE_INTERNAL);
    Com_Printf(CON_CHANNEL_SYSTEM, "off again\n");
    Dvar_SetInt(logfile, 1, DVAR_SOURCE_INTERNAL);
    Com_Printf(CON_CHANNEL_SYSTEM, "on again\n");
    EXPECT_EQ(LogBody(), "flushed at once\non again\n");
}

TEST_F(PrintTest, LongTextIsCutTo4095Characters)
{
    std::string longText(5000, 'x');
    Com_Printf(CON_CHANNEL_LOGFILE_ONLY, "%s", longText.c_str());
    Com_PrintError(CON_CHANNEL_SYSTEM, "%s", longText.c_str());
    // "^1Error: " counts against the 4095 characters.
    EXPECT_EQ(g_console, "Error: " + std::string(4095 - 9, 'x'));
    EXPECT_EQ(LogBody(), std::string(4095, 'x') + "Error: " + std::string(4095 - 9, 'x'));
}

TEST_F(PrintTest, OtherThreadsReachOnlyTheLog)
{
    Com_Printf(CON_CHANNEL_SYSTEM, "main thread\n");   // opens the log on the main thread
    std::thread other([] { Com_Printf(CON_CHANNEL_SYSTEM, "other thread\n"); });
    other.join();
    EXPECT_EQ(g_console.find("other thread"), std::string::npos);
    EXPECT_EQ(LogBody(), "main thread\nother thread\n");
}

TEST_F(PrintTest, LogIsOpenedOnlyOnTheMainThread)
{
    StartNewLog();
    std::thread other([] { Com_Printf(CON_CHANNEL_SYSTEM, "lost\n"); });
    other.join();
    Com_Printf(CON_CHANNEL_SYSTEM, "kept\n");
    EXPECT_EQ(LogBody(), "kept\n");
}

TEST_F(PrintTest, DevPrintfNeedsDeveloper)
{
    Com_DevPrintf(CON_CHANNEL_SYSTEM, "dev %d\n", 1);
    EXPECT_EQ(g_console, "");
    Dvar_SetInt(developerDvar, 1, DVAR_SOURCE_INTERNAL);
    Com_DevPrintf(CON_CHANNEL_SYSTEM, "dev %d%%\n", 2);
    EXPECT_EQ(g_console, "dev 2%\n");
}

TEST_F(PrintTest, InfoPrintPadsKeysAndReportsMissingValues)
{
    struct Case
    {
        const char *info;
        const char *shown;
    };
    const Case cases[] = {
        {"\\name\\bob\\rate\\25000", "name                bob\nrate                25000\n"},
        {"name\\bob", "name                bob\n"},
        {"\\averyveryverylongkeyname\\1", "averyveryverylongkeyname1\n"},
        {"\\key\\value\\lonely", "key                 value\nlonely              MISSING VALUE\n"},
        {"\\empty\\", "empty               \n"},
        {"", ""},
        {"\\", ""},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.info);
        g_console.clear();
        Info_Print(c.info);
        EXPECT_EQ(g_console, c.shown);
    }
}

TEST(SysConsoleTest, CleanTextConvertsLineEndsAndDropsColourCodes)
{
    struct Case
    {
        const char *source;
        int size;
        const char *cleaned;
    };
    const Case cases[] = {
        {"a\nb", 64, "a\r\nb"},
        {"a\n\rb", 64, "a\r\nb"},
        {"a\rb", 64, "a\r\nb"},
        {"^1red^9x^a", 64, "redx^a"},
        {"abcdef", 5, "abc"},
        {"a\n", 4, "a\r\n"},
        {"ab\n", 4, "ab"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.source);
        char dest[64];
        int len = Conbuf_CleanText(dest, c.source, c.size);
        EXPECT_STREQ(dest, c.cleaned);
        EXPECT_EQ(len, (int)strlen(c.cleaned));
    }
}
} // namespace
