// Creating, locking and unlocking the renderer's vertex and index buffers.
// Every buffer lives in the default pool, so each one is made again after a
// device reset by whoever owns it.
#include "core/core.h"
#include "renderer/r_local.h"

namespace
{
enum
{
    // Write-only memory must not be read back through a lock; the dynamic flag suits buffers that
    // are refilled often.
    R_DYNAMIC_BUFFER_USAGE = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
};
}   // namespace

// Tests the device pointer alone, so it turns true once CreateDevice succeeds, before the
// resources built on the device exist.
bool R_IsRendererRunning()
{
    return r_dx.device != nullptr;
}

void R_CreateDynamicVertexBuffer(int byteSize, IDirect3DVertexBuffer9 **buffer)
{
    // Nonzero only when this call took the lock, so a caller already holding it keeps it
    // afterwards.
    int locked = R_AcquireDeviceLock();
    HRESULT hr = r_dx.device->CreateVertexBuffer(byteSize, R_DYNAMIC_BUFFER_USAGE, 0, D3DPOOL_DEFAULT, buffer, nullptr);
    if (locked)
        R_ReleaseDeviceLock();
    if (FAILED(hr))
        R_FatalInitError(
            va("DirectX didn't create a %i-byte dynamic vertex buffer: %s\n", byteSize, R_ErrorDescription(hr)));
}

// The buffer comes back locked for filling; the caller must end with R_UnlockVertexBuffer before
// drawing from it. Failures go to R_FatalInitError.
void *R_CreateLockedVertexBuffer(int byteSize, IDirect3DVertexBuffer9 **buffer)
{
    int locked = R_AcquireDeviceLock();
    HRESULT hr = r_dx.device->CreateVertexBuffer(byteSize, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, buffer, nullptr);
    if (FAILED(hr))
        R_FatalInitError(va("DirectX didn't create a %i-byte vertex buffer: %s\n", byteSize, R_ErrorDescription(hr)));
    void *data = nullptr;
    // Offset 0 and size 0 lock the whole buffer.
    hr = (*buffer)->Lock(0, 0, &data, 0);
    if (FAILED(hr))
        R_FatalInitError(va("DirectX didn't lock a vertex buffer: %s\n", R_ErrorDescription(hr)));
    if (locked)
        R_ReleaseDeviceLock();
    return data;
}

void R_UnlockVertexBuffer(IDirect3DVertexBuffer9 *buffer)
{
    RB_LogPrint("vb->Unlock()\n");
    buffer->Unlock();
}

// Failure is not fatal here, unlike for vertex buffers: both the result and *buffer are null, and
// the caller must check. Indices are 16-bit, so byteSize is twice the index count.
void *R_CreateLockedIndexBuffer(int byteSize, IDirect3DIndexBuffer9 **buffer)
{
    int locked = R_AcquireDeviceLock();
    void *data = nullptr;
    HRESULT hr =
        r_dx.device->CreateIndexBuffer(byteSize, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, buffer, nullptr);
    if (FAILED(hr))
    {
        *buffer = nullptr;
    }
    else if (FAILED((*buffer)->Lock(0, 0, &data, 0)))
    {
        (*buffer)->Release();
        *buffer = nullptr;
        data = nullptr;
    }
    if (locked)
        R_ReleaseDeviceLock();
    return data;
}

void R_UnlockIndexBuffer(IDirect3DIndexBuffer9 *buffer)
{
    RB_LogPrint("ib->Unlock()\n");
    buffer->Unlock();
}
