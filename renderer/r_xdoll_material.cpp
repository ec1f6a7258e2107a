// A material's surface flags as the jointed model bodies read them: the
// surface type of the material's first layer, in bits 20 to 24.
#include "renderer/renderer.h"

#include "renderer/material/r_material_local.h"

uint32_t Material_GetSurfaceFlags(const Material *material)
{
    return material ? (material->layerSurfaceTypes & 0x1Fu) << 20 : 0;
}
