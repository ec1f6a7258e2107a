// The gamma ramp that the device and the screenshots apply: a power curve of
// 1 / "r_gamma" over 16-bit levels.
#include "renderer/r_local.h"

#include <math.h>

#include "core/core.h"

void R_BuildGammaRamp(uint16_t ramp[256])
{
    float gamma = 1.0f / r_gamma->current.value;
    for (int i = 0; i < 256; ++i)
    {
        if (gamma == 1.0f)
        {
            ramp[i] = (uint16_t)(i * 257);
            continue;
        }
        double level = pow(i / 255.0, (double)gamma) * 65535.0 + 0.5;
        ramp[i] = (uint16_t)(level > 65535.0 ? 65535 : (int)level);
    }
}

void R_GammaCorrectPixels(uint8_t *bytes, int count)
{
    uint16_t ramp[256];
    R_BuildGammaRamp(ramp);
    for (int i = 0; i < count; ++i)
        bytes[i] = (uint8_t)(ramp[bytes[i]] * 255 / 65535);
}
