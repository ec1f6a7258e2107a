// Long runs of damaged fire-manager blocks of saved games through the real
// read path (a memory file over the image, FireMgr_LoadGame):
//   fuzz_fire_save [seed [count]]. Each case writes a sound block for the
// test level from the layout, damages it once (see
// tests/support/fire_save_damage.h) and reads it from a buffer fenced by
// no-access pages. A read that differs from a sound read of the layout (a bad
// block accepted, a sound one refused, a refused block that changed the map or
// the records) ends the run; so does a crash or a hang.
#include <stdio.h>
#include <stdlib.h>

#include <thread>

#include "bench/fuzz/fuzz_block_cases.h"
#include "bench/fuzz/fuzz_watch.h"
#include "core/core.h"
#include "gameshared/gameshared.h"
#include "tests/support/fire_save_damage.h"
#include "tests/support/test_guard.h"
#include "tests/support/test_random.h"

int main(int argc, char **argv)
{
    const fuzzwatch::Run run = fuzzwatch::StartRun(argc, argv);
    const unsigned seed = run.seed;
    const long count = run.count;
    Dvar_Init();
    Com_InitHunkMemoryOfSize(4 << 20);
    BG_RegisterDvars();
    static firesavedamage::Level level;
    firesavedamage::SetUpLevel(&level);
    const std::vector<uint8_t> good = firesavedamage::Image(firesavedamage::SampleBlock(fireMgr.cellCount));
    return fuzzblocks::RunCases(
        seed, count, "fire save block", [&good](testrandom::Random &rng) { return firesavedamage::Damage(rng, good); },
        [](const std::vector<uint8_t> &image, const auto *data, size_t size, bool *refused) {
            const std::vector<uint8_t> before = firesavedamage::Snapshot();
            const std::string message = firesavedamage::Load(data, size);
            *refused = !message.empty();
            return firesavedamage::Check(image, message, before);
        });
}
