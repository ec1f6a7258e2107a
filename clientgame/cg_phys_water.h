// The client game's water effects as physics plays them: the effect handles
// registered by asset name and playing an effect at a point. Included
// through clientgame/clientgame.h.
#pragma once

#include "core/core.h"

struct EffectDef;

enum
{
    CG_PLAYED_EFFECT_RECORDS = 32,
};

// The media physics plays when objects meet water.
struct CgWaterEffects
{
    const EffectDef *waterHitMedium;   // "impacts/fx_water_hit_md"
    const EffectDef *objectRipple;     // "impacts/fx_water_object_ripple"
    const EffectDef *playerBubbles;    // "bio/player/fx_water_hit_player_bubbles"
};
const CgWaterEffects *CG_GetWaterEffects();

// Plays an effect with its up axis along world z at the current time.
void CG_PlayEffectAtPoint(const EffectDef *effect, const Vec3 &point);

// Stand-in until the client game exists: effect handles by asset name, effects played recorded.
const EffectDef *CG_FindStandInEffect(const char *assetName);   // null for a name never registered
const char *CG_GetStandInEffectName(const EffectDef *effect);   // null for no handle
struct CgPlayedEffect
{
    const EffectDef *effect;
    Vec3 point;
};
struct CgStandInEffects
{
    int playCount;   // may pass CG_PLAYED_EFFECT_RECORDS; the first ones are kept
    CgPlayedEffect played[CG_PLAYED_EFFECT_RECORDS];
};
void CG_ResetStandInEffects();
const CgStandInEffects *CG_GetStandInEffects();
