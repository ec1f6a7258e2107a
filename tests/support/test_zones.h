// Helpers for tests that build zones with the zone writer: a zone that frees
// itself, a builder of expected stream bytes, and building in one call.
#pragma once

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "tools/zonewriter/zonewriter.h"

namespace testzones
{
// A zone of the writer that is destroyed with the holder.
struct Zone
{
    ZwZone *zone = ZW_CreateZone();
    Zone() = default;
    Zone(const Zone &) = delete;
    Zone &operator=(const Zone &) = delete;
    ~Zone() { ZW_DestroyZone(zone); }
    operator ZwZone *() const { return zone; }
};

// Expected bytes, written field by field.
struct Bytes
{
    std::vector<uint8_t> data;
    Bytes &u8(uint8_t v)
    {
        data.push_back(v);
        return *this;
    }
    Bytes &u16(uint16_t v) { return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8)); }
    Bytes &u32(uint32_t v) { return u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16)); }
    // A text and its NUL.
    Bytes &text(const char *s)
    {
        data.insert(data.end(), s, s + strlen(s) + 1);
        return *this;
    }
    Bytes &raw(const void *p, size_t n)
    {
        const uint8_t *b = static_cast<const uint8_t *>(p);
        data.insert(data.end(), b, b + n);
        return *this;
    }
    Bytes &zeros(size_t n)
    {
        data.insert(data.end(), n, 0);
        return *this;
    }
};

// The inflated stream of a zone that must build.
inline std::vector<uint8_t> Stream(ZwZone *zone)
{
    std::vector<uint8_t> stream;
    std::string error;
    EXPECT_TRUE(ZW_BuildStream(zone, &stream, &error)) << error;
    return stream;
}

// The error text of a zone that must not build.
inline std::string BuildError(ZwZone *zone)
{
    std::vector<uint8_t> stream;
    std::string error;
    EXPECT_FALSE(ZW_BuildStream(zone, &stream, &error));
    return error;
}

inline uint32_t ReadU32(const std::vector<uint8_t> &s, size_t at)
{
    return s[at] | (s[at + 1] << 8) | (s[at + 2] << 16) | (static_cast<uint32_t>(s[at + 3]) << 24);
}

// ((block << 29) | offset) + 1, written out by hand in the tests' terms.
inline uint32_t Ref(uint32_t block, uint32_t offset)
{
    return (block << 29 | offset) + 1;
}
} // namespace testzones
