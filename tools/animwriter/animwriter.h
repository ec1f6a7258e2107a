// Animation writer: builds loose animation files "xanim/<name>" (version 17)
// byte for byte from plain descriptions, for tests and content tools. The
// file is little-endian and packed without gaps:
//   u16 version, u16 frame count, s16 bone count, u8 flags (bit 0 looping,
//   bit 1 delta), u8 asset type, s16 frame rate;
//   with the delta flag: the delta rotation track, then the delta translation
//   track;
//   when there are bones: flip bits, then simple-rotation bits (bone i is bit
//   1 << (i & 7) of byte i >> 3), the NUL-terminated bone names, and per bone
//   its rotation track and then its translation track;
//   u8 notetrack count, then per notetrack a NUL-terminated name and u16 frame.
// A track of m keys stores its m frame indices only when m is below the
// animation's frame count (the file's count, plus 1 when looping); indices
// are u8 when that count is at most 256, else u16.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace aw
{
// Rotation keys are the stored components x, y, z in units of 1/32767; a
// simple bone (about the vertical axis) writes z alone.
struct RotKey
{
    int16_t x = 0, y = 0, z = 0;
};

struct RotTrack
{
    std::vector<uint16_t> frames;   // one per key; written only when the rule asks
    std::vector<RotKey> keys;
};

// Translations: one key is three floats; two or more keys are quantized
// (value = min + q * size / 255 or / 65535).
struct TransKey
{
    uint16_t q[3] = {0, 0, 0};
};

// Two or more keys: an animated track; else hasOne: one key; else none.
struct TransTrack
{
    bool hasOne = false;
    float one[3] = {0, 0, 0};       // the translation of a one-key track
    std::vector<uint16_t> frames;   // one per key of an animated track
    uint8_t small = 1;              // 1: 8-bit keys
    float mins[3] = {0, 0, 0};
    float size[3] = {0, 0, 0};
    std::vector<TransKey> keys;
};

struct Bone
{
    std::string name;
    bool flip = false;
    bool simple = false;
    RotTrack rot;
    TransTrack trans;
};

// Root motion: rotation keys are z alone.
struct DeltaRot
{
    std::vector<uint16_t> frames;
    std::vector<int16_t> z;
};

struct Notetrack
{
    std::string name;
    uint16_t frame = 0;
};

struct AnimFile
{
    uint16_t version = 17;
    uint16_t frameCount = 1;
    bool looping = false;
    bool hasDelta = false;
    uint8_t assetType = 0;
    int16_t frameRate = 30;
    DeltaRot deltaRot;
    TransTrack deltaTrans;
    std::vector<Bone> bones;
    std::vector<Notetrack> notetracks;
    // When set, written in place of bones.size() (the bones written stay
    // bones.size()); likewise for the notetrack count.
    bool overrideBoneCount = false;
    int16_t boneCount = 0;
    bool overrideNotetrackCount = false;
    uint8_t notetrackCount = 0;
};

// Frames of the animation as its tracks count them.
int Frames(const AnimFile &file);

std::string WriteAnim(const AnimFile &file);

// A plain-text description (frames, rate, looping, notetracks; see
// aw_desc.cpp) as an animation without bones. False with the line and a
// message on a bad description.
bool ParseAnimDescription(const std::string &text, AnimFile *out, std::string *error);

// The animation as the engine packs it, worked out here from the file
// layout alone (for zones and to check the loader against): bones in
// rotation order (category, then file index), translations by category then
// bone index, the streams filled category by category.
struct Packed
{
    uint16_t numframes = 0;                 // frames - 1
    bool small = true;                      // u8 frame indices
    uint8_t looping = 0, hasDelta = 0, assetType = 0;
    uint8_t categoryCounts[9] = {};
    float framerate = 0, frequency = 0;
    std::vector<std::string> names;
    std::vector<uint8_t> byteStream;
    std::vector<int16_t> shortStream;
    std::vector<float> floatStream;
    std::vector<int16_t> shortKeys;
    std::vector<uint8_t> byteKeys;
    std::vector<uint16_t> frameIndices;
    struct Note
    {
        std::string name;
        float time;
    };
    std::vector<Note> notetracks;           // with the final "end"
    // Root motion: a rotation (z, w keys) and a translation track; keys - 1
    // in size, and for two or more keys their frame indices.
    bool hasDeltaRot = false;
    uint16_t deltaRotSize = 0;
    std::vector<int16_t> deltaRotKeys;      // z, w per key
    std::vector<uint16_t> deltaRotIndices;
    bool hasDeltaTrans = false;
    uint16_t deltaTransSize = 0;
    uint8_t deltaTransSmall = 0;
    float deltaTrans[3] = {0, 0, 0};        // one key: the translation; else min
    float deltaTransScale[3] = {0, 0, 0};   // the size already scaled
    std::vector<uint16_t> deltaTransKeys;   // three per key, 8-bit or 16-bit
    std::vector<uint16_t> deltaTransIndices;
};

Packed Pack(const AnimFile &file);

// Helpers for descriptions: a one-key translation, and an animated one of the
// given frames with 8-bit or 16-bit keys.
TransTrack OneTrans(float x, float y, float z);
TransTrack Trans(const std::vector<uint16_t> &frames, bool small, const float mins[3], const float size[3],
                 const std::vector<TransKey> &keys);
} // namespace aw
