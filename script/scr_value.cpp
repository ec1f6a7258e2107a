// Script value operations: the binary operators, comparisons, size, casts
// and vector building that the interpreter applies to its value stack, in
// place: a binary operation leaves its result in the left slot and consumes
// the right one. A failure releases the operands, leaves them undefined and
// raises a script error (the first pending message wins).
#include "script/scr_local.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "animation/animation.h"
#include "core/core.h"

namespace
{
enum
{
    // Both joins test lengthA + lengthB + 1 against this limit, so lengths that sum to 8191 still
    // pass and a sum of 8192 is refused.
    SCR_MAX_CONCAT_LENGTH = 8192,
};

// A slot keeps a float as its raw bits in the 32-bit value. Copying the bytes reinterprets them
// without breaking the aliasing rules a pointer cast would break, and without converting the
// number.
inline float Scr_AsFloat(uint32_t value)
{
    float f;
    memcpy(&f, &value, sizeof(f));
    return f;
}

inline uint32_t Scr_FloatBits(float f)
{
    uint32_t value;
    memcpy(&value, &f, sizeof(value));
    return value;
}

// Like the float and string setters below, this overwrites the slot without releasing what it
// held. A caller whose slot owns a string, vector or object must release that reference first.
inline void Scr_SetInt(ScrStackValue *v, int i)
{
    v->type = SCR_TYPE_INT;
    v->value = (uint32_t)i;
}

inline void Scr_SetFloat(ScrStackValue *v, float f)
{
    v->type = SCR_TYPE_FLOAT;
    v->value = Scr_FloatBits(f);
}

inline void Scr_SetString(ScrStackValue *v, ScrStringId id)
{
    v->type = SCR_TYPE_STRING;
    v->value = id;
}

inline bool Scr_IsNumber(const ScrStackValue *v)
{
    return v->type == SCR_TYPE_INT || v->type == SCR_TYPE_FLOAT;
}

// Whatever is not an int is read as float bits, so call this only on a slot that passed
// Scr_IsNumber. Ints beyond 24 bits are rounded: 16777217 becomes 16777216.0.
inline float Scr_NumberAsFloat(const ScrStackValue *v)
{
    return v->type == SCR_TYPE_INT ? (float)(int32_t)v->value : Scr_AsFloat(v->value);
}

// The slot's old content is overwritten without a release. The vector's address is stored in the
// 32-bit value field, so it has to fit in 32 bits to be found again through Scr_VectorOf.
void Scr_SetVector(int inst, ScrStackValue *v, float x, float y, float z)
{
    float *vec = Scr_AllocVector(inst);
    vec[0] = x;
    vec[1] = y;
    vec[2] = z;
    v->type = SCR_TYPE_VECTOR;
    v->value = (uint32_t)(uintptr_t)vec;
}

// Resetting the slot after the release matters: a slot that kept its old type and value would
// still name a reference it no longer owns, and a second clear would drop it again.
void Scr_ClearValue(int inst, ScrStackValue *v)
{
    Scr_RemoveRefToValue(inst, v->type, v->value);
    v->type = SCR_TYPE_UNDEFINED;
    v->value = 0;
}

// Releases both operands, leaves them undefined and raises.
void Scr_FailBoth(int inst, ScrStackValue *left, ScrStackValue *right, const char *message)
{
    // Both slots are already undefined when the error is raised. The message must not point into
    // either operand's own storage, because that may be gone by then; the callers here format into
    // a local buffer.
    Scr_ClearValue(inst, left);
    Scr_ClearValue(inst, right);
    Scr_Error(inst, message, false);
}

void Scr_TypeMismatch(int inst, ScrStackValue *left, ScrStackValue *right)
{
    // With an error already pending, the costly description of the operands is skipped, but they
    // are still released and the error is still raised.
    if (scr_varPub[inst].errorMessage)
    {
        Scr_FailBoth(inst, left, right, "");
        return;
    }
    // The type names have to be taken before the debug casts, which turn both slots into strings;
    // read afterwards, they would both name the string type.
    const char *leftType = Scr_GetTypeName(left->type);
    const char *rightType = Scr_GetTypeName(right->type);
    // After these casts each slot holds a string id, which is what lets the message read both
    // values through Scr_StringFromId. The new strings belong to the slots, so Scr_FailBoth
    // releases them together with everything else.
    Scr_CastDebugString(inst, left);
    Scr_CastDebugString(inst, right);
    char message[1024];
    // Script strings can be far longer than this buffer; snprintf cuts the text at 1023
    // characters.
    snprintf(message, sizeof(message), "pair '%s' and '%s' has unmatching types '%s' and '%s'",
             Scr_StringFromId((ScrStringId)left->value, inst), Scr_StringFromId((ScrStringId)right->value, inst),
             leftType, rightType);
    Scr_FailBoth(inst, left, right, message);
}

// A number widened into a vector of three equal components.
void Scr_NumberToVector(int inst, ScrStackValue *v)
{
    // The number 2 becomes (2, 2, 2), which is how a vector times 2 scales each component. A
    // number holds no reference, so the slot can be overwritten directly.
    float f = Scr_NumberAsFloat(v);
    Scr_SetVector(inst, v, f, f, f);
}

// Brings both operands to one type for the arithmetic and comparisons;
// false (after raising) on a mismatch.
bool Scr_PairNumeric(int inst, ScrStackValue *left, ScrStackValue *right)
{
    // Equal types pass whatever they are, two strings or two objects included. True therefore
    // means only that the types match, and the caller's switch has to reject the types it cannot
    // handle.
    if (left->type == right->type)
        return true;
    // Two ints never get here, so they stay ints and keep full precision. Only a mixed pair such
    // as 1 and 1.5 is turned into two floats.
    if (Scr_IsNumber(left) && Scr_IsNumber(right))
    {
        Scr_SetFloat(left, Scr_NumberAsFloat(left));
        Scr_SetFloat(right, Scr_NumberAsFloat(right));
        return true;
    }
    if (left->type == SCR_TYPE_VECTOR && Scr_IsNumber(right))
    {
        Scr_NumberToVector(inst, right);
        return true;
    }
    if (right->type == SCR_TYPE_VECTOR && Scr_IsNumber(left))
    {
        Scr_NumberToVector(inst, left);
        return true;
    }
    Scr_TypeMismatch(inst, left, right);
    return false;
}

// Pairing for plus differs from Scr_PairNumeric in two ways: a string turns a number or vector
// beside it into text, and a number is not widened to match a vector. A vector plus 1 is thus a
// type mismatch, while a vector minus 1 is not.
bool Scr_PairPlus(int inst, ScrStackValue *left, ScrStackValue *right)
{
    if (left->type == right->type)
        return true;
    auto castable = [](const ScrStackValue *v) {
        return v->type == SCR_TYPE_VECTOR || v->type == SCR_TYPE_FLOAT || v->type == SCR_TYPE_INT;
    };
    // Scr_EvalPlus sends a string followed by an int to Scr_ConcatInt, so from there this line
    // sees floats and vectors only. An int on the left, as in 5 + "a", is cast by the next test.
    if (left->type == SCR_TYPE_STRING && castable(right))
        return Scr_CastToString(inst, right);
    if (right->type == SCR_TYPE_STRING && castable(left))
        return Scr_CastToString(inst, left);
    if (Scr_IsNumber(left) && Scr_IsNumber(right))
    {
        Scr_SetFloat(left, Scr_NumberAsFloat(left));
        Scr_SetFloat(right, Scr_NumberAsFloat(right));
        return true;
    }
    Scr_TypeMismatch(inst, left, right);
    return false;
}

// Floats are refused, not truncated: 1.0 with 1 raises a mismatch. A false return means both slots
// have already been released and the error raised, so the caller just returns.
bool Scr_BothInts(int inst, ScrStackValue *left, ScrStackValue *right)
{
    if (left->type == SCR_TYPE_INT && right->type == SCR_TYPE_INT)
        return true;
    Scr_TypeMismatch(inst, left, right);
    return false;
}

// The vector operands' components combined into a new vector; both go.
template <typename Op> void Scr_VectorOp(int inst, ScrStackValue *left, ScrStackValue *right, Op op)
{
    const float *a = Scr_VectorOf(left->value);
    const float *b = Scr_VectorOf(right->value);
    float x = op(a[0], b[0]), y = op(a[1], b[1]), z = op(a[2], b[2]);
    // All components were read into locals above because a and b may be freed by these releases.
    // The left slot must be cleared before Scr_SetVector, which would otherwise overwrite its
    // reference and leak it.
    Scr_ClearValue(inst, left);
    Scr_ClearValue(inst, right);
    Scr_SetVector(inst, left, x, y, z);
}

// Only the left type is examined, so the operands must have been paired to one type first. The
// float operation also serves vectors, component by component. For ints and floats the right slot
// is left as it was; it holds no reference.
template <typename FloatOp, typename IntOp>
void Scr_Arithmetic(int inst, ScrStackValue *left, ScrStackValue *right, FloatOp fop, IntOp iop)
{
    switch (left->type)
    {
    case SCR_TYPE_VECTOR:
        Scr_VectorOp(inst, left, right, fop);
        break;
    case SCR_TYPE_FLOAT:
        Scr_SetFloat(left, fop(Scr_AsFloat(left->value), Scr_AsFloat(right->value)));
        break;
    case SCR_TYPE_INT:
        // The int operation works on unsigned values, so overflow wraps where signed arithmetic
        // would be undefined: 2147483647 + 1 gives -2147483648.
        Scr_SetInt(left, (int32_t)iop(left->value, right->value));
        break;
    // Pairs of equal type that have no arithmetic, such as two objects or two undefined values,
    // pass the pairing and are refused here.
    default:
        Scr_TypeMismatch(inst, left, right);
        break;
    }
}

// Both slots must hold strings. The lengths are passed on to the join, so they have to belong to
// the ids next to them.
void Scr_Concat(int inst, ScrStackValue *left, ScrStackValue *right)
{
    ScrStringId a = (ScrStringId)left->value;
    ScrStringId b = (ScrStringId)right->value;
    int lengthA = Scr_GetStringLength(a, inst);
    int lengthB = Scr_GetStringLength(b, inst);
    if (lengthA + lengthB + 1 > SCR_MAX_CONCAT_LENGTH)
    {
        char message[1024];
        // The text is built while both strings are still held; Scr_FailBoth releases them right
        // after.
        snprintf(message, sizeof(message), "cannot concat \"%s\" and \"%s\" - max string length exceeded",
                 Scr_StringFromId(a, inst), Scr_StringFromId(b, inst));
        Scr_FailBoth(inst, left, right, message);
        return;
    }
    ScrStringId joined = Scr_InternConcatString(inst, a, lengthA, b, lengthB);
    // The right string is released only after the join has read it.
    Scr_ReleaseString(b, inst);
    Scr_SetString(left, joined);
    // Only the type is reset, because the reference to b is already gone; Scr_ClearValue would
    // release it a second time.
    right->type = SCR_TYPE_UNDEFINED;
}

// A string and an int: the int's text is joined on without being made a
// string of its own first. Result and errors as for the cast and Scr_Concat.
void Scr_ConcatInt(int inst, ScrStackValue *left, ScrStackValue *right)
{
    ScrStringId a = (ScrStringId)left->value;
    char digits[SCR_INT_TEXT_SIZE];
    // The length returned here takes the place of Scr_GetStringLength for the right side: "a" and
    // 42 give lengths 1 and 2. The int slot owns nothing, so no release follows the join.
    int lengthB = Scr_IntToText((int32_t)right->value, digits);
    int lengthA = Scr_GetStringLength(a, inst);
    if (lengthA + lengthB + 1 > SCR_MAX_CONCAT_LENGTH)
    {
        char message[1024];
        snprintf(message, sizeof(message), "cannot concat \"%s\" and \"%s\" - max string length exceeded",
                 Scr_StringFromId(a, inst), digits);
        Scr_FailBoth(inst, left, right, message);
        return;
    }
    ScrStringId joined = Scr_InternConcatText(inst, a, lengthA, digits, lengthB);
    Scr_SetString(left, joined);
    right->type = SCR_TYPE_UNDEFINED;
}

// Less and greater after pairing: ints and floats only; -1 after a raise.
int Scr_Compare(int inst, ScrStackValue *left, ScrStackValue *right, bool greater)
{
    // After pairing, two ints are compared exactly but a mixed pair is compared as floats:
    // 16777217 > 16777216.0 yields 0, since both sides become the same float.
    if (!Scr_PairNumeric(inst, left, right))
        return -1;
    if (left->type == SCR_TYPE_INT)
    {
        int a = (int32_t)left->value, b = (int32_t)right->value;
        return greater ? a > b : a < b;
    }
    if (left->type == SCR_TYPE_FLOAT)
    {
        float a = Scr_AsFloat(left->value), b = Scr_AsFloat(right->value);
        return greater ? a > b : a < b;
    }
    // Strings, objects and vectors get through the pairing and end here. A number compared with a
    // vector has been widened by then, so the message shows two vectors.
    Scr_TypeMismatch(inst, left, right);
    return -1;
}

void Scr_SetComparison(ScrStackValue *left, ScrStackValue *right, int result, bool negate)
{
    // A negative result means the operands are already released and undefined. Returning here
    // keeps negate from turning the failure into an ordinary int result.
    if (result < 0)
        return;
    Scr_SetInt(left, negate ? !result : result);
    // Changing the type alone is enough because the right slot owns nothing at this point: the
    // ordering comparisons succeed only on numbers, and Scr_EvalEquality has released its
    // references.
    right->type = SCR_TYPE_UNDEFINED;
}
} // namespace

// Converts in place and returns false only for types outside the four handled ones. In that case
// the slot is cleared and the message goes through Scr_SetErrorMessage, not Scr_Error, so the
// caller has to check the result.
bool Scr_CastToString(int inst, ScrStackValue *value)
{
    switch (value->type)
    {
    case SCR_TYPE_STRING:
        return true;
    case SCR_TYPE_INT:
        Scr_SetString(value, Scr_InternIntString((int32_t)value->value, inst));
        return true;
    case SCR_TYPE_FLOAT:
        Scr_SetString(value, Scr_InternFloatString(Scr_AsFloat(value->value), inst));
        return true;
    case SCR_TYPE_VECTOR:
    {
        const float *v = Scr_VectorOf(value->value);
        Vec3 vec = {v[0], v[1], v[2]};
        ScrStringId id = Scr_InternVectorString(vec, inst);
        // Scr_SetString does not release what it overwrites, so the vector's reference has to be
        // dropped here. Ints and floats need no such step.
        Scr_ReleaseVector(v, inst);
        Scr_SetString(value, id);
        return true;
    }
    default:
    {
        char message[128];
        // The type name must be read before Scr_ClearValue sets the type to undefined.
        snprintf(message, sizeof(message), "cannot cast %s to string", Scr_GetTypeName(value->type));
        Scr_SetErrorMessage(inst, message);
        Scr_ClearValue(inst, value);
        return false;
    }
    }
}

// Unlike Scr_CastToString, this refuses no type: a value without a text of its own is replaced by
// a name, so an error message can be built from any operand. The original value is lost, which
// suits only operands about to be discarded.
void Scr_CastDebugString(int inst, ScrStackValue *value)
{
    switch (value->type)
    {
    case SCR_TYPE_OBJECT:
    {
        // The object's type is looked up before the release, since the id may no longer be valid
        // afterwards.
        const char *name = Scr_GetTypeName(Scr_GetObjectType(inst, value->value));
        Scr_ReleaseObject(value->value, inst);
        Scr_SetString(value, Scr_InternString(name, inst, 0));
        break;
    }
    case SCR_TYPE_STRING:
    case SCR_TYPE_VECTOR:
    case SCR_TYPE_FLOAT:
    case SCR_TYPE_INT:
        Scr_CastToString(inst, value);
        break;
    case SCR_TYPE_ISTRING:
        // The id stays the same and only the type changes, so the slot keeps the reference it had
        // and nothing is released.
        value->type = SCR_TYPE_STRING;
        break;
    case SCR_TYPE_ANIMATION:
    {
        // The tree slot in the high half, the animation's index in it in the
        // low half; a value of no built tree is named by its type.
        const char *treeName;
        const XAnim *anims = Scr_GetInstanceAnimTree(inst, (int)(value->value >> 16), &treeName);
        // A value of 0x00030005, for example, means tree slot 3 and animation index 5. The index
        // is checked against the tree's size before it is used for a name.
        const unsigned index = value->value & 0xFFFF;
        const char *name = anims && (int)index < anims->size ? XAnimGetAnimDebugName(index, anims)
                                                              : Scr_GetTypeName(value->type);
        Scr_SetString(value, Scr_InternString(name, inst, 0));
        break;
    }
    default:
        Scr_SetString(value, Scr_InternString(Scr_GetTypeName(value->type), inst, 0));
        break;
    }
}

// The result is an int, 0 or 1, in the same slot. Only ints and floats convert; strings, objects
// and undefined raise an error.
void Scr_CastBool(int inst, ScrStackValue *value)
{
    if (value->type == SCR_TYPE_INT)
    {
        Scr_SetInt(value, value->value != 0);
        return;
    }
    if (value->type == SCR_TYPE_FLOAT)
    {
        // The bits are turned back into a float before the test because -0.0 has nonzero bits yet
        // must count as false. 0.5 gives 1.
        Scr_SetInt(value, Scr_AsFloat(value->value) != 0.0f);
        return;
    }
    char message[128];
    snprintf(message, sizeof(message), "cannot cast %s to bool", Scr_GetTypeName(value->type));
    Scr_ClearValue(inst, value);
    Scr_Error(inst, message, false);
}

void Scr_BitwiseNot(int inst, ScrStackValue *value)
{
    if (value->type == SCR_TYPE_INT)
    {
        // The type is already int, so flipping the bits is enough: 5 becomes -6.
        value->value = ~value->value;
        return;
    }
    char message[128];
    snprintf(message, sizeof(message), "~ cannot be applied to \"%s\"", Scr_GetTypeName(value->type));
    Scr_ClearValue(inst, value);
    Scr_Error(inst, message, false);
}

void Scr_Size(int inst, ScrStackValue *value)
{
    if (value->type == SCR_TYPE_OBJECT)
    {
        unsigned id = value->value;
        // An array reports its element count and any other object reports 1. The size must be read
        // before the release below, which may free the object.
        int size = Scr_GetObjectType(inst, id) == SCR_TYPE_ARRAY ? (int)Scr_GetArraySize(inst, id) : 1;
        Scr_ReleaseObject(id, inst);
        Scr_SetInt(value, size);
        return;
    }
    if (value->type == SCR_TYPE_STRING)
    {
        ScrStringId id = (ScrStringId)value->value;
        // The length is taken while the slot still holds the string; after the release the id may
        // be stale.
        int size = Scr_GetStringLength(id, inst);
        Scr_ReleaseString(id, inst);
        Scr_SetInt(value, size);
        return;
    }
    char message[128];
    snprintf(message, sizeof(message), "size cannot be applied to %s", Scr_GetTypeName(value->type));
    Scr_ClearValue(inst, value);
    Scr_Error(inst, message, false);
}

// Takes three adjacent slots with z deepest and x on top: slots holding 3, 2, 1 become the vector
// (1, 2, 3). Ints are accepted and converted. The result lands in the deepest slot.
void Scr_BuildVector(int inst, ScrStackValue *deepest)
{
    // Checking runs from the top slot down, so with several bad components the x one is reported
    // first.
    for (int slot = 2; slot >= 0; --slot)
    {
        if (Scr_IsNumber(&deepest[slot]))
            continue;
        // The type is saved because the loop below clears all three slots, the faulty one
        // included. The error position runs from 1 for the deepest slot to 3 for the top one.
        unsigned type = deepest[slot].type;
        scr_varPub[inst].errorPos = slot + 1;
        for (int i = 0; i < 3; ++i)
            Scr_ClearValue(inst, &deepest[i]);
        char message[128];
        snprintf(message, sizeof(message), "type %s is not a float", Scr_GetTypeName(type));
        Scr_Error(inst, message, false);
        return;
    }
    float x = Scr_NumberAsFloat(&deepest[2]);
    float y = Scr_NumberAsFloat(&deepest[1]);
    float z = Scr_NumberAsFloat(&deepest[0]);
    Scr_SetVector(inst, deepest, x, y, z);
    // All three slots were checked to be numbers, so the upper two own nothing and need no
    // release.
    deepest[1].type = deepest[2].type = SCR_TYPE_UNDEFINED;
}

// The bitwise operators change only the left value, whose type is already int. On a mismatch
// Scr_BothInts has raised and cleared both slots, so nothing more is done.
void Scr_EvalOr(int inst, ScrStackValue *left, ScrStackValue *right)
{
    if (Scr_BothInts(inst, left, right))
        left->value |= right->value;
}

void Scr_EvalXor(int inst, ScrStackValue *left, ScrStackValue *right)
{
    if (Scr_BothInts(inst, left, right))
        left->value ^= right->value;
}

void Scr_EvalAnd(int inst, ScrStackValue *left, ScrStackValue *right)
{
    if (Scr_BothInts(inst, left, right))
        left->value &= right->value;
}

void Scr_EvalShiftLeft(int inst, ScrStackValue *left, ScrStackValue *right)
{
    // The mask keeps the count within 0 to 31, since shifting a 32-bit value by 32 or more is
    // undefined. A count of 33 shifts by 1.
    if (Scr_BothInts(inst, left, right))
        left->value <<= right->value & 31;
}

void Scr_EvalShiftRight(int inst, ScrStackValue *left, ScrStackValue *right)
{
    // The cast to a signed type makes the shift copy the sign bit: -8 shifted by 1 gives -4, where
    // an unsigned shift would give 2147483644.
    if (Scr_BothInts(inst, left, right))
        Scr_SetInt(left, (int32_t)left->value >> (right->value & 31));
}

// Each case that holds references compares first and releases both sides itself, because
// Scr_SetComparison then overwrites the left slot with the int result. A new type that owns a
// reference needs the same treatment here.
void Scr_EvalEquality(int inst, ScrStackValue *left, ScrStackValue *right)
{
    if (!Scr_PairNumeric(inst, left, right))
        return;
    int equal;
    switch (left->type)
    {
    // Two undefined values are equal. Undefined against another type never gets this far; the
    // pairing raises a mismatch.
    case SCR_TYPE_UNDEFINED:
        equal = 1;
        break;
    case SCR_TYPE_OBJECT:
        // Objects are compared by id, so two separate arrays with the same contents are not equal.
        equal = left->value == right->value;
        Scr_ReleaseObject(left->value, inst);
        Scr_ReleaseObject(right->value, inst);
        break;
    case SCR_TYPE_STRING:
    case SCR_TYPE_ISTRING:
        equal = left->value == right->value;
        Scr_ReleaseString((ScrStringId)left->value, inst);
        Scr_ReleaseString((ScrStringId)right->value, inst);
        break;
    case SCR_TYPE_VECTOR:
    {
        const float *a = Scr_VectorOf(left->value);
        const float *b = Scr_VectorOf(right->value);
        // Vector components must match exactly; the tolerance used for single floats does not
        // apply. A number on one side has been widened, so (1, 1, 1) equals 1.
        equal = a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
        Scr_ReleaseVector(a, inst);
        Scr_ReleaseVector(b, inst);
        break;
    }
    case SCR_TYPE_FLOAT:
        // The tolerance is absolute, so it absorbs rounding in small values, such as 0.1 + 0.2
        // against 0.3. Above 16, neighbouring floats lie farther apart than 1e-6, and the test
        // amounts to an exact match.
        equal = fabsf(Scr_AsFloat(left->value) - Scr_AsFloat(right->value)) < 1e-6f;
        break;
    case SCR_TYPE_INT:
    case SCR_TYPE_FUNCTION:
    case SCR_TYPE_ANIMATION:
        equal = left->value == right->value;
        break;
    default:
        Scr_TypeMismatch(inst, left, right);
        return;
    }
    Scr_SetComparison(left, right, equal, false);
}

void Scr_EvalLess(int inst, ScrStackValue *left, ScrStackValue *right)
{
    Scr_SetComparison(left, right, Scr_Compare(inst, left, right, false), false);
}

void Scr_EvalGreater(int inst, ScrStackValue *left, ScrStackValue *right)
{
    Scr_SetComparison(left, right, Scr_Compare(inst, left, right, true), false);
}

void Scr_EvalLessEqual(int inst, ScrStackValue *left, ScrStackValue *right)
{
    // Less-or-equal is computed as not greater: for 2 and 2, greater gives 0 and the negation
    // gives 1. Scr_EvalGreaterEqual negates less in the same way.
    Scr_SetComparison(left, right, Scr_Compare(inst, left, right, true), true);
}

void Scr_EvalGreaterEqual(int inst, ScrStackValue *left, ScrStackValue *right)
{
    Scr_SetComparison(left, right, Scr_Compare(inst, left, right, false), true);
}

void Scr_EvalPlus(int inst, ScrStackValue *left, ScrStackValue *right)
{
    // This test has to come before Scr_PairPlus, which would first intern the int as a string of
    // its own.
    if (left->type == SCR_TYPE_STRING && right->type == SCR_TYPE_INT)
    {
        Scr_ConcatInt(inst, left, right);
        return;
    }
    if (!Scr_PairPlus(inst, left, right))
        return;
    // After successful pairing both slots have the same type, so checking the left one is enough
    // to know that both are strings.
    if (left->type == SCR_TYPE_STRING)
    {
        Scr_Concat(inst, left, right);
        return;
    }
    Scr_Arithmetic(inst, left, right, [](float a, float b) { return a + b; },
                   [](uint32_t a, uint32_t b) { return a + b; });
}

void Scr_EvalMinus(int inst, ScrStackValue *left, ScrStackValue *right)
{
    if (Scr_PairNumeric(inst, left, right))
        Scr_Arithmetic(inst, left, right, [](float a, float b) { return a - b; },
                       [](uint32_t a, uint32_t b) { return a - b; });
}

void Scr_EvalMultiply(int inst, ScrStackValue *left, ScrStackValue *right)
{
    // Two vectors multiply component by component, not as a dot product: (1, 2, 3) * (2, 2, 2)
    // gives (2, 4, 6).
    if (Scr_PairNumeric(inst, left, right))
        Scr_Arithmetic(inst, left, right, [](float a, float b) { return a * b; },
                       [](uint32_t a, uint32_t b) { return a * b; });
}

void Scr_EvalDivide(int inst, ScrStackValue *left, ScrStackValue *right)
{
    if (!Scr_PairNumeric(inst, left, right))
        return;
    switch (left->type)
    {
    case SCR_TYPE_INT:
    case SCR_TYPE_FLOAT:
    {
        // Two ints are still ints after pairing and are converted here, so division always yields
        // a float: 7 / 2 gives 3.5, not 3.
        float a = Scr_NumberAsFloat(left);
        float b = Scr_NumberAsFloat(right);
        right->type = SCR_TYPE_UNDEFINED;
        if (b == 0.0f)
        {
            // Division by zero does not leave the left slot undefined as a type mismatch does: it
            // holds 0.0, already in place when the error is raised.
            Scr_SetFloat(left, 0.0f);
            Scr_Error(inst, "divide by 0", false);
            return;
        }
        Scr_SetFloat(left, a / b);
        return;
    }
    case SCR_TYPE_VECTOR:
    {
        const float *b = Scr_VectorOf(right->value);
        // One zero component is enough to fail the whole division. The result is then the zero
        // vector, and no component is divided.
        if (b[0] == 0.0f || b[1] == 0.0f || b[2] == 0.0f)
        {
            // Both operands are released before the left slot receives the new vector, as
            // Scr_SetVector would overwrite the old reference. Nothing may read b after this.
            Scr_ClearValue(inst, left);
            Scr_ClearValue(inst, right);
            Scr_SetVector(inst, left, 0.0f, 0.0f, 0.0f);
            Scr_Error(inst, "divide by 0", false);
            return;
        }
        Scr_VectorOp(inst, left, right, [](float x, float y) { return x / y; });
        return;
    }
    default:
        Scr_TypeMismatch(inst, left, right);
        return;
    }
}

void Scr_EvalMod(int inst, ScrStackValue *left, ScrStackValue *right)
{
    if (!Scr_BothInts(inst, left, right))
        return;
    int a = (int32_t)left->value;
    int b = (int32_t)right->value;
    if (!b)
    {
        // As in division, the left slot gets a zero of the result type before the error is raised.
        Scr_SetInt(left, 0);
        Scr_Error(inst, "divide by 0", false);
        return;
    }
    // The smallest int modulo -1 traps in hardware; its remainder is 0.
    Scr_SetInt(left, b == -1 ? 0 : a % b);
}

// Maps an operator number to its function; the result or failure state in the slots is whatever
// that function leaves. A number outside 102 to 117 changes nothing and raises nothing.
void Scr_EvalBinaryOperator(int inst, int op, ScrStackValue *left, ScrStackValue *right)
{
    switch (op)
    {
    case 102: Scr_EvalOr(inst, left, right); break;
    case 103: Scr_EvalXor(inst, left, right); break;
    case 104: Scr_EvalAnd(inst, left, right); break;
    case 105: Scr_EvalEquality(inst, left, right); break;
    case 106:
        Scr_EvalEquality(inst, left, right);
        // Inequality is equality inverted. When the comparison failed, the left slot is undefined
        // rather than an int, and this test keeps it that way.
        if (left->type == SCR_TYPE_INT)
            left->value = !left->value;
        break;
    case 107: Scr_EvalLess(inst, left, right); break;
    case 108: Scr_EvalGreater(inst, left, right); break;
    case 109: Scr_EvalLessEqual(inst, left, right); break;
    case 110: Scr_EvalGreaterEqual(inst, left, right); break;
    case 111: Scr_EvalShiftLeft(inst, left, right); break;
    case 112: Scr_EvalShiftRight(inst, left, right); break;
    case 113: Scr_EvalPlus(inst, left, right); break;
    case 114: Scr_EvalMinus(inst, left, right); break;
    case 115: Scr_EvalMultiply(inst, left, right); break;
    case 116: Scr_EvalDivide(inst, left, right); break;
    case 117: Scr_EvalMod(inst, left, right); break;
    default: break;
    }
}
