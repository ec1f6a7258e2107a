// Long runs of damaged missile attractor blocks of saved games through the
// real read path (a memory file over the image, G_LoadMissileAttractors):
//   fuzz_attractor_save [seed [count]]. Each case writes a sound block of up
// to eight slots from the layout, damages it once (see
// tests/support/attractor_save_damage.h) and reads it from a buffer fenced by
// no-access pages. A read that differs from a sound read of the layout (a bad
// slot accepted, a sound block refused, a pool that is not the block's, a
// refused block that changed the pool) ends the run; so does a crash or a
// hang. VRN_FUZZ_VERBOSE set: each case number is printed before it runs.
#include <stdio.h>
#include <stdlib.h>

#include <thread>

#include "bench/fuzz/fuzz_block_cases.h"
#include "bench/fuzz/fuzz_watch.h"
#include "core/core.h"
#include "tests/support/attractor_save_damage.h"
#include "tests/support/test_guard.h"
#include "tests/support/test_random.h"

int main(int argc, char **argv)
{
    const fuzzwatch::Run run = fuzzwatch::StartRun(argc, argv);
    const unsigned seed = run.seed;
    const long count = run.count;
    // The entity that entity slots follow; every other one is free.
    const int bound = 12;
    g_entities[bound].inUse = 1;
    return fuzzblocks::RunCases(
        seed, count, "missile attractor block",
        [](testrandom::Random &rng) {
            return attractorsavedamage::Damage(rng,
                                               attractorsavedamage::BlockImage(attractorsavedamage::SampleBlock(rng, bound)));
        },
        [](const std::vector<uint8_t> &image, const auto *data, size_t size, bool *refused) {
            G_ClearMissileAttractors();
            g_missileAttractors[0] = {1, 1, {0, 0}, ENTITYNUM_NONE, {9, 9, 9}, 1, 1};
            const std::vector<uint8_t> before = attractorsavedamage::PoolBytes();
            const bool loaded = attractorsavedamage::Load(data, size);
            *refused = !loaded;
            return attractorsavedamage::Check(image, loaded, before);
        });
}
