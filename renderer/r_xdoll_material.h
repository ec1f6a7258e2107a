// A material's surface flags as the jointed model bodies read them for the
// surface type of a body. Included through renderer/renderer.h.
#pragma once

#include <stdint.h>

struct Material;

// The material's surface flags: the surface type of its first layer in bits
// 20 to 24 (0 for a material without one, or none).
uint32_t Material_GetSurfaceFlags(const Material *material);
