// One frame of a missile: its new position (trajectory, or the thrust,
// curvature and guidance of a rocket), the trace of the step, water entry,
// glass, keeping clear of the ground, drift of unguided projectiles, and the
// impact.
#include "game/weapon/g_missile_local.h"

#include <math.h>
#include <string.h>

#include "ai/ai_events.h"
#include "game/g_debug_draw.h"
#include "game/g_taglink.h"
#include "game/weapon/g_combat.h"
#include "server/server.h"

namespace
{
Vec3 TrBase(const Trajectory &tr)
{
    return {tr.trBase[0], tr.trBase[1], tr.trBase[2]};
}

Vec3 Lerp(const Vec3 &a, const Vec3 &b, float f)
{
    return {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z)};
}

// Tells the AI about the missile. Grenades report at most every 250 ms and only if they have an
// offhand class: after a ping at 1000 the next can come at 1250. Everything else reports on each
// call.
void PingAI(GameEntity *ent, const WeaponDef *weapDef)
{
    MissileState *m = G_MissileState(ent);
    if (entityHandlers[ent->handler].methodOfDeath == MOD_GRENADE)
    {
        if (weapDef->offhandClass && level.time - m->lastPingTime >= 250)
        {
            m->lastPingTime = level.time;
            Actor_BroadcastPointEvent(ent, AI_EV_GRENADE_PING, 0xE | 0x1 | 0x10, &ent->currentOrigin.x);
        }
        return;
    }
    Actor_BroadcastPointEvent(ent, AI_EV_PROJECTILE_PING, 0xE | 0x1 | 0x10, &ent->currentOrigin.x);
}

// The self-propelled step of a rocket: thrust, curvature and guidance
// integrated over the fixed frame.
void RocketStep(GameEntity *ent, const WeaponDef *weapDef, Vec3 *newPos)
{
    MissileState *m = G_MissileState(ent);
    Trajectory &pos = ent->s.lerp.pos;
    float *v = pos.trDelta;
    if (weapDef->timeToAccelerate > 0)
    {
        Vec3 forward;
        AngleVectors({ent->currentAngles.x, ent->currentAngles.y, 0}, &forward, nullptr, nullptr);
        const float s = v[0] * forward.x + v[1] * forward.y + v[2] * forward.z;
        const float speed = (float)weapDef->projectileSpeed;
        // Only the speed along the nose is corrected. Below the weapon's speed the thrust adds a
        // fixed amount per step; at or above it the difference is removed at once, so 1040 against
        // 1000 gives a = -40. Overshoot from one step is thus taken back in the next.
        const float a = s < speed ? speed / weapDef->timeToAccelerate * MISSILE_STEP_SECONDS : speed - s;
        v[0] += forward.x * a;
        v[1] += forward.y * a;
        v[2] += forward.z * a;
    }
    if (weapDef->projectileCurvature > 0)
    {
        v[0] += m->drift.x * MISSILE_STEP_SECONDS;
        v[1] += m->drift.y * MISSILE_STEP_SECONDS;
        v[2] += m->drift.z * MISSILE_STEP_SECONDS;
    }
    // Guidance runs after thrust and curvature but before the position is advanced, so this step
    // already flies the steered velocity.
    G_GuidedMissileUpdate(ent);
    const Vec3 old = ent->currentOrigin;
    if (weapDef->guidedMissileType == GUIDED_JAVELIN && m->javelinState == 0)
    {
        BG_EvaluateTrajectory(&pos, level.time, &newPos->x);
    }
    else
    {
        // The base doubles as the current position: each step adds the velocity times the step
        // length, and the next one goes on from the result.
        for (int i = 0; i < 3; ++i)
            pos.trBase[i] += v[i] * MISSILE_STEP_SECONDS;
        *newPos = TrBase(pos);
    }
    if (missileDvars.missileDebugDraw && missileDvars.missileDebugDraw->current.enabled)
    {
        const float orange[4] = {1, 0.7f, 0, 1};
        const float red[4] = {1, 0, 0, 1};
        const bool climbing = weapDef->guidedMissileType == GUIDED_JAVELIN && m->javelinState == 1;
        G_DebugLineWithDuration(old, *newPos, climbing ? orange : red, 1, 200);
    }
    if (ent->s.lerp.apos.trType == TR_INTERPOLATE && G_GuidedMissileIsActive(ent))
    {
        Vec3 angles;
        Vec3ToAngles({v[0], v[1], v[2]}, angles);
        ent->currentAngles = angles;
        G_SetAngle(ent, &angles.x);
        // Set again after G_SetAngle, so that the type tested above still holds next frame
        // whatever that call stores.
        ent->s.lerp.apos.trType = TR_INTERPOLATE;
    }
}

// The new position of the missile; false when it was removed.
bool MissileMove(GameEntity *ent, const WeaponDef *weapDef, Vec3 *newPos)
{
    // Tests where the last frame left the missile. After a false return the entity is freed and
    // must not be touched, and newPos has not been written.
    if (!BG_IsPointInSendableRange(&level.mapCenter.x, &ent->currentOrigin.x))
    {
        Com_Printf(CON_CHANNEL_SERVER, "Removing missile at position  ( %f, %f, %f )\n", ent->currentOrigin.x,
                   ent->currentOrigin.y, ent->currentOrigin.z);
        Scr_Notify(ent, scr_const.death, 0);
        G_FreeEntity(ent);
        return false;
    }
    // Thrust and guidance start once the launch time is reached; until then, and for linear paths
    // and bombs, the trajectory alone gives the position.
    if (ent->handler == MISSILE_HANDLER_ROCKET && ent->s.lerp.u.missile.launchTime <= level.time &&
        ent->s.lerp.pos.trType != TR_LINEAR && weapDef->weaponType != WEAPTYPE_BOMB)
    {
        RocketStep(ent, weapDef, newPos);
        return true;
    }
    BG_EvaluateTrajectory(&ent->s.lerp.pos, level.time, &newPos->x);
    return true;
}

// The drift of an unguided projectile that has flown its steady stretch.
void Destabilize(GameEntity *ent, const WeaponDef *weapDef)
{
    MissileState *m = G_MissileState(ent);
    Trajectory &pos = ent->s.lerp.pos;
    Trajectory &apos = ent->s.lerp.apos;
    // From the first change on, trTime marks the last change of drift, and destabilizeTime is the
    // wait in milliseconds until the next.
    if (pos.trTime + (int)m->destabilizeTime < level.time)
    {
        const float c = weapDef->destabilizationCurvatureMax;
        if (!(ent->flags & MISSILE_FL_DESTABILIZING))
        {
            m->drift.x = (2.0f * MissileRandomUnit() - 1.0f) * c;
            m->drift.y = (2.0f * MissileRandomUnit() - 1.0f) * c;
            m->drift.z = (2.0f * MissileRandomUnit() - 1.0f) * c;
        }
        else
        {
            const float p = MissileRandomUnit() * c;
            const float y = MissileRandomUnit() * c;
            const float r = MissileRandomUnit() * c;
            const float oldPitch = m->drift.x;
            const float oldYaw = m->drift.y;
            // Each axis takes its sign from the other one's old value. With positive draws the
            // signs of pitch and yaw run (+, +), (+, -), (-, -), (-, +) and round again, so the
            // nose circles instead of jittering.
            m->drift.x = oldYaw < 0 ? -p : p;
            m->drift.y = oldPitch > 0 ? -y : y;
            m->drift.z = r;
        }
        pos.trTime = level.time;
        m->destabilizeTime = weapDef->destabilizationRateTime * 1000.0f;
        ent->flags |= MISSILE_FL_DESTABILIZING;
    }
    if (!(ent->flags & MISSILE_FL_DESTABILIZING))
        return;
    // Drift here is a turn rate applied to the angles, where RocketStep adds it to the velocity.
    apos.trBase[0] += m->drift.x * MISSILE_STEP_SECONDS;
    apos.trBase[1] += m->drift.y * MISSILE_STEP_SECONDS;
    apos.trBase[2] += m->drift.z * MISSILE_STEP_SECONDS;
    apos.trType = TR_INTERPOLATE;
    apos.trDelta[0] = apos.trDelta[1] = apos.trDelta[2] = 0;
    ent->currentAngles = TrBase(apos);
    Vec3 forward;
    AngleVectors({apos.trBase[0], apos.trBase[1], 0}, &forward, nullptr, nullptr);
    const float speed = (float)weapDef->projectileSpeed;
    // The velocity is rebuilt from the angles at full speed on each call, so attractors have to be
    // applied after this or a change they make to it would be overwritten.
    pos.trDelta[0] = forward.x * speed;
    pos.trDelta[1] = forward.y * speed;
    pos.trDelta[2] = forward.z * speed;
    pos.trType = TR_INTERPOLATE;
    pos.trBase[0] = ent->currentOrigin.x;
    pos.trBase[1] = ent->currentOrigin.y;
    pos.trBase[2] = ent->currentOrigin.z;
    G_MissileApplyAttractors(ent);
}

bool VelocityMoves(const GameEntity *ent)
{
    float v[3];
    BG_EvaluateTrajectoryDelta(&ent->s.lerp.pos, level.time, v);
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2] >= 1.0f;
}
}   // namespace

// Gives the entity number that the missile's traces ignore, so that it does not hit its own
// thrower.
int G_MissilePassEntity(GameEntity *ent)
{
    GameEntity *owner = EntHandle_GetEnt(&ent->ownerNum);
    // A missile that belongs to nobody (a magic grenade) still passes its
    // own box: its contents are in its clip mask.
    if (!owner)
        return ent->s.number;
    // A player riding a vehicle or turret does not hit it with his own missile.
    if (owner->tagInfo && owner->tagInfo->parent && owner->client && (owner->client->ps.eFlags & 0x4000))
        return owner->tagInfo->parent->s.number;
    return owner->s.number;
}

void G_MissileTrace(TraceResult *results, const Vec3 &start, const Vec3 &end, int passEntityNum, int contentMask)
{
    G_TraceCapsule(results, start, {0, 0, 0}, {0, 0, 0}, end, passEntityNum, contentMask);
    if (results->startsolid)
    {
        // A trace that starts inside something has no surface it ran into. Reporting a hit at the
        // start with a normal against the motion, (-1, 0, 0) for a step along positive x, makes a
        // bounce go straight back.
        results->fraction = 0;
        Vec3 n = {start.x - end.x, start.y - end.y, start.z - end.z};
        Vec3Normalize(n);
        results->normal = n;
    }
}

// Damages breakable glass and replaces the trace with one through it. Predicting does no damage
// and only looks past the pane. If a real missile has no impact damage or hardly moves, the trace
// stays as it was and the missile hits the glass.
void G_MissileBreakGlass(GameEntity *ent, TraceResult *trace, const Vec3 &start, const Vec3 &end, int passEntityNum,
                         int mask, bool predicting)
{
    const int hitNum = G_MissileHitEntityNum(*trace);
    if (hitNum == ENTITYNUM_WORLD || hitNum == ENTITYNUM_NONE)
        return;
    GameEntity *hit = &g_entities[hitNum];
    if (!hit->takedamage)
        return;
    const WeaponDef *weapDef = MissileWeapon(ent);
    if (!predicting)
    {
        if (!weapDef->damage)
            return;
        float v[3];
        BG_EvaluateTrajectoryDelta(&ent->s.lerp.pos, level.time, v);
        if (v[0] * v[0] + v[1] * v[1] + v[2] * v[2] < 1.0f)
            return;
        GameEntity *owner = EntHandle_GetEnt(&ent->ownerNum);
        G_Damage(hit, ent, owner, v, &ent->currentOrigin.x, weapDef->damage, 0, MOD_IMPACT, ent->s.weapon, HITLOC_NONE,
                 trace->modelIndex, trace->partName);
    }
    if (!hit->inUse)
    {
        G_MissileTrace(trace, start, end, passEntityNum, mask);
        return;
    }
    const int contents = hit->contents;
    // The pane may survive the damage, so its contents are cleared just for this trace and put
    // back at once; left at zero, later traces would miss it too.
    hit->contents = 0;
    G_MissileTrace(trace, start, end, passEntityNum, mask);
    hit->contents = contents;
}

// Holds a bouncing missile 1.5 units off nearby surfaces. When the probe hits something it
// replaces trace, so a step that met nothing can still turn into an impact for G_RunMissile.
void G_MissileKeepClear(GameEntity *ent, Trajectory *pos, TraceResult *trace, Vec3 *end, int passEntityNum,
                        const WeaponDef *weapDef)
{
    (void)ent;
    const Vec3 n = trace->normal;
    const bool stickAll = weapDef->stickiness == STICK_ALL;
    const bool stickGround = (weapDef->stickiness == STICK_GROUND || weapDef->stickiness == STICK_GROUND_KEEP_YAW) &&
                             n.z > 0.7f;
    TraceResult clear;
    if ((stickAll || stickGround) && trace->fraction < 1.0f)
    {
        const Vec3 from = {end->x + 0.135f * n.x, end->y + 0.135f * n.y, end->z + 0.135f * n.z};
        const Vec3 far = {end->x - 1.5f * n.x, end->y - 1.5f * n.y, end->z - 1.5f * n.z};
        G_MissileTrace(&clear, from, far, passEntityNum, ent->clipmask);
        if (clear.fraction < 1.0f)
        {
            const Vec3 hit = Lerp(from, far, clear.fraction);
            // The unused rest of the probe is the correction. With a floor at 0 and end on it, the
            // probe runs from 0.135 to -1.5, d is 1.5 and the missile ends 1.5 above the floor.
            const Vec3 d = {hit.x - far.x, hit.y - far.y, hit.z - far.z};
            pos->trBase[0] += d.x;
            pos->trBase[1] += d.y;
            pos->trBase[2] += d.z;
            *trace = clear;
            *end = {hit.x + d.x, hit.y + d.y, hit.z + d.z};
        }
        return;
    }
    // The remaining cases are corrected only in height, in free flight or over a floor; hits on
    // walls are left alone.
    if (trace->fraction == 1.0f || n.z > 0.7f)
    {
        const Vec3 from = {end->x, end->y, end->z + 0.135f};
        const Vec3 far = {end->x, end->y, end->z - 1.5f};
        G_MissileTrace(&clear, from, far, passEntityNum, ent->clipmask);
        if (clear.fraction < 1.0f)
        {
            const Vec3 hit = Lerp(from, far, clear.fraction);
            // Must use end before it is replaced: with end at 10 over a floor at 9 the base moves
            // up by 0.5 and end becomes 10.5.
            pos->trBase[2] += hit.z + 1.5f - end->z;
            *end = {hit.x, hit.y, hit.z + 1.5f};
            *trace = clear;
        }
    }
}

// Runs one frame of a missile. The move is settled first, the trace is then refined by water,
// glass and ground clearance, the entity is linked, and impact and think come last. Calls on the
// way can free the missile or change its type, which is why inUse and eType are tested again after
// them.
void G_RunMissile(GameEntity *ent)
{
    const WeaponDef *weapDef = MissileWeapon(ent);
    MissileState *m = G_MissileState(ent);
    const int passNum = G_MissilePassEntity(ent);
    PingAI(ent, weapDef);

    const int ground = ent->s.groundEntityNum;
    if (weapDef->stickiness == STICK_ALL && ground != ENTITYNUM_NONE && ground != ENTITYNUM_WORLD &&
        g_entities[ground].vehicle)
    {
        // Stuck to a vehicle, the missile does no movement or tracing of its own; only its think
        // still runs.
        ent->s.lerp.pos.trType = g_entities[ground].s.lerp.pos.trType;
        G_RunThink(ent);
        if (ent->inUse)
            SV_LinkEntity(ent);
        return;
    }
    if (ent->s.lerp.pos.trType == TR_STATIONARY && ground != ENTITYNUM_WORLD)
    {
        // A missile resting on something falls once that is gone.
        TraceResult support;
        // 1.635 is 1.5 + 0.135, the length of the probe in G_MissileKeepClear, so a missile held
        // 1.5 off its surface still finds it.
        const Vec3 below = {ent->currentOrigin.x - 1.635f * m->restNormal.x,
                            ent->currentOrigin.y - 1.635f * m->restNormal.y,
                            ent->currentOrigin.z - 1.635f * m->restNormal.z};
        G_MissileTrace(&support, ent->currentOrigin, below, passNum, ent->clipmask);
        if (support.fraction == 1.0f)
        {
            Trajectory &pos = ent->s.lerp.pos;
            pos.trType = TR_GRAVITY;
            pos.trTime = level.time;
            pos.trBase[0] = ent->currentOrigin.x;
            pos.trBase[1] = ent->currentOrigin.y;
            pos.trBase[2] = ent->currentOrigin.z;
            pos.trDelta[0] = pos.trDelta[1] = pos.trDelta[2] = 0;
        }
    }

    Vec3 newPos;
    if (!MissileMove(ent, weapDef, &newPos) || ent->s.eType != ET_MISSILE)
        return;
    const Vec3 start = ent->currentOrigin;
    Vec3 dir = {newPos.x - start.x, newPos.y - start.y, newPos.z - start.z};
    const float stepLength = Vec3Normalize(dir);
    if (stepLength < 0.001f)
    {
        G_RunThink(ent);
        return;
    }
    int mask = ent->clipmask;
    // Water joins the mask only for a long step that starts outside it, to catch the crossing.
    if (stepLength > 20.0f && !(SV_PointContents(start, CONTENTS_WATER_ONLY) & CONTENTS_WATER_ONLY))
        mask |= CONTENTS_WATER_ONLY;
    TraceResult trace;
    G_MissileTrace(&trace, start, newPos, passNum, mask);
    if (mask != ent->clipmask && trace.fraction < 1.0f && MissileSurfaceType(trace) == SURF_TYPE_OF_WATER)
    {
        // The splash where it enters the water.
        const Vec3 at = Lerp(start, newPos, trace.fraction);
        GameEntity *splash = G_TempEntity(&at.x, EV_GRENADE_BOUNCE);
        splash->s.eventParm = DirToByte(trace.normal);
        splash->s.surfType = SURF_TYPE_OF_WATER;
        splash->s.otherEntityNum = ent->s.number;
        splash->s.weapon = ent->s.weapon;
        mask = ent->clipmask;
        // Traced again without water, or the missile would stop at the surface.
        G_MissileTrace(&trace, start, newPos, passNum, mask);
    }
    // The water height is looked for only where there is water: its search
    // traces would otherwise double the frame of every grenade.
    if (weapDef->weaponType == WEAPTYPE_GRENADE && G_MissileInWater(newPos) && newPos.z <= BG_GetWaterHeight(newPos))
    {
        // A grenade entering water sinks slowly.
        Trajectory &pos = ent->s.lerp.pos;
        float v[3];
        BG_EvaluateTrajectoryDelta(&pos, level.time, v);
        pos.trType = TR_GRAVITY;
        pos.trTime = level.time;
        pos.trBase[0] = newPos.x;
        pos.trBase[1] = newPos.y;
        pos.trBase[2] = newPos.z;
        for (int i = 0; i < 3; ++i)
        {
            // Repeats on each frame under water: a speed of 400 drops to 200, then 100, gravity
            // aside.
            pos.trDelta[i] = v[i] * 0.5f;
            ent->s.lerp.apos.trDelta[i] *= 0.5f;
        }
        if (weapDef->projExplosionType == PROJ_EXPLODE_FIRE)
        {
            const Vec3 end = Lerp(start, newPos, trace.fraction);
            ent->currentOrigin = end;
            // A fire missile goes to its impact on the water even when the trace met nothing.
            G_MissileImpact(ent, trace, dir, end);
            return;
        }
    }
    if (trace.fraction < 1.0f && MissileSurfaceType(trace) == SURF_TYPE_OF_GLASS)
        G_MissileBreakGlass(ent, &trace, start, newPos, passNum, mask, false);
    if (!ent->inUse || ent->s.eType != ET_MISSILE)
        return;
    Vec3 end = Lerp(start, newPos, trace.fraction);
    if (ent->s.lerp.eFlags & MISSILE_EF_BOUNCE)
        G_MissileKeepClear(ent, &ent->s.lerp.pos, &trace, &end, passNum, weapDef);
    ent->currentOrigin = end;
    SV_LinkEntity(ent);
    if (weapDef->projectileActivateDist)
    {
        const Vec3 d = {end.x - start.x, end.y - start.y, end.z - start.z};
        m->travelled += Vec3Length(d);
    }
    if (entityHandlers[ent->handler].methodOfDeath == MOD_GRENADE)
        G_GrenadeTouchTriggerDamage(ent, start, end, weapDef->explosionInnerDamage, MOD_GRENADE);
    if (trace.fraction == 1.0f)
    {
        if (VelocityMoves(ent))
        {
            ent->s.groundEntityNum = ENTITYNUM_NONE;
            if (weapDef->weaponType == WEAPTYPE_PROJECTILE && weapDef->guidedMissileType == GUIDED_NONE &&
                !(ent->flags & MISSILE_FL_NO_DESTABILIZE))
                Destabilize(ent, weapDef);
        }
    }
    else
    {
        if ((trace.surfaceFlags & SURF_FLAG_SKY) || (trace.contents & CONTENTS_NO_IMPACT))
        {
            // Out through the sky, or a surface missiles pass.
            ent->currentOrigin = newPos;
            // Returns before the impact and the think, leaving the missile at the far end of the
            // step.
            return;
        }
        G_MissileImpact(ent, trace, dir, end);
        if (!ent->inUse || ent->s.eType != ET_MISSILE)
            return;
    }
    if (missileDvars.missileDebugAttractors && missileDvars.missileDebugAttractors->current.enabled)
        G_MissileDrawAttractors();
    // Comes last, because the think may set off and free the missile, and it should do so from the
    // new position.
    G_RunThink(ent);
}
