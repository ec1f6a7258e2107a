// A walk of an animation record's streams written from the stream layout,
// which checks that every count, bone index and frame index of the record
// holds together: the animation tests' and the zone tests' judge of a record
// the loaders hand out.
#pragma once

#include <string>
#include <vector>

#include "animation/animation.h"
#include "script/script.h"

namespace animwalk
{
// Walks the streams category by category; "" when every stream is consumed
// exactly and every bone and frame index is in range, else what broke.
inline std::string WalkStreams(const XAnimParts *p)
{
    // Frame indices run from 0 to numframes inclusive. With at most 256 frames the highest is 255,
    // so each index fits in a byte.
    int frames = p->numframes + 1;
    bool small = frames <= 256;
    int n = p->numBones;
    // One cursor for each stream, in entries rather than bytes. They are shared by all the tracks,
    // so the loops below must take entries in the order the record stores them.
    int b = 0, s = 0, f = 0, sk = 0, bk = 0, fi = 0;
    int rotBones = 0, transBones = 0;
    // Categories 0 to 4 are rotations and 5 to 8 translations. Each bone has one of each, so both
    // sums must equal the bone count.
    for (int c = 0; c < 5; ++c)
        rotBones += p->categoryCounts[c];
    for (int c = 5; c < 9; ++c)
        transBones += p->categoryCounts[c];
    if (rotBones != n || transBones != n)
        return "category counts do not add up to the bones";
    std::string why;
    // Moves a cursor only when the whole run fits, so callers read behind it afterwards. A
    // negative count is refused, and why keeps the first failure.
    auto take = [&](int &cursor, int count, int total, const char *what)
    {
        if (count < 0 || cursor + count > total)
        {
            if (why.empty())
                why = std::string("past the end of ") + what;
            return false;
        }
        cursor += count;
        return true;
    };
    // k is the key count less one, so a track has k + 1 indices.
    auto indices = [&](int k)
    {
        std::vector<int> list;
        if (small)
        {
            if (!take(b, k + 1, p->byteStreamCount, "byteStream"))
                return;
            for (int i = 0; i <= k; ++i)
                list.push_back(p->byteStream[b - k - 1 + i]);
        }
        else if (k < 64)
        {
            if (!take(s, k + 1, p->shortStreamCount, "shortStream"))
                return;
            // The cast keeps indices above 32767 from reading as negative.
            for (int i = 0; i <= k; ++i)
                list.push_back((uint16_t)p->shortStream[s - k - 1 + i]);
        }
        else
        {
            if (!take(fi, k + 1, p->frameIndicesCount, "frameIndices"))
                return;
            for (int i = 0; i <= k; ++i)
                list.push_back(p->frameIndices[fi - k - 1 + i]);
            // A long track also has a table of every 256th index plus the last. For k = 600 that
            // is (599 >> 8) + 2 = 4 entries, at positions 0, 256, 512 and 600.
            int coarse = ((k - 1) >> 8) + 2;
            if (!take(s, coarse, p->shortStreamCount, "shortStream"))
                return;
            for (int i = 0; i < coarse; ++i)
            {
                int position = i + 1 == coarse ? k : 256 * i;
                if ((uint16_t)p->shortStream[s - coarse + i] != list[position] && why.empty())
                    why = "a coarse table entry is not its index";
            }
        }
        for (size_t i = 0; i < list.size(); ++i)
        {
            if ((list[i] >= frames || (i && list[i] <= list[i - 1])) && why.empty())
                why = "a frame index is out of order or past the frames";
        }
    };
    int animated = p->categoryCounts[1] + p->categoryCounts[2];
    // Category 0 takes nothing from the streams, so the walk starts with the keyed rotations: two
    // shorts a key in category 1, four in category 2.
    for (int i = 0; i < animated && why.empty(); ++i)
    {
        if (!take(s, 1, p->shortStreamCount, "shortStream"))
            break;
        int k = p->shortStream[s - 1];
        if (k < 1 && why.empty())
            why = "an animated track with fewer than two keys";
        take(sk, (k + 1) * (i < p->categoryCounts[1] ? 2 : 4), p->shortKeysCount, "shortKeys");
        indices(k);
    }
    // Categories 3 and 4 hold a single rotation per bone, with no key count or indices. A failure
    // here is left in why, which stops the next loop from starting.
    take(s, 2 * p->categoryCounts[3] + 4 * p->categoryCounts[4], p->shortStreamCount, "shortStream");
    std::vector<int> seen(n, 0);
    int moving = p->categoryCounts[5] + p->categoryCounts[6];
    for (int t = 0; t < n && why.empty(); ++t)
    {
        if (!take(b, 1, p->byteStreamCount, "byteStream"))
            break;
        int bone = p->byteStream[b - 1];
        // The range test must come first, as it guards the lookup in seen. With n translations and
        // no repeats, every bone is named once.
        if (bone >= n || seen[bone]++)
        {
            why = "a translation names a bone twice or past the bones";
            break;
        }
        // Translations lie in category order: keyed ones (5, 6), then three floats each (7), then
        // those with only their bone byte (8).
        if (t < moving)
        {
            if (!take(s, 1, p->shortStreamCount, "shortStream"))
                break;
            int k = p->shortStream[s - 1];
            take(f, 6, p->floatStreamCount, "floatStream");
            if (t < p->categoryCounts[5])
                take(bk, 3 * (k + 1), p->byteKeysCount, "byteKeys");
            else
                take(sk, 3 * (k + 1), p->shortKeysCount, "shortKeys");
            indices(k);
        }
        else if (t < moving + p->categoryCounts[7])
            take(f, 3, p->floatStreamCount, "floatStream");
    }
    // A walk that stopped early leaves cursors short, so its own message must go out before the
    // totals are compared.
    if (!why.empty())
        return why;
    if (b != p->byteStreamCount || s != p->shortStreamCount || f != p->floatStreamCount || sk != p->shortKeysCount ||
        bk != p->byteKeysCount || fi != p->frameIndicesCount)
        return "a stream has entries the walk did not use";
    // The root-motion tracks' indices follow their bodies.
    auto deltaIndicesFit = [&](const void *at, int size)
    {
        // size is the last key's position, hence the inclusive bound. Starting previous at -1 lets
        // the first index be 0.
        for (int i = 0; i <= size; ++i)
        {
            int index = small ? ((const uint8_t *)at)[i] : ((const uint16_t *)at)[i];
            int previous = i == 0 ? -1 : small ? ((const uint8_t *)at)[i - 1] : ((const uint16_t *)at)[i - 1];
            if (index >= frames || index <= previous)
                return false;
        }
        return true;
    };
    if (const XAnimDeltaPart *d = p->delta)
    {
        // A part of size zero is skipped without looking for indices.
        if ((d->quat && d->quat->size && !deltaIndicesFit(XAnimDeltaQuatIndices(d->quat), d->quat->size)) ||
            (d->trans && d->trans->size && !deltaIndicesFit(XAnimDeltaTransIndices(d->trans), d->trans->size)))
            return "a delta frame index is out of order or past the frames";
    }
    // The count is tested first so that an empty list is never indexed at -1.
    if (p->notetrackCount < 1 || Scr_StringFromId(p->notetracks[p->notetrackCount - 1].name, 0) != std::string("end"))
        return "the last notetrack is not \"end\"";
    return "";
}
}   // namespace animwalk
