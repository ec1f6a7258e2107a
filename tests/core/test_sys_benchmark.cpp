// The benchmark automation hook driven by the scripted plug-in: the command
// line option, the command loop and its exit codes, the option list, the
// profile's "config.cfg" read and rewritten, the benchmark list, runs, frame
// reports and Sys_Quit's way back into the loop.
#include <gtest/gtest.h>

#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/core.h"
#include "platform/automation/automation.h"
#include "tests/support/test_console.h"
#include "tests/support/test_files.h"

namespace
{
using testfiles::FileExists;
using testfiles::RemoveTree;
using testfiles::WorkingFolder;

// ASSERT_TRUE in a helper leaves only the helper. The calling test is marked as failed but goes on
// running.
void WriteWholeFile(const std::string &path, const std::string &text)
{
    ASSERT_TRUE(testfiles::WriteWholeFile(path, text)) << path;
}

// The marker text keeps a file that cannot be read apart from an empty one in the comparisons.
std::string ReadWholeFile(const std::string &path)
{
    std::string text;
    return testfiles::ReadWholeFile(path, &text) ? text : "(missing)";
}

using testconsole::Lines;

// Gives a test its own user folder with one active profile, "tester", and a hook that has been
// reset. The profile's config.cfg is not created here; tests that need one write it to configPath.
class BenchmarkHookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OpenAutomate_Reset();
        // CTest runs test processes side by side in one folder.
        root = WorkingFolder() + "\\t_oa_" + std::to_string(GetCurrentProcessId());
        // Process ids are reused, and a process that ended before TearDown leaves its folder
        // behind, so old content is cleared first.
        RemoveTree(root);
        testfiles::MakeFolders(root + "\\players\\profiles\\tester");
        WriteWholeFile(root + "\\players\\profiles\\active.txt", "tester\r\n");
        OpenAutomate_SetUserFolder(root.c_str());
        configPath = root + "\\players\\profiles\\tester\\config.cfg";
    }
    void TearDown() override
    {
        // The hook's state, its user folder and the script live outside the fixture object, so
        // they have to be undone here or they would carry over into the next test.
        OpenAutomate_Reset();
        OpenAutomate_SetUserFolder(nullptr);
        Automation_SetScript(nullptr);
        RemoveTree(root);
    }

    // Plays the script to the command loop, which must hand control back
    // (a "run" or "run_benchmark" command); the report of the plug-in.
    std::string Drive(const char *script, std::string *benchmark = nullptr)
    {
        // The end of a script reads as an exit command, which would end the test process. A script
        // passed here therefore has to reach a "run" or an accepted "run_benchmark".
        Automation_SetScript(script);
        char name[BENCHMARK_NAME_SIZE];
        // The fill leaves no terminator in the buffer, so the call has to write one itself, even
        // when it has no benchmark to name.
        memset(name, 'x', sizeof(name));
        OpenAutomate_ProcessCommandLine("-openautomate script", name, sizeof(name));
        if (benchmark)
            *benchmark = name;
        return Automation_GetScriptReport();
    }

    std::string root;
    std::string configPath;
};

// ---------------------------------------------------------------------------
// Command line

TEST_F(BenchmarkHookTest, StartUpGoesOnUntouchedWithoutAUsableKit)
{
    const char *lines[] = {
        "",
        "+set fs_game mods/x +devmap isl2",
        "-openautomate",                                 // no initialisation text
        "-openautomate \"\"",
        "-openautomate C:\\nowhere\\plugin.dll",         // library missing
        "-openautomate plugin.dll",                      // only full paths are loaded
        "-openautomate script:C:\\nowhere\\commands.txt", // script file missing
    };
    for (const char *line : lines)
    {
        SCOPED_TRACE(line);
        // The old text shows that the name is emptied even when the hook does not start.
        char name[BENCHMARK_NAME_SIZE] = "stale";
        OpenAutomate_ProcessCommandLine(line, name, sizeof(name));
        EXPECT_STREQ("", name);
        EXPECT_FALSE(OpenAutomate_IsInitialized());
        EXPECT_FALSE(OpenAutomate_IsReturnPointArmed());
    }
}

TEST_F(BenchmarkHookTest, InitialisationTextIsFoundQuotedOrBare)
{
    // The option and its text may each be quoted, may have several spaces between them and may
    // stand anywhere in the line.
    const char *lines[] = {
        "-openautomate script",
        "-openautomate \"script\"",
        "allowdupe \"-openautomate\"   \"script\" +set a b",
        "+set a b -openautomate   script +devmap isl2",
    };
    for (const char *line : lines)
    {
        SCOPED_TRACE(line);
        // The hook is still initialised and armed from the previous line; without the reset the
        // checks below could pass on that old state.
        OpenAutomate_Reset();
        Automation_SetScript("run_benchmark cor1\n");
        char name[BENCHMARK_NAME_SIZE] = "";
        OpenAutomate_ProcessCommandLine(line, name, sizeof(name));
        EXPECT_TRUE(OpenAutomate_IsInitialized());
        EXPECT_STREQ("cor1", name);
        EXPECT_TRUE(OpenAutomate_IsReturnPointArmed());
    }
}

// ---------------------------------------------------------------------------
// The command loop's decisions

TEST_F(BenchmarkHookTest, CommandsMapToStepsAndExitCodes)
{
    // No profile at all: get current and set options fail; no zone folder in
    // the working folder of this test: get benchmarks fails.
    Drive("run\n");
    // The kit stays initialised from the run above; only the profile's name is taken away, which
    // is what -3 and -4 depend on.
    DeleteFileA((root + "\\players\\profiles\\active.txt").c_str());
    // The working folder belongs to the whole process. It is put back at the end, also because
    // Windows does not remove a folder that is a process's current one, and TearDown deletes root.
    std::string saved = WorkingFolder();
    ASSERT_TRUE(SetCurrentDirectoryA(root.c_str()));

    struct Case
    {
        int command;
        int step;
        int exitCode;
    } cases[] = {
        {AUTOMATION_CMD_GET_ALL_OPTIONS, BENCHMARK_STEP_NEXT_COMMAND, 0},
        {AUTOMATION_CMD_GET_CURRENT_OPTIONS, BENCHMARK_STEP_END_PROCESS, -3},
        {AUTOMATION_CMD_SET_OPTIONS, BENCHMARK_STEP_END_PROCESS, -4},
        {AUTOMATION_CMD_GET_BENCHMARKS, BENCHMARK_STEP_END_PROCESS, -5},
        {AUTOMATION_CMD_NONE, BENCHMARK_STEP_END_PROCESS, -1},
        {99, BENCHMARK_STEP_END_PROCESS, -1},
        {AUTOMATION_CMD_RUN, BENCHMARK_STEP_START_GAME, 0},
        {AUTOMATION_CMD_EXIT, BENCHMARK_STEP_END_PROCESS, 0},
    };
    // Exit has to stay the last case, since serving it cleans up the kit that the other cases run
    // with.
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.command);
        char name[BENCHMARK_NAME_SIZE] = "stale";
        // No case expects 12345, so the exit code must be written for the steps that carry on as
        // well.
        int exitCode = 12345;
        EXPECT_EQ(c.step, OpenAutomate_ServeCommand(c.command, nullptr, name, sizeof(name), &exitCode));
        EXPECT_EQ(c.exitCode, exitCode);
        if (c.command == AUTOMATION_CMD_RUN)
        {
            EXPECT_STREQ("", name);
        }
    }
    SetCurrentDirectoryA(saved.c_str());
}

TEST_F(BenchmarkHookTest, ExitCommandCleansTheKitUp)
{
    Drive("run\n");
    ASSERT_TRUE(OpenAutomate_IsInitialized());
    int exitCode = 7;
    // Exit is served without a name buffer, so that path must not write to one.
    EXPECT_EQ(BENCHMARK_STEP_END_PROCESS,
              OpenAutomate_ServeCommand(AUTOMATION_CMD_EXIT, nullptr, nullptr, 0, &exitCode));
    EXPECT_EQ(0, exitCode);
    EXPECT_FALSE(OpenAutomate_IsInitialized());
    EXPECT_EQ("cleanup\n", std::string(Automation_GetScriptReport()));
}

TEST_F(BenchmarkHookTest, LoopEndsTheProcessWithTheCommandsExitCode)
{
    // The second script shows that nothing after exit is served: reaching its "run" would hand
    // control back and give 100.
    struct Case
    {
        const char *script;
        int exitCode;
    } cases[] = {
        {"get_all_options\n", 0},      // the script's end reads as exit
        {"exit\nrun\n", 0},
        {"command 99\n", -1},
        {"get_current_options\n", -3}, // no active profile below
        {"set_options r_vsync bool 1\n", -4},
    };
    DeleteFileA((root + "\\players\\profiles\\active.txt").c_str());
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.script);
        // The block runs in a child process. On Windows, GoogleTest starts the program again and
        // repeats this test up to here, so SetUp and the delete above also happen in the child,
        // under its own process id.
        EXPECT_EXIT(
            {
                Automation_SetScript(c.script);
                char name[BENCHMARK_NAME_SIZE];
                OpenAutomate_ProcessCommandLine("-openautomate script", name, sizeof(name));
                exit(100); // the loop handed control back
            },
            ::testing::ExitedWithCode(c.exitCode), "");
    }
}

TEST_F(BenchmarkHookTest, BenchmarkNameIsCopiedBoundedAndRefusedWhenItCarriesCommands)
{
    std::string name;
    Drive("run_benchmark isl2\n", &name);
    EXPECT_EQ("isl2", name);
    EXPECT_TRUE(OpenAutomate_IsReturnPointArmed());

    OpenAutomate_Reset();
    std::string longName(300, 'a');
    Drive(("run_benchmark " + longName + "\n").c_str(), &name);
    // The 300 letters are cut to fit, with the last byte of the buffer kept for the terminator.
    EXPECT_EQ(std::string(BENCHMARK_NAME_SIZE - 1, 'a'), name);

    // A name that would add commands to the command line is refused and the
    // loop serves the next command.
    const char *unsafe[] = {"\"isl2 +exec evil\"", "isl2;quit", "isl2\"x", "../isl2"};
    for (const char *bad : unsafe)
    {
        SCOPED_TRACE(bad);
        OpenAutomate_Reset();
        // The trailing "run" gives the loop a way back after the refusal. An empty name with the
        // return point armed means that "run" was served and not the benchmark.
        Drive((std::string("run_benchmark ") + bad + "\nrun\n").c_str(), &name);
        EXPECT_EQ("", name);
        EXPECT_TRUE(OpenAutomate_IsReturnPointArmed());
    }
}

// ---------------------------------------------------------------------------
// Options

TEST_F(BenchmarkHookTest, AllOptionsAreListedInTableOrderWithEveryEnumerationValue)
{
    std::string report = Drive("get_all_options\nrun\n");
    std::vector<std::string> lines = Lines(report);
    ASSERT_EQ(34u, lines.size()) << report;
    EXPECT_EQ("option r_mode enum steps -1 value 640x480", lines[0]);
    EXPECT_EQ("option r_mode enum steps -1 value 1920x1200", lines[13]);
    EXPECT_EQ("option r_displayRefresh enum steps -1 value 56", lines[14]);
    EXPECT_EQ("option aspectRatio enum steps -1 value wide 16:9", lines[22]);
    EXPECT_EQ("option r_aaSamples enum steps -1 value 4", lines[25]);
    EXPECT_EQ("option r_vsync bool steps -1", lines[26]);
    EXPECT_EQ("option r_gfxopt_water bool steps -1", lines[29]);
    EXPECT_EQ("option r_texFilterMipMode enum steps -1 value Force Trilinear", lines[32]);
    EXPECT_EQ("option r_texFilterAnisoMin int steps 0 range 1 16", lines[33]);
}

// Holds near misses on purpose: a bind whose text contains a seta command, another that names
// r_vsync, and r_modeCustom, which begins like r_mode. Line ends are mixed, and one value is
// empty.
const char kProfileConfig[] =
    "// generated by Varnhold, do not modify\r\n"
    "unbindall\r\n"
    "bind F1 \"seta r_mode 1; vid_restart\"\r\n"
    "bind F2 \"toggle r_vsync\"\n"
    "seta r_vsync \"0\"\n"
    "set r_mode \"640x480\"\n"
    "seta r_modeCustom \"3\"\n"
    "seta r_texFilterAnisoMin \"2\"\n"
    "seta r_zFeather \"1\"\n"
    "seta aspectRatio \"wide 16:10\"\n"
    "seta r_specular \"\"\n"
    "seta snd_volume \"0.8\"";   // the last line has no line break

TEST_F(BenchmarkHookTest, CurrentOptionsComeFromTheSetLinesOnly)
{
    WriteWholeFile(configPath, kProfileConfig);
    std::string report = Drive("get_current_options\nrun\n");
    // The order is that of the option table, not of the file, where r_vsync stands before r_mode.
    // Both "set" and "seta" lines count, and names outside the table, such as snd_volume, are left
    // out.
    EXPECT_EQ("current r_mode enum 640x480\n"
              "current aspectRatio enum wide 16:10\n"
              "current r_vsync bool 0\n"
              "current r_specular bool 1\n"   // true unless the value begins with "0"
              "current r_zFeather bool 1\n"
              "current r_texFilterAnisoMin int 2\n",
              report);
}

TEST_F(BenchmarkHookTest, CurrentOptionsFailOnAnUnquotedValueAndWithoutAProfile)
{
    WriteWholeFile(configPath, "seta r_vsync 1\n");
    EXPECT_EQ(-1, OpenAutomate_GetCurrentOptions());
    // Here the opening quote is present and the closing one is missing, which fails the same way
    // as no quotes.
    WriteWholeFile(configPath, "seta r_vsync \"1\n");
    EXPECT_EQ(-1, OpenAutomate_GetCurrentOptions());
    WriteWholeFile(configPath, "seta r_vsync \"1\"\n");
    EXPECT_EQ(0, OpenAutomate_GetCurrentOptions());

    WriteWholeFile(root + "\\players\\profiles\\active.txt", "");
    EXPECT_EQ(-1, OpenAutomate_GetCurrentOptions());
    // A profile is named this time, but it has no folder and so no config.cfg to read.
    WriteWholeFile(root + "\\players\\profiles\\active.txt", "nobody\n");
    EXPECT_EQ(-1, OpenAutomate_GetCurrentOptions());
    EXPECT_EQ(-1, OpenAutomate_SetOptions());
}

TEST_F(BenchmarkHookTest, SetOptionsReplacesTheSetLinesAndKeepsEverythingElse)
{
    WriteWholeFile(configPath, kProfileConfig);
    // The list mixes in entries that must have no effect: R_VSYNC comes after r_vsync and does not
    // override it, and no_such_option is dropped. aspectRatio is sent as a string although it is
    // listed as an enumeration, and is still stored.
    Drive("set_options r_vsync bool 1 r_mode enum 1920x1080 r_texFilterAnisoMin int 16"
          " r_zFeather bool 2 aspectRatio string \"wide 16:9\""
          " r_specular bool 1 r_gfxopt_water bool 1 R_VSYNC bool 0 no_such_option string x\n"
          "run\n");
    // Lines without an option keep their text and place. The "set" of r_mode becomes "seta", line
    // ends read back as LF, and the last line gains the break it lacked.
    EXPECT_EQ("// generated by Varnhold, do not modify\n"
              "unbindall\n"
              "bind F1 \"seta r_mode 1; vid_restart\"\n"
              "bind F2 \"toggle r_vsync\"\n"
              "seta r_vsync \"1\"\n"
              "seta r_mode \"1920x1080\"\n"
              "seta r_modeCustom \"3\"\n"
              "seta r_texFilterAnisoMin \"16\"\n"
              "seta r_zFeather \"0\"\n"            // a boolean other than 1 is stored as 0
              "seta aspectRatio \"wide 16:9\"\n"
              "seta r_specular \"1\"\n"
              "seta snd_volume \"0.8\"\n",          // r_gfxopt_water is not added
              ReadWholeFile(configPath));
    EXPECT_FALSE(FileExists(configPath + ".tmp"));
}

TEST_F(BenchmarkHookTest, SetOptionsRefusesValuesThatWouldBreakOutOfTheLine)
{
    WriteWholeFile(configPath, "seta r_mode \"640x480\"\nseta r_vsync \"0\"\n");
    // The refusal covers one option, not the whole command: r_mode keeps its old value while
    // r_vsync from the same list is stored.
    Drive("set_options r_mode enum 1280x720\";quit;\" r_vsync bool 1\nrun\n");
    EXPECT_EQ("seta r_mode \"640x480\"\nseta r_vsync \"1\"\n", ReadWholeFile(configPath));
}

TEST_F(BenchmarkHookTest, TheLastSetLineOfAnOptionIsItsLine)
{
    WriteWholeFile(configPath, "seta r_vsync \"0\"\nseta r_vsync \"1\"\n");
    EXPECT_EQ("current r_vsync bool 1\n", Drive("get_current_options\nrun\n"));
    OpenAutomate_Reset();
    Drive("set_options r_vsync bool 0\nrun\n");
    // The first line was already 0, so the change is in the second, from 1 to 0. Rewriting only
    // the first would leave 1 as the value that counts.
    EXPECT_EQ("seta r_vsync \"0\"\nseta r_vsync \"0\"\n", ReadWholeFile(configPath));
}

TEST_F(BenchmarkHookTest, SetOptionsKeepsLongLinesWhole)
{
    // The line is 3011 characters long with its break, so reading in smaller fixed pieces must not
    // cut it or add breaks.
    std::string longBind = "bind F3 \"" + std::string(3000, 'z') + "\"\n";
    WriteWholeFile(configPath, longBind + "seta r_vsync \"0\"\n");
    Drive("set_options r_vsync bool 1\nrun\n");
    EXPECT_EQ(longBind + "seta r_vsync \"1\"\n", ReadWholeFile(configPath));
}

TEST_F(BenchmarkHookTest, FailedWriteLeavesTheOldFileInPlace)
{
    WriteWholeFile(configPath, "seta r_vsync \"0\"\n");
    // The temporary file cannot be created where a folder of its name is.
    ASSERT_TRUE(CreateDirectoryA((configPath + ".tmp").c_str(), nullptr));
    // Initialises the kit and comes back. SetOptions is then called directly, because a failure
    // inside the command loop would end the test process with -4.
    Drive("run\n");
    EXPECT_EQ(-1, OpenAutomate_SetOptions());
    EXPECT_EQ("seta r_vsync \"0\"\n", ReadWholeFile(configPath));
}

TEST_F(BenchmarkHookTest, FailedReplacementLeavesTheOldFileWholeAndNoTemporaryFile)
{
    // An open handle without delete sharing keeps the name from being taken
    // over; the new content must not have gone into the old file meanwhile.
    WriteWholeFile(configPath, "seta r_vsync \"0\"\n");
    // Read and write sharing are granted, so the hook can still read the file, and a write made in
    // place would succeed and show up in the content check below.
    HANDLE holder = CreateFileA(configPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    // "run" comes first so that the loop returns before it reaches set_options. The test then
    // fetches that command itself and can see SetOptions fail.
    Drive("run\nset_options r_vsync bool 1\n");
    AutomationCommand command;
    ASSERT_TRUE(oaGetNextCommand(&command));   // the tool hands out the new value
    ASSERT_EQ(AUTOMATION_CMD_SET_OPTIONS, command.command);
    EXPECT_EQ(-1, OpenAutomate_SetOptions());
    // Closed before the checks, as the handle would also keep TearDown from deleting the file.
    CloseHandle(holder);
    EXPECT_EQ("seta r_vsync \"0\"\n", ReadWholeFile(configPath));
    EXPECT_FALSE(FileExists(configPath + ".tmp"));
}

// ---------------------------------------------------------------------------
// Benchmarks

TEST_F(BenchmarkHookTest, BenchmarksAreTheLevelFastFilesOfTheZoneFolderAndItsFolders)
{
    std::string zone = root + "\\zone";
    CreateDirectoryA(zone.c_str(), nullptr);
    // "english" has to come before "english\\deeper", because CreateDirectoryA makes only the last
    // folder of a path.
    const char *folders[] = {"english", "french", "german", ".hidden", "english\\deeper"};
    for (const char *folder : folders)
        CreateDirectoryA((zone + "\\" + folder).c_str(), nullptr);
    // Three files count: isl2.ff in the zone folder, english\isl2.ff and german\cor1.ff. The rest
    // fail on the ending, on upper case, on "common", on a folder that starts with a dot, or on
    // lying two levels down.
    const char *files[] = {
        "isl2.ff", "common.ff", "isl2.ffx", "isl2.ff.bak", "cor1", "english\\isl2.ff", "french\\Isl2.ff",
        "german\\cor1.ff", ".hidden\\cor1.ff", "english\\deeper\\cor1.ff", "french\\COR1.FF",
    };
    for (const char *file : files)
        WriteWholeFile(zone + "\\" + file, "x");

    std::string saved = WorkingFolder();
    ASSERT_TRUE(SetCurrentDirectoryA(root.c_str()));
    std::string report = Drive("get_benchmarks\nrun\n");
    SetCurrentDirectoryA(saved.c_str());

    std::vector<std::string> lines = Lines(report);
    // The order in which a folder search returns files depends on the file system, so the lines
    // are sorted before comparing. isl2 is expected twice because duplicates across folders are
    // not merged.
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> expected = {"benchmark cor1", "benchmark isl2", "benchmark isl2"};
    EXPECT_EQ(expected, lines) << report;
}

// ---------------------------------------------------------------------------
// Runs

TEST_F(BenchmarkHookTest, RunsAndFramesAreReportedOnlyWhileTheHookIsActive)
{
    // The variable system is shared by the tests of the program, so it and the variable are set up
    // only if an earlier test has not done so.
    if (!Dvar_IsInitialized())
        Dvar_Init();
    if (!Dvar_FindVar("r_open_automate"))
        Dvar_RegisterBool("r_open_automate", false, 0, "Benchmark automation");
    Dvar_SetBoolByName("r_open_automate", false);
    Drive("run_benchmark isl2\n");

    OpenAutomate_ReportFrame();                 // no run started
    OpenAutomate_StartBenchmark();
    EXPECT_TRUE(OpenAutomate_IsRunStarted());
    OpenAutomate_ReportFrame();                 // "r_open_automate" off
    // With the variable off the call returns false and leaves the run open, which is why the same
    // run can still be ended further down.
    EXPECT_FALSE(OpenAutomate_EndActiveRun());  // nor ended by the quit paths
    EXPECT_TRUE(OpenAutomate_IsRunStarted());

    Dvar_SetBoolByName("r_open_automate", true);
    OpenAutomate_ReportFrame();
    OpenAutomate_ReportFrame();
    EXPECT_TRUE(OpenAutomate_EndActiveRun());
    // Ending works once per run: after the first success both ways of ending report false and add
    // no second "end" line.
    EXPECT_FALSE(OpenAutomate_EndActiveRun());
    EXPECT_FALSE(OpenAutomate_EndBenchmark());
    OpenAutomate_ReportFrame();                 // the run has ended
    Dvar_SetBoolByName("r_open_automate", false);

    std::vector<std::string> lines = Lines(Automation_GetScriptReport());
    // Five frame reports were made, and only the two between switching the variable on and ending
    // the run may appear.
    ASSERT_EQ(4u, lines.size()) << Automation_GetScriptReport();
    EXPECT_EQ("start", lines[0]);
    // rfind with start position 0 can match only at the beginning, so a result of 0 means the line
    // starts with "frame ".
    EXPECT_EQ(0u, lines[1].rfind("frame ", 0));
    EXPECT_EQ(0u, lines[2].rfind("frame ", 0));
    EXPECT_EQ("end", lines[3]);
    // Skips the six characters of "frame " to reach the number.
    double first = atof(lines[1].c_str() + 6);
    double second = atof(lines[2].c_str() + 6);
    // Frame times are in seconds: a clock of 12500 ms is reported as 12.5. The tolerance of one
    // second covers the time passed since the report.
    EXPECT_NEAR(Sys_Milliseconds() * 0.001, second, 1.0);
    EXPECT_LE(first, second);
}

TEST_F(BenchmarkHookTest, KitCallsWithoutTheKitPrintAnErrorAndAreSkipped)
{
    // Exit code 3 needs both calls to work without a kit: the run counts as started and its end
    // succeeds, although the kit calls themselves were skipped.
    EXPECT_EXIT(
        {
            OpenAutomate_StartBenchmark();
            fflush(stderr);
            exit(OpenAutomate_IsRunStarted() && OpenAutomate_EndBenchmark() ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "ERROR: OA not initialized\\.");
}

// ---------------------------------------------------------------------------
// Coming back from the game

TEST_F(BenchmarkHookTest, ResumingGoesOnWithTheNextCommand)
{
    Automation_SetScript("run_benchmark isl2\nrun_benchmark cor1\n");
    static char name[BENCHMARK_NAME_SIZE];
    static char firstName[BENCHMARK_NAME_SIZE];
    // Control comes back into this function partway through, so the counter is volatile: a copy
    // held in a register could return with its old value.
    volatile int passes = 0;

    // Has to come before the command line call, in a function that is still running when the
    // resume happens. The second pass starts here and fetches "run_benchmark cor1", which makes
    // passes 2 and skips the block below.
    OpenAutomate_SetReturnPoint();
    OpenAutomate_ProcessCommandLine("-openautomate script", name, sizeof(name));
    if (++passes == 1)
    {
        // The second pass overwrites name, so the first result is copied out before resuming.
        I_strncpyz(firstName, name, sizeof(firstName));
        EXPECT_TRUE(OpenAutomate_IsReturnPointArmed());
        OpenAutomate_ResumeCommandLoop();   // what Sys_Quit does; never returns here
        ADD_FAILURE() << "the armed return point did not take control";
    }
    EXPECT_EQ(2, passes);
    EXPECT_STREQ("isl2", firstName);
    EXPECT_STREQ("cor1", name);

    // Without an armed return point, Sys_Quit's call returns.
    OpenAutomate_Reset();
    OpenAutomate_ResumeCommandLoop();
}

TEST_F(BenchmarkHookTest, SysQuitReturnsIntoTheCommandLoop)
{
    // The first pass serves "run", adds a command and quits; the second must no longer find that
    // command and then ends on the unknown command 42 with -1. The other codes tell failures
    // apart: 0 if the quit was not taken back, 101 if the command survived, 100 if the loop
    // returned again.
    EXPECT_EXIT(
        {
            Automation_SetScript("run\ncommand 42\n");
            char name[BENCHMARK_NAME_SIZE];
            volatile int passes = 0;
            static ConsoleCommand earlierRun;
            OpenAutomate_SetReturnPoint();
            // The next start-up registers its commands afresh.
            if (passes == 1 && Cmd_FindCommand("earlierRunCommand"))
                exit(101);
            OpenAutomate_ProcessCommandLine("-openautomate script", name, sizeof(name));
            if (++passes == 1)
            {
                Cmd_AddCommand("earlierRunCommand", Cmd_ServerCommandStub, &earlierRun);
                Sys_Quit();   // ends the process with 0 unless the hook takes it back
            }
            exit(100);
        },
        ::testing::ExitedWithCode(-1), "");
}
} // namespace
