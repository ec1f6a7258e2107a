// The movement runner's golden runs over the test level, checked for what
// each is for without depending on the exact numbers (the golden files hold
// those), and the runner's refusals of bad use and bad command files.
#include <gtest/gtest.h>

#include <windows.h>

#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "tests/support/test_run_program.h"

namespace
{
const std::string kMap = std::string(VRN_GAME_DIR) + "/main_shared/maps/proving_ground.d3dbsp";
const int kWorld = 1022, kNone = 1023;

struct RunResult
{
    DWORD status = 0xffffffffu;
    std::string out, err;
};

std::string ReadText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the runner with the arguments, its output and errors in files of the
// working folder; a run that does not end within a minute is stopped.
RunResult RunRunner(const std::string &args)
{
    SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
    const std::string outPath = "pmoverunner_test.out", errPath = "pmoverunner_test.err";
    HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileA(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    RunResult run;
    if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE)
    {
        ADD_FAILURE() << "cannot open the output files";
        return run;
    }
    PROCESS_INFORMATION pi;
    bool started = testproc::Start(VRN_PMOVERUNNER, args, nullptr, out, err, &pi);
    CloseHandle(out);
    CloseHandle(err);
    if (!started)
    {
        ADD_FAILURE() << "could not start " << VRN_PMOVERUNNER;
        return run;
    }
    if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0)
    {
        TerminateProcess(pi.hProcess, 99);
        WaitForSingleObject(pi.hProcess, 5000);
        ADD_FAILURE() << "the runner did not end: " << args;
    }
    GetExitCodeProcess(pi.hProcess, &run.status);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    run.out = ReadText(outPath);
    run.err = ReadText(errPath);
    return run;
}

std::string Quoted(const std::string &path)
{
    return "\"" + path + "\"";
}

// One output line of the runner.
struct State
{
    int time;
    float origin[3], velocity[3];
    unsigned flags;
    int ground, stance, water;
};

std::vector<State> ParseStates(const std::string &out)
{
    std::vector<State> states;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
    {
        State s;
        int n = sscanf(line.c_str(), "%d origin %f %f %f velocity %f %f %f flags 0x%x ground %d stance %d water %d",
                       &s.time, &s.origin[0], &s.origin[1], &s.origin[2], &s.velocity[0], &s.velocity[1],
                       &s.velocity[2], &s.flags, &s.ground, &s.stance, &s.water);
        EXPECT_EQ(n, 11) << line;
        if (n == 11)
            states.push_back(s);
    }
    return states;
}

// The run of runs/<name>.cmds over the test level; every command gives a line.
std::vector<State> RunOf(const std::string &name)
{
    const std::string commands = std::string(VRN_PMOVE_RUNS) + "/" + name + ".cmds";
    RunResult run = RunRunner(Quoted(kMap) + " " + Quoted(commands));
    EXPECT_EQ(run.status, 0u) << run.err;
    std::vector<State> states = ParseStates(run.out);
    std::istringstream text(ReadText(commands));
    size_t count = 0;
    std::string line;
    while (std::getline(text, line))
        count += !line.empty() && line[0] >= '0' && line[0] <= '9';
    EXPECT_EQ(states.size(), count) << run.out << run.err;
    EXPECT_GT(count, 0u) << commands;
    return states;
}

float MaxZ(const std::vector<State> &states)
{
    float z = -1e9f;
    for (const State &s : states)
        z = std::max(z, s.origin[2]);
    return z;
}

bool EverFlag(const std::vector<State> &states, unsigned flag)
{
    return std::any_of(states.begin(), states.end(), [flag](const State &s) { return (s.flags & flag) != 0; });
}

// The line of the command at the time (the run's last line when none is).
const State &At(const std::vector<State> &states, int time)
{
    auto it = std::find_if(states.begin(), states.end(), [time](const State &s) { return s.time == time; });
    EXPECT_NE(it, states.end()) << "no line at " << time;
    return it == states.end() ? states.back() : *it;
}

class PmoveRunsTest : public ::testing::Test
{
};

// The 18-unit flight (tops 18 to 90, the last step from y -428 to the wall)
// is climbed to its top; the 19-unit one stops the player at its first step
// (its face at y -300) on the floor.
TEST_F(PmoveRunsTest, EighteenUnitStairsClimbNineteenUnitStairsRefuse)
{
    std::vector<State> up = RunOf("stairs18");
    ASSERT_FALSE(up.empty());
    const State &top = up.back();
    EXPECT_NEAR(top.origin[2], 90, 0.5f);
    EXPECT_LT(top.origin[1], -428);
    EXPECT_EQ(top.ground, kWorld);

    std::vector<State> refused = RunOf("stairs19");
    // From the landing on the floor below the spawn point on, the player
    // stays on the floor.
    auto landed = std::find_if(refused.begin(), refused.end(), [](const State &s) { return s.ground == kWorld; });
    ASSERT_NE(landed, refused.end());
    EXPECT_LT(MaxZ(std::vector<State>(landed, refused.end())), 1.0f);
    const State &blocked = refused.back();
    EXPECT_GT(blocked.origin[1], -300 + 15 - 1);   // the box's front at the step's face
    EXPECT_LT(blocked.origin[1], -270);            // having walked up to it
    EXPECT_EQ(blocked.ground, kWorld);
}

// The ramp rises to 64 at its east end.
TEST_F(PmoveRunsTest, RampIsWalkedToItsTop)
{
    std::vector<State> states = RunOf("ramp");
    EXPECT_GE(MaxZ(states), 63.0f);
}

// Dropped onto the 60-degree slope, the player never stands on it, slides
// down west without a command and ends standing on the floor with its
// origin beyond the slope's foot (x 400).
TEST_F(PmoveRunsTest, SteepSlopeIsSlidDownToTheFloor)
{
    std::vector<State> states = RunOf("slope");
    ASSERT_FALSE(states.empty());
    bool onSlope = false;
    for (const State &s : states)
    {
        if (s.origin[2] > 2)
        {
            EXPECT_EQ(s.ground, kNone) << "stood on the slope at " << s.time;
            onSlope = onSlope || s.origin[0] < 470 - 5;
        }
    }
    EXPECT_TRUE(onSlope) << "never slid along the slope";
    const State &end = states.back();
    EXPECT_LT(end.origin[2], 1.0f);
    EXPECT_LT(end.origin[0], 400);
    EXPECT_EQ(end.ground, kWorld);
}

// Off the tower's edge the height follows gravity (800) from the first line
// without ground: z0 - z within 1 unit of 400 t^2 until the landing, which
// ends a fall of more than 200 units.
TEST_F(PmoveRunsTest, FallFromTheTowerFollowsGravityUntilLanding)
{
    std::vector<State> states = RunOf("fall");
    size_t start = 0;
    while (start < states.size() && states[start].ground != kWorld)
        ++start;   // settling onto the tower
    while (start < states.size() && states[start].ground == kWorld)
        ++start;
    ASSERT_LT(start, states.size()) << "never left the tower";
    const State &edge = states[start];
    size_t i = start + 1;
    for (; i < states.size() && states[i].ground == kNone; ++i)
    {
        const float t = (states[i].time - edge.time) * 0.001f;
        EXPECT_NEAR(edge.origin[2] - states[i].origin[2], 400 * t * t, 1.0f) << "at " << states[i].time;
    }
    ASSERT_LT(i, states.size()) << "never landed";
    EXPECT_EQ(states[i].ground, kWorld);
    EXPECT_GT(edge.origin[2] - states[i].origin[2], 200);
    EXPECT_LT(states[i].origin[2], 1.0f);
}

// A standing jump leaves the floor, rises most of "jump_height" and lands.
TEST_F(PmoveRunsTest, JumpRisesAndLands)
{
    std::vector<State> states = RunOf("jump");
    ASSERT_FALSE(states.empty());
    EXPECT_GT(MaxZ(states), 30.0f);
    EXPECT_TRUE(EverFlag(states, 0x4000));   // the jump's state
    EXPECT_EQ(states.back().ground, kWorld);
    EXPECT_LT(states.back().origin[2], 1.0f);
}

// Jump held from 550 to 2,500 ms takes off once, as in the game: the runner
// hands each step the previous command as it came, not as Pmove left it with
// the held jump taken out. Let go and pressed again at 2,700, it jumps again.
TEST_F(PmoveRunsTest, HeldJumpTakesOffOnce)
{
    std::vector<State> states = RunOf("jump_held");
    std::vector<int> takeOffs;
    for (size_t i = 1; i < states.size(); ++i)
        if (states[i - 1].ground == kWorld && states[i].ground == kNone)
            takeOffs.push_back(states[i].time);
    ASSERT_EQ(takeOffs.size(), 2u) << ::testing::PrintToString(takeOffs);
    EXPECT_EQ(takeOffs[0], 550);
    EXPECT_EQ(takeOffs[1], 2700);
    EXPECT_GT(MaxZ(states), 30.0f);
    EXPECT_EQ(states.back().ground, kWorld);
}

// Mantling onto the MANTLE_ON ledge (top 57, face at y 400) ends standing on
// it; over the MANTLE_OVER wall (y 440 to 456) ends on the floor behind it.
TEST_F(PmoveRunsTest, MantlesEndOnTheLedgeAndBehindTheWall)
{
    std::vector<State> on = RunOf("mantle_on");
    ASSERT_FALSE(on.empty());
    EXPECT_TRUE(EverFlag(on, 0x4)) << "never mantled";
    EXPECT_NEAR(on.back().origin[2], 57, 1.0f);
    EXPECT_GT(on.back().origin[1], 400);
    EXPECT_EQ(on.back().ground, kWorld);

    std::vector<State> over = RunOf("mantle_over");
    ASSERT_FALSE(over.empty());
    EXPECT_TRUE(EverFlag(over, 0x4)) << "never mantled";
    EXPECT_GT(over.back().origin[1], 456 + 15);
    EXPECT_LT(over.back().origin[2], 1.0f);
}

// In the pool (water to 96) the player swims at water level 3 or more all
// the time, and gets somewhere: slowly, since deep water's friction grows
// with the level (about 35 units a second at level 5).
TEST_F(PmoveRunsTest, SwimmingStaysAtWaterLevelThreeOrMore)
{
    std::vector<State> states = RunOf("swim");
    ASSERT_FALSE(states.empty());
    float farthest = 0;
    for (const State &s : states)
        farthest = std::max(farthest, fabsf(s.origin[0] + 400));
    auto shallow = std::find_if(states.begin(), states.end(), [](const State &s) { return s.water < 3; });
    EXPECT_TRUE(shallow == states.end()) << "water level " << shallow->water << " at " << shallow->time;
    EXPECT_GT(farthest, 25);
}

// The ladder on the east wall (face at x 504, up to 240, under the ceiling at
// 256): climbed at half the speed (190) times the view's climb factor, 1
// looking 45 degrees up and 0.625 looking level, from its foot, from the air
// against it and from a jump onto it; held on to without a move, off the
// floor, and climbed up to where the head meets the ceiling (z 186).
TEST_F(PmoveRunsTest, LadderIsClimbedAtTheViewsSpeedAndHeldOnTo)
{
    const unsigned kLadder = 0x8;
    struct Case
    {
        const char *run;
        int from, to;   // a stretch of climbing
        float speed;
    };
    const Case cases[] = {
        {"ladder", 1000, 2000, 95.0f},
        {"ladder_level", 1000, 2000, 59.375f},
        {"ladder_air", 1250, 2000, 95.0f},
        {"ladder_jump", 1250, 2000, 95.0f},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.run);
        std::vector<State> states = RunOf(c.run);
        ASSERT_FALSE(states.empty());
        const State &from = At(states, c.from), &to = At(states, c.to);
        EXPECT_NEAR((to.origin[2] - from.origin[2]) / ((to.time - from.time) * 0.001f), c.speed, 0.5f);
        for (const State *s : {&from, &to})
        {
            EXPECT_TRUE(s->flags & kLadder) << s->time;
            EXPECT_EQ(s->ground, kNone) << s->time;
            EXPECT_NEAR(s->origin[0], 504 - 15, 0.5f) << s->time;   // against its face
        }
    }

    // Up to the ceiling, then held there without a move.
    std::vector<State> up = RunOf("ladder");
    ASSERT_FALSE(up.empty());
    EXPECT_NEAR(MaxZ(up), 256 - 70, 0.5f);
    EXPECT_NEAR(up.back().origin[2], 256 - 70, 0.5f);
    EXPECT_TRUE(up.back().flags & kLadder);

    // Started in the air: the ladder holds the player from 500 ms on (the
    // first 300 ms are still the jump's), well above the floor, until the
    // climb starts at 1,050.
    std::vector<State> air = RunOf("ladder_air");
    ASSERT_FALSE(air.empty());
    const State &held = At(air, 500);
    EXPECT_GT(held.origin[2], 50.0f);
    for (const State &s : air)
    {
        EXPECT_EQ(s.ground, kNone) << s.time;
        if (s.time >= 500 && s.time <= 1000)
        {
            EXPECT_TRUE(s.flags & kLadder) << s.time;
            EXPECT_NEAR(s.origin[2], held.origin[2], 0.01f) << s.time;
        }
    }

    // The jump leaves the floor and the ladder takes the player in the air.
    std::vector<State> jump = RunOf("ladder_jump");
    auto grab = std::find_if(jump.begin(), jump.end(), [kLadder](const State &s) { return (s.flags & kLadder) != 0; });
    ASSERT_NE(grab, jump.end());
    EXPECT_TRUE(EverFlag(std::vector<State>(jump.begin(), grab), 0x4000)) << "never jumped";
    EXPECT_GT(grab->origin[2], 30.0f);
    EXPECT_EQ(grab->ground, kNone);
}

// Lying down before the crawl space facing it (north), the player crawls in
// under its slab (from y 400 on, 40 above the floor) at the prone speed,
// 0.15 of 190, staying prone on the floor all the way.
TEST_F(PmoveRunsTest, CrawlGoesUnderTheSlabAtTheProneSpeed)
{
    const int kProne = 1;
    std::vector<State> states = RunOf("crawl");
    ASSERT_FALSE(states.empty());
    const State &start = At(states, 1500), &from = At(states, 2000), &end = states.back();
    EXPECT_EQ(start.stance, kProne);
    EXPECT_NEAR((end.origin[1] - from.origin[1]) / ((end.time - from.time) * 0.001f), 190 * 0.15f, 0.5f);
    EXPECT_GT(end.origin[1] - start.origin[1], 80.0f);   // about 3 s of crawling
    EXPECT_GT(end.origin[1], 400 + 40);
    EXPECT_NEAR(end.origin[0], start.origin[0], 0.01f);
    for (const State &s : states)
    {
        if (s.time < start.time)
            continue;
        EXPECT_EQ(s.stance, kProne) << s.time;
        EXPECT_EQ(s.ground, kWorld) << s.time;
        EXPECT_LT(s.origin[2], 1.0f) << s.time;
    }
}

// Bad use and unreadable files end with 2, a bad command line with 1 and its
// number; nothing runs then.
TEST(PmoveRunnerErrorsTest, RefusesBadUseFilesAndLines)
{
    CreateDirectoryA("pmoverunner_files", nullptr);
    auto write = [](const std::string &name, const std::string &text)
    {
        std::string path = "pmoverunner_files/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return Quoted(path);
    };
    const std::string good = write("good.cmds", "# fine\n50 0 0 0 0 90 0\n");
    struct Case
    {
        std::string args;
        DWORD status;
        std::string message;
    } cases[] = {
        {Quoted(kMap), 2, "usage: pmoverunner [--client] [--weapons <folder>] <map file> <command file>"},
        {"--server " + Quoted(kMap) + " " + good, 2, "usage:"},
        {"--weapons", 2, "usage:"},
        {Quoted(kMap) + " " + good + " extra", 2, "usage:"},
        {"pmoverunner_files/none.d3dbsp " + good, 2, "cannot read the map 'pmoverunner_files/none.d3dbsp'"},
        {Quoted(kMap) + " pmoverunner_files/none.cmds", 2, "cannot read the command file"},
        // A map that is not one: the loader's refusal.
        {write("bad.d3dbsp", "IBSP but not a map") + " " + good, 2, "pmoverunner_files/bad.d3dbsp: "},
        {Quoted(kMap) + " " + write("short.cmds", "# a\n50 0 0 0 0 90 0\n100 0 0 0\n"), 1,
         "short.cmds:3: a command is: time buttons forward right pitch yaw roll"},
        {Quoted(kMap) + " " + write("move.cmds", "50 0 128 0 0 0 0\n"), 1, "move.cmds:1: the forward and right"},
        {Quoted(kMap) + " " + write("time.cmds", "\n\n-5 0 0 0 0 0 0\n"), 1, "time.cmds:3: the time"},
        {Quoted(kMap) + " " + write("buttons.cmds", "50 jump 0 0 0 0 0\n"), 1, "buttons.cmds:1: the buttons"},
        {Quoted(kMap) + " " + write("angle.cmds", "50 0 0 0 0 nan 0\n"), 1, "angle.cmds:1: the view angles"},
        {Quoted(kMap) + " " + write("late.cmds", "50 0 0 0 0 0 0\norigin 0 0 0\n"), 1,
         "late.cmds:2: origin comes before the first command"},
        {Quoted(kMap) + " " + write("origin.cmds", "origin 1 2\n"), 1, "origin.cmds:1: origin takes three numbers"},
        // The runner's own statements.
        {Quoted(kMap) + " " + write("given.cmds", "weapon smg 30 90\n50 0 0 0 0 0 0\n"), 2,
         "given.cmds gives weapons: name their folder with --weapons <folder>"},
        {"--weapons pmoverunner_files/nofolder " + Quoted(kMap) + " " + write("given2.cmds", "weapon smg 30 90\n"), 2,
         "pmoverunner_files/nofolder is not a folder of weapon files"},
        {"--weapons " + Quoted(VRN_PMOVE_WEAPONS) + " " + Quoted(kMap) + " " +
             write("nofile.cmds", "weapon no_such_gun 1 1\n50 0 0 0 0 0 0\n"),
         2, "no weapon file weapons/sp/no_such_gun in "},
        {Quoted(kMap) + " " + write("weapon.cmds", "\nweapon smg 30\n"), 1,
         "weapon.cmds:2: weapon needs a name, a clip and a reserve"},
        {Quoted(kMap) + " " + write("path.cmds", "weapon ../smg 30 90\n"), 1,
         "path.cmds:1: the weapon name is not a plain file name"},
        {Quoted(kMap) + " " + write("clip.cmds", "weapon smg 1000 90\n"), 1,
         "clip.cmds:1: clip and reserve are whole numbers from 0 to 999"},
        {Quoted(kMap) + " " + write("perk.cmds", "perk specialty_nothing\n"), 1,
         "perk.cmds:1: unknown perk \"specialty_nothing\""},
        {Quoted(kMap) + " " + write("lateperk.cmds", "50 0 0 0 0 0 0\nperk specialty_rof\n"), 1,
         "lateperk.cmds:2: \"perk\" comes before the first command"},
        {Quoted(kMap) + " " + write("select.cmds", "select smg\n"), 1,
         "select.cmds:1: select names a weapon not given before it"},
        {Quoted(kMap) + " " + write("dvar.cmds", "dvar no_such_dvar 1\n50 0 0 0 0 0 0\n"), 1,
         "dvar.cmds:1: unknown dvar \"no_such_dvar\""},
        // A line after a runner statement keeps its number.
        {Quoted(kMap) + " " + write("after.cmds", "perk specialty_rof\n50 0 0 0\n"), 1, "after.cmds:2: a command is"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.args);
        RunResult run = RunRunner(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// The README's two examples run without an error line: the level's static
// models load from the game folder, the weapons from their folder.
TEST(PmoveRunnerExamplesTest, RunWithoutErrorLines)
{
    const std::string runs = std::string(VRN_PMOVE_RUNS) + "/";
    const std::string examples[] = {
        Quoted(kMap) + " " + Quoted(runs + "stairs18.cmds"),
        "--weapons " + Quoted(VRN_PMOVE_WEAPONS) + " " + Quoted(kMap) + " " + Quoted(runs + "weapon_hip_spread.cmds"),
    };
    for (const std::string &args : examples)
    {
        SCOPED_TRACE(args);
        RunResult run = RunRunner(args);
        EXPECT_EQ(run.status, 0u) << run.err;
        EXPECT_FALSE(run.out.empty());
        EXPECT_EQ(run.err.find("ERROR"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("not found"), std::string::npos) << run.err;
    }
}

// The client's row of callbacks moves the player exactly as the server's.
TEST(PmoveRunnerSidesTest, ClientRowGivesTheServerRowsOutput)
{
    const std::string commands = Quoted(std::string(VRN_PMOVE_RUNS) + "/mantle_on.cmds");
    RunResult server = RunRunner(Quoted(kMap) + " " + commands);
    RunResult client = RunRunner("--client " + Quoted(kMap) + " " + commands);
    ASSERT_EQ(server.status, 0u) << server.err;
    ASSERT_EQ(client.status, 0u) << client.err;
    EXPECT_FALSE(server.out.empty());
    EXPECT_EQ(server.out, client.out);
}

// A dvar statement is in force from the first command: a lower jump height
// gives a lower jump.
TEST(PmoveRunnerSettingsTest, DvarStatementSetsTheDvarForTheRun)
{
    CreateDirectoryA("pmoverunner_files", nullptr);
    const std::string jump = ReadText(std::string(VRN_PMOVE_RUNS) + "/jump.cmds");
    std::ofstream("pmoverunner_files/lowjump.cmds", std::ios::binary) << "dvar jump_height 10\n" << jump;
    RunResult normal = RunRunner(Quoted(kMap) + " " + Quoted(std::string(VRN_PMOVE_RUNS) + "/jump.cmds"));
    RunResult low = RunRunner(Quoted(kMap) + " pmoverunner_files/lowjump.cmds");
    ASSERT_EQ(normal.status, 0u) << normal.err;
    ASSERT_EQ(low.status, 0u) << low.err;
    std::vector<State> normalStates = ParseStates(normal.out), lowStates = ParseStates(low.out);
    ASSERT_EQ(normalStates.size(), lowStates.size());
    // The jump is pressed at 550 ms, after the fall from the spawn point.
    ASSERT_GT(lowStates.size(), 12u);
    const float floor = lowStates[9].origin[2];
    EXPECT_EQ(lowStates[9].ground, kWorld);
    auto highest = [](const std::vector<State> &states)
    { return MaxZ(std::vector<State>(states.begin() + 10, states.end())); };
    EXPECT_GT(highest(normalStates), floor + 30.0f);
    EXPECT_LT(highest(lowStates), floor + 12.0f);
    EXPECT_GT(highest(lowStates), floor + 5.0f);
}

// The start: the level's spawn point unless the file gives an origin.
TEST(PmoveRunnerStartTest, StartsAtTheSpawnPointOrTheGivenOrigin)
{
    CreateDirectoryA("pmoverunner_files", nullptr);
    std::ofstream("pmoverunner_files/spawn.cmds", std::ios::binary) << "50 0 0 0 0 90 0\n";
    std::ofstream("pmoverunner_files/placed.cmds", std::ios::binary)
        << "origin 300 100 0\nangles 0 45 0\n50 0 0 0 0 45 0\n";
    RunResult spawn = RunRunner(Quoted(kMap) + " pmoverunner_files/spawn.cmds");
    ASSERT_EQ(spawn.status, 0u) << spawn.err;
    std::vector<State> s = ParseStates(spawn.out);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].time, 50);
    EXPECT_NEAR(s[0].origin[0], 0, 0.01f);   // "info_player_start" at 0 -200 16
    EXPECT_NEAR(s[0].origin[1], -200, 0.01f);
    EXPECT_LE(s[0].origin[2], 16.0f);
    EXPECT_GT(s[0].origin[2], 14.0f);
    RunResult placed = RunRunner(Quoted(kMap) + " pmoverunner_files/placed.cmds");
    ASSERT_EQ(placed.status, 0u) << placed.err;
    s = ParseStates(placed.out);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_NEAR(s[0].origin[0], 300, 0.01f);
    EXPECT_NEAR(s[0].origin[1], 100, 0.01f);
}
}   // namespace
