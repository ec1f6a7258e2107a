// The client spawn and following: what a respawn keeps, the player's entity,
// the handles it releases, stopping to follow and the follow cycle.
#include "game/weapon/g_turret.h"
#include "tests/game/client/g_client_fixture.h"

#include <limits.h>

using namespace gclienttest;

namespace
{
TEST_F(ClientTest, SpawnKeepsTheSurvivingFieldsAndCountsRespawns)
{
    client->score = 11;
    client->kills = 4;
    client->headshots = 2;
    client->statusIcon = 5;
    client->pers = 1234;
    client->psOffsetTime = 77;
    client->antilagTime = 4321;
    client->sessionState = SESSION_PLAYING;
    const std::string name = client->clientState.name;
    // Fields after psOffsetTime go.
    client->noclip = 1;
    client->damageBlood = 30;
    client->lastTalkTime = 500;
    client->followClient = 2;
    client->ps.weapon = 3;

    Spawn(player, 100.0f, 200.0f, 8.0f, 90.0f);

    EXPECT_EQ(11, client->score);
    EXPECT_EQ(4, client->kills);
    EXPECT_EQ(2, client->headshots);
    EXPECT_EQ(5, client->statusIcon);
    EXPECT_EQ(1234, client->pers);
    EXPECT_EQ(77, client->psOffsetTime);
    EXPECT_EQ(4321, client->antilagTime);
    EXPECT_EQ(SESSION_PLAYING, client->sessionState);
    EXPECT_EQ(CLIENT_CONNECTED, client->connected);
    EXPECT_EQ(name, client->clientState.name);
    EXPECT_EQ(0, client->noclip);
    EXPECT_EQ(0, client->damageBlood);
    EXPECT_EQ(0, client->lastTalkTime);
    EXPECT_EQ(-1, client->followClient);
    EXPECT_EQ(0, client->ps.weapon);
    EXPECT_EQ(1, client->ps.stats[PS_STAT_SPAWN_COUNT]);

    Spawn(player);
    Spawn(player);
    EXPECT_EQ(3, client->ps.stats[PS_STAT_SPAWN_COUNT]);
    EXPECT_EQ(11, client->score);
}

TEST_F(ClientTest, SpawnSetsUpThePlayerEntityAndState)
{
    client->sessionState = SESSION_PLAYING;
    client->ps.eFlags = 0x2 | 0x4 | 0x400000;
    fstest::SetDvar("g_player_maxhealth", "150");
    level.time = 5000;

    Spawn(player, 100.0f, 200.0f, 8.0f, 90.0f);

    const PlayerState &ps = client->ps;
    EXPECT_EQ(scr_const.player, player->classname);
    EXPECT_EQ(18, player->handler);   // the spawn's first frame makes it a living player
    EXPECT_EQ(0x281C011, player->clipmask);
    EXPECT_EQ(0x2000000, player->contents);
    EXPECT_EQ(0x800, player->flags);
    EXPECT_EQ(0x2, player->svFlags & 0x3);
    EXPECT_FLOAT_EQ(-15.0f, player->mins.x);
    EXPECT_FLOAT_EQ(70.0f, player->maxs.z);
    EXPECT_EQ(150, player->health);
    EXPECT_EQ(150, player->maxhealth);
    EXPECT_EQ(150, client->maxHealth);
    EXPECT_EQ(150, ps.stats[PS_STAT_HEALTH]);
    EXPECT_EQ(150, ps.stats[PS_STAT_MAX_HEALTH]);
    EXPECT_EQ(0x2, ps.eFlags & ~0x40);   // only bit 0x2 stays (the first move may set the firing bit)
    EXPECT_EQ(ENTITYNUM_NONE, ps.viewlocked_entNum);
    EXPECT_EQ(ENTITYNUM_NONE, client->groundRefEnt);
    EXPECT_EQ(ENTITYNUM_NONE, client->clientState.attachedEntNum);
    EXPECT_EQ(ENTITYNUM_NONE, ps.throwBackGrenadeOwner);
    EXPECT_EQ(0, ps.clientNum);
    EXPECT_EQ(60, ps.viewHeightTarget);
    EXPECT_FLOAT_EQ(6.0f, ps.dofNearBlur);
    EXPECT_FLOAT_EQ(1.8f, ps.dofFarBlur);
    EXPECT_FLOAT_EQ(100.0f, ps.origin[0]);
    EXPECT_FLOAT_EQ(200.0f, ps.origin[1]);
    EXPECT_FLOAT_EQ(100.0f, player->currentOrigin.x);
    EXPECT_EQ(1, client->justSpawned);
    EXPECT_EQ(5000, client->spawnTime);
    EXPECT_EQ(5000, client->cmd.serverTime);
    EXPECT_EQ(SENTIENT_TEAM_ALLIES, client->clientState.team);
    EXPECT_EQ(SENTIENT_TEAM_ALLIES, player->sentient->team);
    EXPECT_EQ(0, level.clientSpawning);
    EXPECT_EQ(0, player->s.clientNum);
    fstest::SetDvar("g_player_maxhealth", "100");
}

TEST_F(ClientTest, SpawnWithoutCollisionForNoclipUfoAndTheDead)
{
    struct Case
    {
        int noclip;
        int ufo;
        int sessionState;
        int contents;
    };
    // noclip and ufo are cleared by the spawn itself, so each case sets them
    // again; a client still connecting keeps the contents the spawn gave it,
    // since its first frame stops before the contents are set again.
    const Case cases[] = {
        {0, 0, SESSION_PLAYING, 0x2000000},
        {1, 0, SESSION_PLAYING, 0},
        {0, 1, SESSION_PLAYING, 0},
        {0, 0, SESSION_DEAD, 0},
    };
    for (const Case &c : cases)
    {
        client->noclip = c.noclip;
        client->ufo = c.ufo;
        client->sessionState = c.sessionState;
        client->connected = CLIENT_CONNECTING;
        Spawn(player);
        EXPECT_EQ(c.contents, player->contents) << c.noclip << c.ufo << c.sessionState;
    }
}

TEST_F(ClientTest, SpawnLeavesTheTurretThePlayerUses)
{
    GameEntity *turret = G_Spawn();
    static TurretInfo record;
    record = TurretInfo{};
    record.userStance = -1;
    turret->turret = &record;
    turret->active = 1;
    EntHandle_SetEnt(&turret->ownerNum, player);
    client->ps.eFlags = 0x300;
    client->ps.viewlocked_entNum = turret->s.number;
    Spawn(player);
    EXPECT_EQ(0, turret->active) << "the player left the gun";
    EXPECT_EQ(nullptr, EntHandle_GetEnt(&turret->ownerNum));
    turret->turret = nullptr;
}

// A spectator shows the followed player's state, the gun he mans with it:
// going back into his own body leaves that gun to its user.
TEST_F(ClientTest, SpawnLeavesTheGunOfTheFollowedPlayerToHim)
{
    ASSERT_EQ("", ConnectRemote(1));
    GameEntity *gunner = &g_entities[1];
    GameEntity *turret = MannedGun(gunner);
    client->ps = gunner->client->ps;   // what following him shows
    client->ps.clientNum = 1;
    Spawn(player);
    EXPECT_EQ(1, turret->active);
    EXPECT_EQ(gunner, EntHandle_GetEnt(&turret->ownerNum));
    EXPECT_EQ(0x300, gunner->client->ps.eFlags & 0x300);
    EntHandle_SetEnt(&turret->ownerNum, nullptr);
    turret->turret = nullptr;
}

// The handles of the record are released, not only zeroed: a zeroed handle
// would keep its link record taken, so every respawn would lose one.
TEST_F(ClientTest, SpawnGivesTheRecordsHandlesBack)
{
    GameEntity *target = G_Spawn();
    const int freeBefore = EntHandle_FreeCount();
    for (int i = 0; i < 3; ++i)
    {
        EntHandle_SetEnt(&client->useHoldEnt, target);
        EntHandle_SetEnt(&client->lookAtEnt, target);
        Spawn(player);
        EXPECT_EQ(freeBefore, EntHandle_FreeCount()) << i;
        EXPECT_EQ(nullptr, EntHandle_GetEnt(&client->useHoldEnt));
    }
    G_FreeEntity(target);   // nothing refers to the player's old handles
    EXPECT_EQ(nullptr, EntHandle_GetEnt(&client->lookAtEnt));
}

TEST_F(ClientTest, InactivityDeadlineSaturates)
{
    level.time = 10000;
    fstest::SetDvar("g_inactivity", "30");
    Spawn(player);
    EXPECT_EQ(40000, client->inactivityTime);
    fstest::SetDvar("g_inactivity", std::to_string(INT_MAX).c_str());
    Spawn(player);
    EXPECT_EQ(INT_MAX, client->inactivityTime);
    fstest::SetDvar("g_inactivity", "0");
}

TEST_F(ClientTest, StopFollowingPlacesTheSpectatorBehindTheFollowedView)
{
    PlayerState &ps = client->ps;
    client->followClient = 1;
    client->spectatorClient = 1;
    ps.otherFlags = 0x2 | 0x4;
    ps.clientNum = 1;   // showing client 1's view
    ps.origin[0] = 100.0f;
    ps.origin[1] = 0.0f;
    ps.origin[2] = 0.0f;
    ps.viewHeightCurrent = 60.0f;
    ps.viewangles[0] = 20.0f;   // pitch
    ps.viewangles[1] = 0.0f;    // facing +x
    ps.eFlags = 0x2;   // a view on a turret would need the turret's "tag_player" for the eye
    ps.pm_flags = 0x10010 | 0x1;
    ps.viewlocked = 1;
    ps.viewlocked_entNum = 5;
    ps.fWeaponPosFrac = 1.0f;
    ps.shellshockIndex = 3;
    ps.shellshockTime = 100;
    ps.shellshockDuration = 200;

    float eye[3];
    G_GetPlayerViewOrigin(&ps, eye);
    Vec3 forward;
    Vec3 right;
    AngleVectors(Vec3Make(20.0f, 0.0f, 0.0f), &forward, &right, nullptr);

    StopFollowing(player);

    EXPECT_EQ(-1, client->followClient);
    EXPECT_EQ(-1, client->spectatorClient);
    EXPECT_EQ(0x4, ps.otherFlags);
    EXPECT_EQ(0x2, ps.eFlags);
    EXPECT_EQ(0x1, ps.pm_flags);
    EXPECT_EQ(ENTITYNUM_NONE, ps.viewlocked_entNum);
    EXPECT_FLOAT_EQ(0.0f, ps.fWeaponPosFrac);
    EXPECT_EQ(0, ps.clientNum);
    EXPECT_EQ(0, ps.shellshockIndex);
    EXPECT_EQ(0, ps.shellshockTime);
    EXPECT_EQ(0, ps.shellshockDuration);
    // Nothing in the world stops the box: the full 40 back and 10 aside.
    EXPECT_NEAR(eye[0] - 40.0f * forward.x + 10.0f * right.x, ps.origin[0], 0.01f);
    EXPECT_NEAR(eye[1] - 40.0f * forward.y + 10.0f * right.y, ps.origin[1], 0.01f);
    EXPECT_NEAR(eye[2] - 40.0f * forward.z + 10.0f * right.z, ps.origin[2], 0.01f);
    EXPECT_NEAR(ps.origin[0], player->currentOrigin.x, 0.01f);
    EXPECT_FLOAT_EQ(0.0f, player->currentAngles.x);   // no parent: level
    EXPECT_FLOAT_EQ(20.0f, ps.viewangles[0]);
}

TEST_F(ClientTest, StopFollowingWithoutAFollowedViewOnlyForgetsTheClient)
{
    client->followClient = 2;
    client->ps.origin[0] = 55.0f;
    StopFollowing(player);
    EXPECT_EQ(-1, client->followClient);
    EXPECT_FLOAT_EQ(55.0f, client->ps.origin[0]);
}

TEST_F(ClientTest, FollowCycleRefusesABadDirection)
{
    for (int dir : {0, 2, -2, INT_MIN})
    {
        const testerrors::Raised raised = testerrors::RaiseOf([&] { Cmd_FollowCycle_f(player, dir); });
        EXPECT_EQ(ERR_DROP, raised.code);
        EXPECT_EQ(ERR_LITERAL_MARKER "Cmd_FollowCycle_f: bad dir " + std::to_string(dir), raised.message);
    }
}

}   // namespace
