// An actor hurt and killed: the damage record scripts read, the pain state
// the hit pushes, the death state the killing hit enters, and the delayed
// death that keeps a scripted actor alive at 1 health until its scene ends.
#include "ai/ai_actor_life_local.h"

#include <math.h>

#include "core/core.h"
#include "game/game.h"
#include "gameshared/weapon/bg_weapons.h"

namespace
{
// A hit becomes damage fields on the actor and then a change of state. Actor_Pain and Actor_Die
// both begin with RecordDamage, so the fields are fresh before a state or script reacts. Pain can
// be refused after that, and a second death stops after the record. Actor_CheckDelayedDeath
// changes no health itself: it marks the actor and returns the share of damage to hold back.
float Normalize180(float angle)
{
    // Subtracting the nearest whole turn leaves -180 up to but not including 180: 270 is 0.75
    // turns, less 1 is -0.25, so -90.
    const float turns = angle / 360.0f;
    return (turns - floorf(turns + 0.5f)) * 360.0f;
}

void RecordDamage(Actor *actor, int damage, const float *dir, int meansOfDeath, int hitLoc)
{
    const Vec3 direction = dir ? Vec3{dir[0], dir[1], dir[2]} : Vec3{0.0f, 0.0f, 0.0f};
    actor->damagetaken = damage;
    const float yaw = Vec2ToYaw(Vec2{direction.x, direction.y});
    actor->damageyaw = (int)Normalize180(yaw - actor->ent->currentAngles.y);
    actor->damagedir = direction;
    Scr_SetStringFromText(G_GetHitLocationName(hitLoc), &actor->damagelocation);
    Scr_SetStringFromText(G_GetMeansOfDeathName(meansOfDeath), &actor->damagemod);
}

void SetDamageWeapon(Actor *actor, int weapon)
{
    Scr_SetStringFromText(G_GetWeaponName(weapon), &actor->damageweapon);
}
}   // namespace

void Actor_Pain(GameEntity *self, GameEntity *attacker, int damage, const float *point, int meansOfDeath,
                const float *dir, int hitLoc, int weapon)
{
    Actor *actor = self->actor;
    if (!actor)
        return;
    RecordDamage(actor, damage, dir, meansOfDeath, hitLoc);
    if (attacker)
        SetDamageWeapon(actor, weapon);
    const Vec3 at = point ? Vec3{point[0], point[1], point[2]} : self->currentOrigin;
    Actor_CallStatePain(actor, attacker, damage, at, meansOfDeath, actor->damagedir, hitLoc);
    // The state's pain handler may have freed the entity or its actor, so both are checked again
    // before the record is touched.
    if (!self->inUse || self->actor != actor)
        return;

    Sentient *sentient = actor->sentient;
    sentient->attacker = attacker;
    if (attacker && attacker->sentient)
        actor->sentientInfo[attacker->sentient - g_sentients].lastAttackTime = G_LevelTime();
    if (EntHandle_GetEnt(&sentient->syncedmeleetarget) || !actor->allowpain)
        return;
    // The running script is stopped only when the push is accepted; a refused pain state leaves it
    // playing.
    if (Actor_PushState(actor, AIS_PAIN))
        Actor_KillAnimScript(actor);
}

void Actor_Die(GameEntity *self, GameEntity *inflictor, GameEntity *attacker, int damage, int meansOfDeath, int weapon,
               const float *dir, int hitLoc)
{
    Actor *actor = self->actor;
    if (!actor)
        return;
    RecordDamage(actor, damage, dir, meansOfDeath, hitLoc);
    // Cleared first, so that an earlier value can't survive when the tests below fail.
    EntHandle_SetEnt(&actor->throwbackgrenadekilledoriginalowner, nullptr);
    if (inflictor)
    {
        const int inflictorWeapon = G_GetEntityWeapon(inflictor);
        const int used = inflictorWeapon ? inflictorWeapon : weapon;
        SetDamageWeapon(actor, used);
        // A grenade thrown back keeps its first thrower in its target handle.
        GameEntity *originalOwner = EntHandle_GetEnt(&inflictor->missileTarget);
        if (attacker && attacker->client && BG_GetWeaponDef(used)->guidedMissileType == 0 && originalOwner &&
            originalOwner != attacker)
            EntHandle_SetEnt(&actor->throwbackgrenadekilledoriginalowner, originalOwner);
    }
    else
    {
        SetDamageWeapon(actor, weapon);
    }
    // An actor already dead gets the new damage record but does not enter the death state twice.
    if (Actor_GetCurrentState(actor) == AIS_DEATH)
        return;
    // The dead no longer hold anyone down.
    Actor_ClearSuppressionFromAll(actor->sentient);
    Actor_EnterDeathState(actor);
    actor->physics.physicsActive = 0;
    actor->sentient->attacker = attacker;
    Scr_ReplaceString(SCRIPTINSTANCE_SERVER, 0, &self->targetname);
    Actor_KillAnimScript(actor);
}

int Actor_CheckDelayedDeath(int damage, Actor *actor)
{
    GameEntity *ent = actor->ent;
    if (damage < ent->health || actor->allowdeath || !Actor_QueuedStackHoldsScriptedOrNegotiation(actor))
        return 0;
    actor->delayeddeath = 1;
    // With 30 health and 50 damage this returns 21; taking the other 29 leaves the actor at 1
    // health.
    return damage - ent->health + 1;
}
