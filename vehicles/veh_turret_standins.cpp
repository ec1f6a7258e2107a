// What the guns ask of the game that it does not offer yet; each is the least the guns need.
#include "vehicles/veh_turret_local.h"

// Stand-in: the game has no trace against an entity's own model parts yet
// (which contents of them count is not settled), so nothing is in the way
// and a plane's gunners fire even through the plane itself.
bool G_TraceOwnModel(GameEntity *, const Vec3 &, const Vec3 &, float *fraction)
{
    *fraction = 1.0f;
    return false;
}
