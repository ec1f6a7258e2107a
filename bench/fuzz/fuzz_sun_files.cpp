// Long runs of damaged sun files through the world's sun load (the file
// system, the dvar-list reader, the sun dvars and the material registry on
// the recording device): fuzz_sun_files [seed [count]]. Each case damages the
// sample sun file once (see tests/support/sun_file_damage.h), writes it as
// the level's loose sun file and loads the world's sun by the map's name, as
// a level's world load does. A crash, a hang, a raised error, or a sun outside
// what its dvars allow ends the run.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <thread>

#include "bench/fuzz/fuzz_file_system.h"
#include "bench/fuzz/fuzz_watch.h"
#include "core/core.h"
#include "renderer/material/r_material_registry_local.h"
#include "renderer/r_local.h"
#include "renderer/r_world_local.h"
#include "tests/support/bare_materials.h"
#include "tests/support/fake_d3d9.h"
#include "tests/support/sun_file_damage.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_files.h"
#include "tests/support/test_random.h"

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    fuzzfs::StartQuietFileReader("fuzz_sun_files", {"sun"});
    R_RegisterDvars();
    faked3d::Reset();
    faked3d::SetCallLog(false);
    r_dx.device = faked3d::NewDevice();
    Com_InitHunkMemoryOfSize(16 << 20);
    // The sun's materials need no files: the names go through the registry
    // and each becomes a bare record (material files have their own run).
    // The renderer's start-up registers the default material before any
    // world loads; an empty name stands for it.
    barematerials::Install();
    Material_RegisterLoose("$default", 0);

    const std::string good = sundamage::SampleFile();
    const std::string path = fuzzfs::Root() + "\\base\\main_shared\\sun\\fuzz_sun.sun";
    static GfxWorld world;
    std::thread(fuzzwatch::Watch, seed, 30L).detach();
    for (long i = 0; i < count; ++i)
    {
        testrandom::Random rng = testrandom::Stream(seed + (unsigned)i, "sun file");
        fuzzwatch::g_currentSeed = seed + (unsigned)i;
        if (!testfiles::WriteWholeFile(path, sundamage::Damage(rng, good)))
        {
            printf("seed %u case %ld: cannot write %s\n", seed, i, path.c_str());
            return 1;
        }
        world.sun = GfxSunSettings{};
        testerrors::Raised raised = testerrors::RaiseOf([] { R_LoadWorldSun(&world, "maps/mp/fuzz_sun.d3dbsp"); });
        if (raised.code != -1)
        {
            printf("seed %u case %ld: raised %d: %s\n", seed, i, raised.code, raised.message.c_str());
            return 1;
        }
        const std::string problem = sundamage::Check(world.sun);
        if (!problem.empty())
        {
            printf("seed %u case %ld: %s\n", seed, i, problem.c_str());
            return 1;
        }
        // Damaged names would fill the registry: it starts again now and then.
        if (i % 256 == 255)
        {
            Material_ClearRegistry();
            barematerials::Records().clear();
            Material_RegisterLoose("$default", 0);
        }
        ++fuzzwatch::g_progress;
    }
    printf("seed %u: %ld cases loaded soundly\n", seed, count);
    return 0;
}
