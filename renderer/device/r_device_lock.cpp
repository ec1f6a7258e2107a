// The device lock: one thread at a time talks to the Direct3D device. The
// acquire and the release report whether they changed anything, so nested
// code takes the lock only when it is not held yet and gives back only what
// it took, and a wait on another renderer thread can give it up and take it
// back afterwards.
#include "renderer/renderer.h"

#include "core/core.h"

namespace
{
// Written only under the bookkeeping section; the owner test of the acquire
// reads it without, which is exact for the calling thread: only the owner can
// have stored its own id there.
volatile unsigned rg_deviceLockOwner;
int rg_deviceLockCount;
}   // namespace

int R_AcquireDeviceLock()
{
    unsigned self = Sys_GetCurrentThreadId();
    if (rg_deviceLockOwner == self)
        return 0;
    Sys_EnterCriticalSection(CRITSECT_RD_DEVICE_LOCK);
    Sys_EnterCriticalSection(CRITSECT_RD_DEVICE_LOCK_OWNER);
    ++rg_deviceLockCount;
    rg_deviceLockOwner = self;
    Sys_LeaveCriticalSection(CRITSECT_RD_DEVICE_LOCK_OWNER);
    return 1;
}

int R_ReleaseDeviceLock()
{
    Sys_EnterCriticalSection(CRITSECT_RD_DEVICE_LOCK_OWNER);
    if (rg_deviceLockOwner != Sys_GetCurrentThreadId())
    {
        Sys_LeaveCriticalSection(CRITSECT_RD_DEVICE_LOCK_OWNER);
        return 0;
    }
    if (--rg_deviceLockCount == 0)
        rg_deviceLockOwner = 0;
    Sys_LeaveCriticalSection(CRITSECT_RD_DEVICE_LOCK);
    Sys_LeaveCriticalSection(CRITSECT_RD_DEVICE_LOCK_OWNER);
    return 1;
}
