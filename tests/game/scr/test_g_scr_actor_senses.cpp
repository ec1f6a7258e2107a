// What an actor's senses tell its level script and its console: the eye
// taken from "tag_eye" or, on a model without it, 64 above the origin with
// a warning; "enemy_visible" when the enemy comes into sight; "explode"
// with the explosion's point and its originator; listeners of bullets
// measured from their own origin and only of the teams the event names.
#include "tests/game/scr/g_scr_entity_test_support.h"

#include <float.h>

#include <string>

#include "tests/support/actor_test_support.h"

namespace
{
using gscrenttest::EntityMethodTest;

const char kNoEyeWarning[] = "Actor_UpdateEyeInformation: Actor dobj doesn't have TAG_EYE.(turret)\n";

int Occurrences(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

class ActorSensesScriptTest : public EntityMethodTest
{
protected:
    void TearDown() override
    {
        actortest::ClearActors();
        memset(g_sentients, 0, sizeof(g_sentients));
        level.time = 0;
        EntityMethodTest::TearDown();
    }
    // Entity n with sentient slot n on the team, an actor in slot actorSlot
    // when that is not negative.
    static GameEntity &Sentient_(GameEntity &ent, int n, int team, int actorSlot = -1)
    {
        Sentient &s = g_sentients[n];
        memset(&s, 0, sizeof(s));
        s.inUse = 1;
        s.ent = &ent;
        s.team = team;
        s.maxvisibledist = 8192.0f;
        ent.sentient = &s;
        if (actorSlot >= 0)
        {
            ent.mins = Vec3{-15, -15, 0};
            ent.maxs = Vec3{15, 15, 72};
            ent.absmin = Vec3Add(ent.currentOrigin, ent.mins);
            ent.absmax = Vec3Add(ent.currentOrigin, ent.maxs);
            actortest::MakeActor(actorSlot, &ent, &s);
        }
        return ent;
    }
};

// A model without "tag_eye" warns once a level time and puts the eye 64
// above the origin, looking along lookforward; a model with it gives the
// tag's place and says nothing.
TEST_F(ActorSensesScriptTest, TheEyeIsTheTagOrSixtyFourUpWithAWarning)
{
    EXPECT_EQ("", Level("",
                        []
                        {
                            Scr_CreateConstStrings();
                            Sentient_(Modelled(1, "turret", {10, 20, 30}), 1, SENTIENT_TEAM_AXIS, 0);
                            Sentient_(Modelled(2, "head", {100, 0, 0}), 2, SENTIENT_TEAM_AXIS, 1);
                        }));
    Actor *plain = &g_actors[0];
    Actor *headed = &g_actors[1];
    plain->lookforward = Vec3{0, 1, 0};
    level.time = 1000;
    testconsole::g_console.clear();

    const Vec3 eye = Actor_GetCurrentEyePosition(plain);
    EXPECT_FLOAT_EQ(10.0f, eye.x);
    EXPECT_FLOAT_EQ(20.0f, eye.y);
    EXPECT_FLOAT_EQ(94.0f, eye.z);
    EXPECT_FLOAT_EQ(1.0f, Actor_GetEyeDirection(plain).y);
    EXPECT_EQ(1, Occurrences(testconsole::g_console, kNoEyeWarning)) << testconsole::g_console;
    level.time += 50;
    Actor_GetCurrentEyePosition(plain);
    EXPECT_EQ(2, Occurrences(testconsole::g_console, kNoEyeWarning)) << "once more in the next level time";

    testconsole::g_console.clear();
    const Vec3 tagged = Actor_GetCurrentEyePosition(headed);
    EXPECT_FLOAT_EQ(104.0f, tagged.x);
    EXPECT_FLOAT_EQ(8.0f, tagged.z);
    EXPECT_FLOAT_EQ(1.0f, Actor_GetEyeDirection(headed).x);
    EXPECT_EQ(std::string::npos, testconsole::g_console.find("TAG_EYE")) << testconsole::g_console;
    EXPECT_FLOAT_EQ(8.0f, Actor_GetEyeHeight(headed)) << "the approximate eye follows the tag";
}

// The actor's entity is told "enemy_visible" when its current enemy passes
// from unseen to seen; a sighting that goes on, or of a sentient that is
// not the enemy, says nothing.
TEST_F(ActorSensesScriptTest, EnemyVisibleWhenTheEnemyComesIntoSight)
{
    EXPECT_EQ("", Level("a = getent(1);\n"
                        "a waittill(\"enemy_visible\"); log(\"seen\");\n"
                        "a waittill(\"enemy_visible\"); log(\"seen again\");",
                        []
                        {
                            Scr_CreateConstStrings();
                            EntHandle_Init();
                            Sentient_(Plain(1, {0, 0, 0}), 1, SENTIENT_TEAM_AXIS, 0);
                            Sentient_(Plain(2, {200, 0, 0}), 2, SENTIENT_TEAM_ALLIES);
                            Sentient_(Plain(3, {0, 200, 0}), 3, SENTIENT_TEAM_ALLIES);
                        }));
    Actor *actor = &g_actors[0];
    GameEntity *enemy = &g_entities[2];
    GameEntity *other = &g_entities[3];
    EntHandle_SetEnt(&actor->sentient->enemy, enemy);
    ActorSentientInfo *enemyInfo = &actor->sentientInfo[2];
    ActorSentientInfo *otherInfo = &actor->sentientInfo[3];
    const auto frame = [this]
    {
        level.time += 50;
        Frames(1);
    };

    level.time = 1000;
    Actor_RecordVisibility(true, otherInfo, actor, other);
    Actor_RecordVisibility(false, enemyInfo, actor, enemy);
    frame();
    EXPECT_EQ(std::string::npos, scrvm::g_log.find("seen")) << scrvm::g_log;
    Actor_RecordVisibility(true, enemyInfo, actor, enemy);
    frame();
    EXPECT_NE(std::string::npos, scrvm::g_log.find("seen\n")) << scrvm::g_log;
    EXPECT_EQ(1050, enemyInfo->lastVisibleTime);
    Actor_RecordVisibility(true, enemyInfo, actor, enemy);
    frame();
    EXPECT_EQ(std::string::npos, scrvm::g_log.find("seen again")) << "still in sight: " << scrvm::g_log;
    Actor_RecordVisibility(false, enemyInfo, actor, enemy);
    Actor_RecordVisibility(true, enemyInfo, actor, enemy);
    frame();
    EXPECT_NE(std::string::npos, scrvm::g_log.find("seen again")) << scrvm::g_log;
    EntHandle_SetEnt(&actor->sentient->enemy, nullptr);
}

// An explosion in reach tells the actor "explode" with its point and the
// entity that caused it, undefined when none did.
TEST_F(ActorSensesScriptTest, AnExplosionTellsThePointAndItsCause)
{
    if (!Dvar_FindVar("ai_eventDistExplosion"))
        Dvar_RegisterFloat("ai_eventDistExplosion", 1024, 0, FLT_MAX, DVAR_CHEAT_PROTECTED, "");
    EXPECT_EQ("", Level("a = getent(1);\n"
                        "a waittill(\"explode\", pos, who); log(pos); log(isdefined(who));\n"
                        "a waittill(\"explode\", pos, who); log(pos); log(who == getent(5));",
                        []
                        {
                            Scr_CreateConstStrings();
                            EntHandle_Init();
                            Sentient_(Plain(1, {0, 0, 0}), 1, SENTIENT_TEAM_AXIS, 0);
                            Plain(5, {0, 0, 0});
                        }));
    const int mask = (1 << SENTIENT_TEAM_AXIS) | (1 << SENTIENT_TEAM_ALLIES) | (1 << SENTIENT_TEAM_NEUTRAL);
    const float farPoint[3] = {1025, 0, 0};
    const float point[3] = {100, 0, 0};
    Actor_BroadcastPointEvent(nullptr, AI_EV_EXPLOSION, mask, farPoint);
    Frames(1);
    EXPECT_EQ(std::string::npos, scrvm::g_log.find("(1025")) << "beyond its reach: " << scrvm::g_log;
    Actor_BroadcastPointEvent(nullptr, AI_EV_EXPLOSION, mask, point);
    Frames(1);
    Actor_BroadcastPointEvent(&g_entities[5], AI_EV_EXPLOSION, mask, point);
    Frames(1);
    EXPECT_NE(std::string::npos, scrvm::g_log.find("(100, 0, 0)\n0\n")) << scrvm::g_log;
    EXPECT_NE(std::string::npos, scrvm::g_log.find("(100, 0, 0)\n1\n")) << scrvm::g_log;
}
// A listener is reached by a bullet's line within the tolerance of its own
// origin (no body height added, as for actors), at the line's end; one with
// a sentient hears only when its team is in the event's mask.
TEST_F(ActorSensesScriptTest, ListenersOfBulletsByHeightAndTeam)
{
    if (!Dvar_FindVar("ai_eventDistBullet"))
        Dvar_RegisterFloat("ai_eventDistBullet", 96, 0, FLT_MAX, DVAR_CHEAT_PROTECTED, "");
    EXPECT_EQ("", Level("for (i = 6; i < 10; i++) getent(i) thread hear();\n"
                        "}\n"
                        "hear()\n"
                        "{\n"
                        "self addaieventlistener(\"bulletwhizby\");\n"
                        "self waittill(\"bulletwhizby\", pos, who);\n"
                        "log(self getentitynumber() + \" \" + pos);",
                        []
                        {
                            Scr_CreateConstStrings();
                            EntHandle_Init();
                            Sentient_(Plain(1, {0, 0, 0}), 1, SENTIENT_TEAM_ALLIES);   // the shooter
                            Plain(6, {500, 0, 40});    // 40 above the line: within 45
                            Plain(7, {500, 0, 50});    // 50 above: out of reach
                            Plain(8, {500, 0, -40});   // below, within 45
                            Sentient_(Plain(9, {500, 0, 0}), 9, SENTIENT_TEAM_ALLIES);   // the shooter's own side
                        }));
    const float start[3] = {0, 0, 0};
    const float end[3] = {1000, 0, 0};
    Actor_BroadcastLineEvent(&g_entities[1], AI_EV_BULLET, 0, start, end);
    Frames(1);
    EXPECT_NE(std::string::npos, scrvm::g_log.find("6 (1000, 0, 0)\n")) << scrvm::g_log;
    EXPECT_NE(std::string::npos, scrvm::g_log.find("8 (1000, 0, 0)\n")) << scrvm::g_log;
    EXPECT_EQ(std::string::npos, scrvm::g_log.find("7 (")) << scrvm::g_log;
    EXPECT_EQ(std::string::npos, scrvm::g_log.find("9 (")) << "a friend of the shooter: " << scrvm::g_log;
    Actor_BroadcastLineEvent(&g_entities[1], AI_EV_BULLET, 1 << SENTIENT_TEAM_ALLIES, start, end);
    Frames(1);
    EXPECT_NE(std::string::npos, scrvm::g_log.find("9 (1000, 0, 0)\n")) << "its team named: " << scrvm::g_log;
    Actor_ClearEventListeners();
}
}   // namespace
