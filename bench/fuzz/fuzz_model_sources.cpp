// Long runs of damaged model descriptions through the model compiler's
// parser and, when it accepts one, through the model loader:
//   fuzz_model_sources [seed [count]]. Each case changes a few bytes or words
// of a sample description, or drops or repeats a line. A description the
// parser accepts must load as a real model; a crash, a hang or a model the
// loader refuses ends the run.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "animation/xmodel_local.h"
#include "bench/bench_model_files.h"
#include "bench/fuzz/fuzz_watch.h"
#include "core/core.h"
#include "core/universal/com_memory.h"
#include "script/script.h"
#include "tools/modelwriter/modelwriter.h"

namespace
{
using benchmodel::Discard;
using benchmodel::FreeFile;
using benchmodel::g_files;
using benchmodel::ReadFile;

// Edits this description, parses the result and loads what the parser accepts. main splits the
// text into lines once; each case changes its own copy, joins it again and hands it to
// ParseModelSource. For an accepted source that is not pieces, the files from ModelSourceFiles go
// into the shared g_files, and XModelLoad is then asked for "fz". The hunk and g_files must both
// be emptied before that, so that nothing of an earlier case is left.
const char *const sample = "flags 3\n"
                           "bone tag_origin hitbox -4 -4 0 4 4 8\n"
                           "bone j_a parent tag_origin at 0 0 8 angles 10 20 30 class 2\n"
                           "bone j_b parent j_a at 1 2 3\n"
                           "lod 0 200 fz_lod0\n"
                           "surface $default bone j_a\n"
                           "vert 0 0 0\nvert 4 0 0\nvert 0 4 0\nvert 4 4 8\n"
                           "tri 0 1 2\ntri 1 3 2\ntri 0 3 1\n"
                           "surface wood deformed\n"
                           "vert 0 0 0\nvert 1 0 0\nvert 0 1 0\ntri 0 1 2\n"
                           "lod 3 0 fz_lod3\n"
                           "surface wood\n"
                           "vert 0 0 0\nvert 1 0 0\nvert 0 1 0\ntri 0 1 2\n"
                           "collision bone j_b contents 5 flags 1\n"
                           "cbox -4 -4 0 4 4 8\n"
                           "ctri 0 0 9 1 0 9 0 1 9\n";

// Replacement words that are likely to upset a parser: numbers at or past a limit (65536 does not
// fit in 16 bits, 1e39 is beyond the largest float), odd spellings such as "-0" and "0x10", and
// real keywords or bone names in the wrong place.
const char *const words[] = {"-1", "0", "1", "127", "65536", "1e39", "-0", "nan", "0x10", "bone", "parent",
                             "tag_origin", "j_b", "lod", "surface", "collision", "hitbox", "deformed", "#"};
} // namespace

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    benchmodel::StartModelFuzzProcess();
    std::vector<std::string> lines;
    {
        std::istringstream in(sample);
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
    }
    // Seeded once for the run, so what a case gets depends on every draw before it. Repeating case
    // 500 takes the same seed and a count of at least 501, and adding or removing a draw changes
    // all that follows.
    std::mt19937 rng(seed);
    long accepted = 0;
    fuzzwatch::Start(seed);
    // One random stream runs through all the cases: a hang or crash names
    // the run's seed, and done= the case.
    fuzzwatch::g_currentSeed = seed;
    for (long i = 0; i < count; ++i)
    {
        // Set at the top of the loop because refused descriptions leave through continue and would
        // skip an update at the end.
        fuzzwatch::g_progress = i;
        std::vector<std::string> edited = lines;
        for (int k = 1 + (int)(rng() % 4); k > 0 && !edited.empty(); --k)
        {
            size_t at = rng() % edited.size();
            std::string &line = edited[at];
            // Each of the one to four edits works on the result of the one before. Erasing or
            // inserting leaves the reference line invalid, so those branches must not use it
            // afterwards.
            switch (rng() % 4)
            {
            case 0:
                edited.erase(edited.begin() + (long)at);
                break;
            case 1:
                edited.insert(edited.begin() + (long)at, line);
                break;
            case 2:
                // The new byte can be any value. A newline here splits the line in two once the
                // text is joined. The test for an empty line keeps the remainder from dividing by
                // zero.
                if (!line.empty())
                    line[rng() % line.size()] = (char)rng();
                break;
            default:
            {
                std::istringstream in(line);
                std::vector<std::string> parts;
                std::string word;
                while (in >> word)
                    parts.push_back(word);
                // A line of nothing but white space has no word to replace and stays as it is.
                // Otherwise the words are joined again with single spaces, so "tri 0 1 2" may
                // become "tri 0 127 2 ".
                if (parts.empty())
                    break;
                parts[rng() % parts.size()] = words[rng() % (sizeof(words) / sizeof(words[0]))];
                line.clear();
                for (const std::string &part : parts)
                    line += part + " ";
            }
            }
        }
        std::string text;
        for (const std::string &line : edited)
            text += line + "\n";
        mw::ModelSource source;
        std::string error;
        if (!mw::ParseModelSource(text, &source, &error))
        {
            // A refusal is a normal outcome, but it must come with an error text.
            if (error.empty())
            {
                printf("seed %u case %ld: refused without a reason\n", seed, i);
                return 1;
            }
            continue;
        }
        if (source.isPieces)
            continue;
        ++accepted;
        Hunk_ShutdownMemory();
        // Without this, a model could find a file that an earlier case left under the same name.
        g_files.clear();
        for (const auto &file : mw::ModelSourceFiles(source, "fz"))
            g_files[file.first] = file.second;
        XModel *model = XModelLoad("fz", Hunk_AllocLow, Hunk_AllocLow);
        // A non-null pointer is not enough, so XModelBad is asked as well. The whole edited text
        // is printed, which gives the failing input without repeating the cases before it.
        if (!model || XModelBad(model))
        {
            printf("seed %u case %ld: accepted but not loaded:\n%s", seed, i, text.c_str());
            return 1;
        }
    }
    printf("seed %u: %ld cases, %ld accepted, %ld refused\n", seed, count, accepted, count - accepted);
    return 0;
}
