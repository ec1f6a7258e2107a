// The server's services to the game: skeleton memory that refuses instead of
// handing out a frame's memory twice, the statistics and their 'N'
// commands, the game-mode dvars and game type, the skill's player values
// and the developer save.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "animation/animation.h"
#include "game/g_local.h"
#include "server/sv_local.h"
#include "tests/server/sv_test_env.h"
#include "tests/support/test_console.h"
#include "tests/support/test_sv_ring.h"

namespace
{
class ServerServicesTest : public svtest::SlotsTest
{
protected:
    // Counts in all the console text since it was last cleared, so a test that spans two frames
    // sees the sum. The search moves one character past a match to avoid finding it again.
    static int Warnings()
    {
        int count = 0;
        for (size_t at = 0; (at = testconsole::g_console.find("SV_SKEL_MEMORY_SIZE exceeded", at)) != std::string::npos;
             ++at)
            ++count;
        return count;
    }
    // The tests share one process and the commands stay registered, so the static flag lets
    // whichever test comes first add them.
    static void AddServiceCommandsOnce()
    {
        static bool added;
        if (!added)
            SV_AddGameServiceCommands();
        added = true;
    }
};

TEST_F(ServerServicesTest, SkeletonMemoryRefusesWhatDoesNotFitAndWarnsOnceAFrame)
{
    SV_AdvanceSkeletonFrame();
    char *first = static_cast<char *>(SV_AllocSkelMemory(1));
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(0u, (uintptr_t)first % 16);
    EXPECT_EQ(16, SV_GetSkeletonMemoryUsed());
    // The request for 1 byte was rounded up to 16, so this one fills the region to its last byte.
    char *rest = static_cast<char *>(SV_AllocSkelMemory(SV_SKEL_MEMORY_USABLE - 16));
    ASSERT_NE(nullptr, rest);
    EXPECT_EQ(16, rest - first);
    EXPECT_EQ(SV_SKEL_MEMORY_USABLE, SV_GetSkeletonMemoryUsed());
    const uint32_t frame = SV_GetSkeletonFrame();
    // Full: two more requests are refused, with one warning, and the frame's
    // memory is not handed out again.
    EXPECT_EQ(nullptr, SV_AllocSkelMemory(16));
    EXPECT_EQ(nullptr, SV_AllocSkelMemory(1));
    EXPECT_EQ(1, Warnings());
    EXPECT_EQ(frame, SV_GetSkeletonFrame());
    EXPECT_EQ(SV_SKEL_MEMORY_USABLE, SV_GetSkeletonMemoryUsed());

    // The next frame starts from the beginning; one request above the whole
    // region is refused with that frame's warning.
    SV_AdvanceSkeletonFrame();
    EXPECT_EQ(nullptr, SV_AllocSkelMemory(SV_SKEL_MEMORY_USABLE + 1));
    // Rounding this size up to a multiple of 16 would overflow an int, so the refusal must not
    // depend on the rounded value.
    EXPECT_EQ(nullptr, SV_AllocSkelMemory(0x7FFFFFFF));
    EXPECT_EQ(2, Warnings());
    EXPECT_EQ(first, SV_AllocSkelMemory(SV_SKEL_MEMORY_USABLE));
    EXPECT_EQ(nullptr, SV_AllocSkelMemory(-1));
}

TEST_F(ServerServicesTest, BonesAreCalculatedOncePerGeneration)
{
    static DObj obj;
    memset(&obj, 0, sizeof(obj));
    // A bone takes 32 bytes, so the skeleton of 40 costs 1280 bytes of the frame's memory, taken
    // at the first question and not at the later ones.
    obj.numBones = 40;
    SV_AdvanceSkeletonFrame();
    // First ask: a skeleton of this generation, nothing calculated yet.
    EXPECT_FALSE(SV_DObjIsBoneCalculated(33, &obj));
    ASSERT_NE(nullptr, obj.skel.mat);
    EXPECT_EQ(SV_GetSkeletonFrame(), obj.skel.timeStamp);
    EXPECT_EQ(40 * 32, SV_GetSkeletonMemoryUsed());
    // Bones are counted from the top bit of a word: bone 33 is in word 33 / 32 = 1 at place 33 %
    // 32 = 1, hence bit 30, while bone 32 is the top bit.
    obj.skel.partBits[DOBJ_SKEL_CALC][1] = 1u << (31 - 1);   // bone 33
    EXPECT_TRUE(SV_DObjIsBoneCalculated(33, &obj));
    EXPECT_FALSE(SV_DObjIsBoneCalculated(32, &obj));
    // The top two bits of the second word are bones 32 and 33. All the bones asked for must be
    // calculated, so the answer stays false until 32 is marked as well.
    const uint32_t both[4] = {0, 0xC0000000u, 0, 0};
    EXPECT_FALSE(SV_DObjAreBonesCalculated(&obj, both));
    obj.skel.partBits[DOBJ_SKEL_CALC][1] |= 0x80000000u;
    EXPECT_TRUE(SV_DObjAreBonesCalculated(&obj, both));
    EXPECT_EQ(40 * 32, SV_GetSkeletonMemoryUsed()) << "one skeleton a generation";

    // A new generation clears what was calculated.
    SV_AdvanceSkeletonFrame();
    // The object still holds the last generation's skeleton and marks at this point. The question
    // itself notices the old time stamp, gives the object a new skeleton and clears the marks.
    EXPECT_FALSE(SV_DObjIsBoneCalculated(33, &obj));
    EXPECT_EQ(0u, obj.skel.partBits[DOBJ_SKEL_CALC][1]);
}

TEST_F(ServerServicesTest, StatisticsAreStoredByWidthAndSentWhenTheyChange)
{
    ServerClient *cl = SV_ClientSlot(1);
    cl->state = SV_CS_ACTIVE;
    // Below 2000 a statistic is stored in one byte, from 2000 to 3497 in an int. Here 0x1FF is cut
    // to 0xFF in storage, while the command that is sent carries the full 511.
    SV_SetClientStat(1, 12, 0x1FF);
    SV_SetClientStat(1, 1999, 7);
    SV_SetClientStat(1, 2000, -70000);
    SV_SetClientStat(1, 3497, 9);
    SV_SetClientStat(1, 3497, 9);   // unchanged: nothing sent
    SV_SetClientStat(1, 3498, 5);
    SV_SetClientStat(1, -1, 5);
    EXPECT_EQ(0xFF, SV_GetClientStat(1, 12));
    EXPECT_EQ(7, SV_GetClientStat(1, 1999));
    EXPECT_EQ(-70000, SV_GetClientStat(1, 2000));
    EXPECT_EQ(9, SV_GetClientStat(1, 3497));
    EXPECT_EQ(0, SV_GetClientStat(1, 3498));
    EXPECT_EQ(0, SV_GetClientStat(SV_MAX_CLIENTS, 12));
    // The bytes start 4 into the block and the ints follow them at 4 + 2000 = 2004. Statistic 3497
    // is int number 1497, at offset 2004 + 4 * 1497 = 7992.
    EXPECT_EQ(0xFF, cl->stats[4 + 12]);
    int word;
    memcpy(&word, cl->stats + 2004 + 4 * 1497, 4);
    EXPECT_EQ(9, word);
    EXPECT_EQ((std::vector<std::string>{"N 12 511", "N 1999 7", "N 2000 -70000", "N 3497 9"}),
              testsvring::Texts(1));
}

TEST_F(ServerServicesTest, GameModeDvarsFollowTheGameTypeAndTheMap)
{
    for (const char *name : {"ui_gametype", "ui_mapname", "onlinegame"})
    {
        if (!Dvar_FindVar(name))
            Dvar_RegisterString(name, "", 0, "test");
    }
    // Zombie mode goes with "zom", or with an offline "cmp" on the undead map. Arcade mode is
    // cleared in all but the online "cmp" and "other" cases.
    const struct
    {
        const char *gametype, *map, *online;
        const char *arcade, *zombie;
    } cases[] = {
        {"zom", "map", "0", "0", "1"},
        {"cmp", "map", "0", "0", "0"},
        {"cmp", "Map_UNDEAD_Two", "0", "0", "1"},
        {"zom", "map", "1", "0", "1"},
        {"cmp", "map", "1", "1", "0"},     // online "cmp": arcade mode is left
        {"other", "map", "1", "1", "1"},   // online, another type: neither changes
    };
    Dvar_SetStringByName("arcademode", "1");
    Dvar_SetStringByName("zombiemode", "1");
    for (const auto &c : cases)
    {
        SCOPED_TRACE(std::string(c.gametype) + " " + c.map + " " + c.online);
        Dvar_SetStringByName("arcademode", "1");
        // The start value is the opposite of what the game type alone calls for, "0" for "zom" and
        // "1" for "cmp", so the plain cases fail if the dvar is not written. For "other" it
        // becomes "1" below, which must survive the call.
        Dvar_SetStringByName("zombiemode", strcmp(c.gametype, "cmp") ? "0" : "1");
        if (!strcmp(c.gametype, "other"))
            Dvar_SetStringByName("zombiemode", "1");
        Dvar_SetStringByName("ui_gametype", c.gametype);
        Dvar_SetStringByName("ui_mapname", c.map);
        Dvar_SetStringByName("onlinegame", c.online);
        SV_SetGameModeDvars();
        EXPECT_STREQ(c.arcade, Dvar_GetString("arcademode"));
        EXPECT_STREQ(c.zombie, Dvar_GetString("zombiemode"));
    }
    Dvar_SetStringByName("onlinegame", "0");
    Dvar_SetStringByName("ui_mapname", "");

    // The game type: an unknown one becomes "cmp" (the message says "dm"); a
    // known one is kept in lower case.
    Dvar_SetStringByName("ui_gametype", "DM");
    testconsole::g_console.clear();
    SV_InitGameType();
    EXPECT_STREQ("cmp", Dvar_GetString("g_gametype"));
    EXPECT_NE(std::string::npos,
              testconsole::g_console.find("g_gametype dm is not a valid gametype, defaulting to dm\n"));
    Dvar_SetStringByName("ui_gametype", "ZOM");
    SV_InitGameType();
    EXPECT_STREQ("zom", Dvar_GetString("g_gametype"));

    // A running server's restart that keeps the players' data keeps the game
    // type of the last spawn; without that flag the menus' type is taken.
    char wasType[sizeof(sv.gametype)];
    I_strncpyz(wasType, sv.gametype, sizeof(wasType));
    const bool wasRunning = Dvar_GetBool("sv_running");
    Dvar_SetBoolByName("sv_running", true);
    I_strncpyz(sv.gametype, "zom", sizeof(sv.gametype));
    Dvar_SetStringByName("ui_gametype", "cmp");
    // The last spawn says "zom" and the menus say "cmp", so the result shows which of the two was
    // taken; for the second call only this flag changes.
    level.keepPersistent = 1;
    SV_InitGameType();
    EXPECT_STREQ("zom", Dvar_GetString("g_gametype"));
    level.keepPersistent = 0;
    SV_InitGameType();
    EXPECT_STREQ("cmp", Dvar_GetString("g_gametype"));
    Dvar_SetBoolByName("sv_running", wasRunning);
    I_strncpyz(sv.gametype, wasType, sizeof(sv.gametype));
    Dvar_SetStringByName("ui_gametype", "");
}
TEST_F(ServerServicesTest, APositionOfTheLast400MillisecondsIsTakenBetweenFrames)
{
    if (!Dvar_FindVar("sv_fps"))
        Dvar_RegisterInt("sv_fps", 20, 10, 1000, 0, "Server frames per second");
    Dvar_SetIntByName("sv_fps", 20);
    memset(&g_clients[0], 0, sizeof(g_clients[0]));
    ServerClient *cl = SV_ClientSlot(0);
    cl->state = SV_CS_ACTIVE;
    PlayerState &ps = g_clients[0].ps;
    // Positions are recorded for a live player who is not following another. The end of the test
    // breaks this once with stats[0] at 0 and once with the flag 2, and either way no position is
    // found.
    ps.stats[0] = 100;
    ps.otherFlags = 4;
    const int start = svs.time;
    // Ten frames of 50 ms, moving 10 units in x each.
    for (int frame = 0; frame < 10; ++frame)
    {
        svs.time = start + 50 * frame;
        ps.origin[0] = 10.0f * frame;
        SV_RecordClientPositions();
    }
    const int now = svs.time;
    const struct
    {
        int age;
        bool found;
        float x;
    } cases[] = {
        {0, true, 90}, {-30, true, 90},   // later than the server time: the current origin
        {25, true, 85}, {50, true, 80}, {400, true, 10}, {410, true, 8}, {450, true, 0},
        {451, false, 0},                  // more than 400 ms and one frame back
    };
    // The newest record has x = 90. An age of 25 lies halfway between 90 and 80 and gives 85. An
    // age of 410 lies 10 of 50 ms beyond the record with x = 10, so 10 - 10 * 10 / 50 = 8. An age
    // of 450 reaches the oldest record, and 451 lies before it.
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.age);
        // Set to -1 so that a position left unwritten cannot pass as the 0 expected at age 450.
        float out[3] = {-1, -1, -1};
        ASSERT_EQ(c.found, SV_GetClientPositionAtTime(0, now - c.age, out));
        if (c.found)
        {
            EXPECT_FLOAT_EQ(c.x, out[0]);
        }
    }
    // A frame without a live player state starts the record again.
    ps.stats[0] = 0;
    svs.time = now + 50;
    SV_RecordClientPositions();
    float out[3];
    EXPECT_FALSE(SV_GetClientPositionAtTime(0, now, out));
    ps.stats[0] = 100;
    ps.otherFlags = 4 | 2;   // following another player
    svs.time = now + 100;
    SV_RecordClientPositions();
    EXPECT_FALSE(SV_GetClientPositionAtTime(0, svs.time, out));
    EXPECT_FALSE(SV_GetClientPositionAtTime(1, svs.time, out)) << "a free slot";
    svs.time = start;
    memset(&g_clients[0], 0, sizeof(g_clients[0]));
}

TEST_F(ServerServicesTest, DevSaveQueuesTheNameWithoutItsExtension)
{
    if (!Dvar_FindVar("g_reloading"))
        Dvar_RegisterInt("g_reloading", 0, 0, 4, 0, "reloading");
    if (!Dvar_FindVar("sv_cheats"))
        Dvar_RegisterBool("sv_cheats", false, 0, "cheats");
    AddServiceCommandsOnce();
    if (!Dvar_FindVar("sv_running"))
        Dvar_RegisterBool("sv_running", false, DVAR_READ_ONLY, "running");
    const int wasState = sv.state;
    const bool wasRunning = Dvar_GetInt("sv_running") != 0;
    SV_ClearSaveQueue();
    // The first four cases break one condition apiece, so the printed message belongs to that one.
    // The extension is cut at the last dot: "a.b.c" is queued as "a.b".
    const struct
    {
        bool running, cheats;
        int reloading;
        const char *command;
        const char *printed;
        const char *queued;
    } cases[] = {
        {false, true, 0, "devsave save1.svg", "Game is not running.\n", nullptr},
        {true, false, 0, "devsave save1.svg", "Saving games from the console is cheat protected.\n", nullptr},
        {true, true, 1, "devsave save1.svg", "savegame request ignored\n", nullptr},
        {true, true, 0, "devsave", "syntax: devsave <name>\n", nullptr},
        {true, true, 0, "devsave save1.svg", "", "save1"},
        {true, true, 0, "devsave a.b.c \"my save\"", "", "a.b"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.command);
        SV_ClearSaveQueue();
        Dvar_SetBoolByName("sv_running", c.running);
        sv.state = c.running ? SS_GAME : SS_DEAD;
        Dvar_SetBoolByName("sv_cheats", c.cheats);
        Dvar_SetIntByName("g_reloading", c.reloading);
        testconsole::g_console.clear();
        Cmd_ExecuteServerString(c.command);
        // The whole console is compared, so a request that is accepted must print nothing.
        EXPECT_EQ(c.printed, testconsole::g_console);
        if (!c.queued)
        {
            EXPECT_EQ(0, SV_GetQueuedSaveCount());
            continue;
        }
        ASSERT_EQ(1, SV_GetQueuedSaveCount());
        EXPECT_STREQ(c.queued, SV_GetQueuedSave(0)->name);
    }
    // The last case's save is still in the queue after the loop. This check relies on that case
    // staying last, as the quoted words are its description.
    EXPECT_STREQ("my save", SV_GetQueuedSave(0)->description);
    Dvar_SetBoolByName("sv_cheats", false);
    Dvar_SetIntByName("g_reloading", 0);
    Dvar_SetBoolByName("sv_running", wasRunning);
    sv.state = wasState;
    SV_ClearSaveQueue();
}
// Each difficulty command sets the skill, and the skill the player's damage
// scale (100 over the skill's health) and invulnerable time before death.
TEST_F(ServerServicesTest, StringUsagePrintsTheFreeBucketsOfEverySubtree)
{
    AddServiceCommandsOnce();
    testconsole::g_console.clear();
    Cmd_ExecuteServerString("stringUsage");
    for (int k = 0; k < 17; ++k)
        EXPECT_NE(std::string::npos, testconsole::g_console.find(std::to_string(k) + " subtree has ")) << k;
    EXPECT_EQ(std::string::npos, testconsole::g_console.find("17 subtree has "));
}

TEST_F(ServerServicesTest, DifficultyCommandsSetTheSkillsPlayerValues)
{
    svtest::StartServerDvarsOnce();
    const int wasSkill = Dvar_GetInt("g_gameskill");
    const struct
    {
        const char *command;
        int skill;
        float damageMultiplier;
        int invulnerableTime;
    } cases[] = {
        {"difficultyEasy", 0, 100.0f / 500.0f, 4000},
        {"difficultyMedium", 1, 100.0f / 275.0f, 1000},
        {"difficultyHard", 2, 100.0f / 165.0f, 100},
        {"difficultyFu", 3, 100.0f / 115.0f, 100},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.command);
        Dvar_SetIntByName("g_player_maxhealth", 250);
        Cmd_ExecuteServerString(c.command);
        EXPECT_EQ(c.skill, Dvar_GetInt("g_gameskill"));
        // Less health means a larger scale: 100 / 500 = 0.2 for the easiest skill and 100 / 115,
        // about 0.87, for the hardest. The expected values rest on the health dvars still being
        // 500, 275, 165 and 115.
        EXPECT_EQ(c.damageMultiplier, Dvar_FindVar("player_damageMultiplier")->current.value);
        EXPECT_EQ(c.invulnerableTime, Dvar_GetInt("player_deathInvulnerableTime"));
        EXPECT_EQ(100, Dvar_GetInt("g_player_maxhealth"));
    }
    // A skill the commands never set counts as the last.
    Dvar_SetIntByName("g_gameskill", 0);
    // Skill 0 takes its health from this dvar when the skill is applied, not earlier: 100 / 200 =
    // 0.5.
    Dvar_SetIntByName("player_healthEasy", 200);
    SV_ApplyGameSkill();
    EXPECT_EQ(0.5f, Dvar_FindVar("player_damageMultiplier")->current.value);
    Dvar_SetIntByName("player_healthEasy", 500);
    Dvar_SetIntByName("g_gameskill", wasSkill);
    SV_ApplyGameSkill();
}

// The shaped triggers measure a box from its centre: the cylinder is touched
// over its height within the box's half width of its radius; the
// disk is touched by a box within its bounds and wholly outside its circle
// (bounds radius - 64).
TEST(ServerEntityContact, ShapedTriggersMeasureTheBoxFromItsCentre)
{
    // The flags 0x21 select the cylinder and 0x41 the disk. The cylinder has a radius of 64 and
    // spans z from 50 to 178; the disk's circle has a radius of 264 - 64 = 200.
    static GameEntity cylinder;
    cylinder.svFlags = 0x21;
    cylinder.currentOrigin = {100, 0, 50};
    cylinder.mins = {-64, -64, 0};
    cylinder.maxs = {64, 64, 128};
    static GameEntity disk;
    disk.svFlags = 0x41;
    disk.currentOrigin = {0, 0, 0};
    disk.mins = {-264, -264, -100000};
    disk.maxs = {264, 264, 100000};
    struct Case
    {
        const char *what;
        const GameEntity *ent;
        Vec3 centre;
        float half;   // of the box, in every direction
        int touching;
    } cases[] = {
        {"cylinder: a point inside", &cylinder, {130, 10, 100}, 0, 1},
        {"cylinder: a point below it", &cylinder, {100, 0, 40}, 0, 0},
        {"cylinder: a point above it", &cylinder, {100, 0, 190}, 0, 0},
        {"cylinder: a point on the radius", &cylinder, {164, 0, 100}, 0, 0},
        {"cylinder: a box whose centre is within its half width", &cylinder, {175, 0, 100}, 16, 1},
        {"cylinder: a box whose corner reaches in but not its centre", &cylinder, {160, 60, 100}, 16, 0},
        {"disk: a point inside the circle", &disk, {100, 0, 0}, 0, 0},
        {"disk: a point on the circle", &disk, {200, 0, 0}, 0, 1},
        {"disk: a box across the circle", &disk, {210, 0, 0}, 15, 0},
        {"disk: a box wholly outside the circle", &disk, {0, 230, 0}, 15, 1},
        {"disk: a box outside its bounds", &disk, {300, 0, 0}, 15, 0},
    };
    // The cylinder's limit is its radius plus the half width: a centre 75 away is within 64 + 16 =
    // 80, while one 60 off on both axes is about 84.9 away. A distance equal to the limit does not
    // touch. For the disk the half width is taken off: 210 - 15 = 195 is inside the circle of 200,
    // 230 - 15 = 215 is outside. A point at exactly 200 counts as outside.
    for (const Case &c : cases)
    {
        const float mins[3] = {c.centre.x - c.half, c.centre.y - c.half, c.centre.z - c.half};
        const float maxs[3] = {c.centre.x + c.half, c.centre.y + c.half, c.centre.z + c.half};
        EXPECT_EQ(c.touching, SV_EntityContact(mins, maxs, c.ent)) << c.what;
    }
}

} // namespace
