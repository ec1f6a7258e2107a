// The cover search: the cover nodes of the actor's goal that it may claim and
// that shield it from the enemy, scored without a single trace (safety by the
// nodes' covered arcs and known positions, visibility by the node pairs'
// precomputed sight), best last.
#include "ai/ai_cover.h"

#include <algorithm>
#include <math.h>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "game/game.h"
#include "server/server.h"

namespace
{
const float kDistanceScoreRangeSq = 1440000.0f;   // 1200 units: nearer scores more
const float kCoverMinDistSq = 81225.0f;           // 285 units
// Compared with the absolute height difference, so a node up to 80 units above or below the actor
// can still count as the one it stands at.
const float kAtNodeHeight = 80.0f;
const float kAtNodeRadiusSq = 225.0f;             // 15 units
const int kRadiusDamageMask = 0x802013;            // what blocks an explosion
const int kNoTargetFlag = 0x4;                     // the entity flag "notarget"

// Looks the dvar up by name on every call and falls back when the lookup gives null, so a score
// can still be worked out without the dvar.
float DvarFloat(const char *name, float fallback)
{
    const Dvar *d = Dvar_FindVar(name);
    return d ? d->current.value : fallback;
}

struct CoverWeights
{
    // One multiplier for each share of the score. Weights() fills these by position, so the order
    // here and in its return list must stay the same.
    float coverType, distance, engagement, nodeAngle, playerLos, priority, targetDir, visibility;
};

CoverWeights Weights()
{
    return {DvarFloat("ai_coverScore_coverType", 2.0f),  DvarFloat("ai_coverScore_distance", 16.0f),
            DvarFloat("ai_coverScore_engagement", 4.0f), DvarFloat("ai_coverScore_nodeAngle", 4.0f),
            DvarFloat("ai_coverScore_playerLos", 8.0f),  DvarFloat("ai_coverScore_priority", 8.0f),
            DvarFloat("ai_coverScore_targetDir", 4.0f),  DvarFloat("ai_coverScore_visibility", 8.0f)};
}

float Normalize360(float a)
{
    // Taking away the floor rather than truncating brings negative angles round as well: -30 gives
    // -0.083 + 1 = 0.917, times 360 = 330.
    return (a / 360.0f - floorf(a / 360.0f)) * 360.0f;
}

float YawOf(float dx, float dy)
{
    // Two points on the same vertical line have no direction between them; they get yaw 0. Other
    // results lie between -180 and 180, and Actor_NodeArcCoversYaw wraps them.
    if (dx == 0.0f && dy == 0.0f)
        return 0.0f;
    return atan2f(dy, dx) * (180.0f / 3.14159265358979f);
}

// Height is left out, so a threat straight above a node counts as being at distance 0.
float DistSq2(const Vec3 &a, const Vec3 &b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

float DistSq3(const Vec3 &a, const Vec3 &b)
{
    const float dz = a.z - b.z;
    return DistSq2(a, b) + dz * dz;
}

bool IsConcealment(int type)
{
    return type == NODE_CONCEALMENT_STAND || type == NODE_CONCEALMENT_CROUCH || type == NODE_CONCEALMENT_PRONE;
}

// 1 - (distance squared / 1440000, capped): the closeness share of a node.
float Closeness(const Actor *actor, const PathNode *node)
{
    // The cap keeps the share from going negative. At 600 units it is 1 - 360000 / 1440000 = 0.75;
    // from 1200 units on it is 0.
    const float f = std::min(DistSq3(actor->ent->currentOrigin, node->origin), kDistanceScoreRangeSq);
    return 1.0f - f / kDistanceScoreRangeSq;
}

// The share is 1 inside the actor's engagement band, slopes down through the falloff zones on both
// sides and is 0 beyond them or without an enemy.
float EngagementPart(const Actor *actor, const PathNode *node, const GameEntity *enemy)
{
    if (!enemy)
        return 0.0f;
    const float d = sqrtf(DistSq3(node->origin, enemy->currentOrigin));
    if (d < actor->engageminfalloffdist || d > actor->engagemaxfalloffdist)
        return 0.0f;
    // With a falloff distance of 100 and a minimum of 200, an enemy 150 units from the node gives
    // 1 - 50 / 100 = 0.5. If the two distances are equal this line can't be reached, because the
    // check above has already returned, so the divisor is not 0.
    if (d < actor->engagemindist)
        return 1.0f - (actor->engagemindist - d) / (actor->engagemindist - actor->engageminfalloffdist);
    // The far slope mirrors the near one: with a maximum of 800 and a falloff of 1000, a distance
    // of 900 gives 100 / 200 = 0.5.
    if (d > actor->engagemaxdist)
        return (actor->engagemaxfalloffdist - d) / (actor->engagemaxfalloffdist - actor->engagemaxdist);
    return 1.0f;
}

// The visibility share for the grenade escape search. It follows the same rule as ScoreWith, but
// looks up the node nearest the enemy again on each call; with no enemy, or no node near it, the
// share is full.
float VisibilityPart(const PathNode *node, Sentient *enemy)
{
    if (!enemy)
        return 1.0f;
    PathNode *enemyNode = Sentient_NearestNode(enemy);
    if (enemyNode && !Path_NodesVisible(Path_NodeIndex(enemyNode), Path_NodeIndex(node)))
        return 0.0f;
    return 1.0f;
}

// What every node's score reads of the actor and its enemy, read once for a
// search rather than once a node: the weights (eight dvar lookups by name),
// the enemy, the node nearest it and whether the node angle is judged toward
// the enemy or the potential threat.
struct CoverScoreFacts
{
    CoverWeights w;
    GameEntity *enemy;
    int enemyNode;           // -1: none, every node counts as visible
    bool angleToEnemy;
};

// The same choice as ReadScoreFacts and AnglePartWith make between them, done here for one node at
// a time. A change to one must go into the other, or the cover search and the grenade escape will
// judge angles differently.
float NodeAnglePart(Actor *actor, const PathNode *node, const GameEntity *enemy)
{
    if (enemy && (!actor->potentialThreatSet || Actor_CanSeeEnemy(actor)))
    {
        const float yaw = YawOf(enemy->currentOrigin.x - node->origin.x, enemy->currentOrigin.y - node->origin.y);
        return Actor_NodeArcCoversYaw(node, yaw) ? 1.0f : 0.0f;
    }
    // Reached with no enemy, or with one the actor can't see while a potential threat is set. The
    // threat is a direction rather than a place, so the yaw is the same for every node.
    if (actor->potentialThreatSet)
    {
        const float yaw = YawOf(actor->potentialThreatDir[0], actor->potentialThreatDir[1]);
        return Actor_NodeArcCoversYaw(node, yaw) ? 1.0f : 0.0f;
    }
    return 0.0f;
}

// Favours nodes that lie on the way to the enemy. With the actor at 0, a node at 100 and an enemy
// at 300 on one line, both vectors point the same way and the share is 1; a node at 400, past the
// enemy, gets 0.
float TargetDirPart(const Actor *actor, const PathNode *node, const GameEntity *enemy)
{
    if (!enemy)
        return 0.0f;
    const Vec3 &origin = actor->ent->currentOrigin;
    // At the node itself the step from actor to node is too short to give a useful direction, so
    // the share is full.
    if (fabsf(origin.z - node->origin.z) <= kAtNodeHeight && DistSq2(origin, node->origin) <= kAtNodeRadiusSq)
        return 1.0f;
    float u[2] = {enemy->currentOrigin.x - node->origin.x, enemy->currentOrigin.y - node->origin.y};
    float v[2] = {node->origin.x - origin.x, node->origin.y - origin.y};
    const float lu = sqrtf(u[0] * u[0] + u[1] * u[1]);
    const float lv = sqrtf(v[0] * v[0] + v[1] * v[1]);
    // A zero length would divide by zero; the cosine is then taken as 0, which gives the middle
    // share of 0.5.
    const float dot = (lu > 0.0f && lv > 0.0f) ? (u[0] * v[0] + u[1] * v[1]) / (lu * lv) : 0.0f;
    return (dot + 1.0f) * 0.5f;
}

// Takes the share away only from allies, and only until the level time has passed the node's
// playerLosTime. Actors of other teams get the full share.
float PlayerLosPart(const Actor *actor, const PathNode *node)
{
    if (actor->sentient && actor->sentient->team == SENTIENT_TEAM_ALLIES && node->playerLosTime >= G_LevelTime())
        return 0.0f;
    return 1.0f;
}

bool NodeInVolume(const PathNode *node, GameEntity *volume)
{
    // The origin is passed as both corners of the box, so the contact test is made for a single
    // point.
    return SV_EntityContact(&node->origin.x, &node->origin.x, volume) != 0;
}

struct ScoredNode
{
    PathNode *node;
    // The sort value. Actor_FindCoverNodes first fills it without the distance part and adds that
    // part back between its two sorts.
    float key;
    float distancePart;
};

// Ascending order, which is why the best node ends up last.
bool KeyLess(const ScoredNode &a, const ScoredNode &b) { return a.key < b.key; }

bool IsHeldNode(const Actor *actor, const PathNode *node)
{
    return actor->sentient && actor->sentient->node == node;
}
}   // namespace

// Gives the least horizontal distance, squared, at which the node shields, and the arc it shields
// in degrees relative to the node's yaw. Where from is greater than to, the arc runs through 0:
// 315 to 45 is the 90 degrees centred on the node's facing.
CoverArc Actor_CoverArcForNode(const PathNode *node)
{
    switch (node->type)
    {
    case NODE_COVER_STAND:
    case NODE_COVER_CROUCH:
    case NODE_CONCEALMENT_STAND:
    case NODE_CONCEALMENT_CROUCH:
        return {kCoverMinDistSq, 315.0f, 45.0f};
    case NODE_COVER_CROUCH_WINDOW:
        return {kCoverMinDistSq, 350.0f, 10.0f};
    case NODE_COVER_PRONE:
        // 640000 is 800 units squared, so a prone node shields only from threats much farther off
        // than the 285 units of the others.
        return {640000.0f, 330.0f, 30.0f};
    case NODE_COVER_RIGHT:
    case NODE_COVER_WIDE_RIGHT:
        return {kCoverMinDistSq, 300.0f, 14.0f};
    case NODE_COVER_LEFT:
    case NODE_COVER_WIDE_LEFT:
        return {kCoverMinDistSq, 348.0f, 60.0f};
    case NODE_CONCEALMENT_PRONE:
        return {kCoverMinDistSq, 330.0f, 30.0f};
    case NODE_TURRET:
    {
        // A turret node's arc is its own, so the zeros are only starting values for
        // Path_GetTurretNodeArc to write over.
        CoverArc arc{kCoverMinDistSq, 0.0f, 0.0f};
        Path_GetTurretNodeArc(node, &arc.from, &arc.to);
        return arc;
    }
    default:
        return {0.0f, 305.0f, 55.0f};
    }
}

// For a node with yaw 90 and the arc 315 to 45, a threat at yaw 60 is at 330 relative to the node
// and is covered; one at yaw 180 is at 90 and is not. Both ends of the arc count as inside.
bool Actor_NodeArcCoversYaw(const PathNode *node, float yaw)
{
    const CoverArc arc = Actor_CoverArcForNode(node);
    const float rel = Normalize360(yaw - node->yaw);
    if (arc.from > arc.to)
        return rel >= arc.from || rel <= arc.to;
    return rel >= arc.from && rel <= arc.to;
}

// Distance comes first: a threat nearer than the minimum is not covered, even straight ahead. At
// 200 units, 40000 is below 81225 and the answer is false.
bool Actor_NodeCoversPoint(const PathNode *node, const Vec3 &point)
{
    const CoverArc arc = Actor_CoverArcForNode(node);
    if (DistSq2(point, node->origin) < arc.minDistSq)
        return false;
    return Actor_NodeArcCoversYaw(node, YawOf(point.x - node->origin.x, point.y - node->origin.y));
}

namespace
{
// Take the facts anew for each search and don't keep them: they hold a plain pointer to the enemy,
// and the weights and sight may change later.
CoverScoreFacts ReadScoreFacts(Actor *actor)
{
    CoverScoreFacts f;
    f.w = Weights();
    f.enemy = Actor_GetEnemyEntity(actor);
    // An enemy entity without a sentient has no nearest node here, so it gets -1 and no node loses
    // its visibility share.
    PathNode *enemyNode = f.enemy && f.enemy->sentient ? Sentient_NearestNode(f.enemy->sentient) : nullptr;
    f.enemyNode = enemyNode ? Path_NodeIndex(enemyNode) : -1;
    f.angleToEnemy = f.enemy && (!actor->potentialThreatSet || Actor_CanSeeEnemy(actor));
    return f;
}

float AnglePartWith(const CoverScoreFacts &f, const Actor *actor, const PathNode *node)
{
    if (f.angleToEnemy)
    {
        const float yaw = YawOf(f.enemy->currentOrigin.x - node->origin.x, f.enemy->currentOrigin.y - node->origin.y);
        return Actor_NodeArcCoversYaw(node, yaw) ? 1.0f : 0.0f;
    }
    if (actor->potentialThreatSet)
    {
        const float yaw = YawOf(actor->potentialThreatDir[0], actor->potentialThreatDir[1]);
        return Actor_NodeArcCoversYaw(node, yaw) ? 1.0f : 0.0f;
    }
    return 0.0f;
}

// Each share runs from 0 to 1 and is multiplied by its weight. With the fallback weights the sum
// can reach 54, of which closeness is 16, the largest single part.
float ScoreWith(const CoverScoreFacts &f, PathNode *node, Actor *actor)
{
    const CoverWeights &w = f.w;
    float score = EngagementPart(actor, node, f.enemy) * w.engagement;
    score += Closeness(actor, node) * w.distance;
    const bool visible = f.enemyNode < 0 || Path_NodesVisible(f.enemyNode, Path_NodeIndex(node));
    score += (visible ? 1.0f : 0.0f) * w.visibility;
    score += (IsConcealment(node->type) ? 0.0f : 1.0f) * w.coverType;
    score += AnglePartWith(f, actor, node) * w.nodeAngle;
    score += TargetDirPart(actor, node, f.enemy) * w.targetDir;
    score += PlayerLosPart(actor, node) * w.playerLos;
    score += ((node->spawnflags & PNF_PRIORITY) ? 1.0f : 0.0f) * w.priority;
    return score;
}
}   // namespace

// Reads all the facts again for one node. A loop over many nodes should read them once and call
// ScoreWith, as Actor_FindCoverNodes does.
float Actor_ScoreCoverNode(PathNode *node, Actor *actor)
{
    return ScoreWith(ReadScoreFacts(actor), node, actor);
}

// The return value and the entry are separate answers: true may come with a null entry, so callers
// must look at both.
bool Actor_GetCoverScriptForNode(PathNode *node, Actor *actor, AnimScript **entry)
{
    int slot = -1;
    switch (node->type)
    {
    case NODE_COVER_STAND: slot = ANIMSCRIPT_COVER_STAND; break;
    case NODE_COVER_CROUCH:
    case NODE_COVER_CROUCH_WINDOW:
    case NODE_TURRET: slot = ANIMSCRIPT_COVER_CROUCH; break;
    case NODE_COVER_PRONE: slot = ANIMSCRIPT_COVER_PRONE; break;
    case NODE_COVER_RIGHT: slot = ANIMSCRIPT_COVER_RIGHT; break;
    case NODE_COVER_LEFT: slot = ANIMSCRIPT_COVER_LEFT; break;
    case NODE_COVER_WIDE_RIGHT: slot = ANIMSCRIPT_COVER_WIDE_RIGHT; break;
    case NODE_COVER_WIDE_LEFT: slot = ANIMSCRIPT_COVER_WIDE_LEFT; break;
    case NODE_CONCEALMENT_STAND: slot = ANIMSCRIPT_CONCEALMENT_STAND; break;
    case NODE_CONCEALMENT_CROUCH: slot = ANIMSCRIPT_CONCEALMENT_CROUCH; break;
    case NODE_CONCEALMENT_PRONE: slot = ANIMSCRIPT_CONCEALMENT_PRONE; break;
    case NODE_GUARD:
        // A guard node with 0x80 fights only while an enemy is in mind.
        if (!(node->spawnflags & 0x80) || (Actor_GetEnemyEntity(actor) && actor->lastCandidateAware))
            slot = ANIMSCRIPT_COMBAT;
        else
            slot = ANIMSCRIPT_STOP;
        break;
    default:
        *entry = nullptr;
        // Types without a script of their own get a null entry, and the answer depends on whether
        // the node has a valid angle.
        return (node->spawnflags & PNF_ANGLE_VALID) != 0;
    }
    *entry = Actor_GetAnimScript(actor, slot);
    return true;
}

// With assumeThreat false, an enemy the actor can't see is no reason to refuse the node; with
// true, the node must shield whether or not the enemy is in sight.
bool Actor_IsNodeSafeFromEnemy(Actor *actor, PathNode *node, bool assumeThreat)
{
    GameEntity *enemy = Actor_GetEnemyEntity(actor);
    if (!enemy)
    {
        if (!assumeThreat)
            return true;
        // Without an enemy the actor's grenade is the threat to be shielded from; with neither,
        // the node passes.
        GameEntity *grenade = EntHandle_GetEnt(&actor->grenade);
        return !grenade || Actor_NodeCoversPoint(node, grenade->currentOrigin);
    }
    Sentient *s = enemy->sentient;
    if (!s)
    {
        if (!assumeThreat && !Actor_CanSeeEntity(actor, enemy, actor->fovcosine, actor->maxsightdistsqrd))
            return true;
        return Actor_NodeCoversPoint(node, enemy->currentOrigin);
    }
    if ((enemy->flags & kNoTargetFlag) || s->ignoreme)
        return true;
    // The matrix is read threatener first: S's group against the actor's.
    if (actor->sentient &&
        Actor_GetThreatBias(s->threatbiasgroup, actor->sentient->threatbiasgroup) == THREAT_BIAS_IGNORE)
        return true;
    // The sentient's place in g_sentients is also its index in the actor's sentientInfo, so the
    // range is checked before the array is read.
    const int slot = (int)(s - g_sentients);
    if (slot < 0 || slot >= ACTOR_SENTIENT_INFOS)
        return true;
    const ActorSentientInfo &info = actor->sentientInfo[slot];
    // An enemy the actor has never placed gives nothing to shield from.
    if (info.lastKnownTime <= 0)
        return true;
    if (!assumeThreat && !Actor_CanSeeEnemy(actor))
        return true;
    // Shielding from either the true or the last known position is enough; the node need not cover
    // both.
    return Actor_NodeCoversPoint(node, enemy->currentOrigin) || Actor_NodeCoversPoint(node, info.lastKnownPos);
}

// An unsafe node is reported as true with a null entry, not as false. False means that the node
// gave no usable script, so a caller looking for danger must test for true and null together.
bool Actor_CheckCoverNodeSafety(AnimScript **entry, Actor *actor, PathNode *node, bool assumeThreat)
{
    if (!Actor_GetCoverScriptForNode(node, actor, entry))
        return false;
    if (Actor_IsNodeSafeFromEnemy(actor, node, assumeThreat))
        return *entry != nullptr;
    *entry = nullptr;
    return true;
}

bool Actor_IsCoverNodeUsable(PathNode *node, Actor *actor)
{
    if (!node || !actor->sentient || !Path_CanClaimNode(node, actor->sentient))
        return false;
    AnimScript *entry = nullptr;
    GameEntity *enemy = Actor_GetEnemyEntity(actor);
    if (!enemy || !enemy->sentient)
        return !(Actor_GetCoverScriptForNode(node, actor, &entry) && !entry);
    // The sign of this dot product tells which side of the node the enemy is on. With forward (1,
    // 0), the node at the origin and the enemy at (-10, 50), it is -10: the enemy is behind the
    // node and the node is refused.
    const float toEnemy = node->forward[0] * (enemy->currentOrigin.x - node->origin.x) +
                          node->forward[1] * (enemy->currentOrigin.y - node->origin.y);
    if (toEnemy < 0.0f)
        return false;
    // assumeThreat is true here, so a node is refused for lack of cover even while the enemy is
    // out of sight.
    return !(Actor_CheckCoverNodeSafety(&entry, actor, node, true) && !entry);
}

int Actor_FindCoverNodes(Actor *actor, PathNode **nodes, int maxCount)
{
    if (!actor->ent)
        return 0;
    PathNodeCandidate found[AI_COVER_MAX_CANDIDATES];
    int count = Path_NodesInRadius(actor->codeGoal.pos, found, AI_COVER_MAX_CANDIDATES, AI_COVER_NODE_TYPE_MASK,
                                   actor->codeGoal.radius, actor->codeGoal.height);
    count = std::max(0, std::min(count, (int)AI_COVER_MAX_CANDIDATES));
    GameEntity *volume = actor->codeGoal.volume;
    // A refused node is overwritten by the last one, and i stays put so that the node moved in is
    // tested too. This loses the order of the list, which the sorts below don't need.
    for (int i = 0; i < count;)
    {
        PathNode *node = found[i].node;
        if (!Actor_IsCoverNodeUsable(node, actor) || (volume && !NodeInVolume(node, volume)))
            found[i] = found[--count];
        else
            ++i;
    }
    actor->coverNodesScored = count;
    if (count <= 0 || maxCount <= 0)
        return 0;
    const CoverScoreFacts facts = ReadScoreFacts(actor);
    ScoredNode scored[AI_COVER_MAX_CANDIDATES];
    for (int i = 0; i < count; ++i)
    {
        PathNode *node = found[i].node;
        const float distancePart = Closeness(actor, node) * facts.w.distance;
        // The distance part is kept apart so that the first sort ranks the nodes on everything
        // else.
        scored[i] = {node, ScoreWith(facts, node, actor) - distancePart, distancePart};
    }
    // Without its closeness the node the actor holds must win outright to keep
    // the bonus: an actor in cover does not stay for being near itself.
    std::sort(scored, scored + count, KeyLess);
    for (int i = 0; i < count; ++i)
    {
        // Say the held node has 20 + 16 and another 22 + 10. The held one isn't last after the
        // first sort, so it stays at 20 and loses to 32. Had it started at 23, it would get its 16
        // and win with 39.
        if (IsHeldNode(actor, scored[i].node) && i != count - 1)
            continue;
        scored[i].key += scored[i].distancePart;
    }
    std::sort(scored, scored + count, KeyLess);
    const int n = std::min(count, maxCount);
    // Copies the top n and keeps their order: with 10 nodes and room for 4, entries 6 to 9 go out
    // and the best is nodes[3].
    for (int i = 0; i < n; ++i)
        nodes[i] = scored[count - n + i].node;
    return n;
}

void Actor_FindCoverNode(Actor *actor)
{
    if (Actor_GetEnemyEntity(actor) && Actor_GetCurrentState(actor) == AIS_EXPOSED)
        actor->coverListCount = Actor_FindCoverNodes(actor, actor->coverList, ACTOR_COVER_LIST);
    else
        actor->coverListCount = 0;
}

// Takes nodes off the end of the list, so each call gives the best one left. Losing the enemy or
// leaving the exposed state empties the list.
PathNode *Actor_NextCoverNode(Actor *actor)
{
    if (!Actor_GetEnemyEntity(actor) || Actor_GetCurrentState(actor) != AIS_EXPOSED)
    {
        actor->coverListCount = 0;
        return nullptr;
    }
    if (actor->coverListCount <= 0)
        return nullptr;
    // After a failed path the list is dropped until the retry time, unless the actor already has a
    // path to follow.
    if (actor->path.pointCount <= 0 && G_LevelTime() < actor->coverRetryTime)
    {
        actor->coverListCount = 0;
        return nullptr;
    }
    actor->coverListCount = std::min(actor->coverListCount, (int)ACTOR_COVER_LIST) - 1;
    return actor->coverList[actor->coverListCount];
}

bool Actor_UseCoverNode(Actor *actor, PathNode *node)
{
    const int state = Actor_GetCurrentState(actor);
    if ((state != AIS_EXPOSED && state != AIS_TURRET) || !Actor_IsCoverNodeUsable(node, actor))
        return false;
    // An actor with tagInfo skips the path request. For others a failed path leaves the node
    // unclaimed and starts the retry delay.
    if (!actor->ent->tagInfo && !Actor_PathToGoalNode(actor, node))
    {
        actor->coverRetryTime = G_LevelTime() + AI_COVER_RETRY_MSEC;
        return false;
    }
    Sentient_ClaimNode(node, actor->sentient);
    actor->coverListCount = 0;
    if (state != AIS_EXPOSED)
        Actor_SetState(actor, AIS_EXPOSED);
    // Written after any state change, because stateLevel is read here to choose the slot.
    actor->subState[actor->stateLevel] = 100;
    return true;
}

// Looks around the actor rather than its goal, and leaves engagement, target direction and
// playerLos out of the score. Returns null when no node qualifies.
PathNode *Actor_FindGrenadeEscapeNode(const Vec3 &grenadePos, Actor *actor, float dangerRadius)
{
    if (!actor->ent)
        return nullptr;
    PathNodeCandidate found[AI_COVER_MAX_CANDIDATES];
    int count = Path_NodesInRadius(actor->ent->currentOrigin, found, AI_COVER_MAX_CANDIDATES,
                                   AI_COVER_NODE_TYPE_MASK, 512.0f, 80.0f);
    count = std::max(0, std::min(count, (int)AI_COVER_MAX_CANDIDATES));
    const CoverWeights w = Weights();
    GameEntity *enemy = Actor_GetEnemyEntity(actor);
    PathNode *best = nullptr;
    float bestScore = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        PathNode *node = found[i].node;
        // Being within the danger radius doesn't rule a node out by itself; it is dropped only if
        // the blast can reach it there.
        if (DistSq2(node->origin, grenadePos) <= dangerRadius * dangerRadius)
        {
            const bool low = node->type == NODE_COVER_PRONE || node->type == NODE_CONCEALMENT_PRONE ||
                             (node->spawnflags & PNF_DONTCROUCH);
            if (G_CanRadiusDamage(nullptr, actor->ent, &node->origin.x, &grenadePos.x, dangerRadius, -1.0f, nullptr,
                                  low ? 20.0f : 36.0f, 0, kRadiusDamageMask))
                continue;
        }
        if (!Actor_IsCoverNodeUsable(node, actor))
            continue;
        float score = Closeness(actor, node) * w.distance;
        score += VisibilityPart(node, enemy ? enemy->sentient : nullptr) * w.visibility;
        score += (IsConcealment(node->type) ? 0.0f : 1.0f) * w.coverType;
        score += NodeAnglePart(actor, node, enemy) * w.nodeAngle;
        score += ((node->spawnflags & PNF_PRIORITY) ? 1.0f : 0.0f) * w.priority;
        // Starting from 0 with a strict comparison means that a node scoring 0 is not chosen, and
        // that the first of two equal nodes stays.
        if (score > bestScore)
        {
            bestScore = score;
            best = node;
        }
    }
    return best;
}
