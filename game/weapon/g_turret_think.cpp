// The turret's think every 50 ms: cooling, the firing loop sound, the aim of
// its mode (automatic, resting, manual with a script target) and the shots
// of a gun whose firing state allows them.
#include "game/weapon/g_turret.h"

#include <math.h>

#include "ai/ai.h"
#include "core/com_math.h"
#include "game/g_local.h"
#include "game/g_taglink.h"

namespace
{
GameEntity *MountedUser(GameEntity *ent)
{
    return ent->active ? EntHandle_GetEnt(&ent->ownerNum) : nullptr;
}

// Converges on the sentient and tracks it with the turn speeds.
bool ConvergeOn(GameEntity *ent, Sentient *sentient, bool mayFire, int convergenceTime)
{
    float angles[2];
    if (!Turret_AimAtSentient(sentient, ent, mayFire, convergenceTime, angles))
        return false;
    Turret_TrackAngles(ent, angles, true);
    return true;
}

void Turret_AutoThink(GameEntity *ent)
{
    TurretInfo *turret = ent->turret;
    if (Sentient *target = Turret_FindTarget(ent))
        if (ConvergeOn(ent, target, true, turret->convergenceTime[1]))
            return;
    if (GameEntity *scripted = EntHandle_GetEnt(&turret->targetEnt))
    {
        if (!scripted->sentient)
        {
            if (Turret_AimAtEntity(ent, scripted, true))
                return;
        }
        else if (Turret_IsValidTarget(ent, scripted) &&
                 ConvergeOn(ent, scripted->sentient, true, turret->convergenceTime[1]))
        {
            return;
        }
    }
    Turret_ClearTarget(ent);
    const float rest[2] = {0.0f, 0.0f};
    Turret_TrackAngles(ent, rest, true);
}

// The script target, fired at only while scripted fire is on.
bool Turret_ManualThink(GameEntity *ent, Actor *actor)
{
    TurretInfo *turret = ent->turret;
    if (actor)
    {
        const int gunner = Turret_ManualActorThink(ent, actor);
        if (gunner >= 0)
            return gunner != 0;
    }
    const bool mayFire = (turret->flags & TURRET_SCRIPT_FIRING) != 0;
    GameEntity *scripted = EntHandle_GetEnt(&turret->targetEnt);
    if (scripted && Vec3DistanceSq(ent->currentOrigin, scripted->currentOrigin) < turret->maxRangeSquared)
    {
        const bool aimed = scripted->sentient ? ConvergeOn(ent, scripted->sentient, mayFire, 0)
                                              : Turret_AimAtEntity(ent, scripted, mayFire);
        if (aimed)
            return true;
    }
    if (actor && scripted)
        Turret_ReturnToRest(ent, true);
    else
        Turret_ClearTarget(ent);
    return true;
}

void CoolDown(GameEntity *ent, const WeaponDef *weapDef)
{
    TurretInfo *turret = ent->turret;
    if (!weapDef->overheatWeapon)
        return;
    const GameEntity *user = MountedUser(ent);
    if (user && user->client && (ent->s.lerp.eFlags & EF_FIRING) && !weapDef->coolWhileFiring)
        return;
    const float dt = (float)(level.time - level.previousTime);
    turret->heat = fmaxf(turret->heat - dt * weapDef->cooldownRate / 1000.0f, 0.0f);
    if (turret->heat <= weapDef->overheatEndVal)
        turret->overheated = 0;
}

// A gun that nobody fires by hand shoots while its firing state allows it,
// once every fire time of its weapon.
void FireWhenAllowed(GameEntity *ent, const WeaponDef *weapDef, GameEntity *user)
{
    TurretInfo *turret = ent->turret;
    if (turret->fireTime > 0)
        turret->fireTime -= TURRET_THINK_MS;
    if (turret->state == TURRET_STATE_IDLE || turret->fireTime > 0)
        return;
    turret->fireTime = weapDef->fireTime;
    G_TurretShoot(ent, user);
}
}   // namespace

void G_TurretThink(GameEntity *ent)
{
    TurretInfo *turret = ent->turret;
    ent->nextthink = level.time + TURRET_THINK_MS;
    Turret_GunAngles(ent)[2] = 0.0f;
    if (ent->tagInfo)
        G_UpdateTagLinkedEntity(ent);
    const WeaponDef *weapDef = BG_GetWeaponDef(ent->s.weapon);
    CoolDown(ent, weapDef);
    G_UpdateTurretFireSound(ent);

    GameEntity *user = MountedUser(ent);
    if (user && user->client)
        return;   // the player's frame aims and fires it
    Actor *actor = user ? user->actor : nullptr;
    const uint32_t mode = turret->flags & TURRET_MODE_MASK;
    bool keep = true;
    if (mode == TURRET_AUTO)
        Turret_AutoThink(ent);
    else if ((mode & TURRET_AI_USABLE) && !actor)
        Turret_ReturnToRest(ent, false);
    else if (mode == TURRET_MODE_MASK && actor && actor->stateStack[0] == AI_STATE_TURRET)
        keep = Turret_AIUserThink(ent, actor);
    else
        keep = Turret_ManualThink(ent, actor);
    if (!keep && actor)
    {
        Actor_StopUsingTurret(actor);
        return;
    }
    FireWhenAllowed(ent, weapDef, user);
}
