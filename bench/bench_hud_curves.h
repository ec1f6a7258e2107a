// The script curves' part of the hud benchmark: 32 curves of 100 nodes
// advanced for one frame. Included by bench_hud.cpp.
//
// One game frame moves every curve's server position on (with the node
// notifies) and one client frame moves the client positions and evaluates
// each curve's point there, as the cameras following them do. The figure
// that matters is the pair's share of the 50 ms server frame
// ("budgetFraction").
#pragma once

#include <benchmark/benchmark.h>

#include <math.h>

#include <chrono>

#include "bench/bench_engine_start.h"
#include "game/game.h"

namespace benchcurves
{
enum
{
    kCurves = SCRIPT_CURVE_COUNT,
    kNodes = CURVE_MAX_NODES,
};
const float kFrameSeconds = 0.05f;

// Every type in turn: rounded, smooth, timed and B-spline, each a helix of
// 100 nodes 16 units apart that the point runs along at 400 units a second
// (about one node a frame, so that the notify step is taken).
inline void BuildCurves()
{
    Curve_InitAll();
    for (int i = 0; i < kCurves; ++i)
    {
        const int curve = Curve_Alloc();
        const int type = i % 4;
        for (int k = 0; k < kNodes; ++k)
        {
            const float angle = 0.16f * (float)k + (float)i;
            const Vec3 p = {100.0f * cosf(angle), 100.0f * sinf(angle), 4.0f * (float)k};
            if (type == CURVE_TYPE_TIMED)
                Curve_AddTimedNode(curve, p, 0.04f);
            else
                Curve_AddNode(curve, p);
        }
        if (type == CURVE_TYPE_BSPLINE)
            Curve_SetBSpline(curve);
        else if (type != CURVE_TYPE_TIMED)
            g_scriptCurves[curve].curveType = type;
        g_scriptCurves[curve].speed = 400.0f;
        Curve_Build(curve);
        g_scriptCurves[curve].stopped = false;
    }
}

inline void BM_CurveFrame(benchmark::State &state)
{
    static const bool started = (benchstart::StartCore(), true);
    (void)started;
    BuildCurves();
    double seconds = 0;
    long frames = 0;
    long finished = 0;
    float checksum = 0.0f;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        Curve_AdvanceAll(kFrameSeconds);
        Curve_AdvanceClient(kFrameSeconds);
        for (int i = 0; i < kCurves; ++i)
        {
            ScriptCurve &c = g_scriptCurves[i];
            const Vec3 p = Curve_EvaluateAtFraction(i, c.clientPosition / c.totalLength);
            checksum += p.z;
            // A curve run to its end starts again, so every frame passes nodes.
            if (c.serverPosition >= c.totalLength)
            {
                Curve_Reset(i);
                c.stopped = false;
                ++finished;
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++frames;
    }
    benchmark::DoNotOptimize(checksum);
    if (!isfinite(checksum))
        state.SkipWithError("a curve evaluated to an undefined point");
    state.counters["curves"] = kCurves;
    state.counters["nodes"] = kNodes;
    state.counters["finished/frame"] = frames ? (double)finished / (double)frames : 0.0;
    state.counters["frame_us"] = frames ? seconds / (double)frames * 1e6 : 0.0;
    state.counters["budgetFraction"] = frames ? seconds / (double)frames / 0.050 : 0.0;
    Curve_InitAll();
}
}   // namespace benchcurves

BENCHMARK(benchcurves::BM_CurveFrame)->Unit(benchmark::kMicrosecond);
