// A vehicle in scripted flight for the flight tests: one record on entity
// 40 with a definition of its own (type and reference acceleration), the
// notifies it sends recorded by name, and steps of the motion model run.
#pragma once

#include "tests/script/scr_test_support.h"

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "game/g_local.h"
#include "tests/support/test_errors.h"
#include "vehicles/vehicles.h"

namespace vehair
{
// Flies one vehicle record through the scripted motion model and keeps what it reports, so a test
// can check both its pose and its notifies. SetUp points the notify and scripts-active hooks at
// two free functions here, which share state with the tests through the inline globals. A test
// then adjusts the record or the definition, calls Step once per think and reads the record or
// CountOf. TearDown puts back the hooks and the definition row that SetUp overwrote.
struct Notified
{
    std::string name;
    bool hasParam;
    Vec3 param;
};
inline std::vector<Notified> g_notifies;
// What the scripts-active hook answers. A test may clear it in mid-flight; SetUp sets it again for
// the next test.
inline bool g_scriptsActive = true;

inline void RecordNotify(GameEntity *, uint16_t name, const Vec3 *param)
{
    // A notify without a parameter is stored as a zero vector, so hasParam is what tells it from
    // one that really sent (0, 0, 0).
    g_notifies.push_back({Scr_StringFromId(name, SCRIPTINSTANCE_SERVER), param != nullptr, param ? *param : Vec3{}});
}

inline bool ScriptsActive()
{
    return g_scriptsActive;
}

// Counts exact name matches since SetUp last emptied the list; ResetFlight does not empty it.
inline int CountOf(const char *name)
{
    int n = 0;
    for (const Notified &notified : g_notifies)
        n += notified.name == name ? 1 : 0;
    return n;
}

class AirTest : public ScrDataTest
{
protected:
    static constexpr int kEnt = 40;
    GameEntity *ent = nullptr;
    Vehicle *veh = nullptr;
    VehicleInfo savedInfo{};
    int16_t savedCount = 0;

    void SetUp() override
    {
        ScrDataTest::SetUp();
        Scr_CreateConstStrings();
        EntHandle_Init();
        Curve_InitAll();
        VEH_ClearVehicles();
        g_notifies.clear();
        g_scriptsActive = true;
        veh_airHooks.notify = RecordNotify;
        veh_airHooks.scriptsActive = ScriptsActive;
        // Row 0 and the count must be saved before the lines below overwrite them, as the table
        // outlives the test.
        savedInfo = veh_infoTable.infos[0];
        savedCount = veh_infoTable.count;
        memset(&veh_infoTable.infos[0], 0, sizeof(VehicleInfo));
        strcpy(veh_infoTable.infos[0].name, "flighttest");
        veh_infoTable.count = 1;
        // Has to follow the memset, which would wipe the type and acceleration again.
        SetType(VEH_HELICOPTER, 0.0f);
        ent = &g_entities[kEnt];
        ent->s.number = kEnt;
        ent->client = nullptr;
        veh = &g_vehicles[0];
        ent->vehicle = veh;
        veh->entNum = kEnt;
        veh->infoIndex = 0;
        // Writes through both veh and ent, so it comes after they are set.
        ResetFlight();
    }
    void TearDown() override
    {
        VEH_ResetAirHooks();
        Curve_InitAll();
        ent->vehicle = nullptr;
        VEH_ClearVehicles();
        veh_infoTable.infos[0] = savedInfo;
        veh_infoTable.count = savedCount;
        ScrDataTest::TearDown();
    }
    // Changes the shared definition, not the record, so ResetFlight leaves it as it is.
    void SetType(int type, float refAccel)
    {
        veh_infoTable.infos[0].type = (int16_t)type;
        veh_infoTable.infos[0].accel = refAccel;
    }
    // At the origin facing +x, at rest, no goal, yaw and tilt that cannot turn.
    void ResetFlight()
    {
        const Vec3 zero{0, 0, 0};
        veh->origin = veh->prevOrigin = veh->angles = veh->prevAngles = zero;
        veh->velocity = veh->angularVelocity = veh->accel = veh->hoverOffset = veh->goalPos = zero;
        veh->maxPitchRate = veh->yawSpeed = veh->maxRollRate = veh->yawAccel = veh->yawDecel = 0.0f;
        veh->maxPitch = veh->maxRoll = 0.0f;
        veh->flags = VEH_FLAG_SCRIPTED_AIR;
        veh->airState = VEH_AIR_TO_GOAL;
        veh->speed = veh->goalSpeed = veh->accelRate = veh->decelRate = 0.0f;
        veh->airResistance = 1056.0f;
        veh->turningAbility = 0.0f;
        veh->stopAtGoal = veh->slowingToGoal = 0;
        veh->goalYaw = veh->lastGoalYaw = veh->yawOvershoot = veh->targetYaw = 0.0f;
        veh->goalYawSet = veh->targetYawSet = veh->yawOvershootDamped = 0;
        veh->targetEnt = EntHandle{0, 0};
        veh->hoverRadius = veh->hoverSpeed = veh->hoverAccel = 0.0f;
        veh->hoverSettled = 0;
        veh->nearGoalDist = 0.0f;
        veh->curveIndex = -1;
        veh->curveLength = veh->curvePos = veh->curveLead = veh->curveTime = 0.0f;
        veh->barrelRoll = VehicleBarrelRoll{};
        // Zero would not mean an empty seat, since 0 is itself an entity number.
        for (int &seat : veh->occupant)
            seat = VEH_ENTNUM_NONE;
        ent->mins = Vec3{-10, -10, -5};
        ent->maxs = Vec3{10, 10, 5};
    }
    // One think's motion: the step, then what the think does after it.
    void Step()
    {
        // The previous pose is taken before the move; copied afterwards, it would equal the new
        // one and the step's displacement would be lost.
        veh->prevOrigin = veh->origin;
        veh->prevAngles = veh->angles;
        VEH_ScriptedAirMove(ent);
    }
};
}   // namespace vehair
