// Stand-in until state maps are read: none is ever found.
#include "renderer/material/r_material_local.h"

// Gives callers a state-map interface with no maps behind it: lookups return null, references fail
// to parse, and applying a map copies the input bits unchanged.
GfxDrawMethod gfxDrawMethod;
StateMap *Material_RegisterStateMap(const char *) { return nullptr; }
StateMap *Material_LoadStateMap(const char *) { return nullptr; }
void Material_ApplyStateMap(const StateMap *, const char *, uint32_t, const GfxStateBits *in, GfxStateBits *out) { *out = *in; }
bool Material_ParseStateMapReference(const char **, StateMap **out) { *out = nullptr; return false; }
void Material_ClearStateMaps() {}
void R_BuildLitTechniqueTable() {}
