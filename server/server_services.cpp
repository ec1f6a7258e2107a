// Services that other subsystems use of the server: packets, chat commands,
// the level's shutdown and the state the command layer reads. No client
// connects until the server's network side exists.
#include <ctype.h>
#include <string.h>

#include "game/game.h"
#include "server/server.h"
#include "server/sv_client_local.h"
#include "server/sv_local.h"

void SV_LevelShutdown() {}

bool SV_IsGameFramePending()
{
    return false;
}

namespace
{
int sv_restartStateForTest;
} // namespace

int SV_GetRestartState()
{
    return sv_restartStateForTest;
}

void SV_SetRestartStateForTest(int state)
{
    sv_restartStateForTest = state;
}

// ---------------------------------------------------------------------------
// The game module's console commands and the game-mode dvars.

namespace
{
enum
{
    SV_LAST_SAVE_NAME_SIZE = 128,   // the first 127 characters name the save
};

// A game-mode dvar set to a truth: as a bool when it is one, else as "1" or
// "0"; created as an external string when it does not exist.
void SV_SetModeDvar(const char *name, bool value)
{
    const Dvar *dvar = Dvar_FindVar(name);
    if (!dvar)
    {
        Dvar_RegisterString(name, value ? "1" : "0", DVAR_EXTERNAL, "External Dvar");
        return;
    }
    if (dvar->type == DVAR_TYPE_BOOL)
        Dvar_SetBoolByName(name, value);
    else
        Dvar_SetStringByName(name, value ? "1" : "0");
}

void SV_SetGameSkill(int skill)
{
    Dvar_SetIntByName("g_gameskill", skill);
    SV_ApplyGameSkill();
}
void SV_DifficultyEasy_f()
{
    SV_SetGameSkill(0);
}
void SV_DifficultyMedium_f()
{
    SV_SetGameSkill(1);
}
void SV_DifficultyHard_f()
{
    SV_SetGameSkill(2);
}
void SV_DifficultyFu_f()
{
    SV_SetGameSkill(3);
}

void SV_DevSave_f()
{
    if (!SV_DvarIsSet("sv_running") || SV_GetState() != SS_GAME)
    {
        Com_Printf(CON_CHANNEL_SERVER, "Game is not running.\n");
        return;
    }
    if (!SV_DvarIsSet("sv_cheats"))
    {
        Com_Printf(CON_CHANNEL_SERVER, "Saving games from the console is cheat protected.\n");
        return;
    }
    if (SV_DvarIsSet("g_reloading"))
    {
        Com_Printf(CON_CHANNEL_SERVER, "savegame request ignored\n");
        return;
    }
    char name[1024];
    I_strncpyz(name, Cmd_ServerArgv(1), (int)sizeof(name));
    if (!name[0])
    {
        Com_Printf(CON_CHANNEL_SERVER, "syntax: devsave <name>\n");
        return;
    }
    if (char *dot = strrchr(name, '.'))
        *dot = 0;
    char description[1024], third[1024];
    I_strncpyz(description, Cmd_ServerArgv(2), (int)sizeof(description));
    I_strncpyz(third, Cmd_ServerArgv(3), (int)sizeof(third));
    SV_QueueSave(2, name, description, third, 6, 0);
}

void SV_UpdateSaveGameAvailable_f()
{
    Dvar_SetBoolByName("sv_saveDeviceAvailable", true);
    char name[SV_LAST_SAVE_NAME_SIZE];
    I_strncpyz(name, Dvar_GetString("sv_lastSaveGame"), (int)sizeof(name));
    Dvar_SetBoolByName("sv_saveGameAvailable", name[0] && SaveGame_IsCurrentVersion(name));
}

// The usage of the server instance's script variables, as the waiting threads' dump counts it.
void SV_ScriptUsage_f()
{
    Scr_DumpScriptThreads(SCRIPTINSTANCE_SERVER);
}

void SV_StringUsage_f()
{
    MT_DumpFreeBuckets(SCRIPTINSTANCE_SERVER);
}

void SV_SaveGameLastCommit_f()
{
    if (SV_DvarIsSet("sv_running"))
        SaveGame_WriteLastToDevice();
}

struct SvServiceCommand
{
    const char *name;
    ConsoleCommandHandler handler;
};
// In registration order.
const SvServiceCommand sv_serviceCommands[] = {
    {"update_sv_savegameavailable", SV_UpdateSaveGameAvailable_f},
    {"scriptUsage", SV_ScriptUsage_f},
    {"difficultyEasy", SV_DifficultyEasy_f},
    {"difficultyMedium", SV_DifficultyMedium_f},
    {"difficultyHard", SV_DifficultyHard_f},
    {"difficultyFu", SV_DifficultyFu_f},
    {"stringUsage", SV_StringUsage_f},
    {"devsave", SV_DevSave_f},
    {"savegame_lastcommit", SV_SaveGameLastCommit_f},
};
enum
{
    SV_SERVICE_COMMAND_COUNT = sizeof(sv_serviceCommands) / sizeof(sv_serviceCommands[0]),
};
ConsoleCommand sv_serviceConsoleCommands[SV_SERVICE_COMMAND_COUNT];
ConsoleCommand sv_serviceServerCommands[SV_SERVICE_COMMAND_COUNT];
}   // namespace

bool SV_DvarIsSet(const char *name)
{
    const Dvar *dvar = Dvar_FindVar(name);
    return dvar && Dvar_GetInt(name) != 0;
}

const char *SV_DvarText(const char *name)
{
    return Dvar_FindVar(name) ? Dvar_GetString(name) : "";
}

void SV_AddGameServiceCommands()
{
    for (int i = 0; i < SV_SERVICE_COMMAND_COUNT; ++i)
    {
        Cmd_AddCommand(sv_serviceCommands[i].name, Cmd_ServerCommandStub, &sv_serviceConsoleCommands[i]);
        Cmd_AddServerCommand(sv_serviceCommands[i].name, sv_serviceCommands[i].handler,
                             &sv_serviceServerCommands[i]);
    }
}

void SV_SetGameModeDvars()
{
    const char *gametype = SV_DvarText("ui_gametype");
    if (SV_DvarIsSet("onlinegame"))
    {
        if (!strcmp(gametype, "zom"))
        {
            SV_SetModeDvar("arcademode", false);
            SV_SetModeDvar("zombiemode", true);
        }
        else if (!strcmp(gametype, "cmp"))
        {
            SV_SetModeDvar("zombiemode", false);
        }
    }
    else
    {
        SV_SetModeDvar("arcademode", false);
        SV_SetModeDvar("zombiemode", !strcmp(gametype, "zom"));
    }
    char map[256];
    I_strncpyz(map, SV_DvarText("ui_mapname"), (int)sizeof(map));
    for (char *c = map; *c; ++c)
        *c = (char)tolower((unsigned char)*c);
    if (strstr(map, "undead_"))
    {
        SV_SetModeDvar("arcademode", false);
        SV_SetModeDvar("zombiemode", true);
    }
}

void SV_InitGameType()
{
    Dvar_RegisterString("g_gametype", "cmp", DVAR_SERVERINFO | DVAR_LATCHED, "Game Type");
    const char *uiGametype = SV_DvarText("ui_gametype");
    Dvar_SetStringByName("g_gametype", uiGametype[0] ? uiGametype : "cmp");
    // A restart that keeps the players' data keeps the game type they were
    // playing, whatever the menus now name.
    const bool keepType = SV_DvarIsSet("sv_running") && G_GetPersistentDataFlag() && sv.gametype[0];
    char candidate[64];
    I_strncpyz(candidate, keepType ? sv.gametype : Dvar_GetString("g_gametype"), (int)sizeof(candidate));
    for (char *c = candidate; *c; ++c)
        *c = (char)tolower((unsigned char)*c);
    // Stand-in until the menus keep their table: the game types they offer.
    static const char *const kKnown[] = {"cmp", "zom"};
    bool known = false;
    for (const char *type : kKnown)
        known = known || !strcmp(type, candidate);
    if (!known)
    {
        // The message keeps its own wording ("dm"); the game type taken is "cmp".
        Com_Printf(CON_CHANNEL_SERVER, "g_gametype %s is not a valid gametype, defaulting to dm\n", candidate);
        I_strncpyz(candidate, "cmp", (int)sizeof(candidate));
    }
    Dvar_SetStringByName("g_gametype", candidate);
    SV_SetGameModeDvars();
}

// ---------------------------------------------------------------------------
// Where clients stood: the origin of every game frame of the last 400 ms.

namespace
{
// A client whose origin counts: in the game, with a player state that is
// alive, in the world and not following another player.
bool SV_PositionOf(int clientNum, float *out)
{
    if (SV_GetClientState(clientNum) != SV_CS_ACTIVE)
        return false;
    static PlayerState ps;
    if (!G_GetClientPlayerState(clientNum, &ps))
        return false;
    if (ps.stats[0] <= 0 || !(ps.otherFlags & 4) || (ps.otherFlags & 2))
        return false;
    out[0] = ps.origin[0];
    out[1] = ps.origin[1];
    out[2] = ps.origin[2];
    return true;
}
}   // namespace

void SV_RecordClientPositions()
{
    for (int i = 0; i < SV_GetMaxClients(); ++i)
    {
        ServerClient *cl = SV_ClientSlot(i);
        SvPositionHistory &history = cl->positions;
        float origin[3];
        if (!SV_PositionOf(i, origin))
        {
            // A gap: what was kept before it no longer joins what follows.
            history.count = 0;
            continue;
        }
        const int at = history.count % SV_POSITION_HISTORY;
        history.times[at] = SV_GetServerTime();
        memcpy(history.origins[at], origin, sizeof(origin));
        ++history.count;
        if (history.count >= 2 * SV_POSITION_HISTORY)
            history.count -= SV_POSITION_HISTORY;   // keeps the newest's place, never overflows
    }
}

bool SV_GetClientPositionAtTime(int clientNum, int time, float *out)
{
    ServerClient *cl = SV_ClientSlot(clientNum);
    if (!cl || !out || cl->state != SV_CS_ACTIVE)
        return false;
    const SvPositionHistory &history = cl->positions;
    if (history.count <= 0)
        return false;
    const int kept = history.count < SV_POSITION_HISTORY ? history.count : SV_POSITION_HISTORY;
    const int newest = (history.count - 1) % SV_POSITION_HISTORY;
    if (time >= history.times[newest])
    {
        memcpy(out, history.origins[newest], 3 * sizeof(float));
        return true;
    }
    const int oldestAllowed = SV_GetServerTime() - SV_POSITION_HISTORY_MSEC - SV_GetFrameMsec();
    if (time < oldestAllowed)
        return false;
    for (int k = 1; k < kept; ++k)
    {
        const int newer = (history.count - k) % SV_POSITION_HISTORY;
        const int older = (history.count - 1 - k) % SV_POSITION_HISTORY;
        const int t0 = history.times[older];
        const int t1 = history.times[newer];
        if (time < t0)
            continue;
        const float f = t1 > t0 ? (float)(time - t0) / (float)(t1 - t0) : 1.0f;
        for (int c = 0; c < 3; ++c)
            out[c] = history.origins[older][c] + (history.origins[newer][c] - history.origins[older][c]) * f;
        return true;
    }
    return false;
}

bool SV_SetClientCmdWeapons(int clientNum, uint8_t weapon, uint8_t offHandIndex)
{
    ServerClient *cl = SV_ClientSlot(clientNum);
    if (!cl)
        return false;
    cl->lastUsercmd.weapon = weapon;
    cl->lastUsercmd.offHandIndex = offHandIndex;
    return true;
}

bool SV_GetClientLastCmd(int clientNum, UserCmd *cmd)
{
    const ServerClient *cl = SV_ClientSlot(clientNum);
    if (!cl || !cmd)
        return false;
    *cmd = cl->lastUsercmd;
    return true;
}
