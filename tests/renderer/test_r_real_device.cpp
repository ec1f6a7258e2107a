// What the system's Direct3D 9 reports on this machine (Wine in a virtual
// display), which the renderer's choices and the fake's default script rest
// on: the adapter, its one mode, the sample counts and formats it accepts,
// and queries that finish. Skipped without a display.
#include "renderer/r_local.h"
#include "tests/support/fake_d3d9.h"

#include <stdlib.h>

#include <chrono>

namespace
{

// The interface is opened for each test, but a window and device are made only when a test calls
// CreateDevice.
class RealDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char *display = getenv("DISPLAY");
        // A skip or a failed assertion here keeps the test body from running, yet TearDown still
        // runs. That is why it checks each pointer before using it.
        if (!display || !*display)
            GTEST_SKIP() << "no display";
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
    }
    void TearDown() override
    {
        // Release runs in the reverse order of creation: the device first, then the interface that
        // made it, then the window it presents to.
        if (device)
            device->Release();
        if (d3d)
            d3d->Release();
        if (window)
            DestroyWindow(window);
    }
    // An ASSERT in this helper returns from the helper alone, not from the test, so a caller has
    // to check device for null before going on.
    void CreateDevice()
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "RealDeviceTest";
        RegisterClassA(&windowClass);
        window = CreateWindowA("RealDeviceTest", "RealDeviceTest", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr,
                               nullptr, windowClass.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
        D3DPRESENT_PARAMETERS params = {};
        params.BackBufferWidth = 640;
        params.BackBufferHeight = 480;
        params.BackBufferFormat = D3DFMT_A8R8G8B8;
        params.BackBufferCount = 1;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.hDeviceWindow = window;
        params.Windowed = TRUE;
        // The depth buffer is needed because the query test clears with D3DCLEAR_ZBUFFER, which
        // fails on a device that has none.
        params.EnableAutoDepthStencil = TRUE;
        params.AutoDepthStencilFormat = D3DFMT_D24S8;
        params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window,
                                    D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &params, &device),
                  D3D_OK);
    }

    IDirect3D9 *d3d = nullptr;
    IDirect3DDevice9 *device = nullptr;
    HWND window = nullptr;
};

// Polls a query for at most five seconds.
HRESULT WaitForQuery(IDirect3DQuery9 *query, void *data, DWORD size)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    HRESULT hr;
    // Only S_FALSE, meaning not finished yet, keeps the loop going; an error ends it at once.
    // D3DGETDATA_FLUSH pushes pending commands to the driver so the query can finish. On a timeout
    // S_FALSE is returned, which fails the callers' comparison with S_OK.
    while ((hr = query->GetData(data, size, D3DGETDATA_FLUSH)) == S_FALSE && std::chrono::steady_clock::now() < end)
        Sleep(1);
    return hr;
}

TEST_F(RealDeviceTest, TheAdapterIsAnNvidiaCardWithoutTheNvidiaDriverInterface)
{
    ASSERT_EQ(d3d->GetAdapterCount(), 1u);
    D3DADAPTER_IDENTIFIER9 id;
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    EXPECT_STREQ(id.Description, "NVIDIA GeForce GTX 470");
    EXPECT_EQ(id.VendorId, 0x10deu);
    // The vendor id alone says nothing about the driver interface, so the library is tried
    // separately. This pairing is the one that must leave isNvidia false in the renderer.
    HMODULE nvapi = LoadLibraryA("nvapi.dll");
    EXPECT_EQ(nvapi, nullptr);
    if (nvapi)
        FreeLibrary(nvapi);
}

TEST_F(RealDeviceTest, OneX8R8G8B8ModeOf1280By1024AtAnUnknownRate)
{
    // An assertion, because index 0 in the enumeration below is valid only if there is a mode.
    ASSERT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 1u);
    D3DDISPLAYMODE mode;
    ASSERT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 0, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1280u);
    EXPECT_EQ(mode.Height, 1024u);
    EXPECT_EQ(mode.RefreshRate, 0u);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
}

TEST_F(RealDeviceTest, FourSamplesAreAcceptedAndThreeAndTwoAreNot)
{
    struct
    {
        int samples;
        bool accepted;
    } const rows[] = {{4, true}, {3, false}, {2, false}};
    for (const auto &row : rows)
    {
        // Sample support is asked separately for windowed and full-screen use, and the answer has
        // to be the same for both.
        for (BOOL windowed : {TRUE, FALSE})
        {
            HRESULT hr = d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, windowed,
                                                         (D3DMULTISAMPLE_TYPE)row.samples, nullptr);
            EXPECT_EQ(SUCCEEDED(hr), row.accepted) << row.samples << " samples, windowed " << windowed;
        }
    }
}

TEST_F(RealDeviceTest, SsaaIsRefusedAndNullAndD24fs8AreAccepted)
{
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_SURFACE, R_FORMAT_SSAA),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(
        d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, R_FORMAT_NULL),
        D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                     D3DFMT_D24FS8),
              D3D_OK);
    // CheckDeviceFormat judges a format by itself. Whether the depth format can be used together
    // with an A8R8G8B8 target is a separate question.
    EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_D24FS8), D3D_OK);
}

TEST_F(RealDeviceTest, EventAndOcclusionQueriesFinish)
{
    CreateDevice();
    ASSERT_NE(device, nullptr);
    IDirect3DQuery9 *occlusion = nullptr;
    IDirect3DQuery9 *event = nullptr;
    ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_OCCLUSION, &occlusion), D3D_OK);
    ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_EVENT, &event), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // An occlusion query counts what lies between its begin and its end, while the event query has
    // only an end. The clear between them draws no primitives, so it adds nothing to the count.
    EXPECT_EQ(occlusion->Issue(D3DISSUE_BEGIN), D3D_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff204060, 1.0f, 0), D3D_OK);
    EXPECT_EQ(occlusion->Issue(D3DISSUE_END), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(event->Issue(D3DISSUE_END), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    // Starts with all bits set, so the 0 expected below must have been written by the query.
    DWORD pixels = 0xffffffff;
    EXPECT_EQ(WaitForQuery(occlusion, &pixels, sizeof(pixels)), S_OK);
    EXPECT_EQ(pixels, 0u);   // nothing was drawn
    BOOL done = FALSE;
    EXPECT_EQ(WaitForQuery(event, &done, sizeof(done)), S_OK);
    EXPECT_TRUE(done);
    occlusion->Release();
    event->Release();
}

// The fake's default script is this machine's answers: the caps field for
// field, and every format question its table answers.
TEST_F(RealDeviceTest, TheFakesDefaultScriptAnswersAsTheSystemDoes)
{
    D3DCAPS9 caps;
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    D3DCAPS9 fake = faked3d::DefaultCaps();
    EXPECT_EQ(memcmp(&caps, &fake, sizeof(caps)), 0);

    // Rules changed by earlier tests would hide the default script, so the fake is put back to it
    // first.
    faked3d::Reset();
    IDirect3D9 *fakeD3d = faked3d::Create(D3D_SDK_VERSION);
    ASSERT_NE(fakeD3d, nullptr);
    faked3d::SetCallLog(false);
    // Kinds and formats are collected apart and then combined, so the loops also ask about pairs
    // that no rule lists and check the fake's answer for those. The sets drop duplicates, so a
    // pair is asked once.
    std::set<std::pair<DWORD, D3DRESOURCETYPE>> kinds;
    std::set<D3DFORMAT> formats = {R_FORMAT_SSAA, D3DFMT_D32, D3DFMT_D15S1, (D3DFORMAT)MAKEFOURCC('D', 'F', '2', '4'),
                                   (D3DFORMAT)MAKEFOURCC('R', 'A', 'W', 'Z')};
    for (const faked3d::FormatRule &rule : faked3d::DefaultFormatRules())
    {
        kinds.insert({rule.usage, rule.rtype});
        formats.insert(rule.format);
    }
    int asked = 0;
    for (const auto &kind : kinds)
    {
        for (D3DFORMAT format : formats)
        {
            HRESULT real = d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, kind.first, kind.second, format);
            HRESULT faked =
                fakeD3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, kind.first, kind.second, format);
            EXPECT_EQ(faked, real) << "usage 0x" << std::hex << kind.first << " type " << std::dec << kind.second
                                   << " format " << format;
            ++asked;
        }
    }
    // Guards against a comparison that passes because it had little to compare: with an empty rule
    // table there would be no kinds and the loops would ask nothing.
    EXPECT_GT(asked, 500);
    // 0 is D3DMULTISAMPLE_NONE, 1 is the non-maskable type and 16 the highest sample count, so the
    // whole range of the enumeration is compared.
    for (int samples = 0; samples <= 16; ++samples)
    {
        HRESULT real = d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE,
                                                       (D3DMULTISAMPLE_TYPE)samples, nullptr);
        HRESULT faked = fakeD3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE,
                                                            (D3DMULTISAMPLE_TYPE)samples, nullptr);
        EXPECT_EQ(faked, real) << samples << " samples";
    }
    fakeD3d->Release();
    faked3d::Reset();
}
}   // namespace
