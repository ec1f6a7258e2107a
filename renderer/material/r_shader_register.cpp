// Compiled shaders by name, one table per renderer, shared by every technique
// that names them; and the device objects made from a shader's load
// definition (zones and the recovery of a lost device).
#include "renderer/material/r_shader_local.h"

#include <string.h>

#include "core/core.h"
#include "database/database.h"

namespace
{
struct ShaderRegistries
{
    MaterialVertexShader *vertexShaders[R_RENDERER_COUNT][MAX_VERTEX_SHADERS];
    MaterialPixelShader *pixelShaders[R_RENDERER_COUNT][MAX_PIXEL_SHADERS];
    int vertexShaderCount;   // over both renderers
    int pixelShaderCount;
};
ShaderRegistries s_shaders;

uint32_t HashShaderName(const char *name)
{
    uint32_t hash = 0;
    for (const unsigned char *c = (const unsigned char *)name; *c; ++c)
        hash = *c ^ (hash * 33);
    return hash;
}

// The slot that holds the name, or the free slot where it goes.
template <typename Shader> int FindSlot(Shader *const *table, uint32_t mask, const char *name)
{
    uint32_t slot = HashShaderName(name) & mask;
    while (table[slot] && strcmp(table[slot]->name, name))
        slot = (slot + 1) & mask;
    return (int)slot;
}

void FormatTarget(char *target, int size, const char *kind, int renderer, uint8_t version)
{
    if (renderer)
        Com_sprintf(target, size, "%s_3_0", kind);
    else
        Com_sprintf(target, size, "%s_%i_%i", kind, version / 10, version % 10);
}

// The record with the byte code and the name behind it, on the hunk.
template <typename Shader> Shader *AllocateShader(const char *name, ID3DXBuffer *code, int renderer)
{
    int codeSize = (int)code->GetBufferSize();
    int nameSize = (int)strlen(name) + 1;
    char *block = (char *)Hunk_Alloc((int)sizeof(Shader) + codeSize + nameSize);
    Shader *shader = (Shader *)block;
    shader->loadDef.program = (uint32_t *)(block + sizeof(Shader));
    memcpy(shader->loadDef.program, code->GetBufferPointer(), (size_t)codeSize);
    shader->loadDef.programSize = (uint16_t)(codeSize / 4);
    shader->loadDef.loadForRenderer = (uint16_t)renderer;
    char *nameCopy = block + sizeof(Shader) + codeSize;
    memcpy(nameCopy, name, (size_t)nameSize);
    shader->name = nameCopy;
    shader->prog = nullptr;
    return shader;
}

// The device object for a freshly compiled shader; false after printing why not.
bool CreateVertexShaderObject(MaterialVertexShader *shader)
{
    if (!r_dx.device)
        return true;
    int locked = R_AcquireDeviceLock();
    RB_LogPrint("dx.device->CreateVertexShader( loadDef->program, &mtlShader->prog.vs )\n");
    HRESULT hr = r_dx.device->CreateVertexShader((const DWORD *)shader->loadDef.program, &shader->prog);
    if (locked)
        R_ReleaseDeviceLock();
    if (SUCCEEDED(hr))
        return true;
    shader->prog = nullptr;
    Com_PrintError(CON_CHANNEL_GFX, "vertex shader creation failed for %s: %s\n", shader->name, R_ErrorDescription(hr));
    return false;
}

bool CreatePixelShaderObject(MaterialPixelShader *shader)
{
    if (!r_dx.device)
        return true;
    int locked = R_AcquireDeviceLock();
    RB_LogPrint("dx.device->CreatePixelShader( loadDef->program, &mtlShader->prog.ps )\n");
    HRESULT hr = r_dx.device->CreatePixelShader((const DWORD *)shader->loadDef.program, &shader->prog);
    if (locked)
        R_ReleaseDeviceLock();
    if (SUCCEEDED(hr))
        return true;
    shader->prog = nullptr;
    Com_PrintError(CON_CHANNEL_GFX, "pixel shader creation failed for %s: %s\n", shader->name, R_ErrorDescription(hr));
    return false;
}

// Compiles the named shader for the renderer; null after printing why not.
ID3DXBuffer *CompileForRenderer(int renderer, const char *name, uint8_t version, bool isPixelShader)
{
    char target[16];
    FormatTarget(target, sizeof(target), isPixelShader ? "ps" : "vs", renderer, version);
    ID3DXBuffer *code = Material_CompileShader(name, isPixelShader, isPixelShader ? "ps_main" : "vs_main", target);
    if (!code)
        return nullptr;
    // The load definition counts the code in 16-bit words of 32 bits each.
    if (code->GetBufferSize() % 4 || code->GetBufferSize() / 4 > 0xFFFF || !code->GetBufferSize())
    {
        Com_PrintError(CON_CHANNEL_GFX, "%s shader creation failed for %s: %s\n", isPixelShader ? "pixel" : "vertex",
                       name, "its code is too large");
        code->Release();
        return nullptr;
    }
    return code;
}

bool IsValidRenderer(int renderer, const char *name)
{
    if (renderer >= 0 && renderer < R_RENDERER_COUNT)
        return true;
    Com_PrintError(CON_CHANNEL_GFX, "Shader %s asked for unknown renderer %i\n", name, renderer);
    return false;
}
}   // namespace

MaterialVertexShader *Material_RegisterVertexShader(int renderer, const char *name, uint8_t version)
{
    if (!IsValidRenderer(renderer, name))
        return nullptr;
    MaterialVertexShader **table = s_shaders.vertexShaders[renderer];
    int slot = FindSlot(table, MAX_VERTEX_SHADERS - 1, name);
    if (table[slot])
        return table[slot];
    if (s_shaders.vertexShaderCount == MAX_VERTEX_SHADERS - 1)
        Com_Error(ERR_DROP, "More than %i unique vertex shaders", MAX_VERTEX_SHADERS - 1);
    ID3DXBuffer *code = CompileForRenderer(renderer, name, version, false);
    if (!code)
        return nullptr;
    MaterialVertexShader *shader = AllocateShader<MaterialVertexShader>(name, code, renderer);
    code->Release();
    if (!CreateVertexShaderObject(shader))
        return nullptr;
    table[slot] = shader;
    ++s_shaders.vertexShaderCount;
    return shader;
}

MaterialPixelShader *Material_RegisterPixelShader(int renderer, const char *name, uint8_t version)
{
    if (!IsValidRenderer(renderer, name))
        return nullptr;
    MaterialPixelShader **table = s_shaders.pixelShaders[renderer];
    int slot = FindSlot(table, MAX_PIXEL_SHADERS - 1, name);
    if (table[slot])
        return table[slot];
    if (s_shaders.pixelShaderCount == MAX_PIXEL_SHADERS - 1)
        Com_Error(ERR_DROP, "More than %i unique pixel shaders", MAX_PIXEL_SHADERS - 1);
    ID3DXBuffer *code = CompileForRenderer(renderer, name, version, true);
    if (!code)
        return nullptr;
    MaterialPixelShader *shader = AllocateShader<MaterialPixelShader>(name, code, renderer);
    code->Release();
    if (!CreatePixelShaderObject(shader))
        return nullptr;
    table[slot] = shader;
    ++s_shaders.pixelShaderCount;
    return shader;
}

void Material_ClearShaderRegistries()
{
    for (int renderer = 0; renderer < R_RENDERER_COUNT; ++renderer)
    {
        for (MaterialVertexShader *shader : s_shaders.vertexShaders[renderer])
        {
            if (shader && shader->prog)
            {
                shader->prog->Release();
                shader->prog = nullptr;
            }
        }
        for (MaterialPixelShader *shader : s_shaders.pixelShaders[renderer])
        {
            if (shader && shader->prog)
            {
                shader->prog->Release();
                shader->prog = nullptr;
            }
        }
    }
    memset(&s_shaders, 0, sizeof(s_shaders));
}

namespace
{
// Whether a load definition is for the renderer in use and may be made.
bool LoadsForRenderer(const GfxShaderLoadDef *loadDef)
{
    if (!r_loadForRenderer || !r_loadForRenderer->current.enabled || !r_rendererInUse)
        return false;
    if (loadDef->loadForRenderer != (uint16_t)r_rendererInUse->current.integer)
        return false;
    return r_dx.device && loadDef->program && loadDef->programSize;
}
}   // namespace

void Material_CreateVertexShader(MaterialVertexShader *shader)
{
    shader->prog = nullptr;
    if (!LoadsForRenderer(&shader->loadDef))
        return;
    int locked = R_AcquireDeviceLock();
    RB_LogPrint("dx.device->CreateVertexShader( loadDef->program, &mtlShader->prog.vs )\n");
    HRESULT hr = r_dx.device->CreateVertexShader((const DWORD *)shader->loadDef.program, &shader->prog);
    if (locked)
        R_ReleaseDeviceLock();
    if (FAILED(hr))
    {
        shader->prog = nullptr;
        Com_PrintError(CON_CHANNEL_GFX, "vertex shader creation failed for %s: %s\n", shader->name ? shader->name : "",
                       R_ErrorDescription(hr));
    }
    DB_AddExternalProgress(10000);
}

void Material_CreatePixelShader(MaterialPixelShader *shader)
{
    shader->prog = nullptr;
    if (!LoadsForRenderer(&shader->loadDef))
        return;
    int locked = R_AcquireDeviceLock();
    RB_LogPrint("dx.device->CreatePixelShader( loadDef->program, &mtlShader->prog.ps )\n");
    HRESULT hr = r_dx.device->CreatePixelShader((const DWORD *)shader->loadDef.program, &shader->prog);
    if (locked)
        R_ReleaseDeviceLock();
    if (FAILED(hr))
    {
        shader->prog = nullptr;
        Com_PrintError(CON_CHANNEL_GFX, "pixel shader creation failed for %s: %s\n", shader->name ? shader->name : "",
                       R_ErrorDescription(hr));
    }
    DB_AddExternalProgress(10000);
}
