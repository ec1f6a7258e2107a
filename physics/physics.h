// Physics, ragdolls and dynamic entities: the operations that the core
// services and the asset database use of it.
#pragma once

// The rigid-body library's eight service callbacks, in the library's order.
struct PhysicsLibraryCallbacks
{
    bool (*noImplBool)();                       // 0: fatal "no implementation", false
    void (*noImpl)();                           // 1: fatal "no implementation"
    void (*nothing)();                          // 2: does nothing
    void (*warning)(const char *text);          // 3: "VT Warning: %s\n" on channel 14
    void (*print)(const char *text);            // 4: the text on channel 14
    void *(*alloc)(int size, int alignment);    // 5: aligned allocation, physics hunk
    void *(*noImplPtr)();                       // 6: fatal "no implementation", null
    void (*noImpl2)();                          // 7: fatal "no implementation"
};
static_assert(sizeof(PhysicsLibraryCallbacks) == 8 * sizeof(void *), "PhysicsLibraryCallbacks layout");

void Physics_SetLibraryCallbacks(const PhysicsLibraryCallbacks *callbacks);
const PhysicsLibraryCallbacks *Physics_GetLibraryCallbacks();

enum
{
    PHYSICS_PROFILE_ZONE_COUNT = 35,
};
void Physics_ProfileBegin(int zone);
void Physics_ProfileEnd(int zone);

void Ragdoll_Update(int msec);
void Phys_RunFrame(int msec);

// Work of job type 19 queued by the rigid-body library.
void Physics_CallbackJob(void *data);

void Phys_InitSurfaceParams(int surfaceType);

// Object pools: constructed before the program starts, released at exit.
void Phys_InitObjectPools();
void Phys_ReleaseObjectPools();
