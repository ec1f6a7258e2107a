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
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tools/materialwriter/materialwriter.h"
#include "tools/physwriter/physwriter.h"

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
    bool reportFields; // keep where each build put the fields (ZW_StreamFields)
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

// Where the last build put the fields it wrote, for tools that damage a zone
// field by field. Kept only with options.reportFields; data of blocks 1-3
// (not in the stream before the deferred tail) is left out.
enum ZwFieldKind
{
    ZW_FIELD_BLOCK_SIZE,    // a word of the 36-byte size record
    ZW_FIELD_LIST_COUNT,    // the script-string count or the asset count
    ZW_FIELD_NUMBER,        // a plain integer set by ZW_SetU8/U16/U32/I32
    ZW_FIELD_SCRIPT_STRING, // a 16-bit script-string index
    ZW_FIELD_POINTER,       // a pointer field: null, follows or a reference
    ZW_FIELD_ASSET_POINTER, // a pointer to an asset: follows, alias or alias reference
    ZW_FIELD_TEXT,          // a text, its terminating zero included
    ZW_FIELD_RECORD,        // the bytes of a record or array
    ZW_FIELD_ASSET_TYPE,    // the type word of an asset array entry
    ZW_FIELD_ASSET_ROOT,    // the top-level record of an asset, in array order
};
struct ZwField
{
    ZwFieldKind kind;
    uint32_t streamOffset; // in the inflated stream
    uint32_t size;         // bytes
    int block;             // where the loader puts it; -1 for the stream head
    uint32_t blockOffset;
};
const std::vector<ZwField> &ZW_StreamFields(const ZwZone *zone);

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

// --- animations, models, materials, technique sets, images, sounds ----------
//
// Each type is written from a description; the builder sets the counts from
// the sizes of the description's arrays and attaches the pointer fields in
// walk order. Texts given as null are written as null. Plain data arrays
// must hold exactly the bytes their count needs (the builder records an
// error otherwise); an empty array is written as a null field unless noted.

// How a rule-4 field refers to an asset: the asset follows (-1), follows with
// an alias slot (-2), or refers to the alias slot of one written before.
enum ZwLinkKind
{
    ZW_LINK_FOLLOWS,
    ZW_LINK_FOLLOWS_ALIAS,
    ZW_LINK_ALIAS_REF,
};
struct ZwAssetLink
{
    ZwRec asset = ZwRec{nullptr, 0}; // null: the field is 0
    ZwLinkKind kind = ZW_LINK_FOLLOWS;
};
void ZW_Link(ZwRec rec, uint32_t offset, const ZwAssetLink &link);

// XAnim (88). Frame indexes are 1 byte when frameCount (at 14) is below 256,
// otherwise 2 bytes: the builder writes `indices` and the tracks' indexes at
// that width.
struct ZwXAnimTrack
{
    bool present = false;
    uint16_t frameCount = 0;
    uint8_t selector = 0;             // translations: non-zero for 3-byte frames
    std::vector<uint8_t> body;        // 12 (trans) or 4 (rot) bytes still; 24 bytes animated trans; empty: zeros
    std::vector<uint16_t> indices;    // frameCount + 1 when animated
    std::vector<uint8_t> values;      // (frameCount + 1) x 3 or 6 (trans), x 4 (rot)
};
struct ZwXAnimNotetrack
{
    const char *name = nullptr;       // script string
    uint8_t plain[6] = {};
};
struct ZwXAnimDesc
{
    const char *name = nullptr;
    uint16_t frameCount = 0;
    std::vector<const char *> boneNames;          // script strings; count at 27
    std::vector<ZwXAnimNotetrack> notetracks;     // count at 28
    bool hasDeltas = false;
    ZwXAnimTrack trans, rot;
    std::vector<uint8_t> dataByte;                // count at 4
    std::vector<uint16_t> dataShort;              // count at 6
    std::vector<uint32_t> dataInt;                // count at 8
    std::vector<uint16_t> randomDataShort;        // count at 32 (int32)
    std::vector<uint8_t> randomDataByte;          // count at 10
    std::vector<uint32_t> randomDataInt;          // count at 12
    std::vector<uint16_t> indices;                // count at 36 (int32)
    // Plain bytes of the record as they are: 16-26 (after the frame count),
    // 29-31 (after the notetrack count) and 40-47 (after the index count).
    uint8_t plain16[11] = {};
    uint8_t plain29[3] = {};
    uint8_t plain40[8] = {};
};
ZwRec ZW_BuildXAnim(ZwZone *zone, const ZwXAnimDesc &desc);
void ZW_AddXAnim(ZwZone *zone, const ZwXAnimDesc &desc);

// XModel (228). B = boneNames.size(), R = rootBoneCount, S = surfs.size().
// With B > 0 the six bone arrays are written even when empty (the loader
// still gives them their aligned addresses).
struct ZwXModelSurfBlock
{
    uint8_t plain[8] = {};
    bool hasData = true;
    uint8_t dataPlain[24] = {};
    std::vector<uint8_t> verts;       // 16 bytes each
    std::vector<uint16_t> tris;
};
struct ZwXModelSurf
{
    uint8_t plain[64] = {};           // bytes the builder does not set (counts and pointers are overwritten)
    int16_t weightCounts[4] = {};     // at 16..22: 2-byte weights = w0 + 3 w1 + 5 w2 + 7 w3
    std::vector<uint16_t> weights;
    std::vector<uint8_t> verts;       // 32 bytes each, count at 2
    std::vector<ZwXModelSurfBlock> blocks;
    std::vector<uint8_t> vertList;    // 6 bytes each, count at 4
};
struct ZwXModelShape
{
    // Bytes 4..67 of the 68-byte shape: type (4), the axis rows (8..43),
    // origin (44..55) and half lengths (56..67). plain[0] is byte 4.
    uint8_t plain[64] = {};
    bool hasData = true;
    // Bytes of the 96-byte data the builder does not set: bounds 0..27,
    // the axial sides' offsets and edge counts 52..69 (counts and pointers
    // are overwritten).
    uint8_t dataPlain[96] = {};
    std::vector<std::vector<uint8_t>> faces;  // each face: one 20-byte record (empty: null)
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> points;      // 12 bytes each
    std::vector<uint8_t> faceInfo;    // 20 bytes each, one per face (empty: null)
};
struct ZwXModelShapeSet
{
    bool present = false;
    uint8_t centre[12] = {};   // bytes 8..19
    std::vector<ZwXModelShape> shapes;
};
struct ZwXModelDesc
{
    // Bytes of the 228-byte record the builder does not set: the level-of-
    // detail slots at 40..151, contents 160, radius 168, bounds 172..195,
    // the counts and flags at 196..211 (counts at 4..6 and 156 and every
    // pointer are overwritten).
    uint8_t plain[228] = {};
    const char *name = nullptr;
    std::vector<const char *> boneNames;
    uint8_t rootBoneCount = 0;
    std::vector<uint8_t> parents;     // B - R
    std::vector<uint8_t> quats;       // (B - R) x 8
    std::vector<uint8_t> trans;       // (B - R) x 16
    std::vector<uint8_t> partClassification; // B
    std::vector<uint8_t> baseMats;    // B x 32
    std::vector<ZwXModelSurf> surfs;
    std::vector<ZwAssetLink> materials;       // one per surface
    std::vector<std::vector<uint8_t>> collVolumes; // each: its 48-byte planes
    // Optional, one per volume: its 44 bytes (bounds, bone, contents and
    // flags after the count; the planes pointer and count are overwritten).
    std::vector<std::vector<uint8_t>> collVolumePlain;
    std::vector<uint8_t> boneInfo;    // B x 40
    ZwAssetLink physPreset;
    ZwXModelShapeSet shapeSets[2];
    ZwAssetLink physConstraints;
};
ZwRec ZW_BuildXModel(ZwZone *zone, const ZwXModelDesc &desc);
void ZW_AddXModel(ZwZone *zone, const ZwXModelDesc &desc);

// Image (36): the name and the load definition (16 bytes, then its data),
// which goes through block 0 and is not kept. `loadDefOut` receives the
// definition's node, so a later image can refer to its alias slot.
struct ZwImageDesc
{
    const char *name = nullptr;
    uint8_t plain[36] = {};           // bytes the builder does not set
    bool hasLoadDef = false;
    bool loadDefAliasSlot = false;
    uint8_t loadDefHead[12] = {};
    std::vector<uint8_t> data;
    ZwRec loadDefAliasOf = ZwRec{nullptr, 0}; // instead: the alias slot of an earlier definition
};
ZwRec ZW_BuildImage(ZwZone *zone, const ZwImageDesc &desc, ZwRec *loadDefOut = nullptr);
void ZW_AddImage(ZwZone *zone, const ZwImageDesc &desc);
// The record and load definition of an image from a text image description
// (tools/imagewriter) with its "zone" lines; the name is left to the caller.
bool ZW_DescribeImage(const std::string &text, ZwImageDesc *desc, std::string *error);

// TechniqueSet (248): the name and 59 technique slots.
struct ZwShaderDesc
{
    bool present = false;
    bool pixel = false;               // with ZwTechSetDesc::share: vertex and pixel shaders are apart
    const char *name = nullptr;
    std::vector<uint32_t> program;    // empty: a null program
    uint16_t shaderModel = 0;         // at 14: the renderer the program was built for
};
struct ZwPassArgDesc
{
    uint16_t kind = 0;
    uint16_t dest = 0;                // at 2: the register or sampler
    uint8_t literal[16] = {};         // kinds 1 and 7: the 16 bytes the argument points at
    uint32_t value = 0;               // other kinds: the plain word at 4
};
struct ZwPassDesc
{
    bool hasVertexDecl = false;
    uint8_t vertexDecl[104] = {};
    ZwShaderDesc vertexShader, pixelShader;
    uint8_t argCounts[3] = {};        // their sum must be args.size()
    uint8_t customSamplerFlags = 0;   // at 15
    std::vector<ZwPassArgDesc> args;
};
struct ZwTechniqueDesc
{
    bool present = false;
    int sameAs = -1;                  // >= 0: refers to the technique of an earlier slot
    const char *name = nullptr;
    uint16_t flags = 0;
    std::vector<ZwPassDesc> passes;
};
enum
{
    ZW_TECHNIQUE_COUNT = 59,
};
struct ZwTechSetDesc
{
    const char *name = nullptr;
    ZwTechniqueDesc techniques[ZW_TECHNIQUE_COUNT];
    // Shaders (same kind, name, model and program), vertex declarations and
    // literals equal to ones written before in the zone, by this or another
    // shared set, are written as references to them.
    bool share = false;
};
// `techniques` (59 entries, may be null) receives each slot's technique
// record (a shared slot's is the earlier slot's; null where none).
ZwRec ZW_BuildTechSet(ZwZone *zone, const ZwTechSetDesc &desc, ZwRec *techniques = nullptr);
void ZW_AddTechSet(ZwZone *zone, const ZwTechSetDesc &desc);
// A compiled technique-set file (the shader compiler's output; its format is
// described in tools/shadercompiler/shadercompiler.h) as the technique set
// `name` of the zone, with sharing on. False with the file's line and the
// reason when the text is not a sound compiled set of that name.
// The zone keeps each pass's state map and the material constants and
// textures the passes read, for the materials that use the set (below).
bool ZW_AddCompiledTechSet(ZwZone *zone, const char *name, const std::string &text, std::string *error);
// The folder that "$techsets/" at the start of a "techset" line's file
// stands for (the build's compiled technique sets).
void ZW_SetCompiledTechSetFolder(const std::string &folder);

// Material (112): the name, the technique set, the texture table, the
// constants (32 bytes each) and the state bits (8 bytes each).
struct ZwTextureDesc
{
    uint8_t plain[16] = {};           // bytes the builder does not set
    uint8_t semantic = 0;             // at 7: 11 is a special texture, anything else an image
    ZwAssetLink image;                // semantic != 11
    bool hasSpecial = false;          // semantic == 11
    int32_t rows = 0, columns = 0;    // of the special texture, at 12 and 16
    std::vector<uint8_t> entries8;    // rows x columns x 8
    std::vector<uint8_t> entries4;    // rows x columns x 4
    ZwAssetLink specialImage;
};
struct ZwMaterialDesc
{
    const char *name = nullptr;
    uint8_t plain[112] = {};          // bytes the builder does not set
    ZwAssetLink techSet;
    std::vector<ZwTextureDesc> textures;
    std::vector<uint8_t> constants;
    std::vector<uint8_t> stateBits;
};
ZwRec ZW_BuildMaterial(ZwZone *zone, const ZwMaterialDesc &desc);
void ZW_AddMaterial(ZwZone *zone, const ZwMaterialDesc &desc);

// What a material's state gives its zone record: the state-bits table (one
// pair per pass of each technique), each technique type's first pair in it
// (255: none), the summary flags and the camera region. They follow from the
// technique set's passes and state maps, which the caller evaluates.
struct ZwMaterialState
{
    uint8_t stateBitsEntry[ZW_TECHNIQUE_COUNT];
    std::vector<uint32_t> stateBits;  // two words per pair
    uint8_t stateFlags = 0;
    uint8_t cameraRegion = 3;
    ZwMaterialState()
    {
        for (uint8_t &entry : stateBitsEntry)
            entry = 255;
    }
};
// A zone material from a material description (tools/materialwriter), filled
// as the renderer fills a material read from its file: `name` is the full
// name (kind prefix and the stored name), which also gives the kind; game
// flags (0x2 kept for world kinds only, 0x80 from surface flag 0x100), sort
// key, atlas counts, surface-type bits and the one-layer surface types; the
// textures (images[i] the image of the description's texture i) and the
// constants hashed and sorted by hash, the world mip rule applied and the
// mature mark set from the description's image names. Water textures are
// special textures in a zone, which a description does not give: refused.
// `desc->name` points into `name`, which must outlive it.
bool ZW_DescribeMaterial(const MwMaterial &material, const std::string &name, const ZwAssetLink &techSet,
                         const std::vector<ZwAssetLink> &images, const ZwMaterialState &state,
                         ZwMaterialDesc *desc, std::string *error);
// R_HashString: the hash of texture and constant names (letters without
// regard to case).
uint32_t ZW_HashString(const char *text);

// State maps (the text files "statemaps/<name>.sm"): ten rule sets in fixed
// order (alphaTest, blendFunc, separateAlphaBlendFunc, cullFace, depthTest,
// depthWrite, colorWrite, polygonOffset, stencil, wireframe). A rule matches
// input words with (input & mask) == value, word by word, and gives
// output = (output & keep) | set.
enum
{
    ZW_STATEMAP_SECTIONS = 10,
};
struct ZwStateMapRule
{
    uint32_t mask[2];
    uint32_t value[2];
    uint32_t set[2];
    uint32_t keep[2];
};
struct ZwStateMap
{
    std::string name;
    std::vector<ZwStateMapRule> sections[ZW_STATEMAP_SECTIONS];
};
// Reads the state map `name` from its text. False with
// "statemaps/<name>.sm:<line>: <message>" when the text is not sound.
bool ZW_ParseStateMap(const std::string &name, const std::string &text, ZwStateMap *out, std::string *error);
// One pass's state words from the material's input words: in each rule set
// the first rule matching the input applies to the output; polygon offset 1
// is dropped unless the material flags hold 0x200. A rule set without a
// matching rule is an error naming the state map, the set and `material`.
bool ZW_ApplyStateMap(const ZwStateMap &map, const char *material, uint16_t materialFlags, const uint32_t input[2],
                      uint32_t output[2], std::string *error);

// A material's state from its technique set: per technique type the state
// maps of the technique's passes (empty: no technique). Each technique's
// pairs are placed in the table where they overlap its existing end, or
// appended; stateFlags and cameraRegion follow from the table and the
// technique types present. `usesDepth` (may be null) receives, per type,
// whether a pass tests or writes depth or offsets polygons (the technique
// flag 0x80).
bool ZW_BuildMaterialState(const std::vector<const ZwStateMap *> techniques[ZW_TECHNIQUE_COUNT],
                           const char *material, uint16_t materialFlags, const uint32_t input[2], uint8_t sortKey,
                           ZwMaterialState *state, bool *usesDepth, std::string *error);

// A zone material from a description, linked to the zone's compiled
// technique set (the kind's set prefix, "m_", "mc_", "w_" or "wc_", and the
// description's set) and to the zone's images by name, both added earlier;
// its state bits from the set's state maps, which `stateMap` gives by name
// (null with a message when it cannot). The material's textures and
// constants must cover what the set's passes read. `fullName` is the kind
// prefix and the stored name. The set's techniques that use depth get the
// technique flag 0x80.
using ZwStateMapLookup = std::function<const ZwStateMap *(const std::string &name, std::string *error)>;
bool ZW_AddDescribedMaterial(ZwZone *zone, const MwMaterial &material, const std::string &fullName,
                             const ZwStateMapLookup &stateMap, std::string *error);
// The record of a material added that way (a null node when there is none),
// for later assets that refer to its alias slot (ZW_AliasRef).
ZwRec ZW_FindDescribedMaterial(ZwZone *zone, const std::string &fullName);

// LoadedSound (12): name and sound data (no alignment).
ZwRec ZW_BuildLoadedSound(ZwZone *zone, const char *name, const void *data, uint32_t size);
void ZW_AddLoadedSound(ZwZone *zone, const char *name, const void *data, uint32_t size);

// SoundAliasList (12): name and aliases (184 bytes each) with their files.
struct ZwSoundFileDesc
{
    uint8_t kind = 0;                 // 1: a loaded sound; anything else: streamed
    ZwAssetLink loaded;               // kind 1
    const char *text8 = nullptr, *text12 = nullptr;
    bool hasStreamed = false;
    const char *streamedName = nullptr;
    std::vector<uint8_t> streamedData; // in block 5 at a 2048-byte boundary
};
struct ZwSoundAliasDesc
{
    const char *aliasName = nullptr;
    const char *texts[3] = {nullptr, nullptr, nullptr};
    uint8_t plain[184] = {};          // bytes the builder does not set
    bool hasFile = false;
    ZwSoundFileDesc file;
};
struct ZwSoundAliasListDesc
{
    const char *name = nullptr;
    std::vector<ZwSoundAliasDesc> aliases; // none: a null array
};
ZwRec ZW_BuildSoundAliasList(ZwZone *zone, const ZwSoundAliasListDesc &desc);
void ZW_AddSoundAliasList(ZwZone *zone, const ZwSoundAliasListDesc &desc);

// The default asset of each of these types as the text descriptions write
// it: its name and nothing else ("xanim", "xmodel", "material", "techset",
// "image", "sound", "loaded_sound"). False for another type.
bool ZW_AddNamedAsset(ZwZone *zone, int type, const char *name);
// --- map assets ----------------------------------------------------------------
//
// The map records are large and mostly plain. Each is described by its plain
// bytes as the record holds them (`record`/`raw`, little-endian; the caller
// sets every count there, shared counts included) and by the content of each
// pointer field. The writer fills the pointer fields in walk order and checks
// each content's size against the counts in the plain bytes; a mismatch is
// recorded as the zone's error. Asset references (ZwRec) are asset nodes
// built by the writers of their types, attached with -1; a null node is 0.
// Vectors of records: an empty vector is a null field.

// Plain tables of a record by field offset: bytes that follow (rule 1, or
// rule 2 with -1) and block-1 tables that are reserved. A field in neither is
// 0 (null).
struct ZwMapTables
{
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> data;
    std::vector<uint32_t> runtime;
    void Set(uint32_t field, const std::vector<uint8_t> &bytes) { data.emplace_back(field, bytes); }
    void Reserve(uint32_t field) { runtime.push_back(field); }
};

// A shared child record: none (0), one that follows (an index into the
// description's list of extra records), or a reference to one written
// before (an index counting the main array first, then the extra records).
enum ZwChildKind
{
    ZW_CHILD_NONE,
    ZW_CHILD_FOLLOWS,
    ZW_CHILD_REF,
};
struct ZwChild
{
    ZwChildKind kind;
    uint32_t index;
};

// MapEnts (12): name, the entity text (`length` bytes as given), its length.
ZwRec ZW_BuildMapEnts(ZwZone *zone, const char *name, const void *text, uint32_t length);
void ZW_AddMapEnts(ZwZone *zone, const char *name, const void *text, uint32_t length);

// LightDef (16): name and an image (null node: 0).
ZwRec ZW_BuildLightDef(ZwZone *zone, const char *name, ZwRec image);
void ZW_AddLightDef(ZwZone *zone, const char *name, ZwRec image);

// ComMap (64): entries (72 bytes, a text at 68), 8-byte elements at 36
// (tables), groups (12 bytes, 32 plain bytes at 8).
struct ZwComMapEntry
{
    uint8_t raw[72];
    const char *text;
};
struct ZwComMapGroup
{
    uint8_t raw[12];
    std::vector<uint8_t> data;      // empty or 32 bytes
};
struct ZwComMap
{
    uint8_t record[64];
    const char *name;
    ZwMapTables tables;
    std::vector<ZwComMapEntry> entries;
    std::vector<ZwComMapGroup> groups;
};
ZwRec ZW_BuildComMap(ZwZone *zone, const ZwComMap &map);
void ZW_AddComMap(ZwZone *zone, const ZwComMap &map);

// GameMap (44): path nodes (128 bytes: five script strings, 12-byte links at
// 64), plain tables at 20, 24, 32, the block-1 table at 12, and the node tree
// at 40 (16 bytes each: inner nodes with two children, leaves with indexes).
struct ZwPathNode
{
    uint8_t raw[128];
    const char *scriptStrings[5];   // at 6, 8, 10, 12, 14
    std::vector<uint8_t> links;
};
struct ZwGameMapNode
{
    uint8_t raw[16];                // int32 at 0: 0 or more inner, negative leaf (count at 8)
    ZwChild children[2];
    std::vector<uint16_t> indices;
};
struct ZwGameMap
{
    uint8_t record[44];
    const char *name;
    ZwMapTables tables;
    std::vector<ZwPathNode> pathNodes;
    std::vector<ZwGameMapNode> tree;
    std::vector<ZwGameMapNode> subnodes;
};
// type: ZW_TYPE_GAME_MAP_SP or ZW_TYPE_GAME_MAP_MP.
ZwRec ZW_BuildGameMap(ZwZone *zone, const ZwGameMap &map);
void ZW_AddGameMap(ZwZone *zone, int type, const ZwGameMap &map);

// ColMap (332), both collision-map types.
struct ZwShapeFace
{
    uint8_t raw[12];
    std::vector<uint8_t> plane;     // empty or 20 bytes (shared, follows)
};
struct ZwColMapShape
{
    uint8_t raw[80];
    bool hasFace;
    ZwShapeFace face;               // at 32
    std::vector<uint8_t> byte48;    // empty or 1 byte
    std::vector<uint8_t> rec76;     // empty or 12 bytes
};
struct ZwColMapModelInst
{
    uint8_t raw[80];
    ZwRec model;                    // at 4
};
struct ZwColMapPolyRef
{
    uint8_t raw[8];
    std::vector<uint8_t> plain;     // empty or 20 bytes
};
struct ZwColMapIndexRun
{
    uint8_t raw[20];                // count int16 at 2; with 0 or less the pointer at 8 stays as set here
    std::vector<uint16_t> indices;
};
struct ZwColMapBrushRef
{
    uint8_t raw[20];
    std::vector<uint8_t> plain;     // empty or 28 bytes, at 16
};
struct ZwXModelPieces
{
    const char *name;
    std::vector<ZwRec> models;      // 16-byte pieces, the model at 0
};
struct ZwDynEntDef
{
    uint8_t raw[84];
    ZwRec model;                    // 32
    ZwRec effect;                   // 40
    bool hasPieces;
    ZwXModelPieces pieces;          // 44
    ZwRec physPreset;               // 48
    const char *scriptString;       // 80
};
struct ZwColMapConstraint
{
    uint8_t raw[152];
    const char *scriptStrings[3];   // at 0, 16, 32
    const char *texts[2];           // at 20, 36
    ZwRec material;                 // at 140
};
struct ZwColMap
{
    uint8_t record[332];
    const char *name;
    ZwMapTables tables;             // plain tables and the block-1 tables 280 to 316
    std::vector<ZwColMapModelInst> models;
    std::vector<ZwShapeFace> faces;
    std::vector<ZwColMapPolyRef> polys;
    std::vector<ZwColMapIndexRun> runs;
    std::vector<ZwColMapBrushRef> brushes;
    std::vector<ZwColMapShape> shapes;
    ZwRec mapEnts;                  // 180
    ZwChild shape;                  // 184: follows (extraShape) or a reference into `shapes`
    ZwColMapShape extraShape;
    std::vector<ZwDynEntDef> dynEnts[2];  // 272, 276
    std::vector<ZwColMapConstraint> constraints;
};
ZwRec ZW_BuildColMap(ZwZone *zone, const ZwColMap &map);
// type: ZW_TYPE_COL_MAP_SP or ZW_TYPE_COL_MAP_MP.
void ZW_AddColMap(ZwZone *zone, int type, const ZwColMap &map);

// GfxMap (800), the render part of a level.
struct ZwGfxMapCellGroup
{
    uint8_t raw[40];
    std::vector<uint16_t> indices;  // at 32, count uint16 at 30
};
struct ZwGfxMapCellLink
{
    uint8_t raw[68];
    ZwChild cell;                   // at 32
    std::vector<uint8_t> points;    // at 36, 12 x uint8 at 40
};
struct ZwGfxMapCell
{
    uint8_t raw[56];
    std::vector<ZwGfxMapCellGroup> groups;
    std::vector<ZwGfxMapCellLink> links;
    std::vector<uint8_t> words;     // at 44, 4 x int32 at 40
    std::vector<uint8_t> bytes;     // at 52, uint8 at 48
};
struct ZwGfxMapImageRef
{
    uint8_t raw[16];
    ZwRec image;                    // at 12
};
struct ZwGfxMapMaterialRef
{
    uint8_t raw[8];
    ZwRec material;                 // at 0
};
struct ZwGfxMapIndexPair
{
    uint8_t raw[12];
    std::vector<uint16_t> first;    // at 4, count uint16 at 0
    std::vector<uint16_t> second;   // at 8, count uint16 at 2
};
struct ZwGfxMapSurface
{
    uint8_t raw[80];
    std::vector<uint8_t> data;      // at 76, 20 x int32 at 72
};
struct ZwGfxMapSurfaceGroup
{
    uint8_t raw[8];
    std::vector<ZwGfxMapSurface> surfaces;
};
struct ZwGfxMapMaterialInst
{
    uint8_t raw[52];
    ZwRec material;                 // at 20
    bool materialAdded = false;     // the material is an asset of the zone: refer to its alias slot
};
struct ZwGfxMapModelInst
{
    uint8_t raw[92];
    ZwRec model;                    // at 56
};
struct ZwGfxMap
{
    uint8_t record[800];
    const char *name;               // 0
    const char *text4;              // 4
    const char *text48;             // 48
    // Plain tables and block-1 tables by their field offset in the 800-byte
    // record (the in-place parts at their absolute offsets), vertex data at
    // 56 and 68 among them.
    ZwMapTables tables;
    ZwRec image40, image564;
    ZwRec material408, material412, material796;
    bool hasLight;                  // 216: a 64-byte light record follows
    uint8_t lightRaw[64];
    ZwRec lightDef;                 // its light definition, at 60
    std::vector<ZwGfxMapImageRef> imageRefs;
    std::vector<ZwGfxMapCell> cells;
    std::vector<ZwGfxMapCell> subcells;   // cells that follow a link
    std::vector<std::pair<ZwRec, ZwRec>> imagePairs;
    std::vector<ZwGfxMapMaterialRef> materialRefs;
    std::vector<ZwGfxMapIndexPair> indexPairs;
    std::vector<ZwGfxMapSurfaceGroup> surfaceGroups;
    std::vector<ZwGfxMapMaterialInst> materialInsts;
    std::vector<ZwGfxMapModelInst> modelInsts;
};
ZwRec ZW_BuildGfxMap(ZwZone *zone, const ZwGfxMap &map);
void ZW_AddGfxMap(ZwZone *zone, const ZwGfxMap &map);
// --- rule-4 fields of the layouts below ----------------------------------------

// A rule-4 field: 0 when `asset` is null; otherwise the asset follows (-1, or
// -2 with an alias slot), or, with `earlier`, the field names the alias slot
// of that asset, written before.
struct ZwLinkedAsset
{
    ZwRec asset{nullptr, 0};
    bool aliasSlot = false;
    bool earlier = false;
};
inline ZwLinkedAsset ZW_Follows(ZwRec asset, bool aliasSlot = false)
{
    ZwLinkedAsset link;
    link.asset = asset;
    link.aliasSlot = aliasSlot;
    return link;
}
inline ZwLinkedAsset ZW_Earlier(ZwRec asset)
{
    ZwLinkedAsset link;
    link.asset = asset;
    link.earlier = true;
    return link;
}
void ZW_SetLinkedAsset(ZwRec rec, uint32_t offset, const ZwLinkedAsset &link);

// --- physics presets, constraint sets, destructibles ----------------------------

// PhysPreset (48): 0 name, 28 a text; the rest plain (zero).
ZwRec ZW_BuildPhysPreset(ZwZone *zone, const char *name, const char *text28 = nullptr);
void ZW_AddPhysPreset(ZwZone *zone, const char *name, const char *text28 = nullptr);

// One PhysConstraint (152): script strings at 0, 16, 32, texts at 20, 36, a
// material at 140.
struct ZwPhysConstraint
{
    const char *scriptStrings[3] = {}; // at 0, 16, 32
    const char *text20 = nullptr;
    const char *text36 = nullptr;
    ZwLinkedAsset material;
};
// Fills the 152 bytes at `rec` (one of a set's 16, or an element of a
// collision map's constraint array).
void ZW_FillPhysConstraint(ZwRec rec, const ZwPhysConstraint &constraint);
// PhysConstraints (2440): name, then always 16 constraints in place (null:
// all empty).
ZwRec ZW_BuildPhysConstraints(ZwZone *zone, const char *name, const ZwPhysConstraint *constraints16 = nullptr);
void ZW_AddPhysConstraints(ZwZone *zone, const char *name, const ZwPhysConstraint *constraints16 = nullptr);
// The same two assets holding what the engine keeps of a physics writer
// description (tools/physwriter), as reading its file gives it: the values of
// the preset, or the count and all 16 constraints with their bone names.
ZwRec ZW_BuildPhysPreset(ZwZone *zone, const char *name, const pw::Preset &preset);
void ZW_AddPhysPreset(ZwZone *zone, const char *name, const pw::Preset &preset);
ZwRec ZW_BuildPhysConstraints(ZwZone *zone, const char *name, const pw::Constraints &constraints);
void ZW_AddPhysConstraints(ZwZone *zone, const char *name, const pw::Constraints &constraints);

// DestructibleStage (40, five in place in a piece).
struct ZwDestructibleStage
{
    ZwLinkedAsset model;               // 0
    ZwLinkedAsset effect;              // 12
    const char *sound = nullptr;       // 16, by name
    const char *text20 = nullptr;
    const char *text24 = nullptr;
    ZwLinkedAsset models28[3];         // 28, 32, 36
    float float4 = 0.0f;               // 4
    int32_t int8 = 0;                  // 8
};
// DestructiblePiece (248).
struct ZwDestructiblePiece
{
    ZwDestructibleStage stages[5];
    const char *text200 = nullptr;
    const char *scriptString204 = nullptr;
    ZwLinkedAsset constraints;         // 224, a PhysConstraints
    const char *sound232 = nullptr;    // by name
    ZwLinkedAsset effect236;
    const char *sound240 = nullptr;    // by name
    const char *scriptString244 = nullptr;
    uint8_t byte206 = 0;
    float floats208[4] = {0.0f, 0.0f, 0.0f, 0.0f};   // 208, 212, 216, 220
    int32_t int228 = 0;
};
// DestructibleDef (20): name, a model, the pieces (none: the field is 0),
// the int at 16.
ZwRec ZW_BuildDestructibleDef(ZwZone *zone, const char *name, const ZwLinkedAsset &model,
                              const std::vector<ZwDestructiblePiece> &pieces, int32_t int16 = 0);
void ZW_AddDestructibleDef(ZwZone *zone, const char *name, const ZwLinkedAsset &model,
                           const std::vector<ZwDestructiblePiece> &pieces, int32_t int16 = 0);

// --- effects and impact effects -------------------------------------------------

// One visual of an effect element, read by the element type: 6 a model and
// any other type but 7 to 11 a material (`asset`); 9 a text and 11 an
// effect's name (`text`); 7 and 8 nothing.
struct ZwEffectVisual
{
    ZwLinkedAsset asset;
    const char *text = nullptr;
};
// EffectElemDef (256).
struct ZwEffectElem
{
    uint8_t type = 0;                            // 180
    uint32_t countA = 1;                         // 96-byte elements at 184 (0: null, else 1..256)
    uint32_t countB = 1;                         // 48-byte elements at 188 (0: null, else 1..256)
    std::vector<ZwEffectVisual> visuals;         // the visual count at 181 (not type 10)
    std::vector<ZwLinkedAsset> materialPairs;    // type 10: two materials per visual
    const char *effects[3] = {};                 // 220, 224, 228 by name
    bool trail = false;                          // 248
    uint32_t trailCount12 = 0;                   // 20-byte elements of the trail
    uint32_t trailCount20 = 0;                   // 2-byte elements of the trail
};
// EffectDef (36): name, the elements counted in three groups at 16, 20, 24
// (null `groups`: all in the first).
ZwRec ZW_BuildEffectDef(ZwZone *zone, const char *name, const std::vector<ZwEffectElem> &elems,
                        const int *groups3 = nullptr);
void ZW_AddEffectDef(ZwZone *zone, const char *name, const std::vector<ZwEffectElem> &elems,
                     const int *groups3 = nullptr);
enum
{
    ZW_IMPACT_FX_COUNT = 16 * 35,
};
// ImpactFx (8): name, a table of 16 rows of 35 effects (null: no table).
ZwRec ZW_BuildImpactFx(ZwZone *zone, const char *name, const ZwLinkedAsset *effects560 = nullptr);
void ZW_AddImpactFx(ZwZone *zone, const char *name, const ZwLinkedAsset *effects560 = nullptr);

// --- weapons -----------------------------------------------------------------------

// WeaponVariantDef (476): a text at 424, materials at 428..456, sounds by
// name at 460..472.
struct ZwWeaponVariant
{
    const char *text424 = nullptr;
    ZwLinkedAsset materials[8];
    const char *sounds[4] = {};
    std::vector<std::pair<uint32_t, uint32_t>> words;   // plain 4-byte fields (0..420)
};
// WeaponDef (2476), its pointer fields by offset: texts (rule 3), assets
// (models, materials, effects: rule 4), sounds (by name through a stub) and
// script strings (224..318). A key that is not such a field of the record
// fails the build. The text at 0 is the weapon's name.
struct ZwWeaponDef
{
    std::vector<std::pair<uint32_t, const char *>> texts;
    std::vector<std::pair<uint32_t, ZwLinkedAsset>> assets;
    std::vector<std::pair<uint32_t, const char *>> sounds;
    std::vector<std::pair<uint32_t, const char *>> scriptStrings;
    bool soundBlock = false;                     // 624: 31 sounds by name in one piece
    const char *soundBlockNames[31] = {};
    // Knots of 8 bytes (two floats each) at 2184 and 2192, counted by the
    // word at 2200, and at 2188 and 2196, counted by the word at 2204; an
    // empty one is null. Two that share a count must agree.
    std::vector<float> graphs[4];                // 2184, 2192, 2188, 2196
    const ZwWeaponVariant *variants[2] = {};     // 2460, 2464
    bool variantShared = false;                  // 2464 refers to the record of 2460
    // Plain 4-byte fields (numbers, booleans, times, enumeration indexes);
    // an offset of a pointer field fails the build.
    std::vector<std::pair<uint32_t, uint32_t>> words;
};
ZwRec ZW_BuildWeaponDef(ZwZone *zone, const ZwWeaponDef &weapon);
void ZW_AddWeaponDef(ZwZone *zone, const ZwWeaponDef &weapon);

// A whole weapon from its weapon file's text (the built "WEAPONFILE" text or
// its readable source), as the weapon loader derives it: every text field
// (empty when not given), numbers, booleans, times in ms, enumeration
// indexes, the player animation type's index in `animTypes`, hide tags and
// the notetrack map (lower-cased) as script strings, sounds by name with the
// loader's default sounds, the 31 bounce sounds of the prefix, the derived
// sight scales and damage ranges, lower-cased ammo and clip names, and the
// flame tables it names (read through `readFlameTable`, one shared record
// when both name the same file). Models, materials and effects are refused.
// `def` points into the record that holds it: use it where it was filled.
struct ZwWeaponFile
{
    ZwWeaponDef def;
    ZwWeaponVariant variants[2];
    std::vector<std::unique_ptr<std::string>> texts;   // what def's pointers name
};
typedef std::function<bool(const std::string &name, std::string *text, std::string *error)> ZwFlameTableReader;
bool ZW_ReadWeaponFile(const char *name, const std::string &fileText, const std::vector<std::string> &animTypes,
                       const ZwFlameTableReader &readFlameTable, ZwWeaponFile *out, std::string *error);
// The AI accuracy graphs a weapon read by ZW_ReadWeaponFile names, as the
// game's loader gives them: bullet, projectile and gas weapons only, each
// named graph read through `read` (its path "accuracy/aivsai/<name>" or
// "accuracy/aivsplayer/<name>") and checked as the game checks it; the knots
// in use and as loaded are the same, with both counts. False with `error` on
// a graph that is missing or refused.
typedef std::function<bool(const std::string &path, std::string *text, std::string *error)> ZwAccuracyReader;
bool ZW_ReadWeaponAccuracyGraphs(ZwWeaponFile *weapon, const ZwAccuracyReader &read, std::string *error);
// The names of a player animation type list ("mp/playeranimtypes.txt":
// white-space separated, // and /* */ comments skipped).
std::vector<std::string> ZW_PlayerAnimTypeNames(const std::string &text);

// --- fonts, menu files, menus ----------------------------------------------------

// Font (24): name, the line height at 4, materials at 12 and 16,
// `glyphCount` 24-byte glyphs (rule 2; none: null).
ZwRec ZW_BuildFont(ZwZone *zone, const char *name, const ZwLinkedAsset &material12,
                   const ZwLinkedAsset &material16, const void *glyphs, uint32_t glyphCount,
                   int32_t pixelHeight = 0);
void ZW_AddFont(ZwZone *zone, const char *name, const ZwLinkedAsset &material12,
                const ZwLinkedAsset &material16, const void *glyphs, uint32_t glyphCount,
                int32_t pixelHeight = 0);
// A font file (16-byte header: name offset, line height, glyph count,
// material name offset; then 24-byte glyphs and the names) read for a zone.
// Refused, with the reason in `error`, as the renderer refuses such a file:
// under 16 bytes, fewer than 96 glyphs or more than the file holds, a name
// outside the file or without its terminator, the first 96 glyphs not the
// characters 32 to 127 in order, or the rest not sorted.
struct ZwFontFile
{
    int32_t pixelHeight = 0;
    uint32_t glyphCount = 0;
    std::string name;
    std::string materialName;
    std::vector<uint8_t> glyphs;       // glyphCount × 24 bytes
};
bool ZW_ReadFontFile(const std::string &bytes, ZwFontFile *out, std::string *error);
// Where "$fonts/<file>" of a "font" line is read from (the font writer's output).
void ZW_SetFontFolder(const std::string &folder);

// UiOperand (12): `present` at 0, `type` at 4; type 2 of a present operand
// holds a text at 8, any other the plain `value`. `null` writes a 0 pointer
// in the statement's array instead of the operand.
struct ZwUiOperand
{
    int32_t present = 1;
    int32_t type = 0;
    uint32_t value = 0;
    const char *text = nullptr;
    bool null = false;
};
// UiStatement (8, in place): the operand count and the array of pointers
// (no operands: count 0, null array).
struct ZwUiStatement
{
    std::vector<ZwUiOperand> operands;
};
// ExecKeyHandler (12, a linked list): plain word at 0, text at 4.
struct ZwKeyHandler
{
    int32_t key = 0;
    const char *text = nullptr;
};
// The window part (156) of a menu and of an item.
struct ZwWindowDef
{
    const char *name = nullptr;
    const char *text52 = nullptr;
    ZwLinkedAsset material;            // 152
};
// itemDef (376). The data at 304 follows the type at 180: 6 a list (text
// at 288, three materials), 0, 4, 9, 10, 11, 14, 16, 17, 18 32 plain bytes,
// 12 two sets of 32 texts, 13 a text; any other type stores `rawTypeData`.
struct ZwItemDef
{
    ZwWindowDef window;
    int32_t type = 0;
    const char *texts[12] = {};        // 224, 236, 240, ..., 276
    std::vector<ZwKeyHandler> keyHandlers;
    const char *text284 = nullptr;
    ZwLinkedAsset sound;               // 292, a sound-alias list
    bool typeDataNull = false;         // list, plain and multi: write 0 at 304
    const char *listText288 = nullptr;
    ZwLinkedAsset listMaterials[3];
    std::vector<uint8_t> plainData;    // up to 32 bytes
    const char *multiTexts[64] = {};   // 32 at 0, 32 at 128
    const char *text = nullptr;        // type 13
    uint32_t rawTypeData = 0;
    ZwUiStatement statements[8];       // 312, 320, ..., 368
};
// menuDef (288).
struct ZwMenuDef
{
    ZwWindowDef window;
    const char *text156 = nullptr;
    const char *texts196[4] = {};
    std::vector<ZwKeyHandler> keyHandlers;   // 212
    ZwUiStatement statement216;
    const char *text224 = nullptr;
    const char *text228 = nullptr;
    ZwUiStatement statement268;
    ZwUiStatement statement276;
    std::vector<ZwItemDef> items;            // count at 164, pointers at 284
};
ZwRec ZW_BuildMenuDef(ZwZone *zone, const ZwMenuDef &menu);
void ZW_AddMenuDef(ZwZone *zone, const ZwMenuDef &menu);
// MenuFile (12): name, the menus (each a rule-4 menu; none: null).
ZwRec ZW_BuildMenuFile(ZwZone *zone, const char *name, const std::vector<ZwLinkedAsset> &menus);
void ZW_AddMenuFile(ZwZone *zone, const char *name, const std::vector<ZwLinkedAsset> &menus);

// The least record of a type that a default asset needs: its name, the rest
// zero (physpreset, physconstraints, font, menufile, menu, weapon, fx,
// impactfx). False for any other type.
bool ZW_AddDefaultAsset(ZwZone *zone, int type, const char *name);

// --- text descriptions -------------------------------------------------------

// Turns an animation description into the zone's "xanim" record; the zone
// writer program gives it the animation writer. Without one, described
// animations are refused.
typedef bool (*ZwXAnimDescriptionHook)(ZwZone *zone, const char *name, const std::string &text, std::string *error);
void ZW_SetXAnimDescriptionHook(ZwXAnimDescriptionHook hook);
// Turns a model description into the zone's "xmodel" record; the zone
// writer program gives it the model writer. Without one, described models
// are refused.
typedef bool (*ZwXModelDescriptionHook)(ZwZone *zone, const char *name, const std::string &text, std::string *error);
void ZW_SetXModelDescriptionHook(ZwXModelDescriptionHook hook);

// Reads a zone source file and adds its assets to `zone`. Lines:
//   # comment
//   rawfile <name> <data file>
//   vehiclefile <name> <readable source>    (the rawfile "vehicles/<name>",
//                                           built by the definition writer)
//   localize <KEY> "<text>"
//   stringtable <name> <csv file>
//   packindex <name> <data file>            (20-byte header, then entries)
//   snddriverglobals <name> <data file>     (the record's bytes after the name)
//   xanim|xmodel|material|techset|image|sound|loaded_sound <name>
//                                           (a record holding only its name)
//   techset <name> <compiled file>          (a compiled technique set,
//                                           ZW_AddCompiledTechSet; a file
//                                           "$techsets/<f>" is <f> in the
//                                           folder of ZW_SetCompiledTechSetFolder)
//   statemaps <folder>                      (where later "materials" lines
//                                           read "<name>.sm" state maps)
//   materials <description file> [<kind prefix>]
//                                           (every material of a material
//                                           description file, under the
//                                           prefix "m/", "mc/", "w/" or "wc/"
//                                           and its stored name; after the
//                                           "techset" and "image" lines of
//                                           what they name, ZW_AddDescribedMaterial)
//   xanim <name> <description file>         (through the animation hook above)
//   xmodel <name> <description file>        (through the model hook above)
//   lightdef <name>                         (no image)
//   map_ents <name> <text file>             (the text and its NUL)
//   physpreset|physconstraints|font|menufile|menu|weapon|fx|impactfx <name>
//                                           (the least record of a default asset)
//   font <name> <font file>                 (the font's glyphs and line height,
//                                           ZW_ReadFontFile, linked to the
//                                           material the file names and its
//                                           "%s_glow", described before it; a
//                                           file "$fonts/<f>" is <f> in the
//                                           folder of ZW_SetFontFolder)
//   weapon <name> <weapon file>             (the whole weapon, ZW_ReadWeaponFile;
//                                           flame tables from the weapon file's
//                                           folder; player animation types from
//                                           the rawfile "mp/playeranimtypes.txt"
//                                           given earlier in the source; the
//                                           AI accuracy graphs it names from
//                                           the rawfiles "accuracy/..." given
//                                           earlier, ZW_ReadWeaponAccuracyGraphs)
// Names and paths may be quoted ("..." with \" \\ \n \t); data paths are
// relative to the source file. Errors read "<file>:<line>: <message>".
// `dependencies` receives every data file read (may be null).
bool ZW_ReadSource(ZwZone *zone, const char *sourcePath, std::vector<std::string> *dependencies,
                   std::string *error);
// The same over text in memory; `sourcePath` names it in messages and gives
// the folder that data paths are relative to.
bool ZW_ReadSourceText(ZwZone *zone, const char *sourcePath, const std::string &text,
                       std::vector<std::string> *dependencies, std::string *error);
