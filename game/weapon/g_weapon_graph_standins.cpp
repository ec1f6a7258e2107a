// Stand-in until the server's weapons are built: the accuracy graphs load nothing and every weapon passes.
#include "game/game.h"

bool G_LoadWeaponAccuracyGraphs(WeaponDef *)
{
    return true;
}
