// Damaged sun files ("sun/<name>.sun") for the seeded mutation test and the
// long fuzz runs: a sample naming every sun dvar, one damage at a time (cuts,
// odd bytes, quotes, comments, long names and values, values out of range,
// unknown names, repeated lines), and the check that a load left the world's
// sun inside what its dvars allow.
#pragma once

#include <math.h>

#include <string>

#include "core/core.h"
#include "renderer/r_local.h"
#include "tests/support/test_random.h"
#include "tests/support/text_file_damage.h"

namespace sundamage
{
// Every dvar a sun file names, at values other than the defaults.
inline std::string SampleFile()
{
    return "r_sunsprite_shader \"sun\"\n"
           "r_sunsprite_size \"24\"\n"
           "r_sunflare_shader \"sun_flare\"\n"
           "r_sunflare_min_size \"10\"\n"
           "r_sunflare_min_angle \"40\"\n"
           "r_sunflare_max_size \"1200\"\n"
           "r_sunflare_max_angle \"60\"\n"
           "r_sunflare_max_alpha \"0.8\"\n"
           "r_sunflare_fadein \"1.5\"\n"
           "r_sunflare_fadeout \"2\"\n"
           "r_sunblind_min_angle \"20\"\n"
           "r_sunblind_max_angle \"4\"\n"
           "r_sunblind_max_darken \"0.5\"\n"
           "r_sunblind_fadein \"0.25\"\n"
           "r_sunblind_fadeout \"2.5\"\n"
           "r_sunglare_min_angle \"25\"\n"
           "r_sunglare_max_angle \"6\"\n"
           "r_sunglare_max_lighten \"0.5\"\n"
           "r_sunglare_fadein \"0.75\"\n"
           "r_sunglare_fadeout \"1\"\n"
           "r_sun_fx_position \"10 20 30\"\n";
}

// Texts that make a sun file interesting where they land.
inline const char *const kInserts[] = {
    "\"",
    "\n",
    "//",
    "/*",
    "*/",
    "\\",
    ";",
    "\r",
    "\t",
    " ",
    "r_sunsprite_size",
    "r_sunsprite_size \"0\"",
    "r_sunsprite_size \"1e39\"",
    "r_sunflare_max_size \"-1e30\"",
    "r_sunflare_min_angle \"nan\"",
    "r_sunflare_fadein \"inf\"",
    "r_sunblind_fadeout \"1e9\"",
    "r_sunglare_max_lighten \"x\"",
    "r_sun_fx_position \"1e30 -1e30 nan\"",
    "r_sun_fx_position \"1\"",
    "r_sunsprite_shader \"\"",
    "r_sunflare_shader \"no/such/material\"",
    "r_sunflare_shader \"$default\"",
    "r_not_a_sun_dvar \"1\"",
    "r_sunflare_shader",
};

// One damaged copy of good.
inline std::string Damage(testrandom::Random &rng, const std::string &good)
{
    std::string bytes = good;
    const uint32_t kind = rng.Below(7);
    if (textdamage::CommonEdit(rng, bytes, kind, kInserts, 4))
        return bytes;
    switch (kind)
    {
    case 4:   // a name longer than the parser keeps, or a material name longer than any path
    {
        const std::string run(1000 + rng.Below(3000), (char)('a' + rng.Below(26)));
        if (rng.Below(2))
            bytes.insert(rng.Below((uint32_t)bytes.size() + 1), run);
        else
            bytes += (rng.Below(2) ? "r_sunsprite_shader \"" : "r_sunflare_shader \"") + run + "\"\n";
        break;
    }
    case 5:   // an unterminated quote or comment at the end
        bytes += rng.Below(2) ? "r_sunflare_shader \"never ends" : "/* open";
        break;
    default:   // a line repeated many times
        textdamage::RepeatLine(rng, bytes, 200);
        break;
    }
    return bytes;
}

// Empty when the sun is there and every setting lies where its dvar's range
// puts it; else what is wrong.
inline std::string Check(const GfxSunSettings &sun)
{
    if (sun.hasSun != 1)
        return "the world has no sun";
    if (!sun.spriteMaterial || !sun.flareMaterial)
        return "a sun material is missing";
    auto within = [](float value, float low, float high) { return value >= low && value <= high; };
    if (!within(sun.spriteSize, 1.0f, 1000.0f))
        return "sprite size outside its range";
    if (!within(sun.flareMinHalfSize, 0.0f, 5000.0f) || !within(sun.flareMaxHalfSize, 0.0f, 5000.0f))
        return "flare size outside its range";
    for (float cosine :
         {sun.flareMinCos, sun.flareMaxCos, sun.blindMinCos, sun.blindMaxCos, sun.glareMinCos, sun.glareMaxCos})
    {
        if (!within(cosine, -1e-6f, 1.0f))
            return "an angle's cosine outside 0 .. 1";
    }
    for (float fraction : {sun.flareMaxAlpha, sun.blindMaxDarken, sun.glareMaxLighten})
    {
        if (!within(fraction, 0.0f, 1.0f))
            return "a fraction outside 0 .. 1";
    }
    for (int ms : {sun.flareFadeInMs, sun.flareFadeOutMs, sun.blindFadeInMs, sun.blindFadeOutMs, sun.glareFadeInMs,
                   sun.glareFadeOutMs})
    {
        if (ms < 0 || ms > 60000)
            return "a fade time outside 0 .. 60 s";
    }
    const float length = sqrtf(sun.sunDirection[0] * sun.sunDirection[0] + sun.sunDirection[1] * sun.sunDirection[1] +
                               sun.sunDirection[2] * sun.sunDirection[2]);
    if (!within(length, 0.999f, 1.001f))
        return "the sun's direction is not a unit vector";
    return "";
}
}   // namespace sundamage
