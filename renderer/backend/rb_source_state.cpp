// The back end's source state: its initialisation from a block of code
// constants, the switch between a scene's 3-D view and the render target's
// 2-D pixel view, the viewport and the constants made from it, and the
// writers of code constants, code textures and the base matrices that are
// set rather than derived (world and model world-to-object).
//
// Rendering is relative to the eye: the world matrix carries the eye
// position subtracted, so that large world coordinates do not reach the
// shaders; the derived view-side matrices are re-based to match.
#include <float.h>
#include <math.h>
#include <string.h>

#include "core/core.h"
#include "renderer/backend/rb_source_local.h"
#include "renderer/device/r_dvars.h"
#include "renderer/material/r_technique_local.h"

GfxCmdBufInput gfxDefaultCmdBufInput;

namespace
{
// Code constants from 33 on whose update frequency is stable keep a view's
// value when a source state starts from that view's block.
struct KeptConstants
{
    bool kept[R_CODE_CONSTANT_INPUT_COUNT];

    KeptConstants()
    {
        for (int i = 0; i < R_CODE_CONSTANT_INPUT_COUNT; ++i)
            kept[i] = i >= R_FIRST_KEPT_CODE_CONSTANT && Material_CodeConstantFrequency(i) == CODE_FREQ_STABLE;
    }
};

const KeptConstants &Kept()
{
    static const KeptConstants table;
    return table;
}

// The bases that a new projection or a new eye offset changes: all but the
// shadow lookup and the model world-to-object matrix, which their owners set.
const int k_viewBases[] = {
    R_MATRIX_WORLD,
    R_MATRIX_VIEW,
    R_MATRIX_PROJECTION,
    R_MATRIX_WORLD_VIEW,
    R_MATRIX_VIEW_PROJECTION,
    R_MATRIX_WORLD_VIEW_PROJECTION,
    R_MATRIX_WORLD_OUTDOOR_LOOKUP,
};
// The bases a new world matrix changes.
const int k_worldBases[] = {
    R_MATRIX_WORLD,
    R_MATRIX_WORLD_VIEW,
    R_MATRIX_WORLD_VIEW_PROJECTION,
    R_MATRIX_WORLD_OUTDOOR_LOOKUP,
};

void SetIdentity(GfxMatrix *m)
{
    memset(m, 0, sizeof(*m));
    m->m[0][0] = m->m[1][1] = m->m[2][2] = m->m[3][3] = 1.0f;
}

template <size_t N> void BumpVersions(GfxCmdBufSourceState *source, const int (&bases)[N])
{
    for (int base : bases)
        ++source->matrixVersions[base];
}

// The world matrix just written is its own base: form 0 is current.
void MarkWorldCurrent(GfxCmdBufSourceState *source)
{
    source->constVersions[R_CodeMatrixIndex(R_MATRIX_WORLD, R_FORM_MATRIX)] = source->matrixVersions[R_MATRIX_WORLD];
}

float ScaleViewport()
{
    return r_scaleViewport ? r_scaleViewport->current.value : 1.0f;
}
}   // namespace

void R_InitSourceState(GfxCmdBufSourceState *source, const GfxCmdBufInput *input, bool cameraView)
{
    memset(source, 0, sizeof(*source));
    source->input = *input;
    // The default input holds nothing a shader may rely on; a view's block
    // holds the view's stable values, which stay until the view's pass ends.
    const bool viewBlock = input != &gfxDefaultCmdBufInput;
    const KeptConstants &kept = Kept();
    for (int i = 0; i < R_CODE_CONSTANT_INPUT_COUNT; ++i)
    {
        if (viewBlock && kept.kept[i])
        {
            source->constVersions[i] = 1;
            continue;
        }
        // Unwritten: the first comparison against it always differs.
        float *c = source->input.consts[i];
        c[0] = c[1] = c[2] = FLT_MAX;
        c[3] = 0.0f;
        source->constVersions[i] = 0;
    }
    source->cameraView = cameraView;
}

void R_InitSourceState()
{
    // The back end's viewport is set before the device's initial state (and
    // again after a reset); starting the source afresh must not lose it.
    const GfxViewport viewport = gfxCmdBufSourceState.viewViewport;
    R_InitSourceState(&gfxCmdBufSourceState, &gfxDefaultCmdBufInput, false);
    gfxCmdBufSourceState.viewViewport = viewport;
    gfxCmdBufSourceState.viewportDirty = true;
    // The eye offset and the view origin are points, before any view exists.
    gfxCmdBufSourceState.eyeOffset[3] = 1.0f;
    gfxCmdBufSourceState.viewParmsCopy.origin[3] = 1.0f;
}

void R_SetSourceViewport(int x, int y, int width, int height)
{
    gfxCmdBufSourceState.viewViewport = GfxViewport{x, y, width, height};
    gfxCmdBufSourceState.viewportDirty = true;
}

void R_SetViewParms(GfxCmdBufSourceState *source, const GfxSceneDef *sceneDef, const GfxViewParms *viewParms)
{
    source->sceneDef = *sceneDef;
    memcpy(source->sceneViewOffset, sceneDef->viewOffset, sizeof(source->sceneViewOffset));
    source->viewParms = viewParms;
    source->viewMode = R_VIEW_MODE_NONE;
    R_Set3D(source);
    source->materialTime = 0.0f;
    source->destructibleParam = 0.0f;
    source->charredAmount = 0.0f;
    source->wetness = 0.0f;
    R_SetTimeShaderConstant(source, sceneDef->floatTime);
    R_SetNearPlaneConstants(source);
}

void R_Set3D(GfxCmdBufSourceState *source)
{
    if (source->viewMode == R_VIEW_MODE_3D)
        return;
    // A scaled 3-D viewport is not the 2-D one the device holds now.
    if (source->viewMode == R_VIEW_MODE_2D && ScaleViewport() != 1.0f)
        source->viewportDirty = true;
    source->viewMode = R_VIEW_MODE_3D;
    // Without a view (none set since the source began) the copy stays as it
    // is: a cleared copy draws in absolute coordinates.
    if (source->viewParms)
        source->viewParmsCopy = *source->viewParms;
    const float *origin = source->viewParmsCopy.origin;
    if (origin[3] != 0.0f)
    {
        source->eyeOffset[0] = origin[0];
        source->eyeOffset[1] = origin[1];
        source->eyeOffset[2] = origin[2];
    }
    else
    {
        source->eyeOffset[0] = source->eyeOffset[1] = source->eyeOffset[2] = 0.0f;
    }
    source->eyeOffset[3] = 1.0f;
    R_ResetWorldMatrix(source);
}

void R_Set2D(GfxCmdBufSourceState *source)
{
    if (source->viewMode == R_VIEW_MODE_2D)
        return;
    source->viewMode = R_VIEW_MODE_2D;
    source->viewportDirty = true;
    source->eyeOffset[0] = source->eyeOffset[1] = source->eyeOffset[2] = 0.0f;
    source->eyeOffset[3] = 1.0f;
    const GfxViewport viewport = R_GetViewport(source);
    R_Set2DProjection(source, &viewport);
}

void R_Set2DProjection(GfxCmdBufSourceState *source, const GfxViewport *viewport)
{
    const float w = (float)viewport->width;
    const float h = (float)viewport->height;
    GfxViewParms &copy = source->viewParmsCopy;
    SetIdentity(&copy.viewMatrix);
    // Pixel (0, 0) at the top left, pixel centres on texel centres.
    GfxMatrix projection = {};
    projection.m[0][0] = 2.0f / w;
    projection.m[1][1] = -2.0f / h;
    projection.m[3][0] = -1.0f - 1.0f / w;
    projection.m[3][1] = 1.0f + 1.0f / h;
    projection.m[3][2] = 1.0f;
    projection.m[3][3] = 1.0f;
    copy.projectionMatrix = projection;
    copy.viewProjectionMatrix = projection;
    memset(&copy.inverseViewProjectionMatrix, 0, sizeof(copy.inverseViewProjectionMatrix));
    SetIdentity(&source->matrices[R_CodeMatrixSlot(R_MATRIX_WORLD, R_FORM_MATRIX)]);
    BumpVersions(source, k_viewBases);
    MarkWorldCurrent(source);
}

void R_ResetWorldMatrix(GfxCmdBufSourceState *source)
{
    GfxMatrix &world = source->matrices[R_CodeMatrixSlot(R_MATRIX_WORLD, R_FORM_MATRIX)];
    SetIdentity(&world);
    world.m[3][0] = -source->eyeOffset[0];
    world.m[3][1] = -source->eyeOffset[1];
    world.m[3][2] = -source->eyeOffset[2];
    BumpVersions(source, k_viewBases);
    MarkWorldCurrent(source);
}

void R_SetModelPlacement(GfxCmdBufSourceState *source, const GfxScaledPlacement *placement)
{
    Quat q;
    q.x = placement->quat[0];
    q.y = placement->quat[1];
    q.z = placement->quat[2];
    q.w = placement->quat[3];
    Axis3 axis;
    UnitQuatToAxis(q, axis);
    GfxMatrix &world = source->matrices[R_CodeMatrixSlot(R_MATRIX_WORLD, R_FORM_MATRIX)];
    for (int row = 0; row < 3; ++row)
    {
        world.m[row][0] = axis[row].x * placement->scale;
        world.m[row][1] = axis[row].y * placement->scale;
        world.m[row][2] = axis[row].z * placement->scale;
        world.m[row][3] = 0.0f;
    }
    world.m[3][0] = placement->origin[0] - source->eyeOffset[0];
    world.m[3][1] = placement->origin[1] - source->eyeOffset[1];
    world.m[3][2] = placement->origin[2] - source->eyeOffset[2];
    world.m[3][3] = 1.0f;
    source->placement = placement;
    BumpVersions(source, k_worldBases);
    MarkWorldCurrent(source);
}

void R_SetModelWorldToObjectMatrix(GfxCmdBufSourceState *source, const GfxMatrix *matrix)
{
    source->matrices[R_CodeMatrixSlot(R_MATRIX_MODEL_WORLD_TO_OBJECT, R_FORM_MATRIX)] = *matrix;
    ++source->matrixVersions[R_MATRIX_MODEL_WORLD_TO_OBJECT];
    source->constVersions[R_CodeMatrixIndex(R_MATRIX_MODEL_WORLD_TO_OBJECT, R_FORM_MATRIX)] =
        source->matrixVersions[R_MATRIX_MODEL_WORLD_TO_OBJECT];
}

void R_SetNearPlaneConstants(GfxCmdBufSourceState *source)
{
    const GfxViewParms &copy = source->viewParmsCopy;
    const float(*m)[4] = copy.inverseViewProjectionMatrix.m;
    const float s = 1.0f / m[3][3];
    R_SetCodeConstant(source, CONST_SRC_CODE_NEARPLANE_ORG, m[3][0] * s - copy.origin[0], m[3][1] * s - copy.origin[1],
                      m[3][2] * s - copy.origin[2], 0.0f);
    R_SetCodeConstant(source, CONST_SRC_CODE_NEARPLANE_DX, m[0][0] * 2.0f * s, m[0][1] * 2.0f * s, m[0][2] * 2.0f * s,
                      0.0f);
    R_SetCodeConstant(source, CONST_SRC_CODE_NEARPLANE_DY, -m[1][0] * 2.0f * s, -m[1][1] * 2.0f * s,
                      -m[1][2] * 2.0f * s, 0.0f);
}

GfxViewport R_GetViewport(const GfxCmdBufSourceState *source)
{
    GfxViewport viewport = source->renderTargetFull
                               ? GfxViewport{0, 0, source->renderTargetWidth, source->renderTargetHeight}
                               : source->viewViewport;
    if (source->viewMode == R_VIEW_MODE_2D)
        return viewport;
    const float s = ScaleViewport();
    if (s != 1.0f)
    {
        viewport.x += (int)((float)viewport.width * (1.0f - s) * 0.5f);
        viewport.y += (int)((float)viewport.height * (1.0f - s) * 0.5f);
        const int width = (int)((float)viewport.width * s);
        const int height = (int)((float)viewport.height * s);
        viewport.width = width > 1 ? width : 1;
        viewport.height = height > 1 ? height : 1;
    }
    return viewport;
}

void R_SetClipSpaceConstants(GfxCmdBufSourceState *source, const GfxViewport *viewport)
{
    source->viewportDirty = false;
    const float W = (float)source->renderTargetWidth;
    const float H = (float)source->renderTargetHeight;
    const float x = (float)viewport->x;
    const float y = (float)viewport->y;
    const float w = (float)viewport->width;
    const float h = (float)viewport->height;
    R_SetCodeConstant(source, CONST_SRC_CODE_RENDER_TARGET_SIZE, W, H, 1.0f / W, 1.0f / H);
    R_SetCodeConstant(source, CONST_SRC_CODE_CLIP_SPACE_LOOKUP_SCALE, w / W * 0.5f, -h / H * 0.5f, 0.0f, 1.0f);
    R_SetCodeConstant(source, CONST_SRC_CODE_CLIP_SPACE_LOOKUP_OFFSET, x / W + w / W * 0.5f + 0.5f / W,
                      y / H + h / H * 0.5f + 0.5f / H, 0.0f, 0.0f);
}

void R_UpdateViewport(GfxCmdBufSourceState *source, GfxCmdBufState *state)
{
    if (!source->viewportDirty)
        return;
    const GfxViewport viewport = R_GetViewport(source);
    R_SetViewport(state, &viewport);
    R_SetClipSpaceConstants(source, &viewport);
}

void R_SetCodeConstant(GfxCmdBufSourceState *source, int index, float x, float y, float z, float w)
{
    float *c = source->input.consts[index];
    c[0] = x;
    c[1] = y;
    c[2] = z;
    c[3] = w;
    ++source->constVersions[index];
}

void R_SetCodeConstantFromVec4(GfxCmdBufSourceState *source, int index, const float value[4])
{
    R_SetCodeConstant(source, index, value[0], value[1], value[2], value[3]);
}

void R_SetCodeImageTexture(GfxCmdBufSourceState *source, int codeTexture, const GfxImage *image)
{
    source->input.codeImages[codeTexture] = image;
}

void R_SetTimeShaderConstant(GfxCmdBufSourceState *source, float time)
{
    // floor(t) without a library call: adding and subtracting 2^23 with the
    // sign of t rounds to the nearest integer, one less when that is above t.
    const float magic = time >= 0.0f ? 8388608.0f : -8388608.0f;
    float whole = (time + magic) - magic;
    if (whole > time)
        whole -= 1.0f;
    const float fraction = time - whole;
    const float angle = fraction * 6.2831855f;
    R_SetCodeConstant(source, CONST_SRC_CODE_GAMETIME, sinf(angle), cosf(angle), fraction, time);
}
