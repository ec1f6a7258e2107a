// The fake Direct3D that the device tests run on: its default script is what
// Wine reports here, it counts references the way Direct3D does, and its
// failures and queued results arrive where the script puts them.
#include "renderer/r_local.h"
#include "tests/support/fake_d3d9.h"

namespace
{

// SetUp counts the live objects before the interface exists, and TearDown wants the same number
// back after its own releases. One reference left unreleased therefore fails a test, even when
// each expectation in its body holds.
class FakeD3D9Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        faked3d::Reset();
        // Taken before Create, so baseline + 1 later means that the interface is the one object
        // left.
        baseline = faked3d::LiveObjects();
        d3d = faked3d::Create(D3D_SDK_VERSION);
        // A fatal failure here skips the test body but not TearDown, which is why TearDown checks
        // both pointers for null.
        ASSERT_NE(d3d, nullptr);
    }
    void TearDown() override
    {
        // A test that lets go of the device itself must also null this pointer, or the device is
        // released a second time here.
        if (device)
            device->Release();
        if (d3d)
            d3d->Release();
        EXPECT_EQ(faked3d::LiveObjects(), baseline);
    }
    // Writes the new device straight into the member without releasing an older one, so a test
    // that already has a device must release and null it before it calls this again.
    HRESULT CreateDevice(D3DMULTISAMPLE_TYPE samples = D3DMULTISAMPLE_NONE, UINT adapter = 0)
    {
        D3DPRESENT_PARAMETERS params = {};
        params.BackBufferWidth = 640;
        params.BackBufferHeight = 480;
        params.BackBufferFormat = D3DFMT_A8R8G8B8;
        // Direct3D 9 allows multisampling with the discard swap effect only, so the calls that
        // pass a sample count depend on it.
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.Windowed = TRUE;
        params.EnableAutoDepthStencil = TRUE;
        params.AutoDepthStencilFormat = D3DFMT_D24S8;
        params.MultiSampleType = samples;
        return d3d->CreateDevice(adapter, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params,
                                 &device);
    }

    int baseline = 0;
    IDirect3D9 *d3d = nullptr;
    IDirect3DDevice9 *device = nullptr;
};

TEST_F(FakeD3D9Test, TheDefaultScriptIsWhatWineReportsHere)
{
    ASSERT_EQ(d3d->GetAdapterCount(), 1u);
    D3DADAPTER_IDENTIFIER9 id;
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    EXPECT_STREQ(id.Description, "NVIDIA GeForce GTX 470");
    EXPECT_EQ(id.VendorId, 0x10deu);
    ASSERT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 1u);
    D3DDISPLAYMODE mode;
    ASSERT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 0, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1280u);
    EXPECT_EQ(mode.Height, 1024u);
    // Direct3D 9 uses a refresh rate of 0 for the adapter's default.
    EXPECT_EQ(mode.RefreshRate, 0u);
    EXPECT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 1, &mode), D3DERR_INVALIDCALL);

    D3DCAPS9 caps;
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(3, 0));
    EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(3, 0));
    EXPECT_EQ(caps.MaxTextureWidth, 16384u);

    // Four samples work but three and two do not, so a search downwards from 4 finds nothing
    // before 0, which is D3DMULTISAMPLE_NONE.
    struct
    {
        int samples;
        HRESULT hr;
    } const samples[] = {{4, D3D_OK}, {3, D3DERR_NOTAVAILABLE}, {2, D3DERR_NOTAVAILABLE}, {0, D3D_OK}};
    for (const auto &row : samples)
    {
        DWORD quality = 99;
        EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE,
                                                  (D3DMULTISAMPLE_TYPE)row.samples, &quality),
                  row.hr)
            << row.samples;
    }

    // Each row is one question with its exact answer. D3DOK_NOAUTOGEN is a success code, so
    // SUCCEEDED alone would take the DXT1 autogen row for a plain yes; comparing the whole HRESULT
    // keeps the two apart.
    struct
    {
        DWORD usage;
        D3DRESOURCETYPE rtype;
        D3DFORMAT format;
        HRESULT hr;
    } const formats[] = {
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, R_FORMAT_SSAA, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, R_FORMAT_NULL, D3D_OK},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24FS8, D3D_OK},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D24S8, D3D_OK},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_DXT1, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_FILTER, D3DRTYPE_TEXTURE, D3DFMT_R32F, D3D_OK},
        {D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE, D3DFMT_DXT1, D3DOK_NOAUTOGEN},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D32, D3DERR_NOTAVAILABLE},
    };
    for (const auto &row : formats)
        EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, row.usage, row.rtype, row.format), row.hr)
            << row.format << " usage 0x" << std::hex << row.usage;
}

TEST_F(FakeD3D9Test, AReferenceToALevelKeepsItsTextureAliveAndTheDeviceReleasesWhatIsBound)
{
    ASSERT_EQ(CreateDevice(), D3D_OK);
    // Counted with the device in place, so that the sums below show only what the test itself
    // adds.
    int withDevice = faked3d::LiveObjects();
    IDirect3DTexture9 *texture = nullptr;
    ASSERT_EQ(
        device->CreateTexture(320, 180, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr),
        D3D_OK);
    // One texture with one level adds one object, not two: the level is not counted apart from its
    // texture.
    EXPECT_EQ(faked3d::LiveObjects(), withDevice + 1);
    IDirect3DSurface9 *level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(level->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 320u);
    EXPECT_EQ(desc.Height, 180u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(texture->Release(), 1u);   // the level's reference holds it
    EXPECT_EQ(faked3d::LiveObjects(), withDevice + 1);
    EXPECT_EQ(level->Release(), 0u);
    EXPECT_EQ(faked3d::LiveObjects(), withDevice);

    // Bound objects are held by the device until it goes.
    IDirect3DVertexBuffer9 *buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &buffer, nullptr), D3D_OK);
    // Binding takes a reference for the device, so the release below leaves 1 and the buffer lives
    // on.
    ASSERT_EQ(device->SetStreamSource(0, buffer, 0, 16), D3D_OK);
    EXPECT_EQ(buffer->Release(), 1u);
    EXPECT_EQ(faked3d::LiveObjects(), withDevice + 1);

    // The device's own back buffer hands its references to the device.
    IDirect3DSurface9 *back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 640u);
    EXPECT_EQ(desc.Usage, (DWORD)D3DUSAGE_RENDERTARGET);
    // GetBackBuffer added a reference, which must be returned before the device's own count can
    // reach 0.
    back->Release();
    EXPECT_EQ(device->Release(), 0u);
    device = nullptr;
    EXPECT_EQ(faked3d::LiveObjects(), baseline + 1);   // the interface only
}

TEST_F(FakeD3D9Test, QueuedCreateDeviceResultsAndInjectedFailuresArriveInOrder)
{
    // Each CreateDevice takes one result from the front of this queue. The first two calls use it
    // up, and from the third on the arguments decide.
    faked3d::GetScript().createDeviceResults = {D3DERR_NOTAVAILABLE, D3DERR_DEVICELOST};
    EXPECT_EQ(CreateDevice(), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(CreateDevice(), D3DERR_DEVICELOST);
    EXPECT_EQ(CreateDevice(D3DMULTISAMPLE_3_SAMPLES), D3DERR_INVALIDCALL);
    EXPECT_EQ(CreateDevice(D3DMULTISAMPLE_NONE, 1), D3DERR_INVALIDCALL);   // one adapter only
    ASSERT_EQ(CreateDevice(D3DMULTISAMPLE_4_SAMPLES), D3D_OK);
    EXPECT_EQ(faked3d::LastPresentParameters().MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);
    EXPECT_EQ(faked3d::LastBehaviorFlags(), (DWORD)D3DCREATE_HARDWARE_VERTEXPROCESSING);
    // Two queued failures, two refused calls and one success: calls that fail are logged as well.
    EXPECT_EQ(faked3d::CountCalls("CreateDevice "), 5);
    EXPECT_EQ(faked3d::CountCalls("CreateDevice 0 -> 0x88760868"), 1);   // D3DERR_DEVICELOST

    faked3d::FailNext("CreateTexture", E_OUTOFMEMORY, 2);
    // A non-null value that is never dereferenced, so the null seen after the first call must have
    // been stored by the failing call.
    IDirect3DTexture9 *texture = reinterpret_cast<IDirect3DTexture9 *>(1);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
                  E_OUTOFMEMORY);
        EXPECT_EQ(texture, nullptr);
    }
    // The two injected failures are used up. Zero levels asks for the full chain: 8, 4, 2 and 1
    // texels wide make four.
    ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 4u);
    texture->Release();
    // In the log, format 21 is D3DFMT_A8R8G8B8, pool 1 is D3DPOOL_MANAGED and 0x8007000e is
    // E_OUTOFMEMORY.
    EXPECT_EQ(faked3d::CountCalls("CreateTexture 8x8 levels=1 fmt=21 usage=0x0 pool=1 -> 0x8007000e"), 2);
    EXPECT_EQ(faked3d::CountCalls("CreateTexture 8x8 levels=0 fmt=21 usage=0x0 pool=1"), 1);

    // The cooperative level is a standing answer that holds until it changes, unlike
    // presentResults below, whose entry is used up by one Present.
    faked3d::GetScript().cooperativeLevel = D3DERR_DEVICENOTRESET;
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    faked3d::GetScript().cooperativeLevel = D3D_OK;
    faked3d::GetScript().presentResults = {D3DERR_DEVICELOST};
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    // A second adapter with results of its own.
    device->Release();
    device = nullptr;
    faked3d::Adapter second;
    // The adapter's own queue is used before the script's: the first call gets D3DERR_NOTAVAILABLE
    // from here, the second D3DERR_OUTOFVIDEOMEMORY from the script, and the third finds both
    // empty and succeeds.
    second.createDeviceResults = {D3DERR_NOTAVAILABLE};
    faked3d::GetScript().adapters.push_back(second);
    faked3d::GetScript().createDeviceResults = {D3DERR_OUTOFVIDEOMEMORY};
    EXPECT_EQ(CreateDevice(D3DMULTISAMPLE_NONE, 1), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(CreateDevice(D3DMULTISAMPLE_NONE, 1), D3DERR_OUTOFVIDEOMEMORY);
    ASSERT_EQ(CreateDevice(D3DMULTISAMPLE_NONE, 1), D3D_OK);
    D3DCAPS9 caps;
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.AdapterOrdinal, 1u);

    // The device and the interface are still alive here. TearDown releases both afterwards and
    // still wants the baseline, so resetting the script must not disturb the live count.
    faked3d::Reset();
    faked3d::GetScript().createFails = true;
    EXPECT_EQ(faked3d::Create(D3D_SDK_VERSION), nullptr);
}

TEST_F(FakeD3D9Test, ResetIsRefusedWhileDefaultPoolObjectsOrTheBackBufferAreHeld)
{
    ASSERT_EQ(CreateDevice(), D3D_OK);
    IDirect3DIndexBuffer9 *indices = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(2 * 1024, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                        D3DPOOL_DEFAULT, &indices, nullptr),
              D3D_OK);
    EXPECT_EQ(faked3d::LiveDefaultPoolObjects(), 1);
    D3DPRESENT_PARAMETERS params = faked3d::LastPresentParameters();
    params.BackBufferWidth = 800;
    params.BackBufferHeight = 600;
    EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL);
    indices->Release();

    IDirect3DSurface9 *back = nullptr;
    // Render target 0 starts out as the back buffer, and GetRenderTarget adds a reference. The
    // index buffer is gone by now, so this reference alone causes the second refusal.
    ASSERT_EQ(device->GetRenderTarget(0, &back), D3D_OK);
    EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL);
    back->Release();

    // Managed objects survive a reset.
    IDirect3DVertexBuffer9 *managed = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(256, 0, 0, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
    ASSERT_EQ(device->Reset(&params), D3D_OK);
    managed->Release();
    // Fetched again after the reset; a width of 800 shows that the new parameters took effect.
    ASSERT_EQ(device->GetRenderTarget(0, &back), D3D_OK);
    D3DSURFACE_DESC desc;
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 800u);
    back->Release();
}

TEST_F(FakeD3D9Test, ALostDeviceFailsPresentAndResetUntilItCanBeReset)
{
    ASSERT_EQ(CreateDevice(), D3D_OK);
    D3DPRESENT_PARAMETERS params = faked3d::LastPresentParameters();
    faked3d::GetScript().cooperativeLevel = D3DERR_DEVICELOST;
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Reset(&params), D3DERR_DEVICELOST);
    // A reset is now allowed, yet Present goes on answering D3DERR_DEVICELOST. A caller has to ask
    // TestCooperativeLevel to learn that the state has changed.
    faked3d::GetScript().cooperativeLevel = D3DERR_DEVICENOTRESET;
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // A successful Reset sets the scripted level back to D3D_OK; the test does not touch it before
    // the next two calls.
    ASSERT_EQ(device->Reset(&params), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    // What outlives its device no longer reaches it.
    IDirect3DTexture9 *texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    // The count reaches 0 although the texture still lives, so the texture keeps no counted
    // reference to the device.
    EXPECT_EQ(device->Release(), 0u);
    device = nullptr;
    // Preset to a non-null value so that the null below proves that GetDevice cleared it.
    IDirect3DDevice9 *owner = reinterpret_cast<IDirect3DDevice9 *>(1);
    EXPECT_EQ(texture->GetDevice(&owner), D3DERR_INVALIDCALL);
    EXPECT_EQ(owner, nullptr);
    IDirect3DSurface9 *level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    EXPECT_EQ(level->GetDevice(&owner), D3DERR_INVALIDCALL);
    level->Release();
    texture->Release();
}

TEST_F(FakeD3D9Test, ALockedBufferIsWritableMemoryOfItsSizeAndQueriesAnswerFromTheScript)
{
    // This device does not come from d3d, but storing it in the member still leaves its release to
    // TearDown.
    device = faked3d::NewDevice();
    ASSERT_NE(device, nullptr);
    IDirect3DVertexBuffer9 *buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(4096, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &buffer, nullptr), D3D_OK);
    void *data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    memset(data, 0xab, 4096);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    // 4000 + 96 = 4096 reaches exactly the end, and the pointer starts at the offset, so byte 95
    // here is byte 4095 of the buffer and must still hold the earlier fill. One byte more, as
    // tried below, is refused.
    ASSERT_EQ(buffer->Lock(4000, 96, &data, D3DLOCK_NOOVERWRITE), D3D_OK);
    EXPECT_EQ(((uint8_t *)data)[95], 0xab);
    buffer->Unlock();
    EXPECT_EQ(buffer->Lock(4000, 97, &data, 0), D3DERR_INVALIDCALL);
    buffer->Release();

    IDirect3DQuery9 *query = nullptr;
    // A null result pointer only asks whether the query type is supported.
    EXPECT_EQ(device->CreateQuery(D3DQUERYTYPE_VCACHE, nullptr), D3DERR_NOTAVAILABLE);
    ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_EVENT, &query), D3D_OK);
    ASSERT_EQ(query->Issue(D3DISSUE_END), D3D_OK);
    BOOL done = FALSE;
    EXPECT_EQ(query->GetData(&done, sizeof(done), D3DGETDATA_FLUSH), S_OK);
    EXPECT_TRUE(done);
    // The next two polls answer S_FALSE and use this up; the third answers S_OK.
    faked3d::GetScript().queryPendingPolls = 2;
    EXPECT_EQ(query->GetData(&done, sizeof(done), D3DGETDATA_FLUSH), S_FALSE);
    EXPECT_EQ(query->GetData(&done, sizeof(done), D3DGETDATA_FLUSH), S_FALSE);
    EXPECT_EQ(query->GetData(&done, sizeof(done), D3DGETDATA_FLUSH), S_OK);
    faked3d::GetScript().queryGetData = S_FALSE;
    EXPECT_EQ(query->GetData(&done, sizeof(done), D3DGETDATA_FLUSH), S_FALSE);
    query->Release();
    EXPECT_EQ(faked3d::CountCalls("Issue 8 flags=0x1"), 1);

    // A call the fake has no use for is logged and answered.
    EXPECT_EQ(device->SetRenderState(D3DRS_ZENABLE, 1), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    // This call logs its bare name, while SetRenderState also logs its arguments: 7 is
    // D3DRS_ZENABLE.
    EXPECT_EQ(faked3d::Calls().back(), "DrawPrimitive");
    EXPECT_EQ(faked3d::CountCalls("SetRenderState 7 1"), 1);
}
}   // namespace
