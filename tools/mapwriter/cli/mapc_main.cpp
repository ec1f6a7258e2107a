// vrn_mapc <source.map> <out.d3dbsp>: builds a compiled map file from its
// plain-text description (see tools/mapwriter/mapwriter.h).
#include <stdio.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tools/mapwriter/mapwriter.h"

int main(int argc, char **argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "usage: vrn_mapc <source.map> <out.d3dbsp>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        fprintf(stderr, "vrn_mapc: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    mapwriter::MapSource source;
    std::string error;
    if (!mapwriter::ParseMapSource(text.str(), &source, &error))
    {
        fprintf(stderr, "%s:%s\n", argv[1], error.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes = mapwriter::BuildMapFile(source);
    // Written beside the target and renamed, so a failed build leaves no half file.
    std::string temporary = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write((const char *)bytes.data(), (std::streamsize)bytes.size());
        if (!out)
        {
            fprintf(stderr, "vrn_mapc: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    std::remove(argv[2]);
    if (std::rename(temporary.c_str(), argv[2]) != 0)
    {
        fprintf(stderr, "vrn_mapc: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
