// Client commands through the server's client-command entry on a started
// level: the cheat gate, the toggles, give and take, teleports, the unknown
// reply, chat colours and cleaning, sound-length reports and the commands
// kept to the host.
#include "tests/game/client/g_client_fixture.h"   // first: it brings the system headers

#include <string>
#include <vector>

#include "game/client/g_client_think_standins.h"
#include "game/client/g_cmds.h"
#include "game/weapon/g_combat.h"
#include "game/item/g_items.h"
#include "gameshared/weapon/bg_weapons.h"
#include "server/sv_client.h"
#include "script/scr_local.h"
#include "server/sv_scr_game_commands.h"
#include "tests/support/test_sv_ring.h"
#include "tests/ai/path_graph_fixture.h"

namespace
{
using gclienttest::ClientTest;

class ClientCommandTest : public ClientTest
{
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        Spawn(player);
        player->health = 100;
        Dvar_SetBoolByName("sv_cheats", false);
        testsvring::Clear();
    }
    void TearDown() override
    {
        Dvar_SetBoolByName("sv_cheats", false);
        ClientTest::TearDown();
    }

    // Runs the command for the client; what it raised (-1 for nothing).
    int Run(const char *text, int clientNum = 0)
    {
        testsvring::Clear();
        return testerrors::RaiseOf([&] { SV_ExecuteClientCommand(clientNum, text); }).code;
    }
    // The texts queued for the client by the last command.
    std::vector<std::string> SentTo(int clientNum)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < testsvring::Count(); ++i)
            if (testsvring::Get(i)->clientNum == clientNum)
                texts.push_back(testsvring::Get(i)->text);
        return texts;
    }
    std::string Reply(const char *text, int clientNum = 0)
    {
        EXPECT_EQ(-1, Run(text, clientNum)) << text;
        const std::vector<std::string> sent = SentTo(clientNum);
        return sent.empty() ? std::string() : sent.back();
    }
    // A second, remote player (client 1) beside the first, on the given teams
    // and in the given session states, for chat between the two.
    void TwoPlayers(int team0, int team1, int state1)
    {
        ASSERT_EQ("", ConnectRemote(1));
        Spawn(&g_entities[1]);
        client->clientState.team = team0;
        g_clients[1].clientState.team = team1;
        client->sessionState = SESSION_PLAYING;
        g_clients[1].sessionState = state1;
    }
};

TEST_F(ClientCommandTest, CheatsNeedTheDvarAndALivePlayer)
{
    EXPECT_EQ("e \"GAME_CHEATSNOTENABLED\"", Reply("god"));
    EXPECT_EQ(0, player->flags & 1);
    Dvar_SetBoolByName("sv_cheats", true);
    player->health = 0;
    EXPECT_EQ("e \"GAME_MUSTBEALIVECOMMAND\"", Reply("noclip"));
    EXPECT_EQ(0, client->noclip);
}

TEST_F(ClientCommandTest, TogglesAnswerTheNewStateWhateverTheCase)
{
    Dvar_SetBoolByName("sv_cheats", true);
    struct Case
    {
        const char *word, *on, *off;
    } cases[] = {
        {"GOD", "GAME_GODMODE_ON", "GAME_GODMODE_OFF"},
        {"demigod", "GAME_DEMI_GODMODE_ON", "GAME_DEMI_GODMODE_OFF"},
        {"NoTarget", "GAME_NOTARGETON", "GAME_NOTARGETOFF"},
        {"noclip", "GAME_NOCLIPON", "GAME_NOCLIPOFF"},
        {"ufo", "GAME_UFOON", "GAME_UFOOFF"},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(std::string("e \"") + c.on + "\"", Reply(c.word));
        EXPECT_EQ(std::string("e \"") + c.off + "\"", Reply(c.word));
    }
    Reply("god");
    EXPECT_EQ(1, player->flags & 7);
}

TEST_F(ClientCommandTest, GiveAndTakeHealth)
{
    Dvar_SetBoolByName("sv_cheats", true);
    Run("take health 500");
    EXPECT_EQ(1, player->health);
    player->health = 100;
    Run("take health 100");   // never down to 0 either
    EXPECT_EQ(1, player->health);
    Run("give health 40");
    EXPECT_EQ(41, player->health);
    Run("take health");
    EXPECT_EQ(1, player->health);
    Run("give health");
    EXPECT_EQ(gdvar.g_player_maxhealth->current.integer, player->health);
    Run("take health 99999999999999999999");   // held to a sum that cannot overflow
    EXPECT_EQ(1, player->health);
}

TEST_F(ClientCommandTest, GiveAndTakeAmmoWorkOnTheCurrentWeaponOnly)
{
    Dvar_SetBoolByName("sv_cheats", true);
    ASSERT_GE(BG_GetNumWeapons(), 1);
    WeaponDef *def = bg_weaponTable.defs[1];
    ASSERT_TRUE(def->ammoIndex >= 0 && def->ammoIndex < MAX_AMMO_INDEXES);
    def->maxAmmo = 100;
    client->ps.weapons[0] |= 1u << 1;
    client->ps.ammo[def->ammoIndex] = 0;
    client->ps.weapon = 0;
    Run("give ammo 5");
    EXPECT_EQ(0, client->ps.ammo[def->ammoIndex]);
    client->ps.weapon = 1;
    Run("give ammo 5");
    EXPECT_EQ(5, client->ps.ammo[def->ammoIndex]);

    // What the reserve cannot cover comes out of the clip, down to empty.
    client->ps.ammo[def->ammoIndex] = 3;
    if (def->clipIndex >= 1 && def->clipIndex < MAX_CLIP_INDEXES)
    {
        client->ps.ammoclip[def->clipIndex] = 10;
        Run("take ammo 5");
        EXPECT_EQ(0, client->ps.ammo[def->ammoIndex]);
        EXPECT_EQ(8, client->ps.ammoclip[def->clipIndex]);
        Run("take ammo 50");
        EXPECT_EQ(0, client->ps.ammoclip[def->clipIndex]);
    }
    client->ps.ammo[def->ammoIndex] = 7;
    Run("take ammo");
    EXPECT_EQ(0, client->ps.ammo[def->ammoIndex]);
}

TEST_F(ClientCommandTest, GiveAndTakeRefuseNamesThatAreNotPlainWords)
{
    Dvar_SetBoolByName("sv_cheats", true);
    const std::string longName(64, 'w');
    for (const char *name : {"../../weapons/sp/m1", "health/../x", "a\\b", "x/y", "c:evil", "..", longName.c_str()})
    {
        Run((std::string("give ") + name).c_str());
        Run((std::string("take ") + name).c_str());
    }
    for (const GameEntity &ent : g_entities)
        EXPECT_FALSE(ent.inUse && ent.s.eType == ET_ITEM);
    EXPECT_EQ(100, player->health);
    EXPECT_FALSE(G_IsSafeItemName("a/b"));
    EXPECT_TRUE(G_IsSafeItemName("m1garand_mp"));
}

TEST_F(ClientCommandTest, SetviewposNeedsThreeToFiveFiniteNumbers)
{
    Dvar_SetBoolByName("sv_cheats", true);
    const std::string usage = "e \"GAME_USAGE\x15: setviewpos x y z yaw\"";
    EXPECT_EQ(usage, Reply("setviewpos 10 20"));
    EXPECT_EQ(usage, Reply("setviewpos 1 2 3 4 5 6"));
    EXPECT_EQ(usage, Reply("setviewpos nan 2 3"));
    EXPECT_EQ(usage, Reply("setviewpos 1 inf 3"));
    EXPECT_EQ("", Reply("setviewpos 100 200 300 90"));
    EXPECT_NEAR(100.0f, client->ps.origin[0], 0.01f);
    EXPECT_NEAR(200.0f, client->ps.origin[1], 0.01f);
}

TEST_F(ClientCommandTest, JumptonodeWithoutNodesAnswersTheRange)
{
    Dvar_SetBoolByName("sv_cheats", true);
    EXPECT_EQ("e \"GAME_USAGE\x15: jumptonode nodenum\n\"", Reply("jumptonode"));
    EXPECT_EQ("e \"GAME_USAGE\x15nodenum must be >= 0 and < 0\n\"", Reply("jumptonode 0"));
    EXPECT_EQ("e \"GAME_USAGE\x15nodenum must be >= 0 and < 0\n\"", Reply("jumptonode 99999999999"));
}

TEST_F(ClientCommandTest, JumptonodePutsThePlayerOnASpawnedNode)
{
    Dvar_SetBoolByName("sv_cheats", true);
    path_test::Begin();
    path_test::AddNode(NODE_PATHNODE, Vec3{0, 0, 0});
    path_test::AddNode(NODE_COVER_STAND, Vec3{100, 200, 300}, 0, 90.0f);
    EXPECT_EQ("e \"GAME_USAGE\x15nodenum must be >= 0 and < 2\n\"", Reply("jumptonode 2"));
    EXPECT_EQ("", Reply("jumptonode 1"));
    EXPECT_NEAR(100.0f, client->ps.origin[0], 0.01f);
    EXPECT_NEAR(200.0f, client->ps.origin[1], 0.01f);
    EXPECT_NEAR(90.0f, client->ps.viewangles[1], 0.01f);
    path_test::Begin();
}

TEST_F(ClientCommandTest, AnUnknownWordIsEchoedAndALongOneCut)
{
    EXPECT_EQ("e \"GAME_UNKNOWNCLIENTCOMMAND\x15"
              "frobnicate\"",
              Reply("frobnicate"));
    const std::string reply = Reply(std::string(70, 'q').c_str());
    ASSERT_GT(reply.size(), 4u);
    const std::string text = reply.substr(3, reply.size() - 4);
    EXPECT_EQ(63u, text.size());
    EXPECT_EQ("...", text.substr(60));
    EXPECT_EQ(0u, text.find("GAME_UNKNOWNCLIENTCOMMAND\x15qqq"));
    EXPECT_EQ("", Reply(""));                // no word: nothing
    EXPECT_EQ("", Reply("frobnicate", 2));   // a free slot: nothing
    EXPECT_EQ(-1, Run("frobnicate", 7));     // outside the slots
}

TEST_F(ClientCommandTest, KillOnlyWhilePlaying)
{
    Dvar_SetBoolByName("sv_cheats", true);
    const int deaths = g_combatTallies[player->s.number].deaths;
    client->sessionState = SESSION_SPECTATOR;
    EXPECT_EQ("", Reply("kill"));
    EXPECT_EQ(100, player->health);
    EXPECT_EQ(deaths, g_combatTallies[player->s.number].deaths);

    // Playing: the god modes go and the player dies by his own hand.
    client->sessionState = SESSION_PLAYING;
    player->flags |= 3;
    Run("kill");
    EXPECT_EQ(0, player->flags & 3);
    EXPECT_EQ(0, player->health);
    EXPECT_EQ(0, client->ps.stats[PS_STAT_HEALTH]);
    EXPECT_EQ(PM_DEAD, client->ps.pm_type);
    EXPECT_EQ(deaths + 1, g_combatTallies[player->s.number].deaths);
}

TEST_F(ClientCommandTest, WhereAnswersTheOrigin)
{
    player->currentOrigin = {12.0f, -3.0f, 40.0f};
    EXPECT_EQ("e \"\x15(12 -3 40)\n\"", Reply("where"));
}

TEST_F(ClientCommandTest, SayColoursByTeamAndLosesWhatCouldBreakTheLine)
{
    TwoPlayers(1, 2, SESSION_PLAYING);
    if (HasFatalFailure())
        return;
    I_strncpyz(client->clientState.name, "Al\"ice", sizeof(client->clientState.name));
    Run("say \"hi \\\"there\x01\x7f\" again");
    const std::vector<std::string> self = SentTo(0);
    const std::vector<std::string> other = SentTo(1);
    ASSERT_EQ(1u, self.size());
    ASSERT_EQ(1u, other.size());
    EXPECT_EQ("h \"\x15\x15^8Alice^7: ^7hi there again\"", self[0]);
    EXPECT_EQ("h \"\x15\x15^9Alice^7: ^7hi there again\"", other[0]);

    // A dead sender is heard by the dead only, unless "g_deadChat" is set.
    client->sessionState = SESSION_DEAD;
    Run("say boo");
    EXPECT_EQ(1u, SentTo(0).size());
    EXPECT_TRUE(SentTo(1).empty());
    EXPECT_EQ("h \"\x15\x15^8(\x14GAME_DEAD\x15)Alice^7: ^7boo\"", SentTo(0)[0]);

    char cleaned[32];
    G_CleanChatText("a\"b\\c\nd\re\x1b"
                    "f",
                    cleaned, sizeof(cleaned));
    EXPECT_STREQ("abcdef", cleaned);
}

// A peer's command may carry about a thousand characters of chat, more than
// one formatted chat command holds with the line in front: the level goes
// on, and every listener gets the start of the text.
TEST_F(ClientCommandTest, ALongSayIsCutToTheChatCommandAndNeverEndsTheLevel)
{
    TwoPlayers(1, 1, SESSION_DEAD);
    if (HasFatalFailure())
        return;
    Dvar_SetBoolByName("g_deadChat", true);
    I_strncpyz(g_clients[1].clientState.name, "Bob", sizeof(g_clients[1].clientState.name));
    std::string text;
    for (int i = 0; i < 1015; ++i)
        text += (char)('a' + i % 26);
    const int raised = Run(("say " + text).c_str(), 1);
    Dvar_SetBoolByName("g_deadChat", false);
    ASSERT_EQ(-1, raised);
    const std::string head = "h \"\x15\x15^8(\x14GAME_DEAD\x15)Bob^7: ^7";
    for (int receiver = 0; receiver < 2; ++receiver)
    {
        const std::vector<std::string> sent = SentTo(receiver);
        ASSERT_EQ(1u, sent.size()) << receiver;
        ASSERT_EQ(head, sent[0].substr(0, head.size()));
        std::string kept = sent[0].substr(head.size());
        if (!kept.empty() && kept.back() == '"')
            kept.pop_back();
        EXPECT_GT(kept.size(), 400u);
        EXPECT_EQ(text.substr(0, kept.size()), kept);
    }
}

TEST_F(ClientCommandTest, SoundLengthTakesOnlyLiveEntitiesAndNeverEndsTheLevel)
{
    player->soundDuration = 100;
    EXPECT_EQ(-1, Run("sl 0 250"));
    EXPECT_EQ(250, player->soundDuration);
    EXPECT_EQ(-1, Run("sl 0 200"));   // shorter than the one kept
    EXPECT_EQ(250, player->soundDuration);
    const std::string past = "sl " + std::to_string(level.num_entities) + " 900";
    for (const char *bad : {"sl", "sl 0", "sl 0 1 2", "sl 1023 900", "sl -1 900", "sl abc 900", "sl 0 x",
                            "sl 99999999999 900", past.c_str()})
        EXPECT_EQ(-1, Run(bad)) << bad;
    EXPECT_EQ(250, player->soundDuration);
    ASSERT_EQ(0, g_entities[3].inUse);
    EXPECT_EQ(-1, Run("sl 3 900"));
    EXPECT_EQ(0, g_entities[3].soundDuration);
}

TEST_F(ClientCommandTest, FogEchoAndEntityListAreForTheHostOrACheatingServer)
{
    ASSERT_EQ("", ConnectRemote(1));
    Spawn(&g_entities[1]);
    g_entities[1].health = 100;
    char before[1536], after[1536];
    SV_GetConfigstring(9, before, sizeof(before));
    for (const char *word : {"fogswitch 0 1000 1 0.5 0.5 0.5 0", "echo hello", "printentities"})
        EXPECT_EQ("e \"GAME_CHEATSNOTENABLED\"", Reply(word, 1)) << word;
    SV_GetConfigstring(9, after, sizeof(after));
    EXPECT_STREQ(before, after);

    EXPECT_EQ("", Reply("fogswitch 0 1000 1 0.5 0.5 0.5 0", 0));
    SV_GetConfigstring(9, after, sizeof(after));
    EXPECT_STREQ("0 1000 1 0.5 0.5 0.5 0", Info_ValueForKey(after, "0"));
    EXPECT_NEAR(828.0f, g_fogSightLimit, 0.01f);
    EXPECT_NEAR(828.0f * 828.0f, g_fogSightLimitSquared, 1.0f);
    Dvar_SetBoolByName("sv_cheats", true);
    EXPECT_EQ("", Reply("echo hello", 1));
    G_FogSwitch("not numbers");
    EXPECT_GT(g_fogSightLimit, 1e38f);
}

// "ai" changes and deletes actors: a remote client is refused even on a
// cheating server; the host needs cheats.
TEST_F(ClientCommandTest, TheAiCommandIsTheHostsWithCheats)
{
    ASSERT_EQ("", ConnectRemote(1));
    Spawn(&g_entities[1]);
    g_entities[1].health = 100;
    testconsole::g_console.clear();
    Sys_SetConsoleCapture(testconsole::CaptureConsole);
    Dvar_SetBoolByName("sv_cheats", true);
    EXPECT_EQ("e \"GAME_CHEATSNOTENABLED\"", Reply("ai", 1));
    Dvar_SetBoolByName("sv_cheats", false);
    EXPECT_EQ("e \"GAME_CHEATSNOTENABLED\"", Reply("ai", 0));
    EXPECT_EQ("", testconsole::g_console) << "neither ran the command";
    Dvar_SetBoolByName("sv_cheats", true);
    EXPECT_EQ("", Reply("ai", 0));
    Sys_SetConsoleCapture(nullptr);
    EXPECT_NE(std::string::npos, testconsole::g_console.find("USAGE: ai (!)target field (value)"));
}

// A missing weapon file loads as the default weapon under the name asked
// for, so a give by name would register a weapon for every name a peer makes
// up until the full table ends the level. A peer is given only the weapons
// the level holds; the host may still bring one in by name.
TEST_F(ClientCommandTest, APeersGiveRegistersNoWeaponAndTheHostsMay)
{
    ASSERT_EQ("", ConnectRemote(1));
    GameEntity *remote = &g_entities[1];
    Spawn(remote);
    remote->health = 100;
    Dvar_SetBoolByName("sv_cheats", true);
    const int before = BG_GetNumWeapons();
    for (int i = 0; i < MAX_WEAPONS + 2; ++i)
        ASSERT_EQ(-1, Run(("give made_up_" + std::to_string(i)).c_str(), 1)) << i;
    EXPECT_EQ(before, BG_GetNumWeapons());
    EXPECT_EQ(0, BG_FindWeaponIndexForName("made_up_0"));

    EXPECT_EQ(-1, Run("give hosts_gun", 0));
    const int gun = BG_FindWeaponIndexForName("hosts_gun");
    ASSERT_NE(0, gun);
    EXPECT_EQ(before + 1, BG_GetNumWeapons());
    EXPECT_TRUE(BG_PlayerHasWeapon(gun, &client->ps));
    // Registered with the level, so its assets and the weapon lists the
    // clients read name it.
    EXPECT_TRUE(G_IsWeaponItemRegistered(gun));
    EXPECT_EQ(-1, Run("give HOSTS_GUN", 1));
    EXPECT_TRUE(BG_PlayerHasWeapon(gun, &g_clients[1].ps)) << "a loaded weapon is given to a peer";
    EXPECT_EQ(before + 1, BG_GetNumWeapons());
}

TEST_F(ClientCommandTest, AMenuResponseOfAnOldLevelIsIgnored)
{
    const int serverId = Dvar_GetInt("sv_serverid");
    EXPECT_EQ(-1, Run(va("mr %i 0 yes", serverId + 1)));
    EXPECT_EQ(-1, Run(va("mr %i 5 yes", serverId)));
    EXPECT_EQ(-1, Run("mr"));
    EXPECT_TRUE(SentTo(0).empty());
}

// Menu responses skip flood protection, and a peer may join and leave as
// often as it likes: neither its made-up menu names and responses nor its
// visits may leave anything behind in the script's strings and objects.
TEST_F(ClientCommandTest, APeersMenuResponsesAndVisitsLeaveNoScriptStringsOrObjects)
{
    ASSERT_TRUE(Scr_IsActive());
    const int objects = Scr_FreeObjectCount(SCRIPTINSTANCE_SERVER);
    const int children = Scr_FreeChildCount(SCRIPTINSTANCE_SERVER);
    const int serverId = Dvar_GetInt("sv_serverid");
    for (int visit = 0; visit < 40; ++visit)
    {
        ASSERT_EQ("", ConnectRemote(1)) << visit;
        Spawn(&g_entities[1]);
        for (int i = 0; i < 25; ++i)
            ASSERT_EQ(-1, Run(va("mr %i made_up_menu_%i made_up_response_%i", serverId, i, i), 1)) << i;
        SV_DropClient(1, "EXE_DISCONNECTED");
        SV_FreeClientSlot(1);
    }
    EXPECT_EQ(0u, Scr_FindString("made_up_menu_0", SCRIPTINSTANCE_SERVER));
    EXPECT_EQ(0u, Scr_FindString("made_up_response_24", SCRIPTINSTANCE_SERVER));
    EXPECT_EQ(objects, Scr_FreeObjectCount(SCRIPTINSTANCE_SERVER));
    EXPECT_EQ(children, Scr_FreeChildCount(SCRIPTINSTANCE_SERVER));
    EXPECT_EQ(MAX_GAME_CLIENTS, level.num_entities);
}

TEST_F(ClientCommandTest, ConcatArgsJoinsAndStopsBefore1022Characters)
{
    Cmd_TokenizeServerString("cmd a bb ccc");
    EXPECT_STREQ("a bb ccc", ConcatArgs(1));
    EXPECT_STREQ("ccc", ConcatArgs(3));
    EXPECT_STREQ("", ConcatArgs(4));
    Cmd_EndTokenizedServerString();
    const std::string word(600, 'w');
    Cmd_TokenizeServerString(("cmd " + word + " " + word).c_str());
    EXPECT_EQ(601u, strlen(ConcatArgs(1)));
    Cmd_EndTokenizedServerString();
}
}   // namespace
