// System information (processors, speed, memory, graphics card), the
// automatic choice of settings from "configure.csv", and the OS folder
// services that the file system and the profiles use.
#pragma once

#include <stdint.h>

enum
{
    SYS_GPU_DESCRIPTION_SIZE = 512,
    SYS_CPU_VENDOR_SIZE = 13,
    SYS_CPU_NAME_SIZE = 49,
};

// What the program measured of the machine. Sys_GatherSystemInfo fills
// sys_info once at entry; the configuration choice takes a record, so that
// other machines can be described to it.
struct SysInfo
{
    double cpuGHz;           // time-stamp counter frequency in GHz
    double configureGHz;     // benchmark result scaled by the package count
    int logicalCpuCount;
    int physicalCpuCount;
    int sysMB;
    char gpuDescription[SYS_GPU_DESCRIPTION_SIZE];   // "Unknown video card" when unknown
    uint8_t SSE;
    char cpuVendor[SYS_CPU_VENDOR_SIZE];
    char cpuName[SYS_CPU_NAME_SIZE];
};

extern SysInfo sys_info;

// ---------------------------------------------------------------------------
// Measuring the machine

void Sys_GatherSystemInfo();

// The CPU's vendor and brand strings without leading spaces, SSE (CPUID 1,
// EDX bit 25) and the number of distinct physical packages.
void Sys_GetCpuVendor(char *vendor /* SYS_CPU_VENDOR_SIZE */);
void Sys_GetCpuName(char *name /* SYS_CPU_NAME_SIZE */);
bool Sys_SupportsSSE();
int Sys_GetPhysicalCpuCount(int logicalCount);
// Adapter 0's description through Direct3D 9, or "Unknown video card".
void Sys_GetVideoCardDescription(char *buffer, int size);

// The time-stamp counter measured against the performance counter over a
// known interval: ticks of each and the performance counter's frequency.
struct SysTscCalibration
{
    uint64_t tscTicks;
    int64_t counterTicks;
    int64_t counterFrequency;
};
bool Sys_CalibrateTsc(SysTscCalibration *calibration);
// Time-stamp ticks per second of a calibration; 0 for an unusable one.
double Sys_TscFrequencyFromCalibration(const SysTscCalibration *calibration);
// The calibrated time-stamp frequency of this machine, measured once.
double Sys_GetTscFrequency();
// The benchmark's score for the smallest time-stamp tick count of the fixed
// workload; 0 when either figure is unusable.
double Sys_BenchmarkScore(uint64_t smallestTicks, double tscFrequency);
double Sys_BenchmarkCpu();
// The benchmark score scaled for the physical processor count.
double Sys_TotalCpuPerformance(double benchmark, int physicalCount);

// Total physical memory in MB, rounded to the nearest MB (a half rounds
// down), at most 1024.
int Sys_MemoryMBFromBytes(uint64_t totalBytes);
// The machine's memory; shows the low-memory box when little address space
// is left, and ends the process unless the user chooses to go on.
int Sys_GetMemoryMB();

// ---------------------------------------------------------------------------
// Automatic configuration. A null record stands for sys_info.

void Sys_RegisterInfoDvars();
void Sys_RecordConfiguration(int checksum, const SysInfo *info = nullptr);
// The checksum of "configure.csv"'s bytes; never 0.
int Com_ConfigureChecksum(const char *data, int length);
bool Sys_CheckConfigureChecksum(int checksum);
bool Com_HasConfigureFileChanged();
bool Sys_HasComputerChanged(const SysInfo *info = nullptr);
bool Sys_AskComputerChange(const SysInfo *info = nullptr);
// fromMenu: the menus' "recommended settings", which ask for "vid_restart"
// when a latched value waits.
void Com_AutoConfigure(int localClientNum, bool fromMenu, const SysInfo *info = nullptr);
void Com_RunAutoConfigure(int localClientNum, const SysInfo *info = nullptr);
// The "find" patterns of the graphics rows: blanks match runs of non-digits,
// '*' any run and '?' any one character; letter case is ignored. The text
// is the pattern as written in the table; one longer than 1020 characters is
// a fatal error.
bool Com_ConfigureGpuMatches(const char *pattern, const char *description);

// Test hook: answers the questions (the keys of body and title) in place of
// the message boxes; returns IDYES or IDNO. Null restores the boxes.
typedef int (*SysInfoQuestionFn)(const char *bodyKey, const char *titleKey);
void Sys_SetInfoQuestionHook(SysInfoQuestionFn hook);

// ---------------------------------------------------------------------------
// OS folder services (Sys_ListFiles and Sys_DirectoryHasContents are with
// the file system's listings).

// The user's documents and local application-data folders, created when
// missing; false (and an empty text) when the shell cannot tell. When the
// environment variable VARNHOLD_USER_FOLDER names a folder, they are its
// subfolders "Documents" and "AppData\Local" instead, so that a run can
// keep its per-user data (configuration, saves, the process-id file) apart.
#define SYS_USER_FOLDER_VARIABLE "VARNHOLD_USER_FOLDER"
// A shell folder by its folder id (CSIDL), with the override above.
bool Sys_GetShellFolder(int folderId, char *buffer /* MAX_PATH */);
bool Sys_GetDocumentsFolder(char *buffer /* MAX_PATH */);
bool Sys_GetLocalAppDataFolder(char *buffer /* MAX_PATH */);
// Deletes the folder's files and subfolders and then the folder; stops at
// the first failure. True when everything was removed.
bool Sys_RemoveDirectoryTree(const char *folder);
// The program's own folder, without a trailing separator.
const char *Sys_GetExeDirectory();
// A copy of the clipboard's text up to its first line break or backspace,
// from Z_Malloc (the caller frees it), or null.
char *Sys_GetClipboardData();
