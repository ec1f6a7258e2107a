// A material's surface flags as the jointed model bodies read them for the
// surface type of a body. Included through renderer/renderer.h.
#pragma once

#include <stdint.h>

struct Material;

// The material's surface flags (the surface type is bits 20 to 24).
uint32_t Material_GetSurfaceFlags(const Material *material);

// Stand-in until the renderer's materials exist: flags are set per material by tests, 0 for any other.
void Material_SetStandInSurfaceFlags(const Material *material, uint32_t surfaceFlags);
void Material_ResetStandInSurfaceFlags();
