// Zone images through the real zone load onto the recording device: every
// level of every face lands in its texture, data that does not match what its
// load definition declares is refused before any upload, a water record keeps
// the grid of its reduced water image, and damaged zones of images never
// crash the load.
#include "tests/renderer/r_image_test.h"

#include <string.h>

#include <set>

#include "renderer/device/r_dvars.h"
#include "renderer/image/r_image_local.h"
#include "renderer/renderer.h"
#include "tests/support/ff_image_zones.h"
#include "tests/support/ff_zone.h"
#include "tests/support/test_random.h"
#include "tests/support/test_scr_strings.h"
#include "tests/support/test_zones.h"
#include "tools/zonewriter/zonewriter.h"

namespace
{
using ffimages::Counting;
using ffimages::Describe;
using ffimages::ZoneImage;

std::vector<uint8_t> Slice(const std::vector<uint8_t> &bytes, size_t at, size_t n)
{
    return std::vector<uint8_t>(bytes.begin() + (ptrdiff_t)at, bytes.begin() + (ptrdiff_t)(at + n));
}

class ImageZoneTest : public rimagetest::ImageTest
{
protected:
    static void SetUpTestSuite()
    {
        if (!Scr_IsStringTableOpen(SCRIPTINSTANCE_SERVER))
            testscr::InitStrings(SCRIPTINSTANCE_SERVER);
    }
    void TearDown() override
    {
        ReleaseZoneTextures();
        ffzone::FreeZone(&harness);
        ImageTest::TearDown();
    }

    static std::vector<uint8_t> ZoneFileOf(const std::vector<ZoneImage> &images)
    {
        testzones::Zone zone;
        for (const ZoneImage &image : images)
            ZW_AddImage(zone, Describe(image));
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(ZW_WriteZone(zone, &file, &error)) << error;
        return file;
    }
    static std::string StreamOf(const std::vector<ZoneImage> &images)
    {
        testzones::Zone zone;
        for (const ZoneImage &image : images)
            ZW_AddImage(zone, Describe(image));
        std::vector<uint8_t> stream = testzones::Stream(zone);
        return std::string(stream.begin(), stream.end());
    }

    ffzone::LoadResult Load(const std::string &file)
    {
        ReleaseZoneTextures();
        return ffzone::LoadBytes(&harness, file, "images");
    }

    GfxImage *Loaded(const char *name)
    {
        for (const ffzone::AddedAsset &a : harness.added)
        {
            if (a.type == ASSET_TYPE_IMAGE && a.name == name)
                return (GfxImage *)a.header;
        }
        return nullptr;
    }

    // A texture two records share (a load definition reused through its
    // alias slot) is released once.
    void ReleaseZoneTextures()
    {
        std::set<IDirect3DBaseTexture9 *> textures;
        for (const ffzone::AddedAsset &a : harness.added)
        {
            if (a.type != ASSET_TYPE_IMAGE)
                continue;
            GfxImage *image = (GfxImage *)a.header;
            if (image->texture.basemap)
                textures.insert(image->texture.basemap);
            image->texture.basemap = nullptr;
        }
        for (IDirect3DBaseTexture9 *texture : textures)
            texture->Release();
        harness.added.clear();
    }

    ffzone::Harness harness;
};

TEST_F(ImageZoneTest, EveryLevelOfEveryFaceReachesTheTexture)
{
    Start();
    r_dx.caps.supportsMipCubemap = true;
    // 4 x 2 RGBA: 32 + 8 + 4 bytes; a 2 x 2 L8 cube of two levels: 6 x (4 + 1);
    // a 2 x 2 x 2 A8L8 volume of one level; 8 x 8 DXT1 of one level: 4 blocks.
    std::vector<ZoneImage> images = {
        {"flat", R_IMAGE_MAPTYPE_2D, 3, 0, 4, 2, 1, 21, Counting(44, 1)},
        {"cube", R_IMAGE_MAPTYPE_CUBE, 2, 0, 2, 2, 1, (int32_t)D3DFMT_L8, Counting(30, 100)},
        {"volume", R_IMAGE_MAPTYPE_3D, 1, R_IMAGE_FLAG_NOMIPMAPS, 2, 2, 2, (int32_t)D3DFMT_A8L8, Counting(16, 200)},
        {"blocks", R_IMAGE_MAPTYPE_2D, 1, 0, 8, 8, 1, (int32_t)MAKEFOURCC('D', 'X', 'T', '1'), Counting(32, 7)},
    };
    std::vector<uint8_t> file = ZoneFileOf(images);
    ffzone::LoadResult result = Load(std::string(file.begin(), file.end()));
    ASSERT_TRUE(result.loaded) << result.error;

    GfxImage *flat = Loaded("flat");
    ASSERT_TRUE(flat && flat->texture.basemap);
    EXPECT_EQ(3u, flat->texture.basemap->GetLevelCount());
    EXPECT_EQ(Slice(images[0].data, 0, 32), faked3d::TexelBytes(flat->texture.basemap, 0, 0));
    EXPECT_EQ(Slice(images[0].data, 32, 8), faked3d::TexelBytes(flat->texture.basemap, 0, 1));
    EXPECT_EQ(Slice(images[0].data, 40, 4), faked3d::TexelBytes(flat->texture.basemap, 0, 2));
    EXPECT_EQ(0, flat->delayLoadPixels);

    GfxImage *cube = Loaded("cube");
    ASSERT_TRUE(cube && cube->texture.basemap);
    for (UINT face = 0; face < 6; ++face)
    {
        EXPECT_EQ(Slice(images[1].data, face * 5, 4), faked3d::TexelBytes(cube->texture.basemap, face, 0)) << face;
        EXPECT_EQ(Slice(images[1].data, face * 5 + 4, 1), faked3d::TexelBytes(cube->texture.basemap, face, 1)) << face;
    }
    GfxImage *volume = Loaded("volume");
    ASSERT_TRUE(volume && volume->texture.basemap);
    EXPECT_EQ(images[2].data, faked3d::TexelBytes(volume->texture.basemap, 0, 0));
    GfxImage *blocks = Loaded("blocks");
    ASSERT_TRUE(blocks && blocks->texture.basemap);
    EXPECT_EQ(images[3].data, faked3d::TexelBytes(blocks->texture.basemap, 0, 0));

    // Without mip-mapped cubes the cube has one level and the smaller levels
    // are stepped over.
    r_dx.caps.supportsMipCubemap = false;
    file = ZoneFileOf({images[1]});
    result = Load(std::string(file.begin(), file.end()));
    ASSERT_TRUE(result.loaded) << result.error;
    cube = Loaded("cube");
    ASSERT_TRUE(cube && cube->texture.basemap);
    EXPECT_EQ(1u, cube->texture.basemap->GetLevelCount());
    EXPECT_EQ(Slice(images[1].data, 5 * 5, 4), faked3d::TexelBytes(cube->texture.basemap, 5, 0));
}

// The zones handed over before the renderer starts load while the device is
// being made (with a mod the main thread even waits for them first): their
// images get their textures once the device exists.
TEST_F(ImageZoneTest, ImagesOfAZoneLoadedBeforeTheDeviceGetTheirTexturesWithIt)
{
    ASSERT_EQ(nullptr, r_dx.device);
    std::vector<ZoneImage> images = {
        {"early", R_IMAGE_MAPTYPE_2D, 1, R_IMAGE_FLAG_NOMIPMAPS, 4, 2, 1, 21, Counting(32, 3)},
        {"gone", R_IMAGE_MAPTYPE_2D, 1, R_IMAGE_FLAG_NOMIPMAPS, 4, 2, 1, 21, Counting(32, 5)},
    };
    std::vector<uint8_t> file = ZoneFileOf(images);
    ffzone::LoadResult result = Load(std::string(file.begin(), file.end()));
    ASSERT_TRUE(result.loaded) << result.error;
    GfxImage *early = Loaded("early");
    GfxImage *gone = Loaded("gone");
    ASSERT_TRUE(early && gone);
    EXPECT_EQ(nullptr, early->texture.basemap);
    // An image unloaded in the meantime is not made.
    R_UnloadImage(gone);
    // The name table stands for the asset pool, where the device's pass finds
    // the records by name.
    R_EnterImageInTable(early);
    R_EnterImageInTable(gone);

    Start();
    ASSERT_NE(nullptr, early->texture.basemap);
    EXPECT_EQ(images[0].data, faked3d::TexelBytes(early->texture.basemap, 0, 0));
    EXPECT_EQ(nullptr, gone->texture.basemap);
}

// Before the device, a record that says its pixels come later yet brings
// data, or is water, is kept to be made from the zone like any other; one
// whose file comes after the zone and is missing has the default texture,
// which the built-in images give it only once they exist.
TEST_F(ImageZoneTest, DelayFlaggedImagesOfAZoneLoadedBeforeTheDeviceAreMadeWithIt)
{
    ASSERT_EQ(nullptr, r_dx.device);
    ZoneImage withData = {"flagged", R_IMAGE_MAPTYPE_2D, 1, R_IMAGE_FLAG_NOMIPMAPS, 4, 2, 1, 21, Counting(32, 9)};
    withData.delayLoadPixels = 1;
    ZoneImage water = {
        "flaggedwater", R_IMAGE_MAPTYPE_2D, 1, R_IMAGE_FLAG_NOMIPMAPS, 64, 64, 1, (int32_t)D3DFMT_L8, {}};
    water.source = R_IMAGE_SOURCE_WATER;
    water.delayLoadPixels = 1;
    ZoneImage later = {"later", R_IMAGE_MAPTYPE_2D, 1, R_IMAGE_FLAG_NOMIPMAPS, 4, 4, 1, 21, {}};
    later.delayLoadPixels = 1;
    std::vector<uint8_t> file = ZoneFileOf({withData, water, later});
    ffzone::LoadResult result = Load(std::string(file.begin(), file.end()));
    ASSERT_TRUE(result.loaded) << result.error;
    GfxImage *flagged = Loaded("flagged");
    GfxImage *flaggedWater = Loaded("flaggedwater");
    GfxImage *laterImage = Loaded("later");
    ASSERT_TRUE(flagged && flaggedWater && laterImage);
    EXPECT_EQ(nullptr, flagged->texture.basemap);
    EXPECT_EQ(nullptr, flaggedWater->texture.basemap);
    for (GfxImage *image : {flagged, flaggedWater, laterImage})
        R_EnterImageInTable(image);
    // The database's pass over the zone's images after its load.
    EXPECT_EQ(0, R_DelayLoadImage(laterImage, nullptr));

    Start();
    ASSERT_NE(nullptr, flagged->texture.basemap);
    EXPECT_EQ(withData.data, faked3d::TexelBytes(flagged->texture.basemap, 0, 0));
    EXPECT_EQ(0, flagged->delayLoadPixels);
    ASSERT_NE(nullptr, flaggedWater->texture.basemap);
    EXPECT_EQ(0, flaggedWater->delayLoadPixels);
    ASSERT_NE(nullptr, r_builtInImages.white);
    ASSERT_NE(nullptr, laterImage->texture.basemap);
    EXPECT_EQ(r_builtInImages.white->texture.basemap, laterImage->texture.basemap);
}

// An image of the device's pass whose file is missing raises an error; the
// images after it are not lost with the pass: once the error is cleaned up
// the next pass makes them, and the one that raised is not tried again.
TEST_F(ImageZoneTest, ImagesAfterOneThatRaisesInTheDevicePassAreMadeByTheNextPass)
{
    Start();
    std::vector<ZoneImage> images = {
        {"madefirst", R_IMAGE_MAPTYPE_2D, 1, R_IMAGE_FLAG_NOMIPMAPS, 4, 2, 1, 21, Counting(32, 3)},
        {"nofile", R_IMAGE_MAPTYPE_2D, 1, R_IMAGE_FLAG_NOMIPMAPS, 4, 4, 1, 21, {}},
        {"madeafter", R_IMAGE_MAPTYPE_2D, 1, R_IMAGE_FLAG_NOMIPMAPS, 4, 2, 1, 21, Counting(32, 7)},
    };
    std::vector<uint8_t> file = ZoneFileOf(images);
    // The zone arrives while there is no device: its images are kept.
    IDirect3DDevice9 *device = r_dx.device;
    r_dx.device = nullptr;
    ffzone::LoadResult result = Load(std::string(file.begin(), file.end()));
    r_dx.device = device;
    ASSERT_TRUE(result.loaded) << result.error;
    GfxImage *first = Loaded("madefirst");
    GfxImage *missing = Loaded("nofile");
    GfxImage *after = Loaded("madeafter");
    ASSERT_TRUE(first && missing && after);
    for (GfxImage *image : {first, missing, after})
        R_EnterImageInTable(image);

    testerrors::Raised raised = testerrors::RaiseOf([] { R_MakePendingZoneImages(); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_NE(std::string::npos, raised.message.find("Couldn't load image 'nofile'")) << raised.message;
    ASSERT_NE(nullptr, first->texture.basemap);
    EXPECT_EQ(nullptr, after->texture.basemap);

    R_ComErrorCleanup();
    R_MakePendingZoneImages();
    ASSERT_NE(nullptr, after->texture.basemap);
    EXPECT_EQ(images[2].data, faked3d::TexelBytes(after->texture.basemap, 0, 0));
    EXPECT_EQ(nullptr, missing->texture.basemap);
}

TEST_F(ImageZoneTest, DataThatIsNotTheDeclaredChainIsRefusedBeforeAnyUpload)
{
    Start();
    r_dx.caps.supportsMipCubemap = true;
    const int32_t rgba = D3DFMT_A8R8G8B8;
    struct Case
    {
        const char *what;
        ZoneImage image;
    } cases[] = {
        {"a byte short", {"bad", R_IMAGE_MAPTYPE_2D, 3, 0, 4, 2, 1, rgba, Counting(43, 1)}},
        {"a byte over", {"bad", R_IMAGE_MAPTYPE_2D, 3, 0, 4, 2, 1, rgba, Counting(45, 1)}},
        {"one level too many for the size", {"bad", R_IMAGE_MAPTYPE_2D, 4, 0, 4, 2, 1, rgba, Counting(48, 1)}},
        {"no levels", {"bad", R_IMAGE_MAPTYPE_2D, 0, 0, 4, 2, 1, rgba, Counting(32, 1)}},
        {"level 0 only though one level is declared", {"bad", R_IMAGE_MAPTYPE_2D, 1, 0, 4, 2, 1, rgba, Counting(44, 1)}},
        {"a format without level sizes", {"bad", R_IMAGE_MAPTYPE_2D, 1, 0, 4, 2, 1, (int32_t)D3DFMT_R5G6B5, Counting(16, 1)}},
        {"a zero width", {"bad", R_IMAGE_MAPTYPE_2D, 1, 0, 0, 2, 1, rgba, Counting(8, 1)}},
        {"depth on a 2-D image", {"bad", R_IMAGE_MAPTYPE_2D, 1, 0, 2, 2, 2, rgba, Counting(32, 1)}},
        {"a cube that is not square", {"bad", R_IMAGE_MAPTYPE_CUBE, 1, 0, 2, 1, 1, (int32_t)D3DFMT_L8, Counting(12, 1)}},
        {"a cube of one face", {"bad", R_IMAGE_MAPTYPE_CUBE, 1, 0, 2, 2, 1, (int32_t)D3DFMT_L8, Counting(4, 1)}},
        {"a map type that is none", {"bad", 0, 1, 0, 2, 2, 1, (int32_t)D3DFMT_L8, Counting(4, 1)}},
        {"a side above 8192", {"bad", R_IMAGE_MAPTYPE_2D, 1, R_IMAGE_FLAG_NOMIPMAPS, 8200, 1, 1, (int32_t)D3DFMT_L8,
                                Counting(8200, 1)}},
        // 7930 x 6605 x 82 bytes are 2^32 + 4: four bytes must not pass for them.
        {"a volume past 4 gigabytes", {"bad", R_IMAGE_MAPTYPE_3D, 1, R_IMAGE_FLAG_NOMIPMAPS, 7930, 6605, 82,
                                       (int32_t)D3DFMT_L8, Counting(4, 1)}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> file = ZoneFileOf({c.image});
        faked3d::ClearCalls();
        ffzone::LoadResult result = Load(std::string(file.begin(), file.end()));
        EXPECT_FALSE(result.loaded);
        EXPECT_NE(std::string::npos, result.error.find("Couldn't load image 'bad'")) << result.error;
        EXPECT_EQ(0, faked3d::CountCalls("Create"));
        EXPECT_EQ(0, faked3d::CountCalls("Lock"));
    }
}

// A zone's water image is made at the size "r_picmip_water" leaves; the
// material's water record read with it is reduced to the same grid, so the
// job animates it.
TEST_F(ImageZoneTest, ZoneWaterRecordIsReducedToItsImage)
{
    Start();
    Dvar_SetInt(r_picmip_water, 1, DVAR_SOURCE_INTERNAL);
    const int side = 64;
    testzones::Zone zone;
    ZwMaterialDesc material;
    material.name = "water_mtl";
    material.textures.resize(1);
    ZwTextureDesc &texture = material.textures[0];
    texture.semantic = 11;
    texture.hasSpecial = true;
    texture.rows = side;
    texture.columns = side;
    // Cell i holds (i, -i) and frequency i + 0.5.
    std::vector<GfxComplex> h0((size_t)side * side);
    std::vector<float> omega(h0.size());
    for (int i = 0; i < side * side; ++i)
    {
        h0[i] = {(float)i, (float)-i};
        omega[i] = (float)i + 0.5f;
    }
    texture.entries8.assign((const uint8_t *)h0.data(), (const uint8_t *)(h0.data() + h0.size()));
    texture.entries4.assign((const uint8_t *)omega.data(), (const uint8_t *)(omega.data() + omega.size()));
    // The zone keeps the full chain of the 64 x 64 image, one level more than 32 x 32 has.
    ZoneImage image = {"water", R_IMAGE_MAPTYPE_2D, 7, 0, side, side, 1, (int32_t)D3DFMT_L8, {}, R_IMAGE_SOURCE_WATER};
    texture.specialImage.asset = ZW_BuildImage(zone, Describe(image));
    ZW_AddAsset(zone, ZW_TYPE_MATERIAL, ZW_BuildMaterial(zone, material));
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(ZW_WriteZone(zone, &file, &error)) << error;
    ffzone::LoadResult result = Load(std::string(file.begin(), file.end()));
    Dvar_SetInt(r_picmip_water, 0, DVAR_SOURCE_INTERNAL);
    ASSERT_TRUE(result.loaded) << result.error;

    const void *loaded = nullptr;
    for (const ffzone::AddedAsset &a : harness.added)
        if (a.type == ASSET_TYPE_MATERIAL)
            loaded = a.header;
    ASSERT_NE(nullptr, loaded);
    const uint8_t *textures;
    memcpy(&textures, (const uint8_t *)loaded + 100, sizeof(textures));
    GfxWater *water;
    memcpy(&water, textures + 12, sizeof(water));
    ASSERT_EQ(32, water->N);
    ASSERT_EQ(32, water->M);
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 32; ++c)
        {
            const int old = r * 2 * side + c * 2;
            ASSERT_EQ((float)old, water->h0[r * 32 + c].real) << r << "," << c;
            ASSERT_EQ((float)-old, water->h0[r * 32 + c].imag);
            ASSERT_EQ((float)old + 0.5f, water->omega[r * 32 + c]);
        }
    GfxImage *made = Loaded("water");
    ASSERT_TRUE(made && made->texture.basemap);
    ASSERT_EQ(made, water->image);
    EXPECT_EQ(32, made->width);
    EXPECT_EQ(32, made->height);

    // The job accepts the pair and uploads the chain, 32 down to 1.
    faked3d::ClearCalls();
    testconsole::g_console.clear();
    R_WaterImageJob(&water);
    EXPECT_EQ(6, faked3d::CountCalls("LockRect"));
    EXPECT_EQ(std::string::npos, testconsole::g_console.find("water image"));
}

// Damaged zones of images load or are refused with a message, never crash
// or read past a block (each block ends at a guard page); whatever loaded
// gives its textures back.
TEST_F(ImageZoneTest, DamagedImageZonesLoadOrAreRefused)
{
    Start();
    r_dx.caps.supportsMipCubemap = true;
    std::vector<ZoneImage> images = ffimages::SampleImages();
    const std::string stream = StreamOf(images);
    // Where the load definitions' heads lie, to aim half the damage at them.
    std::vector<size_t> heads;
    for (const ZoneImage &image : images)
    {
        ZwImageDesc desc = Describe(image);
        std::string head((const char *)desc.loadDefHead, 12);
        size_t at = stream.find(head);
        ASSERT_NE(std::string::npos, at) << image.name;
        heads.push_back(at);
    }
    testrandom::Random rng(0x7413);
    faked3d::SetCallLog(false);
    for (int round = 0; round < 400; ++round)
    {
        std::string damaged = stream;
        for (uint32_t n = 1 + rng.Below(3); n; --n)
        {
            size_t at = rng.Below(2) ? heads[rng.Below((uint32_t)heads.size())] + rng.Below(16)
                                     : rng.Below((uint32_t)damaged.size());
            if (rng.Below(2))
                damaged[at] ^= (char)(1 << rng.Below(8));
            else
                damaged[at] = (char)rng.Next();
        }
        ffzone::LoadResult result = Load(ffzone::ZoneFile(damaged));
        ASSERT_TRUE(ffzone::AcceptableOutcome(result) || result.error.find("Couldn't load image") != std::string::npos)
            << round << ": " << result.error;
    }
    faked3d::SetCallLog(true);
}
} // namespace
