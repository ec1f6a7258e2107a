// Seeded mutation runs of the physics vehicle's outside input: any bytes as
// a remote driver's commands, and network states with huge or non-finite
// values on the client side, through the real controller. Every control,
// velocity and pose stays finite (bench/fuzz/fuzz_vehicle_nitrous.cpp runs
// the same cases for long).
#include "tests/vehicles/veh_nitrous_damage.h"
#include "tests/vehicles/veh_nitrous_fixture.h"

namespace
{
using nitroustest::NitrousTest;
using nitroustest::TANK_INFO;
using nitroustest::WHEELED_INFO;

TEST_F(NitrousTest, RemoteDriverCommandsOfAnyBytesKeepEveryControlFinite)
{
    for (int kind = 0; kind < 2; ++kind)
    {
        const int number = 800 + kind;
        NitrousVehicle *veh = Record(number, kind ? "nitrous_six" : "nitrous_car", kind ? TANK_INFO : WHEELED_INFO);
        ASSERT_NE(nullptr, veh);
        for (uint32_t i = 0; i < 150; ++i)
        {
            testrandom::Random rng = testrandom::Stream(1, kind ? "tank commands" : "car commands", i);
            g_entities[number].ownerNum.number = (int)rng.Below(MAX_GENTITIES + 2);
            const std::string problem = nitrousdamage::DriverCommandCase(rng, veh, number);
            ASSERT_EQ("", problem) << (kind ? "tank" : "car") << " case " << i;
        }
        g_entities[number].ownerNum.number = 0;
    }
}

TEST_F(NitrousTest, NetworkStatesWithHugeOrNonFiniteValuesKeepThePredictedBodyFinite)
{
    for (uint32_t i = 0; i < 150; ++i)
    {
        NitrousVehicle *veh = nitrousdamage::BareRecord(900, i % 2 == 1, &Params(WHEELED_INFO));
        ASSERT_NE(nullptr, veh);
        testrandom::Random rng = testrandom::Stream(1, "network states", i);
        const std::string problem = nitrousdamage::NetworkStateCase(rng, veh);
        nitrousdamage::FreeRecord(veh);
        ASSERT_EQ("", problem) << "case " << i;
    }
}
}   // namespace
