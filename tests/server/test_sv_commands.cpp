// Reliable server commands in the clients' rings: which pending command a new
// one replaces, what a client that loads or lags loses, the overflow of a
// whole ring, broadcasts, the game's sends, and the saved-game block of a
// client's pending commands with its refusals.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "core/com_memfile.h"
#include "net/net.h"
#include "server/sv_local.h"
#include "tests/server/sv_test_env.h"
#include "tests/support/test_console.h"
#include "tests/support/test_random.h"
#include "tests/support/test_sv_ring.h"

namespace
{
// Drives the server's reliable command rings through the public send calls and compares what is
// left pending, as texts read back from a slot, with hand-written lists. The fixture puts client
// slots into a chosen state and queues texts to them; the tests then move sent and acknowledge by
// hand where a real client's traffic would. A second group turns a ring into a saved block and
// back, and builds blocks by hand to feed the reader wrong counts, missing terminators and random
// damage. Slots are shared between cases, so each case that reuses one clears the slots first.
class ServerCommandTest : public svtest::SlotsTest
{
protected:
    // Only the state and the address are set; the ring's numbers stay as the last clear or test
    // step left them. The loopback address lets a test pick up what the server sends to this
    // client with NET_GetLoopPacket.
    static ServerClient *Client(int clientNum, int state = SV_CS_ACTIVE)
    {
        ServerClient *cl = SV_ClientSlot(clientNum);
        cl->state = state;
        cl->netchan.remoteAddress.type = NA_LOOPBACK;
        return cl;
    }
    // Sends in the order given, all with one flag. The text goes through "%s", so a percent sign
    // in it would not be taken as a format.
    static void Queue(ServerClient *cl, const std::vector<const char *> &texts, int reliable = 1)
    {
        for (const char *text : texts)
            SV_SendServerCommand(cl, reliable, "%s", text);
    }
};

TEST_F(ServerCommandTest, PendingCommandsAreReplacedByKind)
{
    // A replaced command is taken out, the later ones move down, and the new text goes in last.
    // For "d 5 a", "d 6 b", "d 5 c" the first word 5 matches the first entry, so "d 6 b" moves to
    // the front and "d 5 c" follows it.
    const struct
    {
        std::vector<const char *> queued;
        std::vector<std::string> pending;
    } cases[] = {
        {{"C 1", "C 2"}, {"C 2"}},
        {{"C 1", "e hi", "C 2"}, {"e hi", "C 2"}},
        {{"t 1", "D 2", "t 3", "a 4", "a 5"}, {"D 2", "t 3", "a 5"}},
        {{"d 5 a", "d 6 b"}, {"d 5 a", "d 6 b"}},
        {{"d 5 a", "d 6 b", "d 5 c"}, {"d 6 b", "d 5 c"}},
        {{"v name 1", "v name 2", "v other 3"}, {"v name 2", "v other 3"}},
        {{"x 5 4 aa", "x 5 4 ab"}, {"x 5 4 aa", "x 5 4 ab"}},
        {{"y aa", "y ab", "z aa", "z ab"}, {"y aa", "y ab", "z aa", "z ab"}},
        {{"e hi", "e ho"}, {"e hi", "e ho"}},
        // The same text is never queued twice while unacknowledged.
        {{"e hi", "e hi"}, {"e hi"}},
        {{"x 5 4 aa", "x 5 4 aa"}, {"x 5 4 aa"}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.queued.front() + std::string(" ... ") + c.queued.back());
        SV_ClearClientSlots();
        Queue(Client(0), c.queued);
        EXPECT_EQ(c.pending, testsvring::Texts(0));
    }

    // Two 'C' before a send: the second sits in the first's slot.
    SV_ClearClientSlots();
    ServerClient *cl = Client(0);
    Queue(cl, {"C 1"});
    // Taken before the second send, so reading through the same pointer afterwards shows that the
    // slot itself was rewritten and the sequence did not grow.
    const SvReliableCommand *first = SV_ReliableCommand(cl, 1);
    Queue(cl, {"C 2"});
    EXPECT_EQ(1, cl->reliable.sequence);
    EXPECT_STREQ("C 2", first->text);
    // Once sent, a pending command is no longer replaced.
    cl->reliable.sent = 1;
    // The search for a command to replace begins after sent. With sent at 1, "C 2" is out of reach
    // and "C 3" becomes command 2.
    Queue(cl, {"C 3"});
    EXPECT_EQ((std::vector<std::string>{"C 2", "C 3"}), testsvring::Texts(0));
    // Unreliable commands are not replaced.
    Queue(cl, {"e u"}, 0);
    Queue(cl, {"e u2"}, 0);
    // "C 3" is still unsent, so it is removed from place 2, the two unreliable texts move down to
    // 2 and 3, and "C 4" takes 4.
    Queue(cl, {"C 4"});
    EXPECT_EQ((std::vector<std::string>{"C 2", "e u", "e u2", "C 4"}), testsvring::Texts(0));
}

TEST_F(ServerCommandTest, ALoadingOrLaggingClientLosesOnlyWhatMayBeDropped)
{
    // A loading client: unreliable commands go, reliable ones keep their order.
    ServerClient *loading = Client(1, SV_CS_LOADING);
    Queue(loading, {"e one"}, 0);
    Queue(loading, {"e two"}, 1);
    EXPECT_EQ((std::vector<std::string>{"e two"}), testsvring::Texts(1));

    // An active client: unreliable ones are queued until it falls 64 behind;
    // then the unsent unreliable ones are taken out and the rest close up.
    ServerClient *cl = Client(0);
    // One unreliable text, 62 reliable ones and another unreliable text make exactly 64
    // unacknowledged commands, so the next send is the first to meet the limit.
    Queue(cl, {"e u1"}, 0);
    for (int i = 0; i < SV_RELIABLE_BEHIND_LIMIT - 2; ++i)
        SV_SendServerCommand(cl, 1, "e r%d", i);
    Queue(cl, {"e u2"}, 0);
    ASSERT_EQ(SV_RELIABLE_BEHIND_LIMIT, cl->reliable.sequence);
    // This send takes out "e u1" and "e u2" and is itself not queued, which leaves the 62 reliable
    // texts "e r0" to "e r61".
    Queue(cl, {"e u3"}, 0);
    std::vector<std::string> pending = testsvring::Texts(0);
    ASSERT_EQ(SV_RELIABLE_BEHIND_LIMIT - 2, (int)pending.size());
    EXPECT_EQ("e r0", pending.front());
    EXPECT_EQ("e r61", pending.back());
    // The ring is now only 62 behind, so this one is simply added as the 63rd.
    Queue(cl, {"e last"}, 1);
    EXPECT_EQ("e last", testsvring::Texts(0).back());
    EXPECT_EQ(SV_RELIABLE_BEHIND_LIMIT - 1, cl->reliable.sequence);
}

TEST_F(ServerCommandTest, The129thUnacknowledgedCommandDisconnectsTheClient)
{
    ServerClient *cl = Client(0);
    // Starting at 1000 makes the commands wrap inside the ring: 1001 lies at slot 105, 1024 at
    // slot 0, and 1129 falls on slot 105 again.
    cl->reliable.acknowledge = 1000;
    cl->reliable.sequence = 1000;
    cl->reliable.sent = 1000;
    // Each text differs, as a repeated one would not take a new number. 128 commands fill the ring
    // exactly and must not yet set a drop reason.
    for (int i = 0; i < SV_RELIABLE_COMMANDS; ++i)
        SV_SendServerCommand(cl, 1, "e %d", i);
    EXPECT_STREQ("", cl->pendingDropReason);
    testconsole::g_console.clear();
    // Nothing waits in the loopback queue to the client.
    NetAdr from;
    uint8_t buffer[1400];
    Msg msg = {};
    msg.data = buffer;
    msg.maxSize = (int)sizeof(buffer);
    // Empties the queue, so that the packet read after the overflow is the one the overflow sent.
    while (NET_GetLoopPacket(NS_CLIENT, &from, &msg))
        ;

    SV_SendServerCommand(cl, 1, "e %s", "over");
    EXPECT_EQ(1000 + SV_RELIABLE_COMMANDS + 1, cl->reliable.sequence);
    const std::string &log = testconsole::g_console;
    // Position 0 requires the listing to be the first thing printed, which is why the console was
    // cleared just before the send.
    EXPECT_EQ(0u, log.find("===== pending server commands =====\n"));
    EXPECT_NE(std::string::npos, log.find("cmd  1001:        0: e 0\n"));
    EXPECT_NE(std::string::npos, log.find("cmd  1128:        0: e 127\n"));
    EXPECT_NE(std::string::npos, log.find("cmd  1129:        0: e over\nERROR: ran out of reliable commands\n"));
    // The oldest slot now holds the overflow notice, which must arrive.
    const SvReliableCommand *oldest = SV_ReliableCommand(cl, 1001);
    EXPECT_STREQ("w \"EXE_SERVERCOMMANDOVERFLOW\"", oldest->text);
    EXPECT_EQ(1, oldest->reliable);
    EXPECT_STREQ("EXE_SERVERCOMMANDOVERFLOW", cl->pendingDropReason);
    ASSERT_TRUE(NET_GetLoopPacket(NS_CLIENT, &from, &msg));
    // The word is compared after the packet's first four bytes. A shorter packet would make the
    // size below wrap to a huge length, so the test stops here instead.
    ASSERT_GE(msg.curSize, 4);
    EXPECT_EQ("disconnect", std::string((const char *)buffer + 4, (size_t)msg.curSize - 4));

    // A first reason stays.
    SV_ClearClientSlots();
    cl = Client(0);
    strcpy(cl->pendingDropReason, "EXE_EARLIER");
    // The bound is inclusive: 129 sends, one more than the ring holds.
    for (int i = 0; i <= SV_RELIABLE_COMMANDS; ++i)
        SV_SendServerCommand(cl, 1, "e %d", i);
    EXPECT_STREQ("EXE_EARLIER", cl->pendingDropReason);
    // Takes away the packets of this second overflow, so they do not wait in the queue for a later
    // test.
    while (NET_GetLoopPacket(NS_CLIENT, &from, &msg))
        ;
}

TEST_F(ServerCommandTest, TextsAreCutAndBroadcastsReachLoadingAndActiveClients)
{
    Client(0);
    Client(1, SV_CS_LOADING);
    Client(2, SV_CS_CONNECTED);
    // 700 characters do not fit a 512-byte slot; 511 remain beside the terminator.
    const std::string longText(700, 'e');
    SV_SendServerCommand(nullptr, 1, "%s", longText.c_str());
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const std::vector<std::string> texts = testsvring::Texts(i);
        if (i == 2)
        {
            EXPECT_TRUE(texts.empty()) << "not yet loading";
            continue;
        }
        ASSERT_EQ(1u, texts.size());
        EXPECT_EQ(std::string(511, 'e'), texts[0]);
    }

    // A dedicated server shows broadcast prints on one line, without marks.
    const Dvar *dedicated = Dvar_FindVar("dedicated");
    // The dvar may not exist when this test runs alone, so it is registered here if needed.
    if (!dedicated)
        dedicated = Dvar_RegisterInt("dedicated", 0, 0, 2, 0, "dedicated");
    // Dvars outlive the test, so the old value is kept and put back at the end.
    const int wasDedicated = dedicated->current.integer;
    Dvar_SetIntByName("dedicated", 1);
    testconsole::g_console.clear();
    // The line break inside the text comes out as a backslash and the letter n, and the bytes 0x15
    // and 0x14 are left out.
    SV_SendServerCommand(nullptr, 1, "print \"\x15line\none\x14\"");
    EXPECT_EQ("broadcast: print \"line\\none\"\n", testconsole::g_console);
    Dvar_SetIntByName("dedicated", wasDedicated);
}

TEST_F(ServerCommandTest, GameCommandsGoToOneSlotOrToEveryone)
{
    Client(0);
    Client(1);
    SV_GameSendServerCommand(-1, 1, "e all");
    SV_GameSendServerCommand(1, 1, "e one");
    // SV_MAX_CLIENTS is the first number past the last slot and -2 lies below the value for
    // everyone; neither may reach a ring.
    SV_GameSendServerCommand(SV_MAX_CLIENTS, 1, "e none");
    SV_GameSendServerCommand(-2, 1, "e none");
    EXPECT_EQ((std::vector<std::string>{"e all"}), testsvring::Texts(0));
    EXPECT_EQ((std::vector<std::string>{"e all", "e one"}), testsvring::Texts(1));
    for (int i = 2; i < SV_MAX_CLIENTS; ++i)
        EXPECT_TRUE(testsvring::Texts(i).empty());
}

// The saved block of a client's pending commands: a count, then 520-byte
// records (text, time, flag).
std::vector<uint8_t> ArchiveOf(int clientNum)
{
    // Static because 256 KB is a lot for the stack. The next call overwrites it, so the caller
    // gets a copy.
    static uint8_t buffer[1 << 18];
    MemoryFile file;
    MemFile_InitForWriting(&file, buffer, (int)sizeof(buffer), false, MEMFILE_PLAIN);
    SV_ArchiveServerCommands(clientNum, &file);
    // The segment is closed before file.pos is read, so the copy covers the finished segment.
    MemFile_EndSegment(&file);
    EXPECT_FALSE(file.hasError);
    return std::vector<uint8_t>(buffer, buffer + file.pos);
}

bool Unarchive(int clientNum, const std::vector<uint8_t> &image)
{
    MemoryFile file;
    MemFile_InitForReading(&file, image.data(), (int)image.size(), false, MEMFILE_PLAIN);
    return SV_UnarchiveServerCommands(clientNum, &file);
}

TEST_F(ServerCommandTest, PendingCommandsFromTheLastFullStateComeBackFromASave)
{
    ServerClient *cl = Client(0);
    Queue(cl, {"e before", "5 state", "e after"});
    Queue(cl, {"e maybe"}, 0);
    const std::vector<uint8_t> image = ArchiveOf(0);
    // Length, count and two records: "e before" and "5 state" are not saved, because only what
    // follows the last full state is.
    ASSERT_EQ(4u + 4u + 2u * sizeof(SvReliableCommand), image.size());

    ServerClient *other = Client(1);
    Queue(other, {"e mine"});
    ASSERT_TRUE(Unarchive(1, image));
    // Loaded commands are added behind those the client already has pending, as numbers 2 and 3,
    // and keep their reliable flags.
    EXPECT_EQ((std::vector<std::string>{"e mine", "e after", "e maybe"}), testsvring::Texts(1));
    EXPECT_EQ(0, SV_ReliableCommand(other, 3)->reliable);

    // Without a full state every unacknowledged command is kept.
    SV_ClearClientSlots();
    cl = Client(0);
    Queue(cl, {"e a", "e b"});
    // Command 1 counts as received, so only "e b" goes into the block.
    cl->reliable.acknowledge = 1;
    const std::vector<uint8_t> two = ArchiveOf(0);
    SV_ClearClientSlots();
    Client(2);
    ASSERT_TRUE(Unarchive(2, two));
    EXPECT_EQ((std::vector<std::string>{"e b"}), testsvring::Texts(2));
}

// The count written and the number of records are separate arguments, so a block can claim more
// records than it carries. The length comes first, then the count at offset 4 and the first record
// at 8.
std::vector<uint8_t> Block(int count, int records, uint32_t seed = 0)
{
    std::vector<uint8_t> image(4);
    const uint8_t *c = reinterpret_cast<const uint8_t *>(&count);
    image.insert(image.end(), c, c + 4);
    testrandom::Random rng(seed + 1);
    for (int i = 0; i < records; ++i)
    {
        SvReliableCommand r = {};
        snprintf(r.text, sizeof(r.text), "e saved %d", i);
        r.time = (int)rng.Below(100000);
        r.reliable = (int)rng.Below(2);
        const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&r);
        image.insert(image.end(), bytes, bytes + sizeof(r));
    }
    const uint32_t length = (uint32_t)image.size();
    // The length can only be filled in once the records are there, and it includes its own four
    // bytes: one record gives 4 + 4 + 520 = 528.
    memcpy(image.data(), &length, 4);
    return image;
}

TEST_F(ServerCommandTest, ABadSavedBlockIsRefusedAndLeavesTheRing)
{
    const struct
    {
        const char *what;
        std::vector<uint8_t> image;
        bool loads;
    } cases[] = {
        {"128 records", Block(128, 128), true},
        {"none", Block(0, 0), true},
        {"a count above the ring", Block(129, 129), false},
        {"a negative count", Block(-1, 0), false},
        {"fewer records than the count", Block(3, 2), false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        SV_ClearClientSlots();
        ServerClient *cl = Client(0);
        EXPECT_EQ(c.loads, Unarchive(0, c.image));
        // A refusal must come before anything is stored, so the ring still stands at 0.
        if (!c.loads)
        {
            EXPECT_EQ(0, cl->reliable.sequence);
        }
    }
    // A text without its end, or a flag that is neither 0 nor 1.
    for (int field : {0, 1})
    {
        std::vector<uint8_t> image = Block(1, 1);
        // Text begins at offset 8 and fills 512 bytes; the four bytes of the time follow, which
        // puts the flag at 524.
        if (field == 0)
            memset(image.data() + 8, 'e', SV_RELIABLE_COMMAND_SIZE);
        else
            image[8 + SV_RELIABLE_COMMAND_SIZE + 4] = 7;
        SV_ClearClientSlots();
        ServerClient *cl = Client(0);
        EXPECT_FALSE(Unarchive(0, image)) << field;
        EXPECT_EQ(0, cl->reliable.sequence);
    }
    // Commands still pending count against the ring's room.
    SV_ClearClientSlots();
    ServerClient *cl = Client(0);
    Queue(cl, {"e pending"});
    // 128 records alone would fit, as the first case above shows, but with one pending they make
    // 129. The block is refused whole, not loaded in part.
    EXPECT_FALSE(Unarchive(0, Block(128, 128)));
    EXPECT_EQ(1, cl->reliable.sequence);
}

// Seeded damage of the block: whatever the reader accepts leaves a ring of at
// most 128 unacknowledged commands, each one terminated and flagged 0 or 1.
TEST(ServerCommandArchiveMutationTest, DamagedBlocksNeverOverfillTheRing)
{
    // There is no fixture here, so the dvars and the console capture are set up by the test
    // itself.
    if (!Dvar_IsInitialized())
        Dvar_Init();
    Sys_SetConsoleCapture(testconsole::CaptureConsole);
    for (uint32_t i = 0; i < 200; ++i)
    {
        testrandom::Random rng = testrandom::Stream(69, "server commands", i);
        // Count and records are drawn separately from 0 to 129, so they mostly disagree and either
        // can exceed the ring.
        std::vector<uint8_t> image = Block((int)rng.Below(130), (int)rng.Below(130), i);
        const int flips = 1 + (int)rng.Below(8);
        for (int f = 0; f < flips; ++f)
        {
            // The length field is left out, as it is rewritten below. The image never shrinks
            // below 8 bytes, so the range drawn from is at least 4.
            const size_t at = 4 + rng.Below((uint32_t)image.size() - 4);
            switch (rng.Below(3))
            {
            case 0:
                image[at] = (uint8_t)rng.Next();
                break;
            case 1:
                image[at] ^= (uint8_t)(1u << rng.Below(8));
                break;
            default:
                // A cut keeps at least the length and the count; later rounds then damage what
                // remains.
                image.resize(at > 8 ? at : 8);
                break;
            }
        }
        const uint32_t length = (uint32_t)image.size();
        // Makes the stated length match the bytes left after any cuts.
        memcpy(image.data(), &length, 4);
        SV_ClearClientSlots();
        ServerClient *cl = SV_ClientSlot(0);
        cl->state = SV_CS_ACTIVE;
        // Either answer is allowed; the checks below hold the ring to its rules in both cases.
        const bool loaded = Unarchive(0, image);
        SCOPED_TRACE(i);
        const SvReliableRing &ring = cl->reliable;
        ASSERT_LE(ring.sequence - ring.acknowledge, SV_RELIABLE_COMMANDS);
        if (!loaded)
        {
            ASSERT_EQ(0, ring.sequence);
        }
        for (int n = ring.acknowledge + 1; n <= ring.sequence; ++n)
        {
            const SvReliableCommand *c = SV_ReliableCommand(cl, n);
            // Looks for the terminator within the slot's own size, without reading past it as a
            // string function could.
            ASSERT_TRUE(memchr(c->text, 0, sizeof(c->text)));
            ASSERT_TRUE(c->reliable == 0 || c->reliable == 1);
        }
    }
    Sys_SetConsoleCapture(nullptr);
    SV_ClearClientSlots();
}
} // namespace
