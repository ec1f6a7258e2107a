// Long runs of damaged command files ("sv_localCommandFile", the movement
// runner's input): fuzz_command_files [seed [count]]. Each case damages the
// sample file once (see tests/support/command_file_damage.h), writes it as a
// loose file and reads it as the loopback client does (the file system, then
// the command-file reader); the same bytes are also read from a buffer that
// ends at a no-access page, so a read past the file faults at once. A crash,
// a hang, the two reads disagreeing, or a read that keeps unsound commands or
// refuses with no fault of the reader's ends the run.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <thread>

#include "bench/fuzz/fuzz_file_system.h"
#include "bench/fuzz/fuzz_watch.h"
#include "core/core.h"
#include "server/sv_local.h"
#include "tests/support/command_file_damage.h"
#include "tests/support/test_files.h"
#include "tests/support/test_guard.h"
#include "tests/support/test_random.h"

namespace
{
bool Same(const SvCommandFile &a, const SvCommandFile &b)
{
    if (a.commandCount != b.commandCount || a.badLine != b.badLine || strcmp(a.fault, b.fault) != 0 ||
        a.hasOrigin != b.hasOrigin || a.hasAngles != b.hasAngles)
        return false;
    for (int i = 0; i < a.commandCount; ++i)
    {
        if (a.commands[i].line != b.commands[i].line ||
            memcmp(&a.commands[i].cmd, &b.commands[i].cmd, sizeof(UserCmd)) != 0)
            return false;
    }
    return true;
}
}   // namespace

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    fuzzfs::StartQuietFileReader("fuzz_command_files", {"commands"});

    const std::string good = commanddamage::SampleFile();
    const std::string path = fuzzfs::Root() + "\\base\\main_shared\\commands\\damaged.cmds";
    std::thread(fuzzwatch::Watch, seed, 30L).detach();
    long refused = 0;
    for (long i = 0; i < count; ++i)
    {
        testrandom::Random rng = testrandom::Stream(seed + (unsigned)i, "command file");
        fuzzwatch::g_currentSeed = seed + (unsigned)i;
        const std::string text = commanddamage::Damage(rng, good);
        if (!testfiles::WriteWholeFile(path, text))
        {
            printf("seed %u case %ld: cannot write %s\n", seed, i, path.c_str());
            return 1;
        }
        void *buffer = nullptr;
        const int size = FS_ReadFile("commands/damaged.cmds", &buffer);
        if (size < 0 || !buffer || (size_t)size != text.size())
        {
            printf("seed %u case %ld: the file system did not read the file back\n", seed, i);
            return 1;
        }
        SvCommandFile fromFile;
        const bool kept = SV_ParseCommandFile((const char *)buffer, size, &fromFile);
        FS_FreeFile(buffer);
        const std::string problem = commanddamage::Check(kept, fromFile, text);
        if (!problem.empty())
        {
            printf("seed %u case %ld: %s (line %d: %s)\n", seed, i, problem.c_str(), fromFile.badLine, fromFile.fault);
            return 1;
        }

        testguard::GuardedBuffer fenced(text.data(), text.size());
        if (!fenced.ok)
        {
            printf("seed %u case %ld: cannot place the fenced buffer\n", seed, i);
            return 1;
        }
        SvCommandFile fromFence;
        const bool keptFenced = SV_ParseCommandFile((const char *)fenced.data, (int)text.size(), &fromFence);
        if (keptFenced != kept || !Same(fromFile, fromFence))
        {
            printf("seed %u case %ld: the fenced read differs from the file's\n", seed, i);
            return 1;
        }
        refused += !kept;
        SV_FreeCommandFile(&fromFile);
        SV_FreeCommandFile(&fromFence);
        ++fuzzwatch::g_progress;
    }
    printf("seed %u: %ld cases read soundly, %ld of them refused\n", seed, count, refused);
    return 0;
}
