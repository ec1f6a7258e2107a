// Miscellaneous builtins of the level scripts: the plain records that
// scripts keep (level.struct, and whatever a script builds for itself).

#include "game/g_local.h"
#include "game/scr/g_scr_core.h"

void GScr_SpawnStruct()
{
    Scr_AddStruct(SCRIPTINSTANCE_SERVER);
}
