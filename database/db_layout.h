// The framework that the zone layout walkers are written with: the five
// pointer rules as checked helpers, script-string remapping, alias slots,
// typed references, bounded recursion, the mark helpers and the asset-type
// dispatcher. Internal to database/.
//
// How a walker reads a record
// ---------------------------
// A record walker receives the record's address after the record's own bytes
// have been consumed (by its array or by the helper of the rule that brought
// it) and walks its pointer fields in the order of the layout table, each with
// the helper of its rule. Every helper checks before it touches memory: counts
// (pass them as int64_t, computed in 64-bit: products and sums of record
// fields, signed where the field is signed), sizes against the bytes left in
// the current block, stream references against the declared blocks, the kind
// of record a reference names, and script-string indexes against the list.
// Anything out of range ends the load with the corrupt-zone error, so a
// walker needs no checks of its own. Example, a record with a name, an array
// of records below it and one asset reference:
//
//   static void Load_Thing(Thing *thing)
//   {
//       DB_LoadXString(&thing->name);                                    // rule 3
//       if (ThingPart *parts = (ThingPart *)DB_LoadInline(&thing->parts, thing->partCount,
//                                                         sizeof(ThingPart), 4, &db_kindThingPart))
//           for (int i = 0; i < thing->partCount; ++i)                   // rule 1, walked
//               Load_ThingPart(&parts[i]);
//       DB_LoadShared(&thing->bytes, (int64_t)thing->w * thing->h, 1, 1, nullptr); // rule 2, plain
//       Load_MaterialPtr((void **)&thing->material);                     // rule 4
//       DB_RemapScriptString(&thing->tag);                               // script string
//   }
//
// The helpers return the freshly consumed data when it must still be walked
// (null for a null field and for a reference to data loaded before); the field
// itself always ends holding its final pointer.
//
// Record kinds: a record that a rule-2 reference (or a rule-1 array that a
// rule-2 reference may point into) can name gets a kind,
//   DB_DEFINE_RECORD_KIND(ThingPart);   // const DbRecordKind db_kindThingPart
// Data loaded with a kind is entered in the zone's reference table; a later
// stream reference must name the start of a record of the same kind loaded
// before (an array element counts), or the zone is corrupt. Data without a
// kind (plain bytes, plain elements without pointers) is only bounds-checked.
//
// Top-level assets (rule 4): one DbAssetLayout per asset type,
//   const DbAssetLayout db_layoutThing = {ASSET_TYPE_THING, sizeof(Thing), WalkThing, nullptr, false, nullptr};
//   void Load_ThingPtr(void **field) { DB_LoadAssetRef(field, &db_layoutThing); }
// DB_LoadAssetRef handles 0, -1, -2 (alias slot), the record in block 0, the
// walk with block 4 current, DB_AddAsset (or the layout's add routine) and a
// reference to an earlier alias slot of the same type.
//
// Adding a type to the dispatcher: give its row in db_assetDispatch
// (db_load_xasset.cpp) the pointer walker and the mark walker, and declare
// both below. A row without a load walker refuses the type as corrupt.
//
// Mark walkers receive the pool record (real pointers). They mark referenced
// assets with DB_MarkAssetRef (their entry and their own mark walker) and
// script strings with DB_MarkScriptStrings; the asset's own entry is marked
// by the dispatcher.
#pragma once

#include <stdint.h>

#include "database/db_stream.h"
#include "script/script.h"

// ---- Record kinds ----

struct DbRecordKind
{
    const char *name;
    uint32_t size;
};
#define DB_DEFINE_RECORD_KIND(Record) const DbRecordKind db_kind##Record = {#Record, sizeof(Record)}
#define DB_DECLARE_RECORD_KIND(Record) extern const DbRecordKind db_kind##Record

// Enters count records of kind at data (already consumed in the current
// block) in the reference table. The helpers below do this themselves.
void DB_RegisterRecords(const void *data, int64_t count, const DbRecordKind *kind);

// ---- Checks ----

// The bytes of count elements of elemSize: corrupt unless 0 <= count and the
// bytes fit in what is left of the current block.
uint32_t DB_StreamBytes(int64_t count, uint32_t elemSize);
// The address of a stream reference to bytes plain bytes (no pointers inside).
void *DB_ResolveRef(uint32_t ref, uint32_t bytes);
// The address of a stream reference to a record of kind loaded before.
void *DB_ResolveRecordRef(uint32_t ref, const DbRecordKind *kind);
// The address of a stream reference to a text: it must lie in a block that
// ends in a terminating zero (0, 1, 2, 4, 5).
const char *DB_ResolveStringRef(uint32_t ref);
// Bounded recursion: each nested walk of a recursive record enters and leaves
// once; deeper than DB_MAX_WALK_DEPTH is corrupt.
void DB_EnterWalk();
void DB_LeaveWalk();

// ---- Pointer rules ----

// Rule 1, inline: 0 stays null; otherwise align, the field receives the
// position and count x elemSize bytes are consumed there. Returns the data.
void *DB_LoadInline(void *field, int64_t count, uint32_t elemSize, uint32_t align, const DbRecordKind *kind);
// Rule 1 into block 1 ("runtime"): zero-filled memory, no stream bytes.
void *DB_LoadRuntime(void *field, int64_t count, uint32_t elemSize, uint32_t align);
// Rule 2, shared: 0 null; -1 as rule 1 (returns the data to walk); any other
// value a reference (checked by kind, or as plain bytes without one; returns
// null: nothing to walk).
void *DB_LoadShared(void *field, int64_t count, uint32_t elemSize, uint32_t align, const DbRecordKind *kind);
// Rule 3, string: 0 null; -1 the text follows here without alignment; any
// other value a checked reference. Returns the text.
const char *DB_LoadXString(const char **field);
void DB_LoadXStringArray(const char **fields, int64_t count);
// Script strings: a 16-bit index into the zone's list becomes the interned id.
ScrStringId DB_RemapScriptString(uint16_t *field);
void DB_RemapScriptStringArray(uint16_t *ids, int64_t count);

// Alias slots (block 4). A slot is taken before the asset's own data and
// filled with the final header; a reference to a slot is valid only once it is
// filled, and only for the same kind (an asset type, or DB_ALIAS_KIND_*).
enum
{
    DB_ALIAS_KIND_IMAGE_LOAD_DEF = ASSET_TYPE_COUNT,
    DB_ALIAS_KIND_COUNT,
};
uint32_t *DB_AllocAliasSlot(int kind);
void DB_FillAliasSlot(uint32_t *slot, void *value);
void *DB_ResolveAliasRef(uint32_t ref, int kind);

// Rule 4, asset reference.
struct DbAssetLayout
{
    XAssetType type;                        // the type it is added (and aliased) as
    uint32_t recordSize;
    void (*walk)(void *record);             // the fields; block 4 is current
    // In place of DB_AddAsset (may post-process); returns the header.
    void *(*add)(XAssetType type, void *record);
    // Rule 2 without block 0 or alias slots ("stringtable"): the record lands
    // in the current block under kind, which later references must name.
    bool shared;
    const DbRecordKind *kind;
};
void *DB_LoadAssetRef(void **field, const DbAssetLayout *layout);
// Rule 5: the name (rule 3) of an asset of type, replaced by its header; a
// null name leaves the field null.
void *DB_LoadAssetByName(void **field, XAssetType type);
// The services behind the rules (or the test hooks).
void *DB_LoadAddAsset(XAssetType type, void *record);
void *DB_LoadFindAsset(XAssetType type, const char *name);

// ---- Mark pass ----

// Marks a referenced asset's entry and runs its mark walker; null is skipped.
void DB_MarkAssetRef(XAssetType type, void *header);
// Mark_ScriptStringArray: a zone user for each non-zero id.
void DB_MarkScriptStrings(const uint16_t *ids, int64_t count);

// ---- Stream head and dispatcher ----

struct XAssetListHeader
{
    int32_t stringCount;
    uint32_t strings;
    int32_t assetCount;
    uint32_t assets;
};
static_assert(sizeof(XAssetListHeader) == 16, "XAssetListHeader layout");

struct XAssetRecord
{
    int32_t type;
    void *header;
};
static_assert(sizeof(XAssetRecord) == 8, "XAssetRecord layout");

struct DbAssetDispatch
{
    const char *name;
    XAssetType addedAs;                     // the type its entry has
    bool nothing;                           // no walker by design: consumes nothing
    void (*load)(void **field);             // null (and not nothing): refused for now
    void (*mark)(void *header);             // besides its entry; null: entry only
};
extern const DbAssetDispatch db_assetDispatch[ASSET_TYPE_COUNT];

void Load_XAssetListHeader();
void Load_ScriptStringList(int32_t count);
void Load_XAssetArray(int32_t count);
void Load_XAsset(XAssetRecord *record);
int DB_GetZoneScriptStringCount();

// ---- Walkers built so far ----

void Load_RawFilePtr(void **field);
void Load_StringTablePtr(void **field);
void Load_PackIndexPtr(void **field);
void Load_SndDriverGlobalsPtr(void **field);
void Load_LocalizeEntryPtr(void **field);

// Animations and models.
void Load_XAnimPtr(void **field);
void Load_XModelPtr(void **field);
// A face of a model's collision shape; collision maps hold the same record,
// in an array and named one at a time by their shapes.
struct XModelShapeFace
{
    void *plane;                    // one 20-byte plain record
    uint8_t plain[8];
};
static_assert(sizeof(XModelShapeFace) == 12, "XModelShapeFace layout");
DB_DECLARE_RECORD_KIND(XModelShapeFace);
void Load_XModelShapeFace(XModelShapeFace *face);
void Mark_XAnim(void *header);
void Mark_XModel(void *header);
// Materials, technique sets and images. The arrays are references already
// consumed (as part of a record or by their own rule): each is walked.
void Load_MaterialPtr(void **field);
void Load_MaterialPtrArray(void **materials, int64_t count);
void Load_TechniqueSetPtr(void **field);
void Load_ImagePtr(void **field);
void Mark_Material(void *header);
void Mark_MaterialPtrArray(void *const *materials, int64_t count);
// Sound-alias lists and loaded sounds; alias lists by name through a 4-byte
// stub (rule 2 around rule 3) whose only field is the name, alone or as a
// block of 31 such fields consumed in one piece.
enum
{
    DB_SOUND_NAME_BLOCK_COUNT = 31,
};
void Load_SoundAliasListPtr(void **field);
void Load_LoadedSoundPtr(void **field);
void DB_LoadSoundAliasListByName(void **field);
void DB_LoadSoundAliasListByNameBlock(void **field);
void Mark_SoundAliasList(void *header);
void Mark_SoundAliasArray(const void *aliases, int64_t count);
// Map layouts: collision map, common map, game maps, map entities, light
// definitions and the graphics world.
void Load_ColMapPtr(void **field);
void Load_DynEntDefArray(void **field, int64_t count);
void Load_XModelPiecesPtr(void **field);
void Load_ComMapPtr(void **field);
void Load_GameMapSpPtr(void **field);
void Load_GameMapMpPtr(void **field);
void Load_MapEntsPtr(void **field);
void Load_LightDefPtr(void **field);
void Load_GfxMapPtr(void **field);
void Mark_ColMap(void *header);
void Mark_GameMap(void *header);
void Mark_LightDef(void *header);
void Mark_GfxMap(void *header);
// References to assets of other layouts: rule 4 through the type's dispatcher
// row (a type outside the table, without a walker or consuming nothing is
// corrupt).
void DB_LoadAssetPtrOfType(void **field, XAssetType type);

// Physics presets, constraint sets and destructibles. A collision map consumes
// its PhysConstraint array itself (152-byte records, kind db_kindPhysConstraint)
// and walks it with Load_PhysConstraintArray.
DB_DECLARE_RECORD_KIND(PhysConstraint);
void Load_PhysPresetPtr(void **field);
void Load_PhysConstraintsPtr(void **field);
void Load_PhysConstraintArray(void *constraints, int64_t count);
void Load_DestructibleDefPtr(void **field);
void Mark_PhysConstraints(void *header);
void Mark_PhysConstraintArray(const void *constraints, int64_t count);
void Mark_DestructibleDef(void *header);

// Effects: by asset reference, and by name (rule 3, then the lookup of type fx).
void Load_EffectDefPtr(void **field);
void Load_EffectDefByName(void **field);
void Load_ImpactFxPtr(void **field);
void Mark_EffectDef(void *header);
void Mark_ImpactFx(void *header);

// Weapons.
void Load_WeaponDefPtr(void **field);
void Mark_WeaponDef(void *header);

// Fonts, menu files and menus (a menu's items point at the added menu).
void Load_FontPtr(void **field);
void Load_MenuFilePtr(void **field);
void Load_menuDefPtr(void **field);
void Mark_Font(void *header);
void Mark_MenuFile(void *header);
void Mark_menuDef(void *header);
