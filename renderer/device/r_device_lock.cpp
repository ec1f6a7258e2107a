// The device lock: one thread at a time talks to the Direct3D device. The
// acquire and the release report whether they changed anything, so nested
// code takes the lock only when it is not held yet and gives back only what
// it took, and a wait on another renderer thread can give it up and take it
// back afterwards.
#include "renderer/renderer.h"

#include <windows.h>

#include "core/core.h"

namespace
{
// The owner and the count are written only by the thread that holds the
// device section, after entering it and before leaving it, so the section's
// own ordering publishes them. Every other reader compares the owner with its
// own id, which is exact without a lock: only the owner can have stored its
// id there, and the owner's last write of it is its own. The bookkeeping
// section (CRITSECT_RD_DEVICE_LOCK_OWNER) is therefore not taken; an
// uncontended acquire and release cost one enter and one leave.
volatile unsigned rg_deviceLockOwner;
int rg_deviceLockCount;
}   // namespace

int R_AcquireDeviceLock()
{
    // The thread block's own id: cheaper here than the engine's per-thread copy.
    unsigned self = GetCurrentThreadId();
    if (rg_deviceLockOwner == self)
        return 0;
    Sys_EnterCriticalSection(CRITSECT_RD_DEVICE_LOCK);
    ++rg_deviceLockCount;
    rg_deviceLockOwner = self;
    return 1;
}

int R_ReleaseDeviceLock()
{
    if (rg_deviceLockOwner != GetCurrentThreadId())
        return 0;
    if (--rg_deviceLockCount == 0)
        rg_deviceLockOwner = 0;
    Sys_LeaveCriticalSection(CRITSECT_RD_DEVICE_LOCK);
    return 1;
}
