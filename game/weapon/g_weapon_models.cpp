// Stand-in: weapons by name and their model names until the weapon table exists; tests give the loadable weapons.
#include "game/game.h"

#include "core/core.h"

namespace
{
const WeaponModelNames *g_loadable;
int g_loadableCount;
// Slot 0 stays unused because index 0 is "none", so 127 weapons fit. The slots point into the
// caller's array, which must outlive them.
const WeaponModelNames *g_registered[WEAPON_TABLE_SIZE];
int g_registeredCount;

bool IsNoWeapon(const char *name)
{
    return !name || !name[0] || !I_stricmp(name, "none");
}
}   // namespace

int G_FindWeaponIndexForName(const char *name)
{
    if (IsNoWeapon(name))
        return 0;
    for (int i = 1; i <= g_registeredCount; ++i)
        if (!I_stricmp(g_registered[i]->name, name))
            return i;
    return 0;
}

int G_GetWeaponIndexForName(const char *name)
{
    if (IsNoWeapon(name))
        return 0;
    // Registered names are tried first, so asking twice for a name gives the same index and takes
    // no second slot.
    if (const int known = G_FindWeaponIndexForName(name))
        return known;
    for (int i = 0; i < g_loadableCount; ++i)
    {
        if (I_stricmp(g_loadable[i].name, name))
            continue;
        // With 127 weapons registered the next index would be 128, one past the table.
        if (g_registeredCount + 1 >= WEAPON_TABLE_SIZE)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "too many weapons registered for '%s'", name);
        g_registered[++g_registeredCount] = &g_loadable[i];
        return g_registeredCount;
    }
    return 0;
}

const WeaponModelNames *G_GetWeaponModelNames(int weapon)
{
    return weapon >= 1 && weapon <= g_registeredCount ? g_registered[weapon] : nullptr;
}

void G_SetLoadableWeapons(const WeaponModelNames *defs, int count)
{
    g_loadable = defs;
    g_loadableCount = count;
    // Old pointers stay in the slots, but the count hides them. Indexes handed out earlier no
    // longer hold.
    g_registeredCount = 0;
}

int G_GetRegisteredWeaponCount()
{
    return g_registeredCount;
}
