// The back end's 2-D commands: the command table, the handlers of the flat
// drawing commands and the 2-D quad batch they share with text, debug
// drawing and the post effects. Consecutive quads of one material are one
// draw; a material change, a full buffer or a command that changes state
// draws what is pending.
#include "renderer/backend/rb_frame.h"

#include <math.h>
#include <string.h>

#include "core/core.h"
#include "renderer/material/r_material_local.h"
#include "renderer/r_image.h"

namespace
{
enum
{
    CONST_SRC_CODE_MATERIAL_COLOR = 41,
    CODE_TEXTURE_FEEDBACK = 9,
    // Stored in the source state's viewMode by RB_Set3DDebugView, which compares against it to see
    // that the identity view is already in place.
    R_VIEW_MODE_DEBUG_3D = 3,
};

// The capture slots' times, kept from frame to frame.
int s_captureSlotTimes[R_CAPTURE_SLOT_COUNT];

// The step is the byteCount of the header, not sizeof(Cmd), because points, lines, triangles and
// quad lists carry arrays behind the fixed part. Handlers call this before any test that may
// return early; otherwise the cursor would stay on the same command.
template <typename Cmd> const Cmd *TakeCmd(const void **cursor)
{
    const Cmd *cmd = (const Cmd *)*cursor;
    *cursor = (const uint8_t *)*cursor + cmd->header.byteCount;
    return cmd;
}

Material *OrDefault(Material *material)
{
    return material ? material : rgp_defaultMaterial;
}

float TargetWidth()
{
    return (float)gfxCmdBufSourceState.renderTargetWidth;
}

float TargetHeight()
{
    return (float)gfxCmdBufSourceState.renderTargetHeight;
}

// Appends one quad of four ready vertices (top-left, top-right, bottom-right,
// bottom-left) to the batch.
void AddQuadVertices(Material *material, const GfxVertex verts[4])
{
    // A null material drops the quad without touching the batch. Callers that pass on the result
    // of R_CodeMaterial unchecked rely on this.
    if (!material)
        return;
    GfxCmdBufState *state = &gfxCmdBufState;
    // With no indices pending, the material left in the state belongs to a batch already drawn, so
    // a surface must be begun even if it matches. The technique counts too: a quad may join only
    // an unlit batch.
    if (!tess.indexCount || state->material != material || state->techType != TECHNIQUE_UNLIT)
    {
        RB_EndTessSurfaceIfPending();
        RB_BeginSurface(material, TECHNIQUE_UNLIT);
    }
    // Room is tested for the whole quad, so its four vertices and six indices never straddle two
    // draws. The new surface takes material and technique from the state, which the flush was not
    // asked to change.
    if (tess.vertexCount + 4 > R_TESS_VERTEX_LIMIT || tess.indexCount + 6 > R_TESS_INDEX_LIMIT)
    {
        RB_EndTessSurface();
        RB_BeginSurface(state->material, state->techType);
    }
    // Read after a possible flush, since that moves the place where the quad starts.
    const int v = tess.vertexCount;
    memcpy(&tess.verts[v], verts, 4 * sizeof(GfxVertex));
    tess.vertexCount = v + 4;
    // Two triangles sharing the diagonal from corner 0 to corner 2. For a quad starting at vertex
    // 8 the indices are 11, 8, 10 and 10, 8, 9.
    static const int order[6] = {3, 0, 2, 2, 0, 1};
    for (int k : order)
        tess.indices[tess.indexCount++] = (uint16_t)(v + k);
}

void SetVertex(GfxVertex *vertex, float x, float y, float s, float t, uint32_t color)
{
    vertex->xyzw[0] = x;
    vertex->xyzw[1] = y;
    vertex->xyzw[2] = 0.0f;
    vertex->xyzw[3] = 1.0f;
    vertex->color = color;
    vertex->texCoord[0] = s;
    vertex->texCoord[1] = t;
    vertex->normal = R_PACKED_NORMAL_2D;
}

// Clamps to 0 to 255 and rounds halves up: 0.5 gives 127.5 and so 128. The negated comparison also
// sends NaN to 0. The floor leaves a whole number, so the rounding mode used by lrintf has no say.
uint8_t ByteOfUnit(float value)
{
    float scaled = value * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return (uint8_t)lrintf(floorf(scaled + 0.5f));
}

// Code constant 0 to 104, advancing its version only when it changes.
void SetCodeConstantIfChanged(int index, float x, float y, float z, float w)
{
    // The comparison is by value, so a NaN component never counts as equal and the constant is set
    // again.
    const float *c = gfxCmdBufSourceState.input.consts[index];
    if (c[0] == x && c[1] == y && c[2] == z && c[3] == w)
        return;
    R_SetCodeConstant(&gfxCmdBufSourceState, index, x, y, z, w);
}

GfxImage *SavedScreenImage()
{
    return gfxRenderTargets[R_RENDERTARGET_SAVED_SCREEN].image;
}

// The captured frame as the code texture "feedback" of the next draw; a
// pending batch of another material is drawn first, so that it keeps what
// it sampled.
Material *BeginFeedbackDraw(const char *materialName)
{
    // An unknown material yields null, which the callers hand to RB_DrawStretchPic; the quad is
    // then dropped and the feedback texture stays as it was.
    Material *material = R_CodeMaterial(materialName);
    if (!material)
        return nullptr;
    if (gfxCmdBufState.material != material)
        RB_EndTessSurfaceIfPending();
    if (GfxImage *image = SavedScreenImage())
        R_SetCodeImageTexture(&gfxCmdBufSourceState, CODE_TEXTURE_FEEDBACK, image);
    return material;
}

// p as a row vector times the matrix.
void TransformPoint(const float p[3], const GfxMatrix &m, float out[4])
{
    // No perspective division is done here. out[3] is the clip-space w, which callers need both to
    // scale screen offsets and to tell whether a point is in front of the eye.
    for (int i = 0; i < 4; ++i)
        out[i] = p[0] * m.m[0][i] + p[1] * m.m[1][i] + p[2] * m.m[2][i] + m.m[3][i];
}

void SetClipVertex(GfxVertex *vertex, float x, float y, float z, float w, float s, float t, uint32_t color)
{
    // SetVertex fills in the 2-D depth 0 and w 1, so the real z and w have to be written after it.
    SetVertex(vertex, x, y, s, t, color);
    vertex->xyzw[2] = z;
    vertex->xyzw[3] = w;
}

// The identity view that positions already in clip space pass through.
const GfxViewParms &IdentityViewParms()
{
    // Built once, at the first call. The structure starts zeroed, so ones on the diagonals are
    // enough to make the four matrices identities; the other members remain zero.
    static const GfxViewParms parms = [] {
        GfxViewParms p = {};
        GfxMatrix *const matrices[4] = {&p.viewMatrix, &p.projectionMatrix, &p.viewProjectionMatrix,
                                        &p.inverseViewProjectionMatrix};
        for (GfxMatrix *m : matrices)
        {
            for (int i = 0; i < 4; ++i)
                m->m[i][i] = 1.0f;
        }
        return p;
    }();
    return parms;
}

// Commands are laid out by the writers of this process; one whose counts do
// not fit its own byte count is stepped over rather than read past its end.
bool CountsFit(const RenderCmdHeader *header, size_t fixedBytes, size_t perItem, long count)
{
    // The sign is tested before the cast, as a negative count would turn into a huge size_t. With
    // 16 fixed bytes and 8 per item, 3 items need 40 bytes: a byteCount of 40 or more passes, 36
    // does not.
    return count >= 0 && fixedBytes + perItem * (size_t)count <= header->byteCount;
}

// ---------------------------------------------------------------------------
// Handlers

void RB_SetMaterialColorCmd(const void **cursor)
{
    const GfxCmdSetMaterialColor *cmd = TakeCmd<GfxCmdSetMaterialColor>(cursor);
    // Quads already in the batch belong to the old colour. The constant applies to a whole draw,
    // so they must be drawn before it changes.
    RB_EndTessSurfaceIfPending();
    R_SetCodeConstantFromVec4(&gfxCmdBufSourceState, CONST_SRC_CODE_MATERIAL_COLOR, cmd->color);
}

// Stores the scene time from which RB_CapturedFrameFadeCmd later counts. A slot out of range is
// ignored.
void StoreSlotTime(int slot)
{
    if (slot >= 0 && slot < R_CAPTURE_SLOT_COUNT)
        s_captureSlotTimes[slot] = gfxCmdBufSourceState.sceneDef.time;
}

void RB_CaptureFrameCmd(const void **cursor)
{
    const GfxCmdCaptureFrame *cmd = TakeCmd<GfxCmdCaptureFrame>(cursor);
    // Pending quads come earlier in the command list, so they must reach the target before it is
    // copied. The slots share the one saved-screen image: a capture for another slot replaces the
    // picture, and only the times are kept apart.
    RB_EndTessSurfaceIfPending();
    if (GfxImage *image = SavedScreenImage())
        RB_CopyTargetToImage(image);
    StoreSlotTime(cmd->slot);
}

void RB_CaptureFrameTimeCmd(const void **cursor)
{
    // Restarts a slot's clock without copying the target, so a fade over the slot begins anew with
    // whatever picture was saved last.
    const GfxCmdCaptureFrameTime *cmd = TakeCmd<GfxCmdCaptureFrameTime>(cursor);
    RB_EndTessSurfaceIfPending();
    StoreSlotTime(cmd->slot);
}

void RB_SetViewportCmd(const void **cursor)
{
    const GfxCmdSetViewport *cmd = TakeCmd<GfxCmdSetViewport>(cursor);
    // Earlier quads must still be drawn through the old viewport. The view mode is reset along
    // with it, so that a view set up before is not taken to be still in place.
    RB_EndTessSurfaceIfPending();
    const GfxViewport &v = cmd->viewport;
    R_SetSourceViewport(v.x, v.y, v.width, v.height);
    gfxCmdBufSourceState.viewMode = R_VIEW_MODE_NONE;
}

void RB_StretchPicCmd(const void **cursor)
{
    const GfxCmdStretchPic *cmd = TakeCmd<GfxCmdStretchPic>(cursor);
    RB_DrawStretchPic(OrDefault(cmd->material), cmd->x, cmd->y, cmd->w, cmd->h, cmd->s0, cmd->t0, cmd->s1, cmd->t1,
                      cmd->color);
}

void RB_StretchPicFlipSTCmd(const void **cursor)
{
    const GfxCmdStretchPic *cmd = TakeCmd<GfxCmdStretchPic>(cursor);
    RB_DrawStretchPicFlipST(OrDefault(cmd->material), cmd->x, cmd->y, cmd->w, cmd->h, cmd->s0, cmd->t0, cmd->s1,
                            cmd->t1, cmd->color);
}

void RB_StretchPicRotateXYCmd(const void **cursor)
{
    const GfxCmdStretchPicRotateXY *cmd = TakeCmd<GfxCmdStretchPicRotateXY>(cursor);
    // Degrees to radians. The picture turns about its centre, clockwise for positive angles as y
    // grows downwards. A 40 x 20 picture at (100, 100) turned by 90 has its centre at (120, 110),
    // and its top-left corner moves to (130, 90).
    const float a = cmd->rotation * 0.017453292f;
    const float c = cosf(a);
    const float s = sinf(a);
    const float hw = cmd->w * 0.5f;
    const float hh = cmd->h * 0.5f;
    const float cx = cmd->x + hw;
    const float cy = cmd->y + hh;
    GfxVertex verts[4];
    SetVertex(&verts[0], cx - c * hw + s * hh, cy - s * hw - c * hh, cmd->s0, cmd->t0, cmd->color);
    SetVertex(&verts[1], cx + c * hw + s * hh, cy + s * hw - c * hh, cmd->s1, cmd->t0, cmd->color);
    SetVertex(&verts[2], cx + c * hw - s * hh, cy + s * hw + c * hh, cmd->s1, cmd->t1, cmd->color);
    SetVertex(&verts[3], cx - c * hw - s * hh, cy - s * hw + c * hh, cmd->s0, cmd->t1, cmd->color);
    AddQuadVertices(OrDefault(cmd->material), verts);
}

void RB_StretchPicRotateSTCmd(const void **cursor)
{
    const GfxCmdStretchPicRotateST *cmd = TakeCmd<GfxCmdStretchPicRotateST>(cursor);
    const float a = cmd->rotation * 0.017453292f;
    const float c = cosf(a);
    const float s = sinf(a);
    // The quad stays upright and the sampled square turns about (centerS, centerT). Radius is half
    // the side of that square: centre 0.5, radius 0.5, scales 1 and rotation 0 cover the texture
    // from 0 to 1. At 90 degrees the top-left corner samples (1, 0). The scales are applied after
    // the turn, along s and t.
    const float u = cmd->scaleS * cmd->radius;
    const float v = cmd->scaleT * cmd->radius;
    const float place[4][2] = {{cmd->x, cmd->y},
                               {cmd->x + cmd->w, cmd->y},
                               {cmd->x + cmd->w, cmd->y + cmd->h},
                               {cmd->x, cmd->y + cmd->h}};
    static const float unit[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    GfxVertex verts[4];
    for (int i = 0; i < 4; ++i)
    {
        const float ru = unit[i][0] * c - unit[i][1] * s;
        const float rv = unit[i][0] * s + unit[i][1] * c;
        SetVertex(&verts[i], place[i][0], place[i][1], cmd->centerS + u * ru, cmd->centerT + v * rv, cmd->color);
    }
    AddQuadVertices(OrDefault(cmd->material), verts);
}

void RB_DrawRawImageCmd(const void **cursor)
{
    const GfxCmdDrawRawImage *cmd = TakeCmd<GfxCmdDrawRawImage>(cursor);
    // StretchRect below writes to the target at once and bypasses the batch, so quads queued
    // earlier would otherwise land on top of the image.
    RB_EndTessSurfaceIfPending();
    IDirect3DDevice9 *device = r_dx.device;
    if (!device || !cmd->pixels || cmd->columns <= 0 || cmd->rows <= 0 || cmd->width <= 0 || cmd->height <= 0)
        return;
    IDirect3DSurface9 *surface = nullptr;
    RB_LogPrint("dx.device->CreateOffscreenPlainSurface( ... )\n");
    // The surface is in the default pool because StretchRect accepts no other source. It has the
    // size of the source image; fitting it to width x height is left to StretchRect.
    if (FAILED(device->CreateOffscreenPlainSurface((UINT)cmd->columns, (UINT)cmd->rows, D3DFMT_X8R8G8B8,
                                                   D3DPOOL_DEFAULT, &surface, nullptr)))
        return;
    D3DLOCKED_RECT locked;
    RB_LogPrint("surface->LockRect( &lockedRect, 0, D3DLOCK_DISCARD )\n");
    if (SUCCEEDED(surface->LockRect(&locked, nullptr, D3DLOCK_DISCARD)))
    {
        const uint8_t *src = cmd->pixels;
        for (int row = 0; row < cmd->rows; ++row)
        {
            uint32_t *dst = (uint32_t *)((uint8_t *)locked.pBits + row * locked.Pitch);
            // The source is tightly packed red, green, blue, alpha, and src runs on across rows,
            // while the destination restarts at a multiple of Pitch. The bytes 10, 20, 30, 255
            // become 0xFF0A141E.
            for (int col = 0; col < cmd->columns; ++col, src += 4)
                dst[col] = D3DCOLOR_ARGB(src[3], src[0], src[1], src[2]);
        }
        RB_LogPrint("surface->UnlockRect()\n");
        surface->UnlockRect();
        // The destination is the frame buffer, whichever render target is bound at the moment.
        IDirect3DSurface9 *target = gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER].surface.color;
        const RECT rect = {cmd->x, cmd->y, cmd->x + cmd->width, cmd->y + cmd->height};
        if (target)
        {
            RB_LogPrint("dx.device->StretchRect( surface, 0, frameBuffer, &dstRect, D3DTEXF_LINEAR )\n");
            device->StretchRect(surface, nullptr, target, &rect, D3DTEXF_LINEAR);
        }
    }
    RB_LogPrint("surface->Release()\n");
    surface->Release();
}

void RB_DrawQuadPicCmd(const void **cursor)
{
    const GfxCmdDrawQuadPic *cmd = TakeCmd<GfxCmdDrawQuadPic>(cursor);
    // The corners in the command must run top-left, top-right, bottom-right, bottom-left to show
    // the full texture the right way round.
    static const float st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    GfxVertex verts[4];
    for (int i = 0; i < 4; ++i)
        SetVertex(&verts[i], cmd->verts[i][0], cmd->verts[i][1], st[i][0], st[i][1], cmd->color);
    AddQuadVertices(OrDefault(cmd->material), verts);
}

void RB_CapturedFrameFadeCmd(const void **cursor)
{
    const GfxCmdCapturedFrameFade *cmd = TakeCmd<GfxCmdCapturedFrameFade>(cursor);
    if (cmd->slot < 0 || cmd->slot >= R_CAPTURE_SLOT_COUNT || cmd->duration <= 0)
        return;
    // Negative when the scene time lies before the stored one; nothing is drawn then, nor once the
    // duration is used up. The test of duration above also keeps the division below from dividing
    // by zero.
    const int elapsed = gfxCmdBufSourceState.sceneDef.time - s_captureSlotTimes[cmd->slot];
    if (elapsed < 0 || elapsed >= cmd->duration)
        return;
    // Exponential fall from 1 towards 0.01, capped at 0.99. With a duration of 1000, the alpha is
    // 252 at the start and 81 after 250, where 0.01 to the power 0.25 is about 0.316.
    double fade = pow(0.01, (double)elapsed / (double)cmd->duration);
    if (fade > 0.99)
        fade = 0.99;
    const uint32_t alpha = (uint32_t)lround(fade * 255.0);
    Material *material = BeginFeedbackDraw("shellshock");
    // w and h give both the share of the target covered and the span of the picture sampled, so
    // the picture keeps its scale. x and y move only the sampled part; the quad itself starts at
    // the target's corner.
    RB_DrawStretchPic(material, 0.0f, 0.0f, TargetWidth() * cmd->w, TargetHeight() * cmd->h, cmd->x, cmd->y,
                      cmd->x + cmd->w, cmd->y + cmd->h, (alpha << 24) | 0x00FFFFFFu);
}

void RB_FlashOverlayCmd(const void **cursor)
{
    const GfxCmdFlashOverlay *cmd = TakeCmd<GfxCmdFlashOverlay>(cursor);
    const uint32_t grey = ByteOfUnit(cmd->brightness);
    const uint32_t alpha = ByteOfUnit(cmd->alpha);
    Material *material = BeginFeedbackDraw("shellshock_flashed");
    // The colour is laid out as alpha, red, green, blue from the top byte, with brightness in all
    // three colour bytes: brightness 1 and alpha 0.5 give 0x80FFFFFF.
    RB_DrawStretchPic(material, 0.0f, 0.0f, TargetWidth() * cmd->w, TargetHeight() * cmd->h, cmd->x, cmd->y,
                      cmd->x + cmd->w, cmd->y + cmd->h, (alpha << 24) | (grey << 16) | (grey << 8) | grey);
}

void RB_DrawPointsCmd(const void **cursor)
{
    const GfxCmdDrawPoints *cmd = TakeCmd<GfxCmdDrawPoints>(cursor);
    if (!CountsFit(&cmd->header, sizeof(*cmd), sizeof(GfxPointVertex), cmd->count))
        return;
    const GfxPointVertex *points = (const GfxPointVertex *)(cmd + 1);
    const float size = (float)cmd->size;
    if (cmd->dimensions == 2)
    {
        Material *white = R_CodeMaterial("white");
        for (int i = 0; i < cmd->count; ++i)
        {
            const GfxPointVertex &p = points[i];
            RB_DrawStretchPic(white, p.xyz[0] - size * 0.5f, p.xyz[1] - size * 0.5f, size, size, 0, 0, 1, 1,
                              p.color);
        }
        return;
    }
    const GfxViewParms *view = gfxCmdBufSourceState.viewParms;
    if (!view)
        return;
    // Points are projected here on the processor with the scene's matrix, then drawn under the
    // identity view so that they are not transformed a second time.
    RB_Set3DDebugView();
    Material *material = R_CodeMaterial("$point");
    // Clip space is 2 units wide across the target, so size / width is half the point's size. Size
    // 4 on a target 800 wide gives 0.005 to either side, which is 2 pixels each way.
    const float sx = size / TargetWidth();
    const float sy = size / TargetHeight();
    for (int i = 0; i < cmd->count; ++i)
    {
        float c[4];
        TransformPoint(points[i].xyz, view->viewProjectionMatrix, c);
        // Multiplying by w cancels the later perspective division, so a point has the same size in
        // pixels at any distance. The depth offset is scaled likewise and amounts to 0.001 after
        // the division.
        const float dx = sx * c[3];
        const float dy = sy * c[3];
        const float z = c[2] - 0.001f * c[3];
        const uint32_t color = points[i].color;
        GfxVertex verts[4];
        // In clip space y grows upwards, so the corners start at the bottom left. That keeps the
        // clockwise order on the screen which 2-D quads get by starting at the top left.
        SetClipVertex(&verts[0], c[0] - dx, c[1] - dy, z, c[3], 0, 0, color);
        SetClipVertex(&verts[1], c[0] - dx, c[1] + dy, z, c[3], 0, 1, color);
        SetClipVertex(&verts[2], c[0] + dx, c[1] + dy, z, c[3], 1, 1, color);
        SetClipVertex(&verts[3], c[0] + dx, c[1] - dy, z, c[3], 1, 0, color);
        AddQuadVertices(material, verts);
    }
}

void RB_DrawLines2D(const GfxPointVertex *ends, int count)
{
    Material *white = R_CodeMaterial("white");
    for (int i = 0; i < count; ++i)
    {
        const GfxPointVertex &a = ends[2 * i];
        const GfxPointVertex &b = ends[2 * i + 1];
        const float dx = b.xyz[0] - a.xyz[0];
        const float dy = b.xyz[1] - a.xyz[1];
        const float length = sqrtf(dx * dx + dy * dy);
        // Half a pixel to either side makes the line one pixel wide. From (0, 0) to (10, 0) the
        // scale is 0.05 and the offset (0, 0.5). For a line without length the fallback only
        // avoids a division by zero; the offset is zero and the quad has no area.
        const float scale = length > 0.0f ? 0.5f / length : 1.0f;
        const float nx = -dy * scale;
        const float ny = dx * scale;
        GfxVertex verts[4];
        SetVertex(&verts[0], a.xyz[0] + nx, a.xyz[1] + ny, 0, 0, a.color);
        SetVertex(&verts[1], b.xyz[0] + nx, b.xyz[1] + ny, 1, 0, b.color);
        SetVertex(&verts[2], b.xyz[0] - nx, b.xyz[1] - ny, 1, 1, b.color);
        SetVertex(&verts[3], a.xyz[0] - nx, a.xyz[1] - ny, 0, 1, a.color);
        AddQuadVertices(white, verts);
    }
}

void RB_DrawLinesCmd(const void **cursor)
{
    const GfxCmdDrawLines *cmd = TakeCmd<GfxCmdDrawLines>(cursor);
    if (!CountsFit(&cmd->header, sizeof(*cmd), 2 * sizeof(GfxPointVertex), cmd->count))
        return;
    const GfxPointVertex *ends = (const GfxPointVertex *)(cmd + 1);
    if (cmd->dimensions == 2)
    {
        RB_DrawLines2D(ends, cmd->count);
        return;
    }
    // The command form always tests depth.
    RB_DrawLines3D(cmd->count, cmd->size, ends, true);
}

// Components must lie within -1 to 1; they map to 0 to 254, with 0 at 127, and x goes into the
// lowest byte. The normal (0, 0, 1) packs to 0x3FFE7F7F.
uint32_t PackNormal(const float n[3])
{
    uint32_t packed = 0x3Fu << 24;
    for (int i = 0; i < 3; ++i)
        packed |= (uint32_t)(uint8_t)(int)(n[i] * 127.0f + 127.5f) << (8 * i);
    return packed;
}

void RB_DrawTrianglesCmd(const void **cursor)
{
    const GfxCmdDrawTriangles *cmd = TakeCmd<GfxCmdDrawTriangles>(cursor);
    const int vertexCount = cmd->vertexCount;
    const int indexCount = cmd->indexCount;
    // A vertex takes 40 bytes over four arrays: 16 for position, 12 for normal, 4 for colour and 8
    // for texture coordinates. An index takes 2.
    if (!CountsFit(&cmd->header, sizeof(*cmd) + 40 * (size_t)vertexCount, 2, indexCount) || !cmd->material)
        return;
    RB_EndTessSurfaceIfPending();
    if (vertexCount > R_TESS_VERTEX_LIMIT)
    {
        Com_PrintWarning(CON_CHANNEL_GFX, "RB_DrawTrianglesCmd: %i vertices are more than a batch holds.\n",
                         vertexCount);
        return;
    }
    // The arrays follow the command without gaps, in the order of these pointers, each found from
    // the end of the one before. With 3 vertices they take 48, 36, 12 and 24 bytes, so the indices
    // start 120 bytes after the structure.
    const float(*positions)[4] = (const float(*)[4])(cmd + 1);
    const float(*normals)[3] = (const float(*)[3])(positions + vertexCount);
    const uint32_t *colors = (const uint32_t *)(normals + vertexCount);
    const float(*st)[2] = (const float(*)[2])(colors + vertexCount);
    const uint16_t *indices = (const uint16_t *)(st + vertexCount);
    for (int i = 0; i < indexCount; ++i)
    {
        // One index beyond the vertices drops the whole command. The check runs before the view or
        // the batch is touched, so nothing has to be undone.
        if (indices[i] >= vertexCount)
            return;
    }
    R_Set3D(&gfxCmdBufSourceState);
    RB_BeginSurface(cmd->material, cmd->techType);
    const int base = tess.vertexCount;
    for (int i = 0; i < indexCount; ++i)
        tess.indices[tess.indexCount++] = (uint16_t)(base + indices[i]);
    for (int i = 0; i < vertexCount; ++i)
    {
        GfxVertex &v = tess.verts[base + i];
        memcpy(v.xyzw, positions[i], sizeof(v.xyzw));
        v.color = colors[i];
        v.texCoord[0] = st[i][0];
        v.texCoord[1] = st[i][1];
        v.normal = PackNormal(normals[i]);
    }
    tess.vertexCount = base + vertexCount;
    // Drawn at once, so the triangles do not wait in the batch where later unlit quads of the same
    // material could join them.
    RB_EndTessSurface();
}

void RB_DrawQuadListCmd(const void **cursor)
{
    const GfxCmdDrawQuadList *cmd = TakeCmd<GfxCmdDrawQuadList>(cursor);
    if (!CountsFit(&cmd->header, sizeof(*cmd), 4 * sizeof(GfxQuadVertex), cmd->count))
        return;
    const GfxQuadVertex *quads = (const GfxQuadVertex *)(cmd + 1);
    Material *material = OrDefault(cmd->material);
    for (int q = 0; q < cmd->count; ++q)
    {
        GfxVertex verts[4];
        for (int i = 0; i < 4; ++i)
        {
            const GfxQuadVertex &in = quads[4 * q + i];
            SetVertex(&verts[i], in.xy[0], in.xy[1], in.st[0], in.st[1], in.color);
        }
        AddQuadVertices(material, verts);
    }
}
} // namespace

// Indexed by command id, so the order must match the RC_ enumeration and a new command needs its
// handler at the same position. A handler receives the cursor at its own command and leaves it at
// the next.
const RenderCmdHandler rb_renderCmdTable[RC_COUNT] = {
    nullptr,                    // end of list: the executor stops
    RB_SetMaterialColorCmd,     // material colour
    RB_CaptureFrameCmd,         // capture frame
    RB_CaptureFrameTimeCmd,     // capture frame time
    RB_ClearScreenCmd,          // clear screen
    RB_SetViewportCmd,          // viewport
    RB_StretchPicCmd,           // stretch pic
    RB_StretchPicFlipSTCmd,     // stretch pic, s and t exchanged
    RB_StretchPicRotateXYCmd,   // rotated stretch pic
    RB_StretchPicRotateSTCmd,   // rotated texture coordinates
    RB_DrawRawImageCmd,         // raw image
    RB_DrawQuadPicCmd,          // quad
    RB_DrawFullTargetQuadCmd,   // full-target quad
    RB_DrawTextCmd,             // text
    RB_DrawText3DCmd,           // text in 3-D
    RB_CapturedFrameFadeCmd,    // captured-frame fade
    RB_FlashOverlayCmd,         // flash overlay
    RB_DrawPointsCmd,           // points
    RB_DrawLinesCmd,            // lines
    RB_DrawTrianglesCmd,        // triangles
    RB_DrawQuadListCmd,         // quad list
    RB_ProjectionCmd,           // projection
};

void RB_DrawFullTargetQuadCmd(const void **cursor)
{
    const GfxCmdDrawFullTargetQuad *cmd = TakeCmd<GfxCmdDrawFullTargetQuad>(cursor);
    RB_DrawFullTargetQuad(OrDefault(cmd->material), cmd->s0, cmd->t0, cmd->s1, cmd->t1, cmd->color);
}

// Discards what is pending without drawing it. With indexCount at 0, the next quad begins a new
// surface even when its material is unchanged.
void RB_ClearTessCounters()
{
    tess.vertexCount = 0;
    tess.indexCount = 0;
}

void RB_AddQuadToBatch(Material *material, const float xy[4][2], const float st[4][2], const uint32_t colors[4])
{
    GfxVertex verts[4];
    for (int i = 0; i < 4; ++i)
        SetVertex(&verts[i], xy[i][0], xy[i][1], st[i][0], st[i][1], colors[i]);
    AddQuadVertices(material, verts);
}

void RB_DrawLines3D(int count, int lineWidth, const GfxPointVertex *ends, bool depthTest)
{
    const GfxViewParms *view = gfxCmdBufSourceState.viewParms;
    // A positive count promises two vertices per line in ends. Without a current view there is no
    // matrix to project them with, so nothing is drawn.
    if (!view || count <= 0 || !ends)
        return;
    RB_Set3DDebugView();
    Material *material = R_CodeMaterial(depthTest ? "$line" : "$line_nodepth");
    const float width = (float)lineWidth;
    const float tw = TargetWidth();
    const float th = TargetHeight();
    for (int i = 0; i < count; ++i)
    {
        float a[4];
        float b[4];
        TransformPoint(ends[2 * i].xyz, view->viewProjectionMatrix, a);
        TransformPoint(ends[2 * i + 1].xyz, view->viewProjectionMatrix, b);
        // An end behind the eye has no place on the screen.
        if (!(a[3] > 0.0f) || !(b[3] > 0.0f))
            continue;
        // Scaling by the target's size turns the direction into pixel proportions, so the
        // perpendicular is a true right angle on a target that is not square. The common factor of
        // 2 against real pixels drops out when the length is divided away.
        float dx = (b[0] / b[3] - a[0] / a[3]) * tw;
        float dy = (b[1] / b[3] - a[1] / a[3]) * th;
        const float length = sqrtf(dx * dx + dy * dy);
        const float scale = length > 0.0f ? 1.0f / length : 1.0f;
        // Back in clip units, width / size is half the line's width. Width 2 on a target 600 high
        // gives a horizontal line an offset of 2 / 600, one pixel to either side.
        const float px = -dy * scale * width / tw;
        const float py = dx * scale * width / th;
        const uint32_t ca = ends[2 * i].color;
        const uint32_t cb = ends[2 * i + 1].color;
        GfxVertex verts[4];
        // The offset is multiplied by the w of its own end, so after the perspective division the
        // line is equally thick at the near and the far end.
        SetClipVertex(&verts[0], a[0] + px * a[3], a[1] + py * a[3], a[2], a[3], 0, 0, ca);
        SetClipVertex(&verts[1], b[0] + px * b[3], b[1] + py * b[3], b[2], b[3], 1, 0, cb);
        SetClipVertex(&verts[2], b[0] - px * b[3], b[1] - py * b[3], b[2], b[3], 1, 1, cb);
        SetClipVertex(&verts[3], a[0] - px * a[3], a[1] - py * a[3], a[2], a[3], 0, 1, ca);
        AddQuadVertices(material, verts);
    }
}

void RB_DrawStretchPic(Material *material, float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                       uint32_t color)
{
    // Only queues the quad. It reaches the target when the batch is flushed, so whoever changes
    // state afterwards must end the pending surface first.
    GfxVertex verts[4];
    SetVertex(&verts[0], x, y, s0, t0, color);
    SetVertex(&verts[1], x + w, y, s1, t0, color);
    SetVertex(&verts[2], x + w, y + h, s1, t1, color);
    SetVertex(&verts[3], x, y + h, s0, t1, color);
    AddQuadVertices(material, verts);
}

void RB_DrawStretchPicFlipST(Material *material, float x, float y, float w, float h, float s0, float t0, float s1,
                             float t1, uint32_t color)
{
    GfxVertex verts[4];
    SetVertex(&verts[0], x, y, s0, t0, color);
    // s and t trade places: t runs across the picture and s down it, so the top-right corner gets
    // (s0, t1) where RB_DrawStretchPic gives (s1, t0).
    SetVertex(&verts[1], x + w, y, s0, t1, color);
    SetVertex(&verts[2], x + w, y + h, s1, t1, color);
    SetVertex(&verts[3], x, y + h, s1, t0, color);
    AddQuadVertices(material, verts);
}

void RB_DrawStretchPicRotated(Material *material, float x, float y, float w, float h, float s0, float t0, float s1,
                              float t1, float cosine, float sine, uint32_t color)
{
    // (ux, uy) is the turned top edge and (vx, vy) the turned left edge, so the picture pivots on
    // its top-left corner, not its centre. A 40 x 20 picture at (100, 100) with cosine 0 and sine
    // 1 has its opposite corner at (80, 140).
    const float ux = w * cosine;
    const float uy = w * sine;
    const float vx = -h * sine;
    const float vy = h * cosine;
    GfxVertex verts[4];
    SetVertex(&verts[0], x, y, s0, t0, color);
    SetVertex(&verts[1], x + ux, y + uy, s1, t0, color);
    SetVertex(&verts[2], x + ux + vx, y + uy + vy, s1, t1, color);
    SetVertex(&verts[3], x + vx, y + vy, s0, t1, color);
    AddQuadVertices(material, verts);
}

void RB_DrawFullTargetQuad(Material *material, float s0, float t0, float s1, float t1, uint32_t color)
{
    if (!material)
        return;
    // What is pending was meant for the old view and goes out before R_Set2D. The second flush
    // draws the quad itself, so the caller may change targets or constants right after the call.
    RB_EndTessSurfaceIfPending();
    R_Set2D(&gfxCmdBufSourceState);
    RB_DrawStretchPic(material, 0.0f, 0.0f, TargetWidth(), TargetHeight(), s0, t0, s1, t1, color);
    RB_EndTessSurfaceIfPending();
}

void RB_DrawFullTargetQuadUnit(Material *material)
{
    RB_EndTessSurfaceIfPending();
    // Offset 0 and scale 1, the values RB_DrawViewportQuad would compute for a viewport covering
    // the whole target. Flushed first, because a pending batch must not be drawn with them.
    SetCodeConstantIfChanged(CONST_SRC_CODE_VIEWPORT_DIMENSIONS, 0.0f, 0.0f, 1.0f, 1.0f);
    RB_DrawFullTargetQuad(material, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu);
}

void RB_DrawViewportQuad(const GfxViewport *viewport, Material *material, uint32_t color)
{
    const float tw = TargetWidth();
    const float th = TargetHeight();
    if (!material || !viewport || viewport->width <= 0 || viewport->height <= 0 || !(tw > 0.0f) || !(th > 0.0f))
        return;
    RB_EndTessSurfaceIfPending();
    const float x = (float)viewport->x;
    const float y = (float)viewport->y;
    const float w = (float)viewport->width;
    const float h = (float)viewport->height;
    // Offset as a share of the target, then target size over viewport size. On an 800 x 600
    // target, a viewport at (400, 0) of 400 x 300 gives 0.5, 0, 2, 2, and the texture coordinates
    // run from (0.5, 0) to (1, 0.5). The view is not switched to 2-D here, unlike in
    // RB_DrawFullTargetQuad.
    SetCodeConstantIfChanged(CONST_SRC_CODE_VIEWPORT_DIMENSIONS, x / tw, y / th, tw / w, th / h);
    RB_DrawStretchPic(material, x, y, w, h, x / tw, y / th, (x + w) / tw, (y + h) / th, color);
    RB_EndTessSurfaceIfPending();
}

void RB_CopyTargetToImage(GfxImage *image)
{
    if (!image || !image->texture.map)
        return;
    // Copies from the target bound now, not necessarily the frame buffer. The batch is not flushed
    // here, so a caller who wants pending quads in the copy ends the surface first, as
    // RB_CaptureFrameCmd does.
    const int id = gfxCmdBufState.renderTargetId;
    IDirect3DSurface9 *source = id >= 0 && id < R_RENDERTARGET_COUNT ? gfxRenderTargets[id].surface.color : nullptr;
    if (!source)
        return;
    IDirect3DSurface9 *destination = nullptr;
    RB_LogPrint("image->texture.map->GetSurfaceLevel( 0, &surface )\n");
    if (FAILED(image->texture.map->GetSurfaceLevel(0, &destination)))
        return;
    // The surfaces are the same when the image is the bound target's own texture, and then there
    // is nothing to copy. Sizes may differ, as StretchRect scales with a linear filter.
    // GetSurfaceLevel added a reference, so the release is due in both cases.
    if (destination != source)
    {
        RB_LogPrint("dx.device->StretchRect( renderTarget, 0, surface, 0, D3DTEXF_LINEAR )\n");
        r_dx.device->StretchRect(source, nullptr, destination, nullptr, D3DTEXF_LINEAR);
    }
    RB_LogPrint("surface->Release()\n");
    destination->Release();
}

void RB_Set3DDebugView()
{
    GfxCmdBufSourceState *source = &gfxCmdBufSourceState;
    // Leaving early keeps the batch open, so that successive debug points or lines of one material
    // can share a draw.
    if (source->viewMode == R_VIEW_MODE_DEBUG_3D)
        return;
    // Must precede the change of view, or quads queued for the old view would be drawn under the
    // identity one.
    RB_EndTessSurfaceIfPending();
    source->viewParmsCopy = IdentityViewParms();
    source->eyeOffset[0] = source->eyeOffset[1] = source->eyeOffset[2] = 0.0f;
    source->eyeOffset[3] = 1.0f;
    source->viewMode = R_VIEW_MODE_DEBUG_3D;
    // The world matrix from the eye offset, and every matrix of the view
    // derived again from the copy.
    R_ResetWorldMatrix(source);
}

int RB_GetCaptureSlotTime(int slot)
{
    // A slot out of range reads as 0, the same as one whose time was never stored.
    return slot >= 0 && slot < R_CAPTURE_SLOT_COUNT ? s_captureSlotTimes[slot] : 0;
}

void RB_SetCaptureSlotTime(int slot, int time)
{
    // A slot out of range is ignored. A stored time stays until the next capture command or call
    // for that slot.
    if (slot >= 0 && slot < R_CAPTURE_SLOT_COUNT)
        s_captureSlotTimes[slot] = time;
}
