// Zone files for the loader's tests and its fuzz program: a byte builder for
// hand-written inflated zone streams, the file head, and a harness that loads
// a file with every block placed right before a no-access guard page.
#pragma once

#include "tests/support/test_random.h"

#include <windows.h>
#include <zlib.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "database/db_layout.h"

namespace ffzone
{
// Little-endian stream bytes, written field by field.
struct Bytes
{
    std::string data;

    Bytes &u8(uint8_t v)
    {
        data.push_back((char)v);
        return *this;
    }
    Bytes &u16(uint16_t v)
    {
        return u8((uint8_t)v).u8((uint8_t)(v >> 8));
    }
    Bytes &u32(uint32_t v)
    {
        return u16((uint16_t)v).u16((uint16_t)(v >> 16));
    }
    Bytes &i32(int32_t v)
    {
        return u32((uint32_t)v);
    }
    Bytes &text(const char *s)   // with its terminating zero
    {
        data.append(s, strlen(s) + 1);
        return *this;
    }
    Bytes &raw(const void *p, size_t n)
    {
        data.append((const char *)p, n);
        return *this;
    }
    Bytes &zeros(size_t n)
    {
        data.append(n, '\0');
        return *this;
    }
    // The 36-byte size record.
    Bytes &sizes(uint32_t externalSize, const uint32_t (&blocks)[7])
    {
        u32(0).u32(externalSize);
        for (uint32_t b : blocks)
            u32(b);
        return *this;
    }
};

// A stream reference to offset of block.
constexpr uint32_t Ref(int block, uint32_t offset)
{
    return (((uint32_t)block << 29) | offset) + 1;
}

constexpr uint32_t FOLLOWS = 0xFFFFFFFFu;
constexpr uint32_t FOLLOWS_ALIAS = 0xFFFFFFFEu;

inline std::string Deflate(const std::string &inflated)
{
    uLongf size = compressBound((uLong)inflated.size());
    std::string out(size, '\0');
    compress2((Bytef *)&out[0], &size, (const Bytef *)inflated.data(), (uLong)inflated.size(), 6);
    out.resize(size);
    return out;
}

inline std::string Head(const char *magic = "ZQffu100", uint32_t version = DB_FILE_VERSION)
{
    std::string head(magic, 8);
    head.append((const char *)&version, 4);
    return head;
}

// A complete file: the head, then the deflated stream.
inline std::string ZoneFile(const std::string &inflated)
{
    return Head() + Deflate(inflated);
}

// ---- Loading ----

struct AddedAsset
{
    XAssetType type;
    std::string name;
    void *header;
};

struct Harness
{
    std::vector<void *> pages;              // guard allocations of the current zone
    std::vector<std::vector<char>> pool;    // copies that stand for pool records
    std::vector<AddedAsset> added;
    std::vector<void *> packIndexes;
    XZone zone;
    uint64_t allocLimit = 64u << 20;
};

inline Harness *g_harness;

inline uint32_t RecordSize(XAssetType type)
{
    switch (type)
    {
    case ASSET_TYPE_RAWFILE: return 12;
    case ASSET_TYPE_STRINGTABLE: return 16;
    case ASSET_TYPE_PACKINDEX: return 28;
    case ASSET_TYPE_SNDDRIVERGLOBALS: return 23556;
    case ASSET_TYPE_LOCALIZE: return 8;
    case ASSET_TYPE_XANIM: return 88;
    case ASSET_TYPE_XMODEL: return 228;
    case ASSET_TYPE_MATERIAL: return 112;
    case ASSET_TYPE_TECHSET: return 248;
    case ASSET_TYPE_IMAGE: return 36;
    case ASSET_TYPE_SOUND: return 12;
    case ASSET_TYPE_LOADED_SOUND: return 12;
    case ASSET_TYPE_COL_MAP_MP: return 332;
    case ASSET_TYPE_COM_MAP: return 64;
    case ASSET_TYPE_GAME_MAP_SP:
    case ASSET_TYPE_GAME_MAP_MP: return 44;
    case ASSET_TYPE_MAP_ENTS: return 12;
    case ASSET_TYPE_GFX_MAP: return 800;
    case ASSET_TYPE_LIGHTDEF: return 16;
    case ASSET_TYPE_PHYSPRESET: return 48;
    case ASSET_TYPE_PHYSCONSTRAINTS: return 2440;
    case ASSET_TYPE_DESTRUCTIBLEDEF: return 20;
    case ASSET_TYPE_FONT: return 24;
    case ASSET_TYPE_MENUFILE: return 12;
    case ASSET_TYPE_MENU: return 288;
    case ASSET_TYPE_WEAPON: return 2476;
    case ASSET_TYPE_FX: return 36;
    case ASSET_TYPE_IMPACTFX: return 8;
    default: return 4;
    }
}

// Each block ends one byte (its terminating zero) before a no-access page.
inline void GuardAlloc(const uint32_t *blockSize, XZone *zone)
{
    uint64_t total = 0;
    for (int i = 0; i < MAX_XFILE_COUNT; ++i)
        total += blockSize[i];
    if (total > g_harness->allocLimit)
        Com_Error(ERR_DROP, "Could not allocate %.2f MB for zone '%s'", total / 1048576.0, DB_GetLoadingZoneName());
    for (int i = 0; i < MAX_XFILE_COUNT; ++i)
    {
        zone->blocks[i].data = nullptr;
        zone->blocks[i].size = blockSize[i];
        if (!blockSize[i])
            continue;
        size_t bytes = (size_t)blockSize[i] + 1;
        size_t pages = (bytes + 4095) / 4096;
        char *base = (char *)VirtualAlloc(nullptr, (pages + 1) * 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        DWORD old;
        VirtualProtect(base + pages * 4096, 4096, PAGE_NOACCESS, &old);
        g_harness->pages.push_back(base);
        zone->blocks[i].data = base + pages * 4096 - bytes;
    }
}

inline XAssetHeader KeepAsset(XAssetType type, XAssetHeader header)
{
    uint32_t size = RecordSize(type);
    g_harness->pool.emplace_back((const char *)header.data, (const char *)header.data + size);
    void *copy = g_harness->pool.back().data();
    uint32_t nameAt = type == ASSET_TYPE_LOCALIZE ? 4 : type == ASSET_TYPE_IMAGE ? 32 : 0;
    const char *name = *(const char *const *)((const char *)copy + nameAt);
    g_harness->added.push_back({type, name ? name : "", copy});
    XAssetHeader result;
    result.data = copy;
    return result;
}

inline XAssetHeader FindNothing(XAssetType, const char *)
{
    XAssetHeader header;
    header.data = nullptr;
    return header;
}

// Registration must come after the pack index was added.
inline void KeepPackIndex(void *packIndex)
{
    bool added = !g_harness->added.empty() && g_harness->added.back().header == packIndex;
    g_harness->packIndexes.push_back(added ? packIndex : nullptr);
}

inline const DbLoaderHooks g_hooks = {GuardAlloc, KeepAsset, FindNothing, KeepPackIndex, nullptr};

inline void FreeZone(Harness *harness)
{
    for (void *p : harness->pages)
        VirtualFree(p, 0, MEM_RELEASE);
    harness->pages.clear();
}

struct LoadResult
{
    bool loaded;
    std::string error;
};

// Loads a zone file through the real reader; the harness keeps what was added
// until the next load.
inline LoadResult LoadFile(Harness *harness, const std::string &path, const char *zoneName = "testzone",
                           HANDLE handle = INVALID_HANDLE_VALUE, const DbLoaderHooks *hooks = &g_hooks)
{
    FreeZone(harness);
    harness->pool.clear();
    harness->added.clear();
    harness->packIndexes.clear();
    memset(&harness->zone, 0, sizeof(harness->zone));
    g_harness = harness;
    if (handle == INVALID_HANDLE_VALUE)
        handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OVERLAPPED | FILE_FLAG_NO_BUFFERING, nullptr);
    LARGE_INTEGER size;
    size.QuadPart = 0;
    GetFileSizeEx(handle, &size);
    DB_SetLoaderHooks(hooks);
    DB_PrepareXFileReader(handle, (uint64_t)size.QuadPart, zoneName, &harness->zone, 0, true);
    LoadResult result;
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        DB_LoadXFile();
        result.loaded = true;
    }
    else
    {
        result.loaded = false;
        result.error = Com_GetErrorMessage();
        com_errorEntered = 0;
        // An error raised outside the reader (the block allocation) leaves
        // the file open; whoever catches a load error closes it.
        DB_CloseXFile();
    }
    DB_SetLoaderHooks(nullptr);
    // What the zone interned goes with it, as an unload would take it.
    Scr_ReleaseStringsOfUser(SCRIPTINSTANCE_SERVER, SCR_STRING_USER_ZONE);
    return result;
}

inline bool WriteFile(const std::string &path, const std::string &bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = ::WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

inline LoadResult LoadBytes(Harness *harness, const std::string &fileBytes, const char *zoneName = "testzone")
{
    std::string path = std::string(zoneName) + ".ff";
    if (!WriteFile(path, fileBytes))
        return {false, "test could not write the zone file"};
    return LoadFile(harness, path, zoneName);
}
// ---- A sample zone of every layout built so far ----
//
// Block 4 ("virtual"), by offset: 0 the script-string list (2 entries), 8 its
// text, 20 the asset array (10 entries), 100 the rawfile's alias slot, 104 its
// name, 114 its text, 120 the string table record, 136 its name, 148 its
// cells, 156 the first cell's text, 158 the localized text, 164 its name, 176
// the pack index's alias slot, 180 its name, 192 its entries, 216 the sound
// driver globals' name; 220 bytes. Block 0 holds the largest top-level
// record (23556 bytes); it is rewound after every asset.
struct SampleOffsets
{
    static constexpr uint32_t assetArray = 20;
    static constexpr uint32_t rawfileSlot = 100;
    static constexpr uint32_t stringTable = 120;
    static constexpr uint32_t stringTableName = 136;
    static constexpr uint32_t packIndexSlot = 176;
    static constexpr uint32_t block4Size = 220;
    static constexpr uint32_t block0Size = 23556;
    static constexpr uint32_t assetTypes = 36 + 16 + 8 + 11;   // in the inflated stream
};

inline std::string SampleStream(uint32_t block4Size = SampleOffsets::block4Size)
{
    Bytes b;
    b.sizes(0, {SampleOffsets::block0Size, 0, 0, 0, block4Size, 0, 0});
    b.i32(2).u32(FOLLOWS).i32(10).u32(FOLLOWS);
    b.u32(FOLLOWS).u32(Ref(4, 8)).text("tag_origin");
    b.i32(ASSET_TYPE_RAWFILE).u32(FOLLOWS_ALIAS);
    b.i32(ASSET_TYPE_XMODELPIECES).u32(0);
    b.i32(ASSET_TYPE_STRINGTABLE).u32(FOLLOWS);
    b.i32(ASSET_TYPE_STRINGTABLE).u32(0);
    b.i32(ASSET_TYPE_LOCALIZE).u32(FOLLOWS);
    b.i32(ASSET_TYPE_PACKINDEX).u32(FOLLOWS_ALIAS);
    b.i32(ASSET_TYPE_SNDDRIVERGLOBALS).u32(FOLLOWS);
    b.i32(ASSET_TYPE_RAWFILE).u32(Ref(4, SampleOffsets::rawfileSlot));
    b.i32(ASSET_TYPE_STRINGTABLE).u32(Ref(4, SampleOffsets::stringTable));
    b.i32(ASSET_TYPE_UI_MAP).u32(0x1234);
    // rawfile: name, length, text
    b.u32(FOLLOWS).i32(5).u32(FOLLOWS).text("cfg/a.cfg").text("hello");
    // stringtable: name, 2 columns, 1 row, cells
    b.u32(FOLLOWS).i32(2).i32(1).u32(FOLLOWS).text("mp/t.csv");
    b.u32(FOLLOWS).u32(Ref(4, SampleOffsets::stringTableName)).text("a");
    // localize: text, name
    b.u32(FOLLOWS).u32(FOLLOWS).text("Hello").text("MENU_HELLO");
    // packindex: name, plain, 2 entries, plain, entries
    b.u32(FOLLOWS).u32(7).u32(8).i32(2).u32(9).u32(10).u32(FOLLOWS).text("sound.pak");
    for (int i = 0; i < 6; ++i)
        b.u32(100 + i);
    // snddriverglobals: name, plain
    b.u32(FOLLOWS).zeros(23552).text("snd");
    return b.data;
}
} // namespace ffzone

namespace ffzone
{
// ---- Damaged zones ----

using Random = testrandom::Random;

// One damaged zone file made from an inflated stream: truncated files, bits
// flipped in the stream (compressed again, so inflate accepts it), stream
// words replaced by markers, references, counts and lengths, bad asset
// types, and damaged compressed bytes.
inline std::string DamagedZone(const std::string &stream, Random &rng, uint32_t assetTypes, int assetCount)
{
    std::string file;
    std::string inflated = stream;
    switch (rng.Below(6))
    {
    case 0:
        file = ZoneFile(stream);
        file.resize(rng.Below((uint32_t)file.size()));
        return file;
    case 1:
        for (uint32_t n = 1 + rng.Below(3); n; --n)
            inflated[rng.Below((uint32_t)inflated.size())] ^= (char)(1 << rng.Below(8));
        break;
    case 2:
    case 3:
    {
        static const uint32_t values[] = {0, 1, 2, 0x7F, 0xFF, 0xFFFF, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu,
                                          0xFFFFFFFEu, 0xFFFFFFFDu, 0x10000, 23556, 220};
        uint32_t at = rng.Below((uint32_t)inflated.size() - 3);
        uint32_t value;
        switch (rng.Below(3))
        {
        case 0: value = values[rng.Below(sizeof(values) / sizeof(values[0]))]; break;
        case 1: value = Ref((int)rng.Below(8), rng.Below(512)); break;
        default: value = rng.Next(); break;
        }
        memcpy(&inflated[at], &value, 4);
        break;
    }
    case 4:
    {
        int32_t type = (int32_t)rng.Below(48) - 6;
        memcpy(&inflated[assetTypes + 8 * rng.Below((uint32_t)assetCount)], &type, 4);
        break;
    }
    default:
        file = ZoneFile(stream);
        for (uint32_t n = 1 + rng.Below(4); n; --n)
            file[12 + rng.Below((uint32_t)file.size() - 12)] = (char)rng.Next();
        return file;
    }
    return ZoneFile(inflated);
}

// A damaged zone must load or be refused with one of the loader's messages.
inline bool AcceptableOutcome(const LoadResult &result)
{
    if (result.loaded)
        return true;
    return result.error.rfind("Fastfile for zone '", 0) == 0 || result.error.rfind("Could not allocate", 0) == 0;
}
} // namespace ffzone
