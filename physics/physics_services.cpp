// Services that other subsystems use of physics: the rigid-body library's
// service callbacks, its profile zones, the per-frame updates and the job
// entry. The callbacks are kept for the library; there are no bodies yet.
#include "physics/physics.h"

namespace
{
PhysicsLibraryCallbacks phys_callbacks;
bool phys_callbacksSet;
} // namespace

void Physics_SetLibraryCallbacks(const PhysicsLibraryCallbacks *callbacks)
{
    phys_callbacks = *callbacks;
    phys_callbacksSet = true;
}

const PhysicsLibraryCallbacks *Physics_GetLibraryCallbacks()
{
    return phys_callbacksSet ? &phys_callbacks : nullptr;
}

void Physics_ProfileBegin(int) {}

void Physics_ProfileEnd(int) {}

void Ragdoll_Update(int) {}

void Phys_RunFrame(int) {}

void Physics_CallbackJob(void *) {}

void Phys_InitSurfaceParams(int) {}

void Phys_InitObjectPools() {}

void Phys_ReleaseObjectPools() {}
