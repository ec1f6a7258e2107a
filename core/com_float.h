// Exact float helpers that stay in the SSE registers. On this target the C
// library's fabsf is inline x87 code that sends the value through memory, and
// roundf is a library call that sets the x87 control word; these give the
// same bits for every number, infinities and signed zeros included, and a
// NaN for a NaN (a signalling one is passed on as it came, not quieted).
#pragma once

#include <emmintrin.h>

#include "core/com_types.h"

// fabsf to the bit: clears the sign, NaN payloads kept.
static inline float FloatAbs(float x)
{
    return __builtin_fabsf(x);
}

// roundf to the bit (halves away from zero, the sign kept on a zero): below
// 2^23 the whole part converts exactly and the rest is subtracted exactly;
// from there on every float is whole, and infinities and NaN fail the test
// and pass through as roundf passes them. The half's test gives the one to
// add as a mask, not a branch: which way a value's fraction falls is a
// coin's toss to the branch predictor.
static inline float RoundHalfAway(float x)
{
    const float a = FloatAbs(x);
    if (!(a < 8388608.0f))
        return x;
    const __m128 whole = _mm_cvtsi32_ss(_mm_setzero_ps(), (int)a);
    const __m128 up = _mm_and_ps(_mm_cmpge_ss(_mm_sub_ss(_mm_set_ss(a), whole), _mm_set_ss(0.5f)), _mm_set_ss(1.0f));
    return __builtin_copysignf(_mm_cvtss_f32(_mm_add_ss(whole, up)), x);
}

// A vector in the first three lanes (the fourth 0), and back.
static inline __m128 Vec3ToLanes(const Vec3 &v)
{
    return _mm_set_ps(0.0f, v.z, v.y, v.x);
}

static inline Vec3 Vec3FromLanes(__m128 v)
{
    float out[4];
    _mm_storeu_ps(out, v);
    return Vec3{out[0], out[1], out[2]};
}

// Each lane of yes where the mask's lane is set, of no elsewhere.
static inline __m128 SelectLanes(__m128 mask, __m128 yes, __m128 no)
{
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

// RoundHalfAway in each of four lanes, with its steps and its bits, and
// without a branch at all: below 2^23 the whole part through an integer
// and the half's one added, the sign put back; larger values, infinities
// and NaN as they are.
static inline __m128 RoundHalfAwayLanes(__m128 x)
{
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 a = _mm_andnot_ps(sign, x);
    const __m128 small = _mm_cmplt_ps(a, _mm_set1_ps(8388608.0f));
    const __m128 whole = _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_and_ps(small, a)));
    const __m128 up = _mm_and_ps(_mm_cmpge_ps(_mm_sub_ps(a, whole), _mm_set1_ps(0.5f)), _mm_set1_ps(1.0f));
    const __m128 rounded = _mm_or_ps(_mm_add_ps(whole, up), _mm_and_ps(sign, x));
    return SelectLanes(small, rounded, x);
}
