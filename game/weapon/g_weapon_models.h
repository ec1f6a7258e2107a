// The weapon table as the script library reads it: weapons by name, and the
// model names of a weapon's definition.
#pragma once

enum
{
    WEAPON_MODEL_VARIANTS = 16,   // model slots of a weapon definition
    WEAPON_TABLE_SIZE = 128,      // index 0 is the weapon "none"
};

struct WeaponModelNames
{
    const char *name;                                // internal name
    const char *worldModel[WEAPON_MODEL_VARIANTS];   // "worldModel" slots; null when unset
    const char *gunModel[WEAPON_MODEL_VARIANTS];     // "gunModel" (view model) slots
    const char *worldClipModel;                      // null when unset
};

// The index of a weapon by name (case ignored), 0 for none: the first form
// loads and registers a weapon that is not registered yet, the second only
// finds the registered ones. An empty name or "none" is 0.
int G_GetWeaponIndexForName(const char *name);
int G_FindWeaponIndexForName(const char *name);
// The model names of a registered weapon; null outside 1 .. count.
const WeaponModelNames *G_GetWeaponModelNames(int weapon);

// The stand-in's weapon files: the definitions it can load (kept by
// pointer); the registered weapons are forgotten.
void G_SetLoadableWeapons(const WeaponModelNames *defs, int count);
int G_GetRegisteredWeaponCount();
