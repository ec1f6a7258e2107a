// Writes a definition file of the game folder:
//   defwrite <readable source> <out file>   a weapon file or a flame table
//   defwrite --bullet-pen <out file>        the default bullet penetration table
//   defwrite --view-input-graph <0-3> <out file>   a default aim-assist input graph
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "tools/defwriter/defwriter.h"

namespace
{
bool ReadWhole(const char *path, std::string *text)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return false;
    char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0)
        text->append(chunk, n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}
}   // namespace

int main(int argc, char **argv)
{
    bool graph = argc == 4 && strcmp(argv[1], "--view-input-graph") == 0;
    int graphIndex = graph ? atoi(argv[2]) : -1;
    if ((argc != 3 && !graph) || (graph && (graphIndex < 0 || graphIndex >= gfw::VIEW_INPUT_GRAPH_COUNT ||
                                            strlen(argv[2]) != 1)))
    {
        fprintf(stderr, "usage: defwrite <source> <out file> | defwrite --bullet-pen <out file> |\n"
                        "       defwrite --view-input-graph <0-3> <out file>\n");
        return 2;
    }
    const char *outPath = argv[argc - 1];
    std::string text;
    if (graph)
    {
        text = gfw::WriteGraphFile(gfw::DefaultViewInputGraph(graphIndex));
    }
    else if (strcmp(argv[1], "--bullet-pen") == 0)
    {
        text = bpw::WriteTableFile(bpw::DefaultTable());
    }
    else
    {
        std::string source, error;
        if (!ReadWhole(argv[1], &source))
        {
            fprintf(stderr, "defwrite: cannot read %s\n", argv[1]);
            return 1;
        }
        dfw::FileKind kind;
        if (!dfw::ConvertSource(argv[1], source, &kind, &text, &error))
        {
            fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    FILE *f = fopen(outPath, "wb");
    if (!f || fwrite(text.data(), 1, text.size(), f) != text.size())
    {
        fprintf(stderr, "defwrite: cannot write %s\n", outPath);
        if (f)
            fclose(f);
        remove(outPath);
        return 1;
    }
    return fclose(f) == 0 ? 0 : 1;
}
