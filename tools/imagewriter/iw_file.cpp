// The ".zqi" file: header, level layout, plain and DXT storage, mip chains.
#include "tools/imagewriter/iw_local.h"
#include "tools/tool_files.h"

#include <string.h>

namespace iw
{
// Counts doublings until the largest side is reached, rounding up: 256 gives 9 levels, and 5 gives
// 4, with sides 5, 2, 1, 1. MakeImage and WriteZqi both rely on this count, so it must stay the
// same for both.
int LevelCount(uint8_t flags, int width, int height, int depth)
{
    if (flags & FLAG_ONE_LEVEL)
        return 1;
    int largest = width > height ? width : height;
    // Depth takes part, so the chain of a volume goes on until all three sides are 1.
    if (depth > largest)
        largest = depth;
    int count = 1;
    for (int reach = 1; reach < largest; reach *= 2)
        ++count;
    return count;
}

int FaceCount(uint8_t flags)
{
    return (flags & FLAG_CUBE) ? 6 : 1;
}

// 0 stands for formats without a fixed pixel size in the file, which covers the DXT and
// entropy-coded ones. WriteZqi uses that 0 as part of its test for unknown formats.
int StoredPixelBytes(uint8_t format)
{
    switch (format)
    {
    case FORMAT_ARGB8:
        return 4;
    case FORMAT_RGB8:
        return 3;
    case FORMAT_LA8:
    case FORMAT_RGB565:
    case FORMAT_ARGB1555_4444:
        return 2;
    case FORMAT_L8:
    case FORMAT_A8:
        return 1;
    default:
        return 0;
    }
}

// A non-zero count is also what sends an image to EncodeLevels in WriteZqi, so a format listed
// here must not be given a plain pixel size as well.
int CodedChannels(uint8_t format)
{
    switch (format)
    {
    case FORMAT_CODED_ARGB8:
        return 4;
    case FORMAT_CODED_RGB8:
        return 3;
    case FORMAT_CODED_LA8:
        return 2;
    case FORMAT_CODED_L8:
    case FORMAT_CODED_A8:
        return 1;
    default:
        return 0;
    }
}

// 0 means the format is not a DXT one; callers use the result directly as a condition.
int DxtBlockBytes(uint8_t format)
{
    if (format == FORMAT_DXT1)
        return 8;
    return (format == FORMAT_DXT3 || format == FORMAT_DXT5) ? 16 : 0;
}

size_t StoredLevelSize(uint8_t format, int width, int height, int depth)
{
    // Sides round up to whole 4 x 4 blocks, so a 1 x 1 DXT1 level still takes 8 bytes and a 10 x 6
    // one takes 3 * 2 * 8 = 48. Each slice of a volume is blocked separately.
    if (const int block = DxtBlockBytes(format))
        return size_t((width + 3) / 4) * size_t((height + 3) / 4) * size_t(block) * size_t(depth);
    return size_t(width) * size_t(height) * size_t(depth) * size_t(StoredPixelBytes(format));
}

// Drops the low bits without rounding. Red 255, green 128, blue 8 become 31, 32 and 1, packed as
// 0xFC01.
uint16_t PackRgb565(const uint8_t *rgba)
{
    return uint16_t(((rgba[0] >> 3) << 11) | ((rgba[1] >> 2) << 5) | (rgba[2] >> 3));
}

// The top bit tells two layouts apart. Only alpha 255 sets it and keeps 5 bits per colour; any
// other alpha keeps 3 bits of itself and 4 per colour. Alpha 254 therefore takes the second
// layout, with alpha bits 7.
uint16_t PackArgb16(const uint8_t *rgba)
{
    if (rgba[3] == 255)
        return uint16_t(0x8000 | ((rgba[0] >> 3) << 10) | ((rgba[1] >> 3) << 5) | (rgba[2] >> 3));
    return uint16_t(((rgba[3] >> 5) << 12) | ((rgba[0] >> 4) << 8) | ((rgba[1] >> 4) << 4) | (rgba[2] >> 4));
}

// Used for plain storage and for the planes of the entropy coder alike, so a change of order here
// alters both. The output needs room for up to 4 bytes.
int PixelChannels(uint8_t format, const uint8_t *rgba, uint8_t *out)
{
    switch (format)
    {
    case FORMAT_ARGB8:
    case FORMAT_CODED_ARGB8:
        out[0] = rgba[2], out[1] = rgba[1], out[2] = rgba[0], out[3] = rgba[3];
        return 4;
    case FORMAT_RGB8:
    case FORMAT_CODED_RGB8:
        out[0] = rgba[2], out[1] = rgba[1], out[2] = rgba[0];
        return 3;
    case FORMAT_LA8:
    case FORMAT_CODED_LA8:
        // Red alone stands for the grey value here and in the L8 formats; green and blue are
        // dropped, not mixed in.
        out[0] = rgba[0], out[1] = rgba[3];
        return 2;
    case FORMAT_L8:
    case FORMAT_CODED_L8:
        out[0] = rgba[0];
        return 1;
    case FORMAT_A8:
    case FORMAT_CODED_A8:
        out[0] = rgba[3];
        return 1;
    case FORMAT_RGB565:
    case FORMAT_ARGB1555_4444: {
        const uint16_t v = format == FORMAT_RGB565 ? PackRgb565(rgba) : PackArgb16(rgba);
        // High byte first, the opposite of the header fields written by Put16.
        out[0] = uint8_t(v >> 8), out[1] = uint8_t(v);
        return 2;
    }
    default:
        return 0;
    }
}

// Averages boxes of up to 2 x 2 x 2 pixels, each channel on its own, with no weighting of colour
// by alpha. With an odd side above 1 the last column, row or slice is not read: width 5 gives 2
// pixels, made from columns 0 to 3.
std::vector<uint8_t> HalveRgba(const std::vector<uint8_t> &rgba, int width, int height, int depth)
{
    const int w = LevelSide(width, 1), h = LevelSide(height, 1), d = LevelSide(depth, 1);
    // A side of 1 stays 1, so its box is one pixel wide; a step of 2 would read past the image.
    const int sx = width > 1 ? 2 : 1, sy = height > 1 ? 2 : 1, sz = depth > 1 ? 2 : 1;
    const int n = sx * sy * sz;
    std::vector<uint8_t> out(size_t(w) * h * d * 4);
    for (int z = 0; z < d; ++z)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    int sum = 0;
                    for (int k = 0; k < sz; ++k)
                        for (int j = 0; j < sy; ++j)
                            for (int i = 0; i < sx; ++i)
                            {
                                const size_t at = ((size_t(z * sz + k) * height + size_t(y * sy + j)) * width +
                                                   size_t(x * sx + i)) * 4 + size_t(c);
                                sum += rgba[at];
                            }
                    // Rounds to nearest: a 2 x 2 box with sum 10 gives (10 + 2) / 4 = 3. This is
                    // the rounding of ParentOf, so chains made here need no refinement in
                    // EncodeBlocks; another rounding would still code losslessly but cost
                    // correction bits.
                    out[((size_t(z) * h + y) * w + x) * 4 + c] = uint8_t((sum + n / 2) / n);
                }
    return out;
}

// Makes each level from the one above it. The faces must hold width * height * depth RGBA pixels,
// as HalveRgba indexes them without a size check.
Image MakeImage(uint8_t format, uint8_t flags, int width, int height, const std::vector<std::vector<uint8_t>> &faces,
                int depth)
{
    Image image;
    image.format = format;
    image.flags = flags;
    // The sides are kept in 16 bits, like their header fields, so larger values must not be passed
    // in.
    image.width = uint16_t(width), image.height = uint16_t(height), image.depth = uint16_t(depth);
    const int count = LevelCount(flags, width, height, depth);
    image.levels.resize(size_t(count));
    image.levels[0] = faces;
    // Faces are appended in their order above, so an index names the same face on every level;
    // EncodeLevels pairs a face with its parent by that index.
    for (int level = 1; level < count; ++level)
        for (const std::vector<uint8_t> &parent : image.levels[size_t(level - 1)])
            image.levels[size_t(level)].push_back(HalveRgba(parent, LevelSide(width, level - 1),
                                                            LevelSide(height, level - 1), LevelSide(depth, level - 1)));
    return image;
}

namespace
{
// Low byte first: 0x1234 is written as 34 12.
void Put16(uint8_t *at, int v)
{
    at[0] = uint8_t(v), at[1] = uint8_t(v >> 8);
}

void Put32(uint8_t *at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(v >> (8 * i));
}

bool Fail(std::string *error, const std::string &why)
{
    *error = why;
    return false;
}

// Appends one face of one level of a plain or DXT format.
bool AppendStored(const Image &image, int level, const std::vector<uint8_t> &face, std::vector<uint8_t> *data,
                  std::string *error)
{
    const int w = LevelSide(image.width, level), h = LevelSide(image.height, level),
              d = (image.flags & FLAG_VOLUME) ? LevelSide(image.depth, level) : 1;
    const std::string where = "level " + std::to_string(level);
    // These bytes are already in the file's form, so only their length is checked before they are
    // copied. DXT data always comes this way, as nothing here compresses pixels into blocks.
    if (image.stored || DxtBlockBytes(image.format))
    {
        const size_t want = StoredLevelSize(image.format, w, h, d);
        if (face.size() != want)
            return Fail(error, where + " holds " + std::to_string(face.size()) + " bytes, not " + std::to_string(want));
        data->insert(data->end(), face.begin(), face.end());
        return true;
    }
    const size_t pixels = size_t(w) * h * d;
    if (face.size() != pixels * 4)
        return Fail(error, where + " holds " + std::to_string(face.size()) + " bytes, not " +
                               std::to_string(pixels * 4) + " of RGBA pixels");
    // Four is the largest count PixelChannels returns.
    uint8_t bytes[4];
    for (size_t i = 0; i < pixels; ++i)
    {
        const int n = PixelChannels(image.format, &face[i * 4], bytes);
        data->insert(data->end(), bytes, bytes + n);
    }
    return true;
}
} // namespace

// Checks the image, gathers the level data, then puts the header in front. The file is cleared
// first and filled only after the last check, so it is empty whenever false is returned.
bool WriteZqi(const Image &image, std::vector<uint8_t> *file, std::string *error)
{
    file->clear();
    const uint8_t format = image.format;
    const bool coded = CodedChannels(format) != 0;
    if (!coded && !StoredPixelBytes(format) && !DxtBlockBytes(format))
        return Fail(error, "format " + std::to_string(format) + " is not a format of image files");
    // LevelSide lifts 0 to 1, so without this check the level data would be sized for a side of 1
    // while the header said 0.
    if (!image.width || !image.height || !image.depth)
        return Fail(error, "an image side is 0");
    if (image.depth != 1 && !(image.flags & FLAG_VOLUME))
        return Fail(error, "depth " + std::to_string(image.depth) + " needs the volume flag");
    if ((image.flags & FLAG_VOLUME) && (image.flags & FLAG_CUBE))
        return Fail(error, "an image is not both a cube map and a volume");
    const int count = LevelCount(image.flags, image.width, image.height, image.depth);
    const int faces = FaceCount(image.flags);
    // The loops below and EncodeLevels index levels and faces by these counts, so both must match
    // before any data is made.
    if (image.levels.size() != size_t(count))
        return Fail(error, "the image has " + std::to_string(image.levels.size()) + " levels, not " +
                               std::to_string(count));
    for (const auto &level : image.levels)
        if (level.size() != size_t(faces))
            return Fail(error, "a level has " + std::to_string(level.size()) + " faces, not " + std::to_string(faces));

    std::vector<uint8_t> data;
    size_t sizes[kMaxLevels] = {};
    if (coded)
    {
        if (!EncodeLevels(image, &data, sizes, error))
            return false;
    }
    else
    {
        // Smallest level first, the order EncodeLevels uses too. Each size is a running total, not
        // the size of one level: a 4 x 4 RGB8 image gives 3, 15 and 63 for levels 2, 1 and 0.
        for (int level = count - 1; level >= 0; --level)
        {
            for (const std::vector<uint8_t> &face : image.levels[size_t(level)])
                if (!AppendStored(image, level, face, &data, error))
                    return false;
            sizes[level] = data.size();
        }
    }
    // Keeps every end offset, header included, within a signed 32-bit number, so the cast for
    // Put32 below loses nothing.
    if (data.size() > 0x7fffffff - kHeaderSize)
        return Fail(error, "the image is too large for a file");

    file->assign(kHeaderSize, 0);
    // Valid only until the insert below, which may move the buffer; all header fields have to be
    // written before it.
    uint8_t *header = file->data();
    memcpy(header, "ZQi", 3);
    header[3] = kVersion;
    header[4] = format;
    header[5] = image.flags;
    Put16(header + 6, image.width);
    Put16(header + 8, image.height);
    Put16(header + 10, image.depth);
    // Field p is where level p ends in the file, so reading that many bytes yields it and all
    // smaller levels. Fields past the last level hold just the header size.
    for (int p = 0; p < 4; ++p)
        Put32(header + 12 + 4 * p, uint32_t(kHeaderSize + (p < count ? sizes[p] : 0)));
    file->insert(file->end(), data.begin(), data.end());
    return true;
}

// The whole file is built in memory first, so an image that fails the checks never reaches the
// disk.
bool WriteZqiFile(const std::string &path, const Image &image, std::string *error)
{
    std::vector<uint8_t> file;
    if (!WriteZqi(image, &file, error))
        return false;
    // The string is only a byte container; building it from a range keeps zero bytes, which a
    // plain C string would end at.
    return toolfiles::WriteWhole(path, std::string(file.begin(), file.end()), error);
}
} // namespace iw
