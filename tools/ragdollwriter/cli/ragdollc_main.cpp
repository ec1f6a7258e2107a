// vrn_ragdollc <source.ragdoll> <out.cfg> [definition index]: writes a plain-
// text ragdoll description (see tools/ragdollwriter/ragdollwriter.h) as the
// console commands that build it, for definition slot 1 unless told otherwise.
#include <stdio.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/ragdollwriter/ragdollwriter.h"

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4)
    {
        fprintf(stderr, "usage: vrn_ragdollc <source.ragdoll> <out.cfg> [definition index]\n");
        return 2;
    }
    int index = argc == 4 ? atoi(argv[3]) : 1;
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        fprintf(stderr, "vrn_ragdollc: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    rw::Definition def;
    std::string commands, error;
    if (!rw::ParseDescription(text.str(), &def, &error) || !rw::WriteCommands(def, index, &commands, &error))
    {
        fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::string header = "// Built from " + std::string(argv[1]).substr(std::string(argv[1]).find_last_of('/') + 1) +
                         " by vrn_ragdollc; executed once at start-up.\n";
    // Written beside the target and renamed, so a failed build leaves no half file.
    std::string temporary = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << header << commands;
        if (!out)
        {
            fprintf(stderr, "vrn_ragdollc: cannot write %s\n", argv[2]);
            return 1;
        }
    }
    std::remove(argv[2]);
    if (std::rename(temporary.c_str(), argv[2]) != 0)
    {
        fprintf(stderr, "vrn_ragdollc: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
