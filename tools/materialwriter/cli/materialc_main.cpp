// vrn_materialc: writes material files.
//   vrn_materialc <out folder> <source.materials>...
//       every material the sources describe, as "<out folder>/materials/<name>"
#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "tools/materialwriter/materialwriter.h"
#include "tools/tool_files.h"

namespace
{
// Turns text descriptions of materials into one binary file per material below an existing output
// folder. The run has two passes: first every source is read, parsed and checked for repeated
// names, then the collected materials are written in the order they were described. A bad source
// therefore ends the run before anything is written. Exit codes are 0 for success or help, 1 for a
// failure and 2 for too few arguments.
const char kUsage[] = "usage: vrn_materialc <out folder> <source.materials>...\n"
                      "  writes every described material as <out folder>/materials/<name>\n";


// Every folder on the way from `root` (which exists) to the file below it.
bool MakeParents(const std::string &root, const std::string &file, std::string *error)
{
    // The search starts past the separator after `root`: with root "out" and file
    // "out/materials/a/b" it makes "out/materials", then "out/materials/a". The last component,
    // having no slash after it, is left for the file itself. Later materials repeat the same
    // folders, so this relies on MakeFolder accepting one that exists.
    for (size_t slash = file.find('/', root.size() + 1); slash != std::string::npos; slash = file.find('/', slash + 1))
    {
        const std::string folder = file.substr(0, slash);
        if (!toolfiles::MakeFolder(folder))
        {
            *error = "cannot make the folder '" + folder + "': " + toolfiles::Reason(errno);
            return false;
        }
    }
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    if (toolfiles::AsksForHelp(argc, argv))
    {
        fputs(kUsage, stdout);
        return 0;
    }
    if (argc < 3)
    {
        fputs(kUsage, stderr);
        return 2;
    }
    const std::string out = argv[1];
    // The output folder is not made: a mistyped one would gather files unseen.
    if (!toolfiles::IsFolder(out))
    {
        fprintf(stderr, "vrn_materialc: cannot write into '%s': it is not a folder\n", out.c_str());
        return 1;
    }
    std::vector<MwMaterial> materials;
    std::set<std::string> seen;
    for (int i = 2; i < argc; ++i)
    {
        std::string text, error;
        if (!toolfiles::ReadWhole(argv[i], &text, &error, "the material source"))
        {
            fprintf(stderr, "vrn_materialc: %s\n", error.c_str());
            return 1;
        }
        std::vector<MwMaterial> some;
        if (!Mw_ParseMaterials(text, &some, &error))
        {
            fprintf(stderr, "vrn_materialc: %s: %s\n", argv[i], error.c_str());
            return 1;
        }
        for (const MwMaterial &m : some)
        {
            // Two materials of one name would share a path, and the second would overwrite the
            // first.
            if (!seen.insert(m.name).second)
            {
                fprintf(stderr, "vrn_materialc: %s: material '%s' is already described by an earlier source\n",
                        argv[i], m.name.c_str());
                return 1;
            }
            materials.push_back(m);
        }
    }
    // Stops at the first failure; files written before it stay on disk.
    for (const MwMaterial &m : materials)
    {
        const std::string path = out + "/materials/" + m.name;
        const std::vector<uint8_t> bytes = Mw_WriteMaterial(m);
        std::string error;
        if (!MakeParents(out, path, &error) ||
            !toolfiles::WriteWhole(path, std::string(bytes.begin(), bytes.end()), &error))
        {
            fprintf(stderr, "vrn_materialc: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
