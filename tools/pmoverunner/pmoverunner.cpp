// The movement runner: loads a compiled map's collision map, puts one player
// in it and moves it by the commands of a command file through Pmove with
// the server's row of movement callbacks, one output line per command, in a
// fixed form that tests compare with golden text.
//
//   pmoverunner <map file> <command file>
//
// The map is a compiled map file lying in <game folder>/main/maps; the
// game folder's common zone (zone/english/common.ff) is loaded too, so that
// mantling finds its animations. No game entity is spawned or linked and no
// model file is read: the player moves against the world's brushes and
// terrain alone (the level's static models are left out).
//
// Command file, one statement a line ('#' starts a comment):
//   origin x y z                 where the player starts (default: the map's
//   angles pitch yaw roll        "info_player_start"); both before any command
//   time buttons forward right pitch yaw roll
//                                one command: its server time in ms, the
//                                button bits (decimal or 0x hexadecimal), the
//                                forward and right moves (-127 to 127) and the
//                                view angles in degrees
// Output, one line per command:
//   <time> origin x y z velocity x y z flags 0x<pm_flags> ground <entity>
//   stance <effective stance> water <water level>
// Exit status: 0 when every command ran; 1 when the command file has a bad
// line (its number and the fault on standard error, nothing run) or the
// movement stopped on an error; 2 on bad use, a file that cannot be read, a
// map the loader refuses, a game folder without the common zone, or a map
// without a spawn point when the file gives no origin. What the engine
// prints goes to standard error.
#include <windows.h>

#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include "tests/support/weapon_table.h"
#include "collision/collision.h"
#include "core/core.h"
#include "database/db_local.h"
#include "game/g_local.h"
#include "gameshared/bg_animscript_standins.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "server/server.h"
#include "tests/support/pm_player.h"

namespace
{
const char kUsage[] = "usage: pmoverunner <map file> <command file>\n";
// What the player collides with: solid, player clip, bodies and the like,
// the mask the game's client think moves players with.
const int kPlayerMask = 0x2810011;

// Negative zero prints as zero.
float Clean(float v)
{
    return v + 0.0f;
}

bool ReadFile(const char *path, std::string *out)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return false;
    char buffer[65536];
    size_t got;
    out->clear();
    while ((got = fread(buffer, 1, sizeof(buffer), f)) > 0)
        out->append(buffer, got);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// The folder three levels above the map file (<game>/main/maps/<map>).
bool GameFolderOf(const char *mapPath, std::string *folder)
{
    char full[MAX_PATH];
    DWORD length = GetFullPathNameA(mapPath, sizeof(full), full, nullptr);
    if (!length || length >= sizeof(full))
        return false;
    std::string path(full);
    for (int i = 0; i < 3; ++i)
    {
        size_t slash = path.find_last_of("\\/");
        if (slash == std::string::npos || slash == 0)
            return false;
        path.resize(slash);
    }
    *folder = path;
    return true;
}

bool FileExists(const std::string &path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The error's text without the marker of a literal message.
const char *ErrorText()
{
    const char *message = Com_GetErrorMessage();
    return message + (message[0] == ERR_LITERAL_MARKER[0]);
}

// The spawn point: origin and angles of the entity string's first
// "info_player_start". False when there is none.
bool FindSpawnPoint(Vec3 *origin, Vec3 *angles)
{
    const char *entities = CM_GetMapEntityString();
    if (!entities)
        return false;
    G_SetEntityTokenPosition(entities);
    static SpawnVars vars;
    bool found = false;
    while (!found && G_ParseSpawnVars(&vars))
    {
        const char *classname = nullptr;
        G_SpawnString(&vars, "classname", "", &classname);
        if (strcmp(classname, "info_player_start"))
            continue;
        const char *text = nullptr;
        G_SpawnString(&vars, "origin", "0 0 0", &text);
        found = sscanf(text, "%f %f %f", &origin->x, &origin->y, &origin->z) == 3;
        G_SpawnString(&vars, "angles", "0 0 0", &text);
        *angles = Vec3{0, 0, 0};
        sscanf(text, "%f %f %f", &angles->x, &angles->y, &angles->z);
    }
    G_ResetEntityParsePoint();
    return found;
}

// A player standing ready, as the game's spawn leaves one.
void InitPlayer(PlayerState *ps, const Vec3 &origin, const Vec3 &angles)
{
    pmsupport::ReadyPlayer(ps, origin, angles);
}

// The runner's lines go to standard output; whatever the engine prints
// (zone loads, missing models) goes to standard error.
FILE *g_results = stdout;

void SeparateResults()
{
    fflush(stdout);
    int results = _dup(_fileno(stdout));
    FILE *stream = results >= 0 ? _fdopen(results, "w") : nullptr;
    if (!stream)
        return;
    _dup2(_fileno(stderr), _fileno(stdout));
    g_results = stream;
}

void PrintState(int time, const PlayerState &ps)
{
    fprintf(g_results, "%d origin %.3f %.3f %.3f velocity %.3f %.3f %.3f flags 0x%x ground %d stance %d water %d\n",
            time, Clean(ps.origin[0]), Clean(ps.origin[1]), Clean(ps.origin[2]), Clean(ps.velocity[0]),
            Clean(ps.velocity[1]), Clean(ps.velocity[2]), (unsigned)ps.pm_flags, ps.groundEntityNum,
            PM_GetEffectiveStance(&ps), ps.waterLevel);
}

// The Database thread and the common zone through it.
bool LoadCommonZone(const std::string &gameFolder)
{
    DB_SetZoneBaseFolder(gameFolder.c_str());
    if (!Sys_SpawnDatabaseThread(DB_ThreadMain))
        return false;
    XZoneRequest request = {"common", ZONE_FLAG_COMMON, 0};
    DB_LoadZoneList(&request, 1, false);
    DB_WaitForLoader();
    return DB_IsZoneLoaded("common");
}
}   // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
    {
        fputs(kUsage, stderr);
        return 2;
    }
    const char *mapPath = argv[1];
    const char *commandPath = argv[2];
    std::string mapBytes, commandText;
    if (!ReadFile(mapPath, &mapBytes) || mapBytes.empty())
    {
        fprintf(stderr, "pmoverunner: cannot read the map %s\n", mapPath);
        return 2;
    }
    if (!ReadFile(commandPath, &commandText))
    {
        fprintf(stderr, "pmoverunner: cannot read the command file %s\n", commandPath);
        return 2;
    }
    static SvCommandFile commands;
    if (!SV_ParseCommandFile(commandText.data(), (int)commandText.size(), &commands))
    {
        fprintf(stderr, "pmoverunner: %s:%d: %s\n", commandPath, commands.badLine, commands.fault);
        return 1;
    }

    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Dvar_Init();
    Com_InitDvars();
    // The map comes from the file named on the command line, never a zone.
    Dvar_SetBool(useFastFile, false);
    Com_InitHunkMemoryOfSize(64 << 20);
    // The physical-memory pool of the zones and the script strings that
    // the map's models and the zone's assets are named by.
    PMem_InitWithSize(64 << 20);
    Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    SeparateResults();
    for (int i = 0; i < MAX_GENTITIES; ++i)
        g_entities[i].s.number = i;
    SV_SetGameEntityPools(g_entities, MAX_GENTITIES, (int)sizeof(GameEntity), nullptr, 0, nullptr, 0, nullptr, 0);
    SV_ClearWorld();
    Vec3 origin, angles;
    {
        ComRestartPoint restartPoint;
        if (Com_SetRestartPoint(restartPoint) != 0)
        {
            fprintf(stderr, "pmoverunner: %s: %s\n", mapPath, ErrorText());
            return 2;
        }
        // The level's dynamic props are game entities: none here.
        CM_SetDynEntLoader(nullptr);
        Com_AdoptBsp("maps/pmoverunner.d3dbsp", (uint8_t *)&mapBytes[0], (uint32_t)mapBytes.size(), false);
        int checksum = 0;
        CM_LoadMap("pmoverunner", &checksum);
        Com_LoadComMapFromBsp("pmoverunner");
        CM_LinkWorld();
        if (!FindSpawnPoint(&origin, &angles) && !commands.hasOrigin)
        {
            fprintf(stderr, "pmoverunner: %s has no \"info_player_start\" and the command file no origin\n", mapPath);
            return 2;
        }
    }
    std::string gameFolder;
    if (!GameFolderOf(mapPath, &gameFolder) || !FileExists(gameFolder + "\\zone\\english\\common.ff"))
    {
        fprintf(stderr,
                "pmoverunner: no common zone for %s (a map lies in <game folder>\\main\\maps, the zone in "
                "<game folder>\\zone\\english\\common.ff)\n",
                mapPath);
        return 2;
    }
    if (!LoadCommonZone(gameFolder))
    {
        fprintf(stderr, "pmoverunner: the common zone of %s did not load\n", gameFolder.c_str());
        return 2;
    }
    if (commands.hasOrigin)
        origin = commands.origin;
    if (commands.hasAngles)
        angles = commands.angles;

    BG_RegisterDvars();
    weapontest::ResetTestWeaponTable();
    G_InstallPmoveCallbacks();
    CM_SetTraceThreadSlot(0);
    static PlayerState ps;
    InitPlayer(&ps, origin, angles);
    std::unique_ptr<PmoveContext> pm(new PmoveContext());
    UserCmd previous = {};
    {
        ComRestartPoint restartPoint;
        if (Com_SetRestartPoint(restartPoint) != 0)
        {
            fflush(g_results);
            fprintf(stderr, "pmoverunner: the movement stopped: %s\n", ErrorText());
            return 1;
        }
        // The mantle animations live in the common zone; the map came from
        // its file, so assets are looked up in the zones from here on.
        Dvar_SetBool(useFastFile, true);
        Mantle_CreateAnims();
        for (int i = 0; i < commands.commandCount; ++i)
        {
            const SvFileCommand &c = commands.commands[i];
            *pm = PmoveContext();
            pm->ps = &ps;
            pm->cmd = c.cmd;
            pm->oldcmd = previous;
            pm->tracemask = kPlayerMask;
            pm->side = PMOVE_SIDE_SERVER;
            pm->localClientNum = 0;
            CM_InitGeomVisitor(&pm->collision);
            Pmove(pm.get());
            previous = pm->cmd;
            PrintState(c.cmd.serverTime, ps);
        }
    }
    fflush(g_results);
    return 0;
}
