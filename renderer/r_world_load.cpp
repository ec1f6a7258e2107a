// The loaded world: the renderer's view of a level's render record
// ("gfx_map"). Surfaces, vertices, indices and static-model instances stay in
// the zone where the loader put them; the world points at them once every
// surface has been checked against the record's counts, so no later draw can
// read outside them.
#include <string.h>

#include <vector>

#include "core/core.h"
#include "database/database.h"

#include "renderer/material/r_material_build_local.h"
#include "renderer/material/r_material_local.h"
#include "renderer/r_local.h"
#include "renderer/r_world_local.h"
#include "renderer/renderer.h"

namespace
{
GfxWorld s_loadedWorld;
std::vector<GfxImage *> s_probeImages;
const void *s_currentMap;
GfxWorld *s_currentWorld;

int32_t MapI32(const void *map, uint32_t offset)
{
    int32_t value;
    memcpy(&value, (const char *)map + offset, sizeof(value));
    return value;
}

template <typename T>
T *MapPtr(const void *map, uint32_t offset)
{
    T *value;
    memcpy(&value, (const char *)map + offset, sizeof(value));
    return value;
}

// A table's count: 0 without data, and never negative.
int MapCount(const void *map, uint32_t countOffset, uint32_t dataOffset)
{
    const int32_t count = MapI32(map, countOffset);
    return MapPtr<const void>(map, dataOffset) && count > 0 ? count : 0;
}

const char *WorldName(const GfxWorld *world)
{
    return world->name ? world->name : "";
}

void CheckSurface(const GfxWorld *world, int index)
{
    const GfxSurface &s = world->surfaces[index];
    const char *name = WorldName(world);
    if (!s.material)
        Com_Error(ERR_DROP, "world surface %d of '%s' has no material", index, name);
    if (s.firstVertex < 0 || (int64_t)s.firstVertex + s.vertexCount > world->vertexCount)
        Com_Error(ERR_DROP, "world surface %d of '%s' uses vertices %d to %lld of %d", index, name, s.firstVertex,
                  (long long)s.firstVertex + s.vertexCount, world->vertexCount);
    if (s.baseIndex < 0 || (int64_t)s.baseIndex + 3 * (int64_t)s.triCount > world->indexCount)
        Com_Error(ERR_DROP, "world surface %d of '%s' uses indices %d to %lld of %d", index, name, s.baseIndex,
                  (long long)s.baseIndex + 3 * (long long)s.triCount, world->indexCount);
    if (s.layerDataOffset < 0 || (s.layerDataOffset > 0 && s.layerDataOffset >= world->layerDataBytes))
        Com_Error(ERR_DROP, "world surface %d of '%s' has layer data at %d of %d bytes", index, name,
                  s.layerDataOffset, world->layerDataBytes);
    if (s.lightmapIndex != R_LIGHTMAP_NONE && s.lightmapIndex >= world->lightmapCount)
        Com_Error(ERR_DROP, "world surface %d of '%s' has lightmap %d of %d", index, name, s.lightmapIndex,
                  world->lightmapCount);
    if (s.reflectionProbeIndex != R_REFLECTION_PROBE_NONE && s.reflectionProbeIndex >= world->reflectionProbeCount)
        Com_Error(ERR_DROP, "world surface %d of '%s' has reflection probe %d of %d", index, name,
                  s.reflectionProbeIndex, world->reflectionProbeCount);
    // Indices count from the surface's first vertex: each must name one of
    // its own vertices.
    const uint16_t *indices = world->indices + s.baseIndex;
    for (int i = 0; i < 3 * (int)s.triCount; ++i)
        if (indices[i] >= s.vertexCount)
            Com_Error(ERR_DROP, "world surface %d of '%s' has index %d of %d vertices", index, name, indices[i],
                      (int)s.vertexCount);
}
}   // namespace

void R_BuildWorldFromMap(const void *map, GfxWorld *world)
{
    memset(world, 0, sizeof(*world));
    world->name = MapPtr<const char>(map, GFXMAP_NAME);
    world->version = 0;
    world->indices = MapPtr<const uint16_t>(map, GFXMAP_INDICES);
    world->indexCount = MapCount(map, GFXMAP_INDEX_COUNT, GFXMAP_INDICES);
    world->vertices = MapPtr<const GfxWorldVertex>(map, GFXMAP_VERTICES);
    world->vertexCount = MapCount(map, GFXMAP_VERTEX_COUNT, GFXMAP_VERTICES);
    world->vertexBuffer = MapPtr<IDirect3DVertexBuffer9>(map, GFXMAP_VERTEX_BUFFER);
    world->layerData = MapPtr<const uint8_t>(map, GFXMAP_LAYER_DATA);
    world->layerDataBytes = MapCount(map, GFXMAP_LAYER_BYTES, GFXMAP_LAYER_DATA);
    world->layerVertexBuffer = MapPtr<IDirect3DVertexBuffer9>(map, GFXMAP_LAYER_BUFFER);
    world->surfaces = MapPtr<GfxSurface>(map, GFXMAP_SURFACES);
    world->surfaceCount = MapCount(map, GFXMAP_SURFACE_COUNT, GFXMAP_SURFACES);
    world->smodelInsts = MapPtr<GfxStaticModelDrawInst>(map, GFXMAP_SMODELS);
    world->smodelCount = MapCount(map, GFXMAP_SMODEL_COUNT, GFXMAP_SMODELS);
    world->lightmaps = MapPtr<GfxLightmapImages>(map, GFXMAP_LIGHTMAPS);
    world->lightmapCount = MapCount(map, GFXMAP_LIGHTMAP_COUNT, GFXMAP_LIGHTMAPS);
    // A surface's 16-bit draw-stream index and the key's 16 surface bits
    // cannot name more.
    if (world->surfaceCount > 0x10000)
        Com_Error(ERR_DROP, "world '%s' has %d surfaces, more than %d", WorldName(world), world->surfaceCount,
                  0x10000);

    const char *probes = MapPtr<const char>(map, GFXMAP_PROBES);
    const int probeCount = MapCount(map, GFXMAP_PROBE_COUNT, GFXMAP_PROBES);
    s_probeImages.assign((size_t)probeCount, nullptr);
    for (int i = 0; i < probeCount; ++i)
        s_probeImages[(size_t)i] = MapPtr<GfxImage>(probes, (uint32_t)(i * GFXMAP_PROBE_RECORD_BYTES + 12));
    world->reflectionProbes = s_probeImages.empty() ? nullptr : s_probeImages.data();
    world->reflectionProbeCount = probeCount;
    world->sunPrimaryLightIndex = 1;

    for (int i = 0; i < world->surfaceCount; ++i)
        CheckSurface(world, i);
    for (int i = 0; i < world->smodelCount; ++i)
        if (!world->smodelInsts[i].model)
            Com_Error(ERR_DROP, "static model %d of '%s' has no model", i, WorldName(world));
}

void R_SetCurrentWorldFromMap(const void *map)
{
    s_currentWorld = nullptr;
    s_currentMap = nullptr;
    if (!map)
        return;
    R_BuildWorldFromMap(map, &s_loadedWorld);
    s_currentMap = map;
    s_currentWorld = &s_loadedWorld;
}

const void *R_GetCurrentWorldMap()
{
    return s_currentMap;
}

// The back end may still be drawing the last frame of the world that goes:
// it finishes first.
void R_LoadWorld(const char *name)
{
    if (s_currentWorld)
        R_WaitForBackEnd();
    if (!Dvar_GetBool("useFastFile") || DB_IsDefaultAsset(ASSET_TYPE_GFX_MAP, name))
        R_LoadWorldFromMap(name, nullptr);    // a level without a render part draws no world
    else
        R_LoadWorldFromMap(name, DB_FindAssetHeader(ASSET_TYPE_GFX_MAP, name).data);
}

void R_LoadWorldFromMap(const char *name, const void *map)
{
    R_SetCurrentWorldFromMap(nullptr);
    R_ResetCoronaState();
    if (!map)
        return;
    R_SetCurrentWorldFromMap(map);
    R_LoadWorldSun(s_currentWorld, name);
}

void R_UnloadWorld()
{
    if (s_currentWorld)
        R_WaitForBackEnd();
    R_SetCurrentWorldFromMap(nullptr);
}

void R_SetCurrentWorldForTest(GfxWorld *world)
{
    s_currentWorld = world;
    s_currentMap = nullptr;
}

GfxWorld *R_GetCurrentWorld()
{
    return s_currentWorld;
}

// The zone owns the world's vertex buffers and recreates them itself; the
// world only drops its copies while the device is gone and takes them again.
void R_ReleaseWorld()
{
    if (s_currentMap)
    {
        s_loadedWorld.vertexBuffer = nullptr;
        s_loadedWorld.layerVertexBuffer = nullptr;
    }
}

void R_ReloadWorld()
{
    if (s_currentMap)
    {
        s_loadedWorld.vertexBuffer = MapPtr<IDirect3DVertexBuffer9>(s_currentMap, GFXMAP_VERTEX_BUFFER);
        s_loadedWorld.layerVertexBuffer = MapPtr<IDirect3DVertexBuffer9>(s_currentMap, GFXMAP_LAYER_BUFFER);
    }
}

// Surface keys are the front end's, built each frame from the materials'
// current sort keys; the world keeps none of its own to rebuild.
void R_RefreshWorldSortKeys() {}
