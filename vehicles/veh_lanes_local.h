// The angle arithmetic of the ground motion in vector lanes: each helper
// does in every lane what the plain code does to one float, with the same
// operations in the same order, so with its results to the bit. For the
// path's and the terrain conform's angles and their tests.
#pragma once

#include <emmintrin.h>

#include "core/core.h"

namespace vehlanes
{
[[gnu::always_inline]] inline __m128 Abs(__m128 v)
{
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
}

// The whole part below the value as AngleNormalize180 takes it: through an
// integer while the value is below 2^23 in size; beyond that, and for
// infinities and NaN, the value itself. That is floorf's answer, but for a
// negative zero (which gives a positive one), which no caller here passes.
[[gnu::always_inline]] inline __m128 FloorLanes(__m128 t)
{
    const __m128 big = _mm_set1_ps(8388608.0f);
    const __m128 inRange = _mm_and_ps(_mm_cmpgt_ps(t, _mm_set1_ps(-8388608.0f)), _mm_cmplt_ps(t, big));
    const __m128 truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(t));
    const __m128 whole = _mm_sub_ps(truncated, _mm_and_ps(_mm_cmpgt_ps(truncated, t), _mm_set1_ps(1.0f)));
    return SelectLanes(inRange, whole, t);
}

[[gnu::always_inline]] inline __m128 AngleNormalize180Lanes(__m128 angle)
{
    const __m128 a = _mm_mul_ps(angle, _mm_set1_ps(1.0f / 360.0f));
    const __m128 whole = FloorLanes(_mm_add_ps(a, _mm_set1_ps(0.5f)));
    return _mm_mul_ps(_mm_sub_ps(a, whole), _mm_set1_ps(360.0f));
}

// DiffTrackAngle(target, current, rate, time), each lane at its own rate:
// the target moved by whole turns to within half a turn of the current
// angle, tracked, and wrapped.
[[gnu::always_inline]] inline __m128 DiffTrackAngleLanes(__m128 target, __m128 current, __m128 rate, float time)
{
    const __m128 turn = _mm_set1_ps(360.0f), half = _mm_set1_ps(180.0f), minusHalf = _mm_set1_ps(-180.0f);
    const __m128 delta = _mm_sub_ps(target, current);
    const __m128 far = _mm_or_ps(_mm_cmpgt_ps(delta, half), _mm_cmplt_ps(delta, minusHalf));
    if (_mm_movemask_ps(far))
    {
        const __m128 turns = FloorLanes(_mm_div_ps(_mm_add_ps(delta, half), turn));
        target = SelectLanes(far, _mm_sub_ps(target, _mm_mul_ps(turn, turns)), target);
    }
    const __m128 off = _mm_sub_ps(target, current);
    target = SelectLanes(_mm_cmpgt_ps(off, half), _mm_sub_ps(target, turn),
                    SelectLanes(_mm_cmplt_ps(off, minusHalf), _mm_add_ps(target, turn), target));

    const __m128 d = _mm_sub_ps(target, current);
    const __m128 step = _mm_mul_ps(_mm_mul_ps(d, rate), _mm_set1_ps(time));
    const __m128 arrived = _mm_or_ps(_mm_cmple_ps(Abs(d), _mm_set1_ps(0.001f)), _mm_cmpgt_ps(Abs(step), Abs(d)));
    return AngleNormalize180Lanes(SelectLanes(arrived, target, _mm_add_ps(current, step)));
}
}   // namespace vehlanes
