// The ground's tilt under a body: small box probes a little ahead of and
// behind the body (and to its sides) find the ground, and the line between
// the two ground points gives the pitch (and the roll). Corpses lie on it,
// live actors lying prone follow it, and dogs ease toward it.
#include "ai/ai_actor_local.h"

#include <math.h>

#include "core/core.h"
#include "game/game.h"
#include "game/g_trace.h"

namespace
{
const Vec3 kProbeMins = {-4.0f, -4.0f, 0.0f};
const Vec3 kProbeMaxs = {4.0f, 4.0f, 8.0f};
const float kProbeRaise = 30.0f;
const float kProbeReach = 10.9f;
const float kProbeDrop = 30.0f;
const float kDogProbeDrop = 45.0f;
const float kRollPitchLimit = 30.0f;
const float kDogPitchStep = 6.0f;
const float kDogHeightStep = 0.6f;
// What the body probes ignore of the entity's clip mask.
const int kTiltIgnoredContents = 0x2000000 | 0x8000 | 0x4000;

bool IsDog(const GameEntity &ent)
{
    if (ent.actor)
        return ent.actor->type == ACTOR_SPECIES_DOG;
    return ent.s.eType == ET_ACTOR_CORPSE && ent.s.lerp.u.actor.species == ACTOR_SPECIES_DOG;
}

Vec3 Lerp(const Vec3 &from, const Vec3 &to, float fraction)
{
    return Vec3{from.x + (to.x - from.x) * fraction, from.y + (to.y - from.y) * fraction,
                from.z + (to.z - from.z) * fraction};
}

struct Probe
{
    int entnum;
    int mask;
    Vec3 origin;
    float floorZ;   // how far down the ground is looked for
};

// The ground reached from above the origin a little way along dir; false when
// the box cannot leave the raised point.
bool GroundAlong(const Probe &probe, const Vec3 &dir, Vec3 *ground)
{
    const Vec3 start = {probe.origin.x, probe.origin.y, probe.origin.z + kProbeRaise};
    const Vec3 end = Vec3Mad(start, kProbeReach, dir);
    TraceResult tr;
    G_TraceCapsule(&tr, start, kProbeMins, kProbeMaxs, end, probe.entnum, probe.mask);
    if (tr.startsolid)
        return false;
    const Vec3 reached = Lerp(start, end, tr.fraction);
    const Vec3 below = {reached.x, reached.y, probe.floorZ};
    G_TraceCapsule(&tr, reached, kProbeMins, kProbeMaxs, below, probe.entnum, probe.mask);
    *ground = tr.startsolid ? below : Lerp(reached, below, tr.fraction);
    return true;
}

// The slope's angle along dir in [-180, 180), and the mean height of the
// origin and the two ground points (the origin's own when a probe fails).
float SlopeAlong(const Probe &probe, const Vec3 &dir, float *height)
{
    *height = probe.origin.z;
    Vec3 ahead;
    Vec3 behind;
    const Vec3 back = {-dir.x, -dir.y, -dir.z};
    if (!GroundAlong(probe, dir, &ahead) || !GroundAlong(probe, back, &behind))
        return 0.0f;
    *height = (probe.origin.z + ahead.z + behind.z) / 3.0f;
    const Vec3 v = Vec3Sub(ahead, behind);
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f)
        return 0.0f;
    return AngleNormalize180(Vec3ToPitch(v));
}

// Whether the ground is right under the origin: a small box moved 1 unit down
// is stopped.
bool RestsOnGround(const Probe &probe)
{
    const Vec3 below = {probe.origin.x, probe.origin.y, probe.origin.z - 1.0f};
    TraceResult tr;
    G_TraceCapsule(&tr, probe.origin, kProbeMins, kProbeMaxs, below, probe.entnum, probe.mask);
    return tr.startsolid || tr.fraction < 1.0f;
}

float Step(float from, float to, float most)
{
    const float d = to - from;
    return from + (d > most ? most : (d < -most ? -most : d));
}
}   // namespace

void Actor_GetGroundTilt(int entnum, int clipMask, float yaw, float *pitch, float *roll, float *heightOffset)
{
    *pitch = 0.0f;
    if (roll)
        *roll = 0.0f;
    if (heightOffset)
        *heightOffset = 0.0f;
    if (entnum < 0 || entnum >= MAX_GENTITIES)
        return;
    const GameEntity &ent = g_entities[entnum];
    Probe probe = {entnum, clipMask, ent.currentOrigin, 0.0f};
    probe.floorZ = probe.origin.z - (IsDog(ent) ? kDogProbeDrop : kProbeDrop);

    const float rad = yaw * COM_DEG2RAD;
    const Vec3 forward = {cosf(rad), sinf(rad), 0.0f};
    const Vec3 right = {sinf(rad), -cosf(rad), 0.0f};
    float height;
    *pitch = SlopeAlong(probe, forward, &height);
    if (roll && fabsf(*pitch) < kRollPitchLimit)
    {
        float acrossHeight;
        *roll = SlopeAlong(probe, right, &acrossHeight);
        height = (height + acrossHeight) * 0.5f;
    }
    if (!heightOffset)
        return;
    float offset = height - probe.origin.z;
    // A body sinks below its origin only where it lies on the ground.
    if (offset < 0.0f && !RestsOnGround(probe))
        offset = 0.0f;
    *heightOffset = offset;
}

void Actor_UpdateBodyTilt(GameEntity *ent)
{
    ActorProne *pose = nullptr;
    if (ent->s.eType == ET_ACTOR_CORPSE)
    {
        if (ActorCorpseInfo *info = Actor_GetCorpseInfo(ActorCorpse_SlotOf(ent)))
            pose = &info->pose;
    }
    else if (ent->actor)
    {
        pose = &ent->actor->prone;
    }
    if (!pose || !pose->corpseTilt)
        return;
    Actor_GetGroundTilt(ent->s.number, ent->clipmask & ~kTiltIgnoredContents, ent->currentAngles.y,
                        &pose->groundPitch1, &pose->groundPitch2, &pose->heightOffset);
}

void Actor_SmoothBodyTilt(Actor *actor)
{
    GameEntity *ent = actor->ent;
    ActorProne &prone = actor->prone;
    if (!ent || !prone.dogTilt)
        return;
    float pitch;
    float height;
    Actor_GetGroundTilt(ent->s.number, ent->clipmask & ~kTiltIgnoredContents, ent->currentAngles.y, &pitch, nullptr,
                        &height);
    prone.groundPitch1 = Step(prone.groundPitch1, pitch, kDogPitchStep);
    prone.heightOffset = Step(prone.heightOffset, height, kDogHeightStep);
    if (actor->type == ACTOR_SPECIES_DOG && Dvar_GetBool("zombiemode"))
        ent->currentAngles.x = prone.groundPitch1;
}
