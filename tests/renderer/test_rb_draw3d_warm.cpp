// Shader warming after a material re-sort on this NVIDIA adapter: the frame
// after the sort draws without depth testing, every later frame with it, so
// two overlapping quads drawn near one first keep the near one on top (the
// recording device shows it as the depth-enable state their draws send).
#include <gtest/gtest.h>

#include "renderer/device/r_dvars.h"
#include "renderer/material/r_material_build_local.h"
#include "renderer/r_backend_local.h"
#include "tests/renderer/r_device_test.h"
#include "tests/renderer/r_material_sort_fixture.h"

namespace
{
class WarmDpvsTest : public rdevicetest::DeviceTest
{
protected:
    void SetUp() override
    {
        rdevicetest::DeviceTest::SetUp();
        Start();
        R_InitRenderCommands();
        Dvar_SetBool(r_warm_dpvs, false);
        lit = f.Set("lit_set", {{TECHNIQUE_LIT, f.Technique({"ps_lit", "vs_lit", {}, 0})}});
        R_SetCurrentWorldForTest(reinterpret_cast<GfxWorld *>(&s_worldStandIn));
    }

    void TearDown() override
    {
        R_SetCurrentWorldForTest(nullptr);
        Dvar_SetBool(r_warm_dpvs, false);
        rdevicetest::DeviceTest::TearDown();
    }

    // Two quads' depth states as the state cache sends them: the near quad,
    // then the far one, each with depth testing asked for.
    static std::vector<std::string> DrawTwoQuads()
    {
        faked3d::ClearCalls();
        const uint32_t depthTestLessEqual = 1u << GFXS1_DEPTHTEST_SHIFT | GFXS1_DEPTHWRITE;
        R_ForceStateBits(&gfxCmdBufState, 0, depthTestLessEqual);
        R_SetStateBits1(&gfxCmdBufState, depthTestLessEqual);
        std::vector<std::string> kept;
        const std::string zEnable = "SetRenderState " + std::to_string(D3DRS_ZENABLE) + " ";
        for (const std::string &call : faked3d::Calls())
        {
            if (call.compare(0, zEnable.size(), zEnable) == 0)
                kept.push_back(call.substr(zEnable.size()));
        }
        return kept;
    }

    static int s_worldStandIn;
    rmaterialsort::Fixture f;
    TechniqueSet *lit = nullptr;
};

int WarmDpvsTest::s_worldStandIn;

TEST_F(WarmDpvsTest, DepthTestingIsOffOnlyForTheWarmUpFrameAfterAResort)
{
    R_BeginFrame();
    rmaterialsort::Fixture::Register(f.Make("late_lit", lit, 3, 0, 0));
    R_BeginFrame();   // the re-sort: the warm-up frame
    ASSERT_TRUE(r_warm_dpvs->current.enabled);
    EXPECT_EQ((std::vector<std::string>{std::to_string(D3DZB_FALSE)}), DrawTwoQuads());

    R_BeginFrame();   // the next frame tests depth again
    EXPECT_FALSE(r_warm_dpvs->current.enabled);
    EXPECT_EQ((std::vector<std::string>{std::to_string(D3DZB_TRUE)}), DrawTwoQuads());
    R_BeginFrame();
    EXPECT_FALSE(r_warm_dpvs->current.enabled);

    // A later re-sort warms one frame again.
    rmaterialsort::Fixture::Register(f.Make("later_lit", lit, 4, 0, 0));
    R_BeginFrame();
    EXPECT_TRUE(r_warm_dpvs->current.enabled);
    R_BeginFrame();
    EXPECT_FALSE(r_warm_dpvs->current.enabled);
}

TEST_F(WarmDpvsTest, AWarmingTheUserAskedForIsLeftAlone)
{
    R_BeginFrame();   // the code materials' sort and its warm-up frame
    R_BeginFrame();
    Dvar_SetBool(r_warm_dpvs, true);
    R_BeginFrame();
    R_BeginFrame();
    EXPECT_TRUE(r_warm_dpvs->current.enabled);
}
}   // namespace
