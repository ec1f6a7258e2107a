// Props of a collision map that came from a zone: the zone sizes the client
// model arrays by the used length it stored, so spawning and the resets stay
// within that many entries, however many extra slots a map could have.
#include "tests/dynent/dynent_test_support.h"

#include "database/database.h"
#include "database/db_local.h"
#include "tests/support/ff_zone.h"
#include "tools/zonewriter/zonewriter.h"

using namespace dynenttest;

namespace
{
class ZoneDynEntTest : public DynEntTest
{
protected:
    void TearDown() override
    {
        Dvar_SetInt(Dvar_FindVar("dynEnt_spawnedLimit"), 50, DVAR_SOURCE_INTERNAL);
        DynEntCl_Shutdown(0);
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
        DB_FreeAllEntries();
        ffzone::FreeZone(&harness);
        DynEntTest::TearDown();
    }
    // The sample world in a zone with the lists, loaded as the level's
    // collision map.
    cmtest::Raised LoadZoneWith(const mapw::ClipRecords &clip)
    {
        mapw::WorldRecord record;
        record.lights = mapw::DefaultPrimaryLights();
        ZwZone *zone = ZW_CreateZone();
        mapw::AddWorldToZone(zone, ZW_TYPE_COL_MAP_MP, clip, mapw::CompileWorldRecord(record, 31), "props");
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(ZW_WriteZone(zone, &bytes, &error)) << error;
        ZW_DestroyZone(zone);
        ffzone::LoadResult loaded = ffzone::LoadBytes(&harness, std::string(bytes.begin(), bytes.end()), "props");
        EXPECT_TRUE(loaded.loaded);
        for (const ffzone::AddedAsset &asset : harness.added)
        {
            XAssetHeader header;
            header.data = asset.header;
            DB_AddAsset(asset.type, header);
        }
        Dvar_SetBool(useFastFile, true);
        cmtest::Raised raised = cmtest::RaiseOf([] {
            int checksum;
            CM_LoadMap("props", &checksum);
        });
        Dvar_SetBool(useFastFile, false);
        return raised;
    }
    static DynEntId Spawn(float x) { return DynEntCl_Spawn({0, 0, 0, 1}, nullptr, {x, 0, 0}, {}, {}, 7, nullptr); }
    ffzone::Harness harness;
};

TEST_F(ZoneDynEntTest, SpawningStaysWithinTheEntriesTheZoneStored)
{
    const std::vector<mapw::ModelBox> boxes = {{"crate", {-8, -8, 0}, {8, 8, 16}}};
    mapw::ClipRecords clip = mapw::CompileClipMap(mapw::SampleWorld(), boxes, "props");
    // No map props and room for four extra ones.
    const uint16_t stored = 4;
    clip.dynEntCounts[1] = stored;
    clip.dynEntDefs[0].assign(stored, std::vector<uint8_t>(84, 0));
    cmtest::Raised raised = LoadZoneWith(clip);
    ASSERT_EQ(raised.code, -1) << raised.message;
    ASSERT_NE(Lists().defs[DYNENT_LIST_MODEL], nullptr);
    ASSERT_EQ(Lists().counts[DYNENT_COUNT_CLIENT_MODELS], stored);
    Dvar_SetInt(Dvar_FindVar("dynEnt_spawnedLimit"), 256, DVAR_SOURCE_INTERNAL);
    DynEntCl_SetViewOrigin({0, 0, 0});
    // Each reset gives the used length back; the arrays keep their size.
    for (int reset = 0; reset < 2; ++reset)
    {
        SCOPED_TRACE(reset);
        raised = cmtest::RaiseOf([] { DynEntCl_InitEntities(); });
        ASSERT_EQ(raised.code, -1) << raised.message;
        EXPECT_EQ(Lists().counts[DYNENT_COUNT_CLIENT_MODELS], 0);
        for (int i = 0; i < stored; ++i)
            EXPECT_EQ(Spawn(0), i);
        EXPECT_EQ(Spawn(0), DYNENT_ID_NONE) << "no slot past the stored arrays";
        EXPECT_EQ(DynEntCl_SpawnedCount(), stored);
        EXPECT_EQ(Lists().counts[DYNENT_COUNT_CLIENT_MODELS], stored);
        EXPECT_EQ(DynEnt_GetDef(stored), nullptr);
    }
    // A used length past the arrays is refused before anything walks them.
    Lists().counts[DYNENT_COUNT_CLIENT_MODELS] = stored + 1;
    raised = cmtest::RaiseOf([] { DynEntCl_InitEntities(); });
    EXPECT_EQ(raised.code, ERR_DROP);
    EXPECT_NE(raised.message.find("Dyn Entity lists: bad counts"), std::string::npos) << raised.message;
    Lists().counts[DYNENT_COUNT_CLIENT_MODELS] = stored;
}
}   // namespace
