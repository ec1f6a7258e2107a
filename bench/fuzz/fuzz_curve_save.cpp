// Long runs of damaged script-curve blocks of saved games through the real
// read path (a memory file over the image, VEH_LoadCurves):
//   fuzz_curve_save [seed [count]]. Each case writes a sound block from the
// layout, damages it once (see tests/support/curve_save_damage.h) and reads
// it from a buffer fenced by no-access pages. A read that differs from a
// sound read of the layout (a bad block accepted, a sound one refused, a
// refused block that changed the pool) ends the run; so does a crash or a
// hang.
#include <stdio.h>
#include <stdlib.h>

#include <thread>

#include "bench/fuzz/fuzz_watch.h"
#include "core/core.h"
#include "game/g_local.h"
#include "tests/support/curve_save_damage.h"
#include "tests/support/test_guard.h"
#include "tests/support/test_random.h"

namespace
{
void Quiet(const char *)
{
}
}   // namespace

int main(int argc, char **argv)
{
    const unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    const long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    _putenv("VARNHOLD_UNATTENDED=1");
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Dvar_Init();
    Com_InitHunkMemoryOfSize(4 << 20);
    Sys_SetConsoleCapture(Quiet);
    EntHandle_Init();
    Curve_InitAll();
    std::thread(fuzzwatch::Watch, seed, 30L).detach();
    const std::vector<uint8_t> good = curvesavedamage::Image(curvesavedamage::SampleBlock());
    long refused = 0;
    for (long i = 0; i < count; ++i)
    {
        testrandom::Random rng = testrandom::Stream(seed + (unsigned)i, "curve save block");
        fuzzwatch::g_currentSeed = seed + (unsigned)i;
        const std::vector<uint8_t> image = curvesavedamage::Damage(rng, good);
        testguard::GuardedBuffer fenced(image);
        if (!fenced.ok || !fenced.MakeReadOnly())
        {
            printf("seed %u case %ld: no fenced buffer\n", seed, i);
            return 1;
        }
        const std::vector<uint8_t> before = curvesavedamage::Snapshot();
        const bool loaded = curvesavedamage::Load(fenced.data, fenced.size);
        const std::string problem = curvesavedamage::Check(image, loaded, before);
        if (!problem.empty())
        {
            printf("seed %u case %ld: %s\n", seed, i, problem.c_str());
            return 1;
        }
        refused += loaded ? 0 : 1;
        ++fuzzwatch::g_progress;
    }
    printf("seed %u: %ld cases, %ld refused, the rest loaded as the layout reads\n", seed, count, refused);
    return 0;
}
