// The walking race of bench_ai_motion: 32 actors on a floor walk generated
// routes over a graph of 2,000 path nodes (a jittered 50 x 40 grid, 64 units
// apart, eight neighbours). Every actor asks for a new goal (a seeded node of
// the graph) every 2 s, the askings spread over the frames; each frame every
// actor runs its goal driver (the path request when one is due), its path
// step at 150 units a second and the AI physics move, as the movement of a
// think does. "frame/50ms" is the median over the rounds of the 32 actors'
// frame time over the 50 ms server frame (aim: at most 0.05, "aim met" /
// "NOT MET" in the label); the case checks that the actors walked at least half
// of their steps.
#pragma once

#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_phys_local.h"
#include "bench/bench_ai_world.h"
#include "bench/bench_game_level.h"
#include "collision/collision.h"
#include "core/com_dobj.h"
#include "core/core.h"
#include "game/g_local.h"
#include "game/g_sentient.h"
#include "script/script.h"
#include "server/server.h"

namespace benchwalk
{
const int kActors = 32;
const int kGridW = 50;
const int kGridH = 40;
const int kNodes = kGridW * kGridH;
const float kSpacing = 64.0f;
const float kOriginX = -1600.0f;
const float kOriginY = -1280.0f;
const int kGoalEveryFrames = 40;   // 2 s of 50 ms frames
const float kStepPerFrame = 7.5f;  // 150 units a second
const double kFrameSeconds = 0.050;
const double kAim = 0.05;
const int kFramesPerRound = 40;

struct WalkLevel
{
    std::vector<uint8_t> map;
    std::vector<PathNode> nodes;
    std::vector<PathBaseNode> baseNodes;
    std::vector<PathLink> links;
    GameEntity *ents[kActors];
    double travelled = 0.0;   // the actors' summed horizontal moves
    uint32_t seed = 0x0bad5eedu;
    int started = 0;
};

inline WalkLevel &Level()
{
    static WalkLevel level;
    return level;
}

inline uint32_t NextRandom(uint32_t &seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

inline int NodeAt(int x, int y) { return y * kGridW + x; }

// The graph, straight into the level's graph record: nodes, links (both
// ways, the cost the 2D length), base nodes and the node tree.
inline void BuildGraph(WalkLevel &w)
{
    uint32_t seed = 0x5eed2000u;
    w.nodes.assign(PATH_MAX_NODES, PathNode());
    memset(w.nodes.data(), 0, sizeof(PathNode) * PATH_MAX_NODES);
    w.baseNodes.assign(PATH_MAX_NODES, PathBaseNode());
    for (int i = 0; i < kNodes; ++i)
    {
        PathNode &n = w.nodes[i];
        n.type = NODE_PATHNODE;
        n.origin = Vec3{kOriginX + (i % kGridW) * kSpacing + (float)(NextRandom(seed) % 17) - 8.0f,
                        kOriginY + (i / kGridW) * kSpacing + (float)(NextRandom(seed) % 17) - 8.0f, 0.0f};
        n.overlapNode[0] = n.overlapNode[1] = -1;
        n.chainParent = -1;
        n.turretEntNumber = -1;
    }
    std::vector<std::vector<int>> adjacency(kNodes);
    for (int y = 0; y < kGridH; ++y)
        for (int x = 0; x < kGridW; ++x)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                {
                    const int nx = x + dx, ny = y + dy;
                    if ((dx || dy) && nx >= 0 && ny >= 0 && nx < kGridW && ny < kGridH)
                        adjacency[NodeAt(x, y)].push_back(NodeAt(nx, ny));
                }
    w.links.clear();
    for (int i = 0; i < kNodes; ++i)
        for (int to : adjacency[i])
        {
            PathLink link = {};
            const Vec3 &a = w.nodes[i].origin;
            const Vec3 &b = w.nodes[to].origin;
            link.cost = sqrtf((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
            link.target = (uint16_t)to;
            w.links.push_back(link);
        }
    memset(&g_path, 0, sizeof(g_path));
    g_path.nodes = w.nodes.data();
    g_path.baseNodes = w.baseNodes.data();
    g_path.nodeCount = kNodes;
    g_pathLevel.spawnedNodeCount = kNodes;
    size_t offset = 0;
    for (int i = 0; i < kNodes; ++i)
    {
        PathNode &n = w.nodes[i];
        n.totalLinkCount = n.enabledLinkCount = (uint16_t)adjacency[i].size();
        n.links = w.links.data() + offset;
        offset += adjacency[i].size();
        w.baseNodes[i].origin = n.origin;
        w.baseNodes[i].typeBits = 1u << n.type;
    }
    g_pathLevel.links = w.links.data();
    g_pathLevel.totalLinkCount = (uint32_t)w.links.size();
    Path_BuildNodeTree();
}

inline void NewGoal(WalkLevel &w, Actor *actor)
{
    const PathNode &node = w.nodes[NextRandom(w.seed) % kNodes];
    actor->scriptGoal.pos = node.origin;
    actor->scriptGoal.node = nullptr;
    actor->scriptGoal.volume = nullptr;
    actor->scriptGoal.radius = 4.0f;
    actor->scriptGoal.height = 80.0f;
}

// The level: a floor under the graph, 32 actors on nodes spread over it.
inline bool StartWalkLevel()
{
    WalkLevel &w = Level();
    if (w.started)
        return w.started > 0;
    w.started = -1;
    benchgame::StartCoreWithScriptStrings();
    w.map = benchgame::ConcreteFloorMap();
    ComRestartPoint point;
    if (Com_SetRestartPoint(point) != 0)
    {
        fprintf(stderr, "the walking level did not load: %s\n", Com_GetErrorMessage());
        return false;
    }
    benchgame::StartActorWorld("walk", w.map);
    BuildGraph(w);
    for (int i = 0; i < kActors; ++i)
    {
        GameEntity *ent = G_Spawn();
        ent->classname = Scr_InternString("actor_bench_walker", SCRIPTINSTANCE_SERVER, 0);
        const Vec3 &start = w.nodes[NodeAt(3 + (i % 8) * 6, 3 + (i / 8) * 9)].origin;
        ent->currentOrigin = Vec3{start.x, start.y, 1.0f};
        if (!Actor_Spawn(ent))
        {
            fprintf(stderr, "actor %d did not spawn\n", i);
            return false;
        }
        Actor *actor = ent->actor;
        ent->sentient->team = SENTIENT_TEAM_AXIS;   // one side: nobody fights
        actor->animMode = AI_ANIM_CODE;
        actor->movemode = AI_MOVE_RUN;
        NewGoal(w, actor);
        w.ents[i] = ent;
    }
    Com_DisarmRestartPoint(&point);
    w.started = 1;
    return true;
}

// One frame of every actor: a new goal for those whose turn it is, the goal
// driver, the path step and the move.
inline void RunWalkFrame(WalkLevel &w, int frame)
{
    level.time += 50;
    for (int i = 0; i < kActors; ++i)
    {
        Actor *actor = w.ents[i]->actor;
        const Vec3 before = w.ents[i]->currentOrigin;
        if ((frame + i) % kGoalEveryFrames == 0)
            NewGoal(w, actor);
        Actor_UpdatePathToGoal(actor);
        if (actor->path.pointCount > 0)
            Actor_StepAlongPath(actor, kStepPerFrame);
        else
            actor->physics.moveDelta = Vec3{0.0f, 0.0f, 0.0f};
        actor->physics.physicsMode = AIPHYS_WALK;
        Actor_DoMove(actor);
        const Vec3 &after = w.ents[i]->currentOrigin;
        w.travelled += sqrtf((after.x - before.x) * (after.x - before.x) + (after.y - before.y) * (after.y - before.y));
    }
}

inline void BM_ThirtyTwoActorsWalkGeneratedRoutes(benchmark::State &state)
{
    if (!StartWalkLevel())
    {
        state.SkipWithError("the walking level did not load");
        return;
    }
    WalkLevel &w = Level();
    int frame = 0;
    for (int warm = 0; warm < kFramesPerRound; ++warm)
        RunWalkFrame(w, frame++);
    std::vector<double> ratios;
    const double travelledBefore = w.travelled;
    for (auto _ : state)
    {
        const auto t = std::chrono::steady_clock::now();
        for (int f = 0; f < kFramesPerRound; ++f)
            RunWalkFrame(w, frame++);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
        ratios.push_back(seconds / kFramesPerRound / kFrameSeconds);
    }
    // Most of every frame's step is walked: the routes are found and followed.
    const double frames = (double)state.iterations() * kFramesPerRound;
    if (w.travelled - travelledBefore < 0.5 * kStepPerFrame * kActors * frames)
    {
        state.SkipWithError("the actors did not walk their routes");
        return;
    }
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
    state.counters["frame/50ms"] = median;
    state.SetLabel(median <= kAim ? "aim met" : "NOT MET");
    state.SetItemsProcessed(state.iterations() * kFramesPerRound * kActors);
}
BENCHMARK(BM_ThirtyTwoActorsWalkGeneratedRoutes);
} // namespace benchwalk
