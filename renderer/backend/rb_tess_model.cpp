// Model surfaces of entities: skinned surfaces (from the skin cache or
// copied into the dynamic buffers), rigid surfaces from their own buffers,
// rigid parts of skinned models and water. Surfaces of entities whose
// parameters agree share one set of pass state; each per-object constant is
// written only when it changes.
#include <math.h>
#include <string.h>

#include "animation/animation.h"
#include "renderer/backend/rb_draw_local.h"
#include "renderer/backend/rb_state_local.h"
#include "renderer/backend/rb_tess_model_local.h"
#include "renderer/device/r_dvars.h"

namespace
{
// Turns runs of draw keys into draws, with one tessellator for each kind of model surface. Each
// looks up its first key's record, writes the state that holds for the whole batch, then walks the
// keys, placing, committing and drawing one surface at a time. The result is the number of keys
// used up, at least 1 even when nothing could be drawn. Many writes are skipped when the source or
// the primitive state already holds the value, so those remembered values must match what was last
// set.
const GfxEntityParams k_noEntity = {};
// No rotation (quaternion w = 1), no offset, scale 1. RB_ModelTessSelectIdentityPlacement
// recognises it by its address, so a copy with equal values would not count as already selected.
const GfxScaledPlacement k_identityPlacement = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, 1.0f};
// The scene's placement: skinned vertices are already in world space, drawn
// relative to the scene's view offset.
GfxScaledPlacement s_scenePlacement = k_identityPlacement;

bool DvarOn(const Dvar *dvar)
{
    return dvar && dvar->current.enabled;
}

float DvarValue(const Dvar *dvar)
{
    return dvar ? dvar->current.value : 0.0f;
}

// The comparison is exact, with no tolerance: the smallest change is written, and a NaN component,
// which differs even from itself, is written on every call.
void SetConstantIfDiffers(GfxCmdBufSourceState *source, int index, float x, float y, float z, float w)
{
    const float *c = source->input.consts[index];
    if (c[0] != x || c[1] != y || c[2] != z || c[3] != w)
        R_SetCodeConstant(source, index, x, y, z, w);
}

// The record of the batch's key at `drawn`, or null where the batch ends
// there: no keys are left, the key leaves the first's batch or its record
// lies past the surface buffer.
template <typename Record>
const Record *NextBatchRecord(const GfxFrameDrawData *draw, const GfxDrawSurf *keys, int drawn, int remaining,
                              uint32_t lowMask)
{
    // The count is tested first, so keys[drawn] is not read past the list. The key is compared
    // with keys[0], the one the batch's state was set up for.
    if (drawn >= remaining || !RB_TessKeysContinue(keys[0], keys[drawn], lowMask, R_DRAWSURF_HIGH_BATCH_MASK))
        return nullptr;
    return RB_ModelSurfRecord<Record>(draw, keys[drawn]);
}

// Draws a batch's surfaces from its first key on, drawOne(record, key
// index) each, while the keys stay in the first's batch and
// ends(other entity, entity, next entity) is false; how many it drew.
template <typename Record, typename DrawOne, typename Ends>
int DrawModelBatch(const GfxFrameDrawData *draw, const GfxDrawSurf *keys, int remaining, uint32_t lowMask,
                   const Record *first, DrawOne drawOne, Ends ends)
{
    // The first record must not be null. It is drawn before any test, so the result is at least 1.
    const Record *modelSurf = first;
    const GfxEntityParams *entity = RB_ModelTessEntityParams(draw, first->entityIndex);
    int drawn = 0;
    for (;;)
    {
        drawOne(modelSurf, drawn);
        // Counts the surface just drawn and looks up the key after it in one step, so the count is
        // already right at either break below.
        const Record *next = NextBatchRecord<Record>(draw, keys, ++drawn, remaining, lowMask);
        if (!next)
            break;
        const GfxEntityParams *nextEntity = RB_ModelTessEntityParams(draw, next->entityIndex);
        // Each entity is compared with its neighbour only. The callbacks test for equal values, so
        // a chain of equal neighbours also equals the first entity, whose constants the whole
        // batch uses.
        if (ends(next->entityIndex != modelSurf->entityIndex, entity, nextEntity))
            break;
        modelSurf = next;
        entity = nextEntity;
    }
    return drawn;
}

uint32_t ModelLowMask(bool lit)
{
    return lit ? R_DRAWSURF_LOW_LIT_MODEL_MASK : R_DRAWSURF_LOW_FADE_MASK;
}

// Lists the values SetEntityConstants and SetEntityDepthHack read from an entity. They are written
// once per batch, so a value added there needs a comparison here too; otherwise later entities
// would draw with the first one's value. Of the flags only the view-model bit counts.
bool SameEntityParams(const GfxEntityParams *a, const GfxEntityParams *b)
{
    return (a->flags & R_GFX_ENT_VIEWMODEL) == (b->flags & R_GFX_ENT_VIEWMODEL) &&
           a->materialTime == b->materialTime && a->charAmount == b->charAmount &&
           a->destructibleParam == b->destructibleParam && a->wetness == b->wetness;
}

const GfxFrameDrawData *DrawDataOf(const GfxCmdBufSourceState *source)
{
    return source->data ? source->data->draw : nullptr;
}

// Resets the source's own fields only; the code constants SetEntityConstants writes are not
// touched here.
void ClearPerEntityConstants(GfxCmdBufSourceState *source)
{
    source->charredAmount = 0.0f;
    source->destructibleParam = 0.0f;
    source->wetness = 0.0f;
}

// (A) the entity's constants. Rigid models take the charred amount from the
// override while it is on and carry no wetness in __characterCharredAmount.
void SetEntityConstants(GfxCmdBufSourceState *source, const GfxEntityParams *entity, bool rigid)
{
    // The override replaces one value per kind of model: the charred amount of rigid ones, the
    // wetness of skinned ones.
    const bool override = DvarOn(r_swrk_override_enable);
    float charAmount = entity->charAmount;
    if (rigid && override)
        charAmount = DvarValue(r_swrk_override_characterCharredAmount);
    SetConstantIfDiffers(source, CONST_SRC_CODE_DESTRUCTIBLE_PARMS, charAmount, DvarValue(r_burnedDestructibleColor),
                         entity->destructibleParam, 0.0f);
    if (rigid)
    {
        SetConstantIfDiffers(source, CONST_SRC_CODE_CHARACTER_CHARRED_AMOUNT, charAmount, 0.0f, 0.0f, 0.0f);
    }
    else
    {
        // The shader gets wetness as a size and a separate sign. An entity value of -0.5 becomes y
        // = 0.5 and z = 1; 0.5 becomes y = 0.5 and z = 0. With the override on, y changes but z
        // still follows the entity's sign.
        const float wetness = override ? DvarValue(r_swrk_override_wetness) : fabsf(entity->wetness);
        SetConstantIfDiffers(source, CONST_SRC_CODE_CHARACTER_CHARRED_AMOUNT, charAmount, wetness,
                             entity->wetness < 0.0f ? 1.0f : 0.0f, 0.0f);
    }
    // The charred amount is kept as used, override included, while the wetness is kept as the
    // entity has it, sign and all.
    source->charredAmount = charAmount;
    source->destructibleParam = entity->destructibleParam;
    source->wetness = entity->wetness;
    RB_ModelTessSetMaterialTime(source, entity->materialTime);
}

// (B) the view-model depth hack of an entity: depth range [0, 1/64] and the
// flipped depthFromClip while it draws.
void SetEntityDepthHack(GfxCmdBufSourceState *source, GfxCmdBufState *state, const GfxEntityParams *entity)
{
    // The same number is the depth hack flag and the depth range type: 0, or the view-model bit.
    // The bit's value must therefore stay equal to the type of the view-model range.
    const int flag = entity->flags & R_GFX_ENT_VIEWMODEL;
    R_SetDepthHack(source, flag);
    RB_ModelTessSetDepthRange(state, flag);
}

// Without a camera view models have no entity parameters, no depth hack and
// the depth range -1.
void SetNoEntityDepth(GfxCmdBufSourceState *source, GfxCmdBufState *state)
{
    R_UndoDepthHack(source);
    RB_ModelTessSetDepthRange(state, R_DEPTH_RANGE_UNSET);
}

void SelectScenePlacement(GfxCmdBufSourceState *source)
{
    const float *offset = source->sceneViewOffset;
    // The address alone is not enough: there is one scene placement, rewritten in place, so the
    // offset can differ while the pointer stays the same. Both must match before the write is
    // skipped.
    if (source->placement == &s_scenePlacement && s_scenePlacement.origin[0] == offset[0] &&
        s_scenePlacement.origin[1] == offset[1] && s_scenePlacement.origin[2] == offset[2])
        return;
    s_scenePlacement = k_identityPlacement;
    memcpy(s_scenePlacement.origin, offset, sizeof(s_scenePlacement.origin));
    R_SetModelPlacement(source, &s_scenePlacement);
}

void SetIndexBuffer(GfxCmdBufState *state, void *buffer)
{
    IDirect3DIndexBuffer9 *ib = (IDirect3DIndexBuffer9 *)buffer;
    if (state->prim.indexBuffer != ib)
        R_SetIndices(&state->prim, ib);
}

// baseIndex counts indices, not bytes: 0 for a surface with its own index buffer, or the start of
// the copy in the dynamic one.
void DrawModelSurface(GfxCmdBufState *state, const XSurface *surface, int baseIndex)
{
    GfxDrawPrimArgs args;
    args.baseIndex = baseIndex;
    args.triCount = surface->triCount;
    args.vertexCount = surface->vertCount;
    R_DrawIndexedPrimitive(&state->prim, &args);
}

// A skinned surface of either kind.
void DrawSkinnedSurface(GfxCmdBufSourceState *source, GfxCmdBufState *state, const GfxSkinnedModelSurf *modelSurf)
{
    // An offset of 0 is valid, the very front of the cache. Only a negative one means the surface
    // was not cached and its vertices must be copied from skinnedVerts.
    if (modelSurf->skinnedCacheOffset >= 0)
        R_DrawXModelSkinnedCached(source, state, modelSurf);
    else
        R_DrawXModelSkinnedUncached(source, state, modelSurf->surface, modelSurf->skinnedVerts);
}

// Model surfaces are drawn from 32-byte packed vertices.
bool BeginModelBatch(GfxCmdBufState *state)
{
    return RB_ModelTessSetVertexType(state, 1);
}

// The frame's record of the batch's first surface, the pass set up for model
// vertices; null when there is no record or the pass cannot draw them.
template <typename Record> const Record *BeginModelSurfBatch(const GfxTessContext *context)
{
    // The record is looked up before the vertex type is set, so a batch without one leaves the
    // state's vertex type and shader setup alone.
    const GfxFrameDrawData *draw = RB_TessDrawData(context);
    const Record *first =
        draw ? RB_ModelSurfRecord<Record>(draw, context->info->drawSurfs[context->firstSurf]) : nullptr;
    if (!first || !BeginModelBatch(context->state))
        return nullptr;
    return first;
}
}   // namespace

// ---------------------------------------------------------------------------
// Shared steps

const GfxEntityParams *RB_ModelTessEntityParams(const GfxFrameDrawData *draw, int entityIndex)
{
    // Does not return null, so callers compare and read without a check. Index 0 means no entity,
    // and it and indices out of range share one all-zero record: no flags, material time 0, no
    // charring or wetness.
    if (!draw || entityIndex <= 0 || entityIndex >= R_MAX_GFX_ENTITIES)
        return &k_noEntity;
    return &draw->entities[entityIndex];
}

bool RB_ModelTessSetVertexType(GfxCmdBufState *state, int vertexType)
{
    // The type is stored even when there is no pass and the call returns false.
    state->vertexType = vertexType;
    if (!state->pass)
        return false;
    // The setup reports failure through this global flag. It is cleared first so that an older
    // failure is not taken for this one, and cleared again after reading so that this one does not
    // reach later draws. The return value is then the only trace of it, so callers must check it.
    rb_drawFailed = false;
    R_SetupPassVertexDeclAndShader(state);
    const bool ok = !rb_drawFailed;
    rb_drawFailed = false;
    return ok;
}

void RB_ModelTessCommit(GfxCmdBufSourceState *source, GfxCmdBufState *state)
{
    const MaterialPass *pass = state->pass;
    if (!pass)
        return;
    // The pass keeps its per-primitive arguments first and the per-object ones right behind. With
    // 3 per-primitive and 2 per-object arguments, this passes entries 3 and 4.
    if (pass->perObjArgCount)
        R_SetPassPerObjectArguments(source, state, pass->args + pass->perPrimArgCount, pass->perObjArgCount);
    R_SetPassPerPrimArguments(source, state);
}

void RB_ModelTessSelectIdentityPlacement(GfxCmdBufSourceState *source)
{
    if (source->placement != &k_identityPlacement)
        R_SetModelPlacement(source, &k_identityPlacement);
}

// The constant stays on the source from draw to draw, so a fade set for something else would
// otherwise carry over to these models.
void RB_ModelTessSetOpaqueCrossFade(GfxCmdBufSourceState *source)
{
    SetConstantIfDiffers(source, CONST_SRC_CODE_CROSS_FADE_ALPHA, 1.0f, 1.0f, 1.0f, 1.0f);
}

void RB_ModelTessSetMaterialTime(GfxCmdBufSourceState *source, float materialTime)
{
    // Only the material time is compared; a change of the scene's floatTime alone does not rewrite
    // the constant here.
    if (source->materialTime == materialTime)
        return;
    source->materialTime = materialTime;
    // The shader sees time since the material's start: a scene time of 12.5 and a material time of
    // 10 give 2.5.
    R_SetTimeShaderConstant(source, source->sceneDef.floatTime - materialTime);
}

void RB_ModelTessSetDepthRange(GfxCmdBufState *state, int type)
{
    if (state->depthRangeType != type)
        R_SetDepthRangeType(state, type);
}

// Gives an empty string instead of null, so the result can go straight to a %s in the log calls.
const char *RB_ModelTessMaterialName(const GfxCmdBufState *state)
{
    return state->material && state->material->name ? state->material->name : "";
}

// ---------------------------------------------------------------------------
// Surface draws

void R_DrawXModelSkinnedCached(GfxCmdBufSourceState *source, GfxCmdBufState *state,
                               const GfxSkinnedModelSurf *modelSurf)
{
    RB_LogCallf("--- R_DrawXModelSkinnedCached( %s ) ---\n", RB_ModelTessMaterialName(state));
    const XSurface *surface = modelSurf->surface;
    const GfxFrameDrawData *draw = DrawDataOf(source);
    if (!surface || !draw || !draw->skinCacheVb)
        return;
    SetIndexBuffer(state, surface->indexBuffer);
    // The stream starts at the surface's place in the cache, so its own indices, which count from
    // its first vertex, work unchanged with base index 0.
    R_SetStreamSource(&state->prim, draw->skinCacheVb, (unsigned)modelSurf->skinnedCacheOffset, sizeof(GfxVertex));
    DrawModelSurface(state, surface, 0);
}

void R_DrawXModelSkinnedUncached(GfxCmdBufSourceState *, GfxCmdBufState *state, XSurface *surface,
                                 const GfxVertex *vertices)
{
    RB_LogCallf("--- R_DrawXModelSkinnedUncached( %s ) ---\n", RB_ModelTessMaterialName(state));
    DynamicBufferState *vb = &r_buffers.dynamicVb;
    // Stays 0 for a null surface, and the test below then returns before anything is uploaded or
    // bound.
    const int bytes = surface ? (int)sizeof(GfxVertex) * surface->vertCount : 0;
    // A surface larger than the whole buffer cannot be copied: drawing it
    // would read whatever lies at the front.
    if (!surface || !vertices || !surface->triIndices || !vb->buffer || !bytes || !surface->triCount ||
        bytes > vb->total)
        return;
    // The result is where the copy begins in the dynamic index buffer, and becomes the draw's base
    // index.
    const int firstIndex = R_UploadIndices(surface->triCount, surface->triIndices);
    // The index copy lands in the buffer the shared uploads bind; a state
    // other than the global one binds it itself.
    const DynamicBufferState *ib = r_buffers.currentIb ? r_buffers.currentIb : &r_buffers.dynamicIb;
    SetIndexBuffer(state, ib->buffer);
    // A surface must lie in one piece, so one that does not fit in the rest of the buffer goes to
    // the front. With total 1000 and used 900, a copy of 200 bytes starts again at 0. The size
    // test above guarantees that it fits there.
    if (vb->used + bytes > vb->total)
        vb->used = 0;
    const int offset = R_UploadVertices(surface->vertCount, vertices);
    R_SetStreamSource(&state->prim, (IDirect3DVertexBuffer9 *)vb->buffer, (unsigned)offset, sizeof(GfxVertex));
    DrawModelSurface(state, surface, firstIndex);
}

void R_DrawXModelRigidSurface(XSurface *surface, GfxCmdBufSourceState *source, GfxCmdBufState *state)
{
    if (!surface)
        return;
    SetIndexBuffer(state, surface->indexBuffer);
    R_SetStreamSource(&state->prim, (IDirect3DVertexBuffer9 *)surface->vertexBuffer, 0, sizeof(GfxVertex));
    // Comes after the caller has set placement and lighting for this surface and before the draw;
    // without it the draw would use the arguments of the surface before.
    RB_ModelTessCommit(source, state);
    DrawModelSurface(state, surface, 0);
}

// ---------------------------------------------------------------------------
// Skinned surfaces (type 9)

int R_TessXModelSkinnedDrawSurfList(const GfxTessContext *context)
{
    GfxCmdBufSourceState *source = context->source;
    GfxCmdBufState *state = context->state;
    const GfxDrawSurfListInfo *info = context->info;
    const GfxFrameDrawData *draw = RB_TessDrawData(context);
    const GfxDrawSurf *keys = info->drawSurfs + context->firstSurf;
    const int remaining = info->drawSurfCount - context->firstSurf;
    const GfxSkinnedModelSurf *first = BeginModelSurfBatch<GfxSkinnedModelSurf>(context);
    if (!first)
        return 1;

    // The placement is chosen once: skinned vertices need no matrix of their own, so the loop
    // below does not touch it.
    SelectScenePlacement(source);
    RB_ModelTessSetOpaqueCrossFade(source);
    const bool lit = RB_TessIsLit(context);
    const bool cameraView = info->cameraView != 0;
    const GfxEntityParams *entity = RB_ModelTessEntityParams(draw, first->entityIndex);
    // Only a camera view gets the entity's charring, wetness and depth hack. Other views use just
    // its material time, which is why the two cases end a batch by different rules further down.
    if (cameraView)
    {
        SetEntityConstants(source, entity, false);
        SetEntityDepthHack(source, state, entity);
    }
    else
    {
        ClearPerEntityConstants(source);
        RB_ModelTessSetMaterialTime(source, entity->materialTime);
        SetNoEntityDepth(source, state);
    }
    // Read from the first key and bound once for the batch.
    if (lit && cameraView)
        R_SetShadowCookieTexture(source, R_DrawSurfCookieReceiver(keys[0]));
    RB_ModelTessCommit(source, state);
    // Stable arguments are written once per batch, here. The commits in the loop cover only
    // per-object and per-primitive ones.
    RB_TessCommitStableArguments(source, state);

    return DrawModelBatch(
        draw, keys, remaining, ModelLowMask(lit), first,
        [&](const GfxSkinnedModelSurf *modelSurf, int at) {
            // The lighting handle comes from the record and the probe from the key, so both can
            // change between surfaces of one entity and are set for each, ahead of the commit.
            if (lit && cameraView)
            {
                R_SetModelLightingCoordsConstant(source, modelSurf->lightingHandle);
                R_BindReflectionProbe(source, state, R_DrawSurfReflectionProbe(keys[at]));
            }
            RB_ModelTessCommit(source, state);
            DrawSkinnedSurface(source, state, modelSurf);
        },
        [&](bool otherEntity, const GfxEntityParams *current, const GfxEntityParams *next) {
            // With a camera, two entities share the batch when their parameters agree. Without one
            // only the material time was written, so only a change of it ends the batch; differing
            // wetness, for example, does not.
            return cameraView ? otherEntity && !SameEntityParams(current, next)
                              : next->materialTime != current->materialTime;
        });
}

// ---------------------------------------------------------------------------
// Rigid surfaces (type 7)

namespace
{
// Picks what the shared loop does per surface. RIGID_LIT adds lighting coordinates and the probe,
// RIGID_PLAIN leaves them out, and RIGID_NO_ENTITY also ignores changes of entity.
enum RigidLoopKind
{
    RIGID_LIT,
    RIGID_PLAIN,
    RIGID_NO_ENTITY,
};

int DrawRigidSurfaces(const GfxDrawSurf *keys, int remaining, GfxCmdBufSourceState *source, GfxCmdBufState *state,
                      RigidLoopKind kind)
{
    const GfxFrameDrawData *draw = DrawDataOf(source);
    const GfxRigidModelSurf *modelSurf = draw ? RB_ModelSurfRecord<GfxRigidModelSurf>(draw, keys[0]) : nullptr;
    // Nothing is drawn, yet one key counts as used, as in the tessellators' own early returns.
    if (!modelSurf || remaining <= 0)
        return 1;
    return DrawModelBatch(
        draw, keys, remaining, ModelLowMask(kind == RIGID_LIT), modelSurf,
        [&](const GfxRigidModelSurf *surf, int at) {
            // Each record has its own placement, even within one entity, so the matrix is set for
            // each surface; R_DrawXModelRigidSurface commits it.
            R_SetModelPlacement(source, &surf->placement);
            if (kind == RIGID_LIT)
            {
                R_SetModelLightingCoordsConstant(source, surf->lightingHandle);
                R_BindReflectionProbe(source, state, R_DrawSurfReflectionProbe(keys[at]));
            }
            R_DrawXModelRigidSurface(surf->surface, source, state);
        },
        [&](bool otherEntity, const GfxEntityParams *current, const GfxEntityParams *next) {
            // Without entity constants there is nothing that could differ, so only the keys or a
            // record that cannot be found end such a batch.
            return kind != RIGID_NO_ENTITY && otherEntity && !SameEntityParams(current, next);
        });
}
}   // namespace

// Like its two siblings, expects the vertex type, depth range and entity state to be set already,
// as RB_TessXModelRigid does. keys points at the batch's first key and remaining counts from
// there.
int R_DrawXModelRigidSurfacesLit(const GfxDrawSurf *keys, int remaining, GfxCmdBufSourceState *source,
                                 GfxCmdBufState *state)
{
    return DrawRigidSurfaces(keys, remaining, source, state, RIGID_LIT);
}

int R_DrawXModelRigidSurfaces(const GfxDrawSurf *keys, int remaining, GfxCmdBufSourceState *source,
                              GfxCmdBufState *state)
{
    return DrawRigidSurfaces(keys, remaining, source, state, RIGID_PLAIN);
}

int R_DrawXModelRigidSurfacesNoEntity(const GfxDrawSurf *keys, int remaining, GfxCmdBufSourceState *source,
                                      GfxCmdBufState *state)
{
    return DrawRigidSurfaces(keys, remaining, source, state, RIGID_NO_ENTITY);
}

int RB_TessXModelRigid(const GfxTessContext *context)
{
    GfxCmdBufSourceState *source = context->source;
    GfxCmdBufState *state = context->state;
    const GfxDrawSurfListInfo *info = context->info;
    const GfxFrameDrawData *draw = RB_TessDrawData(context);
    const GfxDrawSurf *keys = info->drawSurfs + context->firstSurf;
    const int remaining = info->drawSurfCount - context->firstSurf;
    RB_LogCallf("--- RB_TessXModelRigid( %s ) ---\n", RB_ModelTessMaterialName(state));
    const GfxRigidModelSurf *first = BeginModelSurfBatch<GfxRigidModelSurf>(context);
    if (!first)
        return 1;

    // The world matrix is written directly from each surface's placement.
    source->placement = nullptr;
    RB_ModelTessSetOpaqueCrossFade(source);
    // This comes before the lit test: a view without a camera takes the plain route even with a
    // lit technique, and gets no lighting coordinates, probe or shadow cookie.
    if (!info->cameraView)
    {
        ClearPerEntityConstants(source);
        SetNoEntityDepth(source, state);
        RB_ModelTessCommit(source, state);
        RB_TessCommitStableArguments(source, state);
        return R_DrawXModelRigidSurfacesNoEntity(keys, remaining, source, state);
    }
    const GfxEntityParams *entity = RB_ModelTessEntityParams(draw, first->entityIndex);
    SetEntityConstants(source, entity, true);
    SetEntityDepthHack(source, state, entity);
    if (!RB_TessIsLit(context))
    {
        RB_ModelTessCommit(source, state);
        RB_TessCommitStableArguments(source, state);
        return R_DrawXModelRigidSurfaces(keys, remaining, source, state);
    }
    // Set ahead of the commits, so that the arguments they write can pick up the cookie chosen for
    // this batch.
    R_SetShadowCookieTexture(source, R_DrawSurfCookieReceiver(keys[0]));
    RB_ModelTessCommit(source, state);
    RB_TessCommitStableArguments(source, state);
    return R_DrawXModelRigidSurfacesLit(keys, remaining, source, state);
}

// ---------------------------------------------------------------------------
// Rigid parts of skinned models (type 8): copied from the model surface's own
// vertices, each placed by its record.

int R_TessXModelRigidSkinnedDrawSurfList(const GfxTessContext *context)
{
    GfxCmdBufSourceState *source = context->source;
    GfxCmdBufState *state = context->state;
    const GfxDrawSurfListInfo *info = context->info;
    const GfxFrameDrawData *draw = RB_TessDrawData(context);
    const GfxDrawSurf *keys = info->drawSurfs + context->firstSurf;
    const int remaining = info->drawSurfCount - context->firstSurf;
    RB_LogCallf("--- R_TessXModelRigidSkinnedDrawSurfList( %s ) ---\n", RB_ModelTessMaterialName(state));
    const GfxRigidModelSurf *first = BeginModelSurfBatch<GfxRigidModelSurf>(context);
    if (!first)
        return 1;

    RB_ModelTessSetOpaqueCrossFade(source);
    const bool lit = RB_TessIsLit(context);
    const bool cameraView = info->cameraView != 0;
    const GfxEntityParams *entity = RB_ModelTessEntityParams(draw, first->entityIndex);
    // Unlike the other rigid surfaces, these get no charring or wetness even in a camera view.
    // Material time and depth hack are all they take from the entity, and all the batch's end test
    // has to compare.
    ClearPerEntityConstants(source);
    RB_ModelTessSetMaterialTime(source, entity->materialTime);
    if (cameraView)
        SetEntityDepthHack(source, state, entity);
    else
        SetNoEntityDepth(source, state);
    RB_ModelTessCommit(source, state);
    RB_TessCommitStableArguments(source, state);

    return DrawModelBatch(
        draw, keys, remaining, ModelLowMask(lit), first,
        [&](const GfxRigidModelSurf *modelSurf, int at) {
            const GfxDrawSurf key = keys[at];
            // The cookie is chosen again at the first surface and wherever the key leaves the
            // previous one's run, here inside the batch rather than once before it. Testing at ==
            // 0 first keeps keys[at - 1] from being read before the batch's start.
            if (lit && cameraView &&
                (at == 0 || ((R_DrawSurfLow(key) ^ R_DrawSurfLow(keys[at - 1])) & R_DRAWSURF_LOW_RUN_MASK) ||
                 R_DrawSurfHigh(key) != R_DrawSurfHigh(keys[at - 1])))
                R_SetShadowCookieTexture(source, R_DrawSurfCookieReceiver(key));
            // The placement lives in the frame's record, so an equal address means the same record
            // and the matrix can stay.
            if (source->placement != &modelSurf->placement)
                R_SetModelPlacement(source, &modelSurf->placement);
            if (lit && cameraView)
            {
                R_SetModelLightingCoordsConstant(source, modelSurf->lightingHandle);
                R_BindReflectionProbe(source, state, R_DrawSurfReflectionProbe(key));
            }
            RB_ModelTessCommit(source, state);
            XSurface *surface = modelSurf->surface;
            // A record without a surface draws nothing but still counts as a key used. The
            // vertices are copied to the dynamic buffer for each draw, although they are the
            // model's own.
            if (surface)
                R_DrawXModelSkinnedUncached(source, state, surface, (const GfxVertex *)surface->verts);
        },
        [&](bool otherEntity, const GfxEntityParams *current, const GfxEntityParams *next) {
            const bool sameTime = next->materialTime == current->materialTime;
            const bool sameHack = (next->flags & R_GFX_ENT_VIEWMODEL) == (current->flags & R_GFX_ENT_VIEWMODEL);
            // Two entities that differ only in wetness stay in one batch here, whereas
            // R_TessXModelSkinnedDrawSurfList would split them in a camera view.
            return cameraView ? otherEntity && !(sameTime && sameHack) : !sameTime;
        });
}

// ---------------------------------------------------------------------------
// Water (type 10)

namespace
{
// The primary light and the probe's bit 7 do not end a water batch.
constexpr uint32_t k_waterHighMask = 0xFFC03FFEu;

// Stand-in: waterParms and the scroll values come from the frame's water settings, which arrive with the scene code.
void SetWaterConstants(GfxCmdBufSourceState *, float)
{
}

// Skips the call only when buffer, offset and stride all match: water surfaces may share a buffer
// and differ just in where they start.
void SetStream(GfxCmdBufPrimState *prim, int stream, IDirect3DVertexBuffer9 *buffer, unsigned offset, unsigned stride)
{
    const GfxCmdBufStream &bound = prim->streams[stream];
    if (bound.buffer != buffer || bound.offset != offset || bound.stride != stride)
        R_SetStream(prim, stream, buffer, offset, stride);
}
}   // namespace

int R_TessXModelWaterList(const GfxTessContext *context)
{
    GfxCmdBufSourceState *source = context->source;
    GfxCmdBufState *state = context->state;
    const GfxDrawSurfListInfo *info = context->info;
    const GfxFrameDrawData *draw = RB_TessDrawData(context);
    const GfxDrawSurf *keys = info->drawSurfs + context->firstSurf;
    const int remaining = info->drawSurfCount - context->firstSurf;
    RB_LogCallf("--- R_TessXModelWaterList( %s ) ---\n", RB_ModelTessMaterialName(state));
    // Success also means that state->pass is not null, which the loop relies on when it reads the
    // pass's stable argument count.
    if (!draw || !RB_ModelSurfRecord<GfxWaterModelSurf>(draw, keys[0]) || !RB_ModelTessSetVertexType(state, 16))
        return 1;

    source->placement = nullptr;
    // Water runs on the plain scene time, the same as a material time of 0. The field is reset
    // along with the constant so that RB_ModelTessSetMaterialTime later compares with the right
    // value.
    if (source->materialTime != 0.0f)
    {
        source->materialTime = 0.0f;
        R_SetTimeShaderConstant(source, source->sceneDef.floatTime);
    }
    ClearPerEntityConstants(source);
    RB_ModelTessSetDepthRange(state, R_DEPTH_RANGE_SCENE);
    RB_ModelTessCommit(source, state);
    RB_TessCommitStableArguments(source, state);

    GfxCmdBufContext pass = {source, state};
    int drawn = 0;
    do
    {
        const GfxWaterModelSurf *water = RB_ModelSurfRecord<GfxWaterModelSurf>(draw, keys[drawn]);
        if (!water)
            break;
        // Identity rotation at the surface's origin; the placement is not
        // kept, the record's origin is all there is of it.
        GfxScaledPlacement placement = k_identityPlacement;
        memcpy(placement.origin, water->origin, sizeof(placement.origin));
        R_SetModelPlacement(source, &placement);
        // The placement is a local that ends with this turn of the loop. Clearing the pointer
        // keeps the source from holding a dead address, which a later comparison by address could
        // match by chance.
        source->placement = nullptr;
        SetWaterConstants(source, water->waterTime);
        SetIndexBuffer(state, water->indexBuffer);
        // The record counts vertices and the stream wants bytes: firstVertex0 = 100 with 16-byte
        // vertices gives offset 1600. The two streams have separate starts.
        SetStream(&state->prim, 0, water->vertexBuffer0, 16u * (unsigned)water->firstVertex0, 16);
        SetStream(&state->prim, 1, water->vertexBuffer1, 16u * (unsigned)water->firstVertex1, 16);
        // Repeated for each surface, after SetWaterConstants, whereas the model loops above write
        // stable arguments once per batch.
        if (state->pass->stableArgCount)
            R_SetPassStablePixelArguments(pass);
        RB_ModelTessCommit(source, state);
        GfxDrawPrimArgs args;
        // Indices are read from the front of the surface's index buffer; the stream offsets alone
        // select its vertices.
        args.baseIndex = 0;
        args.triCount = water->triCount;
        args.vertexCount = water->vertexCount;
        R_DrawIndexedPrimitive(&state->prim, &args);
    } while (++drawn < remaining && RB_TessKeysContinue(keys[0], keys[drawn], R_DRAWSURF_LOW_FADE_MASK, k_waterHighMask));
    // Keeps to the rule that a tessellator uses up at least one key, even if the loop stopped
    // before its first draw.
    return drawn ? drawn : 1;
}
