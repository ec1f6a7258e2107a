// Sweep-and-prune: the proxies the host registers keep their bounds'
// endpoints in three sorted axis lists. Every collision step re-sorts the
// lists with an insertion-style sort (they stay nearly sorted between steps)
// and notes an overlap whenever a minimum passes a maximum and the two
// objects then overlap on all three axes; overlaps are compared by the
// endpoints' places, not coordinates, and give candidate pairs until their
// objects part.
#include "physics/vt/vt_collision_local.h"

#include <string.h>

// Turns the bounds of registered proxies into candidate pairs, through one shared instance that
// VT_CreateSweepAndPrune publishes here and VT_SapClear takes away. An added object waits at the
// tail of each axis until VT_SapUpdate copies its bounds, sorts the axes and then walks the
// overlap records. The sort only adds records; parted ones go in the walk that follows it. While
// this pointer is null, the functions that use it return without doing anything.
VT_SweepAndPrune *vt_sap;

namespace
{
const VT_PoolKind vt_sapObjectKind = {sizeof(VT_SapObject), 4, offsetof(VT_SapObject, poolLinks), nullptr};
const VT_PoolKind vt_sapOverlapKind = {sizeof(VT_SapOverlap), 4, offsetof(VT_SapOverlap, poolLinks), nullptr};

bool IsSingle(const VT_SapObject *object)
{
    return (object->proxy->flags & VT_PROXY_SINGLE) != 0;
}

// The caller takes the record out of its list, or reads its next link, before this call. The cache
// goes back first, since the record holds the pointer to it.
void FreeOverlap(VT_SweepAndPrune *s, VT_SapOverlap *overlap)
{
    if (overlap->cache)
        VT_PoolFree(&s->cachePool, &vt_gjkCacheKind, overlap->cache);
    overlap->cache = nullptr;
    VT_PoolFree(&s->overlapPool, &vt_sapOverlapKind, overlap);
}

// Past the limit the pair is simply not tracked.
void AddOverlap(VT_SweepAndPrune *s, VT_SapObject *a, VT_SapObject *b)
{
    if (s->overlapPool.liveCount >= s->maxOverlaps)
        return;
    VT_SapOverlap *overlap = (VT_SapOverlap *)VT_PoolAlloc(&s->overlapPool, &vt_sapOverlapKind);
    if (!overlap)
        return;
    bool singleA = IsSingle(a);
    bool singleB = IsSingle(b);
    // The list also tells OfferPairs how to read the two proxies, so the choice here must agree
    // with the casts made there.
    int list = VT_SAP_SINGLE_COMPOUND;
    if (singleA && singleB)
        list = VT_SAP_SINGLE_SINGLE;
    else if (!singleA && !singleB)
        list = VT_SAP_COMPOUND_COMPOUND;
    else if (!singleA)
    {
        // In the mixed list the single object has to be a, because OfferPairs casts b to a
        // compound and walks its parts.
        VT_SapObject *t = a;
        a = b;
        b = t;
    }
    overlap->a = a;
    overlap->b = b;
    overlap->cache = nullptr;
    overlap->next = s->overlaps[list];
    s->overlaps[list] = overlap;
}

// The links run one way only, so finding an object's two endpoints takes a walk of the axis.
// Taking them out leaves the order of the others as it was.
void UnlinkEndpointsOf(VT_SapAxis *axis, const VT_SapObject *object)
{
    VT_SapEndpoint *prev = nullptr;
    VT_SapEndpoint *e = axis->head;
    while (e)
    {
        VT_SapEndpoint *next = e->next;
        if (e->owner == object)
        {
            if (prev)
                prev->next = next;
            else
                axis->head = next;
            // When the last endpoint goes, the tail steps back to the one before it, or to null if
            // the list is now empty. VT_SapAdd appends through the tail, so a stale one would link
            // new endpoints to a removed one.
            if (axis->tail == e)
                axis->tail = prev;
            e->next = nullptr;
        }
        else
        {
            // prev moves only past endpoints that stay, which keeps the links right when an
            // object's minimum and maximum are neighbours.
            prev = e;
        }
        e = next;
    }
}

void FreeOverlapsOf(VT_SweepAndPrune *s, const VT_SapObject *object)
{
    for (VT_SapOverlap *&head : s->overlaps)
    {
        // link points at whichever pointer leads to the current record, the list head or a next
        // field, so the first record needs no case of its own.
        VT_SapOverlap **link = &head;
        while (*link)
        {
            VT_SapOverlap *overlap = *link;
            if (overlap->a == object || overlap->b == object)
            {
                *link = overlap->next;
                FreeOverlap(s, overlap);
            }
            else
            {
                link = &overlap->next;
            }
        }
    }
}

void ForgetProxyLinks(VT_SweepAndPrune *s)
{
    for (VT_SapObject *object = (VT_SapObject *)s->objectPool.liveHead; object;
         object = (VT_SapObject *)object->poolLinks.next)
    {
        // The link is cleared only where the proxy still points back at this object.
        if (object->proxy && object->proxy->sapObject == object)
            object->proxy->sapObject = nullptr;
    }
}

bool EndpointLess(const VT_SapEndpoint *e, const VT_SapEndpoint *f)
{
    return e->value < f->value;
}

// Steps 2 to 4 of the update: index, sort and relink the three axes.
// Without room in frame arena A for the arrays the lists keep their order
// until a step that has room.
void SortAxes(VT_SweepAndPrune *s)
{
    VT_World *world = vt_lib.world;
    if (!world)
        return;
    VT_FrameArena *frame = &world->frameArenaA;
    // Each object has one minimum and one maximum on an axis, so 10 objects need 20 slots per
    // array.
    int count = 2 * s->objectPool.liveCount;
    VT_ProfileBegin(15);
    char *saved = frame->current;
    frame->mark = saved;
    VT_SapEndpoint **arrays[3] = {};
    int lengths[3] = {};
    bool ok = true;
    // The places on all three axes are filled in before the first sort, because the overlap test
    // inside the sort reads all three. While x is being sorted, y and z still show the order of
    // the last step.
    for (int axis = 0; axis < 3 && ok; ++axis)
    {
        arrays[axis] = (VT_SapEndpoint **)VT_FrameAlloc(frame, (uint32_t)count * sizeof(VT_SapEndpoint *), 4);
        if (!arrays[axis])
        {
            ok = false;
            break;
        }
        int n = 0;
        for (VT_SapEndpoint *e = s->axes[axis].head; e && n < count; e = e->next)
        {
            e->index = n;
            arrays[axis][n++] = e;
        }
        lengths[axis] = n;
    }
    if (ok)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            VT_MergeInsertionSort(arrays[axis], lengths[axis], EndpointLess,
                                  [s](VT_SapEndpoint *e, VT_SapEndpoint *f)
                                  {
                                      // Here e moves ahead of f, so their places change before the
                                      // test: with f at 4 and e at 5, they become 5 and 4. If e is
                                      // a minimum and f a maximum, the two objects have just begun
                                      // to overlap on this axis. The pair is recorded on whichever
                                      // axis completes the overlap.
                                      ++f->index;
                                      --e->index;
                                      if (f->isMax && !e->isMax && e->owner != f->owner &&
                                          VT_SapObjectsOverlap(e->owner, f->owner))
                                          AddOverlap(s, e->owner, f->owner);
                                  });
        }
    }
    VT_ProfileEnd(15);
    if (ok)
    {
        VT_ProfileBegin(16);
        for (int axis = 0; axis < 3; ++axis)
        {
            int n = lengths[axis];
            // An empty axis has no last element, and the lines below would index the array at -1.
            if (n == 0)
                continue;
            for (int i = 0; i + 1 < n; ++i)
                arrays[axis][i]->next = arrays[axis][i + 1];
            arrays[axis][n - 1]->next = nullptr;
            s->axes[axis].head = arrays[axis][0];
            s->axes[axis].tail = arrays[axis][n - 1];
        }
        VT_ProfileEnd(16);
    }
    // The three arrays are scratch space and are given back here, whether or not the sort took
    // place.
    frame->current = saved;
}

void OfferPairs(VT_SweepAndPrune *s, int list, VT_SapOverlap *overlap)
{
    VT_Proxy *a = overlap->a->proxy;
    VT_Proxy *b = overlap->b->proxy;
    if (list == VT_SAP_SINGLE_SINGLE)
    {
        // The cache stays with the overlap record from step to step, until the pair parts. If the
        // pool has none left, the pair is still offered with a null cache, and the next step tries
        // again.
        if (!overlap->cache)
        {
            overlap->cache = (VT_GjkCache *)VT_PoolAlloc(&s->cachePool, &vt_gjkCacheKind);
            if (overlap->cache)
            {
                overlap->cache->tree.key[0] = 1;
                overlap->cache->tree.key[1] = 2;
                overlap->cache->flags = 0;
            }
        }
        VT_AddCandidateDirect(a, b, overlap->cache);
        return;
    }
    if (list == VT_SAP_SINGLE_COMPOUND)
    {
        // The parts have no endpoints of their own in the axis lists, so each is tested by its
        // box. Part pairs are offered without a cache, as the record has room for one only.
        for (VT_Proxy *part = ((VT_CompoundProxy *)b)->parts; part; part = part->next)
        {
            if (VT_BoxesOverlap(part, a))
                VT_AddCandidateDirect(a, part, nullptr);
        }
        return;
    }
    for (VT_Proxy *partA = ((VT_CompoundProxy *)a)->parts; partA; partA = partA->next)
    {
        // Testing a part against the whole of b first spares the inner loop. With 4 parts against
        // 5 and one of the 4 near b, that makes 4 + 5 box tests instead of 20.
        if (!VT_BoxesOverlap(partA, b))
            continue;
        for (VT_Proxy *partB = ((VT_CompoundProxy *)b)->parts; partB; partB = partB->next)
        {
            if (VT_BoxesOverlap(partB, partA))
                VT_AddCandidateDirect(partA, partB, nullptr);
        }
    }
}

void ProcessOverlaps(VT_SweepAndPrune *s)
{
    for (int list = 0; list < VT_SAP_OVERLAP_LISTS; ++list)
    {
        VT_SapOverlap **link = &s->overlaps[list];
        while (*link)
        {
            VT_SapOverlap *overlap = *link;
            // This test also drops pairs recorded early in the same sort, from old places on an
            // axis sorted later. After an unlink, link already leads to the following record and
            // must not advance.
            if (!VT_SapObjectsOverlap(overlap->a, overlap->b))
            {
                *link = overlap->next;
                FreeOverlap(s, overlap);
                continue;
            }
            OfferPairs(s, list, overlap);
            link = &overlap->next;
        }
    }
}
}   // namespace

// Two intervals overlap when each minimum stands before the other's maximum. Places 0 to 3 and 2
// to 5 overlap, as 0 < 5 and 2 < 3; places 0 to 3 and 4 to 5 do not, as 4 < 3 fails. For bounds
// that just touch, the order in the list decides.
bool VT_SapObjectsOverlap(const VT_SapObject *a, const VT_SapObject *b)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        const VT_SapEndpoint *ea = &a->ends[2 * axis];
        const VT_SapEndpoint *eb = &b->ends[2 * axis];
        if (!(ea[0].index < eb[1].index && eb[0].index < ea[1].index))
            return false;
    }
    return true;
}

void VT_GetSapMemoryRequirements(const VT_CollisionDesc *desc, VT_MemRequestList *list)
{
    VT_AddMemRequest(list, sizeof(VT_SweepAndPrune), 4, 1, false);
    VT_AddMemRequest(list, VT_PoolStride(&vt_sapObjectKind), 4, desc->maxSapObjects, true);
    // There are as many caches as overlap records, since a record holds at most one.
    VT_AddMemRequest(list, VT_PoolStride(&vt_gjkCacheKind), 16, desc->maxSapPairs, true);
    VT_AddMemRequest(list, VT_PoolStride(&vt_sapOverlapKind), 4, desc->maxSapPairs, true);
}

bool VT_CreateSweepAndPrune(const VT_CollisionDesc *, VT_Arena *arena)
{
    VT_SweepAndPrune *s = (VT_SweepAndPrune *)LinearArena_Alloc(arena, sizeof(VT_SweepAndPrune), 4);
    if (!s)
        return false;
    // Zeroing also leaves maxOverlaps at 0, so AddOverlap refuses pairs until VT_SapReset has set
    // a limit.
    memset(s, 0, sizeof(*s));
    VT_PoolBind(&s->objectPool, arena);
    VT_PoolBind(&s->cachePool, arena);
    VT_PoolBind(&s->overlapPool, arena);
    vt_sap = s;
    return true;
}

void VT_SapReset(int maxOverlaps)
{
    VT_SweepAndPrune *s = vt_sap;
    if (!s)
        return;
    for (VT_SapOverlap *&head : s->overlaps)
    {
        while (head)
        {
            // The next link is read before the record returns to its pool.
            VT_SapOverlap *next = head->next;
            FreeOverlap(s, head);
            head = next;
        }
    }
    // The registered proxies no longer have objects.
    ForgetProxyLinks(s);
    VT_PoolSpliceLive(&s->cachePool, &vt_gjkCacheKind);
    VT_PoolSpliceLive(&s->objectPool, &vt_sapObjectKind);
    VT_PoolSpliceLive(&s->overlapPool, &vt_sapOverlapKind);
    // The endpoints live inside the objects just given up, so the axis lists must not keep
    // pointing at them.
    memset(s->axes, 0, sizeof(s->axes));
    s->maxOverlaps = maxOverlaps;
}

void VT_SapClear()
{
    VT_SweepAndPrune *s = vt_sap;
    if (!s)
        return;
    // This walks the live objects, so it has to come before their pool is abandoned.
    ForgetProxyLinks(s);
    VT_PoolAbandon(&s->objectPool, &vt_sapObjectKind);
    VT_PoolAbandon(&s->cachePool, &vt_gjkCacheKind);
    VT_PoolAbandon(&s->overlapPool, &vt_sapOverlapKind);
    memset(s->axes, 0, sizeof(s->axes));
    memset(s->overlaps, 0, sizeof(s->overlaps));
    vt_sap = nullptr;
}

void *VT_SapAdd(VT_Proxy *proxy)
{
    VT_SweepAndPrune *s = vt_sap;
    if (!s || !proxy)
        return nullptr;
    // A proxy stands in the structure once.
    if (proxy->sapObject)
        return proxy->sapObject;
    VT_SapObject *object = (VT_SapObject *)VT_PoolAlloc(&s->objectPool, &vt_sapObjectKind);
    if (!object)
        return nullptr;
    object->proxy = proxy;
    for (int axis = 0; axis < 3; ++axis)
    {
        for (int isMax = 0; isMax < 2; ++isMax)
        {
            // Both endpoints go behind those already in the list, so the new object starts apart
            // from the others on each axis. To reach an overlapping place, a minimum must then
            // pass a maximum, which is the event the sort reports. Putting them elsewhere, around
            // existing endpoints, could hide an overlap.
            VT_SapEndpoint *e = &object->ends[2 * axis + isMax];
            e->owner = object;
            e->isMax = isMax;
            e->value = 0.0f;
            e->index = 0;
            e->next = nullptr;
            VT_SapAxis *list = &s->axes[axis];
            if (list->tail)
                list->tail->next = e;
            else
                list->head = e;
            list->tail = e;
        }
    }
    proxy->sapObject = object;
    return object;
}

void VT_SapRemove(VT_Proxy *proxy)
{
    VT_SweepAndPrune *s = vt_sap;
    if (!s || !proxy || !proxy->sapObject)
        return;
    VT_SapObject *object = (VT_SapObject *)proxy->sapObject;
    // Overlap records and axis lists both point into the object, so they let go of it before it
    // returns to the pool.
    FreeOverlapsOf(s, object);
    for (VT_SapAxis &axis : s->axes)
        UnlinkEndpointsOf(&axis, object);
    VT_PoolFree(&s->objectPool, &vt_sapObjectKind, object);
    proxy->sapObject = nullptr;
}

void VT_SapUpdate()
{
    VT_SweepAndPrune *s = vt_sap;
    if (!s || s->objectPool.liveCount <= 0)
        return;
    VT_ProfileBegin(17);
    VT_ProfileBegin(14);
    for (VT_SapObject *object = (VT_SapObject *)s->objectPool.liveHead; object;
         object = (VT_SapObject *)object->poolLinks.next)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            // Only the values change here; the lists and places keep the old order until SortAxes
            // runs.
            object->ends[2 * axis].value = object->proxy->mins[axis];
            object->ends[2 * axis + 1].value = object->proxy->maxs[axis];
        }
    }
    VT_ProfileEnd(14);
    SortAxes(s);
    VT_ProfileBegin(18);
    // This runs even when the sort found no room, so pairs already tracked are still offered,
    // judged by their old places.
    ProcessOverlaps(s);
    VT_ProfileEnd(18);
    VT_ProfileEnd(17);
}

// Counts the records of the three lists together, the same figure that AddOverlap holds against
// the limit.
int VT_GetSapOverlapCount()
{
    return vt_sap ? vt_sap->overlapPool.liveCount : 0;
}
