// The texture reader's temporary memory: one 12 MB block, reserved and
// committed the first time it is needed and kept, carved from its start and
// given back in reverse order by lowering the fill mark. An image larger than
// the block is legitimate (an 8192 x 8192 file is 256 MB), so what does not
// fit comes from the heap for that one read instead of stopping the program.
// The block serves the main thread's reads; another thread's read (the
// Database thread makes zone images whose pixels are in their files) takes
// heap blocks, so that two reads at once never share the fill mark.
#include "renderer/image/r_image_file.h"

#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include "core/core.h"

namespace
{
uint8_t *s_arena;
int s_arenaUsed;

bool InArena(const void *block)
{
    return s_arena && (const uint8_t *)block >= s_arena && (const uint8_t *)block < s_arena + IMAGE_TEMP_ARENA_BYTES;
}
}   // namespace

void *Image_AllocTemp(int size)
{
    if (size < 0)
        return nullptr;
    if (!Sys_IsMainThread())
        return calloc(1, size ? (size_t)size : 1);
    if (!s_arena)
    {
        s_arena = (uint8_t *)VirtualAlloc(nullptr, IMAGE_TEMP_ARENA_BYTES, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (!s_arena)
            Sys_OutOfMemError();
    }
    int rounded = (int)(((unsigned)size + 3u) & ~3u);
    if (rounded >= size && rounded <= IMAGE_TEMP_ARENA_BYTES - s_arenaUsed)
    {
        void *block = s_arena + s_arenaUsed;
        s_arenaUsed += rounded;
        memset(block, 0, (size_t)size);
        return block;
    }
    void *block = calloc(1, size ? (size_t)size : 1);
    if (!block)
        Com_PrintError(CON_CHANNEL_GFX, "Needed to allocate at least %.1f MB to load images\n",
                       (double)((int64_t)s_arenaUsed + size) / (1024.0 * 1024.0));
    return block;
}

void Image_FreeTemp(void *block)
{
    if (!block)
        return;
    if (!InArena(block))
    {
        free(block);
        return;
    }
    s_arenaUsed = (int)((uint8_t *)block - s_arena);
}

int Image_TempArenaUsed()
{
    return s_arenaUsed;
}
