// Stand-in for effect loading until effects exist: names made known here are found, the rest through
// FX_FindOrLoadEffectDef.
#include <string>
#include <utility>
#include <vector>

#include "core/core.h"
#include "effects/effects.h"

namespace
{
std::vector<std::pair<std::string, EffectDef *>> fx_dynEntEffects;
}   // namespace

EffectDef *FX_FindDynEntEffect(const char *name)
{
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
