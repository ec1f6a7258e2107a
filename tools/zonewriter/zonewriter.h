// Zone writer: builds fast files ("ZQffu100", version 387) from records that
// a caller lays out in memory, byte for byte as the zone loader walks them.
//
// It is portable C++17 (no Windows headers) and is used two ways: linked into
// the test programs, which build zones in memory, and as the host program
// `zonewriter <source> <out.ff>` that turns the text descriptions under data/
// into the default zones at build time.
//
// ---------------------------------------------------------------------------
// How a zone is described
//
// A zone is a tree of data nodes. A node is a run of bytes that the loader
// consumes in one piece (a record, an array of records, a text, a block of
// plain data). Its pointer fields are filled by attaching child nodes to
// them, in the order the loader's walker visits the fields; a child's own
// pointer fields are walked completely before the next field of its parent.
// Nothing is laid out until ZW_BuildStream: it then replays the loader's
// stream state (seven blocks, current block and position, the position stack,
// alignment, block 0 rewinding on pop, alias slots, deferral) over the tree,
// so every node's block and offset, and so every stream reference, is known.
//
// A ZwRec is a view of a node at a byte offset: the node itself (base 0), an
// element of an array node (ZW_Elem) or a record embedded in place in a
// larger one (ZW_Sub). Setters and attaches take offsets relative to the view,
// so one function can fill a record wherever it lies.
//
// The five pointer rules, and how to write a field of each:
//   1 inline   ZW_Inline(rec, off, child, align [, block]): the field holds -1
//              and the child follows at the next position aligned to `align`;
//              with `block` the walker first makes that block current (1: zero
//              filled, no stream bytes; 5: large data, usually align 2048).
//   2 shared   ZW_Shared(rec, off, child, align) writes -1 and the child
//              follows (as rule 1); ZW_Ref(rec, off, target) writes the stream
//              reference of data written earlier (any node or view).
//   3 string   ZW_String(rec, off, text): -1 and the text follows, unaligned,
//              with its NUL; a null text writes 0. ZW_Ref to an earlier text
//              (ZW_Text node) shares it.
//   4 asset    ZW_AssetRef(rec, off, asset [, aliasSlot]): -1 (or -2 with an
//              alias slot) and the asset follows: block 0 is pushed, the
//              position aligned to 4, for -2 a 4-byte slot taken in block 4,
//              the asset node written, block 0 popped (rewound).
//              ZW_AliasRef(rec, off, asset) refers to the alias slot of an
//              asset written earlier; that asset then gets a slot on its own.
//              A reference walked like an asset without being one (through
//              block 0, with an alias slot, but not added: image load
//              definitions) is ZW_AssetRef with a ZW_Record node, whose
//              children stay in block 0.
//   5 by name  ZW_String with the asset's name (the loader looks it up), or
//              ZW_ByNameStub for the fields that point at a 4-byte record
//              holding only the name (rule 2 around rule 3).
// A field left without an attach keeps whatever the caller stored (0 by
// default): crafted-zone tests store odd values there with ZW_SetU32.
// Script-string fields: ZW_SetScriptString(rec, off, text) stores the 16-bit
// index of `text` in the zone's script-string list.
//
// Asset records: ZW_Asset(zone, size) makes a node whose own bytes land where
// the rule-4 walk puts them (block 0) and whose children are walked with
// block 4 current, as every top-level record of the layouts. An asset node is
// either added to the zone's asset array (ZW_AddAsset) or attached to a field
// of another asset (ZW_AssetRef), never both.
//
// Adding a type: write `ZwRec ZW_Build<Type>(ZwZone*, ...)` that makes the
// top-level node with ZW_Asset, sets its plain fields and attaches its
// pointer fields in walk order (children built with ZW_Record/ZW_Array and
// filled the same way), and `void ZW_Add<Type>(...)` that passes the result to
// ZW_AddAsset with the type number. Types that other assets refer to keep
// the ZW_Build form public so callers can attach them with ZW_AssetRef.
//
// Adding a line kind to the text descriptions: a case in zw_source.cpp that
// reads its arguments and calls the type's ZW_Add<Type>.
//
// Errors: building never aborts. The first misuse (an offset outside the
// record, a reference to data not yet written, a node written twice, a block
// 1 or deferred node with pointer fields, a loader limit exceeded) is kept
// and returned by ZW_BuildStream / ZW_WriteZone as text.
// ---------------------------------------------------------------------------
#pragma once

#include <stdint.h>
#include <string>
#include <vector>

struct ZwZone;
struct ZwNode;

// A view of a node's bytes at an offset.
struct ZwRec
{
    ZwNode *node;
    uint32_t base;
};

enum
{
    ZW_BLOCK_TEMP = 0,
    ZW_BLOCK_RUNTIME = 1,          // zero-filled, no stream bytes
    ZW_BLOCK_LARGE_RUNTIME = 2,    // deferred
    ZW_BLOCK_PHYSICAL_RUNTIME = 3, // deferred
    ZW_BLOCK_VIRTUAL = 4,
    ZW_BLOCK_LARGE = 5,
    ZW_BLOCK_PHYSICAL = 6,
    ZW_BLOCK_COUNT = 7,
    ZW_BLOCK_CURRENT = -1, // attach in whatever block is current
};

// Field values with a meaning of their own.
constexpr uint32_t ZW_MARKER_NULL = 0;
constexpr uint32_t ZW_MARKER_FOLLOWS = 0xFFFFFFFFu; // -1
constexpr uint32_t ZW_MARKER_ALIAS = 0xFFFFFFFEu;   // -2: asset follows and gets an alias slot

// Loader limits the writer checks by default.
enum
{
    ZW_MAX_STREAM_DEPTH = 64,
    ZW_MAX_DEFERRED = 4096,
    ZW_MAX_BLOCK_OFFSET = 0x1FFFFFFF,
};

// Asset type numbers of the asset array.
enum ZwAssetType
{
    ZW_TYPE_XMODELPIECES = 0,
    ZW_TYPE_PHYSPRESET = 1,
    ZW_TYPE_PHYSCONSTRAINTS = 2,
    ZW_TYPE_DESTRUCTIBLEDEF = 3,
    ZW_TYPE_XANIM = 4,
    ZW_TYPE_XMODEL = 5,
    ZW_TYPE_MATERIAL = 6,
    ZW_TYPE_TECHSET = 7,
    ZW_TYPE_IMAGE = 8,
    ZW_TYPE_SOUND = 9,
    ZW_TYPE_LOADED_SOUND = 10,
    ZW_TYPE_COL_MAP_SP = 11,
    ZW_TYPE_COL_MAP_MP = 12,
    ZW_TYPE_COM_MAP = 13,
    ZW_TYPE_GAME_MAP_SP = 14,
    ZW_TYPE_GAME_MAP_MP = 15,
    ZW_TYPE_MAP_ENTS = 16,
    ZW_TYPE_GFX_MAP = 17,
    ZW_TYPE_LIGHTDEF = 18,
    ZW_TYPE_UI_MAP = 19,
    ZW_TYPE_FONT = 20,
    ZW_TYPE_MENUFILE = 21,
    ZW_TYPE_MENU = 22,
    ZW_TYPE_LOCALIZE = 23,
    ZW_TYPE_WEAPON = 24,
    ZW_TYPE_SNDDRIVERGLOBALS = 25,
    ZW_TYPE_FX = 26,
    ZW_TYPE_IMPACTFX = 27,
    ZW_TYPE_AITYPE = 28,
    ZW_TYPE_MPTYPE = 29,
    ZW_TYPE_CHARACTER = 30,
    ZW_TYPE_XMODELALIAS = 31,
    ZW_TYPE_RAWFILE = 32,
    ZW_TYPE_STRINGTABLE = 33,
    ZW_TYPE_PACKINDEX = 34,
    ZW_TYPE_COUNT = 35,
};

// Type name as zones and messages spell it ("rawfile"), null when out of range.
const char *ZW_AssetTypeName(int type);
// Type number of a name, -1 when unknown.
int ZW_AssetTypeForName(const char *name);

// File header and packing. Defaults: "ZQffu100", 387, zlib level 6.
struct ZwOptions
{
    char magic[8];
    uint32_t version;
    int level;         // zlib level 0..9
    bool checkLimits;  // refuse what the loader's fixed tables cannot hold
};
ZwOptions ZW_DefaultOptions();

// --- zones -----------------------------------------------------------------

ZwZone *ZW_CreateZone();
void ZW_DestroyZone(ZwZone *zone);
void ZW_SetOptions(ZwZone *zone, const ZwOptions &options);
// The externalSize word of the size record (progress estimate only).
void ZW_SetExternalSize(ZwZone *zone, uint32_t externalSize);
// The first misuse recorded while building, empty when none.
const std::string &ZW_Error(const ZwZone *zone);

// --- nodes -----------------------------------------------------------------

// A zero-filled record (or any run of bytes) of `size` bytes.
ZwRec ZW_Record(ZwZone *zone, uint32_t size);
// `count` records of `elemSize` bytes consumed in one piece; walk element i
// through ZW_Elem(array, i, elemSize).
ZwRec ZW_Array(ZwZone *zone, uint32_t elemSize, uint32_t count);
// `size` zero bytes that take no memory here: for the zero-filled tables of
// block 1 (a reservation written in a streamed block is `size` zero bytes).
ZwRec ZW_Reserve(ZwZone *zone, uint32_t size);
// Plain bytes (copied).
ZwRec ZW_Data(ZwZone *zone, const void *data, uint32_t size);
// A text with its NUL (rule 3 data); usable as a ZW_Ref target.
ZwRec ZW_Text(ZwZone *zone, const char *text);
ZwRec ZW_TextN(ZwZone *zone, const char *text, uint32_t length);
// A top-level asset record: bytes in block 0 under rule 4, children in block 4.
ZwRec ZW_Asset(ZwZone *zone, uint32_t size);

// Views.
ZwRec ZW_Sub(ZwRec rec, uint32_t offset);
ZwRec ZW_Elem(ZwRec array, uint32_t index, uint32_t elemSize);
// Bytes of the view's node from the view's base (for checks and tests).
uint32_t ZW_Size(ZwRec rec);

// Plain fields (little-endian), offsets relative to the view.
void ZW_SetU8(ZwRec rec, uint32_t offset, uint8_t value);
void ZW_SetU16(ZwRec rec, uint32_t offset, uint16_t value);
void ZW_SetU32(ZwRec rec, uint32_t offset, uint32_t value);
void ZW_SetI32(ZwRec rec, uint32_t offset, int32_t value);
void ZW_SetF32(ZwRec rec, uint32_t offset, float value);
void ZW_SetBytes(ZwRec rec, uint32_t offset, const void *data, uint32_t size);

// --- pointer fields, in walk order -------------------------------------------

// Rule 1. A null child (node == nullptr) stores 0. `marker` is the non-zero
// value stored in the field (the loader takes any non-zero value as "follows").
void ZW_Inline(ZwRec rec, uint32_t offset, ZwRec child, uint32_t align,
               int block = ZW_BLOCK_CURRENT, uint32_t marker = ZW_MARKER_FOLLOWS);
// Rule 1 with plain bytes (copied) as the child; returns the child.
ZwRec ZW_InlineBytes(ZwRec rec, uint32_t offset, const void *data, uint32_t size, uint32_t align,
                     int block = ZW_BLOCK_CURRENT);
// Rule 2 with the data following (-1).
void ZW_Shared(ZwRec rec, uint32_t offset, ZwRec child, uint32_t align);
// Rules 2 and 3: the stream reference of data written earlier in walk order.
// Targets in block 0 are refused (that block is rewound after each asset).
void ZW_Ref(ZwRec rec, uint32_t offset, ZwRec target);
// Rule 3 (and rule 5 by name). Null text stores 0.
void ZW_String(ZwRec rec, uint32_t offset, const char *text);
// Rule 4 with the asset following: -1, or -2 with an alias slot.
void ZW_AssetRef(ZwRec rec, uint32_t offset, ZwRec asset, bool aliasSlot = false);
// Rule 4: reference to the alias slot of an asset written earlier.
void ZW_AliasRef(ZwRec rec, uint32_t offset, ZwRec asset);
// Rule 5 through a stub: rule 2 (-1, align 4) to a 4-byte record whose field
// at 0 is the name (rule 3). Null name stores 0.
void ZW_ByNameStub(ZwRec rec, uint32_t offset, const char *name);

// --- script strings --------------------------------------------------------

// Index of `text` in the zone's script-string list, adding it the first time.
// The first text added makes the list start with a null entry, so index 0
// means "no string".
uint16_t ZW_ScriptString(ZwZone *zone, const char *text);
void ZW_SetScriptString(ZwRec rec, uint32_t offset, const char *text);
// Raw entries, for crafted zones: a 0 entry, a text entry (-1) even when the
// text is already listed, and an entry that is the stream reference of an
// earlier text entry's text. Each returns the new entry's index.
uint16_t ZW_ScriptStringNullEntry(ZwZone *zone);
uint16_t ZW_ScriptStringTextEntry(ZwZone *zone, const char *text);
uint16_t ZW_ScriptStringRefEntry(ZwZone *zone, uint16_t earlierTextEntry);
uint32_t ZW_ScriptStringCount(const ZwZone *zone);

// --- the asset array ---------------------------------------------------------

// An entry whose asset follows: rule 4 with -1 (or -2 with aliasSlot), and for
// "stringtable" rule 2 (-1) with the record in block 4.
void ZW_AddAsset(ZwZone *zone, int type, ZwRec asset, bool aliasSlot = false);
// An entry that refers to an asset written earlier: its alias slot (rule 4),
// or for "stringtable" its record (rule 2).
void ZW_AddAssetRef(ZwZone *zone, int type, ZwRec earlier);
// An entry with a header of the caller's choosing and no data: the types that
// have no walker, a "stringtable" of 0, or crafted values.
void ZW_AddAssetRaw(ZwZone *zone, int type, uint32_t header);
uint32_t ZW_AssetCount(const ZwZone *zone);

// --- output ------------------------------------------------------------------

// Lays the zone out and returns the inflated zone stream: size record,
// list header, script strings, asset array, asset data, deferred bytes.
bool ZW_BuildStream(ZwZone *zone, std::vector<uint8_t> *stream, std::string *error);
// Header (magic, version) and one zlib stream (window bits 15) of `stream`.
bool ZW_Pack(const std::vector<uint8_t> &stream, const ZwOptions &options,
             std::vector<uint8_t> *file, std::string *error);
// Inverse of ZW_Pack for tests: checks nothing but the zlib stream.
bool ZW_Unpack(const std::vector<uint8_t> &file, std::vector<uint8_t> *stream,
               std::string *error);
// ZW_BuildStream + ZW_Pack with the zone's options.
bool ZW_WriteZone(ZwZone *zone, std::vector<uint8_t> *file, std::string *error);
bool ZW_WriteZoneFile(ZwZone *zone, const char *path, std::string *error);

// --- layout results (valid after a successful ZW_BuildStream) --------------

constexpr uint32_t ZW_NOT_IN_STREAM = 0xFFFFFFFFu;
// Block and offset where the view's bytes landed; -1 / 0 when never written.
int ZW_BlockOf(ZwRec rec);
uint32_t ZW_OffsetOf(ZwRec rec);
// ((block << 29) | offset) + 1 of the view, 0 when never written.
uint32_t ZW_StreamRef(ZwRec rec);
// Stream reference of the asset's alias slot, 0 when it has none.
uint32_t ZW_AliasSlotRef(ZwRec asset);
// Offset of the view's first byte in the inflated stream, ZW_NOT_IN_STREAM
// for block 1 and deferred data (deferred bytes are at the end).
uint32_t ZW_StreamOffsetOf(ZwRec rec);
// Block sizes as the walk reached them (the size record's blockSize).
uint32_t ZW_BlockSize(const ZwZone *zone, int block);
// Deepest position stack and number of deferred reads of the walk.
uint32_t ZW_MaxStreamDepth(const ZwZone *zone);
uint32_t ZW_DeferredCount(const ZwZone *zone);

// --- asset types ---------------------------------------------------------------

// RawFile (12): name, length, the text and one more byte for its NUL.
ZwRec ZW_BuildRawFile(ZwZone *zone, const char *name, const void *data, uint32_t length);
void ZW_AddRawFile(ZwZone *zone, const char *name, const void *data, uint32_t length);

// StringTable (16): name, columns, rows, cells row by row (a null cell pointer
// is a null text). No cells: the cell pointer is 0.
ZwRec ZW_BuildStringTable(ZwZone *zone, const char *name, int columns, int rows,
                          const char *const *cells);
void ZW_AddStringTable(ZwZone *zone, const char *name, int columns, int rows,
                       const char *const *cells);

// LocalizeEntry (8): the text and the reference name (the asset's name).
ZwRec ZW_BuildLocalize(ZwZone *zone, const char *name, const char *text);
void ZW_AddLocalize(ZwZone *zone, const char *name, const char *text);

// PackIndex (28): name, a 20-byte header (its word at 8, the entry count, is
// set from `count`), `count` entries of 12 bytes.
ZwRec ZW_BuildPackIndex(ZwZone *zone, const char *name, const void *header20,
                        const void *entries, uint32_t count);
void ZW_AddPackIndex(ZwZone *zone, const char *name, const void *header20,
                     const void *entries, uint32_t count);

// SndDriverGlobals (23556): name, then `size` plain bytes copied from offset 4
// (at most 23552).
enum
{
    ZW_SNDDRIVERGLOBALS_SIZE = 23556,
};
ZwRec ZW_BuildSndDriverGlobals(ZwZone *zone, const char *name, const void *body, uint32_t size);
void ZW_AddSndDriverGlobals(ZwZone *zone, const char *name, const void *body, uint32_t size);

// --- text descriptions -------------------------------------------------------

// Reads a zone source file and adds its assets to `zone`. Lines:
//   # comment
//   rawfile <name> <data file>
//   localize <KEY> "<text>"
//   stringtable <name> <csv file>
//   packindex <name> <data file>            (20-byte header, then entries)
//   snddriverglobals <name> <data file>     (the record's bytes after the name)
// Names and paths may be quoted ("..." with \" \\ \n \t); data paths are
// relative to the source file. Errors read "<file>:<line>: <message>".
// `dependencies` receives every data file read (may be null).
bool ZW_ReadSource(ZwZone *zone, const char *sourcePath, std::vector<std::string> *dependencies,
                   std::string *error);
// The same over text in memory; `sourcePath` names it in messages and gives
// the folder that data paths are relative to.
bool ZW_ReadSourceText(ZwZone *zone, const char *sourcePath, const std::string &text,
                       std::vector<std::string> *dependencies, std::string *error);
