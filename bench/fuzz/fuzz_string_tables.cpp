// Long runs of damaged string tables (".csv" files) through the real read
// (the file system, the table reader's two walks of the text and its cell
// block, the loaded-table slots):
//   fuzz_string_tables [seed [count]]. Case i damages the sample table once
// from the stream of seed + i (tests/support/string_table_damage.h), writes it
// as the loose file "fz/table.csv" and reads it afresh with the fast files
// off. A table that is refused other than as too large, or that is read with
// counts its separators do not allow, a cell longer than the file or a
// token, or lookups that do not find a cell's own text, ends the run naming
// its seed; so does a crash or a hang (30 seconds without a case done).
#include <stdio.h>

#include <string>
#include <thread>

#include "bench/fuzz/fuzz_file_system.h"
#include "bench/fuzz/fuzz_watch.h"
#include "tests/support/string_table_damage.h"
#include "tests/support/test_files.h"

int main(int argc, char **argv)
{
    const fuzzwatch::Run run = fuzzwatch::StartRun(argc, argv);
    fuzzfs::StartQuietFileReader("fuzz_string_tables", {"fz"});
    Dvar_RegisterBool("useFastFile", false, DVAR_WRITE_PROTECTED, "Enables loading data from fast files.");
    Sys_SetConsoleCapture(fuzzfs::KeepConsole);
    std::thread(fuzzwatch::Watch, run.seed, 30L).detach();
    const std::string good = stdamage::SampleFile();
    const std::string path = fuzzfs::Root() + "\\base\\main_shared\\fz\\table.csv";
    long refused = 0;
    for (long i = 0; i < run.count; ++i)
    {
        const unsigned caseSeed = run.seed + (unsigned)i;
        fuzzwatch::g_currentSeed = caseSeed;
        testrandom::Random rng = testrandom::Stream(caseSeed, "string table");
        const std::string text = stdamage::Damage(rng, good);
        if (!testfiles::WriteWholeFile(path, text))
        {
            fprintf(stderr, "fuzz first=%u done=%ld fault=write seed=%u\n", run.seed, i, caseSeed);
            return 1;
        }
        fuzzfs::Console().clear();
        const StringTable *table = stdamage::Load();
        const std::string problem = stdamage::Check(table, text, fuzzfs::Console());
        if (!problem.empty())
        {
            fprintf(stderr, "fuzz first=%u done=%ld fault=unsound seed=%u: %s\n", run.seed, i, caseSeed,
                    problem.c_str());
            return 1;
        }
        refused += table ? 0 : 1;
        ++fuzzwatch::g_progress;
    }
    fprintf(stderr, "fuzz first=%u done=%ld fault=none refused=%ld\n", run.seed, run.count, refused);
    return 0;
}
