// Hunk and user hunks, first layer: user hunks reserve their address space
// once and commit pages as they grow; the level hunk arrives with the memory
// work.
#include "core/universal/com_memory.h"

#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include "core/com_error.h"

unsigned char scratchStack[SCRATCH_STACK_SIZE];
int scratchPos;

struct HunkUser
{
    HunkUser *current;
    HunkUser *next;
    int maxSize;
    int end;
    int pos;
    const char *name;
    bool fixed;
    int type;
    char *base;
    int committedEnd;
};

void Com_InitHunkMemory() {}
void Hunk_InitDebugMemory() {}
void Hunk_ShutdownDebugMemory() {}
void Hunk_ClearDebugMemory() {}
void Hunk_ClearTempMemory() {}
void Hunk_ClearTempMemoryHigh() {}
void Hunk_ShutdownMemory() {}

HunkUser *Hunk_UserCreate(int maxSize, const char *name, bool fixed, int type)
{
    HunkUser *user = (HunkUser *)calloc(1, sizeof(HunkUser));
    if (!user)
        Sys_OutOfMemError();
    user->current = user;
    user->maxSize = maxSize;
    user->name = name;
    user->fixed = fixed;
    user->type = type;
    user->base = (char *)VirtualAlloc(nullptr, (SIZE_T)maxSize, MEM_RESERVE, PAGE_READWRITE);
    if (!user->base)
        Sys_OutOfMemError();
    user->end = maxSize;
    return user;
}

void *Hunk_UserAlloc(HunkUser *user, int size, int alignment)
{
    if (alignment < 1)
        alignment = 1;
    int pos = (user->pos + alignment - 1) & ~(alignment - 1);
    if (size < 0 || pos + size > user->end)
        Com_Error(ERR_FATAL, "Hunk_UserAlloc: out of memory in '%s'", user->name);
    int needEnd = (pos + size + 0xFFF) & ~0xFFF;
    if (needEnd > user->committedEnd)
    {
        if (!VirtualAlloc(user->base + user->committedEnd, (SIZE_T)(needEnd - user->committedEnd), MEM_COMMIT, PAGE_READWRITE))
            Sys_OutOfMemError();
        user->committedEnd = needEnd;
    }
    user->pos = pos + size;
    void *p = user->base + pos;
    memset(p, 0, (size_t)size);
    return p;
}

void Hunk_UserDestroy(HunkUser *user)
{
    if (!user)
        return;
    VirtualFree(user->base, 0, MEM_RELEASE);
    free(user);
}
