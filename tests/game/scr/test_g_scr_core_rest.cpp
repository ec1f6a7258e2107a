// The core builtins over actors, spawners, weapons, animations, key bindings
// and run-time vehicles and turrets, through level scripts.
#include <gtest/gtest.h>

#include <float.h>

#include "ai/ai.h"
#include "animation/xanim_data_local.h"
#include "animation/xmodel_local.h"
#include "core/core.h"
#include "game/scr/g_scr_handlers.h"
#include "game/spawn/g_spawn_standins.h"
#include "game/weapon/g_turret.h"
#include "tests/game/scr/g_scr_builtin_test_support.h"
#include "tests/support/test_console.h"
#include "tests/support/test_errors.h"
#include "tools/animwriter/animwriter.h"
#include "tests/support/actor_test_support.h"
#include "vehicles/vehicles.h"

namespace
{
using gscrtest::GScrTest;

// num(entity): the entity's number.
void Bi_Num()
{
    // Scripts log this number as text, and nums() and LoggedEntity() rely on it to tie a script's
    // entity back to g_entities.
    Scr_AddInt(scrvm::g_inst, Scr_GetEntity(0)->s.number);
}

// clang-format off
const gscrtest::Row kRest[] = {
    {"num", Bi_Num},
    {"getaiarray", GScr_GetAIArray}, {"getaispeciesarray", GScr_GetAISpeciesArray},
    {"getspawnerteamarray", GScr_GetSpawnerTeamArray}, {"getweaponmodel", GScr_GetWeaponModel},
    {"getweaponclipmodel", GScr_GetWeaponClipModel}, {"precacheturret", GScr_PrecacheTurret},
    {"getanimlength", GScr_GetAnimLength}, {"getanimframecount", GScr_GetAnimFrameCount},
    {"animhasnotetrack", GScr_AnimHasNotetrack}, {"getnotetracktimes", GScr_GetNotetrackTimes},
    {"getkeybinding", GScr_GetKeyBinding}, {"getcommandfromkey", GScr_GetCommandFromKey},
    {"spawnvehicle", GScr_SpawnVehicle}, {"spawnturret", GScr_SpawnTurret},
    {"canspawnturret", GScr_CanSpawnTurret}, {"spawncollision", GScr_SpawnCollision},
};
// clang-format on

ScrBuiltinFunc RestLookup(const char **name, int *developer)
{
    // The rows here are tried first, so a name in kRest never reaches the shared table. The
    // comparison is exact, which is why the names are in lower case; for a row found here the
    // developer flag is left as the caller set it.
    for (const gscrtest::Row &r : kRest)
        if (!strcmp(*name, r.name))
            return r.func;
    return gscrtest::Lookup(name, developer);
}

// The numbers of an array's entities, each followed by a blank.
const char kNums[] = "nums(a)\n"
                     "{\n"
                     "    s = \"\";\n"
                     "    for (i = 0; i < a.size; i++)\n"
                     "        s = s + num(a[i]) + \" \";\n"
                     "    return s;\n"
                     "}\n";

// Fixture for the builtins that need actors, weapons, turrets or vehicles. These live in global
// tables, so SetUp gives each test known contents and TearDown puts back the weapon table and
// clears the turrets and actors.
class GScrRestTest : public GScrTest
{
protected:
    void SetUp() override
    {
        // The base set-up goes first, so that the lookup and the level state set below are the
        // ones the test runs with.
        GScrTest::SetUp();
        functionLookup = RestLookup;
        level.initializing = 0;
        actortest::ClearActors();
        Key_ClearBindingsForTest();
        // The whole table is copied, so a test may replace entries and the count freely; TearDown
        // copies it back.
        savedWeapons = bg_weaponTable;
        bg_weaponTable = WeaponTable{};
        // Two turret weapons the spawns name.
        static WeaponDef defs[3];
        const char *names[3] = {"defaultweapon", "mg42", "mg42_bipod"};
        for (int i = 0; i < 3; ++i)
        {
            // The definitions are static because the table keeps pointers to them after SetUp
            // returns. They therefore outlive a test as well and are cleared here before each use.
            defs[i] = WeaponDef{};
            defs[i].internalName = names[i];
            // Index 0 becomes the rifle, indices 1 and 2 the turret weapons.
            defs[i].weaponClass = i ? WEAPCLASS_TURRET : WEAPCLASS_RIFLE;
            bg_weaponTable.defs[i] = &defs[i];
        }
        // The count is the last index in use, not the number of entries: the three definitions 0
        // to 2 give 2.
        bg_weaponTable.count = 2;
        memset(g_turrets, 0, sizeof(g_turrets));
        VEH_ClearVehicles();
        // The vehicle types the cases spawn, loaded already: "tiger" needs
        // no tags of its model.
        VEH_InitForLevel(false);
        for (const char *name : {"tiger", "defaultvehicle"})
        {
            // The order matters to the tests: "tiger" lands at index 0 and "defaultvehicle" at
            // index 1, and later cases change the types through those fixed indices.
            VehicleInfo &info = veh_infoTable.infos[veh_infoTable.count++];
            info = VehicleInfo{};
            I_strncpyz(info.name, name, sizeof(info.name));
            info.type = VEH_ARTILLERY;
        }
        G_ClearSpawnStandinCalls();
        testconsole::g_console.clear();
        // Console text now collects in g_console, where tests compare it; TearDown passes null to
        // end the capture.
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        bg_weaponTable = savedWeapons;
        memset(g_turrets, 0, sizeof(g_turrets));
        actortest::ClearActors();
        Sys_SetConsoleCapture(nullptr);
        GScrTest::TearDown();
    }
    WeaponTable savedWeapons;

    // The entity whose number a script logged ("<number>\n"), the world
    // entity for anything else.
    static GameEntity *LoggedEntity(const std::string &log) { return &g_entities[atoi(log.c_str())]; }
    // The entity of a vehicle record in use, other than the one given; null for none.
    static GameEntity *VehicleEntity(const GameEntity *other = nullptr)
    {
        // Records are searched in table order and the first match wins. A record whose entNum is
        // VEH_ENTNUM_NONE is free. A test with one vehicle already spawned passes it as "other" to
        // find the second.
        for (const Vehicle &v : g_vehicles)
        {
            if (v.entNum != VEH_ENTNUM_NONE && (!other || v.entNum != other->s.number))
                return &g_entities[v.entNum];
        }
        return nullptr;
    }

    // As RunBody, with the helper nums(a), the game's constant strings and empty
    // config strings;
    // the head goes in front of the script.
    std::string Run2(const std::string &body, const std::string &head = "")
    {
        // A test may call Run2 many times: the level of the previous run is still up and is ended
        // here, not after the run, so that string ids and entities can be examined between calls.
        // Entities, turrets and vehicles placed earlier stay for the next run.
        if (levelUp)
            EndLevel();
        scrvm::g_log.clear();
        // The head comes before every function because a directive such as #using_animtree must
        // precede the code that depends on it. The text returned on failure equals no expected
        // log, so a body that doesn't compile fails its test.
        if (!Load(head + kNums + "f()\n{\n" + body + "\n}\n", {"f"}, true))
            return "compile failed";
        // This has to come between the load and the run, as the builtins called by f() work with
        // these constant strings.
        Scr_CreateConstStrings();
        SV_ResetConfigstrings();
        ScrClassRecord &rec = scr_varPub[scrvm::g_inst].classes[SCR_CLASS_ENTITY];
        // An id of 0 means that the entity class has no array yet. An existing array is kept,
        // since overwriting its id would lose it.
        if (!rec.entArrayId)
            rec.entArrayId = (uint16_t)Scr_AllocArray(scrvm::g_inst);
        Run("f");
        return scrvm::Summarize(scrvm::g_log);
    }

    // One script and the entire log it must give. A log() call writes its parameters separated by
    // blanks and ends with a newline; a script error appears as "ERR " and its message.
    struct CaseRow
    {
        const char *body;
        const char *log;
    };
    template <size_t N> void RunCases(const CaseRow (&cases)[N])
    {
        // The cases share the entities and tables the test set up, so a row that changed them
        // would be seen by the rows after it. The trace names the failing script.
        for (const CaseRow &c : cases)
        {
            SCOPED_TRACE(c.body);
            EXPECT_EQ(c.log, Run2(c.body));
        }
    }

    // Actor slot i stands on entity 10 + i.
    void AddActor(int slot, int team, int species, bool alive = true, bool delayedDeath = false)
    {
        GameEntity &ent = g_entities[10 + slot];
        ent.inUse = 1;
        // The slot's sentient is cleared first, so nothing but the team given here is left in it
        // from an earlier actor.
        g_sentients[slot] = Sentient{};
        g_sentients[slot].team = team;
        Actor *actor = actortest::MakeActor(slot, &ent, &g_sentients[slot]);
        actor->type = species;
        actor->delayeddeath = delayedDeath;
        // Death is recorded in the actor's state, not in the entity's health, which this helper
        // leaves alone.
        if (!alive)
            actor->stateStack[0] = AIS_DEATH;
    }

    // The entity of the last turret set up, -1 for none.
    static int LastTurret()
    {
        int last = -1;
        // The scan goes by entity number, so the answer is the highest-numbered entity in use that
        // holds a turret record.
        for (int i = 0; i < MAX_GENTITIES; ++i)
            if (g_entities[i].inUse && g_entities[i].turret)
                last = i;
        return last;
    }

    // Makes a valid spawner and returns it by reference, so that a test can spoil one property,
    // such as its type or inUse, and check that the entity then drops out.
    GameEntity &AddSpawner(int number, int team)
    {
        GameEntity &ent = g_entities[number];
        ent.inUse = 1;
        ent.s.eType = ET_ACTOR_SPAWNER;
        ent.kind.spawner.team = team;
        // The entity is written straight into the array without G_Spawn, so the level's count is
        // raised by hand to take it in: number 25 needs a count of at least 26.
        if (level.num_entities <= number)
            level.num_entities = number + 1;
        return ent;
    }
};

TEST_F(GScrRestTest, ActorArraysByTeamAndSpecies)
{
    // Teams 1, 2 and 3 are axis, allies and neutral. The entities are 10 (axis), 11 (axis dog), 12
    // (allies), 13 (axis, dead), 14 (allies, dying), 15 (neutral) and 16 (neutral dog, dying).
    // Removing the dead and dying leaves 10, 11, 12 and 15, and getaiarray() also drops the dog,
    // 11.
    AddActor(0, 1, ACTOR_SPECIES_HUMAN);
    AddActor(1, 1, ACTOR_SPECIES_DOG);
    AddActor(2, 2, ACTOR_SPECIES_HUMAN);
    AddActor(3, 1, ACTOR_SPECIES_HUMAN, false);
    AddActor(4, 2, ACTOR_SPECIES_HUMAN, true, true);
    AddActor(5, 3, ACTOR_SPECIES_HUMAN);
    AddActor(6, 3, ACTOR_SPECIES_DOG, true, true);
    const CaseRow cases[] = {
        // Without parameters: every team, but no dogs, dead or dying actors.
        {"log(nums(getaiarray()));", "10 12 15 \n"},
        {"log(nums(getaiarray(\"axis\")));", "10 \n"},
        {"log(nums(getaiarray(\"allies\", \"NEUTRAL\")));", "12 15 \n"},
        {"log(nums(getaispeciesarray()));", "10 11 12 15 \n"},
        {"log(nums(getaispeciesarray(\"all\", \"dog\")));", "11 \n"},
        {"log(nums(getaispeciesarray(\"axis\", \"human\")));", "10 \n"},
        {"log(getaispeciesarray(\"allies\", \"dog\").size);", "0\n"},
        {"getaiarray(\"axis\", \"bogus\");",
         "ERR unknown team 'bogus' in getaiarray (should be axis, allies, or neutral)\n"},
        {"getaispeciesarray(\"bogus\");",
         "ERR unknown team 'bogus' in getaispeciesarray (should be axis, allies, or neutral)\n"},
        {"getaispeciesarray(\"axis\", \"cat\");", "ERR unknown species 'cat' (should be human, dog, or all)\n"},
    };
    RunCases(cases);
}

TEST_F(GScrRestTest, ActorsAreAliveByTheirRecordOthersByHealth)
{
    AddActor(0, 1, ACTOR_SPECIES_HUMAN, true);
    AddActor(1, 1, ACTOR_SPECIES_HUMAN, false);
    // Health is set against the actor's state on purpose: 10 lives with health 0 and 11 is dead
    // with health 100, so a test by health would log "0 1 1". Entity 20 has no actor, and there
    // its health of 5 decides.
    g_entities[10].health = 0;
    g_entities[11].health = 100;
    g_entities[20].inUse = 1;
    g_entities[20].health = 5;
    EXPECT_EQ("1 0 1\n", Run2("log(isalive(getent(10)), isalive(getent(11)), isalive(getent(20)));"));
}

TEST_F(GScrRestTest, SpawnerTeamArrays)
{
    AddSpawner(20, 1);
    AddSpawner(21, 2);
    AddSpawner(22, 3);
    // The last three must not appear in any result: 23 has the wrong type, 24 isn't in use, and 25
    // has team 0, which even "all" leaves out.
    AddSpawner(23, 1).s.eType = ET_GENERAL;
    AddSpawner(24, 1).inUse = 0;
    AddSpawner(25, 0);
    const CaseRow cases[] = {
        {"log(nums(getspawnerteamarray(\"axis\")));", "20 \n"},
        {"log(nums(getspawnerteamarray(\"allies\", \"neutral\")));", "21 22 \n"},
        {"log(nums(getspawnerteamarray(\"all\")));", "20 21 22 \n"},
        {"getspawnerteamarray();", "ERR no team was specified - use getspawnerarray instead\n"},
        {"getspawnerteamarray(\"axis\", \"x\");",
         "ERR unknown team 'x' in getspawnerteamarray (should be axis, allies, or neutral)\n"},
    };
    RunCases(cases);
}

// Two weapons in the table as their files give them: model slots 0 and 2 of
// the first, no model at all for the second.
XModel g_weaponModels[5];
// These have static storage because the weapon table points at them for as long as a test runs.
WeaponDef g_weaponDefs[2];

// Replaces the two turret weapons of SetUp at indices 1 and 2 and leaves "defaultweapon" at 0.
// Tests that spawn an "mg42" must not call it.
void RegisterTestWeapons()
{
    const char *const names[5] = {"w_mp40", "w_mp40_b", "v_mp40", "v_mp40_b", "clip_mp40"};
    for (int i = 0; i < 5; ++i)
    {
        g_weaponModels[i] = XModel{};
        g_weaponModels[i].name = names[i];
    }
    g_weaponDefs[0] = WeaponDef{};
    g_weaponDefs[0].internalName = "mp40";
    g_weaponDefs[0].worldModel[0] = &g_weaponModels[0];
    // Slot 1 stays empty, so a request for it shows the fall back to slot 0, while slot 2 shows
    // that a filled slot is used as asked.
    g_weaponDefs[0].worldModel[2] = &g_weaponModels[1];
    g_weaponDefs[0].gunModel[0] = &g_weaponModels[2];
    g_weaponDefs[0].gunModel[2] = &g_weaponModels[3];
    g_weaponDefs[0].worldClipModel = &g_weaponModels[4];
    g_weaponDefs[1] = WeaponDef{};
    g_weaponDefs[1].internalName = "knife";
    bg_weaponTable.defs[1] = &g_weaponDefs[0];
    bg_weaponTable.defs[2] = &g_weaponDefs[1];
    bg_weaponTable.count = 2;
}

TEST_F(GScrRestTest, WeaponModelsBySlot)
{
    RegisterTestWeapons();
    level.initializing = 1;
    // The second parameter is the slot, and a third one other than 0 picks the gun model instead
    // of the world model: ("mp40", 2, 1) reads gunModel[2], "v_mp40_b". Weapon names match in any
    // case. The knife has no models and gives empty strings.
    const CaseRow cases[] = {
        {"log(getweaponmodel(\"mp40\"), getweaponmodel(\"MP40\", 2), getweaponmodel(\"mp40\", 2, 1));",
         "w_mp40 w_mp40_b v_mp40_b\n"},
        // A slot without a world model, or outside 0..15, is slot 0.
        {"log(getweaponmodel(\"mp40\", 1), getweaponmodel(\"mp40\", 16), getweaponmodel(\"mp40\", -1));",
         "w_mp40 w_mp40 w_mp40\n"},
        {"log(getweaponmodel(\"mp40\", 1, 1), getweaponmodel(\"mp40\", 0, 0));", "v_mp40 w_mp40\n"},
        {"log(getweaponclipmodel(\"mp40\") + \"|\" + getweaponclipmodel(\"knife\") + \"|\" + "
         "getweaponmodel(\"knife\") + \"|\");",
         "clip_mp40|||\n"},
    };
    RunCases(cases);
    // A known weapon without a model is no reason for a message, unlike an unknown weapon name.
    EXPECT_EQ("", testconsole::g_console);
}

TEST_F(GScrRestTest, UnknownWeaponsGiveEmptyNamesAndAMessageUnlessNone)
{
    const struct
    {
        const char *body;
        const char *console;
    } cases[] = {
        {"getweaponmodel(\"bogus\")", "unknown weapon 'bogus' in getWeaponModel\n"},
        {"getweaponclipmodel(\"bogus\")", "unknown weapon 'bogus' in getWeaponClipModel\n"},
        {"getweaponmodel(\"none\")", ""},
        {"getweaponmodel(\"NONE\", 3, 1)", ""},
        {"getweaponmodel(\"\")", ""},
        {"getweaponclipmodel(\"none\")", ""},
        // Registration is closed: a weapon not registered yet is unknown.
        {"getweaponmodel(\"mp40\")", "unknown weapon 'mp40' in getWeaponModel\n"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.body);
        // Captured text adds up over runs, so it is emptied to let each case be compared with its
        // own message alone.
        testconsole::g_console.clear();
        // The bar added to the result makes an empty string visible in the log, and shows that a
        // string came back at all.
        EXPECT_EQ("|\n", Run2(std::string("log(") + c.body + " + \"|\");"));
        EXPECT_EQ(c.console, testconsole::g_console);
    }
}

TEST_F(GScrRestTest, TurretsArePrecachedOnlyWhileTheLevelStarts)
{
    RegisterTestWeapons();
    level.initializing = 1;
    // The upper-case name finds the "knife" at index 2, so nothing is loaded and the count stays
    // at 2.
    EXPECT_EQ("", Run2("precacheturret(\"KNIFE\");"));
    EXPECT_EQ(2, bg_weaponTable.count) << "a weapon already registered is not loaded again";
    level.initializing = 0;
    EXPECT_EQ("w_mp40\n", Run2("log(getweaponmodel(\"mp40\"));"));
    // "mp40" is registered and was found just above, so it is the phase of the level that causes
    // this error, not the weapon.
    EXPECT_EQ("ERR precacheTurret must be called before any wait statements in the level script\n",
              Run2("precacheturret(\"mp40\");"));
}

TEST_F(GScrRestTest, KeyBindings)
{
    Key_SetKeyNameForTest(200, "MOUSE1");
    // "+attack" lies on k (107), x (120) and key 200. A lookup stops at two keys, so it gives k
    // and x and a count of 2, and MOUSE1 doesn't appear.
    Key_SetBindingForTest('w', "+forward");
    Key_SetBindingForTest('k', "+attack");
    Key_SetBindingForTest('x', "+attack");
    Key_SetBindingForTest(200, "+attack");
    // Key 13 gets no name here and shows as its number in hex, "0x0d". The same form is read back
    // by getcommandfromkey: "0x77" is 119, the letter w.
    Key_SetBindingForTest(13, "+gostand");
    const CaseRow cases[] = {
        // The first two keys in key order; their names are localized strings.
        {"b = getkeybinding(\"+ATTACK\"); log(b[\"key1\"], b[\"key2\"], b[\"count\"], isstring(b[\"key1\"]));",
         "k x 2 0\n"},
        {"b = getkeybinding(\"+forward\"); log(b[\"key1\"], b[\"key2\"], b[\"count\"]);", "w KEY_UNBOUND 1\n"},
        {"b = getkeybinding(\"+gostand\"); log(b[\"key1\"], b[\"count\"]);", "0x0d 1\n"},
        {"b = getkeybinding(\"+nothing\"); log(b[\"key1\"], b[\"key2\"], b[\"count\"], b.size);",
         "KEY_UNBOUND KEY_UNBOUND 0 3\n"},
        {"log(getcommandfromkey(\"w\"), getcommandfromkey(\"mouse1\"), getcommandfromkey(\"0x77\"), "
         "getcommandfromkey(\"0x0d\"));",
         "+forward +attack +forward +gostand\n"},
        {"log(getcommandfromkey(\"q\") + \"|\" + getcommandfromkey(\"0xZZ\") + \"|\" + getcommandfromkey(\"nosuch\") + "
         "\"|\" + getcommandfromkey(\"\") + \"|\");",
         "||||\n"},
    };
    RunCases(cases);
}

TEST_F(GScrRestTest, SpawnVehicle)
{
    const std::string log = Run2("log(num(spawnvehicle(\"\", \"tank1\", \"tiger\", (1, 2, 3), (0, 90, 0))));");
    ASSERT_EQ(1, VEH_CountVehicles());
    const GameEntity &ent = *LoggedEntity(log);
    // atoi gives 0 for text that isn't a number, so an error message would pass for entity 0.
    // Comparing the whole log with the number rules that out.
    EXPECT_EQ(std::to_string(ent.s.number) + "\n", log);
    EXPECT_STREQ("script_vehicle", Scr_StringFromId(ent.classname, scrvm::g_inst));
    EXPECT_STREQ("tank1", Scr_StringFromId(ent.targetname, scrvm::g_inst));
    ASSERT_NE(nullptr, ent.vehicle);
    EXPECT_STREQ("tiger", veh_infoTable.infos[ent.vehicle->infoIndex].name);
    // The script passed an empty model name, which stands for model index 0.
    EXPECT_EQ(0, ent.model);
    EXPECT_EQ(2.0f, ent.currentOrigin.y);
    EXPECT_EQ(90.0f, ent.currentAngles.y);
    // Vehicles count toward the spawn budget.
    EXPECT_EQ(1, GScr_FrameSpawnCount);
    // A destructible definition is registered.
    EXPECT_EQ("", Run2("spawnvehicle(\"\", \"t\", \"tiger\", (0, 0, 0), (0, 0, 0), \"dest_truck\");"));
    char text[64];
    SV_GetConfigstring(CS_DESTRUCTIBLE_DEFS, text, sizeof(text));
    EXPECT_STREQ("dest_truck", text);
    // Three spawns leave room in the budget and the fourth uses it up. The vehicles of the runs
    // above no longer count here.
    EXPECT_EQ("1\n0\n", Run2("for (i = 0; i < 3; i++) spawnvehicle(\"\", \"t\", \"tiger\", (0, 0, 0), (0, 0, 0));\n"
                             "log(oktospawn());\n"
                             "spawnvehicle(\"\", \"t\", \"tiger\", (0, 0, 0), (0, 0, 0));\n"
                             "log(oktospawn());"));
}

// A spawned vehicle: its entity and record as the first think finds them,
// the thinks' steps in order for each kind of motion, the network position
// written only when it changes, and the freeing.
TEST_F(GScrRestTest, SpawnedVehiclesThinkEvery50MsAndFreeingGivesTheRecordBack)
{
    // The fractions tell cutting from rounding: 1.6 must become 1, not 2, and -3.7 must become -3,
    // where rounding down would give -4. The record itself keeps the exact origin.
    GameEntity *ent =
        LoggedEntity(Run2("log(num(spawnvehicle(\"\", \"t\", \"tiger\", (1.6, 2.4, -3.7), (0, 90, 0))));"));
    ASSERT_EQ(1, VEH_CountVehicles());
    Vehicle *veh = ent->vehicle;
    ASSERT_NE(nullptr, veh);
    EXPECT_EQ(ent->s.number, veh->entNum);
    EXPECT_EQ(VEH_HANDLER_INIT, ent->handler);
    EXPECT_EQ(ET_VEHICLE, ent->s.eType);
    EXPECT_EQ(0x12080, ent->contents);
    EXPECT_EQ(0x810211, ent->clipmask);
    EXPECT_EQ(0x20000, ent->s.lerp.eFlags & 0x20000);
    EXPECT_EQ(0x100, ent->flags & 0x100);
    EXPECT_EQ(G_LevelTime() + 50, ent->nextthink);
    EXPECT_EQ(1, ent->takedamage);
    EXPECT_EQ(0, ent->s.un2.vehicleState.vehicleType);
    EXPECT_EQ(0, veh->infoIndex);
    EXPECT_EQ(VEH_ENTNUM_NONE, veh->turretTargetEnt);
    EXPECT_EQ(VEH_ENTNUM_NONE, veh->occupant[8]);
    EXPECT_EQ(-1, veh->waitNode);
    EXPECT_EQ(-1, veh->bones.wheel[3]);
    EXPECT_FLOAT_EQ(1056.0f, veh->airResistance);
    EXPECT_FLOAT_EQ(FLT_MAX, veh->collision.wheelTraceFloats[5]);
    EXPECT_EQ(-1, veh->collision.cachedBrush[0]);
    // The network origin is cut to whole units towards zero.
    EXPECT_EQ(TR_INTERPOLATE, ent->s.lerp.pos.trType);
    EXPECT_EQ(1.0f, ent->s.lerp.pos.trBase[0]);
    EXPECT_EQ(2.0f, ent->s.lerp.pos.trBase[1]);
    EXPECT_EQ(-3.0f, ent->s.lerp.pos.trBase[2]);
    EXPECT_FLOAT_EQ(1.6f, veh->origin.x);

    // The test calls the thinks by hand instead of running frames. The first one only needs to be
    // called once, as it hands over to VEH_HANDLER_THINK.
    VEH_InitThink(ent);
    EXPECT_EQ(VEH_HANDLER_THINK, ent->handler);
    EXPECT_EQ(G_LevelTime() + 50, ent->nextthink);

    // Type and flags together choose the kind of motion, so the helicopter appears twice, with and
    // without VEH_FLAG_SCRIPTED_AIR.
    struct Case
    {
        int16_t type;
        int flags;
    } cases[] = {
        {VEH_ARTILLERY, VEH_FLAG_FOLLOW_PATH},
        {VEH_TANK, VEH_FLAG_FOLLOW_PATH},
        {VEH_HELICOPTER, VEH_FLAG_SCRIPTED_AIR},
        {VEH_HELICOPTER, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.flags));
        // The type belongs to the shared definition, not to the vehicle. Index 0 is the one this
        // vehicle uses, and it is set back to artillery after the loop.
        veh_infoTable.infos[0].type = c.type;
        veh->flags = c.flags;
        // Both values are set before every think, so that finding them 0 afterwards proves that
        // this think cleared them, whatever the kind of motion.
        veh->turret.flags = 1;
        ent->flags |= VEH_FLAG_GAS_FIRING;
        VEH_Think(ent);
        EXPECT_EQ(0, veh->turret.flags);
        EXPECT_EQ(0, ent->flags & VEH_FLAG_GAS_FIRING);
        EXPECT_EQ(veh->origin.x, veh->prevOrigin.x);
        EXPECT_EQ(G_LevelTime() + 50, ent->nextthink);
    }
    veh_infoTable.infos[0].type = VEH_ARTILLERY;

    // The same cut position and angles rewrite nothing; a new velocity only
    // the position delta; a new place both trajectories.
    ent->s.lerp.pos.trTime = 77;
    // The 77 in trTime is a marker: rewriting the position trajectory would set it to 0. The
    // origin (1.9, 2.1, -3.2) differs from the stored one but is cut to the same (1, 2, -3), so
    // the marker must survive.
    VEH_SetEntityState(ent, Vec3{1.9f, 2.1f, -3.2f}, ent->currentAngles, Vec3{0, 0, 0});
    EXPECT_EQ(77, ent->s.lerp.pos.trTime);
    // The velocity is cut like the origin, 5.5 to 5, and goes into trDelta without touching
    // trTime.
    VEH_SetEntityState(ent, Vec3{1.9f, 2.1f, -3.2f}, ent->currentAngles, Vec3{5.5f, 0, 0});
    EXPECT_EQ(77, ent->s.lerp.pos.trTime);
    EXPECT_EQ(5.0f, ent->s.lerp.pos.trDelta[0]);
    // 9 differs from the stored 1, so this time the trajectory is written anew and the marker is
    // gone.
    VEH_SetEntityState(ent, Vec3{9, 2, -3}, ent->currentAngles, Vec3{5.5f, 0, 0});
    EXPECT_EQ(0, ent->s.lerp.pos.trTime);
    EXPECT_EQ(9.0f, ent->s.lerp.pos.trBase[0]);

    // Freeing a vehicle that flies a curve lets the curve go.
    veh->airState = 3;
    veh->curveIndex = Curve_Alloc();
    ASSERT_GE(veh->curveIndex, 0);
    // The index is kept aside because freeing the vehicle sets curveIndex to -1. Getting the same
    // index from the next Curve_Alloc() shows that the curve was given back.
    const int curve = veh->curveIndex;
    // The record is an element of g_vehicles and not allocated by itself, so veh can still be read
    // after this call. The link is cut on both sides: entNum in the record and the vehicle pointer
    // in the entity.
    VEH_FreeVehicle(ent);
    EXPECT_EQ(4, veh->airState);
    EXPECT_EQ(-1, veh->curveIndex);
    EXPECT_EQ(curve, Curve_Alloc()) << "the curve is free again";
    EXPECT_EQ(VEH_HANDLER_FREED, ent->handler);
    EXPECT_EQ(0, ent->nextthink);
    EXPECT_EQ(0, ent->takedamage);
    EXPECT_EQ(0, ent->s.lerp.pos.trType);
    EXPECT_EQ(VEH_ENTNUM_NONE, veh->entNum);
    EXPECT_EQ(nullptr, ent->vehicle);
    EXPECT_EQ(0, VEH_CountVehicles());
}

// A ground vehicle's model needs its wheel and seat tags: one without them
// becomes the default vehicle, model and definition, with both warnings; a
// default vehicle without them is a drop error. A model that did not load is
// the default vehicle at once: its slot stands for "defaultvehicle" and the
// definition becomes the default's, without the tag warnings.
TEST_F(GScrRestTest, AModelWithoutTheRequiredTagsBecomesTheDefaultVehicle)
{
    // Model files are missing: the default vehicle's model loads as a default model.
    Com_InitHunkMemoryOfSize(16 << 20);
    // Every model file is reported as not found, with a null buffer and a length of -1, so no test
    // data on disk is needed.
    XModel_SetFileHooks([](const char *, void **buffer) { *buffer = nullptr; return -1; }, [](void *) {});
    veh_infoTable.infos[0].type = VEH_WHEELS4;
    level.initializing = 1;
    Run2("spawnvehicle(\"\", \"t\", \"tiger\", (0, 0, 0), (0, 0, 0));");
    ASSERT_EQ(1, VEH_CountVehicles());
    GameEntity *ent = VehicleEntity();
    // This is a reference, so the check at the end of the test reads the text collected after the
    // clear, not a copy of the first warnings.
    const std::string &console = testconsole::g_console;
    EXPECT_NE(std::string::npos, console.find("WARNING: vehicle model '' is missing 'tag_wheel_front_left'\n")) << console;
    EXPECT_NE(std::string::npos, console.find("WARNING: vehicle 'tiger' is missing a required tag! switching to default "
                                              "vehicle model and info.\n"))
        << console;
    ASSERT_NE(nullptr, ent->vehicle);
    // Index 1 is "defaultvehicle", which is still artillery at this point and so accepts a model
    // without the tags.
    EXPECT_EQ(1, ent->vehicle->infoIndex);
    EXPECT_EQ(1, ent->s.un2.vehicleState.vehicleType);
    EXPECT_NE(0, ent->model);

    // Now the default definition asks for the wheel tags too, and there is nothing left to fall
    // back to. The spawn is called directly so that RaiseOf can catch the drop error.
    veh_infoTable.infos[1].type = VEH_WHEELS4;
    GameEntity *other = G_Spawn();
    const testerrors::Raised raised = testerrors::RaiseOf([&] { G_SpawnVehicle(other, "tiger", false); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(std::string(ERR_LITERAL_MARKER) + "ERROR: default vehicle is missing a required tag!", raised.message);
    EXPECT_EQ(nullptr, other->vehicle);

    // With both definitions turned into helicopters the wheel tags no longer matter, so a switch
    // to index 1 can come only from the model that failed to load.
    veh_infoTable.infos[0].type = VEH_HELICOPTER;
    veh_infoTable.infos[1].type = VEH_HELICOPTER;
    testconsole::g_console.clear();
    Run2("spawnvehicle(\"vehicle_gone\", \"t\", \"tiger\", (0, 0, 0), (0, 0, 0));");
    // The first vehicle is still in use, so it is passed to be skipped.
    GameEntity *missing = VehicleEntity(ent);
    ASSERT_NE(nullptr, missing);
    ASSERT_NE(nullptr, missing->vehicle);
    EXPECT_EQ(1, missing->vehicle->infoIndex);
    char name[64];
    SV_GetConfigstring(CS_MODELS + missing->model, name, sizeof(name));
    // The slot keeps the name the script asked for, even though the default vehicle's model stands
    // in it.
    EXPECT_STREQ("vehicle_gone", name);
    EXPECT_EQ(std::string::npos, console.find("missing a required tag")) << console;
    level.initializing = 0;
    // The server's strings and the model table are emptied before the file hooks and the hunk
    // memory go, so that neither refers to models of this test any longer.
    SV_ClearServer();
    G_ClearModelTable();
    XModel_SetFileHooks(nullptr, nullptr);
    Com_ReleaseHunkMemory();
}

TEST_F(GScrRestTest, SpawnsOutsideTheSendableRangeFail)
{
    const std::string vehicle = Run2("spawnvehicle(\"\", \"t\", \"tiger\", (0, 0, 70000), (0, 0, 0));");
    // Finding the text at position 0 means that the log starts with this error; the rest of the
    // message is left open.
    EXPECT_EQ(0u, vehicle.find("ERR Trying to spawn vehicle at position (0.00, 0.00, 70000.00) will place it"))
        << vehicle;
    const std::string turret = Run2("spawnturret(\"misc_turret\", (-140000, 0, 0), \"mg42\");");
    EXPECT_EQ(0u, turret.find("ERR Trying to spawn entity at position (-140000.00, 0.00, 0.00)")) << turret;
    // The refusal comes early enough that no vehicle record, no turret and no part of the spawn
    // budget is used up.
    EXPECT_EQ(0, VEH_CountVehicles());
    EXPECT_EQ(-1, LastTurret());
    EXPECT_EQ(0, GScr_FrameSpawnCount);
}

// A spawn refused for its parameters leaves the references of its name
// parameter as a script that only names it does.
TEST_F(GScrRestTest, RefusedSpawnsKeepNoNameReference)
{
    const char *const bodies[] = {
        "spawn(\"gscr_name\", (0, 0, 70000));",
        "spawn(\"gscr_name\", 5);",
        "spawncollision(\"collmap\", \"gscr_name\", 5, (0, 0, 0));",
        "spawnturret(\"gscr_name\", (0, 0, 70000), \"mg42\");",
        "spawnvehicle(\"\", \"gscr_name\", \"tiger\", (0, 0, 70000), (0, 0, 0));",
    };
    // This run gives the measure: the number of references "gscr_name" has when a script does
    // nothing but name it. The level stays up after Run2, so the string can still be looked up.
    EXPECT_EQ("", Run2("x = \"gscr_name\";"));
    const unsigned named = Scr_GetStringRefCount(Scr_FindString("gscr_name", scrvm::g_inst), scrvm::g_inst);
    for (const char *body : bodies)
    {
        SCOPED_TRACE(body);
        // The bodies fail for different reasons, a position out of range or a number in place of a
        // vector. A builtin that took its reference before the check and didn't drop it would
        // leave the count above the measure.
        EXPECT_EQ(0u, Run2(body).find("ERR "));
        EXPECT_EQ(named, Scr_GetStringRefCount(Scr_FindString("gscr_name", scrvm::g_inst), scrvm::g_inst));
    }
}

// A weapon name that names no weapon is the script's error: the entity
// spawned for the turret goes again, no record is taken and the script goes
// on.
TEST_F(GScrRestTest, ASpawnTurretOfABadWeaponNameIsAScriptError)
{
    const std::string out = Run2("spawnturret(\"misc_turret\", (0, 0, 0), \"../bad\"); log(\"after\");");
    EXPECT_EQ(0u, out.find("ERR bad weaponinfo '../bad' specified for turret")) << out;
    // The error doesn't end the script: the log() after the failed spawn still runs.
    EXPECT_NE(std::string::npos, out.find("after")) << out;
    EXPECT_EQ(-1, LastTurret());
    for (const TurretInfo &turret : g_turrets)
        EXPECT_FALSE(turret.inUse);
}

TEST_F(GScrRestTest, SpawnTurretAndTheFreeRecordTest)
{
    // The free record test is asked before the spawn, while the table SetUp cleared is still
    // empty.
    EXPECT_EQ("1\n", Run2("log(canspawnturret()); spawnturret(\"misc_turret\", (1, 2, 3), \"mg42_bipod\");"));
    ASSERT_NE(-1, LastTurret());
    const GameEntity &first = g_entities[LastTurret()];
    EXPECT_STREQ("misc_turret", Scr_StringFromId(first.classname, scrvm::g_inst));
    EXPECT_EQ(ET_MG42, first.s.eType);
    EXPECT_EQ(3.0f, first.currentOrigin.z);
    EXPECT_EQ(1, GScr_FrameSpawnCount);
    // A "script_origin" does not count toward the spawn budget.
    EXPECT_EQ("1\n0\n", Run2("spawnturret(\"script_origin\", (0, 0, 0), \"mg42_bipod\");\n"
                             "for (i = 0; i < 3; i++) spawnturret(\"misc_turret\", (0, 0, 0), \"mg42\");\n"
                             "log(oktospawn());\n"
                             "spawnturret(\"misc_turret\", (0, 0, 0), \"mg42\");\n"
                             "log(oktospawn());"));
    // 96 records: the last free one taken, none is left until one is freed.
    EXPECT_EQ("1\n0\n", Run2("for (i = 0; i < 89; i++) spawnturret(\"misc_turret\", (0, 0, 0), \"mg42\");\n"
                             "log(canspawnturret());\n"
                             "t = spawnturret(\"misc_turret\", (0, 0, 0), \"mg42\");\n"
                             "log(canspawnturret());\n"
                             "freeent(num(t));\n"));
    // Records taken so far: 1 in the first run, 5 in the second, where the "script_origin" takes
    // one too, then 89, which makes 95 and leaves one. The turret t takes the 96th, and freeing it
    // goes back to 95. The 89 spawns also show that a used-up budget doesn't itself refuse a
    // turret.
    int taken = 0;
    for (const TurretInfo &turret : g_turrets)
        taken += turret.inUse;
    EXPECT_EQ(95, taken) << "the freed turret's record is free again";
    EXPECT_EQ("1\n", Run2("log(canspawnturret());"));
}

// Animations of the tree "human": "walk" (20 frame intervals at 30 a second,
// marks "left" and "right" at 0.25), "steps" (two "step" marks, at 0.75 and
// 0.25 in the file's order), "still" (a frame rate of 0) and the blend node
// "group" over "idle".
const char *TreeFile(const char *path, int *length)
{
    // The string is static because the caller gets a pointer into it. Any path but the one of this
    // tree gives null, with the length left unset.
    static const std::string human = "walk\nsteps\nstill\ngroup\n{\nidle\n}\n";
    if (strcmp(path, "animtrees/human.atr"))
        return nullptr;
    *length = (int)human.size();
    return human.c_str();
}

int ReadAnim(const char *path, void **buffer)
{
    *buffer = nullptr;
    aw::AnimFile file;
    if (!strcmp(path, "xanim/walk"))
    {
        // 21 frames make 20 intervals, so a mark at frame 5 lies at 5 / 20 = 0.25 and the length
        // is 20 / 30 = 0.666667 seconds.
        file.frameCount = 21;
        file.notetracks = {{"left", 5}, {"right", 5}};
    }
    else if (!strcmp(path, "xanim/steps"))
    {
        file.frameCount = 21;
        // The later mark is listed first on purpose: the test expects 0.75 before 0.25, which
        // would fail if the times were sorted.
        file.notetracks = {{"step", 15}, {"step", 5}};
    }
    else if (!strcmp(path, "xanim/still"))
    {
        file.frameCount = 5;
        // With 5 frames the count is still 4, but a rate of 0 would make the length a division by
        // zero, so the builtin has to give 0.
        file.frameRate = 0;
    }
    else if (strcmp(path, "xanim/idle") && strcmp(path, "xanim/void"))
    {
        // "idle" and "void" use the AnimFile as it is; any other path counts as not found, with
        // the buffer null.
        return -1;
    }
    const std::string bytes = aw::WriteAnim(file);
    // The caller owns this copy and gives it back through FreeAnim. The extra byte holds a closing
    // zero that the returned size doesn't include.
    char *copy = new char[bytes.size() + 1];
    memcpy(copy, bytes.data(), bytes.size());
    copy[bytes.size()] = 0;
    *buffer = copy;
    return (int)bytes.size();
}

void FreeAnim(void *buffer)
{
    // The cast back to char is needed because delete[] must match the type that ReadAnim
    // allocated.
    delete[] static_cast<char *>(buffer);
}

void *AllocLow(int size)
{
    return Hunk_AllocLowAlign(32, size);
}

// Has to run before the compile, which meets the script's #using_animtree line and its %names;
// BuildTrees then loads what the compile asked for and closes the phase.
void BeginTrees()
{
    XAnimInit();
    Scr_BeginLoadAnimTrees(0, scrvm::g_inst);
}

void BuildTrees()
{
    Scr_PrecacheAnimTrees(scrvm::g_inst, AllocLow, 0, false);
    Scr_EndLoadAnimTrees(scrvm::g_inst);
}

class GScrAnimTest : public GScrRestTest
{
protected:
    void SetUp() override
    {
        GScrRestTest::SetUp();
        // The dvar is registered only if it doesn't exist yet, since one from an earlier test may
        // still be there.
        if (!Dvar_FindVar("useFastFile"))
            Dvar_RegisterBool("useFastFile", false, DVAR_WRITE_PROTECTED, "Enables loading data from fast files.");
        Com_InitHunkMemoryOfSize(8 << 20);
        XAnimSetKeepNames(true);
        XAnim_SetFileHooks(ReadAnim, FreeAnim);
        Scr_SetAnimTreeFileHook(TreeFile);
        beforeCompile = BeginTrees;
        afterCompile = BuildTrees;
    }
    void TearDown() override
    {
        // The level ends first, while the trees and animations its scripts use still exist. The
        // trees are forgotten next, then the hooks and the hunk memory go, and the base fixture
        // comes last.
        if (levelUp)
            EndLevel();
        Scr_EndLoadAnimTrees(scrvm::g_inst);
        Scr_ForgetAnimTrees(scrvm::g_inst);
        Scr_SetAnimTreeFileHook(nullptr);
        XAnim_SetFileHooks(nullptr, nullptr);
        XAnimSetKeepNames(false);
        Hunk_ShutdownMemory();
        Com_ReleaseHunkMemory();
        GScrRestTest::TearDown();
    }
    // Each case on a fresh hunk: the loaded animations keep the ids of their
    // note-track names, which the next load's string table hands out anew.
    std::string RunAnims(const std::string &body)
    {
        // Run2 would end the level as well, but only after the hunk memory had been replaced, so
        // it must be done here.
        if (levelUp)
            EndLevel();
        Scr_EndLoadAnimTrees(scrvm::g_inst);
        Scr_ForgetAnimTrees(scrvm::g_inst);
        Hunk_ShutdownMemory();
        Com_ReleaseHunkMemory();
        Com_InitHunkMemoryOfSize(8 << 20);
        return Run2(body, "#using_animtree(\"human\");\n");
    }
};

TEST_F(GScrAnimTest, LengthsFrameCountsAndNotetracks)
{
    const CaseRow cases[] = {
        {"log(getanimlength(%walk), getanimframecount(%walk));", "0.666667 20\n"},
        // Without a frame rate an animation has no length, not an endless one.
        {"log(getanimlength(%still), getanimframecount(%still));", "0 4\n"},
        {"log(animhasnotetrack(%walk, \"left\"), animhasnotetrack(%walk, \"end\"), animhasnotetrack(%walk, "
         "\"step\"), animhasnotetrack(%group, \"left\"));",
         "1 1 0 0\n"},
        // Times in the stored order.
        {"t = getnotetracktimes(%steps, \"step\"); log(t.size, t[0], t[1]);", "2 0.75 0.25\n"},
        {"log(getnotetracktimes(%walk, \"step\").size, getnotetracktimes(%group, \"left\").size);", "0 0\n"},
        {"getanimlength(%group);", "ERR non-primitive animation has no concept of length\n"},
        {"getanimframecount(%group);", "ERR non-primitive animation has no concept of length\n"},
        {"getanimlength(5);", "ERR type int is not an anim\n"},
    };
    // RunCases would call Run2 without the tree directive or a fresh hunk, so the rows go through
    // RunAnims. Note that "end" is found on "walk" although its file lists just "left" and
    // "right", and that "group" has no note tracks but raises an error when asked for a length.
    for (const CaseRow &c : cases)
    {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(c.log, RunAnims(c.body));
    }
}
}   // namespace

// The developer command line(): a server-side debug line, white, opaque,
// untested against depth and for one frame unless the call says otherwise.
TEST_F(GScrTest, DebugDrawLineBuiltinAddsAServerDebugLine)
{
    CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
    CL_ResetDebugLineStandIn(true, false, CL_DEBUG_LINE_POOL_CAPACITY);
    // The first call leaves out everything optional; the second gives start, end, colour, alpha,
    // depth test and duration, in that order.
    EXPECT_EQ("", RunBody("line((1, 2, 3), (4, 5, 6));\n"
                          "line((0, 0, 0), (0, 0, 8), (1, 0, 1), 0.5, 1, 20);"));
    const ClDebugLinePool &pool = *CL_GetServerDebugLinePool();
    ASSERT_EQ(2, pool.count);
    const ClDebugLine &plain = pool.lines[0];
    EXPECT_EQ(3.0f, plain.start.z);
    EXPECT_EQ(4.0f, plain.end.x);
    // Covers the alpha too, which is the fourth value of the colour.
    for (float c : plain.colour)
        EXPECT_EQ(1.0f, c);
    EXPECT_EQ(0, plain.depthTest);
    EXPECT_EQ(0, plain.duration);
    const ClDebugLine &full = pool.lines[1];
    EXPECT_EQ(8.0f, full.end.z);
    EXPECT_EQ(0.0f, full.colour[1]);
    EXPECT_EQ(0.5f, full.colour[3]);
    EXPECT_EQ(1, full.depthTest);
    EXPECT_EQ(20, full.duration);
    EXPECT_EQ("ERR illegal call to line()\n", RunBody("line((1, 2, 3));"));
    // The pool is global, so it is emptied again and the two lines don't reach later tests.
    CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
}
