// Process entry: the Win32 side of start-up (refusals, single instance,
// language, splash and window class) and the engine clock.
#pragma once

// Command line, at most 1023 characters, cut into lines in place by
// Com_ParseCommandLine.
enum { SYS_CMDLINE_SIZE = 1024 };
extern char sys_cmdline[SYS_CMDLINE_SIZE];
extern double msecPerRawTimerTick;

int Sys_InitLanguage();
const char *Sys_LocalizeWinText(const char *key);
void Sys_TurnEscapesIntoCharacters(char *text);
void Sys_ClearLocalizationText();
void Sys_GetAppDataFolder();
// What the single-instance check decided before start-up.
enum SysInstanceCheck
{
    SYS_INSTANCE_ALONE,       // go on: no other copy runs
    SYS_INSTANCE_DECLINED,    // the user chose to quit at the improper-quit box
    SYS_INSTANCE_DUPLICATE,   // another copy runs; the line saying so is printed
};
// The exit code of a copy that stops because another one runs, so that
// scripts can tell it from a run that ended well.
enum
{
    SYS_EXIT_ANOTHER_COPY_RUNS = 2
};
SysInstanceCheck Sys_CheckSingleInstance();
bool Sys_IsSameProgramRunning(unsigned processId);
bool Sys_CheckParentalControls();
void Sys_DeleteProcessIdFile();
bool Sys_SafeModeRequested();
void Sys_ShowSplash();
void Sys_HideSplash();
void Sys_DestroySplash();
void Sys_RegisterWindowClass();
void Sys_PrintWorkingDirectory();
bool Sys_CommandLineAllowsDuplicate(const char *cmdline);
void *Sys_GetInstanceHandle();
