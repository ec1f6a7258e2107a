// Compiling a shader: assemble its text, take the cached code when the cache
// holds this exact text, otherwise run the compiler, print its messages
// against the file and line they came from, and cache what it made.
#include "renderer/material/r_shader_local.h"

#include <string.h>

#include "core/core.h"
#include "platform/platform.h"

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

// The compiler leaves texture reads out of pixel shaders; the sampling pass
// puts them back. Returns the code to keep (the given buffer is released
// when replaced), or null when the pass refuses the shader.
ID3DXBuffer *GiveTextureReads(ID3DXBuffer *code, const char *name)
{
    int words = (int)(code->GetBufferSize() / 4);
    int capacity = ShaderSampling_ProgramCapacity(words);
    ID3DXBuffer *rewritten = nullptr;
    if (FAILED(D3DXCreateBuffer((DWORD)capacity * 4, &rewritten)) || !rewritten)
    {
        Com_PrintError(CON_CHANNEL_GFX, "%s compilation failed - %s\n", name, "no memory for its texture reads");
        code->Release();
        return nullptr;
    }
    char error[SHADER_SAMPLING_ERROR_SIZE];
    int used = ShaderSampling_RewriteProgram((const uint32_t *)code->GetBufferPointer(), words,
                                             (uint32_t *)rewritten->GetBufferPointer(), capacity, error,
                                             (int)sizeof(error));
    code->Release();
    if (used < 0)
    {
        Com_PrintError(CON_CHANNEL_GFX, "%s compilation failed - %s\n", name, error);
        rewritten->Release();
        return nullptr;
    }
    ID3DXBuffer *exact = nullptr;
    if (FAILED(D3DXCreateBuffer((DWORD)used * 4, &exact)) || !exact)
    {
        Com_PrintError(CON_CHANNEL_GFX, "%s compilation failed - %s\n", name, "no memory for its texture reads");
        rewritten->Release();
        return nullptr;
    }
    memcpy(exact->GetBufferPointer(), rewritten->GetBufferPointer(), (size_t)used * 4);
    rewritten->Release();
    return exact;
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
    if (target[0] == 'p')
    {
        code = GiveTextureReads(code, name);
        if (!code)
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
    // The sampling pass's version is part of it: code it rewrote differently is
    // a miss.
    return s_compileShader == D3DXCompileShader ? D3DX_SDK_VERSION * 100 + SHADER_SAMPLING_VERSION : 0;
}

int Material_ShaderCompileCount()
{
    return s_compileCount;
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
