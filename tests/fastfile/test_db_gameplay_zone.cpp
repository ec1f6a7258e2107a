// A zone of every gameplay and interface layout: the default assets from a
// zone description load, and damaged copies of a zone that uses every rule
// of those layouts load or are refused, behind guard pages.
#include "tests/fastfile/gameplay_zone_fixture.h"
#include "tests/support/ff_corpus_gameplay.h"
#include "tests/support/ff_mutation.h"

using namespace gameplayzone;

namespace
{
class GameplayZoneLoadTest : public GameplayZoneTest
{
};

TEST_F(GameplayZoneLoadTest, DefaultAssetsOfADescriptionLoad)
{
    static const char source[] = "physpreset default\n"
                                 "physconstraints default\n"
                                 "font fonts/consolefont\n"
                                 "menufile ui/default.menu\n"
                                 "menu default_menu\n"
                                 "weapon defaultweapon\n"
                                 "fx misc/missing_fx\n"
                                 "impactfx default\n";
    testzones::Zone zone;
    std::string error;
    ASSERT_TRUE(ZW_ReadSourceText(zone, "defaults.zone", source, nullptr, &error)) << error;
    ffzone::LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    struct Want
    {
        XAssetType type;
        const char *name;
    } wants[] = {{ASSET_TYPE_PHYSPRESET, "default"},         {ASSET_TYPE_PHYSCONSTRAINTS, "default"},
                 {ASSET_TYPE_FONT, "fonts/consolefont"},     {ASSET_TYPE_MENUFILE, "ui/default.menu"},
                 {ASSET_TYPE_MENU, "default_menu"},          {ASSET_TYPE_WEAPON, "defaultweapon"},
                 {ASSET_TYPE_FX, "misc/missing_fx"},         {ASSET_TYPE_IMPACTFX, "default"}};
    EXPECT_EQ(harness.added.size(), sizeof(wants) / sizeof(wants[0]));
    for (const Want &w : wants)
        EXPECT_NE(Find(w.type, w.name), nullptr) << w.name;
}

TEST_F(GameplayZoneLoadTest, DescriptionLinesOfDefaultAssetsAreChecked)
{
    struct Case
    {
        const char *line;
        const char *message;
    } cases[] = {
        {"weapon\n", "'weapon' takes 1 argument (name), found 0"},
        {"fx a b\n", "'fx' takes 1 argument (name), found 2"},
        {"menu m\nmenu m\n", "a menu named 'm' is already in this zone"},
    };
    for (const Case &c : cases)
    {
        testzones::Zone zone;
        std::string error;
        EXPECT_FALSE(ZW_ReadSourceText(zone, "bad.zone", c.line, nullptr, &error)) << c.line;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST_F(GameplayZoneLoadTest, TheCorpusZoneLoadsWhole)
{
    ffzone::CorpusStream corpus = ffzone::GameplayStream();
    ffzone::LoadResult result = ffzone::LoadBytes(&harness, ffzone::ZoneFile(corpus.stream));
    ASSERT_TRUE(result.loaded) << result.error;
    // Ten records are added: the nested effect and menu too, the menu's second
    // entry (its alias slot) not again.
    EXPECT_EQ(harness.added.size(), 10u);
    // The offset of the asset array the mutations aim at: type 1 comes first.
    int32_t firstType;
    memcpy(&firstType, corpus.stream.data() + corpus.assetTypes, 4);
    EXPECT_EQ(firstType, ASSET_TYPE_PHYSPRESET);
}

TEST_F(GameplayZoneLoadTest, DamagedZonesLoadOrAreRefused)
{
    ffzone::CorpusStream corpus = ffzone::GameplayStream();
    ffzone::ExpectDamagedZonesLoadOrAreRefused(&harness, corpus.stream, 20240618, corpus.assetTypes,
                                               corpus.assetCount);
}
} // namespace
