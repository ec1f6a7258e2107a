// Checks of an animation record that came whole from outside: the blend pass
// walks the packed streams by the counts they hold, with no bound of its
// own, so a record whose counts, indices or keys do not fit its streams is
// refused here, before anything samples it.
#include "animation/animation.h"

namespace
{
// k + 1 frame indices, ascending and inside an animation of numframes + 1
// frames.
template <typename T> bool XAnim_Ascending(const T *index, int k, int numframes)
{
    for (int i = 0; i <= k; ++i)
    {
        if ((int)index[i] > numframes || (i > 0 && index[i] <= index[i - 1]))
            return false;
    }
    return true;
}

// One walk of the streams in their fill order, each cursor checked against
// its stream's count before it is read or moved.
struct XAnimCheckWalk
{
    const XAnimParts *parts;
    bool small;
    int bytes, shorts, floats, shortKeys, byteKeys, frameIndices;

    // n more entries of a stream of count entries starting at *at.
    static bool Take(int *at, int n, int count)
    {
        if (n < 0 || n > count - *at)
            return false;
        *at += n;
        return true;
    }

    // A track's count of intervals k, read signed as the blend pass reads
    // it: a track of this kind has two keys or more.
    bool Count(int *k)
    {
        if (shorts >= parts->shortStreamCount)
            return false;
        *k = parts->shortStream[shorts++];
        return *k >= 1;
    }

    // The frame indices of a track of k intervals: u8 in byteStream, u16 in
    // shortStream below 64 intervals, else u16 in frameIndices with a coarse
    // table in shortStream of every 256th index and the last one.
    bool Indices(int k)
    {
        if (small)
        {
            const uint8_t *index = parts->byteStream + bytes;
            return Take(&bytes, k + 1, parts->byteStreamCount) && XAnim_Ascending(index, k, parts->numframes);
        }
        if (k < XANIM_COARSE_MIN_KEYS - 1)
        {
            const uint16_t *index = (const uint16_t *)(parts->shortStream + shorts);
            return Take(&shorts, k + 1, parts->shortStreamCount) && XAnim_Ascending(index, k, parts->numframes);
        }
        const uint16_t *index = parts->frameIndices + frameIndices;
        const uint16_t *coarse = (const uint16_t *)(parts->shortStream + shorts);
        int blocks = ((k - 1) >> 8) + 1;
        if (!Take(&frameIndices, k + 1, parts->frameIndicesCount) ||
            !Take(&shorts, blocks + 1, parts->shortStreamCount) || !XAnim_Ascending(index, k, parts->numframes))
            return false;
        for (int i = 0; i < blocks; ++i)
        {
            if (coarse[i] != index[i * XANIM_COARSE_STEP])
                return false;
        }
        return coarse[blocks] == index[k];
    }

    bool Rotations()
    {
        const uint8_t *counts = parts->categoryCounts;
        for (int n = 0; n < counts[XANIM_ROT_SIMPLE] + counts[XANIM_ROT_FULL]; ++n)
        {
            int k;
            int size = n < counts[XANIM_ROT_SIMPLE] ? 2 : 4;
            if (!Count(&k) || !Take(&shortKeys, size * (k + 1), parts->shortKeysCount) || !Indices(k))
                return false;
        }
        return Take(&shorts, 2 * counts[XANIM_ROT_SIMPLE_ONE] + 4 * counts[XANIM_ROT_FULL_ONE],
                    parts->shortStreamCount);
    }

    // Translations in translation order, each led by its bone's index: every
    // bone once.
    bool Translations()
    {
        const uint8_t *counts = parts->categoryCounts;
        int animated = counts[XANIM_TRANS_SMALL] + counts[XANIM_TRANS_WIDE];
        uint32_t seen[8] = {};
        for (int t = 0; t < parts->numBones; ++t)
        {
            if (bytes >= parts->byteStreamCount)
                return false;
            unsigned bone = parts->byteStream[bytes++];
            if (bone >= parts->numBones || (seen[bone >> 5] & (1u << (bone & 31))))
                return false;
            seen[bone >> 5] |= 1u << (bone & 31);
            if (t < animated)
            {
                int k;
                int *keys = t < counts[XANIM_TRANS_SMALL] ? &byteKeys : &shortKeys;
                int keyCount = t < counts[XANIM_TRANS_SMALL] ? parts->byteKeysCount : parts->shortKeysCount;
                if (!Count(&k) || !Take(&floats, 6, parts->floatStreamCount) || !Take(keys, 3 * (k + 1), keyCount) ||
                    !Indices(k))
                    return false;
            }
            else if (t < animated + counts[XANIM_TRANS_ONE] && !Take(&floats, 3, parts->floatStreamCount))
                return false;
        }
        return true;
    }
};

// A root-motion track's size + 1 frame indices, which follow its body.
bool XAnim_DeltaIndicesFit(const XAnimParts *parts, const void *indices, int size)
{
    if (XAnimHasSmallIndices(parts))
        return XAnim_Ascending((const uint8_t *)indices, size, parts->numframes);
    return XAnim_Ascending((const uint16_t *)indices, size, parts->numframes);
}

bool XAnim_DeltaFits(const XAnimParts *parts)
{
    const XAnimDeltaPart *delta = parts->delta;
    if (!delta)
        return true;
    if (const XAnimDeltaPartQuat *quat = delta->quat)
    {
        if (quat->size &&
            (!quat->u.frames.frames || !XAnim_DeltaIndicesFit(parts, XAnimDeltaQuatIndices(quat), quat->size)))
            return false;
    }
    if (const XAnimDeltaPartTrans *trans = delta->trans)
    {
        if (trans->size &&
            (!trans->u.frames.frames || !XAnim_DeltaIndicesFit(parts, XAnimDeltaTransIndices(trans), trans->size)))
            return false;
    }
    return true;
}
}   // namespace

bool XAnimIsWellFormed(const XAnimParts *parts)
{
    if (!parts)
        return false;
    const uint8_t *counts = parts->categoryCounts;
    int rotations = 0, translations = 0;
    for (int c = XANIM_ROT_NONE; c <= XANIM_ROT_FULL_ONE; ++c)
        rotations += counts[c];
    for (int c = XANIM_TRANS_SMALL; c <= XANIM_TRANS_NONE; ++c)
        translations += counts[c];
    if (rotations != parts->numBones || translations != parts->numBones || (parts->numBones && !parts->names))
        return false;
    if (parts->shortKeysCount < 0 || parts->frameIndicesCount < 0 || (parts->notetrackCount && !parts->notetracks))
        return false;
    // A stream that holds entries is there.
    if ((parts->byteStreamCount && !parts->byteStream) || (parts->shortStreamCount && !parts->shortStream) ||
        (parts->floatStreamCount && !parts->floatStream) || (parts->shortKeysCount && !parts->shortKeys) ||
        (parts->byteKeysCount && !parts->byteKeys) || (parts->frameIndicesCount && !parts->frameIndices))
        return false;
    // Every track inside its streams; what a stream holds past its tracks is
    // never read.
    XAnimCheckWalk walk = {parts, XAnimHasSmallIndices(parts), 0, 0, 0, 0, 0, 0};
    if (!walk.Rotations() || !walk.Translations())
        return false;
    return XAnim_DeltaFits(parts);
}
