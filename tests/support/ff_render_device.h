// The zone loader writes a render map's vertex data into vertex buffers of
// the renderer's device. Zone tests and fuzz runs give it a device of the
// recording fake (tests/support/fake_d3d9.h) and hand back the buffers each
// loaded map holds before its zone goes.
#pragma once

#include <stdint.h>
#include <string.h>

#include "renderer/r_local.h"
#include "tests/support/fake_d3d9.h"
#include "tests/support/ff_zone.h"

namespace ffdevice
{
// The render map record's two vertex-buffer fields.
constexpr uint32_t kMapVertexBufferFields[] = {60, 72};

// The renderer gets a fake device (a fresh script and call log); long runs
// write no call log.
inline void StartDevice(bool callLog = true)
{
    if (r_dx.device)
        return;
    faked3d::Reset();
    faked3d::SetCallLog(callLog);
    r_dx.device = faked3d::NewDevice();
}

inline void StopDevice()
{
    R_ReleaseAndClear(&r_dx.device);
}

// The buffers of a render map record, null where it has none.
inline IDirect3DVertexBuffer9 *MapVertexBuffer(const void *map, int index)
{
    IDirect3DVertexBuffer9 *buffer;
    memcpy(&buffer, (const char *)map + kMapVertexBufferFields[index], sizeof(buffer));
    return buffer;
}

// Releases the vertex buffers of every render map the last load added and
// clears their fields; returns how many it released.
inline int ReleaseMapBuffers(ffzone::Harness *harness)
{
    int released = 0;
    for (const ffzone::AddedAsset &asset : harness->added)
    {
        if (asset.type != ASSET_TYPE_GFX_MAP || !asset.header)
            continue;
        for (int i = 0; i < 2; ++i)
        {
            if (IDirect3DVertexBuffer9 *buffer = MapVertexBuffer(asset.header, i))
            {
                buffer->Release();
                ++released;
            }
            memset((char *)asset.header + kMapVertexBufferFields[i], 0, sizeof(void *));
        }
    }
    return released;
}
}   // namespace ffdevice
