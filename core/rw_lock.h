// Reader-writer spin lock for tables that many threads read and few change
// (the dvar table, the asset hash). Readers only announce themselves; a
// writer waits until no reader is inside and it is the only writer. The
// thread that holds the write side may also read (a lookup from inside a
// change must not wait for itself).
//
// Taking either side is an acquire and leaving it a release, so what a
// writer changed is seen by the next reader and writer. Announcing and then
// checking the other side (reader: its count, then the writers; writer: its
// count, then the readers) is sequentially consistent, so a reader and a
// writer never both pass.
#pragma once

#include <windows.h>

#include <atomic>

struct RwSpinLock
{
    std::atomic<LONG> readCount;
    std::atomic<LONG> writeCount;
    std::atomic<DWORD> writerThread;   // the thread holding the write side, 0 when none
};

inline void RwSpinLock_LockRead(RwSpinLock *lock)
{
    // The reader's count stays in place while it waits, so a writer that
    // comes after it cannot take the lock.
    lock->readCount.fetch_add(1, std::memory_order_seq_cst);
    while (lock->writeCount.load(std::memory_order_seq_cst) != 0)
    {
        if (lock->writerThread.load(std::memory_order_relaxed) == GetCurrentThreadId())
            return;
        Sleep(0);
    }
}

inline void RwSpinLock_UnlockRead(RwSpinLock *lock)
{
    lock->readCount.fetch_sub(1, std::memory_order_release);
}

// Readers that keep coming leave the reader count at 0 only for moments, and
// a writer that looked once per Sleep(0) would miss most of them (and on a
// busy machine each Sleep(0) may give the processor away): between attempts
// it watches the count for a while, a plain read that costs the readers
// nothing, and tries as soon as it falls to 0.
inline void RwSpinLock_LockWrite(RwSpinLock *lock)
{
    for (;;)
    {
        for (int look = 0; look < 1024 && lock->readCount.load(std::memory_order_relaxed) != 0; ++look)
            YieldProcessor();
        if (lock->readCount.load(std::memory_order_seq_cst) == 0)
        {
            if (lock->writeCount.fetch_add(1, std::memory_order_seq_cst) == 0 &&
                lock->readCount.load(std::memory_order_seq_cst) == 0)
            {
                lock->writerThread.store(GetCurrentThreadId(), std::memory_order_relaxed);
                return;
            }
            lock->writeCount.fetch_sub(1, std::memory_order_seq_cst);
        }
        Sleep(0);
    }
}

inline void RwSpinLock_UnlockWrite(RwSpinLock *lock)
{
    lock->writerThread.store(0, std::memory_order_relaxed);
    lock->writeCount.fetch_sub(1, std::memory_order_release);
}
