// Whole saved-game files for the save-file tests, the seeded mutation test
// and the long fuzz runs: the 1176-byte header written from its layout
// (offsets, not the reader's record), a game memory file holding the two
// script flag bytes in segment 0 and a body segment, a client memory file,
// an optional script-source trailer; and one damage at a time to the header
// words, the sizes, the texts and the bodies.
#pragma once

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "tests/support/test_random.h"

namespace savefile
{
enum
{
    kHeaderSize = 1176,
    kVersion = 0,
    kMapChecksum = 4,
    kDamaged = 8,
    kSaveId = 12,
    kCheckScripts = 16,
    kScriptChecksums = 20,
    kMapName = 32,
    kBuildString = 288,
    kCampaign = 416,
    kScreenShot = 672,
    kDescription = 736,
    kFileName = 992,
    kGameSize = 1168,
    kClientSize = 1172,
};

struct Texts
{
    const char *field;
    int offset;
    int size;
};
inline const Texts kTexts[] = {{"map", kMapName, 256},          {"build", kBuildString, 128},
                               {"campaign", kCampaign, 256},    {"screenshot", kScreenShot, 64},
                               {"description", kDescription, 256}, {"file name", kFileName, 128}};

inline void PutInt(std::string &bytes, int offset, uint32_t value)
{
    memcpy(&bytes[(size_t)offset], &value, 4);
}

inline uint32_t GetInt(const std::string &bytes, int offset)
{
    uint32_t value = 0;
    memcpy(&value, &bytes[(size_t)offset], 4);
    return value;
}

inline void PutText(std::string &bytes, int offset, const std::string &text)
{
    bytes.replace((size_t)offset, text.size(), text);
}

// A memory file image: segment 0 holds the given bytes; a body segment
// follows when body is not empty.
inline std::string MemoryImage(const std::string &segment0, const std::string &body)
{
    static std::vector<uint8_t> buffer(1 << 20);
    static MemoryFile file;
    MemFile_InitForWriting(&file, buffer.data(), (int)buffer.size(), false, MEMFILE_ZERO_RUN);
    if (!segment0.empty())
        MemFile_WriteData(&file, (int)segment0.size(), segment0.data());
    if (!body.empty())
    {
        MemFile_StartSegment(&file, 1);
        MemFile_WriteData(&file, (int)body.size(), body.data());
    }
    MemFile_EndSegment(&file);
    return std::string((const char *)buffer.data(), (size_t)file.pos);
}

struct Save
{
    int32_t version = 296;
    int32_t mapChecksum = 0x1234;
    uint32_t scripts[3] = {0, 0, 0};
    uint8_t checkScripts = 0;
    std::string fileName = "save/a.svg";
    std::string flags = std::string(2, '\0');   // developer flag, then the second script flag
    std::string body = std::string(200, 'b') + std::string(64, '\0');
    std::string client = "";
    std::string trailer = "";   // bytes after the client part
};

inline std::string Build(const Save &s)
{
    const std::string game = MemoryImage(s.flags, s.body);
    const std::string client = MemoryImage("", s.client);
    std::string bytes(kHeaderSize, '\0');
    PutInt(bytes, kVersion, (uint32_t)s.version);
    PutInt(bytes, kMapChecksum, (uint32_t)s.mapChecksum);
    PutInt(bytes, kSaveId, 7);
    bytes[kCheckScripts] = (char)s.checkScripts;
    for (int i = 0; i < 3; ++i)
        PutInt(bytes, kScriptChecksums + 4 * i, s.scripts[i]);
    PutText(bytes, kMapName, "proving_ground");
    PutText(bytes, kBuildString, "1 builder 1 CL(today)");
    PutText(bytes, kCampaign, "british");
    PutText(bytes, kFileName, s.fileName);
    PutInt(bytes, kGameSize, (uint32_t)game.size());
    PutInt(bytes, kClientSize, (uint32_t)client.size());
    return bytes + game + client + s.trailer;
}

// One damage: a header word, a size, a text without its end, a cut or
// grown file, or bytes of the bodies.
inline std::string Damage(testrandom::Random &rng, std::string bytes)
{
    const uint32_t sizes[] = {0, 1, 3, 4, 5, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 2 * 1024 * 1024,
                              2 * 1024 * 1024 + 1, 1024 * 1024 + 1};
    switch (rng.Below(7))
    {
    case 0:
        bytes.resize(rng.Below((uint32_t)bytes.size()));
        break;
    case 1:
        bytes.append(rng.Below(64) + 1, (char)rng.Below(256));
        break;
    case 2:
        PutInt(bytes, rng.Below(2) ? kGameSize : kClientSize,
               rng.Below(2) ? sizes[rng.Below(sizeof(sizes) / sizeof(sizes[0]))] : rng.Next());
        break;
    case 3:
    {
        const int32_t versions[] = {0, 294, 295, 296, 297, -1, (int32_t)rng.Next()};
        PutInt(bytes, kVersion, (uint32_t)versions[rng.Below(7)]);
        break;
    }
    case 4:
    {
        const Texts &t = kTexts[rng.Below(sizeof(kTexts) / sizeof(kTexts[0]))];
        for (int i = 0; i < t.size; ++i)
            bytes[(size_t)(t.offset + i)] = (char)('a' + rng.Below(26));
        break;
    }
    case 5:   // bytes of the bodies
        for (uint32_t n = rng.Below(16) + 1; n; --n)
        {
            const uint32_t at = kHeaderSize + rng.Below((uint32_t)(bytes.size() - kHeaderSize));
            bytes[at] = (char)rng.Below(256);
        }
        break;
    default:   // any bytes anywhere
        for (uint32_t n = rng.Below(8) + 1; n; --n)
            bytes[rng.Below((uint32_t)bytes.size())] = (char)rng.Below(256);
        break;
    }
    return bytes;
}
} // namespace savefile
