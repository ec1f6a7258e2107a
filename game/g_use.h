// What a player can use: the candidates around a player that the cursor
// hints and the use button choose from.
#pragma once

struct GameEntity;

enum
{
    USE_CANDIDATES_MAX = 1024,
};

// The usable entities around the player, best first, into list (room for
// USE_CANDIDATES_MAX); previousHintEntnum is the entity the last hint named
// (1023 none). The count of candidates that were not rejected.
int G_FindUseCandidates(GameEntity *ent, GameEntity **list, int previousHintEntnum);
