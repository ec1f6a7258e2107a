// The weapon information builtins through level scripts: what each reads of
// the weapon record, what an unknown name does to each, the player's
// ammunition count and a timed missile's fuse reset.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "tests/support/test_fs.h"

#include "core/dvar.h"
#include "game/item/g_items.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_tables.h"
#include "gameshared/bg_dvars.h"
#include "gameshared/weapon/bg_weapons.h"
#include "tests/game/scr/g_scr_builtin_test_support.h"

namespace
{
// Gives the weapon records a model pointer that is not null without loading a model. Only the
// address may be used: behind it lies a single int, so reading it as an XModel would run past the
// storage.
int g_modelStorage;
XModel *const kModel = reinterpret_cast<XModel *>(&g_modelStorage);

// The cast only makes the method fit the harness's lookup hook. A method takes an entity
// reference, so the pointer has to be turned back into its real type before it is called.
ScrBuiltinFunc Methods(const char **name, int *developer)
{
    return reinterpret_cast<ScrBuiltinFunc>(Scr_GetMethod(name, developer));
}

// The fuse reset called on a hud element.
void Bi_ResetOnHudElem()
{
    // The reference is built by hand, so the builtin can be given something that is not an entity
    // without the script creating a hud element.
    ScrCmd_ResetMissileDetonationTime(scr_entref_t{0, 1, 0});
}

// The test helpers first, then the game's own builtins.
ScrBuiltinFunc Functions(const char **name, int *developer)
{
    if (!strcmp(*name, "resetonhudelem"))
        return Bi_ResetOnHudElem;
    // A helper found here hides a game builtin of the same name, since the game's table is asked
    // last.
    if (ScrBuiltinFunc helper = gscrtest::Lookup(name, developer))
        return helper;
    return reinterpret_cast<ScrBuiltinFunc>(Scr_GetFunction(name, developer));
}

// Gives each test an empty weapon table, a small game directory on disk and one player, then runs
// scripts against the game's own builtins. A test fills records with Def, adjusts their fields,
// hands them to Register and compares the log that Script returns. The records live in the fixture
// and the loaded data in the hunk, so TearDown has to empty the global tables before that memory
// goes away.
class WeaponInfoTest : public gscrtest::GScrTest
{
protected:
    void SetUp() override
    {
        GScrTest::SetUp();
        Scr_CreateConstStrings();
        methodLookup = Methods;
        BG_RegisterDvars();
        // Held at 1 so that weaponclipsize returns a record's own clip size unless a test changes
        // the multiplier.
        Dvar_SetFromStringByName("player_clipSizeMultiplier", "1", DVAR_SOURCE_INTERNAL);
        Com_InitHunkMemoryOfSize(8 << 20);
        fsRoot = fstest::MakeRoot("weapinfo");
        // The order of the names matters: a record's playerAnimType is an index into this list, so
        // 1 is rifle and 2 is sniper.
        fstest::WriteText(fsRoot + "\\base\\main_shared\\mp\\playeranimtypes.txt", "none rifle sniper pistol\n");
        fstest::WriteText(fsRoot + "\\base\\main_shared\\weapons\\sp\\defaultweapon", "WEAPONFILE");
        fileSystem.Start(fsRoot);
        bg_weaponTable = WeaponTable{};   // empty, as a fresh process has it
        BG_ClearWeaponDefs();
        // With this at 0 an unknown name is not loaded on demand, which the tests of unknown names
        // depend on. The last test sets it to 1.
        level.initializing = 0;
        level.time = 5000;
        player = &Player(0, "Ann");
        ps = &player->client->ps;
        memset(defs, 0, sizeof(defs));
    }
    void TearDown() override
    {
        level.initializing = 0;
        Dvar_SetFromStringByName("player_clipSizeMultiplier", "1", DVAR_SOURCE_INTERNAL);
        // The table's records and the animation type names lie in the hunk
        // that goes now: the next test starts with neither.
        bg_weaponTable = WeaponTable{};
        bg_playerAnimTypes = PlayerAnimTypes{};
        fileSystem.Stop();
        testfiles::RemoveTree(fsRoot);
        Hunk_ShutdownMemory();
        Com_ReleaseHunkMemory();
        GScrTest::TearDown();
    }

    // Resets one of the four slots to a plain weapon and returns it for further changes. The slot
    // is not range checked. Unused names are empty strings, not null, and the name is stored as
    // given, so callers pass literals that outlive the record.
    WeaponDef &Def(int slot, const char *name)
    {
        WeaponDef &def = defs[slot];
        def = WeaponDef{};
        def.internalName = name;
        def.displayName = name;
        def.ammoName = name;
        def.clipName = name;
        def.sharedAmmoCapName = "";
        def.altWeapon = "";
        def.standMountedWeapdef = "";
        def.crouchMountedWeapdef = "";
        def.proneMountedWeapdef = "";
        def.clipSize = 10;
        def.maxAmmo = 100;
        def.startAmmo = 50;
        def.gunModel[0] = kModel;
        def.worldModel[0] = kModel;
        def.sprintDurationScale = 1.0f;
        def.duckedSprintScale = 1.0f;
        def.sprintScale = 1.0f;
        return def;
    }
    // Returns the weapon's index. Index 0 belongs to "none", so the first weapon registered in a
    // test gets 1.
    int Register(int slot) { return BG_RegisterWeapon(&defs[slot], G_RegisterWeaponAssets); }
    std::string Script(const std::string &body) { return RunBodyWith("p = getent(0);\n" + body, Functions); }

    GameEntity *player = nullptr;
    PlayerState *ps = nullptr;
    WeaponDef defs[4];
    std::string fsRoot;
    fstest::OwnFileSystem fileSystem;
};

struct Case
{
    const char *body;
    const char *log;
};

// The name is joined to the text by the preprocessor, so it has to be a string literal. After this
// error the script carries on with an undefined value, which is why the expected logs continue
// with "undefined".
#define UNKNOWN_ERR(name)                                                                                              \
    "ERR Unknown weapon name \"" name "\": script may need to call PreCacheItem(\"" name "\") during level init.\n"

TEST_F(WeaponInfoTest, FieldsOfARegisteredWeapon)
{
    WeaponDef &rifle = Def(0, "kar98k");
    rifle.fireTime = 1250;
    rifle.fireType = 1;
    rifle.boltAction = 1;
    rifle.mountableWeapon = 1;
    // The rifle's class is the plain one, so the sniper answer expected below comes from this
    // animation type, not from the class.
    rifle.playerAnimType = 2;   // "sniper"
    rifle.weaponType = 0;
    rifle.weaponClass = 0;
    rifle.inventoryType = 0;
    rifle.startAmmo = 40;
    rifle.maxAmmo = 120;
    rifle.fightDist = 512.5f;
    rifle.maxDist = 4096.0f;
    rifle.clipOnly = 1;
    rifle.clipType = 3;
    rifle.altWeapon = "kar98k_gl";
    WeaponDef &gl = Def(1, "kar98k_gl");
    gl.weaponType = 4;      // gas
    gl.weaponClass = 6;     // rocketlauncher
    gl.inventoryType = 3;   // altmode
    gl.fireType = 3;        // burst
    gl.playerAnimType = 1;
    gl.timedDetonation = 1;
    // The alternate first, so that the rifle's registration finds it loaded.
    ASSERT_EQ(1, Register(1));
    // The rifle is slot 0 but weapon 2, because indices follow the order of registration and not
    // the slot.
    ASSERT_EQ(2, Register(0));
    ASSERT_EQ(1, BG_GetWeaponDef(2)->altWeaponIndex);

    // Fire time is kept in milliseconds and returned in seconds, so 1250 reads as 1.25. Fire type
    // 1 counts as semi-automatic and 3 does not. The launcher has no alternate of its own, so its
    // alternate's name reads as "none".
    const Case cases[] = {
        {"log(weaponfiretime(\"kar98k\"), weaponclipsize(\"kar98k\"), weaponissemiauto(\"kar98k\"));", "1.25 10 1\n"},
        {"log(weaponisboltaction(\"kar98k\"), weaponmountable(\"kar98k\"), weaponissniperweapon(\"kar98k\"));",
         "1 1 1\n"},
        {"log(weapontype(\"kar98k\"), weaponclass(\"kar98k\"), weaponinventorytype(\"kar98k\"));",
         "bullet rifle primary\n"},
        {"log(weaponstartammo(\"kar98k\"), weaponmaxammo(\"kar98k\"), weaponaltweaponname(\"kar98k\"));",
         "40 120 kar98k_gl\n"},
        {"log(weaponfightdist(\"kar98k\"), weaponmaxdist(\"kar98k\"), isweaponcliponly(\"kar98k\"));",
         "512.5 4096 1\n"},
        {"log(isweapondetonationtimed(\"kar98k\"), weaponcliptype(\"kar98k\"), weaponisgasweapon(\"kar98k\"));",
         "0 3 0\n"},
        {"log(weapontype(\"kar98k_gl\"), weaponclass(\"kar98k_gl\"), weaponinventorytype(\"kar98k_gl\"));",
         "gas rocketlauncher altmode\n"},
        {"log(weaponissemiauto(\"kar98k_gl\"), weaponissniperweapon(\"kar98k_gl\"), "
         "weaponisgasweapon(\"kar98k_gl\"));",
         "0 0 1\n"},
        {"log(weaponaltweaponname(\"kar98k_gl\"), isweapondetonationtimed(\"kar98k_gl\"));", "none 1\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(c.log, Script(c.body));
    }
}

// The multiplier is applied when the script asks, since it changes after registration: 32 * 1.5 =
// 48, 32 * 0.3 = 9.6 becomes 10, and 32 * 0.01 = 0.32 would be 0 but is raised to 1. A clip of 1
// stays 1 even at 1.5, and a clip of 0 is not raised.
TEST_F(WeaponInfoTest, ClipSizeMultiplierSparesSingleRoundClips)
{
    Def(0, "mp40").clipSize = 32;
    Def(1, "panzer").clipSize = 1;
    Def(2, "knife").clipSize = 0;
    Register(0);
    Register(1);
    Register(2);
    const struct
    {
        const char *multiplier;
        const char *log;
    } cases[] = {
        {"1.5", "48 1 0\n"},
        {"0.01", "1 1 0\n"},   // rounds to 0, kept at 1
        {"0.3", "10 1 0\n"},   // 9.6 rounds to nearest
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.multiplier);
        Dvar_SetFromStringByName("player_clipSizeMultiplier", c.multiplier, DVAR_SOURCE_INTERNAL);
        EXPECT_EQ(c.log,
                  Script("log(weaponclipsize(\"mp40\"), weaponclipsize(\"panzer\"), weaponclipsize(\"knife\"));"));
    }
}

TEST_F(WeaponInfoTest, BayonetInfo)
{
    WeaponDef &rifle = Def(0, "springfield");
    rifle.bayonet = 1;
    rifle.meleeTime = 400;
    rifle.meleeChargeTime = 650;
    rifle.meleeDamage = 135;
    // The only animation name given, so the array's other name entry is empty and shows in the log
    // as two spaces in a row. For the garand both are empty.
    rifle.animNames[WEAP_ANIM_NAME_MELEE] = "viewmodel_springfield_melee";
    WeaponDef &other = Def(1, "garand");
    other.bayonet = 1;
    other.meleeTime = 300;
    other.meleeChargeTime = 500;
    other.meleeDamage = 100;
    Def(2, "thompson").bayonet = 0;
    Register(0);
    Register(1);
    Register(2);
    Dvar_SetFromStringByName("player_bayonetRange", "90", DVAR_SOURCE_INTERNAL);
    // A missing dvar counts as 0; one of another type is read through its text.
    ASSERT_EQ(nullptr, Dvar_FindVar("aim_autobayonet_range"));
    EXPECT_EQ("7 400 viewmodel_springfield_melee 650  135 90 0\n",
              Script("a = weaponbayonetinfo(\"springfield\");\n"
                     "log(a.size, a[0], a[1], a[2], a[3], a[4], a[5], a[6]);"));
    Dvar_RegisterString("aim_autobayonet_range", "48.5", 0, "");
    EXPECT_EQ("7 300  500  100 90 48.5\n", Script("a = weaponbayonetinfo(\"garand\");\n"
                                                  "log(a.size, a[0], a[1], a[2], a[3], a[4], a[5], a[6]);"));

    // No bayonet, an unknown name or "none" (weapon 0's record): an empty
    // array, not undefined.
    const Case cases[] = {
        {"a = weaponbayonetinfo(\"thompson\"); log(isdefined(a), isarray(a), a.size);", "1 1 0\n"},
        {"a = weaponbayonetinfo(\"nosuchgun\"); log(isdefined(a), isarray(a), a.size);", "1 1 0\n"},
        {"a = weaponbayonetinfo(\"none\"); log(isdefined(a), isarray(a), a.size);", "1 1 0\n"},
        {"log(weaponhasbayonet(\"springfield\"), weaponhasbayonet(\"thompson\"), weaponhasbayonet(\"x\"));", "1 0 0\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(c.log, Script(c.body));
    }
}

// The builtins fall into three groups for an unknown name: a quiet "none" or 0, the shared error
// that names the weapon, and the distance builtins' short error. Spelling matters for "None",
// which gets a text of its own, while a registered weapon is found in any case, as "GUN" shows.
TEST_F(WeaponInfoTest, UnknownNamesByBuiltin)
{
    Def(0, "gun").mountableWeapon = 1;
    Register(0);
    const Case cases[] = {
        // The quiet answers.
        {"log(weapontype(\"mp44\"), weaponclass(\"mp44\"), weapontype(\"none\"));", "none none none\n"},
        {"log(weaponissniperweapon(\"mp44\"), weaponisgasweapon(\"mp44\"), weaponhasbayonet(\"mp44\"));", "0 0 0\n"},
        {"log(isweaponcliponly(\"mp44\"), isweapondetonationtimed(\"mp44\"), weaponmountable(\"mp44\"));", "0 0 0\n"},
        // The shared weapon-name error.
        {"log(weaponfiretime(\"mp44\"));", UNKNOWN_ERR("mp44") "undefined\n"},
        {"log(weaponclipsize(\"mp44\"));", UNKNOWN_ERR("mp44") "undefined\n"},
        {"log(weaponissemiauto(\"mp44\"));", UNKNOWN_ERR("mp44") "undefined\n"},
        {"log(weaponisboltaction(\"mp44\"));", UNKNOWN_ERR("mp44") "undefined\n"},
        {"log(weaponinventorytype(\"mp44\"));", UNKNOWN_ERR("mp44") "undefined\n"},
        {"log(weaponstartammo(\"mp44\"));", UNKNOWN_ERR("mp44") "undefined\n"},
        {"log(weaponmaxammo(\"mp44\"));", UNKNOWN_ERR("mp44") "undefined\n"},
        {"log(weaponaltweaponname(\"mp44\"));", UNKNOWN_ERR("mp44") "undefined\n"},
        {"log(weaponcliptype(\"mp44\"));", UNKNOWN_ERR("mp44") "undefined\n"},
        {"log(weaponinventorytype(\"None\"));", "ERR Weapon name \"None\" is not valid.\nundefined\n"},
        // The distance builtins' own error.
        {"log(weaponfightdist(\"mp44\"));", "ERR unknown weapon\nundefined\n"},
        {"log(weaponmaxdist(\"none\"));", "ERR unknown weapon\nundefined\n"},
        // A known name still works after all that.
        {"log(weaponmountable(\"gun\"), weapontype(\"GUN\"));", "1 bullet\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(c.log, Script(c.body));
    }
}

// Type 7, class -1 and inventory type 4 lie outside their name tables; 3, altmode, is the last
// inventory type. Index 200 is beyond the registered weapons. Each must be range checked before
// the lookup and read as "none", without an error.
TEST_F(WeaponInfoTest, EnumeratedValuesOutsideTheirTablesReadAsNone)
{
    WeaponDef &bad = Def(0, "bad");
    bad.weaponType = 7;
    bad.weaponClass = -1;
    bad.inventoryType = 4;
    Register(0);
    // Registration links the alternate; a damaged record may point anywhere.
    defs[0].altWeaponIndex = 200;
    EXPECT_EQ("none none none none\n", Script("log(weapontype(\"bad\"), weaponclass(\"bad\"), "
                                              "weaponinventorytype(\"bad\"), weaponaltweaponname(\"bad\"));"));
}

TEST_F(WeaponInfoTest, GetAmmoCountAddsClipAndReserve)
{
    Def(0, "gun");
    Register(0);
    const WeaponDef *def = BG_GetWeaponDef(1);
    ASSERT_GE(def->clipIndex, 1);
    // Clip and reserve are held in separate arrays, each with its own index from the weapon
    // record, so the test goes through the record instead of assuming the weapon's index. The sum
    // is 7 + 33 = 40.
    ps->ammoclip[def->clipIndex] = 7;
    ps->ammo[def->ammoIndex] = 33;
    // In use but without a client, so the method finds an entity and must refuse it for not being
    // a player.
    g_entities[5].inUse = 1;
    const Case cases[] = {
        {"log(p getammocount(\"gun\"));", "40\n"},
        {"log(p getammocount(\"rifle\"));", UNKNOWN_ERR("rifle") "undefined\n"},
        {"log(getent(5) getammocount(\"gun\"));",
         "ERR only valid on players; called on entity 5 at 0 0 0 classname  targetname <undefined>\n"
         "undefined\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(c.log, Script(c.body));
    }
}

TEST_F(WeaponInfoTest, ResetMissileDetonationTime)
{
    WeaponDef &frag = Def(0, "frag");
    frag.timedDetonation = 1;
    frag.fuseTime = 3500;
    frag.aifuseTime = 2000;
    Def(1, "rocket").timedDetonation = 0;
    const int fragIndex = Register(0);
    const int rocketIndex = Register(1);

    // The handles are set up before any owner is stored through them below.
    EntHandle_Init();
    GameEntity &missile = g_entities[10];
    missile.inUse = 1;
    missile.s.eType = ET_MISSILE;
    g_entities[11].inUse = 1;   // an owner that is not a player
    struct
    {
        int eType;
        int weapon;
        GameEntity *owner;
        int nextthink;
    } cases[] = {
        {ET_MISSILE, fragIndex, player, 5000 + 3500},
        {ET_MISSILE, fragIndex, &g_entities[11], 5000 + 2000},
        {ET_MISSILE, fragIndex, nullptr, 5000 + 2000},
        {ET_MISSILE, rocketIndex, player, 1234},
        {0, fragIndex, player, 1234},
        {ET_MISSILE, 250, player, 1234},
        {ET_MISSILE, -3, player, 1234},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.weapon);
        missile.s.eType = c.eType;
        missile.s.weapon = c.weapon;
        // Set again for each row, so an unchanged 1234 proves that the call did nothing and no
        // earlier row's result carries over.
        missile.nextthink = 1234;
        EntHandle_SetEnt(&missile.ownerNum, c.owner);
        EXPECT_EQ("", Script("getent(10) resetmissiledetonationtime();"));
        EXPECT_EQ(c.nextthink, missile.nextthink);
    }
    // Clears the last row's owner, so the missile does not keep a handle to the player past the
    // loop.
    EntHandle_SetEnt(&missile.ownerNum, nullptr);
    // Only what is not an entity at all is an error.
    EXPECT_EQ("ERR not an entity\non\n", Script("resetonhudelem(); log(\"on\");"));
}

// While the level starts a name without a file is loaded (as the default
// weapon) and registered, so even the quiet builtins answer for it.
TEST_F(WeaponInfoTest, WhileTheLevelStartsAnUnknownNameIsLoaded)
{
    // No file for mp44 exists in the test directory, only the default weapon's. The name is still
    // registered under its own spelling, with the default record's type and class, so the answers
    // are "bullet rifle" where the tests above get "none".
    level.initializing = 1;
    EXPECT_EQ("bullet rifle\n", Script("log(weapontype(\"mp44\"), weaponclass(\"mp44\"));"));
    EXPECT_NE(0, BG_FindWeaponIndexForName("mp44"));
}
}   // namespace
