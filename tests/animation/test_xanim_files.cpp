// Animation files: the writer's bytes pinned by hand, the packed record of
// every storage category worked out by hand, frame-index widths and coarse
// tables, the delta part, the loader's messages and its refusal of damaged
// files, and the look-up with its "void" stand-in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/animation/xanim_test_support.h"
#include "tests/support/anim_packed.h"
#include "tests/support/anim_samples.h"
#include "tests/support/test_random.h"

using namespace animtest;
using ::testing::HasSubstr;

namespace
{
using XAnimFileTest = AnimTest;

// Only three components are given because w is never written to the file. The loader derives it so
// that the four together have length 32767: x = 30000 gives sqrt(32767² - 30000²), which rounds to
// 13179.
aw::RotKey Key(int16_t x, int16_t y, int16_t z)
{
    aw::RotKey key;
    key.x = x;
    key.y = y;
    key.z = z;
    return key;
}

// Components are unsigned steps inside a track's mins and size box, not positions. In a small
// track they are stored as one byte each, so keys meant for one stay within 0 to 255.
aw::TransKey TKey(uint16_t a, uint16_t b, uint16_t c)
{
    aw::TransKey key;
    key.q[0] = a;
    key.q[1] = b;
    key.q[2] = c;
    return key;
}

// Null gives an empty vector whatever the count, so an absent stream compares as a plain mismatch
// instead of being read. Elements keep the signedness of their type, so 65535 held in a signed
// short comes out as -1.
template <typename T> std::vector<int> Ints(const T *data, int count)
{
    return data ? std::vector<int>(data, data + count) : std::vector<int>();
}

// Pins the writer against bytes typed by hand, since the tests below build their input with it and
// an error shared by writer and loader would otherwise go unnoticed.
TEST(XAnimWriterTest, WritesTheFileFieldByField)
{
    aw::AnimFile file;
    file.frameCount = 2;
    file.looping = true;
    file.assetType = 7;
    file.frameRate = 30;
    aw::Bone bone;
    bone.name = "j";
    bone.simple = true;
    bone.rot.keys = {Key(0, 0, 0x1234)};
    bone.trans = aw::OneTrans(1.0f, 0, 0);
    file.bones = {bone};
    file.notetracks = {{"n", 1}};
    // Multi-byte values are little-endian: z = 0x1234 is stored as 0x34, 0x12, and 1.0f
    // (0x3f800000) as 0, 0, 0x80, 0x3f. The lone rotation and translation keys carry no frame
    // index, only a key count and the value.
    const uint8_t expected[] = {
        17, 0, 2, 0, 1, 0, 1, 7, 30, 0,        // version, frames, bones, flags, asset type, rate
        0, 1,                                   // flip bits, simple bits
        'j', 0,                                 // names
        1, 0, 0x34, 0x12,                       // rotation: one simple key z
        1, 0, 0, 0, 0x80, 0x3f, 0, 0, 0, 0, 0, 0, 0, 0,    // translation: one key
        1, 'n', 0, 1, 0,                        // notetracks
    };
    // The length is passed explicitly because the data is full of zero bytes, and a string built
    // from the pointer alone would stop at the second byte.
    EXPECT_EQ(aw::WriteAnim(file), std::string((const char *)expected, sizeof(expected)));
}

// Six bones that fill all nine categories, with small indices; every stream
// worked out by hand from the layout.
TEST_F(XAnimFileTest, PacksEveryCategoryInStreamOrder)
{
    aw::AnimFile file;
    file.frameCount = 10;
    file.frameRate = 18;
    file.assetType = 3;
    // The sizes are chosen so the per-step scales come out whole. The small track divides by 255,
    // giving 1, 2, 0, and the wide one by 65535, giving 1, 0, 2.
    const float minsD[3] = {1, 2, 3}, sizeD[3] = {255, 510, 0};
    const float minsC[3] = {-1, -1, -1}, sizeC[3] = {65535, 0, 131070};
    file.bones = {
        // No rotation keys: category 0 even with the simple bit; no translation.
        Bone("a", true, {}),
        // Two full keys, the second pointing away: negated.
        Bone("b", false, Rot({0, 9}, {Key(30000, 0, 0), Key(-30000, 0, 0)}), aw::OneTrans(7.5f, -2, 0)),
        // Three simple keys: the middle one negated, the last one aligned with it.
        Bone("c", true, Rot({0, 4, 9}, {Key(0, 0, 30000), Key(0, 0, -30000), Key(0, 0, 30000)}),
             aw::Trans({0, 9}, false, minsC, sizeC, {TKey(1, 2, 3), TKey(65535, 4, 5)})),
        Bone("d", true, Rot({}, {Key(0, 0, 16384)}),
             aw::Trans({2, 5}, true, minsD, sizeD, {TKey(0, 0, 0), TKey(255, 128, 7)})),
        // One full key (0, 0, 0) on a flipped bone.
        Bone("e", false, Rot({}, {Key(0, 0, 0)}), {}, true),
        // The same key unflipped.
        Bone("f", false, Rot({}, {Key(0, 0, 0)})),
    };
    // Frame 9 is the last of the ten, so its time must come out as exactly 1.
    file.notetracks = {{"fire", 3}, {"hit", 9}};
    Add("packed", file);
    XAnimParts *p = LoadFile("packed");
    ASSERT_NE(p, nullptr) << Console();

    // The record keeps the index of the last frame, not the number of frames, so 10 becomes 9. The
    // frequency follows from it: 18 / 9 = 2.
    EXPECT_EQ(p->numframes, 9);
    EXPECT_EQ(p->looping, 0);
    EXPECT_EQ(p->hasDelta, 0);
    EXPECT_EQ(p->assetType, 3);
    EXPECT_EQ(p->isDefault, 0);
    EXPECT_EQ(p->framerate, 18.0f);
    EXPECT_EQ(p->frequency, 2.0f);
    EXPECT_EQ(p->numBones, 6);
    // The first five counts sort bones by rotation (none, several simple, several full, one
    // simple, one full) and the last four by translation (small, wide, one key, none). Each group
    // adds up to the six bones: 1+1+1+1+2 and 1+1+1+3.
    EXPECT_EQ(std::vector<int>(p->categoryCounts, p->categoryCounts + 9),
              (std::vector<int>{1, 1, 1, 1, 2, 1, 1, 1, 3}));
    std::vector<std::string> names;
    for (int i = 0; i < p->numBones; ++i)
        names.push_back(Name(p->names[i]));
    // Bones are reordered by rotation category, which puts c (several simple keys) before b
    // (several full keys). The translation streams name bones by their place in this new order.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "c", "b", "d", "e", "f"}));

    // First come the rotation frame indices, 0 4 9 for c and 0 9 for b. Then each translation
    // entry starts with its bone's place: 3 with frames 2 5 for d, 1 with 0 9 for c, 2 alone for
    // b, and finally 0 4 5 for the bones that have none.
    EXPECT_EQ(Ints(p->byteStream, p->byteStreamCount),
              (std::vector<int>{0, 4, 9, 0, 9, 3, 2, 5, 1, 0, 9, 2, 0, 4, 5}));
    // Key counts are stored less one: 2 for c and 1 for b. Next are the single rotations: z and w
    // for d, and all four components for e and f, where the flip shows as w = -32767 against
    // 32767. The last two entries are the translation counts of d and c.
    EXPECT_EQ(Ints(p->shortStream, p->shortStreamCount),
              (std::vector<int>{2, 1, 16384, 28377, 0, 0, 0, -32767, 0, 0, 0, 32767, 1, 1}));
    // A key whose dot product with the key before it is negative is negated whole. For c, (-30000,
    // 13179) against (30000, 13179) is negative, so it becomes (30000, -13179). The third key is
    // compared with that negated one, gives a positive product and stays as it was.
    EXPECT_EQ(Ints(p->shortKeys, p->shortKeysCount),
              (std::vector<int>{30000, 13179, 30000, -13179, 30000, 13179, 30000, 0, 0, 13179, 30000, 0, 0,
                                -13179, 1, 2, 3, -1, 4, 5}));
    EXPECT_EQ(Ints(p->byteKeys, p->byteKeysCount), (std::vector<int>{0, 0, 0, 255, 128, 7}));
    // Tracks with several keys store mins and then the scale per step, first d and then c. The
    // single translation of b comes last, as a plain value.
    const float floats[] = {1, 2, 3, 1, 2, 0, -1, -1, -1, 1, 0, 2, 7.5f, -2, 0};
    ASSERT_EQ(p->floatStreamCount, 15);
    for (int i = 0; i < 15; ++i)
        EXPECT_FLOAT_EQ(p->floatStream[i], floats[i]) << i;
    // These stay null because this animation is short enough for byte indices, which live in
    // byteStream.
    EXPECT_EQ(p->frameIndices, nullptr);
    EXPECT_EQ(p->frameIndicesCount, 0);
    EXPECT_EQ(p->reserved12, 0);
    EXPECT_EQ(p->reserved72, nullptr);
    EXPECT_EQ(p->delta, nullptr);

    // The loader adds an "end" notetrack at time 1 after those of the file, so two become three.
    ASSERT_EQ(p->notetrackCount, 3);
    EXPECT_EQ(Name(p->notetracks[0].name), "fire");
    EXPECT_FLOAT_EQ(p->notetracks[0].time, 3.0f / 9.0f);
    EXPECT_EQ(Name(p->notetracks[1].name), "hit");
    EXPECT_EQ(p->notetracks[1].time, 1.0f);
    EXPECT_EQ(Name(p->notetracks[2].name), "end");
    EXPECT_EQ(p->notetracks[2].time, 1.0f);
    EXPECT_EQ(WalkStreams(p), "");
}

// A looping animation of 30 file frames has 31 frames; a track of 31 keys
// stores no indices in the file and gets 0..30 in the record.
TEST_F(XAnimFileTest, LoopingAddsAFrameAndFullTracksOmitTheirIndices)
{
    aw::AnimFile file;
    file.frameCount = 30;
    file.looping = true;
    file.frameRate = 30;
    file.bones = {Bone("spin", true, SimpleRot(31, 1))};
    // The size proves that the indices are left out: with them the file would be 31 bytes longer.
    std::string bytes = aw::WriteAnim(file);
    // Header 10, two bit bytes, "spin\0", key count 2, 31 keys of 2, no
    // translation 2, no notetracks 1.
    EXPECT_EQ(bytes.size(), 10u + 2 + 5 + 2 + 62 + 2 + 1);
    Add("loop", file);
    XAnimParts *p = LoadFile("loop");
    ASSERT_NE(p, nullptr) << Console();
    EXPECT_EQ(p->numframes, 30);
    EXPECT_EQ(p->looping, 1);
    EXPECT_FLOAT_EQ(p->frequency, 1.0f);
    // 31 frame indices plus one entry naming the bone that has no translation.
    ASSERT_EQ(p->byteStreamCount, 32);
    for (int i = 0; i <= 30; ++i)
        EXPECT_EQ(p->byteStream[i], i);
    EXPECT_EQ(p->byteStream[31], 0);    // the bone's translation entry (category 8)
    EXPECT_EQ(p->shortStream[0], 30);
    EXPECT_EQ(WalkStreams(p), "");
}

// Where a track's frame indices go, by the animation's frames and the keys.
TEST_F(XAnimFileTest, FrameIndicesByWidthAndTrackLength)
{
    struct Case
    {
        uint16_t fileFrames;
        bool looping;
        int keys;
        int step;
        bool small;
        int frameIndices;   // entries in frameIndices
        std::vector<int> shorts;    // the shortStream after the key count; empty: the indices are there
    };
    // The width depends on the animation's last frame, not on the track: up to 255 a byte is
    // enough, and from 256 on 16 bits are used. The first two rows reach last frame 255, one by
    // the extra looping frame and one without it. The key count matters only for wide indices.
    const Case cases[] = {
        {255, true, 2, 255, true, 0, {}},               // 256 frames: u8
        {256, false, 2, 255, true, 0, {}},
        {257, false, 2, 256, false, 0, {}},             // 257 frames: u16 in shortStream
        {400, false, 64, 6, false, 0, {}},              // 64 keys: still in shortStream
        {400, false, 65, 6, false, 65, {0, 384}},       // 65 keys: coarse table of first and last
        {400, false, 300, 1, false, 300, {0, 256, 299}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fileFrames << (c.looping ? " looping, " : ", ") << c.keys << " keys");
        aw::AnimFile file;
        file.frameCount = c.fileFrames;
        file.looping = c.looping;
        file.bones = {Bone("j", true, SimpleRot(c.keys, c.step))};
        Add("idx", file);
        Hunk_ShutdownMemory();
        XAnimParts *p = LoadFile("idx");
        ASSERT_NE(p, nullptr) << Console();
        EXPECT_EQ(XAnimHasSmallIndices(p), c.small);
        EXPECT_EQ(p->shortStream[0], c.keys - 1);
        std::vector<int> expected;
        for (int i = 0; i < c.keys; ++i)
            expected.push_back(i * c.step);
        if (c.small)
        {
            EXPECT_EQ(Ints(p->byteStream, c.keys), expected);
            // Only the key count is left in shortStream, because the indices are bytes in the
            // other stream.
            EXPECT_EQ(p->shortStreamCount, 1);
        }
        else if (c.shorts.empty())
        {
            std::vector<int> got;
            // The stream is signed while frame indices are unsigned, so each entry is cast back
            // before it is compared.
            for (int i = 0; i < c.keys; ++i)
                got.push_back((uint16_t)p->shortStream[1 + i]);
            EXPECT_EQ(got, expected);
            EXPECT_EQ(p->shortStreamCount, 1 + c.keys);
        }
        else
        {
            EXPECT_EQ(Ints(p->shortStream + 1, p->shortStreamCount - 1), c.shorts);
            EXPECT_EQ(Ints(p->frameIndices, p->frameIndicesCount), expected);
        }
        EXPECT_EQ(p->frameIndicesCount, c.frameIndices);
        EXPECT_EQ(p->frameIndices == nullptr, c.frameIndices == 0);
        EXPECT_EQ(WalkStreams(p), "");
    }
}

TEST_F(XAnimFileTest, DeltaPartTracks)
{
    struct Case
    {
        uint16_t frames;
        int rotKeys;        // 0, 1 or 3
        int transKeys;      // 0, 1 or 2
        bool small;
    };
    // The rows cover both index widths, and leave out the rotation in one and the translation in
    // another, so that each pointer is seen to be null on its own while the delta part still
    // exists.
    const Case cases[] = {{10, 3, 2, true}, {10, 1, 1, true}, {300, 3, 2, false}, {300, 0, 2, false},
                          {20, 3, 0, true}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, " << c.rotKeys << " rotation keys, "
                                        << c.transKeys << " translation keys");
        aw::AnimFile file;
        file.frameCount = c.frames;
        file.hasDelta = true;
        if (c.rotKeys == 1)
            file.deltaRot.z = {1000};
        else if (c.rotKeys == 3)
        {
            file.deltaRot.frames = {0, 4, 9};
            // The middle key points away from its neighbours, so the delta rotation must go
            // through the same negation as the bone tracks.
            file.deltaRot.z = {30000, -30000, 30000};
        }
        const float mins[3] = {0, 10, 0}, size[3] = {255, 0, 65535};
        if (c.transKeys == 1)
            file.deltaTrans = aw::OneTrans(1, 2, 3);
        else if (c.transKeys == 2)
            file.deltaTrans = aw::Trans({1, 8}, c.small, mins, size, {TKey(0, 1, 2), TKey(200, 3, 255)});
        Add("delta", file);
        Hunk_ShutdownMemory();
        XAnimParts *p = LoadFile("delta");
        ASSERT_NE(p, nullptr) << Console();
        EXPECT_EQ(p->hasDelta, 1);
        ASSERT_NE(p->delta, nullptr);
        const XAnimDeltaPartQuat *quat = p->delta->quat;
        if (c.rotKeys == 0)
            EXPECT_EQ(quat, nullptr);
        else if (c.rotKeys == 1)
        {
            ASSERT_NE(quat, nullptr);
            EXPECT_EQ(quat->size, 0);
            // A delta rotation holds only z and the derived w: sqrt(32767² - 1000²) rounds to
            // 32752.
            EXPECT_EQ(quat->u.frame0[0], 1000);
            EXPECT_EQ(quat->u.frame0[1], 32752);
        }
        else
        {
            ASSERT_NE(quat, nullptr);
            // As in the bone streams, this is the key count less one, so three keys give 2 and a
            // single key gives 0.
            EXPECT_EQ(quat->size, 2);
            const int16_t(*keys)[2] = quat->u.frames.frames;
            EXPECT_EQ((std::vector<int>{keys[0][0], keys[0][1], keys[1][0], keys[1][1], keys[2][0], keys[2][1]}),
                      (std::vector<int>{30000, 13179, 30000, -13179, 30000, 13179}));
            // Where the indices start depends on the key count, so they are reached through the
            // helper. Their width follows the whole animation: at 300 frames even 0, 4 and 9 take
            // 16 bits, and reading them as bytes would give wrong values.
            const void *indices = XAnimDeltaQuatIndices(quat);
            if (XAnimHasSmallIndices(p))
                EXPECT_EQ(Ints((const uint8_t *)indices, 3), (std::vector<int>{0, 4, 9}));
            else
                EXPECT_EQ(Ints((const uint16_t *)indices, 3), (std::vector<int>{0, 4, 9}));
        }
        const XAnimDeltaPartTrans *trans = p->delta->trans;
        if (c.transKeys == 0)
            EXPECT_EQ(trans, nullptr);
        else if (c.transKeys == 1)
        {
            ASSERT_NE(trans, nullptr);
            EXPECT_EQ(trans->size, 0);
            EXPECT_EQ(trans->u.frame0.x, 1);
            EXPECT_EQ(trans->u.frame0.y, 2);
            EXPECT_EQ(trans->u.frame0.z, 3);
        }
        else
        {
            ASSERT_NE(trans, nullptr);
            EXPECT_EQ(trans->size, 1);
            EXPECT_EQ(trans->smallTrans, c.small ? 1 : 0);
            EXPECT_EQ(trans->u.frames.mins.y, 10);
            // The stored size is already divided by the largest step. For z, 65535 becomes 257 in
            // a small track and 1 in a wide one.
            float scale = c.small ? 255.0f : 65535.0f;
            EXPECT_FLOAT_EQ(trans->u.frames.size.x, 255 / scale);
            EXPECT_FLOAT_EQ(trans->u.frames.size.z, 65535 / scale);
            // The width of the keys comes from the track's own flag and is independent of the
            // width of the indices, which is chosen separately below.
            if (c.small)
                EXPECT_EQ(Ints((const uint8_t *)trans->u.frames.frames, 6), (std::vector<int>{0, 1, 2, 200, 3, 255}));
            else
                EXPECT_EQ(Ints((const uint16_t *)trans->u.frames.frames, 6), (std::vector<int>{0, 1, 2, 200, 3, 255}));
            const void *indices = XAnimDeltaTransIndices(trans);
            if (XAnimHasSmallIndices(p))
                EXPECT_EQ(Ints((const uint8_t *)indices, 2), (std::vector<int>{1, 8}));
            else
                EXPECT_EQ(Ints((const uint16_t *)indices, 2), (std::vector<int>{1, 8}));
        }
    }
}

// With a single frame the last frame index is 0, so frequency and notetrack times cannot be found
// by dividing by it. They must be 0, while the added "end" still sits at 1.
TEST_F(XAnimFileTest, AnimationWithoutBonesOrFramesToSpare)
{
    aw::AnimFile file;
    file.frameCount = 1;
    file.notetracks = {{"a", 0}, {"b", 0}, {"c", 0}};
    Add("still", file);
    XAnimParts *p = LoadFile("still");
    ASSERT_NE(p, nullptr) << Console();
    EXPECT_EQ(p->numframes, 0);
    EXPECT_EQ(p->frequency, 0.0f);
    EXPECT_EQ(p->numBones, 0);
    // Without bones the names and streams are null pointers, so code that walks them has to go by
    // the counts.
    EXPECT_EQ(p->names, nullptr);
    EXPECT_EQ(p->byteStream, nullptr);
    EXPECT_EQ(p->shortStream, nullptr);
    ASSERT_EQ(p->notetrackCount, 4);
    EXPECT_EQ(p->notetracks[2].time, 0.0f);
    EXPECT_EQ(Name(p->notetracks[3].name), "end");
    EXPECT_EQ(p->notetracks[3].time, 1.0f);
}

TEST_F(XAnimFileTest, LoaderMessages)
{
    aw::AnimFile old;
    old.version = 16;
    Add("old", old);
    modeltest::g_files["xanim/empty"] = "";
    // One byte is the low half of the two-byte version number 17, so the file ends inside its
    // first field. The length is given explicitly to make the string exactly that byte.
    modeltest::g_files["xanim/short"] = std::string("\x11", 1);
    const std::string longName(60, 'x');
    struct Case
    {
        std::string name;
        const char *message;
    };
    const Case cases[] = {
        {longName, "ERROR: filename 'xanim/xxxxxxxxx"},
        {"absent", "ERROR: xanim 'absent' not found\n"},
        {"empty", "ERROR: xanim 'empty' has 0 length\n"},
        {"old", "ERROR: xanim 'old' out of date (version 16, expecting 17)\n"},
        {"short", "ERROR: xanim 'short' is corrupt\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Console text builds up, and a message left from an earlier case could satisfy the check
        // for this one.
        testconsole::g_console.clear();
        EXPECT_EQ(LoadFile(c.name.c_str()), nullptr);
        EXPECT_THAT(Console(), HasSubstr(c.message));
    }
}

// A good file of three bones, a delta part and notetracks, to be damaged.
aw::AnimFile Sample(uint16_t frames)
{
    // At 5 frames the highest legal index is 4, which bone a uses, so a damaged index of 5 is
    // exactly one too far. Bone c has a key on every frame and thus stores no indices; at 300
    // frames the indices become 16 bits wide and that track gets a coarse table.
    aw::AnimFile file;
    file.frameCount = frames;
    file.hasDelta = true;
    file.deltaRot.frames = {0, 3};
    file.deltaRot.z = {5, 6};
    const float mins[3] = {0, 0, 0}, size[3] = {1, 1, 1};
    file.deltaTrans = aw::Trans({0, 4}, true, mins, size, {TKey(1, 2, 3), TKey(4, 5, 6)});
    file.bones = {Bone("a", false, Rot({1, 2, 4}, {Key(1, 2, 3), Key(4, 5, 6), Key(7, 8, 9)}),
                       aw::Trans({0, 2}, false, mins, size, {TKey(1, 2, 3), TKey(4, 5, 6)})),
                  Bone("b", true, Rot({}, {Key(0, 0, 9)}), aw::OneTrans(1, 2, 3)),
                  Bone("c", true, SimpleRot(frames, 1))};
    file.notetracks = {{"n", 2}};
    return file;
}

// Damaged files are refused through the error path: null, a message, nothing
// interned or allocated for good.
TEST_F(XAnimFileTest, RefusesDamagedFiles)
{
    struct Case
    {
        const char *what;
        void (*damage)(aw::AnimFile *);
        const char *message;
    };
    // Each entry spoils one thing in an otherwise good file. The two overridden counts at the end
    // claim one element more than was written, so the loader reads on into bytes that mean
    // something else or past the end of the file.
    const Case cases[] = {
        {"256 bones", [](aw::AnimFile *f) { f->overrideBoneCount = true, f->boneCount = 256; },
         "has 256 bones, more than 255"},
        {"a negative bone count", [](aw::AnimFile *f) { f->overrideBoneCount = true, f->boneCount = -1; },
         "is corrupt"},
        {"a frame index past the frames", [](aw::AnimFile *f) { f->bones[0].rot.frames[2] = 5; }, "is corrupt"},
        {"frame indices out of order", [](aw::AnimFile *f) { f->bones[0].rot.frames = {2, 1, 4}; }, "is corrupt"},
        {"a repeated frame index", [](aw::AnimFile *f) { f->bones[0].trans.frames = {2, 2}; }, "is corrupt"},
        {"a delta frame index past the frames", [](aw::AnimFile *f) { f->deltaTrans.frames = {0, 200}; },
         "is corrupt"},
        {"more keys than frames", [](aw::AnimFile *f) { f->bones[2].rot = SimpleRot(6, 1); }, "is corrupt"},
        {"a notetrack past the frames", [](aw::AnimFile *f) { f->notetracks[0].frame = 5; }, "is corrupt"},
        {"255 notetracks", [](aw::AnimFile *f) { f->notetracks.assign(255, {"n", 0}); },
         "has 255 notetracks, more than 254"},
        {"no frames", [](aw::AnimFile *f) { f->frameCount = 0, f->bones.clear(), f->hasDelta = false,
                                            f->notetracks.clear(); },
         "is corrupt"},
        {"an extra bone counted", [](aw::AnimFile *f) { f->overrideBoneCount = true, f->boneCount = 4; },
         "is corrupt"},
        {"an extra notetrack counted",
         [](aw::AnimFile *f) { f->overrideNotetrackCount = true, f->notetrackCount = 2; }, "is corrupt"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        aw::AnimFile file = Sample(5);
        c.damage(&file);
        Add("bad", file);
        testconsole::g_console.clear();
        // Taken after the file is set up and just before the load, so any permanent low memory
        // kept by the failed load would show as a moved mark.
        int low = Hunk_GetLowMark();
        EXPECT_EQ(LoadFile("bad"), nullptr);
        EXPECT_EQ(Hunk_GetLowMark(), low);
        EXPECT_THAT(Console(), HasSubstr(std::string("ERROR: xanim 'bad' ") + c.message));
        // "a" is the name of the sample's first bone; finding no string for it shows that the
        // refused file left no name behind.
        EXPECT_EQ(Scr_FindString("a", 0), 0);
    }
}

// Every cut of a good file short of its end is refused.
TEST_F(XAnimFileTest, RefusesEveryTruncation)
{
    // 5 frames give byte indices and 300 give 16-bit ones, so both ways of reading indices are cut
    // at every position.
    for (uint16_t frames : {5, 300})
    {
        std::string whole = aw::WriteAnim(Sample(frames));
        // Starts at 1 because an empty file has its own message and is covered with the loader
        // messages.
        for (size_t cut = 1; cut < whole.size(); ++cut)
        {
            modeltest::g_files["xanim/cut"] = whole.substr(0, cut);
            ASSERT_EQ(LoadFile("cut"), nullptr) << frames << " frames cut at " << cut;
        }
        // The uncut bytes load under the same name, which shows that the cuts were refused for
        // their length and not for some other fault in the sample.
        modeltest::g_files["xanim/cut"] = whole;
        XAnimParts *p = LoadFile("cut");
        ASSERT_NE(p, nullptr) << Console();
        EXPECT_EQ(WalkStreams(p), "");
    }
}

// So many keys that the 16-bit stream counts cannot hold them.
TEST_F(XAnimFileTest, RefusesStreamsPastTheirCounts)
{
    aw::AnimFile file;
    file.frameCount = 256;
    const float mins[3] = {0, 0, 0}, size[3] = {1, 1, 1};
    std::vector<uint16_t> frames;
    std::vector<aw::TransKey> keys(256);
    for (int i = 0; i < 256; ++i)
        frames.push_back((uint16_t)i);
    // 130 bones with 256 small translation keys need 130 * 256 * 3 = 99840 byte keys, and 130 *
    // (256 + 1 + 256) = 66690 byteStream entries. Both are past 65535.
    for (int b = 0; b < 130; ++b)
        file.bones.push_back(Bone("j", true, SimpleRot(256, 1), aw::Trans(frames, true, mins, size, keys)));
    Add("huge", file);
    EXPECT_EQ(LoadFile("huge"), nullptr);
    EXPECT_THAT(Console(), HasSubstr("ERROR: xanim 'huge' has more keys than an animation can hold\n"));
    // With 60 bones the same figures are 46080 and 30780, which fit, so the refusal above came
    // from the totals and not from a single track.
    file.bones.resize(60);
    Add("huge", file);
    XAnimParts *p = LoadFile("huge");
    ASSERT_NE(p, nullptr) << Console();
    EXPECT_EQ(WalkStreams(p), "");
}

// A track's key count less one is a signed 16-bit stream entry: past 32768
// keys it would read as a negative count.
TEST_F(XAnimFileTest, RefusesTracksWithMoreKeysThanTheirCountHolds)
{
    const float mins[3] = {0, 0, 0}, size[3] = {1, 1, 1};
    // 32768 keys are stored as 32767, the largest signed 16-bit value, and must load. One more
    // would be stored as 32768 and read back as -32768. The accepted tracks also need 65536 or
    // 98304 shortKeys entries, so that count has to hold more than 16 bits.
    for (int keys : {32768, 32769})
    {
        for (bool rotation : {true, false})
        {
            SCOPED_TRACE(std::to_string(keys) + (rotation ? " rotation keys" : " translation keys"));
            aw::AnimFile file;
            // More frames than keys, so that every index is in range and the track is not refused
            // for having more keys than frames.
            file.frameCount = 40000;
            std::vector<uint16_t> frames;
            for (int i = 0; i < keys; ++i)
                frames.push_back((uint16_t)i);
            if (rotation)
                file.bones.push_back(Bone("j", true, SimpleRot(keys, 1)));
            else
                file.bones.push_back(Bone(
                    "j", true, {}, aw::Trans(frames, false, mins, size, std::vector<aw::TransKey>(frames.size()))));
            Add("long", file);
            testconsole::g_console.clear();
            XAnimParts *p = LoadFile("long");
            if (keys > 32768)
            {
                EXPECT_EQ(p, nullptr);
                EXPECT_THAT(Console(), HasSubstr("ERROR: xanim 'long' has more keys than an animation can hold\n"));
                continue;
            }
            ASSERT_NE(p, nullptr) << Console();
            EXPECT_EQ(WalkStreams(p), "");
            EXPECT_TRUE(XAnimIsWellFormed(p));
        }
    }
}

TEST_F(XAnimFileTest, SeededMutationsNeverBreakTheLoader)
{
    // Odd cases damage the sample with wide indices and even ones the sample with byte indices.
    const std::string good[] = {aw::WriteAnim(Sample(5)), aw::WriteAnim(Sample(300))};
    int loaded = 0;
    for (int i = 0; i < 3000; ++i)
    {
        // Each case draws from a stream of its own, chosen by its number, so a failing case can be
        // repeated without running those before it.
        testrandom::Random rng = testrandom::Stream(20, "animation file", i);
        std::string bytes = good[i & 1];
        // About one case in eight is cut short, possibly to nothing. The others keep their length
        // and have one to four bytes overwritten, which reaches counts and indices in the middle
        // of the file.
        if (rng.Below(8) == 0)
            bytes.resize(rng.Below((uint32_t)bytes.size()));
        else
        {
            for (int k = 1 + (int)rng.Below(4); k > 0; --k)
                bytes[rng.Below((uint32_t)bytes.size())] = (char)rng.Next();
        }
        modeltest::g_files["xanim/m"] = bytes;
        XAnimParts *p = LoadFile("m");
        // Refusal is a valid outcome here; only files that still load are checked for a sound
        // record.
        if (!p)
            continue;
        ++loaded;
        ASSERT_EQ(WalkStreams(p), "") << "case " << i;
        // What the loader builds, the zones' check of a record takes.
        ASSERT_TRUE(XAnimIsWellFormed(p)) << "case " << i;
    }
    // Guards against an empty pass: if every mutation were refused, the checks in the loop would
    // never have run.
    EXPECT_GT(loaded, 0);
}

// ---- look-up ----

TEST_F(XAnimFileTest, FindDataLoadsOnceAndRegistersTheName)
{
    Add("walk", Sample(5));
    XAnimParts *p = XAnimFindData("walk", modeltest::Alloc);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->name, "walk");
    EXPECT_EQ(p->isDefault, 0);
    // The read counter is noted after the first look-up; the second must return the same record
    // without raising it.
    int reads = modeltest::g_reads;
    EXPECT_EQ(XAnimFindData("walk", modeltest::Alloc), p);
    EXPECT_EQ(modeltest::g_reads, reads);
}

TEST_F(XAnimFileTest, MissingAnimationBecomesACopyOfVoid)
{
    aw::AnimFile empty;
    empty.frameCount = 1;
    Add("void", empty);
    XAnimParts *p = XAnimFindData("gone", modeltest::Alloc);
    ASSERT_NE(p, nullptr);
    EXPECT_THAT(Console(), HasSubstr("WARNING: Couldn't find xanim 'gone', using default xanim 'void' instead\n"));
    EXPECT_STREQ(p->name, "gone");
    EXPECT_EQ(p->isDefault, 1);
    XAnimParts *fallback = XAnimFindData("void", modeltest::Alloc);
    ASSERT_NE(fallback, p);
    EXPECT_STREQ(fallback->name, "void");
    EXPECT_EQ(fallback->isDefault, 0);
    // The copy has its own name and default flag but shares the notetrack array with "void", so
    // the strings in it are counted once, for "void". A release for the copy as well would drop
    // them twice.
    EXPECT_EQ(p->notetracks, fallback->notetracks);
    EXPECT_EQ(XAnimFindData("gone", modeltest::Alloc), p);

    // Clearing the table drops the names once, for "void" only.
    ScrStringId end = p->notetracks[0].name;
    unsigned before = Scr_GetStringRefCount(end, 0);
    Hunk_ShutdownMemory();
    EXPECT_EQ(Scr_GetStringRefCount(end, 0), before - 1);
}

TEST_F(XAnimFileTest, MissingVoidIsADropError)
{
    // No "void" file is registered here, so the fallback fails too and the look-up raises an error
    // instead of returning null.
    modeltest::Raised raised = modeltest::RaiseOf([] { XAnimFindData("gone", modeltest::Alloc); });
    EXPECT_EQ(raised.code, ERR_DROP);
    EXPECT_THAT(raised.message, HasSubstr("Cannot find xanim 'void'."));
}
} // namespace

// The writer packs from the file layout on its own; the loader must agree on
// every field of every sample.
TEST_F(XAnimFileTest, LoaderAgreesWithTheWritersPacking)
{
    for (const auto &sample : animsamples::Samples())
    {
        SCOPED_TRACE(sample.first);
        Add(sample.first, sample.second);
        XAnimParts *p = LoadFile(sample.first.c_str());
        ASSERT_NE(p, nullptr) << Console();
        // Diff returns an empty string when the records agree, and otherwise its text appears in
        // the failure output.
        EXPECT_EQ(animpacked::Diff(aw::Pack(sample.second), p), "");
        EXPECT_EQ(WalkStreams(p), "");
        EXPECT_TRUE(XAnimIsWellFormed(p));
    }
}

namespace
{
// Each animation file read into low temporary hunk memory, as the file
// system's whole-file read serves it.
int ReadIntoLowTemp(const char *path, void **buffer)
{
    *buffer = nullptr;
    auto it = modeltest::g_files.find(path);
    if (it == modeltest::g_files.end())
        return -1;
    // One byte more than the file for a closing zero, which the returned length leaves out. The
    // block is temporary hunk memory, so it must be given back with Hunk_FreeTempMemory.
    char *copy = (char *)Hunk_AllocateTempMemory((int)it->second.size() + 1);
    memcpy(copy, it->second.data(), it->second.size());
    copy[it->second.size()] = 0;
    *buffer = copy;
    return (int)it->second.size();
}

// The record comes from the low permanent hunk while the file it is read
// from was served in low temporary memory: the file is given back before
// the record is taken, the animation loads whole and the same as from the
// heap, and nothing of the file stays out.
TEST_F(XAnimFileTest, RecordMemoryIsTakenFromTheLowHunkOfAFileReadIntoLowTemporaryMemory)
{
    Add("walk", Sample(5));
    XAnimParts *fromHeap = LoadFile("walk");
    ASSERT_NE(fromHeap, nullptr) << Console();
    // The two hooks belong together: what the first allocates, the second must be able to free.
    XAnim_SetFileHooks(ReadIntoLowTemp, Hunk_FreeTempMemory);
    const int low = Hunk_GetLowMark();

    XAnimParts *parts = nullptr;
    // The load runs inside RaiseOf so that an error raised by the hunk becomes a test failure with
    // its message; code -1 means that nothing was raised.
    testerrors::Raised raised = testerrors::RaiseOf([&] { parts = XAnimLoadFile("walk", Hunk_AllocLow); });
    ASSERT_EQ(raised.code, -1) << raised.message;
    ASSERT_NE(parts, nullptr) << Console();
    EXPECT_EQ(Console().find("ERROR"), std::string::npos) << Console();
    EXPECT_GT(Hunk_GetLowMark(), low);
    // Temporary memory sits above the permanent mark on the same side, so the two marks are equal
    // only when no temporary block is left there.
    EXPECT_EQ(Hunk_GetMemory()->lowTemp, Hunk_GetMemory()->lowPermanent) << "a file buffer is still out";
    EXPECT_EQ(parts->numframes, fromHeap->numframes);
    EXPECT_EQ(parts->numBones, fromHeap->numBones);
    EXPECT_EQ(WalkStreams(parts), WalkStreams(fromHeap));
}
} // namespace
