// Long runs of the physics vehicle's outside input: fuzz_vehicle_nitrous
// [seed [count]]. Each case is either a remote driver's commands of any
// bytes through the server's movement callback or damaged network states
// through the client's reconciliation and render pose, each followed by the
// real controller (tests/vehicles/veh_nitrous_damage.h). A control, velocity
// or pose that is not finite, a crash or a hang ends the run, naming the
// seed and the case. Case i draws from its own seed, seed + i.
#include "bench/fuzz/fuzz_net_cases.h"
#include "tests/vehicles/veh_nitrous_damage.h"

namespace
{
void EnsureSetting(const char *name)
{
    if (!Dvar_FindVar(name))
        Dvar_RegisterInt(name, 0, 0, 1, 0, "fuzz setting");
}
}   // namespace

int main(int argc, char **argv)
{
    Dvar_Init();
    Phys_Init();
    EnsureSetting("vehControlMode");
    static NitrousParams params;
    VEH_InitPhysicsParams(&params);
    static Vehicle vehicle;
    return fuzznet::Run(argc, argv, "every vehicle input handled soundly", [](unsigned caseSeed, const char **label) {
        testrandom::Random rng = testrandom::Stream(caseSeed, "vehicle input");
        const bool commands = rng.Below(2) == 0;
        *label = commands ? "driver commands" : "network states";
        NitrousVehicle *veh = nitrousdamage::BareRecord(commands ? 5 : 6, rng.Below(2) == 1, &params);
        if (!veh)
            return std::string("no record could be made");
        std::string problem;
        if (commands)
        {
            vehicle.physVehicle = veh;
            g_entities[5].vehicle = &vehicle;
            problem = nitrousdamage::DriverCommandCase(rng, veh, 5);
            g_entities[5].vehicle = nullptr;
        }
        else
        {
            problem = nitrousdamage::NetworkStateCase(rng, veh);
        }
        nitrousdamage::FreeRecord(veh);
        return problem;
    });
}
