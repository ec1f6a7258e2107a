// The offset that a turret's seat animation gives the player riding it: the
// root motion of the player's current animation.
#include "gameshared/bg_misc.h"

#include <math.h>

#include "animation/animation.h"
#include "core/core.h"

namespace
{
constexpr int ANIM_TOGGLEBIT = 0x200;   // flips to restart the same animation
}

void BG_GetTurretAnimDelta(const DObj *obj, unsigned anim, Vec3 *translation, float *rotation)
{
    *translation = Vec3{0.0f, 0.0f, 0.0f};
    rotation[0] = 0.0f;
    rotation[1] = 1.0f;
    if (!obj || !obj->tree || !obj->tree->anims || anim >= (unsigned)obj->tree->anims->size)
        return;
    const float time = XAnimGetTime(obj->tree, anim);
    XAnimCalcDelta(anim, obj->tree->anims, translation, rotation, time);
}

void BG_ApplyTurretAnimOffset(const DObj *obj, const EntityState *es, Vec3 &origin, Vec3 &angles)
{
    Vec3 translation;
    float rotation[2];
    BG_GetTurretAnimDelta(obj, (unsigned)(es->un2.anim.legsAnim & ~ANIM_TOGGLEBIT), &translation, rotation);

    // The pair is the (z, w) of a quaternion about the vertical axis, not
    // necessarily of unit length.
    const float lengthSq = rotation[0] * rotation[0] + rotation[1] * rotation[1];
    float yaw = 0.0f;
    if (lengthSq > 0.0f)
        yaw = atan2f(2.0f * rotation[0] * rotation[1] / lengthSq, 1.0f - 2.0f * rotation[0] * rotation[0] / lengthSq);

    Axis3 axis;
    AnglesToAxis(angles, axis);
    origin = Vec3Add(origin, MatrixTransformVector(translation, axis));

    Axis3 turn;
    AnglesToAxis(Vec3{0.0f, yaw * COM_RAD2DEG, 0.0f}, turn);
    Axis3 turned;
    MatrixMultiply(turn, axis, turned);
    AxisToAngles(turned, angles);
}
