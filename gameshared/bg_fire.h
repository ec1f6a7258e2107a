// The fire manager: the level's burn map, the active fires that spread over
// burnable ground with the wind, their effects, charring, damage and the
// ambient fire sounds. It runs on the client side of the process.
#pragma once

#include "core/core.h"

struct MemoryFile;

void FireMgr_RegisterDvars();
void FireMgr_Init();       // once per level
void FireMgr_Shutdown();   // the level's hunk goes: the next level sets up again
void FireMgr_Reset();
void FireMgr_ResetClient(int localClient);
// Spread probability 1 stands for "fire_spread_probability". A flame-thrower
// start leaves a larger scorch mark.
bool FireMgr_StartFire(int localClient, const Vec3 &position, float spreadProbability, bool flameThrower);
bool FireMgr_IsBurnable(const Vec3 &position);
void FireMgr_ClearExpiredBurnMark(const Vec3 &position);
void FireMgr_PlayFlameThrowerEffect(const Vec3 &position);
// The client game's clock and viewer of the frame, handed over before the update.
void FireMgr_SetClientFrame(int time, bool hasView, const Vec3 &view);
void FireMgr_Update(int localClient);
void FireMgr_UpdateSounds(int localClient);
// The saved-game block: the cell count, then (with a burn map) the map and the
// fire records. Loading refuses a block that does not fit the level with a drop
// error and changes nothing then.
void FireMgr_SaveGame(MemoryFile *file);
void FireMgr_LoadGame(MemoryFile *file);
void FireMgr_SaveSoundEntities(MemoryFile *file);
void FireMgr_LoadSoundEntities(MemoryFile *file);
