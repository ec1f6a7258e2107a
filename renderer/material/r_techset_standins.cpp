// Stand-in until technique sets are read: none is found.
#include "renderer/material/r_material_local.h"

#include <string.h>

// Answers each lookup, registration, load and build with the value for "nothing there": null for
// sets and techniques, TECHNIQUE_COUNT for a label's type, -1 for a layered entry. The remap,
// preload, release, reload and clear calls do nothing, so callers may make them in any order.
TechniqueSet *Material_RegisterTechniqueSet(const char *) { return nullptr; }
TechniqueSet *Material_FindTechniqueSetLoose(const char *, bool) { return nullptr; }
TechniqueSet *Material_FindTechniqueSetFast(const char *, bool) { return nullptr; }
TechniqueSet *Material_LoadTechniqueSet(const char *, int) { return nullptr; }
MaterialTechnique *Material_RegisterTechnique(int, const char *) { return nullptr; }
int Material_TechniqueTypeForLabel(const char *) { return TECHNIQUE_COUNT; }
const char *Material_TechniqueTypeLogName(int) { return "TECHNIQUE_COUNT"; }
void Material_RemapTechniqueSets() {}
// Succeeds with the name unchanged whatever the flags, so out must have room for all of name and
// its terminator.
bool Material_RemapTechniqueSetName(const char *name, char *out, uint32_t, uint32_t) { strcpy(out, name); return true; }
void Material_PreloadTechniqueSetVariants(const char *) {}
void Material_ReleaseAllTechniqueSets() {}
void Material_ReloadAllTechniqueSets() {}
void Material_ClearTechniqueSets() {}
int Material_FindLayeredTechniqueSetEntry(const char *) { return -1; }
TechniqueSet *Material_BuildLayeredTechniqueSet(Material *const *, int) { return nullptr; }
