// The physics vehicle's body and wheels from its parameter block: the
// chassis body with its mass properties, one wheel constraint per wheel bone
// found, and the drive values the controller starts from.
#include "vehicles/veh_nitrous_local.h"

#include <math.h>
#include <string.h>

// Turns a parameter block into a simulated vehicle. NitrousVeh_CreateBody picks a chassis shape,
// makes the physics object and hands over to NitrousVeh_ApplyParams, which sets mass, inertia and
// centre of mass, then the wheels, then the drive values. NitrousVeh_ApplyParams can also be
// called first: without a body it goes to NitrousVeh_CreateBody, which calls it back once the body
// exists. Everything is measured from the shifted centre of mass, so the offset has to be known
// before any wheel is mounted.
const NitrousWheelSlot nitrous_wheelSlots[NITROUS_WHEEL_COUNT] = {
    {"tag_wheel_front_left", true, false, {true, false, true}},
    {"tag_wheel_front_right", true, false, {true, false, true}},
    {"tag_wheel_back_left", false, true, {false, true, true}},
    {"tag_wheel_back_right", false, true, {false, true, true}},
    {"tag_wheel_middle_left", true, false, {false, false, true}},
    {"tag_wheel_middle_right", true, false, {false, false, true}},
};

namespace
{
const float kDegToRad = 0.017453292f;
const float kWheeledMaxAngularSpeed = 10.0f;
const float kBodyBounce = 0.5f;
const float kBodyFriction = 1.0f;

// ReadWheelPoses leaves the translation row at zero when the tag isn't found, so an all-zero
// position stands for a missing bone. A bone lying exactly on the model's origin counts as missing
// too.
bool HasBone(const NitrousVehicle *veh, int slot)
{
    const float *t = veh->wheelPose[slot].m[3];
    return t[0] != 0.0f || t[1] != 0.0f || t[2] != 0.0f;
}

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// 2 x (1 - |x| / wheelbase), the share of the chassis a wheel at x carries.
float AxleWeight(float mountX, float wheelbase)
{
    // With a wheelbase of 120, a wheel 60 from the centre of mass gets 2 x (1 - 0.5) = 1, and one
    // at 30 gets 1.5. The clamp keeps a wheel mounted further out than the wheelbase at 0 rather
    // than negative, and a zero wheelbase gives 2 without dividing.
    const float ratio = wheelbase > 0.0f ? fabsf(mountX) / wheelbase : 0.0f;
    return 2.0f * (1.0f - Clamp01(ratio));
}

// The chassis box: the block's own when it gives one, else the body's shape.
void ChassisBox(const NitrousVehicle *veh, float *mins, float *maxs)
{
    const NitrousParams *p = NitrousVeh_Params(veh);
    // A minimum x of exactly 0 means the block gives no box. The block's values are still copied,
    // zero or not, when there is no shape to fall back on.
    if (p->bboxMin[0] != 0.0f || !veh->body || !veh->body->geom)
    {
        memcpy(mins, p->bboxMin, sizeof(p->bboxMin));
        memcpy(maxs, p->bboxMax, sizeof(p->bboxMax));
        return;
    }
    memcpy(mins, veh->body->geom->local_mins, 3 * sizeof(float));
    memcpy(maxs, veh->body->geom->local_maxs, 3 * sizeof(float));
}

// The shape's offset from the body moves the body's centre of mass; the
// entity's origin stays where it was.
void SetMassCentre(NitrousVehicle *veh, const float *offset)
{
    PhysObj *obj = veh->body;
    Axis3 axis;
    Vec3 origin;
    Phys_ObjGetTransform(obj, axis, origin);
    for (int i = 0; i < 3; ++i)
        obj->geomOffset[3][i] = offset[i];
    // The body sits at its centre of mass, so the offset is rotated into world space and
    // subtracted from the origin. An offset of -20 along forward puts the body 20 ahead of the
    // entity's origin, while the shape, shifted by -20 in body space, stays in place.
    VT_Body *body = obj->body;
    for (int c = 0; c < 3; ++c)
    {
        float rotated = 0.0f;
        for (int r = 0; r < 3; ++r)
            rotated += offset[r] * body->transform[r][c];
        body->transform[3][c] = origin[c] - rotated;
    }
}

// Bone positions are relative to the model's origin; adding the offset makes them relative to the
// centre of mass. The mount is then raised: a radius of 15 and a suspAdj of 5 put it 10 above the
// bone.
void WheelMount(const NitrousVehicle *veh, int slot, const float *comOffset, float *mount)
{
    const NitrousParams *p = NitrousVeh_Params(veh);
    const float *t = veh->wheelPose[slot].m[3];
    for (int i = 0; i < 3; ++i)
        mount[i] = t[i] + comOffset[i];
    mount[2] += p->wheelRadius - p->suspAdj;
}

phys_gjk_geom *ChassisGeom(NitrousVehicle *veh)
{
    const uint32_t owner = (uint32_t)(uintptr_t)veh;
    if (veh->model)
        return Phys_CreateModelGeom(veh->model, owner, 0);
    // No model to take a shape from: the block's box, else a 10-unit cube.
    const NitrousParams *p = NitrousVeh_Params(veh);
    float mins[3] = {-5.0f, -5.0f, -5.0f}, maxs[3] = {5.0f, 5.0f, 5.0f};
    // The box is used only if it has a positive extent on all three axes; otherwise the cube set
    // above stays.
    if (p->bboxMin[0] != 0.0f && p->bboxMin[0] < p->bboxMax[0] && p->bboxMin[1] < p->bboxMax[1] &&
        p->bboxMin[2] < p->bboxMax[2])
    {
        memcpy(mins, p->bboxMin, sizeof(mins));
        memcpy(maxs, p->bboxMax, sizeof(maxs));
    }
    return Phys_CreateBoxGeomFromBounds(maxs, mins, owner, 0, 0);
}
}   // namespace

const NitrousParams *NitrousVeh_Params(const NitrousVehicle *veh)
{
    return veh->params ? veh->params : &veh_defaultPhysicsParams;
}

float NitrousVeh_Mass(const NitrousVehicle *veh)
{
    return NitrousVeh_Params(veh)->bodyMass;
}

// A slot outside the table gets no flags, and a traction type outside the three known ones leaves
// the wheel undriven instead of reading past driven[]. A back wheel under back traction is braked,
// hand-braked and driven; on a tank it steers as well.
uint32_t NitrousVeh_WheelRoleFlags(int slot, int tractionType, bool tank)
{
    if (slot < 0 || slot >= NITROUS_WHEEL_COUNT)
        return 0;
    const NitrousWheelSlot &s = nitrous_wheelSlots[slot];
    uint32_t flags = NITROUS_WHEEL_BRAKED;
    if (s.steers || tank)
        flags |= NITROUS_WHEEL_STEERS;
    if (s.handBrake)
        flags |= NITROUS_WHEEL_HAND_BRAKE;
    if (tractionType >= VEH_TRACTION_FRONT && tractionType <= VEH_TRACTION_ALL && s.driven[tractionType])
        flags |= NITROUS_WHEEL_DRIVEN;
    return flags;
}

void NitrousVeh_CreateBody(NitrousVehicle *veh)
{
    // Cleared up front and set again if creation fails, because NitrousVeh_DestroyBody returns at
    // once while this flag is set.
    veh->flags &= ~NITROUS_FLAG_NO_BODY;
    const NitrousParams *p = NitrousVeh_Params(veh);
    phys_gjk_geom *geom = ChassisGeom(veh);
    PhysCreateDesc desc = {};
    desc.origin = veh->spawnOrigin;
    AnglesToAxis(veh->spawnAngles, desc.axis);
    desc.mass = p->bodyMass;
    desc.friction = kBodyFriction;
    desc.bounce = kBodyBounce;
    desc.time = physTime;
    desc.ownerId = -1;
    const float gravity = phys_gravity ? phys_gravity->current.value : -800.0f;
    // Gravity is negative, so the negative factor makes this an upward force. At -800 it is about
    // 720, a little less than gravity, or about 880, more than gravity, when the block has a
    // buoyancy box.
    desc.floatForce = (int)(gravity * (p->buoyancyBoxMin[0] != 0.0f ? -1.1f : -0.9f));
    PhysObj *obj = geom ? Phys_ObjCreateFromDesc(&desc, PHYS_OBJ_KIND_GENERAL, geom) : nullptr;
    if (!obj)
    {
        veh->flags |= NITROUS_FLAG_NO_BODY;
        return;
    }
    // Must be set before NitrousVeh_ApplyParams below, which would otherwise find no body and call
    // back into this function without end.
    veh->body = obj;
    obj->vehicle = veh;
    Phys_MarkVehicleGeom(obj->geom);
    VT_Body *body = obj->body;
    body->gravityReference[0] = body->gravityReference[1] = 0.0f;
    body->gravityReference[2] = gravity;
    NitrousVeh_ApplyParams(nullptr, veh, 1);
    veh->flags |= NITROUS_FLAG_BODY_CREATED;
    // Drops any command left from before this body. The zeroed one is marked as pending, so the
    // next NitrousVeh_ApplyInput works from neutral input.
    memset(&veh->lastCmd, 0, sizeof(veh->lastCmd));
    veh->cmdLocalClient = 0;
    veh->hasCmd = 1;
}

void NitrousVeh_EnsureBody(NitrousVehicle *veh)
{
    veh->flags |= NITROUS_FLAG_STEPPED;
    // A failed creation leaves the body null, so it is tried again on the next call.
    if (!veh->body)
        NitrousVeh_CreateBody(veh);
    if (veh->body && veh->body->body)
        veh->body->body->flags |= VT_BODY_KEEP_AWAKE;
}

// A null params keeps the block the record already has and applies its values again. Pass a
// nonzero makeWheels only for a body that has no wheels yet: it creates new constraints and
// overwrites the stored pointers, while zero sets up the existing ones again.
void NitrousVeh_ApplyParams(const NitrousParams *params, NitrousVehicle *veh, int makeWheels)
{
    if (params)
        veh->params = params;
    if (!veh->body)
    {
        NitrousVeh_CreateBody(veh);
        return;
    }
    const NitrousParams *p = NitrousVeh_Params(veh);
    const float mass = p->bodyMass;
    VT_Body *body = veh->body->body;

    float mins[3], maxs[3], size[3], offset[3];
    ChassisBox(veh, mins, maxs);
    for (int i = 0; i < 3; ++i)
    {
        size[i] = maxs[i] - mins[i];
        // Minus the wanted centre of mass: a box from -20 to 60 has its middle at 20, so with no
        // massCenterOffset the offset is -20, and a wheel bone at x 50 ends up at 30.
        offset[i] = -((mins[i] + maxs[i]) * 0.5f + p->massCenterOffset[i]);
    }
    float inertia[3], volume;
    VT_BoxMassProperties(size, inertia, &volume);
    // Dividing by the volume and multiplying by the mass scales the box's inertia to the vehicle's
    // real mass. A flat or empty box has no volume and gets zero inertia instead of a division by
    // zero.
    for (float &component : inertia)
        component = volume > 0.0f ? component / volume * mass : 0.0f;
    SetMassCentre(veh, offset);
    const bool tank = (veh->flags & NITROUS_FLAG_TANK) != 0;
    // This limit is an angular speed in radians per second; a tank's rotRate of 90 degrees becomes
    // about 1.57.
    body->maxSpeed = tank && veh->info ? veh->info->rotRate * kDegToRad : kWheeledMaxAngularSpeed;
    VT_SetMass(body, mass);
    VT_SetInertia(body, inertia);

    float mount[NITROUS_WHEEL_COUNT][3];
    for (int slot = 0; slot < NITROUS_WHEEL_COUNT; ++slot)
        WheelMount(veh, slot, offset, mount[slot]);
    const float *front = veh->wheelPose[0].m[3], *back = veh->wheelPose[2].m[3];
    const float bx = front[0] - back[0], by = front[1] - back[1], bz = front[2] - back[2];
    // Straight-line distance between the left front and left back bones. It serves only to weight
    // the springs; the wheelbase stored below is measured along x between axle midpoints.
    const float boneBase = sqrtf(bx * bx + by * by + bz * bz);
    static const float kDown[3] = {0.0f, 0.0f, -1.0f};
    static const float kAxle[3] = {0.0f, 1.0f, 0.0f};
    for (int slot = 0; slot < NITROUS_WHEEL_COUNT; ++slot)
    {
        if (!HasBone(veh, slot))
        {
            veh->wheel[slot] = nullptr;
            continue;
        }
        VT_WheelConstraint *wheel = makeWheels ? VT_CreateWheelConstraint(body, nullptr, 1) : veh->wheel[slot];
        veh->wheel[slot] = wheel;
        if (!wheel)
            continue;
        const float w = AxleWeight(mount[slot][0], boneBase);
        // Spring and damper strengths scale with the mass and the wheel's share of it, so one
        // block's ratios hold for light and heavy chassis alike.
        const float setup[8] = {p->wheelRadius,          p->tireFricFwd,   p->tireFricSide,
                                p->suspSpringK * mass * w, p->suspDampK * mass * w, p->suspHardLimit,
                                p->rollStability,        p->rollStability};
        VT_WheelSetup(wheel, mount[slot], kDown, kAxle, setup);
        wheel->flags |= NitrousVeh_WheelRoleFlags(slot, p->tractionType, tank);
    }

    veh->maxSpeed = p->maxSpeed;
    veh->engineForce = p->accel * mass;
    veh->handBrakeDamping = p->tireDampHand * mass;
    veh->brakeDamping = p->tireDampBrake * mass;
    veh->coastDamping = p->tireDampCoast * mass;
    veh->wheelRadius = p->wheelRadius;
    veh->steerAngleMax = p->steerAngleMax;
    veh->steerSpeed = p->steerSpeed;
    veh->frontAxleX = (mount[0][0] + mount[1][0]) * 0.5f;
    veh->frontAxleY = (mount[0][1] + mount[1][1]) * 0.5f;
    veh->frontAxleZ = (mount[0][2] + mount[1][2]) * 0.5f;
    // Front wheels at x 50 and back wheels at -70 give 120. The centre of mass offset is in both
    // terms and cancels out.
    veh->wheelbase = veh->frontAxleX - (mount[2][0] + mount[3][0]) * 0.5f;
    veh->steer = 0.0f;
    veh->steerAngle = 0.0f;
    veh->controlFlags = 0;
    veh->forwardSpeed = 0.0f;

    if (veh->upright)
    {
        veh->upright->limit1 = p->rollResistance * mass;
        veh->upright->limit2 = p->uprightStrength * mass;
        NitrousVeh_UpdateUpright(veh);
    }
}
