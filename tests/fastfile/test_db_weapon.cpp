// Weapon definitions: written by the zone writer from its own field table and
// rebuilt by the loader, with by-name sounds looked up in walk order.
#include "tests/fastfile/gameplay_zone_fixture.h"

using namespace gameplayzone;

namespace
{
// Fills weapon descriptions or raw records by byte offset, has the zone writer turn them into a
// zone, loads it and reads the record back at the same offsets. A by-name sound resolves to one
// default header, so its pointer shows only that a lookup took place; the recorded list of names
// shows which sound was asked for and in what order. Other tests hand the writer offsets it must
// refuse, patch the written bytes before loading, and mark a loaded weapon to see its script
// strings kept.
class WeaponLayoutTest : public GameplayZoneTest
{
};

TEST_F(WeaponLayoutTest, EveryKindOfFieldRebuildsInWalkOrder)
{
    for (const char *s : {"tag_flash", "tag_last"})
        Scr_InternString(s, SCRIPTINSTANCE_SERVER, SCR_STRING_USER_CONST);
    testzones::Zone zone;
    ZwWeaponDef w;
    // Keys are byte offsets in the record. The text at 0 is the name the weapon is found by after
    // loading.
    w.texts = {{0, "rifle"}, {216, "last_of_35"}, {2180, "t2180"}, {2456, "t2456"}};
    // Script strings take two bytes each, so 224 and 318 are the first and last of (318 - 224) / 2
    // + 1 = 48 slots.
    w.scriptStrings = {{224, "tag_flash"}, {318, "tag_last"}};
    ZwRec flash = ZW_BuildEffectDef(zone, "fx/flash", {});
    // The effect goes with the first field and the second refers back to it, so both must load as
    // the same header.
    w.assets = {{380, ZW_Follows(flash, true)}, {2472, ZW_Earlier(flash)}};
    w.sounds = {{388, "snd_388"}, {620, "snd_620"}, {1696, "snd_1696"}, {2012, "snd_2012"}};
    w.soundBlock = true;
    w.soundBlockNames[0] = "block_0";
    w.soundBlockNames[30] = "block_30";
    // 2184 and 2192 are counted by the word at 2200, 2188 and 2196 by 2204.
    w.graphs[0] = {0.f, 1.f, 0.5f, 2.f, 1.f, 3.f};
    // The index into graphs does not follow the offsets: 0 is read back at 2184, 1 at 2192, 2 at
    // 2188 and 3 at 2196. Index 1 stays empty, so 2192 must be null although its count is 3.
    w.graphs[2] = {9.f, 8.f};
    w.graphs[3] = {7.f, 6.f};
    ZwWeaponVariant variant;
    variant.text424 = "variant_text";
    variant.sounds[3] = "variant_snd";
    w.variants[1] = &variant;
    ZW_AddWeaponDef(zone, w);

    ffzone::LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    const ffzone::AddedAsset *weapon = Find(ASSET_TYPE_WEAPON, "rifle");
    const ffzone::AddedAsset *fx = Find(ASSET_TYPE_FX, "fx/flash");
    ASSERT_NE(weapon, nullptr);
    ASSERT_NE(fx, nullptr);
    const void *h = weapon->header;

    EXPECT_STREQ(TextAt(h, 216), "last_of_35");
    EXPECT_STREQ(TextAt(h, 2180), "t2180");
    EXPECT_STREQ(TextAt(h, 2456), "t2456");
    EXPECT_EQ(TextAt(h, 4), nullptr);
    EXPECT_EQ(ScriptStringAt(h, 224), "tag_flash");
    EXPECT_EQ(ScriptStringAt(h, 318), "tag_last");
    EXPECT_EQ(PtrAt(h, 380), fx->header);
    EXPECT_EQ(PtrAt(h, 2472), fx->header);
    // An unset sound field such as 392 stays null and adds no lookup.
    EXPECT_EQ(PtrAt(h, 388), g_defaultHeaders[ASSET_TYPE_SOUND]);
    EXPECT_EQ(PtrAt(h, 392), nullptr);

    const void *const *block = (const void *const *)PtrAt(h, 624);
    ASSERT_TRUE(InVirtual(block, 4));
    EXPECT_EQ(block[0], g_defaultHeaders[ASSET_TYPE_SOUND]);
    EXPECT_EQ(block[1], nullptr);
    EXPECT_EQ(block[30], g_defaultHeaders[ASSET_TYPE_SOUND]);

    EXPECT_EQ(At<int32_t>(h, 2200), 3);
    EXPECT_EQ(At<int32_t>(h, 2204), 1);
    const float *g2184 = (const float *)PtrAt(h, 2184);
    ASSERT_TRUE(InVirtual(g2184, 4));
    EXPECT_EQ(g2184[5], 3.f);
    EXPECT_EQ(PtrAt(h, 2192), nullptr);
    // These knots start 32 bytes after the first: 3 knots of 8 bytes make 24, "t2180" with its
    // terminator adds 6, and 30 rounds up to a multiple of 4.
    const float *g2188 = (const float *)PtrAt(h, 2188);
    const float *g2196 = (const float *)PtrAt(h, 2196);
    EXPECT_EQ(g2188[1], 8.f);
    EXPECT_EQ(g2196[0], 7.f);
    // After the first knots come the text at 2180, then the second pair.
    EXPECT_EQ((const char *)g2188 - (const char *)g2184, (3 * 8 + 6 + 3) & ~3);

    EXPECT_EQ(PtrAt(h, 2460), nullptr);
    const char *v = (const char *)PtrAt(h, 2464);
    ASSERT_TRUE(InVirtual(v, 4));
    EXPECT_STREQ(TextAt(v, 424), "variant_text");
    EXPECT_EQ(PtrAt(v, 472), g_defaultHeaders[ASSET_TYPE_SOUND]);

    // The block's names come between the sounds at 620 and 1696, since the block hangs off 624.
    EXPECT_EQ(LookupNames(ASSET_TYPE_SOUND),
              (std::vector<std::string>{"snd_388", "snd_620", "block_0", "block_30", "snd_1696", "snd_2012",
                                        "variant_snd"}));
}

TEST_F(WeaponLayoutTest, WriterRefusesFieldsTheRecordDoesNotHave)
{
    // The writer's table is checked against what callers ask for: an asset
    // at a text field, a text between fields, a script string past its run.
    struct Case
    {
        const char *what;
        ZwWeaponDef weapon;
    } cases[3];
    cases[0].what = "asset at a text";
    cases[0].weapon.assets = {{0, ZwLinkedAsset()}};
    cases[1].what = "text between fields";
    // Offset 2 falls inside the four-byte text pointer at 0.
    cases[1].weapon.texts = {{2, "x"}};
    cases[2].what = "script string past its run";
    // The run ends with the slot at 318, so 320 is the first offset beyond it.
    cases[2].weapon.scriptStrings = {{320, "x"}};
    for (Case &c : cases)
    {
        testzones::Zone zone;
        ZW_AddWeaponDef(zone, c.weapon);
        // The refusal is read from the zone when it is built, not from the call that added the
        // weapon.
        EXPECT_NE(testzones::BuildError(zone).find("weapon definitions have no"), std::string::npos) << c.what;
    }
}

TEST_F(WeaponLayoutTest, AStubReferredToAgainGivesTheSameLookup)
{
    // Two by-name fields may share one stub: the second holds the stream
    // reference of the first one's stub and resolves by the same name. A
    // reference that does not name a stub is refused.
    for (bool valid : {true, false})
    {
        // The list of lookups carries over between passes, and the exact comparison below needs it
        // to start empty.
        g_lookups.clear();
        testzones::Zone zone;
        // The record is laid out by hand because the two sound fields must share a stub; 2476
        // bytes end just after the last pointer at 2472.
        ZwRec rec = ZW_Asset(zone, 2476);
        ZW_String(rec, 0, "shared");
        ZwRec stub = ZW_Record(zone, 4);
        ZW_String(stub, 0, "snd_shared");
        ZW_Shared(rec, 388, stub, 4);
        ZW_Ref(rec, 392, valid ? stub : ZW_Sub(stub, 0));
        ZW_AddAsset(zone, ZW_TYPE_WEAPON, rec);
        if (!valid)
        {
            // Point the second field one byte into the stub.
            std::vector<uint8_t> stream = testzones::Stream(zone);
            // The reference is changed in the finished stream, at the record's own offset plus
            // 392.
            uint32_t ref = testzones::ReadU32(stream, ZW_StreamOffsetOf(rec) + 392) + 1;
            memcpy(&stream[ZW_StreamOffsetOf(rec) + 392], &ref, 4);
            ffzone::LoadResult bad = ffzone::LoadBytes(&harness, ffzone::ZoneFile(std::string(stream.begin(), stream.end())));
            EXPECT_FALSE(bad.loaded);
            EXPECT_EQ(bad.error, "Fastfile for zone 'testzone' is corrupt or unreadable.");
            continue;
        }
        ffzone::LoadResult result = Load(zone);
        ASSERT_TRUE(result.loaded) << result.error;
        const void *h = Find(ASSET_TYPE_WEAPON, "shared")->header;
        EXPECT_EQ(PtrAt(h, 392), g_defaultHeaders[ASSET_TYPE_SOUND]);
        // Two entries show that the second field does its own lookup by the stub's name.
        EXPECT_EQ(LookupNames(ASSET_TYPE_SOUND), (std::vector<std::string>{"snd_shared", "snd_shared"}));
    }
}

TEST_F(WeaponLayoutTest, MarkingKeepsAllFortyEightScriptStrings)
{
    Scr_InternString("mark_first", SCRIPTINSTANCE_SERVER, SCR_STRING_USER_CONST);
    Scr_InternString("mark_last", SCRIPTINSTANCE_SERVER, SCR_STRING_USER_CONST);
    testzones::Zone zone;
    ZwWeaponDef w;
    w.texts = {{0, "marked"}};
    // The two ends of the run are used, so a marking loop that stops short or starts late fails.
    w.scriptStrings = {{224, "mark_first"}, {318, "mark_last"}};
    ZW_AddWeaponDef(zone, w);
    ffzone::LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    DB_MarkAssetRef(ASSET_TYPE_WEAPON, Find(ASSET_TYPE_WEAPON, "marked")->header);
    for (const char *s : {"mark_first", "mark_last"})
        EXPECT_TRUE(Scr_GetStringUsers(Scr_FindString(s, SCRIPTINSTANCE_SERVER), SCRIPTINSTANCE_SERVER) &
                    SCR_STRING_USER_ZONE)
            << s;
    // Drops the zone's hold on the strings, so that the marks do not outlast this test.
    Scr_ReleaseStringsOfUser(SCRIPTINSTANCE_SERVER, SCR_STRING_USER_ZONE);
}
} // namespace
