// Internals of the loopback client: what tests read back of its feed.
#pragma once

#include "server/server.h"

// Registers "sv_localCommandFile" (the server's start).
void SV_RegisterLocalClientDvars();

// Where the loopback player spawns: the first "info_player_deathmatch" once
// its think (100 ms into the level) has put it on the floor; false before
// that and on a level without one.
bool SV_FindGroundedSpawnPoint(Vec3 *origin, Vec3 *angles);

// How the loopback player spawns there: playing, not as a spectator.
void SV_SpawnLocalPlayer(GameEntity *ent, const float *origin, const float *angles);

// The loopback player's spawn stand-in for the level.
struct SvLocalClientFeed
{
    bool spawned;           // the player stands at the spawn point
    int spawnTime;          // level time of the spawn frame: the client's command times count from it
    int lastOriginSecond;   // the second of level time the origin was last printed for
};
const SvLocalClientFeed *SV_GetLocalClientFeed();
// The stand-in forgets its level.
void SV_ResetLocalClientFeed();
