// Raising AI events: the reach of points, lines, arcs and volumes, and what
// an actor in reach does with what it heard.
#include "ai/ai_events_local.h"

#include <math.h>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_state_seams.h"
#include "game/g_entity_pool.h"
#include "game/g_fields.h"
#include "game/g_records.h"
#include "game/g_sentient.h"
#include "game/game.h"
#include "script/script.h"
#include "server/sv_entity_contact.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const int kRecentKnowledgeMs = 2000;   // newer knowledge is not refreshed by what is heard
const int kActiveGunnerMs = 3000;      // how fresh an active gunner's knowledge must be to refresh
const float kBodyCentreHeight = 36.0f; // a bullet line is measured from the body's middle
const float kArcSlack = 15.0f;         // an actor's half width counts as inside an arc

AIEventWatcher s_watcher;

ActorSentientInfo *KnowledgeOf(Actor *actor, const Sentient *sentient)
{
    const int index = (int)(sentient - g_sentients);
    if (index < 0 || index >= ACTOR_SENTIENT_INFOS)
        return nullptr;
    return &actor->sentientInfo[index];
}

bool RecentlyKnown(const ActorSentientInfo &info, int now, int maxAge)
{
    return info.lastKnownTime > 0 && now - info.lastKnownTime < maxAge;
}

// The mask a point or line event reaches; 0 stands for the originator's enemy team.
int ResolveMask(const GameEntity *originator, int teamMask)
{
    if (teamMask)
        return teamMask;
    if (!originator || !originator->sentient)
        return 0;
    const int enemy = Sentient_EnemyTeam(originator->sentient->team);
    return 1 << (enemy < 0 ? SENTIENT_TEAM_FREE : enemy);
}

// What the pain or death of a sentient tells of its attacker.
void HearCasualty(Actor *actor, const Sentient *victim, int now, bool attacked)
{
    GameEntity *attacker = victim->attacker;
    if (!attacker || !attacker->sentient)
        return;
    ActorSentientInfo *info = KnowledgeOf(actor, attacker->sentient);
    if (!info || RecentlyKnown(*info, now, kRecentKnowledgeMs))
        return;
    if (attacked)
        info->lastAttackTime = now;
    Actor_UpdateLastKnownPos(actor, attacker->sentient);
}

void ReceivePointEvent(Actor *actor, GameEntity *originator, int type, const Vec3 &point)
{
    Sentient *sentient = originator ? originator->sentient : nullptr;
    const int now = G_LevelTime();
    switch (type)
    {
    case AI_EV_FOOTSTEP:
    case AI_EV_FOOTSTEP_LITE:
    {
        ActorSentientInfo *info = sentient ? KnowledgeOf(actor, sentient) : nullptr;
        if (!info || RecentlyKnown(*info, now, kRecentKnowledgeMs))
            return;
        // An active gunner does not learn of new enemies from footsteps.
        if (Actor_IsUsingTurret(actor) && actor->turret->active && !(now - info->lastKnownTime < kActiveGunnerMs))
            return;
        Actor_UpdateLastKnownPos(actor, sentient);
        return;
    }
    case AI_EV_NEW_ENEMY:
    {
        if (!sentient)
            return;
        if (originator->actor)
        {
            const Sentient *enemy = Actor_GetEnemySentient(originator->actor);
            if (enemy && originator->actor != actor)
                Actor_ShareSentientInfo((int)(enemy - g_sentients), actor, originator->actor);
            return;
        }
        GameEntity *enemyEnt = EntHandle_GetEnt(&sentient->enemy);
        if (enemyEnt && enemyEnt->sentient)
            Actor_UpdateLastKnownPos(actor, enemyEnt->sentient);
        return;
    }
    case AI_EV_PAIN:
    case AI_EV_DEATH:
        if (sentient)
            HearCasualty(actor, sentient, now, type == AI_EV_PAIN);
        return;
    case AI_EV_EXPLOSION:
        if (originator && originator->inUse)
            Scr_AddEntity(originator);
        else
            Scr_AddUndefined(kInst);
        Scr_AddVector(kInst, point.x, point.y, point.z);
        Scr_NotifyEntity(kInst, actor->ent->s.number, 0, scr_const.explode, 2);
        return;
    case AI_EV_GRENADE_PING:
        Actor_GrenadePing(actor, originator);
        return;
    case AI_EV_PROJECTILE_PING:
        if (!originator || EntHandle_GetEnt(&originator->ownerNum) != actor->ent)
            Actor_GrenadePing(actor, originator);
        return;
    case AI_EV_GUNSHOT:
    case AI_EV_SILENCED_SHOT:
    {
        if (!sentient || originator == actor->ent)
            return;
        ActorSentientInfo *info = KnowledgeOf(actor, sentient);
        if (info && !RecentlyKnown(*info, now, kRecentKnowledgeMs))
            Actor_UpdateLastKnownPos(actor, sentient);
        return;
    }
    default:
        return;
    }
}

void ReceiveLineEvent(Actor *actor, GameEntity *originator, int type, const float *start, const float *end)
{
    Sentient *sentient = originator ? originator->sentient : nullptr;
    if (!sentient)
        return;
    if (type == AI_EV_BULLET && originator == actor->ent)
        return;
    if (type != AI_EV_BULLET && type != AI_EV_PROJECTILE_IMPACT)
        return;
    ActorSentientInfo *info = KnowledgeOf(actor, sentient);
    if (!info)
        return;
    info->lastAttackTime = G_LevelTime();
    Actor_UpdateLastKnownPos(actor, sentient);
    if (type == AI_EV_BULLET)
        Actor_OnBulletPassed(actor, sentient, start, end);
}

// The awareness test of a bad place: a fresh draw of the game's sequence.
bool NoticesBadPlace(const Actor *actor)
{
    if (actor->flashbanged)
        return false;
    return (float)G_RandomDraw() <= actor->badplaceawareness * 32767.0f;
}

struct PointShape
{
    Vec3 point;
    float radiusSq;
};
bool InPointReach(const Vec3 &origin, const void *shape)
{
    const PointShape *s = (const PointShape *)shape;
    return Vec3DistanceSq(origin, s->point) <= s->radiusSq;
}

struct LineShape
{
    Vec3 start;
    Vec3 end;
    float radiusSq;
    float tolerance;
    float heightOffset;   // the body's middle above the origin; 0 for listeners
    Vec3 dir;             // end - start, once for every actor tested
    float lengthSq;
};
// Inlined into the actors' walk, where the shape's values stay in registers
// from one actor to the next. The tests are combined into one branch, and
// the closest point is chosen rather than branched to: the bullets fall
// either side of each test, and a mispredicted branch per test cost more
// than the arithmetic it skipped. The values and comparisons are the same.
inline __attribute__((always_inline)) bool LineReaches(const LineShape &s, const Vec3 &origin)
{
    const Vec3 &dir = s.dir;
    const float t = Vec3Dot(Vec3Sub(origin, s.start), dir);
    const bool inside = t < s.lengthSq;
    const float f = inside ? t / s.lengthSq : 0.0f;
    const float cx = inside ? s.start.x + dir.x * f : s.end.x;
    const float cy = inside ? s.start.y + dir.y * f : s.end.y;
    const float cz = inside ? s.start.z + dir.z * f : s.end.z;
    const float dx = origin.x - cx;
    const float dy = origin.y - cy;
    // The library's fabsf goes through the x87 stack and memory.
    const float dz = __builtin_fabsf(origin.z - cz + s.heightOffset);
    return !(t < 0.0f) & !(dx * dx + dy * dy > s.radiusSq) & (dz < s.tolerance);
}
bool InLineReach(const Vec3 &origin, const void *shape)
{
    return LineReaches(*(const LineShape *)shape, origin);
}

struct ArcShape
{
    Vec3 centre;
    float radius;
    float startYaw;
    float endYaw;
    float halfHeight;
};
bool InArc(const Vec3 &p, const void *shape)
{
    const ArcShape *s = (const ArcShape *)shape;
    const Vec3 d = Vec3Sub(p, s->centre);
    const float slack = sqrtf(d.x * d.x + d.y * d.y) - kArcSlack;
    if (slack * slack > s->radius * s->radius)
        return false;
    if (fabsf(d.z) > s->halfHeight)
        return false;
    if (s->startYaw == 0.0f && s->endYaw == 360.0f)
        return true;
    const float yaw = Vec2ToYaw(d);
    if (s->startYaw < s->endYaw)
        return yaw > s->startYaw && yaw < s->endYaw;
    return yaw > s->startYaw || yaw < s->endYaw;
}

struct VolumeShape
{
    Vec3 centre;
    float radiusSq;
    const GameEntity *volume;
};
bool InVolume(const Vec3 &origin, const void *shape)
{
    const VolumeShape *s = (const VolumeShape *)shape;
    if (Vec3DistanceSq(origin, s->centre) >= s->radiusSq)
        return false;
    return SV_EntityContact(&origin.x, &origin.x, s->volume) != 0;
}

void Watch(GameEntity *originator, int type, int teamMask, const float *start, const float *end)
{
    if (s_watcher)
        s_watcher(originator, type, teamMask, start, end);
}
}   // namespace

void Actor_SetEventWatcher(AIEventWatcher watcher)
{
    s_watcher = watcher;
}

void Actor_BroadcastPointEvent(GameEntity *originator, int eventKind, int teamMask, const float *point)
{
    Watch(originator, eventKind, teamMask, point, point);
    if (!Actor_GetEventDef(eventKind) || !point)
        return;
    const int mask = ResolveMask(originator, teamMask);
    if (!mask)
        return;
    const float range = Actor_GetEventDistance(eventKind);
    const PointShape shape{Vec3{point[0], point[1], point[2]}, range * range};
    if (eventKind >= AI_EV_FOOTSTEP && eventKind <= AI_EV_SILENCED_SHOT)
    {
        for (Actor *actor = Actor_FirstActor(mask); actor; actor = Actor_NextActor(actor, mask))
            if (actor->ent && InPointReach(actor->ent->currentOrigin, &shape))
                ReceivePointEvent(actor, originator, eventKind, shape.point);
    }
    AIEvents_NotifyListeners(eventKind, mask, shape.point, originator, InPointReach, &shape);
}

void Actor_BroadcastLineEvent(GameEntity *originator, int eventKind, int teamMask, const float *start,
                              const float *end)
{
    Watch(originator, eventKind, teamMask, start, end);
    const AIEventDef *def = Actor_GetEventDef(eventKind);
    if (!def || !start || !end || def->verticalTolerance <= 0.0f)
        return;
    const int mask = ResolveMask(originator, teamMask);
    if (!mask)
        return;
    const float range = Actor_GetEventDistance(eventKind);
    LineShape shape{Vec3{start[0], start[1], start[2]}, Vec3{end[0], end[1], end[2]}, range * range,
                    def->verticalTolerance, kBodyCentreHeight, Vec3{}, 0.0f};
    shape.dir = Vec3Sub(shape.end, shape.start);
    shape.lengthSq = Vec3LengthSq(shape.dir);
    // Every bullet raises one: the slots are walked here in their order, as
    // Actor_NextActor would, without a call and a new scan for each actor.
    // The team comes first: the in-use flag lies far into the record, and a
    // freed slot has no sentient.
    // A copy whose address never leaves: the listeners' call below takes the
    // shape's, and would otherwise make every actor's test reload it.
    const LineShape reach = shape;
    for (Actor &actor : g_actors)
    {
        if (!actor.ent || !Actor_TeamInMask(actor, mask) || !actor.inUse)
            continue;
        if (LineReaches(reach, actor.ent->currentOrigin))
            ReceiveLineEvent(&actor, originator, eventKind, start, end);
    }
    shape.heightOffset = 0.0f;
    // The position a listener hears is where the line ends.
    AIEvents_NotifyListeners(eventKind, mask, shape.end, originator, InLineReach, &shape);
}

void Actor_BroadcastArcEvent(int teamMask, int eventKind, const float *centre, float radius, float startYaw,
                             float endYaw, float halfHeight)
{
    Watch(nullptr, eventKind, teamMask, centre, centre);
    if (!Actor_GetEventDef(eventKind) || !centre || startYaw == endYaw)
        return;
    const ArcShape shape{Vec3{centre[0], centre[1], centre[2]}, radius, startYaw, endYaw, halfHeight};
    for (Actor *actor = Actor_FirstActor(teamMask); actor; actor = Actor_NextActor(actor, teamMask))
    {
        if (!actor->ent || !InArc(actor->ent->currentOrigin, &shape))
            continue;
        if (eventKind == AI_EV_BADPLACE_ARC && NoticesBadPlace(actor))
            actor->badPlaceFlee = AI_FLEE_BADPLACE;
        else if (eventKind == AI_EV_REALLY_BADPLACE_ARC && NoticesBadPlace(actor))
            actor->badPlaceFlee = AI_FLEE_REALLY_BADPLACE;
    }
    AIEvents_NotifyListeners(eventKind, teamMask, shape.centre, nullptr, InArc, &shape);
}

void Actor_BroadcastVolumeEvent(int teamMask, float radius, GameEntity *volume)
{
    if (!volume)
        return;
    Watch(volume, AI_EV_BADPLACE_VOLUME, teamMask, &volume->currentOrigin.x, &volume->currentOrigin.x);
    const VolumeShape shape{volume->currentOrigin, radius * radius, volume};
    for (Actor *actor = Actor_FirstActor(teamMask); actor; actor = Actor_NextActor(actor, teamMask))
    {
        if (!actor->ent || actor->flashbanged || !InVolume(actor->ent->currentOrigin, &shape))
            continue;
        if (NoticesBadPlace(actor))
            actor->badPlaceFlee = AI_FLEE_BADPLACE;
    }
    AIEvents_NotifyListeners(AI_EV_BADPLACE_VOLUME, teamMask, shape.centre, volume, InVolume, &shape);
}

void Actor_SendSentientEvent(const Sentient *sentient, int eventKind)
{
    if (!sentient || !sentient->ent)
        return;
    Actor_BroadcastPointEvent(sentient->ent, eventKind, 1 << sentient->team, &sentient->ent->currentOrigin.x);
}

void Actor_SentientEvent(const Sentient *sentient, int kind)
{
    Actor_SendSentientEvent(sentient, kind);
}
