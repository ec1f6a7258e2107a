// Sine, cosine and arctangent of floats as the C library gives them, to the
// bit, without its x87 code. The library's sincosf and atan2f on this target
// are the processor's x87 instructions, rounded to float: each call takes
// its argument through memory and the x87 stack and waits for a slow
// microcoded instruction. Here the value is worked out in double precision
// with SSE2 arithmetic, with an error far below a float's last place, and
// rounded to float. That rounding is the library's whenever the double value
// is not close to a tie between two floats; the rare value that is (and any
// argument outside the range the kernels cover) is handed to the library
// itself, so every answer is the library's.
#include "core/com_math.h"

#include <math.h>

#include "core/com_trig_local.h"

namespace
{
const double kPi = 0x1.921fb54442d18p+1;
const double kHalfPi = 0x1.921fb54442d18p+0;
// Those two rounded to float.
const float kPiFloat = 0x1.921fb6p+1f;
const float kHalfPiFloat = 0x1.921fb6p+0f;
// atan(i / 8), i = 0 ... 8.
const double kAtanEighths[9] = {
    0.0,
    0x1.fd5ba9aac2f6ep-4,
    0x1.f5b75f92c80ddp-3,
    0x1.6f61941e4def1p-2,
    0x1.dac670561bb4fp-2,
    0x1.1e00babdefeb4p-1,
    0x1.4978fa3269ee1p-1,
    0x1.700a7c5784634p-1,
    0x1.921fb54442d18p-1,
};

// The arctangent's Taylor series, of (atan u) / u - 1 over u^2 z: for
// |u| <= 1/16 the first term left out is below 2^-59 of the arctangent.
// Evaluated as the sine's and cosine's are.
const double kAtan[6] = {-1.0 / 3.0, 1.0 / 5.0, -1.0 / 7.0, 1.0 / 9.0, -1.0 / 11.0, 1.0 / 13.0};

__m128d Select(__m128d mask, __m128d yes, __m128d no)
{
    return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
}

__m128d Twice(double v)
{
    return _mm_set1_pd(v);
}

// FastAtan2 of the float pairs in each lane: a mask of the lanes whose
// answer the kernel gives (in *out as floats), the others' being the
// library's to find. Zeros, infinities and NaN are the library's, and so
// are denormal answers; those lanes work on ones instead.
int Atan2Floats(__m128d y, __m128d x, __m128 *out)
{
    const __m128d sign = Twice(-0.0), largest = Twice(0x1.fffffep127);
    const __m128d ay = _mm_andnot_pd(sign, y), ax = _mm_andnot_pd(sign, x);
    const __m128d zero = _mm_setzero_pd();
    const __m128d usable = _mm_and_pd(_mm_and_pd(_mm_cmpgt_pd(ay, zero), _mm_cmpgt_pd(ax, zero)),
                                      _mm_and_pd(_mm_cmple_pd(ay, largest), _mm_cmple_pd(ax, largest)));
    const __m128d a = comtrig::Atan2Lanes(Select(usable, y, Twice(1.0)), Select(usable, x, Twice(1.0)));
    *out = _mm_cvtpd_ps(a);
    const __m128d normal = _mm_cmpge_pd(_mm_andnot_pd(sign, a), Twice(0x1p-125));
    return _mm_movemask_pd(_mm_and_pd(usable, normal)) & comtrig::ClearOfTiesLanes(a, 0.0);
}
}   // namespace

// (sine, cosine) pairs, the sine's series one term shorter.
const comtrig::SinCosCoefficients comtrig::kSinCos = {{
    {-1.0 / 6.0, -1.0 / 2.0},
    {1.0 / 120.0, 1.0 / 24.0},
    {-1.0 / 5040.0, -1.0 / 720.0},
    {1.0 / 362880.0, 1.0 / 40320.0},
    {-1.0 / 39916800.0, -1.0 / 3628800.0},
    {1.0 / 6227020800.0, 1.0 / 479001600.0},
    {-1.0 / 1307674368000.0, -1.0 / 87178291200.0},
    {0.0, 1.0 / 20922789888000.0},
}};

// sin(k pi/2 + r), cos(k pi/2 + r) by k mod 4: (sin r, cos r), (cos r,
// -sin r), (-sin r, -cos r), (-cos r, sin r).
const __m128d comtrig::kQuadrantSigns[4] = {
    {0.0, 0.0},
    {0.0, -0.0},
    {-0.0, -0.0},
    {-0.0, 0.0},
};

__m128d comtrig::Atan2Lanes(__m128d y, __m128d x)
{
    const __m128d sign = Twice(-0.0);
    const __m128d ay = _mm_andnot_pd(sign, y), ax = _mm_andnot_pd(sign, x);
    // The ratio t = n / d of the smaller to the larger magnitude, in [0, 1],
    // is moved to an eighth c near it: atan t = atan c + atan(u), u = (t - c)
    // / (1 + t c) = (n - c d) / (d + c n). The eighth comes from the ratio
    // in single precision (n and d are floats), whose quicker division runs
    // beside the work that does not need c; off t by 2^-24 at most, it keeps
    // |u| within 1/16 + 2^-24, where the series' bound still holds. c d and
    // c n are exact, and so are n - c d and d + c n (their terms within a few
    // powers of two of each other, or c = 0): u has a single rounding.
    const __m128d steep = _mm_cmpgt_pd(ay, ax);
    const __m128d n = Select(steep, ax, ay), d = Select(steep, ay, ax);
    // (The two unused lanes divide 0 by 1.)
    const __m128 ratio = _mm_div_ps(_mm_cvtpd_ps(n), _mm_movelh_ps(_mm_cvtpd_ps(d), _mm_set1_ps(1.0f)));
    const __m128i i = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(ratio, _mm_set1_ps(8.0f)), _mm_set1_ps(0.5f)));
    const __m128d eighth = _mm_mul_pd(_mm_cvtepi32_pd(i), Twice(0.125));
    const __m128d u = _mm_div_pd(_mm_sub_pd(n, _mm_mul_pd(eighth, d)), _mm_add_pd(d, _mm_mul_pd(eighth, n)));
    const __m128d z = _mm_mul_pd(u, u);
    const __m128d z2 = _mm_mul_pd(z, z), z4 = _mm_mul_pd(z2, z2);
    const __m128d low = _mm_add_pd(_mm_add_pd(Twice(kAtan[0]), _mm_mul_pd(Twice(kAtan[1]), z)),
                                   _mm_mul_pd(z2, _mm_add_pd(Twice(kAtan[2]), _mm_mul_pd(Twice(kAtan[3]), z))));
    const __m128d p = _mm_add_pd(low, _mm_mul_pd(z4, _mm_add_pd(Twice(kAtan[4]), _mm_mul_pd(Twice(kAtan[5]), z))));
    const __m128d eighthAtan =
        _mm_set_pd(kAtanEighths[_mm_cvtsi128_si32(_mm_shuffle_epi32(i, 1))], kAtanEighths[_mm_cvtsi128_si32(i)]);
    __m128d a = _mm_add_pd(eighthAtan, _mm_add_pd(u, _mm_mul_pd(_mm_mul_pd(u, z), p)));
    a = Select(steep, _mm_sub_pd(Twice(kHalfPi), a), a);
    a = Select(_mm_cmplt_pd(x, _mm_setzero_pd()), _mm_sub_pd(Twice(kPi), a), a);
    return _mm_xor_pd(a, _mm_and_pd(_mm_cmplt_pd(y, _mm_setzero_pd()), sign));
}

void FastSinCos(float a, float *s, float *c)
{
    comtrig::SinCos(a, s, c);
}

float FastAtan2(float y, float x)
{
    const double yd = y, xd = x;
    const double ay = __builtin_fabs(yd), ax = __builtin_fabs(xd);
    // Atan2Floats' checks, one pair at a time.
    if (ay > 0.0 && ax > 0.0 && ay <= 0x1.fffffep127 && ax <= 0x1.fffffep127)
    {
        const __m128d a = comtrig::Atan2Lanes(_mm_set1_pd(yd), _mm_set1_pd(xd));
        if (__builtin_fabs(_mm_cvtsd_f64(a)) >= 0x1p-125 && (comtrig::ClearOfTiesLanes(a, 0.0) & 1))
            return _mm_cvtss_f32(_mm_cvtpd_ps(a));
    }
    // A direction along an axis, common in motion code (path legs, level
    // ground): the library's answers there are a zero or a half turn signed
    // as y, and a quarter turn signed as y, rounded to float. Zero against
    // zero, infinities and NaN stay the library's.
    if (ay == 0.0 && ax > 0.0 && ax <= 0x1.fffffep127)
        return xd > 0.0 ? y : __builtin_copysignf(kPiFloat, y);
    if (ax == 0.0 && ay > 0.0 && ay <= 0x1.fffffep127)
        return __builtin_copysignf(kHalfPiFloat, y);
    return atan2f(y, x);
}

void Atan2LevelPair(const float *y, const float *x, float *out)
{
    // Two level pairs (a body standing on flat ground) need no kernel.
    const bool level0 = y[0] == 0.0f && x[0] > 0.0f, level1 = y[1] == 0.0f && x[1] > 0.0f;
    if (level0 && level1)
    {
        out[0] = y[0];
        out[1] = y[1];
        return;
    }
    __m128 f;
    const int fast = Atan2Floats(_mm_set_pd(y[1], y[0]), _mm_set_pd(x[1], x[0]), &f);
    out[0] = (fast & 1) ? _mm_cvtss_f32(f) : Atan2Level(y[0], x[0]);
    out[1] = (fast & 2) ? _mm_cvtss_f32(_mm_shuffle_ps(f, f, 1)) : Atan2Level(y[1], x[1]);
}
