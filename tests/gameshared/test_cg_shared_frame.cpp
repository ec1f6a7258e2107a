// The client game's frame of the shared game logic: the fire manager goes
// with the level (shut down at its end, set up afresh at the next start), the
// wind's channels steer its spread, and the console command that starts a
// fire checks its words.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "tests/support/test_fs.h"

#include "client/client.h"
#include "clientgame/clientgame.h"
#include "collision/collision.h"
#include "core/core.h"
#include "game/scr/g_scr_core.h"
#include "gameshared/bg_fire_local.h"
#include "gameshared/gameshared.h"
#include "server/sv_local.h"
#include "tests/support/fire_save_damage.h"
#include "tools/defwriter/defwriter.h"

namespace
{
int ActiveFires()
{
    int count = 0;
    for (const FireRecord &fire : fireMgr.fires)
        count += fire.cell != -1;
    return count;
}

void SetDvar(const char *name, const char *value)
{
    Dvar_SetFromStringByName(name, value, DVAR_SOURCE_INTERNAL);
}

// A level whose world record has one burnable cell at the origin (no
// collision map: the burn map is that one cell), flat ground at height 0, and
// the aim-assist graphs in the game folder. The server runs a level, without
// players.
class SharedFrameTest : public fstest::TreeTest
{
protected:
    void SetUp() override
    {
        fstest::TreeTest::SetUp();
        testfiles::MakeFolders(base + "\\main_shared\\aim_assist");
        for (int i = 0; i < 4; ++i)
            fstest::WriteEveryByte(base + "\\main_shared\\aim_assist\\view_input_" + std::to_string(i) + ".graph",
                                   gfw::WriteGraphFile(gfw::DefaultViewInputGraph(i)));
        fstest::StartFileSystem(root);
        Com_InitHunkMemoryOfSize(8 << 20);
        BG_RegisterDvars();
        for (const char *name : {"fire_stage1_burn_time", "fire_stage2_burn_time", "fire_stage3_burn_time",
                                 "fire_spread_probability", "wind_global_vector"})
            Dvar_Reset(Dvar_FindVar(name), DVAR_SOURCE_INTERNAL);
        FireMgr_ClearStandIns();
        fireStandIns.hasGround = true;
        G_SetRandomSeed(0x89abcdef);
        SetUpWorld();
        CG_AddSharedFrameCommands();
        savedState = sv.state;
        sv.state = SS_GAME;
    }

    void TearDown() override
    {
        CL_LevelShutdown();
        sv.state = savedState;
        memset(CM_GetWorldRecord(), 0, sizeof(ComWorldRecord));
        // Later tests find the default wind.
        SetDvar("wind_global_vector", "1 0 0");
        Wind_Init(0);
        fstest::TreeTest::TearDown();
    }

    // The map load's world record for the level.
    void SetUpWorld()
    {
        firesavedamage::SetUpLevel(&level);
        FireMgr_Shutdown();
        ComWorldRecord *world = CM_GetWorldRecord();
        *world = level.world;
        world->burnCellCount = 1;
        world->isInUse = 1;
    }

    // Client frames every 50 ms up to the given time.
    void RunUntil(int time)
    {
        while (CG_GetImpactView()->time < time)
        {
            CG_GetImpactView()->time += 50;
            CG_DrawFrame(0);
        }
    }

    firesavedamage::Level level;
    int savedState = 0;
};

TEST_F(SharedFrameTest, TheLevelsEndShutsTheFireManagerDownAndTheNextLevelSetsItUpAfresh)
{
    CL_Frame(0);   // the level's first client frame starts the client game
    ASSERT_TRUE(CL_IsCGameRunning());
    ASSERT_TRUE(fireMgr.initialized);
    ASSERT_NE(fireMgr.burnMap, nullptr);
    ASSERT_TRUE(FireMgr_StartFire(0, Vec3{100, 100, 0}, 1.0f, false));
    EXPECT_FALSE(FireMgr_StartFire(0, Vec3{100, 100, 0}, 1.0f, false)) << "the patch is burned";

    CL_LevelShutdown();
    EXPECT_FALSE(CL_IsCGameRunning());
    EXPECT_FALSE(fireMgr.initialized);
    EXPECT_EQ(fireMgr.burnMap, nullptr) << "the burn map lived in the level's hunk";
    EXPECT_FALSE(FireMgr_StartFire(0, Vec3{100, 100, 0}, 1.0f, false)) << "no level, no fire";

    // The next level: its own burn map, nothing burned yet.
    SetUpWorld();
    CL_Frame(0);
    ASSERT_TRUE(CL_IsCGameRunning());
    ASSERT_NE(fireMgr.burnMap, nullptr);
    EXPECT_EQ(0, ActiveFires());
    EXPECT_TRUE(FireMgr_StartFire(0, Vec3{100, 100, 0}, 1.0f, false));
}

TEST_F(SharedFrameTest, TheWindsChannelsSteerTheSpread)
{
    SetDvar("fire_stage1_burn_time", "0");
    SetDvar("fire_stage2_burn_time", "10000");
    SetDvar("fire_stage3_burn_time", "10000");
    SetDvar("fire_spread_probability", "1");
    struct Case
    {
        const char *wind;
        int fires;      // after the first fire's spread
        float childX;   // where every child lies in x (0: anywhere)
    };
    const Case cases[] = {
        {"100 0 0", 4, 204.0f},    // strong wind toward +x: the three neighbours on that side
        {"-100 0 0", 4, 156.0f},   // and toward -x
        {"1 0 0", 9, 0.0f},        // weak wind: all eight
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.wind);
        SetDvar("wind_global_vector", c.wind);
        CG_GetImpactView()->time = 1000;
        CG_Init(0);
        ASSERT_TRUE(FireMgr_StartFire(0, Vec3{180, 180, 0}, 1.0f, false));
        RunUntil(fireMgr.fires[0].nextTime + 100);   // stage 1, then stage 2 spreads
        ASSERT_EQ(2, fireMgr.fires[0].stage);
        EXPECT_EQ(c.fires, ActiveFires());
        for (int i = 1; c.childX != 0.0f && i < FIRE_RECORD_COUNT; ++i)
        {
            if (fireMgr.fires[i].cell != -1)
            {
                EXPECT_EQ(c.childX, fireMgr.fires[i].position[0]) << i;
            }
        }
        CG_Shutdown(0);
    }
}

TEST_F(SharedFrameTest, TheStartFireCommandChecksItsWordsAndTellsWhetherAFireStarted)
{
    Cmd_ExecuteString(0, 0, "firemgr_startfire 100 100 0");
    EXPECT_NE(fstest::g_console.find("firemgr_startfire: no level is running\n"), std::string::npos)
        << fstest::g_console;
    CL_Frame(0);
    const char *const refused[] = {
        "firemgr_startfire",
        "firemgr_startfire 100 100",
        "firemgr_startfire 100 100 0 0.5 1",
        "firemgr_startfire 100 x 0",
        "firemgr_startfire 100 100 0z",
        "firemgr_startfire 100 100 0 1.5",
        "firemgr_startfire 100 100 0 -0.1",
        "firemgr_startfire 1e30 100 0",
        "firemgr_startfire nan 100 0",
    };
    for (const char *text : refused)
    {
        fstest::g_console.clear();
        Cmd_ExecuteString(0, 0, text);
        EXPECT_NE(fstest::g_console.find("USAGE: firemgr_startfire <x> <y> <z> [spread probability 0 to 1]\n"),
                  std::string::npos)
            << text << ": " << fstest::g_console;
        EXPECT_EQ(0, ActiveFires()) << text;
    }
    fstest::g_console.clear();
    Cmd_ExecuteString(0, 0, "firemgr_startfire 100 100 0 0.5");
    EXPECT_NE(fstest::g_console.find("firemgr_startfire: fire started at (100 100 0)\n"), std::string::npos)
        << fstest::g_console;
    ASSERT_EQ(1, ActiveFires());
    EXPECT_EQ(0.5f, fireMgr.fires[0].spreadProbability);
    Cmd_ExecuteString(0, 0, "firemgr_startfire 100 100 0");
    EXPECT_NE(fstest::g_console.find("firemgr_startfire: no fire started at (100 100 0)\n"), std::string::npos)
        << fstest::g_console;
}
}   // namespace
