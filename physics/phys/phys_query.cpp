// The query the library's broad phase asks for everything near a body's box:
// the level's brushes and terrain and the kinematic objects, each offered as
// one proxy per collision pass however many bodies ask (the pass's caches
// are height-balanced trees keyed by owner); the proxies' memory; the
// contact material of new contacts.
#include "physics/phys/phys_query_local.h"

#include <string.h>

#include "collision/cm_local.h"
#include "core/core.h"

// Phys_InitWorldQuery hands the library this object's address, so it has static storage and stays
// valid for as long as the library keeps calling it.
standard_query phys_standardQuery;
const Dvar *phys_ragdollEnable;

const VT_Transform phys_identityTransform = {
    {1.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 1.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 1.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 1.0f},
};

namespace
{
// Used where no material gives a surface type: a partition node whose material index is out of
// range, or a level without materials.
const int kDefaultSurfaceType = 13;
// Bounds the path arrays in TreeInsert. A height-balanced tree has to hold more than nine million
// nodes before a path passes 32, so the limit costs nothing in practice.
const int kTreeMaxDepth = 32;
const float kVehicleBounce = 0.5f;
const float kMaxBounceSpeed = 3400.0f;
const uint32_t kVehicleContact = 0x1;

// The surface type is the five bits from bit 20 up, so the result is 0..31 whatever the other
// flags hold: 13 << 20 gives back 13.
int SurfaceTypeOf(int surfaceFlags)
{
    return (surfaceFlags >> 20) & 31;
}

// ---------------------------------------------------------------------------
// The caches' trees: balance is the right height minus the left.

template <typename Node> Node *&Left(Node *n)
{
    return n->host.cacheLeft;
}

template <typename Node> Node *&Right(Node *n)
{
    return n->host.cacheRight;
}

// Returns null for an empty tree or an absent key. The comparison must match the one in TreeInsert
// (smaller keys left), or nodes that are present would not be found.
template <typename Node> Node *TreeFind(Node *n, uint32_t key)
{
    while (n)
    {
        if (n->callbackOwner == key)
            return n;
        n = key < n->callbackOwner ? Left(n) : Right(n);
    }
    return nullptr;
}

// The new root of a subtree whose root leans by 2 after an insertion.
template <typename Node> Node *Rebalance(Node *p)
{
    if (p->host.cacheBalance > 0)
    {
        Node *r = Right(p);
        // The right child leans the same way or is level, so one rotation is enough. An insertion
        // that brings p to 2 leaves r at 1, which is why both balances can be set to 0; a removal
        // would need other values.
        if (r->host.cacheBalance >= 0)
        {
            Right(p) = Left(r);
            Left(r) = p;
            p->host.cacheBalance = 0;
            r->host.cacheBalance = 0;
            return r;
        }
        // The right child leans left, so its left child rises above both. Inserting 10, 30, 20
        // brings 10 to 2 and 30 to -1; 20 becomes the root with 10 on its left and 30 on its
        // right.
        Node *rl = Left(r);
        Left(r) = Right(rl);
        Right(p) = Left(rl);
        Left(rl) = p;
        Right(rl) = r;
        // p takes over rl's left subtree and r its right one. Whichever receives the shorter of
        // the two ends one level short on that side, so the balances must be read from rl before
        // rl's own is cleared.
        p->host.cacheBalance = rl->host.cacheBalance > 0 ? -1 : 0;
        r->host.cacheBalance = rl->host.cacheBalance < 0 ? 1 : 0;
        rl->host.cacheBalance = 0;
        return rl;
    }
    // The mirror of the case above, for a root that leans left: the sides and the signs are
    // swapped.
    Node *l = Left(p);
    if (l->host.cacheBalance <= 0)
    {
        Left(p) = Right(l);
        Right(l) = p;
        p->host.cacheBalance = 0;
        l->host.cacheBalance = 0;
        return l;
    }
    Node *lr = Right(l);
    Right(l) = Left(lr);
    Left(p) = Right(lr);
    Right(lr) = p;
    Left(lr) = l;
    p->host.cacheBalance = lr->host.cacheBalance < 0 ? 1 : 0;
    l->host.cacheBalance = lr->host.cacheBalance > 0 ? -1 : 0;
    lr->host.cacheBalance = 0;
    return lr;
}

// Links a node under its callbackOwner, which must be set beforehand and stay unchanged while the
// node is in the tree. The links live in the node itself, so nothing is allocated, and a node can
// be in one tree at a time. On false the tree is as it was.
template <typename Node> bool TreeInsert(Node **root, Node *node)
{
    Left(node) = nullptr;
    Right(node) = nullptr;
    node->host.cacheBalance = 0;
    if (!*root)
    {
        *root = node;
        return true;
    }
    Node *path[kTreeMaxDepth];
    bool wentRight[kTreeMaxDepth];
    int depth = 0;
    uint32_t key = node->callbackOwner;
    for (Node *n = *root;;)
    {
        // A tree this deep cannot be built from one pass's arena.
        if (depth == kTreeMaxDepth)
            return false;
        // An equal key goes right instead of being refused, so callers look a key up first if they
        // want it only once.
        bool right = !(key < n->callbackOwner);
        path[depth] = n;
        wentRight[depth] = right;
        ++depth;
        Node *next = right ? Right(n) : Left(n);
        if (!next)
        {
            (right ? Right(n) : Left(n)) = node;
            break;
        }
        n = next;
    }
    // Walks back up the path and corrects each ancestor's balance. A balance that becomes 0 means
    // the shorter side was filled and the subtree's height did not change, so the ancestors above
    // need no correction.
    for (int i = depth - 1; i >= 0; --i)
    {
        Node *p = path[i];
        p->host.cacheBalance += wentRight[i] ? 1 : -1;
        if (p->host.cacheBalance == 0)
            break;
        if (p->host.cacheBalance == 2 || p->host.cacheBalance == -2)
        {
            // The rotation gives the subtree back the height it had before the insertion, so one
            // is enough. Its new root must replace p in the parent, or in *root when p was the
            // top.
            Node *top = Rebalance(p);
            if (i == 0)
                *root = top;
            else if (wentRight[i - 1])
                Right(path[i - 1]) = top;
            else
                Left(path[i - 1]) = top;
            break;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// The static world

VT_Proxy *WorldProxy(VT_Body *world, phys_gjk_geom *shape)
{
    if (!shape)
        return nullptr;
    VT_Proxy *p = Phys_AllocProxy();
    if (!p)
        return nullptr;
    p->flags = PHYS_QUERY_PROXY;
    // The level's geometry is already in world coordinates, so both transforms are the identity.
    // The bounds are updated only after the proxy has its shape and place.
    Phys_PlaceProxy(p, world, phys_identityTransform, phys_identityTransform, nullptr, shape, VT_GROUP_WORLD);
    Phys_UpdateProxyBounds(p);
    return p;
}

VT_Proxy *BrushProxy(VT_Body *world, const CollisionBrush *brush)
{
    int surfaceType = SurfaceTypeOf(CM_BrushSurfaceFlags(brush, kDefaultSurfaceType << 20));
    // The same value QueryStaticWorld uses as the cache key. The size asserts on PhysPreset hold
    // only with 4-byte pointers, so 32 bits keep the whole address and two brushes get different
    // keys.
    uint32_t key = (uint32_t)(uintptr_t)brush;
    phys_gjk_geom *shape;
    if (brush->verts && brush->numVerts > 0)
    {
        shape = Phys_CreateBrushGeom(brush->verts, brush->numVerts, key, surfaceType, 1);
        if (shape)
            static_cast<gjk_brush_t *>(shape)->brush = brush;
    }
    else
    {
        // A brush without corners is its bounds.
        shape = Phys_CreateBoxGeomFromBounds(&brush->maxs.x, &brush->mins.x, key, surfaceType, 1);
    }
    // Set for both kinds of shape, so a box made from bounds leads back to its brush as well.
    if (shape)
        shape->source_brush = brush;
    return WorldProxy(world, shape);
}

VT_Proxy *PartitionProxy(VT_Body *world, const CollisionAabbTree *node)
{
    const ClipMap &cm = cm_clipMap;
    if (node->u >= (uint32_t)cm.partitionCount || !cm.partitions || !cm.uinds || !cm.verts)
        return nullptr;
    const CollisionPartition *partition = &cm.partitions[node->u];
    // Checks the index range by subtraction, since adding the two numbers could overflow. With 100
    // indices and a start of 90, a count of 10 passes and 11 is refused.
    if (partition->fuind < 0 || partition->nuinds <= 0 || partition->fuind > cm.nuinds ||
        partition->nuinds > cm.nuinds - partition->fuind)
        return nullptr;
    int surfaceType = kDefaultSurfaceType;
    if (node->materialIndex < cm.numMaterials && cm.materials)
        surfaceType = SurfaceTypeOf(cm.materials[node->materialIndex].surfaceFlags);
    phys_gjk_geom *shape = Phys_CreatePartitionGeom(cm.verts, cm.uinds + partition->fuind, partition->nuinds, partition,
                                                    (uint32_t)(uintptr_t)partition, surfaceType, 1);
    return WorldProxy(world, shape);
}

void QueryStaticWorld(const float *mins, const float *maxs, int mask, VT_Body *world, VT_QueryResult *result)
{
    static_colgeom_visitor_t visitor;
    // The profiled span covers gathering the geometry, not building the shapes and proxies below.
    VT_ProfileBegin(1);
    CM_VisitBoxGeometry(Vec3{mins[0], mins[1], mins[2]}, Vec3{maxs[0], maxs[1], maxs[2]}, mask, &visitor);
    VT_ProfileEnd(1);
    // The visitor's count may exceed what its array holds, so the loop stops at the array's size
    // and anything beyond it is not offered.
    int brushCount = visitor.brushCount < COLGEOM_STATIC_BRUSHES ? visitor.brushCount : COLGEOM_STATIC_BRUSHES;
    for (int i = 0; i < brushCount; ++i)
    {
        const CollisionBrush *brush = visitor.brushes[i];
        Phys_LinkQueryProxy(
            result, Phys_FindOrCreateProxy((uint32_t)(uintptr_t)brush, [&] { return BrushProxy(world, brush); }));
    }
    int nodeCount = visitor.nodeCount < COLGEOM_STATIC_NODES ? visitor.nodeCount : COLGEOM_STATIC_NODES;
    for (int i = 0; i < nodeCount; ++i)
    {
        const CollisionAabbTree *node = visitor.nodes[i];
        // Tested before the key is formed, because the key is the address of the partition's
        // entry.
        if (node->u >= (uint32_t)cm_clipMap.partitionCount || !cm_clipMap.partitions)
            continue;
        uint32_t key = (uint32_t)(uintptr_t)&cm_clipMap.partitions[node->u];
        Phys_LinkQueryProxy(result, Phys_FindOrCreateProxy(key, [&] { return PartitionProxy(world, node); }));
    }
}

// ---------------------------------------------------------------------------
// Kinematic objects

VT_Proxy *KinematicProxy(PhysObj *obj)
{
    VT_Proxy *p = Phys_AllocProxy();
    if (!p)
        return nullptr;
    p->flags = PHYS_QUERY_PROXY;
    Phys_PlaceProxy(p, obj->body, obj->body->transform, obj->geomWorld, obj->geomOffset, obj->geom, VT_GROUP_ENTITIES);
    Phys_UpdateProxyBounds(p);
    return p;
}

// Takes no box: objects with a body and a shape are offered whatever their distance from the
// asking body.
void QueryKinematicObjects(VT_QueryResult *result)
{
    for (PhysObj *obj : physKinematicObjects)
    {
        if (!obj || !obj->body || !obj->geom)
            continue;
        VT_Proxy *p = Phys_FindOrCreateProxy(obj->geom->user_data, [&] { return KinematicProxy(obj); });
        // Objects whose shapes carry the same value (every kinematic capsule
        // carries 0) cannot share one key: the second would get the first's
        // proxy, and linking it twice would close the result's list on
        // itself. Those after the first are keyed by their object.
        if (p && p->body != obj->body)
            p = Phys_FindOrCreateProxy((uint32_t)(uintptr_t)obj, [&] { return KinematicProxy(obj); });
        Phys_LinkQueryProxy(result, p);
    }
}

// A setting that does not exist counts as off.
bool SettingOn(const Dvar *dvar)
{
    return dvar && dvar->current.enabled;
}
}   // namespace

// ---------------------------------------------------------------------------
// Proxies and the caches

VT_Proxy *Phys_AllocProxy()
{
    VT_Proxy *p = (VT_Proxy *)Phys_StepAlloc(sizeof(VT_Proxy), 16);
    if (!p)
        return nullptr;
    // The step memory is not assumed to be clear. Zeroing empties the query links, tree links and
    // group bits before anyone reads them.
    memset(p, 0, sizeof(*p));
    p->flags = VT_PROXY_SINGLE;
    return p;
}

// Gives a compound and its array of parts, or null with *parts null as well. Nothing is written to
// either block until both allocations have succeeded.
VT_CompoundProxy *Phys_AllocCompoundProxy(int partCount, VT_Proxy **parts)
{
    *parts = nullptr;
    if (partCount <= 0)
        return nullptr;
    VT_CompoundProxy *c = (VT_CompoundProxy *)Phys_StepAlloc(sizeof(VT_CompoundProxy), 16);
    if (!c)
        return nullptr;
    VT_Proxy *array = (VT_Proxy *)Phys_StepAlloc((uint32_t)partCount * (uint32_t)sizeof(VT_Proxy), 16);
    if (!array)
        return nullptr;
    memset(c, 0, sizeof(*c));
    memset(array, 0, (size_t)partCount * sizeof(VT_Proxy));
    for (int i = 0; i < partCount; ++i)
        array[i].flags = VT_PROXY_SINGLE;
    *parts = array;
    return c;
}

// Null both when there is no cache and when the owner has no proxy in it.
VT_Proxy *Phys_FindProxy(uint32_t owner)
{
    VT_Proxy **cache = VT_GetHostProxyCache();
    return cache ? TreeFind(*cache, owner) : nullptr;
}

VT_CompoundProxy *Phys_FindCompoundProxy(uint32_t owner)
{
    VT_CompoundProxy **cache = VT_GetHostCompoundCache();
    return cache ? TreeFind(*cache, owner) : nullptr;
}

bool PhysTree_Insert(VT_Proxy **root, VT_Proxy *node)
{
    return TreeInsert(root, node);
}

bool PhysTree_Insert(VT_CompoundProxy **root, VT_CompoundProxy *node)
{
    return TreeInsert(root, node);
}

// Puts the proxy at the head of the result's list. The next link is chosen by the result's slot,
// so one proxy can be in the lists of several results with different slots at once. Null is
// accepted, so a failed creation can be passed straight in.
void Phys_LinkQueryProxy(VT_QueryResult *result, VT_Proxy *proxy)
{
    if (!proxy)
        return;
    proxy->host.queryNext[result->slot] = result->singles;
    result->singles = proxy;
    ++result->singleCount;
    result->groupBits |= proxy->groupBits;
}

void Phys_LinkQueryCompound(VT_QueryResult *result, VT_CompoundProxy *compound)
{
    if (!compound)
        return;
    // The link field holds a plain proxy pointer, hence the conversion. Compounds keep a list and
    // count apart from the singles.
    compound->host.queryNext[result->slot] = VT_AsProxy(result->compounds);
    result->compounds = compound;
    ++result->compoundCount;
    result->groupBits |= compound->groupBits;
}

// Each component is read before it is written, so out may be the same array as a or b.
void Vec3_Min(const float *a, const float *b, float *out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] < b[i] ? a[i] : b[i];
}

void Vec3_Max(const float *a, const float *b, float *out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] > b[i] ? a[i] : b[i];
}

void Vec3_SubtractInPlace(float *a, const float *b)
{
    for (int i = 0; i < 3; ++i)
        a[i] -= b[i];
}

// ---------------------------------------------------------------------------
// The query

void standard_query::query(const float *mins, const float *maxs, uint32_t flags, VT_QueryResult *result)
{
    // Cleared before the early returns below, so a query that cannot run reads as empty. The slot
    // is not set here: the caller must have filled it in.
    result->singles = nullptr;
    result->compounds = nullptr;
    result->singleCount = 0;
    result->compoundCount = 0;
    result->groupBits = 0;
    // Without a collision module there are no pass caches to build into. A
    // slot outside the links a proxy has gets nothing rather than a write
    // past them.
    if (!VT_GetHostProxyCache() || result->slot < 0 || result->slot >= VT_QUERY_SLOTS)
        return;
    VT_Body *world = VT_GetWorldBody();
    // An activating query looks for a different set of contents, and the same mask goes to the
    // level and to the client entities.
    int mask = (flags & VT_GROUP_ACTIVATING) ? PHYS_QUERY_CONTENTS_ACTIVATING : PHYS_QUERY_CONTENTS;
    if ((flags & VT_GROUP_WORLD) && world)
        QueryStaticWorld(mins, maxs, mask, world, result);
    // With entity collision off, only the level's geometry is returned, even if the flags ask for
    // entities.
    if (!SettingOn(phys_entityCollision))
        return;
    if (flags & VT_GROUP_DYNAMIC_ENTITIES)
        Phys_QueryDynamicEntities(mins, maxs, flags, result);
    if (flags & VT_GROUP_ENTITIES)
        Phys_QueryClientEntities(mins, maxs, flags, mask, result);
    // Kinematic bodies belong to the entities' group: a query that does not
    // ask for entities gets none, as the library would drop them anyway.
    if ((flags & VT_GROUP_ENTITIES) && !(flags & VT_GROUP_ACTIVATING))
        QueryKinematicObjects(result);
}

// ---------------------------------------------------------------------------
// Contact material

void Phys_GetContactMaterial(VT_Manifold *manifold, const VT_Candidate *candidate)
{
    const VT_Proxy *a = candidate ? candidate->proxyA : nullptr;
    const VT_Proxy *b = candidate ? candidate->proxyB : nullptr;
    const PhysObj *objA = a && a->body ? (const PhysObj *)a->body->hostObject : nullptr;
    const PhysObj *objB = b && b->body ? (const PhysObj *)b->body->hostObject : nullptr;
    // Side A decides: without an engine object there, the library's default applies even when B
    // has one.
    if (!objA)
    {
        // Only the engine's own bodies carry a material.
        VT_DefaultContactMaterial(manifold, candidate);
        return;
    }
    uint32_t vehicle = 0;
    float friction, bounce;
    // A vehicle's own values replace the averages and pair factors, whatever it touches. Without
    // the setting its friction is 0.1.
    if (objA->vehicle)
    {
        friction = phys_vehicleFriction ? phys_vehicleFriction->current.value : 0.1f;
        bounce = kVehicleBounce;
        vehicle = kVehicleContact;
    }
    else if (objB)
    {
        // Two engine bodies meet halfway: frictions of 0.6 and 0.2 give 0.4.
        friction = (objA->friction + objB->friction) * 0.5f;
        bounce = (objA->bounce + objB->bounce) * 0.5f;
    }
    else
    {
        friction = objA->friction;
        bounce = objA->bounce;
        // Against something without an engine object, A's values are scaled by the response for
        // the two surface types, if there is one; a missing B counts as type 0.
        if (const VT_PairResponse *pair = VT_GetPairResponse(a->surfaceType, b ? b->surfaceType : 0))
        {
            friction *= pair->friction;
            bounce *= pair->bounce;
        }
    }
    manifold->friction = friction;
    manifold->restitution = bounce;
    manifold->maxBounceSpeed = kMaxBounceSpeed;
    // Gives 0x21 for a vehicle contact and 0x20 for the others.
    manifold->flags = (vehicle & ~0x10u) | 0x20u;
    manifold->partnerProxy = (void *)b;
}

// Until this has run, the library has neither the query nor the material callback from here.
void Phys_InitWorldQuery()
{
    VT_SetQueryObject(&phys_standardQuery);
    VT_SetContactMaterialCallback(Phys_GetContactMaterial);
}
