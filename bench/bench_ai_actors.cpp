// The actors' costs against the 50 ms server frame.
//
// Thinking: 32 actors spawned on a floor, each with a display object, run
// one think each per frame, as the entity pass runs them; every frame a
// quarter of them is hurt (the hit records its damage and pushes the pain
// state, which the next think starts) and every actor's animation script is
// set again with its running entry (the refresh the states make each
// think). The case gives "frame/50ms", the 32 thinks' share of a frame (aim:
// at most 0.01), and checks that the pain state was entered.
//
// Further cases join this program as further BM_ functions over the same
// level (StartActorLevel).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "bench/bench_game_level.h"
#include "collision/collision.h"
#include "core/com_dobj.h"
#include "core/core.h"
#include "game/g_local.h"
#include "game/g_sentient.h"
#include "script/script.h"
#include "server/server.h"
#include "animation/animation.h"
#include "tools/mapwriter/mapwriter.h"

namespace
{
namespace mw = mapwriter;

enum
{
    ACTORS = 32,
    HURT_EVERY = 4,   // one actor in four is hurt each frame
};
const double FRAME_SECONDS = 0.050;

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<uint8_t> g_map;
// A model of one root bone, built straight into its record.
XModel g_model;
XModelBoneName g_boneName;
uint8_t g_partClass;
BoneMatrix g_baseMat;
XModelParts g_parts;

XModel *SoldierModel()
{
    g_boneName = Scr_InternString("tag_origin", SCRIPTINSTANCE_SERVER, 0);
    g_parts = {1, 1, &g_boneName, nullptr, nullptr, nullptr, &g_partClass, &g_baseMat};
    XModelCalcBasePose(&g_parts);
    XModelCopyParts(&g_parts, &g_model);
    g_model.name = "soldier";
    g_model.radius = 10.0f;
    g_model.numLods = 1;
    g_model.lodInfo[0].dist = 1000000.0f;
    return &g_model;
}
GameEntity *g_actorEnts[ACTORS];
GameEntity *g_attacker;

// The level: a floor; 32 actors in a grid on it, each with a display object;
// an attacker entity that hurts them.
bool StartActorLevel()
{
    static int started;
    if (started)
        return started > 0;
    started = -1;
    benchgame::StartCoreWithScriptStrings();
    mw::WorldLayout layout;
    layout.materials = {{"concrete", 0, 1}};
    const float mins[3] = {-4096, -4096, -16};
    const float maxs[3] = {4096, 4096, 0};
    layout.brushes.push_back(mw::BoxBrush(mins, maxs, 0));
    g_map = mw::WorldMapFile(mw::BuildWorld(layout));
    ComRestartPoint point;
    if (Com_SetRestartPoint(point) != 0)
    {
        fprintf(stderr, "the actor level did not load: %s\n", Com_GetErrorMessage());
        return false;
    }
    benchgame::LoadWorldMap("actors", g_map);
    G_RegisterDvars();
    EntHandle_Init();
    Sentient_InitPool();
    level.actors = g_actors;
    Actor_ClearAll();
    level.num_entities = MAX_GAME_CLIENTS;
    Com_InitDObjs();
    XModel *model = SoldierModel();
    for (int i = 0; i < ACTORS; ++i)
    {
        GameEntity *ent = G_Spawn();
        ent->classname = Scr_InternString("actor_bench_soldier", SCRIPTINSTANCE_SERVER, 0);
        ent->currentOrigin = Vec3{(float)(i % 8) * 100.0f, (float)(i / 8) * 100.0f, 8.0f};
        if (!Actor_Spawn(ent) || !Com_ServerDObjCreate(ent->s.number, &model, 1, nullptr))
        {
            fprintf(stderr, "actor %d did not spawn\n", i);
            return false;
        }
        // Away from its goal, so that no goal notify is due.
        ent->actor->codeGoal.pos = Vec3{-3000, -3000, 0};
        ent->sentient->team = i % 2 ? SENTIENT_TEAM_ALLIES : SENTIENT_TEAM_AXIS;
        Actor_StartFirstThink(ent->actor, ent);
        g_actorEnts[i] = ent;
    }
    g_attacker = G_Spawn();
    Com_DisarmRestartPoint(&point);
    started = 1;
    return true;
}

// One frame: the hurt quarter, the refreshes, then every actor's think.
void RunFrame(int frame, int *painsEntered)
{
    level.time += 50;
    const float dir[3] = {1, 0, 0};
    for (int i = frame % HURT_EVERY; i < ACTORS; i += HURT_EVERY)
    {
        GameEntity *ent = g_actorEnts[i];
        ent->health = 100;   // the hit never kills
        Actor_Pain(ent, g_attacker, 1, &ent->currentOrigin.x, 2, dir, 4, 0);
    }
    for (GameEntity *ent : g_actorEnts)
    {
        Actor *actor = ent->actor;
        Actor_SetAnimScript(actor, actor->animScriptEntry, actor->movemode, actor->animMode);
    }
    for (GameEntity *ent : g_actorEnts)
    {
        Actor_Think(ent);
        if (Actor_GetCurrentState(ent->actor) == AIS_PAIN)
            ++*painsEntered;
    }
}

void BM_ThirtyTwoActorsThinkWithPainAndRefreshes(benchmark::State &state)
{
    if (!StartActorLevel())
    {
        state.SkipWithError("the actor level did not load");
        return;
    }
    int frame = 0;
    int pains = 0;
    for (int warm = 0; warm < 8; ++warm)
        RunFrame(frame++, &pains);
    if (pains == 0)
    {
        state.SkipWithError("no actor entered the pain state");
        return;
    }
    for (GameEntity *ent : g_actorEnts)
        if (!ent->inUse || !ent->actor)
        {
            state.SkipWithError("an actor went away");
            return;
        }
    double seconds = 0;
    for (auto _ : state)
    {
        const auto t = std::chrono::steady_clock::now();
        RunFrame(frame++, &pains);
        seconds += SecondsSince(t);
    }
    const double perFrame = state.iterations() ? seconds / (double)state.iterations() : 0;
    state.counters["frame/50ms"] = perFrame / FRAME_SECONDS;
    state.SetItemsProcessed(state.iterations() * ACTORS);
}
BENCHMARK(BM_ThirtyTwoActorsThinkWithPainAndRefreshes);
}   // namespace
