// Long runs of damaged packet and fragment sequences into the channel:
//   fuzz_netchan [seed [count]]. Each case has a sender channel send one
// message (whole or in fragments, acknowledged or not), then shuffles,
// repeats and damages its packets, adds junk, and feeds them to a receiver
// whose buffers are fenced by no-access pages (now and then too small), and
// the receiver's acknowledgements, damaged too, back to the sender (see
// tests/net/net_damage.h). An undamaged message lost, changed or delivered
// twice, a reassembly past its buffer, a crash or a hang ends the run,
// naming the seed and the case. Case i draws from its own seed, seed + i.
// VRN_FUZZ_VERBOSE set: each case number is printed before it runs.
#include <stdio.h>
#include <stdlib.h>

#include <thread>

#include "bench/fuzz/fuzz_net_cases.h"
#include "core/core.h"
#include "tests/net/net_damage.h"

int main(int argc, char **argv)
{
    return fuzznet::Run(argc, argv, "every packet sequence handled soundly", [](unsigned caseSeed, const char **)
    {
        testrandom::Random rng = testrandom::Stream(caseSeed, "channel packets");
        return netdamage::NetchanCase(rng);
    });
}
