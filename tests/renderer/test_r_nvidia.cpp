// NVIDIA hardware through the driver interface, the frames in flight it
// decides, the 'NULL' colour target, stereo and its labels, and the
// renderer's queries (the event-query wait, the corona query pool).
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>

#include "platform/platform.h"
#include "renderer/r_local.h"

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
    void SetUp() override { memset(&r_nvidia, 0, sizeof(r_nvidia)); }
    void TearDown() override { memset(&r_nvidia, 0, sizeof(r_nvidia)); }

    const float placement[5] = {1, 2, 3, 4, 5};
    const float color[4] = {0.25f, 0.5f, 0.75f, 1};
};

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
} // namespace
