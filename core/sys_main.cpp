// Process entry: WinMain and the Win32 side of start-up.
#include "core/sys_main.h"

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <psapi.h>
#include <shlobj.h>

#include <stdio.h>
#include <string.h>

#include "core/com_error.h"
#include "core/com_main.h"
#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/com_string.h"
#include "core/cmd.h"
#include "core/dvar.h"
#include "core/sys_benchmark.h"
#include "core/sys_events.h"
#include "core/sys_info.h"
#include "core/sys_thread.h"
#include "core/universal/physicalmemory.h"
#include "client/client.h"
#include "ui/ui.h"

char sys_cmdline[SYS_CMDLINE_SIZE];
// Milliseconds per tick of the performance counter, 0 until WinMain has read the frequency. At
// 10,000,000 ticks a second it is 0.0001, so 25,000 ticks make 2.5 ms.
double msecPerRawTimerTick;

// The Games Explorer's access check: only the one method we call is used;
// the rest of the interface keeps its slots. The interface stays outside the
// anonymous namespace: there the compiler may assume no class implements it
// and turn the call into a pure-virtual trap.
const GUID CLSID_GameExplorerLocal = {0x9A5EA990, 0x3034, 0x4D6F, {0x91, 0x28, 0x01, 0xF3, 0xC6, 0x10, 0x22, 0xBC}};
const GUID IID_IGameExplorerLocal = {0xE7B2FB72, 0xD728, 0x49B3, {0xA5, 0xF2, 0x18, 0xEB, 0xF5, 0xF1, 0x34, 0x9E}};

// A COM call goes by slot position, so the order is the contract: VerifyAccess is the fourth slot
// after the three of IUnknown. Dropping or moving an unused method would send the call to another
// function.
struct IGameExplorerLocal : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE AddGame(BSTR, BSTR, int, GUID *) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveGame(GUID) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdateGame(GUID) = 0;
    virtual HRESULT STDMETHODCALLTYPE VerifyAccess(BSTR, BOOL *) = 0;
};

namespace
{
constexpr int LOCALIZATION_BUFFER_SIZE = 4096;
char sys_localizationBuffer[LOCALIZATION_BUFFER_SIZE];
// Both pointers lead into sys_localizationBuffer: this one to the first line, which names the
// language, the next to the key and text pairs after it. They are null when no file was read and
// after Sys_ClearLocalizationText.
const char *sys_localizationText;
const char *sys_localizationRest;

// Full path of the file that holds the running copy's process id. While it is empty, the instance
// check passes at once and the delete does nothing; WinMain leaves it so when the command line
// allows a duplicate.
char sys_processIdFile[MAX_PATH];
// Set when the user answers Yes at the improper-quit box.
bool sys_safeModeRequested;

HINSTANCE sys_instance;
HWND sys_splashWindow;

const char *const SPLASH_CLASS = "Vrn Splash Screen";
const char *const MAIN_WINDOW_CLASS = "Vrn-Ash";
const char *const WINDOW_TITLE = "Varnhold\xae";
const char *const APP_DATA_SUBFOLDER = "\\Norvane\\VrnAsh";

// The program's own file name without its folder.
const char *Sys_ExeFileName(char *buffer, int size)
{
    DWORD n = GetModuleFileNameA(nullptr, buffer, (DWORD)size);
    // A return value equal to the size means the path was cut. It is then treated like a failure
    // and gives an empty name, not a wrong one.
    if (n == 0 || n >= (DWORD)size)
        buffer[0] = 0;
    const char *slash = strrchr(buffer, '\\');
    const char *fwd = strrchr(buffer, '/');
    if (fwd && (!slash || fwd > slash))
        slash = fwd;
    return slash ? slash + 1 : buffer;
}

// Looks ReportFault up at run time, so the program also starts where the library or the function
// is absent. The report is skipped in unattended runs. Nothing is returned after Sys_Error: the
// filter counts on that call not coming back.
LONG WINAPI Sys_UnhandledExceptionFilter(EXCEPTION_POINTERS *info)
{
    // Hand the fault to Windows Error Reporting where the system offers it.
    typedef int(WINAPI * ReportFaultFn)(EXCEPTION_POINTERS *, DWORD);
    HMODULE faultrep = LoadLibraryA("faultrep.dll");
    if (faultrep)
    {
        ReportFaultFn reportFault = (ReportFaultFn)(void *)GetProcAddress(faultrep, "ReportFault");
        if (reportFault && !Sys_IsUnattended())
            reportFault(info, 0);
    }
    Sys_Error("Unhandled exception caught\n");
}

LRESULT CALLBACK Sys_SplashWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hWnd, msg, wParam, lParam);
}

// Centres in the desktop area that the task bar leaves free. In a work area of 1920 by 1040 at the
// origin, a 320 by 100 window lands at x 800, y 470.
void Sys_CenterWindowInWorkArea(HWND window, int width, int height)
{
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    int x = work.left + (work.right - work.left - width) / 2;
    int y = work.top + (work.bottom - work.top - height) / 2;
    SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER);
}
} // namespace

// Returns the language index from the first line of localization.txt, or 0 when the file is
// missing or empty or the name is unknown. The rest of the file is kept for Sys_LocalizeWinText,
// so this must run before a text is looked up.
int Sys_InitLanguage()
{
    sys_localizationText = nullptr;
    sys_localizationRest = nullptr;
    FILE *fp = fopen("localization.txt", "rt");
    if (!fp)
        return 0;
    // One byte stays free for the terminator, so a longer file is cut after 4095 characters.
    size_t len = fread(sys_localizationBuffer, 1, LOCALIZATION_BUFFER_SIZE - 1, fp);
    fclose(fp);
    sys_localizationBuffer[len] = 0;
    if (!len)
        return 0;
    sys_localizationText = sys_localizationBuffer;
    char *newline = strchr(sys_localizationBuffer, '\n');
    if (newline)
    {
        *newline = 0;
        sys_localizationRest = newline + 1;
    }
    // If a newline was found, the buffer now ends there as a string, so this search cannot reach
    // into the texts behind it.
    char *cr = strchr(sys_localizationBuffer, '\r');
    if (cr)
        *cr = 0;
    int language = 0;
    if (!Loc_LanguageIndexFromName(sys_localizationBuffer, &language))
        language = 0;
    return language;
}

// The texts are written on one line each, with a backslash and 'n' for a
// line break and a backslash and 't' for a tab, which a box shows as those
// characters. (The parser has already taken a backslash before a quote or
// a backslash as that character alone.) Any other backslash stays.
void Sys_TurnEscapesIntoCharacters(char *text)
{
    // Works in place: a pair of two characters becomes one, so the write position never passes the
    // read position. The four characters a, backslash, n, b end as three.
    char *out = text;
    for (const char *in = text; *in; ++in)
    {
        if (in[0] == '\\' && (in[1] == 'n' || in[1] == 't'))
        {
            // Steps onto the letter; the loop's own step then passes it.
            ++in;
            *out++ = in[0] == 'n' ? '\n' : '\t';
            continue;
        }
        *out++ = *in;
    }
    *out = 0;
}

// Walks the key and text pairs in file order and returns the first match, or the key itself when
// there is none, so the caller always has something to show. A found text lies in the buffer that
// va returned, which later va calls may reuse: copy it if it must last.
const char *Sys_LocalizeWinText(const char *key)
{
    const char *result = key;
    Com_BeginParseSession("localization");
    const char *data = sys_localizationRest;
    if (data)
    {
        for (;;)
        {
            const char *name = Com_Parse(&data);
            if (!name[0])
                break;
            // Compared before the next Com_Parse, so the result does not depend on the name token
            // surviving that call. The text is read even without a match, which keeps the loop on
            // pair boundaries.
            bool match = strcmp(name, key) == 0;
            const char *text = Com_Parse(&data);
            if (!text[0])
                break;
            if (match)
            {
                char *shown = va("%s", text);
                Sys_TurnEscapesIntoCharacters(shown);
                result = shown;
                break;
            }
        }
    }
    Com_EndParseSession();
    return result;
}

// From here on Sys_LocalizeWinText finds no pairs and returns its key unchanged.
void Sys_ClearLocalizationText()
{
    sys_localizationText = nullptr;
    sys_localizationRest = nullptr;
}

bool Sys_SafeModeRequested()
{
    return sys_safeModeRequested;
}

// Builds the path of the process id file from the program's own file name up to its first dot:
// game.exe gives __game. Copies under different file names therefore use different files and do
// not detect each other.
void Sys_GetAppDataFolder()
{
    char exePath[MAX_PATH];
    char baseName[MAX_PATH];
    I_strncpyz(baseName, Sys_ExeFileName(exePath, sizeof(exePath)), sizeof(baseName));
    if (char *dot = strchr(baseName, '.'))
        *dot = 0;

    char folder[MAX_PATH];
    Sys_GetShellFolder(CSIDL_LOCAL_APPDATA, folder);
    // The folder is kept within 255 characters; a longer one stops the program.
    I_strncat(folder, 256, APP_DATA_SUBFOLDER);
    // CreateFileA does not create missing folders, so the folder must exist before the id file is
    // written.
    SHCreateDirectoryExA(nullptr, folder, nullptr);
    I_strncat(folder, 256, "\\");
    Com_sprintf(sys_processIdFile, sizeof(sys_processIdFile), "%s__%s", folder, baseName);
}

// A live process id proves nothing by itself, because Windows reuses ids. The process counts as
// the same program only if one of its modules bears our file name, ignoring case. A process that
// cannot be opened or listed counts as a different one.
bool Sys_IsSameProgramRunning(unsigned processId)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
    if (!process)
        return false;
    char exePath[MAX_PATH];
    const char *ownName = Sys_ExeFileName(exePath, sizeof(exePath));
    bool same = false;
    HMODULE modules[1024];
    DWORD needed = 0;
    if (EnumProcessModules(process, modules, sizeof(modules), &needed))
    {
        // The needed size covers the process's whole module list, even what did not fit: for 1500
        // modules it gives 1500, while only 1024 entries were filled.
        int count = (int)(needed / sizeof(HMODULE));
        if (count > 1024)
            count = 1024;
        for (int i = 0; i < count && !same; ++i)
        {
            char name[MAX_PATH];
            if (GetModuleBaseNameA(process, modules[i], name, sizeof(name)) && I_stricmp(name, ownName) == 0)
                same = true;
        }
    }
    CloseHandle(process);
    return same;
}

// The id file is also the mark of an unfinished run: finding one at start means that its writer
// still runs or ended without deleting it. The first case stops this copy, the second asks the
// user. After that the file is rewritten with our own id.
SysInstanceCheck Sys_CheckSingleInstance()
{
    if (!sys_processIdFile[0])
        return SYS_INSTANCE_ALONE;

    HANDLE file = CreateFileA(sys_processIdFile, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file != INVALID_HANDLE_VALUE)
    {
        DWORD previousId = 0;
        DWORD read = 0;
        BOOL ok = ReadFile(file, &previousId, sizeof(previousId), &read, nullptr);
        CloseHandle(file);
        // A file too short to hold an id leads to no question; it is simply overwritten below.
        if (ok && read == sizeof(previousId))
        {
            // An old id equal to our own is a leftover whose number Windows has given to this
            // process, not a second copy.
            if (previousId != GetCurrentProcessId() && Sys_IsSameProgramRunning(previousId))
            {
                // Started from a console or a script, the copy says why it
                // stops at once instead of leaving nothing to read.
                char exePath[MAX_PATH];
                printf("%s is already running as process %lu: this copy stops. Begin the command line with "
                       "\"allowdupe\" to run another copy beside it.\n",
                       Sys_ExeFileName(exePath, sizeof(exePath)), (unsigned long)previousId);
                fflush(stdout);
                return SYS_INSTANCE_DUPLICATE;
            }
            // Cancel quits and leaves the old file, so the next start asks again. Yes goes on and
            // requests safe mode; No goes on without it.
            int answer = Sys_MessageBox(nullptr, Sys_LocalizeWinText("WIN_IMPROPER_QUIT_BODY"),
                                        Sys_LocalizeWinText("WIN_IMPROPER_QUIT_TITLE"),
                                        MB_YESNOCANCEL | MB_ICONWARNING, IDYES);
            if (answer == IDCANCEL)
                return SYS_INSTANCE_DECLINED;
            if (answer == IDYES)
                sys_safeModeRequested = true;
        }
    }

    // The hidden attribute has to be given again: CREATE_ALWAYS on an existing hidden file is
    // refused without it.
    file = CreateFileA(sys_processIdFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    DWORD ownId = GetCurrentProcessId();
    DWORD written = 0;
    // The written size is checked as well, since a full disk can let the file be created and still
    // not take its contents.
    bool ok = file != INVALID_HANDLE_VALUE && WriteFile(file, &ownId, sizeof(ownId), &written, nullptr) && written == sizeof(ownId);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!ok)
    {
        // Never left again, because the process ends a few steps further on.
        Sys_EnterCriticalSection(CRITSECT_FATAL_ERROR);
        Sys_MessageBox(nullptr, Sys_LocalizeWinText("WIN_DISK_FULL_BODY"), Sys_LocalizeWinText("WIN_DISK_FULL_TITLE"),
                       MB_OK | MB_ICONERROR, IDOK);
        ExitProcess((UINT)-1);
    }
    return SYS_INSTANCE_ALONE;
}

// If the file stays behind after an exit, the next start asks about an improper quit.
void Sys_DeleteProcessIdFile()
{
    if (sys_processIdFile[0])
        DeleteFileA(sys_processIdFile);
}

// Refuses only on a definite no: if COM, the Game Explorer or the path lookup fails, the answer
// stays true.
bool Sys_CheckParentalControls()
{
    bool allowed = true;
    HRESULT init = CoInitialize(nullptr);
    IGameExplorerLocal *explorer = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_GameExplorerLocal, nullptr, CLSCTX_INPROC_SERVER, IID_IGameExplorerLocal,
                                   (void **)&explorer)) &&
        explorer)
    {
        wchar_t path[MAX_PATH];
        if (GetModuleFileNameW(nullptr, path, MAX_PATH))
        {
            // VerifyAccess takes a BSTR, which carries its length in front of the characters, so
            // the plain array cannot be passed.
            BSTR bpath = SysAllocString(path);
            BOOL hasAccess = TRUE;
            if (SUCCEEDED(explorer->VerifyAccess(bpath, &hasAccess)))
                allowed = hasAccess != FALSE;
            SysFreeString(bpath);
        }
        explorer->Release();
    }
    // Only a CoInitialize that succeeded may be balanced by CoUninitialize.
    if (SUCCEEDED(init))
        CoUninitialize();
    return allowed;
}

// Accepts "allowdupe" in any case at the very start, followed by the end, a blank or a control
// character: "AllowDupe +x" passes, "allowdupes" does not. The cast keeps characters from 0x80 up
// from turning negative and passing as blanks.
bool Sys_CommandLineAllowsDuplicate(const char *cmdline)
{
    return I_strnicmp(cmdline, "allowdupe", 9) == 0 && (unsigned char)cmdline[9] <= ' ';
}

void *Sys_GetInstanceHandle()
{
    return sys_instance;
}

// Leaves the window hidden for WinMain to show. The splash is optional: each failed step just
// returns, and start-up goes on without it. Needs sys_instance.
void Sys_ShowSplash()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Sys_SplashWndProc;
    wc.hInstance = sys_instance;
    wc.hIcon = LoadIconA(sys_instance, MAKEINTRESOURCEA(1));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = SPLASH_CLASS;
    if (!RegisterClassA(&wc))
        return;
    HBITMAP bitmap = (HBITMAP)LoadImageA(nullptr, "vrn.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    if (!bitmap)
        return;
    sys_splashWindow = CreateWindowExA(WS_EX_APPWINDOW, SPLASH_CLASS, WINDOW_TITLE, WS_POPUP | WS_BORDER | WS_SYSMENU,
                                       0, 0, 320, 100, nullptr, nullptr, sys_instance, nullptr);
    if (!sys_splashWindow)
        return;
    // A provisional size, kept if the bitmap cannot be measured. Otherwise the window is resized
    // to the bitmap plus one border pixel on each side: 400 by 200 gives 402 by 202.
    Sys_CenterWindowInWorkArea(sys_splashWindow, 320, 100);
    HWND picture = CreateWindowExA(0, "Static", nullptr, WS_CHILD | WS_VISIBLE | SS_BITMAP, 0, 0, 0, 0, sys_splashWindow,
                                   nullptr, sys_instance, nullptr);
    if (picture)
    {
        SendMessageA(picture, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)bitmap);
        BITMAP info;
        if (GetObjectA(bitmap, sizeof(info), &info))
            Sys_CenterWindowInWorkArea(sys_splashWindow, info.bmWidth + 2, info.bmHeight + 2);
    }
}

void Sys_HideSplash()
{
    if (sys_splashWindow)
        ShowWindow(sys_splashWindow, SW_HIDE);
}

// Clearing the handle turns later calls of this and of Sys_HideSplash into no-ops. Windows
// destroys a window only from the thread that created it.
void Sys_DestroySplash()
{
    if (sys_splashWindow)
    {
        ShowWindow(sys_splashWindow, SW_HIDE);
        DestroyWindow(sys_splashWindow);
        sys_splashWindow = nullptr;
    }
}

void Sys_RegisterWindowClass()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = MainWndProc;
    wc.hInstance = sys_instance;
    wc.hIcon = LoadIconA(sys_instance, MAKEINTRESOURCEA(1));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    wc.lpszClassName = MAIN_WINDOW_CLASS;
    if (!RegisterClassA(&wc))
        Com_Error(ERR_FATAL, "EXE_ERR_COULDNT_REGISTER_WINDOW");
}

void Sys_PrintWorkingDirectory()
{
    char cwd[MAX_PATH];
    if (!GetCurrentDirectoryA(sizeof(cwd), cwd))
        cwd[0] = 0;
    Com_Printf(CON_CHANNEL_SYSTEM, "Working directory: %s\n", cwd);
}

// The refusals come first, before the engine sets anything up. Critical sections, the main
// thread's slot and memory follow, then the language, whose texts the instance check shows. Only
// the early exits return.
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int)
{
    if (GetSystemMetrics(SM_REMOTESESSION))
    {
        Sys_MessageBox(nullptr, "The game can not be run over a remote desktop connection.", "Vrn", MB_OK | MB_ICONINFORMATION, IDOK);
        return 0;
    }
    CL_SetMatureContentDefault(true);
    if (!Sys_CheckParentalControls())
    {
        Sys_MessageBox(nullptr, "The game is not allowed to run due to user control restrictions.", "Vrn", MB_OK | MB_ICONINFORMATION, IDOK);
        return 0;
    }
    SetUnhandledExceptionFilter(Sys_UnhandledExceptionFilter);

    char benchmarkName[BENCHMARK_NAME_SIZE];
    benchmarkName[0] = 0;
    OpenAutomate_SetReturnPoint();
    OpenAutomate_ProcessCommandLine(lpCmdLine, benchmarkName, sizeof(benchmarkName));
    bool runBenchmark = benchmarkName[0] != 0;

    Sys_InitCriticalSections();
    Sys_InitMainThread();
    PMem_Init();
    Sys_InitLanguage();

    if (!Sys_CommandLineAllowsDuplicate(lpCmdLine))
    {
        Sys_GetAppDataFolder();
        const SysInstanceCheck instance = Sys_CheckSingleInstance();
        if (instance != SYS_INSTANCE_ALONE)
        {
            Sys_ClearLocalizationText();
            // A user who declined ended the start on purpose, so that exit counts as success.
            return instance == SYS_INSTANCE_DUPLICATE ? SYS_EXIT_ANOTHER_COPY_RUNS : 0;
        }
    }

    Com_InitParse();
    Dvar_Init();

    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    msecPerRawTimerTick = 1000.0 / (double)frequency.QuadPart;

    Sys_GatherSystemInfo();

    // Set before the splash and the window class, which both read it.
    sys_instance = hInstance;
    I_strncpyz(sys_cmdline, lpCmdLine, sizeof(sys_cmdline));
    if (runBenchmark)
    {
        // The added text ends in "+devmap " with its blank, so the benchmark name appended next
        // becomes that command's argument.
        I_strncat(sys_cmdline, sizeof(sys_cmdline),
                  " +set r_open_automate 1 +set com_introPlayed 1 +set ui_autoContinue 1 +devmap ");
        I_strncat(sys_cmdline, sizeof(sys_cmdline), benchmarkName);
    }

    Sys_ShowSplash();
    if (sys_splashWindow)
    {
        ShowWindow(sys_splashWindow, SW_SHOW);
        UpdateWindow(sys_splashWindow);
    }
    Sys_RegisterWindowClass();
    // Critical device errors, such as an empty drive, now come back to the failing call instead of
    // opening a system box.
    SetErrorMode(SEM_FAILCRITICALERRORS);
    Sys_Milliseconds();
    Com_InitPhysicsLibraryMemory();
    Com_InitGuarded();

    if (!Dvar_GetInt("dedicated"))
        Cbuf_AddText(0, "readStats\n");
    Sys_PrintWorkingDirectory();
    Sys_FocusMainWindow();

    for (;;)
    {
        // A minimized game gives up at least about 5 ms per frame instead of keeping a processor
        // busy.
        if (Sys_IsMainWindowMinimized())
            Sleep(5);
        Com_Frame();
    }
}
