// Network transport figures, each beside its peer in the same run:
//   BM_HuffmanCompress / BM_ZlibDeflate: the packets of a corpus of 64
//     snapshot-like messages of 200 to 1,200 bytes (entity deltas written with
//     the message stream: field counts, small changed values, now and then a
//     float or a config text), each compressed on its own: the static code
//     against zlib's raw deflate (8 KB window, default level), one stream per
//     packet (a reset stream, zlib's fastest way to an independent stream).
//     Counters: bytes_out (the corpus's compressed bytes) and ratio_to_input.
//     Aim: at most 1.25x zlib's bytes, at most 1.0x its time.
//   BM_HuffmanDecompress / BM_ZlibInflate: the same packets back.
//   BM_LoopbackMessage / BM_PlainCopy: one 100,000-byte message from a
//     server channel to a client channel through the loopback queues
//     (fragments sent, queued, read, reassembled) against copying the same
//     bytes into a buffer and out again. The reader takes each queued packet
//     in place and the channel copies a fragment's data from it straight into
//     the reassembly buffer, so every byte is copied four times: into the
//     unsent copy, into the queue, into the reassembly buffer and out to the
//     message. Aim: at least 0.2x the copy's rate.
#include <benchmark/benchmark.h>

#include <string.h>

#include <vector>

#include <zlib.h>

#include "core/core.h"
#include "net/net.h"
#include "net/net_chan_local.h"
#include "net/net_sockets.h"
#include "tests/support/test_random.h"

namespace
{
// A message like a snapshot's: entity deltas behind a short head.
std::vector<uint8_t> SnapshotLike(testrandom::Random &rng, int target)
{
    std::vector<uint8_t> buffer(4096);
    Msg msg;
    MSG_Init(&msg, buffer.data(), (int)buffer.size());
    MSG_WriteLong(&msg, (int)rng.Next());      // server time
    MSG_WriteByte(&msg, (int)rng.Below(16));   // delta number
    MSG_WriteByte(&msg, 0);                    // flags
    int entity = 0;
    while (msg.curSize < target)
    {
        entity += 1 + (int)rng.Below(8);
        MSG_WriteBits(&msg, entity & 1023, 10);
        MSG_WriteBit0(&msg);   // not removed
        int changed = 1 + (int)rng.Below(20);
        MSG_WriteByte(&msg, changed);
        for (int field = 0; field < changed; ++field)
        {
            uint32_t pick = rng.Below(100);
            if (pick < 45)
                MSG_WriteBit0(&msg);   // unchanged
            else if (pick < 75)
            {
                MSG_WriteBit1(&msg);
                MSG_WriteBits(&msg, (int)rng.Below(32), 5);
            }
            else if (pick < 92)
            {
                MSG_WriteBit1(&msg);
                MSG_WriteShort(&msg, (int)rng.Below(600) - 300);
            }
            else
            {
                MSG_WriteBit1(&msg);
                float value = (float)(int)rng.Below(4096) * 0.25f;
                int bits;
                memcpy(&bits, &value, 4);
                MSG_WriteLong(&msg, bits);
            }
        }
        if (rng.Below(40) == 0)
            MSG_WriteString(&msg, "cs 12 \"rifle ammo 32\"");
    }
    MSG_WriteBits(&msg, 1023, 10);   // end of entities
    buffer.resize((size_t)msg.curSize);
    return buffer;
}

const std::vector<std::vector<uint8_t>> &Corpus()
{
    static std::vector<std::vector<uint8_t>> corpus;
    if (corpus.empty())
    {
        for (uint32_t i = 0; i < 64; ++i)
        {
            testrandom::Random rng = testrandom::Stream(20261229, "snapshot packet", i);
            corpus.push_back(SnapshotLike(rng, 200 + (int)rng.Below(1000)));
        }
    }
    return corpus;
}

size_t CorpusBytes()
{
    size_t total = 0;
    for (const auto &p : Corpus())
        total += p.size();
    return total;
}

void Report(benchmark::State &state, size_t out)
{
    state.counters["bytes_out"] = (double)out;
    state.counters["ratio_to_input"] = (double)out / (double)CorpusBytes();
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)CorpusBytes());
}

void BM_HuffmanCompress(benchmark::State &state)
{
    MSG_InitHuffman();
    std::vector<uint8_t> out(2048);
    size_t total = 0;
    for (auto _ : state)
    {
        total = 0;
        for (const auto &p : Corpus())
            total += (size_t)MSG_CompressPacket((int)p.size(), p.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, total);
}
BENCHMARK(BM_HuffmanCompress);

struct Deflater
{
    z_stream stream = {};
    Deflater() { deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -13, 8, Z_DEFAULT_STRATEGY); }
    ~Deflater() { deflateEnd(&stream); }
    size_t Run(const std::vector<uint8_t> &in, uint8_t *out, size_t room)
    {
        deflateReset(&stream);
        stream.next_in = const_cast<Bytef *>(in.data());
        stream.avail_in = (uInt)in.size();
        stream.next_out = out;
        stream.avail_out = (uInt)room;
        deflate(&stream, Z_FINISH);
        return stream.total_out;
    }
};

void BM_ZlibDeflate(benchmark::State &state)
{
    Deflater deflater;
    std::vector<uint8_t> out(4096);
    size_t total = 0;
    for (auto _ : state)
    {
        total = 0;
        for (const auto &p : Corpus())
            total += deflater.Run(p, out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, total);
}
BENCHMARK(BM_ZlibDeflate);

void BM_HuffmanDecompress(benchmark::State &state)
{
    MSG_InitHuffman();
    std::vector<std::vector<uint8_t>> packed;
    for (const auto &p : Corpus())
    {
        std::vector<uint8_t> out(p.size() + 1);
        out.resize((size_t)MSG_CompressPacket((int)p.size(), p.data(), out.data()));
        packed.push_back(out);
    }
    std::vector<uint8_t> back(HUFF_MAX_OUTPUT);
    for (auto _ : state)
    {
        for (const auto &p : packed)
            benchmark::DoNotOptimize(MSG_DecompressPacket((int)p.size(), p.data(), back.data()));
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)CorpusBytes());
}
BENCHMARK(BM_HuffmanDecompress);

void BM_ZlibInflate(benchmark::State &state)
{
    Deflater deflater;
    std::vector<std::vector<uint8_t>> packed;
    for (const auto &p : Corpus())
    {
        std::vector<uint8_t> out(4096);
        out.resize(deflater.Run(p, out.data(), out.size()));
        packed.push_back(out);
    }
    z_stream stream = {};
    inflateInit2(&stream, -13);
    std::vector<uint8_t> back(HUFF_MAX_OUTPUT);
    for (auto _ : state)
    {
        for (const auto &p : packed)
        {
            inflateReset(&stream);
            stream.next_in = const_cast<Bytef *>(p.data());
            stream.avail_in = (uInt)p.size();
            stream.next_out = back.data();
            stream.avail_out = (uInt)back.size();
            benchmark::DoNotOptimize(inflate(&stream, Z_FINISH));
        }
    }
    inflateEnd(&stream);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)CorpusBytes());
}
BENCHMARK(BM_ZlibInflate);

const int kMessageBytes = 100000;

void BM_LoopbackMessage(benchmark::State &state)
{
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    MSG_InitHuffman();
    NET_ClearLoopback();
    std::vector<uint8_t> message(kMessageBytes);
    testrandom::Random rng(3);
    for (uint8_t &b : message)
        b = (uint8_t)rng.Next();
    std::vector<uint8_t> unsent(NETCHAN_MAX_MESSAGE), serverFragments(NETCHAN_MAX_MESSAGE);
    std::vector<uint8_t> clientUnsent(NETCHAN_MAX_MESSAGE), clientFragments(NETCHAN_MAX_MESSAGE);
    std::vector<uint8_t> received(NETCHAN_MAX_MESSAGE + 16);
    NetAdr toClient = {}, toServer = {};
    toClient.type = NA_LOOPBACK;
    toServer.type = NA_LOOPBACK;
    NetChan server, client;
    Netchan_Setup(NS_SERVER, &server, toClient, 0, unsent.data(), NETCHAN_MAX_MESSAGE, serverFragments.data(),
                  NETCHAN_MAX_MESSAGE);
    Netchan_Setup(NS_CLIENT, &client, toServer, 0, clientUnsent.data(), NETCHAN_MAX_MESSAGE, clientFragments.data(),
                  NETCHAN_MAX_MESSAGE);
    int delivered = 0;
    for (auto _ : state)
    {
        Netchan_Transmit(&server, kMessageBytes, message.data(), false, false);
        bool done = false;
        while (!done)
        {
            if (server.unsentFragments)
                Netchan_TransmitNextFragment(&server);
            Msg msg;
            NetAdr from;
            int length;
            while (const uint8_t *packet = NET_TakeLoopPacket(NS_CLIENT, &from, &length))
            {
                MSG_Init(&msg, received.data(), (int)received.size());
                if (Netchan_ProcessPacket(&client, packet, length, &msg))
                {
                    done = true;
                    ++delivered;
                }
            }
        }
    }
    if (delivered != (int)state.iterations() || memcmp(received.data() + 4, message.data(), kMessageBytes) != 0)
        state.SkipWithError("the message did not arrive whole");
    state.SetBytesProcessed((int64_t)state.iterations() * kMessageBytes);
}
BENCHMARK(BM_LoopbackMessage);

void BM_PlainCopy(benchmark::State &state)
{
    std::vector<uint8_t> message(kMessageBytes, 7), middle(kMessageBytes), out(kMessageBytes);
    for (auto _ : state)
    {
        memcpy(middle.data(), message.data(), kMessageBytes);
        benchmark::ClobberMemory();
        memcpy(out.data(), middle.data(), kMessageBytes);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kMessageBytes);
}
BENCHMARK(BM_PlainCopy);
}   // namespace
