// The back end's post effects: what their passes share and what tests reach.
#pragma once

#include "renderer/backend/rb_draw3d_local.h"
#include "renderer/r_post_services.h"

// Code constants and textures the effects write.
enum
{
    CONST_SRC_CODE_DOF_EQUATION_VIEWMODEL_AND_FAR_BLUR = 12,
    CONST_SRC_CODE_DOF_EQUATION_SCENE = 13,
    CONST_SRC_CODE_DOF_LERP_SCALE = 14,
    CONST_SRC_CODE_DOF_LERP_BIAS = 15,
    CONST_SRC_CODE_DOF_ROW_DELTA = 16,
    CONST_SRC_CODE_GLOW_SETUP = 44,
    CONST_SRC_CODE_GLOW_APPLY = 45,
    CONST_SRC_CODE_COLOR_BIAS = 46,
    CONST_SRC_CODE_COLOR_TINT_BASE = 47,
    CONST_SRC_CODE_COLOR_TINT_DELTA = 48,
    CONST_SRC_CODE_MOTIONBLUR_DIRECTION_AND_MAGNITUDE = 68,
    CONST_SRC_CODE_FLAME_DISTORTION = 69,
    CONST_SRC_CODE_OVERLAY_TEXCOORD = 71,
    CONST_SRC_CODE_COLOR_BIAS1 = 72,
    CONST_SRC_CODE_COLOR_TINT_BASE1 = 73,
    CONST_SRC_CODE_COLOR_TINT_DELTA1 = 74,
    CONST_SRC_CODE_FADE_EFFECT = 75,
    CONST_SRC_CODE_POSTFX_CONTROL0 = 101,
    CONST_SRC_CODE_POSTFX_CONTROL1 = 102,

    TEXTURE_SRC_CODE_FEEDBACK = 9,
    TEXTURE_SRC_CODE_RESOLVED_SCENE = 11,
    TEXTURE_SRC_CODE_POST_EFFECT_GODRAYS = 13,
    TEXTURE_SRC_CODE_POST_EFFECT_0 = 14,
    TEXTURE_SRC_CODE_POST_EFFECT_1 = 15,
};

// Predicates: cheap and without side effects.
bool R_ViewHasPostEffects(const GfxViewInfo *view);
bool R_GlowEnabled(const GfxViewInfo *view);
bool R_DepthOfFieldEnabled(const GfxViewInfo *view);
bool R_FilmEffectActive(const GfxViewInfo *view);
bool R_DepthOfFieldOrFilmActive(const GfxViewInfo *view);
bool R_ReviveEffectActive(const GfxViewInfo *view);
bool R_WaterSheetingActive(const GfxViewInfo *view);
bool R_MotionBlurEnabled(const GfxViewInfo *view);
bool R_FlameEffectActive(const GfxViewInfo *view);
bool R_ElectricShockEffectActive(const GfxViewInfo *view);
bool R_TransporterEffectActive(const GfxViewInfo *view);

// The view's effects, on the global source state, after its 3-D passes.
void RB_ApplyPostEffects(GfxViewInfo *view);

// Passes.
void RB_ApplyFlameEffect(const GfxViewInfo *view);
void RB_ApplyElectricShockEffect(const GfxViewInfo *view);
void RB_ApplyTransporterEffect(const GfxViewInfo *view);
void RB_ApplyRevive(const GfxViewInfo *view);
void RB_ApplyWaterSheeting(const GfxViewInfo *view);
void RB_ApplyDepthOfField(const GfxViewInfo *view);
void RB_DepthOfFieldDownsample(float nearBlur);
void RB_ApplyMotionBlur(const GfxViewInfo *view);
void RB_ApplyPoison(const GfxViewInfo *view);
void RB_ApplyFilm(const GfxViewInfo *view);
void RB_ApplyGlow(const GfxViewInfo *view);
void RB_ApplyGlowBloom(const GfxViewInfo *view, const GfxImage *bloomImage);
void RB_ApplyBlur(const GfxViewInfo *view, float radius);

// Constant setters.
void RB_SetFilmConstants(const GfxFilmSet *film);
int RB_SetMotionBlurConstants(const GfxViewInfo *view);
int RB_SetVelocityBlurConstants(const GfxViewInfo *view);

// The film formula: colour bias, tint base and tint delta of a film set.
void R_FilmConstants(const GfxFilmSet *film, bool allowInvert, float bias[4], float tintBase[4], float tintDelta[4]);

// Writes a code constant of the global source state when a component differs;
// a component that is not finite goes in as 0.
void RB_SetPostConstant(int index, float x, float y, float z, float w);

// Tests: each draw, copy, blur and glow build of the effects as one line
// instead of the device work ("draw <material> <target> <full|viewport>
// <colour>", "copy <target>", "blurcopy <target>", "gaussian <radius>
// <target>", "glowbuild <radius> <ray expansion>"); null: the device.
typedef void (*RBPostTraceHook)(const char *line);
void RB_SetPostTraceHookForTest(RBPostTraceHook hook);
