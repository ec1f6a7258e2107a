// Start-up state of the client game, given before WinMain: the HUD's
// performance-counter rate.
#include "clientgame/clientgame.h"

#include <windows.h>

float cg_hudCounterTicksPerMsec;

// Referred to by the client game's services so that this file is always linked.
int cg_staticInitAnchor;

namespace
{
struct CgStaticInit
{
    CgStaticInit()
    {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        cg_hudCounterTicksPerMsec = (float)((double)frequency.QuadPart / 1000.0);
    }
};

CgStaticInit cg_staticInit;
} // namespace
