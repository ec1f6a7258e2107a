// The rigid-body library's locks: a recursive spin lock owned by one thread,
// and a reader-writer spin lock for stores that many jobs read and few
// change. A zeroed record is an unowned lock. Public because the host takes
// some of the collision module's locks itself (vt_broadphase.h).
#pragma once

#include <stdint.h>

#include <atomic>

// Taking the lock is an acquire and leaving it a release (both full
// barriers); the owner may take it again, and leaves it as often.
struct VT_SpinLock
{
    std::atomic<int64_t> owner;   // the owning thread's id, 0 when free
    int count;                    // the owner's entries
    int spare;
};
static_assert(sizeof(VT_SpinLock) == 16, "VT_SpinLock layout");

void VT_EnterSpinLock(VT_SpinLock *lock);
void VT_LeaveSpinLock(VT_SpinLock *lock);

// Readers only announce themselves; a writer waits until no reader is inside
// and it is the only writer. The thread that holds the write side may also
// read (a lookup from inside a change must not wait for itself).
//
// Taking either side is an acquire and leaving it a release, so what a
// writer changed is seen by the next reader and writer. Announcing and then
// checking the other side (reader: its count, then the writers; writer: its
// count, then the readers) is sequentially consistent, so a reader and a
// writer never both pass.
struct VT_RwSpinLock
{
    std::atomic<long> readCount;
    std::atomic<long> writeCount;
    std::atomic<uint32_t> writerThread;   // the thread holding the write side, 0 when none
};
static_assert(sizeof(VT_RwSpinLock) == 12, "VT_RwSpinLock layout");

void VT_RwLockRead(VT_RwSpinLock *lock);
void VT_RwUnlockRead(VT_RwSpinLock *lock);
void VT_RwLockWrite(VT_RwSpinLock *lock);
void VT_RwUnlockWrite(VT_RwSpinLock *lock);
