// Animations in zones: the animation writer's packed samples written as
// "xanim" assets load into the same records as the loose files give.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>

#include "animation/xanim_data_local.h"
#include "tests/support/anim_packed.h"
#include "tests/support/anim_samples.h"
#include "tests/support/anim_walk.h"
#include "tests/support/ff_layout_test.h"
#include "tests/support/test_random.h"
#include "tools/animwriter/animzone.h"

using namespace ffzone;

namespace
{
// Keyed by the full path the loader asks for, "xanim/" included, with the file's bytes as the
// value.
std::map<std::string, std::string> g_animFiles;
// Each block AllocBlock has handed out. A file-loaded record lives in these, so they stay
// allocated until TearDown has finished with the records.
std::vector<void *> g_blocks;

// Serves the loader from g_animFiles, so no file on disk is needed. An unknown path gives -1 and
// leaves *buffer unset. The spare byte keeps the allocation above zero for an empty file and is
// not counted in the returned size. The buffer has to come from malloc because SetUp pairs this
// hook with free.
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
    // The block is recorded as soon as it is made, so a load that fails halfway still has its
    // memory freed in TearDown.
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
        // Names go before the blocks: the records in loaded sit inside g_blocks, and releasing
        // names after the free would read freed memory.
        for (XAnimParts *parts : loaded)
            XAnimReleaseNames(parts);
        for (void *block : g_blocks)
            free(block);
        g_blocks.clear();
        g_animFiles.clear();
        LayoutTest::TearDown();
    }
    // Holds only records from XAnimLoadFile. Those found in a zone are not put here, so TearDown
    // does not release their names.
    std::vector<XAnimParts *> loaded;
};

TEST_F(AnimZoneTest, ZoneAndFileGiveTheSameRecords)
{
    const auto samples = animsamples::Samples();
    // Runs parallel to samples: packed[i] is the expected content of samples[i] for both routes
    // below.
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
        // Diff gives an empty string when nothing differs. Zone and file records are each held
        // against the same packed[i], which is how the two are shown to agree without being
        // compared directly.
        EXPECT_EQ(animpacked::Diff(packed[i], fromZone), "");

        // The path has the folder in front while XAnimLoadFile gets the bare name, so a sample
        // "mixed" is stored as "xanim/mixed" and loaded as "mixed".
        g_animFiles["xanim/" + samples[i].first] = aw::WriteAnim(samples[i].second);
        XAnimParts *fromFile = XAnimLoadFile(samples[i].first.c_str(), AllocBlock);
        ASSERT_NE(fromFile, nullptr);
        // Comes after the null check, so TearDown finds only real records in the list.
        loaded.push_back(fromFile);
        EXPECT_EQ(animpacked::Diff(packed[i], fromFile), "");
    }
}
} // namespace

namespace
{
const char kCorrupt[] = "Fastfile for zone 'layout' is corrupt or unreadable.";

// Builds "pair" here and takes other names from the shared samples. An unknown name fails the test
// and returns an empty record.
aw::Packed Sample(const char *name)
{
    if (!strcmp(name, "pair"))
    {
        // Two simple tracks, the second's frames after the first's: moving
        // keys from one to the other keeps every stream's length and every
        // track's indices in order.
        aw::AnimFile file;
        file.frameCount = 11;
        aw::Bone a, b;
        a.name = "a";
        b.name = "b";
        a.simple = b.simple = true;
        // The stream stores a track's keys less one, so these tracks give 2 and 1. The case that
        // changes them to 0 and 3 still totals five keys: the first track keeps frame 0 and the
        // second gets 4, 8, 9, 10, still rising. Only the one-key track is left to refuse.
        a.rot.frames = {0, 4, 8};
        b.rot.frames = {9, 10};
        a.rot.keys.resize(3);
        b.rot.keys.resize(2);
        file.bones = {a, b};
        return aw::Pack(file);
    }
    for (const auto &sample : animsamples::Samples())
        if (sample.first == name)
            return aw::Pack(sample.second);
    ADD_FAILURE() << "no sample " << name;
    return {};
}

// The first animated rotation track's k leads shortStream.
const int kFirstTrack = 0;

// A stream one entry longer or shorter, or the same.
template <typename T> void Resize(testrandom::Random &rng, std::vector<T> *stream)
{
    // The draw of 0, 1 or 2 becomes -1, 0 or +1. An empty stream can reach -1, which the next line
    // turns into 0; an added entry is zero.
    int size = (int)stream->size() + (int)rng.Below(3) - 1;
    stream->resize((size_t)(size < 0 ? 0 : size));
}

// Records whose streams do not hold what their counts say are refused, each
// kind of damage on its own; "mixed" has u8 indices, "wide" u16 ones with
// coarse tables and a delta part.
TEST_F(AnimZoneTest, RefusesRecordsWhoseStreamsDoNotHoldTogether)
{
    struct Case
    {
        const char *what;
        const char *sample;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*damage)(aw::Packed *);
    };
    const Case cases[] = {
        {"an animated track of one key", "mixed", [](aw::Packed *p) { p->shortStream[kFirstTrack] = 0; }},
        {"a negative key count", "mixed", [](aw::Packed *p) { p->shortStream[kFirstTrack] = -2; }},
        {"a track of one key, its other keys given to the next", "pair",
         [](aw::Packed *p) { p->shortStream[kFirstTrack] = 0, p->shortStream[kFirstTrack + 1] = 3; }},
        {"a key count past the keys", "wide", [](aw::Packed *p) { p->shortStream[kFirstTrack] += 40; }},
        {"a category counting a bone more", "mixed", [](aw::Packed *p) { ++p->categoryCounts[XANIM_ROT_FULL]; }},
        {"categories moved between kinds", "mixed",
         [](aw::Packed *p) { --p->categoryCounts[XANIM_TRANS_NONE], ++p->categoryCounts[XANIM_TRANS_WIDE]; }},
        {"a translation of a bone past the bones", "mixed", [](aw::Packed *p) { p->byteStream.back() = 200; }},
        {"a stream one entry short", "wide", [](aw::Packed *p) { p->shortStream.pop_back(); }},
        {"long-track indices missing", "wide", [](aw::Packed *p) { p->frameIndices.resize(10); }},
        {"frame indices out of order", "wide",
         [](aw::Packed *p) { std::swap(p->frameIndices[3], p->frameIndices[4]); }},
        {"a frame index past the frames", "mixed", [](aw::Packed *p) { p->byteStream[1] = 11; }},
        {"a coarse table entry that is not its index", "wide",
         [](aw::Packed *p)
         {
             // k300's coarse table follows k64's count and 64 indices, and its own count.
             p->shortStream[1 + 64 + 1] ^= 1;
         }},
        {"u8 indices read as u16", "mixed", [](aw::Packed *p) { p->numframes = 300; }},
        {"a delta index past the frames", "wide", [](aw::Packed *p) { p->deltaRotIndices.back() = 400; }},
        {"delta indices out of order", "wide",
         [](aw::Packed *p) {
             // Two equal neighbours count as out of order: indices have to rise strictly.
             p->deltaTransIndices = {5, 5};
         }},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Packed afresh for each case, so one case's damage does not carry into the next.
        aw::Packed packed = Sample(c.sample);
        testzones::Zone zone;
        ZW_AddXAnim(zone, aw::ZoneDesc("good", packed));
        LoadResult good = Load(zone);
        // The undamaged record has to load first; otherwise the refusal below could come from the
        // sample and not from the damage.
        ASSERT_TRUE(good.loaded) << good.error;
        c.damage(&packed);
        testzones::Zone damaged;
        ZW_AddXAnim(damaged, aw::ZoneDesc("bad", packed));
        LoadResult bad = Load(damaged);
        EXPECT_FALSE(bad.loaded);
        EXPECT_EQ(bad.error, kCorrupt);
    }
}

// Seeded changes to the counts, stream entries and lengths of packed
// records: every record the zone hands out walks inside its streams.
TEST_F(AnimZoneTest, SeededRecordDamageIsRefusedOrHoldsTogether)
{
    const aw::Packed good[] = {Sample("mixed"), Sample("wide"), Sample("edge")};
    int kept = 0, refused = 0;
    for (int i = 0; i < 400; ++i)
    {
        // The generator depends only on the seed, the label and i, so the number in a "case"
        // message is enough to repeat that one record.
        testrandom::Random rng = testrandom::Stream(7, "packed animation record", i);
        aw::Packed p = good[i % 3];
        for (int n = 1 + (int)rng.Below(2); n > 0; --n)
        {
            // Picks a random entry, or null when the stream is empty, in which case that round
            // changes nothing.
            auto entry = [&](auto &stream) -> auto *
            {
                return stream.empty() ? nullptr : &stream[rng.Below((uint32_t)stream.size())];
            };
            switch (rng.Below(9))
            {
            case 0:
                // A draw of 0 becomes 254 in the cast, which takes two from an eight-bit count;
                // draws run from two less to two more.
                p.categoryCounts[rng.Below(9)] += (uint8_t)(rng.Below(5) - 2);
                break;
            case 1:
                if (auto *v = entry(p.shortStream))
                    *v = rng.Below(2) ? (int16_t)rng.Next() : (int16_t)(*v + (int)rng.Below(5) - 2);
                break;
            case 2:
                if (auto *v = entry(p.byteStream))
                    *v = (uint8_t)rng.Next();
                break;
            case 3:
                if (auto *v = entry(p.frameIndices))
                    *v = (uint16_t)rng.Below(500);
                break;
            case 4:
                Resize(rng, &p.shortStream);
                break;
            case 5:
                Resize(rng, &p.byteStream);
                break;
            case 6:
                Resize(rng, &p.frameIndices);
                break;
            case 7:
                // Shifts the count by -300 to 299 and wraps at 16 bits: 100 frames with a draw of
                // 0 become 65336.
                p.numframes = (uint16_t)(p.numframes + rng.Below(600) - 300);
                break;
            default:
                if (auto *v = entry(p.deltaRotIndices))
                    *v = (uint16_t)rng.Below(500);
                break;
            }
        }
        testzones::Zone zone;
        ZW_AddXAnim(zone, aw::ZoneDesc("m", p));
        LoadResult result = Load(zone);
        if (!result.loaded)
        {
            // A refusal counts only with this message; any other load error fails the test.
            ASSERT_EQ(result.error, kCorrupt) << "case " << i;
            ++refused;
            continue;
        }
        ++kept;
        const AddedAsset *added = Find(ASSET_TYPE_XANIM, "m");
        ASSERT_NE(added, nullptr);
        // Entries past the tracks are never read.
        std::string walk = animwalk::WalkStreams((const XAnimParts *)added->header);
        // The one complaint that is let through, matched by its exact text: rewording it in
        // WalkStreams would make these records fail here.
        if (walk != "a stream has entries the walk did not use")
        {
            ASSERT_EQ(walk, "") << "case " << i;
        }
    }
    // Both outcomes have to occur. With nothing kept the walk would never run, and with nothing
    // refused the damage would not have tested the checks.
    EXPECT_GT(kept, 0);
    EXPECT_GT(refused, 0);
}
}   // namespace
