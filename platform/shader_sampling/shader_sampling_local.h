// Internals of the sampling pass: the program's token layout.
#pragma once

#include "platform/shader_sampling/shader_sampling.h"

// Names the opcodes, register types and constants that the pass compares with program words, and
// unpacks a parameter word's register fields.
enum
{
    SS_OP_NOP = 0x00,
    SS_OP_MOV = 0x01,
    SS_OP_MUL = 0x05,
    SS_OP_CALL = 0x19,
    SS_OP_DCL = 0x1F,
    SS_OP_DEFB = 0x2F,
    SS_OP_DEFI = 0x30,
    SS_OP_TEXKILL = 0x41,
    SS_OP_TEXLD = 0x42,
    SS_OP_DEF = 0x51,
    SS_OP_BREAKP = 0x60,
    SS_OP_PHASE = 0xFFFD,
    SS_OP_COMMENT = 0xFFFE,
    SS_OP_END = 0xFFFF,

    SS_REG_TEMP = 0,
    SS_REG_CONST = 2,
    SS_REG_SAMPLER = 10,

    SS_SWIZZLE_IDENTITY = 0xE4,
    SS_TAG_CTAB = 0x42415443,   // "CTAB"
};

inline int SS_RegisterType(uint32_t token)
{
    // The type is split: bits 28-30 give its low three bits, bits 11-12 its high two. 0xA0E40800
    // gives 2 | 8 = 10, a sampler.
    return (int)(((token >> 28) & 7) | ((token >> 8) & 0x18));
}

inline int SS_RegisterNumber(uint32_t token)
{
    return (int)(token & 0x7FF);
}
