// What a level script repeats at will with its vehicles may leave nothing
// behind: a gun vehicle spawned with its turret watched, a rider in a seat
// and a target for its guns, thinking a while, then deleted.
#include "tests/vehicles/veh_turret_fixture.h"
#include "tests/vehicles/veh_nodes_fixture.h"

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

// The level's vehicle nodes: a -> b -> c along x, and d -> e off to the
// side, which a switch at b may send a vehicle on to.
class VehiclePathCycleTest : public GunVehicleTest
{
protected:
    void SetUp() override
    {
        GunVehicleTest::SetUp();
        g_vehicleNodeCount = 0;
        std::vector<vehnodes::NodeKeys> nodes = {
            {{{"targetname", "a"}, {"target", "b"}, {"origin", "0 0 0"}, {"speed", "40"}, {"lookahead", "0.1"}}},
            {{{"targetname", "b"},
              {"target", "c"},
              {"origin", "100 0 0"},
              {"speed", "40"},
              {"lookahead", "0.1"},
              {"script_noteworthy", "fork"}}},
            {{{"targetname", "c"}, {"origin", "200 0 0"}, {"speed", "40"}, {"lookahead", "0.1"}}},
            {{{"targetname", "d"}, {"target", "e"}, {"origin", "100 100 0"}, {"speed", "40"}, {"lookahead", "0.1"}}},
            {{{"targetname", "e"}, {"origin", "100 200 0"}, {"speed", "40"}, {"lookahead", "0.1"}}},
        };
        ASSERT_TRUE(vehnodes::SpawnPath(nodes));
    }
    void TearDown() override
    {
        VEH_FreePathNodes();
        GunVehicleTest::TearDown();
    }
    static int NodeNamed(const char *name)
    {
        for (int i = 0; i < g_vehicleNodeCount; ++i)
        {
            if (vehnodes::Str(g_vehicleNodes[i].targetname) == name)
                return i;
        }
        return -1;
    }
};

// A vehicle attached to a path and sent along it, with or without a rider:
// deleted on the way, run to the end, switched at a node onto the other
// path, or attached to a new path on the way.
TEST_F(VehiclePathCycleTest, VehiclesSentAlongPathsLeaveNothingBehind)
{
    enum Course
    {
        DELETED_ON_THE_WAY,
        TO_THE_END,
        SWITCHED,
        SWITCH_SET_THEN_DELETED,
        GIVEN_A_NEW_PATH,
    };
    const struct
    {
        const char *name;
        Course course;
        bool rider;
    } cycles[] = {
        {"deleted on the way", DELETED_ON_THE_WAY, false},
        {"run to the end", TO_THE_END, false},
        {"run to the end with a rider", TO_THE_END, true},
        {"switched at b onto d", SWITCHED, false},
        {"a switch set, then deleted before it", SWITCH_SET_THEN_DELETED, true},
        {"given a new path on the way", GIVEN_A_NEW_PATH, false},
    };
    const int a = NodeNamed("a"), b = NodeNamed("b"), d = NodeNamed("d"), e = NodeNamed("e");
    ASSERT_TRUE(a >= 0 && b >= 0 && d >= 0 && e >= 0);
    for (const auto &c : cycles)
    {
        SCOPED_TRACE(c.name);
        const int vehicles = VEH_CountVehicles();
        // The nodes' names outlive the cycles: what a vehicle's node copies
        // keep of them shows in their reference counts, not in the table.
        auto references = [b]
        {
            return std::to_string(Scr_GetStringRefCount(g_vehicleNodes[b].targetname, kInst)) + " " +
                   std::to_string(Scr_GetStringRefCount(g_vehicleNodes[b].script_noteworthy, kInst));
        };
        const std::string referencesBefore = references();
        const std::string growth = testcycle::GrowthOver(
            [&]() -> std::string
            {
                GameEntity *ent = &Modelled(VEHICLE, "vehicle_gun_test");
                G_SpawnVehicle(ent, "guntank", false);
                if (!ent->vehicle)
                    return "not spawned";
                Vehicle *veh = ent->vehicle;
                if (c.rider)
                    Seat(ent, 1);
                VEH_InitPathPos(&veh->pathPos, a);   // as "attachpath" and "startpath" do
                veh->flags |= VEH_FLAG_FOLLOW_PATH;
                if (c.course == SWITCHED || c.course == SWITCH_SET_THEN_DELETED)
                    VEH_SetSwitchNode(&veh->pathPos, b, d);
                const int thinks = c.course == DELETED_ON_THE_WAY || c.course == SWITCH_SET_THEN_DELETED ? 2 : 40;
                for (int i = 0; i < thinks; ++i)
                {
                    NewFrame();
                    VEH_Think(ent);
                    if (c.course == GIVEN_A_NEW_PATH && i == 3)
                        VEH_InitPathPos(&veh->pathPos, d);
                }
                const bool deletedOnTheWay = c.course == DELETED_ON_THE_WAY || c.course == SWITCH_SET_THEN_DELETED;
                if (deletedOnTheWay == (veh->pathPos.atEnd != 0))
                    return deletedOnTheWay ? "at the end too soon" : "not at the end";
                if ((c.course == SWITCHED || c.course == GIVEN_A_NEW_PATH) && veh->pathPos.node != e)
                    return "not on the other path";
                Notifies();
                G_FreeEntity(ent);
                if (c.rider)
                    g_entities[RIDER].inUse = 0;
                Scr_RunFrame(kInst);
                Scr_FreeEntityList(kInst);
                return ent->vehicle ? "the record stayed" : "";
            });
        EXPECT_EQ("", growth);
        EXPECT_EQ(vehicles, VEH_CountVehicles());
        EXPECT_EQ(referencesBefore, references()) << "node b's name and note";
    }
}
}   // namespace
