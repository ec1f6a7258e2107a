// Seeded rounds of random client commands from a remote slot, with cheats on
// and off: known words with random arguments, random words, quotes, control
// bytes and long runs. No error is raised (no round may end the level), and
// the checked build traps any undefined behaviour in the commands.
#include "tests/game/g_client_fixture.h"   // first: it brings the system headers

#include <string>

#include "game/g_cmds.h"
#include "server/sv_client.h"
#include "server/sv_scr_game_commands.h"
#include "tests/support/test_random.h"

namespace
{
using gclienttest::ClientTest;

const char *const kWords[] = {
    "say",  "score", "follownext", "followprev", "fogswitch",       "mr",         "sl",         "give",
    "take", "god",   "demigod",    "notarget",   "noclip",          "ufo",        "kill",       "where",
    "cameraInterrupt", "setviewpos", "jumptonode", "ai", "echo", "printentities", "dropweapon", "GIVE",
};
const char *const kArgs[] = {
    "0",   "1",    "-1",   "1023", "1024", "99999999999", "-2147483648", "nan", "inf", "1e39", "all", "health",
    "ammo", "allammo", "weapons", "../x", "a\\b", "\"", "\x01\x02", "%s%n%x", "^8", "\x15", "\x14", "",
};

std::string RandomWord(testrandom::Random &rng, int maxLength)
{
    std::string word;
    const int length = (int)rng.Below((uint32_t)maxLength + 1);
    for (int i = 0; i < length; ++i)
        word += (char)(1 + rng.Below(255));
    return word;
}

std::string RandomCommand(testrandom::Random &rng)
{
    std::string text = rng.Below(5) ? kWords[rng.Below(sizeof(kWords) / sizeof(kWords[0]))] : RandomWord(rng, 90);
    const int argCount = (int)rng.Below(9);
    for (int i = 0; i < argCount; ++i)
    {
        text += ' ';
        if (rng.Below(4))
            text += kArgs[rng.Below(sizeof(kArgs) / sizeof(kArgs[0]))];
        else
            text += RandomWord(rng, rng.Below(10) ? 12 : 700);
    }
    return text;
}

class ClientCommandMutationTest : public ClientTest
{
};

TEST_F(ClientCommandMutationTest, RandomCommandsFromARemoteSlotNeverRaiseAnError)
{
    ASSERT_EQ("", ConnectRemote(1));
    GameEntity *remote = &g_entities[1];
    Spawn(remote);
    testrandom::Random rng(0xc0de);
    for (int round = 0; round < 1500; ++round)
    {
        Dvar_SetBoolByName("sv_cheats", (round / 100) % 2 == 1);
        if (remote->health <= 0 || round % 50 == 0)
            remote->health = 100;
        const std::string text = RandomCommand(rng);
        SCOPED_TRACE("round " + std::to_string(round) + ": " + text);
        SV_ClearGameCommands();
        const testerrors::Raised raised = testerrors::RaiseOf([&] { SV_ExecuteClientCommand(1, text.c_str()); });
        ASSERT_EQ(-1, raised.code) << raised.message;
        ASSERT_EQ(0, level.exitRequested);
        ASSERT_TRUE(g_entities[0].inUse && g_entities[1].inUse);
    }
    Dvar_SetBoolByName("sv_cheats", false);
}
}   // namespace
