// Route searches over a generated graph beside a plain A*: a jittered grid
// of 4,000 nodes (80 x 50, 64 units apart, eight neighbours, one cell in ten
// blocked) and 256 seeded start and goal pairs. The engine side asks for each
// route through the path request of the actors (no path record: the search
// alone); the peer is A* with a binary heap (std::priority_queue, stale
// entries skipped) over its own adjacency arrays of the same graph, with the
// same estimate (the 2D distance to the goal). Each round runs both, in
// alternating order, and checks that every pair gets the same route cost on
// both sides (or no route on both). "engine_over_peer" is the median over the
// rounds of the engine's routes per second over the peer's (aim: at least
// 0.5, "aim met" / "NOT MET" in the label).
#pragma once

#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <queue>
#include <vector>

#include "ai/ai_path_local.h"
#include "bench/bench_stats.h"
#include "core/core.h"

namespace benchroutes
{
const int kGridW = 80;
const int kGridH = 50;
const int kNodes = kGridW * kGridH;
const float kSpacing = 64.0f;
const int kPairs = 256;
const double kRouteAim = 0.5;

struct RouteGraph
{
    std::vector<PathNode> nodes;
    std::vector<PathLink> links;
    // The peer's copy: compressed adjacency.
    std::vector<int> firstLink;   // kNodes + 1 entries
    std::vector<int> target;
    std::vector<float> cost;
    std::vector<float> x, y;
    std::vector<int> pairs;       // start, goal, ...
    bool ready = false;
};

inline uint32_t NextRandom(uint32_t &seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

inline RouteGraph &Graph()
{
    static RouteGraph g;
    if (g.ready)
        return g;
    uint32_t seed = 0x5eed1234u;
    g.nodes.assign(PATH_MAX_NODES, PathNode());
    memset(g.nodes.data(), 0, sizeof(PathNode) * PATH_MAX_NODES);
    std::vector<bool> blocked(kNodes);
    for (int i = 0; i < kNodes; ++i)
    {
        PathNode &n = g.nodes[i];
        int gx = i % kGridW, gy = i / kGridW;
        n.type = NODE_PATHNODE;
        n.origin.x = gx * kSpacing + (float)(NextRandom(seed) % 33) - 16.0f;
        n.origin.y = gy * kSpacing + (float)(NextRandom(seed) % 33) - 16.0f;
        n.origin.z = 0.0f;
        n.overlapNode[0] = n.overlapNode[1] = -1;
        n.chainParent = -1;
        n.turretEntNumber = -1;
        blocked[i] = NextRandom(seed) % 10 == 0;
    }
    // Links in a fixed neighbour order, both ways, the cost the 2D length.
    std::vector<std::vector<int>> adjacency(kNodes);
    for (int i = 0; i < kNodes; ++i)
    {
        if (blocked[i])
            continue;
        int gx = i % kGridW, gy = i / kGridW;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                int nx = gx + dx, ny = gy + dy;
                if ((!dx && !dy) || nx < 0 || ny < 0 || nx >= kGridW || ny >= kGridH)
                    continue;
                int j = ny * kGridW + nx;
                if (!blocked[j])
                    adjacency[i].push_back(j);
            }
    }
    g.firstLink.push_back(0);
    for (int i = 0; i < kNodes; ++i)
    {
        for (int j : adjacency[i])
        {
            float dx = g.nodes[i].origin.x - g.nodes[j].origin.x;
            float dy = g.nodes[i].origin.y - g.nodes[j].origin.y;
            PathLink link = {};
            link.cost = sqrtf(dx * dx + dy * dy);
            link.target = (uint16_t)j;
            g.links.push_back(link);
            g.target.push_back(j);
            g.cost.push_back(link.cost);
        }
        g.firstLink.push_back((int)g.target.size());
        g.x.push_back(g.nodes[i].origin.x);
        g.y.push_back(g.nodes[i].origin.y);
    }
    for (int i = 0, offset = 0; i < kNodes; ++i)
    {
        PathNode &n = g.nodes[i];
        n.totalLinkCount = n.enabledLinkCount = (uint16_t)adjacency[i].size();
        n.links = n.totalLinkCount ? g.links.data() + offset : nullptr;
        offset += n.totalLinkCount;
    }
    while ((int)g.pairs.size() < 2 * kPairs)
    {
        int a = (int)(NextRandom(seed) % kNodes);
        int b = (int)(NextRandom(seed) % kNodes);
        if (!blocked[a] && !blocked[b])
        {
            g.pairs.push_back(a);
            g.pairs.push_back(b);
        }
    }
    g.ready = true;
    return g;
}

// The level's graph is this one while the engine side runs.
inline void InstallGraph(RouteGraph &g)
{
    memset(&g_path, 0, sizeof(g_path));
    g_path.nodes = g.nodes.data();
    g_path.nodeCount = kNodes;
    g_pathLevel.spawnedNodeCount = kNodes;
    g_pathLevel.links = g.links.data();
    g_pathLevel.totalLinkCount = (uint32_t)g.links.size();
}

// Route costs of every pair, -1 for none.
inline void EngineRoutes(RouteGraph &g, std::vector<float> &costs)
{
    for (int p = 0; p < kPairs; ++p)
    {
        PathNode *start = &g.nodes[g.pairs[2 * p]];
        PathNode *goal = &g.nodes[g.pairs[2 * p + 1]];
        bool found = Path_FindPathBetweenNodes(start->origin, goal, nullptr, 1, start, &goal->origin, true, false);
        costs[p] = found ? goal->costSoFar : -1.0f;
    }
}

struct PeerEntry
{
    float total;
    float costSoFar;
    int node;
    bool operator<(const PeerEntry &o) const { return total > o.total; }   // smallest total on top
};

struct PeerScratch
{
    std::vector<float> best;
    std::vector<uint32_t> stamp;
    std::vector<uint8_t> closed;
    std::vector<PeerEntry> heapStore;
    uint32_t search = 0;
};

inline float PeerRoute(const RouteGraph &g, PeerScratch &s, int start, int goal)
{
    ++s.search;
    const float gx = g.x[goal], gy = g.y[goal];
    auto estimate = [&](int n) {
        float dx = g.x[n] - gx, dy = g.y[n] - gy;
        return sqrtf(dx * dx + dy * dy);
    };
    s.heapStore.clear();
    std::priority_queue<PeerEntry, std::vector<PeerEntry>> open(std::less<PeerEntry>(), std::move(s.heapStore));
    s.stamp[start] = s.search;
    s.best[start] = 0.0f;
    s.closed[start] = 0;
    open.push({estimate(start), 0.0f, start});
    float result = -1.0f;
    while (!open.empty())
    {
        PeerEntry e = open.top();
        open.pop();
        if (s.closed[e.node] || e.costSoFar > s.best[e.node])
            continue;
        if (e.node == goal)
        {
            result = e.costSoFar;
            break;
        }
        s.closed[e.node] = 1;
        for (int l = g.firstLink[e.node]; l < g.firstLink[e.node + 1]; ++l)
        {
            int t = g.target[l];
            float c = e.costSoFar + g.cost[l];
            if (s.stamp[t] == s.search)
            {
                if (s.closed[t] || c >= s.best[t])
                    continue;
            }
            else
            {
                s.stamp[t] = s.search;
                s.closed[t] = 0;
            }
            s.best[t] = c;
            open.push({c + estimate(t), c, t});
        }
    }
    return result;
}

inline void PeerRoutes(const RouteGraph &g, PeerScratch &s, std::vector<float> &costs)
{
    for (int p = 0; p < kPairs; ++p)
        costs[p] = PeerRoute(g, s, g.pairs[2 * p], g.pairs[2 * p + 1]);
}

inline bool SameCosts(const std::vector<float> &a, const std::vector<float> &b)
{
    for (size_t i = 0; i < a.size(); ++i)
    {
        if ((a[i] < 0.0f) != (b[i] < 0.0f))
            return false;
        if (fabsf(a[i] - b[i]) > 1e-3f * (1.0f + fabsf(b[i])))
            return false;
    }
    return true;
}

inline void BM_RoutesVsBinaryHeapAStar(benchmark::State &state)
{
    RouteGraph &g = Graph();
    if (!Dvar_IsInitialized())
        Dvar_Init();
    InstallGraph(g);
    PeerScratch scratch;
    scratch.best.assign(kNodes, 0.0f);
    scratch.stamp.assign(kNodes, 0);
    scratch.closed.assign(kNodes, 0);
    std::vector<float> engineCosts(kPairs), peerCosts(kPairs);
    std::vector<double> engineRate, peerRate, ratio;
    bool same = true;
    int found = 0;
    int round = 0;
    for (auto _ : state)
    {
        double t[2];
        BenchTimePairedRound(
            round++, [&] { EngineRoutes(g, engineCosts); }, [&] { PeerRoutes(g, scratch, peerCosts); }, &t[0],
            &t[1]);
        same = same && SameCosts(engineCosts, peerCosts);
        engineRate.push_back(kPairs / t[0]);
        peerRate.push_back(kPairs / t[1]);
        ratio.push_back(t[1] / t[0]);
    }
    found = 0;
    for (float c : engineCosts)
        found += c >= 0.0f;
    if (!same)
        state.SkipWithError("the engine and the peer found different route costs");
    else if (found < kPairs / 2)
        state.SkipWithError("most pairs have no route: the generated graph is broken");
    const double median = BenchMedian(ratio);
    state.counters["engine_routes_per_s"] = BenchMedian(engineRate);
    state.counters["peer_routes_per_s"] = BenchMedian(peerRate);
    state.counters["engine_over_peer"] = median;
    state.counters["routes_found"] = found;
    BenchLabelAim(state, "engine/peer", median, kRouteAim, false);
    memset(&g_path, 0, sizeof(g_path));
}
} // namespace benchroutes

BENCHMARK(benchroutes::BM_RoutesVsBinaryHeapAStar)->Unit(benchmark::kMillisecond)->MinTime(0.5);
