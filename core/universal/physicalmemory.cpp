// Physical-memory pool, first layer: the pool "main" is committed once at
// start-up; named allocations arrive with the memory work.
#include "core/universal/physicalmemory.h"

#include <windows.h>

#include "core/com_error.h"

namespace
{
constexpr SIZE_T PMEM_MAIN_SIZE = 300u * 1024u * 1024u;
void *pmemMain;
}

void PMem_Init()
{
    if (pmemMain)
        return;
    pmemMain = VirtualAlloc(nullptr, PMEM_MAIN_SIZE, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!pmemMain)
        Sys_OutOfMemError();
}

void PMem_BeginAlloc(const char *, int) {}
void PMem_EndAlloc(const char *, int) {}
