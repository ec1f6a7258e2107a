// The zone stream's check value (the Adler-32 sum that ends a zlib stream),
// worked out 16 bytes at a step with SSE2. The inflater's own sum takes a
// byte at a time; on a zone of small assets it was a sixth of the load.
#include "database/db_stream.h"

#include <emmintrin.h>

namespace
{
constexpr uint32_t ADLER_BASE = 65521;
// The most bytes whose sums fit 32 bits before they are reduced (as zlib's
// own bound), a whole number of 16-byte steps.
constexpr uint32_t ADLER_RUN = 5552;

uint32_t DB_SumLanes(__m128i v)
{
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return (uint32_t)_mm_cvtsi128_si32(v);
}
} // namespace

uint32_t DB_Adler32(uint32_t adler, const void *data, uint32_t size)
{
    const unsigned char *p = (const unsigned char *)data;
    uint32_t a = adler & 0xFFFF;
    uint32_t b = adler >> 16;
    const __m128i zero = _mm_setzero_si128();
    // Weights of a step's bytes in the second sum: 16 for its first byte
    // down to 1 for its last.
    const __m128i weightsLow = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i weightsHigh = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    while (size >= 16)
    {
        uint32_t run = size < ADLER_RUN ? size & ~15u : ADLER_RUN;
        uint32_t steps = run / 16;
        size -= run;
        // Per step k: b += 16 * a_k + the weighted bytes, a_k += the bytes.
        // sums gathers the bytes, before the sum of all earlier steps'
        // bytes, weighted the weighted bytes.
        __m128i sums = zero;
        __m128i before = zero;
        __m128i weighted = zero;
        for (uint32_t k = 0; k < steps; ++k, p += 16)
        {
            const __m128i bytes = _mm_loadu_si128((const __m128i *)p);
            before = _mm_add_epi32(before, sums);
            sums = _mm_add_epi32(sums, _mm_sad_epu8(bytes, zero));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), weightsLow));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), weightsHigh));
        }
        uint64_t b64 = (uint64_t)b + 16ull * ((uint64_t)steps * a + DB_SumLanes(before)) + DB_SumLanes(weighted);
        a = (a + DB_SumLanes(sums)) % ADLER_BASE;
        b = (uint32_t)(b64 % ADLER_BASE);
    }
    if (size)
    {
        for (; size; --size)
        {
            a += *p++;
            b += a;
        }
        a %= ADLER_BASE;
        b %= ADLER_BASE;
    }
    return (b << 16) | a;
}
