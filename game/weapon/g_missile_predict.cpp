// Where a missile's flight ends, flown on a copy for the actors that run from
// grenades: the same traces, glass, clearance and bounces as the real flight.
#include "game/weapon/g_missile_local.h"

#include <string.h>

#include "server/server.h"

// Flies the copy in 50 ms steps until it stops or durationMs runs out. A bounce-flag missile
// returns its saved nextthink, others 0. Sky or a late solid start also returns 0, leaving landing
// unwritten.
int G_PredictMissile(GameEntity *ent, int durationMs, Vec3 *landing, int *stopTime)
{
    // The entity is kept aside and put back whole: the prediction leaves no
    // trace on the missile.
    GameEntity saved;
    memcpy(&saved, ent, sizeof(saved));
    Trajectory pos = ent->s.lerp.pos;
    *stopTime = ent->nextthink;
    const bool bounceFlag = (ent->s.lerp.eFlags & MISSILE_EF_BOUNCE) != 0;
    const WeaponDef *weapDef = MissileWeapon(ent);
    GameEntity *owner = EntHandle_GetEnt(&ent->ownerNum);
    const int passNum = owner ? owner->s.number : ENTITYNUM_NONE;
    Vec3 start;
    // Begins one step back, so the first trace covers the step that ends now.
    BG_EvaluateTrajectory(&pos, level.time - 50, &start.x);
    Vec3 lastEnd = start;
    bool first = true;
    for (int t = level.time; t < level.time + durationMs; t += 50)
    {
        Vec3 end;
        BG_EvaluateTrajectory(&pos, t, &end.x);
        TraceResult trace;
        G_MissileTrace(&trace, start, end, passNum, ent->clipmask);
        // Starting in solid is forgiven on the first step only, where the flight skips to the
        // step's end.
        if (trace.startsolid)
        {
            if (!first)
            {
                memcpy(ent, &saved, sizeof(saved));
                return 0;
            }
            first = false;
            start = end;
            continue;
        }
        first = false;
        if (trace.fraction < 1.0f && MissileSurfaceType(trace) == SURF_TYPE_OF_GLASS)
            G_MissileBreakGlass(ent, &trace, start, end, passNum, ent->clipmask, true);
        Vec3 hit = {start.x + trace.fraction * (end.x - start.x), start.y + trace.fraction * (end.y - start.y),
                    start.z + trace.fraction * (end.z - start.z)};
        if (bounceFlag)
            G_MissileKeepClear(ent, &pos, &trace, &hit, passNum, weapDef);
        lastEnd = hit;
        if (trace.fraction == 1.0f)
        {
            start = hit;
            continue;
        }
        if (trace.surfaceFlags & SURF_FLAG_SKY)
        {
            memcpy(ent, &saved, sizeof(saved));
            return 0;
        }
        // A fraction of 0.5 in the step ending at 1000 gives 950 + 25 = 975.
        const int hitTime = t - 50 + (int)(50.0f * trace.fraction);
        // While it still moves, the next step starts from the bounced trajectory. Coming to rest,
        // or hitting without the bounce flag, ends the flight here.
        if (bounceFlag && G_PredictBounce(ent, &pos, trace, hit, hitTime, t))
        {
            BG_EvaluateTrajectory(&pos, t, &start.x);
            continue;
        }
        *stopTime = t;
        break;
    }
    *landing = lastEnd;
    // Read from the saved copy, before the entity is restored.
    const int result = bounceFlag ? saved.nextthink : 0;
    memcpy(ent, &saved, sizeof(saved));
    return result;
}
