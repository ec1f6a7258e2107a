// Sentients: the pool, iteration by team, the references dropped when one
// goes away, and the sentient methods and threat-bias builtins run from
// level scripts.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "ai/ai.h"
#include "tests/game/scr/g_scr_builtin_test_support.h"
#include "game/scr/g_scr_load_local.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/support/test_console.h"
#include "tests/support/actor_test_support.h"

namespace
{
using gscrtest::GScrTest;

// The general test lookup goes first and wins for a name that both know; the sentient table is
// asked only when it returns null.
ScrBuiltinFunc SentientFunctions(const char **name, int *developer)
{
    if (ScrBuiltinFunc f = gscrtest::Lookup(name, developer))
        return f;
    return GScr_GetSentientFunction(*name);
}

// The method pointer is cast just to fit the shared lookup signature. C++ requires a function
// pointer to be called through its real type, so it has to be cast back before use.
ScrBuiltinFunc SentientMethods(const char **name, int *)
{
    return reinterpret_cast<ScrBuiltinFunc>(GScr_GetSentientMethod(*name));
}

// Tests set up entities, clients, actors and pool slots as globals through Owner, then call the
// sentient code directly or through a script with Run. Those globals outlast a Run, so one test
// can change a field between two scripts. Pool slots are handed out in order from 0, so the order
// of the Owner calls decides which slot a sentient gets.
class SentientTest : public GScrTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and, in TearDown, torn down last, so the steps between
        // can rely on it.
        GScrTest::SetUp();
        EntHandle_Init();
        EntHandle_ClearSentientLists();
        actortest::ClearActors();
        Sentient_InitPool();
    }
    void TearDown() override
    {
        // A level left up by the last Run is ended while the sentient pool is still in place; the
        // pool is detached further down.
        if (levelUp)
            EndLevel();
        Actor_ForgetThreatBiasGroups();
        actortest::ClearActors();
        G_SetSentientPool(nullptr, 0);
        GScrTest::TearDown();
    }

    // A sentient of the team owned by entity n (an actor in actor slot n
    // when actor is set, else a player).
    Sentient *Owner(int n, int team, const Vec3 &origin, bool actor = false)
    {
        // The entity and the sentient point at each other, and code under test follows both links,
        // so they must be set together. n picks the entity and its client or actor, not the pool
        // slot.
        GameEntity &ent = g_entities[n];
        ent.inUse = 1;
        if (!actor)
            ent.client = &g_clients[n];
        ent.currentOrigin = origin;
        // The result is used unchecked, and a full pool returns null, so a test must not own more
        // than SENTIENT_POOL_SIZE sentients.
        Sentient *s = Sentient_Alloc();
        s->ent = &ent;
        s->team = team;
        ent.sentient = s;
        // Done last, when the links between entity and sentient are complete.
        if (actor)
            actortest::MakeActor(n, &ent, s);
        return s;
    }

    // The body as function f of a level script, with the sentient methods
    // and threat-bias builtins known; the log with errors cut to "ERR ...".
    std::string Run(const std::string &body)
    {
        // Ending the previous level comes before clearing the log, so nothing written while it
        // ends can show up in this run's result.
        if (levelUp)
            EndLevel();
        scrvm::g_log.clear();
        // Group names are strings of the level that made them.
        Actor_ForgetThreatBiasGroups();
        // Both lookups must be in place before Load compiles the body, which names these builtins.
        functionLookup = SentientFunctions;
        methodLookup = SentientMethods;
        // The text is returned in place of a log, so a script that does not compile fails the
        // caller's comparison with a readable message.
        if (!Load("f()\n{\n" + body + "\n}\n", {"f"}, true))
            return "compile failed";
        ScrClassRecord &rec = scr_varPub[scrvm::g_inst].classes[SCR_CLASS_ENTITY];
        // An id of 0 means that the entity class has no array yet; one that exists is kept.
        if (!rec.entArrayId)
            rec.entArrayId = (uint16_t)Scr_AllocArray(scrvm::g_inst);
        // The qualification is needed: a plain Run("f") would call this method again, with "f" as
        // the script body.
        VmTest::Run("f");
        return scrvm::Summarize(scrvm::g_log);
    }
};

TEST_F(SentientTest, ThePoolHoldsThirtySixAndSaysWhenFull)
{
    Dvar_RegisterInt("developer", 0, 0, 2, 0, "Developer mode");
    Sys_SetConsoleCapture(testconsole::CaptureConsole);
    // The full pool returns null in both passes, but the console message is expected only with
    // developer at 1.
    for (int developer = 0; developer < 2; ++developer)
    {
        SCOPED_TRACE(developer);
        Dvar_SetIntByName("developer", developer);
        // The pass before left the pool full, so it has to be reset here.
        Sentient_InitPool();
        for (int i = 0; i < SENTIENT_POOL_SIZE; ++i)
        {
            Sentient *s = Sentient_Alloc();
            // Slots are handed out in array order. Other tests depend on this when they index
            // g_sentients directly.
            ASSERT_EQ(&g_sentients[i], s);
            EXPECT_EQ(0, s->team);
        }
        testconsole::g_console.clear();
        EXPECT_EQ(nullptr, Sentient_Alloc());
        EXPECT_EQ(developer == 1, testconsole::g_console.find("Sentient allocation failed\n") != std::string::npos);
        // A freed slot is handed out again, zeroed.
        g_sentients[5].threatbias = 9;
        // Every slot is taken, so slot 5 is the only one that the next allocation can return. The
        // 9 written just before makes a slot that was not zeroed visible.
        Sentient_Free(&g_sentients[5]);
        Sentient *again = Sentient_Alloc();
        EXPECT_EQ(&g_sentients[5], again);
        EXPECT_EQ(0, again->threatbias);
    }
    // The console capture and the developer setting are global and would carry over into later
    // tests.
    Sys_SetConsoleCapture(nullptr);
    Dvar_SetIntByName("developer", 0);
}

TEST_F(SentientTest, IterationVisitsTheMaskedTeamsInPoolOrder)
{
    // The position in this list is the pool slot: axis sentients in slots 0, 2 and 4, allies in 1
    // and neutral in 3.
    const int teams[] = {SENTIENT_TEAM_AXIS, SENTIENT_TEAM_ALLIES, SENTIENT_TEAM_AXIS, SENTIENT_TEAM_NEUTRAL,
                         SENTIENT_TEAM_AXIS};
    for (int team : teams)
        Sentient_Alloc()->team = team;
    g_sentients[2].inUse = 0;   // a free slot between is passed over
    struct Case
    {
        int mask;
        std::vector<int> slots;
    };
    // A mask has one bit per team, 1 << team, and bits can be combined. Slot 2 is axis but marked
    // free, so the axis mask yields only 0 and 4. A team without members gives null from the first
    // call.
    const Case cases[] = {
        {1 << SENTIENT_TEAM_AXIS, {0, 4}},
        {(1 << SENTIENT_TEAM_ALLIES) | (1 << SENTIENT_TEAM_NEUTRAL), {1, 3}},
        {SENTIENT_ALL_TEAMS, {0, 1, 3, 4}},
        {1 << SENTIENT_TEAM_DEAD, {}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.mask);
        std::vector<int> seen;
        // The same mask must go to both calls, since the next step filters by the mask it is
        // given.
        for (Sentient *s = Sentient_FirstSentient(c.mask); s; s = Sentient_NextSentient(s, c.mask))
            seen.push_back((int)(s - g_sentients));
        EXPECT_EQ(c.slots, seen);
    }
}

// Freeing a sentient leaves nothing pointing at it: its enemy's attacker
// count, other sentients' recent entities and grenade owners, the handles
// to it and its entity's pointer.
TEST_F(SentientTest, FreeingDropsEveryReferenceToIt)
{
    Sentient *gone = Owner(1, SENTIENT_TEAM_AXIS, {0, 0, 0});
    Sentient *enemy = Owner(2, SENTIENT_TEAM_ALLIES, {0, 0, 0});
    Sentient *other = Owner(3, SENTIENT_TEAM_ALLIES, {0, 0, 0});
    Sentient_SetEnemy(gone, &g_entities[2], false);
    // Checked beforehand, so that the 0 after the free shows a count going down and not one that
    // never rose.
    ASSERT_EQ(1, enemy->attackerCount);
    // recentEnts holds entity numbers. Entity 1 is the one about to go and its entry must become
    // 0, while the unrelated 7 has to stay.
    other->recentEnts[0] = 7;
    other->recentEnts[2] = 1;
    // The grenade owner is an entity number too, but it falls back to ENTITYNUM_WORLD and not to
    // 0.
    g_clients[3].ps.throwBackGrenadeOwner = 1;
    SentientHandle handle = {};
    EntHandle_SetSentient(&handle, gone);
    ASSERT_EQ(1, handle.number);

    Sentient_Free(gone);
    EXPECT_EQ(0, gone->inUse);
    EXPECT_EQ(nullptr, g_entities[1].sentient);
    EXPECT_EQ(0, enemy->attackerCount);
    EXPECT_EQ(7, other->recentEnts[0]);
    EXPECT_EQ(0, other->recentEnts[2]);
    EXPECT_EQ(ENTITYNUM_WORLD, g_clients[3].ps.throwBackGrenadeOwner);
    EXPECT_EQ(0, handle.number);
    // It was the only axis sentient, so iteration must no longer find one.
    EXPECT_EQ(nullptr, Sentient_FirstSentient(1 << SENTIENT_TEAM_AXIS));
}

TEST_F(SentientTest, SettingTheEnemyCountsAttackers)
{
    level.time = 500;
    Sentient *a = Owner(1, SENTIENT_TEAM_AXIS, {0, 0, 0});
    Sentient *b = Owner(2, SENTIENT_TEAM_ALLIES, {0, 0, 0});
    Sentient *c = Owner(3, SENTIENT_TEAM_ALLIES, {0, 0, 0});
    Sentient_SetEnemy(a, &g_entities[2], false);
    // The acquired time lies one second ahead of the level time: 500 + 1000.
    EXPECT_EQ(1500, a->enemyAcquiredTime);
    Sentient_SetEnemy(a, &g_entities[2], false);   // unchanged: counted once
    EXPECT_EQ(1, b->attackerCount);
    // Changing the enemy takes the attacker off the old one before counting it on the new one;
    // without the first half, b would keep an attacker that no longer targets it.
    Sentient_SetEnemy(a, &g_entities[3], false);
    EXPECT_EQ(0, b->attackerCount);
    EXPECT_EQ(1, c->attackerCount);
    g_entities[9].inUse = 1;   // an enemy without a sentient
    // There is no sentient to count on here, so the old count drops, the acquired time becomes 0
    // and the handle still names the entity.
    Sentient_SetEnemy(a, &g_entities[9], false);
    EXPECT_EQ(0, c->attackerCount);
    EXPECT_EQ(0, a->enemyAcquiredTime);
    EXPECT_EQ(&g_entities[9], EntHandle_GetEnt(&a->enemy));
}

TEST_F(SentientTest, ThreatBiasBuiltinsEditTheTable)
{
    // The second "a" adds nothing. The bias has a direction: "b" against all fills the row of "b",
    // its own column included, and leaves a/a at 0. Ignoring then makes a/b negative while b/a
    // keeps its 1000.
    EXPECT_EQ("1 0\n0\n250\n1000 1000 0\n1 1000\n",
              Run("createthreatbiasgroup(\"a\");\n"
                  "createthreatbiasgroup(\"b\");\n"
                  "createthreatbiasgroup(\"a\");\n"
                  "log(threatbiasgroupexists(\"a\"), threatbiasgroupexists(\"c\"));\n"
                  "log(getthreatbias(\"a\", \"b\"));\n"
                  "setthreatbias(\"a\", \"b\", 250);\n"
                  "log(getthreatbias(\"a\", \"b\"));\n"
                  "setthreatbiasagainstall(\"b\", 1000);\n"
                  "log(getthreatbias(\"b\", \"a\"), getthreatbias(\"b\", \"b\"), getthreatbias(\"a\", \"a\"));\n"
                  "setignoremegroup(\"a\", \"b\");\n"
                  "log(getthreatbias(\"a\", \"b\") < 0, getthreatbias(\"b\", \"a\"));\n"));
    // Group 0 exists before any script creates one, so "a" is 1, "b" is 2 and the count is 3.
    EXPECT_EQ(3, Actor_GetThreatBiasGroupCount());
    EXPECT_EQ(THREAT_BIAS_IGNORE, Actor_GetThreatBias(1, 2));
    // The whole row is written, even the columns of groups that do not exist yet.
    for (int column = 0; column < THREAT_BIAS_GROUP_COUNT; ++column)
        EXPECT_EQ(1000, Actor_GetThreatBias(2, column));
}

TEST_F(SentientTest, ThreatBiasBuiltinErrors)
{
    // A wrong number of parameters gives the usage text, an unknown name gives the invalid group
    // error. When both names are unknown, the first is reported: "y", not "x".
    struct Case
    {
        const char *call;
        const char *error;
    };
    const Case cases[] = {
        {"createthreatbiasgroup();", "createthreatbiasgroup [name]"},
        {"threatbiasgroupexists(\"a\", \"b\");", "threatbiasgroupexists [name]"},
        {"getthreatbias(\"a\");", "getthreatbias [group for] [group against]"},
        {"setthreatbias(\"a\", \"a\");", "setthreatbias [threatener] [threatened] [threat]"},
        {"setthreatbiasagainstall(\"a\");", "setthreatbiasagainstall [group for] [threat]"},
        {"setignoremegroup(\"a\", \"a\", \"a\");", "setignoremegroup [group for] [group ignoring]"},
        {"getthreatbias(\"a\", \"x\");", "Invalid threat bias group 'x'."},
        {"setthreatbias(\"y\", \"x\", 1);", "Invalid threat bias group 'y'."},
        {"setthreatbiasagainstall(\"z\", 1);", "Invalid threat bias group 'z'."},
        {"setignoremegroup(\"a\", \"w\");", "Invalid threat bias group 'w'."},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        // "after" must still be logged: an error in one of these builtins does not end the script.
        const std::string log = Run(std::string("createthreatbiasgroup(\"a\");\n") + c.call + "\nlog(\"after\");");
        EXPECT_EQ(std::string("ERR ") + c.error + "\nafter\n", log);
    }
}

TEST_F(SentientTest, TheSeventeenthGroupIsRefusedWithAWarning)
{
    Sys_SetConsoleCapture(testconsole::CaptureConsole);
    testconsole::g_console.clear();
    std::string body;
    // Starts at 1 because group 0 already takes one place in the table.
    for (int i = 1; i < THREAT_BIAS_GROUP_COUNT; ++i)
        body += "createthreatbiasgroup(\"g" + std::to_string(i) + "\");\n";
    // With the table full, creating "g1" again is still silent because it exists. "extra" is
    // refused with a console warning and not a script error, so the log holds just "full" and the
    // two exists results.
    body += "log(\"full\");\ncreatethreatbiasgroup(\"g1\");\ncreatethreatbiasgroup(\"extra\");\n"
            "log(threatbiasgroupexists(\"g15\"), threatbiasgroupexists(\"extra\"));\n";
    EXPECT_EQ("full\n1 0\n", Run(body));
    EXPECT_EQ(THREAT_BIAS_GROUP_COUNT, Actor_GetThreatBiasGroupCount());
    EXPECT_NE(std::string::npos, testconsole::g_console.find("Too many threat groups, can't create 'extra'\n"));
    // The quotes matter to the search: without them "g1" would also match names such as "g10".
    EXPECT_EQ(std::string::npos, testconsole::g_console.find("'g1'"));
    Sys_SetConsoleCapture(nullptr);
}

TEST_F(SentientTest, ThreatBiasGroupMethods)
{
    Owner(1, SENTIENT_TEAM_AXIS, {0, 0, 0}, true);
    // A sentient starts in group 0. The unknown "gamma" raises an error and leaves it in "beta",
    // and a call without a name puts it back in group 0, as the check after the run confirms.
    EXPECT_EQ("1\n1\nbeta\nERR Invalid threat bias group 'gamma'.\nbeta\n1\n",
              Run("createthreatbiasgroup(\"alpha\");\ncreatethreatbiasgroup(\"beta\");\n"
                  "e = getent(1);\nlog(e getthreatbiasgroup() == \"\");\n"
                  "e setthreatbiasgroup(\"beta\");\nlog(e getthreatbiasgroup() == \"beta\");\n"
                  "log(e getthreatbiasgroup());\n"
                  "e setthreatbiasgroup(\"gamma\");\nlog(e getthreatbiasgroup());\n"
                  "e setthreatbiasgroup();\nlog(e getthreatbiasgroup() == \"\");\n"));
    EXPECT_EQ(0, g_sentients[0].threatbiasgroup);
}

TEST_F(SentientTest, MethodsNeedASentient)
{
    Owner(1, SENTIENT_TEAM_AXIS, {0, 0, 0});
    // Entity 5 is in use but owns no sentient, so getent finds it and the error comes from the
    // method itself.
    g_entities[5].inUse = 1;
    for (const char *method :
         {"getenemysqdist", "getclosestenemysqdist", "setthreatbiasgroup", "getthreatbiasgroup", "isnotarget"})
    {
        SCOPED_TRACE(method);
        EXPECT_EQ("ERR not a sentient\nafter\n",
                  Run(std::string("e = getent(5);\ne ") + method + "();\nlog(\"after\");"));
    }
    // On a real sentient this method still only raises an error that names its replacement.
    EXPECT_EQ("ERR GetEnemySqDist is depricated, use GetClosestEnemySqDist.\nafter\n",
              Run("e = getent(1);\ne getenemysqdist();\nlog(\"after\");"));
    EXPECT_EQ("0\n", Run("log(getent(1) isnotarget());"));
    // Flag 0x4 on the entity is what isnotarget reports.
    g_entities[1].flags = 0x4;
    EXPECT_EQ("1\n", Run("log(getent(1) isnotarget());"));
}

// The nearest enemy that the actor knows of, that is targetable and not
// ignored by the threat table.
TEST_F(SentientTest, ClosestEnemyOfAnActor)
{
    // The Owner calls fix the pool slots: self is 0, entities 5, 6 and 7 are 1, 2 and 3, and the
    // player on entity 2 is 4. Reordering them breaks the awareness records set below, which are
    // indexed by slot.
    Sentient *self = Owner(4, SENTIENT_TEAM_AXIS, {0, 0, 0}, true);
    Owner(5, SENTIENT_TEAM_ALLIES, {30, 40, 0}, true);             // 2500
    Owner(6, SENTIENT_TEAM_ALLIES, {10, 0, 0}, true);              // 100, unknown to the actor
    Owner(7, SENTIENT_TEAM_AXIS, {1, 0, 0}, true);                 // a friend
    Sentient *far = Owner(2, SENTIENT_TEAM_ALLIES, {0, 0, 100});   // 10000, a player
    // What actor 4 knows: the sentients in pool slots 1, 3 and 4.
    for (int known : {1, 3, 4})
        g_actors[4].sentientInfo[known].lastKnownTime = 1;
    const std::string call = "log(getent(4) getclosestenemysqdist());";
    // 30 * 30 + 40 * 40 = 2500. Entity 7 is nearer and known but on the same team, and entity 6 is
    // nearer but unknown, so both are passed over.
    EXPECT_EQ("2500\n", Run(call));
    g_entities[5].flags = 0x4;   // notarget
    EXPECT_EQ("10000\n", Run(call));
    far->ignoreme = 1;
    // With nobody left to choose, the result is a huge distance, 1e+08, and not undefined.
    EXPECT_EQ("1e+08\n", Run(call));
    far->ignoreme = 0;
    far->threatbiasgroup = 1;
    self->threatbiasgroup = 2;
    // Each Run forgets the groups, so both have to be created again, and in this order, for "p" to
    // be 1 and "q" to be 2 as the sentients expect.
    const std::string groups = "createthreatbiasgroup(\"p\");\ncreatethreatbiasgroup(\"q\");\n";
    // An ordinary bias does not hide an enemy; only the ignore value in the next script removes
    // the player from the search.
    EXPECT_EQ("10000\n", Run(groups + "setthreatbias(\"q\", \"p\", 5);\n" + call));
    EXPECT_EQ("1e+08\n", Run(groups + "setignoremegroup(\"p\", \"q\");\n" + call));
    self->team = SENTIENT_TEAM_NEUTRAL;
    // A neutral sentient gets undefined, unlike an axis one that finds nobody.
    EXPECT_EQ("0\n", Run("log(isdefined(getent(4) getclosestenemysqdist()));"));
}

// A player has no awareness records: every qualifying enemy counts, and the
// lookup never reads an actor it does not have.
TEST_F(SentientTest, ClosestEnemyOfAPlayer)
{
    // The squared distances are 2500 and 60 * 60 = 3600, so the nearer one wins although no
    // awareness was recorded for either.
    Owner(1, SENTIENT_TEAM_ALLIES, {0, 0, 0});
    Owner(2, SENTIENT_TEAM_AXIS, {30, 40, 0}, true);
    Owner(3, SENTIENT_TEAM_AXIS, {0, 0, 60}, true);
    EXPECT_EQ("2500\n", Run("log(getent(1) getclosestenemysqdist());"));
}
// Repaths come once a second, staggered by entity number; a forced request
// waits for its turn and is used up by it.
TEST_F(SentientTest, RepathingIsAskedOnceASecond)
{
    Sentient *s = Owner(2, SENTIENT_TEAM_AXIS, {0, 0, 0});
    path_test::Begin();
    s->nearestNode = Path_NodeAt(path_test::AddNode(NODE_PATHNODE, {0, 0, 0}));
    path_test::Finish();
    Sentient claimer = {};
    Path_ClaimNode(&claimer, s->nearestNode);   // a claimed node asks for nothing
    level.time = 850;                           // 2 * 50 + 850 = 950: not its turn
    // The forced request comes outside its turn, so the answer is no, but it is remembered in
    // repathRequested.
    EXPECT_FALSE(Sentient_ShouldRepath(s, true));
    EXPECT_EQ(1, s->repathRequested);
    // 2 * 50 + 900 = 1000, a full second, so it is this entity's turn. The stored request is
    // granted to a call that does not force anything.
    level.time = 900;
    EXPECT_TRUE(Sentient_ShouldRepath(s, false));
    EXPECT_EQ(0, s->repathRequested);
    // Same time and still its turn, but the request has been used up and the claimed node gives no
    // reason to repath.
    EXPECT_FALSE(Sentient_ShouldRepath(s, false));
    // Having no nearest node is a reason by itself: the answer is yes without a request.
    s->nearestNode = nullptr;
    EXPECT_TRUE(Sentient_ShouldRepath(s, false));

    s->nearestNodeValid = 1;
    Sentient_InvalidateNearestNode(s);
    EXPECT_EQ(0, s->nearestNodeValid);
    path_test::Begin();
}
}   // namespace
