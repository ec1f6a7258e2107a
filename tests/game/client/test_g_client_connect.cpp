// Client connection: the first and the restart connect, the sentient, the
// code callbacks, the entry into the game, user info and names, admission
// of remote peers, and the disconnect.
#include "tests/game/client/g_client_fixture.h"

#include "ai/ai_path_local.h"
#include "gameshared/bg_clientinfo.h"

using namespace gclienttest;

namespace
{
// Takes client 0 through connect, begin, restart and disconnect, and checks the client record, the
// player entity with its sentient and the shared client info along the way. The level's scripts
// leave their trace in the "ran" dvar, so a test empties it before an action whose callback it
// wants to see or rule out. The fixture hands over a client that is already connected and begun; a
// test of a fresh connect therefore calls ClientDisconnect(0) first. ClientConnect gives null on
// success, while a hard failure is a drop error caught by testerrors::RaiseOf. The name filter is
// tested without the fixture.
std::string Ran()
{
    return Dvar_GetString("ran");
}

// Removes one leading marker character if there is one, so a message compares equal with or
// without it. Empty text is sorted out before text[0] is read.
std::string StripMarker(const std::string &text)
{
    return !text.empty() && text[0] == ERR_LITERAL_MARKER[0] ? text.substr(1) : text;
}

TEST_F(ClientTest, FirstConnectSetsUpTheRecordAndRunsTheConnectCallback)
{
    // Nothing is called here: these are the results of the connect and begin in the fixture's
    // set-up.
    EXPECT_EQ("CodeCallback_PlayerConnect", Ran());
    EXPECT_EQ(SESSION_SPECTATOR, client->sessionState);
    EXPECT_EQ(-1, client->spectatorClient);
    EXPECT_EQ(-1, client->followClient);
    EXPECT_EQ(-1, client->ps.corpseIndex);
    EXPECT_EQ(0, client->ps.clientNum);
    EXPECT_EQ(0, client->clientState.clientIndex);
    EXPECT_EQ(SENTIENT_TEAM_NEUTRAL, client->clientState.team);
    EXPECT_FLOAT_EQ(1.0f, client->moveSpeedScale);
    EXPECT_EQ(PM_SPECTATOR, client->ps.pm_type);   // ClientBegin
    EXPECT_EQ(1, client->isLocal);

    ASSERT_NE(nullptr, player->sentient);
    EXPECT_EQ(player, player->sentient->ent);
    EXPECT_EQ(SENTIENT_TEAM_NEUTRAL, player->sentient->team);
    EXPECT_FLOAT_EQ(8192.0f, player->sentient->maxvisibledist);
    EXPECT_FLOAT_EQ(1.0f, player->sentient->attackeraccuracy);
    EXPECT_EQ(1, player->inUse);
    EXPECT_EQ(client, player->client);
    EXPECT_EQ(0, player->handler);

    const ClientInfo *ci = BG_GetServerClientInfo(0);
    EXPECT_EQ(1, ci->infoValid);
    EXPECT_EQ(0, ci->clientNum);
    EXPECT_EQ(SENTIENT_TEAM_NEUTRAL, ci->team);
}

// A level restart connects the client again: the record, the sentient and
// the script state stay and the connect callback does not run again.
TEST_F(ClientTest, SecondConnectKeepsTheRecordAndSkipsTheCallback)
{
    Sentient *const sentient = player->sentient;
    // Values that a fresh connect would not leave (it sets the score to 0), so a record that was
    // cleared shows up below.
    client->score = 7;
    client->kills = 3;
    client->sessionState = SESSION_PLAYING;
    client->followClient = 2;
    // The set-up's connect left the callback's name here; without emptying it a skipped callback
    // would look like one that ran.
    fstest::SetDvar("ran", "");

    ASSERT_EQ(nullptr, ClientConnect(0, 0));

    EXPECT_EQ("", Ran());
    EXPECT_EQ(sentient, player->sentient);
    EXPECT_EQ(7, client->score);
    EXPECT_EQ(3, client->kills);
    EXPECT_EQ(SESSION_PLAYING, client->sessionState);
    EXPECT_EQ(CLIENT_CONNECTED, client->connected);
    EXPECT_EQ(-1, client->followClient);   // reset on every connect
}

TEST_F(ClientTest, FullSentientPoolIsADropError)
{
    // Gives the player's own sentient back, so the loop below can count the whole pool, and makes
    // the next connect a first one that has to allocate.
    ClientDisconnect(0);
    ASSERT_EQ(nullptr, player->sentient);
    int taken = 0;
    // A null result means that the pool is used up and ends the loop.
    while (Sentient_Alloc())
        ++taken;
    EXPECT_EQ(SENTIENT_POOL_SIZE, taken);

    const testerrors::Raised raised = testerrors::RaiseOf([] { ClientConnect(0, 0); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(ERR_LITERAL_MARKER "No sentient for player.\n", raised.message);
}

TEST_F(ClientTest, ClientNumbersOutsideTheSlotsAreDropErrors)
{
    // One number just below the slots, two upper limits, which are themselves already outside, and
    // one far beyond.
    for (int clientNum : {-1, (int)MAX_GAME_CLIENTS, SV_GetMaxClients(), 1000})
    {
        // Each of the three functions takes the number from its caller and must end in the same
        // error, for 1000 "SV_GetUserinfo: bad index 1000".
        for (int entry = 0; entry < 3; ++entry)
        {
            const testerrors::Raised raised = testerrors::RaiseOf(
                [&]
                {
                    if (entry == 0)
                        ClientUserinfoChanged(clientNum);
                    else if (entry == 1)
                        ClientConnect(clientNum, 0);
                    else
                        ClientBegin(clientNum);
                });
            EXPECT_EQ(ERR_DROP, raised.code) << clientNum << " entry " << entry;
            EXPECT_EQ("SV_GetUserinfo: bad index " + std::to_string(clientNum) + "\n", StripMarker(raised.message))
                << entry;
        }
    }
}

// The exit handler takes and returns nothing, so this count is its only trace.
int g_pathRunExits;
void CountPathRunExit()
{
    ++g_pathRunExits;
}

TEST_F(ClientTest, PathConnectingRunBuildsPathsAndRunsNoCallback)
{
    // A repeated connect skips the callback anyway, so only a first connect makes the empty "ran"
    // below mean something.
    ClientDisconnect(0);
    fstest::SetDvar("g_connectpaths", "2");
    fstest::SetDvar("ran", "");
    // The run builds and writes the graph and then ends the process.
    g_pathRunExits = 0;
    // Must be in place before the connect: it takes the place of ending the process, which would
    // end the test program too.
    Path_SetExitHandler(CountPathRunExit);
    ASSERT_EQ(nullptr, ClientConnect(0, 0));
    Path_SetExitHandler(nullptr);
    EXPECT_EQ(1, g_pathRunExits);
    EXPECT_EQ("", Ran());
    fstest::SetDvar("g_connectpaths", "0");
}

// Scripts of a level whose connect callback waits for the player's notifies.
class ClientScriptTest : public ClientTest
{
protected:
    // The script file has to exist before the level starts and loads it. Its connect callback
    // writes "connected", starts a watcher and then waits for "begin". The watcher is a thread of
    // the level that gets the player as a parameter, and it is still there to take the response
    // sent during the disconnect.
    void BeforeInit() override
    {
        ClientTest::BeforeInit();
        levelFiles.Write({{"maps/_callbacksetup.gsc",
                           gloadtest::CallbackSetup("CodeCallback_PlayerConnect") +
                               "CodeCallback_PlayerConnect()\n{\n\tsetdvar(\"ran\", \"connected\");\n\tlevel thread "
                               "watchmenu(self);\n"
                               "\tself waittill(\"begin\");\n\tsetdvar(\"ran\", \"begun\");\n}\n"
                               "watchmenu(player)\n{\n\tplayer waittill(\"menuresponse\", menu, response);\n"
                               "\tsetdvar(\"menu\", menu + \" \" + response);\n}\n"}});
        Dvar_RegisterString("menu", "", DVAR_EXTERNAL, "What the menu watcher saw");
        fstest::SetDvar("menu", "");
    }
};

TEST_F(ClientScriptTest, BeginNotifiesThePlayer)
{
    // The callback ran as far as its waittill. The begin has notified the player, but the thread
    // goes on only once the waiting threads are run.
    EXPECT_EQ("connected", Ran());
    Scr_RunWaitingThreads(SCRIPTINSTANCE_SERVER);   // the frame's recorder does not
    EXPECT_EQ("begun", Ran());
}

TEST_F(ClientScriptTest, DisconnectSendsTheMenuResponseThenRunsTheCallbackAndFreesThePlayer)
{
    Scr_RunWaitingThreads(SCRIPTINSTANCE_SERVER);   // the begin of the set-up
    fstest::SetDvar("ran", "");
    // The player's own hud element goes; another client's and the shared one stay.
    GameHudElem *own = HudElem_Alloc(0);
    GameHudElem *other = HudElem_Alloc(1);
    GameHudElem *shared = HudElem_Alloc(HUDELEM_OWNER_ALL);
    ClientDisconnect(0);
    EXPECT_EQ("CodeCallback_PlayerDisconnect", Ran());
    EXPECT_EQ(HE_TYPE_FREE, own->elem.type);
    EXPECT_EQ(HE_TYPE_TEXT, other->elem.type);
    EXPECT_EQ(HE_TYPE_TEXT, shared->elem.type);
    // Clears away the two elements that the disconnect rightly left.
    memset(g_hudelems, 0, sizeof(g_hudelems));
    // Lets the notified watcher run; it joins menu -1 and response "disconnect" with a space.
    Scr_RunWaitingThreads(SCRIPTINSTANCE_SERVER);
    EXPECT_EQ("-1 disconnect", std::string(Dvar_GetString("menu")));
    // Checked again because a connect thread still waiting on the player could have written
    // "begun" by now.
    EXPECT_EQ("CodeCallback_PlayerDisconnect", Ran());
    EXPECT_EQ(0, player->inUse);
    EXPECT_EQ(nullptr, player->sentient);
    // The entity is out of use but keeps its link to the client record, which is reused by the
    // next connect.
    EXPECT_EQ(client, player->client);
    EXPECT_EQ(CLIENT_FREE, client->connected);
    EXPECT_EQ(0, client->clientState.name[0]);
    EXPECT_EQ(0, client->clientState.team);
}

TEST_F(ClientTest, DisconnectedPlayerConnectsAfreshWithTheCallback)
{
    // Unlike in the restart case, where 7 survives, the disconnect in between makes this score go.
    client->score = 9;
    ClientDisconnect(0);
    fstest::SetDvar("ran", "");
    ASSERT_EQ(nullptr, ClientConnect(0, 0));
    EXPECT_EQ("CodeCallback_PlayerConnect", Ran());
    EXPECT_EQ(0, client->score);
    EXPECT_NE(nullptr, player->sentient);
}

struct NameCase
{
    const char *in;
    const char *out;
};

TEST(ClientCleanNameTest, FiltersNames)
{
    // Colour codes do not count towards the length: the last case loses its "^1" and still yields
    // 31 characters.
    const NameCase cases[] = {
        {"Player", "Player"},
        {"   Player", "Player"},          // leading spaces
        {"^1Red^7White", "RedWhite"},     // colour codes
        {"A     B", "A   B"},             // five spaces keep three
        {"A   B", "A   B"},               // three stay
        {"Trail  ", "Trail  "},           // trailing spaces stay
        {"", "UnnamedPlayer"},            // empty
        {"    ", "UnnamedPlayer"},        // only spaces
        {"^1 ^2  ^3", "UnnamedPlayer"},   // only spaces and colour codes
        {"^^1", "1"},                     // the "^" after a "^" is its code
        {"Name^", "Name"},                // a "^" at the end ends the name
        {"^", "UnnamedPlayer"},
        {"0123456789012345678901234567890123456789", "0123456789012345678901234567890"},   // 31
        {"^10123456789012345678901234567890123", "0123456789012345678901234567890"},
    };
    for (const NameCase &c : cases)
    {
        char out[CLIENT_NAME_SIZE];
        // The filling makes a missing terminator visible, as stray x characters would follow the
        // name.
        memset(out, 'x', sizeof(out));
        ClientCleanName(c.in, out, sizeof(out));
        EXPECT_STREQ(c.out, out) << '"' << c.in << '"';
    }
    // Six bytes hold five characters and the terminator; the substitute name is cut in the same
    // way.
    char small[6];
    ClientCleanName("LongerName", small, sizeof(small));
    EXPECT_STREQ("Longe", small);
    ClientCleanName("", small, sizeof(small));
    EXPECT_STREQ("Unnam", small);
}

}   // namespace
