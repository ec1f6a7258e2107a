// The renderer's dvar handles beyond the few that r_local.h names, and the
// registration's internals that tests reach.
#pragma once

#include "renderer/r_local.h"

// Declares shared pointers to the renderer's dvars, so that code including this header can read a
// setting directly through its handle instead of looking it up by name. Beside them stand three
// functions that deal with registration. Two of these take the processor count as an argument, so
// a caller can ask for the outcome on a machine of any size, not just the one it runs on. The
// third hands back the registered set through its pointer argument, as a read-only array of
// pointers to read-only dvars.
extern const Dvar *r_ignore, *vid_xpos, *vid_ypos, *r_ignorehwgamma, *r_texFilterAnisoMax, *r_texFilterDisable,
    *r_texFilterAnisoMin, *r_texFilterMipMode, *r_texFilterMipBias, *r_fullbright, *r_debugShader, *r_lightConflicts,
    *r_skinCache, *r_fastSkin, *r_smc_enable, *r_pretess, *r_lodScaleRigid, *r_lodBiasRigid, *r_lodScaleSkinned,
    *r_lodBiasSkinned, *r_fovScaleThresholdSkinned, *r_fovScaleThresholdRigid, *r_sizeCull, *r_prepassSizeCull,
    *r_cycleSizeCull, *r_cosmeticCullMin, *r_cosmeticCullMax, *r_worldLod, *r_znear, *r_znear_depthhack, *r_zfar,
    *r_fog, *r_polygonOffsetScale, *r_polygonOffsetBias, *r_picmip_manual, *r_picmip, *r_picmip_bump, *r_picmip_spec,
    *r_picmip_water, *r_detail, *r_normal, *r_specular, *r_envMapSpecular, *r_lightMap, *r_colorMap, *r_normalMap,
    *r_specularMap, *r_specularColorScale, *r_diffuseColorScale, *r_useLayeredMaterials, *r_resampleScene,
    *r_showPenetration, *r_showPixelCost, *r_debugLineWidth, *r_vc_makelog, *r_vc_showlog, *r_showLightGrid,
    *r_showMissingLightGrid, *r_cacheSModelLighting, *r_cacheModelLighting, *r_lightTweakAmbient,
    *r_lightTweakDiffuseFraction, *r_lightTweakSunLight, *r_lightTweakAmbientColor, *r_lightTweakSunColor,
    *r_lightTweakSunDiffuseColor, *r_lightTweakSunDirection, *r_envMapOverride, *r_envMapMinIntensity,
    *r_envMapMaxIntensity, *r_envMapExponent, *r_envMapSunIntensity, *r_showSunDirectionDebug, *r_norefresh,
    *r_scaleViewport, *r_smp_backend, *r_smp_worker, *r_aaAlpha, *r_clear, *r_clearColor, *r_clearColor2,
    *r_dlightLimit, *r_dlightMaxFullScreenRadius, *r_dlightMaxNonFullScreenRadius, *r_dobjLimit, *r_modelLimit,
    *r_brushLimit, *r_spotLightFovInnerFraction, *r_spotLightStartRadius, *r_spotLightEndRadius, *r_spotLightShadows,
    *r_spotLightSModelShadows, *r_spotLightEntityShadows, *r_spotLightBrightness, *r_drawWater, *r_lockPvs, *r_skipPvs,
    *r_portalBevels, *r_portalBevelsOnly, *r_singleCell, *r_portalWalkLimit, *r_portalMinClipArea,
    *r_portalMinRecurseDepth, *r_showPortals, *r_showFbColorDebug, *r_showFloatZDebug, *r_zFeather, *r_depthPrepass,
    *r_highLodDist, *r_mediumLodDist, *r_lowLodDist, *r_lowestLodDist, *r_forceLod, *r_modelVertColor, *sc_enable,
    *sc_blur, *sc_count, *sc_debugCasterCount, *sc_debugReceiverCount, *sc_showOverlay, *sc_showDebug, *sc_wantCount,
    *sc_wantCountMargin, *sc_fadeRange, *sc_shadowInRate, *sc_shadowOutRate, *sc_length, *sc_offscreenCasterLodBias,
    *sc_offscreenCasterLodScale, *sm_enable, *sm_sunEnable, *sm_spotEnable, *sm_maxLights, *sm_spotShadowFadeTime,
    *sm_lightScore_eyeProjectDist, *sm_lightScore_spotProjectFrac, *sm_sunAlwaysCastsShadow, *sm_polygonOffsetScale,
    *sm_polygonOffsetBias, *sm_sunSampleSizeNear, *sm_sunShadowCenter, *sm_sunShadowScale, *sm_strictCull,
    *sm_fastSunShadow, *sm_qualitySpotShadow, *sm_fullResSpotShadowEnable, *r_blur_allowed, *r_blur, *r_distortion,
    *r_glow_allowed, *r_flame_allowed, *r_glow, *r_glowUseTweaks, *r_glowTweakEnable, *r_glowTweakRadius0,
    *r_glowTweakBloomIntensity0, *r_glowTweakBloomCutoff, *r_glowTweakBloomDesaturation, *r_glowTweakRayExpansion,
    *r_glowTweakRayIntensity, *r_filmUseTweaks, *r_filmTweakEnable, *r_filmTweakContrast, *r_contrast, *r_brightness,
    *r_desaturation, *r_filmTweakBrightness, *r_filmTweakDesaturation, *r_filmTweakInvert, *r_filmTweakDarkTint,
    *r_filmTweakLightTint, *r_dof_enable, *r_dof_tweak, *r_dof_nearBlur, *r_dof_farBlur, *r_dof_viewModelStart,
    *r_dof_viewModelEnd, *r_dof_nearStart, *r_dof_nearEnd, *r_dof_farStart, *r_dof_farEnd, *r_dof_bias,
    *r_motionblur_enable, *r_motionblur_frameBased_enable, *r_motionblur_numberOfSamples, *r_motionblur_blurOrigin,
    *r_motionblur_directionFactor, *r_motionblur_positionFactor, *r_motionblur_maxblur, *r_flameFX_enable,
    *r_flameFX_distortionScaleFactor, *r_flameFX_magnitude, *r_flameFX_FPS, *r_flameFX_contrast, *r_flameFX_brightness,
    *r_flameFX_desaturation, *r_flameFX_darkTint, *r_flameFX_lightTint, *r_flameFX_fadeDuration,
    *r_waterSheetingFX_allowed, *r_waterSheetingFX_enable, *r_waterSheetingFX_distortionScaleFactor,
    *r_waterSheetingFX_magnitude, *r_waterSheetingFX_radius, *r_waterSheetingFX_contrast, *r_waterSheetingFX_brightness,
    *r_waterSheetingFX_desaturation, *r_waterSheetingFX_darkTint, *r_waterSheetingFX_lightTint,
    *r_waterSheetingFX_fadeDuration, *r_reviveFX_debug, *r_reviveFX_contrastEdge, *r_reviveFX_brightnessEdge,
    *r_reviveFX_desaturationEdge, *r_reviveFX_darkTintEdge, *r_reviveFX_lightTintEdge, *r_reviveFX_blurRadiusEdge,
    *r_reviveFX_motionblurWeight, *r_reviveFX_contrastCenter, *r_reviveFX_brightnessCenter,
    *r_reviveFX_desaturationCenter, *r_reviveFX_darkTintCenter, *r_reviveFX_lightTintCenter, *r_reviveFX_fadeDuration,
    *r_poisonFX_debug_enable, *r_poisonFX_debug_amount, *r_poisonFX_pulse, *r_poisonFX_warpX, *r_poisonFX_warpY,
    *r_poisonFX_dvisionA, *r_poisonFX_dvisionX, *r_poisonFX_dvisionY, *r_poisonFX_blurMin, *r_poisonFX_blurMax,
    *r_outdoor, *r_outdoorAwayBias, *r_outdoorDownBias, *r_outdoorFeather, *r_sun_from_dvars, *r_sse_skinning,
    *r_open_automate, *r_gfxopt_dynamic_foliage, *r_gfxopt_water_simulation, *r_warm_dpvs, *r_warm_bsp, *r_warm_static,
    *r_warm_dobj, *r_warningRepeatDelay, *r_grassBurn, *r_grassEnable, *r_skyTransition, *r_burnedDestructibleColor,
    *r_swrk_override_enable, *r_swrk_override_characterCharredAmount, *r_swrk_override_wetness,
    *r_debugShowPrimaryLights, *r_debugShowDynamicLights, *r_debugShowCoronas, *r_use_separate_char_tech;

// Worker threads the machine can keep busy: 2 with up to four processors,
// two fewer than the processors up to ten, else 8.
int R_UsableWorkerThreadCount(int processorCount);
// R_RegisterDvars for a machine with this many processors.
void R_RegisterDvarsFor(int processorCount);
// Every dvar of the last registration, in the order it was registered.
int R_GetRegisteredDvars(const Dvar *const **dvars);
