// The technique parser's quick ways against the plain ones: names of the
// code-source and default tables found by hash as a search in table order
// finds them, and near misses refused; plain decimals converted as the C
// library converts them; misspelt names refused with their messages; and
// programs of one size told apart.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/renderer/r_technique_test.h"

namespace
{
using rtechtest::kPass;
using rtechtest::Replace;
using rtechtest::TechniqueTest;

// The plain search that the hashed one is measured against: exact, case-sensitive comparison from
// the start of the table, so the first of two equal names would win. Null means not found.
const CodeSourceName *FindInOrder(const CodeSourceName *entries, int count, const std::string &name)
{
    for (int i = 0; i < count; ++i)
        if (name == entries[i].name)
            return &entries[i];
    return nullptr;
}

// Case, length and one-character variations of a name.
std::vector<std::string> NearMisses(const std::string &name)
{
    // The name must not be empty, since its first and last characters are changed in place. A
    // variation may happen to be another real name, which callers have to allow for.
    std::vector<std::string> misses;
    std::string flipped = name;
    // Flipping bit 0x20 switches the case of an ASCII letter: "sunPosition" becomes "SunPosition".
    // Other characters turn into a different one, which is still a miss.
    flipped[0] = (char)(flipped[0] ^ 0x20);
    misses.push_back(flipped);
    std::string last = name;
    last.back() = (char)(last.back() ^ 0x20);
    misses.push_back(last);
    // A name of one character leaves an empty string here and in the next variation, so lookups
    // must cope with that too.
    misses.push_back(name.substr(0, name.size() - 1));
    misses.push_back(name.substr(1));
    misses.push_back(name + "s");
    misses.push_back(name + name);
    misses.push_back(" " + name);
    std::string changed = name;
    // The middle character moves up by one, keeping the length: in "sunPosition" the character at
    // 11 / 2 = 5 is 's', giving "sunPotition".
    changed[changed.size() / 2] = (char)(changed[changed.size() / 2] + 1);
    misses.push_back(changed);
    return misses;
}

// Every name of both source tables and of their children is found as the
// entry a search in table order finds; each near miss is found only where
// such a search finds it too.
TEST(TechniqueNames, SourceTablesFindEveryNameAndNoNearMiss)
{
    const CodeSourceTable *tables[] = {&g_codeConstantSources, &g_codeTextureSources};
    int names = 0;
    for (const CodeSourceTable *table : tables)
    {
        // The list starts with the table itself and gains one table for each entry that has
        // children, so child names are searched among their siblings and not in the parent table.
        std::vector<CodeSourceTable> all = {*table};
        for (int i = 0; i < table->count; ++i)
            if (table->entries[i].children)
                all.push_back({table->entries[i].children, table->entries[i].childCount});
        for (const CodeSourceTable &searched : all)
        {
            for (int i = 0; i < searched.count; ++i)
            {
                const std::string name = searched.entries[i].name;
                SCOPED_TRACE(name);
                ++names;
                // Addresses are compared, not names, so a hit on an equal name elsewhere would
                // fail.
                EXPECT_EQ(Material_FindCodeSource(&searched, name.c_str()), &searched.entries[i]);
                // The expected answer comes from the plain search instead of being null, because
                // cutting or changing one name can produce another that is in the table.
                for (const std::string &miss : NearMisses(name))
                    EXPECT_EQ(Material_FindCodeSource(&searched, miss.c_str()),
                              FindInOrder(searched.entries, searched.count, miss))
                        << miss;
            }
        }
    }
    // The sum is 146 names over both tables and their children. It guards against a loop that
    // silently visits too little, and must be updated when a name is added or removed.
    EXPECT_EQ(names, 108 + 12 + 23 + 3);
    EXPECT_EQ(Material_FindCodeSource(&g_codeConstantSources, ""), nullptr);
}

// Parameters left alone: every plain code constant and every compound name
// by its own name, and every sampler by its texture's; a name with children
// and the near misses of each take nothing.
TEST(TechniqueNames, DefaultsFollowExactNamesOnly)
{
    const struct
    {
        // The compound names are written out with their indices, because the loop below takes in
        // just the entries without children. The expected numbers thus do not come from the code
        // under test.
        const char *name;
        int index;
    } compounds[] = {{"nearPlaneOrg", 5},
                     {"nearPlaneDx", 6},
                     {"nearPlaneDy", 7},
                     {"sunPosition", 36},
                     {"sunDiffuse", 37},
                     {"sunSpecular", 38},
                     {"lightPosition", 0},
                     {"lightDiffuse", 1},
                     {"lightSpecular", 2},
                     {"lightSpotDir", 3},
                     {"lightSpotFactors", 4},
                     {"lightFalloffPlacement", 11},
                     {"spotShadowmapPixelAdjust", 52}};
    std::vector<std::pair<std::string, int>> constants;
    for (const auto &compound : compounds)
        constants.push_back({compound.name, compound.index});
    // Entries without children supply their own name and index. Those with children are left out,
    // as their bare names must take nothing.
    for (int i = 0; i < g_codeConstantSources.count; ++i)
        if (!g_codeConstantSources.entries[i].children)
            constants.push_back({g_codeConstantSources.entries[i].name, g_codeConstantSources.entries[i].index});
    std::vector<std::string> known;
    for (const auto &constant : constants)
        known.push_back(constant.first);
    // The lambda holds known by reference, so it answers for whatever the list contains when
    // called. Refilling the list further down turns the same test to sampler names.
    auto isKnown = [&](const std::string &name) { return std::find(known.begin(), known.end(), name) != known.end(); };
    for (const auto &constant : constants)
    {
        SCOPED_TRACE(constant.first);
        const CodeSourceName *entry = Material_DefaultCodeConstant(constant.first.c_str());
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->index, constant.second);
        EXPECT_STREQ(entry->name, constant.first.c_str());
        // Variations that are themselves valid names are skipped; the remaining ones must give no
        // entry at all.
        for (const std::string &miss : NearMisses(constant.first))
            if (!isKnown(miss))
            {
                EXPECT_EQ(Material_DefaultCodeConstant(miss.c_str()), nullptr) << miss;
            }
    }
    // Both names have children in the source table, so alone they do not say which constant is
    // meant.
    EXPECT_EQ(Material_DefaultCodeConstant("light"), nullptr);
    EXPECT_EQ(Material_DefaultCodeConstant("sun"), nullptr);

    std::vector<std::pair<std::string, int>> samplers;
    // Texture indices without a sampler name return null and are passed over. The count below
    // confirms that 24 of the 64 probed have one.
    for (int texture = 0; texture < 64; ++texture)
        if (const char *name = Material_CodeTextureSamplerName(texture))
            samplers.push_back({name, texture});
    EXPECT_EQ(samplers.size(), 24u);
    // From here on a near miss is judged against the sampler names, no longer against the
    // constants.
    known.clear();
    for (const auto &sampler : samplers)
        known.push_back(sampler.first);
    for (const auto &sampler : samplers)
    {
        SCOPED_TRACE(sampler.first);
        // The lookup is the reverse of Material_CodeTextureSamplerName: a name taken from index n
        // must lead back to n. Failure is -1, as 0 is among the indices probed.
        EXPECT_EQ(Material_DefaultCodeTexture(sampler.first.c_str()), sampler.second);
        for (const std::string &miss : NearMisses(sampler.first))
            if (!isKnown(miss))
            {
                EXPECT_EQ(Material_DefaultCodeTexture(miss.c_str()), -1) << miss;
            }
    }
    EXPECT_EQ(Material_DefaultCodeTexture("terrainScorchTextureSampler5"), -1);
}

// Gives the bit pattern as text, so that a failed comparison prints it. Unlike ==, comparing bits
// tells -0 from 0 and lets a NaN equal an identical NaN.
std::string Bits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return std::to_string(bits);
}

// Numbers of the argument blocks, indices and versions: whatever the token,
// the same verdict and the same value as strtof, strtol and strtod give.
TEST(TechniqueNumbers, TokensConvertAsTheCLibraryConvertsThem)
{
    // Edge cases chosen by hand. Some sit around 2^24 = 16777216, beyond which a float no longer
    // holds every integer; others are malformed, use exponents or hex, or lie near the version
    // limits 1 and 25.
    std::vector<std::string> tokens = {"0",
                                       "-0",
                                       "1",
                                       "-1",
                                       "16777215",
                                       "16777216",
                                       "-16777217",
                                       "0.1",
                                       "0.3",
                                       "-0.75",
                                       "0.25",
                                       "3.4028235e38",
                                       "1e5",
                                       "1e-5",
                                       ".5",
                                       "5.",
                                       ".",
                                       "-",
                                       "",
                                       "1.2.3",
                                       "00000000001",
                                       "0.0000000001",
                                       "0.00000000001",
                                       "9999999.9",
                                       "1.5x",
                                       " 3",
                                       "+3",
                                       "nan",
                                       "inf",
                                       "2.5",
                                       "25.0",
                                       "25.01",
                                       "0.95",
                                       "1.0",
                                       "99.9",
                                       "255",
                                       "3.05",
                                       "0x10",
                                       "1677721.5",
                                       "8388609",
                                       "0.000001",
                                       "1234567.89",
                                       "-.5",
                                       "--1",
                                       "1-",
                                       "2147483648",
                                       "99999999999"};
    std::mt19937 random(75147);
    // Random tokens have up to eight whole digits, and two in three get a point with up to ten
    // more. Since either part can be empty, forms such as "-", "7." and ".25" turn up as well.
    for (int i = 0; i < 20000; ++i)
    {
        std::string token = random() % 4 == 0 ? "-" : "";
        int whole = (int)(random() % 9);
        for (int d = 0; d < whole; ++d)
            token += (char)('0' + random() % 10);
        if (random() % 3)
        {
            token += '.';
            int fraction = (int)(random() % 11);
            for (int d = 0; d < fraction; ++d)
                token += (char)('0' + random() % 10);
        }
        tokens.push_back(token);
    }
    for (const std::string &token : tokens)
    {
        SCOPED_TRACE("'" + token + "'");
        char *end = nullptr;
        float expectedFloat = strtof(token.c_str(), &end);
        // A token is valid when the conversion stops at its end. The empty token needs its own
        // check, because there the start is already the end. So "1.5x" and "." are refused, while
        // " 3" and "+3" pass, as strtof skips leading blanks and takes a sign.
        bool floatOk = !token.empty() && !*end;
        float parsedFloat = 0;
        ASSERT_EQ(Material_ParseFloatToken(token.c_str(), &parsedFloat), floatOk);
        if (floatOk)
        {
            // The bits must agree, so a quick conversion that is off by one rounding step fails.
            ASSERT_EQ(Bits(parsedFloat), Bits(expectedFloat));
        }

        // Base 10 stops at the 'x' of "0x10" and at the point of "25.0", so both are refused as
        // integers although strtof accepts them. For a number too large, the expected value is the
        // limit strtol returns.
        long expectedLong = strtol(token.c_str(), &end, 10);
        bool longOk = !token.empty() && !*end;
        long parsedLong = 0;
        ASSERT_EQ(Material_ParseLongToken(token.c_str(), &parsedLong), longOk);
        if (longOk)
        {
            ASSERT_EQ(parsedLong, expectedLong);
        }

        double version = strtod(token.c_str(), &end);
        // Both limits are included: "25.0" passes and "25.01" does not. A NaN fails the
        // comparisons and is refused without a check of its own.
        bool versionOk = !token.empty() && !*end && version >= 1.0 && version <= 25.0;
        uint8_t parsedVersion = 0;
        ASSERT_EQ(Material_ParseShaderVersion(token.c_str(), &parsedVersion), versionOk);
        if (versionOk)
        {
            // The version is kept in tenths, rounded to the nearest: 2.5 gives 25 + 0.5, cut to
            // 25. The upper limit 25.0 gives 250, which still fits in eight bits.
            ASSERT_EQ(parsedVersion, (uint8_t)(version * 10.0 + 0.5));
        }
    }
}

// Misspelt names in a technique file fail it with the message naming them;
// over-long names are named as far as the parser reads them.
TEST_F(TechniqueTest, MisspeltNamesFailWithTheirMessages)
{
    // Longer than both lengths the messages keep: 255 characters for the source words of an
    // argument and 63 for vertex inputs and components.
    const std::string longName(300, 'q');
    // This is the empty argument block of the vertex shader in kPass; replacing it is how a case
    // adds a statement for the transform.
    const std::string block = "{\n    }";
    struct Case
    {
        // One edit of kPass per case: from is the piece taken out and to its faulty replacement,
        // which also labels the trace.
        std::string from, to, message;
    } cases[] = {
        {block, "{ worldViewProjectionMatrix = constant.WorldViewProjectionMatrix; }",
         "unknown code constant 'WorldViewProjectionMatrix'\n"},
        {block, "{ worldViewProjectionMatrix = constant.worldViewProjectionMatri; }",
         "unknown code constant 'worldViewProjectionMatri'\n"},
        {block, "{ worldViewProjectionMatrix = constant.light.Position; }", "unknown code constant 'light.Position'\n"},
        {block, "{ worldViewProjectionMatrix = constant.light; }", "MatchToken: got ';', expected '.'\n"},
        {block, "{ worldViewProjectionMatrix = constant.nearplane; }", "unknown code constant 'nearplane'\n"},
        {block, "{ worldViewProjectionMatrix = Constant.viewMatrix; }",
         "a constant needs a 'float1' to 'float4', 'constant' or 'material' source, not 'Constant'\n"},
        {block, "{ worldViewProjectionMatrix = float5(1); }",
         "a constant needs a 'float1' to 'float4', 'constant' or 'material' source, not 'float5'\n"},
        {block, "{ worldViewProjectionMatrix = " + longName + "; }", "source, not '" + longName.substr(0, 255) + "'\n"},
        {"material.colorMap", "sampler.Black", "unknown code texture 'Black'\n"},
        {"material.colorMap", "sampler.lightmap.Primary", "unknown code texture 'lightmap.Primary'\n"},
        {"material.colorMap", "Sampler.white", "a sampler needs a 'sampler' or 'material' source, not 'Sampler'\n"},
        {"material.colorMap", longName + ".white", "or 'material' source, not '" + longName.substr(0, 255) + "'\n"},
        {"vertex.position = code.position", "vertex.Position = code.position",
         "unknown vertex shader input 'Position'\n"},
        {"vertex.position = code.position", "vertex." + longName + " = code.position",
         "unknown vertex shader input '" + longName.substr(0, 63) + "'\n"},
        {"vertex.position = code.position", "vertex.position = code.positions",
         "unknown vertex component 'positions'\n"},
        {"vertex.position = code.position", "vertex.position = code." + longName,
         "unknown vertex component '" + longName.substr(0, 63) + "'\n"},
        {"vertex.texcoord[0] = code.texcoord[0]", "vertex.texcoord[0] = code.texcoord[3]",
         "texcoord index must be in range [0, 2], not '3'\n"},
        {"vertex.texcoord[0] = code.texcoord[0]", "vertex.texcoord[8] = code.texcoord[0]",
         "texcoord index must be in range [0, 7], not '8'\n"},
        {"vertex.texcoord[0] = code.texcoord[0]", "vertex.texcoord[0] = code.texcoord[0.5]",
         "texcoord index must be in range [0, 2], not '0.5'\n"},
        {"vertexShader 3.0", "vertexShader 25.1", "expected a shader version but found '25.1'\n"},
        {"vertexShader 3.0", "vertexShader 0.9", "expected a shader version but found '0.9'\n"},
        {"vertexShader 3.0", "vertexShader nan", "expected a shader version but found 'nan'\n"},
        {"colorMapSampler = material.colorMap;", "colorMapSampler = material.colorMap; __zero = float4(1, 2, 3, abc);",
         "expected a number but found 'abc'\n"},
        {block, "{ worldViewProjectionMatrix[1.0] = constant.viewMatrix; }", "expected an integer but found '1.0'\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.to);
        // Several cases expect similar text, so a message left over from an earlier one could
        // satisfy the check below.
        testconsole::g_console.clear();
        EXPECT_EQ(Load("misspelt", Replace(kPass, c.from, c.to)), nullptr);
        EXPECT_TRUE(Printed(c.message)) << testconsole::g_console;
    }
    // The names in their right case, and a version of one decimal, load.
    std::string right =
        Replace(Replace(kPass, block, "{ worldViewProjectionMatrix = constant.worldViewProjectionMatrix; }"),
                "vertexShader 3.0", "vertexShader 2.5");
    // The last refused case left its message behind; without this, a failure here would print it
    // as if it belonged to this load.
    testconsole::g_console.clear();
    EXPECT_NE(Load("spelt", right), nullptr) << testconsole::g_console;
}

// Two programs of one size whose parameters differ in name only: each
// technique binds its own shader's parameter, whichever was read first.
TEST_F(TechniqueTest, ProgramsOfOneSizeAreToldApartByTheirCode)
{
    // The two sources differ in a single letter, the suffix of the parameter's name, so they have
    // the same length and do the same arithmetic.
    for (const char *suffix : {"A", "B"})
        Write(std::string("shaders/t_tint_") + suffix + ".hlsl",
              std::string("float4 tint") + suffix + ";\nfloat4 ps_main(float2 uv : TEXCOORD0) : COLOR { return tint" +
                  suffix + " * uv.x; }\n");
    // Kept outside the loops because the final comparison needs both shaders together. The second
    // round overwrites the pointers of the first.
    const MaterialPixelShader *shaders[2] = {};
    // In the first round each program is met for the first time; in the second both have been read
    // before. A mix-up through remembered results would show in one of the two.
    for (int round = 0; round < 2; ++round)
    {
        for (int i = 0; i < 2; ++i)
        {
            const std::string suffix = i ? "B" : "A";
            SCOPED_TRACE(suffix);
            std::string text = Replace(kPass, "t_texture.hlsl", "t_tint_" + suffix + ".hlsl");
            // The first component marks the technique: 1 for A and 2 for B. If the programs were
            // confused, the statement would name a parameter the other shader lacks and be
            // skipped, leaving no literal with that value.
            text = Replace(text, "colorMapSampler = material.colorMap;",
                           "tint" + suffix + " = float4(" + std::to_string(i + 1) + ", 0, 0, 1);");
            testconsole::g_console.clear();
            MaterialTechnique *technique = Load(("tint_" + suffix).c_str(), text);
            ASSERT_NE(technique, nullptr) << testconsole::g_console;
            const MaterialPass &pass = technique->passArray[0];
            shaders[i] = pass.pixelShader;
            const MaterialShaderArgument *literal = nullptr;
            // There is no early exit, so the last match is kept. The shader has a single
            // parameter, so one pixel literal is expected.
            for (int a = 0; a < pass.perPrimArgCount + pass.perObjArgCount + pass.stableArgCount; ++a)
                if (pass.args[a].type == MTL_ARG_LITERAL_PIXEL_CONST)
                    literal = &pass.args[a];
            ASSERT_NE(literal, nullptr);
            // Small whole numbers are exact in a float, so plain equality is enough.
            EXPECT_EQ(literal->u.literalConst[0], (float)(i + 1));
        }
    }
    // The test has a point only if the sizes agree. The assertion also protects the comparison
    // below, which reads both programs with the length of the first.
    ASSERT_EQ(shaders[0]->loadDef.programSize, shaders[1]->loadDef.programSize);
    // The size counts 32-bit words, hence the factor 4 to get bytes. Equal bytes would mean that
    // both techniques were given the same program.
    EXPECT_NE(memcmp(shaders[0]->loadDef.program, shaders[1]->loadDef.program, shaders[0]->loadDef.programSize * 4u),
              0);
}
}   // namespace
