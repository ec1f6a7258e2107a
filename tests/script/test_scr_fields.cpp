// Fields, entity objects and class arrays through a stand-in game whose
// entities have two built-in fields ("health", an int, and "origin", a
// vector); the queue of removed entities; and the keys files read from a
// file system of the test's own, with every error they raise.
#include <windows.h>

#include "scr_test_support.h"

#include <functional>
#include <string>
#include <vector>

#include "core/com_parse.h"
#include "script/scr_compiler_local.h"
#include "script/scr_vm_local.h"
#include "tests/support/test_fs.h"

namespace
{
// These also index the two-element arrays below, one element per instance, and serve as template
// arguments for the handlers.
const int kServer = SCRIPTINSTANCE_SERVER;
const int kClient = SCRIPTINSTANCE_CLIENT;

// The stand-in game: per record a health and an origin value; the hud
// element class refuses every assignment (the script keeps a variable).
struct StandInGame
{
    // Not keyed by class or local client: hud element 2 and entity 2 would read the same slot.
    // Record numbers in the tests must stay below 16, as nothing checks them.
    ScrStackValue fields[2][16][2];   // instance, record, field
    // A log of handler calls in order. "set 0 0 3 0 undefined" reads as class 0, field 0, record
    // 3, local client 0, then the type of the value.
    std::vector<std::string> calls;
};
// Global because the handlers are plain functions whose arguments carry no pointer to a game.
StandInGame g_game;

// The instance is a template argument because the handler's parameters don't include it. Returning
// false refuses the value, and the script side then keeps it in a variable. The call is logged
// before that decision, so refused assignments appear in the log as well.
template <int Inst> bool SetField(int classNum, int field, int entnum, int localClient, ScrStackValue value)
{
    g_game.calls.push_back("set " + std::to_string(classNum) + " " + std::to_string(field) + " " +
                           std::to_string(entnum) + " " + std::to_string(localClient) + " " +
                           Scr_GetTypeName(value.type));
    if (classNum != SCR_CLASS_ENTITY)
        return false;
    ScrStackValue &slot = g_game.fields[Inst][entnum][field];
    // The game keeps its own reference; the caller releases the one passed.
    Scr_AddRefToValue(Inst, value.type, value.value);
    Scr_RemoveRefToValue(Inst, slot.type, slot.value);
    slot = value;
    return true;
}

// The returned value carries a reference of its own, which the caller must release; the slot keeps
// the one it had.
template <int Inst> ScrStackValue GetField(int classNum, int field, int entnum, int localClient)
{
    g_game.calls.push_back("get " + std::to_string(classNum) + " " + std::to_string(field) + " " +
                           std::to_string(entnum) + " " + std::to_string(localClient));
    ScrStackValue value = g_game.fields[Inst][entnum][field];
    Scr_AddRefToValue(Inst, value.type, value.value);
    return value;
}

// An assignment as the interpreter makes it: the field's variable, or the
// remembered entity field when there is none.
void Assign(int inst, unsigned object, unsigned name, ScrStackValue value)
{
    // A result of 0 is no failure here: the look-up has stored the object and name in scr_varPub,
    // and Scr_SetEntityFieldValue takes its target from there. No other field look-up may come
    // between the two calls. Either way the value's reference is handed over, so callers don't
    // release what they pass in.
    unsigned record = Scr_GetObjectFieldVariable(inst, object, name);
    if (record)
        Scr_SetVariableValue(inst, value, record);
    else
        Scr_SetEntityFieldValue(inst, value);
}

// Gives both instances the same two fields on entities and hud elements, and counts free objects
// so that a test can prove it gave everything back. Tests finish with ExpectAllFreed, after
// releasing their own references.
class FieldsTest : public ScrDataTest
{
protected:
    void SetUp() override
    {
        ScrDataTest::SetUp();
        // Overwrites the slots without releasing what they held, which works because TearDown has
        // already emptied them.
        g_game = StandInGame();
        Scr_ClearCanonicalIds(kServer);
        Scr_ClearCanonicalIds(kClient);
        Scr_SetFieldHandlers(kServer, {SetField<kServer>, GetField<kServer>});
        Scr_SetFieldHandlers(kClient, {SetField<kClient>, GetField<kClient>});
        for (int inst : {kServer, kClient})
        {
            // Counted before the class arrays exist, so the count matches again just when those
            // arrays are freed too.
            baseObjects[inst] = Scr_FreeObjectCount(inst);
            Scr_AllocClassArrays(inst, SCR_CLASS_ENTITY);
            Scr_AllocClassArrays(inst, SCR_CLASS_HUDELEM);
            for (int c : {SCR_CLASS_ENTITY, SCR_CLASS_HUDELEM})
            {
                // The numbers 0 and 1 are what the handlers receive as the field, and so the last
                // index into StandInGame::fields.
                Scr_AddClassField(c, inst, "health", 0);
                Scr_AddClassField(c, inst, "origin", 1);
            }
        }
    }

    void TearDown() override
    {
        // Must come before the base class's TearDown, while the values' strings, vectors and
        // objects can still be released. It also covers a test that stopped at a failed ASSERT
        // before reaching ExpectAllFreed.
        ReleaseGameValues();
        Scr_SetFieldHandlers(kServer, {});
        Scr_SetFieldHandlers(kClient, {});
        scr_builtinFieldGetter = nullptr;
        scr_builtinFieldSetter = nullptr;
        ScrDataTest::TearDown();
    }

    // Class arrays gone and every object back: nothing leaked or lost.
    static void ReleaseGameValues()
    {
        for (int inst : {kServer, kClient})
        {
            for (auto &rec : g_game.fields[inst])
                for (ScrStackValue &v : rec)
                {
                    Scr_RemoveRefToValue(inst, v.type, v.value);
                    // Emptying the slot makes a second call harmless; ExpectAllFreed and TearDown
                    // both run this, and the reference must not be given back twice.
                    v = {0, SCR_TYPE_UNDEFINED};
                }
        }
    }

    // The order matters: first the game's references, then the queue of removed entities, then the
    // class arrays, and the count last. An object still held by any of these, or by the test
    // itself, would make the free count differ from the baseline.
    void ExpectAllFreed()
    {
        ReleaseGameValues();
        for (int inst : {kServer, kClient})
        {
            Scr_FreeEntityList(inst);
            Scr_FreeClassArrays(SCR_CLASS_ENTITY, inst);
            Scr_FreeClassArrays(SCR_CLASS_HUDELEM, inst);
            EXPECT_EQ(baseObjects[inst], Scr_FreeObjectCount(inst)) << "instance " << inst;
        }
    }

    // Canonical indices belong to an instance, so tests on the client must pass kClient; an index
    // from the server would name something else there.
    static unsigned Name(const char *text, int inst = kServer)
    {
        return Scr_GetCanonicalId(text, inst);
    }

    int baseObjects[2] = {};
};

TEST_F(FieldsTest, BuiltinFieldsGoToTheGameOtherNamesToVariables)
{
    const unsigned entity = Scr_GetEntityObject(3, kServer, SCR_CLASS_ENTITY, 0);
    const unsigned health = Name("health"), target = Name("targetname");

    // A built-in name: no variable, the entity and name are remembered.
    EXPECT_EQ(0u, Scr_GetObjectFieldVariable(kServer, entity, health));
    EXPECT_EQ(entity, scr_varPub[kServer].entityFieldObject);
    // Takes neither object nor name: the look-up just above chose entity 3 and "health".
    Scr_SetEntityFieldValue(kServer, {55, SCR_TYPE_INT});
    EXPECT_EQ(0u, Scr_FindVariable(entity, health, kServer));
    EXPECT_EQ(SCR_TYPE_INT, g_game.fields[kServer][3][0].type);
    EXPECT_EQ(55u, g_game.fields[kServer][3][0].value);
    ScrStackValue read = Scr_EvalFieldValue(kServer, entity, health);
    EXPECT_EQ(SCR_TYPE_INT, read.type);
    EXPECT_EQ(55u, read.value);
    // Record 0 stands for the remembered field, so this reads through the game again and not from
    // a variable.
    read = Scr_EvalFieldVariable(kServer, 0);
    EXPECT_EQ(55u, read.value) << "the remembered built-in field";

    // Any other name: a variable on the entity object, kept by the object.
    ScrStringId text = Scr_InternString("door", kServer, 0);
    // The reference from Scr_InternString passes to the variable here, which is why text is never
    // released in this test.
    Assign(kServer, entity, target, {text, SCR_TYPE_STRING});
    unsigned record = Scr_FindVariable(entity, target, kServer);
    ASSERT_NE(0u, record);
    // A second look-up returns the existing variable and doesn't add another.
    EXPECT_EQ(record, Scr_GetObjectFieldVariable(kServer, entity, target));
    read = Scr_EvalFieldVariable(kServer, record);
    EXPECT_EQ(text, read.value);
    // Reading a string hands out a reference that has to be given back; the int reads above had
    // none to return.
    Scr_RemoveRefToValue(kServer, read.type, read.value);

    // Neither a variable nor a built-in field reads as undefined.
    EXPECT_EQ((unsigned)SCR_TYPE_UNDEFINED, Scr_EvalFieldValue(kServer, entity, Name("speed")).type);

    // Clearing: a variable goes; a built-in field is handed undefined.
    Scr_ClearFieldVariable(kServer, entity, target);
    EXPECT_EQ(0u, Scr_FindVariable(entity, target, kServer));
    Scr_ClearFieldVariable(kServer, entity, health);
    EXPECT_EQ((unsigned)SCR_TYPE_UNDEFINED, g_game.fields[kServer][3][0].type);
    // Clearing reaches the game as an ordinary assignment, so the handler releases the old value
    // in the usual way.
    EXPECT_EQ("set 0 0 3 0 undefined", g_game.calls.back());

    // A game that refuses (the hud element class here) leaves a variable.
    const unsigned hud = Scr_GetEntityObject(2, kServer, SCR_CLASS_HUDELEM, 0);
    // The look-up returns 0 because "health" is a built-in name for this class as well. SetField
    // then refuses, and Scr_SetEntityFieldValue makes the variable itself, so the 9 is found on
    // the object and not in the game's slot.
    Assign(kServer, hud, health, {9, SCR_TYPE_INT});
    record = Scr_FindVariable(hud, health, kServer);
    ASSERT_NE(0u, record);
    EXPECT_EQ(9u, Scr_ChildEntry(kServer, record)->u.value);
    EXPECT_EQ(9u, Scr_EvalFieldValue(kServer, hud, health).value) << "the variable wins over the game's field";
    ExpectAllFreed();
}

TEST_F(FieldsTest, FieldTablesFindNamesByTextAndCanonicalIndex)
{
    const unsigned fieldArray = scr_varPub[kServer].classes[SCR_CLASS_ENTITY].fieldArrayId;
    // Two fields were added in SetUp, "health" and "origin", and each is entered under its text
    // and under its canonical index: 2 x 2 = 4.
    EXPECT_EQ(4u, Scr_GetArraySize(kServer, fieldArray)) << "two keys per field";
    EXPECT_NE(0u, Scr_FindArrayVariable(fieldArray, (int)Name("origin"), kServer));
    ScrStringId origin = Scr_InternString("origin", kServer, 0);
    // The 1 is the field number "origin" was registered with. Since 0 is a valid number too
    // ("health"), a name that isn't found gives -1.
    EXPECT_EQ(1, Scr_FindClassField(Scr_StringFromId(origin, kServer), kServer, SCR_CLASS_ENTITY));
    Scr_ReleaseString(origin, kServer);
    EXPECT_EQ(-1, Scr_FindClassField("origin", kServer, SCR_CLASS_PATHNODE)) << "class without arrays";
    ScrStringId other = Scr_InternString("notafield", kServer, 0);
    EXPECT_EQ(-1, Scr_FindClassField(Scr_StringFromId(other, kServer), kServer, SCR_CLASS_ENTITY));
    Scr_ReleaseString(other, kServer);
    ExpectAllFreed();
}

TEST_F(FieldsTest, AssignmentsByObjectKind)
{
    const unsigned name = Name("x");
    unsigned structure = Scr_AllocStruct(kServer);
    // For a struct the look-up makes the variable when it is missing, so it never returns 0 to
    // mean "ask the game".
    unsigned record = Scr_GetObjectFieldVariable(kServer, structure, name);
    EXPECT_NE(0u, record);
    EXPECT_EQ(record, Scr_FindVariable(structure, name, kServer));
    unsigned thread = Scr_AllocThread(kServer, structure);
    // The thread takes over one reference to the struct it runs on. This extra one makes up for
    // it, leaving the test its own to release at the end.
    Scr_AddRefToObject(kServer, structure);
    EXPECT_NE(0u, Scr_GetObjectFieldVariable(kServer, thread, name));

    unsigned array = Scr_AllocArray(kServer);
    unsigned removed = Scr_GetEntityObject(4, kServer, SCR_CLASS_ENTITY, 0);
    Scr_AddRefToObject(kServer, removed);   // a script holds it
    // With a reference still out, the object outlives its removal and turns into a removed entity,
    // which is the state the second case needs.
    Scr_RemoveEntityObject(SCR_CLASS_ENTITY, 4, kServer);
    struct Case
    {
        unsigned object;
        const char *message;
    } cases[] = {
        {array, "cannot set field of array"},
        {removed, "cannot set field of removed entity"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.message, ScrTest_Catch(kServer, [&] { Scr_GetObjectFieldVariable(kServer, c.object, name); }));
    // The thread accepted a field above while it was alive. Ending it changes its kind, but the
    // test's reference keeps the object, so the same id can be tried again.
    Scr_EndThreadObject(thread, kServer);
    EXPECT_EQ("cannot set field of removed thread",
              ScrTest_Catch(kServer, [&] { Scr_GetObjectFieldVariable(kServer, thread, name); }));

    Scr_ReleaseObject(thread, kServer);
    Scr_ReleaseObject(structure, kServer);
    Scr_ReleaseObject(array, kServer);
    Scr_ReleaseObject(removed, kServer);
    ExpectAllFreed();
}

TEST_F(FieldsTest, ClientInstanceKeysLocalClientsApartAndTakesOtherClassesSilently)
{
    // The same record number under two local clients gives two objects, so the local client is
    // part of the key on this instance.
    const unsigned zero = Scr_GetEntityObject(5, kClient, SCR_CLASS_ENTITY, 0);
    const unsigned one = Scr_GetEntityObject(5, kClient, SCR_CLASS_ENTITY, 1);
    EXPECT_NE(zero, one);
    EXPECT_EQ(one, Scr_FindEntityObject(SCR_CLASS_ENTITY, 5, kClient, 1));
    int entnum, classNum, localClient;
    Scr_DecodeEntityObject(kClient, one, &entnum, &classNum, &localClient);
    EXPECT_EQ(5, entnum);
    EXPECT_EQ(SCR_CLASS_ENTITY, classNum);
    EXPECT_EQ(1, localClient);
    Assign(kClient, one, Name("health", kClient), {7, SCR_TYPE_INT});
    // The fourth number is the local client, decoded from the object: 1 here, where the server
    // tests have 0.
    EXPECT_EQ("set 0 0 5 1 int", g_game.calls.back());

    // The client game has built-in fields for entities only: other classes
    // take any assignment and read as undefined, without asking the game.
    const unsigned hud = Scr_GetEntityObject(1, kClient, SCR_CLASS_HUDELEM, 0);
    // Emptied so that the check further down covers the assignment and the read together.
    g_game.calls.clear();
    float *v = Scr_AllocVector(kClient);
    Scr_AddRefToVector(kClient, v);   // the test's own
    Assign(kClient, hud, Name("origin", kClient), {(uint32_t)(uintptr_t)v, SCR_TYPE_VECTOR});
    EXPECT_EQ(0u, Scr_FindVariable(hud, Name("origin", kClient), kClient));
    EXPECT_EQ((unsigned)SCR_TYPE_UNDEFINED, Scr_EvalFieldValue(kClient, hud, Name("origin", kClient)).type);
    EXPECT_TRUE(g_game.calls.empty());
    // refCount counts the holders beyond the first. The vector had two, the test and the passed
    // value; after the assignment one is left, which shows as 0.
    EXPECT_EQ(0u, Scr_VectorBlockOf(v)->refCount) << "the taken vector's reference was released";
    Scr_ReleaseVector(v, kClient);
    ExpectAllFreed();
}

TEST_F(FieldsTest, RemovedEntityKeepsFieldsUntilTheQueueIsFreed)
{
    const unsigned entity = Scr_GetEntityObject(6, kServer, SCR_CLASS_ENTITY, 0);
    const unsigned target = Name("targetname");
    // The variable gives entity 6 something to keep, which entity 7 below does not have.
    Assign(kServer, entity, target, {11, SCR_TYPE_INT});
    // Another record without a script reference or fields goes at once.
    const unsigned quiet = Scr_GetEntityObject(7, kServer, SCR_CLASS_ENTITY, 0);
    (void)quiet;
    unsigned holder = Scr_AllocStruct(kServer);
    // The struct's variable takes over a reference when the value is set, so one is added for it
    // first.
    Scr_AddRefToObject(kServer, entity);
    Scr_SetVariableValue(kServer, {entity, SCR_TYPE_OBJECT}, Scr_GetVariable(kServer, holder, 1));

    Scr_RemoveEntityObject(SCR_CLASS_ENTITY, 6, kServer);
    Scr_RemoveEntityObject(SCR_CLASS_ENTITY, 7, kServer);
    Scr_RemoveEntityObject(SCR_CLASS_ENTITY, 8, kServer);   // never seen by scripts
    EXPECT_EQ(SCR_TYPE_REMOVED_ENTITY, Scr_GetObjectType(kServer, entity));
    EXPECT_EQ(0u, Scr_FindEntityObject(SCR_CLASS_ENTITY, 6, kServer));
    // Records 6 and 7 have left the array, and removing 8, which had no object, did not create an
    // entry.
    EXPECT_EQ(0u, Scr_GetArraySize(kServer, scr_varPub[kServer].classes[SCR_CLASS_ENTITY].entArrayId));
    EXPECT_EQ(11u, Scr_EvalFieldValue(kServer, entity, target).value) << "fields stay until the frame ends";

    Scr_FreeEntityList(kServer);
    // Freeing the queue drops the fields even though a script still holds the object; the object
    // itself lasts until the last reference goes.
    EXPECT_EQ(0u, Scr_FindVariable(entity, target, kServer));
    EXPECT_EQ(SCR_TYPE_REMOVED_ENTITY, Scr_GetObjectType(kServer, entity)) << "the struct still holds it";
    // The struct's variable held the last reference to the entity, so releasing the struct frees
    // both.
    Scr_ReleaseObject(holder, kServer);
    ExpectAllFreed();
}

TEST_F(FieldsTest, SharedArrayReadThroughAFieldIsACopy)
{
    const unsigned entity = Scr_GetEntityObject(2, kServer, SCR_CLASS_ENTITY, 0);
    unsigned array = Scr_AllocArray(kServer);
    Scr_SetVariableValue(kServer, {4, SCR_TYPE_INT}, Scr_GetVariable(kServer, array, Scr_IntKeyName(0)));
    Assign(kServer, entity, Name("health"), {array, SCR_TYPE_OBJECT});
    // Now the game holds the array; a script variable holds it too.
    Scr_AddRefToObject(kServer, array);
    // GetField adds a third holder for the read. As the array is shared, the read gets a copy and
    // that third reference is given back.
    ScrStackValue read = Scr_EvalFieldValue(kServer, entity, Name("health"));
    ASSERT_EQ(SCR_TYPE_OBJECT, (int)read.type);
    EXPECT_NE(array, read.value);
    EXPECT_EQ(1u, Scr_GetArraySize(kServer, read.value));
    // Like a vector's count, this is one less than the number of holders: 1 means the game and the
    // pretended script variable.
    EXPECT_EQ(1u, Scr_GetRefCount(kServer, array)) << "the copy gave the read's reference back";
    // The copy belongs to the test alone, while the next release returns the reference that stood
    // for the script variable.
    Scr_ReleaseObject(read.value, kServer);
    Scr_ReleaseObject(array, kServer);
    ExpectAllFreed();
}

TEST_F(FieldsTest, ElementWritesThroughEntityFieldsUseTheRememberedField)
{
    const unsigned entity = Scr_GetEntityObject(5, kServer, SCR_CLASS_ENTITY, 0);
    // A name the game does not have: the element write makes an array
    // variable on the entity.
    unsigned record = Scr_GetObjectFieldVariable(kServer, entity, Name("list"));
    ASSERT_NE(0u, record);
    // The new variable has no value yet, so asking for an array reference puts a fresh array into
    // it; the record now holds that array's id.
    unsigned array = Scr_EvalArrayRef(kServer, record);
    EXPECT_EQ(array, Scr_ChildEntry(kServer, record)->u.value);
    // A built-in field: the game's value is used, and an int has no elements.
    Assign(kServer, entity, Name("health"), {3, SCR_TYPE_INT});
    // This look-up must directly precede the call with record 0, as it sets which field that call
    // will read.
    ASSERT_EQ(0u, Scr_GetObjectFieldVariable(kServer, entity, Name("health")));
    EXPECT_EQ("int is not an array", ScrTest_Catch(kServer, [&] { Scr_EvalArrayRef(kServer, 0); }));
    // Shows that the "int" in the message came from the game's value and not from a variable on
    // the entity.
    EXPECT_EQ("get 0 0 5 0", g_game.calls.back());
    ExpectAllFreed();
}

TEST_F(FieldsTest, FreeingClassArraysLeavesHeldEntitiesAsRemovedObjects)
{
    const unsigned entity = Scr_GetEntityObject(9, kServer, SCR_CLASS_ENTITY, 0);
    Scr_AddRefToObject(kServer, entity);   // a script still holds it
    // Entity 9 was never removed by itself; freeing the arrays has to detach it while a script
    // still holds it.
    Scr_FreeClassArrays(SCR_CLASS_ENTITY, kServer);
    // An id of 0 marks a class without arrays, which is what lets the second free below do
    // nothing.
    EXPECT_EQ(0u, scr_varPub[kServer].classes[SCR_CLASS_ENTITY].entArrayId);
    EXPECT_EQ(SCR_TYPE_REMOVED_ENTITY, Scr_GetObjectType(kServer, entity));
    Scr_ReleaseObject(entity, kServer);
    Scr_FreeClassArrays(SCR_CLASS_ENTITY, kServer);   // a second free is nothing
    ExpectAllFreed();
}

// ---------------------------------------------------------------------------
// Keys files

std::string DropErrorOf(const std::function<void()> &fn)
{
    // Com_SetRestartPoint returns 0 when the point is set and comes back with another value when
    // an error inside fn jumps here. Control then continues below the if, and the rest of fn is
    // not run.
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        fn();
        return "<no error>";
    }
    // Cleared before the outcome is judged, so that both returns below leave it at 0 for the next
    // error a test provokes.
    com_errorEntered = 0;
    if (Com_GetLastErrorCode() != ERR_DROP)
        return "<not a drop error>";
    return Com_GetErrorMessage();
}

// Runs the script data fixture over a file system rooted in a temporary folder, with a compile
// open on both instances. A test that closes a compile itself must open it again, because TearDown
// ends both.
class KeysFileTest : public ScrDataTest
{
protected:
    void SetUp() override
    {
        // The file system's dvars keep their texts outside the script
        // strings, which every test starts over.
        Scr_ClearStringTableOpenMarks();
        if (!Dvar_IsInitialized())
            Dvar_Init();
        com_errorEntered = 0;
        // Dvars outlive a single test in the process, so it is registered once; after that the
        // current value is saved and put back in TearDown.
        if (!Dvar_FindVar("useFastFile"))
            Dvar_RegisterBool("useFastFile", false, DVAR_WRITE_PROTECTED, "Enables loading data from fast files.");
        savedFastFile = Dvar_GetBool("useFastFile");
        // Off, so that the keys come from the loose files the tests write.
        Dvar_SetBool(Dvar_FindVar("useFastFile"), false);
        root = fstest::MakeRoot("keystest");
        fileSystem.Start(root);
        ScrDataTest::SetUp();
        for (int inst : {kServer, kClient})
        {
            Scr_ClearCanonicalIds(inst);
            // A table left from an earlier test would hold names and indices that no longer fit
            // the canonical ids just cleared.
            Scr_ForgetLoadTables(inst);
            Scr_BeginCompile(inst);
        }
    }

    void TearDown() override
    {
        for (int inst : {kServer, kClient})
            Scr_EndCompile(inst);
        Dvar_SetBool(Dvar_FindVar("useFastFile"), savedFastFile);
        Scr_ClearStringTableOpenMarks();
        fileSystem.Stop();
        // Removed after the file system has stopped, so that no file in the folder is still in
        // use.
        testfiles::RemoveTree(root);
        ScrDataTest::TearDown();
    }

    void WriteKeys(const std::string &name, const std::string &text)
    {
        fstest::WriteEveryByte(root + "\\base\\main_shared\\dezodaz\\" + name, text);
    }

    fstest::OwnFileSystem fileSystem;
    bool savedFastFile = false;
    std::string root;
};

TEST_F(KeysFileTest, FolderFilesGoToTheirInstanceWithTypesAndCanonicalIndices)
{
    // Type and name are read as pairs of words and line ends don't matter: "float" and "speed"
    // stand on different lines and still form one field. The second file even ends without a line
    // break.
    WriteKeys("keys.txt", "string TargetName\n  int count float\nspeed\r\nvector origin\n");
    WriteKeys("more.txt", "int spawnflags");
    WriteKeys("clientkeys.txt", "float fxscale\nstring count\n");
    // A file name beginning with "client" goes to the client instance; "client" alone is enough.
    WriteKeys("client.txt", "int shortname\n");
    // Has another extension. If it were read, "Bogus" would raise an unknown type error and end
    // the test.
    WriteKeys("notes.cfg", "Bogus words");
    // Both calls look at the same folder and extension, and each takes the files of its own
    // instance. "count" shows the tables are separate: int on the server, string on the client.
    Scr_AddFieldsFromFolder(kServer, "dezodaz", "txt");
    Scr_AddFieldsFromFolder(kClient, "dezodaz", "txt");

    struct Case
    {
        int inst;
        const char *name;
        int type;   // 0: absent
    } cases[] = {
        {kServer, "targetname", SCR_TYPE_STRING}, {kServer, "TARGETNAME", SCR_TYPE_STRING},
        {kServer, "count", SCR_TYPE_INT},         {kServer, "speed", SCR_TYPE_FLOAT},
        {kServer, "origin", SCR_TYPE_VECTOR},     {kServer, "spawnflags", SCR_TYPE_INT},
        {kServer, "shortname", 0},                {kServer, "fxscale", 0},
        {kClient, "fxscale", SCR_TYPE_FLOAT},     {kClient, "count", SCR_TYPE_STRING},
        {kClient, "spawnflags", 0},               {kClient, "shortname", SCR_TYPE_INT},
    };
    for (const Case &c : cases)
    {
        int type = -1;
        unsigned index = Scr_FindField(c.inst, c.name, &type);
        if (!c.type)
        {
            EXPECT_EQ(0u, index) << c.name;
            continue;
        }
        EXPECT_EQ(c.type, type) << c.name;
        // Names are entered in lower case, so "TargetName" in the file and "TARGETNAME" in the
        // query both lead to the index of "targetname".
        std::string lower = c.name;
        for (char &ch : lower)
            ch = (char)tolower((unsigned char)ch);
        EXPECT_EQ(Scr_GetCanonicalId(lower.c_str(), c.inst), index) << c.name;
    }
}

TEST_F(KeysFileTest, ErrorsNameTheWordAndTheFile)
{
    // Type words are case-sensitive, so "Int" is unknown, while field names are not: "HEALTH"
    // collides with "health" and is reported in lower case. In the last case the message names the
    // second file, where the repeated key stands.
    struct Case
    {
        const char *first;
        const char *second;   // a second file of the same instance, or null
        const char *message;
    } cases[] = {
        {"Int health", nullptr, "unknown type 'Int' in 'dezodaz/a.txt'"},
        {"int health\nnumber speed", nullptr, "unknown type 'number' in 'dezodaz/a.txt'"},
        {"int health\nstring", nullptr, "missing field name in 'dezodaz/a.txt'"},
        {"int health float HEALTH", nullptr, "duplicate key 'health' in 'dezodaz/a.txt'"},
        {"int health", "string Health", "duplicate key 'health' in 'dezodaz/b.txt'"},
    };
    // An error jumps out of the middle of parsing, so the depth is compared after every case to
    // show that the session opened for the file was ended.
    const int depth = Com_GetParseThreadInfo()->parseInfoNum;
    for (const Case &c : cases)
    {
        WriteKeys("a.txt", c.first);
        // A b.txt left in the folder would be read along with a.txt, so a case with one file makes
        // sure it is gone.
        if (c.second)
            WriteKeys("b.txt", c.second);
        else
            DeleteFileA((root + "\\base\\main_shared\\dezodaz\\b.txt").c_str());
        // Starts the case without a table, so a "health" entered by the case before cannot be
        // taken for the duplicate.
        Scr_ForgetKeysTable(kServer);
        EXPECT_EQ(std::string(ERR_LITERAL_MARKER) + c.message,
                  DropErrorOf([] { Scr_AddFieldsFromFolder(kServer, "dezodaz", "txt"); }))
            << c.first;
        EXPECT_EQ(depth, Com_GetParseThreadInfo()->parseInfoNum) << "the parse session was closed";
    }
    // The folder still holds a.txt and b.txt, but this loader reads one fixed file per instance,
    // keys.txt or clientkeys.txt, and its absence is an error.
    EXPECT_EQ(ERR_LITERAL_MARKER "cannot find 'dezodaz/keys.txt'",
              DropErrorOf([] { Scr_AddFieldsFromFile(kServer, "dezodaz", "txt"); }));
    EXPECT_EQ(ERR_LITERAL_MARKER "cannot find 'dezodaz/clientkeys.txt'",
              DropErrorOf([] { Scr_AddFieldsFromFile(kClient, "dezodaz", "txt"); }));
    WriteKeys("keys.txt", "int a");
    Scr_AddFieldsFromFile(kServer, "dezodaz", "txt");
    int type;
    EXPECT_NE(0u, Scr_FindField(kServer, "a", &type)) << "the one keys file of the instance";
    // The last case had entered "health" from a.txt before it failed. It is gone although
    // Scr_ForgetKeysTable was not called in between.
    EXPECT_EQ(0u, Scr_FindField(kServer, "health", &type)) << "a new table";
}

// The table lies in the program's memory: once the scripts are freed with
// their level, a field look-up finds no table, not the freed memory.
TEST_F(KeysFileTest, FreeingTheScriptsForgetsTheTable)
{
    WriteKeys("keys.txt", "int a");
    Scr_AddFieldsFromFile(kServer, "dezodaz", "txt");
    int type = -1;
    ASSERT_NE(0u, Scr_FindField(kServer, "a", &type));
    Scr_FreeScripts(kServer);
    // The same query as before the free: it must report the name as absent and not follow a
    // pointer to the old table.
    EXPECT_EQ(0u, Scr_FindField(kServer, "a", &type));
    Scr_BeginCompile(kServer);   // what the fixture's end closes
}
} // namespace
