// The water surface as physics asks it: the height and motion of the surface
// under a point, disturbances of it, and whether a box can be seen.
// Included through renderer/renderer.h.
#pragma once

#include "core/core.h"

enum
{
    R_WATER_PLOP_RECORDS = 32,
};

// The height reported where there is no water.
constexpr float R_NO_WATER_HEIGHT = -32768.0f;

struct WaterSurfaceSample
{
    Vec3 position;
    Vec3 normal;   // (0, 0, 1) without a simulation
    Vec3 motion;   // horizontal motion of the surface
};

// Plop radii and strengths are in this unit, set when the water starts.
extern float r_waterPlopUnit;

float R_GetWaterHeight(const Vec3 &point);
void R_GetWaterSurfaceSample(const Vec3 &point, WaterSurfaceSample *out);
void R_AddWaterPlop(const Vec3 &point, float size, float strength);
bool R_BoxOutsideView(const Vec3 &mins, const Vec3 &maxs);

// Stand-in until the renderer's scene exists: water as a settable plane, a settable view test, calls recorded.
struct RWaterPlop
{
    Vec3 point;
    float size;
    float strength;
};
struct RStandInWater
{
    float height;     // at x = y = 0; R_NO_WATER_HEIGHT: no water
    float slope[2];   // height gained per unit of x and of y
    Vec3 normal;
    Vec3 motion;
    bool boxOutsideView;
    // What was asked and done since the last reset.
    int heightQueries;
    int viewQueries;
    Vec3 lastViewMins, lastViewMaxs;
    int plopCount;   // may pass R_WATER_PLOP_RECORDS; the first ones are kept
    RWaterPlop plops[R_WATER_PLOP_RECORDS];
};
// No water, everything in view, nothing recorded.
void R_ResetStandInWater();
RStandInWater *R_GetStandInWater();
