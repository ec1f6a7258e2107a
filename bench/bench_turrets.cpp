// Automatic turrets on a box world: 96 "auto_nonai" turrets of the axis in
// rows, and the sentient pool's 36 allied targets walking back and forth in
// front of them, some behind a low wall.
//
// BM_AutoTurretFrames: 1,000 server frames of every turret's think (the
// target search, one candidate a think with its sight trace, the
// convergence and the tracking; the guns' fire is switched off so that only
// the aim is timed). "frame/50ms" is the median over the rounds of a frame's
// time over the 50 ms server frame (aim: at most 0.02, "aim met" / "NOT MET"
// in the label). Before the race the case checks that the turrets took
// targets and came on target.
//
// BM_GunnerBlend, a paired race: an actor on the last gun (riding a parent,
// so it is placed without a walk) whose turret animation (3 heights by 5
// yaws, written by the animation writer) is blended and placed a frame
// (`Actor_Turret_Behavior`), against the root-motion calls alone that a
// frame needs (`XAnimCalcAbsDelta` of the turret animation),
// the two timed back to back in each round. "vs_absdelta" is the median over
// the rounds of the behaviour's time over the delta's (aim: at most 2x).
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_state_seams.h"
#include "ai/ai_turret.h"
#include "animation/xanim_data_local.h"
#include "animation/xmodel_local.h"
#include "bench/bench_ai_world.h"
#include "bench/bench_game_level.h"
#include "bench/bench_stats.h"
#include "core/com_dobj.h"
#include "core/core.h"
#include "game/g_local.h"
#include "game/g_sentient.h"
#include "game/spawn/g_spawn.h"
#include "game/weapon/g_turret.h"
#include "script/script.h"
#include "server/server.h"
#include "tests/animation/model_builders.h"
#include "tests/support/served_files.h"
#include "tests/support/weapon_table.h"
#include "tools/animwriter/animwriter.h"
#include "tools/mapwriter/mapwriter.h"

namespace
{
namespace mapw = mapwriter;

const int kTurrets = TURRET_RECORD_COUNT;
const int kTargets = SENTIENT_POOL_SIZE;
const int kFrames = 1000;
const double kFrameSeconds = 0.050;
const double kFrameAim = 0.02;
const int kGunWeapon = 1;

std::map<std::string, std::string> g_files;

int ReadFile(const char *path, void **buffer)
{
    return servedfiles::Read(g_files, path, buffer);
}

Material *AnyMaterial(const char *, int)
{
    static int material;
    return (Material *)&material;
}

struct TurretLevel
{
    std::vector<uint8_t> map;
    GameEntity *turrets[kTurrets];
    GameEntity *targets[kTargets];
    int started = 0;
};

TurretLevel &Level()
{
    static TurretLevel level;
    return level;
}

// The gun written by the model writer: "tag_aim" 40 up, "tag_butt" 20 behind
// it, "tag_flash" 30 ahead of it.
void WriteGunModel()
{
    mw::PartsFile parts;
    parts.rootCount = 1;
    parts.bones = {modeltest::Root("tag_origin"), modeltest::Child("tag_aim", 0, {0, 0, 40}),
                   modeltest::Child("tag_butt", 1, {-20, 0, 0}), modeltest::Child("tag_flash", 1, {30, 0, 0}),
                   modeltest::Child("tag_weapon", 0, {0, 0, 40})};
    mw::SurfsFile surfs;
    surfs.surfs = {modeltest::Square()};
    modeltest::AddModelFiles(&g_files, "bench_gun", modeltest::SimpleModel("bench_gun", parts), parts, surfs);
}

bool StartTurretLevel()
{
    TurretLevel &w = Level();
    if (w.started)
        return w.started > 0;
    w.started = -1;
    benchgame::StartCoreWithScriptStrings();
    mapw::WorldLayout layout;
    layout.materials = {{"concrete", 0, 1}};
    const float floorMins[3] = {-4096, -4096, -16}, floorMaxs[3] = {4096, 4096, 0};
    const float wallMins[3] = {-1500, 380, 0}, wallMaxs[3] = {0, 396, 48};   // hides some walkers' feet and eyes
    layout.brushes.push_back(mapw::BoxBrush(floorMins, floorMaxs, 0));
    layout.brushes.push_back(mapw::BoxBrush(wallMins, wallMaxs, 0));
    w.map = mapw::WorldMapFile(mapw::BuildWorld(layout));
    XModel_SetFileHooks(ReadFile, servedfiles::Free);
    XModel_SetMaterialHook(AnyMaterial);
    WriteGunModel();
    ComRestartPoint point;
    if (Com_SetRestartPoint(point) != 0)
    {
        fprintf(stderr, "the turret level did not load: %s\n", Com_GetErrorMessage());
        return false;
    }
    benchgame::StartActorWorld("turrets", w.map);
    SV_ResetConfigstrings();
    G_ClearModelTable();
    weapontest::ResetTestWeaponTable();
    WeaponDef &gun = weapontest::testWeaponDefs[kGunWeapon];
    gun.internalName = "mg_bench";
    gun.weaponClass = WEAPCLASS_TURRET;
    gun.rightArc = gun.leftArc = 60;
    gun.topArc = gun.bottomArc = 30;
    gun.yawConvergenceTime = 1.5f;
    gun.pitchConvergenceTime = 0.5f;
    gun.maxRange = 3000;
    gun.maxHorTurnSpeed = gun.maxVertTurnSpeed = 90;
    gun.fireTime = 100;
    memset(g_turrets, 0, sizeof(g_turrets));
    level.initializing = 1;   // models and weapons register while the level starts
    level.time = 1000;
    level.previousTime = 950;
    for (int i = 0; i < kTurrets; ++i)
    {
        GameEntity *ent = G_Spawn();
        ent->currentOrigin = Vec3{-1400.0f + (float)(i % 24) * 120.0f, -200.0f - (float)(i / 24) * 150.0f, 0.0f};
        ent->currentAngles = Vec3{0.0f, 90.0f, 0.0f};   // toward the walkers
        ent->model = (uint16_t)G_ModelIndex("bench_gun");
        G_SpawnTurret(ent, "mg_bench");
        ent->turret->flags = TURRET_AUTO | TURRET_FIRING_DISABLED;
        ent->turret->team = SENTIENT_TEAM_AXIS;
        ent->handler = TURRET_HANDLER_THINK;
        w.turrets[i] = ent;
    }
    for (int i = 0; i < kTargets; ++i)
    {
        Sentient *s = Sentient_Alloc();
        if (!s)
        {
            fprintf(stderr, "sentient %d was not allocated\n", i);
            return false;
        }
        GameEntity *ent = G_Spawn();
        ent->currentOrigin = Vec3{-1400.0f + (float)(i % 12) * 240.0f, 300.0f + (float)(i / 12) * 250.0f, 0.0f};
        ent->mins = Vec3{-15, -15, 0};
        ent->maxs = Vec3{15, 15, 70};
        ent->contents = 0x2000000;
        ent->sentient = s;
        s->ent = ent;
        s->team = SENTIENT_TEAM_ALLIES;
        SV_LinkEntity(ent);
        w.targets[i] = ent;
    }
    level.initializing = 0;
    Com_DisarmRestartPoint(&point);
    w.started = 1;
    return true;
}

// One server frame: the walkers step sideways (turning at the ends of their
// beat), then every turret thinks.
void RunFrame(TurretLevel &w, int frame)
{
    level.previousTime = level.time;
    level.time += 50;
    const float step = ((frame / 200) & 1) ? -4.0f : 4.0f;
    for (GameEntity *ent : w.targets)
    {
        ent->currentOrigin.x += step;
        SV_LinkEntity(ent);
    }
    for (GameEntity *ent : w.turrets)
    {
        ent->nextthink = level.time + 50;
        G_TurretThink(ent);
    }
}

void BM_AutoTurretFrames(benchmark::State &state)
{
    if (!StartTurretLevel())
    {
        state.SkipWithError("the turret level did not load");
        return;
    }
    TurretLevel &w = Level();
    for (int f = 0; f < 100; ++f)
        RunFrame(w, f);
    int aiming = 0, onTarget = 0;
    for (GameEntity *ent : w.turrets)
    {
        aiming += EntHandle_GetEnt(&ent->turret->currentTarget) != nullptr;
        onTarget += ent->turret->state == TURRET_STATE_ON_TARGET;
    }
    if (aiming < kTurrets / 2 || !onTarget)
    {
        state.SkipWithError("the turrets took no targets or none came on target");
        return;
    }
    std::vector<double> ratios;
    for (auto _ : state)
    {
        const auto t = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f)
            RunFrame(w, f);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
        ratios.push_back(seconds / kFrames / kFrameSeconds);
    }
    const double median = BenchMedian(ratios);
    state.counters["frame/50ms"] = median;
    state.counters["aiming"] = aiming;
    state.counters["on_target"] = onTarget;
    char label[64];
    snprintf(label, sizeof(label), "frame share vs %.2f: %s", kFrameAim, median <= kFrameAim ? "aim met" : "NOT MET");
    state.SetLabel(label);
    state.SetItemsProcessed(state.iterations() * kFrames * kTurrets);
}
BENCHMARK(BM_AutoTurretFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

const int kHeights = 3;
const int kYaws = 5;
const int kGunnerFrames = 20000;
const int kTurretAnim = 1;

void *BenchAlloc(int size)
{
    return calloc(1, (size_t)size);
}

// root [1 turret]; 1 [2, 3, 4 heights]; each height [its 5 yaws].
XAnim *GunnerList()
{
    const int n = 2 + kHeights + kHeights * kYaws;
    XAnim *anims = (XAnim *)BenchAlloc((int)offsetof(XAnim, entries) + n * (int)sizeof(XAnimEntry));
    anims->size = n;
    auto blend = [&](int i, int first, int count) {
        anims->entries[i].numChildren = (uint16_t)count;
        anims->entries[i].u.blend.firstChild = (uint16_t)first;
        for (int c = first; c < first + count; ++c)
            anims->entries[c].parent = (uint16_t)i;
    };
    blend(0, 1, 1);
    blend(1, 2, kHeights);
    const float heights[kHeights] = {-20.0f, -35.0f, -50.0f};
    for (int h = 0; h < kHeights; ++h)
    {
        blend(2 + h, 5 + kYaws * h, kYaws);
        for (int y = 0; y < kYaws; ++y)
        {
            aw::AnimFile file;
            file.frameCount = 31;
            file.hasDelta = true;
            file.deltaTrans = aw::OneTrans(-30.0f, (float)(y - 2) * 4.0f, heights[h]);
            const std::string name = "gunner_" + std::to_string(h) + "_" + std::to_string(y);
            g_files["xanim/" + name] = aw::WriteAnim(file);
            XAnimEntry &entry = anims->entries[5 + kYaws * h + y];
            entry.isAnim = 1;
            entry.u.parts = XAnimLoadFile(name.c_str(), BenchAlloc);
        }
    }
    return anims;
}

struct GunnerRig
{
    Actor *actor = nullptr;
    DObj *obj = nullptr;
    bool ready = false;
};

// The gunner mounted on the last gun, which rides a parent; null when it failed.
GunnerRig *StartGunner()
{
    static GunnerRig rig;
    if (rig.ready)
        return &rig;
    if (!StartTurretLevel())
        return nullptr;
    TurretLevel &w = Level();
    XAnimInit();   // no tree plays before the gunner's
    XAnim_SetFileHooks(ReadFile, servedfiles::Free);
    XAnim *anims = GunnerList();
    for (int i = kHeights * kYaws + 4; i >= 5; --i)
        if (!anims->entries[i].u.parts)
        {
            fprintf(stderr, "the gunner's animation %d did not load\n", i);
            return nullptr;
        }
    XAnimTree *tree = XAnimCreateTree(anims, BenchAlloc);
    GameEntity *turretEnt = w.turrets[kTurrets - 1];
    turretEnt->turret->flags = TURRET_FIRING_DISABLED;
    GameEntity *parent = G_Spawn();
    parent->currentOrigin = turretEnt->currentOrigin;
    parent->model = (uint16_t)G_ModelIndex("bench_gun");
    level.initializing = 1;
    G_DObjUpdate(parent);
    if (!G_EntLinkTo(turretEnt, parent, 0))
    {
        fprintf(stderr, "the gun was not linked to its parent\n");
        return nullptr;
    }
    GameEntity *ent = G_Spawn();
    ent->s.eType = ET_ACTOR;
    ent->currentOrigin = Vec3Add(turretEnt->currentOrigin, Vec3{0.0f, -40.0f, 0.0f});
    Actor *actor = &g_actors[0];
    actor->inUse = 1;
    actor->type = 0;
    actor->ent = ent;
    ent->actor = actor;
    // The pool's sentients are the walkers': the last walker's becomes the gunner's.
    GameEntity *walker = w.targets[kTargets - 1];
    Sentient *self = walker->sentient;
    walker->sentient = nullptr;
    self->ent = ent;
    self->team = SENTIENT_TEAM_ALLIES;
    ent->sentient = self;
    actor->sentient = self;
    Actor_SetSlotAnimTree(0, tree);
    ent->model = (uint16_t)G_ModelIndex("bench_gun");
    G_DObjUpdate(ent);
    level.initializing = 0;
    actor->turret = turretEnt;
    actor->turretAnim = kTurretAnim;
    actor->turretAnimSet = 1;
    weapontest::testWeaponDefs[kGunWeapon].animHorRotateInc = 10.0f;
    if (!Actor_Turret_Start(actor, AIS_EXPOSED) || Actor_Turret_Behavior(actor) != ACTOR_THINK_DONE)
    {
        fprintf(stderr, "the gunner did not take the gun\n");
        return nullptr;
    }
    rig.actor = actor;
    rig.obj = Com_GetServerDObj(ent->s.number);
    rig.ready = rig.obj != nullptr;
    return rig.ready ? &rig : nullptr;
}

// The frame's own root-motion read: the one XAnimCalcAbsDelta call that
// Actor_Turret_Behavior makes of the turret animation.
float AbsDeltaFrames(const GunnerRig &rig)
{
    Vec3 trans;
    float rot[2];
    float sum = 0.0f;
    for (int f = 0; f < kGunnerFrames; ++f)
    {
        XAnimCalcAbsDelta(rig.obj, kTurretAnim, &trans, rot);
        sum += trans.x;
    }
    return sum;
}

void BM_GunnerBlend(benchmark::State &state)
{
    GunnerRig *rig = StartGunner();
    if (!rig)
    {
        state.SkipWithError("the gunner did not mount");
        return;
    }
    std::vector<double> ratio, blendUs, deltaUs;
    int left = 0, round = 0;
    float sum = 0.0f;
    for (auto _ : state)
    {
        double t[2];
        BenchTimePairedRound(
            round++,
            [&] {
                for (int f = 0; f < kGunnerFrames; ++f)
                    left += Actor_Turret_Behavior(rig->actor);
            },
            [&] { sum += AbsDeltaFrames(*rig); }, &t[0], &t[1]);
        blendUs.push_back(t[0] / kGunnerFrames * 1e6);
        deltaUs.push_back(t[1] / kGunnerFrames * 1e6);
        ratio.push_back(t[0] / t[1]);
    }
    benchmark::DoNotOptimize(sum);
    if (left)
    {
        state.SkipWithError("the gunner left its gun");
        return;
    }
    const double median = BenchMedian(ratio);
    state.counters["us/frame"] = BenchMedian(blendUs);
    state.counters["absdelta_us"] = BenchMedian(deltaUs);
    state.counters["vs_absdelta"] = median;
    BenchLabelAim(state, "blend/absdelta", median, 2.0, true);
}
BENCHMARK(BM_GunnerBlend)->Unit(benchmark::kMillisecond)->MinTime(0.5);
}   // namespace
