// What missiles ask of subsystems that are still to come.
#include "game/weapon/g_missile_local.h"

#include "game/weapon/g_combat.h"

namespace
{
// Whether the segment from a to b crosses the box.
bool SegmentCrossesBox(const Vec3 &a, const Vec3 &b, const Vec3 &mins, const Vec3 &maxs)
{
    float t0 = 0, t1 = 1;
    const float *pa = &a.x, *pb = &b.x, *lo = &mins.x, *hi = &maxs.x;
    for (int i = 0; i < 3; ++i)
    {
        const float d = pb[i] - pa[i];
        if (d == 0)
        {
            if (pa[i] < lo[i] || pa[i] > hi[i])
                return false;
            continue;
        }
        float e0 = (lo[i] - pa[i]) / d, e1 = (hi[i] - pa[i]) / d;
        if (e0 > e1)
        {
            const float s = e0;
            e0 = e1;
            e1 = s;
        }
        if (e0 > t0)
            t0 = e0;
        if (e1 < t1)
            t1 = e1;
        if (t0 > t1)
            return false;
    }
    return true;
}

// The damage triggers of the level, gathered once a frame.
struct TriggerList
{
    int time = -1;
    int count = 0;
    uint16_t nums[MAX_GENTITIES];
};
TriggerList s_triggers;

const TriggerList &DamageTriggers()
{
    if (s_triggers.time == level.time)
        return s_triggers;
    s_triggers.time = level.time;
    s_triggers.count = 0;
    for (int i = 0; i < level.num_entities; ++i)
        if (g_entities[i].inUse && g_entities[i].classname == scr_const.trigger_damage)
            s_triggers.nums[s_triggers.count++] = (uint16_t)i;
    return s_triggers;
}

void HitDamageTriggers(GameEntity *inflictor, GameEntity *attacker, const Vec3 &from, const Vec3 &to, int damage,
                       int meansOfDeath)
{
    if (damage <= 0)
        return;
    const TriggerList &triggers = DamageTriggers();
    for (int k = 0; k < triggers.count; ++k)
    {
        GameEntity *trigger = &g_entities[triggers.nums[k]];
        if (!trigger->inUse || trigger->classname != scr_const.trigger_damage || !trigger->takedamage)
            continue;
        if (!SegmentCrossesBox(from, to, trigger->absmin, trigger->absmax))
            continue;
        const Vec3 d = {to.x - from.x, to.y - from.y, to.z - from.z};
        G_Damage(trigger, inflictor, attacker, &d.x, &to.x, damage, 0, meansOfDeath, inflictor->s.weapon, HITLOC_NONE,
                 0, 0);
    }
}
}   // namespace

// Stand-in until the damage triggers' own segment test lands: every trigger_damage the segment crosses is hit.
void G_GrenadeTouchTriggerDamage(GameEntity *grenade, const Vec3 &from, const Vec3 &to, int damage, int meansOfDeath)
{
    GameEntity *owner = EntHandle_GetEnt(&grenade->ownerNum);
    HitDamageTriggers(grenade, owner ? owner : grenade, from, to, damage, meansOfDeath);
}

void G_CheckHitTriggerDamage(GameEntity *attacker, const Vec3 &from, const Vec3 &to, int damage, int meansOfDeath)
{
    HitDamageTriggers(attacker, attacker, from, to, damage, meansOfDeath);
}

// Stand-in until the actors' grenade reactions land: a bounce off a body changes no actor's plan.
void Actor_GrenadeBounced(GameEntity *) {}

// Stand-in until guided missiles land: no rocket steers.
void G_GuidedMissileUpdate(GameEntity *) {}

bool G_GuidedMissileIsActive(GameEntity *)
{
    return false;
}

// Stand-in until missile attractors land: nothing bends a missile's path and there is nothing to draw.
void G_MissileApplyAttractors(GameEntity *) {}

void G_MissileDrawAttractors() {}
