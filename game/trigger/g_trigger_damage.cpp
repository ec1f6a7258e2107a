// trigger_damage: the hits it counts, its pain, die and use routines, and the
// paths by which bullets, missiles, grenades and fire reach it without a
// trace that stops at it.
#include "core/core.h"
#include "game/weapon/g_combat.h"
#include "game/g_fields.h"
#include "game/g_frame.h"
#include "game/scr/g_scr_load_local.h"
#include "game/trigger/g_trigger.h"
#include "server/server.h"

namespace
{
// Turns damage into "trigger" notifies for trigger_damage entities. Hits arrive as pain or die
// calls, as a line that crosses the brush, or as fire, and all of them meet in Trigger_DamageHit,
// which applies the threshold, type and accumulation checks. The shared state is the trigger's
// health: it starts from a fixed full value, and what is gone from it is the damage counted so
// far. The line and fire paths first send the scripts a "damage" notify, which may free the
// trigger, so they look at inUse again before going on.
const int kInst = SCRIPTINSTANCE_SERVER;

// Spawnflag bits of the trigger. The NO_ bits are exclusions: with none set every means of death
// counts, and each set bit takes one group away.
enum
{

    SPAWNFLAG_NO_PISTOL = 0x1,
    SPAWNFLAG_NO_RIFLE = 0x2,
    SPAWNFLAG_NO_GRENADE = 0x4,
    SPAWNFLAG_NO_EXPLOSIVE = 0x8,
    SPAWNFLAG_NO_SPLASH = 0x10,
    SPAWNFLAG_NO_MELEE = 0x20,
    SPAWNFLAG_NO_FIRE = 0x40,
    SPAWNFLAG_NO_WORLD = 0x100,
    SPAWNFLAG_DAMAGE_ONCE = 0x200,

    MAX_LINE_ENTITIES = 1024,
};

// Health doubles as the damage counter. At health 31850 the trigger has taken 32000 - 31850 = 150.
int DamageTaken(const GameEntity *trigger)
{
    return TRIGGER_DAMAGE_HEALTH - trigger->health;
}

// Not on a trigger that its reaction deleted.
void ResetUnlessAccumulating(GameEntity *trigger)
{
    // With accumulate set the lowered health has to survive until the next hit, as it is the
    // running total. Without it each hit starts again from full health.
    if (trigger->inUse && !trigger->kind.trigger.accumulate)
        trigger->health = TRIGGER_DAMAGE_HEALTH;
}

// Sends the "damage" notify to the scripts. It knows nothing of threshold or type, so a line hit
// that Trigger_DamageHit then turns down has still been reported here.
void NotifyDamage(GameEntity *trigger, GameEntity *attacker, int damage, const Vec3 &dir, const Vec3 &point,
                  int meansOfDeath)
{
    if (!Scr_IsActive())
        return;
    // Five values are pushed before the notify: means of death, point, direction, attacker,
    // damage. The 5 given to Scr_Notify has to match the pushes.
    Scr_AddString(kInst, G_GetMeansOfDeathName(meansOfDeath));
    Scr_AddVector(kInst, point.x, point.y, point.z);
    Scr_AddVector(kInst, dir.x, dir.y, dir.z);
    // A missing attacker is pushed as undefined instead of being left out, which keeps the count
    // at five and the other values in their places.
    if (attacker)
        Scr_AddEntity(attacker);
    else
        Scr_AddUndefined(kInst);
    Scr_AddInt(kInst, damage);
    Scr_Notify(trigger, scr_const.damage, 5);
}

// The trigger_damage entities whose brush the line from start to end meets,
// each given the hit; with grenadeTouch only those that take grenade touches.
void DamageTriggersAlongLine(GameEntity *attacker, const Vec3 &start, const Vec3 &end, int damage, int meansOfDeath,
                             bool grenadeTouch)
{
    // The line may run in any direction, so the box takes the smaller and larger end on each axis:
    // from x 100 to x -50 gives -50 .. 100.
    const Vec3 mins = {start.x < end.x ? start.x : end.x, start.y < end.y ? start.y : end.y,
                       start.z < end.z ? start.z : end.z};
    const Vec3 maxs = {start.x > end.x ? start.x : end.x, start.y > end.y ? start.y : end.y,
                       start.z > end.z ? start.z : end.z};
    Vec3 dir = {end.x - start.x, end.y - start.y, end.z - start.z};
    Vec3Normalize(dir);
    int list[MAX_LINE_ENTITIES];
    AreaParms parms = {&mins.x, &maxs.x, list, 0, MAX_LINE_ENTITIES, TRIGGER_DAMAGE_LINE_CONTENTS};
    // The box only gathers candidates. A slanted line can miss a brush that its box touches, which
    // is why each candidate gets a sight trace below.
    CM_AreaEntities(1, &parms);
    const Vec3 zero = {0, 0, 0};
    for (int i = 0; i < parms.count; ++i)
    {
        GameEntity *trigger = &g_entities[list[i]];
        // The list was made before the loop, and scripts run by an earlier trigger's notify may
        // have freed a later entry.
        if (!trigger->inUse || trigger->classname != scr_const.trigger_damage)
            continue;
        if (grenadeTouch && !(trigger->flags & FL_GRENADE_TOUCH_DAMAGE))
            continue;
        if (!SV_SightTraceToEntity(start, end, zero, zero, trigger->s.number, -1))
            continue;
        // No hit point is worked out for a line, so the scripts get a zero vector as the point.
        NotifyDamage(trigger, attacker, damage, dir, zero, meansOfDeath);
        // The notify's scripts may have freed it.
        if (!trigger->inUse)
            continue;
        Trigger_DamageHit(trigger, meansOfDeath, attacker, damage);
        ResetUnlessAccumulating(trigger);
    }
}
}   // namespace

// Maps a means of death to the spawnflag that excludes it. A means without a case here, -1
// included, is accepted.
bool Trigger_DamageAcceptsType(const GameEntity *trigger, int meansOfDeath)
{
    const int flags = trigger->spawnflags;
    switch (meansOfDeath)
    {
    case MOD_PISTOL_BULLET:
        return !(flags & SPAWNFLAG_NO_PISTOL);
    case MOD_RIFLE_BULLET:
        return !(flags & SPAWNFLAG_NO_RIFLE);
    case MOD_GRENADE:
    case MOD_PROJECTILE:
        return !(flags & SPAWNFLAG_NO_GRENADE);
    case MOD_GRENADE_SPLASH:
    case MOD_PROJECTILE_SPLASH:
        // Splash is shut out by either of two bits: with just NO_SPLASH (0x10) a direct grenade
        // hit still counts and its splash does not.
        return !(flags & (SPAWNFLAG_NO_GRENADE | SPAWNFLAG_NO_SPLASH));
    case MOD_EXPLOSIVE:
        return !(flags & SPAWNFLAG_NO_EXPLOSIVE);
    case MOD_MELEE:
        return !(flags & SPAWNFLAG_NO_MELEE);
    case MOD_BURNED:
        return !(flags & SPAWNFLAG_NO_FIRE);
    case MOD_UNKNOWN:
    case MOD_CRUSH:
    case MOD_TELEFRAG:
    case MOD_FALLING:
    case MOD_SUICIDE:
    case MOD_TRIGGER_HURT:
        return !(flags & SPAWNFLAG_NO_WORLD);
    default:
        return true;
    }
}

// The common end of the hit paths. A hit turned down by a check returns with health untouched, so
// the callers decide afterwards whether to refill it.
void Trigger_DamageHit(GameEntity *trigger, int meansOfDeath, GameEntity *attacker, int damage)
{
    const int threshold = trigger->kind.trigger.threshold;
    const int accumulate = trigger->kind.trigger.accumulate;
    if (threshold >= 1 && damage < threshold)
        return;
    if (!Trigger_DamageAcceptsType(trigger, meansOfDeath))
        return;
    // Compares the total, not this hit: with accumulate 100, a trigger at health 31940 has taken
    // 60 and waits.
    if (accumulate && DamageTaken(trigger) < accumulate)
        return;
    // A means of death of -1 skips the notify but still refills the health and uses up a one-time
    // trigger.
    if (meansOfDeath != -1)
        Trigger_QueueNotify(trigger, attacker);
    trigger->health = TRIGGER_DAMAGE_HEALTH;
    // Comes last because the trigger may be gone afterwards; callers have to test inUse before
    // they write to it.
    if (trigger->spawnflags & SPAWNFLAG_DAMAGE_ONCE)
        G_RunDeleteScript(trigger);
}

void Trigger_DamagePain(GameEntity *trigger, GameEntity *attacker, int damage, const float *, int meansOfDeath,
                        const float *, int, int)
{
    Trigger_DamageHit(trigger, meansOfDeath, attacker, damage);
    ResetUnlessAccumulating(trigger);
}

// Same handling as pain: a hit that empties the health is one more hit, and the refill makes the
// trigger ready for the next.
void Trigger_DamageDie(GameEntity *trigger, GameEntity *, GameEntity *attacker, int damage, int meansOfDeath, int,
                       const float *, int)
{
    Trigger_DamageHit(trigger, meansOfDeath, attacker, damage);
    ResetUnlessAccumulating(trigger);
}

// A use has no damage or means of death, so the type check is left out and no notify is queued
// here. What remains is the refill and the deletion of a one-time trigger.
void Trigger_DamageUse(GameEntity *trigger, GameEntity *, GameEntity *)
{
    const int threshold = trigger->kind.trigger.threshold;
    const int accumulate = trigger->kind.trigger.accumulate;
    if (threshold >= 1 && accumulate + 1 < threshold)
        return;
    if (accumulate && DamageTaken(trigger) < accumulate)
        return;
    trigger->health = TRIGGER_DAMAGE_HEALTH;
    if (trigger->spawnflags & SPAWNFLAG_DAMAGE_ONCE)
        G_RunDeleteScript(trigger);
}

void G_DamageTriggersAlongLine(GameEntity *attacker, const Vec3 &start, const Vec3 &end, int damage, int meansOfDeath)
{
    DamageTriggersAlongLine(attacker, start, end, damage, meansOfDeath, false);
}

void G_GrenadeTouchDamageTriggers(GameEntity *attacker, const Vec3 &start, const Vec3 &end, int damage,
                                  int meansOfDeath)
{
    DamageTriggersAlongLine(attacker, start, end, damage, meansOfDeath, true);
}

void Trigger_DamageBurn(GameEntity *trigger, GameEntity *attacker, int damage, const Vec3 &point, const Vec3 &dir)
{
    // Tested ahead of the notify, so a trigger that excludes fire does not report the burn to the
    // scripts either.
    if (trigger->spawnflags & SPAWNFLAG_NO_FIRE)
        return;
    NotifyDamage(trigger, attacker, damage, dir, point, MOD_BURNED);
    if (!trigger->inUse)
        return;
    Trigger_DamageHit(trigger, MOD_BURNED, attacker, damage);
    ResetUnlessAccumulating(trigger);
}
