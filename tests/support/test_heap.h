// The C heap's bytes in use, for tests that show an error path gives back
// what it took.
#pragma once

#include <malloc.h>

#include <cstddef>

// The bytes of the C heap in use, block by block.
inline size_t HeapBytesInUse()
{
    _HEAPINFO info;
    info._pentry = nullptr;
    size_t used = 0;
    while (_heapwalk(&info) == _HEAPOK)
    {
        if (info._useflag == _USEDENTRY)
            used += info._size;
    }
    return used;
}
