// Byte code emission: opcodes and operands appended to the instance's
// program buffer, the compile-time stack depth, the merges of common opcode
// pairs, the running checksum, and constants held back for folding.
#include "script/scr_compiler_local.h"

#include <string.h>

// Appends a script instance's byte code to one contiguous buffer and tracks what the compiler
// needs to know about it. Scr_BeginCompile creates the buffer and must run before anything is
// emitted; Scr_FreeProgram drops it. Scr_EmitOpcode first writes out the held-back constants,
// updates stack depth and checksum, then either rewrites the previous opcode or appends a new
// byte. Operand emitters add raw bytes behind it, so they must directly follow their opcode. All
// of them share the per-instance state in scr_compile.
ScrCompileState scr_compile[SCRIPTINSTANCE_COUNT];
uint32_t scr_checksum[SCRIPTINSTANCE_COUNT];

namespace
{
enum
{
    SCR_PROGRAM_RESERVE = 1024 * 1024,
};

// Appends `size` bytes. The program must stay one piece (code positions and
// jump distances are plain addresses), so running out of the buffer is a
// capacity error rather than a new block somewhere else.
uint8_t *Scr_ProgramAlloc(int inst, int size)
{
    ScrCompileState &cs = scr_compile[inst];
    HunkUser *block = cs.program->current;
    // The next byte has to land exactly here; the slow path below compares the hunk's answer with
    // this address.
    uint8_t *expected = reinterpret_cast<uint8_t *>(block->pos);
    if (block->pos + size <= block->committedEnd)
    {
        // Committed room: the common case, without the hunk's call.
        block->pos += size;
        cs.lastItem = expected;
        return expected;
    }
    if ((long long)(block->end - block->pos) < size)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "script program buffer exceeded (%d bytes)", SCR_PROGRAM_RESERVE);
    // Commit ahead within the block in one step, then take the bytes.
    const int room = (int)(block->end - block->pos);
    // With 900 KB left this commits 256 KB; with 100 KB left it commits just those 100 KB. A
    // request larger than that is still passed on at its full size.
    const int ahead = room < 256 * 1024 ? room : 256 * 1024;
    uint8_t *p = static_cast<uint8_t *>(Hunk_UserAlloc(cs.program, ahead > size ? ahead : size, 1));
    if (p != expected)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "script program buffer exceeded (%d bytes)", SCR_PROGRAM_RESERVE);
    // Only the requested bytes count as used. Whatever else was committed stays ahead of pos for
    // the fast path, and the next append stays adjacent.
    block->pos = reinterpret_cast<char *>(p) + size;
    cs.lastItem = p;
    return p;
}

// One merge rule: when `next` is about to be emitted right after `last`, the byte of `last` is
// overwritten with `result` and `next` is never written.
struct ScrMergeRow
{
    uint8_t next, last, result;
    bool addSlot;     // the result gets a u8 slot index: last - 24
    // Drops the latest source position record, through Scr_UnrecordSourcePos, when the pair
    // merges.
    bool removeRecord;
};

// Pairs of (new opcode, last opcode) that become one opcode.
const ScrMergeRow scr_mergeTable[] = {
    {32, 30, 31, false, true},
    {32, 24, 31, true, true}, {32, 25, 31, true, true}, {32, 26, 31, true, true},
    {32, 27, 31, true, true}, {32, 28, 31, true, true}, {32, 29, 31, true, true},
    {35, 55, 34, false, true},
    {35, 54, 33, false, true},
    {42, 38, 41, false, false}, {42, 13, 39, false, false}, {42, 14, 40, false, false},
    {46, 38, 45, false, false}, {46, 13, 43, false, false}, {46, 14, 44, false, false},
    {49, 22, 48, false, false},
    {57, 43, 56, false, true}, {57, 44, 58, false, true}, {57, 45, 59, false, true},
    {57, 54, 60, false, true}, {57, 55, 61, false, true},
    {80, 78, 79, false, false},
    {86, 15, 84, false, true},
    {89, 30, 90, false, false},
    {89, 24, 90, true, false}, {89, 25, 90, true, false}, {89, 26, 90, true, false},
    {89, 27, 90, true, false}, {89, 28, 90, true, false}, {89, 29, 90, true, false},
    {94, 92, 95, false, true},
};

// Returns true when the opcode was absorbed, in which case the caller must not append it.
// lastOpcode keeps pointing at the rewritten byte, so merges can chain: 13 then 46 gives 43, and a
// following 57 turns that into 56, leaving one byte for three opcodes.
bool Scr_TryMerge(int inst, int opcode)
{
    ScrCompileState &cs = scr_compile[inst];
    // Spares other opcodes the table scan. A new table row has no effect unless its `next` value
    // is also listed here.
    switch (opcode)
    {
    case 32: case 35: case 42: case 46: case 49: case 57: case 80: case 82: case 86: case 89: case 94:
        break;
    default:
        return false;
    }
    if (!cs.lastOpcode)
        return false;
    const int last = *cs.lastOpcode;
    if (opcode == 82 && last == 15)
    {
        // «self f(...)» is the plain call.
        Scr_UnrecordSourcePos(inst);
        // Folding goes one step further back here: 78, 15 and then 82 end up as 79 alone, while 15
        // and 82 without the 78 become 80.
        if (cs.prevOpcode && *cs.prevOpcode == 78)
        {
            *cs.prevOpcode = 79;
            // Cuts off the byte of the 15 but keeps any operands of the 78 before it. This has to
            // happen while lastOpcode still points at the 15.
            Scr_SetCodeEnd(inst, cs.lastOpcode);
            cs.lastOpcode = cs.prevOpcode;
            // The opcode before the 78 was not remembered, so there is nothing further to look
            // back at until another opcode is appended.
            cs.prevOpcode = nullptr;
        }
        else
        {
            *cs.lastOpcode = 80;
        }
        return true;
    }
    for (const ScrMergeRow &row : scr_mergeTable)
    {
        if (row.next != opcode || row.last != last)
            continue;
        if (row.removeRecord)
            Scr_UnrecordSourcePos(inst);
        *cs.lastOpcode = row.result;
        // The slot goes straight behind the rewritten opcode: 26 followed by 32 becomes 31 with
        // slot 2.
        if (row.addSlot)
            *Scr_ProgramAlloc(inst, 1) = (uint8_t)(last - 24);
        return true;
    }
    return false;
}
} // namespace

void Scr_BeginCompile(int inst)
{
    ScrCompileState &cs = scr_compile[inst];
    // A compile may start while an earlier program is still held. Its hunk must go before the
    // state is reset, since the reset wipes the pointer to it.
    if (cs.program)
        Hunk_UserDestroy(cs.program);
    cs = ScrCompileState();
    cs.program = Hunk_UserCreate(SCR_PROGRAM_RESERVE, "Scr_BeginLoadScripts", false, 7);
    // A zero-byte request yields the base address without using any room. Resume points are stored
    // as offsets from it.
    cs.programStart = static_cast<uint8_t *>(Hunk_UserAlloc(cs.program, 0, 1));
    cs.animTree = -1;
    scr_checksum[inst] = 0;
    Scr_ResetCompileStack();
    Scr_ClearBuiltins(inst);
    Scr_FreeSourceBuffers(inst);
    Scr_CreateCodePosTables(inst);
    Scr_ClearCodeBounds(inst);
    Scr_BeginLoadTables(inst);
    Scr_ForgetKeysTable(inst);
}

uint8_t *Scr_CodeEnd(int inst)
{
    return reinterpret_cast<uint8_t *>(scr_compile[inst].program->current->pos);
}

// Moves the write position only. lastOpcode and lastItem are left alone, so a caller that cuts off
// an opcode must repoint them itself, as Scr_TryMerge does for lastOpcode.
void Scr_SetCodeEnd(int inst, uint8_t *end)
{
    scr_compile[inst].program->current->pos = reinterpret_cast<char *>(end);
}

// Ties the last opcode's offset to the number of locals created and the stack depth at this
// moment, so it must be called before another opcode is emitted.
void Scr_RecordResumePoint(int inst, const ScrLocalBlock *block)
{
    const ScrCompileState &cs = scr_compile[inst];
    if (cs.codeMode == SCR_CODE_DISCARDED || !block || !cs.lastOpcode)
        return;
    Scr_AddResumePoint(inst, (uint32_t)(cs.lastOpcode - cs.programStart), (unsigned)block->createdCount,
                       cs.stackDepth);
}

// Discarded code is still written by the emitters here; the mode changes what happens to string
// references and suppresses resume points.
bool Scr_IsDiscarding(int inst)
{
    return scr_compile[inst].codeMode == SCR_CODE_DISCARDED;
}

void Scr_EmitOpcode(int inst, int opcode, int stackChange, int callKind)
{
    ScrCompileState &cs = scr_compile[inst];
    // Constants were pushed before this opcode, so they must precede it in the code. Flushing
    // first also makes the depth below include them.
    if (cs.constantCount)
        Scr_FlushConstants(inst);
    // Tested before the change is applied: at depth 0 an opcode that pushes one value sets this,
    // and the next one, starting at depth 1, clears it.
    cs.statementStart = cs.stackDepth == 0;
    cs.stackDepth += stackChange;
    if (cs.stackDepth > cs.maxStackDepth)
        cs.maxStackDepth = cs.stackDepth;
    // Peak depth over opcodes with a nonzero callKind, measured after their own stack change.
    if (callKind && cs.stackDepth > cs.maxCallDepth)
        cs.maxCallDepth = cs.stackDepth;
    // Computed before merging and without operands, so it reflects the opcodes requested rather
    // than the bytes stored. From zero, opcodes 3 and 4 give 3, then 3 * 31 + 4 = 97.
    scr_checksum[inst] = scr_checksum[inst] * 31 + (uint32_t)opcode;
    if (Scr_TryMerge(inst, opcode))
        return;
    uint8_t *p = Scr_ProgramAlloc(inst, 1);
    *p = (uint8_t)opcode;
    cs.prevOpcode = cs.lastOpcode;
    cs.lastOpcode = p;
}

void Scr_EmitByte(int inst, int value)
{
    *Scr_ProgramAlloc(inst, 1) = (uint8_t)value;
}

void Scr_EmitShort(int inst, int value)
{
    uint16_t v = (uint16_t)value;
    // Operands follow one-byte opcodes without padding, so the address may be odd; memcpy avoids
    // an unaligned store.
    memcpy(Scr_ProgramAlloc(inst, 2), &v, 2);
}

void Scr_EmitInt(int inst, int32_t value)
{
    memcpy(Scr_ProgramAlloc(inst, 4), &value, 4);
}

void Scr_EmitCodepos(int inst, uint32_t value)
{
    memcpy(Scr_ProgramAlloc(inst, 4), &value, 4);
}

void Scr_EmitFloat(int inst, float value)
{
    memcpy(Scr_ProgramAlloc(inst, 4), &value, 4);
}

// Reserves zeroed operand bytes to be filled in later. The buffer never moves, so the returned
// address stays good for Scr_PatchShortJump (size 2) or Scr_PatchLongJump (size 4).
uint8_t *Scr_EmitPlaceholder(int inst, int size)
{
    uint8_t *p = Scr_ProgramAlloc(inst, size);
    memset(p, 0, (size_t)size);
    return p;
}

// Takes over the caller's string reference unless keepReferences is set, in which case the caller
// still owns it afterwards.
void Scr_EmitCanonicalName(int inst, ScrStringId id)
{
    ScrCompileState &cs = scr_compile[inst];
    if (cs.codeMode == SCR_CODE_DISCARDED)
    {
        // Writes the same two bytes as the live path, so operand sizes do not depend on the mode.
        Scr_EmitShort(inst, 0);
        if (!cs.keepReferences)
            Scr_ReleaseString(id, inst);
        return;
    }
    if (cs.keepReferences)
        Scr_AddRefToStringId(id, inst);
    Scr_EmitShort(inst, (int)Scr_AddCanonicalId(inst, id));
}

void Scr_EmitStringId(int inst, ScrStringId id)
{
    // The constant's reference becomes the program's user reference, which
    // goes when the instance's scripts are freed; a string the program kept
    // as a plain reference would outlive every level. Discarded code keeps
    // none.
    Scr_EmitShort(inst, id);
    Scr_HoldConstString(inst, id);
}

// Consumes the caller's reference either way: released for discarded code, otherwise turned into a
// reference of the constant user.
void Scr_HoldConstString(int inst, ScrStringId id)
{
    if (scr_compile[inst].codeMode == SCR_CODE_DISCARDED)
        Scr_ReleaseString(id, inst);
    else
        Scr_TransferRefToUser(id, SCR_STRING_USER_CONST, inst);
}

void Scr_PushConstant(int inst, const ScrConstant &c)
{
    ScrCompileState &cs = scr_compile[inst];
    if (cs.constantCount >= SCR_MAX_PENDING_CONSTANTS)
        Scr_CompileError(inst, c.pos, "VALUE_STACK_SIZE exceeded");
    cs.constants[cs.constantCount++] = c;
}

// Hands back the newest constant first: after pushing 2 and 3, the first call gives 3. On an empty
// list `*c` is left untouched.
bool Scr_PopConstant(int inst, ScrConstant *c)
{
    ScrCompileState &cs = scr_compile[inst];
    if (!cs.constantCount)
        return false;
    *c = cs.constants[--cs.constantCount];
    return true;
}

void Scr_FlushConstants(int inst)
{
    ScrCompileState &cs = scr_compile[inst];
    ScrConstant pending[SCR_MAX_PENDING_CONSTANTS];
    int n = cs.constantCount;
    memcpy(pending, cs.constants, sizeof(ScrConstant) * (size_t)n);
    // Must be cleared before the loop: Scr_EmitConstant calls Scr_EmitOpcode, which would
    // otherwise see pending constants and flush again without end. The local copy keeps the values
    // meanwhile.
    cs.constantCount = 0;
    // Oldest first, so the values reach the run-time stack in the order they were pushed.
    for (int i = 0; i < n; ++i)
        Scr_EmitConstant(inst, pending[i]);
}

// Picks the shortest encoding, with the sign carried by the opcode and the operand holding the
// magnitude. 200 becomes opcode 4 and one byte; -300 becomes opcode 7 and the short 300; 70000
// needs opcode 8 and four bytes.
void Scr_EmitInteger(int inst, int value, int pos)
{
    if (value == 0)
        Scr_EmitOpcode(inst, 3, 1, 0);
    else if (value > 0 && value < 256)
    {
        Scr_EmitOpcode(inst, 4, 1, 0);
        Scr_EmitByte(inst, value);
    }
    else if (value > 0 && value < 65536)
    {
        Scr_EmitOpcode(inst, 6, 1, 0);
        Scr_EmitShort(inst, value);
    }
    else if (value < 0 && value > -256)
    {
        Scr_EmitOpcode(inst, 5, 1, 0);
        Scr_EmitByte(inst, -value);
    }
    else if (value < 0 && value > -65536)
    {
        Scr_EmitOpcode(inst, 7, 1, 0);
        Scr_EmitShort(inst, -value);
    }
    else
    {
        // Also takes the most negative int, which therefore is never negated.
        Scr_EmitOpcode(inst, 8, 1, 0);
        Scr_EmitInt(inst, value);
    }
    Scr_RecordSourcePos(inst, pos, SOURCEPOS_STATEMENT);
}

void Scr_EmitConstant(int inst, const ScrConstant &c)
{
    switch (c.type)
    {
    case SCR_TYPE_UNDEFINED:
        Scr_EmitOpcode(inst, 2, 1, 0);
        break;
    case SCR_TYPE_STRING:
        Scr_EmitOpcode(inst, 10, 1, 0);
        Scr_EmitStringId(inst, (ScrStringId)c.value);
        break;
    case SCR_TYPE_ISTRING:
        Scr_EmitOpcode(inst, 11, 1, 0);
        Scr_EmitStringId(inst, (ScrStringId)c.value);
        break;
    case SCR_TYPE_VECTOR:
    {
        const float *v = Scr_VectorOf(c.value);
        Scr_EmitOpcode(inst, 12, 1, 0);
        Scr_EmitFloat(inst, v[0]);
        Scr_EmitFloat(inst, v[1]);
        Scr_EmitFloat(inst, v[2]);
        // Released only after all three components are copied, because v points into the vector's
        // own storage.
        Scr_ReleaseVector(v, inst);
        break;
    }
    case SCR_TYPE_FLOAT:
    {
        float f;
        // The value field holds the float's bit pattern, so it is copied rather than converted.
        memcpy(&f, &c.value, 4);
        Scr_EmitOpcode(inst, 9, 1, 0);
        Scr_EmitFloat(inst, f);
        break;
    }
    case SCR_TYPE_INT:
        Scr_EmitInteger(inst, (int)c.value, c.pos);
        // Scr_EmitInteger has already recorded the position; falling through would record it
        // twice.
        return;
    default:
        break;
    }
    Scr_RecordSourcePos(inst, c.pos, SOURCEPOS_STATEMENT);
}

void Scr_ReleaseStackValue(int inst, ScrStackValue value)
{
    // Relies on the enum order: object, string, localized string and vector are adjacent, and
    // other types pass through untouched.
    if (value.type >= SCR_TYPE_OBJECT && value.type <= SCR_TYPE_VECTOR)
        Scr_RemoveRefToValue(inst, value.type, value.value);
}

void Scr_ReleaseConstant(int inst, const ScrConstant &c)
{
    Scr_ReleaseStackValue(inst, ScrStackValue{c.value, (uint32_t)c.type});
}

void Scr_PatchShortJump(int inst, uint8_t *operand, const uint8_t *target, int sourcePos)
{
    // Counted from the byte after the operand, forward only: an operand at 100 with its target at
    // 150 stores 48.
    ptrdiff_t distance = target - (operand + 2);
    if (distance < 0 || distance > 0xFFFF)
        Scr_CompileError(inst, sourcePos, "jump too long");
    uint16_t v = (uint16_t)distance;
    memcpy(operand, &v, 2);
}

void Scr_PatchLongJump(uint8_t *operand, const uint8_t *target)
{
    // Signed, so backward jumps work: an operand at 200 with its target at 100 stores -104.
    int32_t v = (int32_t)(target - (operand + 4));
    memcpy(operand, &v, 4);
}

// Does nothing harmful when no program exists. Nothing may be emitted afterwards until
// Scr_BeginCompile has run again.
void Scr_FreeProgram(int inst)
{
    ScrCompileState &cs = scr_compile[inst];
    if (cs.program)
        Hunk_UserDestroy(cs.program);
    cs = ScrCompileState();
    cs.animTree = -1;
    scr_checksum[inst] = 0;
    Scr_ResetCompileStack();
    Scr_ClearBuiltins(inst);
    // The keys table lay in the program's hunk: a field look-up before the
    // next compile finds no table rather than freed memory.
    Scr_ForgetKeysTable(inst);
}
