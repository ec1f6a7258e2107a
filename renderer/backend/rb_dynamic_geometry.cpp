// Geometry on the device: tessellated vertices and indices appended to the
// shared dynamic buffers (front to back with no-overwrite locks, restarted at
// the front with a discard), and the static buffers of model surfaces.
#include "renderer/backend/rb_draw_local.h"
#include "renderer/backend/rb_state_local.h"

#include <string.h>

#include "animation/animation.h"
#include "core/core.h"

namespace
{
// Offset 0 discards, so the driver can supply fresh memory while the GPU still reads the old
// contents. Any other offset promises that ranges already handed to earlier draws stay untouched,
// which holds because the callers only append.
DWORD AppendLockFlags(int offset)
{
    return offset ? D3DLOCK_NOOVERWRITE : D3DLOCK_DISCARD;
}

// Checked between lock and unlock: on a lost device the copy is skipped, but the unlock and the
// advance of the fill position still happen.
bool DeviceUsable()
{
    return r_dx.device && r_dx.device->TestCooperativeLevel() == D3D_OK;
}

// The surfaces of one level of detail, or none when the level's range does
// not lie inside the model's surfaces.
XSurface *LodSurfaces(XModel *model, int lod, int *count)
{
    const XModelLodInfo &info = model->lodInfo[lod];
    *count = 0;
    // A level with surfIndex 4 and numsurfs 3 needs a model of at least 7 surfaces; otherwise the
    // count stays 0 and the callers' loops do nothing.
    if (!model->surfs || info.surfIndex + info.numsurfs > model->numsurfs)
        return nullptr;
    *count = info.numsurfs;
    return model->surfs + info.surfIndex;
}

// Clamped to 0..XMODEL_MAX_LODS, so that a bad count cannot index past lodInfo.
int LodCount(const XModel *model)
{
    if (model->numLods < 0)
        return 0;
    return model->numLods < XMODEL_MAX_LODS ? (int)model->numLods : (int)XMODEL_MAX_LODS;
}
}   // namespace

// Returns the byte offset of the first vertex; used and total are bytes here, unlike in
// R_UploadIndices.
int R_UploadVertices(int vertexCount, const GfxVertex *vertices)
{
    DynamicBufferState *vb = &r_buffers.dynamicVb;
    const int size = vertexCount * (int)sizeof(GfxVertex);
    if (size <= 0 || size > vb->total || !vb->buffer)
        return 0;
    // A batch is never split. With total 1000, used 900 and size 200, the end would be 1100, so
    // the batch goes to offset 0 and the lock discards.
    if (vb->used + size > vb->total)
        vb->used = 0;
    IDirect3DVertexBuffer9 *buffer = (IDirect3DVertexBuffer9 *)vb->buffer;
    void *data = nullptr;
    HRESULT hr = buffer->Lock((UINT)vb->used, (UINT)size, &data, AppendLockFlags(vb->used));
    if (FAILED(hr))
        R_FatalLockError(hr);
    if (DeviceUsable())
        memcpy(data, vertices, (size_t)size);
    R_UnlockVertexBuffer(buffer);
    const int offset = vb->used;
    vb->used += size;
    return offset;
}

// Returns the position of the first index, counted in indices. The buffer's used and total are in
// indices too and become bytes only for the lock and the copy.
int R_UploadIndices(int triangleCount, const uint16_t *indices)
{
    const int count = triangleCount * 3;
    DynamicBufferState *ib = r_buffers.currentIb ? r_buffers.currentIb : &r_buffers.dynamicIb;
    if (count <= 0 || count > ib->total || !ib->buffer)
        return 0;
    if (ib->used + count > ib->total)
    {
        // A full current buffer is replaced by the shared dynamic one, which stays current for
        // later uploads. The size is tested again because the first test may have been against
        // another buffer.
        ib = r_buffers.currentIb = &r_buffers.dynamicIb;
        ib->used = 0;
        if (!ib->buffer || count > ib->total)
            return 0;
    }
    IDirect3DIndexBuffer9 *buffer = (IDirect3DIndexBuffer9 *)ib->buffer;
    void *data = nullptr;
    HRESULT hr = buffer->Lock((UINT)(ib->used * sizeof(uint16_t)), (UINT)(count * sizeof(uint16_t)), &data,
                              AppendLockFlags(ib->used));
    if (FAILED(hr))
        R_FatalLockError(hr);
    if (DeviceUsable())
        memcpy(data, indices, (size_t)count * sizeof(uint16_t));
    R_UnlockIndexBuffer(buffer);
    GfxCmdBufPrimState *prim = &gfxCmdBufState.prim;
    // The returned base only has meaning with this buffer bound, so it is bound here unless it
    // already is.
    if (prim->indexBuffer != buffer)
        R_SetIndices(prim, buffer);
    const int base = ib->used;
    ib->used += count;
    return base;
}

void R_CreateModelSurfaceBuffers(XModel *model)
{
    if (!model || !r_dx.device)
        return;
    int locked = R_AcquireDeviceLock();
    for (int lod = 0; lod < LodCount(model); ++lod)
    {
        int count;
        XSurface *surfs = LodSurfaces(model, lod, &count);
        for (int i = 0; i < count; ++i)
        {
            XSurface *surf = &surfs[i];
            // Surfaces that already have a buffer are skipped, so a repeated call creates only
            // what is missing.
            if (!surf->indexBuffer && surf->triCount && surf->triIndices)
            {
                const int used = surf->triCount * 6;
                // Rounds up to a multiple of 32: 5 triangles take 30 bytes and get 32, 6 take 36
                // and get 64. The tail is zeroed below.
                const int bytes = (used + 31) & ~31;
                IDirect3DIndexBuffer9 *ib = nullptr;
                if (uint8_t *data = (uint8_t *)R_CreateLockedIndexBuffer(bytes, &ib))
                {
                    memcpy(data, surf->triIndices, (size_t)used);
                    memset(data + used, 0, (size_t)(bytes - used));
                    R_UnlockIndexBuffer(ib);
                    surf->indexBuffer = ib;
                }
            }
            // In the same pass as its index buffer: an unskinned surface
            // draws from its own vertices.
            if (!surf->deformed && !surf->vertexBuffer && surf->vertCount && surf->verts)
            {
                const int bytes = surf->vertCount * XSURFACE_VERTEX_SIZE;
                IDirect3DVertexBuffer9 *vb = nullptr;
                void *data = R_CreateLockedVertexBuffer(bytes, &vb);
                memcpy(data, surf->verts, (size_t)bytes);
                R_UnlockVertexBuffer(vb);
                surf->vertexBuffer = vb;
            }
        }
    }
    if (locked)
        R_ReleaseDeviceLock();
}

void R_ReleaseModelSurfaceBuffers(XModel *model)
{
    if (!model)
        return;
    int locked = R_AcquireDeviceLock();
    for (int lod = 0; lod < LodCount(model); ++lod)
    {
        int count;
        XSurface *surfs = LodSurfaces(model, lod, &count);
        for (int i = 0; i < count; ++i)
        {
            XSurface *surf = &surfs[i];
            if (surf->indexBuffer)
                ((IDirect3DIndexBuffer9 *)surf->indexBuffer)->Release();
            // Cleared so that a second release does nothing and a later create builds the buffer
            // again.
            surf->indexBuffer = nullptr;
            // Mirrors the creation test: a deformed surface's vertexBuffer was not made here, so
            // it is left alone.
            if (!surf->deformed && surf->vertexBuffer)
            {
                ((IDirect3DVertexBuffer9 *)surf->vertexBuffer)->Release();
                surf->vertexBuffer = nullptr;
            }
        }
    }
    if (locked)
        R_ReleaseDeviceLock();
}
