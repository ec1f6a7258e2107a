// Goals and path requests: the goal tests, the per-frame drivers that decide
// when a path is requested, kept, replaced or dropped, the requests the
// states make, the failure report and the animation's move delta.
// Included through ai/ai.h.
#pragma once

#include "core/core.h"

struct Actor;
struct ActorGoal;
struct GameEntity;
struct PathNode;
struct Sentient;

enum
{
    ACTOR_GOAL_KIND_SCRIPT = 0,     // the script goal's position or node
    ACTOR_GOAL_KIND_ENTITY = 1,     // a goal entity's origin
    ACTOR_GOAL_KIND_FOLLOW = 2,     // following a sentient of another team than the enemy's
    ACTOR_GOAL_KIND_ENEMY = 3,      // fighting the enemy at close range
    ACTOR_PATH_RETRY_MSEC = 500,
};

// Goal tests (z is the height difference).
bool Actor_PointInGoal(const Vec3 &point, const ActorGoal *goal);
bool Actor_PointInGoalMargin(const Vec3 &point, const ActorGoal *goal, float margin);
bool Actor_PointNear(const Vec3 &a, const Vec3 &b);     // 80 high, 30 across
bool Actor_AtNode(const Vec3 &point, const PathNode *node);   // 80 high, 15 across
bool Actor_AtPoint(const Vec3 &a, const Vec3 &b);       // 80 high, 2 across
bool Actor_WithinRadius(const Vec3 &a, const Vec3 &b, float radius);   // 80 high
// The first sentient of another team, alive and not exempt from the check,
// known within the last 10 s at a point inside the volume or, without one,
// within the radius of the goal position; null when none (or with neither).
Sentient *Actor_FindEnemyNearFixedNode(Actor *actor, const GameEntity *volume, const Vec3 &goalPos, float radius);

// Per-frame drivers.
void Actor_UpdatePathToGoal(Actor *actor);
void Actor_UpdateFixedNodePath(Actor *actor);

// Goal state.
bool Actor_IsInGoal(Actor *actor);
bool Actor_IsInScriptGoal(Actor *actor);
bool Actor_ClaimedNodeHolds(Actor *actor);
bool Actor_KeepsClaimedNode(Actor *actor);
bool Actor_CanFightFromHere(const Actor *actor);

// Requests: true when the actor now has a path (or needs none).
bool Actor_FindPathToPoint(Actor *actor, const Vec3 &point, bool allowNegotiation, bool ignorePlanes);
bool Actor_FindPathToNode(Actor *actor, PathNode *node);
bool Actor_FindPathToSentient(Actor *actor, Sentient *sentient, bool usePlanes);
void Actor_Repath(Actor *actor);
bool Actor_FindPathInGoalArea(Actor *actor, const Vec3 &target, float distanceSquared, bool ignorePlanes);
bool Actor_FindPathAway(Actor *actor, const Vec3 &point, float radius);
bool Actor_FindPathAwayInsidePlanes(Actor *actor, const Vec3 &point, float radius, const float extraNormal[2],
                                    float extraDistance, bool usePlanes);
void Actor_ClearPath(Actor *actor);
void Actor_TrimAllPathsForBlockedLinks();
bool Actor_FindPathToCodeGoal(Actor *actor);
bool Actor_PathToGoal(Actor *actor);
bool Actor_PathToGoalNode(Actor *actor, PathNode *node);
void Actor_ReportNoPath(Actor *actor);
PathNode *Actor_ChooseGoalNode(Actor *actor);
bool Actor_CheckEnemyFightDist(Actor *actor, bool lookForward, PathNode *node, bool hadPath);
void Actor_RunToPos(Actor *actor);

// The translation (actor frame) and yaw the animation tree moves this frame.
void Actor_GetMoveDelta(Actor *actor, Vec3 *delta, float *yaw);
