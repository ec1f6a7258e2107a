// Start-up state of the vehicles' global records, given before WinMain: the
// default physics parameters in the built-in block and both tables, and each
// vehicle record's world-geometry visitor with empty bounds, every record free.
#include "vehicles/vehicles.h"

Vehicle g_vehicles[VEH_MAX_VEHICLES];

// Referred to by the server game so that this file is always linked.
int veh_staticInitAnchor;

namespace
{
struct VehStaticInit
{
    VehStaticInit()
    {
        VEH_InitAllPhysicsParams();
        for (int i = 0; i < VEH_MAX_VEHICLES; ++i)
            CM_InitGeomVisitor(&g_vehicles[i].collision.geomVisitor);
        VEH_ClearVehicles();   // every record free before the first game starts
    }
};

VehStaticInit veh_staticInit;
} // namespace
