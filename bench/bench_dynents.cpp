// Dynamic entities' sectors: box queries and ray traces per second among
// 4,095 props, through the sector tree and through a plain scan of the same
// props in the same run. Before timing, both sides are checked to give the
// same answers for every query of the table: the same props for a box, the
// same nearest hit (fraction and prop) for a ray.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <vector>

#include "animation/animation.h"
#include "collision/collision.h"
#include "core/core.h"
#include "physics/physics.h"

namespace
{
// Prop indices are stored as uint16_t throughout, and this count is also the room of each result
// buffer, so a query that finds every prop still fits.
constexpr int kProps = DYNENT_MAX_MAP_ENTITIES;
constexpr int kQueries = 1024;
constexpr float kWorld = 8192;

struct Box
{
    Vec3 mins, maxs;
};

struct Scene
{
    // BuildScene hands out the data() pointers of these four vectors, so they are sized once and
    // must not grow or be reassigned afterwards.
    std::vector<DynEntDef> defs;
    std::vector<DynEntPose> poses;
    std::vector<DynEntClient> clients;
    std::vector<DynEntColl> colls;
    XModel model;
    XModelCollSurf surf;
    XModelCollTri tri;
    std::vector<Box> boxes;
    // Box serves only as a pair of points here: a ray runs downwards, so its maxs.z lies below its
    // mins.z and it is no valid box for a query.
    std::vector<Box> rays;   // start, end
    bool agrees = false;
};

// Built by the first benchmark that runs, then shared by all four and kept until the program ends.
Scene *g_scene;

// A flat collision triangle over the corner x, y >= 0, x + y <= 32 of each prop, facing up.
void BuildModel(Scene &s)
{
    memset(&s.model, 0, sizeof(s.model));
    memset(&s.surf, 0, sizeof(s.surf));
    // Three rows of four floats: the plane z = 0, then x / 32 and y / 32 as edge coordinates.
    // Local point (8, 16) gives 0.25 + 0.5 = 0.75, inside; (24, 16) gives 1.25, outside.
    float tri[12] = {0, 0, 1, 0, 1 / 32.0f, 0, 0, 0, 0, 1 / 32.0f, 0, 0};
    memcpy(&s.tri, tri, sizeof(tri));
    s.surf.tris = &s.tri;
    s.surf.numTris = 1;
    s.surf.mins = {0, 0, -1};
    s.surf.maxs = {32, 32, 1};
    s.surf.contents = 1;
    s.model.collSurfs = &s.surf;
    s.model.numCollSurfs = 1;
    s.model.collLod = 0;
}

Scene *BuildScene()
{
    Scene *s = new Scene;
    BuildModel(*s);
    s->defs.assign(kProps, DynEntDef());
    s->poses.assign(kProps, DynEntPose());
    s->clients.assign(kProps, DynEntClient());
    s->colls.assign(kProps, DynEntColl());
    // The fixed seed, with braced lists drawing their values left to right, repeats the same scene
    // on every run. Adding or moving a draw changes everything after it.
    std::mt19937 rng(11);
    // The upper limit stops 32 short of the world's edge, so a prop's far side reaches 4096 at
    // most.
    std::uniform_real_distribution<float> xy(-kWorld / 2, kWorld / 2 - 32), z(0, 256);
    DynEntLists l = DynEnt_Lists();
    l.defs[DYNENT_LIST_MODEL] = s->defs.data();
    l.poses[DYNENT_LIST_MODEL] = s->poses.data();
    l.clients[DYNENT_LIST_MODEL] = s->clients.data();
    l.colls[DYNENT_TREE_CLIENT_MODEL] = s->colls.data();
    DynEnt_InitCollWorld(DYNENT_TREE_CLIENT_MODEL, {-kWorld / 2, -kWorld / 2, -512}, {kWorld / 2, kWorld / 2, 512});
    for (int i = 0; i < kProps; ++i)
    {
        DynEntDef &def = s->defs[i];
        def.model = &s->model;
        def.contents = 1;
        def.rotation = {0, 0, 0, 1};
        def.origin = {xy(rng), xy(rng), z(rng)};
        // The radius must cover the prop's bounds from its origin: the far corner is sqrt(32 * 32
        // + 32 * 32 + 1), about 45.3, away. A smaller sphere could reject rays that hit.
        s->poses[i] = {def.rotation, def.origin, 46};
        s->clients[i].flags = DYNENT_CL_ACTIVE | DYNENT_CL_SOLID;
        Vec3 o = def.origin;
        // Nothing here writes colls directly; ScanBox relies on linking to put these bounds there.
        DynEnt_LinkEntity(DYNENT_TREE_CLIENT_MODEL, (uint16_t)i, {o.x, o.y, o.z - 1}, {o.x + 32, o.y + 32, o.z + 1});
    }
    std::uniform_real_distribution<float> at(-kWorld / 2, kWorld / 2), size(32, 256), step(-300, 300);
    for (int q = 0; q < kQueries; ++q)
    {
        Vec3 lo = {at(rng), at(rng), z(rng) - 128};
        float w = size(rng);
        s->boxes.push_back({lo, {lo.x + w, lo.y + w, lo.z + w}});
        // Each ray falls from 400 to -100, through every prop height. A prop at height 150 is met
        // at fraction (400 - 150) / 500 = 0.5, so higher props give nearer hits.
        Vec3 from = {at(rng), at(rng), 400};
        s->rays.push_back({from, {from.x + step(rng), from.y + step(rng), -100}});
    }
    return s;
}

// Writes matching indices in ascending order, which Agree relies on, and returns their count.
int ScanBox(const Scene &s, const Box &b, uint16_t *out)
{
    int n = 0;
    for (int i = 0; i < kProps; ++i)
    {
        const DynEntColl &c = s.colls[i];
        if ((s.clients[i].flags & 3) != 3 || !(s.defs[i].contents & 1))
            continue;
        // The comparisons are inclusive, so bounds that merely touch the box count as found.
        if (c.absMins.x <= b.maxs.x && c.absMaxs.x >= b.mins.x && c.absMins.y <= b.maxs.y &&
            c.absMaxs.y >= b.mins.y && c.absMins.z <= b.maxs.z && c.absMaxs.z >= b.mins.z)
            out[n++] = (uint16_t)i;
    }
    return n;
}

int TreeBox(const Box &b, uint16_t *out)
{
    DynEntSectorQuery q = {b.mins, b.maxs, 1, out, kProps, 0};
    return DynEnt_SectorBoxQuery(DYNENT_LIST_MODEL, &q);
}

// The nearest hit over every prop, each with the same sphere test first.
TraceResult ScanRay(const Scene &s, const Box &r)
{
    TraceResult result;
    CM_ClearTraceResult(&result);
    for (int i = 0; i < kProps; ++i)
    {
        const DynEntPose &pose = s.poses[i];
        // Passing the best fraction so far lets the sphere test also drop props beyond the nearest
        // hit.
        if ((s.clients[i].flags & 3) != 3 ||
            CM_PointOutsideSegmentRadius(r.mins, r.maxs, pose.origin, pose.radius, result.fraction))
            continue;
        XModelTraceResult hit;
        memset(&hit, 0, sizeof(hit));
        hit.fraction = result.fraction;
        // Subtracting the origin is enough to enter the prop's space because every rotation is the
        // identity; turned props would need the ray rotated too.
        XModelTraceLine(Vec3Sub(r.mins, pose.origin), Vec3Sub(r.maxs, pose.origin), &s.model, &hit, 1);
        // Strictly less, so on a tie the lower index stays.
        if (hit.fraction < result.fraction)
        {
            result.fraction = hit.fraction;
            result.hitType = CM_TRACE_HIT_DYNENT_MODEL;
            result.hitId = (uint16_t)i;
        }
    }
    return result;
}

TraceResult TreeRay(const Box &r)
{
    DynEntTrace trace = DynEnt_MakeTrace(r.mins, r.maxs, 1, true);
    TraceResult result;
    CM_ClearTraceResult(&result);
    DynEntCl_Trace(&trace, &result);
    return result;
}

bool Agree(const Scene &s)
{
    std::vector<uint16_t> a(kProps), b(kProps);
    int boxHits = 0, rayHits = 0;
    for (const Box &box : s.boxes)
    {
        int na = ScanBox(s, box, a.data()), nb = TreeBox(box, b.data());
        // The tree gives no promised order, so its nb results are sorted to line up with the
        // scan's: 7, 2, 5 becomes 2, 5, 7.
        std::sort(b.begin(), b.begin() + nb);
        if (na != nb || !std::equal(a.begin(), a.begin() + na, b.begin()))
            return false;
        boxHits += na;
    }
    for (const Box &ray : s.rays)
    {
        TraceResult x = ScanRay(s, ray), y = TreeRay(ray);
        // Fractions are compared exactly, without tolerance; hitId counts only when something was
        // hit.
        if (x.fraction != y.fraction || x.hitType != y.hitType || (x.hitType && x.hitId != y.hitId))
            return false;
        rayHits += x.hitType != 0;
    }
    printf("%d props; %d boxes find %d props; %d of %d rays hit a prop\n", kProps, kQueries, boxHits, rayHits,
           kQueries);
    return true;
}

Scene *GetScene(benchmark::State &state)
{
    if (!g_scene)
    {
        g_scene = BuildScene();
        g_scene->agrees = Agree(*g_scene);
    }
    // After SkipWithError the caller's timing loop runs no iterations, so the scene can still be
    // returned.
    if (!g_scene->agrees)
        state.SkipWithError("the sector tree and the scan disagree");
    return g_scene;
}

void BM_BoxQuerySectors(benchmark::State &state)
{
    Scene *s = GetScene(state);
    std::vector<uint16_t> out(kProps);
    size_t q = 0;
    // The index wraps after 1,024 queries, and DoNotOptimize keeps the otherwise unused result
    // from being removed.
    for (auto _ : state)
        benchmark::DoNotOptimize(TreeBox(s->boxes[q++ % kQueries], out.data()));
    state.SetItemsProcessed(state.iterations());
}

void BM_BoxQueryScan(benchmark::State &state)
{
    Scene *s = GetScene(state);
    std::vector<uint16_t> out(kProps);
    size_t q = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ScanBox(*s, s->boxes[q++ % kQueries], out.data()));
    state.SetItemsProcessed(state.iterations());
}

void BM_RayTraceSectors(benchmark::State &state)
{
    Scene *s = GetScene(state);
    size_t q = 0;
    // Building and clearing the trace inside TreeRay is part of the measured time.
    for (auto _ : state)
        benchmark::DoNotOptimize(TreeRay(s->rays[q++ % kQueries]).fraction);
    state.SetItemsProcessed(state.iterations());
}

void BM_RayTraceScan(benchmark::State &state)
{
    Scene *s = GetScene(state);
    size_t q = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ScanRay(*s, s->rays[q++ % kQueries]).fraction);
    state.SetItemsProcessed(state.iterations());
}
}   // namespace

BENCHMARK(BM_BoxQuerySectors);
BENCHMARK(BM_BoxQueryScan);
BENCHMARK(BM_RayTraceSectors);
BENCHMARK(BM_RayTraceScan);
