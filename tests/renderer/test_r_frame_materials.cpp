// The frame start's new sort of the materials on the recording device: a
// material registered between frames has its place and key after the next
// frame start while a world is loaded, a frame without changes sorts nothing,
// and without a world, or off the main thread, the change waits.
#include <gtest/gtest.h>

#include <thread>

#include "renderer/device/r_dvars.h"
#include "renderer/material/r_material_build_local.h"
#include "renderer/r_backend_local.h"
#include "tests/renderer/r_device_test.h"
#include "tests/renderer/r_material_sort_fixture.h"

namespace
{
using rmaterialsort::Fixture;

class FrameMaterialSortTest : public rdevicetest::DeviceTest
{
protected:
    void SetUp() override
    {
        rdevicetest::DeviceTest::SetUp();
        Start();
        R_InitRenderCommands();
        Dvar_SetBool(r_warm_dpvs, false);
        lit = f.Set("lit_set", {{TECHNIQUE_LIT, f.Technique({"ps_lit", "vs_lit", {}, 0})}});
        unlit = f.Set("unlit_set", {{TECHNIQUE_UNLIT, f.Technique({"ps_unlit", "vs_unlit", {}, 0})}});
    }

    void TearDown() override
    {
        R_SetCurrentWorldForTest(nullptr);
        Dvar_SetBool(r_warm_dpvs, false);
        rdevicetest::DeviceTest::TearDown();
    }

    static void LoadWorld() { R_SetCurrentWorldForTest(reinterpret_cast<GfxWorld *>(&s_worldStandIn)); }

    static int PositionInKey(const Material *material) { return (int)((material->drawSurf >> 33) & 0x7FF); }

    // Every material sits where the order puts it and carries that place.
    static void ExpectSorted()
    {
        const int count = Material_RegisteredCount();
        for (int i = 0; i < count; ++i)
        {
            const Material *material = Material_RegisteredAt(i);
            SCOPED_TRACE(material->name);
            EXPECT_EQ(i, PositionInKey(material));
            if (i > 0)
            {
                EXPECT_FALSE(Material_SortLess(material, Material_RegisteredAt(i - 1)));
            }
        }
    }

    static std::vector<Material *> Registered()
    {
        return std::vector<Material *>(Material_RegisteredList(),
                                       Material_RegisteredList() + Material_RegisteredCount());
    }

    static int s_worldStandIn;
    Fixture f;
    TechniqueSet *lit = nullptr;
    TechniqueSet *unlit = nullptr;
};

int FrameMaterialSortTest::s_worldStandIn;

TEST_F(FrameMaterialSortTest, AMaterialRegisteredBetweenFramesIsInOrderAfterTheNextFrameStart)
{
    LoadWorld();
    R_BeginFrame();   // the code materials' registrations
    ExpectSorted();
    EXPECT_FALSE(Material_ConsumeMaterialsChanged());

    // Lit materials go before the code materials, which have no technique
    // set; registration appends them with the next index.
    Material *late = f.Make("zz_late_lit", lit, 5, 0, 0);
    Material *early = f.Make("aa_early_unlit", unlit, 0, 0, 0);
    Fixture::Register(late);
    Fixture::Register(early);
    const int count = Material_RegisteredCount();
    EXPECT_EQ(early, Material_RegisteredAt(count - 1));
    EXPECT_EQ(count - 1, PositionInKey(early));

    R_BeginFrame();
    ExpectSorted();
    EXPECT_EQ(late, Material_RegisteredAt(0));
    EXPECT_EQ(0, PositionInKey(late));
    EXPECT_EQ(5u, (uint32_t)(late->drawSurf >> 58));
    // The fake adapter is an NVIDIA card: shader warming is switched on.
    EXPECT_TRUE(r_warm_dpvs->current.enabled);
}

TEST_F(FrameMaterialSortTest, AFrameStartWithoutChangesSortsNothing)
{
    Material *lifted = f.Make("lifted", lit, 1, 0, 0);
    Fixture::Register(lifted);
    Fixture::Register(f.Make("other_lit", lit, 2, 0, 0));
    LoadWorld();
    R_BeginFrame();
    ExpectSorted();
    const std::vector<Material *> before = Registered();
    const uint64_t keyBefore = lifted->drawSurf;
    Dvar_SetBool(r_warm_dpvs, false);

    // A sort would now move "lifted" behind "other_lit"; none runs.
    lifted->sortKey = 9;
    R_BeginFrame();
    R_BeginFrame();
    EXPECT_EQ(before, Registered());
    EXPECT_EQ(keyBefore, lifted->drawSurf);
    EXPECT_FALSE(r_warm_dpvs->current.enabled);
}

// The loading screen's frames run on the Backend thread while zones
// register materials on the main thread: only a main-thread frame sorts.
TEST_F(FrameMaterialSortTest, AFrameStartOffTheMainThreadLeavesTheSortToTheMainThread)
{
    LoadWorld();
    R_BeginFrame();
    Material *late = f.Make("late_lit", lit, 3, 0, 0);
    Fixture::Register(late);
    std::thread other([] { R_BeginFrame(); });
    other.join();
    EXPECT_EQ(late, Material_RegisteredAt(Material_RegisteredCount() - 1));

    R_BeginFrame();
    EXPECT_EQ(late, Material_RegisteredAt(0));
    ExpectSorted();
}

TEST_F(FrameMaterialSortTest, WithoutAWorldTheChangeWaitsForOne)
{
    Material *late = f.Make("late_lit", lit, 3, 0, 0);
    Fixture::Register(late);
    R_BeginFrame();
    EXPECT_EQ(late, Material_RegisteredAt(Material_RegisteredCount() - 1));

    LoadWorld();
    R_BeginFrame();
    EXPECT_EQ(late, Material_RegisteredAt(0));
    ExpectSorted();
}
}   // namespace
