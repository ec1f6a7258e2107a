// Physics presets, constraint sets and destructibles: written by the zone
// writer, rebuilt by the loader, and marked.
#include "tests/fastfile/gameplay_zone_fixture.h"

using namespace gameplayzone;

namespace
{
// Interned outside the zone, so the ids outlive the zone's own reference.
void Keep(const char *text)
{
    Scr_InternString(text, SCRIPTINSTANCE_SERVER, SCR_STRING_USER_CONST);
}

class PhysLayoutTest : public GameplayZoneTest
{
};

TEST_F(PhysLayoutTest, PresetAndConstraintSetRebuildEverySixteenRecords)
{
    for (const char *s : {"tag_a", "tag_b", "tag_c"})
        Keep(s);
    testzones::Zone zone;
    ZW_AddPhysPreset(zone, "barrel", "phys_barrel");
    ZwPhysConstraint constraints[16];
    constraints[0].scriptStrings[0] = "tag_a";
    constraints[0].text20 = "model_a";
    constraints[15].scriptStrings[1] = "tag_b";
    constraints[15].scriptStrings[2] = "tag_c";
    constraints[15].text36 = "model_b";
    ZW_AddPhysConstraints(zone, "chain", constraints);
    ZW_AddPhysConstraints(zone, "default");

    ffzone::LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    ASSERT_EQ(harness.added.size(), 3u);

    const ffzone::AddedAsset *preset = Find(ASSET_TYPE_PHYSPRESET, "barrel");
    ASSERT_NE(preset, nullptr);
    EXPECT_STREQ(TextAt(preset->header, 28), "phys_barrel");
    EXPECT_TRUE(InVirtual(TextAt(preset->header, 28)));

    const ffzone::AddedAsset *chain = Find(ASSET_TYPE_PHYSCONSTRAINTS, "chain");
    ASSERT_NE(chain, nullptr);
    const char *first = (const char *)chain->header + 8;
    const char *last = (const char *)chain->header + 8 + 15 * 152;
    EXPECT_EQ(ScriptStringAt(first, 0), "tag_a");
    EXPECT_STREQ(TextAt(first, 20), "model_a");
    EXPECT_EQ(ScriptStringAt(last, 16), "tag_b");
    EXPECT_EQ(ScriptStringAt(last, 32), "tag_c");
    EXPECT_STREQ(TextAt(last, 36), "model_b");
    EXPECT_EQ(TextAt(last, 20), nullptr);
    EXPECT_EQ(PtrAt(last, 140), nullptr);
    // The set with nothing in its records still has its fixed size.
    EXPECT_NE(Find(ASSET_TYPE_PHYSCONSTRAINTS, "default"), nullptr);
}

TEST_F(PhysLayoutTest, PresetStreamBytesFollowTheTable)
{
    // The record: -1 for the name at 0 and the text at 28, zeros elsewhere;
    // then both texts, unaligned, in field order.
    testzones::Zone zone;
    ZwRec preset = ZW_BuildPhysPreset(zone, "p", "snd");
    ZW_AddAsset(zone, ZW_TYPE_PHYSPRESET, preset);
    std::vector<uint8_t> stream = testzones::Stream(zone);
    testzones::Bytes want;
    want.u32(0xFFFFFFFFu).zeros(24).u32(0xFFFFFFFFu).zeros(16).text("p").text("snd");
    EXPECT_EQ(StreamBytes(stream, preset, (uint32_t)want.data.size()), want.data);
    // The asset entry: type 1, -1.
    EXPECT_EQ(testzones::ReadU32(stream, 52), 1u);
    EXPECT_EQ(testzones::ReadU32(stream, 56), 0xFFFFFFFFu);
}

TEST_F(PhysLayoutTest, DestructiblePiecesWalkStagesAndReferToEarlierAssets)
{
    for (const char *s : {"part_a", "bone_a", "tag_a"})
        Keep(s);
    testzones::Zone zone;
    ZwPhysConstraint constraints[16];
    constraints[3].scriptStrings[0] = "tag_a";
    ZwRec set = ZW_BuildPhysConstraints(zone, "crate_chain", constraints);
    ZW_AddAsset(zone, ZW_TYPE_PHYSCONSTRAINTS, set, true);

    std::vector<ZwDestructiblePiece> pieces(2);
    pieces[0].stages[0].effect = ZW_Follows(ZW_BuildEffectDef(zone, "fx/crate_break", {}));
    pieces[0].stages[0].sound = "crate_break";
    pieces[0].stages[0].text20 = "broken";
    pieces[0].stages[4].text24 = "loop";
    pieces[0].text200 = "piece_a";
    pieces[0].scriptString204 = "part_a";
    pieces[0].constraints = ZW_Earlier(set);
    pieces[0].sound232 = "crate_burn";
    pieces[0].sound240 = "crate_loop";
    pieces[1].stages[2].sound = "piece_b_break";
    pieces[1].scriptString244 = "bone_a";
    ZW_AddDestructibleDef(zone, "crate", ZwLinkedAsset(), pieces);

    ffzone::LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    const ffzone::AddedAsset *crate = Find(ASSET_TYPE_DESTRUCTIBLEDEF, "crate");
    const ffzone::AddedAsset *chain = Find(ASSET_TYPE_PHYSCONSTRAINTS, "crate_chain");
    const ffzone::AddedAsset *effect = Find(ASSET_TYPE_FX, "fx/crate_break");
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(chain, nullptr);
    ASSERT_NE(effect, nullptr);

    ASSERT_EQ(At<int32_t>(crate->header, 8), 2);
    const char *piece0 = (const char *)PtrAt(crate->header, 12);
    ASSERT_TRUE(InVirtual(piece0, 4));
    const char *piece1 = piece0 + 248;
    EXPECT_EQ(PtrAt(piece0, 12), effect->header);
    EXPECT_EQ(PtrAt(piece0, 16), g_defaultHeaders[ASSET_TYPE_SOUND]);
    EXPECT_STREQ(TextAt(piece0, 20), "broken");
    EXPECT_STREQ(TextAt(piece0, 4 * 40 + 24), "loop");
    EXPECT_STREQ(TextAt(piece0, 200), "piece_a");
    EXPECT_EQ(ScriptStringAt(piece0, 204), "part_a");
    // The alias slot gives the pool record, not the loaded one.
    EXPECT_EQ(PtrAt(piece0, 224), chain->header);
    EXPECT_EQ(PtrAt(piece0, 236), nullptr);
    EXPECT_EQ(PtrAt(piece1, 2 * 40 + 16), g_defaultHeaders[ASSET_TYPE_SOUND]);
    EXPECT_EQ(PtrAt(piece1, 232), nullptr);
    EXPECT_EQ(ScriptStringAt(piece1, 244), "bone_a");
    // The game reads the same bytes through its own record.
    const DestructibleDef *def = (const DestructibleDef *)crate->header;
    ASSERT_EQ(2, def->numPieces);
    EXPECT_EQ((const void *)piece0, (const void *)def->pieces);
    EXPECT_EQ(effect->header, (const void *)def->pieces[0].states[0].breakEffect);
    EXPECT_STREQ("broken", def->pieces[0].states[0].breakNotify);
    EXPECT_STREQ("loop", def->pieces[0].states[4].loopSound);
    EXPECT_STREQ("piece_a", def->pieces[0].attachBoneName);
    EXPECT_EQ(Scr_FindString("part_a", SCRIPTINSTANCE_SERVER), def->pieces[0].attachBone);
    EXPECT_EQ(chain->header, (const void *)def->pieces[0].physConstraint);
    EXPECT_EQ(Scr_FindString("bone_a", SCRIPTINSTANCE_SERVER), def->pieces[1].pieceLabel);
    EXPECT_EQ(0, def->clientOnly);
    // By-name sounds are looked up in walk order: a piece's stages first.
    EXPECT_EQ(LookupNames(ASSET_TYPE_SOUND),
              (std::vector<std::string>{"crate_break", "crate_burn", "crate_loop", "piece_b_break"}));
}

// The game's piece arrays hold 32 pieces: a zone with more, or none, is refused.
TEST_F(PhysLayoutTest, ADestructibleOfNoneOrMoreThan32PiecesIsRefused)
{
    for (size_t count : {(size_t)0, (size_t)33})
    {
        SCOPED_TRACE(count);
        testzones::Zone zone;
        std::vector<ZwDestructiblePiece> pieces(count);
        ZW_AddDestructibleDef(zone, "crowded", ZwLinkedAsset(), pieces);
        EXPECT_FALSE(Load(zone).loaded);
    }
}

TEST_F(PhysLayoutTest, MarkingADestructibleKeepsTheScriptStringsOfItsConstraints)
{
    for (const char *s : {"mark_piece", "mark_tag"})
        Keep(s);
    testzones::Zone zone;
    ZwPhysConstraint constraints[16];
    constraints[7].scriptStrings[2] = "mark_tag";
    std::vector<ZwDestructiblePiece> pieces(1);
    pieces[0].scriptString204 = "mark_piece";
    pieces[0].constraints = ZW_Follows(ZW_BuildPhysConstraints(zone, "mark_chain", constraints));
    ZW_AddDestructibleDef(zone, "mark_crate", ZwLinkedAsset(), pieces);
    ffzone::LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    const ffzone::AddedAsset *crate = Find(ASSET_TYPE_DESTRUCTIBLEDEF, "mark_crate");
    ASSERT_NE(crate, nullptr);

    // The load's zone references are gone; the mark pass gives them back.
    ScrStringId piece = Scr_FindString("mark_piece", SCRIPTINSTANCE_SERVER);
    ScrStringId tag = Scr_FindString("mark_tag", SCRIPTINSTANCE_SERVER);
    ASSERT_FALSE(Scr_GetStringUsers(piece, SCRIPTINSTANCE_SERVER) & SCR_STRING_USER_ZONE);
    ASSERT_FALSE(Scr_GetStringUsers(tag, SCRIPTINSTANCE_SERVER) & SCR_STRING_USER_ZONE);
    DB_MarkAssetRef(ASSET_TYPE_DESTRUCTIBLEDEF, crate->header);
    EXPECT_TRUE(Scr_GetStringUsers(piece, SCRIPTINSTANCE_SERVER) & SCR_STRING_USER_ZONE);
    EXPECT_TRUE(Scr_GetStringUsers(tag, SCRIPTINSTANCE_SERVER) & SCR_STRING_USER_ZONE);
    Scr_ReleaseStringsOfUser(SCRIPTINSTANCE_SERVER, SCR_STRING_USER_ZONE);
}
} // namespace
