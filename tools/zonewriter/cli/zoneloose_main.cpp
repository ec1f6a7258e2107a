// zoneloose <out folder> <source>...: writes the loose files that stand for
// a zone description's raw files, animations and default physics preset, so
// that a game started without fast files reads what the zone would give:
//   "rawfile <name> <file>"       -> <out folder>/<name>, the file's bytes
//   "xanim <name> <description>"  -> <out folder>/xanim/<name>, the animation
//   "xanim <name>"                -> <out folder>/xanim/<name>, one still frame
//   "physpreset <name>"           -> <out folder>/physic/<name>, no keys set
// Other lines are the zone's alone. Files named in a description are read
// relative to its folder.
//   --stamp <path>    writes the file <path> once everything is written
//   --depfile <path>  also writes a make-style list of the files read, as
//                     what the stamp depends on
#include "tools/animwriter/animwriter.h"
#include "tools/physwriter/physwriter.h"
#include "tools/tool_files.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
const char kUsage[] = "usage: zoneloose [--stamp <path> [--depfile <path>]] <out folder> <source>...\n"
                      "  writes the raw files, animations and default physics presets of zone\n"
                      "  descriptions as the loose files of a game folder\n";

std::string EscapeForMake(const std::string &path)
{
    std::string out;
    for (char ch : path)
    {
        if (ch == ' ' || ch == '#')
            out += '\\';
        else if (ch == '$')
            out += '$';
        out += ch;
    }
    return out;
}

// A loose name stays inside the output folder.
bool SafeName(const std::string &name)
{
    if (name.empty() || name[0] == '/' || name.find_first_of("\\:") != std::string::npos || name.back() == '/')
        return false;
    std::stringstream parts(name);
    std::string part;
    while (std::getline(parts, part, '/'))
        if (part.empty() || part == "." || part == "..")
            return false;
    return true;
}

bool WriteBelow(const std::string &root, const std::string &name, const std::string &bytes, std::string *error)
{
    if (!SafeName(name))
    {
        *error = "'" + name + "' is not a plain file name";
        return false;
    }
    const std::string file = root + "/" + name;
    for (size_t slash = file.find('/', root.size() + 1); slash != std::string::npos; slash = file.find('/', slash + 1))
    {
        const std::string folder = file.substr(0, slash);
        if (!toolfiles::MakeFolder(folder))
        {
            *error = "cannot make the folder '" + folder + "': " + toolfiles::Reason(errno);
            return false;
        }
    }
    std::string old;
    std::string ignored;
    // An unchanged file keeps its time, so what depends on it is not redone.
    if (toolfiles::ReadWhole(file, &old, &ignored) && old == bytes)
        return true;
    return toolfiles::WriteWhole(file, bytes, error);
}

bool WriteLooseFiles(const std::string &out, const std::string &source, std::vector<std::string> *deps,
                     std::string *error)
{
    std::string text;
    if (!toolfiles::ReadWhole(source, &text, error, "the zone description"))
        return false;
    const size_t slash = source.rfind('/');
    const std::string base = slash == std::string::npos ? std::string() : source.substr(0, slash + 1);
    std::stringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        if (line.find('#') != std::string::npos)
            line.erase(line.find('#'));
        std::stringstream split(line);
        std::vector<std::string> words;
        for (std::string word; split >> word;)
            words.push_back(word);
        if (words.empty())
            continue;
        const std::string where = source + ":" + std::to_string(number) + ": ";
        std::string bytes;
        std::string name;
        if (words[0] == "rawfile" && words.size() == 3)
        {
            deps->push_back(base + words[2]);
            if (!toolfiles::ReadWhole(base + words[2], &bytes, error, "the raw file"))
                return false;
            name = words[1];
        }
        else if (words[0] == "xanim" && (words.size() == 2 || words.size() == 3))
        {
            aw::AnimFile anim;
            if (words.size() == 3)
            {
                std::string description;
                deps->push_back(base + words[2]);
                if (!toolfiles::ReadWhole(base + words[2], &description, error, "the animation description"))
                    return false;
                std::string why;
                if (!aw::ParseAnimDescription(description, &anim, &why))
                {
                    *error = base + words[2] + ": " + why;
                    return false;
                }
            }
            bytes = aw::WriteAnim(anim);
            name = "xanim/" + words[1];
        }
        else if (words[0] == "physpreset" && words.size() == 2)
        {
            bytes = pw::WritePresetFile(pw::Preset());
            name = "physic/" + words[1];
        }
        else
        {
            continue;
        }
        std::string why;
        if (!WriteBelow(out, name, bytes, &why))
        {
            *error = where + why;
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
    const char *depfile = nullptr;
    const char *stamp = nullptr;
    std::vector<std::string> positional;
    bool usage = false;
    for (int i = 1; i < argc; ++i)
    {
        const bool depfileOption = !strcmp(argv[i], "--depfile");
        if (depfileOption || !strcmp(argv[i], "--stamp"))
        {
            if (++i >= argc)
            {
                usage = true;
                break;
            }
            (depfileOption ? depfile : stamp) = argv[i];
        }
        else
        {
            positional.push_back(argv[i]);
        }
    }
    if (usage || positional.size() < 2 || (depfile && !stamp))
    {
        fputs(kUsage, stderr);
        return 2;
    }
    const std::string out = positional[0];
    // The output folder is not made: a mistyped one would gather files unseen.
    if (!toolfiles::IsFolder(out))
    {
        fprintf(stderr, "zoneloose: cannot write into '%s': it is not a folder\n", out.c_str());
        return 1;
    }
    std::vector<std::string> deps;
    for (size_t i = 1; i < positional.size(); ++i)
    {
        std::string error;
        if (!WriteLooseFiles(out, positional[i], &deps, &error))
        {
            fprintf(stderr, "zoneloose: %s\n", error.c_str());
            return 1;
        }
    }
    if (depfile)
    {
        // The stamp stands for every file written.
        std::string text = EscapeForMake(stamp) + ":";
        for (size_t i = 1; i < positional.size(); ++i)
            text += " " + EscapeForMake(positional[i]);
        for (const std::string &dep : deps)
            text += " \\\n  " + EscapeForMake(dep);
        text += "\n";
        std::string error;
        if (!toolfiles::WriteWhole(depfile, text, &error))
        {
            fprintf(stderr, "zoneloose: %s\n", error.c_str());
            return 1;
        }
    }
    if (stamp)
    {
        std::string error;
        if (!toolfiles::WriteWhole(stamp, "", &error))
        {
            fprintf(stderr, "zoneloose: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
