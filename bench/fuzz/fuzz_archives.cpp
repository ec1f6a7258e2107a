// Long runs of damaged ".zqd" archives through the file system:
// fuzz_archives [seed [count]]. Each case damages the sample archive once
// (tests/support/archive_damage.h), puts it in the base game folder beside a
// good archive and starts the file system over it: the folder scan and the
// archive's directory walk, every member read whole on the main thread while
// a second thread reads them in pieces through the auxiliary handle, a
// member held open while others are read (the second reader an archive
// opens), the listings and the archive checksums. A member handed out as
// other bytes than were written, an archive left out without the reader's
// message, a handle or whole-file buffer left behind, an error, a crash or a
// hang ends the run.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <thread>

#include "bench/fuzz/fuzz_file_system.h"
#include "bench/fuzz/fuzz_watch.h"
#include "tests/support/archive_damage.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_random.h"

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    fuzzfs::StartQuietFileReader("fuzz_archives", {});
    Sys_SetConsoleCapture(fuzzfs::KeepConsole);
    const std::string mainFolder = fuzzfs::Root() + "\\base\\main";
    const std::vector<archivedamage::Member> members = archivedamage::SampleMembers();
    const std::vector<uint8_t> sample = archivedamage::SampleArchive(fuzzfs::Root() + "\\sample.zqd");
    if (sample.empty())
    {
        printf("the zip library wrote no sample archive\n");
        return 1;
    }
    // The good archive beside the damaged one: the sample's own writer, one
    // member.
    {
        zipFile zip = zipOpen64((mainFolder + "\\" + archivedamage::kGoodName + ".zqd").c_str(), APPEND_STATUS_CREATE);
        zip_fileinfo info = {};
        const std::string text = archivedamage::kGoodText;
        if (!zip ||
            zipOpenNewFileInZip(zip, archivedamage::kGoodMember, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION) != ZIP_OK ||
            zipWriteInFileInZip(zip, text.data(), (unsigned)text.size()) != ZIP_OK ||
            zipCloseFileInZip(zip) != ZIP_OK || zipClose(zip, nullptr) != ZIP_OK)
        {
            printf("the zip library wrote no good archive\n");
            return 1;
        }
    }
    FS_Shutdown();

    std::thread(fuzzwatch::Watch, seed, 30L).detach();
    long loaded = 0;
    long read = 0;
    for (long i = 0; i < count; ++i)
    {
        const unsigned caseSeed = seed + (unsigned)i;
        fuzzwatch::g_currentSeed = caseSeed;
        testrandom::Random rng = testrandom::Stream(caseSeed, "archive");
        const std::vector<uint8_t> damaged = archivedamage::Damage(rng, sample);
        archivedamage::Outcome outcome = {false, 0, ""};
        testerrors::Raised raised = testerrors::RaiseOf(
            [&] { outcome = archivedamage::RunCase(mainFolder, damaged, members, &fuzzfs::Console(), true); });
        if (raised.code != -1)
        {
            printf("seed %u: error %d: %s\n", caseSeed, raised.code, raised.message.c_str());
            return 1;
        }
        if (!outcome.fault.empty())
        {
            printf("%s\nseed %u: %s\n", fuzzfs::Console().c_str(), caseSeed, outcome.fault.c_str());
            return 1;
        }
        loaded += outcome.loaded;
        read += outcome.membersRead;
        ++fuzzwatch::g_progress;
    }
    printf("seed %u: %ld cases, %ld archives loaded, %ld members read whole and exact, the rest refused soundly\n",
           seed, count, loaded, read);
    return 0;
}
