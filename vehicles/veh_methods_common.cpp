// The entry check every vehicle method makes on the object it is called on.
#include "vehicles/veh_methods_local.h"

#include "script/script.h"
#include "vehicles/vehicles.h"

GameEntity *VEH_MethodVehicle(scr_entref_t entref)
{
    // The entity number and class together form the object's number; any
    // class but the entity class puts it above 0xffff.
    if (entref.classnum != 0)
    {
        Scr_Error(SCRIPTINSTANCE_SERVER, "not an entity", false);
        return nullptr;
    }
    return VEH_GetVehicleEntity(entref.entnum);
}
