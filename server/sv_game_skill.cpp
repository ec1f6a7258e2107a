// The game skill's player values.
#include "server/server.h"

// Stand-in: changes nothing until the server registers its skill dvars.
void SV_ApplyGameSkill() {}
