// The per-frame heat of a player's overheating weapons.
#include "tests/game/weapon/g_missile_fixture.h"

#include "game/g_init_seams.h"

using namespace gmissiletest;

namespace
{
TEST_F(MissileTest, AFiringWeaponHeatsAndEveryOwnedOneCools)
{
    const int MG = 20, SPARE = 21;
    // Heat is on a scale of 0 to 100. In the second row 10 gains 20 and loses 10 in the same
    // frame, and the resulting 20 is below the end value of 30, so the overheat ends.
    const struct
    {
        bool firing;
        bool coolWhileFiring;
        int waterLevel;
        float heatBefore;
        float heatAfter;
        int overheatedAfter;
        const char *what;
    } cases[] = {
        {true, false, 0, 10, 30, 1, "firing heats by the rate, without cooling"},
        {true, true, 0, 10, 20, 0, "cooling while firing heats and cools in one frame, down to the end value"},
        {true, false, 0, 95, 100, 1, "at 100 it is overheated"},
        {true, false, 3, 50, 40, 1, "under water it does not heat; above the end value it stays overheated"},
        {false, false, 0, 5, 0, 0, "cooling stops at 0 and ends the overheat"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        for (int w : {MG, SPARE})
        {
            WeaponDef &def = Weapon(w);
            def.overheatWeapon = 1;
            def.overheatRate = 400;     // 20 a frame
            def.cooldownRate = 200;     // 10 a frame
            def.overheatEndVal = 30;
            def.coolWhileFiring = c.coolWhileFiring;
        }
        // Heat is kept by heatIndex, not by weapon number; separate slots keep the two weapons'
        // heat apart.
        Weapon(MG).heatIndex = 3;
        Weapon(SPARE).heatIndex = 4;
        PlayerState &ps = player->client->ps;
        memset(ps.weapons, 0, sizeof(ps.weapons));
        // One bit per weapon, 32 to a word: weapon 20 is bit 20 of word 0.
        ps.weapons[MG >> 5] |= 1u << (MG & 31);
        ps.weapons[SPARE >> 5] |= 1u << (SPARE & 31);
        ps.weapon = MG;
        ps.weaponstate = c.firing ? WEAPON_FIRING : 0;
        ps.waterLevel = c.waterLevel;
        ps.heatpercent[3] = c.heatBefore;
        // Every case starts overheated, so a 0 afterwards shows that the update cleared it.
        ps.overheat[3] = 1;
        ps.heatpercent[4] = 50;
        // The old time must be saved before the clock moves on: the 50 ms between them turn a rate
        // of 400 a second into 20.
        level.previousTime = level.time;
        level.time += 50;
        G_UpdateWeaponHeat(player);
        EXPECT_FLOAT_EQ(c.heatAfter, ps.heatpercent[3]);
        EXPECT_EQ(c.overheatedAfter, ps.overheat[3]);
        EXPECT_FLOAT_EQ(40, ps.heatpercent[4]) << "the owned weapon not in use cools";
    }
}
}   // namespace
