// A loop's test and body read into register steps (ScrLoopBlock): each
// statement's pushes of locals and int constants and its int operators,
// worked over registers instead of the value stack, its store the last step.
// Anything else in the loop (a call, a field, a jump, a float, a division)
// leaves the loop to the plain opcodes.
#include "script/scr_vm_local.h"

#include <string.h>

namespace
{
// The reader's state: the block being filled, and the operand stack of the
// statement being read (registers).
struct BlockReader
{
    ScrLoopBlock &b;
    uint8_t stack[SCR_BLOCK_REGS];
    unsigned depth;
    unsigned nextTemp;
    unsigned ops;   // opcodes read so far
};

// The register of value in one of a block's small tables (its locals or
// its int constants, the table's registers from base on), added at the end
// when it is new; false when the table is full.
template <typename T, int kMax>
bool TableRegister(T (&table)[kMax], uint8_t &count, uint32_t value, unsigned base, uint8_t *reg)
{
    for (unsigned i = 0; i < count; ++i)
        if (table[i] == value)
        {
            *reg = (uint8_t)(base + i);
            return true;
        }
    if (count >= kMax)
        return false;
    table[count] = (T)value;
    *reg = (uint8_t)(base + count++);
    return true;
}

bool LocalRegister(BlockReader &r, unsigned local, uint8_t *reg)
{
    return TableRegister(r.b.localIndex, r.b.localCount, local, SCR_BLOCK_LOCAL_BASE, reg);
}

bool ConstRegister(BlockReader &r, uint32_t value, uint8_t *reg)
{
    return TableRegister(r.b.constants, r.b.constCount, value, SCR_BLOCK_CONST_BASE, reg);
}

bool AddStep(BlockReader &r, unsigned kind, unsigned dst, unsigned a, unsigned b)
{
    ScrLoopBlock &blk = r.b;
    if (blk.stepCount >= SCR_BLOCK_MAX_STEPS)
        return false;
    ScrBlockStep &s = blk.steps[blk.stepCount];
    s.handler = nullptr;
    s.kind = (uint8_t)kind;
    s.dst = (uint8_t)dst;
    s.a = (uint8_t)a;
    s.b = (uint8_t)b;
    blk.stepStatement[blk.stepCount++] = (uint8_t)(blk.statementCount - 1);
    return true;
}

// A push of a local or an int constant at p onto the operand stack: the
// opcode's length, or 0 for any other opcode.
unsigned ReadPush(BlockReader &r, const uint8_t *p)
{
    const unsigned op = p[0];
    unsigned length = 0;
    uint8_t reg = 0;
    bool ok = false;
    if (op - OP_PushLocal0 <= (unsigned)(OP_PushLocal5 - OP_PushLocal0))
    {
        ok = LocalRegister(r, op - OP_PushLocal0, &reg);
        length = 1;
    }
    else if (op == OP_PushLocal)
    {
        ok = LocalRegister(r, p[1], &reg);
        length = 2;
    }
    else
    {
        uint32_t value;
        switch (op)
        {
        case OP_PushZero: value = 0; length = 1; break;
        case OP_PushByte: value = p[1]; length = 2; break;
        case OP_PushNegByte: value = (uint32_t) - (int32_t)p[1]; length = 2; break;
        case OP_PushShort: value = Scr_Fetch16(p + 1); length = 3; break;
        case OP_PushNegShort: value = (uint32_t) - (int32_t)Scr_Fetch16(p + 1); length = 3; break;
        case OP_PushInt: value = Scr_Fetch32(p + 1); length = 5; break;
        default: return 0;
        }
        ok = ConstRegister(r, value, &reg);
    }
    if (!ok || r.depth >= SCR_BLOCK_REGS)
        return 0;
    r.stack[r.depth++] = reg;
    return length;
}

bool IsIntOperator(unsigned op)
{
    return op - OP_BitOr <= (unsigned)(OP_Modulo - OP_BitOr) && op != OP_Divide;
}

// A statement's expression from p: pushes and int operators, each operator
// a step into a new intermediate register. Stops at the first other opcode,
// which it returns the position of, with the operand stack holding what the
// expression leaves; null when the expression cannot be read.
const uint8_t *ReadExpression(BlockReader &r, const uint8_t *p)
{
    for (;;)
    {
        if (const unsigned n = ReadPush(r, p))
        {
            p += n;
            ++r.ops;
            continue;
        }
        const unsigned op = p[0];
        if (!IsIntOperator(op))
            return p;
        if (r.depth < 2 || r.nextTemp >= SCR_BLOCK_REGS)
            return nullptr;
        const unsigned b = r.stack[--r.depth], a = r.stack[--r.depth];
        const unsigned dst = r.nextTemp++;
        if (!AddStep(r, op - OP_BitOr, dst, a, b))
            return nullptr;
        r.stack[r.depth++] = (uint8_t)dst;
        ++p;
        ++r.ops;
    }
}

bool BeginStatement(BlockReader &r, const uint8_t *p)
{
    ScrLoopBlock &b = r.b;
    if (b.statementCount >= SCR_BLOCK_MAX_STATEMENTS)
        return false;
    b.opsBefore[b.statementCount] = (uint16_t)r.ops;
    b.statementPos[b.statementCount++] = p;
    r.depth = 0;
    r.nextTemp = SCR_BLOCK_TEMP_BASE;
    return true;
}

// The local that a statement's store or counter names at p: its index and
// the opcode's length (0: none).
unsigned LocalOperand(const uint8_t *p, unsigned op0, unsigned op, unsigned *local)
{
    if (p[0] == op0)
    {
        *local = 0;
        return 1;
    }
    if (p[0] == op)
    {
        *local = p[1];
        return 2;
    }
    return 0;
}

// The loop's test: an expression and the conditional jump out.
const uint8_t *ReadTest(BlockReader &r, const uint8_t *p)
{
    ScrLoopBlock &b = r.b;
    if (!BeginStatement(r, p))
        return nullptr;
    p = ReadExpression(r, p);
    if (!p || r.depth != 1 || p[0] != OP_JumpIfFalse)
        return nullptr;
    ++r.ops;
    b.exit = p + 3 + Scr_Fetch16(p + 1);
    // A comparison that ends the test is taken with its jump.
    ScrBlockStep *last = b.stepCount ? &b.steps[b.stepCount - 1] : nullptr;
    if (last && last->dst == r.stack[0] && last->kind >= BK_Equal && last->kind <= BK_GreaterEqual)
        last->kind = (uint8_t)(BK_ExitUnlessEqual + (last->kind - BK_Equal));
    else if (!AddStep(r, BK_ExitIfZero, 0, r.stack[0], 0))
        return nullptr;
    return p + 3;
}

// A statement of the body: an expression stored into a local, or a local
// counted up or down.
const uint8_t *ReadStatement(BlockReader &r, const uint8_t *p)
{
    ScrLoopBlock &b = r.b;
    if (!BeginStatement(r, p))
        return nullptr;
    unsigned local, n;
    uint8_t reg;
    if ((n = LocalOperand(p, OP_TargetLocal0, OP_TargetLocal, &local)) != 0)
    {
        const unsigned op = p[n];
        if ((op != OP_Increment && op != OP_Decrement) || p[n + 1] != OP_SetTarget)
            return nullptr;
        if (!LocalRegister(r, local, &reg) ||
            !AddStep(r, op == OP_Increment ? BK_Increment : BK_Decrement, reg, reg, 0))
            return nullptr;
        b.counted |= (uint16_t)(1u << (reg - SCR_BLOCK_LOCAL_BASE));
        // The store back after an int counted in place is skipped, uncounted.
        r.ops += 2;
        return p + n + 2;
    }
    p = ReadExpression(r, p);
    if (!p || r.depth != 1 || !(n = LocalOperand(p, OP_SetLocal0, OP_SetLocal, &local)) ||
        !LocalRegister(r, local, &reg))
        return nullptr;
    ++r.ops;
    // The last operator stores into the local itself; a lone operand is
    // copied.
    const uint8_t value = r.stack[0];
    ScrBlockStep *last = b.stepCount ? &b.steps[b.stepCount - 1] : nullptr;
    if (value >= SCR_BLOCK_TEMP_BASE && last && last->dst == value &&
        b.stepStatement[b.stepCount - 1] == b.statementCount - 1)
        last->dst = reg;
    else if (!AddStep(r, BK_Move, reg, value, 0))
        return nullptr;
    b.stored |= (uint16_t)(1u << (reg - SCR_BLOCK_LOCAL_BASE));
    return p + n;
}
} // namespace

void Scr_ReadLoopBlock(const uint8_t *site, ScrLoopBlock &b)
{
    b.site = site;
    b.usable = false;
    b.stepCount = b.localCount = b.constCount = b.statementCount = 0;
    b.counted = b.stored = 0;
    BlockReader r{b, {}, 0, SCR_BLOCK_TEMP_BASE, 0};
    const uint8_t *p = ReadTest(r, site);
    while (p && p[0] != OP_JumpBack)
        p = ReadStatement(r, p);
    if (!p)
        return;
    // The jump back must come back to the test, and the test's jump out go
    // just past it.
    if (p + 3 - Scr_Fetch16(p + 1) != site || b.exit != p + 3 || b.statementCount >= SCR_BLOCK_MAX_STATEMENTS)
        return;
    b.back = p;
    b.opsBefore[b.statementCount] = (uint16_t)(r.ops + 1);
    if (!AddStep(r, BK_JumpBack, 0, 0, 0))
        return;
    b.usable = true;
}
