// Missiles and water: whether a point lies in it and where an explosion
// under it shows at the surface.
#include "game/weapon/g_missile_local.h"

#include "server/server.h"

bool G_MissileInWater(const Vec3 &point)
{
    return (SV_PointContents(point, CONTENTS_WATER_ONLY) & CONTENTS_WATER_ONLY) != 0;
}

bool G_MissileWaterEffectPoint(const Vec3 &point, int passEntityNum, Vec3 *waterPoint, Vec3 *waterNormal)
{
    const Vec3 raised = {point.x, point.y, point.z + missileDvars.missileWaterMaxDepth->current.value};
    TraceResult water;
    G_TraceCapsule(&water, raised, {0, 0, 0}, {0, 0, 0}, point, passEntityNum, CONTENTS_WATER_ONLY);
    // Starting inside water means the missile lies deeper than the limit.
    if (water.startsolid || water.fraction == 1.0f)
        return false;
    *waterPoint = {raised.x + water.fraction * (point.x - raised.x), raised.y + water.fraction * (point.y - raised.y),
                   raised.z + water.fraction * (point.z - raised.z)};
    *waterNormal = water.normal;
    return true;
}
