// Script-visible fields of game objects through the real interpreter:
// compiled snippets read and write the generic entity fields, fields of the
// records behind an entity, path-node, vehicle-node and hud-element fields;
// the typed reads and writes of every field type on a record of the test's
// own; and the entity arguments, notifies and hud-element release.
#include "tests/script/scr_vm_test_support.h"
#include "tests/ai/path_graph_fixture.h"

#include <string.h>

#include <functional>
#include <string>

#include "ai/ai.h"
#include "ai/ai_path.h"
#include "game/g_local.h"
#include "server/server.h"
#include "server/sv_local.h"
#include "vehicles/vehicles.h"

namespace
{
using namespace scrvm;

const int kInst = SCRIPTINSTANCE_SERVER;

// ent(n): entity n's object; entnum(e): the number of an entity argument;
// entornull(...): the number of Scr_GetEntityOrNull, -1 for null; node(n),
// vnode(n), hud(n): objects of the other classes.
void Bi_Ent()
{
    Scr_AddEntity(&g_entities[Scr_GetInt(kInst, 0)]);
}
void Bi_EntNum()
{
    Scr_AddInt(kInst, Scr_GetEntity(0)->s.number);
}
void Bi_EntOrNull()
{
    GameEntity *ent = Scr_GetEntityOrNull();
    Scr_AddInt(kInst, ent ? ent->s.number : -1);
}
template <int ClassNum> void Bi_ClassObject()
{
    Scr_AddObject(kInst, Scr_GetEntityObject(Scr_GetInt(kInst, 0), kInst, ClassNum, 0));
}

ScrBuiltinFunc FieldFunctions(const char **name, int *developer)
{
    const std::string n = *name;
    if (n == "ent")
        return Bi_Ent;
    if (n == "entnum")
        return Bi_EntNum;
    if (n == "entornull")
        return Bi_EntOrNull;
    if (n == "hud")
        return Bi_ClassObject<1>;
    if (n == "node")
        return Bi_ClassObject<2>;
    if (n == "vnode")
        return Bi_ClassObject<3>;
    return Functions(name, developer);
}

// Records of the test's own that the stand-ins of later parts index.
struct TestSentient
{
    int spare[2];
};
TestSentient g_sentients[3];

Sentient *SentientAt(int i)
{
    return reinterpret_cast<Sentient *>(&g_sentients[i]);
}
PathNode *NodeAt(int i)
{
    return Path_NodeAt(i);
}

class GFieldsTest : public VmTest
{
protected:
    void SetUp() override
    {
        VmTest::SetUp();
        SV_ResetConfigstrings();   // the config strings of a spawned map
        functionLookup = FieldFunctions;
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_clients, 0, sizeof(g_clients));
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = i;
        EntHandle_Init();
        EntHandle_ClearSentientLists();
        path_test::Begin();   // four nodes of a graph of its own
        for (int i = 0; i < 4; ++i)
            path_test::AddNode(NODE_PATHNODE, {i * 64.0f, 0, 0});
        path_test::Finish();
        Sentient_SetPoolForFields(SentientAt(0), sizeof(TestSentient), 3);
        memset(g_hudelems, 0, sizeof(g_hudelems));
    }

    void TearDown() override
    {
        EndScripts();
        Scr_SetFieldHandlers(kInst, {});
        path_test::Begin();
        Sentient_SetPoolForFields(nullptr, 0, 0);
        SV_ClearServer();
        VmTest::TearDown();
    }

    // Compiles the text, registers the fields as the level start does (the
    // path-node and vehicle-node names too) and runs main; the log with each
    // runtime error cut down to "ERR <message>".
    std::string RunScript(const std::string &text, const std::function<void()> &beforeRun = nullptr)
    {
        EndScripts();
        g_log.clear();
        if (!Load(text, {"main", "second"}, true))
            return "(compile error)";
        // The load made the string table anew: the config strings' ids
        // belonged to the old one and are forgotten, not released.
        memset(sv.configstrings, 0, sizeof(sv.configstrings));
        sv.emptyConfigString = 0;
        SV_ResetConfigstrings();
        for (int c = 0; c < SCR_CLASS_COUNT; ++c)
            Scr_AllocClassArrays(kInst, c);
        G_RegisterScriptFields();
        Path_AddScriptFields();
        Scr_AddClassField(3, kInst, "targetname", 0);
        HudElem_AddClassFields();
        if (beforeRun)
            beforeRun();
        Run("main");
        return Summarize(g_log);
    }

    // What the level end does with the class arrays, then the level itself.
    void EndScripts()
    {
        if (!levelUp)
            return;
        ReleaseEntityStrings();
        ReleaseClassArrays();
        EndLevel();
    }

    static void ReleaseEntityStrings()
    {
        for (GameEntity &ent : g_entities)
            for (ScrStringId *s :
                 {&ent.classname, &ent.target, &ent.targetname, &ent.script_linkname, &ent.script_noteworthy})
            {
                if (*s)
                    Scr_ReleaseString(*s, kInst);
                *s = 0;
            }
    }

    static ScrStringId Str(const char *text) { return Scr_InternString(text, kInst, 0); }
    static std::string Text(ScrStringId id) { return id ? Scr_StringFromId(id, kInst) : "(none)"; }
};

// Every row of the generic table reads what the entity holds; an unset
// target reads undefined.
TEST_F(GFieldsTest, GenericRowsRead)
{
    const std::string log = RunScript(R"(
main()
{
    e = ent(5);
    print(e.classname, e.origin, e.model, e.spawnflags, typeof(e.target), e.targetname, e.count, e.health);
    print(e.dmg, e.angles, e.birthtime, e.script_linkname, e.script_noteworthy, e.maxhealth, e.anglelerprate);
    print(entnum(e.activator), typeof(ent(6).activator), typeof(ent(6).classname));
}
)",
                                      []
                                      {
                                          GameEntity &e = g_entities[5];
                                          e.classname = Str("script_model");
                                          e.currentOrigin = Vec3{1, 2, 3};
                                          e.model = 3;
                                          SV_SetConfigstring(1422 + 3, "crate_small");
                                          e.spawnflags = 7;
                                          e.targetname = Str("door");
                                          e.count = 4;
                                          e.health = 100;
                                          e.dmg = 25;
                                          e.currentAngles = Vec3{0, 90, 0};
                                          e.birthtime = 1500;
                                          e.script_linkname = Str("link");
                                          e.script_noteworthy = Str("note");
                                          e.maxhealth = 150;
                                          e.anglelerprate = 540.5f;
                                          e.activator = &g_entities[6];
                                      });
    SV_SetConfigstring(1422 + 3, "");
    EXPECT_EQ("script_model (1, 2, 3) crate_small 7 undefined door 4 100\n"
              "25 (0, 90, 0) 1500 link note 150 540.5\n"
              "6 undefined undefined\n",
              log);
}

// Writes through the script: plain rows store, the rows with setters run
// them, the read-only rows raise the error and keep their value (and no
// script variable takes the value instead).
TEST_F(GFieldsTest, GenericRowsWrite)
{
    struct Case
    {
        const char *statement;   // on e = ent(5); then print(<read>)
        const char *read;
        const char *expected;
    };
    const Case cases[] = {
        {"e.classname = \"other\";", "e.classname", "ERR Tried to set a read only entity field\nscript_origin\n"},
        {"e.model = \"x\";", "\"[\" + e.model + \"]\"", "ERR Tried to set a read only entity field\n[]\n"},
        {"e.spawnflags = 9;", "e.spawnflags", "ERR Tried to set a read only entity field\n2\n"},
        {"e.birthtime = 9;", "e.birthtime", "ERR Tried to set a read only entity field\n700\n"},
        {"e.activator = ent(7);", "entnum(e.activator)", "ERR Tried to set a read only entity field\n6\n"},
        {"e.origin = (4, 5, 6);", "e.origin", "(4, 5, 6)\n"},
        {"e.angles = (10, 20, 30);", "e.angles", "(10, 20, 30)\n"},
        {"e.health = 40;", "e.health + \" \" + e.maxhealth", "40 40\n"},
        {"e.health = 0;", "e.health",
         "ERR self.health must be greater than 0 (tried to set 0 on ent 5, name <not set>)\n10\n"},
        {"e.target = \"t1\";", "e.target", "t1\n"},
        {"e.targetname = \"tn\";", "e.targetname", "tn\n"},
        {"e.count = 3;", "e.count", "3\n"},
        {"e.dmg = 11;", "e.dmg", "11\n"},
        {"e.script_linkname = \"l\";", "e.script_linkname", "l\n"},
        {"e.script_noteworthy = \"n\";", "e.script_noteworthy", "n\n"},
        {"e.maxhealth = 77;", "e.maxhealth", "77\n"},
        {"e.anglelerprate = 90;", "e.anglelerprate", "90\n"},
        {"e.count = \"many\";", "e.count", "ERR type string is not an int\n0\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.statement);
        const std::string log = RunScript(std::string("main()\n{\n    e = ent(5);\n    ") + c.statement +
                                              "\n    print(" + c.read + ");\n}\n",
                                          []
                                          {
                                              GameEntity &e = g_entities[5];
                                              memset(&e, 0, sizeof(e));
                                              e.s.number = 5;
                                              e.classname = Str("script_origin");
                                              e.spawnflags = 2;
                                              e.birthtime = 700;
                                              e.health = 10;
                                              e.activator = &g_entities[6];
                                          });
        EXPECT_EQ(c.expected, log);
    }
    // The setters' side: the origin's trajectory is stationary at the point.
    RunScript("main()\n{\n    e = ent(5);\n    e.origin = (4, 5, 6);\n    e.angles = (1, 2, 3);\n}\n");
    EXPECT_EQ(0, g_entities[5].s.lerp.pos.trType);
    EXPECT_EQ(6.0f, g_entities[5].s.lerp.pos.trBase[2]);
    EXPECT_EQ(2.0f, g_entities[5].s.lerp.apos.trBase[1]);
}

// A value the field takes keeps exactly the field's reference; one it
// refuses, with an error, is released.
TEST_F(GFieldsTest, AssignedValuesKeepTheirReferences)
{
    EXPECT_EQ(
        "ERR Tried to set a read only entity field\nERR type string is not an int\n",
        RunScript("main()\n{\n    e = ent(5);\n    e.target = lower(\"MADE1\");\n    e.classname = lower(\"GONE2\");\n"
                  "    e.count = lower(\"GONE3\");\n    e.targetname = e.target;\n    e.origin = (1, 2, 3) + (1, 1, "
                  "1);\n}\n"));
    const ScrStringId made = g_entities[5].target;
    ASSERT_NE(0, made);
    EXPECT_EQ("made1", Text(made));
    EXPECT_EQ(made, g_entities[5].targetname);
    EXPECT_EQ(2u, Scr_GetStringRefCount(made, kInst));
    EXPECT_EQ(0, Scr_FindString("gone2", kInst));
    EXPECT_EQ(0, Scr_FindString("gone3", kInst));
    EXPECT_EQ(3.0f, g_entities[5].currentOrigin.y);
}

// The fields of the records behind an entity: without the record the value
// becomes a plain script variable; with it the record's table gets the row
// ("score" here names row 3 of the vehicle table, the turret-locked bit).
TEST_F(GFieldsTest, RecordFieldsNeedTheirRecord)
{
    Vehicle &vehicle = g_vehicles[3];
    vehicle.flags = 0;
    const auto addField = [&] { Scr_AddClassField(0, kInst, "score", 0x8000 + 3); };
    EXPECT_EQ("7\n", RunScript("main()\n{\n    e = ent(5);\n    e.score = 7;\n    print(e.score);\n}\n", addField));
    EXPECT_EQ(0, vehicle.flags);

    g_entities[5].vehicle = &vehicle;
    std::string log = RunScript("main()\n{\n    e = ent(5);\n    e.score = 7;\n}\n"
                                "second()\n{\n    print(typeof(ent(5).score), ent(5).score);\n}\n",
                                addField);
    EXPECT_EQ("", log);
    EXPECT_EQ(0x10, vehicle.flags);
    Run("second");
    EXPECT_EQ("int 1\n", Summarize(g_log));
    vehicle.flags = 0;
}

// The sentient table: the team by name in any case, read-only rows and the
// typed rows; an entity without a sentient keeps a plain variable.
TEST_F(GFieldsTest, SentientFields)
{
    Sentient_InitPool();
    GameEntity &ent = g_entities[5];
    EXPECT_EQ("7\n", RunScript("main()\n{\n    e = ent(5);\n    e.team = 7;\n    print(e.team);\n}\n"));
    Sentient *sentient = Sentient_Alloc();
    sentient->ent = &ent;
    ent.sentient = sentient;
    EXPECT_EQ("undefined\naxis\nallies\nneutral\n5 1\n",
              RunScript("main()\n{\n    e = ent(5);\n    print(typeof(e.team));\n    e.team = \"AXIS\";\n"
                        "    print(e.team);\n    e.team = \"Allies\";\n    print(e.team);\n"
                        "    e.team = \"neutral\";\n    print(e.team);\n    e.threatbias = 5;\n    e.ignoreme = 1;\n"
                        "    print(e.threatbias, e.ignoreme);\n}\n"));
    EXPECT_EQ(SENTIENT_TEAM_NEUTRAL, sentient->team);
    EXPECT_EQ(5, sentient->threatbias);
    EXPECT_EQ(1, sentient->ignoreme);
    EXPECT_EQ("ERR unknown team 'red', should be axis, allies, or neutral\nafter\n",
              RunScript("main()\n{\n    e = ent(5);\n    e.team = \"red\";\n    print(\"after\");\n}\n"));
    EXPECT_EQ(SENTIENT_TEAM_NEUTRAL, sentient->team);
    for (const char *row : {"threatbiasgroup", "attacker", "node", "prevnode", "enemy"})
    {
        SCOPED_TRACE(row);
        EXPECT_EQ(
            std::string("ERR sentient property '") + row + "' is read-only\nafter\n",
            RunScript(std::string("main()\n{\n    e = ent(5);\n    e.") + row + " = 1;\n    print(\"after\");\n}\n"));
    }
    sentient->team = SENTIENT_TEAM_DEAD;
    EXPECT_EQ("dead\n", RunScript("main()\n{\n    print(ent(5).team);\n}\n"));
    ent.sentient = nullptr;
    G_SetSentientPool(nullptr, 0);
}

// Indexes that no table has a row for are no field of the entity: the
// value stays a script variable.
TEST_F(GFieldsTest, IndexesWithoutARowAreVariables)
{
    for (int index : {16, 17, 0x1FFF, 0xA000, 0xC003, 0xE000})
    {
        SCOPED_TRACE(index);
        g_entities[5].spawnflags = 3;
        EXPECT_EQ("8\n", RunScript("main()\n{\n    e = ent(5);\n    e.extra = 8;\n    print(e.extra);\n}\n",
                                   [=] { Scr_AddClassField(0, kInst, "extra", index); }));
        EXPECT_EQ(5, g_entities[5].s.number);
        EXPECT_EQ(3, g_entities[5].spawnflags);
    }
}

// Path nodes and vehicle nodes refuse writes with their own errors and keep
// no variable; hud elements hand the write to their table.
TEST_F(GFieldsTest, NodeFieldsAreReadOnly)
{
    EXPECT_EQ(
        "ERR pathnode property 'targetname' is read-only\nundefined\n",
        RunScript("main()\n{\n    n = node(1);\n    n.targetname = \"x\";\n    print(typeof(n.targetname));\n}\n"));
    EXPECT_EQ(
        "ERR vehicle node is read-only\nundefined\n",
        RunScript("main()\n{\n    n = vnode(2);\n    n.targetname = \"x\";\n    print(typeof(n.targetname));\n}\n"));
    g_hudelems[2].elem.color.rgba = 0;
    EXPECT_EQ("float\n", RunScript("main()\n{\n    h = hud(2);\n    h.alpha = 1;\n    print(typeof(h.alpha));\n}\n"));
    EXPECT_EQ(255, g_hudelems[2].elem.color.a);
    // Other names stay plain variables of the node.
    EXPECT_EQ("5\n", RunScript("main()\n{\n    n = node(1);\n    n.mine = 5;\n    print(n.mine);\n}\n"));
}

// Entity arguments: "not an entity" for anything else, a missing argument,
// and the null cases of Scr_GetEntityOrNull.
TEST_F(GFieldsTest, EntityArguments)
{
    EXPECT_EQ("4\n"
              "ERR not an entity\n"
              "ERR not an entity\n"
              "ERR not an entity\n"
              "ERR parameter 1 does not exist\n"
              "4 -1 -1\n"
              "ERR parameter 1 does not exist\n"
              "ERR type int is not an entity\n",
              RunScript(R"(
main()
{
    print(entnum(ent(4)));
    thread bad(5);
    thread bad(node(1));
    thread bad(spawnstruct());
    thread missing();
    print(entornull(ent(4)), entornull(undefined), entornull(hud(1)));
    thread nullmissing();
    thread nullint();
}
bad(a) { entnum(a); }
missing() { entnum(); }
nullmissing() { entornull(); }
nullint() { entornull(3); }
)"));
}

// Notifies to an entity's object, and the hud element's "death" with the
// removal of its object.
TEST_F(GFieldsTest, NotifyAndHudElementFree)
{
    RunScript(R"(
main()
{
    thread waitgo(ent(5));
    thread waitdeath(hud(2));
}
waitgo(e) { e waittill("go", a); print("go", a); }
waitdeath(h) { h waittill("death"); print("death"); wait 0.05; print(typeof(h)); }
)");
    Scr_AddInt(kInst, 9);
    const ScrStringId go = Scr_InternString("go", kInst, 0);
    Scr_Notify(&g_entities[5], go, 1);
    Scr_ReleaseString(go, kInst);
    Frames(1);
    EXPECT_EQ("-- frame 0\ngo 9\n", Summarize(g_log));
    g_log.clear();
    Scr_CreateConstStrings();
    HudElem_Free(&g_hudelems[2]);
    Frames(2);
    EXPECT_EQ("-- frame 1\ndeath\n-- frame 2\nobject/removed entity\n", Summarize(g_log));
}

// ---------------------------------------------------------------------------
// The typed reads and writes on a record of every field type.

struct Record
{
    int32_t i;
    int16_t s;
    uint8_t b;
    float f;
    char text[8];
    ScrStringId str;
    float vec[3];
    GameEntity *ent;
    EntHandle handle;
    Actor *actor;
    Sentient *sentient;
    SentientHandle sentientHandle;
    int32_t reserved;
    PathNode *node;
    float yaw;
    uint16_t model;
    uint16_t object;
    int32_t flags;
};

// A value the pushers made, with its reference (the getter's scratch slot).
ScrStackValue Capture(const std::function<void()> &push)
{
    ScrVm &vm = scr_vm[kInst];
    ScrStackValue *savedTop = vm.argTop;
    const unsigned savedCount = vm.argCount;
    const unsigned savedPushed = vm.pushedCount;
    vm.argTop = &vm.fieldScratch[0];
    vm.argCount = 0;
    vm.fieldScratch[1] = ScrStackValue{0, SCR_TYPE_UNDEFINED};
    push();
    ScrStackValue v = vm.argTop == &vm.fieldScratch[1] ? vm.fieldScratch[1] : ScrStackValue{0, SCR_TYPE_UNDEFINED};
    vm.argTop = savedTop;
    vm.argCount = savedCount;
    vm.pushedCount = savedPushed;
    return v;
}

std::string Describe(ScrStackValue v)
{
    std::string out;
    switch (v.type)
    {
    case SCR_TYPE_UNDEFINED:
        return "undefined";
    case SCR_TYPE_INT:
        out = "int " + std::to_string((int32_t)v.value);
        break;
    case SCR_TYPE_FLOAT:
    {
        float f;
        memcpy(&f, &v.value, sizeof(f));
        out = "float " + std::to_string(f);
        break;
    }
    case SCR_TYPE_STRING:
        out = std::string("string '") + Scr_StringFromId((ScrStringId)v.value, kInst) + "'";
        break;
    case SCR_TYPE_VECTOR:
    {
        const float *f = Scr_VectorOf(v.value);
        out = "vector " + std::to_string((int)f[0]) + " " + std::to_string((int)f[1]) + " " + std::to_string((int)f[2]);
        break;
    }
    case SCR_TYPE_OBJECT:
    {
        int entnum, classNum, localClient;
        Scr_DecodeEntityObject(kInst, v.value, &entnum, &classNum, &localClient);
        out = "object " + std::to_string(classNum) + "/" + std::to_string(entnum);
        break;
    }
    default:
        out = Scr_GetTypeName(v.type);
    }
    Scr_ReleaseStackSlot(kInst, &v);
    return out;
}

// The record after a write of the value given as the one argument; the
// error message, "" when none.
std::string Write(Record &rec, int type, int ofs, int mask, ScrStackValue value)
{
    ScrVm &vm = scr_vm[kInst];
    ScrStackValue *savedTop = vm.argTop;
    const unsigned savedCount = vm.argCount;
    vm.argTop = &value;
    vm.argCount = 1;
    const std::string error =
        ScrTest_Catch(kInst, [&] { Scr_SetGenericField(reinterpret_cast<uint8_t *>(&rec), type, ofs, mask); });
    vm.argTop = savedTop;
    vm.argCount = savedCount;
    Scr_ReleaseStackSlot(kInst, &value);
    return error;
}

class GenericFieldTest : public GFieldsTest
{
protected:
    void SetUp() override
    {
        GFieldsTest::SetUp();
        RunScript("main()\n{\n}\n");
        g_log.clear();
        memset(&base, 0, sizeof(base));
        g_entities[8].actor = &g_actors[1];
        g_entities[9].sentient = SentientAt(2);
        SV_SetConfigstring(1422 + 4, "barrel");
    }
    void TearDown() override
    {
        SV_SetConfigstring(1422 + 4, "");
        GFieldsTest::TearDown();
    }

    std::string Read(const Record &rec, int type, int ofs, int mask = 0)
    {
        Record copy = rec;
        return Describe(Capture([&] { Scr_GetGenericField(reinterpret_cast<uint8_t *>(&copy), type, ofs, mask); }));
    }

    static ScrStackValue Int(int v) { return ScrStackValue{(uint32_t)v, SCR_TYPE_INT}; }
    static ScrStackValue Object(int classNum, int number)
    {
        return Capture([&] { Scr_AddObject(kInst, Scr_GetEntityObject(number, kInst, classNum, 0)); });
    }

    Record base;
};

#define FIELD(f) (int)offsetof(Record, f)

TEST_F(GenericFieldTest, ReadsByType)
{
    Record r = base;
    r.i = -7;
    r.s = -2;
    r.b = 200;
    r.f = 1.5f;
    strcpy(r.text, "abc");
    r.ent = &g_entities[6];
    r.handle.number = 7;
    r.actor = &g_actors[1];
    r.sentient = SentientAt(2);
    r.sentientHandle.number = 3;
    r.node = NodeAt(2);
    r.yaw = 90.0f;
    r.model = 4;
    r.object = (uint16_t)Scr_GetEntityObject(4, kInst, 0, 0);
    r.flags = 0x12;
    r.vec[0] = 1;
    r.vec[1] = 2;
    r.vec[2] = 3;
    r.str = Str("door");

    struct Case
    {
        int type, ofs, mask;
        const char *set, *unset;   // the field as given, and zero
    };
    const Case cases[] = {
        {0, FIELD(i), 0, "int -7", "int 0"},
        {1, FIELD(s), 0, "int -2", "int 0"},
        {2, FIELD(b), 0, "int 200", "int 0"},
        {3, FIELD(f), 0, "float 1.500000", "float 0.000000"},
        {4, FIELD(text), 0, "string 'abc'", "string ''"},
        {5, FIELD(str), 0, "string 'door'", "undefined"},
        {6, FIELD(vec), 0, "vector 1 2 3", "vector 0 0 0"},
        {7, FIELD(ent), 0, "object 0/6", "undefined"},
        {8, FIELD(handle), 0, "object 0/6", "undefined"},
        {9, FIELD(actor), 0, "object 0/8", "undefined"},
        {10, FIELD(sentient), 0, "object 0/9", "undefined"},
        {11, FIELD(sentientHandle), 0, "object 0/9", "undefined"},
        {12, FIELD(reserved), 0, "undefined", "undefined"},
        {13, FIELD(node), 0, "object 2/2", "undefined"},
        {14, FIELD(yaw), 0, "vector 0 90 0", "vector 0 0 0"},
        {15, FIELD(model), 0, "string 'barrel'", "string ''"},
        {16, FIELD(object), 0, "object 0/4", "undefined"},
        {17, FIELD(reserved), 0, "undefined", "undefined"},
        {18, FIELD(flags), 0x2, "int 1", "int 0"},
        {18, FIELD(flags), 0x4, "int 0", "int 0"},
        {18, FIELD(flags), 0x30, "int 1", "int 0"},
        {19, FIELD(i), 0, "undefined", "undefined"},
        {40, FIELD(i), 0, "undefined", "undefined"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE("type " + std::to_string(c.type));
        EXPECT_EQ(c.set, Read(r, c.type, c.ofs, c.mask));
        EXPECT_EQ(c.unset, Read(base, c.type, c.ofs, c.mask));
    }
    Scr_ReleaseString(r.str, kInst);
}

TEST_F(GenericFieldTest, WritesByType)
{
    const ScrStringId name = Str("tag");
    struct Case
    {
        const char *name;
        int type, ofs, mask;
        std::function<ScrStackValue()> value;
        std::function<void(Record &)> expect;   // the record as the write leaves it
        const char *error;
    };
    const Case cases[] = {
        {"int", 0, FIELD(i), 0, [] { return Int(5); }, [](Record &r) { r.i = 5; }, ""},
        {"int from string", 0, FIELD(i), 0, [] { return Capture([] { Scr_AddString(kInst, "5"); }); }, nullptr,
         "type string is not an int"},
        {"short", 1, FIELD(s), 0, [] { return Int(70000); }, [](Record &r) { r.s = (int16_t)4464; }, ""},
        {"byte", 2, FIELD(b), 0, [] { return Int(300); }, [](Record &r) { r.b = 44; }, ""},
        {"float", 3, FIELD(f), 0, [] { return Int(3); }, [](Record &r) { r.f = 3.0f; }, ""},
        {"text", 4, FIELD(text), 0, [] { return Int(3); }, nullptr, ""},
        {"string", 5, FIELD(str), 0, [=] { return Capture([=] { Scr_AddConstString(kInst, name); }); },
         [=](Record &r) { r.str = name; }, ""},
        {"vector", 6, FIELD(vec), 0, [] { return Capture([] { Scr_AddVector(kInst, 1, 2, 3); }); },
         [](Record &r)
         {
             r.vec[0] = 1;
             r.vec[1] = 2;
             r.vec[2] = 3;
         },
         ""},
        {"entity", 7, FIELD(ent), 0, [] { return Object(0, 6); }, [](Record &r) { r.ent = &g_entities[6]; }, ""},
        {"entity from int", 7, FIELD(ent), 0, [] { return Int(6); }, nullptr, "not an entity"},
        {"entity from node", 7, FIELD(ent), 0, [] { return Object(2, 1); }, nullptr, "not an entity"},
        {"handle", 8, FIELD(handle), 0, [] { return Object(0, 6); }, [](Record &r) { r.handle.number = 7; }, ""},
        {"actor", 9, FIELD(actor), 0, [] { return Object(0, 8); }, [](Record &r) { r.actor = &g_actors[1]; }, ""},
        {"actor of a plain entity", 9, FIELD(actor), 0, [] { return Object(0, 6); }, nullptr, ""},
        {"sentient", 10, FIELD(sentient), 0, [] { return Object(0, 9); }, [](Record &r) { r.sentient = SentientAt(2); },
         ""},
        {"sentient handle", 11, FIELD(sentientHandle), 0, [] { return Object(0, 9); },
         [](Record &r) { r.sentientHandle.number = 3; }, ""},
        {"reserved 12", 12, FIELD(reserved), 0, [] { return Int(1); }, nullptr, ""},
        {"path node", 13, FIELD(node), 0, [] { return Object(2, 2); }, [](Record &r) { r.node = NodeAt(2); }, ""},
        {"path node from entity", 13, FIELD(node), 0, [] { return Object(0, 2); }, nullptr, "not a pathnode"},
        {"yaw", 14, FIELD(yaw), 0, [] { return Capture([] { Scr_AddVector(kInst, 10, 45, 20); }); },
         [](Record &r) { r.yaw = 45.0f; }, ""},
        {"model", 15, FIELD(model), 0, [] { return Capture([] { Scr_AddString(kInst, "barrel"); }); }, nullptr, ""},
        {"object", 16, FIELD(object), 0, [] { return Object(0, 4); }, nullptr, ""},
        {"reserved 17", 17, FIELD(reserved), 0, [] { return Int(1); }, nullptr, ""},
        {"code 19", 19, FIELD(i), 0, [] { return Int(1); }, nullptr, ""},
        {"code 31", 31, FIELD(i), 0, [] { return Int(1); }, nullptr, ""},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        Record r = base;
        Record expected = base;
        if (c.expect)
            c.expect(expected);
        EXPECT_EQ(c.error, Write(r, c.type, c.ofs, c.mask, c.value()));
        // Where a handle's link record sits is the handle pool's business.
        expected.handle.infoIndex = r.handle.infoIndex;
        expected.sentientHandle.infoIndex = r.sentientHandle.infoIndex;
        EXPECT_EQ(0, memcmp(&expected, &r, sizeof(r)));
        if (r.str)
            Scr_ReleaseString(r.str, kInst);
    }
    Scr_ReleaseString(name, kInst);
}

// A bit flag: not 0 sets exactly the mask's bits, 0 clears exactly them.
TEST_F(GenericFieldTest, BitFlagWritesOnlyItsMask)
{
    Record r = base;
    r.flags = 0x0F0F;
    EXPECT_EQ("", Write(r, 18, FIELD(flags), 0x0110, Int(0)));
    EXPECT_EQ(0x0E0F, r.flags);
    EXPECT_EQ("", Write(r, 18, FIELD(flags), 0x3000, Int(-4)));
    EXPECT_EQ(0x3E0F, r.flags);
    EXPECT_EQ("int 1", Read(r, 18, FIELD(flags), 0x1000));
    EXPECT_EQ("int 0", Read(r, 18, FIELD(flags), 0x0110));
}

// The string write moves the reference: the old string is released, the
// field holds one reference of the new.
TEST_F(GenericFieldTest, StringWriteMovesTheReference)
{
    Record r = base;
    r.str = Str("old");
    const ScrStringId old = r.str;
    Scr_AddRefToStringId(old, kInst);
    const ScrStringId fresh = Str("fresh");
    EXPECT_EQ("", Write(r, 5, FIELD(str), 0, Capture([=] { Scr_AddConstString(kInst, fresh); })));
    EXPECT_EQ(fresh, r.str);
    EXPECT_EQ(1u, Scr_GetStringRefCount(old, kInst));
    EXPECT_EQ(2u, Scr_GetStringRefCount(fresh, kInst));
    Scr_ReleaseString(old, kInst);
    Scr_ReleaseString(fresh, kInst);
    Scr_ReleaseString(r.str, kInst);
}
}   // namespace
