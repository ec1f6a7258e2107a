// What a shader program must be before the device or the constant-table
// reader sees it. Programs come from the shader cache and from zones, both
// outside input, and the device and the table reader walk their tokens to
// the end token and follow the table's offsets without checking them: a
// program is taken only when its token stream is well formed inside its
// length, ends with the end token, and its constant table's every offset,
// name and type lies inside the table.
#include "renderer/material/r_shader_local.h"

#include <string.h>

namespace
{
constexpr uint32_t SHADER_END_TOKEN = 0x0000FFFF;
constexpr uint32_t SHADER_COMMENT_OPCODE = 0xFFFE;
constexpr uint32_t CONSTANT_TABLE_TAG = 0x42415443;     // "CTAB"
constexpr uint32_t CONSTANT_TABLE_HEADER_BYTES = 28;
constexpr uint32_t CONSTANT_INFO_BYTES = 20;
constexpr uint32_t TYPE_INFO_BYTES = 16;
constexpr uint32_t MEMBER_INFO_BYTES = 8;
constexpr int MAX_TYPE_DEPTH = 8;

uint16_t Half(const uint8_t *at)
{
    uint16_t value;
    memcpy(&value, at, 2);
    return value;
}

// The table's bytes follow its tag; every offset counts from there.
struct ConstantTable
{
    const uint8_t *bytes;
    uint32_t size;
    int typesLeft;                  // bounds the work a crafted table can ask for

    bool Holds(uint32_t offset, uint32_t length) const
    {
        return offset <= size && length <= size - offset;
    }

    bool HoldsString(uint32_t offset) const
    {
        return offset < size && memchr(bytes + offset, 0, size - offset) != nullptr;
    }

    bool TypeIsSound(uint32_t offset, int depth)
    {
        if (depth > MAX_TYPE_DEPTH || --typesLeft < 0 || !Holds(offset, TYPE_INFO_BYTES))
            return false;
        const uint8_t *type = bytes + offset;
        const uint32_t members = Half(type + 10);
        const uint32_t memberInfo = Material_ReadShaderWord(type + 12);
        if (!members)
            return true;
        if (members > size / MEMBER_INFO_BYTES || !Holds(memberInfo, members * MEMBER_INFO_BYTES))
            return false;
        for (uint32_t i = 0; i < members; ++i)
        {
            const uint8_t *member = bytes + memberInfo + i * MEMBER_INFO_BYTES;
            if (!HoldsString(Material_ReadShaderWord(member)) || !TypeIsSound(Material_ReadShaderWord(member + 4), depth + 1))
                return false;
        }
        return true;
    }

    bool IsSound()
    {
        if (size < CONSTANT_TABLE_HEADER_BYTES || Material_ReadShaderWord(bytes) != CONSTANT_TABLE_HEADER_BYTES)
            return false;
        const uint32_t creator = Material_ReadShaderWord(bytes + 4);
        const uint32_t count = Material_ReadShaderWord(bytes + 12);
        const uint32_t infos = Material_ReadShaderWord(bytes + 16);
        const uint32_t target = Material_ReadShaderWord(bytes + 24);
        if ((creator && !HoldsString(creator)) || (target && !HoldsString(target)))
            return false;
        if (count > size / CONSTANT_INFO_BYTES || !Holds(infos, count * CONSTANT_INFO_BYTES))
            return false;
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint8_t *info = bytes + infos + i * CONSTANT_INFO_BYTES;
            const uint32_t defaultValue = Material_ReadShaderWord(info + 16);
            if (!HoldsString(Material_ReadShaderWord(info)) || !TypeIsSound(Material_ReadShaderWord(info + 12), 0))
                return false;
            // A default value is read as the registers it fills, four floats each.
            if (defaultValue && !Holds(defaultValue, (uint32_t)Half(info + 8) * 16))
                return false;
        }
        return true;
    }
};
} // namespace

bool Material_IsShaderCodeValid(const uint32_t *code, int byteLength, bool isPixelShader)
{
    if (!code || byteLength < 8 || byteLength % 4 || byteLength > SHADER_CACHE_MAX_CODE)
        return false;
    const uint8_t *bytes = (const uint8_t *)code;
    const uint32_t words = (uint32_t)byteLength / 4;
    const uint32_t version = Material_ReadShaderWord(bytes);
    const uint32_t kind = isPixelShader ? 0xFFFF0000u : 0xFFFE0000u;
    // Shader models 2.0, 2.x and 3.0: their instructions carry their length.
    const uint32_t major = (version >> 8) & 0xFF, minor = version & 0xFF;
    if ((version & 0xFFFF0000u) != kind || major < 2 || major > 3 || minor > 1)
        return false;
    for (uint32_t at = 1; at < words;)
    {
        const uint32_t token = Material_ReadShaderWord(bytes + at * 4);
        if (token == SHADER_END_TOKEN)
            return true;
        uint32_t length;
        if ((token & 0xFFFF) == SHADER_COMMENT_OPCODE)
        {
            length = (token >> 16) & 0x7FFF;
            if (length > words - at - 1)
                return false;
            if (length >= 1 && Material_ReadShaderWord(bytes + (at + 1) * 4) == CONSTANT_TABLE_TAG)
            {
                ConstantTable table = {bytes + (at + 2) * 4, (length - 1) * 4, 4096};
                if (!table.IsSound())
                    return false;
            }
        }
        else
        {
            if (token & 0x80000000u)
                return false;
            length = (token >> 24) & 0xF;
            if (length > words - at - 1)
                return false;
        }
        at += 1 + length;
    }
    return false;   // no end token inside the program
}
