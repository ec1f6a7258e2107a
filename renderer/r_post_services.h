// What the scene code offers the back end's post effects: the screen blur
// and the glow build, with the glow build's result.
#pragma once

#include "renderer/r_local.h"
#include "renderer/r_view_effects.h"

struct GfxImage;

// What the last glow build left: a ready count of 1 with the bloom and
// god-ray images; the glow pass consumes and clears it.
struct GfxGlowBuildState
{
    int readyCount;
    const GfxImage *bloomImage;
    const GfxImage *godRayImage;
};
extern GfxGlowBuildState r_glowBuild;

// Blurs the source target's image into "$post_effect_0" through the ping-pong
// targets; the radius is in pixels at 480 lines.
void R_GaussianBlurTarget(float radius, GfxRenderTargetId source);
// Builds the bloom and god-ray images; nothing with radius and ray expansion 0.
void R_GlowBuild(float radius, float rayExpansion, const GfxGlowSettings *glow);

struct GfxViewInfo;
// The view's effect members and its film and glow input constants from the
// effect dvars (the scene code fills them from the client's effect state).
void R_SetViewEffectsFromDvars(GfxViewInfo *view);
