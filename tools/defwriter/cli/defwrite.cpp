// Writes a definition file of the game folder:
//   defwrite <readable source> <out file>   a weapon file, a flame table, a
//                                           vehicle file, or a destructible
//                                           definition or piece file
//   defwrite --bullet-pen <out file>        the default bullet penetration table
//   defwrite --view-input-graph <0-3> <out file>   a default aim-assist input graph
//   defwrite --accuracy <aivsai|aivsplayer> <name> <out file>   a shipped AI accuracy graph
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "tools/defwriter/defwriter.h"
#include "tools/tool_files.h"

namespace
{
// Chooses one output from the command line, builds its whole text in memory and writes it out. The
// accuracy form is handled first and returns by itself, while the other forms share the argument
// check, the text buffer and the final write. Source files go to one of two converters, picked by
// their content. The exit code is 2 for bad usage and 1 for a read, conversion or write failure.
const char kUsage[] = "usage: defwrite <source> <out file> | defwrite --bullet-pen <out file> |\n"
                      "       defwrite --view-input-graph <0-3> <out file> |\n"
                      "       defwrite --accuracy <aivsai|aivsplayer> <name> <out file>\n"
                      "  writes a weapon file, a flame table, a vehicle file or a destructible definition or\n"
                      "  piece file from its readable source, the default bullet penetration table, a default\n"
                      "  aim-assist input graph or a shipped AI accuracy graph\n";
}   // namespace

int main(int argc, char **argv)
{
    if (toolfiles::AsksForHelp(argc, argv))
    {
        fputs(kUsage, stdout);
        return 0;
    }
    if (argc >= 2 && strcmp(argv[1], "--accuracy") == 0)
    {
        afw::Graph accuracy;
        // The count is tested first, so the folder and name are read only when they exist; an
        // unknown graph counts as bad usage.
        if (argc != 5 || !afw::FindShippedAccuracyGraph(argv[2], argv[3], &accuracy))
        {
            fputs(kUsage, stderr);
            return 2;
        }
        std::string writeError;
        if (!toolfiles::WriteWhole(argv[4], afw::WriteAccuracyFile(accuracy), &writeError))
        {
            fprintf(stderr, "defwrite: %s\n", writeError.c_str());
            return 1;
        }
        return 0;
    }
    bool graph = argc == 4 && strcmp(argv[1], "--view-input-graph") == 0;
    int graphIndex = graph ? atoi(argv[2]) : -1;
    bool bulletPen = argc == 3 && strcmp(argv[1], "--bullet-pen") == 0;
    // The graph form has four arguments, the other two have three. The length test refuses "03",
    // which atoi would read as 3. An unknown word starting with "--" gets the usage text instead
    // of being opened as a source file.
    if ((argc != 3 && !graph) ||
        (graph && (graphIndex < 0 || graphIndex >= gfw::VIEW_INPUT_GRAPH_COUNT || strlen(argv[2]) != 1)) ||
        (!graph && !bulletPen && argv[1][0] == '-' && argv[1][1] == '-'))
    {
        fputs(kUsage, stderr);
        return 2;
    }
    const char *outPath = argv[argc - 1];
    std::string text, error;
    if (graph)
    {
        text = gfw::WriteGraphFile(gfw::DefaultViewInputGraph(graphIndex));
    }
    else if (bulletPen)
    {
        text = bpw::WriteTableFile(bpw::DefaultTable());
    }
    else
    {
        std::string source;
        if (!toolfiles::ReadWhole(argv[1], &source, &error, "the source"))
        {
            fprintf(stderr, "defwrite: %s\n", error.c_str());
            return 1;
        }
        dfw::FileKind kind;
        ddw::Kind destructibleKind;
        // Both converters fill the same text and error, so the write below does not depend on
        // which one ran.
        if (ddw::IsDestructibleSource(source) ? !ddw::ConvertSource(argv[1], source, &destructibleKind, &text, &error)
                                              : !dfw::ConvertSource(argv[1], source, &kind, &text, &error))
        {
            // Printed without the program's name because a conversion error already begins with
            // the source name and line.
            fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    // The output is touched only once the text is complete, so a refused source leaves an existing
    // file as it was.
    if (!toolfiles::WriteWhole(outPath, text, &error))
    {
        fprintf(stderr, "defwrite: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
