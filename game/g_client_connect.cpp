// Client connection, user info and the name filter.
#include "game/g_local.h"

#include <string.h>

#include "server/server.h"

// CLIENT_STUB: the bodies below are filled by the work on this file.
const char *ClientConnect(int, unsigned) { return nullptr; }
void ClientBegin(int) {}
void ClientUserinfoChanged(int) {}
void ClientDisconnect(int) {}
void ClientCleanName(const char *, char *out, int outSize)
{
    if (outSize > 0)
        out[0] = 0;
}
const char *G_CheckClientAdmission(int, const char *) { return nullptr; }
