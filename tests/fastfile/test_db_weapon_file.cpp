// Whole weapons written from their weapon files by the zone writer's "weapon"
// line and loaded back: the places of the values, the derived fields, the
// default and bounce sounds, shared flame tables, and what the line refuses.
#include "tests/fastfile/gameplay_zone_fixture.h"

#include "tests/support/test_files.h"

using namespace gameplayzone;

namespace
{
// Writes small weapon, flame table and accuracy files to a working folder, has the zone writer
// read them through "weapon" and "rawfile" lines, and loads the zone to check the record at fixed
// byte offsets. The fixture puts the list of player animation types ahead of the weapon lines,
// because a weapon that names such a type needs the list first. Refused files are checked by their
// message and by the source line it names. A seeded run of damaged files then checks that whatever
// the writer accepts also loads.
const char kAnimTypes[] = "// types\nnone rifle /* skipped */ grenade\n";

class WeaponFileZoneTest : public GameplayZoneTest
{
protected:
    std::string folder;

    void SetUp() override
    {
        GameplayZoneTest::SetUp();
        folder = testfiles::WorkingFolder() + "\\weaponsrc";
        testfiles::MakeFolders(folder + "\\sp");
        // Comments in the list take no place: none is 0, rifle 1 and grenade 2, the index a weapon
        // stores.
        testfiles::WriteWholeFile(folder + "\\animtypes.txt", kAnimTypes);
    }

    // A zone of the player animation types and the given weapon lines.
    bool Read(ZwZone *zone, const std::string &lines, std::string *error)
    {
        std::string source = "rawfile mp/playeranimtypes.txt animtypes.txt\n" + lines;
        // The source text is passed in directly; the path gives the folder its file names are
        // relative to and the name shown in messages.
        return ZW_ReadSourceText(zone, (folder + "\\test.zone").c_str(), source, nullptr, error);
    }

    // Weapons and flame tables go in the same folder, and a weapon names its table by plain file
    // name.
    void Write(const std::string &name, const std::string &text)
    {
        testfiles::WriteWholeFile(folder + "\\sp\\" + name, text);
    }
};

// Values land where the record keeps them, by hand from the field order.
TEST_F(WeaponFileZoneTest, ValuesLandOnTheirPlaces)
{
    for (const char *s : {"tag_scope", "tag_clip", "bolt_open", "weap_bolt"})
        Scr_InternString(s, SCRIPTINSTANCE_SERVER, SCR_STRING_USER_CONST);
    Write("rifle", "WEAPONFILE\n"
                   "displayName Rifle\n"
                   "playerAnimType Grenade\n"
                   "weaponClass pistol\n"
                   "fireType 3-round burst\n"
                   "hideTags tag_scope tag_clip\n"
                   "notetrackSoundMap BOLT_OPEN Weap_Bolt\n"
                   "crackSound crack\n"
                   "whizbySound whizby\n"
                   "bounceSound brass\n"
                   "ammoName RifleAmmo\n"
                   "clipSize 5\n"
                   "fireTime 0.0333\n"
                   "reloadTime -0.5\n"
                   "boltAction 7\n"
                   "adsZoomFov 32.5\n"
                   "adsTransInTime 0.25\n"
                   "maxDamageRange 1500\n");
    testzones::Zone zone;
    std::string error;
    ASSERT_TRUE(Read(zone, "weapon rifle sp/rifle\n", &error)) << error;
    ffzone::LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    const void *h = Find(ASSET_TYPE_WEAPON, "rifle")->header;

    EXPECT_STREQ(TextAt(h, 0), "rifle");
    EXPECT_STREQ(TextAt(h, 4), "Rifle");
    EXPECT_STREQ(TextAt(h, 8), "");   // every text field holds at least ""
    EXPECT_STREQ(TextAt(h, 80), "");
    EXPECT_STREQ(TextAt(h, 2456), "");
    // The ammo name is stored in lower case, while the display name above keeps its capitals.
    EXPECT_STREQ(TextAt(h, 1008), "rifleammo");
    EXPECT_EQ(At<int32_t>(h, 320), 2);   // the third player animation type
    EXPECT_EQ(At<int32_t>(h, 328), 4);
    EXPECT_EQ(At<int32_t>(h, 344), 3);
    EXPECT_EQ(ScriptStringAt(h, 224), "tag_scope");
    EXPECT_EQ(ScriptStringAt(h, 226), "tag_clip");
    // Hide tags fill the eight slots from 224 to 238; slots the file leaves unused hold the empty
    // string.
    EXPECT_EQ(ScriptStringAt(h, 228), "");
    EXPECT_EQ(ScriptStringAt(h, 240), "bolt_open");   // pairs lower-cased
    // Notetrack names start at 240 and their sounds at 280, 20 slots of two bytes later, so a pair
    // has the same index in both runs.
    EXPECT_EQ(ScriptStringAt(h, 280), "weap_bolt");
    EXPECT_EQ(ScriptStringAt(h, 242), "");
    EXPECT_EQ(At<int32_t>(h, 1032), 5);
    // Times are given in seconds and stored as whole milliseconds: 0.0333 becomes 33, and a
    // negative time keeps its sign.
    EXPECT_EQ(At<int32_t>(h, 1092), 33);
    EXPECT_EQ(At<int32_t>(h, 1120), -500);
    // Any non-zero number for a yes-or-no key is stored as 1, here from 7.
    EXPECT_EQ(At<int32_t>(h, 1492), 1);
    EXPECT_EQ(At<float>(h, 1292), 32.5f);
    EXPECT_EQ(At<int32_t>(h, 1392), 250);
    // Derived from the time at 1392: 0.25 seconds is 250 ms, stored as its inverse.
    EXPECT_EQ(At<float>(h, 2316), 1.0f / 250.0f);
    // The file gives no time for this one, and the scale comes out as if it were 500 ms instead of
    // dividing by zero.
    EXPECT_EQ(At<float>(h, 2320), 1.0f / 500.0f);
    EXPECT_EQ(At<float>(h, 2332), 1500.0f);
    // The file has no key for this field; it gets a default and is not left at 0.
    EXPECT_EQ(At<float>(h, 2336), 999999.125f);
    EXPECT_EQ(PtrAt(h, 456), nullptr);
    EXPECT_EQ(PtrAt(h, 2460), nullptr);

    // Sounds in walk order: the defaults of an ordinary weapon, whizbySound
    // (read after crackSound) in their one field, the 31 bounce names.
    std::vector<std::string> sounds = LookupNames(ASSET_TYPE_SOUND);
    std::vector<std::string> want = {"weap_pickup", "weap_ammo_pickup", "player_out_of_ammo", "whizby",
                                     "weap_raise",  "weap_putaway",     "brass_default",      "brass_bark"};
    // Five defaults, one whizby and 31 bounce names make 37. The size is asserted first because
    // the next check reads the first eight entries.
    ASSERT_EQ(sounds.size(), 5u + 1u + 31u);
    EXPECT_EQ(std::vector<std::string>(sounds.begin(), sounds.begin() + 8), want);
    // Six lookups come before the bounce names, so index 34 is the bounce name of surface 28,
    // counted from 0.
    EXPECT_EQ(sounds[5 + 1 + 28], "brass_paintedmetal");
    EXPECT_EQ(sounds.back(), "brass_tallgrass");
}

// Both flame tables naming one file (in any case) share one record; two
// files give two. The table's name is the name asked for.
TEST_F(WeaponFileZoneTest, FlameTablesAreVariantRecords)
{
    Write("fire_a", "FLAMETABLEFILE\nflameVar_streamChunkGravityEnd -300\nflameIgniteSound ignite\n");
    // The built form: keys and values follow the header word, all parted by backslashes, where the
    // file above has one key to a line.
    Write("fire_b", "FLAMETABLEFILE\\flameVar_collisionVolumeScale\\2");
    Write("one", "WEAPONFILE\nflameTableFirstPerson fire_a\nflameTableThirdPerson FIRE_A\n");
    Write("two", "WEAPONFILE\nflameTableFirstPerson fire_a\nflameTableThirdPerson fire_b\n");
    testzones::Zone zone;
    std::string error;
    ASSERT_TRUE(Read(zone, "weapon one sp/one\nweapon two sp/two\n", &error)) << error;
    ffzone::LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    const void *one = Find(ASSET_TYPE_WEAPON, "one")->header;
    const void *two = Find(ASSET_TYPE_WEAPON, "two")->header;
    const char *shared = (const char *)PtrAt(one, 2460);
    ASSERT_TRUE(InVirtual(shared, 4));
    // Equal pointers show that one record was written, not two with equal contents.
    EXPECT_EQ(PtrAt(one, 2464), shared);
    EXPECT_STREQ(TextAt(shared, 424), "fire_a");
    EXPECT_EQ(At<float>(shared, 4), -300.0f);
    EXPECT_EQ(PtrAt(shared, 464), g_defaultHeaders[ASSET_TYPE_SOUND]);
    // A sound the table does not name stays null.
    EXPECT_EQ(PtrAt(shared, 460), nullptr);

    const char *a = (const char *)PtrAt(two, 2460);
    const char *b = (const char *)PtrAt(two, 2464);
    ASSERT_TRUE(InVirtual(a, 4));
    ASSERT_TRUE(InVirtual(b, 4));
    EXPECT_NE(a, shared);   // weapons never share a table
    EXPECT_STREQ(TextAt(b, 424), "fire_b");
    EXPECT_EQ(At<float>(b, 420), 2.0f);
}

// The default weapon gets no default sounds; a built file reads like its
// source, and a notetrack left without a sound at its end is dropped.
TEST_F(WeaponFileZoneTest, DefaultWeaponKeepsItsSoundsEmpty)
{
    for (const char *s : {"nt_a", "snd_b"})
        Scr_InternString(s, SCRIPTINSTANCE_SERVER, SCR_STRING_USER_CONST);
    // The words are taken in pairs: NT_A goes with snd_b, and lone has no partner. The slot after
    // the first pair must therefore be empty.
    Write("defaultweapon", "WEAPONFILE\\fireTime\\0.5\\notetrackSoundMap\\NT_A snd_b lone");
    testzones::Zone zone;
    std::string error;
    ASSERT_TRUE(Read(zone, "weapon defaultweapon sp/defaultweapon\n", &error)) << error;
    ffzone::LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    const void *h = Find(ASSET_TYPE_WEAPON, "defaultweapon")->header;
    EXPECT_EQ(At<int32_t>(h, 1092), 500);
    EXPECT_EQ(ScriptStringAt(h, 240), "nt_a");
    EXPECT_EQ(ScriptStringAt(h, 280), "snd_b");
    EXPECT_EQ(ScriptStringAt(h, 242), "");
    // No bounce sound is named either, so not a single sound is looked up.
    EXPECT_TRUE(LookupNames(ASSET_TYPE_SOUND).empty());
}

TEST_F(WeaponFileZoneTest, LineRefusesWhatTheLoaderWouldDrop)
{
    // Most rows break one rule each. Nine hide tags exceed the eight slots and the message names
    // the ninth, i; a projectile weapon that gives no speed fails the check for one above 0; a
    // flame table's header word is not taken for a weapon's.
    const struct
    {
        const char *file;
        const char *message;
    } cases[] = {
        {"WEAPONFILE\nplayerAnimType pistol\n", "unknown playerAnimType 'pistol'"},
        {"WEAPONFILE\ngunModel viewmodel_rifle\n", "gunModel names 'viewmodel_rifle'; weapons written into zones"},
        {"WEAPONFILE\\fireType\\Burst", "unknown fireType 'Burst'"},
        {"WEAPONFILE\\hideTags\\a b c d e f g h i", "maximum hide tags (i) exceeded"},
        {"WEAPONFILE\nenemyCrosshairRange 15001\n", "enemy crosshair ranges should be less than 15000"},
        {"WEAPONFILE\nweaponType projectile\n", "the projectile speed must be greater than 0"},
        {"WEAPONFILE\nflameTableFirstPerson ../x\n", "the flame table name '../x' is not a plain file name"},
        {"WEAPONFILE\nflameTableFirstPerson missing\n", "cannot read data file"},
        {"WEAPONFILE\\noSuchKey\\1", "unknown key 'noSuchKey'"},
        {"FLAMETABLEFILE\n", "not a WEAPONFILE source"},
    };
    for (const auto &c : cases)
    {
        Write("bad", c.file);
        testzones::Zone zone;
        std::string error;
        EXPECT_FALSE(Read(zone, "weapon bad sp/bad\n", &error)) << c.file;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.file << " gave: " << error;
        // The message must also point at the weapon line, the second of the source.
        EXPECT_NE(error.find("test.zone:2: "), std::string::npos) << error;
    }
    // Without the list of player animation types the message says what is missing.
    Write("typed", "WEAPONFILE\nplayerAnimType rifle\n");
    testzones::Zone zone;
    std::string error;
    // Called directly, since Read would put the missing list in front.
    EXPECT_FALSE(ZW_ReadSourceText(zone, (folder + "\\test.zone").c_str(), "weapon typed sp/typed\n", nullptr, &error));
    EXPECT_NE(error.find("mp/playeranimtypes.txt must come before the weapon"), std::string::npos) << error;
}
}   // namespace

namespace
{
// Damaged weapon files and flame tables, readable and built: each is refused
// with a message or written as a zone that loads; none crashes the writer.
TEST_F(WeaponFileZoneTest, SeededDamagedFilesAreRefusedOrLoad)
{
    // The same kind of weapon in readable and in built form. Both name the flame table fire, so
    // damage to the table is reached through either.
    const std::string sources[] = {
        "WEAPONFILE\nplayerAnimType rifle\nfireType Full Auto\nhideTags a b\nnotetrackSoundMap n s\n"
        "bounceSound brass\nfireTime 0.1\nclipSize 5\nflameTableFirstPerson fire\n",
        "WEAPONFILE\\playerAnimType\\rifle\\fireType\\Full Auto\\hideTags\\a b\\notetrackSoundMap\\n s x\\"
        "bounceSound\\brass\\fireTime\\0.1\\clipSize\\5\\flameTableThirdPerson\\fire",
    };
    const std::string flame = "FLAMETABLEFILE\\flameVar_fireLife\\0.5\\flameIgniteSound\\ignite";
    // Characters that mean something to the readers: separators, quotes, comment and path
    // characters, and a zero byte that ends a C string early.
    const char pokes[] = {'\\', '\n', ' ', '"', ';', '#', '0', 'x', '\0', '/', '.', '-'};
    // A fixed seed makes each run damage the files in the same way, so a reported case number can
    // be reproduced.
    uint32_t seed = 0x5eed1234;
    auto next = [&seed]()
    {
        seed = seed * 214013u + 2531011u;
        // Uses the high bits of the state and gives 0 to 32767.
        return (seed >> 16) & 0x7fff;
    };
    for (int i = 0; i < 300; ++i)
    {
        std::string weapon = sources[i % 2];
        std::string table = flame;
        // Every fifth case damages the flame table, 60 of the 300, and the others damage the
        // weapon.
        std::string &target = (i % 5 == 0) ? table : weapon;
        for (uint32_t n = 1 + next() % 3; n > 0; --n)
        {
            size_t at = next() % target.size();
            switch (next() % 3)
            {
            case 0:
                target[at] = pokes[next() % sizeof(pokes)];
                break;
            case 1:
                // Near the end of the text, erase takes only the characters that are left.
                target.erase(at, 1 + next() % 4);
                break;
            default:
                target.insert(at, 1, pokes[next() % sizeof(pokes)]);
                break;
            }
            // The next edit takes a remainder by the size, which must not be zero.
            if (target.empty())
                target = "W";
        }
        // Both files are written anew in each case, so damage from the case before does not carry
        // over.
        Write("hurt", weapon);
        Write("fire", table);
        testzones::Zone zone;
        std::string error;
        if (!Read(zone, "weapon hurt sp/hurt\n", &error))
        {
            // A refusal is a good result, provided it names the line at fault.
            EXPECT_NE(error.find("test.zone:2: "), std::string::npos) << "case " << i << ": " << error;
            continue;
        }
        ffzone::LoadResult result = Load(zone);
        EXPECT_TRUE(result.loaded) << "case " << i << ": " << result.error;
        // Each case loads a weapon zone into the same harness, so this one is freed before the
        // next.
        FreeZone(&harness);
    }
}
}   // namespace

namespace
{
// The AI accuracy graphs a weapon names come from the rawfiles given before
// it: the knots in use and as loaded, with their counts; a weapon type
// without graphs needs none, and a graph missing or refused stops the line.
TEST_F(WeaponFileZoneTest, AccuracyGraphsComeFromEarlierRawfiles)
{
    // The header word is followed by the number of knots and then an x and a y for each; line
    // breaks and spaces part them equally, as the next file shows.
    testfiles::WriteWholeFile(folder + "\\ai.accu", "WEAPONACCUFILE\n3\n0 1\n0.5 0.5\n1 0.25\n");
    testfiles::WriteWholeFile(folder + "\\pl.accu", "WEAPONACCUFILE 2 0 0.5 1 0");
    // The last x is 0.99 where it must be 1.
    testfiles::WriteWholeFile(folder + "\\bad.accu", "WEAPONACCUFILE 2 0 0.5 0.99 0");
    // The bad graph is given under aivsai only. As a rawfile it is accepted; it is refused only
    // once a weapon names it, so the first zone below can carry it.
    const std::string graphs = "rawfile accuracy/aivsai/g.accu ai.accu\nrawfile accuracy/aivsplayer/g.accu pl.accu\n"
                               "rawfile accuracy/aivsai/bad.accu bad.accu\n";
    // Both keys use the same file name, but each looks in its own folder, so the two graphs
    // differ.
    Write("gun", "WEAPONFILE\naiVsAiAccuracyGraph g.accu\naiVsPlayerAccuracyGraph g.accu\n");
    testzones::Zone zone;
    std::string error;
    ASSERT_TRUE(Read(zone, graphs + "weapon gun sp/gun\n", &error)) << error;
    ffzone::LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    const void *h = Find(ASSET_TYPE_WEAPON, "gun")->header;
    EXPECT_EQ(3, At<int32_t>(h, 2200));
    EXPECT_EQ(2, At<int32_t>(h, 2204));
    // The counts of the knots as loaded, apart from the counts in use at 2200 and 2204.
    EXPECT_EQ(3, At<int32_t>(h, 2208));
    EXPECT_EQ(2, At<int32_t>(h, 2212));
    const float *vsAi = static_cast<const float *>(PtrAt(h, 2184));
    const float *vsAiLoaded = static_cast<const float *>(PtrAt(h, 2192));
    const float *vsPlayer = static_cast<const float *>(PtrAt(h, 2188));
    ASSERT_NE(nullptr, vsAi);
    ASSERT_NE(nullptr, vsAiLoaded);
    ASSERT_NE(nullptr, vsPlayer);
    const float wantAi[6] = {0, 1, 0.5f, 0.5f, 1, 0.25f};
    EXPECT_EQ(0, memcmp(wantAi, vsAi, sizeof(wantAi)));
    EXPECT_EQ(0, memcmp(wantAi, vsAiLoaded, sizeof(wantAi)));
    // Knots are stored as x, y, so this is the first knot's y.
    EXPECT_EQ(0.5f, vsPlayer[1]);

    // The first two rows name graphs that were not given in the folder asked for. The third finds
    // its graph and is refused for its contents; it sets a projectile speed because a projectile
    // weapon without one is refused for that.
    const struct
    {
        const char *file;
        const char *error;
    } refused[] = {
        {"WEAPONFILE\naiVsAiAccuracyGraph none.accu\n", "'accuracy/aivsai/none.accu' is no rawfile"},
        {"WEAPONFILE\naiVsAiAccuracyGraph g.accu\naiVsPlayerAccuracyGraph bad.accu\n",
         "'accuracy/aivsplayer/bad.accu' is no rawfile"},
        {"WEAPONFILE\nweaponType projectile\nprojectileSpeed 600\naiVsAiAccuracyGraph bad.accu\n",
         "accuracy graph 'accuracy/aivsai/bad.accu': the knots' x must rise from 0 to 1"},
    };
    for (const auto &c : refused)
    {
        SCOPED_TRACE(c.file);
        Write("bad", c.file);
        testzones::Zone badZone;
        EXPECT_FALSE(Read(badZone, graphs + "weapon bad sp/bad\n", &error));
        EXPECT_NE(std::string::npos, error.find(c.error)) << error;
    }
    // A grenade never opens its graphs.
    Write("nade", "WEAPONFILE\nweaponType grenade\naiVsAiAccuracyGraph none.accu\n");
    // The source has no graph lines at all, so the line can pass only if the missing graph is
    // never looked for.
    testzones::Zone nadeZone;
    ASSERT_TRUE(Read(nadeZone, "weapon nade sp/nade\n", &error)) << error;
}
}   // namespace
