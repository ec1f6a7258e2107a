// Damage aimed at a zone's structure: counts, sizes, pointer and alias slots,
// names and their lengths, script-string indexes and the asset list (type,
// order, count), besides plain bit flips and a few truncations. Field
// positions come from the zone writer's field report (ZW_StreamFields) of
// the zone as it was written, so a zone of mostly plain data still has its
// counts and references hit.
#pragma once

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/support/ff_zone.h"
#include "tests/support/test_random.h"
#include "tools/zonewriter/zonewriter.h"

namespace ffzone
{
// A zone as the writer wrote it: its inflated stream and where its fields are.
struct WrittenZone
{
    std::string stream;
    std::vector<ZwField> fields;
    uint32_t assetCount = 0;
};

// Builds the zone with the field report; false with the writer's message.
inline bool WriteWithFields(ZwZone *zone, WrittenZone *out, std::string *error)
{
    ZwOptions options = ZW_DefaultOptions();
    options.reportFields = true;
    ZW_SetOptions(zone, options);
    std::vector<uint8_t> stream;
    if (!ZW_BuildStream(zone, &stream, error))
        return false;
    out->stream.assign(stream.begin(), stream.end());
    out->fields = ZW_StreamFields(zone);
    out->assetCount = ZW_AssetCount(zone);
    return true;
}

enum MutationKind
{
    MUTATE_NUMBER,        // a count, size or index the writer set
    MUTATE_BLOCK_SIZE,    // a word of the size record
    MUTATE_LIST_COUNT,    // the script-string or asset count
    MUTATE_POINTER,       // a pointer slot: marker, null or another record
    MUTATE_ASSET_POINTER, // an asset's slot: follows, alias, alias reference
    MUTATE_NAME_LENGTH,   // a text grown or shrunk, its block sized to match
    MUTATE_NAME,          // a text replaced by another name
    MUTATE_NAME_RUN_ON,   // a text's terminating zero replaced
    MUTATE_SCRIPT_STRING, // a script-string index
    MUTATE_ASSET_TYPE,    // an asset array entry's type
    MUTATE_ASSET_ORDER,   // two asset array entries swapped
    MUTATE_RECORD_WORD,   // an aligned word inside a record (plain tables hold counts too)
    MUTATE_BITS,          // bit flips anywhere in the stream
    MUTATE_TRUNCATE,      // the compressed file cut short
    MUTATE_KIND_COUNT,
};

inline const char *MutationName(int kind)
{
    static const char *const names[MUTATE_KIND_COUNT] = {
        "number", "blocksize", "listcount", "pointer", "assetptr", "namelen", "name",
        "runon",  "scrstring", "assettype", "order",   "word",     "bits",    "truncate"};
    return kind >= 0 && kind < MUTATE_KIND_COUNT ? names[kind] : "?";
}

struct MutatedZone
{
    std::string file;   // the complete zone file
    int kind;
    uint32_t at;        // stream offset of the damage
};

namespace mutate_detail
{
inline uint32_t ReadWord(const std::string &s, uint32_t at, uint32_t width)
{
    uint32_t v = 0;
    for (uint32_t i = 0; i < width && at + i < s.size(); ++i)
        v |= (uint32_t)(uint8_t)s[at + i] << (8 * i);
    return v;
}

inline void WriteWord(std::string &s, uint32_t at, uint32_t width, uint32_t value)
{
    for (uint32_t i = 0; i < width && at + i < s.size(); ++i)
        s[at + i] = (char)(value >> (8 * i));
}

// A value near or far from the old one: off by one, doubled, zero, the sign
// and width edges.
inline uint32_t NumberLike(Random &rng, uint32_t old)
{
    static const uint32_t edges[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF, 0x10000,
                                     0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFFEu};
    switch (rng.Below(6))
    {
    case 0: return old + 1;
    case 1: return old - 1;
    case 2: return old * 2 + 1;
    case 3: return old + 1 + rng.Below(64);
    case 4: return rng.Next();
    default: return edges[rng.Below(sizeof(edges) / sizeof(edges[0]))];
    }
}

inline std::vector<const ZwField *> OfKind(const std::vector<ZwField> &fields, ZwFieldKind kind)
{
    std::vector<const ZwField *> out;
    for (const ZwField &f : fields)
    {
        if (f.kind == kind)
            out.push_back(&f);
    }
    return out;
}

// A stream reference to somewhere a record of the zone lies, or just past a
// block's end, or into a block the zone does not have.
inline uint32_t SomeReference(Random &rng, const std::vector<ZwField> &fields, const std::string &stream)
{
    std::vector<const ZwField *> records = OfKind(fields, ZW_FIELD_RECORD);
    uint32_t pick = rng.Below(5);
    if (pick <= 1 && !records.empty())
    {
        const ZwField *r = records[rng.Below((uint32_t)records.size())];
        if (r->block >= 0)
            return Ref(r->block, r->blockOffset + (pick ? 4 * rng.Below(4) : 0));
    }
    int block = (int)rng.Below(7);
    uint32_t size = ReadWord(stream, 8 + 4 * (uint32_t)block, 4);
    if (pick == 2)
        return Ref(block, size);
    if (pick == 3)
        return Ref(block, size + 1 + rng.Below(8192));
    return Ref(7, rng.Below(64));
}

// Grows the block that holds a text by delta bytes (both its own size and
// the total), so a longer name still fits where the loader puts it.
inline void GrowBlock(std::string &stream, int block, uint32_t delta)
{
    if (block < 0 || block > 6)
        return;
    WriteWord(stream, 8 + 4 * (uint32_t)block, 4, ReadWord(stream, 8 + 4 * (uint32_t)block, 4) + delta);
    WriteWord(stream, 0, 4, ReadWord(stream, 0, 4) + delta);
}

// Replaces the text at f (without its zero) by text, keeping the zero.
inline void ReplaceText(std::string &stream, const ZwField &f, const std::string &text)
{
    uint32_t oldLength = f.size ? f.size - 1 : 0;
    stream.replace(f.streamOffset, oldLength, text);
    if (text.size() > oldLength)
        GrowBlock(stream, f.block, (uint32_t)(text.size() - oldLength));
}

// Names that mean something to the database: the default names, a by-name
// reference (leading comma), the empty name, names far too long for the
// script-string table, and the names of the zone itself.
inline std::string SomeName(Random &rng, const std::vector<const ZwField *> &texts, const std::string &stream)
{
    static const char *const named[] = {"",        ",",        ",void",     "void",   "$default", "default",
                                        "$white",  "null",     "null.wav",  "CGAME_UNKNOWN",
                                        "misc/missing_fx",     "defaultweapon",     "default_menu",
                                        "mp/defaultStringTable.csv",          ",fz/nothing"};
    switch (rng.Below(4))
    {
    case 0: return named[rng.Below(sizeof(named) / sizeof(named[0]))];
    case 1:
    {
        static const uint32_t lengths[] = {63, 64, 255, 256, 1023, 1024, 4096, 65535, 70000};
        uint32_t n = lengths[rng.Below(sizeof(lengths) / sizeof(lengths[0]))];
        return std::string(n, (char)('a' + rng.Below(26)));
    }
    default:
    {
        const ZwField *t = texts[rng.Below((uint32_t)texts.size())];
        return std::string(stream.c_str() + t->streamOffset);
    }
    }
}
} // namespace mutate_detail

// One damaged copy of the zone; `at` tells where the damage went.
inline MutatedZone MutateStructure(const WrittenZone &zone, Random &rng)
{
    using namespace mutate_detail;
    static const struct
    {
        int kind;
        uint32_t weight;
    } mix[] = {
        {MUTATE_NUMBER, 14},    {MUTATE_BLOCK_SIZE, 4},    {MUTATE_LIST_COUNT, 4},    {MUTATE_POINTER, 12},
        {MUTATE_ASSET_POINTER, 6}, {MUTATE_NAME_LENGTH, 7}, {MUTATE_NAME, 8},         {MUTATE_NAME_RUN_ON, 3},
        {MUTATE_SCRIPT_STRING, 6}, {MUTATE_ASSET_TYPE, 6},  {MUTATE_ASSET_ORDER, 5},  {MUTATE_RECORD_WORD, 12},
        {MUTATE_BITS, 8},       {MUTATE_TRUNCATE, 2},
    };
    uint32_t total = 0;
    for (const auto &m : mix)
        total += m.weight;
    uint32_t roll = rng.Below(total);
    int kind = MUTATE_BITS;
    for (const auto &m : mix)
    {
        if (roll < m.weight)
        {
            kind = m.kind;
            break;
        }
        roll -= m.weight;
    }

    std::string s = zone.stream;
    const std::vector<ZwField> &fields = zone.fields;
    MutatedZone out;
    out.kind = kind;
    out.at = 0;
    auto pick = [&](ZwFieldKind fieldKind) -> const ZwField * {
        std::vector<const ZwField *> of = OfKind(fields, fieldKind);
        return of.empty() ? nullptr : of[rng.Below((uint32_t)of.size())];
    };
    const ZwField *f = nullptr;
    switch (kind)
    {
    case MUTATE_NUMBER:
    case MUTATE_SCRIPT_STRING:
    case MUTATE_BLOCK_SIZE:
    case MUTATE_LIST_COUNT:
    {
        ZwFieldKind fieldKind = kind == MUTATE_NUMBER          ? ZW_FIELD_NUMBER
                                : kind == MUTATE_SCRIPT_STRING ? ZW_FIELD_SCRIPT_STRING
                                : kind == MUTATE_BLOCK_SIZE    ? ZW_FIELD_BLOCK_SIZE
                                                               : ZW_FIELD_LIST_COUNT;
        f = pick(fieldKind);
        if (!f)
            f = pick(ZW_FIELD_LIST_COUNT);
        uint32_t old = ReadWord(s, f->streamOffset, f->size);
        uint32_t value = NumberLike(rng, old);
        if (kind == MUTATE_SCRIPT_STRING && rng.Below(2))
            value = ReadWord(s, 36, 4) + rng.Below(3) - 1;   // just past the table, or its last entry
        WriteWord(s, f->streamOffset, f->size, value);
        break;
    }
    case MUTATE_POINTER:
    case MUTATE_ASSET_POINTER:
    {
        f = pick(kind == MUTATE_POINTER ? ZW_FIELD_POINTER : ZW_FIELD_ASSET_POINTER);
        if (!f)
            f = pick(ZW_FIELD_POINTER);
        static const uint32_t markers[] = {0, FOLLOWS, FOLLOWS_ALIAS, 0xFFFFFFFDu, 1};
        uint32_t value;
        switch (rng.Below(3))
        {
        case 0: value = markers[rng.Below(sizeof(markers) / sizeof(markers[0]))]; break;
        case 1:
        {
            // Another slot's value: a reference or marker of the wrong kind.
            const ZwField *other = pick(rng.Below(2) ? ZW_FIELD_POINTER : ZW_FIELD_ASSET_POINTER);
            value = other ? ReadWord(s, other->streamOffset, 4) : 0;
            break;
        }
        default: value = SomeReference(rng, fields, s); break;
        }
        WriteWord(s, f->streamOffset, 4, value);
        break;
    }
    case MUTATE_NAME_LENGTH:
    case MUTATE_NAME:
    case MUTATE_NAME_RUN_ON:
    {
        std::vector<const ZwField *> texts = OfKind(fields, ZW_FIELD_TEXT);
        if (texts.empty())
        {
            out.kind = kind = MUTATE_BITS;
            break;
        }
        // Later edits first would move earlier offsets: one text per case.
        f = texts[rng.Below((uint32_t)texts.size())];
        std::string text(s.c_str() + f->streamOffset);
        if (kind == MUTATE_NAME_RUN_ON)
        {
            s[f->streamOffset + f->size - 1] = (char)('A' + rng.Below(26));
        }
        else if (kind == MUTATE_NAME)
        {
            ReplaceText(s, *f, SomeName(rng, texts, s));
        }
        else
        {
            static const uint32_t grow[] = {1, 2, 62, 63, 64, 200, 1000, 65535, 70000};
            if (rng.Below(3) == 0 && !text.empty())
                text.resize(rng.Below((uint32_t)text.size()));
            else
                text.append(grow[rng.Below(sizeof(grow) / sizeof(grow[0]))], (char)('a' + rng.Below(26)));
            ReplaceText(s, *f, text);
        }
        break;
    }
    case MUTATE_ASSET_TYPE:
    {
        f = pick(ZW_FIELD_ASSET_TYPE);
        if (!f)
        {
            out.kind = kind = MUTATE_BITS;
            break;
        }
        static const int32_t odd[] = {-1, ASSET_TYPE_COUNT, 0x7FFFFFFF, (int32_t)0x80000000u};
        int32_t type;
        switch (rng.Below(3))
        {
        case 0: type = odd[rng.Below(4)]; break;
        case 1:
        {
            const ZwField *other = pick(ZW_FIELD_ASSET_TYPE);
            type = (int32_t)ReadWord(s, other->streamOffset, 4);
            break;
        }
        default: type = (int32_t)rng.Below(ASSET_TYPE_COUNT); break;
        }
        WriteWord(s, f->streamOffset, 4, (uint32_t)type);
        break;
    }
    case MUTATE_ASSET_ORDER:
    {
        std::vector<const ZwField *> types = OfKind(fields, ZW_FIELD_ASSET_TYPE);
        if (types.size() < 2)
        {
            out.kind = kind = MUTATE_BITS;
            break;
        }
        uint32_t a = rng.Below((uint32_t)types.size());
        uint32_t b = rng.Below((uint32_t)types.size() - 1);
        b += b >= a;
        f = types[a];
        std::string entry = s.substr(types[a]->streamOffset, 8);
        s.replace(types[a]->streamOffset, 8, s.substr(types[b]->streamOffset, 8));
        s.replace(types[b]->streamOffset, 8, entry);
        break;
    }
    case MUTATE_RECORD_WORD:
    {
        std::vector<const ZwField *> records;
        for (const ZwField &r : fields)
        {
            if (r.kind == ZW_FIELD_RECORD && r.size >= 4)
                records.push_back(&r);
        }
        if (records.empty())
        {
            out.kind = kind = MUTATE_BITS;
            break;
        }
        f = records[rng.Below((uint32_t)records.size())];
        uint32_t at = f->streamOffset + 4 * rng.Below(f->size / 4);
        WriteWord(s, at, 4, NumberLike(rng, ReadWord(s, at, 4)));
        out.at = at;
        f = nullptr;
        break;
    }
    default:
        break;
    }
    if (f)
        out.at = f->streamOffset;
    if (kind == MUTATE_BITS)
    {
        for (uint32_t n = 1 + rng.Below(3); n; --n)
        {
            out.at = rng.Below((uint32_t)s.size());
            s[out.at] ^= (char)(1 << rng.Below(8));
        }
    }
    out.file = ZoneFile(s);
    if (kind == MUTATE_TRUNCATE)
    {
        uint32_t keep = 12 + rng.Below((uint32_t)out.file.size() - 12);
        out.at = (uint32_t)((uint64_t)s.size() * (keep - 12) / (out.file.size() - 12));
        out.file.resize(keep);
    }
    return out;
}
} // namespace ffzone
