// Sample animations for the animation tests: together they fill all nine
// storage categories with both frame-index widths, long tracks with coarse
// tables, flipped bones, key signs to align, delta parts of every form and
// notetracks.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/animwriter/animwriter.h"

namespace animsamples
{
inline aw::RotKey Key(int16_t x, int16_t y, int16_t z)
{
    aw::RotKey key;
    key.x = x;
    key.y = y;
    key.z = z;
    return key;
}

inline aw::TransKey TKey(uint16_t a, uint16_t b, uint16_t c)
{
    aw::TransKey key;
    key.q[0] = a;
    key.q[1] = b;
    key.q[2] = c;
    return key;
}

// n keys at frames 0, step, 2 step, ...; simple keys turn z by 10 a key, full
// ones swing x back and forth so that signs need aligning.
inline aw::Bone Animated(const char *name, bool simple, int n, int step, bool flip = false)
{
    aw::Bone bone;
    bone.name = name;
    bone.simple = simple;
    bone.flip = flip;
    // The last key lands on frame (n - 1) * step, which the caller has to keep within the
    // animation: 64 keys at step 6 end at frame 378. With n of 0 the bone gets no rotation keys,
    // and with 1 the step has no effect.
    for (int i = 0; i < n; ++i)
    {
        bone.rot.frames.push_back((uint16_t)(i * step));
        bone.rot.keys.push_back(simple ? Key(0, 0, (int16_t)(i * 10)) : Key((int16_t)(i % 2 ? -30000 : 30000), 5, 0));
    }
    return bone;
}

// A translation track of n keys at frames 0, step, 2 step and so on. The first component climbs by
// 3 a key, the second falls from the top of the key width and the third stays at 7: 31 small keys
// run from (0, 255, 7) to (90, 225, 7).
inline aw::TransTrack Moving(int n, int step, bool small)
{
    std::vector<uint16_t> frames;
    std::vector<aw::TransKey> keys;
    for (int i = 0; i < n; ++i)
    {
        frames.push_back((uint16_t)(i * step));
        keys.push_back(TKey((uint16_t)(i * 3), (uint16_t)(small ? 255 - i : 65535 - i), 7));
    }
    // Each axis has its own minimum and size, so axes mixed up in storage would show.
    const float mins[3] = {-4, 0, 2}, size[3] = {255, 510, 65535};
    return aw::Trans(frames, small, mins, size, keys);
}

// Builds every sample afresh on each call and returns it with its name, so a caller may change its
// copy freely.
inline std::vector<std::pair<std::string, aw::AnimFile>> Samples()
{
    std::vector<std::pair<std::string, aw::AnimFile>> samples;

    aw::AnimFile mixed;
    mixed.frameCount = 10;
    mixed.frameRate = 18;
    mixed.assetType = 2;
    // Simple and full rotations with several keys and with one, and a bone with none. Ten frames
    // make 9 the last one, where the second key of "b" falls.
    mixed.bones = {Animated("a", true, 3, 4), Animated("b", false, 2, 9, true), Animated("c", true, 1, 1),
                   Animated("d", false, 1, 1, true), Animated("e", false, 0, 1)};
    mixed.bones[0].trans = Moving(2, 9, false);
    mixed.bones[1].trans = aw::OneTrans(7.5f, -2, 0);
    mixed.bones[3].trans = Moving(3, 4, true);
    mixed.notetracks = {{"fire", 3}, {"hit", 9}};
    samples.push_back({"mixed", mixed});

    aw::AnimFile loop;
    loop.frameCount = 30;
    loop.looping = true;
    // 31 keys for 30 frames: the looping sample has a key on frame 30 itself, while the samples
    // that do not loop stay at or below frame count - 1.
    loop.bones = {Animated("spin", true, 31, 1), Animated("sway", false, 31, 1)};
    loop.bones[1].trans = Moving(31, 1, true);
    samples.push_back({"loop", loop});

    aw::AnimFile wide;
    wide.frameCount = 400;
    wide.frameRate = 30;
    // Frames up to 399 do not fit a byte, so this sample needs 16-bit frame indices. Bone "k2"
    // pairs a two-key rotation with a 64-key translation, so the two tracks of one bone differ in
    // length.
    wide.bones = {Animated("k64", true, 64, 6), Animated("k65", false, 65, 6), Animated("k300", true, 300, 1),
                  Animated("k2", false, 2, 399, true)};
    wide.bones[0].trans = Moving(65, 6, false);
    wide.bones[2].trans = Moving(300, 1, true);
    wide.bones[3].trans = Moving(64, 6, true);
    wide.hasDelta = true;
    wide.deltaRot.frames = {0, 100, 399};
    // The sign turns at every key, as x does in the full bone rotations.
    wide.deltaRot.z = {30000, -30000, 30000};
    wide.deltaTrans = Moving(2, 399, false);
    wide.notetracks = {{"a", 0}, {"b", 200}, {"c", 399}};
    samples.push_back({"wide", wide});

    aw::AnimFile edge;
    // The last frame is 256, the first number too large for a byte; "smalldelta" below, with 256
    // frames, ends at 255, which still fits.
    edge.frameCount = 257;
    edge.bones = {Animated("j", true, 257, 1)};
    edge.hasDelta = true;
    // One rotation key without a frame list, beside a single translation: a delta that does not
    // change over time.
    edge.deltaRot.z = {1000};
    edge.deltaTrans = aw::OneTrans(1, 2, 3);
    samples.push_back({"edge", edge});

    aw::AnimFile smallDelta;
    smallDelta.frameCount = 256;
    smallDelta.hasDelta = true;
    smallDelta.deltaRot.frames = {0, 255};
    smallDelta.deltaRot.z = {1, 2};
    smallDelta.deltaTrans = Moving(5, 50, true);
    smallDelta.bones = {Animated("j", false, 256, 1)};
    samples.push_back({"smalldelta", smallDelta});
    return samples;
}
} // namespace animsamples
