// Builders of library constraints between physics objects: the joint
// constraints of ragdolls and the point, hinge and actuator constraints of
// jointed model bodies.
#include "physics/physics.h"

#include "core/core.h"

namespace
{
// Creates constraints between two bodies and expresses their geometry in each body's own frame.
// The joint builders take pivots and axes in world space, while the point and hinge constraint
// builders take them in body A's frame and carry them over to B through the world. In both cases
// the bodies' current transforms are used, so the bodies must already be posed when a constraint
// is built. Each builder returns null with a warning when the library gives it no constraint, and
// callers have to expect that.
constexpr float kSwingLimit = 1.2f;

// A world point in the body's frame.
void PointInBody(const VT_Body *body, const float *world, float *out)
{
    PhysMat44_InvTransformPoint(body->transform, world, out);
}

// A point of the body's frame in the world.
void PointInWorld(const VT_Body *body, const float *local, float *out)
{
    // Collected in a local first, so out may be the same array as local. Rows 0 to 2 of the
    // transform are the body's axes and row 3 is its position.
    float p[3];
    for (int j = 0; j < 3; ++j)
    {
        p[j] = local[0] * body->transform[0][j] + local[1] * body->transform[1][j] + local[2] * body->transform[2][j] +
               body->transform[3][j];
    }
    for (int j = 0; j < 3; ++j)
        out[j] = p[j];
}

// Takes the dot product with each body axis, which undoes DirectionInWorld as long as the rows are
// unit length and perpendicular. The position is left out because a direction has none.
void DirectionInBody(const VT_Body *body, const float *world, float *out)
{
    float d[3];
    for (int i = 0; i < 3; ++i)
    {
        d[i] = world[0] * body->transform[i][0] + world[1] * body->transform[i][1] + world[2] * body->transform[i][2];
    }
    for (int i = 0; i < 3; ++i)
        out[i] = d[i];
}

void DirectionInWorld(const VT_Body *body, const float *local, float *out)
{
    float d[3];
    for (int j = 0; j < 3; ++j)
    {
        d[j] = local[0] * body->transform[0][j] + local[1] * body->transform[1][j] + local[2] * body->transform[2][j];
    }
    for (int j = 0; j < 3; ++j)
        out[j] = d[j];
}

// A direction of A's frame in B's frame.
void DirectionFromAToB(const VT_Body *bodyA, const VT_Body *bodyB, const float *inA, float *inB)
{
    float world[3];
    DirectionInWorld(bodyA, inA, world);
    DirectionInBody(bodyB, world, inB);
}

// The real capacity of the joint pool the library's world was sized with.
int JointPoolSize()
{
    // The pool size is asked for only to be printed in the warning below.
    VT_WorldDesc world;
    VT_CollisionDesc collision;
    Phys_GetWorldLimits(&world, &collision);
    return (int)world.maxJointConstraints;
}

// Both objects must be non-null and have bodies; the callers check only the objects.
VT_JointConstraint *CreateJointAt(PhysObj *objA, PhysObj *objB, const Vec3 &pivot)
{
    VT_JointConstraint *joint = VT_CreateJointConstraint(objA->body, objB->body, 1);
    if (!joint)
    {
        Com_PrintWarning(CON_CHANNEL_PHYSICS, "Physics: Out of hinge joints (%d max)\n", JointPoolSize());
        return nullptr;
    }
    // One world pivot is stored in both frames, so the two anchors coincide at the moment of
    // creation and the joint starts without pulling.
    float anchorA[3], anchorB[3];
    PointInBody(objA->body, &pivot.x, anchorA);
    PointInBody(objB->body, &pivot.x, anchorB);
    VT_JointSetAnchors(joint, anchorA, anchorB);
    return joint;
}
}   // namespace

VT_JointConstraint *Phys_CreateHingeJoint(PhysObj *objA, PhysObj *objB, const Vec3 &pivot, const Vec3 &axis,
                                          float damping, float minAngle, float maxAngle)
{
    if (!objA || !objB)
        return nullptr;
    VT_JointConstraint *joint = CreateJointAt(objA, objB, pivot);
    if (!joint)
        return nullptr;
    // The same world axis is given in each body's frame, so the bodies' present pose counts as
    // aligned.
    float axisA[3], axisB[3];
    DirectionInBody(objA->body, &axis.x, axisA);
    DirectionInBody(objB->body, &axis.x, axisB);
    const float reference[3] = {1.0f, 0.0f, 0.0f};
    VT_JointSetHinge(joint, axisA, axisB, reference, reference, minAngle, maxAngle);
    VT_JointSetDamping(joint, damping);
    return joint;
}

// The first axis with its limits makes the swing, and each further entry adds a cone whose half
// angle is half its range: limits of -0.4 and 0.6 give 0.5. The axes array needs two entries even
// when count is 1, because the second one supplies the swing reference.
VT_JointConstraint *Phys_CreateSwivelJoint(PhysObj *objA, PhysObj *objB, const Vec3 &pivot, int count, const Vec3 *axes,
                                           const float *mins, const float *maxs)
{
    if (!objA || !objB || !axes || !mins || !maxs)
        return nullptr;
    // A count outside 1 to 3 is pulled into that range, so 0 still builds the swing and 5 adds
    // just two cones.
    if (count < 1)
        count = 1;
    if (count > 3)
        count = 3;
    VT_JointConstraint *joint = CreateJointAt(objA, objB, pivot);
    if (!joint)
        return nullptr;
    float axisA[3], axisB[3];
    DirectionInBody(objA->body, &axes[0].x, axisA);
    DirectionInBody(objB->body, &axes[0].x, axisB);
    // The second axis, negated, is the swing's reference.
    const float second[3] = {-axes[1].x, -axes[1].y, -axes[1].z};
    float referenceA[3], referenceB[3];
    DirectionInBody(objA->body, second, referenceA);
    DirectionInBody(objB->body, second, referenceB);
    // The limits can only be narrowed to kSwingLimit, never widened: -2.0 and 0.5 become -1.2 and
    // 0.5.
    float lower = mins[0] < -kSwingLimit ? -kSwingLimit : mins[0];
    float upper = maxs[0] > kSwingLimit ? kSwingLimit : maxs[0];
    VT_JointSetSwing(joint, axisA, axisB, referenceA, referenceB, lower, upper);
    // Every further cone is centred on the first limit axis.
    for (int i = 1; i < count; ++i)
        VT_JointAddCone(joint, axisA, (maxs[i] - mins[i]) * 0.5f);
    return joint;
}

// Body B comes first in the parameters, but the library call takes A first. The pivot belongs to
// A's frame, so swapping the arguments would anchor the constraint in the wrong place.
VT_PointConstraint *Phys_CreatePointConstraint(VT_Body *bodyB, VT_Body *bodyA, const float *pivot)
{
    VT_PointConstraint *point = VT_CreatePointConstraint(bodyA, bodyB, 1);
    if (!point)
    {
        Com_PrintWarning(CON_CHANNEL_PHYSICS, "Physics: Out of point constraints\n");
        return nullptr;
    }
    float world[3], anchorB[3];
    PointInWorld(bodyA, pivot, world);
    PointInBody(bodyB, world, anchorB);
    VT_PointSetAnchors(point, pivot, anchorB);
    return point;
}

// Parameters are ordered as in Phys_CreatePointConstraint, and pivot, axis and reference are all
// in A's frame.
VT_HingeConstraint *Phys_CreateHingeConstraint(VT_Body *bodyB, VT_Body *bodyA, const float *pivot, const float *axis,
                                               const float *reference, float friction, float minAngle, float maxAngle)
{
    VT_HingeConstraint *hinge = VT_CreateHingeConstraint(bodyA, bodyB, 1);
    if (!hinge)
    {
        Com_PrintWarning(CON_CHANNEL_PHYSICS, "Physics: Out of hinge constraints\n");
        return nullptr;
    }
    float world[3], pivotB[3], axisB[3], referenceB[3];
    PointInWorld(bodyA, pivot, world);
    PointInBody(bodyB, world, pivotB);
    // Axis and reference are turned only, without the position that the pivot needs.
    DirectionFromAToB(bodyA, bodyB, axis, axisB);
    DirectionFromAToB(bodyA, bodyB, reference, referenceB);
    VT_HingeSetup(hinge, pivot, pivotB, axis, axisB, reference, referenceB, minAngle, maxAngle, friction);
    return hinge;
}

VT_ActuatorConstraint *Phys_CreateActuatorConstraint(VT_Body *bodyA, VT_Body *bodyB, float power)
{
    VT_ActuatorConstraint *actuator = VT_CreateActuatorConstraint(bodyA, bodyB, 1);
    if (!actuator)
    {
        Com_PrintWarning(CON_CHANNEL_PHYSICS, "Physics: Out of actuator constraints\n");
        return nullptr;
    }
    // The rotation between the two bodies now is what the actuator holds.
    VT_Transform relative;
    // Starting from identity gives the whole transform defined values before the rotation is
    // worked out.
    PhysMat44_Identity(relative);
    PhysMat44_MultiplyRotationTransposed(bodyA->transform, bodyB->transform, relative);
    // Scaling by mass makes the same power act alike on light and heavy bodies: an inverse mass of
    // 0.02 is a mass of 50, so power 10 becomes 500. An inverse mass of 0 marks an immovable body
    // and gives 0 here, which avoids the division and leaves the actuator with no strength.
    float massA = bodyA->invMass > 0.0f ? 1.0f / bodyA->invMass : 0.0f;
    VT_ActuatorSetup(actuator, power * massA, relative);
    return actuator;
}
