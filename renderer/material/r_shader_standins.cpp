// Stand-in until shaders compile: none is ever made.
#include "renderer/material/r_material_local.h"

// Answers the shader calls without doing any work: registering or compiling gives null, the
// compiler passed in is ignored, and the two create calls only null prog, so shader must point to
// a record.
void Material_SetShaderCompiler(MaterialShaderCompileFn) {}
MaterialVertexShader *Material_RegisterVertexShader(int, const char *, uint8_t) { return nullptr; }
MaterialPixelShader *Material_RegisterPixelShader(int, const char *, uint8_t) { return nullptr; }
ID3DXBuffer *Material_CompileShader(const char *, bool, const char *, const char *) { return nullptr; }
void Material_ClearShaderRegistries() {}
void Material_CreateVertexShader(MaterialVertexShader *shader) { shader->prog = nullptr; }
void Material_CreatePixelShader(MaterialPixelShader *shader) { shader->prog = nullptr; }
