// The renderer's window class and start-up dvars for a start on the
// machine's Direct3D 9 device in a 640 x 480 window without vertical sync,
// as the real-device tests and benchmarks start it.
#pragma once

#include <windows.h>

#include "core/core.h"
#include "renderer/r_local.h"

inline void RealDevice_PrepareWindow640()
{
    WNDCLASSA existing;
    if (!GetClassInfoA((HINSTANCE)Sys_GetInstanceHandle(), "Vrn-Ash", &existing))
        Sys_RegisterWindowClass();
    R_RegisterDvars();
    Dvar_SetFromStringByName("r_fullscreen", "0", DVAR_SOURCE_INTERNAL);
    Dvar_SetFromStringByName("r_customMode", "640x480", DVAR_SOURCE_INTERNAL);
    Dvar_SetFromStringByName("r_vsync", "0", DVAR_SOURCE_INTERNAL);
}
