// The human character the ragdoll tests and benchmark build: a skeleton with
// the human definition's "j_*" bones, lying on its back along x.
#pragma once

#include <stdint.h>

#include "tests/animation/model_builders.h"

namespace ragdolltest
{
constexpr int16_t kQuarterTurn = 23170;   // sin 45 degrees in 1/32767
constexpr int16_t kHalfTurn = 32767;

// Pelvis at height 10, spine and head along +x, arms out along +-y, legs
// along -x.
inline mw::PartsFile HumanParts()
{
    using modeltest::Child;
    mw::PartsFile parts;
    parts.rootCount = 1;
    parts.bones = {
        modeltest::Root("tag_origin"),
        Child("j_mainroot", 0, {0, 0, 10}),
        Child("j_spinelower", 1, {8, 0, 0}),
        Child("j_spineupper", 2, {8, 0, 0}),
        Child("j_neck", 3, {10, 0, 0}),
        Child("j_head", 4, {6, 0, 0}),
        Child("j_shoulder_le", 3, {6, 8, 0}, 0, 0, kQuarterTurn),
        Child("j_elbow_le", 6, {10, 0, 0}),
        Child("j_wrist_le", 7, {10, 0, 0}),
        Child("j_shoulder_ri", 3, {6, -8, 0}, 0, 0, -kQuarterTurn),
        Child("j_elbow_ri", 9, {10, 0, 0}),
        Child("j_wrist_ri", 10, {10, 0, 0}),
        Child("j_hip_le", 1, {0, 5, 0}, 0, 0, kHalfTurn),
        Child("j_knee_le", 12, {16, 0, 0}),
        Child("j_ankle_le", 13, {16, 0, 0}),
        Child("j_ball_le", 14, {5, 0, 0}),
        Child("j_hip_ri", 1, {0, -5, 0}, 0, 0, kHalfTurn),
        Child("j_knee_ri", 16, {16, 0, 0}),
        Child("j_ankle_ri", 17, {16, 0, 0}),
        Child("j_ball_ri", 18, {5, 0, 0}),
    };
    return parts;
}
}   // namespace ragdolltest
