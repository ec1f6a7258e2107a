// Internals of the client's protocol files: what they share of each other.
#pragma once

#include "client/client.h"

// Ends the connection: state disconnected, the reason kept (printable bytes
// only) and printed.
void CL_NetEnd(ClNetConnection *conn, const char *reason);
// Whether a packet's sender is the connection's server (for IP, its port too).
bool CL_NetIsServerAddress(const ClNetConnection *conn, NetAdr from);
// Runs a server command the client itself takes: "a <weapon>" selects the
// weapon its moves ask for, 'w' ends the connection with its reason.
void CL_NetServerCommand(ClNetConnection *conn, const char *text);
// Forgets every snapshot (a new game state, a new map).
void CL_NetClearSnapshots(ClNetConnection *conn);
// A snapshot, after its byte 10, once the game state is read: false, with
// the connection ended and its reason, when it is not sound.
bool CL_NetParseSnapshot(ClNetConnection *conn, Msg *msg);
