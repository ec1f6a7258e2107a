// Long runs of damaged collision maps through the model loader:
//   fuzz_collmaps [seed [count]]. Each case writes a generated collision map
// with a few tokens dropped, doubled or replaced (or a few bytes changed, or
// the text cut short) as a sample model's "collmaps/" or "phys_collmaps/"
// file, then loads the model. A loaded map must hold only indices inside its
// arrays, and two bodies of the model's shape thrown at each other must be
// finite and of sane magnitude a second later (bench/fuzz/fuzz_bodies.h).
// Prints the outcome counts; a crash or hang ends the run.
#include <stdio.h>
#include <stdlib.h>

#include <map>
#include <string>

#include "animation/xmodel_local.h"
#include "bench/bench_model_files.h"
#include "bench/fuzz/fuzz_bodies.h"
#include "bench/fuzz/fuzz_watch.h"
#include "core/core.h"
#include "core/universal/com_memory.h"
#include "physics/physics.h"
#include "script/script.h"
#include "tests/support/collmap_damage.h"
#include "tests/support/test_random.h"
#include "tools/modelwriter/modelwriter.h"

namespace
{
using benchmodel::Discard;
using benchmodel::FreeFile;
using benchmodel::g_files;
using benchmodel::ReadFile;

void SampleModel()
{
    mw::PartsFile parts;
    parts.rootCount = 1;
    parts.bones.resize(1);
    parts.bones[0].name = "root";
    mw::ModelFile model;
    model.lods[0].name = "fz_lod0";
    model.lods[0].materials = {"m0"};
    model.boneMins.push_back({-1, -1, -1});
    model.boneMaxs.push_back({1, 1, 1});
    mw::Surface surf;
    surf.verts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    surf.indices = {0, 1, 2};
    mw::SurfsFile surfs;
    surfs.surfs = {surf};
    g_files["xmodel/fz"] = mw::WriteModel(model);
    g_files["xmodelparts/fz_lod0"] = mw::WriteParts(parts);
    g_files["xmodelsurfs/fz_lod0"] = mw::WriteSurfs(surfs);
}

// Every face's neighbours are read, as the collision shapes will.
bool Walk(const PhysCollmap *map)
{
    if (!map)
        return true;
    if (!PhysCollmap_IsWellFormed(map))
        return false;
    for (uint32_t i = 0; i < map->count; ++i)
    {
        Vec3 mins, maxs;
        PhysCollmap_GetGeomBounds(&map->geoms[i], maxs, mins);
        if (const PhysCollmapBrush *brush = map->geoms[i].brush)
        {
            unsigned sum = 0;
            for (uint32_t b = 0; b < brush->totalEdgeCount; ++b)
                sum += brush->brush.baseAdjacentSide[b];
            for (int v = 0; v < brush->brush.numVerts; ++v)
                sum += (unsigned)brush->brush.verts[v].x;
            (void)sum;
        }
    }
    return true;
}
// Two bodies of the model's shape, one thrown at the other in the air as
// they fall; after a second both must be sound. They go before the hunk
// that holds the shape's map is reset.
std::string CollideTwo(const XModel *model)
{
    PhysPreset preset = {};
    preset.name = "fuzz_collmap";
    preset.mass = 0.2f;
    preset.friction = 0.7f;
    preset.bounce = 0.2f;
    preset.gravityScale = 1.0f;
    const Axis3 axis = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    PhysObj *objs[2] = {};
    for (int k = 0; k < 2; ++k)
    {
        phys_gjk_geom *geom = Phys_CreateModelGeom(model, 0x30000u + (uint32_t)k, 0);
        if (geom)
            objs[k] = Phys_ObjCreate(PHYS_OBJ_KIND_GENERAL, k ? Vec3{-200.0f, 10.0f, 0.0f} : Vec3{},
                                     &preset, k ? Vec3{60.0f, 0.0f, 2.0f} : Vec3{}, axis, geom, -1);
    }
    std::string wrong = fuzzbodies::SimulateAndCheck();
    for (PhysObj *obj : objs)
        if (obj)
            Phys_ObjDestroy(PHYS_OBJ_KIND_GENERAL, obj);
    return wrong;
}
// The sample model with the case's map; a parse error the load raised is
// unwound here, so no variable of the fuzz loop lives across the restart.
XModel *LoadModel(bool *parseError)
{
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
        return XModelLoad("fz", Hunk_AllocLow, Hunk_AllocLow);
    com_errorEntered = 0;
    Com_ResetParseSessions();
    *parseError = true;
    return nullptr;
}
}   // namespace

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    benchmodel::StartModelFuzzProcess();
    Dvar_Init();
    Phys_Init();
    PhysCollmap_SetFileHooks(ReadFile, FreeFile);
    SampleModel();
    const std::map<std::string, std::string> good = g_files;
    long loaded = 0, raised = 0, absent = 0;
    fuzzwatch::Start(seed);
    for (long i = 0; i < count; ++i)
    {
        fuzzwatch::g_currentSeed = seed + (unsigned)i;
        fuzzwatch::g_progress = i;
        testrandom::Random rng = testrandom::Stream(seed + (unsigned)i, "collision map");
        Hunk_ShutdownMemory();
        g_files = good;
        std::string text = collmapdamage::RandomFile(rng);
        if (rng() % 4 == 0 && !text.empty())
        {
            for (int k = 1 + (int)(rng() % 6); k > 0; --k)
                text[rng() % text.size()] = (char)rng();
        }
        else
        {
            text = collmapdamage::Mutate(text, rng);
        }
        g_files[rng() % 2 ? "collmaps/fz.map" : "phys_collmaps/fz.map"] = text;
        bool parseError = false;
        XModel *model = LoadModel(&parseError);
        if (parseError)
        {
            ++raised;
            continue;
        }
        if (!model || XModelBad(model))
        {
            printf("seed %u case %ld: the model itself was refused\n", seed, i);
            return 1;
        }
        if (!Walk(model->collmap) || !Walk(model->physCollmap))
        {
            printf("seed %u case %ld: a loaded collision map holds indices outside its arrays\n", seed, i);
            return 1;
        }
        if (model->collmap || model->physCollmap)
            ++loaded;
        else
            ++absent;
        std::string wrong = CollideTwo(model);
        if (!wrong.empty())
        {
            printf("seed %u case %ld: after a second, %s\n%s\n", seed, i, wrong.c_str(), text.c_str());
            return 1;
        }
    }
    printf("seed %u: %ld cases, %ld loaded, %ld absent, %ld raised parse errors\n", seed, count, loaded, absent,
           raised);
    return 0;
}
