// Grenades thrown, dropped and launched, rockets in their spread cone with a
// player's push-back, the offhand throw, and the napalm blobs a fire missile
// scatters.
#include "game/weapon/g_weapon_fire.h"

#include <math.h>

#include "core/core.h"
#include "game/g_local.h"
#include "game/weapon/g_missile.h"
#include "game/weapon/g_weapon_fire_seams.h"
#include "gameshared/gameshared.h"

namespace
{
// RocketDirection builds its cone at this distance. The radius grows with it and the result is
// normalised, so the length cancels out and just the spread angle shapes the cone.
const float ROCKET_CONE_DISTANCE = 16.0f;

GameEntity *Grenade(const WeaponFireParms *wp, GameEntity *thrower, int weapon, int weaponModel,
                    const Vec3 &velocity, bool thrown, int fuse)
{
    return G_FireGrenade(thrower, wp->muzzleTrace, velocity, weapon, weaponModel, thrown, fuse);
}

// The grenade takes on the thrower's own motion along its flight.
void InheritThrowerVelocity(GameEntity *grenade, const GameEntity *thrower, const Vec3 &velocity)
{
    // A launch that gave no grenade, or a thrower without a client, leaves the flight as it is.
    if (!grenade || !thrower->client)
        return;
    Vec3 d = velocity;
    Vec3Normalize(d);
    const PlayerState &ps = thrower->client->ps;
    const Vec3 own = {ps.velocity[0], ps.velocity[1], ps.velocity[2]};
    // The signed share of the thrower's motion along the flight: running at 200 straight along it
    // adds 200, backing away at 200 takes 200 off, and a pure sidestep adds nothing.
    const float along = Vec3Dot(own, d);
    float *delta = grenade->s.lerp.pos.trDelta;
    delta[0] += d.x * along;
    delta[1] += d.y * along;
    delta[2] += d.z * along;
}

Vec3 RocketDirection(const WeaponFireParms *wp, float spread)
{
    // The spread is the half angle of the cone in degrees: 45 gives a radius of 16 at distance 16,
    // and 0 gives exactly the forward direction.
    const float r = tanf(spread * COM_DEG2RAD) * ROCKET_CONE_DISTANCE;
    float x, y;
    G_RandomPointInUnitDisc(&x, &y);
    Vec3 dir = Vec3Scale(wp->forward, ROCKET_CONE_DISTANCE);
    dir = Vec3Mad(dir, x * r, wp->right);
    dir = Vec3Mad(dir, y * r, wp->up);
    Vec3Normalize(dir);
    return dir;
}

float DvarFloat(const char *name, float fallback)
{
    const Dvar *dvar = Dvar_FindVar(name);
    // A dvar that is not registered gives the fallback. The value is read as a float with no look
    // at the dvar's type.
    return dvar ? dvar->current.value : fallback;
}

}   // namespace

GameEntity *G_ThrowGrenade(const WeaponFireParms *wp, GameEntity *thrower, int weapon, int weaponModel)
{
    const WeaponDef *weapDef = BG_GetWeaponDef(weapon);
    float speed = (float)weapDef->projectileSpeed;
    float up = (float)weapDef->projectileSpeedUp;
    // With the defaults a projectileSpeed of 900 becomes 1800 and the upward part stays as it was.
    // The projectileSpeedForward part below is not scaled.
    if (thrower->client && (thrower->client->ps.collectibles & 1))
    {
        speed *= DvarFloat("collectible_stoneScaleSpeed", 2.0f);
        up *= DvarFloat("collectible_stoneScaleUp", 1.0f);
    }
    Vec3 velocity = Vec3Scale(wp->forward, speed);
    // Added along the world's z axis, not along the view's up, so it lifts the throw equally at
    // any pitch.
    velocity.z += up;
    if (weapDef->projectileSpeedForward)
    {
        // The extra forward speed follows the heading alone. Flattening and normalising keeps its
        // full size when the thrower looks steeply up or down.
        Vec3 flat = {wp->forward.x, wp->forward.y, 0.0f};
        Vec3Normalize(flat);
        velocity.x += flat.x * (float)weapDef->projectileSpeedForward;
        velocity.y += flat.y * (float)weapDef->projectileSpeedForward;
    }
    const int fuse = thrower->client ? weapDef->fuseTime : weapDef->aifuseTime;
    GameEntity *grenade = Grenade(wp, thrower, weapon, weaponModel, velocity, true, fuse);
    // Done after the launch and with the complete velocity, so the thrower's motion is projected
    // on the real flight, upward and forward parts included.
    InheritThrowerVelocity(grenade, thrower, velocity);
    return grenade;
}

GameEntity *G_FireGrenadeLauncher(const WeaponFireParms *wp, GameEntity *shooter, int weapon, int weaponModel)
{
    const WeaponDef *weapDef = BG_GetWeaponDef(weapon);
    Vec3 velocity = Vec3Scale(wp->forward, (float)weapDef->projectileSpeed);
    velocity.z += (float)weapDef->projectileSpeedUp;
    // Launched, not thrown: the flag is false and the fuse is 0, whatever fuse times the
    // definition holds.
    GameEntity *grenade = Grenade(wp, shooter, weapon, weaponModel, velocity, false, 0);
    if (!grenade)
        return nullptr;
    // The null check above is needed for this write; InheritThrowerVelocity makes its own.
    grenade->flags |= EF_GRENADE_NO_DESTABILISE;
    InheritThrowerVelocity(grenade, shooter, velocity);
    return grenade;
}

GameEntity *G_FireRocketLauncher(const WeaponFireParms *wp, float spread, GameEntity *shooter, int weapon,
                                 const Vec3 &addVelocity, GameEntity *target, const Vec3 &targetOffset)
{
    Vec3 dir = RocketDirection(wp, spread);
    GameEntity *rocket = G_FireRocket(shooter, weapon, wp->muzzleTrace, dir, addVelocity, target, &targetOffset);
    if (shooter->client)
    {
        // Pushed back and down by the launch, never lifted.
        float *velocity = shooter->client->ps.velocity;
        velocity[0] -= wp->forward.x * ROCKET_PLAYER_PUSH;
        velocity[1] -= wp->forward.y * ROCKET_PLAYER_PUSH;
        // Looking up with forward.z at 0.5 gives -0.5 and pushes the player down; looking down at
        // -0.5 gives 0.5, which the minimum turns into 0.
        velocity[2] += fminf(0.0f, -wp->forward.z) * ROCKET_PLAYER_PUSH;
    }
    return rocket;
}

GameEntity *G_FireVehicleRocketLauncher(const WeaponFireParms *wp, float spread, GameEntity *shooter, int weapon,
                                        const Vec3 &addVelocity, GameEntity *target, const Vec3 &targetOffset)
{
    Vec3 dir = RocketDirection(wp, spread);
    // The same cone as the player's launcher, but the shooter's velocity is left alone.
    return G_FireGravityRocket(shooter, weapon, wp->muzzleTrace, dir, addVelocity, target, &targetOffset);
}

void G_UseOffhandWeapon(GameEntity *player)
{
    if (!player->client)
        return;
    const PlayerState &ps = player->client->ps;
    const int weapon = ps.offHandIndex;
    // Index 0 means no offhand weapon. The upper bound also keeps the read of weaponmodels below
    // inside the table's index range.
    if (weapon <= 0 || weapon >= MAX_WEAPONS)
        return;
    WeaponFireParms wp;
    wp.weapDef = BG_GetWeaponDef(weapon);
    G_CalcWeaponFireParms(player, &wp);
    G_ThrowGrenade(&wp, player, weapon, ps.weaponmodels[weapon]);
}

bool G_IsLivingOtherPlayer(const GameEntity *ent, const GameEntity *other)
{
    // Health is tested for ent alone, so a dead other still passes. Both must be clients, and ent
    // must take damage.
    return ent && other && ent->takedamage && ent != other && ent->client && other->client &&
           ent->client->ps.stats[PS_STAT_HEALTH] > 0;
}
