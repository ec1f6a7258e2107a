// The prone pitch blend: while an actor lies prone its body follows the
// ground's slope, by blending its three prone animations and by turning its
// root bone about the pitch axis.
#include "ai/ai_actor_local.h"

#include <math.h>

#include "animation/animation.h"
#include "core/core.h"
#include "game/game.h"
#include "gameshared/gameshared.h"

namespace
{
const float kProneBlendTime = 0.05f;
const float kMaxSlopeWeight = 0.99f;
// AngleNormalize180 stays within 180 degrees either way, so no real difference equals this and the
// next comparison must fail.
const float kForceRefresh = 360.0f;
const float kDegreesToRadians = 0.017453292519943295f;

float Clamp01(float f)
{
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

// A blend-out that has run its course turns the record off.
bool BlendOutDone(ActorProne *prone, int time)
{
    // The duration is negative in a blend-out, so subtracting it adds its length: a start of 1000
    // and a duration of -300 last through 1300 and are done at 1301. The 64-bit sum cannot
    // overflow.
    if ((int64_t)prone->transitionStart - prone->transitionDuration >= (int64_t)time)
        return false;
    prone->active = 0;
    return true;
}

// A blend-in that has run its course becomes steady.
bool BlendInDone(ActorProne *prone, int time)
{
    if ((int64_t)prone->transitionStart + prone->transitionDuration >= (int64_t)time)
        return false;
    // Zero marks the steady state, which BG_ActorGetProneFraction reads as fully prone.
    prone->transitionDuration = 0;
    return true;
}

// The top bit of the first word stands for bone 0, whose matrix Actor_BoneController writes.
bool RootBit(const uint32_t *mask)
{
    return (mask[0] & 0x80000000u) != 0;
}
}   // namespace

// The sign of transitionDuration is the state: negative while blending out, positive while
// blending in, zero when steady. Asking also moves the record on, since a finished blend is
// settled here.
bool BG_ActorIsProne(ActorProne *prone, int time)
{
    if (!prone->active || prone->corpseTilt || prone->dogTilt)
        return false;
    if (prone->transitionDuration < 0)
        return !BlendOutDone(prone, time);
    if (prone->transitionDuration > 0)
        BlendInDone(prone, time);
    return true;
}

float BG_ActorGetProneFraction(ActorProne *prone, int time)
{
    if (!prone->active)
        return 0.0f;
    const int duration = prone->transitionDuration;
    if (duration == 0)
        return 1.0f;
    const float elapsed = (float)((int64_t)time - prone->transitionStart);
    if (duration < 0)
    {
        if (BlendOutDone(prone, time))
            return 0.0f;
        // A duration of -400 gives 0.75 after 100 ms; the clamp covers a time before the start.
        return Clamp01(1.0f - elapsed / (float)-duration);
    }
    if (BlendInDone(prone, time))
        return 1.0f;
    return Clamp01(elapsed / (float)duration);
}

void Actor_UpdateProne(Actor *actor, bool checkGround)
{
    GameEntity *ent = actor->ent;
    if (!ent)
        return;
    ActorProne &prone = actor->prone;
    // Without the ground check the stored pitches are kept, and the weights are set again even if
    // the slope has not changed.
    if (checkGround)
        actor->proneok = BG_CheckProne(ent->s.number, ent->currentOrigin, ent->currentAngles.y, &prone.groundPitch1,
                                       &prone.groundPitch2, true);
    else
        actor->proneLastPitchDiff = kForceRefresh;

    // Normalized so that pitches either side of the wrap compare correctly: from 350 to 10 is 20
    // degrees, not -340.
    const float diff = AngleNormalize180(prone.groundPitch2 - prone.groundPitch1);
    // The weights depend on this difference, so an unchanged one needs no new blend.
    if (diff == actor->proneLastPitchDiff)
        return;
    float down = 0.0f;
    float up = 0.0f;
    if (diff < 0.0f)
        down = fminf(kMaxSlopeWeight, actor->proneDownFactor * diff);
    else
        up = fminf(kMaxSlopeWeight, actor->proneUpFactor * diff);
    // At most one of down and up is nonzero, and the level animation takes the rest: an up of 0.3
    // leaves 0.7. The cap of 0.99 keeps it from dropping to 0.
    const float level = 1.0f - (down != 0.0f ? down : up);

    XAnimTree *tree = Actor_GetAnimTreeForActor(actor);
    Actor_SetAnimLimited(actor, tree, actor->proneAnims[0], down, kProneBlendTime);
    Actor_SetAnimLimited(actor, tree, actor->proneAnims[1], level, kProneBlendTime);
    Actor_SetAnimLimited(actor, tree, actor->proneAnims[2], up, kProneBlendTime);
    actor->proneLastPitchDiff = diff;
}

void Actor_BoneController(GameEntity *ent, const uint32_t *partBits)
{
    Actor *actor = ent->actor;
    if (!actor || !BG_ActorIsProne(&actor->prone, G_LevelTime()) || !RootBit(partBits))
        return;
    DObj *obj = Com_GetServerDObj(ent->s.number);
    // A root bit already set means the bone has been dealt with, so its matrix is left alone.
    if (!obj || !obj->numBones || RootBit(obj->skel.partBits[DOBJ_SKEL_SET]))
        return;
    obj->skel.partBits[DOBJ_SKEL_SET][0] |= 0x80000000u;
    obj->skel.partBits[DOBJ_SKEL_CONTROL][0] |= 0x80000000u;
    if (!obj->skel.mat)
        return;
    // Scaled by the blend, so the body tilts gradually: halfway through, a slope of 20 degrees
    // turns the root by 10.
    const float pitch = actor->prone.groundPitch1 * BG_ActorGetProneFraction(&actor->prone, G_LevelTime());
    // A quaternion holds the sine and cosine of half the angle: 20 degrees about the y axis become
    // about 0.174 and 0.985.
    const float half = pitch * kDegreesToRadians * 0.5f;
    BoneMatrix &root = obj->skel.mat[0];
    root.quat = {0.0f, sinf(half), 0.0f, cosf(half)};
    root.trans = {0.0f, 0.0f, 0.0f};
    root.transWeight = 0.0f;
}
