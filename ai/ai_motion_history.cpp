// The move history: a ring of ten recent move directions, one slot per
// half second, whose sum tells orientation where the actor has been going.
#include "ai/ai.h"

#include "ai/ai_actor_local.h"
#include "game/game.h"

namespace
{
int Older(int index, int age)
{
    return ((index - age) % ACTOR_MOVE_HISTORY + ACTOR_MOVE_HISTORY) % ACTOR_MOVE_HISTORY;
}

float Dot(const float *a, const float *b)
{
    return a[0] * b[0] + a[1] * b[1];
}
}   // namespace

void Actor_AddMoveHistory(Actor *actor, float dirX, float dirY)
{
    ActorMoveHistory &h = actor->moveHistory;
    if ((G_LevelTime() / 50) % ACTOR_MOVE_HISTORY == 0)
    {
        Actor_AdvanceMoveHistory(actor);
        h.dirs[h.index][0] = 0.1f * dirX;
        h.dirs[h.index][1] = 0.1f * dirY;
        return;
    }
    h.dirs[h.index][0] += 0.1f * dirX;
    h.dirs[h.index][1] += 0.1f * dirY;
}

void Actor_PushMoveHistory(Actor *actor)
{
    Actor_AddMoveHistory(actor, actor->path.lookaheaddir.x, actor->path.lookaheaddir.y);
}

void Actor_AdvanceMoveHistory(Actor *actor)
{
    ActorMoveHistory &h = actor->moveHistory;
    if (h.index < 0 || h.index >= ACTOR_MOVE_HISTORY)
        h.index = 0;
    float *newest = h.dirs[h.index];
    float *older = h.dirs[Older(h.index, 1)];
    const float *oldest = h.dirs[Older(h.index, 2)];
    // A zigzag (a turn of more than 90 degrees and back) is smoothed away.
    if (Dot(newest, older) < 0.0f && Dot(older, oldest) < 0.0f)
    {
        older[0] = newest[0];
        older[1] = newest[1];
    }
    for (int age = 1; age < ACTOR_MOVE_HISTORY; ++age)
    {
        float *slot = h.dirs[Older(h.index, age)];
        const float k = (float)age / (float)(age + 1);
        slot[0] *= k;
        slot[1] *= k;
    }
    h.index = (h.index + 1) % ACTOR_MOVE_HISTORY;
    h.dirs[h.index][0] = 0.0f;
    h.dirs[h.index][1] = 0.0f;
}

void Actor_ClearMoveHistory(Actor *actor)
{
    actor->moveHistory = ActorMoveHistory{};
}

Vec3 Actor_GetMoveHistorySum(const Actor *actor)
{
    Vec3 sum = Vec3{0.0f, 0.0f, 0.0f};
    for (int i = 0; i < ACTOR_MOVE_HISTORY; ++i)
    {
        sum.x += actor->moveHistory.dirs[i][0];
        sum.y += actor->moveHistory.dirs[i][1];
    }
    return sum;
}
