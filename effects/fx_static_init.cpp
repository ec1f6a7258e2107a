// Start-up state of the effects module, given before WinMain: both sets of
// flamethrower emitters start idle (not firing, not in use, no server mark).
#include "effects/effects.h"

// Referred to by the effects services so that this file is always linked.
int fx_staticInitAnchor;

namespace
{
struct FxStaticInit
{
    FxStaticInit()
    {
        for (int set = 0; set < FLAME_SET_COUNT; ++set)
        {
            for (int i = 0; i < FLAME_MAX_EMITTERS; ++i)
            {
                FlameEmitter *emitter = &flame_emitters[set][i];
                emitter->firing = 0;
                emitter->inUse = 0;
                emitter->isServer = 0;
            }
        }
    }
};

FxStaticInit fx_staticInit;
} // namespace
