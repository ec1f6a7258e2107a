// Image files for the readers' tests, the seeded mutation test and the long
// fuzz runs: pixels that a format keeps exactly, sample files of every
// storage made by the image writer, and one damage at a time (header fields
// set to edge values, byte flips, cuts, junk, zeroed runs).
#pragma once

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/test_random.h"
#include "tools/imagewriter/imagewriter.h"

namespace imagedamage
{
// Random R, G, B, A pixels that survive the format's storage: equal colour
// channels for luminance, full alpha where there is no alpha, black colour
// for alpha alone.
inline std::vector<uint8_t> Pixels(testrandom::Random &rng, int format, int width, int height)
{
    std::vector<uint8_t> rgba((size_t)width * height * 4);
    for (size_t i = 0; i < rgba.size(); i += 4)
    {
        uint32_t bits = rng.Next();
        uint8_t r = (uint8_t)bits, g = (uint8_t)(bits >> 8), b = (uint8_t)(bits >> 16), a = (uint8_t)(bits >> 24);
        switch (format)
        {
        case iw::FORMAT_RGB8:
        case iw::FORMAT_CODED_RGB8:
            a = 255;
            break;
        case iw::FORMAT_LA8:
        case iw::FORMAT_CODED_LA8:
            g = b = r;
            break;
        case iw::FORMAT_L8:
        case iw::FORMAT_CODED_L8:
            g = b = r;
            a = 255;
            break;
        case iw::FORMAT_A8:
        case iw::FORMAT_CODED_A8:
            r = g = b = 0;
            break;
        default:
            break;
        }
        rgba[i] = r, rgba[i + 1] = g, rgba[i + 2] = b, rgba[i + 3] = a;
    }
    return rgba;
}

// Smooth pixels with a little noise, as a photograph is: the entropy coder's
// usual input.
inline std::vector<uint8_t> SmoothPixels(testrandom::Random &rng, int format, int width, int height)
{
    std::vector<uint8_t> rgba = Pixels(rng, format, width, height);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            uint8_t *p = &rgba[((size_t)y * width + x) * 4];
            int noise = (int)(rng.Below(9)) - 4;
            for (int c = 0; c < 4; ++c)
            {
                if (p[c] == 0 || p[c] == 255)
                    continue;   // what the format fixes stays fixed
                p[c] = (uint8_t)std::min(254, std::max(1, (x * 3 + y * 2 + c * 40) % 250 + noise));
            }
            if (format == iw::FORMAT_LA8 || format == iw::FORMAT_CODED_LA8 || format == iw::FORMAT_L8 ||
                format == iw::FORMAT_CODED_L8)
                p[1] = p[2] = p[0];
        }
    }
    return rgba;
}

// The file of an image made from level-0 faces (one, or six for a cube).
inline std::vector<uint8_t> WriteFile(int format, int flags, int width, int height,
                                      const std::vector<std::vector<uint8_t>> &faces)
{
    iw::Image image = iw::MakeImage((uint8_t)format, (uint8_t)flags, width, height, faces);
    std::vector<uint8_t> file;
    std::string error;
    if (!iw::WriteZqi(image, &file, &error))
        file.clear();
    return file;
}

struct Sample
{
    const char *name;
    std::vector<uint8_t> file;
};

// One file of every storage and channel count, small enough for many cases.
inline std::vector<Sample> SampleFiles()
{
    struct Kind
    {
        const char *name;
        int format, flags, width, height, faces;
    } kinds[] = {
        {"rgba", iw::FORMAT_ARGB8, 0, 8, 8, 1},
        {"rgb", iw::FORMAT_RGB8, 0, 5, 3, 1},
        {"la", iw::FORMAT_LA8, 0, 4, 16, 1},
        {"l", iw::FORMAT_L8, 2, 6, 6, 1},
        {"a", iw::FORMAT_A8, 4, 4, 4, 6},
        {"coded_rgba", iw::FORMAT_CODED_ARGB8, 0, 32, 32, 1},
        {"coded_rgb", iw::FORMAT_CODED_RGB8, 0, 16, 8, 1},
        {"coded_la", iw::FORMAT_CODED_LA8, 0, 8, 32, 1},
        {"coded_l", iw::FORMAT_CODED_L8, 4, 8, 8, 6},
        {"coded_a", iw::FORMAT_CODED_A8, 0, 32, 32, 1},
        {"rgb565", iw::FORMAT_RGB565, 0, 4, 4, 1},
        {"argb16", iw::FORMAT_ARGB1555_4444, 0, 4, 2, 1},
    };
    std::vector<Sample> samples;
    for (const Kind &kind : kinds)
    {
        testrandom::Random rng = testrandom::Stream(1, kind.name);
        std::vector<std::vector<uint8_t>> faces;
        for (int face = 0; face < kind.faces; ++face)
            faces.push_back(SmoothPixels(rng, kind.format, kind.width, kind.height));
        samples.push_back({kind.name, WriteFile(kind.format, kind.flags, kind.width, kind.height, faces)});
    }
    // DXT levels as the file keeps them: random blocks.
    const int dxtFormats[] = {iw::FORMAT_DXT1, iw::FORMAT_DXT3, iw::FORMAT_DXT5};
    const char *const dxtNames[] = {"dxt1", "dxt3", "dxt5"};
    for (int i = 0; i < 3; ++i)
    {
        testrandom::Random rng = testrandom::Stream(1, dxtNames[i]);
        iw::Image image;
        image.format = (uint8_t)dxtFormats[i];
        image.width = 16;
        image.height = 8;
        image.stored = true;
        for (int level = 0; level < iw::LevelCount(0, 16, 8, 1); ++level)
        {
            std::vector<uint8_t> blocks(
                iw::StoredLevelSize(image.format, std::max(1, 16 >> level), std::max(1, 8 >> level), 1));
            for (uint8_t &byte : blocks)
                byte = (uint8_t)rng.Next();
            image.levels.push_back({blocks});
        }
        Sample sample = {dxtNames[i], {}};
        std::string error;
        iw::WriteZqi(image, &sample.file, &error);
        samples.push_back(sample);
    }
    return samples;
}

inline void Put16(std::vector<uint8_t> *file, size_t at, uint32_t value)
{
    if (at + 2 <= file->size())
        (*file)[at] = (uint8_t)value, (*file)[at + 1] = (uint8_t)(value >> 8);
}

inline void Put32(std::vector<uint8_t> *file, size_t at, uint32_t value)
{
    for (int i = 0; i < 4 && at + i < file->size(); ++i)
        (*file)[at + i] = (uint8_t)(value >> (8 * i));
}

// One damage of a good file.
inline std::vector<uint8_t> Damage(testrandom::Random &rng, const std::vector<uint8_t> &good)
{
    std::vector<uint8_t> file = good;
    const uint32_t length = (uint32_t)file.size();
    const uint32_t sides[] = {0, 1, 2, 3, 4, 31, 32, 33, 255, 256, 4096, 8191, 8192, 8193, 0xffff};
    const uint32_t entries[] = {0, 27, 28, 29, length - 1, length, length + 1, 0x7fffffff, 0x80000000u, 0xffffffffu};
    switch (rng.Below(9))
    {
    case 0:   // a side
        Put16(&file, 6 + 2 * rng.Below(3), sides[rng.Below(sizeof(sides) / sizeof(sides[0]))]);
        break;
    case 1:   // the format or the flags
        if (file.size() > 5)
            file[4 + rng.Below(2)] = (uint8_t)(rng.Below(4) ? rng.Below(18) : rng.Next());
        break;
    case 2:   // a file-size entry
        Put32(&file, 12 + 4 * rng.Below(4), entries[rng.Below(sizeof(entries) / sizeof(entries[0]))]);
        break;
    case 3:   // a cut
        file.resize(rng.Below(length + 1));
        break;
    case 4:   // a cut with honest-looking entries: the data ends before its bits do
    {
        uint32_t cut = rng.Below(length - 28 + 1);
        file.resize(length - cut);
        for (int p = 0; p < 4; ++p)
        {
            uint32_t entry = file.size() >= 16 + 4 * (size_t)p
                                 ? (uint32_t)(file[12 + 4 * p] | file[13 + 4 * p] << 8 | file[14 + 4 * p] << 16 |
                                              file[15 + 4 * p] << 24)
                                 : 0;
            if (entry > file.size())
                Put32(&file, 12 + 4 * p, (uint32_t)file.size());
        }
        break;
    }
    case 5:   // junk at the end
        for (uint32_t i = 1 + rng.Below(64); i > 0; --i)
            file.push_back((uint8_t)rng.Next());
        break;
    case 6:   // a zeroed run of the data
    {
        if (length <= 28)
            break;
        uint32_t at = 28 + rng.Below(length - 28);
        uint32_t count = 1 + rng.Below(std::min<uint32_t>(length - at, 64));
        memset(&file[at], rng.Below(2) ? 0 : 0xff, count);
        break;
    }
    default:   // byte flips anywhere
        for (uint32_t i = 1 + rng.Below(4); i > 0 && !file.empty(); --i)
            file[rng.Below((uint32_t)file.size())] ^= (uint8_t)(1 + rng.Below(255));
        break;
    }
    return file;
}
}   // namespace imagedamage
