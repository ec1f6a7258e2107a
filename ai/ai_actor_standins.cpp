// Stand-in: an actor's push handle, flags, AI state, node, eye and velocity until the actor records hold them.
#include "ai/ai.h"

#include <math.h>
#include <string.h>

#include "game/game.h"

// Answers questions about an actor from a table parallel to g_actors, where StandinOf finds the
// record by the actor's slot. Without a record, getters return zero, null or false and setters do
// nothing. Eye reads take two steps: Actor_UpdateEyeInformation copies eye to cachedEye, and
// Actor_GetEyePosition returns that copy, so a changed eye stays unnoticed until the next refresh.
// Sentient events go to a separate short log, which Actor_ClearStandins empties along with the
// records.
ActorStandin g_actorStandins[AI_MAX_ACTORS];
ActorSentientEventCall g_actorSentientEvents[8];
int g_actorSentientEventCount;

namespace
{
ActorStandin *StandinOf(const Actor *actor)
{
    const ptrdiff_t slot = actor - g_actors;
    return actor && slot >= 0 && slot < AI_MAX_ACTORS ? &g_actorStandins[slot] : nullptr;
}
}   // namespace

void Actor_ClearStandins()
{
    // sizeof covers the whole table because the array is defined with its bound in this file; the
    // header declares it without one.
    memset(g_actorStandins, 0, sizeof(g_actorStandins));
    memset(g_actorSentientEvents, 0, sizeof(g_actorSentientEvents));
    g_actorSentientEventCount = 0;
}

GameEntity *Actor_GetPushEntity(const Actor *actor)
{
    const ActorStandin *s = StandinOf(actor);
    return s ? s->pushEnt : nullptr;
}

void Actor_SetPushEntity(Actor *actor, GameEntity *ent)
{
    if (ActorStandin *s = StandinOf(actor))
    {
        s->pushEnt = ent;
        // Counts each write, including one that stores the same entity again or null.
        ++s->pushSets;
    }
}

int Actor_GetDontAvoidPlayer(const Actor *actor)
{
    const ActorStandin *s = StandinOf(actor);
    return s ? s->dontAvoidPlayer : 0;
}

uint32_t Actor_GetFlags(const Actor *actor)
{
    const ActorStandin *s = StandinOf(actor);
    return s ? s->flags : 0;
}

int Actor_GetAIState(const Actor *actor)
{
    const ActorStandin *s = StandinOf(actor);
    return s ? s->aiState : 0;
}

PathNode *Actor_GetClaimedNode(const Actor *actor)
{
    const ActorStandin *s = StandinOf(actor);
    return s ? s->node : nullptr;
}

bool Actor_IsAtClaimedNode(const Actor *actor)
{
    PathNode *node = Actor_GetClaimedNode(actor);
    const GameEntity *ent = Actor_GetEntity(actor);
    if (!node || !ent)
        return false;
    const Vec3 at = Path_NodeOrigin(node);
    const float dx = at.x - ent->currentOrigin.x;
    const float dy = at.y - ent->currentOrigin.y;
    // Both limits are inclusive and height is tested apart from the horizontal distance: offsets
    // of 9 and 12 give 81 + 144 = 225, which is exactly 15 squared and still counts as at the
    // node.
    return dx * dx + dy * dy <= 15.0f * 15.0f && fabsf(at.z - ent->currentOrigin.z) <= 80.0f;
}

void Actor_UpdateEyeInformation(Actor *actor)
{
    if (ActorStandin *s = StandinOf(actor))
    {
        s->cachedEye = s->eye;
        ++s->eyeUpdates;
    }
}

Vec3 Actor_GetEyePosition(const Actor *actor)
{
    const ActorStandin *s = StandinOf(actor);
    return s ? s->cachedEye : Vec3{0, 0, 0};
}

Vec3 Actor_GetVelocity(const Actor *actor)
{
    const ActorStandin *s = StandinOf(actor);
    return s ? s->velocity : Vec3{0, 0, 0};
}

bool Actor_HasLowEye(const Actor *actor)
{
    const ActorStandin *s = StandinOf(actor);
    return s && s->lowEye;
}

float Actor_GetEyeHeight(const Actor *actor)
{
    const ActorStandin *s = StandinOf(actor);
    return s ? s->eyeHeight : 0.0f;
}

void Actor_ResetEnemyState(Actor *actor)
{
    if (ActorStandin *s = StandinOf(actor))
        ++s->enemyResets;
}

bool Actor_TracksEnemyEye(const Actor *actor)
{
    const ActorStandin *s = StandinOf(actor);
    return s && s->tracksEnemyEye;
}

void Actor_SetEnemyEyeTarget(Actor *actor, const Vec3 &eye)
{
    if (ActorStandin *s = StandinOf(actor))
        s->enemyEyeTarget = eye;
}

void Actor_StopTrackingEnemyEye(Actor *actor)
{
    if (ActorStandin *s = StandinOf(actor))
        s->tracksEnemyEye = false;
}

void Actor_ForgetSentient(Actor *actor, const Sentient *gone)
{
    if (ActorStandin *s = StandinOf(actor))
        s->forgotten = gone;
}

void Actor_SentientEvent(const Sentient *sentient, int kind)
{
    const int keep = (int)(sizeof(g_actorSentientEvents) / sizeof(g_actorSentientEvents[0]));
    // Once the log is full, further events are dropped and the count stays at 8, so it remains a
    // valid bound for reading the array.
    if (g_actorSentientEventCount < keep)
        g_actorSentientEvents[g_actorSentientEventCount++] = ActorSentientEventCall{sentient, kind};
}
