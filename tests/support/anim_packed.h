// Compares a loaded animation record with the animation writer's packed form
// of the same file, field by field; bone and notetrack names by their text.
#pragma once

#include <string.h>

#include <string>
#include <vector>

#include "animation/animation.h"
#include "script/script.h"
#include "tools/animwriter/animwriter.h"

namespace animpacked
{
// Compares a record's array with the writer's vector. Each wanted value is first converted to the
// record's element type A, so a wanted 65535 equals a stored int16_t of -1.
template <typename A, typename B> bool SameArray(const A *got, int count, const std::vector<B> &want)
{
    if ((int)want.size() != count)
        return false;
    // An empty array has to be a null pointer as well as a zero count; a pointer left beside a
    // count of 0 is a difference.
    if (count == 0)
        return got == nullptr;
    for (int i = 0; i < count; ++i)
    {
        if (!(got[i] == (A)want[i]))
            return false;
    }
    return true;
}

// Compares frame indices stored as bytes when small is set, else as 16-bit values. It knows no
// length for the record's table and reads want.size() entries from it, so the caller must compare
// the part's size field first.
template <typename T> bool SameIndices(const void *at, bool small, const std::vector<T> &want)
{
    for (size_t i = 0; i < want.size(); ++i)
    {
        int got = small ? ((const uint8_t *)at)[i] : ((const uint16_t *)at)[i];
        if (got != (int)want[i])
            return false;
    }
    return true;
}

// "" when the record is the packed animation, else the first field that is not.
inline std::string Diff(const aw::Packed &want, const XAnimParts *p)
{
    if (!p)
        return "no record";
    // The reserved fields and isDefault have no counterpart in the packed form; they must be zero
    // or null in the record.
    if (p->numframes != want.numframes || p->looping != want.looping || p->hasDelta != want.hasDelta ||
        p->assetType != want.assetType || p->isDefault != 0 || p->reserved12 != 0 || p->reserved72 != nullptr)
        return "header";
    // Rates are compared exactly, with no tolerance.
    if (p->framerate != want.framerate || p->frequency != want.frequency)
        return "frame rate or frequency";
    if (memcmp(p->categoryCounts, want.categoryCounts, 9) != 0)
        return "category counts";
    if (p->numBones != want.names.size())
        return "bone count";
    // The record keeps names as script string ids, so each is turned back into text. The count
    // check above keeps want.names[i] within its vector.
    for (int i = 0; i < p->numBones; ++i)
    {
        if (want.names[i] != Scr_StringFromId(p->names[i], 0))
            return "bone name " + std::to_string(i);
    }
    if (!SameArray(p->byteStream, p->byteStreamCount, want.byteStream))
        return "byteStream";
    if (!SameArray(p->shortStream, p->shortStreamCount, want.shortStream))
        return "shortStream";
    if (!SameArray(p->floatStream, p->floatStreamCount, want.floatStream))
        return "floatStream";
    if (!SameArray(p->shortKeys, p->shortKeysCount, want.shortKeys))
        return "shortKeys";
    if (!SameArray(p->byteKeys, p->byteKeysCount, want.byteKeys))
        return "byteKeys";
    if (!SameArray(p->frameIndices, p->frameIndicesCount, want.frameIndices))
        return "frameIndices";
    if (p->notetrackCount != want.notetracks.size())
        return "notetrack count";
    for (int i = 0; i < p->notetrackCount; ++i)
    {
        if (want.notetracks[i].name != Scr_StringFromId(p->notetracks[i].name, 0) ||
            p->notetracks[i].time != want.notetracks[i].time)
            return "notetrack " + std::to_string(i);
    }
    // Without a wanted delta the comparison ends here, and the record's delta pointer must be
    // null.
    if (!want.hasDelta)
        return p->delta ? "a delta part" : "";
    if (!p->delta)
        return "no delta part";
    const XAnimDeltaPartQuat *quat = p->delta->quat;
    // Negating both sides turns the flag and the pointer into comparable truth values; they differ
    // when exactly one of the two is present.
    if (!want.hasDeltaRot != !quat)
        return "delta rotation presence";
    if (quat)
    {
        if (quat->size != want.deltaRotSize)
            return "delta rotation size";
        // A size of 0 means a single rotation held in frame0, with no index table; any other size
        // means a list of keys with indices. The key count passed below is the wanted vector's
        // own, so the size check above is what ties the record's length to it.
        const int16_t *keys = quat->size ? quat->u.frames.frames[0] : quat->u.frame0;
        if (!SameArray(keys, (int)want.deltaRotKeys.size(), want.deltaRotKeys))
            return "delta rotation keys";
        if (quat->size && !SameIndices(XAnimDeltaQuatIndices(quat), want.small, want.deltaRotIndices))
            return "delta rotation indices";
    }
    const XAnimDeltaPartTrans *trans = p->delta->trans;
    if (!want.hasDeltaTrans != !trans)
        return "delta translation presence";
    if (trans)
    {
        if (trans->size != want.deltaTransSize)
            return "delta translation size";
        // A single translation is three plain values without keys or indices. Translation is the
        // last part compared, so a match ends the whole comparison.
        if (!trans->size)
        {
            for (int k = 0; k < 3; ++k)
                if (trans->u.frame0[k] != want.deltaTrans[k])
                    return "delta translation";
            return "";
        }
        // Checked before the keys are read, because the record's flag picks the element type they
        // are read with.
        if (trans->smallTrans != want.deltaTransSmall)
            return "delta translation width";
        // In the keyed form deltaTrans holds the minimum of each axis, not the translation itself
        // as in the single form above.
        for (int k = 0; k < 3; ++k)
            if (trans->u.frames.mins[k] != want.deltaTrans[k] || trans->u.frames.size[k] != want.deltaTransScale[k])
                return "delta translation range";
        int count = (int)want.deltaTransKeys.size();
        bool same = trans->smallTrans ? SameArray((const uint8_t *)trans->u.frames.frames, count, want.deltaTransKeys)
                                      : SameArray((const uint16_t *)trans->u.frames.frames, count, want.deltaTransKeys);
        if (!same)
            return "delta translation keys";
        // Index width follows want.small, the same flag as for the rotation, and is independent of
        // the key width in smallTrans: byte keys may go with 16-bit indices.
        if (!SameIndices(XAnimDeltaTransIndices(trans), want.small, want.deltaTransIndices))
            return "delta translation indices";
    }
    return "";
}
} // namespace animpacked
