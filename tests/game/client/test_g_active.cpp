// The client think: command times, button edges and their notifies, the
// inactivity drop, location selection, drowning and the lean hit box.
#include "tests/game/client/g_client_think_fixture.h"
#include "tests/support/test_sv_ring.h"

#include <climits>

using namespace gthinktest;

namespace
{
using ActiveTest = ClientThinkTest;

// The think pulls a command's stamp into a window around the level time, from 1000 ms behind to
// 200 ms ahead, before the move runs. RunCmd passes the address of client->cmd, so the held stamp
// can be read back there as well as in the player state.
TEST_F(ActiveTest, CommandTimesAreHeldNearTheLevelTime)
{
    struct Case
    {
        int stampOffset;      // of the command against the level time
        int expectedOffset;   // of the command time it runs to
    };
    // With level.time at 10000, a stamp of 15000 is held to 10200, one of 5000 is raised to 9000,
    // and 10120 lies inside the window and stays.
    const Case cases[] = {{5000, 200}, {-5000, -1000}, {120, 120}};
    for (const Case &c : cases)
    {
        // Put back on each pass: the first case leaves the command time 200 ms ahead, and the
        // second, raised to 1000 ms behind, would then count as old and not run.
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
    // The stamp is 9990 against a command time of 10000. Begin zeroed the buttons, so reading 0
    // afterwards shows that the command stopped before its buttons were taken over.
    Run(BUTTON_ATTACK, -10);
    EXPECT_EQ(client->buttons, 0);
    EXPECT_EQ(client->ps.commandTime, level.time);

    // Following client 1: the player state shows the other player.
    client->sessionState = SESSION_SPECTATOR;
    client->ps.clientNum = 1;
    client->ps.otherFlags = 0x2;
    // The same stale stamp now gets through, and the press reaches both the current buttons and
    // the latched ones.
    Run(BUTTON_ATTACK, -10);
    EXPECT_EQ(client->buttons, BUTTON_ATTACK);
    EXPECT_EQ(client->latchedButtons, BUTTON_ATTACK);
}

// For 0x8 the press is not a plain edge: while useButtonConsumed is 0, every command that holds
// the button reports it in buttonsPressed again.
TEST_F(ActiveTest, HeldUseCountsAsNewUntilTheUseCodeConsumesIt)
{
    GameClient *client = player->client;
    Run(0x8);
    EXPECT_EQ(client->buttonsPressed & 0x8, 0x8);
    Run(0x8);
    EXPECT_EQ(client->buttonsPressed & 0x8, 0x8) << "not consumed: pressed again";
    // The test stands in for the use code here. The flag has to last as long as the button is
    // held, or the next command would report a new press.
    client->useButtonConsumed = 1;
    Run(0x8);
    EXPECT_EQ(client->buttonsPressed & 0x8, 0);
    EXPECT_EQ(client->useButtonConsumed, 1);
    Run(0);
    EXPECT_EQ(client->useButtonConsumed, 0) << "a release ends the consumed press";
    Run(0x8);
    EXPECT_EQ(client->buttonsPressed & 0x8, 0x8);
}

// Attack and melee notify on their own press. Use (0x8) and reload (0x20) share one notify, which
// needs both of them to have been up in the command before, because buttonsPressed alone repeats
// while a press is unconsumed.
TEST_F(ActiveTest, PressesSendTheirNotifiesUseReloadOnlyWhenNothingWasHeld)
{
    Run(BUTTON_ATTACK | BUTTON_MELEE | 0x20);
    EXPECT_EQ(Notified("notify 0 action_notify_attack"), 1);
    EXPECT_EQ(Notified("notify 0 action_notify_melee"), 1);
    EXPECT_EQ(Notified("notify 0 action_notify_use_reload"), 1);
    // Notified counts over the whole log, so it is emptied here and the counts below start from 0.
    g_scriptLog.clear();
    // Still held: the unconsumed reload counts as pressed, but was held before.
    Run(BUTTON_ATTACK | 0x20);
    EXPECT_EQ(player->client->buttonsPressed & 0x20, 0x20);
    EXPECT_EQ(Notified("notify 0 action_notify_attack"), 0);
    EXPECT_EQ(Notified("notify 0 action_notify_use_reload"), 0);
    // 0x8 is a new press in this command, but 0x20 was down in the last one, and that is enough to
    // hold the shared notify back.
    Run(0x8 | 0x20);
    EXPECT_EQ(Notified("notify 0 action_notify_use_reload"), 0) << "reload was held before";
    Run(0);
    Run(0x8);
    EXPECT_EQ(Notified("notify 0 action_notify_use_reload"), 1);
}
}   // namespace

namespace
{
// G_CheckClientInactivity returns 1 to keep the client and 0 to drop him. Begin marks slot 0 as
// local, so clients 0 and 1 go through the same silence with different results.
TEST_F(ActiveTest, AQuietRemoteClientIsWarnedThenDroppedButTheLocalOneNever)
{
    Dvar_SetInt(gdvar.g_inactivity, 30, DVAR_SOURCE_INTERNAL);
    GameClient *remote = Begin(1)->client;
    GameClient *local = player->client;
    const int start = level.time;
    // A move forward sets the deadline.
    remote->cmd.forwardmove = 127;
    local->cmd.forwardmove = 127;
    EXPECT_EQ(G_CheckClientInactivity(remote), 1);
    EXPECT_EQ(G_CheckClientInactivity(local), 1);
    EXPECT_EQ(remote->inactivityTime, start + 30000);
    // The check reads the command left in client->cmd, so a move left standing there would renew
    // the deadline on each call.
    remote->cmd.forwardmove = 0;
    local->cmd.forwardmove = 0;

    // The deadline is start + 30000. At 20000 exactly 10 s are left and nothing is sent; at 20050
    // there are 9950 ms left and the warning goes out.
    level.time = start + 20000;
    EXPECT_EQ(G_CheckClientInactivity(remote), 1);
    EXPECT_EQ(testsvring::Count(), 0);
    level.time = start + 20050;
    EXPECT_EQ(G_CheckClientInactivity(remote), 1);
    ASSERT_EQ(testsvring::Count(), 1);
    EXPECT_EQ(testsvring::Get(0)->clientNum, 1);
    EXPECT_STREQ(testsvring::Get(0)->text, "c \"GAME_INACTIVEDROPWARNING\"");
    level.time = start + 25000;
    EXPECT_EQ(G_CheckClientInactivity(remote), 1);
    EXPECT_EQ(testsvring::Count(), 1) << "warned once";
    level.time = start + 30050;
    EXPECT_EQ(G_CheckClientInactivity(remote), 0);

    // The same moments that warned and dropped the remote client, and one far beyond them. The
    // message count stays at the remote client's single warning.
    for (int t : {20050, 30050, 90000})
    {
        level.time = start + t;
        EXPECT_EQ(G_CheckClientInactivity(local), 1) << t;
    }
    EXPECT_EQ(testsvring::Count(), 1);
    EXPECT_EQ(local->inactivityWarning, 0);
}

TEST_F(ActiveTest, AttackOrJumpKeepsAClientActiveAndZeroSwitchesTheCheckOff)
{
    GameClient *remote = Begin(1)->client;
    // With the check off the deadline still moves, to 60 s ahead, so a client is not found overdue
    // the moment the dvar is switched on.
    Dvar_SetInt(gdvar.g_inactivity, 0, DVAR_SOURCE_INTERNAL);
    EXPECT_EQ(G_CheckClientInactivity(remote), 1);
    EXPECT_EQ(remote->inactivityTime, level.time + 60000);

    Dvar_SetInt(gdvar.g_inactivity, 30, DVAR_SOURCE_INTERNAL);
    // The deadline is already past, so a result of 1 can come from nothing but the button renewing
    // it.
    remote->inactivityTime = level.time - 1;
    for (int buttons : {BUTTON_ATTACK, BUTTON_JUMP})
    {
        remote->cmd.buttons = buttons;
        EXPECT_EQ(G_CheckClientInactivity(remote), 1) << buttons;
        EXPECT_EQ(remote->inactivityTime, level.time + 30000);
    }
    remote->cmd.buttons = BUTTON_MELEE;   // not a sign of life
    // The jump set the deadline 30000 ms ahead; this is 1 ms beyond it, and melee has not moved
    // it.
    level.time += 30001;
    EXPECT_EQ(G_CheckClientInactivity(remote), 0);
}

// "g_inactivity" goes up to INT_MAX seconds: a move's deadline saturates, as
// the spawn's does, instead of wrapping round to a time already past, which
// dropped a player as soon as he stood still.
TEST_F(ActiveTest, AMovesDeadlineSaturatesForAnInactivityPastTheIntRange)
{
    GameClient *remote = Begin(1)->client;
    // 2147484 is the smallest number of seconds whose milliseconds, 2147484000, exceed INT_MAX
    // (2147483647) even before the level time is added.
    for (int seconds : {2147484, 3000000, INT_MAX})
    {
        SCOPED_TRACE(seconds);
        Dvar_SetInt(gdvar.g_inactivity, seconds, DVAR_SOURCE_INTERNAL);
        remote->cmd.forwardmove = 127;
        EXPECT_EQ(G_CheckClientInactivity(remote), 1);
        EXPECT_EQ(remote->inactivityTime, INT_MAX);
        remote->cmd.forwardmove = 0;
        level.time += 50;
        EXPECT_EQ(G_CheckClientInactivity(remote), 1) << "a player standing still for a frame stays";
        EXPECT_EQ(remote->inactivityWarning, 0);
    }
    Dvar_SetInt(gdvar.g_inactivity, 0, DVAR_SOURCE_INTERNAL);
}

// While locationSelectionInfo is set, 0x10000 confirms and 0x20000 cancels, and the buttons are
// masked before the pressed and latched sets are worked out, so choosing a point cannot also fire
// or use.
TEST_F(ActiveTest, ALocationSelectionKeepsOnlyTheStanceButtons)
{
    GameClient *client = player->client;
    client->ps.locationSelectionInfo = 1;
    // The point is the upper left corner plus u times the first axis plus v times the second. A
    // select value maps to (value + 128) / 255, so 127 gives 1 and -128 gives 0: x = -1000 + 510 =
    // -490 and y = 2000.
    level.compassMapUpperLeft[0] = -1000;
    level.compassMapUpperLeft[1] = 2000;
    level.compassMapAxes[0][0] = 510;
    level.compassMapAxes[0][1] = 0;
    level.compassMapAxes[1][0] = 0;
    level.compassMapAxes[1][1] = -1020;

    UserCmd cmd = {};
    cmd.serverTime = client->ps.commandTime + 50;
    cmd.buttons = 0x10000 | BUTTON_ATTACK | BUTTON_PRONE | BUTTON_CROUCH | 0x1000 | 0x8;
    cmd.selectValues[0] = 127;    // u = 1
    cmd.selectValues[1] = -128;   // v = 0
    RunCmd(cmd);
    ASSERT_EQ(g_pointNotifies.size(), 1u);
    EXPECT_EQ(g_pointNotifies[0].name, "confirm_location");
    EXPECT_FLOAT_EQ(g_pointNotifies[0].point[0], -490.0f);
    EXPECT_FLOAT_EQ(g_pointNotifies[0].point[1], 2000.0f);
    EXPECT_FLOAT_EQ(g_pointNotifies[0].point[2], 0.0f);
    EXPECT_EQ(client->buttons, BUTTON_PRONE | BUTTON_CROUCH | 0x1000);
    EXPECT_EQ(client->buttonsPressed, BUTTON_PRONE | BUTTON_CROUCH | 0x1000);
    EXPECT_EQ(client->latchedButtons, BUTTON_PRONE | BUTTON_CROUCH | 0x1000);

    // Cleared by hand so that stance bits of the first command cannot show up in the latched check
    // at the end.
    client->latchedButtons = 0;
    client->buttons = 0;
    cmd.serverTime += 50;
    cmd.buttons = 0x20000 | BUTTON_ATTACK;
    RunCmd(cmd);
    EXPECT_EQ(Notified("notify 0 cancel_location"), 1);
    EXPECT_EQ(client->buttons, 0);

    // Neither confirm nor cancel this time: the mask still applies, since locationSelectionInfo is
    // still set after the cancel, and no second point is sent.
    cmd.serverTime += 50;
    cmd.buttons = BUTTON_ATTACK | BUTTON_JUMP | BUTTON_PRONE;
    RunCmd(cmd);
    EXPECT_EQ(client->buttons, BUTTON_PRONE);
    EXPECT_EQ(client->latchedButtons, BUTTON_PRONE);
    EXPECT_EQ(g_pointNotifies.size(), 1u);
}

// drownTime is compared with the level time, which stands still here, so the test ages the clock
// by moving drownTime back. The three commands end at most 100 ms ahead of the level time, inside
// the 200 ms a stamp may lead.
TEST_F(ActiveTest, APlayerUnderWaterTooLongDrowns)
{
    GameClient *client = player->client;
    Run(0);
    EXPECT_EQ(client->drownTime, level.time) << "dry: the clock restarts";

    g_waterHeight = 100000.0f;                // head under
    client->drownTime = level.time - 16000;   // "player_swimTime" 16 s, not yet past
    Run(0);
    ASSERT_EQ(client->ps.waterLevel, 5);
    EXPECT_EQ(g_frameSeamCalls.damageCount, 0);
    // One millisecond more than the 16 s limit. The comparison is strict: exactly 16000 ms under
    // water did no damage above.
    client->drownTime = level.time - 16001;
    Run(0);
    EXPECT_EQ(g_frameSeamCalls.damageCount, 1);
    EXPECT_EQ(g_frameSeamCalls.lastDamageTarget, 0);
    EXPECT_EQ(g_frameSeamCalls.lastDamage, 15);
    EXPECT_EQ(g_frameSeamCalls.lastDamageFlags, 6);
    EXPECT_EQ(g_frameSeamCalls.lastDamageMeansOfDeath, 19);
    // -16001 + 1000 = -15001, so the next damage falls due a second later and not on the following
    // command.
    EXPECT_EQ(client->drownTime, level.time - 15001) << "advanced by one damage interval";
}

// The box is a separate entity owned by the player. Its handler row passes pain and death on to
// the owner as damage and refills the box's own health, so shots cannot use it up.
TEST_F(ActiveTest, ALeaningPlayerHasAHitBoxThatPassesItsDamageOn)
{
    GameClient *client = player->client;
    ClientThink(0);
    EXPECT_EQ(client->leanHitbox, nullptr);

    client->ps.leanf = 0.5f;
    ClientThink(0);
    GameEntity *box = client->leanHitbox;
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->inUse);
    EXPECT_EQ(box->handler, 21);
    EXPECT_EQ(box->contents, 0x2080);
    EXPECT_EQ(box->health, 99999);
    EXPECT_EQ(box->takedamage, 1);
    EXPECT_EQ(box->maxs.x - box->mins.x, 16.0f);
    EXPECT_EQ(box->maxs.z - box->mins.z, 16.0f);
    EXPECT_EQ(EntHandle_GetEnt(&box->ownerNum), player);
    ClientThink(0);
    EXPECT_EQ(client->leanHitbox, box) << "one box while leaning";

    const float point[3] = {1, 2, 3};
    // The row is called directly, as the damage code would call it. The 30 is the damage, and it
    // must arrive at entity 0, the owner.
    entityHandlers[box->handler].pain(box, nullptr, 30, point, 1, nullptr, 2, 5);
    EXPECT_EQ(box->health, 99999);
    EXPECT_EQ(g_frameSeamCalls.damageCount, 1);
    EXPECT_EQ(g_frameSeamCalls.lastDamageTarget, 0);
    EXPECT_EQ(g_frameSeamCalls.lastDamage, 30);
    // Health below zero, as after a killing hit. die takes its damage, 40, one argument later than
    // pain does, and has to leave the box at full health again.
    box->health = -5;
    entityHandlers[box->handler].die(box, nullptr, nullptr, 40, 1, 5, nullptr, 2);
    EXPECT_EQ(box->health, 99999);
    EXPECT_EQ(g_frameSeamCalls.damageCount, 2);
    EXPECT_EQ(g_frameSeamCalls.lastDamage, 40);
    player->takedamage = 0;
    entityHandlers[box->handler].pain(box, nullptr, 30, point, 1, nullptr, 2, 5);
    EXPECT_EQ(g_frameSeamCalls.damageCount, 2) << "an owner that takes no damage";

    // Standing upright must both free the entity and clear leanHitbox; a pointer left behind would
    // refer to a slot that another entity can take.
    client->ps.leanf = 0.0f;
    ClientThink(0);
    EXPECT_EQ(client->leanHitbox, nullptr);
    EXPECT_FALSE(box->inUse);
}

TEST_F(ActiveTest, AMantleBlockerFreesItselfAfterTheMantle)
{
    const float point[3] = {10, 20, 30};
    G_SpawnMantleBlocker(player, point, 700);
    GameEntity *blocker = nullptr;
    // The blocker is looked up by its handler, starting behind the slots kept for clients.
    for (int i = MAX_GAME_CLIENTS; i < level.num_entities; ++i)
    {
        if (g_entities[i].inUse && g_entities[i].handler == ENTITY_HANDLER_FREE_AT_THINK)
            blocker = &g_entities[i];
    }
    ASSERT_NE(blocker, nullptr);
    EXPECT_EQ(blocker->handler, ENTITY_HANDLER_FREE_AT_THINK);
    EXPECT_EQ(blocker->s.eType, ET_INVISIBLE);
    EXPECT_EQ(blocker->svFlags, 0x21);
    EXPECT_EQ(blocker->contents, 0x10000);
    EXPECT_EQ(blocker->clipmask, 0x10000);
    EXPECT_EQ(blocker->currentOrigin.z, 30.0f);
    EXPECT_EQ(blocker->maxs.z, 70.0f);
    EXPECT_EQ(EntHandle_GetEnt(&blocker->ownerNum), player);
    // 10000 + 500 + 700 = 11200: the blocker outlasts the 700 ms passed in by half a second.
    EXPECT_EQ(blocker->nextthink, level.time + 500 + 700);
    G_RunThink(blocker);
    EXPECT_TRUE(blocker->inUse) << "not yet";
    // Reaching nextthink exactly is enough for the think to run.
    level.time = blocker->nextthink;
    G_RunThink(blocker);
    EXPECT_FALSE(blocker->inUse);
}
}   // namespace

namespace
{
TEST_F(ActiveTest, TheCommandsLastStepsEndScriptedAnimsShellShockAndBumpRuns)
{
    GameClient *client = player->client;
    PlayerState &ps = client->ps;
    ps.scriptedAnim = 3;
    ps.scriptedAnimEndTime = level.time + 100;
    ps.pm_flags |= PMF_SHELLSHOCKED;
    // Begun 1000 ms ago with a duration of 999, so the shock is over by 1 ms.
    ps.shellshockTime = level.time - 1000;
    ps.shellshockDuration = 999;
    client->lastBumpTime = level.time - 499;
    client->bumpStartTime = 5;
    UserCmd cmd = {};
    cmd.serverTime = ps.commandTime + 50;
    // Angles come as 16-bit fractions of a turn: 16384 * 360 / 65536 = 90 and -8192 * 360 / 65536
    // = -45.
    cmd.inputValues[0] = 16384;
    cmd.inputValues[1] = -8192;
    RunCmd(cmd);
    EXPECT_EQ(Notified("notify 0 done"), 1);
    EXPECT_EQ(ps.scriptedAnim, 0);
    EXPECT_EQ(ps.scriptedAnimEndTime, 0);
    EXPECT_EQ(ps.pm_flags & PMF_SHELLSHOCKED, 0);
    EXPECT_EQ(client->bumpStartTime, 5) << "touches 499 ms apart are one run";
    EXPECT_FLOAT_EQ(client->commandAngle1, 90.0f);
    EXPECT_FLOAT_EQ(client->commandAngle2, -45.0f);

    // Shell shock still running; a new run of touches; a weapon change on a turret.
    ps.pm_flags |= PMF_SHELLSHOCKED;
    ps.shellshockDuration = 5000;
    // One millisecond more than the 499 above: a gap of 500 ms starts a new run, and bumpStartTime
    // moves to the level time.
    client->lastBumpTime = level.time - 500;
    ps.eFlags |= EF_TURRET_ACTIVE;
    cmd.serverTime += 50;
    cmd.weapon = 2;
    RunCmd(cmd);
    EXPECT_EQ(ps.pm_flags & PMF_SHELLSHOCKED, PMF_SHELLSHOCKED);
    EXPECT_EQ(client->bumpStartTime, level.time);
    EXPECT_EQ(Notified("notify 0 weapon_change_on_turret none"), 1);
    // RunCmd moves the last command into oldcmd, so both commands now carry weapon 2 and there is
    // no change to report.
    cmd.serverTime += 50;
    RunCmd(cmd);
    EXPECT_EQ(Notified("notify 0 weapon_change_on_turret none"), 1) << "the same weapon again";
}

TEST_F(ActiveTest, TheMoveTypeFollowsCheatsLastStandHealthAndLinks)
{
    GameClient *client = player->client;
    TagLinkInfo link = {};
    struct Case
    {
        int noclip, ufo, revived, lastStand, health;
        bool linked;
        int type;
    };
    // Rows run from the strongest condition to the weakest, with weaker ones left set to show that
    // they lose: noclip, ufo, being revived, last stand, then health. The fourth row is linked and
    // still gives plain PM_LASTSTAND; a link picks the linked type for the dead and the normal
    // player.
    const Case cases[] = {{1, 1, 1, 1, 0, true, PM_NOCLIP},     {0, 1, 1, 1, 0, true, PM_UFO},
                          {0, 0, 1, 1, 0, true, PM_LASTSTAND_LINKED}, {0, 0, 0, 1, 0, true, PM_LASTSTAND},
                          {0, 0, 0, 0, 0, true, PM_DEAD_LINKED},  {0, 0, 0, 0, -5, false, PM_DEAD},
                          {0, 0, 0, 0, 1, true, PM_NORMAL_LINKED}, {0, 0, 0, 0, 1, false, PM_NORMAL}};
    for (const Case &c : cases)
    {
        client->noclip = c.noclip;
        client->ufo = c.ufo;
        client->beingRevived = c.revived;
        client->lastStand = c.lastStand;
        client->ps.stats[PS_STAT_HEALTH] = c.health;
        player->tagInfo = c.linked ? &link : nullptr;
        // Far ahead, so that no respawn falls due in the rows with health at or below 0.
        client->respawnTime = level.time + 100000;
        // Each Run adds 50 ms. Without this the eight passes would carry the command time past the
        // 200 ms it may lead the level time.
        client->ps.commandTime = level.time - 50;
        Run(0);
        EXPECT_EQ(client->ps.pm_type, c.type) << c.noclip << c.ufo << c.revived << c.lastStand << c.health;
    }
    // link lives on this function's stack, so the entity must let go of it before the test
    // returns.
    player->tagInfo = nullptr;
}
}   // namespace
