// The compiled technique-set file (its format is described in
// shadercompiler.h).
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "tools/shadercompiler/sc_local.h"

namespace
{
// Each call appends at most 511 characters, because vsnprintf cuts off what does not fit the
// buffer. Shader words and routing bytes take one call apiece, so their records can grow past
// that.
void Line(std::string *out, const char *format, ...) __attribute__((format(printf, 2, 3)));
void Line(std::string *out, const char *format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    *out += buffer;
}

// Copies the bytes instead of converting the value, so 1.0f becomes 0x3f800000 and no decimal
// rounding can creep in.
uint32_t Bits(float f)
{
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}
} // namespace

// Every pass must already have valid shader indices: the default of -1 would index outside the
// shaders vector.
std::string SC_WriteCompiled(const ScTechSet &set)
{
    std::string out = "techset-compiled 2\n";
    out += "techset " + set.name + "\n";
    for (const ScShader &shader : set.shaders)
    {
        Line(&out, "shader %s %s %u %u", shader.pixel ? "ps" : "vs", shader.name.c_str(), shader.loadForRenderer,
             (unsigned)shader.code.size());
        for (uint32_t word : shader.code)
            Line(&out, " %08x", word);
        out += "\n";
    }
    for (const ScTechnique &technique : set.techniques)
    {
        Line(&out, "technique %s 0x%x\n", technique.name.c_str(), technique.flags);
        for (const ScPass &pass : technique.passes)
        {
            // The three counts must add up to the size of args; nothing here checks it.
            Line(&out, "pass %u %u %u %u\n", pass.counts[0], pass.counts[1], pass.counts[2], pass.customSamplerFlags);
            out += "statemap " + pass.stateMap + "\n";
            // Routing holds two bytes per pair, so the bytes 0 0 3 5 give "decl 0 2 0 0 3 5"
            // without an optional source.
            Line(&out, "decl %u %u", pass.hasOptionalSource, (unsigned)(pass.routing.size() / 2));
            for (uint8_t b : pass.routing)
                Line(&out, " %u", b);
            out += "\n";
            out += "vs " + set.shaders[pass.vertexShader].name + "\n";
            out += "ps " + set.shaders[pass.pixelShader].name + "\n";
            for (const ScArg &a : pass.args)
            {
                if (a.type == 1 || a.type == 7)
                    Line(&out, "literal %u %u 0x%08x 0x%08x 0x%08x 0x%08x\n", a.type, a.dest, Bits(a.literal[0]),
                         Bits(a.literal[1]), Bits(a.literal[2]), Bits(a.literal[3]));
                else
                    Line(&out, "arg %u %u 0x%08x\n", a.type, a.dest, a.value);
            }
        }
    }
    // Index 0 is a real technique, so only negative slots are skipped. Types that share a
    // technique each get a line with its name.
    for (int type = 0; type < SC_TECHNIQUE_TYPES; ++type)
        if (set.slots[type] >= 0)
            Line(&out, "slot %d %s\n", type, set.techniques[set.slots[type]].name.c_str());
    out += "end\n";
    return out;
}
