// The collectibles: their names in index order (the player state's
// collectible bits follow it) and the settings the menus give them.
#include "core/core.h"
#include "gameshared/animscript/bg_animscript.h"
#include "gameshared/bg_dvars.h"

namespace
{
// The position is the index, not the number in the name: index 9 is collectible_card13 and index
// 11 is collectible_card10. Reordering the entries would change what an index already stored
// means.
const char *const kCollectibleNames[BG_COLLECTIBLE_COUNT] = {
    "collectible_card01", "collectible_card02", "collectible_card03", "collectible_card04", "collectible_card05",
    "collectible_card06", "collectible_card07", "collectible_card08", "collectible_card09", "collectible_card13",
    "collectible_card11", "collectible_card10", "collectible_card12",
};
}   // namespace

const char *BG_GetCollectibleName(int index)
{
    if (index < 0 || index >= BG_COLLECTIBLE_COUNT)
        return nullptr;
    return kCollectibleNames[index];
}

// Searches from the front and ignores case. A null or unknown name gives BG_COLLECTIBLE_COUNT, one
// past the last index, so callers must compare against it before indexing; BG_GetCollectibleName
// answers null for that value.
int BG_GetCollectibleIndex(const char *name)
{
    if (!name)
        return BG_COLLECTIBLE_COUNT;
    for (int i = 0; i < BG_COLLECTIBLE_COUNT; ++i)
    {
        if (!I_stricmp(name, kCollectibleNames[i]))
            return i;
    }
    return BG_COLLECTIBLE_COUNT;
}

// Called from BG_RegisterDvars. The returned handles are dropped here, unlike those of the
// table-driven dvars, which are kept in bgdvar.
void BG_RegisterCollectibleDvars()
{
    Dvar_RegisterInt("ui_hostOptions", 0, 0, 2147483647, 0, "Collectible host options as set from the menus");
    Dvar_RegisterBool("ui_hostOptionsEnabled", false, 0, "Enabling/Disabling toggle for the collectibles in the menu");
    Dvar_RegisterFloat("collectible_stoneScaleSpeed", 2.0f, 0.0f, 10.0f, 0, "Stone scale speed");
    Dvar_RegisterFloat("collectible_stoneScaleUp", 1.0f, 0.0f, 10.0f, 0, "Stone scale up");
    Dvar_RegisterInt("collectible_hardHeaded", 50, 0, 100, 0, "Damage is this % of original");
    Dvar_RegisterInt("collectible_flakJacket", 10, 0, 100, 0, "Explosive damage is this % of original");
    Dvar_RegisterInt("collectible_flakJacketMaxDamage", 25, 0, 100, 0, "Max damage caused by grenade in %");
}
