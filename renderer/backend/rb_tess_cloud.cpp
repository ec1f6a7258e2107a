// Particle clouds: one shared grid of quads placed by the cloud's world
// matrix and shaped by a 2 x 2 matrix that stretches it along its motion as
// seen from the eye.
#include <math.h>

#include "renderer/backend/rb_draw_local.h"
#include "renderer/backend/rb_state_local.h"
#include "renderer/backend/rb_tess_model_local.h"

namespace
{
enum
{
    CLOUD_VERTEX_TYPE = 14,
    CLOUD_VERTEX_STRIDE = 20,
    CLOUD_VERTEX_COUNT = 4096,
    CLOUD_TRI_COUNT = 2048,
};

// Below this a stretch (in view space) or a distance between the cloud's
// two points (squared, per axis) counts as none.
constexpr float k_minStretch = 0.001f;
constexpr float k_minDistanceSq = 1e-6f;

void SetRound(const GfxParticleCloud *cloud, float out[4])
{
    out[0] = cloud->radius[0];
    out[1] = 0.0f;
    out[2] = 0.0f;
    out[3] = cloud->radius[1];
}
}   // namespace

void R_GetParticleCloudAxes(const float screenVelocity[2], float out[4], const GfxParticleCloud *cloud)
{
    const float x = screenVelocity[0];
    const float y = screenVelocity[1];
    // Signed on purpose: a motion with both components below the threshold
    // (towards negative x and y on the screen) draws the cloud round.
    if (x < k_minStretch && y < k_minStretch)
    {
        SetRound(cloud, out);
        return;
    }
    const float r1 = cloud->radius[0];
    const float length = sqrtf(x * x + y * y);
    // Across the motion: radius r1; along it: the stretch, at least r1.
    const float across = r1 / length;
    out[0] = y * across;
    out[1] = -x * across;
    const float along = r1 > length ? r1 / length : 1.0f;
    out[2] = x * along;
    out[3] = y * along;
}

void R_SetParticleCloudConstants(const GfxParticleCloud *cloud, GfxCmdBufSourceState *source)
{
    float matrix[4];
    const float *origin = cloud->placement.origin;
    const float d[3] = {cloud->endpos[0] - origin[0], cloud->endpos[1] - origin[1], cloud->endpos[2] - origin[2]};
    if (cloud->radius[0] == cloud->radius[1] ||
        !(d[0] * d[0] > k_minDistanceSq || d[1] * d[1] > k_minDistanceSq || d[2] * d[2] > k_minDistanceSq))
    {
        SetRound(cloud, matrix);
    }
    else
    {
        const float scale = cloud->radius[1] / sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const float(*view)[4] = source->viewParmsCopy.viewMatrix.m;
        float velocity[2];
        for (int j = 0; j < 2; ++j)
            velocity[j] = (d[0] * view[0][j] + d[1] * view[1][j] + d[2] * view[2][j]) * scale;
        R_GetParticleCloudAxes(velocity, matrix, cloud);
    }
    R_SetCodeConstant(source, CONST_SRC_CODE_PARTICLE_CLOUD_MATRIX, matrix[0], matrix[1], matrix[2], matrix[3]);
    // The colour's bytes are blue, green, red, alpha.
    const uint8_t *c = cloud->color;
    R_SetCodeConstant(source, CONST_SRC_CODE_PARTICLE_CLOUD_COLOR, c[2] / 255.0f, c[1] / 255.0f, c[0] / 255.0f,
                      c[3] / 255.0f);
}

int RB_TessParticleCloud(const GfxTessContext *context)
{
    GfxCmdBufSourceState *source = context->source;
    GfxCmdBufState *state = context->state;
    RB_LogCallf("--- RB_TessParticleCloud( %s ) ---\n", RB_ModelTessMaterialName(state));
    const GfxFrameDrawData *draw = RB_TessDrawData(context);
    const int index = R_DrawSurfIndex(context->info->drawSurfs[context->firstSurf]);
    if (!draw || index >= draw->cloudCount || index >= R_MAX_PARTICLE_CLOUDS)
        return 1;
    const GfxParticleCloud *cloud = &draw->clouds[index];
    R_SetParticleCloudConstants(cloud, source);
    if (!RB_ModelTessSetVertexType(state, CLOUD_VERTEX_TYPE))
        return 1;
    RB_ModelTessCommit(source, state);
    RB_TessCommitStableArguments(source, state);
    R_UndoDepthHack(source);
    RB_ModelTessSetDepthRange(state, R_SourceDefaultDepthRange(source));
    if (state->prim.indexBuffer != r_buffers.particleCloudIb)
        R_SetIndices(&state->prim, r_buffers.particleCloudIb);
    R_SetStreamSource(&state->prim, r_buffers.particleCloudVb, 0, CLOUD_VERTEX_STRIDE);
    if (source->placement != &cloud->placement)
        R_SetModelPlacement(source, &cloud->placement);
    RB_ModelTessCommit(source, state);
    GfxDrawPrimArgs args;
    args.baseIndex = 0;
    args.triCount = CLOUD_TRI_COUNT;
    args.vertexCount = CLOUD_VERTEX_COUNT;
    R_DrawIndexedPrimitive(&state->prim, &args);
    return 1;
}
