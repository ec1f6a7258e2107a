// Internals of aim assist for its tests.
#pragma once

#include <stddef.h>
#include <string.h>

#include <emmintrin.h>

#include "gameshared/bg_aim_assist.h"

struct AimRegions
{
    float slowdownHalfWidth, slowdownHalfHeight;
    float autoAimHalfWidth, autoAimHalfHeight;
    float autoMeleeHalfWidth, autoMeleeHalfHeight;
    float lockOnHalfWidth, lockOnHalfHeight;
};

struct AimAssistState
{
    bool enabled;
    AimRegions regions;
    Vec3 viewOrigin;
    Vec3 viewAngles;
    Axis3 viewAxis;
    float fovTurnRateScale;   // the first field-of-view factor
    float fovScaleInv;        // the second
    float realWidth, realHeight;
    float tanHalfFovX, tanHalfFovY;
    float adsLerp;
    float pitchDelta, yawDelta;   // the current turn rates
    int slowdownEnt;
    bool slowdownFound;
    int lockOnEnt;
    int autoMeleeEnt;
    Vec3 autoMeleeStartAngles;
    float autoMeleeProgress;
    bool autoAimActive;
    int screenTargetCount;
    AimScreenTarget screenTargets[AIM_SCREEN_TARGET_MAX];
};

AimAssistState *AimAssist_GetState(int localClientNum);
GraphFloat *AimAssist_GetInputGraph(int index);
// The published aim-target list.
int AimTarget_GetList(int localClientNum, const AimTarget **targets);
void AimAssist_UpdateRegions(AimAssistState *state);
const AimScreenTarget *AimAssist_FindScreenTarget(const AimAssistState *state, float halfWidth, float halfHeight,
                                                  float range);
const AimScreenTarget *AimAssist_FindScreenTargetPreferring(const AimAssistState *state, int entIndex,
                                                            float halfWidth, float halfHeight, float range);
// Projects a world point; false when it lies behind the view.
bool AimAssist_Project(const AimAssistState *state, const Vec3 &world, float *x, float *y, float *depth);

// Clears an entity record before the client game fills it. The compiler
// clears a record of this size with a string instruction, whose start-up
// costs as much as the rest of an entity's test; sixteen-byte stores do not.
inline void AimEntity_Clear(AimEntity *ent)
{
    char *p = reinterpret_cast<char *>(ent);
    const __m128 zero = _mm_setzero_ps();
    _mm_storeu_ps(reinterpret_cast<float *>(p), zero);
    _mm_storeu_ps(reinterpret_cast<float *>(p + 16), zero);
    _mm_storeu_ps(reinterpret_cast<float *>(p + 32), zero);
    _mm_storeu_ps(reinterpret_cast<float *>(p + 48), zero);
    _mm_storeu_ps(reinterpret_cast<float *>(p + 64), zero);
    _mm_storeu_ps(reinterpret_cast<float *>(p + 80), zero);
    _mm_storeu_ps(reinterpret_cast<float *>(p + 96), zero);
    static_assert(sizeof(AimEntity) >= 112 && sizeof(AimEntity) < 128, "AimEntity_Clear covers the record");
    memset(p + 112, 0, sizeof(AimEntity) - 112);
}

// The aim-target and screen-target lists while they are gathered: each entry
// stays in the slot it arrived in, its key in keys[slot], and order[] lists
// the slots by key, so that an insertion moves one byte per entry.
const int AIM_SORTED_MAX = 64;
static_assert((int)AIM_TARGET_MAX == AIM_SORTED_MAX && (int)AIM_SCREEN_TARGET_MAX == AIM_SORTED_MAX,
              "sorted list size");

// Unused slots hold a key no comparison accepts.
inline void AimSorted_ClearKeys(float *keys)
{
    const __m128 none = _mm_set1_ps(__builtin_nanf(""));
    for (int i = 0; i < AIM_SORTED_MAX; i += 4)
        _mm_storeu_ps(keys + i, none);
}

// Where a key goes in the sorted list: after every entry whose key is not
// above it, so that equal keys keep their order of arrival. In a sorted list
// that is the number of entries whose key is not above it, which is counted
// over the keys of the slots in use without a data-dependent branch.
inline int AimSorted_Position(const float *keys, int slotsInUse, float key)
{
    const __m128 k = _mm_set1_ps(key);
    __m128i count = _mm_setzero_si128();
    for (int i = 0; i < slotsInUse; i += 4)
        count = _mm_sub_epi32(count, _mm_castps_si128(_mm_cmple_ps(_mm_loadu_ps(keys + i), k)));
    count = _mm_add_epi32(count, _mm_shuffle_epi32(count, _MM_SHUFFLE(1, 0, 3, 2)));
    count = _mm_add_epi32(count, _mm_shuffle_epi32(count, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(count);
}

// Puts the slot at the position, moving the entries from there on one place
// back; a full list's last entry drops out.
inline void AimSorted_Insert(uint8_t *order, int position, int slot)
{
    const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i at = _mm_set1_epi8((char)position);
    const __m128i value = _mm_set1_epi8((char)slot);
    __m128i carry = _mm_setzero_si128();
    for (int i = 0; i < AIM_SORTED_MAX; i += 16)
    {
        __m128i *p = reinterpret_cast<__m128i *>(order + i);
        const __m128i cur = _mm_loadu_si128(p);
        const __m128i moved = _mm_or_si128(_mm_slli_si128(cur, 1), carry);
        carry = _mm_srli_si128(cur, 15);
        const __m128i index = _mm_add_epi8(lanes, _mm_set1_epi8((char)i));
        const __m128i after = _mm_cmpgt_epi8(index, at);
        const __m128i here = _mm_cmpeq_epi8(index, at);
        __m128i out = _mm_or_si128(_mm_and_si128(after, moved), _mm_andnot_si128(after, cur));
        out = _mm_or_si128(_mm_and_si128(here, value), _mm_andnot_si128(here, out));
        _mm_storeu_si128(p, out);
    }
}
