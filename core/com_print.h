// Printing: every message goes through one printer to the in-game console,
// the system console window and the log file "console.log".
#pragma once

// The first argument of every print call: one of the console's channels.
enum PrintChannel
{
    CON_CHANNEL_DONT_FILTER = 0,
    CON_CHANNEL_ERROR = 1,
    CON_CHANNEL_GAMENOTIFY = 2,
    CON_CHANNEL_BOLDGAME = 3,
    CON_CHANNEL_SUBTITLE = 4,
    CON_CHANNEL_OBITUARY = 5,
    CON_CHANNEL_LOGFILE_ONLY = 6,
    CON_CHANNEL_CONSOLE_ONLY = 7,
    CON_CHANNEL_GFX = 8,
    CON_CHANNEL_SOUND = 9,
    CON_CHANNEL_FILES = 10,
    CON_CHANNEL_DEVGUI = 11,
    CON_CHANNEL_PROFILE = 12,
    CON_CHANNEL_UI = 13,
    CON_CHANNEL_CLIENT = 14,
    CON_CHANNEL_SERVER = 15,
    CON_CHANNEL_SYSTEM = 16,
    CON_CHANNEL_PLAYERWEAP = 17,
    CON_CHANNEL_AI = 18,
    CON_CHANNEL_ANIM = 19,
    CON_CHANNEL_PHYSICS = 20,
    CON_CHANNEL_FX = 21,
    CON_CHANNEL_LEADERBOARDS = 22,
    CON_CHANNEL_PARSERSCRIPT = 23,
    CON_CHANNEL_SCRIPT = 24,
    CON_CHANNEL_COOPINFO = 25,
    CON_BUILTIN_CHANNEL_COUNT = 26,
};

// Message kinds; the console receives the kind shifted left by 5 as flags.
enum PrintKind
{
    PRINT_KIND_NORMAL = 0,
    PRINT_KIND_WARNING = 2,
    PRINT_KIND_ERROR = 3,
};

#if defined(__GNUC__)
#define VRN_PRINTF(f, a) __attribute__((format(gnu_printf, f, a)))
#else
#define VRN_PRINTF(f, a)
#endif

void Com_Printf(int channel, const char *fmt, ...) VRN_PRINTF(2, 3);
void Com_DevPrintf(int channel, const char *fmt, ...) VRN_PRINTF(2, 3);
void Com_PrintWarning(int channel, const char *fmt, ...) VRN_PRINTF(2, 3);
void Com_PrintError(int channel, const char *fmt, ...) VRN_PRINTF(2, 3);
void Com_PrintMessage(int channel, const char *text, int kind);
int Com_GetErrorCount();

void Com_OpenLogFile();
void Com_CloseLogFile();
void Com_WriteLog(const char *text);
void Sys_Print(const char *text);
void Info_Print(const char *infoString);
