// Actor fields from level script beside generic entity fields: one loop
// writes and reads two fields of an actor's entity (a plain typed row,
// "maxsightdistsqrd", and one with a setter of its own, "goalradius") and
// the same loop writes and reads two rows of the generic entity table
// ("anglelerprate", "count") on an entity without an actor. Each round runs
// both, in alternating order; "entity_over_actor" is the median over the
// rounds of the entity loop's time over the actor loop's (aim: at least
// 0.7, "aim met" / "NOT MET" in the label). Both sides check what the
// records hold at the end.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string.h>

#include <vector>

#include "ai/ai.h"
#include "bench/bench_script_instance.h"
#include "bench/bench_stats.h"
#include "game/g_local.h"
#include "script/scr_compiler_local.h"
#include "script/scr_vm_local.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const int kLoops = 20000;   // each loop makes two writes and two reads
const int kActorEnt = 1;
const int kPlainEnt = 2;
const double kAim = 0.7;

const char kScript[] = "actorfields(e, n)\n"
                       "{\n"
                       "    for (i = 0; i < n; i++)\n"
                       "    {\n"
                       "        e.maxsightdistsqrd = i;\n"
                       "        x = e.maxsightdistsqrd;\n"
                       "        e.goalradius = i;\n"
                       "        y = e.goalradius;\n"
                       "    }\n"
                       "}\n"
                       "entityfields(e, n)\n"
                       "{\n"
                       "    for (i = 0; i < n; i++)\n"
                       "    {\n"
                       "        e.anglelerprate = i;\n"
                       "        x = e.anglelerprate;\n"
                       "        e.count = i;\n"
                       "        y = e.count;\n"
                       "    }\n"
                       "}\n";

ScrBuiltinFunc NoFunctions(const char **, int *)
{
    return nullptr;
}

unsigned FrozenClock()
{
    return 0;
}

struct FieldWorld
{
    unsigned actorLoop = 0;
    unsigned entityLoop = 0;
    bool ready = false;
};

FieldWorld &World()
{
    static FieldWorld w;
    if (w.ready)
        return w;
    scrbench::StartCompiler(kInst, NoFunctions);
    Scr_InitInstance(kInst);
    // The loop guard watches a clock that stands still: the long loops run.
    Scr_SetLoopClock(FrozenClock);
    Scr_BeginCompile(kInst);
    Scr_CompileScriptText(kInst, "maps/bench", kScript, (int)strlen(kScript));
    const uint8_t *start = Scr_GetProgramStart(kInst);
    w.actorLoop = (unsigned)(Scr_GetFunctionCodePos(kInst, "maps/bench", "actorfields") - start);
    w.entityLoop = (unsigned)(Scr_GetFunctionCodePos(kInst, "maps/bench", "entityfields") - start);
    Scr_EndCompile(kInst);
    Scr_CreateGlobalObjects(kInst);
    // The entity class and its fields, as a level start makes them.
    for (int c = 0; c < SCR_CLASS_COUNT; ++c)
        Scr_AllocClassArrays(kInst, c);
    G_RegisterScriptFields();
    memset(&level, 0, sizeof(level));
    memset(g_entities, 0, sizeof(g_entities));
    for (int i = 0; i <= kPlainEnt; ++i)
    {
        g_entities[i].s.number = i;
        g_entities[i].inUse = 1;
    }
    level.num_entities = kPlainEnt + 1;
    Actor *actor = &g_actors[0];
    actor->ent = &g_entities[kActorEnt];
    g_entities[kActorEnt].actor = actor;
    w.ready = true;
    return w;
}

// One call of the loop on the entity.
void RunLoop(unsigned handle, int entnum)
{
    Scr_AddInt(kInst, kLoops);
    Scr_AddEntity(&g_entities[entnum]);
    Scr_ReleaseObject(Scr_ExecLevelThread(kInst, handle, 2), kInst);
}

void BM_ActorFieldsVsEntityFields(benchmark::State &state)
{
    FieldWorld &w = World();
    const Actor *actor = &g_actors[0];
    const GameEntity *plain = &g_entities[kPlainEnt];
    std::vector<double> actorNs, entityNs, ratio;
    const double accesses = 4.0 * kLoops;
    bool stored = true;
    int round = 0;
    for (auto _ : state)
    {
        double t[2];
        BenchTimePairedRound(
            round++, [&] { RunLoop(w.actorLoop, kActorEnt); }, [&] { RunLoop(w.entityLoop, kPlainEnt); }, &t[0],
            &t[1]);
        const float last = (float)(kLoops - 1);
        stored = stored && actor->maxsightdistsqrd == last && actor->scriptGoal.radius == last &&
                 plain->anglelerprate == last && plain->count == kLoops - 1;
        actorNs.push_back(t[0] * 1e9 / accesses);
        entityNs.push_back(t[1] * 1e9 / accesses);
        ratio.push_back(t[1] / t[0]);
    }
    if (!stored)
        state.SkipWithError("a loop did not leave its last values in the records");
    const double median = BenchMedian(ratio);
    state.counters["actor_ns"] = BenchMedian(actorNs);
    state.counters["entity_ns"] = BenchMedian(entityNs);
    state.counters["entity_over_actor"] = median;
    BenchLabelAim(state, "entity/actor", median, kAim, false);
}
BENCHMARK(BM_ActorFieldsVsEntityFields)->Unit(benchmark::kMillisecond)->MinTime(0.5);
}   // namespace
