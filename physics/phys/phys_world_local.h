// Internals of the physics world shared by its files (and its tests): the
// engine's pools in the arena plan and the collision pass the callback runs.
#pragma once

#include "physics/physics.h"

// Record sizes the plan reserves for the engine records: each record's owner
// checks its size against its reservation (some do not exist yet).
enum
{
    PHYS_SPARE_RECORD_BYTES = 64,
    PHYS_ENTITY_BODY_RECORD_BYTES = 24,
    PHYS_OBJECT_RECORD_BYTES = (int)sizeof(PhysObj),
};

struct PhysArenaPool
{
    uint32_t recordBytes;
    uint32_t alignment;
    uint32_t count;
};

// A record handed out goes to the head of its pool's live list; a released
// one leaves that list for the free list.
void PhysPool_LinkLive(PhysPool *pool, PhysPoolLinks *links);
void PhysPool_Release(PhysPool *pool, PhysPoolLinks *links);

// PHYS_POOL_COUNT entries in the order of PhysPoolIndex.
const PhysArenaPool *Phys_GetEnginePools();

// The profiling end hook in the form the library calls.
void Phys_ProfileEndHook(int section);

// What each physics step runs of the vehicles' physics model, in this
// order: every record's controller before the world step, the debug drawing
// after it, and the wheels' ground traces inside each sub-step's callback.
struct PhysVehicleHooks
{
    void (*stepAll)(float seconds);
    void (*drawAll)();
    void (*traceWheels)();
};
// Null: the vehicles' own (a test may record the order instead).
void Phys_SetVehicleHooks(const PhysVehicleHooks *hooks);

// The collision pass of each sub-step (the library's, unless a test
// records the order of the callback's work).
typedef int (*PhysCollidePassFn)(void *scratch, uint32_t size);
extern PhysCollidePassFn phys_collidePass;

// Lets the next busy moment reset the clock's profile record again (tests).
void Phys_RearmClockProfileReset();
