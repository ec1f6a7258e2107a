// A packed animation as the zone's "xanim" record: counts and streams in
// their fields, the plain bytes (flags, category counts, asset type, frame
// rate, frequency, notetrack times) byte for byte.
#include "tools/animwriter/animzone.h"

#include <string.h>

#include <deque>

namespace aw
{
namespace
{
// Turns a text description of an animation into a zone record. AddDescribedXAnim parses and packs
// the text, then hands the zone what ZoneDesc builds from the packed form. ZoneDesc fills names
// from pointers into its arguments' strings, so AddDescribedXAnim keeps those in static deques.
// PutF32 and PutU16 write low byte first whatever the host's byte order.
void PutF32(uint8_t *at, float value)
{
    // The bits are shifted out from the lowest, so 1.0f (0x3F800000) is stored as 00 00 80 3F.
    uint32_t bits;
    memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i)
        at[i] = (uint8_t)(bits >> (8 * i));
}

void PutU16(std::vector<uint8_t> *out, uint16_t value)
{
    out->push_back((uint8_t)value);
    out->push_back((uint8_t)(value >> 8));
}
} // namespace

ZwXAnimDesc ZoneDesc(const char *name, const Packed &packed)
{
    ZwXAnimDesc desc;
    desc.name = name;
    desc.frameCount = packed.numframes;
    for (const std::string &bone : packed.names)
        desc.boneNames.push_back(bone.c_str());
    for (const Packed::Note &note : packed.notetracks)
    {
        ZwXAnimNotetrack entry;
        entry.name = note.name.c_str();
        PutF32(entry.plain + 2, note.time);
        desc.notetracks.push_back(entry);
    }
    desc.plain16[0] = packed.looping;
    desc.plain16[1] = packed.hasDelta;
    memcpy(desc.plain16 + 2, packed.categoryCounts, 9);
    desc.plain29[0] = packed.assetType;
    PutF32(desc.plain40, packed.framerate);
    PutF32(desc.plain40 + 4, packed.frequency);

    desc.dataByte = packed.byteStream;
    for (int16_t v : packed.shortStream)
        desc.dataShort.push_back((uint16_t)v);
    for (float f : packed.floatStream)
    {
        uint32_t bits;
        memcpy(&bits, &f, 4);
        desc.dataInt.push_back(bits);
    }
    for (int16_t v : packed.shortKeys)
        desc.randomDataShort.push_back((uint16_t)v);
    desc.randomDataByte = packed.byteKeys;
    desc.indices = packed.frameIndices;

    desc.hasDeltas = packed.hasDelta != 0;
    if (packed.hasDeltaRot)
    {
        desc.rot.present = true;
        desc.rot.frameCount = packed.deltaRotSize;
        // With size 0 there are no indices and the first two keys go to the body, so deltaRotKeys
        // must hold at least two. Otherwise every key goes to values.
        if (packed.deltaRotSize == 0)
        {
            for (int k = 0; k < 2; ++k)
                PutU16(&desc.rot.body, (uint16_t)packed.deltaRotKeys[k]);
        }
        else
        {
            desc.rot.indices = packed.deltaRotIndices;
            for (int16_t v : packed.deltaRotKeys)
                PutU16(&desc.rot.values, (uint16_t)v);
        }
    }
    if (packed.hasDeltaTrans)
    {
        desc.trans.present = true;
        desc.trans.frameCount = packed.deltaTransSize;
        desc.trans.selector = packed.deltaTransSmall;
        // Sized before PutF32 runs, because that writes through a raw pointer and cannot grow the
        // vector. deltaTrans takes bytes 0 to 11, and deltaTransScale bytes 12 to 23 when there
        // are keys.
        desc.trans.body.resize(packed.deltaTransSize ? 24 : 12);
        for (int k = 0; k < 3; ++k)
            PutF32(desc.trans.body.data() + 4 * k, packed.deltaTrans[k]);
        if (packed.deltaTransSize)
        {
            for (int k = 0; k < 3; ++k)
                PutF32(desc.trans.body.data() + 12 + 4 * k, packed.deltaTransScale[k]);
            desc.trans.indices = packed.deltaTransIndices;
            for (uint16_t v : packed.deltaTransKeys)
            {
                // Small keys keep only their low byte; the others take two, so 0x0102 becomes 02
                // 01.
                if (packed.deltaTransSmall)
                    desc.trans.values.push_back((uint8_t)v);
                else
                    PutU16(&desc.trans.values, v);
            }
        }
    }
    return desc;
}

bool AddDescribedXAnim(ZwZone *zone, const char *name, const std::string &text, std::string *error)
{
    static std::deque<std::string> names;
    static std::deque<Packed> packed;
    AnimFile file;
    if (!ParseAnimDescription(text, &file, error))
        return false;
    // Reached only after a good parse, so refused text changes neither the deques nor the zone.
    // push_back on a deque does not move existing elements, so pointers into earlier strings stay
    // valid; a vector could relocate them.
    names.push_back(name);
    packed.push_back(Pack(file));
    ZW_AddXAnim(zone, ZoneDesc(names.back().c_str(), packed.back()));
    return true;
}
} // namespace aw
