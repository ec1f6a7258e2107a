// Vertex buffers made while zones load, as a stand-in for the device: each
// buffer is a plain allocation, locked when made and unlocked by the loader,
// kept in a fixed table until released.
#include "renderer/renderer.h"

#include <stdlib.h>
#include <string.h>

#include "core/core.h"

namespace
{
// Hands out entries of a fixed table as opaque buffer handles, each backed by a heap block.
// Creating appends an entry, unlocking clears its flag, and freeing releases all entries together,
// after which earlier handles and data pointers must not be used.
enum
{
    R_MAX_STANDIN_VERTEX_BUFFERS = 16,
};

// Changed only by its setter; creating buffers does not consult it.
bool r_standInDeviceRunning;
RStandInVertexBuffer r_standInVertexBuffers[R_MAX_STANDIN_VERTEX_BUFFERS];
int r_standInVertexBufferCount;
} // namespace

bool R_IsRendererRunning()
{
    return r_standInDeviceRunning;
}

void R_SetStandInDeviceRunning(bool running)
{
    r_standInDeviceRunning = running;
}

void *R_CreateLockedVertexBuffer(int byteSize, const char *mapName, void **lockedData)
{
    // Cleared first so that a failed call leaves the caller null.
    if (lockedData)
        *lockedData = nullptr;
    if (byteSize < 0 || r_standInVertexBufferCount == R_MAX_STANDIN_VERTEX_BUFFERS)
        return nullptr;
    // malloc(0) may return null, so an empty buffer takes one byte and is not mistaken for a
    // failed allocation.
    uint8_t *data = (uint8_t *)malloc(byteSize ? (size_t)byteSize : 1);
    if (!data)
        return nullptr;
    // The count rises only after the allocation succeeds, so a failure uses up no entry.
    RStandInVertexBuffer *buffer = &r_standInVertexBuffers[r_standInVertexBufferCount++];
    buffer->byteSize = byteSize;
    I_strncpyz(buffer->mapName, mapName ? mapName : "", sizeof(buffer->mapName));
    buffer->locked = true;
    buffer->data = data;
    if (lockedData)
        *lockedData = data;
    return buffer;
}

void R_UnlockVertexBuffer(void *buffer, const char *)
{
    if (buffer)
        ((RStandInVertexBuffer *)buffer)->locked = false;
}

int R_GetStandInVertexBufferCount()
{
    return r_standInVertexBufferCount;
}

const RStandInVertexBuffer *R_GetStandInVertexBuffer(int index)
{
    return index >= 0 && index < r_standInVertexBufferCount ? &r_standInVertexBuffers[index] : nullptr;
}

void R_FreeStandInVertexBuffers()
{
    for (int i = 0; i < r_standInVertexBufferCount; ++i)
        free(r_standInVertexBuffers[i].data);
    memset(r_standInVertexBuffers, 0, sizeof(r_standInVertexBuffers));
    r_standInVertexBufferCount = 0;
}
