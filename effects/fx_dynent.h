// The effects the dynamic entities name and play: found by name when a
// level's dynamic entities are built, and effects that follow an entity's
// pose (the fire trail) with their handles. Included through
// effects/effects.h.
#pragma once

#include <stdint.h>

struct EffectDef;
struct FxEffect;

// Names a playing effect; 0 names none.
typedef uint32_t EffectHandle;

// The effect of the name for a dynamic entity; null when there is none.
EffectDef *FX_FindDynEntEffect(const char *name);
// Makes an effect of the name known to the lookup above (tests drive it).
void FX_AddDynEntEffect(const char *name, EffectDef *effect);
void FX_ClearDynEntEffects();

// Plays an effect that follows the dynamic entity's pose, started at the
// time; 0 when it could not be played.
EffectHandle FX_PlayEffectOnDynEnt(uint16_t dynEntId, const EffectDef *effect, int time);
// The live effect of the handle; null once it has ended or been destroyed.
FxEffect *FX_EffectFromHandle(EffectHandle handle);
// How long the effect has played, in milliseconds.
int FX_EffectElapsedMsec(const FxEffect *effect);
void FX_DestroyEffect(FxEffect *effect);

// Stand-in until the effects system exists: effects on dynamic entities are recorded and tests drive them.
struct FxDynEntEffectInfo
{
    uint16_t dynEntId;
    const EffectDef *effect;
    int startTime;
    int elapsedMsec;
    bool live;
};
// The record of a handle (ended ones too); null for a handle never given.
FxDynEntEffectInfo *FX_GetDynEntEffectInfo(EffectHandle handle);
// Adds the milliseconds to every live effect's elapsed time.
void FX_AdvanceDynEntEffects(int msec);
// Ends the effect as if it had played out.
void FX_EndDynEntEffect(EffectHandle handle);
void FX_SetDynEntEffectsFail(bool fail);
int FX_LiveDynEntEffectCount();
int FX_DestroyedDynEntEffectCount();
void FX_ResetDynEntEffects();
// Drops the records of ended effects once none plays (the handles given so
// far are then given again); a record stays while any effect still plays.
void FX_ForgetEndedDynEntEffects();
