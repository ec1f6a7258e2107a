// vrn_ragdollc <source.ragdoll> <out.cfg> [definition index]: writes a plain-
// text ragdoll description (see tools/ragdollwriter/ragdollwriter.h) as the
// console commands that build it, for definition slot 1 unless told otherwise.
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "tools/ragdollwriter/ragdollwriter.h"
#include "tools/tool_files.h"

namespace
{
const char kUsage[] = "usage: vrn_ragdollc <source.ragdoll> <out.cfg> [definition index]\n"
                      "  writes a ragdoll description as the console commands that build it (slot 1 by default)\n";
}   // namespace

// Exit status is 0 on success or when help is asked for, 2 for a wrong number of arguments, and 1
// when reading, converting or writing fails.
int main(int argc, char **argv)
{
    if (toolfiles::AsksForHelp(argc, argv))
    {
        fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 3 && argc != 4)
    {
        fputs(kUsage, stderr);
        return 2;
    }
    int index = argc == 4 ? atoi(argv[3]) : 1;
    std::string text, error;
    if (!toolfiles::ReadWhole(argv[1], &text, &error, "the ragdoll source"))
    {
        fprintf(stderr, "vrn_ragdollc: %s\n", error.c_str());
        return 1;
    }
    rw::Definition def;
    std::string commands;
    // The commands are built only from a description that parsed. Either step leaves its reason in
    // error, and a parse reason starts with "line N:", so putting the source path first gives
    // "path: line N: reason".
    if (!rw::ParseDescription(text, &def, &error) || !rw::WriteCommands(def, index, &commands, &error))
    {
        fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // With no slash in the path, npos + 1 wraps to 0 and the whole argument is kept;
    // "data/ragdolls/a.ragdoll" gives "a.ragdoll".
    std::string header = "// Built from " + std::string(argv[1]).substr(std::string(argv[1]).find_last_of('/') + 1) +
                         " by vrn_ragdollc, executed once at start-up.\n";
    // Writing comes last, so a source that is refused leaves an existing output file untouched.
    if (!toolfiles::WriteWhole(argv[2], header + commands, &error))
    {
        fprintf(stderr, "vrn_ragdollc: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
