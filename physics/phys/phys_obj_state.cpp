// Physics objects' poses and forces: the pose to draw between two steps,
// placing objects, impulses and bullet hits, the saved creation record, the
// per-object work before each step and the presets of surface types.
#include "physics/phys/phys_obj_local.h"

#include <math.h>
#include <string.h>

#include "core/core.h"

namespace
{
// Moves poses and forces between the game and the simulated bodies. An object's pose is its body
// transform times geomOffset, so the functions that read a pose apply the offset and those that
// place an object take it out again. Phys_PreStepAll belongs before each step: it stores the
// current pose in prevOrigin and prevAxis, from which Phys_ObjGetInterpolatedState blends by
// physFraction, and adds drag to the body's force and torque.
constexpr float kMaxPreStepSeconds = 0.1f;
constexpr float kMaxDragAngularSpeed = 8.0f;

float SettingFloat(const Dvar *dvar, float fallback)
{
    return dvar ? dvar->current.value : fallback;
}

void AxisOf(const VT_Transform transform, Axis3 &axis, Vec3 &origin)
{
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            axis[r][c] = transform[r][c];
        origin[r] = transform[3][r];
    }
}

// Water: kinematic bodies only splash; vehicles float on their buoyancy box.
void UpdateBuoyancy(PhysObj *obj, float seconds)
{
    VT_Body *body = obj->body;
    // A vehicle for which phys_vehicleWater returns false is treated like an object without one
    // and gets the plain object buoyancy.
    if (body->flags & VT_BODY_KINEMATIC)
        Phys_KinematicWaterEntry(body);
    else if (PhysVehicleWater water; obj->vehicle && phys_vehicleWater(obj->vehicle, &water))
        Phys_VehicleBuoyancy(body, seconds, water.buoyancyMins, water.buoyancyMaxs);
    else
        Phys_ObjBuoyancy(obj, body, seconds);
}

void PreStepList(PhysObjList *list, float seconds)
{
    // nextInKind is read after the pre-step returns, so the pre-step must not take the object off
    // its list: unlinking clears that pointer and would end the walk early.
    for (PhysObj *obj = list->head; obj; obj = obj->nextInKind)
        Phys_ObjPreStep(obj, seconds);
}
}   // namespace

void Phys_ObjMakeTransform(const Axis3 &axis, const Vec3 &origin, VT_Transform out)
{
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            out[r][c] = axis[r][c];
        out[r][3] = 0.0f;
        out[3][r] = origin[r];
    }
    out[3][3] = 1.0f;
}

void Phys_BodyWorldInertiaTimes(const VT_Body *body, const float *w, float *out)
{
    // Cleared before w is read, so out must not be the same array as w.
    out[0] = out[1] = out[2] = 0.0f;
    for (int r = 0; r < 3; ++r)
    {
        float local = w[0] * body->transform[r][0] + w[1] * body->transform[r][1] + w[2] * body->transform[r][2];
        // The body stores inverse moments, so dividing multiplies by the moment: 2 along an axis
        // with an inverse of 0.25 gives 8. An inverse of 0 has no finite moment; that axis adds
        // nothing and the division is avoided.
        float moment = body->invInertia[r] > 0.0f ? local / body->invInertia[r] : 0.0f;
        for (int c = 0; c < 3; ++c)
            out[c] += moment * body->transform[r][c];
    }
}

void Phys_ObjCurrentTransform(const PhysObj *obj, VT_Transform out)
{
    PhysMat44_Multiply(obj->body->transform, obj->geomOffset, out);
}

void Phys_ObjGetTransform(const PhysObj *obj, Axis3 &axis, Vec3 &origin)
{
    VT_Transform current;
    Phys_ObjCurrentTransform(obj, current);
    AxisOf(current, axis, origin);
}

void Phys_ObjGetPrevState(const PhysObj *obj, Vec3 &origin, Axis3 &axis)
{
    origin = obj->prevOrigin;
    axis = obj->prevAxis;
}

void Phys_ObjGetInterpolatedState(const PhysObj *obj, Vec3 &origin, Quat &rotation)
{
    Axis3 axis;
    Vec3 current;
    Phys_ObjGetTransform(obj, axis, current);
    // Without a step length of at least 1 ms there is nothing to blend over, so the current pose
    // is returned.
    if (!phys_msecstep || phys_msecstep->current.integer < 1)
    {
        origin = current;
        AxisToQuat(axis, rotation);
        return;
    }
    float f = physFraction;
    // From 10 to 20 with a fraction of 0.25 this gives 12.5.
    for (int i = 0; i < 3; ++i)
        origin[i] = obj->prevOrigin[i] + (current[i] - obj->prevOrigin[i]) * f;
    Quat prev, now;
    AxisToQuat(obj->prevAxis, prev);
    AxisToQuat(axis, now);
    // q and -q are the same turn: blend towards the one nearer, the short way.
    float dot = prev.x * now.x + prev.y * now.y + prev.z * now.z + prev.w * now.w;
    // If prev is (0, 0, 0, 1) and now is (0, 0, 0, -1), the dot is -1 and the flip keeps the blend
    // at prev; unflipped, it would pass through zero length halfway.
    float sign = dot >= 0.0f ? 1.0f : -1.0f;
    for (int i = 0; i < 4; ++i)
        rotation[i] = prev[i] + (sign * now[i] - prev[i]) * f;
    // A straight blend of two unit quaternions is shorter than one between its ends, so it is
    // brought back to unit length.
    Vec4Normalize(rotation);
}

void Phys_ObjSetPose(const Quat &rotation, PhysObj *obj, const Vec3 &origin)
{
    Axis3 axis;
    UnitQuatToAxis(rotation, axis);
    // The previous pose is set too, so the object is drawn at the new place at once and does not
    // slide there from the old one. Velocities are left as they are.
    obj->prevOrigin = origin;
    obj->prevAxis = axis;
    VT_Body *body = obj->body;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            body->transform[r][c] = axis[r][c];
    }
    // The body sits at the geometry's centre: origin minus the offset turned
    // into the world.
    for (int c = 0; c < 3; ++c)
    {
        float rotated = 0.0f;
        for (int r = 0; r < 3; ++r)
            rotated += obj->geomOffset[3][r] * axis[r][c];
        body->transform[3][c] = origin[c] - rotated;
    }
}

// Only for objects with a kinematic body, because of the cast below. Any rotation is reset to
// identity.
void Phys_ObjSetPosition(PhysObj *obj, const Vec3 &origin)
{
    Axis3 identity = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
    Vec3 at = {origin.x - obj->geomOffset[3][0], origin.y - obj->geomOffset[3][1], origin.z - obj->geomOffset[3][2]};
    VT_Transform transform;
    Phys_ObjMakeTransform(identity, at, transform);
    VT_SetKinematicTransform((VT_KinematicBody *)obj->body, transform);
}

// Pairs the pose stored at the last pre-step with the body's present velocities. Kind and shape
// are not in the record, so whoever passes it to Phys_ObjCreateFromDesc must supply both.
void Phys_ObjSaveState(PhysCreateDesc *desc, const PhysObj *obj)
{
    desc->origin = obj->prevOrigin;
    desc->axis = obj->prevAxis;
    for (int i = 0; i < 3; ++i)
    {
        desc->velocity[i] = obj->body->linearVelocity[i];
        desc->angularVelocity[i] = obj->body->angularVelocity[i];
    }
    desc->mass = obj->mass;
    desc->friction = obj->friction;
    desc->bounce = obj->bounce;
    desc->time = physTime;
    desc->presetKind = obj->presetKind;
    desc->ownerId = obj->ownerId;
    desc->floatForce = obj->floatForce;
    desc->waterState = obj->waterState;
}

void Phys_ObjApplyImpulse(const Vec3 &impulse, const Vec3 &point, PhysObj *obj)
{
    const float force[3] = {impulse.x * 0.001f, impulse.y * 0.001f, impulse.z * 0.001f};
    const float at[3] = {point.x, point.y, point.z};
    VT_ApplyForceAtPoint(obj->body, force, at, 1.0f);
}

void Phys_ObjBulletImpact(PhysObj *obj, const Vec3 &direction, const Vec3 &hitPoint, float force, float scale)
{
    // The upward bias goes in before normalising, so it tilts the push without strengthening it:
    // (1, 0, 0) with 0.5 becomes about (0.89, 0, 0.45). If the two cancel, the length is 0 and no
    // force results.
    float d[3] = {direction.x, direction.y, direction.z + SettingFloat(phys_bulletUpBias, 0.5f)};
    float length = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (length > 0.0f)
    {
        for (float &component : d)
            component /= length;
    }
    // Pushing further out from the centre than the hit gives more spin.
    float spin = SettingFloat(phys_bulletSpinScale, 3.0f);
    const float *centre = obj->body->transform[3];
    float p[3], f[3];
    float amount = force * scale * 0.001f;
    for (int i = 0; i < 3; ++i)
    {
        // With a scale of 3, a hit 2 units from the centre is applied 8 units out, so the same
        // force has four times the lever arm.
        p[i] = hitPoint[i] + (hitPoint[i] - centre[i]) * spin;
        f[i] = d[i] * amount;
    }
    VT_ApplyForceAtPoint(obj->body, f, p, 1.0f);
}

void Phys_ObjPreStep(PhysObj *obj, float seconds)
{
    if (!obj || !obj->body)
        return;
    // A long frame counts as 0.1 seconds at most, for drag, buoyancy and the timers alike.
    if (seconds > kMaxPreStepSeconds)
        seconds = kMaxPreStepSeconds;
    if (phys_drawCollisionObj && phys_drawCollisionObj->current.enabled)
        Phys_DrawObjGeom(obj);

    // Taken before the step moves the body, so it becomes the start of the next blend.
    VT_Transform current;
    Phys_ObjCurrentTransform(obj, current);
    AxisOf(current, obj->prevAxis, obj->prevOrigin);

    VT_Body *body = obj->body;
    // Kinematic bodies get no drag, and their two timers do not advance here.
    if (body->flags & VT_BODY_KINEMATIC)
    {
        UpdateBuoyancy(obj, seconds);
        return;
    }

    // Scaled by mass, so heavy and light objects lose speed at the same rate. It is added to
    // body->force, which may already hold other forces for this step.
    float linear = -(obj->mass * SettingFloat(phys_dragLinear, 0.03f) * seconds);
    for (int i = 0; i < 3; ++i)
        body->force[i] += body->linearVelocity[i] * linear;

    float w[3] = {body->angularVelocity[0], body->angularVelocity[1], body->angularVelocity[2]};
    float squared = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
    if (squared > kMaxDragAngularSpeed * kMaxDragAngularSpeed)
    {
        // Only the copy used for drag is limited: at a spin of 16 it is halved to 8, while the
        // body keeps its own speed.
        float s = kMaxDragAngularSpeed / sqrtf(squared);
        for (float &component : w)
            component *= s;
    }
    float momentum[3];
    // Drag works on angular momentum, so the slowing does not depend on the object's shape or
    // size.
    Phys_BodyWorldInertiaTimes(body, w, momentum);
    float angular = -(SettingFloat(phys_dragAngular, 0.5f) * seconds);
    for (int i = 0; i < 3; ++i)
        body->torque[i] += momentum[i] * angular;

    UpdateBuoyancy(obj, seconds);
    obj->impactTimer += seconds;
    obj->priorityTimer += seconds;
    Phys_ObjUpdatePriority(obj);
}

void Phys_PreStepAll(float seconds)
{
    for (PhysObjList &list : physObjLists)
        PreStepList(&list, seconds);
}

int Phys_InitSurfaceParams(PhysPreset *preset, int surfaceType, const Vec3 &extents)
{
    // Light materials weigh less for their size.
    float factor = 1.0f;
    if (surfaceType == 16)
        factor = 0.3f;   // plaster
    else if (surfaceType == 21)
        factor = 0.5f;   // wood
    else if (surfaceType == 24)
        factor = 0.25f;   // plastic
    else if (surfaceType == 25)
        factor = 0.6f;   // rubber
    else if (surfaceType == 26)
        factor = 0.2f;   // cushion
    else if (surfaceType == 27)
        factor = 0.15f;   // fruit
    // Extents of 10, 20 and 30 in wood give 60 * 0.5 = 30, a mass of 0.03. The limits keep the
    // mass between 0.001 and 1, even for zero extents.
    float s = (extents.x + extents.y + extents.z) * factor;
    if (s <= 1.0f)
        s = 1.0f;
    else if (s >= 1000.0f)
        s = 1000.0f;
    preset->mass = s * 0.001f;
    preset->bounce = 0.25f;
    preset->friction = 1.0f;
    preset->bulletForceScale = 1.0f;
    preset->explosiveForceScale = 1.0f;
    // Plaster is light too, but does not float.
    preset->canFloat = (surfaceType == 21 || (surfaceType >= 24 && surfaceType <= 27)) ? 1 : 0;
    preset->gravityScale = surfaceType == 8 ? 0.3f : 1.0f;   // foliage
    preset->kind = 0;
    return preset->canFloat;
}
