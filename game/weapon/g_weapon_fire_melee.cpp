// Melee blows: the probes from the muzzle (the centre, four corners of the
// blow's width and height, and the two edge sweeps between them), the blow's
// damage, events and team rule, and the player's swing with the other players
// rewound to the time of the swing.
#include "game/weapon/g_weapon_fire.h"

#include "ai/ai.h"
#include "core/core.h"
#include "game/g_debug_draw.h"
#include "game/g_local.h"
#include "game/g_trace.h"
#include "game/trigger/g_trigger.h"
#include "game/weapon/g_antilag.h"
#include "game/weapon/g_combat.h"
#include "gameshared/gameshared.h"

namespace
{
const int MELEE_PROBES = 5;
// (right, up) of each probe; the centre first.
const float kProbeOffsets[MELEE_PROBES][2] = {{0, 0}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
// Hit-location priorities of the probes: every part alike, the gun never.
const uint8_t kMeleePriorities[HITLOC_PRIORITY_TABLE_SIZE] = {1, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 0};
const int MELEE_DEBUG_DURATION = 200;   // ms
const float kDebugProbe[4] = {1, 1, 1, 1};
const float kDebugHit[4] = {1, 0, 0, 1};
const int SPECIES_DOG = 1;
const int PERK_ALT_MELEE = 31;
const int MELEE_EXTRA_DAMAGE = 5;   // a blow adds 0 .. 4

// A fraction of 1 means the probe ran its full length. A surface with the no-hit flag also counts
// as a miss, so the later probes still get their turn.
bool Hits(const TraceResult &trace)
{
    return !(trace.surfaceFlags & MELEE_SURF_NO_HIT) && trace.fraction != 1.0f;
}

bool DebugLines()
{
    return gdvar.melee_debug && gdvar.melee_debug->current.enabled;
}

// Turns the duration into server frames: 200 ms at 50 ms a frame is 4. The fallback of 50 avoids
// dividing by zero.
int DebugFrames()
{
    const int frame = level.frameTime > 0 ? level.frameTime : 50;
    return MELEE_DEBUG_DURATION / frame;
}

void Trace(TraceResult *trace, const Vec3 &start, const Vec3 &end, const GameEntity *attacker)
{
    G_LocationalTrace(trace, start, end, attacker->s.number, MELEE_TRACE_CONTENTS, kMeleePriorities);
}

void DrawProbe(const Vec3 &start, const Vec3 &end, const TraceResult &trace, const Vec3 &hitPos)
{
    if (!DebugLines())
        return;
    G_DebugLineWithDuration(start, end, kDebugProbe, 1, DebugFrames());
    if (Hits(trace))
        G_DebugLineWithDuration(start, hitPos, kDebugHit, 1, DebugFrames());
}

// The order of the steps matters. The charge cap comes after the dog's value, so a dog set to 100
// deals 80 in a charge; the perk's value comes last and replaces whatever stood before, cap
// included.
int MeleeDamage(const WeaponDef *weapDef, const GameEntity *attacker)
{
    int damage = weapDef->meleeDamage;
    if (attacker->actor && Actor_GetSpecies(attacker) == SPECIES_DOG && bgdvar.dog_MeleeDamage)
        damage = bgdvar.dog_MeleeDamage->current.integer;
    if (attacker->sentient && attacker->sentient->inmeleecharge && damage > MELEE_CHARGE_DAMAGE_CAP)
        damage = MELEE_CHARGE_DAMAGE_CAP;
    if (attacker->client && BG_HasPerk(attacker->client->ps.perks, PERK_ALT_MELEE) && bgdvar.perk_altMeleeDamage)
        damage = bgdvar.perk_altMeleeDamage->current.integer;
    return damage;
}

// Hits on anything but an entity, and entity ids out of range, become ENTITYNUM_NONE, so the
// result is fit to be sent in an event.
int HitEntityNum(const TraceResult &trace)
{
    if (trace.hitType == CM_TRACE_HIT_ENTITY)
        return trace.hitId < MAX_GENTITIES ? (int)trace.hitId : (int)ENTITYNUM_NONE;
    return ENTITYNUM_NONE;
}

float DvarFloat(const Dvar *dvar, float fallback)
{
    return dvar ? dvar->current.value : fallback;
}
}   // namespace

// Stops at the first probe that hits, so the centre wins over the corners and the corners over the
// sweeps. On false, trace and endPos hold the last probe's result, not a hit.
bool G_MeleeTrace(const WeaponFireParms *wp, GameEntity *attacker, int damage, float range, float width, float height,
                  TraceResult *trace, Vec3 *endPos)
{
    // One positive size is enough for all five probes; with a height of 0 the upper and lower
    // corners simply coincide.
    const int probes = (width > 0.0f || height > 0.0f) ? MELEE_PROBES : 1;
    const Vec3 &start = wp->muzzleTrace;
    const Vec3 reach = Vec3Mad(start, range, wp->forward);
    Vec3 ends[MELEE_PROBES];
    for (int i = 0; i < probes; ++i)
    {
        // Width and height are offsets to each side of the centre: a width of 20 and a height of
        // 10 put the corner ends 40 apart sideways and 20 apart vertically. All probes start at
        // the muzzle, so the blow fans out with distance.
        Vec3 end = Vec3Mad(reach, kProbeOffsets[i][0] * width, wp->right);
        end = Vec3Mad(end, kProbeOffsets[i][1] * height, wp->up);
        ends[i] = end;
        Trace(trace, start, end, attacker);
        *endPos = Vec3Lerp(start, end, trace->fraction);
        DrawProbe(start, end, *trace, *endPos);
        // Triggers are damaged along the centre line only, up to where it stopped. Doing this for
        // every probe could damage one trigger several times in a single blow.
        if (i == 0)
            G_DamageTriggersAlongLine(attacker, start, *endPos, damage, MOD_MELEE);
        if (Hits(*trace))
            return true;
    }
    if (probes == 1)
        return false;
    // Indices into ends: the upper edge from right to left, then the lower one. They catch a body
    // narrow enough to stand between the corner probes.
    const int sweeps[2][2] = {{1, 2}, {3, 4}};
    for (const auto &sweep : sweeps)
    {
        const Vec3 &from = ends[sweep[0]];
        const Vec3 &to = ends[sweep[1]];
        Trace(trace, from, to, attacker);
        *endPos = Vec3Lerp(from, to, trace->fraction);
        DrawProbe(from, to, *trace, *endPos);
        // A sweep starts at the far end of a corner probe, not at the muzzle, and may begin inside
        // something solid; such a result does not count as a hit.
        if (Hits(*trace) && !trace->startsolid)
            return true;
    }
    return false;
}

// Null does not mean the blow met nothing: it is also returned for an entity on the attacker's own
// side and for one that takes no damage.
GameEntity *G_MeleeHit(const WeaponFireParms *wp, GameEntity *attacker, float range, float width, float height)
{
    const WeaponDef *weapDef = wp->weapDef;
    // Needed before the trace, because G_MeleeTrace passes it on to the triggers. They get this
    // base value without the random extra.
    const int damage = MeleeDamage(weapDef, attacker);
    TraceResult trace;
    Vec3 endPos;
    if (!G_MeleeTrace(wp, attacker, damage, range, width, height, &trace, &endPos))
        return nullptr;

    const int hitNum = HitEntityNum(trace);
    // The world and "no entity" both give a null hit, which every test below has to allow for.
    GameEntity *hit = hitNum < ENTITYNUM_WORLD ? &g_entities[hitNum] : nullptr;
    // Actors do not strike their own side; players may.
    if (!attacker->client && attacker->sentient && hit && hit->sentient &&
        hit->sentient->team == attacker->sentient->team)
        return nullptr;
    // The parameter is 1 for a knife model, 2 for a bayonet and 0 otherwise; a weapon with both
    // sends 1.
    if (attacker->client && hit && hit->sentient)
        G_AddEvent(attacker, EV_MELEE_BLOOD, weapDef->knifeModel ? 1 : (weapDef->bayonet ? 2 : 0));

    // Only clients and actors count as bodies. A wall or other object still gets its event, the
    // miss one, since the event is made before the takedamage test.
    const bool struckBody = hit && (hit->client || hit->actor);
    GameEntity *event = G_TempEntity(&endPos.x, struckBody ? EV_MELEE_HIT : EV_MELEE_MISS);
    event->s.otherEntityNum = hitNum;
    event->s.eventParm = (weapDef->knifeModel && attacker->client) ? 1 : 0;
    event->s.weapon = G_GetEntityWeapon(attacker);
    event->s.weaponModel = attacker->s.weaponModel;

    if (!hit || !hit->takedamage)
        return nullptr;
    // Adds 0 to 4 after MeleeDamage has applied its cap, so a base of 50 deals 50 to 54 and a
    // capped charge 80 to 84.
    const int extra = G_RandomDraw() % MELEE_EXTRA_DAMAGE;
    G_Damage(hit, attacker, attacker, &wp->forward.x, &endPos.x, damage + extra, 0,
             weapDef->bayonet == 1 ? MOD_BAYONET : MOD_MELEE, BG_GetWeaponIndexForDef(weapDef), trace.partGroup,
             trace.modelIndex, trace.partName);
    return hit;
}

// The rewind and the restore must stay paired, with no return between them, or clients would be
// left at their old positions. The whole blow, events and damage included, runs while they are
// rewound.
GameEntity *G_MeleeHitAtTime(int serverTime, const WeaponFireParms *wp, GameEntity *attacker, float range, float width,
                             float height)
{
    AntilagRecord antilag;
    G_AntiLagRewindClientPositions(serverTime, &antilag);
    GameEntity *hit = G_MeleeHit(wp, attacker, range, width, height);
    G_AntiLagRestoreClientPositions(&antilag);
    return hit;
}

void G_MeleeAttack(GameEntity *player, int fireTime)
{
    if (!player->client)
        return;
    const PlayerState &ps = player->client->ps;
    // Only an active turret user is held back here; unlike G_FireWeapon, this does not test for a
    // vehicle.
    if ((ps.eFlags & EF_USING_TURRET) && player->active)
        return;
    WeaponFireParms wp;
    wp.weapDef = BG_GetWeaponDef(BG_GetPlayerWeaponIndex(&ps));
    // The swing follows the player's view, so the axis and origin are filled here instead of by
    // G_CalcWeaponFireParms.
    G_GetPlayerViewOrigin(&ps, &wp.muzzleTrace.x);
    BG_GetPlayerViewDirection(&ps, &wp.forward, &wp.right, &wp.up);
    wp.gunForward = wp.forward;
    // A bayonet has its own range setting; the fallbacks are 85 with one and 64 without.
    const float range = wp.weapDef->bayonet ? DvarFloat(bgdvar.player_bayonetRange, 85.0f)
                                            : DvarFloat(bgdvar.player_meleeRange, 64.0f);
    const float width = DvarFloat(bgdvar.player_meleeWidth, 10.0f);
    const float height = DvarFloat(bgdvar.player_meleeHeight, 10.0f);
    G_MeleeHitAtTime(fireTime, &wp, player, range, width, height);
}
