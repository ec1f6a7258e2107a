// Damaged string tables (".csv" files) for the seeded mutation test and the
// long fuzz runs of the table reader: a sample table of the format's every
// feature (a header row, quoted fields holding commas, doubled quotes and line
// breaks, line breaks of both kinds, a blank line, short rows, a row ending in
// a comma, empty fields), one damage at a time (cuts, odd bytes, separators
// and quotes, fields longer than a token, rows wider or longer than the
// sample, a table past the cell limit), read through the file system, and the
// check that a table read is sound: its counts within what the file's
// separators allow, every cell a text of the file's size at most, every
// lookup of a cell's text answering a row that holds it.
#pragma once

#include <stdint.h>
#include <string.h>

#include <string>

#include "core/core.h"
#include "database/database.h"
#include "tests/support/test_random.h"
#include "tests/support/text_file_damage.h"

namespace stdamage
{
// The table's name under main_shared, and the texts it is read and
// refused with.
const char kName[] = "fz/table.csv";
const char kTooManyCells[] = "String table 'fz/table.csv' has too many cells";

inline std::string SampleFile()
{
    return "id,name,rank,note\r\n"
           "0,private,10,\"plain, with a comma\"\r\n"
           "1,corporal,20,\"say \"\"hi\"\"\"\n"
           "\n"
           "2,sergeant,30,\"two\nlines\"\n"
           "3,lieutenant\n"
           "4,,50,\n"
           "5,captain,60,last";
}

// Texts that make a table interesting where they land.
inline const char *const kInserts[] = {
    ",", "\"", "\"\"", "\"\"\"", "\n", "\r\n", "\r", "\r\r\n", ",,,,,,,,", "\"a,b\"", "\"open", "\n\n\n",
    ",\"\n\",", "\",\"", "a\"b", "//", "/*", "*/", "\\", "\\\"", " ", "\t", ",\n,\n,", "\"\r\n\"",
};

// One damaged copy of good.
inline std::string Damage(testrandom::Random &rng, const std::string &good)
{
    std::string bytes = good;
    const uint32_t kind = rng.Below(9);
    if (textdamage::CommonEdit(rng, bytes, kind, kInserts, 4))
        return bytes;
    switch (kind)
    {
    case 4:   // a field longer than a token holds, quoted or not
    {
        std::string field(MAX_TOKEN_CHARS - 8 + rng.Below(2048), (char)('a' + rng.Below(26)));
        if (rng.Below(2))
            field = "\"" + field + (rng.Below(4) ? "\"" : "");
        bytes.insert(rng.Below((uint32_t)bytes.size() + 1), field);
        break;
    }
    case 5:   // a row wider than the sample's
        bytes.insert(rng.Below((uint32_t)bytes.size() + 1), std::string(1 + rng.Below(3000), ','));
        break;
    case 6:   // rows repeated
    {
        const std::string body = bytes;
        for (uint32_t n = 1 + rng.Below(64); n > 0; --n)
            bytes += "\n" + body;
        break;
    }
    case 7:   // a table at or past the cell limit: rows times columns
    {
        if (rng.Below(8))
        {
            // Around 2,048 columns of around 2,048 rows: some under the
            // limit of 4,194,304 cells, some over.
            bytes += "\n" + std::string(rng.Below(4) ? 2047 : 2049, ',');
            for (uint32_t n = 2000 + rng.Below(200); n > 0; --n)
                bytes += "r\n";
        }
        else
        {
            bytes += std::string(1 + rng.Below(64), '\n');
        }
        break;
    }
    default:   // the file's end inside quotes
        bytes += rng.Below(2) ? "\n\"unclosed," : ",\"";
        break;
    }
    return bytes;
}

// Reads the table afresh through the file system, by the road of a caller
// with the fast files off; null when it was refused.
inline const StringTable *Load()
{
    StringTable_FreeLoadedTables();
    StringTable *table = nullptr;
    return StringTable_GetAsset(kName, &table) ? table : nullptr;
}

// The largest counts a text's separators allow: rows are at most its line
// breaks and carriage returns plus one, columns its commas plus one.
inline void CountsAllowed(const std::string &text, int64_t *rows, int64_t *columns)
{
    *rows = 1;
    *columns = 1;
    for (char c : text.substr(0, strlen(text.c_str())))
    {
        *rows += c == '\n' || c == '\r';
        *columns += c == ',';
    }
}

// What is wrong with the outcome of reading text as the table ("" when
// nothing): table is what StringTable_LoadFromFile answered, console what
// the read printed.
inline std::string Check(const StringTable *table, const std::string &text, const std::string &console)
{
    if (!table)
        return console.find(kTooManyCells) != std::string::npos ? "" : "no table, and no refusal said why";
    if (!table->name || strcmp(table->name, kName))
        return "the table is not named as read";
    if (StringTable_LoadFromFile(kName) != table)
        return "a second read of the name gives another table";
    int64_t rows, columns;
    CountsAllowed(text, &rows, &columns);
    if (table->rowCount < 0 || table->columnCount < 0 || table->rowCount > rows || table->columnCount > columns)
        return "counts the file's separators do not allow: " + std::to_string(table->rowCount) + " rows of " +
               std::to_string(table->columnCount);
    if ((int64_t)table->rowCount * table->columnCount > (1 << 22))
        return "more cells than a table may have";
    if ((table->values == nullptr) != (table->rowCount == 0 || table->columnCount == 0))
        return "cells without counts, or counts without cells";
    const size_t longest = text.size() < MAX_TOKEN_CHARS - 1 ? text.size() : MAX_TOKEN_CHARS - 1;
    // A lookup walks the rows: about 4,096 cells spread over the table are
    // looked up by their text.
    const int64_t cells = (int64_t)table->rowCount * table->columnCount;
    const int64_t lookupEvery = cells > 4096 ? cells / 4096 : 1;
    for (int row = 0; row < table->rowCount; ++row)
    {
        for (int column = 0; column < table->columnCount; ++column)
        {
            const char *cell = table->values[row * table->columnCount + column];
            if (!cell)
            {
                if (StringTable_GetCell(table, row, column)[0])
                    return "a null cell reads as a text";
                continue;
            }
            if (strnlen(cell, longest + 1) > longest)
                return "a cell longer than the file or a token";
            if (StringTable_GetCell(table, row, column) != cell)
                return "a cell reads as another";
            if (((int64_t)row * table->columnCount + column) % lookupEvery)
                continue;
            // The last row holding this text in the column: this one or later.
            const int found = StringTable_FindRow(table, column, cell);
            if (found < row || I_stricmp(StringTable_GetCell(table, found, column), cell))
                return "a lookup of a cell's own text answers row " + std::to_string(found) + " for row " +
                       std::to_string(row);
        }
    }
    const int outside[][2] = {{-1, 0}, {0, -1}, {table->rowCount, 0}, {0, table->columnCount}};
    for (const auto &cell : outside)
    {
        if (StringTable_GetCell(table, cell[0], cell[1])[0])
            return "a cell outside the table reads as a text";
    }
    if (StringTable_FindRow(table, table->columnCount, "x") != -1 || StringTable_FindRow(table, -1, "x") != -1)
        return "a lookup in a column outside the table answers a row";
    return "";
}
}   // namespace stdamage
