// The server in process and four client connections over UDP on 127.0.0.1,
// every datagram both ways through a seeded lossy relay (a fifth dropped,
// some repeated, the rest reordered within five) on the test's clock. The
// clients join, the server's reliable commands reach each of them once and
// in order, and after each scripted change of the world every client's
// entities equal the server's within two seconds. Nobody times out.
#include <gtest/gtest.h>

#include <winsock2.h>

#include <stdlib.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/mapwriter/mapwriter.h"

#include "client/client.h"
#include "server/sv_client_local.h"
#include "server/sv_local.h"
#include "tests/net/net_test_env.h"
#include "tests/server/sv_lossy_relay.h"
#include "tests/server/sv_test_env.h"
#include "tests/support/sv_client_recorder.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_fs.h"
#include "tests/support/test_random.h"
#include "tests/support/test_scr_strings.h"

namespace
{
enum
{
    CLIENTS = 4,
    ENTITIES = 24,
    TICK_MSEC = 50,
    CONVERGE_MSEC = 2000,
};

// One client: its connection record, its own socket and the server
// commands it has taken from its ring, in the order it took them.
struct Client
{
    std::unique_ptr<ClNetConnection> conn{new ClNetConnection()};
    SOCKET socket = INVALID_SOCKET;
    int port = 0;   // network order
    int commandsTaken = 0;
    std::vector<std::string> commands;
};

class ConvergenceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { svtest::StartServerDvarsOnce(); }
    void SetUp() override
    {
        nettest::Reset(true);
        ASSERT_NE(NET_IPSocket(), INVALID_SOCKET);
        com_errorEntered = 0;
        Dvar_SetBool(useFastFile, false);
        Com_InitHunkMemoryOfSize(32 << 20);
        if (!Scr_IsStringTableOpen(SCRIPTINSTANCE_SERVER))
            testscr::InitStrings(SCRIPTINSTANCE_SERVER);
        root = fstest::MakeRoot("svconverge");
        fileSystem.Start(root);
        mapwriter::World world = mapwriter::SampleWorld();
        world.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
        const std::vector<uint8_t> map = mapwriter::BuildDirectory(31, mapwriter::WorldLumps(world, 31));
        fstest::WriteEveryByte(root + "\\base\\main_shared\\maps\\sample.d3dbsp", std::string(map.begin(), map.end()));
        SV_SetGameModuleCalls(&svrecorder::kNoGame);
        SV_SetClientGameCalls(&svrecorder::kClientRecorder);
        svrecorder::g_gameLog.clear();
        svrecorder::g_refusal = nullptr;
        svrecorder::g_spawnPointReady = true;
        entities.assign(ENTITIES, GameEntity());
        gameClients.assign(CLIENTS, GameClient());
        for (int i = 0; i < CLIENTS; ++i)
            gameClients[(size_t)i].ps.clientNum = i;
        SV_SetGameEntityPools(entities.data(), ENTITIES, (int)sizeof(GameEntity), gameClients.data(),
                              (int)sizeof(GameClient), nullptr, 0, nullptr, 0);
        Dvar_SetIntByName("sv_fps", 20);
        Dvar_SetFromStringByName("sv_maxclients", "4", DVAR_SOURCE_INTERNAL);
        Dvar_SetFromStringByName("party_joinInProgressAllowed", "1", DVAR_SOURCE_INTERNAL);
        testerrors::Raised raised = testerrors::RaiseOf([] { SV_SpawnServer("sample", false, false); });
        ASSERT_EQ(-1, raised.code) << raised.message;
        ASSERT_EQ(SS_GAME, SV_GetState());
        SV_SetGameEntityPools(entities.data(), ENTITIES, (int)sizeof(GameEntity), gameClients.data(),
                              (int)sizeof(GameClient), nullptr, 0, nullptr, 0);
        NET_StringToAdr(("127.0.0.1:" + std::to_string(NET_IPPort())).c_str(), &serverAddress);
        serverPort = htons((u_short)NET_IPPort());
    }
    void TearDown() override
    {
        relay.reset();
        for (Client &c : clients)
        {
            if (c.socket != INVALID_SOCKET)
                closesocket(c.socket);
        }
        SV_Shutdown("EXE_SERVERQUIT");
        // The pools are this fixture's: the server must not keep them.
        SV_SetGameEntityPools(nullptr, 0, (int)sizeof(GameEntity), nullptr, 0, nullptr, 0, nullptr, 0);
        SV_SetGameModuleCalls(nullptr);
        SV_SetClientGameCalls(nullptr);
        Com_FreeBsp();
        Hunk_ShutdownMemory();
        Com_ReleaseHunkMemory();
        fileSystem.Stop();
        fstest::RemoveTree(root);
        NET_SetSocketCalls(nullptr);
        NET_CloseSockets();
    }

    void OpenClients(uint32_t seed)
    {
        relay.reset(new svrelay::LossyRelay(testrandom::Stream(seed, "relay"), 20, 10));
        for (int i = 0; i < CLIENTS; ++i)
        {
            Client &c = clients[i];
            c.socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
            ASSERT_NE(c.socket, INVALID_SOCKET);
            u_long nonBlocking = 1;
            sockaddr_in local = {};
            local.sin_family = AF_INET;
            local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ASSERT_NE(ioctlsocket(c.socket, FIONBIO, &nonBlocking), SOCKET_ERROR);
            ASSERT_NE(bind(c.socket, (const sockaddr *)&local, sizeof(local)), SOCKET_ERROR);
            int length = sizeof(local);
            getsockname(c.socket, (sockaddr *)&local, &length);
            c.port = local.sin_port;
            relay->Use(c.socket);
            const std::string userinfo = "\\name\\converge" + std::to_string(i) + "\\rate\\25000\\snaps\\20";
            CL_NetConnect(c.conn.get(), serverAddress, 0x400 + i * 17, userinfo.c_str(), now);
        }
        relay->Use(INVALID_SOCKET);
    }

    // One tick of the test clock: the relay lets go of what waited, the
    // server reads and runs its frame, then each client reads, moves and
    // sends.
    void Tick()
    {
        now += TICK_MSEC;
        relay->Tick(now);
        static uint8_t buffer[CL_NET_MESSAGE_BUFFER];
        NetAdr from;
        Msg msg;
        relay->Use(INVALID_SOCKET);
        while (relay->Pending(NET_IPSocket(), serverPort))
        {
            MSG_Init(&msg, buffer, sizeof(buffer));
            if (!NET_GetPacket(&from, &msg))
                break;
            SV_PacketEvent(&from, &msg);
        }
        SV_Frame(TICK_MSEC);
        for (Client &c : clients)
        {
            relay->Use(c.socket);
            while (relay->Pending(c.socket, c.port))
            {
                MSG_Init(&msg, buffer, sizeof(buffer));
                if (!NET_GetPacket(&from, &msg))
                    break;
                CL_NetPacketEvent(c.conn.get(), from, &msg, now);
            }
            TakeCommands(&c);
            if (c.conn->state >= CA_PRIMED)
            {
                UserCmd move = {};
                move.serverTime = SV_GetServerTime();
                move.weapon = (uint8_t)c.conn->selectedWeapon;
                CL_NetAddMove(c.conn.get(), &move);
            }
            CL_NetFrame(c.conn.get(), now);
        }
        relay->Use(INVALID_SOCKET);
    }

    // The server commands that arrived since the last look, oldest first.
    static void TakeCommands(Client *c)
    {
        for (; c->commandsTaken < c->conn->serverCommandSequence; ++c->commandsTaken)
            c->commands.push_back(c->conn->serverCommands[(c->commandsTaken + 1) & (CL_NET_COMMAND_RING - 1)]);
    }

    bool AllActive() const
    {
        for (int i = 0; i < CLIENTS; ++i)
        {
            if (SV_GetClientState(i) != SV_CS_ACTIVE || clients[i].conn->state != CA_ACTIVE)
                return false;
        }
        return true;
    }

    std::string Status() const
    {
        std::string text;
        for (int i = 0; i < CLIENTS; ++i)
            text += "slot " + std::to_string(i) + ": " + std::to_string(SV_GetClientState(i)) + "; client " +
                    std::to_string(i) + ": " + std::to_string(clients[i].conn->state) + " " + clients[i].conn->reason +
                    "\n";
        return text + "relay: " + std::to_string(relay->sent) + " sent, " + std::to_string(relay->dropped) +
               " dropped, " + std::to_string(relay->duplicated) + " repeated, " + std::to_string(relay->reordered) +
               " overtaken\n";
    }

    // Puts entity n in the world where it stands, inside the sample room
    // that the view sees whole (integral positions, which every coding
    // carries exactly), or takes it out.
    void Place(int n, int eType, float x, float y, int index = 3)
    {
        GameEntity &e = entities[(size_t)n];
        e.s.number = n;
        e.s.eType = eType;
        e.s.index = index;
        e.s.lerp.pos.trType = TR_STATIONARY;
        e.s.lerp.pos.trBase[0] = x;
        e.s.lerp.pos.trBase[1] = y;
        e.s.lerp.pos.trBase[2] = 40;
        e.currentOrigin = {x, y, 40};
        e.mins = {-16, -16, 0};
        e.maxs = {16, 16, 72};
        e.contents = 1;
        SV_LinkEntity(&e);
    }
    void Remove(int n) { SV_UnlinkEntity(&entities[(size_t)n]); }

    // The entities the client in slot may see: every linked one but its own,
    // those never sent and those its mask leaves out.
    std::vector<int> Expected(int slot) const
    {
        std::vector<int> numbers;
        for (int n = 0; n < ENTITIES; ++n)
        {
            const GameEntity &e = entities[(size_t)n];
            if (e.linked && n != slot && !(e.svFlags & 1) && !(e.clientMask[slot >> 5] & (1u << (slot & 31))))
                numbers.push_back(n);
        }
        return numbers;
    }

    // What a client's last snapshot gets wrong against the server's world
    // ("" when nothing): the entity numbers, then each state as the
    // protocol sees it (its delta against the game's state writes nothing).
    std::string Mismatch(const Client &c) const
    {
        const ClNetSnapshot *snap = CL_NetLastSnapshot(c.conn.get());
        if (!snap)
            return "no snapshot";
        const int slot = c.conn->clientNum;
        const std::vector<int> want = Expected(slot);
        std::vector<int> got;
        for (int k = 0; k < snap->numEntities; ++k)
            got.push_back(CL_NetSnapshotEntity(c.conn.get(), snap, k)->number);
        if (got != want)
        {
            std::string text = "slot " + std::to_string(slot) + " has";
            for (int n : got)
                text += " " + std::to_string(n);
            text += ", the server";
            for (int n : want)
                text += " " + std::to_string(n);
            return text;
        }
        static uint8_t scratch[4096];
        for (int k = 0; k < snap->numEntities; ++k)
        {
            const EntityState *state = CL_NetSnapshotEntity(c.conn.get(), snap, k);
            Msg msg;
            MSG_Init(&msg, scratch, (int)sizeof(scratch));
            msg.lastEntityRef = -1;
            if (MSG_WriteDeltaEntity(&msg, snap->serverTime, state, &entities[(size_t)state->number].s, 0) != 0)
                return "slot " + std::to_string(slot) + ": entity " + std::to_string(state->number) + " differs";
        }
        return "";
    }
    std::string Mismatches() const
    {
        std::string text;
        for (const Client &c : clients)
        {
            const std::string wrong = Mismatch(c);
            if (!wrong.empty())
                text += wrong + "\n";
        }
        return text;
    }
    // Ticks until every client's entities equal the server's; -1 when they
    // do not within the limit.
    int TicksToConverge()
    {
        for (int tick = 1; tick <= CONVERGE_MSEC / TICK_MSEC; ++tick)
        {
            Tick();
            if (Mismatches().empty())
                return tick;
        }
        return -1;
    }

    std::string root;
    fstest::OwnFileSystem fileSystem;
    std::vector<GameEntity> entities;
    std::vector<GameClient> gameClients;
    std::unique_ptr<svrelay::LossyRelay> relay;
    Client clients[CLIENTS];
    NetAdr serverAddress = {};
    int serverPort = 0;
    int now = 1000;
};

TEST_F(ConvergenceTest, FourClientsJoinThroughALossyRelayAndTakeEachReliableCommandOnceInOrder)
{
    OpenClients(20261230);
    // The join's connectionless steps go again only every 3 s when lost.
    for (int tick = 0; tick < 1200 && !AllActive(); ++tick)
        Tick();
    ASSERT_TRUE(AllActive()) << Status();

    // Commands for everyone, now and then several in one frame, while the
    // relay keeps losing and shuffling the messages that carry them. Their
    // kind ('x') is one a newer command never replaces.
    std::vector<std::string> sent;
    testrandom::Random rng = testrandom::Stream(20261230, "commands");
    for (int tick = 0; tick < 200; ++tick)
    {
        const int burst = (int)rng.Below(3);
        for (int k = 0; k < burst; ++k)
        {
            sent.push_back("x note " + std::to_string(sent.size()));
            SV_SendServerCommand(nullptr, 1, "%s", sent.back().c_str());
        }
        Tick();
    }
    for (int tick = 0; tick < CONVERGE_MSEC / TICK_MSEC; ++tick)
        Tick();
    for (int i = 0; i < CLIENTS; ++i)
    {
        std::vector<std::string> notes;
        for (const std::string &command : clients[i].commands)
        {
            if (command.compare(0, 7, "x note ") == 0)
                notes.push_back(command);
        }
        EXPECT_EQ(sent, notes) << "client " << i;
        EXPECT_EQ(SV_CS_ACTIVE, SV_GetClientState(i)) << Status();
    }
    EXPECT_GT(relay->dropped, 0);
    EXPECT_GT(relay->duplicated, 0);
    EXPECT_GT(relay->reordered, 0);
}

// Ten changes of the world while the relay loses, repeats and reorders: the
// entities a client sees follow within two seconds each time, whatever the
// change (moves, new entities, removals, a reused slot, a mask that hides an
// entity from one client, one never sent), and nobody times out.
TEST_F(ConvergenceTest, AfterEachOfTenChangesEveryClientsEntitiesEqualTheServersWithinTwoSeconds)
{
    for (int i = 0; i < CLIENTS; ++i)
        gameClients[(size_t)i].ps.origin[2] = 40;
    OpenClients(20261231);
    for (int tick = 0; tick < 1200 && !AllActive(); ++tick)
        Tick();
    ASSERT_TRUE(AllActive()) << Status();
    for (int slot = 0; slot < CLIENTS; ++slot)
        Place(slot, ET_PLAYER, -48.0f + 32.0f * (float)slot, -40);
    const int kinds[] = {ET_GENERAL, ET_SCRIPTMOVER, ET_ITEM, ET_MISSILE};
    for (int n = 4; n < 16; ++n)
        Place(n, kinds[n % 4], -56.0f + 5.0f * (float)(n - 4), 30);

    const int hiddenFrom = clients[0].conn->clientNum;
    const std::vector<std::pair<const char *, std::function<void()>>> changes = {
        {"movers move", [&] {
             for (int n = 4; n < 16; n += 2)
                 Place(n, kinds[n % 4], -50.0f + 5.0f * (float)(n - 4), 20);
         }},
        {"new entities", [&] {
             Place(16, ET_GENERAL, 20, -20);
             Place(17, ET_ITEM, -20, -20, 9);
         }},
        {"an entity goes", [&] { Remove(5); }},
        {"a slot reused", [&] {
             Remove(6);
             entities[6].s.lerp.useCount++;
             Place(6, ET_GENERAL, 10, -10, 12);
         }},
        {"angles and flags", [&] {
             for (int n = 8; n < 12; ++n)
             {
                 entities[(size_t)n].s.lerp.apos.trBase[1] = 90.0f;
                 entities[(size_t)n].s.lerp.eFlags = 0x40;
             }
         }},
        {"hidden from one client", [&] { entities[7].clientMask[hiddenFrom >> 5] |= 1u << (hiddenFrom & 31); }},
        {"never sent", [&] { entities[8].svFlags |= 1; }},
        {"a type and model change", [&] {
             entities[9].s.eType = ET_ITEM;
             entities[9].s.index = 21;
         }},
        {"shown again", [&] {
             entities[7].clientMask[0] = entities[7].clientMask[1] = 0;
             entities[8].svFlags &= (uint16_t)~1u;
         }},
        {"everything moves, more arrive", [&] {
             for (int n = 0; n < 18; ++n)
             {
                 if (entities[(size_t)n].linked)
                 {
                     entities[(size_t)n].s.lerp.pos.trBase[0] += 4;
                     entities[(size_t)n].s.lerp.pos.trBase[1] -= 4;
                 }
             }
             for (int n = 18; n < ENTITIES; ++n)
                 Place(n, kinds[n % 4], -56.0f + 5.0f * (float)(n - 4), 45);
         }},
    };
    ASSERT_GT(TicksToConverge(), 0) << "the first world\n" << Mismatches() << Status();
    for (const auto &change : changes)
    {
        change.second();
        const int ticks = TicksToConverge();
        EXPECT_GT(ticks, 0) << change.first << "\n" << Mismatches() << Status();
    }
    for (int i = 0; i < CLIENTS; ++i)
        EXPECT_EQ(SV_CS_ACTIVE, SV_GetClientState(i)) << Status();
    EXPECT_GT(relay->dropped, 0);
}
}   // namespace
