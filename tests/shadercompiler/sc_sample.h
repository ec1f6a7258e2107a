// A small content folder of our own for the shader compiler's tests: two
// technique sets, three techniques, shaders with a library include, and a
// state map. Tests write it (with changes) into their working folder.
#pragma once

#include <map>
#include <string>

#include "tests/support/test_files.h"
#include "tools/shadercompiler/shadercompiler.h"

namespace scsample
{
using Files = std::map<std::string, std::string>;

// Keys are paths below the content folder with forward slashes, and values are whole file texts.
// Each call builds a new map, so a test can change or add entries before handing it to Write.
// Tests search these texts for exact pieces, such as "3.0" or a whole tabbed line, so spelling and
// white space matter.
inline Files Content()
{
    Files f;
    f["statemaps/default.sm"] = "";
    for (const char *section : {"alphaTest", "blendFunc", "separateAlphaBlendFunc", "cullFace", "depthTest",
                                "depthWrite", "colorWrite", "polygonOffset", "stencil", "wireframe"})
        f["statemaps/default.sm"] += std::string(section) + "\n{\n\tdefault:\n\t\tpassthrough;\n}\n";
    f["shaders/lib/transform.hlsl"] = "// the one matrix every pass needs\nfloat4x4 worldViewProjectionMatrix;\n";
    f["shaders/lib/color.hlsl"] = "float4 tintColor;\n";
    // Shader files have no extension. A shader must name a library file with its folder, as in
    // "lib/transform.hlsl".
    f["shaders/depth_vs"] =
        "#include \"lib/transform.hlsl\"\n"
        "float4 vs_main(float4 p : POSITION) : POSITION { return mul(p, worldViewProjectionMatrix); }\n";
    // No technique assigns __zero. The compiler supplies its value, so the empty pixelShader block
    // in zprepass is enough.
    f["shaders/depth_ps"] = "float4 __zero;\nfloat4 ps_main() : COLOR { return __zero; }\n";
    // Each input in VSIn needs its own vertex line in the technique. The assignment to o.t must
    // stay on the ninth line of this text, because a test expects a compile error reported there.
    f["shaders/unlit_vs"] =
        "#include \"lib/transform.hlsl\"\n"
        "#include \"lib/color.hlsl\"\n"
        "struct VSIn { float4 p : POSITION; float2 t : TEXCOORD0; float4 c : COLOR0; };\n"
        "struct VSOut { float4 p : POSITION; float2 t : TEXCOORD0; float4 c : COLOR0; };\n"
        "VSOut vs_main(VSIn i)\n{\n\tVSOut o;\n\to.p = mul(i.p, worldViewProjectionMatrix);\n"
        "\to.t = i.t;\n\to.c = i.c * tintColor;\n\treturn o;\n}\n";
    f["shaders/unlit_ps"] =
        "Texture2D colorMap;\nSamplerState colorMapSampler;\n"
        "float4 ps_main(float2 t : TEXCOORD0, float4 c : COLOR0) : COLOR\n"
        "{\n\treturn colorMap.Sample(colorMapSampler, t) * c;\n}\n";
    f["techniques/zprepass.tech"] = "{\n\tstateMap \"default\";\n"
                                    "\tvertexShader 3.0 \"depth_vs\"\n\t{\n\t}\n"
                                    "\tpixelShader 3.0 \"depth_ps\"\n\t{\n\t}\n"
                                    "\tvertex.position = code.position;\n}\n";
    // tintColor is a float4 but gets three numbers here; w is filled with 1, giving (1, 0.5, -2,
    // 1).
    f["techniques/unlit.tech"] = "{\n\tstateMap \"default\";\n"
                                 "\tvertexShader 3.0 \"unlit_vs\"\n\t{\n"
                                 "\t\ttintColor = float3( 1, 0.5, -2 );\n\t}\n"
                                 "\tpixelShader 3.0 \"unlit_ps\"\n\t{\n"
                                 "\t\tcolorMapSampler = material.colorMap;\n\t}\n"
                                 "\tvertex.position = code.position;\n"
                                 "\tvertex.texcoord[0] = code.texcoord[0];\n"
                                 "\tvertex.color[0] = code.color;\n}\n";
    // The same vertex shader as "unlit", another pixel shader.
    f["shaders/white_ps"] = "float4 ps_main(float2 t : TEXCOORD0, float4 c : COLOR0) : COLOR { return c; }\n";
    f["techniques/white.tech"] = "{\n\tstateMap \"default\";\n"
                                 "\tvertexShader 3.0 \"unlit_vs\"\n\t{\n"
                                 "\t\ttintColor = float4( 1, 1, 1, 1 );\n\t}\n"
                                 "\tpixelShader 3.0 \"white_ps\"\n\t{\n\t}\n"
                                 "\tvertex.position = code.position;\n"
                                 "\tvertex.texcoord[0] = code.texcoord[0];\n"
                                 "\tvertex.color[0] = code.color;\n}\n";
    // Labels stacked before a name share that technique. The last label names a technique that has
    // no file, and the set must still compile.
    f["techsets/sample.techset"] = "\"depth prepass\":\n\"build floatz\":\n\tzprepass;\n\n"
                                   "\"unlit\":\n\"emissive\":\n\tunlit;\n\n"
                                   "\"fakelight normal\":\n\tnosuchtechnique;\n";
    f["techsets/white.techset"] = "\"unlit\":\n\twhite;\n\"depth prepass\":\n\tzprepass;\n";
    return f;
}

// Writes the files into a fresh folder `name` of the working folder and
// returns its path.
inline std::string Write(const std::string &name, const Files &files)
{
    const std::string root = testfiles::WorkingFolder() + "\\" + name;
    // Without this, a file that an earlier test wrote but this map lacks would still be found by
    // the compiler.
    testfiles::RemoveTree(root);
    for (const auto &file : files)
    {
        std::string path = root + "/" + file.first;
        // The slash added above guarantees a match: "shaders/lib/color.hlsl" makes the folder
        // root/shaders/lib.
        testfiles::MakeFolders(path.substr(0, path.find_last_of('/')));
        testfiles::WriteWholeFile(path, file.second);
    }
    return root;
}

// Tests check ok first, then read error after a refusal, or set and dependencies after a success.
struct Compiled
{
    bool ok;
    std::string error;
    ScTechSet set;
    std::vector<std::string> dependencies;
};

// A refusal is returned, not asserted, because some tests expect one.
inline Compiled Compile(const std::string &root, const std::string &set, int renderer = 1)
{
    Compiled c;
    ScOptions options;
    options.content = root;
    options.renderer = renderer;
    c.ok = SC_CompileTechSet(options, set, &c.set, &c.dependencies, &c.error);
    return c;
}

// Gives an index into set.techniques, or -1 when the type has no technique, so rule out -1 before
// indexing with it. The type itself is not range-checked.
inline int Slot(const Compiled &c, int type)
{
    return c.set.slots[type];
}
} // namespace scsample
