// Registration of the shared game logic's dvars.
#include "gameshared/gameshared.h"

// Stand-in: registers nothing until the shared movement and weapon code exists.
void BG_RegisterDvars() {}
