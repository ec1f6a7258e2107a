// A turret animation for the tests of gunners and players on guns, in the
// layout the turret code blends: entry 1 has 3 height children of 5 yaw
// children each, whose root moves 30 units back and down to the child's
// height (written by the animation writer); entry 20 is an animation, with
// no children.
#pragma once

#include <string>
#include <vector>

#include "tests/animation/xanim_tree_test_support.h"

namespace turretanimtest
{
enum
{
    TURRET_ANIM = 1,
    CHILDLESS = 20,
    HEIGHTS = 3,
    YAWS = 5,
};

inline constexpr float kHeights[HEIGHTS] = {-20.0f, -35.0f, -50.0f};
inline constexpr float kBack = -30.0f;

// The root motions of the three heights, written and loaded under the
// prefix; a null entry for one that did not load.
inline std::vector<XAnimParts *> LoadHeights(const std::string &prefix)
{
    std::vector<XAnimParts *> parts;
    for (int i = 0; i < HEIGHTS; ++i)
    {
        const std::string name = prefix + std::to_string(i);
        aw::AnimFile motion = treetest::Cycle(false);
        motion.hasDelta = true;
        motion.deltaTrans = aw::OneTrans(kBack, 0.0f, kHeights[i]);
        modeltest::g_files["xanim/" + name] = aw::WriteAnim(motion);
        parts.push_back(XAnimLoadFile(name.c_str(), modeltest::Alloc));
    }
    return parts;
}

// root [1 turret]; 1 [2, 3, 4 heights]; each height [5 yaws]; leaf 20.
inline treetest::List TurretList(const std::vector<XAnimParts *> &parts)
{
    treetest::List list(2 + HEIGHTS + HEIGHTS * YAWS + 1);
    list.Blend(0, 1, 1);
    list.Blend(1, 2, HEIGHTS);
    for (int i = 0; i < HEIGHTS; ++i)
    {
        list.Blend(2 + i, 5 + YAWS * i, YAWS);
        for (int k = 0; k < YAWS; ++k)
            list.Anim(5 + YAWS * i + k, 2 + i, parts[i]);
    }
    list.Anim(CHILDLESS, 0, parts[0]);
    return list;
}
}   // namespace turretanimtest
