// What the player, use, look-at, sentient, script and mover code read and
// write of an actor record.
#include "ai/ai_actor_life_local.h"

#include <math.h>

#include "game/game.h"

// These accessors let code outside the AI read and write an actor record without knowing its
// layout. Those that take an Actor use the pointer unchecked, so the caller must hold a live one.
// Those that take a GameEntity go through its actor pointer and answer with a default when there
// is none, except Actor_GetEyeAndDirection, which needs an actor to be there.
GameEntity *Actor_GetPushEntity(const Actor *actor)
{
    return EntHandle_GetEnt(&actor->pushEnt);
}

void Actor_SetPushEntity(Actor *actor, GameEntity *ent)
{
    EntHandle_SetEnt(&actor->pushEnt, ent);
}

int Actor_GetDontAvoidPlayer(const Actor *actor)
{
    return actor->dontavoidplayer;
}

int Actor_GetAIState(const Actor *actor)
{
    return Actor_GetCurrentState(actor);
}

PathNode *Actor_GetClaimedNode(const Actor *actor)
{
    return actor->sentient ? actor->sentient->node : nullptr;
}

// The claimed node counts as reached within 15 units on the ground and 80 in height. The ground
// distance is compared squared: an offset of 9 and 12 gives 225 and passes, 10 and 12 gives 244
// and fails.
bool Actor_IsAtClaimedNode(const Actor *actor)
{
    PathNode *node = Actor_GetClaimedNode(actor);
    if (!node || !actor->ent)
        return false;
    const Vec3 at = node->origin;
    const float dx = at.x - actor->ent->currentOrigin.x;
    const float dy = at.y - actor->ent->currentOrigin.y;
    return dx * dx + dy * dy <= 15.0f * 15.0f && fabsf(at.z - actor->ent->currentOrigin.z) <= 80.0f;
}

Vec3 Actor_GetVelocity(const Actor *actor)
{
    return actor->physics.velocity;
}

bool Actor_IsAlive(const Actor *actor)
{
    return actor->inUse && Actor_GetCurrentState(actor) != AIS_DEATH;
}

// The stack is walked from the bottom up to the current level, so a scripted state that lies under
// a pushed pain state still counts. Actor_IsAnimScripted looks at the current state only.
bool Actor_IsAnimScriptedOrNegotiating(const Actor *actor)
{
    for (int level = 0; level <= actor->stateLevel && level < ACTOR_STATE_STACK; ++level)
    {
        if (actor->stateStack[level] == AIS_ANIMSCRIPTED || actor->stateStack[level] == AIS_NEGOTIATION)
            return true;
    }
    return false;
}

bool Actor_IsMarkedForDelayedDeath(const Actor *actor)
{
    return actor->delayeddeath != 0;
}

int Actor_GetSpecies(const Actor *actor)
{
    return actor->type;
}

int Actor_GetSentientAwareness(const Actor *actor, int sentientSlot)
{
    if (sentientSlot < 0 || sentientSlot >= ACTOR_SENTIENT_INFOS)
        return 0;
    return actor->sentientInfo[sentientSlot].lastKnownTime > 0 ? 1 : 0;
}

// This is more than a query: Actor_CheckDelayedDeath may mark the actor for delayed death.
int Actor_ArmorAbsorbs(GameEntity *actor, int damage, int, int)
{
    return actor->actor ? Actor_CheckDelayedDeath(damage, actor->actor) : 0;
}

int Actor_GetSpecies(const GameEntity *actor)
{
    return actor->actor ? actor->actor->type : ACTOR_SPECIES_HUMAN;
}

void Actor_GetEyeAndDirection(const GameEntity *actor, Vec3 *eye, Vec3 *forward)
{
    Actor_UpdateEyeInformation(actor->actor);
    *eye = Actor_GetEyePosition(actor->actor);
    AngleVectors(actor->currentAngles, forward, nullptr, nullptr);
}

bool Actor_IsAnimScripted(const GameEntity *actor)
{
    return actor->actor && Actor_GetCurrentState(actor->actor) == AIS_ANIMSCRIPTED;
}

bool Actor_IsEnemyOf(const GameEntity *actor, const GameEntity *target)
{
    // Without the target test, a null target would match an actor that has no enemy.
    return actor->actor && target && Actor_GetEnemyEntity(actor->actor) == target;
}

void Actor_SetHudWarningType(Actor *actor, int type)
{
    actor->state.hudwarningType = type;
}

void Actor_SetLookAtEntity(Actor *actor, int entityNum)
{
    actor->state.lookAtEntNum = entityNum;
}

int Actor_GetLookAtEntity(const Actor *actor)
{
    return actor->state.lookAtEntNum;
}

int Actor_GetHintString(const Actor *actor)
{
    return actor->field24;
}

void Actor_SetHintString(Actor *actor, int index)
{
    actor->field24 = index;
}

bool Actor_IsUseable(const Actor *actor)
{
    return actor->useable != 0;
}

bool Actor_ActivatesCrosshair(const Actor *actor)
{
    return actor->activatecrosshair != 0;
}

uint32_t Actor_GetFlags(const Actor *actor)
{
    return actor->moveFlags;
}
