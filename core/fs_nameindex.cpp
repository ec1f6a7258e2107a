// One name table over the members of every archive on the search path, so
// that a lookup asks one table instead of every archive's buckets in turn.
// Each distinct name (compared as the file system compares names: case
// folded, '\\' and ':' read as '/') has one record; the record lists the
// archives that hold the name in search order, each with the entry that the
// archive's own buckets would give (of two members with one name, the later
// in the directory). The search order and every rule of the walk stay the
// walk's: the table only answers which archives hold a name.
//
// A lookup reads a slot (the name's hash and where its record is) and the
// record, which holds the folded name itself and the first holder, so a
// name held once (the common case) costs those two reads.
//
// The table is built when it is first asked after the search path changed.
// The path changes only on the main thread while no other thread reads
// files, so the only race is two readers finding it out of date at once;
// a lock makes the second wait for the first's table.
#include <windows.h>

#include "core/fs_searchpath.h"

#include <stddef.h>
#include <string.h>

#include <atomic>

#include "core/files.h"
#include "core/universal/com_memory.h"

namespace
{
// The second and later holders of a name.
struct NameHolder
{
    const SearchPath *location;
    const ZqdFileEntry *entry;
    int next;   // the next holder of the name in search order, -1 at the end
};

struct NameSlot
{
    uint32_t hash;
    uint32_t record;   // offset of the record in the pool plus 1; 0 for an empty slot
};

// Records lie in one pool, each followed by its folded name, padded with
// zeros to a multiple of four bytes (four at least).
struct NameRecord
{
    const SearchPath *location;   // the first holder
    const ZqdFileEntry *entry;
    int more;                     // the next holder, -1 when none
    int length;                   // of the name
    char name[4];
};

struct NameIndex
{
    NameSlot *slots;
    uint32_t slotMask;
    char *pool;
    uint32_t poolUsed;
    NameHolder *holders;
    int holderCount;
    // The search path the table was built for.
    const SearchPath *head;
};

NameIndex fs_nameIndex;
// Counts the search path's changes; the table's own count is stored last
// when it is built (0: no table), so a reader that sees it current sees the
// whole table.
unsigned fs_searchPathGeneration = 1;
std::atomic<unsigned> fs_nameIndexGeneration;
SRWLOCK fs_nameIndexLock = SRWLOCK_INIT;

int FS_PaddedLength(int length)
{
    return (length + 4) & ~3;
}

int FS_RecordSize(int length)
{
    return (int)offsetof(NameRecord, name) + FS_PaddedLength(length);
}

void FS_FreeNameIndex()
{
    fs_nameIndexGeneration.store(0, std::memory_order_relaxed);
    if (fs_nameIndex.slots)
        Z_Free(fs_nameIndex.slots);
    if (fs_nameIndex.pool)
        Z_Free(fs_nameIndex.pool);
    if (fs_nameIndex.holders)
        Z_Free(fs_nameIndex.holders);
    fs_nameIndex = NameIndex{};
}

// Both names folded and padded with zeros.
bool FS_FoldedNamesEqual(const char *a, const char *b, int length)
{
    for (int i = 0; i < length; i += 4)
    {
        uint32_t wa;
        uint32_t wb;
        memcpy(&wa, a + i, 4);
        memcpy(&wb, b + i, 4);
        if (wa != wb)
            return false;
    }
    return true;
}

// The slot of a folded name, or the empty slot where it would go.
NameSlot *FS_NameSlot(const NameIndex &index, const char *folded, int length, uint32_t hash)
{
    for (uint32_t i = hash & index.slotMask;; i = (i + 1) & index.slotMask)
    {
        NameSlot *slot = &index.slots[i];
        if (!slot->record)
            return slot;
        if (slot->hash == hash)
        {
            const NameRecord *record = (const NameRecord *)(index.pool + slot->record - 1);
            if (record->length == length && FS_FoldedNamesEqual(record->name, folded, length))
                return slot;
        }
    }
}

const NameRecord *FS_SlotRecord(const NameSlot *slot)
{
    return slot->record ? (const NameRecord *)(fs_nameIndex.pool + slot->record - 1) : nullptr;
}

void FS_BuildNameIndex()
{
    FS_FreeNameIndex();
    int members = 0;
    uint32_t poolSize = 0;
    for (const SearchPath *sp = searchPathHead; sp; sp = sp->next)
    {
        const SearchPathArchive *zqd = sp->zqd;
        if (!zqd)
            continue;
        members += zqd->memberCount;
        const ZqdFileEntry *entries = (const ZqdFileEntry *)zqd->entryBlock;
        for (int e = 0; e < zqd->memberCount; ++e)
            poolSize += (uint32_t)FS_RecordSize((int)strlen(entries[e].name));
    }
    uint32_t slotCount = 16;
    while (slotCount < (uint32_t)members * 2u)
        slotCount *= 2;
    fs_nameIndex.slots = (NameSlot *)Z_Malloc((int)(slotCount * sizeof(NameSlot)));
    memset(fs_nameIndex.slots, 0, slotCount * sizeof(NameSlot));
    fs_nameIndex.slotMask = slotCount - 1;
    fs_nameIndex.pool = (char *)Z_Malloc(poolSize > 0 ? (int)poolSize : 4);
    fs_nameIndex.holders = (NameHolder *)Z_Malloc((members > 0 ? members : 1) * (int)sizeof(NameHolder));

    // Locations in search order, so each name's holders are appended in it.
    for (const SearchPath *sp = searchPathHead; sp; sp = sp->next)
    {
        const SearchPathArchive *zqd = sp->zqd;
        if (!zqd)
            continue;
        const ZqdFileEntry *entries = (const ZqdFileEntry *)zqd->entryBlock;
        for (int e = 0; e < zqd->memberCount; ++e)
        {
            const ZqdFileEntry *entry = &entries[e];
            // The record is written at the pool's end; it stays there only
            // when the name is new.
            NameRecord *record = (NameRecord *)(fs_nameIndex.pool + fs_nameIndex.poolUsed);
            int length = 0;
            for (; entry->name[length]; ++length)
                record->name[length] = (char)fs_pathFold.fold[(unsigned char)entry->name[length]];
            memset(record->name + length, 0, (size_t)(FS_PaddedLength(length) - length));
            uint32_t hash = FS_NameIndexHashOfFolded(record->name, length);
            NameSlot *slot = FS_NameSlot(fs_nameIndex, record->name, length, hash);
            if (!slot->record)
            {
                record->location = sp;
                record->entry = entry;
                record->more = -1;
                record->length = length;
                slot->hash = hash;
                slot->record = fs_nameIndex.poolUsed + 1;
                fs_nameIndex.poolUsed += (uint32_t)FS_RecordSize(length);
                continue;
            }
            // Entries go in directory order: of two members with one name in
            // one archive, the later wins, as in the archive's buckets.
            NameRecord *held = (NameRecord *)(fs_nameIndex.pool + slot->record - 1);
            const SearchPath **lastLocation = &held->location;
            const ZqdFileEntry **lastEntry = &held->entry;
            int *link = &held->more;
            while (*link >= 0)
            {
                NameHolder *holder = &fs_nameIndex.holders[*link];
                lastLocation = &holder->location;
                lastEntry = &holder->entry;
                link = &holder->next;
            }
            if (*lastLocation == sp)
            {
                *lastEntry = entry;
                continue;
            }
            *link = fs_nameIndex.holderCount;
            NameHolder *holder = &fs_nameIndex.holders[fs_nameIndex.holderCount++];
            holder->location = sp;
            holder->entry = entry;
            holder->next = -1;
        }
    }
    fs_nameIndex.head = searchPathHead;
    fs_nameIndexGeneration.store(fs_searchPathGeneration, std::memory_order_release);
}

bool FS_NameIndexIsCurrent()
{
    return fs_nameIndexGeneration.load(std::memory_order_acquire) == fs_searchPathGeneration &&
           fs_nameIndex.head == searchPathHead;
}

constexpr FsPathFold FS_MakePathFold()
{
    FsPathFold table = {};
    for (int c = 0; c < 256; ++c)
    {
        int f = c;
        if (c >= 'A' && c <= 'Z')
            f = c + ('a' - 'A');
        else if (c == '\\' || c == ':')
            f = '/';
        table.fold[c] = (unsigned char)f;
    }
    return table;
}
} // namespace

extern const FsPathFold fs_pathFold = FS_MakePathFold();

uint32_t FS_NameIndexHashOfFolded(const char *folded, int len)
{
    // Four characters a step (the name is padded with zeros), then the bits
    // spread over the whole word: the table takes the low ones.
    uint32_t h = (uint32_t)len;
    for (int i = 0; i < len; i += 4)
    {
        uint32_t w;
        memcpy(&w, folded + i, 4);
        w *= 0xcc9e2d51u;
        w = (w << 15) | (w >> 17);
        h ^= w * 0x1b873593u;
        h = ((h << 13) | (h >> 19)) * 5 + 0xe6546b64u;
    }
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

void FS_SearchPathChanged()
{
    ++fs_searchPathGeneration;
}

void FS_ReleaseNameIndex()
{
    AcquireSRWLockExclusive(&fs_nameIndexLock);
    FS_FreeNameIndex();
    ReleaseSRWLockExclusive(&fs_nameIndexLock);
}

FsNameHolders FS_FindNameHolders(const char *folded, int length, uint32_t hash)
{
    if (!FS_NameIndexIsCurrent())
    {
        AcquireSRWLockExclusive(&fs_nameIndexLock);
        if (!FS_NameIndexIsCurrent())
            FS_BuildNameIndex();
        ReleaseSRWLockExclusive(&fs_nameIndexLock);
    }
    FsNameHolders holders;
    holders.record = FS_SlotRecord(FS_NameSlot(fs_nameIndex, folded, length, hash));
    holders.next = -2;
    return holders;
}

bool FS_NextNameHolder(FsNameHolders *holders, const SearchPath **location, const ZqdFileEntry **entry)
{
    const NameRecord *record = (const NameRecord *)holders->record;
    if (!record)
        return false;
    if (holders->next == -2)
    {
        *location = record->location;
        *entry = record->entry;
        holders->next = record->more;
        return true;
    }
    if (holders->next < 0)
        return false;
    const NameHolder &holder = fs_nameIndex.holders[holders->next];
    *location = holder.location;
    *entry = holder.entry;
    holders->next = holder.next;
    return true;
}

const ZqdFileEntry *FS_NameHolderEntry(FsNameHolders holders, const SearchPath *location)
{
    const NameRecord *record = (const NameRecord *)holders.record;
    if (!record)
        return nullptr;
    if (record->location == location)
        return record->entry;
    for (int i = record->more; i >= 0; i = fs_nameIndex.holders[i].next)
    {
        if (fs_nameIndex.holders[i].location == location)
            return fs_nameIndex.holders[i].entry;
    }
    return nullptr;
}
