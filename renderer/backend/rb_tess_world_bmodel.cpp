// Brush models (surface type 6): world surfaces carried by an entity, each
// draw surface naming its record in the frame's surface buffer. Surfaces of
// one placement and one destructible state whose indices land next to each
// other in the dynamic index buffer are drawn by one call.
#include "core/core.h"
#include "renderer/backend/rb_draw_local.h"
#include "renderer/backend/rb_tess_world_local.h"
#include "renderer/device/r_dvars.h"
#include "renderer/renderer.h"

namespace
{
// Holds at most one draw that is still open. Add uploads a surface's indices at once but delays
// the draw call, so a following surface that matches can extend it; Flush issues it. Streams,
// placement and constants on the device side belong to the open draw, so anything that changes
// them has to flush first.
struct BrushDraw
{
    GfxCmdBufSourceState *source;
    GfxCmdBufState *state;
    const GfxWorld *world;
    const GfxFrameDrawData *draw;
    // While false, the fields below are stale or zero and nothing may be read from them; Joins
    // tests it first.
    bool pending;
    int baseIndex;                  // in the dynamic index buffer
    int triCount;
    int vertexCount;                // the largest of its surfaces'
    // Vertex offset the streams were bound with; a surface with another value needs its own
    // streams and so its own draw.
    int firstVertex;
    const GfxScaledPlacement *placement;
    float destructibleX;
    float destructibleZ;

    // Clearing the flag makes a second call harmless, and it also stops the next surface from
    // joining a draw that has been issued.
    void Flush()
    {
        if (pending)
            R_DrawWorldPrim(source, state, baseIndex, triCount, vertexCount);
        pending = false;
    }

    // The new indices must start exactly where the open draw ends: with baseIndex 300 and triCount
    // 20, only a base of 360 joins. Placements are compared by address, so equal placements stored
    // in two places still split the draw.
    bool Joins(const GfxBrushModelSurf *record, int base) const
    {
        return pending && base == baseIndex + 3 * triCount && record->surface->firstVertex == firstVertex &&
               record->placement == placement && record->destructibleX == destructibleX &&
               record->destructibleZ == destructibleZ;
    }

    // Brings the source and streams to the state of one record. Runs after Flush, because the open
    // draw still depends on the previous record's placement, constants and streams.
    void SetObject(const GfxBrushModelSurf *record)
    {
        const float burned = r_burnedDestructibleColor ? r_burnedDestructibleColor->current.value : 0.0f;
        const float *c = source->input.consts[CONST_SRC_CODE_DESTRUCTIBLE_PARMS];
        // Compares with the constant already in the source, so that records sharing a destructible
        // state don't commit the stable arguments again.
        if (c[0] != record->destructibleX || c[1] != burned || c[2] != record->destructibleZ || c[3] != 0.0f)
        {
            R_SetCodeConstant(source, CONST_SRC_CODE_DESTRUCTIBLE_PARMS, record->destructibleX, burned,
                              record->destructibleZ, 0.0f);
            RB_TessCommitStableArguments(source, state);
        }
        // The source remembers the placement last applied, so a matrix is written just when the
        // pointer changes. A null placement means the surface stands in world space and gets the
        // reset world matrix.
        if (record->placement != source->placement)
        {
            if (record->placement)
                R_SetModelPlacement(source, record->placement);
            else
            {
                R_ResetWorldMatrix(source);
                source->placement = nullptr;
            }
        }
        R_SetWorldVertexStreams(state, record->surface);
        // Sends the pixel samplers again, which picks up lightmap and probe textures bound since
        // the batch was set up.
        R_SetPassSamplerArguments(source, state);
    }

    // The record of a key, or null after reporting why it cannot be drawn.
    const GfxBrushModelSurf *Record(GfxDrawSurf key) const
    {
        // The key's index counts units of 4 bytes, so index 10 names the record at byte 40. The
        // range test comes before the record is read.
        const size_t offset = 4 * (size_t)R_DrawSurfIndex(key);
        if (offset + sizeof(GfxBrushModelSurf) > (size_t)R_FRAME_SURFS_BYTES)
        {
            R_ReportWorldDrawError(state, va("Brush model surface at %u lies past the frame's surface buffer\n",
                                             (unsigned)offset));
            return nullptr;
        }
        const GfxBrushModelSurf *record = R_DrawSurfRecord<GfxBrushModelSurf>(draw, key);
        const GfxSurface *surface = record->surface;
        if (!surface)
        {
            R_ReportWorldDrawError(state, va("Brush model surface at %u has no world surface\n", (unsigned)offset));
            return nullptr;
        }
        // The sum is done in 64 bits so that large values can't wrap past the test. Ending exactly
        // at the last index is allowed: base 90 with 10 triangles passes when the world has 120
        // indices.
        if (surface->baseIndex < 0 || !world->indices ||
            (int64_t)surface->baseIndex + 3 * (int64_t)surface->triCount > (int64_t)world->indexCount)
        {
            R_ReportWorldDrawError(state, va("Brush model surface at %u has indices %d to %d outside the world's %d "
                                             "indices\n",
                                             (unsigned)offset, surface->baseIndex,
                                             surface->baseIndex + 3 * surface->triCount, world->indexCount));
            return nullptr;
        }
        return record;
    }

    // Adds one key's surface to the open draw or starts a new one. A record that was refused or
    // has no triangles is skipped and leaves the open draw as it was.
    void Add(GfxDrawSurf key)
    {
        const GfxBrushModelSurf *record = Record(key);
        if (!record || !record->surface->triCount)
            return;
        const GfxSurface *surface = record->surface;
        // Indices that do not fit behind the used part start the buffer
        // over, under the pending draw's own: draw it first.
        const DynamicBufferState *ib = r_buffers.currentIb ? r_buffers.currentIb : &r_buffers.dynamicIb;
        // Must be tested before the upload, which may overwrite the indices the open draw refers
        // to. After this flush the surface can't join and starts a new draw.
        if (pending && ib->used + 3 * surface->triCount > ib->total)
            Flush();
        const int base = R_UploadIndices(surface->triCount, world->indices + surface->baseIndex);
        if (Joins(record, base))
        {
            triCount += surface->triCount;
            // The draw needs a vertex count that covers the largest of its surfaces; they share a
            // first vertex, so the counts are not added up.
            if (surface->vertexCount > vertexCount)
                vertexCount = surface->vertexCount;
            return;
        }
        Flush();
        SetObject(record);
        pending = true;
        baseIndex = base;
        triCount = surface->triCount;
        vertexCount = surface->vertexCount;
        firstVertex = surface->firstVertex;
        placement = record->placement;
        destructibleX = record->destructibleX;
        destructibleZ = record->destructibleZ;
    }
};

// A batch that cannot draw: how many keys it has, all skipped.
int SkipBatch(const GfxTessContext *context)
{
    int index = context->firstSurf;
    while (RB_TessKeyContinues(context, index, R_DRAWSURF_LOW_FADE_MASK))
        ++index;
    return index - context->firstSurf;
}
}   // namespace

// Returns how many keys were consumed from firstSurf, on failure too, so that the caller can move
// past the batch.
int R_TessBrushModelDrawSurfList(const GfxTessContext *context)
{
    const GfxDrawSurf *keys = context->info->drawSurfs;
    const int count = context->info->drawSurfCount;
    int index = context->firstSurf;
    const GfxWorld *world = R_GetCurrentWorld();
    const GfxFrameDrawData *draw = RB_TessDrawData(context);
    if (!world || !draw)
    {
        R_ReportWorldDrawError(context->state, "Brush model surfaces drawn without a loaded world\n");
        return SkipBatch(context);
    }

    // False leaves the world matrix alone, since SetObject applies a placement per record.
    R_SetupWorldBatch(context, false);
    if (rb_drawFailed)
    {
        return SkipBatch(context);
    }

    const bool lit = RB_TessIsLit(context);
    // Starts with nothing pending, so the first Flush draws nothing and the first surface can't
    // join.
    BrushDraw brush = {context->source, context->state, world, draw, false, 0, 0, 0, 0, nullptr, 0.0f, 0.0f};
    while (RB_TessKeyContinues(context, index, R_DRAWSURF_LOW_FADE_MASK))
    {
        // Lit: a run of one lightmap and one probe (low bits 16-31 and the
        // high word equal) binds its lighting once.
        const GfxDrawSurf runKey = keys[index];
        if (lit)
        {
            // The open draw was gathered under the previous lighting, so it goes out before the
            // samplers change.
            brush.Flush();
            R_SetLightmapSamplers(context->source, context->state, context->state->pass,
                                  R_DrawSurfMarkLightmap(runKey));
            R_BindReflectionProbe(context->source, context->state, R_DrawSurfReflectionProbe(runKey));
        }
        // The outer loop has already accepted keys[index], so the body runs before its own test.
        // Unlit batches ignore the lighting bits and stay in this loop for as long as the keys
        // continue.
        do
        {
            brush.Add(keys[index]);
            ++index;
        } while (index < count && RB_TessKeyContinues(context, index, R_DRAWSURF_LOW_FADE_MASK) &&
                 (!lit || (R_DrawSurfHigh(keys[index]) == R_DrawSurfHigh(runKey) &&
                           ((R_DrawSurfLow(keys[index]) ^ R_DrawSurfLow(runKey)) & R_DRAWSURF_LOW_RUN_MASK) == 0)));
    }
    // The last draw is still open when the keys run out.
    brush.Flush();
    return index - context->firstSurf;
}
