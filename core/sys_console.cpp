// System console window, first layer: the output box is kept as text and no
// window is created yet. Everything the printer and the fatal exit hand it
// is kept, and copied to standard output in unattended runs so that automated
// runs see the console.
#include "core/sys_console.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "core/com_error.h"

namespace
{
constexpr int CONSOLE_TEXT_LIMIT = 16384;
constexpr int CONSOLE_APPEND_LIMIT = 16383;
constexpr int CONSOLE_CLEAN_BUFFER = 32768;

struct SysConsole
{
    bool created;
    bool visible;
    bool inputLineDestroyed;
    int outLen;                          // characters added since the box was emptied
    char outputBox[CONSOLE_TEXT_LIMIT * 2 + 1];
    int outputBoxLen;
};

SysConsole s_wcd;
SysConsoleCaptureFn s_capture;
} // namespace

void Sys_CreateConsole(void *instance)
{
    (void)instance;
    s_wcd.created = true;
    s_wcd.inputLineDestroyed = false;
    s_wcd.outLen = 0;
    s_wcd.outputBoxLen = 0;
    s_wcd.outputBox[0] = 0;
}

void Sys_ShowConsole()
{
    if (!s_wcd.created)
        Sys_CreateConsole(GetModuleHandleA(nullptr));
    s_wcd.visible = true;
}

void Sys_HideConsole()
{
    s_wcd.visible = false;
}

void Sys_DestroyConsole()
{
    Sys_HideConsole();
    s_wcd.created = false;
    s_wcd.outLen = 0;
    s_wcd.outputBoxLen = 0;
    s_wcd.outputBox[0] = 0;
}

bool Sys_ConsoleExists()
{
    return s_wcd.created;
}

void *Sys_GetConsoleWindow()
{
    return nullptr;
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
    if (!s_wcd.created)
        return;

    int textLen = (int)strlen(text);
    if (textLen > CONSOLE_APPEND_LIMIT)
        text += textLen - CONSOLE_APPEND_LIMIT;

    static char cleaned[CONSOLE_CLEAN_BUFFER];
    int cleanedLen = Conbuf_CleanText(cleaned, text, CONSOLE_CLEAN_BUFFER);

    // Past the box's limit the box is emptied and holds only the new text.
    s_wcd.outLen += cleanedLen;
    if (s_wcd.outLen > CONSOLE_TEXT_LIMIT)
    {
        s_wcd.outLen = cleanedLen;
        s_wcd.outputBoxLen = 0;
    }
    int room = (int)sizeof(s_wcd.outputBox) - 1 - s_wcd.outputBoxLen;
    if (cleanedLen > room)
        cleanedLen = room;
    memcpy(s_wcd.outputBox + s_wcd.outputBoxLen, cleaned, (size_t)cleanedLen);
    s_wcd.outputBoxLen += cleanedLen;
    s_wcd.outputBox[s_wcd.outputBoxLen] = 0;
}

void Sys_ConsoleErrorBox(const char *text)
{
    // Nothing more may be typed once the error is up.
    s_wcd.inputLineDestroyed = true;
    Sys_MessageBox(GetActiveWindow(), text, "Error", MB_OK | MB_ICONERROR, IDOK);
}

const char *Sys_ConsoleInput()
{
    // Typed lines arrive with the window itself; until then there are none.
    return nullptr;
}

void Sys_SetConsoleCapture(SysConsoleCaptureFn capture)
{
    s_capture = capture;
}
