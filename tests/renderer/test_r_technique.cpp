// Technique files through the real path: shaders compiled by the real
// compiler, declarations made on the recording device.
#include <gtest/gtest.h>

#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "tests/renderer/r_technique_test.h"

namespace
{
using rtechtest::kPass;
using rtechtest::Replace;
using rtechtest::TechniqueTest;

// Walks the arguments in stored order and returns the first of the given type, so with two of one
// type the earlier wins. The pointer leads into the pass's own array and is null when the type is
// absent.
const MaterialShaderArgument *FindArg(const MaterialPass &pass, uint16_t type)
{
    // The three groups lie back to back in args: per-primitive, per-object, then stable. Their sum
    // is therefore the array's length; the pass of the first test has 1 + 0 + 2 = 3.
    int count = pass.perPrimArgCount + pass.perObjArgCount + pass.stableArgCount;
    for (int i = 0; i < count; ++i)
        if (pass.args[i].type == type)
            return &pass.args[i];
    return nullptr;
}

// The transform takes code constant 125 by its name, all four rows in one
// argument, or its transpose when the compiler packs it by columns; "__zero"
// becomes the literal (0, 0, 0, 0) without a warning; the primary lightmap
// is bound by the draw code (a flag, no argument).
TEST_F(TechniqueTest, ParametersLeftAloneTakeWhatTheirNamesAsk)
{
    struct Case
    {
        const char *shader;
        uint16_t index;
    } cases[] = {{"t_rows.hlsl", 125}, {"t_columns.hlsl", 127}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.shader);
        // The check below for an absent warning must see this case's output alone, not that of the
        // case before.
        testconsole::g_console.clear();
        std::string name = std::string("defaults_") + std::to_string(c.index);
        // For the first case the edit swaps the name for itself, so kPass is loaded as it stands.
        MaterialTechnique *technique = Load(name.c_str(), Replace(kPass, "t_rows.hlsl", c.shader));
        ASSERT_NE(technique, nullptr) << testconsole::g_console;
        EXPECT_STREQ(technique->name, name.c_str());
        ASSERT_EQ(technique->passCount, 1);
        const MaterialPass &pass = technique->passArray[0];
        // The transform is the one per-primitive argument. The literal for "__zero" and the
        // colorMap texture make up the two stable ones.
        EXPECT_EQ(pass.perPrimArgCount, 1);
        EXPECT_EQ(pass.perObjArgCount, 0);
        EXPECT_EQ(pass.stableArgCount, 2);
        // One bit is set for the lightmap sampler, which is why it adds nothing to the three
        // arguments counted above.
        EXPECT_EQ(pass.customSamplerFlags, 2);
        const MaterialShaderArgument *transform = FindArg(pass, MTL_ARG_CODE_VERTEX_CONST);
        ASSERT_NE(transform, nullptr);
        // FindArg returns a pointer into the array, so comparing addresses proves that the
        // transform comes first.
        EXPECT_EQ(transform, &pass.args[0]);
        EXPECT_EQ(transform->u.codeConst.index, c.index);
        EXPECT_EQ(transform->u.codeConst.firstRow, 0);
        EXPECT_EQ(transform->u.codeConst.rowCount, 4);
        const MaterialShaderArgument *zero = FindArg(pass, MTL_ARG_LITERAL_PIXEL_CONST);
        ASSERT_NE(zero, nullptr);
        // The comparison is by bytes, so a negative zero in the stored literal would fail it.
        const float zeros[4] = {0, 0, 0, 0};
        EXPECT_EQ(memcmp(zero->u.literalConst, zeros, sizeof(zeros)), 0);
        const MaterialShaderArgument *texture = FindArg(pass, MTL_ARG_MATERIAL_PIXEL_SAMPLER);
        ASSERT_NE(texture, nullptr);
        // The argument carries the hash of the texture's name, not the text. The next check shows
        // that loading also registered the name, so the hash can be turned back into it.
        EXPECT_EQ(texture->u.nameHash, R_HashString("colorMap"));
        EXPECT_STREQ(Material_StringForHash(R_HashString("colorMap")), "colorMap");
        EXPECT_FALSE(Printed("Undefined shader parameter")) << testconsole::g_console;
        EXPECT_NE(Material_TechniqueStateMap(technique, 0), nullptr);
        ASSERT_NE(pass.vertexDecl, nullptr);
        // One stream for each vertex statement of kPass: position and texcoord[0].
        EXPECT_EQ(pass.vertexDecl->streamCount, 2);
    }
}

// At most four passes are read: what follows the fourth is never looked at.
TEST_F(TechniqueTest, AFifthPassIsNotRead)
{
    // The fifth block is left open on purpose. If the parser went into it, the load would fail at
    // the end of the text instead of giving four passes.
    std::string text = std::string(kPass) + kPass + kPass + kPass + "{ this is never read";
    MaterialTechnique *technique = Load("zprepass", text);
    ASSERT_NE(technique, nullptr) << testconsole::g_console;
    EXPECT_EQ(technique->passCount, 4);
    // Masking first leaves the other flag bits free to hold anything.
    EXPECT_EQ(technique->flags & TECHNIQUE_FLAG_ZPREPASS, TECHNIQUE_FLAG_ZPREPASS);
    // One routing, one shared declaration.
    EXPECT_EQ(technique->passArray[0].vertexDecl, technique->passArray[3].vertexDecl);
}

// Each fault fails the technique with its message.
TEST_F(TechniqueTest, FaultsFailTheTechniqueWithTheirMessage)
{
    // The pixel shader with the long array k is given one statement per row, 65 in all, such as
    // "k[3] = material.k3;". Every row names a different material constant, so the rows alone
    // exceed the limit of 64 arguments.
    std::string many = Replace(kPass, "t_texture.hlsl", "t_many.hlsl");
    std::string rows;
    for (int i = 0; i < 65; ++i)
        rows += "k[" + std::to_string(i) + "] = material.k" + std::to_string(i) + ";\n";
    many = Replace(many, "colorMapSampler = material.colorMap;", rows);
    // The name serves three times: as the technique's name, in the expected file path and as the
    // trace label. The message is the text the console must contain.
    struct Case
    {
        const char *name;
        std::string text;
        const char *message;
    } cases[] = {
        {"empty", "// nothing\n",
         "Technique 'empty' has no passes.  The technique should be left blank in the techniqueset instead.\n"},
        {"no_brace", "stateMap \"default\";", "expected '{' but found 'stateMap'\n"},
        {"no_uv1", Replace(kPass, "t_rows.hlsl", "t_two_uv.hlsl"), "vertex input 'texcoord[1]' is not specified.\n"},
        {"unused_input", Replace(kPass, "vertex.position", "vertex.normal = code.normal;\n vertex.position"),
         "vertex shader doesn't use input 'normal'.\n"},
        {"twice_input", Replace(kPass, "vertex.position", "vertex.position = code.position;\n vertex.position"),
         "vertex input 'position' specified more than once.\n"},
        {"bare", Replace(kPass, "t_rows.hlsl", "t_bare.hlsl"),
         "material has no vertex arguments; it should at least have a transform matrix.\n"},
        {"undefined",
         Replace(Replace(kPass, "t_texture.hlsl", "t_tint.hlsl"), "colorMapSampler = material.colorMap;", ""),
         "1 parameter(s) were undefined\n"},
        {"short_source", Replace(kPass, "{\n    }", "{ worldViewProjectionMatrix = constant.gameTime; }"),
         "The destination needs 4 entries, but the source provides 1\n"},
        {"long_source",
         Replace(Replace(kPass, "t_texture.hlsl", "t_many.hlsl"), "colorMapSampler = material.colorMap;",
                 "k = constant.viewMatrix;"),
         "The destination needs 65 entries, but the source can only provide 4\n"},
        {"twice",
         Replace(kPass, "colorMapSampler = material.colorMap;",
                 "colorMapSampler = material.a; colorMapSampler = sampler.white;"),
         "parameter colorMapSampler index 0 already assigned\n"},
        {"wrong_kind", Replace(kPass, "material.colorMap", "constant.gameTime"),
         "a sampler needs a 'sampler' or 'material' source, not 'constant'\n"},
        {"row_range", Replace(kPass, "{\n    }", "{ worldViewProjectionMatrix[4] = constant.viewMatrix; }"),
         "index 4 is not in the range [0, 3]\n"},
        {"literal_rows", Replace(kPass, "{\n    }", "{ worldViewProjectionMatrix[0, 1] = float4(1, 2, 3, 4); }"),
         "The destination needs 2 entries, but the source provides 1\n"},
        {"too_many_args", many, "more than 64 total shader arguments\n"},
        {"open_block", "{ stateMap \"default\"; vertexShader 3.0 \"t_rows.hlsl\" {", "unexpected end-of-file\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        testconsole::g_console.clear();
        // A fault must give a null technique, not one with the faulty part left out.
        EXPECT_EQ(Load(c.name, c.text), nullptr);
        EXPECT_TRUE(Printed(c.message)) << testconsole::g_console;
        // The report also has to say where it happened, as in "techniques/twice.tech, line ". The
        // number after it is left unchecked, so a change to kPass does not disturb the table.
        EXPECT_TRUE(Printed("techniques/" + std::string(c.name) + ".tech, line ")) << testconsole::g_console;
    }
    testconsole::g_console.clear();
    // The loader is called directly, with no text supplied under this name, so opening the file is
    // the step that fails.
    EXPECT_EQ(Material_LoadTechnique("missing", 1), nullptr);
    EXPECT_TRUE(Printed("Couldn't open technique 'missing'\n")) << testconsole::g_console;
}

// A statement for a parameter the shader lacks is skipped; bracketed rows
// and explicit array rows bind as written.
TEST_F(TechniqueTest, StatementsBindAsWritten)
{
    // The four statements for the transform cover rows 0 and 1, row 2 and row 3. No row is left to
    // take a default, which is what makes the per-primitive count below zero.
    std::string text =
        Replace(kPass, "{\n    }",
                "{\n gone = float4(1, 2, 3, 4);\n worldViewProjectionMatrix[0, 1] = constant.viewMatrix;\n"
                " worldViewProjectionMatrix[2] = constant.filterTap[5];\n"
                " worldViewProjectionMatrix[3] = float2(-1.5, 2);\n }");
    MaterialTechnique *technique = Load("written", text);
    ASSERT_NE(technique, nullptr) << testconsole::g_console;
    const MaterialPass &pass = technique->passArray[0];
    // Object-frequency view rows first, then the stable array row and literal.
    ASSERT_EQ(pass.perPrimArgCount, 0);
    ASSERT_EQ(pass.perObjArgCount, 1);
    // With no per-primitive arguments, the first entry is the single per-object one. Its dest is
    // the transform's row 0, and the other rows are measured from it.
    const MaterialShaderArgument &view = pass.args[0];
    EXPECT_EQ(view.type, MTL_ARG_CODE_VERTEX_CONST);
    EXPECT_EQ(view.u.codeConst.index, 109);
    // The range [0, 1] includes both ends, hence two rows in one argument.
    EXPECT_EQ(view.u.codeConst.rowCount, 2);
    const MaterialShaderArgument *literal = FindArg(pass, MTL_ARG_LITERAL_VERTEX_CONST);
    ASSERT_NE(literal, nullptr);
    EXPECT_EQ(literal->dest, view.dest + 3);
    // float2(-1.5, 2) gives x and y; the missing z and w are filled with 0 and 1.
    const float expected[4] = {-1.5f, 2, 0, 1};
    EXPECT_EQ(memcmp(literal->u.literalConst, expected, sizeof(expected)), 0);
    // This finds the first vertex code constant, which is the view argument again, so the filter
    // tap has to be looked up by its index in the loop below.
    const MaterialShaderArgument *tap = FindArg(pass, MTL_ARG_CODE_VERTEX_CONST);
    ASSERT_NE(tap, nullptr);
    bool foundTap = false;
    // The per-primitive count was asserted to be zero, so the other two groups span the array.
    // Code constant 27 is what filterTap[5] resolves to, and it must fill one row, two past the
    // view's.
    for (int i = 0; i < pass.perObjArgCount + pass.stableArgCount; ++i)
        if (pass.args[i].type == MTL_ARG_CODE_VERTEX_CONST && pass.args[i].u.codeConst.index == 27)
            foundTap = pass.args[i].dest == view.dest + 2 && pass.args[i].u.codeConst.rowCount == 1;
    EXPECT_TRUE(foundTap);
}

// Equal quadruples share one stored literal; the 33rd distinct one is refused.
TEST_F(TechniqueTest, RegistriesRefuseWhatTheirLimitsDoNotHold)
{
    float first[4] = {1, 2, 3, 4};
    const float *stored = Material_RegisterLiteral(first);
    // A second array at another address shows that literals are matched by value, not by pointer.
    float again[4] = {1, 2, 3, 4};
    EXPECT_EQ(Material_RegisterLiteral(again), stored);
    std::string error = fstest::DropErrorOf(
        []
        {
            // Forty quadruples that differ in x overrun a limit of 32 however many literals are
            // stored already, so the error does not depend on what ran before.
            for (int i = 0; i < 40; ++i)
            {
                float value[4] = {(float)i, 0, 0, 0};
                Material_RegisterLiteral(value);
            }
        });
    EXPECT_NE(error.find("more than 32 shader literals used"), std::string::npos) << error;

    // Before registration the hash is unknown. This makes the "s17" lookup below a proof that the
    // loop stored it.
    EXPECT_EQ(Material_StringForHash(R_HashString("s0")), nullptr);
    error = fstest::DropErrorOf(
        []
        {
            for (int i = 0; i < 1100; ++i)
                Material_RegisterString(("s" + std::to_string(i)).c_str());
        });
    EXPECT_NE(error.find("More than 1023 string identifiers used by shaders"), std::string::npos) << error;
    // Hitting the limit drops with an error but leaves the strings registered before it in place.
    EXPECT_STREQ(Material_StringForHash(R_HashString("s17")), "s17");

    error = fstest::DropErrorOf(
        []
        {
            // The second pair differs each time, since i % 9 and i / 9 together determine i: 0
            // gives {1, 0}, 9 gives {1, 1} and 69 gives {7, 7}. Seventy different routings overrun
            // the limit of 63.
            for (int i = 0; i < 70; ++i)
            {
                MaterialStreamRouting routing[2] = {{0, 0}, {(uint8_t)(1 + i % 9), (uint8_t)(i / 9)}};
                Material_RegisterVertexDeclaration(routing, 2);
            }
        });
    EXPECT_NE(error.find("More than 63 vertex declarations in use"), std::string::npos) << error;
}

// Asks twice, as Direct3D expects: first with no buffer to learn the count, then to fill a vector
// of that size. The count includes the end marker, so three components give four elements.
std::vector<D3DVERTEXELEMENT9> Elements(IDirect3DVertexDeclaration9 *decl)
{
    UINT count = 0;
    EXPECT_EQ(decl->GetDeclaration(nullptr, &count), D3D_OK);
    std::vector<D3DVERTEXELEMENT9> elements(count);
    EXPECT_EQ(decl->GetDeclaration(elements.data(), &count), D3D_OK);
    return elements;
}

// Two routings of the same pairs share one record; a vertex type that lacks
// a routed component has no declaration; elements follow stream and offset.
TEST_F(TechniqueTest, RoutingsOfTheSamePairsShareOneDeclaration)
{
    // The pairs are ordered by source, not by place in the vertex: the colour pair precedes the
    // normal pair, yet the normal has the lower offset in the elements checked below.
    const MaterialStreamRouting routing[] = {{0, 0}, {1, 2}, {3, 1}, {5, 6}};
    MaterialVertexDeclaration *decl = Material_RegisterVertexDeclaration(routing, 4);
    MaterialStreamRouting copy[4];
    memcpy(copy, routing, sizeof(copy));
    EXPECT_EQ(Material_RegisterVertexDeclaration(copy, 4), decl);
    // The first three pairs are the same, so the number of pairs must take part in the match.
    EXPECT_NE(Material_RegisterVertexDeclaration(copy, 3), decl);
    EXPECT_EQ(decl->isLoaded, 1);
    EXPECT_EQ(decl->hasOptionalSource, 1);
    for (int type = 0; type < VERTEX_TYPE_COUNT; ++type)
    {
        SCOPED_TRACE(type);
        // Texcoord[1] lives in types 3 to 13, 15 and 16.
        bool has = (type >= 3 && type <= 13) || type >= 15;
        EXPECT_EQ(decl->decls[type] != nullptr, has);
    }
    // Type 16 has texcoord[1] in stream 1, so it tests the order by stream as well as by offset:
    // offset 0 of stream 1 comes after offset 8 of stream 0.
    std::vector<D3DVERTEXELEMENT9> elements = Elements(decl->decls[16]);
    ASSERT_EQ(elements.size(), 5u);
    const D3DVERTEXELEMENT9 expected[] = {
        {0, 0, D3DDECLTYPE_UBYTE4, 0, D3DDECLUSAGE_POSITION, 0},
        {0, 4, D3DDECLTYPE_UBYTE4, 0, D3DDECLUSAGE_NORMAL, 0},
        {0, 8, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
        {1, 0, D3DDECLTYPE_UBYTE4, 0, D3DDECLUSAGE_TEXCOORD, 1},
        D3DDECL_END(),
    };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(memcmp(&elements[i], &expected[i], sizeof(D3DVERTEXELEMENT9)), 0) << i;

    // A made record is not made again; a released one is.
    int live = faked3d::LiveObjects();
    // A second load of a loaded record must leave the number of live device objects as it was, or
    // the earlier declarations would leak.
    Material_LoadVertexDeclaration(decl);
    EXPECT_EQ(faked3d::LiveObjects(), live);
    Material_ReleaseVertexDeclaration(decl);
    EXPECT_EQ(decl->isLoaded, 0);
    for (IDirect3DVertexDeclaration9 *made : decl->decls)
        EXPECT_EQ(made, nullptr);
    Material_LoadVertexDeclaration(decl);
    EXPECT_NE(decl->decls[3], nullptr);
}

// A zone's declaration arrives with whatever its slots held; pairs that name
// no component make no declaration.
TEST_F(TechniqueTest, ZoneDeclarationsMakeOnlyWhatTheirPairsName)
{
    MaterialVertexDeclaration decl;
    // The fill leaves non-null rubbish in the pointer slots. Loading has to overwrite them without
    // treating them as declarations it made earlier.
    memset(&decl, 0xCD, sizeof(decl));
    // Set after the fill, because a nonzero value here would mark the record as loaded and there
    // would be nothing to make.
    decl.isLoaded = 0;
    decl.streamCount = 1;
    decl.routing[0] = {0, 0};
    Material_LoadVertexDeclaration(&decl);
    EXPECT_EQ(decl.isLoaded, 1);
    for (IDirect3DVertexDeclaration9 *made : decl.decls)
        EXPECT_NE(made, nullptr);
    // The record lives on the stack and is not in the registry, so the test itself must give back
    // the device objects it holds.
    Material_ReleaseVertexDeclaration(&decl);

    struct Case
    {
        // The first case has a valid pair and a bad count. The others keep a count of 1 and spoil
        // the source, the destination or both.
        uint8_t count, source, dest;
    } cases[] = {{200, 0, 0}, {1, 10, 0}, {1, 0, 14}, {1, 255, 255}};
    for (const Case &c : cases)
    {
        // Filled afresh for each case: the previous load left the slots null, and the null checks
        // would then prove nothing.
        memset(&decl, 0xCD, sizeof(decl));
        decl.isLoaded = 0;
        decl.streamCount = c.count;
        decl.routing[0] = {c.source, c.dest};
        Material_LoadVertexDeclaration(&decl);
        // Making no declaration still counts as loaded, unlike a load without a device, which
        // leaves the flag at 0.
        EXPECT_EQ(decl.isLoaded, 1);
        for (IDirect3DVertexDeclaration9 *made : decl.decls)
            EXPECT_EQ(made, nullptr);
    }
}

// The start-up zones arrive before the device: their declarations stay
// unmade (not "loaded" with empty slots), so that the set's reload once the
// device exists makes them, vertex type 0 among them.
TEST_F(TechniqueTest, ADeclarationLoadedBeforeTheDeviceIsMadeOnceTheDeviceExists)
{
    MaterialVertexDeclaration decl;
    memset(&decl, 0xCD, sizeof(decl));
    decl.isLoaded = 0;
    decl.streamCount = 3;
    decl.routing[0] = {0, 0};
    decl.routing[1] = {1, 2};
    decl.routing[2] = {2, 5};
    // The device is put back straight after the one call that must not see it, as the second load
    // and the rest of the fixture need it.
    IDirect3DDevice9 *device = r_dx.device;
    r_dx.device = nullptr;
    Material_LoadVertexDeclaration(&decl);
    r_dx.device = device;
    EXPECT_EQ(decl.isLoaded, 0);
    // Even without a device the rubbish in the slots is cleared, so a null slot can be trusted to
    // mean "not made".
    for (IDirect3DVertexDeclaration9 *made : decl.decls)
        EXPECT_EQ(made, nullptr);

    Material_LoadVertexDeclaration(&decl);
    EXPECT_EQ(decl.isLoaded, 1);
    ASSERT_NE(decl.decls[0], nullptr);
    std::vector<D3DVERTEXELEMENT9> elements = Elements(decl.decls[0]);
    ASSERT_EQ(elements.size(), 4u);
    // Offsets follow from the sizes: four floats take 16 bytes and the packed colour 4, which puts
    // the texture coordinate at 20.
    const D3DVERTEXELEMENT9 expected[] = {
        {0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0},
        {0, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
        {0, 20, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END(),
    };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(memcmp(&elements[i], &expected[i], sizeof(D3DVERTEXELEMENT9)), 0) << i;
    Material_ReleaseVertexDeclaration(&decl);
}

// Mutated technique texts never crash or hang the parser; the unmutated
// text loads.
TEST_F(TechniqueTest, SeededMutationsOfATechniqueFileAreRefusedCleanly)
{
    std::string base =
        std::string(
            Replace(kPass, "{\n    }", "{ worldViewProjectionMatrix[0, 3] = constant.worldViewProjectionMatrix; }")) +
        "{ stateMap \"default\"; vertexShader 3.0 \"t_two_uv.hlsl\" { }\n"
        " pixelShader 3.0 \"t_texture.hlsl\" { colorMapSampler = sampler.white; __zero = float2(1, 2); }\n"
        " vertex.position = code.position; vertex.texcoord[0] = code.texcoord[0];\n"
        " vertex.texcoord[1] = code.texcoord[1]; declTypes { a b } vertexDef x y; }\n";
    // If the starting text were refused, the mutations would exercise little beyond its first
    // fault.
    ASSERT_NE(Load("mutated", base), nullptr) << testconsole::g_console;
    const char *tokens[] = {"{",  "}",  "[",      "]",        ";",       ".",        "=",      ",",
                            "(",  ")",  "vertex", "constant", "sampler", "material", "float4", "999999",
                            "-1", "\"", "/*",     "//",       "\n",      "stateMap"};
    // A fixed seed gives a build the same edits on each run, so the iteration in the trace is
    // enough to find a failing text again.
    std::mt19937 random(75003);
    for (int iteration = 0; iteration < 300; ++iteration)
    {
        std::string text = base;
        int edits = 1 + (int)(random() % 4);
        for (int e = 0; e < edits; ++e)
        {
            // The position may equal the size, which lets insertions append; the byte overwrite
            // below has to exclude that value.
            size_t at = random() % (text.size() + 1);
            switch (random() % 4)
            {
            case 0:
                if (at < text.size())
                    text[at] = (char)(random() % 256);
                break;
            case 1:
                text.erase(at, random() % 24);
                break;
            case 2:
                text.insert(at, tokens[random() % (sizeof(tokens) / sizeof(tokens[0]))]);
                break;
            default:
                // Four edits erase at most 4 * 23 = 92 characters, fewer than the base holds, so
                // the modulus cannot be zero.
                text.insert(at, text.substr(random() % text.size(), random() % 40));
                break;
            }
        }
        SCOPED_TRACE(iteration);
        // The result is ignored because a mutated text may still be valid. Returning is the test,
        // and a dropped error is caught here.
        fstest::DropErrorOf([&] { Load("mutated", text); });
    }
}
}   // namespace
