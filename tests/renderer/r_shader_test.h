// Shader tests over a game tree of their own: shader files under
// base\main_shared\shaders (main refuses loose files), the cache in the
// per-user folder, a fake compiler that counts its calls (or the system's
// D3DX compiler) and, where device objects are made, a device of the
// recording fake.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <d3dx9.h>

#include <string.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "renderer/material/r_shader_local.h"
#include "renderer/r_local.h"
#include "tests/support/fake_d3d9.h"
#include "tests/support/test_files.h"
#include "tests/support/test_fs.h"

namespace rshadertest
{
using testconsole::g_console;

// A constant table from the real compiler, for the fake's answers.
inline ID3DXConstantTable *RealConstantTable()
{
    static ID3DXConstantTable *table;
    if (!table)
    {
        const char source[] = "float4 vs_main(float4 p : POSITION) : POSITION { return p; }\n";
        ID3DXBuffer *code = nullptr;
        D3DXCompileShader(source, (UINT)strlen(source), nullptr, nullptr, "vs_main", "vs_2_0", 0x10002, &code, nullptr,
                          &table);
        if (code)
            code->Release();
    }
    return table;
}

// What the fake compiler saw and is to answer.
struct FakeCompiler
{
    int calls = 0;
    std::vector<std::string> texts;
    std::vector<std::string> targets;
    std::vector<std::string> entryPoints;
    DWORD flags = 0;
    std::string messages;   // handed back when not empty
    HRESULT result = S_OK;
    bool noCode = false;
    bool noConstants = false;
};
inline FakeCompiler g_fake;

inline ID3DXBuffer *Buffer(const void *data, size_t size)
{
    ID3DXBuffer *buffer = nullptr;
    D3DXCreateBuffer((DWORD)size, &buffer);
    memcpy(buffer->GetBufferPointer(), data, size);
    return buffer;
}

// The fake's code: the target's version token, a comment holding the CRC-32
// of the text, the end token.
inline std::vector<uint32_t> FakeCode(const std::string &text, const std::string &target)
{
    uint32_t kind = target[0] == 'p' ? 0xFFFF0000u : 0xFFFE0000u;
    uint32_t version = (uint32_t)(target[3] - '0') << 8 | (uint32_t)(target[5] - '0');
    return {kind | version, 0x0001FFFEu, Com_Crc32(0, text.data(), (int)text.size()), 0x0000FFFFu};
}

inline HRESULT WINAPI FakeCompile(LPCSTR text, UINT length, const D3DXMACRO *, LPD3DXINCLUDE, LPCSTR entryPoint,
                                  LPCSTR target, DWORD flags, LPD3DXBUFFER *code, LPD3DXBUFFER *messages,
                                  LPD3DXCONSTANTTABLE *constants)
{
    ++g_fake.calls;
    g_fake.texts.emplace_back(text, length);
    g_fake.targets.emplace_back(target);
    g_fake.entryPoints.emplace_back(entryPoint);
    g_fake.flags = flags;
    *code = nullptr;
    *messages = nullptr;
    *constants = nullptr;
    if (!g_fake.messages.empty())
        *messages = Buffer(g_fake.messages.c_str(), g_fake.messages.size() + 1);
    if (FAILED(g_fake.result))
        return g_fake.result;
    if (!g_fake.noCode)
    {
        std::vector<uint32_t> words = FakeCode(g_fake.texts.back(), target);
        *code = Buffer(words.data(), words.size() * 4);
    }
    if (!g_fake.noConstants)
    {
        *constants = RealConstantTable();
        (*constants)->AddRef();
    }
    return S_OK;
}

// The defines block in front of every shader text.
inline std::string Defines(bool isPixelShader)
{
    return std::string("#define SET_TARGET 1\n"
                       "#define viewProj\t\t\t\tviewProjectionMatrix\n"
                       "#define worldIT  \t\t\t\tworldMatrix\n"
                       "#define world\t\t\t\t\tworldMatrix\n"
                       "#define view \t\t\t\t\tviewMatrix\n"
                       "#define viewInverse  \t\t\tinverseViewMatrix\n"
                       "#define Projection  \t\t\tprojectionMatrix\n"
                       "#define PC\n"
                       "#define WEX_PC 1\n"
                       "#define CONFIG_RELATIVE_WORLD  1\n") +
           (isPixelShader ? "#define IS_VERTEX_SHADER 0\n#define IS_PIXEL_SHADER 1\n"
                          : "#define IS_VERTEX_SHADER 1\n#define IS_PIXEL_SHADER 0\n");
}

inline int Count(const std::string &text, const std::string &part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Sets a file's last write time the given seconds back: files that settled
// long ago are the ones a later session only looks at.
inline void SetWrittenAgo(const std::string &path, int seconds)
{
    EXPECT_TRUE(testfiles::SetWrittenAgo(path, seconds)) << path;
}

class ShaderTest : public fstest::TreeTest
{
protected:
    void SetUp() override
    {
        fstest::TreeTest::SetUp();
        fstest::MakeFolders(base + "\\main_shared\\shaders\\lib");
        fstest::StartFileSystem(root);
        R_RegisterDvars();
        Com_InitHunkMemoryOfSize(16 << 20);
        Material_ClearShaderLibrary();
        Material_ClearShaderRegistries();
        Material_ResetShaderCacheCleanup();
        // A tree of its own is a new run: nothing of another test's files is kept.
        Material_ForgetShaderFiles();
        g_fake = FakeCompiler{};
        Material_SetShaderCompiler(FakeCompile);
        g_console.clear();
    }

    void TearDown() override
    {
        Material_ClearShaderRegistries();
        Material_ClearShaderLibrary();
        Material_SetShaderCompiler(nullptr);
        Material_ResetShaderCacheCleanup();
        if (r_dx.device)
        {
            r_dx.device->Release();
            r_dx.device = nullptr;
        }
        Com_ReleaseHunkMemory();
        fstest::TreeTest::TearDown();
    }

    // A file of the game folder ("shaders/lib/a.hlsl").
    void Put(const std::string &name, const std::string &contents)
    {
        std::string path = base + "\\main_shared\\" + name;
        for (char &c : path)
            if (c == '/')
                c = '\\';
        fstest::WriteText(path, contents);
    }

    // The assembled text of a shader, or "<failed>".
    std::string Assemble(const char *name, bool isPixelShader = false)
    {
        memory.assign(R_SHADER_TEXT_SIZE_LIMIT, 0);
        int length = Material_AssembleShaderText(&text, name, isPixelShader, memory.data());
        if (!length)
            return "<failed>";
        EXPECT_EQ((int)strlen(memory.data()), length);
        return std::string(memory.data(), (size_t)length);
    }

    // The file names in the cache folder.
    std::vector<std::string> CacheFiles(int version = SHADER_CACHE_VERSION)
    {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        std::string pattern = appData + "\\shadercache" + std::to_string(version) + "\\*";
        HANDLE find = FindFirstFileA(pattern.c_str(), &found);
        if (find == INVALID_HANDLE_VALUE)
            return names;
        do
        {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(found.cFileName);
        } while (FindNextFileA(find, &found));
        FindClose(find);
        return names;
    }

    void UseFakeDevice()
    {
        faked3d::Reset();
        r_dx.device = faked3d::NewDevice();
        faked3d::ClearCalls();
    }

    ShaderText text;
    std::vector<char> memory;
};
}   // namespace rshadertest
