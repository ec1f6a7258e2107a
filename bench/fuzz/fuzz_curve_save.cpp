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

#include "bench/fuzz/fuzz_block_cases.h"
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
    const fuzzwatch::Run run = fuzzwatch::StartRun(argc, argv);
    const unsigned seed = run.seed;
    const long count = run.count;
    Dvar_Init();
    Com_InitHunkMemoryOfSize(4 << 20);
    Sys_SetConsoleCapture(Quiet);
    EntHandle_Init();
    Curve_InitAll();
    const std::vector<uint8_t> good = curvesavedamage::Image(curvesavedamage::SampleBlock());
    return fuzzblocks::RunCases(
        seed, count, "curve save block", [&good](testrandom::Random &rng) { return curvesavedamage::Damage(rng, good); },
        [](const std::vector<uint8_t> &image, const auto *data, size_t size, bool *refused) {
            const std::vector<uint8_t> before = curvesavedamage::Snapshot();
            const bool loaded = curvesavedamage::Load(data, size);
            *refused = !loaded;
            return curvesavedamage::Check(image, loaded, before);
        });
}
