// Screenshots on the recording device: the command chooses the name, the back
// end writes the back buffer at the end of the next frame (TGA with the top
// row first, JPEG in red, green, blue), names from the command line keep to
// a safe alphabet, level shots and thumbnails have their fixed sizes, and cube
// faces carry the Fresnel factor in their alpha.
#include <stdio.h>

#include <jpeglib.h>

#include <math.h>

#include <functional>
#include <string>
#include <vector>

#include "core/fs_handles.h"
#include "renderer/backend/r_screenshot.h"
#include "renderer/renderer.h"
#include "tests/renderer/r_device_test.h"
#include "tests/support/test_files.h"
#include "tests/support/test_fs.h"
#include "tests/support/test_random.h"

namespace
{
// The tests take the back buffer to have this size: PaintBackBuffer writes this many pixels, and a
// full shot is expected to be 18 header bytes and 640 * 480 * 3 = 921600 pixel bytes, 921618 in
// all.
const int kWidth = 640;
const int kHeight = 480;

// The channels in the order the tests spell colours; the back buffer and the TGA files hold them
// the other way round, blue first.
struct Rgb
{
    uint8_t r, g, b;
};

// Joins the recording device to a file system rooted in a folder of its own, so that a test can
// paint the back buffer, run a console command and read the file that came of it.
class ScreenshotTest : public rdevicetest::DeviceTest
{
protected:
    void SetUp() override
    {
        rdevicetest::DeviceTest::SetUp();
        // The folder has to exist before the file system starts on it, and the user folder is
        // asked for only after that start.
        root = fstest::MakeRoot("shot");
        files.Start(root);
        Start();
        // The counter is a global that outlives a test. Set back to 0, it makes the first
        // automatic name shot0000 whatever ran before.
        r_screenshotCounter = 0;
        shots = std::string(FS_GetUserFolder()) + "\\screenshots\\";
    }
    void TearDown() override
    {
        // Takes shots a test left in the queue while the file system and the device are still up;
        // otherwise they would be counted as pending in the next test. The rest is undone in the
        // reverse order of SetUp.
        RB_TakePendingScreenshots();
        files.Stop();
        testfiles::RemoveTree(root);
        rdevicetest::DeviceTest::TearDown();
    }

    // Paints the back buffer: colour(x, y) for every pixel.
    void PaintBackBuffer(const std::function<Rgb(int, int)> &colour)
    {
        // GetBackBuffer hands out a reference, which the Release at the end gives back. A failed
        // ASSERT leaves only this helper, not the test that called it.
        IDirect3DSurface9 *backBuffer = nullptr;
        ASSERT_EQ(D3D_OK, r_dx.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer));
        D3DLOCKED_RECT locked;
        ASSERT_EQ(D3D_OK, backBuffer->LockRect(&locked, nullptr, 0));
        for (int y = 0; y < kHeight; ++y)
        {
            // Rows lie Pitch bytes apart, which may be more than kWidth * 4, so each row's start
            // is worked out from the pitch.
            uint8_t *row = (uint8_t *)locked.pBits + y * locked.Pitch;
            for (int x = 0; x < kWidth; ++x)
            {
                Rgb c = colour(x, y);
                // A 32-bit pixel lies in memory as blue, green, red and a fourth byte; Rgb{255, 0,
                // 0} is stored as 0, 0, 255, 255.
                row[x * 4 + 0] = c.b;
                row[x * 4 + 1] = c.g;
                row[x * 4 + 2] = c.r;
                row[x * 4 + 3] = 255;
            }
        }
        backBuffer->UnlockRect();
        backBuffer->Release();
    }

    // The command, then the frame at whose end the back end takes it.
    void Shoot(const char *command)
    {
        // The command only queues the shot and the second call writes it. With
        // r_screenshotFrontBuffer set the command alone would do, so that test does not come
        // through here.
        Cmd_ExecuteString(0, 0, command);
        RB_TakePendingScreenshots();
    }

    // The name is relative to the screenshots folder, with backslashes between its parts.
    std::string ReadShot(const std::string &name) { return testfiles::ReadWholeFile(shots + name); }

    // Searches everything printed since the console text was last cleared, so a loop over cases
    // clears it first or it would find the text of an earlier case.
    bool Printed(const std::string &text) { return testconsole::g_console.find(text) != std::string::npos; }

    // Decodes a JPEG file into rows of red, green, blue.
    static std::vector<uint8_t> DecodeJpeg(const std::string &data, int *width, int *height)
    {
        // The standard error manager ends the process on a fatal decoding error, so callers first
        // check that the file is not empty.
        jpeg_decompress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        // The decoder reads straight from the string's memory, so data has to live until the
        // decoder is destroyed.
        jpeg_mem_src(&info, (const unsigned char *)data.data(), (unsigned long)data.size());
        jpeg_read_header(&info, TRUE);
        // Reading the header picks a default output colour space, so the choice of RGB must come
        // after it and before the decompression starts.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        *width = (int)info.output_width;
        *height = (int)info.output_height;
        // The output size is known only once decompression has started. Three bytes a pixel make
        // 921600 bytes for a 640 x 480 picture.
        std::vector<uint8_t> pixels((size_t)*width * *height * 3);
        // jpeg_read_scanlines moves output_scanline on, which both ends the loop and picks the row
        // the next line is decoded into.
        while (info.output_scanline < info.output_height)
        {
            JSAMPROW row = pixels.data() + (size_t)info.output_scanline * *width * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        return pixels;
    }

    std::string root;
    // The screenshots folder below the user folder, with its closing backslash, so that names can
    // be appended as they are.
    std::string shots;
    fstest::OwnFileSystem files;
};

// Reads a little-endian 16-bit header field. The casts matter where char is signed: 640 is stored
// as 0x80, 0x02, and 0x80 taken as a negative char would turn the result into -128.
int U16(const std::string &data, size_t at)
{
    return (uint8_t)data[at] | ((uint8_t)data[at + 1] << 8);
}

TEST_F(ScreenshotTest, AnAutomaticNameSkipsTakenNumbersAndTheShotWaitsForTheNextFrame)
{
    // With 0 and 1 taken, a counter that starts at 0 has to pass both and settle on shot0002.
    testfiles::MakeFolders(shots);
    ASSERT_TRUE(testfiles::WriteWholeFile(shots + "shot0000.tga", "taken"));
    ASSERT_TRUE(testfiles::WriteWholeFile(shots + "shot0001.tga", "taken"));
    // Red tells the column and green the row. Both wrap at 256, so the pixel checked below, column
    // 100 of row 3, lies before the first wrap.
    PaintBackBuffer([](int x, int y) { return Rgb{(uint8_t)x, (uint8_t)y, 7}; });

    Cmd_ExecuteString(0, 0, "screenshot");
    // The command has picked the name but written nothing yet: the file is missing and one shot is
    // pending.
    EXPECT_FALSE(testfiles::FileExists(shots + "shot0002.tga"));
    EXPECT_EQ(1, R_PendingScreenshotCount());
    RB_TakePendingScreenshots();

    std::string tga = ReadShot("shot0002.tga");
    ASSERT_EQ(18u + kWidth * kHeight * 3, tga.size());
    // The TGA header: type 2 is uncompressed true colour, width and height are at 12 and 14, the
    // bits per pixel at 16, and bit 0x20 of the descriptor at 17 puts the top row first.
    EXPECT_EQ(2, tga[2]);
    EXPECT_EQ(kWidth, U16(tga, 12));
    EXPECT_EQ(kHeight, U16(tga, 14));
    EXPECT_EQ(24, tga[16]);
    EXPECT_EQ(32, tga[17]);
    // Top row first, blue, green, red.
    size_t at = 18 + (size_t)(3 * kWidth + 100) * 3;
    // Column 100 of row 3 is pixel 2020, so its bytes start at 18 + 2020 * 3 = 6078. It was
    // painted red 100, green 3, blue 7.
    EXPECT_EQ(7, (uint8_t)tga[at]);
    EXPECT_EQ(3, (uint8_t)tga[at + 1]);
    EXPECT_EQ(100, (uint8_t)tga[at + 2]);
    EXPECT_TRUE(Printed("Wrote screenshots/shot0002.tga\n")) << testconsole::g_console;
    // One shot copies the back buffer to system memory exactly once.
    EXPECT_EQ(1, faked3d::CountCalls("GetRenderTargetData"));
}

TEST_F(ScreenshotTest, SilentWritesAnAutomaticNameWithoutPrinting)
{
    Shoot("screenshot silent");
    // Silence concerns the message alone: the file has the same name and size as a shot taken
    // without it.
    EXPECT_EQ(18u + kWidth * kHeight * 3, ReadShot("shot0000.tga").size());
    EXPECT_FALSE(Printed("Wrote")) << testconsole::g_console;
}

TEST_F(ScreenshotTest, NoFreeNumberRefusesTheShot)
{
    testfiles::MakeFolders(shots);
    ASSERT_TRUE(testfiles::WriteWholeFile(shots + "shot9999.tga", "taken"));
    // Starting at the last four-digit number means that one taken file is enough to leave no free
    // name.
    r_screenshotCounter = 9999;
    Cmd_ExecuteString(0, 0, "screenshot");
    EXPECT_TRUE(Printed("ScreenShot: Couldn't create a file\n")) << testconsole::g_console;
    // A refused shot must not stay in the queue, or the back end would later write it without a
    // usable name.
    EXPECT_EQ(0, R_PendingScreenshotCount());
    // The counter only grows: the next try fails at once too.
    testconsole::g_console.clear();
    Cmd_ExecuteString(0, 0, "screenshot");
    EXPECT_TRUE(Printed("ScreenShot: Couldn't create a file\n"));
}

TEST_F(ScreenshotTest, NamesFromTheCommandLineKeepToTheSafeAlphabet)
{
    // Each name breaks the rule in its own way: a climb to the parent folder at the start or
    // further in, a leading slash, a dot, a drive colon, a backslash and a space.
    const char *const refused[] = {"../escape", "/absolute",   "dir/../../up", "a.b",
                                   "c:drive",   "back\\slash", "with space"};
    for (const char *name : refused)
    {
        testconsole::g_console.clear();
        // The quotes keep the name one argument; without them "with space" would reach the command
        // as two.
        Cmd_ExecuteString(0, 0, (std::string("screenshot \"") + name + "\"").c_str());
        EXPECT_EQ(0, R_PendingScreenshotCount()) << name;
        EXPECT_TRUE(Printed("ScreenShot: refused the file name")) << name << ": " << testconsole::g_console;
    }
    // Saved games have a narrower rule: the name must lie under save/. These climb out of it,
    // start elsewhere, hold an empty part or end without a file name. Only the queue is checked
    // here, not the message.
    for (const char *name : {"save/../escape", "elsewhere/slot", "save//abs", "save/"})
    {
        Cmd_ExecuteString(0, 0, (std::string("screenshotJpeg savegame \"") + name + "\"").c_str());
        EXPECT_EQ(0, R_PendingScreenshotCount()) << name;
    }
    // The accepted side of the rule: letters, digits, a hyphen, an underscore and a forward slash
    // for a subfolder. The message keeps the forward slash of the command.
    Shoot("screenshot sub-dir/my_shot-1");
    EXPECT_EQ(18u + kWidth * kHeight * 3, ReadShot("sub-dir\\my_shot-1.tga").size());
    EXPECT_TRUE(Printed("Wrote screenshots/sub-dir/my_shot-1.tga\n"));
}

// A saved game asks for its thumbnail with the name as data: taken at the end
// of the next frame like the command's, refused outside the save folder.
TEST_F(ScreenshotTest, ASavedGamesThumbnailIsTakenByNameWithoutACommandLine)
{
    EXPECT_TRUE(R_QueueSaveGameThumbnail("save/autosave/level1"));
    EXPECT_EQ(1, R_PendingScreenshotCount());
    RB_TakePendingScreenshots();
    int width = 0, height = 0;
    const std::string data = ReadShot("save\\autosave\\level1.jpg");
    ASSERT_FALSE(data.empty());
    // Only the decoded size matters here, so the returned pixels are dropped.
    DecodeJpeg(data, &width, &height);
    EXPECT_EQ(512, width);
    EXPECT_EQ(512, height);
    // The semicolon and the space, which would part a command line, are refused although the name
    // comes as data. The queue was emptied above, so a count of 0 shows that the refusal added
    // nothing.
    for (const char *name : {"save/a;quit", "save/../escape", "elsewhere/slot", "save/", "save/a b"})
    {
        EXPECT_FALSE(R_QueueSaveGameThumbnail(name)) << name;
        EXPECT_EQ(0, R_PendingScreenshotCount()) << name;
    }
}

TEST_F(ScreenshotTest, JpegScreenshotsAndThumbnailsKeepRedAndBlueApart)
{
    // Red on the left, blue on the right, green below.
    PaintBackBuffer(
        [](int x, int y) {
            return y >= kHeight / 2 ? Rgb{0, 255, 0} : x < kWidth / 2 ? Rgb{255, 0, 0} : Rgb{0, 0, 255};
        });
    // Both shots come from the same painted back buffer: one keeps its size, the other is
    // resampled to the 512 x 512 thumbnail.
    Shoot("screenshotJpeg colours");
    Shoot("screenshotJpeg savegame save/slot1");

    struct Case
    {
        const char *file;
        int size[2];
    } cases[] = {{"colours.jpg", {kWidth, kHeight}}, {"save\\slot1.jpg", {512, 512}}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.file);
        int width = 0, height = 0;
        std::string data = ReadShot(c.file);
        ASSERT_FALSE(data.empty());
        std::vector<uint8_t> rgb = DecodeJpeg(data, &width, &height);
        ASSERT_EQ(c.size[0], width);
        ASSERT_EQ(c.size[1], height);
        // Points are given in eighths of the picture, so one set serves both sizes: at(1, 1) is
        // pixel (80, 60) of 640 x 480 and (64, 64) of 512 x 512.
        auto at = [&](int fx, int fy) { return &rgb[((size_t)(height * fy / 8) * width + width * fx / 8) * 3]; };
        const uint8_t *red = at(1, 1), *blue = at(6, 1), *green = at(4, 6);
        // The bounds leave room for JPEG's losses. If red and blue were swapped, red[0] would be
        // near 0 and red[2] near 255.
        EXPECT_GT(red[0], 230);
        EXPECT_LT(red[2], 25);
        EXPECT_GT(blue[2], 230);
        EXPECT_LT(blue[0], 25);
        EXPECT_GT(green[1], 230);
    }
}

TEST_F(ScreenshotTest, ALevelShotIs128SquareWithTheBottomRowFirst)
{
    // The level shot takes its file name from mapname, not from the command.
    Dvar_SetFromStringByName("mapname", "proving_ground", DVAR_SOURCE_INTERNAL);
    // Red above and blue below, so that a picture written upside down shows.
    PaintBackBuffer([](int, int y) { return y < kHeight / 2 ? Rgb{200, 10, 10} : Rgb{10, 10, 200}; });
    Shoot("screenshot levelshot");

    std::string tga = ReadShot("levelshots\\proving_ground.tga");
    // 18 header bytes and 128 * 128 * 3 = 49152 pixel bytes make 49170, whatever the size of the
    // back buffer.
    ASSERT_EQ(49170u, tga.size());
    EXPECT_EQ(128, U16(tga, 12));
    EXPECT_EQ(128, U16(tga, 14));
    EXPECT_EQ(24, tga[16]);
    // A descriptor of 0 tells readers that the first row in the file is the bottom one.
    EXPECT_EQ(0, tga[17]);
    // The first row in the file is the bottom of the screen (blue).
    EXPECT_EQ(200, (uint8_t)tga[18]);
    // The red byte of the first pixel in the last row, at 18 + 48768 + 2 = 48788. The last row in
    // the file is the top of the screen.
    EXPECT_EQ(200, (uint8_t)tga[18 + 127 * 128 * 3 + 2]);
    EXPECT_TRUE(Printed("Wrote levelshots/proving_ground.tga\n")) << testconsole::g_console;
}

TEST_F(ScreenshotTest, AFailedReadBackWritesNoFile)
{
    // Arms a failure of the next such call, so the shot is queued as usual and fails only when the
    // back end reads the pixels.
    faked3d::FailNext("GetRenderTargetData", D3DERR_DEVICELOST);
    Shoot("screenshot lost");
    EXPECT_FALSE(testfiles::FileExists(shots + "lost.tga"));
    EXPECT_TRUE(Printed("ERROR: cannot take screenshot: GetRenderTargetData failed: ")) << testconsole::g_console;
    EXPECT_FALSE(Printed("Wrote"));
}

// A shot the disk does not take whole is not reported as written, and a
// shot of that name already there stays as it was.
TEST_F(ScreenshotTest, AShotTheDiskRefusesIsNotReportedAsWritten)
{
    // The folder has to be there before the earlier level shot can be put into it.
    testfiles::MakeFolders(shots + "levelshots");
    ASSERT_TRUE(testfiles::WriteWholeFile(shots + "full.tga", "earlier shot"));
    ASSERT_TRUE(testfiles::WriteWholeFile(shots + "levelshots\\proving_ground.tga", "earlier level shot"));
    Dvar_SetFromStringByName("mapname", "proving_ground", DVAR_SOURCE_INTERNAL);
    struct Case
    {
        const char *command;
        const char *file;
        const char *previous;
    };
    // Two cases overwrite an earlier file, which must survive. The JPEG has none, so there the
    // check is that no partial file is left under its name.
    const Case cases[] = {
        {"screenshot full", "full.tga", "earlier shot"},
        {"screenshotJpeg full", "full.jpg", nullptr},
        {"screenshot levelshot", "levelshots\\proving_ground.tga", "earlier level shot"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.command);
        testconsole::g_console.clear();
        // The fault is on only while the shot is taken, and off again before anything is checked
        // or the next case begins.
        FS_SetWriteFaultForTest(FS_WRITE_FAULT_SHORT);
        Shoot(c.command);
        FS_SetWriteFaultForTest(FS_WRITE_FAULT_NONE);
        EXPECT_FALSE(Printed("Wrote")) << testconsole::g_console;
        // The failure text starts at screenshots/ for the level shot too, while its success text
        // starts at levelshots/.
        EXPECT_TRUE(Printed("Failed to write screenshots/")) << testconsole::g_console;
        if (c.previous)
            EXPECT_EQ(c.previous, ReadShot(c.file));
        else
            EXPECT_FALSE(testfiles::FileExists(shots + c.file));
    }
}

TEST_F(ScreenshotTest, TheFrontBufferReadTakesTheShotAtOnce)
{
    Dvar_SetFromStringByName("r_screenshotFrontBuffer", "1", DVAR_SOURCE_INTERNAL);
    Cmd_ExecuteString(0, 0, "screenshot front");
    // The setting goes back before the checks, so that later tests read the back buffer again.
    Dvar_SetFromStringByName("r_screenshotFrontBuffer", "0", DVAR_SOURCE_INTERNAL);
    // Nothing is pending because the command itself read the front buffer and wrote the file; no
    // call to the back end was needed.
    EXPECT_EQ(0, R_PendingScreenshotCount());
    EXPECT_EQ(1, faked3d::CountCalls("GetFrontBufferData"));
    EXPECT_EQ(18u + kWidth * kHeight * 3, ReadShot("front.tga").size()) << testconsole::g_console;
}

TEST_F(ScreenshotTest, ACubeFaceCarriesTheFresnelFactorInItsAlpha)
{
    // One colour everywhere, so that the texels of the face can differ only in their alpha.
    PaintBackBuffer([](int, int) { return Rgb{100, 150, 200}; });
    // Starts a cube shot with faces of 3 x 3 texels, small enough to check single bytes. It clears
    // colour, depth and stencil together, which is flags 0x7.
    R_BeginCubemapShot(3);
    EXPECT_EQ(1, r_cubeShot.cubeShotActive);
    EXPECT_EQ(1, faked3d::CountCalls("Clear 0 flags=0x7 color=0xffff00ff"));
    // Faces are numbered from 1 to 6. The capture fills the slot and the write empties it, so the
    // slot is null afterwards.
    R_CubemapShotCaptureFace(5);
    R_CubemapShotWriteFace("env/probe_up.tga", 5, 1.0f, 1.333f);
    EXPECT_EQ(nullptr, r_cubeShot.faces[5]);

    std::string tga = testfiles::ReadWholeFile(std::string(FS_GetUserFolder()) + "\\env\\probe_up.tga");
    // Four bytes a texel, as alpha is stored: 18 + 3 * 3 * 4 = 54.
    ASSERT_EQ(18u + 3 * 3 * 4, tga.size());
    EXPECT_EQ(32, tga[16]);
    EXPECT_EQ(0, tga[17]);
    // Face 5 looks along +x with up +z: its middle row is horizontal.
    for (int u = 0; u < 3; ++u)
        EXPECT_EQ(255, (uint8_t)tga[18 + (1 * 3 + u) * 4 + 3]) << u;
    // Alpha of the middle texel in the first row, byte 25. Its direction is not horizontal, so the
    // reflectance falls below 1, while a horizontal one gives exactly 1 and 255.
    EXPECT_LT((uint8_t)tga[18 + 1 * 4 + 3], 255);
    // The colours stay, blue, green, red, through the gamma ramp.
    uint8_t expected[3] = {200, 150, 100};
    // The expected colour goes through the same correction as the shot, and only where the device
    // has a gamma ramp; otherwise the painted values are expected as they are.
    if (vidConfig.deviceSupportsGamma)
        R_GammaCorrectPixels(expected, 3);
    // Texel 4 is the centre of the 3 x 3 face, at byte 34. Blue comes first, so expected[0] began
    // as 200.
    EXPECT_EQ(expected[0], (uint8_t)tga[18 + 4 * 4]);
    EXPECT_EQ(expected[2], (uint8_t)tga[18 + 4 * 4 + 2]);

    // A face the back buffer could not be read for writes no file.
    faked3d::FailNext("GetRenderTargetData", D3DERR_DEVICELOST);
    R_CubemapShotCaptureFace(6);
    EXPECT_TRUE(Printed("ERROR: cannot take screenshot: GetRenderTargetData failed: ")) << testconsole::g_console;
    EXPECT_EQ(nullptr, r_cubeShot.faces[6]);
    // A write for a slot that is still null must leave the disk alone.
    R_CubemapShotWriteFace("env/probe_dn.tga", 6, 1.0f, 1.333f);
    EXPECT_FALSE(testfiles::FileExists(std::string(FS_GetUserFolder()) + "\\env\\probe_dn.tga"));
}
}   // namespace

// Without the device: the Fresnel factor and the resampler.
TEST(ScreenshotMath, FresnelReflectanceAtTheEdgesAndStraightOn)
{
    // The last argument is the cosine of the angle to the surface normal. At 0 the view grazes the
    // surface and everything is reflected.
    EXPECT_FLOAT_EQ(1.0f, R_FresnelReflectance(1.0f, 1.333f, 0.0f));
    // Straight on, the reflectance is the squared ratio of the difference to the sum of the
    // indices: 0.333 / 2.333 is about 0.1427, squared about 0.0204.
    float q = (1.333f - 1.0f) / (1.333f + 1.0f);
    EXPECT_NEAR(q * q, R_FresnelReflectance(1.0f, 1.333f, 1.0f), 1e-4f);
    // The sign of the cosine does not matter: a normal facing the other way gives the same factor.
    EXPECT_NEAR(q * q, R_FresnelReflectance(1.0f, 1.333f, -1.0f), 1e-4f);
    float mid = R_FresnelReflectance(1.0f, 1.333f, 0.5f);
    EXPECT_GT(mid, q * q);
    EXPECT_LT(mid, 1.0f);
}

// The value of channel c of the 64 x 64 texel (x, y) of a probe face.
static int ProbeValue(int face, int x, int y, int c)
{
    // The weights tell apart steps in x, y, face and channel, so swapped axes or channels show.
    // The mask keeps values at 127 or less, so adding 15 still fits a byte. Face 1, x 2, y 3,
    // channel 1 gives 2 + 9 + 7 + 11 = 29.
    return (x + 3 * y + 7 * face + 11 * c) & 0x7f;
}

// Six 256 x 256 faces in which each 4 x 4 block holds its texel's value
// fifteen times and that value + 15 once: the box filter's truncation shows.
static void CaptureProbeFaces()
{
    r_cubeShot.cubeShotSize = R_PROBE_CAPTURE_SIZE;
    for (int face = 1; face <= R_CUBE_FACE_COUNT; ++face)
    {
        // The slots own their memory: free and malloc are used because R_ProbeBuildFaces releases
        // the faces itself. Freeing the old one first lets a test call this again without a leak.
        free(r_cubeShot.faces[face]);
        uint8_t *pixels = (uint8_t *)malloc(R_PROBE_CAPTURE_SIZE * R_PROBE_CAPTURE_SIZE * 4);
        for (int y = 0; y < R_PROBE_CAPTURE_SIZE; ++y)
            for (int x = 0; x < R_PROBE_CAPTURE_SIZE; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    // A block sums to 16 * v + 15, and a sixteenth of that cuts down to v, where
                    // rounding would give v + 1. For v = 29 the sum is 479 and 479 / 16 is 29.94.
                    // Slots count from 1, ProbeValue's faces from 0.
                    int v = ProbeValue(face - 1, x / 4, y / 4, c) + ((x % 4 == 3 && y % 4 == 3) ? 15 : 0);
                    pixels[(y * R_PROBE_CAPTURE_SIZE + x) * 4 + c] = (uint8_t)v;
                }
        r_cubeShot.faces[face] = pixels;
    }
}

TEST(ScreenshotMath, ProbeFacesShrinkByFourWithTheirMipChainsBehindThem)
{
    // One byte more than the output needs catches a write past the end. Captured values reach at
    // most 142, so averages of them cannot come out as the filler 0xEE, which is 238.
    std::vector<uint8_t> out(R_CUBE_FACE_COUNT * R_PROBE_FACE_CHAIN_BYTES + 1, 0xEE);
    CaptureProbeFaces();
    ASSERT_TRUE(R_ProbeBuildFaces(out.data()));
    for (int face = 0; face < R_CUBE_FACE_COUNT; ++face)
    {
        // Success uses the captures up: each slot is freed and null.
        EXPECT_EQ(nullptr, r_cubeShot.faces[face + 1]);
        const uint8_t *level0 = &out[(size_t)face * R_PROBE_FACE_CHAIN_BYTES];
        for (int y = 0; y < R_PROBE_FACE_SIZE; ++y)
            for (int x = 0; x < R_PROBE_FACE_SIZE; ++x)
                for (int c = 0; c < 4; ++c)
                    ASSERT_EQ(ProbeValue(face, x, y, c), level0[(y * R_PROBE_FACE_SIZE + x) * 4 + c])
                        << face << " " << x << " " << y << " " << c;
        // Every level down to 1 x 1 is written behind the face.
        EXPECT_NE(0xEE, level0[R_PROBE_FACE_CHAIN_BYTES - 1]);
    }
    EXPECT_EQ(0xEE, out.back());
}

TEST(ScreenshotMath, ProbeFacesNeedAllSixFacesAt256Square)
{
    std::vector<uint8_t> out(R_CUBE_FACE_COUNT * R_PROBE_FACE_CHAIN_BYTES, 0xEE);
    CaptureProbeFaces();
    // One missing face is enough for a refusal, and the faces that are there must stay with the
    // caller.
    free(r_cubeShot.faces[4]);
    r_cubeShot.faces[4] = nullptr;
    EXPECT_FALSE(R_ProbeBuildFaces(out.data()));
    EXPECT_NE(nullptr, r_cubeShot.faces[1]);
    CaptureProbeFaces();
    // All six faces are present again, but the recorded size is wrong. The size is set after the
    // capture because CaptureProbeFaces sets it itself.
    r_cubeShot.cubeShotSize = 128;
    EXPECT_FALSE(R_ProbeBuildFaces(out.data()));
    EXPECT_NE(nullptr, r_cubeShot.faces[1]);
    EXPECT_EQ(0xEE, out[0]);
    // Refusals kept the captures, so they are freed here. The loop variable is a reference to the
    // pointer, so that the slot itself becomes null and no later test sees a dangling one.
    for (uint8_t *&face : r_cubeShot.faces)
    {
        free(face);
        face = nullptr;
    }
    r_cubeShot.cubeShotSize = 0;
}

TEST(ScreenshotMath, ShrinkingMatchesAReferenceBoxFilter)
{
    struct Case
    {
        // In turn: uneven ratios in both directions, a plain halving, a small picture with
        // fractional ratios, and equal sizes.
        int srcWidth, srcHeight, dstWidth, dstHeight;
    } cases[] = {{640, 480, 128, 128}, {640, 480, 320, 240}, {7, 5, 3, 2}, {300, 200, 300, 200}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.srcWidth) + "x" + std::to_string(c.srcHeight) + " to " +
                     std::to_string(c.dstWidth) + "x" + std::to_string(c.dstHeight));
        // The stream depends on the case alone, so each case sees the same noise on every run.
        testrandom::Random rng = testrandom::Stream(20261231, "resample", c.srcWidth * 1000 + c.dstWidth);
        int maxW = c.srcWidth > c.dstWidth ? c.srcWidth : c.dstWidth;
        int maxH = c.srcHeight > c.dstHeight ? c.srcHeight : c.dstHeight;
        // The resampler works in place, so the buffer has room for the larger width and the larger
        // height. The source fills only the front of it, tightly packed.
        std::vector<uint8_t> pixels((size_t)maxW * maxH * 3);
        for (size_t i = 0; i < (size_t)c.srcWidth * c.srcHeight * 3; ++i)
            pixels[i] = (uint8_t)(rng() & 0xFF);
        // The copy keeps the source for the reference, since the call overwrites it. The call
        // takes both widths first, then both heights.
        std::vector<uint8_t> source = pixels;
        R_ResampleRGB(c.srcWidth, c.dstWidth, c.srcHeight, c.dstHeight, pixels.data());

        // The reference averages each output pixel's area of the source at
        // once; the resampler rounds between its two passes, so they may
        // differ by one.
        double sx = (double)c.srcWidth / c.dstWidth, sy = (double)c.srcHeight / c.dstHeight;
        // How much of the unit pixel s lies in the range a0 to a1. For 7 to 3 the second output
        // pixel spans 2.333 to 4.667, so source pixels 2, 3 and 4 weigh 0.667, 1 and 0.667.
        auto overlap = [](double a0, double a1, int s)
        {
            double lo = a0 > s ? a0 : s, hi = a1 < s + 1 ? a1 : s + 1;
            return hi > lo ? hi - lo : 0.0;
        };
        int worst = 0;
        for (int y = 0; y < c.dstHeight; ++y)
            for (int x = 0; x < c.dstWidth; ++x)
                for (int ch = 0; ch < 3; ++ch)
                {
                    double sum = 0.0;
                    for (int v = (int)(y * sy); v < c.srcHeight && v < (y + 1) * sy; ++v)
                        for (int u = (int)(x * sx); u < c.srcWidth && u < (x + 1) * sx; ++u)
                            sum += source[((size_t)v * c.srcWidth + u) * 3 + ch] * overlap(x * sx, (x + 1) * sx, u) *
                                   overlap(y * sy, (y + 1) * sy, v);
                    // The weights add up to sx * sy, so the division gives the mean; adding 0.5
                    // before floor rounds it to the nearest value.
                    int expected = (int)floor(sum / (sx * sy) + 0.5);
                    int got = pixels[((size_t)y * c.dstWidth + x) * 3 + ch];
                    worst = abs(expected - got) > worst ? abs(expected - got) : worst;
                }
        EXPECT_LE(worst, 1);
    }
}

TEST(ScreenshotMath, EnlargingInterpolatesBetweenNeighbours)
{
    // One row 0, 100 enlarged to four pixels: centres at -0.25, 0.25, 0.75, 1.25.
    std::vector<uint8_t> pixels(4 * 3);
    // Only the first channel is set; the vector starts as zeros. The buffer holds four pixels, as
    // the enlarged row is written over the two source pixels.
    pixels[0] = 0;
    pixels[3] = 100;
    R_ResampleRGB(2, 4, 1, 1, pixels.data());
    EXPECT_EQ(0, pixels[0]);
    // A quarter of the way from 0 to 100. The outer centres, -0.25 and 1.25, lie beyond the source
    // and take the end pixels' values, 0 and 100.
    EXPECT_EQ(25, pixels[3]);
    EXPECT_EQ(75, pixels[6]);
    EXPECT_EQ(100, pixels[9]);
}
