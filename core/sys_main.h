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
void Sys_ClearLocalizationText();
void Sys_GetAppDataFolder();
bool Sys_CheckSingleInstance();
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
