// Long runs of damaged snapshot messages into the client's parser:
// fuzz_snapshots [seed [count]]. Each case reads a run of good server
// messages (a game state, a full snapshot, deltas) with one of them damaged
// before or after compression (tests/client/cl_snapshot_damage.h), each from
// a buffer fenced by a no-access page. A damaged message must be read
// soundly or refused with a parser's reason; a crash, a hang or an unsound
// outcome ends the run, naming the seed and the case. Case i draws from its
// own seed, seed + i. VRN_FUZZ_VERBOSE set: each case number is printed
// before it runs.
#include "bench/fuzz/fuzz_net_cases.h"
#include "core/core.h"
#include "tests/client/cl_snapshot_damage.h"

int main(int argc, char **argv)
{
    return fuzznet::Run(argc, argv, "every snapshot message read soundly or refused",
                        [](unsigned caseSeed, const char **label)
    {
        static bool started;
        if (!started)
        {
            // The network variables the connection's channel reads.
            Dvar_Init();
            nettest::Reset();
            started = true;
        }
        *label = "snapshot message";
        testrandom::Random rng = testrandom::Stream(caseSeed, "snapshot message");
        return snapdamage::Case(rng);
    });
}
