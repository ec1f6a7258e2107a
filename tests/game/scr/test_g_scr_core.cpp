// The core builtins through level scripts: the message builder and the
// commands it feeds, print channels, the dvar rules, type tests, the spawn
// budget, spawning and the co-operative notices.
#include <gtest/gtest.h>

#include "core/core.h"
#include "tests/game/scr/g_scr_builtin_test_support.h"
#include "tests/support/test_sv_ring.h"

using gscrtest::GScrTest;

namespace
{
// Byte 0x14 goes before a reference that follows other content, and 0x15 before literal text or a
// player name, even at the start. A reference that opens the message has no mark. Names are
// followed by ^7 to end their colour, and a clan tag is put before them in brackets.
TEST_F(GScrTest, MessageSeparatorsBetweenReferencesAndBeforePlayerNames)
{
    Player(0, "Ann");
    Player(1, "Bob", "AB");
    EXPECT_EQ("", RunBody("iprintln(&\"REF_A\", &\"REF_B\", getent(0));\n"
                          "iprintlnbold(getent(1), &\"REF_A\", \"12\");\n"
                          "iprintln(\"1\" + chr(9) + \"2\" + chr(200));"));
    // Stops the test if a command is missing, since the lines below read the records by index.
    ASSERT_EQ(3, testsvring::Count());
    EXPECT_EQ("f \"REF_A\x14REF_B\x15" "Ann^7\"", std::string(testsvring::Get(0)->text));
    // A client number of -1 means the message is addressed to no single player.
    EXPECT_EQ(-1, testsvring::Get(0)->clientNum);
    EXPECT_EQ("g \"\x15[AB]Bob^7\x14REF_A\x15" "12\"", std::string(testsvring::Get(1)->text));
    // Tabs and bytes above 127 show as '.'.
    EXPECT_EQ("f \"\x15" "1.2.\"", std::string(testsvring::Get(2)->text));
}

// The limit of 31 counts the clan tag with its brackets: [CLAN] takes 6, which leaves 25 letters,
// a to y, of the 31-character name. The ^7 is added after the cut.
TEST_F(GScrTest, PlayerNamesAreCutTo31Characters)
{
    Player(0, "abcdefghijklmnopqrstuvwxyz01234", "CLAN");
    EXPECT_EQ("", RunBody("iprintln(getent(0));"));
    EXPECT_EQ("f \"\x15[CLAN]abcdefghijklmnopqrstuvwxy^7\"", LastCommand());
}

TEST_F(GScrTest, MessageErrors)
{
    // In use but without a client, so passing it as a message part must raise the player error.
    g_entities[5].inUse = 1;
    // The length rows sit on both sides of the limit. A leading 0x15 is added to the text, so 1022
    // digits make 1023 bytes and pass, while 1023 make 1024 and fail. Character 21 is that same
    // separator byte, so a script's own text may not contain it.
    struct Case
    {
        const char *body;
        const char *log;
    } cases[] = {
        {"iprintln(getent(5));", "ERR Entity is not a player\n"},
        {"iprintln(\"1\" + chr(21));", "ERR bad escape character (21) present in string\n"},
        {"iprintln(\"1\" + chr(22) + \"2\");", "ERR bad escape character (22) present in string\n"},
        {"s = \"\"; for (i = 0; i < 1023; i++) s += \"1\"; iprintln(s);",
         "ERR Game Message is too long. Max length is 1024\n"},
        {"s = \"\"; for (i = 0; i < 1022; i++) s += \"1\"; iprintln(s); log(\"fits\");", "fits\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(c.log, RunBody(c.body));
    }
}

// The literal "hi" gets the UNLOCALIZED prefix, while "42", made of digits, needs no translation
// and stays as it is. loc_warningsAsErrors stays off, so the message is still sent.
TEST_F(GScrTest, UnlocalizedTextsAreMarkedWhenWarningsAreOn)
{
    Dvar_RegisterBool("loc_warnings", false, 0, "test");
    Dvar_RegisterBool("loc_warningsAsErrors", false, 0, "test");
    Dvar_SetBoolByName("loc_warnings", true);
    EXPECT_EQ("", RunBody("iprintln(\"hi\", \"42\");"));
    // Turned off again before the check, so texts sent by later tests don't carry the prefix.
    Dvar_SetBoolByName("loc_warnings", false);
    EXPECT_EQ("f \"\x15UNLOCALIZED: hi\x15" "42\"", LastCommand());
}

TEST_F(GScrTest, PrintChannels)
{
    // setprintchannel returns the channel that was in force before the call. Starting on "script",
    // which is 24, a switch to "mine" logs 24 and the switch back logs 26, the number given to the
    // first created channel. "ai" exists but is closed to scripts, so its error differs from that
    // of an unknown name.
    struct Case
    {
        const char *body;
        const char *log;
    } cases[] = {
        {"log(setprintchannel(\"script\"));", "24\n"},
        {"createprintchannel(\"mine\"); log(setprintchannel(\"mine\")); log(setprintchannel(\"script\"));",
         "24\n26\n"},
        {"createprintchannel(\"mine\"); setprintchannel(26); log(setprintchannel(24));", "26\n"},
        {"setprintchannel(\"ai\");", "ERR Script does not have permission to print to this channel\n"},
        {"setprintchannel(\"nosuch\");", "ERR Invalid Print Channel\n"},
        {"setprintchannel(200);", "ERR Invalid Print Channel\n"},
        {"setprintchannel(256);", "ERR Invalid Print Channel\n"},
        {"setprintchannel(1.5);", "ERR Invalid Print Channel\n"},
        {"setprintchannel();", "ERR illegal call to setprintchannel()\n"},
        {"createprintchannel(\"a\", \"b\");", "ERR illegal call to createprintchannel()\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.body);
        // Both resets are needed for each row: the first frees the created channels, so that
        // "mine" gets 26 again, and the second puts the current channel back to 24.
        Con_ResetScriptChannels();
        GScr_ResetPrintChannel();
        EXPECT_EQ(c.log, RunBody(c.body));
    }
}

// A channel's name is kept whole or refused: a cut one would be found by its
// cut form alone.
TEST_F(GScrTest, APrintChannelNameTooLongForTheTableIsRefused)
{
    // The longest name that fits with its terminator, the first that doesn't, and one far longer.
    for (const int length : {(int)CON_CHANNEL_NAME_SIZE - 1, (int)CON_CHANNEL_NAME_SIZE, 200})
    {
        SCOPED_TRACE(length);
        Con_ResetScriptChannels();
        GScr_ResetPrintChannel();
        const std::string name(length, 'c');
        // What a copy that cuts names to the table's room would have stored. The last check looks
        // it up to show that a refused name leaves no shortened channel behind.
        const std::string cut(CON_CHANNEL_NAME_SIZE - 1, 'c');
        if (length < CON_CHANNEL_NAME_SIZE)
        {
            EXPECT_EQ("24\n26\n", RunBody("createprintchannel(\"" + name + "\"); log(setprintchannel(\"" + name +
                                          "\")); log(setprintchannel(\"script\"));"));
            continue;
        }
        // The message gives the length that was tried and the longest one allowed, which is a
        // character less than the table's size because of the terminator.
        EXPECT_EQ("ERR channel name is too long (" + std::to_string(length) + " characters, at most " +
                      std::to_string(CON_CHANNEL_NAME_SIZE - 1) + ")\n",
                  RunBody("createprintchannel(\"" + name + "\");"));
        EXPECT_EQ("ERR Invalid Print Channel\n", RunBody("setprintchannel(\"" + cut + "\");"))
            << "no channel of the cut name";
    }
}

TEST_F(GScrTest, NoFreeChannelIsAnError)
{
    // Created channels start at 26, so 230 of them take the numbers 26 to 255. The loop uses up
    // the last one without an error, and the next creation has to fail.
    EXPECT_EQ("", RunBody("for (i = 0; i < 230; i++) createprintchannel(\"c\" + i);"));
    EXPECT_EQ("ERR Unable to create new channel.  Maximum number of channels exeeded.\n",
              RunBody("createprintchannel(\"onemore\");"));
}

// Adds one dvar for each kind of permission the setters tell apart: plain internal, saved and
// menu-writable. It also adds the two dvars that decide whether the current level is a menu level.
class GScrDvarTest : public GScrTest
{
protected:
    void SetUp() override
    {
        GScrTest::SetUp();
        Dvar_RegisterString("gscr_internal", "a", 0, "test");
        Dvar_RegisterString("gscr_saved", "a", DVAR_SAVED, "test");
        Dvar_RegisterString("gscr_menu", "a", DVAR_MENU_WRITABLE, "test");
        Dvar_RegisterBool("sv_running", false, 0, "test");
        Dvar_RegisterString("mapname", "", 0, "test");
        // Set as well as registered, because tests of this fixture write "b" to these dvars and
        // the next one should start from "a".
        Dvar_SetStringByName("gscr_saved", "a");
        Dvar_SetStringByName("gscr_menu", "a");
    }
};

TEST_F(GScrDvarTest, SetDvarRules)
{
    // Each row that creates a dvar uses its own name, so a value or flag left by one row can't
    // affect another. Setting 12 and then "7.5" shows that the value can be replaced by text and
    // read as either type: 7 as an integer, 7.5 as a float. Reading a dvar that doesn't exist
    // gives an empty string or 0, not an error.
    struct Case
    {
        const char *body;
        const char *log;
    } cases[] = {
        {"setdvar(\"gscr_new1\", \"x\" + chr(34) + \"y\"); log(getdvar(\"gscr_new1\"));", "x'y\n"},
        {"setdvar(\"gscr_new2\", 12); setdvar(\"gscr_new2\", \"7.5\"); log(getdvarint(\"gscr_new2\"), "
         "getdvarfloat(\"gscr_new2\"));",
         "7 7.5\n"},
        {"setdvar(\"gscr_new3\", &\"REF\", \"2\"); log(getdvar(\"gscr_new3\"));", "REF\x15" "2\n"},
        {"setdvar(\"gscr_internal\", \"b\");",
         "ERR Invalid Dvar set: gscr_internal - Internal Dvars cannot be changed by script. Use 'setsaveddvar' to "
         "alter SAVED internal dvars\n"},
        {"setdvar(\"gscr_menu\", \"b\");",
         "ERR Invalid Dvar set: gscr_menu - Menu-Writable Dvars can be changed by script, but only from levels that "
         "start with 'menu_'.\n"},
        {"setdvar(\"bad name\", \"b\");", "ERR Dvar bad name has an invalid dvar name\n"},
        {"setdvar(\"gscr_new4\");", "ERR parameter 2 does not exist\n"},
        {"setsaveddvar(\"gscr_saved\", \"b\"); log(getdvar(\"gscr_saved\"));", "b\n"},
        {"setsaveddvar(\"gscr_internal\", \"b\");",
         "ERR SetSavedDvar can only be called on dvars with the SAVED flag set\n"},
        {"setsaveddvar(\"gscr_nosuch\", \"b\");", "ERR SetSavedDvar(): The dvar \"gscr_nosuch\" does not exist.\n"},
        {"log(getdvar(\"gscr_nosuch\") == \"\", getdvarint(\"gscr_nosuch\"));", "1 0\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(c.log, RunBody(c.body));
    }
    EXPECT_EQ("", RunBody("setdvar(\"gscr_new5\", 1);"));
    // Looked up from C++ because the flag and the description that mark a dvar as made by a script
    // can't be seen through getdvar.
    const Dvar *created = Dvar_FindVar("gscr_new5");
    ASSERT_NE(nullptr, created);
    EXPECT_EQ(DVAR_EXTERNAL, created->flags & DVAR_EXTERNAL);
    EXPECT_STREQ("External Dvar", created->description);
}

// A dvar name is set whole or refused: cut to its copy's room it set another
// dvar (here the one of the longest name kept) than the one the script reads
// back.
TEST_F(GScrDvarTest, ADvarNameTooLongToKeepIsRefused)
{
    // 5 + 250 = 255 characters, the longest name accepted. It is also exactly what the names of
    // 256 and 1000 characters would become if they were cut.
    const std::string kept = "gscr_" + std::string(250, 'n');
    // 255 has to come first: that pass creates the dvar whose value the two refused lengths are
    // then checked against.
    for (const int length : {255, 256, 1000})
    {
        SCOPED_TRACE(length);
        const std::string name = "gscr_" + std::string((size_t)length - 5, 'n');
        const std::string body =
            "setdvar(\"" + name + "\", \"" + std::to_string(length) + "\"); log(getdvar(\"" + name + "\"));";
        if (length < 256)
        {
            EXPECT_EQ("255\n", RunBody(body));
            continue;
        }
        EXPECT_EQ("ERR Dvar name is too long (" + std::to_string(length) + " characters, at most 255)\n",
                  RunBody(body));
        // setsaveddvar applies the same limit, and reports the length instead of saying that the
        // dvar doesn't exist.
        EXPECT_EQ("ERR Dvar name is too long (" + std::to_string(length) + " characters, at most 255)\n",
                  RunBody("setsaveddvar(\"" + name + "\", \"v\");"));
        // Each pass tries to write its own length as the value, so a cut name would show here as
        // "256" or "1000".
        EXPECT_STREQ("255", Dvar_GetString(kept.c_str())) << "the dvar of the cut name keeps its value";
    }
}

TEST_F(GScrDvarTest, MenuWritableDvarsFromMenuLevelsOnly)
{
    // Both conditions are needed: a running server and a map name that starts with menu_, in
    // either case. "menustart" fails for want of the underscore, and "menu_start" fails once the
    // server is marked as not running.
    Dvar_SetBoolByName("sv_running", true);
    EXPECT_EQ("b\n", RunBody("setmapname(\"MENU_start\"); setdvar(\"gscr_menu\", \"b\"); log(getdvar(\"gscr_menu\"));"));
    EXPECT_NE(std::string::npos,
              RunBody("setmapname(\"menustart\"); setdvar(\"gscr_menu\", \"c\");").find("Menu-Writable"));
    Dvar_SetBoolByName("sv_running", false);
    EXPECT_NE(std::string::npos,
              RunBody("setmapname(\"menu_start\"); setdvar(\"gscr_menu\", \"c\");").find("Menu-Writable"));
    // Emptied again so that later tests don't run under a menu level's name.
    Dvar_SetStringByName("mapname", "");
}

TEST_F(GScrTest, TypeTests)
{
    Player(0, "Ann");
    g_entities[5].inUse = 1;
    g_entities[5].health = 10;
    // The bit that isgodmode reads: entity 5 reports 1, while the player, without it, reports 0.
    g_entities[5].flags = 0x2;
    // Exists to be freed by the script. The variable e still refers to it afterwards, and
    // isdefined(e) must then give 0.
    g_entities[6].inUse = 1;
    // The first line shows that 0 and an empty array count as defined. In the second, a localized
    // reference is not a string. In the fourth, entity 5 is alive through its health of 10 though
    // it is no player, and the player is not alive.
    EXPECT_EQ("0 1 1 1 0\n"
              "1 0 0\n"
              "1 0 0\n"
              "1 0 1 0\n"
              "0 1 0\n",
              RunBody("a = []; e = getent(6); freeent(6);\n"
                      "log(isdefined(undefined), isdefined(0), isdefined(a), isdefined(getent(5)), isdefined(e));\n"
                      "log(isstring(\"a\"), isstring(&\"A\"), isstring(1));\n"
                      "log(isarray(a), isarray(getent(5)), isarray(\"a\"));\n"
                      "log(isplayer(getent(0)), isplayer(getent(5)), isalive(getent(5)), isalive(getent(0)));\n"
                      "log(isgodmode(getent(0)), isgodmode(getent(5)), isai(getent(5)));"));
}

TEST_F(GScrTest, TypeTestWithoutParameter)
{
    EXPECT_EQ("ERR parameter 1 does not exist\n", RunBody("isdefined();"));
}

TEST_F(GScrTest, OkToSpawnBudget)
{
    // The rows fit a rule by which each spawn this frame counts as 50 bytes of snapshot and the
    // sum must stay below 800: 3 * 50 + 649 = 799 passes, and 3 * 50 + 650 = 800 does not. A
    // fourth spawn is refused on its own account, since {4, 0} comes to just 200.
    struct Case
    {
        int spawned;
        int snapshotSize;
        const char *log;
    } cases[] = {
        {0, 0, "1\n"}, {3, 649, "1\n"}, {3, 650, "0\n"}, {4, 0, "0\n"}, {1, 749, "1\n"}, {0, 800, "0\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.spawned);
        SCOPED_TRACE(c.snapshotSize);
        // The snapshot size is set from C++ and the spawn count from the script, in the same run
        // as the question, so both hold when oktospawn looks at them.
        SV_SetMaxSnapshotSizeForTest(c.snapshotSize);
        EXPECT_EQ(c.log, RunBody("setspawncount(" + std::to_string(c.spawned) + "); log(oktospawn());"));
    }
}

TEST_F(GScrTest, SpawnCountsTowardTheBudgetAndChecksTheRange)
{
    EXPECT_EQ("1 1\n", RunBody("e = spawn(\"script_origin\", (1, 2, 3)); f = spawn(\"script_model\", (0, 0, 0), 5);\n"
                               "log(isdefined(e), isdefined(f));"));
    // Two entities were spawned, but just one of them counts toward the frame's budget.
    EXPECT_EQ(1, GScr_FrameSpawnCount);
    GameEntity *model = nullptr;
    // The search starts behind the client slots and knows the model by its spawnflags of 5, the
    // optional third argument of spawn.
    for (int i = MAX_GAME_CLIENTS; i < MAX_GENTITIES; ++i)
        if (g_entities[i].inUse && g_entities[i].spawnflags == 5)
            model = &g_entities[i];
    ASSERT_NE(nullptr, model);
    EXPECT_STREQ("script_model", Scr_StringFromId(model->classname, scrvm::g_inst));
    // One unit above 65536. The position check refuses it with an error that repeats the
    // coordinates; the start of the text is compared, as more follows it.
    std::string log = RunBody("spawn(\"script_model\", (0, 0, 65537));");
    EXPECT_EQ(0u, log.find("ERR Trying to spawn entity at position (0.00, 0.00, 65537.00) will place it outside"))
        << log;
    // The refused spawn has added nothing to the count.
    EXPECT_EQ(0, GScr_FrameSpawnCount);
}

TEST_F(GScrTest, CoopInfoCommands)
{
    Player(0, "Ann");
    Player(2, "Cid");
    g_entities[7].inUse = 1;
    // The number after ^ is the kind of notice, then comes the player it is about and, for the
    // message kinds, the text. A client number of -1 sends it to everyone. The killstreak notice
    // goes to its own player instead, so it leaves out the player number. 99 marks rows in which
    // an error must keep anything from being sent.
    struct Case
    {
        const char *body;
        int clientNum;
        const char *command;
        const char *log;
    } cases[] = {
        {"coopinfo(\"MSGCOOP_1stplace\", getent(2));", -1, "^ 0 2", ""},
        {"coopinfo(\"msgcoop_killstreakwon\", getent(2));", 2, "^ 2", ""},
        {"coopinfo(\"msgcoop_message_player\", getent(0), \"well done\");", 0, "^ 4 0 well done", ""},
        {"coopinfo(\"msgcoop_collectible\", getent(0));", -1, "^ 6 0", ""},
        // Quotes, backslashes and control bytes would end the command's
        // words or start another command on the client.
        {"coopinfo(\"msgcoop_message_all\", getent(2), \"a\" + chr(34) + \"; quit \" + chr(92) + chr(10) + \"b\");",
         -1, "^ 5 2 a; quit b", ""},
        {"coopinfo(\"msgcoop_nosuch\", getent(0));", 99, "", "ERR Parameter 1 (msgcoop_*) is invalid\n"},
        {"coopinfo(\"msgcoop_1stplace\", getent(7));", 99, "",
         "ERR Parameter 2 (player) is either invalid or not a player\n"},
        {"coopinfo(\"msgcoop_1stplace\");", 99, "", "ERR Incorrect number of parameters\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.body);
        // Begins a new record for the row, so that the counts of 0 and 1 below refer to this call
        // alone.
        testsvring::Listen();
        EXPECT_EQ(c.log, RunBody(c.body));
        if (c.clientNum == 99)
        {
            EXPECT_EQ(0, testsvring::Count());
            continue;
        }
        ASSERT_EQ(1, testsvring::Count());
        EXPECT_EQ(c.clientNum, testsvring::Get(0)->clientNum);
        EXPECT_STREQ(c.command, testsvring::Get(0)->text);
    }
}

TEST_F(GScrTest, StateAndArrays)
{
    Player(0, "Ann");
    Player(3, "Dee");
    // Still connecting, so getplayers leaves this player out and the size is 1, not 2.
    g_clients[3].connected = 1;
    g_entities[9].inUse = 1;
    g_entities[9].s.eType = ET_ACTOR_SPAWNER;
    // One more than the spawner's number, 9, so that a search over the entities in use reaches it.
    level.num_entities = 10;
    level.time = 4550;
    Dvar_RegisterInt("g_gameskill", 1, 0, 3, 0, "test");
    // The highest of the four difficulty levels, which the script sees as "fu".
    Dvar_SetIntByName("g_gameskill", 3);
    EXPECT_EQ("4550 fu\n1 1 1\n1 0\n",
              RunBody("log(gettime(), getdifficulty());\n"
                      "p = getplayers(); s = getspawnerarray(); log(p.size, s.size, s[0] == getent(9));\n"
                      "log(isdefined(getentbynum(9)), isdefined(getentbynum(8)));"));
    // The optional filters that similar calls might take don't exist here: any argument is an
    // error.
    EXPECT_EQ("ERR cannot call getspawnerarray with parameters\n", RunBody("getspawnerarray(1);"));
    // Put back to the default, as the dvar outlives the script run.
    Dvar_SetIntByName("g_gameskill", 1);
}

TEST_F(GScrTest, Assertions)
{
    // The passing assertion comes first and must leave no trace. The failing one ends the script
    // with an error, to which assertex and assertmsg add the script's own text after a colon.
    EXPECT_EQ("ERR assert fail\n", RunBody("assert(1); assert(0);"));
    EXPECT_EQ("ERR assert fail: why\n", RunBody("assertex(1, \"no\"); assertex(0, \"why\");"));
    EXPECT_EQ("ERR assert fail: always\n", RunBody("assertmsg(\"always\");"));
    // The builtin still exists by name, but calling it raises an error that points scripts to its
    // replacement.
    EXPECT_EQ("ERR Depricated - use GetOrigin.\n", RunBody("getbrushmodelcenter(1);"));
}
} // namespace
