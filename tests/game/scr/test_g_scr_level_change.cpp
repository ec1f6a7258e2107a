// The level-change builtins through level scripts: exitlevel, changelevel,
// missionsuccess, missionfailed and cinematic with the level-exit state they
// leave, the in-game videos and their locks, the mission dvars, the
// persistent profile values and makedvarserverinfo; and one level change
// through the game frame to the command that loads the next map.
#include <gtest/gtest.h>

#include "tests/game/g_frame_fixture.h"   // first: it brings the system headers

#include <string.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "client/client.h"
#include "game/game.h"
#include "party/party.h"
#include "server/sv_client_local.h"
#include "sound/sound.h"
#include "tests/game/scr/g_scr_builtin_test_support.h"
#include "tests/support/test_console.h"

namespace
{
// setplayer(n, health): entity n becomes a player with that health.
void Bi_SetPlayer()
{
    // The number indexes g_entities directly, so a body must pass one that lies inside the array.
    // A health of 0 makes a player who exists but is not alive, which several tests rely on.
    GameEntity &ent = g_entities[Scr_GetInt(scrvm::g_inst, 0)];
    ent.inUse = 1;
    ent.health = Scr_GetInt(scrvm::g_inst, 1);
    ent.classname = Scr_InternString("player", scrvm::g_inst, 1);
}

// The order decides who wins when names meet: this suite's own builtin, then the shared test
// helpers such as log, and last the game's real table. A helper with the name of a game builtin
// would hide it from the scripts.
ScrBuiltinFunc Functions(const char **name, int *developer)
{
    if (!strcmp(*name, "setplayer"))
        return Bi_SetPlayer;
    if (ScrBuiltinFunc helper = gscrtest::Lookup(name, developer))
        return helper;
    return reinterpret_cast<ScrBuiltinFunc>(Scr_GetFunction(name, developer));
}

// The command handlers are lambdas without captures, so what they record has to live in a global.
// SetUp empties it for each test.
std::vector<std::string> g_ran;
ConsoleCommand g_rotateCmd;

// Runs script bodies against the real builtins and then reads what they left in the global level,
// the dvars, the cinematic queue and the console. That state outlives a Run, so a test which makes
// several runs must reset what it checks between them.
class LevelChangeTest : public gscrtest::GScrTest
{
protected:
    void SetUp() override
    {
        // Which mission dvars exist is part of what is tested: the table
        // starts as a fresh process has it.
        Dvar_Shutdown();
        Dvar_Init();
        CL_RegisterMissionGlobalDvars();   // as at start-up, before the script strings hold the names
        GScrTest::SetUp();
        Dvar_RegisterInt("g_reloading", 0, 0, 4, 0x40, "True if the game is reloading");
        Dvar_RegisterFloat("g_changelevel_time", 4, 0, 1e9f, 0x2000, "Time for change level fade out");
        Dvar_RegisterBool("r_reflectionProbeGenerate", false, 0, "");
        // Registering a dvar that already exists does not bring back its default, so the starting
        // values are set outright here and below.
        for (int i = 0; i < MISSION_GLOBAL_MAX_DVARS; ++i)
            Dvar_SetIntByName(va("mg%d", i), 0);
        Dvar_SetIntByName("g_reloading", 0);
        // The registered default is 4 seconds, but the tests start from 0, so that a fade shows up
        // just where a case asks for one.
        Dvar_SetFloatByName("g_changelevel_time", 0);
        Dvar_SetBoolByName("r_reflectionProbeGenerate", false);
        ResetLevelExit();
        SV_ClearSaveQueue();
        GamerProfile_ResetForTest();
        memset(&cinematicQueue, 0, sizeof(cinematicQueue));
        Cbuf_Init();
        g_ran.clear();
        Cmd_AddCommand(
            "map_rotate", [] { g_ran.push_back(Cmd_Argv(0)); }, &g_rotateCmd);
        // Cleared after all the registration above, so that a search of the console finds what the
        // script run printed and not the output of the set-up.
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        Cmd_RemoveCommand("map_rotate");
        ResetLevelExit();
        GScrTest::TearDown();
    }
    // Besides SetUp and TearDown, the tests call this between runs: an exit state left over from
    // one run would make the next exitlevel fail as already called.
    static void ResetLevelExit()
    {
        level.exitRequested = 0;
        level.victoryScreen = 0;
        level.exitFadeTime = 0;
        level.nextMap[0] = 0;
        level.cinematicOnExit[0] = 0;
        level.exitLevelState = 0;
        level.keepPersistent = 0;
        level.missionFailed = 0;
        level.continueDeadline = 0;
    }
    // The body after entity 0 became a living player.
    std::string Run(const std::string &body) { return RunBodyWith("setplayer(0, 100);\n" + body, Functions); }
    // Makes no player of its own, so the body decides whether there is one and whether it is
    // alive.
    std::string RunWithoutPlayer(const std::string &body) { return RunBodyWith(body, Functions); }
};

TEST_F(LevelChangeTest, ExitLevelRunsOnceAndRotatesTheMap)
{
    // The first call does its work, leaving state 3 and the persistent flag from its argument; the
    // second finds that state and raises the error. The error does not undo the first call.
    EXPECT_EQ("ERR exitlevel already called\n", Run("exitlevel(1);\nexitlevel();"));
    EXPECT_EQ(3, level.exitLevelState);
    EXPECT_EQ(1, level.keepPersistent);
    // The builtin just queues the rotation, so the buffer has to be run before the command shows.
    // One entry in g_ran proves that the second call queued nothing.
    Cbuf_Execute(0, 0);
    EXPECT_EQ(std::vector<std::string>{"map_rotate"}, g_ran);

    ResetLevelExit();
    EXPECT_EQ("", Run("exitlevel();"));
    EXPECT_EQ(0, level.keepPersistent);

    // State 1 gives a different message from state 3, so the script is told which of the two exits
    // came first.
    level.exitLevelState = 1;   // a map restart was asked
    EXPECT_EQ("ERR map_restart already called\n", Run("exitlevel();"));
}

// Online, each active player's result goes to its party member: a slot the
// party does not know is named.
TEST_F(LevelChangeTest, ExitLevelHandsTheRoundResultsToTheParty)
{
    // The dvar may or may not exist by now, depending on what the base set-up registered, so it is
    // made when missing and then set either way.
    if (!Dvar_FindVar("onlinegame"))
        Dvar_RegisterBool("onlinegame", false, 0, "online game");
    Dvar_SetBoolByName("onlinegame", true);
    ServerClient *slot = SV_ClientSlot(0);
    const int wasState = slot->state;
    // Results are handed over for active clients, so the slot has to look active. No party member
    // matches it here, and the console line about client 0 is the proof that the loop reached it.
    // The old state is put back below because the slot is shared with other tests.
    slot->state = SV_CS_ACTIVE;
    EXPECT_EQ("", Run("exitlevel();"));
    EXPECT_NE(std::string::npos, testconsole::g_console.find("Unable to set last round results for client num: 0\n"))
        << testconsole::g_console;
    slot->state = wasState;
    Dvar_SetBoolByName("onlinegame", false);
}

struct ChangeCase
{
    const char *body;
    // The value of g_changelevel_time in seconds, while the fade expected below is in
    // milliseconds.
    float changeLevelTime;
    const char *log;
    int requested, fade, keep;
    const char *nextMap;
};

TEST_F(LevelChangeTest, ChangeLevelSetsTheExitAndItsFade)
{
    // The fade comes from the third argument, rounded to milliseconds: 1.2345 gives 1235 and
    // 0.0004 gives 0. When g_changelevel_time is not 0 it replaces that argument, so 7 becomes
    // 2500, but without a third argument the dvar is ignored and the fade is 0. A negative time is
    // refused even where the dvar would have replaced it, and then nothing is stored.
    const ChangeCase cases[] = {
        {"changelevel(\"next_map\");", 0, "", 1, 0, 0, "next_map"},
        {"changelevel(\"maps_b/next-2\", 1);", 0, "", 1, 0, 1, "maps_b/next-2"},
        {"changelevel(\"next_map\", 0, 1.2345);", 0, "", 1, 1235, 0, "next_map"},
        {"changelevel(\"next_map\", 0, 0.0004);", 0, "", 1, 0, 0, "next_map"},
        {"changelevel(\"next_map\", 1, 7);", 2.5f, "", 1, 2500, 1, "next_map"},
        {"changelevel(\"next_map\", 0, 0);", 2.5f, "", 1, 2500, 0, "next_map"},
        {"changelevel(\"next_map\", 0);", 2.5f, "", 1, 0, 0, "next_map"},
        {"changelevel(\"next_map\", 0, -0.5);", 0, "ERR exitTime cannot be negative\n", 0, 0, 0, ""},
        {"changelevel(\"next_map\", 0, -1);", 2.5f, "ERR exitTime cannot be negative\n", 0, 0, 0, ""},
    };
    for (const ChangeCase &c : cases)
    {
        SCOPED_TRACE(c.body);
        ResetLevelExit();
        Dvar_SetFloatByName("g_changelevel_time", c.changeLevelTime);
        EXPECT_EQ(c.log, Run(c.body));
        EXPECT_EQ(c.requested, level.exitRequested);
        // This flag is what separates a plain changelevel from missionsuccess, which raises it.
        EXPECT_EQ(0, level.victoryScreen);
        EXPECT_EQ(c.fade, level.exitFadeTime);
        EXPECT_EQ(c.keep, level.keepPersistent);
        EXPECT_STREQ(c.nextMap, level.nextMap);
    }
}

TEST_F(LevelChangeTest, ChangeLevelWithoutALivingPlayerOrWhileReloadingDoesNothing)
{
    // No player at all and a player with health 0 are treated alike: the call is dropped without a
    // script error, and none of its arguments are kept.
    const char *const bodies[] = {
        "changelevel(\"next_map\", 1, 2);",
        "setplayer(1, 0);\nchangelevel(\"next_map\", 1, 2);",
        "setplayer(1, 0);\nmissionsuccess(\"next_map\", 1);",
    };
    for (const char *body : bodies)
    {
        SCOPED_TRACE(body);
        ResetLevelExit();
        EXPECT_EQ("", RunWithoutPlayer(body));
        EXPECT_EQ(0, level.exitRequested);
        EXPECT_STREQ("", level.nextMap);
        EXPECT_EQ(0, level.keepPersistent);
    }
    ResetLevelExit();
    // One living player is enough, whatever its entity number: entity 2 is dead and entity 3 has a
    // single point of health.
    EXPECT_EQ("", RunWithoutPlayer("setplayer(2, 0);\nsetplayer(3, 1);\nchangelevel(\"next_map\");"));
    EXPECT_STREQ("next_map", level.nextMap);

    ResetLevelExit();
    // Run supplies a living player, so the reload is the one thing that can block these two calls.
    Dvar_SetIntByName("g_reloading", 1);
    EXPECT_EQ("", Run("changelevel(\"next_map\");\ncinematic(\"outro\");"));
    EXPECT_EQ(0, level.exitRequested);
    EXPECT_STREQ("", level.nextMap);
    EXPECT_STREQ("", level.cinematicOnExit);
}

// The names go to the command buffer when the fade ends: a name that could
// carry a second command or leave the maps' folder is refused at once.
TEST_F(LevelChangeTest, RefusedNamesAreScriptErrorsAndStoreNothing)
{
    const std::string tooLong(64, 'm');
    // Two entries are escaped for both C++ and the script: the third reaches the builtin with a
    // bare quote in it and the sixth with a single backslash.
    const char *const names[] = {"next;quit", "next map", "next\\\"x", "../etc", "a.b", "a\\\\b", "c:x"};
    for (const char *name : names)
    {
        SCOPED_TRACE(name);
        for (const char *builtin : {"changelevel", "missionsuccess", "cinematic"})
        {
            ResetLevelExit();
            // The second argument 1 is the persistent flag for the two map builtins and a fade of
            // one second for cinematic. The checks on keepPersistent and exitFadeTime below
            // therefore prove that the name is judged before anything else is stored.
            const std::string log = Run(std::string(builtin) + "(\"" + name + "\", 1);");
            const char *what = strcmp(builtin, "cinematic") ? "map" : "cinematic";
            // The log must begin with this text; what follows it in the message is left open.
            // missionsuccess reports a map name, just as changelevel does.
            EXPECT_EQ(0u, log.find(std::string("ERR Illegal ") + what + " name")) << builtin << ": " << log;
            EXPECT_EQ(0, level.exitRequested);
            EXPECT_EQ(0, level.victoryScreen);
            EXPECT_EQ(0, level.keepPersistent);
            EXPECT_EQ(0, level.exitFadeTime);
            EXPECT_STREQ("", level.nextMap);
            EXPECT_STREQ("", level.cinematicOnExit);
        }
    }
    // No next map ends the game to the menu; no cinematic leaves the victory screen alone.
    ResetLevelExit();
    EXPECT_EQ("", Run("changelevel(\"\");"));
    EXPECT_EQ(1, level.exitRequested);
    EXPECT_STREQ("", level.nextMap);
    ResetLevelExit();
    EXPECT_EQ("", Run("cinematic(\"\");"));
    EXPECT_EQ(1, level.victoryScreen);
    EXPECT_STREQ("", level.cinematicOnExit);

    ResetLevelExit();
    // A name of 64 characters is refused rather than cut short, and one of 63 is stored whole, so
    // the longest name leaves room for the terminator in 64 bytes.
    EXPECT_NE("", Run("changelevel(\"" + tooLong + "\");"));
    EXPECT_STREQ("", level.nextMap);
    EXPECT_EQ("", Run("changelevel(\"" + tooLong.substr(1) + "\");"));
    EXPECT_EQ(tooLong.substr(1), level.nextMap);
}

TEST_F(LevelChangeTest, MissionSuccessChangesTheLevelBehindTheVictoryScreen)
{
    // Unlike changelevel it takes no fade time, and the count is checked first, so the valid name
    // in front is not stored either.
    EXPECT_EQ("ERR missionSuccess only takes two parameters: missionSuccess(nextMap, persistent)\n",
              Run("missionsuccess(\"next_map\", 1, 2);"));
    EXPECT_EQ(0, level.exitRequested);
    EXPECT_EQ(0, level.victoryScreen);

    EXPECT_EQ("", Run("missionsuccess(\"next_map\", 1);"));
    EXPECT_EQ(1, level.exitRequested);
    EXPECT_EQ(1, level.victoryScreen);
    EXPECT_EQ(1, level.keepPersistent);
    EXPECT_STREQ("next_map", level.nextMap);
}

TEST_F(LevelChangeTest, MissionFailedNeedsAPlayer)
{
    EXPECT_EQ("", RunWithoutPlayer("missionfailed();"));
    EXPECT_EQ(0, level.missionFailed);
    EXPECT_EQ(0, Dvar_GetInt("g_reloading"));

    // A dead player will do here, whereas changelevel and missionsuccess need a living one. With
    // no player entity the call above did nothing.
    EXPECT_EQ("", RunWithoutPlayer("setplayer(1, 0);\nmissionfailed();"));
    EXPECT_EQ(1, level.missionFailed);
    EXPECT_EQ(1, Dvar_GetInt("g_reloading"));   // the mission-failed sequence began
    EXPECT_NE(0, level.continueDeadline);
}

struct CinematicExitCase
{
    const char *body;
    float changeLevelTime;
    const char *log;
    int fade;
    // An empty name marks a refused call, for which the exit flags must stay 0 as well.
    const char *name;
};

TEST_F(LevelChangeTest, CinematicEndsTheLevelWithAVideo)
{
    // The rule differs from changelevel: a given time of 1.5 stands at 1500 ms even when
    // g_changelevel_time is 2.5, and the dvar takes over just when the third argument is 0, which
    // gives 2500.
    const CinematicExitCase cases[] = {
        {"cinematic(\"outro\");", 0, "", 0, "outro"},
        {"cinematic(\"outro\", 1.5);", 0, "", 1500, "outro"},
        {"cinematic(\"outro\", 1.5);", 2.5f, "", 1500, "outro"},
        {"cinematic(\"outro\", 1.5, 0);", 2.5f, "", 2500, "outro"},
        {"cinematic(\"outro\", -1);", 0, "ERR exitTime cannot be negative\n", 0, ""},
    };
    for (const CinematicExitCase &c : cases)
    {
        SCOPED_TRACE(c.body);
        ResetLevelExit();
        Dvar_SetFloatByName("g_changelevel_time", c.changeLevelTime);
        // Runs without a player on purpose: ending the level with a video does not ask for a
        // living one.
        EXPECT_EQ(c.log, RunWithoutPlayer(c.body));
        const int set = c.name[0] ? 1 : 0;
        EXPECT_EQ(set, level.exitRequested);
        EXPECT_EQ(set, level.victoryScreen);
        EXPECT_EQ(c.fade, level.exitFadeTime);
        EXPECT_STREQ(c.name, level.cinematicOnExit);
    }
}

struct InGameCase
{
    const char *builtin;
    bool probes;
    int flags;
    const char *usage;
};

TEST_F(LevelChangeTest, InGameVideosAreQueuedWithTheirFlags)
{
    // The last two rows are the same builtin with reflection probes off and on, which changes its
    // flags from 58 to 18. The usage texts are compared exactly, and their capitals do not follow
    // one pattern, so copy them as they are.
    const InGameCase cases[] = {
        {"cinematicingame", false, 0, "cinematicingame takes one parameter: cinematicingame(<cinematic name>)"},
        {"cinematicingamesync", false, 5,
         "cinematicingamesync takes one parameter: cinematicingamesync(<cinematic name>)"},
        {"cinematicingameloop", false, 2,
         "cinematicingameloop takes one parameter: cinematicingameloop(<cinematic name>)"},
        {"cinematicingameloopresident", false, 26,
         "CinematicInGameLoopResident takes one parameter: CinematicInGameLoopResident(<cinematic name>)"},
        {"cinematicingameloopfromfastfile", false, 58,
         "CinematicInGameLoopFromFastfile takes one parameter: CinematicInGameLoopFromFastfile(<cinematic name>)"},
        {"cinematicingameloopfromfastfile", true, 18,
         "CinematicInGameLoopFromFastfile takes one parameter: CinematicInGameLoopFromFastfile(<cinematic name>)"},
    };
    for (const InGameCase &c : cases)
    {
        SCOPED_TRACE(c.builtin);
        memset(&cinematicQueue, 0, sizeof(cinematicQueue));
        // Starts at -1 so that the row expecting flags of 0 shows a real write and not the zeros
        // left by the memset.
        cinematicQueue.queuedFlags = -1;
        Dvar_SetBoolByName("r_reflectionProbeGenerate", c.probes);
        EXPECT_EQ("", Run(std::string(c.builtin) + "(\"tv_news\");"));
        EXPECT_STREQ("tv_news", cinematicQueue.queuedName);
        EXPECT_EQ(c.flags, cinematicQueue.queuedFlags);

        memset(&cinematicQueue, 0, sizeof(cinematicQueue));
        const std::string usage = "ERR " + std::string(c.usage) + "\n";
        EXPECT_EQ(usage, Run(std::string(c.builtin) + "();"));
        EXPECT_EQ(usage, Run(std::string(c.builtin) + "(\"a\", \"b\");"));
        EXPECT_STREQ("", cinematicQueue.queuedName);
    }
    memset(&cinematicQueue, 0, sizeof(cinematicQueue));
    // An overlong name is cut to 255 characters without an error, unlike the map names, which are
    // refused when too long.
    EXPECT_EQ("", Run("cinematicingame(\"" + std::string(300, 'v') + "\");"));
    EXPECT_EQ(std::string(255, 'v'), cinematicQueue.queuedName);
}

// Another thread holds one cinematic lock while the script stops the video:
// the stop must wait for it, so the holder still sees the request untouched.
TEST_F(LevelChangeTest, StopCinematicInGameWritesUnderBothLocks)
{
    EXPECT_EQ("ERR stopcinematicingame takes no parameters: stopcinematicingame()\n", Run("stopcinematicingame(1);"));
    // The locks are held one at a time, so a stop that took just one of them would pass one round
    // and fail the other.
    for (int section : {(int)CRITSECT_CINEMATIC, (int)CRITSECT_CINEMATIC_TARGET})
    {
        SCOPED_TRACE(section);
        I_strncpyz(cinematicQueue.queuedName, "next_video", sizeof(cinematicQueue.queuedName));
        cinematicQueue.queuedFlags = 5;
        I_strncpyz(cinematicQueue.currentName, "tv_news", sizeof(cinematicQueue.currentName));
        cinematicQueue.stopRequested = 0;
        std::atomic<bool> held{false};
        // Starts as true, so the check below passes only if the holder really looked and found the
        // request untouched.
        bool stoppedWhileHeld = true;
        std::thread holder(
            [&]
            {
                Sys_EnterCriticalSection(section);
                held = true;
                // The pause gives the script time to reach the stop while the lock is held; with a
                // much shorter one, a stop that ignored the lock could slip through unseen.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                stoppedWhileHeld = cinematicQueue.stopRequested != 0 || cinematicQueue.currentName[0] == 0;
                Sys_LeaveCriticalSection(section);
            });
        // The script may not start until the lock is taken, or it could finish the stop before the
        // holder has anything to guard.
        while (!held)
            std::this_thread::yield();
        EXPECT_EQ("", Run("stopcinematicingame();"));
        // Joining comes before the read because stoppedWhileHeld is a plain bool: the join makes
        // the other thread's write visible here.
        holder.join();
        EXPECT_FALSE(stoppedWhileHeld);
        EXPECT_EQ(1, cinematicQueue.stopRequested);
        EXPECT_STREQ("", cinematicQueue.currentName);
        EXPECT_STREQ("", cinematicQueue.queuedName);
        EXPECT_EQ(0, cinematicQueue.queuedFlags);
    }
}

TEST_F(LevelChangeTest, MissionDvarsTakeIntsAndStrings)
{
    // SetUp leaves the mission dvars unregistered, so a test makes the ones it needs with the type
    // it needs.
    Dvar_RegisterInt("mis_difficulty", 0, 0, 10, 0, "");
    Dvar_RegisterString("mis_01", "", 0, "");
    // A name must match the known ones exactly, case included: mis_02 and MIS_01 are refused, and
    // so is g_reloading, although that dvar does exist.
    EXPECT_EQ("ERR Invalid mission dvar name: mis_02\n", Run("setmissiondvar(\"mis_02\", 1);"));
    EXPECT_EQ("ERR Invalid mission dvar name: MIS_01\n", Run("setmissiondvar(\"MIS_01\", 1);"));
    EXPECT_EQ("ERR Invalid mission dvar name: g_reloading\n", Run("setmissiondvar(\"g_reloading\", 1);"));
    EXPECT_EQ(0, Dvar_GetInt("g_reloading"));

    testconsole::g_console.clear();
    EXPECT_EQ("", Run("setmissiondvar(\"mis_difficulty\", 3);\nsetmissiondvar(\"mis_01\", \"done\");"));
    EXPECT_EQ(3, Dvar_GetInt("mis_difficulty"));
    EXPECT_STREQ("done", Dvar_GetString("mis_01"));
    EXPECT_NE(std::string::npos, testconsole::g_console.find(" * SetMissionDvar(): \"mis_difficulty\" set to \"3\".\n"))
        << testconsole::g_console;
    EXPECT_NE(std::string::npos, testconsole::g_console.find(" * SetMissionDvar(): \"mis_01\" set to \"done\".\n"));
}

TEST_F(LevelChangeTest, AMissionDvarMustExistAndHoldAnIntOrAString)
{
    // A known name without a dvar behind it gets its own message, distinct from an invalid name.
    // The builtin does not create the dvar.
    EXPECT_EQ("ERR Mission dvar has valid name, but was not found: mis_01\n", Run("setmissiondvar(\"mis_01\", 1);"));
    Dvar_RegisterFloat("mis_difficulty", 0, 0, 10, 0, "");
    EXPECT_EQ("ERR Mission dvar has valid name, but invalid type: mis_difficulty is of type 1\n",
              Run("setmissiondvar(\"mis_difficulty\", 1);"));
}

TEST_F(LevelChangeTest, PersistentProfileValuesLiveInTheMissionGlobals)
{
    // Indexes run from 0 to 29 and values from 0 to 255, so 30 and 256 are the first refused on
    // the upper side. A refused get still returns to the script, which goes on to log undefined
    // after the error.
    const struct
    {
        const char *body;
        const char *log;
    } refused[] = {
        {"setpersistentprofilevar(3);", "ERR SetPersistentProfileVar() called with wrong params.\n"},
        {"setpersistentprofilevar(3, 1, 2);", "ERR SetPersistentProfileVar() called with wrong params.\n"},
        {"setpersistentprofilevar(30, 1);", "ERR SetPersistentProfileVar() called with wrong param range. Index "
                                            "must be 0 to MISSION_GLOBAL_MAX_DVARS.\n"},
        {"setpersistentprofilevar(-1, 1);", "ERR SetPersistentProfileVar() called with wrong param range. Index "
                                            "must be 0 to MISSION_GLOBAL_MAX_DVARS.\n"},
        {"setpersistentprofilevar(3, 256);",
         "ERR SetPersistentProfileVar() called with wrong param range. Value must be 0 to 255.\n"},
        {"setpersistentprofilevar(3, -1);",
         "ERR SetPersistentProfileVar() called with wrong param range. Value must be 0 to 255.\n"},
        {"log(getpersistentprofilevar(3));", "ERR GetPersistentProfileVar() called with wrong params.\nundefined\n"},
        {"log(getpersistentprofilevar(3, 7, 1));", "ERR GetPersistentProfileVar() called with wrong params.\n"
                                                   "undefined\n"},
    };
    for (const auto &c : refused)
    {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(c.log, Run(c.body));
        EXPECT_EQ(0, Dvar_GetInt("mg3"));
    }

    // A bad index is reported, and the script goes on with its default.
    testconsole::g_console.clear();
    // This differs from the setter, where the same bad index is a script error: the message goes
    // to the console and the second argument comes back.
    EXPECT_EQ("7\n7\n", Run("log(getpersistentprofilevar(30, 7));\nlog(getpersistentprofilevar(-1, 7));"));
    EXPECT_NE(std::string::npos, testconsole::g_console.find("GetPersistentProfileVar() called with wrong param "
                                                             "range. Index must be 0 to MISSION_GLOBAL_MAX_DVARS.\n"))
        << testconsole::g_console;

    EXPECT_EQ("", Run("setpersistentprofilevar(3, 255);\nsetpersistentprofilevar(29, 0);"));
    EXPECT_EQ(255, Dvar_GetInt("mg3"));
    // The setter wrote 255 into the dvar, but the getter answers with the caller's default until a
    // profile is loaded. Once it is, the same call gives 255, and the stored 0 of index 29 is
    // returned as a real value instead of the default 9.
    EXPECT_EQ("9\n", Run("log(getpersistentprofilevar(3, 9));"));   // no profile loaded
    GamerProfile_SetLoadedForTest(CL_GetControllerForLocalClient(0), true);
    EXPECT_EQ("255\n0\n", Run("log(getpersistentprofilevar(3, 9));\nlog(getpersistentprofilevar(29, 9));"));

    GamerProfile_UpdateProfileFromDvars(CL_GetControllerForLocalClient(0), 1);
    EXPECT_EQ(255, GamerProfile_GetMissionGlobalForTest(CL_GetControllerForLocalClient(0), 3));
    // Wiping the dvar between saving and loading shows that the 255 read back comes from the
    // profile.
    Dvar_SetIntByName("mg3", 0);
    GamerProfile_UpdateDvarsFromProfile(CL_GetControllerForLocalClient(0));
    EXPECT_EQ(255, Dvar_GetInt("mg3"));
}

TEST_F(LevelChangeTest, TheMissionGlobalsAreRegisteredAsTheProfileKeepsThem)
{
    // The first, one from the middle and the last of the 30 that SetUp registers; mg30 must not
    // exist, as it would be one past the end.
    for (int i : {0, 17, 29})
    {
        const Dvar *dvar = Dvar_FindVar(va("mg%d", i));
        ASSERT_NE(nullptr, dvar) << i;
        EXPECT_EQ(DVAR_TYPE_INT, dvar->type);
        EXPECT_EQ(0x4001, dvar->flags);
        EXPECT_EQ(0, dvar->domain.integer.min);
        // The dvar allows any non-negative int; the limit of 255 is enforced by the script builtin
        // and not by this range.
        EXPECT_EQ(2147483647, dvar->domain.integer.max);
        EXPECT_STREQ("Used by script for keeping track of mission globals", dvar->description);
    }
    EXPECT_EQ(nullptr, Dvar_FindVar("mg30"));
}

TEST_F(LevelChangeTest, MakeDvarServerInfoRegistersAQuotelessValue)
{
    // Double quotes in the value become single ones, so say "hi" now is stored as say 'hi' now.
    EXPECT_EQ("", Run("makedvarserverinfo(\"scr_hostnote\", \"say \\\"hi\\\" now\");"));
    const Dvar *dvar = Dvar_FindVar("scr_hostnote");
    ASSERT_NE(nullptr, dvar);
    EXPECT_STREQ("say 'hi' now", dvar->current.string);
    EXPECT_EQ(0x4100, dvar->flags);
    EXPECT_STREQ("Script defined user info dvar", dvar->description);

    EXPECT_EQ("", Run("makedvarserverinfo(\"scr_hostnote\", \"other\");"));
    EXPECT_STREQ("say 'hi' now", Dvar_FindVar("scr_hostnote")->current.string);   // it keeps its value

    // For a dvar that already exists the call adds a flag and nothing more: it stays an int, keeps
    // 4 and ignores the 7. It does not get the 0x4000 that a dvar created by the builtin carries.
    Dvar_RegisterInt("scr_rounds", 4, 0, 10, 0, "");
    EXPECT_EQ("", Run("makedvarserverinfo(\"scr_rounds\", 7);"));
    EXPECT_EQ(4, Dvar_GetInt("scr_rounds"));
    EXPECT_EQ(0x100, Dvar_FindVar("scr_rounds")->flags);

    // A value made of several parts must be joined the way setdvar joins it, so the two results
    // are compared with each other and not with a fixed text. The check that it is not empty keeps
    // two blank strings from passing as equal.
    EXPECT_EQ("", Run("setdvar(\"scr_built\", &\"GAME_ROUND\", 3, \"x\");\n"
                      "makedvarserverinfo(\"scr_hostbuilt\", &\"GAME_ROUND\", 3, \"x\");"));
    EXPECT_STRNE("", Dvar_GetString("scr_hostbuilt"));
    EXPECT_STREQ(Dvar_GetString("scr_built"), Dvar_GetString("scr_hostbuilt"));
}

// The whole road of a level change: the builtin, the fade the frames run, and
// the map command at its end.
class LevelChangeFrameTest : public gframetest::GameFrameTest
{
protected:
    // The script has to be in place before the game initialises and loads the map's script. Its
    // main waits for a notify, which lets the test choose the moment of the level change.
    void BeforeInit() override
    {
        levelFiles.Write(
            {{"maps/testmap.gsc", "main()\n{\n\tlevel waittill(\"leave\");\n\tchangelevel(\"proving_ground\");\n}\n"}});
    }
};

ConsoleCommand g_spdevmapCmd;

TEST_F(LevelChangeFrameTest, ChangeLevelEndsInTheMapCommandAfterTheFade)
{
    static std::vector<std::string> s_ran;
    s_ran.clear();
    // The test puts its own handler behind the name, so the command is recorded and no map is
    // loaded. The list is static because a lambda without captures can still reach it.
    Cmd_AddCommand(
        "spdevmap", [] { s_ran.push_back(std::string(Cmd_Argv(0)) + " " + Cmd_Argv(1)); }, &g_spdevmapCmd);
    Dvar_SetBoolByName("sv_cheats", true);
    // The player is filled in by hand, as setplayer is not on offer here; without a living one
    // changelevel would quietly do nothing.
    GameEntity *player = &g_entities[0];
    player->inUse = 1;
    player->health = 100;
    player->classname = Scr_InternString("player", SCRIPTINSTANCE_SERVER, 1);

    G_ResetFrameHooks();   // the frame resumes the level's threads
    // This wakes the thread waiting in main; changelevel itself runs when a frame resumes that
    // thread.
    Scr_NotifyLevel(SCRIPTINSTANCE_SERVER, Scr_InternString("leave", SCRIPTINSTANCE_SERVER, 1), 0);

    int frames = 0;
    // The limit ends the loop when the command does not come, so a broken level change fails the
    // checks below instead of hanging.
    for (; frames < 100 && s_ran.empty(); ++frames)
    {
        RunFrame();
        // Running the buffer after every frame lets a command queued in that frame be seen at
        // once, which is what makes the frame count exact.
        Cbuf_Execute(0, 0);
    }
    EXPECT_EQ(std::vector<std::string>{"spdevmap proving_ground"}, s_ran);
    EXPECT_STREQ("proving_ground", level.nextMap);
    // One frame for the script plus 20 for the fade, which puts a frame at 1000 / 20 = 50 ms.
    EXPECT_EQ(21, frames);   // the first frame runs the script and begins the fade; it lasts 1000 ms
    EXPECT_EQ(4, Dvar_GetInt("g_reloading"));

    player->classname = 0;
    player->inUse = 0;
    Cmd_RemoveCommand("spdevmap");
}
}   // namespace
