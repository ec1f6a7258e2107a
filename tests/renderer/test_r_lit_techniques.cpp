// The lit technique table: which technique each surface type gets for each
// primary light, under the three draw methods, and the frame start that
// chooses the method again when the lighting debug dvars change.
#include <gtest/gtest.h>

#include <string.h>

#include "renderer/device/r_dvars.h"
#include "renderer/material/r_material_local.h"
#include "tests/renderer/r_device_test.h"
#include "tests/support/test_guard.h"

namespace
{
// Builds the lit technique table under different settings of r_fullbright and r_debugShader,
// expands it into a frame table for a list of lights and compares the bytes with the expected
// techniques. The draw method and its table live in the global gfxDrawMethod, so
// R_InitLitTechniqueTable has to run after the dvars are set and before Setup. The fixture puts
// the standard method back when a test ends. The last test drives the same choice through
// R_BeginFrame on a started device.
enum
{
    SURF_WORLD = 0,
    SURF_CACHED_STATIC_MODEL = 3,
    SURF_RIGID_MODEL = 7,
    SURF_PARTICLE_CLOUD = 13,
    LIGHT_NONE = 0,
    LIGHT_SUN = 1,
    LIGHT_SPOT = 2,
    LIGHT_OMNI = 3,
};

class LitTechniqueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The dvar system outlives a single test, so it is started once; R_RegisterDvars has to
        // run before r_fullbright and r_debugShader are used.
        if (!Dvar_IsInitialized())
            Dvar_Init();
        R_RegisterDvars();
        Dvar_SetBool(r_fullbright, false);
        Dvar_SetInt(r_debugShader, 0, DVAR_SOURCE_INTERNAL);
    }
    void TearDown() override
    {
        Dvar_SetBool(r_fullbright, false);
        Dvar_SetInt(r_debugShader, 0, DVAR_SOURCE_INTERNAL);
        // Runs after both dvars are back, because it reads them; the other order would leave a
        // debug method in gfxDrawMethod for the next test.
        R_InitLitTechniqueTable();
    }

    // The frame table for the lights, in a buffer that ends at a no-access
    // page; bytes not written stay 0xEE.
    void Setup(const uint8_t *types, int count, const uint32_t *shadowed)
    {
        // Refilled on each call, so bytes from an earlier list of lights cannot pass for new ones.
        memset(frame.data, 0xEE, R_LIT_FRAME_TABLE_SIZE);
        R_SetupLitTechniques(types, count, shadowed, frame.data);
    }
    uint8_t Entry(int surfaceType, int fade, int charred, int light) const
    {
        return frame.data[R_LitFrameTableIndex(surfaceType, fade, charred, light)];
    }

    testguard::GuardedBuffer frame{R_LIT_FRAME_TABLE_SIZE};
};

struct LitCase
{
    const char *what;
    int surfaceType;
    int lightType;
    bool shadowed;
    // Not every surface tells the variants apart: a rigid model under a shadowed spot goes from 16
    // to 30 when charred and ignores fading, while the world under the sun goes from 10 to 11 when
    // fading and ignores charring.
    uint8_t normal, charred, fading, fadingCharred;
};

TEST_F(LitTechniqueTest, EachSurfaceAndLightGetsItsTechnique)
{
    const LitCase cases[] = {
        {"rigid model, shadowed spot", SURF_RIGID_MODEL, LIGHT_SPOT, true, 16, 30, 16, 30},
        {"world, sun", SURF_WORLD, LIGHT_SUN, false, 10, 10, 11, 11},
        {"world, shadowed omni", SURF_WORLD, LIGHT_OMNI, true, 20, 20, 21, 21},
        {"cached static model, no light", SURF_CACHED_STATIC_MODEL, LIGHT_NONE, false, 36, 36, 36, 36},
        {"cached static model, shadowed sun", SURF_CACHED_STATIC_MODEL, LIGHT_SUN, true, 38, 38, 38, 38},
        {"particle cloud, spot", SURF_PARTICLE_CLOUD, LIGHT_SPOT, false, 61, 61, 61, 61},
        {"particle cloud, shadowed omni", SURF_PARTICLE_CLOUD, LIGHT_OMNI, true, 61, 61, 61, 61},
        {"mark mesh, omni", 12, LIGHT_OMNI, false, 18, 18, 18, 18},
    };
    R_InitLitTechniqueTable();
    EXPECT_EQ(R_DRAW_METHOD_STANDARD, gfxDrawMethod.drawScene);
    EXPECT_EQ(TECHNIQUE_LIT, gfxDrawMethod.litTechType);
    EXPECT_EQ(TECHNIQUE_EMISSIVE, gfxDrawMethod.emissiveTechType);
    for (const LitCase &c : cases)
    {
        // The light sits at index 37, so its shadow bit is bit 5 of word 1.
        uint8_t types[38] = {};
        types[37] = (uint8_t)c.lightType;
        // Words 0 and 2 are all ones, so a lookup in a neighbouring word would read an unshadowed
        // light as shadowed.
        uint32_t shadowed[8] = {~0u, c.shadowed ? 1u << 5 : 0u, ~0u};
        Setup(types, 38, shadowed);
        EXPECT_EQ(c.normal, Entry(c.surfaceType, 0, 0, 37)) << c.what;
        EXPECT_EQ(c.charred, Entry(c.surfaceType, 0, 1, 37)) << c.what;
        EXPECT_EQ(c.fading, Entry(c.surfaceType, 1, 0, 37)) << c.what;
        EXPECT_EQ(c.fadingCharred, Entry(c.surfaceType, 1, 1, 37)) << c.what;
        // Light 38 is one past the count, so its byte must keep the fill.
        EXPECT_EQ(0xEE, Entry(c.surfaceType, 0, 0, 38)) << c.what;
    }
}

TEST_F(LitTechniqueTest, TheDebugMethodsGiveOneTechniqueEverywhere)
{
    uint8_t types[256];
    // The types repeat 0, 1, 2, 3 over all 256 lights, so no row below surface type 15 may keep a
    // fill byte.
    for (int i = 0; i < 256; ++i)
        types[i] = (uint8_t)(i % 4);
    uint32_t shadowed[8] = {0xF0F0F0F0, 0x12345678, 0, ~0u, 0, 0, 0, 0x80000001};
    struct Method
    {
        bool fullbright;
        int debugShader;
        int drawScene, lit, emissive;
        uint8_t technique;
    };
    // The second row sets both dvars: fullbright wins over the debug shader.
    const Method methods[] = {
        {true, 0, R_DRAW_METHOD_FULLBRIGHT, TECHNIQUE_UNLIT, TECHNIQUE_UNLIT, TECHNIQUE_UNLIT},
        {true, 3, R_DRAW_METHOD_FULLBRIGHT, TECHNIQUE_UNLIT, TECHNIQUE_UNLIT, TECHNIQUE_UNLIT},
        {false, 2, R_DRAW_METHOD_DEBUG_SHADER, TECHNIQUE_DEBUG_BUMPMAP, TECHNIQUE_DEBUG_BUMPMAP,
         TECHNIQUE_DEBUG_BUMPMAP},
    };
    for (const Method &m : methods)
    {
        Dvar_SetBool(r_fullbright, m.fullbright);
        Dvar_SetInt(r_debugShader, m.debugShader, DVAR_SOURCE_INTERNAL);
        R_InitLitTechniqueTable();
        EXPECT_EQ(m.drawScene, gfxDrawMethod.drawScene);
        EXPECT_EQ(m.lit, gfxDrawMethod.litTechType);
        EXPECT_EQ(m.emissive, gfxDrawMethod.emissiveTechType);
        Setup(types, 256, shadowed);
        for (int i = 0; i < R_LIT_FRAME_TABLE_SIZE; ++i)
        {
            // Rows of surface type 15 are never written.
            uint8_t expected = i >= R_LitFrameTableIndex(15, 0, 0, 0) ? 0xEE : m.technique;
            // ASSERT stops at the first wrong byte instead of reporting a failure for each byte of
            // the table.
            ASSERT_EQ(expected, frame.data[i]) << "byte " << i;
        }
    }
}

TEST_F(LitTechniqueTest, LightsBeyondTheTableAndUnknownTypesStayInside)
{
    R_InitLitTechniqueTable();
    // The list is longer than the 256 lights that eight shadow words can describe, so the setup
    // must stop at light 255.
    uint8_t types[300];
    memset(types, LIGHT_SPOT, sizeof(types));
    types[5] = 200;
    // Light 5 has its shadow bit set as well as an unknown type; the bit must not move it away
    // from the technique for no light.
    uint32_t shadowed[8] = {1u << 5};
    Setup(types, 300, shadowed);
    // A type without a row reads as no light.
    EXPECT_EQ(8, Entry(SURF_WORLD, 0, 0, 5));
    EXPECT_EQ(14, Entry(SURF_WORLD, 0, 0, 255));
    EXPECT_EQ(0xEE, frame.data[R_LitFrameTableIndex(15, 0, 0, 0)]);
}

// The renderer's start chooses the standard method; the frame start chooses
// again when one of the lighting debug dvars changed.
class LitTechniqueFrameTest : public rdevicetest::DeviceTest
{
};

TEST_F(LitTechniqueFrameTest, TheFrameStartFollowsTheLightingDebugDvars)
{
    Dvar_SetBool(r_fullbright, false);
    Dvar_SetInt(r_debugShader, 0, DVAR_SOURCE_INTERNAL);
    // Cleared first, so a method left by an earlier test cannot satisfy the checks below.
    gfxDrawMethod = GfxDrawMethod{};
    Start();
    R_InitRenderCommands();
    EXPECT_EQ(R_DRAW_METHOD_STANDARD, gfxDrawMethod.drawScene);
    // Each surface type has seven light columns of four bytes: (7 * 7 + 5) * 4 = 216. The 16 there
    // is the value the case table expects for a rigid model under a shadowed spot.
    EXPECT_EQ(16, gfxDrawMethod.techniqueTable[(SURF_RIGID_MODEL * 7 + 5) * 4]);

    R_BeginFrame();
    Dvar_SetBool(r_fullbright, true);
    R_BeginFrame();
    EXPECT_EQ(R_DRAW_METHOD_FULLBRIGHT, gfxDrawMethod.drawScene);
    // The frame start has to clear the flag it acts on, or later frames would choose again without
    // a change.
    EXPECT_FALSE(r_fullbright->modified);

    // Fullbright has to go off here, since it would win over the debug shader.
    Dvar_SetBool(r_fullbright, false);
    Dvar_SetInt(r_debugShader, 1, DVAR_SOURCE_INTERNAL);
    R_BeginFrame();
    EXPECT_EQ(R_DRAW_METHOD_DEBUG_SHADER, gfxDrawMethod.drawScene);

    Dvar_SetInt(r_debugShader, 0, DVAR_SOURCE_INTERNAL);
    R_BeginFrame();
    EXPECT_EQ(R_DRAW_METHOD_STANDARD, gfxDrawMethod.drawScene);
    // A changed conflicts dvar alone chooses again too.
    gfxDrawMethod.drawScene = R_DRAW_METHOD_NONE;
    // Negating the current value makes this a real change whatever the dvar held. The other two
    // dvars already stand for the standard method, so the NONE stored above is what shows that the
    // frame start chose again.
    Dvar_SetBool(r_lightConflicts, !r_lightConflicts->current.enabled);
    R_BeginFrame();
    EXPECT_EQ(R_DRAW_METHOD_STANDARD, gfxDrawMethod.drawScene);
    Dvar_SetBool(r_lightConflicts, false);
}
}   // namespace
