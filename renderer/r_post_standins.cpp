// The scene code's services to the post effects until the scene code keeps
// them: the view's effect members from the effect dvars, a box blur over the
// ping-pong targets, and no glow.
#include "renderer/r_post_services.h"

#include <math.h>
#include <string.h>

#include "renderer/backend/rb_post_local.h"
#include "renderer/device/r_dvars.h"
#include "renderer/r_image.h"

// Turns effect dvars into a view's post effect settings and shader constants, and blurs a render
// target with two stretch copies. R_SetViewEffectsFromDvars clears the effects first, then fills
// them section by section through small readers that replace a null dvar with a fallback. The glow
// build has an empty body, so r_glowBuild keeps its zero start value, with a ready count of 0,
// unless other code writes it.
GfxGlowBuildState r_glowBuild;

namespace
{
bool On(const Dvar *dvar)
{
    return dvar && dvar->current.enabled;
}

// The fallback is picked to suit the use: 1 for factors, so a null dvar leaves a product
// unchanged, and 0 for amounts that are added.
float F(const Dvar *dvar, float fallback = 0.0f)
{
    return dvar ? dvar->current.value : fallback;
}

void V3(const Dvar *dvar, float out[3], float fallback)
{
    for (int i = 0; i < 3; ++i)
        out[i] = dvar ? dvar->current.vector[i] : fallback;
}

const float *V4(const Dvar *dvar)
{
    // Static, so the pointer handed out for a null dvar stays valid after the return.
    static const float zero[4] = {};
    return dvar ? dvar->current.vector : zero;
}

// Works on any type with these five members, so the film, overlay and revive settings share it.
// With all dvars null it writes a neutral film: tints and contrast 1, brightness and desaturation
// 0. It doesn't touch enable or invert.
template <typename FilmLike>
void FilmFromDvars(FilmLike *film, const Dvar *dark, const Dvar *light, const Dvar *brightness, const Dvar *contrast,
                   const Dvar *desaturation)
{
    V3(dark, film->darkTint, 1.0f);
    V3(light, film->lightTint, 1.0f);
    film->brightness = F(brightness);
    film->contrast = F(contrast, 1.0f);
    film->desaturation = F(desaturation);
}

void OverlayFromDvars(GfxOverlayEffect *overlay, float time)
{
    FilmFromDvars(&overlay->film, r_flameFX_darkTint, r_flameFX_lightTint, r_flameFX_brightness, r_flameFX_contrast,
                  r_flameFX_desaturation);
    const float *scale = V4(r_flameFX_distortionScaleFactor);
    const float magnitude = F(r_flameFX_magnitude);
    // The magnitude scales only this first factor; the other two are copied as they are.
    overlay->distortion0 = scale[0] * magnitude;
    overlay->distortion1 = scale[1];
    overlay->distortion2 = scale[3];
    // Whole frames since time 0: at time 2.5 and 15 frames per unit of time, 37.5 becomes 37.
    overlay->frame = floorf(time * F(r_flameFX_FPS, 15.0f));
    overlay->fadeDuration = (int)(F(r_flameFX_fadeDuration) * 1000.0f);
}

IDirect3DSurface9 *TargetSurface(GfxRenderTargetId id)
{
    // The range test comes before the array access, so a bad id gives null and the caller needs
    // just one check.
    return id >= 0 && id < R_RENDERTARGET_COUNT ? gfxRenderTargets[id].surface.color : nullptr;
}
} // namespace

// Stand-in: the scene code's view effect set-up, from the effect dvars until the client game fills the view.
void R_SetViewEffectsFromDvars(GfxViewInfo *view)
{
    GfxViewEffects &fx = view->effects;
    // Must come before any other write to fx. Sections whose tweak dvar is off below are not
    // written again and rely on these zeros, which also leave their enable flags false.
    memset(&fx, 0, sizeof(fx));
    fx.fullDisplay = view->sceneViewport.width == vidConfig.displayWidth &&
                     view->sceneViewport.height == vidConfig.displayHeight;
    fx.zNear = view->viewParms.zNear;
    fx.time = view->sceneDef.floatTime;

    GfxFilmSet &film = fx.film;
    FilmFromDvars(&film, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (On(r_filmUseTweaks))
    {
        FilmFromDvars(&film, r_filmTweakDarkTint, r_filmTweakLightTint, r_filmTweakBrightness, r_filmTweakContrast,
                      r_filmTweakDesaturation);
        film.invert = On(r_filmTweakInvert);
        film.enable = On(r_filmTweakEnable);
    }
    // The general dvars go on top of the tweaks, and before R_FilmConstants reads the film: a
    // tweak contrast of 1.2 with r_contrast 1.5 gives 1.8.
    film.desaturation *= F(r_desaturation, 1.0f);
    film.contrast *= F(r_contrast, 1.0f);
    film.brightness += F(r_brightness);
    float *bias = view->input.consts[CONST_SRC_CODE_COLOR_BIAS];
    float *base = view->input.consts[CONST_SRC_CODE_COLOR_TINT_BASE];
    float *delta = view->input.consts[CONST_SRC_CODE_COLOR_TINT_DELTA];
    if (film.enable)
        R_FilmConstants(&film, true, bias, base, delta);
    else
    {
        // Equals 1/4096. With the film off, the three constants still get fixed values, so none
        // keeps what it held before.
        const float floor = 0.000244140625f;
        const float off[3][4] = {{0.0f, 0.0f, 0.0f, 4095.0f}, {floor, floor, floor, 0.0f}, {}};
        memcpy(bias, off[0], sizeof(off[0]));
        memcpy(base, off[1], sizeof(off[1]));
        memcpy(delta, off[2], sizeof(off[2]));
    }

    GfxGlowSettings &glow = fx.glow;
    if (On(r_glowUseTweaks))
    {
        glow.enable = On(r_glowTweakEnable);
        glow.radius = F(r_glowTweakRadius0);
        glow.bloomIntensity = F(r_glowTweakBloomIntensity0);
        glow.bloomCutoff = F(r_glowTweakBloomCutoff);
        glow.bloomDesaturation = F(r_glowTweakBloomDesaturation);
        glow.rayExpansion = F(r_glowTweakRayExpansion);
        glow.rayIntensity = F(r_glowTweakRayIntensity);
        glow.rayScale = 1.0f;
    }
    // Zero unless the tweaks above set it; the glow constants are then left untouched.
    if (glow.bloomIntensity != 0.0f)
    {
        const float cutoff = glow.bloomCutoff;
        float *setup = view->input.consts[CONST_SRC_CODE_GLOW_SETUP];
        float *apply = view->input.consts[CONST_SRC_CODE_GLOW_APPLY];
        setup[0] = cutoff;
        // The reciprocal of the range above the cutoff: 0.75 gives 4. A cutoff of 1 or more gives
        // 0, which avoids a division by zero or a negative scale.
        setup[1] = cutoff < 1.0f ? 1.0f / (1.0f - cutoff) : 0.0f;
        setup[2] = 0.0f;
        setup[3] = glow.bloomDesaturation;
        apply[0] = apply[1] = apply[2] = 0.0f;
        apply[3] = glow.bloomIntensity;
    }

    // Without the client's depth of field only the tweak dvars ask for it.
    if (On(r_dof_tweak))
    {
        GfxDepthOfField &dof = fx.dof;
        dof.viewModelStart = F(r_dof_viewModelStart);
        dof.viewModelEnd = F(r_dof_viewModelEnd);
        dof.nearStart = F(r_dof_nearStart);
        dof.nearEnd = F(r_dof_nearEnd);
        dof.farStart = F(r_dof_farStart);
        dof.farEnd = F(r_dof_farEnd);
        dof.nearBlur = F(r_dof_nearBlur);
        dof.farBlur = F(r_dof_farBlur);
    }

    if (On(r_poisonFX_debug_enable))
    {
        fx.poisonAmount = F(r_poisonFX_debug_amount);
        // Maps the sine from -1..1 to 0..1, so the radius swings between blurMin and blurMax. With
        // limits 1 and 3, a pulse of 0.5 gives 2, which a poison amount of 0.5 halves to 1.
        const float pulse = 0.5f + 0.5f * sinf(6.2831855f * F(r_poisonFX_pulse, 1.0f) * fx.time);
        const float lo = F(r_poisonFX_blurMin);
        fx.blurRadius = (lo + (F(r_poisonFX_blurMax) - lo) * pulse) * fx.poisonAmount;
    }

    // All three overlays read the same flame dvars and the same time, so they come out identical.
    OverlayFromDvars(&fx.flame, fx.time);
    OverlayFromDvars(&fx.electricShock, fx.time);
    OverlayFromDvars(&fx.transporter, fx.time);

    GfxReviveEffect &revive = fx.revive;
    FilmFromDvars(&revive.edge, r_reviveFX_darkTintEdge, r_reviveFX_lightTintEdge, r_reviveFX_brightnessEdge,
                  r_reviveFX_contrastEdge, r_reviveFX_desaturationEdge);
    FilmFromDvars(&revive.center, r_reviveFX_darkTintCenter, r_reviveFX_lightTintCenter, r_reviveFX_brightnessCenter,
                  r_reviveFX_contrastCenter, r_reviveFX_desaturationCenter);
    revive.blurRadius = F(r_reviveFX_blurRadiusEdge);

    GfxWaterSheeting &water = fx.water;
    const float *sheet = V4(r_waterSheetingFX_distortionScaleFactor);
    const float magnitude = F(r_waterSheetingFX_magnitude);
    // Here the magnitude scales both the x and y factors, unlike in the overlays.
    water.distortionX = sheet[0] * magnitude;
    water.distortionScale = F(r_waterSheetingFX_radius);
    water.distortionY = sheet[1] * magnitude;
    water.distortionW = sheet[3];
    water.fadeDuration = (int)(F(r_waterSheetingFX_fadeDuration) * 1000.0f);
}

// Stand-in: the scene code's Gaussian blur, a box blur (a linear shrink into ping-pong 0 and a stretch back).
void R_GaussianBlurTarget(float radius, GfxRenderTargetId sourceId)
{
    IDirect3DSurface9 *source = TargetSurface(sourceId);
    IDirect3DSurface9 *small = TargetSurface(R_RENDERTARGET_PINGPONG_0);
    IDirect3DSurface9 *destination = TargetSurface(R_RENDERTARGET_POST_EFFECT_0);
    // Written as a negated comparison so that a NaN radius returns too, along with zero and
    // negative ones. The destination is then left as it was.
    if (!r_dx.device || !source || !small || !destination || !(radius > 0.0f))
        return;
    // The box is 2r pixels of the source wide, r given at 480 lines.
    const float height = (float)vidConfig.sceneHeight > 0.0f ? (float)vidConfig.sceneHeight : 480.0f;
    // Radius 4 at scene height 960 gives a box of 16 pixels. The floor of 1 keeps a tiny radius
    // from enlarging the image in the division below.
    const float box = fmaxf(2.0f * radius * height / 480.0f, 1.0f);
    const GfxRenderTarget &from = gfxRenderTargets[sourceId];
    const GfxRenderTarget &pingpong = gfxRenderTargets[R_RENDERTARGET_PINGPONG_0];
    // A 1280x960 source with a box of 16 shrinks to 80x60. At least one pixel stays each way, so
    // the rectangle is never empty.
    RECT shrunk = {0, 0, (LONG)fmaxf(from.width / box, 1.0f), (LONG)fmaxf(from.height / box, 1.0f)};
    // StretchRect fails on a rectangle that reaches outside its surface, so a small blur on a
    // large source is held to the ping-pong size.
    if (shrunk.right > pingpong.width)
        shrunk.right = pingpong.width;
    if (shrunk.bottom > pingpong.height)
        shrunk.bottom = pingpong.height;
    r_dx.device->StretchRect(source, nullptr, small, &shrunk, D3DTEXF_LINEAR);
    // Reads back just the corner the first copy wrote; the rest of ping-pong 0 may hold older
    // pixels.
    r_dx.device->StretchRect(small, &shrunk, destination, nullptr, D3DTEXF_LINEAR);
}

// Stand-in: the scene code's glow build, until it lands (no glow: nothing ready).
void R_GlowBuild(float, float, const GfxGlowSettings *) {}
