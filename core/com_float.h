// Exact float helpers that stay in the SSE registers. On this target the C
// library's fabsf is inline x87 code that sends the value through memory, and
// roundf is a library call that sets the x87 control word; these give the
// same bits for every number, infinities and signed zeros included, and a
// NaN for a NaN (a signalling one is passed on as it came, not quieted).
#pragma once

#include <xmmintrin.h>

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
