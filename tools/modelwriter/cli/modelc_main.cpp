// vrn_modelc <source.model> <main folder>: writes the model files of a plain-
// text model description (see tools/modelwriter/modelwriter.h) below the
// game's main folder; the model is named for the description's file name.
#include <stdio.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/modelwriter/modelwriter.h"

namespace
{
bool MakeFolder(const std::string &path)
{
    struct stat info;
    if (stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    return mkdir(path.c_str(), 0777) == 0;
}

// Written beside the target and renamed, so a failed build leaves no half file.
bool WriteFile(const std::string &path, const std::string &bytes)
{
    std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), (std::streamsize)bytes.size());
        if (!out)
            return false;
    }
    std::remove(path.c_str());
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "usage: vrn_modelc <source.model> <main folder>\n");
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
    std::ifstream in(source, std::ios::binary);
    if (!in)
    {
        fprintf(stderr, "vrn_modelc: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    mw::ModelSource model;
    std::string error;
    if (!mw::ParseModelSource(text.str(), &model, &error))
    {
        fprintf(stderr, "%s:%s\n", argv[1], error.c_str());
        return 1;
    }
    if (!MakeFolder(folder))
    {
        fprintf(stderr, "vrn_modelc: cannot make %s\n", folder.c_str());
        return 1;
    }
    // The model file comes last: once it is there, the files it names are too.
    for (const auto &file : mw::ModelSourceFiles(model, name))
    {
        std::string path = folder + "/" + file.first;
        std::string sub = path.substr(0, path.find_last_of('/'));
        if (!MakeFolder(sub) || !WriteFile(path, file.second))
        {
            fprintf(stderr, "vrn_modelc: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
