// Long runs of damaged message bit streams and compressed payloads:
//   fuzz_net_msg [seed [count]]. Even cases write a stream of random fields,
// strings and data, damage it once (see tests/net/net_damage.h) and read it
// back by the same script from buffers fenced by no-access pages; odd cases
// compress a payload (or deflate it), damage the packet and decompress it.
// An undamaged input that does not come back, a read past its buffer, a
// crash or a hang ends the run, naming the seed and the case. Case i draws
// from its own seed, seed + i. VRN_FUZZ_VERBOSE set: each case number is
// printed before it runs.
#include <stdio.h>
#include <stdlib.h>

#include <thread>

#include "bench/fuzz/fuzz_net_cases.h"
#include "core/core.h"
#include "tests/net/net_damage.h"

int main(int argc, char **argv)
{
    return fuzznet::Run(argc, argv, "every stream and payload read soundly", [](unsigned caseSeed, const char **)
    {
        testrandom::Random rng = testrandom::Stream(caseSeed, caseSeed & 1 ? "compressed payload" : "message stream");
        return caseSeed & 1 ? netdamage::PayloadCase(rng) : netdamage::MsgCase(rng);
    });
}
