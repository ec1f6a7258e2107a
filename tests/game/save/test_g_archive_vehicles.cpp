// The vehicles of a saved game: each index a record holds is checked when it
// is read back, a bad one refuses the save and leaves no vehicle behind, and
// the definitions' sound slots must be the level's own.
#include "tests/game/save/g_archive_fixture.h"

#include <functional>
#include <string>

#include "animation/animation.h"
#include "tests/support/test_console.h"
#include "vehicles/vehicles.h"

namespace archivetest
{
namespace
{
// Table rows pair one edit of a freshly built level with the refusal text it must cause. The edit
// is made before the save, so the bad value travels in the image and has to be caught on load. The
// second test works the other way round: the image stays as it was and the live definitions change
// between save and load.
struct VehicleCase
{
    const char *what;
    // Gets the vehicle in VEHICLE_SLOT; two rows ignore it and alter g_entities or veh_infoTable
    // instead.
    std::function<void(Vehicle &)> damage;
};

TEST_F(ArchiveTest, AVehicleHoldingAnIndexOutsideItsTableIsRefusedAndNoVehicleIsLeft)
{
    const VehicleCase cases[] = {
        {"a vehicle path node outside the node table", [](Vehicle &v) { v.pathPos.node = VEHICLE_NODES; }},
        {"a vehicle path node outside the node table", [](Vehicle &v) { v.pathPos.switchNode.next = 9; }},
        {"a vehicle path node outside the node table", [](Vehicle &v) { v.pathPos.savedNode.prev = -2; }},
        {"a vehicle path node outside the node table", [](Vehicle &v) { v.waitNode = 400; }},
        {"a vehicle curve outside the curve pool", [](Vehicle &v) { v.curveIndex = SCRIPT_CURVE_COUNT; }},
        {"a vehicle turret target outside the entities", [](Vehicle &v) { v.turretTargetEnt = 1024; }},
        {"a gunner target outside the entities", [](Vehicle &v) { v.gunnerTarget[3].entNum = -1; }},
        {"a vehicle seat holding no entity", [](Vehicle &v) { v.occupant[8] = 5000; }},
        {"a vehicle bone outside a model's bones", [](Vehicle &v) { v.bones.entryPoint[2] = DOBJ_BONE_UNKNOWN; }},
        {"a vehicle whose entity is not its own", [](Vehicle &v) { v.entNum = CHILD_ENT; }},
        {"an entity of a vehicle the save does not hold",
         [](Vehicle &) { g_entities[CHILD_ENT].vehicle = &g_vehicles[VEHICLE_SLOT + 1]; }},
        {"a vehicle definition name that is no plain name",
         [](Vehicle &) { strcpy(veh_infoTable.infos[0].name, "../jeep"); }},
    };
    for (const VehicleCase &c : cases)
    {
        // Rebuilt for each row, so one row's damage cannot cause the next row's refusal.
        BuildLevel();
        c.damage(g_vehicles[VEHICLE_SLOT]);
        const std::vector<uint8_t> image = Save();
        // The last row renamed the live definition too. With the name put back, the bad one is in
        // the image alone.
        strcpy(veh_infoTable.infos[0].name, "jeep");
        EXPECT_TRUE(LoadIsRefusedFor(image, c.what)) << c.what << ": " << testconsole::g_console;
        EXPECT_EQ(0, VEH_CountVehicles()) << c.what << ": nothing half-loaded";
        ClearPools();
    }
}

TEST_F(ArchiveTest, VehicleSoundSlotsThatAreNotTheLevelsOwnRefuseTheSave)
{
    BuildLevel();
    const std::vector<uint8_t> image = Save();
    veh_infoTable.infos[0].soundAlias[3] = 6;   // the level's jeep has a sound the save lacks
    const testerrors::Raised raised = LoadImage(image);
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(0, VEH_CountVehicles());
    veh_infoTable.infos[0].soundAlias[3] = 0;
    // Both sides now have a sound in slot 2, 5 saved and 9 live, and that loads. Above, slot 3 was
    // 0 in the save against 6 live, and that was refused.
    veh_infoTable.infos[0].soundAlias[2] = 9;
    // A code of -1 means nothing was raised.
    ASSERT_EQ(-1, LoadImage(image).code);
    EXPECT_EQ(5, veh_infoTable.infos[0].soundAlias[2]) << "the saved slot comes back";
}
}   // namespace
}   // namespace archivetest
