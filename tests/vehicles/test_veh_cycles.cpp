// What a level script repeats at will with its vehicles may leave nothing
// behind: a gun vehicle spawned with its turret watched, a rider in a seat
// and a target for its guns, thinking a while, then deleted.
#include "tests/vehicles/veh_turret_fixture.h"

#include <string>

#include "tests/support/test_cycle_counts.h"

using namespace vehturret;

namespace
{
class VehicleCycleTest : public GunVehicleTest
{
};

TEST_F(VehicleCycleTest, AGunVehicleSpawnedAimedAndDeletedLeavesNothingBehind)
{
    const struct
    {
        const char *name;
        bool rider;
        bool target;
    } cycles[] = {
        {"spawned and deleted", false, false},
        {"with a rider in the gunner's seat", true, false},
        {"with a target for the turret and the gunner", false, true},
    };
    GameEntity &target = Modelled(TARGET, "defaultvehicle", {200, 0, 30});
    for (const auto &c : cycles)
    {
        SCOPED_TRACE(c.name);
        const int vehicles = VEH_CountVehicles();
        const std::string growth = testcycle::GrowthOver(
            [&]() -> std::string
            {
                // With the fixture's turret watchers: threads started from C on
                // the vehicle, waiting on it with no end-on, end with its object.
                GameEntity *ent = Spawn();
                if (!ent->vehicle)
                    return "not spawned";
                if (c.rider)
                    Seat(ent, 1);
                if (c.target)
                {
                    EntHandle_SetEnt(&ent->vehicle->targetEnt, &target);
                    ent->vehicle->turretTargetEnt = TARGET;
                    ent->vehicle->gunnerTarget[0].entNum = TARGET;
                }
                for (int i = 0; i < 3; ++i)
                {
                    NewFrame();
                    VEH_AimTurret(ent);
                    VEH_AimGunners(ent);
                }
                Notifies();
                G_FreeEntity(ent);
                if (c.rider)
                    g_entities[RIDER].inUse = 0;
                Scr_RunFrame(kInst);
                Scr_FreeEntityList(kInst);   // the frame's end takes the deleted entity's object
                return ent->vehicle ? "the record stayed" : "";
            });
        EXPECT_EQ("", growth);
        EXPECT_EQ(vehicles, VEH_CountVehicles());
    }
}
}   // namespace
