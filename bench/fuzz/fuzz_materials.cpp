// Long runs of damaged material files and layered names through the real
// registration path: fuzz_materials [seed [count]]. Each case writes a
// damaged material file and registers it (Material_RegisterLoose: the file
// system, the reader, the registry) on the recording device; the same bytes
// are also read from a buffer that ends at a no-access page, so a read past
// the file faults at once; and a layered name is registered over three good
// world materials. A crash, a hang, an error that escapes, or a material
// whose state bits do not cover its techniques ends the run.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <thread>
#include <vector>

#include "bench/fuzz/fuzz_file_system.h"
#include "bench/fuzz/fuzz_watch.h"
#include "core/core.h"
#include "renderer/material/r_material_build_local.h"
#include "renderer/material/r_shader_local.h"
#include "renderer/material/r_techset_local.h"
#include "renderer/r_local.h"
#include "tests/support/fake_d3d9.h"
#include "tests/support/material_file_damage.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_files.h"
#include "tests/support/test_guard.h"
#include "tests/support/test_random.h"

namespace
{
// Puts each damaged material file through the registry and through Material_LoadFromFile against
// one small set of techniques, state map and shader that stays the same for the whole run. The
// text builders and SetName supply files that main writes before the first registration, and names
// tie them together: a technique set names a technique, which names the state map "fuzz" and this
// shader. Check then judges the materials a case got. Device, hunk and shader library must be up
// before anything is registered, and startRegistry must follow ResetMaterials, because the world
// materials go with the hunk.
const char kShader[] = "float4x4 worldViewProjectionMatrix;\n"
                       "float4 tint;\n"
                       "Texture2D colorMap;\n"
                       "SamplerState colorMapSampler;\n"
                       "struct VsOut { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
                       "VsOut vs_main(float4 position : POSITION, float2 uv : TEXCOORD0)\n"
                       "{\n"
                       "    VsOut o;\n"
                       "    o.position = mul(position, worldViewProjectionMatrix);\n"
                       "    o.uv = uv;\n"
                       "    return o;\n"
                       "}\n"
                       "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return colorMap.Sample(colorMapSampler, uv) * tint; }\n";

// Every section gets one default rule, as in "cullFace { default: passthrough; }", so this map
// sets no state of its own.
std::string StateMapText()
{
    std::string text;
    for (const char *section : {"alphaTest", "blendFunc", "separateAlphaBlendFunc", "cullFace", "depthTest",
                                "depthWrite", "colorWrite", "polygonOffset", "stencil", "wireframe"})
        text += std::string(section) + " { default: passthrough; }\n";
    return text;
}

// The names on the left must be ones kShader declares. With readsMaterial the texture and tint
// come from the material itself; without it they are sampler.white and colorTint1, the form that
// the set l_sm_r0c0_r1c1 uses.
std::string TechniqueText(bool readsMaterial)
{
    return std::string("{\n"
                       "    stateMap \"fuzz\";\n"
                       "    vertexShader 3.0 \"fuzz_material.hlsl\" { }\n"
                       "    pixelShader 3.0 \"fuzz_material.hlsl\"\n"
                       "    {\n") +
           (readsMaterial ? "        colorMapSampler = material.colorMap;\n        tint = material.tint;\n"
                          : "        colorMapSampler = sampler.white;\n        tint = material.colorTint1;\n") +
           "    }\n"
           "    vertex.position = code.position;\n"
           "    vertex.texcoord[0] = code.texcoord[0];\n"
           "}\n";
}

// Everything the cases made lives on the hunk: the images' textures go
// first, then every registry, then the hunk itself.
void ResetMaterials()
{
    R_ShutdownImageTable();
    Material_Shutdown();
    Material_ClearShaderLibrary();
    Com_ReleaseHunkMemory();
    // The same size as at start-up, 32 << 20 or 33554432 bytes. The hunk is back before the shader
    // library is loaded, which is the order main uses too.
    Com_InitHunkMemoryOfSize(32 << 20);
    R_LoadShaderLibrary();
}

// Returns null when nothing is wrong, otherwise a literal that names the first problem found, so
// the caller prints it and frees nothing.
const char *Check(const Material *material)
{
    // The default material (and its copies) may be a stand-in's, with nothing.
    if (material == rgp_defaultMaterial)
        return nullptr;
    if (!material || !material->techniqueSet)
        return material ? "a material without a technique set" : "no material";
    for (int type = 0; type < TECHNIQUE_COUNT; ++type)
    {
        const MaterialTechnique *technique = material->techniqueSet->techniques[type];
        const int entry = material->stateBitsEntry[type];
        // The rows a technique uses start at entry and run for passCount, so their sum may equal
        // stateBitsCount but not exceed it. With 3 rows, entry 2 and one pass give 3 and are
        // accepted; two passes give 4 and are reported. A slot without a technique is skipped
        // whatever its entry says.
        if (technique &&
            (entry == MTL_STATE_BITS_ENTRY_NONE || entry + technique->passCount > material->stateBitsCount))
            return "a technique's state bits lie outside the table";
    }
    return nullptr;
}

bool Write(const std::string &path, const std::vector<uint8_t> &bytes)
{
    return testfiles::WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
}

// kind must be 0 to 4; it is not checked here. The order has to match the prefixes array in main,
// since the same number picks from both: kind 3 is "w/" there and "w_fuzz" here.
const char *SetName(int kind)
{
    const char *const names[] = {"fuzz", "m_fuzz", "mc_fuzz", "w_fuzz", "wc_fuzz"};
    return names[kind];
}
}   // namespace

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 20000;
    fuzzfs::StartQuietFileReader("fuzz_materials",
                                 {"materials", "techsets", "techniques", "statemaps", "shaders\\lib", "images"});
    R_RegisterDvars();
    faked3d::Reset();
    faked3d::SetCallLog(false);
    r_dx.device = faked3d::NewDevice();
    Com_InitHunkMemoryOfSize(32 << 20);
    R_LoadShaderLibrary();
    Material_SetTechniqueSetPreload(false);

    const std::string shared = fuzzfs::Root() + "\\base\\main_shared\\";
    bool written =
        testfiles::WriteWholeFile(shared + "statemaps\\fuzz.sm", StateMapText()) &&
        testfiles::WriteWholeFile(shared + "techniques\\fuzz.tech", TechniqueText(true)) &&
        testfiles::WriteWholeFile(shared + "techniques\\fuzz_layered.tech", TechniqueText(false)) &&
        testfiles::WriteWholeFile(shared + "shaders\\fuzz_material.hlsl", kShader) &&
        testfiles::WriteWholeFile(shared + "techsets\\l_sm_r0c0_r1c1.techset", "\"unlit\": fuzz_layered;\n") &&
        testfiles::WriteWholeFile(shared + "techsets\\w_l_sm_r0c0.techset", "\"unlit\": fuzz;\n");
    for (int kind = 0; kind < 5; ++kind)
        written = written && testfiles::WriteWholeFile(shared + "techsets\\" + SetName(kind) + ".techset",
                                                       "\"unlit\": fuzz;\n\"lit\": fuzz;\n");
    // Each case damages a new copy of these bytes, so damage does not build up from one case to
    // the next.
    const std::vector<uint8_t> good = Mw_WriteMaterial(materialdamage::SampleMaterial("fuzz", true));
    MwMaterial fallback = materialdamage::SampleMaterial("fuzz", false);
    fallback.name = "$default";
    // The sample is built for l_sm_r0c0, whose set was written as w_l_sm_r0c0, which is why
    // startRegistry asks for the layers with the "w/" prefix.
    MwMaterial layer = materialdamage::SampleMaterial("l_sm_r0c0", false);
    written = written && Write(shared + "materials\\$default", Mw_WriteMaterial(fallback));
    for (const char *name : {"layer0", "layer1", "layer2"})
    {
        layer.name = name;
        written = written && Write(shared + "materials\\" + name, Mw_WriteMaterial(layer));
    }
    if (!written)
    {
        printf("seed %u: cannot write the sample files\n", seed);
        return 1;
    }

    Material *world[3] = {};
    // Used at the start and after each ResetMaterials. It captures world by reference and fills it
    // again, since pointers from before a reset lead into released hunk memory.
    auto startRegistry = [&]
    {
        Material_RegisterLoose("$default", 0);
        for (int i = 0; i < 3; ++i)
            world[i] = Material_RegisterLoose((std::string("w/layer") + std::to_string(i)).c_str(), 0);
        R_SetWorldMaterialsForTest(world, 3, 10);
    };
    startRegistry();
    if (!Write(shared + "materials\\fuzz_good", good))
        return 1;
    const Material *goodMaterial = Material_RegisterLoose("w/fuzz_good", 0);
    // This is a note and does not end the run: the cases still work, but their damage would then
    // start from a file that is not accepted as it stands.
    if (!goodMaterial || goodMaterial == rgp_defaultMaterial || goodMaterial->textureCount != 2)
        printf("seed %u: note: the undamaged file does not register as itself\n", seed);

    // Started after the setup, so the 30 second limit covers the cases alone. The thread is
    // detached because destroying a joinable std::thread would terminate the process.
    std::thread(fuzzwatch::Watch, seed, 30L).detach();
    long loaded = 0;
    for (long i = 0; i < count; ++i)
    {
        // Case i has its own stream, so with seed 1 case 70 draws from seed 71, and running seed
        // 71 with count 1 repeats its draws, under the file name fuzz0 instead of fuzz6. The
        // messages below print the run's seed; add the case number to get the case's own.
        testrandom::Random rng = testrandom::Stream(seed + (unsigned)i, "material file");
        fuzzwatch::g_currentSeed = seed + (unsigned)i;
        const std::vector<uint8_t> bytes = materialdamage::Damage(rng, good);
        const int kind = (int)rng.Below(5);
        const char *const prefixes[] = {"", "m/", "mc/", "w/", "wc/"};
        const std::string fileName = "fuzz" + std::to_string(i % 64);
        if (!Write(shared + "materials\\" + fileName, bytes))
        {
            printf("seed %u case %ld: cannot write the file\n", seed, i);
            return 1;
        }
        const std::string layeredName = materialdamage::LayeredName(rng);
        R_SetWorldMaterialsForTest(world, 3, rng.Below(2) ? 9 : 10);
        const Material *registered = nullptr;
        const Material *guarded = nullptr;
        const Material *layered = nullptr;
        testerrors::Raised raised = testerrors::RaiseOf(
            [&]
            {
                registered = Material_RegisterLoose((prefixes[kind] + fileName).c_str(), 0);
                // The buffer is gone when the lambda ends, while the material read from it is
                // checked afterwards. Being read-only, it also makes a write into the file's bytes
                // fault. If it cannot be set up, guarded stays null and the case goes on.
                testguard::GuardedBuffer buffer(bytes);
                if (buffer.ok && buffer.MakeReadOnly())
                    guarded = Material_LoadFromFile(buffer.data, buffer.size, fileName.c_str(), kind, 0);
                layered = Material_RegisterLoose(layeredName.c_str(), 0);
            });
        // A code of zero or more means an error left the calls above. The pointers may then be
        // only partly filled in, so the run ends before they are checked.
        if (raised.code >= 0)
        {
            printf("seed %u case %ld: error %d escaped: %s\n", seed, i, raised.code, raised.message.c_str());
            return 1;
        }
        for (const Material *material : {registered, guarded, layered})
        {
            if (material == guarded && !guarded)
                continue;
            if (const char *problem = Check(material))
            {
                printf("seed %u case %ld: %s\n", seed, i, problem);
                return 1;
            }
        }
        // Counts the direct read, because a registration can hand back the default material and so
        // does not show that the file was read.
        loaded += guarded != nullptr;
        // File names repeat every 64 cases, and the reset falls after the 64th. Case 63 uses
        // fuzz63 and empties the registry, then case 64 writes fuzz0 again, so no file name comes
        // up twice between two resets.
        if (i % 64 == 63)
        {
            ResetMaterials();
            startRegistry();
        }
        ++fuzzwatch::g_progress;
    }
    Material_Shutdown();
    printf("seed %u: %ld cases, %ld files read whole, none unsound\n", seed, count, loaded);
    return 0;
}
