// A generated world with the game's entity pool linked into it, for the touch
// pass and the crush check: player 0 and entities placed by hand (no level
// runs), notifies recorded, the stand-ins and the damage stand-in cleared.
#pragma once

#include "ai/ai_actor_life_local.h"
#include "tests/collision/cm_world_support.h"

#include <string>
#include <vector>

#include "game/g_frame.h"
#include "game/g_init_seams.h"
#include "game/g_local.h"
#include "game/g_sentient.h"

namespace gtouchtest
{
inline std::vector<std::string> g_notifies;
inline void RecordNotify(GameEntity *ent, const char *name, GameEntity *param, const char *)
{
    g_notifies.push_back(std::to_string(ent->s.number) + " " + name + " " +
                         (param ? std::to_string(param->s.number) : std::string("-")));
}

// Far from the sample world's brushes, inside its bounds.
inline const Vec3 kBase = {-1500, 300, 100};

// The touches that reached the actor handler rows (entity numbers and the touched flag).
struct ActorTouch
{
    int self;
    int other;
    int touched;
};
inline std::vector<ActorTouch> g_actorTouches;

class TouchWorldTest : public cmtest::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        Load(cmtest::SizedWorld(-2048, -512, 2048, 512));
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_clients, 0, sizeof(g_clients));
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = i;
        SV_SetGameEntityPools(g_entities, MAX_GENTITIES, (int)sizeof(GameEntity), nullptr, 0, nullptr, 0, nullptr, 0);
        SV_ClearWorld();
        CM_SetTraceThreadSlot(0);
        G_ResetFrameHooks();
        g_frameHooks.notify = RecordNotify;
        g_notifies.clear();
        G_ResetClientThinkStandins();
        g_actorTouches.clear();
        g_actorThinkHooks.touch = [](GameEntity *self, GameEntity *other, int touched)
        { g_actorTouches.push_back({self->s.number, other ? other->s.number : -1, touched}); };
        memset(&g_frameSeamCalls, 0, sizeof(g_frameSeamCalls));
        level.time = 10000;
        player = Thing(0, 18, 0x2000000, kBase);
        player->client = &g_clients[0];
        player->s.eType = ET_PLAYER;
        playerSentient = Sentient{};
        playerSentient.team = 2;
        player->sentient = &playerSentient;
        player->mins = {-15, -15, 0};
        player->maxs = {15, 15, 70};
        Place(player, kBase);
    }
    void TearDown() override
    {
        g_actorThinkHooks = ActorThinkHooks{};
        G_ResetFrameHooks();
        CM_SetTraceThreadSlot(-1);
        SV_ClearWorld();
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_clients, 0, sizeof(g_clients));
        WorldTest::TearDown();
    }
    // A linked entity of the handler row and contents at the point, a box of
    // 2 * half about it on x and y and 2 * half tall.
    static GameEntity *Thing(int n, int handler, int contents, const Vec3 &origin, float half = 8, int svFlags = 0)
    {
        GameEntity *ent = &g_entities[n];
        ent->inUse = 1;
        ent->handler = (uint8_t)handler;
        ent->contents = contents;
        ent->svFlags = (uint16_t)svFlags;
        ent->mins = {-half, -half, 0};
        ent->maxs = {half, half, 2 * half};
        Place(ent, origin);
        return ent;
    }
    static void Place(GameEntity *ent, const Vec3 &origin)
    {
        G_SetOrigin(ent, &origin.x);
        if (ent->client)
        {
            ent->client->ps.origin[0] = origin.x;
            ent->client->ps.origin[1] = origin.y;
            ent->client->ps.origin[2] = origin.z;
        }
        SV_LinkEntity(ent);
    }
    static Vec3 At(float x, float y, float z) { return {kBase.x + x, kBase.y + y, kBase.z + z}; }
    static int Notified(const std::string &line)
    {
        int count = 0;
        for (const std::string &l : g_notifies)
            count += l == line;
        return count;
    }

    GameEntity *player = nullptr;
    Sentient playerSentient;
};
}   // namespace gtouchtest
