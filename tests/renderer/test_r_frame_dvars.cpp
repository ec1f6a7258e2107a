// The frame start's renderer dvars that reach the shaders: the front end's
// code constants, cleared at renderer start and copied into every view.
#include <gtest/gtest.h>

#include <string.h>

#include "renderer/device/r_dvars.h"
#include "tests/renderer/r_device_test.h"

namespace
{
class FrameDvarTest : public rdevicetest::DeviceTest
{
protected:
    void TearDown() override
    {
        Dvar_SetInt(r_debugShader, 0, DVAR_SOURCE_INTERNAL);
        Dvar_SetFloat(r_outdoorFeather, 8.0f, DVAR_SOURCE_INTERNAL);
        rdevicetest::DeviceTest::TearDown();
    }

    static void ExpectConstant(int index, float x, float y, float z, float w)
    {
        const float *c = gfxFrontEndCmdBufInput.consts[index];
        EXPECT_FLOAT_EQ(c[0], x) << index;
        EXPECT_FLOAT_EQ(c[1], y) << index;
        EXPECT_FLOAT_EQ(c[2], z) << index;
        EXPECT_FLOAT_EQ(c[3], w) << index;
    }
};

TEST_F(FrameDvarTest, TheStartClearsTheConstantsAndEachFrameSetsTheDebugSelectorAndTheFeather)
{
    // What a previous start left is gone after the next.
    memset(&gfxFrontEndCmdBufInput, 0x7f, sizeof(gfxFrontEndCmdBufInput));
    Dvar_SetInt(r_debugShader, 0, DVAR_SOURCE_INTERNAL);
    Start();
    R_InitRenderCommands();
    EXPECT_FLOAT_EQ(gfxFrontEndCmdBufInput.consts[0][0], 0.0f);
    EXPECT_EQ(gfxFrontEndCmdBufInput.codeImages[0], nullptr);
    // The feather holds its dvar's value from the start, changed or not.
    const float feather = r_outdoorFeather->current.value;
    ExpectConstant(CONST_SRC_CODE_OUTDOOR_FEATHER_PARMS, feather, feather, feather, feather);

    struct Row
    {
        int setting;
        float x, y, z, w;
    };
    const Row rows[] = {
        {1, 0, 0, 0, 1}, {2, 1, 0, 0, 0}, {3, 0, 1, 0, 0}, {4, 0, 0, 1, 0}, {0, 0, 0, 0, 0},
    };
    for (const Row &row : rows)
    {
        Dvar_SetInt(r_debugShader, row.setting, DVAR_SOURCE_INTERNAL);
        R_BeginFrame();
        ExpectConstant(CONST_SRC_CODE_DEBUG_BUMPMAP, row.x, row.y, row.z, row.w);
    }

    Dvar_SetFloat(r_outdoorFeather, 3.5f, DVAR_SOURCE_INTERNAL);
    R_BeginFrame();
    ExpectConstant(CONST_SRC_CODE_OUTDOOR_FEATHER_PARMS, 3.5f, 3.5f, 3.5f, 3.5f);
    EXPECT_FALSE(r_outdoorFeather->modified);
}
}   // namespace
