// The back end's frame on the recording device: the clear colour by
// "r_clear", the scene bracket around the command list, the commands this
// back end executes, the frame's order up to the present, the gamma ramp
// applied at present time and the fatal present.
#include "tests/renderer/rb_frame_test.h"

#include <atomic>
#include <thread>

#include "core/sys_events.h"
#include "renderer/backend/rb_draw_local.h"
#include "renderer/material/r_material_local.h"
#include "renderer/r_scene_local.h"

namespace
{
using rbframetest::BackEndFrameTest;

class ClearColorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Dvar_IsInitialized())
            Dvar_Init();
        R_RegisterDvars();
        Dvar_SetFromStringByName("r_clearColor", "0.2 0.4 0.6 1", DVAR_SOURCE_INTERNAL);
        Dvar_SetFromStringByName("r_clearColor2", "1 0 0 1", DVAR_SOURCE_INTERNAL);
    }
    void TearDown() override
    {
        Dvar_SetIntByName("r_clear", 2);
        Dvar_SetIntByName("developer", 0);
    }
};

std::vector<float> Color(float r, float g, float b)
{
    return {r, g, b, 1.0f};
}

TEST_F(ClearColorTest, FollowsTheClearModeAndTheBlinkClock)
{
    const std::vector<float> steady = Color(51 / 255.0f, 102 / 255.0f, 153 / 255.0f);
    const std::vector<float> second = Color(1.0f, 0.0f, 0.0f);
    const std::vector<float> none = {0.0f, 0.0f, 0.0f, 0.0f};
    struct Case
    {
        int mode;
        int developer;
        bool blinks;   // else clears with `steady`, or not at all when !clears
        bool clears;
    } cases[] = {
        {0, 1, false, false},   // never
        {1, 0, false, false},   // dev-only blink without "developer"
        {1, 1, true, true},
        {2, 0, true, true},     // blink
        {3, 0, false, true},    // steady
        {4, 0, true, true},     // fog colour without fog blinks
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.mode * 10 + c.developer);
        Dvar_SetIntByName("r_clear", c.mode);
        Dvar_SetIntByName("developer", c.developer);
        // The clock's bit 9 chooses the blink colour; read it on both sides.
        float color[4];
        int before, after;
        bool clears;
        do
        {
            before = Sys_Milliseconds() & 512;
            clears = R_GetClearColor(color);
            after = Sys_Milliseconds() & 512;
        } while (before != after);
        EXPECT_EQ(c.clears, clears);
        const std::vector<float> &expected = !c.clears ? none : c.blinks && before ? second : steady;
        EXPECT_EQ(expected, std::vector<float>(color, color + 4));
    }
}

TEST_F(BackEndFrameTest, ExecutesItsClearAndProjectionInsideTheScene)
{
    cmds.Projection(R_PROJECTION_2D);
    cmds.Clear(R_CLEAR_COLOR_BIT, 0.2f, 0.4f, 0.6f, 1.0f);
    cmds.Clear(R_CLEAR_COLOR_BIT | R_CLEAR_DEPTH_BIT, 0.0f, 0.0f, 0.0f, 1.0f);
    cmds.Projection(R_PROJECTION_3D);
    frame->execStart = cmds.End();
    RunFrame();
    EXPECT_EQ((std::vector<std::string>{"BeginScene", "Clear 0 flags=0x1 color=0xff336699",
                                        "Clear 0 flags=0x7 color=0xff000000", "EndScene"}),
              CallsOf({"BeginScene", "Clear", "EndScene"}));
    EXPECT_FALSE(r_dx.inScene);
    EXPECT_EQ(nullptr, rb_frame.backEndCurrentData);
    EXPECT_EQ(1u, rb_frame.backEndFrameCount);
}

TEST_F(BackEndFrameTest, TheFrameFlagsDecideTheSceneAndAFrameWithoutCommandsStillBracketsIt)
{
    frame->execStart = nullptr;
    RunFrame();
    EXPECT_EQ((std::vector<std::string>{"BeginScene", "EndScene"}), CallsOf({"BeginScene", "Clear", "EndScene"}));

    faked3d::ClearCalls();
    frame->frameFlags = 0;
    frame->execStart = cmds.End();
    RunFrame();
    EXPECT_EQ(std::vector<std::string>{}, CallsOf({"BeginScene", "Clear", "EndScene"}));
    EXPECT_EQ(1u, rb_frame.backEndFrameCount);
}

// A target the post effects marked for clearing and no pass selected in
// that frame is not cleared when a later frame first selects it.
TEST_F(BackEndFrameTest, AFrameStartForgetsTheNeedsClearFlagsOfTheLastFrame)
{
    for (int flags : {(int)R_FRAME_ALL, 0})
    {
        SCOPED_TRACE(flags);
        for (int id : {R_RENDERTARGET_PINGPONG_0, R_RENDERTARGET_PINGPONG_1, R_RENDERTARGET_POST_EFFECT_0,
                       R_RENDERTARGET_POST_EFFECT_1})
            r_renderTargetNeedsClear[id] = 1;
        frame->frameFlags = flags;
        frame->execStart = cmds.End();
        RunFrame();
        const uint8_t none[R_RENDERTARGET_COUNT] = {};
        EXPECT_EQ(0, memcmp(none, r_renderTargetNeedsClear, sizeof(none)));
    }
}

TEST_F(BackEndFrameTest, ThePixelCostDisplayKeepsTheColourBuffer)
{
    Dvar_SetIntByName("r_showPixelCost", 3);
    cmds.Clear(R_CLEAR_COLOR_BIT, 1.0f, 1.0f, 1.0f, 1.0f);
    cmds.Clear(R_CLEAR_COLOR_BIT | R_CLEAR_DEPTH_BIT, 1.0f, 1.0f, 1.0f, 1.0f);
    frame->execStart = cmds.End();
    RunFrame();
    Dvar_SetIntByName("r_showPixelCost", 0);
    EXPECT_EQ(std::vector<std::string>{"Clear 0 flags=0x6 color=0xffffffff"}, CallsOf({"Clear"}));
}

// Each frame takes its pixel-cost mode from "r_showPixelCost" when its scene
// begins: the display settings draw with the pixel-cost materials and keep
// the colour buffer; "timing" measures the draws as they are.
TEST_F(BackEndFrameTest, TheFramesPixelCostModeFollowsTheDvarAndChoosesTheDrawnMaterial)
{
    MaterialTechnique technique = {};
    technique.name = "quad";
    TechniqueSet set = {};
    set.name = "quad_set";
    set.remappedTechniqueSet = &set;
    set.techniques[TECHNIQUE_UNLIT] = &technique;
    GfxStateBits bits = {{0x18004800, 0xD}};   // less-or-equal depth test with depth writes
    Material material = {};
    material.name = "quad_material";
    material.techniqueSet = &set;
    material.stateBitsTable = &bits;
    material.stateBitsCount = 1;

    GfxCmdDrawFullTargetQuad quad = {};
    quad.header = {RC_DRAW_FULL_TARGET_QUAD, sizeof(quad)};
    quad.material = &material;
    quad.s1 = quad.t1 = 1.0f;
    quad.color = 0xffffffff;
    cmds.Clear(R_CLEAR_COLOR_BIT, 1.0f, 1.0f, 1.0f, 1.0f);
    cmds.Add(quad);
    frame->execStart = cmds.End();

    struct Case
    {
        int setting;
        int mode;
        const char *drawn;   // null: the quad's own material
        bool clearsColour;
    } cases[] = {
        {0, 0, nullptr, true},
        {1, 1, nullptr, true},
        {2, 3, "pixel_cost_add_depthwrite", false},
        {3, 4, "pixel_cost_add_depth_disable", false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.setting);
        Dvar_SetIntByName("r_showPixelCost", c.setting);
        faked3d::ClearCalls();
        RunFrame();
        EXPECT_EQ(c.mode, rb_pixelCost.mode);
        const Material *drawn = c.drawn ? R_CodeMaterial(c.drawn) : &material;
        ASSERT_NE(nullptr, drawn);
        EXPECT_EQ(drawn, gfxCmdBufState.material);
        EXPECT_EQ(TECHNIQUE_UNLIT, gfxCmdBufState.techType);
        EXPECT_EQ(c.clearsColour ? 1u : 0u, CallsOf({"Clear"}).size());
    }
    Dvar_SetIntByName("r_showPixelCost", 0);
    RunFrame();
    EXPECT_EQ(0, rb_pixelCost.mode);
    gfxCmdBufState.material = nullptr;
}

TEST_F(BackEndFrameTest, ATransparencyAntiAliasingChangeIsAppliedWhenTheNextSceneBegins)
{
    // D3DRS_ADAPTIVETESS_Y carries the transparency anti-aliasing mode.
    const std::string off = "SetRenderState 181 0";
    const std::string supersample = "SetRenderState 181 " + std::to_string(MAKEFOURCC('S', 'S', 'A', 'A'));
    const std::string dither = "SetRenderState 181 " + std::to_string(MAKEFOURCC('A', 'T', 'O', 'C'));
    r_dx.caps.supportsTransparencySupersampling = true;
    // Alpha-tested, unblended drawing is what the mode applies to.
    R_SetStateBits0(&gfxCmdBufState, GFXS0_COLORWRITE_RGB | (1u << 12));
    frame->execStart = cmds.End();
    struct Step
    {
        int aaAlpha;
        std::vector<std::string> calls;
    } steps[] = {{2, {supersample}}, {1, {dither}}, {0, {off}}};
    for (const Step &step : steps)
    {
        SCOPED_TRACE(step.aaAlpha);
        Dvar_SetIntByName("r_aaAlpha", step.aaAlpha);
        faked3d::ClearCalls();
        RunFrame();
        EXPECT_EQ(step.calls, CallsOf({"SetRenderState 181"}));
        EXPECT_FALSE(r_aaAlpha->modified);
    }
    // Unchanged, nothing is sent again; without the capability nothing at all.
    faked3d::ClearCalls();
    RunFrame();
    r_dx.caps.supportsTransparencySupersampling = false;
    Dvar_SetIntByName("r_aaAlpha", 2);
    RunFrame();
    EXPECT_EQ(std::vector<std::string>{}, CallsOf({"SetRenderState 181"}));
    Dvar_SetIntByName("r_aaAlpha", 1);
    Dvar_ClearModified(r_aaAlpha);
}

TEST_F(BackEndFrameTest, TheEndOfAFrameForgetsTheBoundConstantsAndRecordsTheFrame)
{
    memset(gfxCmdBufState.vertexShaderConstState, 0xAB, sizeof(gfxCmdBufState.vertexShaderConstState));
    memset(gfxCmdBufState.pixelShaderConstState, 0xCD, sizeof(gfxCmdBufState.pixelShaderConstState));
    frame->execStart = cmds.End();
    RunFrame();
    const GfxCmdBufState zero = {};
    EXPECT_EQ(0, memcmp(zero.vertexShaderConstState, gfxCmdBufState.vertexShaderConstState,
                        sizeof(zero.vertexShaderConstState)));
    EXPECT_EQ(0, memcmp(zero.pixelShaderConstState, gfxCmdBufState.pixelShaderConstState,
                        sizeof(zero.pixelShaderConstState)));
    EXPECT_EQ(frame.get(), gfxCmdBufSourceState.data);
}

// The frame's own command list draws on the whole display: the projection
// the views' 2-D step made for the first view's part of it does not stay.
TEST_F(BackEndFrameTest, TheFramesCommandsGetAScreenProjectionAfterASplitViewsTwoDStep)
{
    std::unique_ptr<GfxFrameDrawData> draw(new GfxFrameDrawData());
    frame->draw = draw.get();
    frame->viewInfo = draw->views;
    frame->viewInfoCount = 1;
    GfxViewInfo *view = &draw->views[0];
    view->viewParms.inverseViewProjectionMatrix.m[3][3] = 1.0f;
    view->sceneViewport = view->displayViewport =
        view->scissorViewport = {0, 0, vidConfig.displayWidth, vidConfig.displayHeight / 2};
    const GfxDrawMethod savedMethod = gfxDrawMethod;
    gfxDrawMethod.drawScene = R_DRAW_METHOD_STANDARD;
    cmds.Projection(R_PROJECTION_2D);
    frame->execStart = cmds.End();
    int locked = R_AcquireDeviceLock();
    RB_BeginFrame(frame.get());
    RB_EndFrame();
    if (locked)
        R_ReleaseDeviceLock();
    gfxDrawMethod = savedMethod;
    const GfxMatrix &projection = gfxCmdBufSourceState.viewParmsCopy.projectionMatrix;
    EXPECT_EQ(2.0f / (float)vidConfig.displayWidth, projection.m[0][0]);
    EXPECT_EQ(-2.0f / (float)vidConfig.displayHeight, projection.m[1][1]);
    EXPECT_EQ(R_VIEW_MODE_2D, gfxCmdBufSourceState.viewMode);
}

// A full-screen program whose device stays lost (another program has the
// display) must still quit when its window is closed: the waits for a usable
// device end, on the Backend thread and on the main thread, and the frame is
// dropped.
TEST_F(BackEndFrameTest, AWindowClosedWhileTheDeviceIsLostEndsTheWaitsForIt)
{
    faked3d::GetScript().cooperativeLevel = D3DERR_DEVICELOST;
    std::atomic<bool> presented{false};
    std::thread backEnd([&] {
        int locked = R_AcquireDeviceLock();
        RB_PresentFrame();
        presented = true;
        if (locked)
            R_ReleaseDeviceLock();
    });
    while (Sys_IsEventSet(EVENT_DEVICE_USABLE))
        std::this_thread::yield();
    RB_CheckDevice();
    EXPECT_FALSE(presented.load());

    sys_windowState.windowClosed = true;
    // The main thread's wait tests the device until it may go on.
    for (int i = 0; i < 2000 && !presented.load(); ++i)
        Sys_ServiceBackendOnMainThread();
    backEnd.join();
    EXPECT_TRUE(presented.load());
    // The main thread's own present while lost gives up at once.
    faked3d::GetScript().presentResults = {D3DERR_DEVICELOST};
    int locked = R_AcquireDeviceLock();
    RB_PresentFrame();
    if (locked)
        R_ReleaseDeviceLock();
    sys_windowState.windowClosed = false;
    faked3d::GetScript().cooperativeLevel = D3D_OK;
    RB_CheckDevice();
    EXPECT_TRUE(Sys_IsEventSet(EVENT_DEVICE_USABLE));
}

TEST_F(BackEndFrameTest, AHandedOffFrameSignalsTheFrontEndPresentsAndFencesThePresent)
{
    cmds.Clear(R_CLEAR_COLOR_BIT, 0.0f, 0.0f, 0.0f, 1.0f);
    frame->execStart = cmds.End();
    r_handoff.backEndFrame.store(frame.get());
    Sys_ResetEvent(EVENT_BACKEND_DONE);
    int locked = R_AcquireDeviceLock();
    RB_ExecuteFrame();
    if (locked)
        R_ReleaseDeviceLock();
    r_handoff.backEndFrame.store(nullptr);

    EXPECT_TRUE(Sys_IsEventSet(EVENT_BACKEND_DONE));
    EXPECT_EQ((std::vector<std::string>{"BeginScene", "Clear 0 flags=0x1 color=0xff000000", "EndScene", "Present",
                                        "Issue 8 flags=0x1"}),
              CallsOf({"BeginScene", "Clear", "EndScene", "Present", "Issue 8"}));
    EXPECT_NE(nullptr, r_dx.frameFences[rb_frame.backEndFrameCount % RB_FenceSlotCount()]);
    EXPECT_EQ(nullptr, rb_frame.backEndCurrentData);
}

TEST_F(BackEndFrameTest, AGammaChangeTakesEffectAtTheNextPresent)
{
    ASSERT_TRUE(vidConfig.deviceSupportsGamma);
    Dvar_SetFloat(r_gamma, 1.6f, DVAR_SOURCE_INTERNAL);
    frame->execStart = cmds.End();
    RunFrame();
    EXPECT_EQ(0, faked3d::CountCalls("SetGammaRamp"));

    RB_SwapBuffers();
    EXPECT_EQ(1, faked3d::CountCalls("SetGammaRamp"));
    uint16_t ramp[256];
    R_BuildGammaRamp(ramp);
    D3DGAMMARAMP set = faked3d::LastGammaRamp();
    EXPECT_EQ(0, memcmp(ramp, set.red, sizeof(ramp)));
    EXPECT_EQ(0, memcmp(ramp, set.green, sizeof(ramp)));
    EXPECT_EQ(0, memcmp(ramp, set.blue, sizeof(ramp)));
    EXPECT_FALSE(r_gamma->modified);

    RB_SwapBuffers();
    EXPECT_EQ(1, faked3d::CountCalls("SetGammaRamp"));
    Dvar_SetFloat(r_gamma, 0.9f, DVAR_SOURCE_INTERNAL);
}

TEST_F(BackEndFrameTest, APresentOrDeviceTestThatFailsOtherwiseThanByALostDeviceIsFatal)
{
    const std::string expected =
        std::string("Direct3DDevice9::Present failed: ") + R_ErrorDescription(D3DERR_DRIVERINTERNALERROR);
    faked3d::GetScript().presentResults = {D3DERR_DRIVERINTERNALERROR};
    testerrors::Raised present = testerrors::RaiseOf([] { RB_PresentFrame(); });
    EXPECT_EQ(ERR_FATAL, present.code);
    EXPECT_NE(std::string::npos, present.message.find(expected)) << present.message;

    faked3d::FailNext("TestCooperativeLevel", D3DERR_DRIVERINTERNALERROR);
    testerrors::Raised check = testerrors::RaiseOf([] { RB_CheckDevice(); });
    EXPECT_EQ(ERR_FATAL, check.code);
    EXPECT_NE(std::string::npos, check.message.find(expected)) << check.message;
    EXPECT_EQ(0, R_ReleaseDeviceLock());   // not left held
}
} // namespace
