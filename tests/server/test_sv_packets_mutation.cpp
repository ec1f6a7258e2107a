// Seeded damaged traffic of four fake peers into a running server:
// connectionless texts, connects, statistics and voice uploads, channel
// heads, fragments, client commands, downloads and moves, with every index
// they send drawn from its edges. Each packet may only be refused or drop its
// client: no error, no crash, and after every packet the slots hold sound
// states, counters and texts, none beyond "sv_maxclients".
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/server/sv_packet_server.h"
#include "tests/server/sv_test_env.h"
#include "tests/support/test_console.h"

namespace
{
const uint32_t kSeed = 20261230;
const int kCases = 500;

class ServerPacketsMutationTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { svtest::StartServerDvarsOnce(); }
    void SetUp() override
    {
        char cwd[MAX_PATH];
        GetCurrentDirectoryA(sizeof(cwd), cwd);
        root = std::string(cwd) + "\\svpackets";
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
        const std::string failure = svpackets::StartServer(root);
        ASSERT_EQ("", failure);
    }
    void TearDown() override
    {
        svpackets::ClearPeers();
        svpackets::StopServer();
        Sys_SetConsoleCapture(nullptr);
        testfiles::RemoveTree(root);
    }
    std::string root;
};

TEST_F(ServerPacketsMutationTest, FourPeersJoinAndEnterTheWorld)
{
    svpackets::ClearPeers();
    svpeers::Peer peers[svpeers::PEER_COUNT];
    for (int i = 0; i < svpeers::PEER_COUNT; ++i)
    {
        svpeers::ResetPeer(&peers[i], i);
        ASSERT_TRUE(svpeers::Connect(&peers[i])) << i << testconsole::g_console;
        ASSERT_TRUE(svpeers::Enter(&peers[i])) << i << testconsole::g_console;
    }
    EXPECT_EQ("", svpeers::CheckSlots());
    for (int i = 0; i < svpeers::PEER_COUNT; ++i)
        EXPECT_EQ(SV_CS_ACTIVE, svpeers::SlotOf(peers[i])->state) << i;
}

TEST_F(ServerPacketsMutationTest, DamagedTrafficOnlyRefusesOrDrops)
{
    for (int i = 0; i < kCases; ++i)
    {
        testrandom::Random rng = testrandom::Stream(kSeed, "server packets", (uint32_t)i);
        const char *kind = "first";
        testconsole::g_console.clear();
        const std::string problem = svpackets::RunCase(rng, &kind);
        ASSERT_EQ("", problem) << "case " << i;
    }
}
}   // namespace
