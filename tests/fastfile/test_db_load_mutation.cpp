// Damaged zones through the real load path: queued with DB_LoadZoneList,
// loaded and linked on the Database thread over loaded good zones (defaults,
// by-name references, overrides), refused zones removed at the main thread's
// sync, then every asset of the good zones looked up from the main thread.
// The damage aims at the zone's structure, found through the zone writer's
// field report.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <algorithm>
#include <set>
#include <string>

#include "tests/support/ff_load_fuzz.h"

using namespace ffload;

namespace
{
std::string OwnFolder(const char *name)
{
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof(cwd), cwd);
    return std::string(cwd) + "\\" + name;
}

const char *StreamText(const ffzone::WrittenZone &zone, const ZwField &f)
{
    return zone.stream.c_str() + f.streamOffset;
}

uint32_t StreamWord(const ffzone::WrittenZone &zone, const ZwField &f)
{
    uint32_t v = 0;
    memcpy(&v, zone.stream.data() + f.streamOffset, f.size < 4 ? f.size : 4);
    return v;
}

// The field report says where the writer put what it wrote: the lists'
// counts, each asset's type in order, the texts, the counts it set and the
// script-string index; without the option there is no report.
TEST(ZoneWriterFieldsTest, TheReportPointsAtTheFieldsAsWritten)
{
    ZwZone *zone = ZW_CreateZone();
    ZW_AddRawFile(zone, "cfg/a.cfg", "hello", 5);
    const char *cells[] = {"x", "y"};
    ZW_AddStringTable(zone, "mp/t.csv", 2, 1, cells);
    ZW_AddLocalize(zone, "MENU_A", "text");
    ZwPhysConstraint constraints[16];
    constraints[0].scriptStrings[0] = "tag_a";
    ZW_AddPhysConstraints(zone, "chain", constraints);
    std::vector<uint8_t> plain;
    std::string error;
    ASSERT_TRUE(ZW_BuildStream(zone, &plain, &error)) << error;
    EXPECT_TRUE(ZW_StreamFields(zone).empty());
    ffzone::WrittenZone written;
    ASSERT_TRUE(ffzone::WriteWithFields(zone, &written, &error)) << error;
    ZW_DestroyZone(zone);
    EXPECT_EQ(std::string(plain.begin(), plain.end()), written.stream);

    std::vector<uint32_t> types, listCounts, numbers, scriptStrings;
    std::set<std::string> texts;
    size_t roots = 0;
    for (const ZwField &f : written.fields)
    {
        ASSERT_LE(f.streamOffset + f.size, written.stream.size());
        switch (f.kind)
        {
        case ZW_FIELD_ASSET_TYPE: types.push_back(StreamWord(written, f)); break;
        case ZW_FIELD_LIST_COUNT: listCounts.push_back(StreamWord(written, f)); break;
        case ZW_FIELD_NUMBER: numbers.push_back(StreamWord(written, f)); break;
        case ZW_FIELD_SCRIPT_STRING: scriptStrings.push_back(StreamWord(written, f)); break;
        case ZW_FIELD_TEXT:
            EXPECT_EQ(strlen(StreamText(written, f)) + 1, f.size);
            texts.insert(StreamText(written, f));
            break;
        case ZW_FIELD_ASSET_ROOT: ++roots; break;
        default: break;
        }
    }
    EXPECT_EQ((std::vector<uint32_t>{ZW_TYPE_RAWFILE, ZW_TYPE_STRINGTABLE, ZW_TYPE_LOCALIZE, ZW_TYPE_PHYSCONSTRAINTS}),
              types);
    // The script strings: the null entry and "tag_a".
    EXPECT_EQ((std::vector<uint32_t>{2, 4}), listCounts);
    EXPECT_EQ(4u, roots);
    for (const char *text : {"cfg/a.cfg", "mp/t.csv", "x", "y", "MENU_A", "text", "chain", "tag_a"})
        EXPECT_TRUE(texts.count(text)) << text;
    // The raw file's length and the table's column and row counts.
    for (uint32_t n : {5u, 2u, 1u})
        EXPECT_NE(numbers.end(), std::find(numbers.begin(), numbers.end(), n)) << n;
    // The constraints' script-string slots: "tag_a" in the first, the rest empty.
    ASSERT_EQ(48u, scriptStrings.size());
    EXPECT_EQ(1u, scriptStrings[0]);
    EXPECT_EQ(0, std::count_if(scriptStrings.begin() + 1, scriptStrings.end(), [](uint32_t v) { return v != 0; }));
}

// A map of another name while one of its kind is loaded: the kind has one
// static record, which the loaded map holds. The new map is refused as
// beyond its pool, and the loaded map keeps its record (its name, its data).
TEST(ZoneLoadMutationTest, ASecondMapOfAKindWithOneRecordIsRefusedAndTheLoadedOneStays)
{
    LoadFuzz fuzz;
    std::string error;
    ASSERT_TRUE(fuzz.Start(OwnFolder("secondmap"), &error)) << error;
    static const char *const other = "maps/fz_other.d3dbsp";
    struct Case
    {
        const char *kind;
        void (*add)(ZwZone *zone);
    };
    const Case cases[] = {
        {"col_map_mp", [](ZwZone *zone) { ZW_AddColMap(zone, ZW_TYPE_COL_MAP_MP, ffzone::SampleColMap(other)); }},
        {"com_map", [](ZwZone *zone) { ZW_AddComMap(zone, ffzone::SampleComMap(other)); }},
        {"game_map_sp", [](ZwZone *zone) { ZW_AddGameMap(zone, ZW_TYPE_GAME_MAP_SP, ffzone::SampleGameMap(other)); }},
        {"gfx_map", [](ZwZone *zone) { ZW_AddGfxMap(zone, ffzone::SampleGfxMap(other)); }},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.kind);
        ZwZone *zone = ZW_CreateZone();
        ZW_AddRawFile(zone, "fz/second.cfg", "set second 1", 12);
        c.add(zone);
        std::vector<uint8_t> file;
        ASSERT_TRUE(ZW_WriteZone(zone, &file, &error)) << error;
        ZW_DestroyZone(zone);
        // RunFile itself checks every asset of the good zones, the loaded map
        // among them, after the load and after the unload.
        CaseResult r = fuzz.RunFile(std::string(file.begin(), file.end()), false, 20000);
        EXPECT_EQ(LOAD_REFUSED, r.outcome) << r.message << r.detail;
        EXPECT_EQ("Exceeded limit of 1 '" + std::string(c.kind) + "' assets.\n", r.message);
        EXPECT_EQ(1, r.assetsAdded);
    }
}

// A zone that brings one asset twice over a loaded one: after its unload,
// the loaded zone's version shows again, with its own data, for a raw file,
// a localized text and an effect (a record with pointers into the zone).
TEST(ZoneLoadMutationTest, UnloadingAZoneThatBringsAnAssetTwiceBringsBackTheLoadedVersion)
{
    LoadFuzz fuzz;
    std::string error;
    ASSERT_TRUE(fuzz.Start(OwnFolder("twice"), &error)) << error;
    ZwZone *zone = ZW_CreateZone();
    ZW_AddRawFile(zone, "fz/base.cfg", "set base 3", 10);
    ZW_AddRawFile(zone, "fz/base.cfg", "set base 4", 10);
    ZW_AddLocalize(zone, "FZ_BASE", "first");
    ZW_AddLocalize(zone, "fz_base", "second");
    ZW_AddEffectDef(zone, "fz/spark", {});
    ZW_AddEffectDef(zone, "fz/spark", std::vector<ZwEffectElem>(1));
    std::vector<uint8_t> file;
    ASSERT_TRUE(ZW_WriteZone(zone, &file, &error)) << error;
    ZW_DestroyZone(zone);
    // RunFile checks every asset of the good zones after the load and, record
    // byte by byte, after the unload.
    CaseResult r = fuzz.RunFile(std::string(file.begin(), file.end()), false, 20000);
    EXPECT_EQ(LOAD_LOADED, r.outcome) << r.message << r.detail;
    EXPECT_EQ(6, r.assetsAdded);
}

// The gameplay zone through the real load path: whole, it loads over the
// good zones (its font, menus, physics preset and impact effects in place of
// the defaults) and its unload brings the defaults back; damaged, each copy
// loads or is refused with the loader's message, none hangs, and the good
// zones answer as before after its load and after its unload.
TEST(ZoneLoadMutationTest, DamagedGameplayZonesLeaveTheGoodZonesAnsweringRight)
{
    LoadFuzz fuzz;
    std::string error;
    ASSERT_TRUE(fuzz.Start(OwnFolder("gameplayfuzz"), &error)) << error;
    CaseResult whole = fuzz.RunFile(fuzz.GameplayFile(), false, 20000);
    ASSERT_EQ(LOAD_LOADED, whole.outcome) << whole.message << whole.detail;
    EXPECT_EQ(10, whole.assetsAdded);   // the nested effect and menu too
    int loaded = 0, refused = 0;
    std::set<int> refusals;
    const int cases = 300;
    for (int i = 0; i < cases; ++i)
    {
        uint32_t seed = 20270103u + (uint32_t)i;
        CaseResult r = fuzz.RunGameplay(seed, 20000);
        ASSERT_TRUE(r.outcome == LOAD_LOADED || r.outcome == LOAD_REFUSED)
            << "seed " << seed << " (" << ffzone::MutationName(r.mutation) << "): " << r.message << r.detail;
        if (r.outcome == LOAD_LOADED)
            ++loaded;
        else
            refusals.insert(r.refusal), ++refused;
    }
    EXPECT_GT(loaded, cases / 10);
    EXPECT_GT(refused, cases / 4);
    EXPECT_TRUE(refusals.count(REFUSAL_CORRUPT));
}

// A thousand damaged zones: each loads or is refused with the loader's
// message, none hangs, and afterwards and after its unload every asset of the
// good zones answers as before. The mix reaches past the stream's first
// asset and through every kind of damage.
TEST(ZoneLoadMutationTest, DamagedZonesOnTheDatabaseThreadLeaveTheGoodZonesAnsweringRight)
{
    LoadFuzz fuzz;
    std::string error;
    ASSERT_TRUE(fuzz.Start(OwnFolder("loadfuzz"), &error)) << error;
    ASSERT_GT(fuzz.Expectations().size(), 30u);
    int loaded = 0, refused = 0, deep = 0;
    int kinds[ffzone::MUTATE_KIND_COUNT] = {};
    std::set<int> refusals;
    const int cases = 1000;
    for (int i = 0; i < cases; ++i)
    {
        uint32_t seed = 20270101u + (uint32_t)i;
        CaseResult r = fuzz.Run(seed, 20000);
        ASSERT_TRUE(r.outcome == LOAD_LOADED || r.outcome == LOAD_REFUSED)
            << "seed " << seed << " (" << ffzone::MutationName(r.mutation) << "): " << r.message << r.detail;
        ++kinds[r.mutation];
        if (r.outcome == LOAD_LOADED)
        {
            ++loaded;
            continue;
        }
        ++refused;
        refusals.insert(r.refusal);
        deep += r.assetsAdded > 0;
    }
    EXPECT_GT(loaded, cases / 10);
    EXPECT_GT(refused, cases / 4);
    EXPECT_GT(deep, refused / 4);
    EXPECT_TRUE(refusals.count(REFUSAL_CORRUPT));
    EXPECT_TRUE(refusals.count(REFUSAL_IMAGE));   // damage reaches the zone images
    for (int kind = 0; kind < ffzone::MUTATE_KIND_COUNT; ++kind)
        EXPECT_GT(kinds[kind], 0) << ffzone::MutationName(kind);
    EXPECT_LT(kinds[ffzone::MUTATE_TRUNCATE], cases / 20);
}
} // namespace
