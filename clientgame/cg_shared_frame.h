// The client game's part of the shared game logic: aim targets, wind and the
// fire manager, set up at a level's start, run once a frame for local client
// 0 and shut down at the level's end. Included through clientgame/clientgame.h.
#pragma once

#include "core/core.h"

// The viewer of a frame: the local player's eye, view angles and the tangents
// of half the field of view.
struct CgSharedView
{
    bool valid;   // false while the local player has no state
    Vec3 origin;
    Vec3 angles;
    Vec3 forward;
    float tanHalfFovX;
    float tanHalfFovY;
};

// Registers "firemgr_startfire" with the client's commands.
void CG_AddSharedFrameCommands();
void CG_SharedFrameInit(int localClientNum, int time);
void CG_SharedFrameShutdown(int localClientNum);
void CG_SharedFrame(int localClientNum, int time);
bool CG_IsSharedFrameRunning();
const CgSharedView *CG_GetSharedView(int localClientNum);
