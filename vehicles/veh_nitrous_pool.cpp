// Physics vehicle records: carved on demand from the physics arena's vehicle
// pool and never returned to it; freed records go to a free list that is
// used first, live ones sit on an active list with the newest at its head.
#include "vehicles/veh_nitrous_local.h"

#include <string.h>

#include "animation/animation.h"
#include "core/com_dobj.h"

namespace
{
// Hands out vehicle records and fills them from a server entity or a client one.
// NitrousVeh_Acquire finds or takes a record, an init function then fills it, and the body is
// built later by NitrousVeh_EnsureBody or NitrousVeh_ApplyParams. Both lists run through the
// record's own next pointer, so a record can be on only one of them at a time. NitrousVeh_Free
// leaves the body alone, so NitrousVeh_DestroyBody has to come first: the next NitrousVeh_Acquire
// wipes the record and its body pointer with it.
NitrousVehicle *nitrous_activeHead;
NitrousVehicle *nitrous_freeHead;
int nitrous_activeCount;
int nitrous_carved;

// The record comes back with old or unset contents; NitrousVeh_Acquire resets it before use.
NitrousVehicle *Take()
{
    if (nitrous_freeHead)
    {
        NitrousVehicle *veh = nitrous_freeHead;
        nitrous_freeHead = veh->next;
        return veh;
    }
    VT_Arena *arena = (VT_Arena *)phys_pools[PHYS_POOL_VEHICLE].arena;
    if (!arena || nitrous_carved >= NITROUS_MAX_RECORDS)
        return nullptr;
    // Each record takes its whole reservation, so the pool holds exactly its planned count.
    void *block = LinearArena_Alloc(arena, PHYS_VEHICLE_RECORD_BYTES, 16);
    if (!block)
        return nullptr;
    ++nitrous_carved;
    return (NitrousVehicle *)block;
}

void ReadWheelPoses(NitrousVehicle *veh, const DObj *obj)
{
    for (int slot = 0; slot < NITROUS_WHEEL_COUNT; ++slot)
    {
        NitrousWheelPose &pose = veh->wheelPose[slot];
        // The zero translation left here is how HasBone later recognises a wheel without a bone,
        // and such a slot gets no wheel constraint.
        memset(&pose, 0, sizeof(pose));
        pose.m[0][0] = pose.m[1][1] = pose.m[2][2] = 1.0f;
        veh->wheelDamage[slot] = 0;
        if (!obj)
            continue;
        const ScrStringId tag = Scr_FindString(nitrous_wheelSlots[slot].tag, SCRIPTINSTANCE_SERVER);
        uint8_t bone = DOBJ_BONE_UNKNOWN;
        if (!tag || !DObjGetBoneIndex(obj, tag, &bone))
            continue;
        BoneMatrix base;
        DObjGetBasePoseMatrix(&base, obj, bone);
        Axis3 axis;
        QuatToAxis(base.quat, axis);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                pose.m[r][c] = axis[r][c];
        pose.m[3][0] = base.trans.x;
        pose.m[3][1] = base.trans.y;
        pose.m[3][2] = base.trans.z;
    }
}

// What both sides' set-up share once the owner and model are known.
void InitCommon(NitrousVehicle *veh, const NitrousParams *params, const Vec3 &origin, const Vec3 &angles,
                const DObj *obj)
{
    veh->throttle = veh->brake = veh->handBrake = veh->steer = veh->forwardSpeed = 0.0f;
    veh->handBrakeSkidTime = 0.0f;
    veh->renderOriginOffset = Vec3{0, 0, 0};
    veh->renderAnglesOffset = Vec3{0, 0, 0};
    veh->params = params ? params : &veh_defaultPhysicsParams;
    veh->spawnOrigin = origin;
    veh->spawnAngles = angles;
    veh->speedScale = 1.0f;
    // The first model gives the chassis its collision shape. Without one, ChassisGeom falls back
    // to a box.
    veh->model = obj && obj->numModels ? obj->models[0] : nullptr;
    ReadWheelPoses(veh, obj);
    // Reads veh->info, so callers must set it before InitCommon. The flag is cleared as well as
    // set because a record can be initialised again for another kind of vehicle.
    if (veh->info && veh->info->type == VEH_TANK)
        veh->flags |= NITROUS_FLAG_TANK;
    else
        veh->flags &= ~NITROUS_FLAG_TANK;
    for (int &mark : veh->changeMarks)
        mark = 1;
}
}   // namespace

NitrousVehicle *NitrousVeh_ActiveHead()
{
    return nitrous_activeHead;
}

int NitrousVeh_ActiveCount()
{
    return nitrous_activeCount;
}

int NitrousVeh_CarvedCount()
{
    return nitrous_carved;
}

// Wipes the list links too, so it must not be used on a record that is still on the active list.
// NITROUS_FLAG_NO_BODY makes NitrousVeh_DestroyBody do nothing until a body is created.
void NitrousVeh_Reset(NitrousVehicle *veh)
{
    memset(veh, 0, sizeof(*veh));
    veh->flags = NITROUS_FLAG_NO_BODY;
    veh->ownerId = -1;
    veh->params = &veh_defaultPhysicsParams;
    veh->speedScale = 1.0f;
    for (int &mark : veh->changeMarks)
        mark = 1;
    PhysMat44_Identity(veh->savedTransform);
}

NitrousVehicle *NitrousVeh_Acquire(int ownerId)
{
    // An owner id of -1 is never matched, so each such call takes a separate record. Any other id
    // shares its live record and adds a reference.
    if (ownerId != -1)
    {
        for (NitrousVehicle *veh = nitrous_activeHead; veh; veh = veh->next)
        {
            if (veh->ownerId == ownerId)
            {
                ++veh->refCount;
                return veh;
            }
        }
    }
    NitrousVehicle *veh = Take();
    if (!veh)
        return nullptr;
    NitrousVeh_Reset(veh);
    veh->ownerId = ownerId;
    veh->refCount = 1;
    veh->next = nitrous_activeHead;
    if (nitrous_activeHead)
        nitrous_activeHead->prev = veh;
    nitrous_activeHead = veh;
    ++nitrous_activeCount;
    return veh;
}

// Frees the record whatever its refCount; counting references down is left to the caller.
void NitrousVeh_Free(NitrousVehicle *veh)
{
    if (!veh)
        return;
    if (veh->prev)
        veh->prev->next = veh->next;
    else if (nitrous_activeHead == veh)
        nitrous_activeHead = veh->next;
    if (veh->next)
        veh->next->prev = veh->prev;
    --nitrous_activeCount;
    veh->prev = nullptr;
    // From here next leads into the free list, so a loop over active records must read next before
    // freeing one.
    veh->next = nitrous_freeHead;
    veh->refCount = 0;
    nitrous_freeHead = veh;
}

void NitrousVeh_InitServer(NitrousVehicle *veh, GameEntity *ent, const NitrousParams *params)
{
    // Runs before the fields change, so a body from an earlier use is gone before the new spawn
    // position and parameters are stored.
    NitrousVeh_DestroyBody(veh, 0);
    veh->owner = ent;
    veh->entityNumber = ent->s.number;
    veh->info = ent->vehicle ? VEH_GetVehicleInfo(ent->vehicle->infoIndex) : nullptr;
    InitCommon(veh, params, ent->currentOrigin, ent->currentAngles, Com_GetServerDObj(ent->s.number));
}

void NitrousVeh_InitClient(NitrousVehicle *veh, const NitrousClientEntity *cent, int localClient, const NitrousParams *params)
{
    (void)localClient;
    // The first NitrousVeh_Acquire leaves the count at 1 and set-up goes ahead. A second holder
    // raises it to 2 and gets the record as it is, with its body untouched.
    if (veh->refCount > 1)
        return;
    NitrousVeh_DestroyBody(veh, 0);
    veh->owner = nullptr;
    veh->entityNumber = cent->number;
    // The client keeps no definitions of its own yet: the block handed in is the whole of it.
    veh->info = nullptr;
    InitCommon(veh, params, cent->origin, cent->angles, cent->obj);
}

// With keep at zero the body's last transform is saved in the record before the body goes; nonzero
// leaves savedTransform as it was.
void NitrousVeh_DestroyBody(NitrousVehicle *veh, int keep)
{
    if (veh->flags & NITROUS_FLAG_NO_BODY)
        return;
    Sys_EnterCriticalSection(CRITSECT_PHYSICS_LINK);
    if (!keep && veh->body && veh->body->body)
        memcpy(veh->savedTransform, veh->body->body->transform, sizeof(veh->savedTransform));
    // The body takes its wheels and upright constraint with it: the pointers
    // are forgotten either way, so none is left to a freed constraint.
    if (veh->upright)
        VT_DestroyVehicleWorldConstraint(veh->upright);
    veh->upright = nullptr;
    for (VT_WheelConstraint *&wheel : veh->wheel)
        wheel = nullptr;
    veh->flags |= NITROUS_FLAG_NO_BODY;
    if (veh->body)
    {
        // The object's link back to the record is cut before the object is destroyed, all within
        // the physics link lock.
        veh->body->vehicle = nullptr;
        Phys_ObjDestroy(PHYS_OBJ_KIND_GENERAL, veh->body);
    }
    veh->body = nullptr;
    Sys_LeaveCriticalSection(CRITSECT_PHYSICS_LINK);
}

// Passing null makes each record read its current block again, and 0 keeps its wheel constraints.
// A record without a body gets one here, wheels included, since NitrousVeh_ApplyParams then goes
// through NitrousVeh_CreateBody.
void NitrousVeh_ReloadAll()
{
    for (NitrousVehicle *veh = nitrous_activeHead; veh; veh = veh->next)
        NitrousVeh_ApplyParams(nullptr, veh, 0);
}
