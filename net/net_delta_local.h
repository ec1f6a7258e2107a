// What the delta coders share inside the net library: word access by a
// field's offset, the debug switches, and the bit length of a table's count.
#pragma once

#include <stdint.h>
#include <string.h>

#include "net/net.h"

inline int32_t NetField_Word(const void *record, const NetField *field)
{
    int32_t word;
    memcpy(&word, (const uint8_t *)record + field->offset, 4);
    return word;
}

inline void NetField_SetWord(void *record, const NetField *field, int32_t word)
{
    memcpy((uint8_t *)record + field->offset, &word, 4);
}

// Bits that hold the numbers 0 .. count.
inline int Net_BitLength(int count)
{
    int bits = 0;
    while (count >> bits)
        ++bits;
    return bits;
}

// The integer value of a dvar the client or the channel registers; 0 while
// it does not exist. The name is a literal: lookups are kept by its address.
int Net_DebugDvarInt(const char *name);
