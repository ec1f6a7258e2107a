// vrn_imagec: writes ".zqi" image files.
//   vrn_imagec <source.image> <out.zqi>
//       from a text image description (tools/imagewriter/imagewriter.h)
//   vrn_imagec --rgba <format> <flags> <width> <height> <in.rgba> <out.zqi>
//       from raw R, G, B, A bytes of level 0 (six faces one after another for
//       a cube map); the smaller levels are made by the 2 x 2 box filter
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "tools/imagewriter/imagewriter.h"
#include "tools/tool_files.h"

namespace
{
// Checks the command line, builds an image from a text description or from raw pixels, and hands
// it to the image writer. Both paths report to stderr and return the exit status: 2 for a wrong
// command line, 1 for input or output that fails, 0 for success.
const char kUsage[] = "usage: vrn_imagec <source.image> <out.zqi>\n"
                      "       vrn_imagec --rgba <format> <flags> <width> <height> <in.rgba> <out.zqi>\n"
                      "  writes an image file from an image description or from raw RGBA pixels\n";

// Base 0 lets flags be given in hex, but also makes a leading 0 octal: "0x10" is 16 and "010" is
// 8. Empty text and trailing characters are refused, and *out is then left unset.
bool Number(const char *text, long low, long high, int *out)
{
    char *end = nullptr;
    const long v = strtol(text, &end, 0);
    if (!text[0] || *end || v < low || v > high)
        return false;
    *out = int(v);
    return true;
}

// Reads argv[2] to argv[7], so main calls it only with argc 8.
int FromRgba(char **argv)
{
    int format, flags, width, height;
    if (!Number(argv[2], 1, 255, &format) || !Number(argv[3], 0, 255, &flags) || !Number(argv[4], 1, 65535, &width) ||
        !Number(argv[5], 1, 65535, &height))
    {
        fputs(kUsage, stderr);
        return 2;
    }
    std::string bytes, error;
    if (!toolfiles::ReadWhole(argv[6], &bytes, &error, "the pixels"))
    {
        fprintf(stderr, "vrn_imagec: %s\n", error.c_str());
        return 1;
    }
    const int faces = iw::FaceCount(uint8_t(flags));
    // Widened before multiplying, since 65535 x 65535 x 4 does not fit an int.
    const size_t face = size_t(width) * size_t(height) * 4;
    // The size must match exactly, because the split below trusts it. A 64 x 64 cube map needs 6 *
    // 16384 = 98304 bytes.
    if (bytes.size() != face * size_t(faces))
    {
        fprintf(stderr, "vrn_imagec: %s holds %zu bytes, not the %zu of %d face(s) of %d x %d RGBA pixels\n", argv[6],
                bytes.size(), face * size_t(faces), faces, width, height);
        return 1;
    }
    std::vector<std::vector<uint8_t>> levels0;
    for (int i = 0; i < faces; ++i)
        levels0.emplace_back(bytes.begin() + std::ptrdiff_t(face * size_t(i)),
                             bytes.begin() + std::ptrdiff_t(face * size_t(i + 1)));
    // No depth is passed, so it stays at the default of 1.
    const iw::Image image = iw::MakeImage(uint8_t(format), uint8_t(flags), width, height, levels0);
    if (!iw::WriteZqiFile(argv[7], image, &error))
    {
        fprintf(stderr, "vrn_imagec: %s: %s\n", argv[7], error.c_str());
        return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    if (toolfiles::AsksForHelp(argc, argv))
    {
        fputs(kUsage, stdout);
        return 0;
    }
    // The count covers the program name, the option and its six values.
    if (argc == 8 && !strcmp(argv[1], "--rgba"))
        return FromRgba(argv);
    if (argc != 3)
    {
        fputs(kUsage, stderr);
        return 2;
    }
    std::string text, error;
    if (!toolfiles::ReadWhole(argv[1], &text, &error, "the image description"))
    {
        fprintf(stderr, "vrn_imagec: %s\n", error.c_str());
        return 1;
    }
    iw::Image image;
    if (!iw::ParseImageSource(text, &image, &error))
    {
        fprintf(stderr, "%s:%s\n", argv[1], error.c_str());
        return 1;
    }
    if (!iw::WriteZqiFile(argv[2], image, &error))
    {
        fprintf(stderr, "vrn_imagec: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    return 0;
}
