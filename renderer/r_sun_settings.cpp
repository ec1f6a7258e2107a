// The world's sun from the sun dvars: what a level without a sun file of its
// own shows, and what the dvars change while it runs.
#include "renderer/r_scene_local.h"

#include <math.h>

#include "core/com_math.h"
#include "core/core.h"
#include "renderer/renderer.h"

namespace
{
// Turns the sun dvars into the form the world's sun record holds: cosines, whole milliseconds,
// half sizes, materials and a direction vector. R_SetSunFromDvars looks up each dvar by name
// through small helpers, which give 0 or an empty name when it does not exist. It overwrites the
// given world's record, and R_LoadSunFile calls it once a file's values are in the dvars.
float DvarFloat(const char *name)
{
    const Dvar *dvar = Dvar_FindVar(name);
    return dvar ? dvar->current.value : 0.0f;
}

float CosOfDegrees(const char *name)
{
    // The factor is pi / 180. Cosine falls as the angle grows: 45 degrees gives about 0.707 and 2
    // degrees about 0.999, so the flare's "min" cosine is the smaller one by default.
    return cosf(DvarFloat(name) * 0.01745329252f);
}

int Milliseconds(const char *name)
{
    // Rounds to the nearest millisecond, as a product just under a whole number would lose one if
    // truncated.
    return (int)lroundf(DvarFloat(name) * 1000.0f);
}

// The material a shader dvar names, its images counted as effects (memory
// category 6); an empty name is the default material.
Material *DvarMaterial(const char *name)
{
    const Dvar *dvar = Dvar_FindVar(name);
    const char *material = dvar && dvar->current.string ? dvar->current.string : "";
    return Material_Register(material, 6);
}
} // namespace

void R_SetSunFromDvars(GfxWorld *world)
{
    if (!world)
        return;
    GfxSunSettings &sun = world->sun;
    sun.spriteMaterial = DvarMaterial("r_sunsprite_shader");
    sun.spriteSize = DvarFloat("r_sunsprite_size");
    sun.flareMaterial = DvarMaterial("r_sunflare_shader");
    sun.flareMinHalfSize = 0.5f * DvarFloat("r_sunflare_min_size");
    sun.flareMaxHalfSize = 0.5f * DvarFloat("r_sunflare_max_size");
    sun.flareMinCos = CosOfDegrees("r_sunflare_min_angle");
    sun.flareMaxCos = CosOfDegrees("r_sunflare_max_angle");
    sun.flareMaxAlpha = DvarFloat("r_sunflare_max_alpha");
    sun.flareFadeInMs = Milliseconds("r_sunflare_fadein");
    sun.flareFadeOutMs = Milliseconds("r_sunflare_fadeout");
    sun.blindMinCos = CosOfDegrees("r_sunblind_min_angle");
    sun.blindMaxCos = CosOfDegrees("r_sunblind_max_angle");
    sun.blindMaxDarken = DvarFloat("r_sunblind_max_darken");
    sun.blindFadeInMs = Milliseconds("r_sunblind_fadein");
    sun.blindFadeOutMs = Milliseconds("r_sunblind_fadeout");
    sun.glareMinCos = CosOfDegrees("r_sunglare_min_angle");
    sun.glareMaxCos = CosOfDegrees("r_sunglare_max_angle");
    sun.glareMaxLighten = DvarFloat("r_sunglare_max_lighten");
    sun.glareFadeInMs = Milliseconds("r_sunglare_fadein");
    sun.glareFadeOutMs = Milliseconds("r_sunglare_fadeout");
    // Zero angles stay in force if the position dvar is missing.
    Vec3 angles = {0.0f, 0.0f, 0.0f};
    if (const Dvar *position = Dvar_FindVar("r_sun_fx_position"))
        angles = {position->current.vector[0], position->current.vector[1], position->current.vector[2]};
    Vec3 forward;
    AngleVectors(angles, &forward, nullptr, nullptr);
    sun.sunDirection[0] = forward.x;
    sun.sunDirection[1] = forward.y;
    sun.sunDirection[2] = forward.z;
    // R_LoadWorldSun zeroes the record first, so this stays 0 for a level whose sun file did not
    // load.
    sun.hasSun = 1;
}
