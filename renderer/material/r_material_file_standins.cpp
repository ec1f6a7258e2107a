// Stand-in: material files and layered materials, until they are read (no material loads).
#include "renderer/material/r_material_local.h"

Material *Material_LoadRaw(const char *, int)
{
    return nullptr;
}
Material *Material_LoadFromFile(const uint8_t *, int, const char *, int, int)
{
    return nullptr;
}
Material *Material_LoadLayered(const char *)
{
    return nullptr;
}
bool Material_BuildStateBits(Material *, uint32_t, const GfxStateBits *)
{
    return false;
}
// Stand-in: the world's material list, until the world loader keeps it (no world).
int R_GetWorldMaterialCount()
{
    return 0;
}
Material *R_GetWorldMaterial(int)
{
    return nullptr;
}
int R_GetWorldVersion()
{
    return 0;
}
