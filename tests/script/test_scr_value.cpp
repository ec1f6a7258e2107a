// Script value operations: a table of operand pairs with their results or
// messages, concatenation at its length limit, and the unary operations.
#include "scr_test_support.h"

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

namespace
{
// The tests make, evaluate and release their operands in this one instance, so the arena check
// that closes each test covers what it made.
const int kInst = SCRIPTINSTANCE_SERVER;

// The slot holds 32 raw bits, so a negative int is kept as its bit pattern (-1 as 0xFFFFFFFF) and
// Show casts it back.
ScrStackValue Int(int i) { return {(uint32_t)i, SCR_TYPE_INT}; }
ScrStackValue Float(float f)
{
    ScrStackValue v = {0, SCR_TYPE_FLOAT};
    // Copies the bits, because a cast would convert the number: 1.5f has to be stored as
    // 0x3FC00000, not as 1.
    memcpy(&v.value, &f, 4);
    return v;
}
// Interning takes a reference that the slot then owns. An operator that consumes the slot or a
// call to Show has to give it back, or the arena check fails.
ScrStackValue Str(const char *text) { return {Scr_InternString(text, kInst, 0), SCR_TYPE_STRING}; }
ScrStackValue Vec(float x, float y, float z)
{
    float *v = Scr_AllocVector(kInst);
    v[0] = x, v[1] = y, v[2] = z;
    // The vector travels as its address in the 32-bit value; Scr_VectorOf turns it back into a
    // pointer in Show.
    return {(uint32_t)(uintptr_t)v, SCR_TYPE_VECTOR};
}
ScrStackValue Undef() { return {0, SCR_TYPE_UNDEFINED}; }

// The printed form of a result slot, releasing what it holds.
std::string Show(ScrStackValue v)
{
    // Longer text is cut to 255 characters. The tests that join long strings call Show only to
    // release the result and ignore what it returns.
    char text[256];
    switch (v.type)
    {
    case SCR_TYPE_INT: snprintf(text, sizeof(text), "int %d", (int)v.value); break;
    case SCR_TYPE_FLOAT: { float f; memcpy(&f, &v.value, 4); snprintf(text, sizeof(text), "float %g", f); break; }
    case SCR_TYPE_STRING: snprintf(text, sizeof(text), "string %s", Scr_StringFromId((ScrStringId)v.value, kInst)); break;
    case SCR_TYPE_VECTOR:
    {
        const float *f = Scr_VectorOf(v.value);
        snprintf(text, sizeof(text), "vector %g %g %g", f[0], f[1], f[2]);
        break;
    }
    // An undefined slot has no case of its own and is printed here, so "type 0" in the tables
    // means that the operation failed and left its slot undefined.
    default: snprintf(text, sizeof(text), "type %u", v.type); break;
    }
    // Released only after the text is built, since the string and vector cases read storage that
    // the slot may be the last to hold. The caller's copy of the slot is stale afterwards and must
    // not be shown or released again.
    Scr_RemoveRefToValue(kInst, v.type, v.value);
    return text;
}

// Operands are functions rather than values, so each row takes its references just before it is
// evaluated and no row keeps a string alive for another.
struct BinaryCase
{
    int op;
    ScrStackValue (*left)();
    ScrStackValue (*right)();
    const char *result;   // the left slot afterwards
    const char *error;    // "" for none
};

class ValueTest : public ScrDataTest
{
};

// Each row is evaluated in place: the result replaces the left slot, Show consumes it, and
// whatever the right slot still holds is released. The rows fix the edges as well as the plain
// results: INT32_MAX and 1 under 113 wrap to -2147483648, 65536 and 65536 under 115 keep only the
// low 32 bits, which are 0, and a division by 0 reports its error yet still leaves a zero of the
// result's type.
TEST_F(ValueTest, BinaryOperatorsFollowTheirTable)
{
    const float nan = nanf("");
    // Static because the rows' lambdas must convert to plain function pointers, which a lambda
    // that captures a local cannot do.
    static float s_nan;
    s_nan = nan;
    const BinaryCase cases[] = {
        {116, [] { return Int(7); }, [] { return Int(2); }, "float 3.5", ""},
        {117, [] { return Int(7); }, [] { return Int(2); }, "int 1", ""},
        {117, [] { return Int(-7); }, [] { return Int(2); }, "int -1", ""},
        {117, [] { return Int(INT32_MIN); }, [] { return Int(-1); }, "int 0", ""},
        {116, [] { return Int(1); }, [] { return Int(0); }, "float 0", "divide by 0"},
        {117, [] { return Int(1); }, [] { return Int(0); }, "int 0", "divide by 0"},
        {116, [] { return Vec(1, 2, 3); }, [] { return Vec(1, 0, 1); }, "vector 0 0 0", "divide by 0"},
        {116, [] { return Vec(2, 4, 6); }, [] { return Int(2); }, "vector 1 2 3", ""},
        {113, [] { return Str("ab"); }, [] { return Int(1); }, "string ab1", ""},
        {113, [] { return Int(1); }, [] { return Str("ab"); }, "string 1ab", ""},
        {113, [] { return Float(1.5f); }, [] { return Str("x"); }, "string 1.5x", ""},
        {113, [] { return Str("v"); }, [] { return Vec(1, 2, 3); }, "string v(1, 2, 3)", ""},
        {113, [] { return Vec(1, 2, 3); }, [] { return Int(1); }, "type 0",
         "pair '(1, 2, 3)' and '1' has unmatching types 'vector' and 'int'"},
        {115, [] { return Vec(1, 2, 3); }, [] { return Int(2); }, "vector 2 4 6", ""},
        {113, [] { return Vec(1, 2, 3); }, [] { return Vec(1, 1, 1); }, "vector 2 3 4", ""},
        {114, [] { return Int(3); }, [] { return Float(0.5f); }, "float 2.5", ""},
        {113, [] { return Int(INT32_MAX); }, [] { return Int(1); }, "int -2147483648", ""},
        {115, [] { return Int(65536); }, [] { return Int(65536); }, "int 0", ""},
        {105, [] { return Float(0.1f + 0.2f); }, [] { return Float(0.3f); }, "int 1", ""},
        {105, [] { return Undef(); }, [] { return Undef(); }, "int 1", ""},
        {105, [] { return Undef(); }, [] { return Int(0); }, "type 0",
         "pair 'undefined' and '0' has unmatching types 'undefined' and 'int'"},
        {105, [] { return Str("1"); }, [] { return Int(1); }, "type 0",
         "pair '1' and '1' has unmatching types 'string' and 'int'"},
        {105, [] { return Str("a"); }, [] { return Str("a"); }, "int 1", ""},
        {106, [] { return Str("a"); }, [] { return Str("b"); }, "int 1", ""},
        {105, [] { return Vec(1, 2, 3); }, [] { return Vec(1, 2, 3); }, "int 1", ""},
        {105, [] { return Int(2); }, [] { return Float(2.0f); }, "int 1", ""},
        {107, [] { return Int(1); }, [] { return Float(1.5f); }, "int 1", ""},
        {108, [] { return Int(-1); }, [] { return Int(1); }, "int 0", ""},
        {107, [] { return Float(s_nan); }, [] { return Float(1); }, "int 0", ""},
        {108, [] { return Float(s_nan); }, [] { return Float(1); }, "int 0", ""},
        {109, [] { return Float(s_nan); }, [] { return Float(1); }, "int 1", ""},
        {110, [] { return Float(s_nan); }, [] { return Float(1); }, "int 1", ""},
        {107, [] { return Vec(1, 1, 1); }, [] { return Vec(2, 2, 2); }, "type 0",
         "pair '(1, 1, 1)' and '(2, 2, 2)' has unmatching types 'vector' and 'vector'"},
        {111, [] { return Int(1); }, [] { return Int(33); }, "int 2", ""},
        {112, [] { return Int(-8); }, [] { return Int(1); }, "int -4", ""},
        {102, [] { return Int(5); }, [] { return Int(2); }, "int 7", ""},
        {103, [] { return Int(6); }, [] { return Int(3); }, "int 5", ""},
        {104, [] { return Int(6); }, [] { return Int(3); }, "int 2", ""},
        {104, [] { return Int(6); }, [] { return Float(3); }, "type 0",
         "pair '6' and '3' has unmatching types 'int' and 'float'"},
    };
    for (const BinaryCase &c : cases)
    {
        ScrStackValue left = c.left(), right = c.right();
        // The slots live outside the lambda and are captured by reference, so their state can
        // still be examined after an error has cut the operator short.
        std::string error = ScrTest_Catch(kInst, [&] { Scr_EvalBinaryOperator(kInst, c.op, &left, &right); });
        SCOPED_TRACE(std::string("op ") + std::to_string(c.op) + " -> " + c.result);
        EXPECT_EQ(c.error, error);
        EXPECT_EQ(c.result, Show(left));
        // Uses the type the operator left behind: a right slot that it consumed is undefined by
        // now and holds nothing to release twice.
        Scr_RemoveRefToValue(kInst, right.type, right.value);
    }
    // Looked at once after all the rows, so a leak shows here without naming the row that caused
    // it.
    EXPECT_TRUE(ScrTest_ArenaIsEmpty(kInst)) << "every operand and result was released";
    (void)nan;
}

// 4000 + 4191 = 8191 characters still fit; one more fails. The failed join must release both
// operands itself, as the test releases neither before the arena check.
TEST_F(ValueTest, ConcatenationStopsAtItsLengthLimit)
{
    std::string a(4000, 'a'), b(4191, 'b');
    ScrStackValue left = Str(a.c_str()), right = Str(b.c_str());
    EXPECT_EQ("", ScrTest_Catch(kInst, [&] { Scr_EvalPlus(kInst, &left, &right); }));
    EXPECT_EQ(8191, Scr_GetStringLength((ScrStringId)left.value, kInst));
    ScrStackValue more = Str("c");
    std::string error = ScrTest_Catch(kInst, [&] { Scr_EvalPlus(kInst, &left, &more); });
    // Position 0 means that the message starts with this text; the rest of it is left open.
    EXPECT_EQ(0u, error.find("cannot concat \"aaaa")) << error;
    EXPECT_EQ(SCR_TYPE_UNDEFINED, left.type);
    EXPECT_EQ(SCR_TYPE_UNDEFINED, more.type);
    EXPECT_TRUE(ScrTest_ArenaIsEmpty(kInst));
}

// Joining builds the text once, from the kept hashes of short operands and
// with an int's digits written straight on: the result must be the very
// string that interning the whole text finds, on both sides of the 256-byte
// hash change and with characters above 127, and an int operand must give
// what casting it first gives.
TEST_F(ValueTest, JoinedStringsAreTheStringsOfTheirWholeTexts)
{
    // Four bytes, three of them above 127. It ends the padded heads, so that high characters lie
    // next to the join.
    const std::string high = "\xc8\xff\x80z";
    const char *heads[] = {"", "ab", "\xc8\xff\x80", nullptr};
    // Tails add 0 to 4 characters and ints 1 to 11 ("-2147483648"), so these lengths end up below,
    // at and above 256: 252 + "xyzw" is 256, 240 + 11 digits is 251.
    const int padded[] = {240, 250, 251, 252, 253, 254, 255, 256, 300};
    // Takes three entries only, because the closing null must not be made into a std::string.
    std::vector<std::string> headTexts(heads, heads + 3);
    for (int n : padded)
        headTexts.push_back(std::string(n - (int)high.size(), 'h') + high);
    const int ints[] = {0, 7, -1, 42, 1234567, INT32_MAX, INT32_MIN};
    for (const std::string &head : headTexts)
    {
        for (const char *tail : {"", "ab", "\xc8", "xyzw"})
        {
            std::string whole = head + tail;
            SCOPED_TRACE(std::to_string(head.size()) + " + \"" + tail + "\"");
            ScrStackValue left = Str(head.c_str()), right = Str(tail);
            Scr_EvalPlus(kInst, &left, &right);
            ASSERT_EQ(SCR_TYPE_STRING, left.type);
            EXPECT_EQ(whole, Scr_StringFromId((ScrStringId)left.value, kInst));
            // Text alone could match while the string sat under a wrong hash; equal ids show that
            // a lookup by the whole text reaches the same entry.
            EXPECT_EQ(Scr_FindString(whole.c_str(), kInst), (ScrStringId)left.value);
            EXPECT_EQ(SCR_TYPE_UNDEFINED, right.type);
            // Called for its release. Without it, a later join could find this string instead of
            // building its own.
            Show(left);
        }
        for (int i : ints)
        {
            SCOPED_TRACE(std::to_string(head.size()) + " + " + std::to_string(i));
            // The slow route: cast the int to a string, then join two strings. Its result stays
            // alive while the direct join runs, so the second join has to find the first one's
            // string.
            ScrStackValue general = Int(i);
            ASSERT_TRUE(Scr_CastToString(kInst, &general));
            ScrStackValue generalLeft = Str(head.c_str());
            Scr_EvalPlus(kInst, &generalLeft, &general);
            ScrStackValue left = Str(head.c_str()), right = Int(i);
            Scr_EvalPlus(kInst, &left, &right);
            ASSERT_EQ(SCR_TYPE_STRING, left.type);
            EXPECT_EQ(generalLeft.value, left.value);
            EXPECT_EQ(head + std::to_string(i), Scr_StringFromId((ScrStringId)left.value, kInst));
            EXPECT_EQ(Scr_FindString((head + std::to_string(i)).c_str(), kInst), (ScrStringId)left.value);
            EXPECT_EQ(SCR_TYPE_UNDEFINED, right.type);
            // One reference each for left and generalLeft. A third would mean that a join leaked
            // or that the lookup counted as a holder.
            EXPECT_EQ(2u, Scr_GetStringRefCount((ScrStringId)left.value, kInst));
            Show(left);
            Show(generalLeft);
        }
    }
    EXPECT_TRUE(ScrTest_ArenaIsEmpty(kInst)) << "every joined string was found again when freed";

    // An int joined on stops at the same limit as a string.
    std::string full(8189, 'a');
    // 8189 + 2 digits = 8191, the longest that fits; the extra 'a' below makes it 8192, which
    // fails.
    ScrStackValue left = Str(full.c_str()), right = Int(12);
    EXPECT_EQ("", ScrTest_Catch(kInst, [&] { Scr_EvalPlus(kInst, &left, &right); }));
    EXPECT_EQ(8191, Scr_GetStringLength((ScrStringId)left.value, kInst));
    Show(left);
    full += 'a';
    left = Str(full.c_str());
    right = Int(12);
    std::string error = ScrTest_Catch(kInst, [&] { Scr_EvalPlus(kInst, &left, &right); });
    EXPECT_EQ(0u, error.find("cannot concat \"aaaa")) << error;
    EXPECT_EQ(SCR_TYPE_UNDEFINED, left.type);
    EXPECT_EQ(SCR_TYPE_UNDEFINED, right.type);
    EXPECT_TRUE(ScrTest_ArenaIsEmpty(kInst));
}

TEST_F(ValueTest, UnaryOperationsAndCasts)
{
    unsigned array = Scr_AllocArray(kInst);
    Scr_GetArrayVariable(0, kInst, array);
    // Unlike the binary table, this one builds its values at once, so every operand is alive until
    // Show releases it in its own row. A struct without fields has size 1 but an empty array 0,
    // and NaN casts to 1 because it differs from 0.
    struct
    {
        void (*op)(int, ScrStackValue *);
        ScrStackValue value;
        const char *result;
        const char *error;
    } cases[] = {
        {Scr_Size, Str("abc"), "int 3", ""},
        {Scr_Size, {Scr_AllocStruct(kInst), SCR_TYPE_OBJECT}, "int 1", ""},
        {Scr_Size, {array, SCR_TYPE_OBJECT}, "int 1", ""},
        {Scr_Size, {Scr_AllocArray(kInst), SCR_TYPE_OBJECT}, "int 0", ""},
        {Scr_Size, Int(3), "type 0", "size cannot be applied to int"},
        {Scr_CastBool, Int(-2), "int 1", ""},
        {Scr_CastBool, Float(nanf("")), "int 1", ""},
        {Scr_CastBool, Float(0.0f), "int 0", ""},
        {Scr_CastBool, Str("x"), "type 0", "cannot cast string to bool"},
        {Scr_BitwiseNot, Int(0), "int -1", ""},
        {Scr_BitwiseNot, Float(1), "type 0", "~ cannot be applied to \"float\""},
        {Scr_CastDebugString, {Scr_AllocStruct(kInst), SCR_TYPE_OBJECT}, "string struct", ""},
        {Scr_CastDebugString, Vec(1, 0.5f, -2), "string (1, 0.5, -2)", ""},
        {Scr_CastDebugString, {7, SCR_TYPE_CODEPOS}, "string codepos", ""},
    };
    for (auto &c : cases)
    {
        SCOPED_TRACE(c.result);
        EXPECT_EQ(c.error, ScrTest_Catch(kInst, [&] { c.op(kInst, &c.value); }));
        EXPECT_EQ(c.result, Show(c.value));
    }
    // A failed cast to string only records its message.
    ScrStackValue obj = {Scr_AllocStruct(kInst), SCR_TYPE_OBJECT};
    // This failure returns false instead of raising, so no catch is needed, but the message stays
    // recorded until it is cleared. The test never releases obj: the object count at the end comes
    // out only if the failed cast did.
    EXPECT_FALSE(Scr_CastToString(kInst, &obj));
    EXPECT_STREQ("cannot cast object to string", scr_varPub[kInst].errorMessage);
    Scr_ClearErrorMessage(kInst);

    // The top slot is x and the deepest is z, so 3, 2, 1 build (1, 2, 3), with the result in the
    // deepest slot.
    ScrStackValue slots[3] = {Int(3), Float(2), Int(1)};   // deepest first
    Scr_BuildVector(kInst, slots);
    EXPECT_EQ("vector 1 2 3", Show(slots[0]));
    ScrStackValue bad[3] = {Int(3), Str("y"), Int(1)};
    EXPECT_EQ("type string is not a float", ScrTest_Catch(kInst, [&] {
                  Scr_BuildVector(kInst, bad);
                  scr_varPub[kInst].errorPos = 0;
              }));
    // The string "y" is not released here either; the arena is empty only if the failed build
    // dropped it.
    EXPECT_EQ(SCR_TYPE_UNDEFINED, bad[0].type);
    EXPECT_TRUE(ScrTest_ArenaIsEmpty(kInst));
    EXPECT_EQ(VARIABLELIST_OBJECT_COUNT, Scr_FreeObjectCount(kInst));
}
} // namespace
