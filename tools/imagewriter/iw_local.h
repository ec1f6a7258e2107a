// What the image writer's files share: the channel bytes of a pixel in the
// file's order and the entropy coder's entry point.
#pragma once

#include "tools/imagewriter/imagewriter.h"

namespace iw
{
inline int LevelSide(int side, int level)
{
    const int s = side >> level;
    return s < 1 ? 1 : s;
}

// The channel bytes a format keeps of one RGBA pixel, in the file's order;
// returns the count.
int PixelChannels(uint8_t format, const uint8_t *rgba, uint8_t *out);

// Appends the entropy-coded levels of the image (its format 6-10) and fills
// sizes[p] with the byte count of levels from the smallest up to level p,
// relative to the start of the level data.
bool EncodeLevels(const Image &image, std::vector<uint8_t> *data, size_t sizes[kMaxLevels], std::string *error);
} // namespace iw
