// Stereo (3-D vision): the driver's stereo handle for the device, and the
// text labels that the HUD hands over instead of drawing while stereo is on.
#include "renderer/r_local.h"

#include <string.h>

#include "platform/platform.h"

void R_CreateStereoHandle()
{
    NvStereoHandle handle = nullptr;
    r_nvidia.stereoAvailable = NvAPI_Stereo_CreateHandleFromIUnknown(r_dx.device, &handle) == NVAPI_OK;
    r_nvidia.stereoHandle = r_nvidia.stereoAvailable ? handle : nullptr;
}

bool R_IsStereoActive()
{
    if (!r_nvidia.stereoAvailable)
        return false;
    uint8_t active = 0;
    if (NvAPI_Stereo_IsActivated(r_nvidia.stereoHandle, &active) != NVAPI_OK)
        return false;
    return active != 0;
}

// A negative limit copies nothing rather than everything.
void R_AddStereoLabel(const char *text, int font, const float placement[5], const float color[4], int maxChars)
{
    if (r_nvidia.labelCount >= (int)(sizeof(r_nvidia.labels) / sizeof(r_nvidia.labels[0])))
        return;
    StereoLabel &label = r_nvidia.labels[r_nvidia.labelCount++];
    int limit = maxChars < 0 ? 0 : maxChars;
    if (limit > (int)sizeof(label.text))
        limit = (int)sizeof(label.text);
    memset(label.text, 0, sizeof(label.text));
    for (int i = 0; text && i < limit && text[i]; ++i)
        label.text[i] = text[i];
    label.text[sizeof(label.text) - 1] = 0;
    label.font = font;
    memcpy(label.placement, placement, sizeof(label.placement));
    memcpy(label.color, color, sizeof(label.color));
}
