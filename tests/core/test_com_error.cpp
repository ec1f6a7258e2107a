// The error mechanism: unwinding to the restart point per code (the clean-up
// lets the pure server's archive list go), restart
// points that end with their frame, the popup and load-error returns while
// the menus run, the clean-up's fatal rules (error
// bursts, errors during an error, codes it cannot recover), the error texts'
// titles, quitting on error, the fatal exit and the developer commands.
#include <gtest/gtest.h>

#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#include <string>

#include "core/core.h"
#include "core/com_error_local.h"
#include "core/fs_purelist.h"
#include "renderer/renderer.h"
#include "tests/support/test_console.h"

namespace
{
using testconsole::CaptureConsole;
using testconsole::g_console;
using testconsole::SendStdoutToStderr;
bool g_uiStarted;

// The engine clock of these tests: the error burst is measured on it.
unsigned g_clockMs;
unsigned FakeClock()
{
    return g_clockMs;
}
void AdvanceClock(unsigned ms)
{
    g_clockMs += ms;
}

bool FakeUIStarted()
{
    return g_uiStarted;
}

// Death-test children report through standard error, which is what the
// death-test matcher reads.

const char *DvarText(const char *name)
{
    const Dvar *dvar = Dvar_FindVar(name);
    return dvar ? dvar->current.string : "(missing)";
}

struct RaisedError
{
    bool unwound;
    int code;
    std::string message;
    int entered;
};

// Raises an error under a restart point and reports how it came back.
RaisedError Raise(int code, const char *text)
{
    RaisedError result;
    result.unwound = false;
    result.code = -1;
    result.entered = 0;
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        Com_Error(code, "%s", text);
    }
    else
    {
        result.unwound = true;
        result.code = Com_GetLastErrorCode();
        result.entered = com_errorEntered;
    }
    result.message = Com_GetErrorMessage();
    return result;
}

void AddDeveloperCommandsOnce()
{
    if (!Cmd_FindCommand("error"))
        Com_AddDeveloperErrorCommands();
}

// Raises and cleans up, as a frame does.
void RaiseAndCleanUp(int code, const char *text)
{
    RaisedError raised = Raise(code, text);
    ASSERT_TRUE(raised.unwound);
    Com_ErrorCleanup();
}

class ErrorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _putenv("VARNHOLD_UNATTENDED=1");
        if (!Dvar_IsInitialized())
            Dvar_Init();
        // Tests of other topics may leave an error recorded without a clean-up.
        com_errorEntered = 0;
        // The clean-up's shutdown steps read the common dvars.
        if (!useFastFile)
            Com_InitDvars();
        g_uiStarted = false;
        Com_SetUIStartedQuery(FakeUIStarted);
        g_console.clear();
        Sys_SetConsoleCapture(CaptureConsole);
        // Keep each test clear of the previous test's error burst.
        // The test clock starts far beyond the real one, so no clean-up of
        // another test's is within a burst window of this test's.
        int realNow = Sys_Milliseconds();
        Sys_SetTimeSource(FakeClock);
        Sys_Milliseconds();   // takes the clock's new base
        AdvanceClock((unsigned)realNow + 100000);
    }

    void TearDown() override
    {
        Sys_SetTimeSource(nullptr);
        Sys_SetConsoleCapture(nullptr);
        Com_SetUIStartedQuery(nullptr);
    }
};

using ErrorDeathTest = ErrorTest;

TEST_F(ErrorTest, RecoverableCodesUnwindAndCleanUp)
{
    struct Case
    {
        int code;
        int recorded;   // the code the clean-up acts on
    };
    const Case cases[] = {
        {ERR_DROP, ERR_DROP},
        {ERR_SERVER_LOST, ERR_SERVER_LOST},
        {ERR_DISCONNECT, ERR_DISCONNECT},
        {ERR_POPUP, ERR_DROP},          // no menus: a popup drops
        {ERR_SCRIPT_COMPILE, ERR_DROP},
        {ERR_POPUP_ALT, ERR_DROP},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.code);
        std::string text = "failure of kind " + std::to_string(c.code);
        FS_SetPureList("12345", "zq_99");   // the level's server was pure
        RaisedError raised = Raise(c.code, text.c_str());
        ASSERT_TRUE(raised.unwound);
        EXPECT_EQ(raised.code, c.recorded);
        EXPECT_EQ(raised.message, text);
        EXPECT_EQ(raised.entered, 1);
        g_console.clear();
        Com_ErrorCleanup();
        EXPECT_EQ(com_errorEntered, 0);
        EXPECT_EQ(fs_numPure, 0);
        if (c.recorded == ERR_DROP)
        {
            EXPECT_NE(g_console.find("********************\nERROR: " + text + "\n"), std::string::npos)
                << g_console;
        }
        if (c.recorded == ERR_DISCONNECT)
        {
            EXPECT_NE(g_console.find("********************\nDisconnecting: " + text + "\n"), std::string::npos)
                << g_console;
        }
        AdvanceClock(120);   // stay outside the error burst
    }
}

TEST_F(ErrorTest, PopupsAndLoadErrorsReturnWhileTheMenusRun)
{
    RaiseAndCleanUp(ERR_DROP, "an ordinary error first");   // the title rule reads the last code
    g_uiStarted = true;
    const int codes[] = {ERR_POPUP, ERR_POPUP_ALT, ERR_LOAD};
    for (int code : codes)
    {
        SCOPED_TRACE(code);
        volatile bool returned = false;
        ComRestartPoint restartPoint;
        if (Com_SetRestartPoint(restartPoint) == 0)
        {
            Com_ErrorMayReturn(code, "MENU_SOMETHING_WENT_WRONG");
            returned = true;
        }
        EXPECT_TRUE(returned);
        EXPECT_EQ(com_errorEntered, 0);
        EXPECT_STREQ(DvarText("com_errorMessage"), "MENU_SOMETHING_WENT_WRONG");
        EXPECT_STREQ(DvarText("com_errorTitle"), "MENU_ERROR");
    }
}

TEST_F(ErrorTest, CallersThatCannotGoOnAreUnwoundWhateverTheMode)
{
    R_ReflectionProbeRegisterDvars();
    Dvar_SetBoolByName("r_reflectionProbeGenerate", true);
    Dvar_SetBoolByName("r_reflectionProbeGenerateExit", true);
    g_uiStarted = true;
    struct Case
    {
        int code;
        int recorded;
    };
    // While the menus run and cube maps are generated unattended, the
    // returning call goes on for all of these; Com_Error unwinds.
    const Case cases[] = {
        {ERR_DROP, ERR_DROP},
        {ERR_POPUP, ERR_DROP},
        {ERR_POPUP_ALT, ERR_DROP},
        {ERR_LOAD, ERR_LOAD},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.code);
        volatile bool returned = false;
        ComRestartPoint restartPoint;
        if (Com_SetRestartPoint(restartPoint) == 0)
        {
            Com_ErrorMayReturn(c.code, "MENU_GOES_ON");
            returned = true;
        }
        EXPECT_TRUE(returned);
        EXPECT_EQ(com_errorEntered, 0);

        RaisedError raised = Raise(c.code, "MENU_CANNOT_GO_ON");
        EXPECT_TRUE(raised.unwound);
        EXPECT_EQ(raised.code, c.recorded);
        EXPECT_EQ(raised.entered, 1);
        com_errorEntered = 0;   // not cleaned up: a load error would end the process
        Cmd_ResetArgStacks();
    }
    Dvar_SetBoolByName("r_reflectionProbeGenerate", false);
    Dvar_SetBoolByName("r_reflectionProbeGenerateExit", false);
}

// ---------------------------------------------------------------------------
// Restart points end with the frame that set them.

void ArmAndReturn()
{
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) != 0)
        ADD_FAILURE() << "unwound to a point that was only armed";
}

TEST_F(ErrorTest, ThreadHasNoRestartPointUntilOneIsSetAndAfterItsFrameReturns)
{
    ASSERT_EQ(Sys_GetThreadContext()->restartPoint, nullptr);
    {
        ComRestartPoint restartPoint;
        EXPECT_EQ(Sys_GetThreadContext()->restartPoint, nullptr);   // declared, not armed
        if (Com_SetRestartPoint(restartPoint) == 0)
        {
            EXPECT_EQ(Sys_GetThreadContext()->restartPoint, &restartPoint);
        }
    }
    EXPECT_EQ(Sys_GetThreadContext()->restartPoint, nullptr);
    ArmAndReturn();
    EXPECT_EQ(Sys_GetThreadContext()->restartPoint, nullptr);
}

// Raises from inside a frame of its own that arms a point of its own and
// handles the error there; reports the message it saw.
std::string RaiseInInnerFrame(const char *text)
{
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
        Com_Error(ERR_DROP, "%s", text);
    std::string seen = Com_GetErrorMessage();
    Com_ErrorCleanup();
    return seen;
}

TEST_F(ErrorTest, InnerPointEndsWithItsFrameAndTheOuterOneIsInForceAgain)
{
    volatile int outerUnwinds = 0;
    ComRestartPoint outer;
    if (Com_SetRestartPoint(outer) == 0)
    {
        EXPECT_EQ(RaiseInInnerFrame("inner"), "inner");
        AdvanceClock(120);
        ArmAndReturn();
        EXPECT_EQ(Sys_GetThreadContext()->restartPoint, &outer);
        Com_Error(ERR_DROP, "outer");
    }
    else
    {
        ++outerUnwinds;
    }
    EXPECT_EQ(outerUnwinds, 1);
    EXPECT_STREQ(Com_GetErrorMessage(), "outer");
    // The unwind disarmed the point it went to.
    EXPECT_EQ(Sys_GetThreadContext()->restartPoint, nullptr);
    Com_ErrorCleanup();
}

TEST_F(ErrorDeathTest, ErrorWithoutARestartPointEndsTheProcessWithItsMessage)
{
    struct Case
    {
        const char *name;
        void (*arm)();
    };
    const Case cases[] = {
        {"none set yet", [] {}},
        {"the frame that set it returned", ArmAndReturn},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                SendStdoutToStderr();
                c.arm();
                Com_Error(ERR_DROP, "dropped with nowhere to go");
            },
            ::testing::ExitedWithCode(1), "Error: dropped with nowhere to go");
    }
}

TEST_F(ErrorDeathTest, WindowClassFailureBeforeStartUpIsReported)
{
    EXPECT_EXIT(
        {
            SendStdoutToStderr();
            Sys_RegisterWindowClass();
            Sys_RegisterWindowClass();   // the class exists: registering fails
        },
        ::testing::ExitedWithCode(1), "Error: EXE_ERR_COULDNT_REGISTER_WINDOW");
}

TEST_F(ErrorTest, NoticeKeysAreTitledNotice)
{
    struct Case
    {
        const char *text;
        bool notice;
    };
    const Case cases[] = {
        {"EXE_SERVERISFULL", true},
        {"exe_serverisfull", true},
        {"EXE_SERVER_DISCONNECTED", true},
        {"EXE_DISCONNECTED", true},
        {"XBOXLIVE_SIGNEDOUTOFLIVE", true},
        {"XBOXLIVE_CANTJOINSESSION", true},
        {"XBOXLIVE_MPNOTALLOWED", true},
        {"XBOXLIVE_MUSTLOGIN", true},
        {"MENU_RESETCUSTOMCLASSES", true},
        {"EXE_SERVERISFULL2", false},
        {"EXE_SOMETHING_ELSE", false},
        {"", false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Com_IsNoticeMessage(c.text), c.notice);
    }

    // The title follows the text once the last error was not a lost server.
    RaiseAndCleanUp(ERR_DROP, "first");
    Com_SetLocalizedErrorMessage("EXE_SERVERISFULL");
    EXPECT_STREQ(DvarText("com_errorTitle"), "MENU_NOTICE");
    EXPECT_STREQ(DvarText("com_errorMessage"), "EXE_SERVERISFULL");
    EXPECT_STREQ(Com_GetErrorMessage(), "EXE_SERVERISFULL");
    Com_SetLocalizedErrorMessage("EXE_SOMETHING_ELSE");
    EXPECT_STREQ(DvarText("com_errorTitle"), "MENU_ERROR");
}

TEST_F(ErrorTest, LostListenServerIsANotice)
{
    RaiseAndCleanUp(ERR_SERVER_LOST, "EXE_SOMETHING_ELSE");
    EXPECT_STREQ(DvarText("com_errorTitle"), "MENU_NOTICE");
    EXPECT_EQ(com_errorEntered, 0);
}

TEST_F(ErrorTest, MessageIsCutTo4095Characters)
{
    std::string longText(5000, 'm');
    RaisedError raised = Raise(ERR_DROP, longText.c_str());
    ASSERT_TRUE(raised.unwound);
    EXPECT_EQ(raised.message, std::string(4095, 'm'));
    Com_ErrorCleanup();
}

TEST_F(ErrorTest, ErrorTextMayQuoteThePreviousError)
{
    RaiseAndCleanUp(ERR_DROP, "earlier text");
    AdvanceClock(120);
    RaisedError raised = Raise(ERR_DROP, Com_GetErrorMessage());
    ASSERT_TRUE(raised.unwound);
    EXPECT_EQ(raised.message, "earlier text");
    Com_ErrorCleanup();
}

TEST_F(ErrorTest, FourQuickErrorsAndSlowErrorsSurvive)
{
    for (int i = 0; i < 4; ++i)
    {
        RaiseAndCleanUp(ERR_DROP, "quick");
        AdvanceClock(99);
    }
    // A pause breaks the burst: four more are fine again.
    AdvanceClock(100);
    for (int i = 0; i < 4; ++i)
    {
        RaiseAndCleanUp(ERR_DROP, "quick again");
        AdvanceClock(50);
    }
    // Errors 100 ms or more apart never make a burst.
    for (int i = 0; i < 8; ++i)
    {
        AdvanceClock(100);
        RaiseAndCleanUp(ERR_DROP, "slow");
    }
    EXPECT_EQ(com_errorEntered, 0);
}

TEST_F(ErrorDeathTest, FifthErrorOfABurstIsFatal)
{
    EXPECT_EXIT(
        {
            SendStdoutToStderr();
            for (int i = 1; i <= 5; ++i)
            {
                RaiseAndCleanUp(ERR_DROP, ("burst " + std::to_string(i)).c_str());
                AdvanceClock(99);
            }
        },
        ::testing::ExitedWithCode(1), "Error: burst 5");
}

TEST_F(ErrorDeathTest, ErrorDuringAnErrorIsFatalWithTheFirstMessage)
{
    EXPECT_EXIT(
        {
            SendStdoutToStderr();
            RaisedError first = Raise(ERR_DROP, "the first failure");
            if (first.unwound)
                Raise(ERR_DROP, "the second failure");   // before the clean-up ran
        },
        ::testing::ExitedWithCode(1), "Error: the first failure");
}

TEST_F(ErrorDeathTest, FatalAndUnshownLoadErrorsEndTheProcessInTheCleanUp)
{
    const int codes[] = {ERR_FATAL, ERR_LOAD};
    for (int code : codes)
    {
        SCOPED_TRACE(code);
        EXPECT_EXIT(
            {
                SendStdoutToStderr();
                RaisedError raised = Raise(code, "cannot go on");
                if (raised.unwound && raised.code == code)
                    Com_ErrorCleanup();
            },
            ::testing::ExitedWithCode(1), "Error: cannot go on");
    }
}

TEST_F(ErrorDeathTest, SysErrorShowsTheMessageAndExitsWithFailure)
{
    EXPECT_EXIT(
        {
            SendStdoutToStderr();
            Sys_Error("boom %d", 7);
        },
        ::testing::ExitedWithCode(1), "\\s\\sboom 7\\sError: boom 7");
}

// Another engine thread's fatal error while the main thread owns the console
// window and holds the standard-output stream: the message still comes out
// and the process ends. A watchdog outside the engine's threads turns a hang
// into exit code 77.
TEST_F(ErrorDeathTest, SysErrorOnAnotherThreadEndsTheProcessWhateverTheMainThreadHolds)
{
    EXPECT_EXIT(
        {
            SendStdoutToStderr();
            Sys_ShowConsole();
            struct Watchdog
            {
                static DWORD WINAPI Run(LPVOID)
                {
                    Sleep(20000);
                    TerminateProcess(GetCurrentProcess(), 77);
                    return 0;
                }
            };
            HANDLE watchdog = CreateThread(nullptr, 0, Watchdog::Run, nullptr, 0, nullptr);
            ASSERT_NE(nullptr, watchdog);
            _lock_file(stdout);
            ASSERT_TRUE(Sys_CreateThread([](unsigned) { Sys_Error("zone %s failed", "common"); }, THREAD_DATABASE));
            Sys_ResumeThread(THREAD_DATABASE);
            WaitForSingleObject(Sys_GetThreadHandle(THREAD_DATABASE), INFINITE);
            _unlock_file(stdout);
        },
        ::testing::ExitedWithCode(1), "zone common failed");
}

TEST_F(ErrorTest, QuitOnErrorFlagFollowsItsDvars)
{
    struct Case
    {
        const char *quitOnError;   // null: leave unset
        const char *vcCompile;
        bool flag;
    };
    const Case cases[] = {
        {"1", "0", true},
        {"0", "0", false},
        {"0", "2", true},
        {"0", "1", false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.quitOnError) + " " + c.vcCompile);
        Dvar_SetFromStringByName("QuitOnError", c.quitOnError, DVAR_SOURCE_INTERNAL);
        Dvar_SetFromStringByName("r_vc_compile", c.vcCompile, DVAR_SOURCE_INTERNAL);
        Com_ShouldQuitOnError();
        EXPECT_EQ(Com_GetQuitOnErrorFlag(), c.flag);
    }
    Dvar_SetFromStringByName("r_vc_compile", "0", DVAR_SOURCE_INTERNAL);
}

TEST_F(ErrorDeathTest, QuitOnErrorTurnsADropIntoAQuit)
{
    EXPECT_EXIT(
        {
            SendStdoutToStderr();
            Dvar_SetFromStringByName("QuitOnError", "1", DVAR_SOURCE_INTERNAL);
            RaiseAndCleanUp(ERR_DROP, "dropped");
            fprintf(stderr, "still running\n");
            exit(3);
        },
        ::testing::ExitedWithCode(0), "quitting...");
}

TEST_F(ErrorTest, ErrorCommandDropsWithAnArgumentAndIsFatalWithout)
{
    AddDeveloperCommandsOnce();
    volatile int unwound = 0;
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
        Cmd_ExecuteString(0, 0, "error now");
    else
        unwound = 1;
    ASSERT_EQ(unwound, 1);
    EXPECT_EQ(Com_GetLastErrorCode(), ERR_DROP);
    EXPECT_STREQ(Com_GetErrorMessage(), ERR_LITERAL_MARKER "Testing drop error");
    Com_ErrorCleanup();

    // Without the argument the code is fatal; the clean-up would end the
    // process, so only the recorded error is checked here.
    unwound = 0;
    if (Com_SetRestartPoint(restartPoint) == 0)
        Cmd_ExecuteString(0, 0, "error");
    else
        unwound = 1;
    ASSERT_EQ(unwound, 1);
    EXPECT_EQ(Com_GetLastErrorCode(), ERR_FATAL);
    EXPECT_STREQ(Com_GetErrorMessage(), "Testing fatal error");
    Cmd_ResetArgStacks();
    com_errorEntered = 0;
}

TEST_F(ErrorTest, FreezeBlocksForItsSecondsOrPrintsUsage)
{
    AddDeveloperCommandsOnce();
    g_console.clear();
    Sys_SetTimeSource(nullptr);   // the freeze is measured on the real clock
    int start = Sys_Milliseconds();
    Cmd_ExecuteString(0, 0, "freeze 0.3");
    EXPECT_GE(Sys_Milliseconds() - start, 300);
    EXPECT_EQ(g_console, "");

    Cmd_ExecuteString(0, 0, "freeze");
    Cmd_ExecuteString(0, 0, "freeze 1 2");
    EXPECT_EQ(g_console, "freeze <seconds>\nfreeze <seconds>\n");

    Cmd_ExecuteString(0, 0, "assert");
}

// Stands in for the program's unhandled-exception filter: it tells an access
// fault by its exit code (and keeps the system's crash handler away).
LONG WINAPI ExitOnAccessFault(EXCEPTION_POINTERS *info)
{
    ExitProcess(info->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION ? 42 : 43);
}

TEST_F(ErrorDeathTest, CrashCommandRaisesAnAccessFault)
{
    EXPECT_EXIT(
        {
            SetUnhandledExceptionFilter(ExitOnAccessFault);
            AddDeveloperCommandsOnce();
            Cmd_ExecuteString(0, 0, "crash");
            exit(0);
        },
        ::testing::ExitedWithCode(42), "");
}

TEST_F(ErrorTest, QueuedProcessThatCannotStartIsReportedOnceAndTheQuitGoesOn)
{
    Sys_QueueProcessAndQuit("no_such_program_here.exe");
    // The path is built from the program's own folder.
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof(exe));
    std::string folder = exe;
    folder = folder.substr(0, folder.find_last_of("\\/"));
    std::string expected = "Couldn't start process \"" + folder + "\\no_such_program_here.exe\"\n";

    ::testing::internal::CaptureStdout();
    volatile int unwound = 0;
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
        Sys_StartQueuedProcess();
    else
        unwound = 1;
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(unwound, 0);
    EXPECT_EQ(com_errorEntered, 0);
    EXPECT_NE(out.find(expected), std::string::npos) << out;

    // The failed line is not tried again at the next quit.
    ::testing::internal::CaptureStdout();
    Sys_StartQueuedProcess();
    out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Couldn't start process"), std::string::npos) << out;
    Cbuf_Init();   // forget the queued "quit"
}

TEST(MessageBoxTest, UnattendedBoxPrintsAndTakesTheDefault)
{
    _putenv("VARNHOLD_UNATTENDED=1");
    ::testing::internal::CaptureStdout();
    int answer = Sys_MessageBox(nullptr, "the body", "The Caption", MB_YESNO, IDNO);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(out, "The Caption: the body\n");
}
} // namespace
