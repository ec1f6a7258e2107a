// The entity parts of the collision world's query: dormant dynamic entities
// and client entities offered as proxies, the shapes entities collide with,
// temporary kinematic bodies that carry moving client entities for a few
// frames, the two activation callbacks and the queue of destructibles woken
// by contacts.
#include "physics/phys/phys_query_local.h"

#include <string.h>

#include "animation/animation.h"
#include "clientgame/clientgame.h"
#include "collision/collision.h"
#include "core/core.h"
#include "game/game.h"
#include "physics/phys/phys_obj_local.h"
#include "physics/phys/phys_world_local.h"
#include "script/script.h"

// Holds no entity itself: a proxy or compound stores this object's address in activationCallback
// and the entity's address in callbackOwner, and activate gets that owner back as its argument.
dynamic_ent_aa phys_dynamicEntActivation;
// Attached by EntityProxy and EntityCompound when the placement asks for a callback. Its activate
// only queues an entity number; the damage is dealt later by Phys_ProcessDestructibleActivations.
destructible_ent_aa phys_destructibleActivation;

namespace
{
// Exclusive limit: a plain collision map of 9 records counts as 9 shapes, one of 10 counts as 0,
// and the entity is then not offered to the query.
const int kMaxPlainCollmapRecords = 10;

// Guards the temporary bodies' active list and their pool.
SpinLock phys_entityBodyLock;
// Head of a singly linked list through next, newest first. It is separate from poolLinks, which
// tie the same node into its pool.
PhysEntityBody *phys_entityBodies;

// Destructibles woken in this frame (critical section 22).
int phys_destructibleQueue[PHYS_MAX_DESTRUCTIBLE_ACTIVATIONS];
int phys_destructibleCount;

// A null dvar reads as off.
bool SettingOn(const Dvar *dvar)
{
    return dvar && dvar->current.enabled;
}

// ---------------------------------------------------------------------------
// Poses

void TransformFromAngles(const Vec3 &angles, const Vec3 &origin, VT_Transform out)
{
    Axis3 axis;
    AnglesToAxis(angles, axis);
    Phys_ObjMakeTransform(axis, origin, out);
}

// Expects four consecutive floats in x, y, z, w order; callers with a Quat pass the address of its
// x.
void TransformFromQuat(const float *quat, const Vec3 &origin, VT_Transform out)
{
    Axis3 axis;
    QuatToAxis(Quat{quat[0], quat[1], quat[2], quat[3]}, axis);
    Phys_ObjMakeTransform(axis, origin, out);
}

// One transform in step memory, so it outlives the function that fills it. Returned as a pointer
// to rows because C++ cannot return an array; null when the arena has no room, which callers must
// test.
float (*StepTransform())[4]
{
    return (float(*)[4])Phys_StepAlloc(sizeof(VT_Transform), 16);
}

// ---------------------------------------------------------------------------
// Shapes

bool IsInlineModelEntity(const centity *ent)
{
    // The marker alone does not decide: types 13 and 15 take their shape from their DObj's model
    // even when they carry it.
    return ent->modelMarker == CG_INLINE_MODEL_MARKER && ent->eType != 13 && ent->eType != 15;
}

// Looks in local client 0's DObj. Null covers both a missing DObj and one without models.
const XModel *FirstModel(const centity *ent)
{
    DObj *obj = Com_GetClientDObj(0, ent->number);
    return obj && obj->numModels ? DObjGetModel(obj, 0) : nullptr;
}

// Looks at nothing: callers want only the return value of CM_VisitInlineModelBrushes, which they
// use as the brush count.
bool CountBrush(const CollisionBrush *, void *)
{
    return true;
}

// A list's members, else the shape alone.
phys_gjk_geom *FirstMember(phys_gjk_geom *geom)
{
    // An empty list yields null here, so callers have to test the result before placing it.
    return geom->get_type() == PHYS_GEOM_LIST ? static_cast<gjk_geom_list_t *>(geom)->first : geom;
}

// The loop follows next only when geom is a list. A lone shape counts as 1 whatever its next field
// holds, and an empty list counts as 0.
int MemberCount(phys_gjk_geom *geom)
{
    int n = 0;
    for (phys_gjk_geom *m = FirstMember(geom); m; m = geom->get_type() == PHYS_GEOM_LIST ? m->next : nullptr)
        ++n;
    return n;
}

// Puts one part per member of the shape into a new compound; every part
// moves with body through the three transforms given.
VT_CompoundProxy *CompoundOf(phys_gjk_geom *geom, VT_Body *body, const float (*bodyTransform)[4],
                             const float (*worldTransform)[4], const float (*localTransform)[4], uint32_t groupBits)
{
    VT_Proxy *parts;
    // The part array is sized by MemberCount, and the loop below walks the same chain under the
    // same condition, which keeps i within it. Change both walks together.
    VT_CompoundProxy *c = Phys_AllocCompoundProxy(MemberCount(geom), &parts);
    if (!c)
        return nullptr;
    int i = 0;
    for (phys_gjk_geom *m = FirstMember(geom); m; m = geom->get_type() == PHYS_GEOM_LIST ? m->next : nullptr)
    {
        VT_Proxy *p = &parts[i++];
        // Only these two bits change; the other flags stay as the allocation left them.
        p->flags = (p->flags & ~VT_PROXY_RECOMPUTE_WORLD) | VT_PROXY_PART;
        Phys_PlaceProxy(p, body, bodyTransform, worldTransform, localTransform, m, groupBits);
        p->surfaceType = geom->surface_type;   // the list's
        p->zero = 0;
        // Each part goes in at the head, so the chain runs backwards: members A, B, C end up as C,
        // B, A. This relies on the compound arriving with no parts and a partCount of 0.
        p->next = c->parts;
        c->parts = p;
        ++c->partCount;
    }
    return c;
}

// ---------------------------------------------------------------------------
// Dynamic entities

int DynEntShapeCount(const DynEntDef *def)
{
    // Tests the sources in the same order as Phys_GetDynEntGeom, because the count chooses between
    // proxy and compound for the shape built there. An entity with neither a physics collision map
    // nor a brush model counts as 1, its bounds box.
    if (def->model && def->model->physCollmap)
        return (int)def->model->physCollmap->count;
    if (def->brushModel)
    {
        int n = CM_VisitInlineModelBrushes(def->brushModel, CountBrush, nullptr);
        return n > 0 ? n : 0;
    }
    return 1;
}

// Each allocation is tried only if the one before it succeeded. Nothing has to be undone on
// failure, since the transform and the temporary shape both live in step memory.
VT_Proxy *DynEntProxy(DynEntDef *def, const DynEntPose *pose, uint32_t key)
{
    float(*t)[4] = StepTransform();
    phys_gjk_geom *geom = t ? Phys_GetDynEntGeom(def, 1) : nullptr;
    phys_gjk_geom *shape = geom ? FirstMember(geom) : nullptr;
    VT_Proxy *p = shape ? Phys_AllocProxy() : nullptr;
    if (!p)
        return nullptr;
    TransformFromQuat(&pose->rotation.x, pose->origin, t);
    p->flags = PHYS_QUERY_PROXY_CALLBACK;
    // A dormant entity hangs on the world body. With the identity as body transform, the local and
    // the world transform are the same, so t serves as both.
    Phys_PlaceProxy(p, VT_GetWorldBody(), phys_identityTransform, t, t, shape, VT_GROUP_DYNAMIC_ENTITIES);
    p->callbackOwner = key;
    p->activationCallback = &phys_dynamicEntActivation;
    Phys_UpdateProxyBounds(p);
    return p;
}

// The multi-shape counterpart of DynEntProxy. Owner, callback and callback flag go on the
// compound, while its parts carry only the part flag.
VT_CompoundProxy *DynEntCompound(DynEntDef *def, const DynEntPose *pose, uint32_t key)
{
    float(*t)[4] = StepTransform();
    phys_gjk_geom *geom = t ? Phys_GetDynEntGeom(def, 1) : nullptr;
    if (!geom)
        return nullptr;
    TransformFromQuat(&pose->rotation.x, pose->origin, t);
    VT_CompoundProxy *c = CompoundOf(geom, VT_GetWorldBody(), phys_identityTransform, t, t, VT_GROUP_DYNAMIC_ENTITIES);
    if (!c)
        return nullptr;
    c->callbackOwner = key;
    c->activationCallback = &phys_dynamicEntActivation;
    c->flags = PHYS_QUERY_COMPOUND_CALLBACK;
    Phys_UpdateCompoundProxyBounds(c);
    return c;
}

void QueryDynamicEntity(DynEntDef *def, const DynEntPose *pose, VT_QueryResult *result)
{
    int count = DynEntShapeCount(def);
    if (count <= 0)
        return;
    // The definition's address is both the lookup key and the callback owner, which
    // dynamic_ent_aa::activate casts back to a pointer. This needs addresses that fit in 32 bits.
    uint32_t key = (uint32_t)(uintptr_t)def;
    if (count == 1)
        Phys_LinkQueryProxy(result, Phys_FindOrCreateProxy(key, [&] { return DynEntProxy(def, pose, key); }));
    else
        Phys_LinkQueryCompound(result, Phys_FindOrCreateCompound(key, [&] { return DynEntCompound(def, pose, key); }));
}

// ---------------------------------------------------------------------------
// Temporary entity bodies (under the entity-body lock)

PhysEntityBody *TakeNode()
{
    // Released nodes are reused before new ones are carved from the arena. Null makes
    // Phys_QueryClientEntity offer the entity at rest on the world body instead.
    PhysPool *pool = &phys_pools[PHYS_POOL_KINEMATIC_BODY];
    PhysEntityBody *node;
    if (pool->freeHead)
    {
        // The free list links the poolLinks members, not the nodes, so the member's offset is
        // subtracted to reach the node's start.
        node = (PhysEntityBody *)((char *)pool->freeHead - offsetof(PhysEntityBody, poolLinks));
        pool->freeHead = pool->freeHead->next;
    }
    else
    {
        // The cap is tested only when no released node is waiting; a null arena also ends here.
        if (pool->liveCount >= PHYS_ENTITY_BODY_COUNT || !pool->arena)
            return nullptr;
        node = (PhysEntityBody *)LinearArena_Alloc((VT_Arena *)pool->arena, sizeof(PhysEntityBody), 4);
        if (!node)
            return nullptr;
    }
    // Clears what the previous user left in a recycled node. It has to come before
    // PhysPool_LinkLive, or it would wipe the links just made.
    memset(node, 0, sizeof(*node));
    PhysPool_LinkLive(pool, &node->poolLinks);
    return node;
}

// Gives back the node alone; its kinematic body must already be destroyed or never have been
// created.
void ReturnNode(PhysEntityBody *node)
{
    PhysPool_Release(&phys_pools[PHYS_POOL_KINEMATIC_BODY], &node->poolLinks);
}

// Unlinks the node after prev (or the head when prev is null) and frees it.
void DropNode(PhysEntityBody *prev, PhysEntityBody *node)
{
    if (prev)
        prev->next = node->next;
    else
        phys_entityBodies = node->next;
    // The body is destroyed first because its pointer is read from the node, which belongs to the
    // pool again after ReturnNode.
    VT_DestroyKinematicBody(node->body);
    ReturnNode(node);
}

// On a match prev is the node before it, or null for the head, as DropNode expects. Without a
// match prev is left at the last node and means nothing to the callers.
PhysEntityBody *FindNode(const centity *ent, PhysEntityBody **prev)
{
    *prev = nullptr;
    for (PhysEntityBody *node = phys_entityBodies; node; node = node->next)
    {
        if (node->entity == ent)
            return node;
        *prev = node;
    }
    return nullptr;
}

// What a client entity's proxy moves with.
struct EntityPlacement
{
    // The entity's own kinematic body while it has one, otherwise the world body.
    VT_Body *body;
    const float (*bodyTransform)[4];
    const float (*worldTransform)[4];
    // Identity on a kinematic body, whose transform already is the entity's pose; on the world
    // body it is the pose itself.
    const float (*localTransform)[4];
    bool callback;
};

// Runs under the entity-body lock, which Phys_QueryClientEntity holds around AddEntityProxy.
VT_Proxy *EntityProxy(centity *ent, const EntityPlacement &at)
{
    phys_gjk_geom *geom = Phys_GetClientEntityGeom(0, ent, 1);
    phys_gjk_geom *shape = geom ? FirstMember(geom) : nullptr;
    VT_Proxy *p = shape ? Phys_AllocProxy() : nullptr;
    if (!p)
        return nullptr;
    Phys_PlaceProxy(p, at.body, at.bodyTransform, at.worldTransform, at.localTransform, shape, VT_GROUP_ENTITIES);
    p->callbackOwner = (uint32_t)(uintptr_t)ent;
    // Callback pointer and flag are chosen by the same bool, so a proxy flagged for a callback has
    // one to call.
    p->activationCallback = at.callback ? &phys_destructibleActivation : nullptr;
    p->flags = at.callback ? PHYS_QUERY_PROXY_CALLBACK : PHYS_QUERY_PROXY;
    Phys_UpdateProxyBounds(p);
    return p;
}

VT_CompoundProxy *EntityCompound(centity *ent, const EntityPlacement &at)
{
    phys_gjk_geom *geom = Phys_GetClientEntityGeom(0, ent, 1);
    VT_CompoundProxy *c =
        geom ? CompoundOf(geom, at.body, at.bodyTransform, at.worldTransform, at.localTransform, VT_GROUP_ENTITIES)
             : nullptr;
    if (!c)
        return nullptr;
    c->callbackOwner = (uint32_t)(uintptr_t)ent;
    c->activationCallback = at.callback ? &phys_destructibleActivation : nullptr;
    c->flags = at.callback ? PHYS_QUERY_COMPOUND_CALLBACK : PHYS_QUERY_COMPOUND;
    Phys_UpdateCompoundProxyBounds(c);
    return c;
}

void AddEntityProxy(centity *ent, const EntityPlacement &at, VT_QueryResult *result)
{
    // A count of 0 matches neither branch and links nothing. The lambdas capture by reference, so
    // they may run only during the call they are passed to.
    int n = Phys_GetEntityGeomCount(ent);
    uint32_t key = (uint32_t)(uintptr_t)ent;
    if (n > 1)
        Phys_LinkQueryCompound(result, Phys_FindOrCreateCompound(key, [&] { return EntityCompound(ent, at); }));
    else if (n == 1)
        Phys_LinkQueryProxy(result, Phys_FindOrCreateProxy(key, [&] { return EntityProxy(ent, at); }));
}

bool SkippedTrajectory(int type)
{
    // Type 8 is skipped always, types 10 to 12 only while phys_ragdollEnable is on: with it off,
    // an entity of type 11 is still queried.
    return type == 8 || (type >= 10 && type <= 12 && SettingOn(phys_ragdollEnable));
}
}   // namespace

// ---------------------------------------------------------------------------
// Entity geometry

int Phys_GetEntityGeomCount(const centity *ent)
{
    if (!ent)
        return 0;
    if (IsInlineModelEntity(ent))
    {
        // A negative result from the brush walk is treated as no shapes.
        int n = CM_VisitInlineModelBrushes(ent->inlineModel, CountBrush, nullptr);
        return n > 0 ? n : 0;
    }
    const XModel *model = FirstModel(ent);
    if (!model)
        return 0;
    // The physics collision map wins over the plain one, and its record count is used without an
    // upper limit.
    if (model->physCollmap)
        return (int)model->physCollmap->count;
    if (model->collmap && model->collmap->count < (uint32_t)kMaxPlainCollmapRecords)
        return (int)model->collmap->count;
    return 0;
}

// Serves local client 0 only; other clients get null. With temporary 1 the shape comes from step
// memory, with 0 from the pools, and then it has to go back through Phys_FreeGeom.
phys_gjk_geom *Phys_GetClientEntityGeom(int localClientNum, const centity *ent, int temporary)
{
    if (!ent || localClientNum != 0)
        return nullptr;
    uint32_t userData = (uint32_t)(uintptr_t)ent;
    if (IsInlineModelEntity(ent))
        return Phys_CreateBrushModelGeom(ent->inlineModel, userData, temporary);
    const XModel *model = FirstModel(ent);
    return model ? Phys_CreateModelGeom(model, userData, temporary) : nullptr;
}

phys_gjk_geom *Phys_GetServerEntityGeom(const GameEntity *ent)
{
    if (!ent)
        return nullptr;
    uint32_t userData = (uint32_t)(uintptr_t)ent;
    uint16_t classname = G_GetEntityClassName(ent);
    const char *name = classname ? Scr_StringFromId(classname, SCRIPTINSTANCE_SERVER) : nullptr;
    // For this class alone the entity's index is read as an inline model number. Every other
    // entity gets its shape from the first model of its server DObj.
    if (name && strcmp(name, "script_brushmodel") == 0)
        return Phys_CreateBrushModelGeom((uint16_t)ent->s.index, userData, 0);
    DObj *obj = Com_GetServerDObj(ent->s.number);
    const XModel *model = obj && obj->numModels ? DObjGetModel(obj, 0) : nullptr;
    // Server shapes are always pooled (temporary 0), so they outlast the step and must be released
    // with Phys_FreeGeom.
    return model ? Phys_CreateModelGeom(model, userData, 0) : nullptr;
}

phys_gjk_geom *Phys_GetDynEntGeom(const DynEntDef *def, int temporary)
{
    if (!def)
        return nullptr;
    uint32_t userData = (uint32_t)(uintptr_t)def;
    if (def->model && def->model->physCollmap)
        return Phys_CreateModelGeom(def->model, userData, temporary);
    int surfaceFlags = 0;
    if (def->brushModel)
    {
        // If no shape comes of the brush model, the code goes on to the bounds box, which then
        // takes the brush model's surface flags.
        if (phys_gjk_geom *geom = Phys_CreateBrushModelGeom(def->brushModel, userData, temporary))
            return geom;
        surfaceFlags = CM_GetModelSurfaceFlags(def->brushModel);
    }
    else if (def->model && def->model->numCollSurfs > 0 && def->model->collSurfs)
    {
        // The first collision surface speaks for the whole model.
        surfaceFlags = def->model->collSurfs[0].surfFlags;
    }
    Vec3 mins, maxs;
    DynEnt_GetLocalBounds(def, &mins, &maxs);
    // The surface type sits in bits 20 to 24 of the flags: 0x00700000 shifted right by 20 and
    // masked with 31 gives 7. Note the argument order, maxs before mins.
    return Phys_CreateBoxGeomFromBounds(&maxs.x, &mins.x, userData, (surfaceFlags >> 20) & 31, temporary);
}

// ---------------------------------------------------------------------------
// The entity parts of a query

void Phys_QueryDynamicEntities(const float *mins, const float *maxs, uint32_t flags, VT_QueryResult *result)
{
    DynEntId ids[PHYS_QUERY_MAX_DYNENTS];
    for (int list = DYNENT_COLL_CLIENT_MODEL; list < DYNENT_COLL_CLIENT_LIST_COUNT; ++list)
    {
        VT_ProfileBegin(2);
        int n = DynEnt_SectorBoxQuery(list, mins, maxs, ids, PHYS_QUERY_MAX_DYNENTS);
        VT_ProfileEnd(2);
        // Keeps the loop inside ids should the query report more than the array holds.
        if (n > PHYS_QUERY_MAX_DYNENTS)
            n = PHYS_QUERY_MAX_DYNENTS;
        for (int i = 0; i < n; ++i)
        {
            DynEntDef *def = DynEnt_GetEntityDef(ids[i], list);
            DynEntClient *client = DynEnt_GetClientEntity(ids[i], list);
            DynEntPose *pose = DynEnt_GetClientPose(ids[i], list);
            if (!def || !client || !pose)
                continue;
            // An activating query is offered every dormant entity found; any other query only
            // those flagged as colliding.
            if (!(flags & VT_GROUP_ACTIVATING) && !(def->flags & DYNENT_FLAG_COLLIDES))
                continue;
            // An entity with a physics object is awake and no longer dormant, so it is not offered
            // a second time as a proxy.
            if (client->physObj)
                continue;
            QueryDynamicEntity(def, pose, result);
        }
    }
}

void Phys_QueryClientEntities(const float *mins, const float *maxs, uint32_t flags, int contentsMask,
                              VT_QueryResult *result)
{
    int numbers[PHYS_QUERY_MAX_CLIENT_ENTITIES];
    CgEntityQuery q = {mins, maxs, contentsMask, numbers, PHYS_QUERY_MAX_CLIENT_ENTITIES, 0};
    int n = CG_QueryEntityTree(0, &q);
    if (n > PHYS_QUERY_MAX_CLIENT_ENTITIES)
        n = PHYS_QUERY_MAX_CLIENT_ENTITIES;
    for (int i = 0; i < n; ++i)
    {
        centity *ent = CG_GetEntity(0, numbers[i]);
        if (!ent || ent->ownPhysics)
            continue;
        // This filter belongs to the box query alone: Phys_QueryClientEntity does not repeat it
        // for callers that pass an entity directly.
        if (ent->eType == 6 || ent->eType == 13 || ent->eType == 15)
            Phys_QueryClientEntity(ent, result, flags);
    }
}

void Phys_QueryClientEntity(centity *ent, VT_QueryResult *result, uint32_t flags)
{
    // Either trajectory type is enough to skip the entity. These early returns stand before the
    // lock is taken; past it the function must run through to the release.
    if (SkippedTrajectory(ent->poseTrType) || SkippedTrajectory(ent->currentTrType))
        return;
    if (!IsInlineModelEntity(ent))
    {
        // Turns away models without any collision map before a node and a body are spent on them.
        const XModel *model = FirstModel(ent);
        if (!model || (!model->physCollmap && !model->collmap))
            return;
    }
    // Held until the proxy is linked, so that Phys_UpdateEntityBodies or Phys_RemoveEntityBody
    // cannot destroy the body while its transform is being used.
    Sys_EnterSpinLock(&phys_entityBodyLock);
    PhysEntityBody *prev;
    PhysEntityBody *node = FindNode(ent, &prev);
    VT_Body *body = nullptr;
    const float(*bodyTransform)[4] = nullptr;
    const float(*worldTransform)[4] = nullptr;
    const float(*localTransform)[4] = phys_identityTransform;
    typedef float(*Rows)[4];
    // Step memory is taken only when the entity has no body yet. If that fails, body stays null
    // and the entity is left out of this query.
    Rows t = node ? nullptr : StepTransform();
    if (node)
    {
        // Only a moving entity renews its body. One that has stopped keeps using it until the
        // count runs out, and is then offered on the world body.
        if (ent->poseTrType)
            node->framesToLive = PHYS_ENTITY_BODY_FRAMES;
        body = &node->body->body;
        bodyTransform = worldTransform = body->transform;
    }
    else if (t)
    {
        TransformFromAngles(ent->angles, ent->origin, t);
        // A moving entity rides a kinematic body of its own while it is
        // queried; without a node or a body it is offered still, where it
        // stands now.
        node = ent->poseTrType ? TakeNode() : nullptr;
        VT_KinematicBody *kinematic = node ? VT_CreateKinematicBody() : nullptr;
        // A node without a body must not enter the list, where updates and DropNode use node->body
        // unconditionally.
        if (node && !kinematic)
        {
            ReturnNode(node);
            node = nullptr;
        }
        if (kinematic)
        {
            node->entity = ent;
            node->framesToLive = PHYS_ENTITY_BODY_FRAMES;
            node->body = kinematic;
            VT_InitKinematicBody(kinematic, t);
            VT_SetKinematicTransform(kinematic, t);
            node->next = phys_entityBodies;
            phys_entityBodies = node;
            body = &kinematic->body;
            bodyTransform = worldTransform = body->transform;
        }
        else
        {
            body = VT_GetWorldBody();
            bodyTransform = phys_identityTransform;
            worldTransform = localTransform = t;
        }
    }
    if (body)
    {
        // Both are needed: a destructible entity in a query that does not activate gets a plain
        // proxy.
        bool callback = ent->destructible && (flags & VT_GROUP_ACTIVATING);
        AddEntityProxy(ent, EntityPlacement{body, bodyTransform, worldTransform, localTransform, callback}, result);
    }
    Sys_LeaveSpinLock(&phys_entityBodyLock);
}

// ---------------------------------------------------------------------------
// Temporary entity bodies

void Phys_UpdateEntityBodies()
{
    Sys_EnterSpinLock(&phys_entityBodyLock);
    PhysEntityBody *prev = nullptr;
    for (PhysEntityBody *node = phys_entityBodies; node;)
    {
        // Read before DropNode can release the node.
        PhysEntityBody *next = node->next;
        // Counts down before testing: a count of 3 becomes 2, then 1, and the third update without
        // a renewal drops the body.
        if (--node->framesToLive > 0)
        {
            VT_Transform t;
            Quat q;
            // Reads the entity through the stored pointer, so an entity that goes away has to be
            // taken out with Phys_RemoveEntityBody first.
            AnglesToQuat(node->entity->angles, q);
            float quat[4] = {q.x, q.y, q.z, q.w};
            TransformFromQuat(quat, node->entity->origin, t);
            VT_SetKinematicTransform(node->body, t);
            // Moves on only past nodes that stay; after a drop, prev is still the right
            // predecessor for the next node.
            prev = node;
        }
        else
        {
            DropNode(prev, node);
        }
        node = next;
    }
    Sys_LeaveSpinLock(&phys_entityBodyLock);
}

// Does nothing for an entity without a temporary body.
void Phys_RemoveEntityBody(const centity *ent)
{
    Sys_EnterSpinLock(&phys_entityBodyLock);
    PhysEntityBody *prev;
    if (PhysEntityBody *node = FindNode(ent, &prev))
        DropNode(prev, node);
    Sys_LeaveSpinLock(&phys_entityBodyLock);
}

// Hands out the list head without locking. A caller walking the nodes should hold the lock from
// Phys_GetEntityBodyLock for the whole walk.
PhysEntityBody *Phys_GetEntityBodies()
{
    return phys_entityBodies;
}

const SpinLock *Phys_GetEntityBodyLock()
{
    return &phys_entityBodyLock;
}

void Phys_ResetEntityQuery()
{
    Sys_EnterSpinLock(&phys_entityBodyLock);
    // Dropping the head with a null prev moves phys_entityBodies to the next node, which ends the
    // loop.
    while (phys_entityBodies)
        DropNode(nullptr, phys_entityBodies);
    Sys_LeaveSpinLock(&phys_entityBodyLock);
    // Taken after the spin lock is released, so the two are never nested here.
    Sys_EnterCriticalSection(CRITSECT_DESTRUCTIBLE);
    phys_destructibleCount = 0;
    Sys_LeaveCriticalSection(CRITSECT_DESTRUCTIBLE);
}

// ---------------------------------------------------------------------------
// Activation

void dynamic_ent_aa::activate(VT_Body *, uint32_t owner)
{
    DynEntDef *def = (DynEntDef *)(uintptr_t)owner;
    if (!def)
        return;
    int list;
    uint16_t index;
    // Turns the definition back into its list and index, by which the client state and pose are
    // found; a definition that is not found is ignored.
    if (!DynEnt_IndexOfDef(def, &list, &index))
        return;
    DynEntClient *client = DynEnt_GetClientEntity(index, list);
    DynEntPose *pose = DynEnt_GetClientPose(index, list);
    // The physObj test keeps a further contact from creating a second object for an entity that is
    // already awake.
    if (client && pose && !client->physObj)
        DynEntCl_CreatePhysObj(def, client, pose);
}

void destructible_ent_aa::activate(VT_Body *, uint32_t owner)
{
    const centity *ent = (const centity *)(uintptr_t)owner;
    if (!ent)
        return;
    Sys_EnterCriticalSection(CRITSECT_DESTRUCTIBLE);
    // A full queue drops the activation. Repeats are not filtered: two contacts with one entity
    // make two entries and so two damage calls.
    if (phys_destructibleCount < PHYS_MAX_DESTRUCTIBLE_ACTIVATIONS)
        phys_destructibleQueue[phys_destructibleCount++] = ent->number;
    Sys_LeaveCriticalSection(CRITSECT_DESTRUCTIBLE);
}

int Phys_GetDestructibleQueueCount()
{
    return phys_destructibleCount;
}

void Phys_ProcessDestructibleActivations()
{
    const float up[3] = {0.0f, 0.0f, 1.0f};
    // The count is read anew on each pass, so activations queued by the damage call itself are
    // handled in the same run.
    for (int i = 0; i < phys_destructibleCount; ++i)
    {
        // The queue holds numbers, so the entity is looked up only now, and one that cannot be
        // found is passed over.
        centity *ent = CG_GetEntity(0, phys_destructibleQueue[i]);
        if (!ent)
            continue;
        float origin[3] = {ent->origin.x, ent->origin.y, ent->origin.z};
        CG_DestructibleDamage(origin, up, PHYS_DESTRUCTIBLE_DAMAGE, PHYS_DESTRUCTIBLE_MEANS_OF_DEATH, 0, ent);
    }
    phys_destructibleCount = 0;
}
