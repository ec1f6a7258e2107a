// A player's shot: the spread of his stance and aim, the weapon-use record,
// and by the weapon's type bullets from the eye, a thrown or launched
// grenade, a rocket with the locked target, or the flame stream.
#include "game/weapon/g_weapon_fire.h"

#include "core/core.h"
#include "game/g_frame.h"
#include "game/g_local.h"
#include "game/g_targets.h"
#include "game/weapon/g_bullet.h"
#include "game/weapon/g_weapons.h"
#include "gameshared/gameshared.h"
#include "script/script.h"

namespace
{
// A mask of several bits: the test below succeeds when any one of them is set, whether for turret
// or vehicle.
const int EF_MOUNTED = EF_USING_TURRET | EF_USING_VEHICLE;
// An exclusive upper bound: locked entity numbers 0 to 1022 can name a target.
const int WEAPON_LOCK_NO_TARGET = 1023;

// Blends from the smallest to the largest spread by aimSpreadScale out of 255. With a minimum of
// 1, a maximum of 5 and a scale of 51, the result is 1 + 4 * 0.2 = 1.8.
float PlayerSpread(const PlayerState &ps, const WeaponDef *weapDef)
{
    float minSpread, maxSpread;
    BG_GetSpreadForWeapon(&ps, weapDef, &minSpread, &maxSpread);
    // Only a fully raised sight takes adsSpread; at 0.99 the stance's minimum still holds. The
    // maximum is not replaced, so a high aimSpreadScale widens an aimed shot too.
    if (ps.fWeaponPosFrac == 1.0f)
        minSpread = weapDef->adsSpread;
    return minSpread + (maxSpread - minSpread) * (ps.aimSpreadScale / 255.0f);
}

// Without a finalised lock on an entity in use the rocket is still fired, with a null target and a
// zero offset.
void FireRocketWithLock(const WeaponFireParms *wp, float spread, GameEntity *player, int weapon)
{
    const PlayerState &ps = player->client->ps;
    GameEntity *target = nullptr;
    Vec3 offset = {0.0f, 0.0f, 0.0f};
    // The range tests must come before the inUse test, because the locked number indexes
    // g_entities.
    if ((ps.weapLockFlags & WEAPON_LOCK_FINALISED) && ps.weapLockedEntnum >= 0 &&
        ps.weapLockedEntnum < WEAPON_LOCK_NO_TARGET && g_entities[ps.weapLockedEntnum].inUse)
    {
        target = &g_entities[ps.weapLockedEntnum];
        Target_GetOffset(target, &offset);
    }
    G_FireRocketLauncher(wp, spread, player, weapon, Vec3{0.0f, 0.0f, 0.0f}, target, offset);
}

int WeaponModelOf(const PlayerState &ps, int weapon)
{
    return weapon >= 0 && weapon < MAX_WEAPONS ? ps.weaponmodels[weapon] : 0;
}
}   // namespace

void G_FireWeapon(GameEntity *player, int fireTime)
{
    if (!player->client)
        return;
    const PlayerState &ps = player->client->ps;
    // This return comes before the notify, so a player active on a turret or vehicle raises no
    // "weapon_fired" here and marks no weapon as used.
    if ((ps.eFlags & EF_MOUNTED) && player->active)
        return;
    // Sent before the weapon is looked up, so scripts hear it even when the weapon turns out to be
    // "none".
    g_frameHooks.notify(player, "weapon_fired", nullptr, nullptr);

    const int weapon = BG_GetPlayerWeaponIndex(&ps);
    WeaponFireParms wp;
    wp.weapDef = BG_GetWeaponDef(weapon);
    const WeaponDef *weapDef = wp.weapDef;
    // Fills the axis and muzzle but not weapDef, which is why weapDef is set first.
    G_CalcWeaponFireParms(player, &wp);
    const float spread = PlayerSpread(ps, weapDef);
    Com_DevPrintf(CON_CHANNEL_PLAYERWEAP, "player %d fires %s at %d, clip %d\n", player->s.number,
                  G_GetWeaponName(weapon), fireTime, BG_GetClipAmmo(&ps, weapDef));
    if (weapon <= 0)
        return;   // the "none" weapon has nothing to shoot
    // Grenades are left out of the record here, while mines, which are thrown by the same call
    // below, are marked. Marking sets a bit, so repeated shots change nothing.
    if (weapDef->weaponType != WEAPTYPE_GRENADE)
        G_MarkWeaponUsed(player->s.number, weapDef);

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
        Bullet_Fire(player, spread, &bullet, player, fireTime);
        break;
    }
    case WEAPTYPE_GRENADE:
    case WEAPTYPE_MINE:
        G_ThrowGrenade(&wp, player, weapon, WeaponModelOf(ps, weapon));
        break;
    case WEAPTYPE_PROJECTILE:
        // The class separates launched grenades from rockets within one type. Only the rocket
        // branch uses the spread and the lock.
        if (weapDef->weaponClass == WEAPCLASS_GRENADE)
            G_FireGrenadeLauncher(&wp, player, weapon, WeaponModelOf(ps, weapon));
        else
            FireRocketWithLock(&wp, spread, player, weapon);
        break;
    case WEAPTYPE_GAS:
        G_FireFlamethrower(&wp, player);
        break;
    default:
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Unknown weapon type %i for %s\n", weapDef->weaponType,
                  weapDef->internalName ? weapDef->internalName : "");
    }
}
