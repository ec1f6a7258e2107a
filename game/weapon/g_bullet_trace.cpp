// One bullet segment: its trace with hit locations, whether it passes what it
// hit, the damage it deals, the hit's processing, the impact event the
// clients draw and the AI events of the shot.
#include "game/weapon/g_bullet.h"
#include "game/weapon/g_bullet_local.h"

#include <string.h>

#include "core/core.h"
#include "game/client/g_client.h"
#include "game/client/g_client_think_standins.h"
#include "game/weapon/g_combat.h"
#include "game/g_debug_draw.h"
#include "game/g_local.h"
#include "game/g_sentient.h"
#include "game/g_taglink.h"
#include "game/g_trace.h"
#include "game/trigger/g_trigger.h"
#include "gameshared/gameshared.h"
#include "physics/physics.h"

namespace
{
// Hit-location priorities of the locational trace, in hit-location order
// ("none" .. "gun"): a rifle bullet prefers the head, others take the first
// part met.
const uint8_t kRiflePriorities[HITLOC_PRIORITY_TABLE_SIZE] = {1, 9, 9, 9, 8, 7, 6, 6, 6, 6, 5, 5, 4, 4, 4, 4, 3, 3, 0};
const uint8_t kOtherPriorities[HITLOC_PRIORITY_TABLE_SIZE] = {1, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 0};

// A player hit farther than this from its eye, sideways to the bullet, is
// the edge of its box: the bullet goes by.
const float PLAYER_PASS_HALF_WIDTH = 8.0f;
// The bullet's path event starts this far back toward the shooter.
const float AI_BULLET_LINE_BACK = 200.0f;
// Bits 1 to 3, that is teams 1, 2 and 3 in the form TeamMask builds.
const int AI_TEAM_MASK_ALL = 0xe;
// Several flag bits tested together; one of them being set is enough.
const int EF_TURRET_OR_VEHICLE = 0x4300;
const float kDebugRed[4] = {1, 0, 0, 1};
const int DEBUG_LOC_DAMAGE_FRAMES = 100;

bool DvarEnabled(const char *name)
{
    return Dvar_GetBool(name);
}

// Team 2 becomes 4. The team must not be negative, as shifting by a negative count is undefined.
int TeamMask(int team)
{
    return 1 << team;
}

// Axis and allies fight each other; every other side counts as team 0.
int EnemyTeamOf(const Sentient *sentient)
{
    const int enemy = Sentient_EnemyTeam(sentient->team);
    // Turns the "no enemy" result into a value that TeamMask can shift by.
    return enemy < 0 ? 0 : enemy;
}

int WeaponIndexOf(const WeaponDef *weapDef)
{
    return BG_GetWeaponIndexForDef(weapDef);
}

// False when either entity has no sentient, so callers need no check of their own.
bool SameTeamSentients(const GameEntity *a, const GameEntity *b)
{
    return a->sentient && b->sentient && a->sentient->team == b->sentient->team;
}
}   // namespace

BulletTraceHook g_bulletTraceHook;

// Bullet_Trace stores the answer in ignoreHitEnt, which then suppresses both the impact event and
// the damage. Reads br's hitEnt and hitPos, so both have to be filled in first.
bool Bullet_ShouldPassThrough(const GameEntity *attacker, const BulletFireParams *bp, const BulletTraceResult *br)
{
    const GameEntity *hit = br->hitEnt;
    if (!hit)
        return false;
    if (hit == attacker)
        return true;
    // Friendly pass-through is for actors; a player's bullet does hit his team mates.
    if (attacker && attacker->actor)
    {
        if (attacker->tagInfo && attacker->tagInfo->parent == hit)
            return true;
        if (hit->sentient && SameTeamSentients(attacker, hit))
            return true;
    }
    if (!hit->client)
        return false;
    float eye[3];
    G_GetPlayerViewOrigin(&hit->client->ps, eye);
    // A horizontal vector at right angles to the bullet: direction (1, 0, 0) gives (0, -1, 0).
    // With z at 0, height plays no part.
    Vec3 side = {bp->dir.y, -bp->dir.x, 0.0f};
    Vec3Normalize(side);
    const Vec3 offset = {br->hitPos.x - eye[0], br->hitPos.y - eye[1], br->hitPos.z - eye[2]};
    // Signed distance from the eye across the bullet's path. A hit 10 units to either side passes
    // by, one 5 units off counts.
    const float across = Vec3Dot(offset, side);
    return across > PLAYER_PASS_HALF_WIDTH || across < -PLAYER_PASS_HALF_WIDTH;
}

const uint8_t *Bullet_HitLocationPriorities(const WeaponDef *weapDef)
{
    return weapDef->rifleBullet ? kRiflePriorities : kOtherPriorities;
}

// Fills br in a fixed order: trace, entity, hit point, pass-through answer, surface type. Each
// step uses the ones before it.
bool Bullet_Trace(const BulletFireParams *bp, const WeaponDef *weapDef, const GameEntity *attacker,
                  BulletTraceResult *br, int defaultSurfaceType)
{
    // A miss returns early, so clearing first leaves hitEnt null and the surface type 0 in that
    // case.
    memset(br, 0, sizeof(*br));
    G_LocationalTrace(&br->trace, bp->start, bp->end, bp->ignoreEntIndex, BULLET_TRACE_CONTENTS,
                      Bullet_HitLocationPriorities(weapDef));
    // Runs ahead of the miss test, so the hook sees traces that hit nothing too.
    if (g_bulletTraceHook)
        g_bulletTraceHook(bp, &br->trace);
    if (br->trace.hitType == CM_TRACE_HIT_NONE)
        return false;

    // hitId is an entity number just for this hit type. A world hit leaves hitEnt null, which
    // later code takes as "no entity".
    if (br->trace.hitType == CM_TRACE_HIT_ENTITY && br->trace.hitId != ENTITYNUM_WORLD &&
        br->trace.hitId < MAX_GENTITIES)
        br->hitEnt = &g_entities[br->trace.hitId];
    br->hitPos = Vec3Lerp(bp->start, bp->end, br->trace.fraction);

    if (br->hitEnt)
    {
        // Has to come before the type is read below: 0x700000 shifted down by 20 gives surface
        // type 7.
        if (br->hitEnt->sentient && !br->trace.surfaceFlags)
            br->trace.surfaceFlags = BULLET_SURF_FLESH;
        br->ignoreHitEnt = Bullet_ShouldPassThrough(attacker, bp, br) ? 1 : 0;
    }

    // Returns before the default is applied, so a surface with this flag stays typeless and
    // PenetrationDepth gives it 0.
    if (br->trace.surfaceFlags & BULLET_SURF_NO_TYPE)
    {
        br->depthSurfaceType = SURF_TYPE_DEFAULT;
        return true;
    }
    br->depthSurfaceType = Bullet_SurfaceType(br->trace.surfaceFlags);
    // A surface without a type takes that of the material the caller is already crossing. A
    // default of 0 changes nothing.
    if (br->depthSurfaceType == SURF_TYPE_DEFAULT && defaultSurfaceType)
        br->depthSurfaceType = defaultSurfaceType;
    return true;
}

// Picks a full and a least damage, blends them by distance, then scales by what earlier surfaces
// or bodies left of the bullet.
int Bullet_GetDamage(const WeaponDef *weapDef, const BulletTraceResult *br, const BulletFireParams *bp,
                     const GameEntity *attacker)
{
    int full = weapDef->damage;
    int least = weapDef->minDamage;
    if (br->hitEnt && br->hitEnt->client)
    {
        if (weapDef->weaponClass == WEAPCLASS_TURRET)
        {
            full = weapDef->playerDamage;
            least = weapDef->minPlayerDamage;
        }
        else if (weapDef->weaponType == WEAPTYPE_BULLET)
        {
            // Both ends are set to the same value, which turns falloff off for bullet weapons
            // against players; turrets keep theirs.
            full = weapDef->playerDamage;
            least = weapDef->playerDamage;
        }
    }

    int damage = full;
    // Besides leaving actors out, this keeps equal ranges from giving a zero divisor below.
    if (!(attacker && attacker->actor) && full != least && weapDef->minDamageRange != weapDef->maxDamageRange)
    {
        // Measured from the muzzle rather than from the current segment, so passing through
        // something does not restart the falloff.
        const float d = Vec3Distance(bp->origStart, br->hitPos);
        // maxDamageRange is the near limit: closer than that the damage stays full.
        if (d >= weapDef->maxDamageRange)
        {
            if (d >= weapDef->minDamageRange)
                damage = least;
            else
            {
                // With 40 falling to 20 between 1000 and 2000 units, a hit at 1500 gives f = 0.5
                // and damage 30.
                const float f = (d - weapDef->maxDamageRange) / (weapDef->minDamageRange - weapDef->maxDamageRange);
                damage = (int)((1.0f - f) * (float)full + f * (float)least);
            }
        }
    }
    // The fraction is cut off, not rounded: 30 at multiplier 0.75 gives 22.
    return (int)((float)damage * bp->damageMultiplier);
}

// Reads the attacker's sentient without a check; Bullet_Process calls it just for attackers that
// have one.
void Bullet_SendAIEvents(const Vec3 &start, const BulletFireParams *bp, GameEntity *attacker, const Vec3 &hitPos,
                         const WeaponDef *weapDef)
{
    const Sentient *sentient = attacker->sentient;
    const int enemyTeam = EnemyTeamOf(sentient);
    // Only the bullet's first segment is a shot that can be heard.
    if (bp->damageMultiplier == 1.0f)
        Actor_BroadcastPointEvent(attacker, weapDef->silenced ? AI_EVENT_SILENCED_SHOT : AI_EVENT_GUNSHOT,
                                  TeamMask(enemyTeam), &start.x);

    Vec3 back = Vec3Sub(start, hitPos);
    Vec3Normalize(back);
    // For a segment from x 0 to x 1000 the event line runs from x -200 to x 1000, so it also
    // covers the space behind the start.
    const Vec3 lineStart = Vec3Mad(start, AI_BULLET_LINE_BACK, back);
    int mask;
    // With the dvar on, teams 1 to 3 get the event. Otherwise a player's bullet reaches his own
    // side and the enemy, an actor's just the enemy.
    if (DvarEnabled("ai_friendlySuppression"))
        mask = AI_TEAM_MASK_ALL;
    else if (attacker->client)
        mask = TeamMask(sentient->team) | TeamMask(enemyTeam);
    else
        mask = TeamMask(enemyTeam);
    Actor_BroadcastLineEvent(attacker, AI_EVENT_BULLET, mask, &lineStart.x, &hitPos.x);
}

// Builds the event entity from the trace and leaves room for Bullet_Process to add the hit flags
// later. Callers have to expect null.
GameEntity *Bullet_ImpactEvent(const GameEntity *attacker, const BulletTraceResult *br, const BulletFireParams *bp,
                               const WeaponDef *weapDef, int flags)
{
    const GameEntity *hit = br->hitEnt;
    if (br->ignoreHitEnt || (br->trace.surfaceFlags & BULLET_SURF_NO_IMPACT) || br->trace.fraction >= 1.0f)
        return nullptr;
    // An actor's bullet on a team mate draws nothing.
    if (hit && attacker && attacker->actor && hit->sentient && SameTeamSentients(attacker, hit))
        return nullptr;

    // The type the trace settled on: a typeless surface draws as type 0, and
    // a surface without a type met past another one draws as that one.
    const int surfType = br->depthSurfaceType;
    if (surfType == SURF_TYPE_WATER && DvarEnabled("r_watersim_debug"))
        R_WaterSimAddRipple(&br->hitPos.x);

    GameEntity *tempEnt;
    if (hit && hit->client)
    {
        // Hits on players choose between two events by rifle or not, and carry neither normal nor
        // flags from here.
        tempEnt =
            G_TempEntity(&br->hitPos.x, weapDef->rifleBullet ? EV_BULLET_HIT_CLIENT_LARGE : EV_BULLET_HIT_CLIENT_SMALL);
    }
    else
    {
        // With client-side bullets the clients draw world hits themselves;
        // actors keep the server's event.
        if (DvarEnabled("sv_clientSideBullets") && !(hit && hit->actor))
            return nullptr;
        tempEnt = G_TempEntity(&br->hitPos.x, EV_BULLET_HIT);
        // The normal is packed into a single byte, so the clients get a near direction rather than
        // the exact one.
        tempEnt->s.eventParm = DirToByte(br->trace.normal);
        tempEnt->s.un1 = flags;
    }
    // The event has no field of its own for the bullet's start, so its three floats go into the
    // untyped data of the entity state.
    float *startWords = reinterpret_cast<float *>(tempEnt->s.lerp.u.anonymous.data);
    startWords[0] = bp->start.x;
    startWords[1] = bp->start.y;
    startWords[2] = bp->start.z;
    tempEnt->s.weapon = WeaponIndexOf(weapDef);
    tempEnt->s.surfType = surfType;
    tempEnt->s.index = br->trace.partGroup;
    tempEnt->s.otherEntityNum = bp->weaponEntIndex;
    tempEnt->s.groundEntityNum = hit ? hit->s.number : ENTITYNUM_NONE;
    return tempEnt;
}

// The impact event is made before the damage is dealt, and the result is added to it at the end.
// hitFlags is cleared on entry, so it describes this hit alone.
void Bullet_Process(const BulletFireParams *bp, const WeaponDef *weapDef, GameEntity *attacker, int dflags,
                    BulletTraceResult *br, bool drawImpact, int *hitFlags)
{
    *hitFlags = 0;
    if (attacker->sentient)
        Bullet_SendAIEvents(bp->start, bp, attacker, br->hitPos, weapDef);

    const int damage = Bullet_GetDamage(weapDef, br, bp, attacker);
    // Such triggers do not stop the trace, so they are looked for along the segment up to the hit
    // point.
    G_DamageTriggersAlongLine(attacker, bp->start, br->hitPos, damage, bp->methodOfDeath);

    GameEntity *tempEnt = drawImpact ? Bullet_ImpactEvent(attacker, br, bp, weapDef, 0) : nullptr;

    const int hitType = br->trace.hitType;
    // For these hit types hitId is an index into one of the two dynamic entity lists, not an
    // entity number.
    if (hitType == CM_TRACE_HIT_DYNENT_MODEL || hitType == CM_TRACE_HIT_DYNENT_BRUSH)
        DynEntSv_Damage(hitType == CM_TRACE_HIT_DYNENT_MODEL ? DYNENT_LIST_MODEL : DYNENT_LIST_BRUSH, br->trace.hitId,
                        damage, false);

    GameEntity *hit = br->hitEnt;
    // An entity the bullet passes through was found by the trace but takes no damage.
    if (hit && hit->takedamage && !br->ignoreHitEnt)
    {
        const int hitLoc = br->trace.partGroup;
        if (hitLoc == HITLOC_HELMET || hitLoc == HITLOC_HEAD)
            *hitFlags |= BULLET_HIT_HEAD;
        // Debug aid: a red cross at the hit point, 10 units long on each axis.
        if (gdvar.g_debugLocDamage && gdvar.g_debugLocDamage->current.integer > 0)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                Vec3 from = br->hitPos, to = br->hitPos;
                (&from.x)[axis] -= 5.0f;
                (&to.x)[axis] += 5.0f;
                G_DebugLineWithDuration(from, to, kDebugRed, 0, DEBUG_LOC_DAMAGE_FRAMES);
            }
        }

        // A gunner's bullets come from the turret or vehicle he works.
        GameEntity *inflictor = attacker;
        int weapon = WeaponIndexOf(weapDef);
        // The locked entity number is checked against the entity range because it indexes
        // g_entities below.
        if (attacker->client && (attacker->s.lerp.eFlags & EF_TURRET_OR_VEHICLE) &&
            attacker->client->ps.viewlocked_entNum != ENTITYNUM_NONE && attacker->client->ps.viewlocked_entNum >= 0 &&
            attacker->client->ps.viewlocked_entNum < MAX_GENTITIES)
        {
            inflictor = &g_entities[attacker->client->ps.viewlocked_entNum];
            // With the turret or vehicle as inflictor, no weapon index is passed on.
            weapon = -1;
        }
        // Read before the damage so that a hit on something already dead does not count as a kill.
        const int healthBefore = hit->health;
        G_Damage(hit, inflictor, attacker, &bp->dir.x, &br->hitPos.x, damage,
                 dflags | (weapDef->armorPiercing ? BULLET_DAMAGE_ARMOR_PIERCING : 0), bp->methodOfDeath, weapon,
                 hitLoc, br->trace.modelIndex, br->trace.partName);
        // inUse is tested too, as the damage may have freed the entity.
        if (healthBefore > 0 && (!hit->inUse || hit->health <= 0))
            *hitFlags |= BULLET_HIT_KILLED;
    }

    // The flags are separate bits, so a killing head shot adds 1 + 2 = 3.
    if (tempEnt)
        tempEnt->s.un1 += *hitFlags;
}
