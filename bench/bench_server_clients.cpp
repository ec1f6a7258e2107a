// The server's side of four clients' moves: each frame every client sends
// three packets of 32 moves, which go through the whole receive path
// (SV_PacketEvent: the channel, the head, the payload's expansion, the keyed
// delta-coded commands, the weapon checks) into a game think that does
// nothing. The counter "of_50ms_frame" is one frame's packets as a share of
// the 50 ms frame at the default "sv_fps" (aim: at most 0.01); "moves_run"
// counts the commands that reached the think, per frame: all 384 are
// decoded, but command times are milliseconds and a command runs only when
// it is later than the client's last, so at most 50 a client and frame run.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/server/sv_packet_server.h"
#include "tests/support/test_files.h"

namespace
{
const int kPacketsPerClient = 3;
const int kFrameMsec = 50;

long g_thoughts;

const char *Admit(int, unsigned)
{
    return nullptr;
}
void NoCall(int) {}
void Think(int)
{
    ++g_thoughts;
}
void NoCommandTime(int, int) {}
void NoSpawn(GameEntity *, const float *, const float *) {}
bool NoSpawnPoint(Vec3 *, Vec3 *)
{
    return false;
}
const SvClientGameCalls kNullThink = {Admit, NoCall, NoCall, NoCall, Think, NoCommandTime, NoSpawn, NoSpawnPoint};

// One frame's packets of a client: three of 32 moves, the moves' times
// spread over the frame that ends at the server time.
std::vector<svpeers::Bytes> FramePackets(svpeers::Peer *peer)
{
    std::vector<svpeers::Bytes> packets;
    const ServerClient *cl = svpeers::SlotOf(*peer);
    const svpeers::Head head = svpeers::CurrentHead(*peer, cl);
    const int key = svpeers::MoveKey(cl, head);
    const int moves = kPacketsPerClient * svpeers::PEER_MAX_MOVES;
    UserCmd cmds[svpeers::PEER_MAX_MOVES];
    for (int p = 0; p < kPacketsPerClient; ++p)
    {
        for (int i = 0; i < svpeers::PEER_MAX_MOVES; ++i)
        {
            const int n = p * svpeers::PEER_MAX_MOVES + i;
            UserCmd cmd = peer->lastCmd;
            cmd.serverTime = SV_GetServerTime() - (moves - 1 - n) * kFrameMsec / moves;
            cmd.forwardmove = (int8_t)(n & 1 ? 127 : 100);
            cmd.rightmove = (int8_t)(n % 3 - 1);
            cmd.angles[1] = (n * 300) & 0xFFFF;
            cmd.buttons = n & 4 ? 1 : 0;
            cmds[i] = cmd;
        }
        svpeers::Payload payload;
        payload.Moves(key, svpeers::MoveBase(cl), cmds, svpeers::PEER_MAX_MOVES, svpeers::PEER_MAX_MOVES);
        payload.End();
        peer->lastCmd = cmds[svpeers::PEER_MAX_MOVES - 1];
        packets.push_back(svpeers::ChannelPacket(svpeers::NextSequence(peer), peer->qport, head, payload.Raw()));
    }
    return packets;
}

void BM_FourClientsMovesPerFrame(benchmark::State &state)
{
    const std::string root =
        testfiles::WorkingFolder() + "\\bench_server_clients_" + std::to_string(GetCurrentProcessId());
    Sys_SetConsoleCapture([](const char *) {});
    const std::string failure = svpackets::StartServer(root);
    if (!failure.empty())
    {
        Sys_SetConsoleCapture(nullptr);
        state.SkipWithError(failure.c_str());
        return;
    }
    SV_SetClientGameCalls(&kNullThink);
    svpackets::ClearPeers();
    svpeers::Peer peers[svpeers::PEER_COUNT];
    bool joined = true;
    for (int i = 0; i < svpeers::PEER_COUNT; ++i)
    {
        svpeers::ResetPeer(&peers[i], i);
        joined = joined && svpeers::Connect(&peers[i]) && svpeers::Enter(&peers[i]);
    }
    if (!joined)
        state.SkipWithError("the four peers did not enter the world");
    double seconds = 0;
    long frames = 0;
    g_thoughts = 0;
    for (auto _ : state)
    {
        if (!joined)
            break;
        svs.time += kFrameMsec;
        std::vector<svpeers::Bytes> packets[svpeers::PEER_COUNT];
        for (int i = 0; i < svpeers::PEER_COUNT; ++i)
            packets[i] = FramePackets(&peers[i]);
        const auto begin = std::chrono::steady_clock::now();
        for (int p = 0; p < kPacketsPerClient; ++p)
        {
            for (int i = 0; i < svpeers::PEER_COUNT; ++i)
                svpeers::Deliver(peers[i].adr, packets[i][(size_t)p]);
        }
        const double frame = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.SetIterationTime(frame);
        seconds += frame;
        ++frames;
    }
    for (int i = 0; i < svpeers::PEER_COUNT && joined; ++i)
    {
        const ServerClient *cl = svpeers::SlotOf(peers[i]);
        if (!cl || cl->state != SV_CS_ACTIVE)
            state.SkipWithError("a client left the world");
    }
    if (frames > 0)
    {
        state.counters["of_50ms_frame"] = seconds / (double)frames / (kFrameMsec / 1000.0);
        state.counters["moves_run"] = (double)g_thoughts / (double)frames;
    }
    SV_SetClientGameCalls(nullptr);
    svpackets::ClearPeers();
    svpackets::StopServer();
    Sys_SetConsoleCapture(nullptr);
    testfiles::RemoveTree(root);
}
BENCHMARK(BM_FourClientsMovesPerFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);
}   // namespace
