// String tables: lookups over the cells of a comma-separated table, the
// "stringtable" assets of the zones, and tables read from loose ".csv" files.
#include "core/com_stringtable.h"

#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/com_error.h"
#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/com_string.h"
#include "core/dvar.h"
#include "core/files.h"
#include "database/database.h"

namespace
{
// As many tables as the zones' "stringtable" pool holds.
constexpr int MAX_LOADED_STRINGTABLES = 50;
// Guards the cell array of a malformed file against absurd sizes.
constexpr int64_t MAX_STRINGTABLE_CELLS = 1 << 22;

const char stringTable_emptyText[1] = {0};

// Stands in for a table that could not be read from a loose file, as the
// zones' default table does for a missing asset.
StringTable stringTable_missing = {"mp/defaultStringTable.csv", 0, 0, nullptr};

struct LoadedStringTable
{
    StringTable table;
    void *memory;   // one block: cell pointers, the name, the cell texts
};

LoadedStringTable stringTable_loaded[MAX_LOADED_STRINGTABLES];

// Walks the rows and fields of comma-separated text. A row is one line
// (quoted fields may span lines); blank lines are no rows. A comma right
// before a line break or the end of the text gives a last, empty field.
template <typename Visit>
void StringTable_WalkCsv(const char *name, const char *text, Visit visit)
{
    Com_BeginParseSession(name);
    Com_SetParseCsv(1);
    const char *pos = text;
    for (int row = 0; pos; ++row)
    {
        const char *field = Com_Parse(&pos);
        if (!pos && !field[0])
            break;
        int column = 0;
        visit(row, column++, field);
        // Only a consumed comma leaves the position right behind one: a comma
        // inside quotes is followed by the closing quote first.
        while (pos && pos > text && pos[-1] == ',')
        {
            const char *before = pos;
            field = Com_ParseOnLine(&pos);
            visit(row, column++, field);
            if (pos == before)
                break;
        }
    }
    Com_EndParseSession();
}

bool StringTable_BuildFromText(const char *name, const char *text, LoadedStringTable *out)
{
    int rowCount = 0;
    int columnCount = 0;
    size_t textBytes = 0;
    StringTable_WalkCsv(name, text, [&](int row, int column, const char *field) {
        if (row + 1 > rowCount)
            rowCount = row + 1;
        if (column + 1 > columnCount)
            columnCount = column + 1;
        textBytes += strlen(field) + 1;
    });

    int64_t cellCount = (int64_t)rowCount * columnCount;
    if (cellCount > MAX_STRINGTABLE_CELLS)
    {
        Com_PrintError(CON_CHANNEL_UI, "String table '%s' has too many cells (%i rows of %i columns)\n", name, rowCount,
                       columnCount);
        return false;
    }

    size_t nameBytes = strlen(name) + 1;
    size_t pointerBytes = (size_t)cellCount * sizeof(const char *);
    char *memory = (char *)calloc(1, pointerBytes + nameBytes + textBytes);
    if (!memory)
        Sys_OutOfMemError();

    const char **values = (const char **)memory;
    char *tableName = memory + pointerBytes;
    memcpy(tableName, name, nameBytes);
    char *cellText = tableName + nameBytes;
    StringTable_WalkCsv(name, text, [&](int row, int column, const char *field) {
        size_t len = strlen(field);
        memcpy(cellText, field, len + 1);
        values[row * columnCount + column] = cellText;
        cellText += len + 1;
    });

    out->memory = memory;
    out->table.name = tableName;
    out->table.columnCount = columnCount;
    out->table.rowCount = rowCount;
    out->table.values = cellCount ? values : nullptr;
    return true;
}
} // namespace

int StringTable_FindRow(const StringTable *table, int column, const char *value)
{
    if (!table || table->columnCount == 0)
        return -1;
    if (column < 0 || column >= table->columnCount)
    {
        Com_PrintError(CON_CHANNEL_UI, "Unable to compare against column number %i - there are only %i columns", column,
                       table->columnCount);
        return -1;
    }
    if (!value || !table->values)
        return -1;
    // The last matching row wins.
    for (int row = table->rowCount - 1; row >= 0; --row)
    {
        const char *cell = table->values[row * table->columnCount + column];
        if (cell && !I_strnicmp(cell, value, INT_MAX))
            return row;
    }
    return -1;
}

const char *StringTable_GetCell(const StringTable *table, int row, int column)
{
    if (!table || !table->values)
        return stringTable_emptyText;
    if (column < 0 || column >= table->columnCount || row < 0 || row >= table->rowCount)
        return stringTable_emptyText;
    const char *cell = table->values[row * table->columnCount + column];
    return cell ? cell : stringTable_emptyText;
}

const char *StringTable_Lookup(const StringTable *table, int compareColumn, const char *value, int returnColumn)
{
    if (!table)
    {
        Com_PrintError(CON_CHANNEL_UI, "Unable to find the lookup table in the fastfile, aborting lookup\n");
        return stringTable_emptyText;
    }
    int row = StringTable_FindRow(table, compareColumn, value);
    return StringTable_GetCell(table, row, returnColumn);
}

bool StringTable_FindAsset(const char *name, StringTable **table)
{
    if (!Dvar_GetBool("useFastFile"))
        Com_Error(ERR_DROP, "Trying to use a string table with fast file loading disabled.");
    *table = DB_FindAssetHeader(ASSET_TYPE_STRINGTABLE, name).stringTable;
    return !DB_IsDefaultAsset(ASSET_TYPE_STRINGTABLE, name);
}

StringTable *StringTable_LoadFromFile(const char *name)
{
    if (!name || !name[0])
        return nullptr;

    LoadedStringTable *freeSlot = nullptr;
    for (LoadedStringTable &slot : stringTable_loaded)
    {
        if (!slot.memory)
        {
            if (!freeSlot)
                freeSlot = &slot;
        }
        else if (!I_stricmp(slot.table.name, name))
        {
            return &slot.table;
        }
    }
    if (!freeSlot)
    {
        Com_PrintError(CON_CHANNEL_UI, "No room to load string table '%s' (%i tables loaded)\n", name,
                       MAX_LOADED_STRINGTABLES);
        return nullptr;
    }

    void *text = nullptr;
    if (FS_ReadFile(name, &text) < 0 || !text)
        return nullptr;
    bool built = StringTable_BuildFromText(name, (const char *)text, freeSlot);
    FS_FreeFile(text);
    return built ? &freeSlot->table : nullptr;
}

void StringTable_FreeLoadedTables()
{
    for (LoadedStringTable &slot : stringTable_loaded)
    {
        free(slot.memory);
        slot = LoadedStringTable();
    }
}

bool StringTable_GetAsset(const char *name, StringTable **table)
{
    if (Dvar_GetBool("useFastFile"))
        return StringTable_FindAsset(name, table);
    *table = StringTable_LoadFromFile(name);
    if (*table)
        return true;
    Com_PrintError(CON_CHANNEL_UI, "Could not load string table '%s'\n", name ? name : "");
    *table = &stringTable_missing;
    return false;
}
