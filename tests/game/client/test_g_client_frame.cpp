// The per-frame update of a player: what it sets for playing, dead,
// spectating and intermission clients and in which order it asks the other
// subsystems; the end of frame with links; damage feedback; the
// snapshot's client state; prone blends of actors.
#include <chrono>
#include <climits>

#include "game/weapon/g_turret.h"
#include "tests/support/actor_test_support.h"
#include "tests/game/client/g_client_think_fixture.h"

#include "ai/ai.h"
#include "game/g_configstrings.h"
#include "game/g_init_seams.h"
#include "game/g_taglink.h"

using namespace gthinktest;

namespace
{
using ClientFrameTest = ClientThinkTest;

// One G_RunClient call does all the work, so the fields are first given values the update has to
// change, and the results are then read from the entity, the player state and the shared animation
// data. The turret and dead cases further down reuse the same player, with the counters reset in
// between.
TEST_F(ClientFrameTest, APlayingClientIsUpdatedInOrderAndEndsWithItsHandlerByHealth)
{
    GameClient *client = player->client;
    player->svFlags = SVF_NOCLIENT;
    // The update must clear bits 0x8 and 0x10 and set 0x4 for a playing client, so 0x18 has to
    // come out as exactly 0x4.
    client->ps.otherFlags = 0x18;
    client->ps.viewlocked_entNum = G_Spawn()->s.number;
    client->viewModel = 7;
    client->moveSpeedScale = 0.5f;
    client->freezeControls = 1;
    client->latchedButtons = BUTTON_ATTACK;
    client->ps.leanf = 0.25f;
    client->ps.movementDir = 45;
    player->health = 80;
    // The fraction shows how the float dvar reaches the integer field: 800.75 is cut to 800, where
    // rounding would give 801.
    Dvar_SetFloat(gdvar.g_gravity, 800.75f, DVAR_SOURCE_INTERNAL);
    // A named entity left under the crosshair from the last frame: the
    // crosshair pass forgets it before the hints write the look-at strings.
    GameEntity *named = G_Spawn();
    named->lookAtName = scr_const.touch;
    Scr_AddRefToStringId(named->lookAtName, 0);   // the entity's own reference
    EntHandle_SetEnt(&client->lookAtEnt, named);
    G_RunClient(player);

    EXPECT_EQ(player->handler, 18);
    EXPECT_EQ(player->svFlags & (SVF_NOCLIENT | SVF_HITBOXES), SVF_HITBOXES);
    EXPECT_EQ(player->takedamage, 1);
    EXPECT_EQ(client->ps.otherFlags, 0x4);
    EXPECT_EQ(client->ps.viewmodelIndex, 7);
    EXPECT_EQ(player->contents, 0x2000000);
    EXPECT_EQ(client->ps.gravity, 800);
    EXPECT_EQ(client->ps.moveSpeedScaleMultiplier, 0.5f);
    EXPECT_EQ(client->ps.pm_flags & PMF_FROZEN, PMF_FROZEN);
    EXPECT_EQ(client->ps.stats[PS_STAT_HEALTH], 80);
    EXPECT_EQ(client->latchedButtons, 0);
    EXPECT_EQ(player->s.lerp.pos.trType, TR_LINEAR_STOP);

    EXPECT_EQ(EntHandle_GetEnt(&client->lookAtEnt), nullptr);
    char lookAt[64];
    SV_GetConfigstring(269, lookAt, sizeof(lookAt));
    EXPECT_STREQ(lookAt, "none") << "the hints came after the crosshair pass";
    // The sum counts both ways of preparing the model, so the check holds whether an object was
    // created or only its tree cleared, but fails if neither happened or if the work was done
    // twice.
    EXPECT_EQ(g_playerAnimCalls.dobjsCreated + g_playerAnimCalls.treesCleared, 1);
    EXPECT_EQ(G_GetServerAnimScriptData()->frametime, level.frameTime) << "the player's animation ran";
    const ClientInfo *ci = BG_GetServerClientInfo(0);
    EXPECT_EQ(ci->lerpMoveDir, 45.0f);
    EXPECT_EQ(ci->lerpLean, 0.25f);

    // On a turret (before the first command: the eye on the turret's tag is
    // not asked for).
    G_ResetClientThinkStandins();
    static TurretInfo record;
    record = TurretInfo{};
    record.arcMin[0] = record.arcMin[1] = -90;
    record.arcMax[0] = record.arcMax[1] = 90;
    GameEntity &gun = g_entities[50];
    gun.inUse = 1;
    gun.turret = &record;
    gun.active = 1;
    EntHandle_SetEnt(&gun.ownerNum, player);
    client->ps.viewlocked_entNum = 50;
    client->ps.eFlags = EF_TURRET_ACTIVE;
    // The zero is lent for this one call, since a command time of zero is what marks a player who
    // has not run a command yet. The real time goes back right after it.
    const int commandTime = client->ps.commandTime;
    client->ps.commandTime = 0;
    G_RunClient(player);
    client->ps.commandTime = commandTime;
    client->ps.eFlags = 0;
    // The view yaw may lie outside the half turn either way in which the gun's angle is kept, so
    // it is normalized before comparing: 350 and -10 are the same direction.
    EXPECT_EQ(AngleNormalize180(client->ps.viewangles[1]), gun.s.lerp.u.turret.gunAngles[1])
        << "the turret's gun follows the player's view";
    // Slot 50 was taken by hand and not through G_Spawn, so it is also given back by hand. The
    // owner handle is emptied first, while the entity still counts as in use.
    EntHandle_SetEnt(&gun.ownerNum, nullptr);
    gun.turret = nullptr;
    gun.inUse = 0;

    // Dead; and before the first command no look-at or hints.
    G_ResetClientThinkStandins();
    client->freezeControls = 0;
    client->ps.commandTime = 0;
    client->ps.pm_type = PM_DEAD;
    player->health = 0;
    // The first update emptied this handle, so it is filled again. That it still names the entity
    // afterwards shows the crosshair pass was skipped.
    EntHandle_SetEnt(&client->lookAtEnt, named);
    G_RunClient(player);
    EXPECT_EQ(player->handler, 20);
    EXPECT_EQ(player->contents, 0);
    EXPECT_EQ(client->ps.pm_flags & PMF_FROZEN, 0);
    EXPECT_EQ(EntHandle_GetEnt(&client->lookAtEnt), named) << "no crosshair pass";
}

// The handler starts at 19, the value a connecting client gets, so reading 18 afterwards proves
// that the frame ran the player's update. The zeroed command brings no time of its own, so the
// command time can only come from the frame.
TEST_F(ClientFrameTest, AGameFrameEndsThePlayersFrameBeforeItsUpdate)
{
    Dvar_SetBool(gdvar.g_synchronousClients, true);
    player->client->cmd = UserCmd{};
    player->handler = 19;
    const int time = RunFrame();
    Dvar_SetBool(gdvar.g_synchronousClients, false);
    EXPECT_EQ(player->client->ps.commandTime, time) << "the kept command ran at the frame's time";
    EXPECT_EQ(player->handler, 18);
    EXPECT_EQ(G_GetServerAnimScriptData()->frametime, level.frameTime) << "the player's animation ran";
}

// The same client goes through connecting, intermission and spectating in turn. The animation
// counters stay at zero to the end, because each of these sessions leaves the update before the
// model and animation work.
TEST_F(ClientFrameTest, OtherSessionsStopEarlyWithTheirOwnState)
{
    GameClient *client = player->client;
    client->connected = CLIENT_CONNECTING;
    client->latchedButtons = 1;
    G_RunClient(player);
    EXPECT_EQ(player->handler, 19);
    EXPECT_EQ(client->latchedButtons, 0);
    EXPECT_EQ(g_playerAnimCalls.dobjsCreated + g_playerAnimCalls.treesCleared, 0);

    client->connected = CLIENT_CONNECTED;
    client->sessionState = SESSION_INTERMISSION;
    // Bits 0x4, 0x8 and 0x10 belong to the session and are cleared, while the unrelated bit 0x1
    // has to survive: 0x1d becomes 0x1.
    client->ps.otherFlags = 0x1c | 0x1;
    client->ps.eFlags = EF_FIRING;
    G_RunClient(player);
    EXPECT_EQ(client->ps.pm_type, PM_FROZEN);
    EXPECT_EQ(client->ps.otherFlags, 0x1);
    EXPECT_EQ(client->ps.eFlags, 0);
    EXPECT_EQ(player->s.eType, ET_INVISIBLE);
    EXPECT_EQ(player->takedamage, 0);
    EXPECT_EQ(player->svFlags & (SVF_NOCLIENT | SVF_HITBOXES), SVF_NOCLIENT);

    // A spectator whose followed client is not there gives up following.
    client->sessionState = SESSION_SPECTATOR;
    // No client is set up in slot 1, so following it fails. Giving up resets the followed client,
    // the archive time and the cursor hint together, and the flags change from 0x4 to 0x8.
    client->spectatorClient = 1;
    client->archiveTime = 120;
    client->ps.otherFlags = 0x4;
    client->commandAngle1 = 5;
    G_RunClient(player);
    EXPECT_EQ(client->spectatorClient, -1);
    EXPECT_EQ(client->followClient, -1);
    EXPECT_EQ(client->archiveTime, 0);
    EXPECT_EQ(client->ps.cursorHint, 6);
    EXPECT_EQ(client->ps.cursorHintString, -1);
    EXPECT_EQ(client->ps.cursorHintEntIndex, -1);
    EXPECT_EQ(client->ps.otherFlags, 0x8);
    EXPECT_EQ(client->commandAngle1, 0.0f);
    {
        // A script's archive time held at the int range's end gives up as soon.
        client->spectatorClient = 1;
        client->archiveTime = INT_MAX;
        // The limit is on real time, because an update that counted an archive time of 2147483647
        // down in small steps would still end with the right values, only far too late. The steady
        // clock is not moved by changes to the system time.
        const auto start = std::chrono::steady_clock::now();
        G_RunClient(player);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(client->spectatorClient, -1);
        EXPECT_EQ(client->archiveTime, 0);
        EXPECT_LT(ms, 1000);
    }
    client->spectatePermissions = 0x7;
    G_RunClient(player);
    EXPECT_EQ(client->ps.otherFlags, 0) << "every team closed";
    EXPECT_EQ(g_playerAnimCalls.dobjsCreated + g_playerAnimCalls.treesCleared, 0);
}

// The movement type follows the link. Without tag info a linked type falls back to its plain
// partner, and with tag info the session state picks the dead or the normal linked type.
TEST_F(ClientFrameTest, TheEndOfFrameRunsSynchronousCommandsAndPlacesALinkedPlayer)
{
    GameClient *client = player->client;
    client->ps.pm_type = PM_NORMAL_LINKED;
    ClientEndFrame(player);
    EXPECT_EQ(client->ps.pm_type, PM_NORMAL);
    client->ps.pm_type = PM_DEAD_LINKED;
    ClientEndFrame(player);
    EXPECT_EQ(client->ps.pm_type, PM_DEAD);
    client->noclip = 1;
    client->ps.pm_type = PM_NORMAL_LINKED;
    ClientEndFrame(player);
    EXPECT_EQ(client->ps.pm_type, PM_NORMAL_LINKED) << "noclip only checks crushing";
    client->noclip = 0;

    // Linked to a script mover's origin: placed at the tag, its sound toggled.
    GameEntity *mover = G_Spawn();
    mover->s.eType = ET_SCRIPTMOVER;
    TagLinkInfo link = {};
    link.parent = mover;
    link.index = -1;
    // An identity rotation, so the link adds no turn of its own to the mover's.
    for (int i = 0; i < 3; ++i)
        link.axis[i] = {i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f};
    player->tagInfo = &link;
    client->sessionState = SESSION_DEAD;
    ClientEndFrame(player);
    EXPECT_EQ(client->ps.pm_type, PM_DEAD_LINKED);
    EXPECT_EQ(player->s.lerp.pos.trType, TR_INTERPOLATE);
    EXPECT_EQ(player->s.lerp.apos.trType, TR_INTERPOLATE);
    EXPECT_EQ(client->ps.origin[0], player->currentOrigin.x);
    EXPECT_EQ(mover->s.loopSound, 0x10000);
    // Only the session state changes here, which moves the type from PM_DEAD_LINKED to
    // PM_NORMAL_LINKED. The second placement also takes the mover's loopSound from 0x10000 back to
    // 0.
    client->sessionState = SESSION_PLAYING;
    ClientEndFrame(player);
    EXPECT_EQ(client->ps.pm_type, PM_NORMAL_LINKED);
    EXPECT_EQ(mover->s.loopSound, 0);
    // The link lives on this test's stack, so the player must let go of it before the test
    // returns. The synchronous case below also needs an unlinked player.
    player->tagInfo = nullptr;

    // Synchronous clients: the kept command runs at the level time.
    Dvar_SetBool(gdvar.g_synchronousClients, true);
    client->cmd = UserCmd{};
    ClientEndFrame(player);
    EXPECT_EQ(client->ps.commandTime, level.time);
    Dvar_SetBool(gdvar.g_synchronousClients, false);
}

// Damage gathered during the frame is turned into view feedback once and then zeroed. The count is
// capped at 127 and the aim spread at 255, and the feedback stays until its time runs out.
TEST_F(ClientFrameTest, DamageFeedbackTurnsTheFramesDamageIntoTheViewsKick)
{
    GameClient *client = player->client;
    PlayerState &ps = client->ps;
    client->damageBlood = 30;
    // A source along positive y is a yaw of 90 degrees, and with 256 steps to the full turn that
    // is 90 / 360 * 256 = 64. The damage also widens the aim spread, 10 + 30 = 40.
    client->damageFrom = {0, 10, 0};
    ps.aimSpreadScale = 10;
    G_DamageFeedback(player);
    EXPECT_EQ(ps.damageCount, 30);
    EXPECT_EQ(ps.aimSpreadScale, 40.0f);
    EXPECT_EQ(ps.damageYaw, 64);
    EXPECT_EQ(ps.damagePitch, 0);
    EXPECT_EQ(ps.damageEvent, 1);
    EXPECT_EQ(client->damageFeedbackTime, level.time - 20);
    EXPECT_EQ(client->damageBlood, 0);

    client->damageBlood = 500;
    // Damage from the world has no direction, so yaw and pitch both take the special value 255.
    // The flag is used up with the damage, or the next hit would lose its direction too.
    client->damageFromWorld = 1;
    ps.aimSpreadScale = 200;
    G_DamageFeedback(player);
    EXPECT_EQ(ps.damageCount, 127);
    EXPECT_EQ(ps.aimSpreadScale, 255.0f);
    EXPECT_EQ(ps.damageYaw, 255);
    EXPECT_EQ(ps.damagePitch, 255);
    EXPECT_EQ(client->damageFromWorld, 0);

    // The feedback time was set 20 ms before the hit, so 480 ms later its age is exactly 500 and
    // the count is still held. One more millisecond makes 501 and clears it.
    level.time += 480;
    G_DamageFeedback(player);
    EXPECT_EQ(ps.damageCount, 127);
    level.time += 1;
    G_DamageFeedback(player);
    EXPECT_EQ(ps.damageCount, 0);

    // The function returns before it uses the damage up, so the 30 points stay in place.
    ps.pm_type = PM_DEAD;
    client->damageBlood = 30;
    G_DamageFeedback(player);
    EXPECT_EQ(client->damageBlood, 30) << "nothing for the dead";
}

// G_UpdateClientInfo copies the entity's link, team, model and attachments into the client state
// and the animation client info. It returns 1 when the model or an attachment differs from the
// last call and 0 otherwise.
TEST_F(ClientFrameTest, TheClientStateTellsTheLinkAndNameChanges)
{
    GameClient *client = player->client;
    player->model = 0;
    // The first result is ignored, because it may report what the fixture's setup changed. Only
    // the repeated call has to return 0.
    G_UpdateClientInfo(player);
    EXPECT_EQ(G_UpdateClientInfo(player), 0);
    EXPECT_EQ(client->clientState.attachedEntNum, ENTITYNUM_NONE);

    // A linked movement type is not enough to report an attachment: without tag info there is no
    // parent to name, so the number stays ENTITYNUM_NONE.
    client->ps.pm_type = PM_NORMAL_LINKED;
    EXPECT_EQ(G_UpdateClientInfo(player), 0);
    EXPECT_EQ(client->clientState.attachedEntNum, ENTITYNUM_NONE) << "attached without a link";
    GameEntity *parent = G_Spawn();
    TagLinkInfo link = {};
    link.parent = parent;
    player->tagInfo = &link;
    G_UpdateClientInfo(player);
    EXPECT_EQ(client->clientState.attachedEntNum, parent->s.number);
    EXPECT_EQ(client->clientState.attachedTagIndex, 0);
    player->tagInfo = nullptr;
    client->ps.pm_type = PM_NORMAL;

    client->clientState.team = 2;
    G_UpdateClientInfo(player);
    EXPECT_EQ(BG_GetServerClientInfo(0)->team, 2);

    // A model and an attachment: their names are kept, a change is told once.
    SV_SetConfigstring(CS_MODELS + 5, "body_a");
    SV_SetConfigstring(CS_MODELS + 6, "head_b");
    player->model = 5;
    EXPECT_EQ(G_UpdateClientInfo(player), 1);
    EXPECT_STREQ(BG_GetServerClientInfo(0)->model, "body_a");
    EXPECT_EQ(client->clientState.modelindex, 5);
    EXPECT_EQ(G_UpdateClientInfo(player), 0);
    // Despite its name the field holds a model index, not a string: 6 leads to the text at
    // CS_MODELS + 6. The tag beside it is a script string id.
    player->attachModelNames[0] = 6;
    Scr_SetStringFromText("j_head", &player->attachTagNames[0]);
    EXPECT_EQ(G_UpdateClientInfo(player), 1);
    EXPECT_STREQ(BG_GetServerClientInfo(0)->attachModelNames[0], "head_b");
    EXPECT_STREQ(BG_GetServerClientInfo(0)->attachTagNames[0], "j_head");
    EXPECT_EQ(client->clientState.attachModelIndex[0], 6);
    EXPECT_EQ(client->clientState.attachTagIndex[0], G_TagIndex("j_head"));
    EXPECT_NE(client->clientState.attachTagIndex[0], 0);
    EXPECT_EQ(G_UpdateClientInfo(player), 0);
    // Only the model is cleared and the entity keeps its tag name "j_head". A zero model alone
    // marks the slot as empty, and the copied tag name and tag index must then be emptied as well.
    player->attachModelNames[0] = 0;
    EXPECT_EQ(G_UpdateClientInfo(player), 1) << "an emptied slot";
    EXPECT_STREQ(BG_GetServerClientInfo(0)->attachTagNames[0], "");
    EXPECT_EQ(client->clientState.attachTagIndex[0], 0);
}

// A client that is still connecting counts as well as a connected one. The result for none is -1,
// since 0 is a valid slot.
TEST_F(ClientFrameTest, SlotZeroConnectingOrConnectedIsTheFirstClient)
{
    for (int connected : {CLIENT_CONNECTED, CLIENT_CONNECTING})
    {
        g_clients[0].connected = connected;
        EXPECT_EQ(G_FirstConnectedClient(), 0);
    }
    g_clients[0].connected = CLIENT_FREE;
    EXPECT_EQ(G_FirstConnectedClient(), -1);
}

// A blend is kept as a start time and a duration whose sign gives the direction, negative for
// getting up. Changing it midway moves the start back so that the fraction does not jump.
TEST_F(ClientFrameTest, AProneBlendChangedMidwayCarriesOnFromItsFraction)
{
    Actor *actor = &g_actors[3];
    actortest::ClearActor(actor);
    ActorProne *info = &actor->prone;
    level.time = 1000;
    Actor_BeginProneBlend(actor, 500);
    EXPECT_TRUE(BG_ActorIsProne(info, level.time));
    EXPECT_EQ(info->transitionStart, 1000);
    level.time = 1250;
    EXPECT_FLOAT_EQ(BG_ActorGetProneFraction(info, level.time), 0.5f);
    // At 1250 the body is half down, so with the new duration of 1000 the start becomes 1250 - 0.5
    // * 1000 = 750.
    Actor_BeginProneBlend(actor, 1000);
    EXPECT_EQ(info->transitionDuration, 1000);
    EXPECT_EQ(info->transitionStart, 750);
    EXPECT_FLOAT_EQ(BG_ActorGetProneFraction(info, level.time), 0.5f);
    // Getting up carries on from where the body is: fully down it takes the
    // whole blend-out, part way down the rest of it.
    level.time = 2000;
    EXPECT_FLOAT_EQ(BG_ActorGetProneFraction(info, level.time), 1.0f);
    Actor_EndProneBlend(actor, 400);
    EXPECT_EQ(info->transitionDuration, -400);
    EXPECT_FLOAT_EQ(BG_ActorGetProneFraction(info, level.time), 1.0f);
    // 300 of the 400 ms have passed, leaving 1 - 300 / 400 = 0.25. Going down again over 800 ms
    // then starts at 2300 - 0.25 * 800 = 2100, which gives 400 / 800 = 0.5 at 2500.
    level.time = 2300;
    EXPECT_FLOAT_EQ(BG_ActorGetProneFraction(info, level.time), 0.25f);
    EXPECT_TRUE(BG_ActorIsProne(info, level.time));
    Actor_BeginProneBlend(actor, 800);
    EXPECT_FLOAT_EQ(BG_ActorGetProneFraction(info, level.time), 0.25f);
    level.time = 2500;
    Actor_EndProneBlend(actor, 1000);
    EXPECT_FLOAT_EQ(BG_ActorGetProneFraction(info, level.time), 0.5f);
    // Getting up from one half over 1000 ms counts as started at 2000, so it ends at 3000 and the
    // actor is no longer prone one millisecond later.
    level.time = 3001;
    EXPECT_FALSE(BG_ActorIsProne(info, level.time));
    actortest::ClearActor(actor);
}

// An emptied gatherer has a count of zero and an inverted box, with huge positive mins and huge
// negative maxs, so that the first bounds added to it replace both. The count of 7 and the zero
// mins set beforehand make sure the reset is what wrote them.
TEST_F(ClientFrameTest, TheLevelEndEmptiesTheMovementGatherers)
{
    for (PmoveContext &pm : g_clientPmove)
    {
        pm.collision.count = 7;
        pm.collision.mins[0] = 0;
    }
    G_ResetMovementGatherers();
    for (PmoveContext &pm : g_clientPmove)
    {
        EXPECT_EQ(pm.collision.count, 0);
        EXPECT_GE(pm.collision.mins[0], 1e37f);
        EXPECT_LE(pm.collision.maxs[0], -1e37f);
    }
}

// Rows 18 and 20 are the handlers a living and a dead player get from the update, and both must
// share one controller. It is called through the table, as an entity's handler number would lead
// to it, and its result is read from the client info.
TEST_F(ClientFrameTest, ThePlayerRowsControlTheBones)
{
    EXPECT_EQ(entityHandlers[18].controller, G_PlayerController);
    EXPECT_EQ(entityHandlers[20].controller, G_PlayerController);
    // The view turned right of the body: the neck turns toward it.
    ClientInfo *ci = BG_GetServerClientInfo(0);
    ci->playerAngles = {0.0f, 90.0f, 0.0f};
    entityHandlers[18].controller(player, nullptr);
    EXPECT_GT(ci->controllers[PLAYER_CONTROLLER_NECK].y, 0.0f);
}
}   // namespace
