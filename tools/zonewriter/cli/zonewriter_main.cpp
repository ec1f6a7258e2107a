// zonewriter <source> <out.ff>: builds a zone from a text description.
//   --depfile <path>  also writes a make-style list of the files read
//   --techsets <dir>  the folder of the compiled technique sets ("$techsets/")
//   --fonts <dir>     the folder of the written fonts ("$fonts/")
#include "tools/zonewriter/zonewriter.h"

#include "tools/animwriter/animzone.h"
#include "tools/modelwriter/modelzone.h"
#include "tools/tool_files.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

static std::string EscapeForMake(const std::string &path)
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

// Builds one rule, the output as target, then the source on the same line and each further file on
// a continuation line of its own.
static bool WriteDepfile(const char *depfile, const char *output, const std::string &source,
                         const std::vector<std::string> &deps, std::string *error)
{
    std::string text = EscapeForMake(output) + ":";
    text += " " + EscapeForMake(source);
    for (const std::string &dep : deps)
        text += " \\\n  " + EscapeForMake(dep);
    text += "\n";
    return toolfiles::WriteWhole(depfile, text, error);
}

static const char kUsage[] = "usage: zonewriter [--depfile <path>] [--techsets <dir>] [--fonts <dir>] <source> <out.ff>\n"
                             "  builds a zone from a text description; --depfile also lists the files read;\n"
                             "  --techsets names the folder of the compiled technique sets,\n"
                             "  --fonts the folder of the written fonts\n";

// Returns the exit status for bad use, so that main can end with it directly; a failed build gives
// 1 instead.
static int Usage()
{
    fputs(kUsage, stderr);
    return 2;
}

int main(int argc, char **argv)
{
    if (toolfiles::AsksForHelp(argc, argv))
    {
        fputs(kUsage, stdout);
        return 0;
    }
    const char *depfile = nullptr;
    std::vector<const char *> positional;
    for (int i = 1; i < argc; ++i)
    {
        if (!strcmp(argv[i], "--depfile"))
        {
            // Takes the next argument as the value whatever it looks like, even with a leading
            // '-'; an option that comes last has none and is refused.
            if (++i >= argc)
                return Usage();
            depfile = argv[i];
        }
        else if (!strcmp(argv[i], "--techsets"))
        {
            if (++i >= argc)
                return Usage();
            ZW_SetCompiledTechSetFolder(argv[i]);
        }
        else if (!strcmp(argv[i], "--fonts"))
        {
            if (++i >= argc)
                return Usage();
            ZW_SetFontFolder(argv[i]);
        }
        else if (argv[i][0] == '-' && argv[i][1])
        {
            // An unknown option is refused; a lone "-" does not get here and counts as a
            // positional argument.
            return Usage();
        }
        else
        {
            positional.push_back(argv[i]);
        }
    }
    if (positional.size() != 2)
        return Usage();
    const char *source = positional[0];
    const char *output = positional[1];

    // Both hooks are set before the source is read, the step that can meet described animations
    // and models.
    ZW_SetXAnimDescriptionHook(aw::AddDescribedXAnim);
    ZW_SetXModelDescriptionHook(mw::AddDescribedXModel);
    ZwZone *zone = ZW_CreateZone();
    std::vector<std::string> deps;
    std::string error;
    // A failed read skips the write, so error keeps the reason of the step that failed.
    bool ok = ZW_ReadSource(zone, source, &deps, &error) && ZW_WriteZoneFile(zone, output, &error);
    // Runs on success and failure alike; only deps and error are used afterwards.
    ZW_DestroyZone(zone);
    if (!ok)
    {
        fprintf(stderr, "zonewriter: %s\n", error.c_str());
        return 1;
    }
    if (depfile && !WriteDepfile(depfile, output, source, deps, &error))
    {
        fprintf(stderr, "zonewriter: %s\n", error.c_str());
        // The finished zone goes too: left in place, it would look up to date to make while its
        // list of dependencies is absent or old.
        remove(output);
        return 1;
    }
    return 0;
}
