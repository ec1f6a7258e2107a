// Script arrays and element access: copy on write, nested copies, reads of
// arrays, strings and vectors, key order, clearing an element, and the
// read-only built-in field.
#include "scr_test_support.h"

#include <string.h>

namespace
{
// Runs the script variable store through array writes, element reads, key listing and element
// clearing. Variables are made as children of one struct, and arrays hang from those variables, so
// releasing the struct must free everything below it. Each test ends by doing that and expecting
// the free object count to be back at its maximum, which turns a lost reference into a failure.
// Reference counts here start at zero: 0 means one holder and 1 means two.
const int kInst = SCRIPTINSTANCE_SERVER;

// The cast keeps a negative number's bits, so casting the stored value back to int gives the same
// number.
ScrStackValue Int(int i) { return {(uint32_t)i, SCR_TYPE_INT}; }

class ArrayTest : public ScrDataTest
{
protected:
    // a[key] = value through a variable record.
    void Assign(unsigned record, int key, ScrStackValue value)
    {
        // The array must be resolved before the element: this call makes an array out of an
        // undefined variable and swaps a shared array for a private copy, so an id fetched earlier
        // could name the wrong array.
        unsigned array = Scr_EvalArrayRef(kInst, record);
        Scr_SetVariableValue(kInst, value, Scr_RecordOfId(kInst, Scr_GetArrayVariable(key, kInst, array)));
    }
    // The key goes in and the element comes out in the same slot, because Scr_EvalArray overwrites
    // its key argument. The caller owns the result and must release it if it carries a reference.
    ScrStackValue Read(unsigned record, ScrStackValue key)
    {
        ScrStackValue container = Scr_GetVariableValue(kInst, record);
        Scr_EvalArray(kInst, &key, &container);
        return key;
    }
    // Parent of the variables each test makes; a test releases it itself before counting free
    // objects.
    unsigned holder = 0;
    void SetUp() override
    {
        // The base set-up has to run first, since the next line already allocates from the script
        // instance.
        ScrDataTest::SetUp();
        holder = Scr_AllocStruct(kInst);
    }
};

TEST_F(ArrayTest, SharedArraysAreCopiedBeforeAWrite)
{
    unsigned a = Scr_GetVariable(kInst, holder, 1);
    Assign(a, 0, Int(10));   // an undefined variable becomes an array
    Assign(a, 1, Int(11));
    // Element 2 is still undefined here; the Assign below turns it into an array inside the array.
    unsigned nestedVar = Scr_RecordOfId(kInst, Scr_GetArrayVariable(2, kInst, Scr_EvalArrayRef(kInst, a)));
    Assign(nestedVar, 0, Int(20));
    unsigned b = Scr_GetVariable(kInst, holder, 2);
    Scr_SetVariableValue(kInst, Scr_GetVariableValue(kInst, a), b);   // b = a: shared
    // Kept so that later checks can tell which variable stayed on the original array after the
    // write.
    unsigned shared = Scr_ChildEntry(kInst, a)->u.value;
    EXPECT_EQ(1u, Scr_GetRefCount(kInst, shared));

    Assign(b, 0, Int(99));
    EXPECT_EQ(10, (int)Read(a, Int(0)).value) << "the other holder keeps the old contents";
    EXPECT_EQ(99, (int)Read(b, Int(0)).value);
    // The writer moves to the copy and the other variable stays put, so the original's count drops
    // from 1 to 0.
    EXPECT_NE(shared, Scr_ChildEntry(kInst, b)->u.value);
    EXPECT_EQ(0u, Scr_GetRefCount(kInst, shared));
    // The copy holds its own nested array.
    unsigned bNested = Scr_RecordOfId(kInst, Scr_GetArrayVariable(2, kInst, Scr_EvalArrayRef(kInst, b)));
    Assign(bNested, 0, Int(21));
    // Reading through the first variable must still give 20: the write of 21 went through the
    // second one, and a copy that kept sharing the inner array would show 21 here.
    ScrStackValue nestedOfA = Read(a, Int(2));
    ScrStackValue inner = Int(0);
    Scr_EvalArray(kInst, &inner, &nestedOfA);
    EXPECT_EQ(20, (int)inner.value);
    Scr_ReleaseObject(holder, kInst);
    EXPECT_EQ(VARIABLELIST_OBJECT_COUNT, Scr_FreeObjectCount(kInst));
}

TEST_F(ArrayTest, ElementReadsAndTheirErrors)
{
    unsigned arr = Scr_GetVariable(kInst, holder, 1);
    // These two keys are the ends of the accepted index range, -8298498 to 8388607; one step past
    // either end is refused.
    Assign(arr, 8388607, Int(1));
    Assign(arr, -8298498, Int(2));
    unsigned str = Scr_GetVariable(kInst, holder, 2);
    // The variable takes over the reference that interning returned, so no separate release
    // follows.
    Scr_SetVariableValue(kInst, {Scr_InternString("abc", kInst, 0), SCR_TYPE_STRING}, str);
    unsigned vec = Scr_GetVariable(kInst, holder, 3);
    float *v = Scr_AllocVector(kInst);
    v[0] = 1, v[1] = 2, v[2] = 3;
    Scr_SetVariableValue(kInst, {(uint32_t)(uintptr_t)v, SCR_TYPE_VECTOR}, vec);
    unsigned st = Scr_GetVariable(kInst, holder, 4);
    Scr_SetVariableValue(kInst, {Scr_AllocStruct(kInst), SCR_TYPE_OBJECT}, st);
    unsigned num = Scr_GetVariable(kInst, holder, 5);
    Scr_SetVariableValue(kInst, Int(4), num);

    struct
    {
        unsigned record;
        int key;
        const char *error;
    } cases[] = {
        {arr, 8388607, ""},
        {arr, -8298498, ""},
        {arr, 5, ""},   // missing: undefined, no error
        {arr, 8388608, "array index 8388608 out of range"},
        {str, 2, ""},
        {str, -1, "string index -1 out of range"},
        {str, 3, "string index 3 out of range"},
        {vec, 2, ""},
        {vec, 3, "vector index 3 out of range"},
        {vec, -1, "vector index -1 out of range"},
        {st, 0, "struct is not an array"},
        {num, 0, "int is not an array, string, or vector"},
    };
    for (auto &c : cases)
    {
        SCOPED_TRACE(c.key);
        // A refused read never reaches the assignment, so the result stays undefined and the
        // release below has nothing to give back. A successful one may own a reference, such as
        // the string from index 2.
        ScrStackValue result = {0, SCR_TYPE_UNDEFINED};
        EXPECT_EQ(c.error, ScrTest_Catch(kInst, [&] { result = Read(c.record, Int(c.key)); }));
        Scr_RemoveRefToValue(kInst, result.type, result.value);
    }
    // Indexing a string yields a one-character string with its own reference, which has to be
    // released apart from the source.
    ScrStackValue ch = Read(str, Int(1));
    EXPECT_STREQ("b", Scr_StringFromId((ScrStringId)ch.value, kInst));
    Scr_ReleaseString((ScrStringId)ch.value, kInst);
    ScrStackValue z = Read(vec, Int(2));
    float f;
    // The component travels as raw bits in an integer field, so the bytes are copied rather than
    // the number converted.
    memcpy(&f, &z.value, 4);
    EXPECT_EQ(SCR_TYPE_FLOAT, z.type);
    EXPECT_EQ(3.0f, f);
    EXPECT_EQ("string characters cannot be individually changed",
              ScrTest_Catch(kInst, [&] { Scr_EvalArrayRef(kInst, str); }));
    EXPECT_EQ("vector components cannot be individually changed",
              ScrTest_Catch(kInst, [&] { Scr_EvalArrayRef(kInst, vec); }));
    Scr_ReleaseObject(holder, kInst);
    EXPECT_TRUE(ScrTest_ArenaIsEmpty(kInst));
    EXPECT_EQ(VARIABLELIST_OBJECT_COUNT, Scr_FreeObjectCount(kInst));
}

TEST_F(ArrayTest, KeysComeOutNewestFirst)
{
    unsigned arr = Scr_GetVariable(kInst, holder, 1);
    for (int i = 0; i < 3; ++i)
        Assign(arr, i, Int(i));
    // The keys arrive in a new array of their own, with positions 0, 1, 2 holding keys 2, 1, 0. It
    // doesn't belong to the struct, so it needs its own release.
    unsigned keys = Scr_MakeArrayOfKeys(kInst, Scr_ChildEntry(kInst, arr)->u.value);
    ASSERT_EQ(3u, Scr_GetArraySize(kInst, keys));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(2 - i, Scr_ChildEntry(kInst, Scr_FindArrayVariable(keys, i, kInst))->u.intValue);
    Scr_ReleaseObject(keys, kInst);
    // Clearing an element removes it; a string key works the same.
    ScrStackValue key = Int(1);
    // Takes the variable's record, not the array's id, because clearing may have to give that
    // variable a private copy first.
    Scr_ClearArrayElement(kInst, &key, arr);
    EXPECT_EQ(2u, Scr_GetArraySize(kInst, Scr_ChildEntry(kInst, arr)->u.value));
    Scr_ReleaseObject(holder, kInst);
    EXPECT_EQ(VARIABLELIST_OBJECT_COUNT, Scr_FreeObjectCount(kInst));
}

// a[key] = undefined. The element of that key goes and every other stays;
// an array that another holder shares is copied first, so the sharer keeps
// the element; the key is consumed, a string key's reference with it; a
// container that is no array points the error at itself.
TEST_F(ArrayTest, ClearingAnElementRemovesThatElementOnly)
{
    // This reference is held until the end, so the id stays valid for lookups after the element
    // named by it has been cleared.
    const ScrStringId k = Scr_InternString("k", kInst, 0);
    // Adds a reference per use, because whoever receives the value, a variable or a successful
    // clear, gives one up.
    auto Str = [&] {
        Scr_AddRefToStringId(k, kInst);
        return ScrStackValue{k, SCR_TYPE_STRING};
    };
    unsigned a = Scr_GetVariable(kInst, holder, 1);
    for (int key : {0, 1, -8298498, 8388607})
        Assign(a, key, Int(key));
    // A string key is looked up by its id through the plain variable calls, while integer keys go
    // through the array variants.
    Scr_SetVariableValue(kInst, Int(9), Scr_GetVariable(kInst, Scr_EvalArrayRef(kInst, a), k));
    unsigned b = Scr_GetVariable(kInst, holder, 2);
    Scr_SetVariableValue(kInst, Scr_GetVariableValue(kInst, a), b);   // b = a: shared
    unsigned undef = Scr_GetVariable(kInst, holder, 3);
    unsigned num = Scr_GetVariable(kInst, holder, 4);
    Scr_SetVariableValue(kInst, Int(4), num);
    unsigned str = Scr_GetVariable(kInst, holder, 5);
    Scr_SetVariableValue(kInst, Str(), str);
    // Lists the known keys in a fixed order, whatever order the array stores them in. Key 8388606
    // is never assigned, so it would show up only if clearing an absent key created it. Each
    // integer adds a trailing space, which is why "0 8388607 " ends in one once k is gone.
    auto Keys = [&](unsigned record) {
        std::string out;
        unsigned array = Scr_ChildEntry(kInst, record)->u.value;
        for (int key : {0, 1, -8298498, 8388607, 8388606})
            if (Scr_FindArrayVariable(array, key, kInst))
                out += std::to_string(key) + " ";
        if (Scr_FindVariable(array, k, kInst))
            out += "k";
        return out;
    };
    const std::string all = "0 1 -8298498 8388607 k";

    // Rows run in order on the same array, each starting from what the previous one left; moving a
    // row changes the expected keys of those after it. The first row is the one that separates the
    // two sharers.
    struct
    {
        unsigned record;
        ScrStackValue key;
        const char *error;
        // 0 when the key is at fault or nothing failed, 1 when the container is.
        int errorPos;
        const char *left;   // the keys a holds afterwards
    } cases[] = {
        {a, Int(1), "", 0, "0 -8298498 8388607 k"},
        {a, Int(-8298498), "", 0, "0 8388607 k"},
        {a, Int(8388606), "", 0, "0 8388607 k"},   // absent: nothing to do, no error
        {a, Str(), "", 0, "0 8388607 "},
        {a, Int(8388608), "array index 8388608 out of range", 0, "0 8388607 "},
        {a, Int(-8298499), "array index -8298499 out of range", 0, "0 8388607 "},
        {a, {0x3FC00000u, SCR_TYPE_FLOAT}, "float is not an array index", 0, "0 8388607 "},
        {a, Int(8388607), "", 0, "0 "},
        {undef, Str(), "undefined is not an array", 1, "0 "},
        {num, Int(0), "int is not an array", 1, "0 "},
        {str, Int(0), "string characters cannot be individually changed", 1, "0 "},
    };
    for (auto &c : cases)
    {
        SCOPED_TRACE(c.left);
        // Starts at a value no row expects, so the helper has to write a position even when no
        // error occurs.
        int errorPos = -1;
        const std::string error =
            ScrTest_Catch(kInst, [&] { Scr_ClearArrayElement(kInst, &c.key, c.record); }, &errorPos);
        EXPECT_EQ(c.error, error);
        EXPECT_EQ(c.errorPos, errorPos);
        // After an error the key still belongs to the caller, so a string key, as in the
        // undefined-container row, would leak without the release.
        if (error.empty())
            EXPECT_EQ(SCR_TYPE_UNDEFINED, c.key.type) << "the key is consumed";
        else
            Scr_RemoveRefToValue(kInst, c.key.type, c.key.value);   // as the interpreter's recovery pops it
        EXPECT_EQ(c.left, Keys(a));
        EXPECT_EQ(all, Keys(b)) << "the sharer keeps every element";
    }
    // The two variables ended on different arrays, the sharer is the only holder of the original,
    // and key 0 is all that remains in the cleared one.
    EXPECT_NE(Scr_ChildEntry(kInst, a)->u.value, Scr_ChildEntry(kInst, b)->u.value);
    EXPECT_EQ(0u, Scr_GetRefCount(kInst, Scr_ChildEntry(kInst, b)->u.value));
    EXPECT_EQ(1u, Scr_GetArraySize(kInst, Scr_ChildEntry(kInst, a)->u.value));
    Scr_ReleaseString(k, kInst);
    Scr_ReleaseObject(holder, kInst);
    EXPECT_TRUE(ScrTest_ArenaIsEmpty(kInst)) << "a key's string reference was kept";
    EXPECT_EQ(VARIABLELIST_OBJECT_COUNT, Scr_FreeObjectCount(kInst));
}

bool g_fieldIsFresh;
unsigned g_fieldArray;
// Hands the caller one reference either way: a fresh array's only one, or an extra one on an array
// the test also holds. Returning false for other names lets the lookup fall back to a script
// variable.
bool FieldGetter(int inst, unsigned, unsigned name, ScrStackValue *out)
{
    if (name != 42)
        return false;
    if (g_fieldIsFresh)
        g_fieldArray = Scr_AllocArray(inst);
    else
        Scr_AddRefToObject(inst, g_fieldArray);
    *out = {g_fieldArray, SCR_TYPE_OBJECT};
    return true;
}

TEST_F(ArrayTest, BuiltinFieldArraysAreReadOnly)
{
    scr_builtinFieldGetter = FieldGetter;
    ScrVarPub &pub = scr_varPub[kInst];
    // Record 0 stands for no variable of its own; the object and field name set here decide what
    // it refers to.
    pub.entityFieldObject = (uint16_t)holder;
    pub.entityFieldName = 42;
    g_fieldIsFresh = true;
    // The test releases nothing for this array, so the refusal must free it for the final count to
    // match.
    EXPECT_EQ("read-only array cannot be changed", ScrTest_Catch(kInst, [&] { Scr_EvalArrayRef(kInst, 0); }));
    // An array that the game keeps too: shared, with no variable for a copy.
    g_fieldIsFresh = false;
    g_fieldArray = Scr_AllocArray(kInst);
    EXPECT_EQ("read-only array cannot be changed", ScrTest_Catch(kInst, [&] { Scr_EvalArrayRef(kInst, 0); }));
    // Back to 0 means the refused write dropped the getter's reference and left the test's own.
    EXPECT_EQ(0u, Scr_GetRefCount(kInst, g_fieldArray));
    Scr_ReleaseObject(g_fieldArray, kInst);
    // No built-in field of that name: a script variable on the entity.
    pub.entityFieldName = 43;
    // The getter declines 43, so a variable of that name is created on the struct and given a new
    // array.
    unsigned array = Scr_EvalArrayRef(kInst, 0);
    EXPECT_EQ(array, Scr_ChildEntry(kInst, Scr_FindVariable(holder, 43, kInst))->u.value);
    // The hook is global and would otherwise stay installed for later tests.
    scr_builtinFieldGetter = nullptr;
    Scr_ReleaseObject(holder, kInst);
    EXPECT_EQ(VARIABLELIST_OBJECT_COUNT, Scr_FreeObjectCount(kInst));
}
} // namespace
