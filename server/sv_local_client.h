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

struct SvLocalClientFeed
{
    bool connected;         // this level connected the loopback client
    bool spawned;           // the player stands at the spawn point
    int spawnTime;          // level time of the spawn frame: command times count from it
    int commandsRun;        // commands of the file handed to the game so far
    int commandCount;       // commands the file holds; 0 for none or a refused file
    bool fileRefused;       // a bad line, or a file that cannot be read
    int lastOriginSecond;   // the second of level time the origin was last printed for
    int selectedWeapon;     // the weapon its commands ask for (the game's "a" commands choose it)
};
const SvLocalClientFeed *SV_GetLocalClientFeed();
// A server command the game sent the loopback client (or every client).
void SV_LocalClientServerCommand(const char *text);
// The loopback client's feed forgets its level and its file.
void SV_ResetLocalClientFeed();
