// Actor motion: the per-frame path update with its lookahead step test,
// against the step traces it makes replayed alone (aim: at most 1.5x), and
// the walking race of 32 actors over a generated graph against the server
// frame's budget (bench_ai_motion_walk.h).
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string.h>

#include <vector>

#include "ai/ai.h"
#include "bench/bench_ai_motion_walk.h"
#include "bench/bench_game_level.h"
#include "collision/collision.h"
#include "core/core.h"
#include "game/g_local.h"
#include "server/server.h"
#include "tests/ai/path_graph_fixture.h"
#include "tools/mapwriter/mapwriter.h"

namespace
{
namespace mw = mapwriter;

// ---- The world ----

const int GRID = 24;            // nodes a side
const float SPACING = 128.0f;   // between nodes
const float STAND_HEIGHT = 1.0f;

mw::Brush Box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    const float mins[3] = {x0, y0, z0};
    const float maxs[3] = {x1, y1, z1};
    return mw::BoxBrush(mins, maxs, 0);
}

std::vector<uint8_t> g_map;

// A floor with a pillar in every fourth cell between the node rows, so that
// a lookahead that cuts a corner meets geometry; the node grid links each
// node to its four neighbours.
bool StartMotionLevel()
{
    static int started;
    if (started)
        return started > 0;
    started = -1;
    benchgame::StartCoreWithScriptStrings();
    mw::WorldLayout layout;
    layout.materials = {{"concrete", 0, 1}};
    layout.brushes.push_back(Box(-512, -512, -16, GRID * SPACING + 512, GRID * SPACING + 512, 0));
    for (int y = 0; y + 1 < GRID; y += 2)
        for (int x = (y / 2) % 2; x + 1 < GRID; x += 2)
        {
            const float cx = x * SPACING + SPACING / 2, cy = y * SPACING + SPACING / 2;
            layout.brushes.push_back(Box(cx - 12, cy - 12, 0, cx + 12, cy + 12, 128));
        }
    g_map = mw::WorldMapFile(mw::BuildWorld(layout));
    ComRestartPoint point;
    if (Com_SetRestartPoint(point) != 0)
    {
        fprintf(stderr, "the motion level did not load: %s\n", Com_GetErrorMessage());
        return false;
    }
    benchgame::LoadWorldMap("motion", g_map);
    CM_SetTraceThreadSlot(0);
    level.time = 1000;
    path_test::Begin();
    for (int y = 0; y < GRID; ++y)
        for (int x = 0; x < GRID; ++x)
            path_test::AddNode(NODE_PATHNODE, Vec3{x * SPACING, y * SPACING, 0});
    for (int y = 0; y < GRID; ++y)
        for (int x = 0; x < GRID; ++x)
        {
            const int i = y * GRID + x;
            if (x + 1 < GRID)
                path_test::LinkBoth(i, i + 1);
            if (y + 1 < GRID)
                path_test::LinkBoth(i, i + GRID);
        }
    path_test::Finish();
    Com_DisarmRestartPoint(&point);
    started = 1;
    return true;
}

// ---- Path_Update against its step traces ----
//
// How the 1.5x is measured: each case is an actor part-way along a route
// (a path record and the actor's position). The update runs once per case
// to collect the step trace it makes: from the actor to the lookahead point
// it took (its direction times its distance, the walk's point to rounding),
// with the lookahead's contents 0x820011, step height 18 and start in solid
// allowed. Only cases whose trace passed are kept (flag 0x002 set after the
// update), so that the point the update took is the point it traced. The
// race then runs, for every case, the update on a fresh copy of the record,
// against the same Path_CanStepTo call alone after the same copy: the ratio
// of the two is what the update adds to the trace (the walks, the budget,
// the current point and the forward direction).

struct MotionCase
{
    ActorPath path;   // before the update
    Vec3 actor;
    Vec3 target;      // the lookahead point the update traced to
};

uint32_t g_seed = 12345;
int RandomInt(int n)
{
    g_seed = g_seed * 214013u + 2531011u;
    return (int)((g_seed >> 16) % (uint32_t)n);
}

const std::vector<MotionCase> &MotionCases()
{
    static std::vector<MotionCase> cases;
    if (!cases.empty())
        return cases;
    ActorPath path;
    for (int attempt = 0; attempt < 400 && cases.size() < 64; ++attempt)
    {
        const int from = RandomInt(GRID * GRID), to = RandomInt(GRID * GRID);
        const Vec3 &a = Path_NodeAt(from)->origin, &b = Path_NodeAt(to)->origin;
        Path_Init(&path);
        Vec3 actor = {a.x, a.y, STAND_HEIGHT};
        if (!Path_FindPath(&path, 1, actor, b, true) || path.pointCount < 4)
            continue;
        // Walk part of the way along the lookahead, as the motion would.
        const int frames = 2 + RandomInt(20);
        for (int f = 0; f < frames && path.pointCount > 2; ++f)
        {
            const float step = path.lookaheaddist < 20.0f ? path.lookaheaddist : 20.0f;
            actor.x += path.lookaheaddir.x * step;
            actor.y += path.lookaheaddir.y * step;
            Path_Update(&path, actor, false, false, true);
        }
        if (path.pointCount - 1 <= path.endIndex)
            continue;
        MotionCase c;
        c.path = path;
        c.actor = actor;
        ActorPath probe = path;
        Path_Update(&probe, actor, false, false, true);
        if (!(probe.flags & PATH_FLAG_LOOKAHEAD_CLEAR))
            continue;
        const float d = probe.lookaheaddist;
        c.target = Vec3{actor.x + probe.lookaheaddir.x * d, actor.y + probe.lookaheaddir.y * d,
                        actor.z + probe.lookaheaddir.z * d};
        cases.push_back(c);
    }
    return cases;
}

void BM_PathUpdateWithLookahead(benchmark::State &state)
{
    if (!StartMotionLevel() || MotionCases().size() < 32)
    {
        state.SkipWithError("the motion cases were not made");
        return;
    }
    const std::vector<MotionCase> &cases = MotionCases();
    ActorPath work;
    float sum = 0.0f;
    for (auto _ : state)
        for (const MotionCase &c : cases)
        {
            memcpy(&work, &c.path, sizeof(work));
            Path_Update(&work, c.actor, false, false, true);
            sum += work.lookaheadArea;
        }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * (int64_t)cases.size());
    state.counters["cases"] = (double)cases.size();
}
BENCHMARK(BM_PathUpdateWithLookahead)->Unit(benchmark::kMicrosecond);

// The peer: the same step traces, replayed alone.
void BM_PathUpdateStepTracesReplayed(benchmark::State &state)
{
    if (!StartMotionLevel() || MotionCases().size() < 32)
    {
        state.SkipWithError("the motion cases were not made");
        return;
    }
    const std::vector<MotionCase> &cases = MotionCases();
    ActorPath work;
    int passed = 0;
    for (auto _ : state)
        for (const MotionCase &c : cases)
        {
            memcpy(&work, &c.path, sizeof(work));
            passed += Path_CanStepTo(c.actor, c.target, nullptr, ACTOR_NONE_ENTNUM, PATH_STEP_CONTENTS,
                                     PATH_STEP_HEIGHT, true);
        }
    benchmark::DoNotOptimize(passed);
    benchmark::DoNotOptimize(work);
    if (passed != (int)(state.iterations() * cases.size()))
        state.SkipWithError("a replayed trace did not pass as it did in the update");
    state.SetItemsProcessed(state.iterations() * (int64_t)cases.size());
}
BENCHMARK(BM_PathUpdateStepTracesReplayed)->Unit(benchmark::kMicrosecond);

} // namespace
