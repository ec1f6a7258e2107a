// Loose animation files: "xanim/<name>", version 17, read and packed into the
// streams the blend pass walks. The whole file is checked (every count,
// frame index and read against its length) before anything is allocated or
// interned, so a damaged file costs nothing but its error.
#include "animation/xanim_data_local.h"

#include <math.h>
#include <string.h>

#include "animation/xmodel_local.h"
#include "core/core.h"
#include "script/script.h"

namespace
{
// Both stay null until XAnim_SetFileHooks. XAnim_ReadFile and XAnim_FreeFile each test only their
// own hook, so the two must be set as a pair, or a buffer read by one side would be released by
// the other.
XAnimReadFileFn xanim_readFile = nullptr;
XAnimFreeFileFn xanim_freeFile = nullptr;

// A track as the file gives it: raw bytes inside the file image, checked.
struct XAnimRawTrack
{
    int keys;                   // m
    // This and data point into the copy of the file held by XAnimLoadFile, so that copy has to
    // outlive every use of the track.
    const uint8_t *indices;     // m frame indices; null when the keys are every frame
    const uint8_t *data;        // the keys as stored
    uint8_t small;              // translations: 1 for 8-bit keys
    float mins[3];
    float size[3];              // as stored, not yet scaled
    // One of the XANIM_ROT_ or XANIM_TRANS_ values, also used as the index into categoryCounts. A
    // delta rotation leaves it at 0, as XAnim_BuildDelta goes by the key count alone.
    int category;
};

struct XAnimRawBone
{
    const char *name;
    bool flip;
    bool simple;
    XAnimRawTrack rot;
    XAnimRawTrack trans;
    // Set by XAnim_Pack and written as one byte per bone, which fits because XANIM_MAX_BONES keeps
    // positions at 254 or less.
    int rotPos;                 // position in rotation order
};

struct XAnimRawNote
{
    const char *name;
    uint16_t frame;
};

struct XAnimFileLoad
{
    const char *name;
    XModelReader reader;
    // Number of valid frame indices, one more than the numframes stored in the record.
    int frames;
    bool small;                 // u8 frame indices
    bool looping;
    bool hasDelta;
    uint8_t assetType;
    int16_t frameRate;
    int boneCount;
    XAnimRawBone *bones;        // from the temporary hunk
    XAnimRawTrack deltaRot;
    XAnimRawTrack deltaTrans;
    int noteCount;
    XAnimRawNote *notes;        // from the temporary hunk
};

// Builds the value byte by byte, low byte first, so p may be unaligned and the host's byte order
// does not matter: 0x34, 0x12 gives 0x1234.
uint16_t XAnim_Raw16(const uint8_t *p)
{
    return (uint16_t)(p[0] | p[1] << 8);
}

// Puts the bits together low byte first and copies them into the float, which avoids reading an
// unaligned address through a float pointer.
float XAnim_RawF32(const uint8_t *p)
{
    uint32_t bits = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
    float value;
    memcpy(&value, &bits, 4);
    return value;
}

// Frame of key i. A track without stored indices has a key on every frame, so key i lies on frame
// i.
int XAnim_IndexOf(const XAnimFileLoad &load, const XAnimRawTrack &track, int i)
{
    if (!track.indices)
        return i;
    return load.small ? track.indices[i] : XAnim_Raw16(track.indices + 2 * i);
}

// The m frame indices of a track of m >= 2 keys: stored only when m is below
// the frame count, then ascending and inside it; more keys than frames
// cannot be placed.
bool XAnim_ReadIndices(XAnimFileLoad *load, XAnimRawTrack *track)
{
    track->indices = nullptr;
    if (track->keys > load->frames)
        return false;
    // A full track stores no indices, so nothing is consumed here and the null pointer tells
    // XAnim_IndexOf to answer with i.
    if (track->keys == load->frames)
        return true;
    int width = load->small ? 1 : 2;
    track->indices = (const uint8_t *)XModelReader_Bytes(&load->reader, track->keys * width);
    if (load->reader.bad)
        return false;
    // Starting at -1 lets frame 0 through as the first index. The comparison below is strict, so a
    // repeated frame is refused as well as a descending one.
    int previous = -1;
    for (int i = 0; i < track->keys; ++i)
    {
        int index = XAnim_IndexOf(*load, *track, i);
        if (index <= previous || index >= load->frames)
            return false;
        previous = index;
    }
    return true;
}

// Reads the count, then any indices, then the keys. A simple key is z alone (2 bytes), a full one
// x, y, z (6 bytes); w is not in the file and is derived when the keys are packed.
bool XAnim_ReadRotTrack(XAnimFileLoad *load, XAnimRawTrack *track, bool simple)
{
    memset(track, 0, sizeof(*track));
    track->keys = XModelReader_U16(&load->reader);
    int keyBytes = simple ? 2 : 6;
    // A single key has no frame index in the file, so only tracks of two or more keys go on to
    // read them.
    if (track->keys >= 2 && !XAnim_ReadIndices(load, track))
        return false;
    track->data = (const uint8_t *)XModelReader_Bytes(&load->reader, track->keys * keyBytes);
    if (track->keys == 0)
        track->category = XANIM_ROT_NONE;
    else if (simple)
        track->category = track->keys == 1 ? XANIM_ROT_SIMPLE_ONE : XANIM_ROT_SIMPLE;
    else
        track->category = track->keys == 1 ? XANIM_ROT_FULL_ONE : XANIM_ROT_FULL;
    return !load->reader.bad;
}

bool XAnim_ReadTransTrack(XAnimFileLoad *load, XAnimRawTrack *track)
{
    memset(track, 0, sizeof(*track));
    XModelReader *reader = &load->reader;
    track->keys = XModelReader_U16(reader);
    if (track->keys == 0)
    {
        track->category = XANIM_TRANS_NONE;
        return !reader->bad;
    }
    if (track->keys == 1)
    {
        // A lone translation is three plain floats. It returns before the indices, the size flag
        // and the mins and size, none of which the file holds for it.
        track->data = (const uint8_t *)XModelReader_Bytes(reader, 12);
        track->category = XANIM_TRANS_ONE;
        return !reader->bad;
    }
    if (!XAnim_ReadIndices(load, track))
        return false;
    // Any value other than 1 selects 16-bit keys.
    track->small = XModelReader_U8(reader) == 1 ? 1 : 0;
    for (float &f : track->mins)
        f = XModelReader_F32(reader);
    for (float &f : track->size)
        f = XModelReader_F32(reader);
    // Three components per key: 10 keys take 30 bytes when small and 60 when wide.
    track->data = (const uint8_t *)XModelReader_Bytes(reader, track->keys * 3 * (track->small ? 1 : 2));
    track->category = track->small ? XANIM_TRANS_SMALL : XANIM_TRANS_WIDE;
    return !reader->bad;
}

// A delta rotation has no simple bit: its keys are one 16-bit z each, as in a simple bone track,
// and XAnim_BuildDelta later expands them the same way.
bool XAnim_ReadDeltaRotTrack(XAnimFileLoad *load, XAnimRawTrack *track)
{
    memset(track, 0, sizeof(*track));
    track->keys = XModelReader_U16(&load->reader);
    if (track->keys >= 2 && !XAnim_ReadIndices(load, track))
        return false;
    track->data = (const uint8_t *)XModelReader_Bytes(&load->reader, 2 * track->keys);
    return !load->reader.bad;
}

enum XAnimReadResult
{
    XANIM_READ_OK,
    XANIM_READ_CORRUPT,
    XANIM_READ_TOO_MANY_BONES,
    XANIM_READ_TOO_MANY_NOTETRACKS,
};

// Reads everything after the version in the order the file stores it, so the calls cannot be
// rearranged. Only the temporary hunk is allocated from; the tracks themselves stay in the file
// image.
XAnimReadResult XAnim_ReadBody(XAnimFileLoad *load, HunkUser *temp)
{
    XModelReader *reader = &load->reader;
    uint16_t frameCount = XModelReader_U16(reader);
    int16_t boneCount = (int16_t)XModelReader_U16(reader);
    uint8_t flags = XModelReader_U8(reader);
    load->assetType = XModelReader_U8(reader);
    load->frameRate = (int16_t)XModelReader_U16(reader);
    if (reader->bad || boneCount < 0)
        return XANIM_READ_CORRUPT;
    // Stored before the limit is tested because XAnimLoadFile prints it in the error for too many
    // bones.
    load->boneCount = boneCount;
    if (boneCount > XANIM_MAX_BONES)
        return XANIM_READ_TOO_MANY_BONES;
    load->looping = (flags & 1) != 0;
    load->hasDelta = (flags & 2) != 0;
    // A looping animation has one more frame index than its stored count: 30 looping frames give
    // 31 here and numframes 30. The largest case, 65535 looping, gives 65536 frames whose last
    // index, 65535, still fits 16 bits.
    load->frames = frameCount + (load->looping ? 1 : 0);
    // Zero frames would leave no valid index and make frames - 1 negative when XAnim_Pack stores
    // numframes.
    if (load->frames == 0)
        return XANIM_READ_CORRUPT;
    // Has to be set before the first track is read, since it decides whether an index takes one
    // byte or two in the file.
    load->small = load->frames <= XANIM_SMALL_INDEX_FRAMES;

    if (load->hasDelta)
    {
        if (!XAnim_ReadDeltaRotTrack(load, &load->deltaRot) || !XAnim_ReadTransTrack(load, &load->deltaTrans))
            return XANIM_READ_CORRUPT;
    }

    int n = load->boneCount;
    // Asks for at least one element so that an animation without bones does not request zero
    // bytes.
    load->bones = (XAnimRawBone *)Hunk_UserAlloc(temp, (int)sizeof(XAnimRawBone) * (n ? n : 1), 4);
    if (n)
    {
        // One bit per bone, rounded up to whole bytes: 8 bones take 1 byte, 9 take 2.
        int bitBytes = (n - 1) / 8 + 1;
        const uint8_t *flipBits = (const uint8_t *)XModelReader_Bytes(reader, bitBytes);
        const uint8_t *simpleBits = (const uint8_t *)XModelReader_Bytes(reader, bitBytes);
        if (reader->bad)
            return XANIM_READ_CORRUPT;
        for (int i = 0; i < n; ++i)
        {
            XAnimRawBone &bone = load->bones[i];
            // Bone 10 is bit 2 of byte 1, since 10 >> 3 is 1 and 10 & 7 is 2.
            bone.flip = (flipBits[i >> 3] & (1 << (i & 7))) != 0;
            bone.simple = (simpleBits[i >> 3] & (1 << (i & 7))) != 0;
        }
    }
    // The names of all bones come before the first track, so they need a loop of their own. A
    // failed read here is caught by the check in the track readers.
    for (int i = 0; i < n; ++i)
        load->bones[i].name = XModelReader_String(reader);
    for (int i = 0; i < n; ++i)
    {
        XAnimRawBone &bone = load->bones[i];
        if (!XAnim_ReadRotTrack(load, &bone.rot, bone.simple) || !XAnim_ReadTransTrack(load, &bone.trans))
            return XANIM_READ_CORRUPT;
    }

    load->noteCount = XModelReader_U8(reader);
    if (reader->bad)
        return XANIM_READ_CORRUPT;
    if (load->noteCount > XANIM_MAX_FILE_NOTETRACKS)
        return XANIM_READ_TOO_MANY_NOTETRACKS;
    load->notes = (XAnimRawNote *)Hunk_UserAlloc(temp, (int)sizeof(XAnimRawNote) * (load->noteCount + 1), 4);
    for (int i = 0; i < load->noteCount; ++i)
    {
        load->notes[i].name = XModelReader_String(reader);
        load->notes[i].frame = XModelReader_U16(reader);
        // Keeping the frame below load->frames also keeps the notetrack time at 1 or less: with 31
        // frames the last allowed frame is 30, and 30 / 30 is 1.
        if (reader->bad || load->notes[i].frame >= load->frames)
            return XANIM_READ_CORRUPT;
    }
    return reader->bad ? XANIM_READ_CORRUPT : XANIM_READ_OK;
}

// Stream sizes of the packed record, from the tracks.
struct XAnimStreamSizes
{
    // The totals are full ints so that XAnimLoadFile can compare them with the limits before
    // XAnim_Pack narrows some of them to 16 bits.
    int bytes;
    int shorts;
    int floats;
    int shortKeys;
    int byteKeys;
    int frameIndices;
    int mostKeys;   // of the bones' animated tracks
};

// Space for the indices of a track whose last key is k; it must match XAnim_FillIndices branch for
// branch. In the last branch k = 600 gives 601 frame indices and (599 >> 8) + 2 = 4 shorts: three
// coarse entries and the last key's.
void XAnim_CountIndices(const XAnimFileLoad &load, int k, XAnimStreamSizes *sizes)
{
    if (load.small)
        sizes->bytes += k + 1;
    else if (k < XANIM_COARSE_MIN_KEYS - 1)
        sizes->shorts += k + 1;
    else
    {
        sizes->frameIndices += k + 1;
        sizes->shorts += ((k - 1) >> 8) + 2;
    }
}

// Counts exactly what the fill passes of XAnim_Pack write. The cursors there have no end check, so
// a change to what one side writes or counts needs the same change on the other.
void XAnim_CountStreams(const XAnimFileLoad &load, XAnimStreamSizes *sizes)
{
    memset(sizes, 0, sizeof(*sizes));
    for (int i = 0; i < load.boneCount; ++i)
    {
        const XAnimRawBone &bone = load.bones[i];
        if (bone.rot.keys > sizes->mostKeys)
            sizes->mostKeys = bone.rot.keys;
        if (bone.trans.keys > sizes->mostKeys)
            sizes->mostKeys = bone.trans.keys;
        int k = bone.rot.keys - 1;
        switch (bone.rot.category)
        {
        case XANIM_ROT_SIMPLE:
        case XANIM_ROT_FULL:
            // One short for the key count minus one; the keys go to shortKeys with w added, so 2
            // or 4 values each instead of the file's 1 or 3.
            sizes->shorts += 1;
            sizes->shortKeys += bone.rot.keys * (bone.rot.category == XANIM_ROT_SIMPLE ? 2 : 4);
            XAnim_CountIndices(load, k, sizes);
            break;
        // A single rotation puts its whole key in the short stream, z, w here and x, y, z, w
        // below, with no count or index.
        case XANIM_ROT_SIMPLE_ONE:
            sizes->shorts += 2;
            break;
        case XANIM_ROT_FULL_ONE:
            sizes->shorts += 4;
            break;
        default:
            break;
        }
        k = bone.trans.keys - 1;
        // The bone's rotation position, written even for a bone without translation.
        sizes->bytes += 1;
        switch (bone.trans.category)
        {
        case XANIM_TRANS_SMALL:
        case XANIM_TRANS_WIDE:
            sizes->shorts += 1;
            // Three mins and three scaled sizes.
            sizes->floats += 6;
            if (bone.trans.category == XANIM_TRANS_SMALL)
                sizes->byteKeys += 3 * bone.trans.keys;
            else
                sizes->shortKeys += 3 * bone.trans.keys;
            XAnim_CountIndices(load, k, sizes);
            break;
        case XANIM_TRANS_ONE:
            sizes->floats += 3;
            break;
        default:
            break;
        }
    }
}

// Cursors of the fill pass, each advancing on its own.
struct XAnimCursors
{
    uint8_t *bytes;
    int16_t *shorts;
    float *floats;
    int16_t *shortKeys;
    uint8_t *byteKeys;
    uint16_t *frameIndices;
};

void XAnim_FillIndices(const XAnimFileLoad &load, const XAnimRawTrack &track, XAnimCursors *at)
{
    int k = track.keys - 1;
    if (load.small)
    {
        for (int i = 0; i <= k; ++i)
            *at->bytes++ = (uint8_t)XAnim_IndexOf(load, track, i);
    }
    else if (k < XANIM_COARSE_MIN_KEYS - 1)
    {
        // The cast keeps the 16 bits of an index above 32767 but makes it negative as a short, so
        // it has to be read back as unsigned.
        for (int i = 0; i <= k; ++i)
            *at->shorts++ = (int16_t)XAnim_IndexOf(load, track, i);
    }
    else
    {
        for (int i = 0; i <= k; ++i)
            *at->frameIndices++ = (uint16_t)XAnim_IndexOf(load, track, i);
        // Using k - 1 keeps the last key from being listed twice when k is a multiple of 256: k =
        // 512 gives i = 0 and 1 here, and the line after the loop adds key 512 itself.
        for (int i = 0; i <= (k - 1) >> 8; ++i)
            *at->shorts++ = (int16_t)XAnim_IndexOf(load, track, i * XANIM_COARSE_STEP);
        *at->shorts++ = (int16_t)XAnim_IndexOf(load, track, k);
    }
}

// Negates in unsigned arithmetic, where wrapping is defined. 5 becomes -5, while -32768 has no
// positive counterpart and stays as it is.
int16_t XAnim_Negate(int16_t v)
{
    return (int16_t)(uint16_t)(0u - (uint16_t)v);
}

// Keys of a rotation track in their stored form (z, w or x, y, z, w), w
// derived; the first key is negated for a flipped bone, every later one when
// it points away from the key before it.
void XAnim_FillRotKeys(const XAnimRawTrack &track, bool simple, bool flip, int16_t *out)
{
    // comps counts output values per key, stride counts file bytes per key; they differ because w
    // is missing from the file.
    int comps = simple ? 2 : 4;
    int stride = simple ? 2 : 6;
    // Points at the key already written to out, after any change of sign, so each comparison
    // follows the signs chosen so far.
    const int16_t *previous = nullptr;
    for (int i = 0; i < track.keys; ++i)
    {
        const uint8_t *raw = track.data + stride * i;
        int x = simple ? 0 : (int16_t)XAnim_Raw16(raw);
        int y = simple ? 0 : (int16_t)XAnim_Raw16(raw + 2);
        int z = (int16_t)XAnim_Raw16(simple ? raw : raw + 4);
        int16_t w = XAnim_DeriveW(x, y, z);
        int16_t *key = out + comps * i;
        if (simple)
        {
            key[0] = (int16_t)z;
            key[1] = w;
        }
        else
        {
            key[0] = (int16_t)x;
            key[1] = (int16_t)y;
            key[2] = (int16_t)z;
            key[3] = w;
        }
        // A quaternion and its negative are the same rotation, but blending between opposite signs
        // takes the long way round. Flip acts on the first key and spreads through the dot
        // product: with z = 0 twice, (0, 32767) is flipped to (0, -32767), the next dot is
        // negative, and the second key becomes (0, -32767) too.
        bool negate = flip;
        if (previous)
        {
            // Needs 64 bits: each product can reach 2^30, and a few of them added together exceed
            // a 32-bit int.
            int64_t dot = 0;
            for (int c = 0; c < comps; ++c)
                dot += (int64_t)key[c] * previous[c];
            negate = dot < 0;
        }
        if (negate)
        {
            for (int c = 0; c < comps; ++c)
                key[c] = XAnim_Negate(key[c]);
        }
        previous = key;
    }
}

// Moves the cursor of the key stream it writes, unlike XAnim_FillRotKeys, whose caller does that.
void XAnim_FillTransKeys(const XAnimRawTrack &track, XAnimCursors *at)
{
    int count = 3 * track.keys;
    if (track.small)
    {
        memcpy(at->byteKeys, track.data, (size_t)count);
        at->byteKeys += count;
        return;
    }
    for (int i = 0; i < count; ++i)
        *at->shortKeys++ = (int16_t)XAnim_Raw16(track.data + 2 * i);
}

// Divides the range by the largest key value, so that key * size gives the offset from mins
// directly. A small track of size 51 gets 0.2 per step, and key 255 gives 51 again.
void XAnim_ScaledSize(const XAnimRawTrack &track, float *out)
{
    float scale = track.small ? 1.0f / 255.0f : 1.0f / 65535.0f;
    for (int k = 0; k < 3; ++k)
        out[k] = track.size[k] * scale;
}

// The zero fill is relied on: streams and delta parts that are not needed stay null, and
// categoryCounts can be counted up from 0. The allocator must return a usable block, as the result
// goes straight to memset.
void *XAnim_Alloc(XAnimAllocFn alloc, int size)
{
    void *block = alloc(size);
    memset(block, 0, (size_t)size);
    return block;
}

XAnimDeltaPart *XAnim_BuildDelta(const XAnimFileLoad &load, XAnimAllocFn alloc)
{
    XAnimDeltaPart *delta = (XAnimDeltaPart *)XAnim_Alloc(alloc, sizeof(XAnimDeltaPart));
    int width = load.small ? 1 : 2;
    const XAnimRawTrack &rot = load.deltaRot;
    if (rot.keys)
    {
        // For several keys: 4 bytes before the union, 4 for u.frames, then the indices, so 10 keys
        // with byte indices take 18. The numbers must agree with the struct, because the indices
        // are written directly behind u.frames.
        int size = rot.keys == 1 ? (int)sizeof(XAnimDeltaPartQuat) : 4 + 4 + width * rot.keys;
        XAnimDeltaPartQuat *quat = (XAnimDeltaPartQuat *)XAnim_Alloc(alloc, size);
        // Key count minus one, so 0 goes with the single key held in frame0 and anything higher
        // with the frames pointer.
        quat->size = (uint16_t)(rot.keys - 1);
        int16_t *keys = quat->u.frame0;
        if (rot.keys > 1)
        {
            quat->u.frames.frames = (int16_t(*)[2])XAnim_Alloc(alloc, 4 * rot.keys);
            keys = quat->u.frames.frames[0];
            uint8_t *indices = (uint8_t *)(&quat->u.frames + 1);
            for (int i = 0; i < rot.keys; ++i)
            {
                int index = XAnim_IndexOf(load, rot, i);
                if (load.small)
                    indices[i] = (uint8_t)index;
                else
                    ((uint16_t *)(void *)indices)[i] = (uint16_t)index;
            }
        }
        // The delta rotation is always z, w and has no flip bit, hence the fixed arguments.
        XAnim_FillRotKeys(rot, true, false, keys);
        delta->quat = quat;
    }
    const XAnimRawTrack &move = load.deltaTrans;
    if (move.keys)
    {
        // The 28 covers mins (12), size (12) and the frames pointer (4); the indices follow it, as
        // in the rotation part.
        int size = move.keys == 1 ? (int)sizeof(XAnimDeltaPartTrans) : 4 + 28 + width * move.keys;
        XAnimDeltaPartTrans *trans = (XAnimDeltaPartTrans *)XAnim_Alloc(alloc, size);
        trans->size = (uint16_t)(move.keys - 1);
        if (move.keys == 1)
        {
            for (int k = 0; k < 3; ++k)
                trans->u.frame0[k] = XAnim_RawF32(move.data + 4 * k);
        }
        else
        {
            trans->smallTrans = move.small;
            for (int k = 0; k < 3; ++k)
                trans->u.frames.mins[k] = move.mins[k];
            float scaled[3];
            XAnim_ScaledSize(move, scaled);
            for (int k = 0; k < 3; ++k)
                trans->u.frames.size[k] = scaled[k];
            int count = 3 * move.keys;
            if (move.small)
            {
                uint8_t *keys = (uint8_t *)XAnim_Alloc(alloc, count);
                memcpy(keys, move.data, (size_t)count);
                trans->u.frames.frames = keys;
            }
            else
            {
                uint16_t *keys = (uint16_t *)XAnim_Alloc(alloc, 2 * count);
                // Wide keys are copied value by value because the file bytes are low byte first
                // and may be unaligned; small keys can be copied whole.
                for (int i = 0; i < count; ++i)
                    keys[i] = XAnim_Raw16(move.data + 2 * i);
                trans->u.frames.frames = keys;
            }
            uint8_t *indices = (uint8_t *)(&trans->u.frames + 1);
            for (int i = 0; i < move.keys; ++i)
            {
                int index = XAnim_IndexOf(load, move, i);
                if (load.small)
                    indices[i] = (uint8_t)index;
                else
                    ((uint16_t *)(void *)indices)[i] = (uint16_t)index;
            }
        }
        delta->trans = trans;
    }
    return delta;
}

// Sorts the bones into rotation order, fills the streams and returns the
// record.
XAnimParts *XAnim_Pack(XAnimFileLoad *load, const XAnimStreamSizes &sizes, XAnimAllocFn alloc, HunkUser *temp)
{
    int n = load->boneCount;
    XAnimParts *parts = (XAnimParts *)XAnim_Alloc(alloc, sizeof(XAnimParts));
    // The index of the last frame, not the number of frames. It is 0 for a single frame, which the
    // divisions below have to guard against.
    parts->numframes = (uint16_t)(load->frames - 1);
    parts->looping = load->looping ? 1 : 0;
    parts->hasDelta = load->hasDelta ? 1 : 0;
    parts->numBones = (uint8_t)n;
    parts->assetType = load->assetType;
    parts->framerate = (float)load->frameRate;
    // Passes through the animation per second: 30 frames per second over numframes 60 gives 0.5.
    parts->frequency = parts->numframes ? parts->framerate / (float)parts->numframes : 0.0f;
    if (load->hasDelta)
        parts->delta = XAnim_BuildDelta(*load, alloc);

    // Rotation order: category, then file index; translation order:
    // category, then rotation position.
    int *rotOrder = (int *)Hunk_UserAlloc(temp, 4 * (n ? n : 1), 4);
    int *transOrder = (int *)Hunk_UserAlloc(temp, 4 * (n ? n : 1), 4);
    int pos = 0;
    // One sweep per category gives a stable order, bones of the same category staying in file
    // order. The rotation categories must be consecutive for this, and so must the translation
    // ones in the loop below.
    for (int cat = XANIM_ROT_NONE; cat <= XANIM_ROT_FULL_ONE; ++cat)
    {
        for (int i = 0; i < n; ++i)
        {
            if (load->bones[i].rot.category != cat)
                continue;
            load->bones[i].rotPos = pos;
            rotOrder[pos++] = i;
            ++parts->categoryCounts[cat];
        }
    }
    pos = 0;
    for (int cat = XANIM_TRANS_SMALL; cat <= XANIM_TRANS_NONE; ++cat)
    {
        for (int r = 0; r < n; ++r)
        {
            if (load->bones[rotOrder[r]].trans.category != cat)
                continue;
            transOrder[pos++] = rotOrder[r];
            // The same array holds rotation and translation counts, so every bone is counted
            // twice, once under each kind.
            ++parts->categoryCounts[cat];
        }
    }

    if (n)
    {
        parts->names = (uint16_t *)XAnim_Alloc(alloc, 2 * n);
        // Names are stored in rotation order, so the position bytes in the byte stream index this
        // array too.
        for (int r = 0; r < n; ++r)
            parts->names[r] = Scr_InternString(load->bones[rotOrder[r]].name, 0, 0);
    }
    parts->notetrackCount = (uint8_t)(load->noteCount + 1);
    parts->notetracks = (XAnimNotifyInfo *)XAnim_Alloc(alloc, (int)sizeof(XAnimNotifyInfo) * parts->notetrackCount);
    for (int i = 0; i < load->noteCount; ++i)
    {
        parts->notetracks[i].name = Scr_InternString(load->notes[i].name, 0, 0);
        // Frame as a fraction of the whole: frame 15 with numframes 30 gives 0.5.
        parts->notetracks[i].time =
            parts->numframes ? (float)load->notes[i].frame / (float)parts->numframes : 0.0f;
    }
    parts->notetracks[load->noteCount].name = Scr_InternString("end", 0, 0);
    parts->notetracks[load->noteCount].time = 1.0f;

    // The narrowing casts lose nothing, as XAnimLoadFile has refused totals above 0xffff. The
    // shortKeys and frameIndices totals have no such limit and are stored without a cast.
    parts->byteStreamCount = (uint16_t)sizes.bytes;
    parts->shortStreamCount = (uint16_t)sizes.shorts;
    parts->floatStreamCount = (uint16_t)sizes.floats;
    parts->byteKeysCount = (uint16_t)sizes.byteKeys;
    parts->shortKeysCount = sizes.shortKeys;
    parts->frameIndicesCount = sizes.frameIndices;
    if (sizes.bytes)
        parts->byteStream = (uint8_t *)XAnim_Alloc(alloc, sizes.bytes);
    if (sizes.shorts)
        parts->shortStream = (int16_t *)XAnim_Alloc(alloc, 2 * sizes.shorts);
    if (sizes.floats)
        parts->floatStream = (float *)XAnim_Alloc(alloc, 4 * sizes.floats);
    if (sizes.shortKeys)
        parts->shortKeys = (int16_t *)XAnim_Alloc(alloc, 2 * sizes.shortKeys);
    if (sizes.byteKeys)
        parts->byteKeys = (uint8_t *)XAnim_Alloc(alloc, sizes.byteKeys);
    if (sizes.frameIndices)
        parts->frameIndices = (uint16_t *)XAnim_Alloc(alloc, 2 * sizes.frameIndices);

    // The passes below share these cursors, so their order is the layout of the streams: in the
    // shorts, animated rotations come first, then single rotations, then translations.
    XAnimCursors at = {parts->byteStream, parts->shortStream, parts->floatStream,
                       parts->shortKeys,  parts->byteKeys,    parts->frameIndices};
    // Animated rotations (categories 1 and 2 are adjacent in rotation order).
    for (int r = 0; r < n; ++r)
    {
        const XAnimRawBone &bone = load->bones[rotOrder[r]];
        int cat = bone.rot.category;
        if (cat != XANIM_ROT_SIMPLE && cat != XANIM_ROT_FULL)
            continue;
        bool simple = cat == XANIM_ROT_SIMPLE;
        *at.shorts++ = (int16_t)(bone.rot.keys - 1);
        // The cursor is passed by value here, so the next line has to advance it by the same
        // number of values.
        XAnim_FillRotKeys(bone.rot, simple, bone.flip, at.shortKeys);
        at.shortKeys += bone.rot.keys * (simple ? 2 : 4);
        // Comes after the count was written, since indices may go to the short stream as well and
        // belong behind it.
        XAnim_FillIndices(*load, bone.rot, &at);
    }
    // Single rotations.
    for (int r = 0; r < n; ++r)
    {
        const XAnimRawBone &bone = load->bones[rotOrder[r]];
        int cat = bone.rot.category;
        if (cat != XANIM_ROT_SIMPLE_ONE && cat != XANIM_ROT_FULL_ONE)
            continue;
        bool simple = cat == XANIM_ROT_SIMPLE_ONE;
        XAnim_FillRotKeys(bone.rot, simple, bone.flip, at.shorts);
        at.shorts += simple ? 2 : 4;
    }
    // Translations in translation order: animated, single, none.
    for (int t = 0; t < n; ++t)
    {
        // The position byte precedes any byte indices of the same track, so both are read from one
        // stream in sequence.
        const XAnimRawBone &bone = load->bones[transOrder[t]];
        *at.bytes++ = (uint8_t)bone.rotPos;
        switch (bone.trans.category)
        {
        case XANIM_TRANS_SMALL:
        case XANIM_TRANS_WIDE:
        {
            *at.shorts++ = (int16_t)(bone.trans.keys - 1);
            for (int k = 0; k < 3; ++k)
                *at.floats++ = bone.trans.mins[k];
            // Writes three floats at the cursor without moving it.
            XAnim_ScaledSize(bone.trans, at.floats);
            at.floats += 3;
            XAnim_FillTransKeys(bone.trans, &at);
            XAnim_FillIndices(*load, bone.trans, &at);
            break;
        }
        case XANIM_TRANS_ONE:
            for (int k = 0; k < 3; ++k)
                *at.floats++ = XAnim_RawF32(bone.trans.data + 4 * k);
            break;
        default:
            break;
        }
    }
    return parts;
}

void XAnim_PrintCorrupt(const char *name)
{
    Com_PrintError(CON_CHANNEL_ANIM, "ERROR: xanim '%s' is corrupt\n", name);
}
} // namespace

void XAnim_SetFileHooks(XAnimReadFileFn read, XAnimFreeFileFn release)
{
    xanim_readFile = read;
    xanim_freeFile = release;
}

int XAnim_ReadFile(const char *path, void **buffer)
{
    return xanim_readFile ? xanim_readFile(path, buffer) : FS_ReadFile(path, buffer);
}

// Accepts null, as a read of length 0 may have left the buffer pointer unset.
void XAnim_FreeFile(void *buffer)
{
    if (!buffer)
        return;
    if (xanim_freeFile)
        xanim_freeFile(buffer);
    else
        FS_FreeFile(buffer);
}

// Solves x² + y² + z² + w² = 32767² for w, rounded to nearest: z = 19660 with x = y = 0 gives
// 26214. If the three are already too long, the result is 0. The squares are taken in 64 bits
// because their sum can pass the 32-bit range, and w never comes out negative.
int16_t XAnim_DeriveW(int x, int y, int z)
{
    long long radicand = 32767LL * 32767 - (long long)x * x - (long long)y * y - (long long)z * z;
    return radicand > 0 ? (int16_t)(int)floor(sqrt((double)radicand) + 0.5) : 0;
}

// Gives a record with its name field still null, which the caller fills in, or null after printing
// an error. Nothing is taken from alloc until the file has passed all its checks.
XAnimParts *XAnimLoadFile(const char *name, XAnimAllocFn alloc)
{
    char path[XANIM_PATH_SIZE];
    // The prefix and the terminator leave 57 characters for the name.
    if (Com_sprintf(path, sizeof(path), "xanim/%s", name) < 0)
    {
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: filename '%s' too long\n", path);
        return nullptr;
    }
    void *buffer = nullptr;
    int length = XAnim_ReadFile(path, &buffer);
    if (length < 0)
    {
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: xanim '%s' not found\n", name);
        return nullptr;
    }
    if (length == 0)
    {
        XAnim_FreeFile(buffer);
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: xanim '%s' has 0 length\n", name);
        return nullptr;
    }
    // The file lies in low temporary memory, under which the caller's
    // allocator (often the low permanent hunk) cannot take the record while
    // the file is out: the body is read from a copy and the file released.
    void *bytes = Z_Malloc(length);
    memcpy(bytes, buffer, (size_t)length);
    XAnim_FreeFile(buffer);
    XAnimFileLoad load;
    memset(&load, 0, sizeof(load));
    load.name = name;
    XModelReader_Init(&load.reader, bytes, length);
    int version = XModelReader_U16(&load.reader);
    // Tested before the version so that a file too short to hold one is reported as corrupt, not
    // as out of date.
    if (load.reader.bad)
    {
        XAnim_PrintCorrupt(name);
        Z_Free(bytes);
        return nullptr;
    }
    if (version != XANIM_FILE_VERSION)
    {
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: xanim '%s' out of date (version %d, expecting %d)\n", name, version,
                       XANIM_FILE_VERSION);
        Z_Free(bytes);
        return nullptr;
    }

    // Created only after the early returns above, which therefore have just the file copy to free.
    HunkUser *temp = Hunk_UserCreate(XANIM_LOAD_HUNK_SIZE, "XAnimLoadFile", false, 0);
    XAnimParts *parts = nullptr;
    XAnimStreamSizes sizes;
    switch (XAnim_ReadBody(&load, temp))
    {
    case XANIM_READ_OK:
        XAnim_CountStreams(load, &sizes);
        // mostKeys is limited on its own because each bone track writes its keys - 1 as a signed
        // short: 0x8000 keys give 32767, the largest that fits. Delta tracks are not part of these
        // totals.
        if (sizes.bytes > XANIM_MAX_STREAM_COUNT || sizes.shorts > XANIM_MAX_STREAM_COUNT ||
            sizes.floats > XANIM_MAX_STREAM_COUNT || sizes.byteKeys > XANIM_MAX_STREAM_COUNT ||
            sizes.mostKeys > XANIM_MAX_TRACK_KEYS)
            Com_PrintError(CON_CHANNEL_ANIM, "ERROR: xanim '%s' has more keys than an animation can hold\n", name);
        else
            parts = XAnim_Pack(&load, sizes, alloc, temp);
        break;
    case XANIM_READ_TOO_MANY_BONES:
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: xanim '%s' has %d bones, more than %d\n", name, load.boneCount,
                       XANIM_MAX_BONES);
        break;
    case XANIM_READ_TOO_MANY_NOTETRACKS:
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: xanim '%s' has %d notetracks, more than %d\n", name, load.noteCount,
                       XANIM_MAX_FILE_NOTETRACKS);
        break;
    default:
        XAnim_PrintCorrupt(name);
        break;
    }
    // The tracks point into this copy, so it can go only once XAnim_Pack has written the key data
    // and indices to the record's own blocks.
    Z_Free(bytes);
    Hunk_UserDestroy(temp);
    return parts;
}
