// Blend calculation: an object's anim tree turned into local bone transforms.
// Every weighted animation is sampled at its time in one pass over its packed
// streams, the results are blended down the tree in levels of a per-call
// buffer, additive nodes are applied on top, and bones no animation touches
// take the model's base local rotation.
#include "animation/xanim_local.h"

#include <emmintrin.h>
#include <math.h>
#include <string.h>

#include <type_traits>

#include "core/core.h"

namespace
{
struct XAnimCalcBuffer
{
    XAnimCalcBone bones[XANIM_CALC_BUFFER_BONES];
    uint32_t touched[DOBJ_PART_WORDS];
    uint32_t ignore[DOBJ_PART_WORDS];
};

struct XAnimCalcContext
{
    const DObj *obj;
    const XAnimTree *tree;
    int numBones;
    XAnimCalcBuffer *buffer;
};

// The runs of bones below numBones that a mask lets through, in ascending
// order, found a mask word at a time so that the bones of a run
// cost no test each (a word holds at most 16 runs).
struct XAnimBoneRuns
{
    int count;
    uint8_t first[16 * DOBJ_PART_WORDS];
    uint8_t end[16 * DOBJ_PART_WORDS];
};

void XAnim_FindBoneRuns(const XAnimCalcContext &ctx, const uint32_t *closed, XAnimBoneRuns *runs)
{
    runs->count = 0;
    for (int w = 0; w < DOBJ_PART_WORDS && 32 * w < ctx.numBones; ++w)
    {
        uint32_t open = ~closed[w];
        int count = ctx.numBones - 32 * w;
        if (count < 32)
            open &= ~(0xFFFFFFFFu >> count);
        while (open)
        {
            int from = __builtin_clz(open);
            uint32_t rest = ~open << from;
            int len = rest ? __builtin_clz(rest) : 32 - from;
            runs->first[runs->count] = (uint8_t)(32 * w + from);
            runs->end[runs->count] = (uint8_t)(32 * w + from + len);
            ++runs->count;
            open = from + len < 32 ? open & (0xFFFFFFFFu >> (from + len)) : 0;
        }
    }
}

// Calls f for every bone the calculation may write (or, given closed, every
// bone below numBones outside it), walking the bones in runs: the finishers
// below all work bone by bone over them.
template <typename F>
inline __attribute__((always_inline)) void XAnim_ForWritableBones(const XAnimCalcContext &ctx, F &&f,
                                                                  const uint32_t *closed = nullptr)
{
    XAnimBoneRuns runs;
    XAnim_FindBoneRuns(ctx, closed ? closed : ctx.buffer->ignore, &runs);
    for (int run = 0; run < runs.count; ++run)
        for (int b = runs.first[run]; b < runs.end[run]; ++b)
            f(b);
}

// The runs are cleared with plain vector stores: a call to the C library's
// fill for every run cost more than the stores themselves. Given closed, the
// bones in it are left as they are.
void XAnim_ClearBones(const XAnimCalcContext &ctx, XAnimCalcBone *target, const uint32_t *closed = nullptr)
{
    const __m128 zero = _mm_setzero_ps();
    XAnim_ForWritableBones(
        ctx,
        [&](int b)
        {
            _mm_storeu_ps(target[b].q, zero);
            _mm_storeu_ps(target[b].t, zero);
        },
        closed);
}

inline float XAnim_LengthSq(const float *q)
{
    return q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
}

void XAnim_NormalizeByWeight(const XAnimCalcContext &ctx, XAnimCalcBone *target)
{
    XAnim_ForWritableBones(ctx, [&](int b) {
        XAnimCalcBone &t = target[b];
        if (t.weight == 0.0f)
            return;
        float inv = 1.0f / t.weight;
        _mm_storeu_ps(t.q, _mm_mul_ps(_mm_loadu_ps(t.q), _mm_set1_ps(inv)));
        _mm_storeu_ps(t.t, _mm_mul_ps(_mm_loadu_ps(t.t), _mm_setr_ps(inv, inv, inv, 1.0f)));
    });
}

void XAnim_ScaleToWeight(const XAnimCalcContext &ctx, float weight, XAnimCalcBone *target)
{
    XAnim_ForWritableBones(ctx, [&](int b) {
        XAnimCalcBone &t = target[b];
        float len2 = XAnim_LengthSq(t.q);
        if (len2 != 0.0f)
            _mm_storeu_ps(t.q, _mm_mul_ps(_mm_loadu_ps(t.q), _mm_set1_ps(weight * XAnim_RSqrt(len2))));
        if (t.weight != 0.0f)
        {
            float s = weight / t.weight;
            for (int k = 0; k < 3; ++k)
                t.t[k] *= s;
            t.weight = weight;
        }
    });
}

void XAnim_AddScaledLevel(const XAnimCalcContext &ctx, float weight, const XAnimCalcBone *source,
                          XAnimCalcBone *target)
{
    XAnim_ForWritableBones(ctx, [&](int b) {
        const XAnimCalcBone &s = source[b];
        XAnimCalcBone &t = target[b];
        float len2 = XAnim_LengthSq(s.q);
        if (len2 != 0.0f)
        {
            __m128 scale = _mm_set1_ps(weight * XAnim_RSqrt(len2));
            _mm_storeu_ps(t.q, _mm_add_ps(_mm_loadu_ps(t.q), _mm_mul_ps(_mm_loadu_ps(s.q), scale)));
        }
        if (s.weight != 0.0f)
        {
            float scale = weight / s.weight;
            for (int k = 0; k < 3; ++k)
                t.t[k] += s.t[k] * scale;
            t.weight += weight;
        }
    });
}

void XAnim_ApplyAdditive(const XAnimCalcContext &ctx, float weight, const XAnimCalcBone *source,
                         XAnimCalcBone *target)
{
    XAnim_ForWritableBones(ctx, [&](int b) {
        const XAnimCalcBone &s = source[b];
        XAnimCalcBone &t = target[b];
        float len2 = XAnim_LengthSq(s.q);
        if (len2 != 0.0f)
        {
            float n = sqrtf(len2);
            float sc = n * weight;
            float u[4] = {s.q[0] / n, s.q[1] / n, s.q[2] / n, s.q[3] / n};
            float r[4] = {u[0] * sc, u[1] * sc, u[2] * sc, 1.0f - sc + u[3] * sc};
            const float *a = t.q;
            float out[4];
            out[0] = a[3] * r[0] + a[0] * r[3] + a[1] * r[2] - a[2] * r[1];
            out[1] = a[3] * r[1] - a[0] * r[2] + a[1] * r[3] + a[2] * r[0];
            out[2] = a[3] * r[2] + a[0] * r[1] - a[1] * r[0] + a[2] * r[3];
            out[3] = a[3] * r[3] - a[0] * r[0] - a[1] * r[1] - a[2] * r[2];
            memcpy(t.q, out, sizeof(out));
        }
        for (int k = 0; k < 3; ++k)
            t.t[k] += s.t[k] * weight;
    });
}

// The key interval holding frame f among count + 1 ascending indices: the k
// with index[k] <= f < index[k + 1], 0 before the first key and count - 1 at
// or past the last. The search starts at the guess (where the frame lies
// proportionally), which is near the answer for evenly spread keys: it steps
// away from the guess in doubling strides until the frame is bracketed, then
// halves the bracket, so a guess d intervals off costs about 2 log2(d) tests.
template <typename T> __attribute__((noinline)) int XAnim_FindInterval(const T *index, int count, int f, int guess)
{
    int k = guess;
    if (k >= count)
        k = count - 1;
    if (k < 0)
        k = 0;
    int lo, hi;   // index[lo] <= f (or lo = 0), index[hi] > f (or hi = count)
    if ((int)index[k] <= f)
    {
        lo = k;
        hi = count;
        for (int step = 1; lo + step < count; step <<= 1)
        {
            if ((int)index[lo + step] > f)
            {
                hi = lo + step;
                break;
            }
            lo += step;
        }
    }
    else
    {
        hi = k;
        lo = 0;
        for (int step = 1; hi - step > 0; step <<= 1)
        {
            if ((int)index[hi - step] <= f)
            {
                lo = hi - step;
                break;
            }
            hi -= step;
        }
    }
    while (hi - lo > 1)
    {
        int mid = (lo + hi) >> 1;
        if ((int)index[mid] > f)
            hi = mid;
        else
            lo = mid;
    }
    return lo;
}

// Where the frame time lies between the frames of two keys, clamped to 0..1.
// Keys on consecutive frames need no division.
inline float XAnim_Fraction(int from, int to, float frameTime)
{
    int span = to - from;
    float d = frameTime - (float)from;
    float phi = span == 1 ? d : span > 0 ? d / (float)span : 0.0f;
    return _mm_cvtss_f32(_mm_min_ss(_mm_max_ss(_mm_set_ss(phi), _mm_setzero_ps()), _mm_set_ss(1.0f)));
}

// The time one animation is sampled at; at the end (or for a single frame)
// every track takes its last key, as the interval before it with fraction 1.
struct XAnimSampleTime
{
    bool atEnd;
    float time;
    float frameTime;
    int frame;
    // The proportional guess of the last track length asked for: most
    // tracks of an animation have the same number of keys.
    int guessCount;
    int guess;
};

inline int XAnim_Guess(XAnimSampleTime &at, int count)
{
    if (count != at.guessCount)
    {
        int k = (int)(count * at.time);
        k = k >= count ? count - 1 : k;
        at.guess = k < 0 ? 0 : k;
        at.guessCount = count;
    }
    return at.guess;
}

// With the frame strictly inside the guessed interval, or the one after it
// (where a proportional guess over unevenly spaced keys falls short), the
// fraction is already within 0..1 and needs no clamp; *searched tells the
// caller when the interval came from a search and its fraction needs one.
template <typename T>
inline __attribute__((always_inline)) int XAnim_IntervalKeys(const T *index, int count, int guess, const XAnimSampleTime &at, int *from, int *to,
                              bool *searched)
{
    int a = index[guess], b = index[guess + 1];
    int j = guess;
    *searched = false;
    if (a > at.frame || at.frame >= b)
    {
        if (a > at.frame || guess + 1 >= count || at.frame >= (int)index[guess + 2])
        {
            j = XAnim_FindInterval(index, count, at.frame, guess);
            *from = index[j];
            *to = index[j + 1];
            *searched = true;
            return j;
        }
        j = guess + 1;
        a = b;
        b = index[guess + 2];
    }
    *from = a;
    *to = b;
    return j;
}

template <typename T>
inline __attribute__((always_inline)) int XAnim_Interval(const T *index, int count, int guess, const XAnimSampleTime &at, float *phi)
{
    int from, to;
    bool searched;
    int j = XAnim_IntervalKeys(index, count, guess, at, &from, &to, &searched);
    if (searched)
    {
        *phi = XAnim_Fraction(from, to, at.frameTime);
        return j;
    }
    // Keys on consecutive frames need no division, which pays with u8
    // indices (short animations, mostly a key per frame); u16 indices spread
    // their keys over spans of one frame and more mixed unpredictably, so
    // they always divide (exactly, for a span of one) without the jump.
    float d = at.frameTime - (float)from;
    *phi = sizeof(T) == 2 ? d / (float)(to - from) : to - from == 1 ? d : d / (float)(to - from);
    return j;
}

// The last key, as the interval before it with fraction 1 (a damaged track
// of one key reads no key before its first).
inline int XAnim_LastInterval(int k, float *phi)
{
    *phi = 1.0f;
    return k > 0 ? k - 1 : 0;
}

// Cursors over the packed streams, each advancing in the fill order.
struct XAnimStreams
{
    const uint8_t *bytes;
    const int16_t *shorts;
    const uint16_t *frameIndices;
    const int16_t *keys;
    const uint8_t *byteKeys;
    const float *floats;
};

// A call, so that the compiler keeps the test before it a branch (taken
// seldom, predicted) rather than folding it into the cursor's arithmetic.
__attribute__((noinline)) int XAnim_OneLess(int n)
{
    return n - 1;
}

template <bool Small> using XAnimIndex = typename std::conditional<Small, uint8_t, uint16_t>::type;

// Steps over one track's k + 1 frame indices (u8 in byteStream for small
// animations; else u16 in shortStream below 64 intervals, or in frameIndices
// with a coarse table in shortStream) and returns them.
template <bool Small> inline __attribute__((always_inline)) const XAnimIndex<Small> *XAnim_TrackIndices(XAnimStreams &s, int k)
{
    const XAnimIndex<Small> *index;
    if (Small)
    {
        index = (const XAnimIndex<Small> *)s.bytes;
        s.bytes += k + 1;
    }
    else if (k < 64)
    {
        index = (const XAnimIndex<Small> *)s.shorts;
        s.shorts += k + 1;
    }
    else
    {
        // A long track's coarse table of every 256th index narrows a search
        // from afar; the guess lands next to the interval, so the search
        // starts from it in the indices themselves and the table is passed
        // over. The table's ((k - 1) >> 8) + 2 entries put the next track's
        // count one load and one add after this one's: k >> 8 is the high
        // byte of k, read straight from its entry (just behind the cursor),
        // one less when k is a multiple of 256, which seldom happens. (A
        // constant step behind a branch for tables of two entries, taking
        // the load off the chain, was slower where track lengths mix.)
        int coarse = ((const uint8_t *)s.shorts)[-1] + 2;
        if (__builtin_expect((k & 255) == 0, 0))
            coarse = XAnim_OneLess(coarse);
        s.shorts += coarse;
        index = (const XAnimIndex<Small> *)s.frameIndices;
        s.frameIndices += k + 1;
    }
    return index;
}

// One track's key interval j and fraction phi at the time.
template <bool Small> inline __attribute__((always_inline)) int XAnim_TrackInterval(XAnimStreams &s, XAnimSampleTime &at, int k, float *phi)
{
    const XAnimIndex<Small> *index = XAnim_TrackIndices<Small>(s, k);
    if (at.atEnd)
        return XAnim_LastInterval(k, phi);
    return XAnim_Interval(index, k, XAnim_Guess(at, k), at, phi);
}

// The cursors of one category's tracks with u16 indices, walked ahead of
// their sampling so that the walk's pointers stay out of the sampling's
// registers: each track's interval count k, indices and keys, for up to 255
// tracks padded to a multiple of four with tracks of one interval.
struct XAnimTrackCursors
{
    alignas(16) int count[256];
    alignas(16) const uint16_t *index[256];
    alignas(16) const void *keys[256];
};
static_assert(sizeof(const uint16_t *) == sizeof(int), "the cursors' pointers go four to a vector");

// Indices of one interval that holds any frame a sampling time gives.
const uint16_t kPaddingIndex[2] = {0, 0xFFFF};

inline void XAnim_PadTracks(XAnimTrackCursors &c, int tracks)
{
    for (; tracks & 3; ++tracks)
    {
        c.count[tracks] = 1;
        c.index[tracks] = kPaddingIndex;
        c.keys[tracks] = nullptr;
    }
}

inline __m128i XAnim_Select(__m128i mask, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

inline __m128i XAnim_LoadPair(uint32_t at)
{
    int pair;
    memcpy(&pair, (const void *)(uintptr_t)at, sizeof(pair));
    return _mm_cvtsi32_si128(pair);
}

inline __m128i XAnim_LoadPairs(const uint32_t *at)
{
    __m128i lo = _mm_unpacklo_epi32(XAnim_LoadPair(at[0]), XAnim_LoadPair(at[1]));
    __m128i hi = _mm_unpacklo_epi32(XAnim_LoadPair(at[2]), XAnim_LoadPair(at[3]));
    return _mm_unpacklo_epi64(lo, hi);
}

// The intervals and fractions of the tracks four at a time, each lane the
// same as XAnim_Interval of its track: the proportional guess, its interval
// or the next, else a search; apply(n, j, phi) takes tracks n to n + 3, their
// intervals j and their fractions. The four guesses' index pairs are loaded
// side by side and tested in one go, so their loads overlap, and their
// fractions take one division (each lane the same bits as the scalar one).
template <typename Apply>
inline __attribute__((always_inline)) void XAnim_FourIntervals(const XAnimTrackCursors &c, int tracks,
                                                               const XAnimSampleTime &at, Apply &&apply)
{
    const __m128 time = _mm_set1_ps(at.time);
    const __m128 frameTime = _mm_set1_ps(at.frameTime);
    const __m128i frame = _mm_set1_epi32(at.frame);
    const __m128i one = _mm_set1_epi32(1);
    const __m128i low = _mm_set1_epi32(0xFFFF);
    for (int n = 0; n < tracks; n += 4)
    {
        __m128i count = _mm_load_si128((const __m128i *)(c.count + n));
        __m128i index = _mm_load_si128((const __m128i *)(c.index + n));
        // The guess clamped to 0..count - 1 as XAnim_Guess clamps it.
        __m128i g = _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(count), time));
        g = XAnim_Select(_mm_cmplt_epi32(g, count), g, _mm_sub_epi32(count, one));
        g = _mm_andnot_si128(_mm_cmplt_epi32(g, _mm_setzero_si128()), g);
        // The index pair at the guess and the pair after it, or the same
        // pair again where the guess is the last interval (whose next index
        // then equals its end, so the frame is never inside the next one).
        alignas(16) uint32_t pairs[8];
        __m128i first = _mm_add_epi32(index, _mm_add_epi32(g, g));
        __m128i more = _mm_cmplt_epi32(_mm_add_epi32(g, one), count);
        _mm_store_si128((__m128i *)pairs, first);
        _mm_store_si128((__m128i *)(pairs + 4), _mm_sub_epi32(first, _mm_add_epi32(more, more)));
        __m128i p = XAnim_LoadPairs(pairs), q = XAnim_LoadPairs(pairs + 4);
        __m128i a = _mm_and_si128(p, low), b = _mm_srli_epi32(p, 16), next = _mm_srli_epi32(q, 16);
        __m128i aLate = _mm_cmpgt_epi32(a, frame), bLate = _mm_cmpgt_epi32(b, frame);
        __m128i nextLate = _mm_cmpgt_epi32(next, frame);
        __m128i inGuess = _mm_andnot_si128(aLate, bLate);
        __m128i inNext = _mm_andnot_si128(_mm_or_si128(aLate, bLate), nextLate);
        __m128i from = XAnim_Select(inGuess, a, b), to = XAnim_Select(inGuess, b, next);
        alignas(16) int j[4];
        _mm_store_si128((__m128i *)j, _mm_sub_epi32(g, inNext));
        __m128 d = _mm_sub_ps(frameTime, _mm_cvtepi32_ps(from));
        __m128 phi = _mm_div_ps(d, _mm_cvtepi32_ps(_mm_sub_epi32(to, from)));
        int searched = 15 & ~_mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(inGuess, inNext)));
        if (searched)
        {
            // A searched interval takes the clamped fraction.
            alignas(16) int guess[4];
            alignas(16) float lanes[4];
            _mm_store_si128((__m128i *)guess, g);
            _mm_store_ps(lanes, phi);
            for (int t = 0; t < 4; ++t)
            {
                if (!(searched & (1 << t)))
                    continue;
                const uint16_t *track = c.index[n + t];
                j[t] = XAnim_FindInterval(track, c.count[n + t], at.frame, guess[t]);
                lanes[t] = XAnim_Fraction(track[j[t]], track[j[t] + 1], at.frameTime);
            }
            phi = _mm_load_ps(lanes);
        }
        apply(n, j, phi);
    }
}

inline __m128 XAnim_WordsToFloats(__m128i words, bool high)
{
    __m128i wide = high ? _mm_unpackhi_epi16(words, words) : _mm_unpacklo_epi16(words, words);
    return _mm_cvtepi32_ps(_mm_srai_epi32(wide, 16));
}

// One animation's contributions, walking its streams category by category.
// Every sum is formed in the same order as a bone-at-a-time scalar walk.
// Fresh: the target's bones are taken as cleared, and each bone the walk
// reaches once in its rotations and once in its translations (no model bone
// named twice in the map) gets its record written whole, each sum as it
// would be on a cleared record (0 + v, which turns a -0 into +0), instead of
// the record loaded and added to.
template <bool Small, bool Fresh>
void XAnim_SampleStreams(const XAnimParts *parts, const XAnimSampleTime &start, const uint8_t *bones, int mapCount,
                         const uint32_t *driven, const uint32_t *ignoreMask, float weight, XAnimCalcBone *target)
{
    XAnimSampleTime at = start;   // a local the target's stores cannot alias
    // The model bone of every animation bone, or XANIM_BONE_NONE where the
    // model lacks it or it is not to be written: the walks below then take
    // one load and one test per bone. Usually only a few of the model bones
    // the animation drives are not to be written, so the map is copied and
    // those few are struck out sixteen entries at a time.
    uint8_t dest[256];
    {
        const __m128i none = _mm_set1_epi8((char)XANIM_BONE_NONE);
        for (int b = 0; b < 256; b += 16)
            _mm_storeu_si128((__m128i *)(dest + b), none);
        // The copy in vector loads that stay inside the map, the tail a byte
        // at a time: the C library's copy costs more for so few bytes.
        int copied = 0;
        for (; copied + 16 <= mapCount; copied += 16)
            _mm_storeu_si128((__m128i *)(dest + copied), _mm_loadu_si128((const __m128i *)(bones + copied)));
        for (; copied < mapCount; ++copied)
            dest[copied] = bones[copied];
        unsigned struck[4];
        int strikes = 0;
        for (int w = 0; w < DOBJ_PART_WORDS && strikes <= 4; ++w)
        {
            for (uint32_t hit = driven[w] & ignoreMask[w]; hit && strikes <= 4; hit &= hit - 1)
            {
                if (strikes < 4)
                    struck[strikes] = 32 * (unsigned)w + 31 - (unsigned)__builtin_ctz(hit);
                ++strikes;
            }
        }
        if (strikes <= 4)
        {
            for (int n = 0; n < strikes; ++n)
            {
                const __m128i m = _mm_set1_epi8((char)struck[n]);
                for (int b = 0; b < mapCount; b += 16)
                {
                    __m128i v = _mm_loadu_si128((const __m128i *)(dest + b));
                    _mm_storeu_si128((__m128i *)(dest + b), _mm_or_si128(v, _mm_cmpeq_epi8(v, m)));
                }
            }
        }
        else
        {
            uint32_t ignore[8];
            memcpy(ignore, ignoreMask, DOBJ_PART_WORDS * 4);
            for (int w = DOBJ_PART_WORDS; w < 8; ++w)
                ignore[w] = ~0u;   // no model bone lies past the first 128
            for (int b = 0; b < mapCount; ++b)
            {
                unsigned m = dest[b];
                uint32_t ignored = (ignore[m >> 5] << (m & 31)) >> 31;
                dest[b] = (uint8_t)(m | (0u - ignored));
            }
        }
    }
    auto skip = [](unsigned m) { return m == XANIM_BONE_NONE; };
    // Rotation categories counting more than 255 bones in all are damaged.
    auto bone = [&](unsigned i) -> unsigned { return dest[i & 255]; };
    int counts[XANIM_CATEGORY_COUNT];
    for (int c = 0; c < XANIM_CATEGORY_COUNT; ++c)
        counts[c] = parts->categoryCounts[c];
    XAnimStreams s = {parts->byteStream, parts->shortStream, parts->frameIndices,
                      parts->shortKeys,  parts->byteKeys,    parts->floatStream};
    const float scale = weight * (1.0f / 32767.0f);

    const __m128 cleared = _mm_setzero_ps();
    // A record's rotation or translation as it is before this animation adds
    // to it.
    auto before = [&](const float *v) { return Fresh ? cleared : _mm_loadu_ps(v); };
    // Only w (of a rotation) or the weight (of a translation): 0 + weight.
    const __m128 lastOnly = _mm_add_ps(cleared, _mm_setr_ps(0, 0, 0, weight));
    int i = 0;
    for (int n = 0; n < counts[XANIM_ROT_NONE]; ++n, ++i)
    {
        unsigned m = bone(i);
        if (skip(m))
            continue;
        if (Fresh)
            _mm_storeu_ps(target[m].q, lastOnly);
        else
            target[m].q[3] += weight;
    }
    // Rotations: the weighted keys added, each sum in the order of a
    // bone-at-a-time walk. A simple rotation's (z0, w0, z1, w1) are weighted
    // and paired; a full rotation's two keys come in one load.
    const __m128 ones = _mm_set1_ps(1.0f);
    const __m128 scales = _mm_set1_ps(scale);
    auto simpleRotation = [&](unsigned m, const int16_t *key, __m128 weights)
    {
        __m128 keys = XAnim_WordsToFloats(_mm_loadl_epi64((const __m128i *)key), false);
        __m128 p = _mm_mul_ps(keys, weights);
        __m128 sum = _mm_add_ps(p, _mm_movehl_ps(p, p));
        float *q = target[m].q + 2;
        if (Fresh)
            _mm_storeu_ps(q - 2, _mm_movelh_ps(cleared, _mm_add_ps(cleared, sum)));
        else
        {
            __m128 old = _mm_castpd_ps(_mm_load_sd((const double *)q));
            _mm_storel_pi((__m64 *)q, _mm_add_ps(old, sum));
        }
    };
    auto fullRotation = [&](unsigned m, const int16_t *key, __m128 w0, __m128 w1)
    {
        __m128i two = _mm_loadu_si128((const __m128i *)key);
        __m128 r =
            _mm_add_ps(_mm_mul_ps(w0, XAnim_WordsToFloats(two, false)), _mm_mul_ps(w1, XAnim_WordsToFloats(two, true)));
        float *q = target[m].q;
        _mm_storeu_ps(q, _mm_add_ps(before(q), r));
    };
    if (!Small && !at.atEnd)
    {
        // With u16 indices the tracks' cursors are walked first, then four
        // tracks at a time take their intervals together (walking each four
        // just before their intervals was slower by a third: fewer tracks'
        // index loads are then in flight). u8 indices keep the one-track
        // loops below: their spans of one skip the division, and side by
        // side they were slower.
        XAnimTrackCursors cursors;
        auto walkRotations = [&](int tracks, int keySize)
        {
            for (int n = 0; n < tracks; ++n)
            {
                int k = *s.shorts++;
                cursors.count[n] = k;
                cursors.keys[n] = s.keys;
                s.keys += keySize * (k + 1);
                cursors.index[n] = (const uint16_t *)XAnim_TrackIndices<Small>(s, k);
            }
            XAnim_PadTracks(cursors, tracks);
        };
        walkRotations(counts[XANIM_ROT_SIMPLE], 2);
        // First every track's interval and weights, then the keys of every
        // track, so that the index loads of many tracks are in flight at once.
        alignas(16) float w0s[256], w1s[256];
        // Each track's first key at its interval, found four at a time in the
        // interval pass rather than one at a time where the keys are added.
        alignas(16) const int16_t *keyAt[256];
        auto keysAt = [&](int n, const int *j, int shift)
        {
            __m128i keys = _mm_load_si128((const __m128i *)(cursors.keys + n));
            __m128i offset = _mm_sll_epi32(_mm_load_si128((const __m128i *)j), _mm_cvtsi32_si128(shift));
            _mm_store_si128((__m128i *)(keyAt + n), _mm_add_epi32(keys, offset));
        };
        auto weigh = [&](int n, const int *j, __m128 phi)
        {
            _mm_store_ps(w0s + n, _mm_mul_ps(_mm_sub_ps(ones, phi), scales));
            _mm_store_ps(w1s + n, _mm_mul_ps(phi, scales));
            keysAt(n, j, 3);
        };
        // A simple rotation's two weights are stored each twice, (a, a, b, b),
        // one for each component of its two keys (z, w, z', w'), so that the
        // key adds load them in one go.
        alignas(16) float pairedWeights[4 * 256];
        auto weighPairs = [&](int n, const int *j, __m128 phi)
        {
            __m128 w0 = _mm_mul_ps(_mm_sub_ps(ones, phi), scales), w1 = _mm_mul_ps(phi, scales);
            __m128 lo = _mm_unpacklo_ps(w0, w1), hi = _mm_unpackhi_ps(w0, w1);
            float *to = pairedWeights + 4 * n;
            _mm_store_ps(to, _mm_shuffle_ps(lo, lo, _MM_SHUFFLE(1, 1, 0, 0)));
            _mm_store_ps(to + 4, _mm_shuffle_ps(lo, lo, _MM_SHUFFLE(3, 3, 2, 2)));
            _mm_store_ps(to + 8, _mm_shuffle_ps(hi, hi, _MM_SHUFFLE(1, 1, 0, 0)));
            _mm_store_ps(to + 12, _mm_shuffle_ps(hi, hi, _MM_SHUFFLE(3, 3, 2, 2)));
            keysAt(n, j, 2);
        };
        XAnim_FourIntervals(cursors, counts[XANIM_ROT_SIMPLE], at, weighPairs);
        for (int n = 0; n < counts[XANIM_ROT_SIMPLE]; ++n, ++i)
        {
            unsigned m = bone(i);
            if (!skip(m))
                simpleRotation(m, keyAt[n], _mm_load_ps(pairedWeights + 4 * n));
        }
        walkRotations(counts[XANIM_ROT_FULL], 4);
        XAnim_FourIntervals(cursors, counts[XANIM_ROT_FULL], at, weigh);
        for (int n = 0; n < counts[XANIM_ROT_FULL]; ++n, ++i)
        {
            unsigned m = bone(i);
            if (!skip(m))
                fullRotation(m, keyAt[n], _mm_set1_ps(w0s[n]), _mm_set1_ps(w1s[n]));
        }
    }
    else
    {
        for (int n = 0; n < counts[XANIM_ROT_SIMPLE]; ++n, ++i)
        {
            int k = *s.shorts++;
            const int16_t *trackKeys = s.keys;
            s.keys += 2 * (k + 1);
            float phi;
            int j = XAnim_TrackInterval<Small>(s, at, k, &phi);
            unsigned m = bone(i);
            if (skip(m))
                continue;
            float w0 = (1.0f - phi) * scale, w1 = phi * scale;
            simpleRotation(m, trackKeys + 2 * j, _mm_setr_ps(w0, w0, w1, w1));
        }
        for (int n = 0; n < counts[XANIM_ROT_FULL]; ++n, ++i)
        {
            int k = *s.shorts++;
            const int16_t *trackKeys = s.keys;
            s.keys += 4 * (k + 1);
            float phi;
            int j = XAnim_TrackInterval<Small>(s, at, k, &phi);
            unsigned m = bone(i);
            if (skip(m))
                continue;
            fullRotation(m, trackKeys + 4 * j, _mm_set1_ps((1.0f - phi) * scale), _mm_set1_ps(phi * scale));
        }
    }
    for (int n = 0; n < counts[XANIM_ROT_SIMPLE_ONE]; ++n, ++i)
    {
        const int16_t *key = s.shorts;
        s.shorts += 2;
        unsigned m = bone(i);
        if (skip(m))
            continue;
        if (Fresh)
        {
            __m128 v = _mm_setr_ps(0, 0, key[0] * scale, key[1] * scale);
            _mm_storeu_ps(target[m].q, _mm_add_ps(cleared, v));
        }
        else
        {
            target[m].q[2] += key[0] * scale;
            target[m].q[3] += key[1] * scale;
        }
    }
    for (int n = 0; n < counts[XANIM_ROT_FULL_ONE]; ++n, ++i)
    {
        const int16_t *key = s.shorts;
        s.shorts += 4;
        unsigned m = bone(i);
        if (skip(m))
            continue;
        __m128 v = XAnim_WordsToFloats(_mm_loadl_epi64((const __m128i *)key), false);
        float *q = target[m].q;
        _mm_storeu_ps(q, _mm_add_ps(before(q), _mm_mul_ps(v, scales)));
    }
    // Translations go in three lanes with the weight in the fourth, so that
    // one add updates t and W of the record.
    const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    const __m128 lastWeight = _mm_setr_ps(0, 0, 0, weight);
    const __m128 weights = _mm_set1_ps(weight);
    auto addTranslation = [&](XAnimCalcBone &t, __m128 v)
    {
        v = _mm_or_ps(_mm_and_ps(_mm_mul_ps(v, weights), xyz), lastWeight);
        _mm_storeu_ps(t.t, _mm_add_ps(before(t.t), v));
    };
    // Keys of three components: the first key and the next, as floats.
    auto smallKeys = [](const uint8_t *k0, __m128 *first, __m128 *next)
    {
        uint32_t a, b;
        memcpy(&a, k0, 4);
        memcpy(&b, k0 + 2, 4);
        const __m128i zero = _mm_setzero_si128();
        __m128i two =
            _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128((int)a), _mm_cvtsi32_si128((int)(b >> 8))), zero);
        *first = _mm_cvtepi32_ps(_mm_unpacklo_epi16(two, zero));
        *next = _mm_cvtepi32_ps(_mm_unpackhi_epi16(two, zero));
    };
    auto wideKeys = [](const uint16_t *k0, __m128 *first, __m128 *next)
    {
        const __m128i zero = _mm_setzero_si128();
        __m128i a = _mm_loadl_epi64((const __m128i *)k0);
        __m128i b = _mm_srli_epi64(_mm_loadl_epi64((const __m128i *)(k0 + 2)), 16);
        *first = _mm_cvtepi32_ps(_mm_unpacklo_epi16(a, zero));
        *next = _mm_cvtepi32_ps(_mm_unpacklo_epi16(b, zero));
    };
    // Translations keep the one-track walk: four at a time, as the
    // rotations go, they were slower, in an interval pass of their own (with
    // their keys four at a time, or a track at a time after the pass or
    // inside it) and in the full rotations' pass alike.
    auto translation = [&](auto *keys, auto load)
    {
        unsigned m = bone(*s.bytes++);
        int k = *s.shorts++;
        const float *minSize = s.floats;
        s.floats += 6;
        const auto *trackKeys = keys;
        keys += 3 * (k + 1);
        float phi;
        int j = XAnim_TrackInterval<Small>(s, at, k, &phi);
        if (!skip(m))
        {
            __m128 first, next;
            load(trackKeys + 3 * j, &first, &next);
            __m128 q = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(1.0f - phi), first), _mm_mul_ps(_mm_set1_ps(phi), next));
            __m128 mins = _mm_loadu_ps(minSize);
            __m128 sizes = _mm_loadu_ps(minSize + 2);
            sizes = _mm_shuffle_ps(sizes, sizes, _MM_SHUFFLE(3, 3, 2, 1));
            addTranslation(target[m], _mm_add_ps(mins, _mm_mul_ps(sizes, q)));
        }
        return keys;
    };
    for (int n = 0; n < counts[XANIM_TRANS_SMALL]; ++n)
        s.byteKeys = translation(s.byteKeys, smallKeys);
    const uint16_t *wide = (const uint16_t *)s.keys;
    for (int n = 0; n < counts[XANIM_TRANS_WIDE]; ++n)
        wide = translation(wide, wideKeys);
    for (int n = 0; n < counts[XANIM_TRANS_ONE]; ++n)
    {
        unsigned m = bone(*s.bytes++);
        const float *v = s.floats;
        s.floats += 3;
        if (skip(m))
            continue;
        __m128 xy = _mm_castpd_ps(_mm_load_sd((const double *)v));
        addTranslation(target[m], _mm_movelh_ps(xy, _mm_load_ss(v + 2)));
    }
    for (int n = 0; n < counts[XANIM_TRANS_NONE]; ++n)
    {
        unsigned m = bone(*s.bytes++);
        if (skip(m))
            continue;
        if (Fresh)
            _mm_storeu_ps(target[m].t, lastOnly);
        else
            target[m].weight += weight;
    }
}

// Whether an animation's bone map names no model bone twice: its mask holds
// a bit for every model bone it names, so it names one twice exactly when it
// has more named entries than the mask has bits.
bool XAnim_MapNamesEachBoneOnce(const uint8_t *bones, int count, const uint32_t *mask)
{
    int bits = 0;
    for (int k = 0; k < DOBJ_PART_WORDS; ++k)
        bits += __builtin_popcount(mask[k]);
    const __m128i none = _mm_set1_epi8((char)XANIM_BONE_NONE);
    __m128i unnamed = _mm_setzero_si128();   // at most 16 in each byte
    int b = 0;
    for (; b + 16 <= count; b += 16)
        unnamed = _mm_sub_epi8(unnamed, _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i *)(bones + b)), none));
    __m128i sums = _mm_sad_epu8(unnamed, _mm_setzero_si128());
    int named = b - _mm_cvtsi128_si32(sums) - _mm_extract_epi16(sums, 4);
    for (; b < count; ++b)
        named += bones[b] != XANIM_BONE_NONE;
    return named == bits;
}

// One animation added into the target, whose writable bones are cleared
// first when init is set.
void XAnim_CalcAnimation(const XAnimCalcContext &ctx, const XAnimInfo *info, float weight, bool init,
                         XAnimCalcBone *target)
{
    const XAnimParts *parts = info->u.parts;
    if (!parts || !info->animToModel)
    {
        if (init)
            XAnim_ClearBones(ctx, target);
        return;
    }
    XAnimCalcBuffer *buffer = ctx.buffer;
    const uint8_t *map = XAnim_MapBytes(info->animToModel);
    uint32_t mask[DOBJ_PART_WORDS];
    memcpy(mask, map, sizeof(mask));
    for (int k = 0; k < DOBJ_PART_WORDS; ++k)
        buffer->touched[k] |= mask[k] & ~buffer->ignore[k];
    // Into cleared bones the walk writes each bone the map names whole rather
    // than adding to it, and only the other writable bones are cleared: when
    // the map names each model bone once and the categories count every
    // animation bone once among the rotations and once among the
    // translations, the walk reaches each such bone exactly once in each.
    bool fresh = false;
    if (init)
    {
        const uint8_t *c = parts->categoryCounts;
        int rotations = c[XANIM_ROT_NONE] + c[XANIM_ROT_SIMPLE] + c[XANIM_ROT_FULL] + c[XANIM_ROT_SIMPLE_ONE] +
                        c[XANIM_ROT_FULL_ONE];
        int translations = c[XANIM_TRANS_SMALL] + c[XANIM_TRANS_WIDE] + c[XANIM_TRANS_ONE] + c[XANIM_TRANS_NONE];
        fresh = map[16] == parts->numBones && rotations == parts->numBones && translations == parts->numBones &&
                XAnim_MapNamesEachBoneOnce(map + XANIM_MAP_HEADER, map[16], mask);
        uint32_t closed[DOBJ_PART_WORDS];
        for (int k = 0; k < DOBJ_PART_WORDS; ++k)
            closed[k] = buffer->ignore[k] | (fresh ? mask[k] : 0);
        XAnim_ClearBones(ctx, target, closed);
    }

    XAnimSampleTime at;
    at.atEnd = !(info->time != 1.0f && parts->numframes != 0);
    at.time = info->time;
    at.frameTime = parts->numframes * info->time;
    at.frame = (int)at.frameTime;
    at.guessCount = -1;
    at.guess = 0;
    const uint8_t *bones = map + XANIM_MAP_HEADER;
    const bool small = XAnimHasSmallIndices(parts);
    if (small && fresh)
        XAnim_SampleStreams<true, true>(parts, at, bones, map[16], mask, buffer->ignore, weight, target);
    else if (small)
        XAnim_SampleStreams<true, false>(parts, at, bones, map[16], mask, buffer->ignore, weight, target);
    else if (fresh)
        XAnim_SampleStreams<false, true>(parts, at, bones, map[16], mask, buffer->ignore, weight, target);
    else
        XAnim_SampleStreams<false, false>(parts, at, bones, map[16], mask, buffer->ignore, weight, target);
}

bool XAnim_IsAdditive(const XAnimCalcContext &ctx, unsigned node)
{
    const XAnimInfo *info = XAnim_Info(node);
    return !XAnim_IsAnimNode(ctx.tree, info) && (info->u.blend.flags & XANIM_FLAG_ADDITIVE);
}

unsigned XAnim_NextWeighted(unsigned node)
{
    for (; node; node = XAnim_Info(node)->next)
    {
        if (XAnim_Info(node)->weight != 0.0f)
            return node;
    }
    return 0;
}

bool XAnim_TakeLevel(const XAnimCalcContext &ctx, int *level, XAnimCalcBone **out)
{
    if (*level + ctx.numBones > XANIM_CALC_BUFFER_BONES)
    {
        Com_PrintWarning(CON_CHANNEL_ANIM, "max calculation buffer exceeded\n");
        return false;
    }
    *out = &ctx.buffer->bones[*level];
    *level += ctx.numBones;
    return true;
}

void XAnim_CalcNode(const XAnimCalcContext &ctx, unsigned node, float weight, bool init, bool nested, int level,
                    XAnimCalcBone *target)
{
    const XAnimInfo *info = XAnim_Info(node);
    if (XAnim_IsAnimNode(ctx.tree, info))
    {
        XAnim_CalcAnimation(ctx, info, weight, init, target);
        return;
    }
    unsigned first = XAnim_NextWeighted(info->firstChild);
    if (!first || XAnim_IsAdditive(ctx, first))
    {
        if (init)
            XAnim_ClearBones(ctx, target);
        return;
    }
    unsigned second = XAnim_NextWeighted(XAnim_Info(first)->next);
    unsigned additive = 0;
    XAnimCalcBone *accum = nullptr;
    if (!second || XAnim_IsAdditive(ctx, second))
    {
        XAnim_CalcNode(ctx, first, weight, init, nested, level, target);
        additive = second;
    }
    else
    {
        if (init)
            accum = target;
        else if (!XAnim_TakeLevel(ctx, &level, &accum))
            return;
        XAnim_CalcNode(ctx, first, XAnim_Info(first)->weight, true, true, level, accum);
        unsigned child = second;
        for (; child; child = XAnim_NextWeighted(XAnim_Info(child)->next))
        {
            if (XAnim_IsAdditive(ctx, child))
                break;
            XAnim_CalcNode(ctx, child, XAnim_Info(child)->weight, false, true, level, accum);
        }
        additive = child;
        if (!nested)
            XAnim_NormalizeByWeight(ctx, target);
        else if (init)
            XAnim_ScaleToWeight(ctx, weight, target);
        else
            XAnim_AddScaledLevel(ctx, weight, accum, target);
    }
    if (!additive)
        return;
    XAnimCalcBone *add = accum && accum != target ? accum : nullptr;
    if (!add && !XAnim_TakeLevel(ctx, &level, &add))
        return;
    bool blended = false;
    for (unsigned child = additive; child; child = XAnim_NextWeighted(XAnim_Info(child)->next))
    {
        XAnim_CalcNode(ctx, child, XAnim_Info(child)->weight, !blended, true, level, add);
        blended = true;
    }
    if (blended)
        XAnim_ApplyAdditive(ctx, weight, add, target);
}
} // namespace

void XAnimCalc(DObj *obj, const uint32_t *mask)
{
    XAnimCalcBuffer buffer;
    uint32_t *partBits = obj->skel.partBits[DOBJ_SKEL_SET];
    bool all = true;
    for (int k = 0; k < DOBJ_PART_WORDS; ++k)
    {
        buffer.ignore[k] = ~mask[k] | partBits[k];
        if (buffer.ignore[k] != ~0u)
            all = false;
    }
    if (all)
        return;
    for (int k = 0; k < DOBJ_PART_WORDS; ++k)
    {
        partBits[k] |= mask[k];
        buffer.touched[k] = buffer.ignore[k];
    }
    XAnimCalcContext ctx = {obj, obj->tree, obj->numBones, &buffer};
    XAnimCalcBone *target = (XAnimCalcBone *)obj->skel.mat;
    unsigned root = XAnim_TreeRoot(obj->tree);
    if (root && obj->tree->anims)
        XAnim_CalcNode(ctx, root, 1.0f, true, false, 0, target);
    // The bones no animation touched, found a mask word at a time: usually
    // none or a few.
    int bone = 0;
    for (int c = 0; c < obj->numModels; ++c)
    {
        const XModel *model = obj->models[c];
        if (!model)
            continue;
        int start = bone;
        bone += model->numBones;
        int end = bone < DOBJ_MAX_PARTS ? bone : DOBJ_MAX_PARTS;
        for (int w = start >> 5; 32 * w < end; ++w)
        {
            int lo = start > 32 * w ? start - 32 * w : 0;
            int hi = end - 32 * w < 32 ? end - 32 * w : 32;
            uint32_t open = ~buffer.touched[w] & (0xFFFFFFFFu >> lo);
            if (hi < 32)
                open &= ~(0xFFFFFFFFu >> hi);
            for (; open; open &= open - 1)
            {
                int at = 32 * w + 31 - __builtin_ctz(open);
                int b = at - start;
                XAnimCalcBone &t = target[at];
                memset(&t, 0, sizeof(t));
                if (b < model->numRootBones || !model->quats)
                    t.q[3] = 1.0f;
                else
                {
                    const int16_t *q = &model->quats[4 * (b - model->numRootBones)];
                    for (int e = 0; e < 4; ++e)
                        t.q[e] = q[e] / 32767.0f;
                }
            }
        }
    }
}
