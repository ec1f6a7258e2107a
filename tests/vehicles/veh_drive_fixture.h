// A vehicle record on a generated floor, for the driving tests: a jeep or a
// helicopter of the data/vehicles figures, its driver a player entity with a
// client whose latest command the test writes, the world built by the map
// writer from the blocks a test adds, and the collision notifies recorded.
#pragma once

#include "tests/collision/cm_world_support.h"

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "game/g_local.h"
#include "tests/game/g_world_entities_support.h"
#include "tools/mapwriter/mapwriter.h"
#include "vehicles/veh_drive_local.h"

namespace vehdrive
{
struct Block
{
    float x0, y0, z0, x1, y1, z1;
};

struct Notified
{
    std::string name;
    Vec3 first, velocity;
};
inline std::vector<Notified> g_notifies;

inline void RecordNotify(GameEntity *, uint16_t name, const Vec3 &first, const Vec3 &velocity)
{
    const char *text = name == scr_const.veh_collision            ? "veh_collision"
                       : name == scr_const.veh_predictedcollision ? "veh_predictedcollision"
                                                                  : "?";
    g_notifies.push_back({text, first, velocity});
}

inline bool Finite(const Vec3 &v)
{
    return isfinite(v.x) && isfinite(v.y) && isfinite(v.z);
}

class DriveTest : public cmtest::WorldTest
{
protected:
    enum
    {
        DRIVER = 1,
        VEHICLE = 40,
    };
    static constexpr float kHalf = 32.0f;   // the box's half width

    void SetUp() override
    {
        cmtest::WorldTest::SetUp();
        memset(g_entities, 0, sizeof(g_entities));
        gworldtest::InstallEntityPools();
        Scr_CreateConstStrings();
        level.time = 1000;
        savedInfo = veh_infoTable.infos[0];
        VEH_ClearVehicles();
        g_notifies.clear();
        veh_collisionNotify = RecordNotify;
        RegisterDvar("vehHelicopterSoftCollisions");
        RegisterDvar("vehHelicopterScaleMovement");
        RegisterDvar("vehHelicopterLookaheadTime");
        static const char *modes[] = {"0", "1", "2", nullptr};
        Dvar_RegisterEnum("vehHelicopterYawAltitudeControls", 0, modes, 0, nullptr);
    }
    void TearDown() override
    {
        Dvar_SetBoolByName("vehHelicopterSoftCollisions", false);
        Dvar_SetBoolByName("vehHelicopterScaleMovement", true);
        Dvar_SetFloatByName("vehHelicopterLookaheadTime", 1.0f);
        Dvar_SetIntByName("vehHelicopterYawAltitudeControls", 0);
        veh_collisionNotify = VEH_DefaultCollisionNotify;
        VEH_ClearVehicles();
        veh_infoTable.infos[0] = savedInfo;
        memset(g_entities, 0, sizeof(g_entities));
        level.time = 0;
        CM_SetTraceThreadSlot(-1);
        cmtest::WorldTest::TearDown();
    }
    static void RegisterDvar(const char *name)
    {
        if (!strcmp(name, "vehHelicopterLookaheadTime"))
            Dvar_RegisterFloat(name, 1.0f, 0.01f, FLT_MAX, 0, nullptr);
        else
            Dvar_RegisterBool(name, !strcmp(name, "vehHelicopterScaleMovement"), 0, nullptr);
    }

    // A floor 4096 units across with its top at z 0, and the blocks.
    void BuildWorld(const std::vector<Block> &blocks = {})
    {
        mapwriter::WorldLayout layout;
        layout.materials = {{"floor", 0, 0x1}};
        layout.brushes.push_back(mapwriter::BoxBrush(-2048, -2048, -16, 2048, 2048, 0, 0));
        for (const Block &b : blocks)
            layout.brushes.push_back(mapwriter::BoxBrush(b.x0, b.y0, b.z0, b.x1, b.y1, b.z1, 0));
        Load(mapwriter::BuildWorld(layout));
        gworldtest::InstallEntityPools();
    }

    // A vehicle of the kind at the place: a jeep stands on its box's base, a
    // helicopter's box is centred.
    Vehicle *Spawn(VehicleType type, const Vec3 &origin, float yaw = 0.0f)
    {
        VehicleInfo &info = veh_infoTable.infos[0];
        memset(&info, 0, sizeof(info));
        strcpy(info.name, type == VEH_HELICOPTER ? "helicopter" : "jeep");
        info.type = (int16_t)type;
        info.maxSpeed = 30 * VEH_MPH_TO_UNITS;
        info.accel = 15 * VEH_MPH_TO_UNITS;
        info.rotRate = 120;
        info.rotAccel = 60;
        info.turretHorizSpanLeft = 40;
        info.turretHorizSpanRight = 30;
        info.turretVertSpanUp = 20;
        info.turretVertSpanDown = 10;
        GameEntity *ent = &g_entities[VEHICLE];
        ent->inUse = 1;
        ent->s.number = VEHICLE;
        ent->clipmask = VEH_CLIPMASK;
        Vehicle *veh = &g_vehicles[0];
        ent->vehicle = veh;
        veh->entNum = VEHICLE;
        veh->infoIndex = 0;
        veh->flags = 0;
        veh->velocity = veh->localVelocity = veh->angularVelocity = Vec3{0, 0, 0};
        veh->speed = veh->maxSpeedOverride = 0.0f;
        memset(veh->tiltState, 0, sizeof(veh->tiltState));
        veh->jolt = VehicleJolt{};
        veh->jitter = VehicleJitter{};
        veh->physVehicle = nullptr;
        for (int32_t &seat : veh->occupant)
            seat = VEH_ENTNUM_NONE;
        veh->mins = Vec3{-kHalf, -kHalf, type == VEH_HELICOPTER ? -kHalf : 0.0f};
        veh->maxs = Vec3{kHalf, kHalf, type == VEH_HELICOPTER ? kHalf : 2 * kHalf};
        veh->origin = origin;
        veh->angles = veh->prevAngles = Vec3{0, yaw, 0};
        return veh;
    }
    GameEntity *VehicleEnt() { return &g_entities[VEHICLE]; }
    Vehicle *Veh() { return &g_vehicles[0]; }

    // Player 1 in the driver's seat, steering with the command's bytes.
    GameClient *SeatDriver()
    {
        memset(&driverClient, 0, sizeof(driverClient));
        GameEntity *player = &g_entities[DRIVER];
        player->inUse = 1;
        player->client = &driverClient;
        Veh()->occupant[0] = DRIVER;
        return &driverClient;
    }
    void Command(int forward, int right, int buttons = 0, int stick0 = 0, int stick1 = 0)
    {
        UserCmd &cmd = driverClient.cmd;
        cmd.forwardmove = (int8_t)forward;
        cmd.rightmove = (int8_t)right;
        cmd.buttons = buttons;
        cmd.moveValues[0] = (int8_t)stick0;
        cmd.moveValues[1] = (int8_t)stick1;
    }
    // One think's motion: prevAngles as the think keeps them.
    void Drive()
    {
        Veh()->prevOrigin = Veh()->origin;
        Veh()->prevAngles = Veh()->angles;
        if (veh_infoTable.infos[0].type == VEH_HELICOPTER)
            VEH_PlayerHelicopterDrive(VehicleEnt());
        else
            VEH_PlayerDrive(VehicleEnt());
        level.time += VEH_THINK_INTERVAL;
    }

    GameClient driverClient{};
    VehicleInfo savedInfo{};
};
}   // namespace vehdrive
