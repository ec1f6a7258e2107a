// What static-model drawing shares with its tests: the layouts of the draw
// streams of surface types 2 to 5, the static-model cache as the back end
// reads it, and the per-instance steps and group loops.
#pragma once

#include <stdint.h>

#include "renderer/r_scene_local.h"

// ---------------------------------------------------------------------------
// Draw streams. Every record lies on a 4-byte boundary of the stream.

// Types 2 and 5: a group is this header, the model surface and `count`
// 16-bit static-model indices padded to 4 bytes. A count of 0 ends the stream.
struct GfxStaticModelGroupHeader
{
    uint32_t countAndLod;   // bits 0-27 the instance count, 28-29 the level of detail
    XSurface *surface;
};
static_assert(sizeof(GfxStaticModelGroupHeader) == 8, "GfxStaticModelGroupHeader layout");

// Type 3: entries until one whose packed word is 0.
struct GfxStaticModelCachedEntry
{
    uint32_t packed;   // bits 16-31 cache entry, 8-15 level of detail, 0-7 surface of that level
    uint32_t repeatCount;
    uint32_t firstIndex;   // in the frame's static-model-cache index buffer
};
static_assert(sizeof(GfxStaticModelCachedEntry) == 12, "GfxStaticModelCachedEntry layout");

// Type 4: a group is this header and `count` 16-bit cache entries padded to
// 4 bytes. A count of 0, or one above the world's static-model count, ends
// the stream.
struct GfxStaticModelCachedGroupHeader
{
    uint32_t count;
    XSurface *surface;   // its triangle count and first triangle
    uint32_t reflectionProbeIndex;
};
static_assert(sizeof(GfxStaticModelCachedGroupHeader) == 12, "GfxStaticModelCachedGroupHeader layout");

enum
{
    R_SMODEL_GROUP_COUNT_MASK = 0x0FFFFFFF,
    R_SMODEL_GROUP_LOD_SHIFT = 28,
    R_SMODEL_CACHE_VERTEX_STRIDE = 32,
    R_SMODEL_CACHE_PAGE_ENTRIES = 4096,
    R_SMODEL_CACHE_ENTRY_BYTES = 512,   // a page is 4,096 entries of 512 bytes
    R_SMODEL_CACHE_PAGE_VERTICES = 65536,
    R_XMODEL_FLAG_LOD_CROSS_FADE = 0x2,   // instances of the model fade between levels
};

// ---------------------------------------------------------------------------
// The static-model cache: entries numbered from 1, each naming its static
// model and where its triangles begin in the cache's index data.

struct GfxStaticModelCacheEntry
{
    uint32_t indexBase;   // in the cache's index data
    uint16_t smodelIndex;
    uint16_t unused;
};
static_assert(sizeof(GfxStaticModelCacheEntry) == 8, "GfxStaticModelCacheEntry layout");

struct GfxStaticModelCache
{
    const GfxStaticModelCacheEntry *entries;   // entry e at entries[e - 1]
    int entryCount;
    const uint16_t *indices;   // the index data, relative to each entry's page
    int indexCount;
};

// The cache the back end draws from (never null).
const GfxStaticModelCache *R_GetStaticModelCache();
// Tests: the cache R_GetStaticModelCache reports (null: an empty one).
void R_SetStaticModelCacheForTest(const GfxStaticModelCache *cache);

// The byte offset in the cache vertex buffer of the 2-megabyte page that
// holds cache entry e (1-based).
inline unsigned R_StaticModelCachePageOffset(int entry)
{
    return (unsigned)((entry - 1) & ~(R_SMODEL_CACHE_PAGE_ENTRIES - 1)) * (unsigned)R_SMODEL_CACHE_ENTRY_BYTES;
}

// The per-instance foliage-wind constants of a static model.
void R_SetStaticModelWindConstants(int smodelIndex, GfxCmdBufContext context, int viewSlot, const float origin[3],
                                   const float eye[3], float *fade);

// ---------------------------------------------------------------------------
// Per instance and per stream

// The instance's world matrix: its axes times its scale, relative to the eye.
void R_SetStaticModelMatrix(GfxCmdBufSourceState *source, const GfxStaticModelDrawInst *inst);
// crossFadeAlpha of an instance of a group drawn at the header's level of detail.
void R_SetStaticModelCrossFade(const GfxStaticModelDrawInst *inst, const GfxTessContext *context, uint32_t header);

// The group loops over a stream; a stream that is cut short, names an
// instance or cache entry that does not exist or a null surface ends there.
void R_DrawStaticModelGroupsLit(const GfxTessContext *context, const uint8_t *stream);
void R_DrawStaticModelGroups(const GfxTessContext *context, const uint8_t *stream);
void R_DrawStaticModelSkinnedGroupsLit(const GfxTessContext *context, const uint8_t *stream);
void R_DrawStaticModelSkinnedGroups(const GfxTessContext *context, const uint8_t *stream);
void R_DrawStaticModelCachedEntries(const GfxTessContext *context, const uint8_t *stream);
void R_DrawStaticModelCachedGroups(const GfxTessContext *context, const uint8_t *stream);
