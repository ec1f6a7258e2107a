// Info strings and field-table parsing.
#include "core/com_info.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include <emmintrin.h>

#include <windows.h>

#include "core/com_error.h"
#include "core/com_print.h"
#include "core/com_string.h"
#include "core/dvar.h"
#include "core/sys_thread.h"
#include "effects/effects.h"
#include "renderer/renderer.h"
#include "sound/sound.h"

namespace
{
char info_bigString[BIG_INFO_STRING];

// Length of the key or value text at s (up to the next backslash or the end);
// a text too long for the result buffers is a drop error.
int InfoSegmentLength(const char *s)
{
    int len = 0;
    while (s[len] && s[len] != '\\')
        ++len;
    if (len >= BIG_INFO_KEY)
        Com_Error(ERR_DROP, "Info_ValueForKey: oversize key %d", len);
    return len;
}

void RemoveKeyInternal(char *s, const char *key)
{
    if (!key || strchr(key, '\\'))
        return;
    int keyLen = (int)strlen(key);
    for (;;)
    {
        char *start = s;
        if (*s == '\\')
            ++s;
        const char *k = s;
        while (*s != '\\')
        {
            if (!*s)
                return;
            ++s;
        }
        int len = (int)(s - k);
        ++s;
        while (*s && *s != '\\')
            ++s;
        if (len == keyLen && !strncmp(k, key, (size_t)len))
        {
            memmove(start, s, strlen(s) + 1);
            return;
        }
        if (!*s)
            return;
    }
}

// Copies at most maxLen characters of value without backslashes, semicolons
// and double quotes.
void CleanInfoValue(char *dest, const char *value, int maxLen)
{
    int o = 0;
    for (int i = 0; i < maxLen && value[i]; ++i)
    {
        char c = value[i];
        if (c != '\\' && c != ';' && c != '"')
            dest[o++] = c;
    }
    dest[o] = 0;
}

bool KeyRefused(const char *key, const char *value)
{
    if (strchr(key, '\\'))
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "Can't use keys with a \\\nkey: '%s'\nvalue: '%s'", key, value);
        return true;
    }
    if (strchr(key, ';'))
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "Can't use keys with a semicolon\nkey: '%s'\nvalue: '%s'", key,
                   value);
        return true;
    }
    if (strchr(key, '"'))
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "Can't use keys with a \"\nkey: '%s'\nvalue: '%s'", key, value);
        return true;
    }
    return false;
}

// The shared body of the normal and the big setter; capacity includes the
// terminator.
void SetValueForKeyInternal(char *s, int capacity, const char *key, const char *value,
                            const char *overflowTitle, char *cleanValue, char *pair)
{
    if (!key)
        return;
    if (!value)
        value = "";
    CleanInfoValue(cleanValue, value, capacity - 1);
    if (KeyRefused(key, value))
        return;
    RemoveKeyInternal(s, key);
    if (!cleanValue[0])
        return;
    if (Com_sprintf(pair, capacity, "\\%s\\%s", key, cleanValue) < 0)
    {
        Com_Printf(CON_CHANNEL_SYSTEM,
                   "Info buffer length exceeded, not including key/value pair in response\n");
        return;
    }
    int len = (int)strlen(s);
    int pairLen = (int)strlen(pair);
    if (len + pairLen > capacity - 1)
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "%s length exceeded\nkey: '%s'\nvalue: '%s'\nInfo string:\n%s\n", overflowTitle, key,
                   value, s);
        return;
    }
    memcpy(s + len, pair, (size_t)pairLen + 1);
}
} // namespace

const char *Info_ValueForKey(const char *s, const char *key)
{
    if (!s || !key)
        return "";
    InfoValueArea *area = Sys_GetThreadContext()->infoValues;
    area->index ^= 1;
    char *value = area->buffers[area->index & 1];

    int keyLen = (int)strlen(key);
    if (*s == '\\')
        ++s;
    for (;;)
    {
        int len = InfoSegmentLength(s);
        if (!s[len])
            return "";
        const char *k = s;
        s += len + 1;
        int valueLen = InfoSegmentLength(s);
        if (len == keyLen && !I_strnicmp(k, key, len))
        {
            memcpy(value, s, (size_t)valueLen);
            value[valueLen] = 0;
            return value;
        }
        s += valueLen;
        if (!*s)
            return "";
        ++s;
    }
}

void Info_NextPair(const char **head, char *key, char *value)
{
    const char *s = *head;
    key[0] = 0;
    value[0] = 0;
    if (*s == '\\')
        ++s;
    int o = 0;
    while (*s != '\\')
    {
        if (!*s)
        {
            key[o] = 0;
            *head = s;
            return;
        }
        if (o < BIG_INFO_KEY - 1)
            key[o++] = *s;
        ++s;
    }
    key[o] = 0;
    ++s;
    o = 0;
    while (*s && *s != '\\')
    {
        if (o < BIG_INFO_VALUE - 1)
            value[o++] = *s;
        ++s;
    }
    value[o] = 0;
    *head = s;
}

void Info_RemoveKey(char *s, const char *key)
{
    if (strlen(s) >= MAX_INFO_STRING)
        Com_Error(ERR_DROP, "Info_RemoveKey: oversize infostring");
    RemoveKeyInternal(s, key);
}

void Info_RemoveKey_Big(const char *key)
{
    if (strlen(info_bigString) >= BIG_INFO_STRING)
        Com_Error(ERR_DROP, "Info_RemoveKey_Big: oversize infostring");
    RemoveKeyInternal(info_bigString, key);
}

void Info_SetValueForKey(char *s, const char *key, const char *value)
{
    if (strlen(s) >= MAX_INFO_STRING)
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "Info_SetValueForKey: oversize infostring");
        return;
    }
    char cleanValue[MAX_INFO_STRING];
    char pair[MAX_INFO_STRING];
    SetValueForKeyInternal(s, MAX_INFO_STRING, key, value,
                           "Info string", cleanValue, pair);
}

void Info_SetValueForKey_Big(const char *key, const char *value)
{
    // Static: 16 KiB is too much for the stacks of the smaller threads; the
    // big info string is the main thread's alone.
    static char cleanValue[BIG_INFO_STRING];
    static char pair[BIG_INFO_STRING];
    SetValueForKeyInternal(info_bigString, BIG_INFO_STRING, key, value,
                           "Big info string", cleanValue, pair);
}

char *Info_GetBigInfoString()
{
    return info_bigString;
}

bool Info_Validate(const char *s)
{
    return !strchr(s, '"') && !strchr(s, ';');
}

// ---------------------------------------------------------------------------
// Field tables

namespace
{
template <typename T>
void StoreField(unsigned char *record, int offset, T value)
{
    memcpy(record + offset, &value, sizeof(value));
}

bool DedicatedServer()
{
    return Dvar_GetInt("dedicated") != 0;
}

// Sound aliases are looked up only by a game whose "g_connectpaths" is
// registered and off: a path-connecting run loads no sounds, and neither
// does code that runs before the game has registered its dvars.
bool SoundsLookedUp()
{
    return Dvar_FindVar("g_connectpaths") && Dvar_GetInt("g_connectpaths") == 0;
}

// Field tables are indexed once by key, so that a parse costs a walk over
// the string's pairs rather than a scan of the string per row. A lookup
// answers what Info_ValueForKey answers for each row: the first pair whose key
// matches the row's name without regard to case.
enum
{
    FIELD_INDEX_ROWS = 1024,        // larger tables look each row up in the string
    FIELD_INDEX_CACHED = 4,         // indexes kept per thread
    FIELD_INDEX_RO_RANGES = 8,
};

// Of the length and the first and last four characters, folded to lower
// case: cheap for the many pairs of a file; names that share both ends are
// told apart when the probe compares them.
inline __attribute__((always_inline)) unsigned FieldKeyHash(const char *key, int len)
{
    // The first and last four bytes with bit 0x20 set, which folds the
    // letters' case (and merges a few other bytes, harmless for a hash).
    uint32_t first, last;
    if (len >= 4)
    {
        memcpy(&first, key, 4);
        memcpy(&last, key + len - 4, 4);
    }
    else
    {
        first = 0;
        for (int i = 0; i < len; ++i)
            first |= (uint32_t)(unsigned char)key[i] << (8 * i);
        last = first;
    }
    unsigned hash = (unsigned)len * 2654435761u;
    hash = (hash ^ (first | 0x20202020u)) * 16777619u;
    hash = (hash ^ (last | 0x20202020u)) * 16777619u;
    return hash ^ hash >> 15;
}

// The length of the text up to its next backslash or its end, sixteen bytes
// a step. The loads are aligned, so none reaches past the page of the text's
// last byte.
inline __attribute__((always_inline)) int LengthToSeparator(const char *s)
{
    const uintptr_t misalign = (uintptr_t)s & 15;
    const __m128i *block = (const __m128i *)(s - misalign);
    const __m128i zero = _mm_setzero_si128();
    const __m128i backslash = _mm_set1_epi8('\\');
    __m128i bytes = _mm_load_si128(block);
    unsigned hits = (unsigned)_mm_movemask_epi8(
                        _mm_or_si128(_mm_cmpeq_epi8(bytes, zero), _mm_cmpeq_epi8(bytes, backslash))) >>
                    misalign;
    if (hits)
        return __builtin_ctz(hits);
    int length = 16 - (int)misalign;
    for (;;)
    {
        bytes = _mm_load_si128(++block);
        hits = (unsigned)_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, zero), _mm_cmpeq_epi8(bytes, backslash)));
        if (hits)
            return length + __builtin_ctz(hits);
        length += 16;
    }
}

// The program's read-only data: a name there cannot change, so its pointer
// alone identifies it; any other name (built on the stack, say) is compared
// by its text before an index made from it is used again.
struct ReadOnlyRanges
{
    uintptr_t begin[FIELD_INDEX_RO_RANGES];
    uintptr_t end[FIELD_INDEX_RO_RANGES];
    int count;
};

ReadOnlyRanges FindReadOnlyRanges()
{
    ReadOnlyRanges ranges = {};
    // The program's image from its module handle: its headers lie past any
    // one record the compiler knows of, so they are read through the address.
    const unsigned char *base = (const unsigned char *)GetModuleHandleA(nullptr);
    if (!base)
        return ranges;
    const IMAGE_DOS_HEADER *dos = (const IMAGE_DOS_HEADER *)base;
    if (dos->e_magic != IMAGE_DOS_SIGNATURE)
        return ranges;
    const IMAGE_NT_HEADERS *nt = (const IMAGE_NT_HEADERS *)(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE)
        return ranges;
    const IMAGE_SECTION_HEADER *section = IMAGE_FIRST_SECTION(nt);
    for (int i = 0; i < nt->FileHeader.NumberOfSections && ranges.count < FIELD_INDEX_RO_RANGES; ++i)
    {
        const DWORD flags = section[i].Characteristics;
        if (!(flags & IMAGE_SCN_MEM_READ) ||
            (flags & (IMAGE_SCN_MEM_WRITE | IMAGE_SCN_MEM_EXECUTE | IMAGE_SCN_MEM_DISCARDABLE)))
            continue;
        const uintptr_t begin = (uintptr_t)(base + section[i].VirtualAddress);
        ranges.begin[ranges.count] = begin;
        ranges.end[ranges.count] = begin + section[i].Misc.VirtualSize;
        ++ranges.count;
    }
    return ranges;
}

bool InReadOnlyData(const ReadOnlyRanges &ranges, const char *p)
{
    const uintptr_t at = (uintptr_t)p;
    for (int i = 0; i < ranges.count; ++i)
    {
        if (at >= ranges.begin[i] && at < ranges.end[i])
            return true;
    }
    return false;
}

const ReadOnlyRanges &ProgramReadOnlyRanges()
{
    static const ReadOnlyRanges ranges = FindReadOnlyRanges();
    return ranges;
}

struct FieldKeySlot
{
    int row;   // the key's first row; -1 empty
    unsigned hash;
    int len;
};

struct FieldTableIndex
{
    const FieldDef *fields;
    int count;
    std::vector<FieldDef> rows;             // the rows as they were indexed
    std::vector<int> writableNames;         // rows whose names are outside read-only data
    std::string writableTexts;              // their texts, each ended by a NUL
    std::vector<FieldKeySlot> slots;        // open-addressed by key
    std::vector<int> nextRow;               // the next row of the same key; -1 ends
    std::vector<int> lastRow;               // while building: the key's last row so far
    unsigned mask;
    bool rowsReadOnly;                      // the rows lie in read-only data: they cannot change
    std::vector<unsigned> keySeen;          // by a key's first row: the walk that last found the key
    unsigned walk;                          // the current walk's number
};

// A row that has a value, and where its value lies in the string.
struct RowHit
{
    int row;
    int length;
    const char *value;
};

// True when the names the index keeps as texts (those outside read-only
// data) still read as they did.
bool NamesStillFit(const FieldTableIndex &index, const FieldDef *fields)
{
    const char *text = index.writableTexts.c_str();
    for (int row : index.writableNames)
    {
        if (strcmp(fields[row].name, text) != 0)
            return false;
        text += strlen(text) + 1;
    }
    return true;
}

// True when the table at that address still has the rows, and the names'
// texts, the index was made from.
bool IndexStillFits(const FieldTableIndex &index, const FieldDef *fields, int count)
{
    if (index.fields != fields || index.count != count)
        return false;
    if (index.rowsReadOnly)
        return NamesStillFit(index, fields);
    // Sixteen bytes at a time: the C runtime's memcmp goes a byte at a time,
    // and this check runs on every parse.
    const size_t bytes = (size_t)count * sizeof(FieldDef);
    const unsigned char *have = (const unsigned char *)index.rows.data();
    const unsigned char *live = (const unsigned char *)fields;
    size_t at = 0;
    __m128i differ = _mm_setzero_si128();
    for (; at + 16 <= bytes; at += 16)
    {
        differ = _mm_or_si128(differ, _mm_xor_si128(_mm_loadu_si128((const __m128i *)(have + at)),
                                                    _mm_loadu_si128((const __m128i *)(live + at))));
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) != 0xffff)
        return false;
    for (; at < bytes; ++at)
    {
        if (have[at] != live[at])
            return false;
    }
    return NamesStillFit(index, fields);
}

void BuildFieldTableIndex(FieldTableIndex *index, const FieldDef *fields, int count)
{
    const ReadOnlyRanges &readOnly = ProgramReadOnlyRanges();
    index->fields = fields;
    index->count = count;
    index->rowsReadOnly = count > 0 && InReadOnlyData(readOnly, (const char *)fields) &&
                          InReadOnlyData(readOnly, (const char *)(fields + count) - 1);
    index->rows.assign(fields, fields + count);
    index->writableNames.clear();
    index->writableTexts.clear();
    unsigned capacity = 16;
    while (capacity < (unsigned)count * 4)   // a quarter full: most keys are found at the first slot
        capacity *= 2;
    index->mask = capacity - 1;
    index->slots.assign(capacity, FieldKeySlot{-1, 0, 0});
    index->nextRow.assign((size_t)count, -1);
    index->keySeen.assign((size_t)count, 0);
    index->walk = 0;
    index->lastRow.assign((size_t)count, -1);
    for (int row = 0; row < count; ++row)
    {
        const char *name = fields[row].name;
        if (!name)
            continue;   // a row without a name never has a value
        if (!InReadOnlyData(readOnly, name))
        {
            index->writableNames.push_back(row);
            index->writableTexts.append(name, strlen(name) + 1);
        }
        const int len = (int)strlen(name);
        const unsigned hash = FieldKeyHash(name, len);
        unsigned slot = hash & index->mask;
        for (;; slot = (slot + 1) & index->mask)
        {
            FieldKeySlot &entry = index->slots[slot];
            const int first = entry.row;
            if (first < 0)
            {
                entry = FieldKeySlot{row, hash, len};
                index->lastRow[row] = row;
                break;
            }
            if (entry.hash == hash && entry.len == len &&
                !I_strnicmp(fields[first].name, name, len))
            {
                // A later row of a key the table already has: it gets the
                // same value, after the earlier rows.
                index->nextRow[index->lastRow[first]] = row;
                index->lastRow[first] = row;
                break;
            }
        }
    }
}

// The calling thread's index of the table, built or rebuilt when the table
// at that address is not the one indexed. The index is only read before any
// field is applied, so a handler that parses another table may replace it.
FieldTableIndex &FieldTableIndexFor(const FieldDef *fields, int count)
{
    static thread_local FieldTableIndex *cached[FIELD_INDEX_CACHED];
    static thread_local int nextReplaced;
    FieldTableIndex *reuse = nullptr;
    for (FieldTableIndex *index : cached)
    {
        if (!index)
            continue;
        if (IndexStillFits(*index, fields, count))
            return *index;
        if (index->fields == fields && index->count == count)
            reuse = index;
    }
    if (!reuse)
    {
        FieldTableIndex *&slot = cached[nextReplaced];
        nextReplaced = (nextReplaced + 1) % FIELD_INDEX_CACHED;
        if (!slot)
            slot = new FieldTableIndex();
        reuse = slot;
    }
    BuildFieldTableIndex(reuse, fields, count);
    return *reuse;
}

// The row's name against a key of len bytes, without regard to case. Keys
// are nearly always written as the table writes them: four bytes at a time
// first, letter by letter only where they differ.
bool KeysMatch(const char *name, const char *key, int len)
{
    int at = 0;
    for (; at + 4 <= len; at += 4)
    {
        uint32_t a, b;
        memcpy(&a, name + at, 4);
        memcpy(&b, key + at, 4);
        if (a != b)
            break;
    }
    while (at < len && name[at] == key[at])
        ++at;
    return at == len || !I_strnicmp(name + at, key + at, len - at);
}

// Points each row at the start of its value in info (null when its key is
// absent), in one walk over the pairs. False when a key or value is too long
// for the lookup's buffers: the caller then looks each row up itself, which
// reports the long text as Info_ValueForKey does.
// Kept out of the parse's body: inlined there, the walk's pointers are
// spilled to the stack on every letter.
__attribute__((noinline)) bool FindRowValues(FieldTableIndex &index, const FieldDef *fields, const char *s,
                                             RowHit *hits, int *hitCount)
{
    if (++index.walk == 0)   // the numbers went round: forget every earlier walk
    {
        std::fill(index.keySeen.begin(), index.keySeen.end(), 0u);
        index.walk = 1;
    }
    if (*s == '\\')
        ++s;
    for (;;)
    {
        const int len = LengthToSeparator(s);
        if (len >= BIG_INFO_KEY)
            return false;
        if (!s[len])
            return true;
        const char *key = s;
        s += len + 1;
        const int valueLen = LengthToSeparator(s);
        if (valueLen >= BIG_INFO_VALUE)
            return false;
        const unsigned hash = FieldKeyHash(key, len);
        for (unsigned slot = hash & index.mask; index.slots[slot].row >= 0; slot = (slot + 1) & index.mask)
        {
            const FieldKeySlot &entry = index.slots[slot];
            const int first = entry.row;
            if (entry.hash != hash || entry.len != len ||
                !KeysMatch(fields[first].name, key, len))
                continue;
            if (index.keySeen[first] != index.walk)   // the first pair of a key wins
            {
                index.keySeen[first] = index.walk;
                for (int row = first; row >= 0; row = index.nextRow[row])
                    hits[(*hitCount)++] = RowHit{row, valueLen, s};
            }
            break;
        }
        s += valueLen;
        if (!*s)
            return true;
        ++s;
    }
}

// Copies a row's value into value, ended.
const char *CopyRowValue(const RowHit &hit, char *value)
{
    memcpy(value, hit.value, (size_t)hit.length);
    value[hit.length] = 0;
    return value;
}
// Seconds in whole milliseconds. A time past what an int holds (or not a
// number) would be undefined as an int: it becomes the nearer end of the
// range (0 for not a number); readers that must refuse such times check the
// text first.
int32_t MillisecondsOf(const char *value)
{
    const double ms = I_atof(value) * 1000.0;
    if (ms != ms)
        return 0;
    if (ms >= 2147483647.0)
        return INT32_MAX;
    if (ms <= -2147483648.0)
        return INT32_MIN;
    return (int32_t)ms;
}
} // namespace

bool Info_ParseFieldTable(void *recordPtr, const FieldDef *fields, int fieldCount, const char *info,
                          int customLimit, InfoCustomFieldFn customCallback,
                          InfoStringCopyFn stringCopy)
{
    unsigned char *record = (unsigned char *)recordPtr;
    bool success = true;
    if (!info)
        return true;   // no row has a value
    // On the stack: the custom handlers may parse another table.
    RowHit hits[FIELD_INDEX_ROWS];   // the rows that have a value, each once
    int hitCount = 0;
    char indexedValue[BIG_INFO_VALUE];
    bool indexed = false;
    if (fieldCount > 0 && fieldCount <= FIELD_INDEX_ROWS)
    {
        indexed = FindRowValues(FieldTableIndexFor(fields, fieldCount), fields, info, hits, &hitCount);
        // The rows are applied in the table's order, as a scan of the rows
        // would: handlers may rely on an earlier row having been stored.
        std::sort(hits, hits + hitCount, [](const RowHit &a, const RowHit &b) { return a.row < b.row; });
    }
    for (int n = 0; n < (indexed ? hitCount : fieldCount); ++n)
    {
        const FieldDef &field = fields[indexed ? hits[n].row : n];
        const char *value = indexed ? CopyRowValue(hits[n], indexedValue) : Info_ValueForKey(info, field.name);
        if (!value[0])
            continue;
        unsigned char *dest = record + field.offset;
        switch (field.type)
        {
        case FIELD_TYPE_STRING:
            if (!stringCopy)
                Com_Error(ERR_DROP, "Bad field type %i\n", field.type);
            StoreField(record, field.offset, stringCopy(value));
            break;
        case FIELD_TYPE_STRING_1024:
            I_strncpyz((char *)dest, value, 1024);
            break;
        case FIELD_TYPE_STRING_64:
            I_strncpyz((char *)dest, value, 64);
            break;
        case FIELD_TYPE_STRING_256:
            I_strncpyz((char *)dest, value, 256);
            break;
        case FIELD_TYPE_INT:
            StoreField<int32_t>(record, field.offset, I_atoi(value));
            break;
        case FIELD_TYPE_BOOL:
            StoreField<int32_t>(record, field.offset, I_atoi(value) != 0 ? 1 : 0);
            break;
        case FIELD_TYPE_FLOAT:
            StoreField<float>(record, field.offset, (float)I_atof(value));
            break;
        case FIELD_TYPE_MILLISECONDS:
            StoreField<int32_t>(record, field.offset, MillisecondsOf(value));
            break;
        case FIELD_TYPE_FX:
            if (!DedicatedServer())
                StoreField(record, field.offset, FX_FindOrLoadEffectDef(value));
            break;
        case FIELD_TYPE_XMODEL:
        {
            char modelName[BIG_INFO_STRING];
            I_strncpyz(modelName, value, sizeof(modelName));
            XModel *model = R_FindOrLoadModel(modelName);
            StoreField(record, field.offset, model);
            if (!model)
                success = false;
            break;
        }
        case FIELD_TYPE_MATERIAL:
            if (!DedicatedServer())
                StoreField(record, field.offset, Material_Register(value, 0));
            break;
        case FIELD_TYPE_SOUND:
            if (SoundsLookedUp())
                StoreField(record, field.offset, Com_FindSoundAliasList(value));
            break;
        default:
            if (field.type < FIELD_TYPE_CUSTOM || field.type >= customLimit || !customCallback)
                Com_Error(ERR_DROP, "Bad field type %i\n", field.type);
            if (!customCallback(record, value, field.type, field.offset))
                return false;
            break;
        }
    }
    return success;
}
