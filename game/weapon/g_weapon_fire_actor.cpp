// An actor's shot and blow: the aim the actor code chose handed to the same
// bullets, rockets, flame and melee that players fire.
#include "game/g_actor_services.h"

#include "game/g_local.h"
#include "game/weapon/g_bullet.h"
#include "game/weapon/g_weapon_fire.h"
#include "gameshared/gameshared.h"

namespace
{
// Gives the fallback when no dvar of that name is registered, so a blow has a usable reach and
// size either way.
float DvarFloat(const char *name, float fallback)
{
    const Dvar *dvar = Dvar_FindVar(name);
    return dvar ? dvar->current.value : fallback;
}

// Copies the caller's aim as it stands. Unlike G_CalcWeaponFireParms it looks up no tag or eye, so
// the caller must fill every vector of the shot.
WeaponFireParms FireParmsOf(const ActorFireShot *shot, const WeaponDef *weapDef)
{
    WeaponFireParms wp;
    wp.forward = shot->forward;
    wp.right = shot->right;
    wp.up = shot->up;
    wp.muzzleTrace = shot->muzzle;
    wp.gunForward = shot->muzzleForward;
    wp.weapDef = weapDef;
    return wp;
}
}   // namespace

// Returns false for a weapon type without a case below. By then s.weapon has already changed, but
// no EV_FIRE_WEAPON has been added.
bool G_FireActorWeapon(GameEntity *ent, int weapon, const ActorFireShot *shot, GameEntity *target)
{
    ent->s.weapon = weapon & 0xff;
    const WeaponDef *weapDef = BG_GetWeaponDef(weapon);
    const WeaponFireParms wp = FireParmsOf(shot, weapDef);
    switch (weapDef->weaponType)
    {
    case WEAPTYPE_BULLET:
    {
        BulletWeaponParams bullet;
        bullet.weapDef = weapDef;
        bullet.muzzleTrace = wp.muzzleTrace;
        bullet.forward = wp.forward;
        bullet.right = wp.right;
        bullet.up = wp.up;
        // The spread is 0 and the time is the current level time; a player's shot passes his own
        // spread and fireTime instead.
        Bullet_Fire(ent, 0.0f, &bullet, ent, level.time);
        break;
    }
    case WEAPTYPE_PROJECTILE:
        G_FireRocketLauncher(&wp, 0.0f, ent, weapon, Vec3{0.0f, 0.0f, 0.0f}, target, Vec3{0.0f, 0.0f, 0.0f});
        break;
    case WEAPTYPE_GAS:
        // For a shooter without a client this also sets EF_WEAPON_FIRING in its entity flags,
        // which G_UpdateFlameStream reads on later calls to keep the stream firing.
        G_FireFlamethrower(&wp, ent);
        break;
    default:
        return false;
    }
    G_AddEvent(ent, EV_FIRE_WEAPON, 0);
    return true;
}

GameEntity *G_ActorMeleeHit(GameEntity *ent, int weapon, const ActorFireShot *shot, bool dogStrike)
{
    ent->s.weapon = weapon & 0xff;
    const WeaponFireParms wp = FireParmsOf(shot, BG_GetWeaponDef(weapon));
    // A width or height above 0 makes G_MeleeTrace add the corner probes and edge sweeps. The
    // other blow passes 0 for both and so traces the centre line alone.
    if (dogStrike)
        return G_MeleeHitAtTime(level.time, &wp, ent, DvarFloat("ai_meleeRange", 64.0f),
                                DvarFloat("ai_meleeWidth", 20.0f), DvarFloat("ai_meleeHeight", 10.0f));
    // The blow meets the players where the actor saw them at this level time.
    return G_MeleeHitAtTime(level.time, &wp, ent, 64.0f, 0.0f, 0.0f);
}
