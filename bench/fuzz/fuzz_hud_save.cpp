// Long runs of damaged hud-element blocks of saved games through the real
// read path (a memory file over the image, HudElem_ReadSaved):
//   fuzz_hud_save [seed [count]]. Each case writes a sound block of up to 60
// elements from the layout, damages it once (see
// tests/support/hud_save_damage.h) and reads it from a buffer fenced by
// no-access pages. A read that differs from a sound read of the layout (a bad
// block accepted, a sound one refused, a pool that is not the block's) ends
// the run; so does a crash or a hang. VRN_FUZZ_VERBOSE set: each case number
// is printed before it runs.
#include <stdio.h>
#include <stdlib.h>

#include <thread>

#include "bench/fuzz/fuzz_block_cases.h"
#include "bench/fuzz/fuzz_watch.h"
#include "core/core.h"
#include "tests/support/hud_save_damage.h"
#include "tests/support/test_guard.h"
#include "tests/support/test_random.h"

int main(int argc, char **argv)
{
    const fuzzwatch::Run run = fuzzwatch::StartRun(argc, argv);
    const unsigned seed = run.seed;
    const long count = run.count;
    return fuzzblocks::RunCases(
        seed, count, "hud element block",
        [](testrandom::Random &rng) {
            return hudsavedamage::Damage(rng,
                                         hudsavedamage::BlockImage(hudsavedamage::SampleEntries(rng, (int)(rng() % 61))));
        },
        [](const std::vector<uint8_t> &image, const auto *data, size_t size, bool *refused) {
            const bool loaded = hudsavedamage::Load(data, size);
            *refused = !loaded;
            return hudsavedamage::Check(image, loaded);
        });
}
