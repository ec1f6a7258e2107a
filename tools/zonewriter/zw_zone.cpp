// Zone writer: zones, nodes, plain fields, pointer fields, script strings and
// the asset array, as the caller builds them before layout.
#include "tools/zonewriter/zw_local.h"

#include <string.h>

// Holds the zone as the caller builds it: nodes of raw bytes, the pointer fields that link them,
// the script-string table and the asset array. A ZwRec is a view, a node plus a base offset, and
// field writes through it pass one bounds check. Pointer fields are only recorded here, in call
// order, with a marker or zero as their first value. Errors do not stop the caller: the zone keeps
// the first message, and calls on a null record mostly do nothing, so ZW_Error needs a look once
// building is done.
ZwOptions ZW_DefaultOptions()
{
    ZwOptions options;
    memcpy(options.magic, "ZQffu100", 8);
    options.version = 387;
    options.level = 6;
    options.checkLimits = true;
    options.reportFields = false;
    return options;
}

// The caller owns the zone and releases it with ZW_DestroyZone.
ZwZone *ZW_CreateZone()
{
    ZwZone *zone = new ZwZone();
    zone->options = ZW_DefaultOptions();
    zone->externalSize = 0;
    memset(zone->blockSize, 0, sizeof(zone->blockSize));
    zone->maxDepth = 0;
    zone->deferredCount = 0;
    return zone;
}

void ZW_DestroyZone(ZwZone *zone)
{
    // The nodes go with the zone, so no ZwRec made from it may be used afterwards.
    delete zone;
}

void ZW_SetOptions(ZwZone *zone, const ZwOptions &options)
{
    // Replaces all options at once; to change a single one, start from ZW_DefaultOptions.
    zone->options = options;
}

void ZW_SetExternalSize(ZwZone *zone, uint32_t externalSize)
{
    zone->externalSize = externalSize;
}

// An empty text means nothing has failed so far. The reference is valid only while the zone
// exists.
const std::string &ZW_Error(const ZwZone *zone)
{
    return zone->error;
}

void ZW_Fail(ZwZone *zone, const std::string &message)
{
    // Later messages are dropped, as they may only be consequences of the first.
    if (zone->error.empty())
        zone->error = message;
}

// Packs the block into the top three bits and the offset into the lower 29, then adds 1 so that
// block 0, offset 0 does not look like a null pointer. Block 4 with offset 0x10 gives 0x80000011.
// The offset must stay below 2^29.
uint32_t ZW_MakeStreamRef(int block, uint32_t offset)
{
    return ((static_cast<uint32_t>(block) << 29) | offset) + 1;
}

// Records and pointer fields keep the returned address, so the zone's node container must not move
// its elements as it grows.
ZwNode *ZW_NewNode(ZwZone *zone, uint32_t size)
{
    zone->nodes.emplace_back();
    ZwNode *node = &zone->nodes.back();
    node->zone = zone;
    // Bytes start at zero, so a field nobody sets is written as 0 or null.
    node->bytes.assign(size, 0);
    node->reserved = 0;
    node->childBlock = ZW_BLOCK_CURRENT;
    node->isText = false;
    node->wantAlias = false;
    node->placements = 0;
    node->written = false;
    node->block = -1;
    node->offset = 0;
    node->streamOffset = ZW_NOT_IN_STREAM;
    node->hasAlias = false;
    node->aliasOffset = 0;
    return node;
}

// --- nodes -----------------------------------------------------------------

ZwRec ZW_Record(ZwZone *zone, uint32_t size)
{
    return ZwRec{ZW_NewNode(zone, size), 0};
}

ZwRec ZW_Array(ZwZone *zone, uint32_t elemSize, uint32_t count)
{
    // Multiplied in 64 bits, because 65536 elements of 65536 bytes would wrap to 0 in 32 bits and
    // pass the check.
    uint64_t size = static_cast<uint64_t>(elemSize) * count;
    if (size > ZW_MAX_BLOCK_OFFSET)
    {
        ZW_Fail(zone, "array of " + std::to_string(count) + " x " + std::to_string(elemSize) +
                          " bytes is larger than a block");
        size = 0;
    }
    return ZW_Record(zone, static_cast<uint32_t>(size));
}

// The node has a size but no bytes, so ZW_Size reports it while any attempt to set a field in it
// fails.
ZwRec ZW_Reserve(ZwZone *zone, uint32_t size)
{
    ZwRec rec = ZW_Record(zone, 0);
    rec.node->reserved = size;
    return rec;
}

ZwRec ZW_Data(ZwZone *zone, const void *data, uint32_t size)
{
    ZwRec rec = ZW_Record(zone, size);
    // With size 0 the data pointer may be null, which memcpy does not allow.
    if (size)
        memcpy(rec.node->bytes.data(), data, size);
    return rec;
}

ZwRec ZW_TextN(ZwZone *zone, const char *text, uint32_t length)
{
    if (memchr(text, 0, length))
        ZW_Fail(zone, "text holds a NUL byte; the loader would stop there");
    // The extra byte is already zero and ends the text.
    ZwRec rec = ZW_Record(zone, length + 1);
    memcpy(rec.node->bytes.data(), text, length);
    // Marks the node so that ZW_FieldPtr refuses field writes into it.
    rec.node->isText = true;
    return rec;
}

ZwRec ZW_Text(ZwZone *zone, const char *text)
{
    return ZW_TextN(zone, text, static_cast<uint32_t>(strlen(text)));
}

ZwRec ZW_Asset(ZwZone *zone, uint32_t size)
{
    ZwRec rec = ZW_Record(zone, size);
    rec.node->childBlock = ZW_BLOCK_VIRTUAL;
    return rec;
}

// Makes a view into the same node without checking the offset; a bad one shows up when a field is
// set.
ZwRec ZW_Sub(ZwRec rec, uint32_t offset)
{
    return ZwRec{rec.node, rec.base + offset};
}

ZwRec ZW_Elem(ZwRec array, uint32_t index, uint32_t elemSize)
{
    // Element 3 of an array of 8-byte elements starts 24 bytes after the array's base.
    return ZwRec{array.node, array.base + index * elemSize};
}

uint32_t ZW_Size(ZwRec rec)
{
    if (!rec.node)
        return 0;
    uint32_t size = rec.node->reserved ? rec.node->reserved : static_cast<uint32_t>(rec.node->bytes.size());
    // A view that starts past the end has size 0 instead of wrapping to a huge number.
    return rec.base > size ? 0 : size - rec.base;
}

// --- plain fields ------------------------------------------------------------

static uint8_t *ZW_FieldPtr(ZwRec rec, uint32_t offset, uint32_t width)
{
    // A null record is skipped without an error here, unlike a field outside its record.
    if (!rec.node)
        return nullptr;
    // Added in 64 bits so that a large base or offset cannot wrap around and seem to fit.
    uint64_t end = static_cast<uint64_t>(rec.base) + offset + width;
    if (end > rec.node->bytes.size())
    {
        ZW_Fail(rec.node->zone, "field at " + std::to_string(rec.base + offset) + " (" +
                                    std::to_string(width) + " bytes) lies outside its " +
                                    std::to_string(rec.node->bytes.size()) + "-byte record");
        return nullptr;
    }
    if (rec.node->isText)
    {
        ZW_Fail(rec.node->zone, "a text has no fields");
        return nullptr;
    }
    return rec.node->bytes.data() + rec.base + offset;
}

// Writes the lowest byte first whatever the host's byte order: 387 in four bytes becomes 83 01 00
// 00 in hex.
static void ZW_PutLE(uint8_t *p, uint32_t value, uint32_t width)
{
    for (uint32_t i = 0; i < width; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

static void ZW_PutField(ZwRec rec, uint32_t offset, uint32_t value, uint32_t width, bool number,
                        bool scriptString)
{
    uint8_t *p = ZW_FieldPtr(rec, offset, width);
    if (!p)
        return;
    ZW_PutLE(p, value, width);
    // Integer fields are also listed with their place and width, and script-string indexes are
    // flagged. Floats and pointers go through the same function but stay off this list.
    if (number)
        rec.node->numbers.push_back(ZwNumberField{rec.base + offset, static_cast<uint8_t>(width), scriptString});
}

void ZW_SetU8(ZwRec rec, uint32_t offset, uint8_t value)
{
    ZW_PutField(rec, offset, value, 1, true, false);
}

void ZW_SetU16(ZwRec rec, uint32_t offset, uint16_t value)
{
    ZW_PutField(rec, offset, value, 2, true, false);
}

void ZW_SetU32(ZwRec rec, uint32_t offset, uint32_t value)
{
    ZW_PutField(rec, offset, value, 4, true, false);
}

void ZW_SetI32(ZwRec rec, uint32_t offset, int32_t value)
{
    ZW_SetU32(rec, offset, static_cast<uint32_t>(value));
}

// Stored as bits and not listed as a number field, which sets it apart from ZW_SetU32 with the
// same bits.
void ZW_SetF32(ZwRec rec, uint32_t offset, float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    ZW_PutField(rec, offset, bits, 4, false, false);
}

void ZW_SetBytes(ZwRec rec, uint32_t offset, const void *data, uint32_t size)
{
    // The bounds are checked even for size 0; only the copy is skipped.
    if (uint8_t *p = ZW_FieldPtr(rec, offset, size))
        if (size)
            memcpy(p, data, size);
}

// --- pointer fields ----------------------------------------------------------

static bool ZW_IsPowerOfTwo(uint32_t value)
{
    return value && !(value & (value - 1));
}

// Checks the field and the child, stores the field's first value and records
// the visit. Returns false (with the zone's error set) on misuse.
static bool ZW_AddAttach(ZwRec rec, uint32_t offset, const ZwAttach &attach, uint32_t value)
{
    if (!rec.node)
        return false;
    ZwZone *zone = rec.node->zone;
    if (!ZW_FieldPtr(rec, offset, 4))
        return false;
    if (attach.target.node && attach.target.node->zone != zone)
    {
        ZW_Fail(zone, "a pointer field refers to a node of another zone");
        return false;
    }
    // These three kinds give the child its place in the output, which a node can have only once.
    // References and nulls place nothing and skip the checks below.
    bool placesChild = attach.kind == ZW_ATTACH_FOLLOWS || attach.kind == ZW_ATTACH_TEXT ||
                       attach.kind == ZW_ATTACH_ASSET;
    if (placesChild)
    {
        if (attach.target.base != 0)
        {
            ZW_Fail(zone, "following data must be a whole node, not a view inside one");
            return false;
        }
        if (attach.target.node == rec.node)
        {
            ZW_Fail(zone, "a record cannot follow itself");
            return false;
        }
        // Counts the placement and tests the old value in one step, so the first use passes and
        // the second fails. ZW_AddAsset uses the same counter.
        if (attach.target.node->placements++)
        {
            ZW_Fail(zone, "a node follows in two places; refer to the second with ZW_Ref");
            return false;
        }
    }
    // Alignment matters only for plain following data; the other kinds keep the default of 1.
    if (attach.kind == ZW_ATTACH_FOLLOWS && !ZW_IsPowerOfTwo(attach.align))
    {
        ZW_Fail(zone, "alignment " + std::to_string(attach.align) + " is not a power of two");
        return false;
    }
    if (attach.block != ZW_BLOCK_CURRENT && (attach.block < 0 || attach.block >= ZW_BLOCK_COUNT))
    {
        ZW_Fail(zone, "block " + std::to_string(attach.block) + " does not exist");
        return false;
    }
    ZwAttach stored = attach;
    // The offset is stored relative to the node, not the view: a field at 4 in a view based at 24
    // is recorded at 28.
    stored.offset = rec.base + offset;
    ZW_PutField(rec, offset, value, 4, false, false);
    // Appended in call order, so callers must attach fields in the order the loader walks them.
    rec.node->attaches.push_back(stored);
    return true;
}

static ZwAttach ZW_MakeAttach(ZwAttachKind kind, ZwRec target)
{
    ZwAttach attach;
    attach.kind = kind;
    attach.offset = 0;
    attach.align = 1;
    attach.block = ZW_BLOCK_CURRENT;
    attach.marker = ZW_MARKER_FOLLOWS;
    attach.alias = false;
    attach.target = target;
    return attach;
}

// Records a visit with the value 0, unlike a field that was never touched and has no visit.
static void ZW_AttachNull(ZwRec rec, uint32_t offset)
{
    ZW_AddAttach(rec, offset, ZW_MakeAttach(ZW_ATTACH_NULL, ZwRec{nullptr, 0}), 0);
}

void ZW_Inline(ZwRec rec, uint32_t offset, ZwRec child, uint32_t align, int block, uint32_t marker)
{
    if (!child.node)
    {
        ZW_AttachNull(rec, offset);
        return;
    }
    // A marker of 0 could not be told from a null pointer.
    if (marker == 0 && rec.node)
    {
        ZW_Fail(rec.node->zone, "the marker of following data cannot be 0");
        return;
    }
    ZwAttach attach = ZW_MakeAttach(ZW_ATTACH_FOLLOWS, child);
    attach.align = align;
    attach.block = block;
    attach.marker = marker;
    ZW_AddAttach(rec, offset, attach, marker);
}

void ZW_Shared(ZwRec rec, uint32_t offset, ZwRec child, uint32_t align)
{
    ZW_Inline(rec, offset, child, align, ZW_BLOCK_CURRENT, ZW_MARKER_FOLLOWS);
}

ZwRec ZW_InlineBytes(ZwRec rec, uint32_t offset, const void *data, uint32_t size, uint32_t align,
                     int block)
{
    if (!rec.node)
        return ZwRec{nullptr, 0};
    // The child is returned so the caller can set its fields or refer to it elsewhere.
    ZwRec child = ZW_Data(rec.node->zone, data, size);
    ZW_Inline(rec, offset, child, align, block);
    return child;
}

// Points at data that has its place elsewhere. The target may be a view inside a node, and one
// node may be referred to many times. The field holds 0 for now, and the attach entry keeps the
// target.
void ZW_Ref(ZwRec rec, uint32_t offset, ZwRec target)
{
    if (!target.node)
    {
        ZW_AttachNull(rec, offset);
        return;
    }
    ZW_AddAttach(rec, offset, ZW_MakeAttach(ZW_ATTACH_REF, target), 0);
}

void ZW_String(ZwRec rec, uint32_t offset, const char *text)
{
    if (!rec.node)
        return;
    if (!text)
    {
        ZW_AttachNull(rec, offset);
        return;
    }
    // Each call makes a new text node, so equal texts are not shared.
    ZW_AddAttach(rec, offset, ZW_MakeAttach(ZW_ATTACH_TEXT, ZW_Text(rec.node->zone, text)),
                 ZW_MARKER_FOLLOWS);
}

void ZW_AssetRef(ZwRec rec, uint32_t offset, ZwRec asset, bool aliasSlot)
{
    if (!asset.node)
    {
        ZW_AttachNull(rec, offset);
        return;
    }
    ZwAttach attach = ZW_MakeAttach(ZW_ATTACH_ASSET, asset);
    attach.alias = aliasSlot;
    // The marker in the field tells the loader whether the asset also wants an alias slot.
    ZW_AddAttach(rec, offset, attach, aliasSlot ? ZW_MARKER_ALIAS : ZW_MARKER_FOLLOWS);
}

void ZW_AliasRef(ZwRec rec, uint32_t offset, ZwRec asset)
{
    if (!asset.node)
    {
        ZW_AttachNull(rec, offset);
        return;
    }
    // The alias slot is requested only once the field is accepted, so a refused call leaves the
    // asset unchanged.
    if (ZW_AddAttach(rec, offset, ZW_MakeAttach(ZW_ATTACH_ALIAS_REF, asset), 0))
        asset.node->wantAlias = true;
}

// Builds a four-byte record whose only field points to the name, so an asset can be given by name
// without its data.
void ZW_ByNameStub(ZwRec rec, uint32_t offset, const char *name)
{
    if (!rec.node)
        return;
    if (!name)
    {
        ZW_AttachNull(rec, offset);
        return;
    }
    ZwRec stub = ZW_Record(rec.node->zone, 4);
    ZW_String(stub, 0, name);
    ZW_Shared(rec, offset, stub, 4);
}

// --- script strings ----------------------------------------------------------

static uint16_t ZW_AddScrEntry(ZwZone *zone, ZwScrEntryKind kind, const char *text, uint16_t ref)
{
    // Indexes are 16 bits wide, 0 to 65535, so the table is full at 65536 entries. The 0 returned
    // on failure is also a usable index, which leaves the zone's error as the only sign.
    if (zone->scriptStrings.size() >= 65536)
    {
        ZW_Fail(zone, "more than 65536 script strings");
        return 0;
    }
    ZwScrEntry entry;
    entry.kind = kind;
    entry.text = text ? text : "";
    entry.ref = ref;
    zone->scriptStrings.push_back(entry);
    return static_cast<uint16_t>(zone->scriptStrings.size() - 1);
}

// Returns the existing index when the text was added this way before, otherwise adds it.
uint16_t ZW_ScriptString(ZwZone *zone, const char *text)
{
    auto found = zone->scriptStringIndex.find(text);
    if (found != zone->scriptStringIndex.end())
        return found->second;
    // Entry 0 is kept for the null string, so in a new zone the first text gets index 1.
    if (zone->scriptStrings.empty())
        ZW_AddScrEntry(zone, ZW_SCR_NULL, nullptr, 0);
    uint16_t index = ZW_AddScrEntry(zone, ZW_SCR_TEXT, text, 0);
    zone->scriptStringIndex[text] = index;
    return index;
}

void ZW_SetScriptString(ZwRec rec, uint32_t offset, const char *text)
{
    // A null text stores index 0 and adds nothing to the table.
    if (rec.node)
        ZW_PutField(rec, offset, text ? ZW_ScriptString(rec.node->zone, text) : 0, 2, true, true);
}

uint16_t ZW_ScriptStringNullEntry(ZwZone *zone)
{
    return ZW_AddScrEntry(zone, ZW_SCR_NULL, nullptr, 0);
}

uint16_t ZW_ScriptStringTextEntry(ZwZone *zone, const char *text)
{
    // Adds an entry even if the text is already there, and does not enter it in the lookup index,
    // so ZW_ScriptString will not find it.
    return ZW_AddScrEntry(zone, ZW_SCR_TEXT, text, 0);
}

uint16_t ZW_ScriptStringRefEntry(ZwZone *zone, uint16_t earlierTextEntry)
{
    // The bound is the current size, so only an entry already added can be named; a reference to a
    // null or to another reference is refused.
    if (earlierTextEntry >= zone->scriptStrings.size() ||
        zone->scriptStrings[earlierTextEntry].kind != ZW_SCR_TEXT)
    {
        ZW_Fail(zone, "script-string entry " + std::to_string(earlierTextEntry) +
                          " is not an earlier text entry");
        return 0;
    }
    return ZW_AddScrEntry(zone, ZW_SCR_REF, nullptr, earlierTextEntry);
}

uint32_t ZW_ScriptStringCount(const ZwZone *zone)
{
    return static_cast<uint32_t>(zone->scriptStrings.size());
}

// --- the asset array ---------------------------------------------------------

static bool ZW_CheckAssetType(ZwZone *zone, int type)
{
    if (type < 0 || type >= ZW_TYPE_COUNT)
    {
        ZW_Fail(zone, "asset type " + std::to_string(type) + " does not exist");
        return false;
    }
    return true;
}

// The types whose array entries the loader walks; the others consume nothing.
static bool ZW_TypeHasWalker(int type)
{
    switch (type)
    {
    case ZW_TYPE_XMODELPIECES:
    case ZW_TYPE_UI_MAP:
    case ZW_TYPE_AITYPE:
    case ZW_TYPE_MPTYPE:
    case ZW_TYPE_CHARACTER:
    case ZW_TYPE_XMODELALIAS:
        return false;
    default:
        return true;
    }
}

// Adds an asset that is placed by its array entry. It must be a whole node of this zone that has
// no place yet, whether under a pointer field or another entry.
void ZW_AddAsset(ZwZone *zone, int type, ZwRec asset, bool aliasSlot)
{
    if (!ZW_CheckAssetType(zone, type))
        return;
    if (!ZW_TypeHasWalker(type))
    {
        ZW_Fail(zone, std::string("the loader reads no data for type '") + ZW_AssetTypeName(type) +
                          "'; add its entry with ZW_AddAssetRaw");
        return;
    }
    if (!asset.node || asset.node->zone != zone || asset.base != 0)
    {
        ZW_Fail(zone, "an asset entry needs a whole node of its zone");
        return;
    }
    if (asset.node->placements++)
    {
        ZW_Fail(zone, "an asset follows in two places; refer to the second with ZW_AddAssetRef");
        return;
    }
    ZwAssetEntry entry;
    entry.type = type;
    // String tables are written as plain following data and never get an alias slot, even when one
    // is asked for.
    entry.kind = type == ZW_TYPE_STRINGTABLE ? ZW_ATTACH_FOLLOWS : ZW_ATTACH_ASSET;
    entry.node = asset;
    entry.alias = aliasSlot && type != ZW_TYPE_STRINGTABLE;
    entry.rawHeader = 0;
    zone->assets.push_back(entry);
}

void ZW_AddAssetRef(ZwZone *zone, int type, ZwRec earlier)
{
    if (!ZW_CheckAssetType(zone, type))
        return;
    if (!ZW_TypeHasWalker(type))
    {
        ZW_Fail(zone, std::string("the loader reads no data for type '") + ZW_AssetTypeName(type) +
                          "'; add its entry with ZW_AddAssetRaw");
        return;
    }
    if (!earlier.node || earlier.node->zone != zone)
    {
        ZW_Fail(zone, "an asset reference needs a node of its zone");
        return;
    }
    ZwAssetEntry entry;
    entry.type = type;
    // Matches ZW_AddAsset: a string table is referred to directly, other assets through the alias
    // slot requested below.
    entry.kind = type == ZW_TYPE_STRINGTABLE ? ZW_ATTACH_REF : ZW_ATTACH_ALIAS_REF;
    entry.node = earlier;
    entry.alias = false;
    entry.rawHeader = 0;
    if (entry.kind == ZW_ATTACH_ALIAS_REF)
        earlier.node->wantAlias = true;
    zone->assets.push_back(entry);
}

// Adds an entry with a fixed header value and no node. The type is not checked, so it also takes
// the types the other two functions refuse.
void ZW_AddAssetRaw(ZwZone *zone, int type, uint32_t header)
{
    ZwAssetEntry entry;
    entry.type = type;
    entry.kind = ZW_ATTACH_NULL;
    entry.node = ZwRec{nullptr, 0};
    entry.alias = false;
    entry.rawHeader = header;
    zone->assets.push_back(entry);
}

uint32_t ZW_AssetCount(const ZwZone *zone)
{
    // References and raw entries count too, so this can exceed the number of asset nodes.
    return static_cast<uint32_t>(zone->assets.size());
}
