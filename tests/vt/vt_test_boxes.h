// The tests' box shapes named to the rigid-body library as boxes, so that a
// pair of them takes the box-box path (as the engine names its own boxes).
// No test framework here, so the benchmarks share it.
#pragma once

#include <atomic>
#include <typeinfo>

#include "physics/vt/vt_library.h"
#include "tests/vt/vt_test_shapes.h"

namespace vttest
{
// How often the library asked, for tests that must see the path taken.
inline std::atomic<int> &BoxShapeQuestions()
{
    static std::atomic<int> questions{0};
    return questions;
}

// The box question as the engine asks it (a look at the shape's class),
// without the count: the benchmarks' form, since the count is a locked add
// in every query that the engine does not make.
inline bool BoxOfShapeUncounted(const VT_Shape *shape, float *centre, float *halfExtents)
{
    // Only the box class itself is a box (nothing derives from it).
    if (!shape || typeid(*shape) != typeid(BoxShape))
        return false;
    const BoxShape *box = static_cast<const BoxShape *>(shape);
    shapes::Copy3(centre, box->centre);
    shapes::Copy3(halfExtents, box->half);
    return true;
}

inline bool BoxOfShape(const VT_Shape *shape, float *centre, float *halfExtents)
{
    ++BoxShapeQuestions();
    return BoxOfShapeUncounted(shape, centre, halfExtents);
}

// On: pairs of the tests' boxes go the box-box path; off: every pair goes
// to the distance search.
inline void UseBoxBoxPath(bool on)
{
    VT_SetBoxShapeCallback(on ? BoxOfShape : nullptr);
}
}   // namespace vttest
