// The builtins that end a level or a mission, play videos and keep values
// across missions: exitlevel, changelevel, missionsuccess, missionfailed,
// cinematic and the in-game videos, the mission dvars, the persistent profile
// values and makedvarserverinfo.
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "client/client.h"
#include "core/core.h"
#include "game/g_frame.h"
#include "game/g_local.h"
#include "game/scr/g_scr_core.h"
#include "game/scr/g_scr_handlers.h"
#include "party/party.h"
#include "server/server.h"
#include "sound/sound.h"

namespace
{
// Most script calls handled here leave a request on shared state instead of acting at once: level
// changes and exit cinematics fill fields of level, and in-game videos fill cinematicQueue under a
// lock. The exitlevel builtin differs, as it calls ExitLevel itself. ChangeLevel does the work for
// both changelevel and missionsuccess, and the level-ending calls read and check their arguments
// before they write to level. The keep flag they store decides at shutdown whether clients keep
// their script objects. Profile values live in dvars named "mg" plus an index, which the setter
// and the getter share.
const int kInst = SCRIPTINSTANCE_SERVER;

enum
{
    EXIT_STATE_MAP_RESTART = 1,
    EXIT_STATE_EXIT_LEVEL = 3,
    CINEMATIC_IN_GAME = 0,
    CINEMATIC_IN_GAME_SYNC = 5,
    CINEMATIC_IN_GAME_LOOP = 2,
    CINEMATIC_IN_GAME_LOOP_RESIDENT = 26,
    CINEMATIC_LOOP_FROM_FASTFILE_PROBES = 18,
    CINEMATIC_LOOP_FROM_FASTFILE = 58,
    MISSION_GLOBAL_MAX_VALUE = 255,
    DVAR_VALUE_SIZE = 1536,
    SERVER_INFO_DVAR_FLAGS = DVAR_EXTERNAL | DVAR_SERVER_EXTRA,
};

// A zero string id matches nobody. Without that test, an entity whose classname is 0 would pass as
// a player when the name lookup yields 0.
bool IsPlayer(const GameEntity &ent, ScrStringId player)
{
    return ent.inUse && player && ent.classname == player;
}

// Returns the lowest-numbered match, or null when there is none. With living set, a player at
// health 0 or below is passed over and the search goes on.
GameEntity *FindPlayer(bool living)
{
    const ScrStringId player = Scr_FindString("player", 0);
    for (int i = 0; i < level.num_entities; ++i)
    {
        if (IsPlayer(g_entities[i], player) && (!living || g_entities[i].health >= 1))
            return &g_entities[i];
    }
    return nullptr;
}

// Seconds of a script argument as milliseconds, rounded to the nearest.
int ExitTimeParam(unsigned index)
{
    // 1.5 s gives 1500. The sign is tested after rounding, so -0.0004 s becomes 0 ms and is
    // accepted, while -0.001 s becomes -1 and is refused.
    const int exitTime = (int)lroundf(GScr_IntRangeFloat(index, Scr_GetFloat(kInst, index), 1000.0f, "exitTime"));
    if (exitTime < 0)
        GScr_ParamError(index, "exitTime cannot be negative");
    return exitTime;
}

// The fade that a level change with an explicit time takes instead, when
// "g_changelevel_time" asks for one.
int ChangeLevelTimeOverride(int exitTime)
{
    // The dvar is in seconds and the result in milliseconds: 2.5 gives 2500. A missing, zero or
    // negative dvar leaves the caller's time as it is.
    const Dvar *changeTime = Dvar_FindVar("g_changelevel_time");
    // The dvar goes up to the largest float; past 10^9 ms (11 days) the
    // fade stops growing rather than leaving the int range.
    if (changeTime && changeTime->current.value > 0.0f)
        return changeTime->current.value < 1.0e6f ? (int)(changeTime->current.value * 1000.0f) : 1000000000;
    return exitTime;
}

// A name that goes to the command buffer when the level ends. An empty one
// is kept: without a next map the game returns to the menu, without a
// cinematic the victory screen stands alone.
const char *LevelExitNameParam(unsigned index, const char *what)
{
    const char *name = Scr_GetString(kInst, index);
    if (name[0] && !G_IsValidLevelExitName(name))
        GScr_ParamError(index,
                        "Illegal %s name \"%.64s\": a %s name holds only letters, digits, '_', '-' and '/', at most "
                        "63 of them",
                        what, name, what);
    return name;
}

// Returns false when the change was refused without an error.
bool ChangeLevel()
{
    // A change needs a player with health of at least 1 and no reload under way; a refusal leaves
    // level untouched.
    if (!FindPlayer(true) || Dvar_GetInt("g_reloading"))
        return false;
    const unsigned numParams = Scr_GetNumParam(kInst);
    // Arguments the script leaves out fall back to what level already holds, so a fade time set
    // earlier still applies.
    int keepPersistent = level.keepPersistent;
    int exitTime = level.exitFadeTime;
    if (numParams >= 2)
        keepPersistent = Scr_GetInt(kInst, 1);
    // The dvar can replace the time only when the script passes a third argument; the fallback
    // from level is not overridden.
    if (numParams >= 3)
        exitTime = ChangeLevelTimeOverride(ExitTimeParam(2));
    // The name is checked before the first write to level, so an illegal one cannot leave half a
    // request behind.
    const char *mapName = LevelExitNameParam(0, "map");
    level.keepPersistent = keepPersistent;
    level.exitFadeTime = exitTime;
    level.exitRequested = 1;
    I_strncpyz(level.nextMap, mapName, sizeof(level.nextMap));
    return true;
}

void QueueInGameCinematic(int flags, const char *usage)
{
    // The argument is checked and fetched before the lock is taken, because a script error raised
    // inside would leave the critical section held.
    if (Scr_GetNumParam(kInst) != 1)
        GScr_Error("%s", usage);
    const char *name = Scr_GetString(kInst, 0);
    Sys_EnterCriticalSection(CRITSECT_CINEMATIC);
    // Name and flags change under one lock, so a reader that takes it too cannot pair a new name
    // with the old flags. A name too long for the queue is cut.
    I_strncpyz(cinematicQueue.queuedName, name, sizeof(cinematicQueue.queuedName));
    cinematicQueue.queuedFlags = flags;
    Sys_LeaveCriticalSection(CRITSECT_CINEMATIC);
}

const Dvar *MissionGlobalDvar(int index)
{
    // Sixteen bytes hold "mg", the longest int (11 characters with its sign) and the terminator.
    // Index 7 gives "mg7".
    char name[16];
    snprintf(name, sizeof(name), "mg%d", index);
    return Dvar_FindVar(name);
}
}   // namespace

void GScr_ExitLevel()
{
    // The level can be ended this way once: a second call, or one after a map restart, stops here
    // with an error.
    if (level.exitLevelState)
        GScr_Error("%s", level.exitLevelState == EXIT_STATE_MAP_RESTART ? "map_restart already called"
                                                                        : "exitlevel already called");
    const int keepPersistent = Scr_GetNumParam(kInst) ? Scr_GetInt(kInst, 0) : 0;
    // The state and the keep flag are set before ExitLevel runs, so that the code it reaches
    // already sees them. The argument is read earlier still, so a bad one does not mark the level
    // as ending.
    level.exitLevelState = EXIT_STATE_EXIT_LEVEL;
    level.keepPersistent = keepPersistent;
    SV_RecordRoundResults();
    ExitLevel();
}

void GScr_ChangeLevel()
{
    ChangeLevel();
}

void GScr_MissionSuccess()
{
    // With at most two arguments, ChangeLevel gets no time from the script, so the fade stays at
    // level.exitFadeTime.
    if (Scr_GetNumParam(kInst) > 2)
        GScr_Error("missionSuccess only takes two parameters: missionSuccess(nextMap, persistent)\n");
    ChangeLevel();
    level.victoryScreen = 1;
}

void GScr_MissionFailed()
{
    // A dead player is enough here, unlike in ChangeLevel, which needs a living one.
    if (!FindPlayer(false))
        return;
    G_MissionFailed();
    level.missionFailed = 1;
}

void GScr_Cinematic()
{
    if (Dvar_GetInt("g_reloading"))
        return;
    const unsigned numParams = Scr_GetNumParam(kInst);
    int exitTime = level.exitFadeTime;
    if (numParams >= 2)
        exitTime = ExitTimeParam(1);
    // The third argument's value is not read; its presence alone lets the dvar replace the time.
    if (numParams >= 3)
        exitTime = ChangeLevelTimeOverride(exitTime);
    const char *name = LevelExitNameParam(0, "cinematic");
    level.exitFadeTime = exitTime;
    level.exitRequested = 1;
    level.victoryScreen = 1;
    I_strncpyz(level.cinematicOnExit, name, sizeof(level.cinematicOnExit));
}

void GScr_CinematicInGame()
{
    QueueInGameCinematic(CINEMATIC_IN_GAME, "cinematicingame takes one parameter: cinematicingame(<cinematic name>)\n");
}

void GScr_CinematicInGameSync()
{
    QueueInGameCinematic(CINEMATIC_IN_GAME_SYNC,
                         "cinematicingamesync takes one parameter: cinematicingamesync(<cinematic name>)\n");
}

void GScr_CinematicInGameLoop()
{
    QueueInGameCinematic(CINEMATIC_IN_GAME_LOOP,
                         "cinematicingameloop takes one parameter: cinematicingameloop(<cinematic name>)\n");
}

void GScr_CinematicInGameLoopResident()
{
    QueueInGameCinematic(CINEMATIC_IN_GAME_LOOP_RESIDENT, "CinematicInGameLoopResident takes one parameter: "
                                                          "CinematicInGameLoopResident(<cinematic name>)\n");
}

void GScr_CinematicInGameLoopFromFastFile()
{
    const int flags =
        Dvar_GetBool("r_reflectionProbeGenerate") ? CINEMATIC_LOOP_FROM_FASTFILE_PROBES : CINEMATIC_LOOP_FROM_FASTFILE;
    QueueInGameCinematic(flags, "CinematicInGameLoopFromFastfile takes one parameter: "
                                "CinematicInGameLoopFromFastfile(<cinematic name>)\n");
}

void GScr_StopCinematicInGame()
{
    if (Scr_GetNumParam(kInst))
        GScr_Error("stopcinematicingame takes no parameters: stopcinematicingame()\n");
    R_Cinematic_ClearQueued();
    Sys_EnterCriticalSection(CRITSECT_CINEMATIC);
    // The two locks nest in this order and are released in reverse. Code that takes both must keep
    // the order, or two threads could each wait for the other.
    Sys_EnterCriticalSection(CRITSECT_CINEMATIC_TARGET);
    cinematicQueue.currentName[0] = 0;
    cinematicQueue.stopRequested = 1;
    Sys_LeaveCriticalSection(CRITSECT_CINEMATIC_TARGET);
    Sys_LeaveCriticalSection(CRITSECT_CINEMATIC);
}

void GScr_SetMissionDvar()
{
    const char *name = Scr_GetString(kInst, 0);
    // strcmp gives 0 on a match, so the error needs both comparisons to fail. The match is exact,
    // case included.
    if (strcmp(name, "mis_01") && strcmp(name, "mis_difficulty"))
        GScr_Error("Invalid mission dvar name: %s\n", name);
    const Dvar *dvar = Dvar_FindVar(name);
    if (!dvar)
        GScr_Error("Mission dvar has valid name, but was not found: %s\n", name);
    if (dvar->type != DVAR_TYPE_INT && dvar->type != DVAR_TYPE_STRING)
        GScr_Error("Mission dvar has valid name, but invalid type: %s is of type %i\n", name, (int)dvar->type);
    // The dvar's own type decides how the second argument is read, so its type does not change.
    if (dvar->type == DVAR_TYPE_INT)
        Dvar_SetInt(dvar, Scr_GetInt(kInst, 1), DVAR_SOURCE_SCRIPT);
    else
        Dvar_SetString(dvar, Scr_GetString(kInst, 1));
    Com_Printf(CON_CHANNEL_SYSTEM, " * SetMissionDvar(): \"%s\" set to \"%s\".\n", name,
               Dvar_ValueToString(dvar, dvar->current));
}

void GScr_SetPersistentProfileVar()
{
    if (Scr_GetNumParam(kInst) != 2)
        GScr_Error("SetPersistentProfileVar() called with wrong params.\n");
    const int index = Scr_GetInt(kInst, 0);
    const int value = Scr_GetInt(kInst, 1);
    // The index must stay below MISSION_GLOBAL_MAX_DVARS, while the value limit is inclusive: 255
    // passes and 256 is refused.
    if (index < 0 || index >= MISSION_GLOBAL_MAX_DVARS)
        GScr_Error("SetPersistentProfileVar() called with wrong param range. Index must be 0 to "
                   "MISSION_GLOBAL_MAX_DVARS.\n");
    if (value < 0 || value > MISSION_GLOBAL_MAX_VALUE)
        GScr_Error("SetPersistentProfileVar() called with wrong param range. Value must be 0 to 255.\n");
    char name[16];
    snprintf(name, sizeof(name), "mg%d", index);
    Dvar_SetIntByName(name, value);
}

void GScr_GetPersistentProfileVar()
{
    if (Scr_GetNumParam(kInst) != 2)
        GScr_Error("GetPersistentProfileVar() called with wrong params.\n");
    const int index = Scr_GetInt(kInst, 0);
    const int defaultValue = Scr_GetInt(kInst, 1);
    // A script error would end the thread: the call reports the error and
    // gives the caller its default.
    if (index < 0 || index >= MISSION_GLOBAL_MAX_DVARS)
    {
        Com_PrintError(CON_CHANNEL_SCRIPT, "GetPersistentProfileVar() called with wrong param range. Index must be 0 "
                                           "to MISSION_GLOBAL_MAX_DVARS.\n");
        Scr_AddInt(kInst, defaultValue);
        return;
    }
    // The stored value counts only when the dvar exists and the profile of the first local
    // client's controller is loaded; otherwise the script gets its default. Each path hands back
    // exactly one value.
    const Dvar *dvar = MissionGlobalDvar(index);
    if (dvar && GamerProfile_IsLoaded(CL_GetControllerForLocalClient(0)))
        Scr_AddInt(kInst, dvar->current.integer);
    else
        Scr_AddInt(kInst, defaultValue);
}

void GScr_MakeDvarServerInfo()
{
    const char *name = Scr_GetString(kInst, 0);
    if (const Dvar *dvar = Dvar_FindVar(name))
    {
        // An existing dvar keeps its value and its other flags. The cast is needed because the
        // lookup returns a const pointer.
        const_cast<Dvar *>(dvar)->flags |= DVAR_SERVER_EXTRA;
        return;
    }
    char value[DVAR_VALUE_SIZE];
    GScr_DvarValueText(value, DVAR_VALUE_SIZE - 1);
    // Reached only for an unknown name: the new dvar is a string, even when the script's value is
    // a number.
    Dvar_RegisterString(name, value, SERVER_INFO_DVAR_FLAGS, "Script defined user info dvar");
}
