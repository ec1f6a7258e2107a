// Bounce sounds: one sound list per surface type for each prefix weapons
// name, shared by prefix.
#include "gameshared/bg_weapons_local.h"

SoundAliasList **BG_RegisterSurfaceTypeSounds(const char *)
{
    // WEAPON_STUB
    return nullptr;
}

void BG_ClearSurfaceTypeSounds()
{
    // WEAPON_STUB
}
