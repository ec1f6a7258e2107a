// An actor taking a turret and leaving it: whether it may man the gun, the
// mount at the turret state's start, the detach at its end, and what pain
// and touches tell a gunner.
#include "ai/ai_turret.h"

#include <math.h>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_state_seams.h"
#include "game/game.h"
#include "game/g_sentient.h"
#include "script/script.h"

namespace
{
// At this distance or more a manual gun is accepted with no look at what it covers. An enemy at
// 255 units sends the choice to Turret_CoversEnemy, while one at 256 does not.
const float kManualEnemyNear = 256.0f;
// Horizontal distance between where the enemy stands and where the actor last knew it to be. From
// 64 units on, the knowledge no longer counts against the gun.
const float kEnemyMovedAway = 64.0f;
const float kSightPointBeyondGun = 30.0f;

void NotifyTurret(GameEntity *turret, ScrStringId name)
{
    if (Scr_IsActive())
        Scr_Notify(turret, name, 0);
}

// The link offsets recomputed from where the actor stands and sent to clients.
void StoreLinkOffsets(GameEntity *ent)
{
    G_CalcTagLinkOffset(ent, false);
    G_SetLinkedEntityStateOffsets(ent);
}

// True when the gun covers the actor's enemy, or when the enemy has no line
// to the gun position and so cannot take it from the side.
bool Turret_CoversEnemy(GameEntity *turretEnt, Actor *actor)
{
    TurretInfo *turret = turretEnt->turret;
    GameEntity *self = actor->ent;
    if (Actor_IsUsingTurret(actor) &&
        G_Distance2D(turretEnt->currentOrigin, self->currentOrigin) <= G_Distance2D(actor->turret->currentOrigin, self->currentOrigin))
        return false;
    Sentient *enemy = Actor_GetEnemySentient(actor);
    if (!enemy || !enemy->ent)
        return true;
    const ActorSentientInfo *info = Actor_GetSentientInfo(actor, enemy);
    if (!info)
        return true;
    const Vec3 &at = enemy->ent->currentOrigin;
    // The enemy can only rule the gun out while it is recently known, in range and near its last
    // known position. With a suppressionTime of 3000, an enemy last known at 10000 stops counting
    // at 13000.
    if (G_LevelTime() - info->lastKnownTime >= turret->suppressionTime ||
        Vec3DistanceSq(at, turretEnt->currentOrigin) >= turret->maxRangeSquared ||
        G_Distance2D(at, info->lastKnownPos) >= kEnemyMovedAway)
        return true;
    // A visible enemy needs a real aiming solution, an unseen one only has to lie in the forward
    // cone. Failing either is not yet a refusal, as the sight test below can still accept the gun.
    if (info->visible)
    {
        Vec3 flash, aim;
        float angles[2];
        if (Turret_GetFlashForSentient(turretEnt, enemy, &flash, &aim, angles))
            return true;
    }
    else if (Turret_InForwardCone(turretEnt, at))
    {
        return true;
    }
    Vec3 weapon, aimTag;
    if (!G_DObjGetWorldTagPos(turretEnt, scr_const.tag_weapon, &weapon) ||
        !G_DObjGetWorldTagPos(turretEnt, scr_const.tag_aim, &aimTag))
        return false;
    float dx = weapon.x - aimTag.x, dy = weapon.y - aimTag.y;
    const float len = sqrtf(dx * dx + dy * dy);
    if (len > 0.0f)
    {
        dx /= len;
        dy /= len;
    }
    // The point lies 30 units past the weapon tag, on the horizontal line from the aim tag and at
    // the aim tag's height. With the aim tag at x 4 and the weapon tag at x 10 on the same y, it
    // falls at x 40. If the tags are in line vertically, the direction stays zero and the point
    // keeps the weapon tag's x and y.
    const Vec3 point = {weapon.x + dx * kSightPointBeyondGun, weapon.y + dy * kSightPointBeyondGun, aimTag.z};
    Vec3 eye;
    Sentient_GetEyePosition(enemy, &eye);
    return Turret_SightBlocked(point, eye, enemy->ent->s.number, self->s.number);
}

// Needs a non-null actor->turret, so callers test Actor_IsUsingTurret first. It leaves
// actor->turret set, and only Actor_StopUsingTurret clears it.
void Actor_DetachFromTurret(Actor *actor)
{
    GameEntity *turretEnt = actor->turret;
    GameEntity *ent = actor->ent;
    if (turretEnt->active)
        NotifyTurret(turretEnt, scr_const.turret_deactivate);
    turretEnt->active = 0;
    // Once the owner is cleared Actor_IsUsingTurret is false, so a second detach through the
    // callers does nothing.
    EntHandle_SetEnt(&turretEnt->ownerNum, nullptr);
    NotifyTurret(turretEnt, scr_const.turretownerchange);
    if (ent->tagInfo && ent->tagInfo->parent == turretEnt)
    {
        // A gun on a moving parent hands its gunner to that parent.
        if (!turretEnt->tagInfo)
            G_EntUnlink(ent);
        else if (G_EntLinkTo(ent, turretEnt->tagInfo->parent, turretEnt->tagInfo->name))
            StoreLinkOffsets(ent);
    }
    turretEnt->turret->flags &= ~(uint32_t)TURRET_USER_PITCH_LIMITED;
}
}   // namespace

// The pointer alone does not prove use, since it outlives a suspend or finish. The gun must also
// name this actor's entity as its owner.
bool Actor_IsUsingTurret(const Actor *actor)
{
    return actor->turret && actor->ent && EntHandle_GetEnt(&actor->turret->ownerNum) == actor->ent;
}

// The flash of the gunner's own turret sees for it.
bool Turret_GetFlashForPoint(Actor *actor, const Vec3 &point, Vec3 *flash)
{
    float angles[2];
    return Actor_IsUsingTurret(actor) && Turret_GetFlashForPoint(point, actor->turret, angles, flash);
}

bool Turret_GetFlashForSentient(Actor *actor, const Sentient *sentient, Vec3 *flash)
{
    Vec3 aim;
    float angles[2];
    return Actor_IsUsingTurret(actor) &&
           Turret_GetFlashForSentient(actor->turret, const_cast<Sentient *>(sentient), flash, &aim, angles);
}

ActorSentientInfo *Actor_GetSentientInfo(Actor *actor, const Sentient *sentient)
{
    // The slot is the sentient's index in g_sentients, so the pointer must come from that array.
    // Null becomes slot -1 and yields null.
    const ptrdiff_t slot = sentient ? sentient - g_sentients : -1;
    return slot >= 0 && slot < ACTOR_SENTIENT_INFOS ? &actor->sentientInfo[slot] : nullptr;
}

bool Turret_CanActorUse(GameEntity *turretEnt, Actor *actor)
{
    if (!turretEnt || !turretEnt->turret || !actor->ent)
        return false;
    // Must come before the active test, because the gunner's own gun is active and would be
    // refused.
    if (actor->turret == turretEnt && Actor_IsUsingTurret(actor))
        return true;
    if (turretEnt->active)
        return false;
    if (!(turretEnt->turret->flags & TURRET_AUTO))
    {
        const Sentient *enemy = Actor_GetEnemySentient(actor);
        if (!enemy || !enemy->ent ||
            Vec3Distance(enemy->ent->currentOrigin, actor->ent->currentOrigin) >= kManualEnemyNear)
            return true;
    }
    return Turret_CoversEnemy(turretEnt, actor);
}

bool Actor_Turret_Start(Actor *actor, int state)
{
    GameEntity *turretEnt = actor->turret;
    GameEntity *ent = actor->ent;
    // Linking comes last, so a missing or occupied gun is refused before the actor is attached to
    // anything.
    if (!turretEnt || !turretEnt->turret || turretEnt->active || !G_EntLinkTo(ent, turretEnt, 0))
        return false;
    StoreLinkOffsets(ent);
    Actor_Turret_ForgetFrame(actor);
    turretEnt->active = 1;
    EntHandle_SetEnt(&turretEnt->ownerNum, ent);
    NotifyTurret(turretEnt, scr_const.turretownerchange);

    TurretInfo *turret = turretEnt->turret;
    Turret_ClearTarget(turretEnt);
    turret->arcMin[1] = turret->initialYawMin;
    turret->arcMax[1] = turret->initialYawMax;
    turret->flags &=
        ~(uint32_t)(TURRET_CONVERGE_OFFSET_SET | TURRET_USER_SETTLE_INIT | TURRET_HAS_TARGET | TURRET_OUTSIDE_CONE);
    turret->flags |= TURRET_USER_MOUNTING;
    Actor_ClearUnattackableFlags(actor);
    // Back from pain the gunner keeps its order to shoot the one who hit it.
    if (state != AIS_PAIN)
    {
        // With the flag cleared, the next enemy hit counts as a first one in Actor_Turret_Pain.
        // After AIS_PAIN it stays set, so one more hit takes the gunner off.
        turret->flags &= ~(uint32_t)TURRET_SHOOT_USER_TARGET;
        EntHandle_SetSentient(&turret->userTarget, nullptr);
    }
    actor->keepclaimednode = 0;
    actor->keepclaimednodeingoal = 0;
    actor->runToFlag = 0;
    actor->requestarrivalnotify = 0;
    if (Sentient *sentient = actor->sentient)
    {
        if (sentient->node)
        {
            sentient->prevnode = sentient->node;
            Path_RelinquishNode(sentient, 0);
        }
    }
    Actor_ClearPath(actor);
    return true;
}

// If Actor_StopUsingTurret ran first, this returns at once and leaves the node and dropweapon
// alone.
void Actor_Turret_Finish(Actor *actor, int nextState)
{
    if (!Actor_IsUsingTurret(actor))
        return;
    Actor_DetachFromTurret(actor);
    if (actor->sentient && actor->sentient->node)
        Path_RelinquishNode(actor->sentient, 0);
    if (nextState == AIS_DEATH)
        actor->dropweapon = 0;
}

// Keeps actor->turret, so Actor_Turret_Start can mount the same gun again unless another user has
// made it active.
void Actor_Turret_Suspend(Actor *actor, int)
{
    if (Actor_IsUsingTurret(actor))
        Actor_DetachFromTurret(actor);
}

// The pointer is dropped after the detach, which reads it, and also when the actor was not on the
// gun. Actor_Turret_Start then fails until a turret is set again.
void Actor_StopUsingTurret(Actor *actor)
{
    if (Actor_IsUsingTurret(actor))
        Actor_DetachFromTurret(actor);
    actor->turret = nullptr;
}

void Actor_Turret_Touch(Actor *actor, GameEntity *other)
{
    if (other && other->sentient)
        Actor_UpdateLastKnownPos(actor, other->sentient);
}

void Actor_Turret_Pain(Actor *actor, GameEntity *attacker, int, const Vec3 &, int, const Vec3 &, int)
{
    // Hits from anything but a sentient of the enemy team leave the gun's orders unchanged.
    if (!attacker || !attacker->sentient || !actor->sentient || !Actor_IsUsingTurret(actor) ||
        attacker->sentient->team != Actor_GetEnemyTeam(actor->sentient->team))
        return;
    TurretInfo *turret = actor->turret->turret;
    // The first hit turns the gun on the attacker; a second one drives the gunner off.
    if (turret->flags & TURRET_SHOOT_USER_TARGET)
    {
        Actor_StopUsingTurret(actor);
        return;
    }
    turret->flags |= TURRET_SHOOT_USER_TARGET;
    EntHandle_SetSentient(&turret->userTarget, attacker->sentient);
}
