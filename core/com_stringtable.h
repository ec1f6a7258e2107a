// String tables (comma-separated tables of text cells, looked up by the value
// in one column) and definition files (a header word followed by
// backslash-separated key/value text).
#pragma once

struct StringTable;   // the "stringtable" asset record (database/database.h)

// String tables ------------------------------------------------------------

// The last row whose cell in the column equals the value (letter case
// ignored), or -1. An out-of-range column prints an error on the "ui" channel;
// a table without columns answers -1 silently.
int StringTable_FindRow(const StringTable *table, int column, const char *value);
// The text in returnColumn of the row that StringTable_FindRow finds; the
// empty text (static, never to be changed or freed) for a null table, no
// match, a column out of range or a null cell. Never raises an error.
const char *StringTable_Lookup(const StringTable *table, int compareColumn, const char *value, int returnColumn);
// The text of one cell; the empty text for a null table, a cell out of range
// or a null cell.
const char *StringTable_GetCell(const StringTable *table, int row, int column);

// Finds the "stringtable" asset by name (the type's default table when it is
// missing); true when the table found is not the default. A drop error when
// "useFastFile" is off.
bool StringTable_FindAsset(const char *name, StringTable **table);

// Reads a ".csv" file through the file system into a table that stays until
// StringTable_FreeLoadedTables; loading a name again gives the same table.
// Rows are lines (quoted fields may hold commas, line breaks and doubled
// quotes); the widest row gives the column count and the cells that shorter
// rows lack are null. Null when the file cannot be read or no room is left.
// Main thread only (it parses in a parse session).
StringTable *StringTable_LoadFromFile(const char *name);
void StringTable_FreeLoadedTables();
// The table of that name from the asset zones when "useFastFile" is set,
// else from the file system; *table is never null (an empty table stands in
// for a missing file). True when the table was found.
bool StringTable_GetAsset(const char *name, StringTable **table);

// Definition files ---------------------------------------------------------

enum
{
    // Size of the caller's buffer for a definition file read from the file
    // system: the body is at most one byte less.
    MAX_DEFFILE_BODY_BUFFER = 8192,
};

// Reads a loose file that must begin with the header word; returns the body
// (the text behind the header word) in the caller's buffer of at least
// MAX_DEFFILE_BODY_BUFFER bytes. Drop errors for a missing file, a wrong
// header or a body too long.
const char *Com_LoadInfoStringFromFile(const char *path, const char *kindName, const char *headerWord, char *buffer);
// The body inside the "rawfile" asset's own text (not to be changed). Drop
// errors for a missing asset or a wrong header.
const char *Com_LoadInfoStringFromAsset(const char *path, const char *kindName, const char *headerWord);
// The body from the asset zones when "useFastFile" is set, else from the file
// system; a body holding a double quote or a semicolon is a drop error.
const char *Com_LoadInfoString(const char *path, const char *kindName, const char *headerWord, char *buffer);

// The definition files that the game reads.
enum DefFileKind
{
    DEFFILE_VEHICLE,            // "vehicles/<vehicle name>"
    DEFFILE_BULLET_PEN_TABLE,   // "info/bullet_penetration_sp"
    DEFFILE_LOCDMG_TABLE,       // "info/ai_lochit_dmgtable"
    DEFFILE_GRAPH_FLOAT,        // "aim_assist/view_input_<number>.graph"
    DEFFILE_KIND_COUNT,
};

struct DefFileType
{
    const char *headerWord;
    const char *kindName;      // used in the messages
    const char *pathFormat;
};
extern const DefFileType com_defFileTypes[DEFFILE_KIND_COUNT];

// Builds the path of a definition file: the vehicle's name for vehicle files,
// the graph's number for graphs; the others take neither.
void Com_DefFilePath(DefFileKind kind, const char *name, int number, char *path, int pathSize);
// Com_LoadInfoString for one of the definition files, with its path built as
// above.
const char *Com_LoadDefFile(DefFileKind kind, const char *name, int number, char *buffer);
