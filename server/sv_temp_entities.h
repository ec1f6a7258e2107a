// What the game's event carriers ask of the server's client slots. Included
// through server/server.h.
#pragma once

// Stand-in until the server keeps client slots: connected clients (state 2 up) off the loopback, as a test sets.
int SV_CountRemoteClients();
void SV_SetRemoteClientCount(int count);
