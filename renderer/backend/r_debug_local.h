// What the render command lists, the scene code and tests use of the debug
// draw lists beyond the public adders: the blocks' start, swap and shutdown,
// the plume list and scene clock they age against, and the allocator tests
// replace to make a first use fail.
#pragma once

#include "renderer/renderer.h"

// Frees a block's arrays and gives it empty counts and its limits.
void R_ResetDebugGlobals(DebugGlobals *list);
// The renderer's own vertices, strings and lines restart with a new frame.
void R_RestartFrameDebugCounts(DebugGlobals *list);

// The scene's process-wide plume list and the scene time (ms) plumes age by.
DebugPlumeList *R_GetDebugPlumeList();
int R_GetDebugSceneTime();
void R_SetDebugSceneTime(int timeMs);

// The renderer's limit warnings, printed on the renderer's channel at most
// once per interval per message.
enum
{
    R_WARN_DEBUG_ALLOC = 31,   // "Out of debug memory for (%s)\n"
};
void R_ThrottledWarning(int index, ...);

// Page blocks for the lists (null on failure); tests hand in one that fails.
using RDebugAllocFn = void *(*)(int size);
void R_SetDebugAllocator(RDebugAllocFn alloc);   // null: Z_VirtualAlloc
