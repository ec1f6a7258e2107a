// The saved-game block and the gamestate section of the dynamic entities,
// written and read field by field, and their text dumps.
#include "tools/dynstatewriter/dynstatewriter.h"

#include <stdio.h>
#include <string.h>

namespace dsw
{
namespace
{
// Turns the entry structures into little-endian bytes and back, and into text. The writers append
// to a growing vector through small put helpers. The readers pull the same fields in the same
// order through In, whose first failure makes later reads return zero without moving, so a reader
// can check once after a group of fields. Writer and reader share no layout table: a field added,
// moved or resized in one must change in the other too.
void Put16(std::vector<uint8_t> *out, unsigned v)
{
    out->push_back((uint8_t)v);
    out->push_back((uint8_t)(v >> 8));
}

void Put32(std::vector<uint8_t> *out, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        out->push_back((uint8_t)(v >> (8 * k)));
}

void PutFloat(std::vector<uint8_t> *out, float f)
{
    uint32_t v;
    memcpy(&v, &f, 4);
    Put32(out, v);
}

// Sequential reads that remember the first field they could not take.
struct In
{
    // Held by reference, so the vector must outlive the reader and keep its size meanwhile.
    const std::vector<uint8_t> &bytes;
    size_t pos;
    // Empty means no failure so far, so the field names passed to Take must not be empty.
    std::string failed;

    // On failure pos and *at stay as they were, so callers may look at *at only after true.
    bool Take(size_t count, const char *field, const uint8_t **at)
    {
        if (!failed.empty())
            return false;
        // pos never passes bytes.size(), so the subtraction cannot wrap. With 10 bytes and pos at
        // 8, a 4-byte read finds 2 left and fails.
        if (bytes.size() - pos < count)
        {
            failed = field;
            return false;
        }
        *at = bytes.data() + pos;
        pos += count;
        return true;
    }
    // Returns 0 for a failed read as well as for a stored 0; only failed tells them apart.
    uint32_t U32(const char *field)
    {
        const uint8_t *at;
        if (!Take(4, field, &at))
            return 0;
        // Each byte is widened before its shift, so a top byte of 128 or more does not run into
        // the sign bit of an int.
        return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
    }
    uint16_t U16(const char *field)
    {
        const uint8_t *at;
        if (!Take(2, field, &at))
            return 0;
        return (uint16_t)(at[0] | at[1] << 8);
    }
    uint8_t U8(const char *field)
    {
        const uint8_t *at;
        return Take(1, field, &at) ? at[0] : 0;
    }
    float Float(const char *field)
    {
        uint32_t v = U32(field);
        float f;
        memcpy(&f, &v, 4);
        return f;
    }
};

void AddFloat(std::string *text, double value)
{
    char buffer[64];
    // Nine significant digits identify a finite 32-bit float exactly, so unequal values never
    // print alike.
    snprintf(buffer, sizeof(buffer), " %.9g", value);
    *text += buffer;
}

void AddFloats(std::string *text, const char *name, const float *values, int count)
{
    *text += " ";
    *text += name;
    for (int k = 0; k < count; ++k)
        AddFloat(text, values[k]);
}

void AddInt(std::string *text, const char *name, long long value)
{
    char buffer[64];
    snprintf(buffer, sizeof(buffer), " %s %lld", name, value);
    *text += buffer;
}
}   // namespace

// Makes three passes over the same entries, so the parts of one entry lie apart and are matched by
// index alone. A model list of two entries, one awake, takes 2 + 2 * 16 + 2 * 32 + 2 + 104 = 204
// bytes. entries is not compared with count: for a list in use the caller must supply
// mapModelCount entries for models and count entries for brushes, or ReadSavedBlock loses its
// place.
std::vector<uint8_t> WriteSavedBlock(const SavedBlock &block)
{
    std::vector<uint8_t> out;
    for (const SavedList &list : block.lists)
    {
        Put16(&out, list.count);
        if (!list.count)
            continue;
        for (const SavedEntry &e : list.entries)
        {
            Put32(&out, e.physRef);
            Put16(&out, e.flags);
            Put16(&out, e.unused);
            Put32(&out, (uint32_t)e.health);
            Put16(&out, e.burnTime);
            Put16(&out, e.fadeTime);
        }
        for (const SavedEntry &e : list.entries)
        {
            for (float f : e.rotation)
                PutFloat(&out, f);
            for (float f : e.origin)
                PutFloat(&out, f);
            PutFloat(&out, e.radius);
        }
        for (const SavedEntry &e : list.entries)
        {
            out.push_back(e.awake);
            // The byte just written decides where the next entry's awake byte lies: 1 byte further
            // on, or 105 when the state follows.
            if (e.awake != 1)
                continue;
            const PhysState &p = e.phys;
            for (float f : p.origin)
                PutFloat(&out, f);
            for (float f : p.axis)
                PutFloat(&out, f);
            for (float f : p.velocity)
                PutFloat(&out, f);
            for (float f : p.angularVelocity)
                PutFloat(&out, f);
            PutFloat(&out, p.mass);
            PutFloat(&out, p.friction);
            PutFloat(&out, p.bounce);
            // The order in the braces is the file order. These five words follow the 18 floats of
            // the arrays and the three single floats, 26 in all.
            for (int32_t v : {p.time, p.presetKind, p.ownerId, p.floatForce, p.waterState})
                Put32(&out, (uint32_t)v);
        }
    }
    return out;
}

// Mirrors the passes of WriteSavedBlock. *block is reset first and is left partly filled when the
// result is false; *error is written only then.
bool ReadSavedBlock(const std::vector<uint8_t> &bytes, int mapModelCount, SavedBlock *block, std::string *error,
                    size_t *used)
{
    In in{bytes, 0, ""};
    *block = SavedBlock();
    for (int l = 0; l < 2; ++l)
    {
        SavedList &list = block->lists[l];
        list.count = in.U16("count");
        // A count that could not be read is 0 too. The loop then runs out without reading more,
        // and the failure is reported after it.
        if (!list.count)
            continue;
        // The model count can include extras that have no entry here, so the level gives the
        // number: with mapModelCount 5 and a count of 7, five entries are read. A wrong
        // mapModelCount misplaces everything behind the client records.
        size_t n = l == 0 ? (size_t)mapModelCount : list.count;
        list.entries.resize(in.failed.empty() ? n : 0);
        for (SavedEntry &e : list.entries)
        {
            e.physRef = in.U32("client physics reference");
            e.flags = in.U16("client flags");
            e.unused = in.U16("client unused");
            e.health = (int32_t)in.U32("client health");
            e.burnTime = in.U16("client burnTime");
            e.fadeTime = in.U16("client fadeTime");
        }
        for (SavedEntry &e : list.entries)
        {
            for (float &f : e.rotation)
                f = in.Float("pose rotation");
            for (float &f : e.origin)
                f = in.Float("pose origin");
            e.radius = in.Float("pose radius");
        }
        for (SavedEntry &e : list.entries)
        {
            e.awake = in.U8("awake");
            // A bad value is recorded like a missing field, which stops all further reads. Without
            // this a 2 would pass for a sleeping entry.
            if (in.failed.empty() && e.awake > 1)
                in.failed = "awake (not 0 or 1)";
            if (e.awake != 1)
                continue;
            PhysState &p = e.phys;
            for (float &f : p.origin)
                f = in.Float("phys origin");
            for (float &f : p.axis)
                f = in.Float("phys axis");
            for (float &f : p.velocity)
                f = in.Float("phys velocity");
            for (float &f : p.angularVelocity)
                f = in.Float("phys angularVelocity");
            p.mass = in.Float("phys mass");
            p.friction = in.Float("phys friction");
            p.bounce = in.Float("phys bounce");
            p.time = (int32_t)in.U32("phys time");
            p.presetKind = (int32_t)in.U32("phys presetKind");
            p.ownerId = (int32_t)in.U32("phys ownerId");
            p.floatForce = (int32_t)in.U32("phys floatForce");
            p.waterState = (int32_t)in.U32("phys waterState");
        }
        // One check per list is enough: after a failure the remaining awake bytes read as 0, so no
        // further physics state is attempted.
        if (!in.failed.empty())
            break;
    }
    // Set on failure as well: to the start of the field that did not fit, or just past a bad awake
    // byte. Bytes behind the block are no error, so a caller that minds them compares *used with
    // the size.
    if (used)
        *used = in.pos;
    if (!in.failed.empty())
    {
        *error = "list block stops at " + in.failed;
        return false;
    }
    return true;
}

// Leaves physRef out, so blocks that differ only there dump alike. Entries are listed even under a
// count of 0, where WriteSavedBlock would skip them.
std::string DumpSavedBlock(const SavedBlock &block)
{
    std::string text;
    for (int l = 0; l < 2; ++l)
    {
        const SavedList &list = block.lists[l];
        text += l == 0 ? "models" : "brushes";
        AddInt(&text, "count", list.count);
        text += "\n";
        for (size_t i = 0; i < list.entries.size(); ++i)
        {
            const SavedEntry &e = list.entries[i];
            AddInt(&text, "entry", (long long)i);
            AddInt(&text, "flags", e.flags);
            AddInt(&text, "unused", e.unused);
            AddInt(&text, "health", e.health);
            AddInt(&text, "burnTime", e.burnTime);
            AddInt(&text, "fadeTime", e.fadeTime);
            AddFloats(&text, "rotation", e.rotation, 4);
            AddFloats(&text, "origin", e.origin, 3);
            AddFloats(&text, "radius", &e.radius, 1);
            AddInt(&text, "awake", e.awake);
            text += "\n";
            if (e.awake != 1)
                continue;
            const PhysState &p = e.phys;
            text += " ";
            AddFloats(&text, "physOrigin", p.origin, 3);
            AddFloats(&text, "axis", p.axis, 9);
            AddFloats(&text, "velocity", p.velocity, 3);
            AddFloats(&text, "angularVelocity", p.angularVelocity, 3);
            AddFloats(&text, "mass", &p.mass, 1);
            AddFloats(&text, "friction", &p.friction, 1);
            AddFloats(&text, "bounce", &p.bounce, 1);
            AddInt(&text, "time", p.time);
            AddInt(&text, "presetKind", p.presetKind);
            AddInt(&text, "ownerId", p.ownerId);
            AddInt(&text, "floatForce", p.floatForce);
            AddInt(&text, "waterState", p.waterState);
            text += "\n";
        }
    }
    return text;
}

// The cast truncates toward zero and the mask wraps: 0.5 gives 192, -0.5 gives 64, and 1.0 reaches
// 256 and becomes 0, the same byte as -1.0.
uint8_t RotationByte(float c)
{
    return (uint8_t)((128 + (int)(128.0f * c)) & 0xFF);
}

// Whole bytes are appended while the awake bits of up to eight entries gather in one byte, placed
// by the first of them. An id of 0xFFFF must not be passed in, since ReadGameState takes it for
// the terminator.
std::vector<uint8_t> WriteGameState(const std::vector<GameStateEntry> &entries, bool terminate)
{
    std::vector<uint8_t> out;
    int bit = 0;   // the bit byte's index * 8 + bits used; a multiple of 8: none
    for (const GameStateEntry &e : entries)
    {
        Put16(&out, e.id);
        for (float f : e.origin)
            PutFloat(&out, f);
        for (uint8_t b : e.rotation)
            out.push_back(b);
        if (bit & 7)
        {
            // The shared byte lies behind data already appended, so it is patched by index. With
            // bit at 145, an awake second entry sets bit 1 of byte 18.
            out[(size_t)(bit >> 3)] |= (uint8_t)((e.awake ? 1 : 0) << (bit & 7));
            ++bit;
        }
        else
        {
            // The size is taken before the push, so it is the new byte's index. For the first
            // entry that is 2 + 12 + 4 = 18, and bit becomes 145. Seven more entries bring it to
            // 152, a multiple of 8, so the ninth places a new byte.
            bit = (int)out.size() * 8 + 1;
            out.push_back(e.awake ? 1 : 0);
        }
        if (!e.awake)
            continue;
        for (float f : e.velocity)
            PutFloat(&out, f);
        for (float f : e.angularVelocity)
            PutFloat(&out, f);
    }
    if (terminate)
        Put16(&out, 0xFFFF);
    return out;
}

// Only the terminator gives true, and bytes behind it are ignored. A section written with
// terminate false is therefore refused at the next id, although *entries then holds all its
// entries.
bool ReadGameState(const std::vector<uint8_t> &bytes, std::vector<GameStateEntry> *entries, std::string *error)
{
    In in{bytes, 0, ""};
    entries->clear();
    int bit = 0;
    for (;;)
    {
        uint16_t id = in.U16("id");
        if (!in.failed.empty())
            break;
        if (id == 0xFFFF)
            return true;
        GameStateEntry e;
        e.id = id;
        for (float &f : e.origin)
            f = in.Float("origin");
        for (uint8_t &b : e.rotation)
            b = in.U8("rotation");
        if (!(bit & 7))
        {
            const uint8_t *at;
            if (!in.Take(1, "awake bit", &at))
                break;
            // Same numbering as in WriteGameState, but with no bit used yet; the increment below
            // counts this entry's bit.
            bit = (int)(at - bytes.data()) * 8;
        }
        // For up to seven further entries this looks back at a byte already passed and in.pos does
        // not move. The index is valid even if a field above failed, because bit & 7 is nonzero
        // only after a byte was taken.
        e.awake = (bytes[(size_t)(bit >> 3)] >> (bit & 7)) & 1;
        ++bit;
        if (e.awake)
        {
            for (float &f : e.velocity)
                f = in.Float("velocity");
            for (float &f : e.angularVelocity)
                f = in.Float("angularVelocity");
        }
        // The half-read entry is dropped, so the size of *entries is the index of the entry named
        // in the message.
        if (!in.failed.empty())
            break;
        entries->push_back(e);
    }
    *error = "section stops at " + in.failed + " of entry " + std::to_string(entries->size());
    return false;
}

std::string DumpGameState(const std::vector<GameStateEntry> &entries)
{
    std::string text;
    for (const GameStateEntry &e : entries)
    {
        AddInt(&text, "id", e.id);
        AddFloats(&text, "origin", e.origin, 3);
        char rotation[48];
        snprintf(rotation, sizeof(rotation), " rotation %d %d %d %d", e.rotation[0], e.rotation[1], e.rotation[2],
                 e.rotation[3]);
        text += rotation;
        AddInt(&text, "awake", e.awake ? 1 : 0);
        if (e.awake)
        {
            AddFloats(&text, "velocity", e.velocity, 3);
            AddFloats(&text, "angularVelocity", e.angularVelocity, 3);
        }
        text += "\n";
    }
    text += "end\n";
    return text;
}

// Nothing in the bytes says whose number is whose. The layout "ws sw ss" gives four numbers, 16
// bytes: rope 0 end 2, rope 1 end 1, then both ends of rope 2.
std::vector<uint8_t> WriteMapConstraintEntities(const std::vector<RopeEnds> &ropes)
{
    std::vector<uint8_t> out;
    for (const RopeEnds &r : ropes)
        for (int end = 0; end < 2; ++end)
            if (r.scriptEntity[end])
                Put32(&out, (uint32_t)r.entity[end]);
    return out;
}

// The ropes must come in with their scriptEntity flags set, as ParseRopeEnds leaves them. Unlike
// in ReadSavedBlock, *used is set only on success.
bool ReadMapConstraintEntities(const std::vector<uint8_t> &bytes, std::vector<RopeEnds> *ropes, std::string *error,
                               size_t *used)
{
    In in{bytes, 0, ""};
    for (size_t i = 0; i < ropes->size(); ++i)
    {
        for (int end = 0; end < 2; ++end)
        {
            RopeEnds &r = (*ropes)[i];
            if (!r.scriptEntity[end])
                continue;
            // Kept in a local until the check, because a failed read returns 0, which would
            // replace the -1 and look like an entity number.
            int32_t entity = (int32_t)in.U32("entity");
            if (!in.failed.empty())
            {
                *error = "section stops at entity of rope " + std::to_string(i) + " end " + std::to_string(end + 1);
                return false;
            }
            r.entity[end] = entity;
        }
    }
    if (used)
        *used = in.pos;
    return true;
}

// Empty text is valid and gives no ropes. On false, the ropes before the bad word stay in *ropes.
bool ParseRopeEnds(const std::string &text, std::vector<RopeEnds> *ropes)
{
    ropes->clear();
    size_t at = 0;
    for (;;)
    {
        while (at < text.size() && (text[at] == ' ' || text[at] == ','))
            ++at;
        if (at == text.size())
            return true;
        size_t stop = at;
        while (stop < text.size() && text[stop] != ' ' && text[stop] != ',')
            ++stop;
        // Checked before the letters are fetched, so both indexes below lie inside the word; "s"
        // and "wss" fail here.
        if (stop - at != 2)
            return false;
        RopeEnds r;
        for (int end = 0; end < 2; ++end)
        {
            char c = text[at + (size_t)end];
            if (c != 's' && c != 'w')
                return false;
            r.scriptEntity[end] = c == 's';
        }
        ropes->push_back(r);
        at = stop;
    }
}

std::string DumpMapConstraintEntities(const std::vector<RopeEnds> &ropes)
{
    std::string text;
    for (size_t i = 0; i < ropes.size(); ++i)
    {
        for (int end = 0; end < 2; ++end)
        {
            if (!ropes[i].scriptEntity[end])
                continue;
            // Ropes count from 0 and ends from 1, as in the error text of
            // ReadMapConstraintEntities.
            AddInt(&text, "rope", (int)i);
            AddInt(&text, "end", end + 1);
            AddInt(&text, "entity", ropes[i].entity[end]);
            text += "\n";
        }
    }
    text += "end\n";
    return text;
}
}   // namespace dsw
