// The back end's state cache on the recording device: the device calls that
// state words, sampler bytes, the filter table, depth ranges and render
// targets cost, from the initial state the device creation leaves.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "renderer/backend/rb_call_log.h"
#include "renderer/backend/rb_frame.h"
#include "renderer/device/r_dvars.h"
#include "renderer/r_image.h"
#include "tests/renderer/r_device_test.h"
#include "tests/support/test_files.h"

namespace
{
// The render states and sampler states the calls set, last value wins.
struct DeviceStates
{
    // Keyed by the number of the render state. Looking up a missing key with the index operator
    // adds it with value 0, so compare whole maps before looking up single states.
    std::map<int, unsigned long> render;
    // Keyed by sampler index and sampler state number: the line "SetSamplerState 3 6 2" becomes
    // {3, 6} with value 2.
    std::map<std::pair<int, int>, unsigned long> sampler;
};

// Reduces a call log to the state it leaves on the device. Order and repeated calls are lost, so
// tests that care about them compare the log itself.
DeviceStates StatesOf(const std::vector<std::string> &calls)
{
    DeviceStates states;
    for (const std::string &line : calls)
    {
        // sscanf returns how many numbers it converted, so a line counts only if its name and all
        // its numbers fit. Other calls, such as SetViewport, match neither pattern and are passed
        // over.
        int a, b;
        unsigned long v;
        if (sscanf(line.c_str(), "SetRenderState %d %lu", &a, &v) == 2)
            states.render[a] = v;
        else if (sscanf(line.c_str(), "SetSamplerState %d %d %lu", &a, &b, &v) == 3)
            states.sampler[{a, b}] = v;
    }
    return states;
}

// The initial state words: colour writes on, no alpha test, no culling, no
// blending, no depth test or write, no stencil.
const uint32_t kOpaque0 = 0x18004800;
const uint32_t kBits1 = 0x2;
// The blend operation starts at bit 8, the target's factor at bit 4 and the source's at bit 0:
// add, with factor one on both sides. The alpha blend has the same layout 16 bits higher.
const uint32_t kAddOneOne = 0x100 | 0x2 | 0x20;

class StateCacheTest : public rdevicetest::DeviceTest
{
protected:
    void SetUp() override
    {
        // The base fixture has to be set up before Start, and the state is looked at only after
        // Start has created the device.
        rdevicetest::DeviceTest::SetUp();
        Start();
        state = &gfxCmdBufState;
    }

    // The cache from scratch on the same device, and an empty call log.
    void Reinit()
    {
        // R_InitStateCache sends calls of its own, so the log is emptied after it and not before.
        // It also leaves no render target selected.
        R_InitStateCache();
        faked3d::ClearCalls();
    }

    // Points to the global gfxCmdBufState and is not owned by the fixture.
    GfxCmdBufState *state = nullptr;
};

TEST_F(StateCacheTest, DeviceCreationLeavesTheInitialStateAndTheFrameBufferBound)
{
    EXPECT_EQ(kOpaque0, state->stateBits0);
    EXPECT_EQ(kBits1, state->stateBits1);
    EXPECT_EQ(R_RENDERTARGET_FRAME_BUFFER, state->renderTargetId);
    // The cache must hold the same device as r_dx, or its calls would go elsewhere.
    EXPECT_EQ(r_dx.device, state->prim.device);
    for (int i = 0; i < R_MAX_SAMPLERS; ++i)
    {
        EXPECT_EQ(1, state->samplerState[i]);
        // Point filtering, no mip, wrap on all three axes.
        EXPECT_EQ(0x01501101u, state->samplerStateWord[i]);
    }
    // The frame buffer's whole size with the full depth range.
    EXPECT_EQ(640, state->viewport.width);
    EXPECT_EQ(480, state->viewport.height);
    // No depth range type has been chosen yet, so the viewport starts with the plain range instead
    // of that of a type.
    EXPECT_EQ(R_DEPTH_RANGE_UNSET, state->depthRangeType);
}

TEST_F(StateCacheTest, BlendedToOpaqueSendsOnlyBlendDisableWhateverTheBlendFields)
{
    // None of these words has a colour blend operation, so all of them mean blending off. They
    // differ only in leftover factors and alpha fields, which have no effect then and must not
    // cost calls.
    const uint32_t opaqueWords[] = {kOpaque0, kOpaque0 | 0x00650055, kOpaque0 | 0x000000FF, kOpaque0 | 0x06AB0000};
    for (uint32_t opaque : opaqueWords)
    {
        SCOPED_TRACE(opaque);
        Reinit();
        // Blending is switched on first, so that the opaque word is a real change; its calls are
        // then dropped from the log.
        R_SetStateBits0(state, kOpaque0 | kAddOneOne);
        faked3d::ClearCalls();
        R_SetStateBits0(state, opaque);
        // The factors are not sent along: the device keeps the old ones, which do nothing while
        // blending is off.
        EXPECT_EQ(std::vector<std::string>{"SetRenderState 27 0"}, faked3d::Calls());   // D3DRS_ALPHABLENDENABLE
        faked3d::ClearCalls();
        R_SetStateBits0(state, opaque);
        EXPECT_TRUE(faked3d::Calls().empty());
    }
}

TEST_F(StateCacheTest, TheSameBlendAfterAnOpaqueWordTurnsBlendingBackOn)
{
    Reinit();
    R_SetStateBits0(state, kOpaque0 | kAddOneOne);
    R_SetStateBits0(state, kOpaque0);
    faked3d::ClearCalls();
    // The device still has add, one, one from the first word, so the enable is enough. This works
    // only if the cache remembers the blend fields of the last blended word instead of taking over
    // the empty ones of the opaque word.
    R_SetStateBits0(state, kOpaque0 | kAddOneOne);
    EXPECT_EQ(std::vector<std::string>{"SetRenderState 27 1"}, faked3d::Calls());
    EXPECT_EQ(1ul, StatesOf(faked3d::Calls()).render[D3DRS_ALPHABLENDENABLE]);
}

TEST_F(StateCacheTest, BlendingSendsItsFieldsWithSeparateAlphaFollowingTheColourBlend)
{
    Reinit();
    // The alpha fields in the upper half are empty. Separate alpha blending is kept on in the
    // device, so the alpha states have to be filled from the colour blend.
    R_SetStateBits0(state, kOpaque0 | 0x100 | 0x5 | 0x60);   // Add, SrcAlpha, InvSrcAlpha
    DeviceStates states = StatesOf(faked3d::Calls());
    EXPECT_EQ(1ul, states.render[D3DRS_ALPHABLENDENABLE]);
    EXPECT_EQ((unsigned long)D3DBLENDOP_ADD, states.render[D3DRS_BLENDOP]);
    EXPECT_EQ((unsigned long)D3DBLEND_SRCALPHA, states.render[D3DRS_SRCBLEND]);
    EXPECT_EQ((unsigned long)D3DBLEND_INVSRCALPHA, states.render[D3DRS_DESTBLEND]);
    EXPECT_EQ((unsigned long)D3DBLENDOP_ADD, states.render[D3DRS_BLENDOPALPHA]);
    EXPECT_EQ((unsigned long)D3DBLEND_SRCALPHA, states.render[D3DRS_SRCBLENDALPHA]);
    EXPECT_EQ((unsigned long)D3DBLEND_INVSRCALPHA, states.render[D3DRS_DESTBLENDALPHA]);
}

TEST_F(StateCacheTest, AlphaFunctionBitsWithAlphaTestOffSendNothing)
{
    Reinit();
    // kOpaque0 has the alpha test disabled, so a changed function has no effect and is dropped.
    // The last value, 0, goes back to the initial word.
    for (uint32_t function : {0x1000u, 0x2000u, 0x3000u, 0u})
        R_SetStateBits0(state, kOpaque0 | function);
    EXPECT_TRUE(faked3d::Calls().empty());

    // Turning the test on sends the enable, the function and its reference.
    R_SetStateBits0(state, (kOpaque0 & ~GFXS0_ATEST_DISABLE) | 0x3000);
    DeviceStates states = StatesOf(faked3d::Calls());
    EXPECT_EQ(1ul, states.render[D3DRS_ALPHATESTENABLE]);
    EXPECT_EQ((unsigned long)D3DCMP_GREATEREQUAL, states.render[D3DRS_ALPHAFUNC]);
    EXPECT_EQ(128ul, states.render[D3DRS_ALPHAREF]);
}

TEST_F(StateCacheTest, OneSidedAndMirroredTwoSidedStencilGiveTheSameDeviceState)
{
    // Front: pass Replace, fail Incr, depth fail Decr, function Equal.
    const uint32_t front = (2u << 8) | (6u << 11) | (7u << 14) | (2u << 17);
    Reinit();
    // 0x40 enables the front face only. Two-sided mode stays on in the device, so the
    // counter-clockwise states must be given the front's values, or back faces would use whatever
    // was set before.
    R_SetStateBits1(state, 0x4 | 0x40 | front);
    DeviceStates oneSided = StatesOf(faked3d::Calls());
    Reinit();
    // 0xC0 enables both faces, with the back fields spelt out as a copy of the front.
    R_SetStateBits1(state, 0x4 | 0xC0 | front | (front << 12));
    DeviceStates twoSided = StatesOf(faked3d::Calls());

    // The whole maps are compared, so a state sent in only one of the two cases fails as well as a
    // different value.
    EXPECT_EQ(oneSided.render, twoSided.render);
    EXPECT_EQ(1ul, oneSided.render[D3DRS_STENCILENABLE]);
    EXPECT_EQ((unsigned long)D3DSTENCILOP_REPLACE, oneSided.render[D3DRS_CCW_STENCILPASS]);
    EXPECT_EQ((unsigned long)D3DSTENCILOP_DECR, oneSided.render[D3DRS_CCW_STENCILZFAIL]);
    EXPECT_EQ((unsigned long)D3DCMP_EQUAL, oneSided.render[D3DRS_CCW_STENCILFUNC]);

    // Stencil off folds every stencil field: only the enable goes.
    faked3d::ClearCalls();
    // Both enable bits are clear here while some back-face fields are set. Those fields have no
    // effect with stencil off, so they must not reach the device.
    R_SetStateBits1(state, 0x4 | 0x3F00000);
    EXPECT_EQ(std::vector<std::string>{"SetRenderState 52 0"}, faked3d::Calls());   // D3DRS_STENCILENABLE
}

TEST_F(StateCacheTest, DepthFunctionIsFoldedWhileDepthTestIsOff)
{
    Reinit();
    // 0x2 turns the depth test off, as in the initial word, so the function in 0xC is ignored and
    // the word equals what the cache already has.
    R_SetStateBits1(state, 0x2 | 0xC);
    EXPECT_TRUE(faked3d::Calls().empty());
    // Without 0x2 the depth test is on, and the function held back before now has to be sent with
    // the enable.
    R_SetStateBits1(state, 0xC | GFXS1_DEPTHWRITE);
    DeviceStates states = StatesOf(faked3d::Calls());
    EXPECT_EQ((unsigned long)D3DZB_TRUE, states.render[D3DRS_ZENABLE]);
    EXPECT_EQ((unsigned long)D3DCMP_LESSEQUAL, states.render[D3DRS_ZFUNC]);
    EXPECT_EQ(1ul, states.render[D3DRS_ZWRITEENABLE]);
}

// The call log writes each state call as its text, with the state word the
// cache was given.
TEST_F(StateCacheTest, TheCallLogSpellsTheDepthAndStencilCalls)
{
    Reinit();
    // A log left by an earlier run could hold the text searched for below, so it is deleted first.
    remove("dx.log");
    Dvar_SetInt(r_logFile, 1, DVAR_SOURCE_INTERNAL);
    // Changing the dvar is not enough: RB_UpdateLogging acts on it. It is called again after the
    // dvar is cleared, before the file is read.
    RB_UpdateLogging();
    R_SetStateBits1(state, 0xC | GFXS1_DEPTHWRITE | GFXS1_STENCIL_FRONT_ENABLE);
    R_ForceStateBits(state, kOpaque0, kBits1);
    Dvar_SetInt(r_logFile, 0, DVAR_SOURCE_INTERNAL);
    RB_UpdateLogging();
    const std::string log = testfiles::ReadWholeFile("dx.log");
    remove("dx.log");
    const std::string depthWrite =
        "device->SetRenderState( D3DRS_ZWRITEENABLE, (stateBits1 & GFXS1_DEPTHWRITE) ? 1 : 0 )";
    // The log holds the text of the expression and not its value, so turning depth writes on and
    // forcing them off give the same line. The second search starts one past the first hit to find
    // the other call.
    const size_t first = log.find(depthWrite);
    EXPECT_NE(std::string::npos, first) << log;
    EXPECT_NE(std::string::npos, log.find(depthWrite, first + 1)) << "the forced state writes it again\n" << log;
    EXPECT_NE(
        std::string::npos,
        log.find("device->SetRenderState( D3DRS_STENCILENABLE, (stateBits1 & GFXS1_STENCIL_FRONT_ENABLE) ? 1 : 0 )"))
        << log;
}

TEST_F(StateCacheTest, SamplerByte0x62IsLinearNoMipClampedInUAndV)
{
    // Byte 0x62 has 2 in the low three bits, linear filtering, and 0 in the two mip bits above
    // them. 0x20 and 0x40 clamp U and V; the bit for W is clear, so W wraps.
    uint32_t word = R_SamplerStateWord(0x62);
    EXPECT_EQ((uint32_t)D3DTEXF_LINEAR, (word >> SAMPLER_MIN_SHIFT) & 0xF);
    EXPECT_EQ((uint32_t)D3DTEXF_LINEAR, (word >> SAMPLER_MAG_SHIFT) & 0xF);
    EXPECT_EQ((uint32_t)D3DTEXF_NONE, (word >> SAMPLER_MIP_SHIFT) & 0xF);
    EXPECT_EQ((uint32_t)D3DTADDRESS_CLAMP, (word >> SAMPLER_ADDRESS_U_SHIFT) & 3);
    EXPECT_EQ((uint32_t)D3DTADDRESS_CLAMP, (word >> SAMPLER_ADDRESS_V_SHIFT) & 3);
    EXPECT_EQ((uint32_t)D3DTADDRESS_WRAP, (word >> SAMPLER_ADDRESS_W_SHIFT) & 3);

    // From the initial point/wrap state only the four changed fields go.
    Reinit();
    GfxImage image = {};
    image.name = "test";
    R_SetSampler(&gfxCmdBufSourceState, state, 3, &image, 0x62);
    // In Direct3D 9 numbers, states 6 and 5 are the minifying and magnifying filter, set to 2 for
    // linear, and states 1 and 2 are the U and V address modes, set to 3 for clamp. The comparison
    // also fixes the order of the calls.
    EXPECT_EQ((std::vector<std::string>{"SetSamplerState 3 6 2", "SetSamplerState 3 5 2", "SetSamplerState 3 1 3",
                                        "SetSamplerState 3 2 3"}),
              faked3d::Calls());
    faked3d::ClearCalls();
    R_SetSampler(&gfxCmdBufSourceState, state, 3, &image, 0x62);
    EXPECT_TRUE(faked3d::Calls().empty());

    // While reflection probes are captured every byte samples the nearest texel.
    gfxCmdBufSourceState.forceNearest = true;
    // The filter bits of 0x62 are replaced by 1 for nearest while the address bits stay, which
    // gives 0x61. The flag is in the global source state, so it is lowered again at once.
    R_SetSampler(&gfxCmdBufSourceState, state, 3, &image, 0x62);
    gfxCmdBufSourceState.forceNearest = false;
    EXPECT_EQ(0x61, state->samplerState[3]);
}

TEST_F(StateCacheTest, AMipKindPastTheTableReadsAsTheHighestKind)
{
    // The mip kind takes bits 3 and 4, so a byte can name kind 3 while the highest real kind is 2.
    // 0x18 must then read like 0x10, with each of the eight filter values.
    for (uint8_t filter = 0; filter < 8; ++filter)
        EXPECT_EQ(R_SamplerStateWord((uint8_t)(0x10 | filter)), R_SamplerStateWord((uint8_t)(0x18 | filter)));
}

TEST_F(StateCacheTest, AnisotropyIsLimitedByTheAdapterAndRaisedToTheMinimum)
{
    // Set before the filter table is built, because the table takes the adapter's limit into
    // account.
    r_dx.caps.maxAnisotropy = 8;   // an adapter limited to 8
    struct Case
    {
        // The expected degrees of anisotropy. Kind 3 asks for 2 and kind 4 for 4; the maximum cuts
        // them down and the minimum lifts them. A maximum of 3 turns 4 into 3, and a minimum of 6
        // raises all three entries to 6.
        int anisoMax, anisoMin, kind3, kind4, kind2Mipped;
    } cases[] = {
        {16, 1, 2, 4, 1},
        {16, 6, 6, 6, 6},
        {3, 1, 2, 3, 1},
        {1, 1, 1, 1, 1},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.anisoMax * 100 + c.anisoMin);
        Dvar_SetInt(r_texFilterAnisoMax, c.anisoMax, DVAR_SOURCE_INTERNAL);
        Dvar_SetInt(r_texFilterAnisoMin, c.anisoMin, DVAR_SOURCE_INTERNAL);
        R_SetTextureFilterTable();
        EXPECT_EQ((uint32_t)c.kind3, r_samplerFilterTable[3] & SAMPLER_ANISO_MASK);
        EXPECT_EQ((uint32_t)c.kind4, r_samplerFilterTable[4] & SAMPLER_ANISO_MASK);
        EXPECT_EQ((uint32_t)c.kind2Mipped, r_samplerFilterTable[2 | (2 << 3)] & SAMPLER_ANISO_MASK);
        // A maximum of 1 leaves no anisotropy to apply, so the table falls back to plain linear
        // filtering.
        uint32_t expectedFilter = c.anisoMax > 1 ? D3DTEXF_ANISOTROPIC : D3DTEXF_LINEAR;
        EXPECT_EQ(expectedFilter, (r_samplerFilterTable[4] >> SAMPLER_MIN_SHIFT) & 0xF);
    }
    // Setting the dvars does not change the global table by itself, so it is built again after
    // they are put back.
    Dvar_SetInt(r_texFilterAnisoMax, 16, DVAR_SOURCE_INTERNAL);
    Dvar_SetInt(r_texFilterAnisoMin, 1, DVAR_SOURCE_INTERNAL);
    R_SetTextureFilterTable();
}

TEST_F(StateCacheTest, TexFilterModesPickTheMipFilter)
{
    // Entry 2 | mip kind 1: linear filtering with nearest mips unless a mode says otherwise.
    const uint32_t entry = 2 | (1 << 3);
    // Mode 0 keeps the entry's own mip filter; 1, 2 and 3 force linear, nearest and none.
    // Disabling filtering goes further and also makes the minifying filter nearest.
    struct Case
    {
        int mode;
        bool disable;
        uint32_t mip;
        uint32_t minFilter;
    } cases[] = {
        {0, false, D3DTEXF_POINT, D3DTEXF_LINEAR},
        {1, false, D3DTEXF_LINEAR, D3DTEXF_LINEAR},
        {2, false, D3DTEXF_POINT, D3DTEXF_LINEAR},
        {3, false, D3DTEXF_NONE, D3DTEXF_LINEAR},
        {0, true, D3DTEXF_NONE, D3DTEXF_POINT},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.mode * 10 + c.disable);
        Dvar_SetInt(r_texFilterMipMode, c.mode, DVAR_SOURCE_INTERNAL);
        Dvar_SetBool(r_texFilterDisable, c.disable);
        R_SetTextureFilterTable();
        EXPECT_EQ(c.mip, (r_samplerFilterTable[entry] >> SAMPLER_MIP_SHIFT) & 0xF);
        EXPECT_EQ(c.minFilter, (r_samplerFilterTable[entry] >> SAMPLER_MIN_SHIFT) & 0xF);
    }
    Dvar_SetInt(r_texFilterMipMode, 0, DVAR_SOURCE_INTERNAL);
    Dvar_SetBool(r_texFilterDisable, false);
    R_SetTextureFilterTable();
}

TEST_F(StateCacheTest, AChangedFilterDvarReachesSamplersWhoseByteStaysTheSame)
{
    const Dvar *const filterDvars[] = {r_texFilterAnisoMax, r_texFilterDisable, r_texFilterAnisoMin, r_texFilterMipMode,
                                       r_texFilterMipBias};
    // The modified flags are lowered, so that RB_ApplySamplerDvars reacts to the changes made
    // below and not to earlier ones.
    for (const Dvar *dvar : filterDvars)
        Dvar_ClearModified(dvar);
    GfxImage image = {};
    image.name = "lightmap";
    R_SetSampler(&gfxCmdBufSourceState, state, 2, &image, 0x62);
    faked3d::ClearCalls();

    // Filtering off: the sampler that keeps drawing with byte 0x62 samples
    // the nearest texel at once, and the cache agrees with the device.
    Dvar_SetBool(r_texFilterDisable, true);
    // Byte 0x62 means other device states now, but R_SetSampler sees the same byte and has no
    // reason to look again. This call has to refresh the samplers already set.
    RB_ApplySamplerDvars();
    DeviceStates states = StatesOf(faked3d::Calls());
    EXPECT_EQ((unsigned long)D3DTEXF_POINT, (states.sampler[{2, D3DSAMP_MINFILTER}]));
    EXPECT_EQ((unsigned long)D3DTEXF_POINT, (states.sampler[{2, D3DSAMP_MAGFILTER}]));
    faked3d::ClearCalls();
    // The refresh updated the cached state along with the device, so setting the same byte again
    // sends nothing.
    R_SetSampler(&gfxCmdBufSourceState, state, 2, &image, 0x62);
    EXPECT_TRUE(faked3d::Calls().empty());

    // A new mip bias (-1, as its bits) goes to every sampler.
    Dvar_SetBool(r_texFilterDisable, false);
    // The filter change is applied before the bias is set, so the log cleared below holds only
    // what the new bias causes.
    RB_ApplySamplerDvars();
    Dvar_SetFloat(r_texFilterMipBias, -1.0f, DVAR_SOURCE_INTERNAL);
    faked3d::ClearCalls();
    RB_ApplySamplerDvars();
    states = StatesOf(faked3d::Calls());
    // Direct3D 9 takes the bias as the bits of a float, and 0xBF800000 is -1.0f.
    EXPECT_EQ(0xBF800000ul, (states.sampler[{2, D3DSAMP_MIPMAPLODBIAS}]));
    // The test sets no image on sampler 15, yet it gets the new bias too, so a sampler first used
    // later does not keep the old one.
    EXPECT_EQ(0xBF800000ul, (states.sampler[{15, D3DSAMP_MIPMAPLODBIAS}]));
    EXPECT_EQ((unsigned long)D3DTEXF_LINEAR, (states.sampler[{2, D3DSAMP_MINFILTER}]));

    Dvar_SetFloat(r_texFilterMipBias, 0.0f, DVAR_SOURCE_INTERNAL);
    RB_ApplySamplerDvars();
}

TEST_F(StateCacheTest, DepthRangeTypesSendTheViewportWithTheirRange)
{
    Reinit();
    GfxViewport viewport = {10, 20, 300, 200};
    R_SetViewport(state, &viewport);
    // The same viewport a second time is filtered out, so the expected list has one call for these
    // two lines.
    R_SetViewport(state, &viewport);
    R_SetDepthRangeType(state, R_DEPTH_RANGE_SCENE);
    R_SetDepthRangeType(state, R_DEPTH_RANGE_NEAR);
    // Direct3D 9 keeps the depth range inside the viewport, so a new range sends the rectangle
    // again. The near type gets 0 to 1/64 and the scene the rest, so the two meet but do not
    // overlap.
    EXPECT_EQ((std::vector<std::string>{"SetViewport 10 20 300 200 0 1", "SetViewport 10 20 300 200 0.015625 1",
                                        "SetViewport 10 20 300 200 0 0.015625"}),
              faked3d::Calls());
}

TEST_F(StateCacheTest, SelectingATargetBindsItOnceAndConsumesItsNeedsClearFlag)
{
    // The frame buffer is bound since device creation, so selecting it again costs nothing.
    R_SetRenderTarget(&gfxCmdBufSourceState, state, R_RENDERTARGET_FRAME_BUFFER);
    EXPECT_TRUE(faked3d::Calls().empty());

    Dvar_SetBool(r_multiGpu, true);
    // The flag asks for a clear the next time the target is selected. It is raised by hand here,
    // and the selection must lower it, or each later one would clear the target again.
    r_renderTargetNeedsClear[R_RENDERTARGET_SCENE] = 1;
    // Put to the opposite of what the selection should leave: afterwards the viewport must be
    // dirty and the view mode none, since both depend on the target.
    gfxCmdBufSourceState.viewportDirty = false;
    gfxCmdBufSourceState.viewMode = 1;
    R_SetRenderTarget(&gfxCmdBufSourceState, state, R_RENDERTARGET_SCENE);
    Dvar_SetBool(r_multiGpu, false);
    // The scene target shares the frame buffer's surfaces here: nothing to bind, one clear.
    std::vector<std::string> calls = faked3d::Calls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(0u, calls[0].find("Clear 0 flags=0x1 color=0x00000000"));
    EXPECT_EQ(0, r_renderTargetNeedsClear[R_RENDERTARGET_SCENE]);
    EXPECT_EQ(R_RENDERTARGET_SCENE, state->renderTargetId);
    EXPECT_TRUE(gfxCmdBufSourceState.viewportDirty);
    EXPECT_EQ(0, gfxCmdBufSourceState.viewMode);

    // Another colour surface resets the cached viewport to the whole target.
    faked3d::ClearCalls();
    R_SetRenderTarget(&gfxCmdBufSourceState, state, R_RENDERTARGET_RESOLVED_SCENE);
    // Binding colour target 0 in Direct3D 9 makes the device reset its viewport to the whole
    // surface with depth 0 to 1. The cached viewport has to follow, or a later viewport could
    // wrongly be taken as already set.
    EXPECT_EQ(1, faked3d::CountCalls("SetRenderTarget 0"));
    EXPECT_EQ(gfxRenderTargets[R_RENDERTARGET_RESOLVED_SCENE].width, state->viewport.width);
    EXPECT_EQ(0.0f, state->depthRangeNear);
    EXPECT_EQ(1.0f, state->depthRangeFar);
}

TEST_F(StateCacheTest, AResetSendsTheDeviceModesTheCacheCountsOnAgain)
{
    Reinit();
    // The cache is already in its initial state, yet the calls must go out again: a reset device
    // has lost its states, and comparing with the cache would send nothing.
    R_InitStateCache();
    DeviceStates states = StatesOf(faked3d::Calls());
    EXPECT_EQ(1ul, states.render[D3DRS_TWOSIDEDSTENCILMODE]);
    EXPECT_EQ(1ul, states.render[D3DRS_SEPARATEALPHABLENDENABLE]);
    EXPECT_EQ((unsigned long)D3DZB_FALSE, states.render[D3DRS_ZENABLE]);
    EXPECT_EQ(0ul, states.render[D3DRS_ALPHABLENDENABLE]);
    // No target counts as bound after this, so the next selection cannot be skipped as a repeat.
    EXPECT_EQ(R_RENDERTARGET_NONE, state->renderTargetId);
}

// Only a source-over blend of the colour, and of the alpha where it has its
// own, leaves blending off for an opaque source: any other blend of alpha 1
// still mixes in the target (adding it, or by another factor), and a word
// that blends nothing comes back as it is.
TEST(OpaqueSourceTest, OnlySourceOverBlendsAreLeftOff)
{
    // With a source alpha of 1 this gives source * 1 + target * 0, which is the source itself, so
    // blending can be left off without changing the picture.
    const uint32_t sourceOver = 0x100 | 0x5 | 0x60;   // add, source alpha, 1 - source alpha
    struct Case
    {
        const char *name;
        // Blending is left off by clearing the operation bits, while the factors stay: 0x165
        // becomes 0x65, and with an alpha blend of its own 0x01650165 becomes 0x00650065.
        uint32_t bits0, want;
    } const cases[] = {
        {"source over, alpha as colour", kOpaque0 | sourceOver, kOpaque0 | 0x65},
        {"source over, alpha its own source over", kOpaque0 | sourceOver | sourceOver << 16, kOpaque0 | 0x650065},
        {"source over, alpha its own additive", kOpaque0 | sourceOver | kAddOneOne << 16,
         kOpaque0 | sourceOver | kAddOneOne << 16},
        {"additive", kOpaque0 | kAddOneOne, kOpaque0 | kAddOneOne},
        {"source alpha into the target", kOpaque0 | 0x100 | 0x5 | 0x20, kOpaque0 | 0x100 | 0x5 | 0x20},
        {"subtracted source over", kOpaque0 | 0x200 | 0x5 | 0x60, kOpaque0 | 0x200 | 0x5 | 0x60},
        {"no blend", kOpaque0, kOpaque0},
        {"no blend, fields left", kOpaque0 | 0x65, kOpaque0 | 0x65},
    };
    // The function only maps one word to another, so this test needs no device.
    for (const Case &c : cases)
        EXPECT_EQ(c.want, R_OpaqueSourceStateBits0(c.bits0)) << c.name;
}

TEST(PackColorTest, ComponentsRoundAndClampIntoAlphaRedGreenBlue)
{
    struct Case
    {
        // Given as red, green, blue, alpha, while the packed word has alpha in its top byte. Each
        // component is clamped to 0 to 1, scaled by 255 and rounded: 0.2 gives 51 or 0x33, 0.5
        // gives 127.5 and so 0x80, and 0.999 gives 254.7 and so 0xFF.
        float color[4];
        D3DCOLOR packed;
    } cases[] = {
        {{1.0f, 0.0f, 0.0f, 1.0f}, 0xFFFF0000},
        {{0.2f, 0.4f, 0.6f, 1.0f}, 0xFF336699},
        {{-1.0f, 2.0f, 0.5f, 0.0f}, 0x0000FF80},
        {{0.001f, 0.999f, 0.0f, 0.5f}, 0x8000FF00},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.packed, R_PackColor(c.color));
}
}   // namespace
