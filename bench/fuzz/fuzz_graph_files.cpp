// Long runs of damaged aim-assist input graphs through the real load path
// (the file system, the definition-file loader and the graph reader):
//   fuzz_graph_files [seed [count]]. Each case damages the sample graph once
// (see tests/support/graph_file_damage.h), writes it as the loose file
// "aim_assist/view_input_2.graph" and loads it afresh. A case that is refused
// with a message other than the reader's or the loader's, changes the graph
// when refused, or loads a curve that is not sound, ends the run; so does a
// crash or a hang.
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <thread>

#include "bench/fuzz/fuzz_file_system.h"
#include "bench/fuzz/fuzz_watch.h"
#include "tests/support/graph_file_damage.h"
#include "tests/support/test_files.h"
#include "tests/support/test_random.h"

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    fuzzfs::StartQuietFileReader("fuzz_graph_files", {"aim_assist"});

    std::thread(fuzzwatch::Watch, seed, 30L).detach();
    const std::string good = graphdamage::SampleFile();
    const std::string path = fuzzfs::Root() + "\\base\\main_shared\\aim_assist\\view_input_" +
                             std::to_string(graphdamage::kNumber) + ".graph";
    long refused = 0;
    for (long i = 0; i < count; ++i)
    {
        testrandom::Random rng = testrandom::Stream(seed + (unsigned)i, "graph file");
        fuzzwatch::g_currentSeed = seed + (unsigned)i;
        if (!testfiles::WriteWholeFile(path, graphdamage::Damage(rng, good)))
        {
            printf("seed %u case %ld: cannot write %s\n", seed, i, path.c_str());
            return 1;
        }
        const std::string message = graphdamage::Load();
        const std::string problem = graphdamage::Check(message);
        if (!problem.empty())
        {
            printf("seed %u case %ld: %s\n", seed, i, problem.c_str());
            return 1;
        }
        refused += message.empty() ? 0 : 1;
        ++fuzzwatch::g_progress;
    }
    printf("seed %u: %ld cases, %ld refused with the reader's messages, the rest loaded soundly\n", seed, count,
           refused);
    return 0;
}
