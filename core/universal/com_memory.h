// Hunk, temporary memory, user hunks and the shared scratch stack.
#pragma once

#include <stddef.h>

// The shared scratch stack: one buffer with a position, emptied by the error
// clean-up.
enum { SCRATCH_STACK_SIZE = 524288 };
extern unsigned char scratchStack[SCRATCH_STACK_SIZE];
extern int scratchPos;

void Com_InitHunkMemory();
void Hunk_InitDebugMemory();
void Hunk_ShutdownDebugMemory();
void Hunk_ClearDebugMemory();
void Hunk_ClearTempMemory();
void Hunk_ClearTempMemoryHigh();
void Hunk_ShutdownMemory();   // clears the temporary marks and decommits all pages

struct HunkUser;
HunkUser *Hunk_UserCreate(int maxSize, const char *name, bool fixed, int type);
void *Hunk_UserAlloc(HunkUser *user, int size, int alignment);
void Hunk_UserDestroy(HunkUser *user);
