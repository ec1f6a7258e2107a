// Compiling a shader: assemble its text, take the cached code when the cache
// holds this exact text, otherwise run the compiler, print its messages
// against the file and line they came from, and cache what it made.
#include "renderer/material/r_shader_local.h"

#include <string.h>

#include "core/core.h"

namespace
{
MaterialShaderCompileFn s_compileShader = D3DXCompileShader;
int s_compileCount;

void PrintCompilerMessages(const ShaderText *text, const char *name, const char *entryPoint, const char *target,
                           ID3DXBuffer *messages)
{
    // The buffer's text need not end in a NUL of its own.
    char message[4096];
    int length = (int)messages->GetBufferSize();
    if (length > (int)sizeof(message) - 1)
        length = (int)sizeof(message) - 1;
    memcpy(message, messages->GetBufferPointer(), (size_t)length);
    message[length] = 0;
    int line = 0;
    const char *file = Material_FileIncludeFileAndLineNumber(text, message, &line);
    char report[5120];
    Com_sprintf(report, sizeof(report), "compiler message(s) for %s (entryPoint=\"%s\", target=\"%s\"):\n%s\n%s(%d)\n",
                va("shaders/%s", name), entryPoint, target, message, file, line);
    if (I_stristr(message, "error"))
        Com_PrintError(CON_CHANNEL_GFX, "%s", report);
    else
        Com_PrintWarning(CON_CHANNEL_GFX, "%s", report);
}

ID3DXBuffer *CompileText(const ShaderText *text, const char *name, const char *entryPoint, const char *target)
{
    ID3DXBuffer *code = nullptr;
    ID3DXBuffer *messages = nullptr;
    ID3DXConstantTable *constants = nullptr;
    ++s_compileCount;
    HRESULT hr = s_compileShader(text->text, (UINT)text->used, nullptr, nullptr, entryPoint, target,
                                 SHADER_COMPILE_FLAGS, &code, &messages, &constants);
    if (messages)
    {
        if (messages->GetBufferSize())
            PrintCompilerMessages(text, name, entryPoint, target, messages);
        messages->Release();
    }
    if (constants)
        constants->Release();
    if (FAILED(hr))
    {
        Com_PrintError(CON_CHANNEL_GFX, "%s compilation failed - %s\n", name, R_ErrorDescription(hr));
        if (code)
            code->Release();
        return nullptr;
    }
    if (!code)
    {
        Com_PrintError(CON_CHANNEL_GFX, "%s compilation failed - NULL shader\n", name);
        return nullptr;
    }
    if (!constants)
    {
        Com_PrintError(CON_CHANNEL_GFX, "%s compilation failed - NULL constants\n", name);
        code->Release();
        return nullptr;
    }
    Material_CacheShader(entryPoint, target, text->text, text->used, code);
    return code;
}
}   // namespace

void Material_SetShaderCompiler(MaterialShaderCompileFn compile)
{
    s_compileShader = compile ? compile : D3DXCompileShader;
}

unsigned Material_ShaderCompilerVersion()
{
    return s_compileShader == D3DXCompileShader ? D3DX_SDK_VERSION : 0;
}

int Material_ShaderCompileCount()
{
    return s_compileCount;
}

bool Material_IsShaderCodeValid(const uint32_t *code, int byteLength, bool isPixelShader)
{
    if (!code || byteLength < 8 || byteLength % 4 || byteLength > SHADER_CACHE_MAX_CODE)
        return false;
    uint32_t kind = isPixelShader ? 0xFFFF0000u : 0xFFFE0000u;
    return (code[0] & 0xFFFFF000u) == kind;
}

ID3DXBuffer *Material_CompileShader(const char *name, bool isPixelShader, const char *entryPoint, const char *target)
{
    if (!Hunk_TempMemoryFits(R_SHADER_TEXT_SIZE_LIMIT))
    {
        Com_PrintError(CON_CHANNEL_GFX, "%s compilation failed - %s\n", name, "no memory for its text");
        return nullptr;
    }
    char *memory = (char *)Hunk_AllocateTempMemory(R_SHADER_TEXT_SIZE_LIMIT);
    // The include records are large; one assembly runs at a time (main thread).
    static ShaderText text;
    ID3DXBuffer *code = nullptr;
    if (Material_AssembleShaderText(&text, name, isPixelShader, memory))
    {
        code = Material_FindCachedShader(entryPoint, target, text.text, text.used, isPixelShader);
        if (!code)
            code = CompileText(&text, name, entryPoint, target);
    }
    Hunk_FreeTempMemory(memory);
    return code;
}
