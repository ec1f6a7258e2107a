// The zone stream: block positions, the position stack, deferred reads, the
// reference tables and the checked pointer rules that the layout walkers use.
#include "database/db_layout.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "core/core.h"

namespace
{
// One entry of the position stack. DB_PopStreamPos always uses prevBlock, but uses pos only when
// the block being left is block 0.
struct DbStreamFrame
{
    uint32_t pos;       // the pushed block's position at the push
    int prevBlock;
};

// A read put off by Load_Stream: its place in the block is already taken, but its bytes arrive in
// DB_ReadDeferredStreams.
struct DbDeferred
{
    void *dest;
    uint32_t size;
};

// A run of count records of one kind at offset of its block.
struct DbRecordRun
{
    uint32_t offset;
    uint32_t count;
    const DbRecordKind *kind;
};

// A four-byte cell in the virtual block through which later references reach an asset header. kind
// holds the asset type, and filled stays false until DB_FillAliasSlot has stored the header.
struct DbAliasSlot
{
    uint32_t offset;
    int kind;
    bool filled;
};

// All state of one zone load. DB_InitStreams starts it afresh, so an abandoned load leaves no
// stack depth, deferred read or record run behind for the next one.
struct DbStream
{
    XZoneMemoryBlock blocks[MAX_XFILE_COUNT];
    uint32_t pos[MAX_XFILE_COUNT];          // position of every block, as an offset
    int block;                              // the current block
    DbStreamFrame stack[DB_STREAM_STACK_SIZE];
    int depth;
    DbDeferred deferred[DB_DEFERRED_MAX];
    int deferredCount;
    int walkDepth;
    // One list per block, kept in ascending offset order because DB_ResolveRecordRun searches it
    // by bisection. Appending keeps that order as positions only grow, and block 0 drops its
    // released runs when it steps back.
    std::vector<DbRecordRun> runs[MAX_XFILE_COUNT];
    std::vector<DbAliasSlot> aliasSlots;    // block 4, in offset order
};

DbStream db_stream;

// Blocks that end in a terminating zero, so any text in them ends inside.
bool DB_BlockEndsInZero(int block)
{
    // The two physical blocks are the ones DB_AllocZoneMemory gives no spare bytes, so there is no
    // room for a zero after them.
    return block != XFILE_BLOCK_PHYSICAL_RUNTIME && block != XFILE_BLOCK_PHYSICAL;
}

// Splits a stream reference into a checked block and offset; the range of
// bytes after the offset must lie inside the block.
void DB_SplitRef(uint32_t ref, uint32_t bytes, int *block, uint32_t *offset)
{
    // References are stored plus one; below that, the top 3 bits pick the block and the low 29 the
    // offset. For example 0x80000011 becomes 0x80000010, which is block 4, offset 16.
    uint32_t v = ref - 1;
    int b = (int)(v >> 29);
    uint32_t off = v & 0x1FFFFFFF;
    if (b >= MAX_XFILE_COUNT || !db_stream.blocks[b].data)
        DB_ZoneCorrupt();
    uint32_t size = db_stream.blocks[b].size;
    // Testing off first keeps size - off from wrapping below zero. With bytes 0, an offset equal
    // to the size still passes.
    if (off > size || bytes > size - off)
        DB_ZoneCorrupt();
    *block = b;
    *offset = off;
}

// Stream fields are four bytes wide and hold a marker or reference until a pointer of the same
// width replaces them. memcpy reads them whatever the field's declared type.
uint32_t DB_FieldValue(const void *field)
{
    uint32_t value;
    memcpy(&value, field, 4);
    return value;
}

void DB_SetField(void *field, const void *value)
{
    memcpy(field, &value, 4);
}
} // namespace

// ---------------------------------------------------------------------------
// Blocks and positions

void DB_InitStreams(XZoneMemoryBlock *blocks)
{
    // Record runs and alias slots of an earlier zone must go first, since their offsets would
    // otherwise be matched against the new blocks.
    DB_ShutdownStreams();
    for (int i = 0; i < MAX_XFILE_COUNT; ++i)
    {
        db_stream.blocks[i] = blocks[i];
        db_stream.pos[i] = 0;
        // The zero lands one byte past the block's size, in the extra room DB_AllocZoneMemory
        // adds, so it takes nothing from the stream's own space.
        if (blocks[i].data && blocks[i].size && DB_BlockEndsInZero(i))
            blocks[i].data[blocks[i].size] = 0;
    }
    db_stream.block = XFILE_BLOCK_TEMP;
    db_stream.depth = 0;
    db_stream.deferredCount = 0;
    db_stream.walkDepth = 0;
}

void DB_ShutdownStreams()
{
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    for (std::vector<DbRecordRun> &runs : db_stream.runs)
        std::vector<DbRecordRun>().swap(runs);
    std::vector<DbAliasSlot>().swap(db_stream.aliasSlots);
}

// Makes blockIndex current. The saved position is that of the block being entered, not of the one
// being left, because it serves to release block 0 on the way out.
void DB_PushStreamPos(int blockIndex)
{
    if (db_stream.depth == DB_STREAM_STACK_SIZE)
        DB_ZoneCorrupt();
    DbStreamFrame &frame = db_stream.stack[db_stream.depth++];
    frame.pos = db_stream.pos[blockIndex];
    frame.prevBlock = db_stream.block;
    db_stream.block = blockIndex;
}

// Returns to the block that was current before the matching push. Blocks other than 0 keep what
// was taken from them, so data loaded there stays in place after the pop.
void DB_PopStreamPos()
{
    if (db_stream.depth == 0)
        DB_ZoneCorrupt();
    const DbStreamFrame &frame = db_stream.stack[--db_stream.depth];
    if (db_stream.block == XFILE_BLOCK_TEMP)
    {
        // Everything taken from block 0 since the push is released; so are
        // the records entered for it.
        db_stream.pos[XFILE_BLOCK_TEMP] = frame.pos;
        std::vector<DbRecordRun> &runs = db_stream.runs[XFILE_BLOCK_TEMP];
        // Runs are in offset order, so the released ones are at the tail. Left in, they would let
        // a reference match a record whose memory has been reused.
        while (!runs.empty() && runs.back().offset >= frame.pos)
            runs.pop_back();
    }
    db_stream.block = frame.prevBlock;
}

int DB_GetStreamBlock()
{
    return db_stream.block;
}

char *DB_GetStreamPos()
{
    return db_stream.blocks[db_stream.block].data + db_stream.pos[db_stream.block];
}

char *DB_AlignStreamPos(uint32_t align)
{
    uint32_t &pos = db_stream.pos[db_stream.block];
    // align must be a power of two for the mask to work: position 13 with align 4 gives 16 & ~3 =
    // 16, and position 16 stays at 16. A sum that wraps comes out below pos and is refused.
    uint32_t aligned = (pos + align - 1) & ~(align - 1);
    // Alignment never takes a position further than one step past the end.
    if (aligned < pos)
        DB_ZoneCorrupt();
    pos = aligned;
    return DB_GetStreamPos();
}

uint32_t DB_StreamBytesLeft()
{
    uint32_t size = db_stream.blocks[db_stream.block].size;
    uint32_t pos = db_stream.pos[db_stream.block];
    // Alignment may have moved the position past the end, so the subtraction is guarded and yields
    // 0 instead of a huge count.
    return pos < size ? size - pos : 0;
}

// Fills size bytes at the current position and advances it. How they are filled depends on the
// block: zeroed, queued for later, or read at once. Nothing happens when atStreamStart is false or
// size is 0.
void Load_Stream(bool atStreamStart, void *dest, uint32_t size)
{
    if (!atStreamStart || !size)
        return;
    // dest has to be the stream position itself, so callers align first and load before anything
    // else moves the current block.
    if (size > DB_StreamBytesLeft() || dest != DB_GetStreamPos())
        DB_ZoneCorrupt();
    switch (db_stream.block)
    {
    case XFILE_BLOCK_RUNTIME:
        // Runtime data takes no bytes from the file; it just starts as zeros.
        memset(dest, 0, size);
        break;
    case XFILE_BLOCK_LARGE_RUNTIME:
    case XFILE_BLOCK_PHYSICAL_RUNTIME:
        if (db_stream.deferredCount == DB_DEFERRED_MAX)
            DB_ZoneCorrupt();
        // Only the destination is noted here. The position still advances below, so later offsets
        // come out right although the contents must not be relied on yet.
        db_stream.deferred[db_stream.deferredCount].dest = dest;
        db_stream.deferred[db_stream.deferredCount].size = size;
        ++db_stream.deferredCount;
        break;
    default:
        DB_ReadXFile(dest, size);
        break;
    }
    db_stream.pos[db_stream.block] += size;
}

// Reads the queued pieces in the order they were queued, which has to match their order in the
// file.
void DB_ReadDeferredStreams()
{
    for (int i = 0; i < db_stream.deferredCount; ++i)
        DB_ReadXFile(db_stream.deferred[i].dest, db_stream.deferred[i].size);
    db_stream.deferredCount = 0;
}

// ---------------------------------------------------------------------------
// Checks

uint32_t DB_StreamBytes(int64_t count, uint32_t elemSize)
{
    // Turns a count from the zone into a byte size that fits the current block. The result depends
    // on the position, so alignment must come first.
    if (count < 0)
        DB_ZoneCorrupt();
    uint64_t bytes = (uint64_t)count * elemSize;
    // Dividing back detects a product that wrapped in 64 bits; the test on count avoids dividing
    // by zero.
    if (count && bytes / (uint64_t)count != elemSize)
        DB_ZoneCorrupt();
    if (bytes > DB_StreamBytesLeft())
        DB_ZoneCorrupt();
    return (uint32_t)bytes;
}

// Notes loaded records so that later references can be checked against them. The block they were
// loaded into must still be current, as the offset is taken from its start. Without a kind, or
// with no records, nothing is entered.
void DB_RegisterRecords(const void *data, int64_t count, const DbRecordKind *kind)
{
    if (!kind || count <= 0)
        return;
    int b = db_stream.block;
    DbRecordRun run;
    run.offset = (uint32_t)((const char *)data - db_stream.blocks[b].data);
    run.count = (uint32_t)count;
    run.kind = kind;
    db_stream.runs[b].push_back(run);
}

void *DB_ResolveRef(uint32_t ref, uint32_t bytes)
{
    int block;
    uint32_t offset;
    DB_SplitRef(ref, bytes, &block, &offset);
    return db_stream.blocks[block].data + offset;
}

namespace
{
// A reference to count consecutive records of kind, all inside one run that
// was loaded before.
void *DB_ResolveRecordRun(uint32_t ref, const DbRecordKind *kind, int64_t count)
{
    int block;
    uint32_t offset;
    DB_SplitRef(ref, kind->size, &block, &offset);
    const std::vector<DbRecordRun> &runs = db_stream.runs[block];
    // Finds the first run that starts after offset; the one before it is the only run that can
    // contain the offset.
    auto after = std::upper_bound(runs.begin(), runs.end(), offset,
                                  [](uint32_t off, const DbRecordRun &run) { return off < run.offset; });
    if (after == runs.begin())
        DB_ZoneCorrupt();
    const DbRecordRun &run = *(after - 1);
    uint32_t into = offset - run.offset;
    // Kinds are compared by address, and the offset must fall on a record boundary, so a reference
    // into the middle of a record is refused.
    if (run.kind != kind || into % kind->size != 0)
        DB_ZoneCorrupt();
    uint32_t index = into / kind->size;
    // With a run of 5 records of 12 bytes at offset 100, a reference to offset 124 has index 2, so
    // a count of up to 3 passes and 4 is refused.
    if (index >= run.count || count < 0 || (uint64_t)count > (uint64_t)(run.count - index))
        DB_ZoneCorrupt();
    return db_stream.blocks[block].data + offset;
}
} // namespace

void *DB_ResolveRecordRef(uint32_t ref, const DbRecordKind *kind)
{
    return DB_ResolveRecordRun(ref, kind, 1);
}

const char *DB_ResolveStringRef(uint32_t ref)
{
    int block;
    uint32_t offset;
    // One byte is enough to check: the zero after the block ends the text at the latest. That is
    // why blocks without such a zero are refused next.
    DB_SplitRef(ref, 1, &block, &offset);
    if (!DB_BlockEndsInZero(block))
        DB_ZoneCorrupt();
    return db_stream.blocks[block].data + offset;
}

void DB_EnterWalk()
{
    // Limits how deeply walks nest, so that zone data cannot drive the recursion without bound.
    // Each entry needs a matching DB_LeaveWalk.
    if (++db_stream.walkDepth > DB_MAX_WALK_DEPTH)
        DB_ZoneCorrupt();
}

void DB_LeaveWalk()
{
    --db_stream.walkDepth;
}

// ---------------------------------------------------------------------------
// Pointer rules

void *DB_LoadInline(void *field, int64_t count, uint32_t elemSize, uint32_t align, const DbRecordKind *kind)
{
    // Any value other than null means that the data comes next in the current block; the value
    // itself is not looked at. With a count of 0 the result is still a non-null address.
    if (DB_FieldValue(field) == DB_STREAM_NULL)
        return nullptr;
    char *data = DB_AlignStreamPos(align);
    uint32_t bytes = DB_StreamBytes(count, elemSize);
    DB_SetField(field, data);
    Load_Stream(true, data, bytes);
    // Registering right after the load, before a caller walks the records and loads what they
    // point to, keeps the block's runs in offset order.
    DB_RegisterRecords(data, count, kind);
    return data;
}

void *DB_LoadRuntime(void *field, int64_t count, uint32_t elemSize, uint32_t align)
{
    if (DB_FieldValue(field) == DB_STREAM_NULL)
        return nullptr;
    // The space is taken from the zero-filled block, and it stays taken after the pop since only
    // block 0 is rolled back.
    DB_PushStreamPos(XFILE_BLOCK_RUNTIME);
    void *data = DB_LoadInline(field, count, elemSize, align, nullptr);
    DB_PopStreamPos();
    return data;
}

// Returns the data only when it was loaded by this call. For a reference to earlier data the field
// is set but the result is null, so a caller can tell that there are no new records to walk.
void *DB_LoadShared(void *field, int64_t count, uint32_t elemSize, uint32_t align, const DbRecordKind *kind)
{
    uint32_t value = DB_FieldValue(field);
    if (value == DB_STREAM_NULL)
        return nullptr;
    if (value == DB_STREAM_FOLLOWS)
        return DB_LoadInline(field, count, elemSize, align, kind);
    void *data;
    if (kind)
    {
        // Every record the field describes must be one loaded before.
        data = DB_ResolveRecordRun(value, kind, count);
    }
    else
    {
        if (count < 0 || (uint64_t)count * elemSize > 0xFFFFFFFFu)
            DB_ZoneCorrupt();
        data = DB_ResolveRef(value, (uint32_t)(count * elemSize));
    }
    DB_SetField(field, data);
    return nullptr;
}

// Leaves the field null, points it at text in a block, or loads the text that follows. The return
// value equals the final field in each case.
const char *DB_LoadXString(const char **field)
{
    uint32_t value = DB_FieldValue(field);
    if (value == DB_STREAM_NULL)
        return nullptr;
    if (value != DB_STREAM_FOLLOWS)
    {
        *field = DB_ResolveStringRef(value);
        return *field;
    }
    int block = db_stream.block;
    // Text must be readable at once to find its end, so the large runtime block, whose reads are
    // deferred, cannot hold text that follows.
    if (!DB_BlockEndsInZero(block) || block == XFILE_BLOCK_LARGE_RUNTIME)
        DB_ZoneCorrupt();
    char *text = DB_GetStreamPos();
    *field = text;
    if (block == XFILE_BLOCK_RUNTIME)
    {
        // A zero-filled block: the text ends at its first byte.
        Load_Stream(true, text, 1);
        return text;
    }
    // Read from the stream up to its NUL, which must come inside the block.
    uint32_t room = DB_StreamBytesLeft();
    uint32_t length = DB_ReadXFileText(text, room);
    // The length counts the NUL: for "abc" the position moves by 4, and the next item starts right
    // after it.
    db_stream.pos[block] += length;
    // The reader stops early only after the NUL: the text's last byte needs
    // a look only when the whole room was read.
    if (!length || (length == room && text[length - 1]))
        DB_ZoneCorrupt();
    return text;
}

// Gives the same result as calling DB_LoadXString on each field in turn, but batches neighbouring
// fields whose texts follow.
void DB_LoadXStringArray(const char **fields, int64_t count)
{
    // Texts that follow in a row (a table's cells) are read in one call.
    enum { RUN_MAX = 256 };
    uint32_t ends[RUN_MAX];
    int64_t i = 0;
    while (i < count)
    {
        int block = db_stream.block;
        // Nulls, references and zero-filled texts read nothing from the file, so they go one by
        // one and end a batch.
        if (DB_FieldValue(&fields[i]) != DB_STREAM_FOLLOWS || block == XFILE_BLOCK_RUNTIME)
        {
            DB_LoadXString(&fields[i++]);
            continue;
        }
        if (!DB_BlockEndsInZero(block) || block == XFILE_BLOCK_LARGE_RUNTIME)
            DB_ZoneCorrupt();
        uint32_t run = 1;
        // A batch stops at the first field that is not a following text or at RUN_MAX: 600 such
        // fields in a row go as 256, 256 and 88.
        while (run < RUN_MAX && i + run < count && DB_FieldValue(&fields[i + run]) == DB_STREAM_FOLLOWS)
            ++run;
        char *text = DB_GetStreamPos();
        uint32_t room = DB_StreamBytesLeft();
        // Fields the texts would overwrite are read one text at a time, as
        // each text's field is read only once the texts before it are in.
        if ((const char *)(fields + i + run) > text && (const char *)(fields + i) < text + room)
        {
            DB_LoadXString(&fields[i++]);
            continue;
        }
        uint32_t found = DB_ReadXFileTexts(text, room, run, ends);
        uint32_t start = 0;
        // Each entry of ends is the offset just past a text's NUL. For "ab", "" and "c" they are
        // 3, 4 and 6, so the fields get offsets 0, 3 and 4 and the position then moves by 6.
        for (uint32_t k = 0; k < found; ++k)
        {
            fields[i + k] = text + start;
            start = ends[k];
        }
        if (found < run)
        {
            // The text read last had no NUL in the block's room.
            fields[i + found] = text + start;
            db_stream.pos[block] += room;
            DB_ZoneCorrupt();
        }
        db_stream.pos[block] += start;
        i += run;
    }
}

// ---------------------------------------------------------------------------
// Alias slots and asset references

uint32_t *DB_AllocAliasSlot(int kind)
{
    // The slot lives in the virtual block whichever block is current, and the pop below brings the
    // caller's block back.
    DB_PushStreamPos(XFILE_BLOCK_VIRTUAL);
    uint32_t *slot = (uint32_t *)DB_AlignStreamPos(4);
    if (DB_StreamBytesLeft() < 4)
        DB_ZoneCorrupt();
    *slot = 0;
    DbAliasSlot entry;
    entry.offset = db_stream.pos[XFILE_BLOCK_VIRTUAL];
    entry.kind = kind;
    // Until the asset has been added, a reference to its own slot from inside its walk is refused.
    entry.filled = false;
    // Slots are appended at growing offsets, which keeps the list sorted for DB_FindAliasSlot.
    db_stream.aliasSlots.push_back(entry);
    db_stream.pos[XFILE_BLOCK_VIRTUAL] += 4;
    DB_PopStreamPos();
    return slot;
}

namespace
{
// Matches the exact start of a slot only. The returned pointer goes stale once another slot is
// appended, so callers look the entry up afresh by offset.
DbAliasSlot *DB_FindAliasSlot(uint32_t offset)
{
    std::vector<DbAliasSlot> &slots = db_stream.aliasSlots;
    auto at = std::lower_bound(slots.begin(), slots.end(), offset,
                               [](const DbAliasSlot &slot, uint32_t off) { return slot.offset < off; });
    return at != slots.end() && at->offset == offset ? &*at : nullptr;
}
} // namespace

void DB_FillAliasSlot(uint32_t *slot, void *value)
{
    DB_SetField(slot, value);
    uint32_t offset = (uint32_t)((char *)slot - db_stream.blocks[XFILE_BLOCK_VIRTUAL].data);
    if (DbAliasSlot *entry = DB_FindAliasSlot(offset))
        entry->filled = true;
}

void *DB_ResolveAliasRef(uint32_t ref, int kind)
{
    int block;
    uint32_t offset;
    DB_SplitRef(ref, 4, &block, &offset);
    DbAliasSlot *entry = block == XFILE_BLOCK_VIRTUAL ? DB_FindAliasSlot(offset) : nullptr;
    // The slot must have been filled already and with an asset of the same type; otherwise the
    // four bytes there are not a usable header.
    if (!entry || !entry->filled || entry->kind != kind)
        DB_ZoneCorrupt();
    void *value;
    memcpy(&value, db_stream.blocks[block].data + offset, 4);
    return value;
}

// Loads, adds or looks up the asset a field refers to and leaves its header in the field. Shared
// layouts keep their record in the current block, while others use block 0 as scratch space and
// are referred to later through alias slots.
void *DB_LoadAssetRef(void **field, const DbAssetLayout *layout)
{
    uint32_t value = DB_FieldValue(field);
    if (value == DB_STREAM_NULL)
        return nullptr;
    if (layout->shared)
    {
        // The record lands in the current block; a reference names a record
        // of this type loaded before and is not added again.
        if (value != DB_STREAM_FOLLOWS)
        {
            *field = DB_ResolveRecordRef(value, layout->kind);
            return *field;
        }
        char *record = DB_AlignStreamPos(4);
        Load_Stream(true, record, DB_StreamBytes(1, layout->recordSize));
        DB_RegisterRecords(record, 1, layout->kind);
        *field = record;
        // What the record points to goes to the virtual block, so the walk runs with that block
        // current.
        DB_PushStreamPos(XFILE_BLOCK_VIRTUAL);
        layout->walk(record);
        DB_PopStreamPos();
        *field = layout->add ? layout->add(layout->type, record) : DB_LoadAddAsset(layout->type, record);
        return *field;
    }
    if (value != DB_STREAM_FOLLOWS && value != DB_STREAM_FOLLOWS_ALIAS)
    {
        *field = DB_ResolveAliasRef(value, layout->type);
        return *field;
    }
    DB_PushStreamPos(XFILE_BLOCK_TEMP);
    char *record = DB_AlignStreamPos(4);
    // The slot is taken before the walk, since the walk also draws on the virtual block and a
    // different order would shift the offsets that references name.
    uint32_t *slot = value == DB_STREAM_FOLLOWS_ALIAS ? DB_AllocAliasSlot(layout->type) : nullptr;
    *field = record;
    Load_Stream(true, record, DB_StreamBytes(1, layout->recordSize));
    DB_PushStreamPos(XFILE_BLOCK_VIRTUAL);
    layout->walk(record);
    DB_PopStreamPos();
    // The walk has to be finished first, so that the record handed over has its pointers resolved.
    void *header = layout->add ? layout->add(layout->type, record) : DB_LoadAddAsset(layout->type, record);
    *field = header;
    if (slot)
        DB_FillAliasSlot(slot, header);
    // This releases the record's bytes in block 0 for the next asset, so from here on the header
    // must be used, not the record.
    DB_PopStreamPos();
    return header;
}

// The field first holds a name in string form and then the asset found under it, so one field
// serves for both. A null name gives a null asset.
void *DB_LoadAssetByName(void **field, XAssetType type)
{
    const char *name = DB_LoadXString((const char **)field);
    *field = name ? DB_LoadFindAsset(type, name) : nullptr;
    return *field;
}

// ---------------------------------------------------------------------------
// Services behind the rules

void *DB_LoadAddAsset(XAssetType type, void *record)
{
    XAssetHeader header;
    header.data = record;
    const DbLoaderHooks *hooks = DB_GetLoaderHooks();
    // An installed hook takes the place of DB_AddAsset; with no hooks, or with this one unset, the
    // normal call is used.
    return (hooks && hooks->addAsset ? hooks->addAsset(type, header) : DB_AddAsset(type, header)).data;
}

void *DB_LoadFindAsset(XAssetType type, const char *name)
{
    const DbLoaderHooks *hooks = DB_GetLoaderHooks();
    // Each hook is tested on its own, so replacing the lookup does not require replacing the add
    // as well.
    return (hooks && hooks->findAssetHeader ? hooks->findAssetHeader(type, name)
                                            : DB_FindAssetHeader(type, name, true, -1)).data;
}
