// The player code callbacks as a level script receives them, and the setters
// of the entity fields origin, angles and health run by script assignments.
#include "tests/game/scr/g_scr_load_fixture.h"

#include <math.h>

#include "script/scr_vm_local.h"

#include <string>

namespace
{
using gloadtest::Marker;

// The script errors' reports.
std::string g_reports;

// Appends instead of replacing, so several reports raised by one run stay searchable together.
// RunLevelFunction() empties the string before a run.
void CaptureReport(int, const char *text)
{
    g_reports += text;
}

// Scripts describe what they received: entities by number, the rest as text.
// getentbynum is a developer builtin.
const char kDescribe[] = "ent(x)\n"
                         "{\n"
                         "\tif (!isdefined(x))\n"
                         "\t\treturn \"undefined\";\n"
                         "\t/#\n"
                         "\tfor (i = 0; i < 16; i++)\n"
                         "\t{\n"
                         "\t\te = getentbynum(i);\n"
                         "\t\tif (isdefined(e) && x == e)\n"
                         "\t\t\treturn \"ent\" + i;\n"
                         "\t}\n"
                         "\t#/\n"
                         "\treturn \"other\";\n"
                         "}\n"
                         "val(x)\n"
                         "{\n"
                         "\tif (!isdefined(x))\n"
                         "\t\treturn \"undefined\";\n"
                         "\treturn x;\n"
                         "}\n";

// Each handler joins what it received into the dvar "ran", separated by spaces, so one string
// comparison checks values and order together. The point and direction go through val() since the
// C++ side may pass null for them, and they then show as "undefined".
const char kCallbacks[] =
    "CodeCallback_PlayerDamage(a, b, c, d, e, f, g, h, i, j, k)\n"
    "{\n"
    "\tsetdvar(\"ran\", ent(self) + \" \" + ent(a) + \" \" + ent(b) + \" \" + c + \" \" + d + \" \" + e + \" \" + f + "
    "\" \" + val(g) + \" \" + val(h) + \" \" + i + \" \" + j + \" \" + k);\n"
    "}\n"
    "CodeCallback_PlayerKilled(a, b, c, d, e, f, g, h, i)\n"
    "{\n"
    "\tsetdvar(\"ran\", ent(self) + \" \" + ent(a) + \" \" + ent(b) + \" \" + c + \" \" + d + \" \" + e + \" \" + "
    "val(f) + \" \" + g + \" \" + h + \" \" + i);\n"
    "}\n"
    "CodeCallback_PlayerLastStand(a, b, c, d, e, f, g, h, i)\n"
    "{\n"
    "\tsetdvar(\"ran\", ent(self) + \" \" + ent(a) + \" \" + ent(b) + \" \" + c + \" \" + d + \" \" + e + \" \" + "
    "val(f) + \" \" + g + \" \" + h + \" \" + i);\n"
    "}\n"
    "CodeCallback_DisconnectedDuringLoad(name)\n"
    "{\n"
    "\tsetdvar(\"ran\", \"level \" + (self == level) + \" \" + name);\n"
    "}\n";

// Labels that the tests below don't check. SetUp() gives each a body made by Marker(), so the
// setup script defines them beside the handlers above.
const char *const kOtherCallbacks[] = {
    "CodeCallback_SaveRestored",  "CodeCallback_StartGameType", "CodeCallback_PlayerConnect",
    "CodeCallback_PlayerDisconnect", "CodeCallback_PlayerRevive",
};

// Assignments to the fields of entity 5, run through the level-notify
// callback by name; the server's own notify, told in a dvar.
const char kFieldScripts[] =
    "CodeCallback_LevelNotify(name)\n{\n\tif (name == \"far\")\n\t\tfar();\n"
    "\tif (name == \"snapacknowledged\")\n\t\tsetdvar(\"ran\", \"level \" + (self == level) + \" \" + name);\n"
    "\tif (name == \"near\")\n\t\tnear();\n\tif (name == \"nan\")\n\t\tnan();\n"
    "\tif (name == \"zero\")\n\t\tzero();\n\tif (name == \"fifty\")\n\t\tfifty();\n}\n"
    "far()\n{\n\t/#\n\te = getentbynum(5);\n"
    "\te.origin = (1000000000, -1000000000, 1000000000);\n\t#/\n}\n"
    "near()\n{\n\t/#\n\te = getentbynum(5);\n\te.origin = (10, -20, 30);\n"
    "\te.angles = (0, 90, 5);\n\t#/\n}\n"
    "nan()\n{\n\tv = 1000000.0;\n\tv = v * v * v * v * v * v * v;\n"
    "\t/#\n\te = getentbynum(5);\n\te.origin = (0, v, 0);\n\t#/\n}\n"
    "zero()\n{\n\t/#\n\te = getentbynum(5);\n\te.health = 0;\n\t#/\n}\n"
    "fifty()\n{\n\t/#\n\te = getentbynum(5);\n\te.health = 50;\n\t#/\n}\n";

// Loads a minimal level whose callback script is put together from the texts above, then lets a
// test call the C++ side and read the effects from dvars, entity fields or captured reports.
class ScriptCallbackTest : public gloadtest::LevelScriptTest
{
protected:
    void SetUp() override
    {
        LevelScriptTest::SetUp();
        gloadtest::Files files = gloadtest::MinimalLevel();
        // All three texts go into one script file, so the handlers can call ent() and val()
        // without naming another file.
        std::string setup = std::string(kDescribe) + kCallbacks + kFieldScripts;
        for (const char *label : kOtherCallbacks)
            setup += Marker(label, label);
        files["maps/_callbacksetup.gsc"] = setup;
        Write(files);
        // The numbers stay below 16, the bound of the search loop in ent(); an entity beyond it
        // would be described as "other".
        for (int i : {0, 5, 7, 8})
            g_entities[i].inUse = 1;
        // Entity 0 is the player. Entity 5 gets no client here, which the health test relies on
        // when it expects a dead entity to keep its health.
        g_entities[0].client = &g_clients[0];
        ASSERT_EQ("", Load().error) << testconsole::g_console;
        Run(0);   // the level's objects
        // Installed after the load, so the capture receives what the test itself causes.
        Scr_SetReportCapture(CaptureReport);
    }

    void TearDown() override
    {
        // Taken out before the level goes down, so nothing reported during the teardown reaches
        // this file's function.
        Scr_SetReportCapture(nullptr);
        LevelScriptTest::TearDown();
    }

    // One of the field assignments, as a level thread.
    void RunLevelFunction(const char *name)
    {
        testconsole::g_console.clear();
        g_reports.clear();
        // The argument is pushed before the thread starts, and the count of 1 in the next call
        // tells the VM to hand it over as the callback's name parameter.
        Scr_AddString(SCRIPTINSTANCE_SERVER, name);
        // The handlers contain no wait, so the assignment has run to its end when this call
        // returns. The thread can be freed at once and the caller can read the entity's fields
        // straight away.
        Scr_FreeThread(Scr_ExecLevelThread(SCRIPTINSTANCE_SERVER, (unsigned)g_scr_data.levelNotify, 1),
                       SCRIPTINSTANCE_SERVER);
    }
};

TEST_F(ScriptCallbackTest, PlayerCallbacksPassTheirParametersInTheTablesOrder)
{
    GameEntity *player = &g_entities[0];
    const float point[3] = {1, 2, 3};
    const float dir[3] = {0, 0, -1};
    // Ten values follow the player, but the script receives eleven: the last, k, arrives as 0.
    // Means of death 7 becomes MOD_MELEE, weapon 0 "none" and hit location 2 "head".
    GScr_PlayerDamageCallback(player, &g_entities[7], &g_entities[8], 40, 2, 7, 0, point, dir, 2, 3);
    EXPECT_EQ("ent0 ent7 ent8 40 2 MOD_MELEE none (1, 2, 3) (0, 0, -1) head 3 0", std::string(Dvar_GetString("ran")));
    // Null entities and vectors reach the script as undefined. Numbers outside the name tables
    // still give a word: 20 becomes "badMOD" and location 99 "none".
    GScr_PlayerDamageCallback(player, nullptr, nullptr, 5, 0, 20, 0, nullptr, nullptr, 99, 0);
    EXPECT_EQ("ent0 undefined undefined 5 0 badMOD none undefined undefined none 0 0",
              std::string(Dvar_GetString("ran")));
    // The 0 between left_foot and 1500 is not among the arguments of this call: the script gets
    // nine values for the eight that follow the player.
    GScr_PlayerKilledCallback(player, &g_entities[8], &g_entities[7], 100, 13, 0, dir, 17, 1500);
    EXPECT_EQ("ent0 ent8 ent7 100 MOD_SUICIDE none (0, 0, -1) left_foot 0 1500", std::string(Dvar_GetString("ran")));
    // A negative means of death also gives "badMOD", while the closing -1 is passed on unchanged.
    GScr_PlayerKilledCallback(player, nullptr, &g_entities[7], 1, -1, 0, nullptr, 0, -1);
    EXPECT_EQ("ent0 undefined ent7 1 badMOD none undefined none 0 -1", std::string(Dvar_GetString("ran")));
    // Here the extra 0 comes last, after 250, whereas the killed callback has it before its last
    // number. Swapping the two layouts would break scripts that read by position.
    GScr_PlayerLastStandCallback(player, &g_entities[7], &g_entities[8], 60, 2, 0, dir, 4, 250);
    EXPECT_EQ("ent0 ent7 ent8 60 MOD_RIFLE_BULLET none (0, 0, -1) torso_upper 250 0",
              std::string(Dvar_GetString("ran")));
    GScr_DisconnectedDuringLoadCallback("somebody");
    EXPECT_EQ("level 1 somebody", std::string(Dvar_GetString("ran")));
    // Must come before the notify below, which takes its name from these strings.
    Scr_CreateConstStrings();   // the server's notify names
    G_NotifySnapshotAcknowledged();
    EXPECT_EQ("level 1 snapacknowledged", std::string(Dvar_GetString("ran")));
}

TEST_F(ScriptCallbackTest, OriginIsClampedAroundTheMapCentre)
{
    GameEntity &ent = g_entities[5];
    // A moving trajectory is set up first, so the checks can tell that assigning an origin makes
    // it stationary and clears its time and delta.
    ent.s.lerp.pos.trType = TR_LINEAR;
    ent.s.lerp.pos.trTime = 500;
    ent.s.lerp.pos.trDelta[0] = 1;
    // The script asks for a billion units on each axis. The horizontal axes stop at 131072 and the
    // height at 65536, half as far.
    RunLevelFunction("far");
    EXPECT_EQ(131072.0f, ent.currentOrigin.x);
    EXPECT_EQ(-131072.0f, ent.currentOrigin.y);
    EXPECT_EQ(65536.0f, ent.currentOrigin.z);
    EXPECT_EQ(TR_STATIONARY, ent.s.lerp.pos.trType);
    EXPECT_EQ(0, ent.s.lerp.pos.trTime);
    EXPECT_EQ(0.0f, ent.s.lerp.pos.trDelta[0]);
    EXPECT_EQ(131072.0f, ent.s.lerp.pos.trBase[0]);

    // Values inside the limits pass unchanged, and the yaw of 90 lands both in currentAngles and
    // in the base of the angle trajectory.
    RunLevelFunction("near");
    EXPECT_EQ(10.0f, ent.currentOrigin.x);
    EXPECT_EQ(-20.0f, ent.currentOrigin.y);
    EXPECT_EQ(30.0f, ent.currentOrigin.z);
    EXPECT_EQ(90.0f, ent.currentAngles.y);
    EXPECT_EQ(90.0f, ent.s.lerp.apos.trBase[1]);

    // The script multiplies 1000000 by itself to the seventh power, 1e42, beyond a float's range
    // of about 3.4e38. The assignment is refused whole: x would be 0 had the vector been written
    // in part, but it keeps the 10 from "near".
    RunLevelFunction("nan");
    EXPECT_NE(std::string::npos, g_reports.find("origin being set to NAN.")) << g_reports;
    EXPECT_EQ(10.0f, ent.currentOrigin.x);
    EXPECT_EQ(-20.0f, ent.currentOrigin.y);
}

TEST_F(ScriptCallbackTest, ActorsAreMovedByTeleportOnly)
{
    GameEntity &ent = g_entities[5];
    // A non-null pointer is enough to make the entity count as an actor here. The 16 bytes are no
    // real Actor, so they must not be used as one.
    alignas(8) static char fakeActor[16];
    ent.actor = reinterpret_cast<Actor *>(fakeActor);
    RunLevelFunction("near");
    // Cleared before the checks and the teardown, so no later code takes the buffer for an actor.
    ent.actor = nullptr;
    EXPECT_NE(std::string::npos,
              g_reports.find("cannot directly set the origin on AI.  Use the teleport command instead."))
        << g_reports;
    EXPECT_EQ(0.0f, ent.currentOrigin.x);
}

TEST_F(ScriptCallbackTest, HealthMustBePositiveAndDeadEntitiesKeepTheirs)
{
    // With developer on, a refused change on a dead entity is told on the console; the last part
    // of the test turns it off and expects silence.
    fstest::SetDvar("developer", "1");
    GameEntity &ent = g_entities[5];
    ent.targetname = Scr_InternString("door", SCRIPTINSTANCE_SERVER, 0);
    ent.health = 10;
    ent.maxhealth = 10;
    RunLevelFunction("zero");
    EXPECT_NE(std::string::npos,
              g_reports.find("self.health must be greater than 0 (tried to set 0 on ent 5, name door)"))
        << g_reports;
    EXPECT_EQ(10, ent.health);

    // Raising the health of a living entity to 50 lifts maxhealth from 10 to 50 with it.
    RunLevelFunction("fifty");
    EXPECT_EQ(50, ent.health);
    EXPECT_EQ(50, ent.maxhealth);

    // A dead script model keeps both.
    Scr_ReleaseString(ent.targetname, SCRIPTINSTANCE_SERVER);
    // Zeroed after its reference is released, so the entity holds no stale string and the message
    // below names it "<not set>".
    ent.targetname = 0;
    ent.health = 0;
    ent.maxhealth = 100;
    RunLevelFunction("fifty");
    EXPECT_EQ(0, ent.health);
    EXPECT_EQ(100, ent.maxhealth);
    EXPECT_NE(std::string::npos,
              testconsole::g_console.find("Cannot set health on dead entities (health 0, max 100, ent 5, name "
                                          "<not set>)\n"))
        << testconsole::g_console;
    fstest::SetDvar("developer", "0");
    RunLevelFunction("fifty");
    EXPECT_EQ(std::string::npos, testconsole::g_console.find("Cannot set health")) << testconsole::g_console;
    EXPECT_EQ(0, ent.health);

    // A dead player's health is set.
    ent.client = &g_clients[1];
    // Health is still 0 from before. The client alone makes the difference, and the same script
    // now sets 50.
    RunLevelFunction("fifty");
    ent.client = nullptr;
    EXPECT_EQ(50, ent.health);
}
}   // namespace
