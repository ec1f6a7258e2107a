// One frame of the whole program, its timing, and the engine's per-level
// operations (level zones, level memory, level reset).
#include "core/com_main.h"

#include <limits.h>
#include <windows.h>

#include "core/cmd.h"
#include "core/com_config.h"
#include "core/com_dobj.h"
#include "core/com_error.h"
#include "core/com_print.h"
#include "core/com_string.h"
#include "core/dvar.h"
#include "core/files.h"
#include "core/sys_events.h"
#include "core/sys_input.h"
#include "core/sys_thread.h"
#include "core/universal/com_memory.h"
#include "animation/animation.h"
#include "client/client.h"
#include "clientgame/clientgame.h"
#include "collision/collision.h"
#include "database/database.h"
#include "effects/effects.h"
#include "game/game.h"
#include "party/party.h"
#include "physics/physics.h"
#include "renderer/renderer.h"
#include "script/script.h"
#include "server/server.h"
#include "ui/ui.h"

// Runs one pass of the main loop: it measures how much time the frame stands for, scales and
// clamps it, steps the server, then the client, effects and screen. Com_Frame wraps the pass in a
// restart point, so an error raised inside unwinds to it, is cleaned up, and the menus are brought
// back under a second restart point. The level functions queue a map's zones and release or reset
// level memory in a fixed order. Times are engine milliseconds held in ints, and the code warnings
// are guarded by their own critical section.
int com_frameTime;
// Counts the frames that ran to their end; a frame cut short by an error does not advance it.
int com_frameNumber;
float com_timescaleValue = 1.0f;
// Scaled frame length over real frame length, set by Com_ModifyMsec after its clamp.
float com_timeScaleRatio = 1.0f;
bool com_animCheck;
ProfileTimingRecord com_profileRecords[COM_PROFILE_RECORD_COUNT];

namespace
{
// The time up to which frames have been accounted for. On a client it can run ahead of the clock,
// and the end of the frame then waits for it.
int com_targetTime;
int com_frameEndTime;
// Zero until the first check, which therefore has no earlier frame to measure against.
int com_lastCodeWarningTime;

enum { CODE_WARNING_COUNT = 9 };
struct CodeWarning
{
    int expiryTime;   // on the engine clock, which wraps
    Material *material;
    bool raised;   // until its expiry is seen to pass
};
CodeWarning codeWarnings[CODE_WARNING_COUNT];
// One past the highest index raised since the last clear, not the number of warnings lit: raising
// index 6 alone makes it 7.
int codeWarningCount;

// Situation codes of the menus shown when no level runs.
enum
{
    UIMENU_MAIN = 1,
    UIMENU_ONLINE_LOBBY = 19,
    UIMENU_SYSTEMLINK_LOBBY = 21,
    UIMENU_ONLINE_BROWSER = 22,
};

// The request lives on this stack frame and its name points into the caller's buffer, itself a
// local in the map loaders, so neither may be relied on after the call returns.
void Com_QueueZone(const char *name, int loadFlags, int freeFlags)
{
    XZoneRequest request;
    request.name = name;
    request.loadFlags = loadFlags;
    request.freeFlags = freeFlags;
    DB_LoadZoneList(&request, 1, 0);
}
} // namespace

void Com_UpdateTimingRecord(ProfileTimingRecord *record)
{
    // A running average that gives the newest frame a tenth of the weight: an average of 100 and a
    // frame of 200 give (900 + 200) / 10 = 110.
    record->average = (record->average * 9 + record->frameTotal) / 10;
    record->calls = 0;
    if (record->sampling)
    {
        record->sum += record->frameTotal;
        // The slots are kept in ascending order, so slot 0 holds the smallest and is the one given
        // up. With three slots 1, 5, 9 a new total of 7 makes 7, 5, 9, which sorts to 5, 7, 9; the
        // largest totals thus gather at the top.
        record->rank[0] = record->frameTotal;
        bool swapped = true;
        while (swapped)
        {
            swapped = false;
            for (int i = 0; i + 1 < COM_PROFILE_RANK_SLOTS; ++i)
            {
                if (record->rank[i] > record->rank[i + 1])
                {
                    uint64_t t = record->rank[i];
                    record->rank[i] = record->rank[i + 1];
                    record->rank[i + 1] = t;
                    swapped = true;
                }
            }
        }
        // Sampling switches itself off after 180 frames, leaving the sum and ranks to be read.
        if (++record->samples >= 180)
            record->sampling = 0;
    }
    // Cleared last, as the average, the sum and the ranks above all read it.
    record->frameTotal = 0;
}

int Com_ModifyMsec(int msec)
{
    int result;
    bool scaled = false;
    if (fixedtime->current.integer)
    {
        result = fixedtime->current.integer;
        scaled = true;
    }
    else if (com_timescale->current.value != 1.0f || com_timescaleValue != 1.0f || timescale->current.value != 1.0f)
    {
        float product = (float)msec * timescale->current.value * com_timescale->current.value * com_timescaleValue;
        // Halves round up. A long stall at the largest scales is past what an
        // int holds (its conversion would give the smallest int): it is as
        // long a frame as any, and the clamp below takes it.
        const float rounded = product + 0.5f;
        result = rounded < 2147483648.0f ? (int)rounded : INT_MAX;
        scaled = true;
    }
    else
    {
        result = msec;
    }
    // A slow scale can round a short frame down to nothing: 1 ms at 0.25 becomes 0.75 after the
    // half is added, which converts to 0. It is raised to 1 so that time still moves.
    if (result < 1)
        result = 1;

    int clamp;
    if (dedicated->current.integer)
    {
        clamp = 5000;
        if (result > 500 && result < 500000)
            Com_PrintWarning(CON_CHANNEL_SYSTEM, "Hitch warning: %i msec frame time\n", result);
    }
    else
    {
        // With a local server running, a long stall is cut to com_maxFrameTime, so the game slows
        // down instead of taking one huge step.
        clamp = sv_running->current.enabled ? com_maxFrameTime->current.integer : 5000;
    }
    if (result > clamp)
        result = clamp;
    // Taken after the clamp, so it includes the cut. Unscaled frames report 1 even when clamped,
    // and a zero msec is kept out of the division.
    com_timeScaleRatio = (scaled && msec != 0) ? (float)result / (float)msec : 1.0f;
    return result;
}

int Com_MinFrameTime()
{
    int minMsec = 1;
    if (com_maxfps->current.integer > 0 && !dedicated->current.integer)
    {
        // Integer division: a limit of 60 gives 16 ms. Limits above 1000 give 0, which is raised
        // to 1.
        minMsec = 1000 / com_maxfps->current.integer;
        if (!minMsec)
            minMsec = 1;
    }
    return minMsec;
}

// Forgets the material pointers as well as the expiry times, so each warning registers its
// material again when next raised. This matters once the renderer that supplied them has been shut
// down.
void Com_ClearCodeWarnings()
{
    Sys_EnterCriticalSection(CRITSECT_CODE_WARNING);
    for (int i = 0; i < CODE_WARNING_COUNT; ++i)
        codeWarnings[i] = CodeWarning{};
    codeWarningCount = 0;
    Sys_LeaveCriticalSection(CRITSECT_CODE_WARNING);
}

void Com_SetCodeWarning(int durationMs, int index, const char *materialName)
{
    // The dvar pointer is tested too, so a call made before it is registered does nothing.
    if (!com_statmon || !com_statmon->current.enabled || index < 0 || index >= CODE_WARNING_COUNT)
        return;
    Sys_EnterCriticalSection(CRITSECT_CODE_WARNING);
    // Added in unsigned because a signed overflow is undefined. At 2147483632 a duration of 3000
    // wraps to a negative expiry, yet the unsigned difference taken when it is tested is still
    // 3000.
    codeWarnings[index].expiryTime = (int)((unsigned)Sys_Milliseconds() + (unsigned)durationMs);
    codeWarnings[index].raised = true;
    // Registered once and kept for later raises. If the renderer has not started, the warning is
    // still timed and a later raise tries again.
    if (!codeWarnings[index].material && CL_IsRendererStarted())
        codeWarnings[index].material = Material_Register(materialName, 0);
    if (index >= codeWarningCount)
        codeWarningCount = index + 1;
    Sys_LeaveCriticalSection(CRITSECT_CODE_WARNING);
}

// Not a pure query: it also retires a warning whose time has run out, which is why
// Com_UpdateCodeWarnings calls it and ignores the answer.
bool Com_IsCodeWarningActive(int index)
{
    if (index < 0 || index >= CODE_WARNING_COUNT)
        return false;
    Sys_EnterCriticalSection(CRITSECT_CODE_WARNING);
    CodeWarning &warning = codeWarnings[index];
    // A raised warning is lit until its expiry passes; it is dropped then, as
    // the clock reaching half a wrap on would put the expiry ahead again.
    const bool active = warning.raised && (int)((unsigned)warning.expiryTime - (unsigned)Sys_Milliseconds()) > 0;
    warning.raised = active;
    Sys_LeaveCriticalSection(CRITSECT_CODE_WARNING);
    return active;
}

void Com_UpdateCodeWarnings()
{
    if (!com_statmon->current.enabled)
        return;
    if (FS_TakeFileReadDuringPlayFlag())
        Com_SetCodeWarning(3000, 1, "code_warning_file");
    int now = Sys_Milliseconds();
    // The clock's difference is taken in unsigned, as it may wrap between two
    // frames.
    if (com_lastCodeWarningTime && (int)((unsigned)now - (unsigned)com_lastCodeWarningTime) > 33)
        Com_SetCodeWarning(3000, 0, "code_warning_fps");
    com_lastCodeWarningTime = now;
    if (SV_GetFrameTimeMeasure() > 50)
        Com_SetCodeWarning(3000, 6, "code_warning_serverfps");
    // Each frame drops the warnings that have run out, long before the clock
    // could come round to their expiry again.
    for (int i = 0; i < codeWarningCount; ++i)
        Com_IsCodeWarningActive(i);
}

// An active party takes precedence and picks a lobby by network kind; without one, online play
// opens the browser and everything else the main menu.
void Com_ActivateSituationMenu(int localClientNum)
{
    int menu = UIMENU_MAIN;
    if (Party_IsActive(PARTY_INSTANCE_PARTY))
        menu = Dvar_GetBool("systemlink") ? UIMENU_SYSTEMLINK_LOBBY : UIMENU_ONLINE_LOBBY;
    else if (Dvar_GetBool("onlinegame") && !liveLocalPlay)
        menu = UIMENU_ONLINE_BROWSER;
    UI_SetActiveMenu(localClientNum, menu);
}

// Applies a change of the latched "dedicated" value between the server and client halves of a
// frame. A nonzero value is registered again as read-only, the flag the first test returns on.
void Com_CheckDedicatedChange()
{
    if ((dedicated->flags & DVAR_READ_ONLY) || dedicated->latched.integer == dedicated->current.integer)
        return;
    const char **names = dedicated->domain.enumeration.strings;
    dedicated = Dvar_RegisterEnum("dedicated", 0, names, DVAR_LATCHED, "True if this is a dedicated server");
    if (dedicated->current.integer)
        dedicated = Dvar_RegisterEnum("dedicated", 0, names, DVAR_READ_ONLY, "True if this is a dedicated server");
    Dvar_ClearModified(dedicated);
    // The client goes first, then the back end is waited for before the renderer it works for is
    // taken down. The warnings are cleared after that because they hold the renderer's materials.
    CL_Shutdown(0);
    R_WaitForBackEnd();
    CL_ShutdownRenderer();
    Com_ClearCodeWarnings();
    CL_DedicatedStart();
    SV_AddChatCommands();
}

void Com_FrameBody()
{
    Com_WriteConfigIfModified();
    com_animCheck = com_animCheckDvar->current.enabled;
    int minMsec = Com_MinFrameTime();

    if (sys_lockThreads->modified)
    {
        Dvar_ClearModified(sys_lockThreads);
        if (sys_lockThreads->current.enabled)
            Sys_LockThreadAffinity();
        else
            Sys_UnlockThreadAffinity();
    }

    int msec = 0;
    if (dedicated->current.integer)
    {
        for (int pass = 0; pass < 50; ++pass)
        {
            Com_EventLoop();
            com_frameTime = Sys_Milliseconds();
            // If the clock lies behind the target, the target is pulled back to it, so the elapsed
            // time cannot come out negative.
            if (com_frameTime < com_targetTime)
                com_targetTime = com_frameTime;
            // A dedicated server waits here for its minimum frame time, handling events between
            // one-millisecond sleeps. The wait ends after 50 passes at the latest.
            if (com_frameTime - com_targetTime >= minMsec)
                break;
            Sleep(1);
        }
        msec = com_frameTime - com_targetTime;
        com_targetTime = com_frameTime;
    }
    else
    {
        for (int pass = 0; pass < 50; ++pass)
        {
            Com_EventLoop();
            com_frameTime = Sys_Milliseconds();
            if (com_frameTime < com_targetTime)
                com_targetTime = com_frameTime;
            // A client waits only for the clock to move at all; the frame limit is kept by the
            // sleep at the end of the frame.
            if (com_frameTime - com_targetTime > 0)
                break;
            Sleep(1);
        }
        msec = com_frameTime - com_targetTime;
        // A short frame is charged the full minimum. With a minimum of 16 and 5 ms elapsed, the
        // target moves on 16 and stands 11 ms ahead of the clock.
        if (msec < minMsec)
            msec = minMsec;
        com_targetTime += msec;
        if (!msec)
            msec = 1;
    }

    Cbuf_Execute(0, 0);
    Cbuf_ExecuteServerBuffer();
    msec = Com_ModifyMsec(msec);
    // The server's return value replaces msec and is what the effects and physics below advance
    // by.
    msec = SV_Frame(msec);
    Com_CheckDedicatedChange();
    // Tested after the change check, so a switch to dedicated in this very frame skips the client
    // work whose client was just shut down.
    if (dedicated->current.integer)
        return;

    com_frameEndTime = com_targetTime;
    CL_InputFrame();
    // Events and commands are drained a second time, so input that came in during the server frame
    // reaches the client in this frame.
    Com_EventLoop();
    Cbuf_Execute(0, 0);
    Cbuf_ExecuteServerBuffer();
    CL_Frame(0);
    // Cleared after the client frame, which thus still sees the changed flags.
    Dvar_ClearModifiedFlags(DVAR_USERINFO);
    if (!UI_IsFullscreenMenuOpen(0) && (clientConnectionState == 0 || clientConnectionState == 2))
        Com_ActivateSituationMenu(0);
    Destructible_Frame(msec);
    Clouds_Frame(msec);
    Ragdoll_UpdateAll(msec);
    XDoll_UpdateAll(msec);
    R_AddDynEntsToScene();   // stand-in for the renderer's scene preparation, which does not exist yet
    SCR_UpdateScreen();
    Com_UpdateCodeWarnings();
    R_SleepUntilFrameTime(com_frameEndTime);
}

void Com_Frame()
{
    for (int i = 0; i < COM_PROFILE_RECORD_COUNT; ++i)
        Com_UpdateTimingRecord(&com_profileRecords[i]);

    ComRestartPoint restartPoint;
    // Falls into the body when armed. An error in the body comes back here with a nonzero value,
    // skips the rest of the frame and continues at the check below.
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        R_ReleaseDeviceLock();
        DB_SyncLoadedAssets();
        Com_FrameBody();
        ++com_frameNumber;
    }

    Sys_EnterCriticalSection(CRITSECT_COM_ERROR);
    // Tested on both paths, so a recorded error that did not unwind this thread is handled as
    // well.
    if (com_errorEntered)
    {
        Com_ErrorCleanup();
        Sys_LeaveCriticalSection(CRITSECT_COM_ERROR);
        Com_QuitUnattendedAfterDrop();
        if (!CL_IsRendererStarted())
            CL_InitRenderer();
        // Called after the critical section is left. It arms a restart point of its own, since the
        // one here was disarmed if an error unwound to it.
        Com_RestartAfterError();
        return;
    }
    Sys_LeaveCriticalSection(CRITSECT_COM_ERROR);
}

void Com_LoadMapLoadZone(const char *mapName)
{
    DB_ResetZoneProgress();
    // Whole, as the map's other zone names: cut to a zone name's size, a long
    // map's load zone would be the map's own zone.
    char zoneName[MAX_ZONE_NAME * 2];
    Com_sprintf(zoneName, sizeof(zoneName), "%s_load", mapName);
    Com_QueueZone(zoneName, 0x20, 0x160);
}

void Com_LoadMapZones(const char *mapName)
{
    DB_ResetZoneProgress();
    // Room for the whole names: a name cut to a zone name's size would be
    // another zone (the map's own, for a patch of a long map name).
    char patchName[MAX_ZONE_NAME * 2];
    char zoneName[MAX_ZONE_NAME * 2];
    Com_sprintf(patchName, sizeof(patchName), "%s_patch", mapName);
    Com_sprintf(zoneName, sizeof(zoneName), "%s", mapName);
    // A mod's user map brings its archives in its own folder: they must be
    // in the search path before its zones load.
    DB_AddUserMapDirectory(mapName);
    DB_LoadLocalizedMapZone(mapName);
    Com_QueueZone(patchName, 0x100, 0x150);
    Com_QueueZone(zoneName, 0x10, 0x50);
}

void Com_LoadUiFastFile()
{
    if (useFastFile->current.enabled && !DB_IsZoneLoaded("ui"))
        Com_QueueZone("ui", 0x10, 0x172);
    UI_SetMapName("");
    R_BeginRemoteScreenUpdate();
    CL_EnsureUIStarted();
    R_EndRemoteScreenUpdate();
}

// Brings the menus back after a drop. A further error on the way ends the process with its message
// instead of starting another recovery, which could fail the same way without end.
void Com_RestartAfterError()
{
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        Com_LoadUiFastFile();
        Com_ActivateSituationMenu(0);
        IN_Frame();
        Com_EventLoop();
    }
    else
    {
        // The message goes through "%s" so that percent signs in it are not read as format
        // directives.
        Sys_Error("%s", Com_GetErrorMessage());
    }
}

// The full teardown: unlike Com_ResetLevel it unloads the zones, shuts down both script instances
// and shuts the debug memory down rather than clearing it.
void Com_ShutdownLevelMemory()
{
    XAnim_ReleaseEmptyName();
    CM_ClearCollisionMapRecord();
    Hunk_ShutdownMemory();
    if (useFastFile->current.enabled)
        DB_UnloadAllZones();
    Scr_Shutdown(SCRIPTINSTANCE_SERVER);
    Scr_Shutdown(SCRIPTINSTANCE_CLIENT);
    Hunk_ShutdownDebugMemory();
}

// Prepares for another level while keeping the zones loaded. Client and server let go of the level
// before its memory is released, and the name table, DObjs and flames are set up again only after
// that.
void Com_ResetLevel()
{
    CL_LevelShutdown();
    SV_LevelShutdown();
    XAnim_ReleaseEmptyName();
    CM_ClearCollisionMapRecord();
    Hunk_ShutdownMemory();
    Hunk_ClearDebugMemory();
    CL_ShutdownDebugData();
    Dvar_RegisterBool("debugCurves", false, 0, "Draw active curves.");
    Curve_InitAll();
    if (useFastFile->current.enabled)
    {
        Sys_SyncDatabase();
        DB_ClearInUseFlags();
    }
    Com_SetScriptDebugFlags();
    Com_ClearConsoleLineMark();
    XAnim_ResetNameTable();
    Com_InitDObjs();
    Flame_ResetAll();
}
