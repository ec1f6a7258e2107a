// Dvars that the shared dvar registration asks their owners to register.
#include "gameshared/gameshared.h"

// Stand-in: the wind code registers its dvars once it exists.
void Wind_RegisterDvars() {}
