// The height of the water surface over a point: the renderer's water, or a
// water brush above it that nothing solid hides.
#include "gameshared/bg_misc.h"

#include "collision/collision.h"
#include "core/core.h"
#include "renderer/renderer.h"

namespace
{
constexpr int SURF_WATER = 0x20;
constexpr int CONTENTS_WATER = 0x20;
constexpr int MASK_WATER_BLOCKERS = 0x811;   // solid, clip and the like: what hides a water surface
constexpr float WATER_SEARCH_RANGE = 200.0f;
constexpr float WATER_SIGHT_LIFT = 5.0f;
}   // namespace

float BG_GetWaterHeight(const Vec3 &point)
{
    float height = R_GetWaterHeight(point);

    const Vec3 start = {point.x, point.y, point.z + WATER_SEARCH_RANGE};
    const Vec3 end = {point.x, point.y, point.z - WATER_SEARCH_RANGE};
    Vec3 hit;
    if (!CM_PointTraceForSurface(start, end, CONTENTS_WATER, SURF_WATER, &hit, nullptr))
        return height;

    // Only a surface the point can reach counts: not one above a ceiling.
    const Vec3 lifted = {point.x, point.y, point.z + WATER_SIGHT_LIFT};
    float fraction = 0.0f;
    CM_PointTraceForSurface(lifted, hit, MASK_WATER_BLOCKERS, 0, nullptr, &fraction);
    if (fraction == 1.0f && hit.z > height)
        height = hit.z;
    return height;
}
