// Stand-in until effects exist: names tests make known are found first; effects on dynamic entities are recorded.
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "core/core.h"
#include "effects/effects.h"

struct FxEffect
{
    FxDynEntEffectInfo info;
};

namespace
{
std::vector<std::pair<std::string, EffectDef *>> fx_dynEntEffects;
std::deque<FxEffect> fx_dynEntPlayed;   // handle h is entry h - 1; entries stay where they are
bool fx_dynEntFail;
int fx_dynEntDestroyed;
}   // namespace

EffectDef *FX_FindDynEntEffect(const char *name)
{
    // The match ignores case and runs in the order of adding, so of two entries with one name the
    // first added wins.
    for (const auto &known : fx_dynEntEffects)
        if (!I_stricmp(known.first.c_str(), name))
            return known.second;
    return FX_FindOrLoadEffectDef(name);
}

void FX_AddDynEntEffect(const char *name, EffectDef *effect)
{
    fx_dynEntEffects.emplace_back(name, effect);
}

void FX_ClearDynEntEffects()
{
    fx_dynEntEffects.clear();
}

EffectHandle FX_PlayEffectOnDynEnt(uint16_t dynEntId, const EffectDef *effect, int time)
{
    if (!effect || fx_dynEntFail)
        return 0;
    // Appending to a deque leaves the existing elements in place, so FxEffect pointers handed out
    // earlier stay valid.
    fx_dynEntPlayed.push_back(FxEffect{{dynEntId, effect, time, 0, true}});
    // The size after the push is the handle: the first effect gets 1, the second 2, and 0 stays
    // free to mean failure.
    return (EffectHandle)fx_dynEntPlayed.size();
}

FxEffect *FX_EffectFromHandle(EffectHandle handle)
{
    if (handle == 0 || handle > fx_dynEntPlayed.size() || !fx_dynEntPlayed[handle - 1].info.live)
        return nullptr;
    return &fx_dynEntPlayed[handle - 1];
}

int FX_EffectElapsedMsec(const FxEffect *effect)
{
    return effect ? effect->info.elapsedMsec : 0;
}

void FX_DestroyEffect(FxEffect *effect)
{
    // A second call on an ended effect changes nothing, so each effect is counted once.
    if (!effect || !effect->info.live)
        return;
    effect->info.live = false;
    ++fx_dynEntDestroyed;
}

FxDynEntEffectInfo *FX_GetDynEntEffectInfo(EffectHandle handle)
{
    if (handle == 0 || handle > fx_dynEntPlayed.size())
        return nullptr;
    return &fx_dynEntPlayed[handle - 1].info;
}

void FX_AdvanceDynEntEffects(int msec)
{
    for (FxEffect &played : fx_dynEntPlayed)
        if (played.info.live)
            played.info.elapsedMsec += msec;
}

void FX_EndDynEntEffect(EffectHandle handle)
{
    // Clears live without raising the destroyed count, which keeps effects that ran out apart from
    // those given to FX_DestroyEffect.
    if (FxDynEntEffectInfo *info = FX_GetDynEntEffectInfo(handle))
        info->live = false;
}

void FX_SetDynEntEffectsFail(bool fail)
{
    fx_dynEntFail = fail;
}

int FX_LiveDynEntEffectCount()
{
    int live = 0;
    for (const FxEffect &played : fx_dynEntPlayed)
        live += played.info.live ? 1 : 0;
    return live;
}

int FX_DestroyedDynEntEffectCount()
{
    return fx_dynEntDestroyed;
}

void FX_ForgetEndedDynEntEffects()
{
    // A handle is a position, so no single record can go: one live effect keeps them all.
    for (const FxEffect &played : fx_dynEntPlayed)
        if (played.info.live)
            return;
    fx_dynEntPlayed.clear();
}

// The known names stay; FX_ClearDynEntEffects drops those. Handles and pointers from before the
// call must not be used afterwards, as the next effect gets handle 1 again.
void FX_ResetDynEntEffects()
{
    fx_dynEntPlayed.clear();
    fx_dynEntFail = false;
    fx_dynEntDestroyed = 0;
}
