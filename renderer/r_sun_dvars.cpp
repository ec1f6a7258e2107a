// The sun's sprite, flare, blind and glare settings: registered first among
// the renderer's dvars, in the order a sun file lists them.
#include "renderer/r_local.h"

#include "core/core.h"

// Registers the sun's settings under names taken by position from one table, which the sun file
// reader and writer also walk. The index in each call ties a default, range and description to the
// name in that place, so moving a name without its call gives dvars the wrong settings.
// Registration has to come before R_SetSunFromDvars, which reads a dvar it cannot find as 0.
const char *const r_sunDvarNames[R_SUN_DVAR_COUNT] = {
    "r_sunsprite_shader",    "r_sunsprite_size",       "r_sunflare_shader",    "r_sunflare_min_size",
    "r_sunflare_min_angle",  "r_sunflare_max_size",    "r_sunflare_max_angle", "r_sunflare_max_alpha",
    "r_sunflare_fadein",     "r_sunflare_fadeout",     "r_sunblind_min_angle", "r_sunblind_max_angle",
    "r_sunblind_max_darken", "r_sunblind_fadein",      "r_sunblind_fadeout",   "r_sunglare_min_angle",
    "r_sunglare_max_angle",  "r_sunglare_max_lighten", "r_sunglare_fadein",    "r_sunglare_fadeout",
    "r_sun_fx_position",
};

void R_RegisterSunDvars()
{
    const char *const *n = r_sunDvarNames;
    // Only the name is stored here; R_SetSunFromDvars turns it into a material.
    Dvar_RegisterString(n[0], "sun", 0, "name for static sprite; can be any material");
    Dvar_RegisterFloat(n[1], 16.0f, 1.0f, 1000.0f, 0, "diameter in pixels at 640x480 and 80 fov");
    Dvar_RegisterString(n[2], "sun_flare", 0, "name for flare effect; can be any material");
    // A full size, which the world's sun keeps halved: the largest flare's default of 2500 becomes
    // 1250.
    Dvar_RegisterFloat(n[3], 0.0f, 0.0f, 10000.0f, 0, "smallest size of flare effect in pixels at 640x480");
    // "min" means the weakest effect, not the smallest angle: the flare is 0 beyond 45 degrees and
    // full within 2.
    Dvar_RegisterFloat(n[4], 45.0f, 0.0f, 90.0f, 0, "angle from sun in degrees outside which effect is 0");
    Dvar_RegisterFloat(n[5], 2500.0f, 0.0f, 10000.0f, 0, "largest size of flare effect in pixels at 640x480");
    Dvar_RegisterFloat(n[6], 2.0f, 0.0f, 90.0f, 0, "angle from sun in degrees inside which effect is max");
    Dvar_RegisterFloat(n[7], 1.0f, 0.0f, 1.0f, 0, "0-1 vertex color and alpha of sun at max effect");
    // Fade times are in seconds here and whole milliseconds in the world's sun, so 1.0 becomes
    // 1000 and the limit of 60 becomes 60000.
    Dvar_RegisterFloat(n[8], 1.0f, 0.0f, 60.0f, 0, "time in seconds to fade alpha from 0% to 100%");
    Dvar_RegisterFloat(n[9], 1.0f, 0.0f, 60.0f, 0, "time in seconds to fade alpha from 100% to 0%");
    Dvar_RegisterFloat(n[10], 30.0f, 0.0f, 90.0f, 0, "angle from sun in degrees outside which blinding is 0");
    Dvar_RegisterFloat(n[11], 5.0f, 0.0f, 90.0f, 0, "angle from sun in degrees inside which blinding is max");
    Dvar_RegisterFloat(n[12], 0.75f, 0.0f, 1.0f, 0, "0-1 fraction for how black the world is at max blind");
    Dvar_RegisterFloat(n[13], 0.5f, 0.0f, 60.0f, 0, "time in seconds to fade blind from 0% to 100%");
    Dvar_RegisterFloat(n[14], 3.0f, 0.0f, 60.0f, 0, "time in seconds to fade blind from 100% to 0%");
    Dvar_RegisterFloat(n[15], 30.0f, 0.0f, 90.0f, 0, "angle from sun in degrees inside which glare is maximum");
    Dvar_RegisterFloat(n[16], 5.0f, 0.0f, 90.0f, 0, "angle from sun in degrees inside which glare is minimum");
    Dvar_RegisterFloat(n[17], 0.75f, 0.0f, 1.0f, 0, "0-1 fraction for how white the world is at max glare");
    Dvar_RegisterFloat(n[18], 0.5f, 0.0f, 60.0f, 0, "time in seconds to fade glare from 0% to 100%");
    Dvar_RegisterFloat(n[19], 3.0f, 0.0f, 60.0f, 0, "time in seconds to fade glare from 100% to 0%");
    // One range serves all three components. They are angles, not a point in the world, and end up
    // as a direction vector.
    Dvar_RegisterVec3(n[20], 0.0f, 0.0f, 0.0f, -360.0f, 360.0f, 0, "Position in degrees of the sun effect");
}
