// The download that rides in a client's messages: which names may be
// fetched (and that no other name reaches the file system), the refusals,
// the block window with its acknowledges, the resend after a silence, the
// rate, and the download commands sent when no download runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/sv_download_local.h"
#include "tests/server/sv_client_message_fixture.h"
#include "tests/support/test_fs.h"

namespace
{
using svmsgtest::g_console;

// What the server wrote of the download into one message.
struct DownloadBlock
{
    int number;
    int fileSize;   // block 0 only; -1 with a refusal
    int size;
    std::string text;   // the refusal's text
};

class DownloadTest : public svmsgtest::ClientMessageTest
{
protected:
    void SetUp() override
    {
        ClientMessageTest::SetUp();
        root = fstest::MakeRoot("svdl");
        fstest::MakeFolders(root + "\\base\\mods\\mymod");
        fstest::StartFileSystem(root, "", "mods/mymod");
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
        fstest::WriteEveryByte(root + "\\appdata\\mods\\mymod\\zq_extra.zqd", std::string(5000, 'z'));
        fstest::WriteEveryByte(root + "\\appdata\\mods\\mymod\\zq_small.zqd", "tiny");
        fstest::WriteEveryByte(root + "\\appdata\\mods\\mymod\\game.dll", "MZ");
        fstest::WriteEveryByte(root + "\\appdata\\secret.zqd", "secret");
        fstest::SetDvar("sv_referencedZqdNames", "mods/mymod/zq_extra mods/mymod/zq_small mods/mymod/game main/zq_00");
        Dvar_SetBoolByName("sv_floodProtect", false);
        Dvar_SetBoolByName("sv_allowDownload", true);
        Dvar_SetIntByName("sv_maxRate", 0);
        cl->snapshotMsec = 1000;   // room for every block of a test file in one message
        g_console.clear();
    }
    void TearDown() override
    {
        SV_CloseDownload(cl);
        fstest::SetDvar("sv_referencedZqdNames", "");
        Dvar_SetIntByName("sv_maxRate", 7000);
        ClientMessageTest::TearDown();
        FS_Shutdown();
        fstest::SetDvar("fs_game", "");
        fstest::RemoveTree(root);
    }

    void Request(const std::string &name) { Run(Packet().Command(++sequence, "download " + name).End()); }
    void Say(const std::string &text) { Run(Packet().Command(++sequence, text).End()); }
    // The blocks of one server message.
    std::vector<DownloadBlock> Send()
    {
        static uint8_t data[65536];
        Msg msg;
        MSG_Init(&msg, data, sizeof(data));
        SV_WriteDownloadToClient(cl, &msg);
        EXPECT_FALSE(msg.overflowed);
        Msg in;
        memset(&in, 0, sizeof(in));
        MSG_InitReadOnly(&in, data, msg.curSize);
        std::vector<DownloadBlock> blocks;
        while (in.readCount < in.curSize)
        {
            EXPECT_EQ(9, MSG_ReadByte(&in));
            DownloadBlock block = {MSG_ReadLong(&in), 0, 0, ""};
            if (block.number == 0)
                block.fileSize = MSG_ReadLong(&in);
            if (block.fileSize == -1)
            {
                char text[1024];
                MSG_ReadString(&in, text, sizeof(text));
                block.text = text;
            }
            else
            {
                block.size = MSG_ReadShort(&in);
                std::vector<uint8_t> bytes((size_t)block.size + 1);
                MSG_ReadData(&in, bytes.data(), block.size);
            }
            EXPECT_FALSE(in.overflowed);
            blocks.push_back(block);
        }
        return blocks;
    }

    std::string root;
    int sequence = 0;
};

TEST_F(DownloadTest, OnlyReferencedArchivesOfTheModCanBeFetched)
{
    EXPECT_TRUE(SV_IsDownloadableName("mods/mymod/zq_extra.zqd"));
    EXPECT_TRUE(SV_IsDownloadableName("MODS/mymod/ZQ_EXTRA.ZQD"));
    const char *const refused[] = {
        "mods/mymod/game.dll",
        "mods/mymod/zq_other.zqd",
        "mods/mymod/zq_extra",
        "mods/mymod/zq_extra.zqd.dll",
        "../secret.zqd",
        "mods/../secret.zqd",
        "/mods/mymod/zq_extra.zqd",
        "c:/mods/mymod/zq_extra.zqd",
        "c:mods/mymod/zq_extra.zqd",
        "mods\\mymod\\zq_extra.zqd",
        "mods//mymod/zq_extra.zqd",
        "./mods/mymod/zq_extra.zqd",
        "mods/mymod/zq_extra.zqd\n",
        "",
        "mods/mymod/game",
    };
    for (const char *name : refused)
        EXPECT_FALSE(SV_IsDownloadableName(name)) << name;
    fstest::SetDvar("fs_game", "");
    EXPECT_FALSE(SV_IsDownloadableName("mods/mymod/zq_extra.zqd"));
}

// A name outside the list gets "not on the server" and is never opened: no
// "beginning" line, nothing read, the request forgotten.
TEST_F(DownloadTest, ARefusedNameIsAnsweredAsMissingAndNeverOpened)
{
    const char *const names[] = {"../secret.zqd", "mods/mymod/game.dll", "c:\\windows\\win.ini", "secret.zqd"};
    for (const char *name : names)
    {
        g_console.clear();
        Request(name);
        const std::vector<DownloadBlock> blocks = Send();
        ASSERT_EQ(1u, blocks.size()) << name;
        EXPECT_EQ(0, blocks[0].number);
        EXPECT_EQ(-1, blocks[0].fileSize);
        EXPECT_EQ(std::string("EXE_AUTODL_FILENOTONSERVER\x15") + name, blocks[0].text);
        EXPECT_EQ(std::string::npos, g_console.find("beginning")) << g_console;
        EXPECT_STREQ("", cl->download.name);
        EXPECT_EQ(0, cl->download.file);
        EXPECT_TRUE(Send().empty());
    }
}

TEST_F(DownloadTest, DisabledDownloadsAndBaseArchivesAreRefusedWithTheirKeys)
{
    Request("main/zq_00.zqd");
    EXPECT_EQ("EXE_CANTAUTODLGAMEPAK\x15main/zq_00.zqd", Send().at(0).text);
    Dvar_SetBoolByName("sv_allowDownload", false);
    Request("mods/mymod/zq_extra.zqd");
    EXPECT_EQ("EXE_AUTODL_SERVERDISABLED\x15mods/mymod/zq_extra.zqd", Send().at(0).text);
    Dvar_SetBoolByName("sv_pure", true);
    cl->pureState = 1;
    Request("mods/mymod/zq_extra.zqd");
    EXPECT_EQ("EXE_AUTODL_SERVERDISABLED_PURE\x15mods/mymod/zq_extra.zqd", Send().at(0).text);
    Dvar_SetBoolByName("sv_pure", false);
}

// 5000 bytes: blocks of 2048, 2048, 904 and the empty end block, acknowledged
// in order; the end's acknowledge completes it and "donedl" then brings the
// game state again.
TEST_F(DownloadTest, AFileGoesInBlocksUntilTheEmptyEndBlockIsAcknowledged)
{
    Request("mods/mymod/zq_extra.zqd");
    std::vector<DownloadBlock> blocks = Send();
    ASSERT_EQ(4u, blocks.size());
    EXPECT_EQ(5000, blocks[0].fileSize);
    const int sizes[] = {2048, 2048, 904, 0};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(i, blocks[(size_t)i].number);
        EXPECT_EQ(sizes[i], blocks[(size_t)i].size);
    }
    EXPECT_TRUE(Send().empty());   // all sent, nothing acknowledged yet, no silence
    for (int i = 0; i < 3; ++i)
        Say("nextdl " + std::to_string(i));
    EXPECT_EQ(3, cl->download.clientBlock);
    Say("donedl");   // not yet complete: nothing
    EXPECT_EQ(std::string::npos, g_console.find("Done")) << g_console;
    Say("nextdl 3");
    EXPECT_NE(std::string::npos, g_console.find("clientDownload: 1 : file \"mods/mymod/zq_extra.zqd\" completed\n"))
        << g_console;
    EXPECT_STREQ("", cl->download.name);
    EXPECT_EQ(0, cl->download.file);

    cl->state = SV_CS_ACTIVE;
    Say("donedl");
    EXPECT_NE(std::string::npos, g_console.find("clientDownload: Peer Done\n")) << g_console;
    EXPECT_EQ(SV_CS_LOADING, cl->state);
    g_console.clear();
    Say("donedl");   // once per download
    EXPECT_EQ(std::string::npos, g_console.find("Done")) << g_console;
}

TEST_F(DownloadTest, AnAcknowledgeOutOfOrderBreaksTheDownload)
{
    Request("mods/mymod/zq_extra.zqd");
    Send();
    Say("nextdl 1");
    EXPECT_EQ(SV_CS_ZOMBIE, cl->state);
    EXPECT_NE(std::string::npos, g_console.find("broken download")) << g_console;
}

// Unacknowledged blocks go again from the client's block after a second of
// silence, or at once when the client asks with its acknowledged block.
TEST_F(DownloadTest, UnacknowledgedBlocksAreSentAgain)
{
    Request("mods/mymod/zq_extra.zqd");
    Send();
    Say("nextdl 0");
    svs.time += 1000;
    EXPECT_TRUE(Send().empty());
    svs.time += 1;
    std::vector<DownloadBlock> again = Send();
    ASSERT_EQ(3u, again.size());
    EXPECT_EQ(1, again[0].number);
    Say("retransdl 2");   // not the acknowledged block: ignored
    EXPECT_TRUE(Send().empty());
    Say("retransdl 1");
    ASSERT_EQ(3u, Send().size());
}

// At a low rate one block goes per message; "sv_maxRate" below 1000 is
// raised to 1000.
TEST_F(DownloadTest, TheRateLimitsBlocksPerMessage)
{
    Dvar_SetIntByName("sv_maxRate", 500);
    cl->rate = 25000;
    Request("mods/mymod/zq_extra.zqd");
    std::vector<DownloadBlock> blocks = Send();
    EXPECT_EQ(1000, Dvar_GetInt("sv_maxRate"));
    ASSERT_EQ(1u, blocks.size());
    EXPECT_EQ(0, blocks[0].number);
    Dvar_SetIntByName("sv_maxRate", 0);
    cl->rate = 0;
    EXPECT_EQ(1u, Send().size());
}

// The download commands without a download change nothing and drop nobody.
TEST_F(DownloadTest, DownloadCommandsWithoutADownloadDoNothing)
{
    for (const char *text : {"nextdl 0", "nextdl 5", "retransdl 0", "stopdl", "donedl"})
    {
        Say(text);
        EXPECT_EQ(SV_CS_ACTIVE, cl->state) << text;
    }
    EXPECT_EQ(std::string::npos, g_console.find("clientDownload")) << g_console;
    EXPECT_TRUE(Send().empty());

    Request("mods/mymod/zq_small.zqd");
    ASSERT_EQ(2u, Send().size());
    Say("stopdl");
    EXPECT_NE(std::string::npos, g_console.find("clientDownload: 1 : file \"mods/mymod/zq_small.zqd\" aborted\n"))
        << g_console;
    EXPECT_STREQ("", cl->download.name);
    Say("nextdl 0");
    EXPECT_EQ(SV_CS_ACTIVE, cl->state);
}
}   // namespace
