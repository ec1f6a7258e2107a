// The two readers of state maps check each other: the zone writer's, which
// gives zone materials their state bits, and the renderer's, which gives
// loose materials theirs. On the game folder's state maps, the damage
// helper's sample and seeded damage of it, both accept or both refuse a text,
// and an accepted one turns every input of a spread of material words into
// the same pass words (or both find no rule).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renderer/material/r_material_local.h"
#include "renderer/material/r_statemap_local.h"
#include "tests/support/statemap_damage.h"
#include "tests/support/test_console.h"
#include "tests/support/test_files.h"
#include "tests/support/test_random.h"
#include "tools/zonewriter/zonewriter.h"

namespace
{
class StateMapAgreementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Dvar_IsInitialized())
            Dvar_Init();
        Com_InitHunkMemoryOfSize(16 << 20);
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        Material_ClearStateMaps();
        Sys_SetConsoleCapture(nullptr);
        Com_ReleaseHunkMemory();
    }

    // Both readers on one text, then both evaluations of it.
    void Compare(const std::string &name, const std::string &text, uint32_t seed)
    {
        ZwStateMap ours;
        std::string error;
        const bool oursOk = ZW_ParseStateMap(name, text, &ours, &error);
        const std::string path = "statemaps/" + name + ".sm";
        const StateMap *theirs = Material_ParseStateMapText(name.c_str(), path.c_str(), text.c_str());
        ASSERT_EQ(oursOk, theirs != nullptr) << name << " (seed " << seed << "): " << error << "\n"
                                             << testconsole::g_console << "\n" << text;
        testconsole::g_console.clear();
        if (!oursOk)
            return;
        testrandom::Random rng = testrandom::Stream(seed, "state map inputs");
        for (int i = 0; i < 300; ++i)
        {
            const uint32_t in[2] = {rng.Next(), rng.Next()};
            const uint32_t flags = (i % 3) ? 0 : 0x200;
            uint32_t out[2];
            const bool oursApplied = ZW_ApplyStateMap(ours, "m", (uint16_t)flags, in, out, &error);
            GfxStateBits gin = {{in[0], in[1]}};
            GfxStateBits gout = {};
            const bool theirsApplied = Material_ApplyStateMap(theirs, "m", flags, &gin, &gout);
            testconsole::g_console.clear();
            ASSERT_EQ(oursApplied, theirsApplied) << name << " input " << std::hex << in[0] << " " << in[1];
            if (oursApplied)
            {
                EXPECT_EQ(out[0], gout.loadBits[0]) << name << std::hex << " input " << in[0] << " " << in[1];
                EXPECT_EQ(out[1], gout.loadBits[1]) << name << std::hex << " input " << in[0] << " " << in[1];
            }
        }
    }
};

TEST_F(StateMapAgreementTest, TheGameFoldersStateMaps)
{
    const char *const names[] = {"additive",       "blended",     "clear_alpha", "default",      "depthprepass",
                                 "opaque",         "pixelcost",   "replace",     "screen",       "shadowcaster",
                                 "stencildisplay", "stencilshadow", "wireframe"};
    for (const char *name : names)
    {
        const std::string text = testfiles::ReadWholeFile(std::string(VRN_SOURCE_DIR) +
                                                          "/data/main_shared/statemaps/" + name + ".sm");
        ASSERT_FALSE(text.empty()) << name;
        Compare(name, text, 7);
    }
}

TEST_F(StateMapAgreementTest, DamagedTextsAreAcceptedOrRefusedAlike)
{
    Compare("sample", statemapdamage::GoodSample(), 1);
    for (uint32_t i = 0; i < 300; ++i)
    {
        testrandom::Random rng = testrandom::Stream(20261231, "state map agreement", i);
        Compare("damaged", statemapdamage::Damage(rng, statemapdamage::GoodSample()), i);
        Material_ClearStateMaps();
        if (HasFatalFailure())
            return;
    }
}
} // namespace
