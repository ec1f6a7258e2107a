// A hitscan shot: its pellets inside the spread cone, and the two ways a
// bullet goes on after a hit, the simple one that only passes what it may
// pass and the penetrating one that crosses thin surfaces.
#include "game/weapon/g_bullet.h"

#include <math.h>

#include "core/core.h"
#include "game/client/g_client_think_standins.h"
#include "game/weapon/g_antilag.h"
#include "game/weapon/g_combat.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "gameshared/gameshared.h"

namespace
{
// Past a surface a bullet passes through, the next trace starts this far on.
const float SURFACE_ADVANCE = 0.135f;
// The reverse trace stops just inside the entry surface.
const float REVERSE_END_OFFSET = 0.01f;
// Floor for the measured thickness, so that even a paper-thin surface costs something: at depth 10
// a crossing takes at least 0.1 off the multiplier.
const float MIN_THICKNESS = 1.0f;
// Bit of the player state's perks that PenetrationDepth tests.
const uint32_t PERK_BULLET_PENETRATION = 0x40;

// The depth the weapon's bullet may cross of a surface type, with the
// attacker's penetration perk.
float PenetrationDepth(const WeaponDef *weapDef, int surfaceType, const GameEntity *attacker)
{
    // A surface without a type has depth 0, which the penetration loop takes as "stops the
    // bullet".
    if (surfaceType == SURF_TYPE_DEFAULT)
        return 0.0f;
    float depth = BG_GetSurfacePenetrationDepth(weapDef, surfaceType);
    // Actors have no client and so get the plain table depth.
    if (attacker->client && (attacker->client->ps.perks & PERK_BULLET_PENETRATION))
        depth *= bgdvar.perk_bulletPenetrationMultiplier->current.value;
    return depth;
}

// Records in a bit set per client that the weapon was fired. The attacker's entity number serves
// as the client slot.
void MarkWeaponFired(const GameEntity *attacker, const WeaponDef *weapDef)
{
    const int client = attacker->s.number;
    const int weapon = BG_GetWeaponIndexForDef(weapDef);
    // Both values index the table below, so anything out of range is dropped, as is weapon index
    // 0.
    if (client < 0 || client >= MAX_GAME_CLIENTS || weapon <= 0 || weapon >= MAX_WEAPONS)
        return;
    // 32 weapons to a word: weapon 37 is bit 5 of word 1.
    bg_weaponTable.firedWeapons[client][weapon >> 5] |= 1u << (weapon & 31);
}
}   // namespace

// Traces, processes the hit, then either moves bp on for another segment or ends. The damage
// multiplier in bp carries over from one segment to the next.
void Bullet_FireSimple(BulletFireParams *bp, const WeaponDef *weapDef, GameEntity *attacker)
{
    for (int segment = 0; segment < BULLET_MAX_SIMPLE_SEGMENTS; ++segment)
    {
        BulletTraceResult br;
        if (!Bullet_Trace(bp, weapDef, attacker, &br, SURF_TYPE_DEFAULT))
            return;
        int hitFlags;
        Bullet_Process(bp, weapDef, attacker, 0, &br, true, &hitFlags);
        // Tested before the entity checks, so a pass-through surface lets the bullet on at full
        // damage whatever it belongs to.
        if (br.trace.surfaceFlags & BULLET_SURF_PASS_SIMPLE)
        {
            if (!BG_AdvanceTrace(bp, &br, SURFACE_ADVANCE))
                return;
            continue;
        }
        // The world and entities that take no damage stop the bullet.
        if (!br.hitEnt || !br.hitEnt->takedamage)
            return;
        // Bullet_Process did no damage to an ignored entity, so passing it costs nothing.
        if (br.ignoreHitEnt)
            BG_AdvanceTrace(bp, &br, 0.0f);
        else if (weapDef->rifleBullet && br.hitEnt->sentient)
        {
            // Each body halves what is left: a 100 damage rifle bullet does 100, then 50, then 25.
            bp->damageMultiplier *= 0.5f;
            BG_AdvanceTrace(bp, &br, 0.0f);
        }
        else
            return;
    }
}

// br is the surface being entered, fwd the next hit beyond it and rbr the exit found by tracing
// back. Each pass measures the crossing, lowers bp's multiplier, deals with fwd and makes it the
// next br.
void Bullet_FirePenetrate(BulletFireParams *bp, const WeaponDef *weapDef, GameEntity *attacker)
{
    BulletTraceResult br;
    if (!Bullet_Trace(bp, weapDef, attacker, &br, SURF_TYPE_DEFAULT))
        return;
    int hitFlags;
    // The first hit carries no penetration flag; hits behind a surface are processed with
    // BULLET_DAMAGE_PENETRATION.
    Bullet_Process(bp, weapDef, attacker, 0, &br, true, &hitFlags);

    const float minFxDist = bgdvar.bullet_penetrationMinFxDist->current.value;
    const int passes = Dvar_GetInt("penetrationCount");
    for (int pass = 0; pass < passes; ++pass)
    {
        float depth = PenetrationDepth(weapDef, br.depthSurfaceType, attacker);
        if (depth <= 0.0f)
            return;
        // Kept before the advance moves bp on, as thickness and effect distances are measured from
        // the entry point.
        const Vec3 entry = br.hitPos;
        if (!BG_AdvanceTrace(bp, &br, SURFACE_ADVANCE))
            return;

        // The crossed surface's type is the default here, so a typeless surface met further in
        // counts as the same material.
        BulletTraceResult fwd;
        const bool hit = Bullet_Trace(bp, weapDef, attacker, &fwd, br.depthSurfaceType);
        // Whoever stands behind the surface is left to the shots that see him.
        if (hit && fwd.hitEnt && (fwd.hitEnt->client || (fwd.hitEnt->actor && attacker->actor)))
            return;

        // Back from the far side to find where the bullet leaves the surface.
        BulletFireParams rbp = *bp;
        // Starts from the segment's far end; if the forward trace hit something, the advance below
        // brings the start to that hit. For a bullet along +x entering at x 100, the trace back
        // ends at x 100.01.
        rbp.start = bp->end;
        rbp.dir = Vec3Negate(bp->dir);
        rbp.end = Vec3Mad(entry, -REVERSE_END_OFFSET, rbp.dir);
        BulletTraceResult rbr = fwd;
        rbr.trace.normal = Vec3Negate(rbr.trace.normal);
        if (hit)
            BG_AdvanceTrace(&rbp, &rbr, REVERSE_END_OFFSET);
        const int reverseDefault = rbr.depthSurfaceType;
        const bool exit = Bullet_Trace(&rbp, weapDef, attacker, &rbr, reverseDefault);
        // No exit point can be trusted when the trace back lies wholly in solid, or when both
        // traces began in solid.
        const bool allSolid = (exit && rbr.trace.allsolid) || (fwd.trace.startsolid && rbr.trace.startsolid);

        // The trace back met nothing, so there is no thickness to charge: the next hit is
        // processed with the multiplier unchanged, though the pass is used up.
        if (!exit && !allSolid)
        {
            if (!hit)
                return;
            Bullet_Process(bp, weapDef, attacker, BULLET_DAMAGE_PENETRATION, &fwd,
                           Vec3Distance(fwd.hitPos, entry) > minFxDist, &hitFlags);
            br = fwd;
            continue;
        }

        // In solid throughout, the whole length of the trace back counts as thickness.
        float thickness = allSolid ? Vec3Distance(rbp.end, rbp.start) : Vec3Distance(entry, rbr.hitPos);
        if (thickness < MIN_THICKNESS)
            thickness = MIN_THICKNESS;
        if (exit)
        {
            // Entry and exit may differ in material; the one that allows less depth decides.
            const float exitDepth = PenetrationDepth(weapDef, rbr.depthSurfaceType, attacker);
            if (exitDepth < depth)
                depth = exitDepth;
            if (depth <= 0.0f)
                return;
        }
        // Thickness 4 at depth 16 takes a fresh bullet from 1.0 to 0.75; another 12 at that depth
        // brings it to 0 and ends it.
        bp->damageMultiplier -= thickness / depth;
        if (bp->damageMultiplier <= 0.0f)
            return;

        if (!allSolid)
        {
            bool drawNext = false;
            if (Vec3Distance(rbr.hitPos, entry) > minFxDist)
            {
                // The exit mark is left out when the next surface hit is flagged for no impact
                // effects.
                if (!(hit && (fwd.trace.surfaceFlags & BULLET_SURF_NO_IMPACT)))
                    Bullet_ImpactEvent(attacker, &rbr, &rbp, weapDef, BULLET_IMPACT_EXIT);
                drawNext = true;
            }
            if (!hit)
                return;
            Bullet_Process(bp, weapDef, attacker, BULLET_DAMAGE_PENETRATION, &fwd, drawNext, &hitFlags);
        }
        else if (!hit)
            return;
        // What was hit ahead becomes the surface the next pass enters. After an all-solid pass it
        // gets here without having been processed.
        br = fwd;
    }
}

// Sets up state for the shot, fires the pellets and puts the state back. Nothing may return
// between the rewind and the restore, or the players and the lean box would stay changed.
void Bullet_Fire(GameEntity *attacker, float spreadDegrees, const BulletWeaponParams *wp, const GameEntity *weaponOwner,
                 int gameTime)
{
    const WeaponDef *weapDef = wp->weapDef;
    // Zeroed here because the rewind leaves the record alone when antilag is off.
    AntilagRecord antilag = {};
    G_AntiLagRewindClientPositions(gameTime, &antilag);

    int pellets = 1;
    float range = (float)BULLET_SPREAD_RANGE;
    if (weapDef->weaponClass == WEAPCLASS_SPREAD)
    {
        pellets = weapDef->shotCount;
        range = weapDef->minDamageRange;
    }

    // The shooter's own lean box would stop his bullets at the muzzle.
    GameEntity *leanHitbox = attacker->client ? attacker->client->leanHitbox : nullptr;
    const int leanContents = leanHitbox ? leanHitbox->contents : 0;
    if (leanHitbox)
        leanHitbox->contents = 0;
    if (attacker->client)
        MarkWeaponFired(attacker, weapDef);

    // Radius of the cone at full range: 1 degree over 8192 units is about 143 units.
    const float spreadDistance = tanf(spreadDegrees * COM_DEG2RAD) * range;
    const bool penetrate = gdvar.bullet_penetrationEnabled->current.enabled;
    for (int i = 0; i < pellets; ++i)
    {
        // Seeded by time and pellet number, so the same shot time gives the same pattern while
        // each pellet has its own seed.
        uint32_t seed = (uint32_t)(gameTime + i);
        float right, up;
        Bullet_RandomSpread(&seed, &right, &up);
        Vec3 end = Vec3Mad(wp->muzzleTrace, range, wp->forward);
        end = Vec3Mad(end, right * spreadDistance, wp->right);
        end = Vec3Mad(end, up * spreadDistance, wp->up);

        BulletFireParams bp;
        bp.weaponEntIndex = weaponOwner ? weaponOwner->s.number : ENTITYNUM_WORLD;
        bp.ignoreEntIndex = bp.weaponEntIndex;
        // Has to start at exactly 1.0: Bullet_SendAIEvents compares with that value to tell an
        // unweakened bullet.
        bp.damageMultiplier = 1.0f;
        bp.methodOfDeath = weapDef->rifleBullet ? MOD_RIFLE_BULLET : MOD_PISTOL_BULLET;
        // Stays at the muzzle while start moves on, so range falloff covers the whole flight.
        bp.origStart = wp->muzzleTrace;
        bp.start = wp->muzzleTrace;
        bp.end = end;
        bp.dir = Vec3Sub(end, wp->muzzleTrace);
        Vec3Normalize(bp.dir);
        if (penetrate && weapDef->penetrateType != PENETRATE_TYPE_NONE)
            Bullet_FirePenetrate(&bp, weapDef, attacker);
        else
            Bullet_FireSimple(&bp, weapDef, attacker);
    }

    if (leanHitbox)
        leanHitbox->contents = leanContents;
    G_AntiLagRestoreClientPositions(&antilag);
}
