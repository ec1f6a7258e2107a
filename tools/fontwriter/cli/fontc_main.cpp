// vrn_fontc: writes the game's fonts and their glyph sheets.
//   vrn_fontc <out folder>
//       "<out>/fonts/smalldevfont" and "<out>/fonts/normalfont" (the HUD's
//       font, the bitmap font at twice the size), with their sheets
//       "<out>/images/font_<name>.zqi"; the materials "font_<name>" and
//       "font_<name>_glow" that draw them are described in data/materials.
#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tools/fontwriter/fontwriter.h"
#include "tools/imagewriter/imagewriter.h"
#include "tools/tool_files.h"

namespace
{
const char kUsage[] = "usage: vrn_fontc <out folder>\n"
                      "  writes fonts/smalldevfont, fonts/normalfont and their glyph sheets images/font_*.zqi\n";


bool WriteFont(const std::string &out, const char *shortName, int scale, std::string *error)
{
    const std::string name = std::string("fonts/") + shortName;
    const std::string material = std::string("font_") + shortName;
    std::vector<uint8_t> sheet;
    int width = 0;
    int height = 0;
    const fw::FontSource font = fw::BitmapFont(name, material, scale, &sheet, &width, &height);
    const std::vector<uint8_t> file = fw::WriteFontFile(font);
    if (!toolfiles::WriteWhole(out + "/" + name, std::string(file.begin(), file.end()), error))
        return false;
    // One level: the sheet is drawn at its own size.
    const iw::Image image = iw::MakeImage(iw::FORMAT_ARGB8, iw::FLAG_NO_PICMIP | iw::FLAG_ONE_LEVEL, width, height,
                                          {sheet});
    return iw::WriteZqiFile(out + "/images/" + material + ".zqi", image, error);
}
} // namespace

int main(int argc, char **argv)
{
    if (toolfiles::AsksForHelp(argc, argv))
    {
        fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 2)
    {
        fputs(kUsage, stderr);
        return 2;
    }
    const std::string out = argv[1];
    if (!toolfiles::MakeFolder(out) || !toolfiles::MakeFolder(out + "/fonts") || !toolfiles::MakeFolder(out + "/images"))
    {
        fprintf(stderr, "vrn_fontc: cannot make the folders under '%s'\n", out.c_str());
        return 1;
    }
    std::string error;
    if (!WriteFont(out, "smalldevfont", 1, &error) || !WriteFont(out, "normalfont", 2, &error))
    {
        fprintf(stderr, "vrn_fontc: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
