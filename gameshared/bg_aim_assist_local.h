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
// The frame's list still being gathered.
int AimTarget_GetPendingList(int localClientNum, const AimTarget **targets);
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

// Where a key goes in a list sorted by key: after every entry whose key is
// not above it, so that equal keys keep their order of arrival. The list is
// entries[order[0..count)]; the search has no data-dependent branch.
template <typename Entry, typename KeyOf>
inline int AimAssist_UpperBound(const Entry *entries, const uint8_t *order, int count, float key, KeyOf keyOf)
{
    int low = 0, len = count;
    while (len > 0)
    {
        int half = len / 2;
        bool after = keyOf(entries[order[low + half]]) <= key;
        low = after ? low + half + 1 : low;
        len = after ? len - half - 1 : half;
    }
    return low;
}
