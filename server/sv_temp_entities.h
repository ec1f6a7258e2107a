// What the game's event carriers ask of the server's client slots. Included
// through server/server.h.
#pragma once

// Connected clients (state 2 up) off the loopback; a test may add clients
// that have no slot.
int SV_CountRemoteClients();
void SV_SetRemoteClientCount(int count);
