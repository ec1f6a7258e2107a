// World triangles (surface type 0), drawn from the world's own index data,
// and pre-tessellated world surfaces (type 1), whose indices the front end
// has written into the frame's pre-tessellation index buffer. Consecutive
// surfaces that share vertex data and lie contiguously in the index data
// are drawn by one call; lightmap and probe changes are the only
// per-surface texture work.
#include <string.h>

#include "core/core.h"
#include "renderer/backend/rb_draw_local.h"
#include "renderer/backend/rb_tess_world_local.h"
#include "renderer/device/r_dvars.h"
#include "renderer/renderer.h"

namespace
{
uint32_t Get32(const uint8_t *at)
{
    uint32_t value;
    memcpy(&value, at, sizeof(value));
    return value;
}

uint16_t Get16(const uint8_t *at)
{
    uint16_t value;
    memcpy(&value, at, sizeof(value));
    return value;
}

enum StreamKind
{
    STREAM_TRIANGLES,   // u32 count, u16 surfaces, padded to 4 bytes
    STREAM_PRETESS,     // u32 count, u32 first index, (u16 surface, u16 triangles) entries
};

// The stream a key names, with its end, or null after reporting why it
// cannot be drawn: a stream past the stream table, a group that runs past
// the stream buffer's end, a surface index not below the world's surface
// count, or a type-0 surface whose index range lies outside the world's
// index data.
const uint8_t *CheckedStream(const GfxTessContext *context, const GfxWorld *world, StreamKind kind,
                             const uint8_t **endOut)
{
    const GfxCmdBufState *state = context->state;
    const GfxFrameDrawData *draw = RB_TessDrawData(context);
    const GfxDrawSurf key = context->info->drawSurfs[context->firstSurf];
    const int streamIndex = R_DrawSurfIndex(key);
    if (!world)
    {
        R_ReportWorldDrawError(state, va("World draw stream %d drawn without a loaded world\n", streamIndex));
        return nullptr;
    }
    const uint8_t *stream = draw ? R_DrawSurfStream(draw, key) : nullptr;
    if (!stream)
    {
        R_ReportWorldDrawError(state, va("World draw stream %d is not in the frame's stream table\n", streamIndex));
        return nullptr;
    }
    const uint8_t *end = draw->streams + R_FRAME_STREAM_BYTES;
    const uint8_t *at = stream;
    for (;;)
    {
        if (end - at < 4)
            break;
        const uint32_t count = Get32(at);
        if (!count)
        {
            *endOut = at + 4;
            return stream;
        }
        const size_t header = kind == STREAM_TRIANGLES ? 4 : 8;
        const size_t entry = kind == STREAM_TRIANGLES ? 2 : 4;
        const size_t left = (size_t)(end - at);
        if (header > left || count > (left - header) / entry)
            break;
        const uint8_t *entries = at + header;
        for (uint32_t i = 0; i < count; ++i)
        {
            const int surfIndex = Get16(entries + entry * i);
            if (surfIndex >= world->surfaceCount || !world->surfaces)
            {
                R_ReportWorldDrawError(state, va("World draw stream %d names surface %d, but the world '%s' has %d "
                                                 "surfaces\n",
                                                 streamIndex, surfIndex, world->name ? world->name : "",
                                                 world->surfaceCount));
                return nullptr;
            }
            const GfxSurface &surface = world->surfaces[surfIndex];
            if (kind == STREAM_TRIANGLES &&
                (surface.baseIndex < 0 || !world->indices ||
                 (int64_t)surface.baseIndex + 3 * (int64_t)surface.triCount > (int64_t)world->indexCount))
            {
                R_ReportWorldDrawError(state, va("World surface %d of draw stream %d has indices %d to %d outside the "
                                                 "world's %d indices\n",
                                                 surfIndex, streamIndex, surface.baseIndex,
                                                 surface.baseIndex + 3 * surface.triCount, world->indexCount));
                return nullptr;
            }
        }
        size_t bytes = header + entry * count;
        bytes = (bytes + 3) & ~(size_t)3;
        if (bytes > left)
            break;
        at += bytes;
    }
    R_ReportWorldDrawError(state, va("World draw stream %d runs past the end of the frame's stream buffer\n",
                                     streamIndex));
    return nullptr;
}

// The runs of world-triangle surfaces of a batch, each drawn by one call
// (the same vertex data, indices contiguous in the world's index data).
// Their indices are gathered and sent to the dynamic index buffer with one
// lock for as many runs as fit, then the runs are drawn in order, each after
// its streams and lighting: a lock of a buffer the device may be drawing
// from costs far more than the copy.
enum
{
    R_WORLD_GATHER_INDICES = 16384,
    R_WORLD_GATHER_RUNS = 512,
};

struct GatheredRun
{
    const GfxSurface *first;        // streams and vertex count
    const GfxSurface *lighting;     // lighting bound before the draw, or null
    int offset;                     // first index among the gathered ones
    int triCount;
};

// The Backend thread's only: a batch's tessellator never runs inside another.
GatheredRun s_gatheredRuns[R_WORLD_GATHER_RUNS];
uint16_t s_gatheredIndices[R_WORLD_GATHER_INDICES];

void BindSurfaceLighting(GfxCmdBufSourceState *source, GfxCmdBufState *state, const GfxSurface *surface);

struct TrianglesRuns
{
    GfxCmdBufSourceState *source;
    GfxCmdBufState *state;
    const GfxWorld *world;
    int runCount;
    int indexCount;
    int baseIndex;      // world index after the open run's last; the open run is the last gathered
    bool open;

    void DrawRun(const GatheredRun &run, int firstIndex)
    {
        R_SetWorldVertexStreams(state, run.first);
        if (run.lighting)
            BindSurfaceLighting(source, state, run.lighting);
        R_DrawWorldPrim(source, state, firstIndex, run.triCount, run.first->vertexCount);
    }

    void Flush()
    {
        open = false;
        if (!runCount)
            return;
        const int base = R_UploadIndices(indexCount / 3, s_gatheredIndices);
        for (int i = 0; i < runCount; ++i)
            DrawRun(s_gatheredRuns[i], base + s_gatheredRuns[i].offset);
        runCount = 0;
        indexCount = 0;
    }

    bool Joins(const GfxSurface *surface) const
    {
        return open && surface->firstVertex == s_gatheredRuns[runCount - 1].first->firstVertex &&
               surface->baseIndex == baseIndex;
    }

    bool Fits(int count) const
    {
        return count <= R_WORLD_GATHER_INDICES - indexCount;
    }

    void Gather(const GfxSurface *surface)
    {
        const int count = 3 * surface->triCount;
        memcpy(s_gatheredIndices + indexCount, world->indices + surface->baseIndex, (size_t)count * sizeof(uint16_t));
        indexCount += count;
        baseIndex = surface->baseIndex + count;
    }

    // Starts a new run with the surface, binding its lighting before its
    // draw when asked.
    void Start(const GfxSurface *surface, bool bindLighting)
    {
        const int count = 3 * surface->triCount;
        if (runCount == R_WORLD_GATHER_RUNS || !Fits(count))
            Flush();
        const GatheredRun run = {surface, bindLighting ? surface : nullptr, indexCount, surface->triCount};
        if (!Fits(count))
        {
            // Larger than the whole gather: drawn from its own upload.
            DrawRun(run, R_UploadIndices(surface->triCount, world->indices + surface->baseIndex));
            return;
        }
        s_gatheredRuns[runCount++] = run;
        Gather(surface);
        open = true;
    }

    // Joins the open run or starts a new one.
    void Add(const GfxSurface *surface)
    {
        if (Joins(surface) && Fits(3 * surface->triCount))
        {
            s_gatheredRuns[runCount - 1].triCount += surface->triCount;
            Gather(surface);
            return;
        }
        Start(surface, false);
    }
};

TrianglesRuns MakeRuns(const GfxTessContext *context)
{
    TrianglesRuns runs = {context->source, context->state, R_GetCurrentWorld(), 0, 0, 0, false};
    return runs;
}

// Calls visitGroup(group, count) for each group of a checked stream up to
// the count of 0 that ends it; visitGroup returns the group's size in bytes.
template <typename VisitGroup> void ForEachGroup(const uint8_t *stream, const uint8_t *end, VisitGroup visitGroup)
{
    const uint8_t *at = stream;
    while (end - at >= 4)
    {
        const uint32_t count = Get32(at);
        if (!count)
            return;
        at += visitGroup(at, count);
    }
}

template <typename Visit> void ForEachTrianglesSurface(const uint8_t *stream, const uint8_t *end, Visit visit)
{
    const GfxWorld *world = R_GetCurrentWorld();
    ForEachGroup(stream, end, [&](const uint8_t *at, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            visit(&world->surfaces[Get16(at + 4 + 2 * i)]);
        return (4 + 2 * (size_t)count + 3) & ~(size_t)3;
    });
}

using WorldStreamDraw = void (*)(const GfxTessContext *, const uint8_t *, const uint8_t *);

// Sets up the world batch and draws a checked stream in its lit or its
// plain form.
int DrawWorldStream(const GfxTessContext *context, const uint8_t *stream, const uint8_t *end, WorldStreamDraw lit,
                    WorldStreamDraw plain)
{
    R_SetupWorldBatch(context, true);
    if (rb_drawFailed)
        return 1;
    if (RB_TessIsLit(context))
        lit(context, stream, end);
    else
        plain(context, stream, end);
    return 1;
}

bool LightConflicts()
{
    return r_lightConflicts && r_lightConflicts->current.enabled;
}

// The lighting textures of a world surface: its reflection probe and its
// lightmaps, as far as the pass samples them.
void BindSurfaceLighting(GfxCmdBufSourceState *source, GfxCmdBufState *state, const GfxSurface *surface)
{
    R_BindReflectionProbe(source, state, surface->reflectionProbeIndex);
    R_SetLightmapSamplers(source, state, state->pass, surface->lightmapIndex);
}

// The lighting of the surface last bound; -1 before the first.
struct BoundLighting
{
    int lightmap = -1;
    int probe = -1;

    bool Differs(const GfxSurface *surface) const
    {
        return surface->lightmapIndex != lightmap || surface->reflectionProbeIndex != probe;
    }
    void Take(const GfxSurface *surface)
    {
        lightmap = surface->lightmapIndex;
        probe = surface->reflectionProbeIndex;
    }
};
}   // namespace

void R_DrawWorldSurfaceGroupsLit(const GfxTessContext *context, const uint8_t *stream, const uint8_t *end)
{
    GfxCmdBufState *state = context->state;
    const MaterialPass *pass = state->pass;
    if (pass->customSamplerFlags & 1)
        R_SetSamplerStateOnly(state, R_SAMPLER_REFLECTION_PROBE, R_SAMPLER_STATE_REFLECTION_PROBE);
    if (pass->customSamplerFlags & 2)
        R_SetSamplerStateOnly(state, R_SAMPLER_LIGHTMAP_PRIMARY, R_SAMPLER_STATE_LIGHTMAP);
    if (pass->customSamplerFlags & 4)
        R_SetSamplerStateOnly(state, R_SAMPLER_LIGHTMAP_SECONDARY, R_SAMPLER_STATE_LIGHTMAP);

    const bool alone = LightConflicts();
    BoundLighting bound;
    TrianglesRuns runs = MakeRuns(context);
    ForEachTrianglesSurface(stream, end, [&](const GfxSurface *surface) {
        if (alone || bound.Differs(surface))
        {
            runs.Start(surface, true);
            bound.Take(surface);
            return;
        }
        runs.Add(surface);
    });
    runs.Flush();
}

void R_DrawWorldSurfaceGroups(const GfxTessContext *context, const uint8_t *stream, const uint8_t *end)
{
    TrianglesRuns runs = MakeRuns(context);
    ForEachTrianglesSurface(stream, end, [&](const GfxSurface *surface) { runs.Add(surface); });
    runs.Flush();
}

int R_TessWorldTrianglesDrawSurfList(const GfxTessContext *context)
{
    const GfxWorld *world = R_GetCurrentWorld();
    const uint8_t *end = nullptr;
    const uint8_t *stream = CheckedStream(context, world, STREAM_TRIANGLES, &end);
    if (!stream)
        return 1;
    return DrawWorldStream(context, stream, end, R_DrawWorldSurfaceGroupsLit, R_DrawWorldSurfaceGroups);
}

// ---------------------------------------------------------------------------
// Pre-tessellated world surfaces

namespace
{
// Calls visit(surface, first index, triangle count) for each entry, the
// first index running on within each group.
template <typename Visit, typename EndGroup>
void ForEachPretessEntry(const uint8_t *stream, const uint8_t *end, Visit visit, EndGroup endGroup)
{
    const GfxWorld *world = R_GetCurrentWorld();
    ForEachGroup(stream, end, [&](const uint8_t *at, uint32_t count) {
        int firstIndex = (int)Get32(at + 4);
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint8_t *entry = at + 8 + 4 * (size_t)i;
            const int triCount = Get16(entry + 2);
            visit(&world->surfaces[Get16(entry)], firstIndex, triCount);
            firstIndex += 3 * triCount;
        }
        endGroup();
        return 8 + 4 * (size_t)count;
    });
}
}   // namespace

void R_DrawWorldPretessLit(const GfxTessContext *context, const uint8_t *stream, const uint8_t *end)
{
    GfxCmdBufSourceState *source = context->source;
    GfxCmdBufState *state = context->state;
    BoundLighting bound;
    ForEachPretessEntry(
        stream, end,
        [&](const GfxSurface *surface, int firstIndex, int triCount) {
            if (bound.Differs(surface))
            {
                BindSurfaceLighting(source, state, surface);
                bound.Take(surface);
                R_SetPassObjectArguments(GfxCmdBufContext{source, state});
                R_SetPassSamplerArguments(source, state);
            }
            R_SetWorldVertexStreams(state, surface);
            R_DrawWorldPrim(source, state, firstIndex, triCount, surface->vertexCount);
        },
        [] {});
}

void R_DrawWorldPretess(const GfxTessContext *context, const uint8_t *stream, const uint8_t *end)
{
    GfxCmdBufSourceState *source = context->source;
    GfxCmdBufState *state = context->state;
    // Consecutive entries on the same vertex data: one call.
    const GfxSurface *first = nullptr;
    int runIndex = 0;
    int runTris = 0;
    int runVerts = 0;
    auto flush = [&] {
        if (first)
            R_DrawWorldPrim(source, state, runIndex, runTris, runVerts);
        first = nullptr;
    };
    ForEachPretessEntry(
        stream, end,
        [&](const GfxSurface *surface, int firstIndex, int triCount) {
            if (first && surface->firstVertex == first->firstVertex)
            {
                runTris += triCount;
                if (surface->vertexCount > runVerts)
                    runVerts = surface->vertexCount;
                return;
            }
            flush();
            R_SetWorldVertexStreams(state, surface);
            first = surface;
            runIndex = firstIndex;
            runTris = triCount;
            runVerts = surface->vertexCount;
        },
        flush);
}

int R_TessWorldPretessDrawSurfList(const GfxTessContext *context)
{
    const GfxWorld *world = R_GetCurrentWorld();
    const uint8_t *end = nullptr;
    const uint8_t *stream = CheckedStream(context, world, STREAM_PRETESS, &end);
    if (!stream)
        return 1;
    GfxCmdBufState *state = context->state;
    const BackEndFrameData *data = context->source->data;
    IDirect3DIndexBuffer9 *indexBuffer = data ? data->pretessIndexBuffer : nullptr;
    if (!indexBuffer)
    {
        R_ReportWorldDrawError(state, va("World draw stream %d is pre-tessellated, but the frame has no "
                                         "pre-tessellation index buffer\n",
                                         R_DrawSurfIndex(context->info->drawSurfs[context->firstSurf])));
        return 1;
    }
    if (state->prim.indexBuffer != indexBuffer)
        R_SetIndices(&state->prim, indexBuffer);
    return DrawWorldStream(context, stream, end, R_DrawWorldPretessLit, R_DrawWorldPretess);
}
