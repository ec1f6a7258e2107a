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

// A ring of recent move directions (the newest at index).
struct ActorMoveHistory
{
    int index;
    float dirs[ACTOR_MOVE_HISTORY][2];
};
static_assert(sizeof(ActorMoveHistory) == 84, "ActorMoveHistory layout");

// Bits of the actor's path flags (Actor::pathFlag) read by the path step.
enum
{
    ACTOR_PATHFLAG_ENDS_AT_GOAL = 0x01,
    ACTOR_PATHFLAG_MOMENTUM = 0x02,
    ACTOR_PATHFLAG_NEGOTIATION = 0x40,
};

void Actor_StepAlongPath(Actor *actor, float stepLength);
// The path step's parts: how far the move direction has turned into the next
// segment at this step length (0 .. 1), and the step's scale on a bend whose
// lookahead and next-segment directions have this cosine.
float Actor_TurnBlendFraction(const Actor *actor, float stepLength);
float Actor_BendStepScale(float cosine);
void Actor_UpdatePathEndArrival(Actor *actor);
// Without a step this frame: the path still follows the actor.
void Actor_UpdatePathWhileStill(Actor *actor);
// Path_Update's skip-trace flag for this frame (see ai_motion_step.cpp).
bool Actor_PathSkipTrace(const Actor *actor);
bool Actor_CheckPathEndNegotiation(Actor *actor);
void Actor_PushMoveHistory(Actor *actor);   // this frame's lookahead direction
void Actor_AddMoveHistory(Actor *actor, float dirX, float dirY);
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
