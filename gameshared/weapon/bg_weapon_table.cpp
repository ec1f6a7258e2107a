// The weapon table: weapon names to indexes, registration and the slots
// weapons share.
#include <string.h>

#include "core/core.h"
#include "database/database.h"
#include "gameshared/weapon/bg_weapons_local.h"

// Starts zeroed, with a count of 0 and no entry 0; BG_GetWeaponDef covers the time until
// BG_ClearWeaponDefs fills it.
WeaponTable bg_weaponTable;

namespace
{
// Records built by hand or by older content may leave a name unset.
const char *NameOf(const char *name)
{
    return name ? name : "";
}

// The highest index the table may answer: the count, kept inside the table.
int LastWeaponIndex()
{
    const int count = bg_weaponTable.count;
    // An answer of 0 makes the loops that start at 1 do nothing.
    if (count < 0)
        return 0;
    return count < MAX_WEAPONS - 1 ? count : MAX_WEAPONS - 1;
}

// Appends a slot owner; a full table is a drop error rather than a write past it.
int AppendSlot(WeaponDef **slots, int *slotCount, WeaponDef *def, const char *what)
{
    // The write below relies on Com_Error not returning from a drop error.
    if (*slotCount < 0 || *slotCount >= MAX_WEAPONS)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Too many %s for weapon '%s' (the limit is %d)", what,
                  NameOf(def->internalName), MAX_WEAPONS);
    slots[*slotCount] = def;
    // Answers the slot just filled: with a count of 1 the first owner gets slot 1 and the count
    // becomes 2.
    return (*slotCount)++;
}

// Weapons with the same ammo name, compared with case, share the slot of the first one registered.
// The search includes entry 0, so a name equal to that of the "none" weapon gives slot 0.
void SetupAmmoIndex(WeaponDef *def)
{
    WeaponTable &t = bg_weaponTable;
    const char *ammoName = NameOf(def->ammoName);
    for (int i = 0; i < t.ammoTypeCount && i < MAX_WEAPONS; ++i)
    {
        if (t.ammoTypes[i] && !strcmp(ammoName, NameOf(t.ammoTypes[i]->ammoName)))
        {
            def->ammoIndex = i;
            return;
        }
    }
    def->ammoIndex = AppendSlot(t.ammoTypes, &t.ammoTypeCount, def, "ammo types");
}

// Unlike ammo and clip names, cap names are compared without case. A weapon that names no cap gets
// -1 and takes no slot.
void SetupSharedAmmoCapIndex(int weaponIndex, WeaponDef *def)
{
    WeaponTable &t = bg_weaponTable;
    const char *capName = NameOf(def->sharedAmmoCapName);
    if (!*capName)
    {
        def->sharedAmmoCapIndex = -1;
        return;
    }
    Com_DevPrintf(CON_CHANNEL_PLAYERWEAP, "%s: %s\n", NameOf(def->internalName), capName);
    for (int i = 0; i < t.sharedAmmoCapCount && i < MAX_WEAPONS; ++i)
    {
        const WeaponDef *cap = t.sharedAmmoCaps[i];
        if (!cap || I_stricmp(capName, NameOf(cap->sharedAmmoCapName)))
            continue;
        // The slot's first weapon set the cap, say 30; a later one that says 40 is an error. The
        // loop over lower indexes only finds a weapon to name in the message. Slot 0 is exempt.
        if (i != 0 && def->sharedAmmoCap != cap->sharedAmmoCap)
        {
            for (int other = 1; other < weaponIndex; ++other)
            {
                const WeaponDef *otherDef = t.defs[other];
                if (otherDef && !I_stricmp(capName, NameOf(otherDef->sharedAmmoCapName)) &&
                    otherDef->sharedAmmoCap == cap->sharedAmmoCap)
                    Com_Error(ERR_DROP,
                              ERR_LITERAL_MARKER "Shared ammo cap mismatch for \"%s\" shared ammo cap: '%s\" set it to "
                                                 "%i, but \"%s\" already set it to %i.\n",
                              capName, NameOf(def->internalName), def->sharedAmmoCap, NameOf(otherDef->internalName),
                              otherDef->sharedAmmoCap);
            }
        }
        def->sharedAmmoCapIndex = i;
        return;
    }
    def->sharedAmmoCapIndex = AppendSlot(t.sharedAmmoCaps, &t.sharedAmmoCapCount, def, "shared ammo caps");
}

// Unlimited ammo means no clip slot at all, marked by -1. Otherwise weapons with the same clip
// name share one slot, and so one count of loaded rounds.
void SetupClipIndex(WeaponDef *def)
{
    WeaponTable &t = bg_weaponTable;
    if (def->unlimitedAmmo)
    {
        def->clipIndex = -1;
        return;
    }
    const char *clipName = NameOf(def->clipName);
    for (int i = 0; i < t.clipCount && i < MAX_WEAPONS; ++i)
    {
        if (t.clips[i] && !strcmp(clipName, NameOf(t.clips[i]->clipName)))
        {
            def->clipIndex = i;
            return;
        }
    }
    def->clipIndex = AppendSlot(t.clips, &t.clipCount, def, "clips");
}

// Keyed by the weapon's own name rather than a shared one, so weapons of different names each heat
// up on their own.
void SetupHeatIndex(WeaponDef *def)
{
    WeaponTable &t = bg_weaponTable;
    if (!def->overheatWeapon)
    {
        def->heatIndex = -1;
        return;
    }
    const char *name = NameOf(def->internalName);
    for (int i = 0; i < t.overheatCount && i < MAX_WEAPONS; ++i)
    {
        if (t.overheats[i] && !strcmp(name, NameOf(t.overheats[i]->internalName)))
        {
            def->heatIndex = i;
            return;
        }
    }
    def->heatIndex = AppendSlot(t.overheats, &t.overheatCount, def, "overheating weapons");
}

// Entry 0 of every slot table is the "none" weapon; the counts start after it.
void RestartSlotTables()
{
    // defs[0] must be set before this runs, since its pointer is copied into all four tables. Old
    // entries from 1 up stay in memory, but the counts of 1 put them out of reach.
    WeaponTable &t = bg_weaponTable;
    t.ammoTypes[0] = t.defs[0];
    t.clips[0] = t.defs[0];
    t.sharedAmmoCaps[0] = t.defs[0];
    t.overheats[0] = t.defs[0];
    t.ammoTypeCount = 1;
    t.clipCount = 1;
    t.sharedAmmoCapCount = 1;
    t.overheatCount = 1;
}

bool UseWeaponFiles()
{
    // A set fs_game means weapons come from files even when fast files are on.
    return *Dvar_GetString("fs_game") || !Dvar_GetBool("useFastFile");
}

// Resolves one mounted variant; a missing one is a drop error that tells
// the level designer how to bring it in.
int ResolveMountedVariant(const char *variant, const WeaponDef *def, const char *kind, WeaponRegisterFn registerFn)
{
    if (!variant || !*variant)
        return 0;
    // This may load and register the variant, which calls BG_RegisterWeapon again from inside
    // itself.
    const int index = BG_GetWeaponIndexForName(variant, registerFn);
    if (!index)
        Com_Error(ERR_DROP,
                  ERR_LITERAL_MARKER "could not find %s '%s' for weapon '%s' Please add the line 'weapon,sp/%s' to "
                                     "your level csv",
                  kind, variant, NameOf(def->internalName), variant);
    return index;
}
}   // namespace

// Entry 0 is made first because the slot tables copy it. The weapon count is not reset here;
// BG_ShutdownWeaponDefs does that.
void BG_ClearWeaponDefs()
{
    WeaponTable &t = bg_weaponTable;
    if (UseWeaponFiles())
        t.defs[0] = BG_CreateDefaultWeaponDef();
    else
        t.defs[0] = static_cast<WeaponDef *>(DB_FindAssetHeader(ASSET_TYPE_WEAPON, "none").data);
    RestartSlotTables();
    memset(t.flagRows, 0, sizeof(t.flagRows));
    BG_LoadPlayerAnimTypes();
    BG_ClearSurfaceTypeSounds();
}

void BG_ShutdownWeaponDefs()
{
    // Resetting the count is enough: LastWeaponIndex then answers 0, and the old pointers from 1
    // up are no longer looked at.
    bg_weaponTable.count = 0;
}

int BG_GetNumWeapons()
{
    return bg_weaponTable.count;
}

const WeaponDef *BG_GetWeaponDef(int weaponIndex)
{
    // Answers the callers that run before the first level built entry 0.
    static WeaponDef none = [] {
        WeaponDef def{};
        def.internalName = "none";
        def.ammoName = "";
        def.clipName = "";
        def.sharedAmmoCapIndex = -1;
        def.clipIndex = -1;
        def.heatIndex = -1;
        return def;
    }();
    // Falls back in two steps: a bad index or an empty entry becomes index 0, and a missing entry
    // 0 becomes the static record.
    if (weaponIndex < 0 || weaponIndex > LastWeaponIndex() || !bg_weaponTable.defs[weaponIndex])
        weaponIndex = 0;
    return bg_weaponTable.defs[weaponIndex] ? bg_weaponTable.defs[weaponIndex] : &none;
}

// Only searches and never loads. The loop starts at 1, so 0 can only mean that the name was not
// found.
int BG_FindWeaponIndexForName(const char *name)
{
    if (!name)
        return 0;
    const int last = LastWeaponIndex();
    for (int i = 1; i <= last; ++i)
    {
        const WeaponDef *def = bg_weaponTable.defs[i];
        if (def && !I_stricmp(name, NameOf(def->internalName)))
            return i;
    }
    return 0;
}

int BG_GetWeaponIndexForName(const char *name, WeaponRegisterFn registerFn)
{
    if (!name || !*name || !I_stricmp(name, "none"))
        return 0;
    // Looking in the table first ends circular references: a weapon whose alternate names it back
    // is found here instead of being loaded again.
    const int known = BG_FindWeaponIndexForName(name);
    if (known)
        return known;

    WeaponDef *def;
    const bool fromFiles = UseWeaponFiles();
    if (fromFiles)
        def = BG_LoadWeaponDef(name);
    else
        def = static_cast<WeaponDef *>(DB_FindAssetHeader(ASSET_TYPE_WEAPON, name).data);
    if (!def)
    {
        Com_DevPrintf(CON_CHANNEL_PLAYERWEAP, "Couldn't find weapon \"%s\"\n", name);
        return 0;
    }
    if (!fromFiles && DB_IsDefaultAsset(ASSET_TYPE_WEAPON, name))
        return 0;
    return BG_RegisterWeapon(def, registerFn);
}

int BG_RegisterWeapon(WeaponDef *def, WeaponRegisterFn registerFn)
{
    WeaponTable &t = bg_weaponTable;
    // Indexes travel in 128-slot arrays and 128-bit owned sets: index 127 is the last.
    if (t.count < 0 || t.count >= MAX_WEAPONS - 1)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Too many weapons: no more than %d may be registered (registering '%s')",
                  MAX_WEAPONS - 1, NameOf(def->internalName));
    // The count must rise before the setup call, which ignores an index above the last registered
    // one.
    const int index = ++t.count;
    t.defs[index] = def;
    // The slots come first so that an alternate chain leading back here finds them.
    BG_SetupWeaponDefIndexes(index);

    def->altWeaponIndex = 0;
    if (def->altWeapon && *def->altWeapon)
    {
        // Registers the alternate inside this call. If this weapon is 5, the alternate becomes 6,
        // finds 5 already in the table as its own alternate, and returns 6 to be stored here.
        def->altWeaponIndex = BG_GetWeaponIndexForName(def->altWeapon, registerFn);
        if (!def->altWeaponIndex)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "could not find altWeapon '%s' for weapon '%s'", def->altWeapon,
                      NameOf(def->internalName));
    }
    def->standMountedIndex = ResolveMountedVariant(def->standMountedWeapdef, def, "standingWeapdef", registerFn);
    def->crouchMountedIndex = ResolveMountedVariant(def->crouchMountedWeapdef, def, "crouchingWeapdef", registerFn);
    def->proneMountedIndex = ResolveMountedVariant(def->proneMountedWeapdef, def, "proneWeapdef", registerFn);

    // Called after the alternate and mounted variants are resolved, so newly registered ones are
    // reported before the weapon that named them.
    if (registerFn)
        registerFn(index);
    return index;
}

void BG_SetupWeaponDefIndexes(int weaponIndex)
{
    if (weaponIndex < 1 || weaponIndex > LastWeaponIndex())
        return;
    WeaponDef *def = bg_weaponTable.defs[weaponIndex];
    if (!def)
        return;
    SetupAmmoIndex(def);
    SetupSharedAmmoCapIndex(weaponIndex, def);
    SetupClipIndex(def);
    SetupHeatIndex(def);
    for (int row = 0; row < WEAPON_FLAG_ROWS; ++row)
        bg_weaponTable.flagRows[row][weaponIndex] = 1;
}

void BG_SetupWeaponIndexes()
{
    memset(bg_weaponTable.firedWeapons, 0, sizeof(bg_weaponTable.firedWeapons));
    // The slot tables are derived again from the records as they are now: a
    // swapped zone may have replaced the records the old entries pointed to.
    RestartSlotTables();
    // Going up in index order makes the lowest index the owner of each shared slot, as at
    // registration. Alternate and mounted indexes are not resolved again.
    const int last = LastWeaponIndex();
    for (int i = 1; i <= last; ++i)
        BG_SetupWeaponDefIndexes(i);
}

// Compares record addresses, not names; 0 answers both the "none" weapon and an unknown record.
int BG_GetWeaponIndexForDef(const WeaponDef *def)
{
    const int last = LastWeaponIndex();
    for (int i = 0; i <= last; ++i)
    {
        if (bg_weaponTable.defs[i] == def)
            return i;
    }
    return 0;
}

int BG_GetPlayerWeaponIndex(const PlayerState *ps)
{
    if (ps->weapFlags & WEAPFLAG_OFFHAND_IN_USE)
        return ps->offHandIndex;
    return ps->weapon;
}

bool BG_PlayerHasValidWeapon(int weaponIndex, const PlayerState *ps)
{
    if (weaponIndex < 0 || weaponIndex > LastWeaponIndex())
        return false;
    // The owned set is 32-bit words: index 70 is bit 6 of word 2.
    return (ps->weapons[weaponIndex >> 5] >> (weaponIndex & 31)) & 1u;
}
