// What an actor knows of the sentients: the per-frame sight sweep over the
// enemy team and the last known positions.
#include <algorithm>
#include <string.h>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_senses.h"
#include "game/game.h"
#include "game/g_sentient.h"

namespace
{
const int kSweepGraceMs = 100;   // a sentient tested this recently has no priority

// The inverse square root as the bit-level estimate refined by one Newton
// step: the sweep's order must not depend on the library's rounding.
float InvSqrtEstimate(float x)
{
    // Works for positive x only, so the sweep drops a squared distance of 0 before it calls this.
    // memcpy moves the bits between float and integer without breaking the aliasing rules.
    uint32_t bits;
    memcpy(&bits, &x, sizeof(bits));
    bits = 0x5f3759dfu - (bits >> 1);
    float y;
    memcpy(&y, &bits, sizeof(y));
    return y * (1.5f - 0.5f * x * y * y);
}

struct Candidate
{
    Sentient *sentient;
    float priority;
};
}   // namespace

void Actor_UpdateLastKnownPos(Actor *actor, Sentient *sentient)
{
    const int slot = (int)(sentient - g_sentients);
    if (slot < 0 || slot >= ACTOR_SENTIENT_INFOS || !sentient->ent)
        return;
    ActorSentientInfo &info = actor->sentientInfo[slot];
    // Time, place and node are written together so that they describe one moment.
    // Actor_RecordVisibility comes here on each sighting of a sentient, and SpawnActor uses it to
    // give knowledge without any sight test.
    info.lastKnownTime = G_LevelTime();
    info.lastKnownPos = sentient->ent->currentOrigin;
    info.lastKnownNode = Sentient_NearestNode(sentient);
}

void Actor_UpdateLastEnemySightPos(Actor *actor)
{
    Sentient *enemy = Actor_GetEnemySentient(actor);
    if (!enemy)
        return;
    const int slot = (int)(enemy - g_sentients);
    if (slot < 0 || slot >= ACTOR_SENTIENT_INFOS)
        return;
    const ActorSentientInfo &info = actor->sentientInfo[slot];
    // The sighting must have been recorded in this very level time. A visible flag left from an
    // earlier check is not enough, so the stored eye position belongs to a moment when the enemy
    // was seen.
    if (!info.visible || info.lastVisibleTime != G_LevelTime())
        return;
    actor->lastEnemySightPosValid = 1;
    Sentient_GetEyePosition(enemy, &actor->lastenemysightpos);
}

void Actor_UpdateVisibility(Actor *actor)
{
    if (!actor->sentient || !actor->ent)
        return;
    const int enemyTeam = Sentient_EnemyTeam(actor->sentient->team);
    if (enemyTeam < 0)
        return;
    const int mask = 1 << enemyTeam;
    const int now = G_LevelTime();
    const Vec3 origin = actor->ent->currentOrigin;

    Candidate candidates[SENTIENT_POOL_SIZE];
    int count = 0;
    for (Sentient *s = Sentient_FirstSentient(mask); s && count < SENTIENT_POOL_SIZE; s = Sentient_NextSentient(s, mask))
    {
        const int slot = (int)(s - g_sentients);
        if (!s->ent || slot < 0 || slot >= ACTOR_SENTIENT_INFOS)
            continue;
        const Vec3 d = Vec3Sub(s->ent->currentOrigin, origin);
        const float dd = d.x * d.x + d.y * d.y + d.z * d.z;
        // A zero distance has no inverse, so a sentient exactly at the actor's origin is left out
        // of the sweep.
        if (dd == 0.0f)
            continue;
        // Priority is the time since the last check, less the grace, divided by distance. Checked
        // 600 ms ago at 1000 units gives about 500 / 1000 = 0.5; checked 200 ms ago at 100 units
        // gives about 100 / 100 = 1 and goes first. Within the grace it is 0, which puts the
        // sentient last but keeps it in the list.
        const int age = now - actor->sentientInfo[slot].lastCheckTime - kSweepGraceMs;
        candidates[count++] = {s, InvSqrtEstimate(dd) * (float)(age > 0 ? age : 0)};
    }
    // The stable sort leaves equal priorities, such as several zeros, in the order the loop found
    // them.
    std::stable_sort(candidates, candidates + count,
                     [](const Candidate &a, const Candidate &b) { return a.priority > b.priority; });

    // The sweep ends after the first candidate that gets as far as Actor_SightTrace, which raises
    // the counter. One turned down by distance or cone costs no trace, so the next gets its turn.
    // The age of 0 still accepts a result recorded in this same level time.
    const int traces = actor->sightTraceCount;
    for (int i = 0; i < count && actor->sightTraceCount == traces; ++i)
        Actor_CanSeeSentientCached(candidates[i].sentient, actor, 0);
}
