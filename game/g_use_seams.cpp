// Stand-in until player use exists: no entity is a use candidate.
#include "game/g_use.h"

int G_FindUseCandidates(GameEntity *, GameEntity **, int)
{
    return 0;
}
