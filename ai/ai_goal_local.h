// What the goal topics share: the half-planes an actor's searches honour,
// the start node inside them, and the small predicates of the requests.
#pragma once

#include "ai/ai.h"
#include "ai/ai_goal_seams.h"

struct Actor;

enum
{
    GOAL_MAX_PLANES = ACTOR_SUPPRESSION_PLANES + 1,   // the suppression lines and one extra
};

// The actor's suppression and friendly-fire half-planes; returns the count.
int Goal_GatherPlanes(const Actor *actor, PathHalfPlane planes[GOAL_MAX_PLANES]);
// The node a search of the actor starts from: its sentient's nearest node,
// or with half-planes the nearest node inside them.
PathNode *Goal_StartNode(Actor *actor, const PathHalfPlane *planes, int planeCount);
int Goal_Team(const Actor *actor);
bool Goal_HasPath(const Actor *actor);
// The path that was not cut short (or still has more than 8 points) ends at the point.
bool Goal_KeptPathReaches(const Actor *actor, const Vec3 &point);
void Goal_ClearBlocker(Actor *actor);
// Sets nextPathTime 500 ms ahead; with a path the path is dropped first.
void Goal_DropPathAndWait(Actor *actor);
// Remembers the code goal, updates it and reports a move with "goal_changed".
bool Goal_RefreshCodeGoal(Actor *actor);
// "goal_changed" when the claimed node changed since the frame began and the goal did not.
void Goal_NotifyClaimChange(Actor *actor, const PathNode *claimedBefore);
bool Goal_InCoverScript(const Actor *actor);
void Goal_Notify(Actor *actor, ScrStringId name);
void Goal_NotifyEntity(Actor *actor, ScrStringId name, GameEntity *arg);
