// The video-card check over capability records, and the renderer's console
// commands.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "renderer/r_local.h"
#include "tests/support/fake_d3d9.h"
#include "tests/support/test_console.h"
#include "tests/support/test_errors.h"

namespace
{
// An adapter that meets every need of both code paths.
D3DCAPS9 FullCaps()
{
    D3DCAPS9 caps;
    // Fields not named below stay zero, so a need the check puts on another field would count as
    // unmet. A new row in the check may need its bits added here.
    memset(&caps, 0, sizeof(caps));
    caps.Caps2 = 0x20000000 | 0x20000;
    caps.Caps3 = 0x20 | 0x100;
    caps.PresentationIntervals = 0x80000000 | 0x1;
    caps.DevCaps = 0x8000 | 0x10400 | 0x80000;
    caps.PrimitiveMiscCaps = 0x2 | 0x80 | 0x800 | 0x20000 | 0x70;
    caps.RasterCaps = 0x2000000;
    caps.ZCmpCaps = 0x8D;
    caps.SrcBlendCaps = 0x3FF;
    caps.DestBlendCaps = 0x3FF;
    caps.AlphaCmpCaps = 0xD2;
    caps.TextureCaps = 0x4 | 0x800 | 0x4000 | 0x1;
    caps.TextureFilterCaps = 0x3030300;
    caps.CubeTextureFilterCaps = 0x3000300;
    caps.TextureAddressCaps = 0x4 | 0x1;
    caps.StencilCaps = 0x1FF;
    caps.DevCaps2 = 0x1;
    caps.StretchRectFilterCaps = 0x200;
    caps.DeclTypes = 0x1;
    caps.MaxTextureWidth = 4096;
    caps.MaxTextureHeight = 4096;
    caps.MaxVolumeExtent = 256;
    caps.MaxTextureBlendStages = 8;
    caps.MaxSimultaneousTextures = 8;
    caps.MaxStreams = 16;
    // The vertex and pixel macros put different tags in the high word, so equal version numbers
    // still give different values. One of the cases relies on this.
    caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
    return caps;
}

// Follows the message of each unmet shader 3.0 row, so a card that lacks both vertex and pixel
// shader 3.0 prints it twice.
const char kNoSm3[] = "  Shader model 3.0 rendering path will not be available.\n";

class VideoCardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    // Takes the hook out again, so console output of later tests does not end up in the shared
    // string.
    void TearDown() override { Sys_SetConsoleCapture(nullptr); }
};

// One row of the grading table: an edit to an otherwise complete adapter and the outcome it must
// have. The edit is a plain function pointer, so the lambdas in the table cannot capture anything.
struct CardCase
{
    const char *what;
    void (*change)(D3DCAPS9 *caps);
    // Otherwise the code paths left to the card: 3 when all needs are met, 1 when shader model 3.0
    // is not available.
    int mask;            // -1: start-up ends
    // Null in the rows where start-up goes on; it is read only when mask is negative.
    const char *fatal;   // the fatal error's text
    // The console lines in the order the check prints them, which is the order of its own rows.
    // Moving a row in the check changes the expected order here.
    std::vector<std::string> lines;
};

// Three outcomes are covered: nothing printed, a line printed with start-up going on, and a fatal
// error. A need of several bits is met only by all of them: with the transform bit cleared DevCaps
// still has 0x400 from the pair 0x10400, and the line is printed all the same.
const CardCase kCards[] = {
    {"every need met", [](D3DCAPS9 *) {}, 3, nullptr, {}},
    {"shader model 2.0 only",
     [](D3DCAPS9 *c)
     {
         c->VertexShaderVersion = D3DVS_VERSION(2, 0);
         c->PixelShaderVersion = D3DPS_VERSION(2, 0);
     },
     1,
     nullptr,
     {"Video card or driver doesn't support vertex shader 3.0 or better.\n", kNoSm3,
      "Video card or driver doesn't support pixel shader 3.0 or better.\n", kNoSm3}},
    {"pixel shader 2.0 under vertex shader 3.0",
     [](D3DCAPS9 *c) { c->PixelShaderVersion = D3DPS_VERSION(2, 0); },
     1,
     nullptr,
     {"Video card or driver doesn't support pixel shader 3.0 or better.\n", kNoSm3}},
    {"a pixel shader token in the vertex shader field is out of range",
     [](D3DCAPS9 *c) { c->VertexShaderVersion = D3DPS_VERSION(3, 0); },
     -1,
     "Video card or driver doesn't support vertex shader 2.0 or better.\n",
     {"Video card or driver doesn't support vertex shader 2.0 or better.\n"}},
    {"textures of 1024 texels",
     [](D3DCAPS9 *c) { c->MaxTextureWidth = 1024; },
     -1,
     "Video card or driver doesn't support large enough 2D textures.\n",
     {"Video card or driver doesn't support large enough 2D textures.\n"}},
    {"power-of-two textures only",
     [](D3DCAPS9 *c) { c->TextureCaps |= D3DPTEXTURECAPS_POW2; },
     -1,
     "Video card or driver doesn't support restricted use of non-power-of-2 textures.\n",
     {"Video card or driver doesn't support restricted use of non-power-of-2 textures.\n"}},
    {"power-of-two restriction lifted under conditions",
     [](D3DCAPS9 *c) { c->TextureCaps |= D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL; },
     3,
     nullptr,
     {}},
    {"square textures only",
     [](D3DCAPS9 *c) { c->TextureCaps |= D3DPTEXTURECAPS_SQUAREONLY; },
     -1,
     "Video card or driver doesn't support non-square textures.\n",
     {"Video card or driver doesn't support non-square textures.\n"}},
    {"half of a two-bit need",
     [](D3DCAPS9 *c) { c->DevCaps &= ~(DWORD)D3DDEVCAPS_HWTRANSFORMANDLIGHT; },
     3,
     nullptr,
     {"Video card or driver doesn't accelerate transform and lighting.\n"}},
    {"warnings and notes go on to the shader rows",
     [](D3DCAPS9 *c)
     {
         c->Caps2 &= ~(DWORD)D3DCAPS2_FULLSCREENGAMMA;
         // Assigning, and not masking, leaves the immediate interval as the only one and so drops
         // the 0x1 that the full record has.
         c->PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE;
         // The full record has 0x1FF, so just the 0x100 bit is missing, and that is enough for the
         // line.
         c->StencilCaps = 0xFF;
         c->PixelShaderVersion = D3DPS_VERSION(2, 0);
     },
     1,
     nullptr,
     {"Video card or driver doesn't support fullscreen gamma.\n",
      "Video card or driver doesn't support vertical sync.\n",
      "Video card or driver doesn't support the required stencil operations.\n",
      "Video card or driver doesn't support pixel shader 3.0 or better.\n", kNoSm3}},
    {"the first fatal row ends the walk",
     [](D3DCAPS9 *c)
     {
         // Two fatal needs are broken at once. The error must carry the text of the dynamic
         // texture row, which comes before the texture size row.
         c->Caps2 = 0;
         c->MaxTextureWidth = 1024;
     },
     -1,
     "Video card or driver doesn't support dynamic textures.\n",
     {"Video card or driver doesn't support dynamic textures.\n"}},
};

TEST_F(VideoCardTest, GradesEachUnmetNeed)
{
    for (const CardCase &c : kCards)
    {
        SCOPED_TRACE(c.what);
        // A fresh record for each row, so the edits do not add up from one case to the next.
        D3DCAPS9 caps = FullCaps();
        c.change(&caps);
        testconsole::g_console.clear();
        // The result comes out through the captured variable, because RaiseOf returns the error
        // and not the value of the call. It stays 0 when the error cuts the call short.
        unsigned mask = 0;
        testerrors::Raised raised = testerrors::RaiseOf([&] { mask = R_CheckVideoCard(&caps); });

        std::string expected;
        for (const std::string &line : c.lines)
            expected += line;
        if (c.mask < 0)
        {
            EXPECT_EQ(ERR_FATAL, raised.code);
            // The text is searched for within the message, which leaves room for more words around
            // it.
            EXPECT_NE(std::string::npos, raised.message.find(c.fatal)) << raised.message;
            // Finding the expected text at position 0 means the console must begin with it; output
            // after it is accepted. Without a fatal error the whole console has to match.
            EXPECT_EQ(0u, testconsole::g_console.find(expected)) << testconsole::g_console;
        }
        else
        {
            // A code of -1 stands for a call that came back without raising an error.
            EXPECT_EQ(-1, raised.code) << raised.message;
            EXPECT_EQ((unsigned)c.mask, mask);
            EXPECT_EQ(expected, testconsole::g_console);
        }
    }
}

// The adapter Wine reports here meets every need: both code paths, no line.
TEST_F(VideoCardTest, WineAdapterGivesBothCodePaths)
{
    D3DCAPS9 caps = faked3d::DefaultCaps();
    EXPECT_EQ((unsigned)(R_CODE_PATH_SM2 | R_CODE_PATH_SM3), R_CheckVideoCard(&caps));
    EXPECT_EQ("", testconsole::g_console);
}

// ---------------------------------------------------------------------------
// Console commands

const char *const kCommands[] = {
    "screenshot", "screenshotJpeg", "imagelist",   "r_applyPicmip", "reloadmaterialtextures",
    "r_loadsun",  "r_savesun",      "r_smc_stats", "r_smc_flush",
};

// The command walk takes a plain function without a context argument, so the names are gathered in
// a global and cleared before each walk.
std::vector<std::string> g_listed;

void ListCommand(const char *name)
{
    g_listed.push_back(name);
}

class RendererCommandsTest : public VideoCardTest
{
protected:
    void TearDown() override
    {
        // Runs before the base class takes the console hook out. The commands live in a
        // process-wide list and would otherwise still be there for the next test.
        R_UnregisterCmds();
        VideoCardTest::TearDown();
    }
};

TEST_F(RendererCommandsTest, AddsTheNineInOrderAndRemovesThemAll)
{
    // Starts from a list without these commands. One left from before would keep its old place and
    // print a line, which would upset both the order and the empty console checked below.
    R_UnregisterCmds();
    R_RegisterCmds();
    // Each new command goes to the head of the list.
    g_listed.clear();
    Cmd_ForEachCommand(ListCommand);
    // Guards the indexing in the loop. The list may be longer, since other commands can stand
    // behind these nine.
    ASSERT_LE(9u, g_listed.size());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(kCommands[8 - i], g_listed[(size_t)i]);
    EXPECT_EQ("", testconsole::g_console);

    R_UnregisterCmds();
    for (const char *name : kCommands)
        EXPECT_EQ(nullptr, Cmd_FindCommand(name)) << name;
}

TEST_F(RendererCommandsTest, RegisteringTwiceKeepsTheCommands)
{
    R_UnregisterCmds();
    R_RegisterCmds();
    // Keeps both the record's address and its handler from the first registration, to tell a
    // command left alone from one that was replaced or given another function.
    ConsoleCommand *records[9];
    ConsoleCommandHandler handlers[9];
    for (int i = 0; i < 9; ++i)
    {
        records[i] = Cmd_FindCommand(kCommands[i]);
        ASSERT_NE(nullptr, records[i]) << kCommands[i];
        handlers[i] = records[i]->function;
    }

    testconsole::g_console.clear();
    R_RegisterCmds();
    std::string expected;
    // The second registration reports each name once, in the order of the table, because the
    // commands are added in that order.
    for (const char *name : kCommands)
        expected += std::string("Cmd_AddCommand: ") + name + " already defined\n";
    EXPECT_EQ(expected, testconsole::g_console);
    for (int i = 0; i < 9; ++i)
    {
        // The same address means that no second record was put in front of the first, where a
        // lookup would have found it instead.
        EXPECT_EQ(records[i], Cmd_FindCommand(kCommands[i])) << kCommands[i];
        EXPECT_EQ(handlers[i], records[i]->function) << kCommands[i];
    }
}
}   // namespace
