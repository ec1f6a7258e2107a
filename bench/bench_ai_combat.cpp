// Actors fighting, against the 50 ms server frame.
//
// The level: a floor under a generated graph of 2,000 nodes (a jittered
// 50 x 40 grid, 64 units apart, eight neighbours). Each team has a block of
// 256 cover nodes (16 x 16, stand, crouch, left and right in turn) facing the
// other team's block across an open middle of path nodes; 16 axis and 16
// allied actors start behind their blocks, each with a model of our own
// model writer (a body hit box on its root and a head box on its eye) and a
// bullet rifle of 20 damage with accuracy graphs of our own, their goal
// their block (a radius of 740 units holds all 256 of its nodes and none of
// the other's).
//
// BM_ThirtyTwoActorsFight: 10,000 frames of the fight. Each frame every
// actor thinks (the real state machine: exposed combat, pain, cover
// arrival, death), then does what its animation scripts would ask of it: a
// shot through the game's firing code every third frame when it sees its
// enemy, a cover search once a second while it holds no cover node (the best
// usable node taken, its path found), and the cover arrival on reaching the
// node. The bullets strike the hit boxes and hurt: a soldier of 100 health
// falls to five hits, dies, becomes a body (the corpse list keeps its
// limit), and a new soldier takes its place behind its block, as a spawner
// would, so that 32 fight on to the end. "mean/50ms" and "worst/50ms" are
// the mean and the worst frame over the 50 ms budget (aims: at most 0.1 and
// 0.5, "met" / "NOT MET" in the label). The case checks that shots were
// fired, judged hits, traced by the bullets and struck actors, that they
// did damage, caused pain and killed, that reinforcements came, and that
// cover was taken and arrived in; "bullets_in_actors", "damage", "pains",
// "deaths" and "reinforcements" report it. The 10,000 frames take a few
// seconds, so the suite's smoke run makes all of them.
//
// BM_CoverChoiceVsPlainLoop: one actor's cover choice over its block's 256
// candidates (Actor_FindCoverNodes: the radius query, the usability and
// safety checks, the scoring and the ordering) against a plain loop over the
// same 256 nodes making the same checks and scoring them with the same
// formula, weights and enemy facts read once, keeping the best. Both sides
// must choose the same node and keep the same number of candidates. Each
// round runs both in alternating order; "search_over_loop" is the median of
// the search's time over the loop's (aim: at most 2, in the label).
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
#include "bench/bench_model_files.h"
#include "bench/bench_stats.h"
#include "collision/collision.h"
#include "core/com_dobj.h"
#include "core/core.h"
#include "game/g_frame.h"
#include "game/g_local.h"
#include "game/g_sentient.h"
#include "game/weapon/g_bullet_local.h"
#include "game/weapon/g_combat.h"
#include "animation/animation.h"
#include "animation/xmodel_local.h"
#include "gameshared/weapon/bg_weapons.h"
#include "script/scr_local.h"
#include "script/script.h"
#include "server/server.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/animation/model_builders.h"
#include "tests/support/weapon_table.h"

namespace
{
const int kActors = 32;
const int kGridW = 50;
const int kGridH = 40;
const float kSpacing = 64.0f;
const float kOriginX = -1600.0f;
const float kOriginY = -1280.0f;
const int kBlock = 16;             // cover nodes a side of a block
const int kBlockX0 = 17;           // the blocks' first column
const int kAxisBlockY0 = 2;        // the axis block's first row
const int kAlliesBlockY0 = 22;     // the allied block's first row
const float kGoalRadius = 740.0f;  // a block's nodes, and only they
const int kFightFrames = 10000;
const float kStepPerFrame = 7.5f;  // 150 units a second
const int kShootEvery = 3;         // frames between an actor's shots
const int kCoverEvery = 20;        // frames between cover searches (1 s)
const double kFrameSeconds = 0.050;
const double kMeanAim = 0.1;
const double kWorstAim = 0.5;
const double kLoopAim = 2.0;
const int kRifle = 1;
const int kHealth = 100;           // five hits of the rifle
const uint8_t kHitLocTorsoLower = 5;
const int kCoverTypes[4] = {NODE_COVER_STAND, NODE_COVER_CROUCH, NODE_COVER_LEFT, NODE_COVER_RIGHT};

// Falling from 0.9 at the muzzle to 0.2 at the graphs' range.
float g_graph[3][2] = {{0.0f, 0.9f}, {0.5f, 0.5f}, {1.0f, 0.2f}};

struct FightLevel
{
    std::vector<uint8_t> map;
    GameEntity *ents[kActors];
    Vec3 blockCentre[2];   // axis, allies
    int frame = 0;
    int started = 0;
    // What the fight did.
    int shots = 0, hits = 0, coverTaken = 0, arrivals = 0, pains = 0, deaths = 0, reinforcements = 0;
    int64_t damage = 0;
    PathNode *arrivedAt[kActors] = {};
    XModel *model = nullptr;
    int health[kActors] = {};     // each soldier's health when last looked at
    bool inPain[kActors] = {};
    bool dying[kActors] = {};
};

FightLevel &Level()
{
    static FightLevel level;
    return level;
}

uint32_t NextRandom(uint32_t &seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

int NodeAt(int x, int y) { return y * kGridW + x; }

bool InBlock(int x, int y, int y0) { return x >= kBlockX0 && x < kBlockX0 + kBlock && y >= y0 && y < y0 + kBlock; }

// The graph: cover nodes in the two blocks, each facing the other block,
// path nodes elsewhere; every node linked to its eight neighbours.
void BuildGraph(FightLevel &w)
{
    uint32_t seed = 0xc0fe2000u;
    path_test::Begin();
    int counter = 0;
    for (int y = 0; y < kGridH; ++y)
        for (int x = 0; x < kGridW; ++x)
        {
            const Vec3 at = {kOriginX + x * kSpacing + (float)(NextRandom(seed) % 17) - 8.0f,
                             kOriginY + y * kSpacing + (float)(NextRandom(seed) % 17) - 8.0f, 0.0f};
            const bool axis = InBlock(x, y, kAxisBlockY0), allies = InBlock(x, y, kAlliesBlockY0);
            if (axis || allies)
                path_test::AddNode(kCoverTypes[counter++ % 4], at, PNF_ANGLE_VALID, axis ? 90.0f : 270.0f);
            else
                path_test::AddNode(NODE_PATHNODE, at);
        }
    for (int y = 0; y < kGridH; ++y)
        for (int x = 0; x < kGridW; ++x)
        {
            // Each pair once: right, up, up-right and up-left.
            const int i = NodeAt(x, y);
            if (x + 1 < kGridW)
                path_test::LinkBoth(i, NodeAt(x + 1, y));
            if (y + 1 < kGridH)
            {
                path_test::LinkBoth(i, NodeAt(x, y + 1));
                if (x + 1 < kGridW)
                    path_test::LinkBoth(i, NodeAt(x + 1, y + 1));
                if (x > 0)
                    path_test::LinkBoth(i, NodeAt(x - 1, y + 1));
            }
        }
    path_test::Finish();
    for (int side = 0; side < 2; ++side)
    {
        const int y0 = side ? kAlliesBlockY0 : kAxisBlockY0;
        w.blockCentre[side] = Vec3{kOriginX + (kBlockX0 + (kBlock - 1) * 0.5f) * kSpacing,
                                   kOriginY + (y0 + (kBlock - 1) * 0.5f) * kSpacing, 0.0f};
    }
}

// The soldiers' model, of our own model files: a root bone whose hit box is
// the body (56 high, 24 across) and an eye 64 units above it whose box is
// the head, so that the bullets' locational traces strike them.
Material *StandInMaterial(const char *, int)
{
    static int material;
    return (Material *)&material;
}

void *HunkAlloc(int size)
{
    return Hunk_AllocLow(size);
}

XModel *SoldierModel()
{
    mw::PartsFile parts;
    parts.rootCount = 1;
    parts.bones = {modeltest::Root("tag_origin", kHitLocTorsoLower),
                   modeltest::Child("tag_eye", 0, {0, 0, 64}, 0, 0, 0, HITLOC_HEAD)};
    mw::SurfsFile surfs;
    surfs.surfs = {modeltest::Square()};
    mw::ModelFile model = modeltest::SimpleModel("bench_soldier", parts);
    model.boneMins = {{-12, -12, 0}, {-6, -6, -10}};
    model.boneMaxs = {{12, 12, 56}, {6, 6, 8}};
    modeltest::AddModelFiles(&benchmodel::g_files, "bench_soldier", model, parts, surfs);
    XModel_SetFileHooks(benchmodel::ReadFile, benchmodel::FreeFile);
    XModel_SetMaterialHook(StandInMaterial);
    XModel *loaded = XModelLoad("bench_soldier", HunkAlloc, HunkAlloc);
    return loaded && !XModelBad(loaded) ? loaded : nullptr;
}

// The actors' rifle: bullets of 20 damage, no penetration, both graphs.
void SetUpRifle()
{
    weapontest::ResetTestWeaponTable();
    WeaponDef &rifle = weapontest::testWeaponDefs[kRifle];
    rifle.internalName = "bench_rifle";
    rifle.weaponType = WEAPTYPE_BULLET;
    rifle.damage = 20;
    rifle.minDamage = 20;
    rifle.playerDamage = 20;
    rifle.maxDamageRange = 8192;
    rifle.minDamageRange = 8192;
    for (int graph = 0; graph < 2; ++graph)
    {
        rifle.accuracyGraphKnots[graph] = g_graph;
        rifle.accuracyGraphKnotCount[graph] = 3;
    }
    for (int loc = 0; loc < HITLOC_COUNT; ++loc)
    {
        g_hitLocDamageTable[loc] = 1.0f;
        rifle.locationDamageMultipliers[loc] = 1.0f;
    }
}

void SetGoal(Actor *actor, const Vec3 &centre)
{
    actor->scriptGoal.pos = centre;
    actor->scriptGoal.node = nullptr;
    actor->scriptGoal.volume = nullptr;
    actor->scriptGoal.radius = kGoalRadius;
    actor->scriptGoal.height = 80.0f;
}

// The bullets' traces that ended in an actor.
int g_bulletsIntoActors;
int g_bulletTraces;
void CountActorHits(const BulletFireParams *, const TraceResult *result)
{
    ++g_bulletTraces;
    if (result->fraction < 1.0f && result->hitType == CM_TRACE_HIT_ENTITY && result->hitId < MAX_GENTITIES &&
        g_entities[result->hitId].actor)
        ++g_bulletsIntoActors;
}

// Soldier i of the fight, new behind its side's block: the axis in the first
// rows, the allies in the last.
bool SpawnSoldier(FightLevel &w, int i)
{
    const bool axis = i < kActors / 2;
    const int k = i % (kActors / 2);
    GameEntity *ent = G_Spawn();
    ent->classname = Scr_InternString("actor_bench_fighter", SCRIPTINSTANCE_SERVER, 0);
    const int x = kBlockX0 + (k % 8) * 2, y = axis ? (k / 8) : kGridH - 1 - (k / 8);
    const Vec3 &start = g_path.nodes[NodeAt(x, y)].origin;
    ent->currentOrigin = Vec3{start.x, start.y, 1.0f};
    w.ents[i] = ent;
    if (!Actor_Spawn(ent) || !Com_ServerDObjCreate(ent->s.number, &w.model, 1, nullptr))
        return false;
    Actor *actor = ent->actor;
    ent->sentient->team = axis ? SENTIENT_TEAM_AXIS : SENTIENT_TEAM_ALLIES;
    ent->health = kHealth;
    Scr_SetStringFromText("bench_rifle", &actor->weapon);
    actor->accuracy = 1.0f;
    actor->lookforward = Vec3{0.0f, axis ? 1.0f : -1.0f, 0.0f};
    SetGoal(actor, w.blockCentre[axis ? 0 : 1]);
    Actor_StartFirstThink(actor, ent);
    w.health[i] = kHealth;
    w.inPain[i] = false;
    w.dying[i] = false;
    w.arrivedAt[i] = nullptr;
    return true;
}

bool StartFightLevel()
{
    FightLevel &w = Level();
    if (w.started)
        return w.started > 0;
    w.started = -1;
    benchgame::StartCoreWithScriptStrings();
    // The notifies the fight sends (corners, events, damage) carry arguments:
    // the server's variables and stack must exist.
    Scr_InitVariableFreeList(SCR_VARIABLE_OBJECT_FIRST, SCR_VARIABLE_OBJECT_END, SCRIPTINSTANCE_SERVER);
    Scr_InitVariableFreeList(SCR_VARIABLE_CHILD_FIRST, SCR_VARIABLE_CHILD_END, SCRIPTINSTANCE_SERVER);
    Scr_InitInstance(SCRIPTINSTANCE_SERVER);
    w.map = benchgame::ConcreteFloorMap();
    ComRestartPoint point;
    if (Com_SetRestartPoint(point) != 0)
    {
        fprintf(stderr, "the fight level did not load: %s\n", Com_GetErrorMessage());
        return false;
    }
    benchgame::StartActorWorld("fight", w.map);
    Dvar_RegisterInt("penetrationCount", 2, 0, 5, DVAR_SERVERINFO, "Maximum number penetrations");
    Dvar_RegisterBool("sv_clientSideBullets", true, DVAR_SYSTEMINFO,
                      "If true, clients will synthesize tracers and bullet impacts");
    CM_SetTraceThreadSlot(0);
    g_bulletTraceHook = CountActorHits;
    SetUpRifle();
    level.time = 1000;
    G_SetRandomSeed(85);
    BuildGraph(w);
    w.model = SoldierModel();
    if (!w.model)
    {
        fprintf(stderr, "the soldier model did not load\n");
        return false;
    }
    for (int i = 0; i < kActors; ++i)
        if (!SpawnSoldier(w, i))
        {
            fprintf(stderr, "actor %d did not spawn\n", i);
            return false;
        }
    Com_DisarmRestartPoint(&point);
    w.started = 1;
    return true;
}

bool AtNode(const GameEntity *ent, const PathNode *node)
{
    const float dx = ent->currentOrigin.x - node->origin.x, dy = ent->currentOrigin.y - node->origin.y;
    return dx * dx + dy * dy <= 16.0f * 16.0f;
}

// What an actor's animation scripts would ask of it this frame.
void ScriptedCombat(FightLevel &w, Actor *actor, int i)
{
    if (Actor_GetCurrentState(actor) != AIS_EXPOSED || !Actor_GetEnemyEntity(actor))
        return;
    const int turn = w.frame + i;
    if (turn % kShootEvery == 0 && Actor_CanSeeEnemy(actor))
    {
        const int hitsBefore = actor->hits;
        Actor_Shoot(actor, 1.0f, nullptr);
        ++w.shots;
        w.hits += actor->hits - hitsBefore;
    }
    PathNode *held = actor->sentient->node;
    if (held && AtNode(actor->ent, held))
    {
        // Arrived: the arrival state once a node, then the actor fights from there.
        if (actor->path.pointCount > 0 || actor->stateLevel != 0 || w.arrivedAt[i] == held)
            return;
        w.arrivedAt[i] = held;
        Actor_StartCoverArrival(actor, Vec3{0.0f, 0.0f, 0.0f}, held->yaw);
        ++w.arrivals;
        return;
    }
    if (turn % kCoverEvery != 0)
        return;
    Actor_FindCoverNode(actor);
    for (PathNode *node = Actor_NextCoverNode(actor); node; node = Actor_NextCoverNode(actor))
        if (Actor_UseCoverNode(actor, node))
        {
            ++w.coverTaken;
            break;
        }
}

// What the shots did to soldier i since it was last looked at: the damage,
// a pain begun, a death.
void TallyWounds(FightLevel &w, int i)
{
    GameEntity *ent = w.ents[i];
    const int health = ent->health > 0 ? ent->health : 0;
    w.damage += w.health[i] - health;
    w.health[i] = health;
    Actor *actor = ent->actor;
    const bool pain = actor && Actor_GetCurrentState(actor) == AIS_PAIN;
    w.pains += pain && !w.inPain[i] ? 1 : 0;
    w.inPain[i] = pain;
    if (!health && !w.dying[i])
    {
        w.dying[i] = true;
        ++w.deaths;
    }
}

bool RunFightFrame(FightLevel &w)
{
    level.time += 50;
    for (int i = 0; i < kActors; ++i)
    {
        GameEntity *ent = w.ents[i];
        TallyWounds(w, i);
        // A soldier whose death has run its course is a body now (or gone):
        // a new one takes its place behind the block, as a spawner would.
        if (!ent->inUse || !ent->actor)
        {
            if (!SpawnSoldier(w, i))
                return false;
            ++w.reinforcements;
            ent = w.ents[i];
        }
        Actor_Think(ent);
        Actor *actor = ent->actor;
        if (!actor)
            continue;
        // The run animation's motion: the models carry no animations, so the
        // frame's step along the path is made here, as a walk delta would.
        if (actor->path.pointCount > 0 && actor->movemode != AI_MOVE_STOP &&
            Actor_GetCurrentState(actor) == AIS_EXPOSED)
        {
            Actor_StepAlongPath(actor, kStepPerFrame);
            actor->physics.physicsMode = AIPHYS_WALK;
            Actor_DoMove(actor);
        }
        ScriptedCombat(w, actor, i);
        TallyWounds(w, i);
    }
    // The bullets' impact carriers go once their events are old, as the game
    // frame runs them.
    for (int n = MAX_GAME_CLIENTS; n < level.num_entities; ++n)
        if (g_entities[n].inUse && g_entities[n].s.eType >= ET_EVENTS)
            G_RunEntity(&g_entities[n]);
    ++w.frame;
    return true;
}

void BM_ThirtyTwoActorsFight(benchmark::State &state)
{
    if (!StartFightLevel())
    {
        state.SkipWithError("the fight level did not load");
        return;
    }
    FightLevel &w = Level();
    const int frames = state.range(0);
    std::vector<double> seconds;
    seconds.reserve(frames);
    for (auto _ : state)
    {
        for (int f = 0; f < frames; ++f)
        {
            const auto t = std::chrono::steady_clock::now();
            if (!RunFightFrame(w))
            {
                state.SkipWithError("a reinforcement did not spawn");
                return;
            }
            seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
        }
    }
    if (!w.shots || !w.hits || g_bulletTraces < w.shots || !g_bulletsIntoActors || !w.damage || !w.pains ||
        !w.deaths || !w.reinforcements || !w.coverTaken || !w.arrivals)
    {
        char error[256];
        snprintf(error, sizeof(error),
                 "the actors did not fight: %d shots, %d hits, %d bullet traces, %d in actors, %lld damage, %d pains, "
                 "%d deaths, %d reinforcements, %d covers taken, %d arrivals",
                 w.shots, w.hits, g_bulletTraces, g_bulletsIntoActors, (long long)w.damage, w.pains, w.deaths,
                 w.reinforcements, w.coverTaken, w.arrivals);
        state.SkipWithError(error);
        return;
    }
    const BenchFrameShares shares = BenchShareOfBudget(seconds, kFrameSeconds);
    const double mean = shares.mean, worst = shares.worst;
    state.counters["mean/50ms"] = mean;
    state.counters["worst/50ms"] = worst;
    state.counters["frames"] = (double)seconds.size();
    state.counters["shots"] = w.shots;
    state.counters["hits"] = w.hits;
    state.counters["covers"] = w.coverTaken;
    state.counters["arrivals"] = w.arrivals;
    state.counters["damage"] = (double)w.damage;
    state.counters["pains"] = w.pains;
    state.counters["deaths"] = w.deaths;
    state.counters["reinforcements"] = w.reinforcements;
    state.counters["bullets_in_actors"] = g_bulletsIntoActors;
    state.counters["bullet_traces"] = g_bulletTraces;
    char label[160];
    snprintf(label, sizeof(label), "%d frames; mean vs %.1f: %s; worst vs %.1f: %s", (int)seconds.size(), kMeanAim,
             mean <= kMeanAim ? "met" : "NOT MET", kWorstAim, worst <= kWorstAim ? "met" : "NOT MET");
    state.SetLabel(label);
    state.SetItemsProcessed((int64_t)seconds.size() * kActors);
}
BENCHMARK(BM_ThirtyTwoActorsFight)->Arg(kFightFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- The cover choice against a plain loop ----

struct PeerFacts
{
    float wCoverType, wDistance, wEngagement, wNodeAngle, wPlayerLos, wPriority, wTargetDir, wVisibility;
    CoverArc arcs[PATH_NODE_TYPE_COUNT];
    Vec3 origin;
    Vec3 enemyPos, lastKnownPos;
    bool checkSafety;
    bool angleToEnemy;
    int enemyNode;
    bool allies;
    int now;
    PathNode *held;
};

float PeerDvar(const char *name, float fallback)
{
    const Dvar *d = Dvar_FindVar(name);
    return d ? d->current.value : fallback;
}

float Wrap360(float a) { return (a / 360.0f - floorf(a / 360.0f)) * 360.0f; }

float Yaw(float dx, float dy) { return (dx == 0.0f && dy == 0.0f) ? 0.0f : atan2f(dy, dx) * (180.0f / 3.14159265358979f); }

bool ArcCovers(const CoverArc &arc, float nodeYaw, float yaw)
{
    const float rel = Wrap360(yaw - nodeYaw);
    return arc.from > arc.to ? rel >= arc.from || rel <= arc.to : rel >= arc.from && rel <= arc.to;
}

bool Covers(const CoverArc &arc, const PathNode *node, const Vec3 &p)
{
    const float dx = p.x - node->origin.x, dy = p.y - node->origin.y;
    return dx * dx + dy * dy >= arc.minDistSq && ArcCovers(arc, node->yaw, Yaw(dx, dy));
}

// The facts the loop reads once: the weights, the arcs by type, the enemy's
// positions, whether safety is judged at all and how the node angle is.
PeerFacts ReadFacts(Actor *actor)
{
    PeerFacts f;
    f.wCoverType = PeerDvar("ai_coverScore_coverType", 2.0f);
    f.wDistance = PeerDvar("ai_coverScore_distance", 16.0f);
    f.wEngagement = PeerDvar("ai_coverScore_engagement", 4.0f);
    f.wNodeAngle = PeerDvar("ai_coverScore_nodeAngle", 4.0f);
    f.wPlayerLos = PeerDvar("ai_coverScore_playerLos", 8.0f);
    f.wPriority = PeerDvar("ai_coverScore_priority", 8.0f);
    f.wTargetDir = PeerDvar("ai_coverScore_targetDir", 4.0f);
    f.wVisibility = PeerDvar("ai_coverScore_visibility", 8.0f);
    for (int type : kCoverTypes)
    {
        PathNode probe = {};
        probe.type = type;
        f.arcs[type] = Actor_CoverArcForNode(&probe);
    }
    GameEntity *enemy = Actor_GetEnemyEntity(actor);
    Sentient *s = enemy->sentient;
    const ActorSentientInfo &info = actor->sentientInfo[s - g_sentients];
    f.origin = actor->ent->currentOrigin;
    f.enemyPos = enemy->currentOrigin;
    f.lastKnownPos = info.lastKnownPos;
    f.checkSafety = !(enemy->flags & 0x4) && !s->ignoreme && info.lastKnownTime > 0 &&
                    Actor_GetThreatBias(actor->sentient->threatbiasgroup, s->threatbiasgroup) != THREAT_BIAS_IGNORE;
    f.angleToEnemy = !actor->potentialThreatSet || Actor_CanSeeEnemy(actor);
    PathNode *enemyNode = Sentient_NearestNode(s);
    f.enemyNode = enemyNode ? Path_NodeIndex(enemyNode) : -1;
    f.allies = actor->sentient->team == SENTIENT_TEAM_ALLIES;
    f.now = G_LevelTime();
    f.held = actor->sentient->node;
    return f;
}

// The best usable node of the candidates by the search's formula; the
// number kept in *kept.
PathNode *PlainLoopChoice(Actor *actor, PathNode *const *candidates, int count, int *kept)
{
    const PeerFacts f = ReadFacts(actor);
    Sentient *self = actor->sentient;
    const float minFall = actor->engageminfalloffdist, minDist = actor->engagemindist;
    const float maxDist = actor->engagemaxdist, maxFall = actor->engagemaxfalloffdist;
    PathNode *best = nullptr;
    float bestScore = -1e30f;
    PathNode *bestWithout = nullptr;   // the best without closeness, for the held node's rule
    float bestWithoutKey = -1e30f, heldKey = 0.0f, heldCloseness = 0.0f;
    bool heldUsable = false;
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        PathNode *node = candidates[i];
        if (!Path_CanClaimNode(node, self))
            continue;
        const float ex = f.enemyPos.x - node->origin.x, ey = f.enemyPos.y - node->origin.y;
        if (node->forward[0] * ex + node->forward[1] * ey < 0.0f)
            continue;
        const CoverArc &arc = f.arcs[node->type];
        if (f.checkSafety && !Covers(arc, node, f.enemyPos) && !Covers(arc, node, f.lastKnownPos))
            continue;
        ++n;
        const float dx = node->origin.x - f.origin.x, dy = node->origin.y - f.origin.y,
                    dz = node->origin.z - f.origin.z;
        const float distSq = dx * dx + dy * dy + dz * dz;
        const float closeness = (1.0f - std::min(distSq, 1440000.0f) / 1440000.0f) * f.wDistance;
        const float ez = f.enemyPos.z - node->origin.z;
        const float d = sqrtf(ex * ex + ey * ey + ez * ez);
        float engagement = 0.0f;
        if (d >= minFall && d <= maxFall)
            engagement = d < minDist ? 1.0f - (minDist - d) / (minDist - minFall)
                         : d > maxDist ? (maxFall - d) / (maxFall - maxDist) : 1.0f;
        float score = engagement * f.wEngagement;
        score += closeness;
        if (f.enemyNode < 0 || Path_NodesVisible(f.enemyNode, Path_NodeIndex(node)))
            score += f.wVisibility;
        score += f.wCoverType;   // the blocks hold cover nodes only
        if (f.angleToEnemy && ArcCovers(arc, node->yaw, Yaw(ex, ey)))
            score += f.wNodeAngle;
        float targetDir;
        if (fabsf(f.origin.z - node->origin.z) <= 80.0f && dx * dx + dy * dy <= 225.0f)
            targetDir = 1.0f;
        else
        {
            const float lu = sqrtf(ex * ex + ey * ey), lv = sqrtf(dx * dx + dy * dy);
            targetDir = ((lu > 0.0f && lv > 0.0f) ? (ex * dx + ey * dy) / (lu * lv) : 0.0f) * 0.5f + 0.5f;
        }
        score += targetDir * f.wTargetDir;
        if (!(f.allies && node->playerLosTime >= f.now))
            score += f.wPlayerLos;
        if (node->spawnflags & PNF_PRIORITY)
            score += f.wPriority;
        const float key = score - closeness;
        if (key > bestWithoutKey)
        {
            bestWithoutKey = key;
            bestWithout = node;
        }
        if (node == f.held)
        {
            heldKey = key;
            heldCloseness = closeness;
            heldUsable = true;
            continue;
        }
        if (score > bestScore)
        {
            bestScore = score;
            best = node;
        }
    }
    // The held node earns its closeness only when it is best without it.
    if (heldUsable && (f.held == bestWithout ? heldKey + heldCloseness : heldKey) > bestScore)
        best = f.held;
    *kept = n;
    return best;
}

struct CoverRace
{
    Actor *actor;
    std::vector<PathNode *> candidates;
};

bool PrepareCoverRace(CoverRace &race)
{
    if (!StartFightLevel())
        return false;
    FightLevel &w = Level();
    // The chooser: the first axis actor, its enemy the first allied actor,
    // seen just now from where it stands; while either is falling, the fight
    // goes on until its reinforcement stands there.
    const auto alive = [&w](int i) { return w.ents[i]->inUse && w.ents[i]->actor && w.ents[i]->health > 0; };
    for (int frame = 0; frame < kCoverEvery * 10 && !(alive(0) && alive(kActors / 2)); ++frame)
        if (!RunFightFrame(w))
            return false;
    if (!alive(0) || !alive(kActors / 2))
        return false;
    Actor *actor = w.ents[0]->actor;
    GameEntity *enemy = w.ents[kActors / 2];
    EntHandle_SetEnt(&actor->sentient->enemy, enemy);
    ActorSentientInfo &info = actor->sentientInfo[enemy->sentient - g_sentients];
    info.lastKnownTime = G_LevelTime();
    info.lastKnownPos = enemy->currentOrigin;
    // The goal the thinks would give it: its block.
    actor->codeGoal.pos = actor->scriptGoal.pos;
    actor->codeGoal.radius = actor->scriptGoal.radius;
    actor->codeGoal.height = actor->scriptGoal.height;
    actor->codeGoal.volume = nullptr;
    race.actor = actor;
    race.candidates.clear();
    PathNodeCandidate found[AI_COVER_MAX_CANDIDATES];
    const int count = Path_NodesInRadius(actor->codeGoal.pos, found, AI_COVER_MAX_CANDIDATES,
                                         AI_COVER_NODE_TYPE_MASK, actor->codeGoal.radius, actor->codeGoal.height);
    for (int i = 0; i < count; ++i)
        race.candidates.push_back(found[i].node);
    return true;
}

void BM_CoverChoiceVsPlainLoop(benchmark::State &state)
{
    CoverRace race;
    if (!PrepareCoverRace(race))
    {
        state.SkipWithError("the fight level did not load");
        return;
    }
    Actor *actor = race.actor;
    if (race.candidates.size() != (size_t)AI_COVER_MAX_CANDIDATES)
    {
        char error[96];
        snprintf(error, sizeof(error), "the goal holds %d cover nodes, not 256", (int)race.candidates.size());
        state.SkipWithError(error);
        return;
    }
    PathNode *nodes[1];
    int kept = 0;
    const int found = Actor_FindCoverNodes(actor, nodes, 1);
    PathNode *loopBest = PlainLoopChoice(actor, race.candidates.data(), (int)race.candidates.size(), &kept);
    if (!found || nodes[0] != loopBest || kept != actor->coverNodesScored)
    {
        state.SkipWithError("the search and the loop chose differently");
        return;
    }
    if (kept < AI_COVER_MAX_CANDIDATES / 4)
    {
        state.SkipWithError("too few candidates were usable to measure");
        return;
    }
    std::vector<double> ratio, searchNs, loopNs;
    int round = 0;
    intptr_t sum = 0;
    const int reps = 20;
    for (auto _ : state)
    {
        double t[2];
        BenchTimePairedRound(
            round++,
            [&] {
                for (int r = 0; r < reps; ++r)
                {
                    Actor_FindCoverNodes(actor, nodes, 1);
                    sum += (intptr_t)nodes[0];
                }
            },
            [&] {
                for (int r = 0; r < reps; ++r)
                    sum += (intptr_t)PlainLoopChoice(actor, race.candidates.data(), (int)race.candidates.size(), &kept);
            },
            &t[0], &t[1]);
        searchNs.push_back(t[0] * 1e9 / reps);
        loopNs.push_back(t[1] * 1e9 / reps);
        ratio.push_back(t[0] / t[1]);
    }
    benchmark::DoNotOptimize(sum);
    const double median = BenchMedian(ratio);
    state.counters["search_ns"] = BenchMedian(searchNs);
    state.counters["loop_ns"] = BenchMedian(loopNs);
    state.counters["search_over_loop"] = median;
    state.counters["usable"] = kept;
    BenchLabelAim(state, "search/loop", median, kLoopAim, true);
    state.SetItemsProcessed(state.iterations() * reps * AI_COVER_MAX_CANDIDATES);
}
BENCHMARK(BM_CoverChoiceVsPlainLoop)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
}   // namespace
