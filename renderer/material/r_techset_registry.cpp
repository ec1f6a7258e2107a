// The registries of technique sets (loose files: one table of 4096 slots)
// and of techniques (one table of 16384 slots per renderer, one shared
// count), the lookups of both modes, and the per-set release and re-creation
// of the passes' Direct3D objects.
#include <ctype.h>
#include <string.h>

#include "core/core.h"
#include "database/database.h"
#include "renderer/device/r_dvars.h"
#include "renderer/material/r_techset_local.h"

namespace
{
// Open addressing: a set sits at its name's hash or in the next free slot after it, wrapping at
// the end. Sets are not taken out one at a time, because a hole would cut off names stored beyond
// it; Material_ClearTechniqueSets empties the whole table.
TechniqueSet *mtl_techniqueSets[TECHSET_REGISTRY_SIZE];
int mtl_techniqueSetCount;
MaterialTechnique *mtl_techniques[R_RENDERER_COUNT][TECHNIQUE_REGISTRY_SIZE];
// Counts across the renderers' tables, so the limit in Material_RegisterTechnique applies to their
// sum, and the count does not tell how full one table is.
int mtl_techniqueCount;
MaterialTechniqueLoadFn mtl_loadTechnique = Material_LoadTechnique;

// The name hash of both tables: h = c XOR (h * 33) over the bytes. The bytes
// are folded to lower case first, so the names that compare equal without
// regard to case also meet in one probe sequence.
uint32_t Material_HashTechniqueName(const char *name)
{
    uint32_t hash = 0;
    // The inner cast keeps tolower's argument from being negative; the result is then
    // sign-extended, so bytes from 0x80 up also set the high bits. For "ab" the hash is 97, then
    // 98 XOR 3201 = 3299, and "AB" gives the same.
    for (const char *at = name; *at; ++at)
        hash = (uint32_t)(int32_t)(signed char)tolower((unsigned char)*at) ^ (hash * 33);
    return hash;
}

bool FastFiles()
{
    return useFastFile && useFastFile->current.enabled;
}

// The slot holding the name, or the empty slot where it would go; -1 when the
// table is full and the name is not in it.
int Material_FindTechniqueSetSlot(const char *name, bool *found)
{
    const uint32_t start = Material_HashTechniqueName(name);
    for (uint32_t step = 0; step < TECHSET_REGISTRY_SIZE; ++step)
    {
        // The mask does the work of a modulo because the size is a power of two: from start 4095
        // the second probe is slot 0. The limit on step ends the search in a full table.
        const int slot = (int)((start + step) & (TECHSET_REGISTRY_SIZE - 1));
        if (!mtl_techniqueSets[slot])
        {
            *found = false;
            return slot;
        }
        if (I_stricmp(mtl_techniqueSets[slot]->name, name) == 0)
        {
            *found = true;
            return slot;
        }
    }
    *found = false;
    return -1;
}

int Material_FindTechniqueSlot(MaterialTechnique *const *table, const char *name, bool *found)
{
    const uint32_t start = Material_HashTechniqueName(name);
    for (uint32_t step = 0; step < TECHNIQUE_REGISTRY_SIZE; ++step)
    {
        const int slot = (int)((start + step) & (TECHNIQUE_REGISTRY_SIZE - 1));
        if (!table[slot])
        {
            *found = false;
            return slot;
        }
        // A technique with a null name still occupies its slot, so it is stepped over instead of
        // ending the search.
        if (table[slot]->name && I_stricmp(table[slot]->name, name) == 0)
        {
            *found = true;
            return slot;
        }
    }
    *found = false;
    return -1;
}

int Material_CurrentRenderer()
{
    const int renderer = r_rendererInUse ? r_rendererInUse->current.integer : 0;
    // A missing dvar or an out-of-range value falls back to renderer 0, so the result can index
    // mtl_techniques directly.
    return renderer >= 0 && renderer < R_RENDERER_COUNT ? renderer : 0;
}

TechniqueSet *Material_LookUpTechniqueSetLoose(const char *name)
{
    if (!name || !*name)
        return nullptr;
    bool found = false;
    const int slot = Material_FindTechniqueSetSlot(name, &found);
    return found ? mtl_techniqueSets[slot] : nullptr;
}

void Material_CollectTechniqueSetAsset(XAssetHeader header, void *data)
{
    // Adapts the database's callback to the set callback. The address in data is that of visit in
    // Material_ForEachTechniqueSet, so the two structs need the same members in the same order.
    struct Visit
    {
        void (*func)(TechniqueSet *, void *);
        void *data;
    };
    const Visit *visit = (const Visit *)data;
    if (header.data)
        visit->func((TechniqueSet *)header.data, visit->data);
}

void Material_ReleaseTechniqueSetVisit(TechniqueSet *techSet, void *)
{
    Material_ReleaseTechniqueSet(techSet);
}

void Material_ReloadTechniqueSetVisit(TechniqueSet *techSet, void *)
{
    Material_ReloadTechniqueSet(techSet);
}
} // namespace

// ---------------------------------------------------------------------------
// Technique sets

TechniqueSet *Material_FindTechniqueSetLoose(const char *name, bool useDefault)
{
    // Looks without loading, but the fallback goes through registration and can read the default
    // set's file on first use. An empty name with useDefault also gets the default here, whereas
    // the fast version returns null for it.
    TechniqueSet *techSet = Material_LookUpTechniqueSetLoose(name);
    if (!techSet && useDefault)
        techSet = Material_RegisterTechniqueSet("default");
    return techSet;
}

TechniqueSet *Material_FindTechniqueSetFast(const char *name, bool useDefault)
{
    if (!name || !*name)
        return nullptr;
    if (!useDefault && DB_IsDefaultAsset(ASSET_TYPE_TECHSET, name))
        return nullptr;
    return (TechniqueSet *)DB_FindAssetHeader(ASSET_TYPE_TECHSET, name, useDefault).data;
}

namespace
{
TechniqueSet *Material_RegisterTechniqueSet(const char *name, bool preloadVariants)
{
    if (!name || !*name)
        return nullptr;
    // With fast files the database answers, and neither the loose table nor preloading comes into
    // play.
    if (FastFiles())
        return (TechniqueSet *)DB_FindAssetHeader(ASSET_TYPE_TECHSET, name).data;

    bool found = false;
    int slot = Material_FindTechniqueSetSlot(name, &found);
    if (found)
        return mtl_techniqueSets[slot];
    // A failed load leaves nothing in the table, so the caller gets null and the next request for
    // the name tries the file again.
    TechniqueSet *techSet = Material_LoadTechniqueSet(name, Material_CurrentRenderer());
    if (!techSet)
        return nullptr;
    techSet = Material_InsertTechniqueSet(techSet);
    // Comes after the insert, so the base set is already in the table if preloading asks for it.
    // Variants arrive with preloadVariants false, which keeps them from preloading in turn.
    if (preloadVariants && Material_IsTechniqueSetPreloadEnabled())
        Material_PreloadTechniqueSetVariants(name);
    return techSet;
}
}   // namespace

TechniqueSet *Material_RegisterTechniqueSet(const char *name)
{
    return Material_RegisterTechniqueSet(name, true);
}

TechniqueSet *Material_RegisterTechniqueSetVariant(const char *name)
{
    return Material_RegisterTechniqueSet(name, false);
}

// The argument belongs to the registry from here on, so a caller must go on with the returned
// pointer: after a duplicate its own has been freed.
TechniqueSet *Material_InsertTechniqueSet(TechniqueSet *techSet)
{
    bool found = false;
    const int slot = Material_FindTechniqueSetSlot(techSet->name, &found);
    if (found)
    {
        Z_Free(techSet);
        return mtl_techniqueSets[slot];
    }
    // The table is full at 4096 sets: a further one is refused, where a
    // probe for its slot would otherwise never end.
    if (slot < 0 || mtl_techniqueSetCount >= MAX_TECHNIQUE_SETS)
    {
        // Freed before the error is raised, because Com_Error with ERR_DROP leaves this function.
        // The store below counts on that, as slot may be -1 here.
        Z_Free(techSet);
        Com_Error(ERR_DROP, "More than %i technique sets in use", (int)MAX_TECHNIQUE_SETS);
    }
    mtl_techniqueSets[slot] = techSet;
    ++mtl_techniqueSetCount;
    return techSet;
}

int Material_TechniqueSetCount()
{
    return mtl_techniqueSetCount;
}

void Material_ForEachTechniqueSet(void (*func)(TechniqueSet *techSet, void *data), void *data)
{
    if (FastFiles())
    {
        struct
        {
            void (*func)(TechniqueSet *, void *);
            void *data;
        } visit = {func, data};
        DB_EnumAssets(ASSET_TYPE_TECHSET, Material_CollectTechniqueSetAsset, &visit, true);
        return;
    }
    R_EnumTechniqueSets(func, data);
}

void R_EnumTechniqueSets(void (*func)(TechniqueSet *techSet, void *data), void *data)
{
    // Walks the slots, so the order follows the hashes and not the names or the time of loading.
    for (TechniqueSet *techSet : mtl_techniqueSets)
    {
        if (techSet)
            func(techSet, data);
    }
}

// ---------------------------------------------------------------------------
// Techniques

void Material_SetTechniqueLoader(MaterialTechniqueLoadFn load)
{
    mtl_loadTechnique = load ? load : Material_LoadTechnique;
}

MaterialTechnique *Material_RegisterTechnique(int renderer, const char *name)
{
    if (renderer < 0 || renderer >= R_RENDERER_COUNT || !name || !*name)
        return nullptr;
    MaterialTechnique **table = mtl_techniques[renderer];
    bool found = false;
    int slot = Material_FindTechniqueSlot(table, name, &found);
    if (found)
        return table[slot];
    MaterialTechnique *technique = mtl_loadTechnique(name, renderer);
    if (!technique)
        return nullptr;
    // Probed again because the table may have changed while the loader ran, and the slot found
    // before could now hold another technique.
    slot = Material_FindTechniqueSlot(table, name, &found);
    if (found)
        return table[slot];
    if (slot < 0 || mtl_techniqueCount >= MAX_TECHNIQUES)
        Com_Error(ERR_DROP, "More than %i techniques in use", (int)MAX_TECHNIQUES);
    table[slot] = technique;
    ++mtl_techniqueCount;
    return technique;
}

int Material_TechniqueCount()
{
    return mtl_techniqueCount;
}

void Material_ClearTechniques()
{
    // Clears the registry's pointers alone. Sets keep theirs, and Material_ReleaseTechniqueSet
    // works through those.
    memset(mtl_techniques, 0, sizeof(mtl_techniques));
    mtl_techniqueCount = 0;
}

// ---------------------------------------------------------------------------
// Device objects

namespace
{
// Material_StoreTechnique puts one technique under several labels, so fn may meet the same pass
// more than once in a set and has to tolerate that.
template <typename Fn> void ForEachPass(TechniqueSet *techSet, Fn fn)
{
    if (!techSet)
        return;
    for (MaterialTechnique *technique : techSet->techniques)
    {
        if (!technique)
            continue;
        for (int i = 0; i < technique->passCount; ++i)
            fn(&technique->passArray[i]);
    }
}

template <typename Shader> void ReleaseProgram(Shader *shader)
{
    if (shader && shader->prog)
    {
        shader->prog->Release();
        // Null marks the program as released: a repeated visit skips it, and
        // Material_ReloadTechniqueSet sees by it what to create again.
        shader->prog = nullptr;
    }
}
}   // namespace

void Material_ReleaseTechniqueSet(TechniqueSet *techSet)
{
    ForEachPass(techSet, [](MaterialPass *pass) {
        ReleaseProgram(pass->pixelShader);
        ReleaseProgram(pass->vertexShader);
        if (pass->vertexDecl && pass->vertexDecl->isLoaded)
            Material_ReleaseVertexDeclaration(pass->vertexDecl);
    });
}

void Material_ReloadTechniqueSet(TechniqueSet *techSet)
{
    ForEachPass(techSet, [](MaterialPass *pass) {
        // Missing objects are created and live ones left alone, so a reload without a release
        // before it does not replace a program that is already there.
        if (pass->vertexShader && !pass->vertexShader->prog)
            Material_CreateVertexShader(pass->vertexShader);
        if (pass->pixelShader && !pass->pixelShader->prog)
            Material_CreatePixelShader(pass->pixelShader);
        if (pass->vertexDecl && !pass->vertexDecl->isLoaded)
            Material_LoadVertexDeclaration(pass->vertexDecl);
    });
}

void Material_ReleaseAllTechniqueSets()
{
    Material_ForEachTechniqueSet(Material_ReleaseTechniqueSetVisit, nullptr);
}

void Material_ReloadAllTechniqueSets()
{
    Material_ForEachTechniqueSet(Material_ReloadTechniqueSetVisit, nullptr);
}

void Material_ClearTechniqueSets()
{
    // Must come first: the walk reaches the shaders through the sets, and the loop below frees
    // those sets. With fast files the sets belong to the database, so that loop is skipped and
    // just the device objects go.
    Material_ReleaseAllTechniqueSets();
    if (!FastFiles())
    {
        for (TechniqueSet *&techSet : mtl_techniqueSets)
        {
            Z_Free(techSet);
            techSet = nullptr;
        }
        mtl_techniqueSetCount = 0;
    }
    Material_ResetTechniqueSetRemap();
}

// A zone's set goes with its zone: its shaders and vertex declarations live
// in the zone's memory, so their device objects go first.
void R_UnloadTechniqueSet(TechniqueSet *techSet)
{
    // A null set is ignored by ForEachPass, and a program already released is skipped. The set's
    // own memory is not freed here.
    Material_ReleaseTechniqueSet(techSet);
}
