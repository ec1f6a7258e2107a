// The weapons the level loads: their registration (models and hint strings)
// and the two config strings that tell the clients the weapon names and which
// weapons are registered.
#include <string.h>

#include "core/core.h"
#include "database/database.h"
#include "animation/animation.h"
#include "game/g_configstrings.h"
#include "game/g_init_seams.h"
#include "game/item/g_items.h"
#include "game/g_local.h"
#include "game/weapon/g_weapon_fire.h"
#include "gameshared/gameshared.h"
#include "server/server.h"

namespace
{
// Keeps one registration flag per item index and turns the flags and weapon names into the two
// config strings. G_RegisterWeaponAssets sets a weapon's flag, marks both strings changed and then
// registers its hint strings and models. The two functions that write the strings return at once
// unless their own dirty flag is set, and clear it before rebuilding, so a new registration must
// go through G_MarkRegisteredWeaponsChanged to reach the clients.
bool g_registeredItems[ITEM_INDEX_COUNT];
bool g_weaponNamesDirty;
bool g_registeredWeaponsDirty;

int RegisterHintString(const char *text)
{
    if (!text || !text[0])
        return 0;
    const int index = G_GetHintStringIndex(text);
    if (index < 0)
        Com_Error(ERR_DROP,
                  ERR_LITERAL_MARKER
                  "Too many different hintstring values on weapons. Max allowed is %i different strings",
                  ITEM_HINT_STRING_SLOTS);
    return index;
}

// A world model the zones lack would show the database's default model;
// later look-ups of its name answer with the default weapon's model instead.
void RegisterModel(const XModel *model, bool worldModel)
{
    if (!model || !model->name || !model->name[0])
        return;
    G_ModelIndex(model->name);
    // The name "defaultweapon" is left out of the replacement, since it would otherwise be
    // replaced by itself.
    if (worldModel && useFastFile && useFastFile->current.enabled && strcmp(model->name, "defaultweapon") &&
        DB_IsDefaultAsset(ASSET_TYPE_XMODEL, model->name))
        DB_ReplaceModel(model->name, "defaultweapon");
}
}   // namespace

void G_RegisterWeaponAssets(int weapon)
{
    if (weapon < 0 || weapon >= MAX_WEAPONS)
        return;
    // The flag is set before the definition is looked up, so a weapon number without a definition
    // still counts as registered. The index is the plain weapon number, which is the item index of
    // variant 0.
    g_registeredItems[weapon] = true;
    G_MarkRegisteredWeaponsChanged();
    WeaponDef *def = bg_weaponTable.defs[weapon];
    if (!def)
        return;
    G_CheckFlameWeapon(def);
    if (def->useHintString && def->useHintString[0])
        def->useHintStringIndex = RegisterHintString(def->useHintString);
    if (def->dropHintString && def->dropHintString[0])
        def->dropHintStringIndex = RegisterHintString(def->dropHintString);
    for (int variant = 0; variant < ITEM_WEAPON_MODELS; ++variant)
        RegisterModel(def->worldModel[variant], true);
    RegisterModel(def->projectileModel, false);
}

void G_ResetRegisteredWeapons()
{
    memset(g_registeredItems, 0, sizeof(g_registeredItems));
    g_registeredItems[0] = true;
}

bool G_IsWeaponItemRegistered(int itemIndex)
{
    return itemIndex >= 0 && itemIndex < ITEM_INDEX_COUNT && g_registeredItems[itemIndex];
}

void G_MarkRegisteredWeaponsChanged()
{
    g_weaponNamesDirty = true;
    g_registeredWeaponsDirty = true;
}

void G_SetWeaponNamesConfigString()
{
    if (!g_weaponNamesDirty)
        return;
    g_weaponNamesDirty = false;
    static char names[WEAPON_NAMES_CONFIGSTRING_SIZE];
    int length = 0;
    names[0] = 0;
    const int count = BG_GetNumWeapons();
    for (int weapon = 1; weapon <= count; ++weapon)
    {
        const char *name = BG_GetWeaponDef(weapon)->internalName;
        const int nameLength = name ? (int)strlen(name) : 0;
        // Names after the first need one more byte for the space: "ab" and then "cd" need 2 and 3,
        // giving a length of 5.
        const int needed = (weapon > 1 ? 1 : 0) + nameLength;
        // The list and its terminator must fit: a longer one would reach the
        // clients cut in the middle of a name.
        if (length + needed >= WEAPON_NAMES_CONFIGSTRING_SIZE)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "I_strncat: already overflowed");
        if (weapon > 1)
            names[length++] = ' ';
        // A weapon without a name copies nothing but keeps its separator, so later names hold
        // their place in the list.
        memcpy(names + length, name ? name : "", (size_t)nameLength);
        length += nameLength;
        names[length] = 0;
    }
    SV_SetConfigstring(CS_WEAPON_NAMES, names);
}

void G_SetRegisteredWeaponsConfigString()
{
    if (!g_registeredWeaponsDirty)
        return;
    g_registeredWeaponsDirty = false;
    char digits[MAX_WEAPONS / 4 + 1];
    for (int group = 0; group < MAX_WEAPONS / 4; ++group)
    {
        int bits = 0;
        for (int i = 0; i < 4; ++i)
        {
            const int weapon = group * 4 + i;
            for (int variant = 0; variant < ITEM_WEAPON_MODELS; ++variant)
            {
                // One registered variant is enough to set the weapon's bit, so the inner loop
                // stops at the first.
                if (g_registeredItems[weapon + MAX_WEAPONS * variant])
                {
                    bits |= 1 << i;
                    break;
                }
            }
        }
        // The lowest bit stands for the group's first weapon: with weapons 0 and 2 registered,
        // bits is 1 + 4 = 5 and the digit is '5'. Weapon 5 alone sets bit 1 of the second digit,
        // which becomes '2'.
        digits[group] = "0123456789abcdef"[bits];
    }
    digits[MAX_WEAPONS / 4] = 0;
    SV_SetConfigstring(CS_REGISTERED_WEAPONS, digits);
}
