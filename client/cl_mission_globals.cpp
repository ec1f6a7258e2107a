// The mission globals: dvars that level scripts keep values in from one
// mission to the next, stored in the player's gamer profile.
#include "client/client.h"

#include <stdio.h>

#include "core/core.h"
#include "party/party.h"

namespace
{
enum
{
    MISSION_GLOBAL_FLAGS = DVAR_EXTERNAL | DVAR_ARCHIVE,
    MISSION_GLOBAL_MAX_VALUE = 2147483647,
};
}   // namespace

void CL_RegisterMissionGlobalDvars()
{
    for (int i = 0; i < MISSION_GLOBAL_MAX_DVARS; ++i)
    {
        char name[16];
        snprintf(name, sizeof(name), "mg%d", i);
        Dvar_RegisterInt(name, 0, 0, MISSION_GLOBAL_MAX_VALUE, MISSION_GLOBAL_FLAGS,
                         "Used by script for keeping track of mission globals");
    }
}
