// What the item stand-ins were given, for the tests.
#pragma once

#include "game/g_items.h"

struct ItemStandinCalls
{
    int addAmmoCount;
    int addAmmoWeapon;
    int addAmmoVariant;
    int addAmmoAmount;
    bool addAmmoFillClip;
    int fillClipCount;
    int fillClipWeapon;
    int dropCount;
    int dropEntity;
    int dropWeapon;
    int dropVariant;
    ScrStringId dropTag;
    float dropForwardSpeed;
    float dropUpSpeed;
    int registerCount;
    int lastRegistered;
    int resetCount;
};
extern ItemStandinCalls g_itemStandinCalls;

// The registration flags by item index (weapon + 128 x variant).
bool G_IsWeaponItemRegistered(int itemIndex);
