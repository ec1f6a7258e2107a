// Ragdoll bodies and their simulation: the animated pose captured from the
// display object, one capsule body per definition bone jointed to its
// parent, start velocities from the last two animated frames, the check
// against the level, poses read back, joints stiffening, bullet and
// explosion pushes, the test for rest, and the bones written back into the
// skeleton.
#include "physics/physics.h"
#include "physics/ragdoll/ragdoll_local.h"

#include <math.h>
#include <string.h>

#include "animation/animation.h"
#include "clientgame/clientgame.h"
#include "collision/collision.h"
#include "core/core.h"

namespace
{
constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kMaxStartSpeed = 600.0f;
constexpr float kMaxStartRise = 50.0f;
// Compared with the mean vertical velocity of a ragdoll's bodies, so one fast limb cannot end the
// simulation by itself.
constexpr float kFallingSpeed = -1600.0f;
// A body lower than this counts as resting in Ragdoll_IsFinished, so a ragdoll that dropped out of
// the level can still come to its end.
constexpr float kLostDepth = -10000.0f;
constexpr float kRestShare = 0.75f;
constexpr int kRestMsec = 250;
constexpr float kFloatingDampFactor = 0.01f;
constexpr float kHingeFrictionScale = 15.0f;
// Applied to queued pushes and explosion forces alike before they reach VT_ApplyForceAtPoint.
constexpr float kForceScale = 0.001f;
constexpr int kSnapPasses = 100;
constexpr float kSnapTolerance = 1e-5f;
constexpr int kWorldMask = 0x280E491;
constexpr float kPullIn = 0.8f;
constexpr float kRootLift = 6.0f;

// Clamps the record's count to the bone array, so loops bounded by it stay inside bones[] and a
// negative count means no bones.
int BoneCountOf(const RagdollBody *r)
{
    return r->boneCount < 0 ? 0 : (r->boneCount > RAGDOLL_MAX_BONES ? RAGDOLL_MAX_BONES : r->boneCount);
}

int JointCountOf(const RagdollBody *r)
{
    return r->jointCount < 0 ? 0 : (r->jointCount > RAGDOLL_MAX_JOINTS ? RAGDOLL_MAX_JOINTS : r->jointCount);
}

// a then b: the rotation of b applied first.
Quat QuatProduct(const Quat &a, const Quat &b)
{
    return Quat{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// A quaternion of length zero, such as a pose entry that was never filled, becomes the identity
// instead of a division by zero.
Quat Normalised(Quat q)
{
    float lengthSq = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (lengthSq <= 0.0f)
        return Quat{0.0f, 0.0f, 0.0f, 1.0f};
    float inv = 1.0f / sqrtf(lengthSq);
    return Quat{q.x * inv, q.y * inv, q.z * inv, q.w * inv};
}

// Expects a unit quaternion, since the rotation goes through UnitQuatToAxis; callers with other
// input normalise first.
Vec3 Rotate(const Quat &q, const Vec3 &v)
{
    Axis3 axis;
    UnitQuatToAxis(q, axis);
    return Vec3{v.x * axis[0][0] + v.y * axis[1][0] + v.z * axis[2][0],
                v.x * axis[0][1] + v.y * axis[1][1] + v.z * axis[2][1],
                v.x * axis[0][2] + v.y * axis[1][2] + v.z * axis[2][2]};
}

// Takes a vector from the local frame whose axes are the rows of axis into the frame those rows
// are written in. No translation is added; callers add the origin themselves.
Vec3 AlongAxis(const Axis3 &axis, const Vec3 &v)
{
    Vec3 out;
    for (int j = 0; j < 3; ++j)
        out[j] = v.x * axis[0][j] + v.y * axis[1][j] + v.z * axis[2][j];
    return out;
}

// With flat set the height difference is ignored, which turns a sphere test into one against an
// upright cylinder.
float DistanceSq(const Vec3 &a, const Vec3 &b, bool flat)
{
    float dx = a.x - b.x, dy = a.y - b.y, dz = flat ? 0.0f : a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

Vec3 BodyPosition(const PhysObj *obj)
{
    const float *t = obj->body->transform[3];
    return Vec3{t[0], t[1], t[2]};
}

// Moves the point by up to one unit on each axis. Both callers apply a force there, so the lever
// arm varies and equal pushes do not turn every body alike.
Vec3 Jittered(const Vec3 &p)
{
    Vec3 out = p;
    for (int j = 0; j < 3; ++j)
        out[j] += Com_RandomRange(-1.0f, 1.0f);
    return out;
}

// A zero vector is left as it is, which covers an explosion centred exactly on a body.
void Normalise(Vec3 &v)
{
    float length = sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length > 0.0f)
        v = Vec3{v.x / length, v.y / length, v.z / length};
}

PhysPreset BonePreset(const RagdollBoneDef *def)
{
    PhysPreset preset = {};
    preset.name = "ragdoll_bone";
    preset.kind = 0;
    preset.mass = def->mass;
    preset.friction = def->friction;
    preset.bounce = 0.0f;
    preset.bulletForceScale = 1.0f;
    preset.explosiveForceScale = 1.0f;
    preset.sndAliasPrefix = "";
    preset.gravityScale = 1.0f;
    return preset;
}

// False for name 0, for a name the display object lacks, and for index 255, which the record
// reserves as RAGDOLL_NO_BONE. The index is meaningful only when this returns true.
bool BoneIndexOf(const DObj *obj, uint16_t name, uint8_t *index)
{
    *index = DOBJ_BONE_UNKNOWN;
    return name != 0 && DObjGetBoneIndex(obj, name, index) && *index != RAGDOLL_NO_BONE;
}

// Creates the capsule body of bone i in the model's base pose, placed at the entity;
// Ragdoll_SetBodyPoses moves it to the captured pose later. A bone the model lacks is no failure:
// it is marked RAGDOLL_NO_BONE, gets no body and the result is still true. False means that the
// display object, definition or entity was not found or the body could not be made, and it stops
// the whole build.
bool CreateBoneBody(RagdollBody *r, int i)
{
    const RagdollDef *def = Ragdoll_DefOf(r);
    DObj *obj = Ragdoll_GetDObj(r);
    Vec3 entityOrigin, entityAngles;
    if (!obj || !def || !Ragdoll_GetEntityPose(r, &entityOrigin, &entityAngles))
        return false;
    RagdollBone *bone = &r->bones[i];
    const RagdollBoneDef *boneDef = &def->bones[i];
    // Null is how the other functions recognise a bone without a body, so it has to hold on the
    // early returns below.
    bone->obj = nullptr;
    uint8_t index;
    if (!BoneIndexOf(obj, boneDef->name1Id, &index))
    {
        bone->dobjBone1 = bone->dobjBone2 = RAGDOLL_NO_BONE;
        return true;
    }
    bone->dobjBone1 = index;
    // Stays 0 for a bone with a single end. Whether there is a second end is told by the
    // definition's name2Id, not by this value.
    bone->dobjBone2 = 0;
    if (boneDef->name2Id)
    {
        if (!BoneIndexOf(obj, boneDef->name2Id, &index))
        {
            // Both ends are needed for a length, so a missing second bone also gives up the first;
            // pose capture and skeleton writing then skip this entry.
            bone->dobjBone1 = bone->dobjBone2 = RAGDOLL_NO_BONE;
            return true;
        }
        bone->dobjBone2 = index;
    }

    // Base pose matrices are relative to the entity. Positions are turned by the entity's axes and
    // moved by its origin, and the entity's rotation stands on the left of the product so that the
    // bone's own rotation is applied first.
    Axis3 entityAxis;
    AnglesToAxis(entityAngles, entityAxis);
    Quat entityQuat;
    AxisToQuat(entityAxis, entityQuat);
    BoneMatrix base;
    DObjGetBasePoseMatrix(&base, obj, bone->dobjBone1);
    Vec3 p1 = AlongAxis(entityAxis, base.trans);
    for (int j = 0; j < 3; ++j)
        p1[j] += entityOrigin[j];
    Quat q1 = Ragdoll_FlipRotation(Normalised(QuatProduct(entityQuat, base.quat)), boneDef->flip != 0);
    Vec3 p2 = p1;
    if (boneDef->name2Id)
    {
        DObjGetBasePoseMatrix(&base, obj, bone->dobjBone2);
        p2 = AlongAxis(entityAxis, base.trans);
        for (int j = 0; j < 3; ++j)
            p2[j] += entityOrigin[j];
    }
    // Measured in the base pose, so the length does not depend on the animation playing at death.
    // It is 0 for a bone with a single end, where p2 equals p1.
    bone->length = sqrtf(DistanceSq(p1, p2, false));
    float halfLength = 0.5f * bone->length;
    // The body's origin sits at the bone's first end, so the capsule's centre is moved half its
    // length away: along the third axis for the root, along the first for the others. Ends 16
    // units apart give a centre of {8, 0, 0}, or {10, 0, 0} for bone 3 with its 2 extra units;
    // bone->length remains 16 in both cases.
    int along = i == 0 ? 2 : 0;
    if (i == 3)
        halfLength += 2.0f;
    bone->capsuleCentre = Vec3{};
    bone->capsuleCentre[along] = halfLength;

    // Ragdoll handle above the low byte, bone index in it: bone 2 of handle 3 gives 0x302.
    const uint32_t userData = ((uint32_t)Ragdoll_HandleOf(r) << 8) | (uint32_t)i;
    phys_gjk_geom *geom = Phys_CreateAxialCapsuleGeom(&bone->capsuleCentre.x, 0, boneDef->radius, halfLength, userData);
    Axis3 axis;
    UnitQuatToAxis(q1, axis);
    PhysPreset preset = BonePreset(boneDef);
    bone->obj = geom ? Phys_ObjCreate(PHYS_OBJ_KIND_RAGDOLL, Vec3{}, &preset, p1, axis, geom, -1) : nullptr;
    if (!bone->obj)
    {
        Com_PrintWarning(CON_CHANNEL_CLIENT, "Ragdoll: Failed to create rigid body\n");
        return false;
    }
    // The sign is the reverse of gravity's, so buoyancy lifts: gravity -800 and buoyancy 0.5 give
    // 400. The cast drops any fraction.
    bone->obj->floatForce = (int)(-(Ragdoll_SettingFloat(phys_gravity, -800.0f) * boneDef->buoyancy));
    return true;
}

// On false, some bodies and forced pairs may already exist; Ragdoll_BuildPhysics releases them.
bool CreateBodies(RagdollBody *r)
{
    if (Phys_ObjCount(PHYS_OBJ_KIND_GENERAL) >= 60)
        Phys_ResetClockProfileOnce();
    const RagdollDef *def = Ragdoll_DefOf(r);
    if (!def)
        return false;
    for (int i = 0; i < BoneCountOf(r); ++i)
    {
        if (!CreateBoneBody(r, i))
            return false;
    }
    // The pairs have to be made before the compound, because they take each body's proxy and the
    // compound loop below sets obj->proxy to null. A pair whose bones have no bodies, or for which
    // no record is left, is skipped and the build goes on.
    for (int p = 0; p < def->pairCount && p < RAGDOLL_MAX_SELF_PAIRS; ++p)
    {
        int a = def->pairs[p].bones[0], b = def->pairs[p].bones[1];
        if (a >= BoneCountOf(r) || b >= BoneCountOf(r) || !r->bones[a].obj || !r->bones[b].obj)
            continue;
        VT_ForcedPair *pair = VT_CreateForcedPair();
        if (!pair)
            continue;
        pair->proxyA = r->bones[a].obj->proxy;
        pair->proxyB = r->bones[b].obj->proxy;
        // New pairs go to the head of the chain that Ragdoll_FreePhysics releases as a whole.
        pair->chainNext = r->forcedPairs;
        r->forcedPairs = pair;
    }
    // Gathers the bodies' proxies under one compound, so the ragdoll stands in the broad phase as
    // a single entry. Unlike a missing pair, a missing compound fails the build.
    VT_CompoundProxy *compound = Phys_CreateCompoundProxy();
    if (!compound)
        return false;
    for (int i = 0; i < BoneCountOf(r); ++i)
    {
        PhysObj *obj = r->bones[i].obj;
        if (!obj || !obj->proxy)
            continue;
        VT_Proxy *part = obj->proxy;
        // The part leaves the broad phase as an entry of its own before it joins the compound.
        // From then on it is released through the compound's parts chain, so the object gives up
        // its pointer.
        VT_SapRemove(part);
        Phys_AddCompoundPart(compound, part);
        obj->proxy = nullptr;
    }
    r->compound = compound;
    VT_SapAdd(VT_AsProxy(compound));
    return true;
}

// Joins the body of a joint's bone to the body of that bone's parent. Each early return leaves the
// slot null, which the users of joints[] test for.
void CreateJoint(RagdollBody *r, int j)
{
    RagdollDef *def = &ragdollDefs[r->defIndex];
    RagdollJointDef *jointDef = &def->joints[j];
    r->joints[j].joint = nullptr;
    int b = jointDef->bone;
    if (b < 0 || b >= BoneCountOf(r) || !r->bones[b].obj)
        return;
    PhysObj *obj = r->bones[b].obj;
    Axis3 axis;
    Vec3 pivot;
    Phys_ObjGetTransform(obj, axis, pivot);
    // A joint defined without limits gets one of 90 degrees either way about its third axis,
    // without friction. The values are written into the definition itself, so later ragdolls using
    // it, and Ragdoll_UpdateJointDamping, read them too.
    if (jointDef->limitCount <= 0)
    {
        jointDef->limitCount = 1;
        jointDef->limitAxis[0] = Vec3{0.0f, 0.0f, 1.0f};
        jointDef->minAngle[0] = -kHalfPi;
        jointDef->maxAngle[0] = kHalfPi;
        jointDef->friction[0] = 0.0f;
    }
    int count = jointDef->limitCount > RAGDOLL_MAX_LIMITS ? RAGDOLL_MAX_LIMITS : jointDef->limitCount;
    // Every axis slot is turned, used or not: a swivel's swing takes the
    // second as its reference even when it has a single limit.
    Vec3 axes[RAGDOLL_MAX_LIMITS];
    // Limit axes are given in the child bone's frame; the joint constructors want them in the
    // world, as the child body stands now.
    for (int l = 0; l < RAGDOLL_MAX_LIMITS; ++l)
        axes[l] = AlongAxis(axis, jointDef->limitAxis[l]);
    // The root has no parent to hang from. A bone whose parent got no body stays unjoined too; no
    // search is made further up the chain.
    int parent = r->bones[b].parent;
    if (parent < 0 || parent >= BoneCountOf(r) || !r->bones[parent].obj)
        return;
    PhysObj *parentObj = r->bones[parent].obj;
    // A hinge uses the first limit alone, and a friction of 2 becomes a damping of 30. A swivel
    // takes all its limits but no friction here; its damping comes from
    // Ragdoll_UpdateJointDamping. Other types make no joint.
    if (jointDef->type == RAGDOLL_JOINT_HINGE)
    {
        r->joints[j].joint = Phys_CreateHingeJoint(obj, parentObj, pivot, axes[0],
                                                   jointDef->friction[0] * kHingeFrictionScale, jointDef->minAngle[0],
                                                   jointDef->maxAngle[0]);
    }
    else if (jointDef->type == RAGDOLL_JOINT_SWIVEL)
    {
        r->joints[j].joint =
            Phys_CreateSwivelJoint(obj, parentObj, pivot, count, axes, jointDef->minAngle, jointDef->maxAngle);
    }
}

// Traces a box of no size, that is a line, against the level. Clear means that it neither starts
// in solid nor stops before the end; the full result stays in trace for callers that need the
// fraction or the kind of failure.
bool TraceClear(const Vec3 &start, const Vec3 &end, TraceResult *trace)
{
    CM_ClearTraceResult(trace);
    const Vec3 zero = {};
    CM_BoxTrace(trace, start, end, zero, zero, 0, kWorldMask);
    return !trace->startsolid && trace->fraction >= 1.0f;
}
}   // namespace

// The half turn is multiplied on the right, hence about the bone's own axis. Doing it twice gives
// -q, the same rotation, so one function serves both to enter the body's frame in
// Ragdoll_SetBodyPoses and to leave it in Ragdoll_ReadPoses.
Quat Ragdoll_FlipRotation(const Quat &q, bool flip)
{
    if (!flip)
        return q;
    return QuatProduct(q, Quat{0.0f, 0.0f, 1.0f, 0.0f});
}

// The speed limit comes first, then the limit on rising; falling has no limit of its own. A move
// of {20, 0, 5} in 50 ms is {400, 0, 100} per second, within 600, and ends as {400, 0, 50}. A time
// of 0 gives no velocity.
Vec3 Ragdoll_StartLinearVelocity(const Vec3 &from, const Vec3 &to, int dt)
{
    if (dt == 0)
        return Vec3{};
    float k = 1000.0f / (float)dt;
    Vec3 v = {(to.x - from.x) * k, (to.y - from.y) * k, (to.z - from.z) * k};
    float lengthSq = v.x * v.x + v.y * v.y + v.z * v.z;
    if (lengthSq > kMaxStartSpeed * kMaxStartSpeed)
    {
        float scale = kMaxStartSpeed / sqrtf(lengthSq);
        v = Vec3{v.x * scale, v.y * scale, v.z * scale};
    }
    if (v.z > kMaxStartRise)
        v.z = kMaxStartRise;
    return v;
}

// Falls with the square of the distance from 1 at the inner radius to 0 at the outer: radii 100
// and 200 give 17500 / 30000, about 0.58, at 150. Beyond the outer radius it turns negative, so
// Ragdoll_Explosion leaves such bodies out first. Equal radii cause no division by zero there, as
// each distance below the outer one returns 1 early.
float Ragdoll_ExplosionWeight(float d, float innerRadius, float outerRadius)
{
    if (d <= innerRadius)
        return 1.0f;
    float outerSq = outerRadius * outerRadius, innerSq = innerRadius * innerRadius;
    return (outerSq - d * d) / (outerSq - innerSq);
}

// Fills the buffer with world poses of the animated bones, without the definition's flip. Entries
// of bones that are missing or cannot be calculated keep their former contents.
void Ragdoll_CapturePose(RagdollBody *r, RagdollPose *buffer)
{
    DObj *obj = Ragdoll_GetDObj(r);
    Vec3 origin, angles;
    if (!obj || !Ragdoll_GetEntityPose(r, &origin, &angles))
    {
        // Without its display object or entity the ragdoll has nothing to copy, so it goes back to
        // idle.
        Ragdoll_SetState(r, RAGDOLL_STATE_IDLE);
        return;
    }
    const Vec3 base = CG_GetWorldOriginBase(r->localClient);
    for (int i = 0; i < BoneCountOf(r); ++i)
    {
        const RagdollBone *bone = &r->bones[i];
        BoneMatrix mat;
        if (bone->dobjBone1 == RAGDOLL_NO_BONE || !CG_CalcDObjBone(obj, r->dobjHandle, bone->dobjBone1, &mat))
            continue;
        // Skeleton matrices are relative to the client's world origin base. It is added here and
        // subtracted again in Ragdoll_SetSkeleton.
        buffer[i].origin = Vec3{mat.trans.x + base.x, mat.trans.y + base.y, mat.trans.z + base.z};
        buffer[i].rotation = Normalised(mat.quat);
    }
}

// Either all the bodies are made or none remain; a joint that cannot be made does not fail the
// build. Joints come second because they take pivots and axes from the bodies' transforms, here
// still the base pose. Ragdoll_SetBodyPoses relies on them to pull the captured pose together.
bool Ragdoll_BuildPhysics(RagdollBody *r)
{
    if (!CreateBodies(r))
    {
        Ragdoll_FreePhysics(r);
        return false;
    }
    for (int j = 0; j < JointCountOf(r); ++j)
        CreateJoint(r, j);
    return true;
}

// Each step checks for null and clears what it released, so this works on a half-built ragdoll and
// may be called again.
void Ragdoll_FreePhysics(RagdollBody *r)
{
    // The pairs point at the proxies released with the compound's parts, so they go first.
    if (r->forcedPairs)
        VT_FreeForcedPairChain(r->forcedPairs);
    r->forcedPairs = nullptr;
    if (r->compound)
    {
        // The chain is reached through the compound, so the parts are released while it still
        // exists, and the pointer is cleared before the compound itself is destroyed.
        VT_FreeBodyProxyChain(r->compound->parts);
        r->compound->parts = nullptr;
        VT_SapRemove(VT_AsProxy(r->compound));
        VT_DestroyCompoundBodyProxy(r->compound);
        r->compound = nullptr;
    }
    // A body's joints go with it.
    for (RagdollBone &bone : r->bones)
    {
        if (bone.obj)
            Phys_ObjDestroy(PHYS_OBJ_KIND_RAGDOLL, bone.obj);
        bone.obj = nullptr;
    }
    // Only the pointers are cleared; releasing the joints here would do it a second time.
    for (RagdollJointSlot &slot : r->joints)
        slot.joint = nullptr;
}

// Moves the bodies from the base pose to the captured one, then closes the gaps this leaves at the
// joints, since animated bones need not keep the base pose's distances.
void Ragdoll_SetBodyPoses(const RagdollPose *buffer, RagdollBody *r)
{
    const RagdollDef *def = Ragdoll_DefOf(r);
    for (int i = 0; i < BoneCountOf(r); ++i)
    {
        if (r->bones[i].obj)
        {
            Quat q = Ragdoll_FlipRotation(buffer[i].rotation, def && def->bones[i].flip);
            Phys_ObjSetPose(q, r->bones[i].obj, buffer[i].origin);
        }
    }
    // Closing one joint can open its neighbour, so all joints are visited repeatedly until the
    // largest movement in a pass is at most 0.00001, or after 100 passes. Without joints the first
    // pass ends it.
    for (int pass = 0; pass < kSnapPasses; ++pass)
    {
        float largest = 0.0f;
        for (int j = 0; j < JointCountOf(r); ++j)
        {
            if (r->joints[j].joint)
            {
                float moved = VT_JointSnapTogether(r->joints[j].joint);
                if (moved > largest)
                    largest = moved;
            }
        }
        if (!(largest > kSnapTolerance))
            break;
    }
}

// Gives each body the motion its bone had between the last two captured frames. The buffers
// alternate, so curPose ^ 1 is the earlier one. The flip can be left out: it would change both
// rotations alike and cancel in the turn between them.
void Ragdoll_SetStartVelocities(RagdollBody *r)
{
    if (r->poseDeltaTime == 0)
        return;
    const float k = 1000.0f / (float)r->poseDeltaTime;
    const RagdollPose *current = r->poses[r->curPose];
    const RagdollPose *previous = r->poses[r->curPose ^ 1];
    // Turns an angle per captured interval into one per second: at 50 ms and a scale of 1, a
    // quarter turn of 1.57 radians becomes about 31.4 radians per second.
    const float spin = Ragdoll_SettingFloat(ragdoll_rotvel_scale, 1.0f) * k;
    for (int i = 0; i < BoneCountOf(r); ++i)
    {
        PhysObj *obj = r->bones[i].obj;
        if (!obj)
            continue;
        Vec3 linear = Ragdoll_StartLinearVelocity(previous[i].origin, current[i].origin, r->poseDeltaTime);
        Quat qc = Normalised(current[i].rotation), qp = Normalised(previous[i].rotation);
        // q and -q are the same rotation. Taking the sign nearer to the current one makes the
        // difference the short way round.
        if (qc.x * qp.x + qc.y * qp.y + qc.z * qp.z + qc.w * qp.w < 0.0f)
            qp = Quat{-qp.x, -qp.y, -qp.z, -qp.w};
        // The inverse of the previous rotation times the current one: the turn expressed in the
        // bone's own frame. Rotate brings its axis into the world below.
        Quat delta = QuatProduct(Quat{-qp.x, -qp.y, -qp.z, qp.w}, qc);
        // Rounding can push w slightly past 1, where sqrtf and acosf would give no number.
        float w = delta.w > 1.0f ? 1.0f : (delta.w < -1.0f ? -1.0f : delta.w);
        float sinHalf = sqrtf(1.0f - w * w);
        Vec3 angular = {};
        // With hardly any turn the axis is undefined and the division would blow up, so the spin
        // stays zero.
        if (sinHalf > 1e-6f)
        {
            float angle = 2.0f * acosf(w);
            if (angle > kPi)
                angle = kPi;
            angular = Rotate(qc, Vec3{delta.x / sinHalf * angle, delta.y / sinHalf * angle, delta.z / sinHalf * angle});
        }
        for (int j = 0; j < 3; ++j)
        {
            obj->body->linearVelocity[j] = linear[j];
            obj->body->angularVelocity[j] = angular[j] * spin;
        }
    }
}

// Checks the posed bodies against the level, using the root body as the reference for the others.
// Limbs that reach through a wall are drawn back towards the root; false is returned when the root
// is hemmed in or a limb's trace starts in solid.
bool Ragdoll_ValidatePose(RagdollBody *r)
{
    int count = BoneCountOf(r);
    if (count == 0 || !r->bones[0].obj)
        return false;
    Axis3 rootAxis;
    Vec3 root;
    Phys_ObjGetTransform(r->bones[0].obj, rootAxis, root);
    TraceResult trace;
    const float rootLength = r->bones[0].length;
    Vec3 ahead = {root.x + rootAxis[0].x * rootLength, root.y + rootAxis[0].y * rootLength,
                  root.z + rootAxis[0].z * rootLength};
    Vec3 behind = {root.x - rootAxis[0].x * rootLength, root.y - rootAxis[0].y * rootLength,
                   root.z - rootAxis[0].z * rootLength};
    // One blocked side is accepted. A hit ahead fails only if the way behind is blocked as well,
    // and a solid start fails only if the second trace also starts in solid. The first outcome is
    // saved beforehand because both traces share one result.
    if (!TraceClear(root, ahead, &trace))
    {
        bool forwardSolid = trace.startsolid != 0;
        bool backwardClear = TraceClear(root, behind, &trace);
        if (forwardSolid ? trace.startsolid != 0 : !backwardClear)
            return false;
    }
    for (int i = 1; i < count; ++i)
    {
        PhysObj *obj = r->bones[i].obj;
        if (!obj)
            continue;
        Axis3 axis;
        Vec3 origin;
        Phys_ObjGetTransform(obj, axis, origin);
        const float half = 0.5f * r->bones[i].length;
        // Bodies have their origin at the bone's first end, so half the length along the first
        // axis is the middle of the limb.
        Vec3 middle = {origin.x + axis[0].x * half, origin.y + axis[0].y * half, origin.z + axis[0].z * half};
        if (TraceClear(root, middle, &trace))
            continue;
        if (trace.startsolid)
            return false;
        // Stops at 80 percent of the way to the obstacle. With the middle 50 units from the root
        // and a hit at fraction 0.5, the body's origin is put 20 units from the root; its rotation
        // is kept.
        const float pull = kPullIn * trace.fraction;
        Vec3 pulled = {root.x + (middle.x - root.x) * pull, root.y + (middle.y - root.y) * pull,
                       root.z + (middle.z - root.z) * pull};
        Quat rotation;
        AxisToQuat(axis, rotation);
        Phys_ObjSetPose(Normalised(rotation), obj, pulled);
    }
    for (int i = 0; i + 1 < count; ++i)
    {
        PhysObj *obj = r->bones[i].obj;
        if (!obj)
            continue;
        // These earlier positions are taken from the root, the point the traces above started at,
        // and not from the limb's own place, which may lie beyond something.
        for (int j = 0; j < 3; ++j)
            obj->body->otherPosition[j] = root[j] + obj->geomOffset[3][j];
        obj->body->otherPosition[2] += kRootLift;
        obj->prevOrigin = root;
    }
    // Bodies may have been moved above, so the compound's bounds are marked for recomputing.
    if (r->compound)
        r->compound->flags |= PHYS_PROXY_RECOMPUTE_WORLD;
    // Reached only once the pose is accepted; a rejected one leaves the animation tree untouched.
    DObj *dobj = Ragdoll_GetDObj(r);
    if (dobj && dobj->tree)
        XAnimClearTreeGoalWeights(0, dobj->tree, 0.2f);
    return true;
}

// Does nothing outside the building and simulating states, which is how a finished ragdoll keeps
// its last pose. Rotations are flipped back to the display bone's frame; entries without a body
// are not written.
void Ragdoll_ReadPoses(RagdollBody *r, RagdollPose *buffer)
{
    if (r->state != RAGDOLL_STATE_BUILDING && r->state != RAGDOLL_STATE_SIMULATING)
        return;
    const RagdollDef *def = Ragdoll_DefOf(r);
    for (int i = 0; i < BoneCountOf(r); ++i)
    {
        if (!r->bones[i].obj)
            continue;
        Phys_ObjGetInterpolatedState(r->bones[i].obj, buffer[i].origin, buffer[i].rotation);
        buffer[i].rotation = Ragdoll_FlipRotation(buffer[i].rotation, def && def->bones[i].flip);
    }
}

// Joints stiffen from 1 to 2 times their friction as the state time runs up to
// ragdoll_jointlerp_time, and go almost slack while floating. At 1500 of 3000 ms, friction 2 and
// scale 0.04 give 2 * 1.5 * 0.04 = 0.12. Water and explosions set the state time to 0, so the
// stiffening then starts over.
void Ragdoll_UpdateJointDamping(RagdollBody *r)
{
    const RagdollDef *def = Ragdoll_DefOf(r);
    if (!def)
        return;
    float factor;
    if (r->flags & RAGDOLL_FLAG_FLOATING)
    {
        factor = kFloatingDampFactor;
    }
    else
    {
        float ramp = (float)r->stateTime / (float)Ragdoll_SettingInt(ragdoll_jointlerp_time, 3000);
        factor = 1.0f + (ramp < 0.0f ? 0.0f : (ramp > 1.0f ? 1.0f : ramp));
    }
    const float scale = Ragdoll_SettingFloat(phys_ragdoll_joint_damp_scale, 0.04f);
    for (int j = 0; j < JointCountOf(r); ++j)
    {
        if (!r->joints[j].joint)
            continue;
        const RagdollJointDef *jointDef = &def->joints[j];
        // A swivel has one damping for several limits, so the larger of its first two frictions is
        // used.
        float friction = jointDef->friction[0];
        if (jointDef->type == RAGDOLL_JOINT_SWIVEL && jointDef->friction[1] > friction)
            friction = jointDef->friction[1];
        VT_JointSetDamping(r->joints[j].joint, friction * factor * scale);
    }
}

// Applies the queued pushes and empties the queue, even when no definition is found. Hit location
// 0 pushes every body with the full force; another location pushes just the first body whose bone
// has the matching second end.
void Ragdoll_ApplyPushes(RagdollBody *r)
{
    const RagdollDef *def = Ragdoll_DefOf(r);
    int pushes = r->pushCount > RAGDOLL_MAX_PUSHES ? RAGDOLL_MAX_PUSHES : r->pushCount;
    for (int p = 0; p < pushes && def; ++p)
    {
        const float force[3] = {r->push[p].x * kForceScale, r->push[p].y * kForceScale, r->push[p].z * kForceScale};
        uint16_t boneName = r->pushHitLocation[p] ? DynEnt_BoneForHitLocation(r->pushHitLocation[p]) : 0;
        // A location without a bone pushes nothing, not the bones without a
        // second end.
        if (r->pushHitLocation[p] && !boneName)
            continue;
        for (int i = 0; i < BoneCountOf(r); ++i)
        {
            PhysObj *obj = r->bones[i].obj;
            if (!obj || (r->pushHitLocation[p] && def->bones[i].name2Id != boneName))
                continue;
            Vec3 point = Jittered(BodyPosition(obj));
            VT_ApplyForceAtPoint(obj->body, force, &point.x, 1.0f);
            if (r->pushHitLocation[p])
                break;
        }
    }
    r->pushCount = 0;
}

void Ragdoll_Explosion(const Vec3 &origin, bool flat, const Vec3 &direction, float scale, float innerRadius,
                       float outerRadius)
{
    if (outerRadius == 0.0f)
        return;
    const float outerSq = outerRadius * outerRadius;
    const float force = Ragdoll_SettingFloat(ragdoll_explode_force, 18000.0f);
    const float upBias = Ragdoll_SettingFloat(ragdoll_explode_upbias, 0.8f);
    // A zero direction stands for a blast outward from the origin.
    const bool given = direction.x != 0.0f || direction.y != 0.0f || direction.z != 0.0f;
    for (int handle = 1; handle <= RAGDOLL_RECORD_COUNT; ++handle)
    {
        RagdollBody *r = Ragdoll_Get(handle);
        // Finished ragdolls are included, so an explosion can set a resting body moving again.
        if (r->refCount <= 0 || (r->state != RAGDOLL_STATE_SIMULATING && r->state != RAGDOLL_STATE_DONE))
            continue;
        // A coarse test on the root's last pose, ignoring height for a flat blast. The test for
        // each body below uses the full distance, flat or not.
        if (!(DistanceSq(r->poses[r->curPose][0].origin, origin, flat) < outerSq))
            continue;
        if (!Ragdoll_SetState(r, RAGDOLL_STATE_SIMULATING))
            continue;
        // Restarts both the life time counted by Ragdoll_IsFinished and the stiffening of the
        // joints.
        r->stateTime = 0;
        int count = BoneCountOf(r);
        for (int i = 0; i < count; ++i)
        {
            PhysObj *obj = r->bones[i].obj;
            if (!obj)
                continue;
            Vec3 point = Jittered(BodyPosition(obj));
            float dSq = DistanceSq(point, origin, false);
            if (!(dSq < outerSq))
                continue;
            float weight = Ragdoll_ExplosionWeight(sqrtf(dSq), innerRadius, outerRadius);
            Vec3 push = direction;
            if (!given)
            {
                push = Vec3{point.x - origin.x, point.y - origin.y, flat ? 0.0f : point.z - origin.z};
                Normalise(push);
            }
            // The bias tilts the push upward without strengthening it, as the result is normalised
            // again: {1, 0, 0} with 0.8 becomes about {0.78, 0, 0.62}. A given direction is not
            // normalised first, so its length decides how much the bias weighs.
            push.z += upBias;
            Normalise(push);
            // Shared among the bones so that a finer skeleton is not thrown harder: 18000 at scale
            // and weight 1 with 4 bones gives 4.5 for each body.
            const float amount = force * scale * weight / (float)count * kForceScale;
            const float applied[3] = {push.x * amount, push.y * amount, push.z * amount};
            VT_ApplyForceAtPoint(obj->body, applied, &point.x, 1.0f);
        }
    }
}

// Decides whether the simulation may stop, and also keeps the rest timer, the floating flag and
// the bodies' float times, so it is meant to run once per step with that step's msec. A ragdoll
// tied to a rope does not finish.
bool Ragdoll_IsFinished(RagdollBody *r, int msec)
{
    if (r->ropeLink)
        return false;
    int withObjects = 0, resting = 0;
    float verticalSum = 0.0f;
    bool floating = false;
    int floatStart = 0;
    for (int i = 0; i < BoneCountOf(r); ++i)
    {
        const PhysObj *obj = r->bones[i].obj;
        if (!obj)
            continue;
        ++withObjects;
        verticalSum += obj->body->linearVelocity[2];
        if (obj->waterState > 0)
        {
            // Finds the latest float start among the bodies in water. The first one found is taken
            // whatever its value.
            if (!floating || obj->floatStartTime > floatStart)
                floatStart = obj->floatStartTime;
            floating = true;
            r->stateTime = 0;
            r->restTime = 0;
        }
        if ((obj->body->flags & VT_BODY_AT_REST) || obj->body->transform[3][2] < kLostDepth)
            ++resting;
    }
    // Tested before water, so a ragdoll in free fall ends even if a body is marked as floating.
    if (withObjects > 0 && verticalSum / (float)withObjects < kFallingSpeed)
        return true;
    if (floating)
    {
        r->flags |= RAGDOLL_FLAG_FLOATING;
        // All bodies get the same float start, including those still dry, so that they float in
        // step.
        for (int i = 0; i < BoneCountOf(r); ++i)
        {
            if (r->bones[i].obj)
                r->bones[i].obj->floatStartTime = floatStart;
        }
        return false;
    }
    r->flags &= ~RAGDOLL_FLAG_FLOATING;
    if (r->stateTime > Ragdoll_SettingInt(ragdoll_max_life, 9000))
        return true;
    // The share must be exceeded: of 4 bodies, 3 at rest are not enough. Without any bodies this
    // is never true, and only the life time ends the ragdoll.
    if ((float)resting > kRestShare * (float)withObjects)
    {
        // Rest has to last without a break: at 50 ms a step the fifth reaches 250 and the sixth
        // finishes. One step below the share starts the count again.
        r->restTime += msec;
        return r->restTime > kRestMsec;
    }
    r->restTime = 0;
    return false;
}

void Ragdoll_SetSkeleton(bool ownerRagdoll, int handle, DObj *dobj, const uint32_t *wantedBones)
{
    const RagdollBody *r = Ragdoll_Get(handle);
    // Relies on the order of the states: those from building onward have poses worth showing.
    if (!ownerRagdoll || !r || !dobj || !dobj->skel.mat || r->state < RAGDOLL_STATE_BUILDING)
        return;
    const Vec3 base = CG_GetWorldOriginBase(r->localClient);
    const RagdollPose *poses = r->poses[r->curPose];
    for (int i = 0; i < BoneCountOf(r); ++i)
    {
        int bone = r->bones[i].dobjBone1;
        // The claim is asked for last, so only an index that exists in this display object reaches
        // it.
        if (bone == RAGDOLL_NO_BONE || bone >= dobj->numBones || !DObjClaimBone(bone, dobj, wantedBones))
            continue;
        BoneMatrix *mat = &dobj->skel.mat[bone];
        Quat q = poses[i].rotation;
        float lengthSq = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
        // A pose that was never filled has no rotation; the identity keeps the division below
        // valid.
        if (lengthSq == 0.0f)
        {
            q = Quat{0.0f, 0.0f, 0.0f, 1.0f};
            lengthSq = 1.0f;
        }
        mat->quat = q;
        mat->trans = Vec3{poses[i].origin.x - base.x, poses[i].origin.y - base.y, poses[i].origin.z - base.z};
        // The quaternion is stored without normalising, and this factor makes up for its length: 2
        // for a unit quaternion, 0.5 for a squared length of 4.
        mat->transWeight = 2.0f / lengthSq;
    }
}
