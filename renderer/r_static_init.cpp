// Start-up state of the renderer, given before WinMain: the byte-to-float
// conversion constants.
#include "renderer/renderer.h"

uint8_t r_byteHalfRange;
float r_invByteHalfRange;

// Referred to by the renderer services so that this file is always linked.
int r_staticInitAnchor;

namespace
{
struct RStaticInit
{
    RStaticInit()
    {
        r_byteHalfRange = (uint8_t)(255 / 2);
        r_invByteHalfRange = 1.0f / (float)r_byteHalfRange;
    }
};

RStaticInit r_staticInit;
} // namespace
