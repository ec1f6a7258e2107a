// The client's part of a saved game, written into the save that waits for it
// during the client frame.
#include "clientgame/clientgame.h"

#include "core/core.h"
#include "game/game.h"

// Stand-in: the client's saved state (dynamic entities) joins the client part; until then it is an empty segment.
void CG_WriteClientSave()
{
    MemoryFile *file = SaveGame_BeginClientPart();
    if (!file)
        return;
    SaveGame_EndClientPart(file);
}
