// String-table lookups, tables read from ".csv" files and the definition-file
// loaders over both roads (loose files and raw-file assets).
#include <gtest/gtest.h>

#include <stdio.h>
#include <windows.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "tests/support/test_console.h"
#include "database/database.h"
#include "script/script.h"
#include "tests/support/test_files.h"
#include "tests/support/string_table_damage.h"
#include "tests/support/test_fs.h"
#include "tests/support/test_random.h"

namespace
{
using testconsole::CaptureConsole;
using testconsole::g_console;

// Runs fn and answers the drop error's text, or "<no error>".
template <typename Fn>
std::string DropErrorOf(Fn fn)
{
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        fn();
        return "<no error>";
    }
    com_errorEntered = 0;   // what the error clean-up would do
    if (Com_GetLastErrorCode() != ERR_DROP)
        return "<not a drop error>";
    return Com_GetErrorMessage();
}

std::string Literal(const std::string &text)
{
    return ERR_LITERAL_MARKER + text;
}

using fstest::SetDvar;

// Each test runs a file system of its own over a fresh folder tree; the
// fixtures are loose files of its search path.
class ComStringTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _putenv("VARNHOLD_UNATTENDED=1");
        if (!Dvar_IsInitialized())
            Dvar_Init();
        com_errorEntered = 0;
        // Found by name: other tests restart the dvar system.
        if (!Dvar_FindVar("useFastFile"))
            Dvar_RegisterBool("useFastFile", true, DVAR_WRITE_PROTECTED, "Enables loading data from fast files.");
        savedFastFile = Dvar_GetBool("useFastFile");
        SetFastFile(false);

        // Loose files of "main" may not be read; the fixtures lie in the
        // shared folder beside it.
        root = fstest::MakeRoot("sttest");
        gameFolder = root + "\\base\\main_shared";
        fileSystem.Start(root);

        g_console.clear();
        Sys_SetConsoleCapture(CaptureConsole);
    }

    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        SetFastFile(savedFastFile);
        StringTable_FreeLoadedTables();
        fileSystem.Stop();
        testfiles::RemoveTree(root);
    }

    static void SetFastFile(bool on)
    {
        Dvar_SetBool(Dvar_FindVar("useFastFile"), on);
        ASSERT_EQ(on, Dvar_GetBool("useFastFile"));
    }

    // A loose file of the search path, written byte for byte.
    void WriteFile(const std::string &name, const std::string &text)
    {
        fstest::WriteEveryByte(gameFolder + "\\" + name, text);
    }

    void RemoveFile(const std::string &name)
    {
        DeleteFileA((gameFolder + "\\" + name).c_str());
    }

    fstest::OwnFileSystem fileSystem;
    bool savedFastFile = false;
    std::string root;
    std::string gameFolder;
};

// ---------------------------------------------------------------------------
// Lookups

// Row 3's key is null and row 5's name is null; "dup" stands in rows 2 and 7.
const char *g_cells[] = {
    "r0",    "zero",  "a",     //
    "r1",    "one",   nullptr, //
    "Dup",   "two",   "b",     //
    nullptr, "three", "c",     //
    "r4",    "four",  "d",     //
    "r5",    nullptr, "e",     //
    "r6",    "six",   "f",     //
    "dup",   "seven", "g",     //
};
StringTable g_table = {"test/lookup.csv", 3, 8, g_cells};

TEST_F(ComStringTableTest, LookupCases)
{
    struct Case
    {
        int compareColumn;
        const char *value;
        int returnColumn;
        const char *expected;
        bool columnMessage;
    };
    const Case cases[] = {
        {0, "dup", 1, "seven", false},  // the last matching row wins
        {0, "DUP", 0, "dup", false},    // letter case is ignored
        {1, "zero", 0, "r0", false},    // a null cell in the compared column is skipped
        {0, "r1", 2, "", false},        // null return cell
        {0, "r3", 1, "", false},        // no match
        {0, "r", 1, "", false},         // whole texts are compared
        {0, "", 1, "", false},          // no empty cell in that column
        {0, "r4", 3, "", false},        // return column == column count: no message
        {0, "r4", -1, "", false},
        {3, "r4", 0, "", true},         // compare column == column count
        {-1, "r4", 0, "", true},
    };
    for (const Case &c : cases)
    {
        g_console.clear();
        EXPECT_STREQ(c.expected, StringTable_Lookup(&g_table, c.compareColumn, c.value, c.returnColumn))
            << c.compareColumn << " " << c.value << " " << c.returnColumn;
        std::string message = std::string("Unable to compare against column number ") +
                              std::to_string(c.compareColumn) + " - there are only 3 columns";
        EXPECT_EQ(c.columnMessage, g_console.find(message) != std::string::npos) << g_console;
        if (!c.columnMessage)
        {
            EXPECT_EQ("", g_console);
        }
    }
    EXPECT_EQ(7, StringTable_FindRow(&g_table, 0, "dup"));
    EXPECT_EQ(3, StringTable_FindRow(&g_table, 1, "Three"));
    EXPECT_EQ(-1, StringTable_FindRow(&g_table, 1, "nothing"));
}

TEST_F(ComStringTableTest, EmptyAndMissingTables)
{
    StringTable noColumns = {"test/none.csv", 0, 4, nullptr};
    EXPECT_EQ(-1, StringTable_FindRow(&noColumns, 0, "x"));
    EXPECT_EQ(-1, StringTable_FindRow(&noColumns, 5, "x"));
    EXPECT_STREQ("", StringTable_Lookup(&noColumns, 0, "x", 0));
    EXPECT_EQ("", g_console);

    EXPECT_STREQ("", StringTable_Lookup(nullptr, 0, "x", 1));
    EXPECT_NE(std::string::npos, g_console.find("Unable to find the lookup table in the fastfile, aborting lookup\n"));

    EXPECT_STREQ("four", StringTable_GetCell(&g_table, 4, 1));
    EXPECT_STREQ("", StringTable_GetCell(&g_table, 5, 1));   // null cell
    EXPECT_STREQ("", StringTable_GetCell(&g_table, 8, 0));
    EXPECT_STREQ("", StringTable_GetCell(&g_table, 0, 3));
    EXPECT_STREQ("", StringTable_GetCell(&g_table, -1, 0));
    EXPECT_STREQ("", StringTable_GetCell(nullptr, 0, 0));
}

// ---------------------------------------------------------------------------
// Tables from ".csv" files

TEST_F(ComStringTableTest, CsvFileWithQuotesLineBreaksAndShortRows)
{
    WriteFile("st_test_fields.csv", "id,name,note\r\n"
                                    "a,\"hello, world\",plain\r\n"
                                    "b,\"say \"\"hi\"\"\",\r\n"
                                    "\r\n"
                                    "c,\"two\nlines\"\n"
                                    "d\n"
                                    "e,,last");
    StringTable *table = StringTable_LoadFromFile("st_test_fields.csv");
    ASSERT_NE(nullptr, table);
    EXPECT_STREQ("st_test_fields.csv", table->name);
    EXPECT_EQ(3, table->columnCount);
    EXPECT_EQ(6, table->rowCount);   // the blank line is no row

    EXPECT_STREQ("name", StringTable_GetCell(table, 0, 1));
    EXPECT_STREQ("hello, world", StringTable_Lookup(table, 0, "A", 1));
    EXPECT_STREQ("plain", StringTable_Lookup(table, 0, "a", 2));
    EXPECT_STREQ("say \"hi\"", StringTable_Lookup(table, 0, "b", 1));
    EXPECT_STREQ("two\nlines", StringTable_Lookup(table, 0, "c", 1));
    EXPECT_STREQ("last", StringTable_Lookup(table, 0, "e", 2));

    // Fields that a row lacks are null cells; empty fields are empty texts.
    EXPECT_EQ(nullptr, table->values[3 * 3 + 2]);
    EXPECT_EQ(nullptr, table->values[4 * 3 + 1]);
    EXPECT_EQ(nullptr, table->values[4 * 3 + 2]);
    ASSERT_NE(nullptr, table->values[2 * 3 + 2]);   // "b,...," ends with an empty field
    EXPECT_EQ(2, StringTable_FindRow(table, 2, ""));
    EXPECT_EQ(5, StringTable_FindRow(table, 1, ""));

    // A second load gives the same table; case does not matter.
    EXPECT_EQ(table, StringTable_LoadFromFile("ST_TEST_FIELDS.csv"));
}

TEST_F(ComStringTableTest, FileRoadOfGetAsset)
{
    WriteFile("st_test_ranks.csv", "0,private,10\n1,corporal,20\n2,sergeant,30\n");
    StringTable *table = nullptr;
    EXPECT_TRUE(StringTable_GetAsset("st_test_ranks.csv", &table));
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(3, table->rowCount);
    EXPECT_STREQ("20", StringTable_Lookup(table, 1, "Corporal", 2));

    EXPECT_EQ(nullptr, StringTable_LoadFromFile("st_test_missing.csv"));
    table = nullptr;
    EXPECT_FALSE(StringTable_GetAsset("st_test_missing.csv", &table));
    ASSERT_NE(nullptr, table);   // an empty stand-in, quiet to look up in
    g_console.clear();
    EXPECT_STREQ("", StringTable_Lookup(table, 0, "0", 1));
    EXPECT_EQ("", g_console);
}

// ---------------------------------------------------------------------------
// String-table assets

TEST_F(ComStringTableTest, FindAssetNeedsFastFiles)
{
    StringTable *table = nullptr;
    EXPECT_EQ("Trying to use a string table with fast file loading disabled.",
              DropErrorOf([&] { StringTable_FindAsset("mp/ranktable.csv", &table); }));
}

TEST_F(ComStringTableTest, FindAssetFallsBackToTheDefaultTable)
{
    // Added outside a zone load, both tables count as default copies; the
    // zone side of the answer is the asset database's own test.
    Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    static StringTable loaded = {"st_test/zone_table.csv", 3, 8, g_cells};
    static StringTable fallback = {"mp/defaultStringTable.csv", 0, 0, nullptr};
    for (StringTable *added : {&loaded, &fallback})
    {
        XAssetHeader header;
        header.stringTable = added;
        DB_AddAsset(ASSET_TYPE_STRINGTABLE, header);
    }
    SetFastFile(true);

    StringTable *table = nullptr;
    StringTable_FindAsset("st_test/ZONE_TABLE.csv", &table);
    ASSERT_NE(nullptr, table);
    EXPECT_STREQ("st_test/zone_table.csv", table->name);
    EXPECT_STREQ("seven", StringTable_Lookup(table, 0, "dup", 1));

    table = nullptr;
    EXPECT_FALSE(StringTable_FindAsset("st_test/not_in_zone.csv", &table));
    ASSERT_NE(nullptr, table);
    EXPECT_STREQ("st_test/not_in_zone.csv", table->name);   // a copy of the default under the asked name
    EXPECT_EQ(0, table->columnCount);
    EXPECT_EQ(0, table->rowCount);
    DB_UnloadAllZones();
}

// ---------------------------------------------------------------------------
// Definition files from loose files

// Every kind through its own path; the vehicle's name and the graph's number
// go into the path.
TEST_F(ComStringTableTest, EachHeaderWordIsAcceptedFromFiles)
{
    struct Case
    {
        DefFileKind kind;
        const char *name;
        int number;
        const char *path;
    };
    const Case cases[] = {
        {DEFFILE_VEHICLE, "st_jeep", 0, "vehicles/st_jeep"},
        {DEFFILE_BULLET_PEN_TABLE, nullptr, 0, "info/bullet_penetration_sp"},
        {DEFFILE_LOCDMG_TABLE, nullptr, 0, "info/ai_lochit_dmgtable"},
        {DEFFILE_GRAPH_FLOAT, nullptr, 3, "aim_assist/view_input_3.graph"},
    };
    for (const Case &c : cases)
    {
        const DefFileType &type = com_defFileTypes[c.kind];
        char path[64];
        Com_DefFilePath(c.kind, c.name, c.number, path, sizeof(path));
        EXPECT_STREQ(c.path, path);
        WriteFile(c.path, std::string(type.headerWord) + "\\speed\\12.5\\name\\x");
        char buffer[MAX_DEFFILE_BODY_BUFFER];
        const char *body = Com_LoadDefFile(c.kind, c.name, c.number, buffer);
        EXPECT_EQ(buffer, body);
        EXPECT_STREQ("\\speed\\12.5\\name\\x", body) << type.headerWord;
        EXPECT_STREQ("12.5", Info_ValueForKey(body, "speed"));
    }
    EXPECT_STREQ("vehicle file", com_defFileTypes[DEFFILE_VEHICLE].kindName);
    EXPECT_STREQ("bullet penetration table", com_defFileTypes[DEFFILE_BULLET_PEN_TABLE].kindName);
    EXPECT_STREQ("hitloc damage table", com_defFileTypes[DEFFILE_LOCDMG_TABLE].kindName);
    EXPECT_STREQ("graph", com_defFileTypes[DEFFILE_GRAPH_FLOAT].kindName);
}

TEST_F(ComStringTableTest, FileRoadRefusals)
{
    struct Case
    {
        const char *text;   // null: no file
        const char *message;
    };
    const Case cases[] = {
        {nullptr, "Could not load vehicle file [st_test_bad]\n"},
        {"vehiclefile\\a\\b", "File [st_test_bad] is not a vehicle file\n"},   // letter case
        {"VEHICLE", "File [st_test_bad] is not a vehicle file\n"},             // shorter than the header
        {"", "File [st_test_bad] is not a vehicle file\n"},
        {"VEHICLEFILE\\a\\b;c", "File [st_test_bad] is not a valid vehicle file\n"},
        {"VEHICLEFILE\\a\\va;lue\\b\\c", "File [st_test_bad] is not a valid vehicle file\n"},
        {"VEHICLEFILE\\a\\\"b\"", "File [st_test_bad] is not a valid vehicle file\n"},
    };
    for (const Case &c : cases)
    {
        RemoveFile("st_test_bad");
        if (c.text)
            WriteFile("st_test_bad", c.text);
        char buffer[MAX_DEFFILE_BODY_BUFFER];
        EXPECT_EQ(Literal(c.message), DropErrorOf([&] {
                      Com_LoadInfoString("st_test_bad", "vehicle file", "VEHICLEFILE", buffer);
                  })) << (c.text ? c.text : "<no file>");
    }
}

TEST_F(ComStringTableTest, FileBodyLengthLimit)
{
    char buffer[MAX_DEFFILE_BODY_BUFFER];
    WriteFile("st_test_long", "GRAPH_FLOAT_FILE" + std::string(8191, 'x'));
    EXPECT_EQ(8191u, strlen(Com_LoadInfoString("st_test_long", "graph", "GRAPH_FLOAT_FILE", buffer)));

    WriteFile("st_test_long", "GRAPH_FLOAT_FILE" + std::string(8192, 'x'));
    EXPECT_EQ(Literal("File [st_test_long] is too long of a graph to parse\n"),
              DropErrorOf([&] { Com_LoadInfoString("st_test_long", "graph", "GRAPH_FLOAT_FILE", buffer); }));
}

// A body the file system gives out only in part (a member that ends before
// the length its directory gives, or whose data stops decoding part-way) is
// refused as a file that cannot be loaded, not handed out cut or empty.
TEST_F(ComStringTableTest, ABodyReadThatComesBackShortOrFailsIsRefused)
{
    const struct
    {
        const char *label;
        fstest::BrokenMember how;
        const char *text;
        size_t good;
    } cases[] = {
        {"short", fstest::BrokenMember::SHORT, "VEHICLEFILE\\a\\b", 0},
        {"fails", fstest::BrokenMember::FAILS, "VEHICLEFILE\\a\\b\\c\\d", 15},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.label);
        fileSystem.Stop();
        fstest::BrokenMemberZip(root + "\\base\\main\\zq_00.zqd", "st_test_cut", c.text, c.how, c.good);
        fileSystem.Start(root);
        char buffer[MAX_DEFFILE_BODY_BUFFER];
        EXPECT_EQ(
            Literal("Could not load vehicle file [st_test_cut]\n"),
            DropErrorOf([&] { Com_LoadInfoStringFromFile("st_test_cut", "vehicle file", "VEHICLEFILE", buffer); }));
    }
    // The refusals gave their handles back.
    for (int f = 1; f < FS_MAX_FILE_HANDLES; ++f)
        EXPECT_EQ(nullptr, fsh[f].file) << f;
}

// A refused file must not keep its handle: more refusals than there are file
// handles still leave room for a good file.
TEST_F(ComStringTableTest, RefusedFilesAreClosed)
{
    char buffer[MAX_DEFFILE_BODY_BUFFER];
    WriteFile("st_test_wrong", "LOCDMGTABLE_X");
    WriteFile("st_test_toolong", "LOCDMGTABLE" + std::string(9000, 'y'));
    for (int i = 0; i < 80; ++i)
    {
        ASSERT_NE("<no error>", DropErrorOf([&] {
                      Com_LoadInfoStringFromFile("st_test_wrong", "hitloc damage table", "BULLET_PEN_TABLE", buffer);
                  }));
        ASSERT_NE("<no error>", DropErrorOf([&] {
                      Com_LoadInfoStringFromFile("st_test_toolong", "hitloc damage table", "LOCDMGTABLE", buffer);
                  }));
    }
    WriteFile("st_test_good", "LOCDMGTABLE\\head\\1.5");
    const char *body = nullptr;
    EXPECT_EQ("<no error>", DropErrorOf([&] {
                  body = Com_LoadInfoStringFromFile("st_test_good", "hitloc damage table", "LOCDMGTABLE", buffer);
              }));
    EXPECT_STREQ("\\head\\1.5", body ? body : "<none>");
}

// ---------------------------------------------------------------------------
// Definition files from raw-file assets

TEST_F(ComStringTableTest, AssetRoad)
{
    struct Asset
    {
        DefFileKind kind;
        const char *name;
        int number;
        const char *text;
    };
    static const Asset assets[] = {
        {DEFFILE_VEHICLE, "st_jeep", 0, "VEHICLEFILE\\type\\4 wheel"},
        {DEFFILE_BULLET_PEN_TABLE, nullptr, 0, "BULLET_PEN_TABLE\\wood\\1"},
        {DEFFILE_LOCDMG_TABLE, nullptr, 0, "LOCDMGTABLE\\head\\2"},
        {DEFFILE_GRAPH_FLOAT, nullptr, 7, "GRAPH_FLOAT_FILE\\knots\\0 0 1 1"},
    };
    static char paths[DEFFILE_KIND_COUNT][64];
    static RawFile rawfiles[DEFFILE_KIND_COUNT];
    for (int i = 0; i < DEFFILE_KIND_COUNT; ++i)
    {
        Com_DefFilePath(assets[i].kind, assets[i].name, assets[i].number, paths[i], sizeof(paths[i]));
        rawfiles[i] = {paths[i], (int)strlen(assets[i].text), assets[i].text};
        XAssetHeader header;
        header.rawfile = &rawfiles[i];
        DB_AddAsset(ASSET_TYPE_RAWFILE, header);
    }
    SetFastFile(true);
    for (int i = 0; i < DEFFILE_KIND_COUNT; ++i)
    {
        // The body is the raw file's own text behind the header word.
        const char *body = Com_LoadDefFile(assets[i].kind, assets[i].name, assets[i].number, nullptr);
        EXPECT_EQ(assets[i].text + strlen(com_defFileTypes[i].headerWord), body) << paths[i];
    }

    static RawFile wrong = {"st_test/wrong.graph", 20, "graph_float_file\\a\\b"};
    static RawFile semicolon = {"st_test/semicolon.graph", 23, "GRAPH_FLOAT_FILE\\a\\b;c"};
    for (RawFile *raw : {&wrong, &semicolon})
    {
        XAssetHeader header;
        header.rawfile = raw;
        DB_AddAsset(ASSET_TYPE_RAWFILE, header);
    }
    EXPECT_EQ(Literal("Could not load graph file [aim_assist/view_input_9.graph]\n"),
              DropErrorOf([] { Com_LoadDefFile(DEFFILE_GRAPH_FLOAT, nullptr, 9, nullptr); }));
    EXPECT_EQ(Literal("File [st_test/wrong.graph] is not a graph file\n"),
              DropErrorOf([] { Com_LoadInfoString("st_test/wrong.graph", "graph", "GRAPH_FLOAT_FILE", nullptr); }));
    EXPECT_EQ(Literal("File [st_test/semicolon.graph] is not a valid graph\n"), DropErrorOf([] {
                  Com_LoadInfoString("st_test/semicolon.graph", "graph", "GRAPH_FLOAT_FILE", nullptr);
              }));
}

// ---------------------------------------------------------------------------
// Damaged tables

// Damaged ".csv" files through the file system: each is read into a sound
// table (counts its separators allow, cells no longer than the file or a
// token, every cell's text found by a lookup) or refused as too large.
TEST_F(ComStringTableTest, SeededDamagedTablesAreReadSoundly)
{
    const std::string good = stdamage::SampleFile();
    WriteFile(stdamage::kName, good);
    const StringTable *table = stdamage::Load();
    ASSERT_NE(nullptr, table);
    EXPECT_EQ("", stdamage::Check(table, good, g_console));
    EXPECT_EQ(4, table->columnCount);
    EXPECT_EQ(7, table->rowCount);
    EXPECT_STREQ("two\nlines", StringTable_Lookup(table, 1, "sergeant", 3));
    int refused = 0;
    for (uint32_t i = 0; i < 300; ++i)
    {
        testrandom::Random rng = testrandom::Stream(20270103, "string table", i);
        const std::string text = stdamage::Damage(rng, good);
        WriteFile(stdamage::kName, text);
        g_console.clear();
        table = stdamage::Load();
        ASSERT_EQ("", stdamage::Check(table, text, g_console)) << "case " << i;
        refused += table ? 0 : 1;
    }
    EXPECT_GT(refused, 0);   // some tables lie past the cell limit
}

} // namespace
