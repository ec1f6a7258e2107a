// Point lights drawn additively inside the screen rectangle their sphere
// covers: the rectangle comes from the four planes through the eye that
// touch the sphere, each side projected where it touches.
#include <math.h>

#include "renderer/backend/rb_draw3d_local.h"

namespace
{
float Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float Clamp1(float v)
{
    return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
}

struct LightScissorDraw
{
    GfxViewInfo *view;
    GfxPointLightDraw *light;
    GfxViewport rect;
};

void DrawLightList(const void *userData, GfxCmdBufSourceState *source, GfxCmdBufState *state)
{
    const LightScissorDraw *draw = (const LightScissorDraw *)userData;
    RB_SelectTarget(source, state, R_RENDERTARGET_SCENE);
    R_Set2D(source);
    R_DrawQuadMesh(R_CodeMaterial("clear_alpha"), &draw->light->clearMesh, source, state);
    R_Set3D(source);
    RB_EnableScissor(state->prim.device, draw->rect.x, draw->rect.y, draw->rect.width, draw->rect.height);
    R_DrawSurfList(&draw->light->info, source, state);
    RB_DisableScissor(state->prim.device);
}
}   // namespace

RBLightScissor RB_LightScissor(const GfxViewInfo *view, const float centre[3], float radius)
{
    RBLightScissor result = {-1.0f, 1.0f, -1.0f, 1.0f, {}};
    const GfxViewParms &parms = view->viewParms;
    const float *eye = parms.origin;
    const float d[3] = {centre[0] - eye[0], centre[1] - eye[1], centre[2] - eye[2]};
    const float t = Dot(d, d) - radius * radius;
    if (t > 1.0f)
    {
        // Each side is the plane through the eye that holds the up axis (x
        // sides) or the left axis (y sides) and touches the sphere; every
        // point of it projects onto the side's line, so one direction in it
        // gives the side.
        const float *forward = parms.axis[0];
        const float a = Dot(d, forward);
        float *sides[4] = {&result.xmax, &result.xmin, &result.ymax, &result.ymin};
        const GfxMatrix &vp = parms.viewProjectionMatrix;
        for (int side = 0; side < 4; ++side)
        {
            const float *across = parms.axis[side < 2 ? 1 : 2];     // left, up
            const float b = Dot(d, across);
            const float rho2 = a * a + b * b;
            if (rho2 <= radius * radius)
                continue;   // the eye is inside the sphere's slab: that side is open
            const float rho = sqrtf(rho2);
            const float alpha = atan2f(b, a);
            const float theta = asinf(radius / rho);
            // xmax is the right side (less left), ymax the top (more up).
            const float angle = side == 0 ? alpha - theta : side == 1 ? alpha + theta : side == 2 ? alpha + theta : alpha - theta;
            const float gf = cosf(angle);
            const float ga = sinf(angle);
            const float tp[3] = {eye[0] + gf * forward[0] + ga * across[0], eye[1] + gf * forward[1] + ga * across[1],
                                 eye[2] + gf * forward[2] + ga * across[2]};
            const float *plane = view->frustumPlanes[side];
            if (Dot(tp, plane) + plane[3] <= 0.0f)
                continue;
            const float w = tp[0] * vp.m[0][3] + tp[1] * vp.m[1][3] + tp[2] * vp.m[2][3] + vp.m[3][3];
            if (w <= 0.0f)
                continue;
            const int column = side < 2 ? 0 : 1;
            const float c = tp[0] * vp.m[0][column] + tp[1] * vp.m[1][column] + tp[2] * vp.m[2][column] + vp.m[3][column];
            *sides[side] = Clamp1(c / w);
        }
    }
    const GfxViewport &viewport = view->sceneViewport;
    const float hw = (float)(viewport.width >> 1);
    const float hh = (float)(viewport.height >> 1);
    const int x0 = (int)floorf((result.xmin + 1.0f) * hw);
    const int y0 = (int)floorf((1.0f - result.ymax) * hh);
    result.pixels.x = x0 + viewport.x;
    result.pixels.y = y0 + viewport.y;
    result.pixels.width = (int)ceilf((result.xmax + 1.0f) * hw) - x0;
    result.pixels.height = (int)ceilf((1.0f - result.ymin) * hh) - y0;
    return result;
}

void RB_DrawLightScissorLists(GfxViewInfo *view)
{
    int count = view->pointLightCount;
    if (count > R_MAX_POINT_LIGHT_DRAWS)
        count = R_MAX_POINT_LIGHT_DRAWS;
    for (int i = 0; i < count; ++i)
    {
        GfxPointLightDraw *light = &view->pointLights[i];
        const RBLightScissor scissor = RB_LightScissor(view, light->origin, light->radius);
        const float hw = (float)(view->sceneViewport.width >> 1);
        const float hh = (float)(view->sceneViewport.height >> 1);
        light->clearMesh.x = (scissor.xmin + 1.0f) * hw;
        light->clearMesh.y = (1.0f - scissor.ymax) * hh;
        light->clearMesh.width = (scissor.xmax - scissor.xmin) * hw;
        light->clearMesh.height = (scissor.ymax - scissor.ymin) * hh;
        R_SetQuadMeshRect(&light->clearMesh.mesh, light->clearMesh.x, light->clearMesh.y, light->clearMesh.width,
                          light->clearMesh.height);

        GfxCmdBufSourceState source;
        RB_InitCameraViewSource(view, &source);
        R_SetFoliageWindConstants(&source);
        R_SetCodeConstant(&source, CONST_SRC_CODE_DESTRUCTIBLE_PARMS, 0.0f, 0.0f, 0.0f, 0.0f);
        const LightScissorDraw draw = {view, light, scissor.pixels};
        RB_DrawWithStateCopy(&view->viewParms, &view->sceneDef, &source, DrawLightList, &draw);
    }
}
