// The packed animation, from the file layout: categories, orders, key signs
// and the stream fill order.
#include "tools/animwriter/animwriter.h"

#include <math.h>

namespace aw
{
namespace
{
// Works out the component the file leaves out, so that the key has length 32767, rounded to
// nearest: z = 23170 alone gives 23170. The sum is 64-bit because three squares can exceed 32
// bits. Components already too long give 0 instead of the root of a negative number.
int16_t W(int x, int y, int z)
{
    long long r = 32767LL * 32767 - (long long)x * x - (long long)y * y - (long long)z * z;
    return r > 0 ? (int16_t)(int)floor(sqrt((double)r) + 0.5) : 0;
}

// Rotation categories: 0 none, 1 animated simple, 2 animated full, 3 single simple, 4 single full.
// Pack sorts the bones by this number.
int RotCategory(const Bone &bone)
{
    size_t n = bone.rot.keys.size();
    if (n == 0)
        return 0;
    if (bone.simple)
        return n == 1 ? 3 : 1;
    return n == 1 ? 4 : 2;
}

// Continues the numbering after the rotations: 5 animated with 8-bit keys, 6 animated with 16-bit
// keys, 7 one key, 8 none. The order of the tests matches Writer::Trans, so a track is classed as
// it is written.
int TransCategory(const TransTrack &track)
{
    if (track.keys.size() >= 2)
        return track.small == 1 ? 5 : 6;
    return track.hasOne ? 7 : 8;
}

// The indices of a track of `keys` keys: 0, 1, 2, ... when the file leaves
// them out.
std::vector<uint16_t> FrameList(const std::vector<uint16_t> &given, size_t keys, int frames)
{
    // Same rule as Writer::Indices. Here given must hold at least keys entries, as exactly that
    // many are copied.
    if ((long)keys < frames)
        return std::vector<uint16_t>(given.begin(), given.begin() + (long)keys);
    std::vector<uint16_t> all;
    for (size_t i = 0; i < keys; ++i)
        all.push_back((uint16_t)i);
    return all;
}

// Stored keys (z, w or x, y, z, w): the first negated for a flipped bone,
// each later one negated when its dot product with the key before is
// negative.
std::vector<int16_t> RotKeys(const std::vector<RotKey> &keys, bool simple, bool flip)
{
    std::vector<int16_t> out;
    size_t comps = simple ? 2 : 4;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        const RotKey &k = keys[i];
        std::vector<int16_t> key;
        if (simple)
            key = {k.z, W(0, 0, k.z)};
        else
            key = {k.x, k.y, k.z, W(k.x, k.y, k.z)};
        // The flip flag decides the sign of the first key only; it reaches the later keys through
        // the dot product.
        bool negate = flip;
        if (i > 0)
        {
            long long dot = 0;
            // The previous key is read back from out with its sign already settled, so a change of
            // sign carries on. With flip, (0, 32767) is stored as (0, -32767), and a following (0,
            // 32767) then has a negative dot product and is negated too.
            for (size_t c = 0; c < comps; ++c)
                dot += (long long)key[c] * out[out.size() - comps + c];
            negate = dot < 0;
        }
        for (int16_t v : key)
            out.push_back(negate ? (int16_t)-v : v);
    }
    return out;
}
} // namespace

Packed Pack(const AnimFile &file)
{
    Packed p;
    int frames = Frames(file);
    // The highest frame index, not the count: a looping file of 30 frames has 31 frames and gives
    // 30.
    p.numframes = (uint16_t)(frames - 1);
    p.small = frames <= 256;
    p.looping = file.looping ? 1 : 0;
    p.hasDelta = file.hasDelta ? 1 : 0;
    p.assetType = file.assetType;
    p.framerate = (float)file.frameRate;
    // Passes through the animation per second: 30 frames per second over numframes 30 gives 1. A
    // single frame gives 0 instead of a division by zero.
    p.frequency = p.numframes ? p.framerate / (float)p.numframes : 0.0f;

    const std::vector<Bone> &bones = file.bones;
    std::vector<size_t> rotOrder, transOrder;
    // Maps a bone's index in the file to its place in rotation order, which the translation
    // records use to name their bone.
    std::vector<int> position(bones.size());
    // One pass per category keeps file order within a category, and names follow the resulting
    // order.
    for (int cat = 0; cat <= 4; ++cat)
        for (size_t i = 0; i < bones.size(); ++i)
            if (RotCategory(bones[i]) == cat)
            {
                position[i] = (int)rotOrder.size();
                rotOrder.push_back(i);
                ++p.categoryCounts[cat];
            }
    // Walks rotOrder rather than the file, so bones of one translation category stay sorted by
    // their packed position.
    for (int cat = 5; cat <= 8; ++cat)
        for (size_t i : rotOrder)
            if (TransCategory(bones[i].trans) == cat)
            {
                transOrder.push_back(i);
                ++p.categoryCounts[cat];
            }
    for (size_t i : rotOrder)
        p.names.push_back(bones[i].name);

    // Stores one track's indices in one of three ways: bytes for a small animation, shorts for up
    // to 64 keys, else the whole list in frameIndices with a coarse table in shortStream. The list
    // must not be empty.
    auto indices = [&](const std::vector<uint16_t> &list) {
        size_t k = list.size() - 1;
        if (p.small)
            for (uint16_t v : list)
                p.byteStream.push_back((uint8_t)v);
        else if (k < 64)
            for (uint16_t v : list)
                p.shortStream.push_back((int16_t)v);
        else
        {
            p.frameIndices.insert(p.frameIndices.end(), list.begin(), list.end());
            // The table takes every 256th index below the last key, and the last one is added
            // after the loop. So 257 keys give entries 0 and 256, and 258 keys give 0, 256 and
            // 257, with no entry twice.
            for (size_t j = 0; j <= ((k - 1) >> 8); ++j)
                p.shortStream.push_back((int16_t)list[256 * j]);
            p.shortStream.push_back((int16_t)list[k]);
        }
    };

    // 1. Animated rotations, simple before full.
    for (int cat : {1, 2})
        for (size_t i : rotOrder)
        {
            const Bone &b = bones[i];
            if (RotCategory(b) != cat)
                continue;
            // Each animated track puts its key count less one into shortStream ahead of its
            // indices; the key values go to shortKeys.
            p.shortStream.push_back((int16_t)(b.rot.keys.size() - 1));
            std::vector<int16_t> keys = RotKeys(b.rot.keys, b.simple, b.flip);
            p.shortKeys.insert(p.shortKeys.end(), keys.begin(), keys.end());
            indices(FrameList(b.rot.frames, b.rot.keys.size(), frames));
        }
    // 2. Single rotations.
    for (int cat : {3, 4})
        for (size_t i : rotOrder)
        {
            const Bone &b = bones[i];
            if (RotCategory(b) != cat)
                continue;
            // A single key goes straight into shortStream without a size or index, as its category
            // already tells its length: two shorts when simple, four when full.
            std::vector<int16_t> keys = RotKeys(b.rot.keys, b.simple, b.flip);
            p.shortStream.insert(p.shortStream.end(), keys.begin(), keys.end());
        }
    // 3.-5. Translations.
    for (size_t i : transOrder)
    {
        const TransTrack &t = bones[i].trans;
        // Written for every bone, including those in category 8, which add nothing else.
        p.byteStream.push_back((uint8_t)position[i]);
        int cat = TransCategory(t);
        if (cat == 5 || cat == 6)
        {
            p.shortStream.push_back((int16_t)(t.keys.size() - 1));
            // Scaling the size here leaves value = min + q * scaled size: size 510 with 8-bit keys
            // is stored as about 2, so q = 100 adds about 200.
            float scale = cat == 5 ? 1.0f / 255.0f : 1.0f / 65535.0f;
            for (float f : t.mins)
                p.floatStream.push_back(f);
            for (float f : t.size)
                p.floatStream.push_back(f * scale);
            for (const TransKey &key : t.keys)
                for (uint16_t q : key.q)
                {
                    if (cat == 5)
                        p.byteKeys.push_back((uint8_t)q);
                    else
                        p.shortKeys.push_back((int16_t)q);
                }
            indices(FrameList(t.frames, t.keys.size(), frames));
        }
        else if (cat == 7)
            for (float f : t.one)
                p.floatStream.push_back(f);
    }

    // Frames become fractions of the animation: frame 15 with numframes 30 gives 0.5. With a
    // single frame each note lies at 0.
    for (const Notetrack &note : file.notetracks)
        p.notetracks.push_back({note.name, p.numframes ? (float)note.frame / (float)p.numframes : 0.0f});
    p.notetracks.push_back({"end", 1.0f});

    if (file.hasDelta)
    {
        const DeltaRot &rot = file.deltaRot;
        if (!rot.z.empty())
        {
            p.hasDeltaRot = true;
            p.deltaRotSize = (uint16_t)(rot.z.size() - 1);
            // Wrapped as simple keys so that RotKeys adds w and settles the signs; root motion has
            // no flip flag.
            std::vector<RotKey> keys;
            for (int16_t z : rot.z)
            {
                RotKey key;
                key.z = z;
                keys.push_back(key);
            }
            p.deltaRotKeys = RotKeys(keys, true, false);
            // Root motion keeps its indices in lists of its own at 16 bits, whatever p.small says,
            // and does not go through the shared streams.
            if (rot.z.size() > 1)
                p.deltaRotIndices = FrameList(rot.frames, rot.z.size(), frames);
        }
        const TransTrack &t = file.deltaTrans;
        if (t.keys.size() >= 2)
        {
            p.hasDeltaTrans = true;
            p.deltaTransSize = (uint16_t)(t.keys.size() - 1);
            p.deltaTransSmall = t.small == 1 ? 1 : 0;
            float scale = t.small == 1 ? 1.0f / 255.0f : 1.0f / 65535.0f;
            for (int k = 0; k < 3; ++k)
            {
                p.deltaTrans[k] = t.mins[k];
                p.deltaTransScale[k] = t.size[k] * scale;
            }
            for (const TransKey &key : t.keys)
                for (uint16_t q : key.q)
                    p.deltaTransKeys.push_back(t.small == 1 ? (uint8_t)q : q);
            p.deltaTransIndices = FrameList(t.frames, t.keys.size(), frames);
        }
        else if (t.hasOne)
        {
            // deltaTransSize stays 0, which marks deltaTrans as the translation itself and not a
            // minimum.
            p.hasDeltaTrans = true;
            for (int k = 0; k < 3; ++k)
                p.deltaTrans[k] = t.one[k];
        }
    }
    return p;
}
} // namespace aw
