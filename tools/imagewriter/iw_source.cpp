// Image descriptions in text: a few painted patterns over level 0, so that
// the game folder's images are built from sources rather than kept as files.
#include "tools/imagewriter/iw_local.h"

#include <sstream>

namespace iw
{
namespace
{
// Turns line-based text into one picture of four bytes a pixel and hands it to MakeImage.
// ParseImageSource reads one directive a line and paints straight into a single pixel buffer, so
// directives act in the order written and a later one works over what an earlier one left. The
// buffer stays empty until a size line fills it, which is how painting too early is noticed. A bad
// line ends the parse through Fail, and *image is written once, at the very end, so a failure
// leaves it untouched.
struct Colour
{
    int c[4];
};

bool ReadColour(std::istringstream &in, Colour *colour)
{
    for (int &v : colour->c)
        if (!(in >> v) || v < 0 || v > 255)
            return false;
    return true;
}

// Returns false so that a caller can set the message and leave in one statement.
bool Fail(std::string *error, int line, const std::string &why)
{
    *error = std::to_string(line) + ": " + why;
    return false;
}
} // namespace

bool ParseImageSource(const std::string &text, Image *image, std::string *error)
{
    int format = FORMAT_ARGB8, flags = 0, width = 0, height = 0;
    std::vector<uint8_t> pixels;
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    while (std::getline(lines, raw))
    {
        ++number;
        const size_t hash = raw.find('#');
        std::istringstream in(raw.substr(0, hash));
        std::string word;
        // "zone" lines describe the image's zone record to the zone writer.
        if (!(in >> word) || word == "zone")
            continue;
        // Format, flags and size may come in any order, but painting needs pixels. An unknown word
        // before the size is caught here too and gets this message.
        if (word != "format" && word != "flags" && word != "size" && pixels.empty())
            return Fail(error, number, "'" + word + "' before the image's size");
        if (word == "format")
        {
            if (!(in >> format) || (!StoredPixelBytes(uint8_t(format)) && !CodedChannels(uint8_t(format))))
                return Fail(error, number, "expected a plain or entropy-coded format code (1-10, 15, 16)");
        }
        else if (word == "flags")
        {
            if (!(in >> flags) || flags < 0 || flags > 15)
                return Fail(error, number, "expected flags 0 to 15");
        }
        else if (word == "size")
        {
            if (!(in >> width >> height) || width < 1 || height < 1 || width > 8192 || height > 8192)
                return Fail(error, number, "expected a width and a height of 1 to 8192");
            // Widening width first makes the whole product size_t. Bytes of 255 give opaque white,
            // and a second size line starts the picture again from there.
            pixels.assign(size_t(width) * height * 4, 255);
        }
        else if (word == "fill")
        {
            Colour colour;
            if (!ReadColour(in, &colour))
                return Fail(error, number, "expected fill <r> <g> <b> <a>, each 0 to 255");
            for (size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = uint8_t(colour.c[i & 3]);
        }
        else if (word == "gradient")
        {
            Colour from, to;
            std::string axis;
            if (!ReadColour(in, &from) || !ReadColour(in, &to) || !(in >> axis) || (axis != "x" && axis != "y"))
                return Fail(error, number, "expected gradient <r g b a> <r g b a> x|y");
            const int span = axis == "x" ? width : height;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    // Integer steps that meet both ends: 0 to 255 over a width of 3 gives 0, 127
                    // and 255. A span of 1 would divide by zero, so it takes the first colour.
                    const int at = axis == "x" ? x : y;
                    for (int c = 0; c < 4; ++c)
                        pixels[(size_t(y) * width + x) * 4 + c] =
                            uint8_t(span > 1 ? from.c[c] + (to.c[c] - from.c[c]) * at / (span - 1) : from.c[c]);
                }
        }
        else if (word == "checker")
        {
            int cell = 0;
            Colour a, b;
            if (!(in >> cell) || cell < 1 || !ReadColour(in, &a) || !ReadColour(in, &b))
                return Fail(error, number, "expected checker <cell> <r g b a> <r g b a>");
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    // With a cell of 2, row 0 runs a a b b, and row 2 starts with b.
                    const Colour &colour = ((x / cell + y / cell) & 1) ? b : a;
                    for (int c = 0; c < 4; ++c)
                        pixels[(size_t(y) * width + x) * 4 + c] = uint8_t(colour.c[c]);
                }
        }
        else if (word == "noise")
        {
            unsigned seed = 0;
            int amplitude = 0;
            if (!(in >> seed >> amplitude) || amplitude < 0 || amplitude > 255)
                return Fail(error, number, "expected noise <seed> <amplitude 0-255>");
            uint32_t state = seed * 2654435761u + 1;
            for (size_t i = 0; i < pixels.size(); ++i)
            {
                // Alpha keeps its value and draws no number from the generator.
                if ((i & 3) == 3)
                    continue;
                state = state * 1664525u + 1013904223u;
                // An amplitude of 10 gives remainders 0 to 20 and so offsets -10 to 10; 0 divides
                // by 1 and changes nothing. The low bits of such a generator repeat quickly, hence
                // the shift.
                const int offset = int((state >> 16) % unsigned(2 * amplitude + 1)) - amplitude;
                const int v = pixels[i] + offset;
                pixels[i] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
        else
            return Fail(error, number, "unknown directive '" + word + "'");
        std::string extra;
        if (in >> extra)
            return Fail(error, number, "unexpected '" + extra + "'");
    }
    if (pixels.empty())
        return Fail(error, number, "the description gives no size");
    // The faces all get the same picture; the flags decide how many there are.
    const std::vector<std::vector<uint8_t>> faces(size_t(FaceCount(uint8_t(flags))), pixels);
    *image = MakeImage(uint8_t(format), uint8_t(flags), width, height, faces);
    return true;
}
} // namespace iw
