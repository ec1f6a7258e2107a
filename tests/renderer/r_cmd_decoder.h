// A reader of render command lists for tests: it walks the bytes of a list
// and takes each command's fields at the offsets of the command layout
// table, written out here on its own so that a record that drifts from the
// layout shows up as a wrong field.
#pragma once

#include <stdint.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

namespace cmddecoder
{
enum FieldKind
{
    F32,
    I32,
    U32,
    U8,
    PTR,
};

struct Field
{
    const char *name;
    int offset;
    FieldKind kind;
};

struct Layout
{
    int id;
    int bytes;      // the fixed size; for the variable commands the least
    bool variable;
    std::vector<Field> fields;
};

// Built once by one function-local object: inline functions' static
// locals of several test files must not differ in their sections.
inline std::vector<Layout> MakeLayouts()
{
    const std::vector<Field> pic = {{"material", 4, PTR}, {"x", 8, F32},   {"y", 12, F32},  {"w", 16, F32},
                                           {"h", 20, F32},       {"s0", 24, F32}, {"t0", 28, F32}, {"s1", 32, F32},
                                           {"t1", 36, F32},      {"color", 40, U32}};
    const std::vector<Field> rotated = [&pic] {
        std::vector<Field> f = pic;
        f.push_back({"angle", 44, F32});
        return f;
    }();
    return {
        {0, 4, false, {}},
        {1, 20, false, {{"r", 4, F32}, {"g", 8, F32}, {"b", 12, F32}, {"a", 16, F32}}},
        {2, 8, false, {{"slot", 4, I32}}},
        {3, 24, false, {{"slot", 20, I32}}},
        {4,
         28,
         false,
         {{"buffers", 4, U8}, {"stencil", 5, U8}, {"depth", 8, F32}, {"r", 12, F32}, {"g", 16, F32},
          {"b", 20, F32}, {"a", 24, F32}}},
        {5, 20, false, {{"x", 4, I32}, {"y", 8, I32}, {"width", 12, I32}, {"height", 16, I32}}},
        {6, 44, false, pic},
        {7, 44, false, pic},
        {8, 48, false, rotated},
        {9,
         52,
         false,
         {{"material", 4, PTR}, {"x", 8, F32}, {"y", 12, F32}, {"w", 16, F32}, {"h", 20, F32},
          {"texCentreS", 24, F32}, {"texCentreT", 28, F32}, {"texRadius", 32, F32}, {"texScaleS", 36, F32},
          {"texScaleT", 40, F32}, {"color", 44, U32}, {"angle", 48, F32}}},
        {10,
         32,
         false,
         {{"x", 4, I32}, {"y", 8, I32}, {"width", 12, I32}, {"height", 16, I32}, {"columns", 20, I32},
          {"rows", 24, I32}, {"pixels", 28, PTR}}},
        {11,
         44,
         false,
         {{"material", 4, PTR}, {"x0", 8, F32}, {"y0", 12, F32}, {"x1", 16, F32}, {"y1", 20, F32}, {"x2", 24, F32},
          {"y2", 28, F32}, {"x3", 32, F32}, {"y3", 36, F32}, {"color", 40, U32}}},
        {12,
         28,
         false,
         {{"material", 4, PTR}, {"s0", 8, F32}, {"t0", 12, F32}, {"s1", 16, F32}, {"t1", 20, F32},
          {"color", 24, U32}}},
        {13, 84, true, {{"x", 4, F32}, {"y", 8, F32}, {"rotation", 12, F32}, {"font", 16, PTR}, {"color", 28, U32}}},
        {14, 48, true, {{"font", 16, PTR}, {"color", 44, U32}}},
        {15,
         28,
         false,
         {{"duration", 4, I32}, {"x", 8, F32}, {"y", 12, F32}, {"w", 16, F32}, {"h", 20, F32}, {"slot", 24, I32}}},
        {16,
         28,
         false,
         {{"brightness", 4, F32}, {"alpha", 8, F32}, {"x", 12, F32}, {"y", 16, F32}, {"w", 20, F32},
          {"h", 24, F32}}},
        {17, 8, true, {{"size", 6, U8}, {"dimensions", 7, U8}}},
        {18, 8, true, {{"width", 6, U8}, {"dimensions", 7, U8}}},
        {19, 16, true, {{"material", 4, PTR}, {"techType", 8, I32}}},
        {20, 12, true, {{"material", 4, PTR}, {"count", 8, I32}}},
        {21, 8, false, {{"mode", 4, I32}}},
    };
}

inline const std::vector<Layout> &Layouts()
{
    static const std::vector<Layout> layouts = MakeLayouts();
    return layouts;
}

struct Command
{
    int id = -1;
    int byteCount = 0;
    std::map<std::string, uint32_t> raw;   // each field's bytes (a u8 widened)
    std::string error;                     // empty when the command matches its layout

    float F(const char *name) const
    {
        float f;
        uint32_t bits = raw.at(name);
        memcpy(&f, &bits, 4);
        return f;
    }
    int I(const char *name) const { return (int)raw.at(name); }
    uint32_t U(const char *name) const { return raw.at(name); }
    const void *P(const char *name) const { return (const void *)(uintptr_t)raw.at(name); }
};

// The commands of bytes [begin, begin + size), up to and including an end of
// list; a command that breaks its layout ends the walk with its error set.
inline std::vector<Command> Decode(const uint8_t *begin, int size)
{
    std::vector<Command> out;
    for (int at = 0; at + 4 <= size;)
    {
        Command cmd;
        uint16_t id;
        uint16_t byteCount;
        memcpy(&id, begin + at, 2);
        memcpy(&byteCount, begin + at + 2, 2);
        cmd.id = id;
        cmd.byteCount = byteCount;
        const Layout *layout = nullptr;
        for (const Layout &l : Layouts())
        {
            if (l.id == id)
                layout = &l;
        }
        if (!layout)
            cmd.error = "unknown id";
        else if (layout->variable ? byteCount < layout->bytes : byteCount != layout->bytes)
            cmd.error = "byte count " + std::to_string(byteCount) + " for id " + std::to_string(id);
        else if (byteCount % 4 || at + byteCount > size)
            cmd.error = "byte count past the list";
        if (cmd.error.empty())
        {
            for (const Field &f : layout->fields)
            {
                uint32_t value = 0;
                memcpy(&value, begin + at + f.offset, f.kind == U8 ? 1 : 4);
                cmd.raw[f.name] = value;
            }
        }
        out.push_back(cmd);
        if (!cmd.error.empty() || id == 0)
            break;
        at += byteCount;
    }
    return out;
}
} // namespace cmddecoder
