// Textures of images on the recording device: usage and pool by the creation
// flags, cube and volume chains, uploads read back, level and chain sizes,
// memory columns by picmip, the picmip choice, the box filter, the image list
// and the images' recovery from a lost device.
#include "tests/renderer/r_image_test.h"

#include <stdio.h>

#include <numeric>

#include "renderer/device/r_dvars.h"

namespace
{
using ImageTextureTest = rimagetest::ImageTest;

constexpr D3DFORMAT DXT1 = (D3DFORMAT)MAKEFOURCC('D', 'X', 'T', '1');
constexpr D3DFORMAT DXT5 = (D3DFORMAT)MAKEFOURCC('D', 'X', 'T', '5');

// A test notes the number of calls before an action and passes it here to get only the calls made
// since. An index past the end is clamped and gives an empty list.
std::vector<std::string> CallsFrom(size_t first)
{
    std::vector<std::string> calls = faked3d::Calls();
    return std::vector<std::string>(calls.begin() + (ptrdiff_t)std::min(first, calls.size()), calls.end());
}

// The expected strings carry Direct3D's own numbers: pool 0 is default, 1 managed and 2 system
// memory; usage 0x1 is render target, 0x2 depth stencil and 0x200 dynamic. A render target with a
// depth format therefore gets 0x2 instead of 0x1. A managed texture is preloaded, except the
// volume asked for in system memory: it is created managed, but without the preload.
TEST_F(ImageTextureTest, CreationFlagsChooseUsagePoolLevelsAndPreload)
{
    Start();
    struct Case
    {
        unsigned flags;
        D3DFORMAT format;
        std::vector<std::string> calls;
    } cases[] = {
        {0, D3DFMT_A8R8G8B8, {"CreateTexture 8x4 levels=0 fmt=21 usage=0x0 pool=1", "PreLoad"}},
        {R_IMAGE_FLAG_NOMIPMAPS, D3DFMT_L8, {"CreateTexture 8x4 levels=1 fmt=50 usage=0x0 pool=1", "PreLoad"}},
        {R_IMAGE_FLAG_DYNAMIC, D3DFMT_L8, {"CreateTexture 8x4 levels=0 fmt=50 usage=0x200 pool=0"}},
        {R_IMAGE_FLAG_SYSTEM_MEMORY, D3DFMT_A8R8G8B8, {"CreateTexture 8x4 levels=0 fmt=21 usage=0x0 pool=2"}},
        {R_IMAGE_FLAG_RENDER_TARGET | R_IMAGE_FLAG_NOMIPMAPS, D3DFMT_D24S8,
         {"CreateTexture 8x4 levels=1 fmt=75 usage=0x2 pool=0"}},
        {R_IMAGE_FLAG_RENDER_TARGET | R_IMAGE_FLAG_NOMIPMAPS, D3DFMT_A8R8G8B8,
         {"CreateTexture 8x4 levels=1 fmt=21 usage=0x1 pool=0"}},
        {R_IMAGE_FLAG_VOLUME, D3DFMT_L8, {"CreateVolumeTexture 8x4x2 levels=0 fmt=50 usage=0x0 pool=1", "PreLoad"}},
        {R_IMAGE_FLAG_VOLUME | R_IMAGE_FLAG_SYSTEM_MEMORY, D3DFMT_L8,
         {"CreateVolumeTexture 8x4x2 levels=0 fmt=50 usage=0x0 pool=1"}},
        {R_IMAGE_FLAG_CUBE, D3DFMT_A8R8G8B8, {"CreateCubeTexture 8 levels=0 fmt=21 usage=0x0 pool=1", "PreLoad"}},
    };
    int index = 0;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.calls[0]);
        char name[16];
        snprintf(name, sizeof(name), "flags%d", index++);
        GfxImage *image = R_AllocImage(name, R_IMAGE_SOURCE_FILE, 0, 0);
        size_t first = faked3d::Calls().size();
        int depth = (c.flags & R_IMAGE_FLAG_VOLUME) ? 2 : 1;
        EXPECT_EQ(D3D_OK, R_CreateImageTexture(image, 8, 4, depth, c.flags, c.format));
        EXPECT_EQ(c.calls, CallsFrom(first));
        // The map types are 3 for a flat texture, 4 for a volume and 5 for a cube. A cube takes
        // its width for its height too, so the requested 8 x 4 becomes 8 x 8.
        int mapType = (c.flags & R_IMAGE_FLAG_CUBE) ? 5 : (c.flags & R_IMAGE_FLAG_VOLUME) ? 4 : 3;
        EXPECT_EQ(mapType, image->mapType);
        EXPECT_EQ(8, image->width);
        EXPECT_EQ(mapType == 5 ? 8 : 4, image->height);
        EXPECT_EQ(depth, image->depth);
        R_ReleaseImage(image);
    }
}

TEST_F(ImageTextureTest, ACubeOnADeviceWithoutMipmappedCubesHasOneLevel)
{
    Start();
    // 16 halves to 8, 4, 2 and 1, which makes the five levels. The capability changes between the
    // two creations, so it has to be read at each creation rather than kept from the device's
    // start.
    for (bool mipCubes : {false, true})
    {
        r_dx.caps.supportsMipCubemap = mipCubes;
        GfxImage *image = R_AllocImage(mipCubes ? "cube_mip" : "cube", R_IMAGE_SOURCE_FILE, 0, 0);
        ASSERT_EQ(D3D_OK, R_CreateCubeTexture(image, 16, 0, D3DFMT_A8R8G8B8));
        EXPECT_EQ(mipCubes ? 5u : 1u, image->texture.cubemap->GetLevelCount());
        R_ReleaseImage(image);
    }
}

TEST_F(ImageTextureTest, UploadedLevelsReadBackWhateverTheLockPitch)
{
    Start();
    // With 12 padding bytes behind each locked row, one block copy of a whole level would shift
    // the rows after the first, so the upload must step by the pitch.
    faked3d::GetScript().lockPitchPadding = 12;
    std::vector<uint8_t> pixels(8 * 4 * 4);
    std::iota(pixels.begin(), pixels.end(), (uint8_t)1);

    GfxImage *flat = TexturedImage("flat", 8, 4, D3DFMT_A8R8G8B8);
    ASSERT_TRUE(Image_UploadLevel(D3DFMT_A8R8G8B8, 0, pixels.data(), flat, 0));
    EXPECT_EQ(pixels, faked3d::TexelBytes(flat->texture.basemap, 0, 0));
    ASSERT_TRUE(Image_UploadLevel(D3DFMT_A8R8G8B8, 0, pixels.data(), flat, 1));
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4 * 2 * 4),
              faked3d::TexelBytes(flat->texture.basemap, 0, 1));

    // DXT: four pixel rows per block row; 8 x 8 is two rows of two blocks.
    GfxImage *dxt = TexturedImage("dxt", 8, 8, DXT5);
    // DXT5 takes 16 bytes a block, so the four blocks use 64 bytes; copying eight pixel rows
    // instead of two block rows would run past them.
    ASSERT_TRUE(Image_UploadLevel(DXT5, 0, pixels.data(), dxt, 0));
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 64), faked3d::TexelBytes(dxt->texture.basemap, 0, 0));

    GfxImage *cube = R_AllocImage("cube", R_IMAGE_SOURCE_FILE, 0, 0);
    ASSERT_EQ(D3D_OK, R_CreateImageTexture(cube, 2, 2, 1, R_IMAGE_FLAG_CUBE | R_IMAGE_FLAG_NOMIPMAPS, D3DFMT_L8));
    ASSERT_TRUE(Image_UploadLevel(D3DFMT_L8, 3, pixels.data() + 8, cube, 0));
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + 8, pixels.begin() + 12), faked3d::TexelBytes(cube->texture.basemap, 3, 0));
    EXPECT_EQ(std::vector<uint8_t>(4, 0), faked3d::TexelBytes(cube->texture.basemap, 2, 0));

    GfxImage *volume = R_AllocImage("volume", R_IMAGE_SOURCE_FILE, 0, 0);
    ASSERT_EQ(D3D_OK, R_CreateImageTexture(volume, 4, 2, 3, R_IMAGE_FLAG_VOLUME, D3DFMT_A8L8));
    ASSERT_TRUE(Image_UploadVolumeLevel(volume, D3DFMT_A8L8, 0, pixels.data()));
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4 * 2 * 3 * 2),
              faked3d::TexelBytes(volume->texture.basemap, 0, 0));

    // An upload locks, unlocks and preloads again.
    size_t first = faked3d::Calls().size();
    Image_UploadLevel(D3DFMT_A8R8G8B8, 0, pixels.data(), flat, 2);
    EXPECT_EQ((std::vector<std::string>{"LockRect 2x1 fmt=21", "UnlockRect", "PreLoad"}), CallsFrom(first));
    faked3d::FailNext("LockRect", D3DERR_INVALIDCALL);
    EXPECT_FALSE(Image_UploadLevel(D3DFMT_A8R8G8B8, 0, pixels.data(), flat, 0));
}

TEST_F(ImageTextureTest, LevelAndChainSizesFollowTheFormatTable)
{
    // The level size and the file size can differ: X8R8G8B8 takes four bytes a texel in a level
    // but three in a file, 15 x 4 = 60 against 15 x 3 = 45. DXT rounds up to whole blocks, so 5 x
    // 3 is two blocks, 16 bytes for DXT1 and 32 for DXT5. A format without an entry, such as
    // R5G6B5 here, has size 0 and no list name.
    struct Case
    {
        D3DFORMAT format;
        int level;       // 5 x 3, one slice
        int file;
        const char *listName;
    } cases[] = {
        {D3DFMT_A8R8G8B8, 60, 60, "RGBA32"}, {D3DFMT_X8R8G8B8, 60, 45, "RGB32 "}, {D3DFMT_A8, 15, 15, "A8    "},
        {D3DFMT_L8, 15, 15, "L8    "},       {D3DFMT_A8L8, 30, 30, "AL16  "},     {D3DFMT_D24S8, 60, 60, nullptr},
        {D3DFMT_D16, 30, 30, nullptr},       {(D3DFORMAT)112, 60, 0, nullptr},    {D3DFMT_R32F, 60, 60, "R32F  "},
        {DXT1, 16, 16, "DXT1  "},            {DXT5, 32, 32, "DXT5  "},            {D3DFMT_R5G6B5, 0, 0, nullptr},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE((int)c.format);
        // Image_GetLevelSize takes width, depth, format and then height, so the 1 is the depth and
        // the trailing 3 the height. Swapped, the DXT1 row would count three slices of two blocks
        // and give 48 instead of 16.
        EXPECT_EQ(c.level, Image_GetLevelSize(5, 1, c.format, 3));
        EXPECT_EQ(c.file, Image_GetFileLevelSize(5, 3, c.format));
        const char *name = Image_FormatListName(c.format);
        EXPECT_EQ(std::string(c.listName ? c.listName : "-"), std::string(name ? name : "-"));
    }
    EXPECT_EQ(2 * 4 * 3 * 2, Image_GetLevelSize(2, 3, D3DFMT_A8L8, 4));
    // 8 x 2: 8 x 2, 4 x 1, 2 x 1, 1 x 1.
    EXPECT_EQ(16 + 4 + 2 + 1, Image_GetMipChainSize(8, 2, 0, D3DFMT_L8, 1));
    EXPECT_EQ(16, Image_GetMipChainSize(8, 2, R_IMAGE_FLAG_NOMIPMAPS, D3DFMT_L8, 1));
    EXPECT_EQ(6 * (16 + 4 + 2 + 1), Image_GetMipChainSize(8, 2, R_IMAGE_FLAG_CUBE, D3DFMT_L8, 1));
    // Blocks: 8 x 8 has four, every smaller level one.
    EXPECT_EQ(8 * (4 + 1 + 1 + 1), Image_GetMipChainSize(8, 8, 0, DXT1, 1));
    // A volume halves its depth together with its width and height: 64 + 8 + 1 = 73 bytes.
    EXPECT_EQ(4 * 4 * 4 + 2 * 2 * 2 + 1, Image_GetMipChainSize(4, 4, R_IMAGE_FLAG_VOLUME, D3DFMT_L8, 4));
}

TEST_F(ImageTextureTest, PicmipDropsLevelsPerColumnUnlessTheFlagSaysNot)
{
    Dvar_SetBool(r_picmip_manual, true);
    Dvar_SetInt(r_picmip_bump, 1, DVAR_SOURCE_INTERNAL);
    Start();
    GfxImage *image = R_AllocImage("normalmap", R_IMAGE_SOURCE_FILE, R_IMAGE_SEMANTIC_NORMAL, R_IMAGE_CATEGORY_WORLD);
    R_PicmipForSemantic(image->semantic, image->picmip);
    // The first column follows the current setting, while the second does not: further down it is
    // still 2 when the setting is -2.
    EXPECT_EQ(1, image->picmip[0]);
    EXPECT_EQ(2, image->picmip[1]);
    Image_TrackTextureMemory(image, 0, D3DFMT_A8R8G8B8, 256, 128, 1);
    EXPECT_EQ(Image_GetMipChainSize(128, 64, 0, D3DFMT_A8R8G8B8, 1), image->cardMemory[0]);
    EXPECT_EQ(Image_GetMipChainSize(64, 32, 0, D3DFMT_A8R8G8B8, 1), image->cardMemory[1]);
    EXPECT_EQ(image->cardMemory[0], r_imageTotalMemory[0]);
    EXPECT_EQ(image->cardMemory[1], r_imageTotalMemory[1]);
    Image_TrackTextureMemory(image, R_IMAGE_FLAG_NOPICMIP, D3DFMT_A8R8G8B8, 256, 128, 1);
    EXPECT_EQ(Image_GetMipChainSize(256, 128, 0, D3DFMT_A8R8G8B8, 1), image->cardMemory[1]);
    EXPECT_EQ(image->cardMemory[1], r_imageTotalMemory[1]);

    uint8_t picmip[2];
    // These semantics have no picmip in either column. Both values are unsigned, so a sum of zero
    // means that both are zero.
    for (uint8_t semantic : {0, 1, 3, 4, 6, 7, 9, 10, 28, 255})
    {
        R_PicmipForSemantic(semantic, picmip);
        EXPECT_EQ(0, picmip[0] + picmip[1]) << (int)semantic;
    }
    // The setting is clamped to the range 0 to 3: 7 comes out as 3 and -2 as 0. Semantics 27 and 2
    // both take it from the first entry.
    r_imagePicmip[0] = 7;
    R_PicmipForSemantic(27, picmip);
    EXPECT_EQ(3, picmip[0]);
    r_imagePicmip[0] = -2;
    R_PicmipForSemantic(2, picmip);
    EXPECT_EQ(0, picmip[0]);
    EXPECT_EQ(2, picmip[1]);
}

TEST_F(ImageTextureTest, PicmipChoiceFollowsVideoAndSystemMemory)
{
    if (!Dvar_FindVar("sys_sysMB"))
        Dvar_RegisterInt("sys_sysMB", 0, INT_MIN, INT_MAX, 0, "Physical memory in the system");
    const Dvar *sysMB = Dvar_FindVar("sys_sysMB");
    Start();
    Dvar_SetInt(r_rendererInUse, 1, DVAR_SOURCE_INTERNAL);
    // Video memory picks the starting values: 199 MB gives 1 for the three kinds of map, 299 MB
    // spares only the ordinary textures and 512 MB drops nothing. Little system memory then raises
    // them: beside 512 MB of video memory, 640 MB turns 0, 0, 0 into 1, 1, 1, and beside 199 MB,
    // 384 MB turns 1, 1, 1 into 2, 2, 2. The manual row has the least of both memories and still
    // keeps its 3, 0, 1.
    struct Case
    {
        bool manual;
        int videoMB;
        int systemMB;
        int picmip[3];
        std::vector<std::string> lines;
    } cases[] = {
        {false, 199, 2048, {1, 1, 1}, {"Texture detail is set automatically.", "Using picmip 1 on most textures, 1 on normal maps, and 1 on specular maps"}},
        {false, 299, 2048, {0, 1, 1}, {"Using picmip 0 on most textures, 1 on normal maps, and 1 on specular maps"}},
        {false, 512, 2048, {0, 0, 0}, {"Using picmip 0 on most textures, 0 on normal maps, and 0 on specular maps"}},
        {false, 512, 640, {1, 1, 1}, {"Reducing texture detail based on total system memory of 640 MB to improve load times."}},
        {false, 199, 384, {2, 2, 2},
         {"Texture detail is set automatically.",
          "Reducing texture detail based on total system memory of 384 MB to improve load times.",
          "Using picmip 2 on most textures, 2 on normal maps, and 2 on specular maps"}},
        {true, 64, 128, {3, 0, 1}, {"Picmip is set manually.", "Using picmip 3 on most textures, 0 on normal maps, and 1 on specular maps"}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.lines.back());
        faked3d::GetScript().availableTextureMem = (UINT)c.videoMB << 20;
        Dvar_SetInt(sysMB, c.systemMB, DVAR_SOURCE_INTERNAL);
        Dvar_SetBool(r_picmip_manual, c.manual);
        // An automatic row sets none of the three variables, since the choice overwrites them with
        // its result, as the checks below show.
        if (c.manual)
        {
            Dvar_SetInt(r_picmip, 3, DVAR_SOURCE_INTERNAL);
            Dvar_SetInt(r_picmip_bump, 0, DVAR_SOURCE_INTERNAL);
            Dvar_SetInt(r_picmip_spec, 1, DVAR_SOURCE_INTERNAL);
        }
        testconsole::g_console.clear();
        R_ChoosePicmip();
        EXPECT_EQ("", rdevicetest::FirstMissingInOrder(c.lines)) << testconsole::g_console;
        EXPECT_EQ(c.picmip[0], r_imagePicmip[0]);
        EXPECT_EQ(c.picmip[1], r_imagePicmip[1]);
        EXPECT_EQ(c.picmip[2], r_imagePicmip[2]);
        EXPECT_EQ(c.picmip[0], r_picmip->current.integer);
        EXPECT_EQ(c.picmip[1], r_picmip_bump->current.integer);
        EXPECT_EQ(c.picmip[2], r_picmip_spec->current.integer);
    }
    // Without specular lighting the specular maps lose three levels.
    Dvar_SetBool(r_picmip_manual, false);
    Dvar_SetBool(r_specular, false);
    R_ChoosePicmip();
    EXPECT_EQ(3, r_imagePicmip[2]);
    Dvar_SetBool(r_specular, true);
}

TEST_F(ImageTextureTest, BoxFilterAveragesDownwardAndPairsAlongAThinSide)
{
    // Averages round down: 1 + 2 gives 1 and 10 + 13 gives 11. In the last row 0 + 4 + 4 + 4 = 12
    // gives 3 and 8 + 8 + 255 + 254 = 525 gives 131, so the sum must be held in more than a byte.
    // A 1 x 1 source has no smaller level, and nothing is written for it.
    struct Case
    {
        int width, height;
        std::vector<uint8_t> source, expected;
    } cases[] = {
        {1, 1, {9}, {}},
        {4, 1, {1, 2, 10, 13}, {1, 11}},
        {1, 2, {255, 254}, {254}},
        {2, 2, {1, 1, 1, 2}, {1}},
        {4, 2, {0, 4, 8, 8, 4, 4, 255, 254}, {3, 131}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.width * 10 + c.height);
        // One guard byte behind the output catches a write past the end and, in the 1 x 1 case,
        // any write at all.
        std::vector<uint8_t> out(c.expected.size() + 1, 0xEE);
        Image_DownsampleBox(c.source.data(), out.data(), c.width, c.height);
        std::vector<uint8_t> expected = c.expected;
        expected.push_back(0xEE);
        EXPECT_EQ(expected, out);
    }
}

TEST_F(ImageTextureTest, ImageListPrintsColumnsTotalsAndCategories)
{
    Start();
    R_ShutdownImageTable();   // only this test's images, no built-ins
    r_builtInImages = GfxBuiltInImages{};
    GfxImage *ui = TexturedImage("ui_big", 512, 512, D3DFMT_A8R8G8B8, R_IMAGE_CATEGORY_UI);
    TexturedImage("debug_small", 4, 2, D3DFMT_L8, R_IMAGE_CATEGORY_DEBUG);
    TexturedImage("world_dxt", 8, 8, DXT1, R_IMAGE_CATEGORY_WORLD);
    R_AllocImage("no_texture", R_IMAGE_SOURCE_FILE, 0, R_IMAGE_CATEGORY_UI);
    // The top level is 512 x 512 x 4 = 1048576 bytes, and the smaller levels bring the chain to
    // 1398100. That prints as 1365k and 1.3 MB in the list below.
    ASSERT_EQ(1398100, ui->cardMemory[0]);
    testconsole::g_console.clear();
    Cmd_ExecuteString(0, 0, "imagelist");
    const char *table =
        "\n"
        "       current min_pc\n"
        "misc  :    0.0    0.0  MB\n"
        "debug :    0.0    0.0  MB\n"
        "$tex+?:    0.0    0.0  MB\n"
        "ui    :    1.3    1.3  MB\n"
        "lmap  :    0.0    0.0  MB\n"
        "light :    0.0    0.0  MB\n"
        "f/x   :    0.0    0.0  MB\n"
        "hud   :    0.0    0.0  MB\n"
        "model :    0.0    0.0  MB\n"
        "world :    0.0    0.0  MB\n"
        "Related commands: meminfo, imagelist, gfx_world, gfx_model, cg_drawfps, com_statmon, tempmeminfo\n";
    // Rows are grouped by category rather than in the order of allocation, and an image without a
    // texture is still listed and counted, as 0 x 0. world_dxt takes seven blocks of 8 bytes, 56
    // in all, which rounds up to 0.1k; the 11 bytes of debug_small round down to 0.0k.
    EXPECT_EQ(std::string("\n-fmt- -dimension-current min_pc  --name-------\n"
                          "   4 x 2    L8      debug     0.0k    0.0k  debug_small\n"
                          "   0 x 0      ui        0.0k    0.0k  no_texture\n"
                          " 512 x 512  RGBA32  ui       1365k   1365k  ui_big\n"
                          "   8 x 8    DXT1    world     0.1k    0.1k  world_dxt\n"
                          " ---------\n"
                          " 4 total images\n"
                          "   1.3 MB current total image size\n"
                          "   1.3 MB  min_pc total image size\n") +
                  table,
              testconsole::g_console);

    // "all" (in any case) adds the render targets and counts every image.
    int targets = 0;
    // A nonzero map type marks the code images that have a texture; the ones without do not count
    // towards the longer list.
    for (const GfxImage &image : r_codeImages)
        targets += image.mapType != 0;
    ASSERT_GT(targets, 0);
    testconsole::g_console.clear();
    Cmd_ExecuteString(0, 0, "imagelist ALL");
    EXPECT_NE(std::string::npos, testconsole::g_console.find("  $resolved_scene\n")) << testconsole::g_console;
    char total[32];
    snprintf(total, sizeof(total), " %i total images\n", 4 + targets);
    EXPECT_NE(std::string::npos, testconsole::g_console.find(total)) << testconsole::g_console;
}
} // namespace

namespace
{
using ImageLostDeviceTest = rimagetest::ImageTest;

TEST_F(ImageLostDeviceTest, WaterImagesAreMadeAgainAndFileImagesFallBackToTheDefault)
{
    Start();
    GfxImage *white = TexturedImage("white_default", 1, 1, D3DFMT_A8R8G8B8, R_IMAGE_CATEGORY_MISC,
                                    R_IMAGE_FLAG_NOMIPMAPS);
    r_builtInImages.white = white;
    GfxImage *water = R_AllocImage("water", R_IMAGE_SOURCE_WATER, R_IMAGE_SEMANTIC_WATER, 0);
    // A dynamic texture lives in the default pool, which does not survive a reset of the device,
    // so it has to be released and made again.
    ASSERT_EQ(D3D_OK, R_Create2DTexture(water, R_IMAGE_FLAG_DYNAMIC, 32, 32, 0, D3DFMT_L8));
    GfxImage *file = R_AllocImage("missing_file", R_IMAGE_SOURCE_FILE, R_IMAGE_SEMANTIC_COLOR, 0);
    GfxImage *kept = TexturedImage("managed", 4, 4, D3DFMT_A8R8G8B8);
    // The managed texture survives the loss; keeping its pointer shows that it is neither released
    // nor replaced.
    IDirect3DBaseTexture9 *keptTexture = kept->texture.basemap;

    R_ReleaseLostImages();
    EXPECT_EQ(nullptr, water->texture.basemap);
    EXPECT_EQ(keptTexture, kept->texture.basemap);
    // The calls are cleared after the release, so the creation counted below is the one from the
    // reload. The remade water texture has a single level and is dynamic again.
    faked3d::ClearCalls();
    R_ReloadLostImages();
    EXPECT_EQ(1, faked3d::CountCalls("CreateTexture 32x32 levels=1 fmt=50 usage=0x200 pool=0"));
    EXPECT_EQ(R_IMAGE_MAPTYPE_2D, water->mapType);
    EXPECT_EQ(white->texture.basemap, file->texture.basemap);
    EXPECT_EQ(keptTexture, kept->texture.basemap);
}

TEST_F(ImageLostDeviceTest, AnImageWithNoWayBackIsFatal)
{
    Start();
    r_builtInImages = GfxBuiltInImages{};   // no default texture to fall back to
    // The names carry the value of the source: 3 for a file, 1 for a built-in image and 4 for a
    // code image. Only the file source reports a failed load; the other two report that there is
    // no way to recover.
    struct Case
    {
        uint8_t source;
        const char *fatal;
    } cases[] = {
        {R_IMAGE_SOURCE_FILE, "Couldn't load image 'lost3' to recover from a lost device"},
        {R_IMAGE_SOURCE_BUILTIN, "No way to recover image 'lost1' from a lost device"},
        {R_IMAGE_SOURCE_CODE, "No way to recover image 'lost4' from a lost device"},
    };
    for (const Case &c : cases)
    {
        char name[16];
        snprintf(name, sizeof(name), "lost%d", c.source);
        GfxImage *image = R_AllocImage(name, c.source, 0, 0);
        testerrors::Raised raised = testerrors::RaiseOf([] { R_ReloadLostImages(); });
        EXPECT_EQ(ERR_FATAL, raised.code) << name;
        EXPECT_NE(std::string::npos, raised.message.find(c.fatal)) << raised.message;
        // The image stays in the table without a texture. With its old source, the next reload
        // could stop at it and raise this case's message again.
        image->source = R_IMAGE_SOURCE_RENDER_TARGET;   // out of the next case's way
    }
}
} // namespace
