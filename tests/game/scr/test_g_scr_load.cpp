// Level script loading: the two passes over the level's scripts and the map's
// entities, the code callbacks, the skip rules on which both passes agree,
// and the refusal of script names from content that would leave their
// folders.
#include "tests/game/scr/g_scr_load_fixture.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/defwriter/defwriter.h"
#include "tools/mapwriter/mapwriter.h"

namespace
{
// A weapon at the index of a table that holds no more than the weapons
// added (the fixture puts the level's table back).
void AddWeapon(int index, const char *name, int weaponClass, const char *script)
{
    // Weapons are added from index 1 upward, since index 1 begins a fresh table. Adding 1, 2 and 3
    // leaves count at 3, while a later call with index 1 puts it back to 1.
    if (index == 1)
    {
        weapontest::ResetTestWeaponTable();
        bg_weaponTable.count = 0;
    }
    WeaponDef &def = weapontest::testWeaponDefs[index];
    // Clears whatever the slot held before, so the fields not set below have their default values
    // and not those of an earlier weapon.
    def = WeaponDef{};
    def.internalName = name;
    def.weaponClass = weaponClass;
    def.script = script;
    bg_weaponTable.defs[index] = &def;
    // The count is the highest index in use, so adding a lower index again doesn't shrink it.
    if (bg_weaponTable.count < index)
        bg_weaponTable.count = index;
}

using gloadtest::Block;
using gloadtest::EntityString;
using gloadtest::LevelScriptTest;
using gloadtest::Marker;

// Reads a file of the source tree byte for byte; binary mode keeps line endings as they are. A
// file that can't be opened is recorded as a failure with its path, but the function still
// returns, with an empty string.
std::string ReadSourceFile(const std::string &path)
{
    std::ifstream in(VRN_SOURCE_DIR "/" + path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Adds the default game's real data to the fixture, for the one test that needs more than the
// minimal level.
class LevelScriptLoadTest : public LevelScriptTest
{
protected:
    // The raw files of the default game's common zone, as loose files.
    void WriteDefaultGameScripts()
    {
        // The zone list decides which files exist for the level, so a script added to the zone is
        // picked up here without a change to the test.
        std::istringstream zone(ReadSourceFile("data/zones/common.zone"));
        std::string line;
        while (std::getline(zone, line))
        {
            std::istringstream words(line);
            std::string kind, name, data;
            // A line counts only if it has three words and one of the two kinds. "rawfile a b"
            // writes the contents of data/zones/b under the name a; blank lines, shorter lines and
            // other kinds are passed over.
            if (!(words >> kind >> name >> data) || (kind != "rawfile" && kind != "vehiclefile"))
                continue;
            if (kind == "rawfile")
            {
                Write({{name, ReadSourceFile("data/zones/" + data)}});
                continue;
            }
            // A vehicle type: the file the definition writer builds from its source.
            dfw::FileKind vehicle;
            std::string text, convertError;
            // ASSERT_TRUE returns from this void helper only, so after a failed conversion the
            // calling test goes on with the files written so far.
            ASSERT_TRUE(dfw::ConvertSource(data, ReadSourceFile("data/zones/" + data), &vehicle, &text, &convertError))
                << convertError;
            Write({{"vehicles/" + name, text}});
        }
        // The weapons the level precaches load as the default weapon here;
        // the map's turrets need a turret weapon with its gunner's script.
        Write({{"weapons/sp/defaultweapon", "WEAPONFILE"},
               {"weapons/sp/turret_mg", "WEAPONFILE\\weaponClass\\turret\\script\\turret_gunner"}});
    }
};

// The default game's test level: its scripts load against the game's tables
// and its main reports its steps in the order of its waits.
TEST_F(LevelScriptLoadTest, TheDefaultGamesTestLevelLoadsAndItsMainRuns)
{
    // The files have to be in place before Load, which looks the scripts up by name.
    WriteDefaultGameScripts();
    mapwriter::MapSource source;
    std::string error;
    ASSERT_TRUE(mapwriter::ParseMapSource(ReadSourceFile("data/maps/proving_ground.map"), &source, &error)) << error;
    // The map's own entities replace those of the fixture, so the entity pass meets the actors,
    // nodes and turrets of the real map.
    entities = source.world.entities;
    fstest::SetDvar("mapname", "proving_ground");
    ASSERT_EQ("", Load().error) << testconsole::g_console;
    EXPECT_NE(nullptr, g_scr_data.genericHumanTree);
    // The set pass fills each named slot; a 0 here means that an animation script was left
    // unbound, and the printed index tells which.
    for (int i = 0; i < ANIMSCRIPT_NAMED_COUNT; ++i)
        EXPECT_NE(0, g_scr_data.humanAnimScripts.named[i].func) << i;
    // Drops what the load printed, so the positions looked up below come from the run alone.
    testconsole::g_console.clear();
    Run(0);
    GScr_RunLevelMain();
    // The steps of main that follow a wait are printed only when later frames resume it, so a few
    // frames are run before the console is read.
    for (int frame = 0; frame < 5; ++frame)
        Scr_RunFrame(SCRIPTINSTANCE_SERVER);
    const size_t main = testconsole::g_console.find("proving_ground: main\n");
    const size_t door = testconsole::g_console.find("proving_ground: door\n");
    // Both positions are asserted before they are compared: npos is the largest size_t, so without
    // this a missing door line would still satisfy main < door.
    ASSERT_NE(std::string::npos, main) << testconsole::g_console;
    ASSERT_NE(std::string::npos, door) << testconsole::g_console;
    EXPECT_LT(main, door);
}

TEST_F(LevelScriptLoadTest, EveryHandleBindsTheLabelOfItsFileInOrder)
{
    Write(gloadtest::MinimalLevel());
    ASSERT_EQ("", Load().error) << testconsole::g_console;
    // Each script of the minimal level leaves a text of its own when run, and Run gives that text
    // back. Comparing texts rather than testing for a non-zero handle also catches two handles
    // that were swapped.
    EXPECT_EQ("delete", Run(g_scr_data.deleteMain));
    EXPECT_EQ("initstructs", Run(g_scr_data.initStructs));
    EXPECT_EQ("createstruct", Run(g_scr_data.createStruct));
    EXPECT_EQ("testmap", Run(g_scr_data.levelMain));
    // The order must match gloadtest::kCallbackLabels, since the loop below pairs the two by
    // index. A callback added to one needs its place in the other, and the loop's bound of 10 has
    // to grow with them.
    const int *callbacks[] = {
        &g_scr_data.saveRestored,    &g_scr_data.startGameType, &g_scr_data.playerConnect,
        &g_scr_data.playerDisconnect, &g_scr_data.playerDamage, &g_scr_data.playerKilled,
        &g_scr_data.playerRevive,    &g_scr_data.playerLastStand, &g_scr_data.levelNotify,
        &g_scr_data.disconnectedDuringLoad,
    };
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(gloadtest::kCallbackLabels[i], Run(*callbacks[i])) << i;
    for (int i = 0; i < ANIMSCRIPT_NAMED_COUNT; ++i)
    {
        const AnimScript &slot = g_scr_data.humanAnimScripts.named[i];
        EXPECT_EQ(Scr_GetAnimScriptName(i), Run(slot.func)) << i;
        // Zero would mean no name string was stored, so it is ruled out before the id is turned
        // back into text.
        ASSERT_NE(0, slot.name) << i;
        EXPECT_STREQ(Scr_GetAnimScriptName(i), Scr_StringFromId(slot.name, SCRIPTINSTANCE_SERVER));
        // The minimal level has no dog, so the dog slots stay 0 although the human slots of the
        // same index are bound.
        EXPECT_EQ(0, g_scr_data.dogAnimScripts.named[i].func) << i;
    }
    EXPECT_EQ("scripted init", Run(g_scr_data.scriptedInit));
    // The species index picks the script set: 0 gives the human one and 1 the dog one. The
    // pointers are compared, so the table must refer to g_scr_data itself and not to a copy.
    EXPECT_EQ(&g_scr_data.humanAnimScripts, g_animScriptsBySpecies[0]);
    EXPECT_EQ(&g_scr_data.dogAnimScripts, g_animScriptsBySpecies[1]);
    EXPECT_NE(nullptr, g_scr_data.genericHumanTree);
    // The curve notify handle is optional, unlike the callbacks above: a level without
    // maps/_callbackglobal loads without error and leaves it at 0.
    EXPECT_EQ(0, GScr_GetCurveNotifyHandle());
}

// The threat-bias builtins have a table of their own, which the level's
// scripts compile against before the game's function table.
TEST_F(LevelScriptLoadTest, ALevelScriptCallsTheThreatBiasBuiltins)
{
    gloadtest::Files files = gloadtest::MinimalLevel();
    // The script sets the bias, reads it back and puts it in the "ran" dvar, whose text Run
    // returns. "bias 250" therefore needs all three builtins to compile and to work on the same
    // pair of groups.
    files["maps/testmap.gsc"] = "main()\n{\n\tcreatethreatbiasgroup(\"a\");\n\tcreatethreatbiasgroup(\"b\");\n"
                                "\tsetthreatbias(\"a\", \"b\", 250);\n"
                                "\tsetdvar(\"ran\", \"bias \" + getthreatbias(\"a\", \"b\"));\n}\n";
    Write(files);
    // Cleared first so that groups left by another test can't matter, and again at the end so that
    // "a" and "b" don't outlive this one.
    Actor_ClearThreatBiasGroups();
    ASSERT_EQ("", Load().error) << testconsole::g_console;
    EXPECT_EQ("bias 250", Run(g_scr_data.levelMain));
    Actor_ClearThreatBiasGroups();
}

TEST_F(LevelScriptLoadTest, CurveNotifyComesFromTheGlobalCallbacksWhenLoaded)
{
    gloadtest::Files files = gloadtest::MinimalLevel();
    // The level script pulls the global callbacks in by its #include, so the handle is found in a
    // file that the level itself has loaded.
    files["maps/testmap.gsc"] = "#include maps\\_callbackglobal;\n" + Marker("main", "testmap");
    files["maps/_callbackglobal.gsc"] = Marker("Callback_CurveNotify", "curve");
    Write(files);
    ASSERT_EQ("", Load().error) << testconsole::g_console;
    EXPECT_EQ("curve", Run(GScr_GetCurveNotifyHandle()));
}

// Every code callback is required: a missing label or file ends the level.
TEST_F(LevelScriptLoadTest, AMissingCodeCallbackEndsTheLevel)
{
    // A case either leaves one label out of the callback file or takes the whole file away. The
    // two lead to different messages: a missing label names label and script, a missing file names
    // the script alone.
    struct Case
    {
        const char *skipLabel;
        bool removeFile;
        const char *error;
    };
    const Case cases[] = {
        {"CodeCallback_PlayerKilled", false,
         "Could not find label 'CodeCallback_PlayerKilled' in script 'maps/_callbacksetup'"},
        {"CodeCallback_DisconnectedDuringLoad", false,
         "Could not find label 'CodeCallback_DisconnectedDuringLoad' in script 'maps/_callbacksetup'"},
        {"", true, "Could not find script 'maps/_callbacksetup'"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.error);
        Write(gloadtest::MinimalLevel());
        // Replaces the callback file of the minimal level. The removal comes after both writes, as
        // a later write would put the file back.
        Write({{"maps/_callbacksetup.gsc", gloadtest::CallbackSetup(c.skipLabel)}});
        if (c.removeFile)
            Remove("maps/_callbacksetup.gsc");
        const gloadtest::LoadOutcome outcome = Load();
        EXPECT_EQ(c.error, outcome.error);
        EXPECT_EQ(ERR_DROP, outcome.code);
        // The error stops the load partway, so what it had built is freed before the next case
        // loads again.
        G_FreeLevelScriptStateAtShutdown(true);
    }
}

// The load pass only prints that the script is missing and goes on; the set pass then needs its
// "main" label and ends the level. The message is expected once, so the file is looked for in one
// pass and not again in the other.
TEST_F(LevelScriptLoadTest, AMissingAnimScriptPrintsInTheLoadAndEndsTheLevelInTheSet)
{
    Write(gloadtest::MinimalLevel());
    Remove("animscripts/cover_left.gsc");
    const gloadtest::LoadOutcome outcome = Load();
    EXPECT_EQ("Could not find label 'main' in script 'animscripts/cover_left'", outcome.error);
    EXPECT_EQ(ERR_DROP, outcome.code);
    EXPECT_EQ(1u, Count("Could not find script 'animscripts/cover_left'\n")) << testconsole::g_console;
}

TEST_F(LevelScriptLoadTest, ALevelWithoutMainIsNoError)
{
    Write(gloadtest::MinimalLevel());
    Remove("maps/testmap.gsc");
    ASSERT_EQ("", Load().error);
    // A missing level script is printed but leaves the handle at 0 instead of ending the level, so
    // code that starts main has to accept 0.
    EXPECT_EQ(0, g_scr_data.levelMain);
    EXPECT_EQ(1u, Count("Could not find script 'maps/testmap'\n"));
    GScr_RunLevelMain();   // nothing to start
}

TEST_F(LevelScriptLoadTest, AMissingAnimationTreeEndsTheLevel)
{
    gloadtest::Files files = gloadtest::MinimalLevel();
    // The replacement still has its "main", so every label is found and the load gets as far as
    // the tree. What it lacks is the use of the generic_human animation tree.
    files["animscripts/init.gsc"] = Marker("main", "init");
    Write(files);
    const gloadtest::LoadOutcome outcome = Load();
    EXPECT_EQ("Could not find animation tree 'generic_human'", outcome.error);
    EXPECT_EQ(ERR_DROP, outcome.code);
}

// No script file is written, so any lookup in either pass would fail. The passes are called
// directly rather than through Load, to see the list between them.
TEST_F(LevelScriptLoadTest, ConnectPathsModeLoadsNothingAndBothPassesAgree)
{
    fstest::SetDvar("g_connectpaths", "2");
    // Not even the callbacks are needed.
    int handles[LEVEL_SCRIPT_FUNCTION_LIST_SIZE];
    // The list starts with its full capacity as maxSize and a count of 0; both passes work on the
    // same array of handles.
    ScrFunctionList list = {LEVEL_SCRIPT_FUNCTION_LIST_SIZE, 0, handles};
    // In any other mode the dog and the traversal node would each need scripts, so they show that
    // the entity part is skipped as well.
    entities = EntityString(Block("\"classname\" \"actor_dog\"") +
                            Block("\"classname\" \"node_negotiation_begin\"\n\"animscript\" \"jump\""));
    G_SetEntityTokenPosition(entities.c_str());
    // The handles start from 0, so the checks for 0 at the end show that the set pass wrote none
    // of them.
    GScr_ClearLevelScriptHandles();
    const std::string error = scrload::Guarded([&] {
        GScr_LoadScripts("testmap", &list);
        EXPECT_EQ(0, list.count);
        // The number listed by the load pass becomes the limit of the set pass, and the final
        // check wants the set pass to end exactly there. Here both are 0, so the check must pass.
        list.maxSize = list.count;
        GScr_SetScripts(&list);
        EXPECT_EQ(0, list.count);
        GScr_CheckScriptFunctionCount(&list);
    });
    ASSERT_EQ("", error);
    EXPECT_EQ(0, g_scr_data.levelMain);
    EXPECT_EQ(0, g_scr_data.playerDamage);
    EXPECT_EQ(0, g_scr_data.disconnectedDuringLoad);
    EXPECT_EQ(0, g_scr_data.humanAnimScripts.named[ANIMSCRIPT_COMBAT].func);
    EXPECT_EQ(0, g_scr_data.dogAnimScripts.named[ANIMSCRIPT_COMBAT].func);
    EXPECT_EQ(nullptr, g_scr_data.genericHumanTree);
}

TEST_F(LevelScriptLoadTest, PassesThatDisagreeEndTheLevel)
{
    Write(gloadtest::MinimalLevel());
    int handles[LEVEL_SCRIPT_FUNCTION_LIST_SIZE];
    ScrFunctionList list = {LEVEL_SCRIPT_FUNCTION_LIST_SIZE, 0, handles};
    G_SetEntityTokenPosition(entities.c_str());
    GScr_ClearLevelScriptHandles();
    const std::string error = scrload::Guarded([&] {
        GScr_LoadScripts("testmap", &list);
        // If the load pass lists n functions, maxSize becomes n + 1 while the set pass again takes
        // n, so the final check fails. The count goes back to 0 because the set pass counts anew.
        list.maxSize = list.count + 1;   // one more listed than the set pass takes
        list.count = 0;
        GScr_SetScripts(&list);
        GScr_CheckScriptFunctionCount(&list);
    });
    // The error text begins with the byte 0x15, which is part of the comparison. The hex escape
    // ends at the "S"; if the message began with a letter from a to f, that letter would be read
    // as part of the escape.
    EXPECT_EQ("\x15Script function count mismatch", error);
    // Guarded returns only the text of the error, so its code is asked for separately.
    EXPECT_EQ(ERR_DROP, Com_GetLastErrorCode());
}

// Both passes load in the reflection-probe mode as in any other (only
// "g_connectpaths" 2 skips), and visit an "mp/" map's main as any other map's,
// which is then not started.
TEST_F(LevelScriptLoadTest, ReflectionProbesAndMultiplayerMapsKeepThePassesInStep)
{
    gloadtest::Files files = gloadtest::MinimalLevel();
    files["maps/mp/arena.gsc"] = Marker("main", "arena");
    Write(files);
    fstest::SetDvar("r_reflectionProbeGenerate", "1");
    ASSERT_EQ("", Load().error);
    // A bound level main and a bound callback show that neither pass was skipped in this mode.
    EXPECT_EQ("testmap", Run(g_scr_data.levelMain));
    EXPECT_EQ("CodeCallback_PlayerDamage", Run(g_scr_data.playerDamage));
    G_FreeLevelScriptStateAtShutdown(true);
    // In these tests a level that loaded without error is freed by hand and levelObjects set back
    // to false before the next Load.
    levelObjects = false;

    fstest::SetDvar("r_reflectionProbeGenerate", "0");
    // Both spellings name the same map: the "mp/" prefix has to be recognised in upper case and
    // with a backslash too.
    for (const char *map : {"mp/arena", "MP\\arena"})
    {
        SCOPED_TRACE(map);
        fstest::SetDvar("mapname", map);
        ASSERT_EQ("", Load().error);
        // The arena script exists and has a main, so the 0 comes from the rule for multiplayer
        // maps and not from a missing file. The animation scripts are bound as usual.
        EXPECT_EQ(0, g_scr_data.levelMain);
        EXPECT_EQ("combat", Run(g_scr_data.humanAnimScripts.named[ANIMSCRIPT_COMBAT].func));
        G_FreeLevelScriptStateAtShutdown(true);
        levelObjects = false;
    }
}

// Starts each test with a minimal level that loads, so a test writes only the scripts its own
// entities call for, and a failure points to those entities.
class EntityScriptLoadTest : public LevelScriptTest
{
protected:
    void SetUp() override
    {
        LevelScriptTest::SetUp();
        Write(gloadtest::MinimalLevel());
    }

    // The type is what follows "actor_" in the classname: Actor("axis_rifle") makes an
    // "actor_axis_rifle", whose scripts are in aitype/axis_rifle.gsc.
    static std::string Actor(const char *type)
    {
        return Block(std::string("\"classname\" \"actor_") + type + "\"\n\"origin\" \"0 0 0\"");
    }

    // An AI type needs three labels. Each marker text holds the type and the label, so a handle
    // bound to the wrong type or the wrong label shows up when it is run.
    void WriteAiType(const char *type)
    {
        const std::string t = type;
        const std::string text =
            Marker("main", t + " main") + Marker("precache", t + " precache") + Marker("spawner", t + " spawner");
        Write({{"aitype/" + t + ".gsc", text}});
    }

    // Each marker is the name of its own file, so running a slot tells which file it was bound to.
    void WriteDogAnimScripts()
    {
        for (const char *dog : {"dog_combat", "dog_death", "dog_init", "dog_pain", "dog_move", "dog_scripted",
                                "dog_stop", "dog_flashed"})
            Write({{std::string("animscripts/") + dog + ".gsc", Marker("main", dog)}});
    }

    // The load keeps the handles of a type in the hunk under the type's name. The lookup returns
    // an untyped pointer, so the data kind passed here must be the one that belongs to
    // AiTypeScripts.
    const AiTypeScripts *AiType(const char *type)
    {
        return static_cast<const AiTypeScripts *>(Hunk_FindDataForFile(type, FILE_DATA_AITYPE_SCRIPTS));
    }
};

TEST_F(EntityScriptLoadTest, ActorsOfOneTypeLoadItsScriptsOnce)
{
    WriteAiType("axis_rifle");
    WriteAiType("ally_smg");
    // Four actors but two types: the third repeats the first, and the fourth differs from it only
    // in case. Only two type files are written.
    entities = EntityString(Actor("axis_rifle") + Actor("ally_smg") + Actor("axis_rifle") + Actor("AXIS_RIFLE"));
    ASSERT_EQ("", Load().error) << testconsole::g_console;
    for (const char *type : {"axis_rifle", "ally_smg"})
    {
        SCOPED_TRACE(type);
        const AiTypeScripts *scripts = AiType(type);
        ASSERT_NE(nullptr, scripts);
        EXPECT_EQ(std::string(type) + " main", Run(scripts->main));
        EXPECT_EQ(std::string(type) + " precache", Run(scripts->precache));
        EXPECT_EQ(std::string(type) + " spawner", Run(scripts->spawner));
    }
    // No dog among them.
    EXPECT_EQ(0, g_scr_data.dogAnimScripts.named[ANIMSCRIPT_COMBAT].func);

    // A type whose file is missing is reported once for each of its labels,
    // however many actors name it.
    entities = EntityString(Actor("ghost") + Actor("ghost"));
    G_FreeLevelScriptStateAtShutdown(true);
    levelObjects = false;
    // Cleared so that the count below covers the second load alone.
    testconsole::g_console.clear();
    EXPECT_EQ("Could not find label 'main' in script 'aitype/ghost'", Load().error);
    // Two ghosts and three labels, main, precache and spawner, give three lines. Six would mean
    // that the second ghost was looked up again.
    EXPECT_EQ(3u, Count("Could not find script 'aitype/ghost'\n")) << testconsole::g_console;
}

// Each dog type has its own aitype scripts, but the two share one set of dog animation scripts,
// which must be loaded by the first and left alone by the second.
TEST_F(EntityScriptLoadTest, DogAnimScriptsLoadOnceForTwoDogTypes)
{
    WriteAiType("dog_axis");
    WriteAiType("hellhound");
    WriteDogAnimScripts();
    entities = EntityString(Actor("dog_axis") + Actor("hellhound"));
    ASSERT_EQ("", Load().error) << testconsole::g_console;
    struct Slot
    {
        AnimScriptSlot slot;
        const char *file;
    };
    const Slot slots[] = {
        {ANIMSCRIPT_COMBAT, "dog_combat"}, {ANIMSCRIPT_DEATH, "dog_death"},       {ANIMSCRIPT_INIT, "dog_init"},
        {ANIMSCRIPT_PAIN, "dog_pain"},     {ANIMSCRIPT_MOVE, "dog_move"},         {ANIMSCRIPT_SCRIPTED, "dog_scripted"},
        {ANIMSCRIPT_STOP, "dog_stop"},     {ANIMSCRIPT_FLASHED, "dog_flashed"},
    };
    for (const Slot &s : slots)
    {
        EXPECT_EQ(s.file, Run(g_scr_data.dogAnimScripts.named[s.slot].func)) << s.file;
        EXPECT_STREQ(s.file, Scr_StringFromId(g_scr_data.dogAnimScripts.named[s.slot].name, SCRIPTINSTANCE_SERVER));
    }
    // No dog script belongs to this slot, so it stays 0 even when dogs are present; the dog set is
    // filled only in part.
    EXPECT_EQ(0, g_scr_data.dogAnimScripts.named[ANIMSCRIPT_COVER_LEFT].func);
    EXPECT_EQ("hellhound spawner", Run(AiType("hellhound")->spawner));

    // Missing dog scripts are reported once for both types.
    Remove("animscripts/dog_pain.gsc");
    G_FreeLevelScriptStateAtShutdown(true);
    // The same two types are loaded again, and their handles from the first load are kept in the
    // hunk, so the hunk is shut down along with the script state.
    Hunk_ShutdownMemory();
    levelObjects = false;
    testconsole::g_console.clear();
    EXPECT_EQ("Could not find label 'main' in script 'animscripts/dog_pain'", Load().error);
    EXPECT_EQ(1u, Count("Could not find script 'animscripts/dog_pain'\n")) << testconsole::g_console;
}

TEST_F(EntityScriptLoadTest, TraversalsLoadOnceAndAMissingOneEndsTheLevelInTheSet)
{
    Write({{"animscripts/traverse/jump_over.gsc", Marker("main", "jump_over")}});
    const std::string jump = Block("\"classname\" \"node_negotiation_begin\"\n\"animscript\" \"jump_over\"");
    // A node without an "animscript" key asks for no script. Placed between the two jumps, it must
    // neither fail nor disturb the entity after it.
    const std::string none = Block("\"classname\" \"node_negotiation_begin\"");
    entities = EntityString(jump + none + jump);
    ASSERT_EQ("", Load().error) << testconsole::g_console;
    // For a traversal the stored pointer is the handle itself and not the address of a record, so
    // it is cast back through intptr_t and must not be dereferenced.
    const int handle = (int)(intptr_t)Hunk_FindDataForFile("jump_over", FILE_DATA_TRAVERSAL_SCRIPT);
    EXPECT_EQ("jump_over", Run(handle));
    // Two nodes name the script, yet its path appears once on the console, as the second node
    // finds the handle already stored.
    EXPECT_EQ(1u, Count("animscripts/traverse/jump_over"));

    entities = EntityString(Block("\"classname\" \"node_negotiation_begin\"\n\"animscript\" \"climb\""));
    G_FreeLevelScriptStateAtShutdown(true);
    levelObjects = false;
    testconsole::g_console.clear();
    const gloadtest::LoadOutcome outcome = Load();
    EXPECT_EQ("Could not find label 'main' in script 'animscripts/traverse/climb'", outcome.error);
    EXPECT_EQ(ERR_DROP, outcome.code);
    EXPECT_EQ(1u, Count("Could not find script 'animscripts/traverse/climb'\n")) << testconsole::g_console;
}

TEST_F(EntityScriptLoadTest, TurretsSetTheAnimScriptOfTheirWeapon)
{
    AddWeapon(1, "mg42_bipod", WEAPCLASS_TURRET, "saw_stand");
    AddWeapon(2, "mg_plain", WEAPCLASS_TURRET, "");
    AddWeapon(3, "kar98k", WEAPCLASS_RIFLE, "");
    Write({{"animscripts/saw_stand.gsc", Marker("main", "saw_stand")}});
    entities = EntityString(Block("\"classname\" \"misc_turret\"\n\"weaponinfo\" \"mg42_bipod\"") +
                            Block("\"classname\" \"misc_mg42\"\n\"weaponinfo\" \"mg_plain\""));
    ASSERT_EQ("", Load().error) << testconsole::g_console;
    // Turret slots are indexed by weapon: mg42_bipod was added at index 1, so its script is in
    // turret[1].
    const AnimScript &bipod = g_scr_data.humanAnimScripts.turret[1];
    EXPECT_EQ("saw_stand", Run(bipod.func));
    EXPECT_STREQ("saw_stand", Scr_StringFromId(bipod.name, SCRIPTINSTANCE_SERVER));
    const AnimScript &plain = g_scr_data.humanAnimScripts.turret[2];
    // The load succeeds and the slot stays 0 in both fields, so a turret weapon need not bring an
    // animation script.
    EXPECT_EQ(0, plain.func);
    EXPECT_EQ(0, plain.name);

    struct Case
    {
        const char *block;
        const char *printed;
        const char *error;
    };
    // There are two kinds of failure. "c:nothing" gives no weapon at all, while the other two give
    // a weapon of the wrong class: "nothing" falls back to the default weapon and "kar98k" is the
    // rifle added at index 3.
    const Case cases[] = {
        {"\"classname\" \"misc_turret\"\n\"weaponinfo\" \"c:nothing\"",
         "ERROR: could not find weapon info 'c:nothing' for misc_turret\n",
         "could not find weapon info 'c:nothing' for misc_turret"},
        // A weapon file that is missing gives the default weapon, no turret.
        {"\"classname\" \"misc_turret\"\n\"weaponinfo\" \"nothing\"",
         "ERROR: weapClass in weapon info 'nothing' for misc_turret must be 'turret'\n",
         "weapClass in weapon info 'nothing' for misc_turret must be 'turret'"},
        {"\"classname\" \"misc_mg42\"\n\"weaponinfo\" \"kar98k\"",
         "ERROR: weapClass in weapon info 'kar98k' for misc_mg42 must be 'turret'\n",
         "weapClass in weapon info 'kar98k' for misc_mg42 must be 'turret'"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.error);
        // The state is freed at the top of the loop because the level loaded above is still there
        // when the first case begins.
        G_FreeLevelScriptStateAtShutdown(true);
        levelObjects = false;
        testconsole::g_console.clear();
        entities = EntityString(Block(c.block));
        EXPECT_EQ(c.error, Load().error);
        EXPECT_NE(std::string::npos, testconsole::g_console.find(c.printed)) << testconsole::g_console;
    }
}

// Names from the entity string that would leave their script folder are
// refused as missing files: printed in the load, an error in the set.
TEST_F(EntityScriptLoadTest, ScriptNamesThatLeaveTheirFolderAreRefused)
{
    // What the names would reach if they were taken.
    Write({{"escape.gsc", Marker("main", "escaped") + Marker("precache", "escaped") + Marker("spawner", "escaped")},
           {"aitype/c.gsc", Marker("main", "stream") + Marker("precache", "stream") + Marker("spawner", "stream")}});
    // Joined to the animscripts folder, this name would lead to the escape.gsc written above.
    AddWeapon(1, "mg_escape", WEAPCLASS_TURRET, "../escape");
    struct Case
    {
        std::string block;
        const char *file;
    };
    // Each file is the folder joined to the name as the entity parser delivers it. The four
    // backslashes in the second block are two in the entity string, and the parser makes one of
    // them, so the expected name has one. The traversal needs two "../" steps because its folder
    // is one level deeper.
    const Case cases[] = {
        {"\"classname\" \"actor_../escape\"", "aitype/../escape"},
        {"\"classname\" \"actor_..\\\\escape\"", "aitype/..\\escape"},
        {"\"classname\" \"actor_c:escape\"", "aitype/c:escape"},
        {"\"classname\" \"node_negotiation_begin\"\n\"animscript\" \"../../escape\"",
         "animscripts/traverse/../../escape"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.file);
        testconsole::g_console.clear();
        entities = EntityString(Block(c.block));
        const gloadtest::LoadOutcome outcome = Load();
        // A refused name gives the same message as a missing file, although escape.gsc exists and
        // has the label.
        EXPECT_EQ(std::string("Could not find label 'main' in script '") + c.file + "'", outcome.error);
        EXPECT_EQ(ERR_DROP, outcome.code);
        EXPECT_NE(std::string::npos, testconsole::g_console.find(std::string("Could not find script '") + c.file +
                                                                 "'\n"))
            << testconsole::g_console;
        G_FreeLevelScriptStateAtShutdown(true);
        Hunk_ShutdownMemory();
    }
    // A turret weapon's script that would leave the folder is refused before
    // any file name is made of it: the turret has no script.
    testconsole::g_console.clear();
    entities = EntityString(Block("\"classname\" \"misc_turret\"\n\"weaponinfo\" \"mg_escape\""));
    // Unlike an actor or a traversal, a turret whose script is refused doesn't end the level: the
    // refusal is printed and the slot stays 0.
    EXPECT_EQ("", Load().error);
    EXPECT_NE(std::string::npos, testconsole::g_console.find("ERROR: refusing turret script '../escape'"))
        << testconsole::g_console;
    EXPECT_EQ(std::string::npos, testconsole::g_console.find("animscripts/../escape")) << testconsole::g_console;
    EXPECT_EQ(0, g_scr_data.humanAnimScripts.turret[1].func);
    G_FreeLevelScriptStateAtShutdown(true);
    Hunk_ShutdownMemory();
    for (const char *name : {"aitype/x", "maps/mp/arena", "animscripts/traverse/jump_over"})
        EXPECT_TRUE(Scr_IsSafeScriptName(name)) << name;
    // A leading slash of either kind, a colon and two dots in a row are each enough to refuse a
    // name. "a..b" is refused too, although its dots are no step to a parent folder.
    for (const char *name : {"/maps/x", "\\maps\\x", "a/../b", "a:b", "a..b"})
        EXPECT_FALSE(Scr_IsSafeScriptName(name)) << name;
    // A name of exactly SCR_MAX_FILENAME_LENGTH characters is already too long, so the longest
    // accepted name is shorter than the constant.
    EXPECT_FALSE(Scr_IsSafeScriptName(std::string(SCR_MAX_FILENAME_LENGTH, 'a').c_str()));
}

TEST_F(EntityScriptLoadTest, AnEmptyEntityStringEndsTheLevel)
{
    // A string of blanks holds no token, so it counts as having no entities, just like an empty
    // one.
    for (const char *text : {"", "   "})
    {
        entities = text;
        const gloadtest::LoadOutcome outcome = Load();
        EXPECT_EQ("GScr_LoadScriptsAndAnimsForEntities: no entities", outcome.error) << text;
        EXPECT_EQ(ERR_DROP, outcome.code);
    }
}
}   // namespace
