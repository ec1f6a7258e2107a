// Drawing a list of draw-surface keys batch by batch: each batch's material
// and technique are chosen from the list's base technique, then the
// tessellator of the batch's surface type draws as many surfaces as share
// them.
#include "renderer/backend/rb_draw3d_local.h"
#include "renderer/backend/rb_state_local.h"

// Turns runs of packed draw-surface keys into draws. R_DrawSurfList sets the list-wide constants
// and then calls R_DrawSurfBatch until the keys are used up, advancing by the count each batch
// returns. The first key of a batch decides for all of it: R_SetMaterial puts the choice into the
// command-buffer state, from which the pass set-up reads it, and a refusal makes R_SkipSurfBatch
// step over the run. This table is indexed by the surface type in the key, so its order must stay
// that of the R_SURFTYPE values.
const RB_TessFunc rb_tessTable[R_SURFTYPE_COUNT] = {
    R_TessWorldTrianglesDrawSurfList,
    R_TessWorldPretessDrawSurfList,
    R_TessStaticModelRigidDrawSurfList,
    RB_TessStaticModelCached,
    RB_TessStaticModelCachedBatched,
    R_TessStaticModelSkinnedDrawSurfList,
    R_TessBrushModelDrawSurfList,
    RB_TessXModelRigid,
    R_TessXModelRigidSkinnedDrawSurfList,
    R_TessXModelSkinnedDrawSurfList,
    R_TessXModelWaterList,
    R_TessCodeMeshList,
    R_TessMarkMeshList,
    RB_TessParticleCloud,
    R_TessLitCodeMeshList,
};

RBBatchBase rb_batchBase = {nullptr, TECHNIQUE_NONE};

namespace
{
// Never null: RB_SetTessTableForTest puts the built-in table back when it is given null, so a
// batch indexes it without a check.
const RB_TessFunc *s_tessTable = rb_tessTable;

void ClearBatchBase()
{
    rb_batchBase.material = nullptr;
    rb_batchBase.techType = TECHNIQUE_NONE;
}

Material *SortedMaterial(GfxDrawSurf key)
{
    return Material_RegisteredAt(R_DrawSurfMaterialIndex(key));
}

// Goes through the remapped set when there is one, so each lookup in this file honours a remap.
// The unsigned comparison turns negative types away as well, since -1 becomes 0xFFFFFFFF. An empty
// slot gives null too, so callers test the result.
MaterialTechnique *TechniqueOf(const Material *material, int techType)
{
    if (!material || !material->techniqueSet || (unsigned)techType >= (unsigned)TECHNIQUE_COUNT)
        return nullptr;
    const TechniqueSet *set = material->techniqueSet->remappedTechniqueSet ? material->techniqueSet->remappedTechniqueSet
                                                                           : material->techniqueSet;
    return set->techniques[techType];
}

bool IsCharred(GfxDrawSurf key)
{
    // A setting that is not registered yet counts as off. The charred mark is then looked at for
    // three model types alone; on other surfaces it has no effect.
    if (!r_use_separate_char_tech || !r_use_separate_char_tech->current.enabled)
        return false;
    const int type = R_DrawSurfType(key);
    return (type == R_SURFTYPE_SMODEL_RIGID || type == R_SURFTYPE_XMODEL_RIGID || type == R_SURFTYPE_XMODEL_SKINNED) &&
           R_DrawSurfCharred(key);
}

// The technique of a chosen material: the spot-factor rule, the log line
// and the alpha fade.
bool UseTechnique(Material *material, MaterialTechnique *technique, int techType, GfxCmdBufSourceState *source,
                  GfxCmdBufState *state, GfxDrawSurf key)
{
    if (!technique)
        return false;
    // A technique that reads spot factors is refused for unlit and emissive drawing as long as the
    // source's version of that constant is 0.
    if ((techType == TECHNIQUE_UNLIT || techType == TECHNIQUE_EMISSIVE) &&
        (technique->flags & TECHNIQUE_FLAG_SPOT_FACTORS) && source->constVersions[CONST_SRC_CODE_LIGHT_SPOTFACTORS] == 0)
        return false;
    RB_LogCallf("R_SetMaterial( %s, %s, %s )\n", material->name ? material->name : "", technique->name ? technique->name : "",
                RB_TechniqueTypeName(techType));
    // The fade level counts sixteenths: level 8 gives 8 * 0.0625 = 0.5 in all four components.
    // Level 0 means no fade and leaves the constant as it is instead of writing 0.
    const int fade = R_DrawSurfFade(key);
    if (fade)
    {
        const float a = (float)fade * 0.0625f;
        R_SetCodeConstant(source, CONST_SRC_CODE_ALPHA_FADE, a, a, a, a);
    }
    // Written after the last refusal, so a false return leaves the previous material, technique
    // and type in place.
    state->material = material;
    state->technique = technique;
    state->techType = techType;
    return true;
}

// While the pixel-cost display shows its colours, every material draws as
// the pixel-cost material that matches its depth state.
void UsePixelCostMaterial(GfxCmdBufSourceState *source, GfxCmdBufState *state, GfxDrawSurf key)
{
    // Modes 1 and 2 measure the real material, so it must not be replaced there.
    if (rb_pixelCost.mode <= 2 || !state->material)
        return;
    Material *costMaterial = R_CodeMaterial(R_PixelCostMaterialName(rb_pixelCost.mode, state->material));
    if (!costMaterial)
        return;
    MaterialTechnique *technique = TechniqueOf(costMaterial, TECHNIQUE_UNLIT);
    if (!technique)
        return;
    // The mask covers bits 33 to 43. Exchanging just these makes the key name the cost material,
    // while everything outside them, such as the fade level in the low word, stays that of the
    // surface.
    const uint64_t indexBits = (uint64_t)0x7FF << 33;
    const GfxDrawSurf costKey = (key & ~indexBits) | (costMaterial->drawSurf & indexBits);
    // The result can be ignored: a refusal leaves the batch's own material in the state, and the
    // surface draws with that.
    UseTechnique(costMaterial, technique, TECHNIQUE_UNLIT, source, state, costKey);
}
}   // namespace

void RB_SetTessTableForTest(const RB_TessFunc *table)
{
    s_tessTable = table ? table : rb_tessTable;
}

int R_SkipSurfBatch(const GfxDrawSurf *drawSurfs, int remaining)
{
    if (remaining <= 0)
        return 0;
    const uint32_t high = R_DrawSurfHigh(drawSurfs[0]) & R_DRAWSURF_HIGH_BATCH_MASK;
    const uint32_t fade = R_DrawSurfLow(drawSurfs[0]) & R_DRAWSURF_LOW_FADE_MASK;
    // The first key matches itself, so the count is at least 1 and the list loop moves on even
    // when nothing in the run can be drawn.
    int count = 1;
    while (count < remaining && (R_DrawSurfHigh(drawSurfs[count]) & R_DRAWSURF_HIGH_BATCH_MASK) == high &&
           (R_DrawSurfLow(drawSurfs[count]) & R_DRAWSURF_LOW_FADE_MASK) == fade)
        ++count;
    return count;
}

// After a false return the state may already hold the new material, because it is stored before
// the technique is examined; technique and type change on success only.
bool R_SetPrepassMaterial(int techType, GfxCmdBufState *state, GfxDrawSurf key, bool floatZOnlyMaterials,
                          bool prepassTaggedOnly)
{
    const int sortClass = R_DrawSurfPrimarySortClass(key);
    if (sortClass == 3 || R_DrawSurfFade(key) != 0)
        return false;
    Material *material = SortedMaterial(key);
    if (!material)
        return false;
    // Back-face culled opaque surfaces all lay depth down alike.
    if (sortClass == 0 && (material->stateFlags & MTL_STATE_CULL_BACK))
    {
        // The technique tests below then apply to this shared material. Without one, the surface
        // keeps its own.
        if (Material *prepass = R_CodeMaterial("depthprepass"))
            material = prepass;
    }
    state->material = material;
    MaterialTechnique *technique = TechniqueOf(material, techType);
    if (!technique || (prepassTaggedOnly && !(technique->flags & TECHNIQUE_FLAG_TREE_CANOPY)))
        return false;
    // A material is float-Z only when it can build float Z but has no depth-prepass technique. It
    // is drawn exactly when the caller asks for that kind, so a call with the flag and one without
    // never draw the same material.
    const bool floatZOnly = !TechniqueOf(material, TECHNIQUE_DEPTH_PREPASS) && TechniqueOf(material, TECHNIQUE_BUILD_FLOAT_Z);
    if (floatZOnly != floatZOnlyMaterials)
        return false;
    state->technique = technique;
    state->techType = techType;
    return true;
}

bool R_SetMaterialTechnique(int techType, GfxCmdBufSourceState *source, GfxCmdBufState *state, GfxDrawSurf key)
{
    Material *material = SortedMaterial(key);
    if (!material)
        return false;
    state->material = material;
    MaterialTechnique *technique = TechniqueOf(material, techType);
    if (!UseTechnique(material, technique, techType, source, state, key))
        return false;
    // This refusal comes after the state has been filled in, so callers must go by the return
    // value and not by state->technique.
    if (R_DrawSurfType(key) == R_SURFTYPE_WORLD_TRIANGLES && (material->gameFlags & 0x8))
        return false;
    return true;
}

bool R_SetMaterial(const GfxDrawSurfListInfo *info, GfxCmdBufSourceState *source, GfxCmdBufState *state,
                   GfxDrawSurf key)
{
    int t = info->baseTechType;
    bool chosen;
    if (t == TECHNIQUE_DEPTH_PREPASS || t == TECHNIQUE_BUILD_FLOAT_Z)
    {
        const GfxViewInfo *view = info->viewInfo;
        // A list without a view counts as having both flags off.
        chosen = R_SetPrepassMaterial(t, state, key, view && view->floatZOnlyMaterials, view && view->prepassTaggedOnly);
    }
    else
    {
        if (t == TECHNIQUE_LIT)
        {
            // Without frame data the plain lit type is kept; otherwise the frame's table picks it
            // by surface type, fade, charring and primary light.
            const GfxFrameDrawData *draw = source->data ? source->data->draw : nullptr;
            if (draw)
                t = draw->litTechTable[R_LitFrameTableIndex(R_DrawSurfType(key), R_DrawSurfFade(key) != 0,
                                                            IsCharred(key), R_DrawSurfPrimaryLight(key))];
        }
        else if (t >= TECHNIQUE_LIGHT_SPOT && t <= TECHNIQUE_LIGHT_SPOT_SHADOW)
        {
            // The charred types lie 46 - 43 = 3 above the plain ones in the same order: omni 44
            // becomes 47, shadowed spot 45 becomes 48.
            if (IsCharred(key))
                t += TECHNIQUE_LIGHT_SPOT_CHARRED - TECHNIQUE_LIGHT_SPOT;
        }
        else if (t == TECHNIQUE_DEBUG_BUMPMAP)
        {
            const int type = R_DrawSurfType(key);
            if (type == R_SURFTYPE_SMODEL_CACHED || type == R_SURFTYPE_SMODEL_CACHED_BATCHED)
                t = TECHNIQUE_DEBUG_BUMPMAP_INSTANCED;
        }
        chosen = R_SetMaterialTechnique(t, source, state, key);
        // Tests the list's base type, since t may have been replaced by the table's entry.
        if (chosen && info->baseTechType == TECHNIQUE_LIT)
            R_SetPrimaryLightConstants(source, R_DrawSurfPrimaryLight(key), info->viewInfo);
    }
    if (!chosen)
        return false;
    rb_batchBase.material = state->material;
    rb_batchBase.techType = state->techType;
    UsePixelCostMaterial(source, state, key);
    return true;
}

int R_DrawSurfBatch(const GfxTessContext *context)
{
    const GfxDrawSurfListInfo *info = context->info;
    GfxCmdBufSourceState *source = context->source;
    GfxCmdBufState *state = context->state;
    const GfxDrawSurf key = info->drawSurfs[context->firstSurf];
    const int remaining = info->drawSurfCount - context->firstSurf;
    if (!R_SetMaterial(info, source, state, key))
        return R_SkipSurfBatch(info->drawSurfs + context->firstSurf, remaining);

    if (rb_pixelCost.mode)
        R_PixelCostBegin(source, state);
    const RB_TessFunc tessellate = s_tessTable[R_DrawSurfType(key) % R_SURFTYPE_COUNT];
    int drawn = 1;
    // The context does not change between passes, so each pass tessellates again from the same
    // first surface. The last pass's count is the one returned; a tessellator must therefore take
    // the same run in every pass.
    for (unsigned pass = 0; pass < state->technique->passCount; ++pass)
    {
        // The tessellator gets this source through the context, so a pass starts from zero and not
        // from what the one before left.
        source->charredAmount = 0.0f;
        source->destructibleParam = 0.0f;
        source->wetness = 0.0f;
        // Sends the scene time again only if materialTime is nonzero; clearing it keeps later
        // passes from repeating the upload.
        if (source->materialTime != 0.0f)
        {
            R_SetTimeShaderConstant(source, source->sceneDef.floatTime);
            source->materialTime = 0.0f;
        }
        R_SetupPass(source, state, pass);
        drawn = tessellate ? tessellate(context) : 1;
    }
    if (rb_pixelCost.mode)
        R_PixelCostEnd(state);
    // A tessellator never takes fewer than one surface nor more than remain.
    if (drawn < 1)
        drawn = 1;
    if (drawn > remaining)
        drawn = remaining;
    return drawn;
}

void R_FinishSurfList(GfxCmdBufSourceState *source, GfxCmdBufState *state)
{
    // The default depth range is asked of the source, so the depth hack has to be undone there
    // first.
    R_UndoDepthHack(source);
    R_SetDepthRangeType(state, R_SourceDefaultDepthRange(source));
}

void R_DrawSurfList(const GfxDrawSurfListInfo *info, GfxCmdBufSourceState *source, GfxCmdBufState *state)
{
    ClearBatchBase();
    if (info->light)
        R_SetListLightConstants(source, info);
    // The switch to 3-D can change the viewport, so it comes before the viewport is brought up to
    // date.
    R_Set3D(source);
    R_UpdateViewport(source, state);
    R_SetWaterConstants(source, 0.0f);
    R_SetGrassConstants(source);
    // Starting values for the list, so that nothing set while an earlier list was drawn carries
    // over.
    R_SetCodeConstant(source, CONST_SRC_CODE_DESTRUCTIBLE_PARMS, 0.0f, 0.0f, 0.0f, 0.0f);
    R_SetCodeConstant(source, CONST_SRC_CODE_CHARACTER_CHARRED_AMOUNT, 0.0f, 0.0f, 0.0f, 0.0f);
    R_SetCodeConstant(source, CONST_SRC_CODE_CROSS_FADE_ALPHA, 1.0f, 1.0f, 1.0f, 1.0f);

    int drawn = 0;
    while (drawn < info->drawSurfCount)
    {
        // The running count is also the index of the next batch's first surface. As a batch
        // returns between 1 and the number remaining, the loop ends exactly at drawSurfCount.
        const GfxTessContext context = {source, state, drawn, info};
        drawn += R_DrawSurfBatch(&context);
    }
    R_FinishSurfList(source, state);
    ClearBatchBase();
}
