// The server's client slots: index checks, user info, remote connects and
// refusals, drops, voice, the command-file reader and the loopback player's
// spawn point.
#include <gtest/gtest.h>

#include <windows.h>

#include <limits.h>
#include <string.h>

#include <string>
#include <vector>

#include "collision/collision.h"
#include "game/g_local.h"
#include "server/sv_client_local.h"
#include "server/sv_local.h"
#include "server/sv_local_client.h"
#include "tests/support/command_file_damage.h"
#include "tests/support/sv_client_recorder.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_guard.h"
#include "tests/support/test_scr_strings.h"

namespace
{
using testerrors::RaiseOf;

using namespace svrecorder;

const uint8_t kAddress[4] = {10, 0, 0, 7};

// The recorder stands in for the game's calls, and its log, refusal and drop-again flag are
// globals that outlive a test. SetUp therefore puts each back to its resting value, and a test
// that sets one need not undo it.
class ClientSlotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Dvar_IsInitialized())
            Dvar_Init();
        // Registered only when absent, since another test in the process may have done it. The
        // upper limit is 4, so the counts of 2 and 1 set below are accepted. The value is then set
        // to 4 in either case, because a dvar already there may hold another count.
        if (!Dvar_FindVar("sv_maxclients"))
            Dvar_RegisterInt("sv_maxclients", 4, 1, 4, 0, "The maximum number of clients that can connect");
        Dvar_SetIntByName("sv_maxclients", 4);
        SV_ClearClientSlots();
        SV_SetClientGameCalls(&kClientRecorder);
        g_gameLog.clear();
        g_refusal = nullptr;
        g_dropAgainOnDisconnect = false;
    }
    void TearDown() override
    {
        SV_ClearClientSlots();
        SV_SetClientGameCalls(nullptr);
        Dvar_SetIntByName("sv_maxclients", 4);
    }
};

TEST_F(ClientSlotTest, NumbersOutsideTheSlotsAreRefusedAndIndexNothing)
{
    // Slot 1 is filled first, so that a later reading of free or active tells whether the count or
    // the slot decided it.
    ASSERT_EQ(nullptr, SV_ConnectRemoteClient(1, kAddress, "\\name\\one"));
    g_gameLog.clear();
    // With a count of 2, the numbers 2 and 3 are refused although the dvar's limit is 4: the check
    // goes by the current count, not by the most there can be.
    Dvar_SetIntByName("sv_maxclients", 2);
    EXPECT_EQ(2, SV_GetMaxClients());
    for (int bad : {-1, 2, 3, 4, 1023, INT_MIN, INT_MAX})
    {
        // SV_GetUserinfo is the one call in this loop expected to raise an error. The others must
        // come back with free, false, 0 or a refusal text, or do nothing.
        testerrors::Raised raised = RaiseOf([bad] { Userinfo(bad); });
        EXPECT_EQ(ERR_DROP, raised.code) << bad;
        EXPECT_EQ(ERR_LITERAL_MARKER "SV_GetUserinfo: bad index " + std::to_string(bad) + "\n", raised.message);
        EXPECT_EQ(SV_CS_FREE, SV_GetClientState(bad));
        EXPECT_FALSE(SV_IsClientLocal(bad));
        uint8_t address[4] = {};
        EXPECT_FALSE(SV_GetClientAddress(bad, address));
        EXPECT_EQ(0, SV_GetClientPing(bad));
        EXPECT_EQ(0, SV_GetClientLogId(bad));
        // Both numbers are checked: the listener's here, the talker's on the next line.
        EXPECT_FALSE(SV_ClientHearsVoiceFrom(bad, 1));
        EXPECT_FALSE(SV_ClientHearsVoiceFrom(1, bad));
        UserCmd cmd;
        // The filler makes the zero server time below a proof that SV_GetUsercmd cleared the
        // command, rather than left the caller's memory as it was.
        memset(&cmd, 0x5a, sizeof(cmd));
        SV_GetUsercmd(bad, &cmd);
        EXPECT_EQ(0, cmd.serverTime);
        // These calls hand nothing back. What shows that they did nothing is the empty game log
        // after the loop and slot 1 still being active.
        SV_SetUsercmd(bad, &cmd);
        SV_SetUserinfo(bad, "\\name\\x");
        SV_DropClient(bad, "GAME_X");
        SV_FreeClientSlot(bad);
        VoicePacket packet = {};
        SV_QueueVoicePacket(bad, &packet, 0);
        const char *refusal = SV_ConnectRemoteClient(bad, kAddress, "");
        ASSERT_NE(nullptr, refusal);
        EXPECT_EQ(ERR_LITERAL_MARKER "bad client slot " + std::to_string(bad), refusal);
    }
    // The streamed entry is evaluated only when the check fails, which means the log has at least
    // one entry to index.
    EXPECT_TRUE(g_gameLog.empty()) << g_gameLog[0];
    // The slot below the count is still there.
    EXPECT_EQ(SV_CS_ACTIVE, SV_GetClientState(1));
    Dvar_SetIntByName("sv_maxclients", 1);
    EXPECT_EQ(SV_CS_FREE, SV_GetClientState(1)) << "a slot past a smaller count is out of reach";
}

TEST_F(ClientSlotTest, ARemoteConnectStoresTheCutUserinfoAndBeginsOrIsRefusedAndFreed)
{
    // The text is 6 + 2000 characters, and the game is expected to see it cut to SV_USERINFO_SIZE
    // - 1, which leaves room for the terminating zero.
    const std::string longInfo = "\\name\\" + std::string(2000, 'n');
    ASSERT_EQ(nullptr, SV_ConnectRemoteClient(2, kAddress, longInfo.c_str()));
    EXPECT_EQ((std::vector<std::string>{"connect 2 " + longInfo.substr(0, SV_USERINFO_SIZE - 1), "begin 2"}),
              g_gameLog);
    EXPECT_EQ(SV_CS_ACTIVE, SV_GetClientState(2));
    EXPECT_FALSE(SV_IsClientLocal(2));
    uint8_t address[4] = {};
    ASSERT_TRUE(SV_GetClientAddress(2, address));
    EXPECT_EQ(0, memcmp(address, kAddress, 4));
    EXPECT_NE(0, SV_GetClientLogId(2));
    // Eight bytes hold seven characters and the zero, so the long name comes back as its
    // six-character key part and a single n.
    char small[8];
    SV_GetUserinfo(2, small, sizeof(small));
    EXPECT_STREQ("\\name\\n", small);

    // New user info replaces the old and tells the game.
    g_gameLog.clear();
    SV_SetUserinfo(2, "\\name\\two");
    // The 9 equals the length of "\name\two": six characters for the key and its separators, three
    // for the name.
    EXPECT_EQ((std::vector<std::string>{"userinfo 2 9"}), g_gameLog);
    EXPECT_EQ("\\name\\two", Userinfo(2));
    // A taken slot is not connected over.
    EXPECT_NE(nullptr, SV_ConnectRemoteClient(2, kAddress, "\\name\\three"));
    // The refused connect must leave the first client's info alone, so it is read back and not
    // only the refusal checked.
    EXPECT_EQ("\\name\\two", Userinfo(2));

    // A refusal frees the slot and is handed back; the game never begins the client.
    g_gameLog.clear();
    // The recorder answers the next connect with this text. The log then holds the connect but no
    // "begin 3", and the slot's info and address are gone again.
    g_refusal = "EXE_BANNED";
    const char *refusal = SV_ConnectRemoteClient(3, kAddress, "\\name\\banned");
    ASSERT_NE(nullptr, refusal);
    EXPECT_STREQ("EXE_BANNED", refusal);
    EXPECT_EQ((std::vector<std::string>{"connect 3 \\name\\banned"}), g_gameLog);
    EXPECT_EQ(SV_CS_FREE, SV_GetClientState(3));
    EXPECT_EQ("", Userinfo(3));
    EXPECT_FALSE(SV_GetClientAddress(3, address));
}

TEST_F(ClientSlotTest, ADropDisconnectsOnceLeavesAZombieAndKeepsItsReason)
{
    ASSERT_EQ(nullptr, SV_ConnectRemoteClient(1, kAddress, "\\name\\one"));
    sv.state = SS_GAME;   // the game hears of a drop while it runs
    g_gameLog.clear();
    g_dropAgainOnDisconnect = true;   // the disconnect's scripts ask again
    SV_DropClient(1, "GAME_DROPPEDFORINACTIVITY");
    // One entry only: the drop asked for from inside the disconnect must find nothing left to do,
    // or the two calls would repeat each other.
    EXPECT_EQ((std::vector<std::string>{"disconnect 1 state 4"}), g_gameLog);
    EXPECT_EQ(SV_CS_ZOMBIE, SV_GetClientState(1)) << "the slot waits for late packets";
    EXPECT_STREQ("GAME_DROPPEDFORINACTIVITY", SV_GetDropReason(1));
    // The user info is cleared by the drop while the reason stays readable on the zombie.
    EXPECT_EQ("", Userinfo(1));
    // A zombie has nothing to drop; a freed slot connects anew.
    SV_DropClient(1, "GAME_OTHER");
    EXPECT_EQ(1u, g_gameLog.size());
    EXPECT_STREQ("GAME_DROPPEDFORINACTIVITY", SV_GetDropReason(1));
    SV_FreeClientSlot(1);
    EXPECT_EQ(nullptr, SV_ConnectRemoteClient(1, kAddress, "\\name\\again"));
    SV_FreeClientSlot(1);
    EXPECT_EQ(SV_CS_FREE, SV_GetClientState(1));
    // The count is one disconnect from the drop, then a connect and a begin from the new client.
    // The second free adds no entry.
    EXPECT_EQ(3u, g_gameLog.size()) << "freeing a slot does not disconnect through the game";
    // The server state is a global that the fixture does not reset, so the test puts it back for
    // those that follow.
    sv.state = SS_DEAD;
}

TEST_F(ClientSlotTest, VoiceIsRecordedForAListenerThatTakesItAndBadSizesAreNot)
{
    ASSERT_EQ(nullptr, SV_ConnectRemoteClient(1, kAddress, "\\name\\one"));
    EXPECT_TRUE(SV_ClientHearsVoiceFrom(1, 0));
    // The third argument mutes the one talker, the fourth says whether the listener takes voice at
    // all: here talker 0 is silenced while talker 2 is still heard.
    SV_SetClientVoiceFlags(1, 0, true, true);
    EXPECT_FALSE(SV_ClientHearsVoiceFrom(1, 0));
    EXPECT_TRUE(SV_ClientHearsVoiceFrom(1, 2));
    SV_SetClientVoiceFlags(1, 0, false, false);
    EXPECT_FALSE(SV_ClientHearsVoiceFrom(1, 2)) << "a listener that takes no voice hears no one";
    EXPECT_FALSE(SV_ClientHearsVoiceFrom(2, 1)) << "a free slot hears nothing";

    VoicePacket packet = {};
    packet.dataSize = SV_VOICE_DATA_SIZE;
    // A different value in neighbouring bytes makes a short or shifted copy show up in the memcmp.
    for (int i = 0; i < SV_VOICE_DATA_SIZE; ++i)
        packet.data[i] = (uint8_t)i;
    // Queueing does not ask SV_ClientHearsVoiceFrom: the flags set last take no voice, and the
    // packet is still recorded.
    SV_QueueVoicePacket(1, &packet, 3);
    const ServerClient *cl = SV_ClientSlot(1);
    ASSERT_NE(nullptr, cl);
    EXPECT_EQ(1, cl->voicePacketCount);
    EXPECT_EQ(3, cl->voicePackets[0].talker);
    EXPECT_EQ(SV_VOICE_DATA_SIZE, cl->voicePackets[0].dataSize);
    EXPECT_EQ(0, memcmp(packet.data, cl->voicePackets[0].data, SV_VOICE_DATA_SIZE));
    // One below zero, one past the largest size, and both ends of int. These packets name talker
    // 2, so one written over the first entry would show as a changed talker.
    for (int size : {-1, SV_VOICE_DATA_SIZE + 1, INT_MIN, INT_MAX})
    {
        packet.dataSize = size;
        SV_QueueVoicePacket(1, &packet, 2);
    }
    SV_QueueVoicePacket(1, nullptr, 2);
    SV_QueueVoicePacket(2, &packet, 2);
    EXPECT_EQ(1, cl->voicePacketCount);
    EXPECT_EQ(3, cl->voicePackets[0].talker);
}

// ---------------------------------------------------------------------------
// The command-file reader.

SvCommandFile Parse(const std::string &text)
{
    SvCommandFile file;
    // The length is passed along, so the text may hold zero bytes. The returned verdict is
    // dropped; callers judge by the fields, and whoever receives commands frees them with
    // SV_FreeCommandFile.
    SV_ParseCommandFile(text.data(), (int)text.size(), &file);
    return file;
}

TEST(CommandFileTest, AGoodFileGivesItsCommandsWithTheirLines)
{
    SvCommandFile file = Parse("# a walk\norigin 1 2.5 -3\r\nangles 0 90 0 # facing north\n\n"
                               "50 0 127 -127 0 90 0\n\t100  0x400 0 0 -45 360 180\n150 4294967295 1 -1 1e2 0 0");
    EXPECT_TRUE(file.hasOrigin);
    EXPECT_EQ(2, file.originLine);
    EXPECT_FLOAT_EQ(2.5f, file.origin.y);
    EXPECT_FLOAT_EQ(-3, file.origin.z);
    EXPECT_TRUE(file.hasAngles);
    EXPECT_EQ(3, file.anglesLine);
    EXPECT_FLOAT_EQ(90, file.angles.y);
    ASSERT_EQ(3, file.commandCount) << file.badLine << ": " << file.fault;
    const UserCmd &a = file.commands[0].cmd;
    EXPECT_EQ(5, file.commands[0].line);
    EXPECT_EQ(50, a.serverTime);
    EXPECT_EQ(127, a.forwardmove);
    EXPECT_EQ(-127, a.rightmove);
    // Degrees become 65536ths of a turn: 90 * 65536 / 360 = 16384.
    EXPECT_EQ(16384, a.angles[1]);
    const UserCmd &b = file.commands[1].cmd;
    EXPECT_EQ(0x400, b.buttons);
    // -45 degrees is -8192, which wraps to 57344; 360 degrees is 65536, which wraps to 0.
    EXPECT_EQ(65536 - 8192, b.angles[0]) << "angles are 16 bits";
    EXPECT_EQ(0, b.angles[1]) << "a full turn is no turn";
    EXPECT_EQ(32768, b.angles[2]);
    const UserCmd &c = file.commands[2].cmd;
    EXPECT_EQ(7, file.commands[2].line);
    // 4294967295 sets all 32 bits, which a signed int reads as -1.
    EXPECT_EQ(-1, c.buttons) << "all 32 button bits";
    // 1e2 is 100 degrees, or 18204.4 units, kept as 18204.
    EXPECT_EQ(18204, c.angles[0]);
    SV_FreeCommandFile(&file);
    EXPECT_EQ(nullptr, file.commands);

    SvCommandFile empty = Parse("");
    EXPECT_EQ(0, empty.commandCount);
    EXPECT_FALSE(empty.hasOrigin);
    // Null text counts as an empty file even when a length is given with it.
    EXPECT_TRUE(SV_ParseCommandFile(nullptr, 10, &empty));
}

TEST(CommandFileTest, EachBadLineIsRefusedWithItsNumberAndFault)
{
    struct Case
    {
        std::string text;
        int line;
        const char *fault;
    };
    // The length of 16 is spelled out because a string built from the bare literal would end at
    // the zero byte. That byte sits inside the yaw field and must spoil the number, not end the
    // text.
    const std::string zero("50 0 0 0 0 9\0 0\n", 16);
    // Several values lie just past a limit: 128, 2147483648 and 0x100000000. -128 is refused too,
    // though a signed byte could hold it. An unknown word such as "walk" is taken for a command
    // line, and its field count is faulted before its time.
    const Case cases[] = {
        {"# a\n50 0 0 0 0 90 0\n100 0 0 0\n", 3, "a command is: time buttons forward right pitch yaw roll"},
        {"50 0 0 0 0 90 0 7\n", 1, "a command is: time buttons forward right pitch yaw roll"},
        {"50 0 0 0 0 90 0 7 8 9 10 11\n", 1, "a command is: time buttons forward right pitch yaw roll"},
        {"50 0 128 0 0 0 0\n", 1, "the forward and right moves are whole numbers from -127 to 127"},
        {"50 0 0 -128 0 0 0\n", 1, "the forward and right moves are whole numbers from -127 to 127"},
        {"\n\n-5 0 0 0 0 0 0\n", 3, "the time is a whole number of ms from 0, not '-5'"},
        {"2147483648 0 0 0 0 0 0\n", 1, "the time is a whole number of ms from 0, not '2147483648'"},
        {"99999999999999999999999 0 0 0 0 0 0\n", 1,
         "the time is a whole number of ms from 0, not '99999999999999999999999'"},
        {"5x 0 0 0 0 0 0\n", 1, "the time is a whole number of ms from 0, not '5x'"},
        {"50 jump 0 0 0 0 0\n", 1, "the buttons are a whole number of 32 bits, not 'jump'"},
        {"50 0x100000000 0 0 0 0 0\n", 1, "the buttons are a whole number of 32 bits, not '0x100000000'"},
        {"50 0 0 0 0 nan 0\n", 1, "the view angles are three numbers of degrees"},
        {"50 0 0 0 inf 0 0\n", 1, "the view angles are three numbers of degrees"},
        {"50 0 0 0 0 0 1000001\n", 1, "the view angles are three numbers of degrees"},
        {"50 0 0 0 0 0 " + std::string(300, '1') + "\n", 1, "the view angles are three numbers of degrees"},
        {zero, 1, "the view angles are three numbers of degrees"},
        {"50 0 0 0 0 0 0\norigin 0 0 0\n", 2, "origin comes before the first command"},
        {"50 0 0 0 0 0 0\nangles 0 0 0\n", 2, "angles comes before the first command"},
        {"origin 1 2\n", 1, "origin takes three numbers"},
        {"angles 1 2 x\n", 1, "angles takes three numbers"},
        {"walk 1 2 3\n", 1, "a command is: time buttons forward right pitch yaw roll"},
    };
    for (const Case &c : cases)
    {
        SvCommandFile file;
        EXPECT_FALSE(SV_ParseCommandFile(c.text.data(), (int)c.text.size(), &file)) << c.text;
        EXPECT_EQ(c.line, file.badLine) << c.text;
        EXPECT_STREQ(c.fault, file.fault) << c.text;
        EXPECT_EQ(0, file.commandCount) << "a refused file keeps no command";
        EXPECT_EQ(nullptr, file.commands);
    }
}

// A damaged file, read from a buffer that ends where a no-access page begins
// (the file's bytes hold no terminating zero), keeps sound commands or is
// refused with the bad line and one of the reader's faults.
TEST(CommandFileTest, SeededDamagedFilesKeepSoundCommandsOrAreRefusedWithTheirLine)
{
    const std::string good = commanddamage::SampleFile();
    int refused = 0;
    for (uint32_t i = 0; i < 400; ++i)
    {
        // The case number goes into the stream and into the failure message, so a failing case can
        // be found and repeated.
        testrandom::Random rng = testrandom::Stream(20270104, "command file", i);
        const std::string text = commanddamage::Damage(rng, good);
        testguard::GuardedBuffer buffer(text.data(), text.size());
        ASSERT_TRUE(buffer.ok);
        SvCommandFile file;
        const bool kept = SV_ParseCommandFile((const char *)buffer.data, (int)text.size(), &file);
        ASSERT_EQ("", commanddamage::Check(kept, file, text))
            << "case " << i << ": " << file.badLine << ": " << file.fault;
        refused += !kept;
        SV_FreeCommandFile(&file);
    }
    // Between 41 and 359 of the 400 files must be refused. If the damage broke nearly all of them
    // or nearly none, one of the two outcomes would go almost untested.
    EXPECT_GT(refused, 40) << "the damage reaches the reader's refusals";
    EXPECT_LT(refused, 360) << "and leaves some files good";
}

}   // namespace

// The stand-in's spawn point: the first in-use "info_player_deathmatch" once
// its think has run, never the player entity, whose class name is still none.
TEST(LoopbackSpawnPointTest, TheFirstGroundedDeathmatchPointAndNoPlayer)
{
    if (!Dvar_IsInitialized())
        Dvar_Init();
    if (!Scr_IsStringTableOpen(SCRIPTINSTANCE_SERVER))
        testscr::InitStrings(SCRIPTINSTANCE_SERVER);
    Scr_CreateConstStrings();
    // With the entities zeroed, only those marked below are in use, and their class names are 0.
    memset(g_entities, 0, sizeof(g_entities));
    const int savedCount = level.num_entities;
    level.num_entities = 8;
    Vec3 origin = {1, 2, 3}, angles = {4, 5, 6};
    EXPECT_FALSE(SV_FindGroundedSpawnPoint(&origin, &angles)) << "no point";
    g_entities[0].inUse = 1;   // the connected player, not spawned yet
    g_entities[0].client = &g_clients[0];
    const ScrStringId deathmatch = scr_const.info_player_deathmatch;
    // The player's class name is 0 as well, so a plain comparison would now take entity 0 for a
    // spawn point.
    scr_const.info_player_deathmatch = 0;   // names not made: nothing is a spawn point
    EXPECT_FALSE(SV_FindGroundedSpawnPoint(&origin, &angles));
    scr_const.info_player_deathmatch = deathmatch;
    g_entities[3].inUse = 1;
    g_entities[3].classname = scr_const.info_player_deathmatch;
    g_entities[3].currentOrigin = {10, -200, 0.125f};
    g_entities[3].currentAngles = {0, 90, 0};
    g_entities[3].nextthink = 100;
    // The copy gives entity 5 the same class name; it then gets its own place and a think that has
    // run. The search must still wait for entity 3 and not pass on to the ready one.
    g_entities[5] = g_entities[3];
    g_entities[5].currentOrigin = {50, 50, 0};
    g_entities[5].nextthink = 0;
    EXPECT_FALSE(SV_FindGroundedSpawnPoint(&origin, &angles)) << "the first point is not on the floor yet";
    g_entities[3].nextthink = 0;
    ASSERT_TRUE(SV_FindGroundedSpawnPoint(&origin, &angles));
    EXPECT_FLOAT_EQ(-200, origin.y);
    EXPECT_FLOAT_EQ(90, angles.y);
    // Once entity 3 is out of use, entity 5 becomes the first point.
    g_entities[3].inUse = 0;
    ASSERT_TRUE(SV_FindGroundedSpawnPoint(&origin, &angles));
    EXPECT_FLOAT_EQ(50, origin.x);
    // The entities and their count are globals, so they are left empty and restored for later
    // tests.
    memset(g_entities, 0, sizeof(g_entities));
    level.num_entities = savedCount;
}
