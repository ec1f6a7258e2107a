// The weapon code's two costs that grow with players and content.
//
// The weapon step: a full-auto weapon held on the trigger, firing its clip
// of 30 every 100 ms and reloading from empty in 2.5 s, for ever (the
// reserve is topped up), run alone through BG_RunWeaponStep in 50 ms steps;
// against whole movement steps (Pmove of one 50 ms command, one
// PmoveSingle) of a player walking on the test level's flat floor. The
// paired case runs both in each iteration and gives "weapon/pmove", the
// share of a movement step that the weapon step costs (aim: at most 0.25).
// Both sides check what they did: shots and reloads counted, the walker on
// the floor.
//
// Weapon files: the shipped weapon files of the default game folder read
// and parsed into records through BG_ParseWeaponFile, against a plain split
// of the same files into key and value pairs after the same file-system
// read. The paired case gives "parse/split", the speed of the parse as a
// share of the split's (aim: at least 0.3). Both sides check the clip size
// and fire time they read.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_pmove_level.h"
#include "bench/fuzz/fuzz_file_system.h"
#include "gameshared/weapon/bg_weapons_local.h"
#include "tests/support/pm_player.h"
#include "tests/support/test_files.h"

namespace
{
enum
{
    COMMAND_MSEC = 50,
    WALK_COMMANDS = 8,   // then the walker starts again from the player start, short of the ramp
    RIFLE = 1,
    RIFLE_SLOT = 1,
    PAIRED_STEPS = 200,
};

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The full-auto weapon of the plain test table.
void SetUpFullAuto()
{
    WeaponDef &def = weapontest::testWeaponDefs[RIFLE];
    def = WeaponDef{};
    def.internalName = "fullauto";
    def.ammoName = def.clipName = "fullauto";
    def.weaponType = WEAPTYPE_BULLET;
    def.weaponClass = WEAPCLASS_SMG;
    def.fireType = WEAPON_FIRETYPE_FULLAUTO;
    def.ammoIndex = RIFLE_SLOT;
    def.clipIndex = RIFLE_SLOT;
    def.clipSize = 30;
    def.maxAmmo = 900;
    def.fireTime = 100;
    def.reloadTime = 2000;
    def.reloadEmptyTime = 2500;
    def.reloadAddTime = 1500;
    def.reloadEmptyAddTime = 1800;
    def.hipSpreadDecayRate = 4.0f;
    def.hipSpreadFireAdd = 0.3f;
    def.sprintDurationScale = def.duckedSprintScale = def.sprintScale = 1.0f;
}

struct FireState
{
    PlayerState ps;
    UserCmd old;
    int shots;
    int reloads;
};

void ReadyShooter(FireState *f)
{
    pmsupport::ReadyPlayer(&f->ps, pmovelevel::kPlayerStart);
    f->ps.weapon = RIFLE;
    f->ps.weapons[RIFLE >> 5] |= 1u << (RIFLE & 31);
    f->ps.ammoclip[RIFLE_SLOT] = 30;
    f->ps.ammo[RIFLE_SLOT] = 900;
    f->old = UserCmd{};
    f->shots = f->reloads = 0;
}

// One weapon step of the shooter, the trigger held.
void WeaponStep(PmoveContext *pm, FireState *f)
{
    PlayerState &ps = f->ps;
    if (ps.ammo[RIFLE_SLOT] < 100)
        ps.ammo[RIFLE_SLOT] = 900;
    const int events = ps.eventSequence;
    pm->ps = &ps;
    pm->side = PMOVE_SIDE_SERVER;
    pm->oldcmd = f->old;
    pm->cmd = UserCmd{};
    pm->cmd.serverTime = ps.commandTime + COMMAND_MSEC;
    pm->cmd.buttons = BUTTON_ATTACK;
    pm->cmd.weapon = RIFLE;
    BG_RunWeaponStep(pm, COMMAND_MSEC, COMMAND_MSEC * 0.001f);
    ps.commandTime = pm->cmd.serverTime;
    f->old = pm->cmd;
    for (int seq = events; seq != ps.eventSequence; seq = (seq + 1) & 0xff)
    {
        const int event = ps.events[seq & 3];
        f->shots += event == EV_FIRE_WEAPON || event == EV_FIRE_WEAPON_LASTSHOT;
        f->reloads += event == EV_RELOAD_FROM_EMPTY;
    }
}

struct WalkState
{
    PlayerState ps;
    UserCmd old;
    int commands;
    int grounded;   // commands that ended on the floor
};

// One movement step of the walker on the flat floor, without a weapon.
void MoveStep(PmoveContext *pm, WalkState *w)
{
    PlayerState &ps = w->ps;
    if (w->commands % WALK_COMMANDS == 0)
    {
        pmsupport::ReadyPlayer(&ps, pmovelevel::kPlayerStart);
        w->old = UserCmd{};
    }
    ++w->commands;
    pm->ps = &ps;
    pm->tracemask = pmovelevel::PLAYER_MASK;
    pm->side = PMOVE_SIDE_SERVER;
    pm->localClientNum = 0;
    pm->mantleBlockerRequested = 0;
    pm->oldcmd = w->old;
    pm->cmd = UserCmd{};
    pm->cmd.serverTime = ps.commandTime + COMMAND_MSEC;
    pm->cmd.forwardmove = 127;
    Pmove(pm);
    w->old = pm->cmd;
    w->grounded += ps.groundEntityNum != ENTITYNUM_NONE;
}

bool Prepare(benchmark::State &state)
{
    if (!pmovelevel::StartLevel())
    {
        state.SkipWithError("the test level did not load");
        return false;
    }
    SetUpFullAuto();
    return true;
}

// The shooter fired and reloaded, and stood its ground doing it.
bool CheckShooter(benchmark::State &state, const FireState &f, int steps)
{
    const int expectedShots = steps / 2;   // at least half the steps fire (30 shots in 15 steps, then 50 reloading)
    if (f.shots < steps / 5 || (steps >= 200 && f.reloads == 0) || f.shots > expectedShots + 1)
    {
        state.SkipWithError("the full-auto weapon did not fire and reload as it should");
        return false;
    }
    return true;
}

void BM_WeaponStepFireAndReload(benchmark::State &state)
{
    if (!Prepare(state))
        return;
    PmoveContext *pm = pmovelevel::Context();
    FireState f;
    ReadyShooter(&f);
    int steps = 0;
    for (auto _ : state)
    {
        WeaponStep(pm, &f);
        ++steps;
    }
    if (CheckShooter(state, f, steps))
        state.SetItemsProcessed(steps);
}
BENCHMARK(BM_WeaponStepFireAndReload);

void BM_PmoveFlatGround(benchmark::State &state)
{
    if (!Prepare(state))
        return;
    PmoveContext *pm = pmovelevel::Context();
    WalkState w = {};
    for (auto _ : state)
        MoveStep(pm, &w);
    if (w.commands >= WALK_COMMANDS && w.grounded * 2 < w.commands)   // only the drop from the start is in the air
        state.SkipWithError("the walker left the floor");
    state.SetItemsProcessed(w.commands);
}
BENCHMARK(BM_PmoveFlatGround);

// Both under the same load: PAIRED_STEPS of each per iteration.
void BM_WeaponStepPerPmoveStep(benchmark::State &state)
{
    if (!Prepare(state))
        return;
    PmoveContext *pm = pmovelevel::Context();
    FireState f;
    ReadyShooter(&f);
    WalkState w = {};
    double weaponSeconds = 0, pmoveSeconds = 0;
    int steps = 0;
    for (auto _ : state)
    {
        auto t = std::chrono::steady_clock::now();
        for (int i = 0; i < PAIRED_STEPS; ++i)
            WeaponStep(pm, &f);
        weaponSeconds += SecondsSince(t);
        t = std::chrono::steady_clock::now();
        for (int i = 0; i < PAIRED_STEPS; ++i)
            MoveStep(pm, &w);
        pmoveSeconds += SecondsSince(t);
        steps += PAIRED_STEPS;
    }
    if (!CheckShooter(state, f, steps))
        return;
    state.counters["weapon/pmove"] = pmoveSeconds > 0 ? weaponSeconds / pmoveSeconds : 0;
    state.SetItemsProcessed(2 * steps);
}
BENCHMARK(BM_WeaponStepPerPmoveStep);

// ---------------------------------------------------------------------------
// Weapon files

const char *const kWeaponNames[] = {"boltrifle", "burstrifle", "shotgun", "fraggrenade", "defaultweapon"};
enum
{
    WEAPON_FILES = sizeof(kWeaponNames) / sizeof(kWeaponNames[0]),
};

// The shipped files copied into a file system of the program's own; false
// when the game folder has not been built.
bool StartWeaponFiles()
{
    static int started;
    if (started)
        return started > 0;
    started = -1;
    if (!pmovelevel::StartLevel())
        return false;
    fuzzfs::StartFileSystem("bench_weapons", {"weapons\\sp", "mp", "accuracy\\aivsai", "accuracy\\aivsplayer"});
    std::vector<std::string> files = {"mp/playeranimtypes.txt"};
    for (const char *name : kWeaponNames)
        files.push_back(std::string("weapons/sp/") + name);
    // The rifles name accuracy graphs of their own, and a weapon whose graph
    // is missing does not load.
    for (const char *graph : {"boltrifle", "burstrifle"})
        for (const char *folder : {"aivsai", "aivsplayer"})
            files.push_back(std::string("accuracy/") + folder + "/" + graph + ".accu");
    for (const std::string &file : files)
    {
        std::ifstream in(std::string(VRN_GAME_DIR) + "/main_shared/" + file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string local = file;
        for (char &c : local)
            c = c == '/' ? '\\' : c;
        if (!in || text.str().empty() ||
            !testfiles::WriteWholeFile(fuzzfs::Root() + "\\base\\main_shared\\" + local, text.str()))
            return false;
    }
    BG_LoadPlayerAnimTypes();
    started = 1;
    return true;
}

// The record parsed from the file, its script strings released and its hunk
// memory given back.
bool ParseOne(const char *name, int *clipSize, int *fireTime)
{
    const int mark = Hunk_GetLowMark();
    WeaponDef *def = BG_ParseWeaponFile(name);
    if (def)
    {
        *clipSize = def->clipSize;
        *fireTime = def->fireTime;
        WeaponTable saved = bg_weaponTable;
        bg_weaponTable.defs[1] = def;
        bg_weaponTable.count = 1;
        BG_FreeWeaponDefStrings();
        bg_weaponTable = saved;
    }
    Hunk_ResetLowToMark(mark);
    return def != nullptr;
}

// The same file read the same way and cut into its key and value pairs.
bool SplitOne(const char *name, int *clipSize, int *fireTime)
{
    void *buffer = nullptr;
    const int length = FS_ReadFile(va("weapons/sp/%s", name), &buffer);
    if (length < 10 || !buffer)
        return false;
    std::vector<std::pair<std::string, std::string>> pairs;
    const char *s = (const char *)buffer + 10;
    const char *end = (const char *)buffer + length;
    if (s < end && *s == '\\')
        ++s;
    while (s < end)
    {
        const char *key = s;
        while (s < end && *s != '\\')
            ++s;
        std::string k(key, s);
        if (s < end)
            ++s;
        const char *value = s;
        while (s < end && *s != '\\')
            ++s;
        pairs.emplace_back(std::move(k), std::string(value, s));
        if (s < end)
            ++s;
    }
    FS_FreeFile(buffer);
    *clipSize = 0;
    *fireTime = 0;
    for (const auto &p : pairs)
    {
        if (p.first == "clipSize")
            *clipSize = atoi(p.second.c_str());
        else if (p.first == "fireTime")
            *fireTime = (int)(atof(p.second.c_str()) * 1000.0);
    }
    return !pairs.empty();
}

bool PrepareFiles(benchmark::State &state)
{
    if (!StartWeaponFiles())
    {
        state.SkipWithError("the game folder's weapon files are not built");
        return false;
    }
    return true;
}

// Both sides agree on every file.
bool SidesAgree(benchmark::State &state)
{
    for (const char *name : kWeaponNames)
    {
        int clip[2], fire[2];
        if (!ParseOne(name, &clip[0], &fire[0]) || !SplitOne(name, &clip[1], &fire[1]) || clip[0] != clip[1] ||
            fire[0] != fire[1])
        {
            state.SkipWithError((std::string("the parse and the split disagree on ") + name).c_str());
            return false;
        }
    }
    return true;
}

void BM_WeaponFileParse(benchmark::State &state)
{
    if (!PrepareFiles(state) || !SidesAgree(state))
        return;
    int files = 0, clipSize, fireTime;
    for (auto _ : state)
    {
        ParseOne(kWeaponNames[files % WEAPON_FILES], &clipSize, &fireTime);
        ++files;
    }
    state.SetItemsProcessed(files);
}
BENCHMARK(BM_WeaponFileParse);

void BM_WeaponFileSplit(benchmark::State &state)
{
    if (!PrepareFiles(state) || !SidesAgree(state))
        return;
    int files = 0, clipSize, fireTime;
    for (auto _ : state)
    {
        SplitOne(kWeaponNames[files % WEAPON_FILES], &clipSize, &fireTime);
        ++files;
    }
    state.SetItemsProcessed(files);
}
BENCHMARK(BM_WeaponFileSplit);

void BM_WeaponFileParsePerSplit(benchmark::State &state)
{
    if (!PrepareFiles(state) || !SidesAgree(state))
        return;
    double parseSeconds = 0, splitSeconds = 0;
    int files = 0, clipSize, fireTime;
    for (auto _ : state)
    {
        auto t = std::chrono::steady_clock::now();
        for (const char *name : kWeaponNames)
            ParseOne(name, &clipSize, &fireTime);
        parseSeconds += SecondsSince(t);
        t = std::chrono::steady_clock::now();
        for (const char *name : kWeaponNames)
            SplitOne(name, &clipSize, &fireTime);
        splitSeconds += SecondsSince(t);
        files += WEAPON_FILES;
    }
    // Speed of the parse as a share of the split's speed.
    state.counters["parse/split"] = parseSeconds > 0 ? splitSeconds / parseSeconds : 0;
    state.SetItemsProcessed(2 * files);
}
BENCHMARK(BM_WeaponFileParsePerSplit);
}   // namespace
