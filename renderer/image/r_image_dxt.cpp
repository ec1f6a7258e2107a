// DXT blocks decoded to R, G, B, A bytes for the pixel reader. Channels are
// widened by x / 32 x 255 (x / 64 for green) rounded to nearest, so 31 gives
// 247 and 63 gives 251, as the textures these images stand next to expect.
// Every rounding here is to nearest with ties upward; the quotients are done
// in integers, which gives the same bytes as the fractions.
#include "renderer/image/r_image_file.h"

#include <string.h>

#include <algorithm>

namespace
{
// round(n / d) for n >= 0, ties up.
inline int RoundDiv(int n, int d)
{
    return (2 * n + d) / (2 * d);
}

struct Rgb565
{
    int r, g, b;   // 5, 6 and 5 bits
};

inline Rgb565 Unpack565(const uint8_t *bytes)
{
    int v = bytes[0] | (bytes[1] << 8);
    return Rgb565{(v >> 11) & 31, (v >> 5) & 63, v & 31};
}

inline void SetPixel(uint8_t *pixel, int r, int g, int b, int a)
{
    pixel[0] = (uint8_t)r;
    pixel[1] = (uint8_t)g;
    pixel[2] = (uint8_t)b;
    pixel[3] = (uint8_t)a;
}

// The colour half of a block; alpha is written as the palette gives it.
void DecodeColourBlock(const uint8_t *block, bool dxt1, uint8_t *rgba)
{
    int value0 = block[0] | (block[1] << 8);
    int value1 = block[2] | (block[3] << 8);
    Rgb565 c0 = Unpack565(block);
    Rgb565 c1 = Unpack565(block + 2);
    uint8_t palette[4][4];
    SetPixel(palette[0], RoundDiv(c0.r * 255, 32), RoundDiv(c0.g * 255, 64), RoundDiv(c0.b * 255, 32), 255);
    SetPixel(palette[1], RoundDiv(c1.r * 255, 32), RoundDiv(c1.g * 255, 64), RoundDiv(c1.b * 255, 32), 255);
    if (!dxt1 || value1 < value0)
    {
        // Two thirds of one end and one third of the other, of the fractions.
        SetPixel(palette[2], RoundDiv(170 * c0.r + 85 * c1.r, 32), RoundDiv(170 * c0.g + 85 * c1.g, 64),
                 RoundDiv(170 * c0.b + 85 * c1.b, 32), 255);
        SetPixel(palette[3], RoundDiv(85 * c0.r + 170 * c1.r, 32), RoundDiv(85 * c0.g + 170 * c1.g, 64),
                 RoundDiv(85 * c0.b + 170 * c1.b, 32), 255);
    }
    else
    {
        // The middle colour is opaque, as in any three-colour block; only
        // index 3 is transparent black.
        SetPixel(palette[2], RoundDiv(255 * (c0.r + c1.r), 64), RoundDiv(255 * (c0.g + c1.g), 128),
                 RoundDiv(255 * (c0.b + c1.b), 64), 255);
        SetPixel(palette[3], 0, 0, 0, 0);
    }
    for (int row = 0; row < 4; ++row)
    {
        int indices = block[4 + row];
        for (int column = 0; column < 4; ++column)
            memcpy(rgba + (row * 4 + column) * 4, palette[(indices >> (2 * column)) & 3], 4);
    }
}

void DecodeExplicitAlpha(const uint8_t *block, uint8_t *rgba)
{
    for (int i = 0; i < 16; ++i)
    {
        int nibble = (block[i / 2] >> ((i & 1) * 4)) & 15;
        rgba[i * 4 + 3] = (uint8_t)(nibble * 17);
    }
}

void DecodeInterpolatedAlpha(const uint8_t *block, uint8_t *rgba)
{
    int a0 = block[0];
    int a1 = block[1];
    int alphas[8] = {a0, a1};
    if (a1 < a0)
    {
        for (int i = 1; i <= 6; ++i)
            alphas[i + 1] = RoundDiv((7 - i) * a0 + i * a1, 7);
    }
    else
    {
        for (int i = 1; i <= 4; ++i)
            alphas[i + 1] = RoundDiv((5 - i) * a0 + i * a1, 5);
        alphas[6] = 0;
        alphas[7] = 255;
    }
    uint64_t indices = 0;
    for (int i = 0; i < 6; ++i)
        indices |= (uint64_t)block[2 + i] << (8 * i);
    for (int i = 0; i < 16; ++i)
        rgba[i * 4 + 3] = (uint8_t)alphas[(indices >> (3 * i)) & 7];
}
}   // namespace

void Image_DecodeDxtBlock(int format, const uint8_t *block, uint8_t *rgba)
{
    if (format == IMAGE_FILE_DXT1)
    {
        DecodeColourBlock(block, true, rgba);
        return;
    }
    DecodeColourBlock(block + 8, false, rgba);
    if (format == IMAGE_FILE_DXT3)
        DecodeExplicitAlpha(block, rgba);
    else
        DecodeInterpolatedAlpha(block, rgba);
}

void Image_DecodeDxtLevel(int format, const uint8_t *blocks, int width, int height, uint8_t *rgba)
{
    const int blockBytes = format == IMAGE_FILE_DXT1 ? 8 : 16;
    uint8_t texels[16 * 4];
    for (int by = 0; by < height; by += 4)
    {
        for (int bx = 0; bx < width; bx += 4)
        {
            Image_DecodeDxtBlock(format, blocks, texels);
            blocks += blockBytes;
            const int columns = std::min(4, width - bx);
            const int rows = std::min(4, height - by);
            for (int row = 0; row < rows; ++row)
                memcpy(rgba + ((size_t)(by + row) * width + bx) * 4, texels + row * 16, (size_t)columns * 4);
        }
    }
}
