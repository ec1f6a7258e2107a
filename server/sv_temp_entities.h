// What the game's event carriers ask of the server's client slots. Included
// through server/server.h.
#pragma once

// Stand-in until the server keeps client slots: the count of connected clients (state 2 or more) not on the loopback, as a test sets it.
int SV_CountRemoteClients();
void SV_SetRemoteClientCount(int count);
