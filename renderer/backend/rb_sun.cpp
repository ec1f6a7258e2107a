// How much of the sun a view sees, and what that drives: an occlusion query
// on a small quad at the sun's direction (read back in the frame that reuses
// its slot, so it never waits on work in flight), or, without queries, an
// on-screen estimate and a sight trace; then the sun sprite, the flare and the
// full-screen glare and blind quad.
#include "renderer/backend/rb_sun_local.h"

#include <math.h>
#include <string.h>

#include "collision/collision.h"
#include "core/core.h"
#include "renderer/backend/rb_frame.h"

SunQueryState r_sunQueryState[R_MAX_LOCAL_CLIENTS];
unsigned r_sunCalibratedPixels;

namespace
{
constexpr int CONST_SRC_CODE_MATERIAL_COLOR = 41;
constexpr float SUN_FAR = 262144.0f;
// The tangent of 40 degrees over 640: sprite sizes are pixels of a 640-wide
// screen at an 80-degree field of view.
constexpr float SUN_SPRITE_SCALE = 0.001311093f;

int SunClientCount()
{
    int count = r_rendererParams.localClientCount;
    if (count < 0)
        return 0;
    return count > R_MAX_LOCAL_CLIENTS ? R_MAX_LOCAL_CLIENTS : count;
}

void Transform(const float v[4], const GfxMatrix &m, float out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = v[0] * m.m[0][i] + v[1] * m.m[1][i] + v[2] * m.m[2][i] + v[3] * m.m[3][i];
}

float Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void Scale(float v[3], float length)
{
    const float l = sqrtf(Dot(v, v));
    const float k = l > 0.0f ? length / l : 0.0f;
    v[0] *= k;
    v[1] *= k;
    v[2] *= k;
}

void SetPosition(GfxVertex *v, float x, float y, float z, float w)
{
    v->xyzw[0] = x;
    v->xyzw[1] = y;
    v->xyzw[2] = z;
    v->xyzw[3] = w;
}

// A fresh surface of the material for one more quad, unless the current one
// is it and has room.
void BeginQuadSurface(Material *material)
{
    GfxCmdBufState *state = &gfxCmdBufState;
    const bool current = state->material == material && state->techType == TECHNIQUE_UNLIT;
    if (current && tess.vertexCount + 4 <= R_TESS_VERTEX_LIMIT && tess.indexCount + 6 <= R_TESS_INDEX_LIMIT)
        return;
    RB_EndTessSurfaceIfPending();
    RB_BeginSurface(material, TECHNIQUE_UNLIT);
}

// The sun quad in clip space: a x b (in units of the clip w) around the sun's
// projected direction, pulled slightly towards the eye.
void AddSunQuad(const GfxViewParms *view, const float dir[3], float a, float b, uint32_t color)
{
    const float d[4] = {dir[0], dir[1], dir[2], 0.0f};
    float p[4];
    Transform(d, view->viewProjectionMatrix, p);
    GfxVertex *v = RB_AddQuadToTess(color);
    const float z = p[2] - 0.0005f * p[3];
    SetPosition(&v[0], p[0] + a * p[3], p[1] + b * p[3], z, p[3]);
    SetPosition(&v[1], p[0] + a * p[3], p[1] - b * p[3], z, p[3]);
    SetPosition(&v[2], p[0] - a * p[3], p[1] - b * p[3], z, p[3]);
    SetPosition(&v[3], p[0] - a * p[3], p[1] + b * p[3], z, p[3]);
}

// The fraction of a 16 x 16-pixel square around the sun's projection that is
// on the screen; 0 when the sun is behind the eye.
float OnScreenFraction(const GfxViewParms *view, const float dir[3])
{
    const float d[4] = {dir[0], dir[1], dir[2], 0.0f};
    float p[4];
    Transform(d, view->viewProjectionMatrix, p);
    if (!(p[3] > 0.0f))
        return 0.0f;
    const int width = vidConfig.displayWidth;
    const int height = vidConfig.displayHeight;
    const int side = R_SUN_CALIBRATION_QUAD;
    const int x0 = (int)lroundf(((p[0] / p[3] + 1.0f) * (float)width - (float)side) * 0.5f);
    const int y0 = (int)lroundf(((p[1] / p[3] + 1.0f) * (float)height - (float)side) * 0.5f);
    const int x1 = x0 + side < width ? x0 + side : width;
    const int y1 = y0 + side < height ? y0 + side : height;
    const int w = x1 - (x0 > 0 ? x0 : 0);
    const int h = y1 - (y0 > 0 ? y0 : 0);
    if (w <= 0 || h <= 0)
        return 0.0f;
    return (float)(w * h) / (float)(side * side);
}

int DefaultSunSightTrace(int hint, const float start[3], const float end[3])
{
    const Vec3 s = {start[0], start[1], start[2]};
    const Vec3 e = {end[0], end[1], end[2]};
    const Vec3 zero = {0.0f, 0.0f, 0.0f};
    return CM_BoxSightTrace(hint, s, e, zero, zero, 0, R_SUN_TRACE_MASK);
}

RBSunSightTrace s_sightTrace = DefaultSunSightTrace;
bool s_calibrationFailed;

void DrawSunSprite(const GfxSunSettings *sun, const GfxViewParms *view)
{
    if (!sun->spriteMaterial)
        return;
    BeginQuadSurface(sun->spriteMaterial);
    const float *dir = sun->sunDirection;
    const float r = sun->spriteSize * SUN_SPRITE_SCALE;
    static const float worldX[3] = {1.0f, 0.0f, 0.0f};
    static const float worldZ[3] = {0.0f, 0.0f, 1.0f};
    float left[3];
    float up[3];
    Cross(dir[2] * dir[2] > 0.99f ? worldX : worldZ, dir, left);
    Scale(left, r);
    Cross(dir, left, up);
    Scale(up, r);
    GfxVertex *v = RB_AddQuadToTess(0xFFFFFFFFu);
    const float signs[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
    for (int i = 0; i < 4; ++i)
    {
        const float corner[4] = {dir[0] + signs[i][0] * left[0] + signs[i][1] * up[0],
                                 dir[1] + signs[i][0] * left[1] + signs[i][1] * up[1],
                                 dir[2] + signs[i][0] * left[2] + signs[i][1] * up[2], 0.0f};
        // The corners are directions at infinity; the identity view is in
        // force, so they go to clip space here.
        Transform(corner, view->viewProjectionMatrix, v[i].xyzw);
    }
    RB_EndTessSurface();
}

// Moves a fade toward its target by dt over the fade time up or down, never
// past it; a fade time of 0 or less jumps.
float MoveFade(float fade, float target, int dtMs, int fadeInMs, int fadeOutMs)
{
    if (fade < target)
    {
        if (fadeInMs <= 0)
            return target;
        fade += (float)dtMs / (float)fadeInMs;
        return fade > target ? target : fade;
    }
    if (fadeOutMs <= 0)
        return target;
    fade -= (float)dtMs / (float)fadeOutMs;
    return fade < target ? target : fade;
}

// 0 at or below the low cosine, 1 at or above the high one, linear between.
float Ramp(float d, float minCos, float maxCos)
{
    if (d <= minCos)
        return 0.0f;
    if (d >= maxCos)
        return 1.0f;
    return (d - minCos) / (maxCos - minCos);
}

const GfxSunSettings *WorldSun()
{
    const GfxWorld *world = R_GetCurrentWorld();
    return world && world->sun.hasSun ? &world->sun : nullptr;
}

bool ValidClient(int localClientNum)
{
    return localClientNum >= 0 && localClientNum < R_MAX_LOCAL_CLIENTS;
}
} // namespace

void R_SetSunCalibrationForTest(unsigned pixels, bool failed)
{
    r_sunCalibratedPixels = pixels;
    s_calibrationFailed = failed;
}

void RB_SetSunSightTraceForTest(RBSunSightTrace trace)
{
    s_sightTrace = trace ? trace : DefaultSunSightTrace;
}

int R_SunQuerySlotCount()
{
    unsigned count = 2 * r_dx.framesInFlight;
    if (count < 2)
        count = 2;
    return count > R_SUN_QUERY_SLOTS ? R_SUN_QUERY_SLOTS : (int)count;
}

int RB_SunPassTime()
{
    return gfxCmdBufSourceState.sceneDef.time;
}

void R_CreateSunQueries()
{
    // After a failed calibration the fallback stays, through device resets too.
    if (s_calibrationFailed)
        return;
    const int slots = R_SunQuerySlotCount();
    for (int client = 0; client < SunClientCount(); ++client)
    {
        SunQueryState &record = r_sunQueryState[client];
        for (int i = 0; i < slots; ++i)
        {
            R_CreateOcclusionQuery(&record.queries[i]);
            record.queryIssued[i] = 0;
        }
        record.queryInvalid = 0;
    }
}

void R_ReleaseSunQueries()
{
    for (SunQueryState &record : r_sunQueryState)
    {
        for (int i = 0; i < R_SUN_QUERY_SLOTS; ++i)
        {
            R_ReleaseAndClear(&record.queries[i]);
            record.queryIssued[i] = 0;
        }
    }
}

// A query the device never answers (a hung driver, a device lost without
// saying so) must not stall the back end for ever: after this long its
// reading counts as failed, which keeps the previous visibility.
static const DWORD R_QUERY_WAIT_LIMIT_MS = 1000;

int R_GetQueryResult(IDirect3DQuery9 *query)
{
    DWORD pixels = 0;
    const DWORD start = GetTickCount();
    for (;;)
    {
        const HRESULT hr = query->GetData(&pixels, sizeof(pixels), D3DGETDATA_FLUSH);
        if (hr == S_OK)
            return (int)pixels;
        if (hr != S_FALSE || GetTickCount() - start >= R_QUERY_WAIT_LIMIT_MS)
            return -1;
        Sleep(0);
    }
}

int R_CalibrateSunQuery()
{
    // A start-up after an earlier failed one measures again.
    if (s_calibrationFailed && r_dx.device)
    {
        s_calibrationFailed = false;
        R_CreateSunQueries();
    }
    IDirect3DQuery9 *query = r_sunQueryState[0].queries[0];
    IDirect3DDevice9 *device = r_dx.device;
    Material *additive = R_CodeMaterial("$additive");
    r_sunCalibratedPixels = 0;
    s_calibrationFailed = true;
    if (!query || !device || !additive)
        return 0;
    // The measurement leaves the global source and the bound images as
    // start-up made them: nothing of it is seen by the first frame.
    GfxCmdBufSourceState *saved = new GfxCmdBufSourceState(gfxCmdBufSourceState);
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
    R_SetCodeConstant(&gfxCmdBufSourceState, CONST_SRC_CODE_MATERIAL_COLOR, 1.0f, 1.0f, 1.0f, 1.0f);
    query->Issue(D3DISSUE_BEGIN);
    R_Set2D(&gfxCmdBufSourceState);
    const float side = (float)R_SUN_CALIBRATION_QUAD;
    RB_DrawStretchPic(additive, 0.0f, 0.0f, side, side, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu);
    RB_EndTessSurfaceIfPending();
    query->Issue(D3DISSUE_END);
    device->EndScene();
    gfxCmdBufSourceState = *saved;
    delete saved;
    R_UnbindAllImages();
    // Nor does the device keep the dynamic buffers the quad came from bound:
    // a reset needs every default-pool object released.
    GfxCmdBufPrimState &prim = gfxCmdBufState.prim;
    for (int i = 0; i < R_VERTEX_STREAMS; ++i)
        device->SetStreamSource((UINT)i, nullptr, 0, 0);
    device->SetIndices(nullptr);
    prim.indexBuffer = nullptr;
    memset(prim.streams, 0, sizeof(prim.streams));

    unsigned pixels = 256;
    const DWORD start = GetTickCount();
    while (device->TestCooperativeLevel() == D3D_OK)
    {
        DWORD count = 0;
        const HRESULT hr = query->GetData(&count, sizeof(count), D3DGETDATA_FLUSH);
        if (hr == S_FALSE)
        {
            // Never answered: the calibration fails and the sun uses its fallback.
            if (GetTickCount() - start >= R_QUERY_WAIT_LIMIT_MS)
            {
                pixels = 0;
                break;
            }
            Sleep(0);
            continue;
        }
        pixels = hr == S_OK ? (unsigned)count : 256u;
        break;
    }
    r_sunCalibratedPixels = pixels;
    s_calibrationFailed = pixels == 0;
    return (int)pixels;
}

GfxVertex *RB_AddQuadToTess(uint32_t color)
{
    const int first = tess.vertexCount;
    uint16_t *index = &tess.indices[tess.indexCount];
    static const int order[6] = {3, 0, 2, 2, 0, 1};
    for (int i = 0; i < 6; ++i)
        index[i] = (uint16_t)(first + order[i]);
    static const float st[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    GfxVertex *v = &tess.verts[first];
    for (int i = 0; i < 4; ++i)
    {
        memset(v[i].xyzw, 0, sizeof(v[i].xyzw));
        v[i].color = color;
        v[i].texCoord[0] = st[i][0];
        v[i].texCoord[1] = st[i][1];
        v[i].normal = R_PACKED_NORMAL_QUAD;
    }
    tess.vertexCount += 4;
    tess.indexCount += 6;
    return v;
}

void RB_QuerySunVisibility(int localClientNum)
{
    const GfxSunSettings *sun = WorldSun();
    const GfxViewParms *view = gfxCmdBufSourceState.viewParms;
    if (!sun || !view || !ValidClient(localClientNum))
        return;
    // Copied: the identity view below replaces what the source points at.
    const GfxViewParms viewParms = *view;
    RB_Set3DDebugView();
    SunQueryState &record = r_sunQueryState[localClientNum];
    const int slot = (int)(rb_frame.backEndFrameCount % (unsigned)R_SunQuerySlotCount());
    IDirect3DQuery9 *query = r_sunCalibratedPixels ? record.queries[slot] : nullptr;
    if (!query)
    {
        record.visibility = OnScreenFraction(&viewParms, sun->sunDirection);
        if (record.visibility != 0.0f)
        {
            const float *eye = viewParms.origin;
            const float end[3] = {eye[0] + SUN_FAR * sun->sunDirection[0], eye[1] + SUN_FAR * sun->sunDirection[1],
                                  eye[2] + SUN_FAR * sun->sunDirection[2]};
            record.traceHint = s_sightTrace(record.traceHint, eye, end);
            if (record.traceHint)
                record.visibility = 0.0f;
        }
    }
    else
    {
        Material *additive = R_CodeMaterial("$additive");
        const int width = gfxCmdBufSourceState.renderTargetWidth;
        const int height = gfxCmdBufSourceState.renderTargetHeight;
        if (additive && width > 0 && height > 0)
        {
            BeginQuadSurface(additive);
            AddSunQuad(&viewParms, sun->sunDirection, (float)R_SUN_CALIBRATION_QUAD / (float)width,
                       (float)R_SUN_CALIBRATION_QUAD / (float)height, 0xFF000000u);
        }
        if (record.queryIssued[slot])
        {
            const int n = R_GetQueryResult(query);
            // An error, or more pixels than a fully visible quad can give, is
            // no reading: the previous visibility stays.
            if (n == -1 || (unsigned)n > r_sunCalibratedPixels)
                record.queryInvalid = 1;
            float measured = (float)(unsigned)n / (float)r_sunCalibratedPixels;
            if (!record.queryInvalid)
                record.visibility = measured > 1.0f ? 1.0f : measured;
        }
        // A slot not issued since its query was made (start-up, or a device
        // reset mid-fade) has no reading either; at start-up the visibility
        // is 0 anyway.
        record.queryInvalid = 0;
        if (rb_pixelCost.mode == 1 || rb_pixelCost.mode == 2)
        {
            RB_EndTessSurfaceIfPending();
        }
        else
        {
            query->Issue(D3DISSUE_BEGIN);
            RB_EndTessSurfaceIfPending();
            query->Issue(D3DISSUE_END);
            record.queryIssued[slot] = 1;
        }
    }

    record.sunDot = Dot(sun->sunDirection, viewParms.axis[0]);
    if (record.sunDot > 0.0f)
        DrawSunSprite(sun, &viewParms);
    RB_EndTessSurfaceIfPending();
}

void RB_DrawSunEffects(int localClientNum, float sunScale)
{
    const GfxSunSettings *sun = WorldSun();
    const GfxViewParms *view = gfxCmdBufSourceState.viewParms;
    if (!sun || !view || !ValidClient(localClientNum))
        return;
    const GfxViewParms viewParms = *view;
    SunQueryState &record = r_sunQueryState[localClientNum];
    const int now = RB_SunPassTime();
    const int dt = record.lastTime && record.lastTime <= now ? now - record.lastTime : 10;
    record.lastTime = now;
    record.sunScale = sunScale;

    if (sun->flareMaterial && record.sunDot > sun->flareMinCos)
    {
        const float f = record.sunDot >= sun->flareMaxCos
                            ? 1.0f
                            : (record.sunDot - sun->flareMinCos) / (sun->flareMaxCos - sun->flareMinCos);
        record.flareFade =
            MoveFade(record.flareFade, record.visibility, dt, sun->flareFadeInMs, sun->flareFadeOutMs);
        const float h = sun->flareMaxHalfSize * f + sun->flareMinHalfSize;
        float alpha = sunScale * record.flareFade * sun->flareMaxAlpha * f;
        alpha = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
        const uint32_t grey = (uint32_t)lroundf(alpha * 255.0f);
        RB_Set3DDebugView();
        BeginQuadSurface(sun->flareMaterial);
        AddSunQuad(&viewParms, sun->sunDirection, h * (1.0f / 640.0f), h * (1.0f / 480.0f),
                   0xFF000000u | (grey << 16) | (grey << 8) | grey);
        RB_EndTessSurface();
    }

    const float d = Dot(sun->sunDirection, viewParms.axis[0]);
    float blind = 0.0f;
    if (sun->blindMaxDarken > 0.0f)
    {
        const float target = record.visibility * record.sunScale * Ramp(d, sun->blindMinCos, sun->blindMaxCos);
        record.blindFade = MoveFade(record.blindFade, target, dt, sun->blindFadeInMs, sun->blindFadeOutMs);
        blind = sun->blindMaxDarken * record.blindFade;
    }
    float glare = 0.0f;
    if (sun->glareMaxLighten > 0.0f)
    {
        const float target = record.visibility * record.sunScale * Ramp(d, sun->glareMinCos, sun->glareMaxCos);
        record.glareFade = MoveFade(record.glareFade, target, dt, sun->glareFadeInMs, sun->glareFadeOutMs);
        glare = sun->glareMaxLighten * record.glareFade;
    }
    const float color[4] = {glare, glare, glare, blind};
    RB_DrawFullTargetQuad(R_CodeMaterial("$glare_blind"), 0.0f, 0.0f, 1.0f, 1.0f, R_PackColorBgra(color));
}

void RB_SunVisibilityQuery(int localClientNum)
{
    RB_QuerySunVisibility(localClientNum);
}

void RB_DrawSunFlare(int localClientNum, float sunScale)
{
    RB_DrawSunEffects(localClientNum, sunScale);
}
