// Exact float helpers that stay in the SSE registers. On this target the C
// library's fabsf is inline x87 code that sends the value through memory, and
// roundf is a library call that sets the x87 control word; these give the
// same bits for every number, infinities and signed zeros included, and a
// NaN for a NaN (a signalling one is passed on as it came, not quieted).
#pragma once

// fabsf to the bit: clears the sign, NaN payloads kept.
static inline float FloatAbs(float x)
{
    return __builtin_fabsf(x);
}

// roundf to the bit (halves away from zero, the sign kept on a zero): below
// 2^23 the whole part converts exactly and the rest is subtracted exactly;
// from there on every float is whole, and infinities and NaN fail the test
// and pass through as roundf passes them.
static inline float RoundHalfAway(float x)
{
    const float a = FloatAbs(x);
    if (!(a < 8388608.0f))
        return x;
    float whole = (float)(int)a;
    if (a - whole >= 0.5f)
        whole += 1.0f;
    return __builtin_copysignf(whole, x);
}
