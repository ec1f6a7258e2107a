// Developer views of intermediate render targets, drawn over a view after
// its post effects: the frame's colour channels, the feedback (dynamic
// shadow) target's channels one by one, the float-Z target, the shadow
// cookies, and the shadow-cookie overlay of the 2-D step. Every quad is in
// pixels of the target that is current when the overlay starts.
#include "renderer/backend/rb_debug_draw_local.h"

#include <string.h>

#include "renderer/backend/rb_draw3d_local.h"
#include "renderer/backend/rb_source_local.h"
#include "renderer/device/r_dvars.h"
#include "renderer/material/r_material_local.h"
#include "renderer/material/r_technique_local.h"

namespace
{
// Draws intermediate render targets as textured quads for inspection, working on the global source
// and command-buffer state. Each view follows one path: flush pending geometry, read the target
// size, look up its material, set the pass state, queue the quads and flush again.
// RB_DrawDebugOverlays picks at most one view per call from the dvars, while the shadow-cookie
// overlay is called separately by the 2-D step. Constants and textures are shared by all quads of
// a batch, so a flush has to separate quads that need different ones.
enum
{
    CONST_SRC_CODE_SHADOW_PARMS = 8,
    CONST_SRC_CODE_COLOR_MATRIX_R = 30,
    CONST_SRC_CODE_COLOR_MATRIX_G = 31,
    CONST_SRC_CODE_COLOR_MATRIX_B = 32,
    R_FB_COLOR_DEBUG_SCREEN = 1,
    R_FB_COLOR_DEBUG_FEEDBACK = 2,
};

// Packed as alpha, red, green, blue from the high byte down: 0xFFFF0000 is opaque red.
const uint32_t k_white = 0xFFFFFFFFu;
const uint32_t k_red = 0xFFFF0000u;
const uint32_t k_green = 0xFF00FF00u;
const uint32_t k_blue = 0xFF0000FFu;

struct TargetSize
{
    float w, h;
};

// The current target's size, after what is pending is drawn.
TargetSize BeginOverlay()
{
    // The size is returned by value, so a caller that goes on to select the frame buffer still
    // lays its quads out by the target that was current here.
    RB_EndTessSurfaceIfPending();
    return {(float)gfxCmdBufSourceState.renderTargetWidth, (float)gfxCmdBufSourceState.renderTargetHeight};
}

// The frame buffer in 2-D, the colour mixer reading the feedback target.
void BeginMixerOnFrameBuffer()
{
    GfxCmdBufSourceState *source = &gfxCmdBufSourceState;
    RB_SelectTarget(source, &gfxCmdBufState, R_RENDERTARGET_FRAME_BUFFER);
    R_Set2D(source);
    // The mixer's input goes through this code texture, so the feedback image takes the slot that
    // otherwise serves the resolved scene.
    R_SetCodeImageTexture(source, CODE_TEXTURE_RESOLVED_POST_SUN,
                          gfxRenderTargets[R_RENDERTARGET_DYNAMICSHADOWS].image);
}

// Each row holds the weights of the source's red, green, blue and alpha for one output channel:
// {0, 0, 0, 1} as the red row shows source alpha as red.
void SetColorMatrix(const float r[4], const float g[4], const float b[4])
{
    GfxCmdBufSourceState *source = &gfxCmdBufSourceState;
    R_SetCodeConstantFromVec4(source, CONST_SRC_CODE_COLOR_MATRIX_R, r);
    R_SetCodeConstantFromVec4(source, CONST_SRC_CODE_COLOR_MATRIX_G, g);
    R_SetCodeConstantFromVec4(source, CONST_SRC_CODE_COLOR_MATRIX_B, b);
}

bool Enabled(const Dvar *dvar)
{
    // A dvar that is not registered counts as off.
    return dvar && dvar->current.enabled;
}
}   // namespace

void RB_ShowFrameColorChannels()
{
    const TargetSize t = BeginOverlay();
    R_Set2D(&gfxCmdBufSourceState);
    Material *color = R_CodeMaterial("frame_color_debug");
    Material *alpha = R_CodeMaterial("frame_alpha_debug");
    const float qw = t.w / 4;
    const float qh = t.h / 4;
    // The two materials are checked apart, so a missing one costs only its own quads.
    if (color)
    {
        // The four quads tile the middle half and each shows the whole image: at 1280x720 they are
        // 320x180, with red at (320, 180) and green at (640, 180).
        RB_DrawStretchPic(color, t.w / 4, t.h / 4, qw, qh, 0, 0, 1, 1, k_red);
        RB_DrawStretchPic(color, t.w / 2, t.h / 4, qw, qh, 0, 0, 1, 1, k_green);
        RB_DrawStretchPic(color, t.w / 4, t.h / 2, qw, qh, 0, 0, 1, 1, k_blue);
    }
    if (alpha)
        RB_DrawStretchPic(alpha, t.w / 2, t.h / 2, qw, qh, 0, 0, 1, 1, k_white);
    RB_EndTessSurfaceIfPending();
}

void RB_ShowFeedbackChannels()
{
    const TargetSize t = BeginOverlay();
    Material *mixer = R_CodeMaterial("color_channel_mixer");
    // Leaving before the mixer setup keeps the current target and the code texture as they were.
    if (!mixer)
        return;
    BeginMixerOnFrameBuffer();
    static const float zero[4] = {0, 0, 0, 0};
    static const float red[4] = {1, 0, 0, 0};
    static const float green[4] = {0, 1, 0, 0};
    static const float blue[4] = {0, 0, 1, 0};
    static const float alpha[4] = {0, 0, 0, 1};
    struct Channel
    {
        const float *r, *g, *b;
        float x, y;   // in quarters of the target
    };
    // The last entry puts alpha in all three outputs, so it shows as grey.
    const Channel channels[4] = {
        {red, zero, zero, 1, 1},
        {zero, green, zero, 2, 1},
        {zero, zero, blue, 1, 2},
        {alpha, alpha, alpha, 2, 2},
    };
    for (const Channel &c : channels)
    {
        // The pending quad keeps the matrix it was drawn with.
        SetColorMatrix(c.r, c.g, c.b);
        // Each quad samples the part of the image it covers, so the picture stays in register with
        // the screen: x = 2, y = 1 covers s 0.5 to 0.75 and t 0.25 to 0.5.
        const float s0 = c.x / 4;
        const float t0 = c.y / 4;
        RB_DrawStretchPic(mixer, c.x * t.w / 4, c.y * t.h / 4, t.w / 4, t.h / 4, s0, t0, s0 + 0.25f, t0 + 0.25f,
                          k_white);
        RB_EndTessSurfaceIfPending();
    }
}

void RB_ShowFloatZ()
{
    const TargetSize t = BeginOverlay();
    Material *display = R_CodeMaterial("floatz_display");
    // Without a colour surface for the float-Z target there is nothing to show.
    if (!display || !gfxRenderTargets[R_RENDERTARGET_FLOAT_Z].surface.color)
        return;
    R_Set2D(&gfxCmdBufSourceState);
    RB_DrawStretchPic(display, t.w / 4, t.h / 4, t.w / 2, t.h / 2, 0.25f, 0.25f, 0.75f, 0.75f, k_white);
    RB_EndTessSurfaceIfPending();
}

void RB_ShowShadowCookies()
{
    const TargetSize t = BeginOverlay();
    Material *mixer = R_CodeMaterial("color_channel_mixer");
    if (!mixer)
        return;
    BeginMixerOnFrameBuffer();
    static const float r[4] = {1, 0, 0, 0};
    static const float g[4] = {0, 1, 0, 0};
    static const float b[4] = {0, 0, 1, 0};
    // Identity rows pass red, green and blue through unchanged; alpha adds nothing.
    SetColorMatrix(r, g, b);
    RB_DrawStretchPic(mixer, t.w / 4, t.h / 4, t.w / 2, t.h / 2, 0.25f, 0.25f, 0.75f, 0.75f, k_white);
    RB_EndTessSurfaceIfPending();
}

void RB_DrawDebugOverlays(GfxViewInfo *)
{
    // The colour setting wins over the other two; values other than 1 and 2 fall through to
    // float-Z and then to the cookies.
    const int fbColor = r_showFbColorDebug ? r_showFbColorDebug->current.integer : 0;
    if (fbColor == R_FB_COLOR_DEBUG_SCREEN)
        RB_ShowFrameColorChannels();
    else if (fbColor == R_FB_COLOR_DEBUG_FEEDBACK)
        RB_ShowFeedbackChannels();
    else if (Enabled(r_showFloatZDebug))
        RB_ShowFloatZ();
    else if (Enabled(sc_showDebug))
        RB_ShowShadowCookies();
}

void RB_DrawShadowCookieOverlay()
{
    Material *overlay = R_CodeMaterial("shadowcookieoverlay");
    if (!overlay)
        return;
    GfxCmdBufSourceState *source = &gfxCmdBufSourceState;
    // The overlay samples the cookie straight, without the view's projection.
    const int slot = R_CodeMatrixSlot(R_MATRIX_PROJECTION, R_FORM_MATRIX);
    GfxMatrix &projection = source->matrices[slot];
    // Zeroing and then filling the diagonal gives the identity, which stays in the global source
    // state on return.
    memset(&projection, 0, sizeof(projection));
    projection.m[0][0] = projection.m[1][1] = projection.m[2][2] = projection.m[3][3] = 1.0f;
    // The raised version marks forms derived from the old projection as stale; giving the same
    // version to this form marks the matrix just written as current, so it is not derived again.
    ++source->matrixVersions[R_MATRIX_PROJECTION];
    source->constVersions[R_CodeMatrixIndex(R_MATRIX_PROJECTION, R_FORM_MATRIX)] =
        source->matrixVersions[R_MATRIX_PROJECTION];
    R_SetCodeConstant(source, CONST_SRC_CODE_SHADOW_PARMS, 0.0f, 0.0f, 0.0f, 1.0f);
    // Width sets both sides, so the quad is square: a 1280-wide display gives 320 by 320.
    const float side = (float)vidConfig.displayWidth / 4;
    RB_DrawStretchPic(overlay, 4.0f, 4.0f, side, side, 0, 0, 1, 1, k_white);
    RB_EndTessSurfaceIfPending();
}
