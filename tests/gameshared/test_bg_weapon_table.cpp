// The weapon table and the ammunition rules: names to indexes, registration
// with its shared slots and on-demand alternates, the drop errors of missing
// variants, the table's limit, and the reserve, clip and offhand rules over a
// player state.
#include <gtest/gtest.h>

#include <string.h>

#include <deque>
#include <string>
#include <vector>

#include "core/core.h"
#include "database/database.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "tests/support/test_console.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_scr_strings.h"

namespace
{
using testerrors::RaiseOf;

// Hand-built records registered into a table that starts as a level does:
// entry 0 the "none" weapon and every slot count at 1.
class WeaponTableTest : public ::testing::Test
{
protected:
    // Runs before each test and resets state that outlives a fixture: the dvars, the global weapon
    // table, the static index list and the console text. The zeroed player state and the table
    // holding only entry 0 are the starting point for every index and slot number expected below.
    void SetUp() override
    {
        // The dvars come first because the lines below set theirs by name.
        BG_RegisterDvars();
        if (!Dvar_FindVar("developer"))
            Dvar_RegisterInt("developer", 0, 0, 2, 0, "");
        Dvar_SetIntByName("developer", 1);
        Dvar_SetFromStringByName("player_clipSizeMultiplier", "1", DVAR_SOURCE_INTERNAL);
        bg_weaponTable = WeaponTable{};
        // Entry 0 points at this fixture member, not at a copy, so tests can compare against its
        // address. TearDown empties the table before the member is destroyed.
        none = Blank("none");
        bg_weaponTable.defs[0] = &none;
        // Slot 0 of each slot table belongs to "none" as well. With the counts at 1, the first
        // weapon that needs a slot gets number 1.
        for (WeaponDef **entry : {&bg_weaponTable.ammoTypes[0], &bg_weaponTable.clips[0],
                                  &bg_weaponTable.sharedAmmoCaps[0], &bg_weaponTable.overheats[0]})
            *entry = &none;
        bg_weaponTable.ammoTypeCount = bg_weaponTable.clipCount = 1;
        bg_weaponTable.sharedAmmoCapCount = bg_weaponTable.overheatCount = 1;
        // The whole state is zeroed as raw memory because one test later compares two states with
        // memcmp.
        memset(&ps, 0, sizeof(ps));
        // The list is static and would otherwise still hold the indexes recorded by the previous
        // test.
        registered.clear();
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    // Detaches the console capture, puts the dvars back and empties the table. The table holds raw
    // pointers into the fixture's pool and its "none" record, and both die with the fixture.
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        Dvar_SetIntByName("developer", 0);
        Dvar_SetFromStringByName("player_clipSizeMultiplier", "1", DVAR_SOURCE_INTERNAL);
        bg_weaponTable = WeaponTable{};
    }

    // Builds a zeroed record and then gives each of its name fields a string, so that no lookup by
    // name meets a null pointer. Tests change only the fields they are about.
    static WeaponDef Blank(const char *name)
    {
        WeaponDef def{};
        def.internalName = name;
        def.ammoName = "";
        def.clipName = "";
        def.sharedAmmoCapName = "";
        def.altWeapon = "";
        def.standMountedWeapdef = def.crouchMountedWeapdef = def.proneMountedWeapdef = "";
        return def;
    }
    // A record kept for the test's length, named and with its ammunition.
    WeaponDef *Def(const char *name, const char *ammo, int maxAmmo, int clipSize)
    {
        // A deque keeps references to its elements valid across push_back, so pointers returned
        // earlier, and those held by the weapon table, survive later calls. A vector could move
        // the records when it grows.
        pool.push_back(Blank(name));
        WeaponDef *def = &pool.back();
        def->ammoName = ammo;
        // The clip takes the ammunition's name by default. A test that wants a shared reserve with
        // separate clips changes clipName before registering.
        def->clipName = ammo;
        def->maxAmmo = maxAmmo;
        def->clipSize = clipSize;
        return def;
    }
    // Registers with the recording callback, so the list also shows the order in which weapons
    // entered the table.
    int Register(WeaponDef *def) { return BG_RegisterWeapon(def, &Remember); }
    // Marks a weapon as owned without giving it ammunition. Ownership is one bit per index in
    // 32-bit words: index 37 is word 1, bit 5. The index is not checked, so it must lie within the
    // array.
    void Give(int weapon) { ps.weapons[weapon >> 5] |= 1u << (weapon & 31); }
    bool Has(int weapon) const { return (ps.weapons[weapon >> 5] >> (weapon & 31)) & 1u; }
    // Static because it is handed over as a plain function pointer without a fixture instance. The
    // list it fills has to be static for the same reason.
    static void Remember(int index) { registered.push_back(index); }

    WeaponDef none;
    // Owns the records made by Def. The weapon table only points at them, so nothing may be
    // removed from here while a test runs.
    std::deque<WeaponDef> pool;
    PlayerState ps;
    static inline std::vector<int> registered;
};

TEST_F(WeaponTableTest, NamesFindRegisteredWeaponsAndNoneIsNeverLoaded)
{
    const int rifle = Register(Def("kar98k", "kar98k", 60, 5));
    const int pistol = Register(Def("colt", "colt", 21, 7));
    // Entry 0 is taken, so the first two registrations get 1 and 2. The weapon count leaves entry
    // 0 out and therefore equals the highest index in use.
    EXPECT_EQ(1, rifle);
    EXPECT_EQ(2, pistol);
    EXPECT_EQ(2, BG_GetNumWeapons());
    EXPECT_EQ((std::vector<int>{1, 2}), registered);

    EXPECT_EQ(pistol, BG_FindWeaponIndexForName("COLT"));
    EXPECT_EQ(pistol, BG_GetWeaponIndexForName("Colt", nullptr));
    EXPECT_EQ(0, BG_FindWeaponIndexForName(nullptr));
    EXPECT_EQ(0, BG_FindWeaponIndexForName("none")) << "entry 0 is not searched";
    // These names give 0 straight away. The callback is passed so that the call is one that could
    // register a weapon, and the unchanged count below shows that it did not.
    for (const char *name : {"NONE", "none", "", static_cast<const char *>(nullptr)})
        EXPECT_EQ(0, BG_GetWeaponIndexForName(name, &Remember)) << (name ? name : "null");
    EXPECT_EQ(std::string::npos, testconsole::g_console.find("Couldn't find weapon")) << "nothing was looked for";
    EXPECT_EQ(2, BG_GetNumWeapons());

    EXPECT_EQ(rifle, BG_GetWeaponIndexForDef(BG_GetWeaponDef(rifle)));
    WeaponDef stranger = Blank("stranger");
    EXPECT_EQ(0, BG_GetWeaponIndexForDef(&stranger));
    // With two weapons registered, 3 is the first unused entry, 127 the last entry of the table
    // and 128 the first index past it. Each of them yields the "none" record instead of a null
    // pointer, so callers always get a record to read.
    for (int index : {-1, 3, 127, 128, 100000})
        EXPECT_EQ(&none, BG_GetWeaponDef(index)) << index;

    // The same state answers with the weapon in hand or with the offhand, depending only on the
    // offhand flag.
    ps.weapon = rifle;
    ps.offHandIndex = pistol;
    EXPECT_EQ(rifle, BG_GetPlayerWeaponIndex(&ps));
    ps.weapFlags = WEAPFLAG_OFFHAND_IN_USE;
    EXPECT_EQ(pistol, BG_GetPlayerWeaponIndex(&ps));

    Give(pistol);
    // Sets an ownership bit for an index that no weapon holds yet. The check must look at the
    // weapon count as well as the bit.
    Give(3);
    EXPECT_TRUE(BG_PlayerHasValidWeapon(pistol, &ps));
    EXPECT_FALSE(BG_PlayerHasValidWeapon(rifle, &ps));
    EXPECT_FALSE(BG_PlayerHasValidWeapon(3, &ps)) << "owned but beyond the count";
    // These indexes have to be refused before the bit is looked up: 128 would select word 4 of the
    // ownership array and -1 the word in front of it.
    for (int index : {-1, 128, 1000})
        EXPECT_FALSE(BG_PlayerHasValidWeapon(index, &ps)) << index;
}

// Registers seven weapons whose names overlap in chosen ways and checks the slot each one gets.
// Slots are handed out in registration order, and a name already seen reuses its slot, so
// reordering the list below changes the expected numbers.
TEST_F(WeaponTableTest, RegistrationDerivesTheSharedSlots)
{
    WeaponDef *garand = Def("m1garand", "30cal", 96, 8);
    WeaponDef *bar = Def("bar", "30cal", 140, 20);
    // The bar draws on the garand's reserve but has a clip of its own, so it shares ammo slot 1
    // and opens clip slot 2.
    bar->clipName = "bar_clip";
    WeaponDef *garandScoped = Def("m1garand_scoped", "30cal", 96, 8);
    garandScoped->clipName = "30cal";
    WeaponDef *flamer = Def("m2_flamethrower", "fuel", 0, 100);
    // Unlimited ammunition is what denies this weapon a clip slot, for its clip size is 100. The
    // mg42 below has no such flag and gets clip slot 3, the next free number after the bar's 2.
    flamer->unlimitedAmmo = 1;
    flamer->overheatWeapon = 1;
    WeaponDef *mg = Def("mg42", "mg42", 0, 200);
    mg->overheatWeapon = 1;
    WeaponDef *frag = Def("frag", "frag", 4, 1);
    frag->sharedAmmoCapName = "Grenades";
    frag->sharedAmmoCap = 6;
    WeaponDef *sticky = Def("sticky", "sticky", 4, 1);
    // The cap's name differs from the frag's only in case, and both records still land in cap slot
    // 1.
    sticky->sharedAmmoCapName = "GRENADES";
    sticky->sharedAmmoCap = 6;
    for (WeaponDef *def : {garand, bar, garandScoped, flamer, mg, frag, sticky})
        Register(def);

    // Expected slots for each record, with -1 for a weapon that has no slot of that kind. The
    // table is used twice, after registration and again after the rebuild.
    const struct
    {
        const WeaponDef *def;
        int ammo, clip, cap, heat;
    } cases[] = {
        {garand, 1, 1, -1, -1}, {bar, 1, 2, -1, -1}, {garandScoped, 1, 1, -1, -1}, {flamer, 2, -1, -1, 1},
        {mg, 3, 3, -1, 2},      {frag, 4, 4, 1, -1}, {sticky, 5, 5, 1, -1},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.def->internalName);
        EXPECT_EQ(c.ammo, c.def->ammoIndex);
        EXPECT_EQ(c.clip, c.def->clipIndex);
        EXPECT_EQ(c.cap, c.def->sharedAmmoCapIndex);
        EXPECT_EQ(c.heat, c.def->heatIndex);
    }
    // Six is the "none" entry plus 30cal, fuel, mg42, frag and sticky.
    EXPECT_EQ(6, bg_weaponTable.ammoTypeCount);
    // A slot keeps the first record registered under its name: ammo slot 1 holds the garand
    // although two more weapons use it.
    EXPECT_EQ(garand, bg_weaponTable.ammoTypes[1]);
    EXPECT_EQ(frag, bg_weaponTable.sharedAmmoCaps[1]);
    EXPECT_EQ(mg, bg_weaponTable.overheats[2]);
    // Each flag row has one column per weapon index. The seventh weapon's column is set in every
    // row, and the column after it is untouched.
    for (int row = 0; row < WEAPON_FLAG_ROWS; ++row)
    {
        EXPECT_EQ(1, bg_weaponTable.flagRows[row][7]) << row;
        EXPECT_EQ(0, bg_weaponTable.flagRows[row][8]) << row;
    }
    // The printed line pairs the later record's name with its own spelling of the cap.
    EXPECT_NE(std::string::npos, testconsole::g_console.find("sticky: GRENADES\n")) << testconsole::g_console;

    // Zones changed: the fired sets go and the slots come out the same.
    bg_weaponTable.firedWeapons[2][1] = 0x10;
    // The count and one record's slot are spoiled on purpose. The rebuild has to derive both again
    // from the registered records; if it carried on from the old count, new slots would begin at
    // 40.
    bg_weaponTable.ammoTypeCount = 40;
    garand->ammoIndex = 99;
    BG_RebuildWeaponTables();
    EXPECT_EQ(0u, bg_weaponTable.firedWeapons[2][1]);
    EXPECT_EQ(6, bg_weaponTable.ammoTypeCount);
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.def->internalName);
        EXPECT_EQ(c.ammo, c.def->ammoIndex);
        EXPECT_EQ(c.clip, c.def->clipIndex);
        EXPECT_EQ(c.cap, c.def->sharedAmmoCapIndex);
        EXPECT_EQ(c.heat, c.def->heatIndex);
    }
}

// The cap belongs to the slot, not to one weapon, so a second record naming the same cap with
// another size is refused at registration. Here 8 meets the 6 that the frag brought.
TEST_F(WeaponTableTest, SharedCapsMustAgree)
{
    WeaponDef *frag = Def("frag", "frag", 4, 1);
    frag->sharedAmmoCapName = "grenades";
    frag->sharedAmmoCap = 6;
    WeaponDef *smoke = Def("smoke", "smoke", 4, 1);
    // Another spelling of the same cap. If case mattered, the two would get separate slots and no
    // mismatch would arise.
    smoke->sharedAmmoCapName = "Grenades";
    smoke->sharedAmmoCap = 8;
    Register(frag);
    // RaiseOf runs the registration and hands back the error's code and message, so the test can
    // go on after a drop error.
    testerrors::Raised raised = RaiseOf([&] { Register(smoke); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(ERR_LITERAL_MARKER "Shared ammo cap mismatch for \"Grenades\" shared ammo cap: 'smoke\" set it to 8, "
                                 "but \"frag\" already set it to 6.\n",
              raised.message);
}

TEST_F(WeaponTableTest, ARegistrationBeyondTheTableIsADropError)
{
    // Fills entries 1 to 127. The records share one name, so registration itself does not refuse a
    // repeated name, and all of them use a single ammo slot.
    for (int i = 1; i < MAX_WEAPONS; ++i)
        ASSERT_EQ(i, Register(Def("gun", "gun", 10, 5)));
    EXPECT_EQ(MAX_WEAPONS - 1, BG_GetNumWeapons());

    // Its ammunition name is new. Had registration derived slots before testing the limit, the
    // ammo type count would have risen from 2 to 3.
    WeaponDef *extra = Def("one_too_many", "extra", 10, 5);
    testerrors::Raised raised = RaiseOf([&] { Register(extra); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(ERR_LITERAL_MARKER "Too many weapons: no more than 127 may be registered (registering 'one_too_many')",
              raised.message);
    EXPECT_EQ(MAX_WEAPONS - 1, BG_GetNumWeapons());
    // The weapon at index i is pool element i - 1, so index 127 is element 126.
    EXPECT_EQ(MAX_WEAPONS - 1, BG_GetWeaponIndexForDef(&pool[MAX_WEAPONS - 2]));
    EXPECT_EQ(0, BG_GetWeaponIndexForDef(extra));
    EXPECT_EQ(2, bg_weaponTable.ammoTypeCount) << "no slot was derived for it";
}

// Alternates and mounted variants are stored as names and turned into indexes when their holder
// registers. Each weapon named here is registered before or together with the one that names it,
// so every name is answered from the table itself.
TEST_F(WeaponTableTest, AlternatesAndMountedVariantsResolveByName)
{
    WeaponDef *launcher = Def("m7_launcher", "rifle_grenade", 8, 1);
    WeaponDef *rifle = Def("m1garand", "30cal", 96, 8);
    WeaponDef *stand = Def("mg30cal_stand", "30cal_belt", 0, 100);
    WeaponDef *mg = Def("mg30cal", "30cal_belt", 0, 100);
    rifle->altWeapon = "M7_LAUNCHER";     // names are found without regard to case
    stand->altWeapon = "mg30cal_stand";   // its own alternate
    mg->standMountedWeapdef = "mg30cal_stand";
    mg->proneMountedWeapdef = "mg30cal_stand";
    mg->altWeaponIndex = 77;   // stale, from an earlier level

    const int l = Register(launcher);
    // The launcher names no alternate, so its index stays 0. The link made by the rifle below runs
    // one way only.
    EXPECT_EQ(0, launcher->altWeaponIndex);
    const int r = Register(rifle);
    EXPECT_EQ(l, rifle->altWeaponIndex);
    const int s = Register(stand);
    // A weapon may be its own alternate. That works only if the record enters the table before its
    // alternate's name is resolved; otherwise the search would miss it.
    EXPECT_EQ(s, stand->altWeaponIndex) << "found as registered already";
    const int m = Register(mg);
    EXPECT_EQ(s, mg->standMountedIndex);
    // A stance without a variant gets index 0, while two stances naming the same weapon share its
    // index.
    EXPECT_EQ(0, mg->crouchMountedIndex);
    EXPECT_EQ(s, mg->proneMountedIndex);
    // The stale 77 is gone: registration writes the alternate's index even when there is no
    // alternate.
    EXPECT_EQ(0, mg->altWeaponIndex);
    EXPECT_EQ((std::vector<int>{l, r, s, m}), registered) << "the callback runs once for each";
    EXPECT_EQ(4, BG_GetNumWeapons());
}

// The names of missing weapons are looked up in the asset database: the
// path of a level's zones, where only the default weapon answers them.
class WeaponAssetTest : public WeaponTableTest
{
protected:
    // Prepares the base fixture first, then opens the asset path: the script string table, the
    // fast file dvar and a default weapon in the database.
    void SetUp() override
    {
        WeaponTableTest::SetUp();
        // The database keeps the names of default copies as script strings.
        if (!Scr_IsStringTableOpen(SCRIPTINSTANCE_SERVER))
            testscr::InitStrings(SCRIPTINSTANCE_SERVER);
        useFastFile = Dvar_RegisterBool("useFastFile", false, 0, "");
        // The value found here is put back in TearDown, so tests that run afterwards see the dvar
        // as it was.
        wasOn = useFastFile->current.enabled;
        Dvar_SetBool(useFastFile, true);
        // Static because nothing here takes the asset out of the database again, so the record has
        // to outlive this fixture.
        static WeaponDef defaultWeapon = Blank("defaultweapon");
        XAssetHeader header;
        header.data = &defaultWeapon;
        DB_AddAsset(ASSET_TYPE_WEAPON, header);
    }
    void TearDown() override
    {
        Dvar_SetBool(useFastFile, wasOn);
        WeaponTableTest::TearDown();
    }

    const Dvar *useFastFile = nullptr;
    bool wasOn = false;
};

TEST_F(WeaponAssetTest, ClearingTheTableStartsEverySlotTableAfterTheNoneAsset)
{
    static WeaponDef noneRecord = Blank("none");
    XAssetHeader header;
    header.data = &noneRecord;
    // The expectations use the pointer the database returns, not the address of the record passed
    // in.
    const WeaponDef *noneAsset = static_cast<const WeaponDef *>(DB_AddAsset(ASSET_TYPE_WEAPON, header).data);
    static const char animTypes[] = "none\npistol\nsmg\n";
    // The length leaves out the terminating zero that sizeof counts.
    static RawFile raw = {"mp/playeranimtypes.txt", (int)sizeof(animTypes) - 1, animTypes};
    header.rawfile = &raw;
    DB_AddAsset(ASSET_TYPE_RAWFILE, header);

    // Two registrations push the ammo type count to 3 and fill the first columns of the flag rows,
    // which gives the clearing something to undo.
    Register(Def("kar98k", "kar98k", 60, 5));
    Register(Def("colt", "colt", 21, 7));
    ASSERT_EQ(3, bg_weaponTable.ammoTypeCount);
    // The animation types read on the way keep their names on the hunk.
    Com_InitHunkMemoryOfSize(1 << 20);
    // The hunk has to be set up before this call and is released straight after it, because only
    // the animation type names need it here.
    BG_ClearWeaponDefs();
    Hunk_ShutdownMemory();
    Com_ReleaseHunkMemory();
    // Makes sure that the fixture's own "none" differs from the asset. Without this, the checks
    // below could pass with entry 0 left unchanged.
    ASSERT_NE(&none, noneAsset);
    EXPECT_EQ(noneAsset, bg_weaponTable.defs[0]);
    for (WeaponDef *entry : {bg_weaponTable.ammoTypes[0], bg_weaponTable.clips[0], bg_weaponTable.sharedAmmoCaps[0],
                             bg_weaponTable.overheats[0]})
        EXPECT_EQ(noneAsset, entry);
    for (int count : {bg_weaponTable.ammoTypeCount, bg_weaponTable.clipCount, bg_weaponTable.sharedAmmoCapCount,
                      bg_weaponTable.overheatCount})
        EXPECT_EQ(1, count);
    for (int row = 0; row < WEAPON_FLAG_ROWS; ++row)
        EXPECT_EQ(0, bg_weaponTable.flagRows[row][1]) << row;
    // The fallback for an index out of range follows the new entry 0.
    EXPECT_EQ(noneAsset, BG_GetWeaponDef(1000));
}

// An unknown name is answered with the default weapon, and that answer must not become a table
// entry: the index is 0, the count stays 0 and the callback is not run.
TEST_F(WeaponAssetTest, AWeaponOnlyTheDefaultAnswersIsNotRegistered)
{
    EXPECT_EQ(0, BG_GetWeaponIndexForName("wt_not_in_any_zone", &Remember));
    EXPECT_EQ(0, BG_GetNumWeapons());
    EXPECT_TRUE(registered.empty());
}

TEST_F(WeaponAssetTest, MissingAlternatesAndVariantsAreDropErrors)
{
    const struct
    {
        // A pointer to member lets one loop spoil a different name field in each case, with the
        // message that belongs to it.
        const char *WeaponDef::*field;
        const char *message;
    } cases[] = {
        {&WeaponDef::altWeapon, "could not find altWeapon 'wt_gone' for weapon 'wt_holder'"},
        {&WeaponDef::standMountedWeapdef,
         "could not find standingWeapdef 'wt_gone' for weapon 'wt_holder' Please add the line 'weapon,sp/wt_gone' to "
         "your level csv"},
        {&WeaponDef::crouchMountedWeapdef,
         "could not find crouchingWeapdef 'wt_gone' for weapon 'wt_holder' Please add the line 'weapon,sp/wt_gone' to "
         "your level csv"},
        {&WeaponDef::proneMountedWeapdef,
         "could not find proneWeapdef 'wt_gone' for weapon 'wt_holder' Please add the line 'weapon,sp/wt_gone' to "
         "your level csv"},
    };
    for (const auto &c : cases)
    {
        // A fresh record for each case keeps the other name fields as Blank set them, so only the
        // field under test can raise the error.
        WeaponDef *def = Def("wt_holder", "", 0, 0);
        def->*c.field = "wt_gone";
        testerrors::Raised raised = RaiseOf([&] { Register(def); });
        EXPECT_EQ(ERR_DROP, raised.code) << c.message;
        EXPECT_EQ(std::string(ERR_LITERAL_MARKER) + c.message, raised.message);
    }
}

// ---------------------------------------------------------------------------
// Ammunition

TEST_F(WeaponTableTest, ClipSizesFollowTheMultiplier)
{
    // Clip sizes, multipliers and results. 5 x 0.5 is 2.5 and gives 3; 3 x 0.1 is 0.3 and gives 1;
    // 8 x 0 still gives 1. A weapon with a clip thus keeps at least one round, a clip of 1 stays 1
    // under the multiplier 5, and a clip of 0 stays 0.
    const struct
    {
        const char *multiplier;
        int clipSize, expected;
    } cases[] = {
        {"1", 5, 5}, {"0.5", 5, 3}, {"0.5", 1, 1}, {"0.1", 3, 1}, {"2", 30, 60}, {"0", 8, 1}, {"5", 1, 1}, {"5", 0, 0},
    };
    // The record is never registered, as the clip size depends only on the record and the dvar.
    WeaponDef def = Blank("gun");
    for (const auto &c : cases)
    {
        Dvar_SetFromStringByName("player_clipSizeMultiplier", c.multiplier, DVAR_SOURCE_INTERNAL);
        def.clipSize = c.clipSize;
        EXPECT_EQ(c.expected, BG_GetClipSize(&def)) << c.clipSize << " x " << c.multiplier;
    }
}

TEST_F(WeaponTableTest, WeaponsOfOneAmmoNameShareTheReserve)
{
    WeaponDef *thompson = Def("thompson", "45cal", 120, 20);
    WeaponDef *grease = Def("greasegun", "45cal", 90, 30);
    // A separate clip name gives the greasegun a clip slot of its own while its reserve stays
    // shared with the thompson.
    grease->clipName = "greasegun";
    WeaponDef *colt = Def("colt", "colt", 21, 7);
    const int a = Register(thompson), b = Register(grease), c = Register(colt);
    ASSERT_EQ(thompson->ammoIndex, grease->ammoIndex);
    const int slot = thompson->ammoIndex;

    EXPECT_EQ(0, BG_GetMaxAmmo(a, &ps, 0)) << "nothing owned gives no room";
    Give(a);
    Give(b);
    Give(c);
    // The maximum adds up the owned weapons of the slot: 120 + 90 = 210. The colt uses another
    // slot and adds nothing. The last argument leaves one weapon out of the sum, so without the
    // thompson 90 remain.
    EXPECT_EQ(210, BG_GetMaxAmmo(a, &ps, 0));
    EXPECT_EQ(90, BG_GetMaxAmmo(a, &ps, a));
    ps.ammo[slot] = 200;
    ps.ammoclip[thompson->clipIndex] = 20;
    ps.ammoclip[grease->clipIndex] = 30;
    // Room is the slot's maximum less its reserve, 210 - 200 = 10, whichever of the two weapons
    // asks.
    EXPECT_EQ(10, BG_GetAmmoRoomLeft(b, &ps));
    EXPECT_EQ(200, BG_GetReserveAmmo(b, &ps));
    // The total is the shared reserve plus the weapon's own clip: 200 + 20 for the thompson, 200 +
    // 30 for the greasegun.
    EXPECT_EQ(220, BG_GetTotalAmmo(a, &ps));
    EXPECT_EQ(230, BG_GetTotalAmmo(b, &ps));
    EXPECT_TRUE(BG_PlayerHasWeaponUsingAmmo(b, &ps));

    ps.weapon = a;
    // Taking one of two sharers removes its bit, empties its clip and cuts the reserve to the new
    // maximum, from 200 to 90. The other weapon's clip is left alone.
    EXPECT_TRUE(BG_TakePlayerWeapon(&ps, a, true));
    EXPECT_FALSE(Has(a));
    EXPECT_EQ(0, ps.weapon);
    EXPECT_EQ(90, ps.ammo[slot]) << "the reserve shrinks to what the greasegun may carry";
    EXPECT_EQ(0, ps.ammoclip[thompson->clipIndex]);
    EXPECT_EQ(30, ps.ammoclip[grease->clipIndex]);
    // The question is about the ammo slot, not the weapon: the thompson is gone, but the greasegun
    // still uses its ammunition.
    EXPECT_TRUE(BG_PlayerHasWeaponUsingAmmo(a, &ps));
    EXPECT_FALSE(BG_TakePlayerWeapon(&ps, a, true)) << "no longer owned";

    ps.ammo[slot] = 50;
    EXPECT_TRUE(BG_TakePlayerWeapon(&ps, b, true));
    EXPECT_EQ(0, ps.ammo[slot]) << "no weapon left for the slot";
    EXPECT_FALSE(BG_PlayerHasWeaponUsingAmmo(a, &ps));

    ps.ammo[colt->ammoIndex] = 14;
    // With the flag false the colt goes and its 14 rounds stay in the reserve, though no owned
    // weapon uses them any more.
    EXPECT_TRUE(BG_TakePlayerWeapon(&ps, c, false));
    EXPECT_EQ(14, ps.ammo[colt->ammoIndex]) << "kept without take-ammo";
}

TEST_F(WeaponTableTest, SharedCapsAndClipOnlyWeapons)
{
    WeaponDef *frag = Def("frag", "frag", 4, 1);
    frag->sharedAmmoCapName = "grenades";
    frag->sharedAmmoCap = 6;
    WeaponDef *sticky = Def("sticky", "sticky", 4, 1);
    sticky->sharedAmmoCapName = "grenades";
    sticky->sharedAmmoCap = 6;
    WeaponDef *panzer = Def("panzerschrek", "rocket", 0, 3);
    // A clip-only weapon keeps its ammunition in the clip, so it counts towards the shared cap
    // with its clip instead of a reserve.
    panzer->clipOnly = 1;
    panzer->sharedAmmoCapName = "grenades";
    panzer->sharedAmmoCap = 6;
    WeaponDef *bazooka = Def("bazooka", "bazooka", 0, 4);
    bazooka->clipOnly = 1;
    const int f = Register(frag), s = Register(sticky), p = Register(panzer), z = Register(bazooka);
    Give(f);
    Give(s);
    Give(p);
    Give(z);
    ps.ammo[frag->ammoIndex] = 2;
    ps.ammo[sticky->ammoIndex] = 1;
    ps.ammoclip[panzer->clipIndex] = 2;
    ps.ammoclip[bazooka->clipIndex] = 1;

    // The shared cap replaces the sum of the single maxima: 6, not 4 + 4.
    EXPECT_EQ(6, BG_GetMaxAmmo(s, &ps, 0));
    EXPECT_EQ(1, BG_GetAmmoRoomLeft(s, &ps)) << "6 less 2 frags, 1 sticky and 2 rockets";
    // For a capped weapon the reserve is what all owned sharers of the cap hold: 2 + 1 + 2 = 5.
    EXPECT_EQ(5, BG_GetReserveAmmo(f, &ps));
    ps.ammo[frag->ammoIndex] = 5;
    // The sum is now 5 + 1 + 2 = 8, so the room is 6 - 8 = -2. The result is not raised to 0, and
    // callers have to expect a negative number.
    EXPECT_EQ(-2, BG_GetAmmoRoomLeft(f, &ps)) << "over the cap";

    EXPECT_EQ(4, BG_GetMaxAmmo(z, &ps, 0)) << "a clip-only weapon's maximum is its clip";
    EXPECT_EQ(3, BG_GetAmmoRoomLeft(z, &ps));
    // Without a cap, a clip-only weapon's reserve is read from its clip, here 1.
    EXPECT_EQ(1, BG_GetReserveAmmo(z, &ps));
    Dvar_SetFromStringByName("player_clipSizeMultiplier", "2", DVAR_SOURCE_INTERNAL);
    // The multiplier applies to the clip that serves as the maximum: 4 x 2 = 8, less the 1 loaded,
    // leaves 7.
    EXPECT_EQ(7, BG_GetAmmoRoomLeft(z, &ps));

    // A weapon without a cap that shares a slot with a capped one takes the cap.
    WeaponDef *fragTwin = Def("frag_twin", "frag", 40, 1);
    const int t = Register(fragTwin);
    Give(t);
    // Its own maximum of 40 is ignored, because the frag that shares its ammo slot is capped at 6.
    EXPECT_EQ(6, BG_GetMaxAmmo(t, &ps, 0));
}

TEST_F(WeaponTableTest, AWeaponWithoutAClipNeverReadsBeforeTheClips)
{
    WeaponDef *flamer = Def("flamer", "fuel", 100, 0);
    flamer->unlimitedAmmo = 1;
    const int w = Register(flamer);
    ASSERT_EQ(-1, flamer->clipIndex);
    Give(w);
    // Marker values placed where an index of -1 would read. If the clip at -1 were followed, the
    // clip ammunition would come out as 55 and not 0.
    ps.ammo[MAX_AMMO_INDEXES - 1] = 55;          // the int just before ammoclip[0]
    ps.stats[MAX_PLAYER_STATS - 1] = 33;         // and the one before ammo[0]
    ps.ammo[flamer->ammoIndex] = 7;
    EXPECT_EQ(0, BG_GetClipAmmo(&ps, flamer));
    EXPECT_EQ(7, BG_GetTotalAmmo(w, &ps));

    // Indexes out of a damaged record or state are refused, not followed.
    WeaponDef *broken = Def("broken", "broken", 10, 5);
    // Registration derives the indexes, so they are damaged only afterwards: one below the range,
    // one just past the last clip, and an alternate far outside the weapon table.
    const int b = Register(broken);
    Give(b);
    broken->ammoIndex = -1;
    broken->clipIndex = MAX_CLIP_INDEXES;
    broken->altWeaponIndex = 5000;
    EXPECT_EQ(0, BG_GetTotalAmmo(b, &ps));
    EXPECT_EQ(0, BG_GetReserveAmmo(b, &ps));

    // The expected state is a copy changed by hand below. Comparing all bytes also catches a stray
    // write into the marker values or any other field.
    PlayerState before = ps;
    EXPECT_TRUE(BG_TakePlayerWeapon(&ps, w, true));
    EXPECT_TRUE(BG_TakePlayerWeapon(&ps, b, true));
    EXPECT_FALSE(BG_TakePlayerWeapon(&ps, 200, true));
    EXPECT_FALSE(BG_TakePlayerWeapon(&ps, -1, true));
    before.ammo[flamer->ammoIndex] = 0;
    memset(before.weapons, 0, sizeof(before.weapons));
    EXPECT_EQ(0, memcmp(&before, &ps, sizeof(ps))) << "only the flamer's reserve and the owned bits change";
}

TEST_F(WeaponTableTest, TakingAWeaponTakesItsAlternatesAndLeavesADeployedState)
{
    WeaponDef *rifle = Def("m1garand", "30cal", 96, 8);
    WeaponDef *launcher = Def("m1garand_gl", "rifle_grenade", 8, 1);
    WeaponDef *bayonet = Def("m1garand_bayonet", "bayonet", 0, 0);
    const int r = Register(rifle), l = Register(launcher), y = Register(bayonet);
    // The links are written directly after registration and close a ring: rifle, launcher,
    // bayonet, rifle. Taking the rifle has to stop when the ring returns to its start.
    rifle->altWeaponIndex = l;
    launcher->altWeaponIndex = y;
    bayonet->altWeaponIndex = r;   // round to the start
    Give(r);
    Give(l);
    Give(y);
    ps.ammo[rifle->ammoIndex] = 40;
    ps.ammo[launcher->ammoIndex] = 4;
    ps.ammoclip[launcher->clipIndex] = 1;
    // The launcher is in hand while the rifle is taken, which separates the weapon taken from the
    // one held.
    ps.weapon = l;

    const struct
    {
        int state;
        bool leaves;
    } states[] = {
        {WEAPON_DEPLOYING, true}, {WEAPON_DEPLOYED, true}, {WEAPON_BREAKING_DOWN, true}, {WEAPON_FIRING, false}};
    for (const auto &c : states)
    {
        // Each case takes the weapon from its own copy, so the prepared state serves all four and
        // the last check below.
        PlayerState copy = ps;
        copy.weaponstate = c.state;
        // Bit 0x1 is set in all three flag fields next to the flags under test. It has to survive,
        // which shows that only particular bits are cleared and not the whole field.
        copy.eFlags = EF_TURRET_PRONE | EF_TURRET_DUCK | 0x1;
        copy.weapFlags = WEAPFLAG_OFFHAND_IN_USE | 0x1;
        copy.pm_flags = PMF_PRONE_HELD_STILL | 0x1;
        copy.weaponTime = 300;
        copy.weaponDelay = 50;
        EXPECT_TRUE(BG_TakePlayerWeapon(&copy, r, true));
        SCOPED_TRACE(c.state);
        EXPECT_EQ(0u, copy.weapons[0]) << "the whole chain goes";
        EXPECT_EQ(0, copy.ammo[launcher->ammoIndex]);
        EXPECT_EQ(0, copy.ammoclip[launcher->clipIndex]);
        EXPECT_EQ(0, copy.ammo[rifle->ammoIndex]);
        EXPECT_EQ(l, copy.weapon) << "only the weapon taken is cleared from the hand";
        // The three deployment states fall back to ready with flags and timers cleared. Firing
        // stands for a state that is kept, and there everything stays as set.
        EXPECT_EQ(c.leaves ? WEAPON_READY : c.state, copy.weaponstate);
        EXPECT_EQ(c.leaves ? 0x1 : (EF_TURRET_PRONE | EF_TURRET_DUCK | 0x1), copy.eFlags);
        EXPECT_EQ(c.leaves ? 0x1 : (WEAPFLAG_OFFHAND_IN_USE | 0x1), copy.weapFlags);
        EXPECT_EQ(c.leaves ? 0x1 : (PMF_PRONE_HELD_STILL | 0x1), copy.pm_flags);
        EXPECT_EQ(c.leaves ? 0 : 300, copy.weaponTime);
        EXPECT_EQ(c.leaves ? 0 : 50, copy.weaponDelay);
    }

    PlayerState copy = ps;
    // Opens the ring. From the launcher the chain now reaches the bayonet and ends, so the rifle
    // remains owned.
    bayonet->altWeaponIndex = 0;
    EXPECT_TRUE(BG_TakePlayerWeapon(&copy, l, false));
    EXPECT_EQ(1u << r, copy.weapons[0]) << "the chain runs forward only";
    EXPECT_EQ(0, copy.weapon);
    EXPECT_EQ(4, copy.ammo[launcher->ammoIndex]);
}

TEST_F(WeaponTableTest, OffhandsAndCounting)
{
    WeaponDef *smoke = Def("smoke", "smoke", 2, 1);
    smoke->offhandClass = OFFHAND_CLASS_SMOKE_GRENADE;
    smoke->inventoryType = WEAPINVENTORY_OFFHAND;
    // Registered before the frag on purpose: both have the same class, and the search by class
    // returns the lowest owned index.
    WeaponDef *stick = Def("stielhandgranate", "stick", 4, 1);
    stick->offhandClass = OFFHAND_CLASS_FRAG_GRENADE;
    stick->inventoryType = WEAPINVENTORY_OFFHAND;
    WeaponDef *frag = Def("frag", "frag", 4, 1);
    frag->offhandClass = OFFHAND_CLASS_FRAG_GRENADE;
    frag->inventoryType = WEAPINVENTORY_OFFHAND;
    WeaponDef *rifle = Def("kar98k", "kar98k", 60, 5);
    WeaponDef *pistol = Def("walther", "walther", 24, 8);
    WeaponDef *gl = Def("kar98k_gl", "gl", 4, 1);
    gl->inventoryType = WEAPINVENTORY_ALTMODE;
    const int sm = Register(smoke), st = Register(stick), fr = Register(frag);
    const int ri = Register(rifle), pi = Register(pistol), g = Register(gl);

    EXPECT_EQ(0, BG_GetFirstOffhandOfClass(&ps, OFFHAND_CLASS_FRAG_GRENADE));
    EXPECT_EQ(0, BG_CountPrimaryWeapons(&ps));
    for (int w : {sm, st, fr, ri, pi, g})
        Give(w);
    // Only the rifle and the pistol count. Offhands and the alternate-mode launcher are owned too
    // but are left out because of their inventory type.
    EXPECT_EQ(2, BG_CountPrimaryWeapons(&ps));
    EXPECT_EQ(st, BG_GetFirstOffhandOfClass(&ps, OFFHAND_CLASS_FRAG_GRENADE));
    EXPECT_EQ(sm, BG_GetFirstOffhandOfClass(&ps, OFFHAND_CLASS_SMOKE_GRENADE));
    EXPECT_EQ(0, BG_GetFirstOffhandOfClass(&ps, OFFHAND_CLASS_FLASH_GRENADE));

    EXPECT_EQ(0, BG_GetFirstAvailableOffhandOfClass(&ps, OFFHAND_CLASS_FRAG_GRENADE)) << "none has ammunition";
    ps.ammo[frag->ammoIndex] = 1;
    // The stick has the lower index but no ammunition, so the search passes over it.
    EXPECT_EQ(fr, BG_GetFirstAvailableOffhandOfClass(&ps, OFFHAND_CLASS_FRAG_GRENADE));
    ps.ammo[frag->ammoIndex] = 0;
    ps.ammoclip[frag->clipIndex] = 1;
    EXPECT_EQ(fr, BG_GetFirstAvailableOffhandOfClass(&ps, OFFHAND_CLASS_FRAG_GRENADE)) << "the clip counts";
    ps.throwBackGrenadeTimeLeft = 1200;
    // While throw-back time is left, the ammunition test is skipped for frags. The first owned
    // one, the stick, is returned although only the frag has a round.
    EXPECT_EQ(st, BG_GetFirstAvailableOffhandOfClass(&ps, OFFHAND_CLASS_FRAG_GRENADE))
        << "a grenade thrown back is in hand without ammunition";
    EXPECT_EQ(0, BG_GetFirstAvailableOffhandOfClass(&ps, OFFHAND_CLASS_SMOKE_GRENADE)) << "frags only";
    ps.ammo[smoke->ammoIndex] = 1;
    EXPECT_EQ(sm, BG_GetFirstAvailableOffhandOfClass(&ps, OFFHAND_CLASS_SMOKE_GRENADE));
}
}   // namespace
