// The reliable rings against a plain model of their rules: seeded runs of
// commands to one client and to all, with sends and acknowledgements moving
// the ranges across the ring's end; texts the channel rewrites or cuts; the
// debug line of each store; and the client count read from the server's kept
// dvar record only while that record still holds it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/net.h"
#include "server/sv_local.h"
#include "tests/server/sv_test_env.h"
#include "tests/support/test_console.h"
#include "tests/support/test_random.h"

namespace
{
// One client's ring as the rules describe it, command n at n & 127.
struct ModelRing
{
    int sequence = 0;
    int sent = 0;
    int acknowledge = 0;
    std::string texts[SV_RELIABLE_COMMANDS];
    int reliable[SV_RELIABLE_COMMANDS] = {};

    std::string &Text(int n) { return texts[n & (SV_RELIABLE_COMMANDS - 1)]; }
    int &Reliable(int n) { return reliable[n & (SV_RELIABLE_COMMANDS - 1)]; }
};

std::string AsStored(const std::string &text)
{
    char slot[SV_RELIABLE_COMMAND_SIZE];
    Netchan_CopyReliableCommand(text.c_str(), slot);
    return slot;
}

// The first words after the character and a blank, up to the next blank.
bool SameFirstWord(const std::string &a, const std::string &b)
{
    if (a.size() < 2 || b.size() < 2)
        return (a.size() < 2) == (b.size() < 2);
    return a.substr(2, a.find(' ', 2) - 2) == b.substr(2, b.find(' ', 2) - 2);
}

bool Replaces(const std::string &text, const std::string &pending)
{
    const char kind = text[0];
    if (pending.empty() || kind != pending[0] || kind == 'x' || kind == 'y' || kind == 'z')
        return false;
    if (text == pending)
        return true;
    if (std::string("CDabopqrt").find(kind) != std::string::npos)
        return true;
    return (kind == 'd' || kind == 'v') && SameFirstWord(text, pending);
}

void ModelAdd(ModelRing &ring, bool active, int reliable, const std::string &text)
{
    if (ring.sequence - ring.acknowledge >= SV_RELIABLE_BEHIND_LIMIT || !active)
    {
        int kept = ring.sent;
        for (int n = ring.sent + 1; n <= ring.sequence; ++n)
        {
            if (!ring.Reliable(n))
                continue;
            ++kept;
            ring.Text(kept) = ring.Text(n);
            ring.Reliable(kept) = ring.Reliable(n);
        }
        ring.sequence = kept;
        if (!reliable)
            return;
    }
    bool found = false;
    for (int n = ring.sent + 1; n <= ring.sequence && !found; ++n)
    {
        if (!ring.Reliable(n) || !Replaces(text, ring.Text(n)))
            continue;
        for (int later = n; later < ring.sequence; ++later)
        {
            ring.Text(later) = ring.Text(later + 1);
            ring.Reliable(later) = ring.Reliable(later + 1);
        }
        found = true;
    }
    if (!found)
    {
        for (int n = ring.acknowledge + 1; n <= ring.sequence; ++n)
        {
            if (ring.Text(n) == text)
                return;
        }
        ++ring.sequence;
    }
    ring.Text(ring.sequence) = AsStored(text);
    ring.Reliable(ring.sequence) = reliable;
}

// Kinds that replace by character, by first word, by text alone, or never;
// first words that share a start; tails the channel rewrites.
std::string RandomText(testrandom::Random &rng)
{
    static const char kinds[] = "CDdvtexy";
    static const char *const words[] = {"1", "2", "10", "1x", ""};
    static const char *const tails[] = {"", " a", " b", " 100%", " a b"};
    std::string text(1, kinds[rng.Below(sizeof(kinds) - 1)]);
    if (rng.Below(12) == 0)
        return rng.Below(2) ? text : text + "q";
    text += ' ';
    text += words[rng.Below(5)];
    text += tails[rng.Below(5)];
    return text;
}

class CommandRingTest : public svtest::SlotsTest
{
protected:
    void SetUp() override
    {
        svtest::StartServerDvarsOnce();
        svtest::SlotsTest::SetUp();
    }
    static ServerClient *Client(int clientNum)
    {
        ServerClient *cl = SV_ClientSlot(clientNum);
        cl->state = SV_CS_ACTIVE;
        cl->netchan.remoteAddress.type = NA_LOOPBACK;
        return cl;
    }
    static void ExpectSame(const ModelRing &model, const ServerClient *cl)
    {
        const SvReliableRing &ring = cl->reliable;
        ASSERT_EQ(model.sequence, ring.sequence);
        ASSERT_EQ(model.sent, ring.sent);
        ASSERT_EQ(model.acknowledge, ring.acknowledge);
        for (int n = ring.acknowledge + 1; n <= ring.sequence; ++n)
        {
            const int slot = n & (SV_RELIABLE_COMMANDS - 1);
            ASSERT_EQ(model.texts[slot], SV_ReliableCommand(cl, n)->text) << "command " << n;
            ASSERT_EQ(model.reliable[slot], SV_ReliableCommand(cl, n)->reliable) << "command " << n;
        }
    }
};

TEST_F(CommandRingTest, SeededRunsFollowTheRingsRules)
{
    for (uint32_t run = 0; run < 60; ++run)
    {
        SCOPED_TRACE(run);
        testrandom::Random rng = testrandom::Stream(6923, "command rings", run);
        SV_ClearClientSlots();
        ServerClient *clients[2] = {Client(0), Client(1)};
        ModelRing models[2];
        for (int c = 0; c < 2; ++c)
        {
            // Runs start at 0 and just before the ring's end, so that ranges
            // and groups of slots wrap.
            const int start = run % 3 == 0 ? 0 : (int)(SV_RELIABLE_COMMANDS * (1 + rng.Below(20)) - rng.Below(9));
            clients[c]->reliable.sequence = clients[c]->reliable.sent = clients[c]->reliable.acknowledge = start;
            models[c].sequence = models[c].sent = models[c].acknowledge = start;
        }
        for (int step = 0; step < 300; ++step)
        {
            const uint32_t what = rng.Below(20);
            const int c = (int)rng.Below(2);
            ModelRing &model = models[c];
            SvReliableRing &ring = clients[c]->reliable;
            if (what < 3)
            {
                model.sent += (int)rng.Below((uint32_t)(model.sequence - model.sent + 1));
                ring.sent = model.sent;
            }
            else if (what < 5 || model.sequence - model.acknowledge > 100)
            {
                model.acknowledge += (int)rng.Below((uint32_t)(model.sent - model.acknowledge + 1));
                if (model.sequence - model.acknowledge > 100)
                    model.acknowledge = model.sent = model.sequence;
                ring.acknowledge = model.acknowledge;
                ring.sent = model.sent;
            }
            else
            {
                const std::string text = RandomText(rng);
                const int reliable = rng.Below(6) ? 1 : 0;
                clients[c]->state = rng.Below(10) ? SV_CS_ACTIVE : SV_CS_LOADING;
                if (what < 8)
                {
                    // To every client in the game or loading it.
                    for (int k = 0; k < 2; ++k)
                        ModelAdd(models[k], clients[k]->state == SV_CS_ACTIVE, reliable, text);
                    SV_SendServerCommand(nullptr, reliable, "%s", text.c_str());
                }
                else
                {
                    ModelAdd(model, clients[c]->state == SV_CS_ACTIVE, reliable, text);
                    SV_SendServerCommand(clients[c], reliable, "%s", text.c_str());
                }
            }
            SCOPED_TRACE(step);
            for (int k = 0; k < 2; ++k)
                ExpectSame(models[k], clients[k]);
            if (HasFatalFailure())
                return;
        }
    }
}

TEST_F(CommandRingTest, EveryStoreOfABroadcastWarnsAndPrintsForItsClient)
{
    ServerClient *first = Client(0);
    Client(2);
    // A text the channel cuts warns once for each ring it joins.
    const std::string longText = "e " + std::string(600, 'a');
    testconsole::g_console.clear();
    SV_SendServerCommand(nullptr, 1, "%s", longText.c_str());
    const std::string &log = testconsole::g_console;
    const std::string warning = "WARNING: Reliable command is too long";
    const size_t once = log.find(warning);
    ASSERT_NE(std::string::npos, once) << log;
    EXPECT_NE(std::string::npos, log.find(warning, once + 1)) << log;
    EXPECT_EQ(longText.substr(0, SV_RELIABLE_COMMAND_SIZE - 1), SV_ReliableCommand(first, 1)->text);
    EXPECT_EQ(longText.substr(0, SV_RELIABLE_COMMAND_SIZE - 1), SV_ReliableCommand(SV_ClientSlot(2), 1)->text);

    // The debug line of each store names its client, and follows the dvar.
    Dvar_SetBoolByName("sv_debugReliableCmds", true);
    testconsole::g_console.clear();
    SV_SendServerCommand(nullptr, 1, "e %s", "seen");
    EXPECT_NE(std::string::npos, log.find("buffered str cmd#     2 for client 0: svs.time")) << log;
    EXPECT_NE(std::string::npos, log.find("buffered str cmd#     2 for client 2: svs.time")) << log;
    Dvar_SetBoolByName("sv_debugReliableCmds", false);
    testconsole::g_console.clear();
    SV_SendServerCommand(nullptr, 1, "e %s", "unseen");
    EXPECT_EQ(std::string::npos, log.find("buffered str cmd#")) << log;
}

TEST_F(CommandRingTest, TheClientCountIsReadFromTheKeptRecordOnlyWhileItHoldsIt)
{
    const Dvar *kept = svDvars.maxclients;
    ASSERT_NE(nullptr, kept);
    Dvar_SetInt(kept, 2, DVAR_SOURCE_INTERNAL);
    EXPECT_EQ(2, SV_GetMaxClients());
    // A record that holds another dvar now (the table was started again) is
    // not read; the count is found by name.
    svDvars.maxclients = Dvar_FindVar("sv_fps");
    ASSERT_NE(nullptr, svDvars.maxclients);
    EXPECT_EQ(2, SV_GetMaxClients());
    svDvars.maxclients = nullptr;
    EXPECT_EQ(2, SV_GetMaxClients());
    svDvars.maxclients = kept;
    Dvar_SetInt(kept, 4, DVAR_SOURCE_INTERNAL);
    EXPECT_EQ(4, SV_GetMaxClients());
}
} // namespace
