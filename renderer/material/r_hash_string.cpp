// The name hash of material textures, constants and shader string
// identifiers: letters hash alike in either case.
#include "renderer/material/r_material_local.h"

uint32_t R_HashString(const char *text)
{
    uint32_t hash = 0;
    for (const signed char *c = (const signed char *)text; *c; ++c)
        hash = (uint32_t)(*c | 0x20) ^ (hash * 33);
    return hash;
}
