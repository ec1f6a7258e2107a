// Turret shots: the muzzle and direction of a shot (a player's shot follows
// his view, anyone else's the gun), the hit or near miss of a shot aimed at
// a target, the weapon fired by its type, the heat a player's shots add, and
// the firing loop sound.
#include "game/weapon/g_turret.h"

#include <math.h>

#include "ai/ai.h"
#include "core/com_math.h"
#include "game/g_actor_services.h"
#include "game/g_local.h"
#include "game/weapon/g_bullet.h"
#include "game/weapon/g_weapon_fire.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
// Carries a turret shot from request to launch and keeps the sound and heat that follow it.
// G_TurretShoot restarts the sound time and calls G_FireTurret, which fills a WeaponFireParms on
// its stack through G_CalcTurretFireParms, lets CorrectAim bend its direction, then launches by
// weapon type. That order matters, because CorrectAim works from the muzzle and forward already
// filled in. Between frames the state lives in the turret's TurretInfo: G_UpdateTurretFireSound
// counts down the sound time that a shot set, and the heat gathered here is what PlayerFire tests
// before the next shot.
const int kInst = SCRIPTINSTANCE_SERVER;
// About 18 degrees: a corrected direction further than that from the gun's is dropped, so a shot
// does not leave visibly sideways.
const float kShotReplaceCos = 0.95f;
const float kMinSmokeVisibility = 0.2f;
const uint32_t kPerkWaterCooled = 1u << 23;

bool HasPlayerUser(GameEntity *ent)
{
    // The owner handle counts only while the gun is marked active; an owner without a client, such
    // as an actor, gives false.
    GameEntity *owner = ent->active ? EntHandle_GetEnt(&ent->ownerNum) : nullptr;
    return owner && owner->client;
}

// A shot at the current target lands on it once the convergence is over and
// smoke does not hide it, else just beside it; the new direction is kept
// only when it stays close to the gun's.
void CorrectAim(GameEntity *ent, WeaponFireParms *wp, const Vec3 &targetPoint)
{
    TurretInfo *turret = ent->turret;
    Vec3 d = Vec3Sub(targetPoint, wp->muzzleTrace);
    const float distance = Vec3Normalize(d);
    // Compared with the gun's own forward, before any correction. The flag is refreshed even when
    // the target handle turns out empty below.
    if (Vec3Dot(wp->forward, d) <= turret->forwardCosine)
        turret->flags |= TURRET_OUTSIDE_CONE;
    else
        turret->flags &= ~(uint32_t)TURRET_OUTSIDE_CONE;
    const float visibility = FX_GetBlockerVisibility(targetPoint, wp->muzzleTrace);
    GameEntity *target = EntHandle_GetEnt(&turret->currentTarget);
    if (!target)
        return;
    const Vec3 zero = {0.0f, 0.0f, 0.0f};
    // The sight test runs along the gun's direction to the target's distance, not straight at the
    // target. If it fails, the shot goes where the gun points.
    const Vec3 reach = Vec3Mad(wp->muzzleTrace, distance, wp->forward);
    if (!SV_SightTraceToEntity(wp->muzzleTrace, reach, zero, zero, target->s.number, -1))
        return;
    // Index 1 is the yaw convergence time; the pitch time plays no part here.
    const bool converged = Turret_ConvergenceLeft(turret, turret->convergenceTime[1]) <= 0;
    // A target whose sentient has turretinvulnerability set gets the near miss even when converged
    // and in clear view.
    const bool onTarget = converged && visibility >= kMinSmokeVisibility &&
                          !(target->sentient && target->sentient->turretinvulnerability);
    ActorFireShot shot = {wp->forward, wp->right, wp->up, wp->muzzleTrace, wp->gunForward};
    if (onTarget)
        Actor_AimAtPointSpread(&shot, targetPoint);
    else
        Actor_AimNearMissFromPoint(&shot, targetPoint);
    // Only forward is taken over; right and up stay the gun's.
    if (Vec3Dot(shot.forward, wp->forward) > kShotReplaceCos)
        wp->forward = shot.forward;
}
}   // namespace

// Fills the muzzle and directions but not weapDef, which the caller sets. A null shooter is
// handled like a non-player.
void G_CalcTurretFireParms(GameEntity *ent, GameEntity *shooter, WeaponFireParms *wp)
{
    const int bone = SV_DObjGetBoneIndex(ent, scr_const.tag_flash);
    if (bone < 0)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Couldn't find %s on turret (entity %d, classname '%s').\n", "tag_flash",
                  ent->s.number, ent->classname ? Scr_StringFromId(ent->classname, kInst) : "");
    Matrix43 flash;
    G_DObjGetWorldBoneMatrix(ent, bone, &flash);
    if (shooter && shooter->client)
    {
        const PlayerState &ps = shooter->client->ps;
        BG_GetPlayerViewDirection(&ps, &wp->forward, &wp->right, &wp->up);
        wp->gunForward = wp->forward;
        Vec3 eye;
        G_GetPlayerViewOrigin(&ps, &eye.x);
        // The start is moved along the view line by the distance from eye to flash tag, so the
        // shot stays under the crosshair. With the flash 40 units from the eye, it starts 40 units
        // ahead of the eye.
        wp->muzzleTrace = Vec3Mad(eye, Vec3Distance(eye, flash.row[3]), wp->forward);
        return;
    }
    const float *gun = Turret_GunAngles(ent);
    // Gun pitch and yaw are relative to the base, so they are added to the entity's angles; the
    // third gun angle is left out.
    const Vec3 angles = {ent->currentAngles.x + gun[0], ent->currentAngles.y + gun[1], ent->currentAngles.z};
    AngleVectors(angles, &wp->forward, &wp->right, &wp->up);
    wp->gunForward = flash.row[0];
    wp->muzzleTrace = flash.row[3];
}

void G_FireTurret(GameEntity *ent, GameEntity *shooter, bool hasAim)
{
    // With nobody at the gun, the turret itself is the shooter passed on to the weapon code and
    // the event.
    if (!shooter)
        shooter = ent;
    WeaponFireParms wp = {};
    wp.weapDef = BG_GetWeaponDef(ent->s.weapon);
    G_CalcTurretFireParms(ent, shooter, &wp);
    const Vec3 targetPoint = ent->turret->targetPos;
    if (hasAim)
        CorrectAim(ent, &wp, targetPoint);
    const Vec3 zero = {0.0f, 0.0f, 0.0f};
    switch (wp.weapDef->weaponType)
    {
    case WEAPTYPE_BULLET:
    {
        const BulletWeaponParams bullet = {wp.weapDef, wp.muzzleTrace, wp.forward, wp.right, wp.up};
        const float spread = shooter->client ? ent->turret->playerSpread : ent->turret->aiSpread;
        Bullet_Fire(shooter, spread, &bullet, ent, level.time);
        break;
    }
    case WEAPTYPE_GAS:
        G_FireFlamethrower(&wp, shooter);
        break;
    // Weapon types other than bullet and gas are launched as rockets.
    default:
        G_FireRocketLauncher(&wp, 0.0f, shooter, ent->s.weapon, zero, nullptr, zero);
        break;
    }
    G_AddEvent(ent, EV_FIRE_WEAPON_MG42, shooter->s.number);
}

void G_TurretShoot(GameEntity *ent, GameEntity *shooter)
{
    TurretInfo *turret = ent->turret;
    if (!turret || (turret->flags & TURRET_FIRING_DISABLED))
        return;
    const WeaponDef *weapDef = BG_GetWeaponDef(ent->s.weapon);
    // Each shot restarts the time at three fire intervals, so the loop bridges the gap to the next
    // shot: a fireTime of 100 gives 300.
    turret->fireSoundTime = 3 * weapDef->fireTime;
    if (!shooter || shooter->s.number == ENTITYNUM_NONE || !shooter->client)
    {
        // An entity numbered ENTITYNUM_NONE counts as no shooter. Only this path aims at
        // targetPos, and only while a target is flagged.
        G_FireTurret(ent, shooter && shooter->s.number != ENTITYNUM_NONE ? shooter : nullptr,
                     (turret->flags & TURRET_HAS_TARGET) != 0);
        return;
    }
    G_FireTurret(ent, shooter, false);
    PlayerState &ps = shooter->client->ps;
    if (ps.weaponstate == WEAPON_DEPLOYED)
    {
        // G_UpdatePlayerTurret lowers the 2 back to 1 once the fire time has run down far enough.
        ps.viewlocked = 2;
        const int clip = BG_GetWeaponDef(ps.weapon)->clipIndex;
        // A deployed gun draws on the player's clip and returns before the heat code; clip index 0
        // is not drawn from.
        if (clip > 0 && clip < MAX_CLIP_INDEXES && ps.ammoclip[clip] > 0)
            --ps.ammoclip[clip];
        return;
    }
    if (ps.eFlags & EF_TURRET_ACTIVE)
        ps.viewlocked = 2;
    if (weapDef->overheatWeapon)
    {
        float rate = weapDef->overheatRate;
        if (ps.perks & kPerkWaterCooled)
            rate *= bgdvar.perk_overheatReduction->current.value;
        // The rate is per second and a shot adds one frame's share: at rate 20 and a 50 ms frame,
        // 1 unit.
        turret->heat += (float)(level.time - level.previousTime) * rate / 1000.0f;
    }
}

void G_HeatPlayerTurret(GameEntity *ent, float amount)
{
    TurretInfo *turret = ent->turret;
    if (!turret)
        return;
    turret->heat += amount;
    // Heat is held at 100 and the gun marked overheated: 95 plus 10 ends at 100. PlayerFire
    // refuses shots for either reason.
    if (turret->heat >= 100.0f)
    {
        turret->heat = 100.0f;
        turret->overheated = 1;
    }
}

void G_UpdateTurretFireSound(GameEntity *ent)
{
    TurretInfo *turret = ent->turret;
    // Cleared first on each call, so the loop lasts only while the time below is still running.
    // The entity must have a turret record.
    ent->s.loopSound = 0;
    if (turret->fireSoundTime <= 0)
        return;
    const bool player = HasPlayerUser(ent);
    // A player's own sound is used when the weapon has one, else the common one.
    ent->s.loopSound = player && turret->loopFireSoundPlayer ? turret->loopFireSoundPlayer : turret->loopFireSound;
    turret->fireSoundTime -= TURRET_THINK_MS;
    if (turret->fireSoundTime > 0)
        return;
    turret->fireSoundTime = 0;
    const uint16_t stop = player && turret->stopFireSoundPlayer ? turret->stopFireSoundPlayer : turret->stopFireSound;
    // Without a stop sound the loop stays set for this last frame and is cleared by the next call.
    if (stop)
    {
        ent->s.loopSound = 0;
        G_AddEvent(ent, EV_SOUND_ALIAS, stop);
    }
}
