// Stand-in until the renderer's scene exists: water as a settable plane, a settable view test, calls recorded.
#include "renderer/renderer.h"

// Answers height, surface and visibility questions from one shared record, s_water, which callers
// set through the pointer from R_GetStandInWater. Height queries, view tests and plops also leave
// their counts or arguments in it.
float r_waterPlopUnit = 25.0f;

namespace
{
RStandInWater s_water = {
    R_NO_WATER_HEIGHT, {0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, false, 0, 0, {}, {}, 0, {}};

float HeightAt(const Vec3 &point)
{
    // Returned before the slope is added, so a tilted plane can't shift the marker and an equality
    // test against it still works.
    if (s_water.height == R_NO_WATER_HEIGHT)
        return R_NO_WATER_HEIGHT;
    return s_water.height + s_water.slope[0] * point.x + s_water.slope[1] * point.y;
}
}   // namespace

void R_ResetStandInWater()
{
    s_water = RStandInWater{};
    // A zeroed height would mean water at level 0, not no water.
    s_water.height = R_NO_WATER_HEIGHT;
    s_water.normal = Vec3{0.0f, 0.0f, 1.0f};
}

RStandInWater *R_GetStandInWater()
{
    return &s_water;
}

float R_GetWaterHeight(const Vec3 &point)
{
    ++s_water.heightQueries;
    return HeightAt(point);
}

void R_GetWaterSurfaceSample(const Vec3 &point, WaterSurfaceSample *out)
{
    // Calls HeightAt directly, so samples don't raise heightQueries.
    out->position = Vec3{point.x, point.y, HeightAt(point)};
    out->normal = s_water.normal;
    out->motion = s_water.motion;
}

void R_AddWaterPlop(const Vec3 &point, float size, float strength)
{
    // After 40 plops, plopCount is 40 and the array holds the first 32.
    if (s_water.plopCount < R_WATER_PLOP_RECORDS)
        s_water.plops[s_water.plopCount] = RWaterPlop{point, size, strength};
    ++s_water.plopCount;
}

bool R_BoxOutsideView(const Vec3 &mins, const Vec3 &maxs)
{
    ++s_water.viewQueries;
    s_water.lastViewMins = mins;
    s_water.lastViewMaxs = maxs;
    return s_water.boxOutsideView;
}
