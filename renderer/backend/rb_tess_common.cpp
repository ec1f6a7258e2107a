// What the tessellators of every surface type share: the batch's key rule,
// the depth hack of view-model surfaces, model lighting coordinates, the
// reflection probe and the shadow-cookie texture.
#include <string.h>

#include "renderer/backend/rb_draw_local.h"
#include "renderer/backend/rb_tess_model_local.h"
#include "renderer/device/r_dvars.h"
#include "renderer/material/r_material_local.h"
#include "renderer/r_image.h"
#include "renderer/r_scene_local.h"

// Answers questions about a batch's keys and keeps state on the source in step with the constants
// derived from it. The key test compares with the batch's first key, not the previous one, so a
// batch cannot drift. The depth hack flag records whether its constant is flipped, so the two
// change together. Samplers without a usable image get the white one.
const GfxFrameDrawData *RB_TessDrawData(const GfxTessContext *context)
{
    return context->source->data ? context->source->data->draw : nullptr;
}

bool RB_TessIsLit(const GfxTessContext *context)
{
    return context->info->baseTechType == TECHNIQUE_LIT;
}

// The index counts from the start of the list, not from firstSurf; one at or past the end stops
// the batch before its key is read.
bool RB_TessKeyContinues(const GfxTessContext *context, int index, uint32_t lowMask)
{
    const GfxDrawSurfListInfo *info = context->info;
    if (index >= info->drawSurfCount)
        return false;
    return RB_TessKeysContinue(info->drawSurfs[context->firstSurf], info->drawSurfs[index], lowMask,
                                    R_DRAWSURF_HIGH_BATCH_MASK);
}

namespace
{
// Negating w is its own inverse: a second call restores the first value, so callers flip only when
// the flag changes.
void FlipDepthFromClip(GfxCmdBufSourceState *source)
{
    const float *c = source->input.consts[CONST_SRC_CODE_DEPTH_FROM_CLIP];
    R_SetCodeConstant(source, CONST_SRC_CODE_DEPTH_FROM_CLIP, c[0], c[1], c[2], -c[3]);
}
}   // namespace

void R_UndoDepthHack(GfxCmdBufSourceState *source)
{
    if (source->depthHackFlag)
    {
        FlipDepthFromClip(source);
        source->depthHackFlag = 0;
    }
}

// The flag must be 0 or one fixed non-zero value: each change flips once, so going from one
// non-zero value to another would undo the hack.
void R_SetDepthHack(GfxCmdBufSourceState *source, int depthHackFlag)
{
    if (source->depthHackFlag != depthHackFlag)
    {
        FlipDepthFromClip(source);
        source->depthHackFlag = depthHackFlag;
    }
}

void R_SetModelLightingCoordsConstant(GfxCmdBufSourceState *source, int lightingHandle)
{
    const GfxWorld *world = R_GetCurrentWorld();
    const float invHeight = world ? world->invModelLightingHeight : 0.0f;
    // Handles count from 1, with 64 blocks of 4 texels to a row, each sampled at its middle.
    // Handle 66 gives c = 65: column 1, row 1, so u = 6 / 256 and v = 6 * invHeight.
    const int c = lightingHandle - 1;
    R_SetCodeConstant(source, CONST_SRC_CODE_BASE_LIGHTING_COORDS, (float)((c % 64) * 4 + 2) / 256.0f,
                      (float)(4 * (c / 64) + 2) * invHeight, 0.5f, 1.0f);
}

void R_BindReflectionProbe(GfxCmdBufSourceState *source, GfxCmdBufState *state, int probeIndex)
{
    // Bit 0 of the pass's custom sampler flags asks for the probe; without it the sampler is left
    // as it is.
    if (!state->pass || !(state->pass->customSamplerFlags & 1))
        return;
    const GfxWorld *world = R_GetCurrentWorld();
    const GfxImage *image = world && probeIndex >= 0 && probeIndex < world->reflectionProbeCount
                                ? world->reflectionProbes[probeIndex]
                                : r_builtInImages.white;
    R_SetSampler(source, state, R_SAMPLER_REFLECTION_PROBE, image, R_SAMPLER_STATE_REFLECTION_PROBE);
}

void R_SetShadowCookieTexture(GfxCmdBufSourceState *source, bool receive)
{
    const GfxImage *image = sc_enable && sc_enable->current.enabled && receive
                                ? gfxRenderTargets[R_RENDERTARGET_DYNAMICSHADOWS].image
                                : r_builtInImages.white;
    R_SetCodeImageTexture(source, R_CODE_TEXTURE_SHADOW_COOKIE, image ? image : r_builtInImages.white);
}

void RB_TessCommitStableArguments(GfxCmdBufSourceState *source, GfxCmdBufState *state)
{
    if (!state->pass || !state->pass->stableArgCount)
        return;
    const GfxCmdBufContext context = {source, state};
    R_SetPassStableCodeConstants(context);
    R_SetPassStablePixelArguments(context);
}

int R_SourceDefaultDepthRange(const GfxCmdBufSourceState *source)
{
    return source->cameraView ? R_DEPTH_RANGE_SCENE : R_DEPTH_RANGE_UNSET;
}

void R_ClearFrameDrawData(GfxFrameDrawData *draw)
{
    if (!draw)
        return;
    // Only the counts go back to 0. Old records stay in their arrays, so an index has to be
    // checked against its count before use.
    draw->surfsUsed = 0;
    draw->streamsUsed = 0;
    draw->streamCount = 0;
    draw->codeMeshCount = 0;
    draw->codeMeshArgCount = 0;
    draw->markMeshCount = 0;
    draw->cloudCount = 0;
    memset(draw->primaryLightVisibleBits, 0, sizeof(draw->primaryLightVisibleBits));
    draw->primaryLightmapIsDefault = false;
    draw->noStaticModelCrossFade = false;
}
