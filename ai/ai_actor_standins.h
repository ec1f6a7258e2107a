// What the player and sentient code read and write of an actor record: its
// push handle, the "dontavoidplayer" field, its flags and AI state, its
// claimed node, its eye and its velocity.
#pragma once

#include <stdint.h>

#include "core/core.h"

struct Actor;
struct GameEntity;
struct PathNode;
struct Sentient;

enum
{
    ACTOR_FLAG_AVOID_PLAYER = 0x2000000,   // the actor steps aside for a touching player
    AI_STATE_TURRET = 2,
};

GameEntity *Actor_GetPushEntity(const Actor *actor);   // null: the push handle is empty
void Actor_SetPushEntity(Actor *actor, GameEntity *ent);
int Actor_GetDontAvoidPlayer(const Actor *actor);
uint32_t Actor_GetFlags(const Actor *actor);
int Actor_GetAIState(const Actor *actor);
PathNode *Actor_GetClaimedNode(const Actor *actor);
// The actor stands at its claimed node: within 15 units horizontally and 80
// vertically of it.
bool Actor_IsAtClaimedNode(const Actor *actor);
// Refreshes the cached eye position (once a level frame).
void Actor_UpdateEyeInformation(Actor *actor);
Vec3 Actor_GetEyePosition(const Actor *actor);   // the cached eye
Vec3 Actor_GetVelocity(const Actor *actor);
// The approximate eye: an actor with the low-eye flag has its eye 11 up,
// else at 0.9 of its eye height.
bool Actor_HasLowEye(const Actor *actor);
float Actor_GetEyeHeight(const Actor *actor);
// The enemy side: the actor's enemy state starts over when its sentient's
// enemy changes; an actor that tracks its enemy's eye aims at a stored point.
void Actor_ResetEnemyState(Actor *actor);
bool Actor_TracksEnemyEye(const Actor *actor);
void Actor_SetEnemyEyeTarget(Actor *actor, const Vec3 &eye);
void Actor_StopTrackingEnemyEye(Actor *actor);
// The actor drops what it knew of a sentient that went away.
void Actor_ForgetSentient(Actor *actor, const Sentient *gone);
// The AI event of a kind for a sentient (4: it has had its enemy a while).
void Actor_SentientEvent(const Sentient *sentient, int kind);

// Stand-in records by actor slot; tests set them and read what was done.
struct ActorStandin
{
    GameEntity *pushEnt;
    int pushSets;   // writes of the push handle
    int dontAvoidPlayer;
    uint32_t flags;
    int aiState;
    PathNode *node;
    Vec3 eye;         // what a refresh of the eye finds
    Vec3 cachedEye;   // the eye of the last refresh
    int eyeUpdates;
    Vec3 velocity;
    bool lowEye;
    float eyeHeight;
    int enemyResets;
    bool tracksEnemyEye;
    Vec3 enemyEyeTarget;
    const Sentient *forgotten;   // the last sentient forgotten
};
extern ActorStandin g_actorStandins[];
// The AI events sent for sentients, oldest first, up to 8 kept.
struct ActorSentientEventCall
{
    const Sentient *sentient;
    int kind;
};
extern ActorSentientEventCall g_actorSentientEvents[8];
extern int g_actorSentientEventCount;
void Actor_ClearStandins();   // also the events
