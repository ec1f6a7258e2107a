// The program's side of the sampling pass. The compiler copies each marker
// constant into a temporary register and multiplies the coordinate by it
// (`mov rT, cM` then `mul rD, rC, rT`, in either operand order); each such
// product becomes `texld rD, rC, sN`, the copies go, the samplers are declared
// after the program's own declarations, and the constant table is rewritten.
// Anything else that reads a marker's value (a swizzle, a write mask, a
// modifier, another instruction, flow control, a relative constant read)
// fails the shader, as does a marker none of whose reads survived: a wrong
// shader must never pass as a good one. Programs without markers come back
// unchanged, and so do samplers the table lists already (read with the
// compiler's own sampling, which it leaves out here): markers never take
// their registers.
#include "platform/shader_sampling/shader_sampling_local.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <vector>

namespace
{
constexpr int MAX_TEMPS = 32;
constexpr int NO_MARKER = -1;
constexpr int TAINTED = -2;   // part of the register still holds a marker

struct Pass
{
    ShaderSamplingTable table;
    int markerOfTemp[MAX_TEMPS];
    int taintOfTemp[MAX_TEMPS];   // the marker a TAINTED register held
    int reads[SHADER_SAMPLING_MAX_SAMPLERS];
    char *error;
    int errorSize;
};

__attribute__((format(printf, 2, 3))) bool Fail(Pass *pass, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(pass->error, (size_t)pass->errorSize, format, args);
    va_end(args);
    return false;
}

// The marker a constant register holds, or -1.
int MarkerOfConstant(const Pass *pass, int reg)
{
    for (int m = 0; m < pass->table.markerCount; ++m)
    {
        if (pass->table.markers[m].constRegister == reg)
            return m;
    }
    return NO_MARKER;
}

bool IsRelative(uint32_t token)
{
    return (token & 0x2000) != 0;
}

// The marker a parameter reads (its register holds one whole), TAINTED, or -1.
int MarkerOfParam(const Pass *pass, uint32_t token)
{
    int type = SS_RegisterType(token), reg = SS_RegisterNumber(token);
    if (type == SS_REG_CONST)
        return MarkerOfConstant(pass, reg);
    if (type == SS_REG_TEMP && reg < MAX_TEMPS)
        return pass->markerOfTemp[reg];
    return NO_MARKER;
}

// The sampler whose marker a parameter reads, whole or in part.
const char *SamplerName(const Pass *pass, int marker, uint32_t token)
{
    if (marker == TAINTED)
        marker = pass->taintOfTemp[SS_RegisterNumber(token)];
    return marker >= 0 ? pass->table.markers[marker].sampler : "?";
}

// A plain whole read: the identity swizzle, no modifier, no relative address.
bool IsWholeRead(uint32_t token)
{
    return ((token >> 16) & 0xFF) == SS_SWIZZLE_IDENTITY && ((token >> 24) & 0xF) == 0 && !IsRelative(token);
}

// A plain write of all four lanes of a temporary.
bool IsWholeTempWrite(uint32_t instruction, uint32_t token)
{
    return SS_RegisterType(token) == SS_REG_TEMP && SS_RegisterNumber(token) < MAX_TEMPS &&
           ((token >> 16) & 0xF) == 0xF && ((token >> 20) & 0xFF) == 0 && !IsRelative(token) &&
           (instruction & 0x50000000) == 0;   // neither predicated nor co-issued
}

void NoteWrite(Pass *pass, uint32_t instruction, uint32_t token, int value)
{
    if (SS_RegisterType(token) != SS_REG_TEMP || SS_RegisterNumber(token) >= MAX_TEMPS)
        return;
    int reg = SS_RegisterNumber(token);
    if (IsWholeTempWrite(instruction, token))
    {
        pass->markerOfTemp[reg] = value;
    }
    else if (pass->markerOfTemp[reg] != NO_MARKER)
    {
        if (pass->markerOfTemp[reg] >= 0)
            pass->taintOfTemp[reg] = pass->markerOfTemp[reg];
        pass->markerOfTemp[reg] = TAINTED;
    }
}

bool IsFlowControl(int op)
{
    return (op >= SS_OP_CALL && op <= 0x1E) || (op >= 0x26 && op <= 0x2D) || op == SS_OP_BREAKP;
}

// One instruction of `length` parameter words at `p`; appends what it becomes.
bool RewriteInstruction(Pass *pass, const uint32_t *p, int length, std::vector<uint32_t> *out)
{
    uint32_t instruction = p[0];
    int op = (int)(instruction & 0xFFFF);
    if (op == SS_OP_DCL || op == SS_OP_DEF || op == SS_OP_DEFI || op == SS_OP_DEFB)
    {
        out->insert(out->end(), p, p + 1 + length);
        return true;
    }
    if (IsFlowControl(op))
        return Fail(pass, "flow control in a shader that samples %s: its reads cannot be followed",
                    pass->table.markers[0].sampler);
    for (int i = 1; i <= length; ++i)
    {
        if ((p[i] & 0x80000000u) && SS_RegisterType(p[i]) == SS_REG_CONST && IsRelative(p[i]))
            return Fail(pass, "a relative constant read in a shader that samples %s may read its marker",
                        pass->table.markers[0].sampler);
    }
    if (op == SS_OP_MOV && length == 2)
    {
        int marker = MarkerOfParam(pass, p[2]);
        if (marker == NO_MARKER)
        {
            NoteWrite(pass, instruction, p[1], NO_MARKER);
            out->insert(out->end(), p, p + 3);
            return true;
        }
        if (marker == TAINTED || !IsWholeRead(p[2]) || !IsWholeTempWrite(instruction, p[1]))
            return Fail(pass, "the marker of sampler %s is copied in part; its read cannot be rewritten",
                        SamplerName(pass, marker, p[2]));
        // The copy goes: every read of it becomes a texture read or fails.
        pass->markerOfTemp[SS_RegisterNumber(p[1])] = marker;
        return true;
    }
    if (op == SS_OP_MUL && length == 3)
    {
        int a = MarkerOfParam(pass, p[2]), b = MarkerOfParam(pass, p[3]);
        if (a == NO_MARKER && b == NO_MARKER)
        {
            NoteWrite(pass, instruction, p[1], NO_MARKER);
            out->insert(out->end(), p, p + 4);
            return true;
        }
        int marker = a != NO_MARKER ? a : b;
        uint32_t markerToken = a != NO_MARKER ? p[2] : p[3];
        uint32_t coordinate = a != NO_MARKER ? p[3] : p[2];
        if (a != NO_MARKER && b != NO_MARKER)
            return Fail(pass, "two markers are multiplied (sampler %s)", SamplerName(pass, marker, markerToken));
        if (marker == TAINTED || !IsWholeRead(markerToken) || ((coordinate >> 24) & 0xF) != 0 ||
            !IsWholeTempWrite(instruction, p[1]))
            return Fail(pass, "a read of sampler %s was folded, masked or swizzled by the compiler",
                        SamplerName(pass, marker, markerToken));
        int s = pass->table.markers[marker].samplerRegister;
        out->push_back(0x03000000u | SS_OP_TEXLD);
        out->push_back(p[1]);
        out->push_back(coordinate);
        out->push_back(0xA0E40800u | (uint32_t)s);
        ++pass->reads[marker];
        pass->markerOfTemp[SS_RegisterNumber(p[1])] = NO_MARKER;
        return true;
    }
    // Any other instruction: it must not read a marker; its temporaries are
    // taken as written.
    for (int i = 1; i <= length; ++i)
    {
        if (!(p[i] & 0x80000000u))
            continue;
        int marker = MarkerOfParam(pass, p[i]);
        if (marker != NO_MARKER && (i > 1 || op == SS_OP_TEXKILL))
            return Fail(pass, "a read of sampler %s is used by an instruction other than the marker product",
                        SamplerName(pass, marker, p[i]));
        if (marker != NO_MARKER && SS_RegisterType(p[i]) == SS_REG_CONST)
            return Fail(pass, "the marker of sampler %s is used by another instruction",
                        SamplerName(pass, marker, p[i]));
    }
    if (length >= 1 && (p[1] & 0x80000000u))
        NoteWrite(pass, instruction, p[1], NO_MARKER);
    out->insert(out->end(), p, p + 1 + length);
    return true;
}

bool IsDeclaration(int op)
{
    return op == SS_OP_DCL || op == SS_OP_DEF || op == SS_OP_DEFI || op == SS_OP_DEFB || op == SS_OP_COMMENT;
}
}   // namespace

int ShaderSampling_ProgramCapacity(int wordCount)
{
    return wordCount + SHADER_SAMPLING_MAX_SAMPLERS * 3 +
           (ShaderSampling_ConstantTableCapacity(wordCount * 4) - wordCount * 4) / 4 + 4;
}

int ShaderSampling_RewriteProgram(const uint32_t *code, int wordCount, uint32_t *out, int capacity, char *error,
                                  int errorSize)
{
    static_assert(sizeof(Pass) < 4096, "the pass's state stays small");
    Pass pass;
    memset(&pass, 0, sizeof(pass));
    pass.error = error;
    pass.errorSize = errorSize;
    error[0] = 0;
    if (wordCount < 2 || !code)
        return Fail(&pass, "the program is too short%s", ""), -1;
    auto copyUnchanged = [&]() -> int {
        if (wordCount > capacity)
            return Fail(&pass, "no room for the rewritten program%s", ""), -1;
        memcpy(out, code, (size_t)wordCount * 4);
        return wordCount;
    };
    bool pixel = (code[0] & 0xFFFF0000u) == 0xFFFF0000u;
    if (!pixel)
        return copyUnchanged();
    // The constant table, the first comment that starts with its tag.
    int ctabAt = -1, ctabWords = 0;
    for (int at = 1; at < wordCount;)
    {
        uint32_t token = code[at];
        int op = (int)(token & 0xFFFF);
        if (op == SS_OP_END)
            break;
        int length = op == SS_OP_COMMENT ? (int)((token >> 16) & 0x7FFF) : (int)((token >> 24) & 0xF);
        if (length >= wordCount - at)
            return Fail(&pass, "an instruction runs past the program's end%s", ""), -1;
        if (op == SS_OP_COMMENT && ctabAt < 0 && length >= 1 && code[at + 1] == SS_TAG_CTAB)
        {
            ctabAt = at;
            ctabWords = length;
        }
        at += 1 + length;
    }
    if (ctabAt < 0)
        return copyUnchanged();
    const uint8_t *table = (const uint8_t *)(code + ctabAt + 2);
    int tableSize = (ctabWords - 1) * 4;
    if (!ShaderSampling_ReadConstantTable(table, tableSize, &pass.table, error, errorSize))
        return -1;
    if (pass.table.markerCount == 0)
        return copyUnchanged();
    if ((code[0] & 0xFF00) < 0x0200)
        return Fail(&pass, "sampler %s is read by a pixel shader older than version 2.0",
                    pass.table.markers[0].sampler), -1;
    for (int i = 0; i < MAX_TEMPS; ++i)
    {
        pass.markerOfTemp[i] = NO_MARKER;
        pass.taintOfTemp[i] = NO_MARKER;
    }

    std::vector<uint32_t> body;   // the instructions after the declarations
    std::vector<uint32_t> head;   // the version, comments and declarations
    head.push_back(code[0]);
    bool inHead = true;
    struct
    {
        const std::vector<uint32_t> *part;
        size_t index;
    } ctabPlace = {nullptr, 0};
    int at = 1;
    for (; at < wordCount; )
    {
        uint32_t token = code[at];
        int op = (int)(token & 0xFFFF);
        if (op == SS_OP_END)
            break;
        int length = op == SS_OP_COMMENT ? (int)((token >> 16) & 0x7FFF) : (int)((token >> 24) & 0xF);
        if (inHead && !IsDeclaration(op))
            inHead = false;
        std::vector<uint32_t> *dest = inHead ? &head : &body;
        if (op == SS_OP_COMMENT)
        {
            if (at != ctabAt)
                dest->insert(dest->end(), code + at, code + at + 1 + length);
            else
                ctabPlace = {dest, dest->size()};   // where the new table goes
        }
        else if (!RewriteInstruction(&pass, code + at, length, dest))
            return -1;
        at += 1 + length;
    }
    if (at >= wordCount)
        return Fail(&pass, "the program has no end token%s", ""), -1;
    for (int m = 0; m < pass.table.markerCount; ++m)
    {
        if (!pass.reads[m])
            return Fail(&pass, "every read of sampler %s was left out by the compiler (a loop?)",
                        pass.table.markers[m].sampler), -1;
    }
    std::vector<uint8_t> newTable((size_t)ShaderSampling_ConstantTableCapacity(tableSize));
    int newSize = ShaderSampling_RewriteConstantTable(table, tableSize, &pass.table, newTable.data(),
                                                      (int)newTable.size());
    if (newSize < 0)
        return Fail(&pass, "the constant table cannot be rewritten%s", ""), -1;
    int newWords = newSize / 4 + 1;
    if (newWords > 0x7FFF)
        return Fail(&pass, "the rewritten constant table is too large%s", ""), -1;

    std::vector<uint32_t> result;
    auto append = [&](const std::vector<uint32_t> &part) {
        for (size_t i = 0; i <= part.size(); ++i)
        {
            if (ctabPlace.part == &part && ctabPlace.index == i)
            {
                result.push_back((uint32_t)newWords << 16 | SS_OP_COMMENT);
                result.push_back(SS_TAG_CTAB);
                const uint32_t *words = (const uint32_t *)newTable.data();
                result.insert(result.end(), words, words + newSize / 4);
            }
            if (i < part.size())
                result.push_back(part[i]);
        }
    };
    append(head);
    for (int m = 0; m < pass.table.markerCount; ++m)
    {
        result.push_back(0x02000000u | SS_OP_DCL);
        result.push_back(0x90000000u);   // a 2-D texture
        result.push_back(0xA00F0800u | (uint32_t)pass.table.markers[m].samplerRegister);
    }
    append(body);
    result.push_back(0x0000FFFFu);
    if ((int)result.size() > capacity)
        return Fail(&pass, "no room for the rewritten program%s", ""), -1;
    memcpy(out, result.data(), result.size() * 4);
    return (int)result.size();
}
