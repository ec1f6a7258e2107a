// The shared dynamic buffers that the back end rewrites every frame, and the
// append rule their writers follow: append behind what is used, and start
// again at the front with a discard when the data does not fit.
#include <string.h>

#include "core/core.h"
#include "renderer/r_local.h"

RBufferGlobals r_buffers;

namespace
{
void R_InitDynamicVertexBuffer(DynamicBufferState *state, int bytes)
{
    state->used = 0;
    state->total = bytes;
    state->buffer = nullptr;
    if (r_loadForRenderer->current.enabled)
    {
        IDirect3DVertexBuffer9 *buffer = nullptr;
        R_CreateDynamicVertexBuffer(bytes, &buffer);
        state->buffer = buffer;
    }
}

// `used` and `total` count indices here, not bytes as for a vertex buffer, so the byte size is
// worked out where Direct3D needs it: 1000 indices make 2000 bytes.
void R_InitDynamicIndexBuffer(DynamicBufferState *state, int indexCount)
{
    state->used = 0;
    state->total = indexCount;
    state->buffer = nullptr;
    if (!r_loadForRenderer->current.enabled)
        return;
    int bytes = indexCount * (int)sizeof(uint16_t);
    IDirect3DIndexBuffer9 *buffer = nullptr;
    int locked = R_AcquireDeviceLock();
    // D3DUSAGE_DYNAMIC is what permits the discard and no-overwrite locks of
    // R_AppendToIndexBuffer. A buffer in D3DPOOL_DEFAULT has to be released before the device can
    // be reset.
    HRESULT hr = r_dx.device->CreateIndexBuffer(bytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                                D3DPOOL_DEFAULT, &buffer, nullptr);
    if (locked)
        R_ReleaseDeviceLock();
    if (FAILED(hr))
        R_FatalInitError(va("Couldn't create a %i-byte dynamic index buffer: %s", bytes, R_ErrorDescription(hr)));
    state->buffer = buffer;
}

void R_ReleaseDynamicBuffer(DynamicBufferState *state)
{
    // `buffer` may hold a vertex or an index buffer; both derive from IUnknown, so one Release
    // serves for either. Clearing the pointer afterwards makes a second call do nothing.
    if (state->buffer)
        ((IUnknown *)state->buffer)->Release();
    state->buffer = nullptr;
}
}   // namespace

void R_InitDynamicBuffers()
{
    R_InitDynamicVertexBuffer(&r_buffers.dynamicVb, R_DYNAMIC_VB_SIZE);
    for (DynamicBufferState &state : r_buffers.skinnedCacheVb)
        R_InitDynamicVertexBuffer(&state, R_SKINNED_CACHE_VB_SIZE);
    R_ReserveFrameScratch();
    R_CreateWaterBuffers();
    R_InitDynamicIndexBuffer(&r_buffers.dynamicIb, R_DYNAMIC_IB_INDICES);
    for (DynamicBufferState &state : r_buffers.frameIb)
        R_InitDynamicIndexBuffer(&state, R_FRAME_IB_INDICES);
    r_buffers.currentVb = &r_buffers.dynamicVb;
    r_buffers.currentIb = &r_buffers.dynamicIb;
    r_buffers.frameIbIndex = 0;
    r_buffers.currentFrameIb = &r_buffers.frameIb[0];
}

void R_ShutdownDynamicBuffers()
{
    R_ReleaseDynamicBuffer(&r_buffers.frameIb[0]);
    R_ReleaseDynamicBuffer(&r_buffers.frameIb[1]);
    R_ReleaseDynamicBuffer(&r_buffers.dynamicIb);
    R_ReleaseWaterBuffers();
    R_ReleaseDynamicBuffer(&r_buffers.skinnedCacheVb[0]);
    R_ReleaseDynamicBuffer(&r_buffers.skinnedCacheVb[1]);
    R_ReleaseDynamicBuffer(&r_buffers.dynamicVb);
    R_ReleaseFrameScratch();
}

// Returns the position of the first index written, counted in indices. `count` must not exceed
// `total`, since starting again at the front makes no more room than that.
int R_AppendToIndexBuffer(DynamicBufferState *state, const uint16_t *indices, int count)
{
    // While the device is lost nothing reaches it; the position stays so the
    // data is written again once it is back.
    if (FAILED(r_dx.device->TestCooperativeLevel()))
        return state->used;
    // With `total` 100 and `used` 90, ten indices fit exactly and go in at 90; twenty would reach
    // 110, so they go in at 0 and `used` becomes 20.
    if (state->used + count > state->total)
        state->used = 0;
    IDirect3DIndexBuffer9 *buffer = (IDirect3DIndexBuffer9 *)state->buffer;
    // No-overwrite promises the driver that ranges already written stay untouched, so it need not
    // wait for the GPU. At position 0 the discard supplies fresh memory instead, while draws in
    // flight keep the old.
    DWORD flags = state->used ? D3DLOCK_NOOVERWRITE : D3DLOCK_DISCARD;
    void *data = nullptr;
    HRESULT hr = buffer->Lock(state->used * (UINT)sizeof(uint16_t), count * (UINT)sizeof(uint16_t), &data, flags);
    if (FAILED(hr))
        R_FatalLockError(hr);
    memcpy(data, indices, count * sizeof(uint16_t));
    R_UnlockIndexBuffer(buffer);
    int first = state->used;
    state->used += count;
    return first;
}
