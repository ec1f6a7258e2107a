// Stand-in: recording bodies of the turret calls of the client connection and spawn.
#include "game/client/g_client_connect_standins.h"

#include "game/g_local.h"

ClientConnectStandinCalls g_clientConnectStandinCalls;

void G_ClientStopUsingTurret(GameEntity *turret)
{
    ++g_clientConnectStandinCalls.stopTurretCalls;
    g_clientConnectStandinCalls.stopTurretEntity = turret->s.number;
}
