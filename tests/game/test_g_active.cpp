// The client think: command times, button edges and their notifies, the
// inactivity drop, location selection, drowning and the lean hit box.
#include "tests/game/g_client_think_fixture.h"

using namespace gthinktest;

namespace
{
using ActiveTest = ClientThinkTest;

TEST_F(ActiveTest, CommandTimesAreHeldNearTheLevelTime)
{
    struct Case
    {
        int stampOffset;     // of the command against the level time
        int expectedOffset;  // of the command time it runs to
    };
    const Case cases[] = {{5000, 200}, {-5000, -1000}, {120, 120}};
    for (const Case &c : cases)
    {
        player->client->ps.commandTime = level.time - 2000;
        UserCmd cmd = {};
        cmd.serverTime = level.time + c.stampOffset;
        RunCmd(cmd);
        EXPECT_EQ(player->client->cmd.serverTime, level.time + c.expectedOffset) << c.stampOffset;
        EXPECT_EQ(player->client->ps.commandTime, level.time + c.expectedOffset) << c.stampOffset;
    }
}

TEST_F(ActiveTest, AnOldCommandIsIgnoredUnlessTheSpectatorFollowsSomeone)
{
    GameClient *client = player->client;
    client->ps.commandTime = level.time;
    Run(BUTTON_ATTACK, -10);
    EXPECT_EQ(client->buttons, 0);
    EXPECT_EQ(client->ps.commandTime, level.time);

    // Following client 1: the player state shows the other player.
    client->sessionState = SESSION_SPECTATOR;
    client->ps.clientNum = 1;
    client->ps.otherFlags = 0x2;
    Run(BUTTON_ATTACK, -10);
    EXPECT_EQ(client->buttons, BUTTON_ATTACK);
    EXPECT_EQ(client->latchedButtons, BUTTON_ATTACK);
}

TEST_F(ActiveTest, HeldUseCountsAsNewUntilTheUseCodeConsumesIt)
{
    GameClient *client = player->client;
    Run(0x8);
    EXPECT_EQ(client->buttonsPressed & 0x8, 0x8);
    Run(0x8);
    EXPECT_EQ(client->buttonsPressed & 0x8, 0x8) << "not consumed: pressed again";
    client->useButtonConsumed = 1;
    Run(0x8);
    EXPECT_EQ(client->buttonsPressed & 0x8, 0);
    EXPECT_EQ(client->useButtonConsumed, 1);
    Run(0);
    EXPECT_EQ(client->useButtonConsumed, 0) << "a release ends the consumed press";
    Run(0x8);
    EXPECT_EQ(client->buttonsPressed & 0x8, 0x8);
}

TEST_F(ActiveTest, PressesSendTheirNotifiesUseReloadOnlyWhenNothingWasHeld)
{
    Run(BUTTON_ATTACK | BUTTON_MELEE | 0x20);
    EXPECT_EQ(Notified("notify 0 action_notify_attack"), 1);
    EXPECT_EQ(Notified("notify 0 action_notify_melee"), 1);
    EXPECT_EQ(Notified("notify 0 action_notify_use_reload"), 1);
    g_scriptLog.clear();
    // Still held: the unconsumed reload counts as pressed, but was held before.
    Run(BUTTON_ATTACK | 0x20);
    EXPECT_EQ(player->client->buttonsPressed & 0x20, 0x20);
    EXPECT_EQ(Notified("notify 0 action_notify_attack"), 0);
    EXPECT_EQ(Notified("notify 0 action_notify_use_reload"), 0);
    Run(0x8 | 0x20);
    EXPECT_EQ(Notified("notify 0 action_notify_use_reload"), 0) << "reload was held before";
    Run(0);
    Run(0x8);
    EXPECT_EQ(Notified("notify 0 action_notify_use_reload"), 1);
}
}   // namespace
