// The game's server commands and what its builtins read of the server.
// Stand-in: the snapshot size is settable and the restart count 0 until
// snapshots and map restarts keep them.
#include <string.h>

#include "core/core.h"
#include "server/server.h"
#include "server/sv_client_local.h"
#include "server/sv_local.h"
#include "server/sv_local_client.h"

namespace
{
int sv_maxSnapshotSize;
} // namespace

void SV_GameSendServerCommand(int clientNum, int type, const char *text)
{
    if (!text)
        return;
    if (clientNum == -1)
    {
        SV_SendServerCommand(nullptr, type, "%s", text);
    }
    else
    {
        ServerClient *client = SV_ClientSlot(clientNum);
        if (!client)
            return;
        SV_SendServerCommand(client, type, "%s", text);
    }
}

int SV_GetMaxSnapshotSize()
{
    return sv_maxSnapshotSize;
}

int SV_GetLevelRestartCount()
{
    return sv.restartCount;
}

void SV_ForceLevelEnd()
{
    svs.levelEndForced = true;
}

bool SV_IsLevelEndForced()
{
    return svs.levelEndForced;
}

void SV_SetMaxSnapshotSizeForTest(int size)
{
    sv_maxSnapshotSize = size;
}
