// Stand-in: weapon firing from a move, recorded until it exists.
#include "game/g_local.h"

GamePmoveStandins g_pmoveStandins = {0, -1, 0, -1};

void G_ResetPmoveStandins()
{
    g_pmoveStandins = GamePmoveStandins{0, -1, 0, -1};
}

void G_CalcClientWeaponFire(GameEntity *player)
{
    ++g_pmoveStandins.fireCalcs;
    g_pmoveStandins.lastFirePlayer = player->s.number;
}

int G_GetPlayerActiveWeapon(const PlayerState *ps, int)
{
    ++g_pmoveStandins.activeWeaponCalls;
    if (g_pmoveStandins.activeWeaponAnswer >= 0)
        return g_pmoveStandins.activeWeaponAnswer;
    return (ps->weapFlags & 0x2) ? ps->offHandIndex : ps->weapon;
}
