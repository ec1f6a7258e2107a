// Playing an effect at a point with an orientation, as the physics impact
// effects do. Included through effects/effects.h.
#pragma once

#include "core/core.h"

struct EffectDef;

enum
{
    FX_IMPACT_RECORD_MAX = 64,
};

// Plays the effect at the origin, its forward along axis[0], at the time,
// when effects are enabled.
void FX_PlayEffectAt(const EffectDef *effect, const Vec3 &origin, const Axis3 &axis, int time);

// Stand-in until the effects system exists: the effects asked for are recorded.
struct FxEffectCall
{
    const EffectDef *effect;
    Vec3 origin;
    Axis3 axis;
    int time;
};

struct FxImpactRecord
{
    int count;   // every call; the first FX_IMPACT_RECORD_MAX are kept
    FxEffectCall calls[FX_IMPACT_RECORD_MAX];
};
FxImpactRecord *FX_GetImpactRecord();
void FX_ResetImpactRecord();
