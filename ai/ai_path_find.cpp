// Path requests: each finds the start and goal nodes for its positions,
// chooses the search variant and, given a path record, builds the actor's
// path from what the search left on the nodes. Without a path record a
// request only answers whether a route exists.
#include "ai/ai_path_local.h"

#include <string.h>

#include "ai/ai_actor.h"
#include "game/game.h"

namespace
{
const float FIND_NEAREST_RADIUS = 192.0f;
const int FIND_NEAREST_CANDIDATES = 64;
// Every node type except NODE_BADNODE may start or end a request.
const int FIND_NEAREST_TYPE_MASK = ~(1 << NODE_BADNODE);
const float DEFAULT_NEGOTIATION_OVERLAP_COST = 300.0f;

// The candidate list is only working space for the search and is dropped on return. Null planes
// with a count of 0 ask for no plane constraint.
PathNode *NearestNodeFor(const Vec3 &pos, const PathHalfPlane *planes, int planeCount)
{
    PathNodeCandidate list[FIND_NEAREST_CANDIDATES];
    int count = 0;
    return Path_NearestNode(pos, list, FIND_NEAREST_CANDIDATES, FIND_NEAREST_TYPE_MASK, FIND_NEAREST_RADIUS, planes,
                            planeCount, &count, false);
}

// The penalty per actor using a negotiation ("ai_pathNegotiationOverlapCost").
float NegotiationOverlapCost()
{
    const Dvar *dvar = Dvar_FindVar("ai_pathNegotiationOverlapCost");
    if (!dvar)
        return DEFAULT_NEGOTIATION_OVERLAP_COST;
    // Negative settings count as 0, so the penalty cannot turn into a bonus for busy negotiations.
    return dvar->current.value > 0.0f ? dvar->current.value : 0.0f;
}

// Planes beyond PATH_MAX_HALF_PLANES are ignored, not refused: only the first ones constrain the
// route.
int ClampPlaneCount(int planeCount)
{
    if (planeCount < 0)
        return 0;
    return planeCount > PATH_MAX_HALF_PLANES ? PATH_MAX_HALF_PLANES : planeCount;
}

// Clears the whole record first, so a request sets only the fields its variant needs and the rest
// read as zero, null or false.
void InitSearch(PathSearch &s, int variant, int team, PathNode *startNode)
{
    memset(&s, 0, sizeof(s));
    s.variant = variant;
    s.team = team;
    s.startNode = startNode;
    // Zero would name node 0, a valid index, so "no node" has to be -1.
    s.visibleNode = -1;
}

void SetGoal(PathSearch &s, const Vec3 &goalPos, const Vec3 &startPos)
{
    s.goalPos = goalPos;
    s.hasGoalPos = true;
    s.startPos = startPos;
    s.negotiationPenalty = NegotiationOverlapCost();
}

// Shared last step of the requests. A null path means the caller only wanted to know whether a
// route exists, and having got this far is the answer. A null goalPos gives the builder no exact
// end position beyond the end node.
bool Finish(ActorPath *path, PathNode *startNode, PathNode *endNode, const Vec3 &fromPos, const Vec3 *goalPos,
            bool allowNegotiation)
{
    if (!path)
        return true;
    return Path_BuildFromSearch(path, startNode, endNode, fromPos, goalPos, allowNegotiation);
}

// Away searches that end without a node far enough settle for the farthest
// node they reached, unless that is where they started.
bool FinishAway(PathSearch &s, PathNode *end, ActorPath *path, const Vec3 &fromPos)
{
    if (!end)
    {
        // Path_Search leaves the farthest node in fallback. Ending on the start node would be a
        // route that goes nowhere, so that counts as failure.
        if (!s.fallback || s.fallback == s.startNode)
            return false;
        end = s.fallback;
    }
    return Finish(path, s.startNode, end, fromPos, nullptr, true);
}

// Common body of the requests for a known goal node, with or without planes. A null toPos makes
// the node itself the destination.
bool FindToNode(int variant, int planeCount, const PathHalfPlane *planes, const Vec3 &fromPos, PathNode *goalNode,
                ActorPath *path, int team, PathNode *startNode, const Vec3 *toPos, bool allowNegotiation,
                bool ignoreBadPlaces)
{
    if (!startNode || !goalNode)
        return false;
    PathSearch s;
    InitSearch(s, variant, team, startNode);
    s.ignoreBadPlaces = ignoreBadPlaces;
    s.goalNode = goalNode;
    s.planes = planes;
    s.planeCount = planeCount;
    SetGoal(s, toPos ? *toPos : goalNode->origin, fromPos);
    // Must follow SetGoal, which sets the flag to true. The node's origin still serves as goalPos,
    // but the search is told that no exact position was asked for.
    s.hasGoalPos = toPos != nullptr;
    PathNode *end = Path_Search(&s);
    if (!end)
        return false;
    return Finish(path, startNode, end, fromPos, toPos, allowNegotiation);
}

// The nearest node of the start, when it lies inside every half-plane.
PathNode *StartNodeInsidePlanes(const Vec3 &fromPos, const PathHalfPlane *planes, int planeCount)
{
    PathNode *node = NearestNodeFor(fromPos, planes, planeCount);
    // The origin is tested here as well, so callers either get a start inside the planes or fail
    // before any search.
    return node && Path_InsidePlanes(node->origin, planes, planeCount) ? node : nullptr;
}

bool FindAway(int planeCount, const PathHalfPlane *planes, ActorPath *path, int team, const Vec3 &fromPos,
              const Vec3 &point, float radius)
{
    PathNode *startNode = StartNodeInsidePlanes(fromPos, planes, planeCount);
    if (!startNode)
        return false;
    PathSearch s;
    // The same request serves both cases: any planes at all select the variant that respects them.
    InitSearch(s, planeCount ? PATH_SEARCH_AWAY_INSIDE_PLANES : PATH_SEARCH_AWAY, team, startNode);
    s.planes = planes;
    s.planeCount = planeCount;
    s.point = point;
    s.radius = radius;
    PathNode *end = Path_Search(&s);
    return FinishAway(s, end, path, fromPos);
}

// Looks for a route to a node in the goal area, with the target's nearest node as the one to be
// seen. The target only steers the search; the path is not built to it.
bool FindInGoalArea(int planeCount, const PathHalfPlane *planes, const Vec3 &fromPos, const Vec3 &targetPos,
                    ActorPath *path, int team, const ActorGoal *goal, float distanceSquared)
{
    if (!goal)
        return false;
    PathNode *startNode = StartNodeInsidePlanes(fromPos, planes, planeCount);
    if (!startNode)
        return false;
    // Nothing can see a node that does not exist: no search.
    PathNode *targetNode = NearestNodeFor(targetPos, nullptr, 0);
    if (!targetNode)
        return false;
    PathSearch s;
    InitSearch(s, planeCount ? PATH_SEARCH_GOAL_AREA_INSIDE_PLANES : PATH_SEARCH_GOAL_AREA, team, startNode);
    s.planes = planes;
    s.planeCount = planeCount;
    s.goal = goal;
    s.distanceSquared = distanceSquared;
    // The search takes a node index here, not a position, which is why the target needs a nearest
    // node first.
    s.visibleNode = Path_NodeIndex(targetNode);
    SetGoal(s, targetPos, fromPos);
    PathNode *end = Path_Search(&s);
    if (!end)
        return false;
    // No goal position is passed, so the path finishes at the node found instead of running on to
    // the target.
    return Finish(path, startNode, end, fromPos, nullptr, true);
}
} // namespace

// Plain request between two positions. Each needs a node within 192 units, and the request fails
// without searching when either has none.
bool Path_FindPath(ActorPath *path, int team, const Vec3 &fromPos, const Vec3 &toPos, bool allowNegotiation)
{
    PathNode *startNode = NearestNodeFor(fromPos, nullptr, 0);
    if (!startNode)
        return false;
    PathNode *goalNode = NearestNodeFor(toPos, nullptr, 0);
    if (!goalNode)
        return false;
    return Path_FindPathBetweenNodes(fromPos, goalNode, path, team, startNode, &toPos, allowNegotiation, false);
}

// For callers that already have a start node: only the goal's node is looked up, and fromPos still
// goes to the search and the path builder as the actual starting position.
bool Path_FindPathFromNode(const Vec3 &fromPos, const Vec3 &toPos, ActorPath *path, int team, PathNode *startNode,
                           bool allowNegotiation, bool ignoreBadPlaces)
{
    if (!startNode)
        return false;
    PathNode *goalNode = NearestNodeFor(toPos, nullptr, 0);
    if (!goalNode)
        return false;
    return Path_FindPathBetweenNodes(fromPos, goalNode, path, team, startNode, &toPos, allowNegotiation,
                                     ignoreBadPlaces);
}

bool Path_FindPathBetweenNodes(const Vec3 &fromPos, PathNode *goalNode, ActorPath *path, int team,
                               PathNode *startNode, const Vec3 *toPos, bool allowNegotiation, bool ignoreBadPlaces)
{
    return FindToNode(PATH_SEARCH_TO_NODE, 0, nullptr, fromPos, goalNode, path, team, startNode, toPos,
                      allowNegotiation, ignoreBadPlaces);
}

bool Path_FindPathInsidePlanes(int planeCount, const PathHalfPlane *planes, const Vec3 &fromPos, ActorPath *path,
                               int team, PathNode *startNode, PathNode *goalNode, const Vec3 *toPos,
                               bool allowNegotiation, bool ignoreBadPlaces)
{
    // Clamped before the first use of the planes, since both the checks below and the search rely
    // on this count.
    planeCount = ClampPlaneCount(planeCount);
    if (!startNode || !goalNode)
        return false;
    // A route that must stay on this side of every line cannot start or end beyond one.
    if (!Path_InsidePlanes(startNode->origin, planes, planeCount) ||
        !Path_InsidePlanes(goalNode->origin, planes, planeCount))
        return false;
    return FindToNode(PATH_SEARCH_TO_NODE_INSIDE_PLANES, planeCount, planes, fromPos, goalNode, path, team,
                      startNode, toPos, allowNegotiation, ignoreBadPlaces);
}

bool Path_FindPathInsidePlanesToPos(int planeCount, const PathHalfPlane *planes, const Vec3 &fromPos,
                                    ActorPath *path, int team, PathNode *startNode, const Vec3 &toPos,
                                    bool allowNegotiation, bool ignoreBadPlaces)
{
    planeCount = ClampPlaneCount(planeCount);
    // The planes also take part in choosing the goal node. The request called below tests its
    // origin against them again and catches a null startNode.
    PathNode *goalNode = NearestNodeFor(toPos, planes, planeCount);
    if (!goalNode)
        return false;
    return Path_FindPathInsidePlanes(planeCount, planes, fromPos, path, team, startNode, goalNode, &toPos,
                                     allowNegotiation, ignoreBadPlaces);
}

bool Path_FindPathAway(const Vec3 &fromPos, ActorPath *path, int team, const Vec3 &point, float radius)
{
    return FindAway(0, nullptr, path, team, fromPos, point, radius);
}

// Clamping happens before FindAway chooses its variant, so a negative count becomes 0 and runs the
// search without planes.
bool Path_FindPathAwayInsidePlanes(int planeCount, const PathHalfPlane *planes, ActorPath *path, int team,
                                   const Vec3 &fromPos, const Vec3 &point, float radius)
{
    return FindAway(ClampPlaneCount(planeCount), planes, path, team, fromPos, point, radius);
}

bool Path_FindPathInGoalArea(const Vec3 &fromPos, const Vec3 &targetPos, ActorPath *path, int team,
                             const ActorGoal *goal, float distanceSquared)
{
    return FindInGoalArea(0, nullptr, fromPos, targetPos, path, team, goal, distanceSquared);
}

bool Path_FindPathInGoalAreaInsidePlanes(const Vec3 &fromPos, int planeCount, ActorPath *path, int team,
                                         const Vec3 &targetPos, const ActorGoal *goal, float distanceSquared,
                                         const PathHalfPlane *planes)
{
    return FindInGoalArea(ClampPlaneCount(planeCount), planes, fromPos, targetPos, path, team, goal,
                          distanceSquared);
}

// Tries for the goal node and otherwise settles for the closest node reached. True therefore does
// not mean that the goal was reached: a caller that cares has to look at where the path ends.
bool Path_FindPathToClosestNode(PathNode *startNode, const Vec3 &fromPos, PathNode *goalNode, ActorPath *path,
                                int team, const Vec3 &goalPos)
{
    if (!startNode || !goalNode)
        return false;
    PathSearch s;
    InitSearch(s, PATH_SEARCH_TO_NODE_CLOSEST, team, startNode);
    s.goalNode = goalNode;
    SetGoal(s, goalPos, fromPos);
    PathNode *end = Path_Search(&s);
    if (end)
        return Finish(path, startNode, end, fromPos, &goalPos, true);
    // No route to the node: as near to it as the graph allows.
    PathNode *closest = s.fallback;
    if (!closest)
        return false;
    // The path to the substitute node ends at that node's origin, because goalPos was not reached
    // by this route.
    Vec3 closestPos = closest->origin;
    return Finish(path, startNode, closest, fromPos, &closestPos, true);
}

// Finds a node from which the actor's own node can be seen, starting from where the enemy is taken
// to be. A given node stands for the enemy's position and overrides the enemy's nearest node.
// Returns null when either side has no node or the search finds none.
PathNode *Path_FindLikelyEnemyNode(PathNode *node, Sentient *actorSentient, Sentient *enemySentient)
{
    if (!actorSentient || (!node && !enemySentient))
        return nullptr;
    PathNode *actorNode = Sentient_NearestNode(actorSentient);
    PathNode *enemyNode = node ? node : Sentient_NearestNode(enemySentient);
    if (!actorNode || !enemyNode)
        return nullptr;
    int actorIndex = Path_NodeIndex(actorNode);
    // The enemy's node already has the view, so no search is needed.
    if (Path_NodesVisible(Path_NodeIndex(enemyNode), actorIndex))
        return enemyNode;
    PathSearch s;
    // The search spreads from the enemy's node and, when the enemy is known, uses the enemy's
    // team; only without one does the actor's team stand in.
    InitSearch(s, PATH_SEARCH_VISIBLE_NODE, enemySentient ? enemySentient->team : actorSentient->team, enemyNode);
    s.visibleNode = actorIndex;
    return Path_Search(&s);
}

// The result is both input and output: the caller sets goalPos in it beforehand, and the search
// gets the record through s.flood. The node Path_Search returns is not used.
void Path_FloodClosestToPoint(PathNode *startNode, int team, PathFloodResult *result)
{
    if (!startNode || !result)
        return;
    PathSearch s;
    InitSearch(s, PATH_SEARCH_FLOOD, team, startNode);
    s.flood = result;
    // Set by hand and not through SetGoal, so the negotiation penalty stays 0 and startPos stays
    // at the origin for this variant.
    s.goalPos = result->goalPos;
    s.hasGoalPos = true;
    Path_Search(&s);
}

// Route along a corridor given by a horizontal normal and an offset along it. It always searches
// as team 0.
bool Path_FindDirectPath(ActorPath *path, PathNode *startNode, const Vec3 &toPos, const float normal[2],
                         float offset)
{
    if (!startNode)
        return false;
    PathNode *goalNode = NearestNodeFor(toPos, nullptr, 0);
    if (!goalNode)
        return false;
    PathSearch s;
    InitSearch(s, PATH_SEARCH_DIRECT, 0, startNode);
    s.goalNode = goalNode;
    s.normal[0] = normal[0];
    s.normal[1] = normal[1];
    s.offset = offset;
    // No separate starting position is taken: the search and the path both begin at the start
    // node's origin.
    SetGoal(s, toPos, startNode->origin);
    PathNode *end = Path_Search(&s);
    if (!end)
        return false;
    return Finish(path, startNode, end, startNode->origin, &toPos, true);
}
