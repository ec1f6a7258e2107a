// The display settings once the device exists (published as DisplayConfig),
// the aspect rule, and the step-down of settings when a window or device
// cannot be made.
#include "renderer/r_local.h"

#include <math.h>

#include "core/core.h"

// Publishes the chosen window settings in vidConfig and lowers them when an attempt fails.
// R_StoreWindowSettings copies the parameters and derives the aspect ratios through
// R_AspectRatioOf, while R_ReduceWindowSettings changes only dvars. A retry must therefore rebuild
// the window parameters before it sees a lower setting.
DisplayConfig vidConfig;

const DisplayConfig *R_GetDisplayConfig()
{
    return &vidConfig;
}

namespace
{
enum
{
    R_ASPECT_AUTO = 0,
    R_ASPECT_STANDARD = 1,
    R_ASPECT_WIDE_16_10 = 2,
    R_ASPECT_WIDE_16_9 = 3,
};
} // namespace

float R_AspectRatioOf(int aspectSetting, bool useMonitor, int monitorWidth, int monitorHeight, int displayWidth,
                      int displayHeight, bool *wide)
{
    switch (aspectSetting)
    {
    case R_ASPECT_STANDARD:
        *wide = false;
        return 4.0f / 3.0f;
    case R_ASPECT_WIDE_16_10:
        *wide = true;
        return 16.0f / 10.0f;
    case R_ASPECT_WIDE_16_9:
        *wide = true;
        return 16.0f / 9.0f;
    default:
        break;
    }
    int width = useMonitor ? monitorWidth : displayWidth;
    int height = useMonitor ? monitorHeight : displayHeight;
    // Height in sixteenths of the width, rounded: 1920x1200 gives 10, 1366x768 gives 9, and
    // 1280x1024 gives 12.8, so 13 and the 4:3 result. A width of zero takes 12, which avoids the
    // division and also means 4:3.
    int sixteenths = width > 0 ? (int)lroundf((float)height * 16.0f / (float)width) : 12;
    if (sixteenths == 10)
    {
        *wide = true;
        return 16.0f / 10.0f;
    }
    if (sixteenths < 10)
    {
        *wide = true;
        return 16.0f / 9.0f;
    }
    *wide = false;
    return 4.0f / 3.0f;
}

void R_StoreWindowSettings(const WindowParams *params)
{
    vidConfig.sceneWidth = params->sceneWidth;
    vidConfig.sceneHeight = params->sceneHeight;
    vidConfig.displayWidth = params->displayWidth;
    vidConfig.displayHeight = params->displayHeight;
    vidConfig.displayFrequency = params->displayFrequency;
    vidConfig.isFullscreen = params->fullscreen;
    bool wide = false;
    int setting = r_aspectRatio ? r_aspectRatio->current.integer : R_ASPECT_AUTO;
    vidConfig.aspectRatioWindow =
        R_AspectRatioOf(setting, params->fullscreen && r_dx.monitorSizeKnown, r_dx.monitorWidth, r_dx.monitorHeight,
                        params->displayWidth, params->displayHeight, &wide);
    // Width to height of one scene pixel: a 1280x1024 scene shown at 4:3 gives about 1.067.
    // sceneWidth must not be zero.
    vidConfig.aspectRatioScenePixel =
        vidConfig.aspectRatioWindow * (float)params->sceneHeight / (float)params->sceneWidth;
    if (params->fullscreen && r_dx.desktopWidth > 0)
        vidConfig.aspectRatioDisplayPixel =
            (float)r_dx.desktopHeight * vidConfig.aspectRatioWindow / (float)r_dx.desktopWidth;
    else
        vidConfig.aspectRatioDisplayPixel = 1.0f;
    Dvar_SetBoolByName("wideScreen", wide);
}

// Each call lowers one setting by one step, samples first, then refresh rate, then mode, and
// returns false when nothing is left to lower. A window has a displayFrequency of 60, so its
// refresh step is skipped.
bool R_ReduceWindowSettings()
{
    if (r_aaSamples->current.integer > 1)
    {
        Dvar_SetInt(r_aaSamples, r_aaSamples->current.integer - 1, DVAR_SOURCE_INTERNAL);
        return true;
    }
    if (r_displayRefresh->current.integer > 0 && r_windowParams.displayFrequency > 60)
    {
        Dvar_SetInt(r_displayRefresh, r_displayRefresh->current.integer - 1, DVAR_SOURCE_INTERNAL);
        return true;
    }
    if (r_mode->current.integer > 0 && (r_windowParams.displayWidth > 640 || r_windowParams.displayHeight > 480))
    {
        Dvar_SetInt(r_mode, r_mode->current.integer - 1, DVAR_SOURCE_INTERNAL);
        return true;
    }
    return false;
}
