// An actor's path: the polyline it follows toward its goal, how a search
// result becomes one, and how it is followed frame by frame (the current
// point, the lookahead and its area budget), trimmed and cut, and queried.
// Included through ai/ai.h.
#pragma once

#include "core/core.h"

struct Actor;
struct ActorGoal;
struct ActorPath;
struct AnimScript;
struct GameEntity;

enum
{
    PATH_FLAG_LOOKAHEAD_END = 0x001,       // the lookahead is the point at endIndex
    PATH_FLAG_LOOKAHEAD_CLEAR = 0x002,     // the last lookahead step test passed
    PATH_FLAG_CUT = 0x004,                 // the route was longer than the points kept
    PATH_FLAG_NEGOTIATION_OK = 0x010,      // built with negotiations allowed
    PATH_FLAG_BACKTRACK_FAR = 0x020,       // moving back met a travelled point too far away
    PATH_FLAG_FINAL_APPROACH = 0x040,      // set and cleared with PATH_FLAG_LOOKAHEAD_END
    PATH_FLAG_RESET_AREA = 0x080,          // the next build resets the budget to 32768
    PATH_FLAG_RESET_AREA_SHORT = 0x100,    // the next build resets it to 4096, two segments at least
    PATH_FLAG_LOOKAHEAD_CLEAR_TWICE = 0x200,
    PATH_LOOKAHEAD_AREA_START = 32768,
    PATH_LOOKAHEAD_AREA_MAX = 65536,
    PATH_STEP_CONTENTS = 0x820011,
    PATH_STEP_HEIGHT = 18,
    PATH_STEP_HEIGHT_LOW = 10,
};

// The record.
void Path_Init(ActorPath *path);
void Path_Clear(ActorPath *path);
void Path_Copy(const ActorPath *path, ActorPath *out);
void Path_CreditTravelled(ActorPath *path, const Vec3 &position);

// Following. Path_Update returns false only when the re-search of a cut path
// that is about to run out fails; the path is then empty.
bool Path_Update(ActorPath *path, const Vec3 &actorPos, bool skipTrace, bool consumeTravelled, bool allowBacktrack);
void Path_Reproject(ActorPath *path, const Vec3 &actorPos);
bool Path_PredictLookaheadPos(const ActorPath *path, const Vec3 &actorPos, float out[2]);

// Trimming and cutting.
void Path_TrimFromGoal(ActorPath *path, int n, bool keepGoalPos);
void Path_CutToIndex(ActorPath *path, int i);
bool Path_TrimToGoalVolume(ActorPath *path, const ActorGoal *goal);
void Path_TrimForBlockedLinks(ActorPath *path, int team);
struct PathAttackStep
{
    int index;
    int step;
};
// One step of the walk for a point from which the enemy can be attacked;
// true: call again.
bool Path_TrimToAttackStep(ActorPath *path, const Vec3 &enemyEyePos, float maxDistSquared, PathAttackStep *state,
                           Actor *actor, GameEntity *enemyEntity);

// Queries.
bool Path_IsLongerThan(const ActorPath *path, float distance);
bool Path_WithinApproxDist(const ActorPath *path, float distance);
int Path_AllowedStances(const ActorPath *path, int *pointIndex);   // stance bits 1 stand, 2 crouch, 4 prone
bool Path_PassesNear(const Vec3 &point, const Vec3 &actorPos, float radiusSquared, const ActorPath *path);
void Path_GetNegotiationScript(const ActorPath *path, AnimScript *out);
bool Path_IsFollowingNodes(const ActorPath *path);
// The movement probe: true when an actor can walk from one point to the other;
// endPos (may be null) receives where the probe ended.
bool Path_CanStepTo(const Vec3 &from, const Vec3 &to, Vec3 *endPos, int ignoreEntity, int contentsMask,
                    float stepHeight, bool allowStartSolid);
// Inserts two dodge corners between the actor and the first point from
// startIndex on that the second corner can reach; every step test also keeps
// clear of the listed entities. False (the path unchanged) when a step fails.
bool Path_Dodge(ActorPath *path, const Vec3 &actorPos, const Vec3 corners[2], int startIndex, int ignoreEntity,
                int contentsMask, const int *entityList, int entityCount);
void Path_DebugDraw(const Vec3 &actorPos, const ActorPath *path, bool withLookahead);
