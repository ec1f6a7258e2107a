// Device resources on the fake device, their release, renderer shutdown with
// and without the window, and the renderer's part of the error clean-up.
#include <set>

#include "renderer/r_image.h"
#include "tests/renderer/r_device_test.h"

namespace
{
using rdevicetest::DeviceTest;
using rdevicetest::FirstMissingInOrder;

class ShutdownTest : public DeviceTest
{
};

TEST_F(ShutdownTest, ShutdownWithTheWindowReleasesEveryObjectAndAStartAfterItBuildsAnew)
{
    // The second round shows that a full shutdown leaves nothing behind that would stop a new
    // start.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        Start();
        // The handle is saved because the shutdown empties the window list, and IsWindow has to be
        // asked about the old window afterwards.
        HWND window = r_dx.windows[0].hwnd;
        ASSERT_TRUE(IsWindow(window));
        // Without live objects here, the zero after the shutdown would prove nothing.
        EXPECT_GT(faked3d::LiveDefaultPoolObjects(), 0);
        R_Shutdown(true);
        EXPECT_EQ(0, faked3d::LiveObjects());
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(nullptr, r_dx.device);
        EXPECT_EQ(nullptr, r_dx.d3d9);
        EXPECT_EQ(0, r_dx.windowCount);
        EXPECT_FALSE(r_dx.rendererInitialized);
        EXPECT_EQ(nullptr, Sys_GetMainWindow());
    }
}

TEST_F(ShutdownTest, ShutdownWithoutTheWindowKeepsTheDeviceForTheNextStart)
{
    Start();
    IDirect3DDevice9 *device = r_dx.device;
    HWND window = r_dx.windows[0].hwnd;
    // The image table goes with the renderer: the built-in images' textures,
    // those on a sampler too, since every sampler is unbound first.
    std::set<IDirect3DBaseTexture9 *> textures;
    // A set is used because images may share a texture, which counts as one object. Code images
    // are left out: the sum below expects their textures to outlive this shutdown.
    for (GfxImage *image : r_imageHashTable)
    {
        if (image && !R_IsCodeImage(image) && image->texture.basemap)
            textures.insert(image->texture.basemap);
    }
    int imageTextures = (int)textures.size();
    // Both numbers must be taken before the shutdown, which empties the image table they are
    // checked against.
    int live = faked3d::LiveObjects();
    R_Shutdown(false);
    EXPECT_EQ(device, r_dx.device);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(live - imageTextures, faked3d::LiveObjects());
    EXPECT_FALSE(r_dx.rendererInitialized);

    R_Init();
    EXPECT_EQ(device, r_dx.device);
    // An equal pointer could also be a new device at a reused address, so the call log is checked
    // too.
    EXPECT_EQ(0, faked3d::CountCalls("CreateDevice"));
    EXPECT_TRUE(r_dx.rendererInitialized);
}

TEST_F(ShutdownTest, ShutdownOfARendererThatIsNotRunningDoesNothing)
{
    // No Start comes before this, so the shutdown must return without a device call or a printed
    // line.
    R_Shutdown(true);
    EXPECT_TRUE(faked3d::Calls().empty());
    EXPECT_TRUE(testconsole::g_console.empty());
}

TEST_F(ShutdownTest, ResourcesAreCreatedInTheirOrderWithTheirQueries)
{
    Start();
    // Start has already created the resources once. They are released and the call log is cleared,
    // so the counts below belong to a single creation.
    R_ReleaseDeviceResources();
    EXPECT_EQ(0, faked3d::LiveDefaultPoolObjects());
    faked3d::ClearCalls();
    ASSERT_TRUE(R_CreateDeviceResources());
    EXPECT_EQ("", FirstMissingInOrder({"Initializing render targets...", "Initializing static model cache...",
                                       "Initializing dynamic buffers...", "Initializing particle cloud buffer...",
                                       "Creating Direct3D queries..."}));
    // The main event query and the fence ring; the corona pairs of one client
    // (32 slots, 2 query slots each) and the frame's occlusion query.
    EXPECT_EQ(1 + R_FENCE_RING_SIZE, faked3d::CountCalls("CreateQuery 8"));
    // 32 slots with 2 query slots of 2 queries each make 128, and the frame's query makes 129. In
    // the log, 8 is D3DQUERYTYPE_EVENT and 9 is D3DQUERYTYPE_OCCLUSION.
    EXPECT_EQ(32 * 2 * 2 + 1, faked3d::CountCalls("CreateQuery 9"));
    // The length is 8 MiB in bytes; the space after it keeps a longer number from matching.
    EXPECT_EQ(1, faked3d::CountCalls("CreateVertexBuffer 8388608 "));
    EXPECT_NE(nullptr, r_dx.eventQuery);
    EXPECT_NE(nullptr, r_dx.frameOcclusionQueries[0]);
    EXPECT_EQ(nullptr, r_dx.frameOcclusionQueries[1]);
}

// A failed event query ends the creation, and what was made for the device
// goes back at once: the caller abandons the device.
TEST_F(ShutdownTest, AFailedEventQueryReturnsFalseAndLeavesNothingOfTheAttempt)
{
    Start();
    R_ReleaseDeviceResources();
    // Only the next CreateQuery fails, so the second attempt at the end of the test can succeed.
    faked3d::FailNext("CreateQuery", D3DERR_NOTAVAILABLE);
    EXPECT_FALSE(R_CreateDeviceResources());
    EXPECT_NE(std::string::npos, testconsole::g_console.find("Event query creation failed: "));
    // This is the value of D3DERR_NOTAVAILABLE, so the device's own error code reaches the
    // message.
    EXPECT_NE(std::string::npos, testconsole::g_console.find(" (0x8876086a)\n"));
    EXPECT_EQ(0, faked3d::LiveDefaultPoolObjects());
    EXPECT_EQ(nullptr, r_dx.eventQuery);
    EXPECT_EQ(nullptr, r_buffers.smodelCacheVb);
    EXPECT_EQ(nullptr, gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER].surface.color);
    // A retry works only if the failed attempt left no half-made state behind.
    EXPECT_TRUE(R_CreateDeviceResources());
}

TEST_F(ShutdownTest, FailedOcclusionQueriesArePrintedAndLeaveEmptySlots)
{
    Start();
    R_ReleaseDeviceResources();
    // Event queries stay supported, so creation gets past the main one and the occlusion queries
    // alone fail. Those failures aren't fatal: the function still returns true.
    faked3d::GetScript().queryTypes = {D3DQUERYTYPE_EVENT};
    testconsole::g_console.clear();
    ASSERT_TRUE(R_CreateDeviceResources());
    int failures = 0;
    // Moving one character past each match lets find reach the next message; npos ends the loop.
    for (size_t at = 0; (at = testconsole::g_console.find("Occlusion query creation failed: ", at)) != std::string::npos;
         ++at)
        ++failures;
    EXPECT_EQ(32 * 2 * 2 + 1, failures);
    EXPECT_EQ(nullptr, r_dx.frameOcclusionQueries[0]);
    EXPECT_EQ(nullptr, r_coronaState[0].candidates[15].totalQueries[1]);
    EXPECT_NE(nullptr, r_dx.eventQuery);
}

TEST_F(ShutdownTest, ConnectPathsModeMakesNoWorldOrEffectResources)
{
    Start();
    R_ReleaseDeviceResources();
    // The mode is set after Start and the release, so it governs only the creation below.
    r_dx.connectPathsMode = true;
    faked3d::ClearCalls();
    testconsole::g_console.clear();
    ASSERT_TRUE(R_CreateDeviceResources());
    // Zero covers the frame's occlusion query as well as the corona pairs; the event queries are
    // still made in full.
    EXPECT_EQ(0, faked3d::CountCalls("CreateQuery 9"));
    EXPECT_EQ(0, faked3d::CountCalls("CreateVertexBuffer 8388608 "));
    EXPECT_EQ(std::string::npos, testconsole::g_console.find("Initializing particle cloud buffer..."));
    EXPECT_EQ(std::string::npos, testconsole::g_console.find("Initializing static model cache..."));
    EXPECT_EQ(1 + R_FENCE_RING_SIZE, faked3d::CountCalls("CreateQuery 8"));
}

TEST_F(ShutdownTest, ErrorCleanUpEndsASceneThatIsStillOpen)
{
    Start();
    ASSERT_EQ(D3D_OK, r_dx.device->BeginScene());
    // BeginScene was called on the device directly, past the renderer, so its flag has to be set
    // by hand. The clean-up goes by this flag.
    r_dx.inScene = true;
    faked3d::ClearCalls();
    R_ComErrorCleanup();
    EXPECT_EQ(1, faked3d::CountCalls("EndScene"));
    EXPECT_FALSE(r_dx.inScene);
    // The first clean-up cleared the flag, so the second must not end a scene that is no longer
    // open.
    R_ComErrorCleanup();
    EXPECT_EQ(1, faked3d::CountCalls("EndScene"));
}
} // namespace
