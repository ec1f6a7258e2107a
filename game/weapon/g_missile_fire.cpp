// Fire bottles and their blobs: the napalm blobs a fire missile scatters and
// the short-lived fire entity a blob leaves where it lands.
#include "game/weapon/g_missile_local.h"

#include <math.h>

#include "server/server.h"

namespace
{
// Registers the weapon while the level still allows it, later only looks it up; the caller treats
// 0 as not found.
int FindWeapon(const char *name)
{
    if (G_LevelRegistrationAllowed())
        return BG_GetWeaponIndexForName(name, G_RegisterWeaponAssets);
    return BG_FindWeaponIndexForName(name);
}

// With no owner the missile itself stands in as the thrower; disown then clears both handles so
// that the blob is not credited to it.
GameEntity *FireBlobGrenade(GameEntity *missile, GameEntity *owner, const Vec3 &pos, const Vec3 &velocity, int weapon,
                            bool disown)
{
    GameEntity *blob = G_FireGrenade(owner ? owner : missile, pos, velocity, weapon, 0, false, 0);
    if (!owner && disown)
    {
        // Nobody's fire.
        EntHandle_SetEnt(&blob->ownerNum, nullptr);
        EntHandle_SetEnt(&blob->parent, nullptr);
    }
    return blob;
}
}   // namespace

// Scatters count blobs around the missile, thrown back against its facing. Without the blob weapon
// nothing is fired; without the light weapon only the light is left out.
void G_FireNapalmBlobs(GameEntity *missile, int count)
{
    const int blobWeapon = FindWeapon("napalmblob");
    const int lightWeapon = FindWeapon("napalmbloblight");
    if (!blobWeapon)
        return;
    const WeaponDef *blobDef = BG_GetWeaponDef(blobWeapon);
    GameEntity *owner = EntHandle_GetEnt(&missile->parent);
    const float pitch = missile->currentAngles.x * 0.0174532925f;
    const float yaw = missile->currentAngles.y * 0.0174532925f;
    // Positive pitch looks down: pitch 90 gives (0, 0, -1).
    const Vec3 forward = {cosf(pitch) * cosf(yaw), cosf(pitch) * sinf(yaw), -sinf(pitch)};
    for (int i = 0; i < count; ++i)
    {
        Vec3 pos = missile->currentOrigin;
        // A draw of 0 gives -36 and 16384 gives 0, so the blobs start in a box around the missile.
        pos.x += (float)G_RandomDraw() * 72.0f / 32768.0f - 36.0f;
        pos.y += (float)G_RandomDraw() * 72.0f / 32768.0f - 36.0f;
        pos.z += (float)G_RandomDraw() * 72.0f / 32768.0f - 36.0f;
        const float s = (float)blobDef->projectileSpeed;
        // Lies between an eighth and a quarter of the projectile speed: for 800 and a draw of 0.5
        // it is 100 + 100 * 0.5 = 150.
        const float v = s / 8.0f + (s / 4.0f - s / 8.0f) * MissileRandomUnit();
        Vec3 velocity = {-forward.x * v, -forward.y * v, -forward.z * v + (float)blobDef->projectileSpeedUp};
        FireBlobGrenade(missile, owner, pos, velocity, blobWeapon, true);
        // One light per scatter, on the path of the first blob.
        if (i == 0 && lightWeapon)
            FireBlobGrenade(missile, owner, pos, velocity, lightWeapon, false);
    }
}

GameEntity *G_SpawnFireBlob(GameEntity *missile, const Vec3 &point, const Vec3 &dir)
{
    GameEntity *blob = G_Spawn();
    blob->s.lerp.eFlags |= MISSILE_EF_HIDDEN;
    blob->s.eType = ET_GENERAL;
    blob->s.weapon = missile->s.weapon;
    blob->s.weaponModel = missile->s.weaponModel;
    blob->contents = missile->contents;
    G_SetOrigin(blob, &point.x);
    blob->svFlags = 8;
    G_AddEvent(blob, EV_FIRE_EXPLODE, DirToByte(dir));
    const float base[3] = {truncf(blob->s.lerp.pos.trBase[0]), truncf(blob->s.lerp.pos.trBase[1]),
                           truncf(blob->s.lerp.pos.trBase[2])};
    G_SetOrigin(blob, base);
    blob->s.lerp.eFlags |= MISSILE_EF_TIMED | MISSILE_EF_NEW_EFFECT;
    blob->s.lerp.u.missile.launchTime = level.time;
    // Seconds to milliseconds: a setting of 2.5 puts the end 2500 after now.
    blob->s.time2 = level.time + (int)(missileDvars.missileMolotovBlobTime->current.value * 1000.0f);
    blob->handler = MISSILE_HANDLER_TIMED_EFFECT;
    blob->nextthink = level.time + 1;
    return blob;
}
