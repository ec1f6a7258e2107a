// Physics presets, constraint sets and destructibles: written by the zone
// writer, rebuilt by the loader, and marked.
#include "tests/fastfile/gameplay_zone_fixture.h"

#include "tests/support/test_files.h"

using namespace gameplayzone;

namespace
{
// Interned outside the zone, so the ids outlive the zone's own reference.
void Keep(const char *text)
{
    // The constant user is a different one from the zone user, so holding a string here does not
    // set the bit the mark test looks at.
    Scr_InternString(text, SCRIPTINSTANCE_SERVER, SCR_STRING_USER_CONST);
}

class PhysLayoutTest : public GameplayZoneTest
{
};

// Strings go into the first and the last of the sixteen records. An error in the record size would
// add up over fifteen steps and show at the last one, while the empty fields between must not
// consume any text.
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
    // The records start after 8 bytes and are 152 bytes each, so the last one begins at 8 + 15 x
    // 152 = 2288.
    const char *last = (const char *)chain->header + 8 + 15 * 152;
    EXPECT_EQ(ScriptStringAt(first, 0), "tag_a");
    EXPECT_STREQ(TextAt(first, 20), "model_a");
    // The script strings of a record lie 16 bytes apart: entry 0 at 0, entry 1 at 16 and entry 2
    // at 32.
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
    // The record adds up to 4 + 24 + 4 + 16 = 48 bytes. The texts come after the whole record, not
    // at the fields that point to them.
    want.u32(0xFFFFFFFFu).zeros(24).u32(0xFFFFFFFFu).zeros(16).text("p").text("snd");
    EXPECT_EQ(StreamBytes(stream, preset, (uint32_t)want.data.size()), want.data);
    // The asset entry: type 1, -1.
    EXPECT_EQ(testzones::ReadU32(stream, 52), 1u);
    // An asset entry is 8 bytes, the type and then the pointer field, where -1 says that the
    // record itself follows in the stream.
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
    // The set has to be added before the destructible, since the piece below refers back to it
    // instead of carrying a copy.
    ZW_AddAsset(zone, ZW_TYPE_PHYSCONSTRAINTS, set, true);

    std::vector<ZwDestructiblePiece> pieces(2);
    // The effect is not added to the asset list; it is written where the piece points to it. The
    // loader still registers it as an asset of its own, which is why Find gets it below.
    pieces[0].stages[0].effect = ZW_Follows(ZW_BuildEffectDef(zone, "fx/crate_break", {}));
    // Sounds are given by name only and the zone holds none, so the loader looks each name up and
    // the fields end up with the default sound.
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
    // A piece is 248 bytes and opens with five stages of 40 bytes each, which end at 200, where
    // the piece's own fields begin. The text at 24 of stage 4 is therefore at 4 x 40 + 24 = 184.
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
    // From here the same memory is read through the game's struct. If a member of that struct
    // moved, these checks would fail although the byte offsets above still held.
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
    // 33 is the first count past the limit and 0 the one below the smallest allowed. The pieces
    // keep their defaults, so nothing but the count sets these zones apart.
    for (size_t count : {(size_t)0, (size_t)33})
    {
        SCOPED_TRACE(count);
        testzones::Zone zone;
        std::vector<ZwDestructiblePiece> pieces(count);
        ZW_AddDestructibleDef(zone, "crowded", ZwLinkedAsset(), pieces);
        EXPECT_FALSE(Load(zone).loaded);
    }
}

// Damage passes from a piece to the pieces that name it as parent, each call
// inside the other: parents that lead back to a piece are refused, a chain
// of them or a piece naming itself loads.
TEST_F(PhysLayoutTest, ADestructibleWhosePiecesParentsLoopIsRefused)
{
    // One link says that a piece names a parent and which share of the parent's damage it takes. A
    // share of 0 passes nothing on, so it breaks a loop.
    struct Link
    {
        int piece, parent;
        float share;
    };
    // In the third case damage to piece 2 reaches piece 1, but piece 2 takes a share of 0 from
    // piece 1, so it ends there. In the last case damage to piece 0 goes to 1, from 1 to 2 and
    // from 2 back to 0; shares below 1 do not make such a loop acceptable.
    const struct
    {
        const char *what;
        std::vector<Link> links;
        bool loads;
    } cases[] = {
        {"a chain down to the body", {{1, 0, 1.0f}, {2, 1, 1.0f}}, true},
        {"a piece that names itself", {{1, 1, 1.0f}, {2, 0, 0.5f}}, true},
        {"a loop through a piece that passes nothing", {{1, 2, 1.0f}, {2, 1, 0.0f}}, true},
        {"two pieces naming each other", {{1, 2, 1.0f}, {2, 1, 1.0f}}, false},
        {"the body in a loop of three", {{0, 2, 0.5f}, {1, 0, 0.5f}, {2, 1, 0.5f}}, false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        testzones::Zone zone;
        std::vector<ZwDestructiblePiece> pieces(3);
        for (const Link &link : c.links)
        {
            // The parent is stored as a piece number in a single byte. Pieces without a link keep
            // the defaults of the description.
            pieces[(size_t)link.piece].byte206 = (uint8_t)link.parent;
            pieces[(size_t)link.piece].floats208[0] = link.share;
        }
        ZW_AddDestructibleDef(zone, "linked", ZwLinkedAsset(), pieces);
        EXPECT_EQ(c.loads, Load(zone).loaded);
    }
}

// A zone description's "destructibledef" line: the definition and its pieces
// from their readable sources, the models those name from the zone.
class DestructibleSourceTest : public PhysLayoutTest
{
protected:
    void SetUp() override
    {
        PhysLayoutTest::SetUp();
        folder = testfiles::WorkingFolder() + "\\destructiblesrc";
        for (const char *sub : {"\\zones", "\\destructibledef", "\\destructibleparts"})
            testfiles::MakeFolders(folder + sub);
        WritePiece("body", "model body\nbreakHealth 0\n");
        // Keys without a suffix describe a piece's first stage, and those ending in D1 the second.
        // The lid gives different values for the two, so a mix-up between stages shows.
        WritePiece("lid", "model lid\nbreakHealth 50\nbreakNotify lid_dented\nspawnModel1 chip\n"
                          "modelD1 lid\nbreakHealthD1 0\nexplosiveDamageOnlyD1 1\nloopSoundD1 creak\n");
    }
    // The file name is the name a definition uses for the piece. The first line is put in front
    // here, so callers pass only the keys and values.
    void WritePiece(const std::string &name, const std::string &body)
    {
        testfiles::WriteWholeFile(folder + "\\destructibleparts\\" + name, "DESTRUCTIBLEPIECE\n" + body);
    }
    bool Read(testzones::Zone &zone, const std::string &def, std::string *error)
    {
        testfiles::WriteWholeFile(folder + "\\destructibledef\\crate", "# a crate\nDESTRUCTIBLEDEF\n" + def);
        // No file is written at this path, as the zone text is passed in directly. The path serves
        // as the base for "../destructibledef/crate", which leads from the zones folder to the
        // file just written.
        const std::string source = folder + "\\zones\\test.zone";
        // The models are listed before the destructible because its pieces can only use models the
        // zone already has at that line.
        return ZW_ReadSourceText(zone, source.c_str(),
                                 "xmodel body\nxmodel lid\nxmodel chip\n"
                                 "destructibledef crate ../destructibledef/crate\n",
                                 nullptr, error);
    }
    std::string folder;
};

TEST_F(DestructibleSourceTest, TheLineWritesEveryFieldTheSourcesGive)
{
    for (const char *s : {"tag_lid", "lid"})
        Keep(s);
    testzones::Zone zone;
    std::string error;
    ASSERT_TRUE(Read(zone,
                     "clientOnly 1\npiece0 body\npiece0Health 500\nbulletDamageScale0 0.1\n"
                     "piece1 lid\npiece1Health 40\npiece1AttachBone TAG_Lid\nparentPiece1 0\nparentDamage1 25\n"
                     "explosiveDamageScale1 2\ndamageEntity1 100\npieceLabel1 Lid\n",
                     &error))
        << error;
    ffzone::LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    const ffzone::AddedAsset *crate = Find(ASSET_TYPE_DESTRUCTIBLEDEF, "crate");
    ASSERT_NE(crate, nullptr);
    const DestructibleDef *def = (const DestructibleDef *)crate->header;
    ASSERT_EQ(2, def->numPieces);
    EXPECT_EQ(1, def->clientOnly);
    EXPECT_EQ(nullptr, def->pristineModel);
    const DestructiblePiece &body = def->pieces[0], &lid = def->pieces[1];
    // The models are compared with the pool records of the assets, so the check covers the link
    // between the assets and not just the names.
    EXPECT_EQ(Find(ASSET_TYPE_XMODEL, "body")->header, (const void *)body.states[0].model);
    EXPECT_EQ(500, body.maxHealth);
    EXPECT_FLOAT_EQ(0.1f, body.bulletDamageScale);
    EXPECT_EQ(Find(ASSET_TYPE_XMODEL, "lid")->header, (const void *)lid.states[0].model);
    EXPECT_EQ(Find(ASSET_TYPE_XMODEL, "lid")->header, (const void *)lid.states[1].model);
    EXPECT_EQ(Find(ASSET_TYPE_XMODEL, "chip")->header, (const void *)lid.states[0].spawnModel[0]);
    // The source numbers spawn models from 1 and the array from 0, so spawnModel1 fills entry 0
    // and entry 1 stays null.
    EXPECT_EQ(nullptr, lid.states[0].spawnModel[1]);
    EXPECT_FLOAT_EQ(0.5f, lid.states[0].breakHealth) << "a percentage, stored as a fraction";
    EXPECT_EQ(0, lid.states[0].explosiveDamageOnly);
    EXPECT_EQ(1, lid.states[1].explosiveDamageOnly);
    EXPECT_STREQ("lid_dented", lid.states[0].breakNotify);
    EXPECT_STREQ("creak", lid.states[1].loopSound);
    EXPECT_EQ(40, lid.maxHealth);
    // The bone name keeps the spelling of the source, while the script strings for the bone and
    // the label are found under their lower-case text, "tag_lid" and "lid".
    EXPECT_STREQ("TAG_Lid", lid.attachBoneName);
    EXPECT_EQ(Scr_FindString("tag_lid", SCRIPTINSTANCE_SERVER), lid.attachBone);
    EXPECT_EQ(Scr_FindString("lid", SCRIPTINSTANCE_SERVER), lid.pieceLabel);
    // Parent and entity damage are percentages as well, 25 becoming 0.25 and 100 becoming 1.0. The
    // damage scales are kept as written, so 2 stays 2.0.
    EXPECT_FLOAT_EQ(0.25f, lid.parentDamage);
    EXPECT_FLOAT_EQ(2.0f, lid.explosiveDamageScale);
    EXPECT_FLOAT_EQ(1.0f, lid.damageEntity);
    EXPECT_EQ(0, lid.parentPiece);
}

TEST_F(DestructibleSourceTest, WhatTheLineCannotWriteIsRefused)
{
    // The first piece number past the last a definition holds.
    const std::string past = "piece" + std::to_string(DESTRUCTIBLE_MAX_PIECES);
    const struct
    {
        std::string def;
        std::string message;
    } cases[] = {
        {"piece0 body\nburnEffect0 fx/fire\n", "'burnEffect0' is not written to zones"},
        {"piece0 body\n" + past + " lid\n",
         "'" + past + "' names a piece past " + std::to_string(DESTRUCTIBLE_MAX_PIECES - 1)},
        {"piece0 missing\n", "cannot read data file"},
        {"piece1 lid\n", "piece 0 has no model"},
        {"piece0 body\npiece0Health lots\n", "'piece0Health' takes a number"},
    };
    // The expected text is searched for within the message, so wording around it may change
    // without breaking the test. Each case reads into a new zone and carries nothing over from the
    // one before.
    for (const auto &c : cases)
    {
        testzones::Zone zone;
        std::string error;
        EXPECT_FALSE(Read(zone, c.def, &error)) << c.def;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.def << " gave: " << error;
    }
    // This piece file exists and can be read, but its model is not among those the zone lists.
    // That is a different refusal from the "missing" case above, where there is no piece file at
    // all.
    WritePiece("odd", "model nowhere\n");
    testzones::Zone zone;
    std::string error;
    EXPECT_FALSE(Read(zone, "piece0 odd\n", &error));
    EXPECT_NE(error.find("the zone has no xmodel 'nowhere' before it"), std::string::npos) << error;
}

TEST_F(PhysLayoutTest, MarkingADestructibleKeepsTheScriptStringsOfItsConstraints)
{
    for (const char *s : {"mark_piece", "mark_tag"})
        Keep(s);
    testzones::Zone zone;
    ZwPhysConstraint constraints[16];
    // The string sits in the last entry of a record in the middle of the set, so a mark pass that
    // looked only at the first record or the first entry would miss it.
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
    // Only the destructible is marked. "mark_tag" belongs to the constraint set, so its bit can be
    // set only if marking follows the piece's pointer to that set.
    DB_MarkAssetRef(ASSET_TYPE_DESTRUCTIBLEDEF, crate->header);
    EXPECT_TRUE(Scr_GetStringUsers(piece, SCRIPTINSTANCE_SERVER) & SCR_STRING_USER_ZONE);
    EXPECT_TRUE(Scr_GetStringUsers(tag, SCRIPTINSTANCE_SERVER) & SCR_STRING_USER_ZONE);
    // The zone user is released so that the marks do not stay in the string table for the tests
    // that run after this one.
    Scr_ReleaseStringsOfUser(SCRIPTINSTANCE_SERVER, SCR_STRING_USER_ZONE);
}
} // namespace
