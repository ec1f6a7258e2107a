// The shader compiler on our sample content with the system's compiler:
// technique-set slots, the binding of parameters to arguments, vertex
// routings, and the refusals of bad technique files.
#include <gtest/gtest.h>

#include <string.h>

#include "tests/shadercompiler/sc_sample.h"

namespace
{
// Packs a code constant the way the compiler stores it: index in the low 16 bits, first row in the
// next 8, row count in the top 8. Code(127, 0, 4) is 0x0400007F. Nothing is masked, so an index
// above 65535 or a first row above 255 would spill into the next part.
uint32_t Code(int index, int firstRow, int rowCount)
{
    return (uint32_t)index | ((uint32_t)firstRow << 16) | ((uint32_t)rowCount << 24);
}

// Follows one compiled set from its slots to techniques, passes, arguments and shaders. The
// expected numbers all come from the texts in scsample::Content, so a change there usually needs
// one here.
TEST(ShaderCompilerTest, SampleSetSlotsArgumentsAndRouting)
{
    scsample::Compiled c = scsample::Compile(scsample::Write("sc_sample", scsample::Content()), "sample");
    ASSERT_TRUE(c.ok) << c.error;
    // Two labels share one technique; the label of a type this build does
    // not load registers nothing, and its technique file is never read.
    ASSERT_EQ(c.set.techniques.size(), 2u);
    EXPECT_EQ(scsample::Slot(c, 0), scsample::Slot(c, 1));
    EXPECT_EQ(scsample::Slot(c, 4), scsample::Slot(c, 5));
    EXPECT_EQ(scsample::Slot(c, 49), -1);
    // These types have no label in the set. An unused slot must be -1, since 0 is a valid
    // technique index.
    for (int type : {2, 3, 6, 8, 58})
        EXPECT_EQ(scsample::Slot(c, type), -1) << type;

    const ScTechnique &zprepass = c.set.techniques[scsample::Slot(c, 0)];
    EXPECT_EQ(zprepass.name, "zprepass");
    EXPECT_EQ(zprepass.flags, 0x4);
    ASSERT_EQ(zprepass.passes.size(), 1u);
    const ScPass &depth = zprepass.passes[0];
    // The column-major matrix takes the transposed form (127) in one
    // argument of four rows; "__zero" is the literal (0, 0, 0, 0).
    ASSERT_EQ(depth.args.size(), 2u);
    EXPECT_EQ(depth.args[0].type, 3);
    EXPECT_EQ(depth.args[0].value, Code(127, 0, 4));
    // The matrix is counted in the first group and the literal in the third, which leaves the
    // second empty. The same 1, 0, 1 opens the pass line checked below.
    EXPECT_EQ(depth.counts[0], 1);
    EXPECT_EQ(depth.args[1].type, 7);
    for (float v : depth.args[1].literal)
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(depth.counts[2], 1);
    // One pair: source 0, position, goes to destination 0, position.
    EXPECT_EQ(depth.routing, (std::vector<uint8_t>{0, 0}));
    // The pass's state map, by name without its quotes, goes into the
    // compiled file as the pass's second line.
    EXPECT_EQ(depth.stateMap, "default");
    EXPECT_NE(SC_WriteCompiled(c.set).find("\npass 1 0 1 0\nstatemap default\ndecl "), std::string::npos);

    const ScTechnique &unlit = c.set.techniques[scsample::Slot(c, 4)];
    ASSERT_EQ(unlit.passes.size(), 1u);
    const ScPass &pass = unlit.passes[0];
    // The matrix comes first, as in the depth pass, followed by the tint literal and the texture
    // for the sampler.
    ASSERT_EQ(pass.args.size(), 3u);
    EXPECT_EQ(pass.args[1].type, 1);    // the vertex literal, w filled with 1
    const float tint[4] = {1.0f, 0.5f, -2.0f, 1.0f};
    EXPECT_EQ(memcmp(pass.args[1].literal, tint, 16), 0);
    EXPECT_EQ(pass.args[2].type, 2);    // the material texture by its name's hash
    // The hash covers the name after "material.", not the name of the sampler that it is assigned
    // to.
    EXPECT_EQ(pass.args[2].value, SC_HashName("colorMap"));
    // The hash ignores case, so the same texture name in another case gives the same value.
    EXPECT_EQ(SC_HashName("colorMap"), SC_HashName("COLORMAP"));
    // Routing pairs sorted by source: position, color, texcoord[0].
    EXPECT_EQ(pass.routing, (std::vector<uint8_t>{0, 0, 1, 2, 2, 5}));
    EXPECT_EQ(pass.hasOptionalSource, 0);
    // Shader model 3.0, built for renderer 1, shared by name.
    EXPECT_EQ(c.set.shaders.size(), 4u);
    EXPECT_EQ(c.set.shaders[pass.vertexShader].loadForRenderer, 1);
    // Direct3D 9 byte code starts with a version word: 0xFFFE marks a vertex shader and 0xFFFF a
    // pixel shader, and the low half holds the major and minor version, 0x0300 for 3.0.
    EXPECT_EQ(c.set.shaders[pass.vertexShader].code[0], 0xFFFE0300u);
    EXPECT_EQ(c.set.shaders[pass.pixelShader].code[0], 0xFFFF0300u);
    // Every file read is a dependency, the library files too.
    bool library = false;
    // Matched as part of the path, since the working folder differs between machines. unlit_vs
    // reaches this file through its include, so finding it shows that includes are recorded.
    for (const std::string &d : c.dependencies)
        library = library || d.find("shaders/lib/color.hlsl") != std::string::npos;
    EXPECT_TRUE(library);
}

TEST(ShaderCompilerTest, ShaderModelTwoRendererCompilesForTheVersionGiven)
{
    scsample::Files files = scsample::Content();
    // Changes the first "3.0" in the file, which belongs to the vertex shader; the pixel shader
    // still asks for 3.0. If the text were not found, replace would throw.
    files["techniques/zprepass.tech"].replace(files["techniques/zprepass.tech"].find("3.0"), 3, "2.0");
    scsample::Compiled c = scsample::Compile(scsample::Write("sc_model2", files), "white", 0);
    ASSERT_TRUE(c.ok) << c.error;
    const ScPass &depth = c.set.techniques[scsample::Slot(c, 0)].passes[0];
    EXPECT_EQ(c.set.shaders[depth.vertexShader].code[0], 0xFFFE0200u);
    EXPECT_EQ(c.set.shaders[depth.vertexShader].loadForRenderer, 0);
}

// The sample file is a single pass block, so repeating its text adds passes. The unfinished fifth
// block could not be parsed, so a successful compile shows that reading stops after four.
TEST(ShaderCompilerTest, FifthPassIsNotRead)
{
    scsample::Files files = scsample::Content();
    std::string pass = files["techniques/zprepass.tech"];
    files["techniques/zprepass.tech"] = pass + pass + pass + pass + "{ this is not read";
    scsample::Compiled c = scsample::Compile(scsample::Write("sc_passes", files), "white");
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_EQ(c.set.techniques[scsample::Slot(c, 0)].passes.size(), 4u);
}

// Damaged technique, technique-set and shader files, each refused with its
// reason and place.
TEST(ShaderCompilerTest, BadFilesAreRefusedWithTheirReason)
{
    // One damage per case, applied to a fresh copy of the sample so that cases do not add up. The
    // first match of from is replaced by to, and an empty to deletes it.
    struct Case
    {
        // Must be a key of scsample::Content, since the lookup below would add an unknown name as
        // an empty file.
        const char *file;
        const char *from;          // replaced in the sample (empty: the whole file)
        const char *to;
        // A part of the expected error, not the whole. For example, filterTap[2, 3] covers entries
        // 2 to 3, so it provides 2 where the single float4 tintColor needs 1. Shader errors name
        // the source file and its own line, even after includes.
        const char *message;
    } cases[] = {
        {"techniques/unlit.tech", "\tvertex.texcoord[0] = code.texcoord[0];\n", "",
         "vertex input 'texcoord[0]' is not specified"},
        {"techniques/unlit.tech", "\tvertex.color[0] = code.color;\n",
         "\tvertex.color[0] = code.color;\n\tvertex.color[0] = code.color;\n", "specified more than once"},
        {"techniques/unlit.tech", "\tvertex.color[0] = code.color;\n",
         "\tvertex.color[0] = code.color;\n\tvertex.normal = code.normal;\n", "doesn't use input 'normal'"},
        {"techniques/unlit.tech", "\t\ttintColor = float3( 1, 0.5, -2 );\n", "",
         "undefined shader parameter(s) in shaders/unlit_vs: tintColor"},
        {"techniques/unlit.tech", "\t\tcolorMapSampler = material.colorMap;\n",
         "\t\tcolorMapSampler = constant.gameTime;\n", "'constant' is not a source for the sampler"},
        {"techniques/unlit.tech", "material.colorMap", "sampler.nosuch", "unknown code texture 'nosuch'"},
        {"techniques/unlit.tech", "float3( 1, 0.5, -2 )", "constant.light.nowhere",
         "unknown code constant 'light.nowhere'"},
        {"techniques/unlit.tech", "float3( 1, 0.5, -2 )", "constant.filterTap[2, 3]",
         "the destination needs 1 entries, but the source provides 2"},
        {"techniques/unlit.tech", "float3( 1, 0.5, -2 )", "constant.filterTap[8]",
         "index 8 is not in the range [0, 7]"},
        {"techniques/unlit.tech", "\"default\"", "\"missing\"", "the state map 'missing' does not exist"},
        {"techniques/unlit.tech", "stateMap \"default\";", "stateMap ;", "missing stateMap filename"},
        {"techniques/unlit.tech", "", "", "technique 'unlit' has no passes"},
        {"techniques/unlit.tech", "{\n\tstateMap", "(\n\tstateMap", "expected '{' but found '('"},
        {"techniques/unlit.tech", "\tvertex.position", "\tvertex.positio", "unknown vertex destination 'positio'"},
        {"techsets/sample.techset", "\"unlit\"", "\"unlt\"", "unknown technique type '\"unlt\"'"},
        {"techsets/sample.techset", "\tzprepass;", "\tnosuch;", "couldn't open technique 'nosuch'"},
        {"techsets/sample.techset", "\tunlit;", "\tunlit:", "expected ';' but found ':'"},
        {"shaders/unlit_vs", "\"lib/color.hlsl\"", "\"color.hlsl\"", "instead of 'lib/color.hlsl'"},
        {"shaders/unlit_vs", "\"lib/color.hlsl\"", "\"lib/nosuch.hlsl\"", "has no file 'lib/nosuch.hlsl'"},
        {"shaders/unlit_vs", "#include \"lib/color.hlsl\"", "#include <lib/color.hlsl>", "found '<' instead"},
        {"shaders/unlit_vs", "#include \"lib/color.hlsl\"", "#include \"lib/color.hlsl", "missing ending"},
        {"shaders/lib/transform.hlsl", "// the one", "#include \"lib/color.hlsl\"\n// the one",
         "without the library folder: lib/color.hlsl"},
        {"shaders/unlit_vs", "VSOut vs_main", "/* open\nVSOut vs_main", "a comment is left open"},
        {"shaders/unlit_vs", "o.t = i.t;", "o.t = i.t + undefinedThing;", "does not compile, at shaders/unlit_vs(9)"},
    };
    for (const Case &k : cases)
    {
        scsample::Files files = scsample::Content();
        std::string &text = files[k.file];
        // Needs its own branch because find("") matches at 0: replacing no characters there would
        // insert the text, not swap the file, and the empty-file case would leave the sample
        // undamaged.
        if (!k.from[0])
            text = k.to;
        else
        {
            size_t at = text.find(k.from);
            // Stops the test when the sample no longer contains the text, before replace is called
            // with a position that does not exist.
            ASSERT_NE(at, std::string::npos) << k.from;
            text.replace(at, strlen(k.from), k.to);
        }
        // The folder is reused, and Write empties it first, so damage from the previous case is
        // gone.
        scsample::Compiled c = scsample::Compile(scsample::Write("sc_bad", files), "sample");
        EXPECT_FALSE(c.ok) << k.message;
        // Checking the reason as well keeps a case from passing because the compiler refused the
        // files for something else.
        EXPECT_NE(c.error.find(k.message), std::string::npos) << "expected: " << k.message << "\nfound: " << c.error;
    }
}

TEST(ShaderCompilerTest, AssemblyStartsWithTheDefinesAndFoldsComments)
{
    scsample::Files files = scsample::Content();
    // Four lines: a comment that spans the first two, a directive with leading blanks and trailing
    // text, and a last line without a line end.
    files["shaders/commented"] = "a /* one\ntwo */ b // rest\n  #include \"lib/color.hlsl\" ignored\nc";
    std::string root = scsample::Write("sc_text", files), text, error;
    std::vector<ScInclude> includes;
    std::vector<std::string> deps;
    // The true asks for a pixel shader, which is why the tail below has IS_PIXEL_SHADER as 1.
    ASSERT_TRUE(SC_AssembleShader(root, "commented", true, &text, &includes, &deps, &error)) << error;
    const std::string defines = "#define SET_TARGET 1\n#define viewProj\t\t\t\tviewProjectionMatrix\n";
    EXPECT_EQ(text.compare(0, defines.size(), defines), 0);
    // The block comment becomes one space, which with the blanks around it gives three between a
    // and b, and its line break disappears. The directive keeps its two leading blanks, the
    // library text takes its place, and "ignored" is dropped, leaving an empty line. The final c
    // gains a line end.
    const std::string tail =
        "#define IS_VERTEX_SHADER 0\n#define IS_PIXEL_SHADER 1\na   b \n  float4 tintColor;\n\nc\n";
    // Without this, the subtraction below would wrap for a short text and substr would throw.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // Output line 13 is the shader's line 1 (and, folded, its line 2); 14
    // the library file's line 1; 16 the shader's line 4, after the line of
    // the directive.
    EXPECT_EQ(SC_MapMessageLine("x(13,5): error", includes), "shaders/commented(1)");
    EXPECT_EQ(SC_MapMessageLine("<anonymous>:14:40: E5005: bad", includes), "shaders/lib/color.hlsl(1)");
    EXPECT_EQ(SC_MapMessageLine("x(16): warning", includes), "shaders/commented(4)");
    EXPECT_EQ(SC_MapMessageLine("no line here", includes), "(no line)");
}

TEST(ShaderCompilerTest, OverlongTextAndDeepIncludesFailTheAssembly)
{
    scsample::Files files = scsample::Content();
    // The text alone fills the limit, and the defines placed before it push the total over.
    files["shaders/big"] = std::string(SC_TEXT_LIMIT, ' ');
    // Includes itself without end, so the nesting limit has to stop it. Library files name each
    // other without the folder, while the shader below must write "lib/".
    files["shaders/lib/self.hlsl"] = "#include \"self.hlsl\"\n";
    files["shaders/loop"] = "#include \"lib/self.hlsl\"\n";
    std::string root = scsample::Write("sc_limits", files), text, error;
    std::vector<ScInclude> includes;
    std::vector<std::string> deps;
    EXPECT_FALSE(SC_AssembleShader(root, "big", false, &text, &includes, &deps, &error));
    EXPECT_NE(error.find("overflowed"), std::string::npos) << error;
    // A failed assembly must leave no partial text behind.
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(SC_AssembleShader(root, "loop", false, &text, &includes, &deps, &error));
    EXPECT_NE(error.find("nest too deeply"), std::string::npos) << error;
    // The include records must stay within their limit even when the nesting runs away.
    EXPECT_LE(includes.size(), (size_t)SC_MAX_INCLUDES);
}
} // namespace
