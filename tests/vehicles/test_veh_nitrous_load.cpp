// A physics vehicle after a saved game is loaded: the save holds no body (a
// pointer of the physics code), and the vehicle's first think makes its
// record again where the save left it, as after its spawn, so that the next
// physics step gives it a body.
#include "tests/vehicles/veh_nitrous_fixture.h"

#include "game/save/g_archive_local.h"

namespace
{
using nitroustest::NitrousTest;
using nitroustest::WHEELED_INFO;

TEST_F(NitrousTest, ALoadedPhysicsVehicleGetsItsBodyBackWhereTheSaveLeftIt)
{
    GameEntity &ent = VehicleEntity(600, "nitrous_car", WHEELED_INFO, {10, 20, 100});
    ent.s.number = 600;
    Vehicle &record = *ent.vehicle;
    VEH_ResetPathPos(&record.pathPos);
    record.waitNode = -1;
    record.curveIndex = -1;
    for (int32_t &seat : record.occupant)
        seat = VEH_ENTNUM_NONE;
    for (VehicleGunnerTarget &target : record.gunnerTarget)
        target.entNum = VEH_ENTNUM_NONE;
    int32_t *bones = &record.bones.player;
    for (size_t b = 0; b < sizeof(record.bones) / sizeof(int32_t); ++b)
        bones[b] = -1;
    VEH_CreatePhysicsVehicle(&ent);
    NitrousVeh_Step((NitrousVehicle *)ent.vehicle->physVehicle, 0.05f);
    ASSERT_NE(nullptr, ((NitrousVehicle *)ent.vehicle->physVehicle)->body);

    // The save, then what the load does to the level's vehicle before it
    // reads the block: its entity is freed, the body with it.
    ent.currentOrigin = Vec3{300, -40, 100};
    static uint8_t buffer[64 << 10];
    static MemoryFile saved;
    MemFile_InitForWriting(&saved, buffer, sizeof(buffer), false, MEMFILE_PLAIN);
    G_WriteVehicles(&saved);
    MemFile_EndSegment(&saved);
    ASSERT_FALSE(saved.hasError);
    VEH_FreePhysicsVehicle(ent.vehicle);
    const int bodies = Phys_ObjCount(PHYS_OBJ_KIND_GENERAL);
    MemFile_InitForReading(&saved, buffer, saved.pos, false, MEMFILE_PLAIN);
    G_ReadVehicles(&saved);
    ASSERT_EQ(ent.vehicle, &g_vehicles[600 % VEH_MAX_VEHICLES]);
    EXPECT_EQ(nullptr, ent.vehicle->physVehicle) << "never a save's pointer";

    ent.handler = VEH_HANDLER_THINK;
    VEH_Think(&ent);
    NitrousVehicle *veh = (NitrousVehicle *)ent.vehicle->physVehicle;
    ASSERT_NE(nullptr, veh);
    EXPECT_EQ(&ent, veh->owner);
    EXPECT_EQ(300.0f, veh->spawnOrigin.x);
    EXPECT_EQ(-40.0f, veh->spawnOrigin.y);
    EXPECT_NE(0.0f, veh->wheelPose[0].m[3][0]) << "the wheels from the display object";
    NitrousVeh_Step(veh, 0.05f);
    ASSERT_NE(nullptr, veh->body);
    EXPECT_EQ(bodies + 1, Phys_ObjCount(PHYS_OBJ_KIND_GENERAL));
}
}   // namespace
