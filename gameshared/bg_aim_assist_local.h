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

// What the screen targets need of a target's entity, kept from the read that
// made the target: the list is published for the screen targets of the same
// frame, so a second read through the client row would give the same pose
// and the same aim tag.
struct AimTargetPose
{
    // The entity's origin and then its three axes, as the entity record
    // holds them: one copy as the target is made, and the screen targets
    // turn four of them at a time into the components they take into view
    // space.
    float placement[12];
    Vec3 aimPos;   // the screen target's aim point: an actor's aim tag, else the middle of its bounds
};
// A target and its pose, side by side in the slot it arrived in.
struct AimTargetSlot
{
    AimTarget target;
    AimTargetPose pose;
};
// The published list's targets by slot, and in *order the slot of each
// place of the list; AimTarget_GetCount gives how many places it has.
const AimTargetSlot *AimTarget_GetSlots(int localClientNum, const uint8_t **order);
int AimTarget_GetCount(int localClientNum);
void AimAssist_UpdateRegions(AimAssistState *state);
const AimScreenTarget *AimAssist_FindScreenTarget(const AimAssistState *state, float halfWidth, float halfHeight,
                                                  float range);
const AimScreenTarget *AimAssist_FindScreenTargetPreferring(const AimAssistState *state, int entIndex,
                                                            float halfWidth, float halfHeight, float range);
// Whether the screen pass takes eight targets at a time, on a processor
// that has the wide registers, or four (the form every processor has, which
// tests ask for to compare the two); false when the form asked for cannot
// be had.
bool AimAssist_SetWideScreenPass(bool wide);
// Projects a world point; false when it lies behind the view.
bool AimAssist_Project(const AimAssistState *state, const Vec3 &world, float *x, float *y, float *depth);

// The aim-target and screen-target lists while they are gathered: each entry
// stays in the slot it arrived in, its key in keys[slot] and its place in the
// list in ranks[slot], and the list is laid out in order once at the end. A
// list counts its places once all its entries are in (AimSorted_Ranks); the
// aim-target list, once full, must know its farthest entry, and from then on
// places each arrival at once (an insertion adds one to the places from there
// on, sixteen at a time).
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
// Eight keys a step, counted in two sums that do not wait for each other.
inline int AimSorted_Position(const float *keys, int slotsInUse, float key)
{
    const __m128 k = _mm_set1_ps(key);
    __m128i count = _mm_setzero_si128(), other = _mm_setzero_si128();
    for (int i = 0; i < slotsInUse; i += 8)
    {
        count = _mm_sub_epi32(count, _mm_castps_si128(_mm_cmple_ps(_mm_loadu_ps(keys + i), k)));
        other = _mm_sub_epi32(other, _mm_castps_si128(_mm_cmple_ps(_mm_loadu_ps(keys + i + 4), k)));
    }
    count = _mm_add_epi32(count, other);
    count = _mm_add_epi32(count, _mm_shuffle_epi32(count, _MM_SHUFFLE(1, 0, 3, 2)));
    count = _mm_add_epi32(count, _mm_shuffle_epi32(count, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(count);
}

// Puts the slot at the position: the entries of the slots in use from that
// place on move one place back (a full list's last entry to place 64, out of
// the list). The places of slots not in use are not read.
inline void AimSorted_Enter(uint8_t *ranks, int slotsInUse, int position, int slot)
{
    const __m128i before = _mm_set1_epi8((char)(position - 1));
    for (int i = 0; i < slotsInUse; i += 16)
    {
        __m128i *p = reinterpret_cast<__m128i *>(ranks + i);
        const __m128i r = _mm_loadu_si128(p);
        _mm_storeu_si128(p, _mm_sub_epi8(r, _mm_cmpgt_epi8(r, before)));
    }
    ranks[slot] = (uint8_t)position;
}

// The slot of a full list's last entry.
inline int AimSorted_LastSlot(const uint8_t *ranks)
{
    const __m128i last = _mm_set1_epi8((char)(AIM_SORTED_MAX - 1));
    for (int i = 0; i < AIM_SORTED_MAX; i += 16)
    {
        const int hits =
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(ranks + i)), last));
        if (hits)
            return i + __builtin_ctz((unsigned)hits);
    }
    return 0;
}

// Whether order, the slots of count keys by place (such as the last frame's
// order), still lists them in the stable order: each key below the next, or
// equal to it with the lower slot. Such an order names each slot once and is
// the only one, so a list that keeps its order from frame to frame is placed
// without counting (AimSorted_Ranks). Slots past count must hold no number,
// so that an order of another length never passes.
inline bool AimSorted_StillInOrder(const float *keys, int count, const uint8_t *order)
{
    for (int place = 1; place < count; ++place)
    {
        const int a = order[place - 1], b = order[place];
        if (!(keys[a] < keys[b] || (keys[a] == keys[b] && a < b)))
            return false;
    }
    return true;
}

// The places of count keys in a stable order, nearest first: a key goes
// after every key before it that is not above it and after every key after
// it that is below it. Counted for four keys at a time against four keys at a
// time, without a data-dependent branch. Each pair of groups is compared
// once: that a later key is below an earlier one counts for the earlier, and
// that it is not counts for the later (the later key is then not below the
// earlier one's, so the earlier is not above it). Keys past count up to the
// next multiple of four must not be numbers (no comparison accepts them),
// and no key within count may be one.
inline void AimSorted_Ranks(const float *keys, int count, uint8_t *ranks)
{
    // Lanes before lane t of a group, for the keys of the group's own four.
    alignas(16) static const int32_t before[4][4] = {{0, 0, 0, 0}, {-1, 0, 0, 0}, {-1, -1, 0, 0}, {-1, -1, -1, 0}};
    const int groups = (count + 3) >> 2;
    // Per group, lane by lane: minus the number of keys of earlier groups
    // below the lane's own, less four for each earlier group.
    __m128i fromEarlier[AIM_SORTED_MAX / 4];
#pragma GCC unroll 16
    for (int g = 0; g < AIM_SORTED_MAX / 4; ++g)
        fromEarlier[g] = _mm_setzero_si128();
    for (int g = 0; g < groups; ++g)
    {
        const __m128 own = _mm_loadu_ps(keys + 4 * g);
        const __m128 k[4] = {_mm_shuffle_ps(own, own, 0x00), _mm_shuffle_ps(own, own, 0x55),
                             _mm_shuffle_ps(own, own, 0xaa), _mm_shuffle_ps(own, own, 0xff)};
        __m128i n[4];
#pragma GCC unroll 4
        for (int t = 0; t < 4; ++t)
        {
            const __m128 mask = _mm_load_ps(reinterpret_cast<const float *>(before[t]));
            const __m128 in = _mm_or_ps(_mm_and_ps(_mm_cmple_ps(own, k[t]), mask), _mm_cmplt_ps(own, k[t]));
            n[t] = _mm_castps_si128(in);
        }
        for (int h = g + 1; h < groups; ++h)
        {
            const __m128 other = _mm_loadu_ps(keys + 4 * h);
            __m128i below[4];
#pragma GCC unroll 4
            for (int t = 0; t < 4; ++t)
            {
                below[t] = _mm_castps_si128(_mm_cmplt_ps(other, k[t]));
                n[t] = _mm_add_epi32(n[t], below[t]);
            }
            fromEarlier[h] = _mm_add_epi32(fromEarlier[h], _mm_add_epi32(_mm_add_epi32(below[0], below[1]),
                                                                          _mm_add_epi32(below[2], below[3])));
        }
        // The four sums across their lanes, one per lane; each counts minus one per key.
        __m128 a = _mm_castsi128_ps(n[0]), b = _mm_castsi128_ps(n[1]), c = _mm_castsi128_ps(n[2]),
               d = _mm_castsi128_ps(n[3]);
        _MM_TRANSPOSE4_PS(a, b, c, d);
        const __m128i later = _mm_add_epi32(_mm_add_epi32(_mm_castps_si128(a), _mm_castps_si128(b)),
                                            _mm_add_epi32(_mm_castps_si128(c), _mm_castps_si128(d)));
        const __m128i sum = _mm_sub_epi32(_mm_add_epi32(fromEarlier[g], _mm_set1_epi32(4 * g)), later);
        alignas(16) int32_t places[4];
        _mm_store_si128(reinterpret_cast<__m128i *>(places), sum);
        const int last = count - 4 * g < 4 ? count - 4 * g : 4;
        for (int t = 0; t < last; ++t)
            ranks[4 * g + t] = (uint8_t)places[t];
    }
}
