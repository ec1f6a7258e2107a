// Sight: distance and fog, the view cone, the line-of-sight trace with its
// foliage rule and smoke, and the recording of what was seen.
#include <math.h>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_senses.h"
#include "game/game.h"
#include "game/g_sentient.h"
#include "game/g_taglink.h"
#include "server/server.h"

namespace
{
float Dot(const Vec3 &a, const Vec3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float FoliageSeeThroughDist()
{
    const Dvar *dvar = Dvar_FindVar("ai_foliageSeeThroughDist");
    return dvar ? dvar->current.value : 128.0f;
}

// The world geometry a measurement gathered for the actor's traces; none: the whole world.
struct SightGeometry
{
    const TraceGeometryEntry *list;
    int count;
};

// One sight trace from a to b ignoring both entities; true when blocked.
bool Blocked(int *hint, const Vec3 &a, const Vec3 &b, int self, int target, int mask, const SightGeometry &geometry)
{
    SV_SightTrace(hint, a, b, self, target, mask, geometry.list, geometry.count);
    return *hint != 0;
}

int EntityNumber(const Actor *actor) { return actor->ent ? actor->ent->s.number : ENTITYNUM_NONE; }

float MaxVisibleDistSq(const Sentient *sentient)
{
    return sentient->maxvisibledist * sentient->maxvisibledist;
}

// A limit of 0 is no limit and wins here: a target whose own limit is 0 is
// seen at any distance, as an actor without a limit sees everything.
float MinDistSq(float a, float b) { return a < b ? a : b; }

// a reaches no farther than b, 0 being no limit.
bool NoFarther(float a, float b)
{
    if (b == 0.0f)
        return true;
    return a != 0.0f && a <= b;
}

ActorSentientInfo *InfoOf(Actor *actor, const Sentient *sentient)
{
    const int slot = (int)(sentient - g_sentients);
    if (slot < 0 || slot >= ACTOR_SENTIENT_INFOS)
        return nullptr;
    return &actor->sentientInfo[slot];
}

bool IsEnemyOrFavorite(const Actor *actor, const Sentient *sentient)
{
    if (Actor_GetEnemySentient(actor) == sentient)
        return true;
    const int number = actor->favoriteenemy.number;   // 0 none, else the pool slot + 1
    return number > 0 && number <= SENTIENT_POOL_SIZE && &g_sentients[number - 1] == sentient;
}

// Line of sight is symmetric: when this actor sees the actor T, T's view of
// this actor needs only T's cone and distance.
void MutualUpdate(Actor *actor, GameEntity *target, const Vec3 &targetEye)
{
    Actor *other = target->actor;
    if (!other || !actor->sentient || Actor_IsUsingTurret(actor) || Actor_IsUsingTurret(other))
        return;
    ActorSentientInfo *info = InfoOf(other, actor->sentient);
    if (!info)
        return;
    const float limit = MinDistSq(other->maxsightdistsqrd, MaxVisibleDistSq(actor->sentient));
    const bool seen = Actor_PointInFieldOfView(other, targetEye, Actor_GetCurrentEyePosition(actor),
                                               other->fovcosine, limit);
    Actor_RecordVisibility(seen, info, other, actor->ent);
}
}   // namespace

bool Actor_PointInFieldOfView(Actor *actor, const Vec3 &eye, const Vec3 &point, float fovCosine, float maxDistSq)
{
    const Vec3 d = Vec3Sub(point, eye);
    const float dd = Dot(d, d);
    if (maxDistSq != 0.0f && (dd > maxDistSq || dd > G_FogSightLimitSq()))
        return false;
    if (fovCosine != 0.0f)
    {
        const float c = Dot(Actor_GetEyeDirection(actor), d);
        if (c < 0.0f || dd * fovCosine * fovCosine > c * c)
            return false;
    }
    return true;
}

bool Actor_SightTrace(Actor *actor, const Vec3 &eye, const Vec3 &point, int targetEntityNumber)
{
    ++actor->sightTraceCount;
    uint16_t *hintSlot = nullptr;
    if (targetEntityNumber >= 0 && targetEntityNumber < MAX_GENTITIES)
    {
        const Sentient *sentient = g_entities[targetEntityNumber].sentient;
        const int slot = sentient ? (int)(sentient - g_sentients) : -1;
        if (slot >= 0 && slot < ACTOR_SENTIENT_INFOS)
            hintSlot = &actor->sightBlockers[slot];
    }
    int hint = hintSlot ? *hintSlot : 0;
    const int self = EntityNumber(actor);
    const float foliage = FoliageSeeThroughDist();
    SightGeometry geometry = {nullptr, 0};
    Actor_GetPlayerSightGeometry(actor, &geometry.list, &geometry.count);
    bool blocked;
    if (!actor->ignoreclosefoliage)
    {
        const Vec3 d = Vec3Sub(point, eye);
        const int mask = Dot(d, d) < foliage * foliage ? AI_SIGHT_MASK_FOLIAGE_CLEAR : AI_SIGHT_MASK_FOLIAGE_BLOCKS;
        blocked = Blocked(&hint, point, eye, self, targetEntityNumber, mask, geometry);
    }
    else
    {
        Vec3 dir = Vec3Sub(point, eye);
        const float len = sqrtf(Dot(dir, dir));
        if (len > 0.0f)
            dir = Vec3Scale(dir, 1.0f / len);
        const Vec3 near = Vec3Add(eye, Vec3Scale(dir, foliage));
        blocked = Blocked(&hint, point, near, self, targetEntityNumber, AI_SIGHT_MASK_FOLIAGE_BLOCKS, geometry) ||
                  Blocked(&hint, near, eye, self, targetEntityNumber, AI_SIGHT_MASK_FOLIAGE_CLEAR, geometry);
    }
    if (hintSlot)
        *hintSlot = (uint16_t)hint;
    if (blocked)
        return false;
    return FX_GetBlockerVisibility(point, eye) >= AI_MIN_SMOKE_VISIBILITY;
}

bool Actor_CanSeePoint(Actor *actor, float fovCosine, float maxDistSq, int targetEntityNumber, const Vec3 &point)
{
    Vec3 eye;
    if (!(Actor_IsUsingTurret(actor) && Turret_GetFlashForPoint(actor, point, &eye)) &&
        !Actor_GetPlayerSightEye(actor, &eye))
        eye = Actor_GetCurrentEyePosition(actor);
    if (!Actor_PointInFieldOfView(actor, eye, point, fovCosine, maxDistSq))
        return false;
    return Actor_SightTrace(actor, eye, point, targetEntityNumber);
}

bool Actor_CanSeeEntity(Actor *actor, GameEntity *entity, float fovCosine, float maxDistSq)
{
    Sentient *sentient = entity->sentient;
    if (!sentient)
    {
        Vec3 point;
        if (!G_DObjGetWorldTagPos(entity, scr_const.tag_eye, &point))
            G_EntityCentroid(entity, &point);
        return Actor_CanSeePoint(actor, fovCosine, maxDistSq, entity->s.number, point);
    }
    ActorSentientInfo *info = InfoOf(actor, sentient);
    if (!info)
        return false;
    Vec3 point;
    Sentient_GetEyePosition(sentient, &point);
    Vec3 eye;
    if (!Actor_IsUsingTurret(actor))
        eye = Actor_GetCurrentEyePosition(actor);
    else if (!Turret_GetFlashForPoint(actor, point, &eye) && !Turret_GetFlashForSentient(actor, sentient, &eye))
    {
        const float dx = point.x - actor->ent->currentOrigin.x, dy = point.y - actor->ent->currentOrigin.y;
        if (G_LevelTime() - info->lastKnownTime >= 1000 && dx * dx + dy * dy >= 512.0f * 512.0f)
            return false;
        eye = Actor_GetCurrentEyePosition(actor);
    }

    const float limit = MinDistSq(maxDistSq, MaxVisibleDistSq(sentient));
    const float cone = IsEnemyOrFavorite(actor, sentient) ? 0.0f : fovCosine;
    const bool seen = Actor_PointInFieldOfView(actor, eye, point, cone, limit) &&
                      Actor_SightTrace(actor, eye, point, entity->s.number);

    // Only a test at least as strict as the actor's own may record a
    // sighting, and only one at least as loose a miss. The actor's own test
    // of this sentient has the sentient's limit in it too, and a limit of 0
    // is the loosest: compared as bare numbers, a sentient limiting its
    // distance (or lifting it with 0) would never have a miss recorded, and
    // its last sighting would stand for ever.
    const float ownLimit = MinDistSq(actor->maxsightdistsqrd, MaxVisibleDistSq(sentient));
    const bool stricterDist = NoFarther(limit, ownLimit);
    const bool looserDist = NoFarther(ownLimit, limit);
    if (seen)
    {
        if (fovCosine >= actor->fovcosine && stricterDist)
            Actor_RecordVisibility(true, info, actor, entity);
        MutualUpdate(actor, entity, point);
        return true;
    }
    if (fovCosine <= actor->fovcosine && looserDist)
        Actor_RecordVisibility(false, info, actor, entity);
    return false;
}

void Actor_RecordVisibility(bool visible, ActorSentientInfo *info, Actor *actor, GameEntity *entity)
{
    const bool wasVisible = info->visible != 0;
    const int now = G_LevelTime();
    info->visible = visible ? 1 : 0;
    info->lastCheckTime = now;
    if (!visible)
        return;
    info->lastVisibleTime = now;
    if (!wasVisible && actor->ent)
    {
        if (gdvar.g_aiEventDump && gdvar.g_aiEventDump->current.integer == actor->ent->s.number)
            Com_Printf(CON_CHANNEL_AI, "%d ^3 visible^7:  entity^5 %d ^7at time^5 %d\n", actor->ent->s.number,
                       entity->s.number, now);
        if (entity == Actor_GetEnemyEntity(actor) && Scr_IsActive())
            Scr_NotifyEntity(SCRIPTINSTANCE_SERVER, actor->ent->s.number, 0, scr_const.enemy_visible, 0);
    }
    if (!Actor_IsUsingTurret(actor))
        info->attackableAfterTime = 0;
    if (entity->sentient)
        Actor_UpdateLastKnownPos(actor, entity->sentient);
}

bool Actor_CanSeeSentientCached(Sentient *sentient, Actor *actor, int maxAgeMs)
{
    const ActorSentientInfo *info = InfoOf(actor, sentient);
    if (!info || !sentient->ent)
        return false;
    // The age is measured back from now: a large allowed age cannot wrap.
    if (info->lastCheckTime && G_LevelTime() - info->lastCheckTime <= maxAgeMs)
        return info->visible != 0;
    return Actor_CanSeeEntity(actor, sentient->ent, actor->fovcosine, actor->maxsightdistsqrd);
}

bool Actor_CanSeeEnemy(Actor *actor)
{
    GameEntity *enemy = Actor_GetEnemyEntity(actor);
    if (!enemy)
        return false;
    if (enemy->sentient)
        return Actor_CanSeeSentientCached(enemy->sentient, actor, AI_ENEMY_SIGHT_CACHE_MS);
    return Actor_CanSeeEntity(actor, enemy, actor->fovcosine, actor->maxsightdistsqrd);
}

bool Actor_EnemyNodeSeesActorNode(Actor *actor)
{
    Sentient *enemy = Actor_GetEnemySentient(actor);
    if (!enemy || !actor->sentient || !actor->sentient->node)
        return false;
    const PathNode *enemyNode = Sentient_NearestNode(enemy);
    if (!enemyNode)
        return false;
    return Path_NodesNearlyVisible(Path_NodeIndex(enemyNode), Path_NodeIndex(actor->sentient->node));
}

bool Actor_EnemyVisibleOrRecentlySeen(Actor *actor)
{
    GameEntity *enemy = Actor_GetEnemyEntity(actor);
    if (!enemy)
        return false;
    if (!enemy->sentient)
        return Actor_CanSeeEntity(actor, enemy, actor->fovcosine, actor->maxsightdistsqrd);
    if (Actor_EnemyNodeSeesActorNode(actor))
        return true;
    const ActorSentientInfo *info = InfoOf(actor, enemy->sentient);
    return info && info->lastVisibleTime && G_LevelTime() - info->lastVisibleTime < AI_KNOWLEDGE_FRESH_MS;
}

bool Actor_EnemyKnownRecently(Actor *actor, bool skipNodeTest)
{
    Sentient *enemy = Actor_GetEnemySentient(actor);
    if (!enemy)
        return false;
    if (!skipNodeTest && Actor_EnemyNodeSeesActorNode(actor))
        return true;
    const ActorSentientInfo *info = InfoOf(actor, enemy);
    return info && info->lastKnownTime && G_LevelTime() - info->lastKnownTime < AI_KNOWLEDGE_FRESH_MS;
}
