// A turret with an actor on it: the gun rests while the gunner settles,
// then aims at the gunner's enemy or the one it was told to shoot, keeps
// suppressing a target's last known place, and lets go of a gunner that an
// enemy flanks.
#include "game/weapon/g_turret.h"

#include <math.h>

#include "ai/ai.h"
#include "core/com_math.h"
#include "game/g_local.h"

namespace
{
// Added to level.time whenever the gunner's enemy is considered. While that sum lies ahead, an
// order on the same sentient does not lapse.
const int kUnattackableMs = 2000;
const int kTakeOverAfterMs = 1000;
const float kNearEnemySq = 65536.0f;   // 256 units
const float kMovedAway = 64.0f;
// Stands in for the aim height when only a last known position is left and no earlier targetPos
// can supply one.
const float kSuppressRaise = 32.0f;

// Settling lasts until TURRET_USER_SETTLE_INIT is set and the offset has reached exactly zero on
// all three axes. A turret whose flag is not yet set therefore counts as settling.
bool UserSettling(const TurretInfo *turret)
{
    const Vec3 &o = turret->userSettleOffset;
    return !(turret->flags & TURRET_USER_SETTLE_INIT) || o.x != 0.0f || o.y != 0.0f || o.z != 0.0f;
}

// Holds the unmanned dropPitch, whereas Turret_ReturnToRest with manned set levels the gun to
// pitch 0. The turn uses the default rate, not the weapon's speeds.
void RestWhileSettling(GameEntity *ent)
{
    Turret_SetState(ent, TURRET_STATE_IDLE);
    const float rest[2] = {ent->turret->dropPitch, 0.0f};
    Turret_TrackAngles(ent, rest, false);
}

// The gunner's eye sees the sentient's eye.
bool SightClear(Actor *actor, Sentient *sentient)
{
    Vec3 from, to;
    Sentient_GetEyePosition(actor->sentient, &from);
    Sentient_GetEyePosition(sentient, &to);
    // Both entity numbers are passed as ignored so that neither body blocks the line between the
    // eyes.
    return !Turret_SightBlocked(from, to, actor->ent->s.number, sentient->ent->s.number);
}

// Without a record the answer is false. With a suppressionTime of 3000, a sighting 2999 ms old
// still counts and one of 3000 does not. Height is left out of the distance, so a target that only
// climbed is still in place.
bool FreshAndInPlace(const TurretInfo *turret, const ActorSentientInfo *info, const Sentient *sentient)
{
    return info && level.time - info->lastKnownTime < turret->suppressionTime &&
           G_Distance2D(sentient->ent->currentOrigin, info->lastKnownPos) < kMovedAway;
}

// On false the gun has not turned, but Turret_AimAtSentient has already made the sentient the
// current target, so a following SuppressOrRest works on it.
bool ConvergeAndTrack(GameEntity *ent, Sentient *sentient)
{
    float angles[2];
    if (!Turret_AimAtSentient(sentient, ent, true, ent->turret->convergenceTime[1], angles))
        return false;
    Turret_TrackAngles(ent, angles, true);
    return true;
}

// Firing on what the turret aims at from where it was last seen, the script
// target, or the rest position. Always keeps the gunner.
bool SuppressOrRest(GameEntity *ent, Actor *actor, ActorSentientInfo *record, GameEntity *scripted)
{
    TurretInfo *turret = ent->turret;
    GameEntity *currentEnt = EntHandle_GetEnt(&turret->currentTarget);
    Sentient *current = currentEnt ? currentEnt->sentient : nullptr;
    if (!current)
    {
        if (record)
            record->lastKnownTime = 0;
    }
    else
    {
        // From here the record is that of the sentient the turret aims at, not the caller's, and
        // the visibility test at the end uses it too.
        record = Actor_GetSentientInfo(actor, current);
        if (record)
        {
            if (current->ignoreme || level.time - record->lastKnownTime >= turret->suppressionTime)
            {
                record->lastKnownTime = 0;
            }
            else
            {
                Vec3 point = record->lastKnownPos;
                // Only x and y come from the last known place. The height last aimed at is kept
                // while TURRET_HAS_TARGET is set. If the point proves out of the arcs,
                // Turret_AimAtPoint clears that flag and the next think uses the raised height.
                point.z = (turret->flags & TURRET_HAS_TARGET) ? turret->targetPos.z : point.z + kSuppressRaise;
                float angles[2];
                if (Turret_AimAtPoint(ent, point, true, angles))
                {
                    Turret_TrackAngles(ent, angles, true);
                    record->attackableAfterTime = 0;
                    // The order ends once the gun covers its sentient's last known place; an order
                    // on another sentient stays.
                    if (Sentient_FromHandle(&turret->userTarget) == current)
                        EntHandle_SetSentient(&turret->userTarget, nullptr);
                    return true;
                }
            }
        }
    }
    if (scripted && Vec3DistanceSq(scripted->currentOrigin, ent->currentOrigin) < turret->maxRangeSquared)
    {
        // A script target without a sentient is aimed at by its origin and needs no sighting by
        // the gunner; one with a sentient must be visible to him.
        if (!scripted->sentient)
        {
            if (Turret_AimAtEntity(ent, scripted, true))
                return true;
        }
        else
        {
            const ActorSentientInfo *info = Actor_GetSentientInfo(actor, scripted->sentient);
            if (info && info->visible)
            {
                // A target the gun cannot reach gives no angles to turn to.
                float angles[2];
                if (Turret_AimAtSentient(scripted->sentient, ent, true, turret->convergenceTime[1], angles))
                    Turret_TrackAngles(ent, angles, true);
                return true;
            }
        }
    }
    // A target still visible is kept although the gun rests, so its acquireTime and convergence
    // carry on. Clearing it would make the next TakeTarget start them again.
    if (!record || !record->visible)
        Turret_ClearTarget(ent);
    Turret_ReturnToRest(ent, true);
    return true;
}
}   // namespace

float G_Distance2D(const Vec3 &a, const Vec3 &b)
{
    return sqrtf((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

bool Turret_InForwardCone(const GameEntity *ent, const Vec3 &at)
{
    const float pitch = ent->currentAngles.x * COM_DEG2RAD, yaw = ent->currentAngles.y * COM_DEG2RAD;
    const Vec3 forward = {cosf(yaw) * cosf(pitch), sinf(yaw) * cosf(pitch), -sinf(pitch)};
    Vec3 dir = Vec3Sub(at, ent->currentOrigin);
    Vec3Normalize(dir);
    return Vec3Dot(forward, dir) >= ent->turret->forwardCosine;
}

// Tries the visible enemy first, then the order logic, then suppression, the script target or
// rest. The one way to return false is an ordered enemy that the gun cannot follow, once the gun
// is back at zero.
bool Turret_AIUserThink(GameEntity *ent, Actor *actor)
{
    TurretInfo *turret = ent->turret;
    if (UserSettling(turret))
    {
        RestWhileSettling(ent);
        return true;
    }
    Sentient *enemy = Actor_GetEnemySentient(actor);
    Sentient *ordered = Sentient_FromHandle(&turret->userTarget);
    // The order replaces the actor's own enemy only while TURRET_SHOOT_USER_TARGET is set;
    // otherwise it is merely remembered in userTarget.
    if ((turret->flags & TURRET_SHOOT_USER_TARGET) && ordered)
        enemy = ordered;
    GameEntity *scripted = EntHandle_GetEnt(&turret->targetEnt);
    if (!enemy || !enemy->ent)
    {
        if (ordered)
        {
            const ActorSentientInfo *info = Actor_GetSentientInfo(actor, ordered);
            if (!info || info->attackableAfterTime <= level.time)
                EntHandle_SetSentient(&turret->userTarget, nullptr);
        }
        Actor_ClearUnattackableFlags(actor);
        return SuppressOrRest(ent, actor, nullptr, scripted);
    }
    ActorSentientInfo *record = Actor_GetSentientInfo(actor, enemy);
    // Stamped before any attempt and set back to 0 where the gun does reach the enemy, so a failed
    // attempt leaves the 2000 ms standing.
    if (record)
        record->attackableAfterTime = level.time + kUnattackableMs;
    const float distSq = Vec3DistanceSq(ent->currentOrigin, enemy->ent->currentOrigin);
    if (enemy->ignoreme || distSq >= turret->maxRangeSquared || !record)
    {
        // This branch must stay first: the ones after it read the record without a null test.
        record = nullptr;
    }
    else if (record->visible && ConvergeAndTrack(ent, enemy))
    {
        turret->flags &= ~(uint32_t)TURRET_SHOOT_USER_TARGET;
        record->attackableAfterTime = 0;
        return true;
    }
    else if (level.time - actor->stateStartTime >= kTakeOverAfterMs && !(turret->flags & TURRET_IGNORE_GOALS))
    {
        const bool inCone = Turret_InForwardCone(ent, enemy->ent->currentOrigin);
        const ActorSentientInfo *orderedInfo = ordered ? Actor_GetSentientInfo(actor, ordered) : nullptr;
        // An order on the enemy itself never lapses here. One on another sentient does when its
        // time runs out: stamped at 10000, it holds until 12000, and from then on the new enemy
        // may take over.
        const bool orderLapsed = !ordered || (ordered != enemy && (!orderedInfo || orderedInfo->attackableAfterTime <= level.time));
        if (orderLapsed && (record->visible || !inCone) && FreshAndInPlace(turret, record, enemy) &&
            SightClear(actor, enemy))
        {
            // A new enemy takes over the order.
            EntHandle_SetSentient(&turret->userTarget, enemy);
            // Within 256 units the 2000 ms stamped above are cancelled at once.
            if (distSq < kNearEnemySq)
                record->attackableAfterTime = 0;
        }
        else if (ordered)
        {
            const ActorSentientInfo *info = Actor_GetSentientInfo(actor, ordered);
            if (!FreshAndInPlace(turret, info, ordered) || !SightClear(actor, ordered))
            {
                EntHandle_SetSentient(&turret->userTarget, nullptr);
            }
            else if (ordered == enemy)
            {
                // The ordered enemy flanks the gun: the gunner gets off unless the gun still turns to it.
                if (!(turret->flags & TURRET_SHOOT_USER_TARGET) && inCone)
                {
                    // Each call turns the gun up to 10 degrees per axis towards zero, and the last
                    // step lands on it exactly. From a yaw of 25 it goes to 15, 5 and 0, so the
                    // gunner stays for two thinks and is let go on the third.
                    Turret_ReturnToRest(ent, true);
                    const float *gun = Turret_GunAngles(ent);
                    if (gun[0] != 0.0f || gun[1] != 0.0f)
                    {
                        if (distSq < kNearEnemySq)
                            record->attackableAfterTime = 0;
                        return true;
                    }
                }
                record->attackableAfterTime = 0;
                return false;
            }
        }
    }
    // The enemy has already been tried or ruled out above, so it is not tried again as the script
    // target.
    if (scripted && scripted == enemy->ent)
        scripted = nullptr;
    return SuppressOrRest(ent, actor, record, scripted);
}

int Turret_ManualActorThink(GameEntity *ent, Actor *actor)
{
    TurretInfo *turret = ent->turret;
    if (UserSettling(turret))
    {
        RestWhileSettling(ent);
        return 1;
    }
    Sentient *enemy = Actor_GetEnemySentient(actor);
    // Two separate ranges apply: the enemy must be inside the turret's maximum range and within
    // 256 units of the actor himself, not of the gun.
    const bool enemyNear = enemy && enemy->ent &&
                           Vec3DistanceSq(ent->currentOrigin, enemy->ent->currentOrigin) < turret->maxRangeSquared &&
                           Vec3DistanceSq(actor->ent->currentOrigin, enemy->ent->currentOrigin) < kNearEnemySq;
    if (Sentient_FromHandle(&turret->userTarget) || enemyNear)
        return Turret_AIUserThink(ent, actor) ? 1 : 0;
    // No order is left at this point, so the flag that gives an order precedence is dropped with
    // it.
    turret->flags &= ~(uint32_t)TURRET_SHOOT_USER_TARGET;
    if (enemy)
    {
        if (ActorSentientInfo *info = Actor_GetSentientInfo(actor, enemy))
            info->attackableAfterTime = level.time + kUnattackableMs;
    }
    else
    {
        Actor_ClearUnattackableFlags(actor);
    }
    return -1;
}
