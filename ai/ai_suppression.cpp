// Suppression records: what a passing bullet writes, how records age out
// each think, and their release when a shooter dies or is flashbanged.
#include "ai/ai_suppression.h"

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "game/g_fields.h"
#include "game/g_sentient.h"
#include "game/game.h"
#include "script/script.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const float kMeterRise = 0.15f;   // per enemy bullet
const float kMeterFall = 0.01f;   // per think
// The meter moves in whole hundredths; what a run of float subtractions
// leaves below half a step is rounding, so a full meter empties in 100 thinks.
const float kMeterResidue = 0.005f;

float FriendlySuppressionDist()
{
    const Dvar *dvar = Dvar_FindVar("ai_friendlySuppressionDist");
    return dvar ? dvar->current.value : 128.0f;
}

int FriendlyFireBlockDuration()
{
    const Dvar *dvar = Dvar_FindVar("ai_friendlyFireBlockDuration");
    return dvar ? dvar->current.integer : 2000;
}

bool InUse(const ActorSuppressor &record) { return record.time != 0; }

void FreeRecord(ActorSuppressor &record)
{
    record.time = 0;
    record.sentient = nullptr;
    record.friendly = 0;
}

bool AnyEnemyRecord(const Actor *actor)
{
    for (const ActorSuppressor &record : actor->suppressors)
        if (InUse(record) && !record.friendly)
            return true;
    return false;
}

// A notify to the actor's entity naming the shooter's (undefined when it is gone).
void NotifyWithShooter(Actor *actor, ScrStringId name, const Sentient *shooter)
{
    if (!Scr_IsActive() || !actor->ent)
        return;
    GameEntity *shooterEnt = shooter ? shooter->ent : nullptr;
    if (shooterEnt && shooterEnt->inUse)
        Scr_AddEntity(shooterEnt);
    else
        Scr_AddUndefined(kInst);
    Scr_NotifyEntity(kInst, actor->ent->s.number, 0, name, 1);
}

void NotifyEnd(Actor *actor)
{
    if (Scr_IsActive() && actor->ent)
        Scr_NotifyEntity(kInst, actor->ent->s.number, 0, scr_const.suppression_end, 0);
}

// The shooter's own record, else the oldest (free records first, the first of equal times).
ActorSuppressor &ChooseRecord(Actor *actor, const Sentient *shooter)
{
    for (ActorSuppressor &record : actor->suppressors)
        if (InUse(record) && record.sentient == shooter)
            return record;
    ActorSuppressor *oldest = &actor->suppressors[0];
    for (ActorSuppressor &record : actor->suppressors)
        if (record.time < oldest->time)
            oldest = &record;
    return *oldest;
}

// The line's half-plane, turned so that the actor's origin lies inside.
void WriteLine(ActorSuppressor &record, const Vec3 &origin, const float *start, const float *end)
{
    float nx = start[1] - end[1];
    float ny = end[0] - start[0];
    float distance = nx * start[0] + ny * start[1];
    if (nx * origin.x + ny * origin.y > distance)
    {
        nx = -nx;
        ny = -ny;
        distance = -distance;
    }
    record.normal[0] = nx;
    record.normal[1] = ny;
    record.distance = distance;
}

// An actor walking its path does not hold back a friend who fires past it.
bool MovingAlongPath(const Actor *shooter)
{
    return shooter->animMode == AI_ANIM_CODE && shooter->movemode != AI_MOVE_STOP;
}

// A friend's line of fire ahead of an exposed actor that is walking stops it
// before it steps across.
void StopShortOfLine(Actor *actor, const float *start, const float *end)
{
    if (Actor_GetCurrentState(actor) != AIS_EXPOSED || actor->path.pointCount <= 0)
        return;
    const Vec3 a = {start[0], start[1], start[2]};
    const Vec3 dir = Vec3Sub(Vec3{end[0], end[1], end[2]}, a);
    const Vec3 &origin = actor->ent->currentOrigin;
    const float lengthSq = Vec3LengthSq(dir);
    Vec3 nearest = a;
    if (lengthSq > 0.0f)
    {
        const float t = Vec3Dot(Vec3Sub(origin, a), dir) / lengthSq;
        nearest = Vec3{a.x + dir.x * t, a.y + dir.y * t, a.z + dir.z * t};
    }
    if (Vec3Dot(Vec3Sub(nearest, origin), actor->path.lookaheaddir) > 0.0f)
        Actor_ClearPath(actor);
}
}   // namespace

void Actor_OnBulletPassed(Actor *actor, Sentient *shooter, const float *start, const float *end)
{
    if (!actor || !actor->ent || !actor->sentient || !shooter || !start || !end)
        return;
    const bool friendly = shooter->team == actor->sentient->team;
    if (friendly)
    {
        if (actor->ignoresuppression)
            return;
        const Actor *shooterActor = shooter->ent ? shooter->ent->actor : nullptr;
        if (shooterActor)
        {
            if (MovingAlongPath(shooterActor))
                return;
            const float reach = FriendlySuppressionDist();
            if (Vec3DistanceSq(Vec3{start[0], start[1], start[2]}, actor->ent->currentOrigin) > reach * reach)
                return;
        }
    }
    else
    {
        // Neither friend nor foe (a neutral's shots): nothing to keep.
        if (!Actor_IsEnemyTeam(actor, shooter))
            return;
        actor->suppressionmeter += kMeterRise;
        if (actor->suppressionmeter > 1.0f)
            actor->suppressionmeter = 1.0f;
        if (!Actor_IsAtCover(actor))
        {
            NotifyWithShooter(actor, scr_const.bulletwhizby, shooter);
            return;
        }
    }

    const int now = G_LevelTime();
    ActorSuppressor &record = ChooseRecord(actor, shooter);
    // A level time of 0 would read as a free record.
    record.time = now ? now : 1;
    record.sentient = shooter;
    WriteLine(record, actor->ent->currentOrigin, start, end);
    if (friendly)
    {
        record.friendly = 1;
        StopShortOfLine(actor, start, end);
        return;
    }
    // An enemy's line is never a friendly block, even in a record a friend wrote last.
    record.friendly = 0;
    if (actor->ignoresuppression)
    {
        NotifyWithShooter(actor, scr_const.bulletwhizby, shooter);
        return;
    }
    if (actor->suppressionstarttime == 0)
        actor->suppressionstarttime = now;
    NotifyWithShooter(actor, scr_const.suppression, shooter);
}

void Actor_UpdateSuppression(Actor *actor)
{
    if (actor->ignoresuppression)
        actor->suppressionmeter = 0.0f;
    else
    {
        actor->suppressionmeter -= kMeterFall;
        if (actor->suppressionmeter < kMeterResidue)
            actor->suppressionmeter = 0.0f;
    }

    const int now = G_LevelTime();
    const int blockDuration = FriendlyFireBlockDuration();
    for (ActorSuppressor &record : actor->suppressors)
    {
        if (!InUse(record))
            continue;
        const int duration =
            record.friendly ? blockDuration : (actor->ignoresuppression ? 0 : actor->suppressionduration);
        if (now - record.time >= duration)
            FreeRecord(record);
    }
    if (AnyEnemyRecord(actor))
        return;
    if (actor->suppressionstarttime > 0)
        NotifyEnd(actor);
    actor->suppressionstarttime = 0;
}

void Actor_ClearSuppressionFrom(Actor *actor, const Sentient *shooter)
{
    if (!actor || !shooter)
        return;
    for (ActorSuppressor &record : actor->suppressors)
        if (InUse(record) && record.sentient == shooter)
            FreeRecord(record);
    if (AnyEnemyRecord(actor))
        return;
    if (actor->suppressionstarttime > 0)
        NotifyEnd(actor);
    actor->suppressionstarttime = 0;
}

void Actor_ClearSuppressionFromAll(const Sentient *shooter)
{
    if (!shooter || shooter->team < SENTIENT_TEAM_FREE || shooter->team > SENTIENT_TEAM_DEAD)
        return;
    const int mask = 1 << Actor_GetEnemyTeam(shooter->team);
    for (Actor *actor = Actor_FirstActor(mask); actor; actor = Actor_NextActor(actor, mask))
        if (actor->suppressionstarttime > 0)
            Actor_ClearSuppressionFrom(actor, shooter);
}
