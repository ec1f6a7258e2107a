// The effects the dynamic entities name: found by name when a level's
// dynamic entities are built. Included through effects/effects.h.
#pragma once

struct EffectDef;

// The effect of the name for a dynamic entity; null when there is none.
EffectDef *FX_FindDynEntEffect(const char *name);
// Makes an effect of the name known to the lookup above (tests drive it).
void FX_AddDynEntEffect(const char *name, EffectDef *effect);
void FX_ClearDynEntEffects();
