// Movement through the server's row: a player lands on a crate but not on
// another player, over a generated world and the game's own entity pool.
#include "tests/support/weapon_table.h"
#include "tests/collision/cm_world_support.h"

#include <memory>

#include "game/g_local.h"
#include "gameshared/animscript/bg_animscript_standins.h"
#include "tests/support/pm_player.h"
#include "tests/support/anim_script_fixture.h"

namespace
{
enum
{
    OTHER_PLAYER = 1,
    CRATE = 40,
};

class ServerRowMoveTest : public cmtest::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        Load(cmtest::SizedWorld(-2048, -512, 2048, 512));
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_clients, 0, sizeof(GameClient) * 2);
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = i;
        SV_SetGameEntityPools(g_entities, MAX_GENTITIES, (int)sizeof(GameEntity), nullptr, 0, nullptr, 0, nullptr, 0);
        SV_ClearWorld();
        BG_RegisterDvars();
        weapontest::ResetTestWeaponTable();
        animfixture::Install();
        saved = pmoveCallbacks[PMOVE_SIDE_SERVER];
        G_InstallPmoveCallbacks();
        CM_SetTraceThreadSlot(0);
        g_entities[0].inUse = 1;
        g_entities[0].client = &g_clients[0];
    }
    void TearDown() override
    {
        CM_SetTraceThreadSlot(-1);
        pmoveCallbacks[PMOVE_SIDE_SERVER] = saved;
        SV_ClearWorld();
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_clients, 0, sizeof(GameClient) * 2);
        WorldTest::TearDown();
    }
    // A 32-unit box with its top at z 132, far from the map's brushes.
    void Box(int n, GameClient *client)
    {
        GameEntity &e = g_entities[n];
        e.inUse = 1;
        e.client = client;
        e.mins = {-16, -16, 0};
        e.maxs = {16, 16, 32};
        e.contents = 1;
        e.currentOrigin = {-1500, 300, 100};
        SV_LinkEntity(&e);
    }
    // One 50 ms command of player 0 standing still just above the box.
    PlayerState Stand()
    {
        PlayerState ps;
        pmsupport::ReadyPlayer(&ps, {-1500, 300, 132.125f});
        std::unique_ptr<PmoveContext> pm(new PmoveContext());
        pm->ps = &ps;
        pm->tracemask = 0x2810011;
        pm->side = PMOVE_SIDE_SERVER;
        CM_InitGeomVisitor(&pm->collision);
        pm->cmd.serverTime = 50;
        Pmove(pm.get());
        return ps;
    }
    PmoveCallbacks saved;
};

TEST_F(ServerRowMoveTest, APlayerStandsOnACrateButNotOnAnotherPlayer)
{
    Box(CRATE, nullptr);
    PlayerState ps = Stand();
    EXPECT_EQ(ps.groundEntityNum, CRATE);
    EXPECT_NEAR(ps.origin[2], 132, 0.25f);
    SV_UnlinkEntity(&g_entities[CRATE]);
    g_entities[CRATE].inUse = 0;

    Box(OTHER_PLAYER, &g_clients[1]);
    ps = Stand();
    EXPECT_EQ(ps.groundEntityNum, ENTITYNUM_NONE);
}
}   // namespace
