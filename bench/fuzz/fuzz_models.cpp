// Long runs of damaged model files through the model loaders:
//   fuzz_models [seed [count]]. Each case changes a few bytes of one file of a
// sample model (its model, skeleton or surfaces file) or cuts it short, then
// loads the model. Prints the outcome counts; a crash or hang ends the run.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <random>
#include <string>

#include "animation/xmodel_local.h"
#include "bench/bench_model_files.h"
#include "bench/fuzz/fuzz_watch.h"
#include "core/core.h"
#include "core/universal/com_memory.h"
#include "script/script.h"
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
    parts.bones.resize(3);
    parts.bones[0].name = "root";
    parts.bones[1].name = "a";
    parts.bones[1].trans = {1, 0, 0};
    parts.bones[2].name = "b";
    parts.bones[2].parent = 1;
    parts.bones[2].quat[2] = 1000;
    mw::ModelFile model;
    model.lods[0].name = "fz_lod0";
    model.lods[0].materials = {"m0"};
    model.collSurfs.resize(1);
    model.collSurfs[0].tris.resize(2);
    for (int b = 0; b < 3; ++b)
    {
        model.boneMins.push_back({-1, -1, -1});
        model.boneMaxs.push_back({1, 1, 1});
    }
    mw::Surface surf;
    surf.verts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    surf.indices = {0, 1, 2};
    mw::VertList list;
    list.vertCount = 3;
    list.triCount = 1;
    list.hasTree = true;
    list.treeScale = {1, 1, 1};
    list.nodes.resize(2);
    list.nodes[0].maxs[0] = 10;
    list.nodes[0].childBegin = 1;
    list.nodes[0].childCount = 1;
    list.nodes[1].maxs[0] = 10;
    list.nodes[1].childCount = 0x8001;
    list.leafs = {0};
    surf.vertLists = {list};
    mw::SurfsFile surfs;
    surfs.surfs = {surf};
    g_files["xmodel/fz"] = mw::WriteModel(model);
    g_files["xmodelparts/fz_lod0"] = mw::WriteParts(parts);
    g_files["xmodelsurfs/fz_lod0"] = mw::WriteSurfs(surfs);
}

bool Count(void *context, const uint8_t *, const uint8_t *, const uint8_t *)
{
    ++*(int *)context;
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    benchmodel::StartModelFuzzProcess();
    SampleModel();
    const std::map<std::string, std::string> good = g_files;
    std::mt19937 rng(seed);
    long loaded = 0;
    fuzzwatch::Start(seed);
    // One random stream runs through all the cases: a hang or crash names
    // the run's seed, and done= the case.
    fuzzwatch::g_currentSeed = seed;
    for (long i = 0; i < count; ++i)
    {
        fuzzwatch::g_progress = i;
        Hunk_ShutdownMemory();
        g_files = good;
        auto it = g_files.begin();
        std::advance(it, rng() % g_files.size());
        std::string &bytes = it->second;
        if (rng() % 8 == 0)
            bytes.resize(rng() % bytes.size());
        else
        {
            for (int k = 1 + (int)(rng() % 6); k > 0; --k)
                bytes[rng() % bytes.size()] = (char)rng();
        }
        XModel *model = XModelLoad("fz", Hunk_AllocLow, Hunk_AllocLow);
        if (!model)
        {
            printf("seed %u case %ld: no model returned\n", seed, i);
            return 1;
        }
        if (XModelBad(model))
            continue;
        ++loaded;
        int triangles = 0;
        for (int s = 0; s < model->numsurfs; ++s)
        {
            for (uint32_t l = 0; l < model->surfs[s].vertListCount; ++l)
                XSurfaceVisitTrianglesInBounds((int)l, &model->surfs[s], {-1e9f, -1e9f, -1e9f}, {1e9f, 1e9f, 1e9f},
                                               Count, &triangles);
        }
    }
    printf("seed %u: %ld cases, %ld loaded, %ld refused\n", seed, count, loaded, count - loaded);
    return 0;
}
