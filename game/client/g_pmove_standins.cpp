// Stand-in: weapon firing from a move, recorded until it exists.
#include "game/g_local.h"

GamePmoveStandins g_pmoveStandins = {0, -1};

void G_ResetPmoveStandins()
{
    g_pmoveStandins = GamePmoveStandins{0, -1};
}

void G_CalcClientWeaponFire(GameEntity *player)
{
    ++g_pmoveStandins.fireCalcs;
    g_pmoveStandins.lastFirePlayer = player->s.number;
}
