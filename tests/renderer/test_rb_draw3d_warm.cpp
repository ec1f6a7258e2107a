// Shader warming after a material re-sort on this NVIDIA adapter: the frame
// after the sort draws without depth testing, every later frame with it, so
// of two overlapping quads drawn near one first the near one stays on top
// (on this machine's device: the pixels; on the recording device: the
// depth-enable state their draws send).
#include <gtest/gtest.h>

#include <stdlib.h>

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

// This machine's device (Wine on Mesa in the test display) draws through a
// copy of the state cache: red near quad first, green far quad over it.
class WarmDpvsRealDeviceTest : public WarmDpvsTest
{
protected:
    void SetUp() override
    {
        const char *display = getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "no display";
        WarmDpvsTest::SetUp();
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(nullptr, d3d);
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "WarmDpvsRealDeviceTest";
        RegisterClassA(&windowClass);
        window = CreateWindowA("WarmDpvsRealDeviceTest", "", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                               windowClass.hInstance, nullptr);
        ASSERT_NE(nullptr, window);
        D3DPRESENT_PARAMETERS params = {};
        params.BackBufferWidth = 64;
        params.BackBufferHeight = 64;
        params.BackBufferFormat = D3DFMT_A8R8G8B8;
        params.BackBufferCount = 1;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.hDeviceWindow = window;
        params.Windowed = TRUE;
        params.EnableAutoDepthStencil = TRUE;
        params.AutoDepthStencilFormat = D3DFMT_D24S8;
        ASSERT_EQ(D3D_OK, d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params,
                                            &device));
    }

    void TearDown() override
    {
        if (device)
            device->Release();
        if (d3d)
            d3d->Release();
        if (window)
            DestroyWindow(window);
        WarmDpvsTest::TearDown();
    }

    // The centre pixel (0xAARRGGBB) after the two quads.
    uint32_t DrawTwoQuadsOnDevice()
    {
        GfxCmdBufState *cache = new GfxCmdBufState(gfxCmdBufState);
        cache->prim.device = device;
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        // Colour writes, no culling, no alpha test; depth test "less" with writes.
        R_ForceStateBits(cache, 0x18004800, 1u << GFXS1_DEPTHTEST_SHIFT | GFXS1_DEPTHWRITE);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        struct Vertex
        {
            float x, y, z, rhw;
            DWORD color;
        };
        const float depths[2] = {0.2f, 0.8f};
        const DWORD colors[2] = {0xFFFF0000, 0xFF00FF00};
        for (int q = 0; q < 2; ++q)
        {
            const Vertex quad[4] = {{0, 0, depths[q], 1, colors[q]},
                                    {64, 0, depths[q], 1, colors[q]},
                                    {0, 64, depths[q], 1, colors[q]},
                                    {64, 64, depths[q], 1, colors[q]}};
            device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
        }
        device->EndScene();
        delete cache;
        IDirect3DSurface9 *target = nullptr, *copy = nullptr;
        uint32_t pixel = 0;
        if (SUCCEEDED(device->GetRenderTarget(0, &target)) &&
            SUCCEEDED(device->CreateOffscreenPlainSurface(64, 64, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr)) &&
            SUCCEEDED(device->GetRenderTargetData(target, copy)))
        {
            D3DLOCKED_RECT locked;
            if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
            {
                pixel = ((const uint32_t *)((const uint8_t *)locked.pBits + 32 * locked.Pitch))[32];
                copy->UnlockRect();
            }
        }
        if (copy)
            copy->Release();
        if (target)
            target->Release();
        return pixel;
    }

    IDirect3D9 *d3d = nullptr;
    IDirect3DDevice9 *device = nullptr;
    HWND window = nullptr;
};

TEST_F(WarmDpvsRealDeviceTest, TheNearerQuadWinsAfterTheWarmUpFrame)
{
    R_BeginFrame();
    rmaterialsort::Fixture::Register(f.Make("late_lit", lit, 3, 0, 0));
    R_BeginFrame();
    ASSERT_TRUE(r_warm_dpvs->current.enabled);
    EXPECT_EQ(0x00FF00u, DrawTwoQuadsOnDevice() & 0xFFFFFF);   // the warm-up frame: the last quad
    R_BeginFrame();
    EXPECT_EQ(0xFF0000u, DrawTwoQuadsOnDevice() & 0xFFFFFF);   // then the nearer one
    R_BeginFrame();
    EXPECT_EQ(0xFF0000u, DrawTwoQuadsOnDevice() & 0xFFFFFF);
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
