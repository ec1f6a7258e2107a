// The pool of 64 vehicle records: free records, the limit, records given
// back, and the path position of a free record.
#include <gtest/gtest.h>

#include "core/core.h"
#include "game/game.h"
#include "tests/support/test_errors.h"
#include "vehicles/vehicles.h"

namespace
{
// The records are globals that outlive a test, so the pool is cleared on both sides of each one.
class VehiclePoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VEH_ClearVehicles();
    }
    void TearDown() override { VEH_ClearVehicles(); }
    // Clearing the pool is not relied on to reset entities, so the vehicle pointer is nulled here.
    static GameEntity *Entity(int number)
    {
        GameEntity *ent = &g_entities[number];
        ent->s.number = number;
        ent->vehicle = nullptr;
        return ent;
    }
};

TEST_F(VehiclePoolTest, ASixtyFifthVehicleOrAnUnknownTypeIsRefusedBeforeAnythingIsSetUp)
{
    // Setting entNum alone makes a record count as taken; the numbers run from 100 to 163, clear
    // of entity 200.
    for (int i = 0; i < VEH_MAX_VEHICLES; ++i)
        g_vehicles[i].entNum = 100 + i;
    EXPECT_EQ(VEH_MAX_VEHICLES, VEH_CountVehicles());
    GameEntity *extra = Entity(200);
    testerrors::Raised raised = testerrors::RaiseOf([&] { G_SpawnVehicle(extra, "jeep", false); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(std::string(ERR_LITERAL_MARKER) + "Hit max vehicle count [64]\n", raised.message);
    EXPECT_EQ(nullptr, extra->vehicle);

    // Record 5 already holds entNum 105, so this pointer completes the pair that the release has
    // to undo on both sides.
    g_entities[105].vehicle = &g_vehicles[5];
    VEH_ReleaseRecord(&g_entities[105]);
    EXPECT_EQ(nullptr, g_entities[105].vehicle);
    EXPECT_EQ(VEH_ENTNUM_NONE, g_vehicles[5].entNum);
    EXPECT_EQ(VEH_MAX_VEHICLES - 1, VEH_CountVehicles());
    // With 63 records taken the limit no longer stops the spawn, so the empty type name is what
    // fails, and record 5 must still be free afterwards.
    raised = testerrors::RaiseOf([&] { G_SpawnVehicle(extra, "", false); });
    EXPECT_EQ(std::string(ERR_LITERAL_MARKER) + "Can't find info for script vehicle []\n", raised.message);
    EXPECT_EQ(VEH_ENTNUM_NONE, g_vehicles[5].entNum);
    VEH_ClearVehicles();
    EXPECT_EQ(0, VEH_CountVehicles());
}

TEST_F(VehiclePoolTest, AFreeRecordIsOnNoPath)
{
    // Values unlike the expected -1 and 0 show that clearing really rewrites the path position.
    g_vehicles[3].pathPos.node = 7;
    g_vehicles[3].pathPos.switchNode.targetname = 9;
    VEH_ClearVehicles();
    const VehiclePathPos &pos = g_vehicles[3].pathPos;
    EXPECT_EQ(-1, pos.node);
    // A cleared node is not all zeros: its links, speed and lookahead are -1 and its yaw is pi.
    for (const VehicleNode *node : {&pos.switchNode, &pos.savedNode})
    {
        EXPECT_EQ(0, node->targetname);
        EXPECT_EQ(-1, node->index);
        EXPECT_EQ(-1.0f, node->speed);
        EXPECT_EQ(-1.0f, node->lookahead);
        EXPECT_FLOAT_EQ(3.1415927f, node->angles.y);
        EXPECT_EQ(-1, node->next);
        EXPECT_EQ(-1, node->prev);
    }
}
}   // namespace
