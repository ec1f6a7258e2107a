// The system's HLSL compiler and the reading of compiled shaders' constant
// tables and semantics.
#ifdef _WIN32
#include <windows.h>
#include <d3dx9.h>
#endif

#include <string.h>

#include "platform/shader_sampling/shader_sampling.h"
#include "tools/shadercompiler/sc_local.h"

#ifdef _WIN32
namespace
{
// Skip validation, and use the older compiler library: what the renderer
// compiles with at run time.
constexpr DWORD kCompileFlags = 0x10002;

// The compiler leaves texture reads out of pixel shaders; the sampling pass
// puts them back, or fails the shader with the sampler it could not place.
bool SC_GiveTextureReads(ScCompileResult *result)
{
    // Direct3D 9 byte code is a sequence of 32-bit words, so the rewriting works on words and not
    // bytes. The output buffer gets its own capacity because the rewritten program can differ in
    // length.
    int words = (int)(result->code.size() / 4);
    std::vector<uint32_t> in((size_t)words), out((size_t)ShaderSampling_ProgramCapacity(words));
    memcpy(in.data(), result->code.data(), (size_t)words * 4);
    char error[SHADER_SAMPLING_ERROR_SIZE];
    // A negative result is a failure described in error; otherwise it is the number of words
    // written to out.
    int used = ShaderSampling_RewriteProgram(in.data(), words, out.data(), (int)out.size(), error, (int)sizeof(error));
    if (used < 0)
    {
        if (!result->messages.empty())
            result->messages += "\n";
        result->messages += std::string("error: ") + error;
        // The unrewritten program is dropped too, so a failed result carries no code.
        result->code.clear();
        return false;
    }
    result->code.assign((const uint8_t *)out.data(), (const uint8_t *)out.data() + (size_t)used * 4);
    return true;
}

// Translates a semantic to the numbering of kDestinationNames in sc_tables.cpp, so that shader
// inputs can be compared with parsed vertex mappings. TEXCOORD with index 3 gives 5 + 3 = 8,
// "texcoord[3]"; an index outside a usage's range gives -1 and an error.
bool Destination(const D3DXSEMANTIC &s, int *dest, std::string *error)
{
    switch (s.Usage)
    {
    case D3DDECLUSAGE_POSITION:
        *dest = s.UsageIndex == 0 ? 0 : -1;
        break;
    case D3DDECLUSAGE_NORMAL:
        *dest = s.UsageIndex == 0 ? 1 : -1;
        break;
    case D3DDECLUSAGE_COLOR:
        *dest = s.UsageIndex <= 1 ? 2 + (int)s.UsageIndex : -1;
        break;
    case D3DDECLUSAGE_DEPTH:
        *dest = s.UsageIndex == 0 ? 4 : -1;
        break;
    case D3DDECLUSAGE_TEXCOORD:
        *dest = s.UsageIndex <= 7 ? 5 + (int)s.UsageIndex : -1;
        break;
    case D3DDECLUSAGE_BLENDWEIGHT:
        *dest = s.UsageIndex == 0 ? 13 : -1;
        break;
    default:
        *dest = -1;
    }
    if (*dest < 0)
        *error = "unknown shader input/output usage " + std::to_string(s.Usage) + ":" + std::to_string(s.UsageIndex);
    return *dest >= 0;
}
} // namespace

ScCompileResult SC_CompileWithSystem(const std::string &text, const char *entryPoint, const char *target)
{
    ScCompileResult result;
    ID3DXBuffer *code = nullptr, *messages = nullptr;
    ID3DXConstantTable *table = nullptr;
    HRESULT hr = D3DXCompileShader(text.c_str(), (UINT)text.size(), nullptr, nullptr, entryPoint, target,
                                   kCompileFlags, &code, &messages, &table);
    // A successful compile can have messages too, its warnings, so they are collected before the
    // result is examined.
    if (messages)
    {
        result.messages.assign((const char *)messages->GetBufferPointer(), messages->GetBufferSize());
        // The buffer's size counts its closing zero. If that stayed, a blank message would not
        // test as empty and text appended later would be hidden from C string functions.
        while (!result.messages.empty() && result.messages.back() == '\0')
            result.messages.pop_back();
        messages->Release();
    }
    if (SUCCEEDED(hr) && code && table)
    {
        const uint8_t *bytes = (const uint8_t *)code->GetBufferPointer();
        result.code.assign(bytes, bytes + code->GetBufferSize());
        result.ok = true;
        // Targets start with "ps" or "vs". For a pixel shader, failing to restore the texture
        // reads overrides the compiler's success.
        if (target[0] == 'p')
            result.ok = SC_GiveTextureReads(&result);
    }
    else if (SUCCEEDED(hr))
        result.messages += code ? "\ncompilation failed - NULL constants" : "\ncompilation failed - NULL shader";
    // These are COM objects owned by this function; the code bytes have been copied into result by
    // now.
    if (table)
        table->Release();
    if (code)
        code->Release();
    return result;
}

// Fills info with the constants, the inputs and, for a vertex shader, the outputs. On failure info
// may be partly filled, so a caller must discard it, as RegisterShader does.
bool SC_ReflectWithSystem(const std::vector<uint32_t> &code, ScShaderInfo *info, std::string *error)
{
    *info = ScShaderInfo();
    if (code.empty())
    {
        *error = "the shader has no byte code";
        return false;
    }
    ID3DXConstantTable *table = nullptr;
    HRESULT hr = D3DXGetShaderConstantTable((const DWORD *)code.data(), &table);
    if (FAILED(hr) || !table)
    {
        *error = "couldn't get the constant table (" + std::to_string((long)hr) + ")";
        return false;
    }
    D3DXCONSTANTTABLE_DESC desc;
    bool ok = SUCCEEDED(table->GetDesc(&desc));
    for (UINT i = 0; ok && i < desc.Constants; ++i)
    {
        D3DXHANDLE handle = table->GetConstant(nullptr, i);
        D3DXCONSTANT_DESC c;
        UINT count = 1;
        if (!handle || FAILED(table->GetConstantDesc(handle, &c, &count)) || !c.Name)
        {
            *error = "a constant of the table cannot be read";
            ok = false;
            break;
        }
        ScConstant constant;
        constant.name = c.Name;
        switch (c.Type)
        {
        // Kind 0 is a float constant and the other kinds are samplers; ParseStatement tells the
        // two apart by testing for nonzero.
        case D3DXPT_FLOAT:
            constant.kind = 0;
            break;
        // This compiler lists a SamplerState that samples a Texture2D as a
        // plain sampler: it is the 2-D sampler of the parameter's name.
        case D3DXPT_SAMPLER:
        case D3DXPT_SAMPLER2D:
            constant.kind = 1;
            break;
        case D3DXPT_SAMPLER3D:
            constant.kind = 2;
            break;
        case D3DXPT_SAMPLERCUBE:
            constant.kind = 3;
            break;
        default:
            *error = "unknown constant type '" + std::to_string((int)c.Type) + "'";
            // Clearing ok ends the loop after this entry, and the table is still released below.
            ok = false;
        }
        constant.registerIndex = (int)c.RegisterIndex;
        constant.registerCount = (int)c.RegisterCount;
        // Registers of a column-major matrix hold columns; EmitCodeConstant then chooses the
        // transposed source matrix.
        constant.columnMajor = c.Class == D3DXPC_MATRIX_COLUMNS;
        info->constants.push_back(constant);
    }
    // The constants' names were copied into strings, so info does not depend on the table after
    // this.
    table->Release();
    if (!ok)
        return false;
    D3DXSEMANTIC semantics[MAXD3DDECLLENGTH];
    UINT count = MAXD3DDECLLENGTH;
    if (FAILED(D3DXGetShaderInputSemantics((const DWORD *)code.data(), semantics, &count)))
    {
        *error = "the shader's input semantics cannot be read";
        return false;
    }
    for (UINT i = 0; i < count; ++i)
    {
        int dest;
        if (!Destination(semantics[i], &dest, error))
            return false;
        info->inputs.push_back(dest);
    }
    // A pixel shader's outputs are render targets, not vertex streams: only
    // a vertex shader's are matched (this compiler lists five colours for
    // any pixel shader).
    if ((code[0] >> 16) == 0xFFFF)
        return true;
    // The call for the inputs stored its own count here, so the value is set again.
    count = MAXD3DDECLLENGTH;
    if (FAILED(D3DXGetShaderOutputSemantics((const DWORD *)code.data(), semantics, &count)))
    {
        *error = "the shader's output semantics cannot be read";
        return false;
    }
    for (UINT i = 0; i < count; ++i)
    {
        // Fog has no number in Destination and would fail the shader if it were not skipped here.
        if (semantics[i].Usage == D3DDECLUSAGE_POSITION || semantics[i].Usage == D3DDECLUSAGE_FOG)
            continue;
        int dest;
        if (!Destination(semantics[i], &dest, error))
            return false;
        info->outputs.push_back(dest);
    }
    return true;
}
#else
ScCompileResult SC_CompileWithSystem(const std::string &, const char *, const char *)
{
    // RegisterShader searches messages for "error", so this text alone is enough to make it reject
    // the shader.
    ScCompileResult result;
    result.messages = "error: this build has no HLSL compiler";
    return result;
}

bool SC_ReflectWithSystem(const std::vector<uint32_t> &, ScShaderInfo *, std::string *error)
{
    *error = "this build cannot read compiled shaders";
    return false;
}
#endif
