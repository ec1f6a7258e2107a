// Physics-simulated entities: script models and brush models thrown by
// `physicslaunch` and dropped weapons with a physics preset hand their motion
// to a rigid body. The body is made on the entity's first physics step, the
// entity follows its pose every frame, and once the body rests (or falls out
// of the world) it goes and the entity stays where it lies. Also the lookup
// of the map's ropes by name.
#include <string.h>

#include "animation/animation.h"
#include "collision/collision.h"
#include "core/core.h"
#include "game/g_local.h"
#include "game/mover/g_movers.h"
#include "game/g_phys_object.h"
#include "game/g_phys_object_local.h"
#include "gameshared/gameshared.h"
#include "physics/physics.h"
#include "script/script.h"

// Drives an entity from a rigid body, with physObjId as the whole state: 0 for no body yet, -1 for
// a failed creation, otherwise the body's address. ScriptMover_SetupPhysicsLaunch only stores the
// launch in the entity's trajectories; G_RunPhysicsObject later makes the body from it, copies its
// pose each step and freezes the entity when the body stops. The three calls in this table run
// under critical sections: creation holds CREATE and then LINK, destruction CREATE, pose reading
// LINK.
GPhysObjectCalls g_physObjectCalls = {Phys_ObjCreate, Phys_ObjDestroy, Phys_ObjGetInterpolatedState};

void G_ResetPhysObjectCalls()
{
    g_physObjectCalls = {Phys_ObjCreate, Phys_ObjDestroy, Phys_ObjGetInterpolatedState};
}

namespace
{
const float kLostBelowZ = -10000.0f;
const int kNoCollisionMaterialSurface = 13;
const int PHYS_OBJ_NONE = 0;
const int PHYS_OBJ_FAILED = -1;

PhysObj *BodyOf(const GameEntity *ent)
{
    // Going through uint32_t keeps an address with its top bit set from being sign-extended where
    // uintptr_t is wider than int.
    return reinterpret_cast<PhysObj *>(static_cast<uintptr_t>(static_cast<uint32_t>(ent->physObjId)));
}

void SetBody(GameEntity *ent, PhysObj *obj)
{
    // The address must fit in 32 bits; the cast drops anything above them.
    ent->physObjId = static_cast<int>(reinterpret_cast<uintptr_t>(obj));
}

bool HasBody(const GameEntity *ent)
{
    // Both reserved values have to be ruled out before BodyOf, or 0 or -1 would be used as an
    // address.
    return ent->physObjId != PHYS_OBJ_NONE && ent->physObjId != PHYS_OBJ_FAILED;
}

const char *ClassnameOf(const GameEntity *ent)
{
    return ent->classname ? Scr_StringFromId(ent->classname, SCRIPTINSTANCE_SERVER) : "";
}

bool IsScriptBrushModel(const GameEntity *ent)
{
    return ent->classname && ent->classname == scr_const.script_brushmodel;
}

int SurfaceTypeOf(int surfaceFlags)
{
    // The type is the five bits from bit 20 up: flags of 0x00D00000 give 13.
    return (surfaceFlags >> 20) & 31;
}

Vec3 BoundsSize(const Vec3 &mins, const Vec3 &maxs)
{
    return Vec3{maxs.x - mins.x, maxs.y - mins.y, maxs.z - mins.z};
}

const XModel *FirstModel(const GameEntity *ent)
{
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    return obj && obj->numModels ? DObjGetModel(obj, 0) : nullptr;
}

// Both trajectories at rest where the entity is now.
void Freeze(GameEntity *ent)
{
    Trajectory &pos = ent->s.lerp.pos;
    Trajectory &apos = ent->s.lerp.apos;
    pos.trType = TR_STATIONARY;
    apos.trType = TR_STATIONARY;
    memcpy(pos.trBase, &ent->currentOrigin.x, sizeof(pos.trBase));
    memcpy(apos.trBase, &ent->currentAngles.x, sizeof(apos.trBase));
}

// Does not test the id, so the caller must know there is a body. The id goes back to none so that
// a later physics step makes a new body instead of using the destroyed one.
void DestroyBody(GameEntity *ent)
{
    Sys_EnterCriticalSection(CRITSECT_PHYSICS_CREATE);
    g_physObjectCalls.destroy(PHYS_OBJ_KIND_GENERAL, BodyOf(ent));
    Sys_LeaveCriticalSection(CRITSECT_PHYSICS_CREATE);
    ent->physObjId = PHYS_OBJ_NONE;
}

// The preset and the name used in warnings; false (after the warning) when
// the entity has nothing to take them from.
bool ChoosePreset(const GameEntity *ent, PhysPreset *scratch, const PhysPreset **preset, const char **name)
{
    if (IsScriptBrushModel(ent))
    {
        // The preset is worked out from the brush model's surface type and size into the caller's
        // scratch. *preset then points there, so scratch must live as long as the preset is used.
        Vec3 mins, maxs;
        CM_ModelBounds((unsigned)ent->s.index, &mins.x, &maxs.x);
        Phys_InitSurfaceParams(scratch, SurfaceTypeOf(CM_GetModelSurfaceFlags((unsigned)ent->s.index)),
                               BoundsSize(mins, maxs));
        *preset = scratch;
        *name = ClassnameOf(ent);
        return true;
    }
    const XModel *model = FirstModel(ent);
    if (!model)
    {
        Com_PrintWarning(CON_CHANNEL_ERROR, "Failed to create physics object for '%s'.  No physics preset.\n",
                         ClassnameOf(ent));
        return false;
    }
    *name = model->name ? model->name : "";
    if (model->physPreset)
    {
        *preset = static_cast<const PhysPreset *>(model->physPreset);
        return true;
    }
    // Without a preset the first collision surface speaks for the whole model; a model with no
    // collision surfaces gets the fallback type.
    const int surfaceType = model->numCollSurfs > 0 && model->collSurfs ? SurfaceTypeOf(model->collSurfs[0].surfFlags)
                                                                        : kNoCollisionMaterialSurface;
    Phys_InitSurfaceParams(scratch, surfaceType, BoundsSize(model->mins, model->maxs));
    *preset = scratch;
    return true;
}

// Expects CRITSECT_PHYSICS_CREATE to be held, which G_CreatePhysicsObject sees to. Ends with
// physObjId either a body or -1.
void CreateLocked(GameEntity *ent)
{
    PhysPreset scratch = {};
    const PhysPreset *preset = nullptr;
    const char *name = "";
    if (!ChoosePreset(ent, &scratch, &preset, &name))
    {
        // Differs from none on purpose: G_RunPhysicsObject creates only on none, so a failure is
        // not tried, or warned about, again every frame.
        ent->physObjId = PHYS_OBJ_FAILED;
        return;
    }
    const Trajectory &pos = ent->s.lerp.pos;
    const Trajectory &apos = ent->s.lerp.apos;
    // The start pose comes from the trajectory bases that the launch wrote, not from currentOrigin
    // and currentAngles.
    const Vec3 origin = {pos.trBase[0], pos.trBase[1], pos.trBase[2]};
    const Vec3 angles = {apos.trBase[0], apos.trBase[1], apos.trBase[2]};
    Axis3 axis;
    AnglesToAxis(angles, axis);
    // The physics side tells a brush model from a model by the class name.
    G_SetEntityClassName(ent->s.number, ent->classname);
    phys_gjk_geom *geom = Phys_GetServerEntityGeom(ent);
    const Vec3 still = {0.0f, 0.0f, 0.0f};

    Sys_EnterCriticalSection(CRITSECT_PHYSICS_LINK);
    PhysObj *obj = g_physObjectCalls.create(PHYS_OBJ_KIND_GENERAL, still, preset, origin, axis, geom, ent->s.number);
    Sys_LeaveCriticalSection(CRITSECT_PHYSICS_LINK);
    if (!obj)
    {
        Com_PrintWarning(CON_CHANNEL_ERROR, "Failed to create physics object for '%s'.\n", name);
        ent->physObjId = PHYS_OBJ_FAILED;
        return;
    }
    SetBody(ent, obj);
    // A body this entity already had keeps the push it got then.
    if (obj->refCount != 1 || !obj->body)
        return;
    // The launch left the force in the angle trajectory's delta and the contact point in the
    // position's. Normalizing splits the force: (0, 0, 300) becomes direction (0, 0, 1) and
    // strength 300.
    Vec3 direction = {apos.trDelta[0], apos.trDelta[1], apos.trDelta[2]};
    const float strength = Vec3Normalize(direction);
    const Vec3 point = {pos.trDelta[0], pos.trDelta[1], pos.trDelta[2]};
    Phys_ObjBulletImpact(obj, direction, point, strength, 1.0f);
}

bool AtRestOrLost(const PhysObj *obj)
{
    // A missing body counts as finished and is tested first, as the other two tests read through
    // it. transform[3][2] is the height of the pose.
    return !obj->body || (obj->body->flags & VT_BODY_ASLEEP) || obj->body->transform[3][2] < kLostBelowZ;
}
}   // namespace

// Makes no body itself. For a launched entity the two trDelta fields are no velocities: they carry
// the contact point and the force until CreateLocked reads them.
void ScriptMover_SetupPhysicsLaunch(GameEntity *ent, const Vec3 &contactPoint, const Vec3 &force)
{
    Trajectory &pos = ent->s.lerp.pos;
    Trajectory &apos = ent->s.lerp.apos;
    // Counts launches made while already under physics; G_RunPhysicsObject sets it back to 0 when
    // it makes a body.
    if (pos.trType == TR_PHYSICS)
        ++pos.trDuration;
    else
        pos.trDuration = 0;
    float origin[3], angles[3];
    // Both trajectories are evaluated before their fields are overwritten, so an entity launched
    // in mid-move starts from where that move has brought it.
    BG_EvaluateTrajectory(&pos, level.time, origin);
    BG_EvaluateTrajectory(&apos, level.time, angles);
    pos.trTime = level.time;
    apos.trTime = level.time;
    memcpy(pos.trBase, origin, sizeof(origin));
    memcpy(apos.trBase, angles, sizeof(angles));
    memcpy(pos.trDelta, &contactPoint.x, sizeof(pos.trDelta));
    memcpy(apos.trDelta, &force.x, sizeof(apos.trDelta));
    pos.trType = TR_PHYSICS;
    apos.trType = TR_PHYSICS;
}

void G_CreatePhysicsObject(GameEntity *ent)
{
    Sys_EnterCriticalSection(CRITSECT_PHYSICS_CREATE);
    CreateLocked(ent);
    Sys_LeaveCriticalSection(CRITSECT_PHYSICS_CREATE);
}

void G_UpdatePhysicsObjectPose(GameEntity *ent)
{
    if (!HasBody(ent))
        return;
    Vec3 origin;
    Quat q;
    Sys_EnterCriticalSection(CRITSECT_PHYSICS_LINK);
    g_physObjectCalls.getInterpolatedState(BodyOf(ent), origin, q);
    Sys_LeaveCriticalSection(CRITSECT_PHYSICS_LINK);
    ent->currentOrigin = origin;
    // Turns the rotation into axis rows, which holds for a unit quaternion only. A quarter turn
    // about z, (0, 0, 0.707, 0.707), has zz = zw = 0.5, so axis[0] is (0, 1, 0) and axis[1] is
    // (-1, 0, 0).
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float xw = q.x * q.w, yw = q.y * q.w, zw = q.z * q.w;
    Axis3 axis;
    axis[0] = Vec3{1.0f - 2.0f * (yy + zz), 2.0f * (xy + zw), 2.0f * (xz - yw)};
    axis[1] = Vec3{2.0f * (xy - zw), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + xw)};
    axis[2] = Vec3{2.0f * (xz + yw), 2.0f * (yz - xw), 1.0f - 2.0f * (xx + yy)};
    AxisToAngles(axis, ent->currentAngles);
}

void G_RunPhysicsObject(GameEntity *ent)
{
    if (ent->physObjId == PHYS_OBJ_NONE)
    {
        G_CreatePhysicsObject(ent);
        if (HasBody(ent))
        {
            BodyOf(ent)->impactFlags = 0;
            ent->s.lerp.pos.trDuration = 0;
        }
    }
    if (ent->physObjId == PHYS_OBJ_FAILED)
    {
        // Only the types change here: the entity stops at its trajectory bases and the current
        // pose is not copied into them.
        ent->s.lerp.pos.trType = TR_STATIONARY;
        ent->s.lerp.apos.trType = TR_STATIONARY;
        return;
    }
    // The pose is read before the rest test, so that the body's last pose is what Freeze writes
    // into the trajectories once the body is gone.
    G_UpdatePhysicsObjectPose(ent);
    if (!AtRestOrLost(BodyOf(ent)))
        return;
    DestroyBody(ent);
    Freeze(ent);
    ent->s.groundEntityNum = ENTITYNUM_WORLD;
}

void G_EntDestroyPhysicsObject(GameEntity *ent)
{
    if (HasBody(ent))
        DestroyBody(ent);
    // Also clears a failed id, so a later physics step may try to make a body again.
    ent->physObjId = PHYS_OBJ_NONE;
}

int G_GetRopeConstraintIndex(uint16_t name)
{
    const CM_DynEntFields fields = CM_GetDynEntFields();
    if (!name || !fields.constraintCount || !fields.constraints || !*fields.constraints)
        return -1;
    // Counts ropes only, not array places: with a rope, another kind and a second rope, the second
    // rope is 1, not 2. Of ropes with the same name the first wins.
    int rope = 0;
    for (int i = 0; i < *fields.constraintCount; ++i)
    {
        const MapConstraint &c = (*fields.constraints)[i];
        if (c.kind != MAP_CONSTRAINT_ROPE)
            continue;
        if (c.targetname == name)
            return rope;
        ++rope;
    }
    return -1;
}
