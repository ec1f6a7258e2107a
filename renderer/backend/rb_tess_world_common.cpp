// What the world's tessellators share: the vertex streams of a world
// surface by vertex type, the batch set-up, lightmaps and terrain-scorch
// layers, the draw of one index range, and the report of a stream that
// cannot be drawn.
#include <string.h>

#include "core/core.h"
#include "renderer/backend/rb_draw_local.h"
#include "renderer/backend/rb_source_local.h"
#include "renderer/backend/rb_tess_world_local.h"
#include "renderer/device/r_dvars.h"
#include "renderer/r_image.h"
#include "renderer/renderer.h"

namespace
{
// By vertex type 0 to 16: the layer stride (0: no layer stream) and the
// second stream's stride.
const WorldStreamStrides k_worldStreamStrides[VERTEX_TYPE_COUNT] = {
    {0, 0},  {0, 0},  {0, 4},  {8, 4},  {12, 4}, {16, 4}, {20, 4}, {24, 4}, {24, 4},
    {28, 4}, {32, 4}, {32, 4}, {36, 4}, {40, 4}, {0, 0},  {0, 0},  {16, 0},
};

// The plain world vertex type, and the base to which a technique set's worldVertFormat is added.
enum
{
    R_WORLD_VERTEX_TYPE = 2,
};

// Gives samplers something to bind when an image is missing.
const GfxImage *OrWhite(const GfxImage *image)
{
    return image ? image : r_builtInImages.white;
}

// The image "r_lightMap" puts in place of every lightmap, or null to keep them.
const GfxImage *LightmapOverride()
{
    // A missing dvar counts as 1, which falls to the default case and keeps the world's own
    // lightmaps.
    switch (r_lightMap ? r_lightMap->current.integer : 1)
    {
    case 0:
        return OrWhite(r_builtInImages.black);
    case 2:
        return OrWhite(r_builtInImages.white);
    case 3:
        return OrWhite(r_builtInImages.gray);
    default:
        return nullptr;
    }
}

// The world matrix is the identity placed at the eye (what
// R_ResetWorldMatrix writes).
bool WorldMatrixIsIdentity(const GfxCmdBufSourceState *source)
{
    const GfxMatrix &world = source->matrices[R_CodeMatrixSlot(R_MATRIX_WORLD, R_FORM_MATRIX)];
    for (int row = 0; row < 4; ++row)
    {
        for (int col = 0; col < 4; ++col)
        {
            // Rows 0 to 2 are the identity's; row 3 holds the negated eye offset and a 1. An eye
            // offset of (10, 20, 30) expects -10, -20, -30, 1. The comparison is exact, and a
            // mismatch merely leads to the matrix being written again.
            const float expected = row == 3 && col < 3 ? -source->eyeOffset[col] : row == col ? 1.0f : 0.0f;
            if (world.m[row][col] != expected)
                return false;
        }
    }
    return true;
}

// Copies bytes, so the target needs no alignment.
void Put32(uint8_t *at, uint32_t value)
{
    memcpy(at, &value, sizeof(value));
}
}   // namespace

// A type outside the table gets zero strides, which means no layer stream.
WorldStreamStrides R_WorldStreamStrides(int vertexType)
{
    if (vertexType < 0 || vertexType >= VERTEX_TYPE_COUNT)
        return WorldStreamStrides{0, 0};
    return k_worldStreamStrides[vertexType];
}

// Techniques without the optional-source flag use type 2 whatever the material. Otherwise the
// remapped technique set, if there is one, decides over the material's own: a worldVertFormat of 3
// gives type 5, whose strides are 16 and 4.
int R_WorldVertexType(const Material *material, const MaterialTechnique *technique)
{
    if (!technique || !(technique->flags & TECHNIQUE_FLAG_OPTIONAL_SOURCE) || !material || !material->techniqueSet)
        return R_WORLD_VERTEX_TYPE;
    const TechniqueSet *set = material->techniqueSet->remappedTechniqueSet;
    return R_WORLD_VERTEX_TYPE + (set ? set : material->techniqueSet)->worldVertFormat;
}

// Reads state->vertexType, so R_SetupWorldBatch has to run first for the strides to fit the
// current technique.
void R_SetWorldVertexStreams(GfxCmdBufState *state, const GfxSurface *surface)
{
    const GfxWorld *world = R_GetCurrentWorld();
    if (!world)
        return;
    const WorldStreamStrides strides = R_WorldStreamStrides(state->vertexType);
    // Zeroed so that streams the surface doesn't use are passed on as empty instead of keeping an
    // earlier surface's buffers.
    GfxCmdBufStream streams[R_VERTEX_STREAMS] = {};
    streams[0] = {world->vertexBuffer, (unsigned)surface->firstVertex * R_WORLD_VERTEX_STRIDE, R_WORLD_VERTEX_STRIDE};
    // layerDataOffset is already in bytes, while firstVertex and stream2Index count elements and
    // are multiplied by their stride.
    if (strides.layer)
        streams[1] = {world->layerVertexBuffer, (unsigned)surface->layerDataOffset, strides.layer};
    if (surface->stream2Index >= 0 && world->stream2Buffer)
        streams[2] = {world->stream2Buffer, (unsigned)surface->stream2Index * strides.stream2, strides.stream2};
    R_SetVertexStreams(&state->prim, streams);
}

// The material must not be null. The layer count sits in the high bits of layerSurfaceTypes and a
// 5-bit surface type per layer in the low ones: low bits 0x65 give layer 0 type 5 and layer 1 type
// 3.
void R_SetWorldLayerImages(GfxCmdBufSourceState *source, const Material *material)
{
    const uint32_t bits = material->layerSurfaceTypes;
    const int layers = (int)(bits >> MATERIAL_LAYER_COUNT_SHIFT);
    for (int i = 0; i < layers && R_CODE_TEXTURE_FIRST_SCORCH + i < R_CODE_TEXTURE_COUNT; ++i)
    {
        const unsigned surfaceType = (bits >> (5 * i)) & 0x1F;
        // A type past the table or without an image falls back to entry 0, and to white if that is
        // missing too.
        const GfxImage *image = surfaceType < R_TERRAIN_SCORCH_COUNT ? rgp_terrainScorchImages[surfaceType] : nullptr;
        if (!image)
            image = rgp_terrainScorchImages[0];
        R_SetCodeImageTexture(source, R_CODE_TEXTURE_FIRST_SCORCH + i, OrWhite(image));
    }
}

void R_SetLightmapSamplers(GfxCmdBufSourceState *source, GfxCmdBufState *state, const MaterialPass *pass,
                           int lightmapIndex)
{
    // Returning here leaves the samplers as the previous surface set them.
    if (lightmapIndex == R_LIGHTMAP_NONE || !pass)
        return;
    const GfxImage *primary;
    const GfxImage *secondary;
    if (const GfxImage *override = LightmapOverride())
    {
        primary = secondary = override;
    }
    else
    {
        const GfxWorld *world = R_GetCurrentWorld();
        // An index outside the world's lightmaps yields no pair, and both samplers then get white.
        const GfxLightmapImages *pair = world && world->lightmaps && lightmapIndex >= 0 &&
                                                lightmapIndex < world->lightmapCount
                                            ? &world->lightmaps[lightmapIndex]
                                            : nullptr;
        const GfxFrameDrawData *draw = source->data ? source->data->draw : nullptr;
        // When the frame marks its primary lightmap as default, the primary is white even if the
        // pair has one; the secondary is not affected.
        primary = draw && draw->primaryLightmapIsDefault ? nullptr : pair ? pair->primary : nullptr;
        secondary = pair ? pair->secondary : nullptr;
    }
    // Bits 2 and 4 say which lightmaps the pass samples; a sampler the pass doesn't use is not
    // touched.
    if (pass->customSamplerFlags & 2)
        R_SetSampler(source, state, R_SAMPLER_LIGHTMAP_PRIMARY, OrWhite(primary), R_SAMPLER_STATE_LIGHTMAP);
    if (pass->customSamplerFlags & 4)
        R_SetSampler(source, state, R_SAMPLER_LIGHTMAP_SECONDARY, OrWhite(secondary), R_SAMPLER_STATE_LIGHTMAP);
}

// Prepares what a whole batch shares, before any surface is drawn. Pass true for surfaces that lie
// in world space, false when the caller applies placements itself. Callers test rb_drawFailed
// afterwards and skip drawing if it is set.
void R_SetupWorldBatch(const GfxTessContext *context, bool identityPlacement)
{
    GfxCmdBufSourceState *source = context->source;
    GfxCmdBufState *state = context->state;
    // A null placement does not make the world matrix the identity: static
    // models and water write it directly and leave no placement behind.
    if (identityPlacement && (source->placement || !WorldMatrixIsIdentity(source)))
    {
        R_ResetWorldMatrix(source);
        source->placement = nullptr;
    }
    R_UndoDepthHack(source);
    // Set before the vertex declaration and shader are chosen, and read again for each surface's
    // streams.
    state->vertexType = R_WorldVertexType(state->material, state->technique);
    const int depthRange = R_SourceDefaultDepthRange(source);
    if (state->depthRangeType != depthRange)
        R_SetDepthRangeType(state, depthRange);
    if (RB_TessIsLit(context))
    {
        // Layer images and the shadow cookie go into the source before the stable arguments are
        // committed at the end, so that commit sees this batch's textures.
        if (state->material)
            R_SetWorldLayerImages(source, state->material);
        R_SetShadowCookieTexture(source, true);
    }
    R_SetupPassVertexDeclAndShader(state);
    RB_TessCommitStableArguments(source, state);
}

// Stable arguments are committed once per batch, but lightmaps and probes can change within it.
// This sends just the pixel sampler arguments again and leaves the stable constants alone.
void R_SetPassSamplerArguments(GfxCmdBufSourceState *source, GfxCmdBufState *state)
{
    const MaterialPass *pass = state->pass;
    if (!pass || !pass->stableArgCount)
        return;
    // A pass stores its arguments in the order per-primitive, per-object, stable: with 2 and 3 of
    // the first two kinds, the stable ones start at args[5].
    const MaterialShaderArgument *stable = pass->args + pass->perPrimArgCount + pass->perObjArgCount;
    for (unsigned i = 0; i < pass->stableArgCount; ++i)
    {
        const int type = stable[i].type;
        if (type == MTL_ARG_MATERIAL_PIXEL_SAMPLER || type == MTL_ARG_CODE_PIXEL_SAMPLER)
            R_SetPassStableVertexArguments(source, state, 1, &stable[i]);
    }
}

// Draws from the index buffer currently set, with baseIndex as the first index in it. Object and
// per-primitive arguments are sent on every call, so a placement changed since the last draw takes
// effect here.
void R_DrawWorldPrim(GfxCmdBufSourceState *source, GfxCmdBufState *state, int baseIndex, int triCount,
                     int vertexCount)
{
    if (triCount <= 0)
        return;
    R_SetPassObjectArguments(GfxCmdBufContext{source, state});
    R_SetPassPerPrimArguments(source, state);
    const GfxDrawPrimArgs args = {baseIndex, triCount, vertexCount};
    R_DrawIndexedPrimitive(&state->prim, &args);
}

void R_ReportWorldDrawError(const GfxCmdBufState *state, const char *text)
{
    // The stream is refused, not the technique: the list's other batches
    // and passes still draw.
    const bool failed = rb_drawFailed;
    RB_DrawError(ERR_DROP, state->material, text);
    rb_drawFailed = failed;
}

// Appends one group, or the terminator when count is 0. Returns false without changing the stream
// if the group doesn't fit. Nothing here ends the stream by itself: readers run on until they meet
// a count of 0.
bool R_AddWorldTrianglesStreamGroup(GfxFrameDrawData *draw, const uint16_t *surfaces, int count)
{
    if (count < 0)
        return false;
    // The surface indices are padded to 4 bytes, matching the step of the reader: 3 surfaces take
    // 4 + 8 = 12 bytes, and a count of 0 takes 4.
    const int bytes = 4 + ((2 * count + 3) & ~3);
    if (draw->streamsUsed < 0 || bytes > R_FRAME_STREAM_BYTES - draw->streamsUsed)
        return false;
    uint8_t *at = draw->streams + draw->streamsUsed;
    // Clears the padding too, so an odd count leaves no old bytes behind.
    memset(at, 0, (size_t)bytes);
    Put32(at, (uint32_t)count);
    if (count)
        memcpy(at + 4, surfaces, 2 * (size_t)count);
    draw->streamsUsed += bytes;
    return true;
}

// Stores just the first index of the group; the reader gets the others by adding 3 times each
// triangle count. The surfaces' indices must therefore lie one after another in the
// pre-tessellation buffer, in the order given here.
bool R_AddWorldPretessStreamGroup(GfxFrameDrawData *draw, int firstIndex, const uint16_t *surfaces,
                                  const uint16_t *triCounts, int count)
{
    if (count < 0)
        return false;
    // A terminator is the count alone, and firstIndex is then ignored. Two surfaces take 16 bytes,
    // with entries at offsets 8 and 12.
    const int bytes = count ? 8 + 4 * count : 4;
    if (draw->streamsUsed < 0 || bytes > R_FRAME_STREAM_BYTES - draw->streamsUsed)
        return false;
    uint8_t *at = draw->streams + draw->streamsUsed;
    Put32(at, (uint32_t)count);
    if (count)
    {
        Put32(at + 4, (uint32_t)firstIndex);
        for (int i = 0; i < count; ++i)
        {
            // Each entry is the surface index followed by its triangle count, both 16 bits wide.
            memcpy(at + 8 + 4 * i, &surfaces[i], 2);
            memcpy(at + 10 + 4 * i, &triCounts[i], 2);
        }
    }
    draw->streamsUsed += bytes;
    return true;
}
