// What the ropes use of the client game: the local player, the wind, the
// default rope material; and the client game's rope server command.
// Included through clientgame/clientgame.h.
#pragma once

#include "core/core.h"

struct Material;

enum
{
    CG_ROPE_WIND_VECTORS = 16,
    CG_ROPE_COMMAND_CREATE = 76,
    CG_ROPE_COMMAND_DETACH_ENTITY = 78,
    CG_ROPE_COMMAND_CUT = 79,
    CG_ROPE_COMMAND_FREE = 80,
    CG_ROPE_NO_ENTITY = 1023,
};

// Stand-in until the client game exists: what it knows of the view, set by tests.
struct CgRopeView
{
    int hasLocalPlayer;
    Vec3 localPlayerPosition;
    Vec3 wind[CG_ROPE_WIND_VECTORS];   // updated each client frame
    Material *ropeMaterial;            // the default rope material
};
CgRopeView *CG_GetRopeView();
void CG_ResetRopeView();

// The rope server command '#': argv[0] is "#", argv[1] the operation (76
// create, 78 detach an entity, 79 cut, 80 free), then its arguments. A
// malformed command is refused with a developer warning; false then.
bool CG_RopeServerCommand(int localClientNum, int argc, const char *const *argv);
