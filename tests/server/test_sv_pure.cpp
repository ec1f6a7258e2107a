// The pure check: the value both ends compute, the test of a "cp" answer
// against the server's archive lists, one nonce per check, and the drops a
// pure server makes of clients that fail it or never answer.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "net/net.h"
#include "server/sv_pure_local.h"
#include "tests/server/sv_client_message_fixture.h"

namespace
{
using svmsgtest::g_console;

// The value over its documented layout: HMAC-SHA256 keyed with the feed's
// four bytes, over the nonce, the count and the checksums, little-endian.
TEST(PureValueTest, IsTheHmacOfNonceCountAndChecksumsKeyedWithTheFeed)
{
    const int checksums[] = {-5, 1000, 7};
    char value[NET_PURE_VALUE_TEXT_SIZE];
    NET_PureCheckValue(0x12345678, 0xCAFEBABEu, checksums, 3, value);
    EXPECT_STREQ("7db97bb251019377a99b0b712cd93a5b0886679141ba30102f5849eb609b6c37", value);

    char other[NET_PURE_VALUE_TEXT_SIZE];
    NET_PureCheckValue(0x12345678, 0xCAFEBABFu, checksums, 3, other);
    EXPECT_STRNE(value, other);
    NET_PureCheckValue(0x12345679, 0xCAFEBABEu, checksums, 3, other);
    EXPECT_STRNE(value, other);
    NET_PureCheckValue(0x12345678, 0xCAFEBABEu, checksums, 2, other);
    EXPECT_STRNE(value, other);

    char command[256];
    ASSERT_TRUE(NET_PureCheckCommand(0x12345678, 0xCAFEBABEu, checksums, 3, command, sizeof(command)));
    EXPECT_EQ(std::string("cp @ -5 1000 7 ") + value, command);
    EXPECT_FALSE(NET_PureCheckCommand(0x12345678, 0xCAFEBABEu, checksums, 3, command, 40));
    EXPECT_STREQ("", command);
}

class PureArgumentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Dvar_IsInitialized())
            Dvar_Init();
    }
    // The state an answer earns; "$" stands for the right value over the
    // checksums it names.
    int StateOf(std::string answer, uint32_t nonce = kNonce)
    {
        const size_t mark = answer.find('$');
        if (mark != std::string::npos)
        {
            std::vector<int> sent;
            Cmd_TokenizeServerString(answer.substr(0, mark).c_str());
            for (int i = 2; i < Cmd_ServerArgc(); ++i)
                sent.push_back(atoi(Cmd_ServerArgv(i)));
            Cmd_EndTokenizedServerString();
            char value[NET_PURE_VALUE_TEXT_SIZE];
            NET_PureCheckValue(kFeed, kNonce, sent.data(), (int)sent.size(), value);
            answer.replace(mark, 1, value);
        }
        Cmd_TokenizeServerString(answer.c_str());
        const int state = SV_PureStateOfArguments(nonce, kFeed, "11 22 33 44 ", "@ 22 33 55 ");
        Cmd_EndTokenizedServerString();
        return state;
    }
    static constexpr int kFeed = 0x5151;
    static constexpr uint32_t kNonce = 0x1234567u;
};

TEST_F(PureArgumentsTest, AnAnswerIsValidOnlyWhenItNamesTheReferencedArchivesUnderTheRightValue)
{
    struct Case
    {
        const char *answer;
        int state;
    };
    const Case cases[] = {
        {"cp @ 22 33 $", SV_PURE_VALID},
        {"cp @ 33 11 22 $", SV_PURE_VALID},
        {"cp @ 22 33 44 11 $", SV_PURE_VALID},
        {"cp @ 22 $", SV_PURE_INVALID},         // a referenced archive missing
        {"cp @ 22 33 66 $", SV_PURE_INVALID},   // one the server has not loaded
        {"cp @ 22 33 22 $", SV_PURE_INVALID},   // named twice
        {"cp @ 22 33x $", SV_PURE_INVALID},     // not a number
        {"cp 22 33 $", SV_PURE_INVALID},        // no '@'
        {"cp @ 22 33 0", SV_PURE_INVALID},      // a wrong value
        {"cp @ 22 33", SV_PURE_INVALID},        // no value at all: 33 is taken for it
        {"cp @ $", SV_PURE_INVALID},            // no checksums
        {"cp @", SV_PURE_INVALID},
        {"cp", SV_PURE_INVALID},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.state, StateOf(c.answer)) << c.answer;
    // The old check value (0 xor the feed for no checksums) earns nothing.
    EXPECT_EQ(SV_PURE_INVALID, StateOf("cp @ " + std::to_string(kFeed)));
    // Without an open check there is nothing to answer.
    EXPECT_EQ(SV_PURE_INVALID, StateOf("cp @ 22 33 $", 0));
    // The value of another nonce does not carry over.
    EXPECT_EQ(SV_PURE_INVALID, StateOf("cp @ 22 33 $", kNonce + 1));
}

// With the lists empty (no archives loaded) no answer is valid.
TEST_F(PureArgumentsTest, NoLoadedArchivesLeaveNoValidAnswer)
{
    Cmd_TokenizeServerString("cp @ 1 0");
    EXPECT_EQ(SV_PURE_INVALID, SV_PureStateOfArguments(kNonce, kFeed, "", "@ 1 "));
    Cmd_EndTokenizedServerString();
}

using PureClientTest = svmsgtest::ClientMessageTest;

// Each game state starts a check with a fresh nonce, sent as "P <nonce>"
// while the server is pure; an answer counts once.
TEST_F(PureClientTest, EachCheckHasANonceOfItsOwnAndAnAnswerCountsOnce)
{
    Dvar_SetBoolByName("sv_pure", true);
    SV_BeginPureCheck(cl);
    const uint32_t first = cl->pureNonce;
    EXPECT_NE(0u, first);
    EXPECT_EQ(SV_PURE_UNCHECKED, cl->pureState);
    EXPECT_EQ("P " + std::to_string(first), LastReliableCommand());
    SV_BeginPureCheck(cl);
    EXPECT_NE(first, cl->pureNonce);

    // No archives are loaded here, so the best answer is invalid; what
    // matters is that it used up the nonce.
    Run(Packet().Command(1, "cp @ 1 2 3").End());
    EXPECT_EQ(SV_PURE_INVALID, cl->pureState);
    EXPECT_EQ(0u, cl->pureNonce);
    Run(Packet().Command(2, "vdr").End());
    EXPECT_EQ(SV_PURE_UNCHECKED, cl->pureState);
    Dvar_SetBoolByName("sv_pure", false);
}

TEST_F(PureClientTest, APureServerDropsAClientThatFailsOrNeverAnswers)
{
    Dvar_SetBoolByName("sv_pure", true);
    cl->pureState = SV_PURE_INVALID;
    Run(Packet().Command(1, "say hi").Moves(1).End());
    EXPECT_EQ(SV_CS_ZOMBIE, cl->state);
    EXPECT_NE(std::string::npos, g_console.find("EXE_UNPURECLIENTDETECTED")) << g_console;
    EXPECT_EQ(0, ThinkCount());
    // One last message with a snapshot carries the drop's commands to it.
    EXPECT_EQ(41, cl->netchan.outgoingSequence);
    EXPECT_EQ(svmsgtest::kServerTime, cl->frames[40 & 15].serverTime);
    EXPECT_EQ(cl->reliable.sequence, cl->reliable.sent);

    Reconnect();
    cl->pureState = SV_PURE_UNCHECKED;
    Run(Packet().Moves(1).End());
    EXPECT_EQ(SV_CS_ZOMBIE, cl->state);
    EXPECT_NE(std::string::npos, g_console.find("EXE_CANNOTVALIDATEPURECLIENT")) << g_console;

    // Off, nobody is asked.
    Dvar_SetBoolByName("sv_pure", false);
    Reconnect();
    cl->pureState = SV_PURE_INVALID;
    Run(Packet().Moves(1).End());
    EXPECT_EQ(SV_CS_ACTIVE, cl->state);
    EXPECT_EQ(1, ThinkCount());
}
}   // namespace
