// The offset that a turret's seat animation gives the player riding it: the
// root motion of the player's current animation; and the blend of a turret
// animation from the gun's yaw and height that seats a gunner or a player.
#include "gameshared/bg_misc.h"

#include <math.h>

#include "animation/animation.h"
#include "core/core.h"

namespace
{
constexpr int ANIM_TOGGLEBIT = 0x200;   // flips to restart the same animation
}

// The outputs are always set: without an object, a tree or a valid animation index they hold no
// movement and the pair (0, 1), which BG_TurretAnimYaw reads as a yaw of 0.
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
    // The toggle bit has to go before the value serves as an index: 5 and 0x205 both mean
    // animation 5.
    BG_GetTurretAnimDelta(obj, (unsigned)(es->un2.anim.legsAnim & ~ANIM_TOGGLEBIT), &translation, rotation);

    Axis3 axis;
    AnglesToAxis(angles, axis);
    // The translation is in the player's own frame, so it is turned by the angles as they came in,
    // before the animation's yaw changes them below.
    origin = Vec3Add(origin, MatrixTransformVector(translation, axis));

    Axis3 turn;
    AnglesToAxis(Vec3{0.0f, BG_TurretAnimYaw(rotation), 0.0f}, turn);
    Axis3 turned;
    MatrixMultiply(turn, axis, turned);
    AxisToAngles(turned, angles);
}

// The pair holds the sine and cosine of half the yaw, and the double-angle formulas give the
// whole: (0.7071, 0.7071) yields sine 1 and cosine 0, so 90 degrees. Dividing by the squared
// length lets callers pass a weighted sum that is not of unit length.
float BG_TurretAnimYaw(const float *rotation)
{
    const float lengthSq = rotation[0] * rotation[0] + rotation[1] * rotation[1];
    if (lengthSq <= 0.0f)
        return 0.0f;
    return atan2f(2.0f * rotation[0] * rotation[1] / lengthSq, 1.0f - 2.0f * rotation[0] * rotation[0] / lengthSq) *
           COM_RAD2DEG;
}

namespace
{
// The yaw blend of one height child, with the height its root reaches.
struct HeightChild
{
    unsigned child;
    unsigned yaw;   // the yaw child k; k + 1 weighs in by fraction
    float fraction;
    // Blended between the two yaw children with the same fraction as their weights.
    float z;
};

// False, with out untouched, when the height child has no yaw children.
bool BlendHeightChild(const XAnim *anims, unsigned child, float gunYaw, float rotateInc, HeightChild *out)
{
    const unsigned m = XAnimGetNumChildren(anims, child);
    if (!m)
        return false;
    // Yaw 0 falls on m / 2. With 6 children, 15 degrees per step and a gun yaw of 20, y is 1.33 +
    // 3 = 4.33: child 4, with a third of the weight on child 5. A step of 0 or less always picks
    // the middle.
    float y = (rotateInc > 0.0f ? gunYaw / rotateInc : 0.0f) + (float)m * 0.5f;
    // At the upper limit the fraction is 0, so the code never reaches for a child after the last.
    y = y < 0.0f ? 0.0f : (y > (float)(m - 1) ? (float)(m - 1) : y);
    const unsigned k = (unsigned)y;
    out->child = child;
    out->yaw = XAnimGetChildAt(anims, child, k);
    out->fraction = y - (float)k;
    Vec3 trans;
    float rot[2];
    XAnimCalcDelta(out->yaw, anims, &trans, rot, 1.0f);
    out->z = trans.z;
    if (out->fraction != 0.0f)
    {
        Vec3 next;
        // Takes the next yaw child to be the next animation index, so the yaw children of one
        // height must lie in a row.
        XAnimCalcDelta(out->yaw + 1, anims, &next, rot, 1.0f);
        out->z += (next.z - trans.z) * out->fraction;
    }
    return true;
}

// No bounds check: a plan adds at most six entries here and four leaves, and the arrays of
// TurretAnimBlend must hold that many.
void Add(TurretAnimBlend *blend, unsigned anim, float weight)
{
    blend->anims[blend->count] = anim;
    blend->weights[blend->count++] = weight;
}

void AddLeaf(TurretAnimBlend *blend, unsigned anim, float weight)
{
    blend->leaves[blend->leafCount] = anim;
    blend->leafWeights[blend->leafCount++] = weight;
}

// The height child's yaw children, their shares scaled by the height's weight.
void AddYaws(TurretAnimBlend *blend, const HeightChild &height, float heightWeight)
{
    // An entry carries its share within its parent, a leaf its share of the whole. With fraction
    // 0.25 and height weight 0.6 the entries get 0.75 and 0.25, the leaves 0.45 and 0.15.
    Add(blend, height.yaw, 1.0f - height.fraction);
    AddLeaf(blend, height.yaw, (1.0f - height.fraction) * heightWeight);
    if (height.fraction != 0.0f)
    {
        Add(blend, height.yaw + 1, height.fraction);
        AddLeaf(blend, height.yaw + 1, height.fraction * heightWeight);
    }
}
}   // namespace

// Tries the height children from last to first and stops at the first that reaches the wanted
// height, then blends it with the one tried before. On false, *childless names the animation
// without children and blend is not written.
bool BG_PlanTurretAnimBlend(const XAnim *anims, unsigned anim, float gunYaw, float rotateInc, float height,
                            TurretAnimBlend *blend, unsigned *childless)
{
    const unsigned n = XAnimGetNumChildren(anims, anim);
    if (!n)
    {
        *childless = anim;
        return false;
    }
    HeightChild current = {}, before = {};
    bool reached = false;
    unsigned stoppedAt = 0;
    // The test comes before the decrement, so the unsigned index runs from n - 1 down to 0 and the
    // body never sees it wrap.
    for (unsigned i = n; i-- > 0;)
    {
        if (i + 1 < n)
            before = current;
        const unsigned child = XAnimGetChildAt(anims, anim, i);
        if (!BlendHeightChild(anims, child, gunYaw, rotateInc, &current))
        {
            *childless = child;
            return false;
        }
        if (current.z >= height)
        {
            reached = true;
            stoppedAt = i;
            break;
        }
    }
    blend->count = 0;
    blend->leafCount = 0;
    blend->z = current.z;
    blend->reached = reached;
    // If the very first child tried is high enough, there is no lower one to blend with.
    blend->between = reached && stoppedAt != n - 1;
    if (blend->between)
    {
        // before.z is below height and current.z is not, so the divisor is above 0 and w lies in 0
        // to 1. Heights 40 and 50 with 46 wanted give 0.6 for current.
        const float w = (height - before.z) / (current.z - before.z);
        AddYaws(blend, current, w);
        Add(blend, current.child, w);
        Add(blend, before.child, 1.0f - w);
        AddYaws(blend, before, 1.0f - w);
    }
    else
    {
        // Out of range at either end, one height child takes the full weight: the first tried, or
        // child 0 when none reaches the height.
        AddYaws(blend, current, 1.0f);
        Add(blend, current.child, 1.0f);
    }
    return true;
}

void BG_TurretAnimBlendDelta(const XAnim *anims, const TurretAnimBlend &blend, Vec3 *translation, float *rotation)
{
    *translation = Vec3{0.0f, 0.0f, 0.0f};
    // Zero, not the no-turn pair (0, 1), because this is a sum. The leaf weights of a plan add up
    // to 1.
    rotation[0] = rotation[1] = 0.0f;
    for (int i = 0; i < blend.leafCount; ++i)
    {
        Vec3 trans;
        float rot[2];
        XAnimCalcDelta(blend.leaves[i], anims, &trans, rot, 1.0f);
        const float w = blend.leafWeights[i];
        *translation = Vec3Add(*translation, Vec3Scale(trans, w));
        rotation[0] += rot[0] * w;
        rotation[1] += rot[1] * w;
    }
}

// The pivot and the result of the animation are in the turret's frame; the gun's yaw swings the
// seat around the pivot, and only then do the turret's angles and origin place it in the world.
void BG_TurretSeatPlacement(const Vec3 &turretOrigin, const Vec3 &turretAngles, const Vec3 &pivot, float gunYaw,
                            const Vec3 &translation, const float *rotation, Vec3 *origin, Vec3 *angles)
{
    Vec2 flat = {translation.x, translation.y};
    Vec2RotateDegrees(gunYaw, flat);
    const Vec3 local = {pivot.x + flat.x, pivot.y + flat.y, pivot.z + translation.z};
    Axis3 turretAxis, localAxis, world;
    AnglesToAxis(turretAngles, turretAxis);
    // The two yaws can simply be added, since both turn about the turret's up axis.
    AnglesToAxis(Vec3{0.0f, BG_TurretAnimYaw(rotation) + gunYaw, 0.0f}, localAxis);
    MatrixMultiply(localAxis, turretAxis, world);
    *origin = Vec3Add(turretOrigin, MatrixTransformVector(local, turretAxis));
    AxisToAngles(world, *angles);
}
