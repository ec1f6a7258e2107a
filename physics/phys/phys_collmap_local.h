// Collision-map building shared by the text passes and the brush builder.
#pragma once

#include "physics/phys/phys_collmap.h"

// Builds a brush from its side planes (normal and dist filled, at most
// PHYS_COLLMAP_MAX_SIDES); null when the brush is refused. path and
// brushIndex name the brush in messages.
PhysCollmapBrush *PhysCollmap_BuildBrush(const Plane *sides, int sideCount, const char *path, int brushIndex,
                                         PhysCollmapAllocFn alloc);
