// shadercompiler [--renderer 0|1] [--depfile <file>] <content folder> <technique set> <out file>
//
// Compiles one technique set of the content folder ("techsets/<set>.techset"
// and what it names) into the compiled technique-set file that the zone
// writer's "techset" lines read (format: tools/shadercompiler/shadercompiler.h).
// A Windows program: it runs the system's HLSL compiler, under Wine at build
// time. The depfile lists every file read, for the build's rebuild rules.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tools/shadercompiler/shadercompiler.h"
#include "tools/tool_files.h"

namespace
{
const char kUsage[] = "usage: shadercompiler [--renderer 0|1] [--depfile <file>] <content folder> <technique set> "
                      "<out file>\n"
                      "  compiles techsets/<technique set>.techset of the content folder for the zones\n";

int Usage()
{
    fputs(kUsage, stderr);
    return 2;
}

std::string Escaped(const std::string &path)
{
    std::string out;
    for (char c : path)
    {
        if (c == ' ' || c == '#' || c == '\\')
            out += '\\';
        if (c == '$')
            out += '$';
        out += c;
    }
    return out;
}
} // namespace

int main(int argc, char **argv)
{
    if (toolfiles::AsksForHelp(argc, argv))
    {
        fputs(kUsage, stdout);
        return 0;
    }
    ScOptions options;
    std::string depfile;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i)
    {
        if (!strcmp(argv[i], "--renderer") && i + 1 < argc)
        {
            const char *r = argv[++i];
            if (strcmp(r, "0") && strcmp(r, "1"))
                return Usage();
            options.renderer = atoi(r);
        }
        else if (!strcmp(argv[i], "--depfile") && i + 1 < argc)
            depfile = argv[++i];
        else if (argv[i][0] == '-' && argv[i][1])
            return Usage();
        else
            positional.push_back(argv[i]);
    }
    if (positional.size() != 3)
        return Usage();
    options.content = positional[0];
    ScTechSet set;
    std::vector<std::string> dependencies;
    std::string error;
    if (!SC_CompileTechSet(options, positional[1], &set, &dependencies, &error))
    {
        fprintf(stderr, "shadercompiler: %s\n", error.c_str());
        return 1;
    }
    if (!toolfiles::WriteWhole(positional[2], SC_WriteCompiled(set), &error))
    {
        fprintf(stderr, "shadercompiler: %s\n", error.c_str());
        return 1;
    }
    if (!depfile.empty())
    {
        std::string text = Escaped(positional[2]) + ":";
        for (const std::string &d : dependencies)
            text += " \\\n  " + Escaped(d);
        text += "\n";
        if (!toolfiles::WriteWhole(depfile, text, &error))
        {
            fprintf(stderr, "shadercompiler: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
