// Seeded rounds of random client commands from a remote slot, with cheats on
// and off: known words with random arguments, random words, quotes, control
// bytes and long runs. No error is raised (no round may end the level), no
// weapon is registered, and the checked build traps any undefined behaviour
// in the commands.
#include "tests/game/client/g_client_fixture.h"   // first: it brings the system headers

#include <string>

#include "game/client/g_cmds.h"
#include "server/sv_client.h"
#include "server/sv_scr_game_commands.h"
#include "tests/game/client/g_client_commands_damage.h"
#include "tests/support/test_random.h"
#include "tests/support/test_sv_ring.h"

namespace
{
using gclienttest::ClientTest;

class ClientCommandMutationTest : public ClientTest
{
};

TEST_F(ClientCommandMutationTest, RandomCommandsFromARemoteSlotNeverRaiseAnError)
{
    ASSERT_EQ("", ConnectRemote(1));
    GameEntity *remote = &g_entities[1];
    Spawn(remote);
    const int weapons = BG_GetNumWeapons();
    for (int round = 0; round < 1500; ++round)
    {
        testrandom::Random rng = testrandom::Stream(0xc0de, "client command", round);
        Dvar_SetBoolByName("sv_cheats", (round / 100) % 2 == 1);
        if (remote->health <= 0 || round % 50 == 0)
            remote->health = 100;
        const std::string text = gcmddamage::RandomCommand(rng);
        SCOPED_TRACE("round " + std::to_string(round) + ": " + text);
        testsvring::Clear();
        const testerrors::Raised raised = testerrors::RaiseOf([&] { SV_ExecuteClientCommand(1, text.c_str()); });
        ASSERT_EQ(-1, raised.code) << raised.message;
        ASSERT_EQ(0, level.exitRequested);
        ASSERT_EQ(weapons, BG_GetNumWeapons()) << "a peer's command registered a weapon";
        ASSERT_TRUE(g_entities[0].inUse && g_entities[1].inUse);
    }
    Dvar_SetBoolByName("sv_cheats", false);
}
}   // namespace
