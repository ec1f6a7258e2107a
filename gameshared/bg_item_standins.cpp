// Stand-in: a settable answer for the inventory's free place. The inventory is a bit per weapon and nothing yet
// bounds how many weapons a touch may add to it; false in the game.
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
