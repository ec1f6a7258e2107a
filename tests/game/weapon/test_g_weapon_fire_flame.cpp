// Flame weapons in a started level, loaded from the shipped "flamer" and its
// flame table: the stream handed to the flame system, one bad place at most
// every 125 ms and none while aimed steeply down; and a gas weapon without a
// third-person flame table, which fires nothing and is warned of once.
#include "tests/game/client/g_client_fixture.h"

#include <fstream>
#include <sstream>

#include "ai/ai.h"
#include "ai/ai_badplace_local.h"
#include "game/weapon/g_weapon_fire.h"
#include "game/weapon/g_weapon_fire_seams.h"
#include "gameshared/weapon/bg_weapons.h"
#include "tests/support/test_console.h"

namespace
{
using gclienttest::ClientTest;

// The weapon file as the build ships it in the default game folder, less
// the key given: the test level has no player animation types.
std::string Shipped(const char *name, const std::string &dropKey = "")
{
    std::ifstream in(std::string(VRN_GAME_DIR) + "/main_shared/weapons/sp/" + name, std::ios::binary);
    std::stringstream stream;
    stream << in.rdbuf();
    std::string text = stream.str();
    const size_t key = dropKey.empty() ? std::string::npos : text.find("\\" + dropKey + "\\");
    if (key != std::string::npos)
    {
        const size_t valueEnd = text.find('\\', key + dropKey.size() + 2);
        text.erase(key, valueEnd == std::string::npos ? std::string::npos : valueEnd - key);
    }
    return text;
}

class FlameWeaponTest : public ClientTest
{
protected:
    void BeforeInit() override
    {
        ClientTest::BeforeInit();
        BG_ClearWeaponDefs();
        bg_weaponTable.count = 0;
        levelFiles.Write({
            {"weapons/sp/flamer", Shipped("flamer", "playerAnimType")},
            {"weapons/sp/flamer_table", Shipped("flamer_table")},
            {"weapons/sp/tablelessgas", "WEAPONFILE\\weaponType\\gas\\weaponClass\\gas\\damage\\5"},
        });
    }
    void SetUp() override
    {
        ClientTest::SetUp();
        Spawn(player, 0, 0, 0, 30);
        Badplace_Forget();
        g_flameStreamCalls = FlameStreamCalls{};
    }
    // One firing step of the player's weapon at the level time.
    void Fire(int weapon)
    {
        WeaponFireParms wp;
        wp.weapDef = BG_GetWeaponDef(weapon);
        G_CalcWeaponFireParms(player, &wp);
        G_FireFlamethrower(&wp, player);
    }
    int ArcCount() const
    {
        int count = 0;
        for (int i = 0; i < BADPLACE_MAX; ++i)
            count += Badplace_Get(i)->shape == BADPLACE_FLAME;
        return count;
    }
};

TEST_F(FlameWeaponTest, TheShippedFlamerLaysOneBadPlacePer125MsAndNoneAimedSteeplyDown)
{
    const int flamer = BG_GetWeaponIndexForName("flamer", G_RegisterWeaponAssets);
    ASSERT_NE(0, flamer);
    const FlameTable *table = BG_GetWeaponDef(flamer)->flameTableThirdPersonPtr;
    ASSERT_NE(nullptr, table);
    PlayerState &ps = client->ps;
    ps.weapon = flamer;
    ps.eFlags |= EF_WEAPON_FIRING;
    ps.viewangles[0] = 10;
    ps.viewangles[1] = 30;

    // Every step feeds the stream; two steps 100 ms apart lay one bad place.
    level.time = 10000;
    const int start = level.time;
    Fire(flamer);
    level.time += 100;
    Fire(flamer);
    EXPECT_EQ(2, g_flameStreamCalls.count);
    EXPECT_EQ(player->s.number, g_flameStreamCalls.lastEntnum);
    EXPECT_EQ(1, g_flameStreamCalls.lastFiring);
    EXPECT_EQ(table, g_flameStreamCalls.lastTable);
    EXPECT_NEAR(10.0f, g_flameStreamCalls.lastAngles.x, 1e-3f) << "the fire axis as angles";
    EXPECT_NEAR(30.0f, g_flameStreamCalls.lastAngles.y, 1e-3f);
    ASSERT_EQ(1, ArcCount());
    const BadPlace &arc = *Badplace_Get(0);
    EXPECT_EQ(480.0f, arc.parms.arc.radius);
    EXPECT_EQ(table->flameVar_streamChunkMaxSize * 0.5f, arc.parms.arc.halfHeight);
    EXPECT_EQ(40.0f, arc.parms.arc.halfHeight) << "the shipped table's chunks reach 80";
    EXPECT_NEAR(10.0f, arc.parms.arc.angle0, 1e-4f);
    EXPECT_NEAR(50.0f, arc.parms.arc.angle1, 1e-4f);
    EXPECT_EQ(0xE, arc.teamMask);
    EXPECT_EQ(0, arc.name);
    EXPECT_EQ(250, arc.endTime - start) << "laid at the first step, for 250 ms";
    EXPECT_TRUE(G_HasUsedWeapon(0, flamer));

    // In 50 ms frames the first frame more than 125 ms on lays the next: one every 150 ms.
    level.time = start;
    client->lastFlameBadPlaceTime = start;
    Badplace_Forget();
    for (int t = 0; t <= 600; t += 50)
    {
        level.time = start + t;
        Fire(flamer);
    }
    EXPECT_EQ(4, ArcCount()) << "at 150, 300, 450 and 600";

    // Aimed 50 degrees down or more: the stream flows, no bad place.
    struct Case
    {
        float pitch;
        int arcs;
    } cases[] = {{49.9f, 1}, {50.0f, 0}, {89.0f, 0}, {-60.0f, 1}, {410.0f, 0}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.pitch);
        Badplace_Forget();
        ps.viewangles[0] = c.pitch;
        level.time += 1000;
        const int streams = g_flameStreamCalls.count;
        Fire(flamer);
        EXPECT_EQ(c.arcs, ArcCount());
        EXPECT_EQ(streams + 1, g_flameStreamCalls.count);
    }

    // Not firing, or on a turret: the stream is told so and no bad place is laid.
    ps.viewangles[0] = 0;
    WeaponFireParms aimed;
    aimed.weapDef = BG_GetWeaponDef(flamer);
    G_CalcWeaponFireParms(player, &aimed);
    for (int flags : {0, EF_WEAPON_FIRING | 0x100})
    {
        ps.eFlags = flags;
        Badplace_Forget();
        level.time += 1000;
        G_FireFlamethrower(&aimed, player);   // the turret's view origin needs the turret
        EXPECT_EQ(0, g_flameStreamCalls.lastFiring);
        EXPECT_EQ(0, ArcCount());
    }

    // The frame's upkeep keeps the stream and lays nothing; under water it stops firing.
    ps.eFlags = EF_WEAPON_FIRING;
    Badplace_Forget();
    level.time += 1000;
    G_UpdateFlameStream(player);
    EXPECT_EQ(1, g_flameStreamCalls.lastFiring);
    EXPECT_EQ(0, ArcCount());
    ps.waterLevel = 3;
    G_UpdateFlameStream(player);
    EXPECT_EQ(0, g_flameStreamCalls.lastFiring);
    ps.waterLevel = 0;
    EXPECT_TRUE(G_IsGasWeaponOf(player));

    // Any other shooter is firing while it fires: its own firing bit, no bad place.
    GameEntity *soldier = G_Spawn();
    soldier->s.weapon = flamer;
    soldier->currentOrigin = {300, 0, 0};
    Badplace_Forget();
    WeaponFireParms wp;
    wp.weapDef = BG_GetWeaponDef(flamer);
    G_CalcWeaponFireParms(soldier, &wp);
    level.time += 1000;
    G_FireFlamethrower(&wp, soldier);
    EXPECT_EQ(EF_WEAPON_FIRING, soldier->s.lerp.eFlags & EF_WEAPON_FIRING);
    EXPECT_EQ(soldier->s.number, g_flameStreamCalls.lastEntnum);
    EXPECT_EQ(1, g_flameStreamCalls.lastFiring);
    EXPECT_EQ(0, ArcCount());
    soldier->s.lerp.eFlags = 0;
    EXPECT_TRUE(G_IsGasWeaponOf(soldier));
    G_UpdateFlameStream(soldier);
    EXPECT_EQ(0, g_flameStreamCalls.lastFiring);
    G_FreeEntity(soldier);
}

TEST_F(FlameWeaponTest, AGasWeaponWithoutAThirdPersonFlameTableFiresNothingAndIsWarnedOfOnce)
{
    testconsole::g_console.clear();
    Sys_SetConsoleCapture(testconsole::CaptureConsole);
    const int gas = BG_GetWeaponIndexForName("tablelessgas", G_RegisterWeaponAssets);
    Sys_SetConsoleCapture(nullptr);
    ASSERT_NE(0, gas);
    EXPECT_EQ(nullptr, BG_GetWeaponDef(gas)->flameTableThirdPersonPtr);
    const std::string warning = "gas weapon 'tablelessgas' has no flameTableThirdPerson";
    const size_t first = testconsole::g_console.find(warning);
    EXPECT_NE(std::string::npos, first) << testconsole::g_console;
    EXPECT_EQ(std::string::npos, testconsole::g_console.find(warning, first + 1)) << "once";

    PlayerState &ps = client->ps;
    ps.weapon = gas;
    ps.eFlags |= EF_WEAPON_FIRING;
    for (int i = 0; i < 4; ++i)
    {
        level.time += 200;
        Fire(gas);
        G_UpdateFlameStream(player);
        G_FireWeapon(player, level.time);
    }
    EXPECT_EQ(0, g_flameStreamCalls.count) << "no stream";
    EXPECT_EQ(0, ArcCount()) << "no bad place";

    // The shipped flamer has its table: no warning for it.
    testconsole::g_console.clear();
    Sys_SetConsoleCapture(testconsole::CaptureConsole);
    BG_GetWeaponIndexForName("flamer", G_RegisterWeaponAssets);
    Sys_SetConsoleCapture(nullptr);
    EXPECT_EQ(std::string::npos, testconsole::g_console.find("has no flameTableThirdPerson"));
}
}   // namespace
