// Where a shot goes: the shot's axes and muzzle, a random point on the
// target's body for a hit or just beside it for a miss, and the pull of a
// shot back within 15 degrees of the muzzle.
#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "game/game.h"
#include "game/g_sentient.h"

#include <math.h>

namespace
{
const float kNearMissSide = 36.7423f;   // the square root of 1350

float Draw01()
{
    // A draw of 16384 gives 0.5, which DrawSigned turns into 0.
    return (float)G_RandomDraw() / 32768.0f;
}

float DrawSigned()
{
    return 2.0f * Draw01() - 1.0f;
}

Vec3 UnitTo(const Vec3 &from, const Vec3 &to)
{
    Vec3 d = Vec3Sub(to, from);
    Vec3Normalize(d);
    return d;
}

// The sideways axis of a shot towards the reference point.
Vec3 SideOf(const ActorShotContext *shot, const Vec3 &dir)
{
    Vec3 side = Vec3Cross(shot->up, dir);
    Vec3Normalize(side);
    return side;
}

void AimAt(ActorShotContext *shot, const Vec3 &point)
{
    // Only the direction is kept; how far away the point was is lost.
    shot->forward = UnitTo(shot->muzzle, point);
}

bool IsPlayer(const Sentient *target)
{
    return target->ent && target->ent->client;
}

// The height above the eye at which the downward draw begins. The draw is subtracted from it and
// the rest applied along the shot's up axis.
float BaseHeight(const Sentient *target)
{
    return target->ent && target->ent->actor ? 6.0f : 10.0f;
}

float SideSign()
{
    return Draw01() <= 0.5f ? -1.0f : 1.0f;
}
}   // namespace

void Actor_BuildShotContext(Actor *actor, ActorShotContext *shot)
{
    shot->forward = actor->lookforward;
    shot->right = actor->lookright;
    shot->up = actor->lookup;
    // Without a flash tag the shot starts at the eye and the look direction serves as the
    // muzzle's, so the clamp still has an axis to measure against.
    if (!Actor_GetFlashTag(actor, &shot->muzzle, &shot->muzzleForward))
    {
        shot->muzzle = Actor_GetCurrentEyePosition(actor);
        shot->muzzleForward = actor->lookforward;
    }
}

void Actor_AimAtBody(ActorShotContext *shot, Sentient *target, float acc)
{
    Vec3 e;
    Sentient_GetEyePosition(target, &e);
    // Taken across the line from muzzle to eye, so the offset moves the point sideways as seen
    // from the gun.
    const Vec3 side = SideOf(shot, UnitTo(shot->muzzle, e));
    const float b = BaseHeight(target);
    Vec3 point;
    if (IsPlayer(target))
    {
        // A player's hit area ignores acc: up to 8 units to either side, and from 10 above the eye
        // to 34 below it.
        const float across = DrawSigned() * 8.0f;
        const float down = b - Draw01() * 44.0f;
        point = Vec3Mad(Vec3Mad(e, across, side), down, shot->up);
    }
    else
    {
        // The area shrinks as acc grows: at 0 it is 15 units to either side and 44 high, at 1 only
        // 1.5 and 22.
        const float spread = ((1.0f - acc) * 0.9f + 0.1f) * 15.0f;
        const float drop = (2.0f - acc) * 22.0f;
        const float across = DrawSigned() * spread;
        const float down = b - Draw01() * drop;
        point = Vec3Mad(Vec3Mad(e, across, side), down, shot->up);
    }
    AimAt(shot, point);
}

void Actor_AimNearMiss(ActorShotContext *shot, Sentient *target, float acc)
{
    Vec3 e;
    Sentient_GetEyePosition(target, &e);
    const Vec3 dir = UnitTo(shot->muzzle, e);
    const Vec3 side = SideOf(shot, dir);
    const float sign = SideSign();
    // Sets the point 16 units nearer to the muzzle than the eye, so that the shot is aimed beside
    // the front of the target.
    const Vec3 before = Vec3Mad(e, -16.0f, dir);
    Vec3 point;
    if (IsPlayer(target))
    {
        // Begins at 8 units, where the sideways spread of Actor_AimAtBody ends, and reaches 16.
        const float across = sign * (8.0f + Draw01() * 8.0f);
        const float down = BaseHeight(target) - Draw01() * 44.0f;
        point = Vec3Mad(Vec3Mad(before, across, side), down, shot->up);
    }
    else
    {
        // At acc 1 the miss is exactly kNearMissSide wide and level with the eye; at acc 0 it is
        // up to 10 units wider and up to 22 higher or lower.
        const float across = sign * (kNearMissSide + Draw01() * 10.0f * (1.0f - acc));
        const float vertical = DrawSigned() * (1.0f - acc) * -22.0f;
        point = Vec3Mad(Vec3Mad(before, across, side), vertical, shot->up);
    }
    AimAt(shot, point);
}

void Actor_AimAtPointSpread(ActorShotContext *shot, const Vec3 &p)
{
    const Vec3 side = SideOf(shot, UnitTo(shot->muzzle, p));
    const float across = DrawSigned() * 8.0f;
    const float vertical = DrawSigned() * 8.0f;
    AimAt(shot, Vec3Mad(Vec3Mad(p, across, side), vertical, shot->up));
}

void Actor_AimNearMissFromPoint(ActorShotContext *shot, const Vec3 &p)
{
    const Vec3 dir = UnitTo(shot->muzzle, p);
    const Vec3 side = SideOf(shot, dir);
    const float sign = SideSign();
    const float vertical = DrawSigned() * 12.0f;
    // The distance to the side is fixed here and only its sign is drawn, so the shot cannot drift
    // onto the point itself; the height varies by up to 12 units.
    AimAt(shot, Vec3Mad(Vec3Mad(Vec3Mad(p, -16.0f, dir), sign * kNearMissSide, side), vertical, shot->up));
}

// The test takes the absolute cosine: a shot within 15 degrees of the
// muzzle's backward axis passes as well.
void Actor_ClampShotToMuzzle(ActorShotContext *shot)
{
    const Vec3 &muzzle = shot->muzzleForward;
    // Both vectors must be of unit length for the dot product to be the cosine of the angle
    // between them.
    const float c = Vec3Dot(shot->forward, muzzle);
    if (fabsf(c) >= AI_SHOT_MUZZLE_CONE_COS)
        return;
    // Perpendicular to both directions, so turning the muzzle's forward about it moves towards the
    // shot: one 40 degrees off ends at 15 degrees on the same side.
    Vec3 axis = Vec3Cross(muzzle, shot->forward);
    if (Vec3Normalize(axis) == 0.0f)
        return;
    Vec3 pulled;
    RotatePointAroundVector(pulled, axis, muzzle, AI_SHOT_MUZZLE_CONE_DEGREES);
    shot->forward = pulled;
}
