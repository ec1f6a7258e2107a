// Stand-in: one view of the whole loaded world at the client game's view, until the scene code builds views.
// Every world surface goes into the lit list, grouped by material and
// reflection probe into type-0 draw streams (one key each), without a
// primary light; the back end merges the surfaces of a stream into runs.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "core/core.h"

#include "renderer/device/r_dvars.h"
#include "renderer/material/r_material_local.h"
#include "renderer/r_backend_local.h"
#include "renderer/r_world_local.h"
#include "renderer/backend/r_screenshot.h"

namespace
{
constexpr float kZNear = 4.0f;
constexpr int kMaxViewKeys = 8192;

// Two frames' lists: the back end reads one while the front end fills the
// other.
GfxDrawSurf s_viewKeys[2][kMaxViewKeys];

void MatrixMultiply(const GfxMatrix &a, const GfxMatrix &b, GfxMatrix *out)
{
    GfxMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    *out = r;
}

// Gauss-Jordan with partial pivoting; a singular matrix gives the identity.
void MatrixInverse(const GfxMatrix &in, GfxMatrix *out)
{
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            a[i][j] = in.m[i][j];
            a[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    for (int c = 0; c < 4; ++c)
    {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (fabs(a[r][c]) > fabs(a[pivot][c]))
                pivot = r;
        if (fabs(a[pivot][c]) < 1e-12)
        {
            memset(out, 0, sizeof(*out));
            for (int i = 0; i < 4; ++i)
                out->m[i][i] = 1.0f;
            return;
        }
        for (int j = 0; j < 8; ++j)
            std::swap(a[c][j], a[pivot][j]);
        const double scale = 1.0 / a[c][c];
        for (int j = 0; j < 8; ++j)
            a[c][j] *= scale;
        for (int r = 0; r < 4; ++r)
            if (r != c && a[r][c] != 0.0)
            {
                const double f = a[r][c];
                for (int j = 0; j < 8; ++j)
                    a[r][j] -= f * a[c][j];
            }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out->m[i][j] = (float)a[i][j + 4];
}

// World to view (x right, y up, z forward; row vectors), then an infinite
// perspective projection of the view's field of view.
void SetViewParms(const RefDef *refdef, GfxViewParms *parms)
{
    memset(parms, 0, sizeof(*parms));
    const float *o = refdef->origin;
    const float(*axis)[3] = refdef->axis;
    auto dot = [](const float *a, const float *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    GfxMatrix &view = parms->viewMatrix;
    for (int i = 0; i < 3; ++i)
    {
        view.m[i][0] = -axis[1][i];
        view.m[i][1] = axis[2][i];
        view.m[i][2] = axis[0][i];
    }
    view.m[3][0] = dot(axis[1], o);
    view.m[3][1] = -dot(axis[2], o);
    view.m[3][2] = -dot(axis[0], o);
    view.m[3][3] = 1.0f;

    GfxMatrix &proj = parms->projectionMatrix;
    proj.m[0][0] = 1.0f / refdef->tanHalfFovX;
    proj.m[1][1] = 1.0f / refdef->tanHalfFovY;
    proj.m[2][2] = 1.0f;
    proj.m[2][3] = 1.0f;
    proj.m[3][2] = -kZNear;
    MatrixMultiply(view, proj, &parms->viewProjectionMatrix);
    MatrixInverse(parms->viewProjectionMatrix, &parms->inverseViewProjectionMatrix);
    for (int k = 0; k < 3; ++k)
        parms->origin[k] = o[k];
    parms->origin[3] = 1.0f;
    memcpy(parms->axis, axis, sizeof(parms->axis));
    parms->depthHackNearClip = proj.m[3][2];
    parms->zNear = kZNear;
}

// The four side planes, facing into the view: left, right, bottom, top.
void SetFrustumPlanes(const RefDef *refdef, float planes[4][4])
{
    const float(*axis)[3] = refdef->axis;
    const float tans[2] = {refdef->tanHalfFovX, refdef->tanHalfFovY};
    int n = 0;
    for (int side = 0; side < 2; ++side)
        for (int sign = -1; sign <= 1; sign += 2)
        {
            // forward * tan + (left or up) * sign, normalised.
            const float *across = axis[1 + side];
            float normal[3];
            for (int k = 0; k < 3; ++k)
                normal[k] = axis[0][k] * tans[side] + across[k] * (float)sign;
            const float length = sqrtf(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
            for (int k = 0; k < 3; ++k)
                planes[n][k] = normal[k] / length;
            planes[n][3] = planes[n][0] * refdef->origin[0] + planes[n][1] * refdef->origin[1] +
                           planes[n][2] * refdef->origin[2];
            ++n;
        }
}

struct SurfOrder
{
    uint32_t materialHigh;
    int probe;
    int lightmap;
    int firstVertex;
    int baseIndex;
    uint16_t surface;
};
}   // namespace

int R_AddWorldSurfStream(GfxFrameDrawData *draw, const GfxWorld *world, const uint16_t *surfaces, int count)
{
    for (int i = 0; i < count; ++i)
        if (surfaces[i] >= world->surfaceCount)
            Com_Error(ERR_DROP, "draw stream names world surface %d of %d", surfaces[i], world->surfaceCount);
    const int bytes = 4 + ((2 * count + 3) & ~3) + 4;   // the group, then the ending count of 0
    if (count <= 0 || draw->streamCount >= R_MAX_DRAW_STREAMS || draw->streamsUsed + bytes > R_FRAME_STREAM_BYTES)
        return -1;
    uint8_t *at = draw->streams + draw->streamsUsed;
    memset(at, 0, (size_t)bytes);
    const uint32_t n = (uint32_t)count;
    memcpy(at, &n, 4);
    memcpy(at + 4, surfaces, 2 * (size_t)count);
    draw->streamOffsets[draw->streamCount] = (uint32_t)draw->streamsUsed;
    draw->streamsUsed += bytes;
    return draw->streamCount++;
}

bool R_BuildWorldViewStandIn(GfxFrameDrawData *draw, const GfxWorld *world, const RefDef *refdef, int width,
                             int height, GfxDrawSurf *keys, int keyCapacity)
{
    GfxViewInfo *view = &draw->views[0];
    memset(view, 0, sizeof(*view));
    view->input = gfxFrontEndCmdBufInput;
    SetViewParms(refdef, &view->viewParms);
    view->sceneDef.time = refdef->time;
    view->sceneDef.floatTime = (float)refdef->time * 0.001f;
    view->sceneViewport = GfxViewport{0, 0, width, height};
    view->displayViewport = view->sceneViewport;
    view->scissorViewport = view->sceneViewport;
    view->shadowType = R_SHADOW_TYPE_NONE;
    view->sunScale = 1.0f;
    SetFrustumPlanes(refdef, view->frustumPlanes);
    static const int kListTech[R_VIEW_LIST_COUNT] = {TECHNIQUE_LIT, TECHNIQUE_LIT, TECHNIQUE_LIT, TECHNIQUE_EMISSIVE,
                                                     TECHNIQUE_EMISSIVE};
    for (int i = 0; i < R_VIEW_LIST_COUNT; ++i)
    {
        GfxDrawSurfListInfo &list = view->lists[i];
        list.baseTechType = kListTech[i];
        list.viewInfo = view;
        for (int k = 0; k < 3; ++k)
            list.viewOrigin[k] = refdef->origin[k];
        list.viewOrigin[3] = 1.0f;
        list.cameraView = 1;
    }

    // No primary light: the lit techniques of light 0 only.
    static const uint8_t kNoLights[1] = {0};
    static const uint32_t kNoShadows[1] = {0};
    R_SetupLitTechniques(kNoLights, 1, kNoShadows, draw->litTechTable);

    // Surfaces of one material and probe share a stream, in lightmap and
    // vertex order so the back end's runs are as long as they can be.
    std::vector<SurfOrder> order;
    order.reserve((size_t)world->surfaceCount);
    for (int i = 0; i < world->surfaceCount; ++i)
    {
        const GfxSurface &s = world->surfaces[i];
        order.push_back(SurfOrder{(uint32_t)(s.material->drawSurf >> 32), s.reflectionProbeIndex, s.lightmapIndex,
                                  s.firstVertex, s.baseIndex, (uint16_t)i});
    }
    std::sort(order.begin(), order.end(), [](const SurfOrder &a, const SurfOrder &b) {
        if (a.materialHigh != b.materialHigh)
            return a.materialHigh < b.materialHigh;
        if (a.probe != b.probe)
            return a.probe < b.probe;
        if (a.lightmap != b.lightmap)
            return a.lightmap < b.lightmap;
        if (a.firstVertex != b.firstVertex)
            return a.firstVertex < b.firstVertex;
        return a.baseIndex < b.baseIndex;
    });
    std::vector<uint16_t> group;
    int keyCount = 0;
    for (size_t start = 0; start < order.size();)
    {
        size_t end = start + 1;
        while (end < order.size() && order[end].materialHigh == order[start].materialHigh &&
               order[end].probe == order[start].probe)
            ++end;
        group.clear();
        for (size_t i = start; i < end; ++i)
            group.push_back(order[i].surface);
        const int stream = R_AddWorldSurfStream(draw, world, group.data(), (int)group.size());
        if (stream < 0 || keyCount >= keyCapacity)
            return false;
        const Material *material = world->surfaces[order[start].surface].material;
        keys[keyCount++] = R_MakeDrawSurf(R_SURFTYPE_WORLD_TRIANGLES, R_DrawSurfMaterialIndex(material->drawSurf),
                                          R_DrawSurfPrimarySortClass(material->drawSurf), 0, material->sortKey, 0,
                                          order[start].probe, stream);
        start = end;
    }
    std::sort(keys, keys + keyCount);
    view->lists[R_VIEW_LIST_LIT].drawSurfs = keys;
    view->lists[R_VIEW_LIST_LIT].drawSurfCount = keyCount;
    return true;
}

bool R_RenderScene(const RefDef *refdef)
{
    BackEndFrameData *data = r_handoff.backEndData;
    GfxWorld *world = R_GetCurrentWorld();
    // The back end draws the world's own sun and corona list; while
    // "r_sun_from_dvars" is on the sun follows the sun dvars every frame.
    if (world && r_sun_from_dvars && r_sun_from_dvars->current.enabled)
        R_SetSunFromDvars(world);
    if (!data || !data->draw || !world || !refdef || !r_dx.rendererInitialized)
        return false;
    GfxDrawSurf *keys = s_viewKeys[r_handoff.smpFrame & 1];
    if (!R_BuildWorldViewStandIn(data->draw, world, refdef, vidConfig.sceneWidth, vidConfig.sceneHeight, keys,
                                 kMaxViewKeys))
    {
        data->viewInfoCount = 0;
        return false;
    }
    data->viewInfoCount = 1;
    data->viewInfoIndex = 0;
    return true;
}

// Stand-in: the reflection probes' colour correction, until the scene code corrects the faces.
void R_ProbeColorCorrectFaces(uint8_t *const *) {}

// Stand-in: the reflection probes' mip filter (a plain 2 x 2 average), until the scene code filters the faces.
void R_ProbeFilterMip(const uint8_t *src, int srcSize, uint8_t *dst)
{
    const int size = srcSize / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            for (int c = 0; c < 4; ++c)
            {
                const int row = 2 * y * srcSize, next = row + srcSize;
                const int sum = src[(row + 2 * x) * 4 + c] + src[(row + 2 * x + 1) * 4 + c] +
                                src[(next + 2 * x) * 4 + c] + src[(next + 2 * x + 1) * 4 + c];
                dst[(y * size + x) * 4 + c] = (uint8_t)(sum / 4);
            }
}
