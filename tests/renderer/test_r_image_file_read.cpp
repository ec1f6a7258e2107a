// The image-file readers on the recording device, over files the image
// writer makes: every format and channel count comes back exactly, the
// picmip reads only the levels it keeps, damaged files are refused with the
// system's messages, and seeded damage never crashes either reader.
#include <string.h>

#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "renderer/image/r_image_file.h"
#include "tests/renderer/r_image_test.h"
#include "tests/support/image_file_damage.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_files.h"
#include "tests/support/test_fs.h"
#include "tests/support/test_guard.h"
#include "tests/support/test_random.h"

namespace
{
// What a texture level of the format holds for R, G, B, A pixels.
std::vector<uint8_t> TextureBytes(int format, const std::vector<uint8_t> &rgba)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < rgba.size(); i += 4)
    {
        const uint8_t *p = &rgba[i];
        switch (format)
        {
        // Direct3D keeps a 32-bit ARGB texel low byte first, so in memory the order is blue,
        // green, red, alpha.
        case iw::FORMAT_ARGB8:
        case iw::FORMAT_CODED_ARGB8:
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
            break;
        case iw::FORMAT_RGB8:
        case iw::FORMAT_CODED_RGB8:
            // Three stored channels still fill a four-byte texel, and the unused byte is expected
            // to be 255.
            out.insert(out.end(), {p[2], p[1], p[0], 255});
            break;
        case iw::FORMAT_LA8:
        case iw::FORMAT_CODED_LA8:
            out.insert(out.end(), {p[0], p[3]});
            break;
        case iw::FORMAT_L8:
        case iw::FORMAT_CODED_L8:
            out.push_back(p[0]);
            break;
        default:
            // Meant for the two alpha-only formats, plain and coded. Block formats must not be
            // passed in, as they would land here too.
            out.push_back(p[3]);
            break;
        }
    }
    return out;
}

class ImageFileReadTest : public rimagetest::ImageTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, and the image folder exists before the file system starts
        // on its root. Picmip is zeroed last, so that a test gets full-size textures unless it
        // sets a value itself.
        rimagetest::ImageTest::SetUp();
        root = fstest::MakeRoot("zqi");
        images = root + "\\base\\main_shared\\images\\";
        testfiles::MakeFolders(images);
        files.Start(root);
        Start();
        r_imagePicmip[0] = r_imagePicmip[1] = r_imagePicmip[2] = 0;
    }
    void TearDown() override
    {
        // Textures are released before the base fixture is torn down, and the file system is
        // stopped before its folder is deleted. The picmip settings are globals and would carry
        // over into later tests.
        for (GfxImage &image : records)
            R_ReleaseImage(&image);
        records.clear();
        r_imagePicmip[0] = r_imagePicmip[1] = r_imagePicmip[2] = 0;
        files.Stop();
        testfiles::RemoveTree(root);
        rimagetest::ImageTest::TearDown();
    }

    void Put(const char *name, const std::vector<uint8_t> &file)
    {
        // An ASSERT in a helper leaves only the helper: the test is marked as failed but the
        // caller runs on. Callers that may hold an empty file have to check for it first.
        ASSERT_FALSE(file.empty());
        ASSERT_TRUE(testfiles::WriteWholeFile(images + name + ".zqi", std::string(file.begin(), file.end())));
    }

    // A fresh image record of that name (kept until the test ends).
    GfxImage *Record(const char *name, uint8_t semantic = R_IMAGE_SEMANTIC_NONE)
    {
        // The record's name is a bare pointer into this string, so the string is stored first and
        // has to live as long as the record.
        names.push_back(name);
        records.emplace_back();
        GfxImage *image = &records.back();
        // All zero means no texture, which the tests of refused files rely on when they expect
        // basemap to be null afterwards.
        memset(image, 0, sizeof(*image));
        image->name = names.back().c_str();
        image->semantic = semantic;
        return image;
    }

    // The bytes of one texture level, rows packed.
    static std::vector<uint8_t> Level(GfxImage *image, int level, int face = 0)
    {
        std::vector<uint8_t> bytes;
        D3DLOCKED_RECT locked = {};
        D3DSURFACE_DESC desc = {};
        HRESULT hr;
        // The map type tells which texture pointer is in use, so this must be called only after a
        // load that succeeded.
        if (image->mapType == R_IMAGE_MAPTYPE_CUBE)
        {
            image->texture.cubemap->GetLevelDesc(level, &desc);
            hr = image->texture.cubemap->LockRect((D3DCUBEMAP_FACES)face, level, &locked, nullptr, 0);
        }
        else
        {
            image->texture.map->GetLevelDesc(level, &desc);
            hr = image->texture.map->LockRect(level, &locked, nullptr, 0);
        }
        // A failed lock gives an empty vector, which makes the caller's comparison fail instead of
        // reading through a null pointer.
        if (hr != D3D_OK)
            return bytes;
        // The pitch may be wider than the pixels, so each row is copied at its own length and
        // found by the pitch. This counts bytes per texel and does not suit block formats; the DXT
        // test locks its level itself.
        const int rowBytes = (int)desc.Width * Image_BytesPerTexel(desc.Format);
        for (UINT y = 0; y < desc.Height; ++y)
        {
            const uint8_t *row = (const uint8_t *)locked.pBits + y * locked.Pitch;
            bytes.insert(bytes.end(), row, row + rowBytes);
        }
        if (image->mapType == R_IMAGE_MAPTYPE_CUBE)
            image->texture.cubemap->UnlockRect((D3DCUBEMAP_FACES)face, level);
        else
            image->texture.map->UnlockRect(level);
        return bytes;
    }

    bool Printed(const std::string &text) const { return testconsole::g_console.find(text) != std::string::npos; }

    std::string root;
    std::string images;
    fstest::OwnFileSystem files;
    // Deques: a record and its name stay where they are as more are added.
    std::deque<std::string> names;
    std::deque<GfxImage> records;
};

TEST_F(ImageFileReadTest, EveryFormatAndChannelCountComesBackExactlyFromBothReaders)
{
    const int formats[] = {iw::FORMAT_ARGB8,    iw::FORMAT_RGB8,        iw::FORMAT_LA8,        iw::FORMAT_L8,
                           iw::FORMAT_A8,       iw::FORMAT_CODED_ARGB8, iw::FORMAT_CODED_RGB8, iw::FORMAT_CODED_LA8,
                           iw::FORMAT_CODED_L8, iw::FORMAT_CODED_A8};
    struct Size
    {
        int width, height;
    } sizes[] = {{1, 1}, {2, 2}, {4, 1}, {1, 8}, {8, 2}, {16, 16}, {64, 32}, {512, 512}};
    int index = 0;
    for (int format : formats)
    {
        for (const Size &size : sizes)
        {
            SCOPED_TRACE(testing::Message() << "format " << format << " " << size.width << " x " << size.height);
            // The running number gives each case its own file, and as the name also seeds the
            // random stream, each case gets its own repeatable pixels.
            const std::string name = "round_" + std::to_string(index++);
            testrandom::Random rng = testrandom::Stream(7, name.c_str());
            // The largest size with smooth pixels (the coder's usual input),
            // the others with noise (its escapes and long codes).
            std::vector<uint8_t> pixels = size.width == 512
                                              ? imagedamage::SmoothPixels(rng, format, size.width, size.height)
                                              : imagedamage::Pixels(rng, format, size.width, size.height);
            Put(name.c_str(), imagedamage::WriteFile(format, 0, size.width, size.height, {pixels}));

            GfxImage *image = Record(name.c_str());
            // Fatal, because the lines below lock the texture and would have none to lock.
            ASSERT_TRUE(Image_LoadFromFile(image)) << testconsole::g_console;
            ASSERT_EQ(R_IMAGE_MAPTYPE_2D, image->mapType);
            EXPECT_EQ(size.width, image->width);
            EXPECT_EQ(size.height, image->height);
            // Compared inside EXPECT_TRUE so that a mismatch does not print whole images; the 512
            // x 512 level alone is a megabyte in a four-byte format.
            EXPECT_TRUE(Level(image, 0) == TextureBytes(format, pixels));

            ImageRgba rgba;
            Image_LoadRgba(&rgba, name.c_str());
            EXPECT_EQ(size.width, rgba.width);
            EXPECT_EQ(size.height, rgba.height);
            // Alpha is reported by format and not by looking at the pixels: only the RGB and
            // luminance formats, plain or coded, have none.
            EXPECT_EQ(format != iw::FORMAT_RGB8 && format != iw::FORMAT_L8 && format != iw::FORMAT_CODED_RGB8 &&
                          format != iw::FORMAT_CODED_L8,
                      rgba.hasAlpha != 0);
            // The reader returns R, G, B, A whatever the format stores. Equality with the input
            // therefore needs pixels that already fit the format, which is why the format is
            // passed when they are made.
            EXPECT_TRUE(std::vector<uint8_t>(rgba.pixels, rgba.pixels + pixels.size()) == pixels);
            Image_FreeRgba(&rgba);
        }
    }

    // Plain levels of any size: 6 x 5 has levels 6 x 5, 3 x 2, 1 x 1 and
    // 1 x 1, and level 0 comes after all three.
    for (int format : {iw::FORMAT_ARGB8, iw::FORMAT_RGB8, iw::FORMAT_LA8})
    {
        SCOPED_TRACE(format);
        testrandom::Random rng = testrandom::Stream(7, "odd", (uint32_t)format);
        std::vector<uint8_t> pixels = imagedamage::Pixels(rng, format, 6, 5);
        const std::string name = "odd_" + std::to_string(format);
        // For the four-byte format level 0 starts at 28 + (1 + 1 + 6) * 4 = 60. A reader that
        // counted one small level too few would start 4 bytes early and shift every pixel.
        Put(name.c_str(), imagedamage::WriteFile(format, 0, 6, 5, {pixels}));
        GfxImage *image = Record(name.c_str());
        ASSERT_TRUE(Image_LoadFromFile(image)) << testconsole::g_console;
        EXPECT_TRUE(Level(image, 0) == TextureBytes(format, pixels));
        ImageRgba rgba;
        Image_LoadRgba(&rgba, name.c_str());
        EXPECT_TRUE(std::vector<uint8_t>(rgba.pixels, rgba.pixels + pixels.size()) == pixels);
        Image_FreeRgba(&rgba);
    }
}

TEST_F(ImageFileReadTest, ACubeOfOnePixelFacesHoldsSixPlainPixelsInFaceOrder)
{
    for (int format : {iw::FORMAT_ARGB8, iw::FORMAT_CODED_ARGB8, iw::FORMAT_CODED_L8})
    {
        SCOPED_TRACE(format);
        std::vector<std::vector<uint8_t>> faces;
        testrandom::Random rng = testrandom::Stream(3, "cube", (uint32_t)format);
        for (int face = 0; face < 6; ++face)
            faces.push_back(imagedamage::Pixels(rng, format, 1, 1));
        std::vector<uint8_t> file = imagedamage::WriteFile(format, iw::FLAG_CUBE, 1, 1, faces);
        // The channel count is 0 for a plain format, and the only plain one here takes 4 bytes a
        // pixel. The file is then 28 + 24 = 52 bytes for both ARGB formats and 28 + 6 = 34 for
        // coded luminance. A face of one pixel has no bit stream.
        const int bytes = iw::CodedChannels((uint8_t)format) ? iw::CodedChannels((uint8_t)format) : 4;
        ASSERT_EQ((size_t)(28 + 6 * bytes), file.size());
        const std::string name = "cube_" + std::to_string(format);
        Put(name.c_str(), file);

        GfxImage *image = Record(name.c_str());
        ASSERT_TRUE(Image_LoadFromFile(image)) << testconsole::g_console;
        ASSERT_EQ(R_IMAGE_MAPTYPE_CUBE, image->mapType);
        for (int face = 0; face < 6; ++face)
            EXPECT_TRUE(Level(image, 0, face) == TextureBytes(format, faces[face])) << "face " << face;
        ImageRgba rgba;
        Image_LoadRgba(&rgba, name.c_str());
        // The pixel reader returns a single picture, and for a cube that is the first face.
        EXPECT_TRUE(std::vector<uint8_t>(rgba.pixels, rgba.pixels + 4) == faces[0]);
        Image_FreeRgba(&rgba);
    }
}

// The device without mip-mapped cubes keeps only the first level.
TEST_F(ImageFileReadTest, ACubeOnADeviceWithoutMipMappedCubesTakesOnlyItsFirstLevel)
{
    std::vector<std::vector<uint8_t>> faces;
    testrandom::Random rng = testrandom::Stream(3, "mip cube");
    for (int face = 0; face < 6; ++face)
        faces.push_back(imagedamage::Pixels(rng, iw::FORMAT_CODED_ARGB8, 8, 8));
    Put("mipcube", imagedamage::WriteFile(iw::FORMAT_CODED_ARGB8, iw::FLAG_CUBE, 8, 8, faces));
    const bool mipCubes = r_dx.caps.supportsMipCubemap;
    r_dx.caps.supportsMipCubemap = false;
    GfxImage *image = Record("mipcube");
    const bool loaded = Image_LoadFromFile(image);
    // Put back before the ASSERT: a failed ASSERT returns from the test at once and would leave
    // the changed capability to the tests after it.
    r_dx.caps.supportsMipCubemap = mipCubes;
    ASSERT_TRUE(loaded) << testconsole::g_console;
    EXPECT_EQ(1u, image->texture.cubemap->GetLevelCount());
    // Checks the last face, which comes out right only if the reader steps correctly over the five
    // before it while leaving out the smaller levels.
    EXPECT_TRUE(Level(image, 0, 5) == TextureBytes(iw::FORMAT_CODED_ARGB8, faces[5]));
}

// A volume's levels hold every slice, and the texture takes them all.
TEST_F(ImageFileReadTest, AVolumeFileFillsEverySliceOfItsLevels)
{
    testrandom::Random rng = testrandom::Stream(3, "volume");
    // The two slices are made as one picture of 4 x 8 pixels, the second slice below the first,
    // which is also the order of the bytes in the volume.
    std::vector<uint8_t> pixels = imagedamage::Pixels(rng, iw::FORMAT_RGB8, 4, 4 * 2);   // 4 x 4 x 2
    iw::Image volume = iw::MakeImage(iw::FORMAT_RGB8, iw::FLAG_VOLUME, 4, 4, {pixels}, 2);
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(iw::WriteZqi(volume, &file, &error)) << error;
    Put("volume", file);
    GfxImage *image = Record("volume");
    ASSERT_TRUE(Image_LoadFromFile(image)) << testconsole::g_console;
    ASSERT_EQ(R_IMAGE_MAPTYPE_3D, image->mapType);
    EXPECT_EQ(2, image->depth);
    D3DLOCKED_BOX locked;
    ASSERT_EQ(D3D_OK, image->texture.volmap->LockBox(0, &locked, nullptr, 0));
    std::vector<uint8_t> texels;
    for (int slice = 0; slice < 2; ++slice)
        for (int row = 0; row < 4; ++row)
        {
            // Slices and rows each have their own pitch, and either may include padding. The 16
            // bytes copied are four texels of four bytes, although the file stores three bytes a
            // pixel.
            const uint8_t *at = (const uint8_t *)locked.pBits + slice * locked.SlicePitch + row * locked.RowPitch;
            texels.insert(texels.end(), at, at + 16);
        }
    image->texture.volmap->UnlockBox(0);
    EXPECT_TRUE(texels == TextureBytes(iw::FORMAT_RGB8, pixels));
}

TEST_F(ImageFileReadTest, ACubeFromMemoryTakesSixFacesOfItsLevels)
{
    std::vector<std::vector<uint8_t>> levels[6];
    // Room for 15 levels a face; those not given stay null.
    const uint8_t *pointers[6][15] = {};
    testrandom::Random rng = testrandom::Stream(3, "probe");
    for (int face = 0; face < 6; ++face)
        for (int level = 0; level < 2; ++level)
        {
            levels[face].push_back(imagedamage::Pixels(rng, iw::FORMAT_ARGB8, 64 >> level, 64 >> level));
            // Adding level 1 may move the vectors of this face, but a moved vector keeps its
            // buffer, so the pointer stored for level 0 remains good.
            pointers[face][level] = levels[face].back().data();
        }
    for (int levelCount : {1, 2})
    {
        SCOPED_TRACE(levelCount);
        GfxImage *image = Record("probe");
        Image_CreateCubeFromMemory(image, pointers, levelCount);
        ASSERT_EQ(R_IMAGE_MAPTYPE_CUBE, image->mapType);
        EXPECT_EQ(64, image->width);
        // With two levels given the texture still has the full chain from 64 down to 1, which is
        // seven levels. One given level, or a device without mip-mapped cubes, leaves one.
        EXPECT_EQ(levelCount == 1 || !r_dx.caps.supportsMipCubemap ? 1u : 7u, image->texture.cubemap->GetLevelCount());
        for (int face = 0; face < 6; ++face)
            EXPECT_TRUE(Level(image, 0, face) == levels[face][0]) << "face " << face;
        if (levelCount == 2 && r_dx.caps.supportsMipCubemap)
        {
            EXPECT_TRUE(Level(image, 1, 3) == levels[3][1]);
        }
    }
}

// Opens the file of the name's first part, but reports the length of the
// whole file: a reader that asks for more than it needs meets a short read.
std::string g_cutPath;
int g_claimedLength;
// Passed to the loader as a plain function, which cannot capture anything, so the path and the
// length reach it through the two globals. The name the loader asks for is ignored.
int OpenCutFile(const char *, int *file)
{
    FS_FOpenFileRead(g_cutPath.c_str(), file);
    return g_claimedLength;
}

TEST_F(ImageFileReadTest, PicmipOneReadsUpToItsFileSizeEntryAndASideBelow32IsNeverReduced)
{
    // Slot 0 is the one that applies to the colour semantic given to the records below. TearDown
    // sets it back to 0.
    r_imagePicmip[0] = 1;
    testrandom::Random rng = testrandom::Stream(5, "picmip");
    for (int format : {iw::FORMAT_ARGB8, iw::FORMAT_CODED_LA8})
    {
        SCOPED_TRACE(format);
        std::vector<uint8_t> pixels = imagedamage::SmoothPixels(rng, format, 256, 256);
        std::vector<uint8_t> file = imagedamage::WriteFile(format, 0, 256, 256, {pixels});
        // The four entries start at byte 12, low byte first, so bytes 16 to 19 are entry 1, the
        // file length without level 0.
        const int entry1 = file[16] | file[17] << 8 | file[18] << 16 | file[19] << 24;
        ASSERT_LT(entry1, (int)file.size());
        const std::string name = "cut_" + std::to_string(format);
        // The file on disk ends exactly where level 1 ends. Reading any further comes up short, so
        // the load passes only if the reader stops at entry 1.
        Put(name.c_str(), std::vector<uint8_t>(file.begin(), file.begin() + entry1));
        g_cutPath = "images/" + name + ".zqi";
        // The header still names the full size in entry 0, and the check refuses an entry past the
        // reported length, so the uncut length is claimed.
        g_claimedLength = (int)file.size();

        GfxImage *image = Record("picmip", R_IMAGE_SEMANTIC_COLOR);
        ASSERT_TRUE(Image_LoadFromFile(image, OpenCutFile)) << testconsole::g_console;
        EXPECT_EQ(1, image->picmip[0]);
        EXPECT_EQ(0, image->noPicmip);
        EXPECT_EQ(128, image->width);
        EXPECT_EQ(128, image->height);
        // Level 1 is level 0 halved, so the 128 x 128 texture has to match the halved pixels
        // exactly.
        std::vector<uint8_t> half = iw::HalveRgba(pixels, 256, 256);
        EXPECT_TRUE(Level(image, 0) == TextureBytes(format, half));
    }

    std::vector<uint8_t> narrow = imagedamage::Pixels(rng, iw::FORMAT_L8, 256, 16);
    Put("narrow", imagedamage::WriteFile(iw::FORMAT_L8, 0, 256, 16, {narrow}));
    GfxImage *image = Record("narrow", R_IMAGE_SEMANTIC_COLOR);
    ASSERT_TRUE(Image_LoadFromFile(image));
    // The height of 16 is below 32, so the record is marked as not to be reduced and keeps its
    // width of 256 although picmip is still 1.
    EXPECT_EQ(1, image->noPicmip);
    EXPECT_EQ(0, image->picmip[0]);
    EXPECT_EQ(256, image->width);
    EXPECT_TRUE(Level(image, 0) == TextureBytes(iw::FORMAT_L8, narrow));
}

TEST_F(ImageFileReadTest, DxtFilesUploadTheirBlocksAndThePixelReaderDecodesLevelZero)
{
    for (const imagedamage::Sample &sample : imagedamage::SampleFiles())
    {
        const int format = sample.file[4];
        // Byte 4 of the header is the format. The range test relies on the DXT formats having
        // consecutive numbers.
        if (format < iw::FORMAT_DXT1 || format > iw::FORMAT_DXT5)
            continue;
        SCOPED_TRACE(sample.name);
        Put(sample.name, sample.file);
        // 16 x 8, levels 16 x 8, 8 x 4, 4 x 2, 2 x 1, 1 x 1: level 0 is the
        // last eight blocks.
        const int blockBytes = iw::DxtBlockBytes((uint8_t)format);
        // 16 x 8 pixels are 4 x 2 blocks. Level 0 comes last in the file, so it is the final 64
        // bytes for DXT1 and the final 128 for the other two.
        std::vector<uint8_t> level0(sample.file.end() - 8 * blockBytes, sample.file.end());
        GfxImage *image = Record(sample.name);
        ASSERT_TRUE(Image_LoadFromFile(image));
        // Block rows of a DXT level: 2 rows of 4 blocks.
        D3DLOCKED_RECT locked;
        ASSERT_EQ(D3D_OK, image->texture.map->LockRect(0, &locked, nullptr, 0));
        std::vector<uint8_t> uploaded;
        // The pitch of a block format spans one row of blocks, which is four rows of pixels, so
        // two steps cover the height of 8.
        for (int row = 0; row < 2; ++row)
            uploaded.insert(uploaded.end(), (uint8_t *)locked.pBits + row * locked.Pitch,
                            (uint8_t *)locked.pBits + row * locked.Pitch + 4 * blockBytes);
        image->texture.map->UnlockRect(0);
        EXPECT_TRUE(uploaded == level0);

        ImageRgba rgba;
        Image_LoadRgba(&rgba, sample.name);
        uint8_t want[16 * 8 * 4];
        // The wanted pixels come from the level decoder itself, so this shows that the reader
        // hands it the right bytes. The decoded values are checked against hand-computed ones in
        // the DXT tests.
        Image_DecodeDxtLevel(format, level0.data(), 16, 8, want);
        EXPECT_EQ(0, memcmp(want, rgba.pixels, sizeof(want)));
        EXPECT_EQ(format != iw::FORMAT_DXT1, rgba.hasAlpha != 0);
        Image_FreeRgba(&rgba);
    }
}

TEST_F(ImageFileReadTest, SixteenBitFormatsGiveHandComputedPixelsToThePixelReaderAndNoTexture)
{
    // First byte high. 5:6:5: 0xF81F is red 31, green 0, blue 31; 0x07E0
    // green 63; 0x1234 is 2, 17, 20. 1:5:5:5 and 3:4:4:4: 0xFC00 opaque red
    // 31; 0x7F0F alpha 7, red 15, green 0, blue 15; 0x3A5C alpha 3, red 10,
    // green 5, blue 12.
    struct Case
    {
        int format;
        std::vector<uint8_t> stored;
        // Here a full channel reaches 255, unlike the 247 of a DXT colour: 20 * 255 / 31 gives
        // 165, 17 * 255 / 63 gives 69 and a 3-bit alpha of 3 gives 3 * 255 / 7 = 109. The top bit
        // picks the layout in the second format: 0x8000 has it set and is opaque black.
        std::vector<uint8_t> rgba;
    } cases[] = {
        {iw::FORMAT_RGB565,
         {0xF8, 0x1F, 0x07, 0xE0, 0x12, 0x34, 0x00, 0x00},
         {255, 0, 255, 0, 0, 255, 0, 0, 16, 69, 165, 0, 0, 0, 0, 0}},
        {iw::FORMAT_ARGB1555_4444,
         {0xFC, 0x00, 0x7F, 0x0F, 0x3A, 0x5C, 0x80, 0x00},
         {255, 0, 0, 255, 255, 0, 255, 255, 170, 85, 204, 109, 0, 0, 0, 255}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.format);
        iw::Image image;
        image.format = (uint8_t)c.format;
        image.flags = iw::FLAG_ONE_LEVEL;
        image.width = 2;
        image.height = 2;
        // The level handed over is the file's own data, two bytes for each of the four pixels, and
        // not R, G, B, A as in the other tests.
        image.stored = true;
        image.levels.push_back({c.stored});
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(iw::WriteZqi(image, &file, &error)) << error;
        const std::string name = "sixteen_" + std::to_string(c.format);
        Put(name.c_str(), file);

        ImageRgba rgba;
        Image_LoadRgba(&rgba, name.c_str());
        EXPECT_TRUE(std::vector<uint8_t>(rgba.pixels, rgba.pixels + 16) == c.rgba);
        EXPECT_EQ(c.format == iw::FORMAT_ARGB1555_4444, rgba.hasAlpha != 0);
        Image_FreeRgba(&rgba);

        GfxImage *record = Record(name.c_str());
        // The load still reports success although no texture is made, so for these formats a
        // caller cannot take true to mean that a texture exists.
        EXPECT_TRUE(Image_LoadFromFile(record));
        EXPECT_EQ(nullptr, record->texture.basemap);
    }
}

TEST_F(ImageFileReadTest, AnImageLargerThanTheArenaLoadsFromTheHeap)
{
    testrandom::Random rng = testrandom::Stream(9, "large");
    std::vector<uint8_t> pixels = imagedamage::SmoothPixels(rng, iw::FORMAT_ARGB8, 2048, 2048);
    std::vector<uint8_t> file = imagedamage::WriteFile(iw::FORMAT_ARGB8, 0, 2048, 2048, {pixels});
    // Level 0 alone is 2048 * 2048 * 4 bytes, 16 MiB. If the arena ever grows past the file, this
    // stops the test before it passes without reaching the heap.
    ASSERT_GT(file.size(), (size_t)IMAGE_TEMP_ARENA_BYTES);
    Put("large", file);
    GfxImage *image = Record("large");
    ASSERT_TRUE(Image_LoadFromFile(image)) << testconsole::g_console;
    EXPECT_TRUE(Level(image, 0) == TextureBytes(iw::FORMAT_ARGB8, pixels));
    // The arena has to be empty once a load ends, whichever memory the load used.
    EXPECT_EQ(0, Image_TempArenaUsed());
}

// The Database thread reads zone images while the main thread may be reading
// one: a read off the main thread never moves the main thread's fill mark.
TEST_F(ImageFileReadTest, AReadOffTheMainThreadLeavesTheArenaToTheMainThread)
{
    void *mainBlock = Image_AllocTemp(1000);
    ASSERT_NE(nullptr, mainBlock);
    const int used = Image_TempArenaUsed();
    // The main thread's block must really lie in the arena, or the comparisons below would hold
    // without showing anything.
    ASSERT_GT(used, 0);
    std::thread other([&] {
        void *block = Image_AllocTemp(4000);
        EXPECT_NE(nullptr, block);
        // The main thread waits in join meanwhile, so the mark can be read here without a race. It
        // stays put after the allocation, and the check behind the join shows that the free left
        // it alone too.
        EXPECT_EQ(used, Image_TempArenaUsed());
        Image_FreeTemp(block);
    });
    other.join();
    EXPECT_EQ(used, Image_TempArenaUsed());
    Image_FreeTemp(mainBlock);
    EXPECT_EQ(0, Image_TempArenaUsed());
}

TEST_F(ImageFileReadTest, RefusedFilesSayWhyAndLeaveNoTexture)
{
    testrandom::Random rng = testrandom::Stream(11, "refused");
    std::vector<uint8_t> coded = imagedamage::WriteFile(iw::FORMAT_CODED_ARGB8, 0, 32, 32,
                                                        {imagedamage::Pixels(rng, iw::FORMAT_CODED_ARGB8, 32, 32)});
    // The bit stream cut short, its entries still within the file.
    std::vector<uint8_t> cut(coded.begin(), coded.end() - 40);
    // Entry 0 is lowered to the new length. Left as it was, it would point past the file, and the
    // header check would refuse the file before the bit stream was read.
    imagedamage::Put32(&cut, 12, (uint32_t)cut.size());
    Put("cut", cut);
    std::vector<uint8_t> format14 = coded;
    // The format number 14 is one the header check does not accept; the rest of the file stays
    // valid.
    format14[4] = 14;
    Put("format14", format14);
    std::vector<uint8_t> past = coded;
    imagedamage::Put32(&past, 12, (uint32_t)past.size() + 1);
    Put("past", past);
    // Twenty bytes are less than the 28 of a header, so this file counts as truncated before any
    // field can be checked.
    Put("short", std::vector<uint8_t>(coded.begin(), coded.begin() + 20));

    struct Case
    {
        const char *name;
        const char *message;
    } cases[] = {
        {"cut", "ERROR: image 'cut' is truncated\n"},
        {"format14", "ERROR: image 'format14' has a bad format\n"},
        {"past", "ERROR: image 'past' has a bad file size entry\n"},
        {"short", "ERROR: image 'short' is truncated\n"},
        {"absent", "ERROR: image 'absent' is missing\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        testconsole::g_console.clear();
        GfxImage *image = Record(c.name);
        EXPECT_FALSE(Image_LoadFromFile(image));
        EXPECT_TRUE(Printed(c.message)) << testconsole::g_console;
        EXPECT_EQ(nullptr, image->texture.basemap);
        // Every refusal, early or late, has to give its temporary memory back.
        EXPECT_EQ(0, Image_TempArenaUsed());

        // The texture loader returns false, but the pixel reader raises an error for the same
        // file, so its call is wrapped to catch the code and the message.
        testerrors::Raised raised = testerrors::RaiseOf(
            [&]
            {
                ImageRgba rgba;
                Image_LoadRgba(&rgba, c.name);
            });
        EXPECT_EQ(ERR_DROP, raised.code);
        // strcmp gives 0 only for the file that was never written. That one is reported as
        // missing, the others as not valid.
        EXPECT_NE(std::string::npos, raised.message.find(strcmp(c.name, "absent") ? "is not valid" : "is missing"))
            << raised.message;
    }

    const std::string longName(60, 'n');
    testconsole::g_console.clear();
    EXPECT_FALSE(Image_LoadFromFile(Record(longName.c_str())));
    EXPECT_TRUE(Printed("ERROR: filename '" + longName + "' too long\n"));
}

// Seeded damage of every sample file through both readers, the file in a
// buffer whose next byte is a no-access page, and through the file system.
TEST_F(ImageFileReadTest, SeededDamagedFilesNeverCrashEitherReader)
{
    const std::vector<imagedamage::Sample> samples = imagedamage::SampleFiles();
    for (const imagedamage::Sample &sample : samples)
        ASSERT_FALSE(sample.file.empty()) << sample.name;
    GfxImage *image = Record("damaged");
    for (uint32_t i = 0; i < 1500; ++i)
    {
        // Takes the samples in turn, so each format gets its share of the 1500 cases.
        const imagedamage::Sample &sample = samples[i % samples.size()];
        // The seed is made of the sample's name and the case number, so one failing case can be
        // repeated without running those before it.
        testrandom::Random rng = testrandom::Stream(21, sample.name, i);
        testconsole::g_console.clear();
        std::vector<uint8_t> damaged = imagedamage::Damage(rng, sample.file);
        testguard::GuardedBuffer guarded(damaged);
        ASSERT_TRUE(guarded.ok);
        // Read-only as well as guarded: a reader that wrote into the caller's file bytes would
        // fault here, just as one that reads past the end does.
        guarded.MakeReadOnly();
        // The result is ignored, because some damage leaves a file that still loads. The one
        // record is released after each try so that the next starts without a texture.
        Image_LoadFromBuffer(image, guarded.data, guarded.size);
        R_ReleaseImage(image);
        ImageRgba rgba;
        if (Image_LoadRgbaFromBuffer(&rgba, "damaged", guarded.data, guarded.size))
            Image_FreeRgba(&rgba);
        // A block left behind by any path would add up over the cases; stopping here names the
        // first one that leaves something.
        ASSERT_EQ(0, Image_TempArenaUsed()) << "case " << i;
        // Writing to disk is slow, so one case in ten takes that way. An empty file is left out
        // because Put does not accept one.
        if (i % 10 == 0 && !damaged.empty())
        {
            Put("damaged", damaged);
            Image_LoadFromFile(image);
            R_ReleaseImage(image);
            // The reader raises an error for most damaged files and the free is then not reached.
            // Neither outcome is judged, only that the test survives it.
            testerrors::RaiseOf(
                [&]
                {
                    Image_LoadRgba(&rgba, "damaged");
                    Image_FreeRgba(&rgba);
                });
        }
    }
}
}   // namespace

namespace
{
// A volume whose one level holds 2^32 bytes: a face size kept in 32 bits
// comes to 0, and a header of no pixels would pass for the whole image.
TEST_F(ImageFileReadTest, AVolumeLevelOfFourGigabytesIsABadSizeNotAnEmptyLevel)
{
    struct Case
    {
        const char *name;
        int format;
        int depth;
    } cases[] = {
        {"plain", IMAGE_FILE_PLAIN_LUMINANCE, 64},   // 8192 x 8192 x 64 bytes
        {"dxt", IMAGE_FILE_DXT1, 128},               // 2048 x 2048 blocks x 128 x 8 bytes
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both cases multiply out to 2^32: 2^13 * 2^13 * 2^6 for the plain one and 2^11 * 2^11 *
        // 2^7 * 2^3 for the blocks. The sides of 8192 are within the limit, as the header test
        // refuses 8193, so the product has to be caught. The four entries of 28 declare no pixel
        // bytes.
        ImageFileHeader header = {{'Z', 'Q', 'i'}, IMAGE_FILE_VERSION, (uint8_t)c.format,
                                  IMAGE_FILE_FLAG_VOLUME | IMAGE_FILE_FLAG_NOMIPMAPS, {8192, 8192, (uint16_t)c.depth},
                                  {IMAGE_FILE_HEADER_BYTES, IMAGE_FILE_HEADER_BYTES, IMAGE_FILE_HEADER_BYTES,
                                   IMAGE_FILE_HEADER_BYTES}};
        // The structure is written out as the file. Its fields add up to 3 + 1 + 1 + 1 + 6 + 16 =
        // 28 bytes, the size of the header in the file.
        std::vector<uint8_t> file((const uint8_t *)&header, (const uint8_t *)&header + sizeof(header));
        testguard::GuardedBuffer guarded(file);
        ASSERT_TRUE(guarded.ok);
        guarded.MakeReadOnly();

        testconsole::g_console.clear();
        ImageRgba rgba;
        EXPECT_FALSE(Image_LoadRgbaFromBuffer(&rgba, "huge", guarded.data, guarded.size));
        EXPECT_TRUE(Printed("ERROR: image 'huge' has a bad size\n")) << testconsole::g_console;
        // The result was never initialised here, so the null shows that the reader itself clears
        // the pointer when it refuses a file.
        EXPECT_EQ(nullptr, rgba.pixels);

        testconsole::g_console.clear();
        GfxImage *image = Record("huge");
        EXPECT_FALSE(Image_LoadFromBuffer(image, guarded.data, guarded.size));
        EXPECT_TRUE(Printed("ERROR: image 'huge' has a bad size\n")) << testconsole::g_console;
        EXPECT_EQ(nullptr, image->texture.basemap);
    }
}
}   // namespace
