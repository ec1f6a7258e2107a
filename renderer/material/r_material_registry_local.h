// What the material registry's topics share among themselves and with their
// tests: registration into the loose hash, the default copy and the seams
// through which tests hand in their own material sources.
#pragma once

#include "renderer/material/r_material_local.h"

// Appends a material to the registration list and stores it in the loose hash
// at the slot Material_FindSlot gave; the 2048th registration is fatal, before
// anything changes.
void Material_AddToRegistry(Material *material, int slot);
// The default material copied under a missing name (with the warning); fatal
// when "$default" itself is not registered.
Material *Material_MakeDefault(const char *name);

// Where materials come from: Material_LoadRaw for loose names and the asset
// database for fast files, unless a test hands in its own (null restores it).
using MaterialLoadRawFn = Material *(*)(const char *name, int imageTrack);
using MaterialFindFastFn = Material *(*)(const char *name);
void Material_SetRawLoader(MaterialLoadRawFn load);
void Material_SetFastFinder(MaterialFindFastFn find);

// The registration list itself, for the sort: it reorders the list in place,
// and with fast files refills it from the database (at most 2048).
Material **Material_RegisteredList();
void Material_SetRegisteredList(Material *const *materials, int count);

// The remapped technique set a material draws with (null without a set).
const TechniqueSet *Material_DrawTechniqueSet(const Material *material);
