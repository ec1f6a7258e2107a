// System information and the automatic configuration: the rows that
// "configure.csv" gives a described machine, when the program asks again,
// the memory and speed figures, and the OS folder services.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "tests/support/test_console.h"
#include "tests/support/test_files.h"
#include "tests/support/test_fs.h"

namespace
{
using testconsole::CaptureConsole;
using testconsole::g_console;
// Filled by AnswerQuestion and emptied by SetUp. Its length tells a test whether
// Com_RunAutoConfigure asked at all, and the key in it tells for which reason.
std::vector<std::string> g_questions;   // body keys, in order
// The reply AnswerQuestion gives until a test changes it. SetUp puts it back to IDYES, so a test
// that says No does not affect the next one.
int g_answer = IDYES;
int g_vidRestarts;

// Installed through Sys_SetInfoQuestionHook, so a question is answered from g_answer at once and
// no test waits for a person. The second argument is ignored, because the tests tell questions
// apart by body key alone.
int AnswerQuestion(const char *bodyKey, const char *)
{
    g_questions.push_back(bodyKey);
    return g_answer;
}

void CountVidRestart()
{
    ++g_vidRestarts;
}
// Storage for the registration made when the program has no "vid_restart" of its own. It has
// static lifetime, so the address given to Cmd_AddCommand stays valid however long the command is
// registered.
ConsoleCommand g_vidRestartCommand;

using fstest::SetDvar;
using fstest::WriteEveryByte;
using testfiles::FileExists;
using testfiles::MakeFolders;
using testfiles::RemoveTree;

// Builds a described machine instead of a measured one, so the expected rows do not depend on the
// computer that runs the tests. Both speed fields get the same figure, and a graphics description
// that is too long is cut to the field's size.
SysInfo Machine(double configureGHz, int sysMB, const char *gpu)
{
    SysInfo info;
    // Zeroed first, so the fields not set below hold zero and not stack garbage.
    memset(&info, 0, sizeof(info));
    info.configureGHz = configureGHz;
    info.cpuGHz = configureGHz;
    info.sysMB = sysMB;
    info.logicalCpuCount = 1;
    info.physicalCpuCount = 1;
    I_strncpyz(info.gpuDescription, gpu, sizeof(info.gpuDescription));
    return info;
}

// Result of ErrorOf. When nothing was raised, code is -1 and message is empty; otherwise both come
// from the error that ended the call.
struct Caught
{
    bool raised;
    int code;
    std::string message;
};

// Runs fn and turns a program error into a value the test can compare. Setting the restart point
// yields 0 on the way in, so fn runs; an error raised inside fn comes back to the same place with
// another value and takes the lower path.
template <typename Fn>
Caught ErrorOf(Fn fn)
{
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        fn();
        return {false, -1, ""};
    }
    com_errorEntered = 0;   // what the error clean-up would do
    return {true, Com_GetLastErrorCode(), Com_GetErrorMessage()};
}

// The table of most tests. Rows name themselves in "t_cpuRow" and
// "t_gpuRow"; "t_quality" is set by both sections.
const char kTable[] =
    "# processor rows\r\n"
    "cpu ghz,sys mb,t_cpuRow,t_quality\r\n"
    "0,128,base,low\r\n"
    "\r\n"
    "2.0,512,a512,medium\r\n"
    "2.0,1024,a1024,medium\r\n"
    ",,,\r\n"
    "2.4,512,b,high\r\n"
    "3.0,2048,c,extra\r\n"
    "gpu,t_gpuRow\r\n"
    "# graphics rows\r\n"
    "Radeon X1,x1\r\n"
    "GeForce 7,g7\r\n"
    "8800 GT?,g8800gt\r\n"
    "*,any\r\n";

// Each test runs a file system of its own over a fresh folder tree, with
// "configure.csv" as a loose file of its search path.
class SysInfoTest : public ::testing::Test
{
protected:
    // Dvars and commands outlive a single test because all tests share one process. What may
    // already exist is therefore checked before it is created, and each value a test depends on is
    // set again here.
    void SetUp() override
    {
        _putenv("VARNHOLD_UNATTENDED=1");
        if (!Dvar_IsInitialized())
            Dvar_Init();
        com_errorEntered = 0;
        Cbuf_Init();
        Cmd_Init();
        if (!Dvar_FindVar("useFastFile"))
            Dvar_RegisterBool("useFastFile", true, DVAR_WRITE_PROTECTED, "Enables loading data from fast files.");
        // Kept for TearDown. Fast files are switched off before the file system starts, so that
        // "configure.csv" comes from the loose file a test writes.
        savedFastFile = Dvar_GetBool("useFastFile");
        Dvar_SetBool(Dvar_FindVar("useFastFile"), false);

        root = fstest::MakeRoot("sitest");
        // Where WriteFile puts its files; it lies on the search path of the file system started
        // below.
        gameFolder = root + "\\base\\main_shared";
        fileSystem.Start(root);

        // A profile that has never been configured.
        Sys_RegisterInfoDvars();
        Dvar_RegisterInt("g_connectpaths", 0, 0, 2, 0, "Connect paths");
        Dvar_RegisterBool("com_recommendedSet", false, DVAR_ARCHIVE, "Use recommended settings");
        SetDvar("g_connectpaths", "0");
        SetDvar("com_recommendedSet", "0");
        // Zero can stand for "no table recorded" because Com_ConfigureChecksum gives at least 1.
        SetDvar("sys_configSum", "0");
        SetDvar("sys_configureGHz", "0");
        SetDvar("sys_sysMB", "0");
        SetDvar("sys_gpu", "");
        // These dvars exist only once a table or configure.cfg has set them. They are not created
        // here, since the first test checks the flags they get when configuring creates them;
        // those left by an earlier test are overwritten so that an old value cannot pass for a new
        // one.
        for (const char *name : {"t_cpuRow", "t_gpuRow", "t_quality", "t_fromCfg"})
        {
            if (Dvar_FindVar(name))
                SetDvar(name, "unset");
        }

        g_questions.clear();
        g_answer = IDYES;
        Sys_SetInfoQuestionHook(AnswerQuestion);
        g_console.clear();
        Sys_SetConsoleCapture(CaptureConsole);
    }

    // The hooks go first so that nothing below reports into a finished test. The file system stops
    // before the tree is removed, because Windows does not delete files that are still held open.
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        Sys_SetInfoQuestionHook(nullptr);
        Dvar_SetBool(Dvar_FindVar("useFastFile"), savedFastFile);
        fileSystem.Stop();
        RemoveTree(root);
    }

    // The file must hold exactly these bytes, line ends included, because tests compare the
    // recorded checksum with one computed over the same string in memory.
    void WriteFile(const std::string &name, const std::string &text)
    {
        WriteEveryByte(gameFolder + "\\" + name, text);
    }

    static std::string Value(const char *name)
    {
        return Dvar_FindVar(name) ? Dvar_GetVariantString(name) : "<none>";
    }

    fstest::OwnFileSystem fileSystem;
    bool savedFastFile = false;
    std::string root;
    std::string gameFolder;
};

// ---------------------------------------------------------------------------
// Choosing the rows

TEST_F(SysInfoTest, ChoosesProcessorAndGraphicsRowsForTheMachine)
{
    // Besides its real rows kTable holds comment lines, an empty line and a line of bare commas,
    // and its lines end in \r\n; choosing must pass over all of that.
    WriteFile("configure.csv", kTable);
    // The printed line gives the figures of the chosen row, not of the machine, and shows no
    // decimals: the 2.4 row appears as "2 GHz". Worked example: 2.34 plus 2 % is 2.3868, short of
    // 2.4, so the 2.0 rows remain and 512 MB picks a512. With 3.0 GHz and 1024 MB row c is out for
    // memory, and b at 2.4 beats a1024 at 2.0.
    struct Case
    {
        double ghz;
        int mb;
        const char *gpu;
        const char *cpuRow;
        const char *gpuRow;
        const char *cpuLine;   // the printed choices
        const char *pattern;
    } cases[] = {
        // 2.4 reaches the 2.4 row with the 2 % margin; 2.34 does not.
        {2.4, 512, "ATI Radeon X1950 Pro", "b", "x1", "2 GHz 512 MB", "Radeon X1"},
        {2.34, 512, "NVIDIA GeForce 8800 GTS", "a512", "g8800gt", "2 GHz 512 MB", "8800 GT?"},
        // 1016 MB with the 8 MB margin reaches a 1024 MB row; 1015 does not.
        {2.0, 1016, "NVIDIA GeForce 8800 GTX", "a1024", "g8800gt", "2 GHz 1024 MB", "8800 GT?"},
        {2.0, 1015, "NVIDIA GeForce 7900 GT", "a512", "g7", "2 GHz 512 MB", "GeForce 7"},
        // Speed wins over memory; a row the memory does not reach is out.
        {3.0, 1024, "NVIDIA GeForce 8800 GT", "b", "any", "2 GHz 512 MB", "*"},
        {3.0, 2048, "NVIDIA GeForce 8800", "c", "any", "3 GHz 2048 MB", "*"},
        // Too little memory counts as 128 MB; an unknown card takes the
        // catch-all row.
        {0.5, 64, "Unknown video card", "base", "any", "0 GHz 128 MB", "*"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.gpu) + " " + std::to_string(c.ghz) + " GHz " + std::to_string(c.mb) + " MB");
        SysInfo info = Machine(c.ghz, c.mb, c.gpu);
        // Emptied for each case, otherwise a line printed for an earlier machine could satisfy the
        // searches below.
        g_console.clear();
        // Called directly, Com_AutoConfigure does not ask first, so every case configures again
        // although the profile already records the machine before it.
        Caught caught = ErrorOf([&] { Com_AutoConfigure(0, false, &info); });
        ASSERT_FALSE(caught.raised) << caught.message;
        EXPECT_EQ(c.cpuRow, Value("t_cpuRow"));
        EXPECT_EQ(c.gpuRow, Value("t_gpuRow"));
        EXPECT_NE(std::string::npos, g_console.find("========= autoconfigure\n"));
        EXPECT_NE(std::string::npos,
                  g_console.find(std::string("configure.csv: using CPU configuration ") + c.cpuLine + "\n"));
        EXPECT_NE(std::string::npos,
                  g_console.find(std::string("configure.csv: using GPU configuration \"") + c.pattern + "\"\n"));
        // What was measured and the table's checksum are remembered.
        EXPECT_EQ(Com_ConfigureChecksum(kTable, (int)strlen(kTable)), Dvar_GetInt("sys_configSum"));
        // The measured figure is kept, not the one used for choosing: the last case records 64 MB
        // although it was treated as 128.
        EXPECT_EQ(c.mb, Dvar_GetInt("sys_sysMB"));
        // The dvar holds a float, so the expected double is narrowed before the comparison.
        EXPECT_FLOAT_EQ((float)c.ghz, Dvar_FindVar("sys_configureGHz")->current.value);
        EXPECT_STREQ(c.gpu, Dvar_GetString("sys_gpu"));
    }
    // The chosen settings are new dvars of the profile's configuration.
    const Dvar *row = Dvar_FindVar("t_cpuRow");
    // Stops here on null, since the next lines read through the pointer.
    ASSERT_NE(nullptr, row);
    EXPECT_TRUE(row->flags & DVAR_ARCHIVE);
    EXPECT_TRUE(row->flags & DVAR_EXTERNAL);
    // Zero means that no parse session was left open by the table reader.
    EXPECT_EQ(0, Com_GetParseThreadInfo()->parseInfoNum);
}

TEST_F(SysInfoTest, RunsConfigureCfgBeforeTheRowValues)
{
    // Both files set t_quality, so its final value shows which ran last. t_fromCfg is missing from
    // the table and can only come from this file.
    WriteFile("configure.cfg", "set t_fromCfg 7\nset t_quality fromcfg\n");
    // An existing dvar is set from the text in its own type.
    const Dvar *typed = Dvar_RegisterInt("t_typedSetting", 3, 0, 10, 0, "test");
    // t_typedSetting was registered as an integer from 0 to 10 without flags. The text "9" must
    // become the number 9, and configuring must add the archive flag without changing the type.
    WriteFile("configure.csv", "cpu ghz,sys mb,t_quality,t_typedSetting\n0,128,low,9\ngpu\n*\n");
    SysInfo info = Machine(1.0, 512, "Some card");
    Caught caught = ErrorOf([&] { Com_AutoConfigure(0, false, &info); });
    ASSERT_FALSE(caught.raised) << caught.message;
    EXPECT_EQ("7", Value("t_fromCfg"));
    EXPECT_EQ("low", Value("t_quality"));
    EXPECT_EQ(9, typed->current.integer);
    EXPECT_EQ(DVAR_TYPE_INT, typed->type);
    EXPECT_TRUE(typed->flags & DVAR_ARCHIVE);
}

TEST_F(SysInfoTest, MenuRequestAddsVidRestartWhenALatchedValueWaits)
{
    // A table without dvar columns is valid. It changes no setting here, so the only latched value
    // is the one this test makes.
    WriteFile("configure.csv", "cpu ghz,sys mb\n0,128\ngpu\n*\n");
    // The renderer's own command, when there is one, is borrowed.
    ConsoleCommand *vidRestart = Cmd_FindCommand("vid_restart");
    // Remembered so that the real handler can be put back; while the test runs, the command only
    // counts.
    ConsoleCommandHandler savedHandler = vidRestart ? vidRestart->function : nullptr;
    if (vidRestart)
        vidRestart->function = CountVidRestart;
    else
        Cmd_AddCommand("vid_restart", CountVidRestart, &g_vidRestartCommand);
    const Dvar *latched = Dvar_RegisterInt("t_latchedSetting", 1, 0, 10, DVAR_LATCHED, "test");
    // Set from the console, a latched dvar keeps its current value and holds the new one back; the
    // assertion below makes sure that 5 is really waiting.
    Dvar_SetFromString(latched, "5", DVAR_SOURCE_CONSOLE);
    ASSERT_TRUE(Dvar_HasLatchedValue(latched));
    SysInfo info = Machine(1.0, 512, "card");

    g_vidRestarts = 0;
    Com_AutoConfigure(0, false, &info);
    // The restart is placed in the command buffer, not run at once, so the buffer has to be
    // executed before the count means anything.
    Cbuf_Execute(0, 0);
    EXPECT_EQ(0, g_vidRestarts);
    // The same latched value is still waiting; only the second argument differs from the call
    // above, and it alone decides whether a restart follows.
    Com_AutoConfigure(0, true, &info);
    Cbuf_Execute(0, 0);
    EXPECT_EQ(1, g_vidRestarts);

    // Returns to the registered value, so that no waiting 5 is left for the tests that follow.
    Dvar_SetFromString(latched, "1", DVAR_SOURCE_CONSOLE);
    if (vidRestart)
        vidRestart->function = savedHandler;
    else
        Cmd_RemoveCommand("vid_restart");
}

TEST_F(SysInfoTest, GraphicsPatterns)
{
    // A pattern may match anywhere in the description and ignores case. "?" takes exactly one
    // character, so "8800 GT?" needs something after GT. A blank takes any run without digits: in
    // "Radeon (tm) 9600" it covers " (tm) ", but in "Radeon X1950" it would have to cross the 1 to
    // reach the 9.
    struct Case
    {
        const char *pattern;
        const char *description;
        bool matches;
    } cases[] = {
        {"Radeon X1", "ATI Radeon X1950 Pro", true},
        {"GeForce 7", "GeForce 8800", false},
        {"8800 GT?", "NVIDIA GeForce 8800 GTS", true},
        {"8800 GT?", "NVIDIA GeForce 8800 GTX", true},
        {"8800 GT?", "NVIDIA GeForce 8800 GT", false},
        {"geforce", "NVIDIA GEFORCE FX", true},
        {"GeForce \t 8800", "GeForce 8800", true},   // a run of white space is one blank
        {"GeForce 8800", "GeForce8800", true},        // a blank may match nothing
        {"Radeon 9", "Radeon X1950", false},          // a blank matches no digit
        {"Radeon 9", "Radeon (tm) 9600", true},
        {"Radeon*", "ATI Radeon", true},
        {"", "anything", true},
        {"X1950", "Radeon X195", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.matches, Com_ConfigureGpuMatches(c.pattern, c.description)) << c.pattern << " / " << c.description;
}

// Each wildcard may take runs of many lengths: a row of many wildcards
// over a long description that almost matches is decided in time, as are
// the descriptions it does match.
TEST_F(SysInfoTest, PatternsOfManyWildcardsAreDecidedInTime)
{
    // With 24 wildcards over 200 equal letters, a matcher that tries every way of sharing out the
    // letters would practically never finish. No clock is read; such a matcher would show itself
    // by hanging the run.
    std::string blanks, stars;
    for (int i = 0; i < 24; ++i)
    {
        blanks += "a ";
        stars += "a*";
    }
    // Contains no "b", so a pattern ending in "b" fails only at its very end, which is the worst
    // case for backtracking.
    const std::string longA(200, 'a');
    struct Case
    {
        std::string pattern;
        std::string description;
        bool matches;
    } cases[] = {
        {blanks + "b", longA, false},
        {stars + "b", longA, false},
        {blanks + "b", longA + "b", true},
        {stars + "b", longA + "xb", true},
        {blanks + "b", std::string(100, 'a') + "1b", false},   // a blank takes no digit
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.matches, Com_ConfigureGpuMatches(c.pattern.c_str(), c.description.c_str())) << c.pattern;
}

TEST_F(SysInfoTest, MalformedTablesAreFatal)
{
    // One character over the limit of 31. It serves both as a dvar name and as a value.
    const std::string longName(32, 'n');
    std::string manyNames = "cpu ghz,sys mb";
    // Makes d0 to d64, 65 names, one more than a table may have.
    for (int i = 0; i < 65; ++i)
        manyNames += ",d" + std::to_string(i);
    // One character more than the longest pattern accepted at the end of this test.
    const std::string longPattern(1021, 'p');
    // The literals are split after \x15 and \x14 because a hexadecimal escape runs on through
    // every following hex digit: the "c" of "configure" or the "E" of "EXE" would otherwise become
    // part of the number. Column numbers in the messages count the dvar columns from 0, so with
    // columns a and b a missing b is column 1.
    struct Case
    {
        std::string table;   // empty: no file at all
        std::string message;
    } cases[] = {
        {"", "EXE_ERR_NOT_FOUND\x15" "configure.csv"},
        {"# nothing but a comment\n", "\x15" "configure.csv: unexpected end-of-file"},
        {"sys mb,cpu ghz\n", "\x15" "configure.csv: \"cpu ghz\" should be the first column\n"},
        {"cpu ghz,mem\n", "\x15" "configure.csv: \"sys mb\" should be the second column\n"},
        {"cpu ghz,sys mb," + longName + "\n",
         "\x15" "configure.csv: dvar name \"" + longName + "\" longer than 31\n"},
        {manyNames + "\n", "\x15" "configure.csv: more than 64 dvars\n"},
        {"cpu ghz,sys mb,a,b\n0,128,1\n", "\x15" "configure.csv: missing entry in dvar value column 1\n"},
        {"cpu ghz,sys mb,a,b\n0,128,,2\n", "\x15" "configure.csv: missing entry in dvar value column 0\n"},
        {"cpu ghz,sys mb,a\n0,128," + longName + "\n",
         "\x15" "configure.csv: entry '" + longName + "' in dvar value column 0 is longer than 31\n"},
        {"cpu ghz,sys mb,a\n0,128,1,2\n", "\x15" "configure.csv: extra dvar value column(s): value = 2\n"},
        {"cpu ghz,sys mb,a\n5,128,1\ngpu\n*\n",
         "\x15" "configure.csv: \x14" "EXE_ERR_COULDNT_CONFIGURE\x15 1 GHz 512 MB\n"},
        {"cpu ghz,sys mb\n0,128\ngpu\nGeForce,\n",
         "\x15" "configure.csv: \x14" "EXE_ERR_COULDNT_CONFIGURE\x15 \"Radeon HD\"\n"},
        {"cpu ghz,sys mb\n0,128\n", "\x15" "configure.csv: \x14" "EXE_ERR_COULDNT_CONFIGURE\x15 \"Radeon HD\"\n"},
        // A later row is still checked after the match.
        {"cpu ghz,sys mb\n0,128\ngpu,a\n*,1\nx,1,2\n",
         "\x15" "configure.csv: extra dvar value column(s): value = 2\n"},
        {"cpu ghz,sys mb\n0,128\ngpu\n" + longPattern + "\n",
         "\x15" "configure.csv: \"find\" string is too long\n"},
        {"cpu ghz,sys mb\n-1,128\n", "\x15" "configure.csv: \"cpu ghz\" entry '-1' is negative\n"},
        {"cpu ghz,sys mb\n0,64\n", "\x15" "configure.csv: \"sys mb\" entry '64' is below 128\n"},
    };
    // One machine serves all cases. Its 1 GHz misses the row that wants 5, and "Radeon HD" does
    // not match "GeForce", which leads to the two kinds of "could not configure" message; both
    // name the machine's own figures.
    SysInfo info = Machine(1.0, 512, "Radeon HD");
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.table);
        // Removes the previous case's table. The result is not looked at, since the file may be
        // absent, and the case with an empty table needs it to stay absent.
        DeleteFileA((gameFolder + "\\configure.csv").c_str());
        if (!c.table.empty())
            WriteFile("configure.csv", c.table);
        Caught caught = ErrorOf([&] { Com_AutoConfigure(0, false, &info); });
        EXPECT_TRUE(caught.raised);
        EXPECT_EQ(ERR_FATAL, caught.code);
        EXPECT_EQ(c.message, caught.message);
        // The error leaves the reader in the middle of the table, so the parse session has to be
        // closed on that path too, or it would pile up from case to case.
        EXPECT_EQ(0, Com_GetParseThreadInfo()->parseInfoNum);
    }
    // The longest pattern that fits is accepted: 1020 characters and the
    // two stars.
    WriteFile("configure.csv", "cpu ghz,sys mb\n0,128\ngpu\n" + std::string(1020, 'p') + "\n*\n");
    Caught caught = ErrorOf([&] { Com_AutoConfigure(0, false, &info); });
    EXPECT_FALSE(caught.raised) << caught.message;
}

// ---------------------------------------------------------------------------
// When the program asks again

TEST_F(SysInfoTest, AsksAgainOnlyAfterTheTableChanges)
{
    std::string table = kTable;
    WriteFile("configure.csv", table);
    // This machine takes row b, whose quality is "high", so the edit made to that word below also
    // shows in the resulting setting.
    SysInfo info = Machine(2.4, 512, "ATI Radeon X1950 Pro");

    // The first start configures without asking.
    Com_RunAutoConfigure(0, &info);
    EXPECT_TRUE(g_questions.empty());
    EXPECT_EQ("b", Value("t_cpuRow"));
    // Set by the first run, this is what marks the profile as configured; while it is off, a run
    // configures without a question.
    EXPECT_TRUE(Dvar_GetBool("com_recommendedSet"));

    // A second start on the same machine neither asks nor configures.
    SetDvar("t_cpuRow", "user's own");
    Com_RunAutoConfigure(0, &info);
    EXPECT_TRUE(g_questions.empty());
    EXPECT_EQ("user's own", Value("t_cpuRow"));

    // One changed byte asks; Yes configures again, once.
    table[table.find("high")] = 'H';
    WriteFile("configure.csv", table);
    Com_RunAutoConfigure(0, &info);
    // An assertion that stops the test, because the next line reads the first element.
    ASSERT_EQ(1u, g_questions.size());
    EXPECT_EQ("WIN_CONFIGURE_UPDATED_BODY", g_questions[0]);
    EXPECT_EQ("b", Value("t_cpuRow"));
    EXPECT_EQ("High", Value("t_quality"));
    // The run before recorded the new table's checksum, so this one finds nothing changed and the
    // count stays at one.
    Com_RunAutoConfigure(0, &info);
    EXPECT_EQ(1u, g_questions.size());

    // No keeps the user's settings and is not asked again for that table.
    table[table.find("low")] = 'L';
    // The edited word belongs to the 0 GHz row, which this machine does not use. The checksum
    // covers the whole table, so the question comes all the same.
    WriteFile("configure.csv", table);
    SetDvar("t_cpuRow", "user's own");
    g_answer = IDNO;
    Com_RunAutoConfigure(0, &info);
    EXPECT_EQ(2u, g_questions.size());
    EXPECT_EQ("user's own", Value("t_cpuRow"));
    Com_RunAutoConfigure(0, &info);
    EXPECT_EQ(2u, g_questions.size());
    // The declined table's checksum is recorded as well, which is why the run just above stayed
    // quiet.
    EXPECT_EQ(Com_ConfigureChecksum(table.data(), (int)table.size()), Dvar_GetInt("sys_configSum"));

    // A profile that never was configured (recommended settings off)
    // configures without asking.
    SetDvar("com_recommendedSet", "0");
    // Table and machine are both unchanged here, so the cleared flag alone causes this
    // configuration.
    Com_RunAutoConfigure(0, &info);
    EXPECT_EQ(2u, g_questions.size());
    EXPECT_EQ("b", Value("t_cpuRow"));
}

TEST_F(SysInfoTest, AsksAgainAfterTheMachineChanges)
{
    WriteFile("configure.csv", kTable);
    const SysInfo base = Machine(2.0, 512, "NVIDIA GeForce 7900 GT");
    // A null gpu keeps the recorded card. The recorded 2.0 GHz must lie between 0.9 and 1.1 times
    // the new speed: at factor 1.12 the new figure is 2.24 and 2.24 x 0.9 = 2.016, above 2.0, so
    // it asks; at 0.91, 1.82 x 1.1 = 2.002 just reaches it. Memory may differ by 32 MB either way.
    // The card's name must be equal, even where both names fit the same table row.
    struct Case
    {
        double ghzFactor;
        int mbChange;
        const char *gpu;
        bool asks;
    } cases[] = {
        {1.0, 0, nullptr, false},   {1.09, 0, nullptr, false}, {0.91, 0, nullptr, false},
        // The band is 0.9 to 1.1 times the new figure: 2.0 recorded
        // against 2.22 (x 0.9 = 1.998) is still the same machine.
        {1.11, 0, nullptr, false},  {1.12, 0, nullptr, true},  {0.89, 0, nullptr, true},
        {1.0, 32, nullptr, false},
        {1.0, -32, nullptr, false}, {1.0, 33, nullptr, true},  {1.0, -33, nullptr, true},
        {1.0, 0, "NVIDIA GeForce 7900 GTX", true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.ghzFactor) + " " + std::to_string(c.mbChange) + " " + (c.gpu ? c.gpu : ""));
        // With the flag off, the next run records the base machine without asking, whatever
        // machine the previous case left behind.
        SetDvar("com_recommendedSet", "0");
        g_answer = IDYES;
        Com_RunAutoConfigure(0, &base);
        g_questions.clear();
        // A value no table row contains, so finding it later proves that nothing was configured.
        SetDvar("t_cpuRow", "user's own");

        SysInfo changed = base;
        changed.configureGHz *= c.ghzFactor;
        changed.sysMB += c.mbChange;
        if (c.gpu)
            I_strncpyz(changed.gpuDescription, c.gpu, sizeof(changed.gpuDescription));
        Com_RunAutoConfigure(0, &changed);
        if (c.asks)
        {
            ASSERT_EQ(1u, g_questions.size());
            EXPECT_EQ("WIN_COMPUTER_CHANGE_BODY", g_questions[0]);
            // Only the change is checked, because the machines get different rows: 1.78 GHz falls
            // to "base", while 2.24 GHz stays with "a512".
            EXPECT_NE("user's own", Value("t_cpuRow"));
        }
        else
        {
            EXPECT_TRUE(g_questions.empty());
            EXPECT_EQ("user's own", Value("t_cpuRow"));
        }
        // Either way the next start on that machine is quiet.
        Com_RunAutoConfigure(0, &changed);
        EXPECT_EQ(c.asks ? 1u : 0u, g_questions.size());
    }

    // No keeps the settings but remembers the new machine, without the
    // table's checksum, which the next start stores without asking.
    SetDvar("com_recommendedSet", "0");
    Com_RunAutoConfigure(0, &base);
    g_questions.clear();
    // Both speed and memory lie outside their tolerance while the card is the same; one question
    // covers both changes.
    SysInfo faster = Machine(3.0, 1024, "NVIDIA GeForce 7900 GT");
    SetDvar("t_cpuRow", "user's own");
    g_answer = IDNO;
    Com_RunAutoConfigure(0, &faster);
    EXPECT_EQ(1u, g_questions.size());
    EXPECT_EQ("user's own", Value("t_cpuRow"));
    // Zero is taken as "nothing recorded", not as a different table, so the next run fills in the
    // checksum silently instead of asking a second time.
    EXPECT_EQ(0, Dvar_GetInt("sys_configSum"));
    EXPECT_EQ(1024, Dvar_GetInt("sys_sysMB"));
    Com_RunAutoConfigure(0, &faster);
    EXPECT_EQ(1u, g_questions.size());
    EXPECT_EQ(Com_ConfigureChecksum(kTable, (int)strlen(kTable)), Dvar_GetInt("sys_configSum"));
}

TEST_F(SysInfoTest, PathConnectingModeNeverAsks)
{
    std::string table = kTable;
    WriteFile("configure.csv", table);
    SysInfo info = Machine(2.4, 512, "ATI Radeon X1950 Pro");
    // Configures once, so that the later run has a recorded table and machine to differ from.
    Com_RunAutoConfigure(0, &info);
    SetDvar("g_connectpaths", "2");
    // The first byte already is '#'; the second replaces a blank. The line stays a comment, so the
    // checksum changes while the rows stay as they were.
    table[0] = '#';
    table[1] = '#';
    WriteFile("configure.csv", table);
    // Table and machine now both differ, and each alone would bring a question in the normal mode.
    SysInfo other = Machine(1.0, 256, "other card");
    SetDvar("t_cpuRow", "user's own");
    Com_RunAutoConfigure(0, &other);
    EXPECT_TRUE(g_questions.empty());
    EXPECT_EQ("user's own", Value("t_cpuRow"));
    EXPECT_FALSE(Sys_CheckConfigureChecksum(12345));
}

TEST(SysInfoChecksum, ChangesWithEveryByteAndIsNeverZero)
{
    const char text[] = "cpu ghz,sys mb\n";
    int base = Com_ConfigureChecksum(text, (int)strlen(text));
    // h = h * 31337 + b over the signed bytes, kept to 28 bits, plus one.
    uint32_t h = 0;
    // Going through signed char makes bytes from 0x80 up negative before they are widened,
    // whatever the compiler's plain char is. The sum is unsigned so that it wraps around with
    // defined behaviour.
    for (const char *p = text; *p; ++p)
        h = h * 31337u + (uint32_t)(int32_t)(signed char)*p;
    // After masking to 28 bits and adding one, the result lies between 1 and 0x10000000: always
    // positive in an int and never the zero that means "not recorded".
    EXPECT_EQ((int)(h & 0x0FFFFFFF) + 1, base);
    EXPECT_EQ(1, Com_ConfigureChecksum("", 0));
    const char high[] = "\xE9";
    // The byte 0xE9 is 233 unsigned but -23 as a signed char, so this case fails if bytes are
    // added unsigned.
    EXPECT_EQ((int)((uint32_t)-23 & 0x0FFFFFFF) + 1, Com_ConfigureChecksum(high, 1));
    char changed[sizeof(text)];
    memcpy(changed, text, sizeof(text));
    // Replaces the blank after "cpu" and keeps the length, so only the byte's value can change the
    // checksum.
    changed[3] = 'X';
    EXPECT_NE(base, Com_ConfigureChecksum(changed, (int)strlen(changed)));
}

// ---------------------------------------------------------------------------
// Memory and speed figures

TEST(SysInfoFigures, MemoryRoundsToTheNearestMegabyteUpTo1024)
{
    const uint64_t MB = 1048576;
    struct Case
    {
        // 64 bits wide, since 4096 MB and 16 GB do not fit in 32.
        uint64_t bytes;
        int mb;
    } cases[] = {
        {0, 0},
        {512 * MB, 512},
        {512 * MB + MB / 2, 512},       // a half rounds down
        {512 * MB + MB / 2 + 1, 513},
        {1000 * MB + MB / 3, 1000},     // rounded down, still its own value
        {1023 * MB + MB * 6 / 10, 1024},
        {1024 * MB, 1024},
        {4096 * MB, 1024},
        {(uint64_t)16 << 30, 1024},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.mb, Sys_MemoryMBFromBytes(c.bytes)) << c.bytes;
}

TEST(SysInfoFigures, SpeedComesFromTheCalibratedTimeStampFrequency)
{
    // 150 million time-stamp ticks over 500,000 ticks of a 10 MHz counter:
    // 3 GHz, whatever the counter's own frequency.
    SysTscCalibration calibration = {150000000u, 500000, 10000000};
    // 500,000 ticks at 10 MHz are 0.05 s, and 150 million divided by 0.05 is 3e9. The next
    // calibration, 50,000 ticks at 1 MHz, covers the same 0.05 s and must give the same speed.
    EXPECT_DOUBLE_EQ(3e9, Sys_TscFrequencyFromCalibration(&calibration));
    calibration = {150000000u, 50000, 1000000};
    EXPECT_DOUBLE_EQ(3e9, Sys_TscFrequencyFromCalibration(&calibration));
    calibration = {150000000u, 0, 10000000};
    // No counter ticks means no elapsed time, and the answer is 0 instead of a division by zero.
    EXPECT_EQ(0.0, Sys_TscFrequencyFromCalibration(&calibration));

    // The workload took 0.1010328 ms on the reference machine, which scores
    // 1; half the time scores 2.
    EXPECT_NEAR(1.0, Sys_BenchmarkScore(303098, 3e9), 1e-5);
    // The score is the reference time divided by the measured time. 151549 cycles at 3 GHz take
    // about 0.0505 ms, half of 0.1010 ms; 101033 cycles at 1 GHz take the reference time again and
    // so score 1.
    EXPECT_NEAR(2.0, Sys_BenchmarkScore(151549, 3e9), 1e-5);
    EXPECT_NEAR(1.0, Sys_BenchmarkScore(101033, 1e9), 1e-5);
    // Zero cycles or a zero frequency gives no usable time, and both score 0.
    EXPECT_EQ(0.0, Sys_BenchmarkScore(0, 3e9));
    EXPECT_EQ(0.0, Sys_BenchmarkScore(1000, 0.0));

    // A second processor package adds three quarters of the first one's speed, so 1.5 becomes
    // 2.625; three and eight packages both count as double.
    struct Case
    {
        int packages;
        double factor;
    } cases[] = {{1, 1.0}, {2, 1.75}, {3, 2.0}, {8, 2.0}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(1.5 * c.factor, Sys_TotalCpuPerformance(1.5, c.packages)) << c.packages;
}

TEST(SysInfoFigures, GathersThisMachine)
{
    // Fills the global sys_info from the real computer. Nothing exact is known about it here, so
    // the checks are wide ranges and relations between fields.
    Sys_GatherSystemInfo();
    EXPECT_GE(sys_info.logicalCpuCount, 1);
    EXPECT_GE(sys_info.physicalCpuCount, 1);
    EXPECT_LE(sys_info.physicalCpuCount, sys_info.logicalCpuCount);
    EXPECT_GT(sys_info.cpuGHz, 0.1);
    EXPECT_LT(sys_info.cpuGHz, 20.0);
    EXPECT_GT(sys_info.configureGHz, 0.0);
    // The same limits the choice of rows works with: at least 128 MB and at most 1024 MB.
    EXPECT_GE(sys_info.sysMB, 128);
    EXPECT_LE(sys_info.sysMB, 1024);
    EXPECT_EQ(sys_info.sysMB, Sys_GetMemoryMB());
    EXPECT_NE(0, sys_info.gpuDescription[0]);
    EXPECT_NE(0, sys_info.cpuVendor[0]);
    EXPECT_NE(' ', sys_info.cpuVendor[0]);
    EXPECT_NE(0, sys_info.cpuName[0]);
    // Processors may pad their name with leading blanks, which have to be gone by now.
    EXPECT_NE(' ', sys_info.cpuName[0]);
    EXPECT_EQ(1, sys_info.SSE);   // every processor this program runs on has it
}

// ---------------------------------------------------------------------------
// OS folder services

TEST(SysFolders, RemoveDirectoryTree)
{
    // The process id in the name keeps two test runs in the same folder from removing each other's
    // tree.
    std::string root = testfiles::WorkingFolder() + "\\sitree_" + std::to_string(GetCurrentProcessId());
    // The caller may end the path with either kind of slash or with none; the tree is built anew
    // for each form.
    for (const char *ending : {"", "\\", "/"})
    {
        SCOPED_TRACE(ending);
        WriteEveryByte(root + "\\a.txt", "a");
        WriteEveryByte(root + "\\sub\\b.txt", "b");
        WriteEveryByte(root + "\\sub\\deeper\\c.txt", "c");
        // The other folders all hold something; this one checks that an empty folder is removed
        // too.
        MakeFolders(root + "\\empty");
        EXPECT_TRUE(Sys_RemoveDirectoryTree((root + ending).c_str()));
        EXPECT_FALSE(FileExists(root));
    }
    // The tree is already gone, and removing what does not exist is reported as failure.
    EXPECT_FALSE(Sys_RemoveDirectoryTree(root.c_str()));

    // A file that cannot be deleted stops the removal and is reported.
    WriteEveryByte(root + "\\sub\\held.txt", "held");
    // Share mode 0 denies other opens, deleting included, for as long as this handle is open.
    HANDLE held = CreateFileA((root + "\\sub\\held.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_FALSE(Sys_RemoveDirectoryTree(root.c_str()));
    EXPECT_TRUE(FileExists(root + "\\sub\\held.txt"));
    CloseHandle(held);
    // Shows that only the open handle was in the way, and also clears the test's own folder.
    EXPECT_TRUE(Sys_RemoveDirectoryTree(root.c_str()));
}

TEST(SysFolders, ProgramAndUserFolders)
{
    char module[MAX_PATH];
    GetModuleFileNameA(nullptr, module, sizeof(module));
    std::string expected = module;
    // Cuts at the last separator, so the expected folder has no trailing slash.
    expected = expected.substr(0, expected.find_last_of("\\/:"));
    EXPECT_EQ(expected, Sys_GetExeDirectory());
    EXPECT_EQ(Sys_GetExeDirectory(), Sys_GetExeDirectory());   // computed once

    char documents[MAX_PATH];
    char appData[MAX_PATH];
    // Stops the test on failure, because the buffers are uninitialised until the calls succeed.
    ASSERT_TRUE(Sys_GetDocumentsFolder(documents));
    ASSERT_TRUE(Sys_GetLocalAppDataFolder(appData));
    EXPECT_TRUE(FileExists(documents)) << documents;
    EXPECT_TRUE(FileExists(appData)) << appData;
    EXPECT_STRNE(documents, appData);
}

// A run of its own keeps its per-user data below the folder it names.
TEST(SysFolders, UserFolderOfItsOwnStandsInForTheShellFolders)
{
    // Asked before the variable is set, to compare with the answer after it is cleared.
    char shellDocuments[MAX_PATH];
    ASSERT_TRUE(Sys_GetDocumentsFolder(shellDocuments));
    std::string own = testfiles::WorkingFolder() + "\\userfolder_" + std::to_string(GetCurrentProcessId());
    RemoveTree(own);
    // The variable belongs to the whole process, so it must be cleared again below or later tests
    // would get this folder too.
    _putenv((std::string(SYS_USER_FOLDER_VARIABLE "=") + own).c_str());

    char documents[MAX_PATH];
    char appData[MAX_PATH];
    char userFolder[FS_MAX_OSPATH];
    EXPECT_TRUE(Sys_GetDocumentsFolder(documents));
    EXPECT_TRUE(Sys_GetLocalAppDataFolder(appData));
    FS_GetUserFolder(CSIDL_LOCAL_APPDATA, userFolder);
    EXPECT_EQ(own + "\\Documents", documents);
    EXPECT_EQ(own + "\\AppData\\Local", appData);
    EXPECT_EQ(own + "\\AppData\\Local\\Norvane\\VrnAsh", userFolder);
    // The test never made these folders and removed any old tree above, so asking for them must
    // have created them.
    EXPECT_TRUE(FileExists(documents));
    EXPECT_TRUE(FileExists(appData));

    // Cleared, the shell answers again.
    _putenv(SYS_USER_FOLDER_VARIABLE "=");
    EXPECT_TRUE(Sys_GetDocumentsFolder(documents));
    EXPECT_STREQ(shellDocuments, documents);
    RemoveTree(own);
}

TEST(SysFolders, ClipboardTextUpToTheFirstLineBreak)
{
    struct Case
    {
        const char *text;
        const char *expected;
    } cases[] = {
        {"first line\nsecond", "first line"},
        {"carriage\rreturn", "carriage"},
        {"back\bspace", "back"},
        {"whole", "whole"},
    };
    for (const Case &c : cases)
    {
        // Another program may hold the clipboard. That says nothing about the code under test, so
        // the test is skipped, not failed.
        if (!OpenClipboard(nullptr))
            GTEST_SKIP() << "no clipboard";
        EmptyClipboard();
        // CF_TEXT data ends with a null character, which has to be counted in the block.
        size_t len = strlen(c.text) + 1;
        // SetClipboardData requires movable memory, which is why the text is copied in through
        // GlobalLock.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, len);
        memcpy(GlobalLock(block), c.text, len);
        GlobalUnlock(block);
        // On success the block belongs to the system, so it is not freed here.
        bool set = SetClipboardData(CF_TEXT, block) != nullptr;
        // Closed before Sys_GetClipboardData is called, so that it can open the clipboard itself.
        CloseClipboard();
        if (!set)
            GTEST_SKIP() << "clipboard refuses text";
        char *copy = Sys_GetClipboardData();
        ASSERT_NE(nullptr, copy);
        EXPECT_STREQ(c.expected, copy);
        // The text is a copy owned by the caller and goes back through Z_Free, not free or delete.
        Z_Free(copy);
    }
}
} // namespace
