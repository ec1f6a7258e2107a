// Cover: which cover nodes inside an actor's goal are worth taking, how they
// score, the lists the scripts draw them from, the grenade-escape choice and
// the small path checks made when approaching cover. Included through ai/ai.h.
#pragma once

#include "core/core.h"

struct Actor;
struct AnimScript;
struct PathNode;

enum
{
    AI_COVER_NODE_TYPE_MASK = 0x41ffc,   // types 2 to 12 and the turret node
    AI_COVER_MAX_CANDIDATES = 256,
    AI_COVER_RETRY_MSEC = 500,
    AI_REACQUIRE_LIST = 10,
};

// The covered arc of a node: a point at least the minimum distance away whose
// yaw from the node, less the node's yaw, lies in [from, to] (wrapping
// through 0 when from > to).
struct CoverArc
{
    float minDistSq;
    float from;
    float to;
};
CoverArc Actor_CoverArcForNode(const PathNode *node);
bool Actor_NodeCoversPoint(const PathNode *node, const Vec3 &point);   // distance and yaw
bool Actor_NodeArcCoversYaw(const PathNode *node, float yaw);          // yaw only (degrees, world)

// The search: the best min(found, maxCount) nodes, lowest first, best last.
int Actor_FindCoverNodes(Actor *actor, PathNode **nodes, int maxCount);
float Actor_ScoreCoverNode(PathNode *node, Actor *actor);
bool Actor_IsCoverNodeUsable(PathNode *node, Actor *actor);
bool Actor_IsNodeSafeFromEnemy(Actor *actor, PathNode *node, bool assumeThreat);
// The node's animation script: false when the node serves none; true with a
// null entry for a node of another type that carries an angle.
bool Actor_GetCoverScriptForNode(PathNode *node, Actor *actor, AnimScript **entry);
// As above, with the entry dropped when the node is not safe: a true result
// without an entry means the node is unsafe.
bool Actor_CheckCoverNodeSafety(AnimScript **entry, Actor *actor, PathNode *node, bool assumeThreat);

// The script's cover list (from the end) and the node taken from it.
void Actor_FindCoverNode(Actor *actor);
PathNode *Actor_NextCoverNode(Actor *actor);
bool Actor_UseCoverNode(Actor *actor, PathNode *node);

// The best usable node within 512 units of the actor that a grenade at the
// point cannot reach; null when none scores above 0.
PathNode *Actor_FindGrenadeEscapeNode(const Vec3 &grenadePos, Actor *actor, float dangerRadius);

// Debug view of the cover nodes in the actor's goal volume (nothing without
// one): each node of the goal radius that lies in the volume, drawn this frame.
void Actor_DebugDrawGoalCover(Actor *actor);

// Path checks on the way into and out of cover.
bool Actor_CheckCoverExitPosWithPath(Actor *actor, const Vec3 &position);
bool Actor_IsHeadingToCover(Actor *actor);
void Actor_CheckCornerApproach(Actor *actor);

// The cover-arrival and death states (the machine's start, resume and think slots).
bool Actor_CoverArrival_Start(Actor *actor, int state);
bool Actor_CoverArrival_Resume(Actor *actor, int poppedState);
int Actor_CoverArrival_Think(Actor *actor);
bool Actor_Death_Start(Actor *actor, int state);
int Actor_Death_Think(Actor *actor);
