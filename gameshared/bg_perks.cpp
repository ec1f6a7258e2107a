// Perk names: the index of a name is its bit in the player state's perks.
#include "gameshared/bg_misc.h"

#include "core/core.h"

namespace
{
// Position is the perk's bit number, so reordering changes what stored perk bits mean:
// "specialty_longersprint" is entry 10, matching PERK_LONGERSPRINT.
const char *const s_perkNames[PERK_COUNT] = {
    "specialty_gpsjammer",
    "specialty_reconnaissance",
    "specialty_bulletaccuracy",
    "specialty_fastreload",
    "specialty_rof",
    "specialty_holdbreath",
    "specialty_bulletpenetration",
    "specialty_grenadepulldeath",
    "specialty_pistoldeath",
    "specialty_quieter",
    "specialty_longersprint",
    "specialty_detectexplosive",
    "specialty_explosivedamage",
    "specialty_exposeenemy",
    "specialty_bulletdamage",
    "specialty_extraammo",
    "specialty_twoprimaries",
    "specialty_armorvest",
    "specialty_fraggrenade",
    "specialty_specialgrenade",
    "specialty_flakjacket",
    "specialty_pin_back",
    "specialty_greased_barrings",
    "specialty_water_cooled",
    "specialty_shades",
    "specialty_gas_mask",
    "specialty_fireproof",
    "specialty_ordinance",
    "specialty_boost",
    "specialty_leadfoot",
    "specialty_quickrevive",
    "specialty_altmelee",
};
}   // namespace

int BG_GetPerkIndexForName(const char *name)
{
    if (!name)
        return PERK_COUNT;
    for (int i = 0; i < PERK_COUNT; ++i)
    {
        // Case is ignored, so "Specialty_ROF" also gives 4.
        if (I_stricmp(name, s_perkNames[i]) == 0)
            return i;
    }
    // This 32 must be tested for before it reaches BG_HasPerk, since shifting a 32-bit value by 32
    // is undefined.
    return PERK_COUNT;
}

const char *BG_GetPerkName(int index)
{
    // The bound also turns the not-found result of BG_GetPerkIndexForName into null instead of a
    // read past the table.
    if (index < 0 || index >= PERK_COUNT)
        return nullptr;
    return s_perkNames[index];
}
