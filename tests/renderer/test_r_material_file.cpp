// Material files through the real path: the kinds and their prefixes, the
// record built from the file, the state-bits table, the argument check and
// damaged files refused with a message naming the material.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>

#include "renderer/device/r_dvars.h"
#include "tests/renderer/r_material_file_test.h"
#include "tests/support/test_guard.h"

namespace
{
using rmaterialtest::MaterialFileTest;

// Writes small material and technique set files, loads them through Material_LoadRaw and compares
// the finished record, or the refusal and its console message, with literal values. SetUp supplies
// the technique sets; a file test then changes a Sample material, writes it and loads it by a name
// whose prefix selects the kind. State-bits placement and the mature check are called directly,
// and damaged bytes go straight to Material_LoadFromFile. Console text piles up across the loads
// of a test, so it is cleared where an old message could decide a check.
class MaterialFileLoadTest : public MaterialFileTest
{
protected:
    void SetUp() override
    {
        MaterialFileTest::SetUp();
        // The same content is stored with and without the mc_ prefix, so the name of the set a
        // material ends up with tells which of the two was taken.
        WriteSet("ts_tex", "\"unlit\": t_tex;\n");
        WriteSet("mc_ts_tex", "\"unlit\": t_tex;\n");
        WriteSet("ts_tint", "\"unlit\": t_tint;\n");
        WriteSet("ts_picky", "\"unlit\": t_picky;\n");
        WriteSet("ts_two", "\"unlit\": t_two_pass;\n\"emissive\": t_flat;\n\"lit\": t_flat_blend;\n");
        WriteSet("w_ts_full", "\"unlit\": t_tex;\n\"lit\": t_tint;\n\"emissive\": t_flat;\n"
                              "\"build shadowmap depth\": t_flat_blend;\n");
    }
};

TEST_F(MaterialFileLoadTest, AWorldFileBuildsItsRecord)
{
    // Neither the file name nor the set name carries a prefix here; the w/ in the load name
    // selects the world kind and with it the set w_ts_full.
    MwMaterial file = Sample("plain", "ts_full");
    file.gameFlags = 0x2 | 0x4;
    file.atlasRows = 3;
    file.atlasColumns = 5;
    file.surfaceFlags = (5u << 20) | 0x100 | 0x80000;
    WriteMaterial("plain", file);
    Material *material = Material_LoadRaw("w/plain", 0);
    ASSERT_NE(material, nullptr) << testconsole::g_console;
    EXPECT_STREQ(material->name, "w/plain");
    // The name is stored directly behind the record, so its address is the first byte past the
    // Material.
    EXPECT_EQ((const char *)(material + 1), material->name);
    EXPECT_STREQ(material->techniqueSet->name, "w_ts_full");
    // World flag kept; 0x100 gives 0x80; a shadow-map technique without
    // polygon offset: no 0x40000 gives 0x40, 0x80000 gives 0x1.
    EXPECT_EQ(material->gameFlags, 0x2 | 0x4 | 0x80 | 0x40 | 0x1);
    EXPECT_EQ(material->sortKey, 4);
    EXPECT_EQ(material->textureAtlasRowCount, 3);
    EXPECT_EQ(material->textureAtlasColumnCount, 5);
    // The surface type 5 sits in the surface flags from bit 20 up and becomes bit 5 - 1 = 4.
    EXPECT_EQ(material->surfaceTypeBits, 1u << 4);
    EXPECT_EQ(material->layerSurfaceTypes, 0x20000005u);
    // This set and ts_two have a lit technique and give region 0; the sets with nothing but unlit
    // give 3 in the prefix test.
    EXPECT_EQ(material->cameraRegion, 0);

    ASSERT_EQ(material->textureCount, 1);
    const MaterialTextureDef &texture = material->textureTable[0];
    EXPECT_EQ(texture.nameHash, R_HashString("colorMap"));
    EXPECT_EQ(texture.nameStart, 'c');
    EXPECT_EQ(texture.nameEnd, 'p');
    EXPECT_EQ(texture.samplerState, 0x12);   // a world colour map of sort key 4: mip mode 1 becomes 2
    EXPECT_EQ(texture.semantic, 2);
    // Registering the same name again returns the image already held, so equal pointers show that
    // the texture went through the image registry.
    EXPECT_EQ(texture.u.image, Image_Register("$white", 2, 0));
    ASSERT_EQ(material->constantCount, 1);
    // The file spells the constant in lower case; the equal hash shows that hashing ignores case.
    EXPECT_EQ(material->constantTable[0].nameHash, R_HashString("TINT"));
    // The compare ends after 12 characters, so a name that fills all of them would need no
    // terminator.
    EXPECT_EQ(strncmp(material->constantTable[0].name, "tint", 12), 0);
    EXPECT_EQ(material->constantTable[0].literal[0], 0.5f);

    // The shadow-map technique (type 2, placed first) culls back faces;
    // unlit, lit and emissive keep the material's words and share a pair.
    ASSERT_EQ(material->stateBitsCount, 2);
    // An entry is the index of a technique's first pair in the table, so 0 here and 1 below name
    // the two pairs checked further down.
    EXPECT_EQ(material->stateBitsEntry[TECHNIQUE_BUILD_SHADOWMAP_DEPTH], 0);
    EXPECT_EQ(material->stateBitsEntry[TECHNIQUE_UNLIT], 1);
    EXPECT_EQ(material->stateBitsEntry[TECHNIQUE_LIT], 1);
    EXPECT_EQ(material->stateBitsEntry[TECHNIQUE_EMISSIVE], 1);
    // The set has no depth prepass technique, and such a slot holds the NONE mark, since 0 would
    // be a valid index.
    EXPECT_EQ(material->stateBitsEntry[TECHNIQUE_DEPTH_PREPASS], MTL_STATE_BITS_ENTRY_NONE);
    EXPECT_EQ(material->stateBitsTable[1].loadBits[0], file.stateBits[0]);
    EXPECT_EQ(material->stateBitsTable[1].loadBits[1], file.stateBits[1]);
    // Add, One, One over the material's words, back faces culled.
    EXPECT_EQ(material->stateBitsTable[0].loadBits[0], 0x18008822u | 0x100u);
    EXPECT_EQ(material->stateFlags, MTL_STATE_DEPTH_WRITE | MTL_STATE_USES_DEPTH | MTL_STATE_SHADOWMAP_CULL_BACK);
    EXPECT_TRUE(material->techniqueSet->techniques[TECHNIQUE_UNLIT]->flags & TECHNIQUE_FLAG_DEPTH_USED);
}

// "mc/" reads the base name's file, takes "mc_" sets and the stored name;
// model kinds lose the world flag; a kind-0 name uses the set as named.
TEST_F(MaterialFileLoadTest, KindsTakeTheirPrefixes)
{
    // The name inside the file differs from the file's own name, so the test can tell that the
    // record is named after the stored one.
    MwMaterial file = Sample("stored", "ts_tex");
    file.gameFlags = 0x2;
    WriteMaterial("base", file);
    struct Case
    {
        const char *name;
        const char *registered;
        const char *set;
    } cases[] = {{"mc/base", "mc/stored", "mc_ts_tex"}, {"base", "stored", "ts_tex"}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // For mc/base the prefix is dropped to find the file base, then put in front of the stored
        // name to give mc/stored.
        Material *material = Material_LoadRaw(c.name, 0);
        ASSERT_NE(material, nullptr) << testconsole::g_console;
        EXPECT_STREQ(material->name, c.registered);
        EXPECT_STREQ(material->techniqueSet->name, c.set);
        EXPECT_EQ(material->gameFlags, 0);
        // The mip mode starts at bit 3: 0x0A is 0x02 plus mode 1 (0x08), where the world
        // material's 0x12 is 0x02 plus mode 2 (0x10).
        EXPECT_EQ(material->textureTable[0].samplerState, 0x0A);   // not a world material
        EXPECT_EQ(material->cameraRegion, 3);
    }
}

TEST_F(MaterialFileLoadTest, MissingAndEmptyFiles)
{
    EXPECT_EQ(Material_LoadRaw("nothere", 0), nullptr);
    EXPECT_TRUE(Printed("ERROR: Couldn't find material 'nothere'\n")) << testconsole::g_console;
    // Without this the message of the first load would still be there and fail the EXPECT_FALSE
    // below.
    testconsole::g_console.clear();
    // A name that starts with a dollar sign also gives null when its file is missing, but without
    // the error line.
    EXPECT_EQ(Material_LoadRaw("$nothere", 0), nullptr);
    EXPECT_FALSE(Printed("Couldn't find")) << testconsole::g_console;
    Write("materials/empty", "");
    // The prefix is dropped to find materials/empty, while the message keeps the full name that
    // was asked for.
    EXPECT_EQ(Material_LoadRaw("m/empty", 0), nullptr);
    EXPECT_TRUE(Printed("ERROR: material 'm/empty' has zero length\n")) << testconsole::g_console;
}

// A technique reading a constant or texture the material lacks fails the
// whole material (the registry then copies the default).
TEST_F(MaterialFileLoadTest, ATechniqueNeedingWhatTheMaterialLacksFailsIt)
{
    MwMaterial noTint = Sample("no_tint", "ts_tint");
    noTint.constants.clear();
    WriteMaterial("no_tint", noTint);
    EXPECT_EQ(Material_LoadRaw("no_tint", 0), nullptr);
    EXPECT_TRUE(Printed("material 'no_tint' using technique 't_tint' from techniqueSet 'ts_tint' doesn't expose a "
                        "'tint' constant\n"))
        << testconsole::g_console;

    MwMaterial noMap = Sample("no_map", "ts_tex");
    // The texture stays in the material under another sampler name, so the check has to match
    // names; a count of textures would not notice.
    noMap.textures[0].sampler = "detailMap";
    WriteMaterial("no_map", noMap);
    EXPECT_EQ(Material_LoadRaw("no_map", 0), nullptr);
    EXPECT_TRUE(Printed("material 'no_map' using technique 't_tex' from techniqueSet 'ts_tex' doesn't expose a "
                        "'colorMap' texture\n"))
        << testconsole::g_console;

    // The unchanged sample loads with the same set, so the first refusal above comes from the
    // removed constant and not from the set.
    MwMaterial withBoth = Sample("with_tint", "ts_tint");
    WriteMaterial("with_tint", withBoth);
    EXPECT_NE(Material_LoadRaw("with_tint", 0), nullptr) << testconsole::g_console;
}

TEST_F(MaterialFileLoadTest, AStateMapWithoutARuleForTheMaterialFailsIt)
{
    MwMaterial file = Sample("picky", "ts_picky");
    // Bit 0 of the second state word is the one difference between the refused file and the
    // accepted one.
    file.stateBits[1] &= ~1u;
    WriteMaterial("picky", file);
    EXPECT_EQ(Material_LoadRaw("picky", 0), nullptr);
    file.stateBits[1] |= 1u;
    WriteMaterial("picky", file);
    // The same name is loaded again after its refusal, so a failed load must not leave anything
    // behind that blocks the next one.
    EXPECT_NE(Material_LoadRaw("picky", 0), nullptr) << testconsole::g_console;
}

// A two-pass technique's pairs are placed once; a one-pass technique whose
// pair is the first of them reuses it.
TEST_F(MaterialFileLoadTest, TechniquesShareRunsOfTheTable)
{
    WriteMaterial("two", Sample("two", "ts_two"));
    Material *material = Material_LoadRaw("two", 0);
    ASSERT_NE(material, nullptr) << testconsole::g_console;
    EXPECT_EQ(material->stateBitsCount, 2);
    EXPECT_EQ(material->stateBitsEntry[TECHNIQUE_UNLIT], 0);
    EXPECT_EQ(material->stateBitsEntry[TECHNIQUE_EMISSIVE], 0);
    // The single pair of lit equals the second pass of unlit, so it points into the middle of that
    // run and the table stays at two pairs.
    EXPECT_EQ(material->stateBitsEntry[TECHNIQUE_LIT], 1);
    EXPECT_EQ(material->cameraRegion, 0);
}

TEST(MaterialStateBitsTest, PlacementReusesRunsAlsoOneTheEndCutsShort)
{
    const GfxStateBits a = {{1, 0}}, b = {{2, 0}}, c = {{3, 0}}, d = {{4, 0}};
    // Each case starts from the table a, b, c. For c, d the c at index 2 matches and the table
    // ends there, so d alone is appended: entry 2, count 4. For a, c the a at index 0 is followed
    // by b, so both are appended: entry 3, count 5.
    struct Case
    {
        std::vector<GfxStateBits> sequence;
        int entry;
        int count;
    } cases[] = {
        {{a, b, c}, 0, 3}, {{b, c}, 1, 3}, {{c, d}, 2, 4}, {{a, c}, 3, 5}, {{d}, 3, 4},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        SCOPED_TRACE(i);
        // Built anew for each case, because placement appends to the table and would shift the
        // expected counts of later cases.
        MaterialStateBitsTable table = {};
        table.bits[0] = a;
        table.bits[1] = b;
        table.bits[2] = c;
        table.count = 3;
        uint8_t entry = 0;
        ASSERT_TRUE(Material_PlaceStateBits(&table, cases[i].sequence.data(), (int)cases[i].sequence.size(), &entry));
        EXPECT_EQ(entry, cases[i].entry);
        EXPECT_EQ(table.count, cases[i].count);
        // Reads the run back through the returned entry, which also covers pairs that were
        // appended.
        for (size_t k = 0; k < cases[i].sequence.size(); ++k)
            EXPECT_EQ(table.bits[entry + k].loadBits[0], cases[i].sequence[k].loadBits[0]);
    }
}

TEST_F(MaterialFileLoadTest, AWaterTextureGetsItsImageAtThePicmipSize)
{
    MwMaterial file = Sample("water", "ts_tex");
    MwTexture water;
    water.sampler = "waterMap";
    water.semantic = 11;
    water.water.sizeCode = 64;
    // In order: horizontal and vertical length, wind speed, the two parts of the wind direction,
    // and amplitude. Gravity is not among them; the 800 expected below is supplied by the loader.
    const float values[6] = {256.0f, 128.0f, 10.0f, 0.5f, -0.5f, 2.0f};
    memcpy(water.water.values, values, sizeof(values));
    file.textures.push_back(water);
    WriteMaterial("water", file);
    // A picmip of 1 halves the size once: 64 becomes 32, seen in N, M and the image width.
    Dvar_SetInt(r_picmip_water, 1, DVAR_SOURCE_INTERNAL);
    Material *material = Material_LoadRaw("water", 0);
    // Put back before the first ASSERT, which would leave the test at once and keep the smaller
    // size for later tests.
    Dvar_SetInt(r_picmip_water, 0, DVAR_SOURCE_INTERNAL);
    ASSERT_NE(material, nullptr) << testconsole::g_console;
    ASSERT_EQ(material->textureCount, 2);
    // The water texture was added last, but the table is in hash order, so it is found by its
    // semantic.
    const MaterialTextureDef *texture =
        material->textureTable[0].semantic == 11 ? &material->textureTable[0] : &material->textureTable[1];
    EXPECT_EQ(texture->nameHash, R_HashString("waterMap"));
    EXPECT_EQ(texture->isMatureContent, 0);
    // For semantic 11 the union holds a water definition, and the image is reached through that
    // definition.
    const MaterialWaterDef *def = texture->u.water;
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->N, 32);
    EXPECT_EQ(def->M, 32);
    EXPECT_EQ(def->horizontalLength, 256.0f);
    EXPECT_EQ(def->verticalLength, 128.0f);
    EXPECT_EQ(def->gravity, 800.0f);
    EXPECT_EQ(def->windSpeed, 10.0f);
    EXPECT_EQ(def->windDirection[1], -0.5f);
    EXPECT_EQ(def->amplitude, 2.0f);
    ASSERT_NE(def->image, nullptr);
    EXPECT_EQ(def->image->width, 32);
    // Textures are sorted by their names' hashes.
    EXPECT_LT(material->textureTable[0].nameHash, material->textureTable[1].nameHash);
}

// Every offset, count and name of a damaged file is checked against the
// file (which ends at a no-access page) and the file is refused by name.
TEST_F(MaterialFileLoadTest, DamagedFilesAreRefusedByName)
{
    MwMaterial sample = Sample("damaged", "ts_tex");
    MwTexture water;
    water.sampler = "waterMap";
    water.semantic = 11;
    water.water.sizeCode = 16;
    sample.textures.push_back(water);
    const std::vector<uint8_t> good = Mw_WriteMaterial(sample);
    // Copies bytes instead of storing through a uint32_t pointer, so the offset needs no
    // alignment; the vector must hold four bytes from that offset on.
    auto put32 = [](std::vector<uint8_t> &bytes, size_t at, uint32_t value) { memcpy(&bytes[at], &value, 4); };
    // The header takes 64 bytes, two textures take 12 each and the one constant takes 20, which
    // puts the constants at 88 and the water at 108. The water offset patched at textures + 20 is
    // the field at byte 8 of the second texture.
    const uint32_t textures = 64, constants = 64 + 24, waterAt = constants + 20;
    // Each damage breaks one rule. The textures moved to size - 20 leave 20 bytes for a table of
    // 24, a name offset equal to the size points at the first byte past the file, and an offset of
    // size - 1 hits the last terminator, so that name is empty.
    struct Case
    {
        const char *what;
        std::function<void(std::vector<uint8_t> &)> damage;
    } cases[] = {
        {"short header", [](std::vector<uint8_t> &b) { b.resize(63); }},
        {"name past the end", [&](std::vector<uint8_t> &b) { put32(b, 0, (uint32_t)b.size()); }},
        {"negative set name", [&](std::vector<uint8_t> &b) { put32(b, 52, 0xFFFFFFF0u); }},
        {"name without terminator", [](std::vector<uint8_t> &b) { b.back() = 'x'; }},
        {"textures past the end", [&](std::vector<uint8_t> &b) { put32(b, 56, (uint32_t)b.size() - 20); }},
        {"too many constants", [](std::vector<uint8_t> &b) { b[50] = 200; }},
        {"constants before the file", [&](std::vector<uint8_t> &b) { put32(b, 60, 0x80000000u); }},
        {"sampler name past the end", [&](std::vector<uint8_t> &b) { put32(b, textures, 0x7FFFFFFFu); }},
        {"image name past the end", [&](std::vector<uint8_t> &b) { put32(b, textures + 8, (uint32_t)b.size()); }},
        {"water past the end", [&](std::vector<uint8_t> &b) { put32(b, textures + 20, (uint32_t)b.size() - 10); }},
        {"water of a bad size", [&](std::vector<uint8_t> &b) { b[waterAt] = 100; }},
        {"constant without a name", [&](std::vector<uint8_t> &b) { put32(b, constants, (uint32_t)b.size() - 1); }},
    };
    {
        // The undamaged bytes must load first; otherwise the refusals below could have a cause
        // other than the damage.
        testguard::GuardedBuffer buffer(good);
        ASSERT_NE(Material_LoadFromFile(buffer.data, buffer.size, "damaged", 0, 0), nullptr) << testconsole::g_console;
    }
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Works on a copy, so damage does not add up from case to case.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        // Made after the damage, so the no-access page follows the changed size, also for the
        // header cut to 63 bytes.
        testguard::GuardedBuffer buffer(bytes);
        // The refusals share one message prefix, so an earlier case's line would otherwise satisfy
        // the check.
        testconsole::g_console.clear();
        EXPECT_EQ(Material_LoadFromFile(buffer.data, buffer.size, "damaged", 0, 0), nullptr);
        EXPECT_TRUE(Printed("ERROR: material 'damaged'")) << testconsole::g_console;
    }
}
}   // namespace

namespace
{
// Mature content is a mark of images a material shows: not of code
// textures (semantics 0 and 1) nor of water.
TEST(MaterialTextureTest, MatureContentComesFromTheImageName)
{
    GfxImage mature = {};
    mature.name = "wall_mature_col";
    GfxImage plain = {};
    plain.name = "wall_col";
    // Semantics 0 and 1 give 0 even with the mature name. Water has no row because its union
    // member is not an image; the water test checks its mark.
    struct Case
    {
        uint8_t semantic;
        GfxImage *image;
        uint8_t expected;
    } cases[] = {{2, &mature, 1}, {8, &mature, 1}, {2, &plain, 0}, {0, &mature, 0}, {1, &mature, 0}};
    for (const Case &c : cases)
    {
        // Zeroed for each case, so the semantic and the image pointer are the only fields that
        // differ between cases.
        MaterialTextureDef texture = {};
        texture.semantic = c.semantic;
        texture.u.image = c.image;
        EXPECT_EQ(Material_IsMatureTexture(&texture), c.expected) << (int)c.semantic << " " << c.image->name;
    }
}
}   // namespace
