// The main window: its window procedure, which turns Windows messages into
// system events, the activation rules and the mapping of key messages to
// engine key codes.
#include "core/sys_events.h"

#include <windows.h>

#include <type_traits>

#include "core/cmd.h"
#include "core/com_error.h"
#include "core/dvar.h"
#include "core/sys_input.h"
#include "core/universal/com_memory.h"
#include "client/client.h"

// Turns the main window's messages into queued input events and keeps sys_windowState, which these
// functions share, in step with the window. MainWndProc dispatches by message: key messages go
// through IN_MapKey, which tries the scan code, then a key table, then the character of the
// keyboard layout, and the result is queued with sysMsgTime, a time that is read here but not set.
// WM_ACTIVATE leads to VID_AppActivate, which decides whether the game holds the mouse, and a
// later WM_MOVE relies on the activeApp flag it leaves. Video restarts and the quit on close are
// requested as command text.
static_assert(std::is_same<decltype(&MainWndProc), WNDPROC>::value, "MainWndProc is a window procedure");

namespace
{
// The connection state of local client 0 during which Alt+Enter is ignored.
constexpr int CONNECTION_STATE_NO_VIDEO_RESTART = 8;

// Key messages: bits of lParam.
constexpr int KEY_SCAN_CODE_SHIFT = 16;
// Windows sets this bit for keys such as the right-hand Ctrl and Alt, the separate cursor block
// and the keypad's Enter.
constexpr LPARAM KEY_EXTENDED_BIT = 1 << 24;
constexpr int SCAN_CODE_CONSOLE_KEY = 0x29;   // the key left of 1, whatever it prints

// IN_MapKey checks against this before it indexes the table, and each virtual key listed below
// must stay under it; the highest is VK_NUMLOCK, 144.
constexpr int KEY_TABLE_SIZE = 146;           // virtual keys 0 to 145

// Zero before that and when the registration fails. MainWndProc tests for zero first, because
// message 0 is WM_NULL and would otherwise pass for a wheel turn.
UINT sys_mouseWheelMessage;    // "MSWHEEL_ROLLMSG", registered when the window is created

// Latin-1 letters that get key codes of their own, in code order from 128.
const unsigned char ACCENTED_LETTERS[] = {
    0xB5, 0xBF, 0xDF, 0xE0, 0xE1, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8,
    0xE9, 0xEC, 0xF1, 0xF2, 0xF3, 0xF6, 0xF8, 0xF9, 0xFA, 0xFC,
};
// A letter's place in the array decides its key code, so inserting or reordering letters shifts
// the codes of those behind it.
static_assert(sizeof(ACCENTED_LETTERS) == 20, "codes 128 to 147");

struct KeyTableEntry
{
    unsigned char virtualKey;
    // The code when the message lacks the extended flag.
    unsigned char plain;
    // The code with the extended flag; 0 sends IN_MapKey on to the layout's character.
    unsigned char extended;
};

// Keys whose code does not come from the layout's character. The keypad
// shares its virtual keys with the cursor block; the extended flag tells the
// cursor block apart.
const KeyTableEntry KEY_TABLE_ENTRIES[] = {
    {VK_BACK, K_BACKSPACE, K_BACKSPACE},
    {VK_TAB, K_TAB, K_TAB},
    {VK_CLEAR, K_KP_5, 0},
    {VK_RETURN, K_ENTER, K_KP_ENTER},
    {VK_SHIFT, K_SHIFT, K_SHIFT},
    {VK_CONTROL, K_CTRL, K_CTRL},
    {VK_MENU, K_ALT, K_ALT},
    {VK_PAUSE, K_PAUSE, K_PAUSE},
    {VK_CAPITAL, K_CAPSLOCK, K_CAPSLOCK},
    {VK_ESCAPE, K_ESCAPE, K_ESCAPE},
    {VK_SPACE, K_SPACE, K_SPACE},
    {VK_PRIOR, K_KP_PGUP, K_PGUP},
    {VK_NEXT, K_KP_PGDN, K_PGDN},
    {VK_END, K_KP_END, K_END},
    {VK_HOME, K_KP_HOME, K_HOME},
    {VK_LEFT, K_KP_LEFTARROW, K_LEFTARROW},
    {VK_UP, K_KP_UPARROW, K_UPARROW},
    {VK_RIGHT, K_KP_RIGHTARROW, K_RIGHTARROW},
    {VK_DOWN, K_KP_DOWNARROW, K_DOWNARROW},
    {VK_INSERT, K_KP_INS, K_INS},
    {VK_DELETE, K_KP_DEL, K_DEL},
    {VK_NUMPAD0, K_KP_INS, 0},
    {VK_NUMPAD1, K_KP_END, 0},
    {VK_NUMPAD2, K_KP_DOWNARROW, 0},
    {VK_NUMPAD3, K_KP_PGDN, 0},
    {VK_NUMPAD4, K_KP_LEFTARROW, 0},
    {VK_NUMPAD5, K_KP_5, 0},
    {VK_NUMPAD6, K_KP_RIGHTARROW, 0},
    {VK_NUMPAD7, K_KP_HOME, 0},
    {VK_NUMPAD8, K_KP_UPARROW, 0},
    {VK_NUMPAD9, K_KP_PGUP, 0},
    {VK_MULTIPLY, K_KP_STAR, K_KP_STAR},
    {VK_ADD, K_KP_PLUS, K_KP_PLUS},
    {VK_SUBTRACT, K_KP_MINUS, K_KP_MINUS},
    {VK_DECIMAL, K_KP_DEL, 0},
    {VK_DIVIDE, K_KP_SLASH, K_KP_SLASH},
    {VK_NUMLOCK, K_KP_NUMLOCK, K_KP_NUMLOCK},
};

// A code of 0 means that the table does not know the key, so the table must start out zeroed.
struct KeyTable
{
    unsigned char codes[KEY_TABLE_SIZE][2];   // [virtual key][extended]
};

KeyTable Sys_BuildKeyTable()
{
    KeyTable table = {};
    for (int digit = 0; digit < 10; ++digit)
    {
        table.codes['0' + digit][0] = (unsigned char)('0' + digit);
        table.codes['0' + digit][1] = (unsigned char)('0' + digit);
    }
    // The virtual keys of letters equal the upper-case ASCII codes: key 65 gives 'a' (97) in the
    // plain column and 'A' (65) in the extended one.
    for (int letter = 0; letter < 26; ++letter)
    {
        table.codes['A' + letter][0] = (unsigned char)('a' + letter);
        table.codes['A' + letter][1] = (unsigned char)('A' + letter);
    }
    // Relies on K_F1 to K_F12 being consecutive, as VK_F1 to VK_F12 are.
    for (int f = 0; f < 12; ++f)
    {
        table.codes[VK_F1 + f][0] = (unsigned char)(K_F1 + f);
        table.codes[VK_F1 + f][1] = (unsigned char)(K_F1 + f);
    }
    for (const KeyTableEntry &entry : KEY_TABLE_ENTRIES)
    {
        table.codes[entry.virtualKey][0] = entry.plain;
        table.codes[entry.virtualKey][1] = entry.extended;
    }
    return table;
}

const KeyTable &Sys_KeyTable()
{
    // Built on the first call and shared by the later ones.
    static const KeyTable table = Sys_BuildKeyTable();
    return table;
}

bool Sys_IsKeypadCharacterKey(WPARAM virtualKey)
{
    // VK_DECIMAL lies outside the digit range. The operators between them (multiply, add,
    // subtract) are left out, so they keep their table codes even while text is being typed.
    return (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9) || virtualKey == VK_DECIMAL;
}

// The character a key gives without shift, lower case.
int Sys_UnshiftedCharacter(WPARAM virtualKey)
{
    UINT character = MapVirtualKeyA((UINT)virtualKey, MAPVK_VK_TO_CHAR) & 0x7FFFFFFF;   // no dead-key bit
    // Characters beyond Latin-1 have no key code; 0 tells IN_MapKey that there is none.
    if (character > 0xFF)
        return 0;
    if (character >= 'A' && character <= 'Z')
        return (int)character + ('a' - 'A');
    // Latin-1 capitals lie 0x20 below their small letters, so 0xC4 becomes 0xE4. 0xD7 is the
    // multiplication sign, which sits among the capitals but has no small form.
    if (character >= 0xC0 && character <= 0xDE && character != 0xD7)
        return (int)character + 0x20;
    return (int)character;
}

void Sys_QueueKey(int key, bool down)
{
    Sys_QueEvent(sys_windowState.sysMsgTime, SE_KEY, key, down ? 1 : 0, 0, nullptr);
}

void Sys_QueueKeyMessage(WPARAM wParam, LPARAM lParam, bool down)
{
    int key = IN_MapKey((unsigned)wParam, (long)lParam);
    // Code 0 stands for no key and is dropped. Keypad digits meant for text end here and arrive
    // through WM_CHAR instead.
    if (key)
        Sys_QueueKey(key, down);
}

// A wheel has no release of its own, so a press and a release are queued together; otherwise the
// key would stay down.
void Sys_QueueWheel(bool forward)
{
    int key = forward ? K_MWHEELUP : K_MWHEELDOWN;
    Sys_QueueKey(key, true);
    Sys_QueueKey(key, false);
}

// Builds the state of all five buttons from the message's flags, so a release shows as a cleared
// bit. Left and middle held together give 1 + 4 = 5.
int Sys_MouseButtonState(WPARAM wParam)
{
    int state = 0;
    if (wParam & MK_LBUTTON)
        state |= 1;
    if (wParam & MK_RBUTTON)
        state |= 2;
    if (wParam & MK_MBUTTON)
        state |= 4;
    if (wParam & MK_XBUTTON1)
        state |= 8;
    if (wParam & MK_XBUTTON2)
        state |= 16;
    return state;
}

void Sys_OnCreate(HWND hWnd, LPARAM lParam)
{
    // WM_CREATE arrives before the call that creates the window returns, so the handle is stored
    // here for code that runs in between.
    sys_windowState.hWnd = hWnd;
    const CREATESTRUCTA *create = (const CREATESTRUCTA *)lParam;
    if (create)
        sys_windowState.hInstance = create->hInstance;

    // Reflection probes are generated in a window.
    const Dvar *fullscreen = Dvar_FindVar("r_fullscreen");
    if (Dvar_GetBool("r_reflectionProbeGenerate") && fullscreen && Dvar_GetBool("r_fullscreen"))
    {
        Dvar_SetBool(fullscreen, false);
        Cbuf_AddText(0, "vid_restart\n");
    }
    Dvar_RegisterBool("r_autopriority", false, DVAR_ARCHIVE,
                      "Automatically set the priority of the windows process when the game is minimized");
    sys_mouseWheelMessage = RegisterWindowMessageA("MSWHEEL_ROLLMSG");
}

void Sys_OnMove(HWND hWnd, LPARAM lParam)
{
    if (!Dvar_GetBool("r_fullscreen"))
    {
        // The message gives the client area's position; the dvars hold the
        // window's, frame included.
        RECT frame = {0, 0, 1, 1};
        // A client area placed at the origin yields the frame's offsets as negative numbers. With
        // left -8 and top -31, a client area at (108, 131) belongs to a window at (100, 100).
        AdjustWindowRect(&frame, (DWORD)GetWindowLongA(hWnd, GWL_STYLE), FALSE);
        // The cast to short keeps the sign: on a monitor left of the primary one, 0xFFF6 means
        // -10, not 65526.
        int x = (short)LOWORD(lParam) + frame.left;
        int y = (short)HIWORD(lParam) + frame.top;
        const Dvar *xpos = Dvar_FindVar("vid_xpos");
        if (xpos)
        {
            Dvar_SetInt(xpos, x, DVAR_SOURCE_INTERNAL);
            // Code that tests the modified mark must not take a dragged window for a changed
            // setting.
            Dvar_ClearModified(xpos);
        }
        const Dvar *ypos = Dvar_FindVar("vid_ypos");
        if (ypos)
        {
            Dvar_SetInt(ypos, y, DVAR_SOURCE_INTERNAL);
            Dvar_ClearModified(ypos);
        }
        // An inactive window can be moved too, and must not take the mouse from the program in
        // use.
        if (sys_windowState.activeApp)
        {
            IN_RecenterMouse();
            IN_ActivateMouse(true);
        }
    }
    else
    {
        IN_ActivateMouse(true);
    }
}

void Sys_OnDisplayChange(HWND hWnd)
{
    RECT window;
    MONITORINFO monitor;
    // GetMonitorInfoA fails unless the size is filled in first.
    monitor.cbSize = sizeof(monitor);
    HMONITOR handle = MonitorFromWindow(hWnd, MONITOR_DEFAULTTONEAREST);
    if (GetWindowRect(hWnd, &window) && handle && GetMonitorInfoA(handle, &monitor))
    {
        const RECT &screen = monitor.rcMonitor;
        // A window exactly as large as its monitor is put back on that monitor's corner, for
        // example to (1920, 0) on a second screen to the right. Windows of other sizes stay where
        // they are.
        if (window.right - window.left == screen.right - screen.left &&
            window.bottom - window.top == screen.bottom - screen.top)
            SetWindowPos(hWnd, nullptr, screen.left, screen.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    IN_RecenterMouse();
}

void Sys_OnAltEnter()
{
    if (clientConnectionState == CONNECTION_STATE_NO_VIDEO_RESTART)
        return;
    const Dvar *fullscreen = Dvar_FindVar("r_fullscreen");
    // The switch works only while "developer" is not zero.
    if (fullscreen && Dvar_GetInt("developer"))
    {
        Dvar_SetBool(fullscreen, !Dvar_GetBool("r_fullscreen"));
        Cbuf_AddText(0, "vid_restart\n");
    }
}
} // namespace

// ---------------------------------------------------------------------------
// Window state

HWND__ *Sys_GetMainWindow()
{
    return sys_windowState.hWnd;
}

void Sys_SetMainWindow(HWND__ *hWnd)
{
    sys_windowState.hWnd = hWnd;
}

bool Sys_IsMainWindowMinimized()
{
    return sys_windowState.isMinimized;
}

bool Sys_IsGameActive()
{
    return sys_windowState.activeApp;
}

bool Sys_WasMainWindowClosed()
{
    return sys_windowState.windowClosed;
}

int Sys_GetLastMessageTime()
{
    return sys_windowState.sysMsgTime;
}

void Sys_FocusMainWindow()
{
    // SetFocus with a null handle would take the keyboard focus away from the window that has it.
    if (sys_windowState.hWnd)
        SetFocus(sys_windowState.hWnd);
}

// ---------------------------------------------------------------------------
// Activation

void VID_AppActivate(bool active, bool minimized)
{
    const SysEventHooks *hooks = Sys_GetEventHooks();
    sys_windowState.isMinimized = minimized;
    // Runs on activation and deactivation alike. A key let go while another window has the focus
    // sends its key-up there, so the Alt of Alt+Tab would otherwise stay down.
    hooks->releaseAllKeys(0);
    // Windows can report a window as active and minimized at once; that counts as inactive here.
    if (active && !minimized)
    {
        sys_windowState.activeApp = true;
        // Pages may have been swapped out while the game was in the background.
        Com_TouchMemory();
        IN_RecenterMouse();
        IN_ActivateMouse(true);
    }
    else
    {
        sys_windowState.activeApp = false;
        IN_DeactivateMouse();
    }
}

// ---------------------------------------------------------------------------
// Key mapping

int IN_KeyCodeForCharacter(int character)
{
    if (character < 128)
        return character;
    for (int i = 0; i < (int)sizeof(ACCENTED_LETTERS); ++i)
    {
        // 0xE4 stands at index 5 and so gets code 133.
        if (ACCENTED_LETTERS[i] == character)
            return K_ASCII_FIRST + i;
    }
    return character;
}

int IN_MapKey(unsigned int virtualKey, long flags)
{
    int scanCode = (int)((flags >> KEY_SCAN_CODE_SHIFT) & 0xFF);
    // Tested before the table and the layout, so this key opens the same function on every
    // keyboard layout.
    if (scanCode == SCAN_CODE_CONSOLE_KEY)
        return K_CONSOLE;

    bool extended = (flags & KEY_EXTENDED_BIT) != 0;
    if (virtualKey >= 1 && virtualKey < KEY_TABLE_SIZE)
    {
        // Typing into the console or a menu takes the keypad's digits from
        // their character events.
        if (!extended && Sys_IsKeypadCharacterKey(virtualKey) && Sys_GetEventHooks()->keysGoToText())
            return 0;
        int code = Sys_KeyTable().codes[virtualKey][extended ? 1 : 0];
        if (code)
            return code;
    }

    // Reached by keys without a table code, such as punctuation, whose virtual keys mean different
    // characters on different layouts.
    int character = Sys_UnshiftedCharacter(virtualKey);
    if (!character)
        return 0;
    return IN_KeyCodeForCharacter(character);
}

// ---------------------------------------------------------------------------
// Window procedure

LRESULT CALLBACK MainWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Input through the game counts as use of the display.
    SetThreadExecutionState(ES_DISPLAY_REQUIRED);

    if (sys_mouseWheelMessage && msg == sys_mouseWheelMessage)
    {
        // This message carries the signed turn in the whole of wParam, while WM_MOUSEWHEEL has it
        // in the high word.
        Sys_QueueWheel((int)wParam > 0);
        return DefWindowProcA(hWnd, msg, wParam, lParam);
    }

    // Cases that break still get the default handling below; cases that return suppress it.
    switch (msg)
    {
    case WM_CREATE:
        Sys_OnCreate(hWnd, lParam);
        break;

    case WM_DESTROY:
        // A window destroyed after its successor was created must not clear the successor's
        // handle.
        if (sys_windowState.hWnd == hWnd)
            sys_windowState.hWnd = nullptr;
        break;

    case WM_MOVE:
        Sys_OnMove(hWnd, lParam);
        break;

    case WM_ACTIVATE:
        VID_AppActivate(LOWORD(wParam) != WA_INACTIVE, HIWORD(wParam) != 0);
        break;

    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (Dvar_GetBool("r_autopriority"))
            SetPriorityClass(GetCurrentProcess(), msg == WM_SETFOCUS ? NORMAL_PRIORITY_CLASS : IDLE_PRIORITY_CLASS);
        return 0;

    case WM_CLOSE:
        // The default handling then destroys the window, which brings WM_DESTROY.
        sys_windowState.windowClosed = true;
        Cbuf_AddText(0, "quit\n");
        break;

    case WM_QUERYENDSESSION:
        if (lParam & ENDSESSION_CLOSEAPP)
            return TRUE;
        break;

    case WM_ENDSESSION:
        // A zero wParam means that the session is not ending after all. Windows may end the
        // process once this message is answered, so the quit is called directly instead of going
        // through the command buffer.
        if (wParam && (lParam & ENDSESSION_CLOSEAPP))
            Com_Quit_f();
        break;

    case WM_DISPLAYCHANGE:
        Sys_OnDisplayChange(hWnd);
        break;

    case WM_KEYDOWN:
        Sys_QueueKeyMessage(wParam, lParam, true);
        return 0;

    case WM_KEYUP:
    case WM_SYSKEYUP:
        Sys_QueueKeyMessage(wParam, lParam, false);
        return 0;

    case WM_SYSKEYDOWN:
        if (wParam == VK_RETURN)
        {
            Sys_OnAltEnter();
            return 0;
        }
        // Returning 0 after this keeps the default handling from closing the window on Alt+F4.
        Sys_QueueKeyMessage(wParam, lParam, true);
        return 0;

    case WM_CHAR:
        Sys_QueEvent(sys_windowState.sysMsgTime, SE_CHAR, (int)wParam, 0, 0, nullptr);
        break;

    case WM_SYSCOMMAND:
        // Windows uses the low four bits of wParam itself, so they are masked off before the
        // comparison.
        if ((wParam & 0xFFF0) == SC_SCREENSAVE)
            return 0;
        break;

    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
        IN_MouseEvent(Sys_MouseButtonState(wParam));
        break;

    case WM_MOUSEWHEEL:
        // The turn is signed, so the cast to short must come before the test. A message queues one
        // press however large the turn is.
        Sys_QueueWheel((short)HIWORD(wParam) > 0);
        break;

    case WM_POWERBROADCAST:
        // Refuses a request to suspend; other power messages take the default path.
        if (wParam == PBT_APMQUERYSUSPEND || wParam == PBT_APMQUERYSTANDBY)
            return BROADCAST_QUERY_DENY;
        break;

    default:
        break;
    }
    return DefWindowProcA(hWnd, msg, wParam, lParam);
}
