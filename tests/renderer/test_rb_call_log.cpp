// The Direct3D call log: "r_logFile" counts frames down, "dx.log" opens at
// the end of the frame in which the count is first seen and closes when it
// reaches 0, and the state words are dumped field by field with the changed
// fields marked.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "renderer/backend/rb_call_log.h"
#include "renderer/r_local.h"
#include "tests/support/test_files.h"

namespace
{
const char kSwapLine[] = "***************** RB_SwapBuffers *****************\n\n\n";

class CallLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Dvar_IsInitialized())
            Dvar_Init();
        R_RegisterDvars();
        CloseLog();
        remove("dx.log");
        RemoveDirectoryA("dx.log");
    }
    void TearDown() override { CloseLog(); }

    static void CloseLog()
    {
        Dvar_SetInt(r_logFile, 0, DVAR_SOURCE_INTERNAL);
        RB_UpdateLogging();
    }

    // One frame as the back end logs it: a call, then the swap and the
    // countdown.
    static void Frame()
    {
        RB_LogPrint("dx.device->BeginScene()\n");
        RB_LogPrint(kSwapLine);
        RB_UpdateLogging();
    }

    // What a dump writes, the file closed afterwards.
    template <typename Dump> static std::string Logged(Dump dump)
    {
        Dvar_SetInt(r_logFile, 1, DVAR_SOURCE_INTERNAL);
        RB_UpdateLogging();
        size_t header = ReadLog().size();
        dump();
        CloseLog();
        return ReadLog().substr(header);
    }

    // The file is written in text mode: lines end in "\r\n" on disk.
    static std::string ReadLog()
    {
        std::string text = testfiles::ReadWholeFile("dx.log");
        std::string lines;
        for (char c : text)
            if (c != '\r')
                lines += c;
        return lines;
    }

    static std::vector<std::string> Lines(const std::string &text)
    {
        std::vector<std::string> lines;
        size_t at = 0;
        while (at < text.size())
        {
            size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }

    static int Count(const std::string &text, const std::string &part)
    {
        int count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
};

TEST_F(CallLogTest, ThreeFramesAreLoggedAfterTheDateLineAndTheCountEndsAtZero)
{
    Dvar_SetInt(r_logFile, 3, DVAR_SOURCE_INTERNAL);
    for (int frame = 0; frame < 6; ++frame)
        Frame();

    EXPECT_EQ(0, r_logFile->current.integer);
    EXPECT_FALSE(RB_IsLogging());
    std::string log = ReadLog();
    std::vector<std::string> lines = Lines(log);
    ASSERT_GE(lines.size(), 2u) << log;
    // asctime: "Www Mmm dd hh:mm:ss yyyy", then its own newline and ours.
    EXPECT_EQ(24u, lines[0].size()) << lines[0];
    EXPECT_EQ(':', lines[0][13]) << lines[0];
    EXPECT_EQ("", lines[1]);
    EXPECT_EQ(3, Count(log, "***************** RB_SwapBuffers *****************\n"));
    EXPECT_EQ(3, Count(log, "dx.device->BeginScene()\n"));
}

TEST_F(CallLogTest, NothingIsWrittenWhileTheCountIsZeroAndALaterCountReplacesTheFile)
{
    Frame();
    EXPECT_FALSE(testfiles::FileExists("dx.log"));

    Dvar_SetInt(r_logFile, 1, DVAR_SOURCE_INTERNAL);
    Frame();
    Frame();
    RB_LogPrint("after the last frame\n");
    Dvar_SetInt(r_logFile, 1, DVAR_SOURCE_INTERNAL);
    Frame();
    Frame();
    std::string log = ReadLog();
    EXPECT_EQ(1, Count(log, "RB_SwapBuffers"));
    EXPECT_EQ(0, Count(log, "after the last frame"));
}

// A folder of the file's name keeps the file from opening: nothing is logged,
// the count still runs down at the pace of a logged run, and a later count
// starts its own run.
TEST_F(CallLogTest, AFileThatCannotOpenLogsNothingAndTheCountStillRunsDown)
{
    ASSERT_TRUE(CreateDirectoryA("dx.log", nullptr));
    for (int run = 0; run < 2; ++run)
    {
        Dvar_SetInt(r_logFile, 3, DVAR_SOURCE_INTERNAL);
        Frame();
        EXPECT_EQ(3, r_logFile->current.integer) << "run " << run;
        EXPECT_FALSE(RB_IsLogging());
        Frame();
        Frame();
        Frame();
        EXPECT_EQ(0, r_logFile->current.integer) << "run " << run;
    }
    RemoveDirectoryA("dx.log");
}

TEST_F(CallLogTest, ACullOnlyChangeMarksOnlyTheCullFace)
{
    // Blend One, InvSrcAlpha with Add; separate alpha off; alpha test GE128;
    // colour writes on; cull back.
    uint32_t bits = 0x2 | (0x6 << 4) | (0x1 << 8) | 0x3000 | 0x8000 | 0x18000000;
    std::string text = Logged([&] { RB_LogStateBits0(0xC000, bits); });
    EXPECT_EQ("---------- ( )Blend         : Add( One, InvSrcAlpha )\n"
              "---------- ( )SeparateAlpha : Disabled\n"
              "---------- ( )AlphaTest     : GE128\n"
              "---------- ( )Color Write   : true, true, true, true\n"
              "---------- (*)Cull Face     : Back\n",
              text);
}

TEST_F(CallLogTest, ValuesWithoutANameAndCodesPastTheTablesPrintAsUnknown)
{
    // Alpha test 0 and cull 0 have no name; blend factor 15 and operation 7
    // are past the tables.
    uint32_t bits = 0xF | (0x2 << 4) | (0x7 << 8) | (0x5 << 16) | (0x6 << 20) | (0x2 << 24) | 0x10000000;
    std::string text = Logged([&] { RB_LogStateBits0(0xFFFFFFFF, bits); });
    EXPECT_EQ("---------- (*)Blend         : unknown( unknown, One )\n"
              "---------- (*)SeparateAlpha : Subtract( SrcAlpha, InvSrcAlpha )\n"
              "---------- (*)AlphaTest     : unknown - 00000000\n"
              "---------- (*)Color Write   : false, false, false, true\n"
              "---------- (*)Cull Face     : unknown - 00000000\n",
              text);
}

TEST_F(CallLogTest, ADisabledStencilFacePrintsOnlyItsLine)
{
    // Depth write, less-equal, offset 2, front stencil: always, replace on
    // pass, keep on fail, incr-sat on depth fail.
    uint32_t bits = 0x1 | 0xC | 0x20 | 0x40 | (2 << 8) | (0 << 11) | (3 << 14) | (7 << 17);
    std::string text = Logged([&] { RB_LogStateBits1(0x30, bits); });
    EXPECT_EQ("---------- ( )Depth Write   : Enabled\n"
              "---------- ( )Depth Test    : LessEqual\n"
              "---------- (*)Polygon Offset: 2\n"
              "---------- ( )Stencil Front : Enabled\n"
              "---------- ( )Front Func    : Always\n"
              "---------- ( )Front Pass    : Replace\n"
              "---------- ( )Front Fail    : Keep\n"
              "---------- ( )Front ZFail   : IncrSat\n"
              "---------- ( )Stencil Back  : Disabled\n",
              text);
}

TEST_F(CallLogTest, TheBackStencilFaceReadsItsOwnFields)
{
    uint32_t bits = 0x2 | 0xC0 | (5u << 20) | (6u << 23) | (1u << 26) | (4u << 29);
    std::string text = Logged([&] { RB_LogStateBits1(7u << 29, bits); });
    std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(13u, lines.size()) << text;
    EXPECT_EQ("---------- ( )Depth Write   : Disabled", lines[0]);
    EXPECT_EQ("---------- ( )Depth Test    : Disabled", lines[1]);
    EXPECT_EQ("---------- ( )Stencil Back  : Enabled", lines[8]);
    EXPECT_EQ("---------- (*)Back Func     : Greater", lines[9]);
    EXPECT_EQ("---------- ( )Back Pass     : Invert", lines[10]);
    EXPECT_EQ("---------- ( )Back Fail     : Incr", lines[11]);
    EXPECT_EQ("---------- ( )Back ZFail    : Zero", lines[12]);
}

TEST_F(CallLogTest, TechniqueTypesHaveTheirLogNames)
{
    EXPECT_STREQ("TECHNIQUE_DEPTH_PREPASS", RB_TechniqueTypeName(0));
    EXPECT_STREQ("TECHNIQUE_LIT_SUN_SHADOW", RB_TechniqueTypeName(12));
    EXPECT_STREQ("TECHNIQUE_DEBUG_BUMPMAP_INSTANCED", RB_TechniqueTypeName(58));
    EXPECT_STREQ("TECHNIQUE_COUNT", RB_TechniqueTypeName(59));
    EXPECT_STREQ("TECHNIQUE_COUNT", RB_TechniqueTypeName(60));
    EXPECT_STREQ("TECHNIQUE_COUNT", RB_TechniqueTypeName(-1));
}
}   // namespace
