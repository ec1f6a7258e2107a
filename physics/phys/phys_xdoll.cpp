// Jointed model bodies: the bones a model's constraints name become bodies,
// joined while the piece's health lies in each constraint's window and until
// the constraint's timeout; an optional kinematic anchor follows an animated
// tag, and the bodies' poses are written back into the skeleton.
#include "physics/physics.h"

#include <string.h>

#include "animation/animation.h"
#include "clientgame/clientgame.h"
#include "core/core.h"
#include "renderer/renderer.h"
#include "script/script.h"

namespace
{
// Keeps a fixed table of reference-counted records, each tying one piece of an entity's model to
// the bodies and joints its constraints describe. XDoll_Create shares or fills a record and builds
// its bodies, but no joints; XDoll_UpdateJoints makes and breaks those as health changes.
// XDoll_UpdateAll stores the bodies' poses, ages the joints and moves the anchor, and
// XDoll_SetSkeleton later writes the stored poses into the skeleton. Callers hold handles counted
// from 1, with 0 for none. Joint i belongs to constraint i throughout, so the two arrays are
// walked with one index.
constexpr const char *kAnchorTag = "body_animate_jnt";
constexpr const char *kParentBone = "parent";
// Brings an incoming impulse down to the size handed to the library: 5000 becomes 5.
constexpr float kImpulseScale = 0.001f;

// A record is free while its refCount is zero or less, so the zeroed table starts out entirely
// free.
XDoll s_xdolls[XDOLL_MAX_RECORDS];

int ConstraintCount(const PhysConstraints *constraints)
{
    // The count comes from model data, while a record has room for XDOLL_MAX_JOINTS joints. Every
    // loop over constraints uses this clamped count, which keeps joints[i] in bounds. The pointer
    // must not be null.
    int count = constraints->count;
    if (count < 0)
        return 0;
    return count > XDOLL_MAX_JOINTS ? XDOLL_MAX_JOINTS : count;
}

bool IsParent(const char *bone)
{
    // Letter case is ignored, and a null name is not the parent.
    return bone && !I_stricmp(bone, kParentBone);
}

int64_t TimeoutMsec(const PhysConstraint *constraint)
{
    // The timeout is in seconds. The product is taken in 64 bits because 3000000 seconds is
    // 3000000000 ms, more than a 32-bit int can hold.
    return (int64_t)constraint->timeout * 1000;
}

const PhysConstraints *ConstraintsOf(const XModel *model)
{
    return model ? (const PhysConstraints *)model->physConstraints : nullptr;
}

DObj *DObjOf(const XDoll *xdoll)
{
    return Com_GetClientDObj(xdoll->localClient, xdoll->entityNum);
}

XModel *ModelOf(const DObj *obj, int modelIndex)
{
    // Covers a missing object and an index that no longer fits its model list, so callers need
    // only test the result for null.
    if (!obj || modelIndex < 0 || modelIndex >= obj->numModels)
        return nullptr;
    return DObjGetModel(obj, modelIndex);
}

// The slot of a bone name, or -1.
int FindBodySlot(const XDoll *xdoll, const char *bone)
{
    if (!bone || !bone[0])
        return -1;
    for (int i = 0; i < xdoll->bodyCount; ++i)
    {
        // Slots hold interned string ids, so the text is fetched again to compare it without
        // regard to case.
        const char *name = Scr_StringFromId(xdoll->bodies[i].boneNameId, SCRIPTINSTANCE_SERVER);
        if (name && !I_stricmp(name, bone))
            return i;
    }
    return -1;
}

// Every distinct bone the constraints name but "parent", in order. Only 16
// can be held: further names are left out (their constraints make no joint)
// with a warning.
void CollectBodies(XDoll *xdoll)
{
    const PhysConstraints *constraints = xdoll->constraints;
    int dropped = 0;
    // The slot order is the order of first mention: the constraints (parent, a) and (a, b) give a
    // slot 0 and b slot 1.
    for (int i = 0; i < ConstraintCount(constraints); ++i)
    {
        const PhysConstraint *constraint = &constraints->data[i];
        const char *bones[2] = {constraint->bone1Name, constraint->bone2Name};
        for (const char *bone : bones)
        {
            if (!bone || !bone[0] || IsParent(bone) || FindBodySlot(xdoll, bone) >= 0)
                continue;
            if (xdoll->bodyCount >= XDOLL_MAX_BODIES)
            {
                ++dropped;
                continue;
            }
            XDollBody *body = &xdoll->bodies[xdoll->bodyCount++];
            body->boneIndex = XDOLL_NO_BONE;
            // This reference to the string is held by the slot until XDoll_Free releases it.
            body->boneNameId = Scr_InternLowercaseString(bone);
            body->obj = nullptr;
        }
    }
    if (dropped)
    {
        Com_PrintWarning(CON_CHANNEL_CLIENT, "XDoll: constraints '%s' name more than %d bones; %d left out\n",
                         constraints->name ? constraints->name : "", XDOLL_MAX_BODIES, dropped);
    }
}

int SurfaceTypeOf(const XModel *model)
{
    // The first material speaks for the whole model. Its surface type is the five bits from bit 20
    // up: flags of 0x00C00000 shift down to 0xC, which is type 12. A model without a usable first
    // material counts as metal.
    if (model->numsurfs > 0 && model->materialHandles && model->materialHandles[0])
        return (int)((Material_GetSurfaceFlags(model->materialHandles[0]) >> 20) & 0x1F);
    return Com_SurfaceTypeFromName("metal");
}

// The proxy's group bits without level geometry and entities, on every part
// of a compound.
void KeepOffTheWorld(VT_Proxy *proxy)
{
    const uint32_t keep = ~(uint32_t)(PHYS_OBJ_GROUP_WORLD | 0x2);
    if (!proxy)
        return;
    proxy->groupBits &= keep;
    // The cast to a compound is valid only when the single flag is clear; a single proxy has no
    // part list to walk.
    if (!(proxy->flags & VT_PROXY_SINGLE))
    {
        for (VT_Proxy *part = ((VT_CompoundProxy *)proxy)->parts; part; part = part->next)
            part->groupBits &= keep;
    }
}

void CreateBody(XDoll *xdoll, const DObj *obj, XDollBody *body)
{
    Axis3 axis;
    Vec3 origin;
    // On this and every other early return body->obj stays null. The slot remains, and the code
    // that uses bodies tests obj first.
    if (!CG_GetDObjTagMatrix(obj, xdoll->localClient, body->boneNameId, xdoll->entityNum, &axis, &origin))
        return;
    Quat rotation;
    AxisToQuat(axis, rotation);
    // Going through a unit quaternion and back yields a pure rotation, so any scale or drift in
    // the animated tag's axes does not reach the body.
    Vec4Normalize(rotation);
    UnitQuatToAxis(rotation, axis);

    const XModel *model = ModelOf(obj, xdoll->modelIndex);
    const PhysPreset *preset = model ? (const PhysPreset *)model->physPreset : nullptr;
    if (!preset)
    {
        Com_PrintWarning(CON_CHANNEL_CLIENT, "XDoll: Failed to model physPreset\n");
        return;
    }
    phys_gjk_geom *geom;
    // The model's own collision map is used only for the root bone. Every other bone gets a box
    // made from the bounds of the whole model, with the surface type of its first material. The
    // caller must have set boneIndex by now.
    if (body->boneIndex == XDOLL_ROOT_BONE && model->physCollmap)
        geom = Phys_CreateModelGeom(model, 0, 0);
    else
        geom = Phys_CreateBoxGeomFromBounds(&model->maxs.x, &model->mins.x, 0, SurfaceTypeOf(model), 0);
    body->obj = Phys_ObjCreate(PHYS_OBJ_KIND_PIECES, Vec3{}, preset, origin, axis, geom, -1);
    if (!body->obj)
    {
        Com_PrintWarning(CON_CHANNEL_CLIENT, "XDoll: Failed to create rigid body\n");
        return;
    }
    KeepOffTheWorld(body->obj->proxy);
}

// "parent" is the world (or the anchor); a bone without a body is none.
VT_Body *FindBody(const XDoll *xdoll, const char *bone, const PhysObj **obj)
{
    *obj = nullptr;
    // Here *obj stays null although a body is returned. CreateJoint relies on that to tell the
    // parent from a real bone.
    if (IsParent(bone))
        return xdoll->anchor ? xdoll->anchor->body : VT_GetWorldBody();
    int slot = FindBodySlot(xdoll, bone);
    if (slot < 0 || !xdoll->bodies[slot].obj)
        return nullptr;
    *obj = xdoll->bodies[slot].obj;
    return (*obj)->body;
}

void DestroyJoint(XDollJoint *joint)
{
    if (!joint->joint)
        return;
    // The joint is stored as an untyped pointer, so the type noted when it was created decides
    // which library call may destroy it.
    switch (joint->type)
    {
    case PHYS_CONSTRAINT_POINT:
        VT_DestroyPointConstraint((VT_PointConstraint *)joint->joint);
        break;
    case PHYS_CONSTRAINT_HINGE:
        VT_DestroyHingeConstraint((VT_HingeConstraint *)joint->joint);
        break;
    case PHYS_CONSTRAINT_ACTUATOR:
        VT_DestroyActuatorConstraint((VT_ActuatorConstraint *)joint->joint);
        break;
    default:
        break;
    }
    // Clearing the pointer makes a second call do nothing. The elapsed time is kept on purpose of
    // the timeout check: a joint that ran out stays past its limit, and XDoll_UpdateJoints does
    // not make it again.
    joint->joint = nullptr;
}

void CreateJoint(const PhysConstraint *constraint, XDoll *xdoll, XDollJoint *joint)
{
    const PhysObj *objA, *objB;
    VT_Body *bodyA = FindBody(xdoll, constraint->bone1Name, &objA);
    VT_Body *bodyB = FindBody(xdoll, constraint->bone2Name, &objB);
    // The first bone must have a body of its own, because the pivot is worked out in its frame;
    // only the second may be "parent". On return the joint stays null, so a later
    // XDoll_UpdateJoints tries again.
    if (!objA || !bodyB)
        return;
    joint->type = constraint->type;
    // The timeout counts from the making of this joint, so one that broke by health and is made
    // again gets its full time.
    joint->elapsed = 0;
    joint->joint = nullptr;

    // The constraint's offset is given in A's geometry frame.
    const VT_Transform &frame = objA->geomOffset;
    float pivot[3];
    for (int j = 0; j < 3; ++j)
    {
        // Rows 0 to 2 of the frame rotate the offset and row 3 moves it. With no rotation and a
        // row 3 of (0, 0, 5), the offset (1, 2, 3) gives the pivot (1, 2, 8).
        pivot[j] = constraint->offset[0] * frame[0][j] + constraint->offset[1] * frame[1][j] +
                   constraint->offset[2] * frame[2][j] + frame[3][j];
    }
    switch (constraint->type)
    {
    case PHYS_CONSTRAINT_POINT:
        joint->joint = Phys_CreatePointConstraint(bodyB, bodyA, pivot);
        break;
    case PHYS_CONSTRAINT_HINGE:
        // The model data gives the hinge limits in degrees, while they are passed on in radians.
        // The two axes are rows 2 and 1 of A's geometry frame.
        joint->joint = Phys_CreateHingeConstraint(bodyB, bodyA, pivot, frame[2], frame[1], constraint->damp,
                                                  constraint->minAngle * XDOLL_DEGREES_TO_RADIANS,
                                                  constraint->maxAngle * XDOLL_DEGREES_TO_RADIANS);
        break;
    case PHYS_CONSTRAINT_ACTUATOR:
        joint->joint = Phys_CreateActuatorConstraint(bodyA, bodyB, constraint->power);
        break;
    default:
        break;
    }
}

XDoll *Alloc()
{
    for (XDoll &xdoll : s_xdolls)
    {
        if (xdoll.refCount <= 0)
        {
            // Wiping the record clears body pointers, joint times and poses left by earlier use.
            // With no free record the result is null and XDoll_Create returns 0.
            memset(&xdoll, 0, sizeof(xdoll));
            xdoll.refCount = 1;
            return &xdoll;
        }
    }
    return nullptr;
}

int HandleOf(const XDoll *xdoll)
{
    // The first record gives 1, which leaves 0 to mean no record; XDoll_Get undoes the shift.
    return (int)(xdoll - s_xdolls) + 1;
}

void UpdateTimeouts(XDoll *xdoll, int msec)
{
    for (int i = 0; i < ConstraintCount(xdoll->constraints); ++i)
    {
        XDollJoint *joint = &xdoll->joints[i];
        if (!joint->joint)
            continue;
        int64_t elapsed = (int64_t)joint->elapsed + msec;
        // The sum is made in 64 bits and held between 0 and INT32_MAX, so a long-lived joint
        // cannot wrap round to a negative time.
        joint->elapsed = elapsed > INT32_MAX ? INT32_MAX : (elapsed < 0 ? 0 : (int)elapsed);
        const PhysConstraint *constraint = &xdoll->constraints->data[i];
        // A timeout of 0 means the joint never runs out. With a timeout of 2 the joint still holds
        // at 2000 ms and is destroyed at 2001.
        if (constraint->timeout != 0 && TimeoutMsec(constraint) < joint->elapsed)
            DestroyJoint(joint);
    }
}

void FollowAnchor(XDoll *xdoll)
{
    const DObj *obj = DObjOf(xdoll);
    // When the entity or its model object is gone the whole record is freed, whatever its
    // reference count. The caller must not use the record after this call.
    if (!CG_IsEntityAnchorValid(xdoll->localClient, xdoll->entityNum) || !obj)
    {
        XDoll_Free(xdoll);
        return;
    }
    Axis3 axis;
    Vec3 origin;
    // Only the position follows the tag; its axes are read but not used. If the tag cannot be
    // found the anchor stays where it was.
    if (CG_GetDObjTagMatrix(obj, xdoll->localClient, xdoll->anchorTagId, xdoll->entityNum, &axis, &origin))
        Phys_ObjSetPosition(xdoll->anchor, origin);
}
}   // namespace

bool XDoll_HealthInWindow(const PhysConstraint *constraint, int health)
{
    // The lower bound is excluded and the upper included. With a window of 25 to 50, health 25 is
    // outside while 26 and 50 are inside, so windows that meet at a value never both hold.
    return constraint->minHealth < health && health <= constraint->maxHealth;
}

XDoll *XDoll_Get(int handle)
{
    if (handle < 1 || handle > XDOLL_MAX_RECORDS)
        return nullptr;
    // A free record is returned too, so callers check refCount before they use it.
    return &s_xdolls[handle - 1];
}

int XDoll_Create(int localClient, int entityNum, int modelIndex, int pieceIndex, const char *name, int health)
{
    DObj *obj = Com_GetClientDObj(localClient, entityNum);
    const PhysConstraints *constraints = ConstraintsOf(ModelOf(obj, modelIndex));
    // Past this point obj is known to be non-null, since ModelOf gives no model without it.
    if (!constraints)
        return 0;
    bool wanted = false;
    for (int i = 0; i < ConstraintCount(constraints) && !wanted; ++i)
        wanted = XDoll_HealthInWindow(&constraints->data[i], health);
    // A piece with no constraint active at its present health gets no record, and so uses up no
    // bodies.
    if (!wanted)
        return 0;
    for (XDoll &xdoll : s_xdolls)
    {
        if (xdoll.refCount > 0 && xdoll.pieceIndex == pieceIndex && xdoll.entityNum == entityNum)
        {
            // A second request for the same piece of the same entity shares the record as it is;
            // nothing is rebuilt.
            ++xdoll.refCount;
            return HandleOf(&xdoll);
        }
    }
    XDoll *xdoll = Alloc();
    if (!xdoll)
        return 0;
    xdoll->entityNum = entityNum;
    xdoll->localClient = localClient;
    xdoll->modelIndex = modelIndex;
    xdoll->pieceIndex = pieceIndex;
    xdoll->nameId = name && name[0] ? Scr_InternLowercaseString(name) : 0;
    // The record borrows this pointer from the model, so the model has to stay loaded for as long
    // as the record is in use.
    xdoll->constraints = constraints;

    CollectBodies(xdoll);
    for (int i = 0; i < xdoll->bodyCount; ++i)
    {
        XDollBody *body = &xdoll->bodies[i];
        uint8_t bone = DOBJ_BONE_UNKNOWN;
        // A name the skeleton does not have keeps its slot with XDOLL_NO_BONE and no body, and
        // constraints that name it make no joint.
        if (!DObjGetBoneIndex(obj, body->boneNameId, &bone))
            continue;
        body->boneIndex = bone;
        CreateBody(xdoll, obj, body);
    }

    xdoll->anchorTagId = Scr_InternLowercaseString(kAnchorTag);
    Axis3 axis;
    Vec3 origin;
    // The anchor is optional. Without it, joints to "parent" are tied to the world body instead.
    if (CG_GetDObjTagMatrix(obj, localClient, xdoll->anchorTagId, entityNum, &axis, &origin))
        xdoll->anchor = Phys_ObjCreateKinematic(origin, entityNum);
    return HandleOf(xdoll);
}

void XDoll_UpdateJoints(int handle, int health)
{
    XDoll *xdoll = XDoll_Get(handle);
    if (!xdoll || xdoll->refCount <= 0)
        return;
    for (int i = 0; i < ConstraintCount(xdoll->constraints); ++i)
    {
        const PhysConstraint *constraint = &xdoll->constraints->data[i];
        XDollJoint *joint = &xdoll->joints[i];
        bool inWindow = XDoll_HealthInWindow(constraint, health);
        if (joint->joint)
        {
            // Leaving the health window breaks the joint at once, whatever time it has left.
            if (!inWindow)
                DestroyJoint(joint);
        }
        else if (inWindow && (constraint->timeout == 0 || joint->elapsed < TimeoutMsec(constraint)))
        {
            // Reached for a joint never made and for one broken by health; one that timed out
            // fails the elapsed test above.
            CreateJoint(constraint, xdoll, joint);
        }
    }
}

void XDoll_ApplyImpulse(int handle, const Vec3 &impulse, const Vec3 &point)
{
    XDoll *xdoll = XDoll_Get(handle);
    if (!xdoll || xdoll->refCount <= 0)
        return;
    const float force[3] = {impulse.x * kImpulseScale, impulse.y * kImpulseScale, impulse.z * kImpulseScale};
    for (int i = 0; i < xdoll->bodyCount; ++i)
    {
        // Each body receives the full scaled impulse at the same point; it is not shared out among
        // them.
        if (xdoll->bodies[i].obj)
            VT_ApplyForceAtPoint(xdoll->bodies[i].obj->body, force, &point.x, 1.0f);
    }
}

void XDoll_Free(XDoll *xdoll)
{
    if (!xdoll)
        return;
    // A body's constraints go with it.
    for (int i = 0; i < xdoll->bodyCount; ++i)
    {
        XDollBody *body = &xdoll->bodies[i];
        if (body->obj)
            Phys_ObjDestroy(PHYS_OBJ_KIND_PIECES, body->obj);
        if (body->boneNameId)
            Scr_ReleaseString(body->boneNameId, SCRIPTINSTANCE_SERVER);
    }
    if (xdoll->anchor)
        Phys_ObjDestroy(PHYS_OBJ_KIND_GENERAL, xdoll->anchor);
    if (xdoll->nameId)
        Scr_ReleaseString(xdoll->nameId, SCRIPTINSTANCE_SERVER);
    if (xdoll->anchorTagId)
        Scr_ReleaseString(xdoll->anchorTagId, SCRIPTINSTANCE_SERVER);
    // Zeroing the record also sets refCount to 0, which returns the slot to Alloc and makes calls
    // with an old handle do nothing while it is free.
    memset(xdoll, 0, sizeof(*xdoll));
}

void XDoll_UpdateAll(int msec)
{
    for (XDoll &xdoll : s_xdolls)
    {
        if (xdoll.refCount <= 0)
            continue;
        for (int i = 0; i < xdoll.bodyCount; ++i)
        {
            // The pose is stored in the record, where XDoll_SetSkeleton reads it without asking
            // the physics object again.
            if (xdoll.bodies[i].obj)
                Phys_ObjGetInterpolatedState(xdoll.bodies[i].obj, xdoll.poses[i].origin, xdoll.poses[i].rotation);
        }
        UpdateTimeouts(&xdoll, msec);
        // This comes last because FollowAnchor may free and zero the record; nothing may touch it
        // afterwards in this pass.
        if (xdoll.anchor)
            FollowAnchor(&xdoll);
    }
}

void XDoll_FreeAll()
{
    for (XDoll &xdoll : s_xdolls)
    {
        if (xdoll.refCount > 0)
            XDoll_Free(&xdoll);
    }
}

void XDoll_SetSkeleton(int handle, int localClient, const uint32_t *wantedBones)
{
    XDoll *xdoll = XDoll_Get(handle);
    if (!xdoll || xdoll->refCount <= 0)
        return;
    DObj *obj = Com_GetClientDObj(localClient, xdoll->entityNum);
    if (!obj || !obj->skel.mat)
        return;
    if (xdoll->nameId)
    {
        int model;
        // The model's place in the entity's list can change, so it is looked up again by name. If
        // the lookup fails the previous index is kept.
        if (DObjFindModelForBone(obj, xdoll->nameId, &model))
            xdoll->modelIndex = model;
    }
    const Vec3 base = CG_GetWorldOriginBase(localClient);
    for (int i = 0; i < xdoll->bodyCount; ++i)
    {
        const XDollBody *body = &xdoll->bodies[i];
        int bone = body->boneIndex;
        // The root bone is left as the skeleton already has it. The upper check is needed because
        // the object is fetched anew and may have fewer bones than when the record was made.
        if (!body->obj || bone == XDOLL_ROOT_BONE || bone >= obj->numBones)
            continue;
        // With a null wantedBones every bone that has a body is written; otherwise only those that
        // can be claimed.
        if (wantedBones && !DObjClaimBone(bone, obj, wantedBones))
            continue;
        BoneMatrix *mat = &obj->skel.mat[bone];
        Quat q = xdoll->poses[i].rotation;
        float lengthSq = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
        // A pose is all zero until the first XDoll_UpdateAll fills it. The identity rotation
        // stands in for it, which also avoids dividing by zero below.
        if (lengthSq == 0.0f)
        {
            q = Quat{0.0f, 0.0f, 0.0f, 1.0f};
            lengthSq = 1.0f;
        }
        mat->quat = q;
        // Skeleton positions are relative to the client's world origin base: a body at x 110 with
        // the base at 100 is written as 10.
        mat->trans = Vec3{xdoll->poses[i].origin.x - base.x, xdoll->poses[i].origin.y - base.y,
                          xdoll->poses[i].origin.z - base.z};
        // This factor lets the rotation be turned into a matrix without normalising it first: a
        // unit quaternion gives 2, and one with squared length 4 gives 0.5.
        mat->transWeight = 2.0f / lengthSq;
    }
}
