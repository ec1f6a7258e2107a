// The screen pass eight aim targets at a time, for processors that have the
// wide vector registers; the same operations as the four-lane form, lane by
// lane, so the same boxes to the bit.
//
// Every header is read before the wide instructions are allowed: a header's
// inline function compiled here would otherwise be one that the rest of the
// engine might take on processors without them. Only the screen pass's
// templates, instantiated for the wide lanes alone, come after.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <immintrin.h>

#include "core/core.h"
#include "gameshared/bg_aim_assist.h"
#include "gameshared/bg_aim_assist_local.h"

bool AimScreen_WideAvailable()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}

// No fused product and sum: those round once and would change the boxes.
#pragma GCC push_options
#pragma GCC target("avx")

#include "gameshared/bg_aim_assist_screen.h"

namespace
{
// Eight lanes in the wide registers. The comparisons are the ordered ones
// of the four-lane form (false when either value is not a number).
struct WideLanes
{
    typedef __m256 V;
    static const int N = 8;
    static V Set(float f) { return _mm256_set1_ps(f); }
    static V Zero() { return _mm256_setzero_ps(); }
    static V AllSet() { return _mm256_castsi256_ps(_mm256_set1_epi32(-1)); }
    static V Min(V a, V b) { return _mm256_min_ps(a, b); }
    static V Max(V a, V b) { return _mm256_max_ps(a, b); }
    static V And(V a, V b) { return _mm256_and_ps(a, b); }
    static V Or(V a, V b) { return _mm256_or_ps(a, b); }
    static V AndNot(V a, V b) { return _mm256_andnot_ps(a, b); }
    static V Xor(V a, V b) { return _mm256_xor_ps(a, b); }
    static V Greater(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GT_OS); }
    static V Less(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LT_OS); }
    static int Mask(V a) { return _mm256_movemask_ps(a); }
    static void Store(float *p, V v) { _mm256_storeu_ps(p, v); }
    static const float *At(const AimTargetSlot *slot, size_t offset)
    {
        return reinterpret_cast<const float *>(reinterpret_cast<const char *>(slot) + offset);
    }
    // Slots 0-3 in the low halves and slots 4-7 in the high ones, each half
    // turned as the four-lane form turns four slots.
    static void Gather(const AimTargetSlot *const slots[N], size_t offset, V out[4])
    {
        const __m256 a = _mm256_loadu2_m128(At(slots[4], offset), At(slots[0], offset)),
                     b = _mm256_loadu2_m128(At(slots[5], offset), At(slots[1], offset)),
                     c = _mm256_loadu2_m128(At(slots[6], offset), At(slots[2], offset)),
                     d = _mm256_loadu2_m128(At(slots[7], offset), At(slots[3], offset));
        const __m256 t0 = _mm256_unpacklo_ps(a, b), t1 = _mm256_unpackhi_ps(a, b);
        const __m256 t2 = _mm256_unpacklo_ps(c, d), t3 = _mm256_unpackhi_ps(c, d);
        out[0] = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
        out[1] = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
        out[2] = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
        out[3] = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    }
    static void Scatter(const V in[4], float out[N][4])
    {
        const __m256 t0 = _mm256_unpacklo_ps(in[0], in[1]), t1 = _mm256_unpackhi_ps(in[0], in[1]);
        const __m256 t2 = _mm256_unpacklo_ps(in[2], in[3]), t3 = _mm256_unpackhi_ps(in[2], in[3]);
        const __m256 r[4] = {_mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0)),
                             _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2)),
                             _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0)),
                             _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2))};
        for (int k = 0; k < 4; ++k)
            _mm256_storeu2_m128(out[k + 4], out[k], r[k]);
    }
};
}   // namespace

int AimScreen_BoxesWide(const AimScreenPass &pass, AimScreenTarget *made, float *keys)
{
    return AimScreen_Boxes<WideLanes>(pass, made, keys);
}

#pragma GCC pop_options
