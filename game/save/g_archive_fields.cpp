// The save field types: how one field of a record is stored and brought
// back. A stored pointer is the target's pool index + 1 (0 for none); every
// value read from a save is checked against its pool before it is used.
#include "game/save/g_archive_local.h"

#include <string.h>

#include "ai/ai.h"
#include "animation/animation.h"
#include "core/core.h"
#include "game/g_local.h"
#include "game/g_taglink.h"
#include "game/scr/g_scr_load.h"
#include "game/weapon/g_turret.h"
#include "script/script.h"
#include "vehicles/vehicles.h"

namespace
{
// Turns records described by field tables into save blocks and back. Writing copies the record
// into a scratch image, replaces each listed field there with its stored form, appends the image,
// and then appends the fields' variable data. Reading loads the block straight into the record and
// converts the fields in place, taking the appended data in the same table order, so both sides
// must agree on that order and on the stored widths. Model indexes pass through a map on the way
// in. A field value out of range ends the load through Archive_Refuse or Com_Error.
const int kInst = SCRIPTINSTANCE_SERVER;

// A pool the pointer types index: its base, record size and slot count.
struct PoolOf
{
    const char *writeName;   // the kind as the writer's error names it
    const char *readName;    // and as the reader's does
    const uint8_t *base;
    int recordSize;
    int count;
};

// A type without a pool gets a null base and a record size of 0. Callers must pass only the types
// listed here, since StoredIndexOf divides by the record size.
PoolOf PoolForType(int type)
{
    switch (type)
    {
    case SF_ENTITY:
    case SF_ENTHANDLE:
        return {"entity", "entity", reinterpret_cast<const uint8_t *>(g_entities), (int)sizeof(GameEntity),
                MAX_GENTITIES};
    case SF_CLIENT:
        return {"client", "client", reinterpret_cast<const uint8_t *>(g_clients), (int)sizeof(GameClient),
                MAX_GAME_CLIENTS};
    case SF_ACTOR:
        return {"actor", "actor", reinterpret_cast<const uint8_t *>(g_actors), (int)sizeof(Actor), AI_MAX_ACTORS};
    case SF_SENTIENT:
    case SF_SENTIENTHANDLE:
        return {"sentient", "sentient", reinterpret_cast<const uint8_t *>(g_sentients), (int)sizeof(Sentient),
                SENTIENT_POOL_SIZE};
    case SF_VEHICLE:
        return {"vehicle", "vehicle", reinterpret_cast<const uint8_t *>(g_vehicles), (int)sizeof(Vehicle),
                VEH_MAX_VEHICLES};
    case SF_TURRET:
        return {"turret", "turret", reinterpret_cast<const uint8_t *>(g_turrets), (int)sizeof(TurretInfo),
                TURRET_RECORD_COUNT};
    case SF_DESTRUCTIBLE:
        return {"Destructible", "destructible", reinterpret_cast<const uint8_t *>(g_serverDestructibles.records),
                (int)sizeof(Destructible), DESTRUCTIBLE_POOL_SIZE};
    default:
        return {nullptr, nullptr, nullptr, 0, 0};
    }
}

// Goes through memcpy because a field address is just a byte offset into a record, with no promise
// of the type or alignment behind it.
template <typename T> T Get(const uint8_t *at)
{
    T v;
    memcpy(&v, at, sizeof(v));
    return v;
}
template <typename T> void Put(uint8_t *at, T v)
{
    memcpy(at, &v, sizeof(v));
}
// The stored number of a pointer into the pool: index + 1, 0 for none. A
// pointer outside the pool or into the middle of a record cannot be saved.
int32_t StoredIndexOf(const PoolOf &pool, const void *pointer)
{
    if (!pointer)
        return 0;
    const ptrdiff_t bytes = static_cast<const uint8_t *>(pointer) - pool.base;
    // With records of 100 bytes, a pointer 300 bytes past the base has index 3 and is stored as 4.
    // One 350 bytes past it falls inside a record, gets -1 and raises the error below.
    const int32_t index = bytes >= 0 && bytes % pool.recordSize == 0 ? (int32_t)(bytes / pool.recordSize) : -1;
    if (index < 0 || index >= pool.count)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "WriteField1: %s out of range (%i)", pool.writeName, index);
    return index + 1;
}

// The record a stored number names: 0 none, 1..count a slot.
uint8_t *RecordOfStored(const PoolOf &pool, int32_t stored)
{
    if (stored < 0 || stored > pool.count)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "ReadField: %s out of range (%i)", pool.readName, stored);
    // Stored 1 gives the pool's base and stored count gives its last slot.
    return stored ? const_cast<uint8_t *>(pool.base) + (size_t)(stored - 1) * pool.recordSize : nullptr;
}

// Indexes run on from the human list into the dog list right behind it, so a single number covers
// both. The assertion below holds that layout in place.
const AnimScript *AnimScriptTable()
{
    return g_scr_data.humanAnimScripts.named;
}
static_assert(offsetof(GameScriptHandles, dogAnimScripts) ==
                  offsetof(GameScriptHandles, humanAnimScripts) + sizeof(AnimScriptList),
              "the two animation-script lists are one table");

} // namespace

// A tree is matched by its animation list, not by its own address, because the reader allocates a
// new tree and needs only the list's number. A tree whose list is not found is stored as 0 and
// therefore reads back as null.
int32_t Archive_AnimTreeListNumber(const XAnimTree *tree)
{
    // The script trees' slots are 1-based; a tree of no list is no script tree.
    if (!tree || !tree->anims)
        return 0;
    const int count = Scr_GetScriptAnimTreeCount();
    for (int slot = 1; slot <= count; ++slot)
    {
        const char *name = nullptr;
        if (Scr_GetScriptAnimTree(slot, &name) == tree->anims)
            return slot;
    }
    return 0;
}

namespace
{
void ReadPoolPointer(const SaveField *field, uint8_t *at)
{
    const PoolOf pool = PoolForType(field->type);
    // The number and the pointer share the same field, so the number is read out before the
    // pointer is put over it.
    Put<const void *>(at, RecordOfStored(pool, Get<int32_t>(at)));
}
} // namespace

// Reads the live record and writes only to the image, so saving leaves the game's record as it is.
// Bytes that no table row names go into the save unconverted.
void WriteField1(const SaveField *field, const uint8_t *record, uint8_t *image)
{
    const uint8_t *from = record + field->offset;
    uint8_t *to = image + field->offset;
    switch (field->type)
    {
    case SF_STRING:
        // Only a set or clear mark goes into the image. The text follows the record, and the
        // reader interns it again, so the id may differ after a load.
        Put<uint16_t>(to, Get<uint16_t>(from) ? 1 : 0);
        return;
    case SF_ENTITY:
    case SF_CLIENT:
    case SF_ACTOR:
    case SF_SENTIENT:
    case SF_VEHICLE:
    case SF_TURRET:
    case SF_DESTRUCTIBLE:
        Put<int32_t>(to, StoredIndexOf(PoolForType(field->type), Get<const void *>(from)));
        return;
    case SF_ENTHANDLE:
    case SF_SENTIENTHANDLE: {
        // The handle's number is already index + 1; its link record is not kept.
        const int32_t number = Get<uint16_t>(from);
        // The number is 1-based, so the limit itself is still valid. The message prints number - 1
        // to show the slot index.
        const int limit = PoolForType(field->type).count;
        if (number > limit)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "WriteField1: %s out of range (%i)",
                      PoolForType(field->type).writeName, number - 1);
        Put<int32_t>(to, number);
        return;
    }
    case SF_OBJECT:
        Put<uint16_t>(to, (uint16_t)Scr_GetSaveIndex(Get<uint16_t>(from), kInst));
        return;
    case SF_ANIMSCRIPT: {
        const AnimScript *entry = static_cast<const AnimScript *>(Get<const void *>(from));
        int32_t stored = 0;
        // The entry may lie inside the record itself. That is stored as -1, and the reader
        // rebuilds the pointer from the address of the record it loads into. This test comes first
        // because such a pointer is not in the table and would fail the range check below.
        if (entry == reinterpret_cast<const AnimScript *>(record + ARCHIVE_OWN_ANIMSCRIPT_AT))
            stored = -1;
        else if (entry)
        {
            const ptrdiff_t index = entry - AnimScriptTable();
            if (index < 0 || index >= ARCHIVE_ANIMSCRIPT_ENTRIES)
                Com_Error(ERR_DROP, ERR_LITERAL_MARKER "WriteField1: animscript out of range (%i)", (int)index);
            stored = (int32_t)index + 1;
        }
        Put<int32_t>(to, stored);
        return;
    }
    case SF_PATHNODE:
        Put<int32_t>(to, Path_SaveNodeIndex(static_cast<const PathNode *>(Get<const void *>(from))));
        return;
    case SF_ANIMTREE:
        Put<int32_t>(to, Archive_AnimTreeListNumber(static_cast<const XAnimTree *>(Get<const void *>(from))));
        return;
    case SF_TAGINFO:
    case SF_BLOCK100:
        // Just the presence of the block is stored here; its contents come later from
        // WriteFieldData.
        Put<int32_t>(to, Get<const void *>(from) ? 1 : 0);
        return;
    case SF_MODEL16:
    case SF_MODEL32:
        return;   // stored as it is; the reader maps it
    default:
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "WriteField1: unknown field type");
    }
}

// A zero string id or a null pointer appends nothing. This matches the stored 0, for which
// ReadField takes nothing from the file; the two must stay in step or every later read would start
// at the wrong byte.
void WriteFieldData(const SaveField *field, const uint8_t *record, MemoryFile *file)
{
    const uint8_t *from = record + field->offset;
    switch (field->type)
    {
    case SF_STRING:
        if (const ScrStringId id = Get<uint16_t>(from))
            MemFile_WriteCString(file, Scr_StringFromId(id, kInst));
        return;
    case SF_TAGINFO:
        if (const void *info = Get<const void *>(from))
            G_WriteRecord(g_tagInfoSaveFields, info, (int)sizeof(TagLinkInfo), file);
        return;
    case SF_BLOCK100:
        if (const void *block = Get<const void *>(from))
            MemFile_AppendBytes(file, 100, block);
        return;
    default:
        return;
    }
}

// Expects the stored form to be in the record already, at the field's own offset, and replaces it
// with the live form. Strings, tag links and the 100-byte blocks also take their data from the
// file, so the calls must come in table order.
void ReadField(const SaveField *field, uint8_t *record, MemoryFile *file)
{
    uint8_t *at = record + field->offset;
    switch (field->type)
    {
    case SF_STRING: {
        const uint16_t stored = Get<uint16_t>(at);
        // Cleared before anything can end the load, so that the mark 1 is never left behind as if
        // it were a string id.
        Put<uint16_t>(at, 0);
        if (stored > 1)
            Archive_Refuse("a string field that is neither set nor clear");
        if (stored)
        {
            const char *text = MemFile_ReadString(file);
            Archive_CheckFile(file, "a string field");
            Put<uint16_t>(at, Scr_InternString(text, kInst, 0));
        }
        return;
    }
    case SF_ENTITY:
    case SF_CLIENT:
    case SF_ACTOR:
    case SF_SENTIENT:
    case SF_VEHICLE:
    case SF_TURRET:
    case SF_DESTRUCTIBLE:
        ReadPoolPointer(field, at);
        return;
    case SF_ENTHANDLE: {
        GameEntity *target = reinterpret_cast<GameEntity *>(RecordOfStored(PoolForType(field->type), Get<int32_t>(at)));
        // The field still holds the stored number, not a handle, so it is zeroed to let the set
        // start from an empty handle.
        memset(at, 0, 4);
        EntHandle_SetEnt(reinterpret_cast<EntHandle *>(at), target);
        return;
    }
    case SF_SENTIENTHANDLE: {
        Sentient *target = reinterpret_cast<Sentient *>(RecordOfStored(PoolForType(field->type), Get<int32_t>(at)));
        memset(at, 0, 4);
        EntHandle_SetSentient(reinterpret_cast<SentientHandle *>(at), target);
        return;
    }
    case SF_OBJECT: {
        const unsigned object = Scr_GetObjectOfSaveIndex(Get<uint16_t>(at), kInst);
        // Zero is allowed and means no object; a nonzero save index that resolves to nothing is
        // refused.
        if (Get<uint16_t>(at) && !object)
            Archive_Refuse("a script object that the save does not hold");
        Put<uint16_t>(at, (uint16_t)object);
        Scr_AddRefToSavedObject(object, kInst);
        return;
    }
    case SF_ANIMSCRIPT: {
        const int32_t stored = Get<int32_t>(at);
        if (stored < -1 || stored > ARCHIVE_ANIMSCRIPT_ENTRIES)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "ReadField: animscript out of range (%i)", stored);
        // Stored 1 is the table's first entry and stored 5 is entry 4, while -1 points into the
        // record being loaded.
        const AnimScript *entry = stored == -1 ? reinterpret_cast<const AnimScript *>(record + ARCHIVE_OWN_ANIMSCRIPT_AT)
                                  : stored   ? AnimScriptTable() + (stored - 1)
                                             : nullptr;
        Put<const void *>(at, entry);
        return;
    }
    case SF_PATHNODE:
        Put<const void *>(at, Path_LoadNode(Get<int32_t>(at)));
        return;
    case SF_ANIMTREE: {
        const int32_t stored = Get<int32_t>(at);
        Put<const void *>(at, nullptr);
        if (stored < 0 || stored > Scr_GetScriptAnimTreeCount())
            Archive_Refuse("an animation tree outside the script trees");
        if (stored)
        {
            const char *name = nullptr;
            XAnim *anims = Scr_GetScriptAnimTree(stored, &name);
            // The field gets a newly allocated tree over the same animation list. Only the list's
            // number was stored, so no playback state of the old tree comes back here.
            Put<const void *>(at, anims ? Com_AllocAnimTree(anims) : nullptr);
        }
        return;
    }
    case SF_TAGINFO: {
        const int32_t stored = Get<int32_t>(at);
        Put<const void *>(at, nullptr);
        if (stored != 0 && stored != 1)
            Archive_Refuse("a tag link that is neither set nor clear");
        if (stored)
        {
            TagLinkInfo *info = static_cast<TagLinkInfo *>(MT_AllocBlock((int)sizeof(TagLinkInfo), kInst));
            Put<const void *>(at, info);
            // The link is read through its own field table, since its fields need the same
            // conversion as those of the outer record.
            G_ReadRecord(g_tagInfoSaveFields, info, (int)sizeof(TagLinkInfo), file);
        }
        return;
    }
    case SF_BLOCK100: {
        const int32_t stored = Get<int32_t>(at);
        Put<const void *>(at, nullptr);
        if (stored != 0 && stored != 1)
            Archive_Refuse("a scripted animation that is neither set nor clear");
        if (stored)
        {
            void *block = MT_AllocBlock(100, kInst);
            Put<const void *>(at, block);
            // The block is copied byte for byte, with no field table and no conversion.
            MemFile_ReadData(file, 100, block);
            Archive_CheckFile(file, "a scripted animation");
        }
        return;
    }
    case SF_MODEL16:
        Put<uint16_t>(at, (uint16_t)G_MapSavedModel(Get<uint16_t>(at)));
        return;
    case SF_MODEL32:
        Put<int32_t>(at, G_MapSavedModel(Get<int32_t>(at)));
        return;
    default:
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "ReadField: unknown field type");
    }
}

void G_WriteRecord(const SaveField *table, const void *record, int size, MemoryFile *file)
{
    G_WriteRecordBlanking(table, record, size, 0, 0, file);
}

void G_WriteRecordBlanking(const SaveField *table, const void *record, int size, int blankAt, int blankSize,
                           MemoryFile *file)
{
    // Big enough for the largest record (a client); never allocated.
    static uint8_t scratch[sizeof(GameClient) > sizeof(Actor) ? sizeof(GameClient) : sizeof(Actor)];
    const uint8_t *bytes = static_cast<const uint8_t *>(record);
    if (size < 0 || size > (int)sizeof(scratch))
        Com_Error(ERR_FATAL, "G_WriteRecord: record of %i bytes", size);
    memcpy(scratch, bytes, (size_t)size);
    // Blanking comes before the conversion, so a listed field inside the blanked range still gets
    // its stored form, except for the model types, which write nothing and stay zero. A range that
    // is empty, starts below zero or runs past the record is ignored.
    if (blankAt >= 0 && blankSize > 0 && blankAt + blankSize <= size)
        memset(scratch + blankAt, 0, (size_t)blankSize);
    // Both passes take the live record, not the scratch copy: the copy's fields are overwritten by
    // the first pass, and the test for a record's own animation script compares addresses within
    // the live record.
    for (const SaveField *field = table; field->type != SF_END; ++field)
        WriteField1(field, bytes, scratch);
    MemFile_AppendBytes(file, size, scratch);
    for (const SaveField *field = table; field->type != SF_END; ++field)
        WriteFieldData(field, bytes, file);
}

namespace
{
// A table as the reader walks it: runs of rows of one type at consecutive
// fields, each with the width of its stored value. Built once per table, so
// a record costs a zero test per field and a call only for a field that
// holds something; the rows are still read in their table order.
struct ReadRun
{
    int32_t offset;
    int32_t type;
    int32_t width;   // 2 or 4 bytes
    int32_t count;   // fields in the run, `width` bytes apart
};
struct ReadPlan
{
    const SaveField *table;
    const ReadRun *runs;
    int runCount;
};

// Must agree with the widths WriteField1 puts into the image. A wrong width would break up the
// runs and make the zero test look at neighbouring bytes.
int StoredWidth(int type)
{
    return type == SF_STRING || type == SF_OBJECT || type == SF_MODEL16 ? 2 : 4;
}

// Plans are found by the table's address and are never rebuilt, so a table must stay in place and
// unchanged after its first use.
const ReadPlan &PlanOf(const SaveField *table)
{
    enum
    {
        PLAN_TABLES = 32,
        PLAN_RUNS = 512,
    };
    // Fixed arrays keep a returned plan valid while others are added: reading a tag link calls
    // G_ReadRecord again while the outer call is still walking its own plan.
    static ReadPlan plans[PLAN_TABLES];
    static ReadRun runs[PLAN_RUNS];
    static int planCount, runsUsed;
    for (int i = 0; i < planCount; ++i)
    {
        if (plans[i].table == table)
            return plans[i];
    }
    if (planCount == PLAN_TABLES)
        Com_Error(ERR_FATAL, "G_ReadRecord: more save-field tables than plans");
    ReadPlan &plan = plans[planCount];
    plan.table = table;
    plan.runs = runs + runsUsed;
    plan.runCount = 0;
    for (const SaveField *field = table; field->type != SF_END; ++field)
    {
        const int width = StoredWidth(field->type);
        // Null at the start of a table, so a run never continues one that belongs to the table
        // before.
        ReadRun *last = plan.runCount ? &runs[runsUsed - 1] : nullptr;
        // Three 4-byte entity fields at offsets 16, 20 and 24 become one run of count 3: for the
        // last, 16 + 2 * 4 equals 24. A gap or a change of type starts a new run, which keeps the
        // table order intact.
        if (last && last->type == field->type && last->offset + last->count * width == field->offset)
        {
            ++last->count;
            continue;
        }
        if (runsUsed == PLAN_RUNS)
            Com_Error(ERR_FATAL, "G_ReadRecord: more save-field runs than plans hold");
        runs[runsUsed++] = ReadRun{field->offset, field->type, width, 1};
        ++plan.runCount;
    }
    // Counted only once its runs are complete, so the search above finds finished plans alone.
    ++planCount;
    return plan;
}

bool StoredZero(const uint8_t *at, int width)
{
    return width == 2 ? Get<uint16_t>(at) == 0 : Get<uint32_t>(at) == 0;
}

// A run of fields all zero, tested four bytes at a time.
bool RunZero(const uint8_t *at, int bytes)
{
    uint32_t any = 0;
    int i = 0;
    for (; i + 4 <= bytes; i += 4)
        any |= Get<uint32_t>(at + i);
    // Picks up what is left when the size is not a multiple of four: three 2-byte fields make 6
    // bytes, one step of four and two single bytes.
    for (; i < bytes; ++i)
        any |= at[i];
    return any == 0;
}
} // namespace

void G_ReadRecord(const SaveField *table, void *record, int size, MemoryFile *file)
{
    uint8_t *bytes = static_cast<uint8_t *>(record);
    // The read replaces the whole record at once and releases nothing that it referred to before.
    MemFile_ReadData(file, size, bytes);
    Archive_CheckFile(file, "a record");
    // A stored zero reads back as the all-zero "none" it stands for, with
    // nothing appended and nothing to link; a model index of zero as what
    // the model map makes of it, which is zero again unless the save's own
    // model names say otherwise.
    const bool zeroModelIsZero = G_MapSavedModel(0) == 0;
    const ReadPlan &plan = PlanOf(table);
    for (int r = 0; r < plan.runCount; ++r)
    {
        const ReadRun &run = plan.runs[r];
        const bool zeroIsNone = zeroModelIsZero || (run.type != SF_MODEL16 && run.type != SF_MODEL32);
        // A single field skips this test because the loop below makes the same one for it.
        if (zeroIsNone && run.count > 1 && RunZero(bytes + run.offset, run.count * run.width))
            continue;
        for (int i = 0; i < run.count; ++i)
        {
            // Rebuilds the table row from the run: with offset 16 and width 4, i = 2 gives the
            // field at 24.
            const SaveField field{run.offset + i * run.width, run.type};
            if (zeroIsNone && StoredZero(bytes + field.offset, run.width))
                continue;
            ReadField(&field, bytes, file);
        }
    }
}

// ---------------------------------------------------------------------------
// The model map.

namespace
{
// Indexed by the save's model number and holding the current one. The entries count only while
// g_modelMapBuilt is set; without it, numbers map to themselves.
int16_t g_modelMap[ARCHIVE_MODEL_SLOTS];
bool g_modelMapBuilt;
} // namespace

void G_ResetModelMap()
{
    // Dropping the flag is enough: the old entries are no longer read, and the next
    // G_SetModelMapEntry refills them.
    g_modelMapBuilt = false;
}

void G_SetModelMapEntry(int savedIndex, int currentIndex)
{
    if (!g_modelMapBuilt)
    {
        // The first entry set after a reset starts from the identity, so slots that are never set
        // keep their own number.
        for (int i = 0; i < ARCHIVE_MODEL_SLOTS; ++i)
            g_modelMap[i] = (int16_t)i;
        g_modelMapBuilt = true;
    }
    // A saved index outside the slots is ignored here, whereas G_MapSavedModel refuses it.
    if (savedIndex >= 0 && savedIndex < ARCHIVE_MODEL_SLOTS)
        g_modelMap[savedIndex] = (int16_t)currentIndex;
}

int G_MapSavedModel(int savedIndex)
{
    if (savedIndex < 0 || savedIndex >= ARCHIVE_MODEL_SLOTS)
        Archive_Refuse("a model index outside the model slots");
    return g_modelMapBuilt ? g_modelMap[savedIndex] : savedIndex;
}

// ---------------------------------------------------------------------------
// Names and refusals.

void Archive_WriteShortName(MemoryFile *file, const char *text)
{
    const size_t length = text ? strlen(text) : 0;
    // The count has to fit one byte, so a name of 300 characters is stored as its first 255. No
    // terminator is written.
    const uint8_t count = length > 255 ? 255 : (uint8_t)length;
    MemFile_WriteByte(file, count);
    MemFile_AppendBytes(file, count, text);
}

void Archive_ReadShortName(MemoryFile *file, char *buffer, int size)
{
    const int count = MemFile_ReadByte(file);
    // The count must be below the size to leave room for the terminator: a buffer of 64 takes at
    // most 63 characters.
    if (count >= size)
        Archive_Refuse("a name longer than its buffer");
    MemFile_ReadData(file, count, buffer);
    buffer[count] = 0;
    Archive_CheckFile(file, "a name");
}

void Archive_WriteLongName(MemoryFile *file, const char *text)
{
    const size_t length = text ? strlen(text) : 0;
    // Cut to one below the limit, because the reader turns down a count equal to it.
    const int16_t count = length >= ARCHIVE_LONG_NAME_LIMIT ? ARCHIVE_LONG_NAME_LIMIT - 1 : (int16_t)length;
    MemFile_AppendBytes(file, 2, &count);
    MemFile_AppendBytes(file, count, text);
}

// Unlike the short name's reader, this reports a bad length or a failed read by returning false
// and leaves the response to the caller. When the length is rejected, the buffer is untouched but
// the count has already been consumed.
bool Archive_ReadLongName(MemoryFile *file, char *buffer, int size)
{
    int16_t count = 0;
    MemFile_ReadData(file, 2, &count);
    if (count < 0 || count >= ARCHIVE_LONG_NAME_LIMIT || count >= size)
        return false;
    MemFile_ReadData(file, count, buffer);
    buffer[count] = 0;
    return !file->hasError;
}

// Callers rely on this not returning: G_MapSavedModel, for one, indexes its map right after the
// range check.
void Archive_Refuse(const char *why)
{
    Com_PrintError(CON_CHANNEL_FILES, "Saved game refused: %s\n", why);
    Com_Error(ERR_DROP, "GAME_ERR_SAVEGAME_BAD");
}

// Call this after a read and before its result is used; the block text becomes the reason printed
// for the refusal.
void Archive_CheckFile(MemoryFile *file, const char *block)
{
    if (file->hasError)
        Archive_Refuse(block);
}

int32_t Archive_ReadIndex(MemoryFile *file, int limit, const char *what)
{
    const int32_t index = MemFile_ReadInt(file);
    Archive_CheckFile(file, "an index");
    // -1 passes through as the end mark of a list, as G_LoadBaselines uses it, so callers must
    // test for it before indexing. Otherwise the result lies in 0..limit-1.
    if (index != -1 && (index < 0 || index >= limit))
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "G_LoadGame: %s out of range (%i, MAX = %i)", what, index, limit);
    return index;
}
