// Animations in zones: the animation writer's packed samples written as
// "xanim" assets load into the same records as the loose files give.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <map>
#include <string>

#include "animation/xanim_data_local.h"
#include "tests/support/anim_packed.h"
#include "tests/support/anim_samples.h"
#include "tests/support/ff_layout_test.h"
#include "tools/animwriter/animzone.h"

using namespace ffzone;

namespace
{
std::map<std::string, std::string> g_animFiles;
std::vector<void *> g_blocks;

int ReadAnimFile(const char *path, void **buffer)
{
    auto it = g_animFiles.find(path);
    if (it == g_animFiles.end())
        return -1;
    *buffer = malloc(it->second.size() + 1);
    memcpy(*buffer, it->second.data(), it->second.size());
    return (int)it->second.size();
}

void *AllocBlock(int size)
{
    g_blocks.push_back(calloc(1, (size_t)size));
    return g_blocks.back();
}

class AnimZoneTest : public LayoutTest
{
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        XAnim_SetFileHooks(ReadAnimFile, free);
    }
    void TearDown() override
    {
        XAnim_SetFileHooks(nullptr, nullptr);
        for (XAnimParts *parts : loaded)
            XAnimReleaseNames(parts);
        for (void *block : g_blocks)
            free(block);
        g_blocks.clear();
        g_animFiles.clear();
        LayoutTest::TearDown();
    }
    std::vector<XAnimParts *> loaded;
};

TEST_F(AnimZoneTest, ZoneAndFileGiveTheSameRecords)
{
    const auto samples = animsamples::Samples();
    std::vector<aw::Packed> packed;
    for (const auto &sample : samples)
        packed.push_back(aw::Pack(sample.second));
    testzones::Zone zone;
    for (size_t i = 0; i < samples.size(); ++i)
        ZW_AddXAnim(zone, aw::ZoneDesc(samples[i].first.c_str(), packed[i]));
    LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        SCOPED_TRACE(samples[i].first);
        const AddedAsset *added = Find(ASSET_TYPE_XANIM, samples[i].first.c_str());
        ASSERT_NE(added, nullptr);
        const XAnimParts *fromZone = (const XAnimParts *)added->header;
        EXPECT_STREQ(fromZone->name, samples[i].first.c_str());
        EXPECT_EQ(animpacked::Diff(packed[i], fromZone), "");

        g_animFiles["xanim/" + samples[i].first] = aw::WriteAnim(samples[i].second);
        XAnimParts *fromFile = XAnimLoadFile(samples[i].first.c_str(), AllocBlock);
        ASSERT_NE(fromFile, nullptr);
        loaded.push_back(fromFile);
        EXPECT_EQ(animpacked::Diff(packed[i], fromFile), "");
    }
}
} // namespace
