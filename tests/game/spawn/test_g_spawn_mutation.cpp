// Seeded mutations of a map entity string spawned as the level start does,
// from buffers that end where a no-access page begins: every string spawns
// or is refused with an error of code 1, none faults or hangs.
#include "tests/game/spawn/g_spawn_test_support.h"
#include "tests/support/entity_string_damage.h"
#include "tests/support/test_guard.h"
#include "tests/support/test_random.h"
#include "tests/support/weapon_table.h"

#include <string.h>

#include "game/weapon/g_turret.h"

using namespace gspawntest;

namespace
{
typedef MapSpawnTest MapSpawnMutationTest;

TEST_F(MapSpawnMutationTest, DamagedEntityStringsSpawnOrAreRefused)
{
    // The sample's weapon item names a loaded weapon.
    weapontest::ResetTestWeaponTable();
    weapontest::testWeaponDefs[1].internalName = "rifle";
    weapontest::testWeaponDefs[2].internalName = "mg42_bipod";
    weapontest::testWeaponDefs[2].weaponClass = WEAPCLASS_TURRET;
    int spawned = 0, refused = 0;
    for (int round = 0; round < 500; ++round)
    {
        testrandom::Random rng = testrandom::Stream(0x5eed0104u, "entity string", round);
        const std::string text = entstringdamage::DamagedEntities(entstringdamage::SampleEntities(), rng);
        testguard::GuardedBuffer guarded(text.c_str(), text.size() + 1);
        ASSERT_TRUE(guarded.ok);
        ASSERT_TRUE(guarded.MakeReadOnly());
        G_FreeEntities();
        VEH_FreePathNodes();
        memset(g_turrets, 0, sizeof(g_turrets));
        G_ResetEntityPool();
        SV_ResetConfigstrings();
        G_SetEntityTokenPosition(reinterpret_cast<const char *>(guarded.data));
        Raised raised = RaiseOf([] {
            G_SpawnEntitiesFromString();
            VEH_LinkPathNodes();
            entstringdamage::WalkVehicleNodes(200);
        });
        G_SetEntityTokenPosition(nullptr);
        if (raised.code == -1)
        {
            ++spawned;
            continue;
        }
        ++refused;
        EXPECT_EQ(ERR_DROP, raised.code) << raised.message;
        EXPECT_TRUE(entstringdamage::IsRefusal(raised.message)) << raised.message << "\nin:\n" << text;
    }
    VEH_FreePathNodes();
    EXPECT_GT(spawned, 50);
    EXPECT_GT(refused, 50);
}
// The refusals that a damaged class name or key can bring from the spawn
// routines behind the parser are among those the damage helper accepts: a
// string that names a script vehicle without a known vehicle type.
TEST_F(MapSpawnMutationTest, SpawnRoutineRefusalsAreKnownRefusals)
{
    const std::string cases[] = {
        kWorld + Block({{"classname", "script_vehicle"}}),
        kWorld + Block({{"classname", "script_vehicle"}, {"vehicletype", "jeep_damaged"}}),
    };
    for (const std::string &text : cases)
    {
        Raised raised = Spawn(text);
        EXPECT_EQ(ERR_DROP, raised.code) << text;
        EXPECT_TRUE(entstringdamage::IsRefusal(raised.message)) << raised.message << "\nin:\n" << text;
        VEH_FreePathNodes();
    }
}
}   // namespace
