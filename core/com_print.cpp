// The printer: every message goes to the in-game console, the system console
// window and the log file "console.log", each with its own filter.
#include "core/com_print.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <atomic>

#include "core/com_error.h"
#include "core/com_main.h"
#include "core/com_string.h"
#include "core/dvar.h"
#include "core/files.h"
#include "core/sys_console.h"
#include "core/sys_thread.h"
#include "client/client.h"

namespace
{
constexpr int MAXPRINTMSG = 4096;
constexpr int INFO_PRINT_FIELD = 512;
constexpr int INFO_PRINT_KEY_WIDTH = 20;

// Errors are printed by the Database thread as well as the main thread.
std::atomic<int> com_errorPrintsCount;
FileHandle logfileHandle;
bool opening_qconsole;

// A dvar's value read as a number, whatever its type: settings made before
// their owner registers them are strings.
int Com_DvarAsInt(const Dvar *dvar)
{
    switch (dvar->type)
    {
    case DVAR_TYPE_BOOL:
        return dvar->current.enabled ? 1 : 0;
    case DVAR_TYPE_INT:
    case DVAR_TYPE_ENUM:
        return dvar->current.integer;
    case DVAR_TYPE_FLOAT:
        return (int)dvar->current.value;
    case DVAR_TYPE_STRING:
        return dvar->current.string ? atoi(dvar->current.string) : 0;
    default:
        return 0;
    }
}

void Com_FormatV(char *dest, int size, const char *fmt, va_list ap)
{
    int len = vsnprintf(dest, (size_t)size, fmt, ap);
    if (len < 0)
        dest[0] = 0;
    dest[size - 1] = 0;
}

// Formats behind a fixed prefix into a message buffer.
void Com_FormatWithPrefix(char *dest, const char *prefix, const char *fmt, va_list ap)
{
    int prefixLen = (int)strlen(prefix);
    memcpy(dest, prefix, (size_t)prefixLen);
    Com_FormatV(dest + prefixLen, MAXPRINTMSG - prefixLen, fmt, ap);
}

// The system console gets a channel only when the console knows it and shows
// it; channel 0 is never filtered.
bool Com_SystemConsoleShowsChannel(int channel)
{
    const Dvar *filter = Dvar_FindVar("com_filter_output");
    if (!filter || !Com_DvarAsInt(filter))
        return true;
    if (!Con_GetChannelName(channel))
        return false;
    return channel == CON_CHANNEL_DONT_FILTER || Con_IsChannelVisible(channel);
}
} // namespace

void Com_PrintMessage(int channel, const char *text, int kind)
{
    if (channel != CON_CHANNEL_LOGFILE_ONLY)
    {
        const Dvar *dedicatedVar = Dvar_FindVar("dedicated");
        if (dedicatedVar && Com_DvarAsInt(dedicatedVar) == 0)
            CL_ConsolePrint(0, channel, text, kind << 5);
    }

    // The in-game console shows colour codes; the other outputs drop a
    // leading one.
    if (text[0] == '^' && text[1])
        text += 2;

    if (channel != CON_CHANNEL_LOGFILE_ONLY && Com_SystemConsoleShowsChannel(channel))
        Sys_Print(text);

    if (channel != CON_CHANNEL_CONSOLE_ONLY && Dvar_GetInt("logfile"))
        Com_WriteLog(text);
}

void Com_Printf(int channel, const char *fmt, ...)
{
    char msg[MAXPRINTMSG];
    va_list ap;
    va_start(ap, fmt);
    Com_FormatV(msg, sizeof(msg), fmt, ap);
    va_end(ap);
    Com_PrintMessage(channel, msg, PRINT_KIND_NORMAL);
}

void Com_DevPrintf(int channel, const char *fmt, ...)
{
    if (!Dvar_GetInt("developer"))
        return;
    char msg[MAXPRINTMSG];
    va_list ap;
    va_start(ap, fmt);
    Com_FormatV(msg, sizeof(msg), fmt, ap);
    va_end(ap);
    Com_Printf(channel, "%s", msg);
}

void Com_PrintWarning(int channel, const char *fmt, ...)
{
    char msg[MAXPRINTMSG];
    va_list ap;
    va_start(ap, fmt);
    Com_FormatWithPrefix(msg, "^3", fmt, ap);
    va_end(ap);
    Com_PrintMessage(channel, msg, PRINT_KIND_WARNING);
}

void Com_PrintError(int channel, const char *fmt, ...)
{
    // A format that already says "error" gets only the colour.
    const char *prefix = I_stristr(fmt, "error") ? "^1" : "^1Error: ";
    char msg[MAXPRINTMSG];
    va_list ap;
    va_start(ap, fmt);
    Com_FormatWithPrefix(msg, prefix, fmt, ap);
    va_end(ap);
    com_errorPrintsCount.fetch_add(1, std::memory_order_relaxed);
    Com_PrintMessage(channel, msg, PRINT_KIND_ERROR);
}

int Com_GetErrorCount()
{
    return com_errorPrintsCount.load(std::memory_order_relaxed);
}

void Com_OpenLogFile()
{
    if (!Sys_IsMainThread() || opening_qconsole)
        return;
    opening_qconsole = true;

    time_t now = time(nullptr);
    const struct tm *local = localtime(&now);
    const char *opened = local ? asctime(local) : "\n";

    if (Dvar_GetInt("log_append"))
        logfileHandle = FS_FOpenFileAppend("console.log");
    else
        logfileHandle = FS_FOpenFileWrite("console.log");

    char buildText[128];
    snprintf(buildText, sizeof(buildText), "%d %s %s CL(%s)", VRN_BUILD_NUMBER, VRN_BUILD_MACHINE,
             VRN_CHANGE_NUMBER, Com_GetBuildDateTime());
    Com_Printf(CON_CHANNEL_SYSTEM, "Build %s\nlogfile opened on %s\n", buildText, opened);

    opening_qconsole = false;
}

void Com_CloseLogFile()
{
    Sys_EnterCriticalSection(CRITSECT_CONSOLE);
    if (logfileHandle)
    {
        FS_FCloseFile(logfileHandle);
        logfileHandle = 0;
    }
    Sys_LeaveCriticalSection(CRITSECT_CONSOLE);
}

void Com_WriteLog(const char *text)
{
    Sys_EnterCriticalSection(CRITSECT_CONSOLE);
    if (FS_Initialized())
    {
        if (!logfileHandle)
            Com_OpenLogFile();
        if (logfileHandle)
        {
            FS_Write(text, (int)strlen(text), logfileHandle);
            if (Dvar_GetInt("logfile") > 1)
                FS_Flush(logfileHandle);
        }
    }
    Sys_LeaveCriticalSection(CRITSECT_CONSOLE);
}

void Sys_Print(const char *text)
{
    // The window belongs to the main thread. Unattended runs see the text on
    // standard output even without a window.
    if (!Sys_IsMainThread())
        return;
    if (Sys_ConsoleExists() || Sys_IsUnattended())
        Conbuf_AppendText(text);
}

void Info_Print(const char *s)
{
    if (*s == '\\')
        ++s;
    while (*s)
    {
        char key[INFO_PRINT_FIELD];
        int len = 0;
        while (*s && *s != '\\')
        {
            if (len < INFO_PRINT_FIELD - 1)
                key[len++] = *s;
            ++s;
        }
        while (len < INFO_PRINT_KEY_WIDTH)
            key[len++] = ' ';
        key[len] = 0;
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", key);

        if (!*s)
        {
            Com_Printf(CON_CHANNEL_SYSTEM, "MISSING VALUE\n");
            return;
        }
        ++s;

        char value[INFO_PRINT_FIELD];
        len = 0;
        while (*s && *s != '\\')
        {
            if (len < INFO_PRINT_FIELD - 1)
                value[len++] = *s;
            ++s;
        }
        value[len] = 0;
        if (*s)
            ++s;
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s\n", value);
    }
}
