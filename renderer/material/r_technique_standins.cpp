// Stand-in until technique files are read: none loads.
#include "renderer/material/r_material_local.h"

// Gives the technique functions empty bodies: loads, registrations and lookups return null,
// Material_ParsePass returns false with its outputs untouched, and the clearing and releasing
// functions do nothing. No state is kept, so the calls need no order.
MaterialTechnique *Material_LoadTechnique(const char *, int) { return nullptr; }
bool Material_ParsePass(const char **, int, MaterialPass *, uint16_t *) { return false; }
MaterialVertexDeclaration *Material_RegisterVertexDeclaration(const MaterialStreamRouting *, int) { return nullptr; }
void Material_LoadVertexDeclaration(MaterialVertexDeclaration *) {}
const float *Material_RegisterLiteral(const float *) { return nullptr; }
const char *Material_RegisterString(const char *) { return nullptr; }
const char *Material_StringForHash(uint32_t) { return nullptr; }
void Material_ClearTechniqueRegistries() {}
void Material_ReleaseVertexDeclaration(MaterialVertexDeclaration *) {}
