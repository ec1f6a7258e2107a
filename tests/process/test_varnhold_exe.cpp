// Runs varnhold.exe as a child process from a copy of the default game folder
// and checks what a user sees: console output, files written, exit code.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tools/fontwriter/fontwriter.h"
#include "tools/zonewriter/zonewriter.h"

#include <jpeglib.h>

#include "core/core.h"
#include "renderer/renderer.h"
#include "tests/support/test_files.h"
#include "tests/support/test_run_program.h"

namespace
{
// The build's own identity, as the banner and the log print it.
const std::string kBuildVersion = std::string(VRN_VERSION_MAJOR "." VRN_VERSION_MINOR ".") +
                                  std::to_string(VRN_BUILD_NUMBER) + " CL(" VRN_CHANGE_NUMBER ")";
const std::string kLogBuildLine = "Build " + std::to_string(VRN_BUILD_NUMBER) + " ";

struct RunResult
{
    DWORD exitCode;
    std::string output;
};

// Copies the default game folder's data files (not the program) into dir.
void CopyGameFolder(const std::string &from, const std::string &to)
{
    CreateDirectoryA(to.c_str(), nullptr);
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((from + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do
    {
        std::string name = fd.cFileName;
        if (name == "." || name == ".." || name == "varnhold.exe")
            continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            CopyGameFolder(from + "\\" + name, to + "\\" + name);
        else
            CopyFileA((from + "\\" + name).c_str(), (to + "\\" + name).c_str(), FALSE);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
}

std::string MakeRunFolder(const std::string &name)
{
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof(cwd), cwd);
    std::string dir = std::string(cwd) + "\\exe_" + name;
    CopyGameFolder(VRN_GAME_DIR, dir);
    DeleteFileA((dir + "\\main\\console.log").c_str());
    // Each run starts with an empty per-user folder of its own.
    testfiles::RemoveTree(dir + "\\user");
    return dir;
}

// The per-user folder of the runs in a folder: their own, never the user's.
std::string UserFolderOf(const std::string &folder)
{
    return folder + "\\user";
}

// Starts varnhold.exe in folder with its output going to the given handle.
bool LaunchVarnhold(const std::string &folder, const std::string &args, HANDLE output, PROCESS_INFORMATION *pi,
                    const std::string &program = "")
{
    SetEnvironmentVariableA(SYS_USER_FOLDER_VARIABLE, UserFolderOf(folder).c_str());
    std::string exe = program.empty() ? std::string(VRN_EXE_DIR) + "/varnhold.exe" : program;
    // Runs are windowed unless a test asks for the screen: programs that run
    // side by side full screen take the display from each other, and one
    // whose device is lost waits for it before it runs another frame.
    std::string line = args;
    if (line.find("r_fullscreen") == std::string::npos)
    {
        const std::string windowed = "+set r_fullscreen 0 +set r_customMode 640x480";
        const std::string first = "allowdupe";
        if (line.compare(0, first.size(), first) == 0)
            line.insert(first.size(), " " + windowed);
        else
            line = windowed + (line.empty() ? "" : " ") + line;
    }
    bool ok = testproc::Start(exe, line, folder.c_str(), output, output, pi);
    EXPECT_TRUE(ok) << "could not start " << exe;
    return ok;
}

// program: the copy of varnhold.exe to run (default: the build's own).
RunResult RunVarnhold(const std::string &folder, const std::string &args, const std::string &program = "")
{
    SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
    HANDLE readPipe = nullptr;
    HANDLE writePipe = nullptr;
    EXPECT_TRUE(CreatePipe(&readPipe, &writePipe, &sa, 0));
    SetHandleInformation(readPipe, HANDLE_FLAG_INHERIT, 0);

    PROCESS_INFORMATION pi;
    bool ok = LaunchVarnhold(folder, args, writePipe, &pi, program);
    CloseHandle(writePipe);
    RunResult result = {0xFFFFFFFFu, ""};
    if (!ok)
    {
        CloseHandle(readPipe);
        return result;
    }
    // Wine's background programs may inherit the pipe and keep it open after
    // the program ends, so read what is there until the process has exited
    // instead of waiting for the end of the pipe.
    char buffer[4096];
    DWORD start = GetTickCount();
    for (;;)
    {
        bool exited = WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0;
        DWORD available = 0;
        while (PeekNamedPipe(readPipe, nullptr, 0, nullptr, &available, nullptr) && available)
        {
            DWORD got = 0;
            if (!::ReadFile(readPipe, buffer, available < sizeof(buffer) ? available : sizeof(buffer), &got, nullptr) || !got)
                break;
            result.output.append(buffer, got);
        }
        if (exited)
            break;
        if (GetTickCount() - start > 60000)
        {
            TerminateProcess(pi.hProcess, 0xDEAD);
            ADD_FAILURE() << "varnhold.exe did not end within 60 s";
            break;
        }
    }
    GetExitCodeProcess(pi.hProcess, &result.exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(readPipe);
    return result;
}

// Starts varnhold.exe without waiting for it; its output goes to the file
// "output.txt" of its folder. program as for RunVarnhold.
PROCESS_INFORMATION StartVarnhold(const std::string &folder, const std::string &args, const std::string &program = "")
{
    SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
    HANDLE nul = CreateFileA((folder + "\\output.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                             CREATE_ALWAYS, 0, nullptr);
    PROCESS_INFORMATION pi;
    LaunchVarnhold(folder, args, nul, &pi, program);
    CloseHandle(nul);
    return pi;
}

// The single-instance check's process-id file in the runs' per-user folder.
std::string ProcessIdFilePath(const std::string &folder)
{
    return UserFolderOf(folder) + "\\AppData\\Local\\Norvane\\VrnAsh\\__varnhold";
}

bool FileExists(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
// Runs the program in the run folder with the arguments, expects it to exit
// with 0, and returns its console log without carriage returns.
std::string RunForLog(const std::string &dir, const std::string &args)
{
    const RunResult r = RunVarnhold(dir, args);
    EXPECT_EQ(r.exitCode, 0u) << r.output;
    std::string log = ReadFile(dir + "\\main\\console.log");
    log.erase(std::remove(log.begin(), log.end(), '\r'), log.end());
    return log;
}
// The log of a run in a fresh copy of the game folder, without carriage
// returns, once the run has exited with 0 and logged no error.
std::string CleanRunLog(const std::string &name, const std::string &args)
{
    const std::string log = RunForLog(MakeRunFolder(name), args);
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(log.find("script runtime error"), std::string::npos) << log;
    return log;
}
// What the level script tells of a ride's highest point and last point over
// the ramp.
const char *const kHighestFormat = "(%f, %f, %f), last on the ramp at (%f, %f, %f)";

// Reads the numbers after the first "<text>" at or after from by the format;
// where the text stands, or npos (a failure) when it is missing or the
// numbers do not follow it.
template <typename... T>
size_t ReadAfter(const std::string &log, const std::string &text, size_t from, const char *format, T *...out)
{
    const size_t at = log.find(text, from);
    if (at == std::string::npos)
    {
        ADD_FAILURE() << "no \"" << text << "\" in:\n" << log;
        return at;
    }
    // The formats are the callers' literals.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int read = sscanf(log.c_str() + at + text.size(), format, out...);
#pragma GCC diagnostic pop
    if (read != (int)sizeof...(out))
    {
        ADD_FAILURE() << log.substr(at, 160);
        return std::string::npos;
    }
    return at;
}
} // namespace

TEST(VarnholdExe, QuitPrintsBannerAndExitsWithZero)
{
    std::string dir = MakeRunFolder("quit");
    RunResult r = RunVarnhold(dir, "allowdupe +quit");
    EXPECT_EQ(r.exitCode, 0u) << r.output;
    EXPECT_NE(r.output.find(VRN_PRODUCT " build"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(VRN_PLATFORM), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(kBuildVersion), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("quitting..."), std::string::npos) << r.output;
}

TEST(VarnholdExe, LogfileWritesConsoleLogStartingWithBuildLine)
{
    std::string dir = MakeRunFolder("logfile");
    RunResult r = RunVarnhold(dir, "allowdupe +set logfile 2 +quit");
    EXPECT_EQ(r.exitCode, 0u) << r.output;
    std::string log = ReadFile(dir + "\\main\\console.log");
    ASSERT_FALSE(log.empty()) << r.output;
    EXPECT_EQ(log.rfind(kLogBuildLine, 0), 0u) << log;
    EXPECT_NE(log.find("\nlogfile opened on "), std::string::npos) << log;
}

// The renderer's start on this machine's device: in a window of the custom
// size, with anti-aliasing, and in full screen (the default). The log keeps
// the start-up lines in their order.
TEST(VarnholdExe, TheRendererOpensItsWindowAndDeviceInAWindowAndInFullScreen)
{
    const std::vector<std::string> windowed = {
        "----- R_Init -----",
        "Shader model 3.0 code path is available.",
        "Attempting 640 x 480 window at (3, 22)",
        "Game window successfully created.",
        "Creating Direct3D device...",
        "DirectX returned a frame buffer that is 24-bit color with 8-bit alpha",
        "Creating Direct3D queries...",
    };
    std::vector<std::string> withSamples = windowed;
    withSamples.insert(withSamples.begin() + 4, "Using 4x anti-aliasing");
    const std::vector<std::string> fullscreen = {
        "----- R_Init -----",
        "Attempting 1280 x 1024 fullscreen with 32 bpp at 60 hz",
        "Game window successfully created.",
        "Creating Direct3D device...",
        "Creating Direct3D queries...",
    };
    struct Case
    {
        const char *name;
        const char *args;
        const std::vector<std::string> *lines;
    };
    const Case cases[] = {
        {"rwindow", "+set r_fullscreen 0 +set r_customMode 640x480", &windowed},
        {"rsamples", "+set r_fullscreen 0 +set r_customMode 640x480 +set r_aaSamples 4", &withSamples},
        {"rfull", "+set r_fullscreen 1", &fullscreen},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string dir = MakeRunFolder(c.name);
        DWORD start = GetTickCount();
        RunResult r = RunVarnhold(dir, std::string("allowdupe +set logfile 1 ") + c.args + " +quit");
        RecordProperty(std::string(c.name) + "_ms", (int)(GetTickCount() - start));
        EXPECT_EQ(r.exitCode, 0u) << r.output;
        std::string log = ReadFile(dir + "\\main\\console.log");
        log.erase(std::remove(log.begin(), log.end(), '\r'), log.end());
        size_t at = 0;
        for (const std::string &line : *c.lines)
        {
            size_t found = log.find(line + "\n", at);
            ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
            at = found + line.size();
        }
        // No window or device attempt failed on the way (the network's own
        // "Couldn't allocate IP port" may show when the suite holds every port).
        EXPECT_EQ(log.find("Couldn't create a"), std::string::npos) << log;
    }
}

// The README's frame run: frames clear to "r_clearColor", the screenshot is
// the cleared back buffer, and the call log holds the three frames it was
// asked for. The start-up video is marked played, so nothing covers the clear.
TEST(VarnholdExe, FramesClearToTheClearColourAndAScreenshotAndTheCallLogShowIt)
{
    std::string dir = MakeRunFolder("frames");
    RunResult r = RunVarnhold(dir, "allowdupe +set com_startupIntroPlayed 1 +set r_fullscreen 0 "
                                   "+set r_customMode 640x480 +set r_clear 3 "
                                   "+set r_clearColor \"0.2 0.4 0.6 1\" +set r_logFile 3 "
                                   "+set leave \"wait 20;screenshot shot_clear;wait 5;quit\" +vstr leave");
    EXPECT_EQ(r.exitCode, 0u) << r.output;

    std::string tga = ReadFile(dir + "\\main\\screenshots\\shot_clear.tga");
    ASSERT_EQ(tga.size(), 18u + 640 * 480 * 3) << r.output;
    // The screen's test card covers the four corners' 32 x 32 squares and its
    // line of text, 21 cells of 8 pixels on the line from y 23 to 35.
    const bool topDown = ((uint8_t)tga[17] & 0x20) != 0;
    size_t wrong = 0;
    for (size_t at = 18; at < tga.size(); at += 3)
    {
        const size_t index = (at - 18) / 3;
        const int x = (int)(index % 640), y = topDown ? (int)(index / 640) : 479 - (int)(index / 640);
        if ((x < 32 || x >= 640 - 32) && (y < 32 || y >= 480 - 32))
            continue;
        if (x >= 32 && x < 32 + 21 * 8 && y >= 20 && y < 40)
            continue;
        wrong += (uint8_t)tga[at] != 153 || (uint8_t)tga[at + 1] != 102 || (uint8_t)tga[at + 2] != 51;
    }
    EXPECT_EQ(wrong, 0u) << "pixels not (153, 102, 51) in blue, green, red order";

    std::string log = ReadFile(dir + "\\dx.log");
    size_t swaps = 0;
    for (size_t at = log.find("***************** RB_SwapBuffers *****************"); at != std::string::npos;
         at = log.find("***************** RB_SwapBuffers *****************", at + 1))
        ++swaps;
    EXPECT_EQ(swaps, 3u) << log;
}

// The README's material run: the 72 code materials register from their
// files with no warning, and a video (the "cinematic" code material over the
// stand-in checker) draws through its technique pass by pass: the call log's
// first frame shows the surface and its pass.
// The checker seen on the screen: the screenshot's pixel at the middle of
// each of the 8 x 8 cells of 80 x 60 (the luma plane's 64 x 64 checker of
// video black 16 and video white 235, cells of 8, first cell black; chroma
// grey) is near black or near white in turn. Empty when it is; else what
// differs.
static std::string CheckerMismatches(const std::string &tga)
{
    const size_t header = 18;
    if (tga.size() < header)
        return "no screenshot";
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(tga.data());
    int width = bytes[12] | bytes[13] << 8, height = bytes[14] | bytes[15] << 8;
    if (bytes[2] != 2 || bytes[16] != 24 || width != 640 || height != 480 ||
        tga.size() < header + (size_t)width * height * 3)
        return "not a 640x480 24-bit TGA";
    bool topDown = (bytes[17] & 0x20) != 0;
    std::string mismatches;
    for (int cy = 0; cy < 8; ++cy)
    {
        for (int cx = 0; cx < 8; ++cx)
        {
            int x = cx * 80 + 40, y = cy * 60 + 30;
            int row = topDown ? y : height - 1 - y;
            const uint8_t *p = bytes + header + ((size_t)row * width + x) * 3;
            bool white = ((cx + cy) & 1) != 0;
            bool ok = true;
            for (int c = 0; c < 3; ++c)
                ok = ok && (white ? p[c] >= 215 : p[c] <= 40);
            if (!ok)
                mismatches += "cell " + std::to_string(cx) + "," + std::to_string(cy) + " is " +
                              std::to_string(p[2]) + " " + std::to_string(p[1]) + " " + std::to_string(p[0]) +
                              (white ? " (white expected)\n" : " (black expected)\n");
        }
    }
    return mismatches;
}

TEST(VarnholdExe, TheCodeMaterialsRegisterAndTheVideoQuadDrawsThroughItsTechnique)
{
    // From the zones (the default) and from the loose files.
    for (const char *source : {"", "+set useFastFile 0 "})
    {
        SCOPED_TRACE(*source ? source : "fast files");
        std::string dir = MakeRunFolder(*source ? "materials_loose" : "materials");
        RunResult r = RunVarnhold(dir, std::string("allowdupe ") + source +
                                           "+set developer 1 +set logfile 1 "
                                           "+set r_fullscreen 0 +set r_customMode 640x480 +set r_logFile 1 "
                                           "+cinematic intro "
                                           "+set leave \"wait 10;screenshot shot_video;wait 5;quit\" +vstr leave");
        EXPECT_EQ(r.exitCode, 0u) << r.output;
        std::string log = ReadFile(dir + "\\main\\console.log");
        EXPECT_EQ(log.find("Could not find material"), std::string::npos) << log;
        EXPECT_EQ(log.find("doesn't expose"), std::string::npos) << log;
        EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;

        std::string shot = ReadFile(dir + "\\main\\screenshots\\shot_video.tga");
        EXPECT_EQ("", CheckerMismatches(shot)) << log;
        // The call log holds the first frame: from the zones the video's
        // planes may come a frame later, so the log is read in the loose run.
        if (!*source)
            continue;
        std::string dx = ReadFile(dir + "\\dx.log");
        size_t draws = 0;
        for (size_t at = dx.find("R_DrawTechnique( cinematic )"); at != std::string::npos;
             at = dx.find("R_DrawTechnique( cinematic )", at + 1))
            ++draws;
        EXPECT_EQ(draws, 1u) << dx;
        size_t at = dx.find("---------- RB_BeginSurface( cinematic, TECHNIQUE_UNLIT )");
        ASSERT_NE(at, std::string::npos) << dx;
        for (const char *line : {"R_DrawTechnique( cinematic )", "---------- R_SetupPass",
                                 "---------- vertex shader: cinematic", "---------- pixel shader: cinematic",
                                 "---------- state bits: 0x", "DrawIndexedPrimitive"})
        {
            size_t found = dx.find(line, at);
            ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << dx;
            at = found;
        }
    }
}

// The README's text run: the screen's test card. No video plays (it would
// only lie under the card) and the frames clear to a colour that neither the
// checker nor the text has: the corner squares show the checker, the text
// lies inside the box its measured width and the font's line height give
// from its pen at (32, 32), and only "red" is red.
TEST(VarnholdExe, TheTestCardShowsTheCornerCheckersAndTheDeveloperFontsText)
{
    // The font from its file, and from the code zone with fast files.
    for (const char *fastFile : {"0", "1"})
    {
        SCOPED_TRACE(std::string("useFastFile ") + fastFile);
        std::string dir = MakeRunFolder("text");
        RunResult r = RunVarnhold(dir, std::string("allowdupe +set useFastFile ") + fastFile +
                                       " +set com_startupIntroPlayed 1 +set logfile 1 "
                                       "+set r_fullscreen 0 +set r_customMode 640x480 +set r_clear 3 "
                                       "+set r_clearColor \"0.2 0.4 0.6 1\" "
                                       "+set leave \"wait 20;screenshot shot_text;wait 5;quit\" +vstr leave");
        EXPECT_EQ(r.exitCode, 0u) << r.output;
        const std::string log = ReadFile(dir + "\\main\\console.log");
        EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
        EXPECT_EQ(log.find("Could not find material"), std::string::npos) << log;

        const std::string tga = ReadFile(dir + "\\main\\screenshots\\shot_text.tga");
        ASSERT_EQ(tga.size(), 18u + 640 * 480 * 3) << r.output << log;
        const uint8_t *bytes = reinterpret_cast<const uint8_t *>(tga.data());
        const bool topDown = (bytes[17] & 0x20) != 0;
        // Red, green, blue of the screen's pixel (x, y), y from the top.
        auto pixel = [&](int x, int y) {
            const uint8_t *p = bytes + 18 + ((size_t)(topDown ? y : 479 - y) * 640 + x) * 3;
            return std::array<int, 3>{p[2], p[1], p[0]};
        };
        const std::array<int, 3> clear = {51, 102, 153};

        // Each corner: 4 x 4 cells of 8 pixels, first cell black.
        std::string corners;
        for (int corner = 0; corner < 4; ++corner)
        {
            const int left = corner & 1 ? 640 - 32 : 0, top = corner & 2 ? 480 - 32 : 0;
            for (int cy = 0; cy < 4; ++cy)
                for (int cx = 0; cx < 4; ++cx)
                {
                    const std::array<int, 3> p = pixel(left + cx * 8 + 4, top + cy * 8 + 4);
                    const bool white = ((cx + cy) & 1) != 0;
                    bool ok = true;
                    for (int c = 0; c < 3; ++c)
                        ok = ok && (white ? p[c] >= 215 : p[c] <= 40);
                    if (!ok)
                        corners += "corner " + std::to_string(corner) + " cell " + std::to_string(cx) + "," +
                                   std::to_string(cy) + " is " + std::to_string(p[0]) + " " + std::to_string(p[1]) +
                                   " " + std::to_string(p[2]) + "\n";
                }
        }
        EXPECT_EQ("", corners);

        // The text's box from the font the build writes, measured as layout does.
        std::vector<uint8_t> sheet;
        int sheetWidth = 0, sheetHeight = 0;
        const fw::FontSource source = fw::BitmapFont("fonts/smalldevfont", "", 1, &sheet, &sheetWidth, &sheetHeight);
        std::vector<Glyph> glyphs;
        for (const fw::GlyphRecord &g : source.glyphs)
            glyphs.push_back({g.letter, g.x0, g.y0, g.dx, g.width, g.height, 0, g.s0, g.t0, g.s1, g.t1});
        Font font = {source.name.c_str(), source.pixelHeight, (int)glyphs.size(), nullptr, nullptr, glyphs.data()};
        const char *text = "Varnhold 0123 ^1red^7";
        const int width = R_MeasureTextWidth(text, 0, &font);
        const int redStart = 32 + R_MeasureTextWidth("Varnhold 0123 ", 0, &font);
        const int top = 32 + source.glyphs['V' - 32].y0;
        ASSERT_GT(width, 0);

        // Every pixel off the clear colour near the pen, outside the corner. The
        // glyph texels land one to a pixel, so each text pixel is the text's own
        // colour: white before "red", (255, 51, 51) on it, within a few levels.
        auto closeTo = [](const std::array<int, 3> &p, int red, int green, int blue) {
            return abs(p[0] - red) <= 4 && abs(p[1] - green) <= 4 && abs(p[2] - blue) <= 4;
        };
        int minX = 640, maxX = -1, minY = 480, maxY = -1, reds = 0, redsOutside = 0, whitesOnRed = 0;
        std::string others;
        for (int y = 0; y < 96; ++y)
            for (int x = 32; x < 400; ++x)
            {
                const std::array<int, 3> p = pixel(x, y);
                if (p == clear)
                    continue;
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
                if (closeTo(p, 255, 255, 255))
                    whitesOnRed += x >= redStart;
                else if (closeTo(p, 255, 51, 51))
                {
                    ++reds;
                    redsOutside += x < redStart || x >= 32 + width;
                }
                else if (others.size() < 400)
                    others += "(" + std::to_string(x) + "," + std::to_string(y) + ") is " + std::to_string(p[0]) + " " +
                              std::to_string(p[1]) + " " + std::to_string(p[2]) + "\n";
            }
        // What the text looks like, for the messages: '.' clear, 'r' red, '#' white, '?' else.
        std::string picture;
        for (int y = top - 2; y < top + source.pixelHeight + 2; ++y, picture += '\n')
            for (int x = 30; x < 34 + width; ++x)
            {
                const std::array<int, 3> p = pixel(x, y);
                picture += p == clear ? '.' : closeTo(p, 255, 51, 51) ? 'r' : closeTo(p, 255, 255, 255) ? '#' : '?';
            }
        SCOPED_TRACE(picture);
        ASSERT_GE(maxX, 0) << "no text on the screen";
        EXPECT_GE(minX, 32);
        EXPECT_LE(minX, 32 + 8);
        EXPECT_LT(maxX, 32 + width);
        EXPECT_GE(maxX, 32 + width - 8);
        EXPECT_GE(minY, top);
        EXPECT_LT(maxY, top + source.pixelHeight);
        EXPECT_EQ("", others) << "text pixels neither white nor red";
        EXPECT_GT(reds, 0);
        EXPECT_EQ(redsOutside, 0);
        EXPECT_EQ(whitesOnRed, 0);
    }
}

TEST(VarnholdExe, DevmapStartsTheTestLevelAndRunsItsGameFrames)
{
    std::string dir = MakeRunFolder("devmap");
    // Command-line lines run at once, where a "wait" holds nothing back: the
    // wait and the quit go through the command buffer, after the spawn.
    RunResult r = RunVarnhold(
        dir,
        "allowdupe +set developer 1 +set logfile 1 +set leave \"wait 100;quit\" +devmap proving_ground +vstr leave");
    EXPECT_EQ(r.exitCode, 0u) << r.output;
    std::string log = ReadFile(dir + "\\main\\console.log");
    log.erase(std::remove(log.begin(), log.end(), '\r'), log.end());
    const size_t init = log.find("------ Server Initialization ------\n");
    ASSERT_NE(init, std::string::npos) << log;
    EXPECT_NE(log.find("Server: proving_ground\n", init), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    // The configurations the build writes (the ragdoll definitions among
    // them) hold only commands: a comment's ';' would start one.
    EXPECT_EQ(log.find("Unknown command \"executed\""), std::string::npos) << log;
    // Three settling frames of 100 ms, then one every 50 ms.
    std::vector<int> times;
    for (size_t at = log.find("game frame at level time "); at != std::string::npos;
         at = log.find("game frame at level time ", at + 1))
        times.push_back(atoi(log.c_str() + at + strlen("game frame at level time ")));
    ASSERT_GE(times.size(), 6u) << log;
    EXPECT_EQ(times[1] - times[0], 100);
    EXPECT_EQ(times[2] - times[1], 100);
    for (size_t i = 3; i < times.size(); ++i)
        EXPECT_EQ(times[i] - times[i - 1], 50) << i;
    const size_t shutdown = log.find("----- Server Shutdown -----\n", init);
    EXPECT_NE(shutdown, std::string::npos) << log;
    EXPECT_NE(r.output.find("quitting..."), std::string::npos) << r.output;
}

TEST(VarnholdExe, ADedicatedServerSpawnsRunsItsFramesAndShutsDown)
{
    std::string log = CleanRunLog("dedicated", "allowdupe +set dedicated 1 +set logfile 1 +set leave \"wait 200;quit\" "
                                               "+devmap proving_ground +vstr leave");
    const size_t init = log.find("------ Server Initialization ------\n");
    ASSERT_NE(init, std::string::npos) << log;
    EXPECT_NE(log.find("Server: proving_ground\n", init), std::string::npos) << log;
    EXPECT_NE(log.find("-----------------------------------\n", init), std::string::npos) << log;
    std::vector<int> times;
    for (size_t at = log.find("game frame at level time ", init); at != std::string::npos;
         at = log.find("game frame at level time ", at + 1))
        times.push_back(atoi(log.c_str() + at + strlen("game frame at level time ")));
    ASSERT_GE(times.size(), 5u) << log;   // 200 common frames take at least 200 ms
    // Three settling frames of 100 ms; the first frame of play 350 ms after
    // the spawn began, then one every 50 ms.
    const int start = times[0] - 100;
    EXPECT_EQ(times[1], start + 200);
    EXPECT_EQ(times[2], start + 300);
    EXPECT_EQ(times[3], start + 350);
    for (size_t i = 4; i < times.size(); ++i)
        EXPECT_EQ(times[i] - times[i - 1], 50) << i;
    EXPECT_NE(log.find("----- Server Shutdown -----\n", init), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

TEST(VarnholdExe, WithoutLogfileNoConsoleLogIsWritten)
{
    std::string dir = MakeRunFolder("nolog");
    RunResult r = RunVarnhold(dir, "allowdupe +quit");
    EXPECT_EQ(r.exitCode, 0u) << r.output;
    EXPECT_EQ(GetFileAttributesA((dir + "\\main\\console.log").c_str()), INVALID_FILE_ATTRIBUTES);
}

// A SOCKS relay that takes the program's connection and then says nothing
// is given up after the set-up's wait, and the program carries on to its
// commands; the relay hangs up only long after that.
TEST(VarnholdExe, ASocksRelayThatNeverAnswersDoesNotHoldTheStart)
{
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, (const sockaddr *)&local, sizeof(local)), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    int length = sizeof(local);
    getsockname(listener, (sockaddr *)&local, &length);
    HANDLE hangUp = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread relay(
        [&]
        {
            SOCKET client = accept(listener, nullptr, nullptr);
            WaitForSingleObject(hangUp, 40000);
            if (client != INVALID_SOCKET)
                closesocket(client);
        });
    // The relay is asked for only once the program has its game port: the
    // programs that other tests run side by side may hold every port of the
    // usual range, so this run gets one that was free a moment ago.
    SOCKET probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in freePort = {};
    freePort.sin_family = AF_INET;
    ASSERT_EQ(bind(probe, (const sockaddr *)&freePort, sizeof(freePort)), 0);
    int freeLength = sizeof(freePort);
    getsockname(probe, (sockaddr *)&freePort, &freeLength);
    closesocket(probe);
    const std::string dir = MakeRunFolder("socks");
    const DWORD start = GetTickCount();
    const RunResult r = RunVarnhold(dir, "allowdupe +set net_port " + std::to_string(ntohs(freePort.sin_port)) +
                                             " +set net_socksEnabled 1 +set net_socksServer 127.0.0.1 "
                                             "+set net_socksPort " +
                                             std::to_string(ntohs(local.sin_port)) + " +quit");
    const DWORD took = GetTickCount() - start;
    SetEvent(hangUp);
    closesocket(listener);   // lets the relay go when no connection came
    relay.join();
    CloseHandle(hangUp);
    WSACleanup();
    EXPECT_EQ(r.exitCode, 0u) << r.output;
    EXPECT_NE(r.output.find("Opening connection to SOCKS server."), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("NET_OpenSocks: recv: WSAETIMEDOUT"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("quitting..."), std::string::npos) << r.output;
    EXPECT_LT(took, 25000u) << "the start waited on the relay";
}

TEST(VarnholdExe, FatalErrorShowsMessageAndFailsTheProcess)
{
    std::string dir = MakeRunFolder("fatal");
    RunResult r = RunVarnhold(dir, "allowdupe +set developer 1 +error");
    EXPECT_NE(r.exitCode, 0u) << r.output;
    EXPECT_NE(r.output.find("Testing fatal error"), std::string::npos) << r.output;
}

TEST(VarnholdExe, UnhandledExceptionShowsMessageAndFailsTheProcess)
{
    std::string dir = MakeRunFolder("crash");
    RunResult r = RunVarnhold(dir, "allowdupe +set developer 1 +crash");
    EXPECT_NE(r.exitCode, 0u) << r.output;
    EXPECT_NE(r.output.find("Unhandled exception caught"), std::string::npos) << r.output;
}

TEST(VarnholdExe, SecondCopyIsRefusedAndAStaleProcessIdFileAsksAboutSafeMode)
{
    std::string dir = MakeRunFolder("single");
    std::string pidFile = ProcessIdFilePath(dir);
    SetFileAttributesA(pidFile.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(pidFile.c_str());

    // A first copy that keeps running frames.
    PROCESS_INFORMATION first = StartVarnhold(dir, "+set com_maxfps 30");
    for (int i = 0; i < 600 && !FileExists(pidFile); ++i)
        Sleep(50);
    ASSERT_TRUE(FileExists(pidFile));
    EXPECT_EQ(WaitForSingleObject(first.hProcess, 500), (DWORD)WAIT_TIMEOUT) << "the first copy should still run";

    // A second copy stops before start-up, saying which copy runs and how
    // to run beside it, with an exit code that is not success.
    RunResult second = RunVarnhold(dir, "+quit");
    EXPECT_EQ(second.exitCode, (DWORD)SYS_EXIT_ANOTHER_COPY_RUNS) << second.output;
    EXPECT_NE(second.exitCode, 0u);
    EXPECT_EQ(second.output.find("Common Initialization Complete"), std::string::npos) << second.output;
    const std::string refusal = "varnhold.exe is already running as process " + std::to_string(first.dwProcessId);
    EXPECT_NE(second.output.find(refusal), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("\"allowdupe\""), std::string::npos) << second.output;
    EXPECT_EQ(std::count(second.output.begin(), second.output.end(), '\n'), 1) << second.output;
    EXPECT_EQ(WaitForSingleObject(first.hProcess, 0), (DWORD)WAIT_TIMEOUT) << "the first copy should still run";

    // The first copy dies without quitting: its file stays behind, and the
    // next start reports the improper quit and takes the box's default
    // answer (safe mode) in unattended runs.
    TerminateProcess(first.hProcess, 3);
    WaitForSingleObject(first.hProcess, 10000);
    CloseHandle(first.hThread);
    CloseHandle(first.hProcess);
    ASSERT_TRUE(FileExists(pidFile));
    RunResult third = RunVarnhold(dir, "+quit");
    EXPECT_EQ(third.exitCode, 0u) << third.output;
    EXPECT_NE(third.output.find("Improper quit detected"), std::string::npos) << third.output;
    // The text's escapes are line breaks in the box, never a literal "\n".
    std::string shown = third.output;
    shown.erase(std::remove(shown.begin(), shown.end(), '\r'), shown.end());
    EXPECT_NE(shown.find("Run in safe mode?\n\nSafe mode restores"), std::string::npos) << third.output;
    EXPECT_EQ(third.output.find("\\n"), std::string::npos) << third.output;
    // Safe mode runs the game folder's own file.
    EXPECT_NE(third.output.find("execing safemode.cfg from disk"), std::string::npos) << third.output;
    EXPECT_EQ(third.output.find("couldn't exec"), std::string::npos) << third.output;
    EXPECT_NE(third.output.find("Common Initialization Complete"), std::string::npos) << third.output;
    // An orderly quit removes the file.
    EXPECT_FALSE(FileExists(pidFile));
}

// The main window of one process (other tests run copies side by side).
struct WindowSearch
{
    DWORD processId;
    HWND window;
};

BOOL CALLBACK FindProcessMainWindow(HWND window, LPARAM param)
{
    WindowSearch *search = (WindowSearch *)param;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char className[64];
    if (owner == search->processId && GetClassNameA(window, className, sizeof(className)) && strcmp(className, "Vrn-Ash") == 0)
    {
        search->window = window;
        return FALSE;
    }
    return TRUE;
}

TEST(VarnholdExe, RunsFramesUntilItsWindowIsClosed)
{
    std::string dir = MakeRunFolder("window");
    PROCESS_INFORMATION pi = StartVarnhold(dir, "allowdupe +set com_maxfps 30");
    HWND window = nullptr;
    for (int i = 0; i < 600 && !window; ++i)
    {
        Sleep(50);
        WindowSearch search = {pi.dwProcessId, nullptr};
        EnumWindows(FindProcessMainWindow, (LPARAM)&search);
        window = search.window;
    }
    ASSERT_NE(window, nullptr) << "no main window appeared: " << ReadFile(dir + "\\output.txt");
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 500), (DWORD)WAIT_TIMEOUT) << "the program should run frames";
    PostMessageA(window, WM_CLOSE, 0, 0);
    DWORD waited = WaitForSingleObject(pi.hProcess, 30000);
    EXPECT_EQ(waited, (DWORD)WAIT_OBJECT_0) << "closing the window did not quit: " << ReadFile(dir + "\\output.txt");
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 1);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

// ---------------------------------------------------------------------------
// The default zones at start-up

namespace
{
std::string ZonePath(const std::string &dir, const char *zone)
{
    return dir + "\\zone\\english\\" + zone + ".ff";
}

// Zones are read from the program's own folder: the run folder gets its own
// copy of the program.
std::string CopyProgram(const std::string &dir)
{
    std::string exe = dir + "\\varnhold.exe";
    EXPECT_TRUE(CopyFileA((std::string(VRN_EXE_DIR) + "/varnhold.exe").c_str(), exe.c_str(), FALSE));
    return exe;
}

// Replaces a zone of the run folder by one holding a single raw file.
void WriteRawFileZone(const std::string &path, const char *name, const std::string &text)
{
    ZwZone *zone = ZW_CreateZone();
    ZW_AddRawFile(zone, name, text.data(), (uint32_t)text.size());
    std::string error;
    EXPECT_TRUE(ZW_WriteZoneFile(zone, path.c_str(), &error)) << error;
    ZW_DestroyZone(zone);
}
} // namespace

TEST(VarnholdExe, StartUpLoadsTheDefaultZonesAndExecFindsAConfigurationInAZone)
{
    std::string dir = MakeRunFolder("zonecfg");
    // Only the patch zone holds it; nothing on disk has that name.
    WriteRawFileZone(ZonePath(dir, "patch"), "zoned.cfg", "set zone_cfg_ran yes\ndvardump\nquit\n");
    RunResult r = RunVarnhold(dir, "allowdupe +set logfile 2 +exec zoned", CopyProgram(dir));
    EXPECT_EQ(r.exitCode, 0u) << r.output;
    // The Database thread's messages reach the log.
    std::string log = ReadFile(dir + "\\main\\console.log");
    for (const char *zone : {"code_post_gfx", "ui", "localized_common", "common", "patch"})
        EXPECT_NE(log.find(std::string("Loading fastfile '") + zone + "'"), std::string::npos) << zone << log;
    EXPECT_NE(r.output.find("execing zoned.cfg from fastfile"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("zone_cfg_ran"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("quitting..."), std::string::npos) << r.output;
}

// A configuration file may load the level and go on: the level change
// takes back the memory the file was read into, and the file's later lines
// still run, once the level is up.
TEST(VarnholdExe, AConfigurationFileThatLoadsTheLevelRunsToItsEnd)
{
    std::string dir = MakeRunFolder("levelcfg");
    std::ofstream(dir + "\\main\\t_level.cfg", std::ios::binary)
        << "devmap proving_ground\nset t_after_level yes\nvstr leave\n";
    RunResult r = RunVarnhold(
        dir, "allowdupe +set developer 1 +set logfile 1 +set leave \"wait 40;dvardump;quit\" +exec t_level");
    EXPECT_EQ(r.exitCode, 0u) << r.output;
    EXPECT_EQ(r.output.find("bad magic"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Unhandled exception"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("t_after_level \"yes\""), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("player 0 spawns at "), std::string::npos) << r.output;
}

// The stats monitor names its warnings' icons by material; the code zone
// has them, so raising one (the level's load is a long frame with file
// reads) registers it without an error.
TEST(VarnholdExe, TheStatsMonitorsWarningIconsAreInTheCodeZone)
{
    std::string dir = MakeRunFolder("statmon");
    RunResult r = RunVarnhold(dir, "allowdupe +set logfile 1 +set com_statmon 1 +set leave \"wait 40;quit\" "
                                   "+devmap proving_ground +vstr leave");
    EXPECT_EQ(r.exitCode, 0u) << r.output;
    EXPECT_EQ(r.output.find("Could not load material"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("quitting..."), std::string::npos) << r.output;
}

// The README's image list: every image the default zones describe (their
// "image" lines are the manifests) is listed with its size and format, the
// built-in images among them, and the count closes the list.
TEST(VarnholdExe, TheImageListShowsTheBuiltInImagesAndEveryImageOfTheDefaultZones)
{
    std::string dir = MakeRunFolder("imagelist");
    RunResult r =
        RunVarnhold(dir, "allowdupe +set logfile 1 +set r_fullscreen 0 +set r_customMode 640x480 +imagelist +quit");
    EXPECT_EQ(r.exitCode, 0u) << r.output;
    // Lines of the zones that load meanwhile may fall inside a row of the
    // list: take them out first.
    std::string log = ReadFile(dir + "\\main\\console.log");
    log.erase(std::remove(log.begin(), log.end(), '\r'), log.end());
    log = std::regex_replace(log, std::regex("Loading fastfile '[^']*'\n|used [0-9.]+ MB memory in DB alloc\n|"
                                             "Waited [0-9]+ ms for \\$init to finish\\.\n"),
                             "");
    int described = 0;
    for (const char *zone : {"code_post_gfx", "ui", "localized_common", "common", "patch"})
    {
        std::istringstream lines(testfiles::ReadWholeFile(std::string(VRN_SOURCE_DIR "/data/zones/") + zone + ".zone"));
        std::string line;
        while (std::getline(lines, line))
        {
            std::istringstream words(line);
            std::string kind, name;
            if (!(words >> kind >> name) || kind != "image")
                continue;
            ++described;
            EXPECT_NE(log.find("  " + name + "\n"), std::string::npos) << zone << ": " << name << log;
        }
    }
    EXPECT_GE(described, 6);
    for (const char *row : {"   1 x 1    RGBA32  misc      0.0k    0.0k  $white\n",
                            "   1 x 1    RGBA32  misc      0.0k    0.0k  $identitynormalmap\n",
                            " 256 x 1    RGB32   misc      1.0k    1.0k  $pixelcostcolorcode\n"})
        EXPECT_NE(log.find(row), std::string::npos) << row << log;
    EXPECT_NE(log.find(" ---------\n " + std::to_string(described) + " total images\n"), std::string::npos) << log;
}

TEST(VarnholdExe, AMissingOrDamagedCommonZoneStopsTheProgramWithItsMessage)
{
    struct Case
    {
        const char *name;
        bool damaged;
        std::string message;
    };
    const Case cases[] = {
        {"nocommon", false, "ERROR: Could not find zone '"},
        {"badcommon", true, "Fastfile for zone 'common' is corrupt or unreadable."},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string dir = MakeRunFolder(c.name);
        std::string common = ZonePath(dir, "common");
        if (c.damaged)
        {
            // Cut short: the reader runs out of bytes part-way through it.
            std::string bytes = ReadFile(common);
            std::ofstream(common, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
        }
        else
        {
            DeleteFileA(common.c_str());
        }
        RunResult r = RunVarnhold(dir, "allowdupe", CopyProgram(dir));
        EXPECT_NE(r.exitCode, 0u) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        if (!c.damaged)
        {
            EXPECT_NE(r.output.find("common.ff'"), std::string::npos) << r.output;
        }
        EXPECT_EQ(r.output.find("Unhandled exception"), std::string::npos) << r.output;
    }
}

// Zone images whose pixels live in their image file are read on the Database
// thread once the device exists: from the game folder's image archive, or,
// when the file cannot be read, the failure is reported and the program ends
// instead of waiting for the loader forever (the program may be quitting
// meanwhile).
TEST(VarnholdExe, AZoneImageReadsItsPixelsFromItsImageFileOrEndsTheProgramWithItsMessage)
{
    struct Case
    {
        const char *image;
        bool readable;
        std::string expected;
    };
    const Case cases[] = {
        {"proving_ground_concrete", true, " 128 x 128  RGB32   world      85k    5.3k  proving_ground_concrete\n"},
        {"absent_pixels", false, "Couldn't load image 'absent_pixels'"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.image);
        std::string dir = MakeRunFolder(std::string("zoneimage_") + c.image);
        // The description of the test level's concrete image, whose file is
        // in the image archive; the zone holds only its record.
        ZwImageDesc image;
        std::string error;
        ASSERT_TRUE(ZW_DescribeImage("format 7\nsize 128 128\nfill 128 126 120 255\nzone semantic 2\n"
                                     "zone category 9\nzone pixels file\n",
                                     &image, &error))
            << error;
        image.name = c.image;
        ZwZone *zone = ZW_CreateZone();
        ZW_AddImage(zone, image);
        ASSERT_TRUE(ZW_WriteZoneFile(zone, ZonePath(dir, "patch").c_str(), &error)) << error;
        ZW_DestroyZone(zone);
        RunResult r =
            RunVarnhold(dir, "allowdupe +set leave \"wait 60;imagelist;quit\" +vstr leave", CopyProgram(dir));
        r.output.erase(std::remove(r.output.begin(), r.output.end(), '\r'), r.output.end());
        EXPECT_EQ(r.exitCode == 0, c.readable) << r.output;
        EXPECT_NE(r.output.find(c.expected), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("Unhandled exception"), std::string::npos) << r.output;
    }
}

// ---------------------------------------------------------------------------
// Crafted mod zones

namespace
{
// The mod zone of the mod "mods/crafted" in a run folder's per-user folder.
const char kModArgs[] = "allowdupe +set fs_game mods/crafted";

std::string ModZonePath(const std::string &dir)
{
    std::string folder = UserFolderOf(dir) + "\\AppData\\Local\\Norvane\\VrnAsh\\mods\\crafted";
    testfiles::MakeFolders(folder);
    return folder + "\\mod.ff";
}

// Raw files of text that does not pack small, so that a zone cut short
// runs out part-way through them.
void AddPadding(ZwZone *zone)
{
    uint32_t seed = 12345;
    for (int i = 0; i < 100; ++i)
    {
        std::string text(2000, ' ');
        for (char &c : text)
        {
            seed = seed * 1664525u + 1013904223u;
            c = (char)('a' + (seed >> 24) % 26);
        }
        ZW_AddRawFile(zone, ("pad/" + std::to_string(i)).c_str(), text.data(), (uint32_t)text.size());
    }
}

// Writes the zone, cut to the given share of its bytes.
void WriteZone(ZwZone *zone, const std::string &path, double keep)
{
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(ZW_WriteZone(zone, &file, &error)) << error;
    ZW_DestroyZone(zone);
    std::string bytes(file.begin(), file.end());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, (size_t)(bytes.size() * keep));
}

ZwComMap CraftedComMap()
{
    ZwComMap map = {};
    map.name = "maps/crafted.d3dbsp";
    return map;
}

// A technique set of the default name with one technique of one empty pass.
void AddDefaultTechSet(ZwZone *zone)
{
    ZwTechSetDesc techset;
    techset.name = "default";
    techset.techniques[0].present = true;
    techset.techniques[0].name = "crafted";
    techset.techniques[0].passes.resize(1);
    ZW_AddTechSet(zone, techset);
}
} // namespace

// Each mod zone is run through the program at start-up. A damaged one is
// refused with its own message, which ends the start-up ("Error during
// initialization") as a mod zone merely cut short does; a good one loads and
// the command line's quit ends the run. No run may hang (60 s limit).
TEST(VarnholdExe, CraftedModZonesAreRefusedWithTheirOwnMessageOrLoad)
{
    const std::string corrupt = "Fastfile for zone 'mod' is corrupt or unreadable.";
    struct Case
    {
        const char *name;
        std::function<void(ZwZone *)> build;
        double keep;           // share of the file's bytes written
        std::string refusal;   // empty: the zone loads
    };
    const Case cases[] = {
        {"cut short", [](ZwZone *zone) { AddPadding(zone); }, 0.66, corrupt},
        {"a reference name too long for the string table",
         [](ZwZone *zone) {
             std::string name = "," + std::string(70000, 'a');
             const char *cell[] = {"x"};
             ZW_AddStringTable(zone, name.c_str(), 1, 1, cell);
         },
         1.0, corrupt},
        {"refused after a localized string, before any default of its type",
         [](ZwZone *zone) {
             ZW_AddLocalize(zone, "MOD_FIRST", "first");
             AddPadding(zone);
         },
         0.66, corrupt},
        {"a refused override of the one map record",
         [](ZwZone *zone) {
             ZW_AddComMap(zone, CraftedComMap());
             ZW_AddComMap(zone, CraftedComMap());
         },
         1.0, "Attempting to override asset 'maps/crafted.d3dbsp' from zone 'mod' with zone 'mod'"},
        {"damaged while the program looks assets up",
         [](ZwZone *zone) {
             ZW_AddLocalize(zone, "MENU_CRAFTED", "crafted");
             ZW_AddStringTable(zone, "mp/crafted.csv", 0, 0, nullptr);
             AddPadding(zone);
         },
         0.5, corrupt},
        {"an override of a technique set, unloaded at quit", [](ZwZone *zone) { AddDefaultTechSet(zone); }, 1.0, ""},
        {"large enough for the progress estimate",
         [](ZwZone *zone) {
             ZW_SetExternalSize(zone, 2 * 1024 * 1024);
             AddPadding(zone);
         },
         1.0, ""},
    };
    int n = 0;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string dir = MakeRunFolder("mod" + std::to_string(n++));
        ZwZone *zone = ZW_CreateZone();
        c.build(zone);
        WriteZone(zone, ModZonePath(dir), c.keep);
        RunResult r = RunVarnhold(dir, std::string(kModArgs) + " +quit");
        r.output.erase(std::remove(r.output.begin(), r.output.end(), '\r'), r.output.end());
        EXPECT_NE(r.output.find("Loading fastfile mod"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("Could not load default asset"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("Unhandled exception"), std::string::npos) << r.output;
        if (c.refusal.empty())
        {
            EXPECT_EQ(r.exitCode, 0u) << r.output;
            EXPECT_EQ(r.output.find("Error during initialization"), std::string::npos) << r.output;
            EXPECT_NE(r.output.find("quitting..."), std::string::npos) << r.output;
            EXPECT_NE(r.output.find("Unloaded fastfile mod"), std::string::npos) << r.output;
        }
        else
        {
            EXPECT_EQ(r.exitCode, 1u) << r.output;
            EXPECT_NE(r.output.find("Error during initialization:\n" + c.refusal + "\n"), std::string::npos)
                << r.output;
            EXPECT_EQ(r.output.find("quitting..."), std::string::npos) << r.output;
        }
    }
}

// The test level's main reports its steps in the order of its waits; the
// entity list that follows shows the door and the spawn point.
TEST(VarnholdExe, TheTestLevelsMainRunsAndItsEntitiesAreListed)
{
    std::string log = RunForLog(MakeRunFolder("levelmain"),
                                "allowdupe +set developer 1 +set developer_script 1 +set logfile 1 +set leave "
                                "\"wait 400;entitylist;quit\" +devmap proving_ground +vstr leave");
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    const size_t main = log.find("proving_ground: main\n");
    ASSERT_NE(main, std::string::npos) << log;
    // The vehicle loop's nodes, their speeds derived from nodes 0 and 4 by
    // distance round the loop.
    EXPECT_NE(log.find("proving_ground: vehicle loop 8 nodes, speeds 176 243 275 325 352 290 263 219\n", main),
              std::string::npos)
        << log;
    const size_t door = log.find("proving_ground: door\n", main);
    ASSERT_NE(door, std::string::npos) << log;
    const size_t found = log.find("proving_ground: door found\n", door);
    ASSERT_NE(found, std::string::npos) << log;
    const size_t lookout = log.find("proving_ground: lookout at (0", found);   // the map's script struct
    ASSERT_NE(lookout, std::string::npos) << log;
    const size_t loaded = log.find("proving_ground: loaded\n", lookout);
    ASSERT_NE(loaded, std::string::npos) << log;
    // The start point goes by the name its spawn gives it.
    EXPECT_NE(log.find(", 'info_player_deathmatch'\n", loaded), std::string::npos) << log;
    EXPECT_NE(log.find(", 'script_brushmodel'\n", loaded), std::string::npos) << log;
    // The map's vehicles exist before the level script asks; each thinks,
    // the jeeps' boxes reaching past their wheels.
    const size_t vehicles = log.find("proving_ground: vehicles 3\n", main);
    EXPECT_NE(vehicles, std::string::npos) << log;
    EXPECT_NE(log.find("'jeep' thinks every 50 ms, box (-53 -53 0) (53 53 106)\n", vehicles), std::string::npos) << log;
    EXPECT_NE(log.find("'helicopter' thinks every 50 ms", vehicles), std::string::npos) << log;
    EXPECT_NE(log.find(", 'script_vehicle'\n", loaded), std::string::npos) << log;
    // Both jeeps collide with the jeep model's collision map, the helicopter keeps its box.
    for (const char *jeep : {"vehicle 23 collides with brush model 7 of [vehicle_jeep]\n",
                             "vehicle 24 collides with brush model 7 of [vehicle_jeep]\n"})
        EXPECT_NE(log.find(jeep), std::string::npos) << log;
    EXPECT_EQ(log.find("of [vehicle_helicopter]"), std::string::npos) << log;
}

// The loopback player connects after the map spawn, spawns at the spawn point
// and walks the command file up the ramp and the stairs: the connect
// callback's print, then the origin each second, the last at the top of the
// 18-unit stairs. Fixed 50 ms frames ("fixedtime", a cheat dvar: after the
// devmap) make the walk's level time independent of the machine's speed.
TEST(VarnholdExe, TheLoopbackPlayerWalksTheCommandFileUpTheStairs)
{
    std::string log = RunForLog(MakeRunFolder("loopwalk"),
                                "allowdupe +set developer 1 +set developer_script 1 +set logfile 1 "
                                "+set sv_localCommandFile commands/proving_ground_walk.cmds "
                                "+set leave \"wait 400;quit\" +devmap proving_ground +set fixedtime 50 +vstr leave");
    EXPECT_EQ(log.find("sv_localCommandFile:"), std::string::npos) << "the file is good: " << log;
    const size_t connected = log.find("player connected\n");
    ASSERT_NE(connected, std::string::npos) << log;
    int lines = 0;
    bool onTheRamp = false;
    float x = 0, y = 0, z = 0;
    for (size_t at = log.find("player 0 origin ", connected); at != std::string::npos;
         at = log.find("player 0 origin ", at + 1))
    {
        ASSERT_EQ(3, sscanf(log.c_str() + at, "player 0 origin %f %f %f", &x, &y, &z)) << log.substr(at, 80);
        ++lines;
        onTheRamp = onTheRamp || (x > 64 && x < 192 && z > 10);
    }
    // Nine seconds of walking and a rest at the top.
    EXPECT_GE(lines, 9) << log;
    EXPECT_TRUE(onTheRamp) << log;
    EXPECT_NEAR(z, 90.125f, 0.5f) << "the top of the stairs: " << log;
    EXPECT_NEAR(y, -497, 2) << "against the south wall";
    EXPECT_GT(x, -112 + 15);
    EXPECT_LT(x, -16 - 15);
    // Meanwhile the level script opened the script-model crate's lid and heard its end.
    EXPECT_EQ(log.find("proving_ground: no lid crate"), std::string::npos) << log;
    EXPECT_NE(log.find("proving_ground: crate lid open\n"), std::string::npos) << log;
    // The player animation script plays the run on his legs while he walks,
    // and the idle once he rests at the top.
    EXPECT_NE(log.find("player 0 legs player_run_forward, move type 10\n", connected), std::string::npos) << log;
    const size_t lastLegs = log.rfind("player 0 legs ");
    ASSERT_NE(lastLegs, std::string::npos) << log;
    EXPECT_EQ(log.compare(lastLegs, 45, "player 0 legs player_stand_idle, move type 1\n"), 0) << log.substr(lastLegs, 60);
}

// A quick restart keeps the loopback player's connection: the level starts
// again, he is placed at the spawn point again and his moves still count
// (the restart moved the server id on; the client follows it).
TEST(VarnholdExe, AFastRestartKeepsTheLoopbackPlayerWhoIsPlacedAgainAndMoves)
{
    std::string log = RunForLog(MakeRunFolder("fastrestart"),
                                "allowdupe +set developer 1 +set logfile 1 "
                                "+set sv_localCommandFile commands/proving_ground_walk.cmds "
                                "+set leave \"wait 60;fast_restart;wait 300;quit\" +devmap proving_ground "
                                "+set fixedtime 50 +vstr leave");
    const size_t first = log.find("player 0 spawns at 0.0 -200.0 0.1");
    ASSERT_NE(first, std::string::npos) << log;
    const size_t restart = log.find("ShutdownGame:\n", first);
    ASSERT_NE(restart, std::string::npos) << log;
    const size_t again = log.find("player 0 spawns at 0.0 -200.0 0.1", restart);
    ASSERT_NE(again, std::string::npos) << "placed again: " << log;
    EXPECT_EQ(log.find("SV_DirectConnect()", restart), std::string::npos) << "no second connect: " << log;
    bool moved = false;
    for (size_t at = log.find("player 0 origin ", again); at != std::string::npos && !moved;
         at = log.find("player 0 origin ", at + 1))
    {
        float x = 0, y = 0, z = 0;
        ASSERT_EQ(3, sscanf(log.c_str() + at, "player 0 origin %f %f %f", &x, &y, &z)) << log.substr(at, 80);
        moved = x < -10 || x > 10 || y < -210 || y > -190;
    }
    EXPECT_TRUE(moved) << "the moves after the restart count: " << log;
}

// The README's rifle practice: the level script gives the player the
// bolt-action rifle, the command file pulls the trigger five times and the
// rifle reloads from empty; the log shows each shot with the clip going
// down, the script's notifies and the reload.
TEST(VarnholdExe, TheLoopbackPlayerFiresTheTestRifleAndReloads)
{
    std::string log = RunForLog(MakeRunFolder("loopfire"),
                                "allowdupe +set developer 1 +set developer_script 1 +set logfile 1 "
                                "+set sv_localCommandFile commands/proving_ground_fire.cmds "
                                "+set leave \"wait 700;quit\" +devmap proving_ground +set fixedtime 50 +vstr leave");
    EXPECT_EQ(log.find("script runtime error"), std::string::npos) << log;
    const size_t gave = log.find("proving_ground: gave boltrifle, clip 5 reserve 25\n");
    ASSERT_NE(gave, std::string::npos) << log;
    const size_t raised = log.find("proving_ground: weapon_change, clip 5 reserve 25\n", gave);
    ASSERT_NE(raised, std::string::npos) << log;
    size_t at = raised;
    int lastTime = 0;
    for (int clip = 4; clip >= 0; --clip)
    {
        at = log.find("player 0 fires boltrifle at ", at);
        ASSERT_NE(at, std::string::npos) << "shot " << 5 - clip << ": " << log;
        int time = 0, left = -1;
        ASSERT_EQ(2, sscanf(log.c_str() + at, "player 0 fires boltrifle at %d, clip %d", &time, &left));
        EXPECT_EQ(clip, left);
        // One pull each time the bolt has been worked: never sooner than
        // the fire time and the rechamber time after the last shot.
        if (lastTime)
        {
            EXPECT_GE(time - lastTime, 250 + 1100);
        }
        lastTime = time;
        const size_t begin = log.find("proving_ground: begin_firing, clip " + std::to_string(clip) + " ", at);
        const size_t end = log.find("proving_ground: end_firing, clip " + std::to_string(clip) + " ", at);
        EXPECT_NE(begin, std::string::npos) << log;
        EXPECT_NE(end, std::string::npos) << log;
        ++at;
    }
    const size_t reloadStart = log.find("proving_ground: reload_start, clip 0 reserve 25\n", at);
    ASSERT_NE(reloadStart, std::string::npos) << log;
    EXPECT_NE(log.find("proving_ground: reload, clip 5 reserve 20\n", reloadStart), std::string::npos) << log;
}

// The README's combat lane: the player walks west along y -200 from the
// spawn point over the rifle lying on the floor, through the lane's
// trigger_multiple and trigger_once, stands a second in its trigger_hurt,
// walks on to the room's west wall and fires twice north at the thin wooden
// wall with the trigger_damage behind it. The log shows the triggers'
// notifies, every hurt with the health it found going down, and the shots.
TEST(VarnholdExe, TheLoopbackPlayerWalksTheCombatLaneAndFiresAtTheThinWall)
{
    std::string dir = MakeRunFolder("loopcombat");
    DeleteFileA((dir + "\\main\\games_mp.log").c_str());
    RunResult r = RunVarnhold(dir,
                              "allowdupe +set developer 1 +set developer_script 1 +set logfile 1 "
                              "+set sv_localCommandFile commands/proving_ground_combat.cmds "
                              "+set leave \"wait 600;quit\" +devmap proving_ground +set fixedtime 50 +vstr leave");
    std::string log = ReadFile(dir + "\\main\\console.log");
    log.erase(std::remove(log.begin(), log.end(), '\r'), log.end());
    EXPECT_EQ(log.find("sv_localCommandFile:"), std::string::npos) << "the file is good: " << log;
    EXPECT_EQ(log.find("proving_ground: no trigger"), std::string::npos) << log;
    const size_t connected = log.find("player connected\n");
    ASSERT_NE(connected, std::string::npos) << log;
    const size_t gave = log.find("proving_ground: gave boltrifle, clip 5 reserve 25\n", connected);
    ASSERT_NE(gave, std::string::npos) << log;
    EXPECT_EQ(log.find("doesn't have a spawn function"), std::string::npos) << log;
    // West along the lane in the order of its volumes: first over the rifle
    // on the floor, whose ten rounds he carries as reserve.
    const size_t pickup = log.find("proving_ground: pickup, clip 5 reserve 35\n", gave);
    ASSERT_NE(pickup, std::string::npos) << log;
    std::string gameLog = ReadFile(dir + "\\main\\games_mp.log");
    gameLog.erase(std::remove(gameLog.begin(), gameLog.end(), '\r'), gameLog.end());
    const size_t weaponLine = gameLog.find("Weapon;");
    ASSERT_NE(weaponLine, std::string::npos) << gameLog;
    EXPECT_EQ(gameLog.compare(gameLog.find('\n', weaponLine) - 19, 20, ";0;Player;boltrifle\n"), 0) << gameLog;
    const size_t walkthrough = log.find("proving_ground: lane_walkthrough triggered by player\n", pickup);
    ASSERT_NE(walkthrough, std::string::npos) << log;
    const size_t once = log.find("proving_ground: lane_once triggered by player\n", walkthrough);
    ASSERT_NE(once, std::string::npos) << log;
    EXPECT_EQ(log.find("proving_ground: lane_once triggered", once + 1), std::string::npos) << "fires once: " << log;
    // The trigger's 2 points scaled by the default skill (100/275) to the least, 1.
    const size_t hurt = log.find("player damage 1 MOD_TRIGGER_HURT none, health 100\n", once);
    ASSERT_NE(hurt, std::string::npos) << log;
    // Each second's origin lies on the lane (y -200), going west from the
    // spawn point: over the rifle's spot (x -144) to the triggers beyond it;
    // at the end, against the west wall, facing the thin wall north of him.
    std::vector<float> xs;
    for (size_t at = log.find("player 0 origin ", connected); at != std::string::npos;
         at = log.find("player 0 origin ", at + 1))
    {
        float x = 0, y = 0, z = 0;
        ASSERT_EQ(3, sscanf(log.c_str() + at, "player 0 origin %f %f %f", &x, &y, &z)) << log.substr(at, 80);
        EXPECT_NEAR(y, -200, 0.5f) << log.substr(at, 80);
        if (!xs.empty())
        {
            EXPECT_LE(x, xs.back()) << log.substr(at, 80);
        }
        xs.push_back(x);
    }
    ASSERT_FALSE(xs.empty()) << log;
    EXPECT_FLOAT_EQ(xs.front(), 0);
    EXPECT_EQ(r.exitCode, 0u) << r.output;
    EXPECT_EQ(log.find("script runtime error"), std::string::npos) << log;
    EXPECT_NEAR(xs.back(), -512 + 15, 0.5f) << "against the west wall: " << log;
    EXPECT_NE(log.find("proving_ground: lane_hurt triggered by player\n", once), std::string::npos) << log;
    // The hurts while he stands in the trigger_hurt a second, each finding
    // less health than the one before.
    std::vector<int> health;
    for (size_t at = log.find("player damage ", connected); at != std::string::npos;
         at = log.find("player damage ", at + 1))
    {
        int damage = 0, left = 0;
        char means[32] = "";
        ASSERT_EQ(3, sscanf(log.c_str() + at, "player damage %d %31s none, health %d", &damage, means, &left))
            << log.substr(at, 80);
        EXPECT_EQ(damage, 1);
        EXPECT_STREQ(means, "MOD_TRIGGER_HURT");
        if (!health.empty())
        {
            EXPECT_LT(left, health.back()) << log.substr(at, 80);
        }
        health.push_back(left);
    }
    EXPECT_GE(health.size(), 20u) << log;
    EXPECT_EQ(health.front(), 100);
    EXPECT_GT(health.back(), 0) << "he lives: " << log;
    // Two shots at the wall, after the lane's last hurt.
    size_t at = log.rfind("player damage ");
    for (int clip = 4; clip >= 3; --clip)
    {
        at = log.find("player 0 fires boltrifle at ", at);
        ASSERT_NE(at, std::string::npos) << "shot " << 5 - clip << ": " << log;
        int time = 0, left = -1;
        ASSERT_EQ(2, sscanf(log.c_str() + at, "player 0 fires boltrifle at %d, clip %d", &time, &left));
        EXPECT_EQ(clip, left);
        // Through the thin wall into the trigger_damage behind it.
        const size_t hit = log.find("proving_ground: lane_target damage ", at);
        ASSERT_NE(hit, std::string::npos) << "shot " << 5 - clip << ": " << log;
        EXPECT_EQ(log.compare(log.find('\n', hit) - 29, 30, " MOD_RIFLE_BULLET from player\n"), 0)
            << log.substr(hit, 80);
        at = hit + 1;
    }
}

// The README's arms run: with "scr_proving_ground_arms" 1 the level hands
// the player frag grenades and a rocket launcher beside the rifle. He throws
// a frag at the room's west wall north of the thin wall: it bounces off the
// wall, rolls to a stop and goes off on its fuse, its blast reaching the
// trigger_damage behind the thin wall; he fires a rocket into the floor,
// which hurts nothing far from it, and swings the rifle's butt at the lid
// crate.
TEST(VarnholdExe, TheReadmesArmsRunThrowsAGrenadeFiresARocketAndSwingsAtTheCrate)
{
    std::string log = RunForLog(MakeRunFolder("arms"),
                                "allowdupe +set developer 1 +set developer_script 1 +set logfile 1 "
                                "+set scr_proving_ground_arms 1 "
                                "+set sv_localCommandFile commands/proving_ground_arms.cmds "
                                "+set leave \"wait 600;quit\" +devmap proving_ground +set fixedtime 50 +vstr leave");
    EXPECT_EQ(log.find("sv_localCommandFile:"), std::string::npos) << "the file is good: " << log;
    EXPECT_EQ(log.find("script runtime error"), std::string::npos) << log;
    EXPECT_EQ(log.find("proving_ground: no "), std::string::npos) << log;
    // The level time of the game frame a line of the log was printed in.
    auto timeOf = [&log](size_t at) {
        const std::string frame = "game frame at level time ";
        const size_t line = log.rfind(frame, at);
        return line == std::string::npos ? -1 : atoi(log.c_str() + line + frame.size());
    };
    auto point = [&log](size_t at, const std::string &before, float *xyz) {
        return sscanf(log.c_str() + at + before.size(), "(%f, %f, %f)", &xyz[0], &xyz[1], &xyz[2]) == 3;
    };
    const size_t armed = log.find("proving_ground: arms, fraggrenade 1 + 1, rocketlauncher 1 + 3\n");
    ASSERT_NE(armed, std::string::npos) << log;

    // The frag grenade: thrown, bounced off the west wall (x -512) first, then
    // on the floor, and gone off on its fuse (3.5 s from the pin, which he
    // pulled before the throw).
    const std::string fired = "proving_ground: grenade_fire fraggrenade from ";
    const size_t thrown = log.find(fired, armed);
    ASSERT_NE(thrown, std::string::npos) << log;
    const std::string exploded = "proving_ground: fraggrenade explode at ";
    const size_t blast = log.find(exploded, thrown);
    ASSERT_NE(blast, std::string::npos) << log;
    const std::string bounced = "proving_ground: fraggrenade bounce at ";
    std::vector<std::array<float, 3>> bounces;
    for (size_t p = log.find(bounced, thrown); p != std::string::npos && p < blast; p = log.find(bounced, p + 1))
    {
        std::array<float, 3> at;
        ASSERT_TRUE(point(p, bounced, at.data())) << log.substr(p, 80);
        bounces.push_back(at);
    }
    ASSERT_FALSE(bounces.empty()) << log;
    EXPECT_NEAR(bounces.front()[0], -512, 1.0f) << "off the west wall first: " << log;
    EXPECT_GT(bounces.front()[2], 2.0f) << "above the floor: " << log;
    const int fuse = timeOf(blast) - timeOf(thrown);
    EXPECT_GT(fuse, 2000) << log;
    EXPECT_LE(fuse, 3500) << log;
    float where[3];
    ASSERT_TRUE(point(blast, exploded, where)) << log.substr(blast, 80);
    EXPECT_NEAR(where[2], 1, 1.0f) << "at rest on the floor: " << log.substr(blast, 80);
    EXPECT_GT(where[1], -84) << "north of the trigger_damage: " << log.substr(blast, 80);
    // Its blast reaches the trigger_damage in the same frame (the damage
    // falls off with the distance from the trigger's brush); the grenade's
    // flight crossed no trigger that takes grenade touches.
    const std::string splash = "proving_ground: lane_target damage ";
    const size_t hurt = log.find(splash, thrown);
    ASSERT_NE(hurt, std::string::npos) << log;
    EXPECT_EQ(timeOf(hurt), timeOf(blast)) << log;
    int amount = 0;
    char means[32] = "";
    ASSERT_EQ(2, sscanf(log.c_str() + hurt + splash.size(), "%d %31s from player", &amount, means))
        << log.substr(hurt, 80);
    EXPECT_STREQ(means, "MOD_GRENADE_SPLASH");
    EXPECT_GT(amount, 25) << "more than its outer damage, nearer than its radius";
    EXPECT_LT(amount, 300) << "less than its inner damage, not at its brush";

    // The rocket, once the launcher is up: one shot, its impact on the floor
    // with the launcher's radius; the trigger_damage, far out of reach, takes
    // nothing of it.
    const size_t rocket = log.find("player 0 fires rocketlauncher at ", blast);
    ASSERT_NE(rocket, std::string::npos) << log;
    int firedAt = 0, clip = -1;
    ASSERT_EQ(2, sscanf(log.c_str() + rocket, "player 0 fires rocketlauncher at %d, clip %d", &firedAt, &clip));
    EXPECT_EQ(0, clip) << "its one rocket";
    const std::string impact = "proving_ground: projectile_impact rocketlauncher at ";
    const size_t hit = log.find(impact, rocket);
    ASSERT_NE(hit, std::string::npos) << log;
    float landed[3];
    ASSERT_TRUE(point(hit, impact, landed)) << log.substr(hit, 80);
    EXPECT_NEAR(landed[2], 0, 0.5f) << "on the floor: " << log.substr(hit, 100);
    EXPECT_EQ(log.compare(log.find('\n', hit) - 12, 13, ", radius 200\n"), 0) << log.substr(hit, 100);
    EXPECT_EQ(log.find(splash, std::max(hurt, blast) + 1), std::string::npos) << log;

    // The melee blow at the lid crate: the rifle's melee damage and 0 to 4
    // more, taken off the crate's 1000.
    const std::string crate = "proving_ground: lid crate damage ";
    const size_t struck = log.find(crate, hit);
    ASSERT_NE(struck, std::string::npos) << log;
    int health = 0;
    ASSERT_EQ(3, sscanf(log.c_str() + struck + crate.size(), "%d %31s from player, health %d", &amount, means,
                        &health))
        << log.substr(struck, 80);
    EXPECT_STREQ(means, "MOD_MELEE");
    EXPECT_GE(amount, 120);
    EXPECT_LE(amount, 124);
    EXPECT_EQ(health, 1000 - amount);
    EXPECT_EQ(log.find(crate, struck + 1), std::string::npos) << "one blow: " << log;
}

// The README's door run: the player walks north from the spawn point up to
// the shut door, which stops him; the switch beside it offers its hint, he
// holds the use button there and the level script raises the door; he walks
// on through the doorway while the crate thrown down behind it settles on
// the floor.
TEST(VarnholdExe, TheLoopbackPlayerOpensTheDoorAndACrateSettlesBehindIt)
{
    std::string log = RunForLog(MakeRunFolder("loopdoor"),
                                "allowdupe +set developer 1 +set developer_script 1 +set logfile 1 "
                                "+set sv_localCommandFile commands/proving_ground_door.cmds "
                                "+set leave \"wait 600;quit\" +devmap proving_ground +set fixedtime 50 +vstr leave");
    EXPECT_EQ(log.find("sv_localCommandFile:"), std::string::npos) << "the file is good: " << log;
    EXPECT_EQ(log.find("script runtime error"), std::string::npos) << log;
    EXPECT_EQ(log.find("proving_ground: no door switch"), std::string::npos) << log;
    EXPECT_EQ(log.find("proving_ground: no drop crate"), std::string::npos) << log;
    EXPECT_EQ(log.find("Failed to create physics object"), std::string::npos) << log;
    const size_t connected = log.find("player connected\n");
    ASSERT_NE(connected, std::string::npos) << log;
    // At the door the switch's trigger_use offers its hint ("HINT_ACTIVATE",
    // 3, with the map's hint string); he uses it, and the door rises.
    const size_t hint = log.find("player 0 cursor hint 3 \"Hold to open the door\" on entity ", connected);
    ASSERT_NE(hint, std::string::npos) << log;
    const size_t used = log.find("proving_ground: door_switch used by player\n", hint);
    ASSERT_NE(used, std::string::npos) << log;
    const size_t open = log.find("proving_ground: door open at (0, 0, 108)\n", used);
    ASSERT_NE(open, std::string::npos) << log;
    // Each second's origin lies on his way north along x 0. Until the door
    // is up it holds him a box's half width in front of its face (y 298);
    // then he walks through the doorway (the wall ends at y 304) to the
    // north wall.
    struct Origin
    {
        size_t at;
        float x, y, z;
    };
    std::vector<Origin> origins;
    for (size_t at = log.find("player 0 origin ", connected); at != std::string::npos;
         at = log.find("player 0 origin ", at + 1))
    {
        Origin o = {at, 0, 0, 0};
        ASSERT_EQ(3, sscanf(log.c_str() + at, "player 0 origin %f %f %f", &o.x, &o.y, &o.z)) << log.substr(at, 80);
        EXPECT_NEAR(o.x, 0, 0.5f) << log.substr(at, 80);
        if (!origins.empty())
        {
            EXPECT_GE(o.y, origins.back().y - 0.05f) << log.substr(at, 80);
        }
        origins.push_back(o);
    }
    ASSERT_GE(origins.size(), 6u) << log;
    EXPECT_FLOAT_EQ(origins.front().y, -200);
    int atTheDoor = 0;
    for (const Origin &o : origins)
    {
        if (o.at > open)
            break;
        EXPECT_LT(o.y, 298 - 15 + 0.5f) << "through the shut door: " << log.substr(o.at, 80);
        atTheDoor += fabsf(o.y - (298 - 15)) < 0.5f;
    }
    EXPECT_GE(atTheDoor, 2) << "pushing against the shut door: " << log;
    EXPECT_NEAR(origins.back().y, 512 - 15, 0.5f) << "through the doorway to the north wall: " << log;
    // Once he no longer stands at the switch its hint goes.
    EXPECT_NE(log.find("player 0 cursor hint none\n", used), std::string::npos) << log;
    // The crate, thrown from where it hung (-80 440 64), lies on the floor
    // near the spot below (the physics contact gap keeps it within a unit).
    const size_t launched = log.find("proving_ground: crate launched from (-80, 440, 64)\n", open);
    ASSERT_NE(launched, std::string::npos) << log;
    const size_t rest = log.find("proving_ground: crate at rest at (", launched);
    ASSERT_NE(rest, std::string::npos) << log;
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(3, sscanf(log.c_str() + rest, "proving_ground: crate at rest at (%f, %f, %f)", &x, &y, &z))
        << log.substr(rest, 80);
    EXPECT_NEAR(x, -80, 8) << log.substr(rest, 80);
    EXPECT_NEAR(y, 440, 8) << log.substr(rest, 80);
    EXPECT_GE(z, 0) << log.substr(rest, 80);
    EXPECT_LT(z, 1) << "on the floor: " << log.substr(rest, 80);
}

// The README's tour of the test level (the dvar "scr_proving_ground_tour"
// turns it on): once the player is in, the level script shows a hud text and
// an objective, moves the tour origin along a three-node curve whose node
// notifies it prints, saves the level start and changes level to the proving
// ground again. The game's map command runs when the console script's first
// wait ends, ahead of the rest of it: the second level starts, its player
// connects, and the second wait runs out in it before the quit.
TEST(VarnholdExe, TheLevelScriptShowsAHudAndAnObjectiveFollowsACurveSavesAndChangesLevel)
{
    // The game queues the next level's map command behind whatever the
    // console has queued, so a quit queued on the command line would end the
    // run first: the run goes on until the second level's player is armed,
    // and then its window is closed.
    std::string dir = MakeRunFolder("leveltour");
    PROCESS_INFORMATION pi = StartVarnhold(dir, "allowdupe +set developer 1 +set developer_script 1 +set logfile 2 "
                                                "+set scr_proving_ground_tour 1 +devmap proving_ground "
                                                "+set fixedtime 50");
    const std::string logPath = dir + "\\main\\console.log";
    std::string log;
    bool armedTwice = false;
    for (int i = 0; i < 2400 && !armedTwice; ++i)
    {
        if (WaitForSingleObject(pi.hProcess, 50) == WAIT_OBJECT_0)
            break;
        log = ReadFile(logPath);
        const size_t first = log.find("proving_ground: gave boltrifle");
        armedTwice =
            first != std::string::npos && log.find("proving_ground: gave boltrifle", first + 1) != std::string::npos;
    }
    EXPECT_TRUE(armedTwice) << "the second level's player was not armed: " << log;
    WindowSearch search = {pi.dwProcessId, nullptr};
    EnumWindows(FindProcessMainWindow, (LPARAM)&search);
    ASSERT_NE(search.window, nullptr) << ReadFile(dir + "\\output.txt");
    PostMessageA(search.window, WM_CLOSE, 0, 0);
    DWORD waited = WaitForSingleObject(pi.hProcess, 30000);
    EXPECT_EQ(waited, (DWORD)WAIT_OBJECT_0) << "closing the window did not quit: " << ReadFile(dir + "\\output.txt");
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 1);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u) << ReadFile(dir + "\\output.txt");
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    log = ReadFile(logPath);
    log.erase(std::remove(log.begin(), log.end(), '\r'), log.end());
    EXPECT_EQ(log.find("script runtime error"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(log.find("proving_ground: no tour origin"), std::string::npos) << log;
    const size_t connected = log.find("player connected\n");
    ASSERT_NE(connected, std::string::npos) << log;
    const size_t tour = log.find("proving_ground: tour\n", connected);
    ASSERT_NE(tour, std::string::npos) << log;
    const size_t hud = log.find("proving_ground: hud text at (320, 40)\n", tour);
    ASSERT_NE(hud, std::string::npos) << log;
    const size_t objective = log.find("proving_ground: objective 0 current\n", hud);
    ASSERT_NE(objective, std::string::npos) << log;
    // The curve runs from the tour origin (-256 -64 32) through two nodes
    // that climb and turn, at 64 units a second; each node is notified in the
    // frame the travelling point passes it, and the origin that follows the
    // point each frame is then within two frames' travel of the node.
    const float nodes[3][3] = {{-256, -64, 32}, {-192, -32, 48}, {-160, 32, 64}};
    size_t at = objective;
    for (int node = 0; node < 3; ++node)
    {
        at = log.find("proving_ground: curve_nodehit " + std::to_string(node) + ", origin at (", at);
        ASSERT_NE(at, std::string::npos) << "node " << node << ": " << log;
        float x = 0, y = 0, z = 0;
        ASSERT_EQ(3, sscanf(log.c_str() + log.find('(', at), "(%f, %f, %f)", &x, &y, &z)) << log.substr(at, 80);
        EXPECT_NEAR(x, nodes[node][0], 8) << log.substr(at, 80);
        EXPECT_NEAR(y, nodes[node][1], 8) << log.substr(at, 80);
        EXPECT_NEAR(z, nodes[node][2], 8) << log.substr(at, 80);
    }
    EXPECT_EQ(log.find("proving_ground: curve_nodehit 3"), std::string::npos) << log;
    const size_t end = log.find("proving_ground: tour origin at (", at);
    ASSERT_NE(end, std::string::npos) << log;
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(3, sscanf(log.c_str() + log.find('(', end), "(%f, %f, %f)", &x, &y, &z)) << log.substr(end, 80);
    EXPECT_NEAR(x, -160, 0.5f) << "at the curve's end: " << log.substr(end, 80);
    EXPECT_NEAR(y, 32, 0.5f) << log.substr(end, 80);
    EXPECT_NEAR(z, 64, 0.5f) << log.substr(end, 80);
    const size_t saved = log.find("proving_ground: saved levelstart\n", end);
    ASSERT_NE(saved, std::string::npos) << log;
    const size_t change = log.find("proving_ground: changelevel proving_ground\n", saved);
    ASSERT_NE(change, std::string::npos) << log;
    // After the fade the game's "spdevmap proving_ground" (cheats were on)
    // starts the level again, with cheats off; the tour does not run twice.
    const size_t second = log.find("------ Server Initialization ------\nServer: proving_ground\n", change);
    ASSERT_NE(second, std::string::npos) << log;
    const size_t main2 = log.find("proving_ground: main\n", second);
    ASSERT_NE(main2, std::string::npos) << log;
    const size_t connected2 = log.find("player connected\n", main2);
    ASSERT_NE(connected2, std::string::npos) << log;
    // The spawn turns cheats off; the loopback player connects once the level runs.
    EXPECT_NE(log.find("dvar set sv_cheats 0\n", main2), std::string::npos) << log;
    EXPECT_EQ(log.find("proving_ground: tour\n", second), std::string::npos) << log;
    // The second level's player spawns and gets his rifle.
    EXPECT_NE(log.find("proving_ground: gave boltrifle", connected2), std::string::npos) << log;
}

// The README's fire range: a fire started from the console on the test
// level's burnable ground (the cell north-east of the spawn point) passes its
// three stages, and with a strong wind toward +x every spread goes to the
// three neighbours on the +x side, on the floor. A fire the console starts
// spreads for certain at probability 1, its children each at 0.85 (the
// level's seed changes every run): two fires, six children, so that children
// spreading on is a matter of course, not of the draw. Meanwhile the level script's
// fire range (its dvar "scr_proving_ground_fire") fires a magic bullet at the
// lid crate, which takes its damage, and lays a bad place, each with its line.
TEST(VarnholdExe, AFireOnTheTestLevelsBurnableGroundPassesItsStagesAndSpreadsWithTheWind)
{
    std::string log =
        RunForLog(MakeRunFolder("firerange"),
                  "allowdupe +set developer 1 +set developer_script 1 +set logfile 1 "
                  "+set scr_proving_ground_fire 1 "
                  "+set leave \"wait 20;firemgr_startfire 204 204 0;firemgr_startfire 108 300 0;wait 100;quit\" "
                  "+devmap proving_ground +set fixedtime 50 +set DebugFireManager 1 "
                  "+set fire_stage1_burn_time 500 +set fire_stage2_burn_time 500 "
                  "+set fire_stage3_burn_time 500 +set fire_spread_probability 1 "
                  "+set wind_global_vector 100 0 0 +vstr leave");
    EXPECT_EQ(log.find("script runtime error"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    const size_t started = log.find("firemgr_startfire: fire started at (204 204 0)\n");
    ASSERT_NE(started, std::string::npos) << log;
    size_t at = started;
    for (const char *stage : {"stage 1", "stage 2", "stage 3", "out"})
    {
        at = log.find(std::string("fire 0 at (204 204 0): ") + stage + "\n", at);
        ASSERT_NE(at, std::string::npos) << stage << ": " << log;
    }
    ASSERT_NE(log.find("firemgr_startfire: fire started at (108 300 0)\n"), std::string::npos) << log;
    // Every spread goes one sub-cell (24 units) toward +x, straight or to a
    // diagonal, and lands on the floor; the two fires each spread to all
    // three, and their children spread on.
    int firstGeneration = 0, laterGenerations = 0;
    for (size_t line = log.find(" spreads to (", started); line != std::string::npos;
         line = log.find(" spreads to (", line + 1))
    {
        const size_t begin = log.rfind('\n', line) + 1;
        int parent = -1;
        float px = 0, py = 0, pz = 0, x = 0, y = 0, z = 0;
        ASSERT_EQ(7, sscanf(log.c_str() + begin, "fire %d at (%f %f %f) spreads to (%f %f %f)", &parent, &px, &py, &pz,
                            &x, &y, &z))
            << log.substr(begin, 80);
        EXPECT_EQ(x, px + 24) << log.substr(begin, 80);
        EXPECT_TRUE(y == py - 24 || y == py || y == py + 24) << log.substr(begin, 80);
        EXPECT_EQ(z, 0.0f) << log.substr(begin, 80);
        const bool fromAStartedFire = (px == 204 && py == 204) || (px == 108 && py == 300);
        firstGeneration += fromAStartedFire;
        laterGenerations += !fromAStartedFire;
    }
    EXPECT_EQ(firstGeneration, 6) << log;
    EXPECT_GT(laterGenerations, 0) << log;
    // The magic bullet hits the crate's collision box: the crate hears the
    // damage of a rifle bullet from the world and its health drops by it.
    const size_t damaged = log.find("proving_ground: lid crate damage ");
    ASSERT_NE(damaged, std::string::npos) << log;
    int amount = 0, health = 0;
    ASSERT_EQ(1, sscanf(log.c_str() + damaged, "proving_ground: lid crate damage %d", &amount))
        << log.substr(damaged, 80);
    EXPECT_GT(amount, 0);
    EXPECT_EQ(log.substr(damaged, log.find('\n', damaged) - damaged),
              "proving_ground: lid crate damage " + std::to_string(amount) + " MOD_RIFLE_BULLET from worldspawn");
    const size_t after = log.find("proving_ground: magicbullet at the lid crate, health ", damaged);
    ASSERT_NE(after, std::string::npos) << log;
    ASSERT_EQ(1, sscanf(log.c_str() + after, "proving_ground: magicbullet at the lid crate, health %d", &health))
        << log.substr(after, 80);
    EXPECT_LT(health, 1000);
    EXPECT_EQ(health, 1000 - amount);
    EXPECT_NE(log.find("proving_ground: badplace_cylinder fire_range at (192, 192, 0)\n"), std::string::npos) << log;
}

// ---------------------------------------------------------------------------
// Runs that end by themselves

// A level start that drops (a damaged level zone, a level zone that holds
// no map) empties the command buffer, and with it the quit queued behind
// the map command. The tests' environment is unattended
// (VARNHOLD_UNATTENDED): the run then prints the drop's message and ends with
// exit code 1 at once instead of idling until someone closes it (the 60 s
// limit of RunVarnhold).
TEST(VarnholdExe, AnUnattendedRunEndsFailedWhenTheLevelStartDrops)
{
    struct Case
    {
        const char *name;
        bool damaged;
        const char *message;
    };
    const Case cases[] = {
        {"badlevelzone", true, "ERROR: Fastfile for zone 'proving_ground' is corrupt or unreadable."},
        {"maplesszone", false,
         "ERROR: Couldn't find the bsp for this map.  Please build the fast file associated with "
         "maps/proving_ground.d3dbsp and try again."},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string dir = MakeRunFolder(c.name);
        const std::string program = CopyProgram(dir);
        const std::string zone = ZonePath(dir, "proving_ground");
        if (c.damaged)
        {
            // Cut short: the reader runs out of bytes part-way through it.
            const std::string bytes = ReadFile(zone);
            ASSERT_FALSE(bytes.empty());
            std::ofstream(zone, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
        }
        else
        {
            // A good zone of the level's name with no map in it.
            WriteRawFileZone(zone, "maplesszone.cfg", "set maplesszone 1\n");
        }
        RunResult r =
            RunVarnhold(dir, "allowdupe +set leave \"wait 100;quit\" +devmap proving_ground +vstr leave", program);
        EXPECT_EQ(r.exitCode, 1u) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("unattended run: the level was dropped, quitting"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("Unhandled exception"), std::string::npos) << r.output;
    }
}

// Without VARNHOLD_UNATTENDED a drop keeps its behaviour: the program waits
// for a person (unattended, the same run ends within about two seconds).
// Once its window is up it still runs 5 s later; closing its window quits
// with exit code 0, and its log holds the drop. (A loaded machine can take
// longer than those seconds to bring the window up, so the wait starts there;
// the log is written in blocks, so it is read once the program has ended.)
TEST(VarnholdExe, AnAttendedRunWaitsAfterTheLevelStartDrops)
{
    std::string dir = MakeRunFolder("attendeddrop");
    const std::string program = CopyProgram(dir);
    const std::string logPath = dir + "\\main\\console.log";
    WriteRawFileZone(ZonePath(dir, "proving_ground"), "attendeddrop.cfg", "set attendeddrop 1\n");
    SetEnvironmentVariableA("VARNHOLD_UNATTENDED", nullptr);
    PROCESS_INFORMATION pi = StartVarnhold(
        dir, "allowdupe +set logfile 1 +set leave \"wait 100;quit\" +devmap proving_ground +vstr leave", program);
    SetEnvironmentVariableA("VARNHOLD_UNATTENDED", "1");
    ASSERT_NE(pi.hProcess, nullptr);
    WindowSearch search = {pi.dwProcessId, nullptr};
    for (int waited = 0; !search.window && waited < 120000; waited += 250)
    {
        if (WaitForSingleObject(pi.hProcess, 250) != (DWORD)WAIT_TIMEOUT)
            break;
        EnumWindows(FindProcessMainWindow, (LPARAM)&search);
    }
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 5000), (DWORD)WAIT_TIMEOUT) << ReadFile(logPath);
    EXPECT_NE(search.window, nullptr);
    if (search.window)
        PostMessageA(search.window, WM_CLOSE, 0, 0);
    const DWORD waited = WaitForSingleObject(pi.hProcess, 30000);
    EXPECT_EQ(waited, (DWORD)WAIT_OBJECT_0) << "closing the window did not quit";
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 1);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u) << ReadFile(logPath);
    EXPECT_NE(ReadFile(logPath).find("Couldn't find the bsp for this map."), std::string::npos) << ReadFile(logPath);
    EXPECT_EQ(ReadFile(logPath).find("unattended run"), std::string::npos) << ReadFile(logPath);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

// The README's tour run: the command line's quit is queued ahead of the map
// command that the level change queues, so the run ends by itself, with
// exit code 0, once the tour has changed level and before the new level
// starts.
TEST(VarnholdExe, TheReadmesTourRunEndsByItselfAfterTheLevelChange)
{
    std::string log =
        RunForLog(MakeRunFolder("tourquit"), "allowdupe +set developer 1 +set developer_script 1 +set logfile 2 "
                                             "+set scr_proving_ground_tour 1 +set leave \"wait 400;quit\" "
                                             "+devmap proving_ground +set fixedtime 50 +vstr leave");
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    const size_t change = log.find("proving_ground: changelevel proving_ground\n");
    ASSERT_NE(change, std::string::npos) << log;
    EXPECT_NE(log.find("quitting...", change), std::string::npos) << log;
    EXPECT_EQ(log.find("Server: proving_ground\n", change), std::string::npos) << log;
}

// The README's level run: the test level's world drawn at the player's eye
// over the magenta clear colour. Most of the screen is the level, the floor's
// plain green fills the lower centre, and the JPEG shot is the same picture
// (red and blue in their places: the green's red and blue differ by 30).
namespace
{
struct Picture
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;   // rows top-down
    const uint8_t *At(int x, int y) const { return rgb.data() + ((size_t)y * width + x) * 3; }
};

bool ReadTgaPicture(const std::string &tga, Picture *out)
{
    const uint8_t *b = reinterpret_cast<const uint8_t *>(tga.data());
    if (tga.size() < 18 || b[2] != 2 || b[16] != 24)
        return false;
    out->width = b[12] | b[13] << 8;
    out->height = b[14] | b[15] << 8;
    if (tga.size() < 18 + (size_t)out->width * out->height * 3)
        return false;
    const bool topDown = (b[17] & 0x20) != 0;
    out->rgb.resize((size_t)out->width * out->height * 3);
    for (int y = 0; y < out->height; ++y)
    {
        const uint8_t *row = b + 18 + (size_t)(topDown ? y : out->height - 1 - y) * out->width * 3;
        for (int x = 0; x < out->width; ++x)
            for (int c = 0; c < 3; ++c)
                out->rgb[((size_t)y * out->width + x) * 3 + c] = row[x * 3 + 2 - c];
    }
    return true;
}

bool ReadJpegPicture(const std::string &data, Picture *out)
{
    if (data.size() < 4)
        return false;
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, (const unsigned char *)data.data(), (unsigned long)data.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out->width = (int)info.output_width;
    out->height = (int)info.output_height;
    out->rgb.resize((size_t)out->width * out->height * 3);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = out->rgb.data() + (size_t)info.output_scanline * out->width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}
}   // namespace

TEST(VarnholdExe, TheLevelDrawsItsWorldAtThePlayersEye)
{
    std::string dir = MakeRunFolder("level_view");
    RunResult r = RunVarnhold(dir, "allowdupe +set developer 1 +set logfile 1 +set r_fullscreen 0 "
                                   "+set r_customMode 640x480 +set r_clear 3 +set r_clearColor \"1 0 1 1\" "
                                   "+set leave \"wait 30;screenshotJpeg shot_level;screenshot shot_level;wait 5;"
                                   "quit\" +devmap proving_ground +set fixedtime 50 +vstr leave");
    EXPECT_EQ(r.exitCode, 0u) << r.output;
    std::string log = ReadFile(dir + "\\main\\console.log");
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;

    Picture tga, jpeg;
    ASSERT_TRUE(ReadTgaPicture(ReadFile(dir + "\\main\\screenshots\\shot_level.tga"), &tga)) << log;
    ASSERT_EQ(tga.width, 640);
    ASSERT_EQ(tga.height, 480);
    size_t unlikeClear = 0;
    for (int y = 0; y < tga.height; ++y)
        for (int x = 0; x < tga.width; ++x)
        {
            const uint8_t *p = tga.At(x, y);
            unlikeClear += abs(p[0] - 255) + abs(p[1] - 0) + abs(p[2] - 255) > 60;
        }
    EXPECT_GE(unlikeClear * 100, (size_t)tga.width * tga.height * 60) << unlikeClear << " pixels unlike magenta";
    // The floor's plain green (40, 170, 70): the level has no lightmaps yet,
    // so its world surfaces show their colour maps as they are.
    const int ground[3] = {40, 170, 70};
    const uint8_t *floor = tga.At(320, 440);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(floor[c], ground[c], 8) << "channel " << c;

    ASSERT_TRUE(ReadJpegPicture(ReadFile(dir + "\\main\\screenshots\\shot_level.jpg"), &jpeg)) << log;
    ASSERT_EQ(jpeg.width, tga.width);
    ASSERT_EQ(jpeg.height, tga.height);
    // Block by block (8 x 8 means), so the JPEG's own ringing at edges does
    // not count, every channel within 12 levels.
    int worst = 0;
    for (int by = 0; by < tga.height / 8; ++by)
        for (int bx = 0; bx < tga.width / 8; ++bx)
            for (int c = 0; c < 3; ++c)
            {
                int a = 0, b = 0;
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x)
                    {
                        a += tga.At(bx * 8 + x, by * 8 + y)[c];
                        b += jpeg.At(bx * 8 + x, by * 8 + y)[c];
                    }
                worst = std::max(worst, abs(a - b) / 64);
            }
    EXPECT_LE(worst, 12);
    const uint8_t *jpegFloor = jpeg.At(320, 440);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(jpegFloor[c], ground[c], 12) << "channel " << c;
}


// The view after the README's level run: a screenshot after 30 frames of
// "+devmap proving_ground" at 640x480 with the given settings, as 8-bit
// grey levels (the mean of blue, green and red), top row first. Empty when
// there is no 640x480 24-bit screenshot.
static std::vector<float> PostEffectRunImage(const char *name, const std::string &settings, std::string *log)
{
    std::string dir = MakeRunFolder(name);
    RunResult r = RunVarnhold(dir, "allowdupe +set com_startupIntroPlayed 1 +set logfile 1 +set r_fullscreen 0 "
                                   "+set r_customMode 640x480 "
                                   "+set leave \"wait 30;screenshot shot_post;wait 5;quit\" "
                                   "+devmap proving_ground +set fixedtime 50 " +
                                       settings + " +vstr leave");
    *log = r.output + ReadFile(dir + "\\main\\console.log");
    std::string tga = ReadFile(dir + "\\main\\screenshots\\shot_post.tga");
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(tga.data());
    const int width = 640, height = 480;
    if (tga.size() < 18u + width * height * 3 || bytes[2] != 2 || bytes[16] != 24 ||
        (bytes[12] | bytes[13] << 8) != width || (bytes[14] | bytes[15] << 8) != height)
        return {};
    const bool topDown = (bytes[17] & 0x20) != 0;
    std::vector<float> grey((size_t)width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint8_t *p = bytes + 18 + ((size_t)(topDown ? y : height - 1 - y) * width + x) * 3;
            grey[(size_t)y * width + x] = (p[0] + p[1] + p[2]) / 3.0f;
        }
    return grey;
}

static double MeanLevel(const std::vector<float> &grey)
{
    double sum = 0.0;
    for (float v : grey)
        sum += v;
    return grey.empty() ? 0.0 : sum / grey.size();
}

// The energy of neighbouring pixels' differences across and down.
static double HighFrequencyEnergy(const std::vector<float> &grey)
{
    const int width = 640, height = 480;
    double energy = 0.0;
    for (int y = 0; y + 1 < height; ++y)
        for (int x = 0; x + 1 < width; ++x)
        {
            const float v = grey[(size_t)y * width + x];
            const float right = grey[(size_t)y * width + x + 1] - v;
            const float down = grey[(size_t)(y + 1) * width + x] - v;
            energy += right * right + down * down;
        }
    return energy;
}

// An inverted film grade turns the level's view into its negative: its mean
// level is 255 minus the plain run's. The grade's other settings are neutral
// so that inverting is all it does.
TEST(VarnholdExe, AnInvertedFilmGradeGivesTheNegativeOfTheLevelsView)
{
    std::string plainLog, filmLog;
    const std::vector<float> plain = PostEffectRunImage("film_plain", "", &plainLog);
    ASSERT_FALSE(plain.empty()) << plainLog;
    const std::vector<float> film = PostEffectRunImage(
        "film_invert",
        "+set r_filmTweakEnable 1 +set r_filmUseTweaks 1 +set r_filmTweakInvert 1 +set r_filmTweakContrast 1 "
        "+set r_filmTweakBrightness 0 +set r_filmTweakDesaturation 0 +set r_filmTweakDarkTint \"1 1 1\" "
        "+set r_filmTweakLightTint \"1 1 1\"",
        &filmLog);
    ASSERT_FALSE(film.empty()) << filmLog;
    EXPECT_EQ(filmLog.find("ERROR"), std::string::npos) << filmLog;
    // The level is drawn: the plain view is not one flat colour.
    ASSERT_GT(HighFrequencyEnergy(plain), 0.0) << "mean levels " << MeanLevel(plain) << " and " << MeanLevel(film)
                                                << "\n" << plainLog;
    EXPECT_NEAR(255.0 - MeanLevel(plain), MeanLevel(film), 3.0);
}

// "r_blur" 8 blurs the level's view: its high-frequency energy falls below
// half of the plain run's.
TEST(VarnholdExe, ThePostEffectScreenBlurHalvesTheHighFrequencyEnergyOfTheLevelsView)
{
    std::string plainLog, blurLog;
    const std::vector<float> plain = PostEffectRunImage("blur_plain", "", &plainLog);
    ASSERT_FALSE(plain.empty()) << plainLog;
    const std::vector<float> blurred = PostEffectRunImage("blur_8", "+set r_blur 8", &blurLog);
    ASSERT_FALSE(blurred.empty()) << blurLog;
    EXPECT_EQ(blurLog.find("ERROR"), std::string::npos) << blurLog;
    const double before = HighFrequencyEnergy(plain);
    ASSERT_GT(before, 0.0) << plainLog;
    EXPECT_LT(HighFrequencyEnergy(blurred), 0.5 * before);
}

// Columns of a 640 x 480 24-bit TGA, every 8th from 40 to 600, that show
// magenta (the level's debug line) within 8 rows of the middle row; -1 when
// the file is no such image.
static int MagentaColumnsNearTheMiddleRow(const std::string &tga)
{
    Picture picture;
    if (!ReadTgaPicture(tga, &picture) || picture.width != 640 || picture.height != 480)
        return -1;
    int columns = 0;
    for (int x = 40; x <= 600; x += 8)
    {
        for (int y = 232; y <= 248; ++y)
        {
            const uint8_t *p = picture.At(x, y);   // red, green, blue
            if (p[0] >= 180 && p[2] >= 180 && p[1] <= 80)
            {
                ++columns;
                break;
            }
        }
    }
    return columns;
}

// The README's developer-line run: with developer on, the level script's
// debug line across the player's view (magenta, 100 units ahead, untested
// against depth) shows along the middle row of the screenshot taken after 30
// frames; the same run without the line shows no magenta there.
TEST(VarnholdExe, ALevelScriptLineShowsInTheDebugDrawAlongItsProjectedSegmentWithDeveloperOn)
{
    int columns[2] = {-1, -1};
    for (int withLine = 0; withLine < 2; ++withLine)
    {
        SCOPED_TRACE(withLine ? "with the line" : "plain");
        std::string dir = MakeRunFolder(withLine ? "debugline" : "debugline_plain");
        RunResult r = RunVarnhold(dir, std::string("allowdupe +set developer 1 +set developer_script 1 +set logfile 1 ") +
                                           (withLine ? "+set scr_proving_ground_debugline 1 " : "") +
                                           "+set r_fullscreen 0 +set r_customMode 640x480 "
                                           "+set leave \"wait 30;screenshot shot_line;wait 5;quit\" "
                                           "+devmap proving_ground +set fixedtime 50 +vstr leave");
        EXPECT_EQ(r.exitCode, 0u) << r.output;
        std::string log = ReadFile(dir + "\\main\\console.log");
        EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
        // The level has a sun of its own.
        EXPECT_EQ(log.find("couldn't load sun file"), std::string::npos) << log;
        if (withLine)
        {
            EXPECT_NE(log.find("proving_ground: debug line"), std::string::npos) << log;
        }
        columns[withLine] = MagentaColumnsNearTheMiddleRow(ReadFile(dir + "\\main\\screenshots\\shot_line.tga"));
        ASSERT_GE(columns[withLine], 0) << "no 640x480 screenshot\n" << log;
    }
    // 71 columns are looked at: the line crosses nearly all, the plain view hardly any.
    EXPECT_GE(columns[1], 64);
    EXPECT_LE(columns[0], 4);
}

// The README's soldier run: with "scr_proving_ground_ai" 1 the proving
// ground keeps its two soldiers; each runs its aitype's main and the "init"
// animation script, the level script writes and reads their fields, a
// 10-point hit (on the head, weighed 4 by the actors' hit-location table)
// plays the "pain" script at 60 health, and a lethal one the "death" script,
// after which the body goes.
TEST(VarnholdExe, TheReadmesSoldierRunHurtsAndKillsASoldier)
{
    std::string log =
        RunForLog(MakeRunFolder("soldiers"), "allowdupe +set developer 1 +set developer_script 1 +set logfile 1 "
                                             "+set scr_proving_ground_ai 1 +set leave \"wait 300;quit\" "
                                             "+devmap proving_ground +set fixedtime 50 +vstr leave");
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    // The soldiers' model comes from the common zone, not the default model.
    EXPECT_EQ(log.find("Could not load xmodel"), std::string::npos) << log;
    size_t at = 0;
    for (const char *step : {"aitype axis_soldier: main, entity", "init ", "fovcosine 0.5",
                             "animscripted, a_scripted 1 script scripted", "stopanimscripted",
                             "hurt, health 60 script pain", "killed, script death", "body removed"})
    {
        const size_t found = log.find(step, at);
        ASSERT_NE(found, std::string::npos) << "no \"" << step << "\" after what came before:\n" << log;
        at = found;
    }
    EXPECT_EQ(2u, [&] {
        size_t count = 0;
        for (size_t p = log.find("aitype axis_soldier: main, entity"); p != std::string::npos;
             p = log.find("aitype axis_soldier: main, entity", p + 1))
            ++count;
        return count;
    }()) << "each soldier's main";
}

// The README's loose-file run: the level, its models and its entities come
// from the loose files of the game folder (main_shared: loose files of main
// are not read), the level starts and runs its game frames, and the run ends
// cleanly. The renderer's loose materials live in the level's hunk, so the
// spawn stops the renderer before the level reset and starts it after.
TEST(VarnholdExe, TheTestLevelStartsFromLooseFiles)
{
    std::string log =
        RunForLog(MakeRunFolder("devmap_loose"), "allowdupe +set useFastFile 0 +set developer 1 +set logfile 1 "
                                                 "+devmap proving_ground +set leave \"wait 20;quit\" +vstr leave");
    const size_t init = log.find("------ Server Initialization ------\n");
    ASSERT_NE(init, std::string::npos) << log;
    EXPECT_NE(log.find("Server: proving_ground\n", init), std::string::npos) << log;
    EXPECT_NE(log.find("game frame at level time ", init), std::string::npos) << log;
    EXPECT_EQ(log.find("must be in an ZQD"), std::string::npos) << log;
    EXPECT_EQ(log.find("Can't find map"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

// A second level from the loose files in the same run: the first level's
// weapons were read into its hunk, which the level reset clears, so the
// client game's shutdown forgets them and the next level reads them again.
TEST(VarnholdExe, ASecondLooseLevelInOneRunStartsAfresh)
{
    std::string log = RunForLog(MakeRunFolder("devmap_loose_twice"),
                                "allowdupe +set useFastFile 0 +set developer 1 +set logfile 1 "
                                "+devmap proving_ground +set leave \"wait 20;devmap proving_ground;wait 20;quit\" "
                                "+vstr leave");
    const size_t first = log.find("Server: proving_ground\n");
    ASSERT_NE(first, std::string::npos) << log;
    const size_t second = log.find("Server: proving_ground\n", first + 1);
    ASSERT_NE(second, std::string::npos) << log;
    EXPECT_NE(log.find("game frame at level time ", second), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

namespace
{
// Lump id's bytes of a compiled map in the lump-directory form; empty when
// the file is not one or lacks the lump.
std::string MapLump(const std::string &file, uint32_t id)
{
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        memcpy(&v, file.data() + at, 4);
        return v;
    };
    if (file.size() < 12 || file.compare(0, 4, "IBSP") != 0)
        return "";
    const uint32_t count = u32(8);
    if (count > (file.size() - 12) / 8)
        return "";
    size_t at = 12 + 8 * (size_t)count;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t lump = u32(12 + 8 * i), size = u32(16 + 8 * i);
        if (size > file.size() - at)
            return "";
        if (lump == id)
            return file.substr(at, size);
        at += (size + 3) & ~3u;
    }
    return "";
}

std::string Hex(const std::string &bytes)
{
    std::string out;
    char two[4];
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        snprintf(two, sizeof(two), "%02x", (unsigned char)bytes[i]);
        out += two;
        if (i % 32 == 31)
            out += '\n';
    }
    return out;
}
} // namespace

// The proving ground's path lump, as the map compiler wrote it from the
// map's path statements, is what the game's own builder makes: a
// "g_connectpaths" 2 run over a copy of the game folder rewrites the map and
// exits 0, and lump 40 comes out the same byte for byte.
TEST(VarnholdExe, ConnectPathsRewritesTheProvingGroundsPathLumpUnchanged)
{
    std::string dir = MakeRunFolder("connectpaths");
    const std::string mapPath = dir + "\\main_shared\\maps\\proving_ground.d3dbsp";
    const std::string compiled = MapLump(ReadFile(mapPath), 40);
    ASSERT_GT(compiled.size(), 6u) << "the compiled map has no path lump";
    RunResult r = RunVarnhold(dir, "allowdupe +set developer 1 +set logfile 1 +set useFastFile 0 "
                                   "+set g_connectpaths 2 +devmap proving_ground");
    EXPECT_EQ(r.exitCode, 0u) << r.output;
    std::string log = ReadFile(dir + "\\main\\console.log");
    log.erase(std::remove(log.begin(), log.end(), '\r'), log.end());
    size_t at = 0;
    for (const char *step : {"Connecting paths...\n", "Connecting paths done.\n", "Building node vis...\n",
                             "Building node vis done.\n", "Saving paths...\n", "Saving paths done.\n"})
    {
        const size_t found = log.find(step, at);
        ASSERT_NE(found, std::string::npos) << "no \"" << step << "\" after what came before:\n" << log;
        at = found;
    }
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    const std::string rebuilt = MapLump(ReadFile(mapPath), 40);
    EXPECT_TRUE(rebuilt == compiled) << "tools/path_lump_text.py " << mapPath
                                     << " prints the built graph\ncompiled:\n"
                                     << Hex(compiled) << "\nbuilt:\n"
                                     << Hex(rebuilt);
}


// The README's path-building run over a copy of the game folder: the builder
// and the visibility pass each count up to 100% in steps, the visibility's
// first pass ends at 50%, and the process ends by itself with 0 once the map
// is written.
TEST(VarnholdExe, TheReadmesConnectPathsRunPrintsItsProgressAndExitsWithZero)
{
    std::string dir = MakeRunFolder("connectpaths_readme");
    RunResult r = RunVarnhold(dir, "allowdupe +set developer 1 +set logfile 1 +set useFastFile 0 "
                                   "+set g_connectpaths 2 +devmap proving_ground");
    EXPECT_EQ(r.exitCode, 0u) << r.output;
    std::string log = ReadFile(dir + "\\main\\console.log");
    log.erase(std::remove(log.begin(), log.end(), '\r'), log.end());
    EXPECT_EQ(log.find("Overlapping path nodes"), std::string::npos) << log;
    EXPECT_EQ(log.find("has no connections leaving it"), std::string::npos) << log;
    // The percentages printed between a phase's first and last line.
    auto progress = [&](const char *first, const char *last) {
        std::vector<int> percents;
        const size_t begin = log.find(first);
        const size_t end = begin == std::string::npos ? begin : log.find(last, begin);
        if (end == std::string::npos)
            return percents;
        std::istringstream lines(log.substr(begin, end - begin));
        std::string line;
        while (std::getline(lines, line))
        {
            int percent = 0;
            char rest = 0;
            if (sscanf(line.c_str(), "%d%%%c", &percent, &rest) == 1 && line.back() == '%')
                percents.push_back(percent);
        }
        return percents;
    };
    for (auto phase : {std::make_pair("Connecting paths...\n", "Connecting paths done.\n"),
                       std::make_pair("Building node vis...\n", "Building node vis done.\n")})
    {
        std::vector<int> percents = progress(phase.first, phase.second);
        ASSERT_FALSE(percents.empty()) << "no progress between \"" << phase.first << "\" and \"" << phase.second
                                       << "\":\n"
                                       << log;
        for (size_t i = 0; i < percents.size(); ++i)
        {
            EXPECT_EQ(0, percents[i] % 5) << percents[i];
            if (i)
            {
                EXPECT_LT(percents[i - 1], percents[i]);
            }
        }
        EXPECT_EQ(100, percents.back()) << phase.first;
    }
    std::vector<int> vis = progress("Building node vis...\n", "Building node vis done.\n");
    EXPECT_NE(std::find(vis.begin(), vis.end(), 50), vis.end()) << "the first pass ends at 50%";
    EXPECT_LT(log.find("Building node vis done.\n"), log.find("Saving paths done.\n")) << log;
}

// The README's path run: with "scr_proving_ground_paths" 1 the level script
// reports the node count, the first cover node's fields and which routes
// exist, and "findpath" tells each route's corner count. Returns the path
// lines in order, each cut at its end of line.
static std::string PathRunLines(bool fastFile)
{
    std::string lines;
    std::string dir = MakeRunFolder(fastFile ? "paths_zone" : "paths_loose");
    // "useFastFile" is taken only before the file system starts.
    RunResult r = RunVarnhold(dir, std::string("allowdupe ") + (fastFile ? "" : "+set useFastFile 0 ") +
                                       "+set developer 1 +set developer_script 1 +set logfile 1 "
                                       "+set scr_proving_ground_paths 1 +set leave \"wait 100;quit\" "
                                       "+devmap proving_ground +vstr leave");
    EXPECT_EQ(r.exitCode, 0u) << r.output;
    std::string log = ReadFile(dir + "\\main\\console.log");
    log.erase(std::remove(log.begin(), log.end(), '\r'), log.end());
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    for (const char *marker : {"proving_ground: paths, ", "proving_ground: cover node ", "findpath ("})
    {
        for (size_t p = log.find(marker); p != std::string::npos; p = log.find(marker, p + 1))
            lines += log.substr(p, log.find('\n', p) - p) + "\n";
    }
    const size_t count = log.find("proving_ground: paths, ");
    EXPECT_NE(count, std::string::npos) << log;
    if (count == std::string::npos)
        return lines;
    const int nodes = atoi(log.c_str() + count + strlen("proving_ground: paths, "));
    EXPECT_GE(nodes, 15) << log;
    EXPECT_LE(nodes, 30) << log;
    EXPECT_NE(log.find("proving_ground: cover node "), std::string::npos) << log;
    EXPECT_NE(log.find(" corners"), std::string::npos) << log;
    EXPECT_NE(log.find("proving_ground: findpath from nowhere 0"), std::string::npos) << log;
    return lines;
}

TEST(VarnholdExe, TheReadmesPathRunReportsNodesACoverNodeAndRoutesFromTheZone)
{
    PathRunLines(true);
}

// The same path run started from the loose files gives the same lines.
TEST(VarnholdExe, TheReadmesPathRunGivesTheSameRoutesFromZoneAndLooseFiles)
{
    const std::string zone = PathRunLines(true);
    SCOPED_TRACE("loose files");
    EXPECT_EQ(zone, PathRunLines(false));
}

// The README's walking run: the second soldier walks to the cover node
// "cover_east" (the level script prints its origin and its distance to the
// node each second, falling to at most 15, then "goal" and "orientdone" once
// it has turned to the node's angle); the first is sent into the east wall's
// solid, reports the failure line and gets "bad_path".
TEST(VarnholdExe, TheReadmesWalkingRunSendsOneSoldierToCoverAndTheOtherIntoAWall)
{
    std::string log =
        RunForLog(MakeRunFolder("walking"), "allowdupe +set developer 1 +set developer_script 1 +set logfile 1 "
                                            "+set scr_proving_ground_ai 1 +set leave \"wait 400;quit\" "
                                            "+devmap proving_ground +set fixedtime 50 +vstr leave");
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;

    auto inOrder = [&](std::initializer_list<const char *> steps) {
        size_t at = 0;
        for (const char *step : steps)
        {
            const size_t found = log.find(step, at);
            ASSERT_NE(found, std::string::npos) << "no \"" << step << "\" after what came before:\n" << log;
            at = found;
        }
    };
    inOrder({"setgoalpos (520, 64, 0)", "couldn't find path to goal.", "bad_path at"});
    inOrder({"stopanimscripted", "setgoalnode cover_east", " goal at ", " orientdone"});

    // The distances printed each second fall to the node.
    std::vector<float> distances;
    const std::string marker = " distance ";
    for (size_t p = log.find("setgoalnode cover_east"); p != std::string::npos;)
    {
        p = log.find(" origin (", p);
        if (p == std::string::npos || p > log.find(" goal at "))
            break;
        const size_t d = log.find(marker, p);
        ASSERT_NE(d, std::string::npos) << log;
        distances.push_back((float)atof(log.c_str() + d + marker.size()));
        p = d;
    }
    ASSERT_GE(distances.size(), 2u) << log;
    EXPECT_GT(distances.front(), 50.0f) << log;
    for (size_t i = 1; i < distances.size(); ++i)
        EXPECT_LT(distances[i], distances[i - 1]) << "second " << i << "\n" << log;
    const size_t goal = log.find(" goal at ");
    const size_t d = log.find(", distance ", goal);
    ASSERT_NE(d, std::string::npos) << log;
    EXPECT_LE(atof(log.c_str() + d + strlen(", distance ")), 15.0) << log;
}

// The README's perception run: the soldier at "cover_east" takes the player
// for its enemy and sees him walk into its view; behind the door wall the
// player's gunshot is heard while the soldier's last sight of him stays where
// the wall hid him; the spawner behind the wall makes its two soldiers and
// refuses a third; the soldier from the cover node and the first spawned
// one pass each other in the doorway and reach their goals.
TEST(VarnholdExe, TheReadmesPerceptionRunSeesHearsSpawnsAndCrossesTheDoorway)
{
    std::string log = RunForLog(MakeRunFolder("perceive"),
                                "allowdupe +set developer 1 +set developer_script 1 +set logfile 1 "
                                "+set scr_proving_ground_ai 1 "
                                "+set sv_localCommandFile commands/proving_ground_ai.cmds "
                                "+set leave \"wait 600;quit\" +devmap proving_ground +set fixedtime 50 +vstr leave");
    EXPECT_NE(log.find("proving_ground: threat bias pg_player to pg_axis 1000, pg_allies to pg_axis -2147483648"),
              std::string::npos)
        << log;

    // He walks into the view of the soldier at the cover node before he
    // reaches the door.
    const size_t enemy = log.find(" enemy player ");
    ASSERT_NE(enemy, std::string::npos) << log;
    const size_t sees = log.find(" sees its enemy at ", enemy);
    ASSERT_NE(sees, std::string::npos) << log;
    EXPECT_LT(sees, log.find("proving_ground: door_switch used by player")) << log;
    EXPECT_NE(log.find(" enemy_visible at ", enemy), std::string::npos) << log;

    // A gunshot from behind the wall: heard where it was fired, while the
    // soldier's last sight of him lies elsewhere.
    bool heardBehindTheWall = false;
    const std::string heard = " heard a gunshot at ";
    for (size_t p = log.find(heard); p != std::string::npos && !heardBehindTheWall; p = log.find(heard, p + 1))
    {
        float shot[3], seen[3];
        if (sscanf(log.c_str() + p + heard.size(),
                   "(%f, %f, %f) from player, enemy player, lastenemysightpos (%f, %f, %f)", &shot[0], &shot[1],
                   &shot[2], &seen[0], &seen[1], &seen[2]) != 6)
            continue;
        heardBehindTheWall = shot[1] > 304 && hypotf(shot[0] - seen[0], shot[1] - seen[1]) > 50;
    }
    EXPECT_TRUE(heardBehindTheWall) << log;

    // Two soldiers from a spawner of count 2, each with its "spawned" notify,
    // then a refusal.
    const std::string spawned = "proving_ground: pg_spawner spawned soldier ";
    int spawns = 0;
    for (size_t p = log.find(spawned); p != std::string::npos; p = log.find(spawned, p + 1))
    {
        ++spawns;
        EXPECT_EQ(log.compare(log.find(' ', p + spawned.size()), 11, " team axis\n"), 0) << log;
    }
    EXPECT_EQ(spawns, 2) << log;
    size_t at = 0;
    for (const char *step :
         {"proving_ground: dospawn 1 soldier ", ", count 1\n", "proving_ground: dospawn 2 soldier ", ", count 0\n",
          "SpawnActor( pg_spawner ) failed due to 0 count.", "proving_ground: dospawn 3 undefined, count 0\n"})
    {
        at = log.find(step, at);
        ASSERT_NE(at, std::string::npos) << "no \"" << step << "\" after what came before:\n" << log;
    }

    // The crossing: one soldier through the doorway each way, each then at
    // its goal.
    int north = -1, south = -1;
    const std::string doorway = " in the doorway going ";
    for (size_t p = log.find(doorway); p != std::string::npos; p = log.find(doorway, p + 1))
    {
        const size_t line = log.rfind("proving_ground: soldier ", p);
        ASSERT_NE(line, std::string::npos) << log;
        const int number = atoi(log.c_str() + line + strlen("proving_ground: soldier "));
        (log.compare(p + doorway.size(), 5, "north") == 0 ? north : south) = number;
    }
    ASSERT_NE(north, -1) << log;
    ASSERT_NE(south, -1) << log;
    EXPECT_NE(north, south) << log;
    for (int number : {north, south})
    {
        const std::string goal = "proving_ground: soldier " + std::to_string(number) + " crossed, goal at ";
        const size_t reached = log.find(goal);
        ASSERT_NE(reached, std::string::npos) << goal << "\n" << log;
        const size_t d = log.find(", distance ", reached);
        ASSERT_NE(d, std::string::npos) << log;
        EXPECT_LE(atof(log.c_str() + d + strlen(", distance ")), 16.0) << goal;
    }
}

// The README's fight run: the perception run, longer. Once both soldiers
// have crossed the doorway they stop holding their fire and take the cover
// nodes that cover them from the player; they shoot at him and throw a
// grenade at him through the doorway while he is behind the door wall; the
// player's first hit puts a soldier in "pain", the next kills it, and its
// body is the one body in the level.
TEST(VarnholdExe, TheReadmesFightRunTakesCoverShootsThrowsAndLeavesOneBody)
{
    std::string dir = MakeRunFolder("fight");
    RunResult r = RunVarnhold(dir, "allowdupe +set developer 1 +set developer_script 1 +set logfile 1 "
                                   "+set scr_proving_ground_ai 1 "
                                   "+set sv_localCommandFile commands/proving_ground_ai.cmds "
                                   "+set leave \"wait 1250;quit\" +devmap proving_ground +set fixedtime 50 +vstr leave");
    EXPECT_EQ(r.exitCode, 0u) << r.output;
    std::string log = ReadFile(dir + "\\main\\console.log");
    log.erase(std::remove(log.begin(), log.end(), '\r'), log.end());
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(log.find("script runtime error"), std::string::npos) << log;

    // Nobody fires before the fight: the perception run's lines stay as they were.
    const size_t fight = log.find("proving_ground: fight, bodies 0, player health 1000\n");
    ASSERT_NE(fight, std::string::npos) << log;
    EXPECT_EQ(log.rfind(" fires at ", fight), std::string::npos) << log;
    EXPECT_EQ(log.rfind("player damage ", fight), std::string::npos) << log;
    EXPECT_LT(log.rfind(" crossed, goal at ", fight), fight) << log;

    // Two soldiers, each in cover at a node of its own, in the node's script.
    std::set<std::string> nodes;
    const std::string inCover = " in cover at ";
    for (size_t p = log.find(inCover, fight); p != std::string::npos; p = log.find(inCover, p + 1))
    {
        const size_t end = log.find('\n', p);
        const std::string line = log.substr(p + inCover.size(), end - p - inCover.size());
        EXPECT_TRUE(line == "cover_east, script cover_stand" || line == "cover_ramp, script cover_left" ||
                    line == "cover_barrel, script cover_crouch")
            << line;
        nodes.insert(line);
    }
    EXPECT_GE(nodes.size(), 2u) << log;

    // A soldier's shot with a clear line hits the player: at least one bullet does.
    for (const char *seen : {" fires at player from ", "player damage 25 MOD_RIFLE_BULLET none, health ",
                             " throws a fraggrenade at player from ", "proving_ground: fraggrenade explode at "})
        EXPECT_NE(log.find(seen, fight), std::string::npos) << seen << "\n" << log;
    // One grenade in the fight: a second blast beside the player would push
    // him off his aim at the soldier he hit.
    const size_t thrown = log.find(" throws a fraggrenade at player from ", fight);
    EXPECT_EQ(log.find(" throws a fraggrenade at player from ", thrown + 1), std::string::npos) << log;

    // The player's two hits: "pain", then the death and the one body.
    const std::string hit = " hit by player, damage ";
    const size_t first = log.find(hit, fight);
    ASSERT_NE(first, std::string::npos) << log;
    const size_t line = log.rfind("proving_ground: soldier ", first);
    const std::string soldier = log.substr(line, first - line);
    size_t at = first;
    for (const std::string &step : {soldier + " script pain\n", soldier + " died\n",
                                    std::string("proving_ground: corpse count 1\n")})
    {
        at = log.find(step, at);
        ASSERT_NE(at, std::string::npos) << "no \"" << step << "\" after what came before:\n" << log;
    }
}

// The README's turret run: the axis gunner the level script makes mans the
// gun north of the spawn point and fires its bursts at the player, who takes
// the gun in front of him and shoots back; the log tells both guns' owners,
// the gunner's gun going from idle to firing, the player's hits taken and
// given, the hit gunner leaving his gun and the player's seat at his. The
// run ends by itself with 0.

TEST(VarnholdExe, TheReadmesTurretRunMansAGunThatFiresAtThePlayerWhoShootsBackFromTheOther)
{
    const std::string log =
        CleanRunLog("turrets", "allowdupe +set developer 1 +set developer_script 1 +set logfile 1 "
                               "+set scr_proving_ground_turret 1 "
                               "+set sv_localCommandFile commands/proving_ground_turret.cmds "
                               "+set leave \"wait 900;quit\" +devmap proving_ground +set fixedtime 50 +vstr leave");
    const size_t start = log.find("proving_ground: turrets, player health 5000\n");
    ASSERT_NE(start, std::string::npos) << log;
    // The gun's model has every tag the turret code and the gunner need.
    EXPECT_EQ(log.find("does not exist"), std::string::npos) << log;

    const size_t manned = log.find("proving_ground: pg_turret_gunner turretownerchange, owner actor_axis_soldier ", start);
    ASSERT_NE(manned, std::string::npos) << log;
    EXPECT_NE(log.find(" useturret 1\n", start), std::string::npos) << log;
    EXPECT_NE(log.find("proving_ground: pg_turret_player turretownerchange, owner player 0\n", start),
              std::string::npos)
        << log;
    size_t at = manned;
    for (const char *step : {"proving_ground: pg_turret_gunner turretstatechange, firing 1\n", "player damage ",
                             "proving_ground: pg_turret_gunner turretstatechange, firing 0\n"})
    {
        at = log.find(step, at);
        ASSERT_NE(at, std::string::npos) << "no \"" << step << "\" after what came before:\n" << log;
    }
    EXPECT_NE(log.find(" hit by player, damage 30, health ", start), std::string::npos) << log;
    EXPECT_NE(log.find("proving_ground: pg_turret_gunner turretownerchange, no owner\n", manned), std::string::npos)
        << log;
    // On his gun the player plays its turret animation, which seats him 30 units behind it.
    EXPECT_NE(log.find("player 0 legs player_turret", start), std::string::npos) << log;
    EXPECT_NE(log.find("player 0 origin 0.0 -170.0 ", start), std::string::npos) << log;
}

TEST(VarnholdExe, TheReadmesCartRunBreaksTheCartGuidesARocketAndBendsAnother)
{
    const std::string log =
        CleanRunLog("cart", "allowdupe +set developer 1 +set developer_script 1 +set logfile 1 "
                            "+set scr_proving_ground_cart 1 "
                            "+set sv_localCommandFile commands/proving_ground_cart.cmds "
                            "+set leave \"wait 900;quit\" +devmap proving_ground +set fixedtime 50 +vstr leave");
    EXPECT_EQ(log.find("sv_localCommandFile:"), std::string::npos) << "the file is good: " << log;
    EXPECT_EQ(log.find("proving_ground: no "), std::string::npos) << log;
    int cart = -1;
    const size_t start = log.find("proving_ground: cart ");
    ASSERT_NE(start, std::string::npos) << log;
    ASSERT_EQ(1, sscanf(log.c_str() + start, "proving_ground: cart %d, health 1000, player at (240, -200,", &cart))
        << log.substr(start, 80);
    const std::string hit = "destructible " + std::to_string(cart) + ": ";

    // Two rifle shots at the door: a bullet-hit event with the door (piece 1)
    // in state 1, the door dented; then one with it gone, the door off. The
    // cart itself takes nothing of them.
    size_t at = start;
    for (const std::string &step : {hit + "bullet hit, states 0xd 0x2 0x0 0x0 0x0\n",
                                    std::string("proving_ground: cart broken door_dented, health 1000\n"),
                                    hit + "bullet hit, states 0xd 0x0 0x0 0x0 0x0\n",
                                    std::string("proving_ground: cart broken door_off, health 1000\n"),
                                    hit + "explosion hit, states 0x1 0x0 0x0 0x0 0x0\n"})
    {
        at = log.find(step, at);
        ASSERT_NE(at, std::string::npos) << "no \"" << step << "\" after what came before:\n" << log;
    }
    // The grenade's one blast takes both treads, which pass their damage on
    // to the cart.
    const size_t blast = at;
    for (const char *tread : {"proving_ground: cart broken left_tread_off, health ",
                              "proving_ground: cart broken right_tread_off, health "})
    {
        const size_t line = log.find(tread, blast);
        ASSERT_NE(line, std::string::npos) << log;
        const int health = atoi(log.c_str() + line + strlen(tread));
        EXPECT_LT(health, 1000) << log.substr(line, 80);
        EXPECT_GT(health, 0) << log.substr(line, 80);
    }

    // The guided rocket, locked on the moving cart body, strikes the floor
    // under it: its blast hits the body.
    const size_t locked = log.find("proving_ground: weaponlockfinalize on the mover ", blast);
    ASSERT_NE(locked, std::string::npos) << log;
    const size_t fired = log.find("player 0 fires guidedrocket at ", locked);
    ASSERT_NE(fired, std::string::npos) << log;
    const std::string struck = "proving_ground: guided rocket hit the mover at ";
    const size_t mover = log.find(struck, fired);
    ASSERT_NE(mover, std::string::npos) << log;
    EXPECT_NE(log.find(", MOD_PROJECTILE", mover), std::string::npos) << log.substr(mover, 120);
    EXPECT_NE(log.find(" from player\n", mover), std::string::npos) << log.substr(mover, 120);

    // The drifting rocket fired 20 units past a repulsor is pushed away.
    const std::string drift = "proving_ground: drifting rocket past the repulsor, closest ";
    const size_t passed = log.find(drift, mover);
    ASSERT_NE(passed, std::string::npos) << log;
    EXPECT_GT(atof(log.c_str() + passed + drift.size()), 100.0) << log.substr(passed, 100);
}

// The README's jeep run: the player walks to the nearer jeep and takes its
// driver's seat with the use button, drives it up the ramp and off its end,
// across the room and up the terrain slope in the south-west corner, and gets
// out there. The level script tells both notifies and where the jeep stood
// on the ramp; the loopback feed tells the jeep's origin each second. Over the
// ramp and on the terrain the jeep keeps within its suspension travel (10,
// data/vehicles/jeep) of the ground beneath it.
TEST(VarnholdExe, TheReadmesJeepRunDrivesUpTheRampOffItsEndAndOntoTheTerrain)
{
    const std::string log =
        CleanRunLog("jeep", "allowdupe +set developer 1 +set developer_script 1 +set logfile 1 "
                            "+set scr_proving_ground_jeep 1 "
                            "+set sv_localCommandFile commands/proving_ground_jeep.cmds "
                            "+set leave \"wait 1750;quit\" +devmap proving_ground +set fixedtime 50 +vstr leave");
    EXPECT_EQ(log.find("sv_localCommandFile:"), std::string::npos) << "the file is good: " << log;
    const float travel = 10.0f;
    // The terrain slope: 64 at the corner (-480, -480), falling 1 in 8 east
    // and north.
    const auto terrain = [](float x, float y) { return 64.0f - (x + 480.0f) / 8.0f - (y + 480.0f) / 8.0f; };

    int jeep = -1, seat = -1;
    float x, y, z;
    const size_t in = ReadAfter(log, "proving_ground: enter_vehicle pg_jeep ", 0,
                                "%d, seat %d, vehicle at (%f, %f, %f)", &jeep, &seat, &x, &y, &z);
    ASSERT_NE(in, std::string::npos);
    EXPECT_EQ(0, seat) << "the driver's seat";
    // Parked on the terrain where the level has it.
    EXPECT_NEAR(-420.0f, x, 1.0f);
    EXPECT_NEAR(-300.0f, y, 1.0f);
    EXPECT_NEAR(terrain(x, y), z, travel);

    // The feed follows the jeep each second while he drives.
    const std::string feed = "player 0 vehicle " + std::to_string(jeep) + " origin ";
    int seconds = 0;
    for (size_t at = log.find(feed, in); at != std::string::npos; at = log.find(feed, at + 1))
        ++seconds;
    EXPECT_GT(seconds, 30) << log;

    // On the ramp's top (64 high at its end, x 192), then in the air beyond it.
    float hx, hy, hz, rx, ry, rz;
    const size_t high = ReadAfter(log, "proving_ground: pg_jeep " + std::to_string(jeep) + " stood highest at ", in,
                                  kHighestFormat, &hx, &hy, &hz, &rx, &ry, &rz);
    ASSERT_NE(high, std::string::npos);
    EXPECT_GT(rx, 180.0f) << "at the ramp's end";
    EXPECT_NEAR(64.0f, rz, travel);
    EXPECT_GT(hx, 192.0f) << "highest past the ramp's end";
    EXPECT_GE(hz, rz);

    // Out in the corner, up the slope, the jeep on the terrain and the player
    // standing on it.
    const std::string left = "proving_ground: exit_vehicle pg_jeep " + std::to_string(jeep) + ", seat 0, vehicle at ";
    const size_t out = log.find(left, high);
    ASSERT_NE(out, std::string::npos) << log;
    ASSERT_EQ(3, sscanf(log.c_str() + out + left.size(), "(%f, %f, %f)", &x, &y, &z)) << log.substr(out, 120);
    EXPECT_LT(x, -224.0f) << "on the terrain";
    EXPECT_LT(y, -288.0f) << "on the terrain";
    EXPECT_GT(z, 8.0f) << "up its slope";
    EXPECT_NEAR(terrain(x, y), z, travel);
    const std::string walker = "player 0 origin ";
    const size_t last = log.rfind(walker);
    ASSERT_GT(last, out) << log;
    float px, py, pz;
    ASSERT_EQ(3, sscanf(log.c_str() + last + walker.size(), "%f %f %f", &px, &py, &pz)) << log.substr(last, 80);
    EXPECT_NEAR(terrain(px, py), pz, 2.0f) << "he stands on the slope";
    EXPECT_EQ(log.find(feed, out), std::string::npos) << "no vehicle once he is out";
}

// The README's scripted vehicles' run: the second jeep drives the loop of
// vehicle nodes round the room, telling its wait node (the south-east corner,
// 200 -250) each lap and where it stopped after the second; the helicopter
// flies to its goal over the ramp at its own height (flight to a goal keeps
// the altitude), hovers there and aims its nose gun at the player, whom the
// level script put west of the ramp out of the jeep's way.
TEST(VarnholdExe, TheReadmesVehiclesRunDrivesTheLoopAndHoversTheHelicopterOverTheRamp)
{
    const std::string log =
        CleanRunLog("vehicles", "allowdupe +set developer 1 +set developer_script 1 +set logfile 1 "
                                "+set scr_proving_ground_vehicles 1 "
                                "+set leave \"wait 900;quit\" +devmap proving_ground +set fixedtime 50 +vstr leave");
    // The point told after the text's first place at or after from: its
    // place (npos when the text or the point is missing) and the point.
    float x, y, z;
    const auto pointAfter = [&](const std::string &text, size_t from) {
        const size_t at = log.find(text, from);
        if (at == std::string::npos || sscanf(log.c_str() + at + text.size(), "(%f, %f, %f)", &x, &y, &z) != 3)
            return std::string::npos;
        return at;
    };
    const size_t on = pointAfter(" on the loop at ", 0);
    ASSERT_NE(on, std::string::npos) << log;
    EXPECT_NEAR(-200.0f, x, 1.0f) << "at the loop's first node";
    EXPECT_NEAR(250.0f, y, 1.0f);
    size_t at = on;
    for (int lap = 1; lap <= 2; ++lap)
    {
        at = pointAfter("reached_wait_node, lap " + std::to_string(lap) + ", at ", at);
        ASSERT_NE(at, std::string::npos) << log;
        // The jeep cuts the corner inside the node.
        EXPECT_GT(x, 120.0f) << "at the wait node";
        EXPECT_LT(y, -180.0f);
    }
    ASSERT_NE(log.find(" loop end, stopped at ", at), std::string::npos) << log;

    const size_t arrived = pointAfter(" goal, at ", log.find(" flying from "));
    ASSERT_NE(arrived, std::string::npos) << log;
    // A hover radius of 0: it stops on the goal itself.
    EXPECT_NEAR(128.0f, x, 0.5f) << "over the ramp (x 64 to 192)";
    EXPECT_NEAR(0.0f, y, 0.5f);
    EXPECT_NEAR(180.0f, z, 0.5f) << "at the height it started from";
    const size_t aimed = log.find(" turret_on_target, player at ", arrived);
    ASSERT_NE(aimed, std::string::npos) << log;
    ASSERT_NE(pointAfter(" hovering at ", aimed), std::string::npos) << log;
    EXPECT_NEAR(128.0f, x, 0.5f) << "still on the goal";
    EXPECT_NEAR(0.0f, y, 0.5f);
    EXPECT_NEAR(180.0f, z, 0.5f);
}

// The README's physics jeep run: the player walks to the physics jeep west of
// the ramp, gets in, drives it east up the ramp and off its end with the
// throttle button and brakes, turns it round through the north of the room
// and drives it south-west onto the terrain slope over the slope's low corner,
// stops on the slope with the hand brake and gets out. The feed tells its
// origin, its wheels on the ground and its up axis each second; it stays
// upright throughout. It stands on its wheels with its origin on the floor,
// so on the ramp its origin follows the ramp's slope up to its top (64 high
// at x 192), and on the terrain the terrain's.
TEST(VarnholdExe, TheReadmesPhysicsJeepRunDrivesUpTheRampAndOntoTheTerrainUpright)
{
    const std::string log =
        CleanRunLog("jeep_physics", "allowdupe +set developer 1 +set developer_script 1 +set logfile 1 "
                                    "+set scr_proving_ground_jeep_physics 1 "
                                    "+set sv_localCommandFile commands/proving_ground_jeep_physics.cmds "
                                    "+set leave \"wait 700;quit\" +devmap proving_ground +set fixedtime 50 "
                                    "+vstr leave");
    EXPECT_EQ(log.find("sv_localCommandFile:"), std::string::npos) << "the file is good: " << log;
    EXPECT_EQ(log.find("no physics vehicle record left"), std::string::npos) << log;

    int jeep = -1, seat = -1;
    float x, y, z;
    const size_t in = ReadAfter(log, "proving_ground: enter_vehicle pg_jeep_physics ", 0,
                                "%d, seat %d, vehicle at (%f, %f, %f)", &jeep, &seat, &x, &y, &z);
    ASSERT_NE(in, std::string::npos);
    EXPECT_EQ(0, seat) << "the driver's seat";
    EXPECT_NEAR(-200.0f, x, 2.0f);
    EXPECT_NEAR(0.0f, y, 2.0f);
    EXPECT_NEAR(0.0f, z, 2.0f) << "at rest on its wheels, its origin on the floor";

    // The terrain slope (x and y -480 to -224) rises from 0 at its corner
    // (-224, -224) by 1 in 8 along each axis.
    const auto onTerrain = [](float px, float py)
    { return px < -224.0f && py < -224.0f && px > -480.0f && py > -480.0f; };
    const auto terrainHeight = [](float px, float py) { return (-448.0f - px - py) / 8.0f; };

    // Each second: the origin, then the wheels on the ground and the up axis.
    const std::string feed = "player 0 vehicle " + std::to_string(jeep) + " ";
    int origins = 0, wheelLines = 0, grounded = 0, groundedOnTerrain = 0;
    float maxX = -1e9f, terrainTop = -1e9f;
    bool lastOnTerrain = false;
    for (size_t at = log.find(feed, in); at != std::string::npos; at = log.find(feed, at + 1))
    {
        const char *line = log.c_str() + at + feed.size();
        float ox, oy, oz, up;
        int wheels;
        if (sscanf(line, "origin %f %f %f", &ox, &oy, &oz) == 3)
        {
            ++origins;
            maxX = std::max(maxX, ox);
            lastOnTerrain = onTerrain(ox, oy);
            if (lastOnTerrain)
            {
                // Driving onto it, the suspension takes the slope's start.
                EXPECT_NEAR(terrainHeight(ox, oy), oz, 6.0f) << "on the slope: " << log.substr(at, 60);
                terrainTop = std::max(terrainTop, oz);
            }
        }
        else if (sscanf(line, "wheelsOnGround %d up z %f", &wheels, &up) == 2)
        {
            ++wheelLines;
            EXPECT_GE(wheels, 0);
            EXPECT_LE(wheels, 4);
            grounded += wheels == 4;
            groundedOnTerrain += wheels == 4 && lastOnTerrain;
            EXPECT_GT(up, 0.5f) << "upright: " << log.substr(at, 60);
        }
        else
            ADD_FAILURE() << log.substr(at, 80);
    }
    EXPECT_GE(origins, 10) << log;
    EXPECT_EQ(origins, wheelLines) << log;
    EXPECT_GE(grounded, 4) << "on its wheels before the ramp, after it and on the terrain";
    EXPECT_GT(maxX, 192.0f) << "beyond the ramp's end";
    EXPECT_GE(groundedOnTerrain, 1) << "four wheels down on the slope";
    EXPECT_GT(terrainTop, 20.0f) << "up the slope";

    float hx, hy, hz, rx, ry, rz;
    const size_t high =
        ReadAfter(log, "proving_ground: pg_jeep_physics " + std::to_string(jeep) + " stood highest at ", in,
                  kHighestFormat, &hx, &hy, &hz, &rx, &ry, &rz);
    ASSERT_NE(high, std::string::npos);
    EXPECT_GT(rx, 160.0f) << "near the ramp's end";
    EXPECT_NEAR((rx - 64.0f) / 2.0f, rz, 6.0f) << "on the ramp's slope";
    EXPECT_NEAR(64.0f, hz, 10.0f) << "about the ramp's top";
    EXPECT_GT(hx, 160.0f);

    // He gets out with the jeep standing on the slope.
    const size_t out =
        ReadAfter(log, "proving_ground: exit_vehicle pg_jeep_physics " + std::to_string(jeep) + ", seat 0", high,
                  ", vehicle at (%f, %f, %f)", &x, &y, &z);
    ASSERT_NE(out, std::string::npos) << log;
    EXPECT_TRUE(onTerrain(x, y)) << x << " " << y;
    EXPECT_NEAR(terrainHeight(x, y), z, 3.0f) << "standing on the slope";
    EXPECT_GT(z, 20.0f);
    EXPECT_EQ(log.find(feed, out), std::string::npos) << "no vehicle once he is out";
}

// The README's react run: with "scr_proving_ground_ai" 2 the player's
// grenade rolls up to the soldiers, who hear its flight; one throws it back
// through its "grenade_return_throw" script before it goes off, the other
// crouches in "grenade_cower". Then a soldier at "cover_east" flees the bad
// place laid over the node, ending farther from it than its radius, and
// last the dog runs at the player and bites him.
TEST(VarnholdExe, TheReadmesReactRunThrowsAGrenadeBackFleesABadPlaceAndADogBites)
{
    std::string log =
        CleanRunLog("react", "allowdupe +set developer 1 +set developer_script 1 +set logfile 1 "
                             "+set scr_proving_ground_ai 2 "
                             "+set sv_localCommandFile commands/proving_ground_react.cmds "
                             "+set leave \"wait 900;quit\" +devmap proving_ground +set fixedtime 50 +vstr leave");
    EXPECT_EQ(log.find("Could not load xmodel"), std::string::npos) << log;

    size_t at = 0;
    for (const char *step : {"aitype dog: main, entity ", "proving_ground: react, fraggrenade 1, player health 1000\n",
                             "proving_ground: grenade_fire fraggrenade from ", " grenade danger at ",
                             " script grenade_return_throw at ", "proving_ground: fraggrenade explode at ",
                             "proving_ground: badplace_cylinder pg_cover at ", " left the bad place, distance ",
                             " enemy player, distance ", ", script dog_move\n", " attacks from "})
    {
        const size_t found = log.find(step, at);
        ASSERT_NE(found, std::string::npos) << "no \"" << step << "\" after what came before:\n" << log;
        at = found;
    }
    // Both soldiers heard the grenade; the one that did not throw it back crouched.
    const std::string danger = " grenade danger at ";
    EXPECT_NE(log.find(danger, log.find(danger) + 1), std::string::npos) << log;
    EXPECT_NE(log.find(" script grenade_cower at "), std::string::npos) << log;

    // The soldier ended outside the bad place.
    const std::string left = " left the bad place, distance ";
    const size_t p = log.find(left);
    float distance = 0, radius = 0;
    ASSERT_EQ(2, sscanf(log.c_str() + p + left.size(), "%f, radius %f", &distance, &radius)) << log;
    EXPECT_EQ(radius, 64.0f);
    EXPECT_GT(distance, radius) << log;

    // The dog's bite struck the player, as a melee hit.
    EXPECT_NE(log.find(", hit player, player health ", log.find(" attacks from ")), std::string::npos) << log;
    EXPECT_NE(log.find(" MOD_MELEE none, health "), std::string::npos) << log;

    // The soldier out of the bad place walked onto the ledge and its traversal
    // script took it down: it landed on the floor beyond the ledge's face (x 432).
    const size_t onLedge = log.find(" on the ledge at (", log.find(left));
    ASSERT_NE(onLedge, std::string::npos) << log;
    const std::string landed = " jumped down the ledge to (";
    const size_t down = log.find(landed, onLedge);
    ASSERT_NE(down, std::string::npos) << log;
    float x = 0, y = 0, z = 0, fromFoot = 0;
    ASSERT_EQ(4, sscanf(log.c_str() + down + landed.size(), "%f, %f, %f), distance %f", &x, &y, &z, &fromFoot))
        << log;
    EXPECT_LT(x, 432.0f) << log;
    EXPECT_LT(z, 1.0f) << "on the floor below the 40-unit ledge\n" << log;
    EXPECT_LT(fromFoot, 16.0f) << "within its goal radius of the end node\n" << log;

    // The dog's own scripts: its init set its fields; under the level's
    // scripted animation it ran its scripted script until the level gave it
    // back; killed, its death script played the one-second death animation
    // to its end before the body was handed on.
    EXPECT_NE(log.find(" a_dog 1 idle 1 run 1 death 1\n"), std::string::npos) << log;
    size_t dog = log.find(" animscripted, script dog_scripted\n", log.find(" attacks from "));
    ASSERT_NE(dog, std::string::npos) << log;
    const std::string given = " stopanimscripted, script ";
    dog = log.find(given, dog);
    ASSERT_NE(dog, std::string::npos) << log;
    const size_t script = dog + given.size();
    EXPECT_NE(log.substr(script, log.find('\n', script) - script), "dog_scripted") << log;
    dog = log.find(" killed, script dog_death\n", dog);
    ASSERT_NE(dog, std::string::npos) << log;
    const std::string handed = " body handed on ";
    dog = log.find(handed, dog);
    ASSERT_NE(dog, std::string::npos) << log;
    int afterKill = 0;
    ASSERT_EQ(1, sscanf(log.c_str() + dog + handed.size(), "%d ms", &afterKill)) << log;
    EXPECT_GE(afterKill, 1000) << log;
    EXPECT_LT(afterKill, 2000) << "the death animation plays once\n" << log;
}

// The local player's console reaches the level's actors: "ai" goes to the
// in-process server as a client command of the host and prints there.
TEST(VarnholdExe, TheAiCommandFromTheConsoleListsAndSetsTheLevelsSoldiers)
{
    const std::string log = CleanRunLog("aicmd", "allowdupe +set developer 1 +set logfile 1 +set scr_proving_ground_ai 1 "
                                                 "+set leave \"wait 300;ai all list;ai ally pacifistwait 1.5;"
                                                 "ai ally pacifistwait;ai 2000 list;wait 20;quit\" "
                                                 "+devmap proving_ground +set fixedtime 50 +vstr leave");
    for (const char *seen : {"(axis   ) actor_axis_soldier       targetname soldier origin (",
                             "(allies ) actor_allies_soldier     targetname ally origin (", ": pacifistwait = 1.5\n",
                             "Error: 2000 is not a valid entity number\n"})
        EXPECT_NE(log.find(seen), std::string::npos) << seen << "\n" << log;
    EXPECT_EQ(log.find("Unknown command \"ai\""), std::string::npos) << log;
}

// The README's save run: the level with its two soldiers saved with
// "devsave", started again from the save with "loadgame"; "ai all list"
// before the save and after the load lists the same soldiers with the same
// origins and health, and the save went to the disk through its file.
TEST(VarnholdExe, TheReadmesSaveRunGivesTheSameSoldiersAfterTheLoad)
{
    const std::string log = CleanRunLog(
        "saveload", "allowdupe +set developer 1 +set logfile 1 +set scr_proving_ground_ai 1 "
                    "+set leave \"wait 300;ai all list;devsave checkpoint;wait 20;loadgame checkpoint;wait 20;"
                    "ai all list;wait 5;quit\" +devmap proving_ground +set fixedtime 50 +vstr leave");
    const size_t written = log.find("G_WriteGame 'checkpoint' ''\n");
    ASSERT_NE(written, std::string::npos) << log;
    EXPECT_NE(log.find("dvar set sv_lastSaveCommitedToDevice save/checkpoint.svg\n", written), std::string::npos)
        << log;
    const size_t loaded = log.find("=== G_LoadGame ===\n", written);
    ASSERT_NE(loaded, std::string::npos) << log;
    // The actor lines of one listing: those between two points of the log.
    const auto actorLines = [&log](size_t from, size_t to) {
        std::vector<std::string> lines;
        for (size_t at = log.find("\nent ", from); at != std::string::npos && at < to; at = log.find("\nent ", at + 1))
        {
            const std::string line = log.substr(at + 1, log.find('\n', at + 1) - at - 1);
            if (line.find(" actor_") != std::string::npos)
                lines.push_back(line);
        }
        return lines;
    };
    const std::vector<std::string> before = actorLines(0, loaded);
    const std::vector<std::string> after = actorLines(loaded, log.size());
    ASSERT_EQ(before.size(), 2u) << log;
    EXPECT_NE(before[0].find(" health 100"), std::string::npos) << before[0];
    EXPECT_EQ(after, before) << log;
    EXPECT_EQ(log.find("Deleting AI without a model"), std::string::npos) << log;
}
