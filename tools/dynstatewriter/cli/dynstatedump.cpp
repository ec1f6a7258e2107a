// Prints the fields of a dynamic-entity block:
//   dynstatedump save <file> <map model count>
//   dynstatedump gamestate <file>
//   dynstatedump mapcons <file> "<rope ends>"   (one word a rope: "ws sw ss", s = script entity)
// Exits 1 when the block is cut short or malformed (the field it stops at is
// printed), 2 on a usage or file error.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <string>

#include "tools/dynstatewriter/dynstatewriter.h"
#include "tools/tool_files.h"

namespace
{
const char kUsage[] = "usage: dynstatedump save <file> <map model count> | gamestate <file> | mapcons <file> "
                      "\"<rope ends: ws sw ss ...>\"\n"
                      "  prints the fields of a dynamic-entity block: a saved-game block, a gamestate section or\n"
                      "  the map's constraint entities\n";
}   // namespace

int main(int argc, char **argv)
{
#ifdef _WIN32
    // The text is the same on every system: lines end in a newline alone.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (toolfiles::AsksForHelp(argc, argv))
    {
        fputs(kUsage, stdout);
        return 0;
    }
    bool save = argc == 4 && !strcmp(argv[1], "save");
    bool gamestate = argc == 3 && !strcmp(argv[1], "gamestate");
    bool mapcons = argc == 4 && !strcmp(argv[1], "mapcons");
    std::vector<dsw::RopeEnds> ropes;
    if ((!save && !gamestate && !mapcons) || (mapcons && !dsw::ParseRopeEnds(argv[3], &ropes)))
    {
        fputs(kUsage, stderr);
        return 2;
    }
    std::string contents, error;
    if (!toolfiles::ReadWhole(argv[2], &contents, &error, "the block"))
    {
        fprintf(stderr, "dynstatedump: %s\n", error.c_str());
        return 2;
    }
    std::vector<uint8_t> bytes(contents.begin(), contents.end());
    std::string text;
    bool good;
    if (save)
    {
        dsw::SavedBlock block;
        size_t used = 0;
        good = dsw::ReadSavedBlock(bytes, atoi(argv[3]), &block, &error, &used);
        text = dsw::DumpSavedBlock(block);
        if (good && used != bytes.size())
            text += "trailing bytes " + std::to_string(bytes.size() - used) + "\n";
    }
    else if (mapcons)
    {
        size_t used = 0;
        good = dsw::ReadMapConstraintEntities(bytes, &ropes, &error, &used);
        text = dsw::DumpMapConstraintEntities(ropes);
        if (good && used != bytes.size())
            text += "trailing bytes " + std::to_string(bytes.size() - used) + "\n";
    }
    else
    {
        std::vector<dsw::GameStateEntry> entries;
        good = dsw::ReadGameState(bytes, &entries, &error);
        text = dsw::DumpGameState(entries);
    }
    fputs(text.c_str(), stdout);
    if (!good)
    {
        fprintf(stdout, "error: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
