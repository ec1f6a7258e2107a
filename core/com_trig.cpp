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
double AtanOverU(double z)
{
    const double a0 = -1.0 / 3.0, a1 = 1.0 / 5.0, a2 = -1.0 / 7.0, a3 = 1.0 / 9.0;
    const double a4 = -1.0 / 11.0, a5 = 1.0 / 13.0;
    const double z2 = z * z, z4 = z2 * z2;
    const double low = (a0 + a1 * z) + z2 * (a2 + a3 * z);
    return low + z4 * (a4 + a5 * z);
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

double comtrig::Atan2Kernel(double y, double x)
{
    const double ay = __builtin_fabs(y), ax = __builtin_fabs(x);
    // The ratio of the smaller to the larger magnitude, in [0, 1], is moved
    // to the nearest eighth c: atan t = atan c + atan((t - c) / (1 + t c)).
    const bool steep = ay > ax;
    const double t = steep ? ax / ay : ay / ax;
    const int i = (int)(t * 8.0 + 0.5);
    const double eighth = i * 0.125;
    const double u = (t - eighth) / (1.0 + t * eighth);
    double a = kAtanEighths[i] + (u + u * (u * u) * AtanOverU(u * u));
    if (steep)
        a = kHalfPi - a;
    if (x < 0.0)
        a = kPi - a;
    return y < 0.0 ? -a : a;
}

void FastSinCos(float a, float *s, float *c)
{
    comtrig::SinCos(a, s, c);
}

float FastAtan2(float y, float x)
{
    const double yd = y, xd = x;
    const double ay = __builtin_fabs(yd), ax = __builtin_fabs(xd);
    // Zeros, infinities and NaN are the library's (and so are denormal
    // answers, below).
    if (ay > 0.0 && ax > 0.0 && ay <= 0x1.fffffep127 && ax <= 0x1.fffffep127)
    {
        const double d = comtrig::Atan2Kernel(yd, xd);
        if (__builtin_fabs(d) >= 0x1p-125 && comtrig::ClearOfTies(_mm_set_sd(d), 0.0))
            return (float)d;
    }
    return atan2f(y, x);
}
