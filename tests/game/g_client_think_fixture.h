// A level started through G_InitGame with player 0 connected, begun and
// standing in open space: the server row's trace finds nothing and the water
// height is the test's. Notifies, damage and the stand-ins are recorded.
#pragma once

#include "tests/game/g_frame_fixture.h"

#include <math.h>

#include "game/g_dvars.h"
#include "gameshared/bg_clientinfo.h"
#include "server/server.h"
#include "tests/support/pm_player.h"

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
        SV_ClearGameCommands();
        bgClientInfoStandin = BgClientInfoStandin{};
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
        client->ps.stats[PLAYER_STAT_HEALTH] = 100;
        client->ps.stats[PLAYER_STAT_MAX_HEALTH] = 100;
        client->connected = CLIENT_CONNECTED;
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
