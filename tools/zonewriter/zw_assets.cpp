// Zone writer: the asset type names and the writers of the small data assets
// (raw files, string tables, localized strings, pack indexes, sound driver
// globals).
#include "tools/zonewriter/zw_local.h"

#include <string.h>

static const char *const zw_assetTypeNames[ZW_TYPE_COUNT] = {
    "xmodelpieces", "physpreset", "physconstraints", "destructibledef", "xanim", "xmodel",
    "material", "techset", "image", "sound", "loaded_sound", "col_map_sp", "col_map_mp",
    "com_map", "game_map_sp", "game_map_mp", "map_ents", "gfx_map", "lightdef", "ui_map",
    "font", "menufile", "menu", "localize", "weapon", "snddriverglobals", "fx", "impactfx",
    "aitype", "mptype", "character", "xmodelalias", "rawfile", "stringtable", "packindex",
};

const char *ZW_AssetTypeName(int type)
{
    return type >= 0 && type < ZW_TYPE_COUNT ? zw_assetTypeNames[type] : nullptr;
}

int ZW_AssetTypeForName(const char *name)
{
    for (int i = 0; i < ZW_TYPE_COUNT; ++i)
        if (!strcmp(zw_assetTypeNames[i], name))
            return i;
    return -1;
}

// RawFile (12 bytes): 0 name (rule 3), 4 int32 length, 8 the bytes (rule 1,
// length + 1 of them, no alignment).
ZwRec ZW_BuildRawFile(ZwZone *zone, const char *name, const void *data, uint32_t length)
{
    ZwRec rec = ZW_Asset(zone, 12);
    ZW_SetU32(rec, 4, length);
    ZW_String(rec, 0, name);
    ZwRec buffer = ZW_Record(zone, length + 1);
    if (length)
        ZW_SetBytes(buffer, 0, data, length);
    ZW_Inline(rec, 8, buffer, 1);
    return rec;
}

void ZW_AddRawFile(ZwZone *zone, const char *name, const void *data, uint32_t length)
{
    ZW_AddAsset(zone, ZW_TYPE_RAWFILE, ZW_BuildRawFile(zone, name, data, length));
}

// StringTable (16 bytes): 0 name (rule 3), 4 int32 columns, 8 int32 rows,
// 12 the cells (rule 1, columns x rows string fields, align 4, each rule 3).
ZwRec ZW_BuildStringTable(ZwZone *zone, const char *name, int columns, int rows,
                          const char *const *cells)
{
    ZwRec rec = ZW_Asset(zone, 16);
    ZW_SetI32(rec, 4, columns);
    ZW_SetI32(rec, 8, rows);
    ZW_String(rec, 0, name);
    if (columns < 0 || rows < 0)
    {
        ZW_Fail(zone, "a string table cannot have a negative size");
        return rec;
    }
    uint32_t count = static_cast<uint32_t>(columns) * static_cast<uint32_t>(rows);
    if (count == 0)
        return rec;
    ZwRec values = ZW_Array(zone, 4, count);
    for (uint32_t i = 0; i < count; ++i)
        ZW_String(values, 4 * i, cells[i]);
    ZW_Inline(rec, 12, values, 4);
    return rec;
}

void ZW_AddStringTable(ZwZone *zone, const char *name, int columns, int rows,
                       const char *const *cells)
{
    ZW_AddAsset(zone, ZW_TYPE_STRINGTABLE, ZW_BuildStringTable(zone, name, columns, rows, cells));
}

// LocalizeEntry (8 bytes): 0 the text (rule 3), 4 the reference name (rule 3).
ZwRec ZW_BuildLocalize(ZwZone *zone, const char *name, const char *text)
{
    ZwRec rec = ZW_Asset(zone, 8);
    ZW_String(rec, 0, text);
    ZW_String(rec, 4, name);
    return rec;
}

void ZW_AddLocalize(ZwZone *zone, const char *name, const char *text)
{
    ZW_AddAsset(zone, ZW_TYPE_LOCALIZE, ZW_BuildLocalize(zone, name, text));
}

// PackIndex (28 bytes): 0 name (rule 3), 4..23 the header (entry count at 12),
// 24 the entries (rule 1, 12 bytes each, align 4).
ZwRec ZW_BuildPackIndex(ZwZone *zone, const char *name, const void *header20,
                        const void *entries, uint32_t count)
{
    ZwRec rec = ZW_Asset(zone, 28);
    if (header20)
        ZW_SetBytes(rec, 4, header20, 20);
    ZW_SetU32(rec, 12, count);
    ZW_String(rec, 0, name);
    if (count > ZW_MAX_BLOCK_OFFSET / 12)
    {
        ZW_Fail(zone, "pack index has too many entries");
        return rec;
    }
    ZwRec table = ZW_Array(zone, 12, count);
    if (count)
        ZW_SetBytes(table, 0, entries, 12 * count);
    ZW_Inline(rec, 24, table, 4);
    return rec;
}

void ZW_AddPackIndex(ZwZone *zone, const char *name, const void *header20, const void *entries,
                     uint32_t count)
{
    ZW_AddAsset(zone, ZW_TYPE_PACKINDEX, ZW_BuildPackIndex(zone, name, header20, entries, count));
}

// SndDriverGlobals (23556 bytes): 0 name (rule 3), the rest plain.
ZwRec ZW_BuildSndDriverGlobals(ZwZone *zone, const char *name, const void *body, uint32_t size)
{
    ZwRec rec = ZW_Asset(zone, ZW_SNDDRIVERGLOBALS_SIZE);
    if (size > ZW_SNDDRIVERGLOBALS_SIZE - 4)
        ZW_Fail(zone, "sound driver globals hold at most " +
                          std::to_string(ZW_SNDDRIVERGLOBALS_SIZE - 4) + " bytes after the name");
    else if (size)
        ZW_SetBytes(rec, 4, body, size);
    ZW_String(rec, 0, name);
    return rec;
}

void ZW_AddSndDriverGlobals(ZwZone *zone, const char *name, const void *body, uint32_t size)
{
    ZW_AddAsset(zone, ZW_TYPE_SNDDRIVERGLOBALS, ZW_BuildSndDriverGlobals(zone, name, body, size));
}
