// Start-up zones: the requests of the renderer's start in their order and
// with their flags, and the default game folder's zones answering lookups.
#include "client/client.h"
#include "renderer/renderer.h"
#include "tests/database/db_test_zone.h"

namespace
{
using namespace dbtest;

class StartupZoneTest : public DatabaseTest
{
protected:
    std::vector<uint32_t> LoadedZoneFlags()
    {
        std::vector<uint32_t> flags;
        for (int i = 0; i < DB_GetLoadedZoneCount(); ++i)
            flags.push_back(g_zoneNames[DB_GetLoadedZone(i)->index].flags);
        return flags;
    }

    // The zones of the client's start-up record, as the renderer requests them.
    static void StartRendererZones()
    {
        RendererParams params;
        CL_FillRendererParams(&params);
        R_LoadZonesOfParams(&params);
    }
};

TEST_F(StartupZoneTest, TheRendererStartRequestsTheCommonZonesCodePostGfxFirstAndAModBeforeTheRest)
{
    const std::string modPath = root + "\\appdata\\mods/m\\mod.ff";
    for (const char *name : {"code_post_gfx", "ui", "localized_common", "common", "patch"})
        AddZone(name, {{ASSET_TYPE_RAWFILE, std::string(name) + ".cfg", 1}});
    AddZone("mod", {{ASSET_TYPE_RAWFILE, "mod.cfg", 1}}, modPath);
    struct Case
    {
        const char *game;
        std::vector<std::string> zones;
        std::vector<uint32_t> flags;
        int loadedAtReturn;   // zones loaded and handed over before the call returns
    };
    const Case cases[] = {
        {"",
         {"code_post_gfx", "ui", "localized_common", "common", "patch"},
         {0x4, 0x10, 0x1, 0x8, 0x200},
         0},
        {"mods/m",
         {"code_post_gfx", "mod", "ui", "localized_common", "common", "patch"},
         {0x4, 0x800, 0x10, 0x1, 0x8, 0x200},
         2},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.game);
        fstest::SetDvar("fs_game", c.game);
        StartRendererZones();
        EXPECT_GE(DB_GetLoadedZoneCount(), c.loadedAtReturn);
        if (c.loadedAtReturn)
        {
            EXPECT_EQ("mod", LoadedZoneNames()[1]);
        }
        DB_WaitForLoader();
        EXPECT_EQ(c.zones, LoadedZoneNames());
        EXPECT_EQ(c.flags, LoadedZoneFlags());
        // Started again, the renderer keeps the zones it has.
        StartRendererZones();
        DB_WaitForLoader();
        EXPECT_EQ(c.zones, LoadedZoneNames());
        DB_UnloadAllZones();
    }
    fstest::SetDvar("fs_game", "");
}

TEST_F(StartupZoneTest, TheGameFoldersZonesLoadAndAnswerLookups)
{
    DB_SetZoneBaseFolder(VRN_GAME_DIR);
    StartRendererZones();
    DB_WaitForLoader();
    EXPECT_EQ((std::vector<std::string>{"code_post_gfx", "ui", "localized_common", "common", "patch"}),
              LoadedZoneNames());

    // A start-up configuration file, as exec finds it in the zone.
    const RawFile *config = DB_FindAssetHeader(ASSET_TYPE_RAWFILE, "default.cfg").rawfile;
    ASSERT_NE(nullptr, config);
    std::string onDisk = testfiles::ReadWholeFile(std::string(VRN_GAME_DIR) + "/main/default.cfg");
    EXPECT_EQ(onDisk, std::string(config->buffer, config->len));

    const char *const *unknown = (const char *const *)DB_FindAssetHeader(ASSET_TYPE_LOCALIZE, "CGAME_UNKNOWN").data;
    ASSERT_NE(nullptr, unknown);
    EXPECT_STREQ("Unknown", unknown[0]);

    // A missing string table is a copy of the default one.
    const StringTable *missing = DB_FindAssetHeader(ASSET_TYPE_STRINGTABLE, "mp/nosuchtable.csv").stringTable;
    ASSERT_NE(nullptr, missing);
    EXPECT_TRUE(DB_IsDefaultAsset(ASSET_TYPE_STRINGTABLE, "mp/nosuchtable.csv"));
    ASSERT_EQ(1, missing->rowCount * missing->columnCount);
    EXPECT_STREQ("default", missing->values[0]);
    EXPECT_FALSE(DB_IsDefaultAsset(ASSET_TYPE_STRINGTABLE, "video/subtitles.csv"));

    // Every type that has a default asset finds it in the zones, so a missing
    // name of that type gets a copy instead of an error.
    const struct
    {
        XAssetType type;
        const char *name;
    } defaults[] = {
        {ASSET_TYPE_PHYSPRESET, "default"},       {ASSET_TYPE_PHYSCONSTRAINTS, "default"},
        {ASSET_TYPE_XANIM, "void"},               {ASSET_TYPE_XMODEL, "void"},
        {ASSET_TYPE_MATERIAL, "$default"},        {ASSET_TYPE_TECHSET, "default"},
        {ASSET_TYPE_IMAGE, "$white"},             {ASSET_TYPE_SOUND, "null"},
        {ASSET_TYPE_LOADED_SOUND, "null.wav"},    {ASSET_TYPE_LIGHTDEF, "light_dynamic"},
        {ASSET_TYPE_FONT, "fonts/consolefont"},   {ASSET_TYPE_MENUFILE, "ui/default.menu"},
        {ASSET_TYPE_MENU, "default_menu"},        {ASSET_TYPE_LOCALIZE, "CGAME_UNKNOWN"},
        {ASSET_TYPE_WEAPON, "defaultweapon"},     {ASSET_TYPE_STRINGTABLE, "mp/defaultStringTable.csv"},
        {ASSET_TYPE_FX, "misc/missing_fx"},       {ASSET_TYPE_IMPACTFX, "default"},
    };
    for (const auto &d : defaults)
    {
        EXPECT_FALSE(DB_IsDefaultAsset(d.type, d.name)) << d.name;
        if (d.type == ASSET_TYPE_LOCALIZE)
            continue;
        std::string missingName = std::string("t_missing_") + DB_GetXAssetTypeName(d.type);
        EXPECT_NE(nullptr, DB_FindAssetHeader(d.type, missingName.c_str()).data) << missingName;
        EXPECT_TRUE(DB_IsDefaultAsset(d.type, missingName.c_str())) << missingName;
    }
}
} // namespace
