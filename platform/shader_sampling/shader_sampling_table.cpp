// The constant table's side of the sampling pass: finding the markers in a
// table and writing the table with samplers in their place.
//
// A table is a 28-byte header (size, creator, version, constant count,
// offset of the constant entries, flags, target), 20-byte constant entries
// (name, register set, register index, register count, reserved, type, default
// value) and 16-byte type records; every offset counts from the header's start.
#include "platform/shader_sampling/shader_sampling_local.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

namespace
{
constexpr int HEADER_SIZE = 28;
constexpr int ENTRY_SIZE = 20;
constexpr int TYPE_SIZE = 16;
constexpr int REGISTER_SET_FLOAT4 = 2;
constexpr int REGISTER_SET_SAMPLER = 3;
constexpr int CLASS_OBJECT = 4;
constexpr int TYPE_SAMPLER2D = 10;
constexpr int MAX_TABLE_SIZE = 0x40000;

uint32_t Read32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

uint16_t Read16(const uint8_t *p)
{
    return (uint16_t)(p[0] | p[1] << 8);
}

void Write32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

void Write16(uint8_t *p, uint16_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

// The NUL-terminated name at `offset`, or null when it does not end inside
// the table.
const char *NameAt(const uint8_t *table, int size, uint32_t offset)
{
    if (offset >= (uint32_t)size)
        return nullptr;
    const void *end = memchr(table + offset, 0, (size_t)(size - (int)offset));
    return end ? (const char *)table + offset : nullptr;
}

__attribute__((format(printf, 3, 4))) bool Fail(char *error, int errorSize, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(error, (size_t)errorSize, format, args);
    va_end(args);
    return false;
}

bool EntriesFit(const uint8_t *table, int size, uint32_t *count, uint32_t *entries)
{
    if (size < HEADER_SIZE || size > MAX_TABLE_SIZE || Read32(table) != HEADER_SIZE)
        return false;
    *count = Read32(table + 12);
    *entries = Read32(table + 16);
    return *count <= (uint32_t)size / ENTRY_SIZE && *entries <= (uint32_t)size &&
           *count * ENTRY_SIZE <= (uint32_t)size - *entries;
}
}   // namespace

bool ShaderSampling_ReadConstantTable(const uint8_t *table, int size, ShaderSamplingTable *out, char *error,
                                      int errorSize)
{
    memset(out, 0, sizeof(*out));
    uint32_t count = 0, entries = 0;
    if (!EntriesFit(table, size, &count, &entries))
        return Fail(error, errorSize, "the constant table does not fit its comment%s", "");
    const size_t prefixLength = strlen(SHADER_SAMPLING_MARKER_PREFIX);
    uint32_t usedSamplers = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t *entry = table + entries + i * ENTRY_SIZE;
        const char *name = NameAt(table, size, Read32(entry));
        if (!name)
            return Fail(error, errorSize, "a constant's name lies outside the constant table%s", "");
        int set = Read16(entry + 4), reg = Read16(entry + 6), regCount = Read16(entry + 8);
        bool marker = strncmp(name, SHADER_SAMPLING_MARKER_PREFIX, prefixLength) == 0;
        if (set == REGISTER_SET_SAMPLER && !marker)
        {
            if (out->listedCount == SHADER_SAMPLING_MAX_SAMPLERS || reg >= SHADER_SAMPLING_MAX_SAMPLERS)
                return Fail(error, errorSize, "sampler %s is outside the 16 sampler registers", name);
            ShaderSamplingMarker *listed = &out->listed[out->listedCount++];
            listed->entry = (int)i;
            listed->samplerRegister = reg;
            snprintf(listed->sampler, sizeof(listed->sampler), "%s", name);
            for (int r = reg; r < reg + regCount && r < SHADER_SAMPLING_MAX_SAMPLERS; ++r)
                usedSamplers |= 1u << r;
            continue;
        }
        if (!marker)
            continue;
        const char *sampler = name + prefixLength;
        if (!*sampler || strlen(sampler) >= SHADER_SAMPLING_NAME_SIZE)
            return Fail(error, errorSize, "marker constant %s has no usable sampler name", name);
        if (set != REGISTER_SET_FLOAT4 || regCount != 1)
            return Fail(error, errorSize, "the marker of sampler %s is not one float4 constant", sampler);
        if (out->markerCount == SHADER_SAMPLING_MAX_SAMPLERS)
            return Fail(error, errorSize, "sampler %s is one more than 16 samplers", sampler);
        ShaderSamplingMarker *m = &out->markers[out->markerCount++];
        m->entry = (int)i;
        m->constRegister = reg;
        snprintf(m->sampler, sizeof(m->sampler), "%s", sampler);
    }
    // Sampler registers in the order the shader declared its samplers, which
    // is the order of their markers' registers.
    for (int i = 1; i < out->markerCount; ++i)
    {
        for (int j = i; j > 0 && out->markers[j].constRegister < out->markers[j - 1].constRegister; --j)
        {
            ShaderSamplingMarker t = out->markers[j];
            out->markers[j] = out->markers[j - 1];
            out->markers[j - 1] = t;
        }
    }
    int next = 0;
    for (int i = 0; i < out->markerCount; ++i)
    {
        while (next < SHADER_SAMPLING_MAX_SAMPLERS && (usedSamplers & (1u << next)))
            ++next;
        if (next == SHADER_SAMPLING_MAX_SAMPLERS)
            return Fail(error, errorSize, "sampler %s finds no free sampler register", out->markers[i].sampler);
        out->markers[i].samplerRegister = next++;
    }
    return true;
}

int ShaderSampling_ConstantTableCapacity(int size)
{
    // The old table, a new entry list (no longer than the table), one type
    // record and the samplers' names, each rounded up.
    return 2 * size + SHADER_SAMPLING_MAX_SAMPLERS * SHADER_SAMPLING_NAME_SIZE + TYPE_SIZE + 8;
}

int ShaderSampling_RewriteConstantTable(const uint8_t *table, int size, const ShaderSamplingTable *markers,
                                        uint8_t *out, int capacity)
{
    uint32_t count = 0, entries = 0;
    if (!EntriesFit(table, size, &count, &entries) || size > capacity)
        return -1;
    memcpy(out, table, (size_t)size);
    int used = (size + 3) & ~3;
    memset(out + size, 0, (size_t)(used - size));
    // The kept entries and then the samplers go in a new entry list after the
    // old data; the old list and the markers' names are cleared, so no trace
    // of a marker is left for a reader of the table.
    int keptCount = 0;
    int newEntries = used;
    const int newCount = (int)count;   // each marker's entry gives way to its sampler's
    int typeOffset = newEntries + newCount * ENTRY_SIZE;
    int namesOffset = typeOffset + TYPE_SIZE;
    if (namesOffset > capacity)
        return -1;
    memset(out + newEntries, 0, (size_t)(namesOffset - newEntries));
    for (uint32_t i = 0; i < count; ++i)
    {
        bool isMarker = false;
        for (int m = 0; m < markers->markerCount; ++m)
            isMarker = isMarker || markers->markers[m].entry == (int)i;
        const uint8_t *entry = table + entries + i * ENTRY_SIZE;
        if (isMarker)
        {
            const char *name = NameAt(table, size, Read32(entry));
            if (name)
                memset(out + (name - (const char *)table), 0, strlen(name));
            continue;
        }
        memcpy(out + newEntries + keptCount++ * ENTRY_SIZE, entry, ENTRY_SIZE);
    }
    memset(out + entries, 0, count * ENTRY_SIZE);
    Write16(out + typeOffset, CLASS_OBJECT);
    Write16(out + typeOffset + 2, TYPE_SAMPLER2D);
    Write16(out + typeOffset + 4, 1);    // rows
    Write16(out + typeOffset + 6, 1);    // columns
    Write16(out + typeOffset + 8, 1);    // elements
    int end = namesOffset;
    for (int m = 0; m < markers->markerCount; ++m)
    {
        const ShaderSamplingMarker &marker = markers->markers[m];
        int length = (int)strlen(marker.sampler) + 1;
        if (end + length > capacity)
            return -1;
        uint8_t *entry = out + newEntries + (keptCount + m) * ENTRY_SIZE;
        Write32(entry, (uint32_t)end);
        Write16(entry + 4, REGISTER_SET_SAMPLER);
        Write16(entry + 6, (uint16_t)marker.samplerRegister);
        Write16(entry + 8, 1);
        Write16(entry + 10, 0);
        Write32(entry + 12, (uint32_t)typeOffset);
        Write32(entry + 16, 0);
        memcpy(out + end, marker.sampler, (size_t)length);
        end += length;
    }
    int padded = (end + 3) & ~3;
    if (padded > capacity)
        return -1;
    memset(out + end, 0, (size_t)(padded - end));
    Write32(out + 12, (uint32_t)newCount);
    Write32(out + 16, (uint32_t)newEntries);
    return padded;
}
