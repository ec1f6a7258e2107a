// The weapon table at level start and weapon names for the server game.
#include "core/core.h"
#include "game/item/g_items.h"
#include "game/g_local.h"
#include "game/weapon/g_weapons.h"
#include "gameshared/gameshared.h"

namespace
{
bool g_ownsWeaponTable;
}   // namespace

void G_SetupWeaponDef()
{
    Com_DevPrintf(CON_CHANNEL_DONT_FILTER, "----------------------\n");
    Com_DevPrintf(CON_CHANNEL_DONT_FILTER, "Game: G_SetupWeaponDef\n");
    // The table is shared with the client game of the process: only a table
    // that holds no weapons is the game's to reset.
    if (!BG_GetNumWeapons())
    {
        g_ownsWeaponTable = true;
        G_ResetRegisteredWeapons();
        BG_ClearWeaponDefs();
        if (level.initializing)
            BG_GetWeaponIndexForName("defaultweapon", G_RegisterWeaponAssets);
    }
    Com_DevPrintf(CON_CHANNEL_DONT_FILTER, "----------------------\n");
}

bool G_OwnsWeaponTable()
{
    return g_ownsWeaponTable;
}

const char *G_GetWeaponName(int weapon)
{
    return BG_GetWeaponDef(weapon)->internalName;
}
