// The animation file, field by field in file order.
#include "tools/animwriter/animwriter.h"

#include <string.h>

namespace aw
{
namespace
{
// Values go out low byte first by shifting, so the result does not depend on the host's byte order
// or on struct padding.
struct Out
{
    std::string bytes;
    void U8(uint8_t v) { bytes.push_back((char)v); }
    void U16(uint16_t v)
    {
        U8((uint8_t)v);
        U8((uint8_t)(v >> 8));
    }
    // The float's bits are copied, not converted to an integer value, and the low half goes first:
    // 1.0f is 0x3F800000 and gives 00 00 80 3F.
    void F32(float v)
    {
        uint32_t bits;
        memcpy(&bits, &v, 4);
        U16((uint16_t)bits);
        U16((uint16_t)(bits >> 16));
    }
    // The extra byte is the terminating NUL that c_str() guarantees.
    void Str(const std::string &s) { bytes.append(s.c_str(), s.size() + 1); }
};

// Writes tracks into out. frames and small decide the form of every index list, so WriteAnim sets
// both before the first track.
struct Writer
{
    Out out;
    int frames = 0;
    bool small = true;

    // The m frame indices of a track, when m is below the frame count.
    void Indices(const std::vector<uint16_t> &indices, size_t keys)
    {
        // With 31 frames, 30 keys write 30 indices, while 31 keys write none.
        if ((long)keys >= frames)
            return;
        for (size_t i = 0; i < keys; ++i)
        {
            // A list shorter than its keys is filled up with 0, so the number of indices still
            // matches the key count already written.
            uint16_t index = i < indices.size() ? indices[i] : 0;
            if (small)
                out.U8((uint8_t)index);
            else
                out.U16(index);
        }
    }

    void Trans(const TransTrack &track)
    {
        // Two or more keys win over hasOne. A lone quantized key without hasOne falls through to
        // the last branch and is written as no track.
        if (track.keys.size() >= 2)
        {
            out.U16((uint16_t)track.keys.size());
            Indices(track.frames, track.keys.size());
            out.U8(track.small);
            for (float f : track.mins)
                out.F32(f);
            for (float f : track.size)
                out.F32(f);
            for (const TransKey &key : track.keys)
            {
                for (uint16_t q : key.q)
                {
                    // Only the value 1 selects 8-bit keys; the flag byte itself is written as
                    // given.
                    if (track.small == 1)
                        out.U8((uint8_t)q);
                    else
                        out.U16(q);
                }
            }
        }
        else if (track.hasOne)
        {
            out.U16(1);
            for (float f : track.one)
                out.F32(f);
        }
        else
            out.U16(0);
    }

    void Rot(const RotTrack &track, bool simple)
    {
        out.U16((uint16_t)track.keys.size());
        // A single rotation key has no index. Without this test it would get one whenever the
        // animation has two or more frames, since 1 is then below the frame count.
        if (track.keys.size() >= 2)
            Indices(track.frames, track.keys.size());
        for (const RotKey &key : track.keys)
        {
            if (!simple)
            {
                out.U16((uint16_t)key.x);
                out.U16((uint16_t)key.y);
            }
            out.U16((uint16_t)key.z);
        }
    }

    void DeltaRotation(const DeltaRot &track)
    {
        out.U16((uint16_t)track.z.size());
        if (track.z.size() >= 2)
            Indices(track.frames, track.z.size());
        for (int16_t z : track.z)
            out.U16((uint16_t)z);
    }
};

// Packs the chosen flag of each bone, lowest bit first: bone 10 sets bit 2 of byte 1.
void Bits(Out &out, const std::vector<Bone> &bones, bool Bone::*flag)
{
    // No bones means no bytes; size() - 1 below would wrap around on an empty list.
    if (bones.empty())
        return;
    // Rounds up to whole bytes: 8 bones take one byte, 9 take two.
    std::vector<uint8_t> bytes((bones.size() - 1) / 8 + 1, 0);
    for (size_t i = 0; i < bones.size(); ++i)
    {
        if (bones[i].*flag)
            bytes[i >> 3] |= (uint8_t)(1 << (i & 7));
    }
    for (uint8_t b : bytes)
        out.U8(b);
}
} // namespace

// Looping adds one frame, so a looping file of 30 frames counts 31. The writer, the packer and the
// description parser all go by this number.
int Frames(const AnimFile &file)
{
    return file.frameCount + (file.looping ? 1 : 0);
}

std::string WriteAnim(const AnimFile &file)
{
    Writer w;
    w.frames = Frames(file);
    // With 256 frames the highest index is 255, which still fits a byte.
    w.small = w.frames <= 256;
    Out &out = w.out;
    out.U16(file.version);
    out.U16(file.frameCount);
    out.U16((uint16_t)(file.overrideBoneCount ? file.boneCount : (int16_t)file.bones.size()));
    out.U8((uint8_t)((file.looping ? 1 : 0) | (file.hasDelta ? 2 : 0)));
    out.U8(file.assetType);
    out.U16((uint16_t)file.frameRate);
    if (file.hasDelta)
    {
        w.DeltaRotation(file.deltaRot);
        w.Trans(file.deltaTrans);
    }
    Bits(out, file.bones, &Bone::flip);
    Bits(out, file.bones, &Bone::simple);
    for (const Bone &bone : file.bones)
        out.Str(bone.name);
    // A second pass over the bones, because all names come before the first track.
    for (const Bone &bone : file.bones)
    {
        w.Rot(bone.rot, bone.simple);
        w.Trans(bone.trans);
    }
    out.U8(file.overrideNotetrackCount ? file.notetrackCount : (uint8_t)file.notetracks.size());
    for (const Notetrack &note : file.notetracks)
    {
        out.Str(note.name);
        out.U16(note.frame);
    }
    return out.bytes;
}

// keys stays empty, so both the writer and the packer take their one-key branch.
TransTrack OneTrans(float x, float y, float z)
{
    TransTrack track;
    track.hasOne = true;
    track.one[0] = x;
    track.one[1] = y;
    track.one[2] = z;
    return track;
}

// hasOne stays false, so with fewer than two keys the result counts as no translation.
TransTrack Trans(const std::vector<uint16_t> &frames, bool small, const float mins[3], const float size[3],
                 const std::vector<TransKey> &keys)
{
    TransTrack track;
    track.frames = frames;
    track.small = small ? 1 : 0;
    for (int k = 0; k < 3; ++k)
    {
        track.mins[k] = mins[k];
        track.size[k] = size[k];
    }
    track.keys = keys;
    return track;
}
} // namespace aw
