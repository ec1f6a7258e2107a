// Stand-in: the material registry, until it is built (every name is the default material).
#include "renderer/material/r_material_local.h"
#include "renderer/material/r_techset_local.h"

namespace
{
// Value-initialisation leaves every other field zero, so the record has no technique set and no
// texture, constant or state tables.
Material MakeDefault()
{
    Material material = {};
    material.name = "$default";
    return material;
}
Material s_defaultMaterial = MakeDefault();
} // namespace

// An address constant, so it is non-null even before s_defaultMaterial's own initialiser has run.
Material *rgp_defaultMaterial = &s_defaultMaterial;
Material *rgp_codeMaterials[R_CODE_MATERIAL_COUNT];
// Entries after the first are null pointers, not empty strings.
const char *const r_codeMaterialNames[R_CODE_MATERIAL_COUNT] = {"$default"};
GfxImage *rgp_terrainScorchImages[R_TERRAIN_SCORCH_COUNT];

// Null and empty names get the same record too, so a write through one result shows in all.
Material *Material_Register(const char *, int)
{
    return &s_defaultMaterial;
}
const char *Material_GetName(const Material *material)
{
    return material ? material->name : "";
}
void R_EnumMaterials(void (*)(Material *, void *), void *) {}
void R_SetMaterialListChanged() {}
void R_SetAssetsChanged()
{
    Material_ForceTechniqueSetRemap();
}
Material *Material_RegisterFast(const char *)
{
    return &s_defaultMaterial;
}
Material *Material_RegisterLoose(const char *, int)
{
    return &s_defaultMaterial;
}
Material *Material_Duplicate(const Material *, const char *)
{
    return &s_defaultMaterial;
}
void Material_ForEach(void (*)(Material *)) {}
uint32_t Material_HashName(const char *)
{
    return 0;
}
// Reports a miss with slot 0, in line with Material_HashName; slot is written unchecked and must
// not be null.
bool Material_FindSlot(const char *, int *slot)
{
    *slot = 0;
    return false;
}
Material *Material_FindLoose(const char *)
{
    return nullptr;
}
void R_InitTerrainScorchImages() {}
void Material_ReloadTextures(Material *) {}
void Material_SortAll() {}
// False for both argument orders makes all materials equivalent, still a valid strict weak
// ordering for std::sort.
bool Material_SortLess(const Material *, const Material *)
{
    return false;
}
int Material_GetPrimarySortClass(const Material *)
{
    // The class of a material without depth prepass or float-z technique, as the default record
    // is.
    return 3;
}
int Material_RegisteredCount()
{
    return 0;
}
Material *Material_RegisteredAt(int)
{
    return nullptr;
}
// R_SetMaterialListChanged records nothing, so no change is ever reported.
bool Material_ConsumeMaterialsChanged()
{
    return false;
}
void Material_ClearRegistry() {}
Material *R_CodeMaterial(const char *)
{
    return nullptr;
}
