// The definition-file writer: its key tables against the weapon record's
// layout, the text it writes from a readable source, what it refuses, and the
// files the build puts in the game folder.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "tests/support/test_files.h"
#include "tools/defwriter/defwriter.h"

namespace
{
// Tells which key types are stored as a pointer in the record. Enumeration types such as
// T_FIRETYPE are not among them, and neither are T_HIDETAGS and T_NOTETRACKMAP, which hold script
// strings and get a check of their own in the key test.
bool IsPointerType(int type)
{
    return type == dfw::T_STRING || type == dfw::T_EFFECT || type == dfw::T_MODEL || type == dfw::T_MATERIAL ||
           type == dfw::T_SOUND || type == dfw::T_BOUNCESOUND;
}

// The 4-byte pointer places of the zone layout of a weapon, less the script
// strings (224..319).
std::set<int> PointerPlaces()
{
    // Single places are listed here and the unbroken runs are added by the loops below. The
    // offsets belong to the 4-byte pointers of the zone layout and do not follow the pointer size
    // of the machine that runs the test.
    std::set<int> places = {0,    4,    8,    76,   220,  380,  384,  624,  628,  632,  636,  652,  656,  660,  664,
                            668,  672,  964,  968,  972,  976,  980,  984,  992,  1008, 1016, 1040, 1308, 1312, 1552,
                            1564, 1592, 1664, 1672, 1680, 1684, 1688, 1692, 1696, 1980, 2008, 2012, 2176, 2180, 2184,
                            2188, 2192, 2196, 2288, 2292, 2312, 2428, 2432, 2452, 2456, 2460, 2464, 2468, 2472};
    // Two arrays of 16 pointers, at 12 to 72 and at 900 to 960. The list above goes on right
    // behind them with 76 and 964.
    for (int i = 0; i < 16; ++i)
    {
        places.insert(12 + 4 * i);
        places.insert(900 + 4 * i);
    }
    // 35 slots from 80 to 216, since 80 + 4 * 34 = 216.
    for (int i = 0; i < 35; ++i)
        places.insert(80 + 4 * i);
    // The upper bound is included: 388 to 620 makes 59 places.
    for (int at = 388; at <= 620; at += 4)
        places.insert(at);
    return places;
}

// Runs the converter under the fixed name test.weapon, which is why the expected messages start
// with it. An empty result means a refusal; it can't be mistaken for success, because a converted
// text holds at least its header word. The error string is overwritten on success as well, and the
// file kind is dropped.
std::string Convert(const std::string &source, std::string *error = nullptr)
{
    dfw::FileKind kind;
    std::string text, message;
    bool ok = dfw::ConvertSource("test.weapon", source, &kind, &text, &message);
    if (error)
        *error = message;
    return ok ? text : "";
}
}   // namespace

// Every key lands inside the record on a field of its own type's width: the
// pointer keys exactly on the layout's pointer places and every pointer place
// that a key sets has one; plain keys never on a pointer place.
TEST(DefWriterKeys, WeaponKeysLandOnTheLayoutsPlaces)
{
    const std::set<int> places = PointerPlaces();
    std::map<int, std::set<std::string>> keysAt;
    std::map<std::string, int> rowsOf;
    for (const dfw::Field &f : dfw::weaponFields)
    {
        SCOPED_TRACE(f.key);
        // Offset 0 is the name of the weapon, which no key may set, so the first allowed place is
        // 4.
        ASSERT_GE(f.offset, 4);
        ASSERT_LE(f.offset + 4, (int)dfw::WEAPON_RECORD_SIZE);
        ++rowsOf[f.key];
        keysAt[f.offset].insert(f.key);
        if (f.type == dfw::T_HIDETAGS || f.type == dfw::T_NOTETRACKMAP)
        {
            // These two lie in the script string range that PointerPlaces leaves out, so their
            // exact offsets are checked instead. The 16 bytes from 224 to 240 give two bytes to
            // each of the eight tags that hideTags can take.
            EXPECT_EQ(f.type == dfw::T_HIDETAGS ? 224 : 240, f.offset);
            continue;
        }
        EXPECT_EQ(0, f.offset % 4);
        // Comparing the two truth values catches both mistakes: a pointer key off a pointer place,
        // and a plain key on one. For example, idleAnim is a string at 84 = 80 + 4 and passes, and
        // clipSize is an integer at 1032, which is not in the set.
        EXPECT_EQ(IsPointerType(f.type), places.count(f.offset) == 1) << "at " << f.offset;
    }
    // The row count shows a lost or added row. With three keys standing twice, 565 rows make 562
    // different keys.
    EXPECT_EQ(565u, sizeof(dfw::weaponFields) / sizeof(dfw::weaponFields[0]));
    // Three keys stand twice; one place is set by two keys.
    for (const auto &rows : rowsOf)
    {
        bool twice = rows.first == "deployAnim" || rows.first == "breakdownAnim" || rows.first == "guidedMissileType";
        EXPECT_EQ(twice ? 2 : 1, rows.second) << rows.first;
    }
    // The keys of a place are kept in a set, so a repeated row of the same key counts once and
    // only different keys on one place fail.
    for (const auto &at : keysAt)
    {
        if (at.first == 460)
            EXPECT_EQ((std::set<std::string>{"crackSound", "whizbySound"}), at.second);
        else
            EXPECT_EQ(1u, at.second.size()) << "at " << at.first;
    }
    // Pointer places without a key: the name, the first animation slot, the
    // null sound slot, the knots and the flame-table records.
    std::set<int> unkeyed;
    // Collects the pointer places that no key reached. Comparing with the exact list means that a
    // pointer key dropped from the table shows up here as an extra place.
    for (int place : places)
    {
        if (!keysAt.count(place))
            unkeyed.insert(place);
    }
    EXPECT_EQ((std::set<int>{0, 80, 456, 2184, 2188, 2192, 2196, 2460, 2464}), unkeyed);
}

// A few places pinned by hand from the field order.
TEST(DefWriterKeys, HandDerivedPlaces)
{
    // The layout test can't see a plain key that moved to another plain place, so these rows pin
    // offset and type directly. Several sit at the edges of runs: adsDownAnim at 216 ends the
    // animation slots, and overheatSoundPlayer at 620 ends the run from 388.
    const struct
    {
        const char *key;
        int offset;
        int type;
    } cases[] = {
        {"idleAnim", 84, dfw::T_STRING},
        {"adsDownAnim", 216, dfw::T_STRING},
        {"playerAnimType", 320, dfw::T_ANIMTYPE},
        {"fireType", 344, dfw::T_FIRETYPE},
        {"stance", 376, dfw::T_STANCE},
        {"emptyFireSoundPlayer", 452, dfw::T_SOUND},
        {"whizbySound", 460, dfw::T_SOUND},
        {"reloadEmptySoundPlayer", 500, dfw::T_SOUND},
        {"overheatSoundPlayer", 620, dfw::T_SOUND},
        {"activeReticleType", 688, dfw::T_ACTIVERETICLE},
        {"proneRotMinSpeed", 896, dfw::T_FLOAT},
        {"startAmmo", 1004, dfw::T_INT},
        {"clipSize", 1032, dfw::T_INT},
        {"unlimitedAmmo", 1052, dfw::T_INT},
        {"fireTime", 1092, dfw::T_TIME},
        {"aifuseTime", 1236, dfw::T_TIME},
        {"adsZoomOutFrac", 1300, dfw::T_FLOAT},
        {"adsTransInTime", 1392, dfw::T_TIME},
        {"boltAction", 1492, dfw::T_BOOL},
        {"cookOffHold", 1512, dfw::T_BOOL},
        {"segmentedReload", 1576, dfw::T_BOOL},
        {"reloadAmmoAdd", 1584, dfw::T_INT},
        {"parallelDefaultBounce", 1732, dfw::T_FLOAT},
        {"perpendicularDefaultBounce", 1856, dfw::T_FLOAT},
        {"perpendicularPaintedMetalBounce", 1968, dfw::T_FLOAT},
        {"guidedMissileType", 1996, dfw::T_GUIDEDMISSILE},
        {"hipViewKickCenterSpeed", 2148, dfw::T_FLOAT},
        {"maxDist", 2156, dfw::T_FLOAT},
        {"adsReloadTransTime", 2216, dfw::T_TIME},
        {"playerPositionDist", 2284, dfw::T_FLOAT},
        {"minDamage", 2324, dfw::T_INT},
        {"maxDamageRange", 2332, dfw::T_FLOAT},
        {"locNone", 2352, dfw::T_FLOAT},
        {"locGun", 2424, dfw::T_FLOAT},
        {"adsDofEnd", 2440, dfw::T_FLOAT},
    };
    for (const auto &c : cases)
    {
        const dfw::Field *f = dfw::FindField(dfw::FILE_WEAPON, c.key);
        // This has to stop the test on a missing key, because the next lines read through the
        // pointer.
        ASSERT_NE(nullptr, f) << c.key;
        EXPECT_EQ(c.offset, f->offset) << c.key;
        EXPECT_EQ(c.type, f->type) << c.key;
    }
}

TEST(DefWriterKeys, FlameKeysFillTheVariantRecord)
{
    // Offsets 0 to 472 in steps of four make 119 places, the same as the number of rows. Together
    // with the check for repeated offsets below, this shows a row that was lost or doubled.
    EXPECT_EQ(119u, sizeof(dfw::flameFields) / sizeof(dfw::flameFields[0]));
    std::set<int> offsets;
    for (const dfw::Field &f : dfw::flameFields)
    {
        EXPECT_TRUE(offsets.insert(f.offset).second) << f.key;
        // The record is laid out by type: floats up to 420, one string at 424, materials from 428
        // to 456 and sounds from 460 to 472. That is 106 + 1 + 8 + 4 = 119 fields.
        int want = f.offset < 424    ? dfw::T_FLOAT
                   : f.offset == 424 ? dfw::T_STRING
                   : f.offset < 460  ? dfw::T_MATERIAL
                                     : dfw::T_SOUND;
        EXPECT_EQ(want, f.type) << f.key;
    }
    // A std::set is sorted, so its first and last elements are the lowest and highest offsets.
    EXPECT_EQ(0, *offsets.begin());
    EXPECT_EQ(472, *offsets.rbegin());
    EXPECT_EQ(428, dfw::FindField(dfw::FILE_FLAME, "fire")->offset);
    EXPECT_EQ(420, dfw::FindField(dfw::FILE_FLAME, "flameVar_collisionVolumeScale")->offset);
    EXPECT_EQ(472, dfw::FindField(dfw::FILE_FLAME, "flameCooldownSound")->offset);
}

// The built text of a small source, by hand: keys in table order, values as
// written, comments and blank lines gone.
TEST(DefWriterText, SmallSourceGivesTheseBytes)
{
    // The source mixes what has to be cleaned up: an indented header, a \r before the newline,
    // several spaces after a key and spaces after a value. The space inside "Bolt Rifle" must
    // survive. fireTime comes first in the source but third in the text, as the table order puts
    // displayName and fireType before it.
    EXPECT_EQ("WEAPONFILE\\displayName\\Bolt Rifle\\fireType\\3-Round Burst\\fireTime\\0.25\\boltAction\\1",
              Convert("# a rifle\n\n  WEAPONFILE\nfireTime 0.25\r\nboltAction 1\n   # indented comment\n"
                      "fireType   3-Round Burst  \ndisplayName Bolt Rifle\n"));
    // A header without keys is a valid source and gives no trailing backslash.
    EXPECT_EQ("WEAPONFILE", Convert("WEAPONFILE\n"));
    dfw::FileKind kind;
    std::string text, error;
    // The header word alone selects the kind, and with it the key table that the lines are looked
    // up in.
    ASSERT_TRUE(dfw::ConvertSource("t", "FLAMETABLEFILE\nflameVar_fireLife 0.5\nflameIgniteSound ignite\n", &kind,
                                   &text, &error))
        << error;
    EXPECT_EQ(dfw::FILE_FLAME, kind);
    EXPECT_EQ("FLAMETABLEFILE\\flameVar_fireLife\\0.5\\flameIgniteSound\\ignite", text);
}

TEST(DefWriterText, RefusesWhatTheReaderWouldNotTake)
{
    // A key is looked up only in the table of its own file kind, so fireTime is unknown below
    // FLAMETABLEFILE. Number cases cover a fraction for an integer, a value too large for int, an
    // exponent without digits and a hexadecimal time. Nine tags go over the limit of eight, and
    // three notetrack words leave the last one without its partner.
    const struct
    {
        const char *source;
        const char *message;
    } cases[] = {
        {"fireTime 1\n", "test.weapon:1: the first line must be WEAPONFILE, FLAMETABLEFILE or VEHICLEFILE"},
        {"# nothing\n", "test.weapon: no header word"},
        {"WEAPONFILE\nfireTme 1\n", "test.weapon:2: unknown key 'fireTme'"},
        {"WEAPONFILE\nfireTime 1\nfireTime 2\n", "test.weapon:3: the key 'fireTime' is given twice"},
        {"WEAPONFILE\ndisplayName\n", "test.weapon:2: the key 'displayName' has no value"},
        {"WEAPONFILE\ndisplayName say \"hi\"\n", "test.weapon:2: the value of displayName holds a double quote"},
        {"WEAPONFILE\ndisplayName a;b\n", "test.weapon:2: the value of displayName holds"},
        {"WEAPONFILE\ndisplayName a\\b\n", "test.weapon:2: the value of displayName holds"},
        {"WEAPONFILE\nclipSize 5.5\n", "test.weapon:2: clipSize takes a decimal integer, not '5.5'"},
        {"WEAPONFILE\nclipSize 99999999999\n", "test.weapon:2: clipSize takes a decimal integer"},
        {"WEAPONFILE\nboltAction yes\n", "test.weapon:2: boltAction takes a decimal integer"},
        {"WEAPONFILE\nadsZoomFov 1e\n", "test.weapon:2: adsZoomFov takes a decimal number"},
        {"WEAPONFILE\nfireTime 0x10\n", "test.weapon:2: fireTime takes seconds"},
        {"WEAPONFILE\nfireType Burst\n", "test.weapon:2: fireType has no value named 'Burst'"},
        {"WEAPONFILE\nhideTags a b c d e f g h i\n", "test.weapon:2: hideTags names more than 8 tags"},
        {"WEAPONFILE\nnotetrackSoundMap a b c\n", "test.weapon:2: notetrackSoundMap holds a notetrack without"},
        {"WEAPONFILE\nWEAPONFILE\n", "test.weapon:2: unknown key 'WEAPONFILE'"},
        {"FLAMETABLEFILE\nfireTime 1\n", "test.weapon:2: unknown key 'fireTime'"},
    };
    for (const auto &c : cases)
    {
        std::string error;
        EXPECT_EQ("", Convert(c.source, &error)) << c.source;
        // Position 0 means that the error must begin with the expected text. The rest is free, so
        // some rows above give only the start of a message.
        EXPECT_EQ(0u, error.find(c.message)) << c.source << " gave: " << error;
    }
    // Enumeration names are compared without regard to case.
    EXPECT_NE("", Convert("WEAPONFILE\nfireType full auto\nweaponClass ROCKETLAUNCHER\n"));
}

// The reader takes a text after the header word below 10240 bytes.
TEST(DefWriterText, TextAfterTheHeaderStaysBelow10240Bytes)
{
    // "\displayName\" takes 13 characters, so the longest value is 10239 - 13 = 10226 characters.
    const size_t fits = 10239 - std::string("\\displayName\\").size();
    std::string error;
    std::string text = Convert("WEAPONFILE\ndisplayName " + std::string(fits, 'x') + "\n", &error);
    // The header word WEAPONFILE adds 10 characters that the limit does not count. One more
    // character in the value below brings the counted part to 10240, which is refused.
    EXPECT_EQ(10u + 10239u, text.size()) << error;
    EXPECT_EQ("", Convert("WEAPONFILE\ndisplayName " + std::string(fits + 1, 'x') + "\n", &error));
    EXPECT_NE(std::string::npos, error.find("10240 bytes after its header word")) << error;

    dfw::Pairs pairs;
    // Reading has the same limit as writing: the longest text that the writer gives is accepted,
    // and one character more is not.
    EXPECT_TRUE(dfw::ReadFile(dfw::FILE_WEAPON, text, &pairs, &error)) << error;
    EXPECT_FALSE(dfw::ReadFile(dfw::FILE_WEAPON, text + "x", &pairs, &error));
}

TEST(DefWriterText, ReadFileChecksLikeTheLoader)
{
    dfw::Pairs pairs;
    std::string error;
    // The reader is looser than the writer. It takes a key directly behind the header word, a key
    // given twice, and an empty value after a closing backslash, and it keeps all three pairs in
    // order.
    ASSERT_TRUE(dfw::ReadFile(dfw::FILE_WEAPON, "WEAPONFILEfireTime\\1\\fireTime\\2\\clipSize\\", &pairs, &error))
        << error;
    ASSERT_EQ(3u, pairs.size());
    EXPECT_EQ("1", dfw::Value(pairs, "fireTime"));   // the first one found
    EXPECT_EQ("", dfw::Value(pairs, "clipSize"));
    // The list still holds three pairs from the call above, so finding it empty afterwards shows
    // that ReadFile clears its output first.
    EXPECT_TRUE(dfw::ReadFile(dfw::FILE_WEAPON, "WEAPONFILE", &pairs, &error));
    EXPECT_TRUE(pairs.empty());
    // In order: a cut header, the header of the other kind, a quote, a semicolon, an unknown key,
    // and a key with no backslash behind it. The last differs from the accepted clipSize above by
    // that one character.
    for (const char *bad : {"WEAPONFIL", "FLAMETABLEFILE", "WEAPONFILE\\displayName\\a\"b",
                            "WEAPONFILE\\displayName\\a;b", "WEAPONFILE\\noSuchKey\\1", "WEAPONFILE\\fireTime"})
        EXPECT_FALSE(dfw::ReadFile(dfw::FILE_WEAPON, bad, &pairs, &error)) << bad;
}

TEST(DefWriterText, NumbersReadAsTheLoaderStoresThem)
{
    int ms = 0;
    // Times are given in seconds and stored as whole milliseconds: 0.0333 s is 33.3 ms and becomes
    // 33.
    ASSERT_TRUE(dfw::ParseTime("0.0333", &ms));
    EXPECT_EQ(33, ms);
    ASSERT_TRUE(dfw::ParseTime("-0.5", &ms));
    EXPECT_EQ(-500, ms);
    ASSERT_TRUE(dfw::ParseTime("2.5", &ms));
    EXPECT_EQ(2500, ms);
    // 3000000 s would be 3000000000 ms, above the int maximum of 2147483647, so the check must
    // cover the scaled value and not just the number as written.
    EXPECT_FALSE(dfw::ParseTime("3000000", &ms));
    int n = 0;
    EXPECT_TRUE(dfw::ParseInt("-2147483648", &n));
    // Written as a subtraction because 2147483648 does not fit an int, so -2147483648 would not be
    // an int literal.
    EXPECT_EQ(-2147483647 - 1, n);
    EXPECT_FALSE(dfw::ParseInt("2147483648", &n));
    float f = 0;
    EXPECT_TRUE(dfw::ParseFloat("1.5e2", &f));
    EXPECT_EQ(150.0f, f);
    // The C library's own parsing functions accept "nan", so this word needs to be refused
    // explicitly.
    EXPECT_FALSE(dfw::ParseFloat("nan", &f));
}

// The build turns every source of data/weapons/sp into the file of the same
// name under main_shared/weapons/sp of the game folder.
TEST(DefWriterContent, GameFolderHoldsTheBuiltWeaponFiles)
{
    // The list is kept by hand: a new source is compared only once its name is added here.
    const char *names[] = {"boltrifle",       "burstrifle",    "shotgun",       "fraggrenade",    "flamer",
                           "flamer_table",    "defaultweapon", "rocketlauncher", "grenadelauncher", "smoke_grenade",
                           "flash_grenade",   "guidedrocket",  "driftrocket"};
    for (const char *name : names)
    {
        SCOPED_TRACE(name);
        std::string source = testfiles::ReadWholeFile(std::string(VRN_SOURCE_DIR) + "/data/weapons/sp/" + name);
        // This file must already have been written by the build. The source is converted again
        // below and compared with it byte for byte, so a built file older than its source or the
        // writer can fail the test.
        std::string built = testfiles::ReadWholeFile(std::string(VRN_GAME_DIR) + "/main_shared/weapons/sp/" + name);
        dfw::FileKind kind;
        std::string text, error;
        ASSERT_TRUE(dfw::ConvertSource(name, source, &kind, &text, &error)) << error;
        EXPECT_EQ(text, built);
        // Only flamer_table has the flame header; flamer itself is an ordinary weapon file.
        EXPECT_EQ(std::string(name) == "flamer_table" ? dfw::FILE_FLAME : dfw::FILE_WEAPON, kind);
    }
}

// Destructible sources: the header word picks the kind, a bad line names
// itself, and the game folder holds the cart's files as the writer makes them.
TEST(DefWriterText, DestructibleSourcesGiveTheirFiles)
{
    ddw::Kind kind;
    std::string text, error;
    // As with weapons, the table order decides: model is written before modelD1 although the
    // source gives them the other way round.
    ASSERT_TRUE(ddw::ConvertSource("door", "# a door\nDESTRUCTIBLEPIECE\nmodelD1 door_b\nmodel door\n", &kind, &text,
                                   &error))
        << error;
    EXPECT_EQ(ddw::KIND_PIECE, kind);
    EXPECT_EQ("DESTRUCTIBLEPIECE\\model\\door\\modelD1\\door_b", text);
    // Blank lines and comments before the header word must be skipped here too, or such a source
    // would not be recognised as a destructible.
    EXPECT_TRUE(ddw::IsDestructibleSource("\n# x\nDESTRUCTIBLEDEF\n"));
    EXPECT_FALSE(ddw::IsDestructibleSource("WEAPONFILE\n"));
    const struct
    {
        const char *source;
        const char *message;
    } cases[] = {
        {"WEAPONFILE\n", "cart: the first line must be DESTRUCTIBLEDEF or DESTRUCTIBLEPIECE"},
        {"DESTRUCTIBLEDEF\npiece0 body\npiece0Health many\n", "cart:3: key \"piece0Health\" takes an integer"},
        {"DESTRUCTIBLEDEF\nbreakHealth 5\n", "cart:2: unknown key \"breakHealth\""},
        {"DESTRUCTIBLEPIECE\nbreakNotify a;b\n", "cart:2: key \"breakNotify\" has a value"},
    };
    for (const auto &c : cases)
    {
        EXPECT_FALSE(ddw::ConvertSource("cart", c.source, &kind, &text, &error)) << c.source;
        // Here the message may stand anywhere in the error, unlike the weapon cases, which must
        // begin with it.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // Each readable source (its folder in data/) and the file built from it
    // (its folder in the game folder).
    const struct
    {
        // Both paths are needed because the folder name changes for pieces, from destructibleparts
        // in the data to destructiblepiece in the game folder.
        const char *source;
        const char *built;
    } files[] = {
        {"destructibledef/cart", "destructibledef/cart"},
        {"destructibleparts/cart_body", "destructiblepiece/cart_body"},
        {"destructibleparts/cart_door", "destructiblepiece/cart_door"},
        {"destructibleparts/cart_tread_left", "destructiblepiece/cart_tread_left"},
        {"destructibleparts/cart_tread_right", "destructiblepiece/cart_tread_right"},
    };
    for (const auto &file : files)
    {
        const char *name = file.source;
        SCOPED_TRACE(name);
        std::string source = testfiles::ReadWholeFile(std::string(VRN_SOURCE_DIR) + "/data/" + file.source);
        std::string built = testfiles::ReadWholeFile(std::string(VRN_GAME_DIR) + "/main_shared/" + file.built);
        // The text variable is shared with the cases above, so the converter has to replace its
        // content and not append to it.
        ASSERT_TRUE(ddw::ConvertSource(name, source, &kind, &text, &error)) << error;
        EXPECT_EQ(text, built);
    }
}
