// The level flags the server reads around restarts and saved-game loads.
#include "game/g_local.h"

bool G_GetPersistentDataFlag()
{
    return level.keepPersistent != 0;
}

void G_ClearPersistentDataFlag()
{
    level.keepPersistent = 0;
}

bool G_IsLevelChanging()
{
    return level.exitLevelState != 0 || level.exitTime != 0;
}
