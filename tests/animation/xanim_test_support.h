// Animation data tests: animation files from the animation writer served from
// memory (beside the model files); the walk of a record's streams comes from
// the shared test support.
#pragma once

#include <string>
#include <vector>

#include "animation/xanim_data_local.h"
#include "tests/animation/model_test_support.h"
#include "tests/support/anim_walk.h"
#include "tools/animwriter/animwriter.h"

namespace animtest
{
using animwalk::WalkStreams;

class AnimTest : public modeltest::ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        XAnim_SetFileHooks(modeltest::ReadFile, modeltest::FreeFile);
    }

    void TearDown() override
    {
        XAnim_SetFileHooks(nullptr, nullptr);
        ModelTest::TearDown();
    }

    static void Add(const std::string &name, const aw::AnimFile &file)
    {
        modeltest::g_files["xanim/" + name] = aw::WriteAnim(file);
    }
    static XAnimParts *LoadFile(const char *name) { return XAnimLoadFile(name, modeltest::Alloc); }
    static std::string Name(uint16_t id) { return Scr_StringFromId(id, 0); }
};

inline aw::RotTrack Rot(const std::vector<uint16_t> &frames, const std::vector<aw::RotKey> &keys)
{
    aw::RotTrack track;
    track.frames = frames;
    track.keys = keys;
    return track;
}

// A simple rotation track of n keys at frames 0, step, 2 step, ...
inline aw::RotTrack SimpleRot(int n, int step)
{
    aw::RotTrack track;
    for (int i = 0; i < n; ++i)
    {
        track.frames.push_back((uint16_t)(i * step));
        aw::RotKey key;
        key.z = (int16_t)(i * 10);
        track.keys.push_back(key);
    }
    return track;
}

inline aw::Bone Bone(const char *name, bool simple, const aw::RotTrack &rot, const aw::TransTrack &trans = {},
                     bool flip = false)
{
    aw::Bone bone;
    bone.name = name;
    bone.simple = simple;
    bone.rot = rot;
    bone.trans = trans;
    bone.flip = flip;
    return bone;
}

} // namespace animtest
