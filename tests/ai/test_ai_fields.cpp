// The actor's script fields through the real interpreter: a level script
// assigns and reads the fields of an entity that carries an actor slot, and
// the record shows what was stored. Also the table's rows against the record
// they address, the console's base lookup and name search, and the setters
// that carry on where script errors do not unwind.
#include "tests/script/scr_vm_test_support.h"

#include <limits.h>
#include <string.h>

#include <functional>
#include <new>
#include <string>

#include "ai/ai.h"
#include "game/g_local.h"
#include "gameshared/weapon/bg_weapons.h"
#include "server/server.h"
#include "tests/support/test_errors.h"

namespace
{
using namespace scrvm;

const int kInst = SCRIPTINSTANCE_SERVER;
// The expected error texts spell this number out as "entnum 5", so changing it means changing
// those strings too.
const int kEnt = 5;     // the entity carrying the actor
// Script bodies reach this entity as the literal ent(6), so the constant and those bodies must
// change together.
const int kOther = 6;   // an entity with a sentient
const int kSlot = 3;    // the actor slot

// Script builtin ent(n): gives a body the entity with that number. The number indexes g_entities
// with no range check, so a body must stay below MAX_GENTITIES.
void Bi_Ent()
{
    Scr_AddEntity(&g_entities[Scr_GetInt(kInst, 0)]);
}

// Script builtin entnum(e): turns an entity value back into a number the log can show. It relies
// on SetUp having written s.number for each entity after the memset.
void Bi_EntNum()
{
    Scr_AddInt(kInst, Scr_GetEntity(0)->s.number);
}

// Resolves the two builtins of these tests by exact name and passes every other name on to the
// shared Functions lookup. SetUp installs it in functionLookup, which has to happen before RunBody
// compiles a script that calls ent().
ScrBuiltinFunc FieldFunctions(const char **name, int *developer)
{
    if (!strcmp(*name, "ent"))
        return Bi_Ent;
    if (!strcmp(*name, "entnum"))
        return Bi_EntNum;
    return Functions(name, developer);
}

// Storage for one element of the sentient pool. The tests use only its address and its size, which
// is the element size handed to Sentient_SetPoolForFields.
struct TestSentient
{
    int spare[2];
};
TestSentient g_sentients[2];

// The result is an address inside g_sentients and not a constructed Sentient, so test code may
// compare or store it but must not read Sentient members through it.
Sentient *SentientAt(int i)
{
    return reinterpret_cast<Sentient *>(&g_sentients[i]);
}

// One script body run on a fresh record: what it logs, what the record holds
// before it runs (null: the fresh record) and what it must hold after.
struct Case
{
    // Statements placed inside main() after the line that sets e, so a body can use e at once
    // without declaring it.
    const char *body;
    // Printed lines and "ERR <message>" lines in the order they happen, each ended by a newline.
    // An empty string means that the body must neither print nor raise an error.
    const char *log;
    // Runs when the level is up but main() has not started, so it may intern strings with Str and
    // store them in the record.
    std::function<void(Actor &)> before;
    // Runs after the script while its level is still up, so string ids in the record can still be
    // resolved. Null means the log alone decides the case.
    std::function<void(const Actor &)> check;
};

// A weapon definition of the test's own, registered into the shared table.
WeaponDef g_frag;

// Holds one actor record and at most one running level. The order to keep is EndScripts, then
// FreshActor, then RunBody: the record's string ids belong to the level, so they have to be
// released before the record is rebuilt or the level ends.
class AiFieldsTest : public VmTest
{
protected:
    void SetUp() override
    {
        VmTest::SetUp();
        functionLookup = FieldFunctions;
        // Wipes what earlier tests left in the entities, including actor and sentient links. The
        // numbers are wiped too, which is why the loop below writes them again.
        memset(g_entities, 0, sizeof(g_entities));
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = i;
        EntHandle_Init();
        EntHandle_ClearSentientLists();
        Sentient_SetPoolForFields(SentientAt(0), sizeof(TestSentient), 2);
        // With the level start over, a weapon that is not in the table is reported as missing. The
        // grenade weapon cases depend on this.
        level.initializing = 0;
        // An empty table makes the first weapon a test registers get index 1, which
        // GrenadeWeaponByName counts on.
        bg_weaponTable = WeaponTable{};
        FreshActor();
        g_entities[kOther].inUse = 1;
        g_entities[kOther].sentient = SentientAt(1);
    }

    // A fresh record linked to its entity: the geometry visitor is built
    // again, never cleared over. Call it between levels (the record's strings
    // belong to the level).
    void FreshActor()
    {
        actor = &g_actors[kSlot];
        // g_actors owns the storage, so the record is destroyed and constructed in place. Its
        // address stays the same while its members return to their initial values.
        actor->~Actor();
        new (actor) Actor();
        CM_InitGeomVisitor(&actor->physics.geomVisitor);
        // The link goes both ways. A script write starts at the entity and needs its actor
        // pointer, while a setter such as the one for type starts at the record and also updates
        // the entity.
        actor->ent = &g_entities[kEnt];
        g_entities[kEnt].inUse = 1;
        g_entities[kEnt].actor = actor;
    }

    void TearDown() override
    {
        // Comes first because it releases strings through actor and needs the level that owns
        // them.
        EndScripts();
        // Leaves an empty set of field handlers, so a later test in the same process does not
        // reach the actor fields through this one's registration.
        Scr_SetFieldHandlers(kInst, {});
        Sentient_SetPoolForFields(nullptr, 0, 0);
        g_entities[kEnt].actor = nullptr;
        bg_weaponTable = WeaponTable{};
        level.initializing = 0;
        VmTest::TearDown();
    }

    // Compiles main() with the body, registers the entity fields as the
    // level start does, lets the test set up the record, and runs it; the
    // log with each runtime error cut down to "ERR <message>".
    std::string RunBody(const std::string &body, const std::function<void()> &beforeRun = nullptr)
    {
        // Ends the level of the previous run and releases the record's strings, but keeps the rest
        // of the record. Two calls in a row therefore share one record unless FreshActor runs
        // between them.
        EndScripts();
        g_log.clear();
        // For the body "print(e.type);" the source is main() with "e = ent(5);" and then that
        // statement. A failed compile returns a text that no expected log equals, so a typing
        // error in a body fails its test.
        if (!Load("main()\n{\n    e = ent(" + std::to_string(kEnt) + ");\n" + body + "\n}\n", {"main"}, true))
            return "(compile error)";
        // The arrays of each script class are in place before G_RegisterScriptFields runs.
        // EndScripts gives them back through ReleaseClassArrays.
        for (int c = 0; c < SCR_CLASS_COUNT; ++c)
            Scr_AllocClassArrays(kInst, c);
        G_RegisterScriptFields();
        // Called as late as possible: the string table exists by now, and nothing runs between
        // this and main(), so a copy of the record taken here is its exact state at the start of
        // the script.
        if (beforeRun)
            beforeRun();
        Run("main");
        return Summarize(g_log);
    }

    // The strings the record holds belong to this level's table.
    void EndScripts()
    {
        // Makes the call repeatable. RunCases, RunBody and TearDown each call it without knowing
        // whether a level is running, and a second call does nothing.
        if (!levelUp)
            return;
        // These are the string rows that a script or a test sets in this file; the remaining
        // string rows refuse writes. A test that stores a string in another member has to add that
        // member here, or its reference is still held when the level ends.
        for (ScrStringId *s : {&actor->name, &actor->weapon, &actor->anim_pose})
        {
            // Id 0 means no string and holds no reference. The id is cleared after the release so
            // that the same reference cannot be given back twice.
            if (*s)
                Scr_ReleaseString(*s, kInst);
            *s = 0;
        }
        ReleaseClassArrays();
        EndLevel();
    }

    // Runs each case on its own level and its own record. Weapons, entities and other globals
    // carry over from one case to the next, so a hook that changes them has to put them back.
    template <size_t N> void RunCases(const Case (&cases)[N])
    {
        for (const Case &c : cases)
        {
            // Adds the script body to any failure message, which is how a failing case is told
            // from its neighbours in the array.
            SCOPED_TRACE(c.body);
            // Must come before FreshActor. RunBody also calls EndScripts, but by then the new
            // record would hold only zero ids, and the references held by the old one would never
            // be released.
            EndScripts();
            FreshActor();
            // An expectation rather than an assertion, so a wrong log does not stop the check
            // below or the cases that follow.
            EXPECT_EQ(c.log, RunBody(c.body,
                                     [&]
                                     {
                                         if (c.before)
                                             c.before(*actor);
                                     }));
            if (c.check)
                c.check(*actor);
        }
    }

    // The id comes with a reference, which passes to the record when the id is stored there. Needs
    // a running level, so call it from a before hook or after RunBody.
    static ScrStringId Str(const char *text) { return Scr_InternString(text, kInst, 0); }
    // Turns id 0 into "(none)", so an empty member shows up in a failure message without a lookup
    // of an id that names no string.
    static std::string Text(ScrStringId id) { return id ? Scr_StringFromId(id, kInst) : "(none)"; }

    // Points into g_actors and owns nothing; FreshActor sets it.
    Actor *actor = nullptr;
};

// ---------------------------------------------------------------------------
// The table.

enum
{
    // No member has size 0, so this value in memberSize cannot be mistaken for a real width.
    W_SPECIAL = 0,   // the two rows typed for the console, not by storage
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Takes offset and size from the same member, so a member whose type changes in Actor no longer
// matches the width of its table type. The name is given separately because it can differ from the
// member, as with "goalradius" and scriptGoal.radius. The null pointer is only an operand of
// sizeof and is never dereferenced.
#define ROW(name, member, type)                                                                                        \
    {                                                                                                                  \
        name, (int)offsetof(Actor, member), (int)sizeof(((Actor *)nullptr)->member), type                              \
    }
// For rows whose type says what a script reads and not what is stored. Both are GFT_STRING, which
// occupies 2 bytes, while groundtype takes 4 bytes and movemode 1, so the width comparison would
// fail for them.
#define SPECIAL(name, member, type)                                                                                    \
    {                                                                                                                  \
        name, (int)offsetof(Actor, member), W_SPECIAL, type                                                            \
    }
// What one row of g_actorFields must contain, written out independently of that table.
struct ExpectedRow
{
    const char *name;
    int ofs;
    int memberSize;
    int type;
};
// clang-format off
const ExpectedRow kRows[ACTOR_FIELD_COUNT] = {
    ROW("type", type, GFT_INT), ROW("accuracy", accuracy, GFT_FLOAT), ROW("lookforward", lookforward, GFT_VECTOR),
    ROW("lookright", lookright, GFT_VECTOR), ROW("lookup", lookup, GFT_VECTOR), ROW("fovcosine", fovcosine, GFT_FLOAT),
    ROW("maxsightdistsqrd", maxsightdistsqrd, GFT_FLOAT), ROW("ignoreclosefoliage", ignoreclosefoliage, GFT_INT),
    ROW("followmin", followmin, GFT_INT), ROW("followmax", followmax, GFT_INT),
    ROW("chainfallback", chainfallback, GFT_SHORT), ROW("interval", interval, GFT_FLOAT),
    ROW("damagetaken", damagetaken, GFT_INT), ROW("damagedir", damagedir, GFT_VECTOR),
    ROW("damageyaw", damageyaw, GFT_INT), ROW("damagelocation", damagelocation, GFT_STRING),
    ROW("damageweapon", damageweapon, GFT_STRING), ROW("damagemod", damagemod, GFT_STRING),
    ROW("proneok", proneok, GFT_INT), ROW("walkdist", walkdist, GFT_FLOAT),
    ROW("desiredangle", desiredangle, GFT_FLOAT), ROW("pacifist", pacifist, GFT_INT),
    ROW("pacifistwait", pacifistwait, GFT_INT), ROW("ignoresuppression", ignoresuppression, GFT_INT),
    ROW("suppressionwait", suppressionwait, GFT_INT), ROW("suppressionduration", suppressionduration, GFT_INT),
    ROW("suppressionstarttime", suppressionstarttime, GFT_INT), ROW("suppressionmeter", suppressionmeter, GFT_FLOAT),
    ROW("name", name, GFT_STRING), ROW("weapon", weapon, GFT_STRING),
    ROW("dontavoidplayer", dontavoidplayer, GFT_INT), ROW("grenadeawareness", grenadeawareness, GFT_FLOAT),
    ROW("grenade", grenade, GFT_ENTHANDLE), ROW("grenadeweapon", grenadeweapon, GFT_INT),
    ROW("grenadeammo", grenadeammo, GFT_INT), ROW("grenadethrowback", grenadethrowback, GFT_INT),
    ROW("favoriteenemy", favoriteenemy, GFT_SENTIENTHANDLE), ROW("allowpain", allowpain, GFT_BYTE),
    ROW("allowdeath", allowdeath, GFT_BYTE), ROW("delayeddeath", delayeddeath, GFT_BYTE),
    ROW("providecoveringfire", providecoveringfire, GFT_BYTE), ROW("useable", useable, GFT_BYTE),
    ROW("ignoretriggers", ignoretriggers, GFT_BYTE), ROW("pushable", pushable, GFT_BYTE),
    ROW("dropweapon", dropweapon, GFT_INT), ROW("drawoncompass", drawoncompass, GFT_INT),
    ROW("activatecrosshair", activatecrosshair, GFT_INT), SPECIAL("groundtype", physics.groundtype, GFT_STRING),
    ROW("scriptstate", scriptstate, GFT_STRING), ROW("lastscriptstate", lastscriptstate, GFT_STRING),
    ROW("statechangereason", statechangereason, GFT_STRING), ROW("anim_pose", anim_pose, GFT_STRING),
    ROW("goalradius", scriptGoal.radius, GFT_FLOAT), ROW("goalheight", scriptGoal.height, GFT_FLOAT),
    ROW("goalpos", codeGoal.pos, GFT_VECTOR),
    ROW("ignoreforfixednodesafecheck", ignoreforfixednodesafecheck, GFT_BYTE),
    ROW("fixednode", fixednode, GFT_BYTE), ROW("fixednodesaferadius", fixednodesaferadius, GFT_FLOAT),
    ROW("pathgoalpos", path.pathgoalpos, GFT_VECTOR), ROW("stopanimdistsq", path.stopanimdistsq, GFT_FLOAT),
    ROW("lastenemysightpos", lastenemysightpos, GFT_VECTOR),
    ROW("pathenemylookahead", pathenemylookahead, GFT_FLOAT),
    ROW("pathenemyfightdist", pathenemyfightdist, GFT_FLOAT), ROW("meleeattackdist", meleeattackdist, GFT_FLOAT),
    ROW("chainnode", chainnode, GFT_PATHNODE), SPECIAL("movemode", movemode, GFT_STRING),
    ROW("safetochangescript", safetochangescript, GFT_BYTE), ROW("keepclaimednode", keepclaimednode, GFT_BYTE),
    ROW("keepclaimednodeingoal", keepclaimednodeingoal, GFT_BYTE),
    ROW("keepnodeduringscriptedanim", keepnodeduringscriptedanim, GFT_BYTE),
    ROW("nododgemove", nododgemove, GFT_BYTE), ROW("leanamount", leanamount, GFT_FLOAT),
    ROW("badplaceawareness", badplaceawareness, GFT_FLOAT), ROW("goodshootpos", goodshootpos, GFT_VECTOR),
    ROW("goodshootposvalid", goodshootposvalid, GFT_INT),
    ROW("throwbackgrenadekilledoriginalowner", throwbackgrenadekilledoriginalowner, GFT_ENTHANDLE),
    ROW("flashbangimmunity", flashbangimmunity, GFT_INT), ROW("lookaheaddir", path.lookaheaddir, GFT_VECTOR),
    ROW("lookaheaddist", path.lookaheaddist, GFT_FLOAT), ROW("exposedduration", exposedduration, GFT_INT),
    ROW("requestarrivalnotify", requestarrivalnotify, GFT_INT), ROW("engagemindist", engagemindist, GFT_FLOAT),
    ROW("engageminfalloffdist", engageminfalloffdist, GFT_FLOAT), ROW("engagemaxdist", engagemaxdist, GFT_FLOAT),
    ROW("engagemaxfalloffdist", engagemaxfalloffdist, GFT_FLOAT), ROW("finalaccuracy", finalaccuracy, GFT_FLOAT),
    ROW("goalangle", scriptGoal.angles, GFT_VECTOR),
};
// clang-format on
#undef ROW
#undef SPECIAL
#pragma GCC diagnostic pop

// What each storing type occupies in the record.
int StorageSize(int type)
{
    // An unknown type gives -1, which equals no member size, so a row with a new type fails the
    // width check until its size is added here.
    switch (type)
    {
    case GFT_INT:
    case GFT_FLOAT:
    case GFT_ENTHANDLE:
    case GFT_SENTIENTHANDLE:
    case GFT_PATHNODE:
        return 4;
    case GFT_SHORT:
    // A string is stored as a 2-byte id into the script string table, not as text.
    case GFT_STRING:
        return 2;
    case GFT_BYTE:
        return 1;
    case GFT_VECTOR:
        return 12;
    default:
        return -1;
    }
}

// Every row names the member it addresses, with a type as wide as that
// member; the rows are in their index order and a null name ends them.
TEST(AiFieldTable, RowsAddressTheirMembers)
{
    // The position of a row matters as much as its content: later tests address rows by number,
    // such as 52 for goalradius and 60 for lastenemysightpos.
    for (int row = 0; row < ACTOR_FIELD_COUNT; ++row)
    {
        const ExpectedRow &want = kRows[row];
        const ActorFieldDef &have = g_actorFields[row];
        SCOPED_TRACE(want.name);
        // Stops the test at once, because a null name means the table has ended early and the rows
        // after it cannot be compared.
        ASSERT_NE(nullptr, have.name);
        EXPECT_STREQ(want.name, have.name);
        EXPECT_EQ(want.ofs, have.ofs);
        EXPECT_EQ(want.type, have.type);
        // The two special rows are read by a getter of their own and never
        // written; every other row's type is as wide as its member.
        if (want.memberSize == W_SPECIAL)
        {
            // Both routines are required here. Without a getter the row would be read by its type,
            // taking 2 bytes of the member as a string id.
            EXPECT_TRUE(have.setter && have.getter);
        }
        else
        {
            EXPECT_EQ(want.memberSize, StorageSize(have.type));
        }
    }
    // Actor_FindFieldByName is given no row count, so this null name is what marks the end of the
    // table for it.
    EXPECT_EQ(nullptr, g_actorFields[ACTOR_FIELD_COUNT].name);
    // The width of the two special rows' real storage.
    EXPECT_EQ(4u, sizeof(Actor::physics.groundtype));
    EXPECT_EQ(1u, sizeof(Actor::movemode));
}

TEST(AiFieldTable, FindByNameIgnoresCaseOverTheWholeName)
{
    // "goal" is the start of several names and "goalradiusx" goes one letter beyond a real one.
    // Both must find nothing, which rules out a comparison over only the shorter length. The empty
    // name must find nothing either.
    const struct
    {
        const char *name;
        int row;   // -1 none
    } cases[] = {{"goalradius", 52}, {"GoalRadius", 52},  {"TYPE", 0}, {"goalangle", 86},
                 {"goal", -1},       {"goalradiusx", -1}, {"", -1}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        const ActorFieldDef *found = Actor_FindFieldByName(g_actorFields, c.name);
        if (c.row < 0)
            EXPECT_EQ(nullptr, found);
        else
            EXPECT_EQ(&g_actorFields[c.row], found);
    }
}

TEST(AiFieldTable, BaseForFieldsKnowsThreeTables)
{
    // Uses a different slot from the fixture's. The entity and the sentient can be locals because
    // only their addresses are compared.
    Actor &a = g_actors[1];
    GameEntity ent{};
    int sentient = 0;
    a.ent = &ent;
    a.sentient = reinterpret_cast<Sentient *>(&sentient);
    EXPECT_EQ(static_cast<void *>(&a), BaseForFields(g_actorFields, &a));
    EXPECT_EQ(static_cast<void *>(&ent), BaseForFields(g_entityFields, &a));
    EXPECT_EQ(static_cast<void *>(&sentient), BaseForFields(Sentient_GetFieldTable(), &a));
    // kRows has actor rows in it but is not one of the three known tables. The table's address
    // decides, not its content, so this has to raise an error.
    const testerrors::Raised raised = testerrors::RaiseOf([&] { BaseForFields(kRows, &a); });
    EXPECT_EQ(ERR_DROP, raised.code);
    // The literal is split because a hex escape takes in every hex digit that follows it. Written
    // as one piece, the "Ba" of BaseForFields would become part of the escape.
    EXPECT_EQ("\x15"
              "BaseForFields: invalid fields[]",
              raised.message);
    // The record is global while ent and sentient are locals, so the pointers are cleared before
    // those objects go out of scope.
    a.ent = nullptr;
    a.sentient = nullptr;
}

// ---------------------------------------------------------------------------
// Through the interpreter.

TEST_F(AiFieldsTest, ClampingAndConvertingSetters)
{
    // Raising a limit silently and reporting an error differ here. A goalradius of 2 is stored as
    // 4 without a message, but a fovcosine of 1.5 raises an error that unwinds out of the setter,
    // so the old 0.25 stays although the text speaks of clamping to 1. Time rows convert seconds
    // to milliseconds: 2.5 becomes 2500, and 10000000 would become 10000000000, beyond an int, so
    // INT_MAX is stored.
    const Case cases[] = {
        {"e.goalradius = 2; print(e.goalradius);", "4\n", nullptr,
         [](const Actor &a) { EXPECT_EQ(4.0f, a.scriptGoal.radius); }},
        {"e.goalradius = 300; print(e.goalradius);", "300\n", nullptr, nullptr},
        {"e.goalradius = -1; print(e.goalradius);", "ERR radius must be >= 0\n100\n",
         [](Actor &a) { a.scriptGoal.radius = 100; }, nullptr},
        {"e.goalheight = 10; print(e.goalheight);", "80\n", nullptr,
         [](const Actor &a) { EXPECT_EQ(80.0f, a.scriptGoal.height); }},
        {"e.goalheight = 96.5; print(e.goalheight);", "96.5\n", nullptr, nullptr},
        {"e.fovcosine = 1.5; print(e.fovcosine);", "ERR actor field fovcosine clamped from 1.5 to 1\n0.25\n",
         [](Actor &a) { a.fovcosine = 0.25f; }, nullptr},
        {"e.grenadeawareness = -0.5; print(e.grenadeawareness);",
         "ERR actor field grenadeawareness clamped from -0.5 to 0\n0.25\n",
         [](Actor &a) { a.grenadeawareness = 0.25f; }, nullptr},
        {"e.badplaceawareness = 1; e.fovcosine = 0; print(e.badplaceawareness, e.fovcosine);", "1 0\n", nullptr,
         nullptr},
        {"e.badplaceawareness = 7;", "ERR actor field badplaceawareness clamped from 7 to 1\n", nullptr, nullptr},
        {"e.accuracy = -2; print(e.accuracy);", "ERR actor field accuracy clamped from -2 to 0\n0.5\n",
         [](Actor &a) { a.accuracy = 0.5f; }, nullptr},
        {"e.accuracy = 3; e.fixednodesaferadius = 64; print(e.accuracy, e.fixednodesaferadius);", "3 64\n", nullptr,
         nullptr},
        {"e.fixednodesaferadius = -1;", "ERR actor field fixednodesaferadius clamped from -1 to 0\n", nullptr, nullptr},
        {"e.pacifistwait = 2.5; print(e.pacifistwait);", "2.5\n", nullptr,
         [](const Actor &a) { EXPECT_EQ(2500, a.pacifistwait); }},
        {"e.pacifistwait = 0.0004; e.suppressionwait = 3;", "", nullptr,
         [](const Actor &a)
         {
             // 0.0004 seconds is 0.4 milliseconds, which is stored as 0.
             EXPECT_EQ(0, a.pacifistwait);
             EXPECT_EQ(3, a.suppressionwait);   // a plain int row keeps milliseconds
         }},
        {"e.pacifistwait = 10000000;", "", nullptr, [](const Actor &a) { EXPECT_EQ(INT_MAX, a.pacifistwait); }},
        {"e.fixednode = 7; print(e.fixednode);", "1\n", nullptr,
         [](const Actor &a) { EXPECT_EQ(INT_MIN, a.exposedStartTime); }},
        {"e.fixednode = 0; print(e.fixednode);", "0\n",
         [](Actor &a)
         {
             // Starts from a set flag and a real time, so the case shows that clearing fixednode
             // resets exposedStartTime just as setting it does. The value is also reduced to a
             // flag: writing 7 reads back as 1.
             a.fixednode = 1;
             a.exposedStartTime = 50;
         },
         [](const Actor &a) { EXPECT_EQ(INT_MIN, a.exposedStartTime); }},
        {"e.lastenemysightpos = (1, 2, 3); print(e.lastenemysightpos);", "(1, 2, 3)\n", nullptr,
         [](const Actor &a) { EXPECT_EQ(1, a.lastEnemySightPosValid); }},
        {"e.lastenemysightpos = undefined; print(typeof(e.lastenemysightpos));", "undefined\n",
         [](Actor &a) { a.lastEnemySightPosValid = 1; },
         [](const Actor &a) { EXPECT_EQ(0, a.lastEnemySightPosValid); }},
    };
    RunCases(cases);
}

TEST_F(AiFieldsTest, Species)
{
    // Scripts see words while the record holds a number, 0 for human and 1 for dog. A number
    // without a word, such as 9, reads as undefined, and a refused word leaves the stored number
    // alone.
    const Case cases[] = {
        {"print(e.type); e.type = \"dog\"; print(e.type);", "human\ndog\n", nullptr,
         [](const Actor &a)
         {
             EXPECT_EQ(1, a.type);
             // The setter keeps a second copy in the entity's state. The two must agree, so both
             // are checked after each accepted write.
             EXPECT_EQ(1, g_entities[kEnt].s.lerp.u.actor.species);
         }},
        {"e.type = \"human\";", "", [](Actor &a) { a.type = 1; },
         [](const Actor &a)
         {
             EXPECT_EQ(0, a.type);
             EXPECT_EQ(0, g_entities[kEnt].s.lerp.u.actor.species);
         }},
        {"e.type = \"cat\"; print(e.type);", "ERR unknown type 'cat', should be human, dog\nhuman\n", nullptr,
         [](const Actor &a) { EXPECT_EQ(0, a.type); }},
        // The words are taken as written.
        {"e.type = \"Dog\";", "ERR unknown type 'Dog', should be human, dog\n", nullptr, nullptr},
        {"print(typeof(e.type));", "undefined\n", [](Actor &a) { a.type = 9; }, nullptr},
    };
    RunCases(cases);
}

// "prone" is entered and left only through the prone methods: the pose alone
// may not say otherwise than the prone record.
TEST_F(AiFieldsTest, PoseFollowsTheProneRecord)
{
    // The string is interned inside the lambda, not when the table is built, because the level it
    // belongs to does not exist until RunBody has loaded the script.
    const auto stand = [](Actor &a) { a.anim_pose = Str("stand"); };
    // Builds a before hook for an active prone record. The inner lambda copies the three arguments
    // because it runs long after this call has returned.
    const auto proneWith = [](uint8_t corpseTilt, uint8_t dogTilt, int duration)
    {
        return [=](Actor &a)
        {
            a.anim_pose = Str("stand");
            a.prone.active = 1;
            a.prone.corpseTilt = corpseTilt;
            a.prone.dogTilt = dogTilt;
            a.prone.transitionDuration = duration;
        };
    };
    // The second line is what print shows after the error: the refused write left the old pose in
    // place.
    const char *const enterError =
        "ERR entnum 5 is attempting to change anim_pose from \"stand\" to \"prone\" but EnterProne was not called\n"
        "stand\n";
    const char *const exitError =
        "ERR entnum 5 is attempting to change anim_pose from \"stand\" to \"crouch\" but ExitProne was not called\n"
        "stand\n";
    // The new pose and the prone record have to agree. "prone" is accepted only while the record
    // counts as prone, and another pose only while it does not. An active record counts as prone
    // with a transitionDuration of 0 or 400, but not with -400 and not with either tilt set.
    const Case cases[] = {
        {"e.anim_pose = \"prone\"; print(e.anim_pose);", enterError, stand, nullptr},
        {"e.anim_pose = \"crouch\"; print(e.anim_pose);", "crouch\n", stand, nullptr},
        {"e.anim_pose = \"prone\"; print(e.anim_pose);", "prone\n", proneWith(0, 0, 0), nullptr},
        {"e.anim_pose = \"prone\"; print(e.anim_pose);", "prone\n", proneWith(0, 0, 400), nullptr},
        {"e.anim_pose = \"crouch\"; print(e.anim_pose);", exitError, proneWith(0, 0, 0), nullptr},
        // Blending out, or held by a tilt, the actor no longer counts as prone.
        {"e.anim_pose = \"crouch\"; print(e.anim_pose);", "crouch\n", proneWith(0, 0, -400), nullptr},
        {"e.anim_pose = \"prone\"; print(e.anim_pose);", enterError, proneWith(1, 0, 0), nullptr},
        {"e.anim_pose = \"prone\"; print(e.anim_pose);", enterError, proneWith(0, 1, 0), nullptr},
        {"e.anim_pose = \"prone\";",
         "ERR entnum 5 is attempting to change anim_pose from \"\" to \"prone\" but EnterProne was not called\n",
         nullptr, nullptr},
    };
    RunCases(cases);

    // The stored pose holds its own reference; the old one is given back.
    EndScripts();
    // The case above left its own values in the record. EndScripts has already released its
    // strings, so it can be rebuilt now.
    FreshActor();
    ScrStringId stood = 0;
    RunBody("e.anim_pose = \"crouch\"; e.anim_pose = \"run\";",
            [&]
            {
                // Str gives the reference that the record owns, and the extra one below belongs to
                // the test, so the count starts at two.
                actor->anim_pose = stood = Str("stand");
                Scr_AddRefToStringId(stood, kInst);
            });
    EXPECT_EQ("run", Text(actor->anim_pose));
    // Storing "crouch" gave back the record's reference to "stand", which takes the count from two
    // to one. A count of two would mean the setter forgot the release, and with no release the
    // string would stay in the table.
    EXPECT_EQ(1u, Scr_GetStringRefCount(stood, kInst));
    // Gives back the test's own reference while the level and its string table still exist.
    Scr_ReleaseString(stood, kInst);
}

TEST_F(AiFieldsTest, ReadOnlyRowsKeepTheRecord)
{
    // Covers rows of many types, but each is assigned the same vector. The expected error is about
    // writing and not about the value's type, so the refusal has to come before any conversion.
    const char *const names[] = {
        "lookforward",      "lookright",
        "lookup",           "damagetaken",
        "damagedir",        "damageyaw",
        "damagelocation",   "damageweapon",
        "damagemod",        "proneok",
        "desiredangle",     "suppressionstarttime",
        "suppressionmeter", "grenade",
        "groundtype",       "scriptstate",
        "lastscriptstate",  "statechangereason",
        "goalpos",          "pathgoalpos",
        "chainnode",        "movemode",
        "lookaheaddir",     "lookaheaddist",
        "engagemindist",    "engageminfalloffdist",
        "engagemaxdist",    "engagemaxfalloffdist",
        "finalaccuracy",    "goalangle",
    };
    std::string body, log;
    for (const char *name : names)
    {
        // An error ends only its own statement, so one script can try all the names and must log
        // one error for each, in this order.
        body += std::string("e.") + name + " = (1, 2, 3);\n";
        log += std::string("ERR actor field ") + name + " is read-only\n";
    }
    body += "print(e.goalpos, e.finalaccuracy);";
    log += "(7, 8, 9) -6969\n";
    static uint8_t before[sizeof(Actor)];
    EXPECT_EQ(log, RunBody(body,
                           [&]
                           {
                               // Recognisable values for the final print, which shows that these
                               // rows can still be read. They are set before the copy is taken so
                               // that the copy includes them.
                               actor->codeGoal.pos = Vec3{7, 8, 9};
                               actor->finalaccuracy = -6969.0f;
                               memcpy(before, static_cast<void *>(actor), sizeof(Actor));
                           }));
    // Compares the whole record byte for byte, so a write that lands in a neighbouring member is
    // caught as well as one to the named field.
    EXPECT_EQ(0, memcmp(before, static_cast<void *>(actor), sizeof(Actor)));
}

TEST_F(AiFieldsTest, SpecialGetters)
{
    // The cases sit at the edges of each range. Ground type 0 reads as undefined, 1 and 30 have
    // names, and 31 or a negative number reads as "default". Move modes 0 to 3 have words, while 4
    // gives undefined instead of a default word.
    const Case cases[] = {
        {"print(typeof(e.pathgoalpos));", "undefined\n",
         [](Actor &a) {
             a.path.pathgoalpos = Vec3{1, 2, 3};
         },
         nullptr},
        {"print(e.pathgoalpos);", "(1, 2, 3)\n",
         [](Actor &a)
         {
             a.path.pathgoalpos = Vec3{1, 2, 3};
             // The only difference from the case before: the same position reads as undefined
             // while the path has no points.
             a.path.pointCount = 1;
         },
         nullptr},
        {"print(typeof(e.groundtype));", "undefined\n", nullptr, nullptr},
        {"print(e.groundtype);", "bark\n", [](Actor &a) { a.physics.groundtype = 1; }, nullptr},
        {"print(e.groundtype);", "tallgrass\n", [](Actor &a) { a.physics.groundtype = 30; }, nullptr},
        {"print(e.groundtype);", "default\n", [](Actor &a) { a.physics.groundtype = 31; }, nullptr},
        {"print(e.groundtype);", "default\n", [](Actor &a) { a.physics.groundtype = -4; }, nullptr},
        {"print(e.movemode);", "stop\n", nullptr, nullptr},
        {"print(e.movemode);", "stop_soon\n", [](Actor &a) { a.movemode = 1; }, nullptr},
        {"print(e.movemode);", "walk\n", [](Actor &a) { a.movemode = 2; }, nullptr},
        {"print(e.movemode);", "run\n", [](Actor &a) { a.movemode = 3; }, nullptr},
        {"print(typeof(e.movemode));", "undefined\n", [](Actor &a) { a.movemode = 4; }, nullptr},
    };
    RunCases(cases);
}

// Refills the shared g_frag and returns it, so a second call overwrites the definition handed out
// by the first. The strings set here are empty instead of null where the weapon has nothing to
// name.
WeaponDef &Frag(const char *name)
{
    g_frag = WeaponDef{};
    g_frag.internalName = name;
    g_frag.displayName = name;
    g_frag.ammoName = name;
    g_frag.clipName = name;
    g_frag.sharedAmmoCapName = "";
    g_frag.altWeapon = "";
    g_frag.standMountedWeapdef = "";
    g_frag.crouchMountedWeapdef = "";
    g_frag.proneMountedWeapdef = "";
    return g_frag;
}

TEST_F(AiFieldsTest, GrenadeWeaponByName)
{
    // The index is asserted because the cases below compare against 1. Registering once is enough,
    // since RunCases does not touch the weapon table.
    ASSERT_EQ(1, BG_RegisterWeapon(&Frag("stielhandgranate"), nullptr));
    // A name is looked up without regard to case and stored as an index; reading gives the
    // definition's own spelling. A failed lookup raises an error and keeps the index already
    // stored.
    const Case cases[] = {
        {"print(typeof(e.grenadeweapon)); e.grenadeweapon = \"StielHandgranate\"; print(e.grenadeweapon);",
         "undefined\nstielhandgranate\n", nullptr, [](const Actor &a) { EXPECT_EQ(1, a.grenadeweapon); }},
        // Not loaded, and registration is over: only the known are found.
        {"e.grenadeweapon = \"mk2_frag\"; print(typeof(e.grenadeweapon));",
         "ERR Can't find weapon [mk2_frag].  It probably needs to be precached.\nundefined\n", nullptr,
         [](const Actor &a) { EXPECT_EQ(0, a.grenadeweapon); }},
        {"e.grenadeweapon = \"none\";", "ERR Can't find weapon [none].  It probably needs to be precached.\n",
         [](Actor &a) { a.grenadeweapon = 1; }, [](const Actor &a) { EXPECT_EQ(1, a.grenadeweapon); }},
        // An index past the table names nothing.
        {"print(typeof(e.grenadeweapon));", "undefined\n", [](Actor &a) { a.grenadeweapon = 40; }, nullptr},
        {"print(typeof(e.grenadeweapon));", "undefined\n", [](Actor &a) { a.grenadeweapon = -1; }, nullptr},
        // Index 0 is the "none" weapon, named by a definition of its own.
        {"print(e.grenadeweapon);", "none\n",
         [](Actor &)
         {
             // Static because the table keeps a pointer to it that the script uses after this hook
             // has returned.
             static WeaponDef none;
             none.internalName = "none";
             // The check of this case sets the entry back to null, since the table outlives the
             // case and the cases after it.
             bg_weaponTable.defs[0] = &none;
         },
         [](const Actor &) { bg_weaponTable.defs[0] = nullptr; }},
    };
    RunCases(cases);
    // While the level starts, a registered weapon is found without loading.
    level.initializing = 1;
    const Case starting[] = {
        {"e.grenadeweapon = \"stielhandgranate\";", "", nullptr, [](const Actor &a) { EXPECT_EQ(1, a.grenadeweapon); }},
    };
    RunCases(starting);
    // Still one weapon: looking it up during the level start did not register it a second time.
    EXPECT_EQ(1, BG_GetNumWeapons());
}

// The rows without routines: written and read by type, widths cut, an
// undefined value empties a string or handle.
TEST_F(AiFieldsTest, TypedRows)
{
    // Narrow rows keep only the low bits: 70000 in a short is 70000 - 65536 = 4464, and 257 in a
    // byte is 257 - 256 = 1. A value of the wrong type raises an error. A sentient handle is given
    // an entity and reads back as that entity, so entnum shows 6.
    const Case cases[] = {
        {"e.name = \"Pvt. Ryan\"; e.weapon = \"kar98k\"; print(e.name, e.weapon);", "Pvt. Ryan kar98k\n", nullptr,
         nullptr},
        {"e.name = undefined; print(typeof(e.name));", "undefined\n", [](Actor &a) { a.name = Str("old"); },
         [](const Actor &a) { EXPECT_EQ(0, a.name); }},
        {"e.chainfallback = 70000; e.allowpain = 257; e.followmin = -7; print(e.chainfallback, e.allowpain, "
         "e.followmin);",
         "4464 1 -7\n", nullptr, nullptr},
        {"e.maxsightdistsqrd = 100; e.interval = 12.5; e.goodshootpos = (4, 5, 6); print(e.maxsightdistsqrd, "
         "e.interval, e.goodshootpos);",
         "100 12.5 (4, 5, 6)\n", nullptr, nullptr},
        {"e.throwbackgrenadekilledoriginalowner = ent(6); print(entnum(e.throwbackgrenadekilledoriginalowner));"
         "e.throwbackgrenadekilledoriginalowner = undefined; print(typeof(e.throwbackgrenadekilledoriginalowner));",
         "6\nundefined\n", nullptr, nullptr},
        {"e.favoriteenemy = ent(6); print(entnum(e.favoriteenemy)); e.favoriteenemy = undefined; "
         "print(typeof(e.favoriteenemy));",
         "6\nundefined\n", nullptr, [](const Actor &a) { EXPECT_EQ(0, a.favoriteenemy.number); }},
        {"e.allowpain = \"yes\";", "ERR type string is not an int\n", nullptr, nullptr},
    };
    RunCases(cases);
}

// An entity without an actor keeps what a script gives it as a plain
// variable; the actor's record never sees it.
TEST_F(AiFieldsTest, EntityWithoutActorKeepsAPlainVariable)
{
    // Its actor pointer is null from the memset in SetUp. Reading back 2 and not 4 shows that the
    // radius setter, with its minimum of 4, was not involved.
    g_entities[7].inUse = 1;
    EXPECT_EQ("undefined\n2\n", RunBody("o = ent(7); print(typeof(o.goalradius)); o.goalradius = 2; "
                                        "print(o.goalradius);"));
    EXPECT_EQ(0.0f, actor->scriptGoal.radius);
}

// Where script errors return instead of unwinding (while a notify is sent),
// the setters carry on as written: clamped values are stored, a refused pose
// and a read-only row are not.
TEST_F(AiFieldsTest, SettersCarryOnWhereErrorsReturn)
{
    // An empty body is run for its side effects: it starts a level, so strings can be interned,
    // and registers the fields. The level stays up for the rest of the test.
    RunBody("");
    actor->anim_pose = Str("stand");
    // Writes one actor row directly and returns the error text, or an empty string if none was
    // raised. The old message is cleared first so that it cannot be taken for a new one, and the
    // new one is copied before the pointer is cleared again.
    const auto set = [&](int row, ScrStackValue value)
    {
        // This flag makes script errors return to their caller. It is on only around the write, so
        // it cannot change how later calls behave.
        scr_varPub[kInst].inNotify = true;
        scr_varPub[kInst].errorMessage = nullptr;
        // The field number combines the actor class marker with the row's index in g_actorFields.
        Scr_SetEntityFieldFromStack(kInst, 0, kEnt, 0, GFIELD_CLASS_ACTOR | row, &value);
        scr_varPub[kInst].inNotify = false;
        const std::string message = scr_varPub[kInst].errorMessage ? scr_varPub[kInst].errorMessage : "";
        scr_varPub[kInst].errorMessage = nullptr;
        return message;
    };
    // Copies the bits of the float into the value cell, because a plain assignment would convert
    // the number, turning 1.5 into 1. The type tag tells the interpreter how to read the bits.
    const auto number = [](float f)
    {
        ScrStackValue v{0, SCR_TYPE_FLOAT};
        memcpy(&v.value, &f, sizeof(f));
        return v;
    };
    EXPECT_EQ("radius must be >= 0", set(52, number(-1.0f)));
    // The setter went on after the error and raised -1 to the minimum of 4. In a running script
    // the same write keeps the old radius.
    EXPECT_EQ(4.0f, actor->scriptGoal.radius);
    EXPECT_EQ("actor field fovcosine clamped from 1.5 to 1\n", set(5, number(1.5f)));
    EXPECT_EQ(1.0f, actor->fovcosine);
    EXPECT_EQ("actor field accuracy clamped from -1 to 0\n", set(1, number(-1.0f)));
    EXPECT_EQ(0.0f, actor->accuracy);
    // A value other than zero, so that storing the undefined value as an empty vector would be
    // noticed.
    actor->codeGoal.pos = Vec3{1, 1, 1};
    EXPECT_EQ("actor field goalpos is read-only", set(54, ScrStackValue{0, SCR_TYPE_UNDEFINED}));
    EXPECT_EQ(1.0f, actor->codeGoal.pos.x);
    const ScrStringId prone = Str("prone");
    EXPECT_NE(std::string::npos, set(51, ScrStackValue{prone, SCR_TYPE_STRING}).find("EnterProne was not called"));
    // The pose setter has to leave by itself after reporting. If it only relied on the error to
    // unwind, it would carry on here and store "prone".
    EXPECT_EQ("stand", Text(actor->anim_pose));

    // A write with no value at all leaves the sight position not valid.
    actor->lastEnemySightPosValid = 1;
    ScrVm &vm = scr_vm[kInst];
    // The argument count is set to 0 to act as a write without a value, then put back so that the
    // interpreter's own bookkeeping is left as it was.
    const unsigned savedCount = vm.argCount;
    vm.argCount = 0;
    scr_varPub[kInst].inNotify = true;
    // Calls the setter for lastenemysightpos directly, since the helper above always passes a
    // value.
    Actor_SetField(60, actor);
    scr_varPub[kInst].inNotify = false;
    vm.argCount = savedCount;
    // Asserted first because the comparison below needs a message to read.
    ASSERT_NE(nullptr, scr_varPub[kInst].errorMessage);
    EXPECT_STREQ("parameter 1 does not exist", scr_varPub[kInst].errorMessage);
    scr_varPub[kInst].errorMessage = nullptr;
    // The flag started at 1, so the setter cleared it although reading the value failed. A missing
    // value is treated like undefined and cannot leave an old sight position marked as valid.
    EXPECT_EQ(0, actor->lastEnemySightPosValid);
}
}   // namespace
