// The material registry: names to materials. Loose materials live in a hash
// of their own (2047 slots, linear probing) and in a registration list that
// the sort reorders; with fast files the asset database finds them. Names
// that cannot be had resolve to a copy of "$default" under their own name,
// so that the warning shows once and later requests find the copy.
#include "renderer/material/r_material_registry_local.h"

#include <string.h>

#include "core/core.h"
#include "core/universal/com_memory.h"
#include "database/database.h"
#include "renderer/material/r_techset_local.h"

Material *rgp_defaultMaterial;

namespace
{
Material *mtl_hash[MATERIAL_HASH_SLOTS];
Material *mtl_list[R_MAX_MATERIALS];
int mtl_count;
bool mtl_materialsChanged;
MaterialLoadRawFn mtl_loadRaw = Material_LoadRaw;
MaterialFindFastFn mtl_findFast;

bool FastFiles()
{
    return useFastFile && useFastFile->current.enabled;
}

Material *FindFastInDatabase(const char *name)
{
    return static_cast<Material *>(DB_FindAssetHeader(ASSET_TYPE_MATERIAL, name).data);
}

// The default material for an empty name: the registered one, else the
// database's with fast files; loose, without one, nothing can stand in.
Material *DefaultMaterial()
{
    if (rgp_defaultMaterial)
        return rgp_defaultMaterial;
    if (FastFiles())
        return Material_RegisterFast("$default");
    Com_Error(ERR_FATAL, "couldn't load material '$default'");
}

struct EnumContext
{
    void (*func)(Material *material, void *data);
    void *data;
};

void EnumAsset(XAssetHeader header, void *data)
{
    const EnumContext *context = static_cast<const EnumContext *>(data);
    if (header.data)
        context->func(static_cast<Material *>(header.data), context->data);
}
} // namespace

void Material_SetRawLoader(MaterialLoadRawFn load)
{
    mtl_loadRaw = load ? load : Material_LoadRaw;
}

void Material_SetFastFinder(MaterialFindFastFn find)
{
    mtl_findFast = find;
}

uint32_t Material_HashName(const char *name)
{
    uint32_t hash = 0;
    for (const char *c = name; *c; ++c)
        hash = (uint32_t)(int32_t)(signed char)*c ^ (hash * 33u);
    return hash % MATERIAL_HASH_SLOTS;
}

bool Material_FindSlot(const char *name, int *slot)
{
    const int start = (int)Material_HashName(name);
    int index = start;
    do
    {
        const Material *material = mtl_hash[index];
        if (!material)
        {
            *slot = index;
            return false;
        }
        if (strcmp(material->name, name) == 0)
        {
            *slot = index;
            return true;
        }
        index = (index + 1) % MATERIAL_HASH_SLOTS;
    } while (index != start);
    // Every slot holds another material: there is nowhere to insert.
    *slot = -1;
    return false;
}

Material *Material_FindLoose(const char *name)
{
    int slot;
    return name && Material_FindSlot(name, &slot) ? mtl_hash[slot] : nullptr;
}

void Material_AddToRegistry(Material *material, int slot)
{
    // The hash has one slot fewer than the list: the 2048th would find none.
    if (mtl_count >= R_MAX_MATERIALS - 1 || slot < 0 || slot >= MATERIAL_HASH_SLOTS)
        Com_Error(ERR_FATAL, "Too many unique materials (%i or more)\n", R_MAX_MATERIALS);
    mtl_materialsChanged = true;
    material->hashIndex = (uint16_t)slot;
    const uint64_t indexBits = (uint64_t)0x7FF << 33;
    material->drawSurf = (material->drawSurf & ~indexBits) | ((uint64_t)(mtl_count & 0x7FF) << 33);
    mtl_list[mtl_count] = material;
    mtl_hash[slot] = material;
    ++mtl_count;
}

Material *Material_Duplicate(const Material *source, const char *name)
{
    int slot;
    if (Material_FindSlot(name, &slot))
    {
        // The record stays where the hash and the sort list know it: its
        // name, slot and place in the draw-surface key are its own.
        Material *existing = mtl_hash[slot];
        if (existing != source)
        {
            const char *ownName = existing->name;
            const uint16_t ownSlot = existing->hashIndex;
            const uint64_t indexBits = (uint64_t)0x7FF << 33;
            const uint64_t ownIndex = existing->drawSurf & indexBits;
            memcpy(existing, source, sizeof(Material));
            existing->name = ownName;
            existing->hashIndex = ownSlot;
            existing->drawSurf = (existing->drawSurf & ~indexBits) | ownIndex;
        }
        mtl_materialsChanged = true;
        return existing;
    }
    const size_t nameSize = strlen(name) + 1;
    Material *copy = static_cast<Material *>(Hunk_AllocAlign(32, (int)(sizeof(Material) + nameSize)));
    memcpy(copy, source, sizeof(Material));
    char *storedName = reinterpret_cast<char *>(copy + 1);
    memcpy(storedName, name, nameSize);
    copy->name = storedName;
    if (source->stateBitsCount && source->stateBitsTable)
    {
        const int size = (int)(source->stateBitsCount * sizeof(GfxStateBits));
        copy->stateBitsTable = static_cast<GfxStateBits *>(Hunk_AllocAlign(32, size));
        memcpy(copy->stateBitsTable, source->stateBitsTable, (size_t)size);
    }
    if (source->textureCount && source->textureTable)
    {
        const int size = (int)(source->textureCount * sizeof(MaterialTextureDef));
        copy->textureTable = static_cast<MaterialTextureDef *>(Hunk_AllocAlign(32, size));
        memcpy(copy->textureTable, source->textureTable, (size_t)size);
    }
    if (source->constantCount && source->constantTable)
    {
        const int size = (int)(source->constantCount * sizeof(MaterialConstantDef));
        copy->constantTable = static_cast<MaterialConstantDef *>(Hunk_AllocAlign(32, size));
        memcpy(copy->constantTable, source->constantTable, (size_t)size);
    }
    Material_AddToRegistry(copy, slot);
    return copy;
}

Material *Material_MakeDefault(const char *name)
{
    if (!rgp_defaultMaterial)
        Com_Error(ERR_FATAL, "couldn't load material '$default'");
    Com_PrintWarning(CON_CHANNEL_GFX, "WARNING: Could not find material '%s'\n", name);
    return Material_Duplicate(rgp_defaultMaterial, name);
}

Material *Material_RegisterLoose(const char *name, int imageTrack)
{
    int slot;
    if (Material_FindSlot(name, &slot))
        return mtl_hash[slot];
    Material *material = mtl_loadRaw(name, imageTrack);
    if (!material)
        return Material_MakeDefault(name);
    // The file may name the material otherwise ("mc/" names), and loading
    // it may have registered others: its slot is looked up again.
    if (Material_FindSlot(material->name, &slot))
        return mtl_hash[slot];
    Material_AddToRegistry(material, slot);
    if (!rgp_defaultMaterial && strcmp(material->name, "$default") == 0)
        rgp_defaultMaterial = material;
    return material;
}

Material *Material_RegisterFast(const char *name)
{
    return mtl_findFast ? mtl_findFast(name) : FindFastInDatabase(name);
}

namespace
{
// A process whose renderer never started (a dedicated server, a tool, a
// test of the game code) reads no material files and draws nothing, yet its
// callers keep the materials they name: every name resolves to one record
// that names the default material and no technique set, and nothing is
// registered or printed.
Material *NoRendererMaterial()
{
    static Material material = [] {
        Material record = {};
        record.name = "$default";
        memset(record.stateBitsEntry, MTL_STATE_BITS_ENTRY_NONE, sizeof(record.stateBitsEntry));
        return record;
    }();
    return &material;
}
} // namespace

Material *Material_Register(const char *name, int imageTrack)
{
    if (!rgp_defaultMaterial && !R_IsRendererRunning() && mtl_loadRaw == Material_LoadRaw && !FastFiles())
        return NoRendererMaterial();
    if (!name || !name[0])
        return DefaultMaterial();
    if (FastFiles())
        return Material_RegisterFast(name);
    return Material_RegisterLoose(name, imageTrack);
}

const char *Material_GetName(const Material *material)
{
    return material && material->name ? material->name : "";
}

void Material_ForEach(void (*callback)(Material *material))
{
    for (Material *material : mtl_hash)
    {
        if (material)
            callback(material);
    }
}

void R_EnumMaterials(void (*func)(Material *material, void *data), void *data)
{
    if (FastFiles())
    {
        EnumContext context = {func, data};
        DB_EnumAssets(ASSET_TYPE_MATERIAL, EnumAsset, &context, false);
        return;
    }
    for (Material *material : mtl_hash)
    {
        if (material)
            func(material, data);
    }
}

int Material_RegisteredCount()
{
    return mtl_count;
}

Material *Material_RegisteredAt(int index)
{
    return index >= 0 && index < mtl_count ? mtl_list[index] : nullptr;
}

// The sort refills the list from the database with fast files.
void Material_SetRegisteredList(Material *const *materials, int count)
{
    if (count > R_MAX_MATERIALS)
        count = R_MAX_MATERIALS;
    if (materials != mtl_list)
        memmove(mtl_list, materials, (size_t)count * sizeof(Material *));
    mtl_count = count;
}

Material **Material_RegisteredList()
{
    return mtl_list;
}

void R_SetMaterialListChanged()
{
    mtl_materialsChanged = true;
}

// Zones finished loading: their technique sets are remapped at the start of
// the next frame, even when no feature dvar changed (the remap marks the
// materials changed).
void R_SetAssetsChanged()
{
    Material_ForceTechniqueSetRemap();
}

bool Material_ConsumeMaterialsChanged()
{
    const bool changed = mtl_materialsChanged;
    mtl_materialsChanged = false;
    return changed;
}

void Material_ClearRegistry()
{
    memset(mtl_hash, 0, sizeof(mtl_hash));
    memset(mtl_list, 0, sizeof(mtl_list));
    mtl_count = 0;
    // What these pointed at lived in the hunk, which goes with them.
    rgp_defaultMaterial = nullptr;
    memset(rgp_codeMaterials, 0, sizeof(rgp_codeMaterials));
    memset(rgp_terrainScorchImages, 0, sizeof(rgp_terrainScorchImages));
}
