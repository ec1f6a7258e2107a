// Zone writer layout: replays the loader's stream state over the node tree,
// so every record lands in the block and at the offset where the loader will
// put it, and emits the inflated zone stream in the loader's read order.
#include "tools/zonewriter/zw_local.h"

#include <string.h>

namespace
{

// A saved state for Pop: the block that was current before the push, and where the entered block
// stood at that moment.
struct ZwStackEntry
{
    uint32_t position;
    int block;
};

// State of one walk. A block's position and the length of the output are separate counts:
// alignment and alias slots move the first without adding a byte to the second.
struct ZwWalk
{
    ZwZone *zone;
    std::vector<uint8_t> *out;
    // Nodes whose bytes go behind everything else in the stream, kept in the order the walk met
    // them.
    std::vector<const ZwNode *> deferred;
    std::vector<ZwStackEntry> stack;
    uint32_t pos[ZW_BLOCK_COUNT];
    // The peak of pos per block. It becomes the block's size, because block 0 is rewound and its
    // final position would be too small.
    uint32_t high[ZW_BLOCK_COUNT];
    int cur;
    uint32_t maxDepth;
    // Once set, Emit does nothing more and the walk unwinds without balancing the stack, as the
    // build then drops the stream.
    bool failed;
};

void Fail(ZwWalk &w, const std::string &message)
{
    ZW_Fail(w.zone, message);
    w.failed = true;
}

void Advance(ZwWalk &w, uint32_t size)
{
    // The sum is made in 64 bits so that a huge size cannot wrap round and pass the test. On
    // failure the position stays as it was.
    uint64_t end = static_cast<uint64_t>(w.pos[w.cur]) + size;
    if (end > ZW_MAX_BLOCK_OFFSET)
    {
        Fail(w, "block " + std::to_string(w.cur) + " grows past the 29-bit offset range");
        return;
    }
    w.pos[w.cur] = static_cast<uint32_t>(end);
    if (w.pos[w.cur] > w.high[w.cur])
        w.high[w.cur] = w.pos[w.cur];
}

// The mask works only for a power of two. From position 13 with align 8, (13 + 7) & ~7 gives 16,
// so the block advances by 3; no padding is written to the stream.
void Align(ZwWalk &w, uint32_t align)
{
    uint64_t aligned = (static_cast<uint64_t>(w.pos[w.cur]) + align - 1) & ~static_cast<uint64_t>(align - 1);
    Advance(w, static_cast<uint32_t>(aligned - w.pos[w.cur]));
}

void Push(ZwWalk &w, int block)
{
    // Each block keeps its own position, so the saved-position slots of the
    // loader are pos[] itself; the stack holds what a pop restores.
    w.stack.push_back(ZwStackEntry{w.pos[block], w.cur});
    w.cur = block;
    if (w.stack.size() > w.maxDepth)
        w.maxDepth = static_cast<uint32_t>(w.stack.size());
    if (w.zone->options.checkLimits && w.stack.size() > ZW_MAX_STREAM_DEPTH)
        Fail(w, "records nest deeper than the loader's position stack (" +
                    std::to_string(ZW_MAX_STREAM_DEPTH) + ")");
}

// Only block 0 goes back to its saved position, so the next asset reuses its space: a 100-byte
// asset entered at 0 leaves the position at 0 and the peak at 100. The other blocks keep growing.
void Pop(ZwWalk &w)
{
    ZwStackEntry entry = w.stack.back();
    w.stack.pop_back();
    if (w.cur == ZW_BLOCK_TEMP)
        w.pos[ZW_BLOCK_TEMP] = entry.position;
    w.cur = entry.block;
}

void Patch(ZwWalk &w, const ZwNode *parent, uint32_t offset, uint32_t value)
{
    // The address is taken anew for each patch, since emitting a child can make the output vector
    // move its storage. The parent must have a stream offset, which Emit ensures by refusing
    // pointer fields in the runtime blocks.
    uint8_t *p = w.out->data() + parent->streamOffset + offset;
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

void Emit(ZwWalk &w, ZwNode *node);

// Reserves four bytes in the virtual block for an asset and notes where they lie, so that later
// alias references can name them.
void AllocAliasSlot(ZwWalk &w, ZwNode *asset)
{
    Push(w, ZW_BLOCK_VIRTUAL);
    Align(w, 4);
    asset->hasAlias = true;
    asset->aliasOffset = w.pos[ZW_BLOCK_VIRTUAL];
    Advance(w, 4); // the slot is written by the loader, not read from the stream
    Pop(w);
}

// Returns the value the field holds in the stream.
uint32_t Visit(ZwWalk &w, const ZwAttach &a)
{
    ZwNode *target = a.target.node;
    switch (a.kind)
    {
    case ZW_ATTACH_NULL:
        return 0;
    case ZW_ATTACH_FOLLOWS:
        // A child without a block of its own stays in the current one and adds no stack level.
        if (a.block != ZW_BLOCK_CURRENT)
            Push(w, a.block);
        Align(w, a.align);
        Emit(w, target);
        if (a.block != ZW_BLOCK_CURRENT)
            Pop(w);
        return a.marker;
    case ZW_ATTACH_TEXT:
        Emit(w, target);
        return ZW_MARKER_FOLLOWS;
    case ZW_ATTACH_REF:
        // The walk runs in read order, so an unwritten target is one the loader would not have
        // placed yet either; its offset is still unknown here.
        if (!target->written)
        {
            Fail(w, "a reference names data that is not written before it");
            return 0;
        }
        if (target->block == ZW_BLOCK_TEMP)
        {
            Fail(w, "a reference names data in block 0, which is released after its asset");
            return 0;
        }
        return ZW_MakeStreamRef(target->block, target->offset + a.target.base);
    case ZW_ATTACH_ASSET:
    {
        // Either side can ask for the slot: this field, or an alias reference elsewhere that
        // marked the asset.
        bool alias = a.alias || target->wantAlias;
        Push(w, ZW_BLOCK_TEMP);
        Align(w, 4);
        // The slot is taken before the asset is emitted. Taken afterwards, it would lie behind the
        // asset's own virtual data and shift all those offsets.
        if (alias)
            AllocAliasSlot(w, target);
        Emit(w, target);
        Pop(w);
        return alias ? ZW_MARKER_ALIAS : ZW_MARKER_FOLLOWS;
    }
    case ZW_ATTACH_ALIAS_REF:
        if (!target->written || !target->hasAlias)
        {
            Fail(w, "an alias reference names an asset that is not written before it");
            return 0;
        }
        return ZW_MakeStreamRef(ZW_BLOCK_VIRTUAL, target->aliasOffset);
    }
    return 0;
}

// Places one node at the current position, which the caller has already aligned, then walks its
// pointer fields depth first. Each child is complete, with its own children, before the next field
// is visited.
void Emit(ZwWalk &w, ZwNode *node)
{
    if (w.failed)
        return;
    if (node->written)
    {
        Fail(w, "a node is written twice");
        return;
    }
    // Set before the children are walked, so a child may refer back to its parent, and a node
    // attached beneath itself ends in the error above instead of endless recursion.
    node->written = true;
    node->block = w.cur;
    node->offset = w.pos[w.cur];
    uint32_t size = ZW_Size(ZwRec{node, 0});
    switch (w.cur)
    {
    case ZW_BLOCK_RUNTIME:
    case ZW_BLOCK_LARGE_RUNTIME:
    case ZW_BLOCK_PHYSICAL_RUNTIME:
        if (!node->attaches.empty())
        {
            Fail(w, "data in block " + std::to_string(w.cur) +
                        " cannot have pointer fields: the loader walks them before it holds their bytes");
            return;
        }
        // ZW_BLOCK_RUNTIME data takes up block space but has no bytes in the stream. The other two
        // kinds are queued, and an empty node is left out of the queue.
        if (w.cur != ZW_BLOCK_RUNTIME && size)
        {
            // A reserved node holds no bytes of its own, so zeros are made for the read at the
            // end.
            if (node->reserved)
                node->bytes.assign(node->reserved, 0);
            w.deferred.push_back(node);
            if (w.zone->options.checkLimits && w.deferred.size() > ZW_MAX_DEFERRED)
                Fail(w, "more deferred reads than the loader's list holds (" +
                            std::to_string(ZW_MAX_DEFERRED) + ")");
        }
        break;
    default:
        node->streamOffset = static_cast<uint32_t>(w.out->size());
        if (node->reserved)
            w.out->insert(w.out->end(), node->reserved, 0);
        else
            w.out->insert(w.out->end(), node->bytes.begin(), node->bytes.end());
        break;
    }
    // The whole node is counted before its children, so they land behind it and never between its
    // fields.
    Advance(w, size);
    if (node->childBlock != ZW_BLOCK_CURRENT)
        Push(w, node->childBlock);
    for (const ZwAttach &a : node->attaches)
    {
        // The field's value is known only after the child has been placed, so the parent goes out
        // first and is patched here.
        uint32_t value = Visit(w, a);
        if (w.failed)
            return;
        Patch(w, node, a.offset, value);
    }
    if (node->childBlock != ZW_BLOCK_CURRENT)
        Pop(w);
}

void ResetResults(ZwNode &node)
{
    node.written = false;
    node.block = -1;
    node.offset = 0;
    node.streamOffset = ZW_NOT_IN_STREAM;
    node.hasAlias = false;
    node.aliasOffset = 0;
}

void PutU32(std::vector<uint8_t> &out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

// Lays out the zone and fills the stream: header, list head, script strings, assets, then deferred
// data. Returns false with an empty stream and the message in error; an error already recorded on
// the zone stops it before any layout.
bool ZW_BuildStream(ZwZone *zone, std::vector<uint8_t> *stream, std::string *error)
{
    stream->clear();
    for (ZwNode &node : zone->nodes)
        ResetResults(node);
    memset(zone->blockSize, 0, sizeof(zone->blockSize));
    zone->maxDepth = 0;
    zone->deferredCount = 0;
    zone->fields.clear();
    if (!zone->error.empty())
    {
        *error = zone->error;
        return false;
    }

    // The list and the array are nodes of a scratch zone so that the caller's
    // zone stays as built and can be laid out again.
    ZwZone scratch;
    scratch.options = zone->options;

    ZwNode *list = nullptr;
    if (!zone->scriptStrings.empty())
    {
        list = ZW_NewNode(&scratch, static_cast<uint32_t>(4 * zone->scriptStrings.size()));
        list->zone = zone;
        std::vector<ZwNode *> texts(zone->scriptStrings.size(), nullptr);
        for (size_t i = 0; i < zone->scriptStrings.size(); ++i)
        {
            const ZwScrEntry &entry = zone->scriptStrings[i];
            ZwAttach a;
            a.offset = static_cast<uint32_t>(4 * i);
            a.align = 1;
            a.block = ZW_BLOCK_CURRENT;
            a.marker = ZW_MARKER_FOLLOWS;
            a.alias = false;
            a.target = ZwRec{nullptr, 0};
            if (entry.kind == ZW_SCR_NULL)
            {
                a.kind = ZW_ATTACH_NULL;
            }
            else if (entry.kind == ZW_SCR_TEXT)
            {
                ZwRec text = ZW_Text(&scratch, entry.text.c_str());
                texts[i] = text.node;
                a.kind = ZW_ATTACH_TEXT;
                a.target = text;
            }
            else
            {
                a.kind = ZW_ATTACH_REF;
                // The entry must name an earlier one of kind ZW_SCR_TEXT, as only those fill
                // texts[]. With text at entry 0 and a reference to 0 at entry 2, field 8 gets the
                // stream reference of the first text.
                a.target = ZwRec{texts[entry.ref], 0};
            }
            list->attaches.push_back(a);
        }
    }

    ZwNode *array = nullptr;
    if (!zone->assets.empty())
    {
        array = ZW_NewNode(&scratch, static_cast<uint32_t>(8 * zone->assets.size()));
        for (size_t i = 0; i < zone->assets.size(); ++i)
        {
            const ZwAssetEntry &entry = zone->assets[i];
            PutU32(array->bytes, 8 * i, static_cast<uint32_t>(entry.type));
            PutU32(array->bytes, 8 * i + 4, entry.rawHeader);
            // The raw header is already in place. An attach of kind NULL would make the walk patch
            // it to 0.
            if (entry.kind == ZW_ATTACH_NULL)
                continue;
            ZwAttach a;
            a.kind = entry.kind;
            // An entry is the type, then the header field: asset 3 has its type at 24 and its
            // pointer at 28.
            a.offset = static_cast<uint32_t>(8 * i + 4);
            a.align = 4;
            a.block = ZW_BLOCK_CURRENT;
            a.marker = ZW_MARKER_FOLLOWS;
            a.alias = entry.alias;
            a.target = entry.node;
            array->attaches.push_back(a);
        }
    }
    if (!scratch.error.empty())
    {
        ZW_Fail(zone, scratch.error);
        *error = zone->error;
        return false;
    }

    // The 36-byte header and 16-byte list head are zeroed first and belong to no block. Nodes are
    // appended from byte 52, so their stream offsets already include both.
    stream->assign(36 + 16, 0);
    PutU32(*stream, 36 + 0, static_cast<uint32_t>(zone->scriptStrings.size()));
    PutU32(*stream, 36 + 4, list ? ZW_MARKER_FOLLOWS : 0);
    PutU32(*stream, 36 + 8, static_cast<uint32_t>(zone->assets.size()));
    PutU32(*stream, 36 + 12, array ? ZW_MARKER_FOLLOWS : 0);

    ZwWalk w;
    w.zone = zone;
    w.out = stream;
    memset(w.pos, 0, sizeof(w.pos));
    memset(w.high, 0, sizeof(w.high));
    // The walk starts in block 0 with an empty stack; this base level does not count towards the
    // depth.
    w.cur = ZW_BLOCK_TEMP;
    w.maxDepth = 0;
    w.failed = false;

    if (list)
    {
        Push(w, ZW_BLOCK_VIRTUAL);
        Align(w, 4);
        Emit(w, list);
        Pop(w);
    }
    if (array && !w.failed)
    {
        Push(w, ZW_BLOCK_VIRTUAL);
        Align(w, 4);
        Emit(w, array);
        Pop(w);
    }
    if (w.failed)
    {
        *error = zone->error;
        stream->clear();
        return false;
    }
    for (const ZwNode *node : w.deferred)
        stream->insert(stream->end(), node->bytes.begin(), node->bytes.end());

    uint64_t total = 0;
    for (int i = 0; i < ZW_BLOCK_COUNT; ++i)
    {
        zone->blockSize[i] = w.high[i];
        total += w.high[i];
        // Sizes fill bytes 8 to 35, room for seven blocks; an eighth would overwrite the list head
        // at 36.
        PutU32(*stream, 8 + 4 * i, w.high[i]);
    }
    PutU32(*stream, 0, static_cast<uint32_t>(total > 0xFFFFFFFFu ? 0xFFFFFFFFu : total));
    PutU32(*stream, 4, zone->externalSize);
    zone->maxDepth = w.maxDepth;
    zone->deferredCount = static_cast<uint32_t>(w.deferred.size());
    // This must happen before returning, because the scratch nodes, the asset array among them,
    // are destroyed with this function.
    if (zone->options.reportFields)
        ZW_CollectFields(zone, array, scratch.nodes);
    return true;
}

// --- results -------------------------------------------------------------------

int ZW_BlockOf(ZwRec rec)
{
    return rec.node && rec.node->written ? rec.node->block : -1;
}

// 0 is also a valid offset, so use ZW_BlockOf to tell an unwritten record, which gives -1, from
// one at the start of its block.
uint32_t ZW_OffsetOf(ZwRec rec)
{
    return rec.node && rec.node->written ? rec.node->offset + rec.base : 0;
}

uint32_t ZW_StreamRef(ZwRec rec)
{
    if (!rec.node || !rec.node->written)
        return 0;
    return ZW_MakeStreamRef(rec.node->block, rec.node->offset + rec.base);
}

uint32_t ZW_AliasSlotRef(ZwRec asset)
{
    if (!asset.node || !asset.node->written || !asset.node->hasAlias)
        return 0;
    return ZW_MakeStreamRef(ZW_BLOCK_VIRTUAL, asset.node->aliasOffset);
}

// Counts from the start of the inflated stream, header included. Deferred data gives
// ZW_NOT_IN_STREAM although its bytes are appended at the end.
uint32_t ZW_StreamOffsetOf(ZwRec rec)
{
    if (!rec.node || !rec.node->written || rec.node->streamOffset == ZW_NOT_IN_STREAM)
        return ZW_NOT_IN_STREAM;
    return rec.node->streamOffset + rec.base;
}

uint32_t ZW_BlockSize(const ZwZone *zone, int block)
{
    return block >= 0 && block < ZW_BLOCK_COUNT ? zone->blockSize[block] : 0;
}

// The deepest stack of the last build. An aliased asset in the asset array reaches 3: the array,
// the asset, then its slot.
uint32_t ZW_MaxStreamDepth(const ZwZone *zone)
{
    return zone->maxDepth;
}

uint32_t ZW_DeferredCount(const ZwZone *zone)
{
    return zone->deferredCount;
}
