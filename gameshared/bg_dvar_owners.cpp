// Dvars that the shared dvar registration asks their owners to register.
#include "gameshared/gameshared.h"

// Stand-in: the fire manager registers its dvars once it exists.
void FireMgr_RegisterDvars() {}
