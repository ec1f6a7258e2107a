// A missile going off when its fuse or lifetime ends: the explosion point
// (a held grenade goes off in the actor's hand), the effect entity, lingering
// smoke and flash effects, and the radius damage.
#include "game/weapon/g_missile_local.h"

#include <math.h>
#include <string.h>

#include "game/g_fields.h"
#include "game/weapon/g_combat.h"
#include "server/server.h"

namespace
{
// The missing-tag message without ending the level: the grenade still goes
// off, from where it is.
void ReportMissingInhandTag(GameEntity *actorEnt)
{
    const char *classname = actorEnt->classname ? Scr_StringFromId(actorEnt->classname, SCRIPTINSTANCE_SERVER) : "";
    Com_PrintWarning(CON_CHANNEL_SERVER, "Missing tag [%s] on entity [%d] (%s)\n", "tag_inhand", actorEnt->s.number,
                     classname);
}

// Finds where the blast happens and moves the missile there, each coordinate cut toward zero:
// (10.7, -3.2) becomes (10, -3). A grenade still in an actor's hand uses the hand tag, all others
// their trajectory at the current time.
bool ExplosionPoint(GameEntity *ent, const WeaponDef *weapDef, Vec3 *origin)
{
    MissileState *m = G_MissileState(ent);
    GameEntity *holder = m->heldBy;
    if (holder && holder->actor && (ent->svFlags & MISSILE_SVF_HELD))
    {
        // Starts as the grenade's own position, which is the fallback if the tag lookup fails.
        Vec3 tag = ent->currentOrigin;
        if (!G_DObjGetWorldTagPos(holder, scr_const.tag_inhand, &tag))
            ReportMissingInhandTag(holder);
        *origin = {truncf(tag.x), truncf(tag.y), truncf(tag.z)};
        G_SetOrigin(ent, &origin->x);
        ent->svFlags &= ~MISSILE_SVF_HELD;
        const XModel *model = ent->s.weaponModel >= 0 && ent->s.weaponModel < MAX_WEAPON_MODELS
                                  ? weapDef->worldModel[ent->s.weaponModel]
                                  : nullptr;
        // Takes the grenade's model off the holder's hand as well; a model index outside the table
        // skips this.
        if (model && model->name)
            G_EntDetach(holder, model->name, scr_const.tag_inhand);
    }
    else
    {
        float p[3];
        BG_EvaluateTrajectory(&ent->s.lerp.pos, level.time, p);
        *origin = {truncf(p[0]), truncf(p[1]), truncf(p[2])};
        G_SetOrigin(ent, &origin->x);
    }
    return true;
}

int ExplosionEvent(int type)
{
    switch (type)
    {
    case PROJ_EXPLODE_GRENADE:
    case PROJ_EXPLODE_HEAVY:
        return EV_GRENADE_EXPLODE;
    case PROJ_EXPLODE_ROCKET:
        return EV_ROCKET_EXPLODE;
    case PROJ_EXPLODE_FLASHBANG:
        return EV_FLASHBANG_EXPLODE;
    default:
        return EV_CUSTOM_EXPLODE;
    }
}
}   // namespace

// Drops the flag that G_ExplodeMissile and G_SpawnFireBlob set on a timed effect, whose first
// think is due one millisecond after its creation.
void G_TimedEffectThink(GameEntity *ent)
{
    ent->s.lerp.eFlags &= ~MISSILE_EF_NEW_EFFECT;
}

// Runs the end of a missile: position, script notify, effect entity, damage, then removal. Script
// code reached from the notifies and the damage can free the missile on the way, so the checks
// between the stages have to stay where they are.
void G_ExplodeMissile(GameEntity *ent)
{
    const WeaponDef *weapDef = MissileWeapon(ent);
    MissileState *m = G_MissileState(ent);
    if (weapDef->offhandClass == OFFHAND_CLASS_SMOKE_GRENADE && ent->s.groundEntityNum == ENTITYNUM_NONE &&
        I_stricmp(weapDef->internalName, "zombie_decoy") != 0)
    {
        // Smoke waits for the grenade to land.
        if (level.time - m->spawnTime > MISSILE_THINK_CAP_MS)
        {
            // Smoke still airborne past the cap is removed without an effect or damage.
            Scr_Notify(ent, scr_const.death, 0);
            G_FreeEntity(ent);
            return;
        }
        ent->nextthink = 50;
        return;
    }
    GameEntity *owner = EntHandle_GetEnt(&ent->ownerNum);
    const int collectibles = g_entities[0].client ? g_entities[0].client->ps.collectibles : 0;
    // Comparing 19 characters covers the 18 of the name and its terminator, so only that exact
    // name is exempt. Suppression drops the effect and the radius damage; the notifies and the
    // flash awareness still happen.
    const bool suppressed = (collectibles & 0x1) && owner && owner->client &&
                            strncmp(weapDef->internalName, "satchel_charge_new", 19) != 0;
    Vec3 origin;
    ExplosionPoint(ent, weapDef, &origin);
    // A blast outside the range that can be sent is dropped before the explode notify, the effect
    // and the damage.
    if (!BG_IsPointInSendableRange(&level.mapCenter.x, &origin.x))
    {
        G_FreeEntity(ent);
        return;
    }
    ent->s.lerp.pos.trType = TR_STATIONARY;
    ent->s.lerp.pos.trDelta[0] = ent->s.lerp.pos.trDelta[1] = ent->s.lerp.pos.trDelta[2] = 0;
    if (weapDef->weaponType == WEAPTYPE_GRENADE || weapDef->weaponType == WEAPTYPE_MINE)
    {
        // Has to follow ExplosionPoint, which reads heldBy to find the hand.
        EntHandle_DissociateList(&g_entHandleListHeads[ent->s.number]);
        m->heldBy = nullptr;
    }
    const bool inWater = G_MissileInWater(ent->currentOrigin);
    Vec3 waterPoint = {0, 0, 0};
    Vec3 waterNormal = {0, 0, 1};
    bool effect = !suppressed;
    // Under water the effect is shown at the surface, so without a surface point there is none;
    // the damage below is still done.
    if (inWater && !G_MissileWaterEffectPoint(ent->currentOrigin, ent->s.number, &waterPoint, &waterNormal))
        effect = false;
    ent->s.lerp.eFlags |= MISSILE_EF_HIDDEN;
    Scr_AddVector(SCRIPTINSTANCE_SERVER, ent->currentOrigin.x, ent->currentOrigin.y, ent->currentOrigin.z);
    Scr_Notify(ent, scr_const.explode, 1);
    if (!ent->inUse)
        return;

    GameEntity *fx = nullptr;
    if (effect)
    {
        fx = G_Spawn();
        fx->s.lerp.eFlags |= MISSILE_EF_HIDDEN;
        fx->s.eType = ET_GENERAL;
        fx->s.weapon = ent->s.weapon;
        fx->s.weaponModel = ent->s.weaponModel;
        fx->contents = ent->contents;
        fx->svFlags = 8;
        Vec3 dir;
        if (inWater)
        {
            G_SetOrigin(fx, &waterPoint.x);
            fx->s.surfType = SURF_TYPE_OF_WATER;
            dir = waterNormal;
        }
        else
        {
            G_SetOrigin(fx, &ent->currentOrigin.x);
            // Looks 16 units down for the surface type and the effect's direction. A sticking
            // missile looks against its rest normal instead: on a wall with normal (1, 0, 0) the
            // trace ends 16 units toward negative x, in the wall.
            Vec3 to = {ent->currentOrigin.x, ent->currentOrigin.y, ent->currentOrigin.z - 16.0f};
            if (weapDef->stickiness == STICK_ALL && ent->s.groundEntityNum != ENTITYNUM_NONE)
                to = {ent->currentOrigin.x - 16.0f * m->restNormal.x, ent->currentOrigin.y - 16.0f * m->restNormal.y,
                      ent->currentOrigin.z - 16.0f * m->restNormal.z};
            TraceResult trace;
            G_TraceCapsule(&trace, ent->currentOrigin, {0, 0, 0}, {0, 0, 0}, to, ent->s.number, 0x811);
            fx->s.surfType = MissileSurfaceType(trace);
            dir = weapDef->projExplosionEffectForceNormalUp ? Vec3{0, 0, 1} : trace.normal;
        }
        const int type = weapDef->projExplosionType;
        G_AddEvent(fx, ExplosionEvent(type), DirToByte(dir));
        if (type != PROJ_EXPLODE_GRENADE && type != PROJ_EXPLODE_ROCKET && type != PROJ_EXPLODE_HEAVY)
            fx->s.lerp.u.missile.launchTime = level.time;
        // Smoke and flash effects that have an asset to show get an end time in time2 and a think;
        // all others are freed after their one event.
        if ((type == PROJ_EXPLODE_SMOKE || type == PROJ_EXPLODE_FLASHBANG) && weapDef->projExplosionEffect)
        {
            // The smoke lingers as a timed effect entity.
            const float base[3] = {truncf(fx->s.lerp.pos.trBase[0]), truncf(fx->s.lerp.pos.trBase[1]),
                                   truncf(fx->s.lerp.pos.trBase[2])};
            G_SetOrigin(fx, base);
            fx->s.lerp.eFlags |= MISSILE_EF_TIMED | MISSILE_EF_NEW_EFFECT;
            fx->s.lerp.u.missile.launchTime = level.time;
            fx->s.time2 = level.time + MISSILE_SMOKE_LINGER_MS;
            fx->handler = MISSILE_HANDLER_TIMED_EFFECT;
            fx->nextthink = level.time + 1;
            Com_Printf(CON_CHANNEL_SERVER, "Sending smoke grenade that starts at %i and is at ( %f, %f, %f )\n",
                       level.time, base[0], base[1], base[2]);
        }
        else
        {
            fx->eventFlags |= EVENTFLAG_FREE_AFTER_EVENT;
        }
    }
    // Resolved only now, after the notify, so a thrower removed by then reads as null.
    GameEntity *parent = EntHandle_GetEnt(&ent->parent);
    // Set off by a script, the grenade is no think's own: a damage callback
    // of its blast may delete it and spawn another entity into its slot.
    const int useCount = ent->s.lerp.useCount;
    if (weapDef->explosionInnerDamage && !suppressed)
    {
        Vec3 coneDir;
        AngleVectors({ent->currentAngles.x, ent->currentAngles.y, 0}, &coneDir, nullptr, nullptr);
        G_RadiusDamage(&ent->currentOrigin.x, ent, parent, (float)weapDef->explosionInnerDamage,
                       (float)weapDef->explosionOuterDamage, (float)weapDef->explosionRadius, G_MissileConeCos(weapDef),
                       &coneDir.x, ent, G_MissileSplashMeansOfDeath(ent, weapDef), ent->s.weapon);
        // The thrower may be gone as well: his handle lets go of him, where
        // the pointer would read a freed record.
        parent = EntHandle_GetEnt(&ent->parent);
    }
    // Stands outside the suppression test, so a suppressed flashbang still affects awareness.
    if (weapDef->projExplosionType == PROJ_EXPLODE_FLASHBANG)
        G_RadiusDamageAwareness(&ent->currentOrigin.x, (float)weapDef->explosionRadius,
                                (float)weapDef->explosionRadiusMin, parent, m->throwerTeam);
    // Linked before the reuse check, so the effect appears even when the blast replaced the
    // missile.
    if (fx)
        SV_LinkEntity(fx);
    // A changed count means the slot now holds another entity, which must be neither notified nor
    // freed.
    if (ent->s.lerp.useCount != useCount)
        return;
    Scr_Notify(ent, scr_const.death, 0);
    // The death notify may already have freed the missile, and a second free must not follow.
    if (ent->inUse)
        G_FreeEntity(ent);
}
