// Material files over a game tree of the test's own: real state maps,
// techniques and technique sets (shaders built by the real compiler) on the
// recording device, and material files written by the material writer.
#pragma once

#include <string>
#include <vector>

#include "renderer/material/r_material_build_local.h"
#include "renderer/material/r_techset_local.h"
#include "tests/renderer/r_technique_test.h"
#include "tools/materialwriter/materialwriter.h"

namespace rmaterialtest
{
inline std::string Replace(std::string text, const std::string &from, const std::string &to)
{
    size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// No parameter: a pass that reads nothing of the material.
inline const char kPsFlat[] = "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return float4(uv, 0, 1); }\n";

// Blending of the material's words, and culling of its own.
inline const char kBlendStateMap[] = "alphaTest { default: passthrough; }\n"
                                     "blendFunc { default: Add, One, One; }\n"
                                     "separateAlphaBlendFunc { default: passthrough; }\n"
                                     "cullFace { default: Back; }\n"
                                     "depthTest { default: passthrough; }\n"
                                     "depthWrite { default: passthrough; }\n"
                                     "colorWrite { default: passthrough; }\n"
                                     "polygonOffset { default: passthrough; }\n"
                                     "stencil { default: passthrough; }\n"
                                     "wireframe { default: passthrough; }\n";

// No rule for a material without depth write.
inline const char kPickyStateMap[] = "alphaTest { default: passthrough; }\n"
                                     "blendFunc { default: passthrough; }\n"
                                     "separateAlphaBlendFunc { default: passthrough; }\n"
                                     "cullFace { default: passthrough; }\n"
                                     "depthTest { default: passthrough; }\n"
                                     "depthWrite { mtlDepthWrite == Enable: passthrough; }\n"
                                     "colorWrite { default: passthrough; }\n"
                                     "polygonOffset { default: passthrough; }\n"
                                     "stencil { default: passthrough; }\n"
                                     "wireframe { default: passthrough; }\n";

// A pass of the flat shader under the given state map.
inline std::string FlatPass(const char *stateMap = "default")
{
    return Replace(
        Replace(Replace(rtechtest::kPass, "t_texture.hlsl", "t_flat.hlsl"), "colorMapSampler = material.colorMap;", ""),
        "\"default\"", std::string("\"") + stateMap + "\"");
}

// A pass reading the material constant of that name.
inline std::string TintPass(const char *constant)
{
    return Replace(Replace(rtechtest::kPass, "t_texture.hlsl", "t_tint.hlsl"), "colorMapSampler = material.colorMap;",
                   std::string("tint = material.") + constant + ";");
}

class MaterialFileTest : public rtechtest::TechniqueTest
{
protected:
    void SetUp() override
    {
        TechniqueTest::SetUp();
        Write("shaders/t_flat.hlsl", kPsFlat);
        Write("statemaps/blend.sm", kBlendStateMap);
        Write("statemaps/picky.sm", kPickyStateMap);
        Write("techniques/t_flat.tech", FlatPass());
        Write("techniques/t_flat_blend.tech", FlatPass("blend"));
        Write("techniques/t_two_pass.tech", FlatPass() + FlatPass("blend"));
        Write("techniques/t_picky.tech", FlatPass("picky"));
        Write("techniques/t_tex.tech", rtechtest::kPass);
        Write("techniques/t_tint.tech", TintPass("tint"));
        Material_SetTechniqueSetPreload(false);
        testconsole::g_console.clear();
    }

    void TearDown() override
    {
        R_SetWorldMaterialsForTest(nullptr, 0, 0);
        Material_SetTechniqueSetPreload(true);
        Material_ClearTechniqueSets();
        Material_ClearTechniques();
        TechniqueTest::TearDown();
    }

    void WriteSet(const std::string &name, const std::string &text) { Write("techsets/" + name + ".techset", text); }

    void WriteMaterial(const std::string &fileName, const MwMaterial &material)
    {
        std::vector<uint8_t> bytes = Mw_WriteMaterial(material);
        Write("materials/" + fileName, std::string(bytes.begin(), bytes.end()));
    }

    // A material of the set with the colour map "$white" and a "tint".
    static MwMaterial Sample(const std::string &name, const std::string &techniqueSet)
    {
        MwMaterial material;
        material.name = name;
        material.techniqueSet = techniqueSet;
        material.sortKey = 4;
        material.stateBits[0] = 0x18000000 | 0x4000 | 0x800;   // colour writes, no cull, no alpha test
        material.stateBits[1] = 0x1 | 0xC;                     // depth write, less-equal
        MwTexture texture;
        texture.sampler = "colorMap";
        texture.semantic = 2;
        texture.samplerState = 0x0A;
        texture.image = "$white";
        material.textures.push_back(texture);
        MwConstant tint;
        tint.name = "tint";
        tint.value[0] = 0.5f;
        tint.value[3] = 1.0f;
        material.constants.push_back(tint);
        return material;
    }
};
}   // namespace rmaterialtest
