// Stand-in: recording bodies of the hud-element, turret and path calls of the client connection and spawn.
#include "game/g_client_connect_standins.h"

#include "game/g_local.h"

ClientConnectStandinCalls g_clientConnectStandinCalls;

void HudElem_FreeForClient(GameEntity *ent)
{
    ++g_clientConnectStandinCalls.freeHudElemsCalls;
    g_clientConnectStandinCalls.freeHudElemsOwner = ent->s.number;
}

void G_ClientStopUsingTurret(GameEntity *turret)
{
    ++g_clientConnectStandinCalls.stopTurretCalls;
    g_clientConnectStandinCalls.stopTurretEntity = turret->s.number;
}

void Path_BuildPathData()
{
    ++g_clientConnectStandinCalls.buildPathsCalls;
}
