// Flame weapons: each firing step hands the flame system the shooter's stream
// and, for a player, lays a short-lived bad place in front of him at most
// every 125 ms; the per-frame upkeep keeps the stream going or lets it die.
// A gas weapon without a third-person flame table has no stream to give:
// it fires nothing and lays nothing, which its registration warns of.
#include "game/weapon/g_weapon_fire.h"

#include "ai/ai.h"
#include "core/core.h"
#include "game/g_local.h"
#include "game/weapon/g_weapon_fire_seams.h"
#include "gameshared/gameshared.h"

namespace
{
// The weapon an entity fires flame with: a player's weapon in hand (his
// turret bits keep it from firing), else the entity's own, turrets too.
int ShooterWeapon(const GameEntity *ent)
{
    return ent->client ? BG_GetPlayerWeaponIndex(&ent->client->ps) : ent->s.weapon;
}

bool IsGasWeapon(const WeaponDef *weapDef)
{
    return weapDef->weaponClass == WEAPCLASS_GAS || weapDef->weaponType == WEAPTYPE_GAS;
}

void FillRequest(FlameStreamRequest *request, const WeaponFireParms *wp, const GameEntity *shooter, bool firing)
{
    request->firing = firing ? 1 : 0;
    request->reserved = 0;
    request->origin = wp->muzzleTrace;
    Axis3 axis;
    axis[0] = wp->forward;
    axis[1] = Vec3Negate(wp->right);
    axis[2] = wp->up;
    AxisToAngles(axis, request->angles);
    request->scale = Vec3{1.0f, 1.0f, 1.0f};
    request->entityOrigin = shooter->currentOrigin;
    request->flameTable = wp->weapDef->flameTableThirdPersonPtr;
    request->damage = wp->weapDef->damage;
    request->damageDuration = wp->weapDef->damageDuration;
    request->damageInterval = wp->weapDef->damageInterval;
}

bool StreamFrom(const WeaponFireParms *wp, GameEntity *shooter, bool firing)
{
    if (!wp->weapDef->flameTableThirdPersonPtr)
        return false;
    FlameStreamRequest request;
    FillRequest(&request, wp, shooter, firing);
    Flame_UpdateServerStream(shooter->s.number, &request, level.time);
    return true;
}

void LayFlameBadPlace(GameEntity *player, const WeaponDef *weapDef)
{
    GameClient *client = player->client;
    const PlayerState &ps = client->ps;
    if (AngleNormalize180(ps.viewangles[0]) >= FLAME_BADPLACE_MAX_PITCH)
        return;   // aimed steeply down
    client->lastFlameBadPlaceTime = level.time;
    BadPlaceArc arc;
    arc.origin = player->currentOrigin;
    arc.radius = FLAME_BADPLACE_RADIUS;
    arc.halfHeight = weapDef->flameTableThirdPersonPtr->flameVar_streamChunkMaxSize * 0.5f;
    arc.angle0 = AngleNormalize360(ps.viewangles[1] - FLAME_BADPLACE_HALF_ARC);
    arc.angle1 = AngleNormalize360(ps.viewangles[1] + FLAME_BADPLACE_HALF_ARC);
    Badplace_AddFlame(&arc);
}
}   // namespace

void G_FireFlamethrower(const WeaponFireParms *wp, GameEntity *shooter)
{
    bool firing;
    if (shooter->client)
    {
        const int eFlags = shooter->client->ps.eFlags;
        firing = (eFlags & EF_WEAPON_FIRING) && !(eFlags & EF_USING_TURRET);
    }
    else
    {
        shooter->s.lerp.eFlags |= EF_WEAPON_FIRING;
        firing = true;
    }
    if (!StreamFrom(wp, shooter, firing))
        return;
    GameClient *client = shooter->client;
    if (!client || !firing || level.time - client->lastFlameBadPlaceTime <= FLAME_BADPLACE_INTERVAL)
        return;
    G_MarkWeaponUsed(shooter->s.number, wp->weapDef);
    LayFlameBadPlace(shooter, wp->weapDef);
}

bool G_IsGasWeaponOf(GameEntity *ent)
{
    const int weapon = ShooterWeapon(ent);
    return weapon > 0 && IsGasWeapon(BG_GetWeaponDef(weapon));
}

void G_UpdateFlameStream(GameEntity *ent)
{
    const int weapon = ShooterWeapon(ent);
    if (weapon <= 0)
        return;
    WeaponFireParms wp;
    wp.weapDef = BG_GetWeaponDef(weapon);
    if (!IsGasWeapon(wp.weapDef) || !wp.weapDef->flameTableThirdPersonPtr)
        return;
    bool firing;
    if (ent->s.number < MAX_GAME_CLIENTS && ent->client)
    {
        const PlayerState &ps = ent->client->ps;
        firing = (ps.eFlags & EF_WEAPON_FIRING) && !(ps.eFlags & EF_USING_TURRET) && ps.waterLevel < WATER_LEVEL_NO_FIRE;
    }
    else
        firing = (ent->s.lerp.eFlags & EF_WEAPON_FIRING) != 0;
    G_CalcWeaponFireParms(ent, &wp);
    StreamFrom(&wp, ent, firing);
}

void G_CheckFlameWeapon(const WeaponDef *weapDef)
{
    if (!weapDef || !IsGasWeapon(weapDef) || weapDef->flameTableThirdPersonPtr)
        return;
    Com_PrintWarning(CON_CHANNEL_PLAYERWEAP, "gas weapon '%s' has no flameTableThirdPerson: it fires no flame\n",
                     weapDef->internalName ? weapDef->internalName : "");
}
