// The actor's entity information on a running level: the golden text block
// of one soldier for every category, the lines that appear only when their
// condition holds, where and how large the text is drawn, the distance
// limit, and what modes 3, 4, 7 and the accuracy switch leave out.
#include "tests/game/g_frame_fixture.h"

#include <stdio.h>

#include <functional>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "client/client.h"
#include "clientgame/clientgame.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/animation/dobj_test_support.h"

namespace
{
using gframetest::GameFrameTest;

// Builds one soldier with fixed values, runs the entity display on him and checks the debug lines
// and strings this leaves in the server's pools. SetUp fills the fields that the text prints, so
// the expected strings follow from its numbers. Show empties both pools and calls Actor_EntInfo
// once; the reading helpers then look at what that one run drew, so they belong after a Show and
// before the next. Tests steer the display through dvars and through direct writes to the actor,
// its entity and its sentient. The dvars are shared between tests, which is why SetUp and TearDown
// both set some of them.
class AiDebugTextTest : public GameFrameTest
{
protected:
    void SetUp() override
    {
        GameFrameTest::SetUp();
        CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
        CL_ResetServerDebugStringStandIn(true, CL_DEBUG_STRING_POOL_CAPACITY);
        CG_ResetStandInLocalView();
        ent = G_Spawn();
        ent->classname = Scr_InternString("actor_axis_soldier", SCRIPTINSTANCE_SERVER, 0);
        ent->targetname = Scr_InternString("bob", SCRIPTINSTANCE_SERVER, 0);
        ent->currentOrigin = {0, 0, 300};
        ASSERT_TRUE(Actor_Spawn(ent));
        // A single bone is enough here: the display needs a display object to exist before it
        // draws, and the distance test shows that without one both pools stay empty.
        XModel *model = store.Make("soldier", {{"tag_origin", -1, {}, 0}});
        ASSERT_NE(nullptr, Com_ServerDObjCreate(ent->s.number, &model, 1, nullptr));
        actor = ent->actor;
        ent->sentient->team = SENTIENT_TEAM_AXIS;
        // The actual yaw of 30 differs from the code's desired yaw of 45, so "[45.00 --> 30.00]"
        // proves which number is printed on which side.
        ent->currentAngles.y = 30.0f;
        ent->takedamage = 1;
        actor->finalaccuracy = 0.5f;
        actor->shareSpeciesMask = 3;
        actor->stateLevel = 0;
        actor->stateStack[0] = AIS_EXPOSED;
        // With stateLevel 0 and AIS_EXPOSED on the stack, the 2 and the name "aim" complete the
        // state line "(0)<state>:2 = aim".
        actor->subState[0] = 2;
        actor->subStateName = "aim";
        actor->animScriptEntry = nullptr;
        actor->codeOrient.mode = AI_ORIENT_MOTION;
        actor->codeOrient.desiredYaw = 45.0f;
        actor->scriptOrient.mode = AI_ORIENT_NONE;
        // A mask of 0 brings up the "pushPlayer" line, as a later case shows, so a set bit keeps
        // that line out of the golden block.
        actor->physics.clipMask = 0x2000000;
        actor->physics.physicsMode = 1;
        actor->animMode = 1;
        actor->forcedAnimMode = 0;
        actor->badplaceawareness = 0.75f;
        actor->scriptGoal.radius = 512.0f;
        SetDvars(1, 0);
        // A maximum of 0 means no limit, so tests may call Show with any distance unless they set
        // their own maximum.
        Dvar_SetFloat(gdvar.g_entinfo_maxdist, 0.0f, DVAR_SOURCE_INTERNAL);
        Dvar_SetFloat(gdvar.g_entinfo_scale, 1.0f, DVAR_SOURCE_INTERNAL);
    }
    void TearDown() override
    {
        // The distance test has already released this object itself, so here the release also runs
        // for a number that no longer has one.
        Com_ServerDObjRelease(ent->s.number);
        CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
        CL_ResetServerDebugStringStandIn(true, CL_DEBUG_STRING_POOL_CAPACITY);
        CG_ResetStandInLocalView();
        // Tests switch these on and leave them on. The values outlive the fixture, so without this
        // reset a later test would draw extra lines or lose its text.
        for (const char *name : {"ai_debugAccuracy", "ai_showRegion", "ai_showClaimedNode", "ai_debugCoverSelection"})
            Dvar_SetBoolByName(name, false);
        path_test::Begin();
        GameFrameTest::TearDown();
    }
    // The mode chooses what is drawn at all and the category which text lines appear; category 0
    // stands for all of them.
    static void SetDvars(int mode, int category)
    {
        Dvar_SetInt(gdvar.g_entinfo, mode, DVAR_SOURCE_INTERNAL);
        Dvar_SetInt(gdvar.g_entinfo_AItext, category, DVAR_SOURCE_INTERNAL);
    }
    // Runs the display once from a viewer this far in front of the actor.
    void Show(float distance = 384.0f)
    {
        // Both pools are emptied first, so counts and texts describe this one run and do not add
        // up over several calls.
        CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
        CL_ResetServerDebugStringStandIn(true, CL_DEBUG_STRING_POOL_CAPACITY);
        const Vec3 &o = ent->currentOrigin;
        // The viewer is moved along x alone, so its distance from the actor's origin is exactly
        // the argument. The default of 384 makes the factor distance / 384 in the text size equal
        // to 1.
        const float viewer[3] = {o.x + distance, o.y, o.z};
        Actor_EntInfo(ent, viewer);
    }
    static const ClDebugStringPool &Strings() { return *CL_GetServerDebugStringPool(); }
    static int LineCount() { return CL_GetServerDebugLinePool()->count; }
    // The strings keep the order of the pool, so comparing the whole vector checks the order of
    // the lines and finds extra ones too.
    static std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (int i = 0; i < Strings().count; ++i)
            texts.push_back(Strings().strings[i].text);
        return texts;
    }
    std::string Num() const { return std::to_string(ent->s.number); }
    // The colour of the line drawn from the actor's eye to the point; null
    // when there is none.
    const float *LineTo(const Vec3 &point) const
    {
        // The eye is computed afresh on each call, since the line's start has to match the actor's
        // present eye position.
        const Vec3 eye = Actor_GetEyePosition(actor);
        const ClDebugLinePool &pool = *CL_GetServerDebugLinePool();
        for (int i = 0; i < pool.count; ++i)
        {
            const ClDebugLine &line = pool.lines[i];
            // Both ends must lie within 0.001 of the expected points, and the first match wins.
            // The returned colour points into the pool, so it has to be read before the next Show
            // empties it.
            if (Vec3Distance(line.start, eye) < 1e-3f && Vec3Distance(line.end, point) < 1e-3f)
                return line.colour;
        }
        return nullptr;
    }
    // The whole string must be equal; a text that merely contains the wanted words does not count.
    static bool HasText(const char *text)
    {
        for (int i = 0; i < Strings().count; ++i)
            if (!strcmp(text, Strings().strings[i].text))
                return true;
        return false;
    }

    // The store is a member, so the model outlives the display object: TearDown releases the
    // object before the members are destroyed.
    modeltest::ModelStore store;
    GameEntity *ent = nullptr;
    Actor *actor = nullptr;
};

TEST_F(AiDebugTextTest, EveryCategoryGivesTheGoldenBlockOfOneSoldier)
{
    // Fourteen lines, which is the count that the mode test expects again. Without an enemy the
    // target line reads "no target" and the range is 0.00; the remaining numbers come from SetUp.
    const std::vector<std::string> golden = {
        Num() + " : bob",
        "health: 100",
        "no target",
        "range: 0.00 ac: 0.50 HIT 0",
        "talkto: 3",
        "(0)" + std::to_string(AIS_EXPOSED) + ":2 = aim",
        "<none> []",
        "<-   []",
        "orient: motion [45.00 --> 30.00]",
        "physics 1",
        "animmode (code) script: none",
        "IN BADPLACE: NONE AWARENESS:0.75",
        "IGNOREALL FLAG: OFF",
        "GoalRadius: 512",
    };
    Show();
    EXPECT_EQ(golden, Texts());
    // The selected-entity mode shows every category whatever is chosen.
    SetDvars(2, 3);
    // Category 3 alone would give the movement lines, so getting the full block again shows that
    // mode 2 ignores the choice.
    Show();
    EXPECT_EQ(golden, Texts());

    const struct
    {
        int category;
        std::vector<std::string> lines;
    } cases[] = {
        {1, {Num() + " : bob (brief)", "no target", "<none> []", "animmode (code) script: none"}},
        {2, {Num() + " : bob (combat)", "health: 100", "no target", "range: 0.00 ac: 0.50 HIT 0", "talkto: 3"}},
        {3,
         {Num() + " : bob (movement)", "orient: motion [45.00 --> 30.00]", "physics 1",
          "animmode (code) script: none"}},
        {4, {Num() + " : bob (state)", "(0)" + std::to_string(AIS_EXPOSED) + ":2 = aim", "<none> []", "<-   []"}},
    };
    for (const auto &c : cases)
    {
        SetDvars(1, c.category);
        Show();
        std::vector<std::string> expected = c.lines;
        // These three lines depend on no category and follow the chosen ones, so they are appended
        // to every expectation in the order in which they are drawn.
        for (const char *always : {"IN BADPLACE: NONE AWARENESS:0.75", "IGNOREALL FLAG: OFF", "GoalRadius: 512"})
            expected.push_back(always);
        EXPECT_EQ(expected, Texts()) << "category " << c.category;
    }
}

TEST_F(AiDebugTextTest, ConditionalLinesAppearWithTheirConditionInTheirColour)
{
    GameEntity *enemy = G_Spawn();
    // The offset (30, 40, 0) is 50 long, since 900 + 1600 = 2500, and gives the "range: 50.00"
    // expected below.
    enemy->currentOrigin = Vec3Add(ent->currentOrigin, Vec3{30, 40, 0});
    enemy->targetname = Scr_InternString("target", SCRIPTINSTANCE_SERVER, 0);
    const float red[4] = {1, 0, 0, 1}, white[4] = {1, 1, 1, 1}, cyan[4] = {0, 1, 1, 1}, yellow[4] = {1, 1, 0, 1};
    const struct
    {
        const char *what;
        // Each function puts the one condition of its case into the actor or its entity; the loop
        // below undoes it before the next case.
        std::function<void(Actor &, GameEntity &)> set;
        std::string line;
        const float *colour;
    } cases[] = {
        {"enemy", [&](Actor &, GameEntity &e) { EntHandle_SetEnt(&e.sentient->enemy, enemy); },
         std::to_string(enemy->s.number) + " : target", red},
        {"enemy range", [&](Actor &, GameEntity &e) { EntHandle_SetEnt(&e.sentient->enemy, enemy); },
         "range: 50.00 ac: 0.50 HIT 0", white},
        {"misses",
         [](Actor &a, GameEntity &)
         {
             // Both counters are set on purpose: with 3 misses and 9 hits the line must say "MISS
             // 3", so a run of misses takes the place of the hit count.
             a.consecutiveMisses = 3;
             a.hits = 9;
         },
         "range: 0.00 ac: 0.50 MISS 3", white},
        {"script orient",
         [](Actor &a, GameEntity &) {
             // The script's orientation overrides the code's: its yaw of 10 replaces 45 in the
             // text while the actual yaw stays 30. A mode that differs from the code's is drawn
             // red, the same mode in the next case yellow.
             a.scriptOrient = {AI_ORIENT_ENEMY, 0, 0, 10.0f};
         },
         "orient: motion (enemy <- script) [10.00 --> 30.00]", red},
        {"same script orient",
         [](Actor &a, GameEntity &) {
             a.scriptOrient = {AI_ORIENT_MOTION, 0, 0, 10.0f};
         },
         "orient: motion (motion <- script) [10.00 --> 30.00]", yellow},
        {"path", [](Actor &a, GameEntity &) { a.path.pointCount = 1; }, "has path", white},
        {"short path", [](Actor &a, GameEntity &) { a.path.pointCount = 1; }, "minDistForceFaceEnemy", white},
        {"blocked",
         [&](Actor &a, GameEntity &)
         {
             // The actor stands in as its own blockedBy, which is why the expected blockee number
             // is its own.
             a.blockedBy = &a;
             a.blockedByEntity = enemy;
         },
         "blockee: " + Num() + ", blocker: " + std::to_string(enemy->s.number), white},
        {"pusher", [&](Actor &a, GameEntity &) { EntHandle_SetEnt(&a.pushEnt, enemy); },
         "closeEnt: " + std::to_string(enemy->s.number), white},
        {"dontavoidplayer", [](Actor &a, GameEntity &) { a.dontavoidplayer = 1; }, "dontavoidplayer", white},
        {"pushPlayer", [](Actor &a, GameEntity &) { a.physics.clipMask = 0; }, "pushPlayer", white},
        {"animmode",
         [](Actor &a, GameEntity &)
         {
             // Two different modes are used so that the text shows which is which: 7 gives
             // "zonly_physics" and the forced 8 gives "(nophysics)".
             a.animMode = 7;
             a.forcedAnimMode = 8;
         },
         "animmode zonly_physics script: (nophysics)", white},
        {"invulnerable", [](Actor &, GameEntity &e) { e.takedamage = 0; }, "Invulnerable", red},
        {"covering fire", [](Actor &a, GameEntity &) { a.providecoveringfire = 1; }, "Covering fire", white},
        {"ignore suppression", [](Actor &a, GameEntity &) { a.ignoresuppression = 1; }, "Ignore suppression", red},
        {"suppressed", [](Actor &a, GameEntity &) { a.suppressionmeter = 0.25f; }, "Suppressed 0.25", red},
        {"friendly fire",
         [](Actor &a, GameEntity &) {
             // The entry's time lies 1 past the current level time, so it is still ahead when Show
             // runs.
             a.suppressors[0] = {G_LevelTime() + 1, nullptr, {1, 0}, 0, 1};
         },
         "Move Suppressed", cyan},
        {"bad place", [](Actor &a, GameEntity &) { a.badPlaceFlee = 1; }, "IN BADPLACE: YES-Normal AWARENESS:0.75",
         white},
        {"really bad place", [](Actor &a, GameEntity &) { a.badPlaceFlee = 2; },
         "IN BADPLACE: Yes-ReallyBad AWARENESS:0.75", white},
        {"ignoreall", [](Actor &, GameEntity &e) { e.sentient->ignoreall = 1; }, "IGNOREALL FLAG: ON", white},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        // The copies are taken before the case changes anything, so that conditions do not pile up
        // from one case to the next.
        const Actor saved = *actor;
        const GameEntity savedEnt = *ent;
        c.set(*actor, *ent);
        Show();
        int found = -1;
        // The line is searched for by its text because its place in the block depends on which
        // other lines appear. The index found then leads to its colour.
        for (int i = 0; i < Strings().count; ++i)
            if (c.line == Strings().strings[i].text)
                found = i;
        ASSERT_NE(-1, found) << c.line;
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(c.colour[k], Strings().strings[found].colour[k]);
        // The handles are cleared through their own function before the raw copy below, which
        // would overwrite their bytes without going through EntHandle_SetEnt.
        EntHandle_SetEnt(&ent->sentient->enemy, nullptr);
        EntHandle_SetEnt(&actor->pushEnt, nullptr);
        memcpy(static_cast<void *>(actor), &saved, sizeof(Actor));
        // The entity is not copied back whole: besides the enemy handle, the cases change just
        // these two values. The sentient is reached by pointer, so savedEnt holds no copy of
        // ignoreall and it is reset by value.
        ent->takedamage = savedEnt.takedamage;
        ent->sentient->ignoreall = 0;
    }
}

TEST_F(AiDebugTextTest, TextHangsAboveTheEyeAndGrowsWithDistance)
{
    CG_SetStandInLocalView({0, 0, 0}, {1, 0, 0}, 0.5f);
    const Vec3 eye = Actor_GetEyePosition(actor);
    for (const float distance : {384.0f, 768.0f})
    {
        Show(distance);
        // The size is the product of the scale dvar (1), the view's 0.5, a constant and the
        // distance over 384. At 384 this gives about 0.795: the first line hangs 55.6 above the
        // eye, each next one 5.56 lower, at text scale 0.477. At 768 all of these double.
        const float s = 1.0f * 0.5f * 1.5890048f * distance / 384.0f;
        // With more than two lines the loop really tests the spacing; an empty pool would pass it
        // without checking anything.
        ASSERT_GT(Strings().count, 2);
        for (int i = 0; i < Strings().count; ++i)
        {
            const ClDebugString &line = Strings().strings[i];
            EXPECT_FLOAT_EQ(eye.x, line.origin.x);
            EXPECT_NEAR(eye.z + 70.0f * s - 7.0f * s * (float)i, line.origin.z, 1e-3f) << i;
            EXPECT_FLOAT_EQ(0.6f * s, line.scale);
        }
        const float team[4] = {1, 0.4f, 0.4f, 1};
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(team[k], Strings().strings[0].colour[k]) << "the header has the team's colour";
    }
}

TEST_F(AiDebugTextTest, NothingBeyondTheMaximumDistanceUnlessItIsZero)
{
    Dvar_SetFloat(gdvar.g_entinfo_maxdist, 500.0f, DVAR_SOURCE_INTERNAL);
    // The two distances lie 1 on either side of the limit of 500. Beyond it the lines go as well
    // as the text.
    Show(501.0f);
    EXPECT_EQ(0, Strings().count);
    EXPECT_EQ(0, LineCount());
    Show(499.0f);
    EXPECT_LT(0, Strings().count);
    Dvar_SetFloat(gdvar.g_entinfo_maxdist, 0.0f, DVAR_SOURCE_INTERNAL);
    Show(100000.0f);
    EXPECT_LT(0, Strings().count);
    // Without a display object nothing is drawn.
    Com_ServerDObjRelease(ent->s.number);
    // The maximum is still 0 here, so the distance cannot be the reason that nothing is drawn.
    Show();
    EXPECT_EQ(0, Strings().count);
    EXPECT_EQ(0, LineCount());
}

TEST_F(AiDebugTextTest, ModesLeaveOutLinesTextOrEverythingButTheNumber)
{
    Show();
    // The count in mode 1 is the baseline that mode 3 is compared with below.
    const int allLines = LineCount();
    SetDvars(3, 0);
    Show();
    EXPECT_EQ(2, LineCount()) << "only the lookahead and previous move lines";
    EXPECT_EQ(14, Strings().count) << "but all the text";
    // Twelve is the number of edges of a box. With the 2 lines of mode 3, mode 1 must draw at
    // least 15, so the box alone would not satisfy this.
    EXPECT_LT(LineCount() + 12, allLines) << "mode 1 adds the box, the eye line and the goals";

    SetDvars(4, 0);
    Show();
    // Mode 4 shows the bare number, without the " : bob" of the full header, but still in the
    // team's colour.
    EXPECT_EQ(std::vector<std::string>{Num()}, Texts());
    const float team[4] = {1, 0.4f, 0.4f, 1};
    EXPECT_FLOAT_EQ(team[1], Strings().strings[0].colour[1]);

    // Mode 7: the animation tree of the selected entity only.
    SetDvars(7, 0);
    // Selecting the next entity number first shows that this actor draws nothing in mode 7 unless
    // it is the selected one.
    Dvar_SetInt(gdvar.ai_debugEntIndex, ent->s.number + 1, DVAR_SOURCE_INTERNAL);
    Show();
    EXPECT_EQ(0, Strings().count);
    Dvar_SetInt(gdvar.ai_debugEntIndex, ent->s.number, DVAR_SOURCE_INTERNAL);
    Show();
    EXPECT_EQ((std::vector<std::string>{"Entity " + Num(), "", "NO TREE"}), Texts());
    EXPECT_EQ(0, LineCount());

    // The accuracy view keeps the selected entity's text out of its way.
    SetDvars(1, 0);
    // ai_debugEntIndex still names this actor from the mode 7 step, and that is what makes its
    // text disappear here. Its lines stay.
    Dvar_SetBoolByName("ai_debugAccuracy", true);
    Show();
    EXPECT_EQ(0, Strings().count);
    EXPECT_LT(0, LineCount());
    // Once another entity is selected, the full text returns although the accuracy switch is still
    // on.
    Dvar_SetInt(gdvar.ai_debugEntIndex, ent->s.number + 1, DVAR_SOURCE_INTERNAL);
    Show();
    EXPECT_EQ(14, Strings().count);
}
TEST_F(AiDebugTextTest, LinesToTheEnemyAndNodesTakeTheirColours)
{
    GameEntity *foe = G_Spawn();
    foe->classname = Scr_InternString("actor_allies_soldier", SCRIPTINSTANCE_SERVER, 0);
    foe->currentOrigin = Vec3Add(ent->currentOrigin, Vec3{200, 0, 128});
    // Unlike the plain enemy entity of the earlier test, this one is spawned as an actor, because
    // the test needs its sentient for the team, the eye position and the sight record.
    ASSERT_TRUE(Actor_Spawn(foe));
    foe->sentient->team = SENTIENT_TEAM_ALLIES;
    EntHandle_SetEnt(&ent->sentient->enemy, foe);
    // This is the actor's own record about the foe. The loop writes to it directly, so no sight
    // check has to run.
    ActorSentientInfo *info = Actor_GetSentientInfo(actor, foe->sentient);
    ASSERT_NE(nullptr, info);
    Vec3 foeEye;
    Sentient_GetEyePosition(foe->sentient, &foeEye);
    const struct
    {
        uint8_t visible;
        int checkAge;
        // The rows give green before red, while the colour array has red first. An unseen foe is
        // red even when just checked; a visible one is green at an age of 250 and yellow at 251.
        float green;   // red (1, 0), green (0, 1), yellow (1, 1)
        float red;
    } sight[] = {{0, 0, 0, 1}, {1, 250, 1, 0}, {1, 251, 1, 1}};
    for (const auto &c : sight)
    {
        info->visible = c.visible;
        info->lastCheckTime = G_LevelTime() - c.checkAge;
        Show();
        const float *colour = LineTo(foeEye);
        ASSERT_NE(nullptr, colour) << c.checkAge;
        EXPECT_EQ(c.red, colour[0]) << c.checkAge;
        EXPECT_EQ(c.green, colour[1]) << c.checkAge;
    }
    // The foe was given no targetname, so the text shows a placeholder after its number.
    EXPECT_TRUE(HasText((std::to_string(foe->s.number) + " : <noname target>").c_str()));
    EntHandle_SetEnt(&ent->sentient->enemy, nullptr);

    // The claimed node, then the chain node, yellow while a node is claimed.
    path_test::Begin();
    const Vec3 &o = ent->currentOrigin;
    // The two nodes lie in different directions from the actor, so LineTo can tell their lines
    // apart by the end point.
    path_test::AddNode(NODE_COVER_STAND, Vec3Add(o, Vec3{60, 0, 0}));
    path_test::AddNode(NODE_PATHNODE, Vec3Add(o, Vec3{0, 90, 0}));
    path_test::Finish();
    // Nodes are addressed in the order in which they were added, and the pointers are taken once
    // the graph is finished.
    PathNode *claimed = &g_path.nodes[0];
    PathNode *chain = &g_path.nodes[1];
    ent->sentient->node = claimed;
    Show();
    EXPECT_EQ(nullptr, LineTo(claimed->origin)) << "only with ai_showClaimedNode";
    Dvar_SetBoolByName("ai_showClaimedNode", true);
    Show();
    const float *colour = LineTo(claimed->origin);
    ASSERT_NE(nullptr, colour);
    // Full blue tells this line from the chain node's yellow one, whose blue is 0.
    EXPECT_EQ(1.0f, colour[2]);
    EXPECT_TRUE(HasText(Path_NodeTypeName(NODE_COVER_STAND)));
    Dvar_SetBoolByName("ai_debugCoverSelection", true);
    Show();
    EXPECT_EQ(nullptr, LineTo(claimed->origin)) << "the cover selection view has the node";
    actor->chainnode = chain;
    Show();
    colour = LineTo(chain->origin);
    ASSERT_NE(nullptr, colour);
    EXPECT_EQ(0.0f, colour[2]) << "yellow";
    // With no claimed node the same chain line turns from yellow to cyan, so red drops to 0.
    ent->sentient->node = nullptr;
    Show();
    colour = LineTo(chain->origin);
    ASSERT_NE(nullptr, colour);
    EXPECT_EQ(0.0f, colour[0]) << "cyan";
    // Both node pointers are now null, so the actor and its sentient keep none into the graph that
    // TearDown starts afresh.
    actor->chainnode = nullptr;
}

// "ai_showRegion" shows the cover nodes of the goal volume.
TEST_F(AiDebugTextTest, TheGoalVolumesCoverShowsWithAiShowRegion)
{
    path_test::Begin();
    const Vec3 &o = ent->currentOrigin;
    // At 100 from the centre and at the same height, the node lies inside both the volume's radius
    // of 200 and the goal's radius of 300.
    path_test::AddNode(NODE_COVER_CROUCH, Vec3Add(o, Vec3{100, 0, 0}));
    path_test::Finish();
    GameEntity *volume = G_Spawn();
    volume->svFlags = 0x20;   // a cylinder of radius 200, 100 high
    volume->currentOrigin = o;
    volume->mins = {-200, -200, 0};
    volume->maxs = {200, 200, 100};
    actor->codeGoal.pos = o;
    actor->codeGoal.radius = 300.0f;
    actor->codeGoal.height = 80.0f;
    actor->codeGoal.volume = volume;
    const char *coverName = Path_NodeTypeName(NODE_COVER_CROUCH);
    Show();
    // The volume is already set here, so the missing name is due to the switch being off.
    EXPECT_FALSE(HasText(coverName));
    Dvar_SetBoolByName("ai_showRegion", true);
    Show();
    EXPECT_TRUE(HasText(coverName));
    // The switch stays on while the volume is taken away, which shows that the cover appears only
    // with both.
    actor->codeGoal.volume = nullptr;
    Show();
    EXPECT_FALSE(HasText(coverName));
}
}   // namespace
