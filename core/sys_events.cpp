// Event queue and main window, first layer: the clock and a message pump
// that turns the quit message into the orderly quit.
#include "core/sys_events.h"

#include <windows.h>
#include <mmsystem.h>

#include "core/com_error.h"

namespace
{
bool sys_timeBaseSet;
DWORD sys_timeBase;
HWND sys_mainWindow;
} // namespace

int Sys_Milliseconds()
{
    if (!sys_timeBaseSet)
    {
        timeBeginPeriod(1);
        sys_timeBase = timeGetTime();
        sys_timeBaseSet = true;
    }
    return (int)(timeGetTime() - sys_timeBase);
}

void Sys_Init()
{
    timeBeginPeriod(1);
}

void Sys_FlushEvents()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE))
    {
    }
}

void Com_EventLoop()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        if (msg.message == WM_QUIT)
            Com_Quit_f();
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void *Sys_GetMainWindow()
{
    return sys_mainWindow;
}

bool Sys_IsMainWindowMinimized()
{
    return sys_mainWindow && IsIconic(sys_mainWindow);
}

void Sys_FocusMainWindow()
{
    if (sys_mainWindow)
        SetFocus(sys_mainWindow);
}

long __stdcall MainWndProc(void *hWnd, unsigned msg, unsigned wParam, long lParam)
{
    return (long)DefWindowProcA((HWND)hWnd, msg, (WPARAM)wParam, (LPARAM)lParam);
}
