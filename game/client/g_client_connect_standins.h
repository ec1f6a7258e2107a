// What the client connection and spawn use of subsystems built later: the
// turret a spawning player leaves. It records its calls for the tests and
// changes nothing else.
#pragma once

struct GameEntity;

struct ClientConnectStandinCalls
{
    int stopTurretCalls;     // G_ClientStopUsingTurret
    int stopTurretEntity;    // the turret entity number it was given last
};
extern ClientConnectStandinCalls g_clientConnectStandinCalls;

// Stand-in until the turrets exist: detaches the player using the turret.
void G_ClientStopUsingTurret(GameEntity *turret);
