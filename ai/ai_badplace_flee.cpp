// The badplace_flee state: an actor that a bad place warned runs to the
// nearest node outside every bad place, and goes back to the exposed state
// once it is out or finds no way out.
#include <math.h>

#include <algorithm>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_badplace_local.h"
#include "ai/ai_goal_local.h"
#include "ai/ai_path.h"
#include "ai/ai_state_seams.h"
#include "game/game.h"

namespace
{
// Picks a way out of bad places and drives the actor along it. Badplace_FindEscape tries the nodes
// of the current path first, then the nodes around the actor, and for the most urgent flee level a
// wider search with looser path rules; whichever succeeds leaves a path in the actor and claims
// the node. The start and think functions share badPlaceFlee with the search: once it is cleared,
// the next think returns the actor to the exposed state.
const float kSearchMargin = 100.0f;   // beyond the widest bad place
const float kSearchHeight = 80.0f;
const float kCoverDistanceScale = 0.9f;
const int kEscapeCandidates = 256;
const int kAnyNodeType = (PATH_ALL_NODE_TYPES & ~1) | PATH_NODE_DONTLINK_BIT;

struct Candidate
{
    PathNode *node;
    float distSq;
    bool linked;
};

bool IsCoverType(int type)
{
    // The range test relies on the cover types standing together in the node type enum.
    return (type >= NODE_COVER_STAND && type <= NODE_CONCEALMENT_PRONE) || type == NODE_TURRET;
}

bool Claimable(Actor *actor, PathNode *node)
{
    return !Badplace_NodeInAny(node) && Path_CanClaimNode(node, actor->sentient);
}

// The claim of the node the actor escapes to.
void TakeNode(Actor *actor, PathNode *node)
{
    actor->keepclaimednode = 0;
    actor->keepclaimednodeingoal = 0;
    actor->keepnodeduringscriptedanim = 0;
    actor->requestarrivalnotify = 0;
    Sentient_ClaimNode(node, actor->sentient);
}

// A point of the current path, from the lookahead's segment down to the goal.
bool EscapeAlongPath(Actor *actor)
{
    const ActorPath &path = actor->path;
    if (path.pointCount <= 0)
        return false;
    // Points are stored goal first, so counting down walks towards the goal: with 5 points and a
    // lookahead index of 2 the loop tries 3, 2, 1, 0.
    const int first = std::min<int>(path.lookaheadIndex + 1, path.pointCount - 1);
    for (int i = first; i >= 0; --i)
    {
        // A point need not stand for a node; a negative or out-of-range index is skipped.
        const int nodeIndex = path.points[i].node;
        if (nodeIndex < 0 || (uint32_t)nodeIndex >= g_pathLevel.spawnedNodeCount)
            continue;
        PathNode *node = Path_NodeAt(nodeIndex);
        if (!Claimable(actor, node))
            continue;
        // The first claimable node decides the outcome. A failed search ends the loop, since path
        // refers to the actor's own path, which the search works on.
        if (!Actor_FindPathToNode(actor, node))
            return false;
        TakeNode(actor, node);
        return true;
    }
    return false;
}

// Fills out, which must hold kEscapeCandidates entries, with claimable nodes in order of
// preference and returns how many were kept.
int Gather(Actor *actor, float radius, Candidate *out)
{
    PathNodeCandidate found[kEscapeCandidates];
    int count = Path_NodesInRadius(actor->ent->currentOrigin, found, kEscapeCandidates, kAnyNodeType, radius,
                                   kSearchHeight);
    count = std::max(0, std::min(count, kEscapeCandidates));
    int kept = 0;
    for (int i = 0; i < count; ++i)
    {
        PathNode *node = found[i].node;
        if (!Claimable(actor, node))
            continue;
        const bool cover = IsCoverType(node->type);
        if (cover && !Actor_IsNodeSafeFromEnemy(actor, node, false))
            continue;
        // The scale applies to the squared distance, so cover gains about 5 percent: cover at 1000
        // units scores 900000 and ties with an open node at about 949.
        float distSq = Vec3DistanceSq(node->origin, actor->ent->currentOrigin);
        if (cover)
            distSq *= kCoverDistanceScale;
        out[kept++] = Candidate{node, distSq, !(node->spawnflags & PNF_DONTLINK)};
    }
    // Linked nodes come before every PNF_DONTLINK node, however near the latter is; distance only
    // orders nodes within each group.
    std::stable_sort(out, out + kept, [](const Candidate &a, const Candidate &b) {
        if (a.linked != b.linked)
            return a.linked;
        return a.distSq < b.distSq;
    });
    return kept;
}

// The wider search of a fire: any way out, bad places and half-planes aside.
bool PathIgnoringEverything(Actor *actor, PathNode *node)
{
    PathNode *start = actor->sentient ? Sentient_NearestNode(actor->sentient) : nullptr;
    if (!start)
        return false;
    Actor_ClearPath(actor);
    const bool found = Path_FindPathBetweenNodes(actor->ent->currentOrigin, node, &actor->path, Goal_Team(actor),
                                                 start, &node->origin, true, true);
    return found && actor->path.pointCount > 0;
}
}   // namespace

bool Badplace_FindEscape(Actor *actor)
{
    if (!actor || !actor->ent || !actor->sentient)
        return false;
    // A negative radius means there is no bad place, so there is nothing to escape.
    const float maxRadius = Badplace_MaxRadius();
    if (maxRadius < 0.0f)
        return false;
    if (EscapeAlongPath(actor))
        return true;
    // Static, so one buffer serves all calls and the second Gather overwrites the results of the
    // first.
    static Candidate candidates[kEscapeCandidates];
    int count = Gather(actor, maxRadius + kSearchMargin, candidates);
    for (int i = 0; i < count; ++i)
    {
        if (Actor_FindPathToNode(actor, candidates[i].node))
        {
            TakeNode(actor, candidates[i].node);
            return true;
        }
    }
    if (actor->badPlaceFlee != AI_FLEE_REALLY_BADPLACE)
        return false;
    // With a widest radius of 300 the first search reaches 400 units and this one 800.
    count = Gather(actor, (maxRadius + kSearchMargin) * 2.0f, candidates);
    for (int i = 0; i < count; ++i)
    {
        if (PathIgnoringEverything(actor, candidates[i].node))
        {
            TakeNode(actor, candidates[i].node);
            return true;
        }
    }
    return false;
}

bool Actor_BadPlace_Flee_Start(Actor *actor, int)
{
    // A failed search still enters the state; the cleared flag makes the first think leave it.
    if (!Badplace_FindEscape(actor))
        actor->badPlaceFlee = AI_FLEE_NONE;
    return true;
}

int Actor_BadPlace_Flee_Think(Actor *actor)
{
    if (!actor->badPlaceFlee)
    {
        Actor_SetState(actor, AIS_EXPOSED);
        return ACTOR_THINK_AGAIN;
    }
    Actor_UpdateSight(actor);
    actor->subStateName = "badplace_flee";
    if (actor->path.pointCount > 0)
    {
        Actor_SetOrientMode(actor, AI_ORIENT_ENEMY_OR_MOTION);
        Actor_MoveWithTeam(actor, false, true, false);
        // Dropping a blocked path sends the next think past this branch, to search again if the
        // actor is still inside a bad place.
        if (actor->blockedBy || actor->blockedByEntity)
            Actor_ClearPath(actor);
        Actor_FinishThink(actor);
        return ACTOR_THINK_DONE;
    }
    if (Actor_IsInBadPlace(actor))
    {
        // The claimed node is itself in trouble if the actor stands by it and is still inside, so
        // it is marked for the team before the new search.
        if (actor->sentient && actor->sentient->node && Actor_IsNearClaimedNode(actor))
            Path_MarkNodeInvalid(actor->sentient->node, actor->sentient->team);
        if (Badplace_FindEscape(actor))
        {
            Actor_SetStandingScript(actor, Actor_GetStopScript(actor));
            Actor_FinishThink(actor);
            return ACTOR_THINK_DONE;
        }
    }
    // Reached when the actor is out of bad places or when no escape was found.
    actor->badPlaceFlee = AI_FLEE_NONE;
    Actor_SetState(actor, AIS_EXPOSED);
    return ACTOR_THINK_AGAIN;
}
