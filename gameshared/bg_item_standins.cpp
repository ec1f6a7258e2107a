// Stand-in until items and weapon pick-ups land: a settable answer for the inventory's free place.
#include "gameshared/bg_item_standins.h"

BgItemStandin bgItemStandin;

void BG_ResetItemStandins()
{
    bgItemStandin = BgItemStandin{};
}

bool BG_PlayerHasFreeWeaponPlace(const PlayerState *, int)
{
    return bgItemStandin.hasFreeWeaponPlace;
}
