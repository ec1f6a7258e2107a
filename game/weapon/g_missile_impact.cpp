// A missile hitting something: duds, the direct hit, the bounce of grenades
// that do not go off, the explosion event and its radius damage.
#include "game/weapon/g_missile_local.h"

#include <math.h>

#include "ai/ai_events.h"
#include "game/g_fields.h"
#include "game/weapon/g_combat.h"
#include "game/weapon/g_weapon_fire.h"
#include "server/server.h"

namespace
{
float Dot(const Vec3 &a, const Vec3 &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A projectile goes off when it strikes flesh, or a surface fast and nearly
// head-on (within 45 degrees of its normal).
bool ExplodesOnImpact(const GameEntity *ent, const WeaponDef *weapDef, const TraceResult &trace)
{
    if (weapDef->weaponType != WEAPTYPE_PROJECTILE)
        return false;
    // The flags must equal the flesh value exactly; a surface with further bits set goes on to the
    // speed test.
    if (trace.surfaceFlags == SURF_FLESH_FLAGS)
        return true;
    // The speed is taken at the moment of contact inside the frame: from 1000 to 1050 with a
    // fraction of 0.5, that is 1025.
    const int hitTime = level.previousTime + (int)((float)(level.time - level.previousTime) * trace.fraction);
    float v[3];
    BG_EvaluateTrajectoryDelta(&ent->s.lerp.pos, hitTime, v);
    const Vec3 vel = {v[0], v[1], v[2]};
    const float speed = Vec3Length(vel);
    // This also keeps a zero speed out of the division below.
    if (speed < 500.0f)
        return false;
    // The velocity runs into the surface, against its normal, hence the minus sign. A velocity of
    // (800, 0, -600) on a flat floor gives 0.6 and does not go off.
    return -Dot(vel, trace.normal) / speed > 0.707f;
}

void Bounce(GameEntity *ent, const TraceResult &trace)
{
    MissileState *m = G_MissileState(ent);
    if (G_BounceMissile(ent, trace) && !trace.startsolid)
        G_AddEvent(ent, EV_GRENADE_BOUNCE, MissileSurfaceType(trace));
    // G_MissileImpact puts the dud mark in travelled. A marked missile that this bounce brought to
    // rest sends its last event and is then freed; one still moving stays for further bounces.
    if (m->travelled == MISSILE_TRAVELLED_DUD && ent->s.lerp.pos.trType == TR_STATIONARY)
    {
        G_AddEvent(ent, EV_CHANGE_TO_DUD, DirToByte(trace.normal));
        ent->eventFlags |= EVENTFLAG_FREE_AFTER_EVENT;
    }
}

// Deals its damage on top of the normal direct damage, and before the caller decides whether the
// missile bounces. It needs an owner that is a client.
void DirectHitKill(GameEntity *ent, GameEntity *owner, GameEntity *hit, const Vec3 &dir, const Vec3 &end,
                   const TraceResult &trace)
{
    if (!owner->client || !hit)
        return;
    const int collectibles = g_entities[0].client ? g_entities[0].client->ps.collectibles : 0;
    bool kill = false;
    // One hundred more than the health left, so the amount passed is above what the victim has.
    int damage = hit->health + 100;
    if (hit->client)
        kill = (hit->client->ps.pm_type == 6 || hit->client->ps.pm_type == 7) && (collectibles & 0x40);
    else if (hit->actor && hit->sentient && hit->sentient->team == 1)
        kill = true;
    else if (hit->vehicle && hit->sentient && hit->sentient->team == 1)
    {
        kill = true;
        // A vehicle loses a quarter of its current health, but at least 100: 2000 gives 500, while
        // 300 would give 75 and is raised to 100.
        damage = (int)((float)hit->health * 0.25f);
        if (damage < 100)
            damage = 100;
    }
    if (kill)
        G_Damage(hit, ent, owner, &dir.x, &end.x, damage, 0, MOD_IMPACT, ent->s.weapon, HITLOC_NONE, trace.modelIndex,
                 trace.partName);
}

}   // namespace

int G_MissileSplashMeansOfDeath(const GameEntity *ent, const WeaponDef *weapDef)
{
    const int mod = entityHandlers[ent->handler].splashMethodOfDeath;
    if (mod == MOD_GRENADE_SPLASH && weapDef->projExplosionType == PROJ_EXPLODE_HEAVY)
        return MOD_EXPLOSIVE;
    return mod;
}

float G_MissileConeCos(const WeaponDef *weapDef)
{
    // From 180 degrees up the result is held at -1, the lowest cosine there is, because the cosine
    // would rise again beyond that. Narrower cones give larger values: 90 gives 0 and 60 gives
    // 0.5.
    return weapDef->damageConeAngle >= 180.0f ? -1.0f : cosf(weapDef->damageConeAngle * 0.0174532925f);
}

// Settles whether the missile is a dud, deals direct damage, then either bounces it and returns or
// turns it into a resting entity that carries the explosion event. The blast comes last, from that
// resting place. On the early returns the missile is not freed here, though Bounce may mark it for
// freeing.
void G_MissileImpact(GameEntity *ent, const TraceResult &trace, const Vec3 &dir, const Vec3 &endPos)
{
    const WeaponDef *weapDef = MissileWeapon(ent);
    MissileState *m = G_MissileState(ent);
    const int hitNum = G_MissileHitEntityNum(trace);
    // An entity number out of range leaves hit null, so the code below tests it before use.
    GameEntity *hit = hitNum < MAX_GENTITIES ? &g_entities[hitNum] : nullptr;
    ent->s.surfType = MissileSurfaceType(trace);
    int explosionType = weapDef->projExplosionType;
    bool impactExplode = weapDef->projImpactExplode != 0;
    const int directDamage = weapDef->damage;
    // A missile that has not yet flown its activation distance becomes a dud: 300 travelled of 500
    // needed, for instance. The type and the impact flag are changed in local copies, while the
    // mark in travelled stays with the missile for Bounce.
    if ((weapDef->projectileActivateDist > 0 && m->travelled < (float)weapDef->projectileActivateDist) ||
        (weapDef->guidedMissileType == GUIDED_JAVELIN && m->javelinState == 0))
    {
        explosionType = PROJ_EXPLODE_DUD;
        impactExplode = false;
        m->travelled = MISSILE_TRAVELLED_DUD;
    }
    const int rowMod = entityHandlers[ent->handler].methodOfDeath;
    int mod = rowMod;
    ScrStringId partName = 0;
    // Without an explosion on impact the cause is the blow itself, and the part that was struck is
    // passed on. Otherwise partName stays 0.
    if (explosionType == PROJ_EXPLODE_DUD || !impactExplode || rowMod == MOD_IMPACT)
    {
        mod = MOD_IMPACT;
        partName = trace.partName;
    }
    GameEntity *owner = EntHandle_GetEnt(&ent->ownerNum);
    if (mod != MOD_MELEE && owner)
        Actor_BroadcastLineEvent(owner, AI_EV_PROJECTILE_IMPACT, 0, &owner->currentOrigin.x, &endPos.x);
    const int collectibles = g_entities[0].client ? g_entities[0].client->ps.collectibles : 0;
    if ((collectibles & 0x1) && owner)
        DirectHitKill(ent, owner, hit, dir, endPos, trace);

    const bool bounceFlag = (ent->s.lerp.eFlags & MISSILE_EF_BOUNCE) != 0;
    // What takes damage is hit first and bounced from below; the rest
    // (the world above all) bounces here.
    const bool hitTakesDamage = hit && hit->takedamage;
    if (bounceFlag && !impactExplode && !hitTakesDamage && !ExplodesOnImpact(ent, weapDef, trace))
    {
        Bounce(ent, trace);
        return;
    }

    bool inWater = false;
    Vec3 waterPoint = {0, 0, 0};
    Vec3 waterNormal = {0, 0, 1};
    bool haveWaterPoint = false;
    const float waterHeight = BG_GetWaterHeight(ent->currentOrigin);
    if (waterHeight >= ent->currentOrigin.z)
    {
        // The known water height gives a surface point directly above the missile. The fallback
        // test below only tells that it is in water and leaves haveWaterPoint false.
        inWater = true;
        waterPoint = {ent->currentOrigin.x, ent->currentOrigin.y, waterHeight};
        haveWaterPoint = true;
    }
    else if (G_MissileInWater(ent->currentOrigin))
    {
        inWater = true;
    }
    const bool fire = explosionType == PROJ_EXPLODE_FIRE;

    bool noMarks = false;
    if (hit && hit->takedamage)
    {
        // Fire in water does no direct damage.
        if (directDamage && !(fire && inWater))
        {
            if (G_IsLivingOtherPlayer(hit, owner))
                noMarks = true;
            float v[3];
            BG_EvaluateTrajectoryDelta(&ent->s.lerp.pos, level.time, v);
            Vec3 ddir = {v[0], v[1], v[2]};
            // A missile at rest has no direction of travel, so the damage is given an upward one.
            if (Vec3Length(ddir) == 0)
                ddir = {0, 0, 1};
            // The speed is measured on v, because ddir may just have been replaced by a vector of
            // length 1. Slow grenades and mines do no direct damage unless they are of the fire
            // type.
            const bool slowGrenade = (weapDef->weaponType == WEAPTYPE_GRENADE || weapDef->weaponType == WEAPTYPE_MINE) &&
                                     !fire && Vec3Length({v[0], v[1], v[2]}) <=
                                                  gdvar.g_minGrenadeDamageSpeed->current.value;
            if (!slowGrenade)
                G_Damage(hit, ent, owner, &ddir.x, &ent->currentOrigin.x, directDamage,
                         weapDef->armorPiercing ? 2 : 0, mod, ent->s.weapon, HITLOC_NONE, trace.modelIndex, partName);
        }
        if (!impactExplode)
        {
            // A sentient hit without surface flags is treated as flesh, so a projectile goes off
            // on it at any speed. The copy leaves the trace itself unchanged for the code below.
            TraceResult asFlesh = trace;
            if (hit->sentient && asFlesh.surfaceFlags == 0)
                asFlesh.surfaceFlags = SURF_FLESH_FLAGS;
            if (!ExplodesOnImpact(ent, weapDef, asFlesh))
            {
                // Without the bounce flag the function still returns here: no explosion event is
                // sent and the missile's trajectory is left as it was.
                if (bounceFlag)
                    Bounce(ent, asFlesh);
                return;
            }
        }
    }
    if (directDamage)
    {
        GameEntity *from = owner ? owner : &g_entities[ENTITYNUM_WORLD];
        G_CheckHitTriggerDamage(from, from->currentOrigin, endPos, directDamage, mod);
    }
    if (trace.partGroup)
        noMarks = true;

    Vec3 explodeDir = trace.normal;
    bool effect = true;
    if (inWater && !fire)
    {
        // On success this replaces the water point found above and turns the effect along the
        // water's normal. On failure the effect is dropped, and the missile comes to rest at
        // endPos.
        if (G_MissileWaterEffectPoint(endPos, ent->s.number, &waterPoint, &waterNormal))
        {
            haveWaterPoint = true;
            explodeDir = waterNormal;
        }
        else
        {
            effect = false;
            haveWaterPoint = false;
        }
    }
    else if (weapDef->projExplosionEffectForceNormalUp ||
             (weapDef->guidedMissileType == GUIDED_JAVELIN && m->javelinDirect == 0 &&
              EntHandle_GetEnt(&ent->missileTarget) == hit))
    {
        explodeDir = {0, 0, 1};
    }
    const int dirByte = DirToByte(explodeDir);
    GameEntity *blob = nullptr;
    bool radiusDamage = true;
    if (inWater && !effect && !fire)
    {
        // Only the event is replaced. radiusDamage stays true, so a missile that explodes on
        // impact still does its blast damage below.
        G_AddEvent(ent, EV_DUD_EXPLODE, dirByte);
    }
    else
    {
        switch (explosionType)
        {
        case PROJ_EXPLODE_GRENADE:
        case PROJ_EXPLODE_HEAVY:
            G_AddEvent(ent, EV_GRENADE_EXPLODE, dirByte);
            break;
        case PROJ_EXPLODE_ROCKET:
            G_AddEvent(ent, noMarks ? EV_ROCKET_EXPLODE_NOMARKS : EV_ROCKET_EXPLODE, dirByte);
            break;
        case PROJ_EXPLODE_NONE:
            G_AddEvent(ent, noMarks ? EV_CUSTOM_EXPLODE_NOMARKS : EV_CUSTOM_EXPLODE, dirByte);
            break;
        case PROJ_EXPLODE_FLASHBANG:
            G_AddEvent(ent, EV_FLASHBANG_EXPLODE, dirByte);
            break;
        case PROJ_EXPLODE_DUD:
            if (weapDef->guidedMissileType == GUIDED_JAVELIN)
            {
                float v[3];
                BG_EvaluateTrajectoryDelta(&ent->s.lerp.pos, level.time, v);
                // The event points back along the flight path instead of along the surface normal.
                G_AddEvent(ent, EV_DUD_IMPACT, DirToByte({-v[0], -v[1], -v[2]}));
            }
            else
            {
                G_AddEvent(ent, EV_DUD_EXPLODE, dirByte);
            }
            break;
        case PROJ_EXPLODE_FIRE:
            if (inWater)
            {
                // A fire bottle landing in water only floats.
                G_AddEvent(ent, EV_MOLOTOV_FLOAT, dirByte);
                radiusDamage = false;
            }
            else
            {
                G_FireNapalmBlobs(ent, missileDvars.missileMolotovBlobNum->current.integer);
                G_AddEvent(ent, EV_FIRE_EXPLODE, dirByte);
            }
            break;
        case PROJ_EXPLODE_NAPALMBLOB:
            // The blob is linked only at the end, after the missile has been freed.
            blob = G_SpawnFireBlob(ent, endPos, explodeDir);
            break;
        default:
            break;
        }
    }
    ent->s.surfType = inWater ? SURF_TYPE_OF_WATER : MissileSurfaceType(trace);
    if (owner)
    {
        // The owner is the one argument that the notify on the next line counts, so it has to be
        // added first.
        Scr_AddEntity(owner);
        Scr_Notify(ent, scr_const.death, 1);
    }
    else
    {
        Scr_Notify(ent, scr_const.death, 0);
    }
    // The notify can run script that frees the missile, and from here on its record would no
    // longer be this missile's.
    if (!ent->inUse)
        return;
    ent->s.eType = ET_GENERAL;
    // The 0x2 bit is flipped, so it changes whatever its value was, while the hidden flag is set.
    ent->s.lerp.eFlags = (ent->s.lerp.eFlags ^ 0x2) | MISSILE_EF_HIDDEN;
    if (haveWaterPoint && effect)
    {
        // This also places a fire bottle on the surface when the water height is known, since its
        // effect is not dropped.
        G_SetOrigin(ent, &waterPoint.x);
    }
    else
    {
        Trajectory &pos = ent->s.lerp.pos;
        pos.trType = TR_STATIONARY;
        pos.trTime = level.time;
        pos.trBase[0] = endPos.x;
        pos.trBase[1] = endPos.y;
        pos.trBase[2] = endPos.z;
        pos.trDelta[0] = pos.trDelta[1] = pos.trDelta[2] = 0;
        ent->currentOrigin = endPos;
    }
    GameEntity *parent = EntHandle_GetEnt(&ent->parent);
    // A projectile that went off only through ExplodesOnImpact has impactExplode false and gets
    // its event but no radius damage. The blast is centred on currentOrigin, so the missile must
    // have been moved above before this.
    if (impactExplode && radiusDamage && weapDef->explosionInnerDamage && parent)
    {
        G_RadiusDamage(&ent->currentOrigin.x, ent, parent, (float)weapDef->explosionInnerDamage,
                       (float)weapDef->explosionOuterDamage, weapDef->explosionRadius, G_MissileConeCos(weapDef),
                       &explodeDir.x, hit, G_MissileSplashMeansOfDeath(ent, weapDef), ent->s.weapon);
        // A damage callback of the blast may have freed the owner: its
        // handle lets go of it, where the pointer would read a freed record.
        parent = EntHandle_GetEnt(&ent->parent);
        if (parent)
        {
            Scr_AddFloat(SCRIPTINSTANCE_SERVER, weapDef->explosionRadius);
            Scr_AddVector(SCRIPTINSTANCE_SERVER, endPos.x, endPos.y, endPos.z);
            Scr_AddString(SCRIPTINSTANCE_SERVER, weapDef->internalName);
            Scr_Notify(parent, scr_const.projectile_impact, 3);
        }
    }
    // This does not depend on impactExplode, and parent may be null here.
    if (explosionType == PROJ_EXPLODE_FLASHBANG)
        G_RadiusDamageAwareness(&endPos.x, weapDef->explosionRadius, weapDef->explosionRadiusMin, parent,
                                m->throwerTeam);
    if (explosionType == PROJ_EXPLODE_NAPALMBLOB)
    {
        G_FreeEntity(ent);
        // No blob was spawned if the water branch above replaced the explosion, hence the test.
        if (blob)
            SV_LinkEntity(blob);
        return;
    }
    // The missile must outlive this call, since it carries the event added above.
    ent->eventFlags |= EVENTFLAG_FREE_AFTER_EVENT;
    SV_LinkEntity(ent);
}
