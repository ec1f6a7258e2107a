// vrn_modelc <source.model> <main folder>: writes the model files of a plain-
// text model description (see tools/modelwriter/modelwriter.h) below the
// game's main folder; the model is named for the description's file name.
#include <stdio.h>
#include <sys/stat.h>

#include <string>

#include "tools/modelwriter/modelwriter.h"
#include "tools/tool_files.h"

namespace
{
const char kUsage[] = "usage: vrn_modelc <source.model> <main folder>\n"
                      "  writes the model files of a model description below the game's main folder\n";

} // namespace

int main(int argc, char **argv)
{
    if (toolfiles::AsksForHelp(argc, argv))
    {
        fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 3)
    {
        fputs(kUsage, stderr);
        return 2;
    }
    std::string source = argv[1], folder = argv[2];
    size_t slash = source.find_last_of('/');
    std::string name = source.substr(slash == std::string::npos ? 0 : slash + 1);
    name = name.substr(0, name.rfind('.'));
    // The game reads "xmodel/<name>" through a 64-character path.
    if (name.empty() || name.size() > 56)
    {
        fprintf(stderr, "vrn_modelc: %s does not name a model of 1 to 56 characters\n", argv[1]);
        return 1;
    }
    std::string text, error;
    if (!toolfiles::ReadWhole(source, &text, &error, "the model source"))
    {
        fprintf(stderr, "vrn_modelc: %s\n", error.c_str());
        return 1;
    }
    mw::ModelSource model;
    if (!mw::ParseModelSource(text, &model, &error))
    {
        fprintf(stderr, "%s:%s\n", argv[1], error.c_str());
        return 1;
    }
    if (!toolfiles::MakeFolder(folder))
    {
        fprintf(stderr, "vrn_modelc: cannot make the folder '%s'\n", folder.c_str());
        return 1;
    }
    // The model file comes last: once it is there, the files it names are too.
    for (const auto &file : mw::ModelSourceFiles(model, name))
    {
        std::string path = folder + "/" + file.first;
        std::string sub = path.substr(0, path.find_last_of('/'));
        if (!toolfiles::MakeFolder(sub))
        {
            fprintf(stderr, "vrn_modelc: cannot make the folder '%s'\n", sub.c_str());
            return 1;
        }
        if (!toolfiles::WriteWhole(path, file.second, &error))
        {
            fprintf(stderr, "vrn_modelc: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
