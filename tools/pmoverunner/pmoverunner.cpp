// The movement runner: loads a compiled map's collision map, puts one player
// in it and moves it by the commands of a command file through Pmove with
// one row of movement callbacks, one output line per command, in a fixed
// form that tests compare with golden text.
//
//   pmoverunner [--client] [--weapons <folder>] <map file> <command file>
//
// The map is a compiled map file lying in <game folder>/main_shared/maps; the
// game folder's common zone (zone/english/common.ff) is loaded too, so that
// mantling finds its animations, after the default assets' zone
// (zone/english/code_post_gfx.ff). The level's static models load from the
// game folder's model files (main_shared/xmodel/...) as a level start loads them;
// they stand in the way of point traces, not of the player's box. No game
// entity is spawned or linked and the level's dynamic props are not loaded:
// the player moves against the world's brushes and terrain.
//
// --client moves the player with the client's row of callbacks (a stand-in
// over the same collision world) instead of the server's; both give the same
// output. --weapons names a folder holding weapon files as
// weapons/sp/<name>, read by the game's own weapon loader.
//
// Command file, one statement a line ('#' starts a comment):
//   origin x y z                 where the player starts (default: the map's
//   angles pitch yaw roll        "info_player_start"); both before any command
//   weapon name clip reserve     a weapon the player owns from the start, with
//                                its clip and reserve (0 to 999); the first
//                                is in hand (needs --weapons)
//   dvar name value              a registered dvar set before the first command
//   perk name                    a perk the player has ("specialty_rof", ...)
//   select name                  the weapon the following commands ask for (a
//                                weapon given above; by default the first)
//   time buttons forward right pitch yaw roll
//                                one command: its server time in ms, the
//                                button bits (decimal or 0x hexadecimal), the
//                                forward and right moves (-127 to 127) and the
//                                view angles in degrees
// weapon, dvar and perk come before the first command. Each command is
// handed to Pmove with the one before it as the previous command, as it was
// written (and given its weapon), the way the game keeps a client's last
// command: a held button stays held whatever Pmove took out of its copy.
// Output, one line per command:
//   <time> origin x y z velocity x y z flags 0x<pm_flags> ground <entity>
//   stance <effective stance> water <water level>
// and, in a run that gives weapons, on the same line:
//   weapon <index> state <weaponstate> time <weaponTime> delay <weaponDelay>
//   clip <clip> reserve <reserve> anim <weapAnim> spread <aimSpreadScale>
//   events <names of the events raised by the command, comma-separated, or ->
// Exit status: 0 when every command ran; 1 when the command file has a bad
// line (its number and the fault on standard error, nothing run) or the
// movement stopped on an error; 2 on bad use, a file that cannot be read, a
// map the loader refuses, a game folder without the common zone, a map
// without a spawn point when the file gives no origin, or a weapon that does
// not load. What the engine prints goes to standard error.
#include <windows.h>

#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/weapon_table.h"
#include "collision/collision.h"
#include "core/core.h"
#include "core/fs_searchpath.h"
#include "database/db_local.h"
#include "game/g_local.h"
#include "gameshared/animscript/bg_animscript.h"
#include "gameshared/animscript/bg_animscript_standins.h"
#include "gameshared/bg_misc.h"
#include "gameshared/weapon/bg_weapons.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "server/server.h"
#include "tests/support/pm_player.h"
#include "tools/runner_maps.h"
#include "tools/tool_files.h"

namespace
{
const char kUsage[] = "usage: pmoverunner [--client] [--weapons <folder>] <map file> <command file>\n";
const char kUsageNotes[] =
    "  moves one player through a compiled map (<game folder>/main_shared/maps/<map>.d3dbsp) by the commands of a\n"
    "  command file, one line of state per command; --client uses the client's row of movement callbacks,\n"
    "  --weapons a folder of weapon files (weapons/sp/<name>)\n";
// What the player collides with: solid, player clip, bodies and the like,
// the mask the game's client think moves players with.
const int kPlayerMask = 0x2810011;

// Negative zero prints as zero.
float Clean(float v)
{
    return v + 0.0f;
}

bool FileExists(const std::string &path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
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

// The runner's lines: standard output, which the engine's own prints leave.
FILE *g_results = stdout;

void PrintState(int time, const PlayerState &ps)
{
    fprintf(g_results, "%d origin %.3f %.3f %.3f velocity %.3f %.3f %.3f flags 0x%x ground %d stance %d water %d", time,
            Clean(ps.origin[0]), Clean(ps.origin[1]), Clean(ps.origin[2]), Clean(ps.velocity[0]), Clean(ps.velocity[1]),
            Clean(ps.velocity[2]), (unsigned)ps.pm_flags, ps.groundEntityNum, PM_GetEffectiveStance(&ps),
            ps.waterLevel);
}

// The Database thread and the common zone through it, after the zone of
// the default assets (the weapon loader's default sounds fall back on them).
bool LoadCommonZone(const std::string &gameFolder)
{
    DB_SetZoneBaseFolder(gameFolder.c_str());
    if (!Sys_SpawnDatabaseThread(DB_ThreadMain))
        return false;
    XZoneRequest requests[] = {{"code_post_gfx", ZONE_FLAG_CODE_POST_GFX, 0}, {"common", ZONE_FLAG_COMMON, 0}};
    DB_LoadZoneList(requests, 2, false);
    DB_WaitForLoader();
    return DB_IsZoneLoaded("code_post_gfx") && DB_IsZoneLoaded("common");
}

// The runner's own statements of a command file.
struct GivenWeapon
{
    std::string name;
    int clip;
    int reserve;
    int index;
};
struct DvarSetting
{
    int line;
    std::string name, value;
};
struct WeaponSelection
{
    int line;
    std::string name;
};
struct RunSetup
{
    std::vector<GivenWeapon> weapons;
    std::vector<DvarSetting> dvars;
    std::vector<WeaponSelection> selections;
    uint32_t perks = 0;
    // A refused line: its 1-based number and what is wrong.
    int badLine = 0;
    std::string fault;
};

enum
{
    kMaxGivenWeapons = 16,
    kMaxAmmoGiven = 999,
    kMaxWords = 8,
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::vector<std::string> SplitLine(const std::string &line)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size() && words.size() <= kMaxWords)
    {
        while (at < line.size() && IsBlank(line[at]))
            ++at;
        size_t start = at;
        while (at < line.size() && !IsBlank(line[at]))
            ++at;
        if (at > start)
            words.push_back(line.substr(start, at - start));
    }
    return words;
}

// A whole decimal number from 0 to max.
bool ParseCount(const std::string &word, int max, int *value)
{
    if (word.empty() || word.size() > 9)
        return false;
    long v = 0;
    for (char c : word)
    {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (v > max)
        return false;
    *value = (int)v;
    return true;
}

bool Refuse(RunSetup *setup, int line, const std::string &fault)
{
    setup->badLine = line;
    setup->fault = fault;
    return false;
}

// Takes the runner's statements out of the text (each line becomes blank, so
// that the command reader's line numbers still match) into the setup.
bool TakeRunnerStatements(std::string *text, RunSetup *setup)
{
    bool commandSeen = false;
    size_t at = 0;
    for (int line = 1; at <= text->size(); ++line)
    {
        size_t end = text->find('\n', at);
        if (end == std::string::npos)
            end = text->size();
        std::string body = text->substr(at, end - at);
        size_t hash = body.find('#');
        if (hash != std::string::npos)
            body.resize(hash);
        std::vector<std::string> words = SplitLine(body);
        if (!words.empty())
        {
            const std::string &word = words[0];
            const bool mine = word == "weapon" || word == "dvar" || word == "perk" || word == "select";
            if (!mine && word != "origin" && word != "angles")
                commandSeen = true;
            if (mine)
            {
                if (commandSeen && word != "select")
                    return Refuse(setup, line, "\"" + word + "\" comes before the first command");
                if (word == "weapon")
                {
                    GivenWeapon given = {};
                    if (words.size() != 4)
                        return Refuse(setup, line, "weapon needs a name, a clip and a reserve");
                    if (!FS_IsSafeFileName(words[1].c_str()) || words[1].size() >= 64)
                        return Refuse(setup, line, "the weapon name is not a plain file name");
                    if (!ParseCount(words[2], kMaxAmmoGiven, &given.clip) ||
                        !ParseCount(words[3], kMaxAmmoGiven, &given.reserve))
                        return Refuse(setup, line, "clip and reserve are whole numbers from 0 to 999");
                    if ((int)setup->weapons.size() >= kMaxGivenWeapons)
                        return Refuse(setup, line, "more than 16 weapons");
                    given.name = words[1];
                    setup->weapons.push_back(given);
                }
                else if (word == "dvar")
                {
                    if (words.size() != 3)
                        return Refuse(setup, line, "dvar needs a name and one value");
                    setup->dvars.push_back({line, words[1], words[2]});
                }
                else if (word == "perk")
                {
                    if (words.size() != 2)
                        return Refuse(setup, line, "perk needs one name");
                    int index = BG_GetPerkIndexForName(words[1].c_str());
                    if (index < 0 || index >= PERK_COUNT)
                        return Refuse(setup, line, "unknown perk \"" + words[1] + "\"");
                    setup->perks |= 1u << index;
                }
                else
                {
                    if (words.size() != 2)
                        return Refuse(setup, line, "select needs one weapon name");
                    bool given = false;
                    for (const GivenWeapon &w : setup->weapons)
                        given = given || w.name == words[1];
                    if (!given)
                        return Refuse(setup, line, "select names a weapon not given before it");
                    setup->selections.push_back({line, words[1]});
                }
                for (size_t i = at; i < end; ++i)
                    (*text)[i] = ' ';
            }
        }
        at = end + 1;
    }
    return true;
}

// Stand-in for the client game's row of callbacks: no entities here, so traces see the collision world alone.
void ClientTrace(TraceResult *results, const Vec3 &start, const Vec3 &mins, const Vec3 &maxs, const Vec3 &end, int,
                 int contentMask, const TraceGeometryEntry *collisionList, int collisionCount)
{
    CM_ClearTraceResult(results);
    CM_BoxTrace(results, start, end, mins, maxs, 0, contentMask, collisionList, collisionCount);
    if (results->fraction != 1.0f)
    {
        results->hitType = CM_TRACE_HIT_ENTITY;
        results->hitId = CM_ENTITYNUM_WORLD;
    }
    else
    {
        results->hitType = CM_TRACE_HIT_NONE;
        results->hitId = 0;
    }
}

int ClientEntityAngles(int, int, Vec3 *)
{
    return 0;   // no entity is in use
}

unsigned ClientEntityModelName(int, int)
{
    return 0;
}

int ClientWeaponInUse(const PlayerState *ps, int)
{
    return (ps->weapFlags & WEAPFLAG_OFFHAND_IN_USE) ? ps->offHandIndex : ps->weapon;
}

int ClientMayStandOn(int, int)
{
    return 1;   // only the world is there to stand on
}

// The player animation script, when the zone holds one: the movement and
// weapon code then play its animations into the player state. Without it
// nothing plays.
std::unique_ptr<PlayerAnimScriptData> g_animScript;

void LoadPlayerAnimScript(const char *mapPath)
{
    if (!DB_FindAssetHeader(ASSET_TYPE_RAWFILE, "mp/playeranim.script", false).rawfile)
        return;
    std::string level = mapPath;
    const size_t slash = level.find_last_of("\\/");
    if (slash != std::string::npos)
        level = level.substr(slash + 1);
    const size_t dot = level.find_last_of('.');
    if (dot != std::string::npos)
        level = level.substr(0, dot);
    g_animScript.reset(new PlayerAnimScriptData());
    g_animScript->callbacks.soundAlias = [](const char *) -> SoundAliasList * { return nullptr; };
    globalScriptData = g_animScript.get();
    // The script names its animations into the "multiplayer" tree while the
    // server instance loads its trees, as a level start does.
    Scr_BeginCompile(SCRIPTINSTANCE_SERVER);
    Scr_BeginLoadAnimTrees(0, SCRIPTINSTANCE_SERVER);
    BG_LoadPlayerAnimScript(level.c_str());
    Scr_EndCompile(SCRIPTINSTANCE_SERVER);
    Scr_EndLoadAnimTrees(SCRIPTINSTANCE_SERVER);
}

void InstallClientRow()
{
    PmoveCallbacks row = {};
    row.trace = ClientTrace;
    row.waterHeight = BG_GetWaterHeight;
    row.entityAngles = ClientEntityAngles;
    row.entityModelName = ClientEntityModelName;
    row.weaponInUse = ClientWeaponInUse;
    row.mayStandOn = ClientMayStandOn;
    pmoveCallbacks[PMOVE_SIDE_CLIENT] = row;
}

// The file system over the map's game folder, with the weapon folder in
// front of it: weapon files are found as weapons/sp/<name> below that folder
// first, then in the game's own content.
bool StartWeaponFileSystem(const std::string &gameFolder, const char *folder)
{
    char full[MAX_PATH];
    DWORD length = GetFullPathNameA(folder, sizeof(full), full, nullptr);
    if (!length || length >= sizeof(full))
        return false;
    DWORD attributes = GetFileAttributesA(full);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    std::string path(full);
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos)
        return false;
    std::string parent = path.substr(0, slash), leaf = path.substr(slash + 1);
    if (!FS_IsSafeFolderName(leaf.c_str()))
        return false;
    const struct
    {
        const char *name;
        const char *value;
    } settings[] = {
        {"fs_basepath", gameFolder.c_str()},
        {"fs_homepath", gameFolder.c_str()},
        {"fs_basegame", ""},
        {"fs_localAppData", ""},
        {"fs_cdpath", ""},
        {"fs_game", ""},
        {"fs_usedevdir", "0"},
        {"fs_restrict", "0"},
        {"fs_copyfiles", "0"},
    };
    for (const auto &setting : settings)
        Dvar_SetFromStringByName(setting.name, setting.value, DVAR_SOURCE_INTERNAL);
    FS_InitFilesystem();
    if (!FS_Initialized())
        return false;
    FS_AddSearchFolder(parent.c_str(), leaf.c_str(), 0, 0);
    return true;
}

void GiveWeapon(PlayerState *ps, const GivenWeapon &given)
{
    const int index = given.index;
    ps->weapons[index >> 5] |= 1u << (index & 31);
    ps->weaponold[index >> 5] |= 1u << (index & 31);
    const WeaponDef *def = BG_GetWeaponDef(index);
    if (def->clipIndex >= 1 && def->clipIndex < MAX_CLIP_INDEXES)
        ps->ammoclip[def->clipIndex] = given.clip;
    if (def->ammoIndex >= 1 && def->ammoIndex < MAX_AMMO_INDEXES)
        ps->ammo[def->ammoIndex] = given.reserve;
}

// The weapon the command asks for: the last selection before its line.
int SelectedWeapon(const RunSetup &setup, int commandLine)
{
    const std::string *name = &setup.weapons[0].name;
    for (const WeaponSelection &selection : setup.selections)
        if (selection.line < commandLine)
            name = &selection.name;
    for (const GivenWeapon &given : setup.weapons)
        if (given.name == *name)
            return given.index;
    return setup.weapons[0].index;
}

void PrintWeaponState(const PlayerState &ps, int firstEvent)
{
    const WeaponDef *def = BG_GetWeaponDef(ps.weapon);
    fprintf(g_results, " weapon %d state %d time %d delay %d clip %d reserve %d anim 0x%x spread %.3f events",
            ps.weapon, ps.weaponstate, ps.weaponTime, ps.weaponDelay, BG_GetClipAmmo(&ps, def),
            BG_GetReserveAmmo(ps.weapon, &ps), (unsigned)ps.weapAnim, Clean(ps.aimSpreadScale));
    // The ring holds the last four; older ones of the same command are lost.
    int raised = (ps.eventSequence - firstEvent) & 0xff;
    if (raised > 4)
    {
        fprintf(g_results, " (%d lost)", raised - 4);
        firstEvent = ps.eventSequence - 4;
        raised = 4;
    }
    if (!raised)
        fputs(" -", g_results);
    for (int i = 0; i < raised; ++i)
    {
        const int event = ps.events[(firstEvent + i) & 3];
        const char *name = BG_GetEventName(event);
        fprintf(g_results, "%c%s", i ? ',' : ' ', name ? name : "?");
    }
}
}   // namespace

int main(int argc, char **argv)
{
    if (toolfiles::AsksForHelp(argc, argv))
    {
        fputs(kUsage, stdout);
        fputs(kUsageNotes, stdout);
        return 0;
    }
    static bool clientSide = false;
    static const char *weaponFolder = nullptr;
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-' && argv[arg][1] == '-'; ++arg)
    {
        if (!strcmp(argv[arg], "--client"))
            clientSide = true;
        else if (!strcmp(argv[arg], "--weapons") && arg + 1 < argc && !weaponFolder)
            weaponFolder = argv[++arg];
        else
        {
            fputs(kUsage, stderr);
            return 2;
        }
    }
    if (argc - arg != 2)
    {
        fputs(kUsage, stderr);
        return 2;
    }
    const char *mapPath = argv[arg];
    const char *commandPath = argv[arg + 1];
    std::string mapBytes, commandText, error;
    if (!toolfiles::ReadWhole(mapPath, &mapBytes, &error, "the map") ||
        !toolfiles::ReadWhole(commandPath, &commandText, &error, "the command file"))
    {
        fprintf(stderr, "pmoverunner: %s\n", error.c_str());
        return 2;
    }
    const std::string wrongKind = runnermaps::WrongKind(mapBytes);
    if (!wrongKind.empty())
    {
        fprintf(stderr, "pmoverunner: %s %s\n", mapPath, wrongKind.c_str());
        return 2;
    }
    static RunSetup setup;
    if (!TakeRunnerStatements(&commandText, &setup))
    {
        fprintf(stderr, "pmoverunner: %s:%d: %s\n", commandPath, setup.badLine, setup.fault.c_str());
        return 1;
    }
    if (!setup.weapons.empty() && !weaponFolder)
    {
        fprintf(stderr, "pmoverunner: %s gives weapons: name their folder with --weapons <folder>\n", commandPath);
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
    // The player animation script's tree is built by the server's script
    // instance.
    Scr_InitVariableFreeList(SCR_VARIABLE_OBJECT_FIRST, SCR_VARIABLE_OBJECT_END, SCRIPTINSTANCE_SERVER);
    Scr_InitVariableFreeList(SCR_VARIABLE_CHILD_FIRST, SCR_VARIABLE_CHILD_END, SCRIPTINSTANCE_SERVER);
    Scr_InitInstance(SCRIPTINSTANCE_SERVER);
    g_results = runnermaps::SeparateResults();
    // The level's static models are read from the game folder the map lies
    // in, as a level start reads them.
    std::string gameFolder;
    const bool inGameFolder = runnermaps::GameFolderOf(mapPath, &gameFolder);
    if (inGameFolder)
        runnermaps::ReadModelsFrom(gameFolder);
    for (int i = 0; i < MAX_GENTITIES; ++i)
        g_entities[i].s.number = i;
    SV_SetGameEntityPools(g_entities, MAX_GENTITIES, (int)sizeof(GameEntity), nullptr, 0, nullptr, 0, nullptr, 0);
    SV_ClearWorld();
    Vec3 origin, angles;
    {
        ComRestartPoint restartPoint;
        if (Com_SetRestartPoint(restartPoint) != 0)
        {
            fprintf(stderr, "pmoverunner: %s: %s\n", mapPath, runnermaps::ErrorText(mapPath).c_str());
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
    if (!inGameFolder || !FileExists(gameFolder + "\\zone\\english\\common.ff"))
    {
        fprintf(stderr,
                "pmoverunner: no common zone for %s (a map lies in <game folder>\\main_shared\\maps, the zone in "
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
    for (const DvarSetting &setting : setup.dvars)
    {
        const Dvar *dvar = Dvar_FindVar(setting.name.c_str());
        if (!dvar)
        {
            fprintf(stderr, "pmoverunner: %s:%d: unknown dvar \"%s\"\n", commandPath, setting.line,
                    setting.name.c_str());
            return 1;
        }
        Dvar_SetFromString(dvar, setting.value.c_str(), DVAR_SOURCE_INTERNAL);
    }
    static PlayerState ps;
    InitPlayer(&ps, origin, angles);
    if (setup.weapons.empty())
        weapontest::ResetTestWeaponTable();
    else
    {
        ComRestartPoint restartPoint;
        if (Com_SetRestartPoint(restartPoint) != 0)
        {
            fprintf(stderr, "pmoverunner: the weapons did not load: %s\n", runnermaps::ErrorText(mapPath).c_str());
            return 2;
        }
        if (!StartWeaponFileSystem(gameFolder, weaponFolder))
        {
            fprintf(stderr, "pmoverunner: %s is not a folder of weapon files\n", weaponFolder);
            return 2;
        }
        BG_ClearWeaponDefs();
        for (GivenWeapon &given : setup.weapons)
        {
            const std::string file = "weapons/sp/" + given.name;
            FileHandle handle = 0;
            if (FS_FOpenFileRead(file.c_str(), &handle) < 0)
            {
                fprintf(stderr, "pmoverunner: no weapon file %s in %s or the game folder\n", file.c_str(),
                        weaponFolder);
                return 2;
            }
            FS_FCloseFile(handle);
            given.index = BG_GetWeaponIndexForName(given.name.c_str(), nullptr);
            if (given.index <= 0 || given.index >= MAX_WEAPONS)
            {
                fprintf(stderr, "pmoverunner: the weapon %s did not load from %s\n", given.name.c_str(), weaponFolder);
                return 2;
            }
            GiveWeapon(&ps, given);
        }
        ps.weapon = setup.weapons[0].index;
        ps.weaponstate = WEAPON_READY;
        // As a spawned player: no grenade thrown back is in hand.
        ps.throwBackGrenadeOwner = ENTITYNUM_NONE;
    }
    ps.perks |= setup.perks;
    G_InstallPmoveCallbacks();
    InstallClientRow();
    CM_SetTraceThreadSlot(0);
    std::unique_ptr<PmoveContext> pm(new PmoveContext());
    UserCmd previous = {};
    {
        ComRestartPoint restartPoint;
        if (Com_SetRestartPoint(restartPoint) != 0)
        {
            fflush(g_results);
            fprintf(stderr, "pmoverunner: the movement stopped: %s\n", runnermaps::ErrorText(mapPath).c_str());
            return 1;
        }
        // The mantle animations live in the common zone; the map came from
        // its file, so assets are looked up in the zones from here on.
        Dvar_SetBool(useFastFile, true);
        Mantle_CreateAnims();
        LoadPlayerAnimScript(mapPath);
        for (int i = 0; i < commands.commandCount; ++i)
        {
            const SvFileCommand &c = commands.commands[i];
            *pm = PmoveContext();
            pm->ps = &ps;
            UserCmd cmd = c.cmd;
            if (!setup.weapons.empty())
                cmd.weapon = (uint8_t)SelectedWeapon(setup, c.line);
            pm->cmd = cmd;
            pm->oldcmd = previous;
            pm->tracemask = kPlayerMask;
            pm->side = clientSide ? PMOVE_SIDE_CLIENT : PMOVE_SIDE_SERVER;
            pm->localClientNum = 0;
            CM_InitGeomVisitor(&pm->collision);
            const int firstEvent = ps.eventSequence;
            Pmove(pm.get());
            // As the game keeps it: the command as it came, not as Pmove
            // filtered it (a held jump Pmove drops must still count as held).
            previous = cmd;
            PrintState(c.cmd.serverTime, ps);
            if (!setup.weapons.empty())
                PrintWeaponState(ps, firstEvent);
            fputc('\n', g_results);
        }
    }
    fflush(g_results);
    return 0;
}
