// Reading back what the device drew: the visible image (front buffer) and a
// rectangle of the back buffer.
#include <windows.h>

#include <string.h>

#include "core/core.h"
#include "renderer/backend/r_screenshot.h"
#include "renderer/r_local.h"

namespace
{
// Gives back false in every case, so a reader can log and leave in one statement. The HRESULT is
// printed as unsigned hex; D3DERR_INVALIDCALL, for example, appears as 0x8876086c.
bool R_ScreenshotFailed(const char *what, HRESULT hr)
{
    Com_Printf(CON_CHANNEL_GFX, "ERROR: cannot take screenshot: %s: %s (0x%08x)\n", what, R_ErrorDescription(hr),
               (unsigned)hr);
    return false;
}

// Copies the first `pixelBytes` bytes of each 4-byte pixel of the locked rows.
void R_CopyLockedRows(const D3DLOCKED_RECT &locked, int width, int height, int pixelBytes, uint8_t *out)
{
    for (int y = 0; y < height; ++y)
    {
        // Rows are found by Pitch, because the driver may pad a locked row beyond width * 4 bytes.
        // The output has no padding: with width 2 and pixelBytes 3, pixel (1, 1) is read at Pitch
        // + 4 and written at offset 9.
        const uint8_t *row = (const uint8_t *)locked.pBits + (size_t)y * locked.Pitch;
        if (pixelBytes == 4)
        {
            memcpy(out + (size_t)y * width * 4, row, (size_t)width * 4);
            continue;
        }
        for (int x = 0; x < width; ++x)
            memcpy(out + ((size_t)y * width + x) * pixelBytes, row + x * 4, pixelBytes);
    }
}
}   // namespace

// pixelsOut must hold width * height * 3 bytes. They arrive as blue, green, red, the memory order
// of A8R8G8B8 on a little-endian machine, with the alpha byte left out and the top row first.
bool R_ReadFrontBuffer(int width, int height, uint8_t *pixelsOut)
{
    int sourceWidth = vidConfig.displayWidth;
    int sourceHeight = vidConfig.displayHeight;
    POINT origin = {0, 0};
    if (!vidConfig.isFullscreen)
    {
        HWND window = r_dx.windows[r_dx.currentWindow].hwnd;
        MONITORINFO info = {};
        info.cbSize = sizeof(info);
        HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
        if (!monitor || !GetMonitorInfoA(monitor, &info))
        {
            Com_Printf(CON_CHANNEL_GFX, "ERROR: cannot take screenshot: couldn't get screen dimensions\n");
            return false;
        }
        RECT client;
        GetClientRect(window, &client);
        ClientToScreen(window, &origin);
        const RECT &screen = info.rcMonitor;
        // In a window, the front buffer is the image of the whole monitor, so a client area
        // reaching past the monitor's edge has pixels that cannot be read. The test needs origin
        // in desktop coordinates and so comes before the monitor's corner is subtracted.
        if (origin.x < screen.left || origin.y < screen.top || origin.x + client.right > screen.right ||
            origin.y + client.bottom > screen.bottom)
        {
            Com_Printf(CON_CHANNEL_GFX, "ERROR: cannot take screenshot: game window is partially off-screen\n");
            return false;
        }
        sourceWidth = screen.right - screen.left;
        sourceHeight = screen.bottom - screen.top;
        // Desktop coordinates become coordinates within the monitor's image. On a second monitor
        // whose left edge is at 1920, a client area at 2020 starts at column 100 of the surface.
        origin.x -= screen.left;
        origin.y -= screen.top;
    }
    IDirect3DSurface9 *surface = nullptr;
    RB_LogPrint("dx.device->CreateOffscreenPlainSurface( ... )\n");
    // GetFrontBufferData fills only an A8R8G8B8 surface outside video memory, as large as the
    // screen, so the whole screen is fetched even for a small shot. The wanted part is picked out
    // by the rectangle given to LockRect.
    HRESULT hr = r_dx.device->CreateOffscreenPlainSurface(sourceWidth, sourceHeight, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH,
                                                          &surface, nullptr);
    if (hr >= 0)
    {
        RB_LogPrint("swapChain->GetFrontBufferData( surface )\n");
        hr = r_dx.windows[r_dx.currentWindow].swapChain
                 ? r_dx.windows[r_dx.currentWindow].swapChain->GetFrontBufferData(surface)
                 : r_dx.device->GetFrontBufferData(0, surface);
    }
    if (hr < 0)
    {
        R_ReleaseAndClear(&surface);
        return R_ScreenshotFailed("couldn't create the off-screen surface", hr);
    }
    RECT rect = {origin.x, origin.y, origin.x + width, origin.y + height};
    D3DLOCKED_RECT locked;
    hr = surface->LockRect(&locked, &rect, D3DLOCK_READONLY);
    if (hr < 0)
    {
        R_ReleaseAndClear(&surface);
        return R_ScreenshotFailed("LockRect failed", hr);
    }
    R_CopyLockedRows(locked, width, height, 3, pixelsOut);
    surface->UnlockRect();
    R_ReleaseAndClear(&surface);
    return true;
}

// pixelsOut must hold width * height * 4 bytes. All four bytes of a pixel are kept as they lie in
// the surface, which presumes a 32-bit back-buffer format.
bool R_ReadBackBuffer(int x, int y, int width, int height, uint8_t *pixelsOut)
{
    Sleep(100);
    IDirect3DSurface9 *backBuffer = nullptr;
    RB_LogPrint("dx.device->GetBackBuffer( 0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer )\n");
    HRESULT hr = r_dx.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    if (hr < 0)
        return R_ScreenshotFailed("couldn't get back buffer surface", hr);
    D3DSURFACE_DESC desc;
    hr = backBuffer->GetDesc(&desc);
    if (hr < 0)
    {
        R_ReleaseAndClear(&backBuffer);
        return R_ScreenshotFailed("couldn't get desc", hr);
    }
    // The signs are tested first, so the casts to UINT see no negative sum. On a back buffer 1280
    // wide, x 1200 with width 80 passes, since the sum may equal the width, and width 81 is
    // refused.
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || (UINT)(x + width) > desc.Width ||
        (UINT)(y + height) > desc.Height)
    {
        R_ReleaseAndClear(&backBuffer);
        return R_ScreenshotFailed("LockRect failed", D3DERR_INVALIDCALL);
    }
    IDirect3DSurface9 *copy = nullptr;
    RB_LogPrint("dx.device->CreateOffscreenPlainSurface( ... )\n");
    // GetRenderTargetData copies a whole surface and needs a system-memory destination of the same
    // size and format, hence the values from desc instead of the caller's rectangle.
    hr = r_dx.device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                  nullptr);
    if (hr < 0)
    {
        R_ReleaseAndClear(&backBuffer);
        return R_ScreenshotFailed("couldn't create the off-screen surface", hr);
    }
    Sleep(100);
    RB_LogPrint("dx.device->GetRenderTargetData( backBuffer, surface )\n");
    hr = r_dx.device->GetRenderTargetData(backBuffer, copy);
    // Released before hr is looked at, so that success and failure both give up the reference
    // GetBackBuffer added. From here on only copy is owned.
    R_ReleaseAndClear(&backBuffer);
    if (hr < 0)
    {
        R_ReleaseAndClear(&copy);
        return R_ScreenshotFailed("GetRenderTargetData failed", hr);
    }
    Sleep(100);
    RECT rect = {x, y, x + width, y + height};
    D3DLOCKED_RECT locked;
    hr = copy->LockRect(&locked, &rect, D3DLOCK_READONLY);
    if (hr < 0)
    {
        R_ReleaseAndClear(&copy);
        return R_ScreenshotFailed("LockRect failed", hr);
    }
    R_CopyLockedRows(locked, width, height, 4, pixelsOut);
    copy->UnlockRect();
    R_ReleaseAndClear(&copy);
    return true;
}
