// Stand-in until the client game exists: water effect handles by asset name, effects played recorded.
#include "clientgame/clientgame.h"

#include <string.h>

namespace
{
// A handle is the address of its asset name's slot.
const char *const kEffectNames[] = {
    "impacts/fx_water_hit_md",
    "impacts/fx_water_object_ripple",
    "bio/player/fx_water_hit_player_bubbles",
};
constexpr int kEffectCount = (int)(sizeof(kEffectNames) / sizeof(kEffectNames[0]));

// The handle only serves as an identity: it points at a name slot, not at a real EffectDef, and
// must not be read through. The index has to be within the table.
const EffectDef *HandleOf(int index)
{
    return reinterpret_cast<const EffectDef *>(&kEffectNames[index]);
}

CgStandInEffects s_played;
}   // namespace

// Names are compared by content and case; a null name finds nothing.
const EffectDef *CG_FindStandInEffect(const char *assetName)
{
    for (int i = 0; i < kEffectCount; ++i)
    {
        if (assetName && !strcmp(kEffectNames[i], assetName))
            return HandleOf(i);
    }
    return nullptr;
}

const char *CG_GetStandInEffectName(const EffectDef *effect)
{
    // Compares addresses without reading through the handle, so null or a foreign pointer simply
    // gives null.
    for (int i = 0; i < kEffectCount; ++i)
    {
        if (effect == HandleOf(i))
            return kEffectNames[i];
    }
    return nullptr;
}

const CgWaterEffects *CG_GetWaterEffects()
{
    // Looked up once, on the first call; later calls return the same struct.
    static const CgWaterEffects effects = {
        CG_FindStandInEffect("impacts/fx_water_hit_md"),
        CG_FindStandInEffect("impacts/fx_water_object_ripple"),
        CG_FindStandInEffect("bio/player/fx_water_hit_player_bubbles"),
    };
    return &effects;
}

// The count may pass the array: after 40 plays it is 40 with 32 kept.
void CG_PlayEffectAtPoint(const EffectDef *effect, const Vec3 &point)
{
    if (s_played.playCount < CG_PLAYED_EFFECT_RECORDS)
        s_played.played[s_played.playCount] = CgPlayedEffect{effect, point};
    ++s_played.playCount;
}

// Clears only the plays; effect handles stay valid.
void CG_ResetStandInEffects()
{
    s_played = CgStandInEffects{};
}

const CgStandInEffects *CG_GetStandInEffects()
{
    return &s_played;
}
