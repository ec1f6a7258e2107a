// What the vehicle method tests share: vehicles made by hand (one of each
// type the methods tell apart), path nodes put straight into the node table,
// snippets run through the real interpreter with the game's vehicle method
// table, and the seeded argument mutation that feeds the methods bad input.
#pragma once

#include "tests/script/scr_vm_test_support.h"
#include "tests/vehicles/veh_seats_fixture.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "game/g_local.h"
#include "vehicles/vehicles.h"

namespace vehmethods
{
using namespace scrvm;

const int kInst = SCRIPTINSTANCE_SERVER;
// The vehicles of the fixture, by entity number: ent(5) ... ent(9).
const int kJeepEnt = 5;
const int kHeliEnt = 6;
const int kPlaneEnt = 7;
const int kTankEnt = 8;
const int kPlainEnt = 9;   // a script_vehicle entity without a record

// ent(n): entity n's object; node(i): vehicle node i's object.
inline void Bi_Ent()
{
    Scr_AddEntity(&g_entities[Scr_GetInt(kInst, 0)]);
}
inline void Bi_Node()
{
    Scr_AddObject(kInst, Scr_GetEntityObject(Scr_GetInt(kInst, 0), kInst, SCR_CLASS_VEHICLE_NODE, 0));
}

// huge(): the largest float's neighbourhood; inf(): infinity.
inline void Bi_Huge()
{
    Scr_AddFloat(kInst, 1e38f);
}
inline void Bi_Inf()
{
    Scr_AddFloat(kInst, INFINITY);
}

inline ScrBuiltinFunc MethodFunctions(const char **name, int *developer)
{
    if (!strcmp(*name, "ent"))
        return Bi_Ent;
    if (!strcmp(*name, "node"))
        return Bi_Node;
    if (!strcmp(*name, "huge"))
        return Bi_Huge;
    if (!strcmp(*name, "inf"))
        return Bi_Inf;
    return Functions(name, developer);
}

inline ScrBuiltinFunc VehicleMethods(const char **name, int *developer)
{
    if (BuiltinMethod m = GScr_GetVehicleMethod(*name))
        return reinterpret_cast<ScrBuiltinFunc>(m);
    return Methods(name, developer);
}

// Each float of the record that a method writes; false names the first that
// is not finite.
inline bool RecordFinite(const Vehicle &v, std::string *which)
{
    struct Row
    {
        const char *name;
        const float *value;
        int count;
    };
    const Row rows[] = {
        {"origin", &v.origin.x, 3},         {"angles", &v.angles.x, 3},
        {"velocity", &v.velocity.x, 3},     {"yawSpeed", &v.yawSpeed, 1},
        {"yawAccel", &v.yawAccel, 1},       {"yawDecel", &v.yawDecel, 1},
        {"yawOvershoot", &v.yawOvershoot, 1}, {"maxPitch", &v.maxPitch, 1},
        {"maxRoll", &v.maxRoll, 1},         {"waitSpeed", &v.waitSpeed, 1},
        {"hoverRadius", &v.hoverRadius, 1}, {"hoverSpeed", &v.hoverSpeed, 1},
        {"hoverAccel", &v.hoverAccel, 1},   {"goalSpeed", &v.goalSpeed, 1},
        {"accelRate", &v.accelRate, 1},     {"decelRate", &v.decelRate, 1},
        {"speed", &v.speed, 1},             {"maxSpeedOverride", &v.maxSpeedOverride, 1},
        {"airResistance", &v.airResistance, 1}, {"turningAbility", &v.turningAbility, 1},
        {"turretTargetPos", &v.turretTargetPos.x, 3}, {"turretTargetOffset", &v.turretTargetOffset.x, 3},
        {"targetYaw", &v.targetYaw, 1},     {"goalPos", &v.goalPos.x, 3},
        {"goalYaw", &v.goalYaw, 1},         {"nearGoalDist", &v.nearGoalDist, 1},
        {"jolt", &v.jolt.pitch, 6},         {"barrelRoll.amount", &v.barrelRoll.amount, 3},
        {"curveLength", &v.curveLength, 1}, {"curveLead", &v.curveLead, 1},
        {"forcedMaterialSpeed", &v.forcedMaterialSpeed, 1},
    };
    for (const Row &row : rows)
    {
        for (int i = 0; i < row.count; ++i)
        {
            if (!isfinite(row.value[i]))
            {
                *which = row.name;
                return false;
            }
        }
    }
    for (const VehicleGunnerTarget &t : v.gunnerTarget)
    {
        if (!isfinite(t.position.x) || !isfinite(t.position.y) || !isfinite(t.position.z) ||
            !isfinite(t.offset.x) || !isfinite(t.offset.y) || !isfinite(t.offset.z))
        {
            *which = "gunnerTarget";
            return false;
        }
    }
    return true;
}

// The arguments the mutation draws from: wrong types, non-finite and huge
// numbers and vectors, out-of-range indexes, and sound values.
inline const std::vector<std::string> &MutationArguments()
{
    static const std::vector<std::string> args = {
        "0", "1", "-1", "3", "4", "9", "-100000", "2147483647", "0.5", "-0.5", "1.5",
        "nan()", "inf()", "0 - inf()", "huge()", "0 - huge()", "huge() * 10", "(huge(), 0 - huge(), huge())",
        "(nan(), 0, 0)", "(inf(), 0, 0)", "(0, 0, 0)", "(100, 50, 20)", "\"front_left\"",
        "\"middle_left\"", "\"tank\"", "\"\"", "\"axis\"", "\"wheel\"", "undefined",
        "ent(5)", "ent(0)", "ent(1023)", "node(0)", "node(1)", "[]", "true", "level",
    };
    return args;
}

// A script body of count calls of the methods on vehicles of the fixture,
// each with zero to four arguments drawn from the pool by the seed. The
// methods in airOnly are called on the aircraft, the plain entity and
// entity 0 only: the fixture's ground vehicles have no model, and a model
// without wheels is a spawning fault, not a script's.
inline std::string MutatedCalls(const std::vector<std::string> &methods, uint32_t seed, int count,
                                const std::vector<std::string> &airOnly = {})
{
    std::mt19937 rng(seed);
    const std::vector<std::string> &args = MutationArguments();
    const int vehicles[] = {kHeliEnt, kPlaneEnt, kPlainEnt, 0, kJeepEnt, kTankEnt};
    const int count_all = (int)(sizeof(vehicles) / sizeof(vehicles[0]));
    std::string body;
    for (int i = 0; i < count; ++i)
    {
        const std::string &method = methods[rng() % methods.size()];
        bool air = false;
        for (const std::string &m : airOnly)
            air = air || m == method;
        const int self = vehicles[rng() % (air ? count_all - 2 : count_all)];
        const int argc = (int)(rng() % 5);
        std::string call = "ent(" + std::to_string(self) + ") " + method + "(";
        for (int a = 0; a < argc; ++a)
            call += (a ? ", " : "") + args[rng() % args.size()];
        body += call + ");\n";
    }
    return body;
}

class VehicleMethodTest : public VmTest
{
protected:
    void SetUp() override
    {
        VmTest::SetUp();
        functionLookup = MethodFunctions;
        methodLookup = VehicleMethods;
        memset(g_entities, 0, sizeof(g_entities));
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = i;
        EntHandle_Init();
        VEH_ClearVehicles();
        veh_infoTable.count = 0;
        jeep = Make(kJeepEnt, "test_jeep", VEH_WHEELS4);
        heli = Make(kHeliEnt, "test_heli", VEH_HELICOPTER);
        plane = Make(kPlaneEnt, "test_plane", VEH_PLANE);
        tank = Make(kTankEnt, "test_tank", VEH_TANK);
        // Two nodes 100 units apart along x, the first turned to yaw 90.
        g_vehicleNodeCount = 2;
        for (int i = 0; i < 2; ++i)
        {
            VEH_ClearNode(&g_vehicleNodes[i], i);
            g_vehicleNodes[i].origin = Vec3{100.0f * i, 0.0f, 50.0f};
            g_vehicleNodes[i].angles = Vec3{0.0f, i ? 0.0f : 90.0f, 0.0f};
            g_vehicleNodes[i].speed = 176.0f;
            g_vehicleNodes[i].next = (int16_t)(i ? -1 : 1);
            g_vehicleNodes[i].prev = (int16_t)(i ? 0 : -1);
        }
    }
    void TearDown() override
    {
        EndScripts();
        Scr_SetFieldHandlers(kInst, {});
        VEH_ClearVehicles();
        veh_infoTable.count = 0;
        g_vehicleNodeCount = 0;
        // No entity keeps a record, an owner or a class name of this test.
        memset(g_entities, 0, sizeof(g_entities));
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = i;
        EntHandle_Init();
        VmTest::TearDown();
    }
    Vehicle *Make(int entNum, const char *name, VehicleType type)
    {
        const int info = vehseats::AddInfo(name, type, 1, 1, 0);
        GameEntity *ent = &g_entities[entNum];
        ent->inUse = 1;
        Vehicle *veh = vehseats::MakeVehicleByHand(ent, info);
        VEH_ResetPathPos(&veh->pathPos);
        veh->waitNode = -1;
        veh->waitSpeed = -1.0f;
        return veh;
    }
    // Compiles the body as main (and the further functions) and runs it; the
    // log with each runtime error cut to "ERR <message>".
    std::string RunScript(const std::string &body, const std::string &functions = "")
    {
        EndScripts();
        g_log.clear();
        if (!Load("main()\n{\n" + body + "\n}\n" + functions, {"main"}, true))
            return "(compile error)";
        for (int c = 0; c < SCR_CLASS_COUNT; ++c)
            Scr_AllocClassArrays(kInst, c);
        // The level's strings are new with each load: the vehicles' class
        // names are given again (a freed vehicle's corpse keeps none).
        G_RegisterScriptFields();
        Scr_CreateConstStrings();
        for (int e = kJeepEnt; e <= kPlainEnt; ++e)
            g_entities[e].classname = g_entities[e].vehicle || e == kPlainEnt ? scr_const.script_vehicle : 0;
        Run("main");
        return Summarize(g_log);
    }
    void EndScripts()
    {
        if (!levelUp)
            return;
        // The look-at texts belong to the level's strings.
        for (Vehicle &v : g_vehicles)
        {
            for (uint16_t &name : v.targetNames)
                if (name)
                    Scr_ReplaceString(kInst, 0, &name);
        }
        ReleaseClassArrays();
        EndLevel();
    }
    Vehicle *jeep = nullptr;
    Vehicle *heli = nullptr;
    Vehicle *plane = nullptr;
    Vehicle *tank = nullptr;
};
}   // namespace vehmethods
