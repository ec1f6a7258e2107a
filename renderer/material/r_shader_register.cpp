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

// The slot that holds the name, or the free slot where it goes.
template <typename Shader> int FindSlot(Shader *const *table, uint32_t mask, const char *name)
{
    uint32_t slot = Material_HashRegistryName(name) & mask;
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

// What differs between the two kinds: their tables, limits, names and the
// device call that makes their object.
template <typename Shader> struct ShaderKind;
template <> struct ShaderKind<MaterialVertexShader>
{
    static constexpr bool isPixelShader = false;
    static constexpr const char *name = "vertex";
    static constexpr uint32_t mask = MAX_VERTEX_SHADERS - 1;
    static constexpr int limit = MAX_VERTEX_SHADERS - 1;
    static constexpr const char *createLine = "dx.device->CreateVertexShader( loadDef->program, &mtlShader->prog.vs )\n";
    static MaterialVertexShader **Table(int renderer) { return s_shaders.vertexShaders[renderer]; }
    static int &Count() { return s_shaders.vertexShaderCount; }
    static HRESULT Create(MaterialVertexShader *shader)
    {
        return r_dx.device->CreateVertexShader((const DWORD *)shader->loadDef.program, &shader->prog);
    }
};
template <> struct ShaderKind<MaterialPixelShader>
{
    static constexpr bool isPixelShader = true;
    static constexpr const char *name = "pixel";
    static constexpr uint32_t mask = MAX_PIXEL_SHADERS - 1;
    static constexpr int limit = MAX_PIXEL_SHADERS - 1;
    static constexpr const char *createLine = "dx.device->CreatePixelShader( loadDef->program, &mtlShader->prog.ps )\n";
    static MaterialPixelShader **Table(int renderer) { return s_shaders.pixelShaders[renderer]; }
    static int &Count() { return s_shaders.pixelShaderCount; }
    static HRESULT Create(MaterialPixelShader *shader)
    {
        return r_dx.device->CreatePixelShader((const DWORD *)shader->loadDef.program, &shader->prog);
    }
};

// The device object of a shader, under the device lock; false after
// printing why not.
template <typename Shader> bool CreateObject(Shader *shader)
{
    int locked = R_AcquireDeviceLock();
    RB_LogPrint(ShaderKind<Shader>::createLine);
    HRESULT hr = ShaderKind<Shader>::Create(shader);
    if (locked)
        R_ReleaseDeviceLock();
    if (SUCCEEDED(hr))
        return true;
    shader->prog = nullptr;
    Com_PrintError(CON_CHANNEL_GFX, "%s shader creation failed for %s: %s\n", ShaderKind<Shader>::name,
                   shader->name ? shader->name : "", R_ErrorDescription(hr));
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

namespace
{
template <typename Shader> Shader *RegisterShader(int renderer, const char *name, uint8_t version)
{
    using Kind = ShaderKind<Shader>;
    if (!IsValidRenderer(renderer, name))
        return nullptr;
    Shader **table = Kind::Table(renderer);
    int slot = FindSlot(table, Kind::mask, name);
    if (table[slot])
        return table[slot];
    if (Kind::Count() == Kind::limit)
        Com_Error(ERR_DROP, "More than %i unique %s shaders", Kind::limit, Kind::name);
    ID3DXBuffer *code = CompileForRenderer(renderer, name, version, Kind::isPixelShader);
    if (!code)
        return nullptr;
    Shader *shader = AllocateShader<Shader>(name, code, renderer);
    code->Release();
    if (r_dx.device && !CreateObject(shader))
        return nullptr;
    table[slot] = shader;
    ++Kind::Count();
    return shader;
}

template <typename Shader> void ReleasePrograms(Shader *const *table, int size)
{
    for (int i = 0; i < size; ++i)
    {
        if (table[i] && table[i]->prog)
        {
            table[i]->prog->Release();
            table[i]->prog = nullptr;
        }
    }
}
}   // namespace

MaterialVertexShader *Material_RegisterVertexShader(int renderer, const char *name, uint8_t version)
{
    return RegisterShader<MaterialVertexShader>(renderer, name, version);
}

MaterialPixelShader *Material_RegisterPixelShader(int renderer, const char *name, uint8_t version)
{
    return RegisterShader<MaterialPixelShader>(renderer, name, version);
}

void Material_ClearShaderRegistries()
{
    for (int renderer = 0; renderer < R_RENDERER_COUNT; ++renderer)
    {
        ReleasePrograms(s_shaders.vertexShaders[renderer], MAX_VERTEX_SHADERS);
        ReleasePrograms(s_shaders.pixelShaders[renderer], MAX_PIXEL_SHADERS);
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

// A zone's program goes to the device as it is: the device walks it to its
// end token, so a damaged one is refused here.
bool ProgramIsSound(const GfxShaderLoadDef *loadDef, bool isPixelShader, const char *name)
{
    if (Material_IsShaderCodeValid(loadDef->program, loadDef->programSize * 4, isPixelShader))
        return true;
    Com_PrintError(CON_CHANNEL_GFX, "%s shader creation failed for %s: %s\n", isPixelShader ? "pixel" : "vertex",
                   name ? name : "", "its program is damaged");
    return false;
}
}   // namespace

namespace
{
template <typename Shader> void CreateFromLoadDef(Shader *shader)
{
    shader->prog = nullptr;
    if (!LoadsForRenderer(&shader->loadDef) ||
        !ProgramIsSound(&shader->loadDef, ShaderKind<Shader>::isPixelShader, shader->name))
        return;
    CreateObject(shader);
    DB_AddExternalProgress(10000);
}
}   // namespace

void Material_CreateVertexShader(MaterialVertexShader *shader)
{
    CreateFromLoadDef(shader);
}

void Material_CreatePixelShader(MaterialPixelShader *shader)
{
    CreateFromLoadDef(shader);
}
