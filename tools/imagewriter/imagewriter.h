// Image writer: builds ".zqi" image files byte for byte from raw pixels, for
// tests and content tools. A file is a 28-byte little-endian header (magic
// "ZQi", version 6, format code, flags, the three sides of level 0 and four
// file sizes) followed by the levels from the smallest up to level 0, each
// level holding its faces in order (six for a cube map).
//
// File size entry p is the byte count, header included, that holds every
// level from the smallest up to level p; an entry for a level the file does
// not have (p at or beyond the level count) is 28, the header alone. In an
// entropy-coded file an entry ends at the byte that holds the last bit of
// level p (the bit stream is not padded between levels), and the file ends
// with entry 0.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace iw
{
// Format codes of the header.
enum Format : uint8_t
{
    FORMAT_ARGB8 = 1,        // stored B, G, R, A
    FORMAT_RGB8 = 2,         // stored B, G, R
    FORMAT_LA8 = 3,          // stored L, A
    FORMAT_L8 = 4,
    FORMAT_A8 = 5,
    FORMAT_CODED_ARGB8 = 6,  // entropy-coded, channels B, G, R, A
    FORMAT_CODED_RGB8 = 7,   // channels B, G, R
    FORMAT_CODED_LA8 = 8,    // channels L, A
    FORMAT_CODED_L8 = 9,
    FORMAT_CODED_A8 = 10,
    FORMAT_DXT1 = 11,
    FORMAT_DXT3 = 12,
    FORMAT_DXT5 = 13,
    FORMAT_RGB565 = 15,      // 16-bit 5:6:5, first byte high
    FORMAT_ARGB1555_4444 = 16, // 16-bit: bit 15 set 1:5:5:5, else 3:4:4:4; first byte high
};

// Flags of the header.
enum Flags : uint8_t
{
    FLAG_NO_PICMIP = 1,
    FLAG_ONE_LEVEL = 2,
    FLAG_CUBE = 4,
    FLAG_VOLUME = 8,
};

constexpr int kHeaderSize = 28;
constexpr uint8_t kVersion = 6;
constexpr int kMaxLevels = 17; // a side of 65535 has 17 levels

// What one image file holds. levels[L][face] is level L of one face (one face,
// or six for FLAG_CUBE), level 0 first, and holds either
//  - RGBA pixels, R, G, B, A bytes row by row: w × h × 4 bytes (× d for a
//    volume), converted to the format's storage by the writer; or
//  - with `stored` (always for the DXT formats), the level's bytes exactly as
//    the file keeps them: w × h × file bytes per pixel (× d), or
//    ((w + 3) / 4) × ((h + 3) / 4) blocks of 8 (DXT1) or 16 bytes.
// Level L's sides are those of level 0 shifted right by L, each at least 1.
// The entropy-coded formats take RGBA pixels only, with power-of-two sides.
struct Image
{
    uint8_t format = FORMAT_ARGB8;
    uint8_t flags = 0;
    uint16_t width = 1, height = 1, depth = 1;
    bool stored = false;
    std::vector<std::vector<std::vector<uint8_t>>> levels;
};

// 1 with FLAG_ONE_LEVEL, else 1 + the doublings from 1 that reach the largest
// side.
int LevelCount(uint8_t flags, int width, int height, int depth);
int FaceCount(uint8_t flags);
// Bytes per pixel in the file of a plain format (1-5, 15, 16), or 0.
int StoredPixelBytes(uint8_t format);
// Channels of an entropy-coded format (6-10), or 0.
int CodedChannels(uint8_t format);
// Block bytes of a DXT format (11-13), or 0.
int DxtBlockBytes(uint8_t format);
// The stored byte size of one face of a level of a plain or DXT format.
size_t StoredLevelSize(uint8_t format, int width, int height, int depth);

// An image whose every level is made from level 0 by a 2 × 2 (2 × 2 × 2 for a
// volume) box filter rounded to nearest, so that an entropy-coded file needs
// no parent refinement. faces: one RGBA buffer of level 0 per face.
Image MakeImage(uint8_t format, uint8_t flags, int width, int height, const std::vector<std::vector<uint8_t>> &faces,
                int depth = 1);
// The next smaller level of RGBA pixels, as MakeImage makes it.
std::vector<uint8_t> HalveRgba(const std::vector<uint8_t> &rgba, int width, int height, int depth = 1);

// The file's bytes. False with the reason when the image is not one the
// format can hold (sizes 1 to 65535, levels and faces present with the right
// byte counts, a known format, a lossless entropy coding in range).
bool WriteZqi(const Image &image, std::vector<uint8_t> *file, std::string *error);
// The same, written to the path through the tools' safe write.
bool WriteZqiFile(const std::string &path, const Image &image, std::string *error);

// The 16-bit values the writer stores for an RGBA pixel: 5:6:5 from the top
// bits; 1:5:5:5 for alpha 255, else 3:4:4:4 from the top bits.
uint16_t PackRgb565(const uint8_t *rgba);
uint16_t PackArgb16(const uint8_t *rgba);

// Entropy coding, exposed for tests of the codes. A code table entry: the
// codeword's bits in stream order (first bit in bit 0) and its length.
struct Codeword
{
    uint32_t bits = 0;
    int length = 0;
};
enum Code
{
    CODE_A,
    CODE_B,
    CODE_C,
};
// The codeword of one value with its sign bit (or the escape and its raw
// bits); false when the value is beyond the code's escape range.
bool EncodeValue(Code code, int value, Codeword *out);

// An image description in text (data/images/*.image), one directive a line,
// '#' starts a comment:
//   format <code>            flags <number>           size <width> <height>
//   fill <r> <g> <b> <a>                       every pixel of level 0
//   gradient <r0 g0 b0 a0> <r1 g1 b1 a1> x|y   a linear ramp across level 0
//   checker <cell> <r0 g0 b0 a0> <r1 g1 b1 a1> squares of cell × cell pixels
//   noise <seed> <amplitude>                   adds a seeded ±amplitude to R, G, B
// Each pattern line paints over what came before; a cube map's six faces are
// painted alike. The mip levels are made as MakeImage makes them. Lines that
// begin with "zone" are the zone writer's and are skipped here.
bool ParseImageSource(const std::string &text, Image *image, std::string *error);
} // namespace iw
