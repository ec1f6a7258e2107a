// Static models: the world's placed model instances, drawn from the front
// end's pre-sorted draw streams. Rigid and skinned groups draw each instance
// with its own world matrix; the cached forms draw many instances whose
// vertices the static-model cache has already placed, with one call.
//
// A stream comes from the frame and names instances and cache entries by
// number, so every count, index and pointer is checked before it is used: a
// stream that runs past the stream buffer, names an instance or entry that
// does not exist or a null surface ends there (the surface is still
// consumed).
#include <stdint.h>

#include <initializer_list>

#include "animation/animation.h"
#include "renderer/backend/rb_draw_local.h"
#include "renderer/backend/rb_smodel_local.h"
#include "renderer/backend/rb_source_local.h"
#include "renderer/backend/rb_state_local.h"
#include "renderer/device/r_dvars.h"
#include "renderer/r_image.h"

namespace
{
const GfxScaledPlacement k_identityPlacement = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, 1.0f};

const char *MaterialName(const Material *material)
{
    return material && material->name ? material->name : "<none>";
}

GfxCmdBufContext Context(const GfxTessContext *context)
{
    return GfxCmdBufContext{context->source, context->state};
}

// Reads a stream forward, never past the stream buffer's end.
size_t IndexArrayBytes(uint32_t count)
{
    return ((size_t)count * sizeof(uint16_t) + 3) & ~(size_t)3;
}

struct StreamReader
{
    const uint8_t *at;
    const uint8_t *end;

    template <typename Record> const Record *Take() { return Take<Record>(sizeof(Record)); }
    // A record followed by its array, `bytes` in all.
    template <typename Record> const Record *Take(size_t bytes)
    {
        if (at > end || bytes > (size_t)(end - at))
            return nullptr;
        const Record *record = (const Record *)at;
        at += bytes;
        return record;
    }
    // A group header and the index array behind it: `countOf` reads the
    // index count from the header's first word. Null when the stream ends,
    // the count is 0 or above `maxCount`, or the group has no surface.
    template <typename Header, typename CountOf> const Header *TakeGroup(CountOf countOf, uint32_t maxCount,
                                                                         uint32_t *count)
    {
        const Header *group = Take<Header>(sizeof(uint32_t));
        if (!group || !countOf(group) || countOf(group) > maxCount)
            return nullptr;
        *count = countOf(group);
        at = (const uint8_t *)group;
        if (!Take<Header>(sizeof(*group) + IndexArrayBytes(*count)) || !group->surface)
            return nullptr;
        return group;
    }
};

StreamReader Reader(const GfxTessContext *context, const uint8_t *stream)
{
    const GfxFrameDrawData *draw = RB_TessDrawData(context);
    const uint8_t *end = draw->streams + R_FRAME_STREAM_BYTES;
    // Records are 4-byte aligned; a stream that is not is refused whole.
    return StreamReader{((uintptr_t)stream & 3) ? end : stream, end};
}

const GfxStaticModelDrawInst *Instance(const GfxWorld *world, unsigned smodelIndex)
{
    if (!world || !world->smodelInsts || smodelIndex >= (unsigned)world->smodelCount)
        return nullptr;
    return &world->smodelInsts[smodelIndex];
}

const GfxStaticModelCacheEntry *CacheEntry(int entry)
{
    const GfxStaticModelCache *cache = R_GetStaticModelCache();
    if (entry < 1 || entry > cache->entryCount || !cache->entries)
        return nullptr;
    // The entry's whole page must lie in the cache vertex buffer.
    if ((size_t)R_StaticModelCachePageOffset(entry) + (size_t)R_SMODEL_CACHE_PAGE_VERTICES * 32 >
        (size_t)R_SMODEL_CACHE_VB_SIZE)
        return nullptr;
    return &cache->entries[entry - 1];
}

// The surface `surf` of level of detail `lod` of a model, or null.
const XSurface *LodSurface(const XModel *model, int lod, int surf)
{
    if (!model || !model->surfs || lod >= XMODEL_MAX_LODS)
        return nullptr;
    const XModelLodInfo &info = model->lodInfo[lod];
    if (surf >= info.numsurfs || info.surfIndex + surf >= model->numsurfs)
        return nullptr;
    return &model->surfs[info.surfIndex + surf];
}

void MarkWorldMatrixChanged(GfxCmdBufSourceState *source)
{
    for (int base :
         {R_MATRIX_WORLD, R_MATRIX_WORLD_VIEW, R_MATRIX_WORLD_VIEW_PROJECTION, R_MATRIX_WORLD_OUTDOOR_LOOKUP})
        ++source->matrixVersions[base];
    // The matrix just written is its own base.
    source->constVersions[R_CodeMatrixIndex(R_MATRIX_WORLD, R_FORM_MATRIX)] = source->matrixVersions[R_MATRIX_WORLD];
}

// Uploads the constants that changed since the pass's arguments were last set.
void Commit(const GfxTessContext *context)
{
    R_SetPassPerPrimArguments(context->source, context->state);
}

void Draw(const GfxTessContext *context, int vertexCount, int triCount, int baseIndex)
{
    if (triCount <= 0 || rb_drawFailed)
        return;
    const GfxDrawPrimArgs args = {baseIndex, triCount, vertexCount};
    R_DrawIndexedPrimitive(&context->state->prim, &args);
}

void SetIndices(GfxCmdBufState *state, IDirect3DIndexBuffer9 *buffer)
{
    if (state->prim.indexBuffer != buffer)
        R_SetIndices(&state->prim, buffer);
}

// The dynamic index buffer the next R_UploadIndices appends to.
DynamicBufferState *DynamicIndices()
{
    return r_buffers.currentIb ? r_buffers.currentIb : &r_buffers.dynamicIb;
}

// Room for `count` indices behind the used part of the dynamic index buffer,
// from its start when they do not fit; the first index, or -1 when they
// cannot fit at all.
int DynamicIndexSpace(int count)
{
    DynamicBufferState *ib = DynamicIndices();
    if (ib->used + count > ib->total)
    {
        ib = r_buffers.currentIb = &r_buffers.dynamicIb;
        ib->used = 0;
    }
    if (count <= 0 || count > ib->total || !ib->buffer)
        return -1;
    return ib->used;
}

// What every static-model type sets before its stream.
void BeginStaticModels(const GfxTessContext *context, int vertexType)
{
    GfxCmdBufSourceState *source = context->source;
    GfxCmdBufState *state = context->state;
    R_UndoDepthHack(source);
    state->vertexType = vertexType;
    R_SetupPassVertexDeclAndShader(state);
    const int depthRange = R_SourceDefaultDepthRange(source);
    if (state->depthRangeType != depthRange)
        R_SetDepthRangeType(state, depthRange);
    // Static models never receive shadow cookies.
    if (RB_TessIsLit(context))
        R_SetShadowCookieTexture(source, false);
    // After the cookie: it is a per-object texture, and instances send only
    // their per-primitive arguments.
    R_SetPassObjectArguments(Context(context));
}

void BeginCachedStaticModels(const GfxTessContext *context)
{
    BeginStaticModels(context, 15);
    GfxCmdBufSourceState *source = context->source;
    if (source->placement != &k_identityPlacement)
        R_SetModelPlacement(source, &k_identityPlacement);
    if (RB_TessIsLit(context))
        R_SetCodeConstant(source, CONST_SRC_CODE_BASE_LIGHTING_COORDS, 0.0f, 0.0f, 0.5f, 1.0f);
}

bool CanDraw(const GfxTessContext *context)
{
    return RB_TessDrawData(context) && context->state->pass && !rb_drawFailed;
}

// The stream of the batch's first surface, or null.
const uint8_t *FirstStream(const GfxTessContext *context)
{
    return R_DrawSurfStream(RB_TessDrawData(context), context->info->drawSurfs[context->firstSurf]);
}

// A group of instances of one surface; its header's low bits count them.
const GfxStaticModelGroupHeader *TakeInstanceGroup(StreamReader &reader, uint32_t *count)
{
    return reader.TakeGroup<GfxStaticModelGroupHeader>(
        [](const GfxStaticModelGroupHeader *header) { return header->countAndLod & R_SMODEL_GROUP_COUNT_MASK; },
        R_SMODEL_GROUP_COUNT_MASK, count);
}

// One instance's probe, world matrix, lighting and wind, committed.
template <bool lit>
void SetInstanceConstants(const GfxTessContext *context, const GfxStaticModelDrawInst *inst, uint16_t smodelIndex)
{
    GfxCmdBufSourceState *source = context->source;
    if (lit)
        R_BindReflectionProbe(source, context->state, inst->reflectionProbeIndex);
    R_SetStaticModelMatrix(source, inst);
    if (lit)
        R_SetModelLightingCoordsConstant(source, inst->lightingHandle);
    Commit(context);
    float fade;
    R_SetStaticModelWindConstants(smodelIndex, Context(context), 0, inst->origin, source->eyeOffset, &fade);
}

// Walks the groups of instances in a stream: bindSurface(surface) binds a
// group's buffers and says whether it can draw, drawInstance(group,
// instance, index) draws one instance. An instance past the world's ends
// the walk, drawable or not.
template <typename BindSurface, typename DrawInstance>
void ForEachInstanceGroup(const GfxTessContext *context, const uint8_t *stream, BindSurface bindSurface,
                          DrawInstance drawInstance)
{
    const GfxWorld *world = R_GetCurrentWorld();
    StreamReader reader = Reader(context, stream);
    for (;;)
    {
        uint32_t count;
        const GfxStaticModelGroupHeader *group = TakeInstanceGroup(reader, &count);
        if (!group)
            return;
        const uint16_t *indices = (const uint16_t *)(group + 1);
        const bool drawable = bindSurface(group->surface);
        for (uint32_t i = 0; i < count; ++i)
        {
            const GfxStaticModelDrawInst *inst = Instance(world, indices[i]);
            if (!inst)
                return;
            if (drawable)
                drawInstance(group, inst, indices[i]);
        }
    }
}

template <bool lit> void DrawRigidGroups(const GfxTessContext *context, const uint8_t *stream)
{
    GfxCmdBufState *state = context->state;
    ForEachInstanceGroup(
        context, stream,
        [&](const XSurface *surf) {
            IDirect3DIndexBuffer9 *ib = (IDirect3DIndexBuffer9 *)surf->indexBuffer;
            IDirect3DVertexBuffer9 *vb = (IDirect3DVertexBuffer9 *)surf->vertexBuffer;
            // A surface without its device buffers has nothing to draw from.
            if (!ib || !vb)
                return false;
            SetIndices(state, ib);
            R_SetStreamSource(&state->prim, vb, 0, XSURFACE_VERTEX_SIZE);
            return true;
        },
        [&](const GfxStaticModelGroupHeader *group, const GfxStaticModelDrawInst *inst, uint16_t smodelIndex) {
            SetInstanceConstants<lit>(context, inst, smodelIndex);
            R_SetStaticModelCrossFade(inst, context, group->countAndLod);
            Draw(context, group->surface->vertCount, group->surface->triCount, 0);
        });
}

template <bool lit> void DrawSkinnedGroups(const GfxTessContext *context, const uint8_t *stream)
{
    GfxCmdBufState *state = context->state;
    int baseIndex = 0;
    ForEachInstanceGroup(
        context, stream,
        [&](const XSurface *surf) {
            // Copies of the surface's indices and vertices in the dynamic
            // buffers; a surface that has none, or more than those buffers
            // hold, draws nothing.
            const DynamicBufferState &dvb = r_buffers.dynamicVb;
            baseIndex = 0;
            if (!surf->triIndices || !surf->verts || !surf->triCount || !surf->vertCount || !dvb.buffer ||
                surf->vertCount * (int)sizeof(GfxVertex) > dvb.total || DynamicIndexSpace(surf->triCount * 3) < 0)
                return false;
            baseIndex = R_UploadIndices(surf->triCount, surf->triIndices);
            SetIndices(state, (IDirect3DIndexBuffer9 *)DynamicIndices()->buffer);
            const int offset = R_UploadVertices(surf->vertCount, (const GfxVertex *)surf->verts);
            R_SetStreamSource(&state->prim, (IDirect3DVertexBuffer9 *)dvb.buffer, (unsigned)offset, sizeof(GfxVertex));
            return true;
        },
        [&](const GfxStaticModelGroupHeader *group, const GfxStaticModelDrawInst *inst, uint16_t smodelIndex) {
            SetInstanceConstants<lit>(context, inst, smodelIndex);
            Draw(context, group->surface->vertCount, group->surface->triCount, baseIndex);
        });
}
}   // namespace

void R_SetStaticModelMatrix(GfxCmdBufSourceState *source, const GfxStaticModelDrawInst *inst)
{
    GfxMatrix &world = source->matrices[R_CodeMatrixSlot(R_MATRIX_WORLD, R_FORM_MATRIX)];
    for (int row = 0; row < 3; ++row)
    {
        for (int col = 0; col < 3; ++col)
            world.m[row][col] = inst->axis[row][col] * inst->scale;
        world.m[row][3] = 0.0f;
    }
    for (int col = 0; col < 3; ++col)
        world.m[3][col] = inst->origin[col] - source->eyeOffset[col];
    world.m[3][3] = 1.0f;
    MarkWorldMatrixChanged(source);
}

void R_SetStaticModelCrossFade(const GfxStaticModelDrawInst *inst, const GfxTessContext *context, uint32_t header)
{
    GfxCmdBufSourceState *source = context->source;
    const GfxFrameDrawData *draw = RB_TessDrawData(context);
    float x = 1.0f;
    if (r_gfxopt_dynamic_foliage && r_gfxopt_dynamic_foliage->current.enabled && draw &&
        !draw->noStaticModelCrossFade && inst->model && (inst->model->flags & R_XMODEL_FLAG_LOD_CROSS_FADE))
    {
        const int lod = (int)(header >> R_SMODEL_GROUP_LOD_SHIFT) & 3;
        const float fade = (float)inst->viewSlots[0].fade / 255.0f;
        x = inst->viewSlots[0].lod == lod ? fade : 1.0f - fade;
    }
    const float *c = source->input.consts[CONST_SRC_CODE_CROSS_FADE_ALPHA];
    if (c[0] == x && c[1] == x && c[2] == x && c[3] == x)
        return;
    R_SetCodeConstant(source, CONST_SRC_CODE_CROSS_FADE_ALPHA, x, x, x, x);
    R_SetPassObjectArguments(Context(context));
    RB_TessCommitStableArguments(source, context->state);
    Commit(context);
}

void R_DrawStaticModelGroupsLit(const GfxTessContext *context, const uint8_t *stream)
{
    DrawRigidGroups<true>(context, stream);
}

void R_DrawStaticModelGroups(const GfxTessContext *context, const uint8_t *stream)
{
    DrawRigidGroups<false>(context, stream);
}

void R_DrawStaticModelSkinnedGroupsLit(const GfxTessContext *context, const uint8_t *stream)
{
    DrawSkinnedGroups<true>(context, stream);
}

void R_DrawStaticModelSkinnedGroups(const GfxTessContext *context, const uint8_t *stream)
{
    DrawSkinnedGroups<false>(context, stream);
}

void R_DrawStaticModelCachedEntries(const GfxTessContext *context, const uint8_t *stream)
{
    GfxCmdBufSourceState *source = context->source;
    GfxCmdBufState *state = context->state;
    const GfxFrameDrawData *draw = RB_TessDrawData(context);
    const GfxWorld *world = R_GetCurrentWorld();
    const bool lit = RB_TessIsLit(context);
    StreamReader reader = Reader(context, stream);
    for (;;)
    {
        const GfxStaticModelCachedEntry *entry = reader.Take<GfxStaticModelCachedEntry>();
        if (!entry || !entry->packed)
            return;
        const int cacheEntry = (int)(entry->packed >> 16);
        const GfxStaticModelCacheEntry *cached = CacheEntry(cacheEntry);
        const GfxStaticModelDrawInst *inst = cached ? Instance(world, cached->smodelIndex) : nullptr;
        const XSurface *surf =
            inst ? LodSurface(inst->model, (int)(entry->packed >> 8) & 0xFF, (int)(entry->packed & 0xFF)) : nullptr;
        if (!surf || !draw->smcIndexBuffer)
            return;
        // Indices are 16-bit and the buffer is addressed with ints.
        const uint64_t triCount = (uint64_t)surf->triCount * entry->repeatCount;
        if (triCount > (uint64_t)(0x7FFFFFFF / 3) || entry->firstIndex > 0x7FFFFFFFu)
            return;
        R_SetStreamSource(&state->prim, r_buffers.smodelCacheVb, R_StaticModelCachePageOffset(cacheEntry),
                          R_SMODEL_CACHE_VERTEX_STRIDE);
        Commit(context);
        if (lit)
            R_BindReflectionProbe(source, state, inst->reflectionProbeIndex);
        SetIndices(state, draw->smcIndexBuffer);
        Draw(context, R_SMODEL_CACHE_PAGE_VERTICES, (int)triCount, (int)entry->firstIndex);
    }
}

void R_DrawStaticModelCachedGroups(const GfxTessContext *context, const uint8_t *stream)
{
    GfxCmdBufSourceState *source = context->source;
    GfxCmdBufState *state = context->state;
    const GfxWorld *world = R_GetCurrentWorld();
    const GfxStaticModelCache *cache = R_GetStaticModelCache();
    const bool lit = RB_TessIsLit(context);
    const int smodelCount = world ? world->smodelCount : 0;
    StreamReader reader = Reader(context, stream);
    for (;;)
    {
        uint32_t count;
        const GfxStaticModelCachedGroupHeader *group = reader.TakeGroup<GfxStaticModelCachedGroupHeader>(
            [](const GfxStaticModelCachedGroupHeader *header) { return header->count; }, (uint32_t)smodelCount,
            &count);
        if (!group)
            return;
        const XSurface *surf = group->surface;
        const uint16_t *entries = (const uint16_t *)(group + 1);
        // Every entry and its triangles must exist before any is copied.
        const size_t surfIndices = (size_t)surf->triCount * 3;
        const size_t firstTriIndex = (size_t)surf->baseTriIndex * 3;
        for (uint32_t i = 0; i < count; ++i)
        {
            const GfxStaticModelCacheEntry *cached = CacheEntry(entries[i]);
            if (!cached || !cache->indices ||
                (size_t)cached->indexBase + firstTriIndex + surfIndices > (size_t)cache->indexCount)
                return;
        }
        if (!surf->triCount)
            continue;
        const uint64_t groupIndices = (uint64_t)count * surfIndices;
        const int first = groupIndices <= (uint64_t)R_DYNAMIC_IB_INDICES ? DynamicIndexSpace((int)groupIndices) : -1;
        if (first < 0)
            return;
        R_SetStreamSource(&state->prim, r_buffers.smodelCacheVb, R_StaticModelCachePageOffset(entries[0]),
                          R_SMODEL_CACHE_VERTEX_STRIDE);
        Commit(context);
        if (lit)
            R_BindReflectionProbe(source, state, (int)group->reflectionProbeIndex);
        for (uint32_t i = 0; i < count; ++i)
        {
            const GfxStaticModelCacheEntry *cached = CacheEntry(entries[i]);
            R_UploadIndices(surf->triCount, cache->indices + cached->indexBase + firstTriIndex);
        }
        SetIndices(state, (IDirect3DIndexBuffer9 *)DynamicIndices()->buffer);
        Draw(context, R_SMODEL_CACHE_PAGE_VERTICES, (int)(count * surf->triCount), first);
    }
}

int R_TessStaticModelRigidDrawSurfList(const GfxTessContext *context)
{
    GfxCmdBufSourceState *source = context->source;
    RB_LogCallf("--- R_TessStaticModelRigidDrawSurfList( %s ) ---\n", MaterialName(context->state->material));
    if (!CanDraw(context))
        return 1;
    BeginStaticModels(context, 1);
    source->placement = nullptr;
    source->materialTime = 0.0f;
    R_SetTimeShaderConstant(source, source->sceneDef.floatTime);
    RB_TessCommitStableArguments(source, context->state);
    const uint8_t *stream = FirstStream(context);
    if (!stream)
        return 1;
    if (RB_TessIsLit(context))
        R_DrawStaticModelGroupsLit(context, stream);
    else
        R_DrawStaticModelGroups(context, stream);
    return 1;
}

int R_TessStaticModelSkinnedDrawSurfList(const GfxTessContext *context)
{
    RB_LogCallf("--- R_TessStaticModelSkinnedDrawSurfList( %s ) ---\n", MaterialName(context->state->material));
    if (!CanDraw(context))
        return 1;
    BeginStaticModels(context, 1);
    context->source->placement = nullptr;
    RB_TessCommitStableArguments(context->source, context->state);
    const uint8_t *stream = FirstStream(context);
    if (!stream)
        return 1;
    if (RB_TessIsLit(context))
        R_DrawStaticModelSkinnedGroupsLit(context, stream);
    else
        R_DrawStaticModelSkinnedGroups(context, stream);
    return 1;
}

namespace
{
// Both cached forms log under one name: they are one draw type to the call log.
int TessCached(const GfxTessContext *context, void (*drawStream)(const GfxTessContext *, const uint8_t *))
{
    RB_LogCallf("--- RB_TessStaticModelCached( %s ) ---\n", MaterialName(context->state->material));
    if (!CanDraw(context))
        return 1;
    BeginCachedStaticModels(context);
    RB_TessCommitStableArguments(context->source, context->state);
    const uint8_t *stream = FirstStream(context);
    if (stream)
        drawStream(context, stream);
    return 1;
}
}   // namespace

int RB_TessStaticModelCached(const GfxTessContext *context)
{
    return TessCached(context, R_DrawStaticModelCachedEntries);
}

int RB_TessStaticModelCachedBatched(const GfxTessContext *context)
{
    return TessCached(context, R_DrawStaticModelCachedGroups);
}
