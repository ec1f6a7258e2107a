// The two readers of our content check each other: every technique of every
// technique set under data/main_shared, compiled by the shader compiler for
// the zones and loaded by the renderer from loose files, has the same passes,
// argument groups, arguments, vertex routings and byte code.
#include <gtest/gtest.h>

#include <string.h>

#include <set>

#include "tests/renderer/r_technique_test.h"
#include "tests/shadercompiler/sc_sample.h"
#include "tests/support/test_files.h"
#include "tools/shadercompiler/shadercompiler.h"

namespace
{
// The compiler is told its content folder, while the loose loader gets just a technique name. Both
// tests therefore place their files under root\base\raw, so that the two readers see the same
// content.
class LooseAgreesTest : public rtechtest::TechniqueTest
{
protected:
    // Compiles every set of the content folder and loads each of its
    // techniques loosely; both must agree.
    void Compare(const std::string &content, size_t leastTechniques);
};

// Names come without their extension, in the order the system lists them. A missing folder or one
// without sets gives an empty list, which Compare then rejects.
std::vector<std::string> TechniqueSetNames(const std::string &folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*.techset").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileA has already filled in the first match, so the body runs before the first
    // FindNextFileA. "sample.techset" is 14 characters, less 8 for the extension, which leaves
    // "sample".
    do
        names.push_back(std::string(data.cFileName, strlen(data.cFileName) - strlen(".techset")));
    while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

// A template because the renderer has separate vertex and pixel shader types with the same loadDef
// fields. A failed ASSERT here leaves just this helper, and Compare goes on.
template <typename Shader>
void ExpectSameCode(const Shader *loose, const ScShader &compiled, const std::string &where)
{
    ASSERT_NE(loose, nullptr) << where;
    // programSize counts 32-bit words, hence the factor 4 in the memcmp. Equal sizes must be
    // established first, or the comparison could read past the shorter program.
    ASSERT_EQ(loose->loadDef.programSize, compiled.code.size()) << where;
    EXPECT_EQ(memcmp(loose->loadDef.program, compiled.code.data(), 4 * compiled.code.size()), 0) << where;
    EXPECT_EQ(loose->loadDef.loadForRenderer, compiled.loadForRenderer) << where;
}

void LooseAgreesTest::Compare(const std::string &content, size_t leastTechniques)
{
    Material_ClearShaderLibrary();
    R_LoadShaderLibrary();
    const std::vector<std::string> sets = TechniqueSetNames(content + "\\techsets");
    // Guards against a wrong or empty folder, where the loop would compare nothing and pass.
    ASSERT_GE(sets.size(), 2u);
    std::set<std::string> seen;
    for (const std::string &setName : sets)
    {
        ScOptions options;
        options.content = content;
        options.renderer = 1;
        ScTechSet set;
        std::string error;
        ASSERT_TRUE(SC_CompileTechSet(options, setName, &set, nullptr, &error)) << error;
        for (const ScTechnique &compiled : set.techniques)
        {
            // Sets can share techniques, and each name is compared once. With the sample content,
            // zprepass is in both sets, so three names are counted in total.
            if (!seen.insert(compiled.name).second)
                continue;
            const std::string where = setName + "/" + compiled.name;
            MaterialTechnique *loose = Material_LoadTechnique(compiled.name.c_str(), 1);
            ASSERT_NE(loose, nullptr) << where << "\n" << testconsole::g_console;
            EXPECT_EQ(loose->flags, compiled.flags) << where;
            // Fatal on a mismatch, because the loop below indexes passArray by the compiled pass
            // count.
            ASSERT_EQ(loose->passCount, compiled.passes.size()) << where;
            for (size_t p = 0; p < compiled.passes.size(); ++p)
            {
                const MaterialPass &lp = loose->passArray[p];
                const ScPass &cp = compiled.passes[p];
                const std::string at = where + " pass " + std::to_string(p);
                // The three counts split one argument array into groups. The sample's depth pass
                // has 1, 0 and 1.
                EXPECT_EQ(lp.perPrimArgCount, cp.counts[0]) << at;
                EXPECT_EQ(lp.perObjArgCount, cp.counts[1]) << at;
                EXPECT_EQ(lp.stableArgCount, cp.counts[2]) << at;
                EXPECT_EQ(lp.customSamplerFlags, cp.customSamplerFlags) << at;
                ASSERT_NE(lp.vertexDecl, nullptr) << at;
                // Routing is a flat list of source and destination bytes, so the 6 bytes of the
                // unlit pass are 3 streams.
                EXPECT_EQ(lp.vertexDecl->streamCount, cp.routing.size() / 2) << at;
                EXPECT_EQ(lp.vertexDecl->hasOptionalSource, cp.hasOptionalSource) << at;
                EXPECT_EQ(memcmp(lp.vertexDecl->routing, cp.routing.data(), cp.routing.size()), 0) << at;
                // A compiled pass holds indices into the set's one shader list, which mixes vertex
                // and pixel shaders.
                ExpectSameCode(lp.vertexShader, set.shaders[cp.vertexShader], at + " vertex shader");
                ExpectSameCode(lp.pixelShader, set.shaders[cp.pixelShader], at + " pixel shader");
                const size_t count = (size_t)lp.perPrimArgCount + lp.perObjArgCount + lp.stableArgCount;
                ASSERT_EQ(count, cp.args.size()) << at;
                for (size_t a = 0; a < count; ++a)
                {
                    const MaterialShaderArgument &la = lp.args[a];
                    const ScArg &ca = cp.args[a];
                    const std::string arg = at + " argument " + std::to_string(a);
                    EXPECT_EQ(la.type, ca.type) << arg;
                    EXPECT_EQ(la.dest, ca.dest) << arg;
                    // Types 1 and 7 are literals, where the argument points to four floats (16
                    // bytes). The other types keep a 4-byte value in the union itself.
                    if (ca.type == 1 || ca.type == 7)
                        EXPECT_EQ(memcmp(la.u.literalConst, ca.literal, 16), 0) << arg;
                    else
                    {
                        uint32_t value;
                        // Copies the raw bytes whichever union member is in use, so packed code
                        // constants and name hashes compare as plain numbers.
                        memcpy(&value, &la.u, 4);
                        EXPECT_EQ(value, ca.value) << arg;
                    }
                }
            }
        }
    }
    EXPECT_GE(seen.size(), leastTechniques);
}

// Write is the fixture's own and adds one file at a time, unlike scsample::Write, which replaces a
// whole folder. The 3 stands for zprepass, unlit and white.
TEST_F(LooseAgreesTest, SampleContent)
{
    for (const auto &file : scsample::Content())
        Write(file.first, file.second);
    Compare(root + "\\base\\raw", 3);
}

// The content is copied into the fixture's folder so the loose loader can find it by name. Ten is
// a lower bound, so adding techniques does not break the test.
TEST_F(LooseAgreesTest, EveryTechniqueOfOurContent)
{
    const std::string content = root + "\\base\\raw";
    ASSERT_TRUE(testfiles::CopyTree(VRN_SOURCE_DIR "/data/main_shared", content));
    Compare(content, 10);
}
} // namespace
