// The error mechanism: recording an error and unwinding to the thread's
// restart point, the main thread's clean-up after it, the fatal exit, the
// orderly quit, the error texts the menus show and the Win-level error boxes.
#include "core/com_error_local.h"

#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/cmd.h"
#include "core/com_main.h"
#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/com_string.h"
#include "core/dvar.h"
#include "core/files.h"
#include "core/sys_benchmark.h"
#include "core/sys_console.h"
#include "core/sys_events.h"
#include "core/sys_input.h"
#include "core/sys_jobs.h"
#include "core/sys_main.h"
#include "core/sys_thread.h"
#include "core/universal/com_memory.h"
#include "client/client.h"
#include "clientgame/clientgame.h"
#include "collision/collision.h"
#include "game/game.h"
#include "gameshared/gameshared.h"
#include "party/party.h"
#include "renderer/renderer.h"
#include "script/script.h"
#include "server/server.h"
#include "ui/ui.h"

int com_errorEntered;

namespace
{
constexpr int MAXPRINTMSG = 4096;
constexpr int RESTART_CMDLINE_SIZE = 1024;
constexpr int ERROR_BURST_WINDOW_MS = 100;
constexpr int ERROR_BURST_LIMIT = 3;

char com_errorMessage[MAXPRINTMSG];
int errorcode;
bool com_fixedConsolePosition;  // the console-line mark
int lastErrorTime;
bool haveLastErrorTime;
int errorCount;
bool com_quitOnError;
// What Sys_Quit hands back to the system: 1 once an unattended run ends on a
// drop.
UINT sys_quitExitCode;
char sys_restartCmdLine[RESTART_CMDLINE_SIZE];
ComUIStartedQuery com_uiStartedQuery;

// Error texts that are notices rather than failures; the list ends at an
// empty entry.
const char *const com_noticeKeys[] = {
    "EXE_SERVER_DISCONNECTED",
    "EXE_DISCONNECTED",
    "EXE_SERVERISFULL",
    "XBOXLIVE_SIGNEDOUTOFLIVE",
    "XBOXLIVE_CANTJOINSESSION",
    "XBOXLIVE_MPNOTALLOWED",
    "XBOXLIVE_MUSTLOGIN",
    "MENU_RESETCUSTOMCLASSES",
    "",
};

bool Com_IsUIStarted()
{
    return com_uiStartedQuery ? com_uiStartedQuery() : CL_IsUIStarted();
}

// Starts a new line in the in-game console so that the error text that
// follows stands on its own line.
void Com_EndConsoleLine()
{
    // The console keeps no partial line of its own yet.
}

void Com_MarkConsoleLine()
{
    if (!com_fixedConsolePosition)
    {
        com_fixedConsolePosition = true;
        Com_EndConsoleLine();
    }
}

// Hides every visible window of the calling thread that is the game's (by
// title) or untitled, and drops its topmost state, so the desktop is usable
// behind the error box.
BOOL CALLBACK Sys_RestoreWindowProc(HWND window, LPARAM)
{
    char title[256];
    int len = GetWindowTextA(window, title, sizeof(title));
    if (len < 0)
        len = 0;
    title[len] = 0;
    if (title[0] && strcmp(title, "Varnhold\xAE") != 0)
        return TRUE;
    if (!IsWindowVisible(window))
        return TRUE;
    LONG style = GetWindowLongA(window, GWL_STYLE);
    SetWindowLongA(window, GWL_STYLE, style & ~WS_VISIBLE);
    LONG exStyle = GetWindowLongA(window, GWL_EXSTYLE);
    SetWindowLongA(window, GWL_EXSTYLE, exStyle & ~WS_EX_TOPMOST);
    return TRUE;
}

void Com_PartyAfterError(int code)
{
    static const char sleepText[] = "Com_ErrorCleanup was called, calling Party_Sleep\n";
    if (Dvar_GetBool("systemlinkparty"))
    {
        if (Party_IsActive(PARTY_INSTANCE_PARTY) && Party_IsInGame(PARTY_INSTANCE_PARTY))
        {
            Com_Printf(CON_CHANNEL_SYSTEM, "%s", sleepText);
            Party_Sleep(PARTY_INSTANCE_PARTY);
            if (code == ERR_DROP)
                Party_StopParty(PARTY_INSTANCE_PARTY);
        }
    }
    else if (!Dvar_GetBool("onlinegame"))
    {
        Live_DeleteSession();
    }
    else if (Live_GetSignedInController() == -1)
    {
        Party_StopParty(PARTY_INSTANCE_PARTY);
        Party_StopParty(PARTY_INSTANCE_LOBBY);
    }
    else
    {
        for (int instance = PARTY_INSTANCE_PARTY; instance <= PARTY_INSTANCE_LOBBY; ++instance)
        {
            if (Party_IsActive(instance))
            {
                Com_Printf(CON_CHANNEL_SYSTEM, "%s", sleepText);
                Party_Sleep(instance);
            }
        }
        if (code == ERR_DROP || Party_KeepPartyOnError())
        {
            if (Party_IsHost(PARTY_INSTANCE_PARTY) || !Party_IsInGame(PARTY_INSTANCE_PARTY))
                Party_StopParty(PARTY_INSTANCE_PARTY);
            else
                PartyClient_OnGameHostLost(PARTY_INSTANCE_PARTY);
        }
    }
}

void Com_Error_f()
{
    if (Cmd_Argc() > 1)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Testing drop error");
    else
        Com_Error(ERR_FATAL, "Testing fatal error");
}

void Com_Crash_f()
{
    // A real access fault, so the unhandled-exception filter reports it.
    volatile int *volatile address = nullptr;
    *address = 0x12345678;
}

void Com_Freeze_f()
{
    if (Cmd_Argc() != 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "freeze <seconds>\n");
        return;
    }
    float seconds = (float)atof(Cmd_Argv(1));
    int start = Sys_Milliseconds();
    while ((float)(Sys_Milliseconds() - start) < seconds * 1000.0f)
    {
        // Busy on purpose: the point is a frame that does not come back.
    }
}

void Com_Assert_f() {}

ConsoleCommand Com_Error_f_VAR;
ConsoleCommand Com_Crash_f_VAR;
ConsoleCommand Com_Freeze_f_VAR;
ConsoleCommand Com_Assert_f_VAR;
} // namespace

// ---------------------------------------------------------------------------
// Recording an error

namespace
{
// Records an error. True when the caller goes on (only when it may): the
// error was shown, or it is a drop during the unattended cube-map
// generation. Otherwise the recorded code is left for the unwind.
bool Com_RecordError(int code, bool mayReturn, const char *fmt, va_list ap)
{
    // The unattended cube-map generation goes on through drop errors.
    if (mayReturn && code == ERR_DROP && R_IsReflectionProbeGenerateExit())
        return true;

    Sys_EnterCriticalSection(CRITSECT_COM_ERROR);
    if (com_errorEntered)
        Sys_Error("%s", com_errorMessage);
    com_errorEntered = 1;

    // Format apart: the arguments may point into the error buffer itself.
    char text[MAXPRINTMSG];
    int len = vsnprintf(text, sizeof(text), fmt, ap);
    if (len < 0)
        text[0] = 0;
    text[sizeof(text) - 1] = 0;
    I_strncpyz(com_errorMessage, text, sizeof(com_errorMessage));

    if (code == ERR_POPUP || code == ERR_POPUP_ALT)
    {
        Com_MarkConsoleLine();
        if (mayReturn && Com_IsUIStarted())
        {
            Com_SetLocalizedErrorMessage(com_errorMessage);
            if (Sys_IsMainThread())
                UI_SetActiveMenu(0, 1);
            if (Com_IsUIStarted())
            {
                com_errorEntered = 0;
                Sys_LeaveCriticalSection(CRITSECT_COM_ERROR);
                return true;
            }
        }
        code = ERR_DROP;
    }
    else if (code == ERR_SCRIPT_COMPILE)
    {
        com_fixedConsolePosition = true;
        Com_EndConsoleLine();
        code = ERR_DROP;
    }
    else if (code == ERR_LOAD)
    {
        com_fixedConsolePosition = true;
        Com_EndConsoleLine();
        if (mayReturn && Com_IsUIStarted() && Sys_IsMainThread())
        {
            Com_SetLocalizedErrorMessage(com_errorMessage);
            UI_SetActiveMenu(0, 5);
            com_errorEntered = 0;
            Sys_LeaveCriticalSection(CRITSECT_COM_ERROR);
            return true;
        }
    }
    else
    {
        com_fixedConsolePosition = false;
    }

    errorcode = code;
    Sys_LeaveCriticalSection(CRITSECT_COM_ERROR);
    return false;
}

// Unwinds the calling thread to its restart point in force, disarming it.
[[noreturn]] void Com_UnwindToRestartPoint()
{
    R_ReleaseDeviceLock();
    ThreadContext *context = Sys_GetThreadContext();
    ComRestartPoint *point = context ? context->restartPoint : nullptr;
    // Nowhere to unwind to: before any restart point, after the frame that
    // set one returned, or on a thread the engine did not start.
    if (!point)
        Sys_Error("%s", com_errorMessage);
    context->restartPoint = point->previous;
    point->context = nullptr;
    point->previous = nullptr;
    longjmp(point->buffer, -1);
}
} // namespace

void Com_Error(int code, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    Com_RecordError(code, false, fmt, ap);
    va_end(ap);
    Com_UnwindToRestartPoint();
}

void Com_ErrorMayReturn(int code, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    bool goOn = Com_RecordError(code, true, fmt, ap);
    va_end(ap);
    if (!goOn)
        Com_UnwindToRestartPoint();
}

jmp_buf *Com_ArmRestartPoint(ComRestartPoint *point)
{
    ThreadContext *context = Sys_GetThreadContext();
    if (context && !point->context)
    {
        point->previous = context->restartPoint;
        point->context = context;
        context->restartPoint = point;
    }
    return &point->buffer;
}

void Com_DisarmRestartPoint(ComRestartPoint *point)
{
    ThreadContext *context = point->context;
    if (!context)
        return;
    // Back to what was in force when this point was armed; that also drops
    // points of frames that a jump outside the error mechanism skipped.
    context->restartPoint = point->previous;
    point->context = nullptr;
    point->previous = nullptr;
}

ComRestartPoint::~ComRestartPoint()
{
    Com_DisarmRestartPoint(this);
}

int Com_GetLastErrorCode()
{
    return errorcode;
}

const char *Com_GetErrorMessage()
{
    return com_errorMessage;
}

void Com_ClearConsoleLineMark()
{
    com_fixedConsolePosition = false;
}

void Com_SetUIStartedQuery(ComUIStartedQuery query)
{
    com_uiStartedQuery = query;
}

// ---------------------------------------------------------------------------
// Error texts for the menus

void Com_SetErrorMessage(const char *message, const char *titleKey)
{
    const Dvar *messageDvar = Dvar_FindVar("com_errorMessage");
    if (!messageDvar)
        messageDvar = Dvar_RegisterString("com_errorMessage", "", DVAR_READ_ONLY, "Most recent error message");
    const Dvar *titleDvar = Dvar_FindVar("com_errorTitle");
    if (!titleDvar)
        titleDvar = Dvar_RegisterString("com_errorTitle", "", DVAR_READ_ONLY, "Title of the most recent error message");

    const char *title = "";
    if (titleKey)
    {
        const char *translated = Loc_TranslateCompositeString(titleKey, "error title", 0);
        title = translated && translated[0] ? translated : titleKey;
    }
    Dvar_SetString(titleDvar, title);
    Dvar_SetString(messageDvar, message);
    if (message != com_errorMessage)
        I_strncpyz(com_errorMessage, message, sizeof(com_errorMessage));
}

void Com_SetLocalizedErrorMessage(const char *text)
{
    const char *title = (errorcode == ERR_SERVER_LOST || Com_IsNoticeMessage(text)) ? "MENU_NOTICE" : "MENU_ERROR";
    const char *translated = Loc_TranslateCompositeString(text, "error message", 0);
    Com_SetErrorMessage(translated && translated[0] ? translated : text, title);
}

bool Com_IsNoticeMessage(const char *text)
{
    for (int i = 0; com_noticeKeys[i][0]; ++i)
    {
        if (!I_stricmp(text, com_noticeKeys[i]))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Clean-up after an error on the main thread

void Com_ErrorCleanup()
{
    scratchPos = 0;

    R_EndAllRemoteScreenUpdates();
    R_WaitForBackEnd();
    Jobs_WaitUntil(Jobs_AreAllJobsDone);
    R_ComErrorCleanup();

    Cmd_ResetArgStacks();
    // The error may have left the script interpreter from inside; the level's
    // shutdown below may raise script errors of its own.
    Scr_ForgetUnwoundActivations(SCRIPTINSTANCE_SERVER);
    Scr_ForgetUnwoundActivations(SCRIPTINSTANCE_CLIENT);

    bool fastFiles = Dvar_GetBool("useFastFile");
    if (fastFiles)
        Sys_SyncDatabase();

    Hunk_ClearTempMemory();
    Hunk_ClearTempMemoryHigh();

    CG_ClearLevelMarks();
    if (!fastFiles)
        CG_ClearLoadedMediaTable();

    if (const Dvar *paused = Dvar_FindVar("cl_paused"))
        Dvar_SetInt(paused, 0, DVAR_SOURCE_INTERNAL);
    Dvar_SetBoolByName("long_blocking_call", false);
    Dvar_SetBoolByName("sv_network_warning", false);
    Dvar_SetBoolByName("cl_network_warning", false);

    // The level's server is gone: its archive list no longer restricts what
    // the menus and the next level read.
    FS_ClearPureList();
    Loc_InitLanguages();

    char message[MAXPRINTMSG];
    I_strncpyz(message, com_errorMessage, sizeof(message));

    int code = errorcode;
    if (code != ERR_DISCONNECT)
    {
        if (Com_IsUIStarted() && code != ERR_DROP)
            Com_ActivateSituationMenu(0);
        Com_SetLocalizedErrorMessage(com_errorMessage);
    }
    else if (com_errorMessage[0])
    {
        const char *translated = Loc_TranslateCompositeString(com_errorMessage, "error message", 0);
        if (translated && translated[0] && translated != com_errorMessage)
            I_strncpyz(com_errorMessage, translated, sizeof(com_errorMessage));
    }

    CM_FreeLoadedMapFile();
    Com_ResetParseSessions();

    if (CL_IsRendererStarted())
    {
        CL_ExpireDebugStrings();
        CL_ExpireDebugLines();
    }
    CL_CopyServerDebugPools();

    if (code == ERR_DROP)
        Cbuf_Init();

    // Errors that keep coming back within a moment of each other are a loop
    // that the menus will not break.
    // A clock that went back (a replaced time source) makes no burst.
    int now = Sys_Milliseconds();
    int sinceLast = now - lastErrorTime;
    if (haveLastErrorTime && sinceLast >= 0 && sinceLast < ERROR_BURST_WINDOW_MS)
    {
        if (++errorCount > ERROR_BURST_LIMIT)
            code = ERR_FATAL;
    }
    else
    {
        errorCount = 0;
    }
    lastErrorTime = now;
    haveLastErrorTime = true;

    if (code != ERR_DROP && code != ERR_SERVER_LOST && code != ERR_DISCONNECT)
        Sys_Error("%s", com_errorMessage);

    CL_ClearScreenUpdateBusy();

    if (code == ERR_SERVER_LOST)
    {
        Com_Shutdown("EXE_DISCONNECTEDFROMOWNLISTENSERVER");
    }
    else
    {
        if (code == ERR_DROP)
        {
            Com_PrintError(CON_CHANNEL_SYSTEM, "********************\nERROR: %s\n********************\n",
                           com_errorMessage);
            if (Com_IsUIStarted() && !com_fixedConsolePosition)
                Com_EndConsoleLine();
        }
        else
        {
            Com_Printf(CON_CHANNEL_SYSTEM, "********************\nDisconnecting: %s\n********************\n",
                       com_errorMessage);
        }

        Com_Shutdown(message);

        if (code == ERR_DROP)
        {
            Com_ShouldQuitOnError();
            if (com_quitOnError)
                Com_Quit_f();
        }
        Com_PartyAfterError(code);
    }

    SaveGame_ForgetPending();
    BG_CurrentState = nullptr;
    com_fixedConsolePosition = false;
    com_errorEntered = 0;
}

void Com_Shutdown(const char *reason)
{
    CL_Disconnect(0);
    R_WaitForBackEnd();
    R_WaitForBackEnd();
    Jobs_WaitUntil(Jobs_AreAllJobsDone);
    if (CL_IsCGameRunning())
    {
        CL_ShutdownCGame();
        CL_ShutdownUI();
    }
    if (CL_IsRendererStarted())
    {
        CL_ShutdownRenderer();
        if (OpenAutomate_EndActiveRun())
            Com_Quit_f();
        R_Shutdown(false);
        CL_ClearMediaMarks();
    }
    SV_Shutdown(reason);
    Com_ResetLevel();
}

// ---------------------------------------------------------------------------
// Quitting

void Com_Quit_f()
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "quitting...\n");
    R_EndAllRemoteScreenUpdates();
    R_WaitForBackEnd();
    Jobs_WaitUntil(Jobs_AreAllJobsDone);
    // A zone still loading may fail, and the Database thread records that
    // error under the section below: let it finish first, or it would wait
    // for the section while the shutdown waits for it. Its error stays
    // pending; the program is quitting.
    Sys_SyncDatabase();

    // Quit runs once: the section is never left.
    Sys_EnterCriticalSection(CRITSECT_COM_ERROR);
    G_ReleaseLevelString();

    if (!com_errorEntered)
    {
        Hunk_ClearTempMemory();
        Sys_HideSplash();
        Sys_DestroySplash();
        CL_Shutdown(0);
        SV_Shutdown("EXE_SERVERQUIT");
        R_WaitForBackEnd();
        CL_ShutdownRenderer();
        OpenAutomate_EndActiveRun(); // this quit goes on either way
        if (Dvar_GetBool("useFastFile"))
            CM_ClearCollisionMapRecord();
        R_Shutdown(true);
        CL_ClearMediaMarks();
        Com_ClearCodeWarnings();
        R_Shutdown(true);
        Scr_ReleaseStringsOfUser(SCRIPTINSTANCE_SERVER, SCR_STRING_USER_CONST);
        Com_ShutdownLevelMemory();
        Com_CloseLogFile();
        FS_Shutdown();
    }

    Sys_Quit();
}

void Sys_Quit()
{
    Sys_EnterCriticalSection(CRITSECT_COM_ERROR);
    timeEndPeriod(1);
    Sys_StartQueuedProcess();
    IN_ShowSystemCursor(true);
    Key_FreeAllBindings();
    Sys_DestroyConsole();
    Sys_DeleteProcessIdFile();
    Sys_ClearLocalizationText();
    Com_ShouldQuitOnError();
    Dvar_Shutdown();
    Cmd_Shutdown();
    Scr_ClearStringTableOpenMarks();
    Con_ClearChannels();
    OpenAutomate_ResumeCommandLoop();
    fflush(nullptr);
    ExitProcess(sys_quitExitCode);
}

void Com_QuitUnattendedAfterDrop()
{
    if (errorcode != ERR_DROP || !Sys_IsUnattended())
        return;
    // Nobody is there to start another level, and the drop emptied the
    // command buffer with any quit queued in it: the run would idle for good.
    // Its message is printed already; the process ends, failed.
    Com_Printf(CON_CHANNEL_DONT_FILTER, "unattended run: the level was dropped, quitting\n");
    sys_quitExitCode = 1;
    Com_Quit_f();
}

void Com_ShouldQuitOnError()
{
    if (!Dvar_IsInitialized())
        return;
    // A missing dvar reads as 0; a string set before registration counts by
    // its number.
    com_quitOnError = Dvar_GetBool("QuitOnError") || Dvar_GetInt("r_vc_compile") == 2;
}

bool Com_GetQuitOnErrorFlag()
{
    return com_quitOnError;
}

// The programs of the product lie beside this one: the restart path is built
// from the program's own folder, which the current folder need not be.
void Sys_QueueProcessAndQuit(const char *programFile)
{
    char folder[MAX_PATH];
    DWORD len = GetModuleFileNameA(nullptr, folder, sizeof(folder));
    if (len == 0 || len >= sizeof(folder))
        folder[0] = 0;
    char *slash = strrchr(folder, '\\');
    if (char *fwd = strrchr(folder, '/'))
    {
        if (!slash || fwd > slash)
            slash = fwd;
    }
    if (slash)
        *slash = 0;
    Com_sprintf(sys_restartCmdLine, sizeof(sys_restartCmdLine), "\"%s\\%s\"", folder, programFile);
    Cbuf_AddText(0, "quit\n");
}

void Sys_StartQueuedProcess()
{
    if (!sys_restartCmdLine[0])
        return;

    // One attempt only: a failure must not come back at the next quit.
    char commandLine[RESTART_CMDLINE_SIZE];
    I_strncpyz(commandLine, sys_restartCmdLine, sizeof(commandLine));
    sys_restartCmdLine[0] = 0;

    STARTUPINFOA startup;
    memset(&startup, 0, sizeof(startup));
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process;
    memset(&process, 0, sizeof(process));
    if (CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return;
    }

    DWORD error = GetLastError();
    char systemMessage[512];
    if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, systemMessage,
                        sizeof(systemMessage), nullptr))
        systemMessage[0] = 0;
    // This runs while the process quits, with the subsystems already shut
    // down: report the failure and let the quit finish.
    Com_PrintError(CON_CHANNEL_SYSTEM, "Couldn't start process %s\n%s\n%08x\n", commandLine, systemMessage,
                   (unsigned)error);
}

// ---------------------------------------------------------------------------
// The fatal exit

void Sys_RestoreDesktop()
{
    ChangeDisplaySettingsA(nullptr, 0);
    EnumThreadWindows(GetCurrentThreadId(), Sys_RestoreWindowProc, 0);

    WORD ramp[3][256];
    for (int i = 0; i < 256; ++i)
    {
        ramp[0][i] = (WORD)(i * 257);
        ramp[1][i] = (WORD)(i * 257);
        ramp[2][i] = (WORD)(i * 257);
    }
    HDC desktop = GetDC(nullptr);
    if (desktop)
    {
        SetDeviceGammaRamp(desktop, ramp);
        ReleaseDC(nullptr, desktop);
    }
}

namespace
{
void Sys_WriteStdout(const char *text)
{
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD written = 0;
    if (out && out != INVALID_HANDLE_VALUE)
        WriteFile(out, text, (DWORD)strlen(text), &written, nullptr);
}

// The fatal exit of a thread other than the main thread. The main thread is
// suspended wherever it is: it may hold the C runtime's stream locks, and it
// owns the console window, whose messages nobody would handle any more. So
// the text goes straight to standard output (and to a message box of this
// thread's own when somebody is there to read it), and the process ends
// without the runtime's exit handlers, which could wait on those locks.
[[noreturn]] void Sys_ErrorOffMainThread(const char *text)
{
    Sys_WriteStdout("\n\n");
    Sys_WriteStdout(text);
    Sys_WriteStdout("\n");
    if (!Sys_IsUnattended())
        MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
    TerminateProcess(GetCurrentProcess(), 1);
    ExitProcess(1);
}
} // namespace

void Sys_Error(const char *fmt, ...)
{
    char text[MAXPRINTMSG];
    va_list ap;
    va_start(ap, fmt);
    int len = vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    if (len < 0)
        text[0] = 0;
    text[sizeof(text) - 1] = 0;

    Sys_EnterCriticalSection(CRITSECT_COM_ERROR);
    com_errorEntered = 1;
    Sys_SuspendOtherThreads();
    if (!Sys_IsMainThread())
        Sys_ErrorOffMainThread(text);

    Sys_RestoreDesktop();
    Sys_ShowConsole();
    Conbuf_AppendText("\n\n");
    Conbuf_AppendText(text);
    Conbuf_AppendText("\n");
    Sys_ConsoleErrorBox(text);

    // The console window stays up until it is closed; an automated run has
    // nobody to close it.
    if (!Sys_IsUnattended() && Sys_GetConsoleWindow())
    {
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    // A fatal error is a failure: the exit code says so.
    fflush(nullptr);
    ExitProcess(1);
}

// ---------------------------------------------------------------------------
// Win-level error boxes

void Sys_DirectXErrorBox()
{
    Sys_EnterCriticalSection(CRITSECT_FATAL_ERROR);
    const char *body = Sys_LocalizeWinText("WIN_DIRECTX_INIT_BODY");
    const char *title = Sys_LocalizeWinText("WIN_DIRECTX_INIT_TITLE");
    Sys_MessageBox(nullptr, body, title, MB_OK | MB_ICONERROR, IDOK);
    if (!Sys_IsUnattended())
        ShellExecuteA(nullptr, "open", "Docs\\TechHelp\\Tech Help\\Information\\DirectX.htm", nullptr, nullptr,
                      SW_SHOWMAXIMIZED);
    fflush(nullptr);
    ExitProcess((UINT)-1);
}

void Sys_OutOfMemErrorInternal(const char *file, int line)
{
    Sys_EnterCriticalSection(CRITSECT_FATAL_ERROR);
    Com_Printf(CON_CHANNEL_SYSTEM, "Out of memory: filename '%s', line %d\n", file, line);
    const char *body = Sys_LocalizeWinText("WIN_OUT_OF_MEM_BODY");
    const char *title = Sys_LocalizeWinText("WIN_OUT_OF_MEM_TITLE");
    Sys_MessageBox(nullptr, body, title, MB_OK | MB_ICONERROR, IDOK);
    fflush(nullptr);
    ExitProcess((UINT)-1);
}

bool Sys_IsUnattended()
{
    return getenv("VARNHOLD_UNATTENDED") != nullptr;
}

int Sys_MessageBox(void *owner, const char *text, const char *caption, unsigned type, int unattendedAnswer)
{
    if (Sys_IsUnattended())
    {
        printf("%s: %s\n", caption ? caption : "", text ? text : "");
        fflush(stdout);
        return unattendedAnswer;
    }
    return MessageBoxA((HWND)owner, text, caption, type);
}

// ---------------------------------------------------------------------------
// Developer commands

void Com_AddDeveloperErrorCommands()
{
    Cmd_AddCommand("error", Com_Error_f, &Com_Error_f_VAR);
    Cmd_AddCommand("crash", Com_Crash_f, &Com_Crash_f_VAR);
    Cmd_AddCommand("freeze", Com_Freeze_f, &Com_Freeze_f_VAR);
    Cmd_AddCommand("assert", Com_Assert_f, &Com_Assert_f_VAR);
}
