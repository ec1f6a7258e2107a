// Noticing a live grenade: the awareness roll, where the grenade will come to
// rest, whether the actor may ignore it, and whether it is safe from it.
#include "ai/ai_grenade_react.h"

#include <math.h>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_actor_seams.h"
#include "game/game.h"

namespace
{
// Bits of the missile clip mask the prediction leaves out: the grenade is
// predicted past bodies and the clip that only stops players.
const int kPredictClipMask = (int)0xFDFF3FFF;
const int kCollectibleCard01 = 0x1;   // thrown by a player: actors pay no heed
const float kAheadCos = 0.7f;         // about 45 degrees either side of the way ahead
const float kNearAheadSq = 100.0f;    // a grenade this close ahead is never ignored
// Widens the weapon's explosion radius by a tenth: a radius of 200 gives a danger radius of 220.
const float kDangerScale = 1.1f;
const int kRadiusDamageMask = 0x802013;
const int kFlashbang = 2;   // the explosion type of a flashbang

bool IsZero(const Vec3 &v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

int EnemyTeamOf(const Actor *actor)
{
    return actor->sentient ? Actor_GetEnemyTeam(actor->sentient->team) : 0;
}

}   // namespace

// Weapon indices run from 1 to BG_GetNumWeapons() inclusive, so 0 means no weapon. Callers must
// handle the null.
const WeaponDef *Actor_GrenadeWeapon(const GameEntity *grenade)
{
    const int weapon = grenade->s.weapon;
    return weapon > 0 && weapon <= BG_GetNumWeapons() ? BG_GetWeaponDef(weapon) : nullptr;
}

// A grenade whose weapon can't be resolved has a danger radius of 0.
float Actor_GrenadeDangerRadius(const GameEntity *grenade)
{
    const WeaponDef *def = Actor_GrenadeWeapon(grenade);
    return def ? kDangerScale * def->explosionRadius : 0.0f;
}

GameEntity *Actor_GrenadeEnemyThrower(const Actor *actor, GameEntity *grenade)
{
    GameEntity *parent = EntHandle_GetEnt(&grenade->parent);
    // An actor without a sentient leaves here, so the 0 that EnemyTeamOf would give it is never
    // compared with a thrower's team.
    if (!parent || !parent->sentient || !actor->sentient)
        return nullptr;
    return parent->sentient->team == EnemyTeamOf(actor) ? parent : nullptr;
}

// An awareness of 0 never notices, and any other value always notices while the actor has no enemy
// to distract it. With an enemy it is a chance: at 0.25 the limit is 8191.75, so a draw of 8191
// notices and 8192 does not.
bool Actor_RollGrenadeAwareness(Actor *actor)
{
    if (actor->grenadeawareness == 0.0f)
        return false;
    if (!actor->sentient || !EntHandle_GetEnt(&actor->sentient->enemy))
        return true;
    const int r = G_RandomDraw();
    return !((float)r > actor->grenadeawareness * 32767.0f);
}

// A landing of exactly zero means "not predicted yet". Any other value is kept, so actors pinged
// by the same grenade share one prediction, and a caller that wants a fresh one must zero the
// landing first.
void Actor_PredictGrenadeLanding(GameEntity *grenade)
{
    GrenadeClaim claim = G_GrenadeClaim(grenade);
    if (!IsZero(*claim.landing))
        return;
    const int savedMask = grenade->clipmask;
    grenade->clipmask &= kPredictClipMask;
    // A flight that gives no landing (solid, the sky) rests where it is.
    Vec3 point = grenade->currentOrigin;
    // Seeded with the next think time, as the point is with the current origin, so both hold
    // usable values if the prediction writes neither.
    int stopTime = grenade->nextthink;
    G_PredictMissile(grenade, grenade->nextthink - G_LevelTime(), &point, &stopTime);
    *claim.stopTime = stopTime;
    *claim.landing = point;
    // The narrowed mask is for the prediction only; the real flight must go on colliding with
    // everything it did before.
    grenade->clipmask = savedMask;
}

bool Actor_ShouldIgnoreGrenade(Actor *actor, GameEntity *grenade)
{
    GameEntity *parent = EntHandle_GetEnt(&grenade->parent);
    const GameEntity *first = &g_entities[0];
    if (first->client && (first->client->ps.collectibles & kCollectibleCard01) && parent && parent->client)
        return true;
    const Vec3 &origin = actor->ent->currentOrigin;
    // Only an actor still on its way somewhere may run past a grenade; one without a path or
    // already inside its goal has to react.
    if (!Actor_HasPath(actor) || Actor_PointInGoal(origin, &actor->scriptGoal))
        return false;
    const Vec3 &landing = *G_GrenadeClaim(grenade).landing;
    const float dx = landing.x - origin.x, dy = landing.y - origin.y, dz = landing.z - origin.z;
    const float len = sqrtf(dx * dx + dy * dy);
    // The guard avoids a division by zero when the grenade lands exactly under the actor; f is
    // then 0 and the grenade is not ignored.
    const float scale = len > 0.0f ? 1.0f / len : 1.0f;
    // Cosine between the way ahead and the direction to the landing, in 2D. With a look-ahead of
    // (1, 0), an offset of (40, 30) gives 0.8 and passes the ahead test, while (30, 40) gives 0.6
    // and does not. A negative value means the landing lies behind.
    const float f = (actor->path.lookaheaddir.x * dx + actor->path.lookaheaddir.y * dy) * scale;
    if (f < 0.0f)
        return true;
    const bool enemyOrNobody = !parent || !parent->sentient || Actor_GrenadeEnemyThrower(actor, grenade);
    if (enemyOrNobody && f > kAheadCos)
        return dx * dx + dy * dy + dz * dz > kNearAheadSq;
    return false;
}

// Works from the grenade in the actor's handle and its predicted landing, so both must be set
// before the call. The point need not be where the actor stands: the escape choice passes the end
// of a path.
bool Actor_IsSafeFromGrenade(Actor *actor, const Vec3 &point)
{
    GameEntity *grenade = EntHandle_GetEnt(&actor->grenade);
    if (!grenade || !actor->ent)
        return true;
    const WeaponDef *def = Actor_GrenadeWeapon(grenade);
    if (!def || def->projExplosionType == kFlashbang)
        return true;
    const Vec3 &landing = *G_GrenadeClaim(grenade).landing;
    return !G_CanRadiusDamage(grenade, actor->ent, &point.x, &landing.x, Actor_GrenadeDangerRadius(grenade), 1.0f,
                              nullptr, 0.0f, 0, kRadiusDamageMask);
}

void Actor_GrenadePing(Actor *actor, GameEntity *grenade)
{
    if (!grenade || !actor->ent || actor->flashbanged)
        return;
    // An actor busy with a return throw must keep its handle on that grenade, so a new ping can't
    // replace it.
    if (Actor_GetCurrentState(actor) == AIS_GRENADE &&
        actor->subState[actor->stateLevel] == AI_GRENADE_THROWBACK)
        return;
    // The first grenade noticed wins while its landing is known; one whose landing was cleared, as
    // a release does, can be replaced.
    GameEntity *known = EntHandle_GetEnt(&actor->grenade);
    if (known && !IsZero(*G_GrenadeClaim(known).landing))
        return;
    if (!Actor_RollGrenadeAwareness(actor))
        return;
    // Set before the tests below because Actor_IsSafeFromGrenade reads the grenade from this
    // handle; it is emptied again if the actor need not react.
    EntHandle_SetEnt(&actor->grenade, grenade);
    if (Actor_GrenadeEnemyThrower(actor, grenade))
    {
        Scr_AddEntity(grenade);
        Scr_Notify(actor->ent, scr_const.grenade_danger, 1);
        if (!actor->ent || !grenade->inUse)
            return;   // the notify's script removed one of them
    }
    Actor_PredictGrenadeLanding(grenade);
    if (Actor_ShouldIgnoreGrenade(actor, grenade) || Actor_IsSafeFromGrenade(actor, actor->ent->currentOrigin))
        EntHandle_SetEnt(&actor->grenade, nullptr);
}

void Actor_GrenadeBounced(GameEntity *grenade)
{
    *G_GrenadeClaim(grenade).landing = Vec3{0, 0, 0};
    Actor_PredictGrenadeLanding(grenade);
    for (Actor *actor = Actor_FirstActor(ACTOR_TEAM_MASK_ALL); actor; actor = Actor_NextActor(actor, ACTOR_TEAM_MASK_ALL))
    {
        if (EntHandle_GetEnt(&actor->grenade) != grenade)
            continue;
        // Only actors whose queued state is the grenade state have a sub-state to choose again;
        // others merely keep the handle.
        if (actor->queuedStack[actor->queuedLevel] != AIS_GRENADE)
            continue;
        Actor_Grenade_Reconsider(actor, false);
    }
}
