// Stand-ins for what the guns ask of topics not built yet; each is the least the guns need.
#include "vehicles/veh_turret_local.h"

// Stand-in until the game traces against an entity's own model: nothing is in the way.
bool G_TraceOwnModel(GameEntity *, const Vec3 &, const Vec3 &, float *fraction)
{
    *fraction = 1.0f;
    return false;
}
