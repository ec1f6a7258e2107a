// Bad places against the 50 ms server frame.
//
// The level: a generated graph of 4,000 nodes (a jittered 80 x 50 grid, 64
// units apart, each linked both ways to its eight neighbours).
//
// BM_FourFlameWeaponsFor60s: four flame weapons fire for 60 s of 50 ms
// frames. Each lays its arc (480 units, 20 degrees either side of its yaw,
// 250 ms) on the first frame more than 125 ms after its last, as the
// weapon's firing does, sweeping its yaw and walking from node to node; each
// frame runs the bad places' think and update, so the marks of every arc
// laid (the ten-step flood from its start node) and their removal when it
// ends are timed. "mean/50ms" and "worst/50ms" are the mean and the worst
// frame over the 50 ms budget (aim for the mean: at most 0.02, "met" / "NOT
// MET" in the label). The case checks that arcs marked links and that every
// counter is back at 0 once the last has ended.
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "ai/ai.h"
#include "ai/ai_badplace_local.h"
#include "ai/ai_path_local.h"
#include "bench/bench_engine_start.h"
#include "bench/bench_stats.h"
#include "core/core.h"
#include "game/g_local.h"
#include "tests/ai/path_graph_fixture.h"

namespace
{
const int kColumns = 80, kRows = 50;
const float kSpacing = 64.0f;
const int kWeapons = 4;
const int kFrameMs = 50;
const int kFrames = 60 * 1000 / kFrameMs;
const int kLayInterval = 125;   // ms: the flame weapon's bad-place interval
const double kFrameSeconds = 0.05;
const double kMeanAim = 0.02;

void StartOnce()
{
    static bool started;
    if (started)
        return;
    started = true;
    benchstart::StartCoreOnce(32 << 20);
    Dvar_RegisterBool("ai_enableBadPlaces", true, 0, "toggle badplaces system on/off");
    Dvar_RegisterBool("ai_showBadPlaces", false, 0, "Display debug information for 'bad places'");
    Dvar_RegisterFloat("ai_eventDistBadPlace", 256, 0, 1e9f, 0, "");
}

// A fixed jitter from the node's number, so that every run builds one graph.
float Jitter(int i, int salt)
{
    const uint32_t h = (uint32_t)i * 2654435761u + (uint32_t)salt * 40503u;
    return ((float)(h >> 16 & 0xFF) / 255.0f - 0.5f) * 24.0f;
}

void BuildGraph()
{
    path_test::Begin();
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x)
        {
            const int i = y * kColumns + x;
            path_test::AddNode(NODE_PATHNODE, Vec3{x * kSpacing + Jitter(i, 1), y * kSpacing + Jitter(i, 2), 0});
        }
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x)
        {
            const int i = y * kColumns + x;
            const int right[4][2] = {{1, 0}, {0, 1}, {1, 1}, {-1, 1}};
            for (const auto &d : right)
            {
                const int nx = x + d[0], ny = y + d[1];
                if (nx >= 0 && nx < kColumns && ny < kRows)
                    path_test::LinkBoth(i, ny * kColumns + nx);
            }
        }
    path_test::Finish();
}

int MarkSum()
{
    int sum = 0;
    for (uint32_t i = 0; i < g_pathLevel.totalLinkCount; ++i)
        for (int t = 0; t < 4; ++t)
            sum += g_pathLevel.links[i].badPlaceCount[t];
    return sum;
}

struct Shooter
{
    int node;
    float yaw;
    int lastLay;
};

void BM_FourFlameWeaponsFor60s(benchmark::State &state)
{
    StartOnce();
    BuildGraph();
    Badplace_ClearAll();
    std::vector<double> seconds;
    seconds.reserve(kFrames);
    int laid = 0, mostMarks = 0;
    for (auto _ : state)
    {
        level.time = 1000;
        Shooter shooters[kWeapons] = {{10 * kColumns + 10, 0, 0},
                                      {10 * kColumns + 60, 90, 0},
                                      {35 * kColumns + 20, 180, 0},
                                      {35 * kColumns + 70, 270, 0}};
        for (int f = 0; f < kFrames; ++f)
        {
            level.time += kFrameMs;
            const auto t = std::chrono::steady_clock::now();
            Badplace_Think();
            for (Shooter &s : shooters)
            {
                if (level.time - s.lastLay <= kLayInterval)
                    continue;
                s.lastLay = level.time;
                const Vec3 at = g_path.nodes[s.node].origin;
                // 10 up: the arc's centre lies in its node's box.
                BadPlaceArc arc = {{at.x, at.y, at.z + 10}, 480, 40, AngleNormalize360(s.yaw - 20),
                                   AngleNormalize360(s.yaw + 20)};
                Badplace_AddFlame(&arc);
                ++laid;
            }
            Badplace_Update();
            seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
            if (f % 20 == 0)
                mostMarks = std::max(mostMarks, MarkSum());
            for (Shooter &s : shooters)
            {
                s.yaw = AngleNormalize360(s.yaw + 9.0f);
                if (f % 20 == 19)
                    s.node = (s.node + 1) % (kColumns * kRows);
            }
        }
        for (int f = 0; f < 20; ++f)
        {
            level.time += kFrameMs;
            Badplace_Think();
            Badplace_Update();
        }
    }
    if (!laid || !mostMarks || MarkSum() != 0 || Badplace_LiveCount() != 0)
    {
        char error[160];
        snprintf(error, sizeof(error), "%d arcs laid, at most %d marks, %d marks and %d bad places left", laid,
                 mostMarks, MarkSum(), Badplace_LiveCount());
        state.SkipWithError(error);
        return;
    }
    const BenchFrameShares shares = BenchShareOfBudget(seconds, kFrameSeconds);
    const double mean = shares.mean;
    state.counters["mean/50ms"] = mean;
    state.counters["worst/50ms"] = shares.worst;
    state.counters["frames"] = (double)seconds.size();
    state.counters["arcs"] = laid;
    state.counters["most_marks"] = mostMarks;
    char label[96];
    snprintf(label, sizeof(label), "%d frames; mean vs %.2f: %s", (int)seconds.size(), kMeanAim,
             mean <= kMeanAim ? "met" : "NOT MET");
    state.SetLabel(label);
    state.SetItemsProcessed(laid);
}
BENCHMARK(BM_FourFlameWeaponsFor60s)->Iterations(1)->Unit(benchmark::kMillisecond);
}   // namespace
