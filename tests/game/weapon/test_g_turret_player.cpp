// A player on a turret: his seat from his turret animation (the height
// children blended for his height below the gun, the yaw children for the
// gun's yaw, the root motion placing him at the gun and a drop onto the
// floor), the errors of a gun without "tag_weapon" and of an animation
// without children, leaving the gun with a use press, and a gun riding a
// parent taking its player along.
// The gun model is written by the model writer ("tag_weapon" 40 up); the
// player's turret animation is the shared test layout (3 heights of 5 yaws,
// written by the animation writer). Floors are written by the map writer.
#include "tests/game/g_turret_test_support.h"

#include <math.h>

#include <string>
#include <vector>

#include "game/g_init_seams.h"
#include "gameshared/animscript/bg_animscript.h"
#include "gameshared/gameshared.h"

using namespace gdobjtest;

namespace
{
using namespace turretanimtest;

enum
{
    PARENT = 101,
};

class TurretPlayerTest : public turrettest::GunTest
{
protected:
    void SetUp() override
    {
        DObjEntityTest::SetUp();
        SetUpGun("player_turret_h");
        level.time = 1000;
        level.previousTime = 950;
        AddModel("mg_bare", {modeltest::Root("tag_origin"), modeltest::Child("tag_aim", 0, {0, 0, 40})});

        // The player's animation record plays the turret animation on his legs.
        BG_ClearServerAnimScriptData();
        BG_SetServerAnimScriptData(true);
        globalScriptData->numAnimations = list.anims->size;
        globalScriptData->animations[TURRET_ANIM].flags = ANIMFL_EXISTS | ANIMFL_TURRET;
        globalScriptData->animations[CHILDLESS].flags = ANIMFL_EXISTS | ANIMFL_TURRET;
        ci = BG_GetServerClientInfo(0);
        ci->pXAnimTree = XAnimCreateTree(list.anims, modeltest::Alloc);
        ci->legs.animation = &globalScriptData->animations[TURRET_ANIM];
        ci->legs.animationNumber = TURRET_ANIM;
    }
    void TearDown() override
    {
        BG_ClearServerAnimScriptData();
        BG_SetServerAnimScriptData(false);
        TearDownGun();
        DObjEntityTest::TearDown();
    }

    // Player 0 standing at the point with his display object, on the gun.
    static GameEntity *Mount(GameEntity &gun, const Vec3 &at, float viewYaw = 0.0f)
    {
        GameEntity *player = &g_entities[0];
        player->inUse = 1;
        player->client = &g_clients[0];
        player->s.eType = ET_PLAYER;
        player->health = 100;
        player->currentOrigin = at;
        player->mins = {-15, -15, 0};
        player->maxs = {15, 15, 70};
        player->clipmask = 0x2810011;
        player->model = (uint16_t)G_ModelIndex("crate");
        G_DObjUpdate(player);
        PlayerState &ps = g_clients[0].ps;
        ps = PlayerState{};
        ps.groundEntityNum = 1022;
        ps.viewangles[1] = viewYaw;
        G_TurretUse(&gun, player, player);
        return player;
    }
    float Weight(unsigned anim) const
    {
        const unsigned info = XAnimFindInfo(ci->pXAnimTree, anim, 0);
        return info ? XAnim_Info(info)->goalWeight : 0.0f;
    }

    ClientInfo *ci = nullptr;
};

// The gun at the origin facing +x, "tag_weapon" 40 up; the player's seat
// for his height below the gun and the gun's yaw.
TEST_F(TurretPlayerTest, ThePlayerSitsWhereHisTurretAnimationPutsHimOnTheFloorBelow)
{
    struct Case
    {
        const char *what;
        float floor;       // -2000: nothing within the drop
        float standZ;      // the player's height as he mounts
        float viewYaw;     // the gun's yaw follows it
        Vec3 expected;
        unsigned height;   // the height child alone at weight 1; 0 for the blend of 3 and 4
    };
    const float c20 = cosf(20.0f * COM_DEG2RAD), s20 = sinf(20.0f * COM_DEG2RAD);
    const Case cases[] = {
        // 40 below the gun: between the heights -35 and -50 (w = 10 / 15), the seat at the floor.
        {"between two heights", 0, 0, 0, {kBack, 0, 0}, 0},
        // 60 below: the last child examined first already reaches, alone; its seat 10 down drops 10 to
        // the floor (traces stop 0.125 short of what they hit).
        {"beyond the lowest height, dropped onto the floor", -20, -20, 0, {kBack, 0, -19.875f}, 4},
        {"with nothing below, kept at the seat", -2000, -20, 0, {kBack, 0, -10}, 4},
        // The gun turned 20 degrees: past the last yaw child (clamped), the seat turned about the pivot.
        {"turned with the gun", 0, 0, 20, {kBack * c20, kBack * s20, 0}, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Floor(c.floor);
        memset(g_turrets, 0, sizeof(g_turrets));
        GameEntity &gun = Turret();
        GameEntity *player = Mount(gun, {-40, 0, c.standZ}, c.viewYaw);
        G_UpdatePlayerTurret(&gun);
        const PlayerState &ps = g_clients[0].ps;
        EXPECT_TRUE(Near(c.expected, player->currentOrigin, 0.02f))
            << player->currentOrigin.x << " " << player->currentOrigin.y << " " << player->currentOrigin.z;
        EXPECT_TRUE(Near(player->currentOrigin, Vec3{ps.origin[0], ps.origin[1], ps.origin[2]}));
        if (c.height)
        {
            EXPECT_EQ(1.0f, Weight(c.height));
        }
        else
        {
            EXPECT_NEAR(2.0f / 3.0f, Weight(3), 1e-4f);
            EXPECT_NEAR(1.0f / 3.0f, Weight(4), 1e-4f);
        }
        // Gun yaw 0 sits between the middle yaw children; 20 is past the last one.
        if (c.viewYaw == 0.0f && !c.height)
        {
            EXPECT_NEAR(0.5f, Weight(5 + YAWS + 2), 1e-4f);
            EXPECT_NEAR(0.5f, Weight(5 + YAWS + 3), 1e-4f);
        }
        else if (c.viewYaw != 0.0f)
        {
            EXPECT_EQ(1.0f, Weight(5 + YAWS + 4));
            EXPECT_EQ(0.0f, Weight(5 + YAWS + 2));
        }
        G_ClientStopUsingTurret(&gun);
        G_FreeTurret(&gun);
    }
}

TEST_F(TurretPlayerTest, WithoutItsTurretAnimationOrTagWeaponThePlayerStays)
{
    Floor(0);
    GameEntity &bare = Turret("mg_bare");
    GameEntity *player = Mount(bare, {-40, 0, 0});
    G_UpdatePlayerTurret(&bare);
    EXPECT_TRUE(Near(Vec3{-40, 0, 0}, player->currentOrigin));
    EXPECT_NE(std::string::npos,
              testconsole::g_console.find(
                  "WARNING: aborting player positioning on turret since 'tag_weapon' does not exist"))
        << testconsole::g_console;
    G_ClientStopUsingTurret(&bare);
    G_FreeTurret(&bare);

    // An animation that is no turret animation leaves him where he is, quietly.
    testconsole::g_console.clear();
    GameEntity &gun = Turret();
    player = Mount(gun, {-40, 0, 0});
    globalScriptData->animations[TURRET_ANIM].flags = ANIMFL_EXISTS;
    G_UpdatePlayerTurret(&gun);
    EXPECT_TRUE(Near(Vec3{-40, 0, 0}, player->currentOrigin));
    EXPECT_TRUE(testconsole::g_console.empty()) << testconsole::g_console;
}

TEST_F(TurretPlayerTest, ATurretAnimationWithoutChildrenEndsTheLevel)
{
    Floor(0);
    GameEntity &gun = Turret();
    Mount(gun, {-40, 0, 0});
    ci->legs.animation = &globalScriptData->animations[CHILDLESS];
    ci->legs.animationNumber = CHILDLESS | ANIM_TOGGLEBIT;   // the restart bit is no part of the number
    const testerrors::Raised raised = testerrors::RaiseOf([&] { G_UpdatePlayerTurret(&gun); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_NE(std::string::npos, raised.message.find("Player anim '")) << raised.message;
    EXPECT_NE(std::string::npos, raised.message.find("' has no children")) << raised.message;
}

// A use press on the gun sets the player's mount byte to 2 (the use pass):
// his next frame on the gun takes him off it, to where he stood.
TEST_F(TurretPlayerTest, AUsePressTakesThePlayerOffTheGun)
{
    Floor(0);
    GameEntity &gun = Turret();
    GameEntity *player = Mount(gun, {-40, 0, 0});
    EXPECT_EQ(1, player->active);
    G_UpdatePlayerTurret(&gun);
    EXPECT_EQ(1, gun.active) << "still on it";
    player->active = 2;
    G_UpdatePlayerTurret(&gun);
    const PlayerState &ps = g_clients[0].ps;
    EXPECT_EQ(0, gun.active);
    EXPECT_EQ(0, player->active);
    EXPECT_EQ(0, ps.viewlocked);
    EXPECT_EQ(0, ps.eFlags & EF_TURRET_ACTIVE);
    EXPECT_EQ(nullptr, EntHandle_GetEnt(&gun.ownerNum));
    EXPECT_NEAR(-41.0f, player->currentOrigin.x, 1e-3f) << "a unit behind where he took the gun";
}

// A gun linked to a parent's tag: its player hangs at the same tag of the
// parent while he uses it, and is let go when he leaves.
TEST_F(TurretPlayerTest, AGunOnAParentTakesItsPlayerAlong)
{
    Floor(0);
    GameEntity &parent = Modelled(PARENT, "crate", {0, 0, 0});
    GameEntity &gun = Turret();
    ASSERT_TRUE(G_EntLinkTo(&gun, &parent, Tag("tag_lid")));
    GameEntity *player = Mount(gun, {-40, 0, 0});
    ASSERT_NE(nullptr, player->tagInfo);
    EXPECT_EQ(&parent, player->tagInfo->parent);
    EXPECT_EQ(Tag("tag_lid"), player->tagInfo->name);
    const GameClient &client = g_clients[0];
    EXPECT_EQ(-45.0f, client.linkArcs[2]);
    EXPECT_EQ(45.0f, client.linkArcs[3]);
    G_ClientStopUsingTurret(&gun);
    EXPECT_EQ(nullptr, player->tagInfo);
    EXPECT_EQ(0, client.ps.viewlocked);
}
}   // namespace
