// Shader arguments of technique passes, built by tests.
#pragma once

#include <stdint.h>

#include "renderer/material/r_material_local.h"

namespace shaderargs
{
// With the defaults the argument covers one row from row 0; a whole 4x4 matrix needs rowCount 4.
inline MaterialShaderArgument CodeConst(uint16_t type, uint16_t dest, uint16_t index, uint8_t firstRow = 0,
                                        uint8_t rowCount = 1)
{
    MaterialShaderArgument arg = {};
    arg.type = type;
    arg.dest = dest;
    arg.u.codeConst = {index, firstRow, rowCount};
    return arg;
}

// The type is stored unchecked, so the caller must pass one whose value is read from u.nameHash.
inline MaterialShaderArgument ByHash(uint16_t type, uint16_t dest, uint32_t hash)
{
    MaterialShaderArgument arg = {};
    arg.type = type;
    arg.dest = dest;
    arg.u.nameHash = hash;
    return arg;
}

// Only the pointer is kept, so the floats at value must outlive the returned argument and every
// copy of it.
inline MaterialShaderArgument Literal(uint16_t type, uint16_t dest, const float *value)
{
    MaterialShaderArgument arg = {};
    arg.type = type;
    arg.dest = dest;
    arg.u.literalConst = value;
    return arg;
}

// No type parameter: the argument is fixed to the pixel sampler kind that goes with u.codeSampler.
inline MaterialShaderArgument CodeSampler(uint16_t dest, uint32_t codeTexture)
{
    MaterialShaderArgument arg = {};
    arg.type = MTL_ARG_CODE_PIXEL_SAMPLER;
    arg.dest = dest;
    arg.u.codeSampler = codeTexture;
    return arg;
}
}   // namespace shaderargs
