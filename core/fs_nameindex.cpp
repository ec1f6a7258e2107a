// One name table over the members of every archive on the search path, so
// that a lookup asks one table instead of every archive's buckets in turn.
// Each distinct name (compared as the file system compares names: case
// folded, '\\' and ':' read as '/') has one slot; the slot lists the
// archives that hold the name in search order, each with the entry that the
// archive's own buckets would give (of two members with one name, the later
// in the directory). The search order and every rule of the walk stay the
// walk's: the table only answers which archives hold a name.
//
// The table is built when it is first asked after the search path changed.
// The path changes only on the main thread while no other thread reads
// files, so the only race is two readers finding it out of date at once;
// a lock makes the second wait for the first's table.
#include <windows.h>

#include "core/fs_searchpath.h"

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

// A slot holds the name's first holder itself, so a lookup reads the slot
// and the name, and a name held once (the common case) needs nothing more.
struct NameSlot
{
    uint32_t hash;
    const char *name;               // null for an empty slot
    const SearchPath *location;     // the first holder
    const ZqdFileEntry *entry;
    int more;                       // the next holder, -1 when none
};

struct NameIndex
{
    NameSlot *slots;
    uint32_t slotMask;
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

void FS_FreeNameIndex()
{
    fs_nameIndexGeneration.store(0, std::memory_order_relaxed);
    if (fs_nameIndex.slots)
        Z_Free(fs_nameIndex.slots);
    if (fs_nameIndex.holders)
        Z_Free(fs_nameIndex.holders);
    fs_nameIndex = NameIndex{};
}

// The slot of a name's hash and name, or the empty slot where it would go.
NameSlot *FS_NameSlot(const NameIndex &index, uint32_t hash, const char *name)
{
    for (uint32_t i = hash & index.slotMask;; i = (i + 1) & index.slotMask)
    {
        NameSlot *slot = &index.slots[i];
        if (!slot->name || (slot->hash == hash && FS_NamesMatch(slot->name, name)))
            return slot;
    }
}

void FS_BuildNameIndex()
{
    FS_FreeNameIndex();
    int members = 0;
    for (const SearchPath *sp = searchPathHead; sp; sp = sp->next)
    {
        if (sp->zqd)
            members += sp->zqd->memberCount;
    }
    uint32_t slotCount = 16;
    while (slotCount < (uint32_t)members * 2u)
        slotCount *= 2;
    fs_nameIndex.slots = (NameSlot *)Z_Malloc((int)(slotCount * sizeof(NameSlot)));
    memset(fs_nameIndex.slots, 0, slotCount * sizeof(NameSlot));
    fs_nameIndex.slotMask = slotCount - 1;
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
            uint32_t hash = FS_NameIndexHash(entry->name);
            NameSlot *slot = FS_NameSlot(fs_nameIndex, hash, entry->name);
            if (!slot->name)
            {
                slot->hash = hash;
                slot->name = entry->name;
                slot->location = sp;
                slot->entry = entry;
                slot->more = -1;
                continue;
            }
            // Entries go in directory order: of two members with one name in
            // one archive, the later wins, as in the archive's buckets.
            const SearchPath **lastLocation = &slot->location;
            const ZqdFileEntry **lastEntry = &slot->entry;
            int *link = &slot->more;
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
} // namespace

static constexpr FsPathFold FS_MakePathFold()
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

extern const FsPathFold fs_pathFold = FS_MakePathFold();

uint32_t FS_NameIndexHashOfFolded(const char *folded, int len)
{
    // Four characters a step (the name is padded with zeros to a multiple
    // of four), then the bits spread over the whole word: the table takes
    // the low ones.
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

uint32_t FS_NameIndexHash(const char *name)
{
    char folded[FS_MAX_OSPATH + 4];
    int len = 0;
    for (; name[len] && len < FS_MAX_OSPATH; ++len)
        folded[len] = (char)fs_pathFold.fold[(unsigned char)name[len]];
    memset(folded + len, 0, 4);
    return FS_NameIndexHashOfFolded(folded, len);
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

FsNameHolders FS_FindNameHolders(const char *name, uint32_t hash)
{
    if (!FS_NameIndexIsCurrent())
    {
        AcquireSRWLockExclusive(&fs_nameIndexLock);
        if (!FS_NameIndexIsCurrent())
            FS_BuildNameIndex();
        ReleaseSRWLockExclusive(&fs_nameIndexLock);
    }
    const NameSlot *slot = FS_NameSlot(fs_nameIndex, hash, name);
    FsNameHolders holders;
    holders.slot = slot->name ? slot : nullptr;
    holders.next = -2;
    return holders;
}

bool FS_NextNameHolder(FsNameHolders *holders, const SearchPath **location, const ZqdFileEntry **entry)
{
    const NameSlot *slot = (const NameSlot *)holders->slot;
    if (!slot)
        return false;
    if (holders->next == -2)
    {
        *location = slot->location;
        *entry = slot->entry;
        holders->next = slot->more;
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
    const NameSlot *slot = (const NameSlot *)holders.slot;
    if (!slot)
        return nullptr;
    if (slot->location == location)
        return slot->entry;
    for (int i = slot->more; i >= 0; i = fs_nameIndex.holders[i].next)
    {
        if (fs_nameIndex.holders[i].location == location)
            return fs_nameIndex.holders[i].entry;
    }
    return nullptr;
}
