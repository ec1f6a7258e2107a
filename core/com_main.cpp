// The engine's start-up sequence (Com_InitGuarded, Com_Init) and its
// command-line handling.
#include "core/com_main.h"

#include <windows.h>
#include <winsock.h>

#include <string.h>

#include "core/cmd.h"
#include "core/com_config.h"
#include "core/com_error.h"
#include "core/com_print.h"
#include "core/com_string.h"
#include "core/dvar.h"
#include "core/files.h"
#include "core/sys_events.h"
#include "core/sys_info.h"
#include "core/sys_jobs.h"
#include "core/sys_main.h"
#include "core/sys_thread.h"
#include "core/universal/com_memory.h"
#include "core/universal/physicalmemory.h"
#include "animation/animation.h"
#include "client/client.h"
#include "database/database.h"
#include "game/game.h"
#include "net/net.h"
#include "party/party.h"
#include "physics/physics.h"
#include "renderer/renderer.h"
#include "script/script.h"
#include "server/server.h"
#include "sound/sound.h"
#include "ui/ui.h"

// Brings the engine up once: the command line is cut into lines in place, the dvars it sets are
// applied, and memory, files, scripts, network, server, client, renderer and sound follow in a
// fixed order. Com_InitGuarded is the outer layer, which catches raised errors and then runs the
// command line as commands. The lines in com_consoleLines are shared: Com_ParseCommandLine fills
// them, and Com_StartupVariable, Com_SafeMode and Com_AddStartupCommands walk them afterwards. The
// dvar pointers are null until Com_InitDvars or a later step of Com_Init registers them, so code
// that can run earlier must test them first.
int com_numConsoleLines;
char *com_consoleLines[MAX_COMMAND_LINE_LINES];
// Becomes 1 in the last steps of Com_Init, so it is already set when the command-line commands
// run.
int com_fullyInitialized;
// Raised only when useFastFile is on, from just before the "$init" allocation opens until it has
// closed.
bool com_initInProgress;

const Dvar *dedicated;
const Dvar *com_maxfps;
const Dvar *useFastFile;
const Dvar *sys_lockThreads;
const Dvar *sys_smp_allowed;
const Dvar *developer;
const Dvar *developer_script;
const Dvar *logfile;
const Dvar *com_statmon;
const Dvar *com_timescale;
const Dvar *timescale;
const Dvar *fixedtime;
const Dvar *com_maxFrameTime;
const Dvar *sv_paused;
const Dvar *cl_paused;
const Dvar *sv_running;
const Dvar *com_filter_output;
const Dvar *com_introPlayed;
const Dvar *com_startupIntroPlayed;
const Dvar *com_animCheckDvar;
const Dvar *log_append;
const Dvar *com_recommendedSet;
// Registered only when the process is not dedicated; on a dedicated server it stays null.
const Dvar *r_smp_worker_threads;

namespace
{
const char *const MASTER_SERVER_NAME = "master.varnhold.invalid";

char com_buildString[128];
// The arena behind Com_PhysicsAlloc. Com_InitPhysicsLibraryMemory must create it before the
// library asks for memory.
HunkUser *physicsLibraryHunk;

const Dvar *version;
const Dvar *shortversion;
const Dvar *debugCurves;

// The position in the list is the dvar's value: 0 is a listen server, 1 LAN, 2 internet. Code that
// tests the integer for non-zero therefore covers both dedicated kinds. The null entry ends the
// list, because no count is passed along with it.
const char *dedicatedNames[] = {"listen server", "dedicated LAN server", "dedicated internet server", nullptr};

// The rigid-body library's callbacks; it may call them from any thread. The
// library never frees or reallocates here: its memory is one arena.
bool Com_PhysicsFileLoad(const char *, VT_FileBuffer *, int, int)
{
    Com_Error(ERR_FATAL, "no implementation");
    return false;
}

void Com_PhysicsFileRelease(VT_FileBuffer *)
{
    Com_Error(ERR_FATAL, "no implementation");
}

// Drops the library's plain messages; only its warnings and errors reach the console.
int Com_PhysicsMessage(const char *)
{
    return 0;
}

void Com_PhysicsWarning(const char *text)
{
    Com_PrintWarning(CON_CHANNEL_CLIENT, "VT Warning: %s\n", text);
}

void Com_PhysicsError(const char *text)
{
    // The text goes through "%s" so that a percent sign in it is not read as a format. No newline
    // is added, unlike for warnings.
    Com_Printf(CON_CHANNEL_CLIENT, "%s", text);
}

void *Com_PhysicsAlloc(int size, int alignment, int)
{
    // The arena is shared by the threads that call in, so two allocations must not carve from it
    // at once.
    Sys_EnterCriticalSection(CRITSECT_PHYSICS_MEMORY);
    void *p = Hunk_UserAlloc(physicsLibraryHunk, size, alignment);
    Sys_LeaveCriticalSection(CRITSECT_PHYSICS_MEMORY);
    return p;
}

void *Com_PhysicsRealloc(void *, int, int, int)
{
    Com_Error(ERR_FATAL, "no implementation");
    return nullptr;
}

void Com_PhysicsFree(void *)
{
    Com_Error(ERR_FATAL, "no implementation");
}

// A failed start of Winsock is only a warning: start-up carries on, but NET_Init and NET_Config
// are skipped. WSAStartup returns 0 on success, and MAKEWORD(1, 1) asks for version 1.1.
void Com_InitWinsock()
{
    WSADATA data;
    int result = WSAStartup(MAKEWORD(1, 1), &data);
    if (result)
    {
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: Winsock initialization failed, returned %d\n", result);
        return;
    }
    Com_Printf(CON_CHANNEL_SYSTEM, "Winsock Initialized\n");
    NET_Init();
    NET_Config(true);
}

// Prepares the server instance only. Objects and child variables occupy separate id ranges, each
// with its own free list. Com_Init has set up the script strings and registered the dvars read by
// Com_SetScriptDebugFlags before this runs.
void Com_InitScriptInstances()
{
    Scr_InitVariableFreeList(SCR_VARIABLE_OBJECT_FIRST, SCR_VARIABLE_OBJECT_END, SCRIPTINSTANCE_SERVER);
    Scr_InitVariableFreeList(SCR_VARIABLE_CHILD_FIRST, SCR_VARIABLE_CHILD_END, SCRIPTINSTANCE_SERVER);
    Scr_InitInstance(SCRIPTINSTANCE_SERVER);
    Com_SetScriptDebugFlags();
    XAnim_ResetNameTable();
}
} // namespace

// The date and time are those of compiling this source file, so they stay old when only other
// files are rebuilt.
const char *Com_GetBuildDateTime()
{
    return __DATE__ " " __TIME__;
}

// Built on the first call and kept, an empty first character meaning not built yet. With the
// current defines it starts "1.7.1263 CL(350073) vrn-build", followed by the build date and time.
const char *Com_GetBuildString()
{
    if (!com_buildString[0])
    {
        Com_sprintf(com_buildString, sizeof(com_buildString), "%s.%s.%d CL(%s) %s %s", VRN_VERSION_MAJOR,
                    VRN_VERSION_MINOR, VRN_BUILD_NUMBER, VRN_CHANGE_NUMBER, VRN_BUILD_MACHINE, Com_GetBuildDateTime());
    }
    return com_buildString;
}

// Splits at '+' and newline by writing terminators into commandLine itself, so the text must be
// writable and must outlive the stored pointers. "a +set developer 1 +map b" gives three lines: "a
// ", "set developer 1 " and "map b". A '+' inside a value splits too. Once 32 lines exist, further
// separators stay in the last one.
void Com_ParseCommandLine(char *commandLine)
{
    com_numConsoleLines = 0;
    com_consoleLines[com_numConsoleLines++] = commandLine;
    for (char *p = commandLine; *p; ++p)
    {
        if ((*p == '+' || *p == '\n') && com_numConsoleLines < MAX_COMMAND_LINE_LINES)
        {
            *p = 0;
            com_consoleLines[com_numConsoleLines++] = p + 1;
        }
    }
}

// Applies the set and seta lines, all of them for a null match, otherwise those whose dvar name
// equals match. The command word ignores case but the name does not. The lines are left intact,
// which lets Com_Init call this three times.
void Com_StartupVariable(const char *match)
{
    for (int i = 0; i < com_numConsoleLines; ++i)
    {
        Cmd_TokenizeString(com_consoleLines[i]);
        const char *first = Cmd_Argv(0);
        bool isSet = I_stricmp(first, "set") == 0;
        bool isSeta = I_stricmp(first, "seta") == 0;
        if ((isSet || isSeta) && (!match || strcmp(Cmd_Argv(1), match) == 0))
        {
            if (isSet)
                Dvar_Set_f();
            else
                Dvar_SetA_f();
        }
        // Must run for lines that did not match as well, since each one was tokenized.
        Cmd_EndTokenizedString();
    }
}

// Looks for a "safe" or "dvar_restart" line and falls back to the system's own request. A hit is
// consumed, so asking again can give a different answer.
bool Com_SafeMode()
{
    for (int i = 0; i < com_numConsoleLines; ++i)
    {
        Cmd_TokenizeString(com_consoleLines[i]);
        bool safe = I_stricmp(Cmd_Argv(0), "safe") == 0 || I_stricmp(Cmd_Argv(0), "dvar_restart") == 0;
        // Ends the tokens before the early return, so that no path leaves a tokenized string open.
        Cmd_EndTokenizedString();
        if (safe)
        {
            // An emptied line is skipped by Com_AddStartupCommands, so the word is not run as a
            // command later.
            com_consoleLines[i][0] = 0;
            return true;
        }
    }
    return Sys_SafeModeRequested();
}

void Com_AddStartupCommands()
{
    for (int i = 0; i < com_numConsoleLines; ++i)
    {
        if (!com_consoleLines[i] || !com_consoleLines[i][0])
            continue;
        // Room for 1023 characters of text, the newline and the terminator.
        char line[1025];
        Com_sprintf(line, sizeof(line), "%s\n", com_consoleLines[i]);
        Cbuf_ExecuteBuffer(0, 0, line);
    }
}

// The order decides which setting wins: defaults, then language, then the caller's config, which
// may be null, and finally safemode.cfg.
void Com_ExecStartupConfigs(int localClientNum, const char *configFile)
{
    Cbuf_AddText(localClientNum, "exec default.cfg\n");
    Cbuf_AddText(localClientNum, "exec language.cfg\n");
    if (configFile)
        Cbuf_AddText(localClientNum, va("exec %s\n", configFile));
    // Runs the queued configs before safe mode is looked at, so that safemode.cfg comes after them
    // and overrides their values.
    Cbuf_Execute(localClientNum, localClientNum);
    Cbuf_ExecuteServerBuffer();
    if (Com_SafeMode())
        Cbuf_AddText(localClientNum, "exec safemode.cfg\n");
    Cbuf_Execute(localClientNum, localClientNum);
    Cbuf_ExecuteServerBuffer();
}

// Counts above 8 are treated as 8; up to 4 processors give 2 workers, more give two fewer than the
// count. So 4 gives 2, 6 gives 4, and 16 is cut to 8 and gives 6. The result lies between 2 and 6,
// inside the range of r_smp_worker_threads.
int Com_DefaultWorkerThreadCount(int processorCount)
{
    if (processorCount > 8)
        processorCount = 8;
    return processorCount <= 4 ? 2 : processorCount - 2;
}

// Com_Init calls this a second time when latched values are pending, so each registration here has
// to bear being repeated.
void Com_InitDvars()
{
    dedicated = Dvar_RegisterEnum("dedicated", 0, dedicatedNames, DVAR_LATCHED, "True if this is a dedicated server");
    // Once a dedicated kind is chosen, the dvar is registered again as read-only; a listen server
    // keeps it latched.
    if (dedicated->current.integer)
        Dvar_RegisterEnum("dedicated", 0, dedicatedNames, DVAR_READ_ONLY, "True if this is a dedicated server");
    com_maxfps = Dvar_RegisterInt("com_maxfps", 85, 0, 1000, DVAR_ARCHIVE, "Cap frames per second");
    useFastFile = Dvar_RegisterBool("useFastFile", true, DVAR_WRITE_PROTECTED, "Enables loading data from fast files.");
    sys_lockThreads = Dvar_RegisterBool("sys_lockThreads", false, 0,
                                        "Prevents threads from changing CPUs; improves profiling and may fix some bugs, but can hurt performance");
    sys_smp_allowed = Dvar_RegisterBool("sys_smp_allowed", Sys_GetProcessorCount() > 1, DVAR_WRITE_PROTECTED, "Allow multi-threading");
    Dvar_RegisterString("masterServerName", MASTER_SERVER_NAME, DVAR_CHEAT_PROTECTED, "Master server name for listing public inet games");
    Dvar_RegisterString("authServerName", MASTER_SERVER_NAME, DVAR_CHEAT_PROTECTED, "Authentication server name for listing public inet games");
    Dvar_RegisterInt("masterPort", 20810, 0, 65535, DVAR_CHEAT_PROTECTED, "Master server port");
    Dvar_RegisterInt("authPort", 20800, 0, 65535, DVAR_CHEAT_PROTECTED, "Auth server port");
    developer = Dvar_RegisterInt("developer", 0, 0, 2, 0, "Enable development options");
    developer_script = Dvar_RegisterBool("developer_script", false, 0, "Enable developer script comments");
    logfile = Dvar_RegisterInt("logfile", 0, 0, 2, 0, "Write to log file - 0 = disabled, 1 = async file write, 2 = Sync every write");
    com_statmon = Dvar_RegisterBool("com_statmon", false, 0, "Draw stats monitor");
    com_timescale = Dvar_RegisterFloat("com_timescale", 1.0f, 0.001f, 1000.0f, 0x10c8, "Scale time of each frame");
    timescale = Dvar_RegisterFloat("timescale", 1.0f, 0.001f, 1000.0f, 0x88, "Scale time of each frame");
    fixedtime = Dvar_RegisterInt("fixedtime", 0, 0, 1000, DVAR_CHEAT_PROTECTED, "Use a fixed time rate for each frame");
    com_maxFrameTime = Dvar_RegisterInt("com_maxFrameTime", 100, 50, 5000, 0,
                                        "Time slows down if a frame takes longer than this many milliseconds");
    Dvar_RegisterBool("long_blocking_call", false, 0, "Enable SCR_DrawPleaseWait dialog");
    Dvar_RegisterBool("sv_network_warning", false, 0, "Alternative enable SCR_DrawPleaseWait dialog");
    Dvar_RegisterBool("cl_network_warning", false, 0, "Alternative enable SCR_DrawPleaseWait dialog");
    sv_paused = Dvar_RegisterInt("sv_paused", 0, 0, 2, DVAR_READ_ONLY, "Pause the server");
    cl_paused = Dvar_RegisterInt("cl_paused", 0, 0, 2, DVAR_READ_ONLY, "Pause the client");
    cl_paused = Dvar_RegisterInt("cl_paused", 0, 0, 2, 0, "Pause the client");
    Dvar_RegisterBool("useMapPreloading", true, DVAR_ARCHIVE, "Whether to start loading the map before connecting to server");
    Dvar_RegisterBool("useSvMapPreloading", true, DVAR_ARCHIVE, "Whether to start loading the map before starting the server");
    sv_running = Dvar_RegisterBool("sv_running", false, DVAR_READ_ONLY, "Server is running");
    Dvar_RegisterInt("com_voip_resume_time", 0, 0, 2147483647, 0, "Time at which voip can resume");
    Dvar_RegisterBool("com_voip_bandwidth_restricted", true, DVAR_READ_ONLY, "Use VOIP inhibitor during high bandwidth usage");
    Dvar_RegisterInt("com_voip_disable_threshold", 1200, 0, 2147483647, 0, "Message size at which voip becomes disabled");
    com_filter_output = Dvar_RegisterBool("com_filter_output", false, 0, "Use console filters for filtering output.");
    com_introPlayed = Dvar_RegisterBool("com_introPlayed", false, DVAR_ARCHIVE, "Intro movie has been played");
    com_startupIntroPlayed = Dvar_RegisterBool("com_startupIntroPlayed", false, DVAR_ARCHIVE,
                                               "Game startup intro movie(s) has been played");
    com_animCheckDvar = Dvar_RegisterBool("com_animCheck", false, 0, "Check anim tree");
    Dvar_RegisterBool("hiDef", true, DVAR_READ_ONLY, "True if the game video is running in high-def.");
    Dvar_RegisterBool("wideScreen", true, DVAR_READ_ONLY, "True if the game video is running in 16x9 aspect, false if 4x3.");
    Dvar_RegisterBool("g_testForDpadItem", true, DVAR_CHEAT_PROTECTED, "Turn off fix for devtrack entry 42531");
    Dvar_RegisterBool("rifleGrenadeSwitchFix", true, DVAR_CHEAT_PROTECTED, "Fix for rifle grenade switching");
    Dvar_RegisterBool("doublesided_raycasts", false, DVAR_CHEAT_PROTECTED, "turn on double sided ray casts");
    log_append = Dvar_RegisterBool("log_append", false, DVAR_ARCHIVE, "Open log file in append mode");
}

// The null tests allow a call before the dvars exist. Logging alone is enough for the instances'
// debug flag but not for the interpreter's developer mode: developer 0 with logfile 2 passes true
// to the first and false to the second.
void Com_SetScriptDebugFlags()
{
    bool developerOn = developer && developer->current.integer != 0;
    bool logOn = logfile && logfile->current.integer != 0;
    bool scriptComments = developer_script && developer_script->current.enabled;
    for (int inst = 0; inst < SCRIPTINSTANCE_COUNT; ++inst)
        Scr_SetDebugFlags(inst, developerOn || logOn, scriptComments);
    Scr_SetInterpreterDeveloper(developerOn);
}

void Com_InitPhysicsLibraryMemory()
{
    // Takes 7 MB (7 * 1048576 bytes). It comes before the callbacks are handed over because
    // Com_PhysicsAlloc draws on it.
    physicsLibraryHunk = Hunk_UserCreate(7340032, "VT_MemAlloc support", false, 39);
    VT_Callbacks callbacks;
    callbacks.fileLoad = Com_PhysicsFileLoad;
    callbacks.fileRelease = Com_PhysicsFileRelease;
    callbacks.messageSink = Com_PhysicsMessage;
    callbacks.warning = Com_PhysicsWarning;
    callbacks.error = Com_PhysicsError;
    callbacks.allocate = Com_PhysicsAlloc;
    callbacks.reallocate = Com_PhysicsRealloc;
    callbacks.free = Com_PhysicsFree;
    VT_SetCallbacks(&callbacks);
}

void Com_Init(char *commandLine)
{
    Com_Printf(CON_CHANNEL_SYSTEM, "%s %s build %s %s\n", Com_GetBuildString(), VRN_PRODUCT, VRN_PLATFORM,
               Com_GetBuildDateTime());
    Com_ParseCommandLine(commandLine);
    Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    Scr_InitStrings(SCRIPTINSTANCE_CLIENT);
    Swap_Init();
    Cbuf_Init();
    Cmd_Init();
    // Command-line values go in before registration, because useFastFile and dedicated are tested
    // soon afterwards.
    Com_StartupVariable(nullptr);
    Com_InitDvars();

    int initStartTime = 0;
    if (useFastFile->current.enabled)
    {
        PMem_Init();
        com_initInProgress = true;
        Com_Printf(CON_CHANNEL_CONSOLE_ONLY, "begin $init\n");
        initStartTime = Sys_Milliseconds();
        PMem_BeginAlloc("$init", 0);
        if (!Sys_SpawnDatabaseThread(DB_ThreadMain))
            Sys_Error("Failed to create database thread");
    }

    Key_InitBindCommands();
    CL_InitGamepadCommands();
    CL_ResetGamepadAxes();
    FS_InitFilesystem();
    Con_InitChannels();
    LiveStorage_RegisterCommands();
    ImpCount_Reset();
    CL_SetControllerForLocalClient(0, 0);
    Com_RegisterPlayerProfileDvars(0);
    // Runs what has been queued so far, so that the latch test below sees the values those
    // commands set.
    Cbuf_Execute(0, 0);
    Cbuf_ExecuteServerBuffer();
    // Registering again lets latched values, such as a changed dedicated, take effect.
    if (Dvar_AnyLatchedValues())
        Com_InitDvars();
    com_recommendedSet = Dvar_RegisterBool("com_recommendedSet", false, DVAR_ARCHIVE, "Use recommended settings");
    Com_RunAutoConfigure(0);
    // Applied again so that the command line wins over the commands and the automatic
    // configuration that have just run.
    Com_StartupVariable(nullptr);
    if (!useFastFile->current.enabled)
        Loc_InitLanguages();
    if (dedicated->current.integer)
        CL_DedicatedStart();
    Com_InitHunkMemory();
    Hunk_InitDebugMemory();
    // Values written by start-up itself should not count as changes to the archived settings.
    Dvar_ClearModifiedFlags(DVAR_ARCHIVE);
    com_timescaleValue = 1.0f;
    Live_RegisterDvars();
    if (developer->current.integer)
        Com_AddDeveloperErrorCommands();
    // The command records are static because they are handed over by address and must outlive this
    // function.
    static ConsoleCommand quitCommand;
    static ConsoleCommand writeConfigCommand;
    static ConsoleCommand writeDefaultsCommand;
    Cmd_AddCommand("quit", Com_Quit_f, &quitCommand);
    Cmd_AddCommand("writeconfig", Com_WriteConfig_f, &writeConfigCommand);
    Cmd_AddCommand("writedefaults", Com_WriteDefaults_f, &writeDefaultsCommand);
    version = Dvar_RegisterString("version", "", DVAR_READ_ONLY, "Game version");
    Dvar_SetString(version, va("%s %s build %s %s", VRN_GAME_NAME, VRN_PRODUCT, Com_GetBuildString(), VRN_PLATFORM));
    // Holds the major number alone, which is "1".
    shortversion = Dvar_RegisterString("shortversion", VRN_VERSION_MAJOR, DVAR_READ_ONLY | DVAR_SERVERINFO, "Short game version");
    Sys_Init();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    // The low 32 bits of the counter give a starting number that varies from run to run.
    Netchan_Init((int)counter.LowPart);
    Com_InitScriptInstances();
    SV_Init();
    Com_InitWinsock();
    debugCurves = Dvar_RegisterBool("debugCurves", false, 0, "Draw active curves.");
    for (int i = 0; i < SCRIPT_CURVE_COUNT; ++i)
        Curve_Init(i);
    // The value chosen during start-up is not to be taken for a later change.
    Dvar_ClearModified(dedicated);
    CL_InitOnce();
    if (!dedicated->current.integer)
        CL_Init(0);
    com_frameTime = Sys_Milliseconds();
    // Third pass, after the server and client set-up, so that command-line values hold over
    // anything set there.
    Com_StartupVariable(nullptr);
    // The worker count is registered before the worker threads start, and the render thread exists
    // before CL_InitRenderer is called. A dedicated server skips all of this.
    if (!dedicated->current.integer)
    {
        r_smp_worker_threads = Dvar_RegisterInt("r_smp_worker_threads", Com_DefaultWorkerThreadCount(Sys_GetProcessorCount()),
                                                2, 8, 0, "Number of worker threads");
        Com_Printf(CON_CHANNEL_GFX, "Trying SMP acceleration...\n");
        if (!Sys_SpawnRenderThread(RB_BackendThread))
            Com_Error(ERR_FATAL, "Failed to create render thread");
        Jobs_StartWorkerThreads();
        Com_Printf(CON_CHANNEL_GFX, "...succeeded.\n");
        CL_InitRenderer();
        SND_Init();
    }
    Sys_FlushEvents();
    Live_Init();
    if (!dedicated->current.integer && !com_startupIntroPlayed->current.enabled)
        Cbuf_AddText(0, "cinematic Tessmark\n");
    if (useFastFile->current.enabled)
    {
        // Closes the allocation opened by PMem_BeginAlloc; what is allocated later no longer
        // belongs to "$init".
        PMem_EndAlloc("$init", 0);
        com_initInProgress = false;
        Com_Printf(CON_CHANNEL_SYSTEM, "end $init %d ms\n", Sys_Milliseconds() - initStartTime);
    }
    com_fullyInitialized = 1;
    Com_Printf(CON_CHANNEL_SYSTEM, "--- Common Initialization Complete ---\n");
    if (logfile->current.integer)
        Com_DvarDump(CON_CHANNEL_LOGFILE_ONLY);
}

// Works in three stages, each setting the restart point anew. Com_SetRestartPoint gives 0 when it
// is set and non-zero when an error comes back to it. An error in the first or last stage ends in
// Sys_Error, while one from the command-line commands is cleaned up and survived.
void Com_InitGuarded()
{
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
        Com_Init(sys_cmdline);
    else
        Sys_Error("Error during initialization:\n%s\n", Com_GetErrorMessage());

    // An error abandons the remaining command-line lines; there is no else branch because
    // com_errorEntered is tested next.
    if (Com_SetRestartPoint(restartPoint) == 0)
        Com_AddStartupCommands();
    if (com_errorEntered)
    {
        Com_ErrorCleanup();
        Com_QuitUnattendedAfterDrop();
    }

    // A command-line command may already have started a server; only without one is the user
    // interface brought up here.
    if (!sv_running->current.enabled)
    {
        if (Com_SetRestartPoint(restartPoint) == 0)
        {
            // Com_Init normally has the renderer running on a client, so this covers the cases
            // where it is not.
            if (!CL_IsRendererStarted())
                CL_InitRenderer();
            R_BeginRemoteScreenUpdate();
            CL_EnsureUIStarted();
            R_EndRemoteScreenUpdate();
        }
        else
        {
            Sys_Error("Error during initialization:\n%s\n", Com_GetErrorMessage());
        }
    }
}
