// The vehicle script methods through the interpreter, on the gun vehicle of
// the turret tests: every row of the vehicle method table gets a caller
// function per argument count, "m_<method>_<n>(a0 .. an-1)", which prints
// what the method gives back; Call pushes the arguments and runs it on the
// vehicle (or another entity) and answers with the log, each runtime error
// cut to "ERR <message>".
#pragma once

#include "tests/vehicles/veh_turret_fixture.h"

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "game/scr/g_scr_tables.h"

namespace vehmethods
{
using vehturret::VEHICLE;

enum
{
    MAX_CALL_ARGS = 11,   // "setplanegoalpos": ten points and a speed
    PLAIN = 102,          // an entity that is no vehicle
};

// One argument of a call.
struct Arg
{
    enum Kind
    {
        INT,
        FLOAT,
        STRING,
        VECTOR,
        ENTITY,
        UNDEFINED,
    };
    Kind kind = UNDEFINED;
    int i = 0;
    float f = 0.0f;
    std::string s;
    Vec3 v = {0, 0, 0};
};
inline Arg I(int value)
{
    Arg a;
    a.kind = Arg::INT;
    a.i = value;
    return a;
}
inline Arg F(float value)
{
    Arg a;
    a.kind = Arg::FLOAT;
    a.f = value;
    return a;
}
inline Arg S(const std::string &value)
{
    Arg a;
    a.kind = Arg::STRING;
    a.s = value;
    return a;
}
inline Arg V(float x, float y, float z)
{
    Arg a;
    a.kind = Arg::VECTOR;
    a.v = {x, y, z};
    return a;
}
inline Arg E(int entNum)
{
    Arg a;
    a.kind = Arg::ENTITY;
    a.i = entNum;
    return a;
}
inline Arg U()
{
    return Arg();
}

inline std::string CallerName(const char *method, int args)
{
    return std::string("m_") + method + "_" + std::to_string(args);
}

inline ScrBuiltinFunc GameMethods(const char **name, int *developer)
{
    return reinterpret_cast<ScrBuiltinFunc>(Scr_GetMethod(name, developer));
}

// The record's floats that the methods write or the motion derives from
// them, each finite.
inline bool RecordIsFinite(const Vehicle &veh)
{
    std::vector<float> values = {veh.maxPitchRate, veh.yawSpeed, veh.maxRollRate, veh.yawAccel, veh.yawDecel,
                                 veh.maxPitch, veh.maxRoll, veh.curveLength, veh.curveTime, veh.curvePos, veh.curveLead,
                                 veh.waitSpeed, veh.hoverRadius, veh.hoverSpeed, veh.hoverAccel, veh.goalSpeed,
                                 veh.accelRate, veh.decelRate, veh.pathStep, veh.speed, veh.maxSpeedOverride,
                                 veh.airResistance, veh.turningAbility, veh.targetYaw, veh.goalYaw, veh.lastGoalYaw,
                                 veh.yawOvershoot, veh.barrelRoll.amount, veh.barrelRoll.duration,
                                 veh.barrelRoll.elapsed, veh.nearGoalDist, veh.jolt.pitch, veh.jolt.roll,
                                 veh.jolt.timeLeft, veh.jolt.phase, veh.jolt.speedLimit, veh.jolt.accelLimit,
                                 veh.forcedMaterialSpeed, veh.turret.barrelLength, veh.turret.rotScale};
    for (const Vec3 *v : {&veh.origin, &veh.prevOrigin, &veh.angles, &veh.prevAngles, &veh.velocity, &veh.accel,
                          &veh.hoverOffset, &veh.turretTargetPos, &veh.turretTargetOffset, &veh.goalPos})
        values.insert(values.end(), {v->x, v->y, v->z});
    for (const VehicleGunnerTarget &t : veh.gunnerTarget)
        values.insert(values.end(), {t.position.x, t.position.y, t.position.z, t.offset.x, t.offset.y, t.offset.z});
    for (const VehicleGunner &g : veh.gunner)
        values.push_back(g.heat);
    for (float f : values)
        if (!isfinite(f))
            return false;
    return true;
}

// An array's elements by entity number, any other value but undefined as print shows it.
inline const char kPrintResult[] = "    if (typeof(r) == \"object/array\")\n"
                                   "    {\n"
                                   "        for (i = 0; i < r.size; i++)\n"
                                   "            print(r[i] getentitynumber());\n"
                                   "    }\n"
                                   "    else if (typeof(r) == \"object/entity\")\n"
                                   "        print(\"entity\", r getentitynumber());\n"
                                   "    else if (typeof(r) != \"undefined\")\n"
                                   "        print(typeof(r), r);\n";

// The log's lines, empty ones left out.
inline std::vector<std::string> Lines(const std::string &log)
{
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < log.size();)
    {
        size_t end = log.find('\n', pos);
        if (end == std::string::npos)
            end = log.size();
        if (end > pos)
            lines.push_back(log.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

// The log with each runtime error cut to "ERR <message>" and the reports' position lines dropped.
inline std::string Errors(const std::string &log)
{
    std::string out;
    for (std::string line : Lines(log))
    {
        const size_t at = line.find(": @ ");
        if (at != std::string::npos)
            line.erase(at);
        if (line.empty() || line.compare(0, 2, "@ ") == 0)
            continue;
        out += (out.empty() ? "" : "\n") + line;
    }
    return out;
}

class VehicleMethodTest : public vehturret::GunVehicleTest
{
protected:
    VehicleMethodTest()
    {
        scriptMethods = GameMethods;
        for (const BuiltinMethodDef &row : vehicleMethodTable)
        {
            for (int n = 0; n <= MAX_CALL_ARGS; ++n)
            {
                std::string params, args;
                for (int a = 0; a < n; ++a)
                {
                    params += (a ? ", a" : "a") + std::to_string(a);
                }
                extraFunctions.push_back(CallerName(row.name, n));
                extraSource += extraFunctions.back() + "(" + params + ")\n{\n    r = self " + row.name + "(" + params +
                               ");\n" + kPrintResult + "}\n";
            }
        }
    }
    void SetUp() override
    {
        GunVehicleTest::SetUp();
        Scr_SetDebugFlags(vehturret::kInst, true, false);   // runtime errors are reported
        vehicle = Spawn();
        vehicle->classname = scr_const.script_vehicle;
        veh = vehicle->vehicle;
        GameEntity &plain = Modelled(PLAIN, "defaultvehicle");
        plain.classname = scr_const.script_model;
        scrvm::g_log.clear();
    }

    // The method called on entity self with the arguments: the log.
    std::string CallOn(int self, const char *method, const std::vector<Arg> &args = {})
    {
        size_t index = 0;
        for (; index < extraFunctions.size(); ++index)
            if (extraFunctions[index] == CallerName(method, (int)args.size()))
                break;
        if (index == extraFunctions.size())
            return "no caller for " + CallerName(method, (int)args.size());
        for (size_t a = args.size(); a-- > 0;)
        {
            const Arg &arg = args[a];
            switch (arg.kind)
            {
            case Arg::INT: Scr_AddInt(vehturret::kInst, arg.i); break;
            case Arg::FLOAT: Scr_AddFloat(vehturret::kInst, arg.f); break;
            case Arg::STRING: Scr_AddString(vehturret::kInst, arg.s.c_str()); break;
            case Arg::VECTOR: Scr_AddVector(vehturret::kInst, arg.v.x, arg.v.y, arg.v.z); break;
            case Arg::ENTITY: Scr_AddEntity(&g_entities[arg.i]); break;
            case Arg::UNDEFINED: Scr_AddUndefined(vehturret::kInst); break;
            }
        }
        scrvm::g_log.clear();
        Scr_FreeThread(Scr_ExecEntityThread(vehturret::kInst, self, extraHandles[index], (unsigned)args.size(), 0),
                       vehturret::kInst);
        const std::string out = Errors(scrvm::Summarize(scrvm::g_log));
        scrvm::g_log.clear();
        return out;
    }
    std::string Call(const char *method, const std::vector<Arg> &args = {}) { return CallOn(VEHICLE, method, args); }

    GameEntity *vehicle = nullptr;
    Vehicle *veh = nullptr;
};
}   // namespace vehmethods
