// Material, technique-set and image layouts: rebuilt records and their
// references, what the renderer is handed and when, techniques without
// passes, image load definitions that do not stay in the zone, and the
// image bytes counted for the load's progress.
#include <gtest/gtest.h>

#include "client/client.h"
#include "tests/support/ff_layout_test.h"
#include "tests/support/ff_model_zones.h"
#include "tests/support/test_zones.h"

using namespace ffzone;

namespace
{
using MaterialLayoutTest = LayoutTest;

TEST_F(MaterialLayoutTest, MaterialTechniqueSetAndImagesRebuild)
{
    LoadResult result = LoadModelSoundZone();
    ASSERT_TRUE(result.loaded) << result.error;
    const AddedAsset *material = Find(ASSET_TYPE_MATERIAL, "mc/mtl_test");
    const AddedAsset *techSet = Find(ASSET_TYPE_TECHSET, "mc_lit");
    const AddedAsset *white = Find(ASSET_TYPE_IMAGE, "$white");
    const AddedAsset *shared = Find(ASSET_TYPE_IMAGE, "shared_white");
    ASSERT_TRUE(material && techSet && white && shared);
    const void *mtl = material->header;
    EXPECT_EQ(Ptr(mtl, 96), techSet->header);
    const uint8_t *textures = Ptr(mtl, 100);
    ASSERT_EQ(At(4, textures) % 4, 0);
    EXPECT_EQ(textures[7], 2);
    EXPECT_EQ(Ptr(textures, 12), white->header);
    // A special texture (11) holds its own record, which names the image.
    const uint8_t *special = Ptr(textures + 16, 12);
    ASSERT_GE(At(4, special), 0);
    EXPECT_TRUE(Same(Ptr(special, 4), Pattern(16, 6)));
    EXPECT_TRUE(Same(Ptr(special, 8), Pattern(8, 7)));
    EXPECT_EQ(Ptr(special, 64), shared->header);
    EXPECT_TRUE(Same(Ptr(mtl, 104), Pattern(32, 8)));
    EXPECT_EQ(At(4, Ptr(mtl, 104)) % 16, 0);
    EXPECT_TRUE(Same(Ptr(mtl, 108), Pattern(8, 9)));

    // The technique set points at itself once added; slot 5 shares slot 0.
    const void *set = techSet->header;
    EXPECT_EQ(Ptr(set, 8), set);
    const uint8_t *technique = Ptr(set, 12);
    ASSERT_GE(At(4, technique), 0);
    EXPECT_EQ(Ptr(set, 12 + 4 * 5), technique);
    for (int slot = 1; slot < 59; ++slot)
        EXPECT_EQ(Ptr(set, 12 + 4 * slot), slot == 5 ? technique : nullptr) << slot;
    EXPECT_STREQ((const char *)Ptr(technique, 0), "lit");
    EXPECT_EQ(Field<uint16_t>(technique, 6), 1);
    const uint8_t *pass = technique + 8;
    const uint8_t *decl = Ptr(pass, 0);
    EXPECT_EQ(decl[0], 2);
    EXPECT_EQ(decl[2], 0);      // no device yet: left for the device's creation to make
    const uint8_t *vs = Ptr(pass, 4);
    EXPECT_STREQ((const char *)Ptr(vs, 0), "vs_lit");
    EXPECT_EQ(Ptr(vs, 4), nullptr);
    EXPECT_EQ(At(4, Ptr(vs, 8)) % 4, 0);
    EXPECT_EQ(Field<uint32_t>(Ptr(vs, 8), 8), 0x0000FFFFu);
    const uint8_t *ps = Ptr(pass, 8);
    EXPECT_EQ(Ptr(ps, 8), nullptr);
    const uint8_t *args = Ptr(pass, 16);
    EXPECT_EQ(Ptr(args, 4)[15], 0xAF);
    EXPECT_EQ(Field<uint32_t>(args, 8 + 4), 0x12345678u);

    // The renderer saw, in walk order, the declaration, both shaders (the
    // pixel shader without a program) and the one image read here; the
    // second image reused the first one's texture through its alias slot.
    ASSERT_EQ(g_rendererCalls.size(), 4u);
    EXPECT_EQ(g_rendererCalls[0].call, R_ZONE_LOAD_VERTEX_DECL);
    EXPECT_EQ(g_rendererCalls[0].record, pass);
    EXPECT_EQ(g_rendererCalls[1].call, R_ZONE_LOAD_VERTEX_SHADER);
    EXPECT_EQ(g_rendererCalls[1].record, vs);
    EXPECT_EQ(g_rendererCalls[2].call, R_ZONE_LOAD_PIXEL_SHADER);
    EXPECT_EQ(Field<uint32_t>(g_rendererCalls[2].bytes.data(), 8), 0u);
    EXPECT_EQ(g_rendererCalls[3].call, R_ZONE_LOAD_IMAGE);
    const uint8_t *loadDef = Ptr(g_rendererCalls[3].bytes.data(), 4);
    EXPECT_GE(At(0, loadDef), 0);
    EXPECT_EQ(Field<int32_t>(loadDef, 12), 64);
    EXPECT_TRUE(Same(loadDef + 16, Pattern(64, 5)));
    EXPECT_EQ(Ptr(white->header, 4), nullptr);
    EXPECT_EQ(Ptr(shared->header, 4), nullptr);
}

// A technique without passes is its head and then its name; the technique
// set's own slots take no stream bytes of their own.
TEST_F(MaterialLayoutTest, TechniqueWithoutPassesIsItsHeadAndName)
{
    testzones::Zone zone;
    ZwTechSetDesc set;
    set.name = "ts";
    set.techniques[3].present = true;
    set.techniques[3].name = "empty";
    ZW_AddTechSet(zone, set);
    LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    const void *rec = harness.added.at(0).header;
    const uint8_t *technique = Ptr(rec, 12 + 4 * 3);
    // Block 4: the asset array (8), the name "ts" (3), the technique at 12.
    EXPECT_EQ(At(4, technique), 12);
    EXPECT_EQ(Ptr(technique, 0), technique + 8);
    EXPECT_STREQ((const char *)technique + 8, "empty");
    EXPECT_EQ(harness.zone.blocks[4].size, 12u + 8 + 6);
}

// A set added behind a visible one (an override, shown later by copying its
// pool record over the visible record) points nowhere the zone chose; the
// visible record returned points at itself.
alignas(4) char g_visibleSet[248];

XAssetHeader KeepBehindVisibleSet(XAssetType type, XAssetHeader header)
{
    KeepAsset(type, header);
    XAssetHeader visible;
    visible.data = g_visibleSet;
    return visible;
}

TEST_F(MaterialLayoutTest, ASetAddedBehindAVisibleOneKeepsNoPointerOfTheZone)
{
    testzones::Zone zone;
    ZwRec rec = ZW_BuildTechSet(zone, SampleTechSet("ts_over"));
    ZW_SetU32(rec, 8, 0x12345678u);
    ZW_AddAsset(zone, ZW_TYPE_TECHSET, rec);
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(ZW_WriteZone(zone, &file, &error)) << error;
    ASSERT_TRUE(ffzone::WriteFile("layout.ff", std::string(file.begin(), file.end())));
    memset(g_visibleSet, 0, sizeof(g_visibleSet));
    DbLoaderHooks hooks = g_hooks;
    hooks.addAsset = KeepBehindVisibleSet;
    LoadResult result = LoadFile(&harness, "layout.ff", "layout", INVALID_HANDLE_VALUE, &hooks);
    ASSERT_TRUE(result.loaded) << result.error;
    EXPECT_EQ(Ptr(g_visibleSet, 8), (const uint8_t *)g_visibleSet);
    ASSERT_EQ(harness.added.size(), 1u);
    EXPECT_EQ(Ptr(harness.added[0].header, 8), nullptr);
}

// What a zone stored for a declaration's device objects never reaches the
// renderer as objects: the slots start empty and, without a device, the
// record stays unmade.
TEST_F(MaterialLayoutTest, AZoneDeclarationsDeviceBytesAreNotTakenAsObjects)
{
    testzones::Zone zone;
    ZwTechSetDesc set = SampleTechSet("ts_decl");
    memset(set.techniques[0].passes[0].vertexDecl, 0xCD, 104);
    set.techniques[0].passes[0].vertexDecl[0] = 1;
    set.techniques[0].passes[0].vertexDecl[4] = 0;
    set.techniques[0].passes[0].vertexDecl[5] = 0;
    ZW_AddTechSet(zone, set);
    LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    const uint8_t *pass = Ptr(harness.added.at(0).header, 12) + 8;
    const uint8_t *decl = Ptr(pass, 0);
    EXPECT_EQ(decl[2], 0);
    for (int slot = 0; slot < 17; ++slot)
        EXPECT_EQ(Ptr(decl, 36 + 4 * slot), nullptr) << slot;
}

// The load definition and its data pass through block 0 after the image
// record and are released with it: block 0 holds exactly both.
TEST_F(MaterialLayoutTest, LoadDefinitionIsSixteenBytesAndItsData)
{
    for (uint32_t dataSize : {0u, 5u})
    {
        SCOPED_TRACE(dataSize);
        g_rendererCalls.clear();
        testzones::Zone zone;
        ZwImageDesc image;
        image.name = "img";
        image.hasLoadDef = true;
        image.data = Pattern(dataSize, 1);
        ZW_AddImage(zone, image);
        ZW_AddImage(zone, image);  // a second image reuses block 0 from its start
        LoadResult result = Load(zone);
        ASSERT_TRUE(result.loaded) << result.error;
        EXPECT_EQ(harness.zone.blocks[0].size, 36 + 16 + dataSize);
        ASSERT_EQ(g_rendererCalls.size(), 2u);
        for (const RendererCall &call : g_rendererCalls)
        {
            EXPECT_EQ(At(0, call.record), 0);
            EXPECT_EQ(At(0, Ptr(call.bytes.data(), 4)), 36);
        }
    }
}

// Image bytes count for the load's progress as the renderer takes them, and
// the loading screen is given the total it divides by.
TEST_F(MaterialLayoutTest, ImageBytesCountForTheProgress)
{
    testzones::Zone zone;
    ZwImageDesc image;
    image.name = "big";
    image.hasLoadDef = true;
    image.data.resize(900000);
    Random rng(7);  // incompressible, so the file spans several reads
    for (uint8_t &b : image.data)
        b = (uint8_t)rng.Next();
    ZW_AddImage(zone, image);
    const uint32_t external = 2000000;
    ZW_SetExternalSize(zone, external);
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(ZW_WriteZone(zone, &file, &error)) << error;
    DB_ResetZoneProgress();
    CL_SetLoadProgressTotal(0);
    LoadResult result = LoadBytes(&harness, std::string(file.begin(), file.end()), "layout");
    ASSERT_TRUE(result.loaded) << result.error;
    EXPECT_EQ(1, CL_GetLoadProgressTotal());
    // One read was done before the estimate started.
    double blocks = (double)((file.size() + DB_READ_BLOCK_SIZE - 1) / DB_READ_BLOCK_SIZE - 1);
    double expected = (image.data.size() + blocks * DB_READ_BLOCK_SIZE) / (external + blocks * DB_READ_BLOCK_SIZE);
    EXPECT_NEAR(DB_GetLoadProgress(), expected, 1e-6);
    DB_ResetZoneProgress();
}

// A special texture's tables are rows x columns; negative dimensions are
// refused even when their product is positive.
TEST_F(MaterialLayoutTest, SpecialTextureWithNegativeDimensionsIsRefused)
{
    testzones::Zone zone;
    ZwMaterialDesc material;
    material.name = "m";
    material.textures.resize(1);
    material.textures[0].semantic = 11;
    material.textures[0].hasSpecial = true;
    ZwRec rec = ZW_BuildMaterial(zone, material);
    ZW_AddAsset(zone, ZW_TYPE_MATERIAL, rec);
    std::string stream = Stream(zone);
    ASSERT_TRUE(Load(zone).loaded);
    // The special record is the zone's last 68 bytes.
    size_t special = stream.size() - 68;
    int32_t minusOne = -1;
    memcpy(&stream[special + 12], &minusOne, 4);
    memcpy(&stream[special + 16], &minusOne, 4);
    EXPECT_TRUE(Corrupt(LoadBytes(&harness, ZoneFile(stream), "layout")));
}

// The renderer reads as many arguments as a pass counts: a pass that counts
// arguments but brings none is refused, whichever group counts them.
TEST_F(MaterialLayoutTest, APassCountingArgumentsItDoesNotBringIsRefused)
{
    ZwTechSetDesc set;
    set.name = "ts_args";
    set.techniques[0].present = true;
    set.techniques[0].name = "argless";
    set.techniques[0].passes.resize(1);
    testzones::Zone zone;
    ZW_AddTechSet(zone, set);
    std::string stream = Stream(zone);
    ASSERT_TRUE(Load(zone).loaded);
    // The pass lies just before the technique's name.
    const size_t name = stream.find("argless");
    ASSERT_NE(name, std::string::npos);
    for (int group = 0; group < 3; ++group)
    {
        std::string damaged = stream;
        damaged[name - 20 + 12 + group] = 1;
        EXPECT_TRUE(Corrupt(LoadBytes(&harness, ZoneFile(damaged), "layout"))) << group;
    }
}
} // namespace
