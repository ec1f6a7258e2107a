// The one game window: the settings it is made with, and its creation.
#include "renderer/r_local.h"

#include <stdio.h>

#include "core/core.h"

// Turns the display dvars into window parameters and makes the game window from them.
// R_SetWindowParams has to run first, as R_CreateGameWindow reads the size, position and mode it
// filled in. The new handle goes back into the same struct and is also handed to the system layer
// as the main window.
WindowParams r_windowParams;

bool R_IsFullscreen()
{
    return Dvar_GetInt("r_fullscreen") != 0;
}

namespace
{
// "r_customMode" in a window: "%ix%i" that fits the monitor, when its size is known.
bool R_CustomModeSize(int *width, int *height)
{
    const char *text = r_customMode ? r_customMode->current.string : "";
    if (sscanf(text, "%ix%i", width, height) != 2 || *width <= 0 || *height <= 0)
        return false;
    // On a 1920x1080 monitor, 1920x1200 is turned down because one side is too large. The outputs
    // already hold the refused size by then, so the caller must overwrite them.
    if (r_dx.monitorSizeKnown && (*width > r_dx.monitorWidth || *height > r_dx.monitorHeight))
        return false;
    return true;
}

const char *R_EnumValueName(const Dvar *dvar)
{
    int index = dvar->current.integer;
    // The range check keeps a stale or negative index from reading outside the string list.
    if (index < 0 || index >= dvar->domain.enumeration.stringCount)
        return "";
    return dvar->domain.enumeration.strings[index];
}
} // namespace

void R_SetWindowParams(WindowParams *params)
{
    params->fullscreen = R_IsFullscreen();
    int width = 0;
    int height = 0;
    // Full screen ignores r_customMode. A window falls back to r_mode when the custom size is
    // refused, and to 640x480 when that text does not give two numbers.
    if (params->fullscreen || !R_CustomModeSize(&width, &height))
    {
        if (sscanf(R_EnumValueName(r_mode), "%ix%i", &width, &height) != 2)
        {
            width = 640;
            height = 480;
        }
    }
    params->displayWidth = width;
    params->displayHeight = height;
    params->sceneWidth = width;
    params->sceneHeight = height;
    if (params->fullscreen)
    {
        // sscanf leaves hz untouched when it finds no number, so 60 is the default request.
        int hz = 60;
        sscanf(R_EnumValueName(r_displayRefresh), "%i", &hz);
        params->displayFrequency = R_ClosestRefreshRate(width, height, hz);
    }
    else
    {
        params->displayFrequency = 60;
    }
    params->x = Dvar_GetInt("vid_xpos");
    params->y = Dvar_GetInt("vid_ypos");
    // Any handle held here is dropped without destroying its window, so an existing window must be
    // torn down first.
    params->hwnd = nullptr;
    params->aaSamples = r_aaSamples->current.integer;
}

bool R_CreateGameWindow(WindowParams *params)
{
    DWORD style;
    DWORD exStyle;
    if (params->fullscreen)
    {
        Com_Printf(CON_CHANNEL_GFX, "Attempting %i x %i fullscreen with 32 bpp at %i hz\n", params->displayWidth,
                   params->displayHeight, params->displayFrequency);
        style = WS_POPUP;
        exStyle = WS_EX_TOPMOST;
    }
    else
    {
        Com_Printf(CON_CHANNEL_GFX, "Attempting %i x %i window at (%i, %i)\n", params->displayWidth,
                   params->displayHeight, params->x, params->y);
        style = WS_CAPTION | WS_SYSMENU;
        exStyle = 0;
    }
    // The display size is the client area. AdjustWindowRectEx grows the rectangle by the caption
    // and borders, which can make left and top negative, hence the subtractions below.
    RECT rect = {0, 0, params->displayWidth, params->displayHeight};
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    params->hwnd = CreateWindowExA(exStyle, "Vrn-Ash", "Varnhold\xae", style, params->x, params->y,
                                   rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                                   (HINSTANCE)Sys_GetInstanceHandle(), nullptr);
    if (!params->hwnd)
    {
        Com_Printf(CON_CHANNEL_GFX, "Couldn't create a window.\n");
        return false;
    }
    // Input and the window's messages go to the game through this window.
    Sys_SetMainWindow(params->hwnd);
    Com_Printf(CON_CHANNEL_GFX, "Game window successfully created.\n");
    return true;
}
