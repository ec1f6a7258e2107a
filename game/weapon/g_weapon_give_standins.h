// What the weapon-giving stand-in was given, for the tests.
#pragma once

struct WeaponGiveStandinCalls
{
    int giveCount;
    int lastWeapon;
    int lastModelVariant;
};
extern WeaponGiveStandinCalls g_weaponGiveStandinCalls;
