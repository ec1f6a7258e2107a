// The name hashes of the material tables: R_HashString for material
// textures, constants and shader string identifiers (letters hash alike in
// either case), and the registries' slot hash of state maps and shaders.
#include "renderer/material/r_material_local.h"

uint32_t R_HashString(const char *text)
{
    uint32_t hash = 0;
    for (const signed char *c = (const signed char *)text; *c; ++c)
        hash = (uint32_t)(*c | 0x20) ^ (hash * 33);
    return hash;
}

uint32_t Material_HashRegistryName(const char *name)
{
    uint32_t hash = 0;
    for (const unsigned char *c = (const unsigned char *)name; *c; ++c)
        hash = *c ^ (hash * 33);
    return hash;
}
