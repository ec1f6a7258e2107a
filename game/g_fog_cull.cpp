// The fog cull distance the snapshots test entities against.
#include "game/game.h"

#include <float.h>

// Stand-in: the level's fog settings do not feed it yet, so nothing is fogged out.
float levelFogCullDistSq = FLT_MAX;
