// The blend calculation against the slow reference: several levels of blend
// nodes and additive nodes over a 128-bone object, animations of every
// storage category and both frame-index widths with long tracks; and the
// cases that show one rule each: pass-through weights, plain averages,
// additive identities, base rotations, controller bones, the last bone, and
// the calculation buffer's depth; bones not to be written keep their values
// while every other bone gets the pose of a full calculation; and sampling
// agrees to the bit with a plain walk of the streams.
#include <gtest/gtest.h>

#include <memory>

#include "tests/animation/xanim_tree_test_support.h"
#include "tests/support/anim_samples.h"
#include "tests/support/test_guard.h"
#include "tests/support/test_random.h"

using namespace treetest;

namespace
{
aw::RotKey RKey(int x, int y, int z)
{
    aw::RotKey key;
    key.x = (int16_t)x;
    key.y = (int16_t)y;
    key.z = (int16_t)z;
    return key;
}

std::vector<uint16_t> Spread(testrandom::Random &rng, int keys, int frames)
{
    // keys distinct increasing frames from 0, the last often the last frame.
    std::vector<uint16_t> out;
    int at = 0;
    for (int i = 0; i < keys; ++i)
    {
        int room = (frames - 1 - at) - (keys - 1 - i);
        out.push_back((uint16_t)at);
        at += 1 + (room > 0 && i + 1 < keys ? (int)rng.Below((uint32_t)(room / (keys - i) + 1)) : 0);
    }
    if (rng.Below(2) && keys > 1)
        out.back() = (uint16_t)(frames - 1);
    return out;
}

// An animation over the named bones with every category drawn at random.
aw::AnimFile RandomAnim(uint32_t seed, int frameCount, bool looping, const std::vector<std::string> &names)
{
    testrandom::Random rng(seed);
    aw::AnimFile file;
    file.frameCount = (uint16_t)frameCount;
    file.looping = looping;
    file.frameRate = 30;
    int frames = frameCount + (looping ? 1 : 0);
    for (const std::string &name : names)
    {
        aw::Bone bone;
        bone.name = name;
        bone.simple = rng.Below(2) != 0;
        bone.flip = rng.Below(4) == 0;
        int kind = (int)rng.Below(frames > 1 ? 5 : 3);
        int keys = kind == 0 ? 0 : kind < 3 ? 1 : 2 + (int)rng.Below((uint32_t)(frames > 70 ? 69 : frames - 1));
        if (kind == 4)
            keys = frames;      // a key on every frame: no index list in the file
        std::vector<uint16_t> at = Spread(rng, keys, frames);
        for (int k = 0; k < keys; ++k)
        {
            bone.rot.frames.push_back(at[(size_t)k]);
            bone.rot.keys.push_back(RKey((int)rng.Below(30001) - 15000, (int)rng.Below(30001) - 15000,
                                         (int)rng.Below(30001) - 15000));
        }
        int trans = (int)rng.Below(frames > 1 ? 4 : 2);
        if (trans == 1)
            bone.trans = aw::OneTrans((float)rng.Below(100) - 50, 2.5f, -(float)rng.Below(9));
        else if (trans >= 2)
        {
            int n = 2 + (int)rng.Below((uint32_t)(frames > 40 ? 39 : frames - 1));
            std::vector<uint16_t> tf = Spread(rng, n, frames);
            std::vector<aw::TransKey> tk;
            bool small = trans == 2;
            for (int k = 0; k < n; ++k)
                tk.push_back(animsamples::TKey((uint16_t)rng.Below(small ? 256 : 65536),
                                               (uint16_t)rng.Below(small ? 256 : 65536),
                                               (uint16_t)rng.Below(small ? 256 : 65536)));
            const float mins[3] = {-10, 0, 3}, size[3] = {20, 40, 5};
            bone.trans = aw::Trans(tf, small, mins, size, tk);
        }
        file.bones.push_back(bone);
    }
    return file;
}

std::vector<std::string> Names(int from, int to, int stride = 1)
{
    std::vector<std::string> out;
    for (int b = from; b < to; b += stride)
        out.push_back("b" + std::to_string(b));
    return out;
}

// One animation's contributions the plain way: the record's streams walked a
// track at a time in their fill order, each key interval found by a linear
// scan, with the sampler's float operations in its order (weights 1 - phi and
// phi times weight / 32767 on the rotation keys, the translation keys
// interpolated before min + size), so the calculation has to agree with it
// to the bit however it finds intervals or groups its work.
void PlainSample(const XAnimParts *p, const uint8_t *map, float time, float weight, XAnimCalcBone *out,
                 std::vector<bool> &touched)
{
    const bool small = p->numframes < XANIM_SMALL_INDEX_FRAMES;
    const bool atEnd = !(time != 1.0f && p->numframes != 0);
    const float frameTime = p->numframes * time;
    const int frame = (int)frameTime;
    const uint8_t *bytes = p->byteStream;
    const int16_t *shorts = p->shortStream;
    const uint16_t *frameIndices = p->frameIndices;
    const float *floats = p->floatStream;
    const int16_t *keys = p->shortKeys;
    const uint8_t *byteKeys = p->byteKeys;
    // The interval and fraction of a track of k intervals, its indices passed.
    auto interval = [&](int k, float *phi) {
        std::vector<int> index;
        if (small)
            for (int e = 0; e <= k; ++e)
                index.push_back(*bytes++);
        else if (k < 64)
            for (int e = 0; e <= k; ++e)
                index.push_back((uint16_t)*shorts++);
        else
        {
            shorts += ((k - 1) >> 8) + 2;
            for (int e = 0; e <= k; ++e)
                index.push_back(*frameIndices++);
        }
        if (atEnd)
        {
            *phi = 1.0f;
            return k > 0 ? k - 1 : 0;
        }
        int j = 0;
        while (j + 1 < k && index[(size_t)j + 1] <= frame)
            ++j;
        int span = index[(size_t)j + 1] - index[(size_t)j];
        float f = span > 0 ? (frameTime - (float)index[(size_t)j]) / (float)span : 0.0f;
        *phi = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
        return j;
    };
    auto bone = [&](int i) -> XAnimCalcBone * {
        unsigned m = map[XANIM_MAP_HEADER + i];
        if (m == XANIM_BONE_NONE || m == DOBJ_MAX_PARTS - 1)
            return nullptr;
        touched[m] = true;
        return &out[m];
    };
    const float scale = weight * (1.0f / 32767.0f);
    const uint8_t *counts = p->categoryCounts;
    int i = 0;
    for (int n = 0; n < counts[XANIM_ROT_NONE]; ++n, ++i)
        if (XAnimCalcBone *b = bone(i))
            b->q[3] += weight;
    for (int c = XANIM_ROT_SIMPLE; c <= XANIM_ROT_FULL; ++c)
    {
        const int size = c == XANIM_ROT_SIMPLE ? 2 : 4;
        for (int n = 0; n < counts[c]; ++n, ++i)
        {
            int k = *shorts++;
            const int16_t *track = keys;
            keys += size * (k + 1);
            float phi;
            int j = interval(k, &phi);
            XAnimCalcBone *b = bone(i);
            if (!b)
                continue;
            float w0 = (1.0f - phi) * scale, w1 = phi * scale;
            for (int e = 0; e < size; ++e)
                b->q[4 - size + e] += (float)track[size * j + e] * w0 + (float)track[size * (j + 1) + e] * w1;
        }
    }
    for (int c = XANIM_ROT_SIMPLE_ONE; c <= XANIM_ROT_FULL_ONE; ++c)
    {
        const int size = c == XANIM_ROT_SIMPLE_ONE ? 2 : 4;
        for (int n = 0; n < counts[c]; ++n, ++i)
        {
            const int16_t *key = shorts;
            shorts += size;
            if (XAnimCalcBone *b = bone(i))
                for (int e = 0; e < size; ++e)
                    b->q[4 - size + e] += (float)key[e] * scale;
        }
    }
    auto translate = [&](XAnimCalcBone *b, const float v[3]) {
        for (int e = 0; e < 3; ++e)
            b->t[e] += v[e] * weight;
        b->weight += weight;
    };
    const uint16_t *wide = (const uint16_t *)keys;
    for (int c = XANIM_TRANS_SMALL; c <= XANIM_TRANS_WIDE; ++c)
    {
        for (int n = 0; n < counts[c]; ++n)
        {
            int i8 = *bytes++;
            int k = *shorts++;
            const float *minSize = floats;
            floats += 6;
            const uint8_t *track8 = byteKeys;
            const uint16_t *track16 = wide;
            if (c == XANIM_TRANS_SMALL)
                byteKeys += 3 * (k + 1);
            else
                wide += 3 * (k + 1);
            float phi;
            int j = interval(k, &phi);
            XAnimCalcBone *b = bone(i8);
            if (!b)
                continue;
            float v[3];
            for (int e = 0; e < 3; ++e)
            {
                float first = c == XANIM_TRANS_SMALL ? track8[3 * j + e] : track16[3 * j + e];
                float next = c == XANIM_TRANS_SMALL ? track8[3 * (j + 1) + e] : track16[3 * (j + 1) + e];
                v[e] = minSize[e] + minSize[3 + e] * ((1.0f - phi) * first + phi * next);
            }
            translate(b, v);
        }
    }
    for (int n = 0; n < counts[XANIM_TRANS_ONE]; ++n)
    {
        int i8 = *bytes++;
        const float *v = floats;
        floats += 3;
        if (XAnimCalcBone *b = bone(i8))
            translate(b, v);
    }
    for (int n = 0; n < counts[XANIM_TRANS_NONE]; ++n)
        if (XAnimCalcBone *b = bone(*bytes++))
            b->weight += weight;
}

class CalcTest : public TreeTest
{
protected:
    // 128 bones "b0".."b127" over two models, every non-root bone with a base
    // rotation of its own.
    void Build128(const List &list)
    {
        std::vector<modeltest::BoneSpec> a, b;
        for (int i = 0; i < 100; ++i)
            a.push_back({"b" + std::to_string(i), i - 1, {1, 0, 0}, (int16_t)(i * 97)});
        for (int i = 100; i < 128; ++i)
            b.push_back({"b" + std::to_string(i), i == 100 ? -1 : i - 101, {0, 1, 0}, (int16_t)(i * 53)});
        Create(list, {{store.Make("a", a), 0, 0}, {store.Make("b", b), 0, 0}});
        ASSERT_EQ(obj.numBones, 128);
    }

    // The node's weight at once, its ancestors untouched.
    void Set(unsigned anim, float weight)
    {
        XAnimSetGoalWeightLimited(&obj, anim, weight, 0, 1, 0, 0, false);
    }

    void Calc(const uint32_t *mask = modeltest::kAllBones)
    {
        memset(obj.skel.partBits, 0, sizeof(obj.skel.partBits));
        XAnimCalc(&obj, mask);
    }

    // The calculation of a root blend over animations 1 to anims at each of
    // the times against plain walks of the weighted ones, to the bit (the
    // last animation at the time, the others at times of their own); the
    // number of bones compared.
    int ExpectPlainWalk(const List &list, int anims, const float *weights, const std::vector<float> &times)
    {
        int compared = 0;
        for (size_t at = 0; at < times.size(); ++at)
        {
            XAnimCalcBone want[DOBJ_MAX_PARTS];
            memset(want, 0, sizeof(want));
            std::vector<bool> touched(DOBJ_MAX_PARTS);
            int weighted = 0;
            for (unsigned a = 1; a <= (unsigned)anims; ++a)
            {
                float time = a == (unsigned)anims ? times[at] : times[(at * 7 + a) % times.size()];
                Set(a, weights[a - 1]);
                XAnimSetTime(obj.tree, a, time);
                if (weights[a - 1] == 0)
                    continue;
                PlainSample(list.anims->entries[a].u.parts, XAnim_MapBytes(Info(a)->animToModel), Info(a)->time,
                            weights[a - 1], want, touched);
                ++weighted;
            }
            if (weighted > 1)
            {
                // Two children at the top: the sums divided by their weight.
                for (XAnimCalcBone &b : want)
                {
                    if (b.weight == 0.0f)
                        continue;
                    float inv = 1.0f / b.weight;
                    for (float &v : b.q)
                        v *= inv;
                    for (float &v : b.t)
                        v *= inv;
                }
            }
            Calc();
            for (int b = 0; b < DOBJ_MAX_PARTS; ++b)
            {
                if (!touched[(size_t)b])
                    continue;
                ++compared;
                if (memcmp(&mats[b], &want[b], sizeof(BoneMatrix)) == 0)
                    continue;
                ADD_FAILURE() << "bone " << b << " time " << times[at] << " weights " << weights[0] << " " << weights[1]
                              << ": " << mats[b].quat.x << " " << mats[b].quat.y << " " << mats[b].quat.z << " "
                              << mats[b].quat.w << " " << mats[b].trans.x << " " << mats[b].trans.y << " "
                              << mats[b].trans.z << " / " << want[b].q[0] << " " << want[b].q[1] << " " << want[b].q[2]
                              << " " << want[b].q[3] << " " << want[b].t[0] << " " << want[b].t[1] << " "
                              << want[b].t[2];
                return compared;
            }
        }
        return compared;
    }

    // Every bone matches the reference, or the first that does not.
    std::string CompareWithReference()
    {
        Reference ref = {&obj, &files};
        std::vector<RefBone> pose = ref.Eval(XAnim_TreeRoot(obj.tree));
        for (int b = 0; b < obj.numBones; ++b)
        {
            double q[4], t[3];
            if (!ref.touched[b])
            {
                // Untouched: the base local rotation, no translation.
                int modelBone = b < 100 ? b : b - 100;
                const XModel *model = obj.models[b < 100 ? 0 : 1];
                q[0] = q[1] = q[2] = 0;
                q[3] = 1;
                if (modelBone >= model->numRootBones)
                    for (int e = 0; e < 4; ++e)
                        q[e] = model->quats[4 * (modelBone - model->numRootBones) + e] / 32767.0;
                t[0] = t[1] = t[2] = 0;
            }
            else
            {
                memcpy(q, pose[b].q, sizeof(q));
                memcpy(t, pose[b].t, sizeof(t));
            }
            const BoneMatrix &m = mats[b];
            const float got[7] = {m.quat.x, m.quat.y, m.quat.z, m.quat.w, m.trans.x, m.trans.y, m.trans.z};
            const double want[7] = {q[0], q[1], q[2], q[3], t[0], t[1], t[2]};
            for (int e = 0; e < 7; ++e)
            {
                double tolerance = 2e-4 * (fabs(want[e]) > 1 ? fabs(want[e]) : 1);
                if (fabs(got[e] - want[e]) > tolerance)
                    return "bone " + std::to_string(b) + " component " + std::to_string(e) + ": " +
                           std::to_string(got[e]) + " against " + std::to_string(want[e]);
            }
        }
        return "";
    }
};

TEST_F(CalcTest, MatchesTheReferenceOverSeveralLevels)
{
    // root: [1 anim, 2 blend]; 2: [3 anim, 4 blend, 5 additive]; 4: [6, 7 anims,
    // 8 blend]; 8: [9, 10 anims]; 5: [11 anim, 12 anim]
    List list(13);
    list.Blend(0, 1, 2);
    list.Blend(2, 3, 3);
    list.Blend(4, 6, 3);
    list.Blend(8, 9, 2);
    list.Blend(5, 11, 2, XANIM_FLAG_ADDITIVE);
    list.Anim(1, 0, Parts("wide", RandomAnim(1, 400, false, Names(0, 128, 2))));
    list.Anim(3, 2, Parts("loop", RandomAnim(2, 30, true, Names(1, 128, 2))));
    list.Anim(6, 4, Parts("small", RandomAnim(3, 256, false, Names(64, 128))));
    list.Anim(7, 4, Parts("tiny", RandomAnim(4, 9, false, Names(0, 128, 3))));
    list.Anim(9, 8, Parts("odd", RandomAnim(5, 257, true, Names(100, 128))));
    list.Anim(10, 8, Parts("one", RandomAnim(6, 1, false, Names(0, 50))));
    list.Anim(11, 5, Parts("add1", RandomAnim(7, 20, false, Names(10, 30))));
    list.Anim(12, 5, Parts("add2", RandomAnim(8, 20, true, Names(20, 40))));
    for (unsigned a = 1; a < 13; ++a)
        ASSERT_TRUE(list.anims->entries[a].isAnim == 0 || list.anims->entries[a].u.parts) << a;
    // Long tracks with coarse tables: bone b0 of "wide" gets 300 keys.
    {
        aw::AnimFile longTrack = RandomAnim(9, 400, false, Names(0, 4));
        longTrack.bones[0].rot.keys.resize(300, RKey(100, -200, 300));
        longTrack.bones[0].rot.frames.clear();
        for (int k = 0; k < 300; ++k)
            longTrack.bones[0].rot.frames.push_back((uint16_t)(k * 4 / 3));
        longTrack.bones[1].rot.keys.resize(65, RKey(-5000, 2000, 1));
        longTrack.bones[1].rot.frames.clear();
        for (int k = 0; k < 65; ++k)
            longTrack.bones[1].rot.frames.push_back((uint16_t)(k * 6));
        for (int k = 0; k < 300; ++k)
            longTrack.bones[0].rot.keys[(size_t)k] = RKey(k * 90 - 13000, (k % 7) * 1000, 4000 - k * 20);
        // Keys bunched in two runs at the ends, and at the start: the
        // interval lies far below or far above where the frame falls
        // proportionally.
        for (int b = 2; b < 4; ++b)
        {
            aw::Bone &bone = longTrack.bones[(size_t)b];
            bone.rot.frames.clear();
            bone.rot.keys.clear();
            for (int k = 0; k < 65; ++k)
            {
                bone.rot.frames.push_back((uint16_t)(b == 2 ? (k < 32 ? 2 * k : 271 + 2 * k) : (k < 64 ? k : 399)));
                bone.rot.keys.push_back(RKey(k * 200 - 6000, 3000 - k * 40, (k % 5) * 700));
            }
        }
        list.anims->entries[1].u.parts = Parts("long", longTrack);
    }
    Build128(list);

    struct Case
    {
        float time;
        float w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12;
    };
    const Case cases[] = {
        {0.0f, 0.25f, 0.75f, 0.6f, 0.4f, 0.7f, 0.5f, 0.2f, 0.3f, 0.9f, 0.1f, 1.0f, 0.5f},
        {0.37f, 0.5f, 0.5f, 0.3f, 1.0f, 0.0f, 0.5f, 0.5f, 0.8f, 0.5f, 0.5f, 1.0f, 1.0f},
        {0.731f, 1.0f, 0.2f, 0.0f, 1.0f, 1.0f, 0.25f, 0.25f, 0.5f, 0.3f, 0.7f, 0.4f, 0.0f},
        {0.999f, 0.1f, 0.9f, 1.0f, 0.5f, 0.6f, 0.0f, 1.0f, 1.0f, 1.0f, 0.2f, 0.8f, 0.3f},
        {1.0f, 0.6f, 0.4f, 0.5f, 0.5f, 0.3f, 0.6f, 0.3f, 0.2f, 0.5f, 0.5f, 0.2f, 0.9f},
    };
    for (const Case &c : cases)
    {
        const float weights[13] = {1, c.w1, c.w2, c.w3, c.w4, c.w5, c.w6, c.w7, c.w8, c.w9, c.w10, c.w11, c.w12};
        for (unsigned a = 1; a < 13; ++a)
        {
            Set(a, weights[a]);
            if (list.anims->entries[a].isAnim)
                XAnimSetTime(obj.tree, a, c.time * (a % 2 ? 1.0f : 0.5f));
        }
        Calc();
        EXPECT_EQ(CompareWithReference(), "") << "time " << c.time;

    }
}

TEST_F(CalcTest, OneRuleAtATime)
{
    aw::AnimFile still;
    still.bones = {animtest::Bone("b1", true, animtest::Rot({0}, {RKey(0, 0, 9000)}), aw::OneTrans(1, 2, 3)),
                   animtest::Bone("b127", false, animtest::Rot({0}, {RKey(3000, 0, 0)}), aw::OneTrans(4, 0, 0)),
                   animtest::Bone("nobody", false, animtest::Rot({0}, {RKey(1000, 0, 0)}), aw::OneTrans(9, 9, 9)),
                   animtest::Bone("b5", false, {}, {})};
    aw::AnimFile other;
    other.bones = {animtest::Bone("b1", true, animtest::Rot({0}, {RKey(0, 0, -9000)}), aw::OneTrans(3, 2, 1))};
    aw::AnimFile identity;      // no rotation keys: an additive identity
    identity.bones = {animtest::Bone("b1", false, {}, aw::OneTrans(0, 0, 10))};
    // root: [1 blend, 2 additive, 3 anim]; 1: [4, 5 anims]; 2: [6 anim]
    List list(7);
    list.Blend(0, 1, 3);
    list.Blend(1, 4, 2);
    list.Blend(2, 6, 1, XANIM_FLAG_ADDITIVE);
    list.Anim(3, 0, Parts("still", still));
    list.Anim(4, 1, Parts("still4", still));
    list.Anim(5, 1, Parts("other", other));
    list.Anim(6, 2, Parts("identity", identity));
    Build128(list);
    auto quat = [&](int b) { return mats[b].quat; };

    // A root with one child of weight 0.3: that child's pose unchanged.
    Set(3, 0.3f);
    Calc();
    EXPECT_NEAR(quat(1).z, 9000 / 32767.0f, 1e-5f);
    EXPECT_NEAR(mats[1].trans.x, 1.0f, 1e-5f);
    // The last bone of a 128-bone object is animated like any other; a bone
    // the object lacks maps outside every bone index and touches nothing.
    EXPECT_NEAR(quat(127).x, 3000 / 32767.0f, 1e-5f);
    EXPECT_NEAR(mats[127].trans.x, 4.0f, 1e-5f);
    const uint8_t *map = XAnim_MapBytes(Info(3)->animToModel);
    EXPECT_EQ(map[16], 4);
    // Rotation order: b5 (no keys), b1 (one simple key), b127 and "nobody".
    EXPECT_EQ(map[17 + 2], 127);
    EXPECT_EQ(map[17 + 3], XANIM_BONE_NONE);
    EXPECT_EQ(map[12] & 1, 1);      // bone 127: the lowest bit of the last word
    // A bone with no rotation keys is the identity, not the base rotation.
    EXPECT_FLOAT_EQ(quat(5).w, 1.0f);
    EXPECT_FLOAT_EQ(quat(5).z, 0.0f);
    // A requested bone no animation drives: the base local rotation.
    EXPECT_FLOAT_EQ(quat(7).z, (7 * 97) / 32767.0f);
    EXPECT_EQ(mats[7].trans.x, 0.0f);

    // Two children 0.25 and 0.75 at the top: the plain weighted average.
    XAnimClearGoalWeightByIndex(obj.tree, 3, 0);
    Set(1, 1.0f);
    Set(4, 0.25f);
    Set(5, 0.75f);
    Calc();
    float w = 32767.0f;
    float z0 = 9000 / w, z1 = -9000 / w, ww = floorf(sqrtf(w * w - 9000.0f * 9000.0f) + 0.5f) / w;
    EXPECT_NEAR(quat(1).z, 0.25f * z0 + 0.75f * z1, 1e-4f);
    EXPECT_NEAR(quat(1).w, ww, 1e-4f);      // not made unit length again
    EXPECT_NEAR(mats[1].trans.x, 0.25f * 1 + 0.75f * 3, 1e-4f);

    // An additive node of weight 0 adds nothing; of weight 1 with an identity
    // rotation it keeps the pose and adds its translation.
    Set(2, 0.0f);
    Set(6, 1.0f);
    Calc();
    EXPECT_NEAR(mats[1].trans.z, 0.25f * 3 + 0.75f * 1, 1e-4f);
    Set(2, 1.0f);
    Calc();
    EXPECT_NEAR(quat(1).z, 0.25f * z0 + 0.75f * z1, 1e-4f);
    EXPECT_NEAR(quat(1).w, ww, 1e-4f);
    EXPECT_NEAR(mats[1].trans.z, 0.25f * 3 + 0.75f * 1 + 10, 1e-3f);

    // A bone a controller set this frame keeps its value; a bone outside
    // the mask is left alone.
    memset(obj.skel.partBits, 0, sizeof(obj.skel.partBits));
    obj.skel.partBits[DOBJ_SKEL_SET][0] = 0x80000000u >> 1;
    mats[1].quat = {0.5f, 0.5f, 0.5f, 0.5f};
    mats[2].quat = {9, 9, 9, 9};
    uint32_t mask[4] = {~(0x80000000u >> 2), ~0u, ~0u, ~0u};
    XAnimCalc(&obj, mask);
    EXPECT_FLOAT_EQ(quat(1).x, 0.5f);
    EXPECT_FLOAT_EQ(quat(2).x, 9.0f);
    EXPECT_NE(obj.skel.partBits[DOBJ_SKEL_SET][0] & (0x80000000u >> 3), 0u);
    // A second call in the frame computes nothing already done.
    mats[3].quat = {7, 7, 7, 7};
    XAnimCalc(&obj, mask);
    EXPECT_FLOAT_EQ(quat(3).x, 7.0f);
}

// A track's first key may lie after frame 0 and its last before the end
// (the file asks only for ascending indices inside the animation): before
// the first key the pose is that key, past the last it is the last, for
// 8-bit indices, 16-bit ones and those behind a coarse table, rotations and
// translations alike; nothing is carried on past the end keys.
TEST_F(CalcTest, TimesOutsideATracksKeysHoldItsEndKeys)
{
    const float mins[3] = {-10, 0, 3}, size[3] = {20, 40, 5};
    auto make = [&](int frameCount, std::vector<uint16_t> at, bool small)
    {
        aw::AnimFile file;
        file.frameCount = (uint16_t)frameCount;
        file.frameRate = 30;
        std::vector<aw::RotKey> keys;
        std::vector<aw::TransKey> moves;
        for (size_t k = 0; k < at.size(); ++k)
        {
            keys.push_back(k ? RKey(-3000, 6000, (int)k) : RKey(3000, 0, 0));
            moves.push_back(k ? animsamples::TKey(small ? 200 : 60000, 0, 9) : animsamples::TKey(10, 100, 0));
        }
        file.bones = {animtest::Bone("b1", false, animtest::Rot(at, keys), aw::Trans(at, small, mins, size, moves))};
        return file;
    };
    std::vector<uint16_t> coarse;
    for (int k = 0; k < 70; ++k)
        coarse.push_back((uint16_t)(100 + 2 * k));
    // root: [1 8-bit indices, 2 16-bit, 3 coarse table]
    List list(4);
    list.Blend(0, 1, 3);
    list.Anim(1, 0, Parts("late8", make(20, {4, 8}, true)));
    list.Anim(2, 0, Parts("late16", make(400, {100, 150, 200}, false)));
    list.Anim(3, 0, Parts("latecoarse", make(400, coarse, false)));
    Build128(list);
    for (unsigned a = 1; a < 4; ++a)
    {
        for (float time : {0.0f, 0.1f, 0.9f, 0.999f})
        {
            SCOPED_TRACE("animation " + std::to_string(a) + " time " + std::to_string(time));
            for (unsigned other = 1; other < 4; ++other)
                Set(other, other == a ? 1.0f : 0.0f);
            XAnimSetTime(obj.tree, a, time);
            Calc();
            EXPECT_EQ(CompareWithReference(), "");
            bool first = time < 0.5f;
            EXPECT_NEAR(mats[1].quat.x, (first ? 3000 : -3000) / 32767.0f, 1e-5f);
            EXPECT_NEAR(mats[1].trans.y, first ? (a == 1 ? 100 * 40 / 255.0f : 100 * 40 / 65535.0f) : 0.0f, 1e-3f);
        }
    }
}

TEST_F(CalcTest, BonesNotToBeWrittenKeepTheirValues)
{
    // root: [1 anim, 2 blend]; 2: [3, 4 anims, 5 additive]; 5: [6 anim]
    List list(7);
    list.Blend(0, 1, 2);
    list.Blend(2, 3, 3);
    list.Blend(5, 6, 1, XANIM_FLAG_ADDITIVE);
    list.Anim(1, 0, Parts("all", RandomAnim(11, 30, true, Names(0, 128))));
    list.Anim(3, 2, Parts("long", RandomAnim(12, 300, false, Names(0, 128, 2))));
    list.Anim(4, 2, Parts("odd", RandomAnim(13, 40, false, Names(1, 128))));
    list.Anim(6, 5, Parts("add", RandomAnim(14, 20, true, Names(0, 128, 3))));
    Build128(list);
    const float weights[7] = {1, 0.4f, 0.6f, 0.7f, 0.3f, 0.8f, 1};
    for (unsigned a = 1; a < 7; ++a)
    {
        Set(a, weights[a]);
        if (list.anims->entries[a].isAnim)
            XAnimSetTime(obj.tree, a, 0.1f * (float)a);
    }
    Calc();
    BoneMatrix full[DOBJ_MAX_PARTS];
    memcpy(full, mats, sizeof(full));

    // Bones set this frame or outside the mask: a few, and a third of them.
    struct Case
    {
        const char *name;
        uint32_t set[4];
        uint32_t mask[4];
    };
    static_assert(sizeof(BoneMatrix) == 32, "a bone record is eight floats");
    const Case cases[] = {
        {"few", {0x40000000u, 0, 0x00800000u, 0}, {~0x20000000u, ~0u, ~0u, ~0u}},
        {"many", {0x24924924u, 0x49249249u, 0, 0x92492492u}, {~0u, ~0x0000FFFFu, ~0u, ~1u}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        memset(obj.skel.partBits, 0, sizeof(obj.skel.partBits));
        memcpy(obj.skel.partBits[DOBJ_SKEL_SET], c.set, sizeof(c.set));
        const float sentinel[8] = {5, 6, 7, 8, 9, 10, 11, 12};
        for (BoneMatrix &m : mats)
            memcpy(&m, sentinel, sizeof(m));
        XAnimCalc(&obj, c.mask);
        for (unsigned b = 0; b < DOBJ_MAX_PARTS; ++b)
        {
            bool kept = XAnim_MaskBit(c.set, b) || !XAnim_MaskBit(c.mask, b);
            EXPECT_EQ(memcmp(&mats[b], kept ? (const void *)sentinel : &full[b], sizeof(BoneMatrix)), 0)
                << "bone " << b << (kept ? " changed" : " differs from the full calculation");
        }
    }
}

// The sampler against the plain walk, to the bit, over many times: an
// animation looping over 31 frames with u8 indices, one of 255 frames (the
// widest u8 indices), and one of 400 frames with u16 indices, long tracks
// behind coarse tables and keys bunched far from where the frame falls
// proportionally; each alone at full weight and two at a time blended (the
// weights then scale every key and the top level divides by their sum).
TEST_F(CalcTest, SamplingMatchesAPlainWalkBitForBit)
{
    aw::AnimFile wide = RandomAnim(33, 400, false, Names(1, 128, 2));
    for (size_t b = 0; b < 8; ++b)
    {
        aw::Bone &bone = wide.bones[b];
        // The longest tracks' coarse tables: 300 keys (three entries) and 257
        // keys, 256 intervals (two: a multiple of 256 takes no third).
        int keys = b < 4 ? 300 : b == 7 ? 257 : 65 + 30 * (int)b;
        bone.rot.frames.clear();
        bone.rot.keys.clear();
        for (int k = 0; k < keys; ++k)
        {
            // Even spreads, and keys bunched at both ends.
            int at = b % 2 ? (k * 399) / (keys - 1) : k < keys / 2 ? k : 399 - (keys - 1 - k);
            bone.rot.frames.push_back((uint16_t)at);
            bone.rot.keys.push_back(RKey(k * 37 - 9000, 4000 - k * 11, (k % 9) * 900));
        }
    }
    List list(4);
    list.Blend(0, 1, 3);
    list.Anim(1, 0, Parts("loop", RandomAnim(31, 30, true, Names(0, 128))));
    list.Anim(2, 0, Parts("byte", RandomAnim(32, 255, false, Names(0, 128, 2))));
    list.Anim(3, 0, Parts("wide", wide));
    Build128(list);
    ASSERT_TRUE(XAnimHasSmallIndices(list.anims->entries[2].u.parts));
    ASSERT_FALSE(XAnimHasSmallIndices(list.anims->entries[3].u.parts));

    struct Case
    {
        float weights[3];
    };
    const Case cases[] = {{{1, 0, 0}}, {{0, 1, 0}}, {{0, 0, 1}}, {{0.3f, 0, 0.7f}}, {{0, 0.55f, 0.45f}}};
    std::vector<float> times = {0.0f, 1.0f, 0.99999994f, 0.5f};
    for (int n = 1; n <= 200; ++n)
        times.push_back(fmodf(0.6180339f * (float)n, 1.0f));
    int compared = 0;
    for (const Case &c : cases)
        compared += ExpectPlainWalk(list, 3, c.weights, times);
    EXPECT_GT(compared, 10000);
}

// An animation's first contributions to cleared bones agree with adding
// them: a bone the animation names twice in one category takes both, a
// translation of -0 leaves the +0 that adding it to a cleared bone gives,
// and bones the first animation does not drive are cleared for the second.
TEST_F(CalcTest, FirstContributionsAgreeWithAddingThemToClearedBones)
{
    for (int frames : {30, 400})
    {
        for (bool twice : {false, true})
        {
            SCOPED_TRACE(std::to_string(frames) + (twice ? " frames, bones named twice" : " frames"));
            aw::AnimFile first = RandomAnim(51 + (uint32_t)frames, frames, false, Names(0, 128, 3));
            // Bones of the same categories in each: one animated in both
            // rotation and translation, one of single keys (a translation of
            // -0), one without keys; named again when twice is set.
            aw::Bone &animated = first.bones[2], &single = first.bones[5], &still = first.bones[8];
            animated.rot = animtest::SimpleRot(frames / 2, 1);
            const float mins[3] = {-1, 0, 2}, size[3] = {3, 4, 5};
            animated.trans =
                aw::Trans({0, (uint16_t)(frames / 3), (uint16_t)(frames - 1)}, frames < 100, mins, size,
                          {animsamples::TKey(1, 2, 3), animsamples::TKey(200, 100, 0), animsamples::TKey(7, 8, 9)});
            single.rot = aw::RotTrack();
            single.rot.frames.push_back(0);
            single.rot.keys.push_back(RKey(-3000, 2000, 100));
            single.trans = aw::OneTrans(-0.0f, 1.5f, -0.0f);
            still.rot = aw::RotTrack();
            still.trans = aw::TransTrack();
            first.bones[11].trans = aw::OneTrans(-0.0f, -0.0f, -0.0f);
            if (twice)
            {
                for (int b : {2, 5, 8})
                    first.bones.push_back(first.bones[(size_t)b]);
            }

            std::string name = std::to_string(frames) + (twice ? "twice" : "once");
            List list(3);
            list.Blend(0, 1, 2);
            list.Anim(1, 0, Parts("first" + name, first));
            list.Anim(2, 0, Parts("all" + name, RandomAnim(61, frames, false, Names(0, 128))));
            Build128(list);
            std::vector<float> times = {0.0f, 1.0f, 0.5f};
            for (int n = 1; n <= 40; ++n)
                times.push_back(fmodf(0.6180339f * (float)n, 1.0f));
            const float alone[2] = {1, 0}, blended[2] = {0.4f, 0.6f};
            EXPECT_GT(ExpectPlainWalk(list, 2, alone, times), 1000);
            EXPECT_GT(ExpectPlainWalk(list, 2, blended, times), 4000);
        }
    }
}

// Damaged records that the check of outside records takes sample without
// reading outside their streams, each stream fenced by no-access pages right
// after its last entry; the zones refuse the others, so they are not sampled.
TEST_F(CalcTest, RecordsTheCheckTakesSampleInsideTheirStreams)
{
    aw::AnimFile wide = RandomAnim(42, 400, false, Names(0, 128, 2));
    for (size_t b = 0; b < 3; ++b)
    {
        // Long tracks, with coarse tables of two and three entries.
        int keys = b == 0 ? 300 : 65 + 100 * (int)b;
        wide.bones[b].rot = animtest::SimpleRot(keys, 1);
    }
    List list(3);
    list.Blend(0, 1, 2);
    list.Anim(1, 0, Parts("byte", RandomAnim(41, 200, false, Names(0, 128))));
    list.Anim(2, 0, Parts("wide", wide));
    Build128(list);
    int sampled = 0, refused = 0;
    for (int i = 0; i < 600; ++i)
    {
        testrandom::Random rng = testrandom::Stream(9, "animation streams", i);
        unsigned a = 1 + (i & 1);
        XAnimParts *good = list.anims->entries[a].u.parts;
        XAnimParts damaged = *good;
        std::vector<uint8_t> bytes(good->byteStream, good->byteStream + good->byteStreamCount);
        std::vector<int16_t> shorts(good->shortStream, good->shortStream + good->shortStreamCount);
        std::vector<float> floats(good->floatStream, good->floatStream + good->floatStreamCount);
        std::vector<int16_t> shortKeys(good->shortKeys, good->shortKeys + good->shortKeysCount);
        std::vector<uint8_t> byteKeys(good->byteKeys, good->byteKeys + good->byteKeysCount);
        std::vector<uint16_t> frameIndices;
        if (good->frameIndices)
            frameIndices.assign(good->frameIndices, good->frameIndices + good->frameIndicesCount);
        auto shorten = [&](auto &stream)
        {
            size_t by = 1 + rng.Below(3);
            stream.resize(stream.size() > by ? stream.size() - by : 0);
        };
        switch (rng.Below(8))
        {
        case 0:
            damaged.categoryCounts[rng.Below(9)] += (uint8_t)(rng.Below(5) - 2);
            break;
        case 1:
        {
            int16_t &v = shorts[rng.Below((uint32_t)shorts.size())];
            v = rng.Below(2) ? (int16_t)rng.Next() : (int16_t)(v + (int)rng.Below(5) - 2);
            break;
        }
        case 2:
            if (!bytes.empty())
                bytes[rng.Below((uint32_t)bytes.size())] = (uint8_t)rng.Next();
            break;
        case 3:
            if (!frameIndices.empty())
                frameIndices[rng.Below((uint32_t)frameIndices.size())] = (uint16_t)rng.Below(500);
            break;
        case 4:
            damaged.numframes = (uint16_t)rng.Below(500);
            break;
        case 5:
            shorten(rng.Below(2) ? shorts : shortKeys);
            break;
        case 6:
            shorten(rng.Below(2) ? bytes : byteKeys);
            break;
        default:
            if (rng.Below(2))
                shorten(floats);
            else
                shorten(frameIndices);
            break;
        }
        // Each stream at the end of its own fenced pages.
        std::vector<std::unique_ptr<testguard::GuardedBuffer>> fences;
        auto fence = [&](const auto &stream) -> void *
        {
            if (stream.empty())
                return nullptr;
            fences.emplace_back(new testguard::GuardedBuffer(stream.data(), stream.size() * sizeof(stream[0])));
            return fences.back()->data;
        };
        damaged.byteStream = (uint8_t *)fence(bytes);
        damaged.shortStream = (int16_t *)fence(shorts);
        damaged.floatStream = (float *)fence(floats);
        damaged.shortKeys = (int16_t *)fence(shortKeys);
        damaged.byteKeys = (uint8_t *)fence(byteKeys);
        damaged.frameIndices = (uint16_t *)fence(frameIndices);
        for (const auto &f : fences)
            ASSERT_TRUE(f->ok);
        damaged.byteStreamCount = (uint16_t)bytes.size();
        damaged.shortStreamCount = (uint16_t)shorts.size();
        damaged.floatStreamCount = (uint16_t)floats.size();
        damaged.shortKeysCount = (int32_t)shortKeys.size();
        damaged.byteKeysCount = (uint16_t)byteKeys.size();
        damaged.frameIndicesCount = (int32_t)frameIndices.size();
        if (!XAnimIsWellFormed(&damaged))
        {
            ++refused;
            continue;
        }
        ++sampled;
        list.anims->entries[a].u.parts = &damaged;
        Info(a)->u.parts = &damaged;
        Set(a, 1);
        Set(3 - a, 0);
        static const float times[] = {0.0f, 0.25f, 0.5f, 0.99999994f, 1.0f};
        XAnimSetTime(obj.tree, a, times[rng.Below(5)]);
        Calc();
        list.anims->entries[a].u.parts = good;
        Info(a)->u.parts = good;
    }
    EXPECT_GT(sampled, 100);
    EXPECT_GT(refused, 100);
}

TEST_F(CalcTest, BufferDepth)
{
    // Each level is the second weighted child of the one above, so each needs
    // a buffer level of its own: six fit a 128-bone object, the seventh not.
    struct Case
    {
        int depth;
        bool warned;
    };
    for (const Case &c : {Case{6, false}, Case{7, true}})
    {
        SCOPED_TRACE(c.depth);
        aw::AnimFile file;
        file.bones = {animtest::Bone("b3", true, animtest::Rot({0}, {RKey(0, 0, 1000)}), aw::OneTrans(1, 0, 0))};
        // entry 2k+1: an animation; 2k+2: the blend of the next level.
        List list(2 * c.depth + 3);
        XAnimParts *parts = Parts("level", file);
        list.Blend(0, 1, 2);
        for (int k = 0; k <= c.depth; ++k)
        {
            list.Anim((unsigned)(2 * k + 1), (unsigned)(2 * k), parts);
            if (k < c.depth)
                list.Blend((unsigned)(2 * k + 2), (unsigned)(2 * k + 3), 2);
            else
                list.Anim((unsigned)(2 * k + 2), (unsigned)(2 * k), parts);
        }
        Build128(list);
        for (int a = 1; a < list.anims->size; ++a)
            Set((unsigned)a, 0.5f);
        testconsole::g_console.clear();
        Calc();
        EXPECT_EQ(Console().find("max calculation buffer exceeded\n") != std::string::npos, c.warned);
        // Whatever the depth, the one animation's rotation comes through.
        EXPECT_NEAR(mats[3].quat.z, 1000 / 32767.0f, 1e-3f);
        XAnimFreeInfo(obj.tree, XAnim_TreeRoot(obj.tree));
        DObjFree(&obj);
        memset(&obj, 0, sizeof(obj));
    }
}
} // namespace
