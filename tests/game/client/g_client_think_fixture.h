// A level started through G_InitGame with player 0 connected, begun and
// standing in open space: the server row's trace finds nothing and the water
// height is the test's. Notifies, damage and the stand-ins are recorded.
#pragma once

#include "tests/game/g_frame_fixture.h"

#include <math.h>

#include "game/g_dvars.h"
#include "gameshared/bg_clientinfo.h"
#include "gameshared/bg_player_anim.h"
#include "server/server.h"
#include "tests/support/anim_script_fixture.h"
#include "tests/support/pm_player.h"
#include "tests/support/test_sv_ring.h"

namespace gthinktest
{
using gframetest::g_scriptLog;

// Water surface height the server row reports; far below: dry.
inline float g_waterHeight = -100000.0f;

inline void OpenTrace(TraceResult *results, const Vec3 &, const Vec3 &, const Vec3 &, const Vec3 &, int, int,
                      const TraceGeometryEntry *, int)
{
    CM_ClearTraceResult(results);
}

inline float TestWaterHeight(const Vec3 &)
{
    return g_waterHeight;
}

// "confirm_location" and its point.
struct PointNotify
{
    int entnum;
    std::string name;
    float point[3];
};
inline std::vector<PointNotify> g_pointNotifies;
// What the player animation asked of its record and tree: display objects
// built and trees cleared (each a run of the display-object update).
struct PlayerAnimCalls
{
    int dobjsCreated;
    int treesCleared;
};
inline PlayerAnimCalls g_playerAnimCalls;
inline XAnimTree g_playerTree;
inline void CountCreateDObj(void *, int, XAnimTree *, int)
{
    ++g_playerAnimCalls.dobjsCreated;
}
inline void CountTreeClear(XAnimTree *)
{
    ++g_playerAnimCalls.treesCleared;
}
// The player's tree stays untouched: nothing plays in it.
inline BgPlayerAnimTreeOps QuietPlayerTree()
{
    BgPlayerAnimTreeOps ops = {};
    ops.isPlaying = [](const XAnimTree *, unsigned) { return true; };
    ops.setGoalWeight = [](DObj *, unsigned, float, float, float, bool) { return 0; };
    ops.setRate = [](DObj *, unsigned, float, float) {};
    ops.setTime = [](XAnimTree *, unsigned, float) {};
    ops.getTime = [](const XAnimTree *, unsigned) { return 0.0f; };
    ops.synchronized = [](const XAnimTree *, unsigned, unsigned) { return false; };
    ops.length = [](const XAnimTree *, unsigned) { return 0.0f; };
    ops.clear = CountTreeClear;
    return ops;
}

inline void RecordPointNotify(GameEntity *ent, const char *name, const float *point)
{
    g_pointNotifies.push_back({ent->s.number, name, {point[0], point[1], point[2]}});
}

class ClientThinkTest : public gframetest::GameFrameTest
{
protected:
    void BeforeInit() override { Scr_CreateConstStrings(); }
    void SetUp() override
    {
        GameFrameTest::SetUp();
        G_ResetClientThinkStandins();
        testsvring::Clear();
        animfixture::Install();
        globalScriptData->callbacks.createDObj = CountCreateDObj;
        globalScriptData->frametime = -1;
        g_playerAnimCalls = PlayerAnimCalls{};
        bgPlayerAnimTree = QuietPlayerTree();
        BG_GetServerClientInfo(0)->pXAnimTree = &g_playerTree;
        g_pointNotifies.clear();
        g_clientPointNotify = RecordPointNotify;
        g_waterHeight = -100000.0f;
        savedRow = pmoveCallbacks[PMOVE_SIDE_SERVER];
        pmoveCallbacks[PMOVE_SIDE_SERVER].trace = OpenTrace;
        pmoveCallbacks[PMOVE_SIDE_SERVER].waterHeight = TestWaterHeight;
        level.time = 10000;
        player = Begin(0);
    }
    void TearDown() override
    {
        pmoveCallbacks[PMOVE_SIDE_SERVER] = savedRow;
        bgPlayerAnimTree = bgPlayerAnimTreeDefault;
        *BG_GetServerClientInfo(0) = ClientInfo{};
        g_clientPointNotify = G_DefaultClientPointNotify;
        for (int i = 0; i < MAX_GAME_CLIENTS; ++i)
        {
            g_entities[i].client = nullptr;
            g_entities[i].sentient = nullptr;
        }
        GameFrameTest::TearDown();
        memset(g_clients, 0, sizeof(g_clients));
    }

    // A connected, playing client at full health in its player entity,
    // standing at the origin with its last command 50 ms old.
    static GameEntity *Begin(int n)
    {
        GameClient *client = &g_clients[n];
        memset(client, 0, sizeof(*client));
        pmsupport::ReadyPlayer(&client->ps, {0, 0, 0});
        client->ps.clientNum = n;
        client->ps.commandTime = level.time - 50;
        client->ps.stats[PS_STAT_HEALTH] = 100;
        client->ps.stats[PS_STAT_MAX_HEALTH] = 100;
        client->connected = CLIENT_CONNECTED;
        client->isLocal = n == 0;   // slot 0 is the loopback client
        client->sessionState = SESSION_PLAYING;
        client->spectatorClient = -1;
        client->followClient = -1;
        client->groundRefEnt = ENTITYNUM_NONE;
        client->maxHealth = 100;
        client->moveSpeedScale = 1.0f;
        GameEntity *ent = &g_entities[n];
        G_InitGentity(ent);
        ent->client = client;
        ent->s.eType = ET_PLAYER;
        ent->health = 100;
        ent->takedamage = 1;
        ent->clipmask = 0x2810011;
        ent->contents = 0x2000000;
        ent->mins = {-15, -15, 0};
        ent->maxs = {15, 15, 70};
        ent->handler = 18;
        ent->svFlags = SVF_BROADCAST;
        SV_LinkEntity(ent);
        return ent;
    }

    // One command stamped msec after the player's command time.
    void Run(int buttons, int msec = 50, GameEntity *ent = nullptr)
    {
        ent = ent ? ent : player;
        UserCmd cmd = {};
        cmd.serverTime = ent->client->ps.commandTime + msec;
        cmd.buttons = buttons;
        RunCmd(cmd, ent);
    }
    void RunCmd(const UserCmd &cmd, GameEntity *ent = nullptr)
    {
        ent = ent ? ent : player;
        ent->client->oldcmd = ent->client->cmd;
        ent->client->cmd = cmd;
        ClientRunUsercmd(ent, &ent->client->cmd);
    }
    static int Notified(const std::string &line)
    {
        int count = 0;
        for (const std::string &l : g_scriptLog)
            count += l == line;
        return count;
    }

    GameEntity *player = nullptr;
    PmoveCallbacks savedRow;
};
}   // namespace gthinktest
