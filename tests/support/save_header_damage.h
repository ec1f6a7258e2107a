// Saved-game headers for the header tests, the seeded mutation test and the
// long fuzz runs: a writer of the header's bytes from its layout (version at
// 0, map name at 32, campaign at 416, 1176 bytes), one damage at a time
// (cuts, growth, odd bytes, versions, names without terminators or with
// characters a command line or a path would act on), and the check that a
// header the server took gave it names it may use.
#pragma once

#include <stdint.h>
#include <string.h>

#include <string>

#include "core/core.h"
#include "tests/support/test_random.h"

namespace savedamage
{
enum
{
    kHeaderSize = 1176,
    kMapOffset = 32,
    kCampaignOffset = 416,
    kNameField = 64,
};

inline std::string Header(int32_t version, const std::string &map, const std::string &campaign)
{
    std::string bytes(kHeaderSize, '\0');
    memcpy(&bytes[0], &version, sizeof(version));
    bytes.replace(kMapOffset, map.size(), map);
    bytes.replace(kCampaignOffset, campaign.size(), campaign);
    return bytes.substr(0, kHeaderSize);
}

inline std::string SampleHeader()
{
    return Header(296, "proving_ground", "british");
}

// Characters that change what a name does where it lands.
inline const char kOdd[] = {';', '\n', '"', '.', '\\', ':', ' ', '%', '\x15', '\x7f', '\xff'};

inline std::string Damage(testrandom::Random &rng, std::string bytes)
{
    const int offsets[] = {kMapOffset, kCampaignOffset};
    switch (rng.Below(7))
    {
    case 0:   // cut short
        bytes.resize(rng.Below((uint32_t)bytes.size()));
        break;
    case 1:   // grown
        bytes.append(rng.Below(64) + 1, (char)rng.Below(256));
        break;
    case 2:   // random bytes anywhere
        for (uint32_t n = rng.Below(16) + 1; n; --n)
            bytes[rng.Below((uint32_t)bytes.size())] = (char)rng.Below(256);
        break;
    case 3:   // another version
    {
        const int32_t versions[] = {0, 294, 295, 296, 297, -1, (int32_t)rng.Next()};
        const int32_t v = versions[rng.Below(7)];
        memcpy(&bytes[0], &v, sizeof(v));
        break;
    }
    case 4:   // a name that fills its field and runs on
    {
        const int at = offsets[rng.Below(2)];
        for (int i = 0; i < kNameField + (int)rng.Below(32); ++i)
            bytes[at + i] = (char)('a' + rng.Below(26));
        break;
    }
    case 5:   // an odd character inside a name
    {
        const int at = offsets[rng.Below(2)];
        bytes[at + rng.Below(8)] = kOdd[rng.Below(sizeof(kOdd))];
        break;
    }
    default:   // a climb out of the maps folder, or an empty name
    {
        const int at = offsets[rng.Below(2)];
        const char *const names[] = {"../../cfg", "..", "", "a/../b", "/maps", "x;quit"};
        const char *name = names[rng.Below(6)];
        memset(&bytes[at], 0, kNameField);
        memcpy(&bytes[at], name, strlen(name));
        break;
    }
    }
    return bytes;
}

// Empty when a name the server took may go into a command or a path.
inline std::string CheckName(const char *what, const char *name)
{
    const size_t length = strlen(name);
    if (!length || length > 63)
        return std::string(what) + " of length " + std::to_string(length);
    if (strstr(name, ".."))
        return std::string(what) + " climbs: " + name;
    for (const char *c = name; *c; ++c)
    {
        const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                           *c == '_' || *c == '-' || *c == '/';
        if (!plain)
            return std::string(what) + " holds character " + std::to_string((unsigned char)*c);
    }
    return "";
}
}   // namespace savedamage
