// A vehicle record on a generated floor, for the driving tests: a jeep or a
// helicopter of the data/vehicles figures, the jeep with the test level's
// jeep model as its display object (its wheels are what the terrain
// following traces), its driver a player entity with a client whose latest
// command the test writes, the world built by the map writer from the blocks
// a test adds, and the collision notifies recorded.
#pragma once

#include "tests/collision/cm_world_support.h"

#include <math.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "game/g_local.h"
#include "renderer/renderer.h"
#include "tests/game/g_world_entities_support.h"
#include "tests/support/test_files.h"
#include "tools/mapwriter/mapwriter.h"
#include "tools/modelwriter/modelwriter.h"
#include "vehicles/veh_drive_local.h"
#include "vehicles/veh_ground.h"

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

// The files of the test level's jeep model (body, four wheels 40 forward and
// back, 30 to the sides, 14 up) as the model writer builds them from data/.
inline std::vector<std::pair<std::string, std::string>> JeepModelFiles()
{
    mw::ModelSource source;
    std::string error;
    const std::string text = testfiles::ReadWholeFile(std::string(VRN_SOURCE_DIR) + "/data/models/vehicle_jeep.model");
    EXPECT_TRUE(mw::ParseModelSource(text, &source, &error)) << error;
    return mw::ModelSourceFiles(source, "vehicle_jeep");
}

// The model as the vehicle entity's display object and the wheel bones read
// from it, as spawning reads them; the other bones are absent.
inline void GiveDisplayObject(GameEntity *ent, XModel *model)
{
    Vehicle *veh = ent->vehicle;
    Com_ServerDObjRelease(ent->s.number);
    const DObj *obj = Com_ServerDObjCreate(ent->s.number, &model, 1, nullptr);
    ASSERT_NE(nullptr, obj);
    memset(&veh->bones, 0xff, sizeof(veh->bones));
    for (int w = 0; w < VEH_WHEEL_COUNT; ++w)
    {
        uint8_t index = DOBJ_BONE_UNKNOWN;
        const ScrStringId name = Scr_FindString(veh_wheelTags[w], SCRIPTINSTANCE_SERVER);
        if (name && DObjGetBoneIndex(obj, name, &index))
            veh->bones.wheel[w] = index;
    }
}

// The first think's placing of a ground vehicle: empty wheel caches and
// geometry gatherer as spawning leaves them (a gatherer still holding an
// earlier world's brushes would answer for this one), the wheels where the
// model puts them, then set on the ground below.
inline void PlaceOnTerrain(GameEntity *ent)
{
    Vehicle *veh = ent->vehicle;
    CM_InitGeomVisitor(&veh->collision.geomVisitor);
    for (int w = 0; w < VEH_WHEEL_COUNT; ++w)
    {
        veh->collision.cachedBrush[w] = -1;
        veh->wheelFallSpeed[w] = 0.0f;
    }
    veh->prevOrigin = veh->origin;
    veh->prevAngles = veh->angles;
    VEH_InitWheelHeights(veh, ent);
    VEH_ConformToTerrain(ent, veh, false);
    veh->prevOrigin = veh->origin;
    veh->prevAngles = veh->angles;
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
        Com_InitDObjs();
        for (const auto &modelFile : JeepModelFiles())
            cmtest::g_modelFiles[modelFile.first] = modelFile.second;
    }
    void TearDown() override
    {
        Dvar_SetBoolByName("vehHelicopterSoftCollisions", false);
        Dvar_SetBoolByName("vehHelicopterScaleMovement", true);
        Dvar_SetFloatByName("vehHelicopterLookaheadTime", 1.0f);
        Dvar_SetIntByName("vehHelicopterYawAltitudeControls", 0);
        veh_collisionNotify = VEH_DefaultCollisionNotify;
        Com_ServerDObjRelease(VEHICLE);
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

    // A floor (4096 units across unless asked) with its top at z 0, and the blocks.
    void BuildWorld(const std::vector<Block> &blocks = {}, float floorHalf = 2048)
    {
        mapwriter::WorldLayout layout;
        layout.materials = {{"floor", 0, 0x1}};
        layout.brushes.push_back(mapwriter::BoxBrush(-floorHalf, -floorHalf, -16, floorHalf, floorHalf, 0, 0));
        for (const Block &b : blocks)
            layout.brushes.push_back(mapwriter::BoxBrush(b.x0, b.y0, b.z0, b.x1, b.y1, b.z1, 0));
        Load(mapwriter::BuildWorld(layout));
        gworldtest::InstallEntityPools();
    }

    // A vehicle of the kind at the place: a jeep stands on its box's base
    // with the jeep model's wheels set on the ground below, a helicopter's
    // box is centred.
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
        Com_ServerDObjRelease(VEHICLE);
        if (type != VEH_HELICOPTER)
        {
            GiveDisplayObject(ent, XModelLoad("vehicle_jeep", R_ModelAlloc, R_ModelAlloc));
            PlaceOnTerrain(ent);
        }
        return veh;
    }
    GameEntity *VehicleEnt() { return &g_entities[VEHICLE]; }
    Vehicle *Veh() { return &g_vehicles[0]; }

    // Player 1 in the driver's seat, steering with the command's bytes; the
    // vehicle is player-driven, as the seat makes it.
    GameClient *SeatDriver()
    {
        memset(&driverClient, 0, sizeof(driverClient));
        GameEntity *player = &g_entities[DRIVER];
        player->inUse = 1;
        player->client = &driverClient;
        Veh()->occupant[0] = DRIVER;
        Veh()->flags |= VEH_FLAG_DRIVER;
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
