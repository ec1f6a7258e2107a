// Map entity spawning: the entity-string reader's limits and errors, the
// world entity's config strings and sun, the escapes of G_NewString, the
// class rules of G_CallSpawn and the fields a block gives its entity.
#include "game/weapon/g_turret.h"
#include "tests/game/spawn/g_spawn_test_support.h"

#include <math.h>

#include "tests/ai/path_graph_fixture.h"
#include "vehicles/vehicles.h"

using namespace gspawntest;

namespace
{
// The raised messages begin with this byte, so the tests put it in front of the plain text they
// expect.
const char kMarker[] = "\x15";

// A block of "classname" "worldspawn" and count - 1 more pairs.
std::string Pairs(int count)
{
    // The classname pair counts as the first, so the loop starts at 1 and Pairs(64) ends with k63.
    // Even Pairs(65) takes only 396 bytes, so the pair limit is the one it meets.
    std::string text = "{\n\"classname\" \"worldspawn\"\n";
    for (int i = 1; i < count; ++i)
        text += "k" + std::to_string(i) + " v\n";
    return text + "}\n";
}

// A block whose texts take exactly that many bytes with their zeros: keys of
// one character and values of 1000 and fewer.
std::string BlockOfBytes(int bytes)
{
    std::string text = "{\n";
    for (int key = 0; bytes > 0; ++key)
    {
        // A pair costs its value plus 3 bytes: the one-character key and two terminating zeros.
        // 2048 becomes 1003 + 1003 + 42, so the last value has 39 characters. The remainder for
        // the last pair must be at least 4, since the values are unquoted and an empty one would
        // vanish.
        const int value = bytes - 3 > 1000 ? 1000 : bytes - 3;
        text += std::string(1, (char)('a' + key)) + " " + std::string((size_t)value, 'v') + "\n";
        bytes -= value + 3;
    }
    return text + "}\n";
}

TEST_F(MapSpawnTest, TheReaderTakes64PairsAnd2048BytesAndRefusesMore)
{
    struct Case
    {
        std::string text;
        const char *message;   // null: the block parses
    } cases[] = {
        {Pairs(64), nullptr},
        {Pairs(65), "G_ParseSpawnVars: MAX_SPAWN_VARS"},
        {BlockOfBytes(2048), nullptr},
        {BlockOfBytes(2049), "G_AddSpawnVarToken: MAX_SPAWN_VARS"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.text.substr(0, 40));
        // The reader is given a pointer into this text, so the text is kept in the fixture's
        // member, which outlives the call.
        entityString = c.text;
        G_SetEntityTokenPosition(entityString.c_str());
        SpawnVars vars;
        Raised raised = RaiseOf([&] { EXPECT_TRUE(G_ParseSpawnVars(&vars)); });
        if (c.message)
        {
            EXPECT_EQ(ERR_DROP, raised.code);
            EXPECT_EQ(std::string(kMarker) + c.message, raised.message);
            // After an error the block is only partly filled, so nothing more is read from it.
            continue;
        }
        // RaiseOf gives the code -1 when nothing was raised.
        EXPECT_EQ(-1, raised.code) << raised.message;
        EXPECT_EQ(1, vars.spawnVarsValid);
        // At the end of the string the reader returns false without an error, and it also clears
        // the valid flag that the first block had set.
        EXPECT_FALSE(G_ParseSpawnVars(&vars)) << "one block";
        EXPECT_EQ(0, vars.spawnVarsValid);
    }
    // The two blocks at the limits are parsed again, now to look at the counters they leave.
    entityString = Pairs(64);
    G_SetEntityTokenPosition(entityString.c_str());
    SpawnVars vars;
    ASSERT_TRUE(G_ParseSpawnVars(&vars));
    EXPECT_EQ(64, vars.numSpawnVars);
    entityString = BlockOfBytes(2048);
    G_SetEntityTokenPosition(entityString.c_str());
    ASSERT_TRUE(G_ParseSpawnVars(&vars));
    // The count includes the terminating zero of each key and value, so the buffer is full to its
    // last byte.
    EXPECT_EQ(2048, vars.numSpawnVarChars);
    EXPECT_EQ(1000u, strlen(vars.spawnVars[0][1]));
}

TEST_F(MapSpawnTest, MalformedEntityStringsAreErrorsOfCode1)
{
    struct Case
    {
        std::string text;
        const char *message;
    } cases[] = {
        {"", "SpawnEntities: no entities"},
        {"  // only a comment\n", "SpawnEntities: no entities"},
        {"classname worldspawn }", "G_ParseSpawnVars: found classname when expecting {"},
        {"{ classname", "G_ParseSpawnVars: EOF without closing brace"},
        {"{ classname worldspawn", "G_ParseSpawnVars: EOF without closing brace"},
        {"{ classname }", "G_ParseSpawnVars: closing brace without data"},
        {"{ classname }x }", "G_ParseSpawnVars: closing brace without data"},
        {kWorld + "{ classname info_notnull", "G_ParseSpawnVars: EOF without closing brace"},
        {Block({{"classname", "info_notnull"}}), "SP_worldspawn: The first entity isn't 'worldspawn'"},
        {"{ }", "SP_worldspawn: The first entity isn't 'worldspawn'"},
    };
    // A value that begins with a closing brace counts as the brace, as "}x" shows. The block cut
    // off after kWorld fails only once the world has been spawned. An empty block "{ }" gets
    // through the reader, and it is the world's own spawn code that refuses it.
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.text);
        Raised raised = Spawn(c.text);
        EXPECT_EQ(ERR_DROP, raised.code);
        EXPECT_EQ(std::string(kMarker) + c.message, raised.message);
    }
}

TEST_F(MapSpawnTest, KeysMatchWithoutCaseAndTheReaderRewindsAfterTheLevel)
{
    // The second block is there for the reader checks below, which need to tell the first block
    // from a later one.
    ASSERT_EQ(-1, Spawn("{ ClassName WORLDSPAWN Message \"a b\" }\n{ classname info_notnull }").code);
    EXPECT_EQ("a b", Configstring(3)) << "key case ignored, class case ignored for the world";

    // The next reader starts from the first block again.
    SpawnVars vars;
    // No position is set here: the block that comes back is the world again only because spawning
    // put the reader back to the start.
    ASSERT_TRUE(G_ParseSpawnVars(&vars));
    EXPECT_STREQ("WORLDSPAWN", vars.spawnVars[0][1]);
    ASSERT_TRUE(G_ParseSpawnVars(&vars));
    const char *value = nullptr;
    // The result tells whether the block has the key. If it has not, the value is the default that
    // was passed in, as the lookup of "target" shows.
    EXPECT_TRUE(G_SpawnString(&vars, "CLASSNAME", "none", &value));
    EXPECT_STREQ("info_notnull", value);
    EXPECT_FALSE(G_SpawnString(&vars, "target", "none", &value));
    EXPECT_STREQ("none", value);
    // Reaching the end this way does not rewind the reader, so the next read needs the explicit
    // reset.
    EXPECT_FALSE(G_ParseSpawnVars(&vars));
    G_ResetEntityParsePoint();
    ASSERT_TRUE(G_ParseSpawnVars(&vars));
    // The world's block has two pairs and the other block one, so 2 shows that reading restarted
    // at the first block.
    EXPECT_EQ(2, vars.numSpawnVars);
}

TEST_F(MapSpawnTest, TheWorldEntitySetsTheLevelsConfigStrings)
{
    // The old value shows that a world without an "ambienttrack" clears this string and does not
    // merely leave it alone.
    SV_SetConfigstring(1413, "stale");
    ASSERT_EQ(-1, Spawn(kWorld).code);
    EXPECT_EQ("vrn-sp", Configstring(2));
    EXPECT_EQ("", Configstring(3));
    EXPECT_EQ("", Configstring(1413));
    EXPECT_EQ("0", Configstring(1414)) << "no north yaw";
    // The compass vector is the cosine and sine of the north yaw: yaw 0 gives (1, 0) and yaw 90
    // below gives (0, 1).
    EXPECT_EQ(1.0f, level.compassNorth[0]);
    EXPECT_EQ(0.0f, level.compassNorth[1]);
    // A world without a "gravity" key sets the dvar to 800, so a value from the previous level
    // does not carry over.
    EXPECT_STREQ("800", Dvar_GetString("g_gravity"));
    const GameEntity &world = g_entities[ENTITYNUM_WORLD];
    EXPECT_EQ(1, world.inUse);
    EXPECT_EQ(ENTITYNUM_WORLD, world.s.number);
    EXPECT_EQ("worldspawn", Text(world.classname));

    ASSERT_EQ(-1, Spawn(Block({{"classname", "worldspawn"},
                               {"message", "The Yard"},
                               {"ambienttrack", "yard_amb"},
                               {"northyaw", "90"},
                               {"gravity", "600"}}))
                      .code);
    EXPECT_EQ("The Yard", Configstring(3));
    // The text is the letter n, one backslash and the track name; the doubled backslash is only
    // C++ quoting.
    EXPECT_EQ("n\\yard_amb", Configstring(1413));
    EXPECT_EQ("90", Configstring(1414));
    // The cosine of 90 degrees, computed in radians, is only nearly 0, hence the tolerance.
    EXPECT_NEAR(0.0f, level.compassNorth[0], 1e-6f);
    EXPECT_NEAR(1.0f, level.compassNorth[1], 1e-6f);
    EXPECT_STREQ("600", Dvar_GetString("g_gravity"));

    // An empty value has the same effect as a missing key: no ambience, and a north yaw of "0".
    ASSERT_EQ(-1, Spawn(Block({{"classname", "worldspawn"}, {"ambienttrack", ""}, {"northyaw", ""}})).code);
    EXPECT_EQ("", Configstring(1413));
    EXPECT_EQ("0", Configstring(1414));

    // The longest value a token keeps still makes its ambience.
    const std::string longest(1023, 'a');
    const Raised raised = Spawn(Block({{"classname", "worldspawn"}, {"ambienttrack", longest}}));
    ASSERT_EQ(-1, raised.code) << raised.message;
    // The prefix makes the text 1025 characters long. Configstring reads into a buffer of
    // SV_CONFIGSTRING_SIZE, so the expected text is cut to one character less to leave room for
    // the zero.
    EXPECT_EQ(("n\\" + longest).substr(0, SV_CONFIGSTRING_SIZE - 1), Configstring(1413)) << "as far as it is read";
}

TEST_F(MapSpawnTest, TheSunComesFromTheWorldsLightKeys)
{
    struct Case
    {
        std::vector<std::pair<std::string, std::string>> keys;
        // The direction is the forward vector of the "sunDirection" angles: pitch 90 points
        // straight down, and pitch -45 with yaw 90 points halfway up along +y.
        Vec3 color, direction;
    } cases[] = {
        {{}, {1, 1, 1}, {1, 0, 0}},
        // Normalized colour times (sunLight - ambient) x (1 - diffuseFraction).
        {{{"sunColor", "2 1 0"}, {"sunLight", "1.5"}, {"ambient", "0.5"}, {"diffuseFraction", "0.5"}},
         {0.5f, 0.25f, 0},
         {1, 0, 0}},
        {{{"sunColor", "0 0 0"}, {"sunLight", "2"}}, {2, 2, 2}, {1, 0, 0}},
        {{{"sunLight", "1"}, {"ambient", "2"}}, {0, 0, 0}, {1, 0, 0}},
        {{{"sunDirection", "90 0 0"}}, {1, 1, 1}, {0, 0, -1}},
        {{{"sunDirection", "-45 90 0"}}, {1, 1, 1}, {0, 0.70710678f, 0.70710678f}},
    };
    // In the second case "2 1 0" over its largest component is (1, 0.5, 0), and (1.5 - 0.5) x (1 -
    // 0.5) = 0.5 scales it to (0.5, 0.25, 0). A black sun colour counts as white, so "sunLight" 2
    // gives (2, 2, 2). An ambient above the sun light gives 0 and not a negative colour.
    for (const Case &c : cases)
    {
        std::vector<std::pair<std::string, std::string>> keys = {{"classname", "worldspawn"}};
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        SCOPED_TRACE(Block(keys));
        ASSERT_EQ(-1, Spawn(Block(keys)).code);
        EXPECT_NEAR(c.color.x, level.sunColor.x, 1e-5f);
        EXPECT_NEAR(c.color.y, level.sunColor.y, 1e-5f);
        EXPECT_NEAR(c.color.z, level.sunColor.z, 1e-5f);
        EXPECT_NEAR(c.direction.x, level.sunDirection.x, 1e-5f);
        EXPECT_NEAR(c.direction.y, level.sunDirection.y, 1e-5f);
        EXPECT_NEAR(c.direction.z, level.sunDirection.z, 1e-5f);
    }
}

TEST_F(MapSpawnTest, NewStringsTurnBackslashNIntoALineBreak)
{
    struct Case
    {
        const char *in, *out;
    } cases[] = {
        {"a\\nb", "a\nb"}, {"a\\tb", "a\\b"}, {"\\\\n", "\\n"}, {"end\\", "end\\"}, {"plain", "plain"}, {"", ""},
    };
    // A backslash before any character but n becomes a single backslash and swallows that
    // character, so a\tb turns into a\b. Two backslashes and an n therefore give a backslash and
    // an n, not a line break. A backslash at the very end stays.
    for (const Case &c : cases)
    {
        const ScrStringId id = G_NewString(c.in);
        EXPECT_EQ(c.out, Text(id)) << c.in;
        // G_NewString hands its caller a reference to the string, and each one taken here is
        // released again.
        Scr_ReleaseString(id, SCRIPTINSTANCE_SERVER);
    }
    // The limit of 16384 includes the terminating zero, so 16383 characters just fit and one more
    // makes the 16385 of the message.
    const std::string longest(16383, 'x');
    Raised raised = RaiseOf([&] { Scr_ReleaseString(G_NewString(longest.c_str()), SCRIPTINSTANCE_SERVER); });
    EXPECT_EQ(-1, raised.code) << raised.message;
    // Nothing is released here because the error leaves the call before it returns an id.
    raised = RaiseOf([&] { G_NewString((longest + "x").c_str()); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(std::string(kMarker) + "G_NewString: len = 16385 > 16384\n", raised.message);
}

// Client-side script models register their model and spawn nothing; a
// "clientside" of 2 is no client-side mark.
TEST_F(MapSpawnTest, ClientSideScriptModelsAndOriginsStayOffTheServer)
{
    struct Case
    {
        std::vector<std::pair<std::string, std::string>> keys;
        // Whether the block leaves an entity in the pool.
        bool spawned;
        bool modelRegistered;
    } cases[] = {
        {{{"classname", "script_model"}, {"spawnflags", "2"}, {"model", "props/crate"}}, false, true},
        {{{"classname", "script_model"}, {"spawnflags", "2"}, {"model", ""}}, false, false},
        {{{"classname", "script_model"}, {"clientside", "1"}, {"model", "props/crate"}}, false, true},
        {{{"classname", "script_model"}, {"clientside", "2"}, {"model", "props/crate"}}, true, true},
        {{{"classname", "script_model"}, {"spawnflags", "1"}}, true, false},
        {{{"classname", "script_model"}, {"spawnflags", "2"}, {"destructibledef", "barrel"}}, true, false},
        {{{"classname", "script_origin"}, {"spawnflags", "2"}}, false, false},
        {{{"classname", "script_origin"}, {"clientside", "1"}}, false, false},
        {{{"classname", "script_origin"}, {"clientside", "2"}}, true, false},
        {{{"classname", "script_origin"}, {"spawnflags", "4"}}, true, false},
    };
    // "spawnflags" 2 and "clientside" 1 have the same effect. A "destructibledef" keeps the model
    // on the server in spite of the flag. Flags 1 and 4 do not carry the bit, and an empty model
    // name registers nothing.
    for (const Case &c : cases)
    {
        SCOPED_TRACE(Block(c.keys));
        // Each case expects its model in the first slot, CS_MODELS + 1, and counts the entities,
        // so neither may survive from the case before.
        SV_ResetConfigstrings();
        G_ResetEntityPool();
        ASSERT_EQ(-1, Spawn(kWorld + Block(c.keys)).code);
        EXPECT_EQ(c.spawned ? 1u : 0u, Spawned().size());
        EXPECT_EQ(c.modelRegistered ? "props/crate" : "", Configstring(CS_MODELS + 1));
    }
}

TEST_F(MapSpawnTest, ClassesGoToTheirSpawnCode)
{
    struct Case
    {
        const char *classname;
        // The list is empty for every class here, so a single recorded call would fail the case.
        std::vector<std::string> calls;
        size_t entities;
        // Compared with the whole console text, so an unexpected message fails the case as well.
        const char *printed;
    } cases[] = {
        {"dyn_brushmodel", {}, 0, ""},
        {"node_pathnode", {}, 0, ""},   // a path node, not an entity
        {"info_intermission", {}, 1, ""},
        {"actor_ally_rifleman", {}, 1, ""},   // an actor
        {"occlusion_override", {}, 0, ""},
        {"undertow_volume", {}, 0, ""},
        {"rope", {}, 0, ""},
        {"info_player_start", {}, 1, ""},
        {"info_notnull_big", {}, 1, ""},   // the named point stays
        {"trigger_use_touch",
         {},
         0,
         "Error: Killing trigger_use_shared at (0.000000 0.000000 0.000000) because the brush model is invalid.\n"},
        {"light", {}, 0, ""},   // freed: no "pl#"
        {"misc_turret", {}, 1, ""},
        {"script_struct", {}, 0, ""},
        {"script_vehicle_collmap", {}, 1, ""},   // kept for the vehicles whose collision it gives
        {"info_grenade_hint", {}, 0, ""},   // a hint point, not an entity
        {"func_nothing", {}, 0, "func_nothing doesn't have a spawn function\n"},
        {"Info_Notnull", {}, 0, "Info_Notnull doesn't have a spawn function\n"},
    };
    path_test::Begin();
    // The turret's weapon, loaded already.
    const WeaponTable savedWeapons = bg_weaponTable;
    // The table stores a pointer to this definition. A static object stays valid however long the
    // table refers to it, and the next line resets it for each run.
    static WeaponDef bipod;
    bipod = WeaponDef{};
    bipod.internalName = "mg42_bipod";
    bipod.weaponClass = WEAPCLASS_TURRET;
    // The counter is raised first, so the new weapon takes the index equal to the new count: with
    // a count of 0 it would go to slot 1.
    bg_weaponTable.defs[++bg_weaponTable.count] = &bipod;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.classname);
        // The turret table is emptied together with the pool, so that no turret of the previous
        // pass still holds a slot for an entity that is gone.
        memset(g_turrets, 0, sizeof(g_turrets));
        G_ResetEntityPool();
        G_ClearSpawnStandinCalls();
        // Every block carries "weaponinfo", though only the turret needs it. Without the key a
        // turret raises an error, as the end of this test shows.
        ASSERT_EQ(-1, Spawn(kWorld + Block({{"classname", c.classname}, {"weaponinfo", "mg42_bipod"}})).code);
        EXPECT_EQ(c.calls, StandinCalls());
        EXPECT_EQ(c.entities, Spawned().size());
        EXPECT_EQ(c.printed, testconsole::g_console);
    }
    bg_weaponTable = savedWeapons;
    memset(g_turrets, 0, sizeof(g_turrets));
    // The path data was reset once, before the loop, so a count of 1 means that exactly one of all
    // the classes made a node.
    EXPECT_EQ(1u, g_path.nodeCount) << "the node is spawned and set up for the level";
    EXPECT_EQ(1u, g_pathLevel.spawnedNodeCount);
    EXPECT_EQ(NODE_PATHNODE, g_path.nodes[0].type);
    path_test::Begin();
    // Vehicle nodes go to their own table (the whole classname decides the
    // kind) and leave no entity.
    G_ResetEntityPool();
    ASSERT_EQ(-1, Spawn(kWorld + Block({{"classname", "info_vehicle_node"}, {"targetname", "v1"}}) +
                        Block({{"classname", "info_vehicle_node_rotate"}, {"targetname", "v2"}}) +
                        Block({{"classname", "info_vehicle_node_rotatex"}, {"targetname", "v3"}}))
                      .code);
    EXPECT_TRUE(Spawned().empty());
    // Three blocks give two nodes: "info_vehicle_node_rotatex" only begins like a known class and
    // makes none.
    ASSERT_EQ(2, g_vehicleNodeCount);
    EXPECT_EQ(0, g_vehicleNodes[0].rotate);
    EXPECT_EQ(1, g_vehicleNodes[1].rotate);
    // The vehicle node table is separate from the entity pool, so resetting the pool would not
    // empty it.
    VEH_FreePathNodes();
    testconsole::g_console.clear();
    G_ResetEntityPool();
    ASSERT_EQ(-1, Spawn(kWorld + Block({{"targetname", "nameless"}})).code);
    EXPECT_EQ("G_CallSpawn: NULL classname\n", testconsole::g_console);
    EXPECT_TRUE(Spawned().empty());

    Raised raised = Spawn(kWorld + Block({{"classname", "misc_mg42"}}));
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(std::string(kMarker) + "no weaponinfo specified for turret", raised.message);
}

TEST_F(MapSpawnTest, ABlocksKeysBecomeTheEntitysFields)
{
    ASSERT_EQ(-1, Spawn(kWorld +
                        Block({{"classname", "info_notnull"},
                               {"targetname", "door\\nway"},
                               {"TARGET", "hinge"},
                               {"origin", "1 2.5"},
                               {"angles", "0 90 0"},
                               {"spawnflags", "5"},
                               {"count", "-3"},
                               {"anglelerprate", "22.5"},
                               {"model", "xmodel\\props/crate"},
                               {"birthtime", "99"},
                               {"unknownkey", "x"}}) +
                        Block({{"classname", "actor_axis"}, {"model", "props/barrel"}, {"spawnflags", "1"}}) +
                        Block({{"classname", "script_brushmodel"}, {"model", "*1"}}))
                      .code);
    // Slots are handed out in the order of the blocks, so ents[0] to ents[2] are the three blocks
    // after the world.
    std::vector<GameEntity *> ents = Spawned();
    ASSERT_EQ(3u, ents.size());
    const GameEntity &e = *ents[0];
    EXPECT_EQ("info_notnull", Text(e.classname));
    // The entity string holds a backslash and an n, and the line break shows that text fields pass
    // through the escapes of G_NewString.
    EXPECT_EQ("door\nway", Text(e.targetname));
    EXPECT_EQ("hinge", Text(e.target));
    EXPECT_EQ(1.0f, e.currentOrigin.x);
    EXPECT_EQ(2.5f, e.currentOrigin.y);
    EXPECT_EQ(0.0f, e.currentOrigin.z) << "missing parts are 0";
    EXPECT_EQ(TR_STATIONARY, e.s.lerp.pos.trType);
    // The origin goes into the position trajectory as well as currentOrigin, and the angles below
    // go into theirs.
    EXPECT_EQ(2.5f, e.s.lerp.pos.trBase[1]);
    EXPECT_EQ(90.0f, e.s.lerp.apos.trBase[1]);
    EXPECT_EQ(5, e.spawnflags);
    EXPECT_EQ(-3, e.count);
    EXPECT_EQ(22.5f, e.anglelerprate);
    // The "xmodel" folder and the separator after it are dropped before the name is registered,
    // and e.model is the slot's offset from CS_MODELS.
    EXPECT_EQ("props/crate", Configstring(CS_MODELS + e.model)) << "the model without its folder";
    EXPECT_EQ(99, e.birthtime);

    EXPECT_EQ(0, ents[1]->model) << "actor spawners take no model";
    EXPECT_EQ(1, ents[2]->s.index) << "a brush model by its number";
    EXPECT_EQ(1, ents[2]->bmodel);
}

// A vector key that is not one to three finite numbers within reach of any
// map is refused for its entity, which is then not spawned: a developer
// message names the class, the key and the value, and the level goes on
// with the next block.
TEST_F(MapSpawnTest, AVectorKeyThatIsNotAFiniteVectorRefusesItsEntityAndTheLevelGoesOn)
{
    // The refusal is printed only for developers, so the dvar is made first and then set by name
    // to 1.
    Dvar_RegisterInt("developer", 0, 0, 2, 0, "test");
    Dvar_SetIntByName("developer", 1);
    struct Case
    {
        const char *key;
        const char *value;
        bool spawned;
    };
    const Case cases[] = {
        {"origin", "nan", false},
        {"origin", "1e30 0 0", false},
        {"origin", "abc", false},
        {"origin", "1 2 3 4", false},
        {"origin", "1 2 abc", false},
        {"origin", "", false},
        {"origin", "0 -1000001 0", false},
        {"angles", "0 1e30 0", false},
        {"angles", "0 inf 0", false},
        {"angles", "0 1e39 0", false},
        {"origin", " -1000000 2.5e2  7 ", true},
        {"origin", "12", true},
        {"angles", "0 -90", true},
    };
    // The limit itself is allowed: -1000000 passes and -1000001 does not. "1e39" is a valid number
    // but too large for a float. Spaces around and between the parts do no harm, and one or two
    // numbers are enough.
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.key) + " \"" + c.value + "\"");
        G_ResetEntityPool();
        // The second block is well formed in every case, so it shows whether spawning goes on
        // after a refusal.
        ASSERT_EQ(-1, Spawn(kWorld + Block({{"classname", "info_notnull"}, {"targetname", "bad"}, {c.key, c.value}}) +
                            Block({{"classname", "info_notnull"}, {"targetname", "next"}, {"origin", "1 2 3"}}))
                          .code);
        const std::vector<GameEntity *> ents = Spawned();
        ASSERT_EQ(c.spawned ? 2u : 1u, ents.size());
        // The last entity is the second block's whether or not the first was spawned, so one check
        // serves both outcomes.
        EXPECT_EQ("next", Text(ents.back()->targetname)) << "the level goes on";
        for (const GameEntity *e : ents)
        {
            // No entity that was spawned may carry a value outside the limit, whichever key the
            // case tried.
            for (float v : {e->currentOrigin.x, e->currentOrigin.y, e->currentOrigin.z, e->currentAngles.x,
                            e->currentAngles.y, e->currentAngles.z})
                EXPECT_TRUE(isfinite(v) && fabsf(v) <= 1.0e6f) << v;
        }
        if (c.spawned)
            EXPECT_EQ("", testconsole::g_console);
        else
            EXPECT_EQ(std::string("Map entity \"info_notnull\" (targetname \"bad\") not spawned: key \"") + c.key +
                          "\" value \"" + c.value + "\" is not a vector of finite numbers within 1000000\n",
                      testconsole::g_console);
    }
    G_ResetEntityPool();
    ASSERT_EQ(-1, Spawn(kWorld + Block({{"classname", "info_notnull"}, {"origin", " -1000000 2.5e2  7 "}})).code);
    ASSERT_EQ(1u, Spawned().size());
    // The exact comparison shows that a value at the limit is taken as it is, and that 2.5e2 is
    // read as 250.
    EXPECT_EQ(-1000000.0f, Spawned()[0]->currentOrigin.x);
    EXPECT_EQ(250.0f, Spawned()[0]->currentOrigin.y);
    EXPECT_EQ(7.0f, Spawned()[0]->currentOrigin.z);

    // The world is never refused: a vector of its own that is not one takes
    // the key's default.
    ASSERT_EQ(-1, Spawn(Block({{"classname", "worldspawn"}, {"sunColor", "nan"}})).code);
    // This message differs from the one for other entities because the block is kept: it names the
    // default used in place of the value.
    EXPECT_EQ(
        "Map key \"sunColor\" value \"nan\" is not a vector of finite numbers within 1000000; \"1 1 1\" is used\n",
        testconsole::g_console);
    // Turned off again so that later tests do not receive developer messages.
    Dvar_SetIntByName("developer", 0);
}

// A level without a player start says so, naming its map; the player would
// otherwise never appear without a word.
TEST_F(MapSpawnTest, ALevelWithoutAPlayerStartIsReportedByItsMapName)
{
    Dvar_RegisterString("mapname", "", 0, "test");
    Dvar_SetStringByName("mapname", "startless");
    ASSERT_EQ(-1, Spawn(kWorld + Block({{"classname", "info_notnull"}})).code);
    // The check looks at what spawning left behind, so it must follow Spawn. Spawn empties the
    // console first, which leaves the warning as its only text.
    EXPECT_FALSE(G_CheckPlayerStart());
    EXPECT_EQ("WARNING: map \"startless\" has no info_player_start: the player has nowhere to spawn\n",
              testconsole::g_console);

    // Without a reset the entities of the previous level would still be in the pool for the check
    // to find.
    G_ResetEntityPool();
    ASSERT_EQ(-1, Spawn(kWorld + Block({{"classname", "info_player_start"}, {"origin", "1 2 3"}})).code);
    EXPECT_TRUE(G_CheckPlayerStart());
    EXPECT_EQ("", testconsole::g_console);

    // A start refused for its origin is no start.
    G_ResetEntityPool();
    ASSERT_EQ(-1, Spawn(kWorld + Block({{"classname", "info_player_start"}, {"origin", "nan"}})).code);
    EXPECT_FALSE(G_CheckPlayerStart());
}

// Every destructible definition takes one of the 64 config strings; a name
// that differs only in case shares its slot.
TEST_F(MapSpawnTest, DestructibleDefinitionsShareTheirSlots)
{
    std::string text = kWorld;
    for (const char *def : {"barrel", "crate", "BARREL"})
        text += Block({{"classname", "script_model"}, {"destructibledef", def}});
    ASSERT_EQ(-1, Spawn(text).code);
    std::vector<GameEntity *> ents = Spawned();
    ASSERT_EQ(3u, ents.size());
    // un1 is the definition's offset from CS_DESTRUCTIBLE_DEFS: "barrel" takes 0, "crate" 1, and
    // "BARREL" finds slot 0 again.
    EXPECT_EQ(0, ents[0]->s.un1);
    EXPECT_EQ(1, ents[1]->s.un1);
    EXPECT_EQ(0, ents[2]->s.un1);
    for (GameEntity *ent : ents)
        EXPECT_TRUE(ent->s.lerp.eFlags & EF_DESTRUCTIBLE);
    // The shared slot keeps the spelling that came first.
    EXPECT_EQ("barrel", Configstring(CS_DESTRUCTIBLE_DEFS));
    EXPECT_EQ("crate", Configstring(CS_DESTRUCTIBLE_DEFS + 1));
}

TEST_F(MapSpawnTest, A65thDestructibleDefinitionIsRefusedByName)
{
    std::string text = kWorld;
    for (int i = 0; i < 64; ++i)
        text += Block({{"classname", "script_model"}, {"destructibledef", "def" + std::to_string(i)}});
    ASSERT_EQ(-1, Spawn(text).code);
    // Definitions def0 to def63 use the offsets 0 to 63, so the last one fills the range and is
    // still accepted.
    EXPECT_EQ("def63", Configstring(CS_DESTRUCTIBLE_DEFS + 63));

    G_ResetEntityPool();
    text += Block({{"classname", "script_model"}, {"destructibledef", "def64"}});
    // The first 64 names are spawned again ahead of the new one, so def64 is the one left without
    // a slot.
    Raised raised = Spawn(text);
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_NE(std::string::npos, raised.message.find("def64")) << raised.message;
    // Position 0 means that the message starts with the marker, not merely that it contains it.
    EXPECT_EQ(0u, raised.message.find(kMarker));
    EXPECT_EQ("", Configstring(CS_DESTRUCTIBLE_DEFS + 64)) << "the config string after the range is not touched";
}
}   // namespace

// A spawner's baseline is a temporary entity of its fields, standing at its
// place with the standing actor's box; the numbers count from 1 and end at
// the list's 350.
TEST_F(MapSpawnTest, SpawnerBaselinesStandAtTheSpawnerAndEndAtTheListsSize)
{
    // The list outlives a single test, and the numbers checked below hold only if it starts out
    // empty.
    SV_ClearSpawnerBaselines();
    G_ResetEntityPool();
    GameEntity *spawner = G_Spawn();
    // Together the two bits make the 0x5 that must still be there after the baselines are made.
    spawner->spawnflags = 0x1 | 0x4;
    spawner->currentOrigin = {100, 200, 8};
    spawner->currentAngles = {0, 90, 0};
    // Counted after the spawner itself was made, so any difference later can come only from the
    // temporary entities.
    const size_t before = Spawned().size();
    G_CreateSpawnerBaseline(spawner);
    EXPECT_EQ(1, spawner->kind.spawner.baselineNum);
    // A second call for the same spawner adds another baseline and gives the spawner the newer
    // number; the first is not reused.
    G_CreateSpawnerBaseline(spawner);
    EXPECT_EQ(2, spawner->kind.spawner.baselineNum);
    EXPECT_EQ(before, Spawned().size()) << "the temporary entity is freed";
    EXPECT_EQ(0x5, spawner->spawnflags) << "the spawner keeps its own flags";
    // Numbers start at 1, so 2 asks for the second baseline, and the entry carries that number
    // itself.
    const EntityState *b = SV_GetSpawnerBaseline(2);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(2, b->number);
    EXPECT_EQ(0x240000, b->lerp.eFlags);
    EXPECT_EQ(TR_INTERPOLATE, b->lerp.pos.trType);
    EXPECT_EQ(TR_INTERPOLATE, b->lerp.apos.trType);
    EXPECT_EQ(0x68010F, (int)b->solid);
    EXPECT_EQ(ENTITYNUM_WORLD, (int)b->groundEntityNum);
    EXPECT_EQ(100.0f, b->lerp.pos.trBase[0]);
    EXPECT_EQ(200.0f, b->lerp.pos.trBase[1]);
    EXPECT_EQ(90.0f, b->lerp.apos.trBase[1]);
    // Each call must add exactly one baseline, or this loop would not end. The list already holds
    // two when it starts.
    while (SV_GetSpawnerBaselineCount() < SV_MAX_SPAWNER_BASELINES)
        G_CreateSpawnerBaseline(spawner);
    // Because the numbers start at 1, the last one equals the size of the list.
    EXPECT_EQ(SV_MAX_SPAWNER_BASELINES, spawner->kind.spawner.baselineNum);
    G_CreateSpawnerBaseline(spawner);
    // 0 is never the number of a stored baseline, so it can mark a spawner that has none. The old
    // number is overwritten rather than left pointing at the last entry.
    EXPECT_EQ(0, spawner->kind.spawner.baselineNum) << "a full list stores nothing";
    EXPECT_EQ(nullptr, SV_GetSpawnerBaseline(SV_MAX_SPAWNER_BASELINES + 1));
    SV_ClearSpawnerBaselines();
}
