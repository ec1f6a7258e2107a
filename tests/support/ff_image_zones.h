// Zone images for the zone writer: a record's map type and source and a load
// definition whose head declares levels, flags, sizes and format, with its
// data; shared by the renderer's zone-image tests and the zone load fuzz.
#pragma once

#include <stdint.h>
#include <string.h>

#include <vector>

#include "tools/zonewriter/zonewriter.h"

namespace ffimages
{
struct ZoneImage
{
    const char *name;
    int mapType;   // 3 2-D, 4 volume, 5 cube
    uint8_t levels;
    uint8_t flags;
    uint16_t width, height, depth;
    int32_t format;
    std::vector<uint8_t> data;
    uint8_t source = 3;   // 3 image file, 5 water
    uint8_t delayLoadPixels = 0;
};

inline ZwImageDesc Describe(const ZoneImage &image)
{
    ZwImageDesc desc;
    desc.name = image.name;
    memcpy(desc.plain, &image.mapType, 4);
    desc.plain[30] = image.source;
    desc.plain[31] = image.delayLoadPixels;
    desc.hasLoadDef = true;
    desc.loadDefHead[0] = image.levels;
    desc.loadDefHead[1] = image.flags;
    memcpy(desc.loadDefHead + 2, &image.width, 2);
    memcpy(desc.loadDefHead + 4, &image.height, 2);
    memcpy(desc.loadDefHead + 6, &image.depth, 2);
    memcpy(desc.loadDefHead + 8, &image.format, 4);
    desc.data = image.data;
    return desc;
}

// n bytes counting up from first.
inline std::vector<uint8_t> Counting(size_t n, uint8_t first)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = (uint8_t)(first + i);
    return bytes;
}

// A 4 x 2 A8R8G8B8 image of three levels, a 2 x 2 L8 cube of two, a
// 2 x 2 x 2 L8 volume of two and a 64 x 64 water image without data.
inline std::vector<ZoneImage> SampleImages()
{
    return {
        {"flat", 3, 3, 0, 4, 2, 1, 21, Counting(44, 1)},
        {"cube", 5, 2, 0, 2, 2, 1, 50, Counting(30, 100)},
        {"volume", 4, 2, 0, 2, 2, 2, 50, Counting(9, 200)},
        {"water", 3, 1, 0, 64, 64, 1, 50, {}, 5},
    };
}
} // namespace ffimages
