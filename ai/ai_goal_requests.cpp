// Path requests: to a point, a node or a sentient, again to the same goal,
// inside the goal area, away from a point; the path to the code goal and to
// a goal node, and the report of a request that found no route.
#include "ai/ai_goal_local.h"

#include <stdio.h>

#include "ai/ai_actor_local.h"
#include "ai/ai_path_local.h"
#include "game/game.h"
#include "script/script.h"

namespace
{
// Turns each request into a search that fills actor->path, and reports when none is found. Most
// requests first keep a path that already ends at the goal; otherwise they clear it, gather the
// half-planes, pick a start node and search. A true result does not promise a path: an attached
// actor, or one already at its goal, succeeds without one, so callers test Goal_HasPath as well.
// Failures set noPathUntil, which makes the goal requests of a pathless actor fail at once until
// it passes.
const int kInst = SCRIPTINSTANCE_SERVER;
const float kStartNodeRadius = 192.0f;
const int kStartNodeCandidates = 64;
const int kStartNodeTypes = PATH_ALL_NODE_TYPES & ~1;   // neither bad nodes nor DONTLINK nodes
// A cut path with 8 points or fewer counts as falling short of its goal and is searched again; one
// with 9 is still kept.
const int kCutPathKeepPoints = 8;

// Only an awareness of exactly zero ignores bad places.
bool IgnoreBadPlaces(const Actor *actor) { return actor->badplaceawareness == 0.0f; }

const Vec3 &Origin(const Actor *actor) { return actor->ent->currentOrigin; }

bool Attached(const Actor *actor) { return actor->ent->tagInfo != nullptr; }

// Relies on the side cover types being consecutive in the enum, from NODE_COVER_RIGHT to
// NODE_COVER_WIDE_LEFT.
bool IsSideCoverType(const PathNode *node)
{
    return node->type >= NODE_COVER_RIGHT && node->type <= NODE_COVER_WIDE_LEFT;
}

PathNode *NearestLinkedNode(const Vec3 &point)
{
    PathNodeCandidate list[kStartNodeCandidates];
    int count = 0;
    return Path_NearestNode(point, list, kStartNodeCandidates, kStartNodeTypes, kStartNodeRadius, nullptr, 0, &count,
                            false);
}

// The request's result: a search that built a path with points.
bool Built(const Actor *actor, bool found) { return found && Goal_HasPath(actor); }

// Without a path the actor needs none at the point; a path that was not
// cut short and ends there is kept.
bool NeedsNoNewPath(Actor *actor, const Vec3 &goalPos)
{
    // Standing at the point does not count while a path exists; then the path's own end decides.
    return Goal_HasPath(actor) ? Goal_KeptPathReaches(actor, goalPos) : Actor_AtPoint(Origin(actor), goalPos);
}

// The search to a goal node, inside the actor's half-planes when it has any.
bool SearchToNode(Actor *actor, const PathHalfPlane *planes, int planeCount, PathNode *start, PathNode *goalNode,
                  const Vec3 &goalPos)
{
    ActorPath *path = &actor->path;
    const bool found = planeCount ? Path_FindPathInsidePlanes(planeCount, planes, Origin(actor), path,
                                                              Goal_Team(actor), start, goalNode, &goalPos, true,
                                                              IgnoreBadPlaces(actor))
                                  : Path_FindPathBetweenNodes(Origin(actor), goalNode, path, Goal_Team(actor), start,
                                                              &goalPos, true, IgnoreBadPlaces(actor));
    return Built(actor, found);
}
} // namespace

// The count is clamped to ACTOR_SUPPRESSION_PLANES, which leaves one entry of the array free for
// the extra plane of Actor_FindPathAwayInsidePlanes.
int Goal_GatherPlanes(const Actor *actor, PathHalfPlane planes[GOAL_MAX_PLANES])
{
    float normals[ACTOR_SUPPRESSION_PLANES][2];
    float distances[ACTOR_SUPPRESSION_PLANES];
    int count = Actor_GetSuppressionPlanes(actor, normals, distances);
    if (count < 0)
        count = 0;
    if (count > ACTOR_SUPPRESSION_PLANES)
        count = ACTOR_SUPPRESSION_PLANES;
    for (int i = 0; i < count; ++i)
        planes[i] = PathHalfPlane{{normals[i][0], normals[i][1]}, distances[i]};
    return count;
}

PathNode *Goal_StartNode(Actor *actor, const PathHalfPlane *planes, int planeCount)
{
    // Without half-planes the sentient supplies the node, so an actor without a sentient has no
    // start and its request fails.
    if (planeCount <= 0)
        return actor->sentient ? Sentient_NearestNode(actor->sentient) : nullptr;
    PathNodeCandidate list[kStartNodeCandidates];
    int count = 0;
    PathNode *node = Path_NearestNode(Origin(actor), list, kStartNodeCandidates, kStartNodeTypes, kStartNodeRadius,
                                      planes, planeCount, &count, false);
    // The node found is tested against the planes once more; one outside them becomes null, which
    // callers treat as no start.
    return node && Path_InsidePlanes(node->origin, planes, planeCount) ? node : nullptr;
}

int Goal_Team(const Actor *actor) { return actor->sentient ? actor->sentient->team : 0; }

bool Goal_HasPath(const Actor *actor) { return actor->path.pointCount > 0; }

bool Goal_KeptPathReaches(const Actor *actor, const Vec3 &point)
{
    const ActorPath &path = actor->path;
    if (path.pointCount <= 0)
        return false;
    // A route cut to the points kept does not reach its goal; near its end it is searched again.
    if ((path.flags & PATH_FLAG_CUT) && path.pointCount <= kCutPathKeepPoints)
        return false;
    // Compares the goal the path was built for, not its last point.
    return Actor_AtPoint(path.pathgoalpos, point);
}

void Goal_ClearBlocker(Actor *actor)
{
    actor->blockedBy = nullptr;
    actor->blockedByEntity = nullptr;
}

void Goal_DropPathAndWait(Actor *actor)
{
    Actor_ClearPath(actor);
    // Set after the drop because the driver heeds this time only when there is no path: dropped at
    // 20000, the next request waits until 20500.
    actor->nextPathTime = G_LevelTime() + ACTOR_PATH_RETRY_MSEC;
}

void Goal_Notify(Actor *actor, ScrStringId name) { Scr_NotifyEntity(kInst, actor->ent->s.number, 0, name, 0); }

void Goal_NotifyEntity(Actor *actor, ScrStringId name, GameEntity *arg)
{
    // The argument must be pushed before the notify, whose last parameter states how many there
    // are.
    Scr_AddEntity(arg);
    Scr_NotifyEntity(kInst, actor->ent->s.number, 0, name, 1);
}

void Actor_ClearPath(Actor *actor)
{
    // Every request for a new path starts here: the attack-trim walk belongs
    // to a reacquire path only, which marks itself again once it is found.
    actor->attackTrimIndex = 0;
    // Both trim fields are reset ahead of the early return, so they are cleared even when there is
    // no path.
    actor->attackTrimStep = 0;
    ActorPath &path = actor->path;
    if (path.pointCount <= 0)
        return;
    // The travelled part is credited while the path still holds its points; after Path_Clear there
    // would be nothing to measure.
    Path_CreditTravelled(&path, Origin(actor));
    Path_Clear(&path);
}

// On failure the old path is already gone, so a caller that wants to fall back on it must copy it
// first, as Actor_RunToPos does.
bool Actor_FindPathToPoint(Actor *actor, const Vec3 &point, bool allowNegotiation, bool ignorePlanes)
{
    // An attached actor is moved by what it is attached to, so the request counts as met and any
    // path is dropped.
    if (Attached(actor))
    {
        Actor_ClearPath(actor);
        return true;
    }
    if (NeedsNoNewPath(actor, point))
        return true;
    Actor_ClearPath(actor);
    PathHalfPlane planes[GOAL_MAX_PLANES];
    // With ignorePlanes the array stays unfilled; the zero count keeps it from being read.
    const int planeCount = ignorePlanes ? 0 : Goal_GatherPlanes(actor, planes);
    PathNode *start = Goal_StartNode(actor, planes, planeCount);
    if (!start)
        return false;
    ActorPath *path = &actor->path;
    const bool found =
        planeCount ? Path_FindPathInsidePlanesToPos(planeCount, planes, Origin(actor), path, Goal_Team(actor), start,
                                                    point, allowNegotiation, IgnoreBadPlaces(actor))
                   : Path_FindPathFromNode(Origin(actor), point, path, Goal_Team(actor), start, allowNegotiation,
                                           IgnoreBadPlaces(actor));
    return Built(actor, found);
}

bool Actor_FindPathToNode(Actor *actor, PathNode *node)
{
    if (!node)
        return false;
    if (Attached(actor))
    {
        Actor_ClearPath(actor);
        return true;
    }
    // Such a node has no links to search through, so the nearest linked one takes its place and
    // its origin becomes the goal.
    if (node->spawnflags & PNF_DONTLINK)
    {
        node = NearestLinkedNode(node->origin);
        if (!node)
        {
            Actor_ClearPath(actor);
            return false;
        }
    }
    const Vec3 goalPos = node->origin;
    if (NeedsNoNewPath(actor, goalPos))
        return true;
    Actor_ClearPath(actor);
    PathHalfPlane planes[GOAL_MAX_PLANES];
    const int planeCount = Goal_GatherPlanes(actor, planes);
    PathNode *start = Goal_StartNode(actor, planes, planeCount);
    if (!start)
        return false;
    return SearchToNode(actor, planes, planeCount, start, node, goalPos);
}

// The search aims at the node nearest the target but ends at the target's own position. usePlanes
// has the opposite sense to ignorePlanes in the other requests.
bool Actor_FindPathToSentient(Actor *actor, Sentient *sentient, bool usePlanes)
{
    if (!sentient || !sentient->ent)
        return false;
    if (Attached(actor))
    {
        Actor_ClearPath(actor);
        return true;
    }
    const Vec3 goalPos = sentient->ent->currentOrigin;
    if (NeedsNoNewPath(actor, goalPos))
        return true;
    Actor_ClearPath(actor);
    PathHalfPlane planes[GOAL_MAX_PLANES];
    const int planeCount = usePlanes ? Goal_GatherPlanes(actor, planes) : 0;
    PathNode *start = Goal_StartNode(actor, planes, planeCount);
    PathNode *goalNode = Sentient_NearestNode(sentient);
    if (!start || !goalNode)
        return false;
    return SearchToNode(actor, planes, planeCount, start, goalNode, goalPos);
}

// Searches again to the same goal without clearing the path first and without half-planes.
void Actor_Repath(Actor *actor)
{
    ActorPath &path = actor->path;
    if (path.pointCount <= 0 || !actor->sentient)
        return;
    // The goal and the negotiation flag are copied out before the search, which writes into the
    // same path.
    const Vec3 goalPos = path.pathgoalpos;
    const bool allowNegotiation = (path.flags & PATH_FLAG_NEGOTIATION_OK) != 0;
    path.flags |= PATH_FLAG_RESET_AREA;
    PathNode *start = Sentient_NearestNode(actor->sentient);
    if (start)
        Path_FindPathFromNode(Origin(actor), goalPos, &path, Goal_Team(actor), start, allowNegotiation,
                              IgnoreBadPlaces(actor));
    // Set a second time because the search may have rewritten the flags.
    path.flags |= PATH_FLAG_RESET_AREA;
}

// Has no test for a path worth keeping: each call clears the path and searches anew.
bool Actor_FindPathInGoalArea(Actor *actor, const Vec3 &target, float distanceSquared, bool ignorePlanes)
{
    Actor_ClearPath(actor);
    PathHalfPlane planes[GOAL_MAX_PLANES];
    const int planeCount = ignorePlanes ? 0 : Goal_GatherPlanes(actor, planes);
    ActorPath *path = &actor->path;
    const bool found =
        planeCount ? Path_FindPathInGoalAreaInsidePlanes(Origin(actor), planeCount, path, Goal_Team(actor), target,
                                                         &actor->codeGoal, distanceSquared, planes)
                   : Path_FindPathInGoalArea(Origin(actor), target, path, Goal_Team(actor), &actor->codeGoal,
                                             distanceSquared);
    return Built(actor, found);
}

bool Actor_FindPathAway(Actor *actor, const Vec3 &point, float radius)
{
    Actor_ClearPath(actor);
    return Built(actor, Path_FindPathAway(Origin(actor), &actor->path, Goal_Team(actor), point, radius));
}

// The extra half-plane applies even when usePlanes is false; an extraDistance of zero or a null
// normal means there is none.
bool Actor_FindPathAwayInsidePlanes(Actor *actor, const Vec3 &point, float radius, const float extraNormal[2],
                                    float extraDistance, bool usePlanes)
{
    Actor_ClearPath(actor);
    PathHalfPlane planes[GOAL_MAX_PLANES];
    int planeCount = usePlanes ? Goal_GatherPlanes(actor, planes) : 0;
    // Goes behind the gathered planes, in the entry that GOAL_MAX_PLANES reserves for it.
    if (extraDistance != 0.0f && extraNormal)
        planes[planeCount++] = PathHalfPlane{{extraNormal[0], extraNormal[1]}, extraDistance};
    return Built(actor, Path_FindPathAwayInsidePlanes(planeCount, planes, &actor->path, Goal_Team(actor),
                                                      Origin(actor), point, radius));
}

// Each path is trimmed for its own actor's team; dead-team actors and those without a path are
// passed over.
void Actor_TrimAllPathsForBlockedLinks()
{
    for (Actor *actor = Actor_FirstActor(-1); actor; actor = Actor_NextActor(actor, -1))
    {
        const int team = Goal_Team(actor);
        if (actor->path.pointCount > 0 && team != SENTIENT_TEAM_DEAD)
            Path_TrimForBlockedLinks(&actor->path, team);
    }
}

bool Actor_FindPathToCodeGoal(Actor *actor)
{
    const ActorGoal &goal = actor->codeGoal;
    if (!Goal_HasPath(actor))
    {
        // An actor with a melee distance does not settle for being in the goal area; it goes on to
        // request a path to the goal position.
        if (actor->meleeattackdist == 0.0f && Actor_IsInGoal(actor))
            return true;
    }
    else
    {
        const ActorPath &path = actor->path;
        // Same rule for cut paths as Goal_KeptPathReaches, but here the path may end anywhere in
        // the goal area, not just at its centre.
        const bool whole = !(path.flags & PATH_FLAG_CUT) || path.pointCount > kCutPathKeepPoints;
        if (whole && Actor_PointInGoal(path.pathgoalpos, &goal))
            return true;
        Actor_ClearPath(actor);
    }
    return Actor_FindPathToPoint(actor, goal.pos, true, false);
}

bool Actor_PathToGoal(Actor *actor)
{
    // During the wait after a failure this returns false without searching or reporting again.
    if (!Goal_HasPath(actor) && G_LevelTime() < actor->noPathUntil)
    {
        Goal_ClearBlocker(actor);
        return false;
    }
    const bool found = Actor_FindPathToCodeGoal(actor);
    if (Goal_HasPath(actor))
        return true;
    // Reached without a path: either the actor needs none, and found is true, or the search failed
    // and is reported.
    Goal_ClearBlocker(actor);
    if (!found)
        Actor_ReportNoPath(actor);
    return found;
}

bool Actor_PathToGoalNode(Actor *actor, PathNode *node)
{
    if (!node)
        return false;
    const bool hadPath = Goal_HasPath(actor);
    if (!hadPath && G_LevelTime() < actor->noPathUntil)
    {
        Goal_ClearBlocker(actor);
        return false;
    }
    // Searches to the node's origin as a point, so a DONTLINK node is not replaced here as it is
    // in Actor_FindPathToNode.
    const bool found = Actor_FindPathToPoint(actor, node->origin, true, false);
    if (Goal_HasPath(actor))
    {
        // Already there: the route to the node is not walked.
        if (!hadPath && !IsSideCoverType(node) && Actor_AtNode(Origin(actor), node) && Actor_IsInGoal(actor))
        {
            Actor_ClearPath(actor);
            Goal_ClearBlocker(actor);
        }
        return true;
    }
    Goal_ClearBlocker(actor);
    if (!found)
        Actor_ReportNoPath(actor);
    return found;
}

// Pushes noPathUntil forward on each failure, from 30000 to 30500 for example. While noPathReport
// is set, the message, the bad_path notice and the change to nextPathTime are skipped.
void Actor_ReportNoPath(Actor *actor)
{
    const int now = G_LevelTime();
    actor->noPathUntil = now + ACTOR_PATH_RETRY_MSEC;
    if (actor->noPathReport)
        return;
    actor->nextPathTime = now + ACTOR_PATH_RETRY_MSEC;
    const int number = actor->ent->s.number;
    const Vec3 &at = Origin(actor);
    // A suppressed actor often has no route inside its planes, so its message is printed only when
    // the dvar asks for it.
    if (!Actor_IsSuppressed(actor))
    {
        char text[256];
        snprintf(text, sizeof(text), "%sAI (entity %d, origin %.1f %.1f %.1f) couldn't find path to goal.\n", "^1",
                 number, at.x, at.y, at.z);
        Com_PrintMessage(CON_CHANNEL_AI, text, PRINT_KIND_ERROR);
    }
    else if (Dvar_GetBool("ai_badPathSpam"))
    {
        Com_Printf(CON_CHANNEL_AI, "AI (entity %d, origin %.1f %.1f %.1f) couldn't find path to goal. Maybe suppressed.\n",
                   number, at.x, at.y, at.z);
    }
    // The script receives the goal of the latest search, held in shared path state, so it is read
    // here before another search can replace it.
    const Vec3 &goal = g_pathLevel.lastSearchGoal;
    Scr_AddVector(kInst, goal.x, goal.y, goal.z);
    Scr_NotifyEntity(kInst, number, 0, scr_const.bad_path, 1);
}
