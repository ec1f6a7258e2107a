// The double-precision kernels behind FastSinCos and FastAtan2, and the
// check that decides when their answer goes to the C library instead. The
// angle helpers of core/com_math.cpp take the sine and cosine inline; the
// tests reach the kernels to verify that every answer let through rounds to
// the library's.
#pragma once

#include <emmintrin.h>
#include <math.h>

namespace comtrig
{
// Arguments of FastSinCos outside [kSinCosLeast, kSinCosMost) in magnitude
// (and NaN) go to the library: below, answers near the float denormals;
// above, quadrant counts too large for the exact reduction.
constexpr double kSinCosLeast = 0x1p-125;
constexpr double kSinCosMost = 4096.0;

// Each kernel's error is below 2^-49 of its result. The window a result
// must keep clear of a tie also holds the library's own error: its
// extended-precision rounding and, for sine and cosine, its reduction by a
// 66-bit pi/2, off by less than 2^-56 per quadrant of the argument.
constexpr double kRelativeWindow = 0x1p-44;
constexpr double kQuadrantWindow = 0x1p-56;

// pi/2 in three parts. The first two have 41 significant bits, so their
// products with a quadrant count below 2^12 are exact; the argument less
// the first product is then exact as well, and the reduced argument is
// within 2^-52 of its own size even where the argument lies close to a
// multiple of pi/2 (no float below 4096 comes closer than 2^-28).
constexpr double kHalfPi1 = 0x1.921fb54443000p+0;
constexpr double kHalfPi2 = -0x1.73dcb3b39a000p-43;
constexpr double kHalfPi3 = 0x1.45c06e0e68948p-86;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// Added and taken away again, it rounds a double below 2^51 to a whole
// number (ties to even).
constexpr double kRoundShift = 0x1.8p52;

// Pairs (low lane, high lane) of the Taylor series' coefficients: of
// (sin r) / r - 1 over r^2 z, and of cos r - 1 over z. For |r| <= 0.8 (a
// reduced argument is at most pi/4 and a hair) the first term left out of
// the sine's is below 2^-53 of the sine, of the cosine's below 2^-57 of the
// cosine. Both are evaluated side by side in pairs and powers of z
// (Estrin's scheme, for a short chain); every partial sum is dominated by
// its first term, so rounding adds a few units of 2^-53 at most.
struct SinCosCoefficients
{
    __m128d c[8];
};
extern const SinCosCoefficients kSinCos;
// The signs of (sine, cosine) by quadrant, as masks for the sign bits, and
// whether the quadrant swaps the two.
extern const __m128d kQuadrantSigns[4];

// (sin x, cos x) in double for kSinCosLeast <= |x| < kSinCosMost, with
// the quadrant count of the reduction in *q (a whole number).
[[gnu::always_inline]] inline __m128d SinCosKernel(double x, double *q)
{
    const double k = (x * kTwoOverPi + kRoundShift) - kRoundShift;
    const double r = ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
    const double z = r * r;
    const __m128d zz = _mm_set1_pd(z);
    const __m128d z2 = _mm_mul_pd(zz, zz);
    const __m128d z4 = _mm_mul_pd(z2, z2);
    const __m128d *c = kSinCos.c;
    const __m128d p01 = _mm_add_pd(c[0], _mm_mul_pd(c[1], zz));
    const __m128d p23 = _mm_add_pd(c[2], _mm_mul_pd(c[3], zz));
    const __m128d p45 = _mm_add_pd(c[4], _mm_mul_pd(c[5], zz));
    const __m128d p67 = _mm_add_pd(c[6], _mm_mul_pd(c[7], zz));
    const __m128d low = _mm_add_pd(p01, _mm_mul_pd(z2, p23));
    const __m128d high = _mm_add_pd(p45, _mm_mul_pd(z2, p67));
    const __m128d p = _mm_add_pd(low, _mm_mul_pd(z4, high));
    // sin r = r + (r z) p, cos r = 1 + z p.
    const __m128d sc = _mm_add_pd(_mm_set_pd(1.0, r), _mm_mul_pd(_mm_set_pd(z, r * z), p));
    const int quadrant = (int)k & 3;
    const __m128d turned = (quadrant & 1) ? _mm_shuffle_pd(sc, sc, 1) : sc;
    *q = k;
    return _mm_xor_pd(turned, kQuadrantSigns[quadrant]);
}

// atan2 of finite non-zero y and x in each lane, in double (both lanes must
// hold such pairs: the ratio of another picks no entry of the table); and of
// one pair.
__m128d Atan2Lanes(__m128d y, __m128d x);
inline double Atan2Kernel(double y, double x)
{
    return _mm_cvtsd_f64(Atan2Lanes(_mm_set1_pd(y), _mm_set1_pd(x)));
}

// Which of the two values (bit 0 the low lane, bit 1 the high) round to
// the same float as every double within |value| * kRelativeWindow +
// absolute of them: rounding is monotonic, so that is so when both ends of
// the window round alike. Otherwise a tie between two floats lies in the
// window, and two answers off the true value by less than the window may
// round to different floats.
[[gnu::always_inline]] inline int ClearOfTiesLanes(__m128d v, double absolute)
{
    const __m128d size = _mm_andnot_pd(_mm_set1_pd(-0.0), v);
    const __m128d window = _mm_add_pd(_mm_mul_pd(size, _mm_set1_pd(kRelativeWindow)), _mm_set1_pd(absolute));
    const __m128 high = _mm_cvtpd_ps(_mm_add_pd(v, window));
    const __m128 low = _mm_cvtpd_ps(_mm_sub_pd(v, window));
    return _mm_movemask_ps(_mm_cmpeq_ps(high, low)) & 3;
}

[[gnu::always_inline]] inline bool ClearOfTies(__m128d v, double absolute)
{
    return ClearOfTiesLanes(v, absolute) == 3;
}

// FastSinCos, inline for the angle helpers of core/com_math.cpp.
[[gnu::always_inline]] inline void SinCos(float a, float *s, float *c)
{
    const double x = a;
    const double size = __builtin_fabs(x);
    if (size >= kSinCosLeast && size < kSinCosMost)
    {
        double k;
        const __m128d sc = SinCosKernel(x, &k);
        if (ClearOfTies(sc, __builtin_fabs(k) * kQuadrantWindow))
        {
            const __m128 f = _mm_cvtpd_ps(sc);
            _mm_store_ss(s, f);
            _mm_store_ss(c, _mm_shuffle_ps(f, f, 1));
            return;
        }
    }
    sincosf(a, s, c);
}
}   // namespace comtrig
