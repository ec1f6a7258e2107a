// The server's row of the movement callbacks: the slot order, who a player
// may stand on, entity angles, the client of a fire event and the player
// links into vehicles and onto other entities.
#include "tests/collision/cm_world_support.h"

#include "game/g_local.h"
#include "game/g_taglink.h"
#include "gameshared/pmove/bg_pmove.h"
#include "script/script.h"
#include "tests/support/test_errors.h"
#include "tests/vehicles/veh_seats_fixture.h"
#include "vehicles/vehicles.h"

namespace
{
enum
{
    PLAYER = 0,
    OTHER_PLAYER = 1,
    CRATE = 40,
};

class PmoveCallbacksTest : public cmtest::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        Load(cmtest::SizedWorld(-1024, -1024, 1024, 1024));
        // Made again each time: the table may have started afresh since the last
        // test made them (a string that is constant already keeps its one reference).
        Scr_CreateConstStrings();
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_clients, 0, sizeof(GameClient) * 2);
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = i;
        SV_SetGameEntityPools(g_entities, MAX_GENTITIES, (int)sizeof(GameEntity), nullptr, 0, nullptr, 0, nullptr, 0);
        SV_ClearWorld();
        g_entities[PLAYER].client = &g_clients[0];
        g_entities[OTHER_PLAYER].client = &g_clients[1];
        g_entities[PLAYER].inUse = g_entities[OTHER_PLAYER].inUse = g_entities[CRATE].inUse = 1;
        saved = pmoveCallbacks[PMOVE_SIDE_SERVER];
        G_InstallPmoveCallbacks();
    }
    void TearDown() override
    {
        pmoveCallbacks[PMOVE_SIDE_SERVER] = saved;
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_clients, 0, sizeof(GameClient) * 2);
        WorldTest::TearDown();
    }
    const PmoveCallbacks &Row() const { return pmoveCallbacks[PMOVE_SIDE_SERVER]; }
    PmoveCallbacks saved;
};

TEST_F(PmoveCallbacksTest, TheRowHoldsTheServerRoutinesInSlotOrder)
{
    pmoveCallbacks[PMOVE_SIDE_SERVER] = PmoveCallbacks{};
    G_InstallPmoveCallbacks();
    EXPECT_EQ(Row().trace, &G_TraceCapsule);
    EXPECT_EQ(Row().waterHeight, &BG_GetWaterHeight);
    EXPECT_EQ(Row().clientForEvent, &G_ClientFireEventCallback);
    EXPECT_EQ(Row().entityAngles, &G_EntityAnglesCallback);
    EXPECT_EQ(Row().entityModelName, &VEH_GetAnimSetName);
    EXPECT_EQ(Row().linkTo, &G_PlayerLinkToCallback);
    EXPECT_EQ(Row().weaponInUse, &G_GetPlayerActiveWeapon);
    EXPECT_EQ(Row().vehicleCommand, &NitrousVeh_ServerSetUserCmd);
    EXPECT_EQ(Row().mayStandOn, &G_EntityIsNotPlayerCallback);
    // The client row is the client game's business.
    EXPECT_NE(pmoveCallbacks[PMOVE_SIDE_CLIENT].trace, &G_TraceCapsule);

    // The trace slot is the game's box trace over world and entities.
    GameEntity &crate = g_entities[CRATE];
    crate.mins = {-16, -16, 0};
    crate.maxs = {16, 16, 32};
    crate.contents = 1;
    crate.currentOrigin = {200, 0, 0};
    SV_LinkEntity(&crate);
    CM_SetTraceThreadSlot(0);
    TraceResult tr;
    Row().trace(&tr, {200, 0, 100}, {-15, -15, 0}, {15, 15, 70}, {200, 0, -100}, PLAYER, 1, nullptr, 0);
    CM_SetTraceThreadSlot(-1);
    EXPECT_EQ(tr.hitId, CRATE);
    EXPECT_NEAR(tr.fraction * 200, 68, 0.2f);
}

TEST_F(PmoveCallbacksTest, APlayerMayStandOnAnythingButAnotherPlayer)
{
    const struct
    {
        int entityNum;
        int mayStand;
    } cases[] = {
        {OTHER_PLAYER, 0}, {PLAYER, 0}, {CRATE, 1}, {ENTITYNUM_WORLD, 1}, {ENTITYNUM_NONE, 1}, {-1, 1}, {5000, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Row().mayStandOn(0, c.entityNum), c.mayStand) << c.entityNum;
}

TEST_F(PmoveCallbacksTest, AnglesOnlyOfAnEntityInUse)
{
    g_entities[CRATE].currentAngles = {10, 20, 30};
    Vec3 angles = {1, 2, 3};
    EXPECT_EQ(Row().entityAngles(0, CRATE, &angles), 1);
    EXPECT_EQ(angles.y, 20);
    EXPECT_EQ(angles.z, 30);
    g_entities[CRATE].inUse = 0;
    angles = {1, 2, 3};
    for (int n : {(int)CRATE, ENTITYNUM_NONE + 1, -5})
    {
        EXPECT_EQ(Row().entityAngles(0, n, &angles), 0) << n;
        EXPECT_EQ(angles.x, 1) << n;
    }
}

// The fire calculation a fire event asks for fires nothing itself: the
// shot is the client think's, from the event ring.
TEST_F(PmoveCallbacksTest, FireEventsAnswerTheEventsClientAndFireNothing)
{
    const struct
    {
        int entityNum, event;
        bool client;
    } cases[] = {
        {PLAYER, EV_FIRE_WEAPON, true},        {PLAYER, EV_FIRE_WEAPON_LASTSHOT, true},
        {OTHER_PLAYER, EV_FIRE_WEAPON_MG42, true}, {PLAYER, EV_FIRE_WEAPON + 2, true},
        {PLAYER, 0, true},                     {CRATE, EV_FIRE_WEAPON, false},
        {-1, EV_FIRE_WEAPON, false},
    };
    for (const auto &c : cases)
    {
        memset(bg_weaponTable.firedWeapons, 0, sizeof(bg_weaponTable.firedWeapons));
        GameClient *client = Row().clientForEvent(c.entityNum, c.event);
        EXPECT_EQ(client, c.client ? g_entities[c.entityNum].client : nullptr) << c.entityNum << " " << c.event;
        for (const auto &words : bg_weaponTable.firedWeapons)
            for (uint32_t word : words)
                EXPECT_EQ(word, 0u) << c.entityNum << " " << c.event;
    }
}

// The seat comes from the player state: the seat he holds already is left
// as it is, and a seat of the state that the model has no bone for is the
// link's drop error naming that seat's tag.
TEST_F(PmoveCallbacksTest, LinkingIntoAVehicleTakesTheSeatOfThePlayerState)
{
    GameEntity &player = g_entities[PLAYER];
    GameEntity &vehicle = g_entities[CRATE];
    player.health = 100;
    VEH_ClearVehicles();
    veh_infoTable.count = 0;
    ASSERT_NE(nullptr, vehseats::MakeVehicleByHand(&vehicle, vehseats::AddInfo("four_gunners", VEH_TANK, 1, 5, 4)));
    vehicle.vehicle->occupant[3] = PLAYER;
    PlayerState &ps = player.client->ps;
    for (int stage : {0, 2})
    {
        ps.vehiclePos = 3;
        ps.eFlags = 0x4;
        ps.vehicleAnimStage = stage;
        const testerrors::Raised raised = testerrors::RaiseOf([&] { Row().linkTo(&player, &vehicle, 0); });
        EXPECT_EQ(-1, raised.code) << raised.message;
        EXPECT_EQ(ps.eFlags, 0x4 | 0x10000);
        EXPECT_EQ(ps.vehicleAnimStage, stage ? stage : 1);
    }
    EXPECT_EQ(g_entities[PLAYER].tagInfo, nullptr);
    ps.vehiclePos = 2;
    const testerrors::Raised raised = testerrors::RaiseOf([&] { Row().linkTo(&player, &vehicle, 0); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_NE(std::string::npos, raised.message.find("without a bone [tag_gunner2]")) << raised.message;
    VEH_ClearVehicles();
    veh_infoTable.count = 0;
}

TEST_F(PmoveCallbacksTest, LinkingToAnotherEntityZeroesTheOffset)
{
    GameEntity &player = g_entities[PLAYER];
    GameEntity &crate = g_entities[CRATE];
    crate.classname = scr_const.script_model;
    // A tag on a parent without a display object is refused: the player stays as it was.
    Row().linkTo(&player, &crate, scr_const.tag_origin);
    EXPECT_EQ(player.tagInfo, nullptr);
    EXPECT_EQ(crate.tagChildren, nullptr);
    EXPECT_EQ(player.client->ps.pm_type, PM_NORMAL);

    // A link made before leaves an offset behind; the new one starts from none.
    Row().linkTo(&player, &crate, 0);
    ASSERT_NE(player.tagInfo, nullptr);
    player.tagInfo->origin = {5, 6, 7};
    player.tagInfo->axis[0] = {0, 1, 0};
    player.tagInfo->axis[1] = {-1, 0, 0};
    player.tagInfo->axis[2] = {0, 0, 2};
    Row().linkTo(&player, &crate, 0);
    ASSERT_NE(player.tagInfo, nullptr);
    const TagLinkInfo &link = *player.tagInfo;
    EXPECT_EQ(link.parent, &crate);
    EXPECT_EQ(link.index, -1);
    EXPECT_EQ(crate.tagChildren, &player);
    EXPECT_EQ(link.next, nullptr);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(link.origin[i], 0);
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(link.axis[i][j], i == j ? 1 : 0) << i << " " << j;
    }
    EXPECT_EQ(player.client->ps.pm_type, PM_NORMAL_LINKED);
    EXPECT_EQ(player.client->ps.eFlags & 0x10000, 0);
    G_EntUnlink(&player);
    EXPECT_EQ(player.client->ps.pm_type, PM_NORMAL);
}
}   // namespace
