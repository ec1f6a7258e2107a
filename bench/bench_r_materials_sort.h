// Material_SortAll of 2,047 registered materials against std::sort of the
// same materials' precomputed 64-bit keys (the sorted position above the
// shuffled one), from the same shuffled order each time. The
// materials share 64 technique sets (lit, emissive and unlit ones with a few
// pixel and vertex shaders and stable arguments), sort keys, world marks and
// depth writes, and have names of one prefix, as a level's do. The case
// times both per iteration and reports the medians and "sortAllOverKeys"
// (aim: at most 3); both must give the same order, or the case fails.
#pragma once

#include <benchmark/benchmark.h>

#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_stats.h"
#include "core/core.h"
#include "renderer/material/r_material_registry_local.h"

namespace benchmaterialsort
{
constexpr int MATERIALS = 2047;
constexpr int SETS = 64;

struct Population
{
    std::deque<MaterialPixelShader> pixelShaders;
    std::deque<MaterialVertexShader> vertexShaders;
    std::deque<MaterialShaderArgument> args;
    std::deque<MaterialTechnique> techniques;
    std::deque<TechniqueSet> sets;
    std::deque<std::string> names;
    std::deque<Material> materials;
    std::vector<Material *> shuffled;
    std::map<std::string, MaterialPixelShader *> pixelShaderByName;
    std::map<std::string, MaterialVertexShader *> vertexShaderByName;
};

inline MaterialTechnique *MakeTechnique(Population &p, const std::string &ps, const std::string &vs, int codeConst,
                                        uint16_t flags)
{
    // Shaders are registered once by name, as the shader registry does.
    if (!p.pixelShaderByName.count(ps))
    {
        p.names.push_back(ps);
        p.pixelShaders.push_back(MaterialPixelShader());
        p.pixelShaders.back().name = p.names.back().c_str();
        p.pixelShaderByName[ps] = &p.pixelShaders.back();
    }
    if (!p.vertexShaderByName.count(vs))
    {
        p.names.push_back(vs);
        p.vertexShaders.push_back(MaterialVertexShader());
        p.vertexShaders.back().name = p.names.back().c_str();
        p.vertexShaderByName[vs] = &p.vertexShaders.back();
    }
    p.techniques.push_back(MaterialTechnique());
    MaterialTechnique &technique = p.techniques.back();
    technique.name = p.pixelShaderByName[ps]->name;
    technique.flags = flags;
    technique.passCount = 1;
    technique.passArray[0].pixelShader = p.pixelShaderByName[ps];
    technique.passArray[0].vertexShader = p.vertexShaderByName[vs];
    MaterialShaderArgument arg = {};
    arg.type = MTL_ARG_CODE_PIXEL_CONST;
    arg.u.codeConst = {(uint16_t)codeConst, 0, 1};
    p.args.push_back(arg);
    technique.passArray[0].args = &p.args.back();
    technique.passArray[0].stableArgCount = 1;
    return &technique;
}

inline void Build(Population &p)
{
    std::mt19937 random(2047);
    std::vector<TechniqueSet *> sets;
    for (int s = 0; s < SETS; ++s)
    {
        p.names.push_back("wc_set_" + std::to_string(s));
        p.sets.push_back(TechniqueSet());
        TechniqueSet &set = p.sets.back();
        set.name = p.names.back().c_str();
        set.remappedTechniqueSet = &set;
        const int kind = s % 4;   // lit, lit with a prepass, emissive, unlit
        MaterialTechnique *technique = MakeTechnique(p, "ps_" + std::to_string(s % 9), "vs_" + std::to_string(s % 5),
                                                     s % 3, 0);
        if (kind <= 1)
            set.techniques[TECHNIQUE_LIT] = technique;
        else if (kind == 2)
            set.techniques[TECHNIQUE_EMISSIVE] = technique;
        else
            set.techniques[TECHNIQUE_UNLIT] = technique;
        if (kind == 1)
            set.techniques[TECHNIQUE_DEPTH_PREPASS] =
                MakeTechnique(p, "ps_depth", "vs_depth", 0, s % 8 == 1 ? TECHNIQUE_FLAG_ZPREPASS : 0);
        sets.push_back(&set);
    }
    for (int i = 0; i < MATERIALS; ++i)
    {
        char name[64];
        snprintf(name, sizeof(name), "wc/level_surface_%05u_%04d", (unsigned)(random() % 100000), i);
        p.names.push_back(name);
        p.materials.push_back(Material());
        Material &material = p.materials.back();
        material.name = p.names.back().c_str();
        material.techniqueSet = sets[random() % SETS];
        material.sortKey = (uint8_t)(random() % 4 == 0 ? random() % 64 : 1);
        material.gameFlags = (uint8_t)(random() % 2 ? MTL_GAMEFLAG_WORLD : 0);
        material.stateFlags = (uint8_t)(random() % 3 ? MTL_STATE_DEPTH_WRITE : 0);
        p.shuffled.push_back(&material);
    }
}

inline void SortAllAgainstKeys(benchmark::State &state)
{
    static Population p;
    if (p.materials.empty())
        Build(p);
    Material_ClearRegistry();
    for (Material *material : p.shuffled)
    {
        int slot = -1;
        if (!Material_FindSlot(material->name, &slot))
            Material_AddToRegistry(material, slot);
    }
    const int count = Material_RegisteredCount();
    std::vector<Material *> order(Material_RegisteredList(), Material_RegisteredList() + count);

    // The peer's keys, in the same shuffled order: the position one sort
    // gave (in the draw-surface key) above the shuffled position.
    Material_SortAll();
    std::vector<uint64_t> shuffledKeys;
    for (int i = 0; i < count; ++i)
        shuffledKeys.push_back(((order[(size_t)i]->drawSurf >> 33) & 0x7FF) << 32 | (uint64_t)i);
    std::vector<uint64_t> keys;
    std::vector<double> sortAllUs;
    std::vector<double> keysUs;
    bool checked = false;
    for (auto _ : state)
    {
        Material_SetRegisteredList(order.data(), count);
        keys = shuffledKeys;
        const auto t0 = std::chrono::steady_clock::now();
        Material_SortAll();
        const auto t1 = std::chrono::steady_clock::now();
        std::sort(keys.begin(), keys.end());
        const auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(keys.data());
        sortAllUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        keysUs.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        if (!checked)
        {
            checked = true;
            for (int i = 0; i < count; ++i)
            {
                if (order[(size_t)(keys[(size_t)i] & 0xFFFFFFFFu)] != Material_RegisteredAt(i))
                {
                    state.SkipWithError("the material sort and the key sort give different orders");
                    break;
                }
            }
        }
    }
    const double sortAll = BenchMedian(sortAllUs);
    const double keySort = BenchMedian(keysUs);
    state.counters["sortAllUs"] = sortAll;
    state.counters["keysUs"] = keySort;
    state.counters["sortAllOverKeys"] = keySort > 0 ? sortAll / keySort : 0;
    Material_ClearRegistry();
}
BENCHMARK(SortAllAgainstKeys)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace benchmaterialsort
