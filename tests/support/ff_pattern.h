// Recognisable plain bytes for the content of test zones: a byte run that
// starts at seed and climbs by step, so a misplaced copy shows in a compare.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace ffzone
{
inline std::vector<uint8_t> Pattern(size_t size, uint8_t seed, uint8_t step = 7)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (uint8_t)(seed + step * i);
    return bytes;
}
} // namespace ffzone
