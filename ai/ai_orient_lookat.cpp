// The head look-at controller: the head turns toward a target within yaw
// limits by blending a centre and two side look animations; the limits
// themselves can be blended linearly over a time.
#include "ai/ai.h"

#include <math.h>

#include "ai/ai_actor_local.h"
#include "animation/animation.h"
#include "game/g_sentient.h"
#include "game/game.h"

namespace
{
// Each update integrates this fixed step instead of measuring elapsed time, so the turning speed
// depends on Actor_UpdateLookAt running once per 50 ms frame.
const float kFrameSeconds = 0.05f;
const float kWeightBlend = 0.075f;

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The limit and range as far as their blend has come.
void EffectiveLimits(const ActorLookAt &look, int now, float *limit, float *range)
{
    // Works backwards from the final values: with a limit going from 30 to 90 over 2 seconds the
    // rate is 0.03 per ms, so 500 ms before the end the result is 90 - 15 = 75. Once the end has
    // passed, the remainder is 0 and the final values apply.
    const int remaining = look.limitBlendEnd - now > 0 ? look.limitBlendEnd - now : 0;
    *limit = Clamp(look.yawLimit - (float)remaining * look.yawLimitRate, 0.0f, 180.0f);
    *range = Clamp(look.yawRange - (float)remaining * look.yawRangeRate, 0.0f, 180.0f);
}

// One frame of the speed toward the target, on values mirrored so that the
// target side is positive.
float StepSpeed(float v, float e, float maxSpeed)
{
    if (e <= 0.0f)
    {
        if (e < -0.1f * v)
            v -= 0.05f * maxSpeed;
        else
        {
            v = fmaxf(v * 1.5f, -10.0f);
            if (v > -10.0f && e < -0.1f * v)
                v = -10.0f * e - 0.1f;
        }
    }
    else
    {
        // Speeds up while the gap exceeds a tenth of the speed, otherwise brakes. With a gap of 5
        // and a speed of 80, braking halves it to 40; 5 still exceeds 4, so it becomes 50.1, about
        // 2.5 degrees this frame.
        if (e > 0.1f * v)
            v += 0.05f * maxSpeed;
        else
        {
            v = fmaxf(v * 0.5f, 10.0f);
            if (v >= 10.0f && e > 0.1f * v)
                v = 10.0f * e + 0.1f;
        }
    }
    return fminf(v, 0.22f * maxSpeed);
}

void SetWeight(Actor *actor, XAnimTree *tree, unsigned anim, float weight)
{
    const float change = fabsf(weight - XAnimGetWeight(tree, anim));
    // An unchanged weight must leave here, since the change is the divisor below.
    if (change <= 0.0f)
        return;
    Actor_SetAnim(actor, tree, anim, weight, kWeightBlend / change, 1.0f);
}
}   // namespace

void Actor_InitLookAt(Actor *actor)
{
    ActorLookAt &look = actor->lookAt;
    look = ActorLookAt{};
    look.maxSpeed = (float)AI_LOOKAT_MAX_SPEED;
    look.yawRange = (float)AI_LOOKAT_YAW_RANGE;
    look.yawLimit = (float)AI_LOOKAT_YAW_LIMIT;
    look.enabled = 0;
}

void Actor_SetLookAtAnimNodes(Actor *actor, int centre, int negativeSide, int positiveSide)
{
    ActorLookAt &look = actor->lookAt;
    look.animCentre = (uint16_t)centre;
    look.animNegative = (uint16_t)negativeSide;
    look.animPositive = (uint16_t)positiveSide;
    // Without a tree the nodes are still stored and the controller is still enabled.
    XAnimTree *tree = Actor_GetAnimTreeForActor(actor);
    if (tree)
    {
        Actor_ClearAnim(actor, tree, look.animNegative);
        Actor_ClearAnim(actor, tree, look.animPositive);
        Actor_SetAnim(actor, tree, look.animCentre, 1.0f, 0.0f, 1.0f);
    }
    // Ends any limit blend in progress, so the final limits hold from now on.
    look.yawRangeRate = 0.0f;
    look.yawLimitRate = 0.0f;
    look.limitBlendEnd = G_LevelTime();
    look.enabled = 1;
}

void Actor_SetLookAtYawLimits(Actor *actor, float yawRange, float yawLimit, float blendTime)
{
    ActorLookAt &look = actor->lookAt;
    // Compares with the final values, so repeating a call during its blend does not restart it.
    if (yawRange == look.yawRange && yawLimit == look.yawLimit)
        return;
    const int now = G_LevelTime();
    float startLimit, startRange;
    // Must be read before the new values are stored, so that a blend interrupted halfway continues
    // from where it stands.
    EffectiveLimits(look, now, &startLimit, &startRange);
    look.yawRange = yawRange;
    look.yawLimit = yawLimit;
    // Late in a level a long blend would end past the int range's end and
    // wrap to a time long gone: it ends at the last level time instead.
    const int blendMs = (int)(blendTime * 1000.0f);
    look.limitBlendEnd = ClampedIntSum(now, blendMs);
    if (blendTime == 0.0f)
    {
        look.yawRangeRate = 9999.0f;
        look.yawLimitRate = 9999.0f;
    }
    else
    {
        look.yawRangeRate = (yawRange - startRange) * 0.001f / blendTime;
        look.yawLimitRate = (yawLimit - startLimit) * 0.001f / blendTime;
    }
}

void Actor_UpdateLookAt(Actor *actor)
{
    ActorLookAt &look = actor->lookAt;
    if (!look.enabled)
        return;
    // Losing the target is not enough to stop: a head still turned keeps updating toward 0 until
    // it is centred.
    if ((!look.hasTarget || look.yawRange == 0.0f || look.yawLimit == 0.0f) && look.currentYaw == 0.0f)
        return;

    float limit, range;
    EffectiveLimits(look, G_LevelTime(), &limit, &range);

    float target = 0.0f;
    if (look.hasTarget && limit != 0.0f && range != 0.0f && actor->sentient)
    {
        Vec3 eye;
        Sentient_GetEyePosition(actor->sentient, &eye);
        const Vec3 d = Vec3Sub(look.target, eye);
        const float yawTo = atan2f(d.y, d.x) * COM_RAD2DEG;
        // Positive means clockwise from the body: facing 10 with the target at 350 gives 20.
        target = Clamp(AI_Normalize180(actor->ent->currentAngles.y - yawTo), -limit, limit);
    }

    if (fabsf(target - look.currentYaw) < 1.0f)
    {
        look.currentYaw = target;
        look.yawSpeed = 0.0f;
    }
    else
    {
        // A target of 0 has no side, so the direction still to travel decides the mirroring.
        const bool mirrored = target != 0.0f ? target < 0.0f : target - look.currentYaw < 0.0f;
        const float sign = mirrored ? -1.0f : 1.0f;
        const float t = target * sign;
        float current = look.currentYaw * sign;
        float v = StepSpeed(look.yawSpeed * sign, t - current, look.maxSpeed);
        const float before = current;
        current += kFrameSeconds * v;
        // Reaching or crossing the target within one step lands on it and stops, which prevents
        // swinging around it.
        if ((before < t && current >= t) || (before > t && current <= t))
        {
            current = t;
            v = 0.0f;
        }
        look.currentYaw = current * sign;
        look.yawSpeed = v * sign;
    }

    XAnimTree *tree = Actor_GetAnimTreeForActor(actor);
    if (!tree)
        return;
    // A yaw equal to the range gives only half weight: 45 with a range of 90 gives 0.25 to the
    // positive side and 0.75 to the centre. The three weights add up to 1.
    const float u = range > 0.0f ? Clamp(look.currentYaw / range * 0.5f, -1.0f, 1.0f) : 0.0f;
    SetWeight(actor, tree, look.animPositive, u > 0.0f ? u : 0.0f);
    SetWeight(actor, tree, look.animNegative, u <= 0.0f ? -u : 0.0f);
    SetWeight(actor, tree, look.animCentre, 1.0f - fabsf(u));
}
