// Reader-writer spin lock for tables that many threads read and few change
// (the dvar table, the asset hash). Readers only announce themselves; a
// writer waits until no reader is inside and it is the only writer.
#pragma once

#include <windows.h>

struct RwSpinLock
{
    volatile LONG readCount;
    volatile LONG writeCount;
};

inline void RwSpinLock_LockRead(RwSpinLock *lock)
{
    // The reader's count stays in place while it waits, so a writer that
    // comes after it cannot take the lock.
    InterlockedIncrement(&lock->readCount);
    while (lock->writeCount != 0)
        Sleep(0);
}

inline void RwSpinLock_UnlockRead(RwSpinLock *lock)
{
    InterlockedDecrement(&lock->readCount);
}

inline void RwSpinLock_LockWrite(RwSpinLock *lock)
{
    for (;;)
    {
        if (lock->readCount == 0)
        {
            if (InterlockedIncrement(&lock->writeCount) == 1 && lock->readCount == 0)
                return;
            InterlockedDecrement(&lock->writeCount);
        }
        Sleep(0);
    }
}

inline void RwSpinLock_UnlockWrite(RwSpinLock *lock)
{
    InterlockedDecrement(&lock->writeCount);
}
