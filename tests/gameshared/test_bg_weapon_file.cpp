// Weapon files: the key table, the values of each field type, the
// enumerations and their messages, the refusals and the fall-back to the
// default weapon, hide tags and the notetrack map, flame tables, bounce-sound
// lists, player animation types, names that could leave the weapon folder,
// and the seeded mutation of all three readers.
#include <gtest/gtest.h>

#include <ctype.h>
#include <math.h>
#include <stdio.h>

#include <set>
#include <string>

#include "tests/support/test_fs.h"

#include "database/database.h"
#include "gameshared/animscript/bg_animscript_standins.h"
#include "gameshared/bg_misc.h"
#include "gameshared/weapon/bg_weapons_local.h"
#include "script/script.h"
#include "sound/sound.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_guard.h"
#include "tests/support/test_random.h"
#include "tests/support/weapon_file_damage.h"
#include "tests/support/test_scr_strings.h"

namespace
{
// Linear search by exact, case-sensitive name that returns the first match. A key with two rows,
// such as deployAnim, therefore gives its earlier row. A key with no row gives null, so callers
// that are not sure of the key must check before they read the offset.
const FieldDef *FindRow(const char *key)
{
    for (const FieldDef &row : weaponDefFields)
    {
        if (!strcmp(row.name, key))
            return &row;
    }
    return nullptr;
}

// Reads a field by its row's byte offset, so a test can loop over the key table without naming
// members. T decides how many bytes are read and how they are taken, whatever the row's type says:
// a float read as int32_t gives its bit pattern. The row must not be null.
template <typename T> T FieldAt(const WeaponDef *def, const FieldDef *row)
{
    T value;
    // Copying the bytes, rather than casting the address to a T pointer, keeps the read valid when
    // T is not the declared type of the field.
    memcpy(&value, (const unsigned char *)def + row->offset, sizeof(value));
    return value;
}

// The zones' "mp/playeranimtypes.txt", added once; tests set the text of
// the record that the asset database holds.
RawFile &ZonedAnimTypes()
{
    // The lambda runs on the first call only, so the asset is added once per process however many
    // tests ask for it. The result comes from a lookup and not from &raw, so that what a test
    // changes is the record the database hands out.
    static RawFile *held = [] {
        static RawFile raw = {"mp/playeranimtypes.txt", 0, ""};
        XAssetHeader header;
        header.rawfile = &raw;
        DB_AddAsset(ASSET_TYPE_RAWFILE, header);
        return DB_FindAssetHeader(ASSET_TYPE_RAWFILE, raw.name).rawfile;
    }();
    return *held;
}

// A file system over a tree of the test's own, a fresh hunk, the server's
// script strings, the sample animation types and no bounce lists.
class BgWeaponFileTest : public fstest::TreeTest
{
protected:
    // Order matters here: root is used to start the file system only after the base set-up has
    // run, and the console is cleared last so that messages from starting up cannot satisfy a
    // later Printed check.
    void SetUp() override
    {
        fstest::TreeTest::SetUp();
        fstest::StartFileSystem(root);
        // Forced off for each test, since a fatal assertion can end a test that turned it on
        // before that test turns it off again. With it left on, animation types would be read from
        // the raw file asset and not from the tree on disk.
        Dvar_SetBool(Dvar_RegisterBool("useFastFile", false, 0, ""), false);
        // The script string table stays open from one test to the next, so it is opened only when
        // no earlier test has done so.
        if (!Scr_IsStringTableOpen(SCRIPTINSTANCE_SERVER))
            testscr::InitStrings(SCRIPTINSTANCE_SERVER);
        weapondamage::FreshLevel();
        weapondamage::SetSampleAnimTypes();
        SND_ClearPhysAliases();
        bg_weaponTable = WeaponTable{};
        fstest::g_console.clear();
    }

    // A test may have put its own record into bg_weaponTable, and the bounce lists hold alias
    // pointers. Both are emptied here so that the next test does not meet pointers into this one's
    // data.
    void TearDown() override
    {
        bg_weaponTable = WeaponTable{};
        BG_ClearSurfaceTypeSounds();
        SND_ClearPhysAliases();
        fstest::TreeTest::TearDown();
    }

    // Maps a game path with forward slashes to the disk path under main_shared. The replacement
    // runs over the whole path, base included: "weapons/sp/gun" becomes
    // base\main_shared\weapons\sp\gun.
    std::string SharedPath(const std::string &relative)
    {
        std::string path = base + "\\main_shared\\" + relative;
        for (char &c : path)
            c = c == '/' ? '\\' : c;
        return path;
    }
    // Tests write one name repeatedly with a parse in between, and rely on the later text
    // replacing the earlier one.
    void WriteWeapon(const std::string &name, const std::string &text)
    {
        fstest::WriteEveryByte(SharedPath("weapons/sp/" + name), text);
    }
    // The result of the delete is ignored on purpose of its callers' loops: the first round
    // removes a file that was not yet written, and that must not count as a failure.
    void RemoveShared(const std::string &relative) { DeleteFileA(SharedPath(relative).c_str()); }
    // Looks through everything printed since the console was last cleared. A test that wants to
    // tie a message to one call has to clear g_console just before that call.
    bool Printed(const std::string &text) const { return fstest::g_console.find(text) != std::string::npos; }
};

// ---------------------------------------------------------------------------
// The key table

TEST(BgWeaponFieldTable, RowsNameTheirFieldsAndOnlyTheKnownKeysStandTwice)
{
    std::set<std::string> seen;
    std::set<std::string> twice;
    for (const FieldDef &row : weaponDefFields)
    {
        ASSERT_NE(nullptr, row.name);
        EXPECT_GE(row.offset, 4) << row.name << ": internalName has no key";
        // Each row is measured as a four-byte field, so the last offset that passes is
        // sizeof(WeaponDef) - 4. A row beyond that would have the parser write past the end of the
        // record.
        EXPECT_LE(row.offset + 4, (int)sizeof(WeaponDef)) << row.name;
        // Three string types are ruled out by name although they lie within the numeric range. The
        // tests here read a FIELD_TYPE_STRING field as a pointer to its text.
        EXPECT_TRUE(row.type >= FIELD_TYPE_STRING && row.type < WFT_NUM_FIELD_TYPES &&
                    row.type != FIELD_TYPE_STRING_1024 && row.type != FIELD_TYPE_STRING_64 &&
                    row.type != FIELD_TYPE_STRING_256)
            << row.name;
        // insert reports false when the name is already in the set, so a repeated key lands in
        // twice. Being a set, twice does not show whether a key stood two times or more; the size
        // check after the loop does.
        if (!seen.insert(row.name).second)
            twice.insert(row.name);
        // No key reaches the fields that the loader and the weapon table fill.
        const int noKey[] = {(int)offsetof(WeaponDef, reservedSound),
                             (int)offsetof(WeaponDef, ammoIndex),
                             (int)offsetof(WeaponDef, clipIndex),
                             (int)offsetof(WeaponDef, altWeaponIndex),
                             (int)offsetof(WeaponDef, adsTransInTimeScale),
                             (int)offsetof(WeaponDef, flameTableFirstPersonPtr),
                             (int)offsetof(WeaponDef, animNames[WEAP_ANIM_NAME_ROOT])};
        // Offsets are compared, not names, so a row under some other key that wrote into one of
        // these fields would be caught as well.
        for (int offset : noKey)
            EXPECT_NE(offset, row.offset) << row.name;
    }
    EXPECT_EQ((std::set<std::string>{"deployAnim", "breakdownAnim", "guidedMissileType"}), twice);
    // With three keys standing exactly twice, the distinct names are three fewer than the rows. A
    // third row for one of them would leave the set above unchanged but make this difference 4.
    EXPECT_EQ(WEAPON_FIELD_COUNT - 3, (int)seen.size());

    // crackSound and whizbySound set one field; the later row, whizbySound,
    // is the one a file naming both keeps.
    const FieldDef *crack = FindRow("crackSound");
    const FieldDef *whizby = FindRow("whizbySound");
    ASSERT_TRUE(crack && whizby);
    EXPECT_EQ((int)offsetof(WeaponDef, whizbySound), crack->offset);
    EXPECT_EQ((int)offsetof(WeaponDef, whizbySound), whizby->offset);
    // Both pointers lie in the same array, so the lower address is the earlier row. Swapping the
    // two rows would change which sound wins in a file that gives both keys.
    EXPECT_LT(crack, whizby);

    // Flame tables: 106 floats, the name, 8 materials and 4 sounds.
    int counts[WFT_NUM_FIELD_TYPES] = {};
    // Tallies the rows by type, using the type code as the index. A row of a type not checked
    // below would not show in these four counts.
    for (const FieldDef &row : flameTableFields)
        ++counts[row.type];
    EXPECT_EQ(FLAME_TABLE_FLOAT_COUNT, counts[FIELD_TYPE_FLOAT]);
    EXPECT_EQ(1, counts[FIELD_TYPE_STRING]);
    EXPECT_EQ(8, counts[FIELD_TYPE_MATERIAL]);
    EXPECT_EQ(4, counts[FIELD_TYPE_SOUND]);
    // The last row must be the last sound, which catches a row appended after it or a row count
    // that no longer matches the table.
    EXPECT_EQ((int)offsetof(FlameTable, flameCooldownSound), flameTableFields[FLAME_TABLE_FIELD_COUNT - 1].offset);
}

// One expected row of the key table: the key, the byte offset it must write to and the type that
// decides how its text is parsed.
struct RowCase
{
    const char *key;
    int offset;
    int type;
};

// Spot checks on rows whose slot is easy to get wrong: ends and middles of arrays, animation
// names, and the types with parsers of their own.
TEST(BgWeaponFieldTable, ArraysAndEnumerationsTakeTheirSlots)
{
    // Model keys count from 1 while the arrays count from 0, and the first model has no number:
    // gunModel is slot 0, gunModel16 is slot 15 and worldModel9 is slot 8. The bounce arrays are
    // indexed by surface type, so metal is 13 here and also in the bounce-sound lists tested
    // further down.
    const RowCase cases[] = {
        {"gunModel", (int)offsetof(WeaponDef, gunModel[0]), FIELD_TYPE_XMODEL},
        {"gunModel16", (int)offsetof(WeaponDef, gunModel[15]), FIELD_TYPE_XMODEL},
        {"worldModel9", (int)offsetof(WeaponDef, worldModel[8]), FIELD_TYPE_XMODEL},
        {"idleAnim", (int)offsetof(WeaponDef, animNames[WEAP_ANIM_NAME_IDLE]), FIELD_TYPE_STRING},
        {"deployAnim", (int)offsetof(WeaponDef, animNames[WEAP_ANIM_NAME_DEPLOY]), FIELD_TYPE_STRING},
        {"adsDownAnim", (int)offsetof(WeaponDef, animNames[WEAP_ANIM_NAME_ADS_DOWN]), FIELD_TYPE_STRING},
        {"parallelDefaultBounce", (int)offsetof(WeaponDef, parallelBounce[0]), FIELD_TYPE_FLOAT},
        {"parallelMetalBounce", (int)offsetof(WeaponDef, parallelBounce[13]), FIELD_TYPE_FLOAT},
        {"perpendicularPaintedMetalBounce", (int)offsetof(WeaponDef, perpendicularBounce[28]), FIELD_TYPE_FLOAT},
        {"locNone", (int)offsetof(WeaponDef, locationDamageMultipliers[0]), FIELD_TYPE_FLOAT},
        {"locGun", (int)offsetof(WeaponDef, locationDamageMultipliers[18]), FIELD_TYPE_FLOAT},
        {"fireTime", (int)offsetof(WeaponDef, fireTime), FIELD_TYPE_MILLISECONDS},
        {"adsReloadTransTime", (int)offsetof(WeaponDef, adsReloadTransTime), FIELD_TYPE_MILLISECONDS},
        {"damage", (int)offsetof(WeaponDef, damage), FIELD_TYPE_INT},
        {"damageDuration", (int)offsetof(WeaponDef, damageDuration), FIELD_TYPE_FLOAT},
        {"bayonet", (int)offsetof(WeaponDef, bayonet), FIELD_TYPE_BOOL},
        {"hideTags", (int)offsetof(WeaponDef, hideTags), WFT_HIDETAGS},
        {"notetrackSoundMap", (int)offsetof(WeaponDef, notetrackSoundMapKeys), WFT_NOTETRACKSOUNDMAP},
        {"playerAnimType", (int)offsetof(WeaponDef, playerAnimType), WFT_ANIMTYPE},
        {"bounceSound", (int)offsetof(WeaponDef, bounceSound), WFT_BOUNCE_SOUND},
        {"dpadIconRatio", (int)offsetof(WeaponDef, dpadIconRatio), WFT_ICONRATIO_DPAD},
        {"guidedMissileType", (int)offsetof(WeaponDef, guidedMissileType), WFT_GUIDED_MISSILE_TYPE},
    };
    // FindRow returns the first match, so for deployAnim and guidedMissileType this checks the
    // earlier of their two rows.
    for (const RowCase &c : cases)
    {
        const FieldDef *row = FindRow(c.key);
        ASSERT_NE(nullptr, row) << c.key;
        EXPECT_EQ(c.offset, row->offset) << c.key;
        EXPECT_EQ(c.type, row->type) << c.key;
    }
    EXPECT_EQ(nullptr, FindRow("parallelPlayerBounce"));
    EXPECT_EQ(nullptr, FindRow("adsTransInTimeScale"));
    // These three types take their text through their own parsers and have no fixed list of names,
    // so the lookup answers null. The enumeration test below uses that null to skip them.
    EXPECT_EQ(nullptr, BG_GetWeaponEnumNames(WFT_ANIMTYPE));
    EXPECT_EQ(nullptr, BG_GetWeaponEnumNames(WFT_BOUNCE_SOUND));
    EXPECT_EQ(nullptr, BG_GetWeaponEnumNames(WFT_HIDETAGS));
    ASSERT_NE(nullptr, BG_GetWeaponEnumNames(WFT_STICKINESS));
    // A name's position in its list is the value stored in the record, so index 3 here is the 3
    // that EachTypeStoresItsValue expects in stickiness. Reordering a list would change the
    // meaning of existing values.
    EXPECT_STREQ("Stick to ground, maintain yaw", BG_GetWeaponEnumNames(WFT_STICKINESS)->names[3]);
}

// ---------------------------------------------------------------------------
// Values

TEST_F(BgWeaponFileTest, AnEmptyInfoStringGivesZerosTheDefaultRangesAndEmptyStrings)
{
    // The file is the header word alone, with no key after it. It is still a valid weapon, so each
    // field shows what a missing key leaves behind.
    WriteWeapon("plain", "WEAPONFILE");
    const WeaponDef *def = BG_ParseWeaponFile("plain");
    ASSERT_NE(nullptr, def) << fstest::g_console;
    EXPECT_STREQ("plain", def->internalName);
    EXPECT_STREQ("", def->animNames[WEAP_ANIM_NAME_ROOT]);
    for (const FieldDef &row : weaponDefFields)
    {
        if (row.type == FIELD_TYPE_STRING)
        {
            const char *text = FieldAt<const char *>(def, &row);
            // A missing string key must give an empty string and not null, so code that reads the
            // record may use the text without a check.
            ASSERT_NE(nullptr, text) << row.name;
            EXPECT_STREQ("", text) << row.name;
        }
        else if (strcmp(row.name, "maxDamageRange") && strcmp(row.name, "minDamageRange"))
        {
            // Four bytes are read whatever the row's type, which covers ints, floats and null
            // pointers with one comparison. A float has to be +0.0 to pass, since -0.0 has a bit
            // set.
            EXPECT_EQ(0, FieldAt<int32_t>(def, &row)) << row.name;
        }
    }
    // A range that is not above zero is replaced by a very long one. Exact comparison works for
    // both numbers: floats of this size step by 1/16, so 999999.125 is held without rounding.
    EXPECT_EQ(999999.0f, def->maxDamageRange);
    EXPECT_EQ(999999.125f, def->minDamageRange);
    // The scale is one over the time in milliseconds, which a time of 0 would turn into a division
    // by zero. The loader then uses 300 ms for the way in and 500 ms for the way out.
    EXPECT_FLOAT_EQ(1.0f / 300.0f, def->adsTransInTimeScale);
    EXPECT_FLOAT_EQ(1.0f / 500.0f, def->adsTransOutTimeScale);
    EXPECT_EQ(nullptr, def->flameTableFirstPersonPtr);
    EXPECT_EQ(nullptr, def->bounceSound);
}

TEST_F(BgWeaponFileTest, EachTypeStoresItsValue)
{
    // One file that touches the parsers for numbers, times, flags, strings and enumerations.
    // Several values are written in a different case from the list, and clipSize is given twice,
    // 30 first and 99 at the end.
    WriteWeapon("typed", "WEAPONFILE\\fireTime\\0.0333\\reloadTime\\-0.5\\adsTransInTime\\0.25\\adsTransOutTime\\0.0005"
                         "\\clipSize\\30\\bayonet\\7\\boltAction\\0\\moveSpeedScale\\0.875\\displayName\\WEAPON_TYPED"
                         "\\idleAnim\\viewmodel_idle\\deployAnim\\vm_deploy\\weaponClass\\ROCKETLAUNCHER"
                         "\\fireType\\3-round burst\\stickiness\\stick to ground, maintain yaw\\playerAnimType\\Pistol"
                         "\\parallelMetalBounce\\0.5\\perpendicularFruitBounce\\0.25\\locGun\\0.125\\locNone\\2"
                         "\\ammoName\\Rifle_AMMO\\clipName\\BIG_Clip\\maxDamageRange\\-3\\minDamageRange\\512"
                         "\\killIconRatio\\4:1\\clipType\\LMG\\clipSize\\99");
    const WeaponDef *def = BG_ParseWeaponFile("typed");
    ASSERT_NE(nullptr, def) << fstest::g_console;
    // Times are written in seconds and stored as whole milliseconds: 0.0333 s is 33.3 ms and is
    // stored as 33. Negative times are kept, so -0.5 becomes -500.
    EXPECT_EQ(33, def->fireTime);
    EXPECT_EQ(-500, def->reloadTime);
    EXPECT_EQ(250, def->adsTransInTime);
    EXPECT_FLOAT_EQ(1.0f / 250.0f, def->adsTransInTimeScale);
    EXPECT_EQ(0, def->adsTransOutTime) << "half a millisecond is below 1 ms";
    // The time was cut to 0 ms just above, and the scale is worked out from the stored time, not
    // from the text. So 0.0005 s ends with the same default, 1/500, as a missing key.
    EXPECT_FLOAT_EQ(1.0f / 500.0f, def->adsTransOutTimeScale);
    EXPECT_EQ(30, def->clipSize) << "the first value of a key given twice";
    // A flag is stored as 0 or 1, not as the number given: 7 becomes 1.
    EXPECT_EQ(1, def->bayonet);
    EXPECT_EQ(0, def->boltAction);
    EXPECT_FLOAT_EQ(0.875f, def->moveSpeedScale);
    EXPECT_STREQ("WEAPON_TYPED", def->displayName);
    EXPECT_STREQ("viewmodel_idle", def->animNames[WEAP_ANIM_NAME_IDLE]);
    EXPECT_STREQ("vm_deploy", def->animNames[WEAP_ANIM_NAME_DEPLOY]);
    EXPECT_EQ(WEAPCLASS_ROCKETLAUNCHER, def->weaponClass);
    EXPECT_EQ(WEAPON_FIRETYPE_BURSTFIRE3, def->fireType);
    EXPECT_EQ(3, def->stickiness);
    // The value is the position in the loaded animation type list, found without regard to case.
    // It depends on the sample list that SetUp installs.
    EXPECT_EQ(2, def->playerAnimType);
    EXPECT_FLOAT_EQ(0.5f, def->parallelBounce[13]);
    EXPECT_FLOAT_EQ(0.25f, def->perpendicularBounce[27]);
    EXPECT_FLOAT_EQ(0.125f, def->locationDamageMultipliers[18]);
    EXPECT_FLOAT_EQ(2.0f, def->locationDamageMultipliers[0]);
    // Ammo and clip names are stored in lower case, unlike displayName above, which keeps its
    // capitals. Rifle_AMMO and rifle_ammo thus end up as the same name.
    EXPECT_STREQ("rifle_ammo", def->ammoName);
    EXPECT_STREQ("big_clip", def->clipName);
    // A negative range gets the same default as a missing one, while the 512 given for the other
    // range is kept as it is.
    EXPECT_EQ(999999.0f, def->maxDamageRange);
    EXPECT_EQ(512.0f, def->minDamageRange);
    EXPECT_EQ(2, def->killIconRatio);
    EXPECT_EQ(5, def->clipType);
}

// Takes its cases from the loader's own name lists, so a name added to a list is tested without a
// change here.
TEST_F(BgWeaponFileTest, EveryUnknownEnumerationValueIsADropErrorNamingItAndTheWeapon)
{
    int checked = 0;
    // Walks the type codes between two ends of the enumeration and skips those without a name
    // list. The order of the type codes is therefore part of what this loop depends on.
    for (int type = WFT_WEAPONTYPE; type <= WFT_ICONRATIO_DPAD; ++type)
    {
        const WeaponEnumNames *names = BG_GetWeaponEnumNames(type);
        if (!names)
            continue;
        // Ends up as the first row of this type. Once row is set, the condition in the loop stays
        // false and later rows of the same type leave it alone.
        const FieldDef *row = nullptr;
        for (const FieldDef &r : weaponDefFields)
            row = !row && r.type == type ? &r : row;
        ASSERT_NE(nullptr, row) << type;
        SCOPED_TRACE(row->name);
        // Every name of the list is accepted, in any case.
        for (int i = 0; i < names->count; ++i)
        {
            std::string upper = names->names[i];
            for (char &c : upper)
                c = (char)toupper((unsigned char)c);
            // The speed is there for weaponType: one of its names is the projectile type, and a
            // projectile weapon with speed 0 is refused before its value could be checked.
            WriteWeapon("enum", std::string("WEAPONFILE\\projectileSpeed\\100\\") + row->name + "\\" + upper);
            const WeaponDef *def = BG_ParseWeaponFile("enum");
            ASSERT_NE(nullptr, def) << upper;
            EXPECT_EQ(i, FieldAt<int32_t>(def, row)) << upper;
        }
        WriteWeapon("enum", std::string("WEAPONFILE\\") + row->name + "\\bogus value");
        // RaiseOf runs the call and hands back the error it raised, as a code and a message. A
        // code of -1, which other tests check for, means the call returned normally.
        testerrors::Raised raised = testerrors::RaiseOf([] { BG_ParseWeaponFile("enum"); });
        EXPECT_EQ(ERR_DROP, raised.code);
        char expected[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        // The list carries its own message as a format string that takes the bad value first and
        // the weapon's name second. The format is not a literal here, which is why the warning is
        // switched off around this line.
        snprintf(expected, sizeof(expected), names->unknownMessage, "bogus value", "enum");
#pragma GCC diagnostic pop
        EXPECT_EQ(expected, raised.message);
        EXPECT_EQ('\x15', raised.message[0]);
        EXPECT_NE(std::string::npos, raised.message.find("Unknown ")) << raised.message;
        ++checked;
    }
    // Types without a list are skipped silently above, so a list that went missing would pass
    // unnoticed. The fixed count makes that fail.
    EXPECT_EQ(20, checked);

    WriteWeapon("enum", "WEAPONFILE\\playerAnimType\\tank");
    // Animation types have no fixed name list and are not reached by the loop, so their refusal is
    // checked on its own, with its own wording.
    testerrors::Raised raised = testerrors::RaiseOf([] { BG_ParseWeaponFile("enum"); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ("\x15Unknown playerAnimType \"tank\" in \"enum\"\n", raised.message);
}

// These checks look at values in combination once the fields are stored, and their messages use
// the weapon's displayName, which is why the refused projectile cases set it.
TEST_F(BgWeaponFileTest, ProjectileValuesAndTheCrosshairRangeAreChecked)
{
    struct Case
    {
        const char *text;
        const char *message;   // null: loads
    };
    // The crosshair limit is inclusive: 15000 loads and 15000.5 does not. The last case shows that
    // the projectile checks hang on the weapon type, since a bullet weapon loads with speed 0 and
    // a negative rate time. Some messages are split after "\x15" because a hex escape swallows any
    // hex digits that follow; joined, "\x15E" would be read as one longer escape.
    const Case cases[] = {
        {"\\enemyCrosshairRange\\15000", nullptr},
        {"\\enemyCrosshairRange\\15000.5", "\x15"
                                           "Enemy crosshair ranges should be less than 15000.000000 "},
        {"\\weaponType\\projectile\\projectileSpeed\\600\\displayName\\ROCKET", nullptr},
        {"\\weaponType\\projectile\\projectileSpeed\\0\\displayName\\ROCKET",
         "\x15Projectile speed for WeapType ROCKET must be greater than 0.0"},
        {"\\weaponType\\projectile\\projectileSpeed\\1\\destabilizationCurvatureMax\\-1\\displayName\\ROCKET",
         "\x15"
         "Destabilization angle for for WeapType ROCKET must be between 0 and 45 degrees"},
        {"\\weaponType\\projectile\\projectileSpeed\\1\\destabilizationCurvatureMax\\1e9\\displayName\\ROCKET",
         "\x15"
         "Destabilization angle for for WeapType ROCKET must be between 0 and 45 degrees"},
        {"\\weaponType\\projectile\\projectileSpeed\\1\\destabilizationRateTime\\-0.5\\displayName\\ROCKET",
         "\x15"
         "Destabilization rate time for for WeapType ROCKET must be non-negative"},
        {"\\weaponType\\bullet\\projectileSpeed\\0\\destabilizationRateTime\\-0.5", nullptr},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.text);
        WriteWeapon("shot", std::string("WEAPONFILE") + c.text);
        const WeaponDef *def = nullptr;
        // def is filled through the capture, so it stays null when the call raises and holds the
        // record when it returns.
        testerrors::Raised raised = testerrors::RaiseOf([&] { def = BG_ParseWeaponFile("shot"); });
        if (c.message)
        {
            EXPECT_EQ(ERR_DROP, raised.code);
            EXPECT_EQ(c.message, raised.message);
        }
        else
        {
            EXPECT_EQ(-1, raised.code) << raised.message;
            EXPECT_NE(nullptr, def);
        }
    }
}

// Covers two range checks, on times and on counts. Both are drop errors, so a bad number stops the
// load and is not clamped or replaced by the default weapon.
TEST_F(BgWeaponFileTest, TimesPastAnIntAndCountsTheWeaponCodeCannotUseAreRefusedWithTheirKeyAndValue)
{
    const char *const kTimeRange = "seconds whose milliseconds fit a 32-bit int";
    struct Case
    {
        const char *key;
        const char *value;
        const char *allowed;   // null: loads with stored
        int stored;
    };
    // The time limits are those of an int in milliseconds: 2147483.647 s gives 2147483647 and
    // loads, and one millisecond more is refused. These cases need more than float precision,
    // because floats of this size step by 0.25 and 2147483.647 would become 2147483.75, past the
    // limit. For the counts, "abc" is refused like a 0, and maxAmmo may be 0 where clipSize may
    // not.
    const Case cases[] = {
        {"fireTime", "1e39", kTimeRange, 0},   // wrapped, a timer of weeks
        {"fireTime", "1e30", kTimeRange, 0},
        {"fireTime", "1e309", kTimeRange, 0},   // past a double: infinite
        {"raiseTime", "-1e400", kTimeRange, 0},
        {"fuseTime", "2147483.648", kTimeRange, 0},
        {"reloadTime", "-2147483.649", kTimeRange, 0},
        {"fuseTime", "2147483.647", nullptr, 2147483647},
        {"reloadTime", "-2147483.648", nullptr, INT32_MIN},
        {"adsReloadTransTime", "0.25", nullptr, 250},
        {"clipSize", "-5", "1 to 999999", 0},
        {"clipSize", "0", "1 to 999999", 0},
        {"clipSize", "abc", "1 to 999999", 0},
        {"clipSize", "99999999999999999999", "1 to 999999", 0},
        {"clipSize", "1000000", "1 to 999999", 0},
        {"clipSize", "1", nullptr, 1},
        {"clipSize", "999999", nullptr, 999999},
        {"maxAmmo", "-1", "0 to 999999", 0},
        {"maxAmmo", "0", nullptr, 0},
        {"startAmmo", "-30", "0 to 999999", 0},
        {"sharedAmmoCap", "2000000", "0 to 999999", 0},
        {"shotCount", "-1", "1 to 64", 0},
        {"shotCount", "100000", "1 to 64", 0},
        {"shotCount", "65", "1 to 64", 0},
        {"shotCount", "64", nullptr, 64},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        WriteWeapon("counted", std::string("WEAPONFILE\\damage\\40\\") + c.key + "\\" + c.value);
        const WeaponDef *def = nullptr;
        testerrors::Raised raised = testerrors::RaiseOf([&] { def = BG_ParseWeaponFile("counted"); });
        if (c.allowed)
        {
            EXPECT_EQ(ERR_DROP, raised.code);
            // The message quotes the value as the file wrote it, not as parsed, and gives the
            // file's path where the enumeration messages give just the weapon's name.
            EXPECT_EQ(std::string("\x15Weapon value out of range: ") + c.key + " \"" + c.value +
                          "\" in \"weapons/sp/counted\" (" + c.allowed + ")\n",
                      raised.message);
        }
        else
        {
            ASSERT_EQ(-1, raised.code) << raised.message;
            ASSERT_NE(nullptr, def);
            EXPECT_EQ(c.stored, FieldAt<int32_t>(def, FindRow(c.key)));
        }
    }

    // A count the file leaves out keeps the record's 0, as the default
    // weapon's record has it.
    WriteWeapon("counted", "WEAPONFILE\\damage\\40");
    const WeaponDef *def = BG_ParseWeaponFile("counted");
    ASSERT_NE(nullptr, def);
    // The range applies to a value that the file gives. A written clipSize of 0 is refused above,
    // while the same 0 from a missing key is accepted.
    EXPECT_EQ(0, def->clipSize);
    EXPECT_EQ(0, def->shotCount);
}

// ---------------------------------------------------------------------------
// Refusals and the default weapon

TEST_F(BgWeaponFileTest, ARefusedFileWarnsAndTheLoadFallsBackToTheDefaultWeaponUnderItsName)
{
    // The longest body: short pairs (a single value may not pass the info
    // string's 8191 characters) and a last value that makes it 10239 bytes.
    std::string fits = "\\clipSize\\3";
    // Each pair adds 7 characters. Starting from the 11 of "\clipSize\3", the loop stops at 10231,
    // which leaves 8 for the last pair: 3 for "\z\" and 5 letters, 10239 in total. clipSize stands
    // first, so the file can still be told from the default weapon by its 3.
    while (fits.size() + 8 < WEAPON_FILE_BODY_BUFFER - 1)
        fits += "\\pad\\ab";
    fits += "\\z\\" + std::string(WEAPON_FILE_BODY_BUFFER - 1 - fits.size() - 3, 'c');
    EXPECT_EQ(WEAPON_FILE_BODY_BUFFER - 1, (int)fits.size());
    // One character more gives a body of 10240. With the 10 of the header word that is the 10250
    // named in the expected warning.
    const std::string tooLong = fits + "d";
    struct Case
    {
        const char *label;
        bool write;
        std::string text;
        std::string warning;   // "" when it loads
    };
    // The refusals come in the order the loader can meet them: no file, a wrong or cut header, too
    // long a body, then characters an info string may not hold. The "model" case prints no warning
    // of its own here, yet its parse fails because a named model cannot be loaded.
    const Case cases[] = {
        {"missing", false, "", "WARNING: Could not load weapon file 'weapons/sp/gun'\n"},
        {"header", true, "WEAPONFILX\\clipSize\\3",
         "WARNING: \"weapons/sp/gun\" does not appear to be a weapon file\n"},
        {"short", true, "WEAPON", "WARNING: \"weapons/sp/gun\" does not appear to be a weapon file\n"},
        {"fits", true, "WEAPONFILE" + fits, ""},
        {"long", true, "WEAPONFILE" + tooLong,
         "WARNING: \"weapons/sp/gun\" Is too long of a weapon file to parse (fileLength = 10250 identifierLength = "
         "10)\n"},
        {"quote", true, "WEAPONFILE\\displayName\\\"x\"", "WARNING: \"weapons/sp/gun\" is not a valid weapon file\n"},
        {"semicolon", true, "WEAPONFILE\\displayName\\a;b", "WARNING: \"weapons/sp/gun\" is not a valid weapon file\n"},
        {"model", true, "WEAPONFILE\\clipSize\\3\\gunModel\\viewmodel_missing", ""},
    };
    // The two clip sizes tell which file a record came from: 3 is the gun's own, 77 is the default
    // weapon's.
    WriteWeapon("defaultweapon", "WEAPONFILE\\clipSize\\77");
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        // Clears away the file of the case before, so that "missing" really has none and no case
        // reads an older text.
        RemoveShared("weapons/sp/gun");
        if (c.write)
            WriteWeapon("gun", c.text);
        fstest::g_console.clear();
        const WeaponDef *parsed = BG_ParseWeaponFile("gun");
        const bool model = !strcmp(c.label, "model");   // the stand-in loads no model
        // A parse gives a record only when no warning is expected and no model is named.
        // BG_ParseWeaponFile itself does not fall back; that is left to BG_LoadWeaponDef below.
        EXPECT_EQ(c.warning.empty() && !model, parsed != nullptr);
        if (!c.warning.empty())
        {
            EXPECT_TRUE(Printed(c.warning)) << fstest::g_console;
        }

        const WeaponDef *def = BG_LoadWeaponDef("gun");
        ASSERT_NE(nullptr, def);
        // After a fall-back the record still carries the name that was asked for, not
        // "defaultweapon", so the weapon can be found under its own name.
        EXPECT_STREQ("gun", def->internalName);
        EXPECT_EQ(parsed ? 3 : 77, def->clipSize);
    }

    RemoveShared("weapons/sp/defaultweapon");
    // The gun file on disk is still the one from the "model" case, which does not parse. With the
    // default weapon gone as well there is nothing left to load, and that is a drop error.
    testerrors::Raised raised = testerrors::RaiseOf([] { BG_LoadWeaponDef("gun"); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ("\x15"
              "BG_LoadWeaponDef: Could not find default weapon",
              raised.message);
    // An empty or null name is answered with null before the default weapon is looked for. It is
    // missing at this point, so looking for it would have raised the error above.
    EXPECT_EQ(nullptr, BG_LoadWeaponDef(""));
    EXPECT_EQ(nullptr, BG_LoadWeaponDef(nullptr));
}

// A file the file system gives out only in part (an archive member that ends
// before the length its directory gives, or whose data stops decoding
// part-way) is refused as one that cannot be loaded: a weapon falls back to
// the default weapon instead of loading cut or with no values at all.
TEST_F(BgWeaponFileTest, AFileReadThatComesBackShortOrFailsIsRefusedAsOneThatCannotBeLoaded)
{
    WriteWeapon("defaultweapon", "WEAPONFILE\\clipSize\\77");
    // The counts for the failing members, 14 and 18, are each 4 more than the length of the header
    // word, 10 for a weapon and 14 for a flame table.
    const struct
    {
        const char *label;
        bool flame;
        fstest::BrokenMember how;
        size_t good;
    } cases[] = {
        {"weapon short", false, fstest::BrokenMember::SHORT, 0},
        {"weapon fails", false, fstest::BrokenMember::FAILS, 14},
        {"flame table short", true, fstest::BrokenMember::SHORT, 0},
        {"flame table fails", true, fstest::BrokenMember::FAILS, 18},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string text = c.flame ? "FLAMETABLEFILE\\flameVar_collisionVolumeScale\\0.75\\fire\\mtl_fire"
                                         : "WEAPONFILE\\clipSize\\3\\fireTime\\0.5";
        FS_Shutdown();   // lets go of the archive of the case before
        // The archive has the same name in each round, so the file system must have closed it
        // before it is written and must be started again afterwards to see the new content.
        fstest::BrokenMemberZip(base + "\\main\\zq_00.zqd", "weapons/sp/gun", text, c.how, c.good);
        fstest::StartFileSystem(root);
        weapondamage::FreshLevel();
        fstest::g_console.clear();
        if (c.flame)
        {
            EXPECT_EQ(nullptr, BG_LoadFlameTable("gun"));
            EXPECT_TRUE(Printed("WARNING: Could not load flametable file 'weapons/sp/gun'\n")) << fstest::g_console;
            // A flame table has no default to fall back to, so the rest of the round, which tests
            // the fall-back, is for weapons only.
            continue;
        }
        EXPECT_EQ(nullptr, BG_ParseWeaponFile("gun"));
        // This is the same warning a missing file gives. A partial read is not passed on to the
        // header or length checks, which might have accepted the part that did arrive.
        EXPECT_TRUE(Printed("WARNING: Could not load weapon file 'weapons/sp/gun'\n")) << fstest::g_console;
        const WeaponDef *def = BG_LoadWeaponDef("gun");
        ASSERT_NE(nullptr, def);
        EXPECT_STREQ("gun", def->internalName);
        EXPECT_EQ(77, def->clipSize);
    }
}

TEST_F(BgWeaponFileTest, ANameThatCouldLeaveTheWeaponFolderIsRefusedWithoutAFallback)
{
    // Files the names would reach without the check, each a good weapon.
    fstest::WriteEveryByte(SharedPath("weapons/outside"), "WEAPONFILE\\clipSize\\5");
    fstest::WriteEveryByte(SharedPath("weapons/sp/sub/inner"), "WEAPONFILE\\clipSize\\5");
    fstest::WriteEveryByte(SharedPath("outside"), "FLAMETABLEFILE\\flameVar_fireLife\\5");
    // A default weapon is present on purpose: a null result below then means that the name itself
    // was refused, and not that there was nothing to fall back to.
    WriteWeapon("defaultweapon", "WEAPONFILE\\clipSize\\77");
    const std::string tooLong(60, 'a');   // "weapons/sp/" and 60 characters pass 64 bytes
    // The folder "weapons/sp/" is 11 characters, so 52 more make 63 and the terminator fills a
    // 64-byte path exactly. This is the longest name that loads.
    const std::string fitsLength(52, 'b');
    WriteWeapon(fitsLength, "WEAPONFILE\\clipSize\\9");
    // Covers both kinds of slash, a drive colon, a bare "..", and a name that is only too long.
    // The sub-folder names are refused too, although they would stay below the weapon folder.
    const char *const names[] = {"../outside", "..\\outside", "sub/inner",     "sub\\inner",
                                 "c:outside",  "..",          "../../outside", tooLong.c_str()};
    for (const char *name : names)
    {
        SCOPED_TRACE(name);
        fstest::g_console.clear();
        EXPECT_EQ(nullptr, BG_ParseWeaponFile(name));
        EXPECT_EQ(nullptr, BG_LoadWeaponDef(name)) << "no default weapon under a bad name";
        EXPECT_TRUE(Printed(std::string("refused weapon name '") + name + "'")) << fstest::g_console;
        EXPECT_FALSE(Printed("Could not load weapon file")) << "refused before a path is formed";
        EXPECT_EQ(nullptr, BG_LoadFlameTable(name));
        EXPECT_TRUE(Printed(std::string("refused flametable name '") + name + "'")) << fstest::g_console;
    }
    const WeaponDef *def = BG_LoadWeaponDef(fitsLength.c_str());
    ASSERT_NE(nullptr, def);
    EXPECT_EQ(9, def->clipSize);
    // A dot inside a name is allowed, so the check does not reject names merely for holding one.
    EXPECT_TRUE(BG_IsPlainFileName("m1_garand.v2"));
    EXPECT_FALSE(BG_IsPlainFileName(nullptr));
}

// This record is built without reading a file, so no weapon file has to exist for it.
TEST_F(BgWeaponFileTest, TheDefaultRecordOfIndexZero)
{
    const WeaponDef *def = BG_CreateDefaultWeaponDef();
    ASSERT_NE(nullptr, def);
    EXPECT_STREQ("none", def->internalName);
    EXPECT_STREQ("noweapon.accu", def->aiVsAiAccuracyGraph);
    EXPECT_STREQ("noweapon.accu", def->aiVsPlayerAccuracyGraph);
    EXPECT_EQ(1.75f, def->sprintDurationScale);
    EXPECT_STREQ("", def->displayName);
    EXPECT_STREQ("", def->animNames[WEAP_ANIM_NAME_IDLE]);
    EXPECT_EQ(0, def->clipSize);
    // The long default ranges belong to the parsing of a file. This record does not go through it
    // and keeps 0.
    EXPECT_EQ(0.0f, def->maxDamageRange);
}

// ---------------------------------------------------------------------------
// Hide tags and the notetrack map

TEST_F(BgWeaponFileTest, HideTagsAreScriptStringsUpToEight)
{
    WriteWeapon("tags", "WEAPONFILE\\hideTags\\tag_a tag_b // note\n tag_c tag_d tag_e tag_f tag_g TAG_H");
    // The list runs across a line break and holds a comment, which is skipped up to the end of its
    // line: "note" is not a tag. That leaves exactly eight, and TAG_H keeps its capitals.
    WeaponDef *def = BG_ParseWeaponFile("tags");
    ASSERT_NE(nullptr, def);
    EXPECT_STREQ("tag_a", Scr_StringFromId(def->hideTags[0], SCRIPTINSTANCE_SERVER));
    EXPECT_STREQ("TAG_H", Scr_StringFromId(def->hideTags[7], SCRIPTINSTANCE_SERVER));
    const unsigned refs = Scr_GetStringRefCount(def->hideTags[0], SCRIPTINSTANCE_SERVER);

    // The release walks weapons 1 .. count and gives one reference each.
    bg_weaponTable.defs[1] = def;
    // Index 0 is outside the walk, so the record has to stand at 1 with a count of 1 for the
    // release to reach it.
    bg_weaponTable.count = 1;
    ScrStringId held = def->hideTags[0];
    // The extra reference keeps the string alive through the release so that its count can still
    // be read. The count goes from refs to refs + 1 here and back to refs when the weapon gives up
    // its own.
    Scr_AddRefToStringId(held, SCRIPTINSTANCE_SERVER);
    BG_FreeWeaponDefStrings();
    EXPECT_EQ(refs, Scr_GetStringRefCount(held, SCRIPTINSTANCE_SERVER));
    // Gives back the reference the test took for itself.
    Scr_ReleaseString(held, SCRIPTINSTANCE_SERVER);

    WriteWeapon("tags", "WEAPONFILE\\hideTags\\t1 t2 t3 t4 t5 t6 t7 t8 t9");
    // The ninth tag is a drop error and is not cut off quietly. The message names the tag that did
    // not fit and the eight already held.
    testerrors::Raised raised = testerrors::RaiseOf([] { BG_ParseWeaponFile("tags"); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ("\x15maximum hide tags (t9) exceeded: 8 > 8", raised.message);
}

TEST_F(BgWeaponFileTest, TheNotetrackMapKeepsLowerCasedPairsAndRefusesTheTwentyFirst)
{
    // Twenty pairs fill the map exactly, slots 0 to 19. The names are in mixed case so that the
    // lower-casing shows in the stored strings.
    std::string pairs;
    for (int i = 0; i < 20; ++i)
        pairs += " NT" + std::to_string(i) + " Snd" + std::to_string(i);
    WriteWeapon("notes", "WEAPONFILE\\notetrackSoundMap\\" + pairs);
    const WeaponDef *def = BG_ParseWeaponFile("notes");
    ASSERT_NE(nullptr, def);
    EXPECT_STREQ("nt0", Scr_StringFromId(def->notetrackSoundMapKeys[0], SCRIPTINSTANCE_SERVER));
    EXPECT_STREQ("snd19", Scr_StringFromId(def->notetrackSoundMapValues[19], SCRIPTINSTANCE_SERVER));

    WriteWeapon("notes", "WEAPONFILE\\notetrackSoundMap\\" + pairs + " nt20 snd20");
    // With twenty pairs stored, the next key is refused by a drop error that names it in lower
    // case, as it would have been stored.
    testerrors::Raised raised = testerrors::RaiseOf([] { BG_ParseWeaponFile("notes"); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ("\x15Max notetrack-to-sound mappings (20) exceeded with entry \"nt20\".\n", raised.message);

    // An odd token is dropped with a warning; the complete pairs stay.
    fstest::g_console.clear();
    WriteWeapon("notes", "WEAPONFILE\\notetrackSoundMap\\bolt snd_bolt lonely");
    def = BG_ParseWeaponFile("notes");
    ASSERT_NE(nullptr, def);
    EXPECT_STREQ("bolt", Scr_StringFromId(def->notetrackSoundMapKeys[0], SCRIPTINSTANCE_SERVER));
    // An id of 0 marks an unused slot, so "lonely" was not stored as a key without a sound.
    EXPECT_EQ(0, def->notetrackSoundMapKeys[1]);
    EXPECT_TRUE(Printed("Notetrack-to-Sound: Weapon 'notes' has bad entry; notetrack 'lonely' doesn't have a "
                        "corresponding sound.\n"))
        << fstest::g_console;

    // 62 characters is the longest key that loads. The key with one more "k" has 63 and is
    // refused, which the message gives as 63/63.
    const std::string longest(62, 'k');
    WriteWeapon("notes", "WEAPONFILE\\notetrackSoundMap\\" + longest + " s");
    EXPECT_NE(nullptr, BG_ParseWeaponFile("notes"));
    WriteWeapon("notes", "WEAPONFILE\\notetrackSoundMap\\" + longest + "k s");
    raised = testerrors::RaiseOf([] { BG_ParseWeaponFile("notes"); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ("\x15Notetrack-to-sound: keyname \"" + longest + "k\" is too long (length 63/63).\n", raised.message);
}

// ---------------------------------------------------------------------------
// Flame tables

TEST_F(BgWeaponFileTest, FlameTablesAreSharedWithinOneWeaponOnly)
{
    WriteWeapon("napalm", "FLAMETABLEFILE\\flameVar_streamChunkGravityStart\\2.5\\flameVar_collisionVolumeScale\\0.75"
                          "\\fire\\mtl_fire");
    // The two keys name the same table in different case. The pointer comparison below therefore
    // shows that a table is looked up without regard to case before it is loaded again.
    WriteWeapon("torch", "WEAPONFILE\\flameTableFirstPerson\\napalm\\flameTableThirdPerson\\NAPALM");
    WriteWeapon("torch2", "WEAPONFILE\\flameTableThirdPerson\\napalm");
    const WeaponDef *first = BG_ParseWeaponFile("torch");
    const WeaponDef *second = BG_ParseWeaponFile("torch2");
    ASSERT_TRUE(first && second);
    ASSERT_NE(nullptr, first->flameTableFirstPersonPtr);
    EXPECT_EQ(first->flameTableFirstPersonPtr, first->flameTableThirdPersonPtr);
    EXPECT_FLOAT_EQ(2.5f, first->flameTableFirstPersonPtr->flameVar_streamChunkGravityStart);
    EXPECT_FLOAT_EQ(0.75f, first->flameTableFirstPersonPtr->flameVar_collisionVolumeScale);
    EXPECT_STREQ("napalm", first->flameTableFirstPersonPtr->name);
    EXPECT_NE(nullptr, first->flameTableFirstPersonPtr->fire);
    // torch2 names no first-person table, so that pointer stays null while the third-person one is
    // set; neither stands in for the other.
    EXPECT_EQ(nullptr, second->flameTableFirstPersonPtr);
    ASSERT_NE(nullptr, second->flameTableThirdPersonPtr);
    EXPECT_NE(first->flameTableFirstPersonPtr, second->flameTableThirdPersonPtr) << "a copy of its own";

    struct Case
    {
        std::string text;
        const char *warning;
    };
    // An empty text stands for no file at all. The long case has a body of 10240 spaces, which
    // with the 14 of the header word gives the 10254 in the message; its length is refused before
    // its content matters.
    const Case cases[] = {
        {"", "WARNING: Could not load flametable file 'weapons/sp/hot'\n"},
        {"FLAMETABLE", "WARNING: \"weapons/sp/hot\" does not appear to be a flametable file\n"},
        {"FLAMETABLEFILE" + std::string(WEAPON_FILE_BODY_BUFFER, ' '),
         "WARNING: \"weapons/sp/hot\" Is too long of a flametable file to parse (fileLength = 10254 identifierLength "
         "= 14)\n"},
        {"FLAMETABLEFILE\\fire\\a;b", "WARNING: \"weapons/sp/hot\" is not a valid flametable file\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.warning);
        RemoveShared("weapons/sp/hot");
        if (!c.text.empty())
            WriteWeapon("hot", c.text);
        fstest::g_console.clear();
        EXPECT_EQ(nullptr, BG_LoadFlameTable("hot"));
        EXPECT_TRUE(Printed(c.warning)) << fstest::g_console;
    }
    // A weapon whose flame table is refused still loads, without the table.
    WriteWeapon("torch3", "WEAPONFILE\\flameTableFirstPerson\\hot");
    // The file "hot" still holds the last case's text, so it is refused for its semicolon. Unlike
    // a missing model, a missing flame table does not make the weapon fail.
    const WeaponDef *third = BG_ParseWeaponFile("torch3");
    ASSERT_NE(nullptr, third);
    EXPECT_EQ(nullptr, third->flameTableFirstPersonPtr);
}

// ---------------------------------------------------------------------------
// Bounce sounds

TEST_F(BgWeaponFileTest, BounceListsFallBackToTheDefaultAliasAndAreSharedByPrefix)
{
    ASSERT_TRUE(SND_AddPhysAlias("grenade_bounce_default"));
    ASSERT_TRUE(SND_AddPhysAlias("grenade_bounce_metal"));
    ASSERT_TRUE(SND_AddPhysAlias("grenade_bounce_tallgrass"));
    // Builds one list slot per surface type by looking up the prefix, an underscore and the
    // surface name. Aliases have to be registered first, as the lookups happen in this call.
    SoundAliasList **lists = BG_RegisterSurfaceTypeSounds("grenade_bounce");
    ASSERT_NE(nullptr, lists);
    SoundAliasList *fallback = SND_FindAliasListNoDefault("grenade_bounce_default");
    EXPECT_EQ(fallback, lists[0]);
    EXPECT_EQ(SND_FindAliasListNoDefault("grenade_bounce_metal"), lists[13]);
    EXPECT_EQ(SND_FindAliasListNoDefault("grenade_bounce_tallgrass"), lists[30]);
    // No alias was added for these surfaces, so they share the pointer of the default alias and do
    // not stay null.
    for (int surface : {1, 7, 12, 29})
        EXPECT_EQ(fallback, lists[surface]) << surface;
    EXPECT_EQ(lists, BG_RegisterSurfaceTypeSounds("grenade_bounce"));
    EXPECT_NE(lists, BG_RegisterSurfaceTypeSounds("Grenade_bounce")) << "prefixes compare with case";
    EXPECT_EQ(nullptr, BG_RegisterSurfaceTypeSounds(""));

    // Through a weapon file.
    WriteWeapon("frag", "WEAPONFILE\\bounceSound\\grenade_bounce");
    const WeaponDef *def = BG_ParseWeaponFile("frag");
    ASSERT_NE(nullptr, def);
    EXPECT_EQ(lists, def->bounceSound);

    // Two of the 16 places are taken by now, by the prefix in its two spellings; the empty prefix
    // took none. Numbers 2 to 15 fill the other 14. These prefixes have no aliases, yet each gets
    // a list and a place.
    for (int i = 2; i < MAX_SURFACE_TYPE_SOUND_LISTS; ++i)
        ASSERT_NE(nullptr, BG_RegisterSurfaceTypeSounds(("prefix" + std::to_string(i)).c_str()));
    // A known prefix is found before the limit is checked, so weapons that share a sound set keep
    // loading when the table is full.
    EXPECT_EQ(lists, BG_RegisterSurfaceTypeSounds("grenade_bounce")) << "a known prefix when full";
    testerrors::Raised raised = testerrors::RaiseOf([] { BG_RegisterSurfaceTypeSounds("seventeenth"); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ("\x15"
              "Exceeded MAX_SURFACE_TYPE_SOUND_LISTS (16)",
              raised.message);

    // Clearing frees the places, so the prefix that was just refused can now be registered.
    BG_ClearSurfaceTypeSounds();
    EXPECT_NE(nullptr, BG_RegisterSurfaceTypeSounds("seventeenth"));
}

// ---------------------------------------------------------------------------
// Player animation types

TEST_F(BgWeaponFileTest, AnimationTypesAreReadInOrderWithTheirKeywords)
{
    fstest::WriteEveryByte(SharedPath("mp/playeranimtypes.txt"), weapondamage::SampleAnimTypes() + " Sniper\n");
    // The names must be loaded before the keyword table is built, because the keywords point at
    // the loaded names and do not hold copies.
    BG_LoadPlayerAnimTypes();
    BG_InitPlayerAnimTypeKeywords();
    ASSERT_EQ(8, bg_playerAnimTypes.count);
    EXPECT_STREQ("none", bg_playerAnimTypes.names[0]);
    EXPECT_STREQ("sniper", bg_playerAnimTypes.names[3]);
    EXPECT_STREQ("smg", bg_playerAnimTypes.names[6]);
    // The built-in types are matched with case, so the added "Sniper" becomes entry 7 and does not
    // replace entry 3.
    EXPECT_EQ(3, bg_playerAnimTypes.sniper) << "\"Sniper\" is another name";
    EXPECT_EQ(4, bg_playerAnimTypes.revivee);
    EXPECT_EQ(5, bg_playerAnimTypes.briefcase);
    // Compares addresses, not text: keyword and name share one string. Loading the types again
    // without rebuilding the keywords would leave the two tables out of step.
    EXPECT_EQ(bg_playerAnimTypes.names[6], animPlayerAnimTypeKeywords[6].name);
    EXPECT_EQ(BG_KeywordHash("smg"), animPlayerAnimTypeKeywords[6].hash);
    // Eight types fill entries 0 to 7, and the null name after them marks the end for code that
    // walks the table.
    EXPECT_EQ(nullptr, animPlayerAnimTypeKeywords[8].name);

    // A weapon names its type without regard to case.
    WriteWeapon("scoped", "WEAPONFILE\\playerAnimType\\SMG");
    const WeaponDef *def = BG_ParseWeaponFile("scoped");
    ASSERT_NE(nullptr, def);
    EXPECT_EQ(6, def->playerAnimType);

    std::string names;
    // Writes exactly as many names as the table holds. A load starts afresh, so the count
    // afterwards is the maximum and not the maximum plus the eight from before.
    for (int i = 0; i < MAX_PLAYER_ANIM_TYPES; ++i)
        names += "type" + std::to_string(i) + "\n";
    fstest::WriteEveryByte(SharedPath("mp/playeranimtypes.txt"), names);
    BG_LoadPlayerAnimTypes();
    EXPECT_EQ(MAX_PLAYER_ANIM_TYPES, bg_playerAnimTypes.count);
    // A built-in type that the list does not name gets -1, which cannot be mistaken for type 0.
    EXPECT_EQ(-1, bg_playerAnimTypes.sniper);
    fstest::WriteEveryByte(SharedPath("mp/playeranimtypes.txt"), names + "one_more");
    testerrors::Raised raised = testerrors::RaiseOf([] { BG_LoadPlayerAnimTypes(); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ("\x15Player anim type array size exceeded", raised.message);

    fstest::RemoveTree(SharedPath("mp"));
    raised = testerrors::RaiseOf([] { BG_LoadPlayerAnimTypes(); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ("\x15"
              "Couldn't load file 'mp/playeranimtypes.txt'",
              raised.message);
    // A failed load leaves an empty list and not the types of an earlier one.
    EXPECT_EQ(0, bg_playerAnimTypes.count);
}

TEST_F(BgWeaponFileTest, WithFastFilesTheAnimationTypesComeFromTheRawFile)
{
    const Dvar *useFastFile = Dvar_FindVar("useFastFile");
    Dvar_SetBool(useFastFile, true);
    // Static because the asset record outlives the test and goes on pointing at this text.
    static const char text[] = "zoned_a zoned_b briefcase";
    RawFile &raw = ZonedAnimTypes();
    raw.buffer = text;
    raw.len = (int)sizeof(text) - 1;
    // A decoy with a single name. Had the loader read the disk, the count would be 1 and not 3.
    fstest::WriteEveryByte(SharedPath("mp/playeranimtypes.txt"), "on_disk");
    BG_LoadPlayerAnimTypes();
    // Switched back before the first fatal assertion, so a failure there does not leave the
    // setting on.
    Dvar_SetBool(useFastFile, false);
    ASSERT_EQ(3, bg_playerAnimTypes.count);
    EXPECT_STREQ("zoned_b", bg_playerAnimTypes.names[1]);
    EXPECT_EQ(2, bg_playerAnimTypes.briefcase);
}

// ---------------------------------------------------------------------------
// Damaged files

TEST_F(BgWeaponFileTest, TheSampleFilesLoad)
{
    WriteWeapon("defaultweapon", weapondamage::DefaultWeaponFile());
    WriteWeapon(weapondamage::kFlameName, weapondamage::SampleFlameTable());
    const std::string sample = weapondamage::SampleWeaponFile();
    // Stays well below the 10239 characters a body may have, so the sample is not near the length
    // refusal.
    EXPECT_LT(sample.size(), 9000u);
    WriteWeapon(weapondamage::kWeaponName, sample);
    weapondamage::Outcome outcome = weapondamage::LoadWeapon();
    ASSERT_EQ("", outcome.message);
    ASSERT_NE(nullptr, outcome.record);
    EXPECT_EQ("", weapondamage::CheckWeapon(outcome));
    const WeaponDef *def = (const WeaponDef *)outcome.record;
    // A refused weapon file would still produce a record, the default weapon's, and a refused
    // flame table would leave the weapon loaded. The absence of warnings shows that neither
    // happened.
    EXPECT_FALSE(Printed("WARNING")) << fstest::g_console;
    EXPECT_EQ(3, def->playerAnimType);
    ASSERT_NE(nullptr, def->flameTableFirstPersonPtr);
    EXPECT_EQ(def->flameTableFirstPersonPtr, def->flameTableThirdPersonPtr);
    EXPECT_NE(nullptr, def->bounceSound);
}

// For 150 seeds, each of the three readers gets a damaged file and must either raise one of its
// known errors or give a result that passes the checks. A failure shows its seed, which is enough
// to repeat it.
TEST_F(BgWeaponFileTest, SeededDamageIsRefusedWithTheLoadersMessagesOrLoadsSoundly)
{
    WriteWeapon("defaultweapon", weapondamage::DefaultWeaponFile());
    const std::string weapon = weapondamage::SampleWeaponFile();
    const std::string flame = weapondamage::SampleFlameTable();
    const std::string animTypes = weapondamage::SampleAnimTypes();
    int refused = 0;
    for (unsigned seed = 1; seed <= 150; ++seed)
    {
        SCOPED_TRACE(seed);
        // Each reader's damage draws from a stream of its own, so a change to the number of draws
        // for one file leaves the damage to the other two as it was.
        testrandom::Random weaponRng = testrandom::Stream(seed, "weapon file");
        testrandom::Random flameRng = testrandom::Stream(seed, "flame table");
        testrandom::Random animTypesRng = testrandom::Stream(seed, "player animation types");
        // The good table is written again in each round, because the end of the round before left
        // a damaged one under this name. The weapon is thus tested with damage to its own file
        // alone.
        WriteWeapon(weapondamage::kFlameName, flame);
        // The last argument matches the length of the file's header word: 10 for a weapon, 14 for
        // a flame table and 0 for the animation types, which have none.
        WriteWeapon(weapondamage::kWeaponName, weapondamage::Damage(weaponRng, weapon, 10));
        weapondamage::Outcome outcome = weapondamage::LoadWeapon();
        ASSERT_EQ("", weapondamage::CheckWeapon(outcome));
        // An empty message means that no error was raised. Fall-backs to the default weapon are
        // not counted here, only raised errors.
        refused += outcome.message.empty() ? 0 : 1;

        WriteWeapon(weapondamage::kFlameName, weapondamage::Damage(flameRng, flame, 14));
        ASSERT_EQ("", weapondamage::CheckFlame(weapondamage::LoadFlame()));

        fstest::WriteEveryByte(SharedPath(weapondamage::kAnimTypesPath),
                               weapondamage::Damage(animTypesRng, animTypes, 0));
        ASSERT_EQ("", weapondamage::CheckAnimTypes(weapondamage::LoadAnimTypes()));
    }
    // Guards the test itself: if the damage became so mild that no file raised an error, the loop
    // would pass without having tried those paths.
    EXPECT_GT(refused, 0) << "the damage reaches the drop errors";
}

TEST_F(BgWeaponFileTest, DamagedAnimationTypeRawFilesAreReadInsideTheirBuffers)
{
    // With fast files the list is the raw file's own text: each damaged copy
    // ends (with its terminator) where a no-access page begins.
    RawFile &raw = ZonedAnimTypes();
    const Dvar *useFastFile = Dvar_FindVar("useFastFile");
    Dvar_SetBool(useFastFile, true);
    const std::string good = weapondamage::SampleAnimTypes();
    int read = 0;
    for (unsigned seed = 1; seed <= 100; ++seed)
    {
        SCOPED_TRACE(seed);
        testrandom::Random rng = testrandom::Stream(seed, "player animation type raw file");
        std::string text = weapondamage::Damage(rng, good, 0);
        text = text.substr(0, strlen(text.c_str()));   // the text ends at its first zero byte
        // The extra byte copies the terminator as the last one before the guarded page, so a read
        // of even one byte past it faults at once and is not missed.
        testguard::GuardedBuffer buffer(text.c_str(), text.size() + 1);
        raw.len = (int)text.size();
        raw.buffer = (const char *)buffer.data;
        // The result is kept in a string first, and judged only after the record has let go of the
        // buffer. The buffer dies at the end of the round while the record lives on, and a failed
        // assertion would leave the test straight away.
        const std::string problem = weapondamage::CheckAnimTypes(weapondamage::LoadAnimTypes());
        raw.buffer = "";
        raw.len = 0;
        ASSERT_EQ("", problem);
        read += bg_playerAnimTypes.count > 0 ? 1 : 0;
    }
    Dvar_SetBool(useFastFile, false);
    // Guards against a loop that passes because most of the lists came out empty: more than half
    // of the 100 damaged lists must still give at least one type.
    EXPECT_GT(read, 50) << "most damaged lists still name types";
}
}   // namespace
