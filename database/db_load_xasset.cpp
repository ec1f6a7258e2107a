// The head of the zone stream (the asset list header, the script-string list
// and the asset array) and the two dispatchers over asset types: the load
// walkers and the mark walkers.
#include "database/db_layout.h"

#include <string.h>

#include "core/core.h"

namespace
{
// `strings` and `assets` arrive as markers, where nonzero means the part is present, and are then
// overwritten with the address at which it was loaded.
XAssetListHeader db_assetList;
uint32_t *db_scriptStrings;         // the zone's list: interned ids once loaded
// Upper bound for the indices DB_RemapScriptString accepts; 0 for a zone without a list.
int db_scriptStringCount;

// A script string longer than any string block is refused here, not by the
// string table.
constexpr int DB_MAX_SCRIPT_STRING_LENGTH = 65535 - 4 - 1;

ScrStringId DB_InternScriptString(const char *text)
{
    // Looks at no more than 65531 bytes, one past the limit of 65530. A text of exactly 65530
    // characters passes; a longer or unterminated one gives 65531 and is refused without reading
    // on.
    size_t len = strnlen(text, DB_MAX_SCRIPT_STRING_LENGTH + 1);
    if (len > (size_t)DB_MAX_SCRIPT_STRING_LENGTH)
        DB_ZoneCorrupt();
    // The length handed over includes the terminator: a text of 3 characters is passed as 4.
    return Scr_InternStringOfLength(SCRIPTINSTANCE_SERVER, text, SCR_STRING_USER_ZONE, (int)len + 1);
}

// Load_ScriptStringData: the text at the entry's address becomes its id.
void Load_ScriptStringData(uint32_t *entry, const char *text)
{
    *entry = text ? DB_InternScriptString(text) : 0;
}
} // namespace

// ---------------------------------------------------------------------------
// Dispatch table, by XAssetType. Rows without a load walker (and not
// "nothing") are refused as corrupt until their layouts are built.

const DbAssetDispatch db_assetDispatch[ASSET_TYPE_COUNT] = {
    {"xmodelpieces", ASSET_TYPE_XMODELPIECES, true, nullptr, nullptr},
    {"physpreset", ASSET_TYPE_PHYSPRESET, false, nullptr, nullptr},
    {"physconstraints", ASSET_TYPE_PHYSCONSTRAINTS, false, nullptr, nullptr},
    {"destructibledef", ASSET_TYPE_DESTRUCTIBLEDEF, false, nullptr, nullptr},
    {"xanim", ASSET_TYPE_XANIM, false, nullptr, nullptr},
    {"xmodel", ASSET_TYPE_XMODEL, false, nullptr, nullptr},
    {"material", ASSET_TYPE_MATERIAL, false, nullptr, nullptr},
    {"techset", ASSET_TYPE_TECHSET, false, nullptr, nullptr},
    {"image", ASSET_TYPE_IMAGE, false, nullptr, nullptr},
    {"sound", ASSET_TYPE_SOUND, false, nullptr, nullptr},
    {"loaded_sound", ASSET_TYPE_LOADED_SOUND, false, nullptr, nullptr},
    {"col_map_sp", ASSET_TYPE_COL_MAP_MP, false, nullptr, nullptr},
    {"col_map_mp", ASSET_TYPE_COL_MAP_MP, false, nullptr, nullptr},
    {"com_map", ASSET_TYPE_COM_MAP, false, nullptr, nullptr},
    {"game_map_sp", ASSET_TYPE_GAME_MAP_SP, false, nullptr, nullptr},
    {"game_map_mp", ASSET_TYPE_GAME_MAP_MP, false, nullptr, nullptr},
    {"map_ents", ASSET_TYPE_MAP_ENTS, false, nullptr, nullptr},
    {"gfx_map", ASSET_TYPE_GFX_MAP, false, nullptr, nullptr},
    {"lightdef", ASSET_TYPE_LIGHTDEF, false, nullptr, nullptr},
    {"ui_map", ASSET_TYPE_UI_MAP, true, nullptr, nullptr},
    {"font", ASSET_TYPE_FONT, false, nullptr, nullptr},
    {"menufile", ASSET_TYPE_MENUFILE, false, nullptr, nullptr},
    {"menu", ASSET_TYPE_MENU, false, nullptr, nullptr},
    {"localize", ASSET_TYPE_LOCALIZE, false, Load_LocalizeEntryPtr, nullptr},
    {"weapon", ASSET_TYPE_WEAPON, false, nullptr, nullptr},
    {"snddriverglobals", ASSET_TYPE_SNDDRIVERGLOBALS, false, Load_SndDriverGlobalsPtr, nullptr},
    {"fx", ASSET_TYPE_FX, false, nullptr, nullptr},
    {"impactfx", ASSET_TYPE_IMPACTFX, false, nullptr, nullptr},
    {"aitype", ASSET_TYPE_AITYPE, true, nullptr, nullptr},
    {"mptype", ASSET_TYPE_MPTYPE, true, nullptr, nullptr},
    {"character", ASSET_TYPE_CHARACTER, true, nullptr, nullptr},
    {"xmodelalias", ASSET_TYPE_XMODELALIAS, true, nullptr, nullptr},
    {"rawfile", ASSET_TYPE_RAWFILE, false, Load_RawFilePtr, nullptr},
    {"stringtable", ASSET_TYPE_STRINGTABLE, false, Load_StringTablePtr, nullptr},
    {"packindex", ASSET_TYPE_PACKINDEX, false, Load_PackIndexPtr, nullptr},
};

// ---------------------------------------------------------------------------
// Stream head

void Load_ScriptStringList(int32_t count)
{
    // The entries are read in place, so the position taken before the read is the address
    // db_scriptStrings keeps.
    uint32_t *list = (uint32_t *)DB_GetStreamPos();
    Load_Stream(true, list, DB_StreamBytes(count, 4));
    db_scriptStrings = list;
    db_scriptStringCount = count;
    // Each 4-byte entry changes meaning in place: from a stored pointer to the address of its
    // text, then to the interned id. Texts follow the array in entry order, so the loop must run
    // forwards.
    for (int i = 0; i < count; ++i)
    {
        uint32_t value = list[i];
        if (value == DB_STREAM_NULL)
            continue;
        const char *text = DB_LoadXString((const char **)&list[i]);
        Load_ScriptStringData(&list[i], text);
    }
}

// The full array of records comes first in the stream, then the data of each asset in turn. An
// asset may depend on one loaded earlier, so the order is kept.
void Load_XAssetArray(int32_t count)
{
    XAssetRecord *records = (XAssetRecord *)DB_GetStreamPos();
    Load_Stream(true, records, DB_StreamBytes(count, sizeof(XAssetRecord)));
    for (int i = 0; i < count; ++i)
        Load_XAsset(&records[i]);
}

// The fixed header, then the script-string list and the asset array, each in
// block 4 at an aligned position.
void Load_XAssetListHeader()
{
    // Cleared first so that a zone without strings can't resolve its indices through the list of
    // the zone loaded before.
    db_scriptStrings = nullptr;
    db_scriptStringCount = 0;
    DB_ReadXFile(&db_assetList, sizeof(db_assetList));
    DB_PushStreamPos(XFILE_BLOCK_VIRTUAL);
    // Strings must be loaded before assets: asset records hold indices into this list, and the
    // walkers turn them into ids while loading.
    if (db_assetList.strings)
    {
        db_assetList.strings = (uint32_t)(uintptr_t)DB_AlignStreamPos(4);
        Load_ScriptStringList(db_assetList.stringCount);
    }
    DB_PopStreamPos();
    DB_PushStreamPos(XFILE_BLOCK_VIRTUAL);
    if (db_assetList.assets)
    {
        db_assetList.assets = (uint32_t)(uintptr_t)DB_AlignStreamPos(4);
        Load_XAssetArray(db_assetList.assetCount);
    }
    DB_PopStreamPos();
}

int DB_GetZoneScriptStringCount()
{
    return db_scriptStringCount;
}

// The type comes from the zone, so its range is checked before it indexes the table. A row marked
// `nothing` consumes no data; a row without a walker is refused. The last call relies on
// DB_ZoneCorrupt not returning, as row.load would be null.
void Load_XAsset(XAssetRecord *record)
{
    if (record->type < 0 || record->type >= ASSET_TYPE_COUNT)
        DB_ZoneCorrupt();
    const DbAssetDispatch &row = db_assetDispatch[record->type];
    if (row.nothing)
        return;
    if (!row.load)
        DB_ZoneCorrupt();
    row.load(&record->header);
}

// ---------------------------------------------------------------------------
// Script strings

ScrStringId DB_RemapScriptString(uint16_t *field)
{
    // Turns an index into an id in the field itself, so it must run exactly once per field: a
    // second run would take the id for an index. With 3 strings, indices 0 to 2 are valid and 3 is
    // refused.
    unsigned index = *field;
    if (index >= (unsigned)db_scriptStringCount)
    {
        // A zone without a list may still hold index 0 in its records.
        if (index || db_scriptStringCount)
            DB_ZoneCorrupt();
        // Reached for index 0 without a list. The field keeps its 0, which also stands for no
        // string.
        return 0;
    }
    *field = (uint16_t)db_scriptStrings[index];
    return *field;
}

void DB_RemapScriptStringArray(uint16_t *ids, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        DB_RemapScriptString(&ids[i]);
}

// ---------------------------------------------------------------------------
// Mark pass

void Mark_XAsset(XAssetType type, XAssetHeader header)
{
    // The cast turns a negative type into a large number, so one comparison covers both ends of
    // the range. Since null headers end here too, mark walkers can pass optional pointers
    // unchecked.
    if ((unsigned)type >= ASSET_TYPE_COUNT || !header.data)
        return;
    const DbAssetDispatch &row = db_assetDispatch[type];
    if (row.nothing)
        return;
    // Marked under the type the asset was added as, which can differ from the type asked for: the
    // col_map_sp row names ASSET_TYPE_COL_MAP_MP.
    DB_MarkAssetInUse(row.addedAs, header.data);
    // The row's walker continues with the assets this one refers to, and these come back through
    // DB_MarkAssetRef.
    if (row.mark)
        row.mark(header.data);
}

void DB_MarkAssetRef(XAssetType type, void *header)
{
    XAssetHeader h;
    h.data = header;
    Mark_XAsset(type, h);
}

// Expects ids, not list indices, so it is meant for records whose fields have been remapped. Each
// nonzero occurrence makes its own call, repeated ids included.
void DB_MarkScriptStrings(const uint16_t *ids, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        if (ids[i])
            Scr_AddStringUserForZone(ids[i]);
}
