// A renderer on the recording device over a game tree of the test's own,
// holding a pass-through state map and small shaders the real compiler
// builds: technique files written by a test load through the real path.
#pragma once

#include <string>

#include "renderer/material/r_shader_local.h"
#include "renderer/material/r_technique_local.h"
#include "tests/renderer/r_device_test.h"
#include "tests/support/test_fs.h"

namespace rtechtest
{
// Every section keeps what the material asked for.
inline const char kPassThroughStateMap[] = "alphaTest { default: passthrough; }\n"
                                           "blendFunc { default: passthrough; }\n"
                                           "separateAlphaBlendFunc { default: passthrough; }\n"
                                           "cullFace { default: passthrough; }\n"
                                           "depthTest { default: passthrough; }\n"
                                           "depthWrite { default: passthrough; }\n"
                                           "colorWrite { default: passthrough; }\n"
                                           "polygonOffset { default: passthrough; }\n"
                                           "stencil { default: passthrough; }\n"
                                           "wireframe { default: passthrough; }\n";

// The transform, declared row by row.
inline const char kVsRows[] = "row_major float4x4 worldViewProjectionMatrix;\n"
                              "struct VsIn { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
                              "struct VsOut { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
                              "VsOut vs_main(VsIn v)\n"
                              "{\n"
                              "    VsOut o;\n"
                              "    o.position = mul(v.position, worldViewProjectionMatrix);\n"
                              "    o.uv = v.uv;\n"
                              "    return o;\n"
                              "}\n";

// The same transform in the compiler's default, column-major packing.
inline const char kVsColumns[] = "float4x4 worldViewProjectionMatrix;\n"
                                 "struct VsIn { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
                                 "struct VsOut { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
                                 "VsOut vs_main(VsIn v)\n"
                                 "{\n"
                                 "    VsOut o;\n"
                                 "    o.position = mul(v.position, worldViewProjectionMatrix);\n"
                                 "    o.uv = v.uv;\n"
                                 "    return o;\n"
                                 "}\n";

// Reads a second texture coordinate.
inline const char kVsTwoUv[] =
    "row_major float4x4 worldViewProjectionMatrix;\n"
    "struct VsIn { float4 position : POSITION; float2 uv : TEXCOORD0; float2 uv1 : TEXCOORD1; };\n"
    "struct VsOut { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
    "VsOut vs_main(VsIn v)\n"
    "{\n"
    "    VsOut o;\n"
    "    o.position = mul(v.position, worldViewProjectionMatrix);\n"
    "    o.uv = v.uv + v.uv1;\n"
    "    return o;\n"
    "}\n";

// No parameter at all.
inline const char kVsBare[] = "float4 vs_main(float4 position : POSITION) : POSITION { return position; }\n";

// A material texture, a "__" constant and a code texture by its sampler's name.
inline const char kPsTexture[] =
    "Texture2D colorMap;\n"
    "SamplerState colorMapSampler;\n"
    "Texture2D lightmapPrimary;\n"
    "SamplerState lightmapSamplerPrimary;\n"
    "float4 __zero;\n"
    "float4 ps_main(float2 uv : TEXCOORD0) : COLOR\n"
    "{\n"
    "    return colorMap.Sample(colorMapSampler, uv) * lightmapPrimary.Sample(lightmapSamplerPrimary, uv) + __zero;\n"
    "}\n";

// A constant no name gives a default.
inline const char kPsTint[] = "float4 tint;\n"
                              "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return tint * uv.x; }\n";

// 65 constant registers.
inline const char kPsMany[] = "float4 k[65];\n"
                              "float4 ps_main(float2 uv : TEXCOORD0) : COLOR\n"
                              "{\n"
                              "    float4 s = 0;\n"
                              "    for (int i = 0; i < 65; ++i)\n"
                              "        s += k[i] * uv.x;\n"
                              "    return s;\n"
                              "}\n";

// A pass of the row-major transform and the textured pixel shader.
inline const char kPass[] = "{\n"
                            "    stateMap \"default\";\n"
                            "    vertexShader 3.0 \"t_rows.hlsl\"\n"
                            "    {\n"
                            "    }\n"
                            "    pixelShader 3.0 \"t_texture.hlsl\"\n"
                            "    {\n"
                            "        colorMapSampler = material.colorMap;\n"
                            "    }\n"
                            "    vertex.position = code.position;\n"
                            "    vertex.texcoord[0] = code.texcoord[0];\n"
                            "}\n";

// The text with the first occurrence of from replaced (a test fails when
// there is none).
inline std::string Replace(std::string text, const std::string &from, const std::string &to)
{
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

class TechniqueTest : public rdevicetest::DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        root = fstest::MakeRoot("techtest");
        Write("statemaps/default.sm", kPassThroughStateMap);
        Write("shaders/t_rows.hlsl", kVsRows);
        Write("shaders/t_columns.hlsl", kVsColumns);
        Write("shaders/t_two_uv.hlsl", kVsTwoUv);
        Write("shaders/t_bare.hlsl", kVsBare);
        Write("shaders/t_texture.hlsl", kPsTexture);
        Write("shaders/t_tint.hlsl", kPsTint);
        Write("shaders/t_many.hlsl", kPsMany);
        // Loose files of the main folder are refused; the development
        // folder takes them.
        fileSystem.Start(root);
        fstest::SetDvar("fs_usedevdir", "1");
        FS_Shutdown();
        FS_InitFilesystem();
        Start();
    }

    void TearDown() override
    {
        Material_ClearTechniqueRegistries();
        Material_ClearShaderRegistries();
        Material_ClearStateMaps();
        Material_ClearShaderLibrary();
        DeviceTest::TearDown();
        fileSystem.Stop();
        fstest::RemoveTree(root);
    }

    void Write(const std::string &path, const std::string &text)
    {
        std::string osPath = root + "\\base\\raw\\" + path;
        for (char &c : osPath)
            if (c == '/')
                c = '\\';
        fstest::WriteEveryByte(osPath, text);
    }

    // The technique file written and loaded for the shader model 3.0 renderer.
    MaterialTechnique *Load(const char *name, const std::string &text)
    {
        Write(std::string("techniques/") + name + ".tech", text);
        return Material_LoadTechnique(name, 1);
    }

    static bool Printed(const std::string &text) { return testconsole::g_console.find(text) != std::string::npos; }

    std::string root;
    fstest::OwnFileSystem fileSystem;
};
}   // namespace rtechtest
