// Player script fields through the real interpreter: compiled snippets read
// and write the rows of the player table on a player entity, and the rows'
// own setters check what they are given.
#include "tests/script/scr_vm_test_support.h"

#include <limits.h>
#include <string.h>

#include <functional>
#include <string>

#include "game/g_local.h"
#include "server/server.h"
#include "server/sv_local.h"

namespace
{
using namespace scrvm;

const int kInst = SCRIPTINSTANCE_SERVER;
const int kPlayer = 1;   // the player entity and client slot the tests use

// ent(n): entity n's object.
void Bi_Ent()
{
    Scr_AddEntity(&g_entities[Scr_GetInt(kInst, 0)]);
}

ScrBuiltinFunc PlayerFieldFunctions(const char **name, int *developer)
{
    if (std::string(*name) == "ent")
        return Bi_Ent;
    return Functions(name, developer);
}

class GClientFieldsTest : public VmTest
{
protected:
    GameClient &client = g_clients[kPlayer];
    GameEntity &player = g_entities[kPlayer];

    void SetUp() override
    {
        VmTest::SetUp();
        SV_ResetConfigstrings();
        functionLookup = PlayerFieldFunctions;
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_clients, 0, sizeof(g_clients));
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = i;
        for (int i = 0; i < MAX_GAME_CLIENTS; ++i)
            g_entities[i].client = &g_clients[i];
    }

    void TearDown() override
    {
        EndScripts();
        Scr_SetFieldHandlers(kInst, {});
        SV_ClearServer();
        VmTest::TearDown();
    }

    // Compiles main() with the body, registers the fields as the level start
    // does, precaches two status icons and two head icons, and runs it; the
    // log with each runtime error cut down to "ERR <message>".
    std::string RunMain(const std::string &body, const std::function<void()> &beforeRun = nullptr)
    {
        EndScripts();
        g_log.clear();
        if (!Load("main()\n{\n    p = ent(" + std::to_string(kPlayer) + ");\n" + body + "}\n", {"main"}, true))
            return "(compile error)";
        // The load made the string table anew: the config strings' ids
        // belonged to the old one and are forgotten, not released.
        memset(sv.configstrings, 0, sizeof(sv.configstrings));
        sv.emptyConfigString = 0;
        SV_ResetConfigstrings();
        SV_SetConfigstring(CS_STATUS_ICONS, "hud_status_dead");
        SV_SetConfigstring(CS_STATUS_ICONS + 7, "hud_status_last");
        SV_SetConfigstring(CS_HEAD_ICONS, "headicon_a");
        SV_SetConfigstring(CS_HEAD_ICONS + 14, "headicon_last");
        for (int c = 0; c < SCR_CLASS_COUNT; ++c)
            Scr_AllocClassArrays(kInst, c);
        G_RegisterScriptFields();
        if (beforeRun)
            beforeRun();
        Run("main");
        return Summarize(g_log);
    }

    void EndScripts()
    {
        if (!levelUp)
            return;
        ReleaseClassArrays();
        EndLevel();
    }
};

// The rows without a setter of their own: integers and bit flags go to the
// client and its player state and read back; a bit flag reads 1 for any
// bit of its mask.
TEST_F(GClientFieldsTest, GenericRowsWriteAndRead)
{
    client.ps.pm_flags = 0x1;
    const std::string log = RunMain("    p.downs = 1; p.revives = 2; p.headshots = 3; p.kills = 4; p.assists = 5;\n"
                                    "    p.nolean = 7; p.nopronerotation = 1;\n"
                                    "    print(p.downs, p.revives, p.headshots, p.kills, p.assists);\n"
                                    "    print(p.nolean, p.nopronerotation);\n"
                                    "    p.nolean = 0;\n"
                                    "    print(p.nolean, p.nopronerotation, p.usingturret, p.usingvehicle);\n");
    EXPECT_EQ("1 2 3 4 5\n1 1\n0 1 0 0\n", log);
    EXPECT_EQ(1, client.downs);
    EXPECT_EQ(2, client.revives);
    EXPECT_EQ(3, client.headshots);
    EXPECT_EQ(4, client.kills);
    EXPECT_EQ(5, client.assists);
    EXPECT_EQ(0x10000001, client.ps.pm_flags);

    client.ps.eFlags = 0x200 | 0x4000;
    client.ps.vehiclePos = 2;
    EXPECT_EQ("1 1 2\n", RunMain("    print(p.usingturret, p.usingvehicle, p.vehicleposition);\n"));
}

// Rows that scripts may only read: the error names the field and the value
// stays.
TEST_F(GClientFieldsTest, ReadOnlyRowsRefuseWrites)
{
    client.ps.eFlags = 0x100;
    client.ps.vehiclePos = 2;
    for (const char *field : {"playername", "pers", "usingturret", "usingvehicle", "vehicleposition"})
    {
        SCOPED_TRACE(field);
        EXPECT_EQ(std::string("ERR player field ") + field + " is read-only\n",
                  RunMain(std::string("    p.") + field + " = 0;\n"));
    }
    EXPECT_EQ(0x100, client.ps.eFlags);
    EXPECT_EQ(2, client.ps.vehiclePos);
    EXPECT_EQ("1 2 undefined\n", RunMain("    print(p.usingturret, p.vehicleposition, typeof(p.pers));\n"));
}

// The score goes to the client and, in tens rounded up, to the state every
// client receives.
TEST_F(GClientFieldsTest, ScoreSendsTensRoundedUp)
{
    struct Case
    {
        int score;
        int sent;
    };
    const Case cases[] = {{25, 3}, {-25, -2}, {20, 2}, {-20, -2}, {1, 1}, {-1, 0}, {0, 0}, {INT_MAX, 214748365}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.score);
        EXPECT_EQ(std::to_string(c.score) + "\n",
                  RunMain("    p.score = " + std::to_string(c.score) + ";\n    print(p.score);\n"));
        EXPECT_EQ(c.score, client.score);
        EXPECT_EQ(c.sent, client.clientState.score);
    }
}

// Session states by name; "intermission" also flips the teleport bit; any
// other name is refused and the state stays.
TEST_F(GClientFieldsTest, SessionStateByName)
{
    client.ps.eFlags = 0x1;
    EXPECT_EQ("dead spectator playing\n",
              RunMain("    p.sessionstate = \"dead\"; a = p.sessionstate;\n"
                      "    p.sessionstate = \"spectator\"; b = p.sessionstate;\n"
                      "    p.sessionstate = \"playing\";\n    print(a, b, p.sessionstate);\n"));
    EXPECT_EQ(0, client.sessionState);
    EXPECT_EQ(0x1, client.ps.eFlags);

    EXPECT_EQ("intermission\n", RunMain("    p.sessionstate = \"intermission\";\n    print(p.sessionstate);\n"));
    EXPECT_EQ(3, client.sessionState);
    EXPECT_EQ(0x3, client.ps.eFlags);
    RunMain("    p.sessionstate = \"intermission\";\n");
    EXPECT_EQ(0x1, client.ps.eFlags);

    EXPECT_EQ("ERR 'Dead' is an illegal sessionstate string. Must be playing, dead, spectator, or intermission.\n",
              RunMain("    p.sessionstate = \"Dead\";\n"));
    EXPECT_EQ(3, client.sessionState);

    client.sessionState = 4;   // no state's number: reads nothing
    EXPECT_EQ("undefined\n", RunMain("    print(typeof(p.sessionstate));\n"));
}

// The spectated client is -1 or a client slot; others are refused.
TEST_F(GClientFieldsTest, SpectatorClientRange)
{
    EXPECT_EQ("-1 3\n", RunMain("    p.spectatorclient = -1; a = p.spectatorclient;\n"
                                "    p.spectatorclient = 3;\n    print(a, p.spectatorclient);\n"));
    for (int bad : {4, -2, 1000})
    {
        SCOPED_TRACE(bad);
        EXPECT_EQ("ERR spectatorclient can only be set to -1, or a valid client number\n",
                  RunMain("    p.spectatorclient = " + std::to_string(bad) + ";\n"));
        EXPECT_EQ(3, client.spectatorClient);
    }
}

// Seconds in, milliseconds kept; times too large for milliseconds are held
// at the range's ends.
TEST_F(GClientFieldsTest, ArchiveTimeInSeconds)
{
    EXPECT_EQ("1 1.25\n", RunMain("    p.archivetime = 1.25;\n    print(p.archivetime == 1.25, p.archivetime);\n"));
    EXPECT_EQ(1250, client.archiveTime);
    RunMain("    p.archivetime = 0.0019;\n");
    EXPECT_EQ(1, client.archiveTime);
    RunMain("    p.archivetime = 10000000.0;\n");
    EXPECT_EQ(INT_MAX, client.archiveTime);
    RunMain("    p.archivetime = -10000000.0;\n");
    EXPECT_EQ(INT_MIN, client.archiveTime);

    EXPECT_EQ("-40\n", RunMain("    p.psoffsettime = -40;\n    print(p.psoffsettime);\n"));
    EXPECT_EQ(-40, client.psOffsetTime);
}

// Status and head icons: an empty name is none and reads ""; a precached
// name (case ignored) stores its slot and reads its config string; a name
// not precached is refused and the icon stays.
TEST_F(GClientFieldsTest, IconsByPrecachedName)
{
    EXPECT_EQ("string string\n", RunMain("    print(typeof(p.statusicon), typeof(p.headicon));\n"));
    EXPECT_EQ("[] []\n", RunMain("    print(\"[\" + p.statusicon + \"]\", \"[\" + p.headicon + \"]\");\n"));

    EXPECT_EQ("hud_status_last headicon_last\n",
              RunMain("    p.statusicon = \"HUD_status_last\"; p.headicon = \"headicon_last\";\n"
                      "    print(p.statusicon, p.headicon);\n"));
    EXPECT_EQ(8, client.statusIcon);
    EXPECT_EQ(15, player.s.iHeadIcon);

    EXPECT_EQ("ERR Status icon 'hud_none' was not precached\n", RunMain("    p.statusicon = \"hud_none\";\n"));
    EXPECT_EQ(8, client.statusIcon);
    EXPECT_EQ("ERR Head icon 'headicon_none' was not precached\n", RunMain("    p.headicon = \"headicon_none\";\n"));
    EXPECT_EQ(15, player.s.iHeadIcon);

    EXPECT_EQ("hud_status_dead headicon_a\n",
              RunMain("    p.statusicon = \"hud_status_dead\"; p.headicon = \"headicon_a\";\n"
                      "    print(p.statusicon, p.headicon);\n"));
    EXPECT_EQ(1, client.statusIcon);
    EXPECT_EQ(1, player.s.iHeadIcon);

    RunMain("    p.statusicon = \"\"; p.headicon = \"\";\n");
    EXPECT_EQ(0, client.statusIcon);
    EXPECT_EQ(0, player.s.iHeadIcon);

    // Values that name no slot read nothing rather than a neighbouring
    // config string.
    client.statusIcon = 9;
    player.s.iHeadIcon = 16;
    EXPECT_EQ("undefined undefined\n", RunMain("    print(typeof(p.statusicon), typeof(p.headicon));\n"));
}

// The name, with the clan abbreviation in brackets before it, cut to fit.
TEST_F(GClientFieldsTest, PlayerNameWithClan)
{
    strcpy(client.clientState.name, "Harlan");
    EXPECT_EQ("Harlan\n", RunMain("    print(p.playername);\n"));
    strcpy(client.clientState.clanAbbrev, "VH");
    EXPECT_EQ("[VH]Harlan\n", RunMain("    print(p.playername);\n"));
    memset(client.clientState.name, 'n', sizeof(client.clientState.name));   // no terminator
    memset(client.clientState.clanAbbrev, 'c', sizeof(client.clientState.clanAbbrev));
    EXPECT_EQ("[cccccccc]" + std::string(27, 'n') + "\n", RunMain("    print(p.playername);\n"));
}

// An entity without a client has no player fields: the value stays a
// plain script variable and the client slots are untouched.
TEST_F(GClientFieldsTest, EntityWithoutClientKeepsVariables)
{
    EXPECT_EQ("9 7\n", RunMain("    e = ent(7);\n    e.score = 9; e.sessionstate = 7;\n"
                               "    print(e.score, e.sessionstate);\n"));
    for (const GameClient &c : g_clients)
    {
        EXPECT_EQ(0, c.score);
        EXPECT_EQ(0, c.sessionState);
    }
}

// Player indexes past the table's last row reach no record: nothing is
// written and nothing reads back.
TEST_F(GClientFieldsTest, RowsPastTheTableDoNothing)
{
    const GameClient before = client;
    EXPECT_EQ("undefined\n",
              RunMain("    p.extra = 5;\n    print(typeof(p.extra));\n",
                      [] { Scr_AddClassField(0, kInst, "extra", GFIELD_CLASS_PLAYER + PLAYER_FIELD_COUNT); }));
    EXPECT_EQ(0, memcmp(&before, &client, sizeof(client)));
}

}   // namespace
