// The game folder's material descriptions against what reads them: the 72
// code materials in the renderer's order with the technique sets it expects,
// the 31 terrain-scorch materials with their surface types, and for every
// material each texture or constant its techniques read (or the loader would
// refuse it) and an image that exists.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "renderer/material/r_code_techsets.h"
#include "tests/support/test_files.h"
#include "tools/materialwriter/materialwriter.h"

namespace
{
// Checks the material descriptions against the renderer's tables and against the technique files
// they lead to. Described parses a description file, SetTechniques finds the techniques of a
// material's set, and MaterialValues finds what each of those reads. Both file searches work on
// the plain word lists from Words rather than on a real parser. Everything is read from the source
// tree through Source, and a technique or set that gives no text is reported as a failure.
std::string Source(const std::string &rel)
{
    return testfiles::ReadWholeFile(std::string(VRN_SOURCE_DIR) + "/" + rel);
}

// A parse error fails the test but still returns what was read, so callers that index the result
// must check its size first.
std::vector<MwMaterial> Described(const char *file)
{
    std::vector<MwMaterial> out;
    std::string error;
    EXPECT_TRUE(Mw_ParseMaterials(Source(std::string("data/materials/") + file), &out, &error)) << file << ": "
                                                                                                  << error;
    return out;
}

// Words of a technique or technique-set file, comments left out.
std::vector<std::string> Words(const std::string &text)
{
    std::vector<std::string> words;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        // Without a comment find returns npos, and substr then keeps the whole line. Words are
        // split at white space alone, so punctuation counts as a word only where it stands apart.
        std::istringstream in(line.substr(0, line.find("//")));
        for (std::string w; in >> w;)
            words.push_back(w);
    }
    return words;
}

// The techniques a set names: the word before each ';'.
std::set<std::string> SetTechniques(const std::string &set)
{
    const std::string text = Source("data/main_shared/techsets/" + set + ".techset");
    EXPECT_FALSE(text.empty()) << "no technique set " << set;
    const std::vector<std::string> w = Words(text);
    std::set<std::string> names;
    // Starts at 1 because the name is the word before the semicolon. It is found only if a space
    // separates the two: "name ;" counts, "name;" does not.
    for (size_t i = 1; i < w.size(); ++i)
        if (w[i] == ";")
            names.insert(w[i - 1]);
    return names;
}

// The material values a technique reads: "material . <name>".
std::set<std::string> MaterialValues(const std::string &technique)
{
    const std::string text = Source("data/main_shared/techniques/" + technique + ".tech");
    EXPECT_FALSE(text.empty()) << "no technique " << technique;
    const std::vector<std::string> w = Words(text);
    std::set<std::string> names;
    // Adding 2 to the index, instead of taking 2 from the size, keeps the unsigned bound from
    // wrapping on files with fewer than two words.
    for (size_t i = 0; i + 2 < w.size(); ++i)
        if (w[i] == "material" && w[i + 1] == ".")
            names.insert(w[i + 2]);
    return names;
}

bool ImageExists(const std::string &name)
{
    static const std::set<std::string> builtIn = {"$white", "$black", "$blank",
                                                  "$gray",  "$identitynormalmap", "$pixelcostcolorcode"};
    // The built-in names need no description file; any other name must have one under data/images.
    return builtIn.count(name) || testfiles::FileExists(std::string(VRN_SOURCE_DIR) + "/data/images/" + name + ".image");
}
} // namespace

TEST(MaterialContentTest, CodeMaterialsComeInTheRenderersOrderWithItsTechniqueSets)
{
    const std::vector<MwMaterial> code = Described("code.materials");
    // This has to stop the test on a mismatch, since the loop below indexes the descriptions by
    // the renderer's count.
    ASSERT_EQ(int(code.size()), R_CodeMaterialTechniqueSetCount());
    static const char *const first[] = {"$default", "white", "$additive"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(code[size_t(i)].name, first[i]);
    // Single names at fixed places catch entries that changed places while sharing a technique
    // set, which the loop below would not notice.
    EXPECT_EQ(code[28].name, "cinematic");
    EXPECT_EQ(code[70].name, "poison");
    EXPECT_EQ(code[71].name, "rope");
    for (int i = 0; i < R_CodeMaterialTechniqueSetCount(); ++i)
        EXPECT_EQ(code[size_t(i)].techniqueSet, R_CodeMaterialTechniqueSetName(i)) << code[size_t(i)].name;
}

TEST(MaterialContentTest, ScorchMaterialsCarryTheirSurfaceTypes)
{
    const std::vector<MwMaterial> scorch = Described("scorch.materials");
    // The order carries meaning: the name at index i belongs to surface type i + 1, and its
    // material stands at i + 1 behind the default one.
    static const char *const names[] = {
        "bark",   "brick",  "carpet",  "cloth", "concrete", "dirt",    "flesh",   "foliage", "glass",   "grass",
        "gravel", "ice",    "metal",   "mud",   "paper",    "plaster", "rock",    "sand",    "snow",    "water",
        "wood",   "asphalt", "ceramic", "plastic", "rubber", "cushion", "fruit", "paintedmetal", "player", "tallgrass"};
    ASSERT_EQ(scorch.size(), 31u);
    EXPECT_EQ(scorch[0].name, "terrain_scorch_default");
    for (int i = 0; i < 30; ++i)
    {
        EXPECT_EQ(scorch[size_t(i) + 1].name, std::string("terrain_scorch_") + names[i]);
        // The surface type is the five bits from bit 20 up. For "tallgrass", the last name, they
        // must hold 30, which is 0x1E00000 in the flags.
        EXPECT_EQ((scorch[size_t(i) + 1].surfaceFlags >> 20) & 31, uint32_t(i + 1)) << names[i];
    }
    for (const MwMaterial &m : scorch)
        ASSERT_FALSE(m.textures.empty()) << m.name << " gives no scorch image";
}

TEST(MaterialContentTest, EveryMaterialHasWhatItsTechniquesReadAndItsImagesExist)
{
    // Shared by the three files, so a name described in two of them is caught as well.
    std::set<std::string> all;
    for (const char *file : {"code.materials", "scorch.materials", "world.materials"})
    {
        for (const MwMaterial &m : Described(file))
        {
            SCOPED_TRACE(m.name);
            EXPECT_TRUE(all.insert(m.name).second) << "described twice";
            std::set<std::string> given;
            for (const MwTexture &t : m.textures)
            {
                // Samplers and constants go into one set, because a technique names both in the
                // same way, as material values.
                given.insert(t.sampler);
                // Textures with semantic 11 count as given, but their image is not looked up.
                if (t.semantic != 11)
                {
                    EXPECT_TRUE(ImageExists(t.image)) << "no image " << t.image;
                }
            }
            for (const MwConstant &c : m.constants)
                given.insert(c.name);
            // Gathers the values over all techniques of the set. A value read but not given fails
            // at once, while surplus ones can be judged only after the last technique.
            std::set<std::string> read;
            for (const std::string &technique : SetTechniques(m.techniqueSet))
            {
                for (const std::string &value : MaterialValues(technique))
                {
                    read.insert(value);
                    EXPECT_TRUE(given.count(value)) << technique << " reads '" << value << "'";
                }
            }
            // The reverse check: a misspelt or leftover texture or constant shows up here, even
            // when everything the techniques read is present.
            for (const std::string &name : given)
                EXPECT_TRUE(read.count(name)) << "'" << name << "' is read by no technique of " << m.techniqueSet;
        }
    }
}
