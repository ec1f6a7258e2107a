// System console window: a popup window with a read-only output box showing
// the printed text and an input line whose finished lines are handed out by
// Sys_ConsoleInput. Everything it receives is also copied to standard output
// in unattended runs so that automated runs see the console.
#include "core/sys_console.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "core/com_error.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/sys_events.h"
#include "core/universal/com_memory.h"
#include "client/client.h"

namespace
{
constexpr int CONSOLE_CLIENT_WIDTH = 620;
constexpr int CONSOLE_CLIENT_HEIGHT = 450;
constexpr DWORD CONSOLE_STYLE = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// The box may hold a full box's worth plus one fully converted append; the
// edit control's default limit is smaller and would cut the newest text.
constexpr int CONSOLE_EDIT_TEXT_LIMIT = CONSOLE_OUTPUT_LIMIT + CONSOLE_CLEAN_BUFFER;

struct WinConData
{
    HWND hWnd;
    HWND hwndBuffer;                    // the output box
    HWND hwndInputLine;
    HWND hwndLogo;
    HBITMAP hbmLogo;
    HFONT hfBufferFont;
    WNDPROC SysInputLineWndProc;        // the edit control's own procedure
    char consoleText[CONSOLE_INPUT_SIZE];     // pending typed lines
    char returnedText[CONSOLE_INPUT_SIZE];    // the copy Sys_ConsoleInput hands out
    int outLen;                         // characters added since the box was last emptied
};

WinConData s_wcd;
SysConsoleCaptureFn s_capture;

LRESULT CALLBACK ConWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg)
    {
    case WM_SIZE:
    {
        int width = LOWORD(lParam);
        int height = HIWORD(lParam);
        if (s_wcd.hwndBuffer)
            MoveWindow(s_wcd.hwndBuffer, 5, 70, width - 15, height - 100, TRUE);
        if (s_wcd.hwndInputLine)
            MoveWindow(s_wcd.hwndInputLine, 5, height - 22, width - 15, 20, TRUE);
        break;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && s_wcd.hwndInputLine)
            SetFocus(s_wcd.hwndInputLine);
        break;
    case WM_CLOSE:
        // A dedicated server has no other window to quit from: closing the
        // console quits like the typed command.
        if (Dvar_GetInt("dedicated"))
        {
            char *quit = (char *)Z_Malloc(sizeof("quit"));
            memcpy(quit, "quit", sizeof("quit"));
            Sys_QueEvent(0, SE_CONSOLE, 0, 0, (int)sizeof("quit"), quit);
        }
        else
            PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

LRESULT CALLBACK InputLineWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg)
    {
    case WM_KILLFOCUS:
        if ((HWND)wParam == s_wcd.hWnd)
        {
            SetFocus(hWnd);
            return 0;
        }
        break;
    case WM_CHAR:
        if (wParam == '\r')
        {
            char line[CONSOLE_INPUT_LINE_MAX + 1];
            int len = GetWindowTextA(hWnd, line, sizeof(line));
            if (len < 0)
                len = 0;
            line[len] = 0;
            Sys_AddConsoleInputLine(s_wcd.consoleText, line);
            SetWindowTextA(hWnd, "");

            // Shown in the box only: the typed line is not a printed message.
            char echo[CONSOLE_INPUT_LINE_MAX + 3];
            snprintf(echo, sizeof(echo), "]%s\n", line);
            Sys_Print(echo);
            return 0;
        }
        break;
    default:
        break;
    }
    return CallWindowProcA(s_wcd.SysInputLineWndProc, hWnd, uMsg, wParam, lParam);
}

// Fills the output box with the recent text of the in-game console.
void Conbuf_FillFromConsole()
{
    static char text[CON_TEXT_COPY_MAX + 1];
    static char cleaned[CONSOLE_OUTPUT_LIMIT];
    Con_GetTextCopy(text, sizeof(text));
    text[sizeof(text) - 1] = 0;
    s_wcd.outLen = Conbuf_CleanText(cleaned, text, sizeof(cleaned));
    SetWindowTextA(s_wcd.hwndBuffer, cleaned);
}
} // namespace

void Sys_CreateConsole(void *instance)
{
    if (s_wcd.hWnd)
        return;
    HINSTANCE hInstance = (HINSTANCE)instance;

    WNDCLASSA wc;
    memset(&wc, 0, sizeof(wc));
    wc.lpfnWndProc = ConWndProc;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIconA(hInstance, MAKEINTRESOURCEA(1));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(INT_PTR)(COLOR_MENU + 1);
    wc.lpszClassName = CONSOLE_WINDOW_CLASS;
    // The class outlives a destroyed window; creating the window again must
    // not fail on the earlier registration.
    if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return;

    RECT rect = {0, 0, CONSOLE_CLIENT_WIDTH, CONSOLE_CLIENT_HEIGHT};
    AdjustWindowRect(&rect, CONSOLE_STYLE, FALSE);
    HDC screen = GetDC(GetDesktopWindow());
    int screenWidth = GetDeviceCaps(screen, HORZRES);
    int screenHeight = GetDeviceCaps(screen, VERTRES);
    ReleaseDC(GetDesktopWindow(), screen);
    int width = rect.right - rect.left + 1;
    int height = rect.bottom - rect.top + 1;

    s_wcd.hWnd = CreateWindowExA(0, CONSOLE_WINDOW_CLASS, CONSOLE_WINDOW_TITLE, CONSOLE_STYLE,
                                 (screenWidth - 600) / 2, (screenHeight - 450) / 2, width, height,
                                 nullptr, nullptr, hInstance, nullptr);
    if (!s_wcd.hWnd)
        return;

    HDC hdc = GetDC(s_wcd.hWnd);
    int fontHeight = -MulDiv(8, GetDeviceCaps(hdc, LOGPIXELSY), 72);
    ReleaseDC(s_wcd.hWnd, hdc);
    s_wcd.hfBufferFont = CreateFontA(fontHeight, 0, 0, 0, FW_LIGHT, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_MODERN | FIXED_PITCH, "Courier New");

    // The logo is decoration: without the file there is simply none.
    s_wcd.hbmLogo = (HBITMAP)LoadImageA(nullptr, CONSOLE_LOGO_FILE, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    if (s_wcd.hbmLogo)
    {
        s_wcd.hwndLogo = CreateWindowExA(0, "Static", nullptr, WS_CHILD | WS_VISIBLE | SS_BITMAP, 5, 5, 0, 0,
                                         s_wcd.hWnd, (HMENU)(INT_PTR)CONSOLE_ID_LOGO, hInstance, nullptr);
        if (s_wcd.hwndLogo)
            SendMessageA(s_wcd.hwndLogo, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)s_wcd.hbmLogo);
    }

    s_wcd.hwndInputLine = CreateWindowExA(0, "edit", nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_LEFT | ES_AUTOHSCROLL,
                                          6, 400, 608, 20, s_wcd.hWnd, (HMENU)(INT_PTR)CONSOLE_ID_INPUT, hInstance,
                                          nullptr);
    s_wcd.hwndBuffer = CreateWindowExA(0, "edit", nullptr,
                                       WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | ES_LEFT | ES_MULTILINE |
                                           ES_AUTOVSCROLL | ES_READONLY,
                                       6, 70, 606, 324, s_wcd.hWnd, (HMENU)(INT_PTR)CONSOLE_ID_OUTPUT, hInstance,
                                       nullptr);
    if (s_wcd.hwndBuffer)
    {
        SendMessageA(s_wcd.hwndBuffer, WM_SETFONT, (WPARAM)s_wcd.hfBufferFont, 0);
        SendMessageA(s_wcd.hwndBuffer, EM_SETLIMITTEXT, CONSOLE_EDIT_TEXT_LIMIT, 0);
    }
    if (s_wcd.hwndInputLine)
    {
        SendMessageA(s_wcd.hwndInputLine, WM_SETFONT, (WPARAM)s_wcd.hfBufferFont, 0);
        s_wcd.SysInputLineWndProc =
            (WNDPROC)SetWindowLongPtrA(s_wcd.hwndInputLine, GWLP_WNDPROC, (LONG_PTR)InputLineWndProc);
        SetFocus(s_wcd.hwndInputLine);
    }

    if (s_wcd.hwndBuffer)
        Conbuf_FillFromConsole();
}

void Sys_ShowConsole()
{
    if (!s_wcd.hWnd)
    {
        Sys_CreateConsole(GetModuleHandleA(nullptr));
        if (!s_wcd.hWnd)
            return;
    }
    ShowWindow(s_wcd.hWnd, SW_SHOWNORMAL);
    if (s_wcd.hwndBuffer)
        SendMessageA(s_wcd.hwndBuffer, EM_LINESCROLL, 0, 0xFFFF);
}

void Sys_HideConsole()
{
    if (s_wcd.hWnd)
        ShowWindow(s_wcd.hWnd, SW_HIDE);
}

void Sys_DestroyConsole()
{
    if (s_wcd.hWnd)
    {
        ShowWindow(s_wcd.hWnd, SW_HIDE);
        CloseWindow(s_wcd.hWnd);
        DestroyWindow(s_wcd.hWnd);
    }
    if (s_wcd.hfBufferFont)
        DeleteObject(s_wcd.hfBufferFont);
    if (s_wcd.hbmLogo)
        DeleteObject(s_wcd.hbmLogo);
    memset(&s_wcd, 0, sizeof(s_wcd));
}

bool Sys_ConsoleExists()
{
    return s_wcd.hwndBuffer != nullptr;
}

void *Sys_GetConsoleWindow()
{
    return s_wcd.hWnd;
}

int Conbuf_CleanText(char *dest, const char *source, int destSize)
{
    if (destSize <= 0)
        return 0;
    int len = 0;
    while (*source && len + 3 <= destSize)
    {
        if (source[0] == '\n' && source[1] == '\r')
        {
            dest[len++] = '\r';
            dest[len++] = '\n';
            source += 2;
        }
        else if (source[0] == '\r' || source[0] == '\n')
        {
            dest[len++] = '\r';
            dest[len++] = '\n';
            ++source;
        }
        else if (source[0] == '^' && source[1] >= '0' && source[1] <= '9')
        {
            source += 2;
        }
        else
        {
            dest[len++] = *source++;
        }
    }
    dest[len] = 0;
    return len;
}

bool Conbuf_AddOutputLength(int *outputLength, int addedLength)
{
    *outputLength += addedLength;
    if (*outputLength <= CONSOLE_OUTPUT_LIMIT)
        return true;
    *outputLength = addedLength;
    return false;
}

void Conbuf_AppendText(const char *text)
{
    if (!text)
        return;
    if (s_capture)
        s_capture(text);
    if (Sys_IsUnattended())
    {
        fputs(text, stdout);
        fflush(stdout);
    }
    if (!s_wcd.hwndBuffer)
        return;

    int textLen = (int)strlen(text);
    if (textLen > CONSOLE_APPEND_LIMIT)
        text += textLen - CONSOLE_APPEND_LIMIT;

    static char cleaned[CONSOLE_CLEAN_BUFFER];
    int cleanedLen = Conbuf_CleanText(cleaned, text, CONSOLE_CLEAN_BUFFER);

    // Past the box's limit the box is emptied and holds only the new text.
    if (Conbuf_AddOutputLength(&s_wcd.outLen, cleanedLen))
    {
        int end = GetWindowTextLengthA(s_wcd.hwndBuffer);
        SendMessageA(s_wcd.hwndBuffer, EM_SETSEL, (WPARAM)end, (LPARAM)end);
    }
    else
    {
        SendMessageA(s_wcd.hwndBuffer, EM_SETSEL, 0, -1);
    }
    SendMessageA(s_wcd.hwndBuffer, EM_LINESCROLL, 0, 0xFFFF);
    SendMessageA(s_wcd.hwndBuffer, EM_SCROLLCARET, 0, 0);
    SendMessageA(s_wcd.hwndBuffer, EM_REPLACESEL, 0, (LPARAM)cleaned);
}

void Sys_ConsoleErrorBox(const char *text)
{
    // Nothing more may be typed once the error is up.
    if (s_wcd.hwndInputLine)
    {
        DestroyWindow(s_wcd.hwndInputLine);
        s_wcd.hwndInputLine = nullptr;
    }
    Sys_MessageBox(GetActiveWindow(), text, "Error", MB_OK | MB_ICONERROR, IDOK);
}

void Sys_AddConsoleInputLine(char *pending, const char *line)
{
    int len = (int)strnlen(pending, CONSOLE_INPUT_SIZE - 1);
    int take = (int)strlen(line);
    if (take > CONSOLE_INPUT_TEXT_ROOM - len)
        take = CONSOLE_INPUT_TEXT_ROOM - len;
    if (take > 0)
    {
        memcpy(pending + len, line, (size_t)take);
        len += take;
    }
    // The line end only while it fits: the buffer never grows past its size.
    if (len < CONSOLE_INPUT_SIZE - 1)
        pending[len++] = '\n';
    pending[len] = 0;
}

const char *Sys_ConsoleInput()
{
    if (!s_wcd.consoleText[0])
        return nullptr;
    memcpy(s_wcd.returnedText, s_wcd.consoleText, sizeof(s_wcd.returnedText));
    s_wcd.consoleText[0] = 0;
    return s_wcd.returnedText;
}

void Sys_SetConsoleCapture(SysConsoleCaptureFn capture)
{
    s_capture = capture;
}
