// Start-up sequence and the frame loop.
#pragma once

#include <stdint.h>

// Shares start-up and frame-loop state with the rest of the engine: the split command line, the
// frame clock, the common dvars and the profile records. Start-up goes through Com_InitGuarded,
// which calls Com_Init; the dvar pointers are null until that has registered them. Dvar is only
// forward declared, so reading a value such as current.integer needs core/dvar.h as well.
struct Dvar;

// Build identity.
#define VRN_VERSION_MAJOR "1"
#define VRN_VERSION_MINOR "7"
// A number, where the other version parts are strings: Com_GetBuildString prints it with %d and
// the rest with %s, so changing its type means changing that format too.
#define VRN_BUILD_NUMBER 1263
#define VRN_CHANGE_NUMBER "350073"
#define VRN_BUILD_MACHINE "vrn-build"
#define VRN_PRODUCT "VRN_Ash"
#define VRN_PLATFORM "win-x86"
#define VRN_GAME_NAME "Varnhold"
const char *Com_GetBuildString();
const char *Com_GetBuildDateTime();

enum { MAX_COMMAND_LINE_LINES = 32 };
extern int com_numConsoleLines;
extern char *com_consoleLines[MAX_COMMAND_LINE_LINES];

extern int com_fullyInitialized;
extern int com_frameTime;
extern int com_frameNumber;
extern float com_timescaleValue;
extern float com_timeScaleRatio;
// A plain flag, separate from the com_animCheck dvar, whose pointer is com_animCheckDvar.
extern bool com_animCheck;
extern bool com_initInProgress;   // the "$init" start-up flag

// The common dvars.
extern const Dvar *dedicated;
extern const Dvar *com_maxfps;
extern const Dvar *useFastFile;
extern const Dvar *sys_lockThreads;
extern const Dvar *sys_smp_allowed;
extern const Dvar *developer;
extern const Dvar *developer_script;
extern const Dvar *logfile;
extern const Dvar *com_statmon;
extern const Dvar *com_timescale;
extern const Dvar *timescale;
extern const Dvar *fixedtime;
extern const Dvar *com_maxFrameTime;
extern const Dvar *sv_paused;
extern const Dvar *cl_paused;
extern const Dvar *sv_running;
extern const Dvar *com_filter_output;
extern const Dvar *com_introPlayed;
extern const Dvar *com_startupIntroPlayed;
extern const Dvar *com_animCheckDvar;
extern const Dvar *log_append;
extern const Dvar *com_recommendedSet;
extern const Dvar *r_smp_worker_threads;

void Com_InitGuarded();
void Com_Init(char *commandLine);
void Com_ParseCommandLine(char *commandLine);
// A null match applies all set and seta lines; otherwise only those naming exactly that dvar
// count.
void Com_StartupVariable(const char *match);
bool Com_SafeMode();
void Com_AddStartupCommands();
void Com_ExecStartupConfigs(int localClientNum, const char *configFile);
void Com_InitDvars();
void Com_SetScriptDebugFlags();
void Com_InitPhysicsLibraryMemory();
int Com_DefaultWorkerThreadCount(int processorCount);

// Frame loop.
enum { COM_PROFILE_RECORD_COUNT = 38, COM_PROFILE_RANK_SLOTS = 6 };
// sampling is a single byte, so padding follows it to bring rank back to 64-bit alignment.
struct ProfileTimingRecord
{
    uint64_t start;
    uint64_t frameTotal;
    uint64_t average;
    uint64_t sum;
    uint64_t samples;
    uint64_t calls;
    uint8_t sampling;
    uint64_t rank[COM_PROFILE_RANK_SLOTS];
};
extern ProfileTimingRecord com_profileRecords[COM_PROFILE_RECORD_COUNT];

void Com_Frame();
void Com_FrameBody();
void Com_UpdateTimingRecord(ProfileTimingRecord *record);
int Com_ModifyMsec(int msec);
int Com_MinFrameTime();
void Com_CheckDedicatedChange();
void Com_UpdateCodeWarnings();
void Com_SetCodeWarning(int durationMs, int index, const char *materialName);
void Com_ClearCodeWarnings();
// Whether the code warning of the index is still being shown.
bool Com_IsCodeWarningActive(int index);
void Com_LoadMapLoadZone(const char *mapName);
void Com_LoadMapZones(const char *mapName);
void Com_LoadUiFastFile();
void Com_RestartAfterError();
void Com_ShutdownLevelMemory();
void Com_ResetLevel();
void Com_ActivateSituationMenu(int localClientNum);
