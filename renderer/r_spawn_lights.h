// The map's primary lights as the server game's light spawns read them.
// Included through renderer/renderer.h.
#pragma once

#include <stdint.h>

#include "core/core.h"

enum
{
    R_STANDIN_PRIMARY_LIGHTS = 64,
};

struct CompiledPrimaryLight
{
    float colour[3];
    uint8_t exponent;
    Vec3 dir;
    Vec3 origin;
    float radius;
    float cosHalfFovOuter;   // cosine of half the outer cone angle
    float cosHalfFovInner;
};

int R_GetPrimaryLightCount();
// The light of that number, null outside 0 .. count - 1.
const CompiledPrimaryLight *R_GetCompiledPrimaryLight(int index);

// Stand-in until the renderer's world exists: tests set the lights (copied, at most R_STANDIN_PRIMARY_LIGHTS).
void R_SetStandInPrimaryLights(const CompiledPrimaryLight *lights, int count);
