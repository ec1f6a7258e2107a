// The player's weapon and ammunition methods through level scripts: the
// player method lookup and its shared rules, giving and taking weapons,
// ammunition, switching, restrictions, lock-on and spread, the start
// ammunition and the weapon table's set-up at level start.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "tests/support/test_fs.h"

#include "game/item/g_items.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_tables.h"
#include "game/weapon/g_weapons.h"
#include "gameshared/weapon/bg_weapons.h"
#include "tests/game/scr/g_scr_builtin_test_support.h"
#include "tests/support/test_sv_ring.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

// The table's rows in their order.
// clang-format off
const char *const kPlayerMethods[PLAYER_METHOD_COUNT] = {
    "giveweapon", "takeweapon", "takeallweapons", "getcurrentweapon", "getcurrentweaponclipammo",
    "getcurrentoffhand", "hasweapon", "switchtoweapon", "switchtooffhand", "givestartammo", "givemaxammo",
    "getfractionstartammo", "getfractionmaxammo", "setorigin", "setvelocity", "getvelocity", "setplayerangles",
    "getplayerangles", "startcameratween", "getplayerviewheight", "getnormalizedmovement", "usebuttonpressed",
    "attackbuttonpressed", "fragbuttonpressed", "adsbuttonpressed", "meleebuttonpressed", "buttonpressed",
    "notifyoncommand", "playerads", "isonground", "setviewmodel", "showviewmodel", "hideviewmodel", "allowstand",
    "allowcrouch", "allowprone", "allowlean", "openmenu", "openmenunomouse", "closemenu", "closeingamemenu",
    "freezecontrols", "setreverb", "deactivatereverb", "setchannelvolumes", "deactivatechannelvolumes",
    "islookingat", "isthrowinggrenade", "isfiring", "ismeleeing", "isswitchingweapons", "playlocalsound",
    "stoplocalsound", "setautopickup", "setweaponammoclip", "setweaponammostock", "getweaponammoclip",
    "getweaponammostock", "anyammoforweaponmodes", "enablehealthshield", "setclientdvar", "setclientdvars",
    "setoffhandsecondaryclass", "getoffhandsecondaryclass", "beginlocationselection", "endlocationselection",
    "weaponlockstart", "weaponlockfinalize", "weaponlockfree", "weaponlocktargettooclose", "weaponlocknoclearance",
    "allowads", "allowjump", "allowsprint", "allowmelee", "setspreadoverride", "resetspreadoverride",
    "setactionslot", "disableweapons", "enableweapons", "disableoffhandweapons", "enableoffhandweapons",
    "disableweaponcycling", "enableweaponcycling", "nightvisionforceoff", "getweaponslist",
    "getweaponslistprimaries", "enableinvulnerability", "disableinvulnerability", "forceviewmodelanimation",
    "disableturretdismount", "enableturretdismount", "spawn", "uploadscore", "uploadtime", "suicide",
    "throwdownweapon", "finishplayerdamage", "reviveplayer", "iprintln", "iprintlnbold", "clientsyssetstate",
    "getcurrentarcadehighscore", "getscoremultiplier", "setscoremultiplier", "enableberserker", "disableberserker",
    "hasperk", "setperk", "unsetperk", "setrank", "startrevive", "stoprevive", "allowspectateteam",
};
// clang-format on

TEST(PlayerMethodLookupTest, RowsInOrderAndHitsHandOverTheTablesName)
{
    // Pins the order as well as the names, so a row added or moved in the table must be matched in
    // kPlayerMethods. The lookups below also rely on fixed rows, 0 and 6.
    for (int i = 0; i < PLAYER_METHOD_COUNT; ++i)
    {
        EXPECT_STREQ(kPlayerMethods[i], playerMethodTable[i].name) << i;
        EXPECT_EQ(0, playerMethodTable[i].developerOnly) << i;
    }
    // The name sits in a buffer of its own, so comparing pointers shows that a hit replaces the
    // caller's pointer with the table's. The caller's text is then no longer needed.
    char copy[] = "giveweapon";
    const char *name = copy;
    EXPECT_EQ(playerMethodTable[0].handler, GScr_GetPlayerMethod(&name));
    EXPECT_EQ(playerMethodTable[0].name, name);
    // The compiler's method lookup hands the copy over as well.
    char copy2[] = "hasweapon";
    name = copy2;
    int mark = 7;
    EXPECT_EQ(playerMethodTable[6].handler, Scr_GetMethod(&name, &mark));
    EXPECT_EQ(playerMethodTable[6].name, name);
    // Matching is exact: another letter case, a missing or extra letter and an empty name all
    // miss. The second check compares pointers, as a miss must leave the caller's name untouched.
    for (const char *miss : {"GiveWeapon", "giveweapo", "giveweapons", ""})
    {
        name = miss;
        EXPECT_EQ(nullptr, GScr_GetPlayerMethod(&name)) << miss;
        EXPECT_EQ(miss, name);
    }
}

// A dummy model: only whether a model slot is set matters here.
int g_modelStorage;
// The storage behind this pointer is a single int, so code under test may compare it with null but
// must not read a model through it.
XModel *const kModel = reinterpret_cast<XModel *>(&g_modelStorage);

// Methods called on something that is not an entity.
void Bi_OnHudElem()
{
    // The first field is 0, which is also the player's entity number. The 1 after it is what makes
    // this reference something other than an entity.
    PlayerCmd_DisableWeapons(scr_entref_t{0, 1, 0});
    // The error leaves the handler before this line. If it returned normally, the extra text would
    // show up in the expected log.
    scrvm::g_log += "not reached\n";
}

// Adds the one function this file needs and passes other names on to the shared test lookup, which
// scripts still need for getent and log.
ScrBuiltinFunc Functions(const char **name, int *developer)
{
    if (!strcmp(*name, "onhudelem"))
        return Bi_OnHudElem;
    return gscrtest::Lookup(name, developer);
}

ScrBuiltinFunc Methods(const char **name, int *developer)
{
    // Resolves method names through the game's own lookup; only the handler's type is changed.
    return reinterpret_cast<ScrBuiltinFunc>(Scr_GetMethod(name, developer));
}

// Fixture for the weapon methods. Tests describe weapons with Def, enter them in the global weapon
// table with Register and make the player own them with Give or by script. SetUp builds the table
// on a fresh hunk and TearDown empties it again, because the table is shared by the whole process
// while the hunk and the records last for one test.
class PlayerWeaponsTest : public gscrtest::GScrTest
{
protected:
    void SetUp() override
    {
        GScrTest::SetUp();
        Scr_CreateConstStrings();
        methodLookup = Methods;
        // Clearing the table builds its "none" weapon on the hunk and reads
        // the player animation types from the game folder.
        Com_InitHunkMemoryOfSize(8 << 20);
        fsRoot = fstest::MakeRoot("plweap");
        fstest::WriteText(fsRoot + "\\base\\main_shared\\mp\\playeranimtypes.txt", "none rifle pistol grenade\n");
        // A name no file gives is answered by the default weapon, as in a level.
        fstest::WriteText(fsRoot + "\\base\\main_shared\\weapons\\sp\\defaultweapon", "WEAPONFILE");
        // The file system has to run before BG_ClearWeaponDefs, which reads the animation types
        // through it.
        fileSystem.Start(fsRoot);
        bg_weaponTable = WeaponTable{};   // empty, as a fresh process has it
        BG_ClearWeaponDefs();
        // Play has begun as far as the level is concerned. A test about level start sets this to 1
        // itself.
        level.initializing = 0;
        player = &Player(0, "Ann");
        ps = &player->client->ps;
        memset(defs, 0, sizeof(defs));
    }
    void TearDown() override
    {
        level.initializing = 0;
        // The table's records and the animation type names lie in the hunk
        // that goes now: the next test starts with neither.
        bg_weaponTable = WeaponTable{};
        // These names have to be dropped before Hunk_ShutdownMemory, or the global would keep
        // pointers into released memory.
        bg_playerAnimTypes = PlayerAnimTypes{};
        // The file system stops before its folder is deleted.
        fileSystem.Stop();
        testfiles::RemoveTree(fsRoot);
        Hunk_ShutdownMemory();
        Com_ReleaseHunkMemory();
        GScrTest::TearDown();
    }

    // A weapon record as its file would give it, every name empty but the
    // ones set.
    WeaponDef &Def(int slot, const char *name, const char *ammo, int clipSize, int maxAmmo, int startAmmo)
    {
        // The returned reference is the record itself, so a test can change further fields before
        // it calls Register. Calling Def again for the same slot starts from an empty record.
        WeaponDef &def = defs[slot];
        def = WeaponDef{};
        def.internalName = name;
        def.displayName = name;
        def.ammoName = ammo;
        // By default the clip is named after the ammunition, so two weapons with the same
        // ammunition share a clip too. A test that needs separate clips must change clipName
        // before registering.
        def.clipName = ammo;
        // The unused names are empty strings and not null, so code that compares names has text to
        // read.
        def.sharedAmmoCapName = "";
        def.altWeapon = "";
        def.standMountedWeapdef = "";
        def.crouchMountedWeapdef = "";
        def.proneMountedWeapdef = "";
        def.clipSize = clipSize;
        def.maxAmmo = maxAmmo;
        def.startAmmo = startAmmo;
        // Model 0 is the fallback variant and is set for every weapon made here; other variants
        // stay null unless a test fills them in.
        def.gunModel[0] = kModel;
        def.worldModel[0] = kModel;
        def.sprintDurationScale = 1.0f;
        def.duckedSprintScale = 1.0f;
        def.sprintScale = 1.0f;
        return def;
    }
    // Fill the slot with Def first. Indices follow the order of registration and start at 1, since
    // 0 is the "none" weapon, so they need not match the slot numbers.
    int Register(int slot) { return BG_RegisterWeapon(&defs[slot], G_RegisterWeaponAssets); }
    // Ownership is one bit per weapon in 32-bit words: weapon 37 is word 37 >> 5 = 1, bit 37 & 31
    // = 5. This sets the bit alone and gives no ammunition, unlike the script's giveweapon.
    void Give(int weapon) { ps->weapons[weapon >> 5] |= 1u << (weapon & 31); }
    bool Owns(int weapon) const { return (ps->weapons[weapon >> 5] >> (weapon & 31)) & 1u; }
    // The weapon items lying in the world.
    std::vector<GameEntity *> Items() const
    {
        std::vector<GameEntity *> items;
        // Scans the whole entity array, so the result has the items in order of entity number. The
        // pointers refer to the array's own elements.
        for (GameEntity &ent : g_entities)
            if (ent.inUse && ent.s.eType == ET_ITEM)
                items.push_back(&ent);
        return items;
    }
    // The body runs with p the player.
    std::string Script(const std::string &body) { return RunBodyWith("p = getent(0);\n" + body, Functions); }

    GameEntity *player = nullptr;
    PlayerState *ps = nullptr;
    // As members, the records still exist when TearDown empties the table that was filled from
    // them.
    WeaponDef defs[8];
    std::string fsRoot;
    fstest::OwnFileSystem fileSystem;
};

TEST_F(PlayerWeaponsTest, EveryMethodNeedsAPlayerEntity)
{
    g_entities[5].inUse = 1;
    // The first brace closes the harness's function and b() leaves its last one open for the
    // harness. In b() the failed method yields undefined and log still prints it, so a script
    // error does not keep the rest of the statement from running.
    EXPECT_EQ("ERR entity 5 is not a player\n"
              "ERR entity 5 is not a player\n"
              "undefined\n"
              "ERR not an entity\n",
              Script("thread a(); thread b(); onhudelem();\n"
                     "}\n"
                     "a() { getent(5) disableweapons(); }\n"
                     "b() { log(getent(5) getcurrentweapon()); "));
}

TEST_F(PlayerWeaponsTest, WeaponNamesThatAreNotLoaded)
{
    // "NONE" is found regardless of case, but it is weapon 0 and gets a message of its own. An
    // empty name and a name that is not loaded share the other message, and the failed hasweapon
    // then logs undefined.
    struct Case
    {
        const char *body;
        const char *log;
    } cases[] = {
        {"p giveweapon(\"NONE\");", "ERR Weapon name \"NONE\" is not valid.\n"},
        {"p takeweapon(\"\");",
         "ERR Unknown weapon name \"\": script may need to call PreCacheItem(\"\") during level init.\n"},
        {"log(p hasweapon(\"mp40\"));",
         "ERR Unknown weapon name \"mp40\": script may need to call PreCacheItem(\"mp40\") during level init.\n"
         "undefined\n"},
        // Unknown names thrown down do nothing.
        {"p throwdownweapon(\"mp40\", 10, 20); log(\"quiet\");", "quiet\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(c.log, Script(c.body));
    }
    // The quiet throwdownweapon must not have dropped anything either.
    EXPECT_TRUE(Items().empty());
}

TEST_F(PlayerWeaponsTest, WeaponFlagsLockOnAndQueries)
{
    // 0x1 belongs to none of these methods and must survive throughout. 0x40 is gone after the
    // first script, in which each of the four disable calls adds one bit.
    ps->weapFlags = 0x40 | 0x1;
    EXPECT_EQ("", Script("p disableweapons(); p disableoffhandweapons(); p disableweaponcycling();\n"
                         "p disableturretdismount(); p nightvisionforceoff();"));
    EXPECT_EQ(0x1 | 0x80 | 0x100 | 0x200 | 0x10000, ps->weapFlags);
    EXPECT_EQ("", Script("p enableweapons(); p enableoffhandweapons(); p enableweaponcycling();\n"
                         "p enableturretdismount();"));
    EXPECT_EQ(0x1, ps->weapFlags);

    g_entities[7].inUse = 1;
    // Leftovers of an earlier lock: starting a new one clears 0x2, 0x4 and 0x8, sets 0x1 and keeps
    // 0x10.
    ps->weapLockFlags = 0x2 | 0x4 | 0x8 | 0x10;
    EXPECT_EQ("", Script("p weaponlockstart(getent(7));"));
    EXPECT_EQ(0x1 | 0x10, ps->weapLockFlags);
    EXPECT_EQ(7, ps->weapLockedEntnum);
    EXPECT_EQ("",
              Script("p weaponlockfinalize(getent(7)); p weaponlocknoclearance(1); p weaponlocktargettooclose(0);"));
    // Three calls together take the flags from 0x11 to 0x2b: 0x2, 0x8 and 0x20 are added and 0x10
    // is dropped.
    EXPECT_EQ(0x1 | 0x2 | 0x8 | 0x20, ps->weapLockFlags);
    EXPECT_EQ("", Script("p weaponlockfree();"));
    // Freeing the lock removes 0x1, 0x2 and 0x8 but leaves 0x20 as it was.
    EXPECT_EQ(0x20, ps->weapLockFlags);
    // The locked entity goes to ENTITYNUM_NONE because 0 is a real entity, here the player.
    EXPECT_EQ(ENTITYNUM_NONE, ps->weapLockedEntnum);
    EXPECT_EQ("ERR Incorrect number of parameters.\n", Script("p weaponlockstart();"));

    ps->fWeaponPosFrac = 0.25f;
    const char *queries = "log(p playerads(), p isfiring(), p isthrowinggrenade(), p ismeleeing(), "
                          "p isswitchingweapons());";
    // The rows test the edges of the state ranges: 1 and 4 count as switching, 5 and 6 as firing,
    // 16 and 21 as throwing. 13 and 15 count as melee and as firing at once, while 0, 12 and 22
    // count as nothing.
    struct State
    {
        int state;
        const char *log;
    } states[] = {
        {0, "0.25 0 0 0 0\n"},  {1, "0.25 0 0 0 1\n"},  {4, "0.25 0 0 0 1\n"},  {5, "0.25 1 0 0 0\n"},
        {6, "0.25 1 0 0 0\n"},  {12, "0.25 0 0 0 0\n"}, {13, "0.25 1 0 1 0\n"}, {15, "0.25 1 0 1 0\n"},
        {16, "0.25 0 1 0 0\n"}, {21, "0.25 0 1 0 0\n"}, {22, "0.25 0 0 0 0\n"},
    };
    for (const State &s : states)
    {
        ps->weaponstate = s.state;
        EXPECT_EQ(s.log, Script(queries)) << s.state;
    }
}

TEST_F(PlayerWeaponsTest, SpreadAdsOffhandClassAndActionSlots)
{
    // 63 is the largest spread accepted, and setting it also moves the override state to 2.
    EXPECT_EQ("", Script("p setspreadoverride(63);"));
    EXPECT_EQ(63, ps->spreadOverride);
    EXPECT_EQ(2, ps->spreadOverrideState);
    // The offhand class is compared with its letter case, so "Flash" is refused where "flash"
    // works below. Action slots are numbered from 1 to 4, and both neighbours of that range are
    // tried.
    struct Case
    {
        const char *body;
        const char *log;
    } errors[] = {
        {"p setspreadoverride(64);", "ERR setspreadoverride: spread must be < 64\n"},
        {"p setspreadoverride(0);", "ERR setspreadoverride: spread must be > 0\n"},
        {"p setspreadoverride(5, 6);", "ERR USAGE: <player> setspreadoverride( <spread> )\n"},
        {"p allowads();", "ERR USAGE: <player> allowads( <boolean> )\n"},
        {"p setoffhandsecondaryclass(\"Flash\");", "ERR Must specify either 'smoke' or 'flash' to set toggle to.\n"},
        {"p setoffhandsecondaryclass();", "ERR Incorrect number of parameters.\n"},
        {"p setactionslot(5, \"\");", "ERR Invalid slot (5) given, expecting 1 - 4\n"},
        {"p setactionslot(0, \"\");", "ERR Invalid slot (0) given, expecting 1 - 4\n"},
        {"p setactionslot(1, \"altweapon\");",
         "ERR Invalid option: expected \"weapon\", \"altweapon\", or \"nightvision\".\n"},
    };
    for (const Case &c : errors)
    {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(c.log, Script(c.body));
    }
    // None of the refused calls may have replaced the spread set at the start.
    EXPECT_EQ(63, ps->spreadOverride);

    // An argument is refused only after the reset.
    ps->aimSpreadScale = 10.0f;
    // The call both fails and takes effect: the state becomes 1 and the scale goes from 10 to 255
    // although the error is logged.
    EXPECT_EQ("ERR USAGE: <player> resetspreadoverride()\n", Script("p resetspreadoverride(1);"));
    EXPECT_EQ(1, ps->spreadOverrideState);
    EXPECT_EQ(255.0f, ps->aimSpreadScale);

    EXPECT_EQ("", Script("p allowads(0);"));
    // The flag means "not allowed", so allowads(0) sets it and allowads(1) clears it.
    EXPECT_EQ(0x20, ps->weapFlags & 0x20);
    EXPECT_EQ("", Script("p allowads(1);"));
    EXPECT_EQ(0, ps->weapFlags & 0x20);

    // The first answer comes before any call that sets the class, so smoke is what a new player
    // has.
    EXPECT_EQ("smoke\nflash\nsmoke\n",
              Script("log(p getoffhandsecondaryclass()); p setoffhandsecondaryclass(\"flash\");"
                     "log(p getoffhandsecondaryclass()); p setoffhandsecondaryclass(\"smoke\");"
                     "log(p getoffhandsecondaryclass());"));

    // "AltMode" shows that the option's letter case is ignored. Script slots count from 1 and the
    // arrays from 0, so slot 1 is element 0 and slot 3 is element 2.
    EXPECT_EQ("", Script("p setactionslot(1, \"AltMode\"); p setactionslot(3, \"nightvision\"); "
                         "p setactionslot(4, \"\");"));
    // 9 is a mark: the slot was already 0, so without it the clearing by an empty option could not
    // be seen.
    ps->actionSlotType[3] = 9;
    EXPECT_EQ("", Script("p setactionslot(4, \"\");"));
    EXPECT_EQ(2, ps->actionSlotType[0]);
    EXPECT_EQ(3, ps->actionSlotType[2]);
    EXPECT_EQ(0, ps->actionSlotType[3]);
    // A name without a file is answered by the default weapon; "none" is
    // weapon 0, which the slot refuses.
    EXPECT_EQ("ERR Weapon name \"none\" is not valid.\n", Script("p setactionslot(2, \"weapon\", \"none\");"));
}

// The tests below register weapons in the weapon table.

TEST_F(PlayerWeaponsTest, GiveWeaponModelVariants)
{
    // The weapon has models 0, 3 and 15 only. The cases depend on those gaps: 5 lies in range but
    // has no model, while 16 and -1 lie outside.
    WeaponDef &gun = Def(0, "gun", "gunammo", 30, 120, 60);
    gun.gunModel[3] = kModel;
    gun.gunModel[15] = kModel;
    const int weapon = Register(0);
    ASSERT_EQ(1, weapon);
    struct Case
    {
        // An unusable variant is no error: the weapon is given all the same, with model 0. One
        // argument too many, as in (\"gun\", 3, 1), also gives model 0.
        const char *body;
        int variant;
    } cases[] = {
        {"p giveweapon(\"gun\", 3);", 3}, {"p giveweapon(\"GUN\", 15);", 15}, {"p giveweapon(\"gun\", 16);", 0},
        {"p giveweapon(\"gun\", 5);", 0}, {"p giveweapon(\"gun\", -1);", 0},  {"p giveweapon(\"gun\", 3, 1);", 0},
        {"p giveweapon(\"gun\");", 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.body);
        // The weapon is taken away so that each row gives it anew, and 9 is stored as its model so
        // that an expected 0 has to be written by the call.
        memset(ps->weapons, 0, sizeof(ps->weapons));
        ps->weaponmodels[weapon] = 9;
        EXPECT_EQ("", Script(c.body));
        EXPECT_TRUE(Owns(weapon));
        EXPECT_EQ(c.variant, ps->weaponmodels[weapon]);
    }
}

TEST_F(PlayerWeaponsTest, GiveWeaponGivesStartAmmoOnce)
{
    // Clip 30, maximum 120, start 60. The start amount includes the first clip, so a new owner
    // gets 30 loaded and 30 in reserve.
    Def(0, "gun", "gunammo", 30, 120, 60);
    const int weapon = Register(0);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    EXPECT_EQ("", Script("p giveweapon(\"gun\");"));
    // A weapon new to the player gets its start ammunition with a full clip.
    EXPECT_EQ(30, ps->ammoclip[def->clipIndex]);
    EXPECT_EQ(30, ps->ammo[def->ammoIndex]);

    // Given again it only tops the reserve up, without touching the clip.
    ps->ammo[def->ammoIndex] = 10;
    // A nearly empty clip shows the difference: the reserve goes from 10 to the full 60, and the 2
    // rounds loaded are neither counted nor added to.
    ps->ammoclip[def->clipIndex] = 2;
    EXPECT_EQ("", Script("p giveweapon(\"gun\");"));
    EXPECT_EQ(60, ps->ammo[def->ammoIndex]);
    EXPECT_EQ(2, ps->ammoclip[def->clipIndex]);

    // Nothing missing: givestartammo still fills the clip from the reserve.
    ps->ammo[def->ammoIndex] = 60;
    EXPECT_EQ("", Script("p givestartammo(\"gun\");"));
    EXPECT_EQ(30, ps->ammoclip[def->clipIndex]);
    // The clip holds 2 and takes 28 more from the reserve: 60 - 28 = 32.
    EXPECT_EQ(32, ps->ammo[def->ammoIndex]);
}

TEST_F(PlayerWeaponsTest, StartAmmoMissingCountsOtherClipsOfTheSameAmmo)
{
    Def(0, "rifle", "762", 10, 200, 50);
    Def(1, "carbine", "762", 20, 200, 40);
    // Same ammunition but a clip of its own. The name must change before Register, which is where
    // the clip index comes from.
    defs[1].clipName = "carbineclip";
    Def(2, "pistol", "9mm", 8, 64, 16);
    const int rifle = Register(0);
    const int carbine = Register(1);
    const int pistol = Register(2);
    const WeaponDef *r = BG_GetWeaponDef(rifle);
    const WeaponDef *c = BG_GetWeaponDef(carbine);
    const WeaponDef *p = BG_GetWeaponDef(pistol);
    // The sums below hold only if the two guns share a reserve but not a clip, so the test stops
    // here if they do not.
    ASSERT_EQ(r->ammoIndex, c->ammoIndex);
    ASSERT_NE(r->clipIndex, c->clipIndex);
    Give(rifle);
    Give(carbine);
    Give(pistol);
    ps->ammo[r->ammoIndex] = 15;
    ps->ammoclip[c->clipIndex] = 45;    // 5 beyond the carbine's own start
    ps->ammoclip[p->clipIndex] = 100;   // another ammunition: not counted
    // The rifle starts with 50. The reserve holds 15, and the carbine's clip holds 45 - 40 = 5
    // more than its own start, so 50 - 20 = 30 are missing.
    EXPECT_EQ(50 - (15 + 5), G_StartAmmoMissing(rifle, ps));
    ps->ammoclip[c->clipIndex] = 0;   // 40 short of the carbine's start
    // The empty carbine clip counts as 0 - 40, which outweighs the 15 in reserve. The total is
    // held at zero, so no more than the full 50 can be missing.
    EXPECT_EQ(50, G_StartAmmoMissing(rifle, ps));
    // The 100 rounds in the pistol's own clip do not count towards its start amount, so all 16 are
    // missing.
    EXPECT_EQ(16, G_StartAmmoMissing(pistol, ps));
}

TEST_F(PlayerWeaponsTest, StartAmmoFollowsTheOwnedAlternateChain)
{
    // The grenade launcher registers first; its way back to the rifle is
    // set once both are in the table.
    Def(1, "gl", "grenade", 1, 5, 3).inventoryType = WEAPINVENTORY_ALTMODE;
    const int gl = Register(1);
    Def(0, "gl_rifle", "762", 10, 100, 30).altWeapon = "gl";
    const int rifle = Register(0);
    // Registering the rifle turned the name in altWeapon into an index, which works because the
    // launcher was already in the table.
    ASSERT_EQ(gl, BG_GetWeaponDef(rifle)->altWeaponIndex);
    // Closes the loop by hand: rifle to launcher and back to rifle. A walk along the chain that
    // did not remember its start would not end.
    defs[1].altWeaponIndex = rifle;
    EXPECT_EQ("", Script("p giveweapon(\"gl_rifle\");"));
    EXPECT_TRUE(Owns(gl));
    // The chain back to the first weapon ends the walk: each weapon once.
    EXPECT_EQ(3, BG_GetTotalAmmo(gl, ps));
    EXPECT_EQ(30, BG_GetTotalAmmo(rifle, ps));
    // The launcher is left out of the primaries because its inventory type is the alternate mode.
    // The full list has both, in the order of their indices.
    EXPECT_EQ("gl_rifle\n", Script("p switchtoweapon(\"gl_rifle\"); list = p getweaponslistprimaries(); "
                                   "for (i = 0; i < list.size; i++) log(list[i]);"));
    EXPECT_EQ("gl\ngl_rifle\n", Script("list = p getweaponslist(); for (i = 0; i < list.size; i++) log(list[i]);"));
}

TEST_F(PlayerWeaponsTest, AmmunitionSettersAndGetters)
{
    Def(0, "gun", "gunammo", 30, 120, 60);
    // Clip-only with a clip of 1 and a maximum of 4; the two differ so that the checks below can
    // tell which limit applies.
    Def(1, "frag", "frag", 1, 4, 2).clipOnly = 1;
    defs[1].offhandClass = OFFHAND_CLASS_FRAG_GRENADE;
    defs[1].inventoryType = WEAPINVENTORY_OFFHAND;
    const int gun = Register(0);
    const int frag = Register(1);
    const WeaponDef *g = BG_GetWeaponDef(gun);
    const WeaponDef *f = BG_GetWeaponDef(frag);

    // Not owned: both fractions are 1.
    EXPECT_EQ("1 1\n", Script("log(p getfractionmaxammo(\"gun\"), p getfractionstartammo(\"gun\"));"));
    Give(gun);
    Give(frag);
    // Give sets ownership without ammunition, so an owned weapon starts at 0 where an unowned one
    // answered 1.
    EXPECT_EQ("0 0\n", Script("log(p getfractionmaxammo(\"gun\"), p getfractionstartammo(\"gun\"));"));

    // Values are held between 0 and the clip size: 45 becomes 30 and -3 becomes 0. The last number
    // is the stock, still empty.
    EXPECT_EQ("30 30\n0 0\n", Script("p setweaponammoclip(\"gun\", 45); log(p getweaponammoclip(\"gun\"), "
                                     "p getweaponammoclip(\"gun\"));"
                                     "p setweaponammoclip(\"gun\", -3); log(p getweaponammoclip(\"gun\"), "
                                     "p getweaponammostock(\"gun\"));"));
    // Subtracting 0.5 leaves 0.5, so the fraction is 1: the reserve is at its maximum of 120 while
    // the clip is empty.
    EXPECT_EQ("120 0.5 1\n", Script("p setweaponammostock(\"gun\", 500); p setweaponammostock(\"gun\", 120);"
                                    "log(p getweaponammostock(\"gun\"), p getfractionmaxammo(\"gun\") - 0.5, "
                                    "p anyammoforweaponmodes(\"gun\"));"));
    EXPECT_EQ(120, ps->ammo[g->ammoIndex]);
    EXPECT_EQ("", Script("p setweaponammostock(\"gun\", -5);"));
    EXPECT_EQ(0, ps->ammo[g->ammoIndex]);
    EXPECT_EQ("0\n", Script("log(p anyammoforweaponmodes(\"gun\"));"));

    // A clip-only weapon keeps its stock in the clip, up to the room left.
    EXPECT_EQ("1 1 0.25\n", Script("p setweaponammostock(\"frag\", 1); log(p getweaponammostock(\"frag\"), "
                                   "p getweaponammoclip(\"frag\"), p getfractionmaxammo(\"frag\") / 4);"));
    EXPECT_EQ(1, ps->ammoclip[f->clipIndex]);

    // givemaxammo fills the reserve to the maximum without the clip.
    ps->ammo[g->ammoIndex] = 20;
    // Starts from 20 so that the rise to 120 is visible; the clip stays at the 0 set earlier.
    EXPECT_EQ("", Script("p givemaxammo(\"gun\");"));
    EXPECT_EQ(120, ps->ammo[g->ammoIndex]);
    EXPECT_EQ(0, ps->ammoclip[g->clipIndex]);
}

TEST_F(PlayerWeaponsTest, NoClipMeansNoClipSlotInEveryMethod)
{
    WeaponDef &knife = Def(0, "knife", "knife", 0, 0, 0);
    knife.unlimitedAmmo = 1;
    const int weapon = Register(0);
    ASSERT_LT(BG_GetWeaponDef(weapon)->clipIndex, 1);
    Give(weapon);
    ps->weapon = weapon;
    // The slots just before the clips are the last reserves.
    ps->ammo[MAX_AMMO_INDEXES - 1] = 77;
    // Setting the clip does nothing and logs no error, and both getters answer 0, including the
    // one for the weapon in hand.
    EXPECT_EQ("0 0\n", Script("p setweaponammoclip(\"knife\", 5); log(p getweaponammoclip(\"knife\"), "
                              "p getcurrentweaponclipammo());"));
    EXPECT_EQ(77, ps->ammo[MAX_AMMO_INDEXES - 1]);

    // A record whose slots lie outside the arrays is read as empty.
    WeaponDef &odd = Def(1, "odd", "odd", 5, 10, 3);
    const int oddWeapon = Register(1);
    // The lookup returns a const record, so the cast is needed to damage the indices after
    // registration has filled them in.
    WeaponDef *oddDef = const_cast<WeaponDef *>(BG_GetWeaponDef(oddWeapon));
    oddDef->clipIndex = -1;
    oddDef->ammoIndex = -1;
    (void)odd;
    Give(oddWeapon);
    EXPECT_EQ("0 0 0\n", Script("p setweaponammostock(\"odd\", 4); log(p getweaponammoclip(\"odd\"), "
                                "p getweaponammostock(\"odd\"), p anyammoforweaponmodes(\"odd\"));"));
    EXPECT_EQ(77, ps->ammo[MAX_AMMO_INDEXES - 1]);
    // With no valid slot there is nothing to count as held, so the whole start amount of 3 is
    // missing.
    EXPECT_EQ(3, G_StartAmmoMissing(oddWeapon, ps));
}

TEST_F(PlayerWeaponsTest, CurrentWeaponOffhandAndSwitching)
{
    Def(0, "gun", "gunammo", 30, 120, 60);
    Def(1, "smoke", "smoke", 1, 2, 1).offhandClass = OFFHAND_CLASS_SMOKE_GRENADE;
    const int gun = Register(0);
    const int smoke = Register(1);
    // With nothing held, both names are "none" and the clip reads 0, without an error.
    EXPECT_EQ("none none 0\n", Script("log(p getcurrentweapon(), p getcurrentoffhand(), "
                                      "p getcurrentweaponclipammo());"));
    // While the player state has no weapon, the one asked for in the last command is the answer.
    // Once ps->weapon is set below it takes precedence, even though the command still names the
    // gun.
    player->client->cmd.weapon = (uint8_t)gun;
    EXPECT_EQ("gun\n", Script("log(p getcurrentweapon());"));
    ps->weapon = smoke;
    ps->offHandIndex = smoke;
    EXPECT_EQ("smoke smoke\n", Script("log(p getcurrentweapon(), p getcurrentoffhand());"));

    // Switching to a weapon the player does not own returns 0 and sends nothing to the client,
    // which the empty command list confirms.
    EXPECT_EQ("0 0\n", Script("log(p switchtoweapon(\"gun\"), p switchtooffhand(\"smoke\"));"));
    EXPECT_EQ(0, testsvring::Count());
    Give(gun);
    Give(smoke);
    EXPECT_EQ("1\n1\n", Script("log(p switchtoweapon(\"gun\")); log(p switchtooffhand(\"smoke\"));"));
    ASSERT_EQ(2, testsvring::Count());
    // The switch itself is left to the client: the server sends a letter and the weapon index, "a"
    // for a weapon and "C" for an offhand one.
    EXPECT_EQ("a " + std::to_string(gun), testsvring::Get(0)->text);
    EXPECT_EQ("C " + std::to_string(smoke), testsvring::Get(1)->text);
    EXPECT_EQ(0, testsvring::Get(0)->clientNum);
    EXPECT_EQ(1, testsvring::Get(1)->type);
    // The gun is owned, so the refusal comes from its lack of an offhand class.
    EXPECT_EQ("ERR gun is not a valid offhand weapon\n", Script("p switchtooffhand(\"gun\");"));
    EXPECT_EQ("1\n", Script("log(p hasweapon(\"Smoke\"));"));
}

TEST_F(PlayerWeaponsTest, TakingThrowingAndForcingAnimations)
{
    Def(0, "gun", "gunammo", 30, 120, 60);
    Def(1, "pistol", "9mm", 8, 64, 16);
    const int gun = Register(0);
    const int pistol = Register(1);
    Give(gun);
    Give(pistol);
    ps->weapon = gun;
    // A nonzero model and a partly used clip show that both travel with the dropped item.
    ps->weaponmodels[pistol] = 4;
    ps->ammoclip[BG_GetWeaponDef(pistol)->clipIndex] = 5;
    EntHandle_Init();   // the dropped-weapon slots
    memset(level.entityHandles, 0, sizeof(level.entityHandles));
    // The pistol leaves with its clip and model: the first speed up, the
    // second along the view.
    EXPECT_EQ("", Script("p throwdownweapon(\"pistol\", 10.5, 20, \"TAG_Flash\");"));
    std::vector<GameEntity *> items = Items();
    ASSERT_EQ(1u, items.size());
    // The item index packs two numbers, the weapon plus 128 times its model. The pistol is weapon
    // 2, so 2 + 128 * 4 is 514.
    EXPECT_EQ(pistol + 128 * 4, items[0]->s.index);
    EXPECT_EQ(5, items[0]->kind.item.slots[0].clipAmmo);
    EXPECT_FLOAT_EQ(21.0f, items[0]->s.lerp.pos.trDelta[0]);
    EXPECT_FLOAT_EQ(10.5f, items[0]->s.lerp.pos.trDelta[2]);
    EXPECT_FALSE(Owns(pistol));
    // Not held any more: nothing to throw.
    EXPECT_EQ("", Script("p throwdownweapon(\"pistol\", 0, 0);"));
    EXPECT_EQ(1u, Items().size());
    // The rest of the test needs the pistol again.
    Give(pistol);

    EXPECT_EQ("ERR Animation name \"idle\" is not supported by this function.\n",
              Script("p forceviewmodelanimation(\"gun\", \"idle\");"));
    // An animation name that is refused must not leave the forcing flag set.
    EXPECT_EQ(0, ps->weapFlags & 0x8000);
    EXPECT_EQ("", Script("p forceviewmodelanimation(\"pistol\", \"Reload\");"));
    EXPECT_EQ(0x8000, ps->weapFlags & 0x8000);
    EXPECT_EQ(pistol, ps->forcedViewAnimWeapon);
    // The animation is stored as a weapon state, 7 for reload and 5 for fire, and the names match
    // in any letter case. A new call replaces the one before.
    EXPECT_EQ(7, ps->forcedViewAnimWeaponState);
    EXPECT_EQ("", Script("p forceviewmodelanimation(\"gun\", \"FIRE\");"));
    EXPECT_EQ(5, ps->forcedViewAnimWeaponState);

    EXPECT_EQ("", Script("p setactionslot(2, \"weapon\", \"pistol\");"));
    // The slot keeps its type apart from its parameter, which is the weapon index. Slot 2 is
    // element 1.
    EXPECT_EQ(1, ps->actionSlotType[1]);
    EXPECT_EQ(pistol, ps->actionSlotParam[1]);

    EXPECT_EQ("", Script("p takeweapon(\"pistol\");"));
    EXPECT_FALSE(Owns(pistol));
    EXPECT_TRUE(Owns(gun));
    EXPECT_EQ("", Script("p takeallweapons();"));
    EXPECT_FALSE(Owns(gun));
    // Taking all weapons also clears the weapon in hand, so the player is not left holding one
    // that is no longer owned.
    EXPECT_EQ(0, ps->weapon);
}

TEST_F(PlayerWeaponsTest, WhileTheLevelStartsUnknownWeaponsAreLookedForButHasWeaponOnlyAsks)
{
    level.initializing = 1;
    // Even during level start hasweapon does not load a weapon by name, so an unknown one remains
    // an error.
    EXPECT_EQ("ERR Unknown weapon name \"gun\": script may need to call PreCacheItem(\"gun\") during level init.\n",
              Script("p hasweapon(\"gun\");"));
    Def(0, "gun", "gunammo", 30, 120, 60);
    const int gun = Register(0);
    EXPECT_TRUE(G_IsWeaponItemRegistered(gun));
    // The name is now known but the player lacks the weapon, so the answer is 0 and not an error.
    // giveweapon then hands it over in the same script.
    EXPECT_EQ("0\n", Script("log(p hasweapon(\"gun\")); p giveweapon(\"gun\");"));
    EXPECT_TRUE(Owns(gun));
}

TEST_F(PlayerWeaponsTest, LevelStartResetsAnEmptyWeaponTableAndNamesWeapons)
{
    Def(0, "gun", "gunammo", 30, 120, 60);
    const int gun = Register(0);
    EXPECT_STREQ("gun", G_GetWeaponName(gun));
    EXPECT_STREQ("none", G_GetWeaponName(0));
    // An index past the end of the table is answered with "none" and is not read as a record.
    EXPECT_STREQ("none", G_GetWeaponName(gun + 1));
    // Weapons loaded (by the client game of the process) are kept.
    G_SetupWeaponDef();
    EXPECT_TRUE(G_IsWeaponItemRegistered(gun));
    EXPECT_EQ(gun, BG_FindWeaponIndexForName("gun"));

    // A count of 0 makes the table look empty, the case in which G_SetupWeaponDef clears it and
    // takes ownership.
    bg_weaponTable.count = 0;
    level.initializing = 0;
    G_SetupWeaponDef();
    EXPECT_TRUE(G_OwnsWeaponTable());
    EXPECT_TRUE(G_IsWeaponItemRegistered(0));
    // The marks for registered items are rebuilt too: only weapon 0 has one now, so the gun's old
    // index no longer counts as registered.
    EXPECT_FALSE(G_IsWeaponItemRegistered(gun));
    EXPECT_EQ(0, BG_GetNumWeapons());
    // A name that is not found gives 0, the index of "none".
    EXPECT_EQ(0, BG_FindWeaponIndexForName("gun"));
}
}   // namespace
