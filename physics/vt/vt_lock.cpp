// The rigid-body library's spin locks (vt_lock.h).
#include "physics/vt/vt_lock.h"

#include "physics/vt/vt_platform.h"

void VT_EnterSpinLock(VT_SpinLock *lock)
{
    int64_t self = (int64_t)VT_PlatformThreadId();
    // Only the owner ever stores its own id, so a plain read is enough to
    // recognise a recursive entry.
    if (lock->owner.load(std::memory_order_relaxed) == self)
    {
        ++lock->count;
        return;
    }
    for (;;)
    {
        int64_t expected = 0;
        if (lock->owner.compare_exchange_strong(expected, self, std::memory_order_seq_cst))
            break;
        VT_PlatformSwitchThread();
    }
    lock->count = 1;
}

void VT_LeaveSpinLock(VT_SpinLock *lock)
{
    if (--lock->count > 0)
        return;
    lock->owner.exchange(0, std::memory_order_seq_cst);
}

void VT_RwLockRead(VT_RwSpinLock *lock)
{
    // The reader's count stays in place while it waits, so a writer that
    // comes after it cannot take the lock.
    lock->readCount.fetch_add(1, std::memory_order_seq_cst);
    while (lock->writeCount.load(std::memory_order_seq_cst) != 0)
    {
        if (lock->writerThread.load(std::memory_order_relaxed) == VT_PlatformThreadId())
            return;
        VT_PlatformSleepZero();
    }
}

void VT_RwUnlockRead(VT_RwSpinLock *lock)
{
    lock->readCount.fetch_sub(1, std::memory_order_release);
}

// Readers that keep coming leave the reader count at 0 only for moments, and
// a writer that looked once per yield would miss most of them (and on a busy
// machine each yield may give the processor away): between attempts it
// watches the count for a while, a plain read that costs the readers
// nothing, and tries as soon as it falls to 0.
void VT_RwLockWrite(VT_RwSpinLock *lock)
{
    for (;;)
    {
        for (int look = 0; look < 1024 && lock->readCount.load(std::memory_order_relaxed) != 0; ++look)
            VT_PlatformSpinPause();
        if (lock->readCount.load(std::memory_order_seq_cst) == 0)
        {
            if (lock->writeCount.fetch_add(1, std::memory_order_seq_cst) == 0 &&
                lock->readCount.load(std::memory_order_seq_cst) == 0)
            {
                lock->writerThread.store(VT_PlatformThreadId(), std::memory_order_relaxed);
                return;
            }
            lock->writeCount.fetch_sub(1, std::memory_order_seq_cst);
        }
        VT_PlatformSleepZero();
    }
}

void VT_RwUnlockWrite(VT_RwSpinLock *lock)
{
    lock->writerThread.store(0, std::memory_order_relaxed);
    lock->writeCount.fetch_sub(1, std::memory_order_release);
}
