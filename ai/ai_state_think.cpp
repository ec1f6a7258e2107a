// The two calls every state's think makes: the sight update first, and the
// common tail last (movement, the path's upkeep, the claimed node).
#include "ai/ai_states.h"

#include <math.h>

#include "ai/ai.h"
#include "ai/ai_state_seams.h"
#include "game/game.h"

namespace
{
enum
{
    // Bit n stands for node type n, so types 2 to 12 and type 18 pass.
    COVER_NODE_TYPE_MASK = 0x41FFC,
    NODE_FLAG_CLAIM_ON_ARRIVAL = 0x8000,
};
constexpr float kNodeNearHeight = 80.0f;
constexpr float kPusherNodeRadius = 15.0f;
constexpr float kPathEndNodeRadius = 2.0f;

// Handle numbers are one-based: 0 means no sentient, and number 1 is g_sentients[0]. A number
// above the pool size also gives null, so callers must test the result.
Sentient *SentientOfHandle(const SentientHandle &handle)
{
    if (handle.number == 0 || handle.number > SENTIENT_POOL_SIZE)
        return nullptr;
    return &g_sentients[handle.number - 1];
}

// Height limits the vertical gap either way and radius the horizontal distance, compared squared
// to spare a root. Both limits are inclusive: with radius 15, an offset of (9, 12) gives 225 and
// still counts.
bool Within(const Vec3 &a, const Vec3 &b, float height, float radius)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return fabsf(a.z - b.z) <= height && dx * dx + dy * dy <= radius * radius;
}

bool IsCoverType(const PathNode *node)
{
    const int type = node->type;
    // The range test must come before the shift, which is undefined for a negative count or one of
    // 32 and more.
    return type >= 0 && type < 32 && (COVER_NODE_TYPE_MASK & (1 << type));
}

Vec3 PathEnd(const Actor *actor)
{
    return actor->path.pathgoalpos;
}
}   // namespace

void Actor_UpdateSight(Actor *actor)
{
    const int now = G_LevelTime();
    if (actor->sightUpdateTime == now)
        return;
    // Stamped before the flashbang test, so later calls at the same level time return early for a
    // flashbanged actor too.
    actor->sightUpdateTime = now;
    if (actor->flashbanged)
        return;
    if (Sentient *favorite = SentientOfHandle(actor->favoriteenemy))
        Actor_UpdateLastKnownPos(actor, favorite);
    Actor_UpdateVisibility(actor);
    Actor_UpdateThreat(actor);
    Actor_UpdateLastEnemySightPos(actor);
}

void Actor_GiveUpNode(Actor *actor)
{
    Sentient *sentient = actor->sentient;
    if (!sentient || !sentient->node)
        return;
    sentient->prevnode = sentient->node;
    Path_RelinquishNode(sentient, 0);
}

void Actor_UpdateClaimedNode(Actor *actor)
{
    Sentient *sentient = actor->sentient;
    if (!sentient || !actor->physics.physicsActive || actor->fixednode || actor->requestarrivalnotify ||
        Actor_KeepsClaimedNode(actor))
        return;
    // An actor with a path is judged by where the path ends, not by where it stands, so it can
    // hold or claim a node it is still heading for.
    const Vec3 reference = actor->path.pointCount > 0 ? actor->path.pathgoalpos : actor->ent->currentOrigin;
    if (PathNode *claimed = sentient->node)
    {
        // A claimed node that no longer matches is still held until nextPathTime; only then is it
        // given up and a replacement sought in the same call.
        if (Actor_AtNode(reference, claimed) || G_LevelTime() < actor->nextPathTime)
            return;
        Actor_GiveUpNode(actor);
    }
    PathNode *nearest = Sentient_NearestNode(sentient);
    if (!nearest || !IsCoverType(nearest) || !(nearest->spawnflags & NODE_FLAG_CLAIM_ON_ARRIVAL) ||
        !Actor_AtNode(reference, nearest))
        return;
    if (Path_CanClaimNode(nearest, sentient))
        Sentient_ClaimNode(nearest, sentient);
    else
        sentient->nearestNodeValid = 0;
}

void Actor_CheckNodeTakenByPusher(Actor *actor)
{
    Sentient *sentient = actor->sentient;
    if (!sentient || !sentient->node)
        return;
    const GameEntity *pusher = EntHandle_GetEnt(&actor->pushEnt);
    if (!pusher)
        return;
    PathNode *node = sentient->node;
    const Vec3 at = node->origin;
    if (!Within(pusher->currentOrigin, at, kNodeNearHeight, kPusherNodeRadius))
        return;
    // The path is dropped only if it ends at this node; the node is marked invalid for the team
    // either way.
    if (actor->path.pointCount > 0 && Within(PathEnd(actor), at, kNodeNearHeight, kPathEndNodeRadius))
        Actor_ClearPath(actor);
    Path_MarkNodeInvalid(node, sentient->team);
}

void Actor_FinishThink(Actor *actor)
{
    Actor_UpdateMovement(actor);
    if (actor->animMode != AI_ANIM_CODE)
    {
        const Vec3 &origin = actor->ent->currentOrigin;
        if (Dvar_GetInt("ai_showPaths"))
            Path_DebugDraw(origin, &actor->path, false);
        // Moved by something other than the path's own motion: follow on from where it stands now.
        // The values are compared, as the think does: a zero that changed its sign is no move.
        if (actor->path.pointCount > 0 && actor->sentient && !Vec3Compare(actor->sentient->lastPosition, origin))
            Path_Reproject(&actor->path, origin);
    }
    // Claiming comes before the pusher check, so that check sees the claim as this think leaves
    // it. Both run in every anim mode.
    Actor_UpdateClaimedNode(actor);
    Actor_CheckNodeTakenByPusher(actor);
}
