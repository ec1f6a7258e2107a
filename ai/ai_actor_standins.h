// What the player and sentient code read and write of an actor record: its
// push handle, the "dontavoidplayer" field, its flags and AI state, its
// claimed node, its eye and its velocity.
#pragma once

#include <stdint.h>

#include "core/com_types.h"

struct Actor;
struct GameEntity;
struct PathNode;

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
};
extern ActorStandin g_actorStandins[];
void Actor_ClearStandins();
