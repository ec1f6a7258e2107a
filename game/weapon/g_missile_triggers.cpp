// The damage triggers that missiles reach without a trace stopping at them:
// those a grenade's path crosses in a frame (the ones that take grenade
// touches), and those between the shooter and a missile's point of impact.
// The triggers' own line test decides, against each trigger's brush: a
// trigger's absolute bounds are a sphere's box about its origin and would
// take in far more than its brush.
#include "game/weapon/g_missile_local.h"

#include "game/trigger/g_trigger.h"

void G_GrenadeTouchTriggerDamage(GameEntity *grenade, const Vec3 &from, const Vec3 &to, int damage, int meansOfDeath)
{
    GameEntity *owner = EntHandle_GetEnt(&grenade->ownerNum);
    G_GrenadeTouchDamageTriggers(owner ? owner : grenade, from, to, damage, meansOfDeath);
}

void G_CheckHitTriggerDamage(GameEntity *attacker, const Vec3 &from, const Vec3 &to, int damage, int meansOfDeath)
{
    G_DamageTriggersAlongLine(attacker, from, to, damage, meansOfDeath);
}
