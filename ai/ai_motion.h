// Per-frame actor motion along its path (the path step, the glide onto the
// path end, "stop_soon" and "run", the negotiation hand-over, the move
// history) and the goal upkeep (the code goal, friendly chains).
// Included through ai/ai.h.
#pragma once

#include "core/core.h"

struct Actor;
struct PathNode;
struct Sentient;

enum
{
    ACTOR_MOVE_HISTORY = 10,
    ACTOR_TURN_BLEND_HUMAN = 190,
    ACTOR_TURN_BLEND_DOG = 300,
    ACTOR_ARRIVAL_GLIDE_MSEC = 500,
};

void Actor_StepAlongPath(Actor *actor, float stepLength);
void Actor_UpdatePathEndArrival(Actor *actor);
bool Actor_CheckPathEndNegotiation(Actor *actor);
void Actor_PushMoveHistory(Actor *actor);
void Actor_AdvanceMoveHistory(Actor *actor);
void Actor_ClearMoveHistory(Actor *actor);
Vec3 Actor_GetMoveHistorySum(const Actor *actor);
bool Actor_IsNearClaimedNode(const Actor *actor);   // 32 across, 80 high
bool Actor_IsMoving(const Actor *actor);
void Actor_UpdateCodeGoal(Actor *actor);
void Actor_ClearArrivalIfGoalMoved(Actor *actor, const Vec3 &position);
void Actor_TrimPathToGoal(Actor *actor);
void Actor_TrimPathToAttack(Actor *actor);
void Actor_GetFriendlyChainGoal(Actor *actor);
void Actor_FollowChainNode(Actor *actor, Sentient *leader, int minDist, int maxDist);
int Actor_GetCompassActorIndex(int entityNum);   // -1 none
int Actor_PredictAnimFrame(Actor *actor, bool stopAtEnd);
