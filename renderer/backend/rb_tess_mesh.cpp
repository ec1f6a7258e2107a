// Code meshes (plain and lit) and mark meshes: geometry the frame generated
// into its dynamic meshes. Meshes that lie one after another in the index
// data are drawn with one call, unless something per mesh (arguments,
// lighting, the hit normal) sets them apart.
#include <string.h>

#include "renderer/backend/rb_draw_local.h"
#include "renderer/backend/rb_tess_model_local.h"
#include "renderer/device/r_dvars.h"
#include "renderer/r_image.h"

namespace
{
enum
{
    CODE_MESH_VERTEX_COUNT = 16384,     // the whole dynamicMesh
    MARK_MESH_VERTEX_COUNT = 6144,      // the whole fxMesh
    TECHFLAG_MARKS_HIT_NORMAL = 0x100,
};

// A run of contiguous indices drawn as one call.
struct IndexRun
{
    int firstIndexByte;
    int triCount;
};

bool Follows(const IndexRun &run, int firstIndexByte)
{
    return firstIndexByte == run.firstIndexByte + 6 * run.triCount;
}

void DrawRun(GfxCmdBufState *state, const IndexRun &run, int vertexCount)
{
    if (run.firstIndexByte < 0 || run.triCount <= 0)
        return;
    GfxDrawPrimArgs args;
    args.baseIndex = run.firstIndexByte / 2;
    args.triCount = run.triCount;
    args.vertexCount = vertexCount;
    R_DrawIndexedPrimitive(&state->prim, &args);
}

// Adds a mesh to the run when it merges with it; otherwise draws the run so
// far (when there is one) and starts a new run at the mesh. True when a new
// run starts: the mesh's own constants are due then.
bool StartsRun(GfxCmdBufState *state, IndexRun &run, bool merges, bool hasRun, int firstIndexByte, int triCount,
               int vertexCount)
{
    if (merges)
    {
        run.triCount += triCount;
        return false;
    }
    if (hasRun)
        DrawRun(state, run, vertexCount);
    run.firstIndexByte = firstIndexByte;
    run.triCount = triCount;
    return true;
}

// Identity placement, no depth hack, the source's depth range, and stream 0
// on the dynamic mesh.
void BeginMeshBatch(GfxCmdBufSourceState *source, GfxCmdBufState *state, const DynamicMesh &mesh)
{
    RB_ModelTessSelectIdentityPlacement(source);
    R_UndoDepthHack(source);
    RB_ModelTessSetDepthRange(state, R_SourceDefaultDepthRange(source));
    R_SetStreamSource(&state->prim, mesh.vertexBuffer, 0, (unsigned)mesh.vertexStride);
    RB_TessCommitStableArguments(source, state);
}

const GfxCodeMesh *CodeMeshOf(const GfxFrameDrawData *draw, GfxDrawSurf key)
{
    const int index = R_DrawSurfIndex(key);
    if (index >= draw->codeMeshCount || index >= R_MAX_CODE_MESHES)
        return nullptr;
    return &draw->codeMeshes[index];
}

// The lit form keeps its lighting handle in the first 16 bits of its first
// argument entry; 0 when the entry lies past the table.
int CodeMeshLightingHandle(const GfxFrameDrawData *draw, const GfxCodeMesh *mesh)
{
    if (mesh->argIndex >= R_MAX_CODE_MESH_ARGS)
        return 0;
    uint16_t handle;
    memcpy(&handle, draw->codeMeshArgs[mesh->argIndex], sizeof(handle));
    return handle;
}

void SetCodeMeshArguments(GfxCmdBufSourceState *source, const GfxFrameDrawData *draw, const GfxCodeMesh *mesh)
{
    for (int i = 0; i < mesh->argCount && i < CONST_SRC_CODE_CODE_MESH_ARG_COUNT; ++i)
    {
        const int entry = mesh->argIndex + i;
        if (entry >= R_MAX_CODE_MESH_ARGS)
            break;
        R_SetCodeConstantFromVec4(source, CONST_SRC_CODE_CODE_MESH_ARG_0 + i, draw->codeMeshArgs[entry]);
    }
}

int TessCodeMeshes(const GfxTessContext *context, bool litForm)
{
    GfxCmdBufSourceState *source = context->source;
    GfxCmdBufState *state = context->state;
    const GfxDrawSurfListInfo *info = context->info;
    const GfxFrameDrawData *draw = RB_TessDrawData(context);
    const GfxDrawSurf *keys = info->drawSurfs + context->firstSurf;
    const int remaining = info->drawSurfCount - context->firstSurf;
    const GfxCodeMesh *mesh = draw ? CodeMeshOf(draw, keys[0]) : nullptr;
    if (!mesh || !RB_ModelTessSetVertexType(state, 1))
        return 1;
    if (RB_TessIsLit(context))
        R_SetShadowCookieTexture(source, true);
    BeginMeshBatch(source, state, source->data->dynamicMesh);
    if (draw->codeMeshIndexBuffer && state->prim.indexBuffer != draw->codeMeshIndexBuffer)
        R_SetIndices(&state->prim, draw->codeMeshIndexBuffer);

    IndexRun run = {};
    const GfxCodeMesh *previous = nullptr;
    int drawn = 0;
    for (;;)
    {
        // A mesh with arguments, or (lit) with other lighting, is a run of
        // its own.
        const bool merges = previous && Follows(run, mesh->firstIndexByte) && !previous->argCount && !mesh->argCount &&
                            (!litForm || CodeMeshLightingHandle(draw, previous) == CodeMeshLightingHandle(draw, mesh));
        if (StartsRun(state, run, merges, previous != nullptr, mesh->firstIndexByte, mesh->triCount,
                      CODE_MESH_VERTEX_COUNT))
        {
            if (litForm)
                R_SetModelLightingCoordsConstant(source, CodeMeshLightingHandle(draw, mesh));
            else
                SetCodeMeshArguments(source, draw, mesh);
            RB_ModelTessCommit(source, state);
        }
        previous = mesh;
        if (++drawn >= remaining ||
            !RB_TessKeysContinue(keys[0], keys[drawn], R_DRAWSURF_LOW_FADE_MASK, R_DRAWSURF_HIGH_BATCH_MASK))
            break;
        mesh = CodeMeshOf(draw, keys[drawn]);
        if (!mesh)
            break;
    }
    DrawRun(state, run, CODE_MESH_VERTEX_COUNT);
    return drawn;
}

// ---------------------------------------------------------------------------
// Marks

bool MarkOnStaticModel(const GfxMarkMesh *mark)
{
    return mark->markKind >= 64 && mark->markKind <= 127;
}

bool MarkOnEntity(const GfxMarkMesh *mark)
{
    return mark->markKind >= 192;
}

const GfxMarkMesh *MarkMeshOf(const GfxFrameDrawData *draw, GfxDrawSurf key)
{
    const int index = R_DrawSurfIndex(key);
    if (index >= draw->markMeshCount || index >= R_MAX_MARK_MESHES)
        return nullptr;
    return &draw->markMeshes[index];
}

// The model-lighting handle of a mark on a model: a static model's own, or
// the entity's handle the mark carries; 0 for marks on world geometry (and
// a static model past the world's).
int MarkLightingHandle(const GfxMarkMesh *mark)
{
    if (MarkOnEntity(mark))
        return mark->modelIndex;
    if (!MarkOnStaticModel(mark))
        return 0;
    const GfxWorld *world = R_GetCurrentWorld();
    if (!world || !world->smodelInsts || mark->modelIndex >= world->smodelCount)
        return 0;
    return world->smodelInsts[mark->modelIndex].lightingHandle;
}

bool SameLighting(const GfxMarkMesh *a, const GfxMarkMesh *b)
{
    const bool aModel = MarkOnStaticModel(a) || MarkOnEntity(a);
    const bool bModel = MarkOnStaticModel(b) || MarkOnEntity(b);
    if (aModel != bModel)
        return false;
    return !aModel || MarkLightingHandle(a) == MarkLightingHandle(b);
}

bool SameHitNormal(const GfxMarkMesh *a, const GfxMarkMesh *b)
{
    return a->hitNormal[0] == b->hitNormal[0] && a->hitNormal[1] == b->hitNormal[1] &&
           a->hitNormal[2] == b->hitNormal[2];
}

}   // namespace

int R_TessCodeMeshList(const GfxTessContext *context)
{
    return TessCodeMeshes(context, false);
}

int R_TessLitCodeMeshList(const GfxTessContext *context)
{
    return TessCodeMeshes(context, true);
}

int R_TessMarkMeshList(const GfxTessContext *context)
{
    GfxCmdBufSourceState *source = context->source;
    GfxCmdBufState *state = context->state;
    const GfxDrawSurfListInfo *info = context->info;
    const GfxFrameDrawData *draw = RB_TessDrawData(context);
    const GfxDrawSurf *keys = info->drawSurfs + context->firstSurf;
    const int remaining = info->drawSurfCount - context->firstSurf;
    const GfxMarkMesh *mark = draw ? MarkMeshOf(draw, keys[0]) : nullptr;
    if (!mark)
        return 1;
    const bool onModel = MarkOnStaticModel(mark) || MarkOnEntity(mark);
    if (!RB_ModelTessSetVertexType(state, onModel ? 1 : 2))
        return 1;
    BeginMeshBatch(source, state, source->data->fxMesh);

    const bool lit = RB_TessIsLit(context);
    const bool usesHitNormal = state->technique && (state->technique->flags & TECHFLAG_MARKS_HIT_NORMAL);
    const uint32_t lowMask = lit ? R_DRAWSURF_LOW_RUN_MASK : R_DRAWSURF_LOW_FADE_MASK;
    const uint32_t highMask = lit ? 0xFFFFFFFFu : R_DRAWSURF_HIGH_BATCH_MASK;
    IndexRun run = {};
    const GfxMarkMesh *previous = nullptr;
    int drawn = 0;
    for (;;)
    {
        // Marks lit differently never share a draw.
        const bool merges = previous && Follows(run, mark->firstIndexByte) &&
                            (!usesHitNormal || SameHitNormal(previous, mark)) && (!lit || SameLighting(previous, mark));
        if (StartsRun(state, run, merges, previous != nullptr, mark->firstIndexByte, mark->triCount,
                      MARK_MESH_VERTEX_COUNT))
        {
            if (lit)
            {
                if (MarkOnStaticModel(mark) || MarkOnEntity(mark))
                    R_SetModelLightingCoordsConstant(source, MarkLightingHandle(mark));
                else
                    R_SetLightmapSamplers(source, state, state->pass, R_DrawSurfMarkLightmap(keys[drawn]));
                R_BindReflectionProbe(source, state, R_DrawSurfReflectionProbe(keys[drawn]));
            }
            if (usesHitNormal)
                R_SetCodeConstant(source, CONST_SRC_CODE_MARKS_HIT_NORMAL, mark->hitNormal[0], mark->hitNormal[1],
                                  mark->hitNormal[2], 2.0f);
            RB_ModelTessCommit(source, state);
        }
        previous = mark;
        if (++drawn >= remaining || !RB_TessKeysContinue(keys[0], keys[drawn], lowMask, highMask))
            break;
        mark = MarkMeshOf(draw, keys[drawn]);
        // The batch's vertex type is its first mark's: world and model marks
        // never share it.
        if (!mark || (MarkOnStaticModel(mark) || MarkOnEntity(mark)) != onModel)
            break;
    }
    DrawRun(state, run, MARK_MESH_VERTEX_COUNT);
    return drawn;
}
