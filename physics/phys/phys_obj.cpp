// Physics objects: creation (shared by owner id), collision registration,
// destruction, the kind lists and the object pool.
#include "physics/phys/phys_obj_local.h"

#include <string.h>

#include "core/core.h"
#include "physics/phys/phys_world_local.h"

// Builds physics objects and takes them down again, tying a library body, a shape, a pool record
// and broad phase proxies together. Creation looks for a live object of the same owner under
// CRITSECT_PHYSICS_CREATE, takes a body and a record, fills them in outside the lock, and locks
// again to list the finished object. A created object is on two lists, its kind's in physObjLists
// and the pool's live list, and must leave both before its record is reused. Phys_ObjDestroy drops
// a reference and, at zero, undoes all of this under the same lock, proxies first.
static_assert(sizeof(PhysObj) == PHYS_OBJECT_RECORD_BYTES, "the arena plan reserves the object record's size");

PhysObjList physObjLists[PHYS_OBJ_KIND_COUNT];
PhysObj *physKinematicObjects[PHYS_MAX_KINEMATIC_OBJECTS];

namespace
{
constexpr float kKinematicRadius = 15.0f;
constexpr float kKinematicHalfLength = 5.0f;
constexpr float kKinematicHeight = 45.0f;
constexpr float kMaxAngularSpeed = 16.0f;

PhysPool *ObjectPool()
{
    return &phys_pools[PHYS_POOL_OBJECT];
}

// The pool links records by their embedded poolLinks, so a link's address less that member's
// offset is the record's own address. The links passed in must be those of a PhysObj.
PhysObj *ObjectOf(PhysPoolLinks *links)
{
    return (PhysObj *)((char *)links - offsetof(PhysObj, poolLinks));
}

// A setting whose dvar pointer is still null reads as the fallback.
float SettingFloat(const Dvar *dvar, float fallback)
{
    return dvar ? dvar->current.value : fallback;
}

bool ValidKind(int kind)
{
    return kind >= 0 && kind < PHYS_OBJ_KIND_COUNT;
}

// Under the object lock: the first live object of that owner, with one more
// reference.
PhysObj *ShareByOwner(int ownerId)
{
    for (PhysPoolLinks *links = ObjectPool()->liveHead; links; links = links->next)
    {
        PhysObj *obj = ObjectOf(links);
        if (obj->ownerId == ownerId)
        {
            // Each sharer owes one Phys_ObjDestroy. The count goes up under the lock, so the
            // object cannot be torn down between being found and being handed out.
            ++obj->refCount;
            return obj;
        }
    }
    return nullptr;
}

void AppendToKind(PhysObj *obj, int kind)
{
    PhysObjList *list = &physObjLists[kind];
    // Recorded so that Phys_ObjDestroy can unlink from the right list even when its caller names
    // another kind.
    obj->kind = kind;
    obj->nextInKind = nullptr;
    if (list->tail)
        list->tail->nextInKind = obj;
    else
        list->head = obj;
    list->tail = obj;
    ++list->count;
}

void UnlinkFromKind(PhysObj *obj, int kind)
{
    // The list is singly linked, so the walk carries the previous object along to join the gap.
    // Removing the tail moves list->tail back to prev, which is null when the list empties;
    // AppendToKind relies on that null to set the head again.
    PhysObjList *list = &physObjLists[kind];
    PhysObj *prev = nullptr;
    for (PhysObj *at = list->head; at; prev = at, at = at->nextInKind)
    {
        if (at != obj)
            continue;
        if (prev)
            prev->nextInKind = obj->nextInKind;
        else
            list->head = obj->nextInKind;
        if (list->tail == obj)
            list->tail = prev;
        --list->count;
        break;
    }
    obj->nextInKind = nullptr;
}

// geomOffset: identity rotation, translation minus the centre of the
// geometry's local bounds, so the body's origin sits at that centre.
void SetGeomOffset(PhysObj *obj)
{
    Axis3 identity = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
    // A box from (0, 0, 10) to (0, 0, 50) has its centre at z 30 and gives a translation of (0, 0,
    // -30). The bounds must be up to date before this runs.
    Vec3 t = {-(obj->geom->local_mins[0] + obj->geom->local_maxs[0]) * 0.5f,
              -(obj->geom->local_mins[1] + obj->geom->local_maxs[1]) * 0.5f,
              -(obj->geom->local_mins[2] + obj->geom->local_maxs[2]) * 0.5f};
    Phys_ObjMakeTransform(identity, t, obj->geomOffset);
}

void ProxyFor(VT_Proxy *proxy, PhysObj *obj, phys_gjk_geom *piece)
{
    VT_Body *body = obj->body;
    // ORed in, not assigned: bits already in flags must survive, since Phys_ObjRemoveCollision
    // later tells a lone proxy from a compound by VT_PROXY_SINGLE.
    proxy->flags |= PHYS_PROXY_RECOMPUTE_WORLD;
    proxy->body = body;
    // These transforms are arrays, so the proxy holds pointers into the body and the object, not
    // copies. It sees later movement through them, and must be gone before either is freed.
    proxy->bodyTransform = body->transform;
    proxy->worldTransform = obj->geomWorld;
    proxy->localTransform = obj->geomOffset;
    proxy->shape = piece;
    proxy->owner = piece->user_data;
    proxy->surfaceType = PHYS_BODY_MATERIAL_A;
    proxy->zero = 0;
    // Starts at 7, all three groups; a kinematic body ends with 6 once the world bit is cleared.
    proxy->groupBits = PHYS_OBJ_GROUP_BITS;
    // Kinematic objects do not collide with level geometry.
    if (body->flags & VT_BODY_KINEMATIC)
        proxy->groupBits &= ~(uint32_t)PHYS_OBJ_GROUP_WORLD;
}
}   // namespace

// The extra 0.01 starts the timer just past the window: 0.31 against the default 0.3.
float Phys_ObjFirstImpactTimer()
{
    // New objects may sound at their first impact.
    return SettingFloat(phys_impact_silence_window, 0.3f) + 0.01f;
}

float Phys_ObjFirstPriorityTimer()
{
    // New objects are placed at their first pre-step.
    return SettingFloat(phys_reeval_frequency, 5.0f) + 0.01f;
}

// ---------------------------------------------------------------------------
// The pool

PhysObj *PhysObjPool_Take()
{
    // Recycled records are used first, the latest returned one at the front; the arena is touched
    // only when none is free. The lists are changed without taking a lock here, so the creation
    // code calls this with CRITSECT_PHYSICS_CREATE held.
    PhysPool *pool = ObjectPool();
    PhysObj *obj;
    if (pool->freeHead)
    {
        obj = ObjectOf(pool->freeHead);
        pool->freeHead = pool->freeHead->next;
    }
    else
    {
        if (!pool->arena)
            return nullptr;
        obj = (PhysObj *)LinearArena_Alloc((VT_Arena *)pool->arena, sizeof(PhysObj), 16);
        if (!obj)
            return nullptr;
    }
    // Both a recycled record and fresh arena memory may hold old bytes. Fields that a creator does
    // not set therefore start at zero or null.
    memset(obj, 0, offsetof(PhysObj, poolLinks));
    obj->poolLinks.prev = nullptr;
    obj->poolLinks.next = nullptr;
    return obj;
}

void PhysObjPool_Link(PhysObj *obj)
{
    PhysPool_LinkLive(ObjectPool(), &obj->poolLinks);
}

// For a record that was taken but never linked. It goes straight onto the free list, whereas
// PhysObjPool_Free releases one that is on the live list.
void PhysObjPool_Return(PhysObj *obj)
{
    PhysPool *pool = ObjectPool();
    obj->poolLinks.prev = nullptr;
    obj->poolLinks.next = pool->freeHead;
    pool->freeHead = &obj->poolLinks;
}

PhysObj *PhysObjPool_Alloc()
{
    PhysObj *obj = PhysObjPool_Take();
    if (obj)
        PhysObjPool_Link(obj);
    return obj;
}

void PhysObjPool_Free(PhysObj *obj)
{
    PhysPool_Release(ObjectPool(), &obj->poolLinks);
}

int Phys_ObjCount(int kind)
{
    return ValidKind(kind) ? physObjLists[kind].count : 0;
}

// ---------------------------------------------------------------------------
// Creation and destruction

PhysObj *Phys_ObjCreate(int kind, const Vec3 &velocity, const PhysPreset *preset, const Vec3 &origin, const Axis3 &axis,
                        phys_gjk_geom *geom, int ownerId)
{
    // Zeroed first, so the object starts without spin: angularVelocity is not set below.
    PhysCreateDesc desc = {};
    desc.origin = origin;
    desc.axis = axis;
    desc.velocity = velocity;
    desc.mass = preset->mass;
    desc.friction = preset->friction;
    desc.bounce = preset->bounce;
    desc.time = physTime;
    desc.presetKind = preset->kind;
    desc.ownerId = ownerId;
    float gravity = SettingFloat(phys_gravity, -800.0f);
    // With the default gravity of -800 this is about 880 for a preset that floats and 720 for one
    // that does not, a tenth above or below the pull of gravity.
    desc.floatForce = (int)(gravity * (preset->canFloat ? -1.1f : -0.9f));
    desc.waterState = 0;
    return Phys_ObjCreateFromDesc(&desc, kind, geom);
}

PhysObj *Phys_ObjCreateFromDesc(const PhysCreateDesc *desc, int kind, phys_gjk_geom *geom)
{
    // The shape belongs to this function from the call on, so every failing path has to release
    // it, as does the path that returns a shared object.
    if (!ValidKind(kind) || !geom)
    {
        Phys_FreeGeom(geom);
        return nullptr;
    }

    Sys_EnterCriticalSection(CRITSECT_PHYSICS_CREATE);
    if (desc->ownerId != -1)
    {
        // A shared object comes back as it stands: the pose, mass and kind asked for here are
        // ignored, and its kind may differ from the one passed in.
        PhysObj *shared = ShareByOwner(desc->ownerId);
        if (shared)
        {
            Phys_FreeGeom(geom);
            Sys_LeaveCriticalSection(CRITSECT_PHYSICS_CREATE);
            return shared;
        }
    }
    VT_Body *body = VT_CreateBody();
    if (!body)
    {
        Phys_FreeGeom(geom);
        Com_PrintWarning(CON_CHANNEL_PHYSICS, "Maximum number of physics bodies exceeded\n");
        Sys_LeaveCriticalSection(CRITSECT_PHYSICS_CREATE);
        return nullptr;
    }
    // Taken off the pool here but listed only once it is whole: the lists are
    // walked by the owner search and the step, which must never meet a record
    // without its body set up.
    PhysObj *obj = PhysObjPool_Take();
    if (!obj)
    {
        Phys_FreeGeom(geom);
        // The body was taken before the record, so running out of records has to give it back or
        // it would be lost.
        VT_DestroyBody(body);
        Com_PrintWarning(CON_CHANNEL_PHYSICS, "Maximum number of Phys User Data exceeded\n");
        Sys_LeaveCriticalSection(CRITSECT_PHYSICS_CREATE);
        return nullptr;
    }
    Sys_LeaveCriticalSection(CRITSECT_PHYSICS_CREATE);

    // A first inertia from a 3-unit cube of the object's mass; the geometry's
    // box replaces it once the body stands.
    const float cube[3] = {3.0f, 3.0f, 3.0f};
    float inertia[3], volume;
    VT_BoxMassProperties(cube, inertia, &volume);
    // Mass over volume is the density, which scales an inertia worked out for a density of one to
    // the object's mass.
    float scale = desc->mass / volume;
    for (float &component : inertia)
        component *= scale;

    obj->body = body;
    obj->geom = geom;
    // Refreshed first because SetGeomOffset reads the local bounds.
    geom->update_local_bounds();
    SetGeomOffset(obj);

    VT_Transform placed, inverseOffset, bodyTransform;
    Phys_ObjMakeTransform(desc->axis, desc->origin, placed);
    // geomOffset has no rotation, so negating its translation inverts it. The body is placed so
    // that its transform times geomOffset gives back the pose asked for: with an offset of (0, 0,
    // -30) and an unrotated object at z 10, the body stands at z 40.
    memcpy(inverseOffset, obj->geomOffset, sizeof(inverseOffset));
    for (int i = 0; i < 3; ++i)
        inverseOffset[3][i] = -obj->geomOffset[3][i];
    PhysMat44_Multiply(placed, inverseOffset, bodyTransform);

    const float velocity[4] = {desc->velocity.x, desc->velocity.y, desc->velocity.z, 0.0f};
    const float angular[4] = {desc->angularVelocity.x, desc->angularVelocity.y, desc->angularVelocity.z, 0.0f};
    VT_InitBody(body, desc->mass, inertia, bodyTransform, velocity, angular, kind == PHYS_OBJ_KIND_RAGDOLL ? 1 : 3);
    body->hostObject = obj;
    float gravity = SettingFloat(phys_gravity, -800.0f);
    body->gravityReference[0] = 0.0f;
    body->gravityReference[1] = 0.0f;
    body->gravityReference[2] = gravity;
    body->gravityReference[3] = 0.0f;
    body->maxSpeed = kMaxAngularSpeed;

    // The previous pose starts as the creation pose; left at zero, an object drawn before its
    // first step would be blended from the world origin.
    obj->prevOrigin = desc->origin;
    obj->prevAxis = desc->axis;
    obj->presetKind = desc->presetKind;
    obj->friction = desc->friction;
    obj->bounce = desc->bounce;
    obj->ownerId = desc->ownerId;
    obj->floatForce = desc->floatForce;
    obj->waterState = desc->waterState;
    obj->mass = desc->mass;
    obj->nextRippleTime = -1;
    obj->floatStartTime = -1;
    obj->refCount = 1;
    obj->impactTimer = Phys_ObjFirstImpactTimer();
    obj->priorityTimer = Phys_ObjFirstPriorityTimer();
    obj->impactFlags = 0;

    Phys_SetBodyInertiaFromGeom(body, geom, obj->geomOffset, obj->geomWorld);
    Phys_ObjAddCollision(obj);

    // Locked again because other threads may be walking or changing these lists. From here on the
    // owner search can find the object.
    Sys_EnterCriticalSection(CRITSECT_PHYSICS_CREATE);
    AppendToKind(obj, kind);
    PhysObjPool_Link(obj);
    Sys_LeaveCriticalSection(CRITSECT_PHYSICS_CREATE);
    return obj;
}

PhysObj *Phys_ObjCreateKinematic(const Vec3 &origin, int ownerId)
{
    Sys_EnterCriticalSection(CRITSECT_PHYSICS_CREATE);
    // An owner of -1 is no owner: its objects are never one another's.
    if (ownerId != -1)
    {
        PhysObj *shared = ShareByOwner(ownerId);
        if (shared)
        {
            Sys_LeaveCriticalSection(CRITSECT_PHYSICS_CREATE);
            return shared;
        }
    }
    VT_KinematicBody *kinematic = VT_CreateKinematicBody();
    if (!kinematic)
    {
        Com_PrintWarning(CON_CHANNEL_PHYSICS, "Maximum number of physics bodies exceeded \n");
        Sys_LeaveCriticalSection(CRITSECT_PHYSICS_CREATE);
        return nullptr;
    }
    PhysObj *obj = PhysObjPool_Take();
    if (!obj)
    {
        VT_DestroyKinematicBody(kinematic);
        Sys_LeaveCriticalSection(CRITSECT_PHYSICS_CREATE);
        return nullptr;
    }
    Sys_LeaveCriticalSection(CRITSECT_PHYSICS_CREATE);

    // The capsule is centred 45 above the object's origin, so SetGeomOffset gives (0, 0, -45) and
    // a body for an origin at z 100 is placed at z 145.
    const float centre[3] = {0.0f, 0.0f, kKinematicHeight};
    phys_gjk_geom *geom = Phys_CreateAxialCapsuleGeom(centre, 2, kKinematicRadius, kKinematicHalfLength, 0);
    if (!geom)
    {
        Sys_EnterCriticalSection(CRITSECT_PHYSICS_CREATE);
        VT_DestroyKinematicBody(kinematic);
        // The record was never linked to the live list, so it goes back through PhysObjPool_Return
        // and not PhysObjPool_Free.
        PhysObjPool_Return(obj);
        Sys_LeaveCriticalSection(CRITSECT_PHYSICS_CREATE);
        return nullptr;
    }
    obj->geom = geom;
    geom->update_local_bounds();
    SetGeomOffset(obj);

    VT_Body *body = &kinematic->body;
    obj->body = body;
    Axis3 identity = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
    // Subtracting the offset unrotated is enough only because the object starts with an identity
    // axis.
    Vec3 at = {origin.x - obj->geomOffset[3][0], origin.y - obj->geomOffset[3][1], origin.z - obj->geomOffset[3][2]};
    VT_Transform transform;
    Phys_ObjMakeTransform(identity, at, transform);
    VT_InitKinematicBody(kinematic, transform);
    VT_SetKinematicTransform(kinematic, transform);
    VT_SetMass(body, 1.0f);
    body->flags |= VT_BODY_KEEP_AWAKE;
    body->hostObject = obj;

    obj->prevOrigin = origin;
    obj->prevAxis = identity;
    obj->impactTimer = Phys_ObjFirstImpactTimer();
    obj->priorityTimer = Phys_ObjFirstPriorityTimer();
    obj->refCount = 1;
    obj->ownerId = ownerId;
    obj->nextRippleTime = -1;
    obj->floatStartTime = -1;
    // Matches the mass given to the body above. Friction, bounce, presetKind, floatForce and
    // waterState keep the zeros from PhysObjPool_Take.
    obj->mass = 1.0f;
    Phys_SetBodyInertiaFromGeom(body, geom, obj->geomOffset, obj->geomWorld);
    Phys_ObjAddCollision(obj);

    Sys_EnterCriticalSection(CRITSECT_PHYSICS_CREATE);
    AppendToKind(obj, PHYS_OBJ_KIND_GENERAL);
    PhysObjPool_Link(obj);
    // Past 16 the object works but the collision world's entity query
    // does not see it.
    for (PhysObj *&slot : physKinematicObjects)
    {
        if (!slot)
        {
            slot = obj;
            break;
        }
    }
    Sys_LeaveCriticalSection(CRITSECT_PHYSICS_CREATE);
    return obj;
}

void Phys_ObjDestroy(int kind, PhysObj *obj)
{
    if (!obj)
        return;
    Sys_EnterCriticalSection(CRITSECT_PHYSICS_CREATE);
    // Counted down under the lock that ShareByOwner runs in, and held until the record is off the
    // live list; otherwise a creator could pick up an object already being freed. With two sharers
    // the first call leaves a count of 1 and returns, the second frees.
    if (--obj->refCount > 0)
    {
        Sys_LeaveCriticalSection(CRITSECT_PHYSICS_CREATE);
        return;
    }
    // Goes first, while the body and transforms that the proxies point at still exist.
    Phys_ObjRemoveCollision(obj);
    if (obj->body)
    {
        if (obj->body->flags & VT_BODY_KINEMATIC)
        {
            // Emptying the slot lets a later kinematic object use it and keeps the table from
            // pointing at a recycled record.
            for (PhysObj *&slot : physKinematicObjects)
            {
                if (slot == obj)
                    slot = nullptr;
            }
            // Creation stored the address of the kinematic body's body member; the cast back
            // relies on that member being first in VT_KinematicBody.
            VT_DestroyKinematicBody((VT_KinematicBody *)obj->body);
        }
        else
        {
            VT_DestroyBody(obj->body);
        }
        obj->body = nullptr;
    }
    Phys_FreeGeom(obj->geom);
    obj->geom = nullptr;

    // The object leaves the list it is in, whatever the caller names: a
    // freed record left on a list would be stepped and handed out again.
    if (kind != obj->kind)
        Com_PrintWarning(CON_CHANNEL_PHYSICS, "Phys_ObjDestroy: object of kind %i destroyed as kind %i\n", obj->kind,
                         kind);
    if (ValidKind(obj->kind))
        UnlinkFromKind(obj, obj->kind);
    PhysObjPool_Free(obj);
    Sys_LeaveCriticalSection(CRITSECT_PHYSICS_CREATE);
}

// ---------------------------------------------------------------------------
// Collision registration

VT_CompoundProxy *Phys_CreateCompoundProxy()
{
    VT_CompoundProxy *compound = VT_CreateCompoundBodyProxy();
    if (!compound)
        return nullptr;
    compound->flags |= PHYS_PROXY_COMPOUND_FLAGS;
    compound->parts = nullptr;
    compound->partCount = 0;
    // Starts empty because Phys_AddCompoundPart ORs in the bits of each part.
    compound->groupBits = 0;
    return compound;
}

void Phys_AddCompoundPart(VT_CompoundProxy *compound, VT_Proxy *part)
{
    // Has to come before part->next is reused to chain the parts. Parts are pushed at the front,
    // so the chain runs in reverse order of adding.
    VT_RemoveFromProxyList(part);
    part->flags |= PHYS_PROXY_COMPOUND_PART;
    part->next = compound->parts;
    compound->parts = part;
    ++compound->partCount;
    compound->groupBits |= part->groupBits;
}

// Expects an object without a proxy, since obj->proxy is overwritten. When no proxy can be had, or
// a shape list is empty, the object still lives but is not in the broad phase, and obj->proxy
// stays null.
void Phys_ObjAddCollision(PhysObj *obj)
{
    if (!obj || !obj->geom || !obj->body)
        return;
    phys_gjk_geom *geom = obj->geom;
    VT_Proxy *proxy = nullptr;
    if (geom->get_type() == PHYS_GEOM_LIST)
    {
        phys_gjk_geom *pieces[PHYS_MAX_COLLISION_PIECES];
        int count = 0;
        // Pieces past the sixteenth get no proxy.
        for (phys_gjk_geom *piece = static_cast<gjk_geom_list_t *>(geom)->first;
             piece && count < PHYS_MAX_COLLISION_PIECES; piece = piece->next)
            pieces[count++] = piece;
        if (count == 1)
        {
            proxy = VT_CreateBodyProxy();
            if (proxy)
                ProxyFor(proxy, obj, pieces[0]);
        }
        else if (count > 1)
        {
            VT_CompoundProxy *compound = Phys_CreateCompoundProxy();
            if (compound)
            {
                for (int i = 0; i < count; ++i)
                {
                    VT_Proxy *part = VT_CreateBodyProxy();
                    // Running out of proxies ends the loop, and the compound keeps the parts it
                    // has so far.
                    if (!part)
                        break;
                    ProxyFor(part, obj, pieces[i]);
                    Phys_AddCompoundPart(compound, part);
                }
                proxy = VT_AsProxy(compound);
            }
        }
    }
    else
    {
        proxy = VT_CreateBodyProxy();
        if (proxy)
            ProxyFor(proxy, obj, geom);
    }
    obj->proxy = proxy;
    if (proxy)
        VT_SapAdd(proxy);
}

void Phys_ObjRemoveCollision(PhysObj *obj)
{
    if (!obj || !obj->proxy)
        return;
    VT_Proxy *proxy = obj->proxy;
    // Out of the broad phase before anything is freed, so it never holds a freed proxy.
    VT_SapRemove(proxy);
    if (proxy->flags & VT_PROXY_SINGLE)
    {
        VT_DestroyBodyProxy(proxy);
    }
    else
    {
        VT_CompoundProxy *compound = (VT_CompoundProxy *)proxy;
        // The parts are separate proxies and are freed as a chain before the compound that heads
        // it.
        VT_FreeBodyProxyChain(compound->parts);
        compound->parts = nullptr;
        VT_DestroyCompoundBodyProxy(compound);
    }
    obj->proxy = nullptr;
}
