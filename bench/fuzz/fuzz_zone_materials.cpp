// Long runs of damaged material inputs through the zone writer and the zone
// reader: fuzz_zone_materials [seed [count]]. Each case damages one of a tiny
// compiled technique set, its two state maps and a material description
// (tests/support/zw_material_samples.h), writes the zone material from them
// as a "materials" line would, and loads a zone that was written through the
// real zone reader. A crash, a hang, a refusal without a message, or a
// written zone the reader refuses ends the run.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <thread>
#include <vector>

#include "bench/fuzz/fuzz_watch.h"
#include "tests/support/ff_zone.h"
#include "tests/support/test_random.h"
#include "tests/support/zw_material_samples.h"
#include "tools/zonewriter/zonewriter.h"

namespace
{
std::string Damage(testrandom::Random &rng, std::string text)
{
    const int edits = 1 + (int)rng.Below(4);
    for (int e = 0; e < edits && !text.empty(); ++e)
    {
        const size_t at = rng.Below((uint32_t)text.size());
        switch (rng.Below(5))
        {
        case 0: text[at] = (char)(rng.Next() & 0xFF); break;
        case 1: text.erase(at, 1 + rng.Below(8)); break;
        case 2: text.insert(at, text.substr(rng.Below((uint32_t)text.size()), 1 + rng.Below(16))); break;
        case 3: text[at] = "0123456789abcdef x"[rng.Below(18)]; break;
        default: text[at] = ":;,{}=&/*- \n"[rng.Below(12)];
        }
    }
    return text;
}

// One case: false with a message printed when it faults.
bool RunCase(ffzone::Harness *harness, unsigned seed)
{
    testrandom::Random rng = testrandom::Stream(seed, "zone materials");
    std::string inputs[4] = {zwmaterialsample::TinySet(), zwmaterialsample::MapP(), zwmaterialsample::MapQ(),
                             zwmaterialsample::kTiny};
    const uint32_t damaged = rng.Below(4);
    inputs[damaged] = Damage(rng, inputs[damaged]);

    ZwZone *zone = ZW_CreateZone();
    std::string error;
    bool ok = ZW_AddCompiledTechSet(zone, "tiny", inputs[0], &error) && ZW_AddNamedAsset(zone, ZW_TYPE_IMAGE, "$white");
    ZwStateMap maps[2];
    for (int i = 0; ok && i < 2; ++i)
        ok = ZW_ParseStateMap(i ? "q" : "p", inputs[1 + i], &maps[i], &error);
    std::vector<MwMaterial> materials;
    if (ok)
        ok = Mw_ParseMaterials(inputs[3], &materials, &error);
    for (size_t i = 0; ok && i < materials.size(); ++i)
    {
        ZwStateMapLookup lookup = [&maps](const std::string &name, std::string *why) -> const ZwStateMap * {
            if (name == "p" || name == "q")
                return &maps[name == "q"];
            *why = "Couldn't open statemap '" + name + "'";
            return nullptr;
        };
        ok = ZW_AddDescribedMaterial(zone, materials[i], materials[i].name, lookup, &error);
    }
    std::vector<uint8_t> file;
    if (ok)
        ok = ZW_WriteZone(zone, &file, &error);
    ZW_DestroyZone(zone);
    if (!ok)
    {
        if (error.empty())
        {
            printf("seed %u (input %u): refused without a message\n", seed, damaged);
            return false;
        }
        return true;
    }
    const ffzone::LoadResult result = ffzone::LoadBytes(harness, std::string(file.begin(), file.end()), "fuzzmat");
    ffzone::FreeZone(harness);
    if (!result.loaded)
    {
        printf("seed %u (input %u): the written zone does not load: %s\n", seed, damaged, result.error.c_str());
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    std::thread(fuzzwatch::Watch, seed, 30L).detach();
    ffzone::Harness harness;
    for (long i = 0; i < count; ++i)
    {
        fuzzwatch::g_currentSeed = seed + (unsigned)i;
        if (!RunCase(&harness, seed + (unsigned)i))
            return 1;
        ++fuzzwatch::g_progress;
    }
    printf("seed %u: %ld cases written or refused soundly\n", seed, count);
    return 0;
}
