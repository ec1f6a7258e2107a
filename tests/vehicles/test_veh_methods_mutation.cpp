// Vehicle methods fed bad arguments through the interpreter: seeded random
// calls with wrong types, non-finite and huge numbers and vectors and
// indexes out of range give script errors only, and every number the
// methods write stays finite.
#include "tests/vehicles/veh_methods_fixture.h"

#include <stdlib.h>

#include <string>
#include <vector>

namespace
{
using namespace vehmethods;

// The methods of paths, speeds, turning, flight, use and the compass
// ("freevehicle" aside: it ends the record the others need).
const std::vector<std::string> kPathAndUseMethods = {
    "attachpath",       "getattachpos",     "startpath",        "setswitchnode",    "setwaitnode",
    "setwaitspeed",     "setspeed",         "setspeedimmediate", "getspeed",        "getspeedmph",
    "getgoalspeedmph",  "setacceleration",  "setdeceleration",  "resumespeed",      "setyawspeed",
    "setmaxpitchroll",  "setturningability", "setairresistance", "sethoverparams",  "joltbody",
    "getwheelsurface",  "getvehicleowner",  "isvehicleusable",  "makevehicleusable", "makevehicleunusable",
    "usevehicle",       "addvehicletocompass", "removevehiclefromcompass", "setvehiclelookattext",
};

// CI runs 24 seeds; VRN_VEHMETHOD_SEEDS asks for more on a long run.
uint32_t SeedCount()
{
    const char *text = getenv("VRN_VEHMETHOD_SEEDS");
    const long count = text ? strtol(text, nullptr, 10) : 0;
    return count > 0 ? (uint32_t)count : 24u;
}

TEST_F(VehicleMethodTest, MutatedArgumentsGiveScriptErrorsOnly)
{
    const uint32_t seeds = SeedCount();
    for (uint32_t seed = 1; seed <= seeds; ++seed)
    {
        const std::string log = RunScript(MutatedCalls(kPathAndUseMethods, seed, 60, {"attachpath", "getattachpos"}) + "print(\"end\");");
        ASSERT_NE("(compile error)", log) << "seed " << seed;
        EXPECT_NE(std::string::npos, log.find("end\n")) << "seed " << seed << "\n" << log;
        for (const Vehicle *veh : {jeep, heli, plane, tank})
        {
            std::string which;
            EXPECT_TRUE(RecordFinite(*veh, &which)) << "seed " << seed << ": " << which;
        }
    }
}
}   // namespace
