// A view's full-screen effects after its 3-D passes: which run, in which
// order, which one excludes the others, and the targets they draw through.
#include "renderer/backend/rb_post_local.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "renderer/device/r_dvars.h"
#include "renderer/material/r_material_local.h"
#include "renderer/r_image.h"

namespace
{
RBPostTraceHook s_traceHook;

void Trace(const char *format, ...) __attribute__((format(printf, 1, 2)));
void Trace(const char *format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    s_traceHook(line);
}

bool Enabled(const Dvar *dvar)
{
    return dvar && dvar->current.enabled;
}

float Value(const Dvar *dvar)
{
    return dvar ? dvar->current.value : 0.0f;
}

const GfxImage *TargetImage(GfxRenderTargetId id)
{
    return gfxRenderTargets[id].image;
}

void SelectTarget(GfxRenderTargetId id)
{
    if (s_traceHook)
    {
        // No device: the source still takes the target's size.
        gfxCmdBufState.renderTargetId = id;
        R_SetRenderTargetSize(&gfxCmdBufSourceState, id);
        return;
    }
    RB_SelectTarget(&gfxCmdBufSourceState, &gfxCmdBufState, id);
}

void SetFeedback(const GfxImage *image)
{
    R_SetCodeImageTexture(&gfxCmdBufSourceState, TEXTURE_SRC_CODE_FEEDBACK, image);
}

void CopyToResolvedScene()
{
    GfxImage *image = gfxRenderTargets[R_RENDERTARGET_RESOLVED_SCENE].image;
    if (s_traceHook)
        Trace("copy %d", gfxCmdBufState.renderTargetId);
    else
        RB_CopyTargetToImage(image);
    R_SetCodeImageTexture(&gfxCmdBufSourceState, TEXTURE_SRC_CODE_RESOLVED_SCENE, image);
}

void GaussianBlur(float radius, GfxRenderTargetId source)
{
    if (s_traceHook)
        Trace("gaussian %g %d", radius, source);
    else
        R_GaussianBlurTarget(radius, source);
}

void DrawFull(const char *name, float s0, float t0, float s1, float t1, uint32_t color)
{
    if (s_traceHook)
    {
        Trace("draw %s %d full %08x", name, gfxCmdBufState.renderTargetId, color);
        return;
    }
    if (s0 == 0.0f && t0 == 0.0f && s1 == 1.0f && t1 == 1.0f && color == 0xFFFFFFFFu)
        RB_DrawFullTargetQuadUnit(R_CodeMaterial(name));
    else
        RB_DrawFullTargetQuad(R_CodeMaterial(name), s0, t0, s1, t1, color);
}

void DrawFullUnit(const char *name)
{
    DrawFull(name, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu);
}

void DrawViewport(const GfxViewInfo *view, const char *name, uint32_t color)
{
    if (s_traceHook)
    {
        Trace("draw %s %d viewport %08x", name, gfxCmdBufState.renderTargetId, color);
        return;
    }
    RB_DrawViewportQuad(&view->sceneViewport, R_CodeMaterial(name), color);
}

// Draw a material over the view: the whole target for a full-display view,
// its viewport otherwise.
void DrawOverView(const GfxViewInfo *view, const char *name)
{
    if (view->effects.fullDisplay)
        DrawFullUnit(name);
    else
        DrawViewport(view, name, 0xFFFFFFFFu);
}

// 1 - (start + duration - current) / duration; 0 for a zero (or negative)
// duration, which would divide by zero.
float FadeFraction(int start, int current, int duration)
{
    if (duration <= 0)
        return 0.0f;
    // In 64 bits: times near the ends of the range do not overflow.
    return (float)(1.0 - (double)((int64_t)start + duration - current) / (double)duration);
}

bool FilmSetActive(const GfxFilmSet &film)
{
    if (film.contrast != 1.0f || film.brightness != 0.0f || film.desaturation != 0.0f || film.invert)
        return true;
    for (int i = 0; i < 3; ++i)
        if (film.darkTint[i] != 1.0f || film.lightTint[i] != 1.0f)
            return true;
    return false;
}

bool OverlayActive(const GfxOverlayEffect &overlay)
{
    return Enabled(r_flame_allowed) && (overlay.active || Enabled(r_flameFX_enable));
}

void ApplyOverlay(const GfxViewInfo *view, const GfxOverlayEffect &block, const char *name)
{
    const float p1 = block.distortion1;
    RB_SetPostConstant(CONST_SRC_CODE_FLAME_DISTORTION, block.distortion0, p1, p1 > 0.0f ? 1.0f / p1 : 0.0f,
                       block.distortion2);
    SetFeedback(TargetImage(R_RENDERTARGET_RESOLVED_SCENE));
    SelectTarget(R_RENDERTARGET_SCENE);
    const Material *material = R_CodeMaterial(name);
    const float columns = material ? (float)material->textureAtlasColumnCount : 0.0f;
    const float rows = material ? (float)material->textureAtlasRowCount : 0.0f;
    RB_SetPostConstant(CONST_SRC_CODE_OVERLAY_TEXCOORD, columns, rows, rows * columns, block.frame);
    float fade = FadeFraction(block.fadeStart, block.currentTime, block.fadeDuration);
    fade = fade <= 0.0f ? 0.0f : fade >= 1.0f ? 1.0f : fade;
    RB_SetPostConstant(CONST_SRC_CODE_FADE_EFFECT, fade, 0.0f, 0.0f, 0.0f);
    RB_SetFilmConstants(&block.film);
    DrawOverView(view, name);
}

uint32_t WhiteWithAlpha(int alpha)
{
    return (uint32_t)alpha << 24 | 0x00FFFFFFu;
}
} // namespace

void RB_SetPostTraceHookForTest(RBPostTraceHook hook)
{
    s_traceHook = hook;
}

void RB_SetPostConstant(int index, float x, float y, float z, float w)
{
    // A constant that is not finite would reach the shader as garbage; the
    // formulas' own guards keep this for what slips through (a zero viewport).
    const float v[4] = {isfinite(x) ? x : 0.0f, isfinite(y) ? y : 0.0f, isfinite(z) ? z : 0.0f,
                        isfinite(w) ? w : 0.0f};
    const float *c = gfxCmdBufSourceState.input.consts[index];
    if (c[0] == v[0] && c[1] == v[1] && c[2] == v[2] && c[3] == v[3])
        return;
    R_SetCodeConstantFromVec4(&gfxCmdBufSourceState, index, v);
}

// ---------------------------------------------------------------------------
// Predicates

bool R_GlowEnabled(const GfxViewInfo *view)
{
    const GfxGlowSettings &glow = view->effects.glow;
    return Enabled(r_glow_allowed) && glow.enable && !Enabled(r_fullbright) && Enabled(r_glow) &&
           glow.bloomIntensity != 0.0f && glow.radius != 0.0f;
}

bool R_DepthOfFieldEnabled(const GfxViewInfo *view)
{
    const GfxDepthOfField &dof = view->effects.dof;
    return dof.viewModelEnd > dof.viewModelStart + 1.0f || dof.nearEnd > dof.nearStart + 1.0f ||
           dof.farEnd > dof.farStart;
}

bool R_FilmEffectActive(const GfxViewInfo *view)
{
    return view->effects.film.enable && FilmSetActive(view->effects.film);
}

bool R_DepthOfFieldOrFilmActive(const GfxViewInfo *view)
{
    return R_DepthOfFieldEnabled(view) || R_FilmEffectActive(view);
}

bool R_ReviveEffectActive(const GfxViewInfo *view)
{
    return view->effects.revive.blurRadius > 1.0f && (view->effects.revive.active || Enabled(r_reviveFX_debug));
}

bool R_FlameEffectActive(const GfxViewInfo *view)
{
    return OverlayActive(view->effects.flame);
}

bool R_ElectricShockEffectActive(const GfxViewInfo *view)
{
    return OverlayActive(view->effects.electricShock);
}

bool R_TransporterEffectActive(const GfxViewInfo *view)
{
    return OverlayActive(view->effects.transporter);
}

bool R_WaterSheetingActive(const GfxViewInfo *view)
{
    const GfxWaterSheeting &water = view->effects.water;
    return Enabled(r_waterSheetingFX_allowed) &&
           (water.active || (Enabled(r_waterSheetingFX_enable) && water.distortionY > 0.0f));
}

bool R_MotionBlurEnabled(const GfxViewInfo *view)
{
    if (!Enabled(r_blur_allowed) || R_FlameEffectActive(view) || R_ElectricShockEffectActive(view) ||
        R_TransporterEffectActive(view) || !Enabled(r_motionblur_enable))
        return false;
    const GfxMotionBlur &blur = view->effects.motionBlur;
    return view->effects.velocityBlur > 0.0f || blur.requested || blur.radial || view->effects.revive.active ||
           blur.frameBasedEnable;
}

bool R_ViewHasPostEffects(const GfxViewInfo *view)
{
    return R_GlowEnabled(view) || (r_showFbColorDebug && r_showFbColorDebug->current.integer == 2) ||
           Value(r_blur) > 0.0f || view->effects.blurRadius > 0.0f || R_ReviveEffectActive(view) ||
           R_FlameEffectActive(view) || R_ElectricShockEffectActive(view) || R_TransporterEffectActive(view) ||
           R_WaterSheetingActive(view) || R_MotionBlurEnabled(view) || view->effects.poisonAmount > 0.0f ||
           R_DepthOfFieldOrFilmActive(view);
}

// ---------------------------------------------------------------------------
// Entry

void RB_ApplyPostEffects(GfxViewInfo *view)
{
    if (!R_ViewHasPostEffects(view))
        return;
    for (int id : {R_RENDERTARGET_PINGPONG_0, R_RENDERTARGET_PINGPONG_1, R_RENDERTARGET_POST_EFFECT_0,
                   R_RENDERTARGET_POST_EFFECT_1})
        r_renderTargetNeedsClear[id] = 1;
    // The post-effect images are what the blur and downsample passes read.
    R_SetCodeImageTexture(&gfxCmdBufSourceState, TEXTURE_SRC_CODE_POST_EFFECT_0,
                          TargetImage(R_RENDERTARGET_POST_EFFECT_0));
    R_SetCodeImageTexture(&gfxCmdBufSourceState, TEXTURE_SRC_CODE_POST_EFFECT_1,
                          TargetImage(R_RENDERTARGET_POST_EFFECT_1));
    if (!gfxCmdBufSourceState.input.codeImages[TEXTURE_SRC_CODE_RESOLVED_SCENE])
        CopyToResolvedScene();

    bool filmAllowed = true;
    bool drew = true;
    if (R_FlameEffectActive(view))
        RB_ApplyFlameEffect(view);
    else if (R_ReviveEffectActive(view))
    {
        RB_ApplyRevive(view);
        filmAllowed = false;
    }
    else if (R_WaterSheetingActive(view))
        RB_ApplyWaterSheeting(view);
    else if (R_ElectricShockEffectActive(view))
        RB_ApplyElectricShockEffect(view);
    else if (R_TransporterEffectActive(view))
        RB_ApplyTransporterEffect(view);
    else if (R_DepthOfFieldEnabled(view))
    {
        RB_BeginPerfEvent("RB_ApplyDepthOfField");
        RB_ApplyDepthOfField(view);
        RB_EndPerfEvent();
    }
    else if (R_MotionBlurEnabled(view))
    {
        RB_ApplyMotionBlur(view);
        filmAllowed = false;
    }
    else
        drew = false;

    if (view->effects.poisonAmount > 0.0f)
        RB_ApplyPoison(view);
    if (filmAllowed && R_FilmEffectActive(view))
    {
        if (drew)
            CopyToResolvedScene();
        RB_ApplyFilm(view);
    }
    if (view->effects.fullDisplay && R_GlowEnabled(view))
    {
        const GfxGlowSettings &glow = view->effects.glow;
        if (s_traceHook)
            Trace("glowbuild %g %g", glow.radius, glow.rayExpansion);
        else
            R_GlowBuild(glow.radius, glow.rayExpansion, &glow);
        SelectTarget(R_RENDERTARGET_SCENE);
        RB_ApplyGlow(view);
    }
    const float blur = Value(r_blur);
    if (blur > 0.0f || view->effects.blurRadius > 0.0f)
        RB_ApplyBlur(view, sqrtf(blur * blur + view->effects.blurRadius * view->effects.blurRadius));
}

// ---------------------------------------------------------------------------
// Film and overlays

void R_FilmConstants(const GfxFilmSet *film, bool allowInvert, float bias[4], float tintBase[4], float tintDelta[4])
{
    const float floor = 0.000244140625f;  // 2^-12
    float a = film->desaturation;
    if (!(a > floor))
        a = floor;  // also a desaturation that is not a number
    float c = film->contrast * a;
    float d = film->brightness + 0.5f - film->contrast * 0.5f;
    if (allowInvert && film->invert)
    {
        c = -c;
        d += 1.0f;
    }
    bias[0] = bias[1] = bias[2] = d;
    bias[3] = 1.0f / a - 1.0f;
    for (int i = 0; i < 3; ++i)
    {
        tintBase[i] = film->darkTint[i] * c;
        tintDelta[i] = (film->lightTint[i] - film->darkTint[i]) * c;
    }
    tintBase[3] = tintDelta[3] = 0.0f;
}

void RB_SetFilmConstants(const GfxFilmSet *film)
{
    float bias[4], base[4], delta[4];
    R_FilmConstants(film, true, bias, base, delta);
    RB_SetPostConstant(CONST_SRC_CODE_COLOR_BIAS, bias[0], bias[1], bias[2], bias[3]);
    RB_SetPostConstant(CONST_SRC_CODE_COLOR_TINT_BASE, base[0], base[1], base[2], base[3]);
    RB_SetPostConstant(CONST_SRC_CODE_COLOR_TINT_DELTA, delta[0], delta[1], delta[2], delta[3]);
}

void RB_ApplyFlameEffect(const GfxViewInfo *view)
{
    ApplyOverlay(view, view->effects.flame, "flamethrowerfx_color_distort_overlay_bloom");
}

void RB_ApplyElectricShockEffect(const GfxViewInfo *view)
{
    ApplyOverlay(view, view->effects.electricShock, "zombie_electric_shock_overlay");
}

void RB_ApplyTransporterEffect(const GfxViewInfo *view)
{
    ApplyOverlay(view, view->effects.transporter, "zombie_transporter_overlay");
}

void RB_ApplyFilm(const GfxViewInfo *view)
{
    DrawOverView(view, "postfx_color");
}

// ---------------------------------------------------------------------------
// Revive and water

void RB_ApplyRevive(const GfxViewInfo *view)
{
    const GfxReviveEffect &revive = view->effects.revive;
    GaussianBlur(revive.blurRadius, R_RENDERTARGET_RESOLVED_SCENE);
    SelectTarget(R_RENDERTARGET_SCENE);
    const GfxReviveFilm *sets[2] = {&revive.edge, &revive.center};
    const int firsts[2] = {CONST_SRC_CODE_COLOR_BIAS, CONST_SRC_CODE_COLOR_BIAS1};
    for (int s = 0; s < 2; ++s)
    {
        GfxFilmSet film = {};
        memcpy(&film, sets[s], sizeof(*sets[s]));
        float bias[4], base[4], delta[4];
        R_FilmConstants(&film, false, bias, base, delta);
        const int first = firsts[s];
        RB_SetPostConstant(first, bias[0], bias[1], bias[2], bias[3]);
        RB_SetPostConstant(first + 1, base[0], base[1], base[2], base[3]);
        RB_SetPostConstant(first + 2, delta[0], delta[1], delta[2], delta[3]);
    }
    SetFeedback(TargetImage(R_RENDERTARGET_RESOLVED_SCENE));
    DrawOverView(view, "revivefx");
}

void RB_ApplyWaterSheeting(const GfxViewInfo *view)
{
    const GfxWaterSheeting &water = view->effects.water;
    const float scale = water.distortionScale;
    RB_SetPostConstant(CONST_SRC_CODE_FLAME_DISTORTION, water.distortionX, water.distortionY,
                       scale > 0.0f ? 1.0f / scale : 0.0f, water.distortionW);
    SetFeedback(TargetImage(R_RENDERTARGET_RESOLVED_SCENE));
    SelectTarget(R_RENDERTARGET_SCENE);
    // Not clamped: the sheeting keeps fading past 1.
    RB_SetPostConstant(CONST_SRC_CODE_FADE_EFFECT, 0.0f, 1.0f, 0.0f,
                       FadeFraction(water.fadeStart, water.currentTime, water.fadeDuration));
    DrawOverView(view, "watersheeting_color_distort_blur");
}

// ---------------------------------------------------------------------------
// Depth of field

namespace
{
// 1 / (start - end) and end / (end - start) of a range; 0 and 0 for an empty
// range, which only a near plane at 0 leaves after the replacement.
void RangeEquation(float start, float end, float *scale, float *bias)
{
    if (end - start == 0.0f)
    {
        *scale = 0.0f;
        *bias = 0.0f;
        return;
    }
    *scale = 1.0f / (start - end);
    *bias = end / (end - start);
}
} // namespace

void RB_ApplyDepthOfField(const GfxViewInfo *view)
{
    const GfxDepthOfField &dof = view->effects.dof;
    const float zn = view->effects.zNear;
    float nearStart = dof.nearStart;
    float nearEnd = dof.nearEnd;
    if (fmaxf(nearStart, zn) >= nearEnd)
    {
        nearEnd = zn * 0.5f;
        nearStart = 0.0f;
    }
    float farScale = 0.0f;
    float farBias = 0.0f;
    if (!(fmaxf(zn, dof.farStart) >= dof.farEnd))
    {
        farScale = 1.0f / (dof.farEnd - dof.farStart);
        farBias = dof.farStart / (dof.farStart - dof.farEnd);
    }
    float nearScale, nearBias;
    RangeEquation(nearStart, nearEnd, &nearScale, &nearBias);
    RB_SetPostConstant(CONST_SRC_CODE_DOF_EQUATION_SCENE, nearScale, farScale, nearBias, farBias);

    const float h = Value(r_znear_depthhack);
    float vmStart = dof.viewModelStart;
    float vmEnd = dof.viewModelEnd;
    if (fmaxf(vmStart, h) >= vmEnd)
    {
        vmEnd = h * 0.5f;
        vmStart = 0.0f;
    }
    const float b = Value(r_dof_bias);
    float vmScale, vmBias;
    RangeEquation(vmStart, vmEnd, &vmScale, &vmBias);
    const float nearBlur = dof.nearBlur;
    // Without a near blur there is no ratio of the two blurs.
    const float farRatio = nearBlur > 0.0f ? powf(dof.farBlur / nearBlur, b) : 0.0f;
    RB_SetPostConstant(CONST_SRC_CODE_DOF_EQUATION_VIEWMODEL_AND_FAR_BLUR, vmScale, 0.0f, vmBias, farRatio);

    const float sceneHeight = (float)vidConfig.sceneHeight;
    RB_SetPostConstant(CONST_SRC_CODE_DOF_ROW_DELTA, 0.0f, sceneHeight > 0.0f ? 1.0f / sceneHeight : 0.0f, 0.0f,
                       0.0f);
    const float g1 = powf(672.0f / (sceneHeight * nearBlur), b);
    const float g2 = powf(1728.0f / (sceneHeight * nearBlur), b);
    RB_SetPostConstant(CONST_SRC_CODE_DOF_LERP_SCALE, -1.0f / g1, -1.0f / (g2 - g1), -1.0f / (1.0f - g2),
                       1.0f / (1.0f - g2));
    RB_SetPostConstant(CONST_SRC_CODE_DOF_LERP_BIAS, 1.0f, g2 / (g2 - g1), 1.0f / (1.0f - g2), -g2 / (1.0f - g2));

    RB_DepthOfFieldDownsample(nearBlur);
    SelectTarget(R_RENDERTARGET_FRAME_BUFFER);
    DrawOverView(view, "postfx_dof");
}

void RB_DepthOfFieldDownsample(float nearBlur)
{
    SelectTarget(R_RENDERTARGET_POST_EFFECT_1);
    DrawFullUnit("dof_downsample");
    GaussianBlur(nearBlur * 0.25f, R_RENDERTARGET_POST_EFFECT_1);
    SelectTarget(R_RENDERTARGET_PINGPONG_0);
    DrawFullUnit("dof_near_coc");
    SelectTarget(R_RENDERTARGET_POST_EFFECT_1);
    SetFeedback(TargetImage(R_RENDERTARGET_PINGPONG_0));
    DrawFullUnit("small_blur");
}

// ---------------------------------------------------------------------------
// Motion blur

int RB_SetVelocityBlurConstants(const GfxViewInfo *view)
{
    const GfxMotionBlur &blur = view->effects.motionBlur;
    RB_SetPostConstant(CONST_SRC_CODE_MOTIONBLUR_DIRECTION_AND_MAGNITUDE, blur.direction[0], blur.direction[1],
                       blur.magnitude, blur.magnitude);
    return 1;
}

int RB_SetMotionBlurConstants(const GfxViewInfo *view)
{
    const GfxMotionBlur &blur = view->effects.motionBlur;
    float m;
    if (blur.radial)
    {
        const float *origin = r_motionblur_blurOrigin ? r_motionblur_blurOrigin->current.vector : nullptr;
        const float ox = origin ? origin[0] * (float)gfxCmdBufSourceState.renderTargetWidth : 0.0f;
        const float oy = origin ? origin[1] * (float)gfxCmdBufSourceState.renderTargetHeight : 0.0f;
        float fade = 1.0f;
        const int64_t held = (int64_t)blur.radialCurrent - blur.radialStart - blur.radialHold;
        if (held > 0)
            fade = blur.radialFadeDuration > 0 ? (float)(1.0 - (double)held / (double)blur.radialFadeDuration)
                                               : 0.0f;  // no fade time: faded out at once
        m = blur.radialSamples;
        RB_SetPostConstant(CONST_SRC_CODE_MOTIONBLUR_DIRECTION_AND_MAGNITUDE, ox, oy, fade, m);
    }
    else
    {
        m = blur.magnitude;
        RB_SetPostConstant(CONST_SRC_CODE_MOTIONBLUR_DIRECTION_AND_MAGNITUDE, blur.direction[0], blur.direction[1],
                           m, m);
    }
    const float t = -2.5f * m;
    if (!(t > -1000.0f && t < 1000.0f))
        return t > 0.0f ? -1000 : 1000;  // beyond any filter, and no undefined conversion
    return 1 - (int)t;
}

void RB_ApplyMotionBlur(const GfxViewInfo *view)
{
    if (!R_MotionBlurEnabled(view))
        return;
    const GfxMotionBlur &blur = view->effects.motionBlur;
    if (blur.frameBasedEnable)
    {
        if (!blur.frameBasedReady)
            return;
        RB_SetPostConstant(CONST_SRC_CODE_MOTIONBLUR_DIRECTION_AND_MAGNITUDE, 0.0f, 0.0f, blur.frameWeight, 0.0f);
        SelectTarget(R_RENDERTARGET_SCENE);
        SetFeedback(TargetImage(R_RENDERTARGET_SAVED_SCREEN));
        DrawOverView(view, "motionblurframebased");
        return;
    }
    const int n = view->effects.velocityBlur > 0.0f ? RB_SetVelocityBlurConstants(view)
                                                    : RB_SetMotionBlurConstants(view);
    SelectTarget(R_RENDERTARGET_SCENE);
    SetFeedback(TargetImage(R_RENDERTARGET_RESOLVED_SCENE));
    if (blur.radial)
    {
        DrawOverView(view, "motionblurradial");
        return;
    }
    const int k = n < 1 ? 1 : n > 7 ? 7 : n;
    char name[] = "motionblurfilter0";
    name[sizeof(name) - 2] = (char)('0' + k + 1);
    DrawOverView(view, name);
}

// ---------------------------------------------------------------------------
// Poison

void RB_ApplyPoison(const GfxViewInfo *view)
{
    const float twoPi = 6.2831855f;
    const float pi = 3.1415927f;
    SelectTarget(R_RENDERTARGET_SCENE);
    // The distortion reads the copied scene.
    SetFeedback(TargetImage(R_RENDERTARGET_RESOLVED_SCENE));
    const float p = fmaxf(Value(r_poisonFX_pulse) - 1.0f, 0.0f);
    const float c = (3.0f - 2.0f * p) * p * p;
    const float t = view->effects.time;
    const float a = view->effects.poisonAmount;
    const float wx = (sinf(twoPi * 0.2f * t) * c + sinf(twoPi * 0.1f * t) * (1.0f - c)) * Value(r_poisonFX_warpX) * a;
    const float wy = (sinf(twoPi * 0.2366864f * t + pi * 0.5f) * c + sinf(twoPi * 0.1183432f * t + pi * 0.5f) * (1.0f - c)) *
                     Value(r_poisonFX_warpY) * a;
    RB_SetPostConstant(CONST_SRC_CODE_POSTFX_CONTROL0, wx, wy, 0.5f / (1.0f - wx), 0.5f / (1.0f - wy));

    const float theta = Value(r_poisonFX_dvisionA) * 0.017453292f;
    // Whole periods even or odd, without converting a huge time to an integer.
    const float e = fmodf(truncf(0.25f * t), 2.0f) == 0.0f ? sinf(0.25f * t * pi) * 3.25f : 0.0f;
    const float f = fmodf(truncf(0.5f * t), 2.0f) == 0.0f ? sinf(0.5f * t * pi) * 3.75f : 0.0f;
    const float g = cosf(twoPi * t / 12.0f);
    float width = (float)view->sceneViewport.width;
    float height = (float)view->sceneViewport.height;
    if (view->effects.viewportQuad)
    {
        width = view->effects.viewportQuad[2];
        height = view->effects.viewportQuad[3];
    }
    const float dx = (1.25f * g + (1.0f - c) * e + c * f + cosf(theta) * Value(r_poisonFX_dvisionX)) / width * a;
    const float dy = sinf(theta) * Value(r_poisonFX_dvisionY) / height * a;
    RB_SetPostConstant(CONST_SRC_CODE_POSTFX_CONTROL1, 0.5f + dx, 0.5f + dy, 0.5f - dx, 0.5f - dy);
    DrawOverView(view, "poison");
}

// ---------------------------------------------------------------------------
// Glow and blur

void RB_ApplyGlowBloom(const GfxViewInfo *view, const GfxImage *bloomImage)
{
    const GfxGlowSettings &glow = view->effects.glow;
    // Written on every call, changed or not.
    const float rays = glow.rayIntensity * glow.rayScale;
    R_SetCodeConstant(&gfxCmdBufSourceState, CONST_SRC_CODE_GLOW_APPLY, 0.0f, 0.0f, isfinite(rays) ? rays : 0.0f,
                      isfinite(glow.bloomIntensity) ? glow.bloomIntensity : 0.0f);
    SetFeedback(bloomImage);
    DrawFullUnit("glow_apply_bloom");
}

void RB_ApplyGlow(const GfxViewInfo *view)
{
    if (r_glowBuild.readyCount < 1)
    {
        r_glowBuild.readyCount = 0;
        return;
    }
    R_SetCodeImageTexture(&gfxCmdBufSourceState, TEXTURE_SRC_CODE_POST_EFFECT_GODRAYS, r_glowBuild.godRayImage);
    RB_ApplyGlowBloom(view, r_glowBuild.bloomImage);
    r_glowBuild.readyCount = 0;
}

void RB_ApplyBlur(const GfxViewInfo *view, float radius)
{
    const int height = gfxCmdBufSourceState.renderTargetHeight;
    if (height <= 0 || !isfinite(radius))
        return;  // no target to blur, or no radius to blur with
    const float threshold = 1440.0f / (float)height;
    uint32_t color = 0xFFFFFFFFu;
    if (radius < threshold)
        color = WhiteWithAlpha((int)floorf(radius / threshold * 255.0f + 9.313225746154785e-10f + 0.5f));
    const float blurRadius = fmaxf(radius, threshold);

    const int id = gfxCmdBufState.renderTargetId;
    GfxImage *image = gfxRenderTargets[R_RENDERTARGET_RESOLVED_SCENE].image;
    if (s_traceHook)
        Trace("blurcopy %d", id);
    else if (image && image->texture.map && id >= 0 && id < R_RENDERTARGET_COUNT && gfxRenderTargets[id].surface.color)
    {
        IDirect3DSurface9 *imageSurface = nullptr;
        if (SUCCEEDED(image->texture.map->GetSurfaceLevel(0, &imageSurface)))
        {
            RB_LogPrint("gfxCmdBufContext.state->prim.device->StretchRect( gfxRenderTargets[gfxCmdBufContext.state->"
                        "renderTargetId].surface.color, 0, imageSurface, 0, D3DTEXF_LINEAR )\n");
            r_dx.device->StretchRect(gfxRenderTargets[id].surface.color, nullptr, imageSurface, nullptr,
                                     D3DTEXF_LINEAR);
            RB_LogPrint("imageSurface->Release()\n");
            imageSurface->Release();
        }
    }
    GaussianBlur(blurRadius, R_RENDERTARGET_RESOLVED_SCENE);
    SelectTarget(R_RENDERTARGET_SCENE);
    SetFeedback(TargetImage(R_RENDERTARGET_POST_EFFECT_0));
    const char *material = view->effects.film.enable ? "feedbackfilmblend" : "feedbackblend";
    // The blend's pixels take the vertex colour's alpha: at full alpha the
    // blur replaces the scene, and the device need not read the scene for it.
    RB_SetOpaqueSource(color == 0xFFFFFFFFu ? R_CodeMaterial(material) : nullptr);
    if (view->effects.fullDisplay)
        DrawFull(material, 0.0f, 0.0f, 1.0f, 1.0f, color);
    else
        DrawViewport(view, material, color);
    RB_SetOpaqueSource(nullptr);
}

// ---------------------------------------------------------------------------
// The view's post-draw step

void RB_DrawPostEffects(GfxViewInfo *view)
{
    if (!view->effects.filledByScene)
    {
        // Until the scene code fills them, the effect members come from the dvars.
        R_SetViewEffectsFromDvars(view);
        for (int c = CONST_SRC_CODE_GLOW_SETUP; c <= CONST_SRC_CODE_COLOR_TINT_DELTA; ++c)
            R_SetCodeConstantFromVec4(&gfxCmdBufSourceState, c, view->input.consts[c]);
    }
    RB_ApplyPostEffects(view);
}
