// Start-up state of the sound module, given before WinMain: the platform name
// that the sound alias tables use.
#include "sound/sound.h"

const char *snd_aliasPlatformName;

// Referred to by the sound services so that this file is always linked.
int snd_staticInitAnchor;

namespace
{
struct SndStaticInit
{
    SndStaticInit() { snd_aliasPlatformName = "pc"; }
};

SndStaticInit snd_staticInit;
} // namespace
