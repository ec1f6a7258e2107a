// The weapons and turrets code's dvars, registered from inside the game's
// dvar registration.
#include "game/game.h"

// Stand-in: the weapons code registers nothing until it exists.
void G_RegisterWeaponDvars() {}

// Stand-in: the weapons code's second block, just before the server rules.
void G_RegisterFurtherWeaponDvars() {}
