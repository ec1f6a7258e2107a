// Literal constants and string identifiers that technique arguments share:
// a literal argument points into the literal table, and a material constant
// or texture keeps only its name's hash, which the string table turns back
// into the name for messages.
#include <string.h>

#include "core/com_error.h"
#include "core/universal/com_memory.h"
#include "renderer/material/r_technique_local.h"

namespace
{
enum
{
    STRING_SLOTS = 1024,
};

float g_literals[MAX_SHADER_LITERALS][4];
int g_literalCount;

struct StringSlot
{
    const char *string;
    uint32_t hash;
};
StringSlot g_strings[STRING_SLOTS];
int g_stringCount;

// Equal values, or the same bits (a NaN matches itself).
bool SameFloat(float a, float b)
{
    uint32_t ab, bb;
    memcpy(&ab, &a, sizeof(ab));
    memcpy(&bb, &b, sizeof(bb));
    return a == b || ab == bb;
}
}   // namespace

const float *Material_RegisterLiteral(const float literal[4])
{
    for (int i = 0; i < g_literalCount; ++i)
    {
        const float *stored = g_literals[i];
        if (SameFloat(stored[0], literal[0]) && SameFloat(stored[1], literal[1]) && SameFloat(stored[2], literal[2]) &&
            SameFloat(stored[3], literal[3]))
            return stored;
    }
    if (g_literalCount == MAX_SHADER_LITERALS)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "more than %i shader literals used", (int)MAX_SHADER_LITERALS);
    float *stored = g_literals[g_literalCount++];
    memcpy(stored, literal, sizeof(float) * 4);
    return stored;
}

const char *Material_RegisterString(const char *text)
{
    uint32_t hash = R_HashString(text);
    for (uint32_t slot = hash & (STRING_SLOTS - 1);; slot = (slot + 1) & (STRING_SLOTS - 1))
    {
        StringSlot &entry = g_strings[slot];
        if (entry.string && entry.hash == hash)
            return entry.string;
        if (entry.string)
            continue;
        if (g_stringCount == MAX_SHADER_STRINGS)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "More than %i string identifiers used by shaders",
                      (int)MAX_SHADER_STRINGS);
        size_t length = strlen(text) + 1;
        char *copy = (char *)Hunk_Alloc((int)length);
        memcpy(copy, text, length);
        entry.string = copy;
        entry.hash = hash;
        ++g_stringCount;
        return copy;
    }
}

const char *Material_StringForHash(uint32_t hash)
{
    // At most 1023 of the 1024 slots are used, so the probe meets an empty one.
    for (uint32_t slot = hash & (STRING_SLOTS - 1); g_strings[slot].string; slot = (slot + 1) & (STRING_SLOTS - 1))
        if (g_strings[slot].hash == hash)
            return g_strings[slot].string;
    return nullptr;
}

void Material_ClearShaderLiteralsAndStrings()
{
    memset(g_literals, 0, sizeof(g_literals));
    g_literalCount = 0;
    memset(g_strings, 0, sizeof(g_strings));
    g_stringCount = 0;
}
