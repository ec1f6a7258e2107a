// The frame's order: parents before children, each entity once a frame;
// trigger notifies in passes; timed radius damage; thinks; event carriers;
// and a level start in tool mode.
#include "tests/game/g_frame_fixture.h"

#include <float.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "ai/ai.h"
#include "game/client/g_cmds.h"
#include "game/g_taglink.h"
#include "game/save/g_save_local.h"
#include "tests/support/test_console.h"

using namespace gframetest;

namespace
{
TEST_F(GameFrameTest, ParentsRunFirstAndEachEntityOnceAFrame)
{
    // Missiles beyond the range entity states carry are removed the first
    // time they run, each with its own position in the removal line.
    GameEntity *ents[6];
    for (GameEntity *&ent : ents)
    {
        ent = SpawnMissile();
        ent->currentOrigin = {200000.0f + (float)ent->s.number, 0, 0};
    }
    ASSERT_EQ(4, ents[0]->s.number);
    // 4 hangs on 9 (a higher slot), 6 on 4: 9 runs before 4, 4 before 6.
    ASSERT_TRUE(G_EntLinkTo(ents[0], ents[5], 0));
    ASSERT_TRUE(G_EntLinkTo(ents[2], ents[0], 0));

    testconsole::g_console.clear();
    Sys_SetConsoleCapture(testconsole::CaptureConsole);
    RunFrame();
    RunFrame();
    Sys_SetConsoleCapture(nullptr);
    std::vector<int> order;
    for (const std::string &line : testconsole::Lines(testconsole::g_console))
    {
        float x = 0;
        if (sscanf(line.c_str(), "Removing missile at position  ( %f,", &x) == 1)
            order.push_back((int)(x - 200000.0f + 0.5f));
    }
    EXPECT_EQ((std::vector<int>{9, 4, 5, 6, 7, 8}), order);
    EXPECT_EQ(-1, level.runningEntity);
    for (GameEntity *ent : ents)
        EXPECT_FALSE(ent->inUse);
}

TEST_F(GameFrameTest, ASecondTriggerNotifyArrivesInALaterPassAfterTheWokenThreads)
{
    GameEntity *target = G_Spawn();
    GameEntity *other = G_Spawn();
    GameEntity *triggerA = G_Spawn();
    GameEntity *triggerB = G_Spawn();
    GameEntity *gone = G_Spawn();
    G_AddTriggerNotify(target, triggerA);
    G_AddTriggerNotify(target, triggerB);
    G_AddTriggerNotify(other, triggerA);
    G_AddTriggerNotify(gone, triggerA);
    G_FreeEntity(gone);   // its record names a slot that was freed since

    RunFrame();
    const std::string first =
        "notify " + std::to_string(target->s.number) + " trigger " + std::to_string(triggerA->s.number);
    const std::string second =
        "notify " + std::to_string(target->s.number) + " trigger " + std::to_string(triggerB->s.number);
    const std::string others =
        "notify " + std::to_string(other->s.number) + " trigger " + std::to_string(triggerA->s.number);
    std::vector<std::string> expected = {first, others, "threads", second, "threads"};
    ASSERT_GE(g_scriptLog.size(), expected.size());
    EXPECT_EQ(expected, std::vector<std::string>(g_scriptLog.begin(), g_scriptLog.begin() + 5));
    for (size_t i = 5; i < g_scriptLog.size(); ++i)
        EXPECT_EQ("threads", g_scriptLog[i]);

    // Delivered: the next frame sends nothing again.
    g_scriptLog.clear();
    RunFrame();
    for (const std::string &line : g_scriptLog)
        EXPECT_EQ("threads", line);
}

TEST_F(GameFrameTest, TheTriggerNotifyQueueHolds256)
{
    GameEntity *trigger = G_Spawn();
    std::vector<GameEntity *> targets;
    for (int i = 0; i < 257; ++i)
        targets.push_back(G_Spawn());
    for (GameEntity *target : targets)
        G_AddTriggerNotify(target, trigger);
    EXPECT_EQ(TRIGGER_NOTIFY_QUEUE_SIZE, level.pendingTriggerNotifies.count);
    RunFrame();
    int notifies = 0;
    for (const std::string &line : g_scriptLog)
        notifies += line.rfind("notify", 0) == 0;
    EXPECT_EQ(256, notifies);
}

TEST_F(GameFrameTest, TimedRadiusDamageHurtsFromTheNextFrameAtItsInterval)
{
    // Away from the world entity, which stands at the map's origin.
    GameEntity *inside = G_Spawn();
    GameEntity *outside = G_Spawn();
    inside->currentOrigin = {1010, 0, 0};
    outside->currentOrigin = {1000, 150, 0};
    RunFrame();
    G_AddTimedRadiusDamage({1000, 0, 0}, 100.0f, 12, 0.2f, 1.0f, 9);
    EXPECT_EQ(1, g_timedRadiusDamageCount);
    EXPECT_EQ(0, g_frameSeamCalls.damageCount);

    const int start = level.time;
    RunFrame();
    EXPECT_EQ(1, g_frameSeamCalls.damageCount);
    EXPECT_EQ(inside->s.number, g_frameSeamCalls.lastDamageTarget);
    EXPECT_EQ(12, g_frameSeamCalls.lastDamage);
    EXPECT_EQ(1, g_frameSeamCalls.lastDamageFlags);
    EXPECT_EQ(9, g_frameSeamCalls.lastDamageMeansOfDeath);
    EXPECT_EQ(level.time + 200, inside->nextTimedRadiusDamageTime);

    // Every 200 ms until the second is over: at 300, 500, 700 and 900.
    while (level.time < start + 1000)
        RunFrame();
    EXPECT_EQ(5, g_frameSeamCalls.damageCount);
    RunFrame();
    EXPECT_EQ(5, g_frameSeamCalls.damageCount);
    EXPECT_EQ(0, g_timedRadiusDamageCount);
}

TEST_F(GameFrameTest, TimedRadiusDamageNeedsARunningServerAndAFreeRecord)
{
    Dvar_SetBoolByName("sv_running", false);
    G_AddTimedRadiusDamage({0, 0, 0}, 10.0f, 1, 1.0f, 5.0f, 0);
    EXPECT_EQ(0, g_timedRadiusDamageCount);
    Dvar_SetBoolByName("sv_running", true);
    for (int i = 0; i < MAX_TIMED_RADIUS_DAMAGE + 1; ++i)
        G_AddTimedRadiusDamage({(float)i, 0, 0}, 10.0f, 1, 1.0f, 5.0f, 0);
    EXPECT_EQ(MAX_TIMED_RADIUS_DAMAGE, g_timedRadiusDamageCount);
    EXPECT_EQ(511.0f, g_timedRadiusDamage[511].origin.x);
}

TEST_F(GameFrameTest, ThinksRunWhenDueAndAnEmptyThinkEndsTheLevel)
{
    RunFrame();
    GameEntity *smoke = G_Spawn();
    smoke->handler = ENTITY_HANDLER_SMOKE_GRENADE;
    smoke->s.lerp.eFlags = 0x10 | 0x1;
    smoke->nextthink = level.time + 100;
    RunFrame();
    EXPECT_EQ(0x11, smoke->s.lerp.eFlags);   // not due yet
    RunFrame();
    EXPECT_EQ(0x1, smoke->s.lerp.eFlags);
    EXPECT_EQ(0, smoke->nextthink);

    GameEntity *blocker = G_Spawn();
    blocker->handler = ENTITY_HANDLER_FREE_AT_THINK;
    blocker->nextthink = level.time;
    G_RunThink(blocker);
    EXPECT_FALSE(blocker->inUse);

    GameEntity *plain = G_Spawn();
    plain->nextthink = level.time;
    const testerrors::Raised raised = testerrors::RaiseOf([&] { G_RunThink(plain); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ("\x15NULL ent think", raised.message);
}

TEST_F(GameFrameTest, AnEventCarrierIsFreed301MsAfterItsEventNot300)
{
    RunFrame();
    GameEntity *carrier = G_Spawn();
    carrier->eventFlags = EVENTFLAG_FREE_AFTER_EVENT;
    carrier->eventTime = level.time;
    GameEntity *unlinked = G_Spawn();
    unlinked->eventFlags = EVENTFLAG_UNLINK_AFTER_EVENT;
    unlinked->eventTime = level.time;
    unlinked->linked = 1;
    const int eventTime = level.time;

    G_RunFrame(eventTime + 300);
    EXPECT_TRUE(carrier->inUse);
    EXPECT_EQ(1, unlinked->linked);
    G_RunFrame(eventTime + 301);
    EXPECT_FALSE(carrier->inUse);
    EXPECT_TRUE(unlinked->inUse);
    EXPECT_EQ(0, unlinked->linked);
    EXPECT_EQ(0, unlinked->eventFlags);
    EXPECT_EQ(0, unlinked->eventTime);
}

TEST_F(GameFrameTest, BulletHitCarriersTheFrameFreesMakeRoomForNewOnes)
{
    // With a remote client at most six bullet-hit carriers exist at once;
    // once the frame has freed them after their event, hits are sent again.
    SV_SetRemoteClientCount(1);
    const float origin[3] = {0, 0, 0};
    RunFrame();
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(G_IsScratchEntity(G_TempEntity(origin, EV_BULLET_HIT)));
    EXPECT_TRUE(G_IsScratchEntity(G_TempEntity(origin, EV_BULLET_HIT)));
    G_RunFrame(level.time + 350);
    EXPECT_EQ(0, G_GetBulletHitCarrierCount());
    EXPECT_FALSE(G_IsScratchEntity(G_TempEntity(origin, EV_BULLET_HIT)));
    SV_SetRemoteClientCount(0);
}

TEST_F(GameFrameTest, ThePlayerAnimationRunsOnTheLevelsClock)
{
    RunFrame();
    const int before = level.time;
    G_RunFrame(before + 50);
    EXPECT_EQ(before + 50, G_GetServerAnimScriptData()->time);
    EXPECT_EQ(50, G_GetServerAnimScriptData()->frametime);
}

TEST_F(GameFrameTest, SoundNotifiesAndLoopFadesEndInTheEntityPass)
{
    RunFrame();
    GameEntity *timed = G_Spawn();
    GameEntity *unknown = G_Spawn();
    const int start = level.time;
    // Each entity holds a reference of its own, which the entity pass
    // releases: no user flag, whose single reference would belong to the
    // user and not to either entity.
    timed->soundNotify = Scr_InternString("sounddone", 0, 0);
    timed->soundStartTime = start;
    timed->soundDuration = 200;
    unknown->soundNotify = Scr_InternString("sounddone", 0, 0);
    unknown->soundStartTime = start;
    unknown->soundDuration = -1;   // unknown length: 5 s
    // Sound 7 fading out over 120 ms: the fade word sits above the index.
    const uint32_t fadingOut = (uint32_t)(uint16_t)-120 << 16 | 7;
    memcpy(&timed->s.loopSound, &fadingOut, 4);

    std::vector<int> timedAt, unknownAt;
    while (level.time < start + 5100)
    {
        g_scriptLog.clear();
        RunFrame();
        for (const std::string &line : g_scriptLog)
        {
            if (line == "notify " + std::to_string(timed->s.number) + " sounddone")
                timedAt.push_back(level.time - start);
            if (line == "notify " + std::to_string(unknown->s.number) + " sounddone")
                unknownAt.push_back(level.time - start);
        }
        if (level.time - start == 100)
        {
            EXPECT_EQ((uint32_t)(uint16_t)-20 << 16 | 7, (uint32_t)timed->s.loopSound);
        }
    }
    EXPECT_EQ(std::vector<int>{200}, timedAt);
    EXPECT_EQ(std::vector<int>{5000}, unknownAt);
    EXPECT_EQ(0, timed->soundNotify);
    EXPECT_EQ(0, timed->s.loopSound);
}

TEST_F(GameFrameTest, PlayerWeaponAndNightVisionChangesAreNotified)
{
    GameEntity *player = &g_entities[0];
    player->inUse = 1;
    PlayerState &ps = player->client->ps;
    ps.weapon = 3;
    ps.weaponstate = 1;
    RunFrame();
    ps.weaponstate = 5;
    RunFrame();
    ps.weaponstate = 0;
    ps.weapFlags = 0x40;
    RunFrame();
    const std::vector<std::string> expected = {"notify 0 weapon_change none", "notify 0 weapon_change_complete none",
                                               "notify 0 begin_firing", "notify 0 end_firing",
                                               "notify 0 night_vision_on"};
    std::vector<std::string> notifies;
    for (const std::string &line : g_scriptLog)
        if (line != "threads")
            notifies.push_back(line);
    EXPECT_EQ(expected, notifies);
    player->inUse = 0;
}

TEST_F(GameFrameTest, ShutdownFreesTheEntitiesAndSaysSoInDeveloperMode)
{
    const std::string banner = "ShutdownGame:\n" + std::string(60, '-') + "\n";
    testconsole::g_console.clear();
    Sys_SetConsoleCapture(testconsole::CaptureConsole);
    for (int developer = 0; developer < 2; ++developer)
    {
        SCOPED_TRACE(developer);
        Dvar_RegisterInt("developer", 0, 0, 2, 0, "Developer mode");
        Dvar_SetIntByName("developer", developer);
        GameEntity *ent = G_Spawn();
        testconsole::g_console.clear();
        G_ShutdownGame(true);
        EXPECT_FALSE(ent->inUse);
        EXPECT_EQ(0, level.num_entities);
        EXPECT_EQ(developer == 1, testconsole::g_console.find(banner) != std::string::npos);
        level.num_entities = MAX_GAME_CLIENTS;
    }
}

// A load that raised an error leaves its save reading and the entities half
// restored: the level's end then lets every server display object go with
// the pool instead of freeing the entities one by one, and says so.
TEST_F(GameFrameTest, AShutdownAfterAFailedLoadResetsTheDisplayObjectsInstead)
{
    GameEntity *ent = G_Spawn();
    GameEntity *other = G_Spawn();
    const int freeBefore = Com_GetFreeDObjCount();
    ASSERT_NE(nullptr, Com_ServerDObjCreate(ent->s.number, (const DObjModel *)nullptr, 0, nullptr));
    ASSERT_NE(nullptr, Com_ServerDObjCreate(other->s.number, (const DObjModel *)nullptr, 0, nullptr));
    SaveGame *save = SaveGame_GetContext(0);
    ASSERT_NE(nullptr, save);
    const SaveGame saved = *save;
    save->state = SAVE_STATE_READING;
    testconsole::g_console.clear();
    Sys_SetConsoleCapture(testconsole::CaptureConsole);
    G_ShutdownGame(true);
    *save = saved;
    EXPECT_NE(std::string::npos, testconsole::g_console.find("G_ShutdownGame: save game failed to load\n"));
    EXPECT_TRUE(ent->inUse) << "not freed one by one";
    EXPECT_EQ(nullptr, Com_GetServerDObj(ent->s.number));
    EXPECT_EQ(nullptr, Com_GetServerDObj(other->s.number));
    EXPECT_EQ(freeBefore, Com_GetFreeDObjCount());
    G_FreeEntity(ent);
    G_FreeEntity(other);
}

// A first start clears what the level registers; models stay, and a restart
// clears only the sun's two strings. (The ambience, 1413, is the world
// entity's: every start writes it.)
TEST_F(GameFrameTest, AStartClearsTheLevelsConfigStrings)
{
    struct Case
    {
        int index;
        bool clearedByStart, clearedByRestart;
    };
    const Case cases[] = {{2190, true, false},  {2385, true, false},  {2641, true, false},  {1934, true, false},
                          {2817, true, false},  {381, true, false},   {1403, true, false},  {1413, true, true},
                          {277, true, true},    {300, true, false},   {1411, true, false},  {6, true, false},
                          {7, true, true},      {8, true, true},      {1415, true, false},  {1418, true, false},
                          {1422, false, false}, {2642, false, false}, {2850, false, false}, {9, false, false}};
    for (int restart = 0; restart < 2; ++restart)
    {
        G_ShutdownGame(true);   // as the server ends a level before it starts the next
        for (const Case &c : cases)
            SV_SetConfigstring(c.index, "set");
        SaveGame *save = nullptr;
        G_InitGame(1, restart != 0, "", false, false, &save);
        for (const Case &c : cases)
        {
            char text[16];
            SV_GetConfigstring(c.index, text, sizeof(text));
            const bool cleared = restart ? c.clearedByRestart : c.clearedByStart;
            EXPECT_STREQ(cleared ? "" : "set", text) << c.index << (restart ? " restart" : " start");
        }
    }
    for (const Case &c : cases)
        SV_SetConfigstring(c.index, "");
}

// What a level's scripts set for the actors lasts only that level: the next
// start draws friendlies on the compass again and forgets the fog's sight limit.
TEST_F(GameFrameTest, AStartForgetsTheLastLevelsCompassSwitchAndFogSightLimit)
{
    Actor_SetDrawCompassFriendlies(0);
    G_FogSwitch("100 600 1 0.5 0.5 0.5 0");
    ASSERT_FLOAT_EQ(514.0f * 514.0f, G_FogSightLimitSq());
    G_ShutdownGame(true);
    SaveGame *save = nullptr;
    G_InitGame(1, false, "", false, false, &save);
    EXPECT_EQ(1, Actor_GetDrawCompassFriendlies());
    EXPECT_EQ(FLT_MAX, G_FogSightLimitSq());
    EXPECT_EQ(FLT_MAX, g_fogSightLimit);
}

class ToolModeTest : public GameFrameTest, public ::testing::WithParamInterface<int>
{
protected:
    void BeforeInit() override
    {
        Dvar_RegisterInt("g_connectpaths", 0, 0, 2, 0, "Connect paths");
        Dvar_SetIntByName("g_connectpaths", GetParam());
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
};

// The level's main of the least level scripts names the map in "ran".
TEST_P(ToolModeTest, ConnectPaths2RunsNoLevelScriptAndAllocatesNoAnimTree)
{
    const bool tool = GetParam() == 2;
    EXPECT_EQ(tool, G_IsToolMode());
    EXPECT_EQ(tool ? 0 : 1, g_levelScriptSeamCalls.allocAnimTrees);
    EXPECT_STREQ(tool ? "" : "testmap", Dvar_GetString("ran"));
    EXPECT_EQ(tool, g_scr_data.playerDamage == 0);
    EXPECT_NE(std::string::npos, testconsole::g_console.find("-----------------------------------\n"));
    EXPECT_EQ(0, level.initializing);
    EXPECT_EQ(MAX_GAME_CLIENTS, level.num_entities);
    EXPECT_EQ(1, g_entities[100].s.lerp.useCount);
    EXPECT_EQ(&g_clients[2], g_entities[2].client);
    EXPECT_EQ(2, g_clients[2].ps.clientNum);
}

INSTANTIATE_TEST_SUITE_P(ConnectPaths, ToolModeTest, ::testing::Values(0, 1, 2));
}   // namespace

// "g_dumpAnims" names an entity: each frame prints the level time and the
// entity's animation tree, and nothing for an entity without a display object.
TEST_F(GameFrameTest, DumpAnimsPrintsTheNamedEntitysTreeWithTheLevelTime)
{
    GameEntity *ent = G_Spawn();
    GameEntity *bare = G_Spawn();
    ASSERT_NE(nullptr, Com_ServerDObjCreate(ent->s.number, (const DObjModel *)nullptr, 0, nullptr));
    Sys_SetConsoleCapture(testconsole::CaptureConsole);
    testconsole::g_console.clear();
    Dvar_SetIntByName("g_dumpAnims", ent->s.number);
    const int time = RunFrame();
    EXPECT_NE(std::string::npos,
              testconsole::g_console.find("server: (level time:" + std::to_string(time) + ")\nNO TREE\n"))
        << testconsole::g_console;

    testconsole::g_console.clear();
    Dvar_SetIntByName("g_dumpAnims", bare->s.number);
    RunFrame();
    EXPECT_EQ(std::string::npos, testconsole::g_console.find("server: (level time:")) << testconsole::g_console;
    Dvar_SetIntByName("g_dumpAnims", -1);
    Com_ServerDObjFree(ent->s.number);
}
