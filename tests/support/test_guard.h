// A buffer fenced by no-access pages, for readers of outside input: a read
// or write that crosses the buffer's edge faults at once, where a heap
// block would let it run on into a neighbour unnoticed.
//
// Layout: [no-access page][committed pages][no-access page]. By default the
// buffer ends exactly where the last no-access page begins, so any overrun
// faults; GUARD_START places it at the start of the committed pages instead,
// to catch underruns. The bytes are not padded for alignment, so a reader
// that assumes an aligned buffer shows it too.
#pragma once

#include <windows.h>

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

namespace testguard
{
enum GuardEdge
{
    GUARD_END,   // the byte after the last one is no-access
    GUARD_START, // the byte before the first one is no-access
};

class GuardedBuffer
{
public:
    // A zero-filled buffer of byteCount bytes.
    explicit GuardedBuffer(size_t byteCount, GuardEdge edge = GUARD_END) { Place(nullptr, byteCount, edge); }
    // A copy of bytes.
    GuardedBuffer(const void *bytes, size_t byteCount, GuardEdge edge = GUARD_END) { Place(bytes, byteCount, edge); }
    explicit GuardedBuffer(const std::vector<uint8_t> &bytes, GuardEdge edge = GUARD_END)
    {
        Place(bytes.data(), bytes.size(), edge);
    }
    ~GuardedBuffer()
    {
        if (base)
            VirtualFree(base, 0, MEM_RELEASE);
    }
    GuardedBuffer(const GuardedBuffer &) = delete;
    GuardedBuffer &operator=(const GuardedBuffer &) = delete;

    // Makes the committed pages read-only, so a reader that writes into its
    // input faults as well.
    bool MakeReadOnly()
    {
        DWORD old;
        return base && VirtualProtect(base + kPage, dataPages * kPage, PAGE_READONLY, &old);
    }

    uint8_t *data = nullptr;
    int size = 0;
    // False when the pages could not be had; data is then null.
    bool ok = false;

    static const size_t kPage = 4096;

private:
    void Place(const void *bytes, size_t byteCount, GuardEdge edge)
    {
        dataPages = byteCount ? (byteCount + kPage - 1) / kPage : 1;
        base = (uint8_t *)VirtualAlloc(nullptr, (dataPages + 2) * kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (!base)
            return;
        DWORD old;
        if (!VirtualProtect(base, kPage, PAGE_NOACCESS, &old) ||
            !VirtualProtect(base + (dataPages + 1) * kPage, kPage, PAGE_NOACCESS, &old))
            return;
        data = edge == GUARD_END ? base + (dataPages + 1) * kPage - byteCount : base + kPage;
        if (bytes && byteCount)
            memcpy(data, bytes, byteCount);
        size = (int)byteCount;
        ok = true;
    }

    uint8_t *base = nullptr;
    size_t dataPages = 0;
};
} // namespace testguard
