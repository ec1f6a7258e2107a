// The rigid-body library's memory: sizing requests, the one arena carved
// without locks, and the record pools every body, constraint and contact pair
// comes from.
#include "physics/vt/vt_local.h"

#include "physics/vt/vt_platform.h"

#include <string.h>

// Appends one request; a full list, or one whose count is negative, is left as it was and gives
// false.
bool VT_AddMemRequest(VT_MemRequestList *list, uint32_t size, uint32_t alignment, uint32_t count, bool isArray)
{
    if (list->count < 0 || list->count >= VT_MAX_MEM_REQUESTS)
        return false;
    VT_MemRequest *request = &list->requests[list->count++];
    request->size = size;
    // Phys_InitArena forms its mask as alignment - 1, so an alignment of 0 would wrap to all ones
    // and wipe out the running total; 1 asks for no padding.
    request->alignment = alignment ? alignment : 1;
    request->count = count;
    request->isArray = isArray ? 1 : 0;
    return true;
}

void *LinearArena_Alloc(VT_Arena *arena, uint32_t size, uint32_t alignment)
{
    return VT_RegionAlloc(&arena->region, size, alignment);
}

// Lock-free bump allocation: several threads may carve one region at once. The alignment must be a
// power of two. With current at 0x1004, alignment 16 and size 0x20, start is 0x1010 and current
// moves on to 0x1030. When the request does not fit, the result is null and the region is
// untouched. The memory is not cleared.
void *VT_RegionAlloc(VT_BumpRegion *region, uint32_t size, uint32_t alignment)
{
    uintptr_t mask = (uintptr_t)(alignment ? alignment : 1) - 1;
    for (;;)
    {
        char *current = region->current;
        uintptr_t start = ((uintptr_t)current + mask) & ~mask;
        // Compared as sizes left, so a region near the top of the address
        // space cannot wrap.
        if (start < (uintptr_t)current || start > (uintptr_t)region->end ||
            size > (uintptr_t)region->end - start)
            return nullptr;
        char *next = (char *)(start + size);
        // The exchange takes effect only if current still holds the value start was worked out
        // from. When another thread has carved in between, the loop works out start and the bounds
        // again, so no two threads get overlapping blocks.
        if (VT_PlatformCompareExchangePointer((void *volatile *)&region->current, next, current) == current)
            return (void *)start;
    }
}

// The sums are those of VT_RegionAlloc, but current is read and written plainly, so only one
// thread at a time may carve from a frame.
void *VT_FrameAlloc(VT_FrameArena *frame, uint32_t size, uint32_t alignment)
{
    uintptr_t mask = (uintptr_t)(alignment ? alignment : 1) - 1;
    uintptr_t start = ((uintptr_t)frame->current + mask) & ~mask;
    if (!frame->current || start < (uintptr_t)frame->current || start > (uintptr_t)frame->end ||
        size > (uintptr_t)frame->end - start)
        return nullptr;
    frame->current = (char *)(start + size);
    return (void *)start;
}

void Phys_InitArena(VT_Arena *arena, const VT_MemRequestList *list)
{
    // Records already carved point into the existing block, so a second call leaves it and its
    // cursor alone.
    if (arena->block)
        return;
    uint64_t total = 0;
    uint32_t largest = 1;
    for (int i = 0; i < list->count; ++i)
    {
        const VT_MemRequest &request = list->requests[i];
        uint64_t mask = request.alignment - 1;
        // Pads the total as a carve would: 20 bytes, then three records of 10 at alignment 4, make
        // 50; a following request at alignment 16 starts at 64. These offsets hold as addresses
        // because the block itself is asked for at the largest alignment.
        total = (total + mask) & ~mask;
        total += (uint64_t)request.size * request.count;
        if (request.alignment > largest)
            largest = request.alignment;
    }
    // Cleared before the early returns, so that after a failure the region is empty and
    // VT_RegionAlloc gives null from it.
    arena->totalSize = 0;
    arena->largestAlignment = largest;
    arena->region = VT_BumpRegion{};
    // A plan past the 32-bit sizes cannot be one block.
    if (total > 0x7fffffffu)
        return;
    arena->block = VT_MemAlloc((int)total, (int)largest, 0);
    if (!arena->block)
        return;
    arena->totalSize = (uint32_t)total;
    arena->region.start = (char *)arena->block;
    arena->region.current = (char *)arena->block;
    arena->region.end = (char *)arena->block + total;
}

// ---------------------------------------------------------------------------
// Record kinds

namespace
{
// SlotImpulse drops an impulse whose frame is not the one being read, and the impulse is zeroed
// too, so a recycled constraint does not warm start from its former owner's forces. Callers pass
// the slot count as a literal, which must follow any change to the array.
void ResetSlots(VT_ImpulseSlot *slots, int count)
{
    for (int i = 0; i < count; ++i)
    {
        slots[i].frame = -1;
        slots[i].impulse = 0.0f;
    }
}

// Only forgets the manifold lists; whatever they pointed to is not released here.
void ResetContactPair(void *record)
{
    VT_ContactPair *pair = (VT_ContactPair *)record;
    pair->islandNext = nullptr;
    pair->currentManifolds = nullptr;
    pair->previousManifolds = nullptr;
    pair->kind = 0;
}

// Clears the former owner's spring settings as well as its impulses; fields not named here keep
// their old contents.
void ResetPoint(void *record)
{
    VT_PointConstraint *c = (VT_PointConstraint *)record;
    ResetSlots(c->caches, 3);
    c->impulseSquared = 0.0f;
    c->stiffness = 0.0f;
    c->damping = 0.0f;
    c->soft = 0;
}

void ResetHinge(void *record)
{
    ResetSlots(((VT_HingeConstraint *)record)->caches, 8);
}

void ResetDistance(void *record)
{
    ResetSlots(((VT_DistanceConstraint *)record)->caches, 3);
}

void ResetJoint(void *record)
{
    VT_JointConstraint *c = (VT_JointConstraint *)record;
    ResetSlots(c->caches, 10);
    c->flags = 0;
    c->coneCount = 0;
}

void ResetWheel(void *record)
{
    ResetSlots(((VT_WheelConstraint *)record)->caches, 4);
}

void ResetVehicleWorld(void *record)
{
    VT_VehicleWorldConstraint *c = (VT_VehicleWorldConstraint *)record;
    ResetSlots(c->caches, 4);
    c->flag1 = 0;
    c->flag2 = 0;
    c->limit1 = 100.0f;
    c->limit2 = 100.0f;
}

void ResetVehicleFrame(void *record)
{
    ResetSlots(((VT_VehicleFrameConstraint *)record)->caches, 4);
}

void ResetActuator(void *record)
{
    ResetSlots(((VT_ActuatorConstraint *)record)->caches, 3);
}

void ResetAngular(void *record)
{
    ResetSlots(((VT_AngularConstraint *)record)->caches, 1);
}
} // namespace

#define VT_KIND(type, align, reset) {sizeof(type), align, offsetof(type, poolLinks), reset}

// Indexed by the VT_KIND_ constants, so the order must match theirs: a swapped entry would give a
// pool the wrong record size, link offset and reset. Kinds with a null reset are handed out with
// whatever their memory held.
const VT_PoolKind vt_poolKinds[VT_POOL_KIND_COUNT] = {
    VT_KIND(VT_KinematicBody, 16, nullptr),
    {sizeof(VT_Body), 16, offsetof(VT_Body, poolLinks), nullptr},
    VT_KIND(VT_ContactPair, 4, ResetContactPair),
    VT_KIND(VT_PointConstraint, 16, ResetPoint),
    VT_KIND(VT_HingeConstraint, 16, ResetHinge),
    VT_KIND(VT_DistanceConstraint, 16, ResetDistance),
    VT_KIND(VT_JointConstraint, 16, ResetJoint),
    VT_KIND(VT_WheelConstraint, 16, ResetWheel),
    VT_KIND(VT_VehicleWorldConstraint, 4, ResetVehicleWorld),
    VT_KIND(VT_VehicleFrameConstraint, 16, ResetVehicleFrame),
    VT_KIND(VT_ActuatorConstraint, 16, ResetActuator),
    VT_KIND(VT_AngularConstraint, 16, ResetAngular),
};

#undef VT_KIND

// Reuses the most recently freed record, and carves a new one from the arena only when the free
// list is empty; null when there is no arena or no room. The carve is lock-free but the lists are
// not, so each pool needs one user at a time.
void *VT_PoolAlloc(VT_Pool *pool, const VT_PoolKind *kind)
{
    if (!pool->freeHead)
    {
        if (!pool->arena)
            return nullptr;
        void *record = LinearArena_Alloc(pool->arena, kind->size, kind->alignment);
        if (!record)
            return nullptr;
        // Arena memory is not cleared, so the link is set to null before the record passes through
        // the free list like any other.
        VT_Links(record, kind)->next = nullptr;
        pool->freeHead = record;
    }
    void *record = pool->freeHead;
    VT_PoolLinks *links = VT_Links(record, kind);
    pool->freeHead = links->next;
    // The next free record has been read already and the live links are written afterwards, so a
    // reset cannot disturb either list.
    if (kind->reset)
        kind->reset(record);
    links->prev = nullptr;
    links->next = pool->liveHead;
    // Without this back link, freeing the old head later would treat it as the first record and
    // drop the new one from the live list.
    if (pool->liveHead)
        VT_Links(pool->liveHead, kind)->prev = record;
    pool->liveHead = record;
    ++pool->liveCount;
    return record;
}

// Unlinks without a search, thanks to the double links. The record must be live in this same pool,
// since nothing here checks it. Its memory stays with the pool for the next VT_PoolAlloc.
void *VT_PoolFree(VT_Pool *pool, const VT_PoolKind *kind, void *record)
{
    if (!record)
        return nullptr;
    VT_PoolLinks *links = VT_Links(record, kind);
    --pool->liveCount;
    // With C, B, A live, freeing B joins C to A; freeing C, which has no previous record, makes B
    // the head.
    if (links->prev)
        VT_Links(links->prev, kind)->next = links->next;
    else
        pool->liveHead = links->next;
    if (links->next)
        VT_Links(links->next, kind)->prev = links->prev;
    links->prev = nullptr;
    links->next = pool->freeHead;
    pool->freeHead = record;
    return record;
}

// Frees every live record at once by hooking the live list's tail to the free list: live C, B and
// free D become free C, B, D. Old prev links stay behind, which does no harm because VT_PoolAlloc
// overwrites them.
void VT_PoolSpliceLive(VT_Pool *pool, const VT_PoolKind *kind)
{
    pool->liveCount = 0;
    if (!pool->liveHead)
        return;
    void *tail = pool->liveHead;
    while (VT_Links(tail, kind)->next)
        tail = VT_Links(tail, kind)->next;
    VT_Links(tail, kind)->next = pool->freeHead;
    pool->freeHead = pool->liveHead;
    pool->liveHead = nullptr;
}

// Forgets any records the pool had without visiting them; new ones are carved on demand from the
// arena, which the pool does not own.
void VT_PoolBind(VT_Pool *pool, VT_Arena *arena)
{
    pool->freeHead = nullptr;
    pool->liveHead = nullptr;
    pool->liveCount = 0;
    pool->arena = arena;
}

// The splice still walks and writes the records, so call this while the arena's block exists.
// Afterwards VT_PoolAlloc gives null until the pool is bound again.
void VT_PoolAbandon(VT_Pool *pool, const VT_PoolKind *kind)
{
    VT_PoolSpliceLive(pool, kind);
    pool->freeHead = nullptr;
    pool->liveHead = nullptr;
    pool->arena = nullptr;
}

// A size of 100 at alignment 16 gives 112, while 96 stays 96.
uint32_t VT_PoolStride(const VT_PoolKind *kind)
{
    uint32_t mask = kind->alignment - 1;
    return (kind->size + mask) & ~mask;
}

int VT_ConstraintPools(VT_World *world, VT_ConstraintPoolRef out[9])
{
    VT_KindList lists[VT_CONSTRAINT_KIND_COUNT];
    VT_KindLists(world, lists);
    int count = 0;
    for (const VT_KindList &list : lists)
    {
        // Kind 8 is the contact pairs; leaving it out makes the remaining lists fit the caller's
        // nine entries.
        if (list.kind != 8)
            out[count++] = {list.pool, list.poolKind};
    }
    return count;
}

// The leading number is the kind VT_LinkRowCount takes, one more than its place in out; it is not
// the index into vt_poolKinds, where the actuator, kind 6 here, stands at 10.
int VT_KindLists(VT_World *world, VT_KindList out[VT_CONSTRAINT_KIND_COUNT])
{
    out[0] = {1, &world->pointConstraints, &vt_poolKinds[VT_KIND_POINT]};
    out[1] = {2, &world->hingeConstraints, &vt_poolKinds[VT_KIND_HINGE]};
    out[2] = {3, &world->distanceConstraints, &vt_poolKinds[VT_KIND_DISTANCE]};
    out[3] = {4, &world->jointConstraints, &vt_poolKinds[VT_KIND_JOINT]};
    out[4] = {5, &world->wheelConstraints, &vt_poolKinds[VT_KIND_WHEEL]};
    out[5] = {6, &world->actuatorConstraints, &vt_poolKinds[VT_KIND_ACTUATOR]};
    out[6] = {7, &world->angularConstraints, &vt_poolKinds[VT_KIND_ANGULAR]};
    out[7] = {8, &world->contactPairs, &vt_poolKinds[VT_KIND_CONTACT_PAIR]};
    out[8] = {9, &world->vehicleWorldConstraints, &vt_poolKinds[VT_KIND_VEHICLE_WORLD]};
    out[9] = {10, &world->vehicleFrameConstraints, &vt_poolKinds[VT_KIND_VEHICLE_FRAME]};
    return VT_CONSTRAINT_KIND_COUNT;
}

// The record must be of the type its kind names, as it is cast unchecked.
int VT_LinkRowCount(const void *record, int kind)
{
    if (kind == 5)
        return (((const VT_WheelConstraint *)record)->flags & 0x01) ? 1 : 0;
    if (kind != 8)
        return 0;
    const VT_ContactPair *pair = (const VT_ContactPair *)record;
    int current = VT_ManifoldListPointCount(pair->currentManifolds);
    int previous = VT_ManifoldListPointCount(pair->previousManifolds);
    // The larger count, not the sum: 2 current and 4 previous points give 4.
    return current > previous ? current : previous;
}

// ---------------------------------------------------------------------------
// Sizing

void VT_InitWorldDesc(VT_WorldDesc *desc)
{
    memset(desc, 0, sizeof(*desc));
}

// The alignments repeat those in vt_poolKinds, which VT_PoolAlloc carves by, so change both
// together. A maximum of 0 adds no records, at most some padding.
void VT_GetWorldMemoryRequirements(const VT_WorldDesc *desc, VT_MemRequestList *list)
{
    VT_AddMemRequest(list, sizeof(VT_World), 16, 1, false);
    VT_AddMemRequest(list, sizeof(VT_KinematicBody), 16, desc->maxKinematicBodies, true);
    VT_AddMemRequest(list, sizeof(VT_Body), 16, desc->maxBodies, true);
    VT_AddMemRequest(list, sizeof(VT_ContactPair), 4, desc->maxContactPairs, true);
    VT_AddMemRequest(list, desc->frameArenaBytes, 1, 1, false);
    VT_AddMemRequest(list, desc->frameArenaBytes, 1, 1, false);
    VT_AddMemRequest(list, sizeof(VT_PointConstraint), 16, desc->maxPointConstraints, true);
    VT_AddMemRequest(list, sizeof(VT_HingeConstraint), 16, desc->maxHingeConstraints, true);
    VT_AddMemRequest(list, sizeof(VT_DistanceConstraint), 16, desc->maxDistanceConstraints, true);
    VT_AddMemRequest(list, sizeof(VT_JointConstraint), 16, desc->maxJointConstraints, true);
    VT_AddMemRequest(list, sizeof(VT_WheelConstraint), 16, desc->maxWheelConstraints, true);
    VT_AddMemRequest(list, sizeof(VT_VehicleWorldConstraint), 4, desc->maxVehicleWorldConstraints, true);
    VT_AddMemRequest(list, sizeof(VT_VehicleFrameConstraint), 16, desc->maxVehicleFrameConstraints, true);
    VT_AddMemRequest(list, sizeof(VT_ActuatorConstraint), 16, desc->maxActuatorConstraints, true);
    VT_AddMemRequest(list, sizeof(VT_AngularConstraint), 16, desc->maxAngularConstraints, true);
}
