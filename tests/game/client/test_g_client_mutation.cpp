// Seeded rounds of damaged user info and user commands from a remote client,
// through the real server slot, user-info, command-time and client-think code
// of a level started through G_InitGame over a generated world: no error, no
// out-of-range index (the checked build traps undefined behaviour), the
// command time kept within the last 400 ms of the level, the name within 31
// characters.
#include "tests/game/g_frame_fixture.h"   // first: it brings the system headers

#include "tests/collision/cm_world_support.h"

#include <limits.h>
#include <string.h>

#include <string>

#include "game/g_local.h"
#include "server/sv_client_local.h"
#include "tests/game/client/g_client_damage.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_random.h"

namespace
{
using testerrors::RaiseOf;

class ClientMutationTest : public gframetest::GameFrameTest
{
protected:
    void SetUp() override
    {
        GameFrameTest::SetUp();
        const testerrors::Raised raised = cmtest::LoadLevelWorld(cmtest::SizedWorld(-2048, -512, 2048, 512), &map);
        ASSERT_EQ(-1, raised.code) << raised.message;
        SV_ClearClientSlots();
    }
    void TearDown() override
    {
        SV_DropClient(1, "EXE_DISCONNECTED");
        SV_ClearClientSlots();
        CM_SetTraceThreadSlot(-1);
        GameFrameTest::TearDown();
        Com_FreeBsp();
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
    }
    std::vector<uint8_t> map;
};

TEST_F(ClientMutationTest, DamagedUserinfoAndCommandsFromARemoteSlotKeepTheClientSound)
{
    gclientdamage::Connect(1);
    for (int round = 0; round < 300; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        testrandom::Random rng = testrandom::Stream(0x5eed, "client round", round);
        std::string failure;
        testerrors::Raised raised = RaiseOf([&] { failure = gclientdamage::RunRound(1, rng); });
        ASSERT_EQ(-1, raised.code) << raised.message;
        ASSERT_EQ("", failure);
        if (round % 7 == 6)
        {
            raised = RaiseOf([this] { RunFrame(); });
            ASSERT_EQ(-1, raised.code) << raised.message;
        }
    }
}
}   // namespace
