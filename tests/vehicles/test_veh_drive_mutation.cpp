// Seeded rounds of damaged commands from a remote peer seated as the driver
// of a jeep and of a helicopter, through the real server slot, the client
// think (whose movement hands the command to the vehicle) and the game
// frame's vehicle think, in a closed room built by the map writer: no
// error, the vehicle's pose and velocity finite and its box inside the room.
#include "tests/game/g_frame_fixture.h"   // first: it brings the system headers

#include "tests/collision/cm_world_support.h"

#include <math.h>
#include <string.h>

#include <string>

#include "game/g_local.h"
#include "server/sv_client_local.h"
#include "tests/game/client/g_client_damage.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_random.h"
#include "tests/vehicles/veh_drive_fixture.h"
#include "tools/mapwriter/mapwriter.h"
#include "vehicles/vehicles.h"

namespace
{
using testerrors::RaiseOf;

constexpr float kRoom = 1024.0f;   // half the room's width; its ceiling is at 768
constexpr float kCeiling = 768.0f;

bool Finite(const Vec3 &v)
{
    return isfinite(v.x) && isfinite(v.y) && isfinite(v.z);
}

class DriveMutationTest : public gframetest::GameFrameTest
{
protected:
    // The jeep's model among the level's files.
    void BeforeInit() override
    {
        GameFrameTest::BeforeInit();
        gloadtest::Files files;
        for (const auto &file : vehdrive::JeepModelFiles())
            files[file.first] = file.second;
        levelFiles.Write(files);
    }
    void SetUp() override
    {
        GameFrameTest::SetUp();
        mapwriter::WorldLayout layout;
        layout.materials = {{"floor", 0, 0x1}};
        const float t = 64;
        layout.brushes = {
            mapwriter::BoxBrush(-kRoom - t, -kRoom - t, -t, kRoom + t, kRoom + t, 0, 0),
            mapwriter::BoxBrush(-kRoom - t, -kRoom - t, kCeiling, kRoom + t, kRoom + t, kCeiling + t, 0),
            mapwriter::BoxBrush(-kRoom - t, -kRoom - t, 0, -kRoom, kRoom + t, kCeiling, 0),
            mapwriter::BoxBrush(kRoom, -kRoom - t, 0, kRoom + t, kRoom + t, kCeiling, 0),
            mapwriter::BoxBrush(-kRoom, -kRoom - t, 0, kRoom, -kRoom, kCeiling, 0),
            mapwriter::BoxBrush(-kRoom, kRoom, 0, kRoom, kRoom + t, kCeiling, 0),
            mapwriter::BoxBrush(200, -300, 0, 500, 300, 16, 0),   // a low step
            mapwriter::BoxBrush(-600, 200, 0, -400, 600, 400, 0),   // a tower
        };
        const testerrors::Raised raised = cmtest::LoadLevelWorld(mapwriter::BuildWorld(layout), &map);
        ASSERT_EQ(-1, raised.code) << raised.message;
        SV_ClearClientSlots();
        savedInfo = veh_infoTable.infos[0];
        VEH_ClearVehicles();
    }
    void TearDown() override
    {
        if (vehicleEnt)
            vehicleEnt->vehicle = nullptr;
        VEH_ClearVehicles();
        veh_infoTable.infos[0] = savedInfo;
        SV_DropClient(1, "EXE_DISCONNECTED");
        SV_ClearClientSlots();
        CM_SetTraceThreadSlot(-1);
        GameFrameTest::TearDown();
        Com_FreeBsp();
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
    }

    // A vehicle record of the kind on a thinking entity, a jeep with the
    // jeep model's display object and its wheels on the floor, with player 1
    // in the driver's seat. The seat and the player's vehicle fields are set
    // here directly: the seat code comes with the seats.
    Vehicle *SpawnDriven(VehicleType type)
    {
        VehicleInfo &info = veh_infoTable.infos[0];
        memset(&info, 0, sizeof(info));
        strcpy(info.name, "driven");
        info.type = (int16_t)type;
        info.maxSpeed = 30 * VEH_MPH_TO_UNITS;
        info.accel = 15 * VEH_MPH_TO_UNITS;
        info.rotRate = 120;
        info.rotAccel = 60;
        vehicleEnt = G_Spawn();
        vehicleEnt->s.eType = ET_VEHICLE;
        vehicleEnt->clipmask = VEH_CLIPMASK;
        vehicleEnt->handler = VEH_HANDLER_THINK;
        vehicleEnt->nextthink = level.time + VEH_THINK_INTERVAL;
        Vehicle *veh = &g_vehicles[0];
        vehicleEnt->vehicle = veh;
        veh->entNum = vehicleEnt->s.number;
        veh->infoIndex = 0;
        const bool air = type == VEH_HELICOPTER;
        veh->mins = Vec3{-40, -40, air ? -40.0f : 0.0f};
        veh->maxs = Vec3{40, 40, air ? 40.0f : 80.0f};
        veh->origin = veh->prevOrigin = Vec3{0, 0, air ? 300.0f : 0.0f};
        veh->angles = veh->prevAngles = Vec3{0, 0, 0};
        for (int32_t &seat : veh->occupant)
            seat = VEH_ENTNUM_NONE;
        if (!air)
        {
            vehdrive::GiveDisplayObject(vehicleEnt, XModelLoad("vehicle_jeep", R_ModelAlloc, R_ModelAlloc));
            vehdrive::PlaceOnTerrain(vehicleEnt);
        }
        veh->occupant[0] = 1;
        veh->flags |= VEH_FLAG_DRIVER;
        PlayerState &ps = g_entities[1].client->ps;
        ps.eFlags |= EF_VEHICLE_ACTIVE;
        ps.vehiclePos = 0;
        ps.viewlocked_entNum = vehicleEnt->s.number;
        return veh;
    }

    // "" when the vehicle is sound, else what is not.
    static std::string Check(const Vehicle *veh)
    {
        if (!Finite(veh->origin) || !Finite(veh->angles) || !Finite(veh->velocity) || !Finite(veh->angularVelocity))
            return "a pose or velocity that is not finite";
        const Vec3 lo = Vec3Add(veh->origin, veh->mins), hi = Vec3Add(veh->origin, veh->maxs);
        const float slack = 1.0f;
        if (lo.x < -kRoom - slack || lo.y < -kRoom - slack || lo.z < -slack || hi.x > kRoom + slack ||
            hi.y > kRoom + slack || hi.z > kCeiling + slack)
            return "outside the room at " + std::to_string(veh->origin.x) + " " + std::to_string(veh->origin.y) +
                   " " + std::to_string(veh->origin.z);
        return "";
    }

    std::vector<uint8_t> map;
    GameEntity *vehicleEnt = nullptr;
    VehicleInfo savedInfo{};
};

TEST_F(DriveMutationTest, DamagedDriverCommandsFromARemotePeerKeepTheVehicleSoundAndInTheWorld)
{
    for (VehicleType type : {VEH_WHEELS4, VEH_HELICOPTER})
    {
        SCOPED_TRACE(type);
        gclientdamage::Connect(1);
        ASSERT_NE(nullptr, g_entities[1].client);
        Vehicle *veh = SpawnDriven(type);
        for (int round = 0; round < 400; ++round)
        {
            SCOPED_TRACE("round " + std::to_string(round));
            testrandom::Random rng = testrandom::Stream(0x5eed, "vehicle driver round", round);
            UserCmd cmd = gclientdamage::DamagedCommand(rng, level.time);
            if (rng.Below(2))
                cmd.serverTime = level.time;   // half of them in time, so that they move
            // Runs of full sticks with the bumpers carry the vehicle into walls and the ceiling.
            if (round % 40 < 20)
            {
                cmd.forwardmove = (int8_t)(round % 80 < 40 ? 127 : -128);
                cmd.moveValues[0] = 127;
                cmd.buttons &= ~0x800;
            }
            testerrors::Raised raised = RaiseOf(
                [&]
                {
                    SV_SetUsercmd(1, &cmd);
                    G_SetClientCommandTime(1, cmd.serverTime);
                    ClientThink(1);
                    RunFrame();
                });
            ASSERT_EQ(-1, raised.code) << raised.message;
            ASSERT_EQ("", Check(veh));
        }
        EXPECT_GT(Vec3Length(Vec3Sub(veh->origin, Vec3{0, 0, veh->origin.z})), 1.0f) << "the commands moved it";
        vehicleEnt->vehicle = nullptr;
        G_FreeEntity(vehicleEnt);
        vehicleEnt = nullptr;
        VEH_ClearVehicles();
    }
}
}   // namespace
