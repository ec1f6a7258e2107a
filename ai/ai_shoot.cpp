// An actor's shot, blank shot and melee blow: at most one of them a level
// time, each aimed here and fired by the game's weapon code.
#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_events.h"
#include "game/game.h"
#include "game/g_sentient.h"
#include "game/g_taglink.h"
#include "script/script.h"

#include <limits.h>
#include <math.h>

namespace
{
// A shot, blank or blow was made this level time already; else this one is.
bool AlreadyShotNow(Actor *actor)
{
    const int now = G_LevelTime();
    // The first caller in a level time claims it by writing the stamp. Callers test the entity
    // before this, so an actor without one does not use up its turn.
    if (actor->lastShotTime == now)
        return true;
    actor->lastShotTime = now;
    return false;
}

Vec3 UnitTo(const Vec3 &from, const Vec3 &to)
{
    Vec3 d = Vec3Sub(to, from);
    Vec3Normalize(d);
    return d;
}
}   // namespace

void Actor_InitAim(Actor *actor)
{
    actor->consecutiveMisses = 0;
    actor->hits = 0;
    // A value far from any level time, so that even a first shot at time 0 is not taken for a
    // repeat.
    actor->lastShotTime = INT_MIN;
}

int Actor_GetWeaponIndex(const Actor *actor)
{
    const char *name = actor->weapon ? Scr_StringFromId(actor->weapon, SCRIPTINSTANCE_SERVER) : "";
    // The registering lookup is used only while the level allows registration; after that the name
    // is only searched for.
    return G_LevelRegistrationAllowed() ? BG_GetWeaponIndexForName(name, G_RegisterWeaponAssets)
                                        : BG_FindWeaponIndexForName(name);
}

void Actor_Shoot(Actor *actor, float accuracyMod, const Vec3 *position)
{
    if (!actor->ent || AlreadyShotNow(actor))
        return;
    const int weapon = Actor_GetWeaponIndex(actor);
    ActorShotContext shot;
    Actor_BuildShotContext(actor, &shot);

    GameEntity *enemy = Actor_GetEnemyEntity(actor);
    // A given position wins over the enemy: the aim is exact, with no accuracy draw and no change
    // to the hit and miss counts. The enemy is still handed to the weapon code below.
    if (position)
    {
        shot.forward = UnitTo(shot.muzzle, *position);
    }
    else if (!enemy)
    {
        shot.forward = shot.muzzleForward;
    }
    else if (!enemy->sentient)
    {
        Vec3 centroid;
        G_EntityCentroid(enemy, &centroid);
        Actor_AimAtPointSpread(&shot, centroid);
    }
    else
    {
        if (actor->sentient)
            Actor_SendSentientEvent(actor->sentient, AI_EV_NEW_ENEMY);
        // The accuracy is worked out before this shot changes either count.
        const float final = Actor_UpdateFinalAccuracy(actor, BG_GetWeaponDef(weapon), accuracyMod);
        // A draw of 8192 gives r = 0.25: a final accuracy of 0.3 hits, while 0.25 misses because
        // the comparison is strict. An accuracy of 0 misses even on a draw of 0.
        const float r = (float)G_RandomDraw() / 32768.0f;
        if (final > r)
        {
            ++actor->hits;
            actor->consecutiveMisses = 0;
            Actor_AimAtBody(&shot, enemy->sentient, final);
        }
        else
        {
            ++actor->consecutiveMisses;
            Actor_AimNearMiss(&shot, enemy->sentient, final);
        }
    }
    // Every way of aiming above meets here, so the clamp must stay after the branches and before
    // the firing.
    Actor_ClampShotToMuzzle(&shot);
    G_FireActorWeapon(actor->ent, weapon, &shot, enemy);
}

void Actor_ShootBlank(Actor *actor)
{
    if (!actor->ent || AlreadyShotNow(actor))
        return;
    const int weapon = Actor_GetWeaponIndex(actor);
    ActorShotContext shot;
    Actor_BuildShotContext(actor, &shot);
    actor->ent->s.weapon = weapon & 0xff;
    // The blank goes out as an event on the entity, without G_FireActorWeapon and without touching
    // the hit and miss counts. It still takes the level time's one shot.
    G_AddEvent(actor->ent, EV_FIRE_WEAPON, 0);
}

GameEntity *Actor_Melee(Actor *actor, const Vec3 *direction)
{
    if (!actor->ent || AlreadyShotNow(actor))
        return nullptr;
    const int weapon = Actor_GetWeaponIndex(actor);
    ActorShotContext shot;
    Actor_BuildShotContext(actor, &shot);
    Sentient *enemy = Actor_GetEnemySentient(actor);
    if (enemy)
    {
        Vec3 enemyEye;
        Sentient_GetEyePosition(enemy, &enemyEye);
        // Left at full length for now, because the turn below needs its reach across the ground
        // and its height.
        Vec3 dir = Vec3Sub(enemyEye, Actor_GetCurrentEyePosition(actor));
        if (direction)
        {
            // The given heading turns the blow; its reach across and its height stay the enemy's.
            Vec2 heading = {direction->x, direction->y};
            Vec2Normalize(heading);
            // With the enemy's eye at an offset of (30, 40, -10) the reach is 50. A direction of
            // (0, 2, 7) becomes the heading (0, 1), so the blow goes along (0, 50, -10); the
            // direction's own height is not used.
            const float across = sqrtf(dir.x * dir.x + dir.y * dir.y);
            dir.x = heading.x * across;
            dir.y = heading.y * across;
        }
        shot.forward = dir;
    }
    else if (direction)
    {
        shot.forward = *direction;
    }
    // Neither branch leaves a unit vector, so the scaling is done once here. With no enemy and no
    // direction, the forward from Actor_BuildShotContext is what remains.
    Vec3Normalize(shot.forward);
    const bool dogStrike = Dvar_GetBool("zombiemode") && actor->type == ACTOR_SPECIES_DOG;
    return G_ActorMeleeHit(actor->ent, weapon, &shot, dogStrike);
}
