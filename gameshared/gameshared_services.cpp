// Services that other subsystems use of the shared game logic.
#include "gameshared/gameshared.h"

BgState *BG_CurrentState = nullptr;

void BG_RebuildWeaponTables()
{
    BG_SetupWeaponIndexes();
}
