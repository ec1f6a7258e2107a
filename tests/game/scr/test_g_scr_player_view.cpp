// The player's position, view, input and movement permission methods through
// level scripts.
#include <gtest/gtest.h>

#include <string>

#include "client/client.h"
#include "game/g_local.h"
#include "gameshared/pmove/bg_pmove.h"
#include "server/server.h"
#include "server/sv_scr_game_commands.h"
#include "tests/game/g_target_test_support.h"
#include "tests/support/test_sv_ring.h"

namespace
{
using gtargettest::Configstring;

// Fixture for the view and input methods. The inherited set-up supplies player, ps and Script;
// this class adds the clearing of key bindings, which are held outside the fixture and would
// otherwise carry over from one test to the next.
class PlayerViewTest : public gtargettest::TargetScriptTest
{
protected:
    void SetUp() override
    {
        TargetScriptTest::SetUp();
        Key_ClearBindingsForTest();
    }
    void TearDown() override
    {
        // Clears the bindings that ButtonPressedOfARemotePlayerReadsItsCommandNotTheHostsKeys
        // sets, before the base fixture is taken down.
        Key_ClearBindingsForTest();
        TargetScriptTest::TearDown();
    }
};

TEST_F(PlayerViewTest, EachAllowMethodOwnsOneMovementBit)
{
    // The bits mean "forbidden": a method called with 0 sets its bit, and called with 1 clears it.
    struct Case
    {
        const char *method;
        int bit;
    } cases[] = {
        {"allowjump", 0x80000},    {"allowsprint", 0x40000},  {"allowmelee", 0x8000000}, {"allowstand", 0x400000},
        {"allowcrouch", 0x800000}, {"allowprone", 0x1000000}, {"allowlean", 0x2000000},
    };
    // These flags belong to none of the methods and must survive. For allowjump the value goes
    // from 0x211 to 0x80211 and back.
    const int others = 0x1 | 0x10 | 0x200;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.method);
        ps->pm_flags = others;
        EXPECT_EQ("", Script(std::string("p ") + c.method + "(0);"));
        EXPECT_EQ(others | c.bit, ps->pm_flags);
        // The repeated call tells setting from toggling: a toggle would clear the bit here.
        EXPECT_EQ("", Script(std::string("p ") + c.method + "(0);"));
        EXPECT_EQ(others | c.bit, ps->pm_flags) << "twice forbidden is forbidden";
        EXPECT_EQ("", Script(std::string("p ") + c.method + "(1);"));
        EXPECT_EQ(others, ps->pm_flags);
    }
}

TEST_F(PlayerViewTest, ButtonMethodsReadHeldAndLatchedButtons)
{
    // The five digits of a log line follow this order: use, attack, ads, melee, frag.
    const char *queries = "log(p usebuttonpressed(), p attackbuttonpressed(), p adsbuttonpressed(), "
                          "p meleebuttonpressed(), p fragbuttonpressed());";
    // A button counts when it is either held or latched, so the rows put their bit in one field or
    // the other. Two different bits, 0x8 and 0x20, both answer for use.
    struct Case
    {
        int buttons, latched;
        const char *log;
    } cases[] = {
        {0, 0, "0 0 0 0 0\n"},
        {0x8, 0, "1 0 0 0 0\n"},
        {0, 0x20, "1 0 0 0 0\n"},
        {0x1, 0, "0 1 0 0 0\n"},
        {0, 0x800, "0 0 1 0 0\n"},
        {0x4, 0, "0 0 0 1 0\n"},
        {0, 0x4000, "0 0 0 0 1\n"},
        {0x10 | 0x2 | 0x400, 0x8000, "0 0 0 0 0\n"},   // reload, sprint, jump and smoke are none of them
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.log);
        player->client->buttons = c.buttons;
        player->client->latchedButtons = c.latched;
        EXPECT_EQ(c.log, Script(queries));
    }
}

TEST_F(PlayerViewTest, NormalizedMovementComesFromTheLatestCommand)
{
    // The command's signed bytes are divided by 127, so the full range gives -1 to 1. -64 / 127 is
    // about -0.504, which the script checks between two bounds to avoid depending on how the
    // fraction prints.
    player->client->cmd.forwardmove = -127;
    player->client->cmd.rightmove = 127;
    EXPECT_EQ("-1 1 0\n", Script("v = p getnormalizedmovement(); log(v[0], v[1], v[2]);"));
    player->client->cmd.forwardmove = 0;
    player->client->cmd.rightmove = -64;
    EXPECT_EQ("0 1\n", Script("v = p getnormalizedmovement(); log(v[0], v[1] < -0.5 && v[1] > -0.51);"));
}

TEST_F(PlayerViewTest, VelocityAnglesViewHeightGroundAndFreezing)
{
    ps->viewangles[0] = 10;
    ps->viewangles[1] = 20;
    ps->viewHeightCurrent = 40;
    EXPECT_EQ("(1, 2, 3) (10, 20, 0) 40 0\n",
              Script("p setvelocity((1, 2, 3)); log(p getvelocity(), p getplayerangles(), "
                     "p getplayerviewheight(), p isonground());"));
    EXPECT_EQ(3.0f, ps->velocity[2]);
    ps->groundEntityNum = ENTITYNUM_WORLD;
    EXPECT_EQ("1\n", Script("log(p isonground());"));
    // With no ground entity the answer would be 0; the turret flag alone makes it 1.
    ps->groundEntityNum = ENTITYNUM_NONE;
    ps->eFlags = 0x100;   // on a turret
    EXPECT_EQ("1\n", Script("log(p isonground());"));

    EXPECT_EQ("", Script("p freezecontrols(1);"));
    EXPECT_EQ(1, player->client->freezeControls);
    EXPECT_EQ("", Script("p freezecontrols(0);"));
    EXPECT_EQ(0, player->client->freezeControls);
}

TEST_F(PlayerViewTest, SetOriginRaisesThePlayerAndMarksATeleport)
{
    // The teleport bit is flipped and not set, so its value before the call has to be kept for
    // comparison.
    const int teleport = ps->eFlags & 0x2;
    EXPECT_EQ("", Script("p setorigin((10, -20, 30)); p setplayerangles((0, 90, 0));"));
    EXPECT_EQ(10.0f, ps->origin[0]);
    // The player is placed one unit above the given height, 30 + 1 = 31, and the entity's
    // currentOrigin gets the same value as the player state.
    EXPECT_EQ(31.0f, ps->origin[2]);
    EXPECT_EQ(31.0f, player->currentOrigin.z);
    EXPECT_NE(teleport, ps->eFlags & 0x2);
    EXPECT_EQ(90.0f, ps->viewangles[1]);
    EXPECT_EQ("(0, 90, 0)\n", Script("log(p getplayerangles());"));
}

TEST_F(PlayerViewTest, LookingAtComparesTheCrosshairEntity)
{
    Ent(40);
    Ent(41);
    // The field holds the entity number plus one. 41 therefore stands for entity 40, and a direct
    // comparison would wrongly pick entity 41.
    player->client->lookAtEnt.number = 41;   // entity 40
    EXPECT_EQ("1 0\nERR not an entity\n",
              Script("log(p islookingat(getent(40)), p islookingat(getent(41)));\np islookingat(5);"));
}

TEST_F(PlayerViewTest, ButtonPressedReadsTheLocalKeysOnceTheLevelRuns)
{
    // The key is named in capitals while the script asks in lower case, so named keys match
    // without regard to case. An unknown name gives 0 and no error.
    Key_SetKeyNameForTest(200, "MOUSE1");
    Key_SetDownForTest(200, true);
    Key_SetDownForTest('f', true);
    EXPECT_EQ("1 1 0 0\n", Script("log(p buttonpressed(\"mouse1\"), p buttonpressed(\"f\"), "
                                  "p buttonpressed(\"g\"), p buttonpressed(\"NOSUCHKEY\"));"));
    // The method does not look at the entity it is called on.
    EXPECT_EQ("1\n", Script("log(getent(9) buttonpressed(\"f\"));"));

    // The keys are still held here. A nonzero loadType or initializing is enough by itself to make
    // the answer 0, so the two are tried one at a time.
    level.loadType = 1;
    EXPECT_EQ("0 0\n", Script("log(p buttonpressed(\"mouse1\"), p buttonpressed(\"f\"));"));
    level.loadType = 0;
    level.initializing = 1;
    EXPECT_EQ("0\n", Script("log(p buttonpressed(\"f\"));"));
    level.initializing = 0;

    // The first closing brace in the body ends the function that the harness wraps around it, and
    // c() leaves its own brace off for the harness to supply. The bad arguments are an empty name,
    // none at all and an integer.
    EXPECT_EQ("ERR usage: buttonPressed(<button name>)\n"
              "ERR usage: buttonPressed(<button name>)\n"
              "ERR usage: buttonPressed(<button name>)\n",
              Script("thread a(); thread b(); thread c();\n}\n"
                     "a() { p = getent(0); p buttonpressed(\"\"); }\n"
                     "b() { p = getent(0); p buttonpressed(); }\n"
                     "c() { p = getent(0); p buttonpressed(5); "));
}

TEST_F(PlayerViewTest, ButtonPressedOfARemotePlayerReadsItsCommandNotTheHostsKeys)
{
    // Client 0 is the host, whose keys are read directly. For any other client the key is turned
    // into a button through the host's binding, and that button is looked up in the client's last
    // command.
    GameEntity &remote = Player(1, "Bob");
    remote.s.number = 1;
    Key_SetBindingForTest('k', "+attack");
    Key_SetBindingForTest('m', "+melee_breath");
    Key_SetBindingForTest('j', "+GOSTAND");
    Key_SetBindingForTest('s', "say hello");
    Key_SetBindingForTest('t', "+frag; +smoke");
    // 'u' is held but has no binding, and 's' is bound to a command that is no button. Both must
    // stay 0 for the remote player, even with all the button bits of the last row set.
    for (char key : {'k', 'm', 'j', 's', 't', 'u'})
        Key_SetDownForTest(key, true);   // the host holds them all
    const char *query = "r = getent(1); log(r buttonpressed(\"k\"), r buttonpressed(\"m\"), r buttonpressed(\"j\"), "
                        "r buttonpressed(\"s\"), r buttonpressed(\"t\"), r buttonpressed(\"u\"));";
    struct Case
    {
        int buttons;
        const char *log;
    } cases[] = {
        {0, "0 0 0 0 0 0\n"},          {0x1, "1 0 0 0 0 0\n"},
        {0x4, "0 1 0 0 0 0\n"},        {0x2000, "0 1 0 0 0 0\n"},   // the breath half of melee_breath
        {0x400, "0 0 1 0 0 0\n"},      {0x4000, "0 0 0 0 1 0\n"},
        {0x7fffffff, "1 1 1 0 1 0\n"},   // a command or an unbound key stands for no button
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.buttons);
        remote.client->cmd.buttons = c.buttons;
        EXPECT_EQ(c.log, Script(query));
    }
    // The host's own keys still answer for the host.
    EXPECT_EQ("1\n", Script("log(p buttonpressed(\"s\"));"));
}

TEST_F(PlayerViewTest, HidingTheViewModelDuringAReloadStopsItsSound)
{
    struct Case
    {
        int weaponstate;
        bool stopsSound;
    } cases[] = {{6, false}, {7, true}, {9, true}, {11, true}, {12, false}};
    // States 7, 9 and 11 raise the stop event; 6 and 12, just outside them, do not.
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.weaponstate);
        // Capture starts afresh in every round, so the count of one below covers this round's
        // command alone.
        testsvring::Listen();
        memset(ps->events, 0, sizeof(ps->events));
        // The sequence picks the event slot by its low two bits: 255 & 3 is 3. It is kept to eight
        // bits, so the next value is 0 and not 256.
        ps->eventSequence = 255;
        ps->weaponstate = c.weaponstate;
        // Two flags are set in each field to show that hiding clears 0x2 here and 0x200 in
        // pm_flags, while 0x80 and 0x1 stay.
        ps->weapFlags = 0x2 | 0x80;
        ps->pm_flags = 0x200 | 0x1;
        ps->weaponTime = 300;
        ps->weaponDelay = 50;
        // 0x205 is animation 5 with the restart bit 0x200 set. Hiding selects animation 0 and
        // flips that bit, which gives 0; further down, 0x3 starts with the bit clear and ends as
        // 0x200.
        ps->weapAnim = 0x205;
        ps->pm_type = PM_NORMAL;
        EXPECT_EQ("", Script("p hideviewmodel();"));
        if (c.stopsSound)
        {
            EXPECT_EQ(EV_STOP_WEAPON_SOUND, ps->events[3]);
            EXPECT_EQ((unsigned)c.weaponstate, ps->eventParms[3]);
            EXPECT_EQ(0, ps->eventSequence);
        }
        else
        {
            EXPECT_EQ(0, ps->events[3]);
            EXPECT_EQ(255, ps->eventSequence);
        }
        EXPECT_EQ(0, ps->weaponstate);
        EXPECT_EQ(0x80, ps->weapFlags);
        EXPECT_EQ(0x1, ps->pm_flags);
        EXPECT_EQ(0, ps->weaponTime);
        EXPECT_EQ(0, ps->weaponDelay);
        EXPECT_EQ(0, ps->weapAnim) << "animation 0 with the restart bit flipped";
        ASSERT_EQ(1, testsvring::Count());
        EXPECT_EQ(0, testsvring::Get(0)->clientNum);
        EXPECT_STREQ("}", testsvring::Get(0)->text);
    }
    // A dead player's animation stays; showing sends the other command.
    ps->pm_type = PM_DEAD;
    ps->weapAnim = 0x5;
    testsvring::Listen();
    EXPECT_EQ("", Script("p hideviewmodel(); p showviewmodel();"));
    EXPECT_EQ(0x5, ps->weapAnim);
    ASSERT_EQ(2, testsvring::Count());
    EXPECT_STREQ("{", testsvring::Get(1)->text);
    ps->pm_type = PM_NORMAL;
    ps->weapAnim = 0x3;
    EXPECT_EQ("", Script("p hideviewmodel();"));
    EXPECT_EQ(0x200, ps->weapAnim);
}

TEST_F(PlayerViewTest, LocationSelectionStoresTheSelectorAndTheRadiusIn63rds)
{
    // The selector number is the position in this block of config strings, so slot 1419 gives 1
    // and slot 1420 gives 2. They must be set before the script looks the names up.
    beforeRun = []
    {
        SV_SetConfigstring(1419, "map_artillery");
        SV_SetConfigstring(1420, "map_mortar");
    };
    // The low two bits hold the selector and the bits above them the radius in 63rds of the map
    // height. 0.15 * 63 is 9.45, stored as 9; 100 / 1000 * 63 is 6.3, stored as 6; and a radius of
    // 10 gives 0.63, stored as 1.
    struct Case
    {
        float mapHeight;
        const char *args;
        int info;
    } cases[] = {
        {0, "\"map_artillery\"", 1 + (9 << 2)},          // 0.15 of the map
        {0, "\"MAP_MORTAR\", 100", 2 + (6 << 2)},        // without a map, thousandths of the radius
        {1000, "\"map_mortar\", 500", 2 + (32 << 2)},    // 31.5 rounds up
        {1000, "\"map_mortar\", 5000", 2 + (63 << 2)},   // larger than the compass map
        {1000, "\"\", 10", 0 + (1 << 2)},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.args);
        // The other axis is given 800 to show which one is the divisor: 500 / 800 would give 39,
        // not the expected 32.
        level.compassMapAxes[0][0] = 800;
        level.compassMapAxes[1][1] = c.mapHeight;
        ps->locationSelectionInfo = 0;
        EXPECT_EQ("", Script(std::string("p beginlocationselection(") + c.args + ");"));
        EXPECT_EQ(c.info, ps->locationSelectionInfo);
    }
    EXPECT_EQ("", Script("p endlocationselection();"));
    EXPECT_EQ(0, ps->locationSelectionInfo);

    // 77 is a mark: a refused call must leave the earlier selection alone.
    ps->locationSelectionInfo = 77;
    EXPECT_EQ("ERR Location selector 'map_airstrike' was not precached\n"
              "ERR Radius of location selector must be greater than zero\n"
              "ERR Radius of location selector must be greater than zero\n",
              Script("thread a(); thread b(); thread c();\n}\n"
                     "a() { getent(0) beginlocationselection(\"map_airstrike\"); }\n"
                     "b() { getent(0) beginlocationselection(\"map_mortar\", 0); }\n"
                     "c() { getent(0) beginlocationselection(\"map_mortar\", -3); "));
    EXPECT_EQ(77, ps->locationSelectionInfo);
}

TEST_F(PlayerViewTest, UsageErrors)
{
    // The notifyoncommand call is refused although its arguments are complete.
    EXPECT_EQ("ERR usage: setviewmodel(<model name>)\n"
              "ERR usage: setviewmodel(<model name>)\n"
              "ERR USAGE:  notifyOnCommand() is not a valid command for coop\n"
              "ERR entity 9 is not a player\n",
              Script("thread a(); thread b(); thread c(); thread d();\n}\n"
                     "a() { getent(0) setviewmodel(\"\"); }\n"
                     "b() { getent(0) setviewmodel(); }\n"
                     "c() { getent(0) notifyoncommand(\"x\", \"+attack\"); }\n"
                     "d() { getent(9) allowjump(0); "));
}

TEST_F(PlayerViewTest, ACameraTweenIsAnEventForThisPlayerOnly)
{
    GameEntity &two = Player(2, "Cy");
    // The fractions show that the event's position is snapped to whole units: 10.5 becomes 10.
    two.currentOrigin = {10.5f, -20.5f, 30};
    EXPECT_EQ("", Script("getent(2) startcameratween(0.2509);"));
    GameEntity *tween = nullptr;
    for (GameEntity &ent : g_entities)
    {
        // An event entity carries its event number in its type, added to ET_EVENTS.
        if (ent.inUse && ent.s.eType == ET_EVENTS + EV_START_CAMERA_TWEEN)
            tween = &ent;
    }
    ASSERT_NE(nullptr, tween);
    // The time is stored in whole milliseconds and cut off, not rounded: 0.2509 seconds is 250.9
    // and becomes 250.
    EXPECT_EQ(250, tween->s.eventParm);
    EXPECT_EQ(10.0f, tween->currentOrigin.x);
    // A set bit hides the entity from that client. Client 2 is bit 1 << 2, or 0x4, the one bit
    // left clear; the second word hides it from clients 32 and up.
    EXPECT_EQ(~0x4u, tween->clientMask[0]);
    EXPECT_EQ(0xffffffffu, tween->clientMask[1]);
}
}   // namespace
