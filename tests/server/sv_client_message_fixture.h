// A remote client in slot 1 of a running server without a game module, and
// the packets it sends: client commands, batches of keyed user commands and
// raw operation codes, compressed as the client compresses them and handed
// to SV_ExecuteClientMessage behind the words SV_PacketEvent reads. What
// reaches the game is recorded.
#pragma once

#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "game/g_local.h"
#include "net/net.h"
#include "server/sv_client_message_local.h"
#include "server/sv_client_local.h"
#include "server/sv_local.h"
#include "tests/server/sv_test_env.h"

namespace svmsgtest
{
using testconsole::g_console;

// A slot made by Reconnect last ran a command at kServerTime - 100, so a default batch from Moves
// starts at 99901 and stays at or below the server's time for up to 100 commands.
enum
{
    kSlot = 1,
    kCurrentWeapon = 3,
    kHeldWeapon = 5,
    kCurrentOffhand = 2,
    kServerTime = 100000,
};

// What the game was asked, in order.
inline std::vector<std::string> g_calls;
inline std::vector<UserCmd> g_thoughts;   // each command the game ran

// The server passes only the slot number, so the command is read back through SV_GetUsercmd during
// the call. Both lists grow together: entry n of g_thoughts belongs to the nth "think" line of
// g_calls.
inline void RecordThink(int clientNum)
{
    UserCmd cmd;
    SV_GetUsercmd(clientNum, &cmd);
    g_thoughts.push_back(cmd);
    g_calls.push_back("think " + std::to_string(clientNum));
}
inline void RecordCommandTime(int clientNum, int serverTime)
{
    g_calls.push_back("time " + std::to_string(clientNum) + " " + std::to_string(serverTime));
}
// Rebuilds the command from its split arguments, name included, with one space before each, so an
// argument that holds a space looks the same as two arguments.
inline void RecordCommand(int clientNum)
{
    std::string text = "command " + std::to_string(clientNum);
    for (int i = 0; i < Cmd_ServerArgc(); ++i)
        text += std::string(" ") + Cmd_ServerArgv(i);
    g_calls.push_back(text);
}
// Leaves no line in g_calls, unlike the begin, userinfo and disconnect recorders.
inline const char *RecordConnect(int, unsigned)
{
    return nullptr;
}
inline void RecordBegin(int clientNum)
{
    g_calls.push_back("begin " + std::to_string(clientNum));
}
inline void RecordUserinfo(int clientNum)
{
    g_calls.push_back("userinfo " + std::to_string(clientNum));
}
inline void RecordDisconnect(int clientNum)
{
    g_calls.push_back("disconnect " + std::to_string(clientNum));
}
inline void NoSpawn(GameEntity *, const float *, const float *) {}
inline bool NoSpawnPoint(Vec3 *, Vec3 *)
{
    return false;
}
// The entries are matched by position. Begin, userinfo, disconnect and think share one signature,
// so swapping two of them still compiles and records events under the wrong name.
inline const SvClientGameCalls kRecordingGame = {
    RecordConnect, RecordBegin, RecordUserinfo, RecordDisconnect, RecordThink, RecordCommandTime, NoSpawn, NoSpawnPoint,
};

// One client packet's payload as it is written, before compression.
class ClientPacket
{
public:
    // msg writes into this object's own data array, so a copy of a packet would go on writing into
    // the buffer of the one it was copied from.
    explicit ClientPacket(ServerClient *client) : cl(client) { MSG_Init(&msg, data, sizeof(data)); }
    ClientPacket &Op(int code)
    {
        MSG_WriteBits(&msg, code, 3);
        return *this;
    }
    ClientPacket &Command(int sequence, const std::string &text)
    {
        Op(2);
        MSG_WriteLong(&msg, sequence);
        MSG_WriteString(&msg, text.c_str());
        return *this;
    }
    // count commands, the first at the client's next time, each 1 ms after
    // the one before; edit changes command i before it is written.
    ClientPacket &Moves(int count, const std::function<void(UserCmd &, int)> &edit = {}, bool delta = true)
    {
        Op(delta ? 0 : 1);
        MSG_WriteByte(&msg, count);
        // The key is taken from the slot as it stands now. A test that changes messageAcknowledge
        // or the reliable acknowledge has to do so before calling Moves, or the server decodes
        // with another key.
        const int key = MSG_UsercmdKey(sv.checksumFeed, cl->messageAcknowledge,
                                       SV_ReliableCommand(cl, cl->reliable.acknowledge)->text);
        static PlayerState empty;
        // The first command is coded against the one the player state gives; a slot without an
        // entity or game client uses the zeroed static state instead.
        const PlayerState *ps = cl->gentity && cl->gentity->client ? &cl->gentity->client->ps : &empty;
        UserCmd previous;
        MSG_UsercmdFromPlayerState(ps, &previous);
        for (int i = 0; i < count; ++i)
        {
            // Fields not set below carry over from the command before, so an edit to the buttons
            // of command 2 also shows in command 3. Time, weapon, offhand and forwardmove are set
            // afresh for each command.
            UserCmd cmd = previous;
            cmd.serverTime = cl->lastUsercmd.serverTime + 1 + i;
            cmd.weapon = kCurrentWeapon;
            cmd.offHandIndex = kCurrentOffhand;
            // Numbers the commands, so a test can tell from g_thoughts which of them ran.
            cmd.forwardmove = (int8_t)i;
            if (edit)
                edit(cmd, i);
            MSG_WriteDeltaUsercmd(&msg, key, &previous, &cmd);
            previous = cmd;
        }
        for (int i = 0; i < 4; ++i)
            MSG_WriteLong(&msg, 0x41200000 + i);   // 10.0f and neighbours
        return *this;
    }
    // Command and Moves do not close the payload; the test ends it with this, or leaves it open on
    // purpose.
    ClientPacket &End() { return Op(3); }
    // The payload as the channel carries it: mode byte and code.
    std::vector<uint8_t> Compressed() const
    {
        // One byte more than the payload leaves room for the mode byte; the second resize cuts the
        // buffer to the length really written.
        std::vector<uint8_t> out((size_t)msg.curSize + 1);
        out.resize((size_t)MSG_CompressPacket(msg.curSize, data, out.data()));
        return out;
    }

    ServerClient *cl;
    Msg msg;
    uint8_t data[16384];
};

// A test builds a payload with Packet, feeds it to the slot in cl with Run, and reads the outcome
// from g_calls, g_thoughts and the slot itself. The server's entity pool points into this object
// while a test runs, so TearDown must put the earlier pool back.
class ClientMessageTest : public svtest::SlotsTest
{
protected:
    void SetUp() override
    {
        svtest::StartServerDvarsOnce();
        SlotsTest::SetUp();
        Dvar_SetIntByName("developer", 1);
        Dvar_SetBoolByName("sv_floodProtect", true);
        Dvar_SetBoolByName("sv_pure", false);
        g_calls.clear();
        g_thoughts.clear();
        savedState = sv.state;
        savedTime = svs.time;
        sv.state = SS_GAME;
        svs.time = kServerTime;
        // Entity 0 is looked up only when the pool has entries; otherwise null is what TearDown
        // restores.
        previousEntities = SV_GetGameEntityCount() ? SV_GentityNum(0) : nullptr;
        previousEntityCount = SV_GetGameEntityCount();
        memset(entities, 0, sizeof(entities));
        memset(clients, 0, sizeof(clients));
        for (int i = 0; i < SV_MAX_CLIENTS; ++i)
        {
            entities[i].client = &clients[i];
            clients[i].ps.weapon = kCurrentWeapon;
            clients[i].ps.offHandIndex = kCurrentOffhand;
            // One bit per weapon number: 3, 5 and 2 give 8 + 32 + 4 = 44. The player owns
            // kHeldWeapon without having it in hand, and any other number is a weapon the player
            // lacks.
            clients[i].ps.weapons[0] = (1u << kCurrentWeapon) | (1u << kHeldWeapon) | (1u << kCurrentOffhand);
        }
        SV_SetGameEntityPools(entities, SV_MAX_CLIENTS, (int)sizeof(GameEntity), nullptr, 0, nullptr, 0, nullptr, 0);
        SV_SetClientGameCalls(&kRecordingGame);
        SV_SetGameClientCommand(RecordCommand);
        Reconnect();
    }
    void TearDown() override
    {
        SV_SetGameClientCommand(nullptr);
        SV_SetClientGameCalls(nullptr);
        // Runs while the fixture's entities are still the server's pool, since the slots point to
        // them.
        SlotsTest::TearDown();
        SV_SetGameEntityPools(previousEntities, previousEntityCount, (int)sizeof(GameEntity), nullptr, 0, nullptr, 0,
                              nullptr, 0);
        sv.state = savedState;
        svs.time = savedTime;
        Dvar_SetIntByName("developer", 0);
    }

    // A slot (kSlot unless named) active again for a remote peer (or the
    // loopback client), fresh as a connect leaves it.
    void Reconnect(int type = NA_IP, int slot = kSlot)
    {
        // Packet, Run and LastReliableCommand follow cl, so after a call with another slot they
        // act on that one.
        cl = &svs.clients[slot];
        memset(cl, 0, sizeof(*cl));
        cl->state = SV_CS_ACTIVE;
        NetAdr from = {};
        from.type = type;
        from.ip[0] = 10;
        from.ip[3] = 2;
        from.port = 0x1234;
        from.routerSlot = NET_ROUTER_SLOT_SOCKET;
        Netchan_Setup(NS_SERVER, &cl->netchan, from, 77, cl->netchanOutgoingBuffer, sizeof(cl->netchanOutgoingBuffer),
                      cl->netchanFragmentBuffer, sizeof(cl->netchanFragmentBuffer));
        // With 40 as the next message to send, 39 is the last one sent, so the client is fully up
        // to date and well past its game state in message 1.
        cl->netchan.outgoingSequence = 40;
        cl->messageAcknowledge = 39;
        cl->gamestateMessageNum = 1;
        cl->lastServerId = sv_serverId;
        cl->gentity = &entities[slot];
        cl->rate = 25000;
        cl->snapshotMsec = 50;
        // 127 has the low seven bits set, one for each statistics packet 0 to 6.
        cl->statPacketsReceived = 127;
        I_strncpyz(cl->name, "Peer", sizeof(cl->name));
        I_strncpyz(cl->userinfo, "\\name\\Peer", sizeof(cl->userinfo));
        cl->lastUsercmd.serverTime = kServerTime - 100;
        // Cleared last, so a test sees only what happens after the reconnect.
        g_calls.clear();
        g_thoughts.clear();
        g_console.clear();
    }

    ClientPacket Packet() { return ClientPacket(cl); }
    void Run(const ClientPacket &packet) { RunPayload(packet.Compressed()); }
    void RunPayload(std::vector<uint8_t> payload)
    {
        Msg msg;
        memset(&msg, 0, sizeof(msg));
        // An empty vector may have no storage to point to, so the server is given a single zero
        // byte instead.
        if (payload.empty())
            payload.push_back(0);
        MSG_InitReadOnly(&msg, payload.data(), (int)payload.size());
        SV_ExecuteClientMessage(cl, &msg);
    }

    int ThinkCount() const { return (int)g_thoughts.size(); }
    std::vector<std::string> GameCommands() const
    {
        std::vector<std::string> out;
        for (const std::string &call : g_calls)
        {
            // Searching backwards from position 0 can match only at the start of the line, so this
            // is a prefix test; the order of the calls is kept.
            if (call.rfind("command ", 0) == 0)
                out.push_back(call);
        }
        return out;
    }
    std::string LastReliableCommand() const { return SV_ReliableCommand(cl, cl->reliable.sequence)->text; }

    ServerClient *cl = nullptr;
    GameEntity entities[SV_MAX_CLIENTS];
    GameClient clients[SV_MAX_CLIENTS];
    GameEntity *previousEntities = nullptr;
    int previousEntityCount = 0;
    int savedState = 0;
    int savedTime = 0;
};
}   // namespace svmsgtest
