// NVIDIA hardware through the driver interface, the frames in flight it
// decides, the 'NULL' colour target, stereo and its labels, and the
// renderer's queries (the event-query wait, the corona query pool).
#include "tests/renderer/r_device_test.h"

#include "client/client.h"

namespace
{
// ---------------------------------------------------------------------------
// The driver interface itself, without a device

// A file named like the driver's library in the working folder, as anyone
// could leave it there, must not be what the program loads.
TEST(NvDriverTest, LibraryComesFromTheSystemFolderOnly)
{
    char self[MAX_PATH];
    ASSERT_NE(0u, GetModuleFileNameA(nullptr, self, sizeof(self)));
    // The copied file is the running test program, a valid executable image, so a loader that
    // looked in the working folder would find something it could map. FALSE lets the copy replace
    // one left by an earlier run.
    ASSERT_TRUE(CopyFileA(self, "nvapi.dll", FALSE));
    ASSERT_EQ(nullptr, GetModuleHandleA("nvapi.dll"));

    NvApi_SetEntries(nullptr);
    EXPECT_NE(NVAPI_OK, NvAPI_Initialize());
    EXPECT_EQ(nullptr, GetModuleHandleA("nvapi.dll"));
    uint8_t active = 1;
    EXPECT_NE(NVAPI_OK, NvAPI_Stereo_IsActivated(nullptr, &active));
    NV_GET_CURRENT_SLI_STATE state = {};
    EXPECT_NE(NVAPI_OK, NvAPI_D3D_GetCurrentSLIState(nullptr, &state));
    NvStereoHandle handle = nullptr;
    EXPECT_NE(NVAPI_OK, NvAPI_Stereo_CreateHandleFromIUnknown(nullptr, &handle));
    DeleteFileA("nvapi.dll");
}

TEST(NvDriverTest, ReplacedTableAnswersMissingEntriesWithAnError)
{
    // The empty initialiser leaves the other entries null. Only initialize is filled in, so the
    // stereo question below meets a null entry and must come back as NVAPI_NO_IMPLEMENTATION, not
    // as a crash.
    NvApiEntries entries = {};
    entries.initialize = []() -> NvAPI_Status { return NVAPI_OK; };
    NvApi_SetEntries(&entries);
    EXPECT_EQ(NVAPI_OK, NvAPI_Initialize());
    uint8_t active = 0;
    EXPECT_EQ(NVAPI_NO_IMPLEMENTATION, NvAPI_Stereo_IsActivated(nullptr, &active));
    NvApi_SetEntries(nullptr);
    EXPECT_NE(NVAPI_OK, NvAPI_Initialize());
}

// ---------------------------------------------------------------------------
// Stereo labels

class StereoLabelTest : public ::testing::Test
{
protected:
    // Labels pile up in the global r_nvidia, so it is zeroed on both sides of a test; a count left
    // over would move the next label away from labels[0].
    void SetUp() override { memset(&r_nvidia, 0, sizeof(r_nvidia)); }
    void TearDown() override { memset(&r_nvidia, 0, sizeof(r_nvidia)); }

    const float placement[5] = {1, 2, 3, 4, 5};
    const float color[4] = {0.25f, 0.5f, 0.75f, 1};
};

// The kept length is the limit held between 0 and 31: 100 gives 31, 4 gives 4, -5 gives 0. A limit
// of zero or less still adds a label, with empty text.
TEST_F(StereoLabelTest, TextIsCutToTheLimitAndTo31Characters)
{
    struct Case
    {
        const char *text;
        int limit;
        const char *kept;
    };
    const Case cases[] = {
        {"0123456789012345678901234567890123456789", 32, "0123456789012345678901234567890"},
        {"0123456789012345678901234567890123456789", 100, "0123456789012345678901234567890"},
        {"0123456789", 4, "0123"},
        {"short", 32, "short"},
        {"anything", 0, ""},
        {"anything", -5, ""},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.limit));
        // The cases reuse labels[0] without clearing it. After the 31-character cases the slot is
        // full, so "0123" compares equal only if the new text brings its own terminator.
        r_nvidia.labelCount = 0;
        R_AddStereoLabel(c.text, 7, placement, color, c.limit);
        ASSERT_EQ(1, r_nvidia.labelCount);
        EXPECT_STREQ(c.kept, r_nvidia.labels[0].text);
        EXPECT_EQ(7, r_nvidia.labels[0].font);
        EXPECT_EQ(0, memcmp(placement, r_nvidia.labels[0].placement, sizeof(placement)));
        EXPECT_EQ(0, memcmp(color, r_nvidia.labels[0].color, sizeof(color)));
    }
}

TEST_F(StereoLabelTest, The33rdLabelIsDropped)
{
    // The index runs from 0 to 32. The last label must neither raise the count above 32 nor
    // overwrite slot 31, which has to keep font 31.
    for (int i = 0; i < 33; ++i)
        R_AddStereoLabel(i < 32 ? "kept" : "dropped", i, placement, color, 32);
    EXPECT_EQ(32, r_nvidia.labelCount);
    EXPECT_STREQ("kept", r_nvidia.labels[31].text);
    EXPECT_EQ(31, r_nvidia.labels[31].font);
}

TEST_F(StereoLabelTest, EndOfFrameForgetsTheLabels)
{
    R_AddStereoLabel("one", 0, placement, color, 32);
    R_AddStereoLabel("two", 0, placement, color, 32);
    R_EndFrameQueries();
    EXPECT_EQ(0, r_nvidia.labelCount);
}

// ---------------------------------------------------------------------------
// On the fake device, with the driver's entries in the test's hands

// What the test's driver answers.
struct FakeDriver
{
    // Tests fill this struct by position, as in FakeDriver{0, NVAPI_OK, 1, 0, 0}, so a moved or
    // inserted field changes what their values mean.
    int initializeCalls;
    NvAPI_Status sliStatus;
    uint32_t afrGroups;
    uint32_t sliVersion;
    uint8_t stereoActive;
};
FakeDriver g_driver;
int g_stereoObject;

// The entries are positional: initialize, SLI state, handle creation, stereo activity. Lambdas
// without captures convert to plain function pointers, which is why they reach their answers
// through the global g_driver.
const NvApiEntries kFakeDriver = {
    []() -> NvAPI_Status {
        ++g_driver.initializeCalls;
        return NVAPI_OK;
    },
    [](IUnknown *, NV_GET_CURRENT_SLI_STATE *state) -> NvAPI_Status {
        g_driver.sliVersion = state->version;
        // The group count is filled in even when the status is an error, so a caller that ignores
        // the status would use it and be noticed.
        state->numAFRGroups = g_driver.afrGroups;
        return g_driver.sliStatus;
    },
    [](IUnknown *device, NvStereoHandle *handle) -> NvAPI_Status {
        *handle = &g_stereoObject;
        return device ? NVAPI_OK : NVAPI_ERROR;
    },
    [](NvStereoHandle handle, uint8_t *active) -> NvAPI_Status {
        *active = handle == &g_stereoObject ? g_driver.stereoActive : 0;
        // An unknown handle reads as inactive, not as an error, so a true answer also shows that
        // the handle came from the entry above.
        return NVAPI_OK;
    },
};

class NvidiaDeviceTest : public rdevicetest::DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        g_driver = FakeDriver{0, NVAPI_OK, 1, 0, 0};
    }

    void StartWithDriver()
    {
        // The table goes in before Start, because start-up is when the driver is initialised and
        // asked for its SLI state.
        NvApi_SetEntries(&kFakeDriver);
        Start();
    }
};

// The adapter here says NVIDIA, but the driver's library does not load.
TEST_F(NvidiaDeviceTest, TheAdapterHereIsNotTakenForNvidiaWithoutTheDriverLibrary)
{
    Dvar_SetBool(r_multiGpu, true);
    faked3d::GetScript().adapters[0].vendorId = 0x10de;
    Start();
    EXPECT_FALSE(r_nvidia.isNvidia);
    EXPECT_FALSE(r_nvidia.stereoAvailable);
    EXPECT_FALSE(R_IsStereoActive());
    EXPECT_FALSE(r_nvidia.nullColorTargetAvailable);
    EXPECT_EQ(nullptr, gfxRenderTargets[R_RENDERTARGET_SCENE_NV_NULLCOLOR].surface.color);
    EXPECT_EQ(2u, r_dx.framesInFlight);
}

// With r_multiGpu off the answer is 1. With it on, another vendor or a failed SLI query gives 2,
// and a good query gives the group count held between 1 and 4: 3 stays 3, 6 becomes 4, 0 becomes
// 1.
TEST_F(NvidiaDeviceTest, FramesInFlightFollowTheSettingAndTheVendor)
{
    struct Case
    {
        bool multiGpu;
        DWORD vendor;
        NvAPI_Status sliStatus;
        uint32_t groups;
        unsigned frames;
    };
    const Case cases[] = {
        {false, 0x10de, NVAPI_OK, 3, 1},   {false, 0x1002, NVAPI_OK, 3, 1},
        {true, 0x1002, NVAPI_OK, 3, 2},    {true, 0x10de, NVAPI_OK, 3, 3},
        {true, 0x10de, NVAPI_OK, 6, 4},    {true, 0x10de, NVAPI_ERROR, 3, 2},
        {true, 0x10de, NVAPI_OK, 0, 1},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.multiGpu << " " << std::hex << c.vendor << " " << std::dec
                                        << c.sliStatus << " " << c.groups);
        faked3d::Reset();
        faked3d::GetScript().adapters[0].vendorId = c.vendor;
        Dvar_SetBool(r_multiGpu, c.multiGpu);
        g_driver = FakeDriver{0, c.sliStatus, c.groups, 0, 0};
        StartWithDriver();
        EXPECT_EQ(c.vendor == 0x10de, r_nvidia.isNvidia);
        EXPECT_EQ(c.vendor == 0x10de ? 1 : 0, g_driver.initializeCalls);
        EXPECT_EQ(c.frames, r_dx.framesInFlight);
        // A recorded version of 0 means the driver was not asked for its SLI state, which is
        // expected with the setting off or another vendor.
        EXPECT_EQ(c.multiGpu && c.vendor == 0x10de ? 0x1001Cu : 0u, g_driver.sliVersion);
        R_Shutdown(true);
        EXPECT_EQ(0, faked3d::LiveObjects());
    }
}

// Six groups are held to 4 frames in flight. Type 9 in the recorded calls is
// D3DQUERYTYPE_OCCLUSION, and the expected total is 512 + 8 + 4 = 524.
TEST_F(NvidiaDeviceTest, SixAfrGroupsGiveEightCoronaQuerySlots)
{
    Dvar_SetBool(r_multiGpu, true);
    g_driver.afrGroups = 6;
    NvApi_SetEntries(&kFakeDriver);
    R_Init();
    ASSERT_EQ(4u, r_dx.framesInFlight);
    // Two slots stand in for the rest here; the count of created queries below covers the others.
    for (const CoronaSlot *slot : {&r_coronaState[0].active[0], &r_coronaState[0].candidates[15]})
    {
        for (int i = 0; i < R_CORONA_QUERY_SLOTS; ++i)
        {
            EXPECT_NE(nullptr, slot->depthQueries[i]);
            EXPECT_NE(nullptr, slot->totalQueries[i]);
        }
    }
    // 32 corona slots of 8 pairs, the sun's 8 slots and the 4 frames' queries.
    EXPECT_EQ(32 * 8 * 2 + 8 + 4, faked3d::CountCalls("CreateQuery 9"));
    for (IDirect3DQuery9 *query : r_dx.frameOcclusionQueries)
        EXPECT_NE(nullptr, query);
    EXPECT_EQ(nullptr, r_coronaState[1].active[0].depthQueries[0]);
}

TEST_F(NvidiaDeviceTest, StereoFollowsTheDriverOnceItsHandleExists)
{
    StartWithDriver();
    EXPECT_TRUE(r_nvidia.stereoAvailable);
    EXPECT_EQ(&g_stereoObject, r_nvidia.stereoHandle);
    EXPECT_FALSE(R_IsStereoActive());
    // The flag changes after start-up, so the renderer has to ask the driver again and may not
    // keep its first answer.
    g_driver.stereoActive = 1;
    EXPECT_TRUE(R_IsStereoActive());
}

// On NVIDIA hardware target 3 is the scene target with a 'NULL' colour
// surface of its own; its references go back with the other targets.
TEST_F(NvidiaDeviceTest, TheNullColourTargetSharesTheSceneDepthAndHasItsOwnColour)
{
    StartWithDriver();
    ASSERT_TRUE(r_nvidia.nullColorTargetAvailable);
    const GfxRenderTarget &nullTarget = gfxRenderTargets[R_RENDERTARGET_SCENE_NV_NULLCOLOR];
    const GfxRenderTarget &scene = gfxRenderTargets[R_RENDERTARGET_SCENE];
    ASSERT_NE(nullptr, nullTarget.surface.color);
    EXPECT_NE(scene.surface.color, nullTarget.surface.color);
    EXPECT_EQ(scene.surface.depthStencil, nullTarget.surface.depthStencil);
    EXPECT_EQ(scene.width, nullTarget.width);
    EXPECT_EQ(scene.height, nullTarget.height);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(D3D_OK, nullTarget.surface.color->GetDesc(&desc));
    EXPECT_EQ(R_FORMAT_NULL, desc.Format);

    R_ReleaseDeviceResources();
    // Direct3D 9 refuses to reset a device while default-pool resources are alive, so one
    // reference left on the shared depth surface would block it.
    EXPECT_EQ(0, faked3d::LiveDefaultPoolObjects());
    EXPECT_TRUE(R_CreateDeviceResources());
}

TEST_F(NvidiaDeviceTest, ARefusedNullFormatLeavesTargetThreeUnmade)
{
    // The refusal has to be in place before start-up asks about the format. It costs only the
    // target: the adapter still counts as NVIDIA.
    faked3d::RefuseFormat(R_FORMAT_NULL);
    StartWithDriver();
    EXPECT_TRUE(r_nvidia.isNvidia);
    EXPECT_FALSE(r_nvidia.nullColorTargetAvailable);
    EXPECT_EQ(nullptr, gfxRenderTargets[R_RENDERTARGET_SCENE_NV_NULLCOLOR].surface.color);
}

// ---------------------------------------------------------------------------
// The main event query and the corona pool

class QueryTest : public rdevicetest::DeviceTest
{
};

TEST_F(QueryTest, TheEventQueryWaitGoesOnWhileTheQueryIsNotDone)
{
    Start();
    // S_FALSE means the query is still pending. Three such answers and the one that succeeds make
    // 4 calls; type 8 is D3DQUERYTYPE_EVENT.
    faked3d::FailNext("GetData", S_FALSE, 3);
    R_WaitForEventQuery();
    EXPECT_EQ(4, faked3d::CountCalls("GetData 8"));

    faked3d::ClearCalls();
    // A lost device is an error, not a pending answer, so the wait must end after one call instead
    // of polling on.
    faked3d::FailNext("GetData", D3DERR_DEVICELOST, 1);
    R_WaitForEventQuery();
    EXPECT_EQ(1, faked3d::CountCalls("GetData 8"));
}

// The screen update ends every frame, and with it the frame's queries.
TEST_F(QueryTest, EveryFrameIssuesTheMainEventQuery)
{
    Start();
    SCR_UpdateScreen();
    SCR_UpdateScreen();
    // Flag 0x1 is D3DISSUE_END, the one kind of issue an event query takes.
    EXPECT_EQ(2, faked3d::CountCalls("Issue 8 flags=0x1"));
}

TEST_F(QueryTest, CoronaResetClearsTheSlotsAndKeepsTheirQueries)
{
    Start();
    CoronaState &state = r_coronaState[0];
    state.activeCount = 3;
    state.candidateCount = 5;
    // Slot 7 lies beyond the candidateCount of 5, so a reset that walked only the counted slots
    // would leave it dirty and fail below.
    CoronaSlot &slot = state.candidates[7];
    IDirect3DQuery9 *query = slot.depthQueries[1];
    ASSERT_NE(nullptr, query);
    slot.inUse = true;
    // Any non-null address will do here; the test only compares the pointer with null afterwards.
    slot.light = reinterpret_cast<const CoronaLight *>(&state);
    slot.ageMs = 250;
    slot.current = 0.5f;
    slot.target = 0.75f;
    slot.everVisible = true;
    slot.issued[0] = slot.issued[1] = 1;
    R_ResetCoronaState();
    EXPECT_EQ(0, state.activeCount);
    EXPECT_EQ(0, state.candidateCount);
    EXPECT_FALSE(slot.inUse);
    EXPECT_EQ(nullptr, slot.light);
    EXPECT_EQ(0, slot.ageMs);
    EXPECT_EQ(0.0f, slot.current);
    EXPECT_EQ(0.0f, slot.target);
    EXPECT_FALSE(slot.everVisible);
    EXPECT_EQ(0, slot.issued[0] | slot.issued[1]);
    EXPECT_EQ(query, slot.depthQueries[1]);
}
} // namespace
