// Long runs of damaged delta-coded records: fuzz_net_delta [seed [count]].
// Case i takes reader i % the reader count of tests/net/net_delta_damage.h
// (entity lists, client, actor and anim-command lists, objectives, hud
// elements) and tests/net/test_delta_ps_damage.h (player states, user-command
// runs), writes a good stream of its records, damages it once and reads
// it back from buffers and into records fenced by no-access pages. An
// undamaged stream that does not read back whole, a read or write past a
// buffer, a crash or a hang ends the run, naming the seed and the case. Case
// i draws from its own seed, seed + i. VRN_FUZZ_VERBOSE set: each case
// number is printed before it runs.
#include <stdio.h>
#include <stdlib.h>

#include <thread>

#include "bench/fuzz/fuzz_net_cases.h"
#include "core/core.h"
#include "tests/net/net_delta_damage.h"
#include "tests/net/test_delta_ps_damage.h"

namespace
{
const deltadamage::Reader kPlayerReaders[] = {
    {"player state", psdamage::PlayerStateCase},
    {"usercmd run", psdamage::UsercmdCase},
};
const unsigned kAllReaders = (unsigned)deltadamage::kReaderCount + 2;
}   // namespace

int main(int argc, char **argv)
{
    return fuzznet::Run(argc, argv, "every delta reader read soundly", [](unsigned caseSeed, const char **label)
    {
        const unsigned which = caseSeed % kAllReaders;
        const deltadamage::Reader &reader = which < (unsigned)deltadamage::kReaderCount
                                                ? deltadamage::kReaders[which]
                                                : kPlayerReaders[which - (unsigned)deltadamage::kReaderCount];
        *label = reader.name;
        testrandom::Random rng = testrandom::Stream(caseSeed, reader.name);
        return reader.run(rng);
    });
}
