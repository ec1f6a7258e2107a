// Long runs of damaged player animation scripts through the real load path
// (the file system, the tokenizer, both passes of the loader and the
// "multiplayer" tree between them): fuzz_animscript [seed [count]]. Each case
// damages the sample script (see tests/support/anim_script_damage.h), writes
// it as the loose file "mp/playeranim.script" and loads it afresh. A case that
// is refused with a message other than the loader's, or loads a record that
// is not sound, ends the run; so does a crash or a hang.
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <thread>

#include "bench/fuzz/fuzz_watch.h"
#include "tests/support/anim_script_damage.h"
#include "tests/support/test_random.h"

int main(int argc, char **argv)
{
    const fuzzwatch::Run run = fuzzwatch::StartRun(argc, argv);
    const unsigned seed = run.seed;
    const long count = run.count;
    Sys_SetConsoleCapture(animscriptload::DiscardConsole);
    animscriptload::Env env;
    env.Start();
    const std::string good = animscriptdamage::SampleText();
    const std::set<std::string> names = animscriptdamage::SampleNames();

    std::thread(fuzzwatch::Watch, seed, 30L).detach();
    long refused = 0;
    for (long i = 0; i < count; ++i)
    {
        testrandom::Random rng = testrandom::Stream(seed + (unsigned)i, "player animation script");
        fuzzwatch::g_currentSeed = seed + (unsigned)i;
        const std::string text = animscriptdamage::Damage(rng, good);
        env.Write(text, names);
        const std::string message = env.Load();
        const std::string problem = animscriptdamage::Check(message, text, env.Data());
        if (!problem.empty())
        {
            printf("seed %u case %ld: %s\n", seed, i, problem.c_str());
            return 1;
        }
        refused += message.empty() ? 0 : 1;
        ++fuzzwatch::g_progress;
    }
    env.Stop();
    printf("seed %u: %ld cases, %ld refused with the loader's messages, the rest loaded soundly\n", seed, count,
           refused);
    return 0;
}
