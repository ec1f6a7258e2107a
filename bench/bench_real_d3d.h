// What the renderer benchmarks on this machine's Direct3D 9 device share:
// the one shader pair both sides of a race draw with, a count of the draw
// calls and triangles the device is asked for, and the read-back of the
// render target that ends each timed frame, so the rasteriser's work is in
// the figures and both sides' pictures can be compared.
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#include <stdint.h>
#include <string.h>

#include "renderer/r_local.h"

namespace benchd3d
{
// Assembles shader assembly text; null on failure.
inline ID3DXBuffer *Assemble(const char *source)
{
    ID3DXBuffer *code = nullptr;
    ID3DXBuffer *errors = nullptr;
    if (FAILED(D3DXAssembleShader(source, (UINT)strlen(source), nullptr, nullptr, 0, &code, &errors)))
        code = nullptr;
    if (errors)
        errors->Release();
    return code;
}

// The plain side's vertex declaration and shader pair, from shader assembly
// text; false when any of the three could not be made.
inline bool MakeShaderPair(IDirect3DDevice9 *device, const D3DVERTEXELEMENT9 *elements, const char *vsSource,
                           const char *psSource, IDirect3DVertexDeclaration9 **decl, IDirect3DVertexShader9 **vs,
                           IDirect3DPixelShader9 **ps)
{
    ID3DXBuffer *vsCode = Assemble(vsSource);
    ID3DXBuffer *psCode = Assemble(psSource);
    const bool made = vsCode && psCode && SUCCEEDED(device->CreateVertexDeclaration(elements, decl)) &&
                      SUCCEEDED(device->CreateVertexShader((const DWORD *)vsCode->GetBufferPointer(), vs)) &&
                      SUCCEEDED(device->CreatePixelShader((const DWORD *)psCode->GetBufferPointer(), ps));
    if (vsCode)
        vsCode->Release();
    if (psCode)
        psCode->Release();
    return made;
}

// Draw calls and the triangles they name, counted while a count is on by
// wrapping the device's two draw entries in its interface table.
struct DrawCount
{
    int draws = 0;
    int64_t triangles = 0;
};

inline DrawCount &Counted()
{
    static DrawCount count;
    return count;
}

typedef HRESULT(WINAPI *DrawPrimitiveFn)(IDirect3DDevice9 *, D3DPRIMITIVETYPE, UINT, UINT);
typedef HRESULT(WINAPI *DrawIndexedPrimitiveFn)(IDirect3DDevice9 *, D3DPRIMITIVETYPE, INT, UINT, UINT, UINT, UINT);
constexpr int kDrawPrimitiveSlot = 81;          // IDirect3DDevice9::DrawPrimitive
constexpr int kDrawIndexedPrimitiveSlot = 82;   // IDirect3DDevice9::DrawIndexedPrimitive

inline DrawPrimitiveFn &RealDrawPrimitive()
{
    static DrawPrimitiveFn fn;
    return fn;
}

inline DrawIndexedPrimitiveFn &RealDrawIndexedPrimitive()
{
    static DrawIndexedPrimitiveFn fn;
    return fn;
}

inline HRESULT WINAPI CountedDrawPrimitive(IDirect3DDevice9 *device, D3DPRIMITIVETYPE type, UINT start, UINT count)
{
    ++Counted().draws;
    Counted().triangles += count;
    return RealDrawPrimitive()(device, type, start, count);
}

inline HRESULT WINAPI CountedDrawIndexedPrimitive(IDirect3DDevice9 *device, D3DPRIMITIVETYPE type, INT base,
                                                  UINT minIndex, UINT vertices, UINT startIndex, UINT count)
{
    ++Counted().draws;
    Counted().triangles += count;
    return RealDrawIndexedPrimitive()(device, type, base, minIndex, vertices, startIndex, count);
}

inline bool SwapSlot(IDirect3DDevice9 *device, int slot, void *with, void **was)
{
    void **table = *(void ***)device;
    DWORD old = 0;
    if (!VirtualProtect(&table[slot], sizeof(void *), PAGE_READWRITE, &old))
        return false;
    *was = table[slot];
    table[slot] = with;
    VirtualProtect(&table[slot], sizeof(void *), old, &old);
    return true;
}

// The draws and triangles of one run of `draw` on `device`.
template <typename Draw> DrawCount CountDraws(IDirect3DDevice9 *device, Draw draw)
{
    Counted() = DrawCount{};
    void *realDraw = nullptr, *realIndexed = nullptr, *ignored = nullptr;
    if (!SwapSlot(device, kDrawPrimitiveSlot, (void *)&CountedDrawPrimitive, &realDraw))
        return DrawCount{-1, -1};
    if (!SwapSlot(device, kDrawIndexedPrimitiveSlot, (void *)&CountedDrawIndexedPrimitive, &realIndexed))
    {
        SwapSlot(device, kDrawPrimitiveSlot, realDraw, &ignored);
        return DrawCount{-1, -1};
    }
    RealDrawPrimitive() = (DrawPrimitiveFn)realDraw;
    RealDrawIndexedPrimitive() = (DrawIndexedPrimitiveFn)realIndexed;
    draw();
    SwapSlot(device, kDrawPrimitiveSlot, realDraw, &ignored);
    SwapSlot(device, kDrawIndexedPrimitiveSlot, realIndexed, &ignored);
    return Counted();
}

// A system-memory copy of a render target of the device's.
struct ReadBack
{
    IDirect3DSurface9 *copy = nullptr;
    UINT width = 0, height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
};

// Copies render target 0 into `back` (made on first use, or again when the
// target's size or format differs) and, when `sum` is given, adds up its
// colour bytes; otherwise reads one pixel, enough to wait for the copy.
inline bool ReadTarget(IDirect3DDevice9 *device, ReadBack *back, uint64_t *sum)
{
    IDirect3DSurface9 *target = nullptr;
    if (FAILED(device->GetRenderTarget(0, &target)) || !target)
        return false;
    D3DSURFACE_DESC desc;
    bool ok = SUCCEEDED(target->GetDesc(&desc));
    if (ok && (!back->copy || desc.Width != back->width || desc.Height != back->height || desc.Format != back->format))
    {
        if (back->copy)
            back->copy->Release();
        back->copy = nullptr;
        ok = SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                           &back->copy, nullptr));
        back->width = desc.Width;
        back->height = desc.Height;
        back->format = desc.Format;
    }
    ok = ok && SUCCEEDED(device->GetRenderTargetData(target, back->copy));
    target->Release();
    D3DLOCKED_RECT locked;
    if (!ok || FAILED(back->copy->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        return false;
    volatile const uint32_t *first = (const uint32_t *)locked.pBits;
    (void)*first;
    if (sum)
    {
        *sum = 0;
        for (UINT y = 0; y < back->height; ++y)
        {
            const uint8_t *row = (const uint8_t *)locked.pBits + (size_t)y * (size_t)locked.Pitch;
            for (UINT x = 0; x < back->width; ++x)
                *sum += (uint64_t)row[4 * x] + row[4 * x + 1] + row[4 * x + 2];
        }
    }
    back->copy->UnlockRect();
    return true;
}

// Whether two pictures' sums agree within `tolerance` of the larger.
inline bool SumsAgree(uint64_t a, uint64_t b, double tolerance)
{
    const double larger = (double)(a > b ? a : b);
    const double diff = (double)(a > b ? a - b : b - a);
    return larger > 0 && diff <= tolerance * larger;
}
}   // namespace benchd3d
