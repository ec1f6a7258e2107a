// What the renderer repeats in a long session may leave nothing behind:
// a lost device released and recovered, the renderer stopped and started
// again with its window kept (as a level change does) or with it gone.
#include "tests/renderer/r_device_test.h"

#include <string.h>

#include <map>
#include <string>

#include "tests/support/test_cycle_counts.h"

namespace
{
// Bare materials kept by name: the shared stand-in makes a record at every
// load, which would grow with every restart of the renderer.
std::map<std::string, Material> &KeptMaterials()
{
    static std::map<std::string, Material> materials;
    return materials;
}

Material *LoadKeptMaterial(const char *name, int)
{
    auto it = KeptMaterials().find(name);
    if (it == KeptMaterials().end())
        it = KeptMaterials().emplace(name, Material()).first;
    Material &material = it->second;
    material = Material();
    material.name = it->first.c_str();
    memset(material.stateBitsEntry, MTL_STATE_BITS_ENTRY_NONE, sizeof(material.stateBitsEntry));
    return &material;
}

class RendererCycleTest : public rdevicetest::DeviceTest
{
protected:
    void SetUp() override
    {
        // The device-usable event is made by the Backend thread's starter.
        if (!Sys_GetEventHandle(EVENT_DEVICE_USABLE))
        {
            ASSERT_TRUE(Sys_SpawnRenderThread([](unsigned) {}));
        }
        DeviceTest::SetUp();
        faked3d::SetCallLog(false);   // the fake's log of calls is the test's, and grows
        Material_SetRawLoader(LoadKeptMaterial);
    }
    void TearDown() override
    {
        faked3d::SetCallLog(true);
        DeviceTest::TearDown();   // the renderer's shutdown empties the registry first
        KeptMaterials().clear();
    }
};

TEST_F(RendererCycleTest, LostDevicesAndRestartsLeaveNothingBehind)
{
    const struct
    {
        const char *name;
        void (*cycle)();
    } cycles[] = {
        {"a lost device",
         []
         {
             R_ReleaseLostDevice();
             R_ReleaseDeviceResources();
             R_RecoverLostDevice();
         }},
        {"a restart with the window kept",
         []
         {
             R_Shutdown(false);
             R_Init();
         }},
        {"a restart with a new window",
         []
         {
             R_Shutdown(true);
             R_Init();
         }},
    };
    Start();
    for (const auto &c : cycles)
    {
        SCOPED_TRACE(c.name);
        int objects = 0;
        const std::string growth = testcycle::GrowthOver(
            [&c, &objects]() -> std::string
            {
                c.cycle();
                if (!r_dx.device)
                    return "no device";
                if (objects && faked3d::LiveObjects() != objects)
                    return "device objects " + std::to_string(objects) + " -> " +
                           std::to_string(faked3d::LiveObjects());
                objects = faked3d::LiveObjects();
                return "";
            });
        EXPECT_EQ("", growth);
    }
}
}   // namespace
