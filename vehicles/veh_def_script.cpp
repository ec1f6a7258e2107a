// The builtin "precachevehicle": a level script loads a vehicle type and its
// turret weapon while the level starts.
#include "vehicles/vehicles.h"

#include "core/core.h"
#include "game/game.h"
#include "gameshared/gameshared.h"
#include "script/script.h"

void GScr_PrecacheVehicle()
{
    const int inst = SCRIPTINSTANCE_SERVER;
    const char *name = Scr_GetString(inst, 0);
    if (!G_LevelRegistrationAllowed())
    {
        Scr_Error(inst, "precacheVehicle must be called before any wait statements in the level script\n", false);
        return;
    }
    const VehicleInfo *info = VEH_GetVehicleInfo(VEH_FindVehicleInfo(name));
    if (!info)
    {
        Scr_Errorf(inst, false, "Cannot find vehicle info for [%s]\n", name);
        return;
    }
    BG_GetWeaponIndexForName(info->turretWeapon, G_RegisterWeaponAssets);
}
