// Zone materials with their state bits: one material over a tiny compiled
// set and two tiny state maps, loaded through the real zone reader and
// pinned byte for byte (worked out by hand: the pairs of each technique, where
// they land in the shared table, the summary flags and camera region); the
// refusals of materials the zone cannot hold; the "statemaps" and
// "materials" lines; and the build's code zone, whose 72 materials load with
// entries that fit their tables.
#include <gtest/gtest.h>

#include <string.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/ff_layout_test.h"
#include "tests/support/test_files.h"
#include "tests/support/zw_material_samples.h"

namespace
{
using namespace ffzone;
using MaterialStateTest = LayoutTest;

using namespace zwmaterialsample;

struct Maps
{
    std::map<std::string, ZwStateMap> maps;
    ZwStateMapLookup Lookup()
    {
        return [this](const std::string &name, std::string *error) -> const ZwStateMap * {
            auto found = maps.find(name);
            if (found == maps.end())
            {
                *error = "Couldn't open statemap '" + name + "'";
                return nullptr;
            }
            return &found->second;
        };
    }
    void Add(const char *name, const std::string &text)
    {
        std::string error;
        EXPECT_TRUE(ZW_ParseStateMap(name, text, &maps[name], &error)) << error;
    }
};

MwMaterial Describe(const std::string &text)
{
    std::vector<MwMaterial> out;
    std::string error;
    EXPECT_TRUE(Mw_ParseMaterials(text, &out, &error)) << error;
    return out.empty() ? MwMaterial() : out[0];
}

// A zone with the tiny set and the image "$white".
void AddSetAndImage(ZwZone *zone)
{
    std::string error;
    ASSERT_TRUE(ZW_AddCompiledTechSet(zone, "tiny", TinySet(), &error)) << error;
    ASSERT_TRUE(ZW_AddNamedAsset(zone, ZW_TYPE_IMAGE, "$white"));
}
} // namespace

TEST_F(MaterialStateTest, GoldenRecordWithItsStateBitsTable)
{
    testzones::Zone zone;
    AddSetAndImage(zone);
    Maps maps;
    maps.Add("p", MapP());
    maps.Add("q", MapQ());
    std::string error;
    ASSERT_TRUE(ZW_AddDescribedMaterial(zone, Describe(kTiny), "tiny", maps.Lookup(), &error)) << error;
    LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    const AddedAsset *material = Find(ASSET_TYPE_MATERIAL, "tiny");
    const AddedAsset *set = Find(ASSET_TYPE_TECHSET, "tiny");
    const AddedAsset *white = Find(ASSET_TYPE_IMAGE, "$white");
    ASSERT_TRUE(material && set && white);
    const uint8_t *m = (const uint8_t *)material->header;

    // Input 0x18004912 0xc. P = (0x18008912, 0x2d): cull back, depth write,
    // offset 2. Q = (0x1800c922, 0x000e0042): Add One One, cull front, depth
    // test off, stencil one-sided with the front function Always.
    // d [Q] starts the table at 0; u [Q, P] overlaps it at 0 and appends P;
    // e [P, Q] overlaps at 1 and appends Q; l [P] lies at 1.
    uint8_t record[96] = {};
    record[5] = 30;                       // sortKey
    record[23] = 0x20;                    // one layer of surface type 0
    memset(record + 32, 255, 59);
    record[32 + 0] = 0;
    record[32 + 4] = 0;
    record[32 + 5] = 1;
    record[32 + 8] = 1;
    record[32 + 10] = 1;
    record[91] = 1;                       // textures
    record[92] = 0;                       // constants
    record[93] = 3;                       // state-bits pairs
    record[94] = 0x31;                    // lit cull back 0x1, depth used 0x10, stencil 0x20
    record[95] = 1;                       // lit, sort key above 23
    EXPECT_EQ(std::vector<uint8_t>(m + 4, m + 96), std::vector<uint8_t>(record + 4, record + 96));
    EXPECT_STREQ((const char *)Ptr(m, 0), "tiny");
    EXPECT_EQ(Ptr(m, 96), set->header);
    const std::vector<uint8_t> table = {0x22, 0xc9, 0x00, 0x18, 0x42, 0x00, 0x0e, 0x00,  // Q
                                        0x12, 0x89, 0x00, 0x18, 0x2d, 0x00, 0x00, 0x00,  // P
                                        0x22, 0xc9, 0x00, 0x18, 0x42, 0x00, 0x0e, 0x00}; // Q
    EXPECT_TRUE(Same(Ptr(m, 108), table));
    const uint8_t *texture = Ptr(m, 100);
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(Same(texture, {0x41, 0x10, 0xab, 0xa0, 'c', 'p', 0x62, 0, 0}));
    EXPECT_EQ(Ptr(texture, 12), white->header);

    // Techniques whose passes use depth carry the flag 0x80; d's only pass
    // tests no depth and keeps its flags.
    const uint8_t *techniques[] = {Ptr(set->header, 12 + 4 * 0), Ptr(set->header, 12 + 4 * 4),
                                   Ptr(set->header, 12 + 4 * 5), Ptr(set->header, 12 + 4 * 8)};
    const uint16_t flags[] = {0x4, 0x80, 0x80, 0x80};
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_NE(techniques[i], nullptr) << i;
        EXPECT_EQ(Field<uint16_t>(techniques[i], 4), flags[i]) << i;
    }
    EXPECT_EQ(Ptr(set->header, 12 + 4 * 10), techniques[3]);
}

TEST(ZoneMaterialStateTest, MaterialsTheZoneCannotHoldAreRefused)
{
    struct Case
    {
        const char *what;
        std::string description;
        const char *name;
        const char *cull;          // q's cullFace rules
        const char *message;
    } cases[] = {
        {"a texture a pass reads is missing",
         "material tiny\n techniqueSet tiny\n texture other 0x62 0 $white\nend\n", "tiny", nullptr,
         "material 'tiny' using technique 'u' from techniqueSet 'tiny' doesn't expose the texture of name hash "
         "0xa0ab1041"},
        {"no such set", "material tiny\n techniqueSet nope\nend\n", "tiny", nullptr,
         "material 'tiny': the zone has no compiled technique set 'nope' before it"},
        {"the kind's set prefix", kTiny, "w/tiny", nullptr,
         "material 'w/tiny': the zone has no compiled technique set 'w_tiny' before it"},
        {"no such image", "material tiny\n techniqueSet tiny\n texture colorMap 0x62 0 gone\nend\n", "tiny",
         nullptr, "material 'tiny': the zone has no image 'gone' before it"},
        {"no rule for the material", kTiny, "tiny", "mtlCullFace == Back : Front ;",
         "No rule in stateMap 'q' rule set 3 matched the current material state for material 'tiny'"},
    };
    for (const Case &c : cases)
    {
        testzones::Zone zone;
        AddSetAndImage(zone);
        Maps maps;
        maps.Add("p", MapP());
        maps.Add("q", c.cull ? MapQ(c.cull) : MapQ());
        std::string error;
        EXPECT_FALSE(ZW_AddDescribedMaterial(zone, Describe(c.description), c.name, maps.Lookup(), &error))
            << c.what;
        EXPECT_EQ(error, c.message) << c.what;
    }
    // A state map that cannot be had.
    testzones::Zone zone;
    AddSetAndImage(zone);
    Maps maps;
    maps.Add("p", MapP());
    std::string error;
    EXPECT_FALSE(ZW_AddDescribedMaterial(zone, Describe(kTiny), "tiny", maps.Lookup(), &error));
    EXPECT_EQ(error, "Couldn't open statemap 'q'");
}

TEST(ZoneMaterialStateTest, MaterialsLinesReadTheirStateMapsOnce)
{
    const std::string folder = testfiles::WorkingFolder() + "\\zonematerials";
    testfiles::MakeFolders(folder + "\\sm");
    testfiles::WriteWholeFile(folder + "\\tiny.tsc", TinySet());
    testfiles::WriteWholeFile(folder + "\\sm\\p.sm", MapP());
    testfiles::WriteWholeFile(folder + "\\sm\\q.sm", MapQ());
    testfiles::WriteWholeFile(folder + "\\two.materials",
                              std::string(kTiny) + "material other\n techniqueSet tiny\n stateBits 0 2\n"
                                                   " texture colorMap 0x62 0 $white\nend\n");
    const std::string head = "techset tiny tiny.tsc\nimage $white\n";
    {
        testzones::Zone zone;
        std::vector<std::string> deps;
        std::string error;
        ASSERT_TRUE(ZW_ReadSourceText(zone, (folder + "\\z.zone").c_str(),
                                      head + "statemaps sm\nmaterials two.materials\n", &deps, &error))
            << error;
        int p = 0, q = 0;
        for (const std::string &d : deps)
        {
            p += d.find("p.sm") != std::string::npos;
            q += d.find("q.sm") != std::string::npos;
        }
        EXPECT_EQ(p, 1);
        EXPECT_EQ(q, 1);
        std::vector<uint8_t> file;
        EXPECT_TRUE(ZW_WriteZone(zone, &file, &error)) << error;
    }
    struct Case
    {
        std::string lines;
        const char *message;
    } cases[] = {
        {"materials two.materials\n", ":3: 'materials' needs a 'statemaps <folder>' line before it"},
        {"statemaps sm\nmaterials two.materials x/\n", ":4: 'x/' is not a material kind prefix"},
        {"statemaps sm\nmaterials two.materials m/\n",
         ":4: two.materials: material 'm/tiny': the zone has no compiled technique set 'm_tiny' before it"},
        {"statemaps none\nmaterials two.materials\n", ":4: two.materials: Couldn't open statemap 'q' (cannot read"},
        {"statemaps sm\nmaterials two.materials\nmaterials two.materials\n",
         ":5: a material named 'tiny' is already in this zone"},
        {"statemaps\n", ":3: 'statemaps' takes 1 argument (folder), found 0"},
        {"statemaps sm\nmaterials\n", ":4: 'materials' takes a description file and an optional kind prefix"},
    };
    for (const Case &c : cases)
    {
        testzones::Zone zone;
        std::string error;
        EXPECT_FALSE(ZW_ReadSourceText(zone, (folder + "\\z.zone").c_str(), head + c.lines, nullptr, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << "expected: " << c.message << "\nfound: " << error;
    }
}

// The build's code zone: its 72 code materials (the default one first), the
// dynamic lights' material, the sun's two, the screen test card's checker, the
// stats monitor's six warning icons and the fonts' sheet and glow materials (held from renderer start for the
// process's life, so they live in the zone that stays loaded), each linked to a technique set of the zone,
// with an entry for each technique it has (and none where it has none) that
// fits in its table.
TEST_F(MaterialStateTest, TheCodeZoneCarriesEveryCodeMaterial)
{
    LoadResult result =
        LoadFile(&harness, std::string(VRN_GAME_DIR) + "/zone/english/code_post_gfx.ff", "code_post_gfx");
    ASSERT_TRUE(result.loaded) << result.error;
    std::vector<const AddedAsset *> materials;
    std::set<const void *> sets, images;
    for (const AddedAsset &a : harness.added)
    {
        if (a.type == ASSET_TYPE_MATERIAL)
            materials.push_back(&a);
        else if (a.type == ASSET_TYPE_TECHSET)
            sets.insert(a.header);
        else if (a.type == ASSET_TYPE_IMAGE)
            images.insert(a.header);
    }
    // The 72 code materials, the dynamic lights' material, the sun's two, the
    // test card's, the warning icons, the fonts'.
    ASSERT_EQ(materials.size(), 86u);
    EXPECT_EQ(materials[0]->name, "$default");
    EXPECT_EQ(materials[72]->name, "light_dynamic");
    const char *const last[] = {"sun",
                                "sun_flare",
                                "testcard_checker",
                                "code_warning_fps",
                                "code_warning_file",
                                "code_warning_snapshotents",
                                "code_warning_serverfps",
                                "code_warning_net",
                                "code_warning_collision",
                                "font_smalldevfont",
                                "font_smalldevfont_glow",
                                "font_normalfont",
                                "font_normalfont_glow"};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(materials[73 + i]->name, last[i]);
    for (const AddedAsset *a : materials)
    {
        const uint8_t *m = (const uint8_t *)a->header;
        const uint8_t *set = Ptr(m, 96);
        ASSERT_TRUE(sets.count(set)) << a->name;
        const int count = m[93];
        EXPECT_GT(count, 0) << a->name;
        EXPECT_EQ(Ptr(m, 108) != nullptr, count > 0) << a->name;
        for (int type = 0; type < 59; ++type)
        {
            const uint8_t *technique = Ptr(set, 12 + 4 * type);
            const int entry = m[32 + type];
            if (!technique)
            {
                EXPECT_EQ(entry, 255) << a->name << " type " << type;
                continue;
            }
            EXPECT_LE(entry + Field<uint16_t>(technique, 6), count) << a->name << " type " << type;
        }
        for (int t = 0; t < m[91]; ++t)
            EXPECT_TRUE(images.count(Ptr(Ptr(m, 100) + 16 * t, 12))) << a->name << " texture " << t;
    }
    const AddedAsset *white = Find(ASSET_TYPE_MATERIAL, "white");
    ASSERT_NE(white, nullptr);
    const uint8_t *set = Ptr(white->header, 96);
    EXPECT_STREQ((const char *)Ptr(set, 0), "screen");
    EXPECT_EQ(Field<uint8_t>(white->header, 95), 3);   // neither lit nor emissive
}
