// The client's part of a saved game: written into the save that waits for it
// during the client frame, read back in the first client frame after a load.
// The part is one segment: the dynamic entities' block, then the client's
// destructibles.
#include "clientgame/clientgame.h"

#include "core/core.h"
#include "game/game.h"
#include "physics/physics.h"

void CG_WriteClientSave()
{
    MemoryFile *file = SaveGame_BeginClientPart();
    if (!file)
        return;
    DynEnt_SaveState(file);
    CG_WriteDestructibles(file);
    SaveGame_EndClientPart(file);
}

void CG_ReadClientSave()
{
    MemoryFile *file = SaveGame_TakeLoadedClientPart();
    if (!file)
        return;
    MemFile_MoveToSegment(file, 0);
    if (file->hasError)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "The save file has become corrupted.\n");
    // A part that holds no block (a save written before the client kept its
    // state) leaves the client's state as the level made it.
    if (file->bufferSize == 4)
        return;
    DynEnt_LoadState(file);
    if (!CG_ReadDestructibles(file))
        Com_Error(ERR_DROP, "GAME_ERR_SAVEGAME_BAD");
}
